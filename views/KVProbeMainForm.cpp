/*
 * Runs the main window of a probe program: it builds the actions, pages and tool bars, opens the
 * port and turns the session's events into what the pages show. Commands follow one path: hold the
 * job queue, ask the user, then either decline or queue the command and disable the actions. The
 * session's callbacks, wired once in WireSession, bring results back to the window thread of
 * control. All pages read the same device image and main data files, so views holding sensor
 * pointers must be released before that image is cleared or queried again. Differences between
 * programs come from the policy and from overridable page functions.
 */
#include "views/KVProbeMainForm.h"

#include "base/KVAbout.h"
#include "base/KVComPorts.h"
#include "base/KVDecl.h"
#include "base/KVDecl_MDLV2.h"
#include "base/KVEditREL.h"
#include "base/KVEditTOC.h"
#include "base/KVHotKeyManager.h"
#include "base/KVLocalization.h"
#include "base/KVOptionsComDlg.h"
#include "base/KVPad.h"
#include "base/KVRegValues.h"
#include "base/KVTime.h"
#include "base/KVValue.h"
#include "base/KVVersion.h"
#include "base/KVWarnSystime.h"
#include "base/KVWarnTOC.h"
#include "base/TxtInputDlg.h"
#include "device/CommInt.h"
#include "device/KVBattery.h"
#include "device/KVGraphElements.h"
#include "device/KVMakePBB.h"
#include "device/KVProbeTexts.h"
#include "platform/KVClientDataSet.h"
#include "views/KVAdjustRtcDlg.h"
#include "views/KVAxisYKVL.h"
#include "views/KVGraphHotKeys.h"
#include "views/KVGraphKVL.h"
#include "views/KVGrid.h"
#include "views/KVGroundWater.h"
#include "views/KVModulePictures.h"
#include "views/KVProbeColumn.h"
#include "views/KVProbeGraphList.h"
#include "views/KVProbePage.h"

#include <QAction>
#include <QApplication>
#include <QCloseEvent>
#include <QComboBox>
#include <QDateTime>
#include <QFileInfo>
#include <QFrame>
#include <QGuiApplication>
#include <QHBoxLayout>
#include <QHeaderView>
#include <QLabel>
#include <QLineEdit>
#include <QListWidget>
#include <QMenu>
#include <QMenuBar>
#include <QProgressBar>
#include <QPushButton>
#include <QScreen>
#include <QSignalBlocker>
#include <QSplitter>
#include <QStatusBar>
#include <QTabWidget>
#include <QToolBar>
#include <QVBoxLayout>

#include <algorithm>
#include <cmath>

using namespace ProbeJobs;
using namespace ProbePage;

namespace {

// Three ticks a second keep the clock in the status bar at most about a third of a second behind
// the computer's.
constexpr int kClockTickMs = 333;
// Time without a new value after which the shown values are greyed; each value that arrives starts
// it again.
constexpr int kGhostMs = 7500;
constexpr int kPanelProbeWidth = 220;
// The value panels start at 18 points and go down to 9 when a number is too wide;
// UpdateProbeValues does the fitting.
constexpr int kValuePointSize = 18; // the value panels
constexpr int kSmallestValuePoint = 9;
constexpr int kValuePadding = 2; // the value panels' left padding
constexpr int kTypeInterface = 6;
constexpr int kTypeKVP00 = 8;
constexpr int kRowBevelWidthAlarm = 888, kRowBevelWidth = 848; // the alarm buttons stand right of the settings
constexpr int kUnitLeftLevel = 620, kUnitLeftOther = 424;
constexpr int kModeButtonLeft = 703, kOptionsButtonLeft = 819, kAlarmButtonLeft = 935;
constexpr int kRefreshButtonTop = 58;
constexpr const char *kValueFont = "DejaVu Sans";

// Each entry gives the action's name, its German and English captions, the icon and the shortcut,
// or nullptr for none. The name is the key by which the whole form finds the action, and its
// beginning decides the menu in CreateActions, so renaming an entry can move it to another menu.
const TKVActionDef kActionDefs[] = {
    {"Connect", "&Verbindung herstellen", "&Establish connection", "connect", "F2"},
    {"RecRead", "&Daten auslesen", "&Read data", "read", "F4"},
    {"RecWrite", "Neue &Aufzeichnung", "New &recording", "record", "F3"},
    {"RecPause", "Aufzeichnung &pausieren", "&Pause recording", "record", nullptr},
    {"RecStart", "Aufzeichnung &fortsetzen", "Re&sume recording", "record", nullptr},
    {"RecErase", "&Löschen", "&Delete", "erase", "Ctrl+Del"},
    {"RecRTC", "&Uhr stellen", "Adjust &clock", "clock", nullptr},
    {"SetModeTOC", "Abstich &einstellen", "Set &datum", "set-toc", "F6"},
    {"SetLocation", "&Messstelle/Pegel anpassen", "Adjust &measuring point/level", "edit", "F7"},
    {"WriteTxt", "&Protokolleintrag", "&Log entry", "log", nullptr},
    {"OptionsSen", "Sensor", "Sensor", "opt-val", nullptr},
    {"OptionsCom", "&Schnittstelle ...", "&Port ...", "port", nullptr},
    {"OptionsVal", "&Anzeige ...", "&Display ...", "options", nullptr},
    {"OptionsEnv", "&Einstellungen ...", "&Settings ...", "options", nullptr},
    {"OptionsTab", "&Tabelle ...", "&Table ...", "table", nullptr},
    {"OptionsTOCSection", "Abstichwerte abschnittsweise berechnen", "Calculate datum values section by section",
     "check-val", nullptr},
    {"ShowAboutDlg", "&Info ...", "&About ...", "info", nullptr},
    {"EndProgram", "&Beenden", "E&xit", "exit", "Ctrl+X"},
};
// Enabling, disabling and the graph's pop-up menu all run over this table, so an action added here
// takes part in all three without further code. The functions use the looked-up action without a
// test, so every entry must have been made by CreateActions.
const TKVActionDef kGraphActionDefs[] = {
    {"GraphAllInOne", "&Alle Sensoren anzeigen", "Show &all sensors", "graph", "Ctrl+F10"},
    {"GraphZoomAll", "&Gesamtansicht", "&Whole view", "zoom-all", "F10"},
    {"GraphZoomLast", "&Letzte Ansicht", "&Last view", "zoom-all", "Shift+F10"},
    {"GraphZoomAllX", "Zeitachse gesamt", "Whole time axis", "zoom-all", "Ctrl+F8"},
    {"GraphZoomInX", "Zeitachse vergrößern", "Zoom time axis in", "zoom-in", "F8"},
    {"GraphZoomOutX", "Zeitachse verkleinern", "Zoom time axis out", "zoom-out", "Shift+F8"},
    {"GraphScrollHomeX", "Zum Anfang", "To the start", "list-up", nullptr},
    {"GraphScrollEndX", "Zum Ende", "To the end", "list-down", nullptr},
    {"GraphZoomAllY", "Werteachse gesamt", "Whole value axis", "zoom-all", "Ctrl+F9"},
    {"GraphZoomInY", "Werteachse vergrößern", "Zoom value axis in", "zoom-in", "F9"},
    {"GraphZoomOutY", "Werteachse verkleinern", "Zoom value axis out", "zoom-out", "Shift+F9"},
    {"GraphScrollHomeY", "Zum Nullpunkt", "To zero", "list-down", nullptr},
    {"GraphScrollEndY", "Zum Maximum", "To the maximum", "list-up", nullptr},
    {"GraphInvertColor", "&Hintergrund schwarz", "Black &background", "invert", "Ctrl+H"},
    {"GraphLogX", "&Logarithmische Darstellung", "&Logarithmic display", "graph", "Ctrl+L"},
    {"GraphListUp", "Element nach &oben", "Element &up", "list-up", nullptr},
    {"GraphListDown", "Element nach &unten", "Element d&own", "list-down", nullptr},
    {"GraphEdit", "Grafik b&earbeiten", "&Edit graph", "edit", nullptr},
};
// The time axis' actions that a logarithmic axis has no use for.
const char *const kGraphLinearXActions[] = {"GraphZoomAllX", "GraphZoomAll", "GraphScrollHomeX", "GraphScrollEndX",
                                            "GraphZoomLast"};
// The level reference of the table's pressure column: action and mode.
const std::pair<const char *, uint8_t> kTableSelect[] = {
    {"TableSelectPuS", 0}, {"TableSelectROK", 2}, {"TableSelectGOK", 3}, {"TableSelectNN", 4}};

QString TextAttentionErased() {
    return LangText("Sonde erfolgreich gelöscht, bitte warten ...", "Probe erased successfully, please wait ...");
}
QString TextAttentionProgrammed() {
    return LangText("Sonde erfolgreich programmiert, bitte warten ...",
                    "Probe programmed successfully, please wait ...");
}
QString TextAutoReadCancelled() {
    return LangText(
        "Das automatische Auslesen neuer Messdaten\r\nwurde abgebrochen und die automatische\r\nAktualisierung "
        "deaktiviert. Um sie wieder zu\r\naktivieren, beenden Sie bitte die Verbindung\r\nund verbinden Sie neu.",
        "The automatic reading of new measurement data\r\nwas canceled and automatic updating\r\ndeactivated. To "
        "reactivate automatic\r\nupdating, please end the connection and\r\nreconnect.");
}
QString TextSavingSettings() { return LangText("Einstellungen werden gespeichert ..", "Saving settings .."); }
QString TextLogPrompt() {
    return LangText("Bitte geben Sie den Text ein, der in der Sonde gespeichert werden soll (max 24 Zeichen).",
                    "Please enter the text to be saved in the probe (max. 24 characters).");
}
QString TextNoPresentPressure() {
    return LangText("Der Drucksensor liefert zurzeit keinen Messwert.\r\nDer Abstich kann erst gesetzt werden, "
                    "wenn ein Messwert vorliegt.",
                    "The pressure sensor has no present value.\r\nThe datum can only be set once a value is measured.");
}
QString TextRtcFailed() {
    return LangText("Die RTC Anpassung konnte nicht durchgeführt werden.",
                    "The RTC adjustment could not be performed.");
}
// The probe did not answer on the device a port name stands for by itself.
QString TextPortNotMappedTried() {
    return LangText("Für %1 ist keine Schnittstelle des Rechners eingetragen; versucht wurde %2.\r\nBitte wählen Sie "
                    "unter Optionen > Schnittstelle für %1 das Gerät, an dem die Sonde angeschlossen ist.",
                    "No device of this computer is set for %1; %2 was tried.\r\nPlease choose the device the probe "
                    "is connected to for %1 under Options > Port.");
}
QString TextPortNotMappedTriedBus() {
    return LangText("Für %1 ist keine Schnittstelle des Rechners eingetragen; versucht wurde %2.\r\nBitte wählen Sie "
                    "in der Gerätedatenbank beim Zugangspunkt für %1 das Gerät des Datenbusses.",
                    "No device of this computer is set for %1; %2 was tried.\r\nPlease choose the data bus's device "
                    "for %1 at the access point in the device database.");
}
// The confirmation of the level sensor's alarm commands, else of the temperature's.
QString TextAskAlarm(bool aOn, bool aTemperature) {
    if (aTemperature)
        return aOn ? LangText("Alarmfunktion für Temperaturmessung deaktivieren?",
                              "Deactivate alarm function for temperature measurement?")
                   : LangText("Alarmfunktion für Temperaturmessung aktivieren?",
                              "Activate alarm function for temperature measurement?");
    return aOn ? LangText("Alarmfunktion für Pegelmessung deaktivieren?",
                          "Deactivate alarm function for level measurement?")
               : LangText("Alarmfunktion für Pegelmessung aktivieren?",
                          "Activate alarm function for level measurement?");
}
QString TextAskEraseAlarm(bool aTemperature) {
    return aTemperature
               ? LangText("Alarmfunktion für Temperaturmessung löschen?",
                          "Delete alarm function for temperature measurement?")
               : LangText("Alarmfunktion für Pegelmessung löschen?", "Delete alarm function for level measurement?");
}

// Top leaves the switch and shares the final return, so a value outside the enumeration would also
// end at the top.
Qt::ToolBarArea ToArea(TToolBarSide aSide) {
    switch (aSide) {
    case TToolBarSide::Left: return Qt::LeftToolBarArea;
    case TToolBarSide::Right: return Qt::RightToolBarArea;
    case TToolBarSide::Bottom: return Qt::BottomToolBarArea;
    case TToolBarSide::Top: break;
    }
    return Qt::TopToolBarArea;
}

// Accepts nullptr, for which the answer is false.
bool IsTemperature(const TSensor *s) { return s && s->iSensorID == kSenTemperature; }

} // namespace

// ---- construction ----------------------------------------------------------

TKVProbeMainForm::TKVProbeMainForm(const TKVProbeFramePolicy &aPolicy, const QStringList &aArgs, QWidget *parent)
    : QMainWindow(parent), Policy(aPolicy), Env(new TKVEnv(this)), Trace(new TKVTrace(this)), Log(new TKVLog(this)),
      XML(new TKVXMLParser(this)), OptEnv(aPolicy.HasReadInterval), Session(Trace, Log, &OptEnv, aPolicy.Session),
      ComPB(Session.ComPB), SPkt(Session.SPkt), RPkt(Session.RPkt), DetectPkt(Session.DetectPkt), Exec(Session.Exec),
      KDL(Session.KDL), QueryPB(Session.QueryPB), ValuePB(Session.ValuePB), DelayPB(Session.DelayPB),
      WakeUpPB(Session.WakeUpPB), CmdPB(Session.CmdPB), RecordPB(Session.RecordPB), ControlPB(Session.ControlPB),
      ReadAlarmPB(Session.ReadAlarmPB), WriteAlarmPB(Session.WriteAlarmPB), ReadSenOptPB(Session.ReadSenOptPB),
      WriteSenOptPB(Session.WriteSenOptPB), ReadPB(Session.ReadPB), TimNext(Session.TimNext),
      TimAction(Session.TimAction), KeepDisabled(Session.KeepDisabled) {
    // The order of the steps below matters. Actions come first because the menus of the widgets
    // look them up by name, the widgets come before the tool bars because those rebuild the graph
    // page, and the session is wired once everything its callbacks touch exists. The clock is only
    // prepared here; FormShow starts it.
    setObjectName(QStringLiteral("MainForm"));
    Trace->FileName = Policy.Application + QStringLiteral(".trc");
    Trace->Application = Policy.Application;
    Log->FileName = QStringLiteral("limnoro.log");
    Log->Application = Policy.Application;
    Log->Trace = Trace;
    SetDefaults();
    ParseDevCommandLine(aArgs, CmdLine, Policy.TypeOfModel);
    CreateActions();
    CreateWidgets();
    CreateToolBars();
    WireSession();
    OptionsComDlg = new TOptionsComDlgForm(this);
    HotKeyManager = new TKVHotKeyManager(this);
    HotKeyManager->OnHotKeyPressed = [this](quint32, quint16 index) { HotKeyManagerHotKeyPressed(index); };
    // This timer looks regularly at which page and window are active and registers or releases the
    // hot keys accordingly; no event has to announce the change.
    TimHotkeys.setInterval(kQueueTickMs);
    connect(&TimHotkeys, &QTimer::timeout, this, [this] { TimHotkeysTimer(); });
    TimHotkeys.start();
    TimGhost.setInterval(kGhostMs);
    TimGhost.setSingleShot(true);
    connect(&TimGhost, &QTimer::timeout, this, [this] { Ghost(); });
    StatusTimer.setInterval(kClockTickMs);
    connect(&StatusTimer, &QTimer::timeout, this, [this] {
        LabelStatusLocalTime->setText(QDateTime::currentDateTime().toString(ProbeTexts::ClockFormat()));
    });
    // The administrator bar follows the queue's tick.
    connect(&TimNext, &QTimer::timeout, this, [this] {
        // Tied to the queue's timer, so the bar moves along with the jobs and costs nothing for
        // other users.
        if (!CmdLine.IsAdmin)
            return;
        AdminPanelActive->setText(QStringLiteral("ACTIVE=") + ActiveActionName);
        // A negative number means that no command has failed. Otherwise the low byte appears as
        // two hexadecimal digits: 10 becomes "Failed CMD=0Ah". Only the digits are turned to upper
        // case, not the text before them.
        AdminPanelFailed->setText(
            LastFailedCmd < 0 ? QString()
                              : QStringLiteral("Failed CMD=") +
                                    QStringLiteral("%1").arg(LastFailedCmd & 0xFF, 2, 16, QLatin1Char('0')).toUpper() +
                                    QLatin1Char('h'));
        AdminPanelReset->setText(QStringLiteral("RESET=%1").arg(ResetCount));
    });
}

TKVProbeMainForm::~TKVProbeMainForm() {
    // The timers stop before the grids go, since their handlers reach into the pages.
    TimHotkeys.stop();
    TimGhost.stop();
    StatusTimer.stop();
    // The grids read the session's target (its sensors head their columns)
    // for as long as they live, so they go before the session does; as
    // children of the window they would outlive it and a last header
    // layout would read freed sensors.
    delete GridDTA;
    GridDTA = nullptr;
    delete GridLOG;
    GridLOG = nullptr;
}

// Returns nullptr for an unknown name. Calls with a fixed name use the result at once, which
// relies on CreateActions having made that action; calls with names from rules or tool-bar lists
// test it.
QAction *TKVProbeMainForm::Action(const QString &aName) const {
    const auto it = fActions.find(aName);
    return it == fActions.end() ? nullptr : it->second;
}

QToolBar *TKVProbeMainForm::ToolBar(const QString &aName) const {
    const auto it = fToolBars.find(aName);
    return it == fToolBars.end() ? nullptr : it->second;
}

// A handler set in OnMessage answers in place of the dialog, and its result is treated exactly
// like the button the user pressed. The other On... handlers for dialogs work the same way.
int TKVProbeMainForm::Message(const QString &aText, TMsgDlgType aType, TMsgDlgButtons aButtons) {
    if (OnMessage)
        return OnMessage(aText, aType, aButtons);
    return ShowMsgDlg(aText, aType, aButtons);
}

int TKVProbeMainForm::WarnSystime() {
    if (OnWarnSystime)
        return OnWarnSystime();
    TKVWarnSystime warn(this);
    return warn.Execute();
}

QAction *TKVProbeMainForm::MakeAction(const TKVActionDef &d, QMenu *aMenu) {
    auto *a = new QAction(LangText(d.german, d.english), this);
    a->setObjectName(QString::fromLatin1(d.name));
    a->setIcon(ToolIcon(QString::fromLatin1(d.icon), Env->iColorGroup));
    // The icon's name stays with the action, because ArrangeMainToolBar has to draw the icon again
    // in another colour group.
    a->setProperty("icon", QString::fromLatin1(d.icon));
    if (d.shortcut)
        a->setShortcut(QKeySequence(QString::fromLatin1(d.shortcut)));
    fActions[a->objectName()] = a;
    if (aMenu)
        aMenu->addAction(a);
    // Added to the window as well as to the menu: a shortcut needs a visible place to belong to,
    // and some actions have no menu or sit in one that is hidden while no probe is connected.
    addAction(a);
    return a;
}

// Makes an action without icon or shortcut, disabled from the start. If the name exists already,
// that action comes back unchanged and the caption and visibility given here are ignored.
QAction *TKVProbeMainForm::AddLaterAction(const QString &aName, const QString &aCaption, bool aVisible) {
    if (QAction *a = Action(aName))
        return a;
    auto *a = new QAction(aCaption, this);
    a->setObjectName(aName);
    a->setVisible(aVisible);
    a->setEnabled(false);
    fActions[aName] = a;
    return a;
}

