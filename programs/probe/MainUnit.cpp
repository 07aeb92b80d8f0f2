#include "programs/probe/MainUnit.h"

#include "base/KVRegValues.h"
#include "base/KVAbout.h"
#include "base/KVComPorts.h"
#include "base/KVHotKeyManager.h"
#include "base/KVDecl_MDLV2.h"
#include "base/KVLocalization.h"
#include "base/KVOptionsComDlg.h"
#include "programs/probe/OptionsTabDlg.h"
#include "programs/probe/OptionsValDlg.h"
#include "base/KVVersion.h"
#include "device/CommInt.h"
#include "programs/probe/Draw.h"
#include "views/KVGraphHotKeys.h"
#include "views/KVProbeGraphList.h"
#include "device/KVProbeLink.h"
#include "views/KVGraphKVL.h"
#include "views/KVGroundWater.h"
#include "views/KVGrid.h"
#include "views/KVReadDlg.h"
#include "programs/probe/Strings.h"
#include "base/KVWarnSystime.h"
#include "device/KVMakePBB.h"
#include "programs/probe/ControlDlg.h"
#include "programs/probe/RecordDlg.h"
#include "programs/probe/StartDlg.h"
#include "views/KVMesTableManagerDlg.h"
#include <QMenu>
#include <QProgressBar>
#include "base/KVValue.h"
#include "views/KVModulePictures.h"
#include "views/KVProbeColumn.h"
// Alarm, control and Plexa pages, curve dialog, tool bars.
#include "programs/probe/AlarmPage.h"
#include "programs/probe/ControlPage.h"
#include "views/KVGraphEditDlg.h"
#include "programs/probe/PageStrings.h"
#include "programs/probe/PlexaPage.h"
#include "programs/probe/ToolBars.h"
#include "views/KVGridCtrl.h"
#include "views/KVThresholdView.h"

// Sensor settings, alarms, measurement point, log text, clock.
#include "base/TxtInputDlg.h"
#include "base/KVPad.h"
#include "base/KVValue.h"
#include "base/KVEditREL.h"
#include "base/KVEditTOC.h"
#include "base/KVWarnSystime.h"
#include "base/KVWarnTOC.h"
#include "device/KVMakePBB.h"
#include "programs/probe/AdjustRtcDlg.h"
#include "programs/probe/AlarmPortOptionsDlg.h"
#include "programs/probe/EditMPDataDlg.h"
#include "programs/probe/ModeSenSelectDlg.h"
#include "programs/probe/OptionsEnvDlg.h"
#include "programs/probe/OptionsSenAIDlg.h"
#include "programs/probe/OptionsSenDlg.h"
#include "programs/probe/OptionsSenSelectDlg.h"
#include "programs/probe/SensorSettings.h"
#include "programs/probe/SetSensorThrDlg.h"

#include <QAction>
#include <cmath>
#include <QApplication>
#include <QCloseEvent>
#include <QDateTime>
#include <QFileInfo>
#include <QFrame>
#include <QHBoxLayout>
#include <QCheckBox>
#include <QFormLayout>
#include <QSignalBlocker>
#include <QLabel>
#include <QSpinBox>
#include <QLineEdit>
#include <QHeaderView>
#include <QListWidget>
#include <QSplitter>
#include <QMenuBar>
#include <QPushButton>
#include <QStatusBar>
#include <QTabWidget>
#include <QToolBar>
#include <QVBoxLayout>

namespace Probe {

namespace {

constexpr int kWindowWidth = 1000;
constexpr int kWindowHeight = 800;
constexpr int kQueueTickMs = 250;
constexpr int kClockTickMs = 333;
constexpr int kTraceLevelJobs = 6;
constexpr int kPanelProbeWidth = 220;
constexpr const char *kValueFont = "DejaVu Sans";

const ActionDef kActionDefs[] = {
    {"Connect", "&Verbindung herstellen", "&Establish connection", "connect", "F2"},
    {"RecRead", "Daten &lesen", "&Read data", "read", nullptr},
    {"RecWrite", "Neue &Aufzeichnung", "New &recording", "record", nullptr},
    {"RecPause", "Aufzeichnung &pausieren", "&Pause recording", "record", nullptr},
    {"RecStart", "Aufzeichnung &fortsetzen", "Re&sume recording", "record", nullptr},
    {"RecErase", "&Löschen", "&Delete", "erase", nullptr},
    {"RecRTC", "&Uhr stellen", "Adjust &clock", "clock", nullptr},
    {"RecControlNew", "Neue Steuer&aufgabe", "New control &task", "table", nullptr},
    {"RecControlErase", "Steueraufgaben löschen", "Delete control tasks", "erase", nullptr},
    {"SetModeTOC", "Abstich setzen", "Set datum", "set-toc", nullptr},
    {"SetLocation", "Messstelle", "Measurement point", "edit", nullptr},
    {"WriteTxt", "Logbucheintrag", "Log entry", "log", nullptr},
    {"OptionsSenGlobal", "Sensoreinstellungen", "Sensor settings", "opt-val", nullptr},
    {"ModeSenGlobal", "Anzeigemodus", "Display mode", "check-val", nullptr},
    {"OptionsSen", "Sensor", "Sensor", "opt-val", nullptr},
    {"OptionsCom", "&Schnittstelle ...", "&Port ...", "port", nullptr},
    {"OptionsVal", "&Anzeige ...", "&Display ...", "options", nullptr},
    {"OptionsEnv", "&Programmoptionen ...", "P&rogram options ...", "options", nullptr},
    {"OptionsTab", "&Tabelle ...", "&Table ...", "table", nullptr},
    {"OptionsTOCSection", "Abstich a&bschnittsweise", "Datum by &sections", "check-val", nullptr},
    {"ShowAboutDlg", "&Info ...", "&About ...", "info", nullptr},
    {"EndProgram", "&Beenden", "E&xit", "exit", "Ctrl+X"},
};
// Graph actions: name, German and English caption, icon, shortcut.
const ActionDef kGraphActionDefs[] = {
    {"GraphAllInOne", "Alle in einem", "All in one", "graph", "Ctrl+F10"},
    {"GraphZoomAll", "Alles zeigen", "Zoom all", "zoom-all", "F10"},
    {"GraphZoomLast", "Letzte Ansicht", "Previous view", "zoom-all", "Shift+F10"},
    {"GraphZoomAllX", "Zeitachse ganz", "Whole time axis", "zoom-all", "Ctrl+F8"},
    {"GraphZoomInX", "Zeitachse vergrößern", "Zoom in time", "zoom-in", "F8"},
    {"GraphZoomOutX", "Zeitachse verkleinern", "Zoom out time", "zoom-out", "Shift+F8"},
    {"GraphScrollHomeX", "Zum Anfang", "To the start", "list-up", nullptr},
    {"GraphScrollEndX", "Zum Ende", "To the end", "list-down", nullptr},
    {"GraphZoomAllY", "Werteachse ganz", "Whole value axis", "zoom-all", "Ctrl+F9"},
    {"GraphZoomInY", "Werteachse vergrößern", "Zoom in values", "zoom-in", "F9"},
    {"GraphZoomOutY", "Werteachse verkleinern", "Zoom out values", "zoom-out", "Shift+F9"},
    {"GraphScrollHomeY", "Zum Nullpunkt", "To zero", "list-down", nullptr},
    {"GraphScrollEndY", "Zum Maximum", "To the maximum", "list-up", nullptr},
    {"GraphInvertColor", "Schwarzer Hintergrund", "Black background", "invert", "Ctrl+H"},
    {"GraphLogX", "Logarithmische Zeitachse", "Logarithmic time axis", "graph", "Ctrl+L"},
    {"GraphListUp", "Kurve nach oben", "Curve up", "list-up", nullptr},
    {"GraphListDown", "Kurve nach unten", "Curve down", "list-down", nullptr},
    {"GraphEdit", "Grafik b&earbeiten", "&Edit curve", "edit", nullptr},
    {"GoToGraph", "Zur Grafik", "Go to graph", "graph", "F12"},
};

QLabel *MakeLabel(QWidget *parent, const QString &name, const QRect &geometry, int pointSize, bool bold)
{
    auto *l = new QLabel(parent);
    l->setObjectName(name);
    l->setTextFormat(Qt::PlainText);
    QFont f(QString::fromLatin1(kValueFont));
    f.setPointSize(pointSize);
    f.setBold(bold);
    l->setFont(f);
    l->setGeometry(geometry);
    l->show();
    return l;
}

QFrame *MakeBevel(QWidget *parent, const QString &name, int x, int y, int w)
{
    auto *b = new QFrame(parent);
    b->setObjectName(name);
    b->setFrameShape(QFrame::HLine);
    b->setFrameShadow(QFrame::Sunken);
    b->setGeometry(x, y, w, 2);
    b->show();
    return b;
}

} // namespace

TMainForm::TMainForm(const QStringList &aArgs, QWidget *parent)
    : QMainWindow(parent), Env(new TKVEnv(this)), Dbs(new TKVDbsModul(this)), Trace(new TKVTrace(this)),
      Log(new TKVLog(this)), XML(new TKVXMLParser(this))
{
    setObjectName(QStringLiteral("MainForm"));
    Trace->FileName = QStringLiteral("LimnoroNG.Probe.trc");
    Trace->Application = QStringLiteral("LimnoroNG.Probe");
    Log->FileName = QStringLiteral("limnoro.log");
    Log->Application = QStringLiteral("LimnoroNG.Probe");
    Log->Trace = Trace;
    SetDefaults();
    GetCommandLineParams(aArgs, CmdLine);
    CreateActions();
    CreateWidgets();
    WireLink();
    CreateStatePages();
    CreateRecordingCommands();
    OptionsComDlg = new TOptionsComDlgForm(this);
    OptionsValDlg = new TOptionsValDlgForm(this);
    OptionsTabDlg = new TOptionsTabDlgForm(this);
    WireSettingsLink();
    CreateSettingsDialogs();
    OptionsValDlg->LoadFromRegistry();
    OptionsTabDlg->LoadFromRegistry();
    HotKeyManager = new TKVHotKeyManager(this);
    HotKeyManager->OnHotKeyPressed = [this](quint32, quint16 index) { GraphHotKeyPressed(index); };
    TimHotkeys.setInterval(kQueueTickMs);
    connect(&TimHotkeys, &QTimer::timeout, this, [this] {
        // The graph keys belong to the graph page of this window alone: a
        // dialog over it keeps its own arrow and Home/End keys.
        if (isActiveWindow() && Pages->isVisible() && Pages->currentWidget() == TabGraph && IsGraphView)
            RegisterGraphHotKeys();
        else
            ReleaseGraphHotKeys();
    });
    TimHotkeys.start();
}

TMainForm::~TMainForm()
{
    TimNext.stop();
    TimAction.stop();
    ComPB.Close();
}

QAction *TMainForm::Action(const QString &aName) const
{
    const auto it = fActions.find(aName);
    return it == fActions.end() ? nullptr : it->second;
}

int TMainForm::Message(const QString &aText, TMsgDlgType aType, TMsgDlgButtons aButtons)
{
    if (OnMessage)
        return OnMessage(aText, aType, aButtons);
    return ShowMsgDlg(aText, aType, aButtons);
}

QAction *TMainForm::MakeAction(const ActionDef &d)
{
    auto *a = new QAction(LangText(d.german, d.english), this);
    a->setObjectName(QString::fromLatin1(d.name));
    a->setIcon(ToolIcon(QString::fromLatin1(d.icon), Env->iColorGroup));
    if (d.shortcut)
        a->setShortcut(QKeySequence(QString::fromLatin1(d.shortcut)));
    fActions[a->objectName()] = a;
    return a;
}

void TMainForm::CreateActions()
{
    QMenu *menuFile = menuBar()->addMenu(LangText("&Datei", "&File"));
    QMenu *menuRecord = menuBar()->addMenu(LangText("&Aufzeichnung", "&Recording"));
    menuRecord->setObjectName(QStringLiteral("MenuRecord"));
    QMenu *menuOptions = menuBar()->addMenu(LangText("&Optionen", "&Options"));
    QMenu *menuHelp = menuBar()->addMenu(LangText("&Hilfe", "&Help"));
    for (const ActionDef &d : kActionDefs) {
        QAction *a = MakeAction(d);
        const QString n = a->objectName();
        if (n.startsWith(QLatin1String("Rec")) || n == QLatin1String("SetModeTOC") || n == QLatin1String("SetLocation") ||
            n == QLatin1String("WriteTxt"))
            menuRecord->addAction(a);
        else if (n.startsWith(QLatin1String("Options")) || n == QLatin1String("ModeSenGlobal"))
            menuOptions->addAction(a);
        else if (n == QLatin1String("ShowAboutDlg"))
            menuHelp->addAction(a);
        else
            menuFile->addAction(a);
    }
    auto *menuGraph = new QMenu(LangText("&Grafik", "&Graph"), this);
    menuBar()->insertMenu(menuHelp->menuAction(), menuGraph);
    menuGraph->setObjectName(QStringLiteral("MenuGraph"));
    for (const ActionDef &d : kGraphActionDefs) {
        QAction *a = MakeAction(d);
        menuGraph->addAction(a);
        addAction(a);
    }
    Action("GraphInvertColor")->setCheckable(true);
    Action("GraphLogX")->setCheckable(true);
    const auto onGraph = [this](const char *name, std::function<void()> f) {
        connect(Action(QString::fromLatin1(name)), &QAction::triggered, this, [f] { f(); });
    };
    onGraph("GraphAllInOne", [this] { Grp->SetAllInOneMode(); });
    onGraph("GraphZoomAll", [this] { Grp->ZoomAll(); });
    onGraph("GraphZoomLast", [this] { Grp->Restore(); });
    onGraph("GraphZoomAllX", [this] { Grp->ZoomAllX(); });
    onGraph("GraphZoomInX", [this] { Grp->ZoomInX(); });
    onGraph("GraphZoomOutX", [this] { Grp->ZoomOutX(); });
    onGraph("GraphScrollHomeX", [this] { Grp->ScrollHomeX(); });
    onGraph("GraphScrollEndX", [this] { Grp->ScrollEndX(); });
    onGraph("GraphZoomAllY", [this] { Grp->ZoomAllY(Grp->iActiveChn); });
    onGraph("GraphZoomInY", [this] { Grp->ZoomInY(); });
    onGraph("GraphZoomOutY", [this] { Grp->ZoomOutY(); });
    onGraph("GraphScrollHomeY", [this] { Grp->ScrollHomeY(); });
    onGraph("GraphScrollEndY", [this] { Grp->ScrollEndY(); });
    onGraph("GraphInvertColor", [this] {
        Grp->InvertBG();
        IsGraphBlackBG = Grp->bIsBlackBG;
        Action("GraphInvertColor")->setChecked(IsGraphBlackBG);
        SaveToRegistry();
    });
    onGraph("GraphLogX", [this] {
        Grp->LogXOnOff();
        EnableGraphActions();
    });
    onGraph("GraphListUp", [this] { MoveGraphElement(-1); });
    onGraph("GraphListDown", [this] { MoveGraphElement(1); });
    onGraph("GoToGraph", [this] {
        if (IsConnected && KDL.STATUS.iRecStatus > 1 && Files.MainDataReady())
            Pages->setCurrentWidget(TabGraph);
    });
    // Channel families, looked up by name.
    for (const char *family : kChannelFamilies)
        for (int i = 0; i < 8; ++i) {
            auto *a = new QAction(this);
            a->setObjectName(QString::fromLatin1(family) + QString::number(i));
            a->setVisible(false);
            fActions[a->objectName()] = a;
        }
    // Until a port is open only the port, the about box and the end are offered.
    for (auto &[name, action] : fActions)
        if (name != QLatin1String("OptionsCom") && name != QLatin1String("ShowAboutDlg") && name != QLatin1String("EndProgram"))
            action->setEnabled(false);
    connect(Action("Connect"), &QAction::triggered, this, [this] { ConnectExecute(); });
    connect(Action("EndProgram"), &QAction::triggered, this, [this] { close(); });
    connect(Action("OptionsCom"), &QAction::triggered, this, [this] { OptionsComExecute(); });
    connect(Action("ShowAboutDlg"), &QAction::triggered, this, [this] { ShowAboutDlgExecute(); });
    connect(Action("OptionsVal"), &QAction::triggered, this, [this] { OptionsValExecute(); });
    connect(Action("OptionsTab"), &QAction::triggered, this, [this] { OptionsTabExecute(); });
    Action("OptionsTOCSection")->setCheckable(true);
    connect(Action("OptionsTOCSection"), &QAction::triggered, this, [this] { OptionsTOCSectionExecute(); });
    Action("RecRead")->setShortcut(QKeySequence(QStringLiteral("F4")));
    connect(Action("RecRead"), &QAction::triggered, this, [this] { RecReadExecute(); });
}

void TMainForm::CreateWidgets()
{
    auto *central = new QWidget(this);
    auto *layout = new QVBoxLayout(central);
    layout->setContentsMargins(0, 0, 0, 0);

    PanelIntro = new QWidget(central);
    PanelIntro->setObjectName(QStringLiteral("PanelIntro"));
    auto *intro = new QVBoxLayout(PanelIntro);
    QFont big;
    big.setPointSize(16);
    big.setBold(true);
    LabelIntroType = new QLabel(PanelIntro);
    LabelIntroID = new QLabel(PanelIntro);
    LabelIntroAdr = new QLabel(PanelIntro);
    LabelWait = new QLabel(Strings::WaitLabel(), PanelIntro);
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
    TabProbe = new QWidget;
    TabProbe->setObjectName(QStringLiteral("TabProbe"));
    PanelProbe = new QWidget(TabProbe);
    PanelProbe->setObjectName(QStringLiteral("PanelProbe"));
    PanelProbe->setAutoFillBackground(true);
    QPalette pal = PanelProbe->palette();
    pal.setColor(QPalette::Window, QColor(0xC0, 0xC0, 0xC0));
    PanelProbe->setPalette(pal);
    PanelProbe->setGeometry(0, 0, kPanelProbeWidth, kWindowHeight);
    Water = new TKVGroundWater(TabProbe);
    Water->setObjectName(QStringLiteral("Water"));
    Water->setGeometry(540, 4, 420, 214);
    Water->hide();
    PanelWater = new QLabel(TabProbe);
    PanelWater->setObjectName(QStringLiteral("PanelWater"));
    PanelWater->setGeometry(540, 220, 420, 22);
    PanelWater->setAlignment(Qt::AlignCenter);
    PanelWater->setStyleSheet(QStringLiteral("color: red; font-weight: bold;"));
    Pages->addTab(TabProbe, Strings::ProbeTab());

    // Recording and measurement-point pages: a caption and a value label
    // per row, the value labels found by name.
    auto pageRow = [](QFormLayout *form, QWidget *page, const QString &caption, const char *name) {
        auto *value = new QLabel(page);
        value->setObjectName(QString::fromLatin1(name));
        value->setTextFormat(Qt::PlainText);
        form->addRow(caption, value);
        return value;
    };
    TabRecord = new QWidget;
    TabRecord->setObjectName(QStringLiteral("TabRecord"));
    auto *recForm = new QFormLayout(TabRecord);
    pageRow(recForm, TabRecord, LangText("Gerätezeit:", "Device time:"), "LabelSystime");
    pageRow(recForm, TabRecord, LangText("Status:", "Status:"), "LabelStatus");
    pageRow(recForm, TabRecord, LangText("Gestartet von:", "Started by:"), "LabelUser");
    pageRow(recForm, TabRecord, LangText("Speicherart:", "Memory type:"), "LabelMemType");
    pageRow(recForm, TabRecord, LangText("Anzahl Datensätze:", "Number of records:"), "LabelNumOfRec");
    {
        auto *free = new QLabel(TabRecord);
        free->setObjectName(QStringLiteral("LabelFree"));
        auto *count = new QLabel(TabRecord);
        count->setObjectName(QStringLiteral("LabelFreeOfRec"));
        recForm->addRow(free, count);
    }
    pageRow(recForm, TabRecord, LangText("Erster Datensatz:", "First record:"), "LabelTimeFirst");
    pageRow(recForm, TabRecord, LangText("Letzter Datensatz:", "Last record:"), "LabelTimeLast");
    pageRow(recForm, TabRecord, LangText("Datensatzzähler:", "Record counter:"), "LabelRecIndex");
    pageRow(recForm, TabRecord, LangText("Gerätezeit ist Ortszeit:", "Device time is local time:"), "LabelV7x");
    pageRow(recForm, TabRecord, LangText("Nächste Steuerzeit:", "Next control time:"), "LabelControlTime");
    if (CmdLine.IsAdmin) {
        pageRow(recForm, TabRecord, QStringLiteral("REC:"), "LabelAdminRecStatus");
        pageRow(recForm, TabRecord, QStringLiteral("ERR:"), "LabelAdminErrStatus");
        pageRow(recForm, TabRecord, QStringLiteral("SEN:"), "LabelAdminSenStatus");
        pageRow(recForm, TabRecord, QStringLiteral("FLAGS:"), "LabelAdminFlags");
        pageRow(recForm, TabRecord, LangText("Datensätze (Zähler):", "Records (counter):"), "LabelRecNo");
        pageRow(recForm, TabRecord, LangText("Zugriffe (Zähler):", "Accesses (counter):"), "LabelAccNo");
    }
    Pages->addTab(TabRecord, LangText("Au&fzeichnung", "Re&cording"));

    TabLocation = new QWidget;
    TabLocation->setObjectName(QStringLiteral("TabLocation"));
    auto *locForm = new QFormLayout(TabLocation);
    pageRow(locForm, TabLocation, LangText("Aufzeichnung:", "Recording:"), "LabelRecName");
    pageRow(locForm, TabLocation, LangText("Messfeld:", "Measuring field:"), "LabelTSName");
    pageRow(locForm, TabLocation, LangText("Messstelle:", "Measuring point:"), "LabelMPName");
    pageRow(locForm, TabLocation, LangText("Bezugspunkt:", "Datum:"), "LabelIsTOCDefined");
    {
        auto *info = new QLabel(LangText("Abstichwerte abschnittsweise aus den Abstichen des Logbuchs berechnen",
                                         "Compute datum values section by section from the datums in the log"),
                                TabLocation);
        info->setObjectName(QStringLiteral("LabelTOCInfotext"));
        info->setWordWrap(true);
        auto *box = new QCheckBox(LangText("Abstich abschnittsweise", "Datum by sections"), TabLocation);
        box->setObjectName(QStringLiteral("CheckBoxTOCSection"));
        box->setEnabled(false);
        connect(box, &QCheckBox::clicked, this, [this](bool on) {
            QAction *a = Action("OptionsTOCSection");
            if (a->isEnabled() && a->isChecked() != on)
                a->trigger();
        });
        locForm->addRow(box, info);
    }
    pageRow(locForm, TabLocation, LangText("Dichte des Mediums:", "Density of the medium:"), "LabelMPDensity");
    pageRow(locForm, TabLocation, LangText("Neigung:", "Angle:"), "LabelMPAngle");
    pageRow(locForm, TabLocation, LangText("Geländeoberkante:", "Ground level:"), "LabelGOK");
    pageRow(locForm, TabLocation, LangText("Rohroberkante:", "Top of casing:"), "LabelROK");
    Pages->addTab(TabLocation, LangText("&Messstelle", "&Measuring point"));

    TabGraph = new QWidget;
    TabGraph->setObjectName(QStringLiteral("TabGraph"));
    auto *graphLayout = new QHBoxLayout(TabGraph);
    auto *split = new QSplitter(TabGraph);
    Grp = new TKVGraphKVL(split);
    Grp->setObjectName(QStringLiteral("Grp"));
    Grp->SetTarget(&KDL);
    Grp->fFileDTA = &Files.MainDTA;
    ListBoxGrp = new QListWidget(split);
    ListBoxGrp->setObjectName(QStringLiteral("ListBoxGrp"));
    split->setStretchFactor(0, 4);
    split->setStretchFactor(1, 1);
    split->setSizes({760, 200});
    graphLayout->addWidget(split);
    Pages->addTab(TabGraph, LangText("&Grafik", "&Graph"));
    // The graph scales itself to its size: once it is first seen at its
    // real size, it zooms to all data again.
    connect(Pages, &QTabWidget::currentChanged, this, [this] {
        if (Pages->currentWidget() == TabGraph && IsGraphView && !fGraphFitted) {
            fGraphFitted = true;
            QTimer::singleShot(0, this, [this] {
                Grp->InitAxis();
                Grp->ZoomAll();
            });
        }
    });
    connect(ListBoxGrp, &QListWidget::itemChanged, this, [this](QListWidgetItem *item) {
        const int i = ListBoxGrp->row(item);
        TKVGraphElemKVL *e = KDL.GRAPHIC.MainItem(i);
        TSensor *s = e ? KDL.Sen(e->iSensorIdx) : nullptr;
        if (!e || !s)
            return;
        const bool on = item->checkState() == Qt::Checked;
        e->iOptions = on ? (e->iOptions | 0x02) : (e->iOptions & ~0x02);
        Grp->UpdateSensor(i, e->iDotID, e->iLineID, e->iOptions, e->iColor, e->iUnitID, e->iModeID,
                          GraphElementAxisText(e->iSensorIdx, s, e->iUnitID, e->iModeID),
                          GraphElementHint(e->iSensorIdx, s, e->iModeID), false, false, s->READ.PARAM);
        SaveGraphListToXml();
    });

    TabTable = new QWidget;
    TabTable->setObjectName(QStringLiteral("TabReport"));
    auto *tableLayout = new QVBoxLayout(TabTable);
    GridDTA = new TKVGridDTA(TabTable);
    GridDTA->setObjectName(QStringLiteral("GridDTA"));
    GridDTA->fTarget = &KDL;
    GridDTA->fFileDTA = &Files.MainDTA;
    GridDTA->fFileLOG = &Files.MainLOG;
    tableLayout->addWidget(GridDTA);
    Pages->addTab(TabTable, LangText("&Tabelle", "&Table"));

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
        empty->setObjectName(QStringLiteral("PanelFileLOG"));
        empty->setAlignment(Qt::AlignCenter);
        empty->hide();
        logLayout->addWidget(empty);
    }
    Pages->addTab(TabLog, LangText("&Logbuch", "&Log"));
    layout->addWidget(Pages, 1);
    setCentralWidget(central);

