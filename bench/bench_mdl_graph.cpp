// Frame time of the logger graph over a large recording: 1,000,000 records
// of 8 analog inputs zoomed to fit a 1920-pixel plot, all curves shown,
// against a baseline that reads the same data file once and draws the very
// drawing commands the frame draws (recorded from the plot beforehand:
// background, grid, the curves' polylines and points; both pictures must be
// the same, their check sums are compared).
//
// Each side runs in a child process. The frame side opens the recording as
// the logger viewer does (the file's first and last times, the time axis
// zoomed to fit, then one read of the file for each channel's range and
// the first frame's pixel columns, the value axes zoomed to fit) and times the
// opening with its first frame, the first frame alone and a repaint (its
// graph widget is made beforehand, as the viewer's window has it before a
// recording is opened; that time is printed on its own); the
// baseline opens untimed and times one read of the file with the drawing,
// twice. Sides alternate round by round in one run, the first round cold
// (the data file dropped from the page cache before each side); the figures
// are min / median / max over the rounds, with each side's peak memory.
// Goals: opening + first frame at most 2 x its baseline in every round,
// repaint at most 1.5 x. The min/max scan of opening is also timed on its
// own, from a cold page cache and again warm.
//
//   bench_mdl_graph [--rounds=N]   (default 5)
//
// Under valgrind --tool=callgrind (with --rounds=1) every timed paint of
// either side is dumped on its own ("frame first", "baseline repaint", ...).

#include "bench/BenchChild.h"
#include "bench/BenchGraph.h"
#include "device/KVFiles.h"
#include "mdl/KVTarget_MDLV2.h"
#include "tests/views/PaintRecorder.h"
#include "views/KVAxisXMDL.h"
#include "views/KVAxisYMDL.h"
#include "views/KVGraphMDL.h"
#include "views/KVPlotMDL.h"

#include <QApplication>
#include <QFile>
#include <QImage>
#include <QPaintEngine>
#include <QPainter>
#include <cmath>
#include <cstdio>
#include <memory>
#include <vector>

namespace {

constexpr int kRecords = 1000000;
constexpr int kChannels = 8;
constexpr int kRecSize = 4 + 2 * kChannels;
constexpr int kPlotWidth = 1920;
constexpr int kPlotHeight = 1000;
constexpr uint32_t kT0 = 1007164800;
constexpr uint32_t kStep = 60;

int gArgc = 1;
char gArg0[] = "bench_mdl_graph";
char *gArgv[] = {gArg0, nullptr};
QString gPath;
bool gColdRound = false; // the sides' children see the round they run in

void FillLogger(TKVTarget_MDLV2 &t) {
    t.InitMDL();
    t.MAIN.iNumOfAI = kChannels;
    t.READ.iMaskAI = (1u << kChannels) - 1;
    for (int i = 0; i < kChannels; ++i) {
        TSenMDL &a = t.AI[size_t(i)];
        a.Init(0, 224, 153, 10000, 0, 20, kGroupAI, i, 0, -1);
        a.READ.sAlias = QStringLiteral("Kanal %1").arg(i + 1);
        a.READ.dRangeMin = 0;
        a.READ.dRangeMax = 100;
    }
    t.AssignRecStatusToSen();
    t.AssignValueOfsToSen();
    for (TSenMDL &a : t.AI)
        a.ByteOffset = a.ValueOffset < 0 ? -1 : 4 + 2 * a.ValueOffset;
    t.READ.iRecSizeWithT = t.CalcRecSize() + 4;
}

// Smooth curves with noise, so that a pixel column holds a short run.
void WriteRecording(const QString &path) {
    QByteArray b(qsizetype(kRecords) * kRecSize, 0);
    auto *p = reinterpret_cast<uint8_t *>(b.data());
    for (int r = 0; r < kRecords; ++r, p += kRecSize) {
        CardinalToBuffer(p, 0, kT0 + uint32_t(r) * kStep);
        for (int c = 0; c < kChannels; ++c) {
            const double x = r / 1440.0;
            const uint16_t v =
                uint16_t(5000 + 3000 * std::sin(x * (1 + c) * 0.3) + (unsigned(r) * 7919u + unsigned(c) * 31u) % 1000u);
            WordToBuffer(p, 4 + 2 * c, v);
        }
    }
    QFile f(path);
    f.open(QIODevice::WriteOnly);
    f.write(b);
    f.flush();
    ::fdatasync(f.handle());
}

// An opened recording: image, data file and a graph zoomed to fit. The
// graph is made first, as the viewer's window has it before a recording is
// opened; Open() is what opening the recording does.
struct Opened {
    TKVTarget_MDLV2 target;
    TKVFileDTA file;
    std::unique_ptr<TKVGraphMDL> graph;

