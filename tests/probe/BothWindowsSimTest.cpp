// What the probe program's window and Pellam's do alike, each against its
// simulated probe as a user runs it: the first start on a port nothing is
// set for, the hub's data-bus line, a probe vanishing mid-read, the
// automatic conversions, the administrator's bar and page, the menus and
// keys, the curve list, the first graph view, the window's place, the
// table's log rows, the tool bars, the alarm buttons, the display options,
// a renamed sensor, the page after an erase and an unplugged probe.

#include "base/KVDecl_MDLV2.h"
#include "base/KVLocalization.h"
#include "base/KVOptionsComDlg.h"
#include "base/KVValue.h"
#include "device/KVFileDecl.h"
#include "device/KVProbeTexts.h"
#include "platform/KVRegistry.h"
#include "tests/probe/BothWindows.h"
#include "views/KVAxisXKVL.h"
#include "views/KVGraphKVL.h"
#include "views/KVGrid.h"
#include "views/KVProbePage.h"
#include "views/KVReadDlg.h"

#include <QAction>
#include <QApplication>
#include <QCheckBox>
#include <QComboBox>
#include <QDir>
#include <QFontMetrics>
#include <QLabel>
#include <QLineEdit>
#include <QListWidget>
#include <QMenu>
#include <QPushButton>
#include <QScreen>
#include <QSpinBox>
#include <QTabWidget>
#include <QTest>
#include <QTimer>
#include <QToolBar>

#include <algorithm>

using namespace both_test;

TYPED_TEST_SUITE(BothWindows, Windows, WindowName);

// ---- the port ----------------------------------------------------------------

// A new user's first start: nobody has set a device for COM1. The message
// names the port and where to set it, in the user's language; the port
// dialog is within reach and, once it names the probe's device, the window
// connects.
TYPED_TEST(BothWindows, AFirstStartOnAnUnmappedPortLeadsToThePortDialog) {
    const QString device = StoredComPortPath("COM1");
    const struct {
        int lang;
        const char *where, *wait;
    } langs[] = {{kLangGerman, "Optionen > Schnittstelle", "Bitte warten"},
                 {kLangEnglish, "Options > Port", "Please wait"}};
    for (const auto &l : langs) {
        SCOPED_TRACE(l.lang);
        this->main.reset();
        this->messages.clear();
        StoreComPortPath("COM1", QString());
        this->UseLanguage(l.lang);
        auto &w = this->Start({});
        ASSERT_TRUE(QTest::qWaitFor([&] { return !this->messages.isEmpty(); }, kConnectWaitMs));
        const QString text = this->messages.first();
        EXPECT_TRUE(text.contains("COM1")) << text.toStdString();
        EXPECT_TRUE(text.contains(QString::fromLatin1(l.where))) << text.toStdString();
        if (l.lang == kLangGerman) {
            EXPECT_FALSE(text.contains("cannot") || text.contains("Please")) << text.toStdString();
        }
        // COM1 may stand for a built-in port that opens but has no probe, or
        // for none: either way the user is sent to the port dialog.
        EXPECT_FALSE(w.IsConnected);
        EXPECT_TRUE(w.Action("OptionsCom")->isVisible());
        EXPECT_TRUE(w.Action("OptionsCom")->isEnabled());
        EXPECT_TRUE(w.LabelStatusDevice->text().contains("COM1")) << w.LabelStatusDevice->text().toStdString();
        EXPECT_FALSE(w.LabelStatusText->text().contains(QString::fromLatin1(l.wait)));
        EXPECT_FALSE(w.ActivityPanel->isVisible());
    }

    // Options > Port names the device: the port opens and the probe answers.
    auto &w = *this->main;
    QTimer::singleShot(300, w.OptionsComDlg, [&w, device] {
        w.OptionsComDlg->ComboBoxDevice->setEditText(device);
        w.OptionsComDlg->ButtonOK->click();
    });
    w.Action("OptionsCom")->trigger();
    EXPECT_TRUE(w.IsPortOpen);
    EXPECT_EQ(StoredComPortPath("COM1"), device);
    QAction *connect = w.Action("Connect");
    ASSERT_TRUE(connect->isVisible());
    ASSERT_TRUE(connect->isEnabled());
    connect->trigger();
    EXPECT_TRUE(this->WaitConnected()) << this->messages.join("|").toStdString();

    // On the data bus the port name comes from the device database: the
    // message sends the user there or to Options > Port, which sets the
    // device of that name; then the window connects again.
    this->main.reset();
    this->messages.clear();
    const auto [devIndex, apIndex] =
        MakeBusDatabase(this->home.path("home/Documents/Kelvara/Setup/"), TypeParam::TypeID, 7);
    auto &bus = this->Start({"ID=200", QString("TYPE=") + TypeParam::Model, QString("DEVINDEX=%1").arg(devIndex),
                             QString("APINDEX=%1").arg(apIndex)});
    ASSERT_TRUE(QTest::qWaitFor([&] { return !this->messages.isEmpty(); }, kConnectWaitMs));
    EXPECT_TRUE(this->messages.first().contains("COM7")) << this->messages.first().toStdString();
    EXPECT_TRUE(this->messages.first().contains("device database")) << this->messages.first().toStdString();
    EXPECT_TRUE(this->messages.first().contains("Options > Port")) << this->messages.first().toStdString();
    EXPECT_FALSE(bus.IsConnected);
    EXPECT_TRUE(bus.Action("OptionsCom")->isVisible());
    EXPECT_TRUE(bus.Action("OptionsCom")->isEnabled());
    auto *wait = bus.PanelIntro->template findChild<QLabel *>("Label32");
    ASSERT_NE(wait, nullptr);
    EXPECT_FALSE(wait->isVisible());
    QTimer::singleShot(0, bus.OptionsComDlg, [&bus, device] {
        EXPECT_EQ(bus.OptionsComDlg->ComboBoxPort->currentText(), "COM7");
        EXPECT_FALSE(bus.OptionsComDlg->ComboBoxPort->isEnabled());
        bus.OptionsComDlg->ComboBoxDevice->setEditText(device);
        bus.OptionsComDlg->ButtonOK->click();
    });
    bus.Action("OptionsCom")->trigger();
    EXPECT_EQ(StoredComPortPath("COM7"), device);
    EXPECT_TRUE(bus.IsPortOpen);
    EXPECT_TRUE(this->WaitConnected()) << this->messages.join("|").toStdString();
    EXPECT_EQ(bus.LabelStatusDevice->text(), "Data bus on COM7");
    EXPECT_EQ(this->messages.size(), 1) << this->messages.join("|").toStdString();
}

