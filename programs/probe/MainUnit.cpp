/*
 * Fits the general probe window to this program: it adds actions, pages and dialogs, and answers
 * the calls of its base class TKVProbeMainForm. KDL holds the connected probe's data; the Update
 * methods turn it into texts and place them on labels looked up by object name, so the names given
 * in CreateStatePages must match those used there. Commands run a dialog, which puts its result
 * into the WRITE sets of KDL or into the session, and then queue a command for the probe. Where
 * nothing is to be stored in the probe, the pending WRITE sets are copied to the READ sets and the
 * views are refreshed.
 */
#include "programs/probe/MainUnit.h"

#include "base/KVDbsTools.h"
#include "base/KVDecl_MDLV2.h"
#include "base/KVLocalization.h"
#include "base/TxtInputDlg.h"
#include "device/KVBattery.h"
#include "programs/probe/AlarmPage.h"
#include "programs/probe/AlarmPortOptionsDlg.h"
#include "programs/probe/ControlDlg.h"
#include "programs/probe/ControlPage.h"
#include "programs/probe/Draw.h"
#include "programs/probe/EditMPDataDlg.h"
#include "programs/probe/ModeSenSelectDlg.h"
#include "programs/probe/OptionsEnvDlg.h"
#include "programs/probe/OptionsSenAIDlg.h"
#include "programs/probe/OptionsSenDlg.h"
#include "programs/probe/OptionsSenSelectDlg.h"
#include "programs/probe/OptionsTabDlg.h"
#include "programs/probe/OptionsValDlg.h"
#include "programs/probe/PageStrings.h"
#include "programs/probe/PlexaPage.h"
#include "programs/probe/RecordDlg.h"
#include "programs/probe/SetSensorThrDlg.h"
#include "programs/probe/StartDlg.h"
#include "programs/probe/Strings.h"
#include "programs/probe/ToolBars.h"
#include "views/KVGraphEditDlg.h"
#include "views/KVGrid.h"
#include "views/KVGridCtrl.h"
#include "views/KVGroundWater.h"
#include "views/KVMesTableManagerDlg.h"
#include "views/KVModulePictures.h"
#include "views/KVProbeColumn.h"
#include "views/KVThresholdView.h"

#include <QAction>
#include <QCheckBox>
#include <QFormLayout>
#include <QHBoxLayout>
#include <QLabel>
#include <QLineEdit>
#include <QListWidget>
#include <QMenu>
#include <QPushButton>
#include <QSignalBlocker>
#include <QSpinBox>
#include <QTabWidget>
#include <QVBoxLayout>

#include <type_traits>

