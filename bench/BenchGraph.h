#pragma once
// The probe graph over a benchmark recording, as the viewer opens it: every
// channel shown in all-in-one mode as joined one-pixel points, the whole
// recording zoomed into a plot of the given width. Also what the graph
// benchmarks compare with: drawing given segments and points as the plot
// draws them, and a check sum of a picture.

#include "bench/BenchChild.h"
#include "bench/BenchRecording.h"
#include "device/KVFiles.h"
#include "device/KVParamSet.h"
#include "device/KVSensor.h"
#include "views/KVAxisXKVL.h"
#include "views/KVAxisYKVL.h"
#include "views/KVGraphKVL.h"
#include "views/KVPlotKVL.h"

#include <QImage>
#include <QPainter>

#include <cmath>
#include <cstdio>
#include <memory>
#include <vector>

// Under callgrind each timed paint is dumped on its own ("--rounds=1"), so
// instruction counts of frame and baseline compare without the noise of a
// loaded machine; outside valgrind these do nothing.
#if __has_include(<valgrind/callgrind.h>)
#include <valgrind/callgrind.h>
#define LIMNORO_BENCH_ZERO() CALLGRIND_ZERO_STATS
#define LIMNORO_BENCH_DUMP(what) CALLGRIND_DUMP_STATS_AT(what)
#else
#define LIMNORO_BENCH_ZERO()
#define LIMNORO_BENCH_DUMP(what)
#endif

namespace bench {

inline constexpr int kGraphHeight = 1000;

// Smooth curves with noise, so that a pixel column holds a short run.
inline uint16_t WaveDigits(int record, int channel) {
    const double x = record / 1440.0;
    return uint16_t(20000 + 8000 * std::sin(x * (1 + channel) * 0.3) +
                    (unsigned(record) * 7919u + unsigned(channel) * 31u) % 2000u);
}

struct GraphScene {
    TKVTarget target;
    TKVFileDTA file;
    std::unique_ptr<TKVGraphKVL> graph;

