// Reading 50,000 records from a probe at 115200 baud: the read action
// through the real serial driver against the simulated probe, which paces
// every byte in both directions as the line would (and answers as soon as a
// request has arrived: no turnaround of its own). Prints the ratio of the
// measured time of the data read (first data request to the probe's final
// NAK) to the time the bytes exchanged in it need on the wire; the protocol
// overhead of the program side is what lies above 1. The files are synced
// as the program syncs them. Five rounds, each with a simulator of its own;
// goal: at most 1.05 in the median and no round above 1.10.

#include "bench/BenchChild.h"
#include "device/KVActionPBB.h"
#include "device/KVFiles.h"
#include "tests/sim/SimProbeLink.h"
#include "tests/sim/SimProbePort.h"

#include <benchmark/benchmark.h>

#include <QCoreApplication>
#include <QTemporaryDir>

#include <atomic>
#include <chrono>
#include <cstdio>

namespace {

constexpr int kRecords = 50000;
constexpr uint32_t kFirstTime = 100000;
constexpr uint32_t kInterval = 60;
constexpr int kLogEvery = 500; // a log item after every 500th record
constexpr int kBaudIndex115200 = 4;
constexpr double kBitsPerByte = 10.0; // start, 8 data, stop
constexpr double kLineBps = 115200.0;
constexpr uint16_t kPktSize = 256;
constexpr int kReadLimitMs = 600000;

using Clock = std::chrono::steady_clock;
constexpr double kGoal = 1.05;
constexpr double kRoundLimit = 1.10; // no round above it
std::vector<double> gRatios;

void BM_ProbeRead50kAt115200(benchmark::State &state) {
    for (auto _ : state) {
        limnoro::sim::SimProbePort port;
        limnoro::sim::SimProbe &probe = port.Probe();
        limnoro::sim::MakeDemoProbe(probe);
        probe.cfg.growWhileRunning = false;
        probe.cfg.channelMask = 0x03; // pressure and temperature: 8-byte records
        probe.FillHistory(kRecords, kFirstTime, kInterval, kLogEvery);
        port.pace = true;

        std::atomic<int64_t> t0{0};
        std::atomic<uint64_t> in0{0}, out0{0};
        probe.onRequest = [&](int cmd) {
            if (cmd == 132 && t0 == 0) {
                t0 = Clock::now().time_since_epoch().count();
                in0 = port.bytesIn.load();
                out0 = port.bytesOut.load();
            }
        };
        if (!port.Start()) {
            bench::Failed("no simulated probe port");
            state.SkipWithError(port.Error().c_str());
            return;
        }
        limnoro::sim::SimProbeLink link;
        QString err;
        if (!link.Open(QString::fromStdString(port.Path()), &err)) {
            bench::Failed(err.toStdString());
            state.SkipWithError(err.toStdString().c_str());
            return;
        }
        int64_t t1 = 0;
        uint64_t in1 = 0, out1 = 0;
        auto nak = link.detect.OnRsComNAK;
        link.detect.OnRsComNAK = [&](TKVDetect *d) {
            if (t1 == 0) {
                t1 = Clock::now().time_since_epoch().count();
                in1 = port.bytesIn.load();
                out1 = port.bytesOut.load();
            }
            nak(d);
        };

        TKVTarget target;
        target.MAIN.iTypeID = probe.cfg.typeId;
        target.MAIN.iVersion = probe.cfg.version;
        target.READ.iRecSize = probe.cfg.RecSize();
        target.READ.iRecSizeWithT = static_cast<uint16_t>(probe.cfg.RecSize() + 4);
        QTemporaryDir dir;
        TKVFileDTA dta;
        TKVFileLOG log;
        dta.SetPath(dir.filePath(QStringLiteral("bench.KDL")));
        log.SetPath(dir.filePath(QStringLiteral("bench.LOG")));
        TKVReadPBB read;
        read.LimnTarget = &target;
        read.FileDTA = &dta;
        read.FileLOG = &log;
        read.Credit = 6;
        read.MaxBaud = kBaudIndex115200;
        read.PktSize = kPktSize;

        const auto start = Clock::now();
        const auto end = link.Run(read, kReadLimitMs);
        const double whole = std::chrono::duration<double>(Clock::now() - start).count();
        if (end != limnoro::sim::SimProbeLink::End::OK || read.Count != kRecords || t0 == 0 || t1 == 0) {
            bench::Failed("the read did not complete");
            state.SkipWithError("the read did not complete");
            return;
        }
        const double measured = static_cast<double>(t1 - t0) * Clock::period::num / Clock::period::den;
        const uint64_t bytes = (in1 - in0) + (out1 - out0);
        const double wire = static_cast<double>(bytes) * kBitsPerByte / kLineBps;
        const double ratio = measured / wire;
        state.SetIterationTime(measured);
        state.counters["records"] = read.Count;
        state.counters["bytes"] = static_cast<double>(bytes);
        state.counters["wire_s"] = wire;
        state.counters["read_s"] = measured;
        state.counters["ratio"] = ratio;
        gRatios.push_back(ratio);
        std::printf("read of %d records: %.2f s for %llu bytes that need %.2f s at 115200 baud: ratio %.3f "
                    "(whole action with wake-up and speed switches %.2f s)\n",
                    read.Count, measured, static_cast<unsigned long long>(bytes), wire, ratio, whole);
        link.Close();
        port.StopPort();
    }
}

BENCHMARK(BM_ProbeRead50kAt115200)->Iterations(5)->UseManualTime()->Unit(benchmark::kSecond);

} // namespace

int main(int argc, char **argv) {
    QCoreApplication app(argc, argv);
    benchmark::Initialize(&argc, argv);
    bench::PrintLoad();
    benchmark::RunSpecifiedBenchmarks();
    benchmark::Shutdown();
    bench::PrintGoal("read time / wire time", gRatios, kGoal, kRoundLimit);
    bench::PrintLoad();
    return bench::Finish();
}
