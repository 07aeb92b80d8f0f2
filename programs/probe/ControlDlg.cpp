/*
 * A wizard that composes a new recording job for a probe, with page builders and time helpers that
 * other dialogs can share. The user picks a fixed interval or a measurement table, then start and
 * stop times, and confirms. NextClick and PrevClick move between the pages, check the entries and
 * write the job into Target->WRITE.CTRL[0], from which the confirmation page is drawn. Times are
 * shown in local time and converted to the device's clock, which may run in UTC. The dialog fills
 * that record but sends nothing itself; closing with OK stores the entries in the registry.
 */
#include "programs/probe/ControlDlg.h"

#include "base/KVDecl_MDLV2.h"
#include "base/KVLocalization.h"
#include "base/KVRegValues.h"
#include "base/KVTimeZone.h"
#include "device/KVTarget.h"
#include "platform/KVRegistry.h"
#include "programs/probe/OptionsEnv.h"
#include "views/KVCtrlTablesGrid.h"
#include "views/KVDatePick.h"
#include "views/KVMesTableManagerDlg.h"

#include <QButtonGroup>
#include <QCheckBox>
#include <QDateEdit>
#include <QDateTime>
#include <QGroupBox>
#include <QHBoxLayout>
#include <QLabel>
#include <QPushButton>
#include <QRadioButton>
#include <QShowEvent>
#include <QSpinBox>
#include <QStackedWidget>
#include <QTimeEdit>
#include <QVBoxLayout>

#include <algorithm>

