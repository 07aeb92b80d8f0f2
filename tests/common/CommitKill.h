#pragma once
// Ends the test program with SIGKILL at a step that puts a finished file in
// place, as a kill there would: at the first sync of a file whose path
// contains a given part (its data written, not yet renamed onto the
// target), or at the first sync of such a folder after that (the rename
// done, the folder not yet synced). Built on the SyncProbe, so the test
// program links tests/device/SyncProbe.cpp.

#include "tests/device/SyncProbe.h"

#include <QString>

namespace faulttest {

enum class TCommitStep { BeforeRename, AfterRename };

class CommitKill {
public:
    CommitKill(const QString &aPathPart, TCommitStep aStep);
    CommitKill(const CommitKill &) = delete;
    CommitKill &operator=(const CommitKill &) = delete;

private:
    synctest::SyncProbe probe_;
};

} // namespace faulttest
