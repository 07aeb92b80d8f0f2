// Renders the probe program's dialogs, and its main window connected to a
// simulated probe (each page), to PNG files:
//   render_probe <folder> [en|de]
// The settings and the project go to a temporary folder.

#include "base/KVComPorts.h"
#include "base/KVLocalization.h"
#include "base/KVOptionsComDlg.h"
#include "device/KVTarget.h"
#include "programs/probe/MainUnit.h"
#include "programs/probe/OptionsTabDlg.h"
#include "programs/probe/OptionsValDlg.h"
#include "tests/sim/SimProbe.h"
#include "tests/sim/SimProbePort.h"
#include "views/KVGraphEditDlg.h"
#include "views/KVReadDlg.h"

#include <QElapsedTimer>
#include <QTabWidget>
#include <QTemporaryDir>

#include <QApplication>
#include <QComboBox>
#include <QDir>
#include <QLabel>
#include <QProgressBar>
#include <QRadioButton>
#include <QWidget>

namespace {

// Sizes the window to its layout before showing it, then handles the waiting events once so that
// layout and painting are done when the picture is grabbed. The window is hidden again, so the
// dialogs in main never overlap and can go out of scope one after the other.
void Save(QWidget &w, const QString &file) {
    w.adjustSize();
    w.show();
    QApplication::processEvents();
    w.grab().save(file);
    w.hide();
}

// Keeps the event loop going until aDone or aMs pass.
template <class F> bool WaitFor(F aDone, int aMs) {
    // The condition is a callable, so a lambda that returns false turns WaitFor into a plain pause
    // during which timers and port traffic still get handled.
    QElapsedTimer t;
    t.start();
    // The condition is asked before the first round, so one that already holds costs no time. Each
    // round is limited to about 50 ms to get back to the time check even when events keep coming
    // in.
    while (!aDone() && t.elapsed() < aMs)
        QApplication::processEvents(QEventLoop::AllEvents, 50);
    // Asked once more, so a condition that came true in the last round counts as success even if
    // the time has run out.
    return aDone();
}

// The simulated probe is set up first, then its port is started, then the port's path is stored
// under a COM name, and only then is the window created that connects through that name. Changing
// this order would let the window look for a port that is not there yet.
void RenderMainWindow(const QString &folder, const QString &lang, const QString &root) {
    limnoro::sim::SimProbePort port;
    limnoro::sim::SimProbe &p = port.Probe();
    limnoro::sim::MakeDemoProbe(p);
    p.cfg.typeId = 3;
    p.cfg.serialId = 200;
    p.cfg.growWhileRunning = false;
    // 1440 * 60 = 86400 seconds, so the recording begins one day before the simulated clock's
    // present time. The recording start, the first control entry and the history all use this one
    // value and must stay in step.
    const uint32_t first = p.Now() - 1440 * 60;
    p.cfg.recStart = first;
    p.cfg.ctrl[0].start = first;
    p.FillHistory(1440, first, 60, 7);
    // Without a port the window would have nothing to connect to, so this part writes no pictures
    // and main carries on.
    if (!port.Start())
        return;
    // The path is known only after the start. RenderPlexa stores its own port under the same name
    // later, which works because this port is stopped by then.
    StoreComPortPath(QStringLiteral("COM1"), QString::fromStdString(port.Path()));
    Probe::TMainForm w({QStringLiteral("PRJROOT=") + root + QStringLiteral("/project")});
    // Messages are answered with mrOk at once. A real message box would wait for a click that
    // nobody makes in an unattended run.
    w.OnMessage = [](const QString &, TMsgDlgType, TMsgDlgButtons) { return int(mrOk); };
    w.show();
    // Being connected is not enough for these pictures: the main data must be complete, direct
    // reading finished and the graph shown. After 60 seconds the run goes on with whatever the
    // window shows.
    WaitFor([&] { return w.IsConnected && w.Files.MainDataReady() && !w.IsReadDirect && w.IsGraphView; }, 60000);
    // The condition is never true, so this is a pause of 1.5 seconds with the event loop running.
    WaitFor([] { return false; }, 1500);
    const std::pair<QWidget *, const char *> tabs[] = {{w.TabProbe, "probe"},       {w.TabRecord, "record"},
                                                       {w.TabLocation, "location"}, {w.TabGraph, "graph"},
                                                       {w.TabTable, "table"},       {w.TabLog, "log"}};
    for (const auto &[tab, name] : tabs) {
        w.Pages->setCurrentWidget(tab);
        // A page may still be laying itself out or redrawing after the switch, so it gets 300 ms
        // before the grab.
        WaitFor([] { return false; }, 300);
        w.grab().save(folder + QStringLiteral("/probe_main_%1_").arg(QLatin1String(name)) + lang +
                      QStringLiteral(".png"));
    }
    // The sub-pages of the recording and the alarm pages.
    const auto shot = [&](const char *name) {
        // Grabs whatever page is current, so callers select the page first. With "record_sensors"
        // and "de" the file becomes probe_main_record_sensors_de.png.
        WaitFor([] { return false; }, 300);
        w.grab().save(folder + QStringLiteral("/probe_main_%1_").arg(QLatin1String(name)) + lang +
                      QStringLiteral(".png"));
    };
    // The outer page has to be current before an inner one is chosen, or the grab would show
    // another page.
    w.Pages->setCurrentWidget(w.TabRecord);
    w.PagesRec->setCurrentWidget(w.TabRecSen);
    shot("record_sensors");
    w.PagesRec->setCurrentWidget(w.TabRecCtrl);
    shot("record_control");
    w.Pages->setCurrentWidget(w.TabAlarm);
    for (int i : {0, 1, 2}) {
        w.PagesAlarm->setCurrentIndex(i);
        // The byte array made by toLatin1 lives until the end of this statement, so the pointer
        // stays valid for the whole call of shot. Storing the pointer in a variable first would
        // leave it dangling.
        shot(QStringLiteral("alarm%1").arg(i).toLatin1().constData());
    }
    w.PagesAlarm->setCurrentWidget(w.TabAlarmOptions);
    shot("alarm_options");
    // The curve dialog over the second curve.
    if (TKVGraphElemKVL *e = w.KDL.GRAPHIC.MainItem(1)) {
        // MainItem counts from 0, and a null result means that there is no second curve and no
        // picture. The curve and its own sensor, found by iSensorIdx, are set before FormShow is
        // called by hand.
        w.GraphEditDlg->Data = *e;
        w.GraphEditDlg->Sensor = w.KDL.Sen(e->iSensorIdx);
        w.GraphEditDlg->FormShow();
        Save(*w.GraphEditDlg, folder + QStringLiteral("/probe_graphedit_") + lang + QStringLiteral(".png"));
    }
    // The window is closed while its port still runs, so it does not lose the other end while
    // open. As w is declared after port, it is also destroyed first.
    w.close();
    port.StopPort();
}

// A logger of the Plexa line with a current input shown as depth to water
// and a voltage input.
void RenderPlexa(const QString &folder, const QString &lang, const QString &root) {
    limnoro::sim::SimProbePort port;
    limnoro::sim::SimProbe &p = port.Probe();
    limnoro::sim::MakeDemoProbe(p);
    p.cfg.typeId = 56;
    p.cfg.serialId = 31;
    p.cfg.version = 1100;
    p.cfg.growWhileRunning = false;
    // The demo probe must have at least four sensors: three are removed here and the next line
    // reads the one that has moved to index 0.
    p.cfg.sensors.erase(p.cfg.sensors.begin(), p.cfg.sensors.begin() + 3);
    // A separate copy is changed and appended, so the sensor at index 0 keeps its own values.
    limnoro::sim::SimSensor volt = p.cfg.sensors[0];
    volt.sensorId = 232;
    volt.alias = "Pegel";
    volt.aliasUnit = "m";
    p.cfg.sensors.push_back(volt);
    p.cfg.channelMask = 0x03;
    // 240 * 60 = 14400 seconds, a recording that began four hours ago.
    const uint32_t first = p.Now() - 240 * 60;
    p.cfg.recStart = first;
    p.cfg.ctrl[0].start = first;
    p.FillHistory(240, first, 60, 3);
    if (!port.Start())
        return;
    StoreComPortPath(QStringLiteral("COM1"), QString::fromStdString(port.Path()));
    // A project folder of its own keeps this window from finding the project that RenderMainWindow
    // made under the same root.
    Probe::TMainForm w({QStringLiteral("PRJROOT=") + root + QStringLiteral("/plexa")});
    w.OnMessage = [](const QString &, TMsgDlgType, TMsgDlgButtons) { return int(mrOk); };
    w.show();
    // Only the connection is awaited, not the recorded data, because just the probe page is
    // grabbed. The pause after it gives the page time to fill.
    WaitFor([&] { return w.IsConnected; }, 60000);
    WaitFor([] { return false; }, 1500);
    w.Pages->setCurrentWidget(w.TabProbe);
    WaitFor([] { return false; }, 300);
    w.grab().save(folder + QStringLiteral("/probe_main_plexa_") + lang + QStringLiteral(".png"));
    w.close();
    port.StopPort();
}

} // namespace

