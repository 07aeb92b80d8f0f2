// Reading 50,000 records from a Pellam probe at 115200 baud through the read
// dialog of the Pellam program, against the simulated Pellam probe that
// paces every byte in both directions as the line would, through the real
// serial driver. The same read by the bare read action (no dialog, no
// progress display) is the other side; both read the same records with the
// same packet size, each in a child process of its own (its own peak
// memory), timed alternately: round 1 is the cold one, the median of the
// others the warm one. The simulated probe runs a firmware with the speed
// switch (the Pellam preset's firmware stays at 9600 baud). Each side's
// time runs from the first data request to the end of the read, and is
// compared with the time the bytes exchanged in it need on the wire (10
// bits a byte at 115200 baud); the goal is at most 1.15 for the dialog. Usage: bench_pellam_read [--rounds=N]

#include "base/KVComPorts.h"
#include "base/KVMessageBox.h"
#include "base/KVTrace.h"
#include "bench/BenchChild.h"
#include "device/KVActionPBB.h"
#include "device/KVFiles.h"
#include "tests/sim/SimProbeLink.h"
#include "tests/sim/SimProbePort.h"
#include "views/KVReadDlg.h"

#include <benchmark/benchmark.h>

#include <QApplication>
#include <QTemporaryDir>

#include <atomic>
#include <chrono>
#include <cstdio>

