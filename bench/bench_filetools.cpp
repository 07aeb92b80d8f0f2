// Merging record files: 1,000,000 records of a data file and 1,000,000 of a
// new one whose records fall between them, merged by time (MergeDataFile:
// one pass over each file in blocks, the result written to a new file,
// synced once and put in the target's place), against `cat` of the same
// bytes into a new file followed by one fdatasync. Both sides read the same
// 2 x 20 MB and write 40 MB; the merge also renames its file and syncs the
// folder, which cat does not.
//
// Each side runs in a child process (peak memory is its own), sides
// alternating round by round: cold (the inputs dropped from the page cache
// first), then warm (the inputs just written). Goal: at most 2 x.
// Cleaning a file of 1,000,000 records is printed for information.
//
//   bench_filetools [--rounds=N]
#include "base/KVFileTools.h"
#include "bench/BenchChild.h"

#include <QByteArray>
#include <QFile>

#include <cstdio>
#include <fcntl.h>
#include <spawn.h>

extern char **environ;

namespace {

constexpr int kRecords = 1000000;
constexpr int kRecSize = 20;                // a probe with eight sensors
constexpr uint32_t kFirstTime = 0x30000000; // 2013, before now and after 1998

bench::ScratchDir *gDir = nullptr;

QString Target() { return gDir->filePath("DL00C801.KDL"); }
QString Source() { return gDir->filePath("DL00C801.005"); }
QString CatOut() { return gDir->filePath("cat.out"); }

// Written in blocks, so the inputs cost the child no memory of its own.
void WriteRecords(const QString &path, int count, uint32_t first, uint32_t step) {
    constexpr int kBlock = 4096;
    QByteArray block(qsizetype(kBlock) * kRecSize, '\0');
    QFile f(path);
    f.open(QIODevice::WriteOnly | QIODevice::Truncate);
    for (int from = 0; from < count; from += kBlock) {
        const int n = std::min(kBlock, count - from);
        for (int k = 0; k < n; ++k) {
            const int i = from + k;
            const uint32_t t = first + uint32_t(i) * step;
            char *r = block.data() + qsizetype(k) * kRecSize;
            for (int b = 0; b < 4; ++b)
                r[b] = char(t >> (8 * b));
            r[4] = char(i);
        }
        f.write(block.constData(), qint64(n) * kRecSize);
    }
    f.flush();
    ::fdatasync(f.handle());
}

// The inputs, fresh; `cold` drops them from the page cache.
void Prepare(bool cold) {
    WriteRecords(Target(), kRecords, kFirstTime, 60);
    WriteRecords(Source(), kRecords, kFirstTime + 30, 60); // between the target's records
    QFile::remove(CatOut());
    if (cold) {
        bench::DropFromCache(Target());
        bench::DropFromCache(Source());
    }
}

double Merge() {
    const auto t0 = std::chrono::steady_clock::now();
    if (!MergeDataFile(Target(), Source(), kRecSize))
        ::_exit(1);
    return bench::Since(t0);
}

double Cat() {
    const auto t0 = std::chrono::steady_clock::now();
    const int out = ::open(QFile::encodeName(CatOut()).constData(), O_WRONLY | O_CREAT | O_TRUNC | O_CLOEXEC, 0644);
    posix_spawn_file_actions_t actions;
    posix_spawn_file_actions_init(&actions);
    posix_spawn_file_actions_adddup2(&actions, out, 1);
    const QByteArray a = QFile::encodeName(Target()), b = QFile::encodeName(Source());
    char cat[] = "cat";
    char *args[] = {cat, const_cast<char *>(a.constData()), const_cast<char *>(b.constData()), nullptr};
    pid_t pid = 0;
    int status = 1;
    if (out < 0 || posix_spawnp(&pid, "cat", &actions, nullptr, args, environ) != 0 ||
        ::waitpid(pid, &status, 0) != pid || status != 0 || ::fdatasync(out) != 0)
        ::_exit(1);
    ::close(out);
    posix_spawn_file_actions_destroy(&actions);
    return bench::Since(t0);
}

void Clean(bench::Measured &m) {
    WriteRecords(Target(), kRecords, kFirstTime, 60);
    const auto t0 = std::chrono::steady_clock::now();
    CleanDataFile(Target(), kRecSize);
    m.seconds = bench::Since(t0);
}

} // namespace

int main(int argc, char **argv) {
    bench::ScratchDir dir;
    gDir = &dir;
    const int rounds = bench::Rounds(argc, argv);
    std::printf("%d + %d records of %d bytes, %d rounds, sides alternating; figures: cold / warm\n", kRecords, kRecords,
                kRecSize, rounds);
    bench::PrintLoad();
    auto measure = [](double (*op)()) {
        return [op](bench::Measured &m) {
            Prepare(true);
            m.seconds = op();
            Prepare(false);
            m.seconds2 = op();
            QFile f(QFile::exists(CatOut()) ? CatOut() : Target());
            m.check = uint64_t(f.size());
        };
    };
    bench::Side merge{"MergeDataFile", {}, {}, measure(Merge)};
    bench::Side cat{"cat + fdatasync", {}, {}, measure(Cat)};
    bench::Side clean{"CleanDataFile (for information)", {}, {}, Clean};
    bench::Alternate({&merge, &cat, &clean}, rounds);

    std::printf("\nmedians of %d rounds\n", rounds);
    for (const bench::Side *s : {&merge, &cat, &clean})
        std::printf("%-36s %8.4f s / %8.4f s  peak %7.1f MiB%s\n", s->name.c_str(), s->MedianSeconds(),
                    s->MedianSeconds2(), s->PeakMiB(), s->Ok() ? "" : "  (a run FAILED)");
    std::printf("bytes out: merge %llu, cat %llu\n", (unsigned long long)merge.rounds.back().check,
                (unsigned long long)cat.rounds.back().check);
    bench::SameChecks(merge, cat, "merge and cat wrote different byte counts");
    bench::PrintGoal("merge / cat (cold)", bench::RoundRatios(merge, cat), 2.0);
    bench::PrintGoal("merge / cat (warm)", bench::RoundRatios(merge, cat, 2), 2.0);
    bench::PrintLoad();
    return bench::Finish();
}