void TKVProbeMainForm::CreateActions() {
    QMenu *menuFile = menuBar()->addMenu(LangText("&Datei", "&File"));
    menuFile->setObjectName(QStringLiteral("MenuFile"));
    MenuRecord = menuBar()->addMenu(LangText("&Aufzeichnung", "&Recording"));
    MenuRecord->setObjectName(QStringLiteral("MenuRecord"));
    MenuGraph = menuBar()->addMenu(LangText("&Grafik", "&Graph"));
    MenuGraph->setObjectName(QStringLiteral("MenuGraph"));
    MenuOptions = menuBar()->addMenu(LangText("&Optionen", "&Options"));
    MenuOptions->setObjectName(QStringLiteral("MenuOptions"));
    QMenu *menuHelp = menuBar()->addMenu(LangText("&Hilfe", "&Help"));
    menuHelp->setObjectName(QStringLiteral("MenuHelp"));
    for (const TKVActionDef &d : kActionDefs) {
        const QString n = QString::fromLatin1(d.name);
        // The File menu is the fallback. Names beginning with "Rec" and three named commands go to
        // the recording menu, names beginning with "Options" to the options menu, with the
        // exception of "OptionsSen", which gets no menu at all.
        QMenu *menu = menuFile;
        if (n.startsWith(QLatin1String("Rec")) || n == QLatin1String("SetModeTOC") ||
            n == QLatin1String("SetLocation") || n == QLatin1String("WriteTxt"))
            menu = MenuRecord;
        else if (n.startsWith(QLatin1String("Options")))
            menu = n == QLatin1String("OptionsSen") ? nullptr : MenuOptions;
        else if (n == QLatin1String("ShowAboutDlg"))
            menu = menuHelp;
        MakeAction(d, menu);
    }
    for (const TKVActionDef &d : kGraphActionDefs)
        MakeAction(d, MenuGraph);
    // Not part of the graph table, so switching the graph actions off leaves this one alone;
    // EnableConnected enables it and its handler checks for itself whether there is a graph to go
    // to.
    MakeAction({"GoToGraph", "Zur &Grafik", "Go to &graph", "graph", "F12"}, MenuGraph);
    MenuGraph->addSeparator();
    QAction *showInfos =
        MakeAction({"ShowInfos", "&Hilfezeilen an/aus", "&Help lines on/off", "info", "F1"}, MenuGraph);
    showInfos->setCheckable(true);
    Action("GraphInvertColor")->setCheckable(true);
    Action("GraphLogX")->setCheckable(true);
    Action("OptionsTOCSection")->setCheckable(true);
    MakeAction({"GotoAlarm", "A&larmfunktion", "A&larm function", "alarm", nullptr}, nullptr);
    MakeAction({"SetAlarmPortOptions", "&Erweiterte Einstellungen ...", "&Extended settings ...", "options", nullptr},
               nullptr);
    // The table's level reference of the pressure column.
    for (const auto &[name, mode] : kTableSelect) {
        // The caption is the long text of the mode for a level sensor, so menu and table use the
        // same words for a reference.
        QAction *a = AddLaterAction(QString::fromLatin1(name), ModeIDToLongText(mode, kSenLevel));
        a->setCheckable(true);
    }
    // Channel families, looked up by name.
    for (const char *family : {"SetModeREL", "OptionsSen"})
        for (int i = 0; i < Policy.Channels; ++i)
            AddLaterAction(Family(family, i), QString(), false);

    // Until a port is open only the port, the about box and the end are offered.
    for (auto &[name, action] : fActions)
        if (name != QLatin1String("OptionsCom") && name != QLatin1String("ShowAboutDlg") &&
            name != QLatin1String("EndProgram") && name != QLatin1String("ShowInfos"))
            action->setEnabled(false);

    // Drops the checked state that the triggered signal carries, so that handlers without a
    // parameter can be used. The handler is copied into the connection, since the local one ends
    // with this call.
    const auto on = [this](const char *name, std::function<void()> f) {
        connect(Action(QString::fromLatin1(name)), &QAction::triggered, this, [f] { f(); });
    };
    on("Connect", [this] { ConnectExecute(); });
    on("EndProgram", [this] { close(); });
    on("OptionsCom", [this] { OptionsComExecute(); });
    on("OptionsVal", [this] { OptionsValExecute(); });
    on("OptionsTab", [this] { OptionsTabExecute(); });
    on("OptionsEnv", [this] { OptionsEnvExecute(); });
    on("OptionsTOCSection", [this] { OptionsTOCSectionExecute(); });
    on("ShowAboutDlg", [this] { ShowAboutDlgExecute(); });
    on("RecRead", [this] { RecReadExecute(); });
    on("RecWrite", [this] { RecWriteExecute(); });
    on("RecErase", [this] { RecEraseExecute(); });
    on("RecPause", [this] { RecPauseExecute(); });
    on("RecStart", [this] { RecStartExecute(); });
    on("RecRTC", [this] { RecRTCExecute(); });
    on("WriteTxt", [this] { WriteTxtExecute(); });
    on("SetLocation", [this] { SetLocationExecute(); });
    on("SetModeTOC", [this] { SetModeTOCExecute(); });
    on("SetAlarmPortOptions", [this] { SetAlarmPortOptions(); });
    on("GotoAlarm", [this] { GotoAlarmExecute(); });
    // The channel number is captured by value; a reference would point to the loop's counter,
    // which no longer exists when the action fires.
    for (int i = 0; i < Policy.Channels; ++i)
        connect(Action(Family("SetModeREL", i)), &QAction::triggered, this, [this, i] { SetModeRELExecute(i); });
    on("GraphAllInOne", [this] { Grp->SetAllInOneMode(); });
    on("GraphZoomAll", [this] { Grp->ZoomAll(); });
    on("GraphZoomLast", [this] { Grp->Restore(); });
    on("GraphZoomAllX", [this] { Grp->ZoomAllX(); });
    on("GraphZoomInX", [this] { Grp->ZoomInX(); });
    on("GraphZoomOutX", [this] { Grp->ZoomOutX(); });
    on("GraphScrollHomeX", [this] { Grp->ScrollHomeX(); });
    on("GraphScrollEndX", [this] { Grp->ScrollEndX(); });
    on("GraphZoomAllY", [this] { Grp->ZoomAllY(Grp->iActiveChn); });
    on("GraphZoomInY", [this] { Grp->ZoomInY(); });
    on("GraphZoomOutY", [this] { Grp->ZoomOutY(); });
    on("GraphScrollHomeY", [this] { Grp->ScrollHomeY(); });
    on("GraphScrollEndY", [this] { Grp->ScrollEndY(); });
    // The graph switches first and the form then takes its new state, so the check mark and the
    // registry follow what the graph shows.
    on("GraphInvertColor", [this] {
        Grp->InvertBG();
        IsGraphBlackBG = Grp->bIsBlackBG;
        Action("GraphInvertColor")->setChecked(IsGraphBlackBG);
        SaveToRegistry();
    });
    // A logarithmic time axis rules out some actions, so the enabling is worked out again straight
    // after the switch.
    on("GraphLogX", [this] {
        Grp->LogXOnOff();
        EnableGraphActions();
    });
    on("GraphListUp", [this] { MoveGraphElement(-1); });
    on("GraphListDown", [this] { MoveGraphElement(1); });
    on("GraphEdit", [this] { GraphEditExecute(); });
    on("GoToGraph", [this] {
        // The shortcut can be pressed at any time while the action is enabled, hence the test for
        // a connection, a recording status above 1 and a usable main data file before the page
        // changes.
        if (IsConnected && KDL.STATUS.iRecStatus > 1 && Files.MainDataReady())
            Pages->setCurrentWidget(TabGraph);
    });
    // The checked state comes with the signal here, which is why this action is not connected
    // through the helper above.
    connect(showInfos, &QAction::triggered, this, [this](bool aOn) {
        IsShowInfo = aOn;
        SaveToRegistry();
        if (Pages->isVisible())
            ShowGraphInfoPanel(IsShowInfo);
    });
    // The mode is copied into a capture of its own name, because a structured binding cannot be
    // captured directly in C++17.
    for (const auto &[name, mode] : kTableSelect)
        connect(Action(QString::fromLatin1(name)), &QAction::triggered, this, [this, m = mode] {
            // The pressure column shows the level in the reference chosen.
            for (const auto &item : GridDTA->PadList)
                if (item->pSensor && item->OUTPUT && item->iSenChn == PrsSensor && item->iWhat == kColValue)
                    item->OUTPUT->iModeID = m;
            // The four actions are independent check marks, so their exclusiveness is kept by
            // hand: the chosen one is checked and the others are cleared.
            for (const auto &[other, otherMode] : kTableSelect)
                Action(QString::fromLatin1(other))->setChecked(otherMode == m);
            // The columns' settings are brought up to date before the repaint. The header is a
            // widget of its own and has to be repainted separately from the cells.
            GridDTA->UpdatePadListOUTPUTandPARAMSelf();
            GridDTA->viewport()->update();
            GridDTA->horizontalHeader()->viewport()->update();
        });
}

QLabel *TKVProbeMainForm::MakeLabel(QWidget *parent, const QString &name, const QRect &geometry, int pointSize,
                                    bool bold) {
    auto *l = new QLabel(parent);
    l->setObjectName(name);
    l->setTextFormat(Qt::PlainText);
    QFont f(QString::fromLatin1(kValueFont));
    f.setPointSize(pointSize);
    f.setBold(bold);
    l->setFont(f);
    l->setGeometry(geometry);
    // A child added to a window that is already visible stays hidden until it is shown, and the
    // probe page is built while the window is open.
    l->show();
    return l;
}

QFrame *TKVProbeMainForm::MakeBevel(QWidget *parent, const QString &name, int x, int y, int w) {
    auto *b = new QFrame(parent);
    b->setObjectName(name);
    b->setFrameShape(QFrame::HLine);
    b->setFrameShadow(QFrame::Sunken);
    b->setGeometry(x, y, w, 2);
    b->show();
    return b;
}

// Ties a button to an action in both directions: a click triggers the action, and the button
// copies the action's enabled state and, on request, its visibility. The rules need to set only
// the action. A missing button or action is ignored.
void TKVProbeMainForm::BindButton(QPushButton *aButton, QAction *aAction, bool aVisibleToo) {
    if (!aButton || !aAction)
        return;
    QObject::connect(aButton, &QPushButton::clicked, aAction, &QAction::trigger);
    const auto follow = [aButton, aAction, aVisibleToo] {
        aButton->setEnabled(aAction->isEnabled());
        if (aVisibleToo)
            aButton->setVisible(aAction->isVisible());
    };
    // The button is the connection's receiver, so the link ends with the button when the probe
    // page is cleared, although the action lives on. The call after it copies the present state,
    // since the signal reports later changes only.
    QObject::connect(aAction, &QAction::changed, aButton, follow);
    follow();
}

// A page or label that does not exist is passed over, which lets the status code run for devices
// whose page lacks some labels. The colour goes through the palette and leaves the font alone.
void TKVProbeMainForm::SetLabel(QWidget *aPage, const char *aName, const QString &aText, const QColor &aColor) {
    auto *l = aPage ? aPage->findChild<QLabel *>(QString::fromLatin1(aName)) : nullptr;
    if (!l)
        return;
    l->setText(aText);
    QPalette p = l->palette();
    p.setColor(QPalette::WindowText, aColor);
    l->setPalette(p);
}

// The first arg call fills %1 and %2 together and the second fills %3. A stale value in alarm
// gives "background: #FFFF00; padding-left: 2px; color: silver;", a normal fresh one a white
// background without a text colour.
QString TKVProbeMainForm::ValueRowStyle(bool aAlarm, bool aGhosted) {
    return QStringLiteral("background: %1; padding-left: %3px;%2")
        .arg(aAlarm ? QStringLiteral("#FFFF00") : QStringLiteral("white"),
             aGhosted ? QStringLiteral(" color: silver;") : QString())
        .arg(kValuePadding);
}

// Stacks the window from top to bottom: three banners, the intro panel, the pages and the
// administrator bar. What must not be seen yet is hidden at once; FormShow and QueryOK bring it
// out when its time comes.
void TKVProbeMainForm::CreateWidgets() {
    auto *central = new QWidget(this);
    auto *layout = new QVBoxLayout(central);
    layout->setContentsMargins(0, 0, 0, 0);
    layout->setSpacing(0);
    // Banners join the layout in the order of the calls, so the attention text is above the
    // battery warning and that above the alarm. A hidden banner takes no space. The attention
    // banner gets no colours here because ShowAttention sets them with each text.
    const auto banner = [central, layout](const char *aName, const QString &aStyle) {
        auto *l = new QLabel(central);
        l->setObjectName(QString::fromLatin1(aName));
        l->setTextFormat(Qt::PlainText);
        l->setAlignment(Qt::AlignCenter);
        l->setAutoFillBackground(true);
        l->setMargin(8);
        l->setWordWrap(true);
        QFont f = l->font();
        f.setPointSize(12);
        f.setBold(true);
        l->setFont(f);
        if (!aStyle.isEmpty())
            l->setStyleSheet(aStyle);
        layout->addWidget(l);
        l->hide();
        return l;
    };
    PanelAttention = banner("PanelAttention", QString());
    PanelLowBatt = banner("PanelLowBatt", QStringLiteral("background: #FF0000; color: white;"));
    PanelLowBatt->setText(
        LangText("Batterie leer! Bitte die Batterie wechseln.", "Battery empty! Please replace the battery."));
    PanelAlarmStatus = banner("PanelAlarmStatus", QStringLiteral("background: #FF0000; color: white;"));
    PanelAlarmStatus->setText(LangText("Alarmfunktion: Grenzwert wurde überschritten oder unterschritten",
                                       "Alarm function: a limit was exceeded or undershot"));

    PanelIntro = new QWidget(central);
    PanelIntro->setObjectName(QStringLiteral("PanelIntro"));
    auto *intro = new QVBoxLayout(PanelIntro);
    QFont big;
    big.setPointSize(16);
    big.setBold(true);
    LabelIntroType = new QLabel(PanelIntro);
    LabelIntroID = new QLabel(PanelIntro);
    LabelIntroAdr = new QLabel(PanelIntro);
    LabelWait = new QLabel(ProbeTexts::WaitLabel(), PanelIntro);
    LabelWait->setObjectName(QStringLiteral("Label32"));
    for (QLabel *l : {LabelIntroType, LabelIntroID, LabelIntroAdr, LabelWait}) {
        l->setFont(big);
        l->setAlignment(Qt::AlignCenter);
        intro->addWidget(l);
    }
    LabelIntroType->setObjectName(QStringLiteral("LabelIntroType"));
    LabelIntroID->setObjectName(QStringLiteral("LabelIntroID"));
    LabelIntroAdr->setObjectName(QStringLiteral("LabelIntroAdr"));
    layout->addWidget(PanelIntro);

    Pages = new QTabWidget(central);
    Pages->setObjectName(QStringLiteral("Pages"));
    // Made without a parent, since addTab takes the page over.
    TabProbe = new QWidget;
    TabProbe->setObjectName(QStringLiteral("TabProbe"));
    PanelProbe = new QWidget(TabProbe);
    PanelProbe->setObjectName(QStringLiteral("PanelProbe"));
    PanelProbe->setAutoFillBackground(true);
    QPalette pal = PanelProbe->palette();
    pal.setColor(QPalette::Window, QColor(0xC0, 0xC0, 0xC0));
    PanelProbe->setPalette(pal);
    PanelProbe->setGeometry(0, 0, kPanelProbeWidth, Policy.WindowHeight);
    Pages->addTab(TabProbe, ProbeTexts::ProbeTab());

    TabGraph = new QWidget;
    TabGraph->setObjectName(QStringLiteral("TabGraph"));
    auto *graphLayout = new QHBoxLayout(TabGraph);
    graphLayout->setContentsMargins(0, 0, 0, 0);
    auto *split = new QSplitter(TabGraph);
    split->setObjectName(QStringLiteral("SplitGraph"));
    Grp = new TKVGraphKVL(split);
    Grp->setObjectName(QStringLiteral("Grp"));
    // The graph works on the form's own device image, data file and section list by pointer. It
    // therefore sees their changes without being handed anything new, but the form must tell it
    // when to scale or repaint.
    Grp->SetTarget(&KDL);
    Grp->fFileDTA = &Files.MainDTA;
    Grp->fTOCSectionList = &TOCSectionList;
    ListBoxGrp = new QListWidget(split);
    ListBoxGrp->setObjectName(QStringLiteral("ListBoxGrp"));
    // The delegate asks for the element by row each time it draws, so the look of a row is right
    // only while the list box and the main list have the same order.
    ListBoxGrp->setItemDelegate(
        new TKVCurveListDelegate([this](int aRow) -> const TKVGraphElemKVL * { return KDL.GRAPHIC.MainItem(aRow); },
                                 Policy.CurveListStyle, ListBoxGrp));
    split->setStretchFactor(0, 4);
    split->setStretchFactor(1, 1);
    split->setSizes({760, 220});
    graphLayout->addWidget(split);
    PanelGrpInfo = new QLabel(LangText(
        "Grafik: F10 Gesamtansicht, F8/F9 Zeit-/Werteachse vergrößern (Umschalt: verkleinern), Pfeiltasten "
        "verschieben, Strg+Pfeil auf/ab nächste Kurve, Strg+Leertaste Kurve an/aus, Strg+B bearbeiten",
        "Graph: F10 whole view, F8/F9 zoom the time/value axis in (Shift: out), arrow keys scroll, Ctrl+Up/Down "
        "next curve, Ctrl+Space curve on/off, Ctrl+B edit"));
    PanelGrpInfo->setObjectName(Policy.InfoPanelName);
    PanelGrpInfo->setWordWrap(true);
    PanelGrpInfo->setSizePolicy(QSizePolicy::Preferred, QSizePolicy::Fixed);
    PanelGrpInfo->setTextFormat(Qt::PlainText);
    PanelGrpInfo->setStyleSheet(QStringLiteral("background: #FFFFE1; border: 1px solid #808080; padding: 3px;"));
    PanelGrpInfo->hide();
    Pages->addTab(TabGraph, LangText("&Grafik", "&Graph"));
    // The graph page's pop-up menu offers the graph actions.
    MenuGraphic = new QMenu(this);
    MenuGraphic->setObjectName(QStringLiteral("MenuGraphic"));
    for (const TKVActionDef &d : kGraphActionDefs)
        MenuGraphic->addAction(Action(QString::fromLatin1(d.name)));
    Grp->setContextMenuPolicy(Qt::CustomContextMenu);
    connect(Grp, &QWidget::customContextMenuRequested, this, [this](const QPoint &aPos) {
        // No menu before the graph was set up once; IsGraphView falls again when the connection or
        // its sensor views are dropped.
        if (IsGraphView)
            MenuGraphic->popup(Grp->mapToGlobal(aPos));
    });
    // The graph scales itself to its size: once it is first seen at its
    // real size, it zooms to all data again.
    connect(Pages, &QTabWidget::currentChanged, this, [this] {
        if (Pages->currentWidget() == TabGraph && IsGraphView && !fGraphFitted) {
            fGraphFitted = true;
            // Put off to the next turn of the event loop, so that the page has its real size when
            // the axes are laid out. The flag is set before, so changing pages meanwhile does not
            // queue a second zoom.
            QTimer::singleShot(0, this, [this] {
                Grp->InitAxis();
                Grp->ZoomAll();
            });
        }
        ShowGraphInfoPanel(IsShowInfo);
    });
    // A click on an entry makes its curve the active one; its check mark
    // shows or hides the curve.
    connect(ListBoxGrp, &QListWidget::itemClicked, this,
            [this](QListWidgetItem *aItem) { ListBoxGrpClick(ListBoxGrp->row(aItem)); });
    // Both signals are needed: a click on the row that is already current changes no row, and
    // moving by keyboard sends no click. When both arrive the second call repeats the same work.
    connect(ListBoxGrp, &QListWidget::currentRowChanged, this, [this](int aRow) { ListBoxGrpClick(aRow); });
    // Runs whenever an item changes, also by setText or by code that sets the mark. Code that only
    // wants to refresh the list must block the list's signals, otherwise it ends here and the list
    // is saved.
    connect(ListBoxGrp, &QListWidget::itemChanged, this, [this](QListWidgetItem *aItem) {
        const int i = ListBoxGrp->row(aItem);
        TKVGraphElemKVL *e = KDL.GRAPHIC.MainItem(i);
        TSensor *s = e ? KDL.Sen(e->iSensorIdx) : nullptr;
        if (!e || !s)
            return;
        const bool on = aItem->checkState() == Qt::Checked;
        // Bit 0x02 of the options says that the curve is shown; the other bits stay. Options 0x05
        // become 0x07 when checked and 0x05 again when unchecked.
        e->iOptions = on ? (e->iOptions | 0x02) : (e->iOptions & ~0x02);
        Grp->UpdateSensor(i, e->iDotID, e->iLineID, e->iOptions, e->iColor, e->iUnitID, e->iModeID,
                          GraphElementAxisText(e->iSensorIdx, s, e->iUnitID, e->iModeID),
                          GraphElementHint(e->iSensorIdx, s, e->iModeID), false, false, s->READ.PARAM);
        Grp->SetSenAsActive(i, on);
        SaveGraphListToXml();
    });
    // A double click does not go through the action, so its enabled state has to be asked for
    // here.
    connect(ListBoxGrp, &QListWidget::itemDoubleClicked, this, [this] {
        if (Action("GraphEdit")->isEnabled())
            GraphEditExecute();
    });

    TabTable = new QWidget;
    TabTable->setObjectName(QStringLiteral("TabReport"));
    auto *tableLayout = new QVBoxLayout(TabTable);
    GridDTA = new TKVGridDTA(TabTable);
    GridDTA->setObjectName(QStringLiteral("GridDTA"));
    // As with the graph, the grid holds pointers to the form's objects. Its columns also hold
    // sensor pointers, which is why ReleaseSensorViews clears it.
    GridDTA->fTarget = &KDL;
    GridDTA->fFileDTA = &Files.MainDTA;
    GridDTA->fFileLOG = &Files.MainLOG;
    GridDTA->fTOCSectionList = &TOCSectionList;
    tableLayout->addWidget(GridDTA);
    Pages->addTab(TabTable, LangText("&Tabelle", "&Table"));
    MenuTable = new QMenu(this);
    MenuTable->setObjectName(QStringLiteral("MenuTable"));
    for (const auto &[name, mode] : kTableSelect)
        MenuTable->addAction(Action(QString::fromLatin1(name)));
    MenuTable->addSeparator();
    MenuTable->addAction(Action("OptionsTab"));
    GridDTA->setContextMenuPolicy(Qt::CustomContextMenu);
    connect(GridDTA, &QWidget::customContextMenuRequested, this,
            [this](const QPoint &aPos) { MenuTable->popup(GridDTA->viewport()->mapToGlobal(aPos)); });
    connect(GridDTA->horizontalHeader(), &QHeaderView::sectionClicked, this,
            [this](int aCol) { GridDTAMouseUp(aCol); });

    TabLog = new QWidget;
    TabLog->setObjectName(QStringLiteral("TabLog"));
    auto *logLayout = new QVBoxLayout(TabLog);
    GridLOG = new TKVGridLOG(TabLog);
    GridLOG->setObjectName(QStringLiteral("GridLOG"));
    GridLOG->fTarget = &KDL;
    GridLOG->fFileLOG = &Files.MainLOG;
    logLayout->addWidget(GridLOG);
    {
        auto *empty = new QLabel(LangText("Keine Einträge", "No entries"), TabLog);
        // Stands in for the report while there are no entries; UpdateLogPage shows either this
        // label or the grid and finds the label by its name.
        empty->setObjectName(QStringLiteral("PanelFileLOG"));
        empty->setAlignment(Qt::AlignCenter);
        empty->hide();
        logLayout->addWidget(empty);
    }
    Pages->addTab(TabLog, LangText("&Protokoll", "&Report"));

    // The administrator's page: the firmware, the memory, the alarm option,
    // the value axes and the datum sections.
    TabAdmin = new QWidget;
    TabAdmin->setObjectName(QStringLiteral("TabAdmin"));
    auto *adminLayout = new QVBoxLayout(TabAdmin);
    auto *adminForm = new QWidget(TabAdmin);
    auto *adminRows = new QGridLayout(adminForm);
    // Makes one row of caption and value and returns the value label, which the caller keeps so
    // that UpdateAdminPage can fill it later.
    const auto adminRow = [this, adminRows, adminForm](int aRow, const QString &aCaption, const char *aName) {
        adminRows->addWidget(new QLabel(aCaption, adminForm), aRow, 0);
        auto *value = new QLabel(adminForm);
        value->setObjectName(QString::fromLatin1(aName));
        value->setTextFormat(Qt::PlainText);
        adminRows->addWidget(value, aRow, 1);
        return value;
    };
    LabelDatalogVersion = adminRow(0, LangText("Firmware:", "Firmware:"), "LabelDatalogVersion");
    LabelDatalogMemSize = adminRow(1, LangText("Speicher:", "Memory:"), "LabelDatalogMemSize");
    LabelAdminAlarm = adminRow(2, LangText("Alarmoption:", "Alarm option:"), "LabelAdminAlarm");
    LabelAdminInfo = adminRow(3, QString(), "LabelAdminInfo");
    adminRows->setColumnStretch(1, 1);
    adminLayout->addWidget(adminForm);
    adminLayout->addWidget(new QLabel(LangText("Werteachsen:", "Value axes:"), TabAdmin));
    AdminListBoxGrp = new QListWidget(TabAdmin);
    AdminListBoxGrp->setObjectName(QStringLiteral("AdminListBoxGrp"));
    adminLayout->addWidget(AdminListBoxGrp, 1);
    adminLayout->addWidget(new QLabel(LangText("Abstichabschnitte:", "Datum sections:"), TabAdmin));
    AdminListBoxTOC = new QListWidget(TabAdmin);
    AdminListBoxTOC->setObjectName(QStringLiteral("AdminListBoxTOC"));
    adminLayout->addWidget(AdminListBoxTOC, 1);
    Pages->addTab(TabAdmin, QStringLiteral("Admin"));
    layout->addWidget(Pages, 1);

    // The administrator bar: the running action, the last failed command and
    // the count of restarts.
    AdminBar = new QFrame(central);
    AdminBar->setObjectName(QStringLiteral("AdminBar"));
    static_cast<QFrame *>(AdminBar)->setFrameShape(QFrame::StyledPanel);
    auto *adminBarLayout = new QHBoxLayout(AdminBar);
    adminBarLayout->setContentsMargins(4, 1, 4, 1);
    AdminPanelActive = new QLabel(AdminBar);
    AdminPanelFailed = new QLabel(AdminBar);
    AdminPanelReset = new QLabel(AdminBar);
    const char *const panels[] = {"AdminPanel0", "AdminPanel1", "AdminPanel2"};
    int k = 0;
    for (QLabel *l : {AdminPanelActive, AdminPanelFailed, AdminPanelReset}) {
        // The names are taken in the order of the labels, so the panel names and the list of
        // labels must stay equally long.
        l->setObjectName(QString::fromLatin1(panels[k++]));
        l->setMinimumWidth(180);
        adminBarLayout->addWidget(l);
    }
    adminBarLayout->addStretch(1);
    // At the window's foot also while no page is shown.
    layout->addWidget(AdminBar, 0, Qt::AlignBottom);
    AdminBar->hide();
    setCentralWidget(central);

    const auto label = [this](const char *name) {
        auto *l = new QLabel(this);
        l->setObjectName(QString::fromLatin1(name));
        l->setTextFormat(Qt::PlainText);
        return l;
    };
    LabelStatusDevice = label("LabelStatusDevice");
    LabelStatusText = label("LabelStatusText");
    LabelStatusProjectHeader = label("LabelStatusProjectHeader");
    LabelStatusProjectName = label("LabelStatusProjectName");
    LabelStatusUserID = label("LabelStatusUserID");
    LabelStatusLocalTime = label("LabelStatusLocalTime");
    statusBar()->addWidget(LabelStatusDevice);
    statusBar()->addWidget(LabelStatusText, 1);
    auto *activity = new QProgressBar(this);
    activity->setObjectName(QStringLiteral("ActivityPanel"));
    activity->setRange(0, 0); // runs while busy
    activity->setMaximumWidth(120);
    activity->setTextVisible(false);
    statusBar()->addPermanentWidget(activity);
    ActivityPanel = activity;
    ActivityPanel->hide();
    statusBar()->addPermanentWidget(LabelStatusProjectHeader);
    statusBar()->addPermanentWidget(LabelStatusProjectName);
    statusBar()->addPermanentWidget(LabelStatusUserID);
    statusBar()->addPermanentWidget(LabelStatusLocalTime);
    // Pages come into view after a successful query, and the intro panel while a device on the
    // data bus is being contacted.
    Pages->hide();
    PanelIntro->hide();
    MenuLocation = new QMenu(this);
    MenuLocation->setObjectName(QStringLiteral("MenuLocation"));
    for (const char *n : {"SetLocation", "SetModeTOC", "WriteTxt"})
        MenuLocation->addAction(Action(QString::fromLatin1(n)));
}

