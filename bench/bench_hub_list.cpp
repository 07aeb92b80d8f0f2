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
// A second figure: the hub program's time from its start to its painted
// main window with a project of 2,500, 5,000, 10,000 and 20,000 recordings
// open (offscreen, a private settings folder naming the project, the start
// probe plugin reporting the painted main window), against the start of the
// one-window Qt Widgets program plus the plain POSIX walk of the same
// project, side by side in each round. Goals: at 10,000 recordings at most
// 2 x in the median; each further recording costing no more than 1.5 x
// what it costs from 2,500 to 5,000, at every step up to 20,000 (linear
// growth). What a step costs is the median over the rounds of the
// difference between its two sizes within one round, so a change of the
// machine's load between rounds does not pass for growth.
//
//   bench_hub_list [--rounds=N]   (default 7)
#include "bench/BenchChild.h"
#include "bench/BenchHub.h"
#include "bench/BenchStart.h"
#include "programs/hub/RecordingList.h"

#include <QByteArray>
#include <QCoreApplication>
#include <QFile>

#include <cmath>
#include <cstdio>
#include <dirent.h>
#include <sys/stat.h>

namespace {

constexpr int kRecordings = 10000;
constexpr int kRecSize = bench::kHubRecSize;
constexpr int kHeaderBytes = 160;
constexpr double kWindowGoal = 2.0;
constexpr double kLinearGoal = 1.5;

bench::ScratchDir *gDir = nullptr;
QStringList gFiles;    // every file of the project, to drop them from the cache
std::string gWalkRoot; // the project the plain walk reads

void dropAll() {
    for (const QString &f : gFiles)
        bench::DropFromCache(f);
}

uint32_t read32(int aFd, off_t aAt) {
    uint8_t b[4] = {};
    if (aAt < 0 || ::pread(aFd, b, 4, aAt) != 4)
        return 0;
    return uint32_t(b[0]) | uint32_t(b[1]) << 8 | uint32_t(b[2]) << 16 | uint32_t(b[3]) << 24;
}

// The plain walk: finds the device files, reads their first 160 bytes and
// the data files' first and last times. The check sums what it read.
void walkFolder(const std::string &aFolder, uint64_t &aCheck) {
    DIR *d = ::opendir(aFolder.c_str());
    if (!d)
        return;
    std::vector<std::string> subs;
    while (const dirent *e = ::readdir(d)) {
        const std::string name = e->d_name;
        if (name == "." || name == "..")
            continue;
        if (e->d_type == DT_DIR) {
            subs.push_back(aFolder + "/" + name);
            continue;
        }
        if (e->d_type != DT_REG || name.size() != 12 || name.compare(8, 4, ".DEV") != 0)
            continue;
        const int dev = ::openat(::dirfd(d), name.c_str(), O_RDONLY | O_CLOEXEC);
        if (dev < 0)
            continue;
        struct stat st {};
        char h[kHeaderBytes];
        if (::fstat(dev, &st) == 0 && st.st_size >= kHeaderBytes && ::pread(dev, h, kHeaderBytes, 0) == kHeaderBytes)
            aCheck += uint8_t(h[10]);
        ::close(dev);
        const std::string data = name.substr(6, 2) + "/D" + name.substr(1, 7) + ".KDL";
        const int fd = ::openat(::dirfd(d), data.c_str(), O_RDONLY | O_CLOEXEC);
        if (fd < 0)
            continue;
        if (::fstat(fd, &st) == 0) {
            const off_t size = st.st_size;
            const uint32_t first = read32(fd, 0), last = read32(fd, size - size % kRecSize - kRecSize);
            aCheck += (last - first) / 60 + 1;
        }
        ::close(fd);
    }
    ::closedir(d);
    for (const std::string &s : subs)
        walkFolder(s, aCheck);
}

uint64_t walk() {
    uint64_t check = 0;
    walkFolder(gWalkRoot, check);
    return check;
}

uint64_t list() {
    ManagerNG::TRecordingList items;
    ManagerNG::CreateListOfAllFiles(QString::fromStdString(gWalkRoot) + QStringLiteral("/"), items);
    uint64_t check = 0;
    for (const auto &it : items)
        check += uint64_t(kRecSize) + uint64_t(it->NumOfRecords);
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
    const int rounds = bench::Rounds(argc, argv, 7);
    const QString listed = dir.path() + QStringLiteral("/p10000");
    bench::MakeHubProject(listed + QStringLiteral("/"), kRecordings, &gFiles);
    gWalkRoot = QFile::encodeName(listed).toStdString();
    std::printf("%d recordings (%d device folders), %d rounds, sides alternating; figures: cold / warm\n", kRecordings,
                bench::kHubDevices, rounds);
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
    bench::SameChecks(hub, plain, "the listing and the walk read different records");
    bench::PrintGoal("list / walk (cold)", bench::RoundRatios(hub, plain), 1.5);
    bench::PrintGoal("list / walk (warm)", bench::RoundRatios(hub, plain, 2), 1.5);

    // The hub's painted main window with the project open, against the
    // one-window program's start plus the walk of the same project.
    const QString hubPath = bench::ProgramFolder() + QStringLiteral("/LimnoroNG.ManagerNG");
    const QString onePath = bench::BenchFolder() + QStringLiteral("/bench_one_window_program");
    if (!QFileInfo(hubPath).isExecutable() || !QFileInfo(onePath).isExecutable()) {
        std::printf("\nno hub program to start (%s)\n", hubPath.toUtf8().constData());
        bench::Failed("no hub program to start");
        return bench::Finish();
    }
    struct Size {
        int recordings;
        QString root, home;
        std::vector<double> hub, one, walk, ratio;
        // Per round, NaN where the round failed: the steps pair the rounds.
        std::vector<double> hubByRound, walkByRound;
        long peak = 0;
    };
    std::vector<Size> sizes;
    for (int n : {2500, 5000, 10000, 20000}) {
        Size z;
        z.recordings = n;
        z.root = n == kRecordings ? listed + QStringLiteral("/")
                                  : dir.path() + QStringLiteral("/p") + QString::number(n) + QStringLiteral("/");
        if (n != kRecordings)
            bench::MakeHubProject(z.root, n);
        z.home = dir.path() + QStringLiteral("/hub-") + QString::number(n);
        if (!bench::MakeHubSettings(z.home, z.root))
            bench::Failed("the hub's settings could not be written");
        sizes.push_back(z);
    }
    const QString oneHome = dir.path() + QStringLiteral("/home-one");
    QDir().mkpath(oneHome + QStringLiteral("/config"));
    auto env = [](const QString &aHome) {
        return std::vector<std::pair<QByteArray, QByteArray>>{
            {"HOME", QFile::encodeName(aHome)}, {"XDG_CONFIG_HOME", QFile::encodeName(aHome + "/config")}};
    };
    std::printf("\nthe hub from its start to its painted main window with the project open, against the one-window "
                "program's start plus the plain walk, %d rounds alternating\n",
                rounds);
    bench::PrintLoad();
    for (int r = 0; r < rounds; ++r)
        for (Size &z : sizes) {
            const bench::StartFigure a = bench::TimeToFirstWindow(hubPath, {}, env(z.home), true);
            const bench::StartFigure b = bench::TimeToFirstWindow(onePath, {}, env(oneHome));
            gWalkRoot = QFile::encodeName(z.root).toStdString();
            const bench::Measured w = bench::InChildMeasuring([](bench::Measured &m) {
                const auto t0 = std::chrono::steady_clock::now();
                m.check = walk();
                m.seconds = bench::Since(t0);
            });
            std::printf(
                "  round %d  %5d recordings: hub %8.4f s (peak %6.1f MiB)  one-window %8.4f s  walk %8.4f s%s\n", r + 1,
                z.recordings, a.seconds, a.peakKiB / 1024.0, b.seconds, w.seconds,
                a.ok && b.ok && w.ok ? "" : "  FAILED");
            std::fflush(stdout);
            const bool ok = a.ok && b.ok && w.ok;
            z.hubByRound.push_back(ok ? a.seconds : std::nan(""));
            z.walkByRound.push_back(ok ? w.seconds : std::nan(""));
            if (!ok) {
                bench::Failed("a start or walk failed at " + std::to_string(z.recordings) + " recordings");
                continue;
            }
            z.hub.push_back(a.seconds);
            z.one.push_back(b.seconds);
            z.walk.push_back(w.seconds);
            z.ratio.push_back(a.seconds / (b.seconds + w.seconds));
            z.peak = std::max(z.peak, a.peakKiB);
        }
    std::printf("\n%12s %28s %12s %12s %10s %28s\n", "recordings", "hub s min / median / max", "one-window s", "walk s",
                "peak MiB", "hub / (one-window + walk)");
    for (const Size &z : sizes) {
        if (z.hub.empty())
            continue;
        std::printf("%12d %8.3f / %8.3f / %8.3f %12.3f %12.3f %10.1f %8.3f / %8.3f / %8.3f\n", z.recordings,
                    *std::min_element(z.hub.begin(), z.hub.end()), bench::Median(z.hub),
                    *std::max_element(z.hub.begin(), z.hub.end()), bench::Median(z.one), bench::Median(z.walk),
                    z.peak / 1024.0, *std::min_element(z.ratio.begin(), z.ratio.end()), bench::Median(z.ratio),
                    *std::max_element(z.ratio.begin(), z.ratio.end()));
    }
    for (const Size &z : sizes)
        if (z.recordings == kRecordings)
            bench::PrintGoal("hub window / (one-window + walk), 10000", z.ratio, kWindowGoal);
    // Linear growth: what each further recording costs, between one size
    // and the next, against what it costs from 2,500 to 5,000. The time
    // per recording of each size alone would hide a growth that is more
    // than linear behind the fixed cost of the start. The walk's cost per
    // further recording is shown beside it: what the file system adds.
    auto perRecording = [](const std::vector<double> &aLow, const std::vector<double> &aHigh, int aRecordings) {
        std::vector<double> d;
        for (size_t r = 0; r < std::min(aLow.size(), aHigh.size()); ++r)
            if (!std::isnan(aLow[r]) && !std::isnan(aHigh[r]))
                d.push_back((aHigh[r] - aLow[r]) / aRecordings);
        return d;
    };
    std::vector<double> growth;
    double base = 0;
    for (size_t i = 1; i < sizes.size(); ++i) {
        const Size &a = sizes[i - 1], &b = sizes[i];
        const std::vector<double> steps = perRecording(a.hubByRound, b.hubByRound, b.recordings - a.recordings);
        if (steps.empty())
            continue;
        const double perRec = bench::Median(steps);
        const double walkPerRec =
            bench::Median(perRecording(a.walkByRound, b.walkByRound, b.recordings - a.recordings));
        if (i == 1)
            base = perRec;
        std::printf("  %5d to %5d recordings: %.1f us per further recording (rounds %.1f to %.1f; %.2f x the first "
                    "step's); walk %.1f us\n",
                    a.recordings, b.recordings, perRec * 1e6, *std::min_element(steps.begin(), steps.end()) * 1e6,
                    *std::max_element(steps.begin(), steps.end()) * 1e6, base > 0 ? perRec / base : 0.0,
                    walkPerRec * 1e6);
        if (base > 0)
            growth.push_back(perRec / base);
        else
            bench::Failed("the first step's cost per recording is not above 0");
    }
    const double worst = growth.empty() ? 0 : *std::max_element(growth.begin(), growth.end());
    const bool linear = !growth.empty() && worst <= kLinearGoal;
    std::printf("%-44s %6.3f  (largest of %zu steps; goal <= %.2f: %s)\n", "cost per further recording, x the first",
                worst, growth.size(), kLinearGoal, linear ? "met" : "NOT met");
    if (!linear)
        bench::NotMet("linear growth of the hub's window");
    bench::PrintLoad();
    return bench::Finish();
}
