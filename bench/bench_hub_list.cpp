// Listing a project of 10,000 probe recordings in the hub (the scan of the
// project's folders, each device file's header and the first and last
// record time of its data file, CreateListOfAllFiles) against the plain
// POSIX walk of the same tree that reads the same bytes: opendir/readdir,
// open, fstat and pread of 160 bytes of each device file and of the first
// and last record time of each data file, without building any list item.
//
// Each side runs in a child process (peak memory is its own), sides
// alternating round by round: cold (the files dropped from the page cache
// first), then warm. Goal: at most 1.5 x, cold and warm.
//
// A second figure: the hub program's time from its start to its shown
// window with the tree of that project built, against the same window with
// an empty project, both started the same way (offscreen, a private
// settings folder naming the project, the start probe plugin reporting the
// first shown window).
//
//   bench_hub_list [--rounds=N]   (default 5)
#include "bench/BenchChild.h"
#include "bench/BenchStart.h"
#include "base/KVEnv.h"
#include "programs/hub/OptionsEnv.h"
#include "programs/hub/RecordingList.h"

#include <QByteArray>
#include <QCoreApplication>
#include <QFile>

#include <cstdio>
#include <dirent.h>
#include <sys/stat.h>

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

uint32_t read32(int aFd, off_t aAt) {
    uint8_t b[4] = {};
    if (aAt < 0 || ::pread(aFd, b, 4, aAt) != 4) return 0;
    return uint32_t(b[0]) | uint32_t(b[1]) << 8 | uint32_t(b[2]) << 16 | uint32_t(b[3]) << 24;
}

// The plain walk: finds the device files, reads their first 160 bytes and
// the data files' first and last times. The check sums what it read.
void walkFolder(const std::string &aFolder, uint64_t &aCheck) {
    DIR *d = ::opendir(aFolder.c_str());
    if (!d) return;
    std::vector<std::string> subs;
    while (const dirent *e = ::readdir(d)) {
        const std::string name = e->d_name;
        if (name == "." || name == "..") continue;
        if (e->d_type == DT_DIR) {
            subs.push_back(aFolder + "/" + name);
            continue;
        }
        if (e->d_type != DT_REG || name.size() != 12 || name.compare(8, 4, ".DEV") != 0) continue;
        const int dev = ::openat(::dirfd(d), name.c_str(), O_RDONLY | O_CLOEXEC);
        if (dev < 0) continue;
        struct stat st {};
        char h[kHeaderBytes];
        if (::fstat(dev, &st) == 0 && st.st_size >= kHeaderBytes && ::pread(dev, h, kHeaderBytes, 0) == kHeaderBytes)
            aCheck += uint8_t(h[10]);
        ::close(dev);
        const std::string data = name.substr(6, 2) + "/D" + name.substr(1, 7) + ".KDL";
        const int fd = ::openat(::dirfd(d), data.c_str(), O_RDONLY | O_CLOEXEC);
        if (fd < 0) continue;
        if (::fstat(fd, &st) == 0) {
            const off_t size = st.st_size;
            const uint32_t first = read32(fd, 0), last = read32(fd, size - size % kRecSize - kRecSize);
            aCheck += (last - first) / 60 + 1;
        }
        ::close(fd);
    }
    ::closedir(d);
    for (const std::string &s : subs) walkFolder(s, aCheck);
}

uint64_t walk() {
    uint64_t check = 0;
    walkFolder(QFile::encodeName(gDir->path()).toStdString(), check);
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

// A private settings folder for the hub, naming aProject as the active
// project (a known user, no welcome dialogs).
QString hubSettings(const QString &aName, const QString &aProject) {
    const QString home = gDir->path() + QStringLiteral("/hub-") + aName;
    QDir().mkpath(home + QStringLiteral("/config"));
    QDir().mkpath(aProject);
    const bench::Measured m = bench::InChild([&] {
        ::setenv("HOME", QFile::encodeName(home).constData(), 1);
        ::setenv("XDG_CONFIG_HOME", QFile::encodeName(home + QStringLiteral("/config")).constData(), 1);
        int argc = 1;
        char arg0[] = "bench_hub_list";
        char *argv[] = {arg0, nullptr};
        QCoreApplication app(argc, argv);
        TKVEnv env;
        env.ActiveProject.sName = QStringLiteral("BENCH");
        env.ActiveProject.sPath = aProject;
        env.WriteActiveProjectToRegistry();
        ManagerNG::TOptionsEnv o;
        o.SetDefaults();
        o.sUserID = QStringLiteral("KV");
        o.bShowWelcomePrjDlg = false;
        o.bShowWelcomeIdDlg = false;
        o.Save();
    });
    return m.ok ? home : QString();
}

} // namespace

