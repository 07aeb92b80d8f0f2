// Frame time of the probe graph over a large recording: 1,000,000 records of
// 8 channels zoomed to fit a 1920-pixel plot, all curves shown, against a
// baseline that reads the same data file once and draws the very segments
// and points the frame draws (taken from the plot's trace beforehand, so
// both pictures must be the same: their check sums are compared).
//
// Each side runs in a child process. The frame side opens the recording as
// the viewer does, its opening scan included (one read of the file for the
// sensors' extremes and the first frame's pixel columns; the side fails
// when its first frame did not draw from them), and times the opening with
// the first frame (the plot's digit-to-row tables still empty), the first
// frame alone, and a repaint (the tables kept); its graph widget is made
// beforehand, as the viewer's window has it before a recording is opened
// (that time is printed on its own). The baseline opens untimed,
// then times one read of the file with the drawing, twice. Sides alternate
// round by round in one run, the first round cold (the data file dropped
// from the page cache before each side); the figures are min / median / max
// over the rounds. Goals: opening + first frame at most 2 x its baseline in
// every round, repaint at most 1.5 x. The min/max scan of opening is also timed on its
// own, from a cold page cache and again warm, beside one plain read of the
// file.
//
//   bench_graph_render [--rounds=N]   (default 5)
//
// Under valgrind --tool=callgrind (with --rounds=1) every timed paint of
// either side is dumped on its own ("frame first", "baseline repaint", ...):
// instruction counts that a loaded machine does not disturb.
#include "bench/BenchChild.h"
#include "bench/BenchGraph.h"

#include <QApplication>

#include <cstdio>

namespace {

constexpr int kRecords = 1000000;
constexpr int kPlotWidth = 1920;

int gArgc = 1;
char gArg0[] = "bench_graph_render";
char *gArgv[] = {gArg0, nullptr};

const bench::Recording *gRec = nullptr;
bool gColdRound = false; // the sides' children see the round they run in

void Frame(bench::Measured &m) {
    QApplication app(gArgc, gArgv);
    bench::FrameAndRepaint(*gRec, kPlotWidth, m);
}

void Baseline(bench::Measured &m) {
    QApplication app(gArgc, gArgv);
    bench::GraphScene scene(*gRec, kPlotWidth);
    const auto trace = scene.Plot().TraceCurves();
    // Its untimed opening read the file: the cold round reads it cold too.
    if (gColdRound)
        bench::DropFromCache(gRec->dataPath);
    QImage img(scene.Plot().size(), QImage::Format_RGB32);
    uint64_t sum = 0;
    auto paint = [&](const char *what) {
        LIMNORO_BENCH_ZERO();
        const auto t0 = std::chrono::steady_clock::now();
        sum += bench::ReadOnce(gRec->dataPath);
        QPainter p(&img);
        bench::DrawTrace(p, *scene.graph, trace);
        p.end();
        const double s = bench::Since(t0);
        LIMNORO_BENCH_DUMP(what);
        return s;
    };
    m.seconds = paint("baseline first");
    m.seconds2 = paint("baseline repaint");
    m.check = bench::PictureSum(img) + (sum == 0xFFFFFFFFFFFFull);
}

void Scan(bench::Measured &m) {
    TKVTarget target;
    bench::MakeTarget(target);
    bench::DropFromCache(gRec->dataPath);
    auto t0 = std::chrono::steady_clock::now();
    target.FindMinAndMaxValues(gRec->dataPath);
    m.seconds = bench::Since(t0);
    t0 = std::chrono::steady_clock::now();
    target.FindMinAndMaxValues(gRec->dataPath);
    m.seconds2 = bench::Since(t0);
}

void Read(bench::Measured &m) {
    bench::DropFromCache(gRec->dataPath);
    auto t0 = std::chrono::steady_clock::now();
    m.check = bench::ReadOnce(gRec->dataPath);
    m.seconds = bench::Since(t0);
    t0 = std::chrono::steady_clock::now();
    m.check += bench::ReadOnce(gRec->dataPath);
    m.seconds2 = bench::Since(t0);
}

} // namespace

int main(int argc, char **argv) {
    if (!qEnvironmentVariableIsSet("QT_QPA_PLATFORM"))
        qputenv("QT_QPA_PLATFORM", "offscreen");
    bench::ScratchDir dir;
    const int rounds = bench::Rounds(argc, argv, 5);
    const bench::Recording rec = bench::MakeRecording(dir.path() + "/data/", kRecords, bench::WaveDigits);
    gRec = &rec;
    std::printf("plot %d px wide, %d records x %d channels, all curves, %d rounds, sides alternating\n", kPlotWidth,
                kRecords, bench::kRecChannels, rounds);
    std::printf("figures: opening + first frame (frame side) or read + drawing (baseline) / repaint\n");
    bench::PrintLoad();

    bench::Side frame{"plot frame", {}, {}, Frame};
    bench::Side baseline{"baseline: read once + same segments", {}, {}, Baseline};
    bench::Side scan{"min/max scan at opening (cold/warm)", {}, {}, Scan};
    bench::Side read{"one plain read of the file (cold/warm)", {}, {}, Read};
    bench::Alternate({&frame, &baseline, &scan, &read}, rounds, [&](int round) {
        gColdRound = round == 0;
        if (gColdRound)
            bench::DropFromCache(rec.dataPath);
    });

    std::printf("\nmedians of %d rounds\n", rounds);
    for (const bench::Side *s : {&frame, &baseline, &scan, &read})
        std::printf("%-40s %9.4f s / %9.4f s  peak %7.1f MiB%s\n", s->name.c_str(), s->MedianSeconds(),
                    s->MedianSeconds2(), s->PeakMiB(), s->Ok() ? "" : "  (a run FAILED)");
    bench::PrintFrameGoals(frame, baseline);
    std::printf("%-44s %6.3f (median; the scan alone against one plain read of the file)\n",
                "min/max scan (warm) / one plain read", bench::Median(bench::RoundRatios(scan, read, 2)));
    bench::PrintLoad();
    return bench::Finish();
}
