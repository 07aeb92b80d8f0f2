// Listing a project of 10,000 probe recordings in the hub (the scan of the
// project's folders, each device file's header and the first and last
// record time of its data file, CreateListOfAllFiles) against a plain walk
// of the same tree that reads the same bytes: 160 bytes of each device file
// and the first and last record time of each data file, without building
// any list item. Both sides open and read the same files.
//
// Each side runs in a child process (peak memory is its own), sides
// alternating round by round: cold (the files dropped from the page cache
// first), then warm. Goal: at most 1.5 x.
//
//   bench_hub_list [--rounds=N]
#include "bench/BenchChild.h"
#include "programs/hub/RecordingList.h"

#include <QByteArray>
#include <QDirIterator>
#include <QFile>

#include <cstdio>

namespace {

constexpr int kRecordings = 10000;
constexpr int kDevices = 500; // 20 recordings per device folder
constexpr int kRecSize = 12;
constexpr int kRecordsPerFile = 64;
constexpr int kHeaderBytes = 160;

bench::ScratchDir *gDir = nullptr;
QStringList gFiles; // every file of the project, to drop them from the cache

QString hex(int aValue, int aDigits) { return QStringLiteral("%1").arg(aValue, aDigits, 16, QLatin1Char('0')).toUpper(); }

void writeFile(const QString &aPath, const QByteArray &aBytes) {
    QFile f(aPath);
    f.open(QIODevice::WriteOnly | QIODevice::Truncate);
    f.write(aBytes);
    gFiles << aPath;
}

// L/L<serial>/AL<serial><rec>.DEV with its data file <rec>/DL<serial><rec>.KDL.
void makeProject() {
    const QString root = gDir->path() + QStringLiteral("/");
    QByteArray header(512, '\0');
    header.replace(0, 3, "KDL");
    header[10] = char(kRecSize);
    header.replace(64, 5, "FELD1");
    header.replace(96, 7, "PEGEL 1");
    header.replace(128, 4, "AUFZ");
    QByteArray data(kRecSize * kRecordsPerFile, '\x11');
    for (int r = 0; r < kRecordsPerFile; ++r) {
        const uint32_t t = 0x30000000u + uint32_t(r) * 60;
        for (int b = 0; b < 4; ++b) data[r * kRecSize + b] = char(t >> (8 * b));
    }
    for (int i = 0; i < kRecordings; ++i) {
        const int dev = i % kDevices + 1, rec = i / kDevices + 1;
        const QString serial = hex(dev, 4), counter = hex(rec, 2);
        const QString devFolder = root + QStringLiteral("L/L") + serial + QLatin1Char('/');
        QDir().mkpath(devFolder + counter);
        header.replace(96, 7, QByteArray("PEGEL ") + char('0' + i % 10));
        writeFile(devFolder + QStringLiteral("AL") + serial + counter + QStringLiteral(".DEV"), header);
        writeFile(devFolder + counter + QStringLiteral("/DL") + serial + counter + QStringLiteral(".KDL"), data);
    }
}

void dropAll() {
    for (const QString &f : gFiles) bench::DropFromCache(f);
}

uint32_t read32(QFile &aFile, qint64 aAt) {
    uint8_t b[4] = {};
    if (!aFile.seek(aAt) || aFile.read(reinterpret_cast<char *>(b), 4) != 4) return 0;
    return uint32_t(b[0]) | uint32_t(b[1]) << 8 | uint32_t(b[2]) << 16 | uint32_t(b[3]) << 24;
}

// The plain walk: finds the device files, reads their first 160 bytes and
// the data files' first and last times. The check sums what it read.
uint64_t walk() {
    uint64_t check = 0;
    QDirIterator it(gDir->path(), {QStringLiteral("*.DEV")}, QDir::Files, QDirIterator::Subdirectories);
    while (it.hasNext()) {
        const QString dev = it.next();
        QFile d(dev);
        if (!d.open(QIODevice::ReadOnly)) continue;
        const QByteArray h = d.read(kHeaderBytes);
        check += h.size() > 10 ? uint8_t(h[10]) : 0;
        const QString name = it.fileName();
        QFile data(it.fileInfo().path() + QLatin1Char('/') + name.mid(6, 2) + QStringLiteral("/D") + name.mid(1, 7) +
                   QStringLiteral(".KDL"));
        if (!data.open(QIODevice::ReadOnly)) continue;
        const qint64 size = data.size();
        const uint32_t first = read32(data, 0), last = read32(data, size - size % kRecSize - kRecSize);
        check += (last - first) / 60 + 1;
    }
    return check;
}

uint64_t list() {
    ManagerNG::TRecordingList items;
    ManagerNG::CreateListOfAllFiles(gDir->path() + QStringLiteral("/"), items);
    uint64_t check = 0;
    for (const auto &it : items) check += uint64_t(kRecSize) + uint64_t(it->NumOfRecords);
    return check;
}

std::function<void(bench::Measured &)> measure(uint64_t (*aOp)()) {
    return [aOp](bench::Measured &m) {
        dropAll();
        auto t0 = std::chrono::steady_clock::now();
        m.check = aOp();
        m.seconds = bench::Since(t0);
        t0 = std::chrono::steady_clock::now();
        aOp();
        m.seconds2 = bench::Since(t0);
    };
}

} // namespace

int main(int argc, char **argv) {
    bench::ScratchDir dir;
    gDir = &dir;
    const int rounds = bench::Rounds(argc, argv);
    makeProject();
    std::printf("%d recordings (%d device folders), %d rounds, sides alternating; figures: cold / warm\n",
                kRecordings, kDevices, rounds);
    bench::PrintLoad();
    bench::Side hub{"CreateListOfAllFiles", {}, {}, measure(list)};
    bench::Side plain{"plain walk, same bytes read", {}, {}, measure(walk)};
    bench::Alternate({&hub, &plain}, rounds);
    std::printf("\nmedians of %d rounds\n", rounds);
    for (const bench::Side *s : {&hub, &plain})
        std::printf("%-36s %8.4f s / %8.4f s  peak %7.1f MiB%s\n", s->name.c_str(), s->MedianSeconds(),
                    s->MedianSeconds2(), s->PeakMiB(), s->Ok() ? "" : "  (a run FAILED)");
    std::printf("check: list %llu, walk %llu (equal when both read the same records)\n",
                (unsigned long long)hub.rounds.back().check, (unsigned long long)plain.rounds.back().check);
    bench::PrintRatio("list / walk (cold)", hub.MedianSeconds(), plain.MedianSeconds(), 1.5);
    bench::PrintRatio("list / walk (warm)", hub.MedianSeconds2(), plain.MedianSeconds2(), 1.5);
    bench::PrintLoad();
    return 0;
}
