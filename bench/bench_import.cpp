// Importing an archive of two recordings (a probe's, 14-byte records, and a
// logger's, 22-byte records, 5,000,000 records each) into a project that
// holds the first half of each: the import unpacks the archive into a fresh
// folder (UnpackImportArchive), then TKVInsNewFiles copies the device files,
// stages, cleans and merges each data file under the folder lock and
// removes what it staged. The reference does the least the same result
// needs: `unzip` of the archive into a folder, then `cat` of each project
// half and its unpacked data into a new file, and one fdatasync of each.
// Both sides read the same archive and the same halves and write the same
// data bytes; the import also writes and cleans its staging copy.
//
// Each side runs in a child process (peak memory is its own), sides
// alternating round by round; the project halves are written fresh before
// every run. Cold: archive and halves dropped from the page cache first;
// warm: just written. Goal: import at most 2 x unzip + cat.
//
//   bench_import [--rounds=N]     (fixtures: $LIMNORO_SOURCE_DIR/tests/fixtures)
#include "base/KVFileTools.h"
#include "bench/BenchChild.h"
#include "conversion/KVInsNewFiles.h"
#include "platform/KVZip.h"

#include <QByteArray>
#include <QCoreApplication>
#include <QDir>
#include <QFile>

#include <cstdio>
#include <fcntl.h>
#include <spawn.h>

extern char **environ;

namespace {

constexpr int kRecords = 5000000;
constexpr uint32_t kFirstTime = 920000000u; // 2024-02, one record a second

struct Recording {
    const char *dev;  // device file name
    const char *data; // data file name
    const char *rel;  // record folder below the project
    int recSize;
    QByteArray devBytes;
};

bench::ScratchDir *gDir = nullptr;
std::vector<Recording> gRecs;

QString Archive() { return gDir->filePath("export.zip"); }
QString Project() { return gDir->filePath("project/"); }
QString Unpack() { return gDir->filePath("unpack/"); }

void WriteRecords(const QString &path, int recSize, int count) {
    constexpr int kBlock = 8192;
    QByteArray block(qsizetype(kBlock) * recSize, '\0');
    QFile f(path);
    if (!f.open(QIODevice::WriteOnly | QIODevice::Truncate))
        ::_exit(2);
    for (int from = 0; from < count; from += kBlock) {
        const int n = std::min(kBlock, count - from);
        for (int k = 0; k < n; ++k) {
            const uint32_t t = kFirstTime + uint32_t(from + k);
            char *r = block.data() + qsizetype(k) * recSize;
            for (int b = 0; b < 4; ++b)
                r[b] = char(t >> (8 * b));
            for (int b = 4; b < recSize; ++b)
                r[b] = char((t * 31 + uint32_t(b)) & 0xFF);
        }
        f.write(block.constData(), qint64(n) * recSize);
    }
    f.flush();
    ::fdatasync(f.handle());
}

// The project with the first half of each recording.
void PrepareProject(bool cold) {
    QDir(Project()).removeRecursively();
    QDir(Unpack()).removeRecursively();
    for (const Recording &r : gRecs) {
        QDir().mkpath(Project() + r.rel);
        WriteRecords(Project() + r.rel + r.data, r.recSize, kRecords / 2);
        if (cold)
            bench::DropFromCache(Project() + r.rel + r.data);
    }
    if (cold)
        bench::DropFromCache(Archive());
}

void MakeArchive() {
    kvplatform::TKVZipWriter zip(Archive());
    for (const Recording &r : gRecs) {
        const QString data = gDir->filePath(r.data);
        WriteRecords(data, r.recSize, kRecords);
        zip.AddData(r.dev, r.devBytes);
        zip.AddFile(r.data, data);
    }
    zip.Close();
    for (const Recording &r : gRecs)
        QFile::remove(gDir->filePath(r.data));
}

uint64_t ProjectBytes() {
    uint64_t n = 0;
    for (const Recording &r : gRecs)
        n += uint64_t(QFile(Project() + r.rel + r.data).size());
    return n;
}

void Import(bench::Measured &m, bool cold) {
    PrepareProject(cold);
    TKVTarget kdl;
    TKVTarget_MDLV2 mdl;
    const auto t0 = std::chrono::steady_clock::now();
    QDir().mkpath(Unpack());
    UnpackImportArchive(Archive(), Unpack());
    TKVInsNewFiles ins;
    ins.fTarget = &kdl;
    ins.fTargetMDL = &mdl;
    ins.fValidate = true;
    ins.fLOGToDTA = true;
    ins.fRootSrc = Unpack();
    ins.fRootDst = Project();
    if (!ins.RunToEnd()) {
        std::fprintf(stderr, "%s\n", ins.fLastError.toLocal8Bit().constData());
        ::_exit(1);
    }
    QDir(Unpack()).removeRecursively();
    m.seconds = bench::Since(t0);
    m.check = ProjectBytes();
}

bool Spawn(std::vector<const char *> args, int outFd) {
    posix_spawn_file_actions_t actions;
    posix_spawn_file_actions_init(&actions);
    if (outFd >= 0)
        posix_spawn_file_actions_adddup2(&actions, outFd, 1);
    args.push_back(nullptr);
    pid_t pid = 0;
    int status = 1;
    const bool ok = posix_spawnp(&pid, args[0], &actions, nullptr, const_cast<char **>(args.data()), environ) == 0 &&
                    ::waitpid(pid, &status, 0) == pid && status == 0;
    posix_spawn_file_actions_destroy(&actions);
    return ok;
}

void UnzipCat(bench::Measured &m, bool cold) {
    PrepareProject(cold);
    const auto t0 = std::chrono::steady_clock::now();
    const QByteArray zip = QFile::encodeName(Archive()), to = QFile::encodeName(Unpack());
    if (!Spawn({"unzip", "-qq", "-o", zip.constData(), "-d", to.constData()}, -1))
        ::_exit(1);
    for (const Recording &r : gRecs) {
        const QByteArray half = QFile::encodeName(Project() + r.rel + r.data);
        const QByteArray full = QFile::encodeName(Unpack() + r.data);
        const QByteArray out = QFile::encodeName(Project() + r.rel + r.data + ".cat");
        const int fd = ::open(out.constData(), O_WRONLY | O_CREAT | O_TRUNC | O_CLOEXEC, 0644);
        if (fd < 0 || !Spawn({"cat", half.constData(), full.constData()}, fd) || ::fdatasync(fd) != 0)
            ::_exit(1);
        ::close(fd);
        if (::rename(out.constData(), half.constData()) != 0)
            ::_exit(1);
    }
    QDir(Unpack()).removeRecursively();
    m.seconds = bench::Since(t0);
    m.check = ProjectBytes();
}

QByteArray ReadFixture(const char *rel) {
    // The source tree: LIMNORO_SOURCE_DIR, else two folders above build/bench.
    QString root = qEnvironmentVariable("LIMNORO_SOURCE_DIR");
    if (root.isEmpty())
        root = QCoreApplication::applicationDirPath() + QStringLiteral("/../..");
    QFile f(root + QStringLiteral("/tests/fixtures/") + QLatin1String(rel));
    if (!f.open(QIODevice::ReadOnly)) {
        std::fprintf(stderr, "missing fixture %s\n", rel);
        ::_exit(2);
    }
    return f.readAll();
}

} // namespace

