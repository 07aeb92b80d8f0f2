// The probe program as a user runs it, against the simulated probe through
// the real serial driver: started alone or with the hub's data-bus line, it
// connects, fills its pages, polls, and reads the records into the project.

#include "base/KVComPorts.h"
#include "base/KVDecl_MDLV2.h"
#include "base/KVHotKeyManager.h"
#include "base/KVLocalization.h"
#include "devicedb/KVDbsModule.h"
#include "platform/KVRegistry.h"
#include "programs/probe/Draw.h"
#include "programs/probe/MainUnit.h"
#include "programs/probe/Strings.h"
#include "tests/common/TestEnv.h"
#include "tests/probe/ProbeSimFixture.h"
#include "tests/sim/SimProbe.h"
#include "tests/sim/SimProbePort.h"
#include "views/KVGraphHotKeys.h"
#include "views/KVReadDlg.h"

#include "conversion/KVCnvDecl.h"
#include "conversion/KVCnvTxtKDL.h"
#include "views/KVAxisYKVL.h"
#include "views/KVGraphKVL.h"
#include "views/KVGrid.h"

#include <QAction>
#include <QCheckBox>
#include <QDialog>
#include <QDir>
#include <QFile>
#include <QFileInfo>
#include <QLabel>
#include <QListWidget>
#include <QPushButton>
#include <QRadioButton>
#include <QRegularExpression>
#include <QTabWidget>
#include <QTest>
#include <QTimer>
#include <gtest/gtest.h>

using namespace Probe;
using probe_test::ProbeProgram;
namespace sim = limnoro::sim;

namespace {

constexpr int kConnectWaitMs = 30000; // generous: CI runs loaded
constexpr int kReadWaitMs = 60000;

QByteArray fileBytes(const QString &path) {
    QFile f(path);
    return f.open(QIODevice::ReadOnly) ? f.readAll() : QByteArray();
}

QByteArray bytes(const std::vector<uint8_t> &v) {
    return QByteArray(reinterpret_cast<const char *>(v.data()), qsizetype(v.size()));
}

// Periodic reads every aMinutes in the program's settings.
bool WritePeriodicReads(int aMinutes) {
    kvplatform::TKVRegistry reg(kvplatform::HKEY_CURRENT_USER, kvplatform::KEY_ALL_ACCESS);
    if (!reg.OpenKey(kProbeKey, true))
        return false;
    reg.WriteInteger("ReadInterval", aMinutes);
    return true;
}

// The probe records on: aCount more records a minute apart.
void AppendRecords(sim::SimProbe &p, int aCount) {
    const uint32_t last = p.RecordTime(p.NumRecords() - 1);
    sim::SimProbe more;
    more.cfg = p.cfg;
    more.FillHistory(aCount, last + 60, 60, 0);
    p.records.insert(p.records.end(), more.records.begin(), more.records.end());
}

} // namespace