namespace {

constexpr int kRecords = 50000;
constexpr uint32_t kFirstTime = 100000;
constexpr uint32_t kInterval = 60;
constexpr int kBaudIndex115200 = 4;
constexpr double kBitsPerByte = 10.0; // start, 8 data, stop
constexpr double kLineBps = 115200.0;
constexpr uint16_t kPktSize = 256;
constexpr int kReadLimitMs = 600000;
constexpr int kFirstDataRequest = 132;

using Clock = std::chrono::steady_clock;

// The paced Pellam probe holding kRecords records, and the counters at the
// first data request.
struct Probe {
    limnoro::sim::SimProbePort port;
    std::atomic<int64_t> t0{0};
    std::atomic<uint64_t> in0{0}, out0{0};
    bool Start() {
        limnoro::sim::SimProbe &p = port.Probe();
        limnoro::sim::MakePellamProbe(p);
        // The firmware of the Pellam preset keeps 9600 baud; a firmware
        // from 9000 on takes the speed switch to 115200.
        p.cfg.version = 9100;
        p.cfg.growWhileRunning = false;
        p.cfg.flags |= 0x01;
        p.FillHistory(kRecords, kFirstTime, kInterval, 0);
        port.pace = true;
        p.onRequest = [this](int cmd) {
            if (cmd == kFirstDataRequest && t0 == 0) {
                t0 = Clock::now().time_since_epoch().count();
                in0 = port.bytesIn.load();
                out0 = port.bytesOut.load();
            }
        };
        return port.Start();
    }
    // Time since the first data request, and the wire time of the bytes
    // exchanged since.
    void Finish(bench::Measured &m, int aCount) {
        const int64_t t1 = Clock::now().time_since_epoch().count();
        const uint64_t bytes = (port.bytesIn.load() - in0) + (port.bytesOut.load() - out0);
        m.seconds = double(t1 - t0) * Clock::period::num / Clock::period::den;
        m.seconds2 = double(bytes) * kBitsPerByte / kLineBps;
        m.check = uint64_t(aCount);
        port.StopPort();
    }
};

void PrepareTarget(TKVTarget &t, const limnoro::sim::SimProbe &p) {
    t.MAIN.iTypeID = p.cfg.typeId;
    t.MAIN.iVersion = p.cfg.version;
    t.MAIN.iSerialID = p.cfg.serialId;
    t.READ.iRecSize = p.cfg.RecSize();
    t.READ.iRecSizeWithT = uint16_t(p.cfg.RecSize() + 4);
}

// The read dialog as the program opens it.
void ReadByDialog(bench::Measured &m) {
    Probe probe;
    if (!probe.Start())
        return;
    StoreComPortPath(QStringLiteral("COM1"), QString::fromStdString(probe.port.Path()));
    TKVTarget target;
    PrepareTarget(target, probe.port.Probe());
    TKVTrace trace;
    QTemporaryDir dir;
    TKVFileDTA dta;
    TKVFileLOG log;
    dta.SetPath(dir.filePath(QStringLiteral("bench.KDL")));
    log.SetPath(dir.filePath(QStringLiteral("bench.LOG")));
    TReadDlgForm dlg(target, &trace, nullptr, TReadDlgWording::Pellam());
    dlg.ReadPB.FileDTA = &dta;
    dlg.ReadPB.FileLOG = &log;
    dlg.ReadPB.MaxBaud = kBaudIndex115200;
    dlg.ReadPB.PktSize = kPktSize;
    TKVPktOUT identity;
    identity.SerialID = uint16_t(probe.port.Probe().cfg.serialId);
    identity.TypeID = probe.port.Probe().cfg.typeId;
    const int result = dlg.Execute(QStringLiteral("COM1"), identity);
    probe.Finish(m, result == mrOk ? dlg.ReadPB.Count : -1);
}

// The read action alone on the same line.
void ReadByAction(bench::Measured &m) {
    Probe probe;
    if (!probe.Start())
        return;
    limnoro::sim::SimProbeLink link;
    if (!link.Open(QString::fromStdString(probe.port.Path())))
        return;
    TKVTarget target;
    PrepareTarget(target, probe.port.Probe());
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
    const auto end = link.Run(read, kReadLimitMs);
    link.Close();
    probe.Finish(m, end == limnoro::sim::SimProbeLink::End::OK ? read.Count : -1);
}

void Print(const bench::Side &s) {
    bench::PrintSide(s);
    std::vector<double> ratios;
    for (const bench::Measured &m : s.rounds)
        if (m.seconds2 > 0)
            ratios.push_back(m.seconds / m.seconds2);
    std::printf("  %-34s records %llu, wire time %.2f s, ratio to the wire: cold %.3f, warm %.3f\n", s.name.c_str(),
                static_cast<unsigned long long>(s.rounds.empty() ? 0 : s.rounds.front().check), s.MedianSeconds2(),
                ratios.empty() ? 0.0 : ratios.front(),
                ratios.size() > 1 ? bench::Median(std::vector<double>(ratios.begin() + 1, ratios.end()))
                                  : (ratios.empty() ? 0.0 : ratios.front()));
}

void BM_PellamRead50kAt115200(benchmark::State &state, int rounds) {
    for (auto _ : state) {
        bench::Side dialog{"read dialog", nullptr, {}, ReadByDialog};
        bench::Side action{"read action alone", nullptr, {}, ReadByAction};
        bench::Alternate({&dialog, &action}, rounds);
        bench::PrintLoad();
        Print(dialog);
        Print(action);
        const bool same = dialog.Ok() && action.Ok() && dialog.rounds.front().check == uint64_t(kRecords) &&
                          action.rounds.front().check == uint64_t(kRecords);
        if (!same) {
            bench::Failed("a read did not complete or the sides read different records");
            state.SkipWithError("a read did not complete or the sides read different records");
            return;
        }
        bench::PrintGoal("dialog: time / wire time", bench::RoundOwnRatios(dialog), 1.15);
        if (const auto r = bench::RoundOwnRatios(dialog); !r.empty())
            std::printf("%-44s %6.3f  (round 1, for information)\n", "  cold round", r.front());
        bench::PrintGoal("dialog / action alone", bench::RoundRatios(dialog, action), 1.15);
        state.SetIterationTime(dialog.Warm());
        state.counters["ratio_warm"] = dialog.Warm() / dialog.MedianSeconds2();
        state.counters["peak_MiB"] = dialog.PeakMiB();
    }
}

} // namespace

int main(int argc, char **argv) {
    if (!qEnvironmentVariableIsSet("QT_QPA_PLATFORM"))
        qputenv("QT_QPA_PLATFORM", "offscreen");
    const int rounds = bench::Rounds(argc, argv);
    // Settings of a throw-away home: the port mapping is written there.
    QTemporaryDir home;
    qputenv("XDG_CONFIG_HOME", home.path().toLocal8Bit());
    QApplication app(argc, argv);
    benchmark::RegisterBenchmark("BM_PellamRead50kAt115200", BM_PellamRead50kAt115200, rounds)
        ->Iterations(1)
        ->UseManualTime()
        ->Unit(benchmark::kSecond);
    benchmark::Initialize(&argc, argv);
    benchmark::RunSpecifiedBenchmarks();
    benchmark::Shutdown();
    return bench::Finish();
}