namespace Probe {

namespace {

constexpr int kThresholdViewWidth = 300;
// Compared with "greater than": settings can be stored in the probe from recording status 4
// upwards, not at 3.
constexpr int kRecStatusWithRecording = 3;
constexpr int kPanelProbeWidth = 220;
constexpr const char *kValueFont = "DejaVu Sans";

// The probe program's own actions: name, German and English caption, icon,
// shortcut.
const TKVActionDef kProgramActions[] = {
    {"RecControlNew", "Neue Steuer&aufgabe", "New control &task", "table", nullptr},
    {"RecControlErase", "Steueraufgaben löschen", "Delete control tasks", "erase", nullptr},
    {"MesTableManager", "Messtabellen &Manager ...", "Measurement table &manager ...", "table", nullptr},
    {"OptionsSenGlobal", "Sensor&einstellungen", "Sensor &settings", "opt-val", nullptr},
    {"ModeSenGlobal", "&Normierung/Abstich", "&Normalization/datum", "check-val", nullptr},
};

} // namespace

// The result goes to the base class constructor before any member of TMainForm exists, so nothing
// in here may depend on the window.
TKVProbeFramePolicy ProbeFramePolicy() {
    TKVProbeFramePolicy p;
    p.Application = QStringLiteral("LimnoroNG.Probe");
    p.ProgramKey = QString::fromLatin1(kProbeKey);
    p.Channels = kMaxSensors;
    p.WindowWidth = 1000;
    p.WindowHeight = 800;
    p.TypeOfModel = ModelCodeToTypeID;
    p.IsSupportedType = IsSupportedTypeID;
    p.HasReadInterval = true;
    p.ReadOnEmptyBattery = false;
    p.Session.RequestedTypes = {1, 3, 6, 8, 56, 57};
    p.Session.QueryAtMaxBaud = true;
    p.Session.PollContinuously = true;
    p.Session.HoldActionsDuringSequence = false;
    // Given as a function, so the language is looked up when the text is needed and not when the
    // policy is built.
    p.Session.ControlStatus = [] { return LangText("Steueraufgabe wird gespeichert ..", "Saving control task .."); };
    p.Rows.InterfaceModule = true;
    p.Rows.KeepNameOfKVP00 = true;
    p.ReadWording = TReadDlgWording::Probe();
    // The texts are matched by position alone; swapping two entries would still compile and show
    // the wrong wording.
    p.Texts = {Strings::MainCaption,
               Strings::ProductInfo,
               Strings::ConnectHint,
               Strings::DisconnectCaption,
               Strings::DisconnectHint,
               ProbeTexts::ConnectionInterrupted,
               Strings::PortCannotBeInitialized};
    p.ToolBarActions = ToolBarActions;
    return p;
}

// The order matters. Both option dialogs have to exist before LoadDialogSettings uses them, and
// the actions before CreateStatePages, which binds the alarm buttons to them and reads the state
// of "RecControlNew".
TMainForm::TMainForm(const QStringList &aArgs, QWidget *parent)
    : TKVProbeMainForm(ProbeFramePolicy(), aArgs, parent), Dbs(new TKVDbsModul(this)) {
    OptionsValDlg = new TOptionsValDlgForm(this);
    OptionsTabDlg = new TOptionsTabDlgForm(this);
    LoadDialogSettings();
    CreateProgramActions();
    CreateStatePages();
    CreateDialogs();
}

TMainForm::~TMainForm() = default;

void TMainForm::LoadDialogSettings() {
    OptionsValDlg->LoadFromRegistry();
    OptionsTabDlg->LoadFromRegistry();
}

void TMainForm::SaveDialogSettings() { OptionsValDlg->SaveToRegistry(); }

// A database that cannot be read is logged and the window carries on. The two data set pointers
// are taken from Dbs in either case, so they refer to its data sets after a failed load too.
void TMainForm::LoadDeviceDatabase() {
    try {
        Dbs->LoadFromFile(Env->sPathSetup);
    } catch (const EKVDataSetError &e) {
        Log->LogIt(svERROR, DbsErrorText(e));
    }
    APDataSet = Dbs->APDataSet;
    DEVDataSet = Dbs->DEVDataSet;
}

// With OnSettingsDialog installed the dialog is not shown and the hook decides the outcome.
// Callers whose dialog has a separate step for taking over its entries (Apply, TakeUnit, Commit)
// then call that step themselves. Without the hook the argument has to be a TKVDialogForm, since
// the cast is not checked.
bool TMainForm::ShowSettingsDialog(QDialog &aDialog) {
    if (OnSettingsDialog)
        return OnSettingsDialog(aDialog);
    return static_cast<TKVDialogForm &>(aDialog).ShowModal() == mrOk;
}

// Reduces the outcome to two values: whatever is not OK reaches the caller as mrCancel.
int TMainForm::ShowDialog(TKVDialogForm *aDialog) { return ShowSettingsDialog(*aDialog) ? mrOk : mrCancel; }

void TMainForm::CreateProgramActions() {
    // The first letter of the name picks the menu: R and M go to the recording menu, the rest to
    // the options menu. A new entry in kProgramActions is sorted by the same test, so its name
    // decides where it appears.
    for (const TKVActionDef &d : kProgramActions)
        MakeAction(d, d.name[0] == 'R' || d.name[0] == 'M' ? MenuRecord : MenuOptions);
    // The inner lambda holds its own copy of the function, because the connection outlives both
    // this helper and the temporary passed to it.
    const auto on = [this](const char *name, std::function<void()> f) {
        connect(Action(QString::fromLatin1(name)), &QAction::triggered, this, [f] { f(); });
    };
    on("RecControlNew", [this] { RecControlNewExecute(); });
    on("RecControlErase", [this] { RecControlEraseExecute(); });
    on("MesTableManager", [this] { MesTableManagerExecute(); });
    on("OptionsSenGlobal", [this] { OptionsSenGlobalExecute(); });
    on("ModeSenGlobal", [this] { ModeSenGlobalExecute(); });
    // The general action carries its channel in its data. Unset data converts to 0, which means
    // the first channel.
    on("OptionsSen", [this] { OptionsSenExecute(Action("OptionsSen")->data().toInt()); });
    // The channel families, and the alarm families looked up by name like
    // them.
    for (int i = 0; i < kMaxSensors; ++i) {
        // The ChangeMode and alarm families are created here, whereas the "OptionsSen" actions are
        // only looked up and have to exist already. Each handler captures i by value, so it keeps
        // its own channel after the loop has ended.
        AddLaterAction(Family("ChangeMode", i), QString(), false);
        connect(Action(Family("ChangeMode", i)), &QAction::triggered, this, [this, i] { ChangeModeExecute(i); });
        connect(Action(Family("OptionsSen", i)), &QAction::triggered, this, [this, i] { OptionsSenExecute(i); });
        connect(AddLaterAction(Family("ActivateAlarmSN", i), Strings::Activate()), &QAction::triggered, this,
                [this, i] { ActivateAlarmSNx(i); });
        connect(AddLaterAction(Family("SetAlarmForSN", i), Strings::SetAlarmLimits()), &QAction::triggered, this,
                [this, i] { SetAlarmForSNx(i); });
        connect(AddLaterAction(Family("EraseAlarmSN", i), Strings::EraseAlarmLimits()), &QAction::triggered, this,
                [this, i] { EraseAlarmSNx(i); });
    }
}

void TMainForm::CreateStatePages() {
    // The recording page: a caption and a value label per row, the value
    // labels found by name; its sub-pages for the recorded sensors and the
    // control jobs.
    const auto pageRow = [](QFormLayout *form, QWidget *page, const QString &caption, const char *name) {
        auto *value = new QLabel(page);
        value->setObjectName(QString::fromLatin1(name));
        // Names and remarks can come from the probe; as plain text, something like "<b>" is shown
        // as it stands instead of being taken for markup.
        value->setTextFormat(Qt::PlainText);
        form->addRow(caption, value);
        return value;
    };
    TabRecord = new QWidget;
    TabRecord->setObjectName(QStringLiteral("TabRecord"));
    auto *recLayout = new QVBoxLayout(TabRecord);
    PagesRec = new QTabWidget(TabRecord);
    PagesRec->setObjectName(QStringLiteral("PagesRec"));
    recLayout->addWidget(PagesRec);
    TabRecAll = new QWidget;
    TabRecAll->setObjectName(QStringLiteral("TabRecAll"));
    auto *recForm = new QFormLayout(TabRecAll);
    pageRow(recForm, TabRecAll, LangText("Gerätezeit:", "Device time:"), "LabelSystime");
    pageRow(recForm, TabRecAll, LangText("Status:", "Status:"), "LabelStatus");
    pageRow(recForm, TabRecAll, LangText("Gestartet von:", "Started by:"), "LabelUser");
    pageRow(recForm, TabRecAll, LangText("Speicherart:", "Memory type:"), "LabelMemType");
    pageRow(recForm, TabRecAll, LangText("Anzahl Datensätze:", "Number of records:"), "LabelNumOfRec");
    {
        // The caption of this row is a named label too, because UpdateRecordPage sets it together
        // with the value.
        auto *free = new QLabel(TabRecAll);
        free->setObjectName(QStringLiteral("LabelFree"));
        auto *count = new QLabel(TabRecAll);
        count->setObjectName(QStringLiteral("LabelFreeOfRec"));
        recForm->addRow(free, count);
    }
    pageRow(recForm, TabRecAll, LangText("Erster Datensatz:", "First record:"), "LabelTimeFirst");
    pageRow(recForm, TabRecAll, LangText("Letzter Datensatz:", "Last record:"), "LabelTimeLast");
    pageRow(recForm, TabRecAll, LangText("Datensatzzähler:", "Record counter:"), "LabelRecIndex");
    pageRow(recForm, TabRecAll, LangText("Gerätezeit ist Ortszeit:", "Device time is local time:"), "LabelV7x");
    pageRow(recForm, TabRecAll, LangText("Nächste Steuerzeit:", "Next control time:"), "LabelControlTime");
    // These labels exist only in admin mode; UpdatePagesAfterStatus tests the same flag before it
    // fills them.
    if (CmdLine.IsAdmin) {
        pageRow(recForm, TabRecAll, QStringLiteral("REC:"), "LabelAdminRecStatus");
        pageRow(recForm, TabRecAll, QStringLiteral("ERR:"), "LabelAdminErrStatus");
        pageRow(recForm, TabRecAll, QStringLiteral("SEN:"), "LabelAdminSenStatus");
        pageRow(recForm, TabRecAll, QStringLiteral("FLAGS:"), "LabelAdminFlags");
        pageRow(recForm, TabRecAll, LangText("Datensätze (Zähler):", "Records (counter):"), "LabelRecNo");
        pageRow(recForm, TabRecAll, LangText("Zugriffe (Zähler):", "Accesses (counter):"), "LabelAccNo");
    }
    PagesRec->addTab(TabRecAll, Strings::RecordAll());

    TabRecSen = new QWidget;
    TabRecSen->setObjectName(QStringLiteral("TabRecSen"));
    auto *senLayout = new QVBoxLayout(TabRecSen);
    senLayout->addWidget(new QLabel(Strings::RecordedSensors(), TabRecSen));
    ListBoxSenMask = new QListWidget(TabRecSen);
    ListBoxSenMask->setObjectName(QStringLiteral("ListBoxSenMask"));
    // The list only displays which sensors are recorded, so there is nothing to select.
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
    // The grid is given the address of the window's own KDL and, further down, of fCtrlImages. It
    // therefore sees later changes after a refresh, but both members have to outlive its use of
    // them.
    GridCTRL->fTarget = &KDL;
    // Images by index: fixed interval, measurement table, -, -, running job.
    for (const char *icon : {"clock", "table", "clock", "table", "record"})
        fCtrlImages.push_back(ToolIcon(QString::fromLatin1(icon), Env->iColorGroup));
    GridCTRL->fImageList = &fCtrlImages;
    ctrlLayout->addWidget(GridCTRL, 1);
    PagesRec->addTab(TabRecCtrl, Strings::RecordControl());
    // The position is worked out from the neighbouring tab instead of a fixed number. The
    // measuring-point tab is later placed behind this one in the same way, so TabRecord has to be
    // inserted first.
    Pages->insertTab(Pages->indexOf(TabProbe) + 1, TabRecord, LangText("Au&fzeichnung", "Re&cording"));
    // The recording page's pop-up: the interval change, then the measuring
    // point's entries. "Mess&takt ändern" (F5) changes the interval as a new
    // control task does, and can do so when that can.
    // Not one of the window's switched actions: it follows "RecControlNew".
    auto *interval = new QAction(LangText("Mess&takt ändern", "Change measurement &interval"), this);
    interval->setObjectName(QStringLiteral("ChangeInterval"));
    interval->setShortcut(QKeySequence(Qt::Key_F5));
    addAction(interval);
    QAction *control = Action("RecControlNew");
    interval->setEnabled(control->isEnabled());
    // Copies the state whenever the control action changes; the setEnabled above is needed for the
    // time before the first such signal.
    connect(control, &QAction::changed, interval, [interval, control] { interval->setEnabled(control->isEnabled()); });
    connect(interval, &QAction::triggered, this, [control] {
        if (control->isEnabled())
            control->trigger();
    });
    MenuRecordPopup = new QMenu(this);
    MenuRecordPopup->setObjectName(QStringLiteral("MenuRecordPopup"));
    MenuRecordPopup->addAction(interval);
    MenuRecordPopup->addSeparator();
    // Adds the same action objects the location menu holds at this moment. Their state is shared
    // by both menus, but an action put into MenuLocation later would not appear here.
    MenuRecordPopup->addActions(MenuLocation->actions());
    TabRecord->setContextMenuPolicy(Qt::CustomContextMenu);
    connect(TabRecord, &QWidget::customContextMenuRequested, this,
            [this](const QPoint &aPos) { MenuRecordPopup->popup(TabRecord->mapToGlobal(aPos)); });

    TabLocation = new QWidget;
    TabLocation->setObjectName(QStringLiteral("TabLocation"));
    // The measuring point's data stand on a panel of their own, which the
    // page shows for the probes that keep them.
    auto *locOuter = new QVBoxLayout(TabLocation);
    PanelMPData = new QWidget(TabLocation);
    PanelMPData->setObjectName(QStringLiteral("PanelMPData"));
    locOuter->addWidget(PanelMPData);
    locOuter->addStretch();
    auto *locForm = new QFormLayout(PanelMPData);
    pageRow(locForm, PanelMPData, LangText("Aufzeichnung:", "Recording:"), "LabelRecName");
    pageRow(locForm, PanelMPData, LangText("Messfeld:", "Measuring field:"), "LabelTSName");
    pageRow(locForm, PanelMPData, LangText("Messstelle:", "Measuring point:"), "LabelMPName");
    pageRow(locForm, PanelMPData, LangText("Bezugspunkt:", "Datum:"), "LabelIsTOCDefined");
    {
        auto *info = new QLabel(LangText("Abstichwerte abschnittsweise aus den Abstichen des Protokolls berechnen",
                                         "Compute datum values section by section from the datums in the report"),
                                PanelMPData);
        info->setObjectName(QStringLiteral("LabelTOCInfotext"));
        info->setWordWrap(true);
        auto *box = new QCheckBox(LangText("Abstich abschnittsweise", "Datum by sections"), PanelMPData);
        box->setObjectName(QStringLiteral("CheckBoxTOCSection"));
        // Stays disabled until UpdateProgramPages copies the state of the "OptionsTOCSection"
        // action.
        box->setEnabled(false);
        // The signal clicked comes from the user and not from setChecked, so following the option
        // in UpdateProgramPages does not lead back here. The action is triggered only when its
        // state differs from the box; otherwise a click that already agrees would toggle it the
        // wrong way.
        connect(box, &QCheckBox::clicked, this, [this](bool on) {
            QAction *a = Action("OptionsTOCSection");
            if (a->isEnabled() && a->isChecked() != on)
                a->trigger();
        });
        locForm->addRow(box, info);
    }
    pageRow(locForm, PanelMPData, LangText("Dichte des Mediums:", "Density of the medium:"), "LabelMPDensity");
    pageRow(locForm, PanelMPData, LangText("Neigung:", "Angle:"), "LabelMPAngle");
    pageRow(locForm, PanelMPData, LangText("Geländeoberkante:", "Ground level:"), "LabelGOK");
    pageRow(locForm, PanelMPData, LangText("Rohroberkante:", "Top of casing:"), "LabelROK");
    Pages->insertTab(Pages->indexOf(TabRecord) + 1, TabLocation, LangText("&Messstelle", "&Measuring point"));
    TabLocation->setContextMenuPolicy(Qt::CustomContextMenu);
    connect(TabLocation, &QWidget::customContextMenuRequested, this,
            [this](const QPoint &aPos) { MenuLocation->popup(TabLocation->mapToGlobal(aPos)); });

    // The well picture stands on the probe page beside the rows.
    Water = new TKVGroundWater(TabProbe);
    Water->setObjectName(QStringLiteral("Water"));
    // Placed by fixed coordinates, not by a layout: the picture ends at 4 + 214 = 218, and the
    // message line below it starts at 220. Moving one means moving the other.
    Water->setGeometry(540, 4, 420, 214);
    Water->hide();
    PanelWater = new QLabel(TabProbe);
    PanelWater->setObjectName(QStringLiteral("PanelWater"));
    PanelWater->setGeometry(540, 220, 420, 22);
    PanelWater->setAlignment(Qt::AlignCenter);
    PanelWater->setStyleSheet(QStringLiteral("color: red; font-weight: bold;"));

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
    ThresholdView->ApplyDesignColours();
    ThresholdView->setFixedWidth(kThresholdViewWidth);
    alarmLayout->addWidget(ThresholdView);
    // A page is built for every possible channel up front; UpdateAlarmPages later shows as many as
    // the probe has sensors. Object names count from 0 and captions from 1, so "TabAlarmSN0"
    // carries the caption 1.
    for (int i = 0; i < kMaxSensors; ++i) {
        auto *page = new QWidget;
        page->setObjectName(QStringLiteral("TabAlarmSN%1").arg(i));
        // Has to come before the lookups below, since it creates the three buttons they search
        // for.
        BuildAlarmPage(page, i);
        BindButton(page->findChild<QPushButton *>(QStringLiteral("SN%1BtnThrActivate").arg(i)),
                   Action(Family("ActivateAlarmSN", i)));
        BindButton(page->findChild<QPushButton *>(QStringLiteral("SN%1BtnThrSet").arg(i)),
                   Action(Family("SetAlarmForSN", i)));
        BindButton(page->findChild<QPushButton *>(QStringLiteral("SN%1BtnThrErase").arg(i)),
                   Action(Family("EraseAlarmSN", i)));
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
        BindButton(b, Action("SetAlarmPortOptions"));
        l->addRow(QString(), b);
    }
    PagesAlarm->addTab(TabAlarmOptions, QStringLiteral("&") + Strings::AlarmOptions());
    Pages->insertTab(Pages->indexOf(TabGraph), TabAlarm, Strings::AlarmTab());
    // Stays hidden until UpdatePagesAfterQuery finds a probe whose recording status and alarm
    // option call for it.
    Pages->setTabVisible(Pages->indexOf(TabAlarm), false);
}

// Gives each dialog holder the function that builds its dialog with this window as parent and
// connects the callbacks the dialog needs.
void TMainForm::CreateDialogs() {
    // The dialogs that report through the window's message box.
    auto withMessage = [this](auto &aForm) {
        using TForm = std::remove_pointer_t<decltype(aForm.get())>;
        // The dialog class is deduced from the holder, so one helper serves several classes; each
        // of them must offer OnMessage. The maker captures only the window, not the local
        // reference to the holder.
        aForm.SetMaker([this] {
            auto *d = new TForm(this);
            d->OnMessage = [this](const QString &t, TMsgDlgType k, TMsgDlgButtons b) { return Message(t, k, b); };
            return d;
        });
    };
    GraphEditDlg.SetMaker([this] { return new TGraphEditDlgForm(this); });
    withMessage(RecordDlg);
    withMessage(ControlDlg);
    StartDlg.SetMaker([this] { return new TStartDlgForm(this); });
    withMessage(SetSensorThrDlg);
    withMessage(AlarmPortOptionsDlg);
    EditMPDataDlg.SetMaker([this] { return new TEditMPDataDlgForm(this); });
    // This dialog has its datum warning and its value entries run by the window, so they behave as
    // they do when started from the window itself.
    ModeSenSelectDlg.SetMaker([this] {
        auto *d = new TModeSenSelectDlgForm(this);
        d->OnWarnTOC = [this] { return WarnTOC(); };
        d->OnEditTOC = [this](double &m) { return EditTOC(m); };
        d->OnEditREL = [this](uint8_t id, uint8_t unit, bool ai, const QString &au, double &v) {
            return EditREL(id, unit, ai, au, v);
        };
        return d;
    });
    OptionsSenDlg.SetMaker([this] { return new TOptionsSenDlgForm(this); });
    OptionsSenAIDlg.SetMaker([this] { return new TOptionsSenAIDlgForm(this); });
    // Works with the two holders of the single-sensor dialogs instead of dialogs of its own.
    OptionsSenSelectDlg.SetMaker([this] {
        auto *d = new TOptionsSenSelectDlgForm(OptionsSenDlg, OptionsSenAIDlg, this);
        d->OnSensorDialog = nullptr;
        return d;
    });
    withMessage(OptionsEnvDlg);
}

// ---- hooks of the frame ------------------------------------------------------

TActionStates TMainForm::RecStatusStates(int aRecStatus, int aFlags) {
    // Only gathers the facts; the decision which actions are enabled lies in
    // EnableRecStatusStates. Status and flags come from the arguments, everything else from the
    // current state of the window and KDL.
    TRecStatusInput in;
    in.RecStatus = aRecStatus;
    in.Flags = aFlags;
    in.Battery = BatteryPercent(KDL.STATUS.iBattery);
    in.IsPlexa = KDL.IsPlexa();
    in.IsAdmin = CmdLine.IsAdmin;
    in.NumOfSen = KDL.iNumOfSen;
    // The value -1 stands for a probe without a pressure sensor, as 0 is a valid channel.
    in.PrsSensor = KDL.ExistPrsSensor() ? KDL.GetPrsSensor() : -1;
    // Bounded by kMaxSensors as well as by the probe's own count, so a larger count cannot index
    // past HasCalc.
    for (int i = 0; i < KDL.iNumOfSen && i < kMaxSensors; ++i)
        if (const TSensor *s = KDL.Sen(i))
            in.HasCalc[size_t(i)] = s->IsCalcDefined();
    // The clock is set within a fixed-interval recording only.
    in.CtrlFixedInterval = KDL.READ.iActiveCtrl < kMaxCtrl && KDL.READ.CTRL[KDL.READ.iActiveCtrl].iOptions == 1;
    in.MainDataReady = Files.MainDataReady();
    return EnableRecStatusStates(in);
}

// Picks the display unit and decimals for a sensor id; related ids share one setting, such as 16,
// 17 and 32. For an id not listed it returns false and leaves both outputs untouched, so a caller
// has to test the result before using them.
bool TMainForm::DisplayOptionsOf(uint8_t aSensorID, uint8_t &aUnitID, int &aDecimals) const {
    const TOptionsValDlgForm &o = *OptionsValDlg;
    switch (aSensorID) {
    case 16:
    case 17:
    case 32:
        aUnitID = o.UnitPrs;
        aDecimals = o.CommaPrs;
        return true;
    case 48:
        aUnitID = o.UnitTmp;
        aDecimals = o.CommaTmp;
        return true;
    case 64:
        aUnitID = o.UnitCnd;
        aDecimals = o.CommaCnd;
        return true;
    case 80:
        aUnitID = o.UnitPhV;
        aDecimals = o.CommaPhV;
        return true;
    case 96:
        aUnitID = o.UnitRdx;
        aDecimals = o.CommaRdx;
        return true;
    case 224:
    case 225:
        aUnitID = o.UnitAmp;
        aDecimals = o.CommaAmp;
        return true;
    case 232:
        aUnitID = o.UnitVlt;
        aDecimals = o.CommaVlt;
        return true;
    default: return false;
    }
}

// A failed save is logged but still counts as accepted: the user chose OK, so the caller goes on
// with the new options.
bool TMainForm::RunValueOptionsDialog() {
    if (!ShowSettingsDialog(*OptionsValDlg))
        return false;
    if (!OptionsValDlg->SaveError.isEmpty())
        Log->LogIt(svERROR, OptionsValDlg->SaveError);
    return true;
}

bool TMainForm::RunTableOptionsDialog() {
    if (!ShowSettingsDialog(*OptionsTabDlg))
        return false;
    if (!OptionsTabDlg->SaveError.isEmpty())
        Log->LogIt(svERROR, OptionsTabDlg->SaveError);
    return true;
}

void TMainForm::TableOptionsToPad() { OptionsTabDlg->OptionsToPad(CmdLine.IsAdmin, GridDTA->PadList); }

// OptEnv is written only after OK. The setup path is handed over before SetData, so the dialog has
// it by the time it is filled.
bool TMainForm::RunEnvDialog() {
    OptionsEnvDlg->sPathSetup = Env->sPathSetup;
    OptionsEnvDlg->SetData(OptEnv);
    if (!ShowSettingsDialog(*OptionsEnvDlg))
        return false;
    OptionsEnvDlg->GetData(OptEnv);
    return true;
}

// The dialog works on its own Data, and aElement and aAsDefault change only after OK. OnGraphEdit
// takes the place of showing the dialog and has to return a dialog result, not a bool.
bool TMainForm::RunGraphEditDialog(TKVGraphElemKVL &aElement, bool &aAsDefault) {
    GraphEditDlg->Data = aElement;
    GraphEditDlg->Sensor = KDL.Sen(aElement.iSensorIdx);
    const int result = OnGraphEdit ? OnGraphEdit(*GraphEditDlg) : GraphEditDlg->ShowModal();
    if (result != mrOk)
        return false;
    aElement = GraphEditDlg->Data;
    aAsDefault = GraphEditDlg->CheckBoxAsDefault->isChecked();
    return true;
}

bool TMainForm::RunRecordDialog() {
    RecordDlg->Target = &KDL;
    RecordDlg->SetupPath = Env->sPathSetup;
    RecordDlg->DataRoot = sPrjPath;
    // The hook gets the dialog after its inputs are set and before it is shown; unlike
    // OnSettingsDialog it does not replace the modal run.
    if (OnCommandDialog)
        OnCommandDialog(RecordDlg);
    return RecordDlg->ShowModal() == mrOk;
}

// Writes aStart only after OK; a caller must not use it when the result is false.
bool TMainForm::RunStartDialog(uint32_t &aStart) {
    StartDlg->Target = &KDL;
    if (OnCommandDialog)
        OnCommandDialog(StartDlg);
    if (StartDlg->ShowModal() != mrOk)
        return false;
    aStart = StartDlg->Start;
    return true;
}

bool TMainForm::RunLocationDialog() {
    // The target has to be set first: without one Prepare returns early and WRITE.INFO would not
    // be filled from the probe's data.
    EditMPDataDlg->pTarget = &KDL;
    EditMPDataDlg->Prepare();
    return ShowSettingsDialog(*EditMPDataDlg);
}

bool TMainForm::RunAlarmDialog(int aChn) {
    TSensor *s = KDL.Sen(aChn);
    SetSensorThrDlg->pTarget = &KDL;
    SetSensorThrDlg->pSensor = s;
    SetSensorThrDlg->iSenIndex = aChn;
    // The decimals the display options give the sensor's quantity; other
    // quantities keep what the wizard had.
    uint8_t unit = 0;
    int decimals = 0;
    // With no sensor, or a quantity without display options, the call is skipped or fails and
    // iComma keeps its value.
    if (s && DisplayOptionsOf(s->iSensorID, unit, decimals))
        SetSensorThrDlg->iComma = decimals;
    SetSensorThrDlg->Prepare();
    if (!ShowSettingsDialog(*SetSensorThrDlg))
        return false;
    // The channel is read back from the dialog rather than taken from aChn, so the session follows
    // the dialog's own index.
    Session.AlarmSenIndex = SetSensorThrDlg->iSenIndex;
    Session.AlarmEnableNow = SetSensorThrDlg->bActivate;
    return true;
}

// Both arguments serve as start values and as results; on cancel they keep what the caller passed
// in.
bool TMainForm::RunAlarmPortDialog(int32_t &aMode, int32_t &aPulseWidth) {
    AlarmPortOptionsDlg->Mode = aMode;
    AlarmPortOptionsDlg->PulseWidth = aPulseWidth;
    AlarmPortOptionsDlg->Prepare();
    if (!ShowSettingsDialog(*AlarmPortOptionsDlg))
        return false;
    aMode = AlarmPortOptionsDlg->Mode;
    aPulseWidth = AlarmPortOptionsDlg->PulseWidth;
    return true;
}

// ---- the probe program's pages ----------------------------------------------

void TMainForm::UpdatePagesAfterQuery() {
    // The location and alarm tabs are hidden first and shown again only if the probe just read
    // calls for them. Otherwise a tab from the probe connected before could remain.
    Pages->setTabText(Pages->indexOf(TabProbe), KDL.IsPlexa() ? QStringLiteral("&PDL") : ProbeTexts::ProbeTab());
    Pages->setTabVisible(Pages->indexOf(TabLocation), false);
    Pages->setTabVisible(Pages->indexOf(TabAlarm), false);
    Action("OptionsVal")->setVisible(!KDL.IsPlexa());
    PanelMPData->setVisible(!KDL.IsPlexa());
    PagesRec->setCurrentWidget(TabRecAll);
    UpdateLocationPage();
    UpdateControlPage();
    // The alarm pages need both a recording status above 3 and a probe with the alarm option. The
    // tab is shown before it is filled, because later updates refresh it only while it is visible.
    if (KDL.STATUS.iRecStatus > 3 && KDL.UseAlarmOption()) {
        Pages->setTabVisible(Pages->indexOf(TabAlarm), true);
        UpdateAlarmPages();
        PagesAlarm->setCurrentIndex(0);
    }
    // The well with the limits belongs to level probes, not to the Plexa line.
    ThresholdView->setVisible(PrsExist && !KDL.IsPlexa());
    // The mode button of a channel makes sense only if the sensor has a calculation defined;
    // otherwise its action is switched off.
    for (int i = 0; i < KDL.iNumOfSen && i < kMaxSensors; ++i)
        if (QAction *a = Action(Family("ChangeMode", i)))
            a->setEnabled(KDL.Sen(i) && KDL.Sen(i)->IsCalcDefined());
}

void TMainForm::UpdatePagesAfterValue() {
    if (auto *l = TabRecCtrl->findChild<QLabel *>(QStringLiteral("LabelSysTimeCtrl"))) {
        l->setText(DevTimeText(KDL.Time.iActual, KDL.IsUTC()));
        l->setStyleSheet(QStringLiteral("color: #008080;"));
    }
    // Skips the work while the alarm tab is hidden; UpdatePagesAfterQuery fills the pages when it
    // shows the tab.
    if (KDL.UseAlarmOption() && Pages->isTabVisible(Pages->indexOf(TabAlarm)))
        UpdateAlarmPages();
}

void TMainForm::UpdateProgramPages() {
    UpdateLocationPage();
    if (KDL.UseAlarmOption() && Pages->isTabVisible(Pages->indexOf(TabAlarm)))
        UpdateAlarmPages();
    if (auto *c = TabLocation->findChild<QCheckBox *>(QStringLiteral("CheckBoxTOCSection"))) {
        // Keeps setChecked from being reported as a change while the box merely follows the stored
        // option.
        const QSignalBlocker block(c);
        c->setChecked(OptXml.IsTOCSection());
        c->setEnabled(Action("OptionsTOCSection")->isEnabled());
    }
}

void TMainForm::UpdatePagesAfterStatus() {
    // KDL describes a probe only while connected, so without a connection the labels are left
    // alone.
    if (!IsConnected)
        return;
    // The status and the counters of the recording page.
    const TStatusTexts t = StatusDisplayTexts(KDL, Files.MainDataReady());
    SetLabel(TabRecAll, "LabelSystime", DevTimeText(KDL.Time.iActual, KDL.IsUTC()), QColor(0x00, 0x80, 0x80));
    SetLabel(TabRecAll, "LabelStatus", t.Rec.Text, RecStatusColor(KDL.STATUS.iRecStatus));
    if (CmdLine.IsAdmin) {
        SetLabel(TabRecAll, "LabelAdminRecStatus", IntToBinStrPad(KDL.STATUS.iRecStatus, 8));
        SetLabel(TabRecAll, "LabelAdminErrStatus", IntToBinStrPad(KDL.STATUS.iErrStatus, 8));
        SetLabel(TabRecAll, "LabelAdminSenStatus", IntToBinStrPad(KDL.STATUS.iSenStatus, 8));
        SetLabel(TabRecAll, "LabelAdminFlags", IntToBinStrPad(KDL.STATUS.iFlags, 8));
        SetLabel(TabRecAll, "LabelRecNo", QString::number(KDL.READ.iRecCount));
        SetLabel(TabRecAll, "LabelAccNo", QString::number(KDL.READ.iAccCount));
    }
}

void TMainForm::ClearProgramPages() { Pages->setTabVisible(Pages->indexOf(TabAlarm), false); }

void TMainForm::UpdateRecordPage() {
    if (!IsConnected)
        return;
    // Visibility is set before the early return below, so status 1 hides the tab and stops, while
    // status 2 shows it and fills the labels.
    Pages->setTabVisible(Pages->indexOf(TabRecord), KDL.STATUS.iRecStatus > 1);
    const TRecordPageTexts r = RecordPageTexts(KDL);
    if (KDL.STATUS.iRecStatus <= 1)
        return;
    SetLabel(TabRecAll, "LabelUser", r.User);
    SetLabel(TabRecAll, "LabelMemType", r.MemType);
    SetLabel(TabRecAll, "LabelFree", r.Free + QLatin1Char(':'));
    SetLabel(TabRecAll, "LabelNumOfRec", r.NumOfRec);
    SetLabel(TabRecAll, "LabelFreeOfRec", r.FreeOfRec);
    SetLabel(TabRecAll, "LabelTimeFirst", r.TimeFirst);
    SetLabel(TabRecAll, "LabelTimeLast", r.TimeLast);
    SetLabel(TabRecAll, "LabelRecIndex", r.RecIndex);
    SetLabel(TabRecAll, "LabelV7x", r.V7x);
    // An empty text means there is nothing to say about the control time, and the label keeps its
    // content. UpdateControlPage may still set it afterwards.
    if (!r.ControlTime.isEmpty())
        SetLabel(TabRecAll, "LabelControlTime", r.ControlTime);
    UpdateControlPage();
}

void TMainForm::UpdateLocationPage() {
    if (!IsConnected)
        return;
    const TLocationPageTexts l = LocationPageTexts(KDL);
    // The tab appears from status 2 on. The measuring point's name is set before the status test
    // and so is kept current even below that; the remaining labels need a recording.
    Pages->setTabVisible(Pages->indexOf(TabLocation), KDL.STATUS.iRecStatus >= 2);
    SetLabel(TabLocation, "LabelMPName", l.MPName);
    if (KDL.STATUS.iRecStatus < 2)
        return;
    PanelMPData->show();
    SetLabel(TabLocation, "LabelRecName", l.RecName);
    SetLabel(TabLocation, "LabelTSName", l.TSName);
    SetLabel(TabLocation, "LabelIsTOCDefined", l.IsTOCDefined);
    SetLabel(TabLocation, "LabelMPDensity", l.MPDensity);
    SetLabel(TabLocation, "LabelMPAngle", l.MPAngle.Text, l.MPAngle.Color);
    SetLabel(TabLocation, "LabelGOK", l.GOK);
    SetLabel(TabLocation, "LabelROK", l.ROK);
    // The check box and its explanation form one row and are shown or hidden together.
    for (const char *name : {"LabelTOCInfotext", "CheckBoxTOCSection"})
        if (auto *w = TabLocation->findChild<QWidget *>(QString::fromLatin1(name)))
            w->setVisible(l.ShowTOC);
}

void TMainForm::UpdateControlPage() {
    if (!IsConnected)
        return;
    const TControlPageTexts t = ControlPageTexts(KDL);
    // The count from the probe is limited to kMaxCtrl, and the grid has two rows more than there
    // are jobs: 3 jobs give 5 rows.
    GridCTRL->setRowCount(std::min<int>(KDL.READ.iNumOfCtrl, kMaxCtrl) + 2);
    GridCTRL->Refresh();
    SetLabel(TabRecCtrl, "LabelRecName2", t.RecName);
    SetLabel(TabLocation, "LabelRecName", t.RecName);
    // The control time is written only when the texts say so; otherwise the label on the overview
    // page stays as UpdateRecordPage left it.
    if (t.SetsControlTime)
        SetLabel(TabRecAll, "LabelControlTime", t.ControlTime);
    // The list is rebuilt on each update, so it has to be emptied first or the sensors would pile
    // up.
    ListBoxSenMask->clear();
    for (const auto &[name, recorded] : t.Sensors) {
        auto *item = new QListWidgetItem(name, ListBoxSenMask);
        // Without the user-checkable flag the tick is a pure display and a click cannot change it.
        item->setFlags(Qt::ItemIsEnabled);
        item->setCheckState(recorded ? Qt::Checked : Qt::Unchecked);
    }
}

// Works in three parts: the page of each channel, the alarm output page, and the well picture with
// the pressure sensor's limits. The picture is left alone if there is no pressure sensor or the
// probe is of the Plexa line.
void TMainForm::UpdateAlarmPages() {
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
        // All actions of a channel are checked before the page is filled, as the short circuit
        // below skips FillAlarmPage when one is absent. The tab then reads "ERROR" and the loop
        // goes on with the next channel.
        bool complete = true;
        for (const char *name : kAlarmPageActions)
            complete = complete && Action(Family(name, i));
        if (!complete || !FillAlarmPage(page, i, t)) {
            PagesAlarm->setTabText(index, QStringLiteral("ERROR"));
            continue;
        }
        PagesAlarm->setTabText(index, t.Caption);
        // Limits can be changed only while the window is not held disabled and CmdPB is not
        // enabled. Activating and erasing also need a limit that is defined; setting one does not.
        const bool ready = !KeepDisabled && !CmdPB.Enabled;
        Action(Family("ActivateAlarmSN", i))->setEnabled(ready && t.AnyDefined);
        Action(Family("EraseAlarmSN", i))->setEnabled(ready && t.AnyDefined);
        Action(Family("SetAlarmForSN", i))->setEnabled(ready);
    }
    // Hides the pages beyond the sensor count: with 2 sensors, index 2 and up disappear. They are
    // hidden, not deleted, because another probe may need them.
    for (int k = n; k < kMaxSensors; ++k)
        if (QWidget *page = PagesAlarm->findChild<QWidget *>(QStringLiteral("TabAlarmSN%1").arg(k)))
            PagesAlarm->setTabVisible(PagesAlarm->indexOf(page), false);
    PagesAlarm->setTabText(PagesAlarm->indexOf(TabAlarmOptions), QStringLiteral("&") + Strings::AlarmOptions());
    SetLabel(TabAlarmOptions, "LabelAlarmPortOption",
             AlarmPortOptionText(KDL.READ.ALARM.Mode, KDL.READ.ALARM.PulseWidth));
    Action("SetAlarmPortOptions")->setVisible(KDL.UseAlarmOption());
    Action("SetAlarmPortOptions")->setEnabled(KDL.UseAlarmOption() && !CmdPB.Enabled);

