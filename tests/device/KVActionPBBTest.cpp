// The probe actions end to end: each runs through the real serial driver and
// link against the simulated probe behind a pseudo-terminal.

#include "tests/device/ProbeSimFixture.h"

#include "base/KVLocalization.h"
#include "base/KVValue.h"
#include "device/KVFiles.h"

#include <QDir>

#include <cmath>
#include <csignal>
#include <fcntl.h>
#include <poll.h>
#include <spawn.h>
#include <sys/wait.h>
#include <unistd.h>

using namespace limnoro;
using limnoro::sim::SimFault;
using limnoro::sim::SimFaultSpec;
using limnoro::sim::SimProbeConfig;
using End = limnoro::sim::SimProbeLink::End;

namespace {

// Decodes as Latin-1, one character per byte, so bytes above 127 cannot fail as they could in
// UTF-8. Going through c_str() ends the text at the first zero byte.
QString AsQ(const std::string &s) { return QString::fromLatin1(s.c_str()); }

// The target as a connected program has it after a query, without running one.
void KnownProbe(TKVTarget &t, const sim::SimProbe &p) {
    // Only the identity and the record sizes are filled in, not the sensors. Tests that use this
    // in place of a query find no query commands in the probe's log, so they can check what the
    // read itself sent.
    t.MAIN.iTypeID = p.cfg.typeId;
    t.MAIN.iVersion = p.cfg.version;
    t.MAIN.iHW_OPT_1 = p.cfg.hwOpt1;
    t.MAIN.iHW_OPT_2 = p.cfg.hwOpt2;
    t.READ.iRecSize = p.cfg.RecSize();
    // A stored record is four bytes longer than RecSize(). The file comparisons below step through
    // the probe's memory with the same sum.
    t.READ.iRecSizeWithT = static_cast<uint16_t>(p.cfg.RecSize() + 4);
}

} // namespace

