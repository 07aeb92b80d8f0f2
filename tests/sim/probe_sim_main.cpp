// probe_sim: a simulated probe behind a pseudo-terminal, for trying the
// programs by hand. Prints the terminal's path (open it as the port) and
// serves until interrupted. The probe is the simulator's demonstration probe
// with a recording that has run for RECORDS minutes and goes on growing.
//   probe_sim [TYPE=<type id>] [SERIAL=<serial id>] [BUS=<bus id>]
//             [RECORDS=<n>] [CLOCK=<seconds the probe's clock is ahead, may be negative>]
//             [PACE=1 (bytes take the time they need on a real line)]
//             [PRESET=PELLAM (a Pellam probe: pressure and temperature only)]
//             [UTC=1 (the Pellam probe's recording keeps UTC)]
//             [PRESET=CALIB (an erased probe with a conductivity and a temperature module)]

#include "tests/sim/SimCalibProbe.h"
#include "tests/sim/SimProbePort.h"

#include <csignal>
#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <unistd.h>

namespace {
volatile std::sig_atomic_t gStop = 0;
void OnSignal(int) { gStop = 1; }

// Largest history the program fills in at start.
constexpr long kMaxRecords = 1000000;
constexpr long kMaxClockOffset = 10L * 365 * 86400;
constexpr uint32_t kDemoInterval = 60; // s

bool Arg(const char *arg, const char *key, long &value) {
    const size_t n = std::strlen(key);
    if (std::strncmp(arg, key, n) != 0)
        return false;
    char *end = nullptr;
    value = std::strtol(arg + n, &end, 0);
    return end && end != arg + n && *end == '\0';
}
} // namespace

int main(int argc, char **argv) {
    limnoro::sim::SimProbePort port;
    limnoro::sim::SimProbe &p = port.Probe();
    limnoro::sim::MakeDemoProbe(p);
    // The preset first, so that the other arguments change it.
    bool pellam = false, utc = false;
    for (int i = 1; i < argc; ++i) {
        long v = 0;
        if (std::strcmp(argv[i], "PRESET=PELLAM") == 0)
            pellam = true;
        else if (Arg(argv[i], "UTC=", v) && v == 1)
            utc = true;
    }
    if (pellam)
        limnoro::sim::MakePellamProbe(p, utc);
    long records = 1440;
    bool calib = false;
    for (int i = 1; i < argc; ++i) {
        long v = 0;
        if (std::strcmp(argv[i], "PRESET=PELLAM") == 0 || (pellam && std::strcmp(argv[i], "UTC=1") == 0))
            continue;
        if (Arg(argv[i], "TYPE=", v) && v >= 0 && v <= 63)
            p.cfg.typeId = static_cast<uint8_t>(v);
        else if (Arg(argv[i], "SERIAL=", v) && v >= 0 && v <= 0xFFFF)
            p.cfg.serialId = static_cast<uint16_t>(v);
        else if (Arg(argv[i], "BUS=", v) && v >= 0 && v <= 0xFFFF)
            p.cfg.busId = static_cast<uint16_t>(v);
        else if (Arg(argv[i], "RECORDS=", v) && v >= 0 && v <= kMaxRecords)
            records = v;
        else if (Arg(argv[i], "CLOCK=", v) && v >= -kMaxClockOffset && v <= kMaxClockOffset)
            p.cfg.clockOffset = v;
        else if (Arg(argv[i], "PACE=", v) && (v == 0 || v == 1))
            port.pace = v == 1;
        else if (std::strcmp(argv[i], "PRESET=CALIB") == 0)
            calib = true;
        else {
            std::fprintf(stderr,
                         "usage: probe_sim [TYPE=0..63] [SERIAL=0..65535] [BUS=0..65535] [RECORDS=0..%ld] "
                         "[CLOCK=seconds] [PACE=0|1] [PRESET=PELLAM [UTC=1] | PRESET=CALIB]\n",
                         kMaxRecords);
            return 2;
        }
    }
    const uint32_t now = p.Now();
    const uint32_t first = now > records * kDemoInterval ? now - static_cast<uint32_t>(records) * kDemoInterval : 0;
    p.cfg.recStart = first;
    p.cfg.ctrl[0].start = first;
    p.FillHistory(static_cast<int>(records), first, kDemoInterval, 7);
    if (pellam && records > 0)
        p.cfg.flags |= 0x01; // the probe reports that it holds data
    if (calib)
        limnoro::sim::MakeCalibProbe(p);
    if (!port.Start()) {
        std::fprintf(stderr, "probe_sim: %s\n", port.Error().c_str());
        return 1;
    }
    std::signal(SIGINT, OnSignal);
    std::signal(SIGTERM, OnSignal);
    std::printf("%s\n", port.Path().c_str());
    std::fflush(stdout);
    while (!gStop)
        ::pause();
    port.StopPort();
    return 0;
}
