// The probe program as a user runs it, against the simulated probe through
// the real serial driver: started alone or with the hub's data-bus line, it
// connects, fills its pages, polls, and reads the records into the project.

#include "base/KVComPorts.h"
#include "base/KVLocalization.h"
#include "devicedb/KVDbsModule.h"
#include "platform/KVRegistry.h"
#include "base/KVHotKeyManager.h"
#include "base/KVDecl_MDLV2.h"
#include "programs/probe/Draw.h"
#include "views/KVGraphHotKeys.h"
#include "programs/probe/MainUnit.h"
#include "views/KVReadDlg.h"
#include "programs/probe/Strings.h"
#include "tests/common/TestEnv.h"
#include "tests/sim/SimProbe.h"
#include "tests/sim/SimProbePort.h"
#include "tests/probe/ProbeSimFixture.h"

#include "views/KVGraphKVL.h"
#include "views/KVGrid.h"

#include <QAction>
#include <QCheckBox>
#include <QDialog>
#include <QListWidget>
#include <QDir>
#include <QFile>
#include <QFileInfo>
#include <QLabel>
#include <QPushButton>
#include <QRadioButton>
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

QByteArray fileBytes(const QString &path)
{
    QFile f(path);
    return f.open(QIODevice::ReadOnly) ? f.readAll() : QByteArray();
}

QByteArray bytes(const std::vector<uint8_t> &v)
{
    return QByteArray(reinterpret_cast<const char *>(v.data()), qsizetype(v.size()));
}

// Periodic reads every aMinutes in the program's settings.
bool WritePeriodicReads(int aMinutes)
{
    kvplatform::TKVRegistry reg(kvplatform::HKEY_CURRENT_USER, kvplatform::KEY_ALL_ACCESS);
    if (!reg.OpenKey(kProbeKey, true))
        return false;
    reg.WriteInteger("ReadInterval", aMinutes);
    return true;
}

// The probe records on: aCount more records a minute apart.
void AppendRecords(sim::SimProbe &p, int aCount)
{
    const uint32_t last = p.RecordTime(p.NumRecords() - 1);
    sim::SimProbe more;
    more.cfg = p.cfg;
    more.FillHistory(aCount, last + 60, 60, 0);
    p.records.insert(p.records.end(), more.records.begin(), more.records.end());
}

} // namespace

TEST_F(ProbeProgram, AloneItConnectsPollsAndReadsTheStoreIntoTheProject)
{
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
    ASSERT_TRUE(QTest::qWaitFor([&] { return w.Files.MainDataReady() && !w.IsReadDirect && w.Exec.IsPending; }, kReadWaitMs));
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
    EXPECT_TRUE(log.contains(QByteArray("Read data [Num=") + QByteArray::number(kRecords) + ", From=")) << log.constData();
    const QByteArray trace = fileBytes(w.Trace->GetFullPath());
    EXPECT_TRUE(trace.contains("Sensors=4")) << trace.left(2000).constData();
    EXPECT_TRUE(trace.contains("MainDTA.Path=" + project.toUtf8() + "L/L00C8/"));
    EXPECT_TRUE(trace.contains("Flags=00000001"));

    // Polling runs on after the read.
    const int polled = port.Locked([](sim::SimProbe &p) { return int(p.requestLog.size()); });
    EXPECT_TRUE(QTest::qWaitFor([&] { return port.Locked([](sim::SimProbe &p) { return int(p.requestLog.size()); }) > polled + 4; },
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

TEST_F(ProbeProgram, PeriodicReadsFollowTheReadInterval)
{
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

// A periodic read that the probe stops answering is told in a message, and
// the reads do not start again by themselves.
TEST_F(ProbeProgram, AFailedPeriodicReadIsTold)
{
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
    EXPECT_TRUE(messages.first().startsWith("The automatic reading of new measurement data")) << messages.first().toStdString();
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

TEST_F(ProbeProgram, DecliningTheReadOptionsLeavesPollingRunning)
{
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

TEST_F(ProbeProgram, GraphKeysOnlyWhileTheWindowItselfShowsTheGraph)
{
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

TEST_F(ProbeProgram, RecordAndLocationPagesAndTheDatumSectionToggle)
{
    TMainForm &w = Start({});
    ASSERT_TRUE(WaitConnected()) << messages.join("|").toStdString();
    ASSERT_TRUE(QTest::qWaitFor([&] { return w.Files.MainDataReady() && !w.IsReadDirect && w.Exec.IsPending; }, kReadWaitMs));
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
    env.LoadFromRegistry(kvplatform::HKEY_CURRENT_USER, QString::fromLatin1(kProbeKey), QString::fromLatin1(kProbeSetupKey));
    EXPECT_TRUE(env.bTOCSection);

    toc->trigger();
    EXPECT_FALSE(box->isChecked());
    ASSERT_TRUE(stored.ReadFromXML(xml, w.Files.RootPathOPT, nullptr));
    EXPECT_FALSE(stored.IsTOCSection());
}
