/*
 * Builds a probe program's main window on a shared frame, which gets its limits, texts and tool
 * bars from the policy and calls back through the hooks below. Probe data lives in KDL: after a
 * query, value or status read, the update methods refill the recording and alarm pages from it.
 * Dialog methods that hand back values fill the dialog, show it, and copy results out only after
 * OK. Commands that talk to the probe do not do so directly but put jobs in the session's queue.
 */
#include "programs/pellam/MainUnit.h"

#include "base/KVDbsTools.h"
#include "base/KVEditREL.h"
#include "base/KVLocalization.h"
#include "base/KVValue.h"
#include "device/KVBattery.h"
#include "programs/pellam/AlarmPage.h"
#include "programs/pellam/AlarmPortOptionsDlg.h"
#include "programs/pellam/ControlDlg.h"
#include "programs/pellam/Draw.h"
#include "programs/pellam/EditLocationDlg.h"
#include "programs/pellam/GraphEditDlg.h"
#include "programs/pellam/OptionsEnvDlg.h"
#include "programs/pellam/OptionsSenDlg.h"
#include "programs/pellam/RecordDlg.h"
#include "programs/pellam/RecordPage.h"
#include "programs/pellam/SetSensorThrDlg.h"
#include "programs/pellam/StartDlg.h"
#include "programs/pellam/Strings.h"
#include "views/KVGrid.h"
#include "views/KVGroundWater.h"
#include "views/KVThresholdView.h"

#include <QAction>
#include <QCheckBox>
#include <QLabel>
#include <QLineEdit>
#include <QListWidget>
#include <QMenu>
#include <QPushButton>
#include <QSpinBox>
#include <QTabWidget>