// Creates one bar for each size and colour group of every family, all hidden. Their actions are
// only noted here and added by ShowToolBar, so bars that are never shown stay empty. Afterwards
// the graph page is rebuilt around frames that can hold bars on their sides.
void TKVProbeMainForm::CreateToolBars() {
    const auto fill = [this](QToolBar *bar, TToolBarFamily family, int size) {
        bar->setIconSize(QSize(size, size));
        bar->setMovable(false);
        bar->setToolButtonStyle(family == TToolBarFamily::Main ? Qt::ToolButtonTextUnderIcon : Qt::ToolButtonIconOnly);
        // A policy function, when there is one, supplies the actions of all three families;
        // without it the standard graph lists are used.
        fToolBarActions[bar] = Policy.ToolBarActions ? Policy.ToolBarActions(family) : GraphToolBarActions(family);
        bar->hide();
        fToolBars[bar->objectName()] = bar;
    };
    const auto make = [&](QMainWindow *owner, TToolBarFamily family) {
        const QStringList names = ToolBarNames(family);
        const QList<int> sizes = ToolBarSizes(family);
        for (int k = 0; k < names.size(); ++k) {
            auto *bar = new QToolBar(names[k], owner);
            bar->setObjectName(names[k]);
            owner->addToolBar(Qt::TopToolBarArea, bar);
            // The names have to run through all sizes before the colour group changes. With the
            // main bar's three sizes, index 4 takes sizes[1], the 32-pixel size of the second
            // group.
            fill(bar, family, sizes[k % sizes.size()]);
        }
    };
    make(this, TToolBarFamily::Main);

    // The graph page's bars stand around the graph and its list, each in a
    // frame of its own that takes tool bars on its four sides.
    auto *split = TabGraph->findChild<QSplitter *>(QStringLiteral("SplitGraph"));
    // A main window is used inside a page because it can dock tool bars. The plain widget flag set
    // below keeps it from opening as a window of its own.
    fGraphFrame = new QMainWindow(TabGraph);
    fGraphFrame->setObjectName(QStringLiteral("GraphFrame"));
    fGraphFrame->setWindowFlags(Qt::Widget);
    auto *body = new QWidget;
    auto *bodyLayout = new QVBoxLayout(body);
    bodyLayout->setContentsMargins(0, 0, 0, 0);
    // The splitter is taken from the page's layout before it enters the frame's body, together
    // with the help line, so the bars lie around both.
    TabGraph->layout()->removeWidget(split);
    bodyLayout->addWidget(split, 1);
    bodyLayout->addWidget(PanelGrpInfo);
    fGraphFrame->setCentralWidget(body);
    TabGraph->layout()->addWidget(fGraphFrame);
    fGraphListFrame = new QMainWindow;
    fGraphListFrame->setObjectName(QStringLiteral("GraphListFrame"));
    fGraphListFrame->setWindowFlags(Qt::Widget);
    // The frame first takes over the list's place in the splitter and then receives the list as
    // its content, so the list keeps its position beside the graph.
    split->replaceWidget(split->indexOf(ListBoxGrp), fGraphListFrame);
    fGraphListFrame->setCentralWidget(ListBoxGrp);
    make(fGraphFrame, TToolBarFamily::Graph);
    make(fGraphListFrame, TToolBarFamily::GraphList);
}

void TKVProbeMainForm::ShowToolBar(QToolBar *aBar) {
    // Filled on the first showing. The note is erased afterwards, so showing the bar again after a
    // change of settings does not add the actions twice. Names without an action are skipped, and
    // "-" becomes a separator.
    const auto pending = fToolBarActions.find(aBar);
    if (pending != fToolBarActions.end()) {
        for (const QString &name : pending->second) {
            if (name == QLatin1String("-"))
                aBar->addSeparator();
            else if (QAction *a = Action(name))
                aBar->addAction(a);
        }
        fToolBarActions.erase(pending);
    }
    aBar->show();
}

void TKVProbeMainForm::ArrangeMainToolBar() {
    // The actions take the icons of the environment's colour group.
    for (auto &[name, a] : fActions) {
        // Actions made by AddLaterAction have no icon name and are left as they are.
        const QString icon = a->property("icon").toString();
        if (!icon.isEmpty())
            a->setIcon(ToolIcon(icon, Env->iColorGroup));
    }
    const QString shown = ShownToolBar(TToolBarFamily::Main, Env->iMainToolBarSize, Env->iColorGroup);
    const std::optional<TToolBarSide> side = ToolBarSide(Env->iMainToolBarPos);
    // All bars are hidden and moved to the chosen side, and only then is the one that matches the
    // settings shown. An unknown position gives no side and leaves the bars where they were; an
    // unknown size gives no name and shows none.
    for (const QString &name : ToolBarNames(TToolBarFamily::Main)) {
        QToolBar *bar = fToolBars[name];
        bar->hide();
        if (side)
            addToolBar(ToArea(*side), bar);
    }
    if (!shown.isEmpty())
        ShowToolBar(fToolBars[shown]);
}

void TKVProbeMainForm::ArrangeGraphToolBars() {
    // The same procedure as for the main bar, run once for the graph's frame and once for the
    // list's frame, each with its own size and position but a common colour group.
    const auto arrange = [this](QMainWindow *owner, TToolBarFamily family, int size, int position) {
        const QString shown = ShownToolBar(family, size, Env->iColorGroup);
        const std::optional<TToolBarSide> side = ToolBarSide(position);
        for (const QString &name : ToolBarNames(family)) {
            QToolBar *bar = fToolBars[name];
            bar->hide();
            if (side)
                owner->addToolBar(ToArea(*side), bar);
        }
        if (!shown.isEmpty())
            ShowToolBar(fToolBars[shown]);
    };
    arrange(fGraphFrame, TToolBarFamily::Graph, Env->iGraphToolBarSize, Env->iGraphToolBarPos);
    arrange(fGraphListFrame, TToolBarFamily::GraphList, Env->iGraphListBarSize, Env->iGraphListBarPos);
}

// ---- the session's events --------------------------------------------------

void TKVProbeMainForm::WireSession() {
    // Curves and table columns point to the sensors of the image that the query is about to renew,
    // so they are dropped before it starts.
    Session.OnQueryStart = [this] { ReleaseSensorViews(); };
    Session.OnQueryOK = [this] { QueryOK(); };
    // A device pulled out while idle is told at once; a read it breaks off
    // tells it when it ends.
    ComPB.OnDeviceRemoved = [this](TCustomComm *) {
        // While an automatic read runs or a dialog uses the link, this stays silent; those paths
        // find the loss themselves and can tell how many records were kept. The -1 says that there
        // is no such number.
        if (!fAutoReading && !fDialogOnLink && IsConnected)
            TellDeviceRemoved(-1);
    };
    Session.OnQueryError = [this](bool aNotRequested) { QueryError(aNotRequested); };
    Session.OnPollDone = [this] { ValueOK(); };
    Session.OnPollFailed = [this] { ValueError(); };
    Session.OnStatusText = [this](const QString &aText) { ShowStatusBarText(aText); };
    Session.OnGreyDisplay = [this] { GreyStatusDisplay(); };
    Session.OnError = [this](const QString &aText) { Message(aText, mtError, {mbOK}); };
    Session.OnValue = [this] {
        // Raw values are converted to the display units first, since everything below shows the
        // converted ones.
        KDL.ConvertSensorPARAMToOUTPUT();
        UpdateProbeValues();
        // The well is redrawn when the level changed.
        if (TSensor *p = KDL.Sen(PrsSensor); !PrsExist || (p && int(p->iValueDig) != PrsValueOld)) {
            // Without a pressure sensor the marker 0xFFF0 is set again and the well is redrawn
            // with every value; with one, only changed digits cause a redraw.
            PrsValueOld = p ? int(p->iValueDig) : 0xFFF0;
            UpdateWellPicture();
        }
        UpdatePagesAfterValue();
        if (IsGraphView) {
            // The live value as a single point on the graph.
            TPlotRawDataKVL rec;
            rec.Time = KDL.Time.iActual;
            // Only recorded sensors take a place in the record, one after the other. If sensors 0
            // and 2 are recorded and 1 is not, sensor 2's value goes into Value[1].
            int n = 0;
            for (int i = 0; i < KDL.iNumOfSen && i < kMaxSensors; ++i)
                if (const TSensor *s = KDL.Sen(i); s && s->bIsRec)
                    rec.Value[n++] = s->iValueDig;
            Grp->PaintSingleValue(rec);
        }
        ShowGraphInfoPanel(IsShowInfo);
    };
    Session.OnStatus = [this] {
        UpdateStatusDisplay();
        // A value read that was running when a command was queued reports
        // before the command's jobs have run: the actions stay off until
        // only polling is left, so that a next command cannot flush them.
        if (!Session.OnlyPollingQueued())
            return;
        // DisableAll sets the remembered status to 255, so the first status after a command
        // normally differs and the actions come back even when the recording status itself is the
        // same as before.
        if (KDL.STATUS.iRecStatus != RecStatusOld)
            EnableConnected();
        RecStatusOld = KDL.STATUS.iRecStatus;
    };
    Session.OnDataInfo = [this] {
        TraceRecordInfo();
        UpdateRecordPage();
        // The periodic automatic read, once the first read made the main
        // data file; an interval of probe time between two. It waits while
        // a command of the user's is queued (this value read may be one of
        // its jobs): the flush would drop the command without a word.
        if (Policy.HasReadInterval && OptEnv.bAutoRead && (KDL.STATUS.iFlags & 0x01) && !IsAutoReadError &&
            Files.MainDataReady() && qint64(KDL.Time.iActual) > qint64(LastAutoRead) + qint64(OptEnv.iReadInterval) &&
            Session.OnlyPollingQueued()) {
            // The comparison is strict: with the last read at 1000 and an interval of 600, a read
            // starts from 1601 on. The sum is formed in 64 bits so that it cannot wrap. The time
            // is noted before the job is queued, so the next value does not ask again.
            LastAutoRead = KDL.Time.iActual;
            Exec.Flush();
            Exec.Insert(kJobReadAuto);
        }
    };
    Session.OnCtrlChanged = [this] { UpdateRecordPage(); };
    // Another device answered, so everything belonging to the old one is taken down and a new
    // connection with a fresh query begins.
    Session.OnDevChanged = [this] {
        ConnectOFF();
        ConnectON();
    };
    Session.OnControlStart = [this] {
        // The graph page is left because its actions are now off; the probe page shows how the
        // command goes on.
        DisableAll();
        if (Pages->currentWidget() == TabGraph)
            Pages->setCurrentWidget(TabProbe);
    };
    // The busy cursor ends for every job. Erasing shows its success banner, and jobs that changed
    // calculation or alarm data refresh what depends on the sensors; the rest need nothing more.
    Session.OnCommandDone = [this](int aJob) {
        QApplication::restoreOverrideCursor();
        switch (aJob) {
        case kJobRecErase: ShowAttention(TextAttentionErased(), true); break;
        case kJobCalcRead:
        case kJobRecInfoRead:
        case kJobAlarmOn:
        case kJobAlarmOff:
        case kJobAlarmReset:
        case kJobAlarmPreset: RefreshSensorViews(); break;
        default: break;
        }
    };
    Session.OnCommandFailed = [this](int) {
        QApplication::restoreOverrideCursor();
        PanelAttention->hide();
    };
    Session.OnRecordDone = [this](bool aOK) {
        QApplication::restoreOverrideCursor();
        // On success the pending mark and the indicator stay on, and closing the window remains
        // blocked until the next query or value clears the mark. On failure nothing further is
        // awaited, so both are reset here.
        if (aOK) {
            ShowAttention(TextAttentionProgrammed(), true);
            return;
        }
        PanelAttention->hide();
        ShowIndicator(false);
        IsActionPending = false;
    };
    Session.OnControlDone = [this](bool aOK) {
        QApplication::restoreOverrideCursor();
        if (aOK)
            UpdateRecordPage();
    };
    Session.OnSenOptRead = [this](bool aOK) {
        if (!aOK)
            return;
        // The options may change what the channels allow, so the enabling is worked out before the
        // views are refreshed.
        EnableConnected();
        RefreshSensorViews();
    };
    Session.OnAlarmRead = [this](bool aOK) {
        if (aOK)
            RefreshSensorViews();
    };
    Session.OnRead = [this] { ExecRead(); };
    Session.OnRtc = [this] { ExecRtc(); };
    Session.OnReadAuto = [this] {
        // The value read that announced new data queued its follow-ups; the
        // read queues them again when it ends.
        Exec.Flush();
        // Continues one step behind the last stored record, so nothing already in the main file is
        // read again.
        const uint32_t from = Files.MainDTA.Last() + 1;
        ShowStatusBarText(CmdLine.IsAdmin
                              ? LangText("Lesen ab ", "Reading from ") + QString::number(from)
                              : LangText("Messdaten werden aktualisiert ..", "Updating measurement data .."));
        ShowIndicator(true);
        // The read writes to the actual files, not to the main ones; the main files change only
        // when MergeAfterRead takes the result over.
        Files.InitActualFiles(KDL, sPrjPath, Trace);
        // From here until the read ends, the removal handler leaves it to OnReadAutoDone to tell
        // about an unplugged device.
        fAutoReading = true;
        Session.StartReadAuto(from, &Files.ActualDTA, &Files.ActualLOG);
    };
    Session.OnReadAutoDone = [this](bool aFailed) {
        fAutoReading = false;
        QApplication::restoreOverrideCursor();
        ShowStatusBarText(QString());
        // Asked first, because a lost device also ends the read as failed and the general message
        // about a cancelled update would then be misleading.
        if (aFailed && DeviceGone()) {
            // Unplugged while reading: what came is kept, and the user is
            // told how much.
            TKVMergeResult r;
            MergeAfterRead(r);
            UpdateStatusDisplay();
            UpdateGraphPage(false);
            UpdateTablePage(false);
            UpdateLogPage();
            ShowIndicator(false);
            // The queue is unlocked before the removal is told; the connection itself ends later,
            // once this callback has returned.
            Exec.UnLock();
            TellDeviceRemoved(r.Records);
            return;
        }
        if (aFailed) {
            // Told, and no further periodic reads until the next connection;
            // what was read until then is merged all the same.
            IsAutoReadError = true;
            Message(TextAutoReadCancelled(), mtError, {mbOK});
        }
        TKVMergeResult r;
        MergeAfterRead(r);
        UpdateStatusDisplay();
        UpdateRecordPage();
        UpdateGraphPage(false);
        UpdateTablePage(false);
        UpdateLogPage();
        if (OptEnv.bAutoConvert)
            DoAutoConvert();
        ShowIndicator(false);
        // The queue is marked as answered and unlocked before the follow-up jobs go in: one wakes
        // the probe, the next resumes the polling of values.
        Exec.SignalOK();
        Exec.UnLock();
        Exec.Insert(kJobWakeUp);
        Exec.Insert(kJobValue);
    };
}

// ---- settings --------------------------------------------------------------

void TKVProbeMainForm::SetDefaults() {
    // Runs in the constructor and again in FormShow, there before the stored settings are loaded
    // over these defaults.
    IsValidate = true;
    IsAutoReadError = false;
    IsConnected = false;
    bIsTableDone = false;
    ModeIDSen.fill(0);
    OptEnv.SetDefaults();
    OptXml.SetDefaults();
}

