#include "programs/pellam/MainUnit.h"

#include "base/KVAbout.h"
#include "base/KVEditREL.h"
#include "base/KVEditTOC.h"
#include "base/KVWarnTOC.h"
#include "base/KVValue.h"
#include "base/TxtInputDlg.h"
#include "base/KVComPorts.h"
#include "base/KVHotKeyManager.h"
#include "base/KVDecl_MDLV2.h"
#include "base/KVLocalization.h"
#include "base/KVOptionsComDlg.h"
#include "base/KVVersion.h"
#include "base/KVWarnSystime.h"
#include "programs/pellam/AdjustRtcDlg.h"
#include "programs/pellam/AlarmPortOptionsDlg.h"
#include "programs/pellam/ControlDlg.h"
#include "programs/pellam/EditLocationDlg.h"
#include "programs/pellam/GraphEditDlg.h"
#include "programs/pellam/OptionsEnvDlg.h"
#include "programs/pellam/OptionsSenDlg.h"
#include "programs/pellam/SetSensorThrDlg.h"
#include "programs/pellam/RecordDlg.h"
#include "programs/pellam/StartDlg.h"
#include "device/CommInt.h"
#include "device/KVMakePBB.h"
#include "programs/pellam/AlarmPage.h"
#include "programs/pellam/GraphListItem.h"
#include "programs/pellam/Draw.h"
#include "programs/pellam/RecordPage.h"
#include "device/KVGraphDeclKVL.h"
#include "device/KVGraphElements.h"
#include "platform/KVRegistry.h"
#include "device/KVProbeLink.h"
#include "views/KVGraphHotKeys.h"
#include "views/KVProbeGraphList.h"
#include "views/KVGraphKVL.h"
#include "views/KVGroundWater.h"
#include "views/KVThresholdView.h"
#include "views/KVGrid.h"
#include "views/KVReadDlg.h"
#include "programs/pellam/Strings.h"
#include "views/KVModulePictures.h"
#include "views/KVProbeColumn.h"

#include <algorithm>
#include <QAbstractItemModel>
#include <QAction>
#include <QCheckBox>
#include <QLineEdit>
#include <QSpinBox>
#include <QApplication>
#include <QCloseEvent>
#include <QDateTime>
#include <QFileInfo>
#include <QFrame>
#include <QHBoxLayout>
#include <QLabel>
#include <QListWidget>
#include <QSplitter>
#include <QMenuBar>
#include <QPushButton>
#include <QStatusBar>
#include <QTabWidget>
#include <QToolBar>
#include <QVBoxLayout>

