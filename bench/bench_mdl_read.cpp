// Reading 100,000 records from the simulated logger (build/bin/mdl_sim, XL
// firmware, on loopback): the data-read action through the client socket,
// the TCP/IP link and the receiver. The action paces itself with one 100 ms
// pause between a reply and the next request, so the floor of the read is
// 100 ms per exchange; the ratio printed is the measured time over that
// floor, and what lies above 1 is the cost of the program side, the socket
// and the logger. The files are synced as the program syncs them. Five
// rounds, each with a simulator of its own; goal: at most 1.10 in every
// round.

#include "bench/BenchChild.h"
#include "device/KVDetect.h"
#include "device/KVFiles.h"
#include "device/KVTCPIP.h"
#include "mdl/KVActionMDB.h"
#include "mdl/KVTarget_MDLV2.h"
#include "platform/KVClientSocket.h"
#include "tests/sim/MdlSim.h"

#include <benchmark/benchmark.h>

#include <QCoreApplication>
#include <QDeadlineTimer>
#include <QProcess>
#include <QTemporaryDir>
#include <QTimer>

#include <chrono>
#include <cstdio>

namespace {

constexpr int kRecords = 100000;
constexpr double kPauseS = 0.1;  // the action's pause per exchange
constexpr int kXLPktSize = 4096; // the simulated XL logger's largest packet
constexpr int kLimitMs = 900000;

using Clock = std::chrono::steady_clock;
constexpr double kGoal = 1.10;
std::vector<double> gRatios;

// Sleeps in the event loop until done or the time is up; a tick wakes it
// to look at the deadline.
bool WaitFor(const std::function<bool()> &done, int ms) {
    QDeadlineTimer dl(ms);
    QTimer tick;
    tick.start(100);
    while (!done() && !dl.hasExpired())
        QCoreApplication::processEvents(QEventLoop::WaitForMoreEvents);
    return done();
}

void BM_MdlRead100k(benchmark::State &state) {
    for (auto _ : state) {
        QProcess sim;
        sim.start(QCoreApplication::applicationDirPath() + QStringLiteral("/../bin/mdl_sim"),
                  // A read of 100,000 records takes longer than a minute; the
                  // simulated logger keeps its count for it.
                  {QStringLiteral("FW=XL"), QStringLiteral("RECORDS=%1").arg(kRecords), QStringLiteral("GROW=0")});
        if (!sim.waitForReadyRead(30000)) {
            bench::Failed("mdl_sim did not start");
            state.SkipWithError("mdl_sim did not start");
            return;
        }
        const uint16_t port = static_cast<uint16_t>(sim.readLine().trimmed().toUInt());

        TKVClientSocket socket;
        TKVTcpIp tcp;
        TKVDetect detect;
        TKVPktOUT spkt;
        TKVPktIN rpkt;
        QTimer timer;
        timer.setSingleShot(true);
        spkt.UseChecksum = rpkt.UseChecksum = true;
        spkt.STXByte = 2;
        detect.ReceivePkt = &rpkt;
        tcp.ClientSocket = socket.Socket();
        TKVAction *running = nullptr;
        int ended = 0, exchanges = 0;
        socket.OnRead = [&](TKVClientSocket *s) {
            for (char c : s->ReceiveBuf())
                detect.Detect(static_cast<uint8_t>(c));
        };
        detect.OnRsComPkt = [&](TKVDetect *) { running->ExeHandler(kEvPacket); };
        detect.OnRsComACK = [&](TKVDetect *) { running->ExeHandler(kEvAck); };
        detect.OnRsComNAK = [&](TKVDetect *) { running->ExeHandler(kEvNak); };
        QObject::connect(&timer, &QTimer::timeout, [&] { running->ExeHandler(kEvTimer); });
        auto wire = [&](TKVAction &a) {
            a.Timer = &timer;
            a.SPkt = &spkt;
            a.RPkt = &rpkt;
            a.TcpIp = &tcp;
            a.UseTcpIp = true;
            a.UseWakeUp = false;
            a.OnActionOK = [&](TKVAction *, int, int) { ended = 1; };
            a.OnActionError = [&](TKVAction *, int, int) { ended = 2; };
            a.OnActionTcpIpWrite = [&](TKVAction *, const uint8_t *, int) { ++exchanges; };
            running = &a;
        };
        socket.Host = QStringLiteral("127.0.0.1");
        socket.Port = port;
        socket.Open();
        if (!WaitFor([&] { return socket.Active(); }, 30000)) {
            bench::Failed("no connection to mdl_sim");
            state.SkipWithError("no connection to mdl_sim");
            return;
        }
        TKVTarget_MDLV2 target;
        TKVQueryMDB query;
        query.Target = &target;
        query.UseXL = true;
        wire(query);
        query.Start();
        if (!WaitFor([&] { return ended != 0; }, kLimitMs) || ended != 1) {
            bench::Failed("the query failed");
            state.SkipWithError("the query failed");
            return;
        }

        QTemporaryDir dir;
        TKVFileDTA dta;
        TKVFileLOG log;
        dta.SetPath(dir.filePath(QStringLiteral("bench.MDL")));
        log.SetPath(dir.filePath(QStringLiteral("bench.LOG")));
        TKVReadMDB read;
        read.FileDTA = &dta;
        read.FileLOG = &log;
        read.TargetMDL = &target;
        read.UseXL = true;
        read.PktSizeXL = std::min<int>(kXLPktSize, target.MAIN.iMaxMDLtoPCPktSize);
        read.StartTime = 0;
        read.StopTime = 0x7FFFFFFF;
        wire(read);
        ended = 0;
        exchanges = 0;
        int records = 0;
        read.OnActionOK = [&](TKVAction *, int, int) { ended = 1; };
        const auto t0 = Clock::now();
        read.Start();
        const bool done = WaitFor([&] { return ended != 0; }, kLimitMs);
        const double measured = std::chrono::duration<double>(Clock::now() - t0).count();
        dta.Init(target.READ.iRecSizeWithT);
        records = dta.NumOfRec();
        if (!done || ended != 1 || records != kRecords) {
            std::printf("read ended %s with %d records of %d\n", done && ended == 1 ? "OK" : "in failure", records,
                        kRecords);
            bench::Failed("the read did not complete with every record");
            state.SkipWithError("the read did not complete");
            return;
        }
        const double floor = exchanges * kPauseS;
        state.SetIterationTime(measured);
        state.counters["records"] = records;
        state.counters["exchanges"] = exchanges;
        state.counters["ratio"] = measured / floor;
        gRatios.push_back(measured / floor);
        std::printf("read of %d records (%d-byte packets, %d exchanges): %.2f s over a pacing floor of %.2f s: "
                    "ratio %.3f; peak memory of the program side %ld KiB\n",
                    records, read.PktSizeXL, exchanges, measured, floor, measured / floor, bench::PeakKiB());
        socket.Close();
        sim.terminate();
        sim.waitForFinished(10000);
    }
}

BENCHMARK(BM_MdlRead100k)->Iterations(5)->UseManualTime()->Unit(benchmark::kSecond);

} // namespace

int main(int argc, char **argv) {
    QCoreApplication app(argc, argv);
    benchmark::Initialize(&argc, argv);
    bench::PrintLoad();
    benchmark::RunSpecifiedBenchmarks();
    benchmark::Shutdown();
    bench::PrintGoal("read time / pacing floor", gRatios, kGoal, kGoal);
    bench::PrintLoad();
    return bench::Finish();
}
