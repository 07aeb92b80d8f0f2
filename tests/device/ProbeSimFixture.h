#pragma once
// A simulated probe behind a pseudo-terminal and the program side of the
// link, wired as a device window wires them; for the end-to-end tests of the
// probe actions.

#include "device/KVActionPBB.h"
#include "device/KVFiles.h"
#include "device/KVTarget.h"
#include "tests/common/TestEnv.h"
#include "tests/sim/SimProbeLink.h"
#include "tests/sim/SimProbePort.h"

#include <gtest/gtest.h>

#include <QByteArray>
#include <QFile>

namespace limnoro::test {

// The demonstration probe of the simulator with 300 records from device
// time 100000 on, 60 s apart, and a log item of each kind in between.
inline void DefaultProbe(sim::SimProbe &p, int records = 300) {
    sim::MakeDemoProbe(p);
    p.cfg.growWhileRunning = false;
    if (records > 0)
        p.FillHistory(records, 100000, 60, 7);
}

// A read action with its data and log file (<name>.KDL, <name>.LOG in the
// test's home), filling them from the image of `target`.
struct ReadRig {
    ReadRig(IsolatedHome &home, TKVTarget &target, const QString &name) {
        dta.SetPath(home.path(name + QStringLiteral(".KDL")));
        log.SetPath(home.path(name + QStringLiteral(".LOG")));
        read.LimnTarget = &target;
        read.FileDTA = &dta;
        read.FileLOG = &log;
        read.Credit = 6;
    }
    TKVFileDTA dta;
    TKVFileLOG log;
    TKVReadPBB read;
};

class ProbeSimTest : public ::testing::Test {
protected:
    void SetUp() override {
        DefaultProbe(port.Probe(), records);
        ASSERT_TRUE(port.Start()) << port.Error();
        QString err;
        ASSERT_TRUE(link.Open(QString::fromStdString(port.Path()), &err)) << err.toStdString();
    }
    void TearDown() override {
        link.Close();
        port.StopPort();
    }

    // Fills the image the way a connected program has it: a full query.
    bool Query(int maxBaud = 0) { return Query(target, maxBaud); }
    // The same query into another image.
    bool Query(TKVTarget &aInto, int maxBaud = 0) {
        TKVQueryPBB q;
        q.Target = &aInto;
        q.Credit = 2;
        q.MaxBaud = maxBaud;
        q.ReqTypeID.set(port.Snapshot().cfg.typeId);
        return link.Run(q, 60000) == sim::SimProbeLink::End::OK;
    }

    static QByteArray FileBytes(const QString &path) {
        QFile f(path);
        return f.open(QIODevice::ReadOnly) ? f.readAll() : QByteArray();
    }
    static QByteArray Bytes(const std::vector<uint8_t> &v, size_t from = 0) {
        return from >= v.size()
                   ? QByteArray()
                   : QByteArray(reinterpret_cast<const char *>(v.data() + from), static_cast<int>(v.size() - from));
    }

    int records = 300;
    IsolatedHome home;
    sim::SimProbePort port;
    sim::SimProbeLink link;
    TKVTarget target;
};

} // namespace limnoro::test