namespace limnoro::test {

// ---- query --------------------------------------------------------------------

class QueryAction : public ProbeSimTest, public ::testing::WithParamInterface<int> {};

TEST_P(QueryAction, FillsTheImageWithWhatTheProbeHolds) {
    // The highest speed the query may switch to: 0 stays at 9600 throughout, 4 allows a switch.
    const int maxBaud = GetParam();
    ASSERT_TRUE(Query(maxBaud));
    // Taken after the query, so the expected values come from the simulator's own settings and not
    // from a second list of constants kept here.
    const SimProbeConfig c = port.Snapshot().cfg;
    EXPECT_EQ(link.comm.BaudRate(), br9600); // back at 9600 after a switch
    EXPECT_EQ(target.MAIN.iTypeID, c.typeId);
    EXPECT_EQ(target.MAIN.iSerialID, c.serialId);
    EXPECT_EQ(target.MAIN.iBusID, c.busId);
    EXPECT_EQ(target.MAIN.iVersion, c.version);
    EXPECT_EQ(target.MAIN.iDate, c.fwDate);
    EXPECT_EQ(target.MAIN.iMaxOfSen, c.maxSensors);
    EXPECT_EQ(target.MAIN.iHW_OPT_1, c.hwOpt1);
    EXPECT_EQ(target.MAIN.iMemSize, c.memSize);
    EXPECT_EQ(target.MAIN.iSectorSize, c.sectorSize);
    EXPECT_EQ(target.STATUS.iRecStatus, c.recStatus);
    EXPECT_EQ(target.STATUS.iBatteryVolt, c.batteryVolt);
    EXPECT_EQ(target.READ.iRecCount, c.recCount);
    EXPECT_EQ(target.READ.iAccCount, c.accCount);
    // The probe's clock runs on between the query and this snapshot, so the times can only be
    // compared with some slack, here 30 seconds.
    EXPECT_NEAR(static_cast<double>(target.Time.iActual), static_cast<double>(port.Snapshot().Now()), 30.0);

    // Must be an ASSERT: the loop indexes both sensor lists with the same i, and a count too high
    // would run past the end of c.sensors.
    ASSERT_EQ(target.iNumOfSen, c.sensors.size());
    for (int i = 0; i < target.iNumOfSen; ++i) {
        SCOPED_TRACE(i);
        const auto &s = c.sensors[i];
        const TSensor &t = *target.SEN[i];
        EXPECT_EQ(t.iSensorID, s.sensorId);
        EXPECT_EQ(t.iSensorUnitID, s.unitId);
        EXPECT_EQ(t.iSerialID, s.serialId);
        EXPECT_EQ(t.iTypeID, s.typeId);
        EXPECT_EQ(t.iRangeMin, s.rangeMin);
        EXPECT_EQ(t.iRangeMax, s.rangeMax);
        EXPECT_EQ(t.iDigits, s.digits);
        EXPECT_EQ(t.iBaseCalDate, s.baseCalDate);
        EXPECT_EQ(t.READ.ALIAS.sAlias, AsQ(s.alias));
        EXPECT_EQ(t.READ.OUTPUT.iUnitID, s.outUnitId);
        // One byte holds both numbers: the low three bits are the decimals, the high four bits the
        // length. For example 0x52 gives iPrec 2 and iLen 5.
        EXPECT_EQ(t.READ.OUTPUT.iPrec, s.displayFormat & 7);
        EXPECT_EQ(t.READ.OUTPUT.iLen, s.displayFormat >> 4);
        EXPECT_TRUE(t.bIsRec);
        if (s.hasCalc) {
            EXPECT_EQ(t.READ.CALC.iUnitID[0], s.calcUnit[0]);
            EXPECT_EQ(t.READ.CALC.iParam[0], s.calcParam[0]);
            EXPECT_EQ(t.READ.CALC.iParam[1], s.calcParam[1]);
        }
        if (s.hasAlarm) {
            EXPECT_EQ(t.READ.ALARM.iOptions, s.alarmOptions);
            EXPECT_EQ(t.READ.ALARM.iLow, s.alarmLow);
            EXPECT_EQ(t.READ.ALARM.iHigh, s.alarmHigh);
            EXPECT_EQ(t.READ.ALARM.iRepTime, s.repTime);
            // Status joins two probe bytes: the low half comes from the options, the high half
            // from the current state. Options ending in 0xF with state 0x10 give 0x1F, and once
            // the state is cleared 0x0F remains.
            EXPECT_EQ(t.READ.ALARM.Status, (s.alarmOptions & 0x0F) | (s.alarmState & 0xF0));
            EXPECT_EQ(t.READ.ALARM.StatusTime, s.alarmStateTime);
            EXPECT_EQ(t.READ.ALARM.bIsHighDefined, (s.alarmOptions & 2) != 0);
        } else {
            // A sensor without an alarm must come out as undefined with status 0, not with values
            // left over from the sensor before it.
            EXPECT_FALSE(t.READ.ALARM.bIsLowDefined);
            EXPECT_EQ(t.READ.ALARM.Status, 0);
        }
    }
    EXPECT_EQ(target.SEN[3]->READ.ALIAS.sAliasUnit, QStringLiteral("m3/h"));
    EXPECT_DOUBLE_EQ(target.SEN[3]->READ.ALIAS.dAliasMax, 5.0);
    EXPECT_TRUE(target.SEN[2]->bIsLF20); // recording option bit 1, conductivity

    EXPECT_EQ(target.READ.sName, QStringLiteral("AUTUMN RUN"));
    EXPECT_EQ(target.READ.iRecSize, c.RecSize());
    EXPECT_EQ(target.READ.iRecSizeWithT, c.RecSize() + 4);
    EXPECT_EQ(target.READ.MASK[0], c.channelMask);
    EXPECT_EQ(target.READ.iOptions, c.recOptions);
    EXPECT_EQ(target.READ.iUser, c.recUser);
    // An ASSERT again, because CTRL[0] is read next and means nothing if no control program
    // arrived.
    ASSERT_EQ(target.READ.iNumOfCtrl, 1);
    EXPECT_EQ(target.READ.CTRL[0].iOptions, 1);
    EXPECT_EQ(target.READ.CTRL[0].DELTA, 60u);
    EXPECT_EQ(target.READ.CTRL[0].Start, c.ctrl[0].start);
    EXPECT_EQ(target.READ.CTRL[0].sName, QStringLiteral("Every minute"));

    EXPECT_EQ(target.READ.INFO.sMPName, QStringLiteral("WELL 12"));
    EXPECT_EQ(target.READ.INFO.sTSName, QStringLiteral("NORTH FIELD"));
    EXPECT_EQ(target.READ.INFO.iROK, c.rok);
    EXPECT_EQ(target.READ.INFO.iGOK, c.gok);
    EXPECT_EQ(target.READ.INFO.iAngle, c.angle);
    EXPECT_DOUBLE_EQ(target.READ.INFO.dAngle, 1.5);
    EXPECT_EQ(target.READ.INFO.iMediaDensity, 999700);
    // The density is also kept outside the target, in MediumDensity, and the query has to set
    // both.
    EXPECT_DOUBLE_EQ(MediumDensity, 999700.0);

    EXPECT_EQ(target.READ.iNumOfRec, port.Snapshot().NumRecords());
    EXPECT_EQ(target.Time.iFirst, port.Snapshot().RecordTime(0));
    // Records are numbered from 0, so the last one has the index NumRecords() - 1.
    EXPECT_EQ(target.Time.iLast, port.Snapshot().RecordTime(port.Snapshot().NumRecords() - 1));
    EXPECT_EQ(target.Time.iAccess, c.lastAccess);
    EXPECT_EQ(target.READ.ALARM.Mode, c.alarmOutMode);
    EXPECT_EQ(target.READ.ALARM.PulseWidth, c.pulseWidth);
}

INSTANTIATE_TEST_SUITE_P(AtBothSpeeds, QueryAction, ::testing::Values(0, 4));

TEST_F(ProbeSimTest, QueryRejectsAnotherTypeWithoutUsingItsCredit) {
    TKVQueryPBB q;
    q.Target = &target;
    q.Credit = 2;
    // The simulated probe is of type 9, as the other queries here request, so asking for 8 makes
    // it unwanted. That is a definite answer and not a transmission failure, which is why no retry
    // may follow and resets stays 0.
    q.ReqTypeID.set(8);
    EXPECT_EQ(link.Run(q, 10000), End::Error);
    EXPECT_TRUE(q.IsNotRequested);
    EXPECT_EQ(link.resets, 0);
}

TEST_F(ProbeSimTest, QueryReturnsTo9600WhenTheProbeDeclinesTheAlarmOutput) {
    // Locked hands the lambda the running probe by reference, so the change takes effect there. It
    // has to be made before the query starts.
    port.Locked([](sim::SimProbe &p) {
        p.cfg.alarmPresetsNak = true;
        return 0;
    });
    ASSERT_TRUE(Query(4));
    EXPECT_EQ(link.comm.BaudRate(), br9600);
    // Both ends must be back at the first speed. If only the link returned to 9600, the probe
    // would still be listening at the higher speed and the next request would not reach it
    // readably.
    EXPECT_EQ(port.Snapshot().BaudIndex(), 0);
    EXPECT_EQ(port.Snapshot().commandLog.back(), 8); // the switch back was sent
}

TEST_F(ProbeSimTest, QueryOfAProbeWithoutRecordingSkipsTheRecordingSteps) {
    port.Locked([](sim::SimProbe &p) {
        // Status 1 stands for a probe that is not recording. The query must then stop after the
        // sensor list (command 32), and the exact log below fails on one request too many as well
        // as on one missing.
        p.cfg.recStatus = 1;
        return 0;
    });
    ASSERT_TRUE(Query());
    const std::vector<int> log = port.Snapshot().commandLog;
    EXPECT_EQ(std::vector<int>(log.begin(), log.end()), (std::vector<int>{0, 12, 16, 32}));
    EXPECT_EQ(target.iNumOfSen, 4);
}

TEST_F(ProbeSimTest, QueryReadsAllAlarmsAtOnceWhereTheProbeCan) {
    port.Locked([](sim::SimProbe &p) {
        // This type is asked for its alarms with one request for all sensors. ReqTypeID below has
        // to name the same type, or the query would refuse the probe.
        p.cfg.typeId = 3;
        return 0;
    });
    TKVQueryPBB q;
    q.Target = &target;
    q.Credit = 2;
    q.GetMultiSN = true;
    q.ReqTypeID.set(3);
    ASSERT_EQ(link.Run(q, 60000), End::OK);
    const sim::SimProbe p = port.Snapshot();
    // commandLog and requestLog run in parallel: entry i of both belongs to the same request. A
    // first byte of 255 addresses all sensors at once, any other value a single one.
    int all176 = 0, all178 = 0, single = 0;
    for (size_t i = 0; i < p.commandLog.size(); ++i) {
        const int cmd = p.commandLog[i];
        if (cmd != 176 && cmd != 178)
            continue;
        if (p.requestLog[i].at(0) == 255)
            (cmd == 176 ? all176 : all178)++;
        else
            ++single;
    }
    EXPECT_EQ(all176, 1);
    EXPECT_EQ(all178, 1);
    EXPECT_EQ(single, 0);
    EXPECT_EQ(target.SEN[0]->READ.ALARM.iHigh, p.cfg.sensors[0].alarmHigh);
    EXPECT_TRUE(target.SEN[0]->READ.ALARM.bIsLowEnabled);
    EXPECT_EQ(target.SEN[2]->READ.ALARM.iHigh, p.cfg.sensors[2].alarmHigh);
    EXPECT_EQ(target.SEN[0]->READ.ALARM.Status, 0x1F);
    EXPECT_EQ(target.SEN[0]->READ.ALARM.StatusTime, p.cfg.sensors[0].alarmStateTime);
    EXPECT_FALSE(target.SEN[1]->READ.ALARM.bIsHighDefined); // no record for it
}

struct QueryFaultCase {
    const char *name;
    // Within the fault, the second number is the command whose answer is spoiled (-1 for any) and
    // the fourth is how often it happens: 1 for once, -1 for every time.
    SimFaultSpec fault;
    End end;
    // How many retries the query may use up. With a credit of 2, a fault that never goes away ends
    // at 2.
    int resets;
};

class QueryFault : public ProbeSimTest, public ::testing::WithParamInterface<QueryFaultCase> {};

TEST_P(QueryFault, EndsAsTheProtocolSays) {
    const QueryFaultCase &fc = GetParam();
    port.Locked([&](sim::SimProbe &p) {
        p.AddFault(fc.fault);
        return 0;
    });
    TKVQueryPBB q;
    q.Target = &target;
    q.Credit = 2;
    q.ReqTypeID.set(9);
    EXPECT_EQ(link.Run(q, 60000), fc.end);
    EXPECT_EQ(link.resets, fc.resets);
    if (fc.end == End::OK) {
        EXPECT_EQ(target.iNumOfSen, 4);
        // declined optional data are left out, the rest is there
        EXPECT_EQ(target.SEN[0]->READ.ALIAS.sAlias.isEmpty(), fc.fault.command == 61);
        // Comparing with the command checks both directions: the name must be missing when command
        // 112 was declined and must be present in the other successful rows.
        EXPECT_EQ(target.READ.INFO.sMPName.isEmpty(), fc.fault.command == 112);
        EXPECT_EQ(target.READ.iNumOfRec, port.Snapshot().NumRecords());
    }
}

// A refusal (Nak) of optional data costs no retry, since it is a proper answer. Silence, a bad
// checksum or an Ack where data are due costs one each time: once is survived with one reset,
// always ends in an error after two. The lambda supplies the test names, which must be unique and
// made of letters, digits and underscores.
INSTANTIATE_TEST_SUITE_P(
    Faults, QueryFault,
    ::testing::Values(QueryFaultCase{"AliasDeclined", {SimFault::Nak, 61, 0, -1}, End::OK, 0},
                      QueryFaultCase{"LocationDeclined", {SimFault::Nak, 112, 0, -1}, End::OK, 0},
                      QueryFaultCase{"SensorListLostOnce", {SimFault::Silence, 32, 0, 1}, End::OK, 1},
                      QueryFaultCase{"StatusCorruptedAlways", {SimFault::BadChecksum, 16, 0, -1}, End::Error, 2},
                      QueryFaultCase{"AckInsteadOfMemory", {SimFault::Ack, 128, 0, 1}, End::OK, 1},
                      QueryFaultCase{"NoiseAndSplitIdentify", {SimFault::Split, 0, 0, -1, 3}, End::OK, 0}),
    [](const ::testing::TestParamInfo<QueryFaultCase> &i) { return std::string(i.param.name); });

// ---- read -----------------------------------------------------------------------

struct ReadCase {
    const char *name;
    int maxBaud;
    // How the simulated probe packs the records into its answers. The expected file is the same
    // for every form, so the read has to bring them all to one layout.
    SimProbeConfig::RecordForm form;
    int fromRecord; // 0: all data, else new data from that record on
};

class ReadAction : public ProbeSimTest, public ::testing::WithParamInterface<ReadCase> {};

TEST_P(ReadAction, FilesHoldExactlyWhatTheProbeStores) {
    const ReadCase &rc = GetParam();
    port.Locked([&](sim::SimProbe &p) {
        p.cfg.recordForm = rc.form;
        return 0;
    });
    KnownProbe(target, port.Snapshot());
    ReadRig rig(home, target, "data");
    TKVReadPBB &r = rig.read;
    r.MaxBaud = rc.maxBaud;
    r.PktSize = 128;
    r.RegisterAccess = true;
    r.User = 0x5748;
    // The start time is inclusive: the record with exactly this time is expected in the file. With
    // 300 records and fromRecord 211, the file holds records 211 to 299 and Count is 89.
    const uint32_t start = rc.fromRecord ? port.Snapshot().RecordTime(rc.fromRecord) : 0;
    r.StartTime = start;
    // Counts how often the read goes round again for more data. A read that stopped after its
    // first answer would leave it at 0.
    int again = 0;
    r.OnActionAgain = [&](TKVAction *, int, int) { ++again; };
    ASSERT_EQ(link.Run(r, 60000), End::OK);

    const sim::SimProbe p = port.Snapshot();
    const size_t rs = p.cfg.RecSize() + 4u;
    EXPECT_EQ(FileBytes(rig.dta.Path()), Bytes(p.records, rc.fromRecord * rs));
    size_t firstLog = 0;
    // Log items are 32 bytes long and begin with their time. This skips the items older than
    // start; with start 0 none is skipped, and if all are older the expected log is empty.
    while (firstLog < p.logItems.size() && BufferToCardinal(p.logItems.data(), static_cast<int>(firstLog)) < start)
        firstLog += 32;
    EXPECT_EQ(FileBytes(rig.log.Path()), Bytes(p.logItems, firstLog));
    EXPECT_EQ(r.Count, p.NumRecords() - rc.fromRecord);
    EXPECT_GT(again, 0);
    // A read without faults must end with its full credit: fetching the data in many portions is
    // not a retry and must not use any up.
    EXPECT_EQ(r.Credit, kPBBReadCredit);
    EXPECT_EQ(link.comm.BaudRate(), br9600);
    EXPECT_EQ(p.cfg.accCount, 41); // the read was announced
    // The last request tells the two roads apart: two bytes after a speed switch, six when the
    // link stayed at 9600.
    EXPECT_EQ(p.requestLog.back().size(), rc.maxBaud ? 2u : 6u);
}

INSTANTIATE_TEST_SUITE_P(
    AllAndNew, ReadAction,
    ::testing::Values(ReadCase{"AllAt9600WithTimes", 0, SimProbeConfig::RecordForm::WithTimes, 0},
                      ReadCase{"AllAt9600WithInterval", 0, SimProbeConfig::RecordForm::WithInterval, 0},
                      ReadCase{"NewAt9600Alternating", 0, SimProbeConfig::RecordForm::Alternate, 211},
                      ReadCase{"AllAfterSwitchAlternating", 4, SimProbeConfig::RecordForm::Alternate, 0},
                      ReadCase{"NewAfterSwitchWithInterval", 4, SimProbeConfig::RecordForm::WithInterval, 150}),
    [](const ::testing::TestParamInfo<ReadCase> &i) { return std::string(i.param.name); });

// The program's road: read everything, let the recording run on, then read
// only what is new; the files stay equal to the probe's memory.
TEST_F(ProbeSimTest, ReadingNewDataOfAGrowingRecordingAppendsExactlyTheNewRecords) {
    port.Locked([](sim::SimProbe &p) {
        p.records.clear();
        p.logItems.clear();
        p.cfg.growWhileRunning = true;
        // Sixty records a minute apart from here run up to one minute before now, so the next one
        // is due at once. That is why the first read may find 60 or slightly more.
        const uint32_t first = p.Now() - 3600;
        p.cfg.recStart = first;
        p.cfg.ctrl[0].start = first;
        p.FillHistory(60, first, 60, 0);
        return 0;
    });
    KnownProbe(target, port.Snapshot());
    ReadRig rig(home, target, "grow");
    TKVReadPBB &r = rig.read;
    ASSERT_EQ(link.Run(r, 30000), End::OK);
    const int firstCount = r.Count;
    EXPECT_GE(firstCount, 60);
    // ten minutes later on the probe's clock
    port.Locked([](sim::SimProbe &p) {
        // At one record a minute, 600 seconds make ten new records. An eleventh appears if real
        // time passes a full minute during the test, hence the bounds 10 and 11 below.
        p.cfg.clockOffset += 600;
        return 0;
    });
    // Init opens the view on the file just written, so it must come before Last(). As the start
    // time is inclusive, one second is added; without it the last stored record would be fetched
    // and appended a second time.
    rig.dta.Init(target.READ.iRecSizeWithT);
    r.StartTime = rig.dta.Last() + 1;
    ASSERT_EQ(link.Run(r, 30000), End::OK);
    EXPECT_GE(r.Count, 10);
    EXPECT_LE(r.Count, 11);
    EXPECT_EQ(FileBytes(rig.dta.Path()), Bytes(port.Snapshot().records));
}

TEST_F(ProbeSimTest, ReadWithStartAfterStopSendsNoDataRequest) {
    KnownProbe(target, port.Snapshot());
    ReadRig rig(home, target, "d");
    TKVReadPBB &r = rig.read;
    // An empty time range is not a failure: the read ends OK with a count of 0, never sends the
    // data request 132 and creates no data file. Other commands may still appear in the log.
    r.StartTime = 500;
    r.StopTime = 400;
    ASSERT_EQ(link.Run(r, 10000), End::OK);
    EXPECT_EQ(r.Count, 0);
    for (int cmd : port.Snapshot().commandLog)
        EXPECT_NE(cmd, 132);
    EXPECT_FALSE(QFile::exists(rig.dta.Path()));
}

TEST_F(ProbeSimTest, ReadWithRecordSizeZeroEndsWithAnError) {
    KnownProbe(target, port.Snapshot());
    target.READ.iRecSize = 0;
    // Keeps the usual distance of four bytes, so that the record size itself is the only odd
    // value. The read must end with an error before it creates the file.
    target.READ.iRecSizeWithT = 4;
    ReadRig rig(home, target, "d");
    TKVReadPBB &r = rig.read;
    EXPECT_EQ(link.Run(r, 20000), End::Error);
    EXPECT_FALSE(QFile::exists(rig.dta.Path()));
}

// ---- faults during a read ---------------------------------------------------------

struct FaultCase {
    const char *name;
    SimFaultSpec fault;
    bool checkId; // receive packet checks the serial id
    End end;
    bool identical; // files equal the probe's memory
};

class ReadFault : public ProbeSimTest, public ::testing::WithParamInterface<FaultCase> {
protected:
    void SetUp() override {
        // Has to be set before the base SetUp, which prepares the probe; afterwards it would come
        // too late. Fewer records than usual keep the reads with waiting times short.
        records = 120;
        ProbeSimTest::SetUp();
    }
};

TEST_P(ReadFault, EndsAsTheProtocolSaysWithNothingInventedInTheFiles) {
    const FaultCase &fc = GetParam();
    port.Locked([&](sim::SimProbe &p) {
        p.AddFault(fc.fault);
        return 0;
    });
    KnownProbe(target, port.Snapshot());
    link.rpkt.CheckID = fc.checkId;
    // Set in every case, but it matters only where CheckID is on. Then a frame with another serial
    // id must be passed over and not stored.
    link.rpkt.SerialID = port.Snapshot().cfg.serialId;
    ReadRig rig(home, target, "f");
    TKVReadPBB &r = rig.read;
    r.PktSize = 256;
    EXPECT_EQ(link.Run(r, 90000), fc.end);
    const sim::SimProbe p = port.Snapshot();
    const QByteArray data = FileBytes(rig.dta.Path());
    const QByteArray items = FileBytes(rig.log.Path());
    const QByteArray allData = Bytes(p.records), allLog = Bytes(p.logItems);
    if (fc.identical) {
        EXPECT_EQ(data, allData);
        EXPECT_EQ(items, allLog);
    } else {
        // whatever was stored is the start of the probe's memory, in whole records
        EXPECT_TRUE(allData.startsWith(data));
        // An empty file also counts as a beginning, so a read that failed before storing anything
        // passes these checks.
        EXPECT_TRUE(allLog.startsWith(items));
        EXPECT_EQ(data.size() % static_cast<int>(p.cfg.RecSize() + 4), 0);
        // Strictly smaller, to prove that the fault really cut the read short. If everything had
        // arrived, the prefix checks above would show nothing.
        EXPECT_LT(data.size(), allData.size());
    }
}

// Faults that pass must leave complete files; lasting ones and a vanished probe end in an error
// with a clean beginning stored. Two rows stand out: a zero checksum is accepted although it comes
// every time, and a Nak to a data request counts as the regular end, so the result is OK although
// the files are incomplete.
INSTANTIATE_TEST_SUITE_P(
    Faults, ReadFault,
    ::testing::Values(
        FaultCase{"SilenceOnce", {SimFault::Silence, 132, 2, 1}, false, End::OK, true},
        FaultCase{"BadChecksumTwice", {SimFault::BadChecksum, 132, 1, 2}, false, End::OK, true},
        FaultCase{"ZeroChecksumAccepted", {SimFault::ZeroChecksum, 132, 0, -1}, false, End::OK, true},
        FaultCase{"NoiseBeforeEveryAnswer", {SimFault::Noise, -1, 0, -1, 7}, false, End::OK, true},
        FaultCase{"SplitAnswers", {SimFault::Split, 132, 0, 5, 9}, false, End::OK, true},
        FaultCase{"TrailingBytes", {SimFault::Trailing, 132, 0, 4, 3}, false, End::OK, true},
        FaultCase{"ForeignSerialOnce", {SimFault::ForeignSerial, 132, 3, 1, 0x1111}, true, End::OK, true},
        FaultCase{"AnswerJustPastTheTimeOut", {SimFault::Delay, 132, 2, 1, 4300}, false, End::OK, true},
        FaultCase{"AckInsteadOfData", {SimFault::Ack, 132, 1, 1}, false, End::OK, true},
        FaultCase{"WrongCommandOnce", {SimFault::WrongCommand, 132, 1, 1, 48}, false, End::OK, true},
        FaultCase{"PartialRecordOnce", {SimFault::PartialRecord, 132, 1, 1}, false, End::OK, true},
        FaultCase{"WrongCommandAlways", {SimFault::WrongCommand, 132, 3, -1, 48}, false, End::Error, false},
        FaultCase{"PartialRecordsAlways", {SimFault::PartialRecord, 132, 2, -1}, false, End::Error, false},
        FaultCase{"ProbeVanishesMidRead", {SimFault::Vanish, 132, 4, 1}, false, End::Error, false},
        FaultCase{"NakEndsTheReadEarly", {SimFault::Nak, 132, 3, 1}, false, End::OK, false}),
    [](const ::testing::TestParamInfo<FaultCase> &i) { return std::string(i.param.name); });

// A slow probe sends its answer to the previous data request again just
// before the answer to the current one. The read passes over the late frame
// and takes the answer behind it: no time-out, no repeated request.
TEST_F(ProbeSimTest, ReadPassesOverALateReplyWithoutATimeOut) {
    for (const int late : {2, 5}) {
        SCOPED_TRACE(late);
        port.Locked([&](sim::SimProbe &p) {
            // Both rounds use the same probe, so the fault of the first round must go before the
            // next is added.
            p.ClearFaults();
            p.AddFault({SimFault::LateReply, 132, late, 1});
            return 0;
        });
        KnownProbe(target, port.Snapshot());
        // A file name of its own for each round, so that the second read does not append to the
        // first one's file.
        ReadRig rig(home, target, QStringLiteral("late%1").arg(late));
        TKVReadPBB &r = rig.read;
        r.PktSize = 256;
        // The command log keeps growing over both rounds. Only entries from this position on
        // belong to the current read.
        const size_t from = port.Snapshot().commandLog.size();
        ASSERT_EQ(link.Run(r, 90000), End::OK);
        EXPECT_EQ(link.resets, 0);
        const sim::SimProbe p = port.Snapshot();
        EXPECT_EQ(FileBytes(rig.dta.Path()), Bytes(p.records));
        EXPECT_EQ(FileBytes(rig.log.Path()), Bytes(p.logItems));
        // every data request asks for a later time than the one before
        uint32_t asked = 0;
        int requests = 0;
        for (size_t i = from; i < p.commandLog.size(); ++i) {
            if (p.commandLog[i] != 132)
                continue;
            // The first four bytes of a data request are the time it asks from. A repeated request
            // would show the same time twice, so strictly rising times mean that none was
            // repeated.
            const uint32_t t = BufferToCardinal(p.requestLog[i].data(), 0);
            if (requests++ > 0) {
                EXPECT_GT(t, asked) << "request " << requests << " repeated";
            }
            asked = t;
        }
        // Makes sure that the read went on well past the late frame: with late 2 at least four
        // data requests are needed, with late 5 at least seven.
        EXPECT_GT(requests, late + 1);
    }
}

TEST_F(ProbeSimTest, SilentProbeEndsTheQueryWithAnErrorAfterItsCredit) {
    port.Locked([](sim::SimProbe &p) {
        p.AddFault({SimFault::Silence, -1, 0, -1});
        return 0;
    });
    TKVQueryPBB q;
    q.Target = &target;
    q.Credit = 2;
    q.ReqTypeID.set(9);
    EXPECT_EQ(link.Run(q, 20000), End::Error);
    EXPECT_EQ(link.resets, 2);
    // Command 0 is the first one a query sends, so the query never got beyond identifying the
    // probe.
    EXPECT_EQ(LastFailedCmd, 0);
}

// ---- value poll ---------------------------------------------------------------------

TEST_F(ProbeSimTest, ValuePollRaisesItsEvents) {
    // The poll updates a target that is already filled; the sensors and the earlier alarm state it
    // compares with come from this query.
    ASSERT_TRUE(Query());
    TKVValuePBB v;
    v.Target = &target;
    v.SerialID = port.Snapshot().cfg.serialId;
    std::vector<std::string> events;
    v.OnStatus = [&](TKVAction *, int, int) { events.push_back("status"); };
    v.OnDataInfo = [&](TKVAction *, int, int) { events.push_back("data"); };
    v.OnValue = [&](TKVAction *, int, int) { events.push_back("value"); };
    v.OnCtrlChanged = [&](TKVAction *, int, int) { events.push_back("ctrl"); };
    port.Locked([](sim::SimProbe &p) {
        p.cfg.sensors[1].liveValue = 70000; // more than 16 bits
        p.cfg.sensors[0].alarmState = 0x00; // no alarm active any more
        // Continues the recording with two records, 60 seconds apart, after the last one. The
        // count goes from 300 to 302, which the poll must notice.
        p.FillHistory(2, p.RecordTime(p.NumRecords() - 1) + 60, 60);
        return 0;
    });
    ASSERT_EQ(link.Run(v, 20000), End::OK);
    EXPECT_EQ(events, (std::vector<std::string>{"status", "data", "value"}));
    EXPECT_EQ(target.SEN[0]->iValueDig, 30701);
    // 70000 does not fit into 16 bits. Cutting off the upper bits would give 4464, a believable
    // but wrong value, so it is limited to 65535 and then stored as the mark for no value.
    EXPECT_EQ(target.SEN[1]->iValueDig, 0xFFF0); // 65535, stored as no value
    EXPECT_EQ(target.READ.iNumOfRec, 302);
    EXPECT_EQ(target.SEN[0]->READ.ALARM.Status, 0x0F);
    EXPECT_TRUE(target.SEN[0]->READ.ALARM.bIsHighEnabled);

    // with a control-program refresh first
    events.clear();
    ASSERT_EQ(link.Run(v, 20000, 20), End::OK);
    // The refresh takes the place of the status event in this round. DoCtrlUpdate must be off
    // afterwards, so that the refresh happens once and not at every poll.
    EXPECT_EQ(events, (std::vector<std::string>{"ctrl", "data", "value"}));
    EXPECT_FALSE(v.DoCtrlUpdate);
}

TEST_F(ProbeSimTest, ValuePollReportsAChangedDeviceAndStops) {
    ASSERT_TRUE(Query());
    TKVValuePBB v;
    v.Target = &target;
    v.SerialID = port.Snapshot().cfg.serialId;
    port.Locked([](sim::SimProbe &p) {
        // Changed only after v.SerialID was taken, so the poll expects the old id and meets a new
        // one, as if another probe had been plugged in.
        p.cfg.serialId = 0x0777;
        return 0;
    });
    bool changed = false, status = false;
    v.OnDevChanged = [&](TKVAction *a, int, int) {
        changed = true;
        // Stopping in the handler leaves the action without a result, so the run ends only at its
        // time limit of 3000. No status may be reported, since it would belong to the other
        // device.
        a->Stop();
    };
    v.OnStatus = [&](TKVAction *, int, int) { status = true; };
    EXPECT_EQ(link.Run(v, 3000), End::Stuck); // neither OK nor error: the owner reconnects
    EXPECT_TRUE(changed);
    EXPECT_FALSE(status);
}

TEST_F(ProbeSimTest, ValuePollOfAnIdleProbeAsksOnlyStatusAndValues) {
    port.Locked([](sim::SimProbe &p) {
        p.cfg.recStatus = 1;
        return 0;
    });
    ASSERT_TRUE(Query());
    // Marks where the query's commands end, so that the check below sees the poll's own commands
    // only: status (16) and values (48), with nothing about recorded data.
    const size_t before = port.Snapshot().commandLog.size();
    TKVValuePBB v;
    v.Target = &target;
    v.SerialID = port.Snapshot().cfg.serialId;
    ASSERT_EQ(link.Run(v, 20000), End::OK);
    const std::vector<int> log = port.Snapshot().commandLog;
    EXPECT_EQ(std::vector<int>(log.begin() + static_cast<long>(before), log.end()), (std::vector<int>{16, 48}));
}

} // namespace limnoro::test