TEST_F(ProbeProgram, AloneItConnectsPollsAndReadsTheStoreIntoTheProject) {
    TMainForm &w = Start({"TRACE=5"});
    ASSERT_TRUE(WaitConnected()) << messages.join("|").toStdString();
    EXPECT_TRUE(w.IsLocal);
    EXPECT_EQ(w.LabelStatusDevice->text(), "Probe on COM1");
    EXPECT_TRUE(w.Pages->isVisible());
    EXPECT_EQ(w.KDL.MAIN.iSerialID, 200);
    // The probe page shows the module picture and a value in each row.
    ASSERT_NE(w.PanelProbe->findChild<QLabel *>("IMAGE_TAIL"), nullptr);
    EXPECT_EQ(w.PanelProbe->findChild<QLabel *>("TYPE_DL")->text(), "KVL30 #200");
    QLabel *level = w.TabProbe->findChild<QLabel *>("PROBE_VAL_0_LVL_0");
    ASSERT_NE(level, nullptr);

    // The first read runs by itself (AutoRead) and fills the measurement
    // point's main data file with exactly what the probe stores.
    ASSERT_TRUE(
        QTest::qWaitFor([&] { return w.Files.MainDataReady() && !w.IsReadDirect && w.Exec.IsPending; }, kReadWaitMs));
    const QString mainPath = w.Files.MainDTA.Path();
    EXPECT_TRUE(mainPath.startsWith(project + "L/L00C8/")) << mainPath.toStdString();
    EXPECT_EQ(fileBytes(mainPath), bytes(port.Probe().records));
    EXPECT_TRUE(QFile::exists(w.Files.MainDEV.Path()));
    EXPECT_TRUE(QFile::exists(w.Files.RootPathOPT));
    EXPECT_TRUE(QDir(project + "NEW").entryList(QDir::Files).isEmpty());
    EXPECT_TRUE(messages.isEmpty()) << messages.join("|").toStdString();

    // The graph page shows the curves, and the graph-list file holds them in
    // the same order as the check list.
    ASSERT_TRUE(QTest::qWaitFor([&] { return w.IsGraphView; }, kConnectWaitMs));
    std::vector<TKVGraphElemKVL> curves;
    TKVXMLParser xml;
    ASSERT_TRUE(LoadGraphListFile(xml, w.Files.RootPathGRP, curves));
    ASSERT_EQ(int(curves.size()), w.ListBoxGrp->count());
    ASSERT_EQ(int(curves.size()), w.KDL.GRAPHIC.GetNumOfItems());
    EXPECT_EQ(int(w.Grp->AxisYList.size()) > 0, true);
    for (int i = 0; i < int(curves.size()); ++i)
        EXPECT_EQ(curves[size_t(i)].iModeID, w.KDL.GRAPHIC.MainItem(i)->iModeID) << i;

    // Log and trace lines of the connection and the read.
    const QByteArray log = fileBytes(w.Log->GetFullPath());
    EXPECT_TRUE(log.contains("Connected to probe [KVL30 #200, REC=00000101")) << log.constData();
    EXPECT_TRUE(log.contains(QByteArray("Read data [Num=") + QByteArray::number(kRecords) + ", From="))
        << log.constData();
    const QByteArray trace = fileBytes(w.Trace->GetFullPath());
    EXPECT_TRUE(trace.contains("Sensors=4")) << trace.left(2000).constData();
    EXPECT_TRUE(trace.contains("MainDTA.Path=" + project.toUtf8() + "L/L00C8/"));
    EXPECT_TRUE(trace.contains("Flags=00000001"));

    // Polling runs on after the read.
    const int polled = port.Locked([](sim::SimProbe &p) { return int(p.requestLog.size()); });
    EXPECT_TRUE(QTest::qWaitFor(
        [&] { return port.Locked([](sim::SimProbe &p) { return int(p.requestLog.size()); }) > polled + 4; },
        kConnectWaitMs));
    EXPECT_FALSE(level->text().isEmpty());

    // A second read finds nothing new: the file stays, "NEW/" is emptied.
    w.OnReadDialog = [](QWidget *dlg) {
        if (auto *o = dynamic_cast<TReadOptionsDlgForm *>(dlg))
            QTimer::singleShot(200, o, [o] { o->ButtonOK->click(); });
    };
    const QByteArray before = fileBytes(mainPath);
    w.RecReadExecute();
    ASSERT_TRUE(QTest::qWaitFor([&] { return !messages.isEmpty(); }, kReadWaitMs));
    EXPECT_EQ(messages.last(), "There is no new measurement data available.");
    EXPECT_EQ(fileBytes(mainPath), before);
    EXPECT_TRUE(QDir(project + "NEW").entryList(QDir::Files).isEmpty());
    EXPECT_TRUE(QTest::qWaitFor([&] { return w.Exec.IsPending && !w.Exec.IsLocked; }, kConnectWaitMs));
}