    explicit Opened(bool aOpen = true) {
        graph = std::make_unique<TKVGraphMDL>();
        graph->resize(kPlotWidth + 16 + 76, kPlotHeight + 16 + 42);
        if (aOpen)
            Open();
    }
    void Open() {
        FillLogger(target);
        file.SetPath(gPath);
        graph->SetSource(&target, &file);
        for (int c = 0; c < kChannels; ++c)
            graph->AddSensor(&target.AI[size_t(c)], "c", "", 1, 0, 0b011, 0x101010 * (c + 1), 0, 0);
        graph->SetSenAsActive(0, true);
        graph->CheckAndUnlock();
        graph->OpeningScan();
        graph->SetAllInOneMode();
        graph->ZoomAll();
    }
    TKVPlotMDL &Plot() { return *graph->Plot; }
};

// What a paint draws, command by command with its pen and brush: the
// baseline draws these again.
struct Command {
    enum Kind { Rects, Lines, Polyline, Points } kind;
    QPen pen;
    QBrush brush;
    std::vector<QRect> rects;
    std::vector<QLine> lines;
    std::vector<QPoint> points;
};

class Recorder : public QPaintDevice {
public:
    Recorder(int w, int h) : w_(w), h_(h), engine_(this) {}
    QPaintEngine *paintEngine() const override { return const_cast<Engine *>(&engine_); }
    std::vector<Command> commands;
    bool unknown = false; // a kind of drawing the baseline does not replay

protected:
    int metric(PaintDeviceMetric m) const override { return viewtest::RecorderMetric(m, w_, h_); }

private:
    class Engine : public QPaintEngine {
    public:
        explicit Engine(Recorder *r) : QPaintEngine(AllFeatures), r_(r) {}
        bool begin(QPaintDevice *) override { return true; }
        bool end() override { return true; }
        Type type() const override { return User; }
        void updateState(const QPaintEngineState &s) override {
            if (s.state() & DirtyPen)
                pen_ = s.pen();
            if (s.state() & DirtyBrush)
                brush_ = s.brush();
            if (s.state() & DirtyTransform && !s.transform().isIdentity())
                r_->unknown = true;
        }
        Command &Add(Command::Kind k) {
            r_->commands.push_back({k, pen_, brush_, {}, {}, {}});
            return r_->commands.back();
        }
        void drawRects(const QRect *rects, int n) override { Add(Command::Rects).rects.assign(rects, rects + n); }
        void drawRects(const QRectF *rects, int n) override {
            Command &c = Add(Command::Rects);
            for (int i = 0; i < n; ++i)
                c.rects.push_back(rects[i].toRect());
        }
        void drawLines(const QLine *lines, int n) override { Add(Command::Lines).lines.assign(lines, lines + n); }
        void drawLines(const QLineF *lines, int n) override {
            Command &c = Add(Command::Lines);
            for (int i = 0; i < n; ++i)
                c.lines.push_back(lines[i].toLine());
        }
        void drawPolygon(const QPoint *pts, int n, PolygonDrawMode mode) override {
            if (mode != PolylineMode)
                r_->unknown = true;
            Add(Command::Polyline).points.assign(pts, pts + n);
        }
        void drawPolygon(const QPointF *pts, int n, PolygonDrawMode mode) override {
            if (mode != PolylineMode)
                r_->unknown = true;
            Command &c = Add(Command::Polyline);
            for (int i = 0; i < n; ++i)
                c.points.push_back(pts[i].toPoint());
        }
        void drawPoints(const QPoint *pts, int n) override { Add(Command::Points).points.assign(pts, pts + n); }
        void drawPoints(const QPointF *pts, int n) override {
            Command &c = Add(Command::Points);
            for (int i = 0; i < n; ++i)
                c.points.push_back(pts[i].toPoint());
        }
        void drawPixmap(const QRectF &, const QPixmap &, const QRectF &) override { r_->unknown = true; }
        void drawTextItem(const QPointF &, const QTextItem &) override { r_->unknown = true; }
        void drawPath(const QPainterPath &) override { r_->unknown = true; }