TYPED_TEST(BothWindows, TheHubsDataBusLineReachesItsProbeAndNoOther) {
    const auto [devIndex, apIndex] =
        MakeBusDatabase(this->home.path("home/Documents/Kelvara/Setup/"), TypeParam::TypeID);
    const QStringList line = {"ID=200",
                              QString("TYPE=") + TypeParam::Model,
                              QString("DEVINDEX=%1").arg(devIndex),
                              QString("APINDEX=%1").arg(apIndex),
                              "PRJNAME=Brunnen",
                              "PRJINFO=Nord"};
    {
        auto &w = this->Start(line);
        ASSERT_TRUE(this->WaitConnected()) << this->messages.join("|").toStdString();
        EXPECT_FALSE(w.IsLocal);
        EXPECT_TRUE(w.IsPreselectedPort);
        EXPECT_FALSE(w.Action("Connect")->isVisible());
        EXPECT_FALSE(w.Action("OptionsCom")->isVisible());
        EXPECT_EQ(w.LabelStatusDevice->text(), "Data bus on COM1");
        EXPECT_TRUE(w.SPkt.CheckID);
        EXPECT_EQ(w.SPkt.SerialID, 200);
        EXPECT_EQ(w.LabelStatusProjectName->text(), "Brunnen (" + this->project + ")");
    }
    this->main.reset();
    this->messages.clear();

    // Another serial on the bus: nobody answers, the connection is refused.
    QStringList other = line;
    other[0] = "ID=201";
    auto &w = this->Start(other);
    ASSERT_TRUE(QTest::qWaitFor([&] { return !this->messages.isEmpty(); }, kConnectWaitMs));
    EXPECT_FALSE(w.IsConnected);
    EXPECT_TRUE(this->messages.first().startsWith("A connection could not be established"))
        << this->messages.first().toStdString();

    // An index the database does not hold: no port, an error naming it.
    this->main.reset();
    this->messages.clear();
    QStringList missing = line;
    missing[3] = QString("APINDEX=%1").arg(apIndex + 40);
    auto &m = this->Start(missing);
    ASSERT_TRUE(QTest::qWaitFor([&] { return !this->messages.isEmpty(); }, kConnectWaitMs));
    EXPECT_TRUE(this->messages.first().contains(QString::number(apIndex + 40))) << this->messages.first().toStdString();
    EXPECT_FALSE(m.IsPortOpen);
    ASSERT_TRUE(this->WaitIdle());
    EXPECT_FALSE(m.IsConnected);
}

// ---- reading -------------------------------------------------------------------

TYPED_TEST(BothWindows, AProbeVanishingMidReadKeepsWhatWasRead) {
    this->port.Locked([](sim::SimProbe &p) {
        p.AddFault({sim::SimFault::Vanish, 132, 4, 1});
        return 0;
    });
    auto &w = this->Start({});
    ASSERT_TRUE(this->WaitConnected());
    // The automatic first read breaks off; what came is merged, periodic
    // reads stop, and the user is told.
    ASSERT_TRUE(QTest::qWaitFor([&] { return !this->messages.isEmpty(); }, kReadWaitMs));
    EXPECT_TRUE(this->messages.first().startsWith("The automatic reading of new measurement data"))
        << this->messages.first().toStdString();
    EXPECT_TRUE(w.IsAutoReadError);
    const QByteArray got = FileBytes(w.Files.MainDTA.Path());
    const QByteArray all = Bytes(this->port.Probe().records);
    EXPECT_GT(got.size(), 0);
    EXPECT_LT(got.size(), all.size());
    EXPECT_TRUE(all.startsWith(got));
    EXPECT_TRUE(QDir(this->project + "NEW").entryList(QDir::Files).isEmpty());
}

