// The simulated probe's line pacing, seen from a plain terminal client: with
// pacing on, no byte of an answer reaches the program before a line at the
// probe's speed could have carried the request and the answer up to it.

#include "tests/device/ProbeSimFixture.h"

#include <gtest/gtest.h>

#include <chrono>
#include <fcntl.h>
#include <poll.h>
#include <unistd.h>

#include <vector>

namespace limnoro::test {

namespace {

using Clock = std::chrono::steady_clock;

// 9600 baud, 10 bits a byte (start, 8 data, stop).
constexpr double kByteMs9600 = 10.0 * 1000.0 / 9600.0;
// Rounding of the simulator's byte time and of the clocks.
constexpr double kSlackMs = 2.0;
constexpr int kReplyWaitMs = 20000;

struct Arrival {
    size_t total; // bytes received so far
    double ms;    // since the request was written
};

} // namespace

TEST(SimProbePort, PacedAnswerArrivesNoEarlierThanItsWireTime) {
    sim::SimProbePort port;
    sim::SimProbe &setup = port.Probe();
    sim::MakeDemoProbe(setup);
    setup.cfg.growWhileRunning = false;
    setup.FillHistory(300, 100000, 60, 0); // records only: one long answer
    port.pace = true;
    ASSERT_TRUE(port.Start()) << port.Error();
    const int fd = ::open(port.Path().c_str(), O_RDWR | O_NOCTTY | O_NONBLOCK | O_CLOEXEC);
    ASSERT_GE(fd, 0);

    // records from the first one on, up to 256 bytes of them
    const sim::SimProbe probe = port.Snapshot();
    const uint32_t from = probe.RecordTime(0);
    const uint16_t pktSize = 256;
    const std::vector<uint8_t> request = probe.MakeFrame(
        132, {static_cast<uint8_t>(from), static_cast<uint8_t>(from >> 8), static_cast<uint8_t>(from >> 16),
              static_cast<uint8_t>(from >> 24), static_cast<uint8_t>(pktSize), static_cast<uint8_t>(pktSize >> 8)});
    const Clock::time_point t0 = Clock::now();
    ASSERT_EQ(::write(fd, request.data(), request.size()), static_cast<ssize_t>(request.size()));

    std::vector<uint8_t> reply;
    std::vector<Arrival> arrivals;
    size_t expected = 8;
    while (reply.size() < expected) {
        pollfd p{fd, POLLIN, 0};
        ASSERT_GT(::poll(&p, 1, kReplyWaitMs), 0) << "no answer after " << reply.size() << " bytes";
        uint8_t buf[512];
        const ssize_t n = ::read(fd, buf, sizeof buf);
        if (n <= 0)
            continue;
        reply.insert(reply.end(), buf, buf + n);
        arrivals.push_back({reply.size(), std::chrono::duration<double, std::milli>(Clock::now() - t0).count()});
        if (reply.size() >= 4)
            expected = (static_cast<size_t>(reply[2] | (reply[3] << 8)) & 0x3FF) + 8;
    }
    ::close(fd);
    ASSERT_EQ(reply[1], 136);
    ASSERT_GT(reply.size(), 200u); // long enough for several pieces
    for (const Arrival &a : arrivals)
        EXPECT_GE(a.ms, (static_cast<double>(request.size() + a.total)) * kByteMs9600 - kSlackMs)
            << "byte " << a.total << " of " << reply.size() << " arrived before its wire time";
    port.StopPort();
}

} // namespace limnoro::test
