// Renders the Pellam program's dialogs (read options, read, value display
// and table options) in German and English to PNG files, for a person to
// look at. Usage: render_pellam [output folder] (default: render_pellam_out).

#include "base/KVComPorts.h"
#include "base/KVLocalization.h"
#include "base/KVTime.h"
#include "base/KVTrace.h"
#include "device/KVSensor.h"
#include "device/KVTarget.h"
#include "programs/pellam/AdjustRtcDlg.h"
#include "programs/pellam/AlarmPage.h"
#include "programs/pellam/AlarmPortOptionsDlg.h"
#include "programs/pellam/ControlDlg.h"
#include "programs/pellam/EditLocationDlg.h"
#include "programs/pellam/GraphEditDlg.h"
#include "programs/pellam/MainUnit.h"
#include "programs/pellam/OptionsEnv.h"
#include "programs/pellam/OptionsEnvDlg.h"
#include "programs/pellam/OptionsSenDlg.h"
#include "programs/pellam/OptionsTabDlg.h"
#include "programs/pellam/OptionsValDlg.h"
#include "programs/pellam/RecordDlg.h"
#include "programs/pellam/RecordPage.h"
#include "programs/pellam/RecordWrnDlg.h"
#include "programs/pellam/SetSensorThrDlg.h"
#include "programs/pellam/StartDlg.h"
#include "tests/sim/SimProbe.h"
#include "tests/sim/SimProbePort.h"
#include "tests/tools/RenderCheck.h"
#include "views/KVGrid.h"
#include "views/KVGroundWater.h"
#include "views/KVReadDlg.h"
#include "views/KVThresholdView.h"

#include <QApplication>
#include <QCheckBox>
#include <QComboBox>
#include <QDir>
#include <QElapsedTimer>
#include <QLabel>
#include <QListWidget>
#include <QPlainTextEdit>
#include <QProgressBar>
#include <QStackedWidget>
#include <QTabWidget>
#include <QTemporaryDir>
#include <QTimer>

#include <cstdio>

