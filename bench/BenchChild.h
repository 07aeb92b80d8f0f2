#pragma once
// Runs measured pieces of work in child processes, so that each side's peak
// memory is its own and not the benchmark program's, and times the sides of
// a comparison alternately (A B A B ...) in one run: the first round is the
// cold one (nothing of the work in the page cache yet), the median of the
// others the warm figure.

#include <QByteArray>
#include <QDir>
#include <QFile>
#include <QFileInfo>
#include <QString>

#include <algorithm>
#include <cerrno>
#include <chrono>
#include <csignal>
#include <cstdio>
#include <fcntl.h>
#include <filesystem>
#include <functional>
#include <string>
#include <sys/resource.h>
#include <sys/wait.h>
#include <unistd.h>
#include <vector>

namespace bench {

// What the run comes to, gathered while it prints: a piece of work that
// failed or an output that differs from the baseline's makes the run
// FAILED, a goal not reached makes it NOT met. Finish() says so and gives
// the exit status (0 met, 1 failed, 2 a goal not met).
struct Verdict {
    std::vector<std::string> failures, unmet;
};
inline Verdict &RunVerdict() {
    static Verdict v;
    return v;
}
inline void Failed(const std::string &aWhat) { RunVerdict().failures.push_back(aWhat); }
inline void NotMet(const std::string &aWhat) { RunVerdict().unmet.push_back(aWhat); }
inline int Finish() {
    const Verdict &v = RunVerdict();
    std::printf("\n");
    for (const std::string &f : v.failures)
        std::printf("FAILED: %s\n", f.c_str());
    for (const std::string &u : v.unmet)
        std::printf("goal NOT met: %s\n", u.c_str());
    if (!v.failures.empty()) {
        std::printf("result: FAILED (the figures above do not count)\n");
        return 1;
    }
    std::printf("result: %s\n", v.unmet.empty() ? "every goal met" : "a goal NOT met");
    return v.unmet.empty() ? 0 : 2;
}

struct Measured {
    double seconds = 0;  // the measured work
    double seconds2 = 0; // a second figure of the same child (a repeat), when it has one
    double seconds3 = 0; // a third one, when it has one
    double seconds4 = 0; // a fourth one, for information
    uint64_t check = 0;  // what the work produced, to compare the sides
    long peakKiB = 0;
    bool ok = false;
};

// The peak resident memory of this process so far.
inline long PeakKiB() {
    rusage ru{};
    ::getrusage(RUSAGE_SELF, &ru);
    return ru.ru_maxrss;
}

// Runs `fn` in a child process; `fn` fills in its own times (what it
// prepares first is not timed). The child's own peak resident memory comes
// back with them. A child that fails or dies comes back with ok false.
inline Measured InChildMeasuring(const std::function<void(Measured &)> &fn) {
    int pipefd[2];
    if (::pipe(pipefd) != 0)
        return {};
    std::fflush(nullptr);
    const pid_t pid = ::fork();
    if (pid == 0) {
        ::close(pipefd[0]);
        Measured m;
        fn(m);
        m.peakKiB = PeakKiB();
        m.ok = true;
        (void)!::write(pipefd[1], &m, sizeof m);
        ::_exit(0);
    }
    ::close(pipefd[1]);
    Measured m;
    if (::read(pipefd[0], &m, sizeof m) != ssize_t(sizeof m))
        m = {};
    ::close(pipefd[0]);
    int status = 0;
    ::waitpid(pid, &status, 0);
    if (!WIFEXITED(status) || WEXITSTATUS(status) != 0)
        m.ok = false;
    return m;
}

// Runs `fn` in a child process: its wall time and its own peak memory.
inline Measured InChild(const std::function<void()> &fn) {
    return InChildMeasuring([&fn](Measured &m) {
        const auto t0 = std::chrono::steady_clock::now();
        fn();
        m.seconds = std::chrono::duration<double>(std::chrono::steady_clock::now() - t0).count();
    });
}

// Seconds since t0.
inline double Since(std::chrono::steady_clock::time_point t0) {
    return std::chrono::duration<double>(std::chrono::steady_clock::now() - t0).count();
}

// A scratch folder removed at the end, also when the program is stopped
// with Ctrl+C or killed by a signal it can catch; a child that dies early
// leaves its files here, so they go with the folder.
class ScratchDir {
public:
    ScratchDir() {
        Owner();
        QByteArray tmpl = QFile::encodeName(QDir::tempPath() + QStringLiteral("/limnoro-bench-XXXXXX"));
        if (::mkdtemp(tmpl.data()))
            Path() = tmpl.toStdString();
        for (int sig : {SIGINT, SIGTERM, SIGHUP})
            std::signal(sig, &ScratchDir::OnSignal);
    }
    ~ScratchDir() { Remove(); }
    ScratchDir(const ScratchDir &) = delete;
    ScratchDir &operator=(const ScratchDir &) = delete;