    // Opens the recording; with `scan` the opening scan runs too, as the
    // viewer runs it (the value axes start from its extremes, and it hands
    // the first frame its columns).
    GraphScene(const Recording &rec, int plotWidth, bool scan = true) : GraphScene(plotWidth) { Open(rec, scan); }
    // The graph alone, as the viewer's window has it before a recording is
    // opened; Open() opens one.
    explicit GraphScene(int plotWidth) {
        graph = std::make_unique<TKVGraphKVL>();
        graph->resize(plotWidth + 16 + 76, kGraphHeight + 16 + 42);
    }
    void Open(const Recording &rec, bool scan = true) {
        MakeTarget(target);
        file.SetPath(rec.dataPath);
        file.Init(kRecordSize);
        graph->SetTarget(&target);
        graph->fFileDTA = &file;
        TParamSet none;
        for (int c = 0; c < kRecChannels; ++c)
            graph->AddSensor(target.SEN[size_t(c)].get(), "c", "", 1, 0, 0b011, 0x1000 * (c + 1), c < 4 ? 36 : 51, 0,
                             none);
        graph->Init();
        if (scan)
            graph->OpeningScan();
        graph->InitAxis();
        graph->ZoomAll();
        graph->SetAllInOneMode();
    }
    TKVPlotKVL &Plot() { return *graph->Plot; }
};

// Draws what a trace of the plot holds the way the plot draws it: the grid,
// then per curve (the active one last) its lines and one-pixel points.
inline void DrawTrace(QPainter &p, TKVGraphKVL &graph, const std::vector<TKVPlotKVL::TCurveTrace> &trace) {
    TKVPlotKVL &plot = *graph.Plot;
    p.fillRect(plot.rect(), plot.palette().color(QPalette::Button));
    plot.PaintGrid(p);
    auto draw = [&](size_t i) {
        const TKVAxisY &axis = *graph.AxisYList[i];
        const QColor col = KVGraphDeclKVL::ColorRefToQColor(axis.iColor);
        QPen pen(col, 1);
        pen.setCosmetic(true);
        p.setPen(pen);
        p.drawLines(trace[i].lines.data(), int(trace[i].lines.size()));
        p.setPen(QPen(col, 1));
        p.drawPoints(trace[i].symbols.data(), int(trace[i].symbols.size()));
    };
    for (size_t i = 0; i < trace.size(); ++i)
        if (int(i) != plot.iActiveChn)
            draw(i);
    if (plot.iActiveChn >= 0 && size_t(plot.iActiveChn) < trace.size())
        draw(size_t(plot.iActiveChn));
}

inline uint64_t PictureSum(const QImage &img);

// Opens the recording as the viewer does (its opening scan included) and
// times the opening with the plot's first frame (seconds), which must come
// from the opening scan's columns, a repaint
// (seconds2) and the first frame alone (seconds3); the graph widget is made
// before, as the viewer's window has it (seconds4, for information); the
// check sum of the picture.
inline void FrameAndRepaint(const Recording &rec, int plotWidth, Measured &m) {
    const auto made = std::chrono::steady_clock::now();
    GraphScene scene(plotWidth);
    m.seconds4 = Since(made);
    const auto opened = std::chrono::steady_clock::now();
    scene.Open(rec);
    QImage img(scene.Plot().size(), QImage::Format_RGB32);
    auto paint = [&](const char *what) {
        LIMNORO_BENCH_ZERO();
        const auto t0 = std::chrono::steady_clock::now();
        QPainter p(&img);
        scene.Plot().Paint(p);
        p.end();
        const double s = Since(t0);
        LIMNORO_BENCH_DUMP(what);
        return s;
    };
    m.seconds3 = paint("frame first");
    m.seconds = Since(opened);
    // The first frame drew from the opening scan's columns, without
    // reading the file again: else the side fails.
    if (scene.Plot().ColumnFrames() != 1)
        ::_exit(3);
    m.seconds2 = paint("frame repaint");
    m.check = PictureSum(img);
}

// Whether both sides drew the same picture in every round (a failure if
// not), the goals of a frame side against its baseline (opening + first
// frame and the first frame alone at most 2 x in every round, a repaint at
// most 1.5 x in the median), and the graph widget's construction, which
// comes before the opening.
inline void PrintFrameGoals(const Side &frame, const Side &baseline) {
    bool same = frame.Ok() && baseline.Ok() && frame.rounds.size() == baseline.rounds.size();
    for (size_t i = 0; same && i < frame.rounds.size(); ++i)
        same = frame.rounds[i].check == baseline.rounds[i].check;
    std::printf("same picture on both sides: %s\n", same ? "yes" : "NO");
    if (!same)
        Failed("the frame's picture differs from the baseline's");
    PrintGoal("opening + first frame / baseline", RoundRatios(frame, baseline), 2.0, 2.0);
    PrintGoal("first frame alone / baseline", RoundRatios(frame, baseline, 3, 1), 2.0, 2.0);
    std::vector<double> made;
    for (const Measured &r : frame.rounds)
        made.push_back(r.seconds4);
    std::printf("%-44s %8.4f s  (median, before opening; not in the figures above)\n",
                "  the graph widget's construction", Median(made));
    PrintGoal("repaint / baseline", RoundRatios(frame, baseline, 2), 1.5);
}

inline uint64_t PictureSum(const QImage &img) {
    uint64_t h = 1469598103934665603ull;
    for (int y = 0; y < img.height(); ++y) {
        const uint32_t *line = reinterpret_cast<const uint32_t *>(img.constScanLine(y));
        for (int x = 0; x < img.width(); ++x)
            h = (h ^ line[x]) * 1099511628211ull;
    }
    return h;
}

// Reads a file once in the plot's chunk size; a sum so the read is not
// optimised away.
inline uint64_t ReadOnce(const QString &path) {
    QFile f(path);
    if (!f.open(QIODevice::ReadOnly))
        return 0;
    std::vector<char> chunk(size_t(kRecordSize) * 8192);
    uint64_t sum = 0;
    qint64 got;
    while ((got = f.read(chunk.data(), qint64(chunk.size()))) > 0)
        sum += uint8_t(chunk[size_t(got - 1)]);
    return sum;
}

} // namespace bench