int main(int argc, char **argv) {
    QCoreApplication app(argc, argv);
    bench::ScratchDir dir;
    gDir = &dir;
    gRecs = {
        {"AL123401.DEV", "DL123401.KDL", "L/L1234/01/", 14, ReadFixture("conversion/recording/L/L1234/AL123401.DEV")},
        {"AM123005.DEV", "DM123005.MDL", "M/M123/005/", 22, ReadFixture("mdl/project/M/M123/AM123005.DEV")}};
    const int rounds = bench::Rounds(argc, argv);
    std::printf("2 recordings x %d records (14 and 22 bytes), project holds the first halves; %d rounds, "
                "sides alternating; figures: cold / warm\n",
                kRecords, rounds);
    bench::PrintLoad();
    MakeArchive();
    std::printf("archive %.1f MiB\n", double(QFile(Archive()).size()) / 1048576.0);
    auto measure = [](void (*op)(bench::Measured &, bool)) {
        return [op](bench::Measured &m) {
            op(m, true);
            const double cold = m.seconds;
            op(m, false);
            m.seconds2 = m.seconds;
            m.seconds = cold;
        };
    };
    bench::Side import{"import (unpack + TKVInsNewFiles)", {}, {}, measure(Import)};
    bench::Side ref{"unzip + cat + fdatasync", {}, {}, measure(UnzipCat)};
    bench::Alternate({&import, &ref}, rounds);

    std::printf("\nmedians of %d rounds (cold / warm)\n", rounds);
    for (const bench::Side *s : {&import, &ref})
        std::printf("%-36s %8.4f s / %8.4f s  peak %7.1f MiB%s\n", s->name.c_str(), s->MedianSeconds(),
                    s->MedianSeconds2(), s->PeakMiB(), s->Ok() ? "" : "  (a run FAILED)");
    std::printf("data bytes in the project: import %llu, unzip + cat %llu (cat keeps the overlap twice)\n",
                (unsigned long long)import.rounds.back().check, (unsigned long long)ref.rounds.back().check);
    bench::SameChecks(import, ref, "the import and unzip + cat left different project bytes");
    bench::PrintGoal("import / (unzip + cat) (cold)", bench::RoundRatios(import, ref), 2.0);
    bench::PrintGoal("import / (unzip + cat) (warm)", bench::RoundRatios(import, ref, 2), 2.0);
    bench::PrintLoad();
    return bench::Finish();
}