TEST_F(ProbeProgram, AReadDialogsTrafficIsTracedWhereThePollingsIs) {
    TMainForm &w = Start({"TRACE=7"});
    ASSERT_TRUE(WaitConnected()) << messages.join("|").toStdString();
    ASSERT_TRUE(
        QTest::qWaitFor([&] { return w.Files.MainDataReady() && !w.IsReadDirect && w.Exec.IsPending; }, kReadWaitMs));
    const QString mainPath = w.Files.MainDTA.Path();
    const qint64 before = QFileInfo(mainPath).size();
    constexpr int kMore = 5;
    port.Locked([](sim::SimProbe &p) {
        AppendRecords(p, kMore);
        return 0;
    });

    // The part of the trace written while the dialog's read ran: from the
    // dialog's start to the read's end.
    const QString tracePath = w.Trace->GetFullPath();
    qint64 from = -1, to = -1;
    w.OnReadDialog = [&](QWidget *dlg) {
        if (auto *o = dynamic_cast<TReadOptionsDlgForm *>(dlg))
            QTimer::singleShot(0, o, [o] { o->ButtonOK->click(); });
        if (auto *r = dynamic_cast<TReadDlgForm *>(dlg)) {
            from = QFileInfo(tracePath).size();
            r->ReadPB.OnActionOK = [&, ok = r->ReadPB.OnActionOK](TKVAction *a, int step, int info) {
                to = QFileInfo(tracePath).size();
                ok(a, step, info);
            };
        }
    };
    w.RecReadExecute();
    ASSERT_TRUE(QTest::qWaitFor([&] { return to >= 0 && !messages.isEmpty(); }, kReadWaitMs))
        << messages.join("|").toStdString();
    EXPECT_TRUE(messages.last().startsWith("Reading completed successfully")) << messages.last().toStdString();
    const int recSize = port.Locked([](sim::SimProbe &p) { return int(p.cfg.RecSize() + 4u); });
    EXPECT_EQ(QFileInfo(mainPath).size(), before + kMore * recSize);

    // While the window's own actions wait, every line of the wire is the
    // dialog's, written by the session's link as the polling's are.
    ASSERT_GE(from, 0);
    const QByteArray part = fileBytes(tracePath).mid(from, to - from);
    int sent = 0, received = 0;
    for (const QByteArray &line : part.split('\n')) {
        const QString text = QString::fromLatin1(line);
        if (QRegularExpression(QStringLiteral("(^|\\s)SND: 02 ")).match(text).hasMatch())
            ++sent;
        if (QRegularExpression(QStringLiteral("(^|\\s)REC: [0-9A-F]{2} ")).match(text).hasMatch())
            ++received;
    }
    EXPECT_GE(sent, 3) << part.left(3000).constData(); // identify, register, data requests
    EXPECT_GE(received, 3) << part.left(3000).constData();
    EXPECT_FALSE(part.contains("READ-")) << part.left(3000).constData();
}

TEST_F(ProbeProgram, PeriodicReadsFollowTheReadInterval) {
    ASSERT_TRUE(WritePeriodicReads(2));
    TMainForm &w = Start({});
    ASSERT_TRUE(WaitConnected());
    ASSERT_TRUE(QTest::qWaitFor([&] { return w.Files.MainDataReady() && !w.IsReadDirect; }, kReadWaitMs));
    const int before = w.Files.MainDTA.NumOfRec();
    // The probe records on: five more records.
    port.Locked([](sim::SimProbe &p) {
        AppendRecords(p, 5);
        return 0;
    });
    ASSERT_TRUE(QTest::qWaitFor([&] { return w.Files.MainDTA.NumOfRec() >= before + 5; }, kReadWaitMs))
        << w.Files.MainDTA.NumOfRec();
    EXPECT_EQ(fileBytes(w.Files.MainDTA.Path()), bytes(port.Probe().records));
    EXPECT_TRUE(messages.isEmpty()) << messages.join("|").toStdString();
}