namespace Probe {

using namespace kvplatform;

namespace {

const TKVTextPairs kPairs{
    {"Neuer Auftrag", "New job"},
    {"Steuerung", "Control"},
    {"Messtakt", "Measurement interval"},
    {"Tabelle", "Table"},
    {"Zeiten", "Times"},
    {"Bestätigung", "Confirmation"},
    {"&Fester Takt", "&Fixed interval"},
    {"&Tabelle", "&Table"},
    {"&Sekunden", "&Seconds"},
    {"&Minuten", "&Minutes"},
    {"&Stunden", "&Hours"},
    {"Einheit", "Unit"},
    {"Nach Ablauf &wiederholen", "&Repeat after expiry"},
    {"&Manager", "&Manager"},
    {"Start", "Start"},
    {"Laufzeit", "Run time"},
    {"&Sofort ausführen", "&Execute immediately"},
    {"S&tartzeit ", "S&tart time "},
    {"&Keine Zeitbegrenzung", "&No time limit"},
    {"St&opzeit ", "St&op time "},
    {"Startzeit (Lokal)", "Start time (local)"},
    {"Stopzeit (Lokal)", "Stop time (local)"},
    {"Die angeschlossene Datenlogger-Sonde wird mit folgender Steuerung programmiert:",
     "The connected data logger probe will be programmed with the following control:"},
    {"Bitte bestätigen Sie diese Daten ..", "Please confirm these data .."},
    {"&Zurück", "&Back"},
    {"&Weiter", "&Next"},
    {"Abbruch", "Cancel"},
    {"Wie soll die Sonde die Messungen steuern?", "How is the probe to control its measurements?"},
    {"Die Sonde misst in festem Abstand. Der Messtakt beträgt 1 Sekunde bis 12 Stunden.",
     "The probe measures at a fixed interval of 1 second to 12 hours."},
    {"Wählen Sie die Messtabelle, nach der die Sonde misst.", "Choose the measurement table the probe measures by."},
    {"Wann beginnt der Auftrag und wie lange läuft er?", "When does the job start and how long does it run?"},
};

// These are the positions in Notebook, so they must match the order in which the constructor adds
// the pages.
constexpr int kPageControl = 0, kPageDelta = 1, kPageTable = 2, kPageTimes = 3, kPageConfirm = 4;
constexpr int kDefaultDelta = 5;
constexpr uint32_t kHour = 3600, kDay = 86400;
const QColor kLime(0x00, 0xFF, 0x00);
const QColor kRed(0xFF, 0x00, 0x00);

QString TxtDeltaTooSmall() {
    return LangText("Der Messtakt muss mindestens 1 Sekunde betragen",
                    "The measurement interval must be at least 1 second");
}
QString TxtDeltaTooLarge() {
    return LangText(QString::fromUtf8("Das grösste Zeitintervall beträgt 12 Stunden"),
                    "The largest time interval is 12 hours");
}
QString TxtNoTable() {
    return LangText(QString::fromUtf8("Sie haben keine Messtabelle gewählt !"),
                    "You have not selected a measurement table!");
}
QString TxtStartInPast() { return LangText("Startzeit liegt in der Vergangenheit !", "Start time is in the past!"); }
QString TxtStartBeforeProgrammed() {
    return LangText("Startzeit liegt vor bereits programmierter Startzeit !",
                    "Start time is before an already programmed start time!");
}
QString TxtStopBeforeStart() { return LangText("Stopzeit liegt vor Startzeit !", "Stop time is before start time!"); }
QString TxtReplaceControl() {
    return LangText(QString::fromUtf8("Die aktive Steuerung wird ersetzt und alle\r\nvorhandenen Aufträge in der "
                                      "Warteschlange\r\nwerden gelöscht.\r\n\r\nNeuen Auftrag speichern ?"),
                    "The active control will be replaced and all\r\nexisting tasks in the queue\r\nwill be "
                    "deleted.\r\n\r\nSave new task?");
}
QString TxtImmediately() { return LangText("sofort", "immediately"); }
QString TxtUnlimited() { return LangText("unbegrenzt", "unlimited"); }
QString TxtManual() { return LangText("manuell", "manual"); }

// An invalid colour means no highlight: the field then takes the button colour and looks inactive.
void Colour(QWidget *w, const QColor &c) {
    QPalette p = w->palette();
    p.setColor(QPalette::Base, c.isValid() ? c : p.color(QPalette::Button));
    w->setPalette(p);
}

QRadioButton *Radio(const char *caption, const char *name) {
    auto *r = new QRadioButton(QString::fromUtf8(caption));
    r->setObjectName(QString::fromLatin1(name));
    return r;
}

} // namespace

QLabel *BoldLabel(const char *name) {
    auto *l = new QLabel;
    l->setObjectName(QString::fromLatin1(name));
    QFont f = l->font();
    f.setBold(true);
    l->setFont(f);
    return l;
}

// ---- shared ------------------------------------------------------------------

int32_t DeltaToSeconds(int32_t aNumber, int aUnitIndex) {
    // 5 with minutes gives 300 and 2 with hours gives 7200. Any other index is taken as seconds.
    switch (aUnitIndex) {
    case kDeltaUnitMinutes: return aNumber * 60;
    case kDeltaUnitHours: return aNumber * 3600;
    default: return aNumber;
    }
}

// Returns an empty text when the interval is acceptable. Zero and negative numbers are refused
// whatever the unit, and an interval of exactly kMaxDeltaSeconds still passes.
QString DeltaError(int32_t aNumber, int aUnitIndex) {
    if (aNumber <= 0)
        return TxtDeltaTooSmall();
    if (DeltaToSeconds(aNumber, aUnitIndex) > kMaxDeltaSeconds)
        return TxtDeltaTooLarge();
    return QString();
}

// Integer division cuts to the full hour after one hour has been added, so the result is later
// than t even when t is a full hour: 3599 gives 3600, and 3600 gives 7200. NextMidnight does the
// same with 86400.
uint32_t NextFullHour(uint32_t t) { return (t + kHour) / kHour * kHour; }
uint32_t NextMidnight(uint32_t t) { return (t + kDay) / kDay * kDay; }

// aToUTC must say whether the device counts in UTC. DevTimeToLocal is the way back and needs the
// same choice, or the time shown is off by the zone's offset.
uint32_t LocalToDevTime(TDateTime aLocal, bool aToUTC) {
    return DateTimeToDevTime(aToUTC ? LocalToUTCDateTime(aLocal) : aLocal);
}

TDateTime DevTimeToLocal(uint32_t aDevTime, bool aIsUTC) {
    return aIsUTC ? DevTimeUTCToLocal(aDevTime) : DevTimeToDateTime(aDevTime);
}

uint32_t NowAsDevTime(bool aUTC) { return LocalToDevTime(QDateTimeToDateTime(QDateTime::currentDateTime()), aUTC); }

// The name is copied from the converted table, so the conversion has to come first. The 2 marks
// the job as table controlled, the code CtrlKindText reads back; the table's own option 1 makes it
// start again after its last step.
void TableToCtrl(const TKVCtrlTable &aTable, bool aRepeat, TCtrl &aCtrl) {
    aTable.ConvertToTableKDL(aCtrl.TABLE);
    aCtrl.sName = aCtrl.TABLE.Name;
    aCtrl.TABLE.iOptions = aRepeat ? 1u : 0u;
    aCtrl.iOptions = 2;
}

// The caller's table prefix must end in the opening bracket, as only the closing one is added
// here: "Table [" and a table named A give "Table [A]". The event format needs %1 and %2 for the
// two intervals.
QString CtrlKindText(const TCtrl &c, const QString &aTablePrefix, const QString &aEventFormat) {
    switch (c.iOptions) {
    case 1: return SecondsToDurationStr(int32_t(c.DELTA));
    case 2: return aTablePrefix + c.sName + QLatin1Char(']');
    case 3: return aEventFormat.arg(c.EVENT.DeltaMin).arg(c.EVENT.DeltaMax);
    case 4: return TxtManual();
    default: return QString();
    }
}

// Replaces the list by the tables found in the directory and redraws the grid. Row 0 is not a
// table, so the first one is selected as row 1; an empty list selects nothing.
void TTablePage::ReadTables(TKVCtrlTableList &aList, const QString &aSetupPath) const {
    aList.Clear();
    aList.ReadFromDirectory(aSetupPath);
    TablesGrid->DrawList(&aList);
    if (!aList.Tables.empty())
        TablesGrid->SetRow(1);
}

void TTablePage::RunManager(QWidget *aParent, const std::function<void()> &aHook, TKVCtrlTableList &aList,
                            const QString &aSetupPath) const {
    // A given hook stands in for the manager dialog. Either way the tables are read again
    // afterwards, since they may have changed, and the selection goes back to the first one.
    if (aHook) {
        aHook();
    } else {
        TMesTableManagerDlgForm manager(aParent);
        manager.SetupPath = aSetupPath;
        manager.ShowModal();
    }
    ReadTables(aList, aSetupPath);
}

bool TTablePage::SaveSelected(const TKVCtrlTableList &aList, TCtrl &aCtrl) const {
    const int row = TablesGrid->Row();
    // Grid row 1 belongs to list index 0. A row outside the list returns false and leaves aCtrl
    // untouched. The grid and aList must come from the same ReadTables call for the rows to match.
    if (row < 1 || row > int(aList.Tables.size()))
        return false;
    TableToCtrl(*aList.Tables[size_t(row - 1)], TableRepeat->isChecked(), aCtrl);
    return true;
}

QString CtrlTimeText(uint32_t aDevTime, bool aIsUTC) {
    return DateTimeToQDateTime(DevTimeToLocal(aDevTime, aIsUTC)).toString(QStringLiteral("dd.MM.yyyy HH:mm:ss"));
}

// The button group reports -1 when nothing is checked, which is taken as index 0, seconds.
int TDeltaPage::DeltaUnit() const { return std::max(0, DeltaUnits->checkedId()); }

void TDeltaPage::SetDeltaUnit(int aIndex) {
    // An index without a button, such as a stray stored value, leaves the present choice as it is.
    if (QAbstractButton *b = DeltaUnits->button(aIndex))
        b->setChecked(true);
}

// A start of 0 stands for "at once". Stop uses kCtrlOpenEnd in the same way for a job without end.
uint32_t TTimesPage::Start(bool aToUTC) const {
    return RadioStartNow->isChecked() ? 0u : LocalToDevTime(FromPickers(EditStartDate, EditStartTime), aToUTC);
}

uint32_t TTimesPage::Stop(bool aToUTC) const {
    return RadioStopNever->isChecked() ? kCtrlOpenEnd : LocalToDevTime(FromPickers(EditStopDate, EditStopTime), aToUTC);
}

// The pickers are usable and coloured only while their own "at" choice is set, lime for the start
// and red for the stop.
void TTimesPage::UpdatePickers() {
    const bool start = RadioStartAt->isChecked(), stop = RadioStopAt->isChecked();
    for (QWidget *w : {static_cast<QWidget *>(EditStartDate), static_cast<QWidget *>(EditStartTime)}) {
        w->setEnabled(start);
        Colour(w, start ? kLime : QColor());
    }
    for (QWidget *w : {static_cast<QWidget *>(EditStopDate), static_cast<QWidget *>(EditStopTime)}) {
        w->setEnabled(stop);
        Colour(w, stop ? kRed : QColor());
    }
}

QPushButton *NewPageButton(const QString &aCaption, const char *aName, QWidget *aParent) {
    auto *b = new QPushButton(aCaption, aParent);
    b->setObjectName(QString::fromLatin1(aName));
    // Keeps the button from becoming the default one when it gets the focus, so that Enter still
    // goes to the dialog's chosen default.
    b->setAutoDefault(false);
    return b;
}

// The page is returned without a parent, so the caller must put it into a container that takes
// ownership. aBody is set to the page's layout, where the caller adds its own controls below the
// title; an empty aText leaves out the explanation.
QWidget *NewWizardPage(const QString &aTitle, const QString &aText, QVBoxLayout *&aBody) {
    auto *page = new QWidget;
    aBody = new QVBoxLayout(page);
    QLabel *title = BoldLabel("LabelTitle");
    title->setText(aTitle);
    aBody->addWidget(title);
    if (!aText.isEmpty()) {
        auto *text = new QLabel(aText);
        text->setWordWrap(true);
        aBody->addWidget(text);
    }
    return page;
}

TDeltaPage NewDeltaPage(const QString &aTitle, const QString &aText) {
    TDeltaPage d{};
    QVBoxLayout *body;
    d.Page = NewWizardPage(aTitle, aText, body);
    d.EditDelta = new QSpinBox;
    d.EditDelta->setObjectName(QStringLiteral("EditDelta"));
    // 0 can be entered here although no interval may be 0; DeltaError refuses it when the user
    // goes on.
    d.EditDelta->setRange(0, kDeltaUpDownMax);
    d.GroupDeltaUnit = new QGroupBox(QStringLiteral("Einheit"));
    d.GroupDeltaUnit->setObjectName(QStringLiteral("GroupDeltaUnit"));
    d.DeltaUnits = new QButtonGroup(d.GroupDeltaUnit);
    auto *units = new QVBoxLayout(d.GroupDeltaUnit);
    // The ids count up in the order of the captions: 0 seconds, 1 minutes, 2 hours. DeltaUnit
    // returns them and DeltaToSeconds interprets them, so the order must agree with the kDeltaUnit
    // constants.
    int id = 0;
    for (const char *caption : {"&Sekunden", "&Minuten", "&Stunden"}) {
        auto *r = new QRadioButton(QString::fromUtf8(caption));
        r->setObjectName(QStringLiteral("RadioDeltaUnit%1").arg(id));
        d.DeltaUnits->addButton(r, id++);
        units->addWidget(r);
    }
    auto *row = new QHBoxLayout;
    row->addWidget(d.EditDelta);
    row->addWidget(d.GroupDeltaUnit);
    row->addStretch();
    body->addLayout(row);
    body->addStretch();
    return d;
}

TTablePage NewTablePage(const QString &aTitle, const QString &aText) {
    TTablePage t{};
    QVBoxLayout *body;
    t.Page = NewWizardPage(aTitle, aText, body);
    t.TablesGrid = new TKVCtrlTablesGrid;
    t.TablesGrid->setObjectName(QStringLiteral("TablesGrid"));
    // Whole rows and one at a time, so that the current row names exactly one table for
    // SaveSelected.
    t.TablesGrid->setSelectionBehavior(QAbstractItemView::SelectRows);
    t.TablesGrid->setSelectionMode(QAbstractItemView::SingleSelection);
    t.TablesGrid->setEditTriggers(QAbstractItemView::NoEditTriggers);
    t.TableRepeat = new QCheckBox(QStringLiteral("Nach Ablauf &wiederholen"));
    t.TableRepeat->setObjectName(QStringLiteral("TableRepeat"));
    t.BtnTabManager = new QPushButton(QStringLiteral("&Manager"));
    t.BtnTabManager->setObjectName(QStringLiteral("BtnTabManager"));
    t.BtnTabManager->setAutoDefault(false);
    body->addWidget(t.TablesGrid, 1);
    auto *row = new QHBoxLayout;
    row->addWidget(t.TableRepeat);
    row->addStretch();
    row->addWidget(t.BtnTabManager);
    body->addLayout(row);
    return t;
}

TTimesPage NewTimesPage(const QString &aTitle, const QString &aText, const QString &aStartAt, const QString &aStopAt,
                        const QString &aStartNow, const QString &aStopNever) {
    TTimesPage t{};
    QVBoxLayout *body;
    t.Page = NewWizardPage(aTitle, aText, body);
    // Radio takes UTF-8 and copies it into a QString at once, so the temporary byte array may end
    // with the statement.
    t.RadioStartNow = Radio(aStartNow.toUtf8().constData(), "RadioStartNow");
    t.RadioStartAt = Radio(aStartAt.toUtf8().constData(), "RadioStartAt");
    t.RadioStopNever = Radio(aStopNever.toUtf8().constData(), "RadioStopNever");
    t.RadioStopAt = Radio(aStopAt.toUtf8().constData(), "RadioStopAt");
    t.EditStartDate = NewDatePicker("EditStartDate");
    t.EditStartTime = NewTimePicker("EditStartTime");
    t.EditStopDate = NewDatePicker("EditStopDate");
    t.EditStopTime = NewTimePicker("EditStopTime");
    // Adding the buttons to the grid makes the group box their parent. Radio buttons exclude one
    // another among siblings, so the separate boxes are what lets start and stop be chosen
    // independently.
    const auto group = [&](const char *title, const char *name, QRadioButton *a, QRadioButton *b, QDateEdit *d,
                           QTimeEdit *tm) {
        auto *g = new QGroupBox(QString::fromUtf8(title));
        g->setObjectName(QString::fromLatin1(name));
        auto *grid = new QGridLayout(g);
        grid->addWidget(a, 0, 0, 1, 3);
        grid->addWidget(b, 1, 0);
        grid->addWidget(d, 1, 1);
        grid->addWidget(tm, 1, 2);
        grid->setColumnStretch(3, 1);
        body->addWidget(g);
    };
    group("Start", "GroupStart", t.RadioStartNow, t.RadioStartAt, t.EditStartDate, t.EditStartTime);
    group("Laufzeit", "GroupStop", t.RadioStopNever, t.RadioStopAt, t.EditStopDate, t.EditStopTime);
    body->addStretch();
    return t;
}

// ---- the wizard --------------------------------------------------------------------

TControlDlgForm::TControlDlgForm(QWidget *owner)
    : TKVDialogForm(owner), pTabList(std::make_unique<TKVCtrlTableList>()) {
    // The German captions set below appear word for word in kPairs, down to the trailing space of
    // "S&tartzeit ". Change a caption in both places.
    setObjectName(QStringLiteral("ControlDlgForm"));
    setWindowTitle(QStringLiteral("Neuer Auftrag"));
    Notebook = new QStackedWidget(this);
    Notebook->setObjectName(QStringLiteral("Notebook"));

    // Set by NewWizardPage to the layout of the page just made; it serves the control page first
    // and the confirmation page later.
    QVBoxLayout *body;
    QWidget *control = NewWizardPage(QStringLiteral("Steuerung"),
                                     QString::fromUtf8("Wie soll die Sonde die Messungen steuern?"), body);
    RadioDelta = Radio("&Fester Takt", "RadioDelta");
    RadioTable = Radio("&Tabelle", "RadioTable");
    body->addWidget(RadioDelta);
    body->addWidget(RadioTable);
    body->addStretch();
    Delta = NewDeltaPage(
        QStringLiteral("Messtakt"),
        QString::fromUtf8("Die Sonde misst in festem Abstand. Der Messtakt beträgt 1 Sekunde bis 12 Stunden."));
    Table = NewTablePage(QStringLiteral("Tabelle"),
                         QString::fromUtf8("Wählen Sie die Messtabelle, nach der die Sonde misst."));
    Times =
        NewTimesPage(QStringLiteral("Zeiten"), QString::fromUtf8("Wann beginnt der Auftrag und wie lange läuft er?"),
                     QStringLiteral("S&tartzeit "), QStringLiteral("St&opzeit "),
                     QString::fromUtf8("&Sofort ausführen"), QStringLiteral("&Keine Zeitbegrenzung"));
    QWidget *confirm = NewWizardPage(
        QString::fromUtf8("Bestätigung"),
        QStringLiteral("Die angeschlossene Datenlogger-Sonde wird mit folgender Steuerung programmiert:"), body);
    LabelCtrl = BoldLabel("LabelCtrl");
    LabelStart = BoldLabel("LabelStart");
    LabelStop = BoldLabel("LabelStop");
    auto *grid = new QGridLayout;
    grid->addWidget(LabelCtrl, 0, 0, 1, 2);
    grid->addWidget(new QLabel(QStringLiteral("Startzeit (Lokal)")), 1, 0);
    grid->addWidget(LabelStart, 1, 1);
    grid->addWidget(new QLabel(QStringLiteral("Stopzeit (Lokal)")), 2, 0);
    grid->addWidget(LabelStop, 2, 1);
    grid->setColumnStretch(1, 1);
    body->addLayout(grid);
    body->addWidget(new QLabel(QString::fromUtf8("Bitte bestätigen Sie diese Daten ..")));
    body->addStretch();
    // The order here gives the pages their numbers. Adding them also hands their ownership to the
    // notebook.
    for (QWidget *p : {control, Delta.Page, Table.Page, Times.Page, confirm})
        Notebook->addWidget(p);

    BtnPrev = NewPageButton(QString::fromUtf8("&Zurück"), "BtnPrev", this);
    BtnNext = NewPageButton(QStringLiteral("&Weiter"), "BtnNext", this);
    // Enter moves on to the next page instead of pressing whichever button was added first.
    BtnNext->setDefault(true);
    BtnOK = AddResultButton(QStringLiteral("OK"), mrOk, QStringLiteral("BtnOK"));
    BtnCancel = AddResultButton(QStringLiteral("Abbruch"), mrCancel, QStringLiteral("BtnCancel"));
    connect(BtnPrev, &QPushButton::clicked, this, [this] { PrevClick(); });
    connect(BtnNext, &QPushButton::clicked, this, [this] { NextClick(); });
    connect(Table.BtnTabManager, &QPushButton::clicked, this, [this] { ManagerClick(); });
    // The toggled signal comes from the button being left as well as the one chosen, so both
    // changes of a pair refresh the fields.
    for (QRadioButton *r : {Times.RadioStartNow, Times.RadioStartAt, Times.RadioStopNever, Times.RadioStopAt})
        connect(r, &QRadioButton::toggled, this, [this] { Times.UpdatePickers(); });
    auto *buttons = new QHBoxLayout;
    buttons->addStretch();
    for (QPushButton *b : {BtnPrev, BtnNext, BtnOK, BtnCancel})
        buttons->addWidget(b);
    auto *outer = new QVBoxLayout(this);
    outer->addWidget(Notebook, 1);
    outer->addLayout(buttons);
    resize(660, 420);
    TranslateForm(this);
}

// Defined here, where TKVCtrlTableList is a complete type, as the unique_ptr needs in order to
// delete the list.
TControlDlgForm::~TControlDlgForm() = default;

// A set OnMessage answers in place of the message box, so its return value must be one of the same
// result codes.
int TControlDlgForm::Message(const QString &aText, TMsgDlgType aType, TMsgDlgButtons aButtons) {
    return OnMessage ? OnMessage(aText, aType, aButtons) : ShowMsgDlg(aText, aType, aButtons);
}

void TControlDlgForm::SetDefaults() {
    RadioDelta->setChecked(true);
    Delta.EditDelta->setValue(kDefaultDelta);
    Delta.SetDeltaUnit(kDeltaUnitMinutes);
    Table.TableRepeat->setChecked(true);
}

void TControlDlgForm::LoadFromRegistry() {
    TKVRegistry reg(HKEY_CURRENT_USER, KEY_READ);
    if (!reg.OpenKeyReadOnly(QString::fromLatin1(kProbeKey)))
        return;
    // The values now in the controls are the starting point, which is why Prepare calls
    // SetDefaults first. If the program's key does not exist, the defaults simply remain.
    int32_t delta = Delta.EditDelta->value(), unit = Delta.DeltaUnit();
    bool repeat = Table.TableRepeat->isChecked();
    ReadRegInt(reg, "CtrlDelta", delta);
    ReadRegInt(reg, "CtrlDeltaUnit", unit);
    ReadRegBool(reg, "CtrlTableRepeat", repeat);
    Delta.EditDelta->setValue(delta);
    Delta.SetDeltaUnit(unit);
    Table.TableRepeat->setChecked(repeat);
}

void TControlDlgForm::SaveToRegistry() const {
    TKVRegistry reg(HKEY_CURRENT_USER, KEY_ALL_ACCESS);
    // Throws when the key cannot be opened or created; done runs this through RegistryRefusal.
    if (!reg.OpenKey(QString::fromLatin1(kProbeKey), true))
        throw ERegistryException("the program key cannot be opened");
    reg.WriteBool(QStringLiteral("CtrlIsDelta"), RadioDelta->isChecked());
    reg.WriteBool(QStringLiteral("CtrlIsTable"), RadioTable->isChecked());
    reg.WriteInteger(QStringLiteral("CtrlDelta"), Delta.EditDelta->value());
    reg.WriteInteger(QStringLiteral("CtrlDeltaUnit"), Delta.DeltaUnit());
    reg.WriteBool(QStringLiteral("CtrlTableRepeat"), Table.TableRepeat->isChecked());
}

int32_t TControlDlgForm::GetDelta() const { return DeltaToSeconds(Delta.EditDelta->value(), Delta.DeltaUnit()); }

// Puts the wizard back to its first page and initial entries. The defaults have to be set before
// the registry is read, or they would overwrite the stored values. Back is disabled and OK hidden,
// since both belong to later pages.
void TControlDlgForm::Prepare() {
    TranslateForm(this);
    SetDefaults();
    LoadFromRegistry();
    BtnOK->hide();
    BtnNext->show();
    BtnPrev->setEnabled(false);
    ShowPage(kPageControl);
    const bool utc = Target && Target->IsUTC();
    // The proposed times follow the probe's clock if there is a target, otherwise the computer's
    // local time. At 10:20 the start picker shows 11:00.
    const uint32_t actual = Target ? Target->Time.iActual : NowAsDevTime(false);
    Times.RadioStartNow->setChecked(true);
    ShowInPickers(DevTimeToLocal(NextFullHour(actual), utc), Times.EditStartDate, Times.EditStartTime);
    Times.RadioStopNever->setChecked(true);
    ShowInPickers(DevTimeToLocal(NextMidnight(actual), utc), Times.EditStopDate, Times.EditStopTime);
    // Needed besides the toggled signals: setting a button that is already checked sends none, and
    // the fields would keep their old look.
    Times.UpdatePickers();
    Table.ReadTables(*pTabList, SetupPath);
}

void TControlDlgForm::showEvent(QShowEvent *e) {
    // Spontaneous show events come from the window system, for instance when a minimized window is
    // restored. Preparing again then would throw away what the user has entered.
    if (!e->spontaneous())
        Prepare();
    TKVDialogForm::showEvent(e);
}

void TControlDlgForm::ShowPage(int aPage) { Notebook->setCurrentIndex(aPage); }

// Writes both times into the job record before testing them, so the record holds them even when
// the result is false. Without a target there is nothing to write to and the wizard cannot go past
// the times page.
bool TControlDlgForm::TimeIsValid() {
    if (!Target)
        return false;
    const bool utc = Target->IsUTC();
    TCtrl &c = Target->WRITE.CTRL[0];
    c.Start = Times.Start(utc);
    c.Stop = Times.Stop(utc);
    // A start at once is 0 and cannot lie in the past. The present time comes from the computer,
    // taken in UTC or local time to match the target.
    if (c.Start != 0 && NowAsDevTime(utc) >= c.Start) {
        Message(TxtStartInPast(), mtError, {mbOK});
        return false;
    }
    // Equal times are refused too. A start at once passes with an open end because 0 is below
    // kCtrlOpenEnd.
    if (c.Start < c.Stop) {
        const TTargetData &r = Target->READ;
        // The count comes from the device image, so it is capped at kMaxCtrl before it is used as
        // an index.
        const int n = std::min<int>(r.iNumOfCtrl, kMaxCtrl);
        // A timed job must start later than the last one already programmed: with that at 5000, a
        // start of 5000 is refused and 5001 passes. An empty queue, a start at once or an
        // iActiveCtrl of 255 skips the comparison.
        if (n > 0 && c.Start != 0 && r.iActiveCtrl != 255 && r.CTRL[size_t(n - 1)].Start >= c.Start) {
            Message(TxtStartBeforeProgrammed(), mtError, {mbOK});
            return false;
        }
        return true;
    }
    Message(TxtStopBeforeStart(), mtError, {mbOK});
    return false;
}

void TControlDlgForm::SaveTimeToKDL() {
    if (!Target)
        return;
    const bool utc = Target->IsUTC();
    Target->WRITE.CTRL[0].Start = Times.Start(utc);
    Target->WRITE.CTRL[0].Stop = Times.Stop(utc);
}

// Completes the job record from the chosen page. For a fixed interval option 1 goes with the
// seconds in DELTA; for a table SaveSelected sets the table, its name and option 2.
void TControlDlgForm::SaveToKDL() {
    if (!Target)
        return;
    TCtrl &c = Target->WRITE.CTRL[0];
    if (RadioDelta->isChecked()) {
        c.DELTA = uint32_t(GetDelta());
        c.iOptions = 1;
    } else {
        Table.SaveSelected(*pTabList, c);
    }
    SaveTimeToKDL();
    // Depends on the start just written by SaveTimeToKDL, so it has to come after it: 1 for a set
    // start time, 0 for a start at once.
    c.Priority = c.Start != 0 ? 1 : 0;
}

void TControlDlgForm::DrawConfirmData() {
    if (!Target)
        return;
    // Reads the record and not the controls, so the user confirms what was actually written.
    // SaveToKDL must therefore have run.
    const TCtrl &c = Target->WRITE.CTRL[0];
    LabelCtrl->setText(
        CtrlKindText(c, LangText("Tabelle [", "Table ["), LangText("Ereignis: %1..%2s", "Event: %1..%2s")));
    const bool utc = Target->IsUTC();
    LabelStart->setText(c.Start == 0 ? TxtImmediately() : CtrlTimeText(c.Start, utc));
    LabelStop->setText(c.Stop == kCtrlOpenEnd ? TxtUnlimited() : CtrlTimeText(c.Stop, utc));
}

void TControlDlgForm::NextClick() {
    switch (Notebook->currentIndex()) {
    case kPageControl:
        BtnPrev->setEnabled(true);
        ShowPage(RadioDelta->isChecked() ? kPageDelta : kPageTable);
        break;
    case kPageDelta:
        // On a bad entry the page stays open after the message, so the number can be corrected.
        if (const QString e = DeltaError(Delta.EditDelta->value(), Delta.DeltaUnit()); !e.isEmpty()) {
            Message(e, mtError, {mbOK});
            return;
        }
        ShowPage(kPageTimes);
        break;
    case kPageTable:
        // A list without a table has no row to choose.
        if (pTabList->Tables.empty()) {
            Message(TxtNoTable(), mtError, {mbOK});
            return;
        }
        ShowPage(kPageTimes);
        break;
    case kPageTimes:
        // TimeIsValid has already told the user what is wrong when there is a target, so nothing
        // more is said here.
        if (!TimeIsValid())
            return;
        ShowPage(kPageConfirm);
        BtnNext->hide();
        BtnOK->show();
        // The record must be filled before DrawConfirmData shows it.
        SaveToKDL();
        DrawConfirmData();
        break;
    default: break;
    }
}

// Takes the same way back as NextClick came: the radio choice decides which page precedes the
// times. Leaving the confirmation page swaps OK for Next again, so the job cannot be accepted from
// an earlier page.
void TControlDlgForm::PrevClick() {
    switch (Notebook->currentIndex()) {
    case kPageDelta:
    case kPageTable:
        ShowPage(kPageControl);
        BtnPrev->setEnabled(false);
        break;
    case kPageTimes: ShowPage(RadioTable->isChecked() ? kPageTable : kPageDelta); break;
    case kPageConfirm:
        ShowPage(kPageTimes);
        BtnOK->hide();
        BtnNext->show();
        break;
    default: break;
    }
}

void TControlDlgForm::ManagerClick() { Table.RunManager(this, OnManager, *pTabList, SetupPath); }

void TControlDlgForm::done(int r) {
    if (r == mrOk) {
        // Starting at once replaces the active control and the waiting jobs, so it needs a clear
        // yes. Any other answer returns without calling the base class, which keeps the dialog
        // open.
        if (Times.RadioStartNow->isChecked() &&
            Message(TxtReplaceControl(), mtWarning, {mbYes, mbNo, mbCancel}) != mrYes)
            return;
        SaveTimeToKDL();
        // The result is kept for the caller in SaveError and the dialog still closes with OK, as
        // the job's times are already in the target by then.
        SaveError = RegistryRefusal([this] { SaveToRegistry(); });
    }
    TKVDialogForm::done(r);
}

} // namespace Probe
