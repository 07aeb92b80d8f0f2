// The text table engine over a recording of 1,000,000 records with eight
// channels, stepped as a dialog steps it, against a plain loop of
// std::to_chars and write() that produces the same bytes. Both put their
// file in place the same way: a temporary file beside the target, synced
// and renamed over it, the folder synced. Each side runs in a child process
// of its own (its own peak memory); the sides alternate round by round, the
// first round cold (the inputs dropped from the page cache before each
// side), the others warm. Prints both sides' figures, the ratio of each
// round (min / median / max) and the goal it checks: at most 1.2.
//
//   bench_conversion_text [--rounds=N]   (default 5)
#include "bench/BenchCompare.h"
#include "bench/BenchText.h"
#include "base/KVFileTools.h"

#include <QDir>

#include <cstdio>
#include <unistd.h>

namespace {

constexpr int kRecords = 1000000;
constexpr int kChannels = bench::kRecChannels;
constexpr double kGoal = 1.2;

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
    gRec = bench::MakeRecording(dir.path() + "/data/", kRecords);
    gOut = dir.path() + "/out/";
    QDir().mkpath(gOut);
    std::printf("text table of %d records x %d channels, %d rounds, sides alternating (round 1 cold)\n", kRecords,
                kChannels, rounds);
    bench::Side engine{"text engine, stepped", RunEngine, {}, {}};
    bench::Side baseline{"to_chars + write loop", RunBaseline, {}, {}};
    bench::Comparison c;
    c.what = "text engine / to_chars loop";
    c.goal = kGoal;
    c.coldAlone = true;
    c.coldInputs = {gRec.dataPath, DevPathOfFileName(gRec.root, bench::kRecDevName)};
    c.productFile = EnginePath();
    c.baselineFile = BaselinePath();
    bench::Compare(engine, baseline, rounds, c);
    return 0;
}
