// The text table engine over recordings of 100,000, 1,000,000 and
// 4,000,000 records with eight channels, stepped as a dialog steps it,
// against the plainest loop of std::to_chars and write() that produces the
// same bytes (dates by plain arithmetic, no sync). The engine's sync of its
// finished target (the promise that "OK" means on the disk) counts on its
// side. Each side runs in a child process of its own (its own peak memory);
// the sides alternate round by round, the first round cold (the inputs
// dropped from the page cache before each side), the others warm. Prints
// both sides' figures, the ratio of each round (min / median / max) and the
// goal it checks: at most 1.2 in the median, no round above 1.5.
//
//   bench_conversion_text [--rounds=N] [--records=N,...]   (default 5;
//   100000,1000000,4000000)
#include "base/KVFileTools.h"
#include "bench/BenchCompare.h"
#include "bench/BenchText.h"

#include <QDir>

#include <cstdio>
#include <unistd.h>

namespace {

constexpr int kChannels = bench::kRecChannels;
constexpr double kGoal = 1.2;
constexpr double kRoundLimit = 1.5;

bench::Recording gRec;
QString gOut;

QString EnginePath() { return gOut + "engine.TXT"; }
QString BaselinePath() { return gOut + "baseline.TXT"; }

void RunEngine() {
    if (!bench::RunTextEngine(gRec, gOut, EnginePath()))
        ::_exit(1);
}

void RunBaseline() {
    if (!bench::WriteTextTableBaseline<kChannels>(gRec.dataPath, BaselinePath()))
        ::_exit(1);
}

} // namespace

int main(int argc, char **argv) {
    bench::ScratchDir dir;
    const int rounds = bench::Rounds(argc, argv, 5);
    for (const int records : bench::Sizes(argc, argv, {100000, 1000000, 4000000})) {
        const QString size = QString::number(records);
        gRec = bench::MakeRecording(dir.path() + "/data" + size + "/", records);
        gOut = dir.path() + "/out" + size + "/";
        QDir().mkpath(gOut);
        std::printf("\ntext table of %d records x %d channels, %d rounds, sides alternating (round 1 cold)\n", records,
                    kChannels, rounds);
        bench::Side engine{"text engine, stepped", RunEngine, {}, {}};
        bench::Side baseline{"to_chars + write loop", RunBaseline, {}, {}};
        bench::Comparison c;
        c.what = "text engine / to_chars loop, " + size.toStdString();
        c.goal = kGoal;
        c.roundLimit = kRoundLimit;
        c.coldAlone = true;
        c.coldInputs = {gRec.dataPath, DevPathOfFileName(gRec.root, bench::kRecDevName)};
        c.productFile = EnginePath();
        c.baselineFile = BaselinePath();
        bench::Compare(engine, baseline, rounds, c);
        QDir(gOut).removeRecursively();
        QDir(gRec.root).removeRecursively();
    }
    return bench::Finish();
}