    QString path() const { return QString::fromStdString(Path()); }
    QString filePath(const QString &name) const { return path() + QLatin1Char('/') + name; }

private:
    static std::string &Path() {
        static std::string p;
        return p;
    }
    static void Remove() {
        if (Path().empty() || ::getpid() != Owner())
            return;
        std::error_code ec;
        std::filesystem::remove_all(Path(), ec);
    }
    static pid_t Owner() {
        static const pid_t owner = ::getpid();
        return owner;
    }
    static void OnSignal(int sig) {
        Remove();
        std::signal(sig, SIG_DFL);
        std::raise(sig);
    }
};

inline double Median(std::vector<double> v) {
    if (v.empty())
        return 0;
    std::sort(v.begin(), v.end());
    return v.size() % 2 ? v[v.size() / 2] : (v[v.size() / 2 - 1] + v[v.size() / 2]) / 2;
}

// One side of a comparison and what it measured, round by round.
struct Side {
    std::string name;
    std::function<void()> run;
    std::vector<Measured> rounds;
    std::function<void(Measured &)> measure; // instead of run, when the side times itself

    bool Ok() const {
        return !rounds.empty() && std::all_of(rounds.begin(), rounds.end(), [](const Measured &m) { return m.ok; });
    }
    double Cold() const { return rounds.empty() ? 0 : rounds.front().seconds; }
    double Warm() const {
        std::vector<double> t;
        for (size_t i = 1; i < rounds.size(); ++i)
            t.push_back(rounds[i].seconds);
        return t.empty() ? Cold() : Median(t);
    }
    // Medians over every round.
    double MedianSeconds() const {
        std::vector<double> t;
        for (const Measured &m : rounds)
            t.push_back(m.seconds);
        return Median(t);
    }
    double MedianSeconds2() const {
        std::vector<double> t;
        for (const Measured &m : rounds)
            t.push_back(m.seconds2);
        return Median(t);
    }
    double PeakMiB() const {
        long k = 0;
        for (const Measured &m : rounds)
            k = std::max(k, m.peakKiB);
        return double(k) / 1024.0;
    }
};

// Runs every side once per round, in the same order each round; aBefore
// (when set) runs in this process before each side's run, with the round
// (0 the cold one), e.g. to drop the inputs from the page cache.
inline void Alternate(std::vector<Side *> sides, int rounds, const std::function<void(int)> &aBefore = {}) {
    for (int r = 0; r < rounds; ++r)
        for (Side *s : sides) {
            if (aBefore)
                aBefore(r);
            s->rounds.push_back(s->measure ? InChildMeasuring(s->measure) : InChild(s->run));
            const Measured &m = s->rounds.back();
            std::printf("  round %d %-36s %8.4f s", r + 1, s->name.c_str(), m.seconds);
            if (m.seconds2 > 0)
                std::printf(" / %8.4f s", m.seconds2);
            std::printf("  peak %7.1f MiB%s\n", m.peakKiB / 1024.0, m.ok ? "" : "  FAILED");
            if (!m.ok)
                Failed(s->name + " failed in round " + std::to_string(r + 1));
            std::fflush(stdout);
        }
}

inline void PrintSide(const Side &s) {
    std::printf("%-36s cold %8.3f s  warm %8.3f s  peak %7.1f MiB%s\n", s.name.c_str(), s.Cold(), s.Warm(), s.PeakMiB(),
                s.Ok() ? "" : "  (a run FAILED)");
}

// Drops the file's pages from the page cache, so the next read comes from
// the disk (a file just opened by the user, not one read a moment ago).
inline void DropFromCache(const QString &path) {
    const int fd = ::open(QFile::encodeName(path).constData(), O_RDONLY | O_CLOEXEC);
    if (fd < 0)
        return;
    ::fdatasync(fd);
    ::posix_fadvise(fd, 0, 0, POSIX_FADV_DONTNEED);
    ::close(fd);
}

// The ratio a / b of each round: of the first figures, or of the figures
// aWhich (1, 2, 3) of each side.
inline double Figure(const Measured &m, int aWhich) {
    return aWhich == 3 ? m.seconds3 : aWhich == 2 ? m.seconds2 : m.seconds;
}
inline std::vector<double> RoundRatios(const Side &a, const Side &b, int aWhichA = 1, int aWhichB = 0) {
    std::vector<double> r;
    for (size_t i = 0; i < a.rounds.size() && i < b.rounds.size(); ++i) {
        const double x = Figure(a.rounds[i], aWhichA);
        const double y = Figure(b.rounds[i], aWhichB ? aWhichB : aWhichA);
        if (y > 0)
            r.push_back(x / y);
    }
    return r;
}

// The peak memory a / b of each round.
inline std::vector<double> RoundPeakRatios(const Side &a, const Side &b) {
    std::vector<double> r;
    for (size_t i = 0; i < a.rounds.size() && i < b.rounds.size(); ++i)
        if (b.rounds[i].peakKiB > 0)
            r.push_back(double(a.rounds[i].peakKiB) / double(b.rounds[i].peakKiB));
    return r;
}
// A side's first figure over its second one (its own reference, e.g. the
// wire time of the same run) in each round.
inline std::vector<double> RoundOwnRatios(const Side &a) {
    std::vector<double> r;
    for (const Measured &m : a.rounds)
        if (m.seconds2 > 0)
            r.push_back(m.seconds / m.seconds2);
    return r;
}
// Both sides checked the same result in every round.
inline bool SameChecks(const Side &a, const Side &b, const std::string &aWhat) {
    bool same = a.rounds.size() == b.rounds.size();
    for (size_t i = 0; same && i < a.rounds.size(); ++i)
        same = a.rounds[i].check == b.rounds[i].check;
    if (!same)
        Failed(aWhat);
    return same;
}

// "what  min / median / max  (goal <= g: met|NOT met)": the goal holds in
// the median of the rounds and, with a round limit (above 0), no round
// exceeds that limit.
inline bool PrintGoal(const char *what, const std::vector<double> &aRatios, double goal, double aRoundLimit = 0) {
    if (aRatios.empty()) {
        std::printf("%-44s no figures\n", what);
        Failed(std::string(what) + ": no figures");
        return false;
    }
    const double lo = *std::min_element(aRatios.begin(), aRatios.end());
    const double hi = *std::max_element(aRatios.begin(), aRatios.end());
    const double med = Median(aRatios);
    const bool met = med <= goal && (aRoundLimit <= 0 || hi <= aRoundLimit);
    char limit[64] = "";
    if (aRoundLimit > 0)
        std::snprintf(limit, sizeof limit, ", no round above %.3f", aRoundLimit);
    std::printf("%-44s %6.3f / %6.3f / %6.3f  (min / median / max of %zu rounds; goal <= %.2f%s: %s)\n", what, lo, med,
                hi, aRatios.size(), goal, limit, met ? "met" : "NOT met");
    if (!met)
        NotMet(what);
    return met;
}

// Writes aPath through a temporary file beside it (aWrite fills it) that is
// synced and renamed over it, then syncs the folder (unless aSyncFolder is
// false): what the programs do to put a finished file in place. False on a
// failure.
inline bool WriteFileReplacing(const QString &aPath, const std::function<bool(int)> &aWrite, bool aSyncFolder = true) {
    const QByteArray path = QFile::encodeName(aPath);
    const QByteArray temp = path + ".bench-tmp";
    const int fd = ::open(temp.constData(), O_WRONLY | O_CREAT | O_TRUNC | O_CLOEXEC, 0644);
    if (fd < 0)
        return false;
    bool ok = aWrite(fd) && ::fdatasync(fd) == 0;
    ok = ::close(fd) == 0 && ok;
    ok = ok && ::rename(temp.constData(), path.constData()) == 0;
    const QByteArray folder = QFile::encodeName(QFileInfo(aPath).absolutePath());
    const int dfd = aSyncFolder ? ::open(folder.constData(), O_RDONLY | O_DIRECTORY | O_CLOEXEC) : -1;
    if (dfd >= 0) {
        ok = ::fsync(dfd) == 0 && ok;
        ::close(dfd);
    }
    return ok;
}

// Writes all of aLen bytes; false on a failure.
inline bool WriteAll(int aFd, const char *aData, size_t aLen) {
    while (aLen > 0) {
        const ssize_t n = ::write(aFd, aData, aLen);
        if (n < 0 && errno == EINTR)
            continue;
        if (n <= 0)
            return false;
        aData += n;
        aLen -= size_t(n);
    }
    return true;
}

// The machine's load when the figures were taken.
inline void PrintLoad() {
    double load[3] = {};
    if (::getloadavg(load, 3) == 3)
        std::printf("load average %.2f %.2f %.2f, %ld processors\n", load[0], load[1], load[2],
                    ::sysconf(_SC_NPROCESSORS_ONLN));
}

// Rounds from the command line ("--rounds=N"), default 3.
inline int Rounds(int argc, char **argv, int fallback = 3) {
    for (int i = 1; i < argc; ++i)
        if (std::string(argv[i]).rfind("--rounds=", 0) == 0)
            return std::max(1, std::atoi(argv[i] + 9));
    return fallback;
}

// Record counts from the command line ("--records=N[,M...]"), else the
// defaults.
inline std::vector<int> Sizes(int argc, char **argv, std::vector<int> aDefaults) {
    for (int i = 1; i < argc; ++i)
        if (std::string(argv[i]).rfind("--records=", 0) == 0) {
            std::vector<int> sizes;
            std::string list = argv[i] + 10;
            for (size_t at = 0; at <= list.size();) {
                const size_t comma = std::min(list.find(',', at), list.size());
                const int n = std::atoi(list.substr(at, comma - at).c_str());
                if (n > 0)
                    sizes.push_back(n);
                at = comma + 1;
            }
            if (!sizes.empty())
                return sizes;
        }
    return aDefaults;
}

} // namespace bench