// A probe unplugged (its device goes away) is told with the device's path:
// while idle at once, during a read when the read breaks off, with the
// records that read brought and kept. No "connection interrupted" choice to
// retry what cannot answer.
TYPED_TEST(BothWindows, AnUnpluggedProbeIsToldWithTheRecordsKept) {
    const auto dataRequests = [this] {
        return this->port.Locked(
            [](sim::SimProbe &p) { return int(std::count(p.commandLog.begin(), p.commandLog.end(), 132)); });
    };
    {
        // During the first read: the second data block does not come, the
        // device goes.
        this->port.Locked([](sim::SimProbe &p) {
            p.AddFault({sim::SimFault::Silence, 132, 1, -1});
            return 0;
        });
        // The read may run in a dialog of its own: a timer pulls the plug
        // once the second block is asked for.
        const QString path = QString::fromStdString(this->port.Path());
        QTimer plug;
        plug.setInterval(5);
        QObject::connect(&plug, &QTimer::timeout, [&] {
            if (dataRequests() >= 2) {
                plug.stop();
                this->port.StopPort();
            }
        });
        plug.start();
        auto &w = this->Start({});
        ASSERT_TRUE(this->WaitConnected());
        ASSERT_TRUE(QTest::qWaitFor([&] { return !this->messages.isEmpty(); }, kReadWaitMs));
        const QString text = this->messages.join("|");
        EXPECT_TRUE(text.startsWith("The device " + path + " was removed")) << text.toStdString();
        const int kept = w.Files.MainDTA.NumOfRec();
        EXPECT_GT(kept, 0);
        EXPECT_LT(kept, this->kRecords);
        EXPECT_TRUE(text.contains(QString("The %1 records read before were saved.").arg(kept))) << text.toStdString();
        EXPECT_FALSE(text.contains("interrupted")) << text.toStdString();
        ASSERT_TRUE(this->WaitIdle());
        EXPECT_EQ(this->messages.size(), 1) << text.toStdString();
        EXPECT_FALSE(w.IsConnected);
        EXPECT_TRUE(w.Action("Connect")->isEnabled() || !w.Action("Connect")->isVisible());
    }
    this->main.reset();
    this->messages.clear();
    this->port.Locked([](sim::SimProbe &p) {
        p.ClearFaults();
        return 0;
    });
    ASSERT_TRUE(this->port.Start()) << this->port.Error();
    StoreComPortPath("COM1", QString::fromStdString(this->port.Path()));
    {
        // While idle: told at once, without records.
        auto &w = this->Start({});
        ASSERT_TRUE(this->WaitConnected());
        ASSERT_TRUE(this->WaitFirstRead());
        ASSERT_TRUE(this->WaitQuiet());
        this->messages.clear();
        const QString path = QString::fromStdString(this->port.Path());
        this->port.StopPort();
        ASSERT_TRUE(QTest::qWaitFor([&] { return !this->messages.isEmpty(); }, kReadWaitMs));
        EXPECT_EQ(this->messages.first(), "The device " + path + " was removed (unplugged or switched off).");
        EXPECT_FALSE(w.IsConnected);
    }
}

