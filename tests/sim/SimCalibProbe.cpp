/*
 * Clears the recording state, records and log of a probe that is already set up and swaps its
 * sensors for two modules, leaving the other settings alone.
 */
#include "tests/sim/SimCalibProbe.h"

namespace limnoro::sim {

void MakeCalibProbe(SimProbe &p) {
    auto &c = p.cfg;
    // Below 2, so command 104 refuses to start until command 97 has programmed a recording.
    c.recStatus = 0;
    c.errStatus = 0;
    c.recCount = 0;
    c.accCount = 0;
    c.channelMask = 0;
    c.recName.clear();
    c.recStart = 0;
    c.ctrl.clear();
    c.growWhileRunning = false;
    p.records.clear();
    p.logItems.clear();
    SimSensor cond;
    cond.typeId = 20;
    cond.sensorId = 64;
    cond.unitId = 67;
    cond.serialId = 801;
    cond.rangeMin = 0;
    cond.rangeMax = 2000;
    cond.digits = 60000;
    cond.liveValue = 30000;
    cond.alias = "Cond";
    SimSensor temp;
    temp.typeId = 21;
    temp.sensorId = 48;
    temp.unitId = 51;
    temp.serialId = 802;
    temp.rangeMin = -5;
    temp.rangeMax = 50;
    temp.digits = 60000;
    temp.liveValue = 24000;
    temp.alias = "Temp";
    c.sensors = {cond, temp};
}

} // namespace limnoro::sim
