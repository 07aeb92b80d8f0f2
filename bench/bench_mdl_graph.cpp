// Frame times of the logger graph over a large recording: 1,000,000 records
// of 8 analog inputs zoomed to fit a 1920-pixel plot, all curves shown.
// Two measurements, each over a baseline doing equal work at the least:
//   first frame: opening the recording (the data file's first and last
//     times and each channel's range, the axes zoomed to fit) and drawing
//     it once, over reading the file once and drawing the same segments;
//   repaint: drawing it again, over the same baseline.
// The sides are timed alternately in one run, cold (the first pass, in its
// own process) and warm (the median of the following passes), with each
// side's peak memory measured in a child process of its own.
// Goals: first frame / baseline <= 2, repaint / baseline <= 1.5.

#include "bench/BenchChild.h"
#include "device/KVFiles.h"
#include "mdl/KVTarget_MDLV2.h"
#include "views/KVAxisXMDL.h"
#include "views/KVAxisYMDL.h"
#include "views/KVGraphMDL.h"
#include "views/KVPlotMDL.h"

#include <QApplication>
#include <QFile>
#include <QImage>
#include <QPainter>
#include <QTemporaryDir>
#include <algorithm>
#include <chrono>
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
constexpr int kWarmPasses = 7;

QString gPath;
std::vector<QPolygon> gSegments; // what a frame draws, per curve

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

void WriteRecording(const QString &path) {
    QByteArray b(qsizetype(kRecords) * kRecSize, 0);
    auto *p = reinterpret_cast<uint8_t *>(b.data());
    for (int r = 0; r < kRecords; ++r, p += kRecSize) {
        CardinalToBuffer(p, 0, kT0 + uint32_t(r) * kStep);
        for (int c = 0; c < kChannels; ++c) {
            const double x = r / 1440.0;
            const uint16_t v = uint16_t(5000 + 3000 * std::sin(x * (1 + c) * 0.3) +
                                        (unsigned(r) * 7919u + unsigned(c) * 31u) % 1000u);
            WordToBuffer(p, 4 + 2 * c, v);
        }
    }
    QFile f(path);
    f.open(QIODevice::WriteOnly);
    f.write(b);
}

// An opened recording: image, data file and a graph zoomed to fit.
struct Opened {
    TKVTarget_MDLV2 target;
    TKVFileDTA file;
    std::unique_ptr<TKVGraphMDL> graph;

    Opened() {
        FillLogger(target);
        file.SetPath(gPath);
        graph = std::make_unique<TKVGraphMDL>();
        graph->resize(kPlotWidth + 16 + 76, kPlotHeight + 16 + 42);
        graph->SetSource(&target, &file);
        for (int c = 0; c < kChannels; ++c)
            graph->AddSensor(&target.AI[size_t(c)], "c", "", 1, 0, 0b011, 0x101010 * (c + 1), 0, 0);
        target.FindMinAndMaxValues(gPath);
        for (MDL::TKVAxisY *a : graph->AxisYList) {
            a->CalcMAX();
            a->CalcMIN();
        }
        graph->SetSenAsActive(0, true);
        graph->CheckAndUnlock();
        graph->SetAllInOneMode();
        graph->ZoomAll();
    }
};

void Draw(Opened &o) {
    QImage img(o.graph->Plot->size(), QImage::Format_RGB32);
    QPainter p(&img);
    o.graph->Plot->Paint(p);
}

void Baseline() {
    std::vector<char> chunk(size_t(kRecSize) * 32768);
    QFile f(gPath);
    f.open(QIODevice::ReadOnly);
    uint64_t sum = 0;
    qint64 got;
    while ((got = f.read(chunk.data(), qint64(chunk.size()))) > 0)
        sum += uint8_t(chunk[size_t(got - 1)]);
    QImage img(kPlotWidth, kPlotHeight, QImage::Format_RGB32);
    QPainter p(&img);
    p.fillRect(img.rect(), Qt::lightGray);
    for (int c = 0; c < kChannels; ++c) {
        p.setPen(QPen(QColor::fromRgb(0x101010 * (c + 1)), 1));
        p.drawPolyline(gSegments[size_t(c)]);
    }
    if (sum == 42)
        std::printf(" ");
}

void FirstFrame() {
    Opened o;
    Draw(o);
}

Opened *gOpened = nullptr;
void Repaint() { Draw(*gOpened); }

// The segments a frame draws: the plot's points, one pixel column reduced
// to its first, lowest, highest and last point, as the plot draws them.
void CollectSegments(Opened &o) {
    gSegments.assign(kChannels, {});
    const auto recs = o.graph->Plot->PlotRecords();
    for (int c = 0; c < kChannels; ++c) {
        QPolygon &poly = gSegments[size_t(c)];
        int x = INT32_MIN, first = 0, lo = 0, hi = 0, last = 0;
        auto flush = [&] {
            if (x != INT32_MIN)
                for (int y : {first, lo, hi, last})
                    poly << QPoint(x, y);
        };
        for (const TPlotRecMDL &r : recs) {
            const int y = r.Value[c];
            if (y < 0)
                continue;
            if (r.Time != x) {
                flush();
                x = r.Time;
                first = lo = hi = last = y;
            } else {
                lo = std::min(lo, y);
                hi = std::max(hi, y);
                last = y;
            }
        }
        flush();
    }
}

double Seconds(void (*fn)()) {
    const auto t0 = std::chrono::steady_clock::now();
    fn();
    return std::chrono::duration<double>(std::chrono::steady_clock::now() - t0).count();
}

double Median(std::vector<double> v) {
    std::sort(v.begin(), v.end());
    return v[v.size() / 2];
}

void Report(const char *what, void (*side)(), double goal) {
    // Cold: the first pass of each side in a fresh process, alternately.
    const bench::Measured coldSide = bench::InChild(side);
    const bench::Measured coldBase = bench::InChild(Baseline);
    std::vector<double> warmSide, warmBase;
    for (int i = 0; i < kWarmPasses; ++i) {
        warmSide.push_back(Seconds(side));
        warmBase.push_back(Seconds(Baseline));
    }
    const double ws = Median(warmSide), wb = Median(warmBase);
    std::printf("%-12s cold %8.1f ms (peak %ld KiB) / baseline %8.1f ms (peak %ld KiB) = %.2f\n", what,
                1000 * coldSide.seconds, coldSide.peakKiB, 1000 * coldBase.seconds, coldBase.peakKiB,
                coldSide.seconds / coldBase.seconds);
    std::printf("%-12s warm %8.1f ms / baseline %8.1f ms = %.2f (goal <= %.1f)\n", what, 1000 * ws, 1000 * wb, ws / wb,
                goal);
}

} // namespace

int main(int argc, char **argv) {
    if (!qEnvironmentVariableIsSet("QT_QPA_PLATFORM"))
        qputenv("QT_QPA_PLATFORM", "offscreen");
    QApplication app(argc, argv);
    QTemporaryDir dir;
    gPath = dir.path() + "/DM123001.MDL";
    WriteRecording(gPath);
    Opened opened;
    gOpened = &opened;
    CollectSegments(opened);
    std::printf("plot %dx%d, time zoom index %d, %d records x %d channels\n", opened.graph->Plot->width(),
                opened.graph->Plot->height(), opened.graph->AxisX->fIndex, kRecords, kChannels);
    Report("first frame", FirstFrame, 2.0);
    Report("repaint", Repaint, 1.5);
    return 0;
}