// Reads two keys: the setup key shared through kProbeSetupKey with the port and the validation
// switch, and the program's own key with the display settings. Both are opened for reading only,
// and a key that is missing leaves the defaults in force.
void TKVProbeMainForm::LoadFromRegistry() {
    using namespace kvplatform;
    TKVRegistry setup(HKEY_CURRENT_USER, KEY_READ);
    if (setup.KeyExists(QString::fromLatin1(kProbeSetupKey)) &&
        setup.OpenKeyReadOnly(QString::fromLatin1(kProbeSetupKey))) {
        int32_t port = iRegPortPrb;
        ReadRegInt(setup, "ComPortPB", port);
        // Limited to the ports the program knows, since the number is later turned into a port
        // name.
        iRegPortPrb = std::clamp(port, 0, kComPortCount - 1);
        ReadRegBool(setup, "Validate", IsValidate);
    }
    TKVRegistry prog(HKEY_CURRENT_USER, KEY_READ);
    if (prog.OpenKeyReadOnly(Policy.ProgramKey)) {
        ReadRegBool(prog, "GraphBlackBG", IsGraphBlackBG);
        ReadRegBool(prog, "ShowInfo", IsShowInfo);
        for (int i = 0; i < Policy.Channels; ++i) {
            int32_t mode = ModeIDSen[size_t(i)];
            ReadRegInt(prog, QStringLiteral("ModeIDSen%1").arg(i).toLatin1().constData(), mode);
            // Only the low byte is kept, as the mode is later stored in a byte of the sensor.
            // Whether the device can show the mode is checked in QueryOK.
            ModeIDSen[size_t(i)] = mode & 0xFF;
        }
    }
}

void TKVProbeMainForm::SaveToRegistry() {
    using namespace kvplatform;
    // One try block spans all writes, so the first refused write ends the saving and goes to the
    // log. The caller is not told and the program runs on with the settings in memory.
    try {
        TKVRegistry setup(HKEY_CURRENT_USER, KEY_ALL_ACCESS);
        if (setup.OpenKey(QString::fromLatin1(kProbeSetupKey), true))
            setup.WriteInteger(QStringLiteral("ComPortPB"), iRegPortPrb);
        TKVRegistry prog(HKEY_CURRENT_USER, KEY_ALL_ACCESS);
        if (prog.OpenKey(Policy.ProgramKey, true)) {
            prog.WriteBool(QStringLiteral("GraphBlackBG"), IsGraphBlackBG);
            prog.WriteBool(QStringLiteral("ShowInfo"), IsShowInfo);
            for (int i = 0; i < Policy.Channels; ++i)
                prog.WriteInteger(QStringLiteral("ModeIDSen%1").arg(i), ModeIDSen[size_t(i)]);
        }
        SaveDialogSettings();
    } catch (const ERegistryException &e) {
        Log->LogIt(svERROR, QString::fromLocal8Bit(e.what()));
    }
}

QString TKVProbeMainForm::PortName() const { return ComPB.DeviceName(); }

// ---- start-up and connection -----------------------------------------------

void TKVProbeMainForm::showEvent(QShowEvent *e) {
    QMainWindow::showEvent(e);
    // The event comes again whenever the window is shown anew; the start-up must run once only.
    if (fShown)
        return;
    fShown = true;
    // Put off to the event loop, because the start-up can open message boxes and should not do so
    // from inside the show event.
    QTimer::singleShot(0, this, [this] { FormShow(); });
}

void TKVProbeMainForm::PlaceOnScreen() {
    resize(Policy.WindowWidth, Policy.WindowHeight);
    // The whole window on its screen: smaller screens get it as large as
    // they are, and it never reaches below the screen's bottom.
    QScreen *screen = this->screen() ? this->screen() : QGuiApplication::primaryScreen();
    if (!screen)
        return;
    const QRect avail = screen->availableGeometry();
    // What title bar and borders add to the inner size. It has to be taken off the available area,
    // since resize sets the inner size.
    const QSize frame = frameGeometry().size() - geometry().size();
    // On a screen 1280 pixels wide with 16 pixels of frame at most 1264 remain for the content;
    // the policy's width counts if it is smaller. Below, 200 pixels are the least in each
    // direction.
    const int w = std::min(Policy.WindowWidth, avail.width() - frame.width());
    const int h = std::min(Policy.WindowHeight, avail.height() - frame.height());
    resize(std::max(w, 200), std::max(h, 200));
    QRect g = frameGeometry();
    // Moves the window only as far as needed. On an area from 0 to 1279 a window 1000 wide may
    // start at 280 at most. The inner max keeps the upper bound from falling under the lower one,
    // which std::clamp does not allow, when the window is larger than the screen.
    g.moveTopLeft(QPoint(std::clamp(g.left(), avail.left(), std::max(avail.left(), avail.right() - g.width() + 1)),
                         std::clamp(g.top(), avail.top(), std::max(avail.top(), avail.bottom() - g.height() + 1))));
    move(g.topLeft());
}

// The start-up after the window has appeared. Settings are read from general to particular:
// defaults, registry, command line, environment. Then the bars, the device database and the log
// folders are set, the way to the device is decided, and last the port is opened. An unsupported
// device or an error in the connection data ends it early.
void TKVProbeMainForm::FormShow() {
    PlaceOnScreen();
    const QString version = GetFileVersionStr(QCoreApplication::applicationFilePath(), false);
    setWindowTitle(Policy.Texts.MainCaption() + QStringLiteral("  V ") + version);
    PanelAttention->hide();
    PanelLowBatt->hide();
    PanelAlarmStatus->hide();
    IsFirstContact = true;
    IsActionPending = false;

    SetDefaults();
    LoadFromRegistry();
    // A trace level on the command line counts only when it is above 0.
    if (CmdLine.TraceLevel > 0)
        Trace->TraceLevel = CmdLine.TraceLevel;
    sPrjPath = CmdLine.sPrjPath;
    sPrjName = CmdLine.sPrjName;
    sPrjInfo = CmdLine.sPrjInfo;
    LoadDialogSettings();
    OptEnv.LoadFromRegistry(kvplatform::HKEY_CURRENT_USER, Policy.ProgramKey, QString::fromLatin1(kProbeSetupKey));
    TranslateAllForms();

    Env->FindAndSetProgramPath();
    Env->FindAndSetDataPath();
    Env->FindAndSetSetupPath();
    Env->FindAndSetAsciiPath();
    Env->FindAndSetImportPath();
    Env->FindAndSetExportPath();
    Env->FindAndSetTempPath();
    Env->GetParametersFromRegistry();
    // Without a project on the command line the environment's active project is used, and if that
    // has no path either, the general data folder, so later file names have a folder to start from
    // if the environment knows one.
    if (sPrjPath.isEmpty()) {
        Env->FindAndSetActiveProject();
        sPrjPath = Env->ActiveProject.sPath;
        sPrjName = Env->ActiveProject.sName;
        sPrjInfo = Env->ActiveProject.sInfo;
        if (sPrjPath.isEmpty())
            sPrjPath = Env->sPathData;
    }
    ArrangeMainToolBar();
    ArrangeGraphToolBars();
    // The status bar speaks of a project when one was given on the command line or when the active
    // one is not named "default"; in the other cases it shows the data folder alone.
    const QString active = Env->ActiveProject.sName;
    if (!CmdLine.sPrjPath.isEmpty() ||
        (!active.isEmpty() && active.compare(QLatin1String("default"), Qt::CaseInsensitive) != 0)) {
        LabelStatusProjectHeader->setText(ProbeTexts::ProjectHeader());
        LabelStatusProjectName->setText(sPrjName + QStringLiteral(" (") + sPrjPath + QStringLiteral(")"));
    } else {
        LabelStatusProjectHeader->setText(ProbeTexts::DataFolderHeader());
        LabelStatusProjectName->setText(sPrjPath);
    }
    LabelStatusUserID->setText(UserStatusText(OptEnv.sUserID, OptEnv.sUserName));

    // Must come before DecideConnectMode, which looks into the data sets opened here. The log and
    // trace folders need the temporary path found above.
    LoadDeviceDatabase();
    Log->Directory = Env->sPathTemp;
    Trace->Directory = Env->sPathTemp;
    if (CmdLine.IsAdmin)
        Log->LogIt(svINFO,
                   QStringLiteral(
                       "Administrator mode (ADMIN=TRUE): admin bar and page shown, erasing offered in every state"));
    ShowGraphInfoPanel(IsShowInfo);
    Action("ShowInfos")->setChecked(IsShowInfo);

    IsPreselectedPort = false;
    Mode = DecideConnectMode(CmdLine, iRegPortPrb, APDataSet, DEVDataSet, Policy.IsSupportedType);
    IsLocal = Mode.IsLocal;
    // The description is taken only when both database indexes were given and the decision went
    // well. A field that cannot be read leaves the texts as they were; they are not needed for
    // connecting.
    if (!IsLocal && DEVDataSet && CmdLine.iIndexDEV >= 0 && CmdLine.iIndexAP >= 0 && Mode.Error.isEmpty()) {
        try {
            sTargetDesc = DEVDataSet->FieldByName(QStringLiteral("Description"))->AsString();
            sTargetInfo = DEVDataSet->FieldByName(QStringLiteral("Information"))->AsString();
        } catch (const std::exception &) {}
    }
    AdminBar->setVisible(CmdLine.IsAdmin);
    if (!IsLocal) {
        Action("Connect")->setVisible(false);
        // The Connect action is hidden for a device on the bus, so contact has to be made without
        // the user.
        OptEnv.bAutoContact = true;
        PanelIntro->show();
        LabelIntroType->setText(TypeIDToModelCode(CmdLine.TargetType));
        LabelIntroID->setText(QString::number(CmdLine.TargetID));
        LabelIntroAdr->setText(ProbeTexts::DataBusOn() + QLatin1Char(' ') + Mode.PortName);
        LabelWait->setVisible(OptEnv.bAutoContact);
        // Requests and answers are bound to the one serial number and type that the command line
        // names, as several devices can share the bus. The local branch switches the check off and
        // takes whatever probe answers.
        SPkt.CheckID = RPkt.CheckID = true;
        SPkt.SerialID = RPkt.SerialID = uint16_t(CmdLine.TargetID);
        SPkt.TypeID = RPkt.TypeID = uint8_t(CmdLine.TargetType);
        IsPreselectedPort = true;
        Action("OptionsCom")->setVisible(false);
        if (!Mode.IsSupported) {
            Message(ProbeTexts::DeviceNotSupported(), mtError, {mbOK});
            // Closing is queued so that this function can return first.
            QTimer::singleShot(0, this, [this] { close(); });
            return;
        }
        if (!Mode.Error.isEmpty()) {
            Log->LogIt(svERROR, Mode.Error);
            LabelStatusDevice->setText(Mode.Error);
            LabelWait->hide();
            // The error leaves the window open with the port settings on offer. Neither the queue
            // nor the clock has been started at this point.
            EnableNoPort();
            Message(Mode.Error, mtError, {mbOK});
            return;
        }
    } else {
        SPkt.CheckID = RPkt.CheckID = false;
        SPkt.SerialID = RPkt.SerialID = 0;
        SPkt.TypeID = RPkt.TypeID = 0;
    }
    ComPB.SetDeviceName(Mode.PortName);
    // The queue must run before ConnectON puts the query into it.
    Session.StartQueue();
    StatusTimer.start();
    if (OpenComPort()) {
        EnableUnConnected();
        if (OptEnv.bAutoContact)
            ConnectON();
    } else {
        EnableNoPort();
    }
    Log->LogIt(svINFO, QStringLiteral("%1 started at %2")
                           .arg(Policy.Texts.MainCaption(),
                                QDateTime::currentDateTime().toString(QStringLiteral("dd.MM.yy HH:mm:ss"))));
}

// Closes the port and opens it anew, so it may be called while the port is still open. It sets the
// device label either way and shows the message for a failure itself; callers only choose the
// enabling that fits the result.
bool TKVProbeMainForm::OpenComPort() {
    ComPB.Close();
    bool ok = true;
    QString why;
    bool notMapped = false;
    try {
        ComPB.SetBaudRate(br9600);
        ComPB.Open();
    } catch (const ECommError &e) {
        ok = false;
        why = e.Message.trimmed();
        // Remembers that the name has no device behind it, so the message below gives the advice
        // on choosing one and leaves out the technical reason.
        notMapped = e.Kind == TCommErrorKind::NotMapped;
        Log->LogIt(svERROR, PortName() + QStringLiteral(": ") + why);
    }
    IsPortOpen = ok;
    if (ok) {
        LabelStatusDevice->setText(PortName());
        LabelStatusDevice->setToolTip(ComPortDevicePath(PortName()));
        return true;
    }
    // Which device the name stands for and why it failed, for the user to
    // act on: a name that stands for no device is told where to set one.
    LabelStatusDevice->setText(PortName() + QStringLiteral(" = ") + ComPortDevicePath(PortName()) +
                               QStringLiteral(": ") + why);
    LabelStatusDevice->setToolTip(LabelStatusDevice->text());
    QString text = Policy.Texts.PortCannotBeInitialized().arg(PortName());
    if (!IsComPortMapped(PortName()))
        text += QStringLiteral("\r\n\r\n") + ComPortNotMappedText(PortName());
    // An unmapped name was never opened: the text above says all there is.
    if (!why.isEmpty() && !notMapped)
        text += QStringLiteral("\r\n\r\n") + why;
    Message(text, mtError, {mbOK});
    return false;
}

bool TKVProbeMainForm::DeviceGone() const {
    // The port's own report counts first. The second test looks whether the device file still
    // exists; a name without a path cannot be judged that way and does not count as gone.
    if (ComPB.DeviceRemoved())
        return true;
    const QString path = ComPortDevicePath(PortName());
    return !path.isEmpty() && !QFileInfo::exists(path);
}

void TKVProbeMainForm::TellDeviceRemoved(int aRecordsKept) {
    // Several paths can notice the same loss, so the flag lets the first one tell it; ConnectON
    // clears it for the next connection. A number of records of -1 stands for a loss outside a
    // read.
    if (fRemovalTold)
        return;
    fRemovalTold = true;
    QApplication::restoreOverrideCursor();
    Log->LogIt(svERROR, QStringLiteral("Device removed: ") + ComPortDevicePath(PortName()));
    // Called from the session's own events: the connection ends once they
    // have returned.
    QTimer::singleShot(0, this, [this, aRecordsKept] {
        // The connection is ended and the port closed before the message, which waits for the
        // user; no job can run against the missing device meanwhile.
        ConnectOFF();
        ComPB.Close();
        IsPortOpen = false;
        Message(CommDeviceRemovedText(ComPortDevicePath(PortName()), aRecordsKept), mtError, {mbOK});
    });
}

void TKVProbeMainForm::ShowIndicator(bool aState) { ActivityPanel->setVisible(aState); }

void TKVProbeMainForm::ConnectON() {
    if (IsLocal) {
        PanelIntro->hide();
        LabelStatusDevice->setText(ProbeTexts::ProbeOn() + QLatin1Char(' ') + PortName());
    } else {
        PanelIntro->show();
        LabelStatusDevice->setText(ProbeTexts::DataBusOn() + QLatin1Char(' ') + PortName());
    }
    try {
        // A failure to set the rate is not told at this point; a probe that does not answer the
        // query leads to QueryError.
        ComPB.SetBaudRate(br9600);
    } catch (const ECommError &) {}
    // Gives the new connection its one chance to read stored data at once, lifts the stop on
    // periodic reads and allows a removal to be told again.
    IsFirstContact = true;
    IsAutoReadError = false;
    fRemovalTold = false;
    // DisableAll may set KeepDisabled, depending on the policy. It is therefore cleared afterwards
    // and not before, or QueryOK could not enable the actions.
    DisableAll();
    KeepDisabled = false;
    Session.StartQuery();
    ShowIndicator(true);
}

// Takes the connection down in a fixed order: first the session, so that no job works on pages
// being cleared, then the pages, then the views that point to sensors and last the image itself.
// The port stays open, so connecting again needs no new opening.
void TKVProbeMainForm::ConnectOFF() {
    QAction *c = Action("Connect");
    c->setText(ProbeTexts::ConnectCaption());
    c->setToolTip(Policy.Texts.ConnectHint());
    c->setIcon(ToolIcon(QStringLiteral("connect"), Env->iColorGroup));
    Session.StopAll();
    TimGhost.stop();
    PanelAttention->hide();
    PanelAlarmStatus->hide();
    ClearProbePage();
    ClearProgramPages();
    if (Water)
        Water->hide();
    if (PanelWater)
        PanelWater->clear();
    // Has to precede the clearing of the image, because curves and table columns still point to
    // its sensors.
    ReleaseSensorViews();
    KDL.Clear();
    Pages->hide();
    IsConnected = false;
    bIsTableDone = false;
    EnableUnConnected();
}

void TKVProbeMainForm::ConnectExecute() {
    // One action serves both directions; its caption and icon are switched in QueryOK and
    // ConnectOFF.
    if (IsConnected)
        ConnectOFF();
    else
        ConnectON();
}

void TKVProbeMainForm::OptionsComExecute() {
    if (IsPreselectedPort) {
        BusPortExecute();
        return;
    }
    OptionsComDlg->iPort = iRegPortPrb;
    if (OptionsComDlg->Execute() != mrOk)
        return;
    // The port is opened again when the number or the device behind it changed, and also when it
    // was not open, so confirming the same choice serves as another attempt.
    if (OptionsComDlg->iPort != iRegPortPrb || OptionsComDlg->PathChanged() || !IsPortOpen) {
        iRegPortPrb = OptionsComDlg->iPort;
        // The old connection is ended while its port is still there.
        if (IsConnected)
            ConnectOFF();
        ComPB.Close();
        ComPB.SetDeviceName(ComIndexToName(iRegPortPrb));
        if (OpenComPort())
            EnableUnConnected();
        else
            EnableNoPort();
    }
    if (IsPortOpen)
        LabelStatusDevice->setText(PortName());
    SaveToRegistry();
}

void TKVProbeMainForm::BusPortExecute() {
    // The data bus's port name comes from the device database; the dialog
    // only sets the device it stands for, then the window connects as at
    // its start.
    const QString name = PortName().trimmed();
    // The dialog counts from 0 while the names count from 1: "COM3" gives 2. Names of another form
    // select the first entry.
    OptionsComDlg->iPort = IsComPortNumberName(name) ? name.mid(3).toInt() - 1 : 0;
    OptionsComDlg->ComboBoxPort->setEnabled(false);
    const int r = OptionsComDlg->Execute();
    // The dialog object is kept and used again, so the box locked for this call is released
    // whatever the answer was.
    OptionsComDlg->ComboBoxPort->setEnabled(true);
    // An existing connection is left alone; the new device then counts from the next opening of
    // the port.
    if (r != mrOk || IsConnected)
        return;
    ComPB.Close();
    if (!OpenComPort()) {
        EnableNoPort();
        return;
    }
    EnableUnConnected();
    LabelWait->show();
    ConnectON();
}

void TKVProbeMainForm::OptionsValExecute() {
    if (!RunValueOptionsDialog())
        return;
    // Saved even without a connection, so that the choice holds for the next probe.
    SaveToRegistry();
    if (!IsConnected)
        return;
    // What the probe page, the table and the well show follows at once.
    ApplyDisplayOptions();
    // The sensors got their new units and decimals just above; this call converts the values with
    // them and redraws the views.
    RefreshSensorViews();
}

void TKVProbeMainForm::OptionsTabExecute() {
    if (!RunTableOptionsDialog())
        return;
    KDL.ConvertSensorPARAMToOUTPUT();
    // The leading columns may have changed, so the table is built anew and not only refreshed.
    UpdateTablePage(true);
}

void TKVProbeMainForm::OptionsEnvExecute() {
    if (!RunEnvDialog())
        return;
    // The helper runs the write and returns the reason for a refusal as text; an empty text means
    // that it was stored. Unlike SaveToRegistry, this path tells the user.
    const QString refusal = RegistryRefusal([this] {
        OptEnv.SaveToRegistry(kvplatform::HKEY_CURRENT_USER, Policy.ProgramKey, QString::fromLatin1(kProbeSetupKey));
    });
    if (!refusal.isEmpty())
        Message(refusal, mtError, {mbOK});
}

// Stores the choice twice: in the options file of the present measuring point and in the
// environment settings, from which a point without an options file takes its start value in
// QueryOK.
void TKVProbeMainForm::OptionsTOCSectionExecute() {
    const bool on = Action("OptionsTOCSection")->isChecked();
    OptXml.iTOCSection = on ? 1 : 0;
    OptEnv.bTOCSection = on;
    try {
        OptEnv.SaveToRegistry(kvplatform::HKEY_CURRENT_USER, Policy.ProgramKey, QString::fromLatin1(kProbeSetupKey));
    } catch (const kvplatform::ERegistryException &e) {
        Log->LogIt(svERROR, QString::fromLocal8Bit(e.what()));
    }
    // The path is set when the main files are named, so it is empty before a probe with a
    // recording was connected. A failed write is logged and the choice still works for this
    // session.
    if (!Files.RootPathOPT.isEmpty()) {
        try {
            OptXml.SaveToXml(*XML, Files.RootPathOPT);
        } catch (const std::exception &e) {
            Log->LogIt(svWARNING, QStringLiteral("Options file %1 not written: %2")
                                      .arg(Files.RootPathOPT, QString::fromLocal8Bit(e.what())));
        }
    }
    UpdateProgramPages();
    if (!IsConnected)
        return;
    // The sections are read before the conversion and the pages follow last, so that graph and
    // table draw with the new datum values.
    ReadTOCSectionList();
    KDL.ConvertSensorPARAMToOUTPUT();
    UpdateGraphPage(true);
    UpdateTablePage(true);
}

void TKVProbeMainForm::ShowAboutDlgExecute() {
    TKVAbout about(this);
    about.ProductMain = ProbeTexts::ProductName();
    about.ProductName = Policy.Texts.ProductInfo();
    about.Version = ProbeTexts::VersionPrefix() + GetFileVersionStr(QCoreApplication::applicationFilePath(), true);
    about.Execute();
}