// The table page, once built, grows with every read: its rows are the data
// file's records, the newest last.
TEST_F(ProbeProgram, TheTableShowsEveryRecordAfterASecondRead) {
    TMainForm &w = Start({});
    ASSERT_TRUE(WaitConnected());
    ASSERT_TRUE(
        QTest::qWaitFor([&] { return w.Files.MainDataReady() && !w.IsReadDirect && !w.Exec.IsLocked; }, kReadWaitMs));
    w.Pages->setCurrentWidget(w.TabTable);
    TKVGridDTA &g = *w.GridDTA;
    ASSERT_TRUE(QTest::qWaitFor([&] { return g.model()->rowCount() == kRecords; }, kReadWaitMs))
        << g.model()->rowCount();
    int time = -1;
    for (int c = 0; c < g.ColCount(); ++c)
        if (g.PadList[size_t(c)]->iWhat == kColTime)
            time = c;
    ASSERT_GE(time, 0);
    const QString lastBefore = g.CellText(time, kRecords);

    // The probe records on; the user reads the new records.
    port.Locked([](sim::SimProbe &p) {
        AppendRecords(p, 8);
        return 0;
    });
    w.OnReadDialog = [](QWidget *dlg) {
        if (auto *o = dynamic_cast<TReadOptionsDlgForm *>(dlg))
            QTimer::singleShot(0, o, [o] { o->ButtonOK->click(); });
    };
    w.RecReadExecute();
    ASSERT_TRUE(QTest::qWaitFor(
        [&] { return w.Files.MainDTA.NumOfRec() == kRecords + 8 && !w.IsReadDirect && !w.Exec.IsLocked; }, kReadWaitMs))
        << w.Files.MainDTA.NumOfRec();
    EXPECT_EQ(fileBytes(w.Files.MainDTA.Path()), bytes(port.Probe().records));
    EXPECT_EQ(g.RowCount() - 1, w.Files.MainDTA.NumOfRec());
    EXPECT_EQ(g.model()->rowCount(), w.Files.MainDTA.NumOfRec());
    // The last row is the probe's last record, eight minutes on.
    const QTime before = QTime::fromString(lastBefore, "hh:mm:ss");
    const QTime after = QTime::fromString(g.CellText(time, kRecords + 8), "hh:mm:ss");
    ASSERT_TRUE(before.isValid() && after.isValid()) << lastBefore.toStdString();
    EXPECT_EQ((before.secsTo(after) + 86400) % 86400, 8 * 60);
    ASSERT_EQ(messages.size(), 1);
    EXPECT_TRUE(messages[0].contains("8 records were read")) << messages[0].toStdString();
}

