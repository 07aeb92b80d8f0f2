// The logger session without a window, against the simulated logger through
// the real socket: what each firmware is asked when the session connects
// and polls, the command jobs' requests, a read whose reply is lost and a
// read the logger's disconnect breaks off.

#include "base/KVTrace.h"
#include "device/KVFiles.h"
#include "mdl/KVLoggerSession.h"
#include "mdl/KVMake_MDLV2.h"
#include "tests/common/InOrder.h"
#include "tests/common/TestEnv.h"
#include "tests/mdl/MdlTestUtil.h"
#include "tests/sim/MdlSimServer.h"

#include <QDir>
#include <QFile>
#include <QFileInfo>
#include <QTest>

#include <gtest/gtest.h>

#include <algorithm>
#include <vector>

using limnoro::sim::MdlFault;
using limnoro::sim::MdlFirmware;
using namespace LoggerJobs;
using namespace MDLV2;

namespace {

constexpr int kWaitMs = 120000; // generous: the machine may be loaded
constexpr uint32_t kReadToEnd = 0x7FFFFFFF;

struct SessionRig {
    limnoro::sim::MdlSimServer server;
    TKVTrace trace;
    TKVLoggerSession s{&trace};
    int queries = 0, values = 0, statuses = 0, cmds = 0, cmdErrors = 0, disconnects = 0;
    int readEnd = 0; // 1 OK, 2 error or cancel

    explicit SessionRig(MdlFirmware fw, int records = 30) {
        limnoro::sim::MakeDemoLogger(server.sim, fw, 2, 2, 2, records);
        server.sim.cfg.growWhileRunning = false;
        EXPECT_TRUE(server.Listen());
        // What the window does with the results: the queue goes on.
        const auto next = [this](int &aCount) {
            return [this, &aCount](TKVAction *, int, int) {
                ++aCount;
                s.ExecMD.SignalOK();
            };
        };
        s.QueryMD.OnActionOK = next(queries);
        s.ValueMD.OnActionOK = next(values);
        s.StatusMD.OnActionOK = next(statuses);
        s.OnCmdOK = [this] {
            ++cmds;
            s.ExecMD.SignalOK();
        };
        s.OnCmdError = [this] {
            ++cmdErrors;
            s.ExecMD.SignalOK();
        };
        s.ClientSocket.OnConnect = [this](TKVClientSocket *) { s.TimExec.start(); };
        s.ClientSocket.OnDisconnect = [this](TKVClientSocket *) { ++disconnects; };
        s.CurrentUser = [] { return QStringLiteral("AB"); };
    }
    bool Open() {
        s.Open(QStringLiteral("127.0.0.1"), server.Port(), 0, 0);
        return QTest::qWaitFor([&] { return queries == 1; }, kWaitMs);
    }
    size_t mark = 0;
    void Mark() { mark = server.sim.received.size(); }
    std::vector<int> Since() const {
        std::vector<int> out;
        for (size_t i = mark; i < server.sim.received.size(); ++i)
            out.push_back(server.sim.received[i].first);
        return out;
    }
    // The commands came in this order (others may lie between them).
    ::testing::AssertionResult InOrder(const std::vector<int> &aCmds) const {
        return limnoro::test::InOrder(Since(), aCmds);
    }
};

struct ReadFiles {
    limnoro::test::IsolatedHome home;
    TKVFileDTA dta;
    TKVFileLOG log;
    ReadFiles() {
        QDir().mkpath(home.path("rec"));
        dta.SetPath(home.path("rec/ACTUAL.MDL"));
        log.SetPath(home.path("rec/ACTUAL.LOG"));
    }
};

QByteArray Bytes(const std::vector<uint8_t> &v) {
    return QByteArray(reinterpret_cast<const char *>(v.data()), qsizetype(v.size()));
}

// The session's read, queued as the window queues it.
void QueueRead(SessionRig &rig, ReadFiles &files) {
    TKVReadMDB &r = rig.s.ReadMD;
    r.FileDTA = &files.dta;
    r.FileLOG = &files.log;
    r.StartTime = r.fFrom = 0;
    r.StopTime = r.fTo = kReadToEnd;
    r.UseXL = false;
    r.OnActionOK = [&rig](TKVAction *, int, int) {
        rig.readEnd = 1;
        rig.s.ExecMD.SignalOK();
    };
    r.OnActionError = r.OnActionCancel = [&rig](TKVAction *, int, int) {
        rig.readEnd = 2;
        rig.s.ExecMD.SignalOK();
    };
    rig.s.ExecMD.OnRead = [&rig](TKVExecMDB *, int32_t, int32_t) { rig.s.ReadMD.Start(); };
    rig.s.ExecMD.Insert(kJobRead);
}

} // namespace