// A probe unplugged while its records flow, in the automatic read after
// Connect and in a read the user starts: the read ends on the removal, not
// after its retries have timed out, and the one message says how many
// records were kept.
TYPED_TEST(BothWindows, AProbeUnpluggedWhileRecordsFlowIsToldAtOnceWithTheRecordsKept) {
    const auto dataRequests = [this] {
        return this->port.Locked(
            [](sim::SimProbe &p) { return int(std::count(p.commandLog.begin(), p.commandLog.end(), 132)); });
    };
    const auto readResets = [this] {
        const QByteArray trace = FileBytes(this->main->Trace->GetFullPath());
        return int(trace.count("ReadPB RESET"));
    };
    for (const bool manual : {false, true}) {
        SCOPED_TRACE(manual ? "a read the user starts" : "the automatic read after Connect");
        this->main.reset();
        this->messages.clear();
        this->port.StopPort();
        this->port.Locked([](sim::SimProbe &p) {
            p.ClearFaults();
            // Records come in small packets, a little apart, as on a slow line.
            p.AddFault({sim::SimFault::Delay, 132, 0, -1, 50});
            return 0;
        });
        ASSERT_TRUE(this->port.Start()) << this->port.Error();
        StoreComPortPath("COM1", QString::fromStdString(this->port.Path()));
        const QString path = QString::fromStdString(this->port.Path());
        int pullAt = 4;
        if (manual) {
            // The first read takes everything; the probe records on.
            this->port.Locked([](sim::SimProbe &p) {
                p.ClearFaults();
                return 0;
            });
        }
        QTimer plug;
        plug.setInterval(5);
        QObject::connect(&plug, &QTimer::timeout, [&] {
            if (dataRequests() >= pullAt) {
                plug.stop();
                this->port.StopPort();
            }
        });
        auto &w = this->Start({"TRACE=5"});
        ASSERT_TRUE(this->WaitConnected());
        int had = 0; // records in the data file before the read
        if (manual) {
            ASSERT_TRUE(this->WaitFirstRead());
            ASSERT_TRUE(this->WaitQuiet());
            this->port.Locked([](sim::SimProbe &p) {
                const uint32_t last = p.RecordTime(p.NumRecords() - 1);
                sim::SimProbe more;
                more.cfg = p.cfg;
                more.FillHistory(200, last + 60, 60, 0);
                p.records.insert(p.records.end(), more.records.begin(), more.records.end());
                p.AddFault({sim::SimFault::Delay, 132, 0, -1, 50});
                return 0;
            });
            this->messages.clear();
            had = w.Files.MainDTA.NumOfRec();
            pullAt = dataRequests() + 3;
            w.OnReadDialog = [](QWidget *dlg) {
                if (auto *o = dynamic_cast<TReadOptionsDlgForm *>(dlg))
                    QTimer::singleShot(0, o, [o] { o->ButtonOK->click(); });
            };
            QTimer::singleShot(0, &w, [&w] { w.RecReadExecute(); });
        }
        plug.start();
        const int resetsBefore = readResets();
        ASSERT_TRUE(QTest::qWaitFor([&] { return !this->messages.isEmpty(); }, kReadWaitMs));
        ASSERT_TRUE(QTest::qWaitFor([&] { return !w.IsConnected; }, kReadWaitMs));
        const QString text = this->messages.join("|");
        EXPECT_TRUE(text.startsWith("The device " + path + " was removed")) << text.toStdString();
        const int kept = w.Files.MainDTA.NumOfRec() - had;
        EXPECT_GT(kept, 1);
        EXPECT_TRUE(text.contains(QString("The %1 records read before were saved.").arg(kept))) << text.toStdString();
        EXPECT_EQ(this->messages.size(), 1) << text.toStdString();
        // No retry waited for an answer that could not come.
        EXPECT_EQ(readResets(), resetsBefore);
    }
}

TYPED_TEST(BothWindows, AutomaticConversionRunsAfterTheReadInItsOrder) {
    this->WriteProgram("AutoConvert", true);
    this->WriteProgram("CnvTxt", true);
    this->WriteProgram("CnvAqi", true); // skipped without a datum
    this->WriteProgram("CnvXls", false);
    this->WriteProgram("CnvHpc", true);
    auto &w = this->Start({});
    std::vector<TAutoConversion> ran;
    int recordsAtFirst = -1;
    w.OnConvert = [&](TAutoConversion k) {
        if (ran.empty())
            recordsAtFirst = w.Files.MainDTA.NumOfRec();
        ran.push_back(k);
        return int(mrOk);
    };
    ASSERT_TRUE(this->WaitConnected());
    const std::vector<TAutoConversion> expected =
        TypeParam::HasDatum
            ? std::vector<TAutoConversion>{TAutoConversion::Txt, TAutoConversion::Aqi, TAutoConversion::Hpc}
            : std::vector<TAutoConversion>{TAutoConversion::Txt, TAutoConversion::Hpc};
    ASSERT_TRUE(QTest::qWaitFor([&] { return ran.size() >= expected.size(); }, kReadWaitMs));
    ASSERT_TRUE(this->WaitQuiet());
    EXPECT_EQ(w.KDL.IsTOCDefined(), TypeParam::HasDatum);
    EXPECT_EQ(ran, expected);
    EXPECT_EQ(recordsAtFirst, this->kRecords); // after the merge
}

// While the window connects and reads by itself it shows that it works, and
// stops showing it when it is done.
TYPED_TEST(BothWindows, TheIndicatorRunsWhileConnectingAndReading) {
    auto &w = this->Start({});
    EXPECT_TRUE(QTest::qWaitFor([&] { return w.ActivityPanel->isVisible(); }, kConnectWaitMs));
    ASSERT_TRUE(this->WaitConnected());
    ASSERT_TRUE(this->WaitFirstRead());
    ASSERT_TRUE(this->WaitQuiet());
    EXPECT_TRUE(QTest::qWaitFor([&] { return !w.ActivityPanel->isVisible(); }, kConnectWaitMs));
}