namespace Pellam {

namespace {

constexpr int kWindowWidth = 1024;
constexpr int kWindowHeight = 800;
constexpr int kQueueTickMs = 250;
constexpr int kClockTickMs = 333;
constexpr int kTraceLevelJobs = 6;
constexpr int kPanelProbeWidth = 220;

// A value row: yellow while its sensor's limit is crossed, else white; the
// text turns silver while the values are stale.
QString ValueRowStyle(bool aAlarm, bool aGhosted)
{
    return QStringLiteral("background: %1; padding-left: 2px;%2")
        .arg(aAlarm ? QStringLiteral("yellow") : QStringLiteral("white"),
             aGhosted ? QStringLiteral(" color: silver;") : QString());
}

bool IsValueRow(const QLabel *aLabel) { return aLabel->objectName().startsWith(QLatin1String("PROBE_VAL_")); }
constexpr const char *kValueFont = "DejaVu Sans";

// Action name, German and English caption, icon.
struct ActionDef {
    const char *name, *german, *english, *icon;
    const char *shortcut;
};
const ActionDef kActionDefs[] = {
    {"Connect", "&Verbindung herstellen", "&Establish connection", "connect", "F2"},
    {"RecRead", "&Daten auslesen", "&Read data", "read", nullptr},
    {"RecWrite", "Neue &Aufzeichnung", "New &recording", "record", nullptr},
    {"RecControl", "Mess&takt ändern", "Change &interval", "clock", nullptr},
    {"RecPause", "Aufzeichnung &pausieren", "&Pause recording", "record", nullptr},
    {"RecStart", "Aufzeichnung &fortsetzen", "Re&sume recording", "record", nullptr},
    {"RecErase", "&Löschen", "&Delete", "erase", nullptr},
    {"RecRTC", "&Uhr stellen", "Adjust &clock", "clock", nullptr},
    {"SetModeTOC", "Abstich setzen", "Set datum", "set-toc", nullptr},
    {"SetLocation", "Messstelle", "Measurement point", "edit", nullptr},
    {"WriteTxt", "Logbucheintrag", "Log entry", "log", nullptr},
    {"GotoAlarm", "A&larmfunktion", "A&larm function", "alarm", nullptr},
    {"SetAlarmForPrs", "Alarm Pegel programmieren", "Program level alarm", "alarm", nullptr},
    {"SetAlarmForTmp", "Alarm Temperatur programmieren", "Program temperature alarm", "alarm", nullptr},
    {"ActivateAlarmPrs", "Alarm Pegel ein/aus", "Level alarm on/off", "alarm", nullptr},
    {"ActivateAlarmTmp", "Alarm Temperatur ein/aus", "Temperature alarm on/off", "alarm", nullptr},
    {"EraseAlarmPrs", "Alarm Pegel löschen", "Delete level alarm", "erase", nullptr},
    {"EraseAlarmTmp", "Alarm Temperatur löschen", "Delete temperature alarm", "erase", nullptr},
    {"SetAlarmPortOptions", "Alarmausgang ...", "Alarm output ...", "options", nullptr},
    {"Refresh", "&Aktualisieren", "&Update", "check-val", "F5"},
    {"OptionsSen", "Sensor", "Sensor", "opt-val", nullptr},
    {"OptionsCom", "&Schnittstelle ...", "&Port ...", "port", nullptr},
    {"OptionsVal", "&Sensor Einstellungen ...", "&Sensor settings ...", "options", nullptr},
    {"OptionsEnv", "&Programmoptionen ...", "P&rogram options ...", "options", nullptr},
    {"OptionsTab", "&Tabelle ...", "&Table ...", "table", nullptr},
    {"OptionsTOCSection", "Abstichwerte abschnittsweise berechnen", "Calculate datum values section by section", "options", nullptr},
    {"ShowAboutDlg", "&Info ...", "&About ...", "info", nullptr},
    {"EndProgram", "&Beenden", "E&xit", "exit", "Ctrl+X"},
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

// ---- recording and alarm pages ------------------------------------------

void TMainForm::CreateRecordAndAlarmPages()
{
    const auto banner = [this](const char *aName) {
        auto *l = new QLabel(centralWidget());
        l->setObjectName(QString::fromLatin1(aName));
        l->setTextFormat(Qt::PlainText);
        l->setAlignment(Qt::AlignCenter);
        l->setAutoFillBackground(true);
        l->setMargin(8);
        QFont f = l->font();
        f.setPointSize(12);
        f.setBold(true);
        l->setFont(f);
        if (auto *layout = qobject_cast<QVBoxLayout *>(centralWidget()->layout()))
            layout->insertWidget(0, l);
        l->hide();
        return l;
    };
    PanelLowBatt = banner("PanelLowBatt");
    PanelLowBatt->setText(LangText("Batterie leer! Bitte die Batterie wechseln.", "Battery empty! Please replace the battery."));
    PanelLowBatt->setStyleSheet(QStringLiteral("background: #FF0000; color: white;"));
    PanelAttention = banner("PanelAttention");
    TabRecord = new QWidget;
    TabRecord->setObjectName(QStringLiteral("TabRecord"));
    BuildRecordPage(TabRecord);
    Pages->insertTab(Pages->indexOf(TabProbe) + 1, TabRecord, LangText("A&ufzeichnung", "Rec&ording"));
    TabAlarm = new QWidget;
    TabAlarm->setObjectName(QStringLiteral("TabAlarm"));
    BuildAlarmPage(TabAlarm);
    Pages->insertTab(Pages->indexOf(TabAdmin), TabAlarm, LangText("A&larmfunktion", "A&larm function"));
    // The sheets' buttons run the window's alarm commands and are offered
    // exactly when those are.
    const auto wire = [this](QWidget *aParent, const char *aButton, const char *aAction) {
        auto *b = aParent->findChild<QPushButton *>(QString::fromLatin1(aButton));
        QAction *a = Action(QString::fromLatin1(aAction));
        if (!b || !a)
            return;
        connect(b, &QPushButton::clicked, a, &QAction::trigger);
        const auto follow = [b, a] {
            b->setEnabled(a->isEnabled());
            b->setVisible(a->isVisible());
        };
        connect(a, &QAction::changed, b, follow);
        follow();
    };
    QWidget *prs = TabAlarm->findChild<QWidget *>(QStringLiteral("TabSheetAlarmPrs"));
    QWidget *tmp = TabAlarm->findChild<QWidget *>(QStringLiteral("TabSheetAlarmTmp"));
    wire(prs, "BtnAlarmActivate", "ActivateAlarmPrs");
    wire(prs, "BtnAlarmErase", "EraseAlarmPrs");
    wire(prs, "BtnAlarmSet", "SetAlarmForPrs");
    wire(tmp, "BtnAlarmActivate", "ActivateAlarmTmp");
    wire(tmp, "BtnAlarmErase", "EraseAlarmTmp");
    wire(tmp, "BtnAlarmSet", "SetAlarmForTmp");
    wire(TabAlarm, "BtnAlarmPortOptions", "SetAlarmPortOptions");
}

void TMainForm::UpdateStatusLabels()
{
    if (!IsConnected || !TabRecord)
        return;
    const TStatusTexts st = StatusTexts(KDL, Files.MainDataReady());
    const auto paint = [](QLabel *l, const TColoredText &t) {
        if (!l)
            return;
        l->setText(t.Text);
        QPalette p = l->palette();
        p.setColor(QPalette::WindowText, t.Color);
        l->setPalette(p);
    };
    paint(TabProbe->findChild<QLabel *>(QStringLiteral("LABEL_REC_STATUS")), st.Rec);
    paint(TabProbe->findChild<QLabel *>(QStringLiteral("LABEL_FLAG_STATUS")), st.Flag);
    paint(TabProbe->findChild<QLabel *>(QStringLiteral("LABEL_ERR_STATUS")), st.Err);
    paint(TabRecord->findChild<QLabel *>(QStringLiteral("LabelRecStatus")), st.Rec);
    paint(TabRecord->findChild<QLabel *>(QStringLiteral("LabelRecSystime")),
          {DevTimeText(KDL.Time.iActual, KDL.IsUTC()), QColor(0x00, 0x80, 0x80)});
    const TLabelTexts texts = RecordPageTexts(KDL, CmdLine.IsAdmin);
    Pages->setTabVisible(Pages->indexOf(TabRecord), !texts.empty());
    FillLabels(TabRecord, texts);
    if (IsGhosted)
        GhostPages(true);
}

void TMainForm::UpdateLivePages()
{
    if (!IsConnected || !TabRecord)
        return;
    auto *water = TabRecord->findChild<TKVGroundWater *>(QStringLiteral("Water"));
    const QString panel = FillGroundWater(*water, KDL, PrsExist ? PrsSensor : -1);
    TabRecord->findChild<QLabel *>(QStringLiteral("PanelWater"))->setText(panel);
    FillLabels(TabRecord, LocationValueTexts(KDL));

    const bool alarm = KDL.UseAlarmOption();
    Pages->setTabVisible(Pages->indexOf(TabAlarm), alarm);
    if (!alarm)
        return;
    TabAlarm->findChild<QLabel *>(QStringLiteral("PanelAlarmStatus"))->setVisible(AnyAlarmActive(KDL));
    TabAlarm->findChild<QLabel *>(QStringLiteral("LabelAlarmPortOption"))
        ->setText(AlarmPortOptionText(KDL.READ.ALARM.Mode, KDL.READ.ALARM.PulseWidth));
    auto *sheets = TabAlarm->findChild<QTabWidget *>(QStringLiteral("PagesAlarm"));
    const std::pair<const char *, int> channels[] = {{"TabSheetAlarmPrs", PrsExist ? PrsSensor : -1},
                                                     {"TabSheetAlarmTmp", TmpExist ? TmpSensor : -1}};
    int number = 1;
    for (const auto &[name, channel] : channels) {
        QWidget *sheet = sheets->findChild<QWidget *>(QString::fromLatin1(name));
        sheets->setTabVisible(sheets->indexOf(sheet), channel >= 0);
        if (channel >= 0) {
            FillAlarmSheet(sheet, AlarmSheetTexts(KDL, channel, number));
            auto *view = sheet->findChild<TKVThresholdView *>(QStringLiteral("ThresholdView"));
            FillThresholdView(*view, KDL, channel);
            view->fIsGhosted = IsGhosted;
        }
        ++number;
    }
}

void TMainForm::ShowAttention(TAttention aKind)
{
    const bool done = aKind == TAttention::Programmed || aKind == TAttention::Erased;
    QString text;
    switch (aKind) {
    case TAttention::Programming:
        text = LangText("ACHTUNG! Sonde wird programmiert, bitte warten ...", "WARNING! Programming probe, please wait ...");
        break;
    case TAttention::Programmed:
        text = LangText("Sonde erfolgreich programmiert, bitte warten ...", "Probe programmed successfully, please wait ...");
        break;
    case TAttention::Erasing:
        text = LangText("ACHTUNG! Sonde wird gelöscht, bitte warten ...", "ATTENTION! Probe is being erased, please wait ...");
        break;
    case TAttention::Erased:
        text = LangText("Sonde erfolgreich gelöscht, bitte warten ...", "Probe erased successfully, please wait ...");
        break;
    }
    PanelAttention->setText(text);
    PanelAttention->setStyleSheet(done ? QStringLiteral("background: #00FF00; color: black;")
                                       : QStringLiteral("background: #FF0000; color: white;"));
    PanelAttention->show();
    if (aKind == TAttention::Erasing && TabAlarm)
        TabAlarm->findChild<QLabel *>(QStringLiteral("PanelAlarmStatus"))->hide();
}

void TMainForm::ShowBatteryPanels()
{
    PanelAttention->hide();
    PanelLowBatt->setVisible(IsBatteryEmpty);
}

void TMainForm::CreateGraphCommands()
{
    QMenu *menu = new QMenu(LangText("G&rafik", "G&raph"), this);
    menu->setObjectName(QStringLiteral("MenuGraph"));
    menuBar()->insertMenu(menuBar()->actions().value(menuBar()->actions().size() - 1), menu);
    for (const TGraphCommand &d : GraphCommands()) {
        auto *a = new QAction(LangText(d.German, d.English), this);
        a->setObjectName(QString::fromLatin1(d.Name));
        a->setIcon(ToolIcon(QString::fromLatin1(d.Icon), Env->iColorGroup));
        if (d.Shortcut)
            a->setShortcut(QKeySequence(QString::fromLatin1(d.Shortcut)));
        a->setEnabled(false);
        fActions[a->objectName()] = a;
        menu->addAction(a);
        addAction(a);
    }
    auto *go = new QAction(LangText("Zur Grafik", "Go to graph"), this);
    go->setObjectName(QStringLiteral("GoToGraph"));
    go->setShortcut(QKeySequence(QStringLiteral("F12")));
    fActions[go->objectName()] = go;
    menu->addAction(go);
    addAction(go);
    Action("GraphInvertColor")->setCheckable(true);
    Action("GraphLogX")->setCheckable(true);
    // The graph's pop-up menu offers the same commands.
    Grp->setContextMenuPolicy(Qt::ActionsContextMenu);
    for (const TGraphCommand &d : GraphCommands())
        Grp->addAction(Action(QString::fromLatin1(d.Name)));
    const auto on = [this](const char *name, std::function<void()> f) {
        connect(Action(QString::fromLatin1(name)), &QAction::triggered, this, [f] { f(); });
    };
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
    on("GraphInvertColor", [this] {
        Grp->InvertBG();
        IsGraphBlackBG = Grp->bIsBlackBG;
        Action("GraphInvertColor")->setChecked(IsGraphBlackBG);
        SaveToRegistry();
    });
    on("GraphLogX", [this] {
        Grp->LogXOnOff();
        EnableGraphCommands(true);
    });
    on("GraphListUp", [this] { MoveGraphElement(-1); });
    on("GraphListDown", [this] { MoveGraphElement(1); });
    on("GraphEdit", [this] { GraphEdit(); });
    on("GoToGraph", [this] { GoToGraph(); });
    connect(ListBoxGrp, &QListWidget::itemDoubleClicked, this, [this] { GraphEdit(); });
    // A click on an entry makes its curve the active one.
    connect(ListBoxGrp, &QListWidget::currentRowChanged, this, [this](int row) {
        if (QListWidgetItem *item = ListBoxGrp->item(row))
            Grp->SetSenAsActive(row, item->checkState() == Qt::Checked);
    });
    HotKeyManager = new TKVHotKeyManager(this);
    HotKeyManager->OnHotKeyPressed = [this](quint32, quint16 index) { HotKeyManagerHotKeyPressed(index); };
    TimHotkeys.setInterval(250);
    connect(&TimHotkeys, &QTimer::timeout, this, [this] { TimHotkeysTimer(); });
    TimHotkeys.start();
}

void TMainForm::TimHotkeysTimer()
{
    const bool onGraph = isActiveWindow() && Pages->isVisible() && Pages->isTabVisible(Pages->indexOf(TabGraph)) &&
                         Pages->currentWidget() == TabGraph && IsGraphView && IsConnected;
    const bool onTable = isActiveWindow() && Pages->isVisible() && Pages->currentWidget() == TabTable && IsConnected;
    if (onGraph) {
        ReleaseTableHotKeys();
        RegisterGraphHotKeys();
        EnableGraphCommands(!KeepDisabled && Files.MainDataReady());
    } else {
        ReleaseGraphHotKeys();
        EnableGraphCommands(false);
        if (onTable)
            RegisterTableHotKeys();
        else
            ReleaseTableHotKeys();
    }
}

void TMainForm::RegisterTableHotKeys()
{
    if (IsTableKeysOn)
        return;
    HotKeyManager->ClearHotKeys();
    TableKeyIndex.clear();
    for (const TGraphHotKey &k : GraphHotKeys()) {
        const int step = k.Key == TGraphKey::ScrollUpFast ? -1 : k.Key == TGraphKey::ScrollDownFast ? 1 : 0;
        if (step != 0)
            if (const quint16 index = HotKeyManager->AddHotKey(k.HotKey))
                TableKeyIndex[index] = step;
    }
    IsTableKeysOn = true;
}

void TMainForm::ReleaseTableHotKeys()
{
    if (!IsTableKeysOn)
        return;
    HotKeyManager->ClearHotKeys();
    TableKeyIndex.clear();
    IsTableKeysOn = false;
}

void TMainForm::MoveTableRow(int aStep)
{
    const QAbstractItemModel *model = GridDTA->model();
    const int rows = model ? model->rowCount() : 0;
    if (rows <= 0)
        return;
    const QModelIndex current = GridDTA->currentIndex();
    // Never above the first record: the header row is not a row to stand on.
    const int row = std::clamp((current.isValid() ? current.row() : 0) + aStep, 0, rows - 1);
    const QModelIndex next = model->index(row, current.isValid() ? current.column() : 0);
    GridDTA->setCurrentIndex(next);
    GridDTA->scrollTo(next);
}

void TMainForm::EnableGraphCommands(bool aEnable)
{
    for (const TGraphCommand &d : GraphCommands())
        Action(QString::fromLatin1(d.Name))->setEnabled(aEnable);
    if (!aEnable)
        return;
    Action("GraphLogX")->setChecked(Grp->bIsLogX);
    Action("GraphInvertColor")->setChecked(Grp->bIsBlackBG);
    for (const char *n : kGraphLinearXCommands)
        Action(QString::fromLatin1(n))->setEnabled(!Grp->bIsLogX);
}

void TMainForm::RegisterGraphHotKeys()
{
    ProbeGraph::RegisterGraphHotKeys(*HotKeyManager, GraphKeyIndex, IsGraphKeysOn);
}

void TMainForm::ReleaseGraphHotKeys()
{
    // Away from the graph no keys are held: an idle set without actions
    // would only take Ctrl+A, Ctrl+S and the like from the program's edits.
    ProbeGraph::ReleaseGraphHotKeys(*HotKeyManager, GraphKeyIndex, IsGraphKeysOn);
}

void TMainForm::SelectGraphElement(int aRow) { ProbeGraph::SelectGraphElement(*Grp, *ListBoxGrp, aRow); }

void TMainForm::MoveGraphElement(int aStep)
{
    const int i = ListBoxGrp->currentRow();
    const int j = i + aStep;
    if (i < 0 || j < 0 || j >= ListBoxGrp->count() || j >= KDL.GRAPHIC.GetNumOfItems())
        return;
    if (aStep < 0)
        Grp->ListUp();
    else
        Grp->ListDown();
    {
        const QSignalBlocker block(ListBoxGrp);
        QListWidgetItem *item = ListBoxGrp->takeItem(i);
        ListBoxGrp->insertItem(j, item);
        ListBoxGrp->setCurrentRow(j);
    }
    std::vector<TKVGraphElemKVL> list = KDL.GRAPHIC.MainList();
    std::swap(list[size_t(i)], list[size_t(j)]);
    KDL.GRAPHIC.ClearMainList();
    for (const TKVGraphElemKVL &e : list)
        KDL.GRAPHIC.AddToMainList(e);
    KDL.FindMinAndMaxValues(Files.MainDTA.Path());
    Grp->InitAxis();
    Grp->SetSenAsActive(j, ListBoxGrp->item(j)->checkState() == Qt::Checked);
    SaveGraphListToXml();
}

void TMainForm::HotKeyManagerHotKeyPressed(quint16 aIndex)
{
    if (Pages->currentWidget() == TabTable) {
        if (const auto it = TableKeyIndex.find(aIndex); it != TableKeyIndex.end())
            MoveTableRow(it->second);
        return;
    }
    if (Pages->currentWidget() != TabGraph)
        return;
    ProbeGraph::GraphHotKeyPressed(*Grp, *ListBoxGrp, GraphKeyIndex, aIndex,
                                   {[this](int aStep) { MoveGraphElement(aStep); }, [this] { GraphEdit(); }});
}

void TMainForm::GraphEdit()
{
    // The dialog has the keys while it is open.
    ReleaseGraphHotKeys();
    GraphEdit(ListBoxGrp->currentRow());
    TimHotkeysTimer();
}

void TMainForm::GoToGraph()
{
    if (IsConnected && KDL.STATUS.iRecStatus > 1 && Files.MainDataReady())
        Pages->setCurrentWidget(TabGraph);
}

void TMainForm::GotoAlarmPage()
{
    if (IsConnected && TabAlarm && Pages->isTabVisible(Pages->indexOf(TabAlarm)))
        Pages->setCurrentWidget(TabAlarm);
}

void TMainForm::GhostPages(bool aGhost)
{
    if (!TabRecord)
        return;
    for (QLabel *l : TabRecord->findChildren<QLabel *>()) {
        const QString n = l->objectName();
        if (n.startsWith(QLatin1String("LOCATION_VAL_")))
            l->setStyleSheet(aGhost ? QStringLiteral("color: silver;") : QString());
        else if (n.startsWith(QLatin1String("LabelRec")) || n == QLatin1String("PanelWater"))
            l->setStyleSheet(aGhost ? QStringLiteral("color: grey;") : QString());
    }
    if (auto *batt = TabProbe->findChild<QLabel *>(QStringLiteral("LABEL_VAL_BATT")))
        batt->setStyleSheet(aGhost ? QStringLiteral("color: grey;") : QString());
    if (auto *water = TabRecord->findChild<TKVGroundWater *>(QStringLiteral("Water"))) {
        water->IsGhosted = aGhost;
        water->update();
    }
    // The threshold picture has no meta-object of its own: found by name.
    for (QWidget *w : TabAlarm->findChildren<QWidget *>(QStringLiteral("ThresholdView"))) {
        auto *view = static_cast<TKVThresholdView *>(w);
        view->fIsGhosted = aGhost;
        view->update();
    }
}

TMainForm::TMainForm(const QStringList &aArgs, QWidget *parent)
    : QMainWindow(parent), Env(new TKVEnv(this)), Dbs(new TKVDbsModul(this)), Trace(new TKVTrace(this)),
      Log(new TKVLog(this)), XML(new TKVXMLParser(this))
{
    setObjectName(QStringLiteral("MainForm"));
    Trace->FileName = QStringLiteral("LimnoroNG.Pellam.trc");
    Trace->Application = QStringLiteral("LimnoroNG.Pellam");
    Log->FileName = QStringLiteral("limnoro.log");
    Log->Application = QStringLiteral("LimnoroNG.Pellam");
    Log->Trace = Trace;
    SetDefaults();
    GetCommandLineParams(aArgs, CmdLine);
    CreateActions();
    CreateWidgets();
    WireLink();
    OptionsComDlg = new TOptionsComDlgForm(this);
    OptionsValDlg = new TOptionsValDlgForm(this);
    OptionsTabDlg = new TOptionsTabDlgForm(this);
    RecordDlg = new TRecordDlgForm(this);
    StartDlg = new TStartDlgForm(this);
    ControlDlg = new TKVPellamNG_ControlForm(this);
    SetSensorThrDlg = new TSetSensorThrDlgForm(this);
    AlarmPortOptionsDlg = new TAlarmPortOptionsDlgForm(this);
    OptionsEnvDlg = new TOptionsEnvDlgForm(this);
    EditLocationDlg = new TEditLocationDlgForm(this);
    OptionsSenDlg = new TOptionsSenDlgForm(this);
    GraphEditDlg = new TGraphEditDlgForm(this);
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

void TMainForm::CreateActions()
{
    fToolBar = addToolBar(LangText("Werkzeugleiste", "Tool bar"));
    fToolBar->setObjectName(QStringLiteral("ToolBarMain"));
    fToolBar->setIconSize(QSize(32, 32));
    fToolBar->setToolButtonStyle(Qt::ToolButtonTextUnderIcon);
    fToolBar->setMovable(false);
    QMenu *menuFile = menuBar()->addMenu(LangText("&Datei", "&File"));
    QMenu *menuRecord = menuBar()->addMenu(LangText("&Aufzeichnung", "&Recording"));
    menuRecord->setObjectName(QStringLiteral("MenuRecord"));
    fMenuRecord = menuRecord;
    QMenu *menuOptions = menuBar()->addMenu(LangText("&Optionen", "&Options"));
    QMenu *menuHelp = menuBar()->addMenu(LangText("&Hilfe", "&Help"));
    for (const ActionDef &d : kActionDefs) {
        auto *a = new QAction(LangText(d.german, d.english), this);
        a->setObjectName(QString::fromLatin1(d.name));
        a->setIcon(ToolIcon(QString::fromLatin1(d.icon), Env->iColorGroup));
        if (d.shortcut)
            a->setShortcut(QKeySequence(QString::fromLatin1(d.shortcut)));
        fActions[a->objectName()] = a;
        const QString n = a->objectName();
        if (n.startsWith(QLatin1String("Rec")) || n == QLatin1String("SetModeTOC") || n == QLatin1String("SetLocation") ||
            n == QLatin1String("WriteTxt") || n.contains(QLatin1String("Alarm")) || n == QLatin1String("Refresh"))
            menuRecord->addAction(a);
        else if (n.startsWith(QLatin1String("Options")))
            menuOptions->addAction(a);
        else if (n == QLatin1String("ShowAboutDlg"))
            menuHelp->addAction(a);
        else
            menuFile->addAction(a);
    }
    for (const char *name : {"Connect", "RecRead", "Refresh", "OptionsCom", "ShowAboutDlg", "EndProgram"})
        fToolBar->addAction(Action(QString::fromLatin1(name)));
    Action("OptionsTOCSection")->setCheckable(true);
    // Sensor buttons of the probe page, looked up by name.
    for (const char *family : {"SetModeREL", "OptionsSen"})
        for (int i = 0; i < 2; ++i) {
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
    Action("RecRead")->setShortcut(QKeySequence(QStringLiteral("F4")));
    connect(Action("RecRead"), &QAction::triggered, this, [this] { RecReadExecute(); });
    connect(Action("RecPause"), &QAction::triggered, this, [this] { RecPauseExecute(); });
    connect(Action("RecWrite"), &QAction::triggered, this, [this] { RecWriteExecute(); });
    connect(Action("RecStart"), &QAction::triggered, this, [this] { RecStartExecute(); });
    connect(Action("RecControl"), &QAction::triggered, this, [this] { RecControlExecute(); });
    connect(Action("SetAlarmForPrs"), &QAction::triggered, this, [this] { SetAlarmExecute(false); });
    connect(Action("SetAlarmForTmp"), &QAction::triggered, this, [this] { SetAlarmExecute(true); });
    connect(Action("SetAlarmPortOptions"), &QAction::triggered, this, [this] { SetAlarmPortOptionsExecute(); });
    connect(Action("RecRTC"), &QAction::triggered, this, [this] { RecRTCExecute(); });
    connect(Action("OptionsSen"), &QAction::triggered, this, [this] { OptionsSenExecute(std::max(0, PrsSensor)); });
    connect(Action("WriteTxt"), &QAction::triggered, this, [this] { WriteTxtExecute(); });
    connect(Action("SetModeTOC"), &QAction::triggered, this, [this] { SetModeTOCExecute(); });
    for (int i = 0; i < 2; ++i)
        connect(Action(QStringLiteral("SetModeREL%1").arg(i)), &QAction::triggered, this, [this, i] { SetModeRELExecute(i); });
    connect(Action("OptionsEnv"), &QAction::triggered, this, [this] { OptionsEnvExecute(); });
    connect(Action("SetLocation"), &QAction::triggered, this, [this] { SetLocationExecute(); });
    for (int i = 0; i < 2; ++i)
        connect(Action(QStringLiteral("OptionsSen%1").arg(i)), &QAction::triggered, this, [this, i] { OptionsSenExecute(i); });
    connect(Action("RecErase"), &QAction::triggered, this, [this] { RecEraseExecute(); });
    connect(Action("ActivateAlarmPrs"), &QAction::triggered, this, [this] { AlarmOnOffExecute(false); });
    connect(Action("ActivateAlarmTmp"), &QAction::triggered, this, [this] { AlarmOnOffExecute(true); });
    connect(Action("EraseAlarmPrs"), &QAction::triggered, this, [this] { EraseAlarmExecute(false); });
    connect(Action("EraseAlarmTmp"), &QAction::triggered, this, [this] { EraseAlarmExecute(true); });
    connect(Action("Refresh"), &QAction::triggered, this, [this] { RefreshExecute(); });
    connect(Action("OptionsVal"), &QAction::triggered, this, [this] { OptionsValExecute(); });
    connect(Action("OptionsTab"), &QAction::triggered, this, [this] { OptionsTabExecute(); });
    connect(Action("GotoAlarm"), &QAction::triggered, this, [this] { GotoAlarmPage(); });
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
    Pages->addTab(TabProbe, Strings::ProbeTab());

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
    ListBoxGrp->setItemDelegate(new TGraphListItemDelegate(
        [this](int aRow) -> const TKVGraphElemKVL * { return KDL.GRAPHIC.MainItem(aRow); }, ListBoxGrp));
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
    connect(ListBoxGrp, &QListWidget::itemDoubleClicked, this, [this](QListWidgetItem *item) { GraphEdit(ListBoxGrp->row(item)); });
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
    Pages->addTab(TabLog, LangText("Protokoll", "Report"));

    TabAdmin = new QWidget;
    TabAdmin->setObjectName(QStringLiteral("TabAdmin"));
    auto *adminLayout = new QVBoxLayout(TabAdmin);
    LabelAdmin = new QLabel(TabAdmin);
    LabelAdmin->setObjectName(QStringLiteral("LabelAdmin"));
    LabelAdmin->setTextFormat(Qt::PlainText);
    LabelAdmin->setAlignment(Qt::AlignLeft | Qt::AlignTop);
    adminLayout->addWidget(LabelAdmin);
    Pages->addTab(TabAdmin, QStringLiteral("Admin"));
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
    CreateRecordAndAlarmPages();
    CreateGraphCommands();
    Pages->hide();
    PanelIntro->hide();
}

void TMainForm::Attach(TKVAction &a, int aCredit)
{
    AttachAction(a, TimAction, SPkt, RPkt, ComPB, DetectPkt, Trace, aCredit);
}

void TMainForm::WireLink()
{
    SPkt.STXByte = 2;
    SPkt.UseChecksum = true;
    RPkt.UseChecksum = true;
    DetectPkt.ReceivePkt = &RPkt;
    Attach(QueryPB, 2);
    Attach(ValuePB, 0);
    Attach(DelayPB, 0);
    Attach(WakeUpPB, 0);
    Attach(CmdPB, 0);
    Attach(RecordPB, 3);
    Attach(ControlPB, 2);
    Attach(ReadAlarmPB, 2);
    Attach(WriteAlarmPB, 2);
    Attach(ReadSenOptPB, 0);
    Attach(WriteSenOptPB, 0);
    QueryPB.Target = &KDL;
    ValuePB.Target = &KDL;
    RecordPB.Target = &KDL;
    RecordPB.DoReset = true;
    ControlPB.Target = &KDL;
    ReadAlarmPB.LimnTarget = &KDL;
    WriteAlarmPB.LimnTarget = &KDL;
    ReadSenOptPB.Target = &KDL;
    WriteSenOptPB.Target = &KDL;

    const auto route = [this](uint8_t what) {
        for (TKVAction *a : std::initializer_list<TKVAction *>{&QueryPB, &ValuePB, &RecordPB, &ControlPB, &CmdPB,
                                                               &ReadAlarmPB, &WriteAlarmPB, &ReadSenOptPB, &WriteSenOptPB})
            a->ExeHandler(what);
    };
    DetectPkt.OnRsComPkt = [route](TKVDetect *) { route(kEvPacket); };
    DetectPkt.OnRsComACK = [route](TKVDetect *) { route(kEvAck); };
    DetectPkt.OnRsComNAK = [route](TKVDetect *) { route(kEvNak); };
    connect(&TimAction, &QTimer::timeout, this, [this] {
        for (TKVAction *a : std::initializer_list<TKVAction *>{&QueryPB, &ValuePB, &RecordPB, &ControlPB, &CmdPB,
                                                               &ReadAlarmPB, &WriteAlarmPB, &ReadSenOptPB, &WriteSenOptPB,
                                                               &WakeUpPB, &DelayPB})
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
        QueryPB.ReqTypeID.set(size_t(kPellamTypeID));
        QueryPB.ReqTypeIDAdd.reset();
        QueryPB.ReqTypeIDAdd.set(0);
        QueryPB.MaxBaud = 0;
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
    Exec.OnRtc = [this](TKVExecPBB *, int32_t, int32_t) { ExecRtc(); };
    Exec.Trace = Trace;
    const auto entering = [this](const char *name) {
        Trace->TraceIt(kTraceLevelJobs, svINFO, QStringLiteral("Entering ") + QString::fromLatin1(name));
    };
    // Jobs that change the recording first clear the probe page's status.
    const auto clearStatus = [this] {
        for (const char *n : {"LABEL_REC_STATUS", "LABEL_FLAG_STATUS", "LABEL_ERR_STATUS"})
            if (auto *l = TabProbe->findChild<QLabel *>(QString::fromLatin1(n)))
                l->clear();
    };
    const auto cmd = [this](int aDelayMs, const QString &aStatus) {
        CmdPB.DelayTime = aDelayMs;
        if (!aStatus.isNull())
            ShowStatusBarText(aStatus);
        CmdPB.Start();
    };
    const auto user = [this] { return OptEnv.UserWord(); };
    Exec.OnRecord = [=, this](TKVExecPBB *, int32_t, int32_t) {
        entering("ExecRecord");
        RecordPB.User = user();
        ShowStatusBarText(LangText("Datenlogger wird programmiert, bitte warten ...", "Programming data logger, please wait ..."));
        RecordPB.Start();
    };
    Exec.OnControl = [=, this](TKVExecPBB *, int32_t, int32_t) {
        entering("ExecControl");
        ControlPB.User = user();
        ShowStatusBarText(LangText("Messtakt wird geändert, bitte warten ...", "Changing measurement interval, please wait ..."));
        ControlPB.Start();
    };
    Exec.OnCalcWrite = [=, this](TKVExecPBB *, int32_t, int32_t aDelay) {
        entering("ExecCalcWrite");
        TSensor *s = KDL.Sen(PrsSensor);
        const int32_t now =
            s ? int32_t(std::trunc(s->BaseValToUnitVal(16, s->SensorValToBaseVal(s->iSensorUnitID, s->DigitValToSensorVal(s->iValueDig)))))
              : 0;
        MakeCalcWritePBB(SPkt, true, user(), now, aDelay, 16, 33, uint8_t(std::max(0, PrsSensor)));
        cmd(2000, QString());
    };
    Exec.OnCalcRead = [=, this](TKVExecPBB *, int32_t, int32_t aDelay) {
        entering("ExecCalcRead");
        MakeCalcReadPBB(SPkt, uint8_t(std::clamp(aDelay, 0, 1)));
        cmd(2000, QString());
    };
    Exec.OnWriteSenOpt = [=, this](TKVExecPBB *, int32_t, int32_t) {
        WriteSenOptPB.User = user();
        WriteSenOptPB.Start();
    };
    Exec.OnReadSenOpt = [this](TKVExecPBB *, int32_t, int32_t) { ReadSenOptPB.Start(); };
    Exec.OnRecErase = [=, this](TKVExecPBB *, int32_t, int32_t) {
        entering("ExecRecErase");
        clearStatus();
        MakeCmdPBB(SPkt, 106);
        cmd(15000, LangText("Aufzeichnung und Daten werden gelöscht, bitte warten ...", "Deleting recording and data, please wait ..."));
    };
    Exec.OnRecSuspend = [=, this](TKVExecPBB *, int32_t, int32_t) {
        entering("ExecRecSuspend");
        clearStatus();
        MakeRecSuspendPBB(SPkt, user());
        cmd(2000, LangText("Aufzeichnung wird pausiert, bitte warten ...", "Pausing recording, please wait ..."));
    };
    Exec.OnRecStart = [=, this](TKVExecPBB *, int32_t aStartAt, int32_t) {
        entering("ExecRecStart");
        clearStatus();
        MakeRecStartPBB(SPkt, user(), uint32_t(aStartAt));
        cmd(2000, LangText("Aufzeichnung wird fortgesetzt, bitte warten ...", "Resuming recording, please wait ..."));
    };
    Exec.OnRecInfoWrite = [=, this](TKVExecPBB *, int32_t, int32_t) {
        entering("ExecRecInfoWrite");
        const auto &i = KDL.WRITE.INFO;
        MakeRecInfoWritePBB(SPkt, user(), i.iGOKUnit, i.sMPName, i.sTSName, i.iAngle, i.iMediaDensity, i.iROK, i.iGOK, i.iROKUnit);
        cmd(2000, QString());
    };
    Exec.OnRecInfoRead = [=, this](TKVExecPBB *, int32_t, int32_t) {
        entering("ExecRecInfoRead");
        MakeCmdPBB(SPkt, 112);
        cmd(2000, QString());
    };
    Exec.OnAlarmWrite = [=, this](TKVExecPBB *, int32_t, int32_t) {
        entering("ExecAlarmWrite");
        WriteAlarmPB.User = user();
        WriteAlarmPB.Start();
    };
    Exec.OnAlarmRead = [=, this](TKVExecPBB *, int32_t, int32_t) {
        entering("ExecAlarmRead");
        ReadAlarmPB.Start();
    };
    Exec.OnAlarmOn = [=, this](TKVExecPBB *, int32_t, int32_t, int32_t aParam) {
        entering("ExecAlarmOn");
        clearStatus();
        MakeAlarmOnOffPBB(SPkt, user(), uint8_t(std::clamp(aParam, 0, 1)), true, true);
        cmd(2000, LangText(" Alarmfunktion wird aktiviert, bitte warten ...", " Activating alarm function, please wait ..."));
    };
    Exec.OnAlarmOff = [=, this](TKVExecPBB *, int32_t, int32_t, int32_t aParam) {
        entering("ExecAlarmOff");
        clearStatus();
        MakeAlarmOnOffPBB(SPkt, user(), uint8_t(std::clamp(aParam, 0, 1)), false, false);
        cmd(2000, LangText(" Alarmfunktion wird deaktiviert, bitte warten ...", " Deactivating alarm function, please wait ..."));
    };
    Exec.OnAlarmReset = [=, this](TKVExecPBB *, int32_t, int32_t, int32_t aParam) {
        entering("ExecAlarmReset");
        clearStatus();
        MakeAlarmResetPBB(SPkt, user(), uint8_t(std::clamp(aParam, 0, 1)));
        cmd(2000, LangText(" Alarmfunktion wird gelöscht, bitte warten ...", " Deleting alarm function, please wait ..."));
    };
    Exec.OnAlarmPreset = [=, this](TKVExecPBB *, int32_t, int32_t) {
        entering("ExecAlarmPreset");
        clearStatus();
        MakeAlarmPresetPBB(SPkt, user(), uint8_t(KDL.WRITE.ALARM.Mode), uint32_t(KDL.WRITE.ALARM.PulseWidth));
        cmd(2000, LangText(" Einstellungen Alarmausgang werden geändert, bitte warten ...",
                           " Changing alarm output settings, please wait ..."));
    };
    Exec.OnUserText = [=, this](TKVExecPBB *, int32_t, int32_t) {
        entering("ExecUserText");
        Trace->TraceIt(3, svINFO, QStringLiteral("Try to save user text \"%1\"").arg(UserText));
        MakeUserTextPBB(SPkt, user(), UserText);
        cmd(2500, LangText("Logbucheintrag wird gespeichert ..", "Saving log entry .."));
    };
    CmdPB.OnActionOK = [this](TKVAction *, int, int) { CmdOK(); };
    CmdPB.OnActionError = [this](TKVAction *, int, int) { CmdError(); };
    CmdPB.OnActionReset = [this](TKVAction *, int, int) { Trace->TraceIt(1, svERROR, QStringLiteral("CmdPB RESET")); };
    RecordPB.OnActionOK = [this](TKVAction *, int, int) {
        unsetCursor();
        Log->LogIt(svINFO, QStringLiteral("Programmed for recording [%1/%2/%3,Sys=%4]")
                               .arg(KDL.WRITE.INFO.sTSName, KDL.WRITE.INFO.sMPName, KDL.WRITE.sName,
                                    QDateTime::currentDateTime().toString(QStringLiteral("dd.MM.yy HH:mm:ss"))));
        ShowStatusBarText(QString());
        ShowAttention(TAttention::Programmed);
        Exec.SignalOK();
    };
    RecordPB.OnActionError = [this](TKVAction *, int, int) {
        unsetCursor();
        PanelAttention->hide();
        IsActionPending = false;
        Log->LogIt(svERROR, QStringLiteral("Programming failed"));
        Message(LangText("Die Programmierung konnte nicht durchgeführt werden!", "Programming could not be performed!"), mtError, {mbOK});
        Exec.SignalOK();
    };
    RecordPB.OnActionReset = [this](TKVAction *, int, int) { Trace->TraceIt(1, svERROR, QStringLiteral("RecordPB RESET")); };
    ControlPB.OnActionOK = [this](TKVAction *, int, int) {
        Log->LogIt(svINFO, QStringLiteral("Interval changed"));
        KDL.READ.CTRL = KDL.WRITE.CTRL;
        ShowStatusBarText(QString());
        KeepDisabled = false;
        Exec.SignalOK();
    };
    ControlPB.OnActionError = [this](TKVAction *, int, int) {
        Log->LogIt(svERROR, QStringLiteral("Set recording interval failed"));
        ShowStatusBarText(QString());
        Message(LangText("Der Messtakt konnte nicht geändert werden!", "The measurement interval could not be changed!"), mtError, {mbOK});
        Exec.SignalOK();
    };
    ControlPB.OnActionReset = [this](TKVAction *, int, int) { Trace->TraceIt(1, svERROR, QStringLiteral("ControlPB RESET")); };
    ReadSenOptPB.OnActionOK = [this](TKVAction *, int, int) {
        Exec.SignalOK();
        Exec.UnLock();
        Exec.Insert(kJobValue);
        KeepDisabled = false;
        EnableConnected();
        KDL.ConvertSensorPARAMToOUTPUT();
        UpdateProbeValues();
        UpdateTablePage();
        UpdateGraphPage(true);
    };
    ReadSenOptPB.OnActionError = [this](TKVAction *, int, int) {
        Exec.SignalOK();
        Exec.UnLock();
        Exec.Insert(kJobValue);
        KeepDisabled = false;
    };
    WriteSenOptPB.OnActionOK = [this](TKVAction *, int, int) { Exec.SignalOK(); };
    WriteSenOptPB.OnActionError = [this](TKVAction *, int, int) {
        Message(LangText("Die Einstellungen konnten nicht\r\nvollständig gespeichert werden.",
                         "The settings could not\r\nbe saved completely."),
                mtError, {mbOK});
        Exec.SignalOK();
        Exec.Insert(kJobDelay, 0, kRetryPauseMs);
        Exec.Insert(kJobValue);
    };
    ReadAlarmPB.OnActionOK = [this](TKVAction *, int, int) {
        KeepDisabled = false;
        ShowStatusBarText(QString());
        Exec.SignalOK();
    };
    ReadAlarmPB.OnActionError = [this](TKVAction *, int, int) {
        ShowStatusBarText(QString());
        KeepDisabled = false;
        Exec.SignalOK();
    };
    ReadAlarmPB.OnActionReset = [this](TKVAction *, int, int) { Trace->TraceIt(1, svERROR, QStringLiteral("ReadAlarmPB RESET")); };
    WriteAlarmPB.OnActionOK = [this](TKVAction *, int, int) {
        Log->LogIt(svINFO, QStringLiteral("Set alarm function of sensor %1").arg(WriteAlarmPB.SenIndex));
        ShowStatusBarText(QString());
        KeepDisabled = false;
        Exec.SignalOK();
    };
    WriteAlarmPB.OnActionError = [this](TKVAction *, int, int) {
        Log->LogIt(svERROR, QStringLiteral("Set alarm function of sensor %1 failed").arg(WriteAlarmPB.SenIndex));
        ShowStatusBarText(QString());
        KeepDisabled = false;
        Exec.SignalOK();
    };
    WriteAlarmPB.OnActionReset = [this](TKVAction *, int, int) { Trace->TraceIt(1, svERROR, QStringLiteral("WriteAlarmPB RESET")); };
    TimGhost.setInterval(kGhostMs);
    TimGhost.setSingleShot(true);
    connect(&TimGhost, &QTimer::timeout, this, [this] { Ghost(); });

    QueryPB.OnActionOK = [this](TKVAction *, int, int) { QueryOK(); };
    QueryPB.OnActionError = [this](TKVAction *, int, int) { QueryError(); };
    QueryPB.OnActionReset = [this](TKVAction *, int, int) { Trace->TraceIt(1, svINFO, QStringLiteral("QueryPB RESET")); };
    ValuePB.OnActionOK = [this](TKVAction *, int, int) { ValueOK(); };
    ValuePB.OnActionError = [this](TKVAction *, int, int) { ValueError(); };
    ValuePB.OnActionReset = [this](TKVAction *, int, int) { Trace->TraceIt(1, svINFO, QStringLiteral("ValuePB RESET")); };
    ValuePB.OnValue = [this](TKVAction *, int, int) {
        KDL.ConvertSensorPARAMToOUTPUT();
        UpdateProbeValues();
        if (TSensor *p = KDL.Sen(PrsSensor); !PrsExist || (p && int(p->iValueDig) != PrsValueOld))
            PrsValueOld = p ? int(p->iValueDig) : 0xFFF0;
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
    if (setup.KeyExists(QString::fromLatin1(kPellamSetupKey)) && setup.OpenKeyReadOnly(QString::fromLatin1(kPellamSetupKey))) {
        if (setup.ValueExists(QStringLiteral("ComPortPB")) && setup.GetDataType(QStringLiteral("ComPortPB")) == TRegDataType::DWord)
            iRegPortPrb = std::clamp(setup.ReadInteger(QStringLiteral("ComPortPB")), 0, 15);
        if (setup.ValueExists(QStringLiteral("Validate")) && setup.GetDataType(QStringLiteral("Validate")) == TRegDataType::DWord)
            IsValidate = setup.ReadBool(QStringLiteral("Validate"));
    }
    TKVRegistry prog(HKEY_CURRENT_USER, KEY_READ);
    if (prog.OpenKeyReadOnly(QString::fromLatin1(kPellamKey))) {
        const auto readBool = [&prog](const char *name, bool &v) {
            const QString n = QString::fromLatin1(name);
            if (prog.ValueExists(n) && prog.GetDataType(n) == TRegDataType::DWord)
                v = prog.ReadBool(n);
        };
        readBool("GraphBlackBG", IsGraphBlackBG);
        readBool("ShowInfo", IsShowInfo);
        for (int i = 0; i < 2; ++i) {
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
        if (setup.OpenKey(QString::fromLatin1(kPellamSetupKey), true))
            setup.WriteInteger(QStringLiteral("ComPortPB"), iRegPortPrb);
        TKVRegistry prog(HKEY_CURRENT_USER, KEY_ALL_ACCESS);
        if (prog.OpenKey(QString::fromLatin1(kPellamKey), true)) {
            prog.WriteBool(QStringLiteral("GraphBlackBG"), IsGraphBlackBG);
            prog.WriteBool(QStringLiteral("ShowInfo"), IsShowInfo);
            for (int i = 0; i < 2; ++i)
                prog.WriteInteger(QStringLiteral("ModeIDSen%1").arg(i), ModeIDSen[size_t(i)]);
            OptionsValDlg->SaveToRegistry();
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
    OptionsValDlg->LoadFromRegistry();
    OptionsTabDlg->FormShow();
    OptEnv.LoadFromRegistry(kvplatform::HKEY_CURRENT_USER, QString::fromLatin1(kPellamKey),
                            QString::fromLatin1(kPellamSetupKey));
    TranslateAllForms();

    Env->FindAndSetProgramPath();
    Env->FindAndSetDataPath();
    Env->FindAndSetSetupPath();
    Env->FindAndSetAsciiPath();
    Env->FindAndSetImportPath();
    Env->FindAndSetExportPath();
    Env->FindAndSetTempPath();
    Env->GetParametersFromRegistry();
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
        Log->LogIt(svINFO, QStringLiteral("Administrator mode (ADMIN=TRUE): admin page shown, erasing offered in every state"));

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
    for (TKVAction *a : std::initializer_list<TKVAction *>{&ValuePB, &QueryPB, &CmdPB, &RecordPB, &ControlPB, &ReadAlarmPB,
                                                           &WriteAlarmPB, &ReadSenOptPB, &WriteSenOptPB, &DelayPB, &WakeUpPB})
        a->Stop();
    TimGhost.stop();
    PanelAttention->hide();
    KeepDisabled = false;
    ClearProbePage();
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
    Trace->TraceIt(kTraceLevelJobs, svINFO, QStringLiteral("Entering DisableAll"));
    TActionStates s;
    for (const char *n : {"EndProgram", "Connect", "Refresh", "OptionsCom", "OptionsVal", "OptionsEnv", "OptionsTab",
                          "OptionsSen", "OptionsTOCSection"})
        s[QString::fromLatin1(n)].Enabled = false;
    for (const char *n : kRecordingActions)
        s[QString::fromLatin1(n)].Enabled = false;
    for (const char *n : kAlarmActions)
        s[QString::fromLatin1(n)] = {false, false};
    for (const char *family : {"SetModeREL", "OptionsSen"})
        for (int i = 0; i < 2; ++i)
            s[QString::fromLatin1(family) + QString::number(i)].Enabled = false;
    ApplyActionStates(s);
    KeepDisabled = true;
    RecStatusOld = 255;
}

void TMainForm::EnableUnConnected()
{
    Trace->TraceIt(kTraceLevelJobs, svINFO, QStringLiteral("Entering EnableUnConnected"));
    TActionStates s;
    for (const char *family : {"SetModeREL", "OptionsSen"})
        for (int i = 0; i < 2; ++i)
            s[QString::fromLatin1(family) + QString::number(i)] = {false, false};
    for (const char *n : kRecordingActions)
        s[QString::fromLatin1(n)].Enabled = false;
    for (const char *n : kAlarmActions)
        s[QString::fromLatin1(n)] = {false, false};
    s[QStringLiteral("Refresh")].Enabled = false;
    s[QStringLiteral("EndProgram")].Enabled = true;
    if (IsLocal)
        s[QStringLiteral("Connect")] = {true, true};
    if (!IsPreselectedPort)
        s[QStringLiteral("OptionsCom")] = {true, true};
    s[QStringLiteral("OptionsSen")].Visible = false;
    for (const char *n : {"OptionsVal", "OptionsEnv", "OptionsTab", "OptionsTOCSection"})
        s[QString::fromLatin1(n)] = {true, true};
    ApplyActionStates(s);
    if (fMenuRecord)
        fMenuRecord->menuAction()->setVisible(false);
    ShowStatusBarText(QString());
}

void TMainForm::EnableConnected()
{
    if (KeepDisabled)
        return;
    Trace->TraceIt(kTraceLevelJobs, svINFO, QStringLiteral("Entering EnableConnected"));
    Action("OptionsCom")->setVisible(false);
    if (fMenuRecord)
        fMenuRecord->menuAction()->setVisible(true);
    Action("Refresh")->setVisible(true);
    Action("Refresh")->setEnabled(true);
    Action("OptionsTOCSection")->setEnabled(true);
    EnableRecStatus(KDL.STATUS.iRecStatus, KDL.STATUS.iFlags);
    TActionStates s;
    if (IsLocal)
        s[QStringLiteral("Connect")].Enabled = true;
    for (const char *n : {"EndProgram", "OptionsVal", "OptionsEnv", "OptionsTab"})
        s[QString::fromLatin1(n)].Enabled = true;
    ApplyActionStates(s);
}

void TMainForm::EnableRecStatus(int aRecStatus, int aFlags)
{
    Trace->TraceIt(kTraceLevelJobs, svINFO,
                   QStringLiteral("Entering EnableRecStatus [Status=%1 iFlags=%2]").arg(aRecStatus, 0, 16).arg(aFlags, 0, 16));
    TRecStatusInput in;
    in.RecStatus = aRecStatus;
    in.Flags = aFlags;
    in.Battery = BatteryPercent(KDL.STATUS.iBattery);
    in.IsAdmin = CmdLine.IsAdmin;
    in.NumOfSen = KDL.iNumOfSen;
    in.PrsSensor = KDL.ExistPrsSensor() ? KDL.GetPrsSensor() : -1;
    in.MainDataReady = Files.MainDataReady();
    ApplyActionStates(EnableRecStatusStates(in));
}

void TMainForm::EnableNoPort()
{
    Trace->TraceIt(kTraceLevelJobs, svINFO, QStringLiteral("Entering EnableNoPort"));
    TActionStates s;
    for (const char *family : {"SetModeREL", "OptionsSen"})
        for (int i = 0; i < 2; ++i)
            s[QString::fromLatin1(family) + QString::number(i)].Visible = false;
    s[QStringLiteral("Connect")].Visible = false;
    s[QStringLiteral("Refresh")].Visible = false;
    s[QStringLiteral("EndProgram")].Enabled = true;
    for (const char *n : kRecordingActions)
        s[QString::fromLatin1(n)].Visible = false;
    for (const char *n : kAlarmActions)
        s[QString::fromLatin1(n)].Visible = false;
    if (!IsPreselectedPort)
        s[QStringLiteral("OptionsCom")] = {true, true};
    for (const char *n : {"OptionsVal", "OptionsEnv", "OptionsTab"})
        s[QString::fromLatin1(n)].Enabled = true;
    ApplyActionStates(s);
    if (fMenuRecord)
        fMenuRecord->menuAction()->setVisible(false);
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
    KeepDisabled = false;
    PrsExist = KDL.ExistPrsSensor();
    PrsSensor = PrsExist ? KDL.GetPrsSensor() : -1;
    PrsValueOld = 0xFFF0;
    TmpExist = KDL.iNumOfSen == 2;
    if (TmpExist)
        TmpSensor = (KDL.Sen(0) && KDL.Sen(0)->iSensorID == 48) ? 0 : 1;
    Pages->show();
    Pages->setCurrentWidget(TabProbe);
    Pages->setTabText(Pages->indexOf(TabProbe), Strings::ProbeTab());
    for (QWidget *tab : {TabGraph, TabTable, TabLog})
        Pages->setTabVisible(Pages->indexOf(tab), false);
    Pages->setTabVisible(Pages->indexOf(TabAdmin), CmdLine.IsAdmin);
    if (CmdLine.IsAdmin)
        LabelAdmin->setText(AdminPageText(KDL));
    IsGraphView = false;
    for (int i = 0; i < KDL.iNumOfSen && i < 2; ++i) {
        int &mode = ModeIDSen[size_t(i)];
        const bool can = (mode == 1 && KDL.CanDoREL(i)) || (mode == 2 && KDL.CanDoROK(i)) ||
                         (mode == 3 && KDL.CanDoGOK(i)) || (mode == 4 && KDL.CanDoNN(i));
        if (mode >= 1 && mode <= 4 && !can)
            mode = 0;
        if (TSensor *s = KDL.Sen(i)) {
            s->READ.OUTPUT.iModeID = uint8_t(mode);
            // Sensors without an alias show the value dialog's unit and decimals.
            if (s->READ.ALIAS.bIsDefault) {
                if (s->iSensorID == 16 || s->iSensorID == 17 || s->iSensorID == 32) {
                    s->READ.OUTPUT.iUnitID = uint8_t(OptionsValDlg->UnitPrs);
                    s->READ.OUTPUT.iPrec = uint8_t(std::clamp(OptionsValDlg->CommaPrs, 0, 10));
                } else if (s->iSensorID == 48) {
                    s->READ.OUTPUT.iUnitID = uint8_t(OptionsValDlg->UnitTmp);
                    s->READ.OUTPUT.iPrec = uint8_t(std::clamp(OptionsValDlg->CommaTmp, 0, 10));
                }
            }
        }
    }
    Files.MainDEV.SetInvalid();
    Files.MainDTA.SetInvalid();
    Files.MainLOG.SetInvalid();
    IsBatteryEmpty = BatteryPercent(KDL.STATUS.iBattery) <= 0;
    ShowBatteryPanels();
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
    UpdateProbeValues();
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
    const int battery = BatteryPercent(KDL.STATUS.iBattery);
    Log->LogIt(svINFO, QStringLiteral("Connected to probe [%1 #%2, Status=\"%3\", Bat=%4%]")
                           .arg(TypeIDToModelCode(KDL.MAIN.iTypeID))
                           .arg(KDL.MAIN.iSerialID)
                           .arg(RecStatusToText(KDL.STATUS.iRecStatus))
                           .arg(battery));
    Trace->TraceIt(3, svINFO, QStringLiteral("Version=%1 Status=%2").arg(KDL.MAIN.iVersion).arg(RecStatusToText(KDL.STATUS.iRecStatus)));
    Trace->TraceIt(3, svINFO, QStringLiteral("Sensors=%1").arg(KDL.iNumOfSen));
    // The automatic first read of a connection.
    IsReadDirect = false;
    TAutoReadInput ar;
    ar.RecStatus = KDL.STATUS.iRecStatus;
    ar.BatteryEmpty = IsBatteryEmpty;
    ar.AutoRead = OptEnv.bAutoRead;
    ar.FirstContact = IsFirstContact;
    ar.Flags = KDL.STATUS.iFlags;
    ar.MainDataReady = Files.MainDataReady();
    ar.MainLast = Files.MainDTA.Last();
    ar.DeviceLast = KDL.Time.iLast;
    const bool read = AutoReadStarts(ar);
    IsFirstContact = false;
    if (read) {
        IsReadDirect = true;
        ShowStatusBarText(Strings::ReadingRecordedData());
        Action("RecRead")->setVisible(true);
        Action("RecRead")->setEnabled(true);
        QTimer::singleShot(0, this, [this] { RecReadExecute(); });
    }
    if (IsBatteryEmpty && KDL.STATUS.iRecStatus == 5)
        Exec.Insert(kJobRecSuspend);
    else
        Exec.Insert(kJobValue);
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
    unsetCursor();
    IsActionPending = false;
    Exec.SignalOK();
    UnGhost();
    // Live values count as lost once no cycle has answered for a while.
    TimGhost.start();
}

void TMainForm::ValueError()
{
    unsetCursor();
    if (Message(Strings::ConnectionInterrupted(), mtError, {mbOK, mbRetry}) == mrRetry) {
        Exec.SignalOK();
        Exec.Insert(kJobDelay, 0, kRetryPauseMs);
        Exec.Insert(kJobValue);
    } else {
        ConnectOFF();
    }
}

void TMainForm::Ghost()
{
    Trace->TraceIt(kTraceLevelJobs, svINFO, QStringLiteral("Entering Ghost"));
    IsGhosted = true;
    for (QLabel *l : TabProbe->findChildren<QLabel *>()) {
        if (IsValueRow(l))
            l->setStyleSheet(ValueRowStyle(l->property("alarm").toBool(), true));
        else if (l->objectName().startsWith(QLatin1String("LABEL_")))
            l->setStyleSheet(QStringLiteral("color: silver;"));
    }
    GhostPages(true);
}

void TMainForm::UnGhost()
{
    if (!IsGhosted)
        return;
    Trace->TraceIt(kTraceLevelJobs, svINFO, QStringLiteral("Entering UnGhost"));
    IsGhosted = false;
    for (QLabel *l : TabProbe->findChildren<QLabel *>()) {
        if (IsValueRow(l))
            l->setStyleSheet(ValueRowStyle(l->property("alarm").toBool(), false));
        else if (l->objectName().startsWith(QLatin1String("LABEL_")))
            l->setStyleSheet(QString());
    }
    GhostPages(false);
    UpdateStatusDisplay();
    UpdateProbeValues();
}

// ---- commands --------------------------------------------------------------

void TMainForm::QueueCommand(TCommand aCommand, const TCommandArgs &aArgs, bool aDisable)
{
    Exec.UnLock();
    for (const TJob &j : CommandJobs(aCommand, aArgs))
        Exec.Insert(j.What, j.StartAt, j.Delay, j.Param1);
    if (aDisable)
        DisableAll();
}

void TMainForm::RecPauseExecute()
{
    Exec.Flush();
    Exec.Lock();
    if (Message(LangText("Die aktuelle Aufzeichnung wird pausiert\r\nund kann zu einem späteren\r\nZeitpunkt fortgesetzt werden."
                         "\r\n\r\nAufzeichnung jetzt pausieren?",
                         "The current recording will be paused\r\nand can be resumed at a\r\nlater time.\r\n\r\nPause recording now?"),
                mtWarning, {mbYes, mbNo, mbCancel}) != mrYes) {
        Exec.UnLock();
        return;
    }
    QueueCommand(TCommand::RecPause);
}

int TMainForm::ShowDialog(TKVDialogForm *aDialog)
{
    return OnDialog ? OnDialog(aDialog) : aDialog->ShowModal();
}

int TMainForm::WarnSystime()
{
    if (OnWarnSystime)
        return OnWarnSystime();
    TKVWarnSystime warn(this);
    return warn.Execute();
}

void TMainForm::ClearStatusLabels()
{
    for (const char *n : {"LABEL_REC_STATUS", "LABEL_FLAG_STATUS", "LABEL_ERR_STATUS"})
        if (auto *l = TabProbe->findChild<QLabel *>(QString::fromLatin1(n)))
            l->clear();
}

void TMainForm::RecWriteExecute()
{
    if (!IsConnected)
        return;
    Exec.Flush();
    Exec.Lock();
    if (WarnSystime() != mrYes) {
        Exec.UnLock();
        return;
    }
    RecordDlg->Target = &KDL;
    RecordDlg->PrjPath = sPrjPath;
    RecordDlg->OnMessage = OnMessage;
    RecordDlg->FormShow();
    if (ShowDialog(RecordDlg) != mrOk) {
        Exec.UnLock();
        return;
    }
    Trace->TraceIt(3, svINFO, QStringLiteral("Try to program datalogger for recording"));
    ShowStatusBarText(LangText("Datenlogger wird programmiert, bitte warten ...", "Programming data logger, please wait ..."));
    setCursor(Qt::BusyCursor);
    IsActionPending = true;
    IsFirstContact = true;
    ClearStatusLabels();
    QueueCommand(TCommand::RecWrite);
}

void TMainForm::RecStartExecute()
{
    if (!IsConnected)
        return;
    Exec.Flush();
    Exec.Lock();
    StartDlg->Target = &KDL;
    StartDlg->FormShow();
    if (ShowDialog(StartDlg) != mrOk) {
        Exec.UnLock();
        return;
    }
    StartDlg->FormCloseOK();
    TCommandArgs a;
    a.StartAt = int32_t(StartDlg->Start);
    ClearStatusLabels();
    QueueCommand(TCommand::RecStart, a);
}

void TMainForm::RecControlExecute()
{
    if (!IsConnected)
        return;
    Exec.Flush();
    Exec.Lock();
    ControlDlg->Target = &KDL;
    ControlDlg->IsAdmin = CmdLine.IsAdmin;
    ControlDlg->OnMessage = OnMessage;
    ControlDlg->FormShow();
    if (ShowDialog(ControlDlg) != mrOk) {
        Exec.UnLock();
        return;
    }
    ControlDlg->FormCloseOK();
    ValuePB.DoCtrlUpdate = true;
    ClearStatusLabels();
    QueueCommand(TCommand::RecControl);
}

void TMainForm::SetAlarmExecute(bool aTemperature)
{
    if (!IsConnected)
        return;
    const int index = aTemperature ? TmpSensor : PrsSensor;
    if (!KDL.Sen(index))
        return;
    Exec.Flush();
    Exec.Lock();
    TSetSensorThrDlgForm *d = SetSensorThrDlg;
    d->Target = &KDL;
    d->iSenID = aTemperature ? kSensorIdTemp : kSensorIdLevel;
    d->iSenIndex = index;
    d->iComma = aTemperature ? OptionsValDlg->CommaTmp : OptionsValDlg->CommaPrs;
    d->OnMessage = OnMessage;
    d->FormShow();
    if (ShowDialog(d) != mrOk) {
        Exec.UnLock();
        return;
    }
    WriteAlarmPB.SenIndex = d->iSenIndex;
    WriteAlarmPB.EnableNow = d->bActivate;
    ShowStatusBarText(LangText(" Einstellungen der Alarmfunktion werden gespeichert ..", " Saving alarm function settings .."));
    ClearStatusLabels();
    QueueCommand(TCommand::SetAlarm);
}

void TMainForm::SetAlarmPortOptionsExecute()
{
    if (!IsConnected)
        return;
    Exec.Flush();
    Exec.Lock();
    TAlarmPortOptionsDlgForm *d = AlarmPortOptionsDlg;
    d->Mode = KDL.READ.ALARM.Mode;
    d->PulseWidth = KDL.READ.ALARM.PulseWidth;
    d->OnMessage = OnMessage;
    d->FormShow();
    if (ShowDialog(d) != mrOk) {
        Exec.UnLock();
        return;
    }
    d->FormCloseOK();
    KDL.WRITE.ALARM.Mode = d->Mode;
    KDL.WRITE.ALARM.PulseWidth = d->PulseWidth;
    ClearStatusLabels();
    QueueCommand(TCommand::SetAlarmPortOptions);
}

void TMainForm::OptionsEnvExecute()
{
    OptionsEnvDlg->SetupPath = Env->sPathSetup;
    OptionsEnvDlg->OnMessage = OnMessage;
    OptionsEnvDlg->SetData(OptEnv);
    OptionsEnvDlg->FormShow();
    if (ShowDialog(OptionsEnvDlg) != mrOk)
        return;
    OptionsEnvDlg->FormCloseOK();
    OptionsEnvDlg->GetData(OptEnv);
    try {
        OptEnv.SaveToRegistry(kvplatform::HKEY_CURRENT_USER, QString::fromLatin1(kPellamKey), QString::fromLatin1(kPellamSetupKey));
    } catch (const kvplatform::ERegistryException &e) {
        Log->LogIt(svERROR, QString::fromLocal8Bit(e.what()));
    }
}

void TMainForm::SetLocationExecute()
{
    if (!IsConnected)
        return;
    Exec.Lock();
    Exec.Flush();
    EditLocationDlg->Target = &KDL;
    EditLocationDlg->OnMessage = OnMessage;
    EditLocationDlg->FormShow();
    if (ShowDialog(EditLocationDlg) != mrOk) {
        Exec.UnLock();
        return;
    }
    ShowStatusBarText(LangText("Daten der Messstelle werden gespeichert ..", "Saving measurement point data .."));
    ClearStatusLabels();
    QueueCommand(TCommand::SetLocation);
}

void TMainForm::OptionsSenExecute(int aIndex)
{
    TSensor *s = KDL.Sen(aIndex);
    if (!s || aIndex >= KDL.iNumOfSen)
        return;
    TOptionsSenDlgForm *d = OptionsSenDlg;
    const bool canSave = KDL.STATUS.iRecStatus > 3;
    d->bSaveAvailable = canSave;
    d->fSensorID = s->iSensorID;
    d->fUnitID = s->READ.OUTPUT.iUnitID;
    d->EditAlias->setText(s->READ.ALIAS.sAlias);
    d->EditComma->setValue(s->READ.OUTPUT.iPrec);
    d->FormShow();
    if (ShowDialog(d) != mrOk)
        return;
    d->FormCloseOK();
    s->WRITE.OUTPUT = s->READ.OUTPUT;
    s->WRITE.OUTPUT.iUnitID = d->fUnitID;
    s->WRITE.ALIAS = s->READ.ALIAS;
    // The probe keeps its texts in one byte per character.
    s->WRITE.ALIAS.sAlias = QString::fromLatin1(d->EditAlias->text().toLatin1());
    s->WRITE.ALIAS.bIsDefault = false;
    s->WRITE.ALIAS.bIsChanged = true;
    s->READ.ALIAS = s->WRITE.ALIAS;
    s->WRITE.ALIAS.sAliasUnit.clear();
    s->WRITE.OUTPUT.iPrec = uint8_t(d->EditComma->value());
    s->WRITE.CALC.bIsChanged = true;
    if (canSave && d->CheckSave->isChecked()) {
        Exec.Flush();
        ShowStatusBarText(LangText("Einstellungen werden gespeichert ..", "Saving settings .."));
        QueueCommand(TCommand::OptionsSen);
        return;
    }
    s->READ.OUTPUT = s->WRITE.OUTPUT;
    s->READ.ALIAS = s->WRITE.ALIAS;
    KDL.ConvertSensorPARAMToOUTPUT();
    UpdateTablePage();
    UpdateProbeValues();
    UpdateGraphPage(true);
}

void TMainForm::GraphEdit(int aRow)
{
    TKVGraphElemKVL *e = aRow >= 0 && aRow < KDL.GRAPHIC.GetNumOfItems() ? KDL.GRAPHIC.MainItem(aRow) : nullptr;
    if (!e)
        return;
    GraphEditDlg->Target = &KDL;
    GraphEditDlg->Data = *e;
    GraphEditDlg->FormShow();
    if (ShowDialog(GraphEditDlg) != mrOk)
        return;
    GraphEditDlg->FormCloseOK();
    // The list entry's check mark follows the shown bit of the edited element.
    TSensor *s = ProbeGraph::TakeEditedGraphElement(*Grp, KDL, *ListBoxGrp, aRow, GraphEditDlg->Data,
                                                    Files.MainDTA.Path(), true);
    if (s && GraphEditDlg->CheckBoxAsDefault->isChecked())
        ProbeGraph::SaveGraphElementDefault(*s, GraphEditDlg->Data, *Log);
    Grp->update();
    ListBoxGrp->update();
    SaveGraphListToXml();
}

void TMainForm::RecEraseExecute()
{
    Exec.Flush();
    Exec.Lock();
    const bool yes =
        Message(LangText("Alle enthaltenen Messdaten und die\r\nProgrammierdaten werden gelöscht.\r\n\r\n"
                         "Wollen Sie den Datenlogger wirklich löschen?",
                         "All contained measurement data and the\r\nprogramming data will be deleted.\r\n\r\n"
                         "Do you really want to delete the data logger?"),
                mtWarning, {mbYes, mbNo, mbCancel}) == mrYes &&
        Message(LangText("Bitte prüfen Sie, ob alle benötigten Daten ausgelesen wurden,\r\n"
                         "da gelöschte Daten nicht wiederhergestellt werden können.\r\n\r\n"
                         "Wollen Sie den Datenlogger jetzt löschen?",
                         "Please check whether all required data has been read,\r\nsince deleted data cannot be recovered."
                         "\r\n\r\nDo you want to delete the data logger now?"),
                mtConfirmation, {mbYes, mbNo, mbCancel}) == mrYes;
    if (!yes) {
        Exec.UnLock();
        return;
    }
    ShowStatusBarText(LangText("Aufzeichnung und Daten werden gelöscht, bitte warten ...", "Deleting recording and data, please wait ..."));
    ShowAttention(TAttention::Erasing);
    QueueCommand(TCommand::RecErase);
}

void TMainForm::AlarmOnOffExecute(bool aTemperature)
{
    const int index = aTemperature ? TmpSensor : PrsSensor;
    TSensor *s = KDL.Sen(index);
    if (!s)
        return;
    const bool enabled = s->READ.ALARM.bIsLowEnabled || s->READ.ALARM.bIsHighEnabled;
    Exec.Flush();
    Exec.Lock();
    QString text;
    if (enabled)
        text = aTemperature ? LangText("Alarmfunktion für Temperaturmessung deaktivieren?", "Deactivate alarm function for temperature measurement?")
                            : LangText("Alarmfunktion für Pegelmessung deaktivieren?", "Deactivate alarm function for level measurement?");
    else
        text = aTemperature ? LangText("Alarmfunktion für Temperaturmessung aktivieren?", "Activate alarm function for temperature measurement?")
                            : LangText("Alarmfunktion für Pegelmessung aktivieren?", "Activate alarm function for level measurement?");
    if (Message(text, mtWarning, {mbYes, mbNo, mbCancel}) != mrYes) {
        Exec.UnLock();
        return;
    }
    TCommandArgs a;
    a.SensorIndex = index;
    a.AlarmEnabled = enabled;
    QueueCommand(TCommand::AlarmOnOff, a);
}

void TMainForm::EraseAlarmExecute(bool aTemperature)
{
    const int index = aTemperature ? TmpSensor : PrsSensor;
    if (!KDL.Sen(index))
        return;
    const QString text = aTemperature ? LangText("Alarmfunktion für Temperaturmessung löschen?", "Delete alarm function for temperature measurement?")
                                      : LangText("Alarmfunktion für Pegelmessung löschen?", "Delete alarm function for level measurement?");
    if (Message(text, mtWarning, {mbYes, mbNo, mbCancel}) != mrYes)
        return;
    Exec.Flush();
    TCommandArgs a;
    a.SensorIndex = index;
    QueueCommand(TCommand::EraseAlarm, a);
}

void TMainForm::RefreshExecute()
{
    if (!IsConnected)
        return;
    for (const TJob &j : CommandJobs(TCommand::Refresh))
        Exec.Insert(j.What, j.StartAt, j.Delay, j.Param1);
}

void TMainForm::OptionsValExecute()
{
    if (OptionsValDlg->Execute() != mrOk)
        return;
    SaveToRegistry();
}

void TMainForm::OptionsTabExecute()
{
    if (OptionsTabDlg->Execute() != mrOk)
        return;
    KDL.ConvertSensorPARAMToOUTPUT();
    UpdateTablePage();
}

void TMainForm::CmdOK()
{
    unsetCursor();
    const int job = Exec.Actual.What;
    switch (job) {
    case kJobCalcWrite: Log->LogIt(svINFO, QStringLiteral("Set TOC mode")); break;
    case kJobCalcRead:
        // The calculation set is what marks the datum as defined: taking only
        // the parameters would leave the ROK, GOK and sea-level rows at "-"
        // until the next query read the set again.
        ApplyCalcPBB(KDL, PrsSensor, RPkt);
        KDL.ConvertSensorPARAMToOUTPUT();
        UpdateProbeValues();
        UpdateTablePage();
        UpdateGraphPage(true);
        KeepDisabled = false;
        break;
    case kJobRecErase:
        Log->LogIt(svINFO, QStringLiteral("Probe memory erased."));
        ShowAttention(TAttention::Erased);
        KeepDisabled = false;
        break;
    case kJobRecSuspend:
        Log->LogIt(svINFO, QStringLiteral("Recording suspended."));
        KeepDisabled = false;
        break;
    case kJobRecStart:
        Log->LogIt(svINFO, QStringLiteral("Recording started"));
        KeepDisabled = false;
        break;
    case kJobRecInfoWrite: Log->LogIt(svINFO, QStringLiteral("Set location data")); break;
    case kJobRecInfoRead: {
        // Heights come in the unit their byte names; the display works on
        // the base-unit values.
        ApplyRecInfoPBB(KDL, RPkt);
        KDL.ConvertSensorPARAMToOUTPUT();
        UpdateProbeValues();
        UpdateTablePage();
        UpdateGraphPage(true);
        KeepDisabled = false;
        break;
    }
    case kJobAlarmOn:
        Log->LogIt(svINFO, LangText("Alarmfunktion aktiviert", "Alarm function activated"));
        KeepDisabled = false;
        break;
    case kJobAlarmOff:
        Log->LogIt(svINFO, LangText("Alarmfunktion deaktiviert", "Alarm function deactivated"));
        KeepDisabled = false;
        break;
    case kJobAlarmReset:
        Log->LogIt(svINFO, LangText("Alarmfunktion zurück gesetzt", "Alarm function reset"));
        KeepDisabled = false;
        break;
    case kJobAlarmPreset:
        Log->LogIt(svINFO, LangText("Einstellungen Alarmausgang wurden geändert", "Alarm output settings were changed"));
        KeepDisabled = false;
        break;
    case kJobUserText:
        Log->LogIt(svINFO, QStringLiteral("Text saved in probe [%1]").arg(UserText));
        KeepDisabled = false;
        break;
    default: break;
    }
    Exec.SignalOK();
    Exec.UnLock();
    Exec.Insert(kJobValue);
}

void TMainForm::CmdError()
{
    unsetCursor();
    struct Row {
        int job;
        const char *trace;
        const char *de, *en;
    };
    static const Row kRows[] = {
        {kJobCalcWrite, "Set TOC mode failed", "Abstich konnte nicht gespeichert werden", "Datum could not be saved"},
        {kJobCalcRead, "Read TOC data failed", nullptr, nullptr},
        {kJobRecErase, "Erase record data failed", "Datenlogger-Sonde konnte nicht gelöscht werden", "Data logger probe could not be deleted"},
        {kJobRecSuspend, "Suspend recording failed", "Aufzeichnung konnte nicht pausiert werden", "Recording could not be paused"},
        {kJobRecStart, "Start recording failed", "Aufzeichnung konnte nicht gestartet werden", "Recording could not be started"},
        {kJobRecInfoWrite, "Write location data failed", "Messstellendaten konnten nicht geändert werden",
         "Measurement point data could not be changed"},
        {kJobRecInfoRead, "Read location data failed", nullptr, nullptr},
        {kJobAlarmOn, "Activating alarm function failed", "Alarmfunktion konnte nicht aktiviert werden.",
         "Alarm function could not be activated."},
        {kJobAlarmOff, "Deactivating alarm function failed", "Alarmfunktion konnte nicht deaktiviert werden.",
         "Alarm function could not be deactivated."},
        {kJobAlarmPreset, "Changing alarm port presets failed", "Einstellungen Alarmausgang konnten nicht geändert werden.",
         "Alarm output settings could not be changed."},
        {kJobUserText, "Saving user text failed", "Logbuchtext konnte nicht gespeichert werden", "Log text could not be saved"},
    };
    const int job = Exec.Actual.What;
    const Row *row = nullptr;
    for (const Row &r : kRows)
        if (r.job == job)
            row = &r;
    Trace->TraceIt(1, svERROR, QString::fromLatin1(row ? row->trace : "CmdPB action failed"));
    if (row && row->de)
        Message(LangText(row->de, row->en), mtError, {mbOK});
    PanelAttention->hide();
    Exec.SignalOK();
    Exec.Insert(kJobDelay, 0, kRetryPauseMs);
    for (int j : {kJobWakeUp, kJobWakeUp, kJobValue, kJobValue})
        Exec.Insert(j);
    KeepDisabled = false;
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
        TReadOptionsDlgForm dlg(this, TReadDlgWording::Pellam());
        dlg.First = KDL.Time.iFirst;
        dlg.Last = KDL.Time.iLast;
        dlg.IsUTC = KDL.IsUTC();
        dlg.MainReady = Files.MainDataReady();
        dlg.MainLast = Files.MainDTA.Last();
        if (OnReadDialog)
            OnReadDialog(&dlg);
        if (dlg.Execute() != mrOk) {
            Exec.UnLock();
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
        TReadDlgForm dlg(KDL, Trace, this, TReadDlgWording::Pellam());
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
    ResumeAfterOwnPort(IsBatteryEmpty && KDL.STATUS.iRecStatus == 5 ? kJobRecSuspend : kJobValue);
}

void TMainForm::ResumeAfterOwnPort(int aLastJob)
{
    KDL.ConvertSensorPARAMToOUTPUT();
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
        Exec.Insert(aLastJob);
    } else {
        ConnectOFF();
    }
}

void TMainForm::RecRTCExecute()
{
    if (!IsConnected)
        return;
    Exec.Flush();
    Exec.Lock();
    if (WarnSystime() != mrYes) {
        Exec.UnLock();
        return;
    }
    ReadFrom = Files.MainDataReady() ? Files.MainDTA.Last() + 1 : KDL.Time.iFirst;
    ReadTo = kOpenEnd;
    Files.InitActualFiles(KDL, sPrjPath, Trace);
    Exec.Flush();
    Exec.UnLock();
    QueueCommand(TCommand::RecRTC, {}, false);
}

void TMainForm::ExecRtc()
{
    Trace->TraceIt(kTraceLevelJobs, svINFO, QStringLiteral("Entering ExecRtc"));
    ClearStatusLabels();
    const QString port = PortName();
    ComPB.Close();
    Exec.Lock();
    {
        TAdjustRtcDlgForm dlg(KDL, Trace, this);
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
        dlg.Execute(port, SPkt, RPkt);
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
    ResumeAfterOwnPort(kJobQuery);
}

void TMainForm::WriteTxtExecute()
{
    if (!IsConnected)
        return;
    Exec.Flush();
    Exec.Lock();
    TTxtInputDlgForm dlg(LangText("Bitte geben Sie den Text für das Logbuch ein:", "Please enter the text for the log book:"), this);
    if (ShowDialog(&dlg) != mrOk) {
        Exec.UnLock();
        return;
    }
    UserText = dlg.EditTxt->text();
    QueueCommand(TCommand::WriteTxt);
}

void TMainForm::SetModeTOCExecute()
{
    if (!IsConnected || !KDL.Sen(PrsSensor))
        return;
    Exec.Flush();
    Exec.Lock();
    double metres = 0;
    bool ok = false;
    if (OnValueEntry) {
        ok = OnValueEntry(PrsSensor, metres);
    } else {
        TKVWarnTOC warn(this);
        if (warn.Execute()) {
            TKVEditTOC edit(this);
            ok = edit.Execute();
            metres = edit.Value;
        }
    }
    if (!ok) {
        Exec.UnLock();
        return;
    }
    ShowStatusBarText(LangText("Abstichwerte werden gespeichert ..", "Saving datum values .."));
    ClearStatusLabels();
    TCommandArgs a;
    a.DatumMetres = metres;
    a.PrsSensor = PrsSensor;
    QueueCommand(TCommand::SetModeTOC, a);
}

void TMainForm::SetModeRELExecute(int aIndex)
{
    TSensor *s = KDL.Sen(aIndex);
    if (!IsConnected || !s)
        return;
    Exec.Flush();
    Exec.Lock();
    const uint8_t unit = s->READ.OUTPUT.iUnitID;
    double value = ValFromBaseUnit(unit, s->READ.PARAM.GetONE());
    const bool ok = OnValueEntry ? OnValueEntry(aIndex, value)
                                 : TKVEditREL(this).Execute(s->iSensorID, unit, s->IsAI(), s->READ.ALIAS.sAliasUnit, value);
    if (!ok) {
        QueueCommand(TCommand::SetModeRELCancel, {}, false);
        return;
    }
    TSensorCalcSet &c = s->WRITE.CALC;
    c.iUnitID[0] = uint8_t(BaseUnitIDOf(unit));
    c.iParam[0] = BaseValueToField(std::trunc(ValToBaseUnit(unit, value))).value_or(0);
    c.iUnitID[1] = 0;
    c.iParam[1] = 0;
    c.bIsChanged = true;
    ShowStatusBarText(LangText("Einstellungen werden gespeichert ..", "Saving settings .."));
    QueueCommand(TCommand::SetModeREL);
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
    // Columns: the time columns of the table options, then each recorded
    // sensor in its output unit and mode.
    GridDTA->PadList.clear();
    OptionsTabDlg->OptionsToPad(CmdLine.IsAdmin, GridDTA->PadList);
    int rec = 0;
    for (int i = 0; i < KDL.iNumOfSen && i < 8; ++i) {
        TSensor *s = KDL.Sen(i);
        if (!s || !s->bIsRec)
            continue;
        GridDTA->PadList.push_back(std::make_unique<TKVPadListItem>(
            kColValue, s->READ.OUTPUT.iUnitID, s->READ.OUTPUT.iModeID, 10, s->READ.OUTPUT.iPrec, 0, QString(), int16_t(i),
            int16_t(rec++), s, &s->READ.PARAM));
    }
    GridDTA->Init();
}

void TMainForm::UpdateLogPage()
{
    const bool ready = QFileInfo::exists(Files.MainLOG.Path()) && QFileInfo(Files.MainLOG.Path()).size() >= TKVPointFiles::kLogItemSize;
    Pages->setTabVisible(Pages->indexOf(TabLog), ready);
    if (!ready)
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
            if (w && w != PanelProbe)
                delete w;
        }
    }
}

void TMainForm::BuildProbePage()
{
    if (!IsConnected)
        return;
    const TKVProbeColumn column = LayoutProbeColumn(KDL, 10, 10, TKVColumnStyle::ProbePage, true);
    PlaceProbeColumn(PanelProbe, column, QString::fromLatin1(kValueFont), 9);
    // Five-digit serial numbers: the model and serial labels left of the
    // picture take a smaller font rather than cutting the number.
    for (QLabel *l : PanelProbe->findChildren<QLabel *>()) {
        QFont f = l->font();
        while (f.pointSize() > 6 && QFontMetrics(f).horizontalAdvance(l->text().section(QLatin1Char('\n'), -1)) > l->width()) {
            f.setPointSize(f.pointSize() - 1);
            l->setFont(f);
        }
    }
    const int n = std::min<int>(KDL.iNumOfSen, 2);
    const int width = 848;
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
            val->setStyleSheet(ValueRowStyle(false, IsGhosted));
            val->setToolTip(ModeIDToLongText(modes[j], s->iSensorID));
        }
        MakeLabel(TabProbe, QStringLiteral("PROBE_UNIT_%1").arg(i), QRect(level ? 620 : 424, y + 15, level ? 75 : 90, 32), 14, true);
        auto *bm = new QPushButton(level ? Strings::Datum() : Strings::Normalization(), TabProbe);
        bm->setObjectName(QStringLiteral("BUTTON_MODE_%1").arg(i));
        bm->setIcon(ToolIcon(level ? QStringLiteral("set-toc") : QStringLiteral("check-val"), Env->iColorGroup));
        bm->setToolTip(level ? Strings::SetDatum() : Strings::Normalization());
        bm->setGeometry(703, y + 15, 108, 32);
        QAction *mode = Action(level ? QStringLiteral("SetModeTOC") : QStringLiteral("SetModeREL%1").arg(i));
        bm->setEnabled(mode->isEnabled());
        connect(mode, &QAction::changed, bm, [bm, mode] { bm->setEnabled(mode->isEnabled()); });
        connect(bm, &QPushButton::clicked, mode, &QAction::trigger);
        bm->show();
        auto *bo = new QPushButton(Strings::Setting(), TabProbe);
        bo->setObjectName(QStringLiteral("BUTTON_OPTIONS_%1").arg(i));
        bo->setIcon(ToolIcon(QStringLiteral("opt-val"), Env->iColorGroup));
        bo->setToolTip(Strings::SensorSettings());
        bo->setGeometry(819, y + 15, 108, 32);
        QAction *options = Action(QStringLiteral("OptionsSen%1").arg(i));
        bo->setEnabled(options->isEnabled());
        connect(options, &QAction::changed, bo, [bo, options] { bo->setEnabled(options->isEnabled()); });
        connect(bo, &QPushButton::clicked, options, &QAction::trigger);
        bo->show();
    }
    MakeBevel(TabProbe, QStringLiteral("BEVEL_TAIL"), kPanelProbeWidth, kFirstRowTop + kRowStep * n, width - kPanelProbeWidth + 82);
    PanelProbe->setFixedHeight(std::max(column.Bottom + 10, TabProbe->height()));
    PanelProbe->lower();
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
        const bool alarm = KDL.UseAlarmOption() && SensorAlarmActive(KDL, i);
        for (size_t j = 0; j < modes.size(); ++j)
            if (auto *l = TabProbe->findChild<QLabel *>(QStringLiteral("PROBE_VAL_%1_%2_%3").arg(i).arg(kind).arg(j))) {
                l->setText(SensorValueText(KDL, i, modes[j]));
                l->setProperty("alarm", alarm);
                l->setStyleSheet(ValueRowStyle(alarm, IsGhosted));
            }
        if (auto *u = TabProbe->findChild<QLabel *>(QStringLiteral("PROBE_UNIT_%1").arg(i)))
            u->setText(SensorUnitText(KDL, i));
    }
    UpdateLivePages();
}

void TMainForm::UpdateStatusDisplay()
{
    if (auto *l = TabProbe->findChild<QLabel *>(QStringLiteral("LABEL_REC_STATUS")))
        l->setText(RecStatusToText(KDL.STATUS.iRecStatus));
    if (auto *l = TabProbe->findChild<QLabel *>(QStringLiteral("LABEL_FLAG_STATUS")))
        l->setText((KDL.STATUS.iFlags & 0x01) ? Strings::ContainsData() : Strings::ContainsNoData());
    if (auto *l = TabProbe->findChild<QLabel *>(QStringLiteral("LABEL_ERR_STATUS")))
        l->setText(KDL.iNumOfSen == 0 ? Strings::NoSensors() : QString());
    UpdateStatusLabels();
}

} // namespace Pellam
