#pragma once
// Fails a chosen write of this test program as a full disk or a kill would:
// while a WriteFault lives, the bytes written into files whose path
// contains a given part are counted, and the write that would pass the
// limit writes only up to it and then fails with ENOSPC (every later one
// too) or ends the process with SIGKILL. write and pwrite are replaced for
// the whole test program; without a fault they only pass on.

#include <QString>
#include <cstdint>
#include <functional>

namespace faulttest {

enum class TFault { DiskFull, Kill };

class WriteFault {
public:
    WriteFault(const QString &aPathPart, int64_t aAfterBytes, TFault aFault);
    ~WriteFault();
    WriteFault(const WriteFault &) = delete;
    WriteFault &operator=(const WriteFault &) = delete;
    // Bytes written into matching files so far.
    int64_t Bytes() const;
};

// Runs aRun in a child process and returns its wait status.
int InChild(const std::function<int()> &aRun);

} // namespace faulttest