// A 4-20 mA input (the simulator's "Pump", 0..5 m3/h) at 12 mA, live and
// in every record: the probe page, the table, the graph and a text
// conversion of the read data show 2.5 m3/h, and 12 mA where the current
// itself is asked for.
TEST_F(ProbeProgram, ACurrentInputShowsItsValueOnEverySurface) {
    constexpr int kAI = 3;
    constexpr uint16_t k12mA = 36000; // 4 mA at 12000 digits, 20 mA at 60000
    port.Locked([](sim::SimProbe &p) {
        p.cfg.sensors[kAI].liveValue = k12mA;
        const size_t rs = p.cfg.RecSize() + 4u;
        const size_t at = 4 + 2 * kAI; // after the time and three 2-byte values
        for (size_t r = 0; r + rs <= p.records.size(); r += rs) {
            p.records[r + at] = uint8_t(k12mA & 0xFF);
            p.records[r + at + 1] = uint8_t(k12mA >> 8);
        }
        return 0;
    });
    TMainForm &w = Start({});
    ASSERT_TRUE(WaitConnected());
    ASSERT_TRUE(QTest::qWaitFor(
        [&] { return w.Files.MainDataReady() && !w.IsReadDirect && !w.Exec.IsLocked && w.IsGraphView; }, kReadWaitMs));
    TSensor *ai = w.KDL.Sen(kAI);
    ASSERT_NE(ai, nullptr);
    ASSERT_TRUE(ai->IsAImA());
    EXPECT_EQ(ai->GetBaseRangeStr(), "4 .. 20 mA");
    const double base = ai->SensorValToBaseVal(ai->iSensorUnitID, ai->DigitValToSensorVal(k12mA));
    EXPECT_NEAR(ai->BaseValToUnitVal(153, base), 12.0, 1e-9);

    // The probe page.
    QLabel *value = w.TabProbe->findChild<QLabel *>("PROBE_VAL_3_SEN_0");
    QLabel *unit = w.TabProbe->findChild<QLabel *>("PROBE_UNIT_3");
    ASSERT_NE(value, nullptr);
    ASSERT_NE(unit, nullptr);
    EXPECT_TRUE(QTest::qWaitFor([&] { return value->text() == "2.500"; }, kConnectWaitMs))
        << value->text().toStdString();
    EXPECT_EQ(unit->text(), "m3/h");

    // The table: every row.
    TKVGridDTA &g = *w.GridDTA;
    int col = -1;
    for (int c = 0; c < g.ColCount(); ++c)
        if (g.PadList[size_t(c)]->iWhat == kColValue && g.PadList[size_t(c)]->pSensor == ai)
            col = c;
    ASSERT_GE(col, 0);
    ASSERT_EQ(g.RowCount() - 1, kRecords);
    for (int r = 1; r < g.RowCount(); r += 37)
        EXPECT_EQ(g.CellText(col, r), "2.500") << r;
    EXPECT_EQ(g.CellText(col, g.RowCount() - 1), "2.500");

    // The graph's axis of the input.
    TKVAxisY *axis = nullptr;
    for (TKVAxisY *a : w.Grp->AxisYList)
        if (a->fSensor == ai)
            axis = a;
    ASSERT_NE(axis, nullptr);
    bool invalid = false;
    EXPECT_NEAR(axis->CalcValue(port.Probe().RecordTime(0), k12mA, invalid), 2.5, 1e-9);
    EXPECT_FALSE(invalid);

    // A text conversion of the read data: the alias value, then the current.
    const QString out = home.path("out/");
    QDir().mkpath(out);
    for (const auto &[mode, text] : {std::pair{0, QStringLiteral("2.50")}, std::pair{5, QStringLiteral("12.00")}}) {
        SCOPED_TRACE(mode);
        TKVTarget t;
        TKVCnvTxtKDL e;
        KVOptCnvTxtKDL::SetDefaults(e.fOptions);
        e.fOptions.Path = out;
        e.fOptions.AIMode = mode;
        e.fOptions.Overwrite = true;
        e.fRootDTA = project;
        e.fNameDEV = w.Files.MainDEV.NameAndExt();
        e.fRootTXT = out;
        e.fNameExt = "TXT";
        e.SetTarget(&t);
        ASSERT_EQ(e.RunToEnd(), kCnvOK);
        const QStringList lines = QString::fromLatin1(fileBytes(e.fPathTXT)).split("\r\n", Qt::SkipEmptyParts);
        int rows = 0;
        for (const QString &l : lines)
            if (QRegularExpression(QStringLiteral("^\\d\\d\\.\\d\\d\\.\\d\\d "))
                    .match(l)
                    .hasMatch()) { // a record's date
                ++rows;
                EXPECT_EQ(l.split(' ', Qt::SkipEmptyParts).last(), text) << l.toStdString();
            }
        EXPECT_EQ(rows, kRecords);
    }
}