// Right after connecting, the probe page holds no reading until the first
// one arrives: "-" in every value panel and no word under the well (not a
// level of 0 or a dry probe), then the probe's values.
TYPED_TEST(BothWindows, TheProbePageShowsNoReadingUntilTheFirstArrives) {
    auto &w = this->Start({});
    const auto values = [&w] {
        QStringList v;
        for (QLabel *l : w.TabProbe->template findChildren<QLabel *>())
            if (l->objectName().startsWith("PROBE_VAL_"))
                v << l->text();
        return v;
    };
    QStringList atConnect;
    QString wellAtConnect = "not built";
    const auto built = w.Session.OnQueryOK;
    w.Session.OnQueryOK = [&, built] {
        built();
        if (atConnect.isEmpty()) {
            atConnect = values();
            wellAtConnect = w.PanelWater ? w.PanelWater->text() : QString();
        }
    };
    ASSERT_TRUE(this->WaitConnected());
    ASSERT_FALSE(atConnect.isEmpty());
    for (const QString &v : atConnect)
        EXPECT_EQ(v, "-") << atConnect.join("|").toStdString();
    EXPECT_EQ(wellAtConnect, "");
    ASSERT_TRUE(this->WaitFirstRead());
    ASSERT_TRUE(this->WaitQuiet());
    if (!TypeParam::ReadsPeriodically)
        w.Action("Refresh")->trigger();
    ASSERT_TRUE(QTest::qWaitFor([&] { return w.KDL.bValueRead; }, kReadWaitMs));
    auto *level = w.TabProbe->template findChild<QLabel *>("PROBE_VAL_0_LVL_0");
    ASSERT_NE(level, nullptr);
    EXPECT_TRUE(QTest::qWaitFor([&] { return level->text() != "-"; }, kReadWaitMs));
    EXPECT_EQ(level->text(), ProbePage::SensorValueText(w.KDL, 0, 0));
    EXPECT_TRUE(this->messages.isEmpty()) << this->messages.join("|").toStdString();
}

// ---- administrator mode ----------------------------------------------------------

TYPED_TEST(BothWindows, AdministratorModeShowsItsBarPageAndTrace) {
    {
        auto &w = this->Start({});
        ASSERT_TRUE(this->WaitConnected());
        EXPECT_FALSE(w.AdminBar->isVisible());
        EXPECT_FALSE(w.Pages->isTabVisible(w.Pages->indexOf(w.TabAdmin)));
    }
    this->main.reset();
    {
        // No probe page yet (the port stands for no device): the bar stands
        // at the window's foot, not in its middle.
        const QString device = StoredComPortPath("COM1");
        StoreComPortPath("COM1", QString());
        auto &w = this->Start({"ADMIN=TRUE"});
        ASSERT_TRUE(QTest::qWaitFor([&] { return !this->messages.isEmpty(); }, kConnectWaitMs));
        ASSERT_TRUE(w.AdminBar->isVisible());
        EXPECT_FALSE(w.Pages->isVisible());
        const QWidget *central = w.centralWidget();
        EXPECT_GE(w.AdminBar->geometry().bottom(), central->height() - 2)
            << w.AdminBar->geometry().bottom() << " of " << central->height();
        StoreComPortPath("COM1", device);
        this->messages.clear();
    }
    this->main.reset();
    auto &w = this->Start({"ADMIN=TRUE", "TRACE=6"});
    ASSERT_TRUE(this->WaitConnected());
    ASSERT_TRUE(this->WaitFirstRead());
    EXPECT_TRUE(w.AdminBar->isVisible());
    EXPECT_TRUE(w.Pages->isTabVisible(w.Pages->indexOf(w.TabAdmin)));
    EXPECT_TRUE(QTest::qWaitFor([&] { return w.AdminPanelActive->text().startsWith("ACTIVE="); }, kConnectWaitMs));
    EXPECT_TRUE(w.AdminPanelReset->text().startsWith("RESET=")) << w.AdminPanelReset->text().toStdString();
    const double version = w.KDL.MAIN.iVersion / 1000.0;
    EXPECT_TRUE(w.LabelDatalogVersion->text().startsWith(QString::asprintf("V%4.3f on ", version)))
        << w.LabelDatalogVersion->text().toStdString();
    EXPECT_EQ(w.LabelDatalogMemSize->text(), "4096 KB");
    ASSERT_GT(w.AdminListBoxGrp->count(), 0);
    EXPECT_TRUE(w.AdminListBoxGrp->item(0)->text().startsWith("MinRange="))
        << w.AdminListBoxGrp->item(0)->text().toStdString();
    EXPECT_TRUE(
        QTest::qWaitFor([&] { return FileBytes(w.Trace->GetFullPath()).contains("ValuePB OK"); }, kConnectWaitMs));

    // A command the probe leaves unanswered shows on the bar by its code.
    ASSERT_TRUE(this->WaitQuiet());
    this->port.Locked([](sim::SimProbe &p) { p.AddFault({sim::SimFault::Silence, 105, 0, -1}); });
    this->answer = mrYes;
    this->messages.clear();
    w.RecPauseExecute();
    EXPECT_TRUE(QTest::qWaitFor([&] { return w.AdminPanelFailed->text() == "Failed CMD=69h"; }, kReadWaitMs))
        << w.AdminPanelFailed->text().toStdString();
}

// ---- menus, keys and captions ----------------------------------------------------

