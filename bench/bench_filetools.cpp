// Cleaning and merging of large record files: one pass over each file in
// 64 KiB blocks, whatever the number of records.
#include "base/KVFileTools.h"

#include <QByteArray>
#include <QFile>
#include <QTemporaryDir>
#include <benchmark/benchmark.h>

namespace {

constexpr int kRecSize = 20;               // a probe with eight sensors
constexpr uint32_t kFirstTime = 0x10000000;

void WriteRecords(const QString &path, int count, uint32_t first, uint32_t step) {
    QByteArray all(qsizetype(count) * kRecSize, '\0');
    for (int i = 0; i < count; ++i) {
        const uint32_t t = first + uint32_t(i) * step;
        char *r = all.data() + qsizetype(i) * kRecSize;
        for (int b = 0; b < 4; ++b) r[b] = char(t >> (8 * b));
        r[4] = char(i);
    }
    QFile f(path);
    f.open(QIODevice::WriteOnly | QIODevice::Truncate);
    f.write(all);
}

void BM_CleanDataFile(benchmark::State &state) {
    QTemporaryDir dir;
    const QString path = dir.filePath("DL00C801.005");
    const int count = int(state.range(0));
    for (auto _ : state) {
        state.PauseTiming();
        WriteRecords(path, count, kFirstTime, 60);
        state.ResumeTiming();
        benchmark::DoNotOptimize(CleanDataFile(path, kRecSize));
    }
    state.SetBytesProcessed(int64_t(state.iterations()) * count * kRecSize);
}
BENCHMARK(BM_CleanDataFile)->Arg(10000)->Arg(1000000)->Unit(benchmark::kMillisecond);

void BM_MergeOverlapping(benchmark::State &state) {
    QTemporaryDir dir;
    const QString target = dir.filePath("DL00C801.KDL"), source = dir.filePath("DL00C801.005");
    const int count = int(state.range(0));
    for (auto _ : state) {
        state.PauseTiming();
        WriteRecords(target, count, kFirstTime, 60);
        WriteRecords(source, count, kFirstTime + 30, 60);  // interleaved with the target
        state.ResumeTiming();
        benchmark::DoNotOptimize(MergeDataFile(target, source, kRecSize));
    }
    state.SetBytesProcessed(int64_t(state.iterations()) * 2 * count * kRecSize);
}
BENCHMARK(BM_MergeOverlapping)->Arg(10000)->Arg(1000000)->Unit(benchmark::kMillisecond);

} // namespace

BENCHMARK_MAIN();
