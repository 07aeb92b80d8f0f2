#pragma once
// A simulated probe behind a pseudo-terminal. The program under test opens
// Path() like any serial port; a thread of the simulator reads what the
// program writes, lets the probe model answer, and writes the answers back,
// with the delays, splits and line pacing the model and its faults ask for.
//
// The probe model is shared with the simulator's thread: once Start() has
// run, touch it only inside Locked(), or look at a Snapshot().

#include "tests/sim/SimProbe.h"

#include <atomic>
#include <chrono>
#include <mutex>
#include <string>
#include <thread>

namespace limnoro::sim {

class SimProbePort {
public:
    SimProbePort();
    ~SimProbePort();
    SimProbePort(const SimProbePort &) = delete;
    SimProbePort &operator=(const SimProbePort &) = delete;

    // Opens the pseudo-terminal and starts answering; false when no
    // pseudo-terminal could be had (Error() tells why).
    bool Start();
    void StopPort();
    const std::string &Path() const { return path; }
    const std::string &Error() const { return error; }

    template <typename F> auto Locked(F f) {
        std::lock_guard<std::mutex> g(mutex);
        return f(probe);
    }
    // Direct access for set-up before Start() only.
    SimProbe &Probe() { return probe; }
    // A copy of the probe taken under the lock, for checks while (or after)
    // the simulator's thread runs.
    SimProbe Snapshot() {
        return Locked([](const SimProbe &p) { return p; });
    }

    // Pace every byte in both directions as a line at the probe's current
    // speed (10 bits per byte) would; off: bytes move as fast as they can.
    std::atomic<bool> pace{false};
    // Bytes moved in each direction since the start (both paced or not).
    std::atomic<uint64_t> bytesIn{0};
    std::atomic<uint64_t> bytesOut{0};

private:
    void Run();
    void WriteAll(const uint8_t *p, size_t n);
    void SleepUntil(std::chrono::steady_clock::time_point t);
    // Wire time of one byte at the probe's current speed; under the lock.
    std::chrono::nanoseconds ByteTime() const;

    SimProbe probe;
    std::mutex mutex;
    std::thread thread;
    std::atomic<bool> running{false};
    int master = -1;
    int slave = -1;
    int wakePipe[2] = {-1, -1};
    std::string path;
    std::string error;
    std::chrono::steady_clock::time_point lineFree{};
};

} // namespace limnoro::sim