TYPED_TEST(BothWindows, MenusKeysAndCaptionsInBothLanguages) {
    const struct {
        int lang;
        const char *location, *log, *settings;
    } langs[] = {
        {kLangGerman, "&Messstelle/Pegel anpassen", "&Protokolleintrag", "&Einstellungen ..."},
        {kLangEnglish, "Adjust &measuring point/level", "&Log entry", "&Settings ..."},
    };
    this->WriteProgram("AutoContact", false);
    for (const auto &l : langs) {
        SCOPED_TRACE(l.lang);
        this->main.reset();
        this->UseLanguage(l.lang);
        auto &w = this->Start({});
        // The start-up has run: the texts are the language's, and without a
        // probe the record and graph menus have gone.
        EXPECT_TRUE(QTest::qWaitFor(
            [&] {
                return w.Action("SetLocation")->text() == QString::fromUtf8(l.location) &&
                       !w.MenuRecord->menuAction()->isVisible() && !w.MenuGraph->menuAction()->isVisible();
            },
            kConnectWaitMs));
        EXPECT_EQ(w.Action("SetLocation")->text(), QString::fromUtf8(l.location));
        EXPECT_EQ(w.Action("WriteTxt")->text(), QString::fromUtf8(l.log));
        EXPECT_EQ(w.Action("OptionsEnv")->text(), QString::fromUtf8(l.settings));
        EXPECT_EQ(w.Action("SetModeTOC")->shortcut(), QKeySequence(Qt::Key_F6));
        EXPECT_EQ(w.Action("SetLocation")->shortcut(), QKeySequence(Qt::Key_F7));
        // Without a probe the record and graph menus are not offered at all.
        EXPECT_FALSE(w.MenuRecord->menuAction()->isVisible());
        EXPECT_FALSE(w.MenuGraph->menuAction()->isVisible());
    }
    auto &w = *this->main;
    w.Action("Connect")->trigger();
    ASSERT_TRUE(this->WaitConnected());
    ASSERT_TRUE(this->WaitFirstRead());
    EXPECT_TRUE(w.MenuRecord->menuAction()->isVisible());
    EXPECT_TRUE(w.MenuGraph->menuAction()->isVisible());
    // The graph's context menu and the location pop-up hold their actions.
    EXPECT_FALSE(w.MenuGraphic->actions().isEmpty());
    EXPECT_FALSE(w.MenuLocation->actions().isEmpty());
    // The table's level references: what the probe's datum allows.
    EXPECT_TRUE(w.Action("TableSelectPuS")->isEnabled());
    for (const char *name : {"TableSelectROK", "TableSelectNN", "TableSelectGOK"})
        EXPECT_EQ(w.Action(name)->isEnabled(), TypeParam::HasDatum) << name;
}

// ---- the graph and the table -------------------------------------------------------

TYPED_TEST(BothWindows, TheFirstGraphViewSpansTheWholeRecordingAndAClickPicksTheCurve) {
    auto &w = this->Start({});
    ASSERT_TRUE(this->WaitConnected());
    ASSERT_TRUE(this->WaitFirstRead());
    w.Pages->setCurrentWidget(w.TabGraph);
    const TKVAxisX &x = *w.Grp->AxisX;
    bool firstShown = false, lastShown = false;
    const auto look = [&] {
        x.TimeToWin(x.fFirst - x.fFirstP, firstShown);
        x.TimeToWin(x.fLast - x.fFirstP, lastShown);
        return firstShown && lastShown && x.fLast - x.fFirst >= uint32_t(this->kRecords - 1) * 60;
    };
    EXPECT_TRUE(QTest::qWaitFor(look, kConnectWaitMs));
    EXPECT_GE(x.fLast - x.fFirst, uint32_t(this->kRecords - 1) * 60);
    EXPECT_TRUE(firstShown);
    EXPECT_TRUE(lastShown);

    // A click on a curve's line in the list makes it the active curve.
    ASSERT_GE(w.ListBoxGrp->count(), 2);
    for (int row : {1, 0}) {
        const QRect r = w.ListBoxGrp->visualItemRect(w.ListBoxGrp->item(row));
        QTest::mouseClick(w.ListBoxGrp->viewport(), Qt::LeftButton, Qt::NoModifier,
                          QPoint(r.right() - 10, r.center().y()));
        EXPECT_EQ(w.Grp->iActiveChn, row);
    }
}

// Log markers among the records show what was logged and by whom.
TYPED_TEST(BothWindows, LogRowsOfTheTableShowTheirEntries) {
    const int n = this->kRecords;
    this->port.Locked([n](sim::SimProbe &p) {
        p.records.clear();
        p.logItems.clear();
        p.cfg.recStart = p.Now() - uint32_t(n + 10) * 60;
        p.FillHistory(n, p.cfg.recStart, 60, 20);
    });
    auto &w = this->Start({});
    ASSERT_TRUE(this->WaitConnected());
    ASSERT_TRUE(this->WaitFirstRead());
    w.Pages->setCurrentWidget(w.TabTable);
    TKVGridDTA &g = *w.GridDTA;
    EXPECT_TRUE(QTest::qWaitFor([&] { return g.RowCount() > 1; }, kConnectWaitMs));
    int user = -1, action = -1;
    for (int c = 0; c < g.ColCount(); ++c) {
        if (g.PadList[size_t(c)]->iWhat == kColUser)
            user = c;
        if (g.PadList[size_t(c)]->iWhat == kColAction)
            action = c;
    }
    ASSERT_GE(user, 0);
    ASSERT_GE(action, 0);
    int logged = 0;
    for (int r = 1; r < g.RowCount(); ++r)
        if (!g.CellText(action, r).isEmpty()) {
            ++logged;
            EXPECT_FALSE(g.CellText(user, r).isEmpty()) << r;
        }
    EXPECT_GT(logged, 0);
}