// A periodic read that the probe stops answering is told in a message, and
// the reads do not start again by themselves.
TEST_F(ProbeProgram, AFailedPeriodicReadIsTold) {
    ASSERT_TRUE(WritePeriodicReads(2));
    TMainForm &w = Start({});
    ASSERT_TRUE(WaitConnected());
    ASSERT_TRUE(QTest::qWaitFor([&] { return w.Files.MainDataReady() && !w.IsReadDirect; }, kReadWaitMs));
    ASSERT_TRUE(messages.isEmpty()) << messages.join("|").toStdString();
    port.Locked([](sim::SimProbe &p) {
        AppendRecords(p, 5);
        p.AddFault({sim::SimFault::Silence, 132, 0, -1});
        return 0;
    });
    ASSERT_TRUE(QTest::qWaitFor([&] { return !messages.isEmpty(); }, kReadWaitMs));
    EXPECT_TRUE(messages.first().startsWith("The automatic reading of new measurement data"))
        << messages.first().toStdString();
    EXPECT_TRUE(w.IsAutoReadError);
    port.Locked([](sim::SimProbe &p) {
        p.ClearFaults();
        return 0;
    });
    const int told = int(messages.size());
    // Polls go on: each brings the data information that would start a
    // periodic read again.
    const auto requests = [this] { return port.Locked([](sim::SimProbe &p) { return int(p.requestLog.size()); }); };
    const int polled = requests();
    ASSERT_TRUE(QTest::qWaitFor([&] { return requests() > polled + 8; }, kReadWaitMs)) << requests() - polled;
    EXPECT_EQ(int(messages.size()), told);
    EXPECT_TRUE(QTest::qWaitFor([&] { return w.IsConnected && !w.Exec.IsLocked; }, kConnectWaitMs));
}

TEST_F(ProbeProgram, DecliningTheReadOptionsLeavesPollingRunning) {
    TMainForm &w = Start({"ADMIN=TRUE"});
    ASSERT_TRUE(WaitConnected());
    ASSERT_TRUE(QTest::qWaitFor([&] { return w.Files.MainDataReady() && !w.IsReadDirect; }, kReadWaitMs));
    // Decline while the pause between two polls runs.
    ASSERT_TRUE(QTest::qWaitFor([&] { return w.DelayPB.Enabled; }, kConnectWaitMs));
    w.OnReadDialog = [](QWidget *dlg) {
        if (auto *o = dynamic_cast<TReadOptionsDlgForm *>(dlg))
            QTimer::singleShot(800, o, [o] { o->ButtonCancel->click(); });
    };
    w.RecReadExecute();
    EXPECT_FALSE(w.Exec.IsLocked);
    const auto requests = [this] { return port.Locked([](sim::SimProbe &p) { return int(p.requestLog.size()); }); };
    const int before = requests();
    EXPECT_TRUE(QTest::qWaitFor([&] { return requests() > before + 4; }, kConnectWaitMs)) << requests() - before;
    EXPECT_TRUE(messages.isEmpty()) << messages.join("|").toStdString();
    // Administrator mode is in the log.
    QFile log(w.Log->GetFullPath());
    ASSERT_TRUE(log.open(QIODevice::ReadOnly));
    EXPECT_TRUE(log.readAll().contains("ADMIN=TRUE"));
}

TEST_F(ProbeProgram, GraphKeysOnlyWhileTheWindowItselfShowsTheGraph) {
    TMainForm &w = Start({});
    ASSERT_TRUE(WaitConnected());
    ASSERT_TRUE(QTest::qWaitFor([&] { return w.IsGraphView && !w.IsReadDirect; }, kReadWaitMs));
    EXPECT_EQ(w.HotKeyManager->Count(), 0); // the probe page holds no keys
    w.activateWindow();
    w.Pages->setCurrentWidget(w.TabGraph);
    ASSERT_TRUE(QTest::qWaitFor([&] { return w.HotKeyManager->Count() == int(GraphHotKeys().size()); }, kConnectWaitMs))
        << w.HotKeyManager->Count();
    for (const TGraphHotKey &k : GraphHotKeys())
        EXPECT_NE(k.HotKey, kHotKeyCtrl | 'A'); // no idle keys taken from the edits
    // A dialog over the window gets its keys back.
    QDialog dlg(&w);
    dlg.show();
    dlg.activateWindow();
    EXPECT_TRUE(QTest::qWaitFor([&] { return w.HotKeyManager->Count() == 0; }, kConnectWaitMs));
    dlg.close();
    w.activateWindow();
    EXPECT_TRUE(QTest::qWaitFor([&] { return w.HotKeyManager->Count() > 0; }, kConnectWaitMs));
    EXPECT_TRUE(w.Action("GraphZoomAll")->isEnabled());
    EXPECT_TRUE(w.Action("GraphLogX")->isEnabled());
    // Away from the graph page its keys are released and its actions rest.
    w.Pages->setCurrentWidget(w.TabProbe);
    EXPECT_TRUE(QTest::qWaitFor([&] { return w.HotKeyManager->Count() == 0; }, kConnectWaitMs));
    EXPECT_FALSE(w.Action("GraphZoomAll")->isEnabled());
    EXPECT_FALSE(w.Action("GraphLogX")->isEnabled());
}