    // The well with the pressure sensor's limits.
    TKVThresholdView *v = ThresholdView;
    TSensor *p = PrsExist ? KDL.Sen(PrsSensor) : nullptr;
    if (!p || KDL.IsPlexa())
        return;
    v->fExistPrs = true;
    // Digit values from kNoValueDigits upwards carry no measurement, so the picture is switched to
    // its error state and nothing is computed from them. The flag is cleared again further down
    // once a usable value arrives.
    if (p->iValueDig >= kNoValueDigits) {
        v->fIsError = true;
        v->update();
        return;
    }
    // Converts the current digit value in a given mode; the calls below use mode 0 for the level,
    // 2 and 3 for the datum values of ROK and GOK, and 4 for the value fValueNN.
    const auto val = [p](uint8_t mode) { return p->DigitValToOutputVal(p->iValueDig, mode); };
    v->fIsTOCDefined = KDL.IsTOCDefined();
    // With a datum defined, the level plus the depth down to the water gives the full height: 3.20
    // and 6.80 make 10.00. Without one the scale is 1.5 times the sensor's largest output, so 10
    // gives 15. The digit limit is capped just below kNoValueDigits so that it still counts as a
    // measurement.
    v->fMaxValue =
        v->fIsTOCDefined
            ? val(0) + val(2)
            : 1.5 * p->DigitValToOutputVal(uint16_t(std::min<uint32_t>(p->iDigitsMax, kNoValueDigits - 1)), 0);
    v->fUnitID = p->READ.OUTPUT.iUnitID;
    v->fComma = prsDecimals;
    v->fIsROKDefined = KDL.IsROKDefined();
    v->fIsGOKDefined = KDL.IsGOKDefined();
    // The cast drops the fraction, so a height of 12345.9 base units is drawn at 12345.
    v->fROK = int32_t(KDL.READ.INFO.dROKInBaseUnit);
    v->fGOK = int32_t(KDL.READ.INFO.dGOKInBaseUnit);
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
    // The limits are kept in the base unit and have to be brought to the output unit that fUnitID
    // names, or they would not fit the scale of the other values.
    const double low = p->BaseValToUnitVal(p->READ.OUTPUT.iUnitID, a.iLow);
    const double high = p->BaseValToUnitVal(p->READ.OUTPUT.iUnitID, a.iHigh);
    // The mode in which the limits were defined chooses the pair of fields to set, using the same
    // numbers as the conversions above. The other pairs keep older numbers, so fThrMode has to
    // tell which pair counts.
    switch (a.iModeID) {
    case 2:
        v->fThrLowROK = low;
        v->fThrHighROK = high;
        break;
    case 3:
        v->fThrLowGOK = low;
        v->fThrHighGOK = high;
        break;
    case 4:
        v->fThrLowNN = low;
        v->fThrHighNN = high;
        break;
    default:
        v->fThrLow = low;
        v->fThrHigh = high;
        break;
    }
    v->fThrMode = a.iModeID;
    v->update();
}

