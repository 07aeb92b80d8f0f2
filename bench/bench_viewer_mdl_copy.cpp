// The logger data viewer's working copy: 1,000,000 records of 22 bytes
// copied into the viewer's temporary folder and cleaned there
// (TWorkingCopy::CopyRecords: a block copy, then the cleaning pass that
// keeps records after 1998-11-01 and before now in rising order), against
// `cp` of the same file. Both read the same 22 MB and write 22 MB; the copy
// also reads its result once more and, when nothing was dropped, leaves it
// as it is.
//
// Each side runs in a child process (peak memory is its own), sides
// alternating round by round: cold (the input dropped from the page cache
// first), then warm. Goal: at most 2 x.
//
//   bench_viewer_mdl_copy [--rounds=N]
#include "bench/BenchChild.h"
#include "programs/viewer_mdl/FileSet.h"

#include <QByteArray>
#include <QFile>

#include <cstdio>
#include <spawn.h>
#include <sys/wait.h>

extern char **environ;

namespace {

constexpr int kRecords = 1000000;
constexpr int kRecSize = 22;                // the fixture logger's record
constexpr uint32_t kFirstTime = 0x30000000; // 2020, before now and after 1998

bench::ScratchDir *gDir = nullptr;

QString Source() { return gDir->filePath("DM123005.MDL"); }
QString CpOut() { return gDir->filePath("cp.out"); }
QString gOutput; // what the side just wrote

// FNV-1a of a file's bytes, to see that both sides wrote the same.
uint64_t FileHash(const QString &path) {
    QFile f(path);
    if (!f.open(QIODevice::ReadOnly))
        return 0;
    uint64_t h = 1469598103934665603ull;
    while (!f.atEnd()) {
        const QByteArray b = f.read(1 << 20);
        for (char c : b)
            h = (h ^ uint8_t(c)) * 1099511628211ull;
    }
    return h;
}

void WriteRecords(const QString &path) {
    constexpr int kBlock = 4096;
    QByteArray block(qsizetype(kBlock) * kRecSize, '\0');
    QFile f(path);
    f.open(QIODevice::WriteOnly | QIODevice::Truncate);
    for (int from = 0; from < kRecords; from += kBlock) {
        const int n = std::min(kBlock, kRecords - from);
        for (int k = 0; k < n; ++k) {
            const uint32_t t = kFirstTime + uint32_t(from + k) * 60;
            char *r = block.data() + qsizetype(k) * kRecSize;
            for (int b = 0; b < 4; ++b)
                r[b] = char(t >> (8 * b));
            r[4] = char(k);
        }
        f.write(block.constData(), qint64(n) * kRecSize);
    }
    f.flush();
    ::fdatasync(f.handle());
}

void Prepare(bool cold) {
    if (!QFile::exists(Source()))
        WriteRecords(Source());
    QFile::remove(CpOut());
    if (cold)
        bench::DropFromCache(Source());
}

double WorkingCopy() {
    Viewer::MDL::TRecordingPaths paths;
    // The working copy names its files after the device file's name.
    paths.NameDEV = QStringLiteral("AM123005.DEV");
    paths.DEV = gDir->filePath("AM123005.DEV"); // missing: no copy
    paths.MDL = Source();
    paths.NameMDL = QStringLiteral("DM123005.MDL");
    paths.LOG = gDir->filePath("LM123005.LOG"); // missing: no copy
    paths.NameLOG = QStringLiteral("LM123005.LOG");
    Viewer::MDL::TWorkingCopy copy;
    if (!copy.Create(gDir->filePath("tmp")))
        ::_exit(1);
    const auto t0 = std::chrono::steady_clock::now();
    if (!copy.CopyRecords(paths, kRecSize))
        ::_exit(1);
    const double s = bench::Since(t0);
    if (QFile(copy.PathMDL()).size() != qint64(kRecords) * kRecSize)
        ::_exit(1);
    // Kept for the comparison after the timing (the folder goes with the
    // child's copy object otherwise).
    QFile::remove(gDir->filePath("copy.out"));
    if (!QFile::copy(copy.PathMDL(), gDir->filePath("copy.out")))
        ::_exit(1);
    gOutput = gDir->filePath("copy.out");
    return s;
}

double Cp() {
    const QByteArray a = QFile::encodeName(Source()), b = QFile::encodeName(CpOut());
    char cp[] = "cp";
    char *args[] = {cp, const_cast<char *>(a.constData()), const_cast<char *>(b.constData()), nullptr};
    const auto t0 = std::chrono::steady_clock::now();
    pid_t pid = 0;
    int status = 1;
    if (posix_spawnp(&pid, "cp", nullptr, nullptr, args, environ) != 0 || ::waitpid(pid, &status, 0) != pid ||
        status != 0)
        ::_exit(1);
    const double s = bench::Since(t0);
    gOutput = CpOut();
    return s;
}

} // namespace

int main(int argc, char **argv) {
    bench::ScratchDir dir;
    gDir = &dir;
    const int rounds = bench::Rounds(argc, argv);
    std::printf("%d records of %d bytes, %d rounds, sides alternating; figures: cold / warm\n", kRecords, kRecSize,
                rounds);
    bench::PrintLoad();
    auto measure = [](double (*op)()) {
        return [op](bench::Measured &m) {
            Prepare(true);
            m.seconds = op();
            Prepare(false);
            m.seconds2 = op();
            m.check = FileHash(gOutput);
        };
    };
    bench::Side copy{"TWorkingCopy::CopyRecords", {}, {}, measure(WorkingCopy)};
    bench::Side cp{"cp", {}, {}, measure(Cp)};
    bench::Alternate({&copy, &cp}, rounds);
    std::printf("\nmedians of %d rounds\n", rounds);
    for (const bench::Side *s : {&copy, &cp})
        std::printf("%-30s %8.4f s / %8.4f s  peak %7.1f MiB%s\n", s->name.c_str(), s->MedianSeconds(),
                    s->MedianSeconds2(), s->PeakMiB(), s->Ok() ? "" : "  (a run FAILED)");
    const bool same = bench::SameChecks(copy, cp, "the working copy's records differ from cp's copy");
    std::printf("same bytes: %s\n", same ? "yes" : "NO");
    bench::PrintGoal("working copy / cp (cold)", bench::RoundRatios(copy, cp), 2.0);
    bench::PrintGoal("working copy / cp (warm)", bench::RoundRatios(copy, cp, 2), 2.0);
    bench::PrintLoad();
    return bench::Finish();
}