TEST_F(ProbeProgram, RecordAndLocationPagesAndTheDatumSectionToggle) {
    TMainForm &w = Start({});
    ASSERT_TRUE(WaitConnected()) << messages.join("|").toStdString();
    ASSERT_TRUE(
        QTest::qWaitFor([&] { return w.Files.MainDataReady() && !w.IsReadDirect && w.Exec.IsPending; }, kReadWaitMs));
    const auto text = [](QWidget *page, const char *name) {
        auto *l = page->findChild<QLabel *>(name);
        return l ? l->text() : QStringLiteral("<missing>");
    };
    EXPECT_TRUE(w.Pages->isTabVisible(w.Pages->indexOf(w.TabRecord)));
    EXPECT_EQ(text(w.TabRecord, "LabelNumOfRec"), QString::number(w.KDL.READ.iNumOfRec));
    EXPECT_EQ(text(w.TabRecord, "LabelMemType"), "Standard");
    EXPECT_EQ(text(w.TabRecord, "LabelTimeFirst"), DevTimeText(w.KDL.Time.iFirst, w.KDL.IsUTC()));
    EXPECT_EQ(text(w.TabRecord, "LabelStatus"), RecStatusToText(w.KDL.STATUS.iRecStatus));
    EXPECT_EQ(text(w.TabLocation, "LabelMPName"), w.KDL.READ.INFO.sMPName);
    EXPECT_FALSE(w.KDL.READ.INFO.sMPName.isEmpty());
    // Once read, the probe page no longer says that nothing was read.
    EXPECT_EQ(text(w.TabProbe, "LABEL_ERR_STATUS"), "");

    // The log page is there exactly when the measurement point has a log
    // file; a recording that has not run yet shows that it has no entries.
    auto *noEntries = w.TabLog->findChild<QLabel *>("PanelFileLOG");
    ASSERT_NE(noEntries, nullptr);
    const bool logFile = QFileInfo::exists(w.Files.MainLOG.Path());
    EXPECT_EQ(w.Pages->isTabVisible(w.Pages->indexOf(w.TabLog)), logFile);
    if (logFile) {
        const uint8_t status = w.KDL.STATUS.iRecStatus;
        w.KDL.STATUS.iRecStatus = 3;
        w.UpdateLogPage();
        EXPECT_TRUE(w.GridLOG->isHidden());
        EXPECT_FALSE(noEntries->isHidden());
        EXPECT_EQ(noEntries->text(), "No entries");
        w.KDL.STATUS.iRecStatus = status;
        w.UpdateLogPage();
    }

    // The box on the measuring-point page and the menu entry are one switch;
    // it is kept in the measurement point's options file and as the default.
    QAction *toc = w.Action("OptionsTOCSection");
    auto *box = w.TabLocation->findChild<QCheckBox *>("CheckBoxTOCSection");
    ASSERT_NE(box, nullptr);
    ASSERT_TRUE(toc->isEnabled());
    EXPECT_FALSE(toc->isChecked());
    w.Pages->setCurrentWidget(w.TabLocation);
    QTest::mouseClick(box, Qt::LeftButton, {}, QPoint(8, box->height() / 2));
    EXPECT_TRUE(toc->isChecked());
    EXPECT_TRUE(box->isChecked());
    TOptionsXml stored;
    TKVXMLParser xml;
    ASSERT_TRUE(stored.ReadFromXML(xml, w.Files.RootPathOPT, nullptr));
    EXPECT_TRUE(stored.IsTOCSection());
    TOptionsEnv env;
    env.LoadFromRegistry(kvplatform::HKEY_CURRENT_USER, QString::fromLatin1(kProbeKey),
                         QString::fromLatin1(kProbeSetupKey));
    EXPECT_TRUE(env.bTOCSection);

    toc->trigger();
    EXPECT_FALSE(box->isChecked());
    ASSERT_TRUE(stored.ReadFromXML(xml, w.Files.RootPathOPT, nullptr));
    EXPECT_FALSE(stored.IsTOCSection());
}