// A channel without a page leaves the selection as it is.
void TMainForm::SelectAlarmPage(int aChn) {
    if (QWidget *page = PagesAlarm->findChild<QWidget *>(QStringLiteral("TabAlarmSN%1").arg(aChn)))
        PagesAlarm->setCurrentWidget(page);
}

// Returns false without touching the page when the probe is not of the Plexa line, and true once
// the special page has been built.
bool TMainForm::BuildSpecialProbePage() {
    if (!KDL.IsPlexa())
        return false;
    BuildPlexaProbePage();
    return true;
}

void TMainForm::BuildPlexaProbePage() {
    PanelProbe->setFixedWidth(kPlexaPanelWidth);
    const TKVProbeColumn column = LayoutPlexaColumn(KDL, 10, 10);
    PlaceProbeColumn(PanelProbe, column, QString::fromLatin1(kValueFont), 9);
    // Creates the value area before the loop below searches it for the buttons of each channel.
    BuildPlexaValueArea(TabProbe, KDL, Env->iColorGroup, QString::fromLatin1(kValueFont));
    for (int i = 0; i < kMaxSensors; ++i) {
        // A pressure row gets the datum action, which is shared by all channels; other rows get
        // the SetModeREL action of their own channel.
        const bool datum = KDL.Sen(i) && IsPressureRow(KDL.Sen(i)->iSensorID);
        BindButton(TabProbe->findChild<QPushButton *>(QStringLiteral("BUTTON_MODE_%1").arg(i)),
                   Action(datum ? QStringLiteral("SetModeTOC") : Family("SetModeREL", i)));
        BindButton(TabProbe->findChild<QPushButton *>(QStringLiteral("BUTTON_OPTIONS_%1").arg(i)),
                   Action(Family("OptionsSen", i)));
        if (auto *b = TabProbe->findChild<QPushButton *>(QStringLiteral("PROBE_ALARM_SPDBTN_%1").arg(i))) {
            b->setEnabled(true);
            connect(b, &QPushButton::clicked, this, [this, i] { GotoAlarmExecute(i); });
        }
    }
    // Takes the larger of the column's end plus a margin of 10 and the page height: a column
    // ending at 500 on a page 620 high gives 620, one ending at 700 gives 710.
    PanelProbe->setFixedHeight(std::max(column.Bottom + 10, TabProbe->height()));
    // Puts the panel beneath its sibling widgets, so it cannot cover the value area where the two
    // overlap.
    PanelProbe->lower();
}

