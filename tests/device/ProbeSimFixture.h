#pragma once
// A simulated probe behind a pseudo-terminal and the program side of the
// link, wired as a device window wires them; for the end-to-end tests of the
// probe actions.

#include "device/KVActionPBB.h"
#include "device/KVTarget.h"
#include "tests/common/TestEnv.h"
#include "tests/sim/SimProbeLink.h"
#include "tests/sim/SimProbePort.h"

#include <gtest/gtest.h>

#include <QByteArray>
#include <QFile>

namespace limnoro::test {

// A KVP10-like probe (type 9, baud switch, alarm option) with a pressure, a
// temperature, a conductivity sensor and a 4-20 mA input, recording all four
// every 60 s, with 300 records and a log item of each kind in between.
inline void DefaultProbe(sim::SimProbe &p, int records = 300)
{
    using sim::SimSensor;
    auto &c = p.cfg;
    c.typeId = 9;
    c.serialId = 0x3A21;
    c.busId = 4;
    c.typeIdAdd = 0;
    c.version = 9100;
    c.hwOpt1 = 0x21;
    c.hwOpt2 = 0;
    c.recStatus = 5;
    c.recCount = 12;
    c.accCount = 40;
    c.growWhileRunning = false;
    auto sensor = [](uint8_t id, uint8_t unit, uint16_t serial, int32_t lo, int32_t hi) {
        SimSensor s;
        s.sensorId = id;
        s.unitId = unit;
        s.serialId = serial;
        s.typeId = 20;
        s.digits = 60000;
        s.rangeMin = lo;
        s.rangeMax = hi;
        s.baseCalDate = 0x5A0C;
        s.userCalDate = 0x5B01;
        s.outUnitId = 36;
        s.displayFormat = 0x63;
        s.liveValue = 30000 + serial;
        return s;
    };
    c.sensors = {sensor(16, 18, 701, 0, 200), sensor(48, 51, 702, -5, 50), sensor(64, 67, 703, 0, 2000),
                 sensor(225, 153, 704, 4, 20)};
    c.sensors[0].alias = "Level";
    c.sensors[0].calcUnit[0] = 33;
    c.sensors[0].calcUnit[1] = 33;
    c.sensors[0].calcParam[0] = 1500;
    c.sensors[0].calcParam[1] = 4200;
    c.sensors[0].alarmUnit = 36;
    c.sensors[0].alarmOptions = 0x0F;
    c.sensors[0].alarmLow = 100;
    c.sensors[0].alarmHigh = 5000;
    c.sensors[0].repMode = 1;
    c.sensors[0].repTime = 600;
    c.sensors[0].alarmState = 0x10;
    c.sensors[0].alarmStateTime = 123456;
    c.sensors[1].alias = "Temp";
    c.sensors[1].hasCalc = false;
    c.sensors[1].hasAlarm = false;
    c.sensors[2].alias = "Cond";
    c.sensors[2].alarmUnit = 67;
    c.sensors[2].alarmOptions = 0x02;
    c.sensors[2].alarmHigh = 1500;
    c.sensors[3].alias = "Pump";
    c.sensors[3].aliasMin = 0;
    c.sensors[3].aliasMax = 5000;
    c.sensors[3].aliasUnit = "m3/h";
    c.sensors[3].hasAlarm = false;
    c.recUser = 0x4B4C;
    c.recOptions = 0x02;
    c.channelMask = 0x0F;
    c.recName = "Autumn run";
    sim::SimCtrlEntry e;
    e.kind = 1;
    e.user = 0x4B4C;
    e.start = 100000;
    e.stop = 0x7FFFFFFF;
    e.name = "Every minute";
    e.delta = 60;
    c.ctrl = {e};
    c.gokUnit = 36;
    c.rokUnit = 36;
    c.gok = 120500;
    c.rok = 121300;
    c.density = 999700;
    c.tsName = "North field";
    c.mpName = "Well 12";
    c.angle = 150;
    c.alarmOutMode = 1;
    c.pulseWidth = 4000;
    c.lastAccess = 90000;
    if (records > 0) p.FillHistory(records, 100000, 60, 7);
}

class ProbeSimTest : public ::testing::Test {
protected:
    void SetUp() override
    {
        DefaultProbe(port.Probe(), records);
        ASSERT_TRUE(port.Start()) << port.Error();
        QString err;
        ASSERT_TRUE(link.Open(QString::fromStdString(port.Path()), &err)) << err.toStdString();
    }
    void TearDown() override
    {
        link.Close();
        port.StopPort();
    }

    // Fills the image the way a connected program has it: a full query.
    bool Query(int maxBaud = 0)
    {
        TKVQueryPBB q;
        q.Target = &target;
        q.Credit = 2;
        q.MaxBaud = maxBaud;
        q.ReqTypeID.set(port.Probe().cfg.typeId);
        return link.Run(q, 60000) == sim::SimProbeLink::End::OK;
    }

    static QByteArray FileBytes(const QString &path)
    {
        QFile f(path);
        return f.open(QIODevice::ReadOnly) ? f.readAll() : QByteArray();
    }
    static QByteArray Bytes(const std::vector<uint8_t> &v, size_t from = 0)
    {
        return from >= v.size() ? QByteArray()
                                : QByteArray(reinterpret_cast<const char *>(v.data() + from), static_cast<int>(v.size() - from));
    }

    int records = 300;
    IsolatedHome home;
    sim::SimProbePort port;
    sim::SimProbeLink link;
    TKVTarget target;
};

} // namespace limnoro::test
