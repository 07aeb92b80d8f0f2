#include "tests/sim/SimProbePort.h"

#include <cerrno>
#include <cstring>
#include <fcntl.h>
#include <poll.h>
#include <stdlib.h>
#include <termios.h>
#include <unistd.h>

namespace limnoro::sim {

namespace {
// Poll interval of the simulator thread while the line is quiet.
constexpr int kPollMs = 50;
// Bits on the line per byte: start bit, 8 data bits, stop bit.
constexpr int kBitsPerByte = 10;
// Pieces in which paced bytes are written.
constexpr size_t kPaceChunk = 16;
} // namespace

SimProbePort::SimProbePort() = default;

SimProbePort::~SimProbePort() { StopPort(); }

bool SimProbePort::Start() {
    master = posix_openpt(O_RDWR | O_NOCTTY | O_CLOEXEC);
    if (master < 0 || grantpt(master) != 0 || unlockpt(master) != 0) {
        error = std::string("no pseudo-terminal: ") + std::strerror(errno);
        return false;
    }
    char name[128] = {};
    if (ptsname_r(master, name, sizeof name) != 0) {
        error = std::string("ptsname: ") + std::strerror(errno);
        return false;
    }
    path = name;
    // The simulator keeps the far end open itself, raw: the line stays up
    // while the program closes and reopens its port (a baud change), and
    // nothing the program writes is echoed before it sets its own mode.
    slave = ::open(name, O_RDWR | O_NOCTTY | O_CLOEXEC);
    if (slave < 0) {
        error = std::string("open ") + name + ": " + std::strerror(errno);
        return false;
    }
    struct termios tio {};
    tcgetattr(slave, &tio);
    cfmakeraw(&tio);
    tcsetattr(slave, TCSANOW, &tio);
    if (pipe2(wakePipe, O_CLOEXEC | O_NONBLOCK) != 0) {
        error = std::string("pipe: ") + std::strerror(errno);
        return false;
    }
    running = true;
    thread = std::thread([this] { Run(); });
    return true;
}

void SimProbePort::StopPort() {
    if (running.exchange(false)) {
        const char c = 1;
        (void)!::write(wakePipe[1], &c, 1);
        if (thread.joinable())
            thread.join();
    }
    for (int *fd : {&master, &slave, &wakePipe[0], &wakePipe[1]}) {
        if (*fd >= 0)
            ::close(*fd);
        *fd = -1;
    }
}

std::chrono::nanoseconds SimProbePort::ByteTime() const {
    const int bps = SimProbe::BaudOfIndex(probe.BaudIndex());
    return std::chrono::nanoseconds(1000000000LL * kBitsPerByte / bps);
}

void SimProbePort::SleepUntil(std::chrono::steady_clock::time_point t) {
    if (t > std::chrono::steady_clock::now())
        std::this_thread::sleep_until(t);
}

void SimProbePort::WriteAll(const uint8_t *p, size_t n) {
    while (n > 0) {
        const ssize_t w = ::write(master, p, n);
        if (w < 0) {
            if (errno == EINTR)
                continue;
            if (errno == EAGAIN) {
                std::this_thread::sleep_for(std::chrono::milliseconds(1));
                continue;
            }
            return;
        }
        p += w;
        n -= static_cast<size_t>(w);
        bytesOut += static_cast<uint64_t>(w);
    }
}

void SimProbePort::Run() {
    uint8_t buf[4096];
    while (running) {
        pollfd fds[2] = {{master, POLLIN, 0}, {wakePipe[0], POLLIN, 0}};
        const int r = ::poll(fds, 2, kPollMs);
        if (!running)
            break;
        if (r <= 0 || !(fds[0].revents & POLLIN)) {
            if (r > 0 && (fds[0].revents & (POLLHUP | POLLERR)))
                std::this_thread::sleep_for(std::chrono::milliseconds(kPollMs));
            continue;
        }
        const ssize_t n = ::read(master, buf, sizeof buf);
        if (n <= 0)
            continue;
        bytesIn += static_cast<uint64_t>(n);
        const auto now = std::chrono::steady_clock::now();
        std::vector<SimAnswer> answers;
        std::chrono::nanoseconds byteTime;
        {
            std::lock_guard<std::mutex> g(mutex);
            // the request's own bytes take the line first
            if (pace)
                lineFree = std::max(lineFree, now) + ByteTime() * n;
            answers = probe.Feed(buf, static_cast<size_t>(n));
            byteTime = ByteTime();
        }
        for (const SimAnswer &a : answers) {
            if (pace)
                SleepUntil(lineFree); // the request has to arrive first
            if (a.delayMs > 0)
                std::this_thread::sleep_for(std::chrono::milliseconds(a.delayMs));
            const size_t piece =
                a.splitSize > 0 ? static_cast<size_t>(a.splitSize) : (pace ? kPaceChunk : a.bytes.size());
            auto t = std::chrono::steady_clock::now();
            for (size_t o = 0; o < a.bytes.size(); o += piece) {
                const size_t k = std::min(piece, a.bytes.size() - o);
                // A piece is on the far side only once its last byte has
                // crossed the line: wait for that, then hand it over.
                if (pace) {
                    t += byteTime * k;
                    SleepUntil(t);
                }
                WriteAll(a.bytes.data() + o, k);
                if (a.splitSize > 0 && o + k < a.bytes.size()) {
                    std::this_thread::sleep_for(std::chrono::milliseconds(a.splitGapMs));
                    if (pace)
                        t = std::max(t, std::chrono::steady_clock::now());
                }
            }
            if (pace)
                lineFree = t; // the line is free once the last piece's wire time is over
            if (a.baudAfter >= 0) {
                std::lock_guard<std::mutex> g(mutex);
                probe.SetBaudIndex(a.baudAfter);
                byteTime = ByteTime();
            }
        }
    }
}

} // namespace limnoro::sim