void TMainForm::UpdateSpecialProbeValues() { UpdatePlexaProbeValues(); }

void TMainForm::UpdatePlexaProbeValues() {
    if (!IsConnected || !KDL.IsPlexa())
        return;
    // The second panel of an analog input shown as depth to water holds the datum.
    for (int i = 0; i < KDL.iNumOfSen && i < kMaxSensors; ++i) {
        const TSensor *s = KDL.Sen(i);
        // Pressure rows are left out, as are inputs whose second mode is 1; only the remaining
        // ones get a text here.
        if (!s || IsPressureRow(s->iSensorID) || PlexaSecondMode(*s) == 1)
            continue;
        if (auto *l = TabProbe->findChild<QLabel *>(QStringLiteral("PROBE_VAL_%1_SEN_1").arg(i)))
            l->setText(SensorValueText(KDL, i, PlexaSecondMode(*s)));
    }
}

// ---- the probe program's commands ---------------------------------------------

void TMainForm::RecControlNewExecute() {
    if (!IsConnected)
        return;
    // The queue is held before the dialog opens. Each way out from here has to end in
    // DeclineCommand or QueueCommand, so that the hold is followed by a decision; a new early
    // return must keep to this.
    HoldQueue();
    ControlDlg->Target = &KDL;
    ControlDlg->SetupPath = Env->sPathSetup;
    if (OnCommandDialog)
        OnCommandDialog(ControlDlg);
    if (ControlDlg->ShowModal() != mrOk) {
        DeclineCommand();
        return;
    }
    QueueCommand(TCommand::RecControlNew);
}

