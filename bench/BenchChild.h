#pragma once
// Runs one measured piece of work in a child process, so that its peak
// memory is its own and not the benchmark program's.

#include <chrono>
#include <sys/resource.h>
#include <sys/wait.h>
#include <unistd.h>

namespace bench {

struct Measured {
    double seconds = 0;
    long peakKiB = 0;
};

// Runs `fn` in a child process: its wall time and its own peak memory.
inline Measured InChild(void (*fn)()) {
    int pipefd[2];
    if (::pipe(pipefd) != 0)
        return {};
    const pid_t pid = ::fork();
    if (pid == 0) {
        ::close(pipefd[0]);
        const auto t0 = std::chrono::steady_clock::now();
        fn();
        Measured m;
        m.seconds = std::chrono::duration<double>(std::chrono::steady_clock::now() - t0).count();
        rusage ru{};
        ::getrusage(RUSAGE_SELF, &ru);
        m.peakKiB = ru.ru_maxrss;
        (void)!::write(pipefd[1], &m, sizeof m);
        ::_exit(0);
    }
    ::close(pipefd[1]);
    Measured m;
    (void)!::read(pipefd[0], &m, sizeof m);
    ::close(pipefd[0]);
    ::waitpid(pid, nullptr, 0);
    return m;
}

} // namespace bench