    private:
        Recorder *r_;
        QPen pen_;
        QBrush brush_;
    };
    int w_, h_;
    Engine engine_;
};

void Replay(QPainter &p, const std::vector<Command> &commands) {
    for (const Command &c : commands) {
        p.setPen(c.pen);
        p.setBrush(c.brush);
        switch (c.kind) {
        case Command::Rects: p.drawRects(c.rects.data(), int(c.rects.size())); break;
        case Command::Lines: p.drawLines(c.lines.data(), int(c.lines.size())); break;
        case Command::Polyline: p.drawPolyline(c.points.data(), int(c.points.size())); break;
        case Command::Points: p.drawPoints(c.points.data(), int(c.points.size())); break;
        }
    }
}

void Frame(bench::Measured &m) {
    QApplication app(gArgc, gArgv);
    const auto made = std::chrono::steady_clock::now();
    Opened o(false);
    m.seconds4 = bench::Since(made);
    const auto opened = std::chrono::steady_clock::now();
    o.Open();
    QImage img(o.Plot().size(), QImage::Format_RGB32);
    auto paint = [&](const char *what) {
        LIMNORO_BENCH_ZERO();
        const auto t0 = std::chrono::steady_clock::now();
        QPainter p(&img);
        o.Plot().Paint(p);
        p.end();
        const double s = bench::Since(t0);
        LIMNORO_BENCH_DUMP(what);
        return s;
    };
    m.seconds3 = paint("frame first");
    m.seconds = bench::Since(opened);
    // The first frame drew from the opening scan's columns, without
    // reading the file again.
    if (o.Plot().ColumnFrames() != 1)
        ::_exit(3);
    m.seconds2 = paint("frame repaint");
    m.check = bench::PictureSum(img);
}

void Baseline(bench::Measured &m) {
    QApplication app(gArgc, gArgv);
    Opened o;
    Recorder rec(o.Plot().width(), o.Plot().height());
    {
        QPainter p(&rec);
        o.Plot().Paint(p);
    }
    if (rec.unknown)
        ::_exit(2);
    // Its untimed opening read the file: the cold round reads it cold too.
    if (gColdRound)
        bench::DropFromCache(gPath);
    QImage img(o.Plot().size(), QImage::Format_RGB32);
    uint64_t sum = 0;
    auto paint = [&](const char *what) {
        LIMNORO_BENCH_ZERO();
        const auto t0 = std::chrono::steady_clock::now();
        sum += bench::ReadOnce(gPath);
        QPainter p(&img);
        Replay(p, rec.commands);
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
    TKVTarget_MDLV2 target;
    FillLogger(target);
    bench::DropFromCache(gPath);
    auto t0 = std::chrono::steady_clock::now();
    target.FindMinAndMaxValues(gPath);
    m.seconds = bench::Since(t0);
    t0 = std::chrono::steady_clock::now();
    target.FindMinAndMaxValues(gPath);
    m.seconds2 = bench::Since(t0);
}

} // namespace

int main(int argc, char **argv) {
    if (!qEnvironmentVariableIsSet("QT_QPA_PLATFORM"))
        qputenv("QT_QPA_PLATFORM", "offscreen");
    bench::ScratchDir dir;
    const int rounds = bench::Rounds(argc, argv, 5);
    gPath = dir.filePath("DM123001.MDL");
    WriteRecording(gPath);
    std::printf("plot %d px wide, %d records x %d channels, all curves, %d rounds, sides alternating\n", kPlotWidth,
                kRecords, kChannels, rounds);
    std::printf("figures: opening + first frame (frame side) or read + drawing (baseline) / repaint\n");
    bench::PrintLoad();

    bench::Side frame{"plot frame", {}, {}, Frame};
    bench::Side baseline{"baseline: read once + same drawing", {}, {}, Baseline};
    bench::Side scan{"min/max scan at opening (cold/warm)", {}, {}, Scan};
    bench::Alternate({&frame, &baseline, &scan}, rounds, [&](int round) {
        gColdRound = round == 0;
        if (gColdRound)
            bench::DropFromCache(gPath);
    });

    std::printf("\nmedians of %d rounds\n", rounds);
    for (const bench::Side *s : {&frame, &baseline, &scan})
        std::printf("%-40s %9.4f s / %9.4f s  peak %7.1f MiB%s\n", s->name.c_str(), s->MedianSeconds(),
                    s->MedianSeconds2(), s->PeakMiB(), s->Ok() ? "" : "  (a run FAILED)");
    bench::PrintFrameGoals(frame, baseline);
    bench::PrintLoad();
    return bench::Finish();
}