    auto label = [this](const char *name) {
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
    statusBar()->addPermanentWidget(LabelStatusProjectHeader);
    statusBar()->addPermanentWidget(LabelStatusProjectName);
    statusBar()->addPermanentWidget(LabelStatusUserID);
    statusBar()->addPermanentWidget(LabelStatusLocalTime);
    Pages->hide();
    PanelIntro->hide();
}

void TMainForm::Attach(TKVAction &a, int aCredit)
{
    AttachAction(a, TimAction, SPkt, RPkt, ComPB, DetectPkt, Trace, aCredit);
}

void TMainForm::WireLink()
{
    SetUpProbeLink(SPkt, RPkt, DetectPkt);
    Attach(QueryPB, 2);
    Attach(ValuePB, 0);
    Attach(DelayPB, 0);
    Attach(WakeUpPB, 0);
    Attach(ReadPB, 5);
    QueryPB.Target = &KDL;
    ValuePB.Target = &KDL;

    const auto route = [this](uint8_t what) {
        for (TKVAction *a : std::initializer_list<TKVAction *>{&QueryPB, &ValuePB, &ReadPB})
            a->ExeHandler(what);
    };
    DetectPkt.OnRsComPkt = [route](TKVDetect *) { route(kEvPacket); };
    DetectPkt.OnRsComACK = [route](TKVDetect *) { route(kEvAck); };
    DetectPkt.OnRsComNAK = [route](TKVDetect *) { route(kEvNak); };
    connect(&TimAction, &QTimer::timeout, this, [this] {
        for (TKVAction *a : std::initializer_list<TKVAction *>{&QueryPB, &ValuePB, &DelayPB, &WakeUpPB, &ReadPB})
            a->ExeHandler(kEvTimer);
    });
    ComPB.OnRxChar = [this](TCustomComm *, uint32_t count) {
        FeedReceiver(ComPB, DetectPkt, Trace, count, QStringLiteral("REC: "));
    };
    ComPB.OnTxEmpty = [this](TCustomComm *) {
        if (Trace->TraceLevel < kTraceLevelLink)
            return;
        const int n = int(std::min<size_t>(SPkt.iSizeMax, sizeof(SPkt.Data)));
        Trace->TraceIt(kTraceLevelLink, svINFO, QStringLiteral("SND: ") + HexBytes(SPkt.Data.data(), n));
    };

    Exec.OnQuery = [this](TKVExecPBB *, int32_t, int32_t) {
        Trace->TraceIt(kTraceLevelJobs, svINFO, QStringLiteral("Entering ExecQuery"));
        QueryPB.ReqTypeID.reset();
        for (int id : {1, 3, 6, 8, 56, 57})
            QueryPB.ReqTypeID.set(size_t(id));
        QueryPB.ReqTypeIDAdd.reset();
        QueryPB.ReqTypeIDAdd.set(0);
        QueryPB.MaxBaud = OptEnv.iMaxBaud;
        QueryPB.Start();
    };
    Exec.OnValue = [this](TKVExecPBB *, int32_t aStartAt, int32_t) {
        Trace->TraceIt(kTraceLevelJobs, svINFO, QStringLiteral("Entering ExecValue"));
        ValuePB.StartTo(aStartAt);
        ShowStatusBarText(QString());
    };
    Exec.OnDelay = [this](TKVExecPBB *, int32_t aStartAt, int32_t aDelay) {
        Trace->TraceIt(kTraceLevelJobs, svINFO, QStringLiteral("Entering ExecDelay [Delay=%1]").arg(aDelay));
        DelayPB.DelayTime = aDelay;
        DelayPB.StartTo(aStartAt);
    };
    Exec.OnWakeUp = [this](TKVExecPBB *, int32_t, int32_t) {
        SPkt.Clear();
        WakeUpPB.DelayTime = 1000;
        WakeUpPB.Start();
    };
    Exec.OnRead = [this](TKVExecPBB *, int32_t, int32_t) { ExecRead(); };
    Exec.OnReadAuto = [this](TKVExecPBB *, int32_t, int32_t) { ExecReadAuto(); };
    Exec.Trace = Trace;
    ReadPB.OnActionOK = [this](TKVAction *, int, int) { ReadAutoDone(false); };
    ReadPB.OnActionError = [this](TKVAction *, int, int) { ReadAutoDone(true); };
    ReadPB.OnActionReset = [this](TKVAction *, int, int) { Trace->TraceIt(1, svINFO, QStringLiteral("ReadPB RESET")); };
    ValuePB.OnDataInfo = [this](TKVAction *, int, int) {
        TraceRecordInfo();
        // Periodic automatic read, once the first read made the main data file.
        if (OptEnv.bAutoRead && (KDL.STATUS.iFlags & 0x01) && !IsAutoReadError && Files.MainDataReady() &&
            qint64(KDL.Time.iActual) > qint64(LastAutoRead) + qint64(OptEnv.iReadInterval)) {
            TraceDeviceInfo();
    LastAutoRead = KDL.Time.iActual;
            Exec.Flush();
            Exec.Insert(kJobReadAuto);
        }
    };

    QueryPB.OnActionOK = [this](TKVAction *, int, int) { QueryOK(); };
    QueryPB.OnActionError = [this](TKVAction *, int, int) { QueryError(); };
    QueryPB.OnActionReset = [this](TKVAction *, int, int) { Trace->TraceIt(1, svINFO, QStringLiteral("QueryPB RESET")); };
    ValuePB.OnActionOK = [this](TKVAction *, int, int) { ValueOK(); };
    ValuePB.OnActionError = [this](TKVAction *, int, int) { ValueError(); };
    ValuePB.OnActionReset = [this](TKVAction *, int, int) { Trace->TraceIt(1, svINFO, QStringLiteral("ValuePB RESET")); };
    ValuePB.OnValue = [this](TKVAction *, int, int) {
        KDL.ConvertSensorPARAMToOUTPUT();
        UpdateProbeValues();
        UpdateWellPicture();
        UpdatePagesAfterValue();
        if (IsGraphView) {
            // The live value as a single point on the graph.
            TPlotRawDataKVL rec;
            rec.Time = KDL.Time.iActual;
            int k = 0;
            for (int i = 0; i < KDL.iNumOfSen && i < 8; ++i)
                if (const TSensor *s = KDL.Sen(i); s && s->bIsRec)
                    rec.Value[k++] = s->iValueDig;
            Grp->PaintSingleValue(rec);
        }
    };
    ValuePB.OnStatus = [this](TKVAction *, int, int) {
        UpdateStatusDisplay();
        if (KDL.STATUS.iRecStatus != RecStatusOld)
            EnableConnected();
        RecStatusOld = KDL.STATUS.iRecStatus;
    };
    ValuePB.OnDevChanged = [this](TKVAction *, int, int) {
        ConnectOFF();
        ConnectON();
    };
    DelayPB.OnActionOK = [this](TKVAction *, int, int) { Exec.SignalOK(); };
    WakeUpPB.OnActionOK = [this](TKVAction *, int, int) { Exec.SignalOK(); };

    TimNext.setInterval(kQueueTickMs);
    connect(&TimNext, &QTimer::timeout, this, [this] { Exec.Execute(); });
    StatusTimer.setInterval(kClockTickMs);
    connect(&StatusTimer, &QTimer::timeout, this, [this] {
        LabelStatusLocalTime->setText(QDateTime::currentDateTime().toString(Strings::ClockFormat()));
    });
}

void TMainForm::SetDefaults()
{
    IsValidate = true;
    IsAutoReadError = false;
    IsConnected = false;
    ModeIDSen.fill(0);
    OptEnv.SetDefaults();
    OptXml.SetDefaults();
}

void TMainForm::LoadFromRegistry()
{
    using namespace kvplatform;
    TKVRegistry setup(HKEY_CURRENT_USER, KEY_READ);
    if (setup.KeyExists(QString::fromLatin1(kProbeSetupKey)) && setup.OpenKeyReadOnly(QString::fromLatin1(kProbeSetupKey))) {
        if (setup.ValueExists(QStringLiteral("ComPortPB")) && setup.GetDataType(QStringLiteral("ComPortPB")) == TRegDataType::DWord)
            iRegPortPrb = std::clamp(setup.ReadInteger(QStringLiteral("ComPortPB")), 0, 15);
        if (setup.ValueExists(QStringLiteral("Validate")) && setup.GetDataType(QStringLiteral("Validate")) == TRegDataType::DWord)
            IsValidate = setup.ReadBool(QStringLiteral("Validate"));
    }
    TKVRegistry prog(HKEY_CURRENT_USER, KEY_READ);
    if (prog.OpenKeyReadOnly(QString::fromLatin1(kProbeKey))) {
        const auto readBool = [&prog](const char *name, bool &v) {
            const QString n = QString::fromLatin1(name);
            if (prog.ValueExists(n) && prog.GetDataType(n) == TRegDataType::DWord)
                v = prog.ReadBool(n);
        };
        readBool("GraphBlackBG", IsGraphBlackBG);
        readBool("ShowInfo", IsShowInfo);
        for (int i = 0; i < 8; ++i) {
            const QString n = QStringLiteral("ModeIDSen%1").arg(i);
            if (prog.ValueExists(n) && prog.GetDataType(n) == TRegDataType::DWord)
                ModeIDSen[size_t(i)] = prog.ReadInteger(n) & 0xFF;
        }
    }
}

void TMainForm::SaveToRegistry()
{
    using namespace kvplatform;
    try {
        TKVRegistry setup(HKEY_CURRENT_USER, KEY_ALL_ACCESS);
        if (setup.OpenKey(QString::fromLatin1(kProbeSetupKey), true))
            setup.WriteInteger(QStringLiteral("ComPortPB"), iRegPortPrb);
        TKVRegistry prog(HKEY_CURRENT_USER, KEY_ALL_ACCESS);
        if (prog.OpenKey(QString::fromLatin1(kProbeKey), true)) {
            prog.WriteBool(QStringLiteral("GraphBlackBG"), IsGraphBlackBG);
            prog.WriteBool(QStringLiteral("ShowInfo"), IsShowInfo);
            for (int i = 0; i < 8; ++i)
                prog.WriteInteger(QStringLiteral("ModeIDSen%1").arg(i), ModeIDSen[size_t(i)]);
        }
    } catch (const ERegistryException &e) {
        Log->LogIt(svERROR, QString::fromLocal8Bit(e.what()));
    }
}

QString TMainForm::PortName() const { return ComPB.DeviceName(); }

void TMainForm::showEvent(QShowEvent *e)
{
    QMainWindow::showEvent(e);
    if (fShown)
        return;
    fShown = true;
    QTimer::singleShot(0, this, [this] { FormShow(); });
}

void TMainForm::FormShow()
{
    resize(kWindowWidth, kWindowHeight);
    const QString version = GetFileVersionStr(QCoreApplication::applicationFilePath(), false);
    setWindowTitle(Strings::MainCaption() + QStringLiteral("  V ") + version);
    IsFirstContact = true;
    IsActionPending = false;

    SetDefaults();
    LoadFromRegistry();
    if (CmdLine.TraceLevel > 0)
        Trace->TraceLevel = CmdLine.TraceLevel;
    sPrjPath = CmdLine.sPrjPath;
    sPrjName = CmdLine.sPrjName;
    sPrjInfo = CmdLine.sPrjInfo;
    OptEnv.LoadFromRegistry(kvplatform::HKEY_CURRENT_USER, QString::fromLatin1(kProbeKey),
                            QString::fromLatin1(kProbeSetupKey));
    TranslateAllForms();

    Env->FindAndSetProgramPath();
    Env->FindAndSetDataPath();
    Env->FindAndSetSetupPath();
    Env->FindAndSetAsciiPath();
    Env->FindAndSetImportPath();
    Env->FindAndSetExportPath();
    Env->FindAndSetTempPath();
    Env->GetParametersFromRegistry();
    ArrangeMainToolBar();
    ArrangeGraphToolBars();
    if (sPrjPath.isEmpty()) {
        Env->FindAndSetActiveProject();
        sPrjPath = Env->ActiveProject.sPath;
        sPrjName = Env->ActiveProject.sName;
        sPrjInfo = Env->ActiveProject.sInfo;
        if (sPrjPath.isEmpty())
            sPrjPath = Env->sPathData;
    }
    const QString active = Env->ActiveProject.sName;
    if (!CmdLine.sPrjPath.isEmpty() || (!active.isEmpty() && active.compare(QLatin1String("default"), Qt::CaseInsensitive) != 0)) {
        LabelStatusProjectHeader->setText(Strings::ProjectHeader());
        LabelStatusProjectName->setText(sPrjName + QStringLiteral(" (") + sPrjPath + QStringLiteral(")"));
    } else {
        LabelStatusProjectHeader->setText(Strings::DataFolderHeader());
        LabelStatusProjectName->setText(sPrjPath);
    }
    LabelStatusUserID->setText(OptEnv.sUserID + QStringLiteral(" (") + OptEnv.sUserName + QStringLiteral(")"));

    try {
        Dbs->LoadFromFile(Env->sPathSetup);
    } catch (const EKVDataSetError &e) {
        Log->LogIt(svERROR, DbsErrorText(e));
    }
    Log->Directory = Env->sPathTemp;
    Trace->Directory = Env->sPathTemp;
    if (CmdLine.IsAdmin)
        Log->LogIt(svINFO, QStringLiteral("Administrator mode (ADMIN=TRUE): erasing is offered in every state"));

    IsPreselectedPort = false;
    Mode = DecideConnectMode(CmdLine, iRegPortPrb, Dbs);
    IsLocal = Mode.IsLocal;
    if (!IsLocal) {
        Action("Connect")->setVisible(false);
        OptEnv.bAutoContact = true;
        PanelIntro->show();
        LabelIntroType->setText(TypeIDToModelCode(CmdLine.TargetType));
        LabelIntroID->setText(QString::number(CmdLine.TargetID));
        LabelIntroAdr->setText(Strings::DataBusOn() + QLatin1Char(' ') + Mode.PortName);
        LabelWait->setVisible(OptEnv.bAutoContact);
        SPkt.CheckID = RPkt.CheckID = true;
        SPkt.SerialID = RPkt.SerialID = uint16_t(CmdLine.TargetID);
        SPkt.TypeID = RPkt.TypeID = uint8_t(CmdLine.TargetType);
        IsPreselectedPort = true;
        Action("OptionsCom")->setVisible(false);
        if (!Mode.IsSupported) {
            Message(Strings::DeviceNotSupported(), mtError, {mbOK});
            QTimer::singleShot(0, this, [this] { close(); });
            return;
        }
        if (!Mode.Error.isEmpty()) {
            Log->LogIt(svERROR, Mode.Error);
            LabelStatusDevice->setText(Mode.Error);
            LabelWait->hide();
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
    TimNext.start();
    StatusTimer.start();
    if (OpenComPort()) {
        EnableUnConnected();
        if (OptEnv.bAutoContact)
            ConnectON();
    } else {
        EnableNoPort();
    }
    Log->LogIt(svINFO, QStringLiteral("%1 started at %2")
                           .arg(Strings::MainCaption(), QDateTime::currentDateTime().toString(QStringLiteral("dd.MM.yy HH:mm:ss"))));
}

bool TMainForm::OpenComPort()
{
    ComPB.Close();
    bool ok = true;
    QString why;
    try {
        ComPB.SetBaudRate(br9600);
        ComPB.Open();
    } catch (const ECommError &e) {
        ok = false;
        why = e.Message;
        Log->LogIt(svERROR, PortName() + QStringLiteral(": ") + e.Message);
    }
    IsPortOpen = ok;
    // Which device the name stands for, and why it failed, for the user to act on.
    LabelStatusDevice->setText(ok ? PortName()
                                  : PortName() + QStringLiteral(" = ") + ComPortDevicePath(PortName()) +
                                        QStringLiteral(": ") + why.trimmed());
    LabelStatusDevice->setToolTip(LabelStatusDevice->text());
    if (!ok)
        Message(Strings::PortCannotBeInitialized().arg(PortName()), mtError, {mbOK});
    return ok;
}

void TMainForm::ConnectON()
{
    if (IsLocal) {
        PanelIntro->hide();
        LabelStatusDevice->setText(Strings::ProbeOn() + QLatin1Char(' ') + PortName());
    } else {
        PanelIntro->show();
        LabelStatusDevice->setText(Strings::DataBusOn() + QLatin1Char(' ') + PortName());
    }
    try {
        ComPB.SetBaudRate(br9600);
    } catch (const ECommError &) {
    }
    IsFirstContact = true;
    IsAutoReadError = false;
    DisableAll();
    Exec.SignalOK();
    Exec.Insert(kJobQuery);
}

void TMainForm::ConnectOFF()
{
    QAction *c = Action("Connect");
    c->setText(Strings::ConnectCaption());
    c->setToolTip(Strings::ConnectHint());
    ValuePB.Enabled = QueryPB.Enabled = false;
    DelayPB.Enabled = WakeUpPB.Enabled = false;
    ValuePB.Stop();
    QueryPB.Stop();
    ClearProbePage();
    Water->hide();
    PanelWater->clear();
    PanelAlarmStatus->hide();
    RemoveAllGraphElements();
    ClearGraph();
    IsGraphView = false;
    Exec.Clear();
    KDL.Clear();
    Pages->hide();
    IsConnected = false;
    EnableUnConnected();
}

void TMainForm::ConnectExecute()
{
    if (IsConnected)
        ConnectOFF();
    else
        ConnectON();
}

namespace {

// Shows a settings dialog that saves itself on OK; true when it was closed
// with OK. A registry that refused the values is logged.
template <class Dialog> bool RunSettingsDialog(Dialog &aDialog, TKVLog &aLog)
{
    if (aDialog.ShowModal() != mrOk)
        return false;
    if (!aDialog.SaveError.isEmpty())
        aLog.LogIt(svERROR, aDialog.SaveError);
    return true;
}

} // namespace

void TMainForm::OptionsValExecute()
{
    if (RunSettingsDialog(*OptionsValDlg, *Log) && IsConnected)
        UpdateProbeValues();
}

void TMainForm::OptionsTabExecute()
{
    if (RunSettingsDialog(*OptionsTabDlg, *Log))
        UpdateTablePage();
}

void TMainForm::OptionsTOCSectionExecute()
{
    const bool on = Action("OptionsTOCSection")->isChecked();
    OptXml.iTOCSection = on ? 1 : 0;
    OptEnv.bTOCSection = on;
    if (auto *c = TabLocation->findChild<QCheckBox *>(QStringLiteral("CheckBoxTOCSection"))) {
        const QSignalBlocker block(c);
        c->setChecked(on);
    }
    try {
        OptEnv.SaveToRegistry(kvplatform::HKEY_CURRENT_USER, QString::fromLatin1(kProbeKey),
                              QString::fromLatin1(kProbeSetupKey));
    } catch (const kvplatform::ERegistryException &e) {
        Log->LogIt(svERROR, QString::fromLocal8Bit(e.what()));
    }
    if (!Files.RootPathOPT.isEmpty()) {
        try {
            OptXml.SaveToXml(*XML, Files.RootPathOPT);
        } catch (const std::exception &e) {
            Log->LogIt(svWARNING, QStringLiteral("Options file %1 not written: %2").arg(Files.RootPathOPT, QString::fromLocal8Bit(e.what())));
        }
    }
    if (!IsConnected)
        return;
    ReadTOCSectionList();
    KDL.ConvertSensorPARAMToOUTPUT();
    UpdateGraphPage(true);
    UpdateTablePage();
}

void TMainForm::OptionsComExecute()
{
    OptionsComDlg->iPort = iRegPortPrb;
    if (OptionsComDlg->Execute() != mrOk)
        return;
    if (OptionsComDlg->iPort != iRegPortPrb || OptionsComDlg->PathChanged() || !IsPortOpen) {
        iRegPortPrb = OptionsComDlg->iPort;
        if (IsConnected)
            ConnectOFF();
        ComPB.Close();
        ComPB.SetDeviceName(ComIndexToName(iRegPortPrb));
        if (OpenComPort())
            EnableUnConnected();
        else
            EnableNoPort();
    }
    LabelStatusDevice->setText(PortName());
    SaveToRegistry();
}

void TMainForm::ShowAboutDlgExecute()
{
    TKVAbout about(this);
    about.ProductMain = Strings::ProductName();
    about.ProductName = Strings::ProductInfo();
    about.Version = Strings::VersionPrefix() + GetFileVersionStr(QCoreApplication::applicationFilePath(), true);
    about.Execute();
}

void TMainForm::ShowStatusBarText(const QString &aText) { LabelStatusText->setText(aText); }

void TMainForm::closeEvent(QCloseEvent *e)
{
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

// ---- enabling ------------------------------------------------------------

void TMainForm::ApplyActionStates(const TActionStates &aStates)
{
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

void TMainForm::DisableAll()
{
    TActionStates s;
    for (const char *n : {"EndProgram", "Connect", "OptionsCom", "OptionsVal", "OptionsEnv", "OptionsTab", "OptionsSen",
                          "OptionsTOCSection"})
        s[QString::fromLatin1(n)].Enabled = false;
    for (const char *n : kConnectedActions)
        s[QString::fromLatin1(n)].Enabled = false;
    s[QStringLiteral("OptionsSenGlobal")] = {false, false};
    ApplyActionStates(s);
    RecStatusOld = 255;
}

void TMainForm::EnableUnConnected()
{
    TActionStates s;
    for (const char *family : kChannelFamilies)
        for (int i = 0; i < 8; ++i)
            s[QString::fromLatin1(family) + QString::number(i)].Visible = false;
    for (const char *n : kConnectedActions)
        s[QString::fromLatin1(n)].Enabled = false;
    s[QStringLiteral("EndProgram")].Enabled = true;
    if (IsLocal)
        s[QStringLiteral("Connect")] = {true, true};
    if (!IsPreselectedPort)
        s[QStringLiteral("OptionsCom")] = {true, true};
    s[QStringLiteral("OptionsSen")].Visible = false;
    for (const char *n : {"OptionsVal", "OptionsEnv", "OptionsTab"})
        s[QString::fromLatin1(n)] = {true, true};
    s[QStringLiteral("OptionsTOCSection")].Enabled = false;
    ApplyActionStates(s);
    ShowStatusBarText(QString());
}

void TMainForm::EnableConnected()
{
    Action("OptionsCom")->setVisible(false);
    EnableRecStatus(KDL.STATUS.iRecStatus, KDL.STATUS.iFlags);
    TActionStates s;
    if (IsLocal)
        s[QStringLiteral("Connect")].Enabled = true;
    for (const char *n : {"EndProgram", "OptionsVal", "OptionsEnv", "OptionsTab"})
        s[QString::fromLatin1(n)].Enabled = true;
    // The datum sections belong to the measurement point's options file.
    s[QStringLiteral("OptionsTOCSection")].Enabled = KDL.STATUS.iRecStatus > 1 && !Files.RootPathOPT.isEmpty();
    ApplyActionStates(s);
    Action("OptionsTOCSection")->setChecked(OptXml.IsTOCSection());
    if (auto *c = TabLocation->findChild<QCheckBox *>(QStringLiteral("CheckBoxTOCSection"))) {
        const QSignalBlocker block(c);
        c->setChecked(OptXml.IsTOCSection());
        c->setEnabled(Action("OptionsTOCSection")->isEnabled());
    }
}

void TMainForm::EnableRecStatus(int aRecStatus, int aFlags)
{
    Trace->TraceIt(kTraceLevelJobs, svINFO,
                   QStringLiteral("Entering EnableRecStatus [Status=%1 iFlags=%2]").arg(aRecStatus, 0, 16).arg(aFlags, 0, 16));
    TRecStatusInput in;
    in.RecStatus = aRecStatus;
    in.Flags = aFlags;
    in.Battery = BatteryPercent(KDL.STATUS.iBattery);
    in.IsPlexa = KDL.IsPlexa();
    in.IsAdmin = CmdLine.IsAdmin;
    in.NumOfSen = KDL.iNumOfSen;
    in.PrsSensor = KDL.ExistPrsSensor() ? KDL.GetPrsSensor() : -1;
    for (int i = 0; i < KDL.iNumOfSen && i < 8; ++i)
        if (const TSensor *s = KDL.Sen(i))
            in.HasCalc[size_t(i)] = s->IsCalcDefined();
    in.MainDataReady = Files.MainDataReady();
    const TActionStates states = EnableRecStatusStates(in);
    ApplyActionStates(states);
    if (states.count(QStringLiteral("GRAPH")))
        EnableGraphActions();
    else
        DisableGraphActions();
}

void TMainForm::DisableGraphActions()
{
    for (const ActionDef &d : kGraphActionDefs)
        if (QString::fromLatin1(d.name) != QLatin1String("GoToGraph"))
            Action(QString::fromLatin1(d.name))->setEnabled(false);
}

void TMainForm::EnableGraphActions()
{
    DisableGraphActions();
    if (!Files.MainDataReady())
        return;
    for (const char *n : {"GraphAllInOne", "GraphZoomOutX", "GraphZoomInX", "GraphZoomAllY", "GraphZoomOutY", "GraphZoomInY",
                          "GraphScrollHomeY", "GraphScrollEndY", "GraphEdit", "GraphListUp", "GraphListDown", "GraphInvertColor",
                          "GraphLogX"})
        Action(QString::fromLatin1(n))->setEnabled(true);
    const bool logX = Grp->bIsLogX;
    Action("GraphLogX")->setChecked(logX);
    for (const char *n : {"GraphZoomAllX", "GraphZoomAll", "GraphScrollHomeX", "GraphScrollEndX", "GraphZoomLast"})
        Action(QString::fromLatin1(n))->setEnabled(!logX);
}

void TMainForm::RegisterGraphHotKeys()
{
    if (fGraphKeysOn || !IsConnected)
        return;
    ProbeGraph::RegisterGraphHotKeys(*HotKeyManager, fHotKeyIndex, fGraphKeysOn);
}

void TMainForm::ReleaseGraphHotKeys()
{
    // No keys are held while the graph is not in use: the idle keys of the
    // Windows original had no action and would only take Ctrl+A, Ctrl+S
    // and others from the edits of this program.
    ProbeGraph::ReleaseGraphHotKeys(*HotKeyManager, fHotKeyIndex, fGraphKeysOn);
}

void TMainForm::SelectGraphElement(int aRow) { ProbeGraph::SelectGraphElement(*Grp, *ListBoxGrp, aRow); }

void TMainForm::MoveGraphElement(int aStep)
{
    const int i = ListBoxGrp->currentRow();
    const int j = i + aStep;
    if (i >= 0 && j >= 0 && j < ListBoxGrp->count()) {
        if (aStep < 0)
            Grp->ListUp();
        else
            Grp->ListDown();
        const QSignalBlocker block(ListBoxGrp);
        QListWidgetItem *item = ListBoxGrp->takeItem(i);
        ListBoxGrp->insertItem(j, item);
        std::vector<TKVGraphElemKVL> list = KDL.GRAPHIC.MainList();
        std::swap(list[size_t(i)], list[size_t(j)]);
        KDL.GRAPHIC.ClearMainList();
        for (const TKVGraphElemKVL &e : list)
            KDL.GRAPHIC.AddToMainList(e);
        KDL.FindMinAndMaxValues(Files.MainDTA.Path());
        Grp->InitAxis();
        ListBoxGrp->setCurrentRow(j);
    }
    SaveGraphListToXml();
}

void TMainForm::GraphHotKeyPressed(quint16 aIndex)
{
    if (Pages->currentWidget() != TabGraph)
        return;
    ProbeGraph::GraphHotKeyPressed(*Grp, *ListBoxGrp, fHotKeyIndex, aIndex,
                                   {[this](int aStep) { MoveGraphElement(aStep); }, [this] { GraphEditExecute(); }});
}

void TMainForm::EnableNoPort()
{
    TActionStates s;
    for (const char *family : kChannelFamilies)
        for (int i = 0; i < 8; ++i)
            s[QString::fromLatin1(family) + QString::number(i)].Visible = false;
    s[QStringLiteral("Connect")].Visible = false;
    s[QStringLiteral("EndProgram")].Enabled = true;
    for (const char *n : kConnectedActions)
        s[QString::fromLatin1(n)].Visible = false;
    if (!IsPreselectedPort)
        s[QStringLiteral("OptionsCom")] = {true, true};
    for (const char *n : {"OptionsVal", "OptionsEnv", "OptionsTab"})
        s[QString::fromLatin1(n)].Enabled = true;
    ApplyActionStates(s);
    ShowStatusBarText(QString());
}

// ---- results -------------------------------------------------------------

void TMainForm::QueryOK()
{
    PanelIntro->hide();
    IsActionPending = false;
    ShowStatusBarText(QString());
    IsConnected = true;
    RecStatusOld = 255;
    PrsExist = KDL.ExistPrsSensor();
    PrsSensor = PrsExist ? KDL.GetPrsSensor() : -1;
    Pages->show();
    Pages->setCurrentWidget(TabProbe);
    Pages->setTabText(Pages->indexOf(TabProbe), KDL.IsPlexa() ? QStringLiteral("&PDL") : Strings::ProbeTab());
    for (QWidget *tab : {TabRecord, TabLocation, TabGraph, TabTable, TabLog})
        Pages->setTabVisible(Pages->indexOf(tab), false);
    IsGraphView = false;
    for (int i = 0; i < KDL.iNumOfSen && i < 8; ++i) {
        int &mode = ModeIDSen[size_t(i)];
        const bool can = (mode == 1 && KDL.CanDoREL(i)) || (mode == 2 && KDL.CanDoROK(i)) ||
                         (mode == 3 && KDL.CanDoGOK(i)) || (mode == 4 && KDL.CanDoNN(i));
        if (mode >= 1 && mode <= 4 && !can)
            mode = 0;
        if (TSensor *s = KDL.Sen(i)) {
            s->READ.OUTPUT.iModeID = uint8_t(mode);
            // Sensors without an alias show the display unit of their quantity.
            if (s->READ.ALIAS.bIsDefault)
                s->READ.OUTPUT.SetDefaults(s->iSensorID);
        }
    }
    Files.MainDEV.SetInvalid();
    Files.MainDTA.SetInvalid();
    Files.MainLOG.SetInvalid();
    if (KDL.STATUS.iRecStatus > 1) {
        Files.InitMainFiles(KDL, sPrjPath, Trace);
        if (QFileInfo::exists(Files.RootPathOPT)) {
            QString error;
            if (!OptXml.ReadFromXML(*XML, Files.RootPathOPT, &error))
                Log->LogIt(svWARNING, QStringLiteral("Options file %1 not read (%2): defaults used").arg(Files.RootPathOPT, error));
        } else {
            OptXml.iTOCSection = OptEnv.bTOCSection ? 1 : 0;
            try {
                OptXml.SaveToXml(*XML, Files.RootPathOPT);
            } catch (const std::exception &e) {
                Log->LogIt(svWARNING, QStringLiteral("Options file %1 not written: %2").arg(Files.RootPathOPT, QString::fromLocal8Bit(e.what())));
            }
        }
    }
    KDL.ConvertSensorPARAMToOUTPUT();
    ClearProbePage();
    BuildProbePage();
    UpdateStatusDisplay();
    UpdateRecordPage();
    UpdateLocationPage();
    UpdatePagesAfterQuery();
    UpdateProbeValues();
    UpdateWellPicture();
    Exec.SignalOK();
    RemoveAllGraphElements();
    ClearGraph();
    UpdateGraphPage(true);
    UpdateTablePage();
    UpdateLogPage();
    EnableConnected();
    QAction *c = Action("Connect");
    c->setText(Strings::DisconnectCaption());
    c->setToolTip(Strings::DisconnectHint());
    ValuePB.SerialID = KDL.MAIN.iSerialID;
    TraceDeviceInfo();
    LastAutoRead = KDL.Time.iActual;
    Log->LogIt(svINFO, QStringLiteral("Connected to probe [%1 #%2, %3, Bat=%4%]")
                           .arg(TypeIDToModelCode(KDL.MAIN.iTypeID))
                           .arg(KDL.MAIN.iSerialID)
                           .arg(KDL.STATUS.GetStatusBitString())
                           .arg(KDL.STATUS.iBattery));
    Exec.Insert(kJobValue);
    // The automatic first read of a connection.
    IsReadDirect = false;
    if (KDL.STATUS.iRecStatus > 3 && OptEnv.bAutoRead && IsFirstContact && (KDL.STATUS.iFlags & 0x01) &&
        (!Files.MainDataReady() || Files.MainDTA.Last() < KDL.Time.iLast)) {
        IsReadDirect = true;
        ShowStatusBarText(Strings::ReadingRecordedData());
        IsFirstContact = false;
        Action("RecRead")->setVisible(true);
        Action("RecRead")->setEnabled(true);
        QTimer::singleShot(0, this, [this] { RecReadExecute(); });
    }
}

void TMainForm::QueryError()
{
    IsActionPending = false;
    PanelIntro->hide();
    const bool foreign = QueryPB.IsNotRequested;
    ConnectOFF();
    if (foreign) {
        Log->LogIt(svERROR, QStringLiteral("Detected probe type is not supported by this program"));
        Message(Strings::DeviceNotSupported(), mtError, {mbOK});
    } else {
        Log->LogIt(svERROR, QStringLiteral("Unable to connect probe at port ") + PortName());
        Message(Strings::ConnectFailed(), mtError, {mbOK});
    }
}

void TMainForm::ValueOK()
{
    IsActionPending = false;
    Exec.SignalOK();
    Exec.Insert(kJobDelay, 0, kPollPauseMs);
    Exec.Insert(kJobValue);
}

void TMainForm::ValueError()
{
    if (Message(Strings::ConnectionInterrupted(), mtError, {mbOK, mbRetry}) == mrRetry) {
        Exec.SignalOK();
        Exec.Insert(kJobDelay, 0, kPollPauseMs);
        Exec.Insert(kJobValue);
    } else {
        ConnectOFF();
    }
}

// ---- reading ---------------------------------------------------------------

void TMainForm::RecReadExecute()
{
    if (!IsConnected)
        return;
    Exec.Flush();
    Exec.Lock();
    if (IsReadDirect) {
        ReadFrom = Files.MainDataReady() ? Files.MainDTA.Last() + 1 : KDL.Time.iFirst;
        ReadTo = kOpenEnd;
    } else {
        TReadOptionsDlgForm dlg(this);
        dlg.First = KDL.Time.iFirst;
        dlg.Last = KDL.Time.iLast;
        dlg.IsUTC = KDL.IsUTC();
        dlg.MainReady = Files.MainDataReady();
        dlg.MainLast = Files.MainDTA.Last();
        if (OnReadDialog)
            OnReadDialog(&dlg);
        if (dlg.Execute() != mrOk) {
            Exec.UnLock();
            // The jobs a poll queues when it ends were dropped while the
            // dialog held the queue; a poll still running queues them itself.
            if (!ValuePB.Enabled) {
                Exec.Insert(kJobWakeUp);
                Exec.Insert(kJobValue);
            }
            return;
        }
        ReadFrom = dlg.ReadFrom;
        ReadTo = dlg.ReadTo;
    }
    Files.InitActualFiles(KDL, sPrjPath, Trace);
    Exec.Flush();
    Exec.UnLock();
    Exec.Insert(kJobRead);
}

bool TMainForm::MergeAfterRead(TKVMergeResult &r)
{
    r = Files.InsertFilesAfterRead(KDL, IsValidate, CmdLine.IsAdmin, Trace);
    if (!r.Error.isEmpty()) {
        Log->LogIt(svERROR, QStringLiteral("File I/O error: ") + r.Error);
        Message(LangText("Datei-E/A-Fehler", "File I/O error") + QStringLiteral("\n\n") + r.Error, mtError, {mbOK});
    }
    ReadTOCSectionList();
    return r.Ok;
}

void TMainForm::ExecRead()
{
    Trace->TraceIt(kTraceLevelJobs, svINFO, QStringLiteral("Entering ExecRead"));
    const QString port = PortName();
    ComPB.Close();
    Exec.Lock();
    int result = mrCancel;
    {
        TReadDlgForm dlg(KDL, Trace, this);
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
    const QString autoCancelled = LangText(
        "Das automatische Auslesen neuer Messdaten\r\nwurde abgebrochen und die automatische\r\nAktualisierung "
        "deaktiviert. Um sie wieder zu\r\naktivieren, beenden Sie bitte die Verbindung\r\nund verbinden Sie neu.",
        "The automatic reading of new measurement data\r\nwas canceled and automatic updating\r\ndeactivated. To "
        "reactivate automatic\r\nupdating, please end the connection and\r\nreconnect.");
    if (IsReadDirect && result != mrOk) {
        IsAutoReadError = true;
        Message(autoCancelled, mtError, {mbOK});
    }
    // Whatever the read brought is merged, also after a cancel or an error;
    // the actual device file is taken over even when no record came.
    TKVMergeResult r;
    MergeAfterRead(r);
    const QString fmt = QStringLiteral("dd.MM.yyyy, HH:mm:ss");
    if (r.Records < 1)
        Log->LogIt(svINFO, QStringLiteral("Read data [Num=%1]").arg(r.Records));
    else
        Log->LogIt(svINFO, QStringLiteral("Read data [Num=%1, From=%2, To=%3]")
                               .arg(r.Records)
                               .arg(DevTimeText(r.First, KDL.IsUTC(), QStringLiteral("dd.MM.yy-HH:mm:ss")),
                                    DevTimeText(r.Last, KDL.IsUTC(), QStringLiteral("dd.MM.yy-HH:mm:ss"))));
    if (!IsReadDirect && r.Error.isEmpty()) {
        const QString span = QStringLiteral("\r\n") + DevTimeText(r.First, KDL.IsUTC(), fmt) + LangText(" bis ", " to ") +
                             DevTimeText(r.Last, KDL.IsUTC(), fmt) + QStringLiteral("\r\n") +
                             LangText("ausgelesen.", "read.");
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
    if (OptEnv.bAutoConvert && result == mrOk)
        DoAutoConvert();
    KDL.ConvertSensorPARAMToOUTPUT();
    UpdateStatusDisplay();
    UpdateRecordPage();
    UpdateGraphPage(true);
    UpdateTablePage();
    UpdateLogPage();
    IsReadDirect = false;
    if (OpenComPort()) {
        LabelStatusDevice->setText((IsLocal ? Strings::ProbeOn() : Strings::DataBusOn()) + QLatin1Char(' ') + PortName());
        Exec.SignalOK();
        Exec.Flush();
        Exec.UnLock();
        EnableConnected();
        Exec.Insert(kJobWakeUp);
        Exec.Insert(kJobWakeUp);
        Exec.Insert(kJobValue);
    } else {
        ConnectOFF();
    }
}

void TMainForm::ExecReadAuto()
{
    Trace->TraceIt(kTraceLevelJobs, svINFO, QStringLiteral("Entering ExecReadAuto"));
    // The poll that announced new data queued its follow-ups; the read
    // queues them again when it ends.
    Exec.Flush();
    const uint32_t from = Files.MainDTA.Last() + 1;
    ShowStatusBarText(CmdLine.IsAdmin ? LangText("Lesen ab ", "Reading from ") + QString::number(from)
                                      : LangText("Messdaten werden aktualisiert ..", "Updating measurement data .."));
    Files.InitActualFiles(KDL, sPrjPath, Trace);
    ReadPB.LimnTarget = &KDL;
    ReadPB.User = 0;
    ReadPB.StartTime = from;
    ReadPB.StopTime = kOpenEnd;
    ReadPB.RegisterAccess = false;
    ReadPB.PktSize = OptEnv.PacketSize();
    ReadPB.FileDTA = &Files.ActualDTA;
    ReadPB.FileLOG = &Files.ActualLOG;
    ReadPB.MaxBaud = OptEnv.iMaxBaud;
    ReadPB.Start();
}

void TMainForm::ReadAutoDone(bool aFailed)
{
    if (aFailed) {
        Log->LogIt(svERROR, QStringLiteral("Automatic data read out failed"));
        IsAutoReadError = true;
    } else {
        Trace->TraceIt(1, svINFO, QStringLiteral("ReadPB OK"));
    }
    ShowStatusBarText(QString());
    TKVMergeResult r;
    MergeAfterRead(r);
    UpdateStatusDisplay();
    UpdateRecordPage();
    UpdateGraphPage(false);
    UpdateTablePage();
    UpdateLogPage();
    if (OptEnv.bAutoConvert)
        DoAutoConvert();
    Exec.SignalOK();
    Exec.UnLock();
    Exec.Insert(kJobWakeUp);
    Exec.Insert(kJobValue);
}

void TMainForm::DoAutoConvert()
{
    for (TAutoConversion kind : AutoConversions(OptEnv.bCnvTxt, OptEnv.bCnvAqi, OptEnv.bCnvXls, OptEnv.bCnvUsr,
                                                OptEnv.bCnvHpc, KDL.IsTOCDefined()))
        RunConversion(kind);
}

int TMainForm::RunConversion(TAutoConversion aKind)
{
    if (OnConvert)
        return OnConvert(aKind);
    if (!Files.MainDataReady())
        return mrCancel;
    return RunAutoConversion(this, aKind, Files.MainDEV.NameAndExt(), sPrjPath, OptEnv.sCnvUsrSelected,
                             int32_t(Files.MainDTA.First()), int32_t(Files.MainDTA.Last()));
}

// ---- graph, table and log pages ------------------------------------------

void TMainForm::ClearGraph() { ProbeGraph::ClearGraph(*Grp, KDL, *ListBoxGrp); }

void TMainForm::RemoveAllGraphElements() { ProbeGraph::RemoveAllGraphElements(*Grp, KDL, *ListBoxGrp); }

void TMainForm::AddGraphElement(const TKVGraphElemKVL &e) { ProbeGraph::AddGraphElement(*Grp, KDL, *ListBoxGrp, e); }

void TMainForm::FillGraphList() { ProbeGraph::FillGraphList(*Grp, KDL, *ListBoxGrp); }

void TMainForm::AddMissingGraphElements()
{
    ProbeGraph::AddMissingGraphElements(*Grp, KDL, *ListBoxGrp);
    ShowGraph();
}

void TMainForm::ShowGraph()
{
    if (ProbeGraph::ShowGraph(*Grp, KDL, Files.MainDataReady(), Files.MainDTA.Path())) {
        IsGraphView = true;
        fGraphFitted = Pages->currentWidget() == TabGraph;
    }
}

void TMainForm::SaveGraphListToXml() { ProbeGraph::SaveGraphList(KDL, *XML, Files.RootPathGRP, *Log); }

void TMainForm::UpdateGraphPage(bool aRefresh)
{
    const int tab = Pages->indexOf(TabGraph);
    if (!Files.MainDataReady()) {
        Pages->setTabVisible(tab, false);
        return;
    }
    Pages->setTabVisible(tab, true);
    Grp->bIsAdmin = CmdLine.IsAdmin;
    Grp->UpdateTOCSectionData(OptXml.IsTOCSection(), CmdLine.IsAdmin);
    if (IsGraphView) {
        if (aRefresh)
            AddMissingGraphElements();
        else
            Grp->update();
    } else {
        ProbeGraph::LoadGraphList(*Grp, KDL, *ListBoxGrp, *XML, Files.RootPathGRP, *Log);
        AddMissingGraphElements();
    }
    Grp->SetBG(IsGraphBlackBG);
    SaveGraphListToXml();
}

void TMainForm::UpdateTablePage()
{
    const bool ready = Files.MainDataReady();
    Pages->setTabVisible(Pages->indexOf(TabTable), ready);
    if (!ready)
        return;
    GridDTA->fIsAdmin = CmdLine.IsAdmin;
    GridDTA->fTOCSection = OptXml.IsTOCSection();
    // Columns: the leading ones of the table options, then per recorded
    // sensor (administrators first its digits) its value in its output unit
    // and mode, then the log user and text.
    GridDTA->PadList.clear();
    OptionsTabDlg->OptionsToPad(CmdLine.IsAdmin, GridDTA->PadList);
    int16_t rec = 0;
    for (int i = 0; i < KDL.iNumOfSen && i < 8; ++i) {
        TSensor *s = KDL.Sen(i);
        if (!s || !s->bIsRec)
            continue;
        if (CmdLine.IsAdmin)
            GridDTA->PadList.push_back(
                std::make_unique<TKVPadListItem>(kColDigits, 0, 0, 10, 0, 1, QString(), int16_t(i), rec, s, nullptr));
        GridDTA->PadList.push_back(std::make_unique<TKVPadListItem>(
            kColValue, s->READ.OUTPUT.iUnitID, s->READ.OUTPUT.iModeID, 10, s->READ.OUTPUT.iPrec, 1, QString(), int16_t(i),
            rec, s, &s->READ.PARAM));
        ++rec;
    }
    GridDTA->PadList.push_back(std::make_unique<TKVPadListItem>(kColUser, 0, 0, 10, 0, 0, QString(), -1, -1, nullptr, nullptr));
    GridDTA->PadList.push_back(std::make_unique<TKVPadListItem>(kColAction, 0, 0, 10, 0, 0, QString(), -1, -1, nullptr, nullptr));
    GridDTA->Init();
}

void TMainForm::UpdateLogPage()
{
    const QString path = Files.MainLOG.Path();
    const bool exists = !path.isEmpty() && QFileInfo::exists(path);
    Pages->setTabVisible(Pages->indexOf(TabLog), exists);
    if (!exists)
        return;
    auto *empty = TabLog->findChild<QLabel *>(QStringLiteral("PanelFileLOG"));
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

// ---- probe page ------------------------------------------------------------

void TMainForm::ClearProbePage()
{
    for (QWidget *parent : {PanelProbe, TabProbe}) {
        const QObjectList children = parent->children();
        for (QObject *child : children) {
            auto *w = qobject_cast<QWidget *>(child);
            if (w && w != PanelProbe && w != Water && w != PanelWater)
                delete w;
        }
    }
}

void TMainForm::BuildProbePage()
{
    if (!IsConnected)
        return;
    if (KDL.IsPlexa()) {
        BuildPlexaProbePage();
        return;
    }
    const TKVProbeColumn column = LayoutProbeColumn(KDL, 10, 10, TKVColumnStyle::ProbePage, true);
    PlaceProbeColumn(PanelProbe, column, QString::fromLatin1(kValueFont), 9);
    const int n = std::min<int>(KDL.iNumOfSen, 8);
    const int width = KDL.UseAlarmOption() ? 888 : 848; // the alarm buttons stand right of the settings
    MakeBevel(TabProbe, QStringLiteral("BEVEL_BATT"), 82 + kPanelProbeWidth - 82, 104, 292);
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
        MakeBevel(TabProbe, QStringLiteral("BEVEL_VAL_%1").arg(i), kPanelProbeWidth, y - 2, width - kPanelProbeWidth + 82);
        const bool level = IsPressureRow(s->iSensorID);
        const std::vector<uint8_t> modes = RowModes(s->iSensorID);
        for (size_t j = 0; j < modes.size(); ++j) {
            const QString kind = level ? QStringLiteral("LVL") : QStringLiteral("SEN");
            const int x = kPanelLeft + kPanelStep * int(j);
            QLabel *mode = MakeLabel(TabProbe, QStringLiteral("PROBE_MODE_%1_%2_%3").arg(i).arg(kind).arg(j),
                                     QRect(x, y, 90, 14), 8, false);
            mode->setText(ModeIDToShortText(modes[j], s->iSensorID));
            QLabel *val = MakeLabel(TabProbe, QStringLiteral("PROBE_VAL_%1_%2_%3").arg(i).arg(kind).arg(j),
                                    QRect(x, y + 15, 90, 32), 12, true);
            val->setAutoFillBackground(true);
            val->setStyleSheet(QStringLiteral("background: white; padding-left: 2px;"));
            val->setToolTip(ModeIDToLongText(modes[j], s->iSensorID));
        }
        MakeLabel(TabProbe, QStringLiteral("PROBE_UNIT_%1").arg(i), QRect(level ? 620 : 424, y + 15, level ? 75 : 270, 32), 14, true);
        auto *bm = new QPushButton(level ? Strings::Datum() : Strings::Normalization(), TabProbe);
        bm->setObjectName(QStringLiteral("BUTTON_MODE_%1").arg(i));
        bm->setIcon(ToolIcon(level ? QStringLiteral("set-toc") : QStringLiteral("check-val"), Env->iColorGroup));
        bm->setToolTip(level ? Strings::SetDatum() : Strings::Normalization());
        bm->setGeometry(703, y + 15, 108, 32);
        bm->setEnabled(false);
        bm->show();
        auto *bo = new QPushButton(Strings::Setting(), TabProbe);
        bo->setObjectName(QStringLiteral("BUTTON_OPTIONS_%1").arg(i));
        bo->setIcon(ToolIcon(QStringLiteral("opt-val"), Env->iColorGroup));
        bo->setToolTip(Strings::SensorSettings());
        bo->setGeometry(819, y + 15, 108, 32);
        bo->setEnabled(false);
        bo->show();
        if (KDL.UseAlarmOption()) {
            // Leads to the sensor's alarm page once the alarm commands are offered.
            auto *ba = new QPushButton(TabProbe);
            ba->setObjectName(QStringLiteral("PROBE_ALARM_SPDBTN_%1").arg(i));
            ba->setIcon(ToolIcon(QStringLiteral("alarm"), Env->iColorGroup));
            ba->setToolTip(Strings::AlarmNotActive());
            ba->setGeometry(935, y + 15, 32, 32);
            ba->setEnabled(false);
            ba->show();
        }
    }
    MakeBevel(TabProbe, QStringLiteral("BEVEL_TAIL"), kPanelProbeWidth, kFirstRowTop + kRowStep * n, width - kPanelProbeWidth + 82);
    PanelProbe->setFixedHeight(std::max(column.Bottom + 10, TabProbe->height()));
    PanelProbe->lower();
    WireAlarmButtons();
}

void TMainForm::UpdateProbeValues()
{
    if (!IsConnected)
        return;
    if (auto *batt = TabProbe->findChild<QLabel *>(QStringLiteral("LABEL_VAL_BATT"))) {
        batt->setVisible(KDL.MAIN.iTypeID != 6);
        const TBatteryText t = BatteryLabelText(BatteryPercent(KDL.STATUS.iBattery));
        batt->setText(t.Text);
        QPalette p = batt->palette();
        p.setColor(QPalette::WindowText, t.Color);
        batt->setPalette(p);
    }
    for (int i = 0; i < KDL.iNumOfSen && i < 8; ++i) {
        const TSensor *s = KDL.Sen(i);
        if (!s)
            continue;
        const bool level = IsPressureRow(s->iSensorID);
        const QString kind = level ? QStringLiteral("LVL") : QStringLiteral("SEN");
        const std::vector<uint8_t> modes = RowModes(s->iSensorID);
        for (size_t j = 0; j < modes.size(); ++j)
            if (auto *l = TabProbe->findChild<QLabel *>(QStringLiteral("PROBE_VAL_%1_%2_%3").arg(i).arg(kind).arg(j)))
                l->setText(SensorValueText(KDL, i, modes[j]));
        if (auto *u = TabProbe->findChild<QLabel *>(QStringLiteral("PROBE_UNIT_%1").arg(i)))
            u->setText(SensorUnitText(KDL, i));
        if (auto *b = TabProbe->findChild<QPushButton *>(QStringLiteral("PROBE_ALARM_SPDBTN_%1").arg(i))) {
            const TAlarmButtonState a = AlarmButtonState(s->READ.ALARM);
            b->setToolTip(a.Hint);
            // Triggered: the bell on yellow, as the value panels show it.
            b->setStyleSheet(a.Glyph == 1 ? QStringLiteral("background: #FFFF00;") : QString());
        }
    }
    UpdatePlexaProbeValues();
}

void TMainForm::UpdateWellPicture()
{
    constexpr uint16_t kNoValue = 65520;
    constexpr uint16_t kInWaterDigits = 4;
    if (!IsConnected)
        return;
    Water->ExistPrs = PrsExist;
    TSensor *s = PrsExist ? KDL.Sen(PrsSensor) : nullptr;
    if (!s || KDL.IsPlexa()) {
        Water->hide();
        PanelWater->clear();
        return;
    }
    Water->show();
    if (s->iValueDig >= kNoValue) {
        Water->IsError = true;
        Water->update();
        return;
    }
    const auto v = [s](uint8_t mode) { return s->DigitValToOutputVal(s->iValueDig, mode); };
    Water->UnitID = s->READ.OUTPUT.iUnitID;
    Water->Comma = s->READ.OUTPUT.iPrec;
    Water->IsTOCDefined = KDL.IsTOCDefined();
    Water->IsROKDefined = KDL.IsROKDefined();
    Water->IsGOKDefined = KDL.IsGOKDefined();
    Water->ROK = KDL.READ.INFO.iROK;
    Water->GOK = KDL.READ.INFO.iGOK;
    // The casing top's level over the probe when the datum is known, else
    // half as much again as the sensor's range.
    Water->MaxValue = Water->IsTOCDefined ? v(0) + v(2) : 1.5 * s->DigitValToOutputVal(uint16_t(std::min<uint32_t>(s->iDigitsMax, kNoValue - 1)), 0);
    const double angle = KDL.READ.INFO.iAngle / 100.0;
    const double f = angle >= 1 ? 1.0 / std::cos(angle * M_PI / 180.0) : 1.0;
    Water->Value = v(0) * f;
    Water->AbstichROK = v(2) * f;
    Water->AbstichGOK = v(3) * f;
    Water->ValueNN = v(4);
    Water->IsInWater = s->iValueDig > kInWaterDigits;
    Water->IsError = false;
    Water->update();
    if (!Water->IsInWater)
        PanelWater->setText(Strings::ProbeFellDry());
    else if (Water->Value >= Water->MaxValue && Water->MaxValue > 0)
        PanelWater->setText(Strings::ProbeFlooded());
    else
        PanelWater->clear();
}

void TMainForm::TraceDeviceInfo()
{
    Trace->TraceIt(3, svINFO, QStringLiteral("Version=%1 Status=%2").arg(KDL.MAIN.iVersion).arg(RecStatusToText(KDL.STATUS.iRecStatus)));
    Trace->TraceIt(5, svINFO, QStringLiteral("iRecStatus=%1 ErrStatus=%2 SenStatus=%3")
                                  .arg(IntToBinStrPad(KDL.STATUS.iRecStatus, 8), IntToBinStrPad(KDL.STATUS.iErrStatus, 8),
                                       IntToBinStrPad(KDL.STATUS.iSenStatus, 8)));
    Trace->TraceIt(5, svINFO, QStringLiteral("Flags=%1 RecNo=%2 AccNo=%3")
                                  .arg(IntToBinStrPad(KDL.STATUS.iFlags, 8))
                                  .arg(KDL.READ.iRecCount)
                                  .arg(KDL.READ.iAccCount));
    Trace->TraceIt(3, svINFO, QStringLiteral("Sensors=%1").arg(KDL.iNumOfSen));
    for (int i = 0; i < KDL.iNumOfSen && i < 8; ++i)
        if (const TSensor *s = KDL.Sen(i))
            Trace->TraceIt(3, svINFO, QStringLiteral("Sensor=%1 Range=%2 in Module=%3 #%4 ")
                                          .arg(SensorIDToName(s->iSensorID), s->GetBaseRangeStr(), TypeIDToModelCode(s->iTypeID))
                                          .arg(s->iSerialID));
}

void TMainForm::TraceRecordInfo()
{
    if (!IsConnected || KDL.STATUS.iRecStatus <= 1 || !(KDL.STATUS.iFlags & 0x01))
        return;
    Trace->TraceIt(3, svINFO, QStringLiteral("NumOfRec=%1 Free/Size=%2").arg(KDL.READ.iNumOfRec).arg(KDL.READ.iFreeOfRec));
    Trace->TraceIt(5, svINFO, QStringLiteral("First=%1 Last=%2")
                                  .arg(DevTimeText(KDL.Time.iFirst, KDL.IsUTC()), DevTimeText(KDL.Time.iLast, KDL.IsUTC())));
}

namespace {

void SetLabel(QWidget *aPage, const char *aName, const QString &aText, const QColor &aColor = Qt::black)
{
    auto *l = aPage->findChild<QLabel *>(QString::fromLatin1(aName));
    if (!l)
        return;
    l->setText(aText);
    QPalette p = l->palette();
    p.setColor(QPalette::WindowText, aColor);
    l->setPalette(p);
}

} // namespace

void TMainForm::UpdateStatusDisplay()
{
    const TStatusTexts t = StatusDisplayTexts(KDL, Files.MainDataReady());
    SetLabel(TabProbe, "LABEL_REC_STATUS", t.Rec.Text, t.Rec.Color);
    SetLabel(TabProbe, "LABEL_FLAG_STATUS", t.Flag.Text, t.Flag.Color);
    SetLabel(TabProbe, "LABEL_ERR_STATUS", t.Err.Text, t.Err.Color);
    const QColor teal(0x00, 0x80, 0x80);
    const QString now = DevTimeText(KDL.Time.iActual, KDL.IsUTC());
    SetLabel(TabRecord, "LabelSystime", now, teal);
    SetLabel(TabRecord, "LabelStatus", t.Rec.Text, RecStatusColor(KDL.STATUS.iRecStatus));
    if (CmdLine.IsAdmin) {
        SetLabel(TabRecord, "LabelAdminRecStatus", IntToBinStrPad(KDL.STATUS.iRecStatus, 8));
        SetLabel(TabRecord, "LabelAdminErrStatus", IntToBinStrPad(KDL.STATUS.iErrStatus, 8));
        SetLabel(TabRecord, "LabelAdminSenStatus", IntToBinStrPad(KDL.STATUS.iSenStatus, 8));
        SetLabel(TabRecord, "LabelAdminFlags", IntToBinStrPad(KDL.STATUS.iFlags, 8));
        SetLabel(TabRecord, "LabelRecNo", QString::number(KDL.READ.iRecCount));
        SetLabel(TabRecord, "LabelAccNo", QString::number(KDL.READ.iAccCount));
    }
}

void TMainForm::UpdateRecordPage()
{
    Pages->setTabVisible(Pages->indexOf(TabRecord), true);
    const TRecordPageTexts r = RecordPageTexts(KDL);
    if (KDL.STATUS.iRecStatus <= 1)
        return;
    SetLabel(TabRecord, "LabelUser", r.User);
    SetLabel(TabRecord, "LabelMemType", r.MemType);
    SetLabel(TabRecord, "LabelFree", r.Free + QLatin1Char(':'));
    SetLabel(TabRecord, "LabelNumOfRec", r.NumOfRec);
    SetLabel(TabRecord, "LabelFreeOfRec", r.FreeOfRec);
    SetLabel(TabRecord, "LabelTimeFirst", r.TimeFirst);
    SetLabel(TabRecord, "LabelTimeLast", r.TimeLast);
    SetLabel(TabRecord, "LabelRecIndex", r.RecIndex);
    SetLabel(TabRecord, "LabelV7x", r.V7x);
    if (!r.ControlTime.isEmpty())
        SetLabel(TabRecord, "LabelControlTime", r.ControlTime);
}

void TMainForm::UpdateLocationPage()
{
    const TLocationPageTexts l = LocationPageTexts(KDL);
    Pages->setTabVisible(Pages->indexOf(TabLocation), KDL.STATUS.iRecStatus >= 2);
    SetLabel(TabLocation, "LabelMPName", l.MPName);
    if (KDL.STATUS.iRecStatus < 2)
        return;
    SetLabel(TabLocation, "LabelRecName", l.RecName);
    SetLabel(TabLocation, "LabelTSName", l.TSName);
    SetLabel(TabLocation, "LabelIsTOCDefined", l.IsTOCDefined);
    SetLabel(TabLocation, "LabelMPDensity", l.MPDensity);
    SetLabel(TabLocation, "LabelMPAngle", l.MPAngle.Text, l.MPAngle.Color);
    SetLabel(TabLocation, "LabelGOK", l.GOK);
    SetLabel(TabLocation, "LabelROK", l.ROK);
    for (const char *name : {"LabelTOCInfotext", "CheckBoxTOCSection"})
        if (auto *w = TabLocation->findChild<QWidget *>(QString::fromLatin1(name)))
            w->setVisible(l.ShowTOC);
}

// ---- Alarm and control pages, the Plexa page, curve editing, tool bars
// from the environment, the datum sections of the log ------------------------

namespace {

// The alarm commands (activate, set, erase, output settings) are offered
// while connected; the page buttons follow their actions.
constexpr bool kAlarmCommandsOffered = true;
constexpr int kAlarmStatusBits = 0x30;
constexpr int kThresholdViewWidth = 300;

// A page button that stands for an action: it triggers it and follows its
// enabled state.
void BindButton(QPushButton *aButton, QAction *aAction)
{
    if (!aButton || !aAction)
        return;
    QObject::connect(aButton, &QPushButton::clicked, aAction, &QAction::trigger);
    QObject::connect(aAction, &QAction::changed, aButton, [aButton, aAction] { aButton->setEnabled(aAction->isEnabled()); });
    aButton->setEnabled(aAction->isEnabled());
}

} // namespace

void TMainForm::CreateStatePages()
{
    // Datum sections of the main log, for the table and the graph.
    TOCSectionList.FileLOG = &Files.MainLOG;
    GridDTA->fTOCSectionList = &TOCSectionList;
    Grp->fTOCSectionList = &TOCSectionList;

    // The recording page gets its sub-pages: the rows built so far become
    // the general page.
    TabRecAll = new QWidget;
    TabRecAll->setObjectName(QStringLiteral("TabRecAll"));
    TabRecAll->setLayout(TabRecord->layout());
    auto *recLayout = new QVBoxLayout(TabRecord);
    PagesRec = new QTabWidget(TabRecord);
    PagesRec->setObjectName(QStringLiteral("PagesRec"));
    recLayout->addWidget(PagesRec);
    PagesRec->addTab(TabRecAll, Strings::RecordAll());

    TabRecSen = new QWidget;
    TabRecSen->setObjectName(QStringLiteral("TabRecSen"));
    auto *senLayout = new QVBoxLayout(TabRecSen);
    senLayout->addWidget(new QLabel(Strings::RecordedSensors(), TabRecSen));
    ListBoxSenMask = new QListWidget(TabRecSen);
    ListBoxSenMask->setObjectName(QStringLiteral("ListBoxSenMask"));
    ListBoxSenMask->setSelectionMode(QAbstractItemView::NoSelection);
    senLayout->addWidget(ListBoxSenMask);
    PagesRec->addTab(TabRecSen, Strings::RecordSensors());

    TabRecCtrl = new QWidget;
    TabRecCtrl->setObjectName(QStringLiteral("TabRecCtrl"));
    auto *ctrlLayout = new QVBoxLayout(TabRecCtrl);
    auto *ctrlForm = new QFormLayout;
    auto *recName2 = new QLabel(TabRecCtrl);
    recName2->setObjectName(QStringLiteral("LabelRecName2"));
    recName2->setTextFormat(Qt::PlainText);
    ctrlForm->addRow(Strings::RecordingName(), recName2);
    auto *sysTime = new QLabel(TabRecCtrl);
    sysTime->setObjectName(QStringLiteral("LabelSysTimeCtrl"));
    ctrlForm->addRow(LangText("Gerätezeit:", "Device time:"), sysTime);
    ctrlLayout->addLayout(ctrlForm);
    ctrlLayout->addWidget(new QLabel(Strings::ControlJobs(), TabRecCtrl));
    GridCTRL = new TKVGridCTRL(TabRecCtrl);
    GridCTRL->setObjectName(QStringLiteral("GridCTRL"));
    GridCTRL->fTarget = &KDL;
    // Images by index: fixed interval, measurement table, -, -, running job.
    for (const char *icon : {"clock", "table", "clock", "table", "record"})
        fCtrlImages.push_back(ToolIcon(QString::fromLatin1(icon), Env->iColorGroup));
    GridCTRL->fImageList = &fCtrlImages;
    ctrlLayout->addWidget(GridCTRL, 1);
    PagesRec->addTab(TabRecCtrl, Strings::RecordControl());

    // Alarm pages: one per sensor channel, the alarm output page, and the
    // limits drawn beside them into the well.
    TabAlarm = new QWidget;
    TabAlarm->setObjectName(QStringLiteral("TabAlarm"));
    auto *alarmLayout = new QHBoxLayout(TabAlarm);
    PagesAlarm = new QTabWidget(TabAlarm);
    PagesAlarm->setObjectName(QStringLiteral("PagesAlarm"));
    alarmLayout->addWidget(PagesAlarm, 1);
    ThresholdView = new TKVThresholdView(TabAlarm);
    ThresholdView->setObjectName(QStringLiteral("ThresholdView"));
    ThresholdView->setFixedWidth(kThresholdViewWidth);
    // The limits' values stand in yellow on their black boxes, and the
    // captions of the alarm's mode in amber, which reads on the light ground.
    ThresholdView->fColorThrFont = QColor(0xFF, 0xFF, 0x00);
    ThresholdView->fColorThr = QColor(0xE0, 0x80, 0x00);
    alarmLayout->addWidget(ThresholdView);
    const auto later = [this](const QString &name, const QString &caption) {
        auto *a = new QAction(caption, this);
        a->setObjectName(name);
        a->setEnabled(false);
        fActions[name] = a;
        return a;
    };
    for (int i = 0; i < kMaxSensors; ++i) {
        auto *page = new QWidget;
        page->setObjectName(QStringLiteral("TabAlarmSN%1").arg(i));
        BuildAlarmPage(page, i);
        later(QStringLiteral("ActivateAlarmSN%1").arg(i), Strings::Activate());
        later(QStringLiteral("SetAlarmForSN%1").arg(i), Strings::SetAlarmLimits());
        later(QStringLiteral("EraseAlarmSN%1").arg(i), Strings::EraseAlarmLimits());
        BindButton(page->findChild<QPushButton *>(QStringLiteral("SN%1BtnThrActivate").arg(i)),
                   Action(QStringLiteral("ActivateAlarmSN%1").arg(i)));
        BindButton(page->findChild<QPushButton *>(QStringLiteral("SN%1BtnThrSet").arg(i)),
                   Action(QStringLiteral("SetAlarmForSN%1").arg(i)));
        BindButton(page->findChild<QPushButton *>(QStringLiteral("SN%1BtnThrErase").arg(i)),
                   Action(QStringLiteral("EraseAlarmSN%1").arg(i)));
        PagesAlarm->addTab(page, QString::number(i + 1));
    }
    TabAlarmOptions = new QWidget;
    TabAlarmOptions->setObjectName(QStringLiteral("TabAlarmOptions"));
    {
        auto *l = new QFormLayout(TabAlarmOptions);
        auto *port = new QLabel(TabAlarmOptions);
        port->setObjectName(QStringLiteral("LabelAlarmPortOption"));
        l->addRow(Strings::AlarmOutput(), port);
        auto *b = new QPushButton(Strings::AlarmOutputSettings(), TabAlarmOptions);
        b->setObjectName(QStringLiteral("BtnAlarmPortOptions"));
        BindButton(b, later(QStringLiteral("SetAlarmPortOptions"), Strings::AlarmOutputSettings()));
        l->addRow(QString(), b);
    }
    PagesAlarm->addTab(TabAlarmOptions, QStringLiteral("&") + Strings::AlarmOptions());
    Pages->insertTab(Pages->indexOf(TabGraph), TabAlarm, Strings::AlarmTab());
    Pages->setTabVisible(Pages->indexOf(TabAlarm), false);
    auto *gotoAlarm = new QAction(Strings::AlarmTab(), this);
    gotoAlarm->setObjectName(QStringLiteral("GotoAlarm"));
    fActions[gotoAlarm->objectName()] = gotoAlarm;
    connect(gotoAlarm, &QAction::triggered, this, [this] {
        if (Pages->isTabVisible(Pages->indexOf(TabAlarm)))
            Pages->setCurrentWidget(TabAlarm);
    });

    // The banner over the pages while an alarm is set off.
    PanelAlarmStatus = new QLabel(Strings::AlarmStatusBanner(), centralWidget());
    PanelAlarmStatus->setObjectName(QStringLiteral("PanelAlarmStatus"));
    PanelAlarmStatus->setAlignment(Qt::AlignCenter);
    PanelAlarmStatus->setStyleSheet(QStringLiteral("background: #FF0000; color: white; font-weight: bold; padding: 4px;"));
    PanelAlarmStatus->hide();
    if (auto *central = qobject_cast<QVBoxLayout *>(centralWidget()->layout()))
        central->insertWidget(central->indexOf(Pages), PanelAlarmStatus);

    // The datum sections, listed for administrators on the measuring-point page.
    if (CmdLine.IsAdmin) {
        AdminListBoxTOC = new QListWidget(TabLocation);
        AdminListBoxTOC->setObjectName(QStringLiteral("AdminListBoxTOC"));
        if (auto *form = qobject_cast<QFormLayout *>(TabLocation->layout()))
            form->addRow(Strings::DatumSections(), AdminListBoxTOC);
    }

    // Curve editing and the help line of the graph page.
    GraphEditDlg = new TGraphEditDlgForm(this);
    connect(Action("GraphEdit"), &QAction::triggered, this, [this] { GraphEditExecute(); });
    connect(ListBoxGrp, &QListWidget::itemDoubleClicked, this, [this] {
        if (Action("GraphEdit")->isEnabled())
            GraphEditExecute();
    });
    auto *showInfos = new QAction(LangText("&Hilfezeile", "&Help line"), this);
    showInfos->setObjectName(QStringLiteral("ShowInfos"));
    showInfos->setIcon(ToolIcon(QStringLiteral("info"), Env->iColorGroup));
    showInfos->setShortcut(QKeySequence(QStringLiteral("F1")));
    showInfos->setCheckable(true);
    showInfos->setChecked(IsShowInfo);
    fActions[showInfos->objectName()] = showInfos;
    addAction(showInfos);
    if (auto *menu = menuBar()->findChild<QMenu *>(QStringLiteral("MenuGraph"))) {
        menu->addSeparator();
        menu->addAction(showInfos);
    }
    connect(showInfos, &QAction::triggered, this, [this](bool on) {
        IsShowInfo = on;
        SaveToRegistry();
        if (Pages->isVisible())
            ShowGraphInfoPanel(IsShowInfo);
    });
    PanelGrpInfo = new QLabel(Strings::GraphInfo());
    PanelGrpInfo->setObjectName(QStringLiteral("PanelGrpInfo"));
    PanelGrpInfo->setSizePolicy(QSizePolicy::Preferred, QSizePolicy::Fixed);
    PanelGrpInfo->setTextFormat(Qt::PlainText);
    PanelGrpInfo->setStyleSheet(QStringLiteral("background: #FFFFE1; border: 1px solid #808080; padding: 3px;"));
    PanelGrpInfo->hide();
    connect(Pages, &QTabWidget::currentChanged, this, [this] { ShowGraphInfoPanel(IsShowInfo); });
    CreateToolBars();
}

void TMainForm::CreateToolBars()
{
    const auto fill = [this](QToolBar *bar, TToolBarFamily family, int size) {
        bar->setIconSize(QSize(size, size));
        bar->setMovable(false);
        bar->setToolButtonStyle(family == TToolBarFamily::Main ? Qt::ToolButtonTextUnderIcon : Qt::ToolButtonIconOnly);
        for (const QString &name : ToolBarActions(family)) {
            if (name == QLatin1String("-"))
                bar->addSeparator();
            else if (QAction *a = Action(name))
                bar->addAction(a);
        }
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
            fill(bar, family, sizes[k % sizes.size()]);
        }
    };
    make(this, TToolBarFamily::Main);

    // The graph page's bars stand around the graph and its list, each in a
    // frame of its own that takes tool bars on its four sides.
    auto *split = TabGraph->findChild<QSplitter *>();
    if (!split)
        return;
    fGraphFrame = new QMainWindow(TabGraph);
    fGraphFrame->setObjectName(QStringLiteral("GraphFrame"));
    fGraphFrame->setWindowFlags(Qt::Widget);
    auto *body = new QWidget;
    auto *bodyLayout = new QVBoxLayout(body);
    bodyLayout->setContentsMargins(0, 0, 0, 0);
    TabGraph->layout()->removeWidget(split);
    bodyLayout->addWidget(split, 1);
    bodyLayout->addWidget(PanelGrpInfo);
    fGraphFrame->setCentralWidget(body);
    TabGraph->layout()->addWidget(fGraphFrame);
    fGraphListFrame = new QMainWindow;
    fGraphListFrame->setObjectName(QStringLiteral("GraphListFrame"));
    fGraphListFrame->setWindowFlags(Qt::Widget);
    split->replaceWidget(split->indexOf(ListBoxGrp), fGraphListFrame);
    fGraphListFrame->setCentralWidget(ListBoxGrp);
    make(fGraphFrame, TToolBarFamily::Graph);
    make(fGraphListFrame, TToolBarFamily::GraphList);
}

namespace {

Qt::ToolBarArea ToArea(TToolBarSide aSide)
{
    switch (aSide) {
    case TToolBarSide::Left: return Qt::LeftToolBarArea;
    case TToolBarSide::Right: return Qt::RightToolBarArea;
    case TToolBarSide::Bottom: return Qt::BottomToolBarArea;
    case TToolBarSide::Top: break;
    }
    return Qt::TopToolBarArea;
}

} // namespace

void TMainForm::ArrangeMainToolBar()
{
    // The actions take the icons of the environment's colour group.
    const auto recolour = [this](const ActionDef &d) {
        if (QAction *a = Action(QString::fromLatin1(d.name)))
            a->setIcon(ToolIcon(QString::fromLatin1(d.icon), Env->iColorGroup));
    };
    for (const ActionDef &d : kActionDefs)
        recolour(d);
    for (const ActionDef &d : kGraphActionDefs)
        recolour(d);
    if (QAction *a = Action("ShowInfos"))
        a->setIcon(ToolIcon(QStringLiteral("info"), Env->iColorGroup));
    const QString shown = ShownToolBar(TToolBarFamily::Main, Env->iMainToolBarSize, Env->iColorGroup);
    const std::optional<TToolBarSide> side = ToolBarSide(Env->iMainToolBarPos);
    for (const QString &name : ToolBarNames(TToolBarFamily::Main)) {
        QToolBar *bar = fToolBars[name];
        bar->hide();
        if (side)
            addToolBar(ToArea(*side), bar);
    }
    if (!shown.isEmpty())
        fToolBars[shown]->show();
}

void TMainForm::ArrangeGraphToolBars()
{
    const auto arrange = [this](QMainWindow *owner, TToolBarFamily family, int size, int position) {
        if (!owner)
            return;
        const QString shown = ShownToolBar(family, size, Env->iColorGroup);
        const std::optional<TToolBarSide> side = ToolBarSide(position);
        for (const QString &name : ToolBarNames(family)) {
            QToolBar *bar = fToolBars[name];
            bar->hide();
            if (side)
                owner->addToolBar(ToArea(*side), bar);
        }
        if (!shown.isEmpty())
            fToolBars[shown]->show();
    };
    arrange(fGraphFrame, TToolBarFamily::Graph, Env->iGraphToolBarSize, Env->iGraphToolBarPos);
    arrange(fGraphListFrame, TToolBarFamily::GraphList, Env->iGraphListBarSize, Env->iGraphListBarPos);
}

void TMainForm::ShowGraphInfoPanel(bool aShow)
{
    // Called with every live value: only a change touches the layout.
    const bool show = aShow && IsConnected && Pages->isVisible() && Pages->isTabVisible(Pages->indexOf(TabGraph));
    if (PanelGrpInfo->isHidden() == show)
        PanelGrpInfo->setVisible(show);
}

void TMainForm::ReadTOCSectionList()
{
    TOCSectionList.Clear();
    GridDTA->fTOCSection = OptXml.IsTOCSection();
    const QString log = Files.MainLOG.Path();
    if (OptXml.IsTOCSection() && !log.isEmpty() && QFileInfo::exists(log)) {
        try {
            TOCSectionList.ReadFromFile(TKVPointFiles::kLogItemSize);
        } catch (const std::exception &e) {
            TOCSectionList.Clear();
            Log->LogIt(svWARNING, QStringLiteral("Datum sections of %1 not read: %2").arg(log, QString::fromLocal8Bit(e.what())));
        }
    }
    if (AdminListBoxTOC) {
        QStringList lines;
        TOCSectionList.ListToStrings(lines);
        AdminListBoxTOC->clear();
        AdminListBoxTOC->addItems(lines);
    }
}

void TMainForm::UpdatePagesAfterQuery()
{
    Pages->setTabVisible(Pages->indexOf(TabAlarm), false);
    PanelAlarmStatus->hide();
    PagesRec->setCurrentWidget(TabRecAll);
    UpdateControlPage();
    if (KDL.STATUS.iRecStatus > 3 && KDL.UseAlarmOption()) {
        Pages->setTabVisible(Pages->indexOf(TabAlarm), true);
        UpdateAlarmPages();
        PagesAlarm->setCurrentIndex(0);
    }
    // The well with the limits belongs to level probes, not to the Plexa line.
    ThresholdView->setVisible(PrsExist && !KDL.IsPlexa());
    ReadTOCSectionList();
    ShowGraphInfoPanel(IsShowInfo);
}

void TMainForm::UpdatePagesAfterValue()
{
    if (auto *l = TabRecCtrl->findChild<QLabel *>(QStringLiteral("LabelSysTimeCtrl"))) {
        l->setText(DevTimeText(KDL.Time.iActual, KDL.IsUTC()));
        l->setStyleSheet(QStringLiteral("color: #008080;"));
    }
    if (KDL.UseAlarmOption() && Pages->isTabVisible(Pages->indexOf(TabAlarm)))
        UpdateAlarmPages();
    ShowGraphInfoPanel(IsShowInfo);
}

void TMainForm::UpdateControlPage()
{
    if (!IsConnected)
        return;
    const TControlPageTexts t = ControlPageTexts(KDL);
    GridCTRL->setRowCount(std::min<int>(KDL.READ.iNumOfCtrl, kMaxCtrl) + 2);
    GridCTRL->Refresh();
    SetLabel(TabRecCtrl, "LabelRecName2", t.RecName);
    SetLabel(TabLocation, "LabelRecName", t.RecName);
    if (t.SetsControlTime)
        SetLabel(TabRecord, "LabelControlTime", t.ControlTime);
    ListBoxSenMask->clear();
    for (const auto &[name, recorded] : t.Sensors) {
        auto *item = new QListWidgetItem(name, ListBoxSenMask);
        item->setFlags(Qt::ItemIsEnabled);
        item->setCheckState(recorded ? Qt::Checked : Qt::Unchecked);
    }
}

void TMainForm::UpdateAlarmPages()
{
    if (!IsConnected)
        return;
    PanelAlarmStatus->setVisible(KDL.IsAnyAlarmActive());
    const int n = std::min<int>(KDL.iNumOfSen, kMaxSensors);
    const int prsDecimals = OptionsValDlg->DecimalsOfSensorID(kSenLevel);
    for (int i = 0; i < n; ++i) {
        TSensor *s = KDL.Sen(i);
        QWidget *page = PagesAlarm->findChild<QWidget *>(QStringLiteral("TabAlarmSN%1").arg(i));
        if (!s || !page)
            continue;
        const int index = PagesAlarm->indexOf(page);
        PagesAlarm->setTabVisible(index, true);
        const TAlarmPageTexts t = AlarmPageTexts(KDL, i, OptionsValDlg->DecimalsOfSensorID(s->iSensorID), prsDecimals);
        bool complete = true;
        for (const char *name : kAlarmPageActions)
            complete = complete && Action(QString::fromLatin1(name) + QString::number(i));
        if (!complete || !FillAlarmPage(page, i, t)) {
            PagesAlarm->setTabText(index, QStringLiteral("ERROR"));
            continue;
        }
        PagesAlarm->setTabText(index, t.Caption);
        Action(QStringLiteral("ActivateAlarmSN%1").arg(i))->setEnabled(kAlarmCommandsOffered && t.AnyDefined);
        Action(QStringLiteral("EraseAlarmSN%1").arg(i))->setEnabled(kAlarmCommandsOffered && t.AnyDefined);
        Action(QStringLiteral("SetAlarmForSN%1").arg(i))->setEnabled(kAlarmCommandsOffered);
    }
    for (int k = n; k < kMaxSensors; ++k)
        if (QWidget *page = PagesAlarm->findChild<QWidget *>(QStringLiteral("TabAlarmSN%1").arg(k)))
            PagesAlarm->setTabVisible(PagesAlarm->indexOf(page), false);
    PagesAlarm->setTabText(PagesAlarm->indexOf(TabAlarmOptions), QStringLiteral("&") + Strings::AlarmOptions());
    SetLabel(TabAlarmOptions, "LabelAlarmPortOption", AlarmPortOptionText(KDL.READ.ALARM.Mode, KDL.READ.ALARM.PulseWidth));
    Action(QStringLiteral("SetAlarmPortOptions"))->setEnabled(kAlarmCommandsOffered && KDL.UseAlarmOption());

    // The well with the pressure sensor's limits.
    TKVThresholdView *v = ThresholdView;
    TSensor *p = PrsExist ? KDL.Sen(PrsSensor) : nullptr;
    if (!p || KDL.IsPlexa())
        return;
    v->fExistPrs = true;
    if (p->iValueDig >= kNoValueDigits) {
        v->fIsError = true;
        v->update();
        return;
    }
    const auto val = [p](uint8_t mode) { return p->DigitValToOutputVal(p->iValueDig, mode); };
    v->fIsTOCDefined = KDL.IsTOCDefined();
    v->fMaxValue = v->fIsTOCDefined
                       ? val(0) + val(2)
                       : 1.5 * p->DigitValToOutputVal(uint16_t(std::min<uint32_t>(p->iDigitsMax, kNoValueDigits - 1)), 0);
    v->fUnitID = p->READ.OUTPUT.iUnitID;
    v->fComma = prsDecimals;
    v->fIsROKDefined = KDL.IsROKDefined();
    v->fIsGOKDefined = KDL.IsGOKDefined();
    v->fROK = KDL.READ.INFO.iROK;
    v->fGOK = KDL.READ.INFO.iGOK;
    v->fValue = val(0);
    v->fAbstichROK = val(2);
    v->fAbstichGOK = val(3);
    v->fValueNN = val(4);
    v->fIsInWater = p->iValueDig > 4;
    v->fIsError = false;
    const TSensorAlarmSet &a = p->READ.ALARM;
    v->fIsLowDefined = a.bIsLowDefined;
    v->fIsHighDefined = a.bIsHighDefined;
    v->fIsLowEnabled = a.bIsLowEnabled;
    v->fIsHighEnabled = a.bIsHighEnabled;
    const double low = p->BaseValToUnitVal(p->READ.OUTPUT.iUnitID, a.iLow);
    const double high = p->BaseValToUnitVal(p->READ.OUTPUT.iUnitID, a.iHigh);
    switch (a.iModeID) {
    case 2: v->fThrLowROK = low; v->fThrHighROK = high; break;
    case 3: v->fThrLowGOK = low; v->fThrHighGOK = high; break;
    case 4: v->fThrLowNN = low; v->fThrHighNN = high; break;
    default: v->fThrLow = low; v->fThrHigh = high; break;
    }
    v->fThrMode = a.iModeID;
    v->update();
}

void TMainForm::WireAlarmButtons()
{
    // The row's datum or normalisation button and its settings button stand
    // for the channel's actions and follow their enabled state.
    for (int i = 0; i < kMaxSensors; ++i) {
        const bool level = KDL.Sen(i) && IsPressureRow(KDL.Sen(i)->iSensorID);
        BindButton(TabProbe->findChild<QPushButton *>(QStringLiteral("BUTTON_MODE_%1").arg(i)),
                   Action(level ? QStringLiteral("SetModeTOC") : QStringLiteral("SetModeREL%1").arg(i)));
        BindButton(TabProbe->findChild<QPushButton *>(QStringLiteral("BUTTON_OPTIONS_%1").arg(i)),
                   Action(QStringLiteral("OptionsSen%1").arg(i)));
    }
    for (int i = 0; i < kMaxSensors; ++i) {
        auto *b = TabProbe->findChild<QPushButton *>(QStringLiteral("PROBE_ALARM_SPDBTN_%1").arg(i));
        if (!b)
            continue;
        b->setEnabled(KDL.STATUS.iRecStatus > 3);
        connect(b, &QPushButton::clicked, this, [this, i] {
            Action("GotoAlarm")->trigger();
            if (QWidget *page = PagesAlarm->findChild<QWidget *>(QStringLiteral("TabAlarmSN%1").arg(i)))
                PagesAlarm->setCurrentWidget(page);
        });
    }
}

void TMainForm::BuildPlexaProbePage()
{
    PanelProbe->setFixedWidth(kPlexaPanelWidth);
    const TKVProbeColumn column = LayoutPlexaColumn(KDL, 10, 10);
    PlaceProbeColumn(PanelProbe, column, QString::fromLatin1(kValueFont), 9);
    BuildPlexaValueArea(TabProbe, KDL, Env->iColorGroup, QString::fromLatin1(kValueFont));
    PanelProbe->setFixedHeight(std::max(column.Bottom + 10, TabProbe->height()));
    PanelProbe->lower();
    WireAlarmButtons();
}

void TMainForm::UpdatePlexaProbeValues()
{
    if (!IsConnected || !KDL.IsPlexa())
        return;
    // The second panel of an analog input shown as depth to water holds the datum.
    for (int i = 0; i < KDL.iNumOfSen && i < kMaxSensors; ++i) {
        const TSensor *s = KDL.Sen(i);
        if (!s || PlexaSecondMode(*s) == 1)
            continue;
        if (auto *l = TabProbe->findChild<QLabel *>(QStringLiteral("PROBE_VAL_%1_SEN_1").arg(i)))
            l->setText(SensorValueText(KDL, i, PlexaSecondMode(*s)));
    }
}

void TMainForm::GraphEditExecute()
{
    const int k = ListBoxGrp->currentRow();
    TKVGraphElemKVL *e = KDL.GRAPHIC.MainItem(k);
    if (!e)
        return;
    ReleaseGraphHotKeys();
    GraphEditDlg->Data = *e;
    GraphEditDlg->Sensor = KDL.Sen(e->iSensorIdx);
    const int result = OnGraphEdit ? OnGraphEdit(*GraphEditDlg) : GraphEditDlg->ShowModal();
    if (result == mrOk) {
        if (TSensor *s = ProbeGraph::TakeEditedGraphElement(*Grp, KDL, *ListBoxGrp, k, GraphEditDlg->Data,
                                                            Files.MainDTA.Path(), false)) {
            Grp->update();
            ListBoxGrp->viewport()->update();
            SaveGraphListToXml();
            if (GraphEditDlg->CheckBoxAsDefault->isChecked())
                ProbeGraph::SaveGraphElementDefault(*s, GraphEditDlg->Data, *Log);
        }
    }
    if (Pages->currentWidget() == TabGraph && IsGraphView && isActiveWindow())
        RegisterGraphHotKeys();
}

// ---- recording and device commands ----------------------------------------

namespace {

// Reply time-outs of the command jobs.
constexpr int kCmdReplyMs = 2000;
constexpr int kEraseReplyMs = 15000;
constexpr int kRecordCredit = 3, kControlCredit = 3;
constexpr int kJobRecord = 3, kJobControl = 4, kJobControlClear = 5;
constexpr int kJobRecErase = 20, kJobRecSuspend = 21, kJobRecStart = 22;
constexpr int kTraceLevelProgram = 3;
constexpr int32_t kUnitMetre = 36;

QString TxtProgramming() { return LangText("ACHTUNG! Datenlogger wird programmiert, bitte warten ...", "ATTENTION! Data logger is being programmed, please wait ..."); }
QString TxtProgrammed() { return LangText("Sonde erfolgreich programmiert, bitte warten ...", "Probe programmed successfully, please wait ..."); }
QString TxtErasing() { return LangText(QString::fromUtf8("ACHTUNG! Sonde wird gelöscht, bitte warten ..."), "ATTENTION! Probe is being erased, please wait ..."); }
QString TxtErased() { return LangText(QString::fromUtf8("Sonde erfolgreich gelöscht, bitte warten ..."), "Probe erased successfully, please wait ..."); }
QString TxtStatusProgramming() { return LangText("Datenlogger wird programmiert, bitte warten ...", "Programming data logger, please wait ..."); }
QString TxtStatusErasing() { return LangText(QString::fromUtf8("Aufzeichnung und Daten werden gelöscht, bitte warten ..."), "Deleting recording and data, please wait ..."); }
QString TxtStatusResuming() { return LangText("Aufzeichnung wird fortgesetzt, bitte warten ...", "Resuming recording, please wait ..."); }
QString TxtStatusPausing() { return LangText("Aufzeichnung wird pausiert, bitte warten ...", "Pausing recording, please wait ..."); }
QString TxtStatusControl() { return LangText("Steueraufgabe wird gespeichert ..", "Saving control task .."); }
QString TxtStatusControlClear() { return LangText(QString::fromUtf8("Anstehende Steueraufgaben werden gelöscht!"), "Pending control tasks will be deleted!"); }
QString TxtEraseWarning()
{
    return LangText(QString::fromUtf8("Alle enthaltenen Messdaten und die\r\nProgrammierdaten werden gelöscht.\r\n\r\n"
                                      "Wollen Sie den Datenlogger wirklich löschen?"),
                    "All contained measurement data and the\r\nprogramming data will be deleted.\r\n\r\nDo you really "
                    "want to delete the data logger?");
}
QString TxtEraseQuestion()
{
    return LangText(QString::fromUtf8("Bitte prüfen Sie, ob alle benötigten Daten ausgelesen wurden,\r\nda gelöschte "
                                      "Daten nicht wiederhergestellt werden können.\r\n\r\nWollen Sie den Datenlogger "
                                      "jetzt löschen?"),
                    "Please check whether all required data has been read,\r\nsince deleted data cannot be "
                    "recovered.\r\n\r\nDo you want to delete the data logger now?");
}
QString TxtPauseWarning()
{
    return LangText("Die laufende Aufzeichnung wird pausiert\r\nund kann zu einem\r\nspäteren Zeitpunkt fortgesetzt "
                    "werden.\r\n\r\nAufzeichnung jetzt pausieren?",
                    "The current recording will be paused\r\nand can be resumed at a\r\nlater time.\r\n\r\nPause "
                    "recording now?");
}
QString TxtControlEraseWarning()
{
    return LangText(QString::fromUtf8("Alle anstehenden Steueraufgaben werden gelöscht\r\nund die Aufzeichnung "
                                      "pausiert\r\nAufgaben jetzt löschen?"),
                    "All pending control tasks will be deleted\r\nand the recording paused\r\nDelete tasks now?");
}
QString TxtProgrammingFailed() { return LangText(QString::fromUtf8("Programmierung konnte nicht durchgeführt werden!"), "Programming could not be performed!"); }
QString TxtIntervalFailed() { return LangText(QString::fromUtf8("Der Messtakt konnte nicht geändert werden!"), "The measurement interval could not be changed!"); }

// What a command job's result reports: the trace line of a failure, its
// message box (empty: none), the log line of a success (empty: none).
struct TCmdResultTexts {
    QString FailTrace, FailMessage, OkLog;
};
TCmdResultTexts CmdResultTexts(int aJob)
{
    switch (aJob) {
    case 10: return {QStringLiteral("Set TOC mode failed"), LangText("Abstich konnte nicht gespeichert werden", "Datum could not be saved"), {}};
    case 11: return {QStringLiteral("Read TOC data failed"), {}, {}};
    case 20: return {QStringLiteral("Erase record data failed"), LangText(QString::fromUtf8("Datenlogger-Sonde konnte nicht gelöscht werden"), "Data logger probe could not be deleted"), QStringLiteral("Probe memory erased.")};
    case 21: return {QStringLiteral("Suspend recording failed"), LangText("Aufzeichnung konnte nicht pausiert werden", "Recording could not be paused"), QStringLiteral("Recording suspended.")};
    case 22: return {QStringLiteral("Start recording failed"), LangText("Aufzeichnung konnte nicht gestartet werden", "Recording could not be started"), {}};
    case 23: return {QStringLiteral("Write location data failed"), LangText(QString::fromUtf8("Messstellendaten konnten nicht geändert werden"), "Measurement point data could not be changed"), {}};
    case 24: return {QStringLiteral("Read location data failed"), {}, {}};
    case 27: return {QStringLiteral("Activating alarm function failed"), LangText("Alarmfunktion konnte nicht aktiviert werden.", "Alarm function could not be activated."), QStringLiteral("Alarm function activated")};
    case 28: return {QStringLiteral("Deactivating alarm function failed"), LangText("Alarmfunktion konnte nicht deaktiviert werden.", "Alarm function could not be deactivated."), QStringLiteral("Alarm function deactivated")};
    case 29: return {QStringLiteral("CmdPB action failed"), {}, QStringLiteral("Alarm function reset")};
    case 30: return {QStringLiteral("Changing alarm port presets failed"), LangText(QString::fromUtf8("Einstellungen Alarmausgang konnten nicht geändert werden."), "Alarm output settings could not be changed."), QStringLiteral("Alarm output settings were changed")};
    case 40: return {QStringLiteral("Saving user text failed"), LangText("Logbuchtext konnte nicht gespeichert werden", "Log text could not be saved"), {}};
    default: return {QStringLiteral("CmdPB action failed"), {}, {}};
    }
}

QString NowText(const QString &aFormat) { return QDateTime::currentDateTime().toString(aFormat); }

} // namespace

void TMainForm::CreateRecordingCommands()
{
    Attach(RecordPB, kRecordCredit);
    Attach(ControlPB, kControlCredit);
    Attach(CmdPB, 0); // a command has no second try
    RecordPB.Target = &KDL;
    ControlPB.Target = &KDL;

    // The receiver and the action timer reach these actions too; only the
    // running one reacts.
    const auto chain = [this](std::function<void(TKVDetect *)> &event, uint8_t what) {
        event = [previous = event, this, what](TKVDetect *d) {
            if (previous)
                previous(d);
            for (TKVAction *a : std::initializer_list<TKVAction *>{&RecordPB, &ControlPB, &CmdPB})
                a->ExeHandler(what);
        };
    };
    chain(DetectPkt.OnRsComPkt, kEvPacket);
    chain(DetectPkt.OnRsComACK, kEvAck);
    chain(DetectPkt.OnRsComNAK, kEvNak);
    connect(&TimAction, &QTimer::timeout, this, [this] {
        for (TKVAction *a : std::initializer_list<TKVAction *>{&CmdPB, &RecordPB, &ControlPB})
            a->ExeHandler(kEvTimer);
    });

    const auto command = [this](int aReplyMs) {
        CmdPB.DelayTime = aReplyMs;
        CmdPB.Start();
    };
    Exec.OnRecord = [this](TKVExecPBB *, int32_t, int32_t) {
        Trace->TraceIt(kTraceLevelJobs, svINFO, QStringLiteral("Entering ExecRecord"));
        RecordPB.DoReset = true;
        RecordPB.User = OptEnv.UserWord();
        RecordPB.Start();
        ShowStatusBarText(TxtStatusProgramming());
    };
    Exec.OnControl = [this](TKVExecPBB *, int32_t, int32_t) {
        Trace->TraceIt(kTraceLevelJobs, svINFO, QStringLiteral("Entering ExecControl"));
        DisableAll();
        if (Pages->currentWidget() == TabGraph)
            Pages->setCurrentWidget(TabProbe);
        ControlPB.User = OptEnv.UserWord();
        ControlPB.Start();
        ShowStatusBarText(TxtStatusControl());
    };
    Exec.OnControlClear = [this, command](TKVExecPBB *, int32_t, int32_t) {
        MakeCmdPBB(SPkt, PBB::kCmdCtrlPrepare);
        command(kCmdReplyMs);
        ShowStatusBarText(TxtStatusControlClear());
    };
    Exec.OnRecErase = [this, command](TKVExecPBB *, int32_t, int32_t) {
        Trace->TraceIt(kTraceLevelJobs, svINFO, QStringLiteral("Entering ExecRecErase"));
        GreyStatusDisplay();
        MakeCmdPBB(SPkt, PBB::kCmdErase);
        command(kEraseReplyMs);
        ShowStatusBarText(TxtStatusErasing());
    };
    Exec.OnRecSuspend = [this, command](TKVExecPBB *, int32_t, int32_t) {
        Trace->TraceIt(kTraceLevelJobs, svINFO, QStringLiteral("Entering ExecRecSuspend"));
        GreyStatusDisplay();
        MakeRecSuspendPBB(SPkt, OptEnv.UserWord());
        command(kCmdReplyMs);
        ShowStatusBarText(TxtStatusPausing());
    };
    Exec.OnRecStart = [this, command](TKVExecPBB *, int32_t aStartAt, int32_t) {
        Trace->TraceIt(kTraceLevelJobs, svINFO, QStringLiteral("Entering ExecRecStart"));
        GreyStatusDisplay();
        MakeRecStartPBB(SPkt, OptEnv.UserWord(), uint32_t(aStartAt));
        command(kCmdReplyMs);
        ShowStatusBarText(TxtStatusResuming());
    };
    RecordPB.OnActionOK = [this](TKVAction *, int, int) { RecordPBActionOK(); };
    RecordPB.OnActionError = [this](TKVAction *, int, int) { RecordPBActionError(); };
    ControlPB.OnActionOK = [this](TKVAction *, int, int) { ControlPBActionOK(); };
    ControlPB.OnActionError = [this](TKVAction *, int, int) { ControlPBActionError(); };
    ControlPB.OnActionReset = [this](TKVAction *, int, int) { Trace->TraceIt(1, svINFO, QStringLiteral("ControlPB RESET")); };
    CmdPB.OnActionOK = [this](TKVAction *, int, int) { CmdPBActionOK(); };
    CmdPB.OnActionError = [this](TKVAction *, int, int) { CmdPBActionError(); };
    CmdPB.OnActionReset = [this](TKVAction *, int, int) { Trace->TraceIt(1, svINFO, QStringLiteral("CmdPB RESET")); };
    ValuePB.OnActionOK = [this, previous = ValuePB.OnActionOK](TKVAction *a, int step, int info) {
        if (DropPollFollowUps) {
            DropPollFollowUps = false;
            Exec.SignalOK();
            return;
        }
        if (previous)
            previous(a, step, info);
    };
    ValuePB.OnActionError = [this, previous = ValuePB.OnActionError](TKVAction *a, int step, int info) {
        DropPollFollowUps = false;
        if (previous)
            previous(a, step, info);
    };
    // The banner stays until the probe has been queried again.
    const auto hideBanner = [this](auto &event) {
        event = [this, previous = event](TKVAction *a, int step, int info) {
            PanelAttention->hide();
            ActivityPanel->hide();
            if (previous)
                previous(a, step, info);
        };
    };
    hideBanner(QueryPB.OnActionOK);
    hideBanner(QueryPB.OnActionError);

    PanelAttention = new QLabel(centralWidget());
    PanelAttention->setObjectName(QStringLiteral("PanelAttention"));
    PanelAttention->setAlignment(Qt::AlignCenter);
    PanelAttention->setAutoFillBackground(true);
    PanelAttention->setMargin(8);
    QFont bannerFont = PanelAttention->font();
    bannerFont.setPointSize(12);
    bannerFont.setBold(true);
    PanelAttention->setFont(bannerFont);
    if (auto *layout = qobject_cast<QVBoxLayout *>(centralWidget()->layout()))
        layout->insertWidget(0, PanelAttention);
    PanelAttention->hide();
    auto *activity = new QProgressBar(this);
    activity->setObjectName(QStringLiteral("ActivityPanel"));
    activity->setRange(0, 0); // busy indicator
    activity->setMaximumWidth(120);
    activity->setTextVisible(false);
    statusBar()->addPermanentWidget(activity);
    ActivityPanel = activity;
    ActivityPanel->hide();

    RecordDlg = new TRecordDlgForm(this);
    ControlDlg = new TControlDlgForm(this);
    StartDlg = new TStartDlgForm(this);
    RecordDlg->OnMessage = ControlDlg->OnMessage = [this](const QString &t, TMsgDlgType k, TMsgDlgButtons b) {
        return Message(t, k, b);
    };

    Action("RecWrite")->setShortcut(QKeySequence(Qt::Key_F3));
    Action("RecErase")->setShortcut(QKeySequence(Qt::CTRL | Qt::Key_Delete));
    auto *manager = new QAction(LangText("Messtabellen &Manager ...", "Measurement table &manager ..."), this);
    manager->setObjectName(QStringLiteral("MesTableManager"));
    manager->setIcon(ToolIcon(QStringLiteral("table"), Env->iColorGroup));
    fActions[manager->objectName()] = manager;
    if (auto *menu = menuBar()->findChild<QMenu *>(QStringLiteral("MenuRecord")))
        menu->addAction(manager);
    const std::pair<const char *, void (TMainForm::*)()> handlers[] = {
        {"RecWrite", &TMainForm::RecWriteExecute},           {"RecErase", &TMainForm::RecEraseExecute},
        {"RecPause", &TMainForm::RecPauseExecute},           {"RecStart", &TMainForm::RecStartExecute},
        {"RecControlNew", &TMainForm::RecControlNewExecute}, {"RecControlErase", &TMainForm::RecControlEraseExecute},
        {"MesTableManager", &TMainForm::MesTableManagerExecute}};
    for (const auto &[name, handler] : handlers)
        connect(Action(QString::fromLatin1(name)), &QAction::triggered, this, [this, h = handler] { (this->*h)(); });
}

void TMainForm::ShowAttention(const QString &aText, bool aSuccess)
{
    QPalette p = PanelAttention->palette();
    p.setColor(QPalette::Window, aSuccess ? QColor(0x00, 0xFF, 0x00) : QColor(0xFF, 0x00, 0x00));
    p.setColor(QPalette::WindowText, aSuccess ? Qt::black : Qt::white);
    PanelAttention->setPalette(p);
    PanelAttention->setText(aText);
    PanelAttention->show();
}

void TMainForm::GreyStatusDisplay()
{
    for (const char *name : {"LABEL_REC_STATUS", "LABEL_FLAG_STATUS", "LABEL_ERR_STATUS"})
        if (auto *l = TabProbe->findChild<QLabel *>(QString::fromLatin1(name))) {
            QPalette p = l->palette();
            p.setColor(QPalette::WindowText, Qt::gray);
            l->setPalette(p);
        }
}

void TMainForm::ResumePollingAfterDecline()
{
    Exec.UnLock();
    if (!ValuePB.Enabled) {
        Exec.Insert(kJobWakeUp);
        Exec.Insert(kJobValue);
    }
}

void TMainForm::QueuePollOnce()
{
    for (int i = 0; i < Exec.NumOfItem; ++i)
        if (const int what = Exec.Items[size_t((Exec.OutPtr + i) % kExecQueueSize)].What;
            what == kJobValue || what == kJobQuery) // a query queues the value read itself
            return;
    Exec.Insert(kJobValue);
}

void TMainForm::RecWriteExecute()
{
    if (!IsConnected)
        return;
    Exec.Flush();
    Exec.Lock();
    const int warned = OnWarnSystime ? OnWarnSystime() : TKVWarnSystime(this).Execute();
    if (warned != mrYes) {
        ResumePollingAfterDecline();
        return;
    }
    RecordDlg->Target = &KDL;
    RecordDlg->SetupPath = Env->sPathSetup;
    RecordDlg->DataRoot = sPrjPath;
    if (OnCommandDialog)
        OnCommandDialog(RecordDlg);
    if (RecordDlg->ShowModal() != mrOk) {
        ResumePollingAfterDecline();
        return;
    }
    Trace->TraceIt(kTraceLevelProgram, svINFO, QStringLiteral("Try to program datalogger for recording"));
    ShowAttention(TxtProgramming(), false);
    ShowStatusBarText(TxtStatusProgramming());
    ActivityPanel->show();
    IsActionPending = true;
    Exec.UnLock();
    for (int job : {kJobWakeUp, kJobWakeUp, kJobWakeUp, kJobRecord, kJobQuery})
        Exec.Insert(job);
    DisableAll();
    ClaimRunningPoll();
    GreyStatusDisplay();
    IsFirstContact = true;
}

void TMainForm::RecEraseExecute()
{
    if (!IsConnected)
        return;
    Exec.Flush();
    Exec.Lock();
    if (Message(TxtEraseWarning(), mtWarning, {mbYes, mbNo, mbCancel}) != mrYes ||
        Message(TxtEraseQuestion(), mtConfirmation, {mbYes, mbNo, mbCancel}) != mrYes) {
        ResumePollingAfterDecline();
        return;
    }
    ShowAttention(TxtErasing(), false);
    ShowStatusBarText(TxtStatusErasing());
    Exec.UnLock();
    for (int job : {kJobWakeUp, kJobRecErase, kJobWakeUp, kJobWakeUp, kJobQuery})
        Exec.Insert(job);
    DisableAll();
    ClaimRunningPoll();
    GreyStatusDisplay();
}

void TMainForm::RecPauseExecute()
{
    if (!IsConnected)
        return;
    Exec.Flush();
    Exec.Lock();
    if (Message(TxtPauseWarning(), mtWarning, {mbYes, mbNo, mbCancel}) != mrYes) {
        ResumePollingAfterDecline();
        return;
    }
    Exec.UnLock();
    for (int job : {kJobWakeUp, kJobWakeUp, kJobRecSuspend})
        Exec.Insert(job);
    DisableAll();
    ClaimRunningPoll();
    GreyStatusDisplay();
}

void TMainForm::RecStartExecute()
{
    if (!IsConnected)
        return;
    Exec.Flush();
    Exec.Lock();
    StartDlg->Target = &KDL;
    if (OnCommandDialog)
        OnCommandDialog(StartDlg);
    if (StartDlg->ShowModal() != mrOk) {
        ResumePollingAfterDecline();
        return;
    }
    ResumeStart = StartDlg->Start;
    Exec.UnLock();
    Exec.Insert(kJobWakeUp);
    Exec.Insert(kJobWakeUp);
    Exec.Insert(kJobRecStart, int32_t(ResumeStart));
    Exec.Insert(kJobValue);
    DisableAll();
    ClaimRunningPoll();
    GreyStatusDisplay();
}

void TMainForm::RecControlNewExecute()
{
    if (!IsConnected)
        return;
    Exec.Flush();
    Exec.Lock();
    ControlDlg->Target = &KDL;
    ControlDlg->SetupPath = Env->sPathSetup;
    if (OnCommandDialog)
        OnCommandDialog(ControlDlg);
    if (ControlDlg->ShowModal() != mrOk) {
        ResumePollingAfterDecline();
        return;
    }
    Exec.UnLock();
    Exec.Insert(kJobControl);
    Exec.Insert(kJobQuery);
    DisableAll();
    ClaimRunningPoll();
}

void TMainForm::RecControlEraseExecute()
{
    if (!IsConnected)
        return;
    Exec.Flush();
    Exec.Lock();
    if (Message(TxtControlEraseWarning(), mtWarning, {mbYes, mbNo, mbCancel}) != mrYes) {
        ResumePollingAfterDecline();
        return;
    }
    Exec.UnLock();
    Exec.Insert(kJobWakeUp);
    Exec.Insert(kJobControlClear);
    DisableAll();
    ClaimRunningPoll();
    GreyStatusDisplay();
}

void TMainForm::MesTableManagerExecute()
{
    TMesTableManagerDlgForm manager(this);
    manager.SetupPath = Env->sPathSetup;
    if (OnCommandDialog)
        OnCommandDialog(&manager);
    manager.ShowModal();
}

void TMainForm::RecordPBActionOK()
{
    ShowAttention(TxtProgrammed(), true);
    QApplication::restoreOverrideCursor();
    const TTargetData &w = KDL.WRITE;
    const QString fmt = QStringLiteral("dd.MM.yy HH:mm:ss");
    const auto height = [](const char *label, int32_t value, uint8_t unit) {
        if (unit == 0)
            return QString::fromLatin1(label) + QStringLiteral(" n.def. ");
        return QString::fromLatin1(label) + QString::asprintf(" = %.2fm ", ValFromBaseUnit(kUnitMetre, ValToBaseUnit(unit, value)));
    };
    const uint32_t start = w.CTRL[0].Start;
    Log->LogIt(svINFO, QStringLiteral("Programmed for recording [%1/%2/%3,Sys=%4,Start=%5, %6, %7, %8")
                           .arg(w.INFO.sTSName, w.INFO.sMPName, objectName(), NowText(fmt),
                                start == 0 ? NowText(fmt) : DevTimeText(start, (w.iOptions & 0x04u) != 0, fmt),
                                SecondsToDurationStr(int32_t(w.CTRL[0].DELTA)), height("GND", w.INFO.iGOK, w.INFO.iGOKUnit),
                                height("TOC", w.INFO.iROK, w.INFO.iROKUnit)));
    ShowStatusBarText(QString());
    Exec.SignalOK();
}

void TMainForm::RecordPBActionError()
{
    PanelAttention->hide();
    ActivityPanel->hide();
    IsActionPending = false;
    QApplication::restoreOverrideCursor();
    Log->LogIt(svERROR, QStringLiteral("Programming failed"));
    ShowStatusBarText(QString());
    Message(TxtProgrammingFailed(), mtError, {mbOK});
    Exec.SignalOK();
}

void TMainForm::ControlPBActionOK()
{
    QApplication::restoreOverrideCursor();
    const TCtrl &c = KDL.WRITE.CTRL[0];
    const QString fmt = QStringLiteral("dd.MM.yy-HH:mm:ss");
    const bool utc = KDL.IsUTC();
    Log->LogIt(svINFO, QStringLiteral("Interval changed [Interval=%1, Start=%2 Stop=%3]")
                           .arg(SecondsToDurationStr(int32_t(c.DELTA)),
                                c.Start == 0 ? NowText(fmt) : DevTimeText(c.Start, utc, fmt),
                                c.Stop == kCtrlOpenEnd ? QStringLiteral("never") : DevTimeText(c.Stop, utc, fmt)));
    if (KDL.READ.iActiveCtrl < kMaxCtrl)
        KDL.READ.CTRL[KDL.READ.iActiveCtrl].DELTA = c.DELTA;
    UpdateRecordPage();
    ShowStatusBarText(QString());
    Exec.SignalOK();
}

void TMainForm::ControlPBActionError()
{
    QApplication::restoreOverrideCursor();
    Log->LogIt(svERROR, QStringLiteral("Set recording interval failed"));
    ShowStatusBarText(QString());
    Message(TxtIntervalFailed(), mtError, {mbOK});
    Exec.SignalOK();
}

namespace {
// Command jobs whose results belong to the sensor, alarm, measurement-point
// and log-text commands.
bool IsSettingsCommand(int aJob)
{
    return aJob == 10 || aJob == 11 || aJob == 23 || aJob == 24 || (aJob >= 27 && aJob <= 30) || aJob == 40;
}
} // namespace

void TMainForm::CmdPBActionOK()
{
    if (IsSettingsCommand(Exec.Actual.What)) {
        SettingsCmdOK();
        return;
    }
    Trace->TraceIt(kTraceLevelJobs, svINFO, QStringLiteral("OK"));
    QApplication::restoreOverrideCursor();
    const int job = Exec.Actual.What;
    const TCmdResultTexts t = CmdResultTexts(job);
    if (job == kJobRecErase)
        ShowAttention(TxtErased(), true);
    if (job == kJobRecStart)
        Log->LogIt(svINFO, QStringLiteral("Recording started [%1]")
                               .arg(ResumeStart == 0 ? NowText(QStringLiteral("dd.MM.yy-HH:mm:ss"))
                                                     : DevTimeText(ResumeStart, KDL.IsUTC(), QStringLiteral("dd.MM.yy-HH:mm:ss"))));
    else if (!t.OkLog.isEmpty())
        Log->LogIt(svINFO, t.OkLog);
    Exec.SignalOK();
    Exec.UnLock();
    QueuePollOnce();
}

void TMainForm::CmdPBActionError()
{
    if (IsSettingsCommand(Exec.Actual.What)) {
        SettingsCmdError();
        return;
    }
    PanelAttention->hide();
    QApplication::restoreOverrideCursor();
    const TCmdResultTexts t = CmdResultTexts(Exec.Actual.What);
    Trace->TraceIt(1, svINFO, t.FailTrace);
    if (!t.FailMessage.isEmpty())
        Message(t.FailMessage, mtError, {mbOK});
    Exec.SignalOK();
    Exec.Insert(kJobDelay, 0, kPollPauseMs);
    Exec.Insert(kJobWakeUp);
    Exec.Insert(kJobWakeUp);
    QueuePollOnce();
}

// ---- Sensor settings, normalisation, alarms, measurement point, log text and
// clock: the commands, their jobs and their results ------------------------

namespace {

constexpr int kJobCalcWrite = 10, kJobCalcRead = 11, kJobWriteSenOpt = 14, kJobReadSenOpt = 15;
constexpr int kJobRecInfoWrite = 23, kJobRecInfoRead = 24, kJobAlarmWrite = 25, kJobAlarmRead = 26;
constexpr int kJobAlarmOn = 27, kJobAlarmOff = 28, kJobAlarmReset = 29, kJobAlarmPreset = 30;
constexpr int kJobUserText = 40, kJobRtc = 43;
constexpr int kCmdTimeoutMs = 2000;
constexpr int kUserTextTimeoutMs = 2500;
constexpr int kRecStatusWithRecording = 3;
constexpr uint8_t kUnitPascal = 16;
constexpr uint8_t kCalcUnitMM = 33;
constexpr uint8_t kAlarmFlagsOn = 12; // bits 2 (low) and 3 (high)
constexpr int kSettingsCredit = 3;
constexpr uint32_t kClockReadTo = 0x7FFFFFFF;

QString TextSavingSettings() { return LangText("Einstellungen werden gespeichert ..", "Saving settings .."); }
QString TextSavingAlarm() {
    return LangText(" Einstellungen der Alarmfunktion werden gespeichert ..", " Saving alarm function settings ..");
}
QString TextAskActivate() {
    return LangText("Alarmfunktion für Pegelmessung aktivieren?", "Activate alarm function for level measurement?");
}
QString TextAskDeactivate() {
    return LangText("Alarmfunktion für Pegelmessung deaktivieren?", "Deactivate alarm function for level measurement?");
}
QString TextAskErase() {
    return LangText("Die Alarmfunktion dieses Sensors wird gelöscht.\r\n\r\nAlarmfunktion jetzt löschen?",
                    "The alarm function of this sensor will be deleted.\r\n\r\nDelete the alarm function now?");
}
QString TextSettingsNotSaved() {
    return LangText("Die Einstellungen konnten nicht\r\nvollständig gespeichert werden.",
                    "The settings could not\r\nbe saved completely.");
}
QString TextSavingDatum() { return LangText("Abstichwerte werden gespeichert ..", "Saving datum values .."); }
QString TextSavingLocation() {
    return LangText("Daten der Messstelle werden gespeichert ..", "Saving measurement point data ..");
}
QString TextSavingLogEntry() { return LangText("Protokolleintrag wird gespeichert ..", "Saving log entry .."); }
QString TextNoPresentPressure() {
    return LangText("Der Drucksensor liefert zurzeit keinen Messwert.\r\nDer Abstich kann erst gesetzt werden, "
                    "wenn ein Messwert vorliegt.",
                    "The pressure sensor has no present value.\r\nThe datum can only be set once a value is "
                    "measured.");
}
QString TextLogPrompt() {
    return LangText("Bitte geben Sie den Text ein, der in der Sonde gespeichert werden soll (max 24 Zeichen).",
                    "Please enter the text to be saved in the probe (max. 24 characters).");
}
QString TextRtcFailed() {
    return LangText("Die RTC Anpassung konnte nicht durchgeführt werden.", "The RTC adjustment could not be performed.");
}

// Texts of a failed command: trace line (English) and message ("" none).
struct TCmdFailure {
    int Job;
    const char *Trace;
    const char *German, *English;
};
const TCmdFailure kCmdFailures[] = {
    {kJobCalcWrite, "Set TOC mode failed", "Abstich konnte nicht gespeichert werden", "Datum could not be saved"},
    {kJobCalcRead, "Read TOC data failed", "", ""},
    {kJobRecInfoWrite, "Write location data failed", "Die Daten der Messstelle konnten nicht geändert werden",
     "Measurement point data could not be changed"},
    {kJobRecInfoRead, "Read location data failed", "", ""},
    {kJobAlarmOn, "Activating alarm function failed", "Die Alarmfunktion konnte nicht aktiviert werden.",
     "Alarm function could not be activated."},
    {kJobAlarmOff, "Deactivating alarm function failed", "Die Alarmfunktion konnte nicht deaktiviert werden.",
     "Alarm function could not be deactivated."},
    {kJobAlarmPreset, "Changing alarm port presets failed",
     "Die Einstellungen des Alarmausgangs konnten nicht geändert werden.", "Alarm output settings could not be changed."},
    {kJobUserText, "Saving user text failed", "Der Protokolltext konnte nicht gespeichert werden",
     "Log text could not be saved"},
};

QString LocationText(const char *aFormat, const char *aUndefined, int32_t aValue, uint8_t aUnit) {
    return aUnit == 0 ? QString::fromLatin1(aUndefined)
                      : QString::asprintf(aFormat, ValFromBaseUnit(36, ValToBaseUnit(aUnit, aValue)));
}

} // namespace

void TMainForm::CreateSettingsDialogs()
{
    SetSensorThrDlg = new TSetSensorThrDlgForm(this);
    AlarmPortOptionsDlg = new TAlarmPortOptionsDlgForm(this);
    EditMPDataDlg = new TEditMPDataDlgForm(this);
    ModeSenSelectDlg = new TModeSenSelectDlgForm(this);
    OptionsSenDlg = new TOptionsSenDlgForm(this);
    OptionsSenAIDlg = new TOptionsSenAIDlgForm(this);
    OptionsSenSelectDlg = new TOptionsSenSelectDlgForm(OptionsSenDlg, OptionsSenAIDlg, this);
    OptionsEnvDlg = new TOptionsEnvDlgForm(this);
    TxtInputDlg = new TTxtInputDlgForm(TextLogPrompt(), this);
    SetSensorThrDlg->OnMessage = [this](const QString &t, TMsgDlgType ty, TMsgDlgButtons b) { return Message(t, ty, b); };
    AlarmPortOptionsDlg->OnMessage = SetSensorThrDlg->OnMessage;
    OptionsEnvDlg->OnMessage = SetSensorThrDlg->OnMessage;
    ModeSenSelectDlg->OnWarnTOC = [this] { return OnWarnTOC ? OnWarnTOC() : TKVWarnTOC().Execute(); };
    ModeSenSelectDlg->OnEditTOC = [this](double &m) {
        if (OnEditTOC)
            return OnEditTOC(m);
        TKVEditTOC toc;
        const bool ok = toc.Execute();
        m = toc.Value;
        return ok;
    };
    ModeSenSelectDlg->OnEditREL = [this](uint8_t id, uint8_t unit, bool ai, const QString &au, double &v) {
        return OnEditREL ? OnEditREL(id, unit, ai, au, v) : TKVEditREL().Execute(id, unit, ai, au, v);
    };
    OptionsSenSelectDlg->OnSensorDialog = nullptr;
    const auto menu = [this](const char *name, std::function<void()> f) {
        connect(Action(QString::fromLatin1(name)), &QAction::triggered, this, [f] { f(); });
    };
    menu("SetModeTOC", [this] { SetModeTOCExecute(); });
    menu("SetLocation", [this] { SetLocationExecute(); });
    menu("WriteTxt", [this] { WriteTxtExecute(); });
    menu("RecRTC", [this] { RecRTCExecute(); });
    menu("OptionsSenGlobal", [this] { OptionsSenGlobalExecute(); });
    menu("ModeSenGlobal", [this] { ModeSenGlobalExecute(); });
    menu("OptionsEnv", [this] { OptionsEnvExecute(); });
    menu("OptionsSen", [this] { OptionsSenExecute(Action("OptionsSen")->data().toInt()); });
    // The alarm families and the alarm output command, looked up by name
    // like the other channel families.
    const auto ensure = [this](const QString &name) {
        QAction *a = Action(name);
        if (!a) {
            a = new QAction(this);
            a->setObjectName(name);
            a->setVisible(false);
            fActions[name] = a;
        }
        return a;
    };
    connect(ensure(QStringLiteral("SetAlarmPortOptions")), &QAction::triggered, this, [this] { SetAlarmPortOptions(); });
    connect(GridDTA->horizontalHeader(), &QHeaderView::sectionClicked, this, [this](int aCol) { GridDTAMouseUp(aCol); });
    for (int i = 0; i < 8; ++i) {
        const QString n = QString::number(i);
        const auto family = [&](const char *name, std::function<void()> f) {
            connect(ensure(QString::fromLatin1(name) + n), &QAction::triggered, this, [f] { f(); });
        };
        family("OptionsSen", [this, i] { OptionsSenExecute(i); });
        family("SetModeREL", [this, i] { SetModeRELExecute(i); });
        family("ChangeMode", [this, i] { ChangeModeExecute(i); });
        family("SetAlarmForSN", [this, i] { SetAlarmForSNx(i); });
        family("ActivateAlarmSN", [this, i] { ActivateAlarmSNx(i); });
        family("EraseAlarmSN", [this, i] { EraseAlarmSNx(i); });
    }
}

void TMainForm::WireSettingsLink()
{
    Attach(CmdPB, 0);
    Attach(WriteSenOptPB, kSettingsCredit);
    Attach(ReadSenOptPB, kSettingsCredit);
    Attach(WriteAlarmPB, kSettingsCredit);
    Attach(ReadAlarmPB, kSettingsCredit);
    WriteSenOptPB.Target = &KDL;
    ReadSenOptPB.Target = &KDL;
    WriteAlarmPB.LimnTarget = &KDL;
    ReadAlarmPB.LimnTarget = &KDL;
    // The link's events reach these actions too (the command action is fed by
    // the recording commands' chain); only the running one reacts.
    const std::initializer_list<TKVAction *> actions{&ReadAlarmPB, &WriteAlarmPB, &ReadSenOptPB, &WriteSenOptPB};
    const std::vector<TKVAction *> all(actions);
    const auto chain = [all](std::function<void(TKVDetect *)> &slot, uint8_t what) {
        auto before = slot;
        slot = [before, all, what](TKVDetect *d) {
            if (before)
                before(d);
            for (TKVAction *a : all)
                a->ExeHandler(what);
        };
    };
    chain(DetectPkt.OnRsComPkt, kEvPacket);
    chain(DetectPkt.OnRsComACK, kEvAck);
    chain(DetectPkt.OnRsComNAK, kEvNak);
    connect(&TimAction, &QTimer::timeout, this, [all] {
        for (TKVAction *a : all)
            a->ExeHandler(kEvTimer);
    });

    const auto trace = [this](const char *text) { Trace->TraceIt(kTraceLevelJobs, svINFO, QString::fromLatin1(text)); };
    Exec.OnCalcWrite = [this, trace](TKVExecPBB *, int32_t, int32_t aDelay) {
        trace("Entering ExecCalcWrite");
        // The present pressure in Pa goes with the datum.
        TSensor *s = KDL.Sen(PrsSensor);
        const double pa =
            s ? ConvertUnit(s->iSensorUnitID, kUnitPascal, s->DigitValToSensorVal(s->iValueDig)) : 0.0;
        MakeCalcWritePBB(SPkt, false, OptEnv.UserWord(), int32_t(std::trunc(std::isfinite(pa) ? pa : 0.0)), aDelay,
                         kUnitPascal, kCalcUnitMM, uint8_t(std::max(0, PrsSensor)));
        StartCmd(kCmdTimeoutMs, QString());
    };
    Exec.OnCalcRead = [this, trace](TKVExecPBB *, int32_t, int32_t aDelay) {
        trace("Entering ExecCalcRead");
        MakeCalcReadPBB(SPkt, uint8_t(std::clamp(aDelay, 0, 7)));
        StartCmd(kCmdTimeoutMs, QString());
    };
    Exec.OnWriteSenOpt = [this](TKVExecPBB *, int32_t, int32_t) {
        WriteSenOptPB.User = OptEnv.UserWord();
        WriteSenOptPB.Start();
    };
    Exec.OnReadSenOpt = [this](TKVExecPBB *, int32_t, int32_t) { ReadSenOptPB.Start(); };
    Exec.OnRecInfoWrite = [this, trace](TKVExecPBB *, int32_t, int32_t) {
        trace("Entering ExecRecInfoWrite");
        const TInfo &w = KDL.WRITE.INFO;
        MakeRecInfoWritePBB(SPkt, OptEnv.UserWord(), w.iGOKUnit, w.sMPName, w.sTSName, uint16_t(w.iAngle),
                            uint32_t(w.iMediaDensity), w.iROK, w.iGOK, w.iROKUnit);
        StartCmd(kCmdTimeoutMs, QString());
    };
    Exec.OnRecInfoRead = [this, trace](TKVExecPBB *, int32_t, int32_t) {
        trace("Entering ExecRecInfoRead");
        MakeCmdPBB(SPkt, PBB::kCmdLocationRead);
        StartCmd(kCmdTimeoutMs, QString());
    };
    Exec.OnAlarmWrite = [this, trace](TKVExecPBB *, int32_t, int32_t) {
        trace("Entering ExecAlarmWrite");
        WriteAlarmPB.User = OptEnv.UserWord();
        WriteAlarmPB.SenIndex = SetSensorThrDlg->iSenIndex;
        WriteAlarmPB.EnableNow = SetSensorThrDlg->bActivate;
        WriteAlarmPB.Start();
    };
    Exec.OnAlarmRead = [this, trace](TKVExecPBB *, int32_t, int32_t) {
        trace("Entering ExecAlarmRead");
        ReadAlarmPB.Start();
    };
    const auto onOff = [this](int32_t aChn, bool aOn) {
        MakeAlarmOnOffPBB(SPkt, OptEnv.UserWord(), uint8_t(std::clamp(aChn, 0, 7)), aOn, aOn);
    };
    Exec.OnAlarmOn = [this, trace, onOff](TKVExecPBB *, int32_t, int32_t, int32_t aParam) {
        trace("Entering ExecAlarmOn");
        onOff(aParam, true);
        StartCmd(kCmdTimeoutMs, LangText(" Alarmfunktion wird aktiviert, bitte warten ...",
                                         " Activating alarm function, please wait ..."));
    };
    Exec.OnAlarmOff = [this, trace, onOff](TKVExecPBB *, int32_t, int32_t, int32_t aParam) {
        trace("Entering ExecAlarmOff");
        onOff(aParam, false);
        StartCmd(kCmdTimeoutMs, LangText(" Alarmfunktion wird deaktiviert, bitte warten ...",
                                         " Deactivating alarm function, please wait ..."));
    };
    Exec.OnAlarmReset = [this, trace](TKVExecPBB *, int32_t, int32_t, int32_t aParam) {
        trace("Entering ExecAlarmReset");
        MakeAlarmResetPBB(SPkt, OptEnv.UserWord(), uint8_t(std::clamp(aParam, 0, 7)));
        StartCmd(kCmdTimeoutMs, LangText(" Alarmfunktion wird gelöscht, bitte warten ...",
                                         " Deleting alarm function, please wait ..."));
    };
    Exec.OnAlarmPreset = [this, trace](TKVExecPBB *, int32_t, int32_t) {
        trace("Entering ExecAlarmPreset");
        MakeAlarmPresetPBB(SPkt, OptEnv.UserWord(), uint8_t(KDL.WRITE.ALARM.Mode), uint32_t(KDL.WRITE.ALARM.PulseWidth));
        StartCmd(kCmdTimeoutMs, LangText(" Einstellungen des Alarmausgangs werden geändert, bitte warten ...",
                                         " Changing alarm output settings, please wait ..."));
    };
    Exec.OnUserText = [this, trace](TKVExecPBB *, int32_t, int32_t) {
        trace("Entering ExecUserText");
        const QString text = TxtInputDlg->EditTxt->text();
        Trace->TraceIt(3, svINFO, QStringLiteral("Try to save user text \"%1\"").arg(text));
        MakeUserTextPBB(SPkt, OptEnv.UserWord(), text);
        StartCmd(kUserTextTimeoutMs, TextSavingLogEntry());
    };
    Exec.OnRtc = [this](TKVExecPBB *, int32_t, int32_t) { ExecRtc(); };

    WriteSenOptPB.OnActionOK = [this](TKVAction *, int, int) { Exec.SignalOK(); };
    WriteSenOptPB.OnActionError = [this](TKVAction *, int, int) {
        Message(TextSettingsNotSaved(), mtError, {mbOK});
        Exec.SignalOK();
        Exec.Insert(kJobDelay, 0, kPollPauseMs);
        Exec.Insert(kJobValue);
    };
    ReadSenOptPB.OnActionOK = [this](TKVAction *, int, int) { ReadSenOptPBActionOK(); };
    ReadSenOptPB.OnActionError = [this](TKVAction *, int, int) {
        Exec.SignalOK();
        Exec.UnLock();
        Exec.Insert(kJobValue);
    };
    WriteAlarmPB.OnActionOK = [this](TKVAction *, int, int) {
        Log->LogIt(svINFO, QStringLiteral("Set alarm function of sensor %1").arg(WriteAlarmPB.SenIndex));
        ShowStatusBarText(QString());
        Exec.SignalOK();
    };
    WriteAlarmPB.OnActionError = [this](TKVAction *, int, int) {
        Log->LogIt(svERROR, QStringLiteral("Set alarm function of sensor %1 failed").arg(WriteAlarmPB.SenIndex));
        ShowStatusBarText(QString());
        Exec.SignalOK();
    };
    WriteAlarmPB.OnActionReset = [this](TKVAction *, int, int) {
        Trace->TraceIt(1, svINFO, QStringLiteral("WriteAlarmPB RESET"));
    };
    ReadAlarmPB.OnActionOK = [this](TKVAction *, int, int) {
        ShowStatusBarText(QString());
        Exec.SignalOK();
        RefreshSensorViews();
    };
    ReadAlarmPB.OnActionError = [this](TKVAction *, int, int) {
        ShowStatusBarText(QString());
        Exec.SignalOK();
    };
    ReadAlarmPB.OnActionReset = [this](TKVAction *, int, int) {
        Trace->TraceIt(1, svINFO, QStringLiteral("ReadAlarmPB RESET"));
    };
}

void TMainForm::StartCmd(int aTimeoutMs, const QString &aStatus)
{
    CmdPB.DelayTime = aTimeoutMs;
    CmdPB.Start();
    if (!aStatus.isEmpty())
        ShowStatusBarText(aStatus);
}

bool TMainForm::ShowSettingsDialog(QDialog &aDialog)
{
    if (OnSettingsDialog)
        return OnSettingsDialog(aDialog);
    return static_cast<TKVDialogForm &>(aDialog).ShowModal() == mrOk;
}

void TMainForm::QueueSensorOptions(std::initializer_list<int> aWakeUps)
{
    Exec.Flush();
    for (int job : aWakeUps)
        Exec.Insert(job);
    Exec.Insert(kJobWriteSenOpt);
    Exec.Insert(kJobReadSenOpt);
    DisableAll();
    ShowStatusBarText(TextSavingSettings());
}

void TMainForm::RefreshSensorViews()
{
    KDL.ConvertSensorPARAMToOUTPUT();
    UpdateProbeValues();
    UpdateLocationPage();
    UpdateWellPicture();
    UpdateTablePage();
    UpdateGraphPage(true);
}

void TMainForm::OptionsSenExecute(int aChn)
{
    TSensor *s = KDL.Sen(aChn);
    if (!IsConnected || !s || aChn >= KDL.iNumOfSen)
        return;
    const bool save = KDL.STATUS.iRecStatus > kRecStatusWithRecording;
    bool toProbe = false;
    if (s->IsAI()) {
        // The dialog edits a copy; the sensor takes it only after OK.
        TSensor work = *s;
        OptionsSenAIDlg->pSensor = &work;
        OptionsSenAIDlg->bSaveAvailable = save;
        OptionsSenAIDlg->Prepare();
        const bool ok = ShowSettingsDialog(*OptionsSenAIDlg);
        if (ok && OnSettingsDialog)
            OptionsSenAIDlg->Apply();
        OptionsSenAIDlg->pSensor = nullptr;
        if (!ok)
            return;
        // Only what the dialog edits: the live values went on meanwhile.
        s->READ.ALIAS = work.READ.ALIAS;
        s->READ.OUTPUT = work.READ.OUTPUT;
        s->WRITE = work.WRITE;
        toProbe = save && OptionsSenAIDlg->CheckBoxSave->isChecked();
        if (!toProbe)
            s->READ.ALIAS = s->WRITE.ALIAS;
    } else {
        OptionsSenDlg->fSensorID = s->iSensorID;
        OptionsSenDlg->fUnitID = s->READ.OUTPUT.iUnitID;
        OptionsSenDlg->bSaveAvailable = save;
        OptionsSenDlg->EditAlias->setText(s->READ.ALIAS.sAlias);
        OptionsSenDlg->EditComma->setValue(s->READ.OUTPUT.iPrec);
        OptionsSenDlg->Prepare();
        if (!ShowSettingsDialog(*OptionsSenDlg))
            return;
        if (OnSettingsDialog)
            OptionsSenDlg->TakeUnit();
        s->WRITE.OUTPUT.iUnitID = OptionsSenDlg->fUnitID;
        s->WRITE.OUTPUT.iPrec = uint8_t(OptionsSenDlg->EditComma->value());
        s->WRITE.ALIAS.sAlias = OptionsSenDlg->EditAlias->text();
        s->READ.ALIAS.sAlias = s->WRITE.ALIAS.sAlias;
        s->WRITE.ALIAS.bIsChanged = true;
        toProbe = save && OptionsSenDlg->CheckSave->isChecked();
        if (!toProbe) {
            s->READ.ALIAS = s->WRITE.ALIAS;
            s->READ.OUTPUT = s->WRITE.OUTPUT;
        }
    }
    if (toProbe) {
        QueueSensorOptions({});
        return;
    }
    RefreshSensorViews();
    UpdateLogPage();
}

void TMainForm::OptionsSenGlobalExecute()
{
    if (!IsConnected)
        return;
    OptionsSenSelectDlg->pTarget = &KDL;
    OptionsSenSelectDlg->Prepare();
    if (!ShowSettingsDialog(*OptionsSenSelectDlg))
        return;
    if (OnSettingsDialog)
        OptionsSenSelectDlg->Commit();
    if (KDL.STATUS.iRecStatus > kRecStatusWithRecording && OptionsSenSelectDlg->CheckSave->isChecked()) {
        QueueSensorOptions({});
        return;
    }
    // The pending sets become the active ones; the alarm and calculation
    // sets were copied from the active ones and stay as the probe gave them.
    for (int i = 0; i < KDL.iNumOfSen; ++i)
        if (TSensor *s = KDL.Sen(i)) {
            s->READ.ALIAS = s->WRITE.ALIAS;
            s->READ.OUTPUT = s->WRITE.OUTPUT;
        }
    RefreshSensorViews();
    UpdateLogPage();
}

void TMainForm::ModeSenGlobalExecute()
{
    if (!IsConnected)
        return;
    ModeSenSelectDlg->pTarget = &KDL;
    ModeSenSelectDlg->Prepare();
    if (!ShowSettingsDialog(*ModeSenSelectDlg))
        return;
    if (OnSettingsDialog)
        ModeSenSelectDlg->Commit();
    Exec.UnLock();
    QueueSensorOptions({kJobWakeUp, kJobWakeUp});
}

void TMainForm::SetModeRELExecute(int aChn)
{
    TSensor *s = KDL.Sen(aChn);
    if (!IsConnected || !s)
        return;
    Exec.Lock();
    Exec.Flush();
    bool ok = false;
    if (s->IsAI_asAbstich()) {
        double metres = 0;
        if (ModeSenSelectDlg->OnWarnTOC() && ModeSenSelectDlg->OnEditTOC(metres)) {
            SetAnalogDatum(s->WRITE, metres);
            ok = true;
        }
    } else {
        const uint8_t out = s->READ.OUTPUT.iUnitID;
        double value = s->IsAI() ? s->READ.PARAM.dParamONEbase : s->BaseValToUnitVal(out, s->READ.PARAM.dParamONEbase);
        if (ModeSenSelectDlg->OnEditREL(s->iSensorID, out, s->IsAI(), s->READ.ALIAS.sAliasUnit, value)) {
            SetNormalisationZero(*s, s->WRITE, value);
            ok = true;
        }
    }
    if (!ok) {
        ResumePollingAfterDecline();
        return;
    }
    s->WRITE.CALC.bIsChanged = true;
    Exec.UnLock();
    QueueSensorOptions({});
}

void TMainForm::ChangeModeExecute(int aChn)
{
    TSensor *s = KDL.Sen(aChn);
    if (!s || aChn >= int(ModeIDSen.size()))
        return;
    ModeIDSen[size_t(aChn)] = KDL.GetNextModeID(aChn, uint8_t(ModeIDSen[size_t(aChn)]));
    s->READ.OUTPUT.iModeID = uint8_t(ModeIDSen[size_t(aChn)]);
    KDL.ConvertSensorPARAMToOUTPUT();
    UpdateProbeValues();
}

// A click on a measurement column's header shows that column in the next
// mode its channel allows; the probe page keeps its own mode.
void TMainForm::GridDTAMouseUp(int aCol)
{
    if (aCol < 0 || aCol >= GridDTA->ColCount())
        return;
    TKVPadListItem &c = *GridDTA->PadList[size_t(aCol)];
    if (!c.pSensor || c.iSenChn < 0 || !c.OUTPUT)
        return;
    c.OUTPUT->iModeID = KDL.GetNextModeID(c.iSenChn, c.OUTPUT->iModeID);
    GridDTA->UpdatePadListOUTPUTandPARAMSelf();
    GridDTA->viewport()->update();
    GridDTA->horizontalHeader()->viewport()->update();
}

void TMainForm::SetAlarmForSNx(int aChn)
{
    TSensor *s = KDL.Sen(aChn);
    if (!IsConnected || !s)
        return;
    Exec.Flush();
    Exec.Lock();
    s->READ.ALARM.iUnitID = s->READ.OUTPUT.iUnitID;
    SetSensorThrDlg->pTarget = &KDL;
    SetSensorThrDlg->pSensor = s;
    SetSensorThrDlg->iSenIndex = aChn;
    // The decimals the display options give the sensor's quantity; other
    // quantities keep what the wizard had.
    switch (s->iSensorID) {
    case 16: case 17: case 32: SetSensorThrDlg->iComma = OptionsValDlg->CommaPrs; break;
    case 48: SetSensorThrDlg->iComma = OptionsValDlg->CommaTmp; break;
    case 64: SetSensorThrDlg->iComma = OptionsValDlg->CommaCnd; break;
    case 80: SetSensorThrDlg->iComma = OptionsValDlg->CommaPhV; break;
    case 96: SetSensorThrDlg->iComma = OptionsValDlg->CommaRdx; break;
    case 224: case 225: SetSensorThrDlg->iComma = OptionsValDlg->CommaAmp; break;
    case 232: SetSensorThrDlg->iComma = OptionsValDlg->CommaVlt; break;
    default: break;
    }
    SetSensorThrDlg->Prepare();
    if (!ShowSettingsDialog(*SetSensorThrDlg)) {
        ResumePollingAfterDecline();
        return;
    }
    Exec.UnLock();
    for (int job : {kJobWakeUp, kJobWakeUp, kJobAlarmWrite, kJobAlarmRead, kJobValue})
        Exec.Insert(job);
    DisableAll();
    ShowStatusBarText(TextSavingAlarm());
}

void TMainForm::ActivateAlarmSNx(int aParam1)
{
    TSensor *s = KDL.Sen(aParam1);
    if (!IsConnected || !s)
        return;
    Exec.Flush();
    Exec.Lock();
    const bool on = s->READ.ALARM.bIsLowEnabled || s->READ.ALARM.bIsHighEnabled;
    if (Message(on ? TextAskDeactivate() : TextAskActivate(), mtWarning, {mbYes, mbNo, mbCancel}) != mrYes) {
        ResumePollingAfterDecline();
        return;
    }
    Exec.UnLock();
    Exec.Insert(kJobWakeUp);
    Exec.Insert(kJobWakeUp);
    Exec.Insert(on ? kJobAlarmOff : kJobAlarmOn, 0, 0, aParam1);
    Exec.Insert(kJobAlarmRead);
    Exec.Insert(kJobValue);
    DisableAll();
}

void TMainForm::EraseAlarmSNx(int aChn)
{
    if (!IsConnected || !KDL.Sen(aChn))
        return;
    Exec.Flush();
    Exec.Lock();
    if (Message(TextAskErase(), mtWarning, {mbYes, mbNo, mbCancel}) != mrYes) {
        ResumePollingAfterDecline();
        return;
    }
    Exec.Flush();
    Exec.UnLock();
    Exec.Insert(kJobWakeUp);
    Exec.Insert(kJobWakeUp);
    Exec.Insert(kJobAlarmReset, 0, 0, aChn);
    Exec.Insert(kJobAlarmRead);
    Exec.Insert(kJobValue);
    DisableAll();
}

void TMainForm::SetAlarmPortOptions()
{
    if (!IsConnected)
        return;
    Exec.Flush();
    Exec.Lock();
    AlarmPortOptionsDlg->Mode = KDL.READ.ALARM.Mode;
    AlarmPortOptionsDlg->PulseWidth = KDL.READ.ALARM.PulseWidth;
    AlarmPortOptionsDlg->Prepare();
    if (!ShowSettingsDialog(*AlarmPortOptionsDlg)) {
        ResumePollingAfterDecline();
        return;
    }
    KDL.WRITE.ALARM.Mode = AlarmPortOptionsDlg->Mode;
    KDL.WRITE.ALARM.PulseWidth = AlarmPortOptionsDlg->PulseWidth;
    Exec.Flush();
    Exec.UnLock();
    for (int job : {kJobWakeUp, kJobWakeUp, kJobAlarmPreset, kJobAlarmRead, kJobValue})
        Exec.Insert(job);
    DisableAll();
}

void TMainForm::SetLocationExecute()
{
    if (!IsConnected)
        return;
    Exec.Flush();
    Exec.Lock();
    EditMPDataDlg->pTarget = &KDL;
    EditMPDataDlg->Prepare();
    if (!ShowSettingsDialog(*EditMPDataDlg)) {
        ResumePollingAfterDecline();
        return;
    }
    Exec.UnLock();
    for (int job : {kJobWakeUp, kJobWakeUp, kJobRecInfoWrite, kJobRecInfoRead})
        Exec.Insert(job);
    DisableAll();
    ShowStatusBarText(TextSavingLocation());
}

void TMainForm::SetModeTOCExecute()
{
    if (!IsConnected)
        return;
    Exec.Flush();
    Exec.Lock();
    // Job 10 sends the present pressure with the datum; without one it would
    // send a pressure made from the "no value" digits.
    if (!HasPresentPressure(KDL, PrsSensor)) {
        Message(TextNoPresentPressure(), mtError, {mbOK});
        ResumePollingAfterDecline();
        return;
    }
    double metres = 0;
    if (!ModeSenSelectDlg->OnWarnTOC() || !ModeSenSelectDlg->OnEditTOC(metres)) {
        ResumePollingAfterDecline();
        return;
    }
    TOCValue = metres;
    Exec.UnLock();
    Exec.Insert(kJobWakeUp);
    Exec.Insert(kJobWakeUp);
    Exec.Insert(kJobValue);
    Exec.Insert(kJobCalcWrite, 0, DatumMetresToMM(metres));
    Exec.Insert(kJobCalcRead, 0, PrsSensor);
    DisableAll();
    ShowStatusBarText(TextSavingDatum());
}

void TMainForm::WriteTxtExecute()
{
    if (!IsConnected)
        return;
    Exec.Flush();
    Exec.Lock();
    TxtInputDlg->SetPrompt(TextLogPrompt());
    if (!ShowSettingsDialog(*TxtInputDlg)) {
        ResumePollingAfterDecline();
        return;
    }
    Exec.UnLock();
    for (int job : {kJobWakeUp, kJobWakeUp, kJobUserText, kJobValue})
        Exec.Insert(job);
    DisableAll();
}

void TMainForm::RecRTCExecute()
{
    if (!IsConnected)
        return;
    Exec.Flush();
    Exec.Lock();
    if ((OnWarnSystime ? OnWarnSystime() : TKVWarnSystime(this).Execute()) != mrYes) {
        ResumePollingAfterDecline();
        return;
    }
    ReadFrom = Files.MainDataReady() ? Files.MainDTA.Last() + 1 : KDL.Time.iFirst;
    ReadTo = kClockReadTo;
    Files.InitActualFiles(KDL, sPrjPath, Trace);
    Exec.Flush();
    Exec.UnLock();
    Exec.Insert(kJobRtc);
    Exec.Insert(kJobQuery);
}

void TMainForm::ExecRtc()
{
    Trace->TraceIt(kTraceLevelJobs, svINFO, QStringLiteral("Entering ExecRtc"));
    const QString port = PortName();
    ComPB.Close();
    Exec.Lock();
    int result = mrCancel;
    {
        TAdjustRtcDlgForm dlg(KDL, Trace, this);
        dlg.First = KDL.Time.iFirst;
        dlg.ReadFrom = ReadFrom;
        dlg.ReadTo = ReadTo;
        dlg.PortName = port;
        dlg.RtcPB.FileDTA = &Files.ActualDTA;
        dlg.RtcPB.FileLOG = &Files.ActualLOG;
        dlg.RtcPB.MaxBaud = OptEnv.iMaxBaud;
        dlg.RtcPB.PktSize = OptEnv.PacketSize();
        dlg.RtcPB.User = OptEnv.UserWord();
        result = OnRtcDialog ? OnRtcDialog(dlg) : dlg.Execute(SPkt);
    }
    ShowStatusBarText(QString());
    TKVMergeResult r;
    MergeAfterRead(r);
    if (r.Records < 1)
        Log->LogIt(svINFO, QStringLiteral("Read data [Num=%1]").arg(r.Records));
    else
        Log->LogIt(svINFO, QStringLiteral("Read data [Num=%1, From=%2, To=%3]")
                               .arg(r.Records)
                               .arg(DevTimeText(r.First, false, QStringLiteral("dd.MM.yy-HH:mm:ss")),
                                    DevTimeText(r.Last, false, QStringLiteral("dd.MM.yy-HH:mm:ss"))));
    // A failed adjustment is reported and logged; the query queued after this
    // job reads the probe again so the image matches what it now holds.
    if (result != mrOk) {
        Log->LogIt(svERROR, QStringLiteral("RTC adjustment failed"));
        Message(TextRtcFailed(), mtError, {mbOK});
    }
    KDL.ConvertSensorPARAMToOUTPUT();
    UpdateGraphPage(true);
    UpdateTablePage();
    UpdateLogPage();
    UpdateRecordPage();
    IsReadDirect = false;
    if (OpenComPort()) {
        Exec.SignalOK();
        Exec.Flush();
        Exec.UnLock();
        EnableConnected();
        Exec.Insert(kJobWakeUp);
        Exec.Insert(kJobWakeUp);
        Exec.Insert(kJobQuery);
    } else {
        ConnectOFF();
    }
}

void TMainForm::OptionsEnvExecute()
{
    OptionsEnvDlg->sPathSetup = Env->sPathSetup;
    OptionsEnvDlg->SetData(OptEnv);
    if (!ShowSettingsDialog(*OptionsEnvDlg))
        return;
    OptionsEnvDlg->GetData(OptEnv);
    const QString refusal = RegistryRefusal([this] {
        OptEnv.SaveToRegistry(kvplatform::HKEY_CURRENT_USER, QString::fromLatin1(kProbeKey),
                              QString::fromLatin1(kProbeSetupKey));
    });
    if (!refusal.isEmpty())
        Message(refusal, mtError, {mbOK});
}

void TMainForm::SettingsCmdOK()
{
    Trace->TraceIt(kTraceLevelJobs, svINFO, QStringLiteral("OK"));
    const int job = Exec.Actual.What;
    const auto ground = [this] {
        const TInfo &i = KDL.WRITE.INFO;
        return LocationText("GND = %.2fm ", "GND n.def. ", i.iGOK, i.iGOKUnit);
    };
    const auto top = [this] {
        const TInfo &i = KDL.WRITE.INFO;
        return LocationText("TOC = %.2fm ", "TOC n.def. ", i.iROK, i.iROKUnit);
    };
    switch (job) {
    case kJobCalcWrite: Log->LogIt(svINFO, QString::asprintf("Set TOC mode [%.2f m]", TOCValue)); break;
    case kJobCalcRead:
        if (CmdPB.RPkt && CmdPB.RPkt->What == pkData)
            ApplyCalcPBB(KDL, PrsSensor, *CmdPB.RPkt);
        RefreshSensorViews();
        break;
    case kJobRecInfoWrite:
        Log->LogIt(svINFO, QStringLiteral("Set location data [%1, %2]").arg(ground(), top()));
        break;
    case kJobRecInfoRead:
        if (CmdPB.RPkt && CmdPB.RPkt->What == pkData)
            TakeLocationAnswer(KDL, *CmdPB.RPkt);
        RefreshSensorViews();
        break;
    case kJobAlarmOn: Log->LogIt(svINFO, LangText("Alarmfunktion aktiviert", "Alarm function activated")); break;
    case kJobAlarmOff: Log->LogIt(svINFO, LangText("Alarmfunktion deaktiviert", "Alarm function deactivated")); break;
    case kJobAlarmReset: Log->LogIt(svINFO, LangText("Alarmfunktion zurück gesetzt", "Alarm function reset")); break;
    case kJobAlarmPreset:
        Log->LogIt(svINFO, LangText("Einstellungen Alarmausgang wurden geändert", "Alarm output settings were changed"));
        break;
    case kJobUserText:
        Log->LogIt(svINFO, QStringLiteral("Text saved in probe [%1]").arg(TxtInputDlg->EditTxt->text()));
        break;
    default: break;
    }
    ShowStatusBarText(QString());
    Exec.SignalOK();
    Exec.UnLock();
    Exec.Insert(kJobValue);
}

void TMainForm::SettingsCmdError()
{
    const int job = Exec.Actual.What;
    QString trace = QStringLiteral("CmdPB action failed"), text;
    for (const TCmdFailure &f : kCmdFailures)
        if (f.Job == job) {
            trace = QString::fromLatin1(f.Trace);
            text = LangText(QString::fromUtf8(f.German), QString::fromUtf8(f.English));
        }
    Trace->TraceIt(1, svERROR, trace);
    ShowStatusBarText(QString());
    if (!text.isEmpty())
        Message(text, mtError, {mbOK});
    Exec.SignalOK();
    Exec.Insert(kJobDelay, 0, kPollPauseMs);
    Exec.Insert(kJobWakeUp);
    Exec.Insert(kJobWakeUp);
    Exec.Insert(kJobValue);
    Exec.Insert(kJobValue);
}

void TMainForm::ReadSenOptPBActionOK()
{
    for (int i = 0; i < 8; ++i)
        if (QAction *a = Action(QStringLiteral("ChangeMode%1").arg(i)))
            a->setEnabled(KDL.Sen(i) && KDL.Sen(i)->IsCalcDefined());
    Exec.SignalOK();
    Exec.UnLock();
    Exec.Insert(kJobValue);
    EnableConnected();
    RefreshSensorViews();
}

} // namespace Probe