int main(int argc, char **argv) {
    bench::ScratchDir dir;
    gDir = &dir;
    const int rounds = bench::Rounds(argc, argv, 5);
    makeProject();
    std::printf("%d recordings (%d device folders), %d rounds, sides alternating; figures: cold / warm\n",
                kRecordings, kDevices, rounds);
    bench::PrintLoad();
    bench::Side hub{"CreateListOfAllFiles", {}, {}, measure(list)};
    bench::Side plain{"plain POSIX walk, same bytes read", {}, {}, measure(walk)};
    bench::Alternate({&hub, &plain}, rounds);
    std::printf("\nmedians of %d rounds\n", rounds);
    for (const bench::Side *s : {&hub, &plain})
        std::printf("%-36s %8.4f s / %8.4f s  peak %7.1f MiB%s\n", s->name.c_str(), s->MedianSeconds(),
                    s->MedianSeconds2(), s->PeakMiB(), s->Ok() ? "" : "  (a run FAILED)");
    std::printf("check: list %llu, walk %llu (equal when both read the same records)\n",
                (unsigned long long)hub.rounds.back().check, (unsigned long long)plain.rounds.back().check);
    bench::PrintGoal("list / walk (cold)", bench::RoundRatios(hub, plain), 1.5);
    bench::PrintGoal("list / walk (warm)", bench::RoundRatios(hub, plain, 2), 1.5);

    // The hub's window, with the project's tree built and with an empty project.
    const QString hubPath = bench::ProgramFolder() + QStringLiteral("/LimnoroNG.ManagerNG");
    const QString full = hubSettings(QStringLiteral("full"), dir.path() + QStringLiteral("/"));
    const QString empty = hubSettings(QStringLiteral("empty"), dir.path() + QStringLiteral("/empty-project/"));
    if (!QFileInfo(hubPath).isExecutable() || full.isEmpty() || empty.isEmpty()) {
        std::printf("\nno hub program to start (%s)\n", hubPath.toUtf8().constData());
        return 0;
    }
    std::printf("\nthe hub from its start to its shown window, %d rounds alternating\n", rounds);
    std::vector<double> withTree, without, ratio;
    long peakTree = 0, peakEmpty = 0;
    for (int r = 0; r < rounds; ++r) {
        auto start = [&](const QString &aHome) {
            return bench::TimeToFirstWindow(hubPath, {}, {{"HOME", QFile::encodeName(aHome)},
                                                          {"XDG_CONFIG_HOME", QFile::encodeName(aHome + "/config")}});
        };
        const bench::StartFigure a = start(full), b = start(empty);
        std::printf("  round %d  %d recordings %8.4f s (peak %6.1f MiB, \"%s\")  empty project %8.4f s (peak %6.1f MiB)\n",
                    r + 1, kRecordings, a.seconds, a.peakKiB / 1024.0, a.title.toUtf8().constData(), b.seconds,
                    b.peakKiB / 1024.0);
        if (!a.ok || !b.ok) continue;
        withTree.push_back(a.seconds);
        without.push_back(b.seconds);
        ratio.push_back(a.seconds / b.seconds);
        peakTree = std::max(peakTree, a.peakKiB);
        peakEmpty = std::max(peakEmpty, b.peakKiB);
    }
    if (!ratio.empty()) {
        std::printf("window with the tree of %d recordings: median %.3f s, peak %.1f MiB; empty project: median %.3f s, "
                    "peak %.1f MiB\n",
                    kRecordings, bench::Median(withTree), peakTree / 1024.0, bench::Median(without), peakEmpty / 1024.0);
        std::printf("%-44s %6.3f / %6.3f / %6.3f  (min / median / max)\n", "with the tree / empty project",
                    *std::min_element(ratio.begin(), ratio.end()), bench::Median(ratio),
                    *std::max_element(ratio.begin(), ratio.end()));
    }
    bench::PrintLoad();
    return 0;
}
