// The calibration tool's window end to end against the simulated probe on
// "COM1": a probe fit for calibration is drawn and its values cycle; an
// unfit one is refused with its message and stays connected until the user
// ends the connection; the settings dialog stores what it shows.

#include "programs/tools/calib/MainUnit.h"
#include "programs/tools/calib/OptionsEnvDlg.h"

#include "base/KVComPorts.h"
#include "base/KVLocalization.h"
#include "platform/KVRegistry.h"
#include "tests/base/ModalDriver.h"
#include "tests/common/TestEnv.h"
#include "tests/sim/SimCalibProbe.h"
#include "tests/sim/SimProbePort.h"

#include <gtest/gtest.h>

#include <QCheckBox>
#include <QComboBox>
#include <QLabel>
#include <QMenu>
#include <QMenuBar>
#include <QPushButton>
#include <QTabWidget>
#include <QTest>

#include <functional>

using namespace limnoro;
using limnoro::test::IsolatedHome;

namespace {

// Runs the real main form and settings dialog against a simulated probe behind a serial port, and
// reads the outcome from widgets, the log, the stored settings and the probe's command log. The
// fixture prepares the probe, and Start opens the port, maps COM1 to it, replaces the message box
// and only then shows the form. After that the form works from the event loop, so tests wait with
// QTest::qWaitFor until a state is reached, and change the probe only through port.Locked. The
// limit of one minute is an upper bound: a wait ends as soon as its condition holds.
constexpr int kWaitMs = 60000;

class CalibWindowTest : public ::testing::Test {
protected:
    // MakeCalibProbe works on what MakeDemoProbe has set up, so the order matters. Both run before
    // the port is started; a test that wants another probe changes it before calling Start.
    void SetUp() override {
        sim::MakeDemoProbe(port.Probe());
        sim::MakeCalibProbe(port.Probe());
    }
    // Forms are locals of the test bodies, so they are already destroyed when the port stops.
    void TearDown() override { port.StopPort(); }

    // The port path must be stored before FormShow, which opens COM1. ShowMessage is replaced
    // before that too, since a real message box would block the test; texts are collected in
    // messages instead. A failed ASSERT leaves only this helper, not the calling test.
    void Start(Calib::TMainForm &form) {
        ASSERT_TRUE(port.Start()) << port.Error();
        StoreComPortPath(QStringLiteral("COM1"), QString::fromStdString(port.Path()));
        form.ShowMessage = [this](const QString &t, TMsgDlgType, TMsgDlgButtons) {
            messages << t;
            return mrOk;
        };
        form.show();
        form.FormShow({});
    }
    // Nothing runs or waits in the tool's queue: no request can follow.
    static bool WaitIdle(Calib::TMainForm &f) {
        return QTest::qWaitFor([&] { return !f.Exec.IsPending && !f.Exec.IsLocked && f.Exec.NumOfItem == 0; }, kWaitMs);
    }
    // Returns null while no probe is drawn, so waiting conditions test the pointer before they
    // read the text.
    static QLabel *Field(Calib::TMainForm &f, int i) {
        return f.PanelMain->findChild<QLabel *>(QStringLiteral("PROBE_VAL_%1").arg(i));
    }
    // Counts every widget of that name below the panel, at any depth; a second one means that an
    // earlier drawing was not cleared.
    static int Count(Calib::TMainForm &f, const QString &name) {
        return static_cast<int>(f.PanelMain->findChildren<QWidget *>(name).size());
    }

