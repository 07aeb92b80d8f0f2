// The logger session without a window, against the simulated logger through
// the real socket: what each firmware is asked when the session connects
// and polls, the command jobs' requests, a read whose reply is lost and a
// read the logger's disconnect breaks off, both merged into the main files;
// the control and programming jobs' results, an input option written and
// read back, and what a failed connect reports.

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
#include <QTcpServer>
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
    int readEnd = 0;  // 1 OK, 2 error or cancel
    QStringList lost; // what OnLinkLost reported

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
        s.OnCmdOK = [this] { ++cmds; };
        s.OnCmdError = [this] { ++cmdErrors; };
        s.OnLinkLost = [this](const QString &aText) {
            ++disconnects;
            lost << aText;
        };
        s.OnReadEnd = [this](TLoggerEnd aEnd, const TKVMergeResult &) { readEnd = aEnd == TLoggerEnd::OK ? 1 : 2; };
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

// The project folder the session's files of the measurement point go to.
struct ReadFiles {
    limnoro::test::IsolatedHome home;
    explicit ReadFiles(SessionRig &rig) {
        rig.s.ProjectPath = home.path("prj") + QLatin1Char('/');
        QDir().mkpath(rig.s.ProjectPath);
        rig.s.InitFilesAfterQuery();
    }
};

QByteArray Bytes(const std::vector<uint8_t> &v) {
    return QByteArray(reinterpret_cast<const char *>(v.data()), qsizetype(v.size()));
}

// The session's read of the whole store, as the window asks for it.
void QueueRead(SessionRig &rig) {
    rig.s.UseXL = false;
    rig.s.PrepareRead(0, kReadToEnd);
    rig.s.QueueCommands({{kJobRead}});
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
    ReadFiles files(rig);
    rig.server.sim.faults.push_back({kCmdReadNext, MdlFault::Silence, 1});
    QueueRead(rig);
    EXPECT_TRUE(rig.s.CmdPending);
    ASSERT_TRUE(QTest::qWaitFor([&] { return rig.readEnd != 0; }, kWaitMs));
    EXPECT_EQ(rig.readEnd, 1);
    EXPECT_FALSE(rig.s.CmdPending);
    EXPECT_TRUE(rig.server.sim.faults.empty()); // the reply was lost indeed
    // Merged into the main data file, the actual one gone.
    EXPECT_EQ(mdltest::readAll(rig.s.Files.MainDTA.Path()), Bytes(rig.server.sim.records));
    EXPECT_FALSE(QFileInfo::exists(rig.s.Files.ActualDTA.Path()));
    EXPECT_EQ(rig.s.Files.MainDTA.NumOfRec(), 400);
    // Without a packet size of its own the read keeps to the logger's.
    EXPECT_GT(rig.s.ReadMD.PktSizeXL, 0);
    EXPECT_LE(rig.s.ReadMD.PktSizeXL, rig.s.MDL.MAIN.iMaxMDLtoPCPktSize);
    // The queue goes on with the next job on the same connection.
    rig.s.ExecMD.Insert(kJobValue);
    ASSERT_TRUE(QTest::qWaitFor([&] { return rig.values == 1; }, kWaitMs));
    EXPECT_EQ(rig.disconnects, 0);
}

