// The interval filter's step action against a plain loop doing the same
// work: both read the same data file of 1,000,000 records of eight 16-bit
// channels, compute per 60-s interval and channel the minimum, the sum and
// count for the average, and the maximum, and write the same filtered file.
// The action reads in 4096-byte blocks, one block per step, reopening the
// file each step as the dialog's timer drives it; the plain loop reads the
// file in one piece. Both sides are timed alternately in one run; the first
// pair is the cold figure, the median of the others the warm one. Peak
// resident memory is printed beside the times.
#include "base/KVChannels.h"
#include "device/KVFilter.h"
#include "device/KVTarget.h"

#include <QByteArray>
#include <QFile>
#include <QTemporaryDir>
#include <benchmark/benchmark.h>

#include <algorithm>
#include <chrono>
#include <cstdio>
#include <sys/resource.h>
#include <vector>

namespace {

constexpr int kRecords = 1000000;
constexpr int kChannels = 8;
constexpr int kRecSize = 4 + 2 * kChannels;
constexpr uint32_t kInterval = 60;
constexpr uint32_t kFirst = 900000000u;

long PeakRssKb() {
    rusage u{};
    getrusage(RUSAGE_SELF, &u);
    return u.ru_maxrss;
}

struct Files {
    QTemporaryDir dir;
    QString dev, kdl, fdlAction, fdlPlain;

    Files() {
        dev = dir.filePath("AL00C801.DEV");
        kdl = dir.filePath("DL00C801.KDL");
        fdlAction = dir.filePath("DL00C801.FDL");
        fdlPlain = dir.filePath("PLAIN.FDL");
        TKVTarget t;
        t.MAIN.iTypeID = 1;
        t.MAIN.iSerialID = 0xC8;
        for (int i = 0; i < kChannels; ++i) {
            t.InsertSenPrb(16, 48, 51, 2, uint16_t(100 + i), 0, 0, 0, 0, 50000, 0, 50, false);
            t.WRITE.MASK[size_t(i / 32)] |= 1u << (i % 32);
        }
        t.SaveToFile(dev, 2 * kChannels, false, false);
        QByteArray all(qsizetype(kRecords) * kRecSize, '\0');
        uint32_t seed = 12345;
        for (int r = 0; r < kRecords; ++r) {
            char *p = all.data() + qsizetype(r) * kRecSize;
            const uint32_t time = kFirst + uint32_t(r);
            for (int b = 0; b < 4; ++b) p[b] = char(time >> (8 * b));
            for (int c = 0; c < kChannels; ++c) {
                seed = seed * 1103515245u + 12345u;
                const uint16_t v = (seed >> 16) % 97 == 0 ? 0xFFF0 : uint16_t((seed >> 8) % 60000);
                p[4 + 2 * c] = char(v);
                p[5 + 2 * c] = char(v >> 8);
            }
        }
        QFile f(kdl);
        f.open(QIODevice::WriteOnly);
        f.write(all);
    }
};

// The step action, stepped as fast as the loop allows.
double RunAction(const Files &fs) {
    const auto t0 = std::chrono::steady_clock::now();
    TKVFilter f;
    f.fPathDEV = fs.dev;
    f.fPathDTA = fs.kdl;
    f.fPathFDL = fs.fdlAction;
    f.fInterval = kInterval;
    f.fFilterType = ftAverage;
    f.Start();
    while (f.Action >= 0) f.ExeHandler(kEvTimer);
    return std::chrono::duration<double, std::milli>(std::chrono::steady_clock::now() - t0).count();
}

// The same result written by hand.
double RunPlain(const Files &fs) {
    const auto t0 = std::chrono::steady_clock::now();
    QFile in(fs.kdl);
    in.open(QIODevice::ReadOnly);
    const QByteArray all = in.readAll();
    const auto *d = reinterpret_cast<const uint8_t *>(all.constData());
    const int64_t n = all.size() / kRecSize;
    std::vector<uint8_t> out;
    uint16_t mn[kChannels], mx[kChannels];
    uint32_t cnt[kChannels];
    uint64_t sum[kChannels];
    uint32_t sector = 0, inInterval = 0;
    auto clear = [&] {
        std::fill(mn, mn + kChannels, 0xFFF0);
        std::fill(mx, mx + kChannels, 0);
        std::fill(cnt, cnt + kChannels, 0);
        std::fill(sum, sum + kChannels, 0);
        inInterval = 0;
    };
    auto emitInterval = [&] {
        const uint32_t t = sector * kInterval;
        const uint8_t head[4] = {uint8_t(t), uint8_t(t >> 8), uint8_t(t >> 16), uint8_t(t >> 24)};
        out.insert(out.end(), head, head + 4);
        for (int c = 0; c < kChannels; ++c) {
            const uint16_t v = cnt[c] ? uint16_t(sum[c] / cnt[c]) : 0xFFF0;
            out.push_back(uint8_t(v));
            out.push_back(uint8_t(v >> 8));
        }
    };
    clear();
    for (int64_t r = 0; r < n; ++r) {
        const uint8_t *p = d + r * kRecSize;
        const uint32_t t = uint32_t(p[0]) | uint32_t(p[1]) << 8 | uint32_t(p[2]) << 16 | uint32_t(p[3]) << 24;
        if (t & 0x80000000u) continue;
        if (t / kInterval != sector) {
            if (inInterval) emitInterval();
            clear();
            sector = t / kInterval;
        }
        for (int c = 0; c < kChannels; ++c) {
            const uint16_t v = uint16_t(p[4 + 2 * c] | p[5 + 2 * c] << 8);
            if (v >= 0xFFF0) continue;
            mn[c] = std::min(mn[c], v);
            mx[c] = std::max(mx[c], v);
            sum[c] += v;
            ++cnt[c];
        }
        ++inInterval;
    }
    if (inInterval) emitInterval();
    benchmark::DoNotOptimize(mn);
    benchmark::DoNotOptimize(mx);
    QFile o(fs.fdlPlain);
    o.open(QIODevice::WriteOnly);
    o.write(reinterpret_cast<const char *>(out.data()), qint64(out.size()));
    o.close();
    return std::chrono::duration<double, std::milli>(std::chrono::steady_clock::now() - t0).count();
}

void BM_FilterStepOverPlainLoop(benchmark::State &state) {
    Files fs;
    std::vector<double> action, plain;
    for (auto _ : state) {
        action.push_back(RunAction(fs));
        plain.push_back(RunPlain(fs));
        state.SetIterationTime(action.back() / 1000.0);
    }
    QFile a(fs.fdlAction), b(fs.fdlPlain);
    a.open(QIODevice::ReadOnly);
    b.open(QIODevice::ReadOnly);
    if (a.readAll() != b.readAll()) state.SkipWithError("the two sides wrote different files");
    auto median = [](std::vector<double> v) {
        if (v.size() > 1) v.erase(v.begin()); // the cold run
        std::sort(v.begin(), v.end());
        return v[v.size() / 2];
    };
    state.counters["cold_filter_ms"] = action.front();
    state.counters["cold_plain_ms"] = plain.front();
    state.counters["cold_ratio"] = action.front() / plain.front();
    state.counters["warm_filter_ms"] = median(action);
    state.counters["warm_plain_ms"] = median(plain);
    state.counters["warm_ratio"] = median(action) / median(plain);
    state.counters["peak_rss_MB"] = double(PeakRssKb()) / 1024.0;
}
BENCHMARK(BM_FilterStepOverPlainLoop)->UseManualTime()->Iterations(9)->Unit(benchmark::kMillisecond);

} // namespace

BENCHMARK_MAIN();
