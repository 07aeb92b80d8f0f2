// The text engine of logger recordings over 100,000, 1,000,000 and
// 4,000,000 records of 20 analog inputs, stepped like a dialog steps it,
// against the plainest loop of std::to_chars and write() producing the same
// bytes (dates by plain arithmetic, no sync); the engine's sync of its
// finished target counts on its side. Each side runs in a child process of
// its own (its own peak memory); the sides alternate round by round, the
// first round cold (both inputs, the device and the data file, dropped from
// the page cache before each side), the others warm. Prints both sides'
// figures, the ratio of each round (min / median / max) and the goal it
// checks: at most 1.2 in the median, no round above 1.5.
//
//   bench_conversion_text_mdl [--rounds=N] [--records=N,...]   (default 5;
//   100000,1000000,4000000)
#include "base/KVFileTools.h"
#include "base/KVLocalization.h"
#include "bench/BenchCompare.h"
#include "bench/BenchRecordingMDL.h"
#include "bench/BenchText.h"
#include "conversion/KVCnvTxtMDL.h"
#include "platform/KVFormat.h"

#include <QDir>
#include <QFile>

#include <cstdio>
#include <unistd.h>

namespace {

constexpr int kChannels = 20;
constexpr double kGoal = 1.2;
constexpr double kRoundLimit = 1.5;

QString gRoot, gOut, gDevName;

QString EnginePath() { return gOut + "engine.TXT"; }
QString BaselinePath() { return gOut + "baseline.TXT"; }
QString DataPath() { return RecPathOfFileName(gRoot, ToMDLFileName(gDevName)); }

void RunEngine() {
    CachedLanguage = kLangGerman;
    kvplatform::SetFormatSettings(kvplatform::TFormatSettings::Invariant());
    TKVTarget_MDLV2 target;
    TKVCnvTxtMDL e;
    KVOptCnvTxtMDL::SetDefaults(e.fOptions);
    e.fOptions.Header = false;
    e.fOptions.HeaderTop.clear();
    e.fOptions.HeaderBtn.clear();
    e.fOverwrite = true;
    e.fRootDTA = gRoot;
    e.fNameDEV = gDevName;
    e.fRootTXT = gOut;
    e.SetTarget(&target);
    e.Start();
    while (e.Step()) {}
    QFile::remove(EnginePath());
    if (e.fStatus != 0 || !QFile::rename(e.fPathTXT, EnginePath()))
        ::_exit(1);
}

void RunBaseline() {
    if (!bench::WriteTextTableBaseline<kChannels>(DataPath(), BaselinePath()))
        ::_exit(1);
}

} // namespace

int main(int argc, char **argv) {
    bench::ScratchDir dir;
    const int rounds = bench::Rounds(argc, argv, 5);
    for (const int records : bench::Sizes(argc, argv, {100000, 1000000, 4000000})) {
        const QString size = QString::number(records);
        gRoot = dir.path() + "/data" + size + "/";
        gOut = dir.path() + "/out" + size + "/";
        QDir().mkpath(gOut);
        // multiples of 10 digits: values of exactly two decimals
        gDevName = bench::WriteLoggerRecording(gRoot, kChannels, records, 1000, 10, false);
        std::printf("\nlogger text table of %d records x %d inputs, %d rounds, sides alternating (round 1 cold)\n",
                    records, kChannels, rounds);
        bench::Side engine{"MDL text engine, stepped", RunEngine, {}, {}};
        bench::Side baseline{"to_chars + write loop", RunBaseline, {}, {}};
        bench::Comparison c;
        c.what = "MDL text engine / to_chars loop, " + size.toStdString();
        c.goal = kGoal;
        c.roundLimit = kRoundLimit;
        c.coldAlone = true;
        c.coldInputs = {DataPath(), DevPathOfFileName(gRoot, gDevName)};
        c.productFile = EnginePath();
        c.baselineFile = BaselinePath();
        bench::Compare(engine, baseline, rounds, c);
        QDir(gOut).removeRecursively();
        QDir(gRoot).removeRecursively();
    }
    return bench::Finish();
}