// The simulator as a person runs it: the program prints its port, and a
// program under test reads its growing recording through it. Started with
// posix_spawn rather than QProcess: QProcess's child shares this process's
// memory until it runs the program and calls the C library through it,
// which under the thread checker updates this process's thread state and
// makes later, properly locked accesses look like races.
namespace {

// Runs the simulator as a child process and owns its process id and the reading end of its output
// pipe. The order is Start, ReadLine, Stop, with one Start per object, since a second would
// overwrite both.
class SimProgram {
public:
    bool Start(const QStringList &args) {
        int fds[2];
        // O_CLOEXEC closes both pipe ends in the started program. Only the copy made on its
        // standard output stays open there, because duplicating a descriptor clears the flag.
        if (::pipe2(fds, O_CLOEXEC) != 0)
            return false;
        // The strings must all be in place before argv takes pointers to them: a growing vector
        // moves its strings, and the text of short ones moves along, which would leave earlier
        // pointers dangling.
        std::vector<std::string> store;
        store.push_back((limnoro::test::binDir() + QStringLiteral("/probe_sim")).toStdString());
        for (const QString &a : args)
            store.push_back(a.toStdString());
        std::vector<char *> argv;
        for (std::string &a : store)
            argv.push_back(a.data());
        argv.push_back(nullptr);
        posix_spawn_file_actions_t actions;
        posix_spawn_file_actions_init(&actions);
        posix_spawn_file_actions_adddup2(&actions, fds[1], STDOUT_FILENO);
        // posix_spawn returns the error number itself and does not report through errno, so 0 is
        // the only success.
        const int rc = posix_spawn(&pid, argv[0], &actions, nullptr, argv.data(), environ);
        posix_spawn_file_actions_destroy(&actions);
        ::close(fds[1]);
        // With the writing end closed on this side, the pipe reports its end when the program
        // exits, and ReadLine stops instead of waiting for more.
        out = fds[0];
        return rc == 0;
    }
    // The first line the program prints, within waitMs.
    QString ReadLine(int waitMs) {
        // Reads byte by byte, so nothing behind the line end is taken from the pipe. The wait
        // starts anew for each byte. On a time-out, an error or the end of output, whatever has
        // arrived is returned, possibly nothing.
        std::string line;
        char c = 0;
        while (line.empty() || line.back() != '\n') {
            pollfd p{out, POLLIN, 0};
            if (::poll(&p, 1, waitMs) <= 0 || ::read(out, &c, 1) != 1)
                break;
            line.push_back(c);
        }
        return QString::fromStdString(line).trimmed();
    }
    // Ends the program as a person would (SIGTERM); true when it ended.
    bool Stop() {
        // Without this check, kill with -1 would signal every process this user may signal. It
        // also lets the destructor call Stop again after the test has done so.
        if (pid <= 0)
            return true;
        ::kill(pid, SIGTERM);
        int status = 0;
        // Waits without a time limit and collects the child, so that no zombie process is left
        // behind.
        const bool ended = ::waitpid(pid, &status, 0) == pid;
        // Forgotten once collected, because the system may give the number to another process that
        // a later Stop would then hit.
        pid = -1;
        return ended;
    }
    // Ends the program even when a failed ASSERT leaves the test early.
    ~SimProgram() {
        Stop();
        if (out >= 0)
            ::close(out);
    }

private:
    pid_t pid = -1;
    int out = -1;
};

} // namespace

