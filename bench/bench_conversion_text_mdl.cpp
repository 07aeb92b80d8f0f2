// The text engine of logger recordings over 1,000,000 records of 20 analog
// inputs, stepped like a dialog steps it, against a plain loop of
// std::to_chars and write() producing the same bytes. Each side runs in a
// child process of its own (time and own peak memory), alternately, cold
// (first run after writing the recording) and warm. Prints both times,
// their ratio (goal: at most 1.5), the peak memory of each and whether the
// outputs are the same bytes.
#include "bench/BenchChild.h"
#include "bench/BenchRecordingMDL.h"
#include "base/KVFileTools.h"
#include "base/KVLocalization.h"
#include "base/KVTime.h"
#include "conversion/KVCnvTxtMDL.h"
#include "platform/KVFormat.h"

#include <QDir>
#include <QFile>
#include <QFileInfo>
#include <QTemporaryDir>
#include <benchmark/benchmark.h>

#include <charconv>
#include <cstdio>
#include <cstring>
#include <fcntl.h>
#include <unistd.h>

namespace {

constexpr int kRecords = 1000000;
constexpr int kChannels = 20;
constexpr int kRecSize = 4 + 2 * kChannels;
constexpr int kColumnWidth = 6;

struct Recording {
    QTemporaryDir dir;
    QString root, out, devName;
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
    // multiples of 10 digits: values of exactly two decimals
    r.devName = bench::WriteLoggerRecording(r.root, kChannels, kRecords, 1000, 10, false);
    return r;
}

QString EnginePath() { return TheRecording().out + "engine.TXT"; }
QString BaselinePath() { return TheRecording().out + "baseline.TXT"; }

void RunEngine() {
    Recording &r = TheRecording();
    CachedLanguage = kLangGerman;
    kvplatform::SetFormatSettings(kvplatform::TFormatSettings::Invariant());
    TKVTarget_MDLV2 target;
    TKVCnvTxtMDL e;
    KVOptCnvTxtMDL::SetDefaults(e.fOptions);
    e.fOptions.Header = false;
    e.fOptions.HeaderTop.clear();
    e.fOptions.HeaderBtn.clear();
    e.fOverwrite = true;
    e.fRootDTA = r.root;
    e.fNameDEV = r.devName;
    e.fRootTXT = r.out;
    e.SetTarget(&target);
    e.Start();
    while (e.Step()) {
    }
    QFile::remove(EnginePath());
    QFile::rename(e.fPathTXT, EnginePath());
}

// dd.mm.yy hh:nn:ss, then each value padded behind to six characters, one
// blank between columns, CR LF.
void RunBaseline() {
    Recording &r = TheRecording();
    QFile in(RecPathOfFileName(r.root, ToMDLFileName(r.devName)));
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
        if (buf.size() > (1u << 20) - 512) {
            (void)!::write(fd, buf.data(), buf.size());
            buf.clear();
        }
    }
    (void)!::write(fd, buf.data(), buf.size());
    ::close(fd);
}

using bench::InChild;
using bench::Measured;

Measured gEngine[2], gBaseline[2];

// Cold and warm, the two sides alternately.
void BM_TextEngineMDLvsToChars(benchmark::State &state) {
    TheRecording();
    for (auto _ : state) {
        for (int round = 0; round < 2; ++round) {
            gEngine[round] = InChild(RunEngine);
            gBaseline[round] = InChild(RunBaseline);
        }
        state.SetIterationTime(gEngine[1].seconds);
    }
    state.counters["engine_peak_MiB"] = double(gEngine[1].peakKiB) / 1024.0;
    state.counters["baseline_peak_MiB"] = double(gBaseline[1].peakKiB) / 1024.0;
    state.SetItemsProcessed(int64_t(state.iterations()) * kRecords);
}
BENCHMARK(BM_TextEngineMDLvsToChars)->UseManualTime()->Iterations(1)->Unit(benchmark::kMillisecond);

} // namespace

int main(int argc, char **argv) {
    benchmark::Initialize(&argc, argv);
    benchmark::RunSpecifiedBenchmarks();
    benchmark::Shutdown();
    if (gEngine[1].seconds > 0 && gBaseline[1].seconds > 0) {
        QFile a(EnginePath()), b(BaselinePath());
        a.open(QIODevice::ReadOnly);
        b.open(QIODevice::ReadOnly);
        const bool same = a.readAll() == b.readAll();
        const char *names[2] = {"cold", "warm"};
        for (int round = 0; round < 2; ++round)
            std::printf("%s: MDL text engine %.3f s (peak %.1f MiB), to_chars loop %.3f s (peak %.1f MiB): "
                        "ratio %.2f (goal <= 1.5)\n",
                        names[round], gEngine[round].seconds, gEngine[round].peakKiB / 1024.0,
                        gBaseline[round].seconds, gBaseline[round].peakKiB / 1024.0,
                        gEngine[round].seconds / gBaseline[round].seconds);
        std::printf("same bytes: %s\n", same ? "yes" : "NO");
    }
    return 0;
}