void TKVProbeMainForm::ShowStatusBarText(const QString &aText) { LabelStatusText->setText(aText); }

void TKVProbeMainForm::closeEvent(QCloseEvent *e) {
    // While a recording is being programmed, the window refuses to close; the next query or value
    // result lifts this. Otherwise both timers stop before the port closes, so no job starts on a
    // closed port.
    if (IsActionPending) {
        e->ignore();
        return;
    }
    TimNext.stop();
    TimAction.stop();
    ComPB.Close();
    Log->LogIt(svINFO, QStringLiteral("Program closed"));
    QMainWindow::closeEvent(e);
}

// ---- query and value results -----------------------------------------------

void TKVProbeMainForm::QueryOK() {
    PanelAttention->hide();
    PanelLowBatt->hide();
    PanelAlarmStatus->hide();
    PanelIntro->hide();
    IsActionPending = false;
    QApplication::restoreOverrideCursor();
    ShowStatusBarText(QString());
    IsConnected = true;
    IsGraphView = false;
    bIsTableDone = false;
    // 255 and, below, 0xFFF0 are markers for "nothing shown yet": they normally differ from what
    // the probe reports, so the first status and the first value are taken as changes.
    RecStatusOld = 255;
    PrsExist = KDL.ExistPrsSensor();
    PrsSensor = PrsExist ? KDL.GetPrsSensor() : -1;
    PrsValueOld = 0xFFF0;
    // The session gets the same channel as the form; -1 in both says that there is no pressure
    // sensor.
    Session.PrsSensor = PrsSensor;
    QueryOKChannels();
    IsBatteryEmpty = BatteryPercent(KDL.STATUS.iBattery) <= 0;
    PanelLowBatt->setVisible(IsBatteryEmpty && Policy.ReadOnEmptyBattery);

    Pages->show();
    Pages->setCurrentWidget(TabProbe);
    // Pages that depend on data start hidden, and their update functions bring them back when
    // there is something to show. A program without a recording or alarm page has nullptr here.
    for (QWidget *tab : {TabRecord, TabGraph, TabTable, TabLog, TabAlarm})
        if (tab)
            Pages->setTabVisible(Pages->indexOf(tab), false);
    Pages->setTabVisible(Pages->indexOf(TabAdmin), CmdLine.IsAdmin);

    // Drops the files of the previous device, so that a probe without a recording is not shown
    // with another probe's data.
    Files.MainDEV.SetInvalid();
    Files.MainDTA.SetInvalid();
    Files.MainLOG.SetInvalid();
    // Files are named only for a recording status above 1. An existing options file is read;
    // otherwise one is written with the general setting for the datum sections. If reading or
    // writing fails, a warning is logged and the connection goes on.
    if (KDL.STATUS.iRecStatus > 1) {
        Files.InitMainFiles(KDL, sPrjPath, Trace);
        if (QFileInfo::exists(Files.RootPathOPT)) {
            QString error;
            if (!OptXml.ReadFromXML(*XML, Files.RootPathOPT, &error))
                Log->LogIt(
                    svWARNING,
                    QStringLiteral("Options file %1 not read (%2): defaults used").arg(Files.RootPathOPT, error));
        } else {
            OptXml.iTOCSection = OptEnv.bTOCSection ? 1 : 0;
            try {
                OptXml.SaveToXml(*XML, Files.RootPathOPT);
            } catch (const std::exception &e) {
                Log->LogIt(svWARNING, QStringLiteral("Options file %1 not written: %2")
                                          .arg(Files.RootPathOPT, QString::fromLocal8Bit(e.what())));
            }
        }
        Action("OptionsTOCSection")->setChecked(OptXml.IsTOCSection());
    }
    // The stored value mode of each channel, when the device can show it.
    for (int i = 0; i < KDL.iNumOfSen && i < Policy.Channels; ++i) {
        int &mode = ModeIDSen[size_t(i)];
        // A stored mode from 1 to 4 is kept only if the device allows it for this channel. Mode 3
        // on a channel that cannot do GOK becomes 0, and the stored array is changed with it.
        const bool can = (mode == 1 && KDL.CanDoREL(i)) || (mode == 2 && KDL.CanDoROK(i)) ||
                         (mode == 3 && KDL.CanDoGOK(i)) || (mode == 4 && KDL.CanDoNN(i));
        if (mode >= 1 && mode <= 4 && !can)
            mode = 0;
        if (TSensor *s = KDL.Sen(i))
            s->READ.OUTPUT.iModeID = uint8_t(mode);
    }
    ApplyDisplayOptions();
    KDL.ConvertSensorPARAMToOUTPUT();
    // The old labels must go first, because placing the column skips names that already exist and
    // would leave the previous probe's texts standing.
    ClearProbePage();
    BuildProbePage();
    UpdateStatusDisplay();
    UpdateRecordPage();
    UpdatePagesAfterQuery();
    UpdateProbeValues();
    UpdateWellPicture();
    UpdateAdminPage();
    Exec.SignalOK();
    ShowIndicator(false);
    // Only decides and schedules: the read itself starts from the event loop, after the rest of
    // this function has prepared the pages.
    AutoReadAfterQuery();
    ReadTOCSectionList();
    // Starts the graph from nothing, so UpdateGraphPage loads the graph list of this device
    // instead of adding to the curves of another.
    RemoveAllGraphElements();
    ClearGraph();
    UpdateGraphPage(true);
    ShowGraphInfoPanel(IsShowInfo);
    SetTabModeMenu();
    UpdateTablePage(true);
    UpdateLogPage();
    EnableConnected();
    QAction *c = Action("Connect");
    c->setText(Policy.Texts.DisconnectCaption());
    c->setToolTip(Policy.Texts.DisconnectHint());
    c->setIcon(ToolIcon(QStringLiteral("disconnect"), Env->iColorGroup));
    Log->LogIt(svINFO, QStringLiteral("Connected to probe [%1 #%2, %3, Bat=%4%]")
                           .arg(TypeIDToModelCode(KDL.MAIN.iTypeID))
                           .arg(KDL.MAIN.iSerialID)
                           .arg(KDL.STATUS.GetStatusBitString())
                           .arg(BatteryPercent(KDL.STATUS.iBattery)));
    TraceDeviceInfo();
    // The interval of the periodic read counts from the probe's own time at connection, so the
    // first one does not follow the query immediately.
    LastAutoRead = KDL.Time.iActual;
    Exec.Insert(JobAfterQuery());
}

void TKVProbeMainForm::AutoReadAfterQuery() {
    IsReadDirect = false;
    // All facts are collected into one structure and AutoReadStarts decides on them alone; the
    // form adds no condition of its own.
    TAutoReadInput ar;
    ar.RecStatus = KDL.STATUS.iRecStatus;
    ar.BatteryEmpty = IsBatteryEmpty;
    ar.ReadOnEmptyBattery = Policy.ReadOnEmptyBattery;
    ar.AutoRead = OptEnv.bAutoRead;
    ar.FirstContact = IsFirstContact;
    ar.Flags = KDL.STATUS.iFlags;
    ar.MainDataReady = Files.MainDataReady();
    ar.MainLast = Files.MainDTA.Last();
    ar.DeviceLast = KDL.Time.iLast;
    const bool read = AutoReadStarts(ar);
    // Pellam's first query of a connection is its only chance to read at
    // once; the probe program keeps the chance until a read started.
    if (read || Policy.ReadOnEmptyBattery)
        IsFirstContact = false;
    if (!read)
        return;
    // Tells RecReadExecute to leave out the dialog and to read everything new. ResumeAfterOwnPort
    // clears it when the read is over.
    IsReadDirect = true;
    ShowStatusBarText(ProbeTexts::ReadingRecordedData());
    Action("RecRead")->setVisible(true);
    Action("RecRead")->setEnabled(true);
    QTimer::singleShot(0, this, [this] { RecReadExecute(); });
}

void TKVProbeMainForm::QueryError(bool aNotRequested) {
    PanelAttention->hide();
    PanelLowBatt->hide();
    PanelAlarmStatus->hide();
    IsActionPending = false;
    QApplication::restoreOverrideCursor();
    PanelIntro->hide();
    // The window goes back to its unconnected state before a message is shown, so the display is
    // already right while the box waits.
    ConnectOFF();
    if (aNotRequested) {
        Log->LogIt(svERROR, QStringLiteral("Detected probe type is not supported by this program"));
        Message(ProbeTexts::DeviceNotSupported(), mtError, {mbOK});
    } else {
        Log->LogIt(svERROR, QStringLiteral("Unable to connect probe at port ") + PortName());
        // A port name nobody set stands for a device of its own (COM1 for
        // the first built-in port): the user is told which one was tried and
        // where to choose the probe's.
        QString text = ProbeTexts::ConnectFailed();
        if (!IsComPortMapped(PortName()))
            text += QStringLiteral("\r\n\r\n") +
                    (IsPreselectedPort ? TextPortNotMappedTriedBus() : TextPortNotMappedTried())
                        .arg(PortName(), ComPortDevicePath(PortName()));
        Message(text, mtError, {mbOK});
    }
    ShowIndicator(false);
}

void TKVProbeMainForm::ValueOK() {
    QApplication::restoreOverrideCursor();
    IsActionPending = false;
    UnGhost();
    // Live values count as stale once no read answered for a while.
    if (Policy.Rows.GhostStaleValues)
        TimGhost.start();
}

void TKVProbeMainForm::ValueError() {
    QApplication::restoreOverrideCursor();
    // A removed device is told as such; offering a retry would make no sense without a port.
    if (DeviceGone()) {
        TellDeviceRemoved(-1);
        return;
    }
    // Retry repeats the poll with the connection kept, every other answer ends the connection.
    if (Message(Policy.Texts.ConnectionInterrupted(), mtError, {mbOK, mbRetry}) == mrRetry)
        Session.RetryPoll();
    else
        ConnectOFF();
}

void TKVProbeMainForm::TraceDeviceInfo() {
    Trace->TraceIt(
        3, svINFO,
        QStringLiteral("Version=%1 Status=%2").arg(KDL.MAIN.iVersion).arg(RecStatusToText(KDL.STATUS.iRecStatus)));
    Trace->TraceIt(5, svINFO,
                   QStringLiteral("iRecStatus=%1 ErrStatus=%2 SenStatus=%3")
                       .arg(IntToBinStrPad(KDL.STATUS.iRecStatus, 8), IntToBinStrPad(KDL.STATUS.iErrStatus, 8),
                            IntToBinStrPad(KDL.STATUS.iSenStatus, 8)));
    Trace->TraceIt(5, svINFO,
                   QStringLiteral("Flags=%1 RecNo=%2 AccNo=%3")
                       .arg(IntToBinStrPad(KDL.STATUS.iFlags, 8))
                       .arg(KDL.READ.iRecCount)
                       .arg(KDL.READ.iAccCount));
    Trace->TraceIt(3, svINFO, QStringLiteral("Sensors=%1").arg(KDL.iNumOfSen));
    // Level 3 gives one line per sensor with its module's type and serial number, level 5 adds the
    // raw status bytes as bit strings above.
    for (int i = 0; i < KDL.iNumOfSen && i < kMaxSensors; ++i)
        if (const TSensor *s = KDL.Sen(i))
            Trace->TraceIt(3, svINFO,
                           QStringLiteral("Sensor=%1 Range=%2 in Module=%3 #%4 ")
                               .arg(SensorIDToName(s->iSensorID), s->GetBaseRangeStr(), TypeIDToModelCode(s->iTypeID))
                               .arg(s->iSerialID));
}

void TKVProbeMainForm::TraceRecordInfo() {
    // Record numbers and times are traced only when the probe has a recording and bit 0x01 of the
    // flags is set.
    if (!IsConnected || KDL.STATUS.iRecStatus <= 1 || !(KDL.STATUS.iFlags & 0x01))
        return;
    Trace->TraceIt(3, svINFO,
                   QStringLiteral("NumOfRec=%1 Free/Size=%2").arg(KDL.READ.iNumOfRec).arg(KDL.READ.iFreeOfRec));
    Trace->TraceIt(5, svINFO,
                   QStringLiteral("First=%1 Last=%2")
                       .arg(DevTimeText(KDL.Time.iFirst, KDL.IsUTC()), DevTimeText(KDL.Time.iLast, KDL.IsUTC())));
}

// ---- reading and the clock -----------------------------------------------

void TKVProbeMainForm::RecReadExecute() {
    if (!IsConnected)
        return;
    // From here the queue is empty and locked, so no poll disturbs the question. A way out without
    // a command has to go through DeclineCommand.
    HoldQueue();
    if (IsReadDirect) {
        // A direct read goes on one step behind the last stored record, or begins with the probe's
        // first record when there is no usable main file yet. The end stays open, so records made
        // meanwhile come along.
        ReadFrom = Files.MainDataReady() ? Files.MainDTA.Last() + 1 : KDL.Time.iFirst;
        ReadTo = kOpenEnd;
    } else {
        TReadOptionsDlgForm dlg(this, Policy.ReadWording);
        dlg.First = KDL.Time.iFirst;
        dlg.Last = KDL.Time.iLast;
        dlg.IsUTC = KDL.IsUTC();
        dlg.MainReady = Files.MainDataReady();
        dlg.MainLast = Files.MainDTA.Last();
        // The hook receives the finished dialog before it runs, here as in the other read paths.
        if (OnReadDialog)
            OnReadDialog(&dlg);
        if (dlg.Execute() != mrOk) {
            DeclineCommand();
            return;
        }
        ReadFrom = dlg.ReadFrom;
        ReadTo = dlg.ReadTo;
    }
    // Prepared before the command is queued, since the read writes into these files.
    Files.InitActualFiles(KDL, sPrjPath, Trace);
    Exec.Flush();
    Session.QueueCommand(TCommand::RecRead);
}

// Takes the actual files over into the main ones and leaves the details in r, also when it fails.
// An error is logged and told here, so callers must not tell it a second time. The section list is
// read again because the log may have grown.
bool TKVProbeMainForm::MergeAfterRead(TKVMergeResult &r) {
    r = Files.InsertFilesAfterRead(KDL, IsValidate, CmdLine.IsAdmin, Trace);
    if (!r.Error.isEmpty()) {
        Log->LogIt(svERROR, QStringLiteral("File I/O error: ") + r.Error);
        Message(LangText("Datei-E/A-Fehler", "File I/O error") + QStringLiteral("\n\n") + r.Error, mtError, {mbOK});
    }
    ReadTOCSectionList();
    return r.Ok;
}

// Runs as a job of the queue and hands the link to the read dialog. When that returns, the result
// is merged, reported and, if wanted, converted, and the normal port is opened again. Cancelled
// and failed reads take the same way, so records received until then are kept.
void TKVProbeMainForm::ExecRead() {
    Trace->TraceIt(kTraceLevelJobs, svINFO, QStringLiteral("Entering ExecRead"));
    GreyStatusDisplay();
    const QString port = PortName();
    Exec.Lock();
    int result = mrCancel;
    {
        // The guard marks the link as used by a dialog for as long as the block lasts, and the
        // removal handler stays silent during that time. The braces end both the dialog and the
        // mark before the result is handled.
        const TDialogOnLink onLink(fDialogOnLink);
        TReadDlgForm dlg(KDL, Session.Link, this, Policy.ReadWording);
        dlg.First = KDL.Time.iFirst;
        dlg.ReadFrom = ReadFrom;
        dlg.ReadTo = ReadTo;
        dlg.IsUTC = KDL.IsUTC();
        dlg.ReadPB.FileDTA = &Files.ActualDTA;
        dlg.ReadPB.FileLOG = &Files.ActualLOG;
        dlg.ReadPB.MaxBaud = OptEnv.iMaxBaud;
        dlg.ReadPB.PktSize = OptEnv.PacketSize();
        dlg.ReadPB.User = OptEnv.UserWord();
        if (OnReadDialog)
            OnReadDialog(&dlg);
        result = dlg.Execute(port, SPkt);
    }
    ShowStatusBarText(QString());
    // Asked only after a read that did not end well, and before anything else is told, so that a
    // pulled plug is not reported as a cancelled update.
    const bool gone = result != mrOk && DeviceGone();
    if (IsReadDirect && result != mrOk && !gone) {
        IsAutoReadError = true;
        Message(TextAutoReadCancelled(), mtError, {mbOK});
    }
    // Whatever the read brought is merged, also after a cancel or an error;
    // the actual device file is taken over even when no record came.
    TKVMergeResult r;
    MergeAfterRead(r);
    if (gone) {
        // Unplugged while reading: no port to go back to.
        KDL.ConvertSensorPARAMToOUTPUT();
        UpdateStatusDisplay();
        UpdateGraphPage(true);
        UpdateTablePage(false);
        UpdateLogPage();
        // Done here because this path leaves out ResumeAfterOwnPort, which would try to open the
        // lost port. The count of merged records goes into the removal message.
        IsReadDirect = false;
        Exec.UnLock();
        TellDeviceRemoved(r.Records);
        return;
    }
    const QString fmt = QStringLiteral("dd.MM.yyyy, HH:mm:ss");
    if (r.Records < 1)
        Log->LogIt(svINFO, QStringLiteral("Read data [Num=%1]").arg(r.Records));
    else
        Log->LogIt(svINFO, QStringLiteral("Read data [Num=%1, From=%2, To=%3]")
                               .arg(r.Records)
                               .arg(DevTimeText(r.First, KDL.IsUTC(), QStringLiteral("dd.MM.yy-HH:mm:ss")),
                                    DevTimeText(r.Last, KDL.IsUTC(), QStringLiteral("dd.MM.yy-HH:mm:ss"))));
    // Direct reads end without a success message, and a file error was already told by the merge.
    // The cases below differ in two things: whether records came and whether the dialog ended with
    // OK.
    if (!IsReadDirect && r.Error.isEmpty()) {
        const QString span = QStringLiteral("\r\n") + DevTimeText(r.First, KDL.IsUTC(), fmt) +
                             LangText(" bis ", " to ") + DevTimeText(r.Last, KDL.IsUTC(), fmt) +
                             QStringLiteral("\r\n") + LangText("ausgelesen.", "read.");
        if (r.Records >= 1 && result == mrOk)
            Message(LangText("Auslesen erfolgreich beendet ..", "Reading completed successfully ..") +
                        QStringLiteral("\r\r\n") +
                        LangText("Es wurden %1 Datensätze, vom", "%1 records were read, from").arg(r.Records) + span,
                    mtInformation, {mbOK});
        else if (r.Records >= 1)
            Message(LangText("Auslesen wurde abgebrochen ..", "Reading was canceled ..") + QStringLiteral("\r\r\n") +
                        LangText("Bis zum Abbruch wurden %1 Datensätze, vom",
                                 "Until cancellation, %1 records were read, from")
                            .arg(r.Records) +
                        span,
                    mtError, {mbOK});
        else if (result == mrOk || r.HadData)
            // A read that ended well without a record found nothing new.
            Message(LangText("Es sind keine neuen Messdaten vorhanden.", "There is no new measurement data available."),
                    mtError, {mbOK});
        else
            Message(LangText("Auslesen wurde abgebrochen ..", "Reading was canceled ..") + QStringLiteral("\r\n") +
                        LangText("Es wurden keine Daten ausgelesen.", "No data was read."),
                    mtError, {mbOK});
    }
    // Conversion needs a read that ended well; a partial one stays in the main file and can be
    // converted after the next.
    if (OptEnv.bAutoConvert && result == mrOk)
        DoAutoConvert();
    // The graph shows the whole span of what the main data file now holds.
    const int after = JobAfterQuery();
    // Two wake-up jobs precede the job that fits the probe's state, because the polling was
    // interrupted while the dialog used the port.
    ResumeAfterOwnPort({kJobWakeUp, kJobWakeUp, after});
    if (IsGraphView && r.Records > 0)
        Grp->ZoomAll();
}

// Common ending of reading and clock setting, both of which worked on the port by themselves. The
// pages are updated from what was merged, then the port is opened for polling. The given jobs are
// queued in their order; if the port does not open, the connection ends.
void TKVProbeMainForm::ResumeAfterOwnPort(std::initializer_list<int> aJobs) {
    KDL.ConvertSensorPARAMToOUTPUT();
    UpdateStatusDisplay();
    UpdateRecordPage();
    UpdateGraphPage(true);
    UpdateTablePage(false);
    UpdateLogPage();
    IsReadDirect = false;
    if (OpenComPort()) {
        LabelStatusDevice->setText((IsLocal ? ProbeTexts::ProbeOn() : ProbeTexts::DataBusOn()) + QLatin1Char(' ') +
                                   PortName());
        // The queue is cleared of old entries while it is still locked and is then released; the
        // new jobs go in last so that this flush cannot remove them.
        Exec.SignalOK();
        Exec.Flush();
        Exec.UnLock();
        EnableConnected();
        for (int job : aJobs)
            Exec.Insert(job);
    } else {
        ConnectOFF();
    }
}

void TKVProbeMainForm::DoAutoConvert() {
    // The list holds the kinds chosen in the settings, with regard to whether a datum is defined;
    // they run one after the other and their results are not looked at.
    for (TAutoConversion kind : AutoConversions(OptEnv.bCnvTxt, OptEnv.bCnvAqi, OptEnv.bCnvXls, OptEnv.bCnvUsr,
                                                OptEnv.bCnvHpc, KDL.IsTOCDefined()))
        RunConversion(kind);
}

