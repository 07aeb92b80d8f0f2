#pragma once
// A product path against the plainest code doing the same work, as the
// comparison benchmarks run it: both sides in child processes of their own
// (each its own peak memory), alternating round by round, the first round
// cold (the inputs dropped from the page cache before each side), the others
// warm, and before each side what the sides wrote is on the disk; then both
// sides' figures, whether both wrote the same bytes, and the ratio of each
// round (min / median / max) against the goal.

#include "bench/BenchChild.h"

#include <QFile>
#include <QString>
#include <QStringList>

#include <cstdio>
#include <fcntl.h>
#include <string>
#include <unistd.h>
#include <vector>

namespace bench {

// Writes what the page cache holds of the file to the disk (nothing when
// there is no such file).
inline void WriteOut(const QString &aPath) {
    const int fd = ::open(QFile::encodeName(aPath).constData(), O_RDONLY | O_CLOEXEC);
    if (fd < 0)
        return;
    (void)::fdatasync(fd);
    ::close(fd);
}

// "same bytes: yes|NO (N bytes)": both files hold the same bytes and are not
// empty.
inline bool PrintSameBytes(const QString &aProduct, const QString &aBaseline) {
    QFile a(aProduct), b(aBaseline);
    const bool opened = a.open(QIODevice::ReadOnly) && b.open(QIODevice::ReadOnly);
    const bool same = opened && a.size() > 0 && a.size() == b.size() && a.readAll() == b.readAll();
    std::printf("same bytes: %s (%lld bytes)\n", same ? "yes" : "NO", (long long)a.size());
    if (!same)
        Failed("the product's output differs from the baseline's");
    return same;
}

struct Comparison {
    std::string what; // the ratio's name, "engine / loop"
    double goal = 1.0;
    double roundLimit = 0;             // no round above it; 0 when the goal has no such limit
    bool coldAlone = false;            // the cold round's ratio printed alone too
    QStringList coldInputs;            // dropped from the page cache before each side of round 1
    QString productFile, baselineFile; // what both sides wrote, compared byte for byte
};

// Runs both sides for aRounds rounds and prints everything; whether the goal
// is met and both wrote the same bytes.
inline bool Compare(Side &aProduct, Side &aBaseline, int aRounds, const Comparison &c) {
    PrintLoad();
    Alternate({&aProduct, &aBaseline}, aRounds, [&](int round) {
        // What the side before left for the system to write (the baseline
        // does not sync its output) is written out here, untimed: else the
        // next side's sync waits behind it and its time holds the other
        // side's writing.
        for (const QString &f : {c.productFile, c.baselineFile})
            WriteOut(f);
        if (round == 0)
            for (const QString &f : c.coldInputs)
                DropFromCache(f);
    });
    std::printf("\n");
    PrintSide(aProduct);
    PrintSide(aBaseline);
    const bool same = PrintSameBytes(c.productFile, c.baselineFile);
    const std::vector<double> ratios = RoundRatios(aProduct, aBaseline);
    const bool met = PrintGoal(c.what.c_str(), ratios, c.goal, c.roundLimit);
    if (c.coldAlone && !ratios.empty())
        std::printf("%-44s %6.3f  (round 1, for information)\n", "  cold round", ratios.front());
    PrintLoad();
    return met && same;
}

} // namespace bench
