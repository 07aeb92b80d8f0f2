#pragma once
// The probe program against the simulated probe through the real serial
// driver (tests/sim/SimProbeProgramFixture.h): a KVL30 #200 with the demo
// sensors and a recorded history.

#include "programs/probe/MainUnit.h"
#include "tests/sim/SimProbeProgramFixture.h"

namespace probe_test {

using namespace Probe;
namespace sim = limnoro::sim;

inline constexpr int kFixtureWaitMs = 30000; // generous: CI runs loaded

class ProbeProgram : public sim::SimProbeProgram<TMainForm> {
protected:
    void MakeProbe(sim::SimProbe &p) override {
        sim::MakeDemoProbe(p);
        p.cfg.typeId = 3;
        p.cfg.serialId = 200;
        p.cfg.growWhileRunning = false;
        FillRecentHistory(p, kRecords);
    }

    bool WaitConnected() { return SimProbeProgram::WaitConnected(kFixtureWaitMs); }

    static constexpr int kRecords = 300;
};

} // namespace probe_test