int TKVProbeMainForm::RunConversion(TAutoConversion aKind) {
    if (OnConvert)
        return OnConvert(aKind);
    // Without a usable main file there is nothing to convert, and the answer is the same as for a
    // cancelled dialog.
    if (!Files.MainDataReady())
        return mrCancel;
    return RunAutoConversion(this, aKind, Files.MainDEV.NameAndExt(), sPrjPath, OptEnv.sCnvUsrSelected,
                             int32_t(Files.MainDTA.First()), int32_t(Files.MainDTA.Last()));
}

void TKVProbeMainForm::RecRTCExecute() {
    if (!IsConnected)
        return;
    HoldQueue();
    if (WarnSystime() != mrYes) {
        DeclineCommand();
        return;
    }
    // Setting the clock also gets a range to read and the actual files, with the same start rule
    // as a direct read: new records are fetched along with the adjustment.
    ReadFrom = Files.MainDataReady() ? Files.MainDTA.Last() + 1 : KDL.Time.iFirst;
    ReadTo = kOpenEnd;
    Files.InitActualFiles(KDL, sPrjPath, Trace);
    Exec.Flush();
    Session.QueueCommand(TCommand::RecRTC);
}

// Built like ExecRead, with another dialog and without conversion or success message. Records that
// came along are merged before the result is judged, so a failed adjustment does not lose them.
void TKVProbeMainForm::ExecRtc() {
    Trace->TraceIt(kTraceLevelJobs, svINFO, QStringLiteral("Entering ExecRtc"));
    GreyStatusDisplay();
    const QString port = PortName();
    Exec.Lock();
    int result = mrCancel;
    {
        const TDialogOnLink onLink(fDialogOnLink);
        TAdjustRtcDlgForm dlg(KDL, Session.Link, this);
        dlg.PortName = port;
        dlg.First = KDL.Time.iFirst;
        dlg.ReadFrom = ReadFrom;
        dlg.ReadTo = ReadTo;
        dlg.RtcPB.FileDTA = &Files.ActualDTA;
        dlg.RtcPB.FileLOG = &Files.ActualLOG;
        dlg.RtcPB.MaxBaud = OptEnv.iMaxBaud;
        dlg.RtcPB.PktSize = OptEnv.PacketSize();
        dlg.RtcPB.User = OptEnv.UserWord();
        dlg.OnMessage = OnMessage;
        if (OnReadDialog)
            OnReadDialog(&dlg);
        // A hook can replace the whole run of the dialog and its result then counts like the
        // dialog's own. The packets are handed on so that the dialog talks to the same device.
        result = OnRtcDialog ? OnRtcDialog(dlg) : dlg.Execute(port, SPkt, RPkt);
    }
    ShowStatusBarText(QString());
    TKVMergeResult r;
    MergeAfterRead(r);
    const QString fmt = QStringLiteral("dd.MM.yy-HH:mm:ss");
    if (r.Records < 1)
        Log->LogIt(svINFO, QStringLiteral("Read data [Num=%1]").arg(r.Records));
    else
        Log->LogIt(svINFO, QStringLiteral("Read data [Num=%1, From=%2, To=%3]")
                               .arg(r.Records)
                               .arg(DevTimeText(r.First, false, fmt), DevTimeText(r.Last, false, fmt)));
    // A failed adjustment is told; the query queued after this job reads the
    // probe again so the image matches what it now holds.
    if (result != mrOk) {
        Log->LogIt(svERROR, QStringLiteral("RTC adjustment failed"));
        Message(TextRtcFailed(), mtError, {mbOK});
    }
    ResumeAfterOwnPort({kJobWakeUp, kJobWakeUp, kJobQuery});
}

void TKVProbeMainForm::ReadTOCSectionList() {
    // Emptied in any case, so switching the option off or changing to a probe without a log leaves
    // no old sections behind. The list is filled only when the option is on and the log file
    // exists.
    TOCSectionList.Clear();
    TOCSectionList.FileLOG = &Files.MainLOG;
    GridDTA->fTOCSection = OptXml.IsTOCSection();
    const QString log = Files.MainLOG.Path();
    if (OptXml.IsTOCSection() && !log.isEmpty() && QFileInfo::exists(log)) {
        try {
            TOCSectionList.ReadFromFile(TKVPointFiles::kLogItemSize);
        } catch (const std::exception &e) {
            // Reading may have stopped midway; an empty list is kept rather than a part of the
            // sections.
            TOCSectionList.Clear();
            Log->LogIt(svWARNING,
                       QStringLiteral("Datum sections of %1 not read: %2").arg(log, QString::fromLocal8Bit(e.what())));
        }
    }
    if (CmdLine.IsAdmin) {
        QStringList lines;
        TOCSectionList.ListToStrings(lines);
        AdminListBoxTOC->clear();
        AdminListBoxTOC->addItems(lines);
    }
}

// ---- commands --------------------------------------------------------------

void TKVProbeMainForm::HoldQueue() {
    // The first step of the commands that ask the user something. Flushing drops waiting polls,
    // and the lock keeps the queue still until the answer is known.
    Exec.Flush();
    Exec.Lock();
}

void TKVProbeMainForm::DeclineCommand(TCommand aCommand) { Session.DeclineCommand(aCommand); }

void TKVProbeMainForm::QueueCommand(TCommand aCommand, const TCommandArgs &aArgs, bool aDisable) {
    // The command goes to the session first. DisableAll then switches the actions off, so that a
    // second command cannot be chosen before this one has reported.
    Session.QueueCommand(aCommand, aArgs);
    if (aDisable)
        DisableAll();
}

void TKVProbeMainForm::ShowAttention(const QString &aText, bool aSuccess) {
    // Green for success, red for a running or failed action. The banner stays until one of the
    // result handlers hides it.
    PanelAttention->setStyleSheet(aSuccess ? QStringLiteral("background: #00FF00; color: black;")
                                           : QStringLiteral("background: #FF0000; color: white;"));
    PanelAttention->setText(aText);
    PanelAttention->show();
}

// On the probe page the three status labels are emptied; on the recording page the listed labels
// keep their text and turn grey. The next status and record updates write them again.
void TKVProbeMainForm::GreyStatusDisplay() {
    // The status is stale while a command changes the recording.
    for (const char *name : {"LABEL_REC_STATUS", "LABEL_FLAG_STATUS", "LABEL_ERR_STATUS"})
        if (auto *l = TabProbe->findChild<QLabel *>(QString::fromLatin1(name)))
            l->clear();
    // Not every program has a recording page.
    if (TabRecord)
        for (QLabel *l : TabRecord->findChildren<QLabel *>()) {
            const QString n = l->objectName();
            if (n == QLatin1String("LabelUser") || n == QLatin1String("LabelStatus") ||
                n == QLatin1String("LabelMemType") || n == QLatin1String("LabelNumOfRec") ||
                n == QLatin1String("LabelFreeOfRec") || n == QLatin1String("LabelTimeFirst") ||
                n == QLatin1String("LabelTimeLast") || n == QLatin1String("LabelSystime") ||
                n == QLatin1String("LabelControlTime") || n.startsWith(QLatin1String("LabelRec"))) {
                QPalette p = l->palette();
                p.setColor(QPalette::WindowText, QColor(0x80, 0x80, 0x80));
                l->setPalette(p);
            }
        }
}

void TKVProbeMainForm::RecWriteExecute() {
    if (!IsConnected)
        return;
    HoldQueue();
    // The record dialog opens only when the question about the system time was answered with Yes;
    // a No to either declines the command.
    if (WarnSystime() != mrYes || !RunRecordDialog()) {
        DeclineCommand();
        return;
    }
    Trace->TraceIt(3, svINFO, QStringLiteral("Try to program datalogger for recording"));
    ShowAttention(LangText("ACHTUNG! Datenlogger wird programmiert, bitte warten ...",
                           "ATTENTION! Data logger is being programmed, please wait ..."),
                  false);
    ShowStatusBarText(
        LangText("Datenlogger wird programmiert, bitte warten ...", "Programming data logger, please wait ..."));
    ShowIndicator(true);
    // Blocks closing the window while the logger is being programmed; closeEvent looks at it.
    IsActionPending = true;
    QueueCommand(TCommand::RecWrite);
    GreyStatusDisplay();
    // A new recording counts as a new contact, so the query that follows may start an automatic
    // read again.
    IsFirstContact = true;
}

void TKVProbeMainForm::RecEraseExecute() {
    if (!IsConnected)
        return;
    // Two questions in a row: the second appears only after Yes to the first, and the queue is
    // held during both. Anything but Yes declines the command and changes nothing.
    HoldQueue();
    const bool yes =
        Message(LangText("Alle enthaltenen Messdaten und die\r\nProgrammierdaten werden gelöscht.\r\n\r\n"
                         "Wollen Sie den Datenlogger wirklich löschen?",
                         "All contained measurement data and the\r\nprogramming data will be deleted.\r\n\r\n"
                         "Do you really want to delete the data logger?"),
                mtWarning, {mbYes, mbNo, mbCancel}) == mrYes &&
        Message(LangText("Bitte prüfen Sie, ob alle benötigten Daten ausgelesen wurden,\r\n"
                         "da gelöschte Daten nicht wiederhergestellt werden können.\r\n\r\n"
                         "Wollen Sie den Datenlogger jetzt löschen?",
                         "Please check whether all required data has been read,\r\nsince deleted data cannot be "
                         "recovered.\r\n\r\nDo you want to delete the data logger now?"),
                mtConfirmation, {mbYes, mbNo, mbCancel}) == mrYes;
    if (!yes) {
        DeclineCommand();
        return;
    }
    ShowAttention(
        LangText("ACHTUNG! Sonde wird gelöscht, bitte warten ...", "ATTENTION! Probe is being erased, please wait ..."),
        false);
    // The alarm belongs to the recording that is about to go, so its banner is taken away with the
    // command.
    PanelAlarmStatus->hide();
    ShowStatusBarText(LangText("Aufzeichnung und Daten werden gelöscht, bitte warten ...",
                               "Deleting recording and data, please wait ..."));
    QueueCommand(TCommand::RecErase);
    GreyStatusDisplay();
}

void TKVProbeMainForm::RecPauseExecute() {
    if (!IsConnected)
        return;
    HoldQueue();
    if (Message(
            LangText("Die laufende Aufzeichnung wird pausiert\r\nund kann zu einem\r\nspäteren Zeitpunkt fortgesetzt "
                     "werden.\r\n\r\nAufzeichnung jetzt pausieren?",
                     "The current recording will be paused\r\nand can be resumed at a\r\nlater time.\r\n\r\nPause "
                     "recording now?"),
            mtWarning, {mbYes, mbNo, mbCancel}) != mrYes) {
        DeclineCommand();
        return;
    }
    QueueCommand(TCommand::RecPause);
    GreyStatusDisplay();
}

void TKVProbeMainForm::RecStartExecute() {
    if (!IsConnected)
        return;
    HoldQueue();
    uint32_t start = 0;
    if (!RunStartDialog(start)) {
        DeclineCommand();
        return;
    }
    // The start time is given to the session and also travels with the command as an argument;
    // both carry the value chosen in the dialog.
    Session.ResumeStart = start;
    TCommandArgs a;
    a.StartAt = int32_t(start);
    QueueCommand(TCommand::RecStart, a);
    GreyStatusDisplay();
}

void TKVProbeMainForm::WriteTxtExecute() {
    if (!IsConnected)
        return;
    HoldQueue();
    TTxtInputDlgForm dlg(TextLogPrompt(), this);
    if (ShowDialog(&dlg) != mrOk) {
        DeclineCommand();
        return;
    }
    // The text is passed through the session and not through the arguments, so it must be set
    // before the command is queued.
    Session.UserText = dlg.EditTxt->text();
    QueueCommand(TCommand::WriteTxt);
}

void TKVProbeMainForm::SetLocationExecute() {
    if (!IsConnected)
        return;
    HoldQueue();
    if (!RunLocationDialog()) {
        DeclineCommand();
        return;
    }
    QueueCommand(TCommand::SetLocation);
    GreyStatusDisplay();
    ShowStatusBarText(LangText("Daten der Messstelle werden gespeichert ..", "Saving measurement point data .."));
}

int TKVProbeMainForm::ShowDialog(TKVDialogForm *aDialog) { return aDialog->ShowModal(); }

// The value goes in as the present one and comes back as the entered one. A channel without a
// sensor gives false, as a cancelled dialog does.
bool TKVProbeMainForm::AskNormalisation(int aChn, double &aValue) {
    TSensor *s = KDL.Sen(aChn);
    return s && EditREL(s->iSensorID, s->READ.OUTPUT.iUnitID, s->IsAI(), s->READ.ALIAS.sAliasUnit, aValue);
}

bool TKVProbeMainForm::EditREL(uint8_t aSensorID, uint8_t aUnitID, bool aAnalog, const QString &aAliasUnit,
                               double &aValue) {
    if (OnEditREL)
        return OnEditREL(aSensorID, aUnitID, aAnalog, aAliasUnit, aValue);
    return TKVEditREL(this).Execute(aSensorID, aUnitID, aAnalog, aAliasUnit, aValue);
}

bool TKVProbeMainForm::WarnTOC() { return OnWarnTOC ? OnWarnTOC() : TKVWarnTOC(this).Execute(); }

bool TKVProbeMainForm::EditTOC(double &aMetres) {
    if (OnEditTOC)
        return OnEditTOC(aMetres);
    TKVEditTOC edit(this);
    const bool ok = edit.Execute();
    // The value is handed over also after a cancel, so callers have to look at the result before
    // they use it.
    aMetres = edit.Value;
    return ok;
}

// The warning comes first; if it is declined the input does not open and the value stays
// untouched.
bool TKVProbeMainForm::AskDatum(double &aMetres) { return WarnTOC() && EditTOC(aMetres); }

void TKVProbeMainForm::SetModeTOCExecute() {
    if (!IsConnected || !KDL.Sen(PrsSensor))
        return;
    HoldQueue();
    // Job 10 sends the present pressure with the datum; without one it would
    // send a pressure made from the "no value" digits.
    if (!HasPresentPressure(KDL, PrsSensor)) {
        Message(TextNoPresentPressure(), mtError, {mbOK});
        DeclineCommand();
        return;
    }
    double metres = 0;
    if (!AskDatum(metres)) {
        DeclineCommand();
        return;
    }
    // The datum is stored in the session and also sent with the command, together with the channel
    // whose pressure belongs to it.
    Session.DatumMetres = metres;
    TCommandArgs a;
    a.DatumMetres = metres;
    a.PrsSensor = PrsSensor;
    QueueCommand(TCommand::SetModeTOC, a);
    GreyStatusDisplay();
    ShowStatusBarText(LangText("Abstichwerte werden gespeichert ..", "Saving datum values .."));
}

// Serves two kinds of channels. An analog input shown as a datum goes through the datum questions,
// the others get a normalisation value. Both only fill the sensor's WRITE part; what the probe
// holds is changed by the queued command.
void TKVProbeMainForm::SetModeRELExecute(int aChn) {
    TSensor *s = KDL.Sen(aChn);
    if (!IsConnected || !s)
        return;
    HoldQueue();
    bool ok = false;
    if (s->IsAI_asAbstich()) {
        double metres = 0;
        if (AskDatum(metres)) {
            SetAnalogDatum(s->WRITE, metres);
            ok = true;
        }
    } else {
        const uint8_t out = s->READ.OUTPUT.iUnitID;
        // Analog inputs offer their base value as it is. For other sensors it is converted into
        // the output unit, so the user edits the number in the unit shown on the page.
        double value = s->IsAI() ? s->READ.PARAM.dParamONEbase : s->BaseValToUnitVal(out, s->READ.PARAM.dParamONEbase);
        if (AskNormalisation(aChn, value)) {
            SetNormalisationZero(*s, s->WRITE, value);
            ok = true;
        }
    }
    if (!ok) {
        DeclineCommand(TCommand::SetModeREL);
        return;
    }
    // Marks the calculation as changed before the command is queued. Which command carries it
    // depends on whether the program polls all the time.
    s->WRITE.CALC.bIsChanged = true;
    QueueCommand(Policy.Session.PollContinuously ? TCommand::SensorOptions : TCommand::SetModeREL);
    ShowStatusBarText(TextSavingSettings());
}

void TKVProbeMainForm::SetAlarmForSNx(int aChn) {
    TSensor *s = KDL.Sen(aChn);
    if (!IsConnected || !s)
        return;
    HoldQueue();
    // The limits are entered in the unit the sensor is shown in.
    s->READ.ALARM.iUnitID = s->READ.OUTPUT.iUnitID;
    // Tells the session which channel the alarm command is for; it must be set before the dialog
    // result is queued.
    Session.AlarmSenIndex = aChn;
    if (!RunAlarmDialog(aChn)) {
        DeclineCommand();
        return;
    }
    QueueCommand(TCommand::SetAlarm);
    GreyStatusDisplay();
    ShowStatusBarText(
        LangText(" Einstellungen der Alarmfunktion werden gespeichert ..", " Saving alarm function settings .."));
}

void TKVProbeMainForm::ActivateAlarmSNx(int aChn) {
    TSensor *s = KDL.Sen(aChn);
    if (!IsConnected || !s)
        return;
    HoldQueue();
    // One enabled limit is enough for the alarm to count as on. The value is the present state, so
    // the question asks for the opposite, and the argument handed over below is the present state
    // as well.
    const bool on = s->READ.ALARM.bIsLowEnabled || s->READ.ALARM.bIsHighEnabled;
    if (Message(TextAskAlarm(on, IsTemperature(s)), mtWarning, {mbYes, mbNo, mbCancel}) != mrYes) {
        DeclineCommand();
        return;
    }
    TCommandArgs a;
    a.SensorIndex = aChn;
    a.AlarmEnabled = on;
    QueueCommand(TCommand::AlarmOnOff, a);
    GreyStatusDisplay();
}

void TKVProbeMainForm::EraseAlarmSNx(int aChn) {
    TSensor *s = KDL.Sen(aChn);
    if (!IsConnected || !s)
        return;
    HoldQueue();
    if (Message(TextAskEraseAlarm(IsTemperature(s)), mtWarning, {mbYes, mbNo, mbCancel}) != mrYes) {
        DeclineCommand();
        return;
    }
    // Only the channel is needed: erasing does not depend on whether the limits were on.
    TCommandArgs a;
    a.SensorIndex = aChn;
    Exec.Flush();
    QueueCommand(TCommand::EraseAlarm, a);
    GreyStatusDisplay();
}

void TKVProbeMainForm::SetAlarmPortOptions() {
    if (!IsConnected)
        return;
    HoldQueue();
    // The dialog starts from what was read from the device and changes local copies; only an
    // accepted result goes into the WRITE part, so a cancel leaves the image alone.
    int32_t mode = KDL.READ.ALARM.Mode, pulse = KDL.READ.ALARM.PulseWidth;
    if (!RunAlarmPortDialog(mode, pulse)) {
        DeclineCommand();
        return;
    }
    KDL.WRITE.ALARM.Mode = mode;
    KDL.WRITE.ALARM.PulseWidth = pulse;
    Exec.Flush();
    QueueCommand(TCommand::SetAlarmPortOptions);
    GreyStatusDisplay();
}

void TKVProbeMainForm::GotoAlarmExecute(int aChn) {
    // Nothing happens in programs without an alarm page or while that page is hidden for this
    // device. A negative channel opens the page without choosing a sensor.
    if (!IsConnected || !TabAlarm || !Pages->isTabVisible(Pages->indexOf(TabAlarm)))
        return;
    Pages->setCurrentWidget(TabAlarm);
    if (aChn >= 0)
        SelectAlarmPage(aChn);
}

// ---- enabling --------------------------------------------------------------

void TKVProbeMainForm::ApplyActionStates(const TActionStates &aStates) {
    for (const auto &[name, state] : aStates) {
        QAction *a = Action(name);
        if (!a)
            continue;
        if (state.Visible)
            a->setVisible(*state.Visible);
        if (state.Enabled)
            a->setEnabled(*state.Enabled);
    }
}

void TKVProbeMainForm::DisableAll() {
    Trace->TraceIt(kTraceLevelJobs, svINFO, QStringLiteral("Entering DisableAll"));
    // While a job runs nothing is offered but what shows or tells.
    for (auto &[name, a] : fActions)
        if (name != QLatin1String("ShowAboutDlg") && name != QLatin1String("ShowInfos") &&
            !name.startsWith(QLatin1String("Table")))
            a->setEnabled(false);
    DisableGraphActions();
    // If the policy wants it, EnableConnected does nothing until this is cleared again, so the
    // actions stay off between the single jobs of a sequence. The marker 255 makes the next status
    // count as a change.
    KeepDisabled = Policy.Session.HoldActionsDuringSequence;
    RecStatusOld = 255;
}

void TKVProbeMainForm::EnableUnConnected() {
    Trace->TraceIt(kTraceLevelJobs, svINFO, QStringLiteral("Entering EnableUnConnected"));
    // Only the names are of interest: every action that the rules mention for status 0 is switched
    // off, whatever state the rules would give it.
    const TActionStates rec = RecStatusStates(0, 0);
    TActionStates s;
    // Everything the recording statuses offer is disabled; the channels'
    // buttons go with their probe page.
    for (const auto &[name, state] : rec)
        s[name].Enabled = false;
    for (auto &[name, a] : fActions)
        if (name.startsWith(QLatin1String("SetModeREL")) || name.startsWith(QLatin1String("OptionsSen")) ||
            name.startsWith(QLatin1String("ChangeMode")))
            s[name] = {false, false};
    // These settings come after the general switching off and win over it, since they are written
    // into the same map. Connect is offered for a local probe only, the port for one that is not
    // fixed by the command line.
    s[QStringLiteral("Refresh")].Enabled = false;
    s[QStringLiteral("EndProgram")].Enabled = true;
    if (IsLocal)
        s[QStringLiteral("Connect")] = {true, true};
    if (!IsPreselectedPort)
        s[QStringLiteral("OptionsCom")] = {true, true};
    for (const char *n : {"OptionsVal", "OptionsEnv", "OptionsTab"})
        s[QString::fromLatin1(n)] = {true, true};
    s[QStringLiteral("OptionsTOCSection")].Enabled = false;
    ApplyActionStates(s);
    DisableGraphActions();
    // Menus without a usable entry are hidden as a whole; EnableConnected brings them back.
    MenuRecord->menuAction()->setVisible(false);
    MenuGraph->menuAction()->setVisible(false);
    ShowStatusBarText(QString());
    ShowIndicator(false);
}