namespace {

// Filled once in main; saveShot() puts the slash between it and the file name.
QString outDir;

// Asked on each call, as the language changes between main's two passes. It marks the PNG names
// and the project folder of the main window.
QString suffix() { return IsLangEnglish() ? QStringLiteral("_en") : QStringLiteral("_de"); }

// Grabs and writes without running the check. It is separate from save() because the main window's
// pictures are not part of the check. A failed write is reported and the run goes on.
void saveShot(QWidget *w, const QString &name) {
    QApplication::processEvents();
    const QString path = outDir + "/" + name + suffix() + ".png";
    if (!w->grab().save(path))
        std::fprintf(stderr, "cannot write %s\n", qPrintable(path));
    else
        std::printf("%s\n", qPrintable(path));
}

// Runs the check in both modes and adds the picture when the run is not limited to checking.
void save(QWidget *w, const QString &name) {
    QApplication::processEvents();
    rendercheck::Check(w, name);
    if (!rendercheck::CheckOnly())
        saveShot(w, name);
}

// Shows a modal dialog through its own opening, saves it, closes it.
template <class D> void saveModal(D &d, const QString &name) {
    // Execute blocks in the dialog's event loop, so the shot is queued first and runs inside that
    // loop after 200 ms. reject then ends the loop; without it Execute would wait for a person.
    QTimer::singleShot(200, &d, [&d, name] {
        save(&d, name);
        d.reject();
    });
    d.Execute();
}

// Every page of a wizard, shown without its modal loop.
void savePages(QDialog &d, QStackedWidget *book, const QString &name) {
    // Turning the pages by index goes past the wizard's buttons, so pages that a given choice
    // would skip are saved too. It also means that nothing the buttons would fill in gets filled
    // here: callers have to prepare the pages beforehand. The files are numbered from zero, as in
    // pellam_record_0.
    d.show();
    for (int i = 0; i < book->count(); ++i) {
        book->setCurrentIndex(i);
        save(&d, name + QStringLiteral("_%1").arg(i));
    }
    d.hide();
}

void renderProgrammingDialogs(uint32_t first) {
    using namespace Pellam;
    // One target serves all dialogs below, which keep pointers to it, so it is declared before
    // them. What a dialog saves into it is there for the ones that follow, which makes their order
    // matter.
    TKVTarget t;
    t.MAIN.iTypeID = 9;
    t.MAIN.iVersion = 9100;
    t.MAIN.iHW_OPT_2 = 0x20;
    t.Time.iActual = first + 3 * 86400;
    // The sensors must exist before the lines below reach them through Sen(0) and Sen(1).
    t.InsertSenPrb(16, 32, 36, 2, 1, 0, 0, 0, 0, 10000, 0, 10, false);
    t.InsertSenPrb(16, 48, 51, 2, 2, 0, 0, 0, 0, 50000, 0, 50, false);
    t.Sen(0)->READ.OUTPUT.iUnitID = 36;
    t.Sen(1)->READ.OUTPUT.iUnitID = 51;
    t.Sen(0)->READ.CALC.iUnitID[0] = 16;
    t.READ.INFO.iROKUnit = 32;
    t.READ.INFO.iROK = 1012500;
    t.READ.INFO.sMPName = QStringLiteral("BRUNNEN 12");
    t.READ.CTRL[0].iOptions = 1;
    // An interval of 15 minutes: the unit is seconds, as renderPages shows by pairing a DELTA of
    // 60 with a next record 60 seconds after the last.
    t.READ.CTRL[0].DELTA = 900;

    TRecordDlgForm rec;
    rec.Target = &t;
    // This folder is not created here, so the dialog finds no stored projects on the machine that
    // could change the picture.
    rec.PrjPath = QDir::tempPath() + QStringLiteral("/render_pellam_none/");
    rec.FormShow();
    // Runs the delayed part of the opening at once, instead of waiting for the form's timer in an
    // event loop.
    rec.TimDelayTimer();
    // Entered after FormShow, so that the opening cannot replace the texts.
    rec.EditProject->setEditText(QStringLiteral("NORDFELD"));
    rec.EditName->setEditText(QStringLiteral("BRUNNEN 12"));
    rec.EditRecName->setEditText(QStringLiteral("FRUEHJAHR"));
    rec.ApplyROK(101.25);
    savePages(rec, rec.Notebook, QStringLiteral("pellam_record"));
    // Stores the entries before the warning is set up, because the warning is given the target t
    // and not the fields of this form.
    rec.SaveToKDL();
    rec.WrnDlg->FormShow(t);
    rec.WrnDlg->show();
    save(rec.WrnDlg, QStringLiteral("pellam_record_warning"));
    rec.WrnDlg->hide();

    TStartDlgForm start;
    start.Target = &t;
    start.FormShow();
    start.show();
    save(&start, QStringLiteral("pellam_start"));
    start.hide();

    TKVPellamNG_ControlForm ctrl;
    ctrl.Target = &t;
    // Set before FormShow, so that the form is already in administrator mode when it prepares its
    // pages.
    ctrl.IsAdmin = true;
    ctrl.FormShow();
    // Saving comes before DrawConfirmData, which then has the stored settings to show. Both are
    // called by hand because savePages turns the pages without the Next button.
    ctrl.SaveToKDL();
    ctrl.DrawConfirmData();
    savePages(ctrl, ctrl.Notebook, QStringLiteral("pellam_interval"));

    TSetSensorThrDlgForm thr;
    thr.Target = &t;
    thr.iSenID = 32;
    thr.iSenIndex = 0;
    thr.FormShow();
    // The high limit is switched on before the walk, so that the following steps see it.
    thr.CheckBoxHigh->setChecked(true);
    // Three presses of Next let the wizard fill its later pages by its own code. savePages then
    // goes through all pages again from the first.
    thr.BtnNextClick();
    thr.BtnNextClick();
    thr.BtnNextClick();
    savePages(thr, thr.Notebook, QStringLiteral("pellam_alarm"));

    TAlarmPortOptionsDlgForm port;
    port.PulseWidth = 6000;
    port.FormShow();
    port.show();
    save(&port, QStringLiteral("pellam_alarm_output"));
    port.hide();

    TOptionsEnvDlgForm env;
    TOptionsEnv opt;
    // The form gets default options. As it is shown without Execute, FormShow has to be called by
    // hand, as for the other forms here.
    env.SetData(opt);
    env.FormShow();
    env.show();
    // Bounded by the number of tabs, so a tab added later gets its picture without a change here.
    for (int i = 0; i < env.Pages->count(); ++i) {
        env.Pages->setCurrentIndex(i);
        save(&env, QStringLiteral("pellam_settings_%1").arg(i));
    }
    env.hide();

    TEditLocationDlgForm loc;
    loc.Target = &t;
    loc.FormShow();
    loc.show();
    save(&loc, QStringLiteral("pellam_location"));
    loc.hide();

    TOptionsSenDlgForm sen;
    // This form gets no target. The two numbers repeat the sensor id and output unit of the first
    // sensor in t.
    sen.fSensorID = 32;
    sen.fUnitID = 36;
    sen.bSaveAvailable = true;
    sen.FormShow();
    sen.show();
    save(&sen, QStringLiteral("pellam_sensor_options"));
    sen.hide();

    TGraphEditDlgForm grp;
    grp.Target = &t;
    // Refers to the first sensor of t, and the unit is the output unit set for it above.
    grp.Data.iSensorIdx = 0;
    grp.Data.iUnitID = 36;
    grp.Data.iColor = 0x0000C0;
    grp.Data.iLineID = 1;
    grp.Data.iDotID = 2;
    grp.FormShow();
    grp.show();
    save(&grp, QStringLiteral("pellam_graph_element"));
    grp.hide();

    TKVTrace trace;
    TAdjustRtcDlgForm rtc(t, &trace);
    // No probe is read here. The messages such a run would report are handed to the form's handler
    // as one text, with its lines parted by CR LF, so that the picture shows a finished run.
    rtc.RtcPB.OnActionMessage(
        &rtc.RtcPB,
        LangText("Daten auslesen", "Reading data") + QStringLiteral("\r\nOK\r\n") +
            LangText("Status und Systemzeit lesen OK\r\n", "Reading status and system time OK\r\n") +
            LangText("Die RTC der Sonde ist um 12s zu langsam\r\n", "The RTC of the probe is 12s too slow\r\n") +
            LangText("Daten sichern OK\r\n", "Saving data OK\r\n") +
            LangText("Aufzeichnung und Daten löschen OK\r\n", "Deleting recording and data OK\r\n"));
    rtc.show();
    save(&rtc, QStringLiteral("pellam_clock"));
    rtc.hide();
}

void renderDialogs() {
    const uint32_t first = 1009843200; // 2026-12-01
    TReadOptionsDlgForm options(nullptr, TReadDlgWording::Pellam());
    options.First = first;
    // The range offered is 25 days long, 2160000 seconds.
    options.Last = first + 25 * 86400;
    options.MainReady = false;
    saveModal(options, QStringLiteral("pellam_read_options"));

    TKVTarget target;
    TKVTrace trace;
    TReadDlgForm read(target, &trace, nullptr, TReadDlgWording::Pellam());
    // No reading is started; the labels and the bar are set by hand to look like one in progress.
    // The sample values fit together: 12480 records at one per minute are 208 hours, or 8 days and
    // 16 hours, which is the distance from the start label to the current-time label.
    read.LabelFrom->setText(QStringLiteral("01.12.2026, 00:00:00"));
    read.LabelTo->setText(LangText("letzter Datensatz", "last record"));
    read.LabelCount->setText(QStringLiteral("12480"));
    read.LabelActTime->setText(QStringLiteral("09.12.2026, 16:00:00"));
    read.LabelBaud->setText(QStringLiteral("38400 Bd"));
    read.LabelFirst->hide();
    read.Bar->setValue(34);
    read.show();
    save(&read, QStringLiteral("pellam_read"));
    read.hide();

    // Hands over the same base time, so that the target used there has its clock three days after
    // the first record shown here.
    renderProgrammingDialogs(first);

    Pellam::TOptionsValDlgForm val;
    saveModal(val, QStringLiteral("pellam_value_options"));
    Pellam::TOptionsTabDlgForm tab;
    saveModal(tab, QStringLiteral("pellam_table_options"));
}

// The recording page and the alarm page of a recording probe whose level
// undershot its lower limit.
void renderPages() {
    const uint32_t t0 = 1009843200; // 2026-12-01
    // Stands in for a probe that has been read: all that the two pages show is put into this
    // object, and no connection is involved.
    TKVTarget t;
    t.MAIN.iTypeID = 9;
    t.MAIN.iHW_OPT_1 = 0x21;
    t.STATUS.iRecStatus = 5;
    t.STATUS.iFlags = 0x01;
    t.InsertSenPrb(9, 32, 32, 2, 1, 0, 0, 0, 0, 65000, 0, 100000, false);
    t.InsertSenPrb(9, 48, 51, 2, 2, 0, 0, 0, 0, 65000, -5, 50, false);
    for (int i = 0; i < 2; ++i) {
        // Both sensors start from the defaults for their id and get a raw value of 30000 out of
        // 40000, three quarters of the range.
        t.SEN[size_t(i)]->READ.OUTPUT.SetDefaults(t.SEN[size_t(i)]->iSensorID);
        t.SEN[size_t(i)]->iValueDig = 30000;
        t.SEN[size_t(i)]->iDigitsMax = 40000;
        t.SEN[size_t(i)]->bIsRec = true;
    }
    // Set after the loop, because SetDefaults would overwrite it.
    t.SEN[0]->READ.OUTPUT.iUnitID = 36;
    t.bValueRead = true;
    // Needs the raw values, ranges and output units from above, so it comes after all of them.
    t.ConvertSensorPARAMToOUTPUT();
    t.READ.iOptions = 0x01;
    t.READ.iUser = 0x4B4C;
    t.READ.iNumOfRec = 12480;
    t.READ.iFreeOfRec = 512000;
    t.Time.iFirst = t0;
    t.Time.iLast = t0 + 8 * 86400;
    // The clock, set in the next line, stands 30 seconds after the last record and 30 seconds
    // before the next one.
    t.Time.iNext = t0 + 8 * 86400 + 60;
    t.Time.iActual = t0 + 8 * 86400 + 30;
    t.READ.iNumOfCtrl = 1;
    t.READ.CTRL[0].iOptions = 1;
    t.READ.CTRL[0].DELTA = 60;
    t.READ.CTRL[0].Start = t0;
    // The recording has no stop time.
    t.READ.CTRL[0].Stop = kCtrlOpenEnd;
    t.READ.sName = QStringLiteral("Pellam run");
    t.READ.INFO.sTSName = QStringLiteral("Pellam field");
    t.READ.INFO.sMPName = QStringLiteral("Gauge 3");
    TSensorAlarmSet &a = t.SEN[0]->READ.ALARM;
    // Both limits are defined, but just the low one is enabled, so the page shows a limit in use
    // beside one that is switched off.
    a.bIsLowDefined = a.bIsHighDefined = a.bIsLowEnabled = true;
    a.iLow = 5000;
    a.iHigh = 80000;
    a.Status = 0x10;
    // The alarm was raised two minutes before the last record, 150 seconds before the probe's
    // current time.
    a.StatusTime = t0 + 8 * 86400 - 120;
    a.iRepMode = 1;
    a.iRepTime = 600;

    QWidget record;
    record.resize(1000, 640);
    // Builds the page's child widgets into the plain widget. It must run first, because the fill
    // functions below find the labels by their object names.
    Pellam::BuildRecordPage(&record);
    const Pellam::TStatusTexts st = Pellam::StatusTexts(t, true);
    Pellam::FillLabels(&record, Pellam::RecordPageTexts(t, false));
    Pellam::FillLabels(&record, Pellam::LocationValueTexts(t));
    Pellam::FillLabels(&record, {{QStringLiteral("LabelRecStatus"), st.Rec.Text},
                                 {QStringLiteral("LabelRecSystime"), DevTimeText(t.Time.iActual, false)}});
    // The name and type must match what BuildRecordPage creates, as the result is dereferenced in
    // the next line.
    auto *water = record.findChild<TKVGroundWater *>(QStringLiteral("Water"));
    // One call does two things: FillGroundWater sets up the drawing and returns the text for the
    // panel beside it.
    Pellam::FillLabels(&record, {{QStringLiteral("PanelWater"), Pellam::FillGroundWater(*water, t, 0)}});
    record.show();
    save(&record, QStringLiteral("pellam_page_recording"));
    record.hide();

    QWidget alarm;
    alarm.resize(1000, 640);
    Pellam::BuildAlarmPage(&alarm);
    // The state is set while the page is still hidden. Qt remembers it, so alarm.show() further
    // down leaves a label hidden that was hidden here.
    alarm.findChild<QLabel *>(QStringLiteral("PanelAlarmStatus"))->setVisible(Pellam::AnyAlarmActive(t));
    Pellam::FillLabels(&alarm, {{QStringLiteral("LabelAlarmPortOption"), Pellam::AlarmPortOptionText(0, 5000)}});
    auto *sheets = alarm.findChild<QTabWidget *>(QStringLiteral("PagesAlarm"));
    for (int i = 0; i < 2; ++i) {
        QWidget *sheet = sheets->widget(i);
        // Sheet i shows sensor i, the level on 0 and the temperature on 1. The last argument
        // counts from one.
        Pellam::FillAlarmSheet(sheet, Pellam::AlarmSheetTexts(t, i, i + 1));
        Pellam::FillThresholdView(*sheet->findChild<TKVThresholdView *>(QStringLiteral("ThresholdView")), t, i);
    }
    alarm.show();
    save(&alarm, QStringLiteral("pellam_page_alarm"));
    sheets->setCurrentIndex(1);
    save(&alarm, QStringLiteral("pellam_page_alarm_tmp"));
    alarm.hide();
}

// Keeps the event loop going until aDone or aMs pass.
template <class F> bool waitFor(F aDone, int aMs) {
    // The condition is checked before each round of at most 50 ms and once more at the end, so
    // success in the last round still counts. A condition that is always false makes this a pause
    // during which timers and port traffic go on.
    QElapsedTimer t;
    t.start();
    while (!aDone() && t.elapsed() < aMs)
        QApplication::processEvents(QEventLoop::AllEvents, 50);
    return aDone();
}

// The main window connected to a simulated Pellam probe whose level
// undershot its lower limit: the probe page (the level's rows in the alarm
// colour), the graph page with its element list and the table page after
// Down was pressed twice.
void renderMainWindow(const QString &aRoot) {
    limnoro::sim::SimProbePort port;
    limnoro::sim::SimProbe &p = port.Probe();
    limnoro::sim::MakePellamProbe(p);
    // The changes follow MakePellamProbe, so that its defaults do not replace them, and precede
    // port.Start(), so the window meets the finished probe.
    p.cfg.serialId = 200;
    // Adds the bit and leaves the flags set by MakePellamProbe as they are.
    p.cfg.flags |= 0x01;
    p.cfg.growWhileRunning = false;
    // Five hours back: 300 * 60 = 18000 seconds. The 290 records at one-minute steps span 289
    // intervals, 17340 seconds, so the last one lies 11 minutes before the probe's current time.
    const uint32_t first = p.Now() - 300 * 60;
    p.cfg.recStart = first;
    p.cfg.ctrl[0].start = first;
    p.FillHistory(290, first, 60, 0);
    p.cfg.sensors[0].alarmOptions = 0x07;
    p.cfg.sensors[0].alarmState = 0x10;
    if (!port.Start()) {
        std::fprintf(stderr, "cannot start the simulated probe: %s\n", port.Error().c_str());
        return;
    }
    // The window knows ports by name, so the name is tied to the simulated port's path. The path
    // is taken after Start has succeeded, and the entry must be there before the window is built.
    StoreComPortPath(QStringLiteral("COM1"), QString::fromStdString(port.Path()));
    // The window takes its language from the settings.
    WriteLanguageSetting(CachedLanguage);
    {
        // Lives in an inner block, so that the window is gone before StopPort takes the port away.
        // Each language gets a project folder of its own, so the second pass does not find the
        // first one's data.
        Pellam::TMainForm w({QStringLiteral("PRJROOT=") + aRoot + suffix()});
        // Answers messages at once, as a real box would wait for a click.
        w.OnMessage = [](const QString &, TMsgDlgType, TMsgDlgButtons) { return int(mrOk); };
        w.show();
        w.activateWindow();
        // Connected, main data present and no direct read still running. If this is not reached
        // within 60 seconds, a message is printed and the pictures are taken of whatever the
        // window shows.
        if (!waitFor([&] { return w.IsConnected && w.Files.MainDataReady() && !w.IsReadDirect; }, 60000))
            std::fprintf(stderr, "the main window did not connect\n");
        waitFor([] { return false; }, 1500);
        w.Pages->setCurrentWidget(w.TabProbe);
        waitFor([] { return false; }, 300);
        saveShot(&w, QStringLiteral("pellam_main_probe"));
        w.Pages->setCurrentWidget(w.TabGraph);
        // The list is filled some time after the page is turned, so the wait is for its first
        // entry. The pause that follows leaves time for drawing.
        waitFor([&] { return w.IsGraphView && w.ListBoxGrp->count() > 0; }, 10000);
        waitFor([] { return false; }, 500);
        saveShot(&w, QStringLiteral("pellam_main_graph"));
        w.activateWindow();
        w.Pages->setCurrentWidget(w.TabTable);
        if (!waitFor([&] { return !w.TableKeyIndex.empty(); }, 5000))
            std::fprintf(stderr, "the table page holds no keys\n");
        // Presses Down twice by calling the hot-key handler directly, without real key events.
        // TableKeyIndex pairs each hot-key index with a step, and just the positive steps are
        // used.
        for (int i = 0; i < 2; ++i)
            for (const auto &[index, step] : w.TableKeyIndex)
                if (step > 0)
                    w.HotKeyManagerHotKeyPressed(index);
        waitFor([] { return false; }, 300);
        saveShot(&w, QStringLiteral("pellam_main_table"));
        w.close();
    }
    port.StopPort();
}

} // namespace