void TMainForm::RecControlEraseExecute() {
    if (!IsConnected)
        return;
    HoldQueue();
    // Only Yes goes on; No, Cancel and closing the message all decline, since the jobs cannot be
    // brought back from here.
    if (Message(LangText("Alle anstehenden Steueraufgaben werden gelöscht\r\nund die Aufzeichnung "
                         "pausiert\r\nAufgaben jetzt löschen?",
                         "All pending control tasks will be deleted\r\nand the recording paused\r\nDelete tasks now?"),
                mtWarning, {mbYes, mbNo, mbCancel}) != mrYes) {
        DeclineCommand();
        return;
    }
    QueueCommand(TCommand::RecControlErase);
    GreyStatusDisplay();
}

void TMainForm::MesTableManagerExecute() {
    // A local object: the manager exists only for this call and is gone before its parent window
    // could delete it.
    TMesTableManagerDlgForm manager(this);
    manager.SetupPath = Env->sPathSetup;
    if (OnCommandDialog)
        OnCommandDialog(&manager);
    manager.ShowModal();
}

void TMainForm::OptionsSenExecute(int aChn) {
    TSensor *s = KDL.Sen(aChn);
    // A null sensor is caught here before s is used. The channel is also checked against the
    // probe's count, as the action could name one the probe does not have.
    if (!IsConnected || !s || aChn >= KDL.iNumOfSen)
        return;
    // Decides whether the dialog may offer storing in the probe. Status 3 allows changes in the
    // program only, status 4 storing as well.
    const bool save = KDL.STATUS.iRecStatus > kRecStatusWithRecording;
    bool toProbe = false;
    if (s->IsAI()) {
        // The dialog edits a copy; the sensor takes it only after OK.
        TSensor work = *s;
        OptionsSenAIDlg->pSensor = &work;
        OptionsSenAIDlg->bSaveAvailable = save;
        OptionsSenAIDlg->Prepare();
        const bool ok = ShowSettingsDialog(*OptionsSenAIDlg);
        // When the hook stands in for the dialog, its entries have not been taken into the copy
        // yet, so Apply does that here.
        if (ok && OnSettingsDialog)
            OptionsSenAIDlg->Apply();
        // The dialog lives on after this call while the copy does not, so its pointer is cleared
        // on the cancel path too.
        OptionsSenAIDlg->pSensor = nullptr;
        if (!ok)
            return;
        // Only what the dialog edits: the live values went on meanwhile.
        s->READ.ALIAS = work.READ.ALIAS;
        s->READ.OUTPUT = work.READ.OUTPUT;
        s->WRITE = work.WRITE;
        toProbe = save && OptionsSenAIDlg->CheckBoxSave->isChecked();
        // The channel's own settings now: the display options leave them.
        s->WRITE.ALIAS.bIsDefault = false;
        // Without storing, the pending name becomes the active one at once, as no answer from the
        // probe will bring it.
        if (!toProbe)
            s->READ.ALIAS = s->WRITE.ALIAS;
    } else {
        // The pending sets start from the active ones, so that what the
        // dialog does not edit (mode, datum flag, field length) is not taken
        // from an older pending set when they become the active ones.
        s->WRITE.ALIAS = s->READ.ALIAS;
        s->WRITE.OUTPUT = s->READ.OUTPUT;
        OptionsSenDlg->fSensorID = s->iSensorID;
        OptionsSenDlg->fUnitID = s->READ.OUTPUT.iUnitID;
        OptionsSenDlg->bSaveAvailable = save;
        OptionsSenDlg->EditAlias->setText(s->READ.ALIAS.sAlias);
        OptionsSenDlg->EditComma->setValue(s->READ.OUTPUT.iPrec);
        OptionsSenDlg->Prepare();
        if (!ShowSettingsDialog(*OptionsSenDlg))
            return;
        // When the hook stands in for the dialog, fUnitID still holds the old unit until TakeUnit
        // reads the choice.
        if (OnSettingsDialog)
            OptionsSenDlg->TakeUnit();
        s->WRITE.OUTPUT.iUnitID = OptionsSenDlg->fUnitID;
        s->WRITE.OUTPUT.iPrec = uint8_t(OptionsSenDlg->EditComma->value());
        s->WRITE.ALIAS.sAlias = OptionsSenDlg->EditAlias->text();
        // The new name becomes active even when it is also to be stored, so the captions updated
        // below show it without waiting for the probe.
        s->READ.ALIAS.sAlias = s->WRITE.ALIAS.sAlias;
        s->WRITE.ALIAS.bIsChanged = true;
        s->WRITE.ALIAS.bIsDefault = false;
        toProbe = save && OptionsSenDlg->CheckSave->isChecked();
        if (!toProbe) {
            s->READ.ALIAS = s->WRITE.ALIAS;
            s->READ.OUTPUT = s->WRITE.OUTPUT;
        }
    }
    // The row's name and mode button and the curve list follow at once.
    UpdateSensorCaptions(aChn);
    if (toProbe) {
        // Flushes before queueing; the other way round the flush would meet the command just
        // added.
        Exec.Flush();
        QueueCommand(TCommand::SensorOptions);
        ShowStatusBarText(LangText("Einstellungen werden gespeichert ..", "Saving settings .."));
        return;
    }
    RefreshSensorViews();
}