// ---- the window ------------------------------------------------------------------

TYPED_TEST(BothWindows, TheWindowOpensWholeOnItsScreen) {
    auto &w = this->Start({});
    ASSERT_TRUE(QTest::qWaitForWindowExposed(&w));
    const QRect screen = w.screen()->availableGeometry();
    EXPECT_TRUE(screen.contains(w.frameGeometry()))
        << screen.width() << "x" << screen.height() << " holds " << w.frameGeometry().x() << ","
        << w.frameGeometry().y() << " " << w.frameGeometry().width() << "x" << w.frameGeometry().height();
}

TYPED_TEST(BothWindows, ToolBarsFollowTheEnvironment) {
    this->WriteSetup("ColorGroup", 2);
    this->WriteSetup("MainToolBarSize", 3);
    this->WriteSetup("MainToolBarPos", 0);
    this->WriteSetup("GraphToolBarSize", 1);
    this->WriteSetup("GraphToolBarPos", 3);
    this->WriteSetup("GraphListToolBarSize", 0);
    auto &w = this->Start({});
    ASSERT_TRUE(this->WaitConnected());
    QStringList shown;
    for (QToolBar *b : w.template findChildren<QToolBar *>())
        if (!b->isHidden())
            shown << b->objectName();
    shown.sort();
    EXPECT_EQ(shown, QStringList({"GraphBar24Gn", "ToolBarMain48Gn"}));
    auto *main48 = w.template findChild<QToolBar *>("ToolBarMain48Gn");
    ASSERT_NE(main48, nullptr);
    EXPECT_EQ(w.toolBarArea(main48), Qt::LeftToolBarArea);
    EXPECT_EQ(main48->iconSize(), QSize(48, 48));
    EXPECT_FALSE(main48->actions().isEmpty());
}

// ---- the probe page ------------------------------------------------------------------

TYPED_TEST(BothWindows, ARowsAlarmButtonOpensItsAlarmPage) {
    auto &w = this->Start({});
    ASSERT_TRUE(this->WaitConnected());
    ASSERT_TRUE(this->WaitFirstRead());
    auto *bell = w.TabProbe->template findChild<QPushButton *>("PROBE_ALARM_SPDBTN_0");
    ASSERT_NE(bell, nullptr);
    ASSERT_TRUE(QTest::qWaitFor([&] { return bell->isEnabled(); }, kConnectWaitMs));
    w.Pages->setCurrentWidget(w.TabProbe);
    bell->click();
    EXPECT_EQ(w.Pages->currentWidget(), w.TabAlarm);
}

// A sensor without a name of its own is shown in the unit and with the
// decimals of the display options, at the query and at once after the
// options changed.
TYPED_TEST(BothWindows, DisplayOptionsChangeWhatTheProbePageShows) {
    this->port.Locked([](sim::SimProbe &p) { p.cfg.sensors[0].hasAlias = false; });
    auto &w = this->Start({});
    ASSERT_TRUE(this->WaitConnected());
    ASSERT_TRUE(this->WaitFirstRead());
    ASSERT_TRUE(this->WaitQuiet());
    QLabel *unit = w.TabProbe->template findChild<QLabel *>("PROBE_UNIT_0");
    QLabel *value = w.TabProbe->template findChild<QLabel *>("PROBE_VAL_0_LVL_0");
    ASSERT_NE(unit, nullptr);
    ASSERT_NE(value, nullptr);
    EXPECT_EQ(unit->text(), "m");
    EXPECT_EQ(w.KDL.Sen(0)->READ.OUTPUT.iPrec, 2);

    QTimer::singleShot(300, &w, [] {
        auto *dlg = dynamic_cast<TKVDialogForm *>(QApplication::activeModalWidget());
        ASSERT_NE(dlg, nullptr);
        auto *box = dlg->findChild<QComboBox *>("UnitBoxPrs");
        auto *comma = dlg->findChild<QSpinBox *>("EditPrsComma");
        ASSERT_NE(box, nullptr);
        ASSERT_NE(comma, nullptr);
        box->setCurrentIndex(box->findText("cm"));
        comma->setValue(1);
        dlg->done(mrOk);
    });
    w.Action("OptionsVal")->trigger();
    EXPECT_EQ(unit->text(), "cm");
    EXPECT_EQ(w.KDL.Sen(0)->READ.OUTPUT.iPrec, 1);
    EXPECT_TRUE(QTest::qWaitFor(
        [&] {
            const QString v = value->text();
            return v.contains(QLocale().decimalPoint()) && v.section(QLocale().decimalPoint(), 1).size() == 1;
        },
        kConnectWaitMs))
        << value->text().toStdString();
    // Longer numbers are set smaller, never cut by their panel.
    const auto fit = [&] {
        for (QLabel *l : w.TabProbe->template findChildren<QLabel *>())
            if (l->objectName().startsWith("PROBE_VAL_") && !l->text().isEmpty() &&
                QFontMetrics(l->font()).boundingRect(l->text()).width() > l->width() - 2)
                return false;
        return true;
    };
    EXPECT_TRUE(QTest::qWaitFor(fit, kConnectWaitMs));
    for (QLabel *l : w.TabProbe->template findChildren<QLabel *>()) {
        if (l->objectName().startsWith("PROBE_VAL_") && !l->text().isEmpty()) {
            EXPECT_LE(QFontMetrics(l->font()).boundingRect(l->text()).width(), l->width() - 2)
                << l->objectName().toStdString() << ": " << l->text().toStdString();
        }
    }
}

