// mdl_sim: a simulated multi data logger on a loopback TCP port, for trying
// the programs by hand. Prints the port and serves until interrupted.
//   mdl_sim FW=CLASSIC|XL|V3 [PORT=n] [SERIAL=n] [RECORDS=n] [AI=n DI=n PB=n] [GROW=0|1]
// GROW=0 keeps the running recording from adding its record a minute, so a
// read of a long recording finds the count it was started with.

#include "tests/sim/MdlSimServer.h"

#include <QCoreApplication>

#include <csignal>
#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <vector>

namespace {
constexpr long kMaxRecords = 1000000;

bool Arg(const char *arg, const char *key, long &value) {
    const size_t n = std::strlen(key);
    if (std::strncmp(arg, key, n) != 0)
        return false;
    char *end = nullptr;
    value = std::strtol(arg + n, &end, 0);
    return end && end != arg + n && *end == '\0';
}

void OnSignal(int) { QCoreApplication::quit(); }
} // namespace

// The demo logger's desktop is made for the tests (overlapping elements,
// colour numbers 1..5). Started by hand, the logger shows what a field
// logger would: a page with the probes' sensors and one with the inputs,
// panels one under the other in the program's default colours.
void FieldDesktop(limnoro::sim::MdlSimConfig &c) {
    struct Item {
        uint8_t group, idx, sub;
        const char *header;
    };
    const std::vector<std::vector<Item>> pages = {
        {{4, 0, 0, "Pegel P1"}, {4, 0, 1, "Temp. P1"}, {4, 1, 0, "Pegel P2"}, {4, 1, 2, "Leitf. P2"}},
        {{1, 0, 0, "AI 1"}, {1, 1, 0, "AI 2"}, {2, 0, 0, "Pumpe"}}};
    const char *names[] = {"Brunnen", "Eingaenge"};
    for (size_t p = 0; p < c.pages.size(); ++p) {
        limnoro::sim::MdlSimPage &pg = c.pages[p];
        pg = limnoro::sim::MdlSimPage{};
        if (p >= pages.size())
            continue;
        pg.visible = true;
        pg.name = names[p];
        size_t k = 0;
        for (const Item &it : pages[p]) {
            if ((it.group == 4 && (it.idx >= c.numPB || it.sub >= c.pbSlots[it.idx].sensors.size())) ||
                (it.group == 1 && it.idx >= c.ai.size()) || (it.group == 2 && it.idx >= c.di.size()))
                continue;
            limnoro::sim::MdlSimDeskElem &e = pg.elems[k];
            e.group = it.group;
            e.groupIdx = it.idx;
            e.groupSubIdx = it.sub;
            e.top = static_cast<uint16_t>(16 + 64 * k);
            e.left = 16;
            e.len = 6;
            e.prec = 2;
            // Levels in metres, the other sensors in their own display unit.
            if (it.group == 4)
                e.unitId = it.sub == 0 ? 36 : c.pbSlots[it.idx].sensors[it.sub].viewUnitId;
            e.header = it.header;
            e.colors = {0x0080FFu, 0x000000u, 0xFFFFFFu, 0x000000u, 0xFF0000u, 0xFFFFFFu};
            ++k;
        }
    }
}

int main(int argc, char **argv) {
    QCoreApplication app(argc, argv);
    using limnoro::sim::MdlFirmware;
    MdlFirmware fw = MdlFirmware::Classic;
    bool haveFw = false;
    long port = 0, serial = -1, records = 1440, ai = 4, di = 3, pb = 3, grow = 1;
    bool ok = true;
    for (int i = 1; i < argc && ok; ++i) {
        long v = 0;
        const char *a = argv[i];
        if (!std::strcmp(a, "FW=CLASSIC"))
            fw = MdlFirmware::Classic, haveFw = true;
        else if (!std::strcmp(a, "FW=XL"))
            fw = MdlFirmware::XL, haveFw = true;
        else if (!std::strcmp(a, "FW=V3"))
            fw = MdlFirmware::V3, haveFw = true;
        else if (Arg(a, "PORT=", v) && v >= 0 && v <= 65535)
            port = v;
        else if (Arg(a, "SERIAL=", v) && v >= 0 && v <= 65535)
            serial = v;
        else if (Arg(a, "RECORDS=", v) && v >= 0 && v <= kMaxRecords)
            records = v;
        else if (Arg(a, "AI=", v) && v >= 0 && v <= 32)
            ai = v;
        else if (Arg(a, "DI=", v) && v >= 0 && v <= 32)
            di = v;
        else if (Arg(a, "PB=", v) && v >= 0 && v <= 8)
            pb = v;
        else if (Arg(a, "GROW=", v) && (v == 0 || v == 1))
            grow = v;
        else
            ok = false;
    }
    if (!ok || !haveFw) {
        std::fprintf(stderr,
                     "usage: mdl_sim FW=CLASSIC|XL|V3 [PORT=0..65535] [SERIAL=0..65535] "
                     "[RECORDS=0..%ld] [AI=0..32 DI=0..32 PB=0..8] [GROW=0|1]\n",
                     kMaxRecords);
        return 2;
    }
    limnoro::sim::MdlSimServer server;
    limnoro::sim::MakeDemoLogger(server.sim, fw, int(ai), int(di), int(pb), int(records));
    if (serial >= 0)
        server.sim.cfg.serialId = static_cast<uint16_t>(serial);
    server.sim.cfg.growWhileRunning = grow != 0;
    FieldDesktop(server.sim.cfg);
    if (!server.Listen(static_cast<uint16_t>(port))) {
        std::fprintf(stderr, "mdl_sim: cannot listen: %s\n", qPrintable(server.Error()));
        return 1;
    }
    std::signal(SIGINT, OnSignal);
    std::signal(SIGTERM, OnSignal);
    std::printf("%u\n", server.Port());
    std::fflush(stdout);
    return app.exec();
}