void TKVProbeMainForm::EnableConnected() {
    // Left at once while a command sequence holds the actions off.
    if (KeepDisabled)
        return;
    Trace->TraceIt(kTraceLevelJobs, svINFO, QStringLiteral("Entering EnableConnected"));
    // The port cannot be changed under a running connection; EnableUnConnected offers it again.
    Action("OptionsCom")->setVisible(false);
    // The rules of the recording status come first, and the general actions below are laid over
    // them.
    EnableRecStatus(KDL.STATUS.iRecStatus, KDL.STATUS.iFlags);
    TActionStates s;
    if (IsLocal)
        s[QStringLiteral("Connect")].Enabled = true;
    for (const char *n : {"EndProgram", "OptionsVal", "OptionsEnv", "OptionsTab", "GotoAlarm"})
        s[QString::fromLatin1(n)].Enabled = true;
    s[QStringLiteral("Refresh")] = {true, true};
    s[QStringLiteral("GoToGraph")].Enabled = true;
    // The datum sections belong to the measurement point's options file.
    s[QStringLiteral("OptionsTOCSection")].Enabled = KDL.STATUS.iRecStatus > 1 && !Files.RootPathOPT.isEmpty();
    ApplyActionStates(s);
    Action("OptionsTOCSection")->setChecked(OptXml.IsTOCSection());
    MenuRecord->menuAction()->setVisible(true);
    MenuGraph->menuAction()->setVisible(true);
    SetTabModeMenu();
    UpdateProgramPages();
    ShowIndicator(false);
}

void TKVProbeMainForm::EnableRecStatus(int aRecStatus, int aFlags) {
    Trace->TraceIt(
        kTraceLevelJobs, svINFO,
        QStringLiteral("Entering EnableRecStatus [Status=%1 iFlags=%2]").arg(aRecStatus, 0, 16).arg(aFlags, 0, 16));
    const TActionStates states = RecStatusStates(aRecStatus, aFlags);
    ApplyActionStates(states);
    // The entry "GRAPH" is a sign from the rules that this status has a graph; its content is not
    // looked at, only that it is there.
    if (states.count(QStringLiteral("GRAPH")))
        EnableGraphActions();
    else
        DisableGraphActions();
}

// Differs from the unconnected state in hiding the commands instead of greying them. What remains
// are the settings, the end of the program and the port, through which the user can get out of
// this state.
void TKVProbeMainForm::EnableNoPort() {
    Trace->TraceIt(kTraceLevelJobs, svINFO, QStringLiteral("Entering EnableNoPort"));
    const TActionStates rec = RecStatusStates(0, 0);
    TActionStates s;
    for (const auto &[name, state] : rec)
        s[name].Visible = false;
    for (auto &[name, a] : fActions)
        if (name.startsWith(QLatin1String("SetModeREL")) || name.startsWith(QLatin1String("OptionsSen")) ||
            name.startsWith(QLatin1String("ChangeMode")))
            s[name].Visible = false;
    s[QStringLiteral("Connect")].Visible = false;
    s[QStringLiteral("Refresh")].Visible = false;
    s[QStringLiteral("EndProgram")].Enabled = true;
    // Also on the data bus: the port dialog sets the device of the bus's
    // port name, and the window connects again.
    s[QStringLiteral("OptionsCom")] = {true, true};
    for (const char *n : {"OptionsVal", "OptionsEnv", "OptionsTab"})
        s[QString::fromLatin1(n)].Enabled = true;
    ApplyActionStates(s);
    DisableGraphActions();
    MenuRecord->menuAction()->setVisible(false);
    MenuGraph->menuAction()->setVisible(false);
    ShowStatusBarText(QString());
    ShowIndicator(false);
    LabelWait->hide();
}

void TKVProbeMainForm::DisableGraphActions() {
    for (const TKVActionDef &d : kGraphActionDefs)
        Action(QString::fromLatin1(d.name))->setEnabled(false);
}

void TKVProbeMainForm::EnableGraphActions() {
    // Everything goes off first, so without a main data file all graph actions stay disabled.
    DisableGraphActions();
    if (!Files.MainDataReady())
        return;
    for (const TKVActionDef &d : kGraphActionDefs)
        Action(QString::fromLatin1(d.name))->setEnabled(true);
    const bool logX = Grp->bIsLogX;
    Action("GraphLogX")->setChecked(logX);
    Action("GraphInvertColor")->setChecked(Grp->bIsBlackBG);
    // On a logarithmic time axis these are switched off again after the general enabling, so this
    // loop has to come last.
    for (const char *n : kGraphLinearXActions)
        Action(QString::fromLatin1(n))->setEnabled(!logX);
}

// The references build on each other: the plain pressure needs a sensor, ROK a defined
// calculation, NN additionally the ROK and GOK in turn its own definition. The first one missing
// ends the function with the rest disabled.
void TKVProbeMainForm::SetTabModeMenu() {
    for (const auto &[name, mode] : kTableSelect)
        Action(QString::fromLatin1(name))->setEnabled(false);
    const TSensor *p = PrsExist ? KDL.Sen(PrsSensor) : nullptr;
    if (!IsConnected || !p)
        return;
    Action("TableSelectPuS")->setEnabled(true);
    if (!p->IsCalcDefined())
        return;
    Action("TableSelectROK")->setEnabled(true);
    if (!KDL.IsROKDefined())
        return;
    Action("TableSelectNN")->setEnabled(true);
    if (!KDL.IsGOKDefined())
        return;
    Action("TableSelectGOK")->setEnabled(true);
}

// ---- the probe page ------------------------------------------------------

void TKVProbeMainForm::ClearProbePage() {
    for (QWidget *parent : {PanelProbe, TabProbe}) {
        // Works on a copy of the list, because deleting a child changes the parent's own. The
        // widgets are deleted at once and not later, so the following build can use the same
        // object names.
        const QObjectList children = parent->children();
        for (QObject *child : children) {
            auto *w = qobject_cast<QWidget *>(child);
            // The column's panel and the well with its text belong to the window and outlive the
            // probe; everything else on the page belongs to one probe.
            if (w && w != PanelProbe && w != Water && w != PanelWater)
                delete w;
        }
    }
}

int TKVProbeMainForm::DecimalsOfSensorID(uint8_t aSensorID) const {
    uint8_t unit = 0;
    int decimals = 0;
    // Gives 0 when the display options know nothing about this sensor type.
    return DisplayOptionsOf(aSensorID, unit, decimals) ? decimals : 0;
}

void TKVProbeMainForm::ApplyDisplayOptions() {
    for (int i = 0; i < KDL.iNumOfSen && i < Policy.Channels; ++i) {
        TSensor *s = KDL.Sen(i);
        // A sensor whose alias is not the default keeps its own unit and decimals; the general
        // options apply to the others.
        if (!s || !s->READ.ALIAS.bIsDefault)
            continue;
        uint8_t unit = 0;
        int decimals = 0;
        if (DisplayOptionsOf(s->iSensorID, unit, decimals)) {
            s->READ.OUTPUT.iUnitID = unit;
            // Limited to 0 to 10 before it is stored in a byte, so a negative setting cannot turn
            // into a large number.
            s->READ.OUTPUT.iPrec = uint8_t(std::clamp(decimals, 0, 10));
        }
    }
}

// Draws the column of pictures at the left and, to its right, one row per channel with its modes,
// unit and buttons. The labels start empty; the update functions find them by the names given here
// and fill them. A special page for certain devices replaces all of this.
void TKVProbeMainForm::BuildProbePage() {
    if (!IsConnected)
        return;
    PanelProbe->setFixedWidth(kPanelProbeWidth);
    if (BuildSpecialProbePage())
        return;
    // The origin (10, 10) puts the battery picture at 106 and the logger at 154. The battery and
    // status labels below use the same two heights and the lines above them stand 2 pixels higher,
    // so these numbers change together.
    const TKVProbeColumn column = LayoutProbeColumn(KDL, 10, 10, TKVColumnStyle::ProbePage, true);
    PlaceProbeColumn(PanelProbe, column, QString::fromLatin1(kValueFont), 9);
    // Five-digit serial numbers: the model and serial labels left of the
    // picture take a smaller font rather than cutting the number.
    for (QLabel *l : PanelProbe->findChildren<QLabel *>()) {
        QFont f = l->font();
        // Measures the last line of the text only, which is the one that carries the end of the
        // number, and goes down by whole points to 6 at the least.
        while (f.pointSize() > 6 &&
               QFontMetrics(f).horizontalAdvance(l->text().section(QLatin1Char('\n'), -1)) > l->width()) {
            f.setPointSize(f.pointSize() - 1);
            l->setFont(f);
        }
    }
    const int n = std::min<int>(KDL.iNumOfSen, Policy.Channels);
    const bool alarm = KDL.UseAlarmOption();
    const int width = alarm ? kRowBevelWidthAlarm : kRowBevelWidth;
    const int group = Env->iColorGroup;
    MakeBevel(TabProbe, QStringLiteral("BEVEL_BATT"), kPanelProbeWidth, 104, 292);
    MakeLabel(TabProbe, QStringLiteral("LABEL_VAL_BATT"), QRect(kPanelLeft, 106, 240, 18), 10, true);
    MakeBevel(TabProbe, QStringLiteral("BEVEL_LOG"), kPanelProbeWidth, 152, 292);
    MakeLabel(TabProbe, QStringLiteral("LABEL_REC_STATUS"), QRect(kPanelLeft, 154, 300, 16), 10, true);
    MakeLabel(TabProbe, QStringLiteral("LABEL_FLAG_STATUS"), QRect(kPanelLeft, 170, 300, 16), 10, true);
    MakeLabel(TabProbe, QStringLiteral("LABEL_ERR_STATUS"), QRect(kPanelLeft, 186, 300, 16), 10, true);
    for (int i = 0; i < n; ++i) {
        const TSensor *s = KDL.Sen(i);
        if (!s)
            continue;
        const int y = kFirstRowTop + kRowStep * i;
        // The line covers the row from the column's edge: 848 - 220 + 82 gives 710 pixels, and 750
        // with the alarm buttons.
        MakeBevel(TabProbe, QStringLiteral("BEVEL_VAL_%1").arg(i), kPanelProbeWidth, y - 2,
                  width - kPanelProbeWidth + 82);
        const bool level = IsPressureRow(s->iSensorID);
        const std::vector<uint8_t> modes = RowModes(s->iSensorID);
        const QString kind = level ? QStringLiteral("LVL") : QStringLiteral("SEN");
        // Each mode gets a caption and a value panel. The names hold channel, kind and position,
        // such as "PROBE_VAL_0_LVL_1", and UpdateProbeValues puts the same name together again, so
        // both must agree on the kinds and on RowModes.
        for (size_t j = 0; j < modes.size(); ++j) {
            const int x = kPanelLeft + kPanelStep * int(j);
            QLabel *mode = MakeLabel(TabProbe, QStringLiteral("PROBE_MODE_%1_%2_%3").arg(i).arg(kind).arg(j),
                                     QRect(x, y, 90, 14), 8, false);
            mode->setText(ModeIDToShortText(modes[j], s->iSensorID));
            QLabel *val = MakeLabel(TabProbe, QStringLiteral("PROBE_VAL_%1_%2_%3").arg(i).arg(kind).arg(j),
                                    QRect(x, y + 15, 90, 32), kValuePointSize, true);
            val->setAutoFillBackground(true);
            val->setStyleSheet(ValueRowStyle(false, IsGhosted));
            val->setToolTip(ModeIDToLongText(modes[j], s->iSensorID));
        }
        MakeLabel(TabProbe, QStringLiteral("PROBE_UNIT_%1").arg(i),
                  QRect(level ? kUnitLeftLevel : kUnitLeftOther, y + 15, level ? 75 : 90, 32), kValuePointSize, true);
        auto *bm = new QPushButton(TabProbe);
        bm->setObjectName(QStringLiteral("BUTTON_MODE_%1").arg(i));
        bm->setGeometry(kModeButtonLeft, y + 15, 108, 32);
        // A level row uses the one datum action, another row the normalisation action of its own
        // channel. The caption is set later by UpdateSensorCaptions.
        BindButton(bm, Action(level ? QStringLiteral("SetModeTOC") : Family("SetModeREL", i)));
        bm->show();
        auto *bo = new QPushButton(ProbeTexts::Setting(), TabProbe);
        bo->setObjectName(QStringLiteral("BUTTON_OPTIONS_%1").arg(i));
        bo->setIcon(ToolIcon(QStringLiteral("opt-val"), group));
        bo->setToolTip(ProbeTexts::SensorSettings());
        bo->setGeometry(kOptionsButtonLeft, y + 15, 108, 32);
        BindButton(bo, Action(Family("OptionsSen", i)));
        bo->show();
        if (alarm) {
            // Leads to the sensor's alarm page.
            auto *ba = new QPushButton(TabProbe);
            ba->setObjectName(QStringLiteral("PROBE_ALARM_SPDBTN_%1").arg(i));
            ba->setIcon(ToolIcon(QStringLiteral("alarm"), group));
            ba->setToolTip(ProbeTexts::AlarmNotActive());
            ba->setGeometry(kAlarmButtonLeft, y + 15, 32, 32);
            ba->setFlat(true);
            // Not bound to the action like its neighbours, because it has to pass on the channel.
            connect(ba, &QPushButton::clicked, this, [this, i] { GotoAlarmExecute(i); });
            ba->show();
        }
        UpdateSensorCaptions(i);
    }
    MakeBevel(TabProbe, QStringLiteral("BEVEL_TAIL"), kPanelProbeWidth, kFirstRowTop + kRowStep * n,
              width - kPanelProbeWidth + 82);
    // The button exists only if the policy wants it and the program has made the action.
    if (Policy.Rows.RefreshButton) {
        if (QAction *refresh = Action("Refresh")) {
            auto *b = new QPushButton(refresh->text(), TabProbe);
            b->setObjectName(QStringLiteral("BUTTON_REFRESH"));
            b->setIcon(ToolIcon(QStringLiteral("refresh"), group));
            b->setToolTip(LangText("Messwerte aktualisieren", "Update measured values"));
            b->setGeometry(kModeButtonLeft, kRefreshButtonTop, 108, 32);
            BindButton(b, refresh);
            b->show();
        }
    }
    // High enough for the column with 10 pixels to spare, or for the page if that is higher, so
    // the silver area reaches the bottom. It is then put behind its neighbours.
    PanelProbe->setFixedHeight(std::max(column.Bottom + 10, TabProbe->height()));
    PanelProbe->lower();
}

void TKVProbeMainForm::UpdateSensorCaptions(int aChn) {
    TSensor *s = KDL.Sen(aChn);
    if (!s)
        return;
    const int group = Env->iColorGroup;
    // The name beside the sensor's picture.
    if (!(Policy.Rows.KeepNameOfKVP00 && (KDL.MAIN.iTypeID == kTypeKVP00 || KDL.IsDurvik())))
        if (auto *name = PanelProbe->findChild<QLabel *>(QStringLiteral("NAME_SEN_%1").arg(aChn)))
            name->setText(!s->READ.ALIAS.sAlias.trimmed().isEmpty()
                              ? s->READ.ALIAS.sAlias
                              : SensorIDToName(s->iSensorID) +
                                    (s->IsAI() ? QStringLiteral(" %1").arg(aChn + 1) : QString()) +
                                    QStringLiteral("\n") + s->GetBaseRangeStr());
    // The mode button: the datum for a level or an input shown as datum.
    if (auto *b = TabProbe->findChild<QPushButton *>(QStringLiteral("BUTTON_MODE_%1").arg(aChn))) {
        // True also when only the WRITE part asks for the datum display, so the caption follows a
        // change that has not been read back yet.
        const bool datum = IsPressureRow(s->iSensorID) || s->IsAI_asAbstich() || s->WRITE.OUTPUT.bIsAbstich;
        b->setText(datum ? ProbeTexts::Datum() : ProbeTexts::Normalization());
        b->setToolTip(datum ? ProbeTexts::SetDatum() : ProbeTexts::Normalization());
        b->setIcon(ToolIcon(datum ? QStringLiteral("set-toc") : QStringLiteral("check-val"), group));
    }
    // The names in the curve list come from the same sensor data and would otherwise keep the old
    // alias.
    UpdateGraphListCaptions();
}

// Writes the present values into the labels that BuildProbePage made. Labels that are missing, as
// on a special page, are passed over.
void TKVProbeMainForm::UpdateProbeValues() {
    if (!IsConnected)
        return;
    if (auto *batt = TabProbe->findChild<QLabel *>(QStringLiteral("LABEL_VAL_BATT"))) {
        // An interface module is shown without a battery.
        batt->setVisible(KDL.MAIN.iTypeID != kTypeInterface);
        const TBatteryText t = BatteryLabelText(BatteryPercent(KDL.STATUS.iBattery));
        batt->setText(t.Text);
        QPalette p = batt->palette();
        p.setColor(QPalette::WindowText, IsGhosted ? QColor(0x80, 0x80, 0x80) : t.Color);
        batt->setPalette(p);
    }
    for (int i = 0; i < KDL.iNumOfSen && i < Policy.Channels; ++i) {
        TSensor *s = KDL.Sen(i);
        if (!s)
            continue;
        const bool level = IsPressureRow(s->iSensorID);
        const QString kind = level ? QStringLiteral("LVL") : QStringLiteral("SEN");
        const std::vector<uint8_t> modes = RowModes(s->iSensorID);
        // Bits 0x30 of the sensor's alarm status mean a triggered limit, and they count only for
        // devices with the alarm option.
        const bool alarm = KDL.UseAlarmOption() && (s->READ.ALARM.Status & 0x30) != 0;
        for (size_t j = 0; j < modes.size(); ++j)
            if (auto *l = TabProbe->findChild<QLabel *>(QStringLiteral("PROBE_VAL_%1_%2_%3").arg(i).arg(kind).arg(j))) {
                l->setText(SensorValueText(KDL, i, modes[j]));
                // Kept with the label, so that Ghost can build the style anew without asking the
                // sensor.
                l->setProperty("alarm", alarm);
                l->setStyleSheet(ValueRowStyle(alarm, IsGhosted));
                // 18 points where the number fits, smaller rather than cut:
                // the text's bounds (a bold digit reaches beyond its advance)
                // within the panel less its padding.
                QFont f = l->font();
                // Starts from the full size each time, so a number that has become shorter gets
                // its large font back.
                f.setPointSize(kValuePointSize);
                while (f.pointSize() > kSmallestValuePoint &&
                       QFontMetrics(f).boundingRect(l->text()).width() + 4 > l->width() - kValuePadding)
                    f.setPointSize(f.pointSize() - 1);
                l->setFont(f);
            }
        if (auto *u = TabProbe->findChild<QLabel *>(QStringLiteral("PROBE_UNIT_%1").arg(i)))
            u->setText(SensorUnitText(KDL, i));
        if (auto *b = TabProbe->findChild<QPushButton *>(QStringLiteral("PROBE_ALARM_SPDBTN_%1").arg(i))) {
            // An enabled limit is named first. Only when none is enabled do the status bits show
            // as triggered, and then the button turns yellow.
            const TSensorAlarmSet &a = s->READ.ALARM;
            if (a.bIsLowEnabled || a.bIsHighEnabled)
                b->setToolTip(ProbeTexts::AlarmActive());
            else if (a.Status & 0x30)
                b->setToolTip(ProbeTexts::AlarmTriggered());
            else
                b->setToolTip(ProbeTexts::AlarmNotActive());
            // Triggered: the bell on yellow, as the value panels show it.
            b->setStyleSheet((a.Status & 0x30) && !(a.bIsLowEnabled || a.bIsHighEnabled)
                                 ? QStringLiteral("background: #FFFF00;")
                                 : QString());
        }
    }
    UpdateSpecialProbeValues();
}

void TKVProbeMainForm::UpdateStatusDisplay() {
    if (!IsConnected)
        return;
    const TStatusTexts t = StatusDisplayTexts(KDL, Files.MainDataReady(), Policy.Rows.InterfaceModule);
    // Stale values turn the recording and flag texts grey, while the error text keeps its colour
    // so that it still stands out.
    SetLabel(TabProbe, "LABEL_REC_STATUS", t.Rec.Text, IsGhosted ? QColor(0x80, 0x80, 0x80) : t.Rec.Color);
    SetLabel(TabProbe, "LABEL_FLAG_STATUS", t.Flag.Text, IsGhosted ? QColor(0x80, 0x80, 0x80) : t.Flag.Color);
    SetLabel(TabProbe, "LABEL_ERR_STATUS", t.Err.Text, t.Err.Color);
    if (CmdLine.IsAdmin)
        UpdateAdminPage();
    UpdatePagesAfterStatus();
}