// The window's settings carry the display options' values too: after a
// save every value stands in the program key, a damaged unit as the
// default the window shows, the others as they were.
TEST_F(ProbeProgram, SavingTheSettingsWritesTheDisplayValues) {
    {
        kvplatform::TKVRegistry reg(kvplatform::HKEY_CURRENT_USER, kvplatform::KEY_ALL_ACCESS);
        ASSERT_TRUE(reg.OpenKey(kProbeKey, true));
        reg.WriteInteger("ViewUnitPrs", 200); // no unit of a level
        reg.WriteInteger("ViewCommaTmp", 1);
    }
    auto &w = Start({});
    ASSERT_TRUE(WaitConnected()) << messages.join("|").toStdString();
    w.SaveToRegistry();
    kvplatform::TKVRegistry reg(kvplatform::HKEY_CURRENT_USER, kvplatform::KEY_READ);
    ASSERT_TRUE(reg.OpenKeyReadOnly(kProbeKey));
    for (const char *name :
         {"ViewUnitPrs", "ViewUnitTmp", "ViewUnitCnd", "ViewUnitPhv", "ViewUnitRdx", "ViewCommaPrs", "ViewCommaTmp",
          "ViewCommaCnd", "ViewCommaPhv", "ViewCommaRdx", "ViewCommaAmp", "ViewCommaVlt"})
        EXPECT_TRUE(reg.ValueExists(name)) << name;
    EXPECT_EQ(reg.ReadInteger("ViewUnitPrs"), 36);
    EXPECT_EQ(reg.ReadInteger("ViewCommaTmp"), 1);
    EXPECT_EQ(reg.ReadInteger("ViewCommaPrs"), 2);
}

// The measuring point's data stand on their panel of the page, shown for a
// probe that keeps them.
TEST_F(ProbeProgram, TheMeasuringPointDataStandOnTheirPanel) {
    auto &w = Start({});
    ASSERT_TRUE(WaitConnected()) << messages.join("|").toStdString();
    auto *panel = w.TabLocation->findChild<QWidget *>("PanelMPData");
    ASSERT_NE(panel, nullptr);
    EXPECT_TRUE(panel->isVisibleTo(w.TabLocation));
    const std::string mp = port.Locked([](sim::SimProbe &p) { return p.cfg.mpName; });
    for (const char *name : {"LabelRecName", "LabelTSName", "LabelMPName", "LabelIsTOCDefined", "LabelMPDensity",
                             "LabelMPAngle", "LabelGOK", "LabelROK"}) {
        auto *l = w.TabLocation->findChild<QLabel *>(name);
        ASSERT_NE(l, nullptr) << name;
        EXPECT_EQ(l->parentWidget(), panel) << name;
    }
    EXPECT_EQ(w.TabLocation->findChild<QLabel *>("LabelMPName")
                  ->text()
                  .compare(QString::fromStdString(mp), Qt::CaseInsensitive),
              0);
}
