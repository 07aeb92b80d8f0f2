// The text table engine over a recording of 1,000,000 records with eight
// channels, against a plain loop of std::to_chars and write() that produces
// the same bytes. Each side runs in a child process of its own so that its
// peak memory is its own. Prints both times, their ratio (goal: at most
// 1.5) and the peak memory of each.
#include "bench/BenchChild.h"
#include "bench/BenchText.h"
#include "base/KVFileTools.h"
#include "base/KVLocalization.h"
#include "base/KVTime.h"
#include "conversion/KVCnvTxtKDL.h"
#include "platform/KVFormat.h"

#include <QDir>
#include <QFile>
#include <QTemporaryDir>
#include <benchmark/benchmark.h>

#include <charconv>
#include <chrono>
#include <cstdio>
#include <cstring>
#include <fcntl.h>
#include <sys/resource.h>
#include <sys/wait.h>
#include <unistd.h>

namespace {

constexpr int kRecords = 1000000;
constexpr int kChannels = bench::kRecChannels;
constexpr int kRecSize = bench::kRecordSize;
constexpr int kColumnWidth = 6;  // the default width of every value column

struct Recording {
    QTemporaryDir dir;
    QString root, out;
    bench::Recording rec;
};

Recording &TheRecording() {
    static Recording r;
    static bool made = false;
    if (made)
        return r;
    made = true;
    r.root = r.dir.path() + "/data/";
    r.out = r.dir.path() + "/out/";
    QDir().mkpath(r.out);
    r.rec = bench::MakeRecording(r.root, kRecords);
    return r;
}

QString EnginePath() { return TheRecording().out + "engine.TXT"; }
QString BaselinePath() { return TheRecording().out + "baseline.TXT"; }

void RunEngine() {
    Recording &r = TheRecording();
    bench::RunTextEngine(r.rec, r.out, EnginePath());
}

// dd.mm.yy hh:nn:ss, then each value padded behind to six characters, one
// blank between columns, CR LF.
void RunBaseline() {
    Recording &r = TheRecording();
    QFile in(r.rec.dataPath);
    in.open(QIODevice::ReadOnly);
    const QByteArray data = in.readAll();
    const int fd = ::open(QFile::encodeName(BaselinePath()).constData(), O_WRONLY | O_CREAT | O_TRUNC, 0644);
    std::string buf;
    buf.reserve(1 << 20);
    auto two = [&](int v) {
        buf += char('0' + v / 10);
        buf += char('0' + v % 10);
    };
    for (int i = 0; i < kRecords; ++i) {
        const uint8_t *p = reinterpret_cast<const uint8_t *>(data.constData()) + qsizetype(i) * kRecSize;
        uint32_t time;
        std::memcpy(&time, p, 4);
        const kvplatform::TDecodedDateTime d = kvplatform::DecodeDateTime(DevTimeToDateTime(time));
        two(d.Day);
        buf += '.';
        two(d.Month);
        buf += '.';
        two(d.Year % 100);
        buf += ' ';
        two(d.Hour);
        buf += ':';
        two(d.Minute);
        buf += ':';
        two(d.Second);
        for (int c = 0; c < kChannels; ++c) {
            uint16_t raw;
            std::memcpy(&raw, p + 4 + 2 * c, 2);
            char num[32];
            const auto res = std::to_chars(num, num + sizeof num, raw / 1000.0, std::chars_format::fixed, 2);
            const int n = int(res.ptr - num);
            buf += ' ';
            buf.append(num, size_t(n));
            for (int k = n; k < kColumnWidth; ++k)
                buf += ' ';
        }
        buf += "\r\n";
        if (buf.size() > (1u << 20) - 256) {
            (void)!::write(fd, buf.data(), buf.size());
            buf.clear();
        }
    }
    (void)!::write(fd, buf.data(), buf.size());
    ::close(fd);
}

using bench::InChild;
using bench::Measured;

Measured gEngine, gBaseline;

void BM_TextEngine(benchmark::State &state) {
    TheRecording();
    for (auto _ : state) {
        gEngine = InChild(RunEngine);
        state.SetIterationTime(gEngine.seconds);
    }
    state.counters["peak_MiB"] = double(gEngine.peakKiB) / 1024.0;
    state.SetItemsProcessed(int64_t(state.iterations()) * kRecords);
}
BENCHMARK(BM_TextEngine)->UseManualTime()->Iterations(1)->Unit(benchmark::kMillisecond);

void BM_ToCharsBaseline(benchmark::State &state) {
    TheRecording();
    for (auto _ : state) {
        gBaseline = InChild(RunBaseline);
        state.SetIterationTime(gBaseline.seconds);
    }
    state.counters["peak_MiB"] = double(gBaseline.peakKiB) / 1024.0;
    state.SetItemsProcessed(int64_t(state.iterations()) * kRecords);
}
BENCHMARK(BM_ToCharsBaseline)->UseManualTime()->Iterations(1)->Unit(benchmark::kMillisecond);

} // namespace

int main(int argc, char **argv) {
    benchmark::Initialize(&argc, argv);
    benchmark::RunSpecifiedBenchmarks();
    benchmark::Shutdown();
    if (gEngine.seconds > 0 && gBaseline.seconds > 0) {
        QFile a(EnginePath()), b(BaselinePath());
        a.open(QIODevice::ReadOnly);
        b.open(QIODevice::ReadOnly);
        const bool same = a.readAll() == b.readAll();
        std::printf("text engine %.3f s (peak %.1f MiB), to_chars loop %.3f s (peak %.1f MiB): ratio %.2f "
                    "(goal <= 1.5), same bytes: %s\n",
                    gEngine.seconds, gEngine.peakKiB / 1024.0, gBaseline.seconds, gBaseline.peakKiB / 1024.0,
                    gEngine.seconds / gBaseline.seconds, same ? "yes" : "NO");
    }
    return 0;
}