// Does for all sensors what OptionsSenExecute does for one. The select dialog fills the pending
// sets; they are then either sent to the probe or made active here.
void TMainForm::OptionsSenGlobalExecute() {
    if (!IsConnected)
        return;
    OptionsSenSelectDlg->pTarget = &KDL;
    OptionsSenSelectDlg->Prepare();
    if (!ShowSettingsDialog(*OptionsSenSelectDlg))
        return;
    // Needed only when the hook stands in for the dialog, and before the captions are updated,
    // which would otherwise show the old names.
    if (OnSettingsDialog)
        OptionsSenSelectDlg->Commit();
    for (int i = 0; i < KDL.iNumOfSen && i < kMaxSensors; ++i)
        UpdateSensorCaptions(i);
    if (KDL.STATUS.iRecStatus > kRecStatusWithRecording && OptionsSenSelectDlg->CheckSave->isChecked()) {
        Exec.Flush();
        QueueCommand(TCommand::SensorOptions);
        ShowStatusBarText(LangText("Einstellungen werden gespeichert ..", "Saving settings .."));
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
}

// Unlike the sensor options there is no local branch: after OK the new modes are always queued for
// the probe.
void TMainForm::ModeSenGlobalExecute() {
    if (!IsConnected)
        return;
    ModeSenSelectDlg->pTarget = &KDL;
    ModeSenSelectDlg->Prepare();
    if (!ShowSettingsDialog(*ModeSenSelectDlg))
        return;
    if (OnSettingsDialog)
        ModeSenSelectDlg->Commit();
    Exec.Flush();
    QueueCommand(TCommand::ModeSenGlobal);
    ShowStatusBarText(LangText("Einstellungen werden gespeichert ..", "Saving settings .."));
}

// Steps the display mode of one channel on. ModeIDSen and the sensor's active output have to
// agree, and the conversion has to run before the display is updated, or the old mode's numbers
// would be shown. No command is queued, so the change stays in the program.
void TMainForm::ChangeModeExecute(int aChn) {
    TSensor *s = KDL.Sen(aChn);
    if (!s || aChn >= int(ModeIDSen.size()))
        return;
    ModeIDSen[size_t(aChn)] = KDL.GetNextModeID(aChn, uint8_t(ModeIDSen[size_t(aChn)]));
    s->READ.OUTPUT.iModeID = uint8_t(ModeIDSen[size_t(aChn)]);
    KDL.ConvertSensorPARAMToOUTPUT();
    UpdateProbeValues();
}

// Runs the handler held in ReadSenOptPB directly, passing the object itself and zeros for the
// other two arguments.
void TMainForm::ReadSenOptPBActionOK() { ReadSenOptPB.OnActionOK(&ReadSenOptPB, 0, 0); }

} // namespace Probe