TEST(LoggerSession, EachFirmwareIsQueriedAndPolledWithItsOwnRequests) {
    struct Case {
        const char *name;
        MdlFirmware fw;
        int firstGroup; // the first request after the modem settings
        std::vector<int> value, status;
    };
    const Case cases[] = {
        {"classic", MdlFirmware::Classic, kCmdAIDef, {kCmdValuesAI}, {kCmdStatus}},
        {"XL", MdlFirmware::XL, kCmdAIConfigXL, {kCmdValuesAll}, {kCmdStatus}},
        {"V3", MdlFirmware::V3, kCmdAIConfigV3, {kCmdValuesV3}, {kCmdStatusV3}},
    };
    for (const Case &c : cases) {
        SCOPED_TRACE(c.name);
        SessionRig rig(c.fw);
        ASSERT_TRUE(rig.Open());
        EXPECT_TRUE(rig.InOrder({kCmdIdentify, kCmdModem, c.firstGroup}));
        EXPECT_EQ(rig.s.MDL.MAIN.iSerialID, rig.server.sim.cfg.serialId);
        EXPECT_EQ(rig.s.MDL.MAIN.bV3xx, c.fw == MdlFirmware::V3);

        rig.Mark();
        rig.s.ExecMD.Insert(kJobValue);
        rig.s.ExecMD.Insert(kJobStatus);
        ASSERT_TRUE(QTest::qWaitFor([&] { return rig.values == 1 && rig.statuses == 1; }, kWaitMs));
        EXPECT_TRUE(rig.InOrder(c.value));
        EXPECT_TRUE(rig.InOrder(c.status));

        // A command job: the request the session builds, after the
        // probe's measuring point was prepared.
        rig.Mark();
        rig.s.PBIndex = 0;
        rig.s.MDL.PB[0].WRITE = rig.s.MDL.PB[0].READ;
        rig.s.MDL.PB[0].WRITE.Name = QStringLiteral("BRUNNEN 9");
        rig.s.ExecMD.Insert(kJobPrbOptionWritePBi8144);
        rig.s.ExecMD.Insert(kJobPrbOptionReadPBI8144);
        ASSERT_TRUE(QTest::qWaitFor([&] { return rig.cmds + rig.cmdErrors == 2; }, kWaitMs));
        EXPECT_EQ(rig.cmdErrors, 0);
        const bool v3 = c.fw == MdlFirmware::V3;
        EXPECT_TRUE(rig.InOrder({v3 ? kCmdPrbOptWriteV3 : kCmdPrbOptWrite, v3 ? kCmdPrbOptReadV3 : kCmdPrbOptRead}));
        EXPECT_EQ(rig.server.sim.cfg.pbSlots[0].name, "BRUNNEN 9");
    }
}

TEST(LoggerSession, CommandJobsSendTheirRequests) {
    SessionRig rig(MdlFirmware::V3);
    ASSERT_TRUE(rig.Open());
    std::vector<int> started;
    rig.s.OnCmdStart = [&started](int aJob) { started.push_back(aJob); };
    rig.Mark();
    rig.s.UserText = QStringLiteral("Pumpe an");
    const uint32_t later = rig.server.sim.Now() + 3600;
    for (int job : {int(kJobUserText), int(kJobRecSuspend)})
        rig.s.ExecMD.Insert(job);
    rig.s.ExecMD.Insert(kJobRecStart, int32_t(later));
    rig.s.ExecMD.Insert(kJobControlClear);
    ASSERT_TRUE(QTest::qWaitFor([&] { return rig.cmds + rig.cmdErrors == 4; }, kWaitMs));
    EXPECT_EQ(rig.cmdErrors, 0);
    EXPECT_EQ(started, (std::vector<int>{kJobUserText, kJobRecSuspend, kJobRecStart, kJobControlClear}));
    EXPECT_TRUE(rig.InOrder({kCmdUserText, kCmdRecSuspend, kCmdRecStart, kCmdCtrlClear}));
    // The logger took them: the text in its log, waiting for the start
    // asked for, then paused again with its jobs deleted.
    const auto &log = rig.server.sim.cfg.log;
    EXPECT_TRUE(std::any_of(log.begin(), log.end(), [](const auto &it) { return it.what == 2; }));
    EXPECT_EQ(rig.server.sim.cfg.recStatus, 6);
    EXPECT_TRUE(rig.server.sim.cfg.ctrl.empty());
}

