// The text table engine over a recording of 1,000,000 records with eight
// channels, stepped as a dialog steps it, against a plain loop of
// std::to_chars and write() that produces the same bytes. Both put their
// file in place the same way: a temporary file beside the target, synced
// and renamed over it, the folder synced. Each side runs in a child process
// of its own (its own peak memory); the sides alternate round by round, the
// first round cold (the inputs dropped from the page cache before each
// side), the others warm. Prints both sides' figures, the ratio of each
// round (min / median / max) and the goal it checks: at most 1.2.
//
//   bench_conversion_text [--rounds=N]   (default 5)
#include "bench/BenchChild.h"
#include "bench/BenchText.h"
#include "base/KVFileTools.h"
#include "base/KVTime.h"
#include "platform/KVFormat.h"

#include <QDir>
#include <QFile>

#include <charconv>
#include <cstdio>
#include <cstring>
#include <fcntl.h>
#include <unistd.h>

namespace {

constexpr int kRecords = 1000000;
constexpr int kChannels = bench::kRecChannels;
constexpr int kRecSize = bench::kRecordSize;
constexpr int kColumnWidth = 6; // the default width of every value column
constexpr double kGoal = 1.2;
constexpr size_t kBlock = 1 << 20;

bench::Recording gRec;
QString gOut;

QString EnginePath() { return gOut + "engine.TXT"; }
QString BaselinePath() { return gOut + "baseline.TXT"; }

void RunEngine() {
    if (!bench::RunTextEngine(gRec, gOut, EnginePath()))
        ::_exit(1);
}

// dd.mm.yy hh:nn:ss, then each value padded behind to six characters, one
// blank between columns, CR LF; the input read in blocks.
void RunBaseline() {
    const int in = ::open(QFile::encodeName(gRec.dataPath).constData(), O_RDONLY | O_CLOEXEC);
    if (in < 0)
        ::_exit(1);
    const bool ok = bench::WriteFileReplacing(BaselinePath(), [&](int fd) {
        std::vector<char> data((kBlock / kRecSize) * kRecSize);
        std::string buf;
        buf.reserve(kBlock + 4096);
        auto two = [&](int v) {
            buf += char('0' + v / 10);
            buf += char('0' + v % 10);
        };
        ssize_t got;
        while ((got = ::read(in, data.data(), data.size())) > 0) {
            for (ssize_t at = 0; at + kRecSize <= got; at += kRecSize) {
                const uint8_t *p = reinterpret_cast<const uint8_t *>(data.data()) + at;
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
                if (buf.size() >= kBlock) {
                    if (!bench::WriteAll(fd, buf.data(), buf.size()))
                        return false;
                    buf.clear();
                }
            }
        }
        return got == 0 && bench::WriteAll(fd, buf.data(), buf.size());
    });
    ::close(in);
    if (!ok)
        ::_exit(1);
}

} // namespace

int main(int argc, char **argv) {
    bench::ScratchDir dir;
    const int rounds = bench::Rounds(argc, argv, 5);
    gRec = bench::MakeRecording(dir.path() + "/data/", kRecords);
    gOut = dir.path() + "/out/";
    QDir().mkpath(gOut);
    std::printf("text table of %d records x %d channels, %d rounds, sides alternating (round 1 cold)\n", kRecords,
                kChannels, rounds);
    bench::PrintLoad();
    bench::Side engine{"text engine, stepped", RunEngine, {}, {}};
    bench::Side baseline{"to_chars + write loop", RunBaseline, {}, {}};
    const QString dev = DevPathOfFileName(gRec.root, bench::kRecDevName);
    bench::Alternate({&engine, &baseline}, rounds, [&](int round) {
        if (round == 0)
            for (const QString &f : {gRec.dataPath, dev})
                bench::DropFromCache(f);
    });
    std::printf("\n");
    bench::PrintSide(engine);
    bench::PrintSide(baseline);
    QFile a(EnginePath()), b(BaselinePath());
    a.open(QIODevice::ReadOnly);
    b.open(QIODevice::ReadOnly);
    std::printf("same bytes: %s (%lld bytes)\n", a.size() > 0 && a.readAll() == b.readAll() ? "yes" : "NO",
                (long long)a.size());
    const std::vector<double> ratios = bench::RoundRatios(engine, baseline);
    bench::PrintGoal("text engine / to_chars loop", ratios, kGoal);
    if (!ratios.empty())
        bench::PrintGoal("  cold round only", {ratios.front()}, kGoal);
    bench::PrintLoad();
    return 0;
}
