#pragma once
// Times a program from its start to its first painted window: the program
// is started with the start probe plugin (StartProbePlugin.cpp) in its
// environment, which reports when a window has been painted and ends the
// program there. The program itself is not changed.

#include <QByteArray>
#include <QFile>
#include <QFileInfo>
#include <QString>
#include <QStringList>

#include <cerrno>
#include <climits>
#include <csignal>
#include <cstdlib>
#include <ctime>
#include <fcntl.h>
#include <poll.h>
#include <string>
#include <sys/resource.h>
#include <sys/wait.h>
#include <unistd.h>
#include <utility>
#include <vector>

namespace bench {

struct StartFigure {
    double seconds = 0; // from the start to the first painted window
    long peakKiB = 0;   // of the program
    QString title;      // of that window
    bool ok = false;
};

// The folder of this benchmark program.
inline QString BenchFolder() {
    char buf[PATH_MAX];
    const ssize_t n = ::readlink("/proc/self/exe", buf, sizeof buf - 1);
    return n > 0 ? QFileInfo(QFile::decodeName(QByteArray(buf, int(n)))).absolutePath() : QString();
}

// Where the suite's programs are built: bin/ beside bench/.
inline QString ProgramFolder() { return BenchFolder() + QStringLiteral("/../bin"); }

inline int64_t MonotonicNs() {
    timespec ts{};
    ::clock_gettime(CLOCK_MONOTONIC, &ts);
    return int64_t(ts.tv_sec) * 1000000000LL + ts.tv_nsec;
}

// Starts aProgram (aArgs) with aEnv added to this program's environment,
// offscreen, and waits up to aTimeoutMs for its first painted window (with
// aMainWindow, its first painted main window). With aWrapper the program
// runs under that command (a profiler), which is given the program and its
// arguments.
inline StartFigure TimeToFirstWindow(const QString &aProgram, const QStringList &aArgs,
                                     const std::vector<std::pair<QByteArray, QByteArray>> &aEnv,
                                     bool aMainWindow = false, int aTimeoutMs = 60000,
                                     const QStringList &aWrapper = {}) {
    StartFigure f;
    int fds[2];
    if (::pipe2(fds, O_CLOEXEC) != 0)
        return f;
    std::vector<QByteArray> args;
    for (const QString &w : aWrapper)
        args.push_back(w.toLocal8Bit());
    args.push_back(QFile::encodeName(aProgram));
    for (const QString &a : aArgs)
        args.push_back(a.toLocal8Bit());
    std::vector<char *> argv;
    for (QByteArray &a : args)
        argv.push_back(a.data());
    argv.push_back(nullptr);
    const QByteArray plugins = QFile::encodeName(BenchFolder() + QStringLiteral("/plugins"));
    const int64_t t0 = MonotonicNs();
    const pid_t pid = ::fork();
    if (pid == 0) {
        ::close(fds[0]);
        ::fcntl(fds[1], F_SETFD, 0); // the program inherits the report's end
        ::setenv("QT_QPA_PLATFORM", "offscreen", 1);
        ::setenv("QT_PLUGIN_PATH", plugins.constData(), 1);
        ::setenv("QT_QPA_GENERIC_PLUGINS", "limnorostartprobe", 1);
        ::setenv("LIMNORO_START_PROBE_FD", std::to_string(fds[1]).c_str(), 1);
        if (aMainWindow)
            ::setenv("LIMNORO_START_PROBE_MAIN", "1", 1);
        else
            ::unsetenv("LIMNORO_START_PROBE_MAIN");
        for (const auto &[name, value] : aEnv)
            ::setenv(name.constData(), value.constData(), 1);
        const int null = ::open("/dev/null", O_WRONLY);
        if (null >= 0) {
            ::dup2(null, 1);
            ::dup2(null, 2);
        }
        ::execvp(argv[0], argv.data());
        ::_exit(127);
    }
    ::close(fds[1]);
    if (pid < 0) {
        ::close(fds[0]);
        return f;
    }
    std::string line;
    pollfd p{fds[0], POLLIN, 0};
    const int64_t deadline = t0 + int64_t(aTimeoutMs) * 1000000;
    while (line.find('\n') == std::string::npos) {
        const int64_t left = (deadline - MonotonicNs()) / 1000000;
        if (left <= 0 || ::poll(&p, 1, int(left)) <= 0)
            break;
        char buf[512];
        const ssize_t n = ::read(fds[0], buf, sizeof buf);
        if (n <= 0)
            break;
        line.append(buf, size_t(n));
    }
    ::close(fds[0]);
    // The probe ends the program right after its report; one that does not
    // end (or reported nothing) is killed. Run under a profiler, the
    // program writes its profile as it ends.
    int status = 0;
    rusage ru{};
    pid_t ended = 0;
    if (line.find('\n') != std::string::npos)
        for (int64_t until = MonotonicNs() + 30000000000LL; ended == 0 && MonotonicNs() < until;) {
            ended = ::wait4(pid, &status, WNOHANG, &ru);
            if (ended == 0) {
                timespec nap{0, 5000000};
                ::nanosleep(&nap, nullptr);
            }
        }
    if (ended != pid) {
        ::kill(pid, SIGKILL);
        ::wait4(pid, &status, 0, &ru);
    }
    f.peakKiB = ru.ru_maxrss;
    const size_t space = line.find(' ');
    if (line.find('\n') != std::string::npos && space != std::string::npos) {
        f.seconds = double(std::atoll(line.c_str()) - t0) / 1e9;
        f.title = QString::fromUtf8(line.substr(space + 1, line.find('\n') - space - 1).c_str());
        f.ok = true;
    }
    return f;
}

} // namespace bench