TEST(ProbeSimProgram, PrintsItsPortAndServesARead) {
    limnoro::test::IsolatedHome home;
    SimProgram sim;
    ASSERT_TRUE(sim.Start({QStringLiteral("RECORDS=50"), QStringLiteral("CLOCK=-5")}));
    const QString port = sim.ReadLine(5000);
    // If the program did not start properly, the line is empty or holds some other text; the test
    // ends here and shows it.
    ASSERT_TRUE(port.startsWith(QStringLiteral("/dev/"))) << port.toStdString();
    // The local variable sim does not hide the namespace here: a name in front of :: is looked up
    // among namespaces and types only.
    sim::SimProbeLink link;
    ASSERT_TRUE(link.Open(port));
    TKVTarget target;
    TKVQueryPBB q;
    q.Target = &target;
    q.Credit = 2;
    q.ReqTypeID.set(9);
    ASSERT_EQ(link.Run(q, 30000), End::OK);
    EXPECT_GE(target.READ.iNumOfRec, 50); // and growing
    limnoro::test::ReadRig rig(home, target, "hand");
    TKVReadPBB &r = rig.read;
    ASSERT_EQ(link.Run(r, 30000), End::OK);
    EXPECT_GE(r.Count, 50);
    // Opens the file again to count what was really stored, independently of the read's own
    // counter.
    rig.dta.Init(target.READ.iRecSizeWithT);
    EXPECT_EQ(rig.dta.NumOfRec(), r.Count);
    link.Close();
    EXPECT_TRUE(sim.Stop());
}
