#pragma once
// Watches what reaches the disk: while a SyncProbe lives, every fdatasync,
// fsync and rename of this test program is noted (with the paths involved)
// before it is passed on to the kernel unchanged. The calls are replaced
// for the whole test program; without a probe they only pass on.
//
// A stubbed probe stands in for the disk: the syncs are noted but not
// passed on, so what they cover is what a power cut would keep.

#include <QString>
#include <QStringList>

#include <cstdint>
#include <functional>

namespace synctest {

class SyncProbe {
public:
    explicit SyncProbe(bool aStub = false);
    ~SyncProbe();
    SyncProbe(const SyncProbe &) = delete;
    SyncProbe &operator=(const SyncProbe &) = delete;
    // "fdatasync <path>", "fsync <path>", "rename <from> -> <to>", in order.
    QStringList Events() const;
    // Size of the file at its last fdatasync or fsync; -1 when it had none.
    int64_t SyncedSize(const QString &aPath) const;
    // Called on each fdatasync and fsync (any thread) with the path and the
    // size it covers, while the probe lives.
    void OnSync(std::function<void(const QString &, int64_t)> aHook);
};

} // namespace synctest