void TKVProbeMainForm::UpdateWellPicture() {
    if (!IsConnected || !Water)
        return;
    // The channel -1 lets the picture be drawn without a level, for a device that has no pressure
    // sensor or belongs to the Plexa line.
    const QString panel = FillWellPicture(*Water, KDL, PrsExist && !KDL.IsPlexa() ? PrsSensor : -1);
    Water->IsGhosted = IsGhosted;
    Water->update();
    if (PanelWater)
        PanelWater->setText(panel);
}

void TKVProbeMainForm::RefreshSensorViews() {
    // First the conversion, then the views: all of them read the converted values. This is the
    // common ending for changes to units, calculation or alarm data.
    KDL.ConvertSensorPARAMToOUTPUT();
    UpdateProbeValues();
    for (int i = 0; i < KDL.iNumOfSen && i < Policy.Channels; ++i)
        UpdateSensorCaptions(i);
    UpdateWellPicture();
    UpdateProgramPages();
    SetTabModeMenu();
    UpdateTablePage(false);
    UpdateLogPage();
    UpdateGraphPage(true);
}

void TKVProbeMainForm::UpdateAdminPage() {
    if (!CmdLine.IsAdmin || !IsConnected)
        return;
    // The version is stored in thousandths, so 2150 appears as "V2.150"; the memory size is shown
    // in units of 1024 bytes.
    LabelDatalogVersion->setText(QString::asprintf("V%4.3f ", KDL.MAIN.iVersion / 1000.0) + LangText("am", "on") +
                                 QLatin1Char(' ') + PackedDateToStr(KDL.MAIN.iDate));
    LabelDatalogMemSize->setText(QStringLiteral("%1 KB").arg(KDL.MAIN.iMemSize / 1024));
    LabelAdminAlarm->setText(KDL.UseAlarmOption() ? LangText("freigeschaltet", "enabled") : LangText("keine", "none"));
    QString info = QStringLiteral("REC=%1 ERR=%2 SEN=%3 FLAGS=%4 RecNo=%5 AccNo=%6")
                       .arg(IntToBinStrPad(KDL.STATUS.iRecStatus, 8), IntToBinStrPad(KDL.STATUS.iErrStatus, 8),
                            IntToBinStrPad(KDL.STATUS.iSenStatus, 8), IntToBinStrPad(KDL.STATUS.iFlags, 8))
                       .arg(KDL.READ.iRecCount)
                       .arg(KDL.READ.iAccCount);
    // A program can put lines of its own above the general status line.
    const QString more = AdminPageMore();
    if (!more.isEmpty())
        info = more + QLatin1Char('\n') + info;
    LabelAdminInfo->setText(info);
}

void TKVProbeMainForm::Ghost() {
    if (!Policy.Rows.GhostStaleValues || !IsConnected)
        return;
    Trace->TraceIt(kTraceLevelJobs, svINFO, QStringLiteral("Entering Ghost"));
    // Set before the updates, because each of them looks at the flag to choose its colours. The
    // timer can fire after a connection has ended, hence the test above.
    IsGhosted = true;
    for (QLabel *l : TabProbe->findChildren<QLabel *>())
        if (l->objectName().startsWith(QLatin1String("PROBE_VAL_")))
            l->setStyleSheet(ValueRowStyle(l->property("alarm").toBool(), true));
    UpdateProbeValues();
    UpdateStatusDisplay();
    UpdateWellPicture();
    UpdateProgramPages();
}

void TKVProbeMainForm::UnGhost() {
    // Called with every value, so it returns at once while nothing is greyed.
    if (!IsGhosted)
        return;
    Trace->TraceIt(kTraceLevelJobs, svINFO, QStringLiteral("Entering UnGhost"));
    IsGhosted = false;
    UpdateStatusDisplay();
    UpdateProbeValues();
    UpdateWellPicture();
    UpdateProgramPages();
}

// ---- table and log pages -----------------------------------------------------

void TKVProbeMainForm::UpdateTablePage(bool aRebuild) {
    const bool ready = Files.MainDataReady();
    // The page is there as soon as a main data file can be used. The grid on it needs a recording
    // status above 3 as well; below that the page is empty.
    Pages->setTabVisible(Pages->indexOf(TabTable), ready);
    if (!ready)
        return;
    const bool rows = KDL.STATUS.iRecStatus > 3;
    GridDTA->setVisible(rows);
    if (!rows)
        return;
    GridDTA->fIsAdmin = CmdLine.IsAdmin;
    GridDTA->fTOCSection = OptXml.IsTOCSection();
    // Keeps the columns with the references the user chose for them and renews the rows only. The
    // flag falls with a new connection or released views, and then the columns are built anew.
    if (!aRebuild && bIsTableDone) {
        // The columns stay; the rows follow the data file, which a read or
        // a command has grown since the columns were built.
        GridDTA->Init();
        GridDTA->UpdatePadListOUTPUTandPARAMSelf();
        GridDTA->viewport()->update();
        return;
    }
    // Columns: the leading ones of the table options, then per recorded
    // sensor (administrators first its digits) its value in its output unit
    // and mode, then the log's user and text (the records a log entry marks).
    GridDTA->PadList.clear();
    // Adds the leading columns to the list just emptied, so it has to stand before the sensor
    // columns.
    TableOptionsToPad();
    // Counts recorded sensors only and tells a column which value of a record it shows. With
    // sensors 0 and 2 recorded, sensor 2 gets position 1.
    int16_t rec = 0;
    for (int i = 0; i < KDL.iNumOfSen && i < Policy.Channels; ++i) {
        TSensor *s = KDL.Sen(i);
        if (!s || !s->bIsRec)
            continue;
        if (CmdLine.IsAdmin)
            GridDTA->PadList.push_back(
                std::make_unique<TKVPadListItem>(kColDigits, 0, 0, 10, 0, 1, QString(), int16_t(i), rec, s, nullptr));
        GridDTA->PadList.push_back(std::make_unique<TKVPadListItem>(kColValue, s->READ.OUTPUT.iUnitID,
                                                                    s->READ.OUTPUT.iModeID, 10, s->READ.OUTPUT.iPrec, 1,
                                                                    QString(), int16_t(i), rec, s, &s->READ.PARAM));
        ++rec;
    }
    GridDTA->PadList.push_back(
        std::make_unique<TKVPadListItem>(kColUser, 0, 0, 10, 0, 0, QString(), -1, -1, nullptr, nullptr));
    GridDTA->PadList.push_back(
        std::make_unique<TKVPadListItem>(kColAction, 0, 0, 10, 0, 0, QString(), -1, -1, nullptr, nullptr));
    GridDTA->Init();
    bIsTableDone = true;
    // The check marks follow the reference in which the pressure column was built; without a
    // pressure sensor all of them are cleared.
    for (const auto &[name, mode] : kTableSelect)
        Action(QString::fromLatin1(name))
            ->setChecked(PrsExist && KDL.Sen(PrsSensor) && KDL.Sen(PrsSensor)->READ.OUTPUT.iModeID == mode);
}

void TKVProbeMainForm::UpdateLogPage() {
    const QString path = Files.MainLOG.Path();
    const bool exists = !path.isEmpty() && QFileInfo::exists(path) && Files.MainLOG.IsInitDone();
    Pages->setTabVisible(Pages->indexOf(TabLog), exists);
    if (!exists)
        return;
    auto *empty = TabLog->findChild<QLabel *>(QStringLiteral("PanelFileLOG"));
    // The file has to hold at least one whole entry, otherwise the label for an empty report is
    // shown.
    const bool entries = KDL.STATUS.iRecStatus > 3 && QFileInfo(path).size() >= TKVPointFiles::kLogItemSize;
    GridLOG->setVisible(entries);
    if (empty)
        empty->setVisible(!entries);
    if (!entries)
        return;
    GridLOG->fIsAdmin = CmdLine.IsAdmin;
    GridLOG->Init();
    GridLOG->DrawValuesFromFileV6();
}

void TKVProbeMainForm::GridDTAMouseUp(int aCol) {
    // A click on a measurement column's header shows that column in the next
    // mode its channel allows; the probe page keeps its own mode.
    if (aCol < 0 || aCol >= GridDTA->ColCount() || size_t(aCol) >= GridDTA->PadList.size())
        return;
    TKVPadListItem &c = *GridDTA->PadList[size_t(aCol)];
    // Only value columns of a sensor have modes to switch; clicks on time, digits, user or text
    // are ignored.
    if (!c.pSensor || c.iSenChn < 0 || !c.OUTPUT || c.iWhat != kColValue)
        return;
    c.OUTPUT->iModeID = KDL.GetNextModeID(c.iSenChn, c.OUTPUT->iModeID);
    GridDTA->UpdatePadListOUTPUTandPARAMSelf();
    GridDTA->viewport()->update();
    GridDTA->horizontalHeader()->viewport()->update();
}

void TKVProbeMainForm::MoveTableRow(int aStep) {
    const QAbstractItemModel *model = GridDTA->model();
    const int rows = model ? model->rowCount() : 0;
    if (rows <= 0)
        return;
    // Without a current row the movement starts from row 0. With ten rows, a step of 1 from row 9
    // stays at 9 and a step of -1 from row 0 stays at 0; the column is kept.
    const QModelIndex current = GridDTA->currentIndex();
    // Never above the first record: the header row is not a row to stand on.
    const int row = std::clamp((current.isValid() ? current.row() : 0) + aStep, 0, rows - 1);
    const QModelIndex next = model->index(row, current.isValid() ? current.column() : 0);
    GridDTA->setCurrentIndex(next);
    GridDTA->scrollTo(next);
}

// ---- graph page --------------------------------------------------------------

void TKVProbeMainForm::ReleaseSensorViews() {
    // Drops all that points to sensors: curves, list rows and table columns. The two flags make
    // the next update build graph and table from the beginning. It has to run before the image is
    // cleared or queried again.
    RemoveAllGraphElements();
    ClearGraph();
    IsGraphView = false;
    GridDTA->Clear();
    bIsTableDone = false;
}

void TKVProbeMainForm::ClearGraph() { ProbeGraph::ClearGraph(*Grp, KDL, *ListBoxGrp); }

void TKVProbeMainForm::RemoveAllGraphElements() { ProbeGraph::RemoveAllGraphElements(*Grp, KDL, *ListBoxGrp); }

void TKVProbeMainForm::AddGraphElement(const TKVGraphElemKVL &e) {
    ProbeGraph::AddGraphElement(*Grp, KDL, *ListBoxGrp, e);
}

void TKVProbeMainForm::FillGraphList() { ProbeGraph::FillGraphList(*Grp, KDL, *ListBoxGrp); }

void TKVProbeMainForm::AddMissingGraphElements() {
    ProbeGraph::AddMissingGraphElements(*Grp, KDL, *ListBoxGrp);
    // Called also when nothing was missing, so the axes follow the data file in any case.
    ShowGraph();
}

void TKVProbeMainForm::ShowGraph() {
    // True only for the first setup. If the graph page is in view at that moment the zoom was made
    // at the real size; otherwise the first visit to the page repeats it.
    if (ProbeGraph::ShowGraph(*Grp, KDL, Files.MainDataReady(), Files.MainDTA.Path())) {
        IsGraphView = true;
        fGraphFitted = Pages->currentWidget() == TabGraph;
    }
    UpdateGraphAxes();
}

// The axes are listed for administrators only; for others the hidden list stays empty.
void TKVProbeMainForm::UpdateGraphAxes() {
    if (!CmdLine.IsAdmin)
        return;
    AdminListBoxGrp->clear();
    for (const TKVAxisY *a : Grp->AxisYList)
        AdminListBoxGrp->addItem(QString::asprintf("MinRange=%2f MaxRange=%2f MinValue=%2f MaxValue=%2f", a->fMinRange,
                                                   a->fMaxRange, a->fMinValue, a->fMaxValue));
}

void TKVProbeMainForm::UpdateGraphListCaptions() {
    // Changing a text sends itemChanged, and the slot for it would switch curves and save the list
    // for every row.
    const QSignalBlocker block(ListBoxGrp);
    for (int k = 0; k < ListBoxGrp->count(); ++k)
        if (const TKVGraphElemKVL *e = KDL.GRAPHIC.MainItem(k)) {
            TSensor *s = KDL.Sen(e->iSensorIdx);
            // A row without a sensor keeps its place with a substitute text, so the rows still
            // match the main list.
            ListBoxGrp->item(k)->setText(s ? GraphElementCaption(e->iSensorIdx, s, e->iModeID)
                                           : LangText("unbekannter Sensor", "unknown sensor"));
            if (s)
                Grp->UpdateSensor(k, e->iDotID, e->iLineID, e->iOptions, e->iColor, e->iUnitID, e->iModeID,
                                  GraphElementAxisText(e->iSensorIdx, s, e->iUnitID, e->iModeID),
                                  GraphElementHint(e->iSensorIdx, s, e->iModeID), false, false, s->READ.PARAM);
        }
    ListBoxGrp->viewport()->update();
}

void TKVProbeMainForm::SaveGraphListToXml() { ProbeGraph::SaveGraphList(KDL, *XML, Files.RootPathGRP, *Log); }

void TKVProbeMainForm::UpdateGraphPage(bool aRefresh) {
    const int tab = Pages->indexOf(TabGraph);
    if (!Files.MainDataReady()) {
        Pages->setTabVisible(tab, false);
        return;
    }
    Pages->setTabVisible(tab, true);
    Grp->bIsAdmin = CmdLine.IsAdmin;
    Grp->UpdateTOCSectionData(OptXml.IsTOCSection(), CmdLine.IsAdmin);
    // With a graph already set up, a refresh adds sensors that are missing and scales again, while
    // a plain update only repaints. Otherwise the stored or default list is loaded first and
    // completed with the recorded sensors it lacks.
    if (IsGraphView) {
        if (aRefresh)
            AddMissingGraphElements();
        else
            Grp->update();
    } else {
        ProbeGraph::LoadGraphList(*Grp, KDL, *ListBoxGrp, *XML, Files.RootPathGRP, *Log);
        AddMissingGraphElements();
    }
    Action("GraphInvertColor")->setChecked(IsGraphBlackBG);
    // Set after the curves are there and from the stored choice, so a new connection gets the same
    // background as the last.
    Grp->SetBG(IsGraphBlackBG);
    SaveGraphListToXml();
}

void TKVProbeMainForm::ShowGraphInfoPanel(bool aShow) {
    // Called with every live value: only a change touches the layout.
    const bool show = aShow && IsConnected && Pages->isVisible() && Pages->isTabVisible(Pages->indexOf(TabGraph));
    // Equal values mean a difference: a hidden panel that should show, or a visible one that
    // should not.
    if (PanelGrpInfo->isHidden() == show)
        PanelGrpInfo->setVisible(show);
}

void TKVProbeMainForm::ListBoxGrpClick(int aRow) {
    QListWidgetItem *item = ListBoxGrp->item(aRow);
    TKVGraphElemKVL *e = KDL.GRAPHIC.MainItem(aRow);
    // A row number of -1, as sent when the list is emptied, has neither item nor element and ends
    // here.
    if (!item || !e)
        return;
    const bool on = item->checkState() == Qt::Checked;
    e->iOptions = on ? (e->iOptions | 0x02) : (e->iOptions & ~0x02);
    Grp->SetSenAsActive(aRow, on);
}

void TKVProbeMainForm::SelectGraphElement(int aRow) { ProbeGraph::SelectGraphElement(*Grp, *ListBoxGrp, aRow); }

void TKVProbeMainForm::MoveGraphElement(int aStep) {
    const int i = ListBoxGrp->currentRow();
    const int j = i + aStep;
    // The target row must exist in the list box and in the main list; moving the first entry up or
    // the last one down changes nothing.
    if (i >= 0 && j >= 0 && j < ListBoxGrp->count() && j < KDL.GRAPHIC.GetNumOfItems()) {
        // The graph moves its active curve by itself; the list box and the main list are brought
        // to the same order below, so all three agree again.
        if (aStep < 0)
            Grp->ListUp();
        else
            Grp->ListDown();
        {
            // Taking the item out and putting it back changes the current row, and the slots must
            // not run while the main list still has the old order.
            const QSignalBlocker block(ListBoxGrp);
            QListWidgetItem *item = ListBoxGrp->takeItem(i);
            ListBoxGrp->insertItem(j, item);
            ListBoxGrp->setCurrentRow(j);
        }
        // The main list offers no exchange, so a copy is swapped, the list emptied and filled
        // again.
        std::vector<TKVGraphElemKVL> list = KDL.GRAPHIC.MainList();
        std::swap(list[size_t(i)], list[size_t(j)]);
        KDL.GRAPHIC.ClearMainList();
        for (const TKVGraphElemKVL &e : list)
            KDL.GRAPHIC.AddToMainList(e);
        // The ranges belong to the elements just added anew, so they are searched for again before
        // the axes are laid out.
        KDL.FindMinAndMaxValues(Files.MainDTA.Path());
        Grp->InitAxis();
        UpdateGraphAxes();
        ListBoxGrpClick(j);
    }
    SaveGraphListToXml();
}

void TKVProbeMainForm::GraphEditExecute() {
    const int k = ListBoxGrp->currentRow();
    TKVGraphElemKVL *e = KDL.GRAPHIC.MainItem(k);
    if (!e)
        return;
    // The keys would otherwise be taken from the dialog's own input fields.
    ReleaseGraphHotKeys();
    // The dialog works on a copy, so a cancel leaves the element as it was. An accepted copy goes
    // through TakeEditedGraphElement, which compares it with the old one.
    TKVGraphElemKVL edited = *e;
    bool asDefault = false;
    if (RunGraphEditDialog(edited, asDefault)) {
        if (TSensor *s =
                ProbeGraph::TakeEditedGraphElement(*Grp, KDL, *ListBoxGrp, k, edited, Files.MainDTA.Path(), true)) {
            Grp->update();
            ListBoxGrp->viewport()->update();
            SaveGraphListToXml();
            if (asDefault)
                ProbeGraph::SaveGraphElementDefault(*s, edited, *Log);
        }
        UpdateGraphAxes();
    }
    // Registers the keys again at once if the graph page is still in front, without waiting for
    // the timer.
    TimHotkeysTimer();
}

void TKVProbeMainForm::TimHotkeysTimer() {
    // The graph's commands belong to its drawn page; its keys besides to
    // this window alone while it is active: a dialog over it keeps its own
    // arrow and Home/End keys.
    const bool graphPage = Pages->isVisible() && Pages->isTabVisible(Pages->indexOf(TabGraph)) &&
                           Pages->currentWidget() == TabGraph && IsGraphView && IsConnected;
    const bool onGraph = graphPage && isActiveWindow();
    const bool onTable = isActiveWindow() && Pages->isVisible() && Pages->currentWidget() == TabTable && IsConnected;
    // Brings the graph actions back when the page comes to the front, with "GraphEdit" standing
    // for the whole group, so the enabling does not run with every tick.
    if (graphPage && !KeepDisabled && !Action("GraphEdit")->isEnabled())
        EnableGraphActions();
    else if (!graphPage)
        DisableGraphActions();
    if (onGraph) {
        // Graph and table share one key manager, so the table's keys are cleared before the
        // graph's are registered; their indexes would otherwise remain in the table's map.
        if (fTableKeysOn) {
            HotKeyManager->ClearHotKeys();
            TableKeyIndex.clear();
            fTableKeysOn = false;
        }
        RegisterGraphHotKeys();
        return;
    }
    ReleaseGraphHotKeys();
    if (onTable && !fTableKeysOn) {
        HotKeyManager->ClearHotKeys();
        TableKeyIndex.clear();
        for (const TGraphHotKey &k : GraphHotKeys()) {
            // Of the graph's key table only the fast scroll keys are used here, as one row up or
            // down. Keys with step 0 are not registered, and a key that was refused is not entered
            // in the map.
            const int step = k.Key == TGraphKey::ScrollUpFast ? -1 : k.Key == TGraphKey::ScrollDownFast ? 1 : 0;
            if (step != 0)
                if (const quint16 index = HotKeyManager->AddHotKey(k.HotKey))
                    TableKeyIndex[index] = step;
        }
        fTableKeysOn = true;
    } else if (!onTable && fTableKeysOn) {
        HotKeyManager->ClearHotKeys();
        TableKeyIndex.clear();
        fTableKeysOn = false;
    }
}

void TKVProbeMainForm::RegisterGraphHotKeys() {
    // Without a connection the graph has nothing to steer, so no keys are taken.
    if (fGraphKeysOn || !IsConnected)
        return;
    ProbeGraph::RegisterGraphHotKeys(*HotKeyManager, GraphKeyIndex, fGraphKeysOn);
}

void TKVProbeMainForm::ReleaseGraphHotKeys() {
    // Away from the graph no keys are held: an idle set without actions
    // would only take Ctrl+A, Ctrl+S and the like from the program's edits.
    ProbeGraph::ReleaseGraphHotKeys(*HotKeyManager, GraphKeyIndex, fGraphKeysOn);
}

void TKVProbeMainForm::HotKeyManagerHotKeyPressed(quint16 aIndex) {
    // Each page has its own map, and an index has a meaning only in the map of the page in front.
    // Other pages ignore a key that still arrives after a change of page.
    if (Pages->currentWidget() == TabTable) {
        if (const auto it = TableKeyIndex.find(aIndex); it != TableKeyIndex.end())
            MoveTableRow(it->second);
        return;
    }
    if (Pages->currentWidget() != TabGraph)
        return;
    ProbeGraph::GraphHotKeyPressed(*Grp, *ListBoxGrp, GraphKeyIndex, aIndex,
                                   {[this](int aStep) { MoveGraphElement(aStep); }, [this] { GraphEditExecute(); }});
}
