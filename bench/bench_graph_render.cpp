// Frame time of the probe graph over a large recording: 1,000,000 records of
// 8 channels zoomed to fit a 1920-pixel plot, all curves shown. Printed over
// a baseline measured in the same run: reading the same data file once,
// sequentially, plus drawing the same curves from pre-decimated min/max
// polylines (what any renderer has to do at the least). Goal: at most 2.

#include "device/KVFiles.h"
#include "device/KVParamSet.h"
#include "device/KVSensor.h"
#include "device/KVTarget.h"
#include "views/KVAxisXKVL.h"
#include "views/KVAxisYKVL.h"
#include "views/KVGraphKVL.h"
#include "views/KVPlotKVL.h"

#include <QApplication>
#include <QFile>
#include <QImage>
#include <QPainter>
#include <QTemporaryDir>
#include <benchmark/benchmark.h>
#include <cmath>
#include <cstdio>
#include <map>
#include <memory>

namespace {

constexpr int kRecords = 1000000;
constexpr int kChannels = 8;
constexpr int kRecSize = 4 + 2 * kChannels;
constexpr int kPlotWidth = 1920;
constexpr int kPlotHeight = 1000;
constexpr uint32_t kT0 = 820540800;
constexpr uint32_t kStep = 60;

struct Scene {
    QTemporaryDir dir;
    QString path;
    TKVTarget target;
    TKVFileDTA file;
    std::unique_ptr<TKVGraphKVL> graph;
    // Pre-decimated curves: per channel, min and max y of each pixel column.
    std::vector<std::vector<QPointF>> polylines;