TEST(LoggerSession, ADisconnectMidReadKeepsWholeRecords) {
    SessionRig rig(MdlFirmware::Classic, 400);
    ASSERT_TRUE(rig.Open());
    ReadFiles files(rig);
    rig.server.sim.faults.push_back({kCmdReadNext, MdlFault::Disconnect, 1});
    QueueRead(rig);
    ASSERT_TRUE(QTest::qWaitFor([&] { return rig.disconnects > 0; }, kWaitMs));
    EXPECT_TRUE(rig.lost.front().contains(rig.s.AddressText()));
    // As the window does on a disconnect: the session stops, keeps what
    // arrived and closes.
    const QString actual = rig.s.Files.ActualDTA.Path(), main = rig.s.Files.MainDTA.Path();
    EXPECT_TRUE(rig.s.StopActions());
    rig.s.Close();
    EXPECT_FALSE(rig.s.IsOpen());
    EXPECT_EQ(rig.s.ExecMD.NumOfItem, 0);
    EXPECT_FALSE(rig.s.TimExec.isActive());
    EXPECT_FALSE(QFileInfo::exists(actual));
    EXPECT_TRUE(rig.s.Files.MainDTA.Path().isEmpty()); // named anew on the next query
    const QByteArray part = mdltest::readAll(main);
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
    rig.s.OnFileReadEnd = [&](TLoggerFile, TLoggerEnd aEnd) {
        ++ends;
        failures += aEnd != TLoggerEnd::OK;
    };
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

TEST(LoggerSession, ControlAndProgrammingJobsReportTheirResult) {
    SessionRig rig(MdlFirmware::Classic);
    ASSERT_TRUE(rig.Open());
    std::vector<TLoggerEnd> control;
    std::vector<bool> record;
    rig.s.OnControlEnd = [&control](TLoggerEnd aEnd) { control.push_back(aEnd); };
    rig.s.OnRecordEnd = [&record](bool aOK) { record.push_back(aOK); };
    const auto job = [&rig](uint32_t aStart, int32_t aDelta) {
        TControlMDL &c = rig.s.MDL.WRITE.CTRL[0];
        c.iOptions = 1;
        c.DELTA = aDelta;
        c.Start = aStart;
        c.Stop = 2147483647u;
        rig.s.QueueCommands({{kJobControl}, {kJobValue}});
    };
    rig.server.sim.cfg.ctrl.clear();
    job(0, 600);
    ASSERT_TRUE(QTest::qWaitFor([&] { return control.size() == 1 && !rig.s.CmdPending; }, kWaitMs));
    EXPECT_EQ(control.back(), TLoggerEnd::OK);
    ASSERT_EQ(rig.server.sim.cfg.ctrl.size(), 1u);
    EXPECT_EQ(rig.server.sim.cfg.ctrl[0].delta, 600);
    // A full buffer refuses a job for later: a cancel.
    rig.server.sim.cfg.maxCtrl = 1;
    job(rig.server.sim.Now() + 3600, 120);
    ASSERT_TRUE(QTest::qWaitFor([&] { return control.size() == 2; }, kWaitMs));
    EXPECT_EQ(control.back(), TLoggerEnd::Cancel);
    EXPECT_FALSE(rig.s.CmdPending);

    // A programming the logger refuses; the query after it still runs.
    rig.server.sim.faults.push_back({kCmdRecProgram, MdlFault::Nak, 1});
    rig.queries = 0;
    rig.s.QueueCommands({{kJobRecord}, {kJobQuery}});
    ASSERT_TRUE(QTest::qWaitFor([&] { return !record.empty() && rig.queries == 1; }, kWaitMs));
    EXPECT_EQ(record, std::vector<bool>{false});
}

TEST(LoggerSession, AnInputOptionIsWrittenAndReadBack) {
    SessionRig rig(MdlFirmware::Classic);
    ASSERT_TRUE(rig.Open());
    std::vector<std::pair<TLoggerInput, bool>> reads;
    int writeFailures = 0;
    rig.s.OnOptionRead = [&reads](TLoggerInput aInput, bool aOK) { reads.emplace_back(aInput, aOK); };
    rig.s.OnOptionWriteFailed = [&writeFailures](TLoggerInput) { ++writeFailures; };
    struct Case {
        TLoggerInput input;
        TSenMDL *sen;
        int write, read;
    };
    const Case cases[] = {{TLoggerInput::AI, &rig.s.MDL.AI[1], kCmdAIOptWrite, kCmdAIOptRead},
                          {TLoggerInput::DI, &rig.s.MDL.DI[1], kCmdDIOptWrite, kCmdDIOptRead}};
    for (const Case &c : cases) {
        SCOPED_TRACE(c.input == TLoggerInput::AI ? "AI" : "DI");
        rig.Mark();
        reads.clear();
        c.sen->WRITE = c.sen->READ;
        c.sen->WRITE.sAlias = QStringLiteral("PEGEL B");
        c.sen->READ.sAlias.clear();
        rig.s.WriteInputOptions(c.input, 1);
        EXPECT_TRUE(rig.s.CmdPending);
        ASSERT_TRUE(QTest::qWaitFor([&] { return !reads.empty() && !rig.s.CmdPending; }, kWaitMs));
        EXPECT_EQ(writeFailures, 0);
        EXPECT_EQ(reads.front(), std::make_pair(c.input, true));
        // Read back from the logger: the name it keeps now.
        EXPECT_EQ(c.sen->READ.sAlias, QStringLiteral("PEGEL B"));
        EXPECT_TRUE(rig.InOrder({c.write, c.read}));
    }
}

TEST(LoggerSession, AFailedConnectSaysWhereAndWhy) {
    // A port nobody listens on: taken from a server that has gone again.
    quint16 port = 0;
    {
        QTcpServer probe;
        ASSERT_TRUE(probe.listen(QHostAddress::LocalHost));
        port = probe.serverPort();
    }
    TKVTrace trace;
    TKVLoggerSession s(&trace);
    QStringList notes, lost;
    s.OnLinkNote = [&notes](const QString &aLine) { notes << aLine; };
    s.OnLinkLost = [&lost](const QString &aText) { lost << aText; };
    s.Open(QStringLiteral("127.0.0.1"), port, 7, 0);
    ASSERT_TRUE(QTest::qWaitFor([&] { return !lost.isEmpty(); }, kWaitMs));
    EXPECT_TRUE(lost.front().contains(QStringLiteral("127.0.0.1")));
    EXPECT_TRUE(lost.front().contains(QString::number(port)));
    EXPECT_TRUE(lost.front().contains(s.ClientSocket.ErrorText()));
    EXPECT_FALSE(s.ClientSocket.ErrorText().isEmpty());
    EXPECT_TRUE(std::any_of(notes.begin(), notes.end(), [](const QString &n) { return n.contains(QLatin1Char('[')); }));
    // Closed, a late report of the socket says nothing more.
    s.Close();
    lost.clear();
    s.ClientSocket.OnError(&s.ClientSocket, 1);
    EXPECT_TRUE(lost.isEmpty());
}