// A sensor renamed in its settings shows its new name at once beside the
// picture, and keeps it once the probe has it.
TYPED_TEST(BothWindows, ARenamedSensorShowsItsNameAtOnce) {
    auto &w = this->Start({});
    ASSERT_TRUE(this->WaitConnected());
    ASSERT_TRUE(this->WaitFirstRead());
    ASSERT_TRUE(this->WaitQuiet());
    QLabel *name = w.PanelProbe->template findChild<QLabel *>("NAME_SEN_1");
    ASSERT_NE(name, nullptr);
    QTimer::singleShot(300, &w, [] {
        auto *dlg = dynamic_cast<TKVDialogForm *>(QApplication::activeModalWidget());
        ASSERT_NE(dlg, nullptr);
        auto *alias = dlg->findChild<QLineEdit *>("EditAlias");
        ASSERT_NE(alias, nullptr);
        alias->setText("Brunnen 1");
        if (auto *save = dlg->findChild<QCheckBox *>("CheckSave"))
            save->setChecked(true);
        dlg->done(mrOk);
    });
    ASSERT_TRUE(w.Action("OptionsSen1")->isEnabled());
    w.Action("OptionsSen1")->trigger();
    EXPECT_EQ(name->text(), "Brunnen 1");
    ASSERT_TRUE(QTest::qWaitFor(
        [&] { return this->port.Locked([](sim::SimProbe &p) { return p.cfg.sensors[1].alias; }) == "Brunnen 1"; },
        kReadWaitMs));
    ASSERT_TRUE(this->WaitQuiet());
    // The values polled after it leave the name as it is.
    if (TypeParam::ReadsPeriodically) {
        const int polled = this->Requests();
        ASSERT_TRUE(QTest::qWaitFor([&] { return this->Requests() > polled + 4; }, kReadWaitMs));
    }
    EXPECT_EQ(name->text(), "Brunnen 1");
}

// After an erase and a fresh look at the probe the page shows a probe
// without a recording and without data.
TYPED_TEST(BothWindows, AfterAnEraseThePageShowsAnEmptyProbe) {
    auto &w = this->Start({});
    ASSERT_TRUE(this->WaitConnected());
    ASSERT_TRUE(this->WaitFirstRead());
    ASSERT_TRUE(this->WaitQuiet());
    // The probe tells that it holds data by its flag too (as probe_sim's
    // Pellam does); the erase clears it.
    this->port.Locked([](sim::SimProbe &p) {
        p.cfg.flags |= 0x01;
        return 0;
    });
    this->answer = mrYes;
    w.RecEraseExecute();
    this->messages.clear(); // the two questions
    ASSERT_TRUE(QTest::qWaitFor(
        [&] { return this->port.Locked([](sim::SimProbe &p) { return int(p.cfg.recStatus); }) == 1; }, kReadWaitMs));
    // The query after the erase has built the page again.
    ASSERT_TRUE(QTest::qWaitFor([&] { return w.KDL.STATUS.iRecStatus == 1 && w.KDL.iNumOfSen > 0 && !w.Exec.IsLocked; },
                                kReadWaitMs));
    ASSERT_TRUE(this->WaitQuiet());
    // Pellam reads the values again on F5; the probe program polls.
    if (QAction *refresh = w.Action("Refresh"); refresh && !refresh->shortcut().isEmpty()) {
        EXPECT_EQ(refresh->shortcut(), QKeySequence(Qt::Key_F5));
        refresh->trigger();
    }
    ASSERT_TRUE(this->WaitQuiet());
    const auto text = [&w](const char *aName) { return w.TabProbe->template findChild<QLabel *>(aName)->text(); };
    EXPECT_TRUE(QTest::qWaitFor([&] { return !text("LABEL_REC_STATUS").isEmpty(); }, kConnectWaitMs));
    EXPECT_EQ(text("LABEL_REC_STATUS"), RecStatusToText(1));
    EXPECT_EQ(text("LABEL_FLAG_STATUS"), ProbeTexts::ContainsNoData());
    EXPECT_TRUE(text("LABEL_ERR_STATUS").isEmpty()) << text("LABEL_ERR_STATUS").toStdString();
    EXPECT_TRUE(this->messages.isEmpty()) << this->messages.join("|").toStdString();
}