// A reply lost on the way: the read asks again after its time-out and
// ends with the whole store, every record once.
TEST(LoggerSession, ALostReplyIsAskedAgainAndNoRecordTwice) {
    SessionRig rig(MdlFirmware::Classic, 400);
    ASSERT_TRUE(rig.Open());
    ReadFiles files;
    rig.server.sim.faults.push_back({kCmdReadNext, MdlFault::Silence, 1});
    QueueRead(rig, files);
    ASSERT_TRUE(QTest::qWaitFor([&] { return rig.readEnd != 0; }, kWaitMs));
    EXPECT_EQ(rig.readEnd, 1);
    EXPECT_TRUE(rig.server.sim.faults.empty()); // the reply was lost indeed
    EXPECT_EQ(mdltest::readAll(files.dta.Path()), Bytes(rig.server.sim.records));
    // The queue goes on with the next job on the same connection.
    rig.s.ExecMD.Insert(kJobValue);
    ASSERT_TRUE(QTest::qWaitFor([&] { return rig.values == 1; }, kWaitMs));
    EXPECT_EQ(rig.disconnects, 0);
}

TEST(LoggerSession, ADisconnectMidReadKeepsWholeRecords) {
    SessionRig rig(MdlFirmware::Classic, 400);
    ASSERT_TRUE(rig.Open());
    ReadFiles files;
    rig.server.sim.faults.push_back({kCmdReadNext, MdlFault::Disconnect, 1});
    QueueRead(rig, files);
    ASSERT_TRUE(QTest::qWaitFor([&] { return rig.disconnects > 0; }, kWaitMs));
    // As the window does on a disconnect: the session stops and closes.
    rig.s.StopActions();
    rig.s.Close();
    EXPECT_EQ(rig.s.ExecMD.NumOfItem, 0);
    EXPECT_FALSE(rig.s.TimExec.isActive());
    const QByteArray part = mdltest::readAll(files.dta.Path());
    const int rs = rig.server.sim.RecSizeWithT();
    ASSERT_GT(part.size(), 0);
    EXPECT_EQ(part.size() % rs, 0);
    EXPECT_EQ(part, Bytes(rig.server.sim.records).left(part.size()));

    // Connected again, the session queries anew.
    rig.queries = 0;
    ASSERT_TRUE(rig.Open());
}

TEST(LoggerSession, FileJobsCopyTheLoggersLogAndRecordList) {
    SessionRig rig(MdlFirmware::V3);
    ASSERT_TRUE(rig.Open());
    limnoro::test::IsolatedHome home;
    rig.s.MdlLogDest = home.path("MDL001.LOG");
    rig.s.RecordXmlDest = home.path("REC001.XML");
    rig.s.PktSizeXL = [] { return uint16_t(256); };
    std::vector<QString> jobs;
    int starts = 0, ends = 0, failures = 0;
    rig.s.OnJob = [&jobs](const QString &aName) { jobs.push_back(aName); };
    rig.s.OnFileReadStart = [&starts](TKVFileReadMDB &) { ++starts; };
    for (TKVFileReadMDB *f : {&rig.s.FileReadMdlLogMD, &rig.s.FileReadRecordXmlMD}) {
        f->OnActionOK = [&](TKVAction *, int, int) {
            ++ends;
            rig.s.ExecMD.SignalOK();
        };
        f->OnActionError = f->OnActionCancel = [&](TKVAction *, int, int) {
            ++ends;
            ++failures;
            rig.s.ExecMD.SignalOK();
        };
    }
    struct Case {
        int job;
        const char *name, *file;
        QString dest;
    };
    const Case cases[] = {
        {kJobFileReadMdlLog, "KVFileReadMdlLog", "system.log", rig.s.MdlLogDest},
        {kJobFileReadRecordXml, "KVFileReadRecordXML", "record.xml", rig.s.RecordXmlDest},
    };
    auto &files = rig.server.sim.cfg.files;
    for (const Case &c : cases) {
        SCOPED_TRACE(c.name);
        ASSERT_TRUE(files.count(c.file));
        jobs.clear();
        const int before = ends;
        rig.s.ExecMD.Insert(c.job);
        ASSERT_TRUE(QTest::qWaitFor([&] { return ends == before + 1; }, kWaitMs));
        EXPECT_EQ(failures, 0);
        EXPECT_EQ(jobs, std::vector<QString>{QString::fromLatin1(c.name)});
        QFile f(c.dest);
        ASSERT_TRUE(f.open(QIODevice::ReadOnly));
        EXPECT_EQ(f.readAll(), Bytes(files[c.file]));
    }
    EXPECT_EQ(starts, 2);

    // A log the logger does not have ends the job as failed, and the queue
    // goes on.
    files.erase("system.log");
    QFile::remove(rig.s.MdlLogDest);
    rig.s.ExecMD.Insert(kJobFileReadMdlLog);
    ASSERT_TRUE(QTest::qWaitFor([&] { return ends == 3; }, kWaitMs));
    EXPECT_EQ(failures, 1);
    EXPECT_FALSE(QFileInfo::exists(rig.s.MdlLogDest));
}
