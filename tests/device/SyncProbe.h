#pragma once
// Watches what reaches the disk: while a SyncProbe lives, every fdatasync,
// fsync and rename of this test program is noted (with the paths involved)
// before it is passed on to the kernel unchanged. The calls are replaced
// for the whole test program; without a probe they only pass on.

#include <QString>
#include <QStringList>

namespace synctest {

class SyncProbe {
public:
    SyncProbe();
    ~SyncProbe();
    SyncProbe(const SyncProbe &) = delete;
    SyncProbe &operator=(const SyncProbe &) = delete;
    // "fdatasync <path>", "fsync <path>", "rename <from> -> <to>", in order.
    QStringList Events() const;
};

} // namespace synctest