    IsolatedHome home;
    sim::SimProbePort port;
    QStringList messages;
};

TEST_F(CalibWindowTest, CalibrationProbeIsDrawnWithValueFieldsAndButtonsAndItsValuesCycle) {
    Calib::TMainForm form;
    Start(form);
    // Two stages are awaited: the label exists once the probe is drawn, but its text is filled
    // only by the first value reply. The collected messages are printed on failure, because a
    // refusal would explain why nothing was drawn.
    ASSERT_TRUE(QTest::qWaitFor([&] { return Field(form, 0) && !Field(form, 0)->text().isEmpty(); }, kWaitMs))
        << messages.join(QLatin1Char('|')).toStdString();
    EXPECT_TRUE(messages.isEmpty());
    EXPECT_TRUE(form.IsConnected);
    EXPECT_EQ(form.KDL.iNumOfSen, 2);
    ASSERT_NE(Field(form, 1), nullptr);
    EXPECT_EQ(Count(form, QStringLiteral("PROBE_BTN_0")), 1);
    EXPECT_EQ(Count(form, QStringLiteral("PROBE_BTN_1")), 0); // the temperature module
    EXPECT_TRUE(form.CalSensor[0]->isVisible());
    EXPECT_FALSE(form.CalSensor[1]->isVisible());
    EXPECT_FALSE(form.LabelWarnText->isVisible());
    EXPECT_EQ(form.Connect->text(), LangText(QStringLiteral("&Verbindung beenden"), QStringLiteral("&End connection")));
    EXPECT_EQ(form.StatusPanels[2]->text(), QStringLiteral("COM1"));
    for (int i = 0; i < 2; ++i)
        EXPECT_EQ(Field(form, i)->text(), Calib::ValueText(*form.KDL.Sen(i))) << i;

    // The cycle goes on: a new reading shows up in the field.
    const QString before = Field(form, 0)->text();
    // Locked hands back what the lambda returns, which the command counts in later tests use; the
    // 0 here is ignored.
    port.Locked([](sim::SimProbe &p) {
        p.cfg.sensors[0].liveValue = 45000;
        return 0;
    });
    ASSERT_TRUE(QTest::qWaitFor([&] { return Field(form, 0)->text() != before; }, kWaitMs));

    // "Calibrate" tells that this tool does not calibrate, from the button
    // and from the menu, and the values keep coming.
    auto *button = form.PanelMain->findChild<QPushButton *>(QStringLiteral("PROBE_BTN_0"));
    ASSERT_NE(button, nullptr);
    // Only the start of the message is compared, with the sensor name taken from the menu entry.
    // The button and the menu entry therefore have to name the same sensor.
    const QString said = LangText(QStringLiteral("Der Sensor \"%1\" kann mit diesem Programm nicht kalibriert werden."),
                                  QStringLiteral("The sensor \"%1\" cannot be calibrated with this program."))
                             .arg(form.CalSensor[0]->text());
    for (const std::function<void()> &press :
         {std::function<void()>([&] { QTest::mouseClick(button, Qt::LeftButton); }),
          std::function<void()>([&] { form.CalSensor[0]->trigger(); })}) {
        messages.clear();
        press();
        ASSERT_EQ(messages.size(), 1);
        EXPECT_TRUE(messages[0].startsWith(said)) << messages[0].toStdString();
        EXPECT_FALSE(form.CalSensor[0]->text().isEmpty());
        const QString shown = Field(form, 0)->text();
        port.Locked([&](sim::SimProbe &p) {
            // Flipping one bit changes the reading on both passes: 45000 becomes 44744, then 45000
            // again. The shown text is taken beforehand, so the wait can end only on a new
            // reading.
            p.cfg.sensors[0].liveValue ^= 0x0100;
            return 0;
        });
        ASSERT_TRUE(QTest::qWaitFor([&] { return Field(form, 0)->text() != shown; }, kWaitMs));
        EXPECT_TRUE(form.IsConnected);
    }
    messages.clear();

    // Job 50 (end of a calibration) empties the fields and queries afresh.
    form.DoCalib(0);
    // The empty text has to be seen first. Waiting only for a filled field would succeed at once
    // on the old value.
    ASSERT_TRUE(QTest::qWaitFor([&] { return Field(form, 0) && Field(form, 0)->text().isEmpty(); }, kWaitMs));
    ASSERT_TRUE(QTest::qWaitFor([&] { return Field(form, 0) && !Field(form, 0)->text().isEmpty(); }, kWaitMs));
    EXPECT_EQ(Count(form, QStringLiteral("PROBE_VAL_0")), 1);

    form.Connect->trigger();
    // No wait follows the trigger: ending the connection has to clear the state and remove the
    // drawn probe before trigger returns.
    EXPECT_FALSE(form.IsConnected);
    EXPECT_EQ(Count(form, QStringLiteral("PROBE_VAL_0")), 0);
    EXPECT_EQ(Count(form, QStringLiteral("PAINTBOX_DL")), 0);
    EXPECT_TRUE(form.LabelWarnText->isVisible());
    EXPECT_EQ(form.Connect->text(),
              LangText(QStringLiteral("&Verbindung herstellen"), QStringLiteral("&Establish connection")));
}

TEST_F(CalibWindowTest, AnInterruptedValueCycleOffersRetryAndOkEndsTheConnection) {
    Calib::TMainForm form;
    Start(form);
    ASSERT_TRUE(QTest::qWaitFor([&] { return Field(form, 0) && !Field(form, 0)->text().isEmpty(); }, kWaitMs));
    // The handler below captures answer by reference, so assigning mrOk later changes the reply to
    // the next message without installing a new handler.
    int answer = mrRetry;
    form.ShowMessage = [&](const QString &t, TMsgDlgType, TMsgDlgButtons b) {
        messages << t;
        EXPECT_TRUE(b.contains(mbOK) && b.contains(mbRetry));
        return answer;
    };
    port.Locked([](sim::SimProbe &p) {
        // 48 is the command of the value cycle. This fault has to pass by itself, because the
        // retried cycle must deliver a new reading below; the one with -1 further down is followed
        // by OK, which ends the connection.
        p.AddFault({sim::SimFault::Silence, 48, 0, 1});
        return 0;
    });
    ASSERT_TRUE(QTest::qWaitFor([&] { return !messages.isEmpty(); }, kWaitMs));
    EXPECT_TRUE(messages[0].startsWith(QStringLiteral("The connection was interrupted.")) ||
                messages[0].startsWith(QStringLiteral("Die Verbindung wurde unterbrochen.")));
    // Retry: the cycle goes on with the probe still drawn.
    port.Locked([](sim::SimProbe &p) {
        p.cfg.sensors[0].liveValue = 12345;
        return 0;
    });
    // Read after the probe was changed but before the event loop runs again, so the label still
    // holds the old reading.
    const QString before = Field(form, 0)->text();
    ASSERT_TRUE(QTest::qWaitFor([&] { return Field(form, 0)->text() != before; }, kWaitMs));
    EXPECT_TRUE(form.IsConnected);

    answer = mrOk;
    port.Locked([](sim::SimProbe &p) {
        p.AddFault({sim::SimFault::Silence, 48, 0, -1});
        return 0;
    });
    // Exactly two messages are expected, one for each fault; the retry in between must not have
    // raised another.
    ASSERT_TRUE(QTest::qWaitFor([&] { return messages.size() == 2; }, kWaitMs));
    EXPECT_FALSE(form.IsConnected);
    EXPECT_FALSE(form.IsDrawn);
    EXPECT_TRUE(form.Connect->isEnabled());
}

TEST_F(CalibWindowTest, UnfitProbesAreRefusedAndStayConnectedUntilTheUserEndsTheConnection) {
    struct Case {
        const char *name;
        std::function<void(sim::SimProbeConfig &)> set;
        const char *message;
        const char *log;
    };
    // Each case changes one thing on an otherwise fit probe. Erasing the first sensor leaves the
    // temperature module, which has no calibration.
    const Case cases[] = {
        {"recording", [](sim::SimProbeConfig &c) { c.recStatus = 4; }, "Data logger: recording in progress!",
         "Probe not ready for calibration: Please stop recording"},
        {"temperature only", [](sim::SimProbeConfig &c) { c.sensors.erase(c.sensors.begin()); },
         "The connected probe contains\r\nno sensors", "Probe contains no sensors for calibration"},
        // Type 21 is no calibratable module: refused like a probe without
        // sensors, not drawn without a single button.
        {"module without calibration", [](sim::SimProbeConfig &c) { c.sensors[0].typeId = 21; },
         "The connected probe contains\r\nno sensors", "Probe contains no sensors for calibration"},
    };
    ASSERT_TRUE(port.Start()) << port.Error();
    StoreComPortPath(QStringLiteral("COM1"), QString::fromStdString(port.Path()));
    // The expected messages are fixed English texts, so the language is set before the form is
    // created and put back after the last case.
    const int savedLanguage = CachedLanguage;
    CachedLanguage = kLangEnglish;
    for (const Case &c : cases) {
        SCOPED_TRACE(c.name);
        port.Locked([&](sim::SimProbe &p) {
            // The probe is rebuilt for each case, so an erased sensor or a changed type does not
            // carry over to the next. The form of the previous case is already destroyed by then.
            sim::MakeDemoProbe(p);
            sim::MakeCalibProbe(p);
            c.set(p.cfg);
            return 0;
        });
        messages.clear();
        Calib::TMainForm form;
        form.ShowMessage = [this](const QString &t, TMsgDlgType, TMsgDlgButtons) {
            messages << t;
            return mrOk;
        };
        form.show();
        form.FormShow({});
        ASSERT_TRUE(QTest::qWaitFor([&] { return !messages.isEmpty(); }, kWaitMs));
        ASSERT_EQ(messages.size(), 1);
        EXPECT_TRUE(messages[0].startsWith(QString::fromUtf8(c.message))) << messages[0].toStdString();
        EXPECT_TRUE(form.IsConnected);
        // Connected and drawn are separate states: a refused probe keeps the connection, and the
        // Connect entry then offers to end it.
        EXPECT_FALSE(form.IsDrawn);
        EXPECT_FALSE(form.Exec.IsPending); // the query job is released
        EXPECT_EQ(form.Connect->text(), QStringLiteral("&End connection"));
        EXPECT_TRUE(form.Connect->isEnabled());
        EXPECT_TRUE(form.EndProgram->isEnabled());
        EXPECT_EQ(Count(form, QStringLiteral("PROBE_VAL_0")), 0);
        // No value cycle follows a refusal.
        port.Locked([](sim::SimProbe &p) {
            p.commandLog.clear();
            return 0;
        });
        // The log is cleared first and the count is taken only once the queue is idle; otherwise a
        // value request still waiting in the queue would be missed.
        ASSERT_TRUE(WaitIdle(form));
        EXPECT_EQ(
            port.Locked([](sim::SimProbe &p) { return std::count(p.commandLog.begin(), p.commandLog.end(), 48); }), 0);
        form.Connect->trigger();
        EXPECT_FALSE(form.IsConnected);
        EXPECT_EQ(form.Connect->text(), QStringLiteral("&Establish connection"));
        QFile log(form.Log.GetFullPath());
        ASSERT_TRUE(log.open(QIODevice::ReadOnly));
        EXPECT_TRUE(log.readAll().contains(c.log));
    }
    CachedLanguage = savedLanguage;
}

TEST_F(CalibWindowTest, EightSensorsMakeTheWindowGrowAndRedrawingLeavesNoDuplicates) {
    port.Locked([](sim::SimProbe &p) {
        auto &s = p.cfg.sensors;
        // A copy, because s.clear() destroys the element it is taken from.
        const sim::SimSensor cond = s[0];
        s.clear();
        for (int i = 0; i < 8; ++i) {
            sim::SimSensor x = cond;
            x.serialId = static_cast<uint16_t>(900 + i);
            // Types 20 and 22 alternate; both can be calibrated, so every one of the eight rows
            // must get a button.
            x.typeId = i % 2 ? 22 : 20;
            s.push_back(x);
        }
        return 0;
    });
    Calib::TMainForm form;
    form.resize(560, 300);
    // Taken after the resize and before Start, so the growth measured is the one caused by drawing
    // the probe.
    const int before = form.height();
    Start(form);
    ASSERT_TRUE(QTest::qWaitFor([&] { return form.IsDrawn; }, kWaitMs))
        << messages.join(QLatin1Char('|')).toStdString();
    EXPECT_GT(form.height(), before);
    const QWidget *last = Field(form, 7);
    ASSERT_NE(last, nullptr);
    // The panel must leave at least 32 pixels below the last value field, so the lowest row is not
    // cut off.
    EXPECT_LE(last->geometry().bottom() + 32, form.PanelMain->height());
    for (int i = 0; i < 8; ++i)
        EXPECT_EQ(Count(form, QStringLiteral("PROBE_BTN_%1").arg(i)), 1) << i;
    form.RemoveProbe();
    // The counts follow without a return to the event loop. RemoveProbe must therefore take the
    // old widgets off the panel at once; with a plain deleteLater they would still be found and
    // counted twice.
    form.DrawProbe();
    EXPECT_EQ(Count(form, QStringLiteral("PROBE_VAL_7")), 1);
    EXPECT_EQ(Count(form, QStringLiteral("PROBE_BTN_7")), 1);
    form.RemoveProbe();
    EXPECT_EQ(Count(form, QStringLiteral("PROBE_VAL_7")), 0);
    EXPECT_EQ(Count(form, QStringLiteral("BEVEL_TAIL")), 0);
}

TEST_F(CalibWindowTest, SettingsDialogStoresWhatItShowsAndCancelWritesNothing) {
    Calib::TOptionsEnvDlgForm dlg;
    dlg.Prepare();
    // Nothing has been stored yet, so these are the defaults. The changes below pick a different
    // value for each of the four settings, so one that is not written shows up.
    EXPECT_EQ(dlg.CbPort->currentIndex(), 0);
    EXPECT_TRUE(dlg.ChkAutoContact->isChecked());
    EXPECT_EQ(dlg.CbToolBarSize->currentIndex(), 1);
    EXPECT_EQ(dlg.CbToolBarPos->currentIndex(), 1);

    dlg.CbPort->setCurrentIndex(4);
    dlg.ChkAutoContact->setChecked(false);
    dlg.CbToolBarSize->setCurrentIndex(3);
    dlg.CbToolBarPos->setCurrentIndex(0);
    QTest::mouseClick(dlg.BtnOK, Qt::LeftButton);
    Calib::TOptionsEnv rec;
    rec.LoadFromRegistry();
    EXPECT_EQ(rec.iRegPortPrb, 4);
    EXPECT_FALSE(rec.bAutoContact);
    EXPECT_EQ(rec.iMainToolBarSize, 3);
    EXPECT_EQ(rec.iMainToolBarPos, 0);
    kvplatform::TKVRegistry reg;
    // Read past TOptionsEnv on purpose: a round trip through the same class would not notice a
    // renamed key or value. The number stored is the index of the combo box, here 4.
    ASSERT_TRUE(reg.OpenKey(QString::fromLatin1(Calib::kCalibSetupKey), false));
    EXPECT_EQ(reg.ReadInteger(QStringLiteral("PortForDevice")), 4);

    Calib::TOptionsEnvDlgForm again;
    again.Prepare();
    EXPECT_EQ(again.CbPort->currentIndex(), 4);
    EXPECT_FALSE(again.ChkAutoContact->isChecked());
    // Index 9 must vanish with Cancel; the record loaded afterwards still has the 4 stored by the
    // first dialog.
    again.CbPort->setCurrentIndex(9);
    QTest::mouseClick(again.BtnCancel, Qt::LeftButton);
    Calib::TOptionsEnv after;
    after.LoadFromRegistry();
    EXPECT_EQ(after.iRegPortPrb, 4);
}

// The options menu had no entry for the tool bars: it holds the settings
// and the tool bars, which open the settings on their page.
TEST_F(CalibWindowTest, OptionsMenuOpensTheSettingsAndTheToolBarsPage) {
    Calib::TMainForm form;
    QMenu *options = nullptr;
    for (QAction *a : form.menuBar()->actions())
        if (a->menu() && a->text() == LangText("&Optionen", "&Options"))
            options = a->menu();
    ASSERT_NE(options, nullptr);
    // The whole list is compared, so order counts and a further entry or a separator would fail
    // the test.
    EXPECT_EQ(options->actions(), (QList<QAction *>{form.OptionsEnv, form.OptionsToolBars}));
    EXPECT_EQ(form.OptionsToolBars->text(), LangText("&Symbolleisten ...", "&Tool bars ..."));
    for (auto [action, page] : {std::pair{form.OptionsToolBars, int(Calib::TOptionsEnvDlgForm::kPageView)},
                                std::pair{form.OptionsEnv, int(Calib::TOptionsEnvDlgForm::kPageGeneral)}}) {
        // Stays -1 when no settings dialog appears, which matches no page.
        int shown = -1;
        // Has to be set up before trigger, which does not return while the modal dialog is open.
        // The Cancel click closes the dialog and lets the test go on.
        limnoro::test::WhenModal([&](QWidget *w) {
            if (auto *d = qobject_cast<Calib::TOptionsEnvDlgForm *>(w)) {
                shown = d->Pages->currentIndex();
                d->BtnCancel->click();
            }
        });
        action->trigger();
        EXPECT_EQ(shown, page) << action->objectName().toStdString();
    }
}

TEST_F(CalibWindowTest, WithoutAutoContactThePortOpensAndTheToolWaits) {
    kvplatform::TKVRegistry reg;
    ASSERT_TRUE(reg.OpenKey(QString::fromLatin1(Calib::kCalibKey), true));
    // Written before the form exists, so the setting is in place whenever the form reads it.
    reg.WriteBool(QStringLiteral("AutoContact"), false);
    Calib::TMainForm form;
    Start(form);
    EXPECT_FALSE(form.IsAutoContact);
    // An open port is not yet a connection: IsConnected stays false until the user asks for
    // contact.
    EXPECT_TRUE(form.ComPB.IsOpen());
    EXPECT_TRUE(form.Connect->isVisible());
    EXPECT_TRUE(form.Connect->isEnabled());
    ASSERT_TRUE(WaitIdle(form));
    EXPECT_FALSE(form.IsConnected);
    // Checked only after the queue is idle, so an empty log means the probe was not sent a single
    // command.
    EXPECT_TRUE(port.Locked([](sim::SimProbe &p) { return p.commandLog.empty(); }));
    form.Connect->trigger();
    ASSERT_TRUE(QTest::qWaitFor([&] { return form.IsDrawn; }, kWaitMs));
}

TEST_F(CalibWindowTest, CommandLineAndAPortThatCannotBeOpened) {
    // The path does not exist and the port is never started, so opening COM1 fails for every form
    // in this test.
    StoreComPortPath(QStringLiteral("COM1"), home.path(QStringLiteral("no-such-tty")));
    struct Case {
        QStringList args;
        bool admin;
        int trace;
    };
    // Names and values are accepted in either case. A trace level that is no number or is negative
    // ends up as 0: both x and -2 do.
    const Case cases[] = {
        {{QStringLiteral("ADMIN=TRUE"), QStringLiteral("TRACE=3")}, true, 3},
        {{QStringLiteral("admin=true"), QStringLiteral("trace=x")}, true, 0},
        {{QStringLiteral("ADMIN=FALSE"), QStringLiteral("TRACE=-2")}, false, 0},
    };
    for (const Case &c : cases) {
        Calib::TMainForm form;
        form.ShowMessage = [this](const QString &t, TMsgDlgType, TMsgDlgButtons) {
            messages << t;
            return mrOk;
        };
        form.FormShow(c.args);
        EXPECT_EQ(form.IsAdmin, c.admin);
        EXPECT_EQ(form.Trace.TraceLevel, c.trace);
        EXPECT_FALSE(form.ComPB.IsOpen());
        EXPECT_FALSE(form.Connect->isVisible());
        // With no port open, Connect is hidden, but the settings must stay reachable so that the
        // user can choose another port.
        EXPECT_TRUE(form.OptionsEnv->isEnabled());
        EXPECT_TRUE(form.EndProgram->isEnabled());
    }
    // A port that cannot be opened is not reported with a message box. The form below relies on
    // this, since it keeps its own ShowMessage.
    EXPECT_TRUE(messages.isEmpty());
    Calib::TMainForm form;
    form.FormShow({QStringLiteral("ADMIN=TRUE")});
    // The closing entry is written by close, so the log is read after it, while the form still
    // exists to give the path.
    form.close();
    QFile log(form.Log.GetFullPath());
    ASSERT_TRUE(log.open(QIODevice::ReadOnly));
    const QByteArray text = log.readAll();
    EXPECT_TRUE(text.contains("ADMIN=TRUE"));
    EXPECT_TRUE(text.contains("Program closed"));
}

} // namespace