namespace Pellam {

namespace {

// Also the number of per-channel sensor option actions connected in CreateProgramActions.
constexpr int kChannels = 2;

// Pellam's own actions: name, German and English caption, icon, shortcut.
const TKVActionDef kProgramActions[] = {
    {"RecControl", "Mess&takt ändern", "Change &interval", "clock", nullptr},
    {"Refresh", "&Aktualisieren", "&Update", "refresh", "F5"},
    {"SetAlarmForPrs", "Alarm Pegel programmieren", "Program level alarm", "alarm", nullptr},
    {"SetAlarmForTmp", "Alarm Temperatur programmieren", "Program temperature alarm", "alarm", nullptr},
    {"ActivateAlarmPrs", "Alarm Pegel ein/aus", "Level alarm on/off", "alarm", nullptr},
    {"ActivateAlarmTmp", "Alarm Temperatur ein/aus", "Temperature alarm on/off", "alarm", nullptr},
    {"EraseAlarmPrs", "Alarm Pegel löschen", "Delete level alarm", "erase", nullptr},
    {"EraseAlarmTmp", "Alarm Temperatur löschen", "Delete temperature alarm", "erase", nullptr},
};

// Only the main bar has its own list; the other families use the shared graph bars.
QStringList PellamToolBarActions(TToolBarFamily aFamily) {
    if (aFamily != TToolBarFamily::Main)
        return GraphToolBarActions(aFamily);
    return {QStringLiteral("Connect"),    QStringLiteral("RecRead"),  QStringLiteral("Refresh"),
            QStringLiteral("-"),          QStringLiteral("RecWrite"), QStringLiteral("RecErase"),
            QStringLiteral("RecRTC"),     QStringLiteral("-"),        QStringLiteral("OptionsCom"),
            QStringLiteral("OptionsEnv"), QStringLiteral("-"),        QStringLiteral("ShowAboutDlg"),
            QStringLiteral("EndProgram")};
}

} // namespace

// Evaluated before the base class is constructed, so it must not depend on anything in the window;
// it is a free function for that reason.
TKVProbeFramePolicy PellamFramePolicy() {
    TKVProbeFramePolicy p;
    p.Application = QStringLiteral("LimnoroNG.Pellam");
    p.ProgramKey = QString::fromLatin1(kPellamKey);
    p.Channels = kChannels;
    p.WindowWidth = 1024;
    p.WindowHeight = 800;
    p.TypeOfModel = ModelCodeToTypeID;
    // Type ids are 6 bits; the program serves only its own type.
    p.IsSupportedType = [](int aType) { return aType <= 63 && IsSupportedTypeID(aType); };
    p.HasReadInterval = false;
    p.InfoPanelName = QStringLiteral("PanelGraphInfo");
    p.CurveListStyle = TKVCurveListStyle::Pellam();
    p.ReadOnEmptyBattery = true;
    p.Session.RequestedTypes = {kPellamTypeID};
    p.Session.QueryAtMaxBaud = false;
    p.Session.PollContinuously = false;
    p.Session.HoldActionsDuringSequence = true;
    // A function rather than a fixed text, so the language is looked up when the text is shown.
    p.Session.ControlStatus = [] {
        return LangText("Messtakt wird geändert, bitte warten ...", "Changing measurement interval, please wait ...");
    };
    p.Rows.GhostStaleValues = true;
    p.Rows.RefreshButton = true;
    p.ReadWording = TReadDlgWording::Pellam();
    p.Texts = {Strings::MainCaption,
               Strings::ProductInfo,
               Strings::ConnectHint,
               Strings::DisconnectCaption,
               Strings::DisconnectHint,
               Strings::ConnectionInterrupted,
               Strings::PortCannotBeInitialized};
    p.ToolBarActions = PellamToolBarActions;
    return p;
}

// The value and table option dialogs are created at once, because their settings are loaded and
// read without the dialogs being shown; the others are only given a maker. The program's actions
// must exist before the pages are built, since the alarm buttons are bound to them by name.
TMainForm::TMainForm(const QStringList &aArgs, QWidget *parent)
    : TKVProbeMainForm(PellamFramePolicy(), aArgs, parent), Dbs(new TKVDbsModul(this)), UserText(Session.UserText) {
    OptionsValDlg = new TOptionsValDlgForm(this);
    OptionsTabDlg = new TOptionsTabDlgForm(this);
    RecordDlg.SetMaker([this] { return new TRecordDlgForm(this); });
    StartDlg.SetMaker([this] { return new TStartDlgForm(this); });
    ControlDlg.SetMaker([this] { return new TKVPellamNG_ControlForm(this); });
    SetSensorThrDlg.SetMaker([this] { return new TSetSensorThrDlgForm(this); });
    AlarmPortOptionsDlg.SetMaker([this] { return new TAlarmPortOptionsDlgForm(this); });
    OptionsEnvDlg.SetMaker([this] { return new TOptionsEnvDlgForm(this); });
    EditLocationDlg.SetMaker([this] { return new TEditLocationDlgForm(this); });
    OptionsSenDlg.SetMaker([this] { return new TOptionsSenDlgForm(this); });
    GraphEditDlg.SetMaker([this] { return new TGraphEditDlgForm(this); });
    CreateProgramActions();
    CreateRecordAndAlarmPages();
}

TMainForm::~TMainForm() = default;

// A database that cannot be loaded is logged and does not stop the program; the two data set
// pointers are taken from the module either way.
void TMainForm::LoadDeviceDatabase() {
    try {
        Dbs->LoadFromFile(Env->sPathSetup);
    } catch (const EKVDataSetError &e) {
        Log->LogIt(svERROR, DbsErrorText(e));
    }
    APDataSet = Dbs->APDataSet;
    DEVDataSet = Dbs->DEVDataSet;
}

void TMainForm::LoadDialogSettings() {
    OptionsValDlg->LoadFromRegistry();
    OptionsTabDlg->FormShow();
}

// OnDialog, if set, stands in for showing the dialog, and its return value counts as the modal
// result. The value and table option dialogs run through their own Execute and do not pass here.
int TMainForm::ShowDialog(TKVDialogForm *aDialog) { return OnDialog ? OnDialog(aDialog) : aDialog->ShowModal(); }

void TMainForm::CreateProgramActions() {
    // All table entries are made first, because the connections below look the actions up by name.
    for (const TKVActionDef &d : kProgramActions)
        MakeAction(d, MenuRecord);
    // Drops the signal's checked argument, so handlers need no parameter.
    const auto on = [this](const char *name, std::function<void()> f) {
        connect(Action(QString::fromLatin1(name)), &QAction::triggered, this, [f] { f(); });
    };
    on("RecControl", [this] { RecControlExecute(); });
    on("Refresh", [this] { RefreshExecute(); });
    on("SetAlarmForPrs", [this] { SetAlarmExecute(false); });
    on("SetAlarmForTmp", [this] { SetAlarmExecute(true); });
    on("ActivateAlarmPrs", [this] { AlarmOnOffExecute(false); });
    on("ActivateAlarmTmp", [this] { AlarmOnOffExecute(true); });
    on("EraseAlarmPrs", [this] { EraseAlarmExecute(false); });
    on("EraseAlarmTmp", [this] { EraseAlarmExecute(true); });
    // The action without a channel opens the level sensor; if there is none, the negative index
    // becomes 0 and the first sensor is used.
    on("OptionsSen", [this] { OptionsSenExecute(std::max(0, PrsSensor)); });
    // Each channel's action passes its own index: the first opens sensor 0, the second sensor 1.
    for (int i = 0; i < kChannels; ++i)
        connect(Action(Family("OptionsSen", i)), &QAction::triggered, this, [this, i] { OptionsSenExecute(i); });
    MenuRecord->addAction(Action("GotoAlarm"));
    MenuRecord->addAction(Action("SetAlarmPortOptions"));
}

void TMainForm::CreateRecordAndAlarmPages() {
    TabRecord = new QWidget;
    TabRecord->setObjectName(QStringLiteral("TabRecord"));
    BuildRecordPage(TabRecord);
    // Positions are worked out from neighbouring tabs, so the recording page follows the probe
    // page whatever stands before it.
    Pages->insertTab(Pages->indexOf(TabProbe) + 1, TabRecord, LangText("A&ufzeichnung", "Rec&ording"));
    TabRecord->setContextMenuPolicy(Qt::CustomContextMenu);
    connect(TabRecord, &QWidget::customContextMenuRequested, this,
            [this](const QPoint &aPos) { MenuLocation->popup(TabRecord->mapToGlobal(aPos)); });
    // The well picture is the recording page's.
    Water = TabRecord->findChild<TKVGroundWater *>(QStringLiteral("Water"));
    PanelWater = TabRecord->findChild<QLabel *>(QStringLiteral("PanelWater"));
    TabAlarm = new QWidget;
    TabAlarm->setObjectName(QStringLiteral("TabAlarm"));
    BuildAlarmPage(TabAlarm);
    Pages->insertTab(Pages->indexOf(TabGraph), TabAlarm, LangText("A&larmfunktion", "A&larm function"));
    // The alarm state is told on the alarm page itself.
    delete PanelAlarmStatus;
    // The frame's own label is gone by now, so the pointer has to move to the page's label before
    // UpdateLivePages uses it.
    PanelAlarmStatus = TabAlarm->findChild<QLabel *>(QStringLiteral("PanelAlarmStatus"));
    // The sheets' buttons run the window's alarm commands and are offered
    // exactly when those are.
    QWidget *prs = TabAlarm->findChild<QWidget *>(QStringLiteral("TabSheetAlarmPrs"));
    // Both sheets use the same button names, so each search starts at its own sheet; from the
    // whole page it would find just one of the two buttons.
    QWidget *tmp = TabAlarm->findChild<QWidget *>(QStringLiteral("TabSheetAlarmTmp"));
    const auto wire = [this](QWidget *aParent, const char *aButton, const char *aAction) {
        BindButton(aParent->findChild<QPushButton *>(QString::fromLatin1(aButton)),
                   Action(QString::fromLatin1(aAction)), true);
    };
    wire(prs, "BtnAlarmActivate", "ActivateAlarmPrs");
    wire(prs, "BtnAlarmErase", "EraseAlarmPrs");
    wire(prs, "BtnAlarmSet", "SetAlarmForPrs");
    wire(tmp, "BtnAlarmActivate", "ActivateAlarmTmp");
    wire(tmp, "BtnAlarmErase", "EraseAlarmTmp");
    wire(tmp, "BtnAlarmSet", "SetAlarmForTmp");
    wire(TabAlarm, "BtnAlarmPortOptions", "SetAlarmPortOptions");
}

// ---- hooks of the frame ------------------------------------------------------

TActionStates TMainForm::RecStatusStates(int aRecStatus, int aFlags) {
    // Gathers the facts on which the enabling of actions depends and leaves the decision to
    // EnableRecStatusStates. Status and flags come from the caller, the rest from KDL and the
    // window.
    TRecStatusInput in;
    in.RecStatus = aRecStatus;
    in.Flags = aFlags;
    in.Battery = BatteryPercent(KDL.STATUS.iBattery);
    in.IsAdmin = CmdLine.IsAdmin;
    in.NumOfSen = KDL.iNumOfSen;
    // -1 stands for no level sensor, so index 0 stays a real channel.
    in.PrsSensor = KDL.ExistPrsSensor() ? KDL.GetPrsSensor() : -1;
    in.MainDataReady = Files.MainDataReady();
    return EnableRecStatusStates(in);
}

// Sensors 16, 17 and 32 use the level settings, 48 the temperature settings. They come straight
// from the options dialog, so a change there takes effect at the next call.
bool TMainForm::DisplayOptionsOf(uint8_t aSensorID, uint8_t &aUnitID, int &aDecimals) const {
    switch (aSensorID) {
    case 16:
    case 17:
    case 32:
        aUnitID = uint8_t(OptionsValDlg->UnitPrs);
        aDecimals = OptionsValDlg->CommaPrs;
        return true;
    case 48:
        aUnitID = uint8_t(OptionsValDlg->UnitTmp);
        aDecimals = OptionsValDlg->CommaTmp;
        return true;
    // Both outputs stay untouched, so the caller must look at the result before using them.
    default: return false;
    }
}

void TMainForm::QueryOKChannels() {
    // Temperature exists only with exactly two sensors. It is channel 0 if that sensor has id 48,
    // otherwise channel 1. With another count TmpSensor keeps its old value, which is why the page
    // and dialog code tests TmpExist first.
    TmpExist = KDL.iNumOfSen == 2;
    if (TmpExist)
        TmpSensor = (KDL.Sen(0) && KDL.Sen(0)->iSensorID == 48) ? 0 : 1;
}

// Status 5 with an empty battery leads to the suspend job; status 4, or a battery that is not
// empty, leads to the value read.
int TMainForm::JobAfterQuery() const {
    // An empty battery while recording: the recording is paused.
    return IsBatteryEmpty && KDL.STATUS.iRecStatus == 5 ? kJobRecSuspend : kJobValue;
}

QString TMainForm::AdminPageMore() const {
    return (KDL.UseDelta32() ? QStringLiteral("4 Byte Delta") : QStringLiteral("2 Byte Delta")) + QLatin1Char('\n') +
           (KDL.UseKVP10_14DayDelta() ? LangText("max Messtakt = 14 Tage", "max. measurement interval = 14 days")
                                      : LangText("max Messtakt = 12 Stunden", "max. measurement interval = 12 hours"));
}

// Only OK writes the registry, from which LoadDialogSettings reads the settings again.
bool TMainForm::RunValueOptionsDialog() {
    if (OptionsValDlg->Execute() != mrOk)
        return false;
    OptionsValDlg->SaveToRegistry();
    return true;
}

bool TMainForm::RunTableOptionsDialog() { return OptionsTabDlg->Execute() == mrOk; }

void TMainForm::TableOptionsToPad() { OptionsTabDlg->OptionsToPad(CmdLine.IsAdmin, GridDTA->PadList); }

bool TMainForm::RunEnvDialog() {
    OptionsEnvDlg->SetupPath = Env->sPathSetup;
    OptionsEnvDlg->OnMessage = OnMessage;
    // The order matters: data goes in before FormShow, and after OK FormCloseOK takes over the
    // controls before GetData reads the result.
    OptionsEnvDlg->SetData(OptEnv);
    OptionsEnvDlg->FormShow();
    if (ShowDialog(OptionsEnvDlg) != mrOk)
        return false;
    OptionsEnvDlg->FormCloseOK();
    OptionsEnvDlg->GetData(OptEnv);
    return true;
}

// The dialog works on a copy, so aElement and aAsDefault change only after OK. FormShow and
// FormCloseOK are called here instead of Execute, so that ShowDialog can hand over to OnDialog.
bool TMainForm::RunGraphEditDialog(TKVGraphElemKVL &aElement, bool &aAsDefault) {
    GraphEditDlg->Target = &KDL;
    GraphEditDlg->Data = aElement;
    GraphEditDlg->FormShow();
    if (ShowDialog(GraphEditDlg) != mrOk)
        return false;
    GraphEditDlg->FormCloseOK();
    aElement = GraphEditDlg->Data;
    aAsDefault = GraphEditDlg->CheckBoxAsDefault->isChecked();
    return true;
}

bool TMainForm::RunRecordDialog() {
    RecordDlg->Target = &KDL;
    RecordDlg->PrjPath = sPrjPath;
    RecordDlg->OnMessage = OnMessage;
    RecordDlg->FormShow();
    return ShowDialog(RecordDlg) == mrOk;
}

// aStart keeps the caller's value unless the dialog ends with OK.
bool TMainForm::RunStartDialog(uint32_t &aStart) {
    StartDlg->Target = &KDL;
    StartDlg->FormShow();
    if (ShowDialog(StartDlg) != mrOk)
        return false;
    StartDlg->FormCloseOK();
    aStart = StartDlg->Start;
    return true;
}

// Nothing is copied out after OK: the dialog puts changed heights directly into KDL's WRITE
// record.
bool TMainForm::RunLocationDialog() {
    EditLocationDlg->Target = &KDL;
    EditLocationDlg->OnMessage = OnMessage;
    EditLocationDlg->FormShow();
    return ShowDialog(EditLocationDlg) == mrOk;
}

bool TMainForm::RunAlarmDialog(int aChn) {
    TSetSensorThrDlgForm *d = SetSensorThrDlg;
    // TmpSensor counts only while TmpExist is set; any other channel is treated as level, which
    // decides both the sensor id and the decimals.
    const bool temperature = TmpExist && aChn == TmpSensor;
    d->Target = &KDL;
    d->iSenID = temperature ? kSensorIdTemp : kSensorIdLevel;
    d->iSenIndex = aChn;
    d->iComma = temperature ? OptionsValDlg->CommaTmp : OptionsValDlg->CommaPrs;
    d->OnMessage = OnMessage;
    d->FormShow();
    if (ShowDialog(d) != mrOk)
        return false;
    // The channel is taken back from the dialog rather than from aChn, together with the choice to
    // switch the alarm on.
    Session.AlarmSenIndex = d->iSenIndex;
    Session.AlarmEnableNow = d->bActivate;
    return true;
}

bool TMainForm::RunAlarmPortDialog(int32_t &aMode, int32_t &aPulseWidth) {
    TAlarmPortOptionsDlgForm *d = AlarmPortOptionsDlg;
    d->Mode = aMode;
    d->PulseWidth = aPulseWidth;
    d->OnMessage = OnMessage;
    d->FormShow();
    if (ShowDialog(d) != mrOk)
        return false;
    d->FormCloseOK();
    aMode = d->Mode;
    aPulseWidth = d->PulseWidth;
    return true;
}

// OnValueEntry, if set, replaces the frame's own prompt here and in AskNormalisation. The datum
// belongs to the level sensor, so that channel is passed.
bool TMainForm::AskDatum(double &aMetres) {
    if (OnValueEntry)
        return OnValueEntry(PrsSensor, aMetres);
    return TKVProbeMainForm::AskDatum(aMetres);
}

bool TMainForm::AskNormalisation(int aChn, double &aValue) {
    if (OnValueEntry)
        return OnValueEntry(aChn, aValue);
    return TKVProbeMainForm::AskNormalisation(aChn, aValue);
}

// ---- the recording and alarm pages ---------------------------------------------

void TMainForm::UpdatePagesAfterQuery() {
    ShowGraphInfoPanel(IsShowInfo);
    // Statuses 0 and 1 hide the page. UpdateStatusLabels later decides again, by whether there are
    // texts to show.
    Pages->setTabVisible(Pages->indexOf(TabRecord), KDL.STATUS.iRecStatus >= 2);
    // After a query the first alarm sheet comes to the front, from status 4 on and only for probes
    // with the alarm option.
    if (KDL.STATUS.iRecStatus > 3 && KDL.UseAlarmOption())
        if (auto *sheets = TabAlarm->findChild<QTabWidget *>(QStringLiteral("PagesAlarm")))
            sheets->setCurrentIndex(0);
    UpdateLivePages();
}

void TMainForm::UpdatePagesAfterValue() { UpdateLivePages(); }

void TMainForm::UpdatePagesAfterStatus() { UpdateStatusLabels(); }

void TMainForm::UpdateRecordPage() { UpdateStatusLabels(); }

// Both updates run first to refill the labels; the loop then sets the colour that tells whether
// the values are stale.
void TMainForm::UpdateProgramPages() {
    UpdateStatusLabels();
    UpdateLivePages();
    // Stale values: the recording page's live texts grey and silver.
    for (QLabel *l : TabRecord->findChildren<QLabel *>()) {
        const QString n = l->objectName();
        // An empty style sheet takes the colour back, so fresh values return to the normal look
        // without a rebuild.
        if (n.startsWith(QLatin1String("LOCATION_VAL_")))
            l->setStyleSheet(IsGhosted ? QStringLiteral("color: silver;") : QString());
        else if (n.startsWith(QLatin1String("LabelRec")) || n == QLatin1String("PanelWater"))
            l->setStyleSheet(IsGhosted ? QStringLiteral("color: grey;") : QString());
    }
}

// Without a connection the labels keep their last texts.
void TMainForm::UpdateStatusLabels() {
    if (!IsConnected)
        return;
    const TStatusTexts st = StatusTexts(KDL, Files.MainDataReady());
    SetLabel(TabRecord, "LabelRecStatus", st.Rec.Text, st.Rec.Color);
    SetLabel(TabRecord, "LabelRecSystime", DevTimeText(KDL.Time.iActual, KDL.IsUTC()), QColor(0x00, 0x80, 0x80));
    const TLabelTexts texts = RecordPageTexts(KDL, CmdLine.IsAdmin);
    // The page is hidden when there is nothing to list, even if the query had shown it.
    Pages->setTabVisible(Pages->indexOf(TabRecord), !texts.empty());
    FillLabels(TabRecord, texts);
}

void TMainForm::UpdateLivePages() {
    if (!IsConnected)
        return;
    FillLabels(TabRecord, LocationValueTexts(KDL));
    // The alarm page needs the option and at least status 2. Otherwise it is hidden and the rest
    // of the work is skipped.
    const bool alarm = KDL.UseAlarmOption() && KDL.STATUS.iRecStatus > 1;
    Pages->setTabVisible(Pages->indexOf(TabAlarm), alarm);
    if (!alarm)
        return;
    PanelAlarmStatus->setVisible(AnyAlarmActive(KDL));
    TabAlarm->findChild<QLabel *>(QStringLiteral("LabelAlarmPortOption"))
        ->setText(AlarmPortOptionText(KDL.READ.ALARM.Mode, KDL.READ.ALARM.PulseWidth));
    auto *sheets = TabAlarm->findChild<QTabWidget *>(QStringLiteral("PagesAlarm"));
    // Channel -1 marks a missing sensor; its sheet is hidden and not filled.
    const std::pair<const char *, int> channels[] = {{"TabSheetAlarmPrs", PrsExist ? PrsSensor : -1},
                                                     {"TabSheetAlarmTmp", TmpExist ? TmpSensor : -1}};
    // Counts sheets, not visible ones: the temperature sheet is number 2 even when the level sheet
    // is hidden.
    int number = 1;
    for (const auto &[name, channel] : channels) {
        QWidget *sheet = sheets->findChild<QWidget *>(QString::fromLatin1(name));
        sheets->setTabVisible(sheets->indexOf(sheet), channel >= 0);
        if (channel >= 0) {
            FillAlarmSheet(sheet, AlarmSheetTexts(KDL, channel, number));
            // The threshold picture has no meta-object of its own: found by name.
            for (QWidget *w : sheet->findChildren<QWidget *>(QStringLiteral("ThresholdView"))) {
                auto *view = static_cast<TKVThresholdView *>(w);
                FillThresholdView(*view, KDL, channel);
                // Set before update(), so that the coming repaint already shows whether the values
                // are stale.
                view->fIsGhosted = IsGhosted;
                view->update();
            }
        }
        ++number;
    }
}

void TMainForm::SelectAlarmPage(int aChn) {
    // Sheet 1 is temperature, sheet 0 level. Hidden tabs keep their index, so this holds with one
    // sheet hidden too.
    if (auto *sheets = TabAlarm->findChild<QTabWidget *>(QStringLiteral("PagesAlarm")))
        sheets->setCurrentIndex(TmpExist && aChn == TmpSensor ? 1 : 0);
}

// ---- Pellam's commands -----------------------------------------------------------

void TMainForm::RecControlExecute() {
    if (!IsConnected)
        return;
    // The queue is held while the dialog is open. Each way out has to settle that: cancelling
    // through DeclineCommand, OK by queueing the command.
    HoldQueue();
    ControlDlg->Target = &KDL;
    ControlDlg->IsAdmin = CmdLine.IsAdmin;
    ControlDlg->OnMessage = OnMessage;
    ControlDlg->FormShow();
    if (ShowDialog(ControlDlg) != mrOk) {
        DeclineCommand();
        return;
    }
    ControlDlg->FormCloseOK();
    // The value read takes the new control program on its next cycle.
    ValuePB.DoCtrlUpdate = true;
    QueueCommand(TCommand::RecControl);
    GreyStatusDisplay();
}

// The three alarm methods only turn the flag into a channel: true gives the temperature sensor,
// false the level sensor.
void TMainForm::SetAlarmExecute(bool aTemperature) { SetAlarmForSNx(aTemperature ? TmpSensor : PrsSensor); }

void TMainForm::AlarmOnOffExecute(bool aTemperature) { ActivateAlarmSNx(aTemperature ? TmpSensor : PrsSensor); }

void TMainForm::EraseAlarmExecute(bool aTemperature) { EraseAlarmSNx(aTemperature ? TmpSensor : PrsSensor); }

void TMainForm::RefreshExecute() {
    // The values once more; what waits in the queue stays.
    if (IsConnected)
        for (const TJob &j : CommandJobs(TCommand::Refresh))
            Exec.Insert(j.What, j.StartAt, j.Delay, j.Param1);
}

void TMainForm::OptionsSenExecute(int aIndex) {
    TSensor *s = KDL.Sen(aIndex);
    // A sensor object is not enough: the index must also lie within the number of sensors the
    // probe reported.
    if (!s || aIndex >= KDL.iNumOfSen)
        return;
    TOptionsSenDlgForm *d = OptionsSenDlg;
    // Saving to the probe is offered from status 4 on; below that the settings change in the
    // program only.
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
    // WRITE starts from what was read, so fields the dialog does not offer keep their values.
    s->WRITE.OUTPUT = s->READ.OUTPUT;
    s->WRITE.OUTPUT.iUnitID = d->fUnitID;
    // The name set next passes through Latin-1, so characters outside that set do not survive.
    s->WRITE.ALIAS = s->READ.ALIAS;
    // The probe keeps its texts in one byte per character.
    s->WRITE.ALIAS.sAlias = QString::fromLatin1(d->EditAlias->text().toLatin1());
    s->WRITE.ALIAS.bIsDefault = false;
    s->WRITE.ALIAS.bIsChanged = true;
    // READ takes the new name before the captions are refreshed. The alias unit is cleared in
    // WRITE only afterwards, so READ still has its own at that point.
    s->READ.ALIAS = s->WRITE.ALIAS;
    s->WRITE.ALIAS.sAliasUnit.clear();
    s->WRITE.OUTPUT.iPrec = uint8_t(d->EditComma->value());
    s->WRITE.CALC.bIsChanged = true;
    // The row's name and the curve list follow at once.
    UpdateSensorCaptions(aIndex);
    // Two endings: with saving, the queue is flushed, the command queued and READ.OUTPUT left as
    // it is; without it, READ takes the new settings at once and the views are redrawn.
    if (canSave && d->CheckSave->isChecked()) {
        Exec.Flush();
        ShowStatusBarText(LangText("Einstellungen werden gespeichert ..", "Saving settings .."));
        QueueCommand(TCommand::OptionsSen);
        return;
    }
    s->READ.OUTPUT = s->WRITE.OUTPUT;
    s->READ.ALIAS = s->WRITE.ALIAS;
    RefreshSensorViews();
}

void TMainForm::GraphEdit(int aRow) {
    // Rows outside the element list are ignored, including -1 for no row.
    if (aRow < 0 || aRow >= KDL.GRAPHIC.GetNumOfItems())
        return;
    // GraphEditExecute takes no row, so the wanted one is made current first.
    ListBoxGrp->setCurrentRow(aRow);
    GraphEditExecute();
}

} // namespace Pellam