int main(int argc, char **argv) {
    // Must be set before QApplication is built, which picks the platform then. A value from the
    // environment has precedence.
    if (!qEnvironmentVariableIsSet("QT_QPA_PLATFORM"))
        qputenv("QT_QPA_PLATFORM", "offscreen");
    rendercheck::TakeCheckFlag(argc, argv);
    QApplication app(argc, argv);
    // Settings of a throw-away home, so that nothing of the user's is read or written.
    QTemporaryDir home;
    // Set before the first window or stored setting is used, so that settings land in the
    // temporary folder, which is deleted when home goes out of scope.
    qputenv("XDG_CONFIG_HOME", home.path().toLocal8Bit());
    // By now the check flag and the options known to Qt have been dealt with, so argv[1] can be
    // read as the folder.
    outDir = argc > 1 ? QString::fromLocal8Bit(argv[1]) : QDir::currentPath() + "/render_pellam_out";
    QDir().mkpath(outDir);
    for (int lang : {kLangGerman, kLangEnglish}) {
        // Comes before the translator and the windows, which take their texts from the current
        // language.
        CachedLanguage = lang;
        InstallQtTranslator();
        renderDialogs();
        renderPages();
        // The main window needs the simulated probe: for a person to look
        // at, not part of the mnemonic check.
        if (!rendercheck::CheckOnly())
            renderMainWindow(home.path() + QStringLiteral("/project"));
    }
    // Passes the outcome of the checks on as the exit code.
    return rendercheck::Finish();
}