    Scene() {
        path = dir.path() + "/DL00C801.KDL";
        for (int i = 0; i < kChannels; ++i)
            target.InsertSenPrb(uint8_t(16 + i), i % 2 ? 48 : 32, i % 2 ? 48 : 32, 2, uint16_t(i), 0, 0, 0, 0,
                                i % 2 ? 50000 : 65000, i % 2 ? -5000 : 0, i % 2 ? 45000 : 100000, false);
        target.READ.MASK[0] = 0xFF;
        target.READ.iRecSize = kRecSize - 4;
        target.READ.iRecSizeWithT = kRecSize;
        target.AssignRecStatusToSen();
        target.AssignValueOfsToSen();
        QByteArray b(qsizetype(kRecords) * kRecSize, 0);
        uint8_t *p = reinterpret_cast<uint8_t *>(b.data());
        for (int r = 0; r < kRecords; ++r, p += kRecSize) {
            const uint32_t t = kT0 + uint32_t(r) * kStep;
            for (int k = 0; k < 4; ++k)
                p[k] = uint8_t(t >> (8 * k));
            for (int c = 0; c < kChannels; ++c) {
                const double x = r / 1440.0;
                const uint16_t v = uint16_t(20000 + 8000 * std::sin(x * (1 + c) * 0.3) + (unsigned(r) * 7919u + unsigned(c) * 31u) % 2000u);
                p[4 + 2 * c] = uint8_t(v);
                p[5 + 2 * c] = uint8_t(v >> 8);
            }
        }
        QFile f(path);
        f.open(QIODevice::WriteOnly);
        f.write(b);
        f.close();
        file.SetPath(path);
        file.Init(kRecSize);
        target.FindMinAndMaxValues(path);

        graph = std::make_unique<TKVGraphKVL>();
        graph->resize(kPlotWidth + 16 + 76, kPlotHeight + 16 + 42);
        graph->SetTarget(&target);
        graph->fFileDTA = &file;
        TParamSet none;
        for (int c = 0; c < kChannels; ++c)
            graph->AddSensor(target.SEN[size_t(c)].get(), "c", "", 1, 0, 0b011, 0x1000 * (c + 1), c % 2 ? 51 : 36, 0,
                             none);
        graph->Init();
        graph->InitAxis();
        graph->ZoomAll();
        graph->SetAllInOneMode();

        // The baseline's curves, decimated once outside the measurement.
        const TKVAxisX &ax = *graph->AxisX;
        polylines.assign(kChannels, {});
        std::vector<std::map<int, std::pair<int, int>>> cols(kChannels);
        QFile in(path);
        in.open(QIODevice::ReadOnly);
        const QByteArray all = in.readAll();
        const uint8_t *q = reinterpret_cast<const uint8_t *>(all.constData());
        for (int r = 0; r < kRecords; ++r, q += kRecSize) {
            const uint32_t t = q[0] | q[1] << 8 | q[2] << 16 | uint32_t(q[3]) << 24;
            const int x = ax.TimeToWin(t - kT0);
            for (int c = 0; c < kChannels; ++c) {
                const int y = (q[4 + 2 * c] | q[5 + 2 * c] << 8) * kPlotHeight / 65536;
                auto [it, fresh] = cols[size_t(c)].try_emplace(x, y, y);
                if (!fresh) {
                    it->second.first = std::min(it->second.first, y);
                    it->second.second = std::max(it->second.second, y);
                }
            }
        }
        for (int c = 0; c < kChannels; ++c)
            for (const auto &[x, mm] : cols[size_t(c)]) {
                polylines[size_t(c)].emplace_back(x, mm.first);
                polylines[size_t(c)].emplace_back(x, mm.second);
            }
    }
};

Scene *gScene = nullptr;
std::map<std::string, double> gTimes;

void BM_GraphFrame(benchmark::State &state) {
    QImage img(gScene->graph->Plot->size(), QImage::Format_RGB32);
    for (auto _ : state) {
        QPainter p(&img);
        gScene->graph->Plot->Paint(p);
        benchmark::DoNotOptimize(img.bits());
    }
}

// The record loop alone, without drawing: where the frame's time goes.
void BM_GraphCollectOnly(benchmark::State &state) {
    for (auto _ : state)
        benchmark::DoNotOptimize(gScene->graph->Plot->TraceCurves());
}

void BM_Baseline(benchmark::State &state) {
    QImage img(gScene->graph->Plot->size(), QImage::Format_RGB32);
    std::vector<char> chunk(size_t(kRecSize) * 32768);
    for (auto _ : state) {
        QFile f(gScene->path);
        f.open(QIODevice::ReadOnly);
        uint64_t sum = 0;
        qint64 got;
        while ((got = f.read(chunk.data(), qint64(chunk.size()))) > 0)
            sum += uint8_t(chunk[size_t(got - 1)]);
        benchmark::DoNotOptimize(sum);
        QPainter p(&img);
        p.fillRect(img.rect(), Qt::lightGray);
        for (int c = 0; c < kChannels; ++c) {
            p.setPen(QPen(QColor::fromRgb(0x1000 * (c + 1)), 1));
            p.drawPolyline(gScene->polylines[size_t(c)].data(), int(gScene->polylines[size_t(c)].size()));
        }
        benchmark::DoNotOptimize(img.bits());
    }
}

class Capture : public benchmark::ConsoleReporter {
public:
    void ReportRuns(const std::vector<Run> &runs) override {
        for (const Run &r : runs)
            gTimes[r.benchmark_name().substr(0, r.benchmark_name().find('/'))] = r.GetAdjustedRealTime();
        ConsoleReporter::ReportRuns(runs);
    }
};

} // namespace

BENCHMARK(BM_GraphFrame)->Unit(benchmark::kMillisecond)->MinTime(2.0);
BENCHMARK(BM_GraphCollectOnly)->Unit(benchmark::kMillisecond)->MinTime(2.0);
BENCHMARK(BM_Baseline)->Unit(benchmark::kMillisecond)->MinTime(2.0);

int main(int argc, char **argv) {
    if (!qEnvironmentVariableIsSet("QT_QPA_PLATFORM"))
        qputenv("QT_QPA_PLATFORM", "offscreen");
    QApplication app(argc, argv);
    benchmark::Initialize(&argc, argv);
    Scene scene;
    gScene = &scene;
    std::printf("plot %dx%d, time zoom index %d, %d records x %d channels\n", scene.graph->Plot->width(),
                scene.graph->Plot->height(), scene.graph->AxisX->fIndex, kRecords, kChannels);
    Capture reporter;
    benchmark::RunSpecifiedBenchmarks(&reporter);
    const double frame = gTimes["BM_GraphFrame"], base = gTimes["BM_Baseline"];
    if (base > 0)
        std::printf("frame / baseline = %.2f (goal <= 2)\n", frame / base);
    return 0;
}