int main(int argc, char **argv) {
    // Qt reads this variable when the application object is created, so it must be set before
    // that. A value from outside wins, for example to watch the windows on a screen.
    if (!qEnvironmentVariableIsSet("QT_QPA_PLATFORM"))
        qputenv("QT_QPA_PLATFORM", "offscreen");
    // Declared before the application object and thus destroyed after it; the destructor deletes
    // the folder with all settings and projects in it.
    QTemporaryDir root;
    qputenv("XDG_CONFIG_HOME", (root.path() + QStringLiteral("/config")).toLocal8Bit());
    qputenv("XDG_DATA_HOME", (root.path() + QStringLiteral("/data")).toLocal8Bit());
    qputenv("HOME", root.path().toLocal8Bit());
    QApplication app(argc, argv);
    const QString folder = argc > 1 ? QString::fromLocal8Bit(argv[1]) : QStringLiteral(".");
    // Only the exact text "de" selects German; another text or a missing argument gives English.
    CachedLanguage = (argc > 2 && QByteArray(argv[2]) == "de") ? kLangGerman : kLangEnglish;
    {
        // The language is stored as well as cached, so code that reads the setting agrees with
        // code that uses the cached value. The block ends the life of the registry object before
        // the first dialog is made.
        kvplatform::TKVRegistry reg(kvplatform::HKEY_CURRENT_USER, kvplatform::KEY_ALL_ACCESS);
        if (reg.OpenKey(QString::fromLatin1(kLanguageKey), true))
            reg.WriteInteger(QString::fromLatin1(kLanguageValue), CachedLanguage);
    }
    const QString lang = CachedLanguage == kLangGerman ? QStringLiteral("de") : QStringLiteral("en");
    QDir().mkpath(folder);

    TOptionsComDlgForm port;
    port.RefreshDevices();
    // Set after the refresh, since refilling a combo box can change its text. A fixed text also
    // keeps the picture independent of the ports on this machine.
    port.ComboBoxDevice->setEditText(QStringLiteral("/dev/pts/13"));
    Save(port, folder + QStringLiteral("/probe_port_") + lang + QStringLiteral(".png"));

    TReadOptionsDlgForm options;
    // The two times are 86340 seconds apart, which is 1439 minutes or 23 h 59 min. That matches
    // the labels below, from 08:00 to 07:59 on the next day; change them together.
    options.First = 990000000;
    options.Last = 990086340;
    options.MainReady = false;
    options.LabelFirst->setText(QStringLiteral("16.05.2026, 08:00:00"));
    options.LabelLast->setText(QStringLiteral("17.05.2026, 07:59:00"));
    options.LabelAccess->setStyleSheet(QStringLiteral("color: red;"));
    options.LabelAccess->setText(LangText("noch keine Daten gelesen", "no data read yet"));
    options.RadioNew->setChecked(true);
    Save(options, folder + QStringLiteral("/probe_readoptions_") + lang + QStringLiteral(".png"));

    TKVTarget target;
    TReadDlgForm read(target, nullptr);
    // A child that is hidden explicitly stays hidden when Save shows its parent.
    read.LabelFirst->hide();
    read.LabelFrom->setText(QStringLiteral("16.05.2026, 08:00:00"));
    read.LabelTo->setText(LangText("letzter Datensatz", "last record"));
    // The sample values fit together: 19:51 is 711 minutes after 08:00, so at one record a minute
    // it is record 712. Out of 1440 records that is 49.4 percent, hence the 49 on the bar.
    read.LabelCount->setText(QStringLiteral("712"));
    read.LabelActTime->setText(QStringLiteral("16.05.2026, 19:51:00"));
    read.LabelBaud->setText(QStringLiteral("9600 Bd"));
    read.Bar->setValue(49);
    Save(read, folder + QStringLiteral("/probe_read_") + lang + QStringLiteral(".png"));

    Probe::TOptionsValDlgForm values;
    Save(values, folder + QStringLiteral("/probe_optionsval_") + lang + QStringLiteral(".png"));
    Probe::TOptionsTabDlgForm table;
    Save(table, folder + QStringLiteral("/probe_optionstab_") + lang + QStringLiteral(".png"));

    // Both functions run one after the other and use the COM1 entry in the same temporary
    // settings.
    RenderMainWindow(folder, lang, root.path());
    RenderPlexa(folder, lang, root.path());
    return 0;
}
