// probe_sim: a simulated probe behind a pseudo-terminal, for trying the
// programs by hand. Prints the terminal's path (open it as the port) and
// serves until interrupted.
//   probe_sim [TYPE=<type id>] [SERIAL=<serial id>] [BUS=<bus id>]

#include "tests/sim/ProbeSim.h"

#include <csignal>
#include <cstdio>
#include <cstring>
#include <unistd.h>

namespace {
volatile std::sig_atomic_t gStop = 0;
void OnSignal(int) { gStop = 1; }

bool Arg(const char *arg, const char *key, long &value) {
    const size_t n = std::strlen(key);
    if (std::strncmp(arg, key, n) != 0)
        return false;
    char *end = nullptr;
    value = std::strtol(arg + n, &end, 0);
    return end && *end == '\0';
}
} // namespace

int main(int argc, char **argv) {
    limnoro::sim::SimIdentity id;
    for (int i = 1; i < argc; ++i) {
        long v = 0;
        if (Arg(argv[i], "TYPE=", v) && v >= 0 && v <= 63)
            id.typeId = static_cast<uint8_t>(v);
        else if (Arg(argv[i], "SERIAL=", v) && v >= 0 && v <= 0xFFFF)
            id.serialId = static_cast<uint16_t>(v);
        else if (Arg(argv[i], "BUS=", v) && v >= 0 && v <= 0xFFFF)
            id.busId = static_cast<uint16_t>(v);
        else {
            std::fprintf(stderr, "usage: probe_sim [TYPE=0..63] [SERIAL=0..65535] [BUS=0..65535]\n");
            return 2;
        }
    }
    limnoro::sim::ProbeSim sim;
    if (!sim.Open()) {
        std::fprintf(stderr, "probe_sim: %s\n", sim.ErrorString().toLocal8Bit().constData());
        return 1;
    }
    sim.SetIdentity(id);
    std::signal(SIGINT, OnSignal);
    std::signal(SIGTERM, OnSignal);
    std::printf("%s\n", sim.PortPath().toLocal8Bit().constData());
    std::fflush(stdout);
    sim.Start();
    while (!gStop)
        ::pause();
    sim.Stop();
    return 0;
}
