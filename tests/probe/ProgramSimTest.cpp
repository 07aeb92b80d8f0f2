// The probe program as a user runs it, against the simulated probe through
// the real serial driver: started alone or with the hub's data-bus line, it
// connects, fills its pages, polls, and reads the records into the project.

#include "base/KVComPorts.h"
#include "base/KVLocalization.h"
#include "devicedb/KVDbsModule.h"
#include "programs/probe/MainUnit.h"
#include "programs/probe/ReadDlg.h"
#include "programs/probe/Strings.h"
#include "tests/common/TestEnv.h"
#include "tests/sim/SimProbe.h"
#include "tests/sim/SimProbePort.h"

#include <QAction>
#include <QDir>
#include <QFile>
#include <QLabel>
#include <QPushButton>
#include <QRadioButton>
#include <QTabWidget>
#include <QTest>
#include <QTimer>
#include <gtest/gtest.h>

using namespace Probe;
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

class ProbeProgram : public ::testing::Test {
protected:
    void SetUp() override
    {
        CachedLanguage = kLangEnglish;
        sim::MakeDemoProbe(port.Probe());
        sim::SimProbe &p = port.Probe();
        p.cfg.typeId = 3;
        p.cfg.serialId = 200;
        p.cfg.growWhileRunning = false;
        const uint32_t now = p.Now();
        p.cfg.recStart = now - kRecords * 60;
        p.cfg.ctrl[0].start = p.cfg.recStart;
        p.FillHistory(kRecords, p.cfg.recStart, 60, 0);
        ASSERT_TRUE(port.Start()) << port.Error();
        StoreComPortPath("COM1", QString::fromStdString(port.Path()));
        project = home.path("project/");
        QDir().mkpath(project);
    }
    void TearDown() override
    {
        main.reset();
        port.StopPort();
        CachedLanguage = kLangUnknown;
    }

    // The window with the command line; messages are collected, not shown.
    TMainForm &Start(QStringList args)
    {
        args << "PRJROOT=" + project;
        main = std::make_unique<TMainForm>(args);
        main->OnMessage = [this](const QString &text, TMsgDlgType, TMsgDlgButtons) {
            messages << text;
            return mrOk;
        };
        main->show();
        return *main;
    }

    bool WaitConnected()
    {
        return QTest::qWaitFor([this] { return main->IsConnected; }, kConnectWaitMs);
    }

    static constexpr int kRecords = 300;
    limnoro::test::IsolatedHome home;
    sim::SimProbePort port;
    std::unique_ptr<TMainForm> main;
    QStringList messages;
    QString project;
};

} // namespace

TEST_F(ProbeProgram, AloneItConnectsPollsAndReadsTheStoreIntoTheProject)
{
    TMainForm &w = Start({});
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
