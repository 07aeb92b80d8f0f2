// The interval filter's step action against a plain streaming loop doing
// the same work: both read the same data file of 100,000, 1,000,000 and
// 4,000,000 records of eight 16-bit channels, compute per 60-s interval and
// channel the average of the values, and write the same filtered file the
// same way (a temporary file synced and renamed over the target, the folder
// synced). The action is stepped as fast as the loop allows, as the
// dialog's timer would drive it; the loop reads and writes in blocks of
// 1 MiB. Each side runs in a child process of its own (its own peak
// memory); the sides alternate round by round, the first round cold (the
// input dropped from the page cache before each side). Prints both sides'
// figures, the ratio of each round (min / median / max) and the goal it
// checks: at most 1.5 in the median, no round above 2.
//
//   bench_filter [--rounds=N] [--records=N,...]   (default 5;
//   100000,1000000,4000000)
#include "bench/BenchCompare.h"
#include "device/KVFilter.h"
#include "device/KVTarget.h"

#include <QByteArray>
#include <QDir>
#include <QFile>

#include <algorithm>
#include <cstdio>
#include <string>
#include <vector>

namespace {

int gRecords = 0;
constexpr int kChannels = 8;
constexpr int kRecSize = 4 + 2 * kChannels;
constexpr uint32_t kInterval = 60;
constexpr uint32_t kFirst = 900000000u;
constexpr double kGoal = 1.5;
constexpr double kRoundLimit = 2.0;
constexpr size_t kBlock = 1 << 20;

QString gDev, gKdl, gFdlAction, gFdlPlain;

void MakeFiles(const QString &aDir) {
    gDev = aDir + "/AL00C801.DEV";
    gKdl = aDir + "/DL00C801.KDL";
    gFdlAction = aDir + "/DL00C801.FDL";
    gFdlPlain = aDir + "/PLAIN.FDL";
    TKVTarget t;
    t.MAIN.iTypeID = 1;
    t.MAIN.iSerialID = 0xC8;
    for (int i = 0; i < kChannels; ++i) {
        t.InsertSenPrb(16, 48, 51, 2, uint16_t(100 + i), 0, 0, 0, 0, 50000, 0, 50, false);
        t.WRITE.MASK[size_t(i / 32)] |= 1u << (i % 32);
    }
    t.SaveToFile(gDev, 2 * kChannels, false, false);
    QByteArray all(qsizetype(gRecords) * kRecSize, '\0');
    uint32_t seed = 12345;
    for (int r = 0; r < gRecords; ++r) {
        char *p = all.data() + qsizetype(r) * kRecSize;
        const uint32_t time = kFirst + uint32_t(r);
        for (int b = 0; b < 4; ++b)
            p[b] = char(time >> (8 * b));
        for (int c = 0; c < kChannels; ++c) {
            seed = seed * 1103515245u + 12345u;
            const uint16_t v = (seed >> 16) % 97 == 0 ? 0xFFF0 : uint16_t((seed >> 8) % 60000);
            p[4 + 2 * c] = char(v);
            p[5 + 2 * c] = char(v >> 8);
        }
    }
    QFile f(gKdl);
    f.open(QIODevice::WriteOnly);
    f.write(all);
}

// The step action, stepped as fast as the loop allows.
void RunAction() {
    TKVFilter f;
    f.fPathDEV = gDev;
    f.fPathDTA = gKdl;
    f.fPathFDL = gFdlAction;
    f.fInterval = kInterval;
    f.fFilterType = ftAverage;
    bool ok = false;
    f.OnActionOK = [&](TKVAction *, int, int) { ok = true; };
    f.Start();
    while (f.Action >= 0)
        f.ExeHandler(kEvTimer);
    if (!ok)
        ::_exit(1);
}

// The same result written by hand, block by block.
void RunPlain() {
    const int in = ::open(QFile::encodeName(gKdl).constData(), O_RDONLY | O_CLOEXEC);
    if (in < 0)
        ::_exit(1);
    const bool ok = bench::WriteFileReplacing(gFdlPlain, [&](int fd) {
        std::vector<uint8_t> data((kBlock / kRecSize) * kRecSize);
        std::vector<uint8_t> out;
        out.reserve(kBlock + 64);
        uint32_t cnt[kChannels];
        uint64_t sum[kChannels];
        uint32_t sector = 0, inInterval = 0;
        auto clear = [&] {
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
        ssize_t got;
        while ((got = ::read(in, data.data(), data.size())) > 0) {
            for (ssize_t at = 0; at + kRecSize <= got; at += kRecSize) {
                const uint8_t *p = data.data() + at;
                const uint32_t t = uint32_t(p[0]) | uint32_t(p[1]) << 8 | uint32_t(p[2]) << 16 | uint32_t(p[3]) << 24;
                if (t & 0x80000000u)
                    continue;
                if (t / kInterval != sector) {
                    if (inInterval)
                        emitInterval();
                    clear();
                    sector = t / kInterval;
                }
                for (int c = 0; c < kChannels; ++c) {
                    const uint16_t v = uint16_t(p[4 + 2 * c] | p[5 + 2 * c] << 8);
                    if (v >= 0xFFF0)
                        continue;
                    sum[c] += v;
                    ++cnt[c];
                }
                ++inInterval;
            }
            if (out.size() >= kBlock) {
                if (!bench::WriteAll(fd, reinterpret_cast<const char *>(out.data()), out.size()))
                    return false;
                out.clear();
            }
        }
        if (inInterval)
            emitInterval();
        return got == 0 && bench::WriteAll(fd, reinterpret_cast<const char *>(out.data()), out.size());
    });
    ::close(in);
    if (!ok)
        ::_exit(1);
}

} // namespace

int main(int argc, char **argv) {
    bench::ScratchDir dir;
    const int rounds = bench::Rounds(argc, argv, 5);
    for (const int records : bench::Sizes(argc, argv, {100000, 1000000, 4000000})) {
        gRecords = records;
        const QString folder = dir.path() + "/" + QString::number(records);
        QDir().mkpath(folder);
        MakeFiles(folder);
        std::printf("\ninterval filter (average, %u s) of %d records x %d channels, %d rounds, sides alternating "
                    "(round 1 cold)\n",
                    kInterval, records, kChannels, rounds);
        bench::Side action{"filter step action", RunAction, {}, {}};
        bench::Side plain{"streaming loop", RunPlain, {}, {}};
        bench::Comparison c;
        c.what = "filter / streaming loop, " + std::to_string(records);
        c.goal = kGoal;
        c.roundLimit = kRoundLimit;
        c.coldInputs = {gKdl, gDev};
        c.productFile = gFdlAction;
        c.baselineFile = gFdlPlain;
        bench::Compare(action, plain, rounds, c);
        QDir(folder).removeRecursively();
    }
    return bench::Finish();
}
