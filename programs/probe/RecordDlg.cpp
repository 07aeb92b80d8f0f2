/*
 * Drives the wizard that gathers the settings of a new recording and writes them into the probe
 * image's pending data. Showing the form starts Prepare, which loads defaults and remembered
 * values and starts a short timer; TimDelayTimer then fills the lists and clears WRITE before the
 * first page appears. NextClick and PrevClick move through the stacked pages by index, skipping
 * those that do not suit the device. Heights, density and angle go into WRITE as they are entered,
 * the rest in SaveToKDL just before the summary. Closing with OK passes through done, which also
 * stores the choices in the registry.
 */
#include "programs/probe/RecordDlg.h"

#include "base/EditDensDlg.h"
#include "base/EditGOKDlg.h"
#include "base/EditROKDlg.h"
#include "base/KVDecl_MDLV2.h"
#include "base/KVFileTools.h"
#include "base/KVLocalization.h"
#include "base/KVRegValues.h"
#include "base/KVValue.h"
#include "device/KVTarget.h"
#include "platform/KVRegistry.h"
#include "programs/probe/EditAngleDlg.h"
#include "programs/probe/OptionsEnv.h"
#include "programs/probe/RecordWrnDlg.h"
#include "views/KVCtrlTablesGrid.h"
#include "views/KVDatePick.h"

#include <QCheckBox>
#include <QComboBox>
#include <QGridLayout>
#include <QHBoxLayout>
#include <QLabel>
#include <QLineEdit>
#include <QListWidget>
#include <QPushButton>
#include <QRadioButton>
#include <QShowEvent>
#include <QSpinBox>
#include <QStackedWidget>
#include <QVBoxLayout>

#include <cmath>

namespace Probe {

using namespace kvplatform;

namespace {

// The German texts repeat those the constructor gives the pages and widgets, ampersands included,
// so a change of wording has to be made in both places.
const TKVTextPairs kPairs{
    {"Aufzeichnung", "Recording"},
    {"Messfeld", "Measurement field"},
    {"Messstelle / Pegel", "Measurement point / gauge"},
    {"Daten der Messstelle/Pegel", "Measurement point/gauge data"},
    {"Name der Aufzeichnung", "Name of the recording"},
    {"Sensoren", "Sensors"},
    {"Steuerung", "Control"},
    {"Fester Takt", "Fixed interval"},
    {"Messtabelle", "Measurement table"},
    {"Speicherung", "Storage"},
    {"Ausführung", "Execution"},
    {"Einstellungen", "Settings"},
    {"Suche nach vorhandenen Aufzeichnungen", "Searching for existing recordings"},
    {"Bitte warten ...", "Please wait ..."},
    {"Geben Sie den Namen des Messfelds ein. Der Name ist Pflicht, max. 28 Zeichen.",
     "Enter the name of the measurement field. The name is mandatory, max. 28 characters."},
    {"Geben Sie den Namen der Messstelle bzw. des Pegels ein. Der Name ist Pflicht, max. 28 Zeichen.",
     "Enter the name of the measurement point or gauge. The name is mandatory, max. 28 characters."},
    {"Hinweis: Sie können diese Werte auch zu einem späteren Zeitpunkt eingeben.",
     "Note: you can also enter these values later."},
    {"Geben Sie den Namen der Aufzeichnung ein. Der Name ist Pflicht, max. 16 Zeichen.",
     "Enter the name of the recording. The name is mandatory, max. 16 characters."},
    {"Wählen Sie die Sensoren, die aufgezeichnet werden.", "Choose the sensors to be recorded."},
    {"Wie soll die Sonde die Messungen steuern?", "How is the probe to control its measurements?"},
    {"Die Sonde misst in festem Abstand. Der Messtakt beträgt 1 Sekunde bis 12 Stunden.",
     "The probe measures at a fixed interval of 1 second to 12 hours."},
    {"Wählen Sie die Messtabelle, nach der die Sonde misst.", "Choose the measurement table the probe measures by."},
    {"Mit Ringspeicher überschreibt die Sonde bei vollem Speicher die ältesten Messwerte, sonst beendet sie die "
     "Aufzeichnung.",
     "With a ring buffer the probe overwrites the oldest values when its memory is full, otherwise it ends the "
     "recording."},
    {"Wann beginnt die Aufzeichnung und wie lange läuft sie?",
     "When does the recording start and how long does it run?"},
    {"Ältere Programmversionen, das Handgerät und die Fernabfrage lesen nur Aufzeichnungen in Ortszeit. Ohne "
     "Kompatibilität zeichnet die Sonde in UTC auf.",
     "Older program versions, the handheld and remote polling read recordings in local time only. Without "
     "compatibility the probe records in UTC."},
    {"Rohroberkante (ROK)", "Top of casing (TOC)"},
    {"Geländeoberkante (GOK)", "Ground level (GND)"},
    {"Dichte des Mediums", "Density of the medium"},
    {"Neigung der Sonde", "Inclination of the probe"},
    {"Ändern ...", "Change ..."},
    {"&Leitfähigkeit Referenztemperatur 20C", "&Conductivity reference temperature 20C"},
    {"&Fester Takt", "&Fixed interval"},
    {"&Tabelle", "&Table"},
    {"&Ringspeicher", "&Ring buffer"},
    {"&Sofort", "&Immediately"},
    {"S&tartzeit (lokal)", "S&tart time (local)"},
    {"&Keine Zeitbegrenzung", "&No time limit"},
    {"St&opzeit (lokal)", "St&op time (local)"},
    {"&Kompatibilität mit älteren Versionen", "&Compatibility with older versions"},
};

constexpr int kDefaultDelta = 5;
constexpr int kLastRegistryDelta = 1; // the interval when the registry holds none
// Unit codes for the heights: the dialogs work in metres, while WRITE holds tenths of a millimetre
// together with that unit's code.
constexpr int32_t kUnitMetre = 36, kUnitTenthMm = 32;
// Selectors of CollectDevInfoTexts.
constexpr int32_t kSelProject = 0, kSelPoint = 2, kSelRecName = 4;
// Long enough for the "searching" page to be painted before the search, which runs in the GUI
// thread and blocks it.
constexpr int kSearchDelayMs = 100;

QString TxtCancelProgramming() { return LangText("Programmierung abbrechen ?", "Cancel programming?"); }
QString TxtNotDef() { return LangText("nicht def.", "not def."); }
QString TxtDegrees() { return LangText("Grad", "degrees"); }
QString TxtDensity(double v) { return QString::asprintf("%.2f kg/m3", v); }

// A combo box for a name with its length and key filter.
QComboBox *NameBox(const char *name, int maxLen, QObject *validatorOwner) {
    // NoInsert keeps Enter from adding half-typed names to the drop-down list; the list holds just
    // what FillNames puts there.
    auto *c = new QComboBox;
    c->setObjectName(QString::fromLatin1(name));
    c->setEditable(true);
    c->setInsertPolicy(QComboBox::NoInsert);
    c->lineEdit()->setMaxLength(maxLen);
    c->setValidator(new TRecNameValidator(validatorOwner));
    c->setMinimumWidth(320);
    return c;
}

// Auto-default is switched off because a focused push button in a dialog would otherwise take the
// Enter key away from the default button "Weiter".
QPushButton *ChangeButton(const char *name) {
    auto *b = new QPushButton(QString::fromUtf8("Ändern ..."));
    b->setObjectName(QString::fromLatin1(name));
    b->setAutoDefault(false);
    return b;
}

QLabel *ValueLabel(const char *name) {
    auto *l = new QLabel;
    l->setObjectName(QString::fromLatin1(name));
    l->setMinimumWidth(140);
    l->setFrameStyle(QFrame::Panel | QFrame::Sunken);
    return l;
}

// Changes a copy of the label's own palette, so other widgets keep their text colour.
void SetTextColour(QLabel *l, const QColor &c) {
    QPalette p = l->palette();
    p.setColor(QPalette::WindowText, c);
    l->setPalette(p);
}

// The names found and the remembered one as a combo box's list.
void FillNames(QComboBox *box, QStringList &list, const QString &remembered) {
    // The remembered name is offered even when no recording on disk carries it. It is added before
    // sorting so that the index looked up at the end fits both the list and the box.
    if (!remembered.isEmpty() && !list.contains(remembered))
        list << remembered;
    list.sort();
    list.removeDuplicates();
    box->clear();
    box->addItems(list);
    // Adding items to an empty combo box selects the first one. Without a remembered name the text
    // is therefore cleared explicitly, or the user would start with an arbitrary old name.
    if (remembered.isEmpty())
        box->setCurrentText(QString());
    else
        box->setCurrentIndex(int(list.indexOf(remembered)));
}

// Runs one of the measurement point's value dialogs on aValue; true after OK.
template <class TDialog> bool AskValue(QWidget *parent, double &aValue) {
    // The dialog starts from aValue and writes back on OK alone, so after a cancel the caller's
    // value is unchanged.
    TDialog dlg(parent);
    dlg.SetValue(aValue);
    if (dlg.ShowModal() != mrOk)
        return false;
    aValue = dlg.Value();
    return true;
}

} // namespace

// The gaps between the ranges are codes 46 and 47 (".", "/"), 58 (":") and 92 ("\"). The upper end
// 122 is "z", so braces and umlauts are refused too.
bool RecNameCharAllowed(QChar c) {
    const ushort u = c.unicode();
    return (u >= 32 && u <= 45) || (u >= 48 && u <= 57) || (u >= 59 && u <= 91) || (u >= 93 && u <= 122);
}

// Works on the text in place: "Pegel 7a" becomes "PEGEL 7A", while "Pegel 7.1" is Invalid and the
// edit is refused. An empty text is Acceptable here; UpdateNameNext is what keeps the user from
// going on without a name.
QValidator::State TRecNameValidator::validate(QString &input, int &) const {
    for (QChar &c : input) {
        if (!RecNameCharAllowed(c))
            return Invalid;
        if (c >= QLatin1Char('a') && c <= QLatin1Char('z'))
            c = c.toUpper();
    }
    return Acceptable;
}

// Builds the pages in the order of the kRecPage constants. ShowPage uses these constants directly
// as stack indexes, so a page added, removed or moved here needs the same change in the constants.
TRecordDlgForm::TRecordDlgForm(QWidget *owner) : TKVDialogForm(owner), pTabList(std::make_unique<TKVCtrlTableList>()) {
    setObjectName(QStringLiteral("RecordDlgForm"));
    setWindowTitle(QStringLiteral("Aufzeichnung"));
    Notebook = new QStackedWidget(this);
    Notebook->setObjectName(QStringLiteral("Notebook"));
    QVBoxLayout *body;
    // Adds the next page to the stack and leaves body pointing at that page's layout, so the
    // addWidget calls that follow go to the page created last.
    const auto page = [&](const char *title, const char *text) {
        QWidget *p = NewWizardPage(QString::fromUtf8(title), QString::fromUtf8(text), body);
        Notebook->addWidget(p);
        return p;
    };

    page("Messfeld", "Geben Sie den Namen des Messfelds ein. Der Name ist Pflicht, max. 28 Zeichen.");
    EditProject = NameBox("EditProject", kProjectNameLen, this);
    body->addWidget(EditProject);
    body->addStretch();

    page("Messstelle / Pegel",
         "Geben Sie den Namen der Messstelle bzw. des Pegels ein. Der Name ist Pflicht, max. 28 Zeichen.");
    EditName = NameBox("EditName", kPointNameLen, this);
    body->addWidget(EditName);
    body->addStretch();

    page("Daten der Messstelle/Pegel", "Hinweis: Sie können diese Werte auch zu einem späteren Zeitpunkt eingeben.");
    LabelActROK = ValueLabel("LabelActROK");
    LabelActGOK = ValueLabel("LabelActGOK");
    LabelActDens = ValueLabel("LabelActDens");
    LabelAngle = ValueLabel("LabelAngle");
    BtnROKInput = ChangeButton("BtnROKInput");
    BtnGOKInput = ChangeButton("BtnGOKInput");
    BtnDensEdit = ChangeButton("BtnDensEdit");
    BtnAngle = ChangeButton("BtnAngle");
    auto *grid = new QGridLayout;
    int row = 0;
    // One grid row per value: caption, sunken label with the current value, button to change it.
    // The empty fourth column takes the spare width.
    for (auto [caption, label, button] :
         {std::tuple<const char *, QLabel *, QPushButton *>{"Rohroberkante (ROK)", LabelActROK, BtnROKInput},
          {"Geländeoberkante (GOK)", LabelActGOK, BtnGOKInput},
          {"Dichte des Mediums", LabelActDens, BtnDensEdit},
          {"Neigung der Sonde", LabelAngle, BtnAngle}}) {
        grid->addWidget(new QLabel(QString::fromUtf8(caption)), row, 0);
        grid->addWidget(label, row, 1);
        grid->addWidget(button, row, 2);
        ++row;
    }
    grid->setColumnStretch(3, 1);
    body->addLayout(grid);
    body->addStretch();
    connect(BtnROKInput, &QPushButton::clicked, this, [this] { EditHeight(false); });
    connect(BtnGOKInput, &QPushButton::clicked, this, [this] { EditHeight(true); });
    connect(BtnDensEdit, &QPushButton::clicked, this, [this] { EditDensity(); });
    connect(BtnAngle, &QPushButton::clicked, this, [this] { EditAngle(); });

    page("Name der Aufzeichnung", "Geben Sie den Namen der Aufzeichnung ein. Der Name ist Pflicht, max. 16 Zeichen.");
    EditRecName = NameBox("EditRecName", kRecNameLen, this);
    body->addWidget(EditRecName);
    body->addStretch();

    page("Sensoren", "Wählen Sie die Sensoren, die aufgezeichnet werden.");
    ListChn = new QListWidget;
    ListChn->setObjectName(QStringLiteral("ListChn"));
    CheckBoxLF20 = new QCheckBox(QString::fromUtf8("&Leitfähigkeit Referenztemperatur 20C"));
    CheckBoxLF20->setObjectName(QStringLiteral("CheckBoxLF20"));
    body->addWidget(ListChn, 1);
    body->addWidget(CheckBoxLF20);

    page("Steuerung", "Wie soll die Sonde die Messungen steuern?");
    RadioDelta = new QRadioButton(QStringLiteral("&Fester Takt"));
    RadioDelta->setObjectName(QStringLiteral("RadioDelta"));
    RadioTable = new QRadioButton(QStringLiteral("&Tabelle"));
    RadioTable->setObjectName(QStringLiteral("RadioTable"));
    body->addWidget(RadioDelta);
    body->addWidget(RadioTable);
    body->addStretch();

    // The interval, table and times pages come from shared builders that return a struct of
    // widgets. They are added to the stack by hand, at the places their indexes 6, 7 and 9 demand.
    Delta = NewDeltaPage(
        QStringLiteral("Fester Takt"),
        QString::fromUtf8("Die Sonde misst in festem Abstand. Der Messtakt beträgt 1 Sekunde bis 12 Stunden."));
    Notebook->addWidget(Delta.Page);
    Table = NewTablePage(QStringLiteral("Messtabelle"),
                         QString::fromUtf8("Wählen Sie die Messtabelle, nach der die Sonde misst."));
    Notebook->addWidget(Table.Page);

    page("Speicherung",
         "Mit Ringspeicher überschreibt die Sonde bei vollem Speicher die ältesten Messwerte, sonst beendet "
         "sie die Aufzeichnung.");
    CheckCircleMem = new QCheckBox(QStringLiteral("&Ringspeicher"));
    CheckCircleMem->setObjectName(QStringLiteral("CheckCircleMem"));
    // Set once here and not in SetDefaults, so a form object that is opened again keeps the user's
    // last choice.
    CheckCircleMem->setChecked(true);
    body->addWidget(CheckCircleMem);
    body->addStretch();

    Times = NewTimesPage(QString::fromUtf8("Ausführung"),
                         QString::fromUtf8("Wann beginnt die Aufzeichnung und wie lange läuft sie?"),
                         QStringLiteral("S&tartzeit (lokal)"), QStringLiteral("St&opzeit (lokal)"),
                         QStringLiteral("&Sofort"), QStringLiteral("&Keine Zeitbegrenzung"));
    Notebook->addWidget(Times.Page);

    page("Einstellungen", "Ältere Programmversionen, das Handgerät und die Fernabfrage lesen nur Aufzeichnungen in "
                          "Ortszeit. Ohne Kompatibilität zeichnet die Sonde in UTC auf.");
    CheckBoxV7x = new QCheckBox(QString::fromUtf8("&Kompatibilität mit älteren Versionen"));
    CheckBoxV7x->setObjectName(QStringLiteral("CheckBoxV7x"));
    body->addWidget(CheckBoxV7x);
    body->addStretch();

    page("Suche nach vorhandenen Aufzeichnungen", "Bitte warten ...");
    body->addStretch();

    BtnPrev = NewPageButton(QString::fromUtf8("&Zurück"), "BtnPrev", this);
    BtnNext = NewPageButton(QStringLiteral("&Weiter"), "BtnNext", this);
    BtnNext->setDefault(true);
    BtnCancel = AddResultButton(QStringLiteral("Abbruch"), mrCancel, QStringLiteral("BtnCancel"));
    connect(BtnPrev, &QPushButton::clicked, this, [this] { PrevClick(); });
    connect(BtnNext, &QPushButton::clicked, this, [this] { NextClick(); });
    connect(Table.BtnTabManager, &QPushButton::clicked, this, [this] { ManagerClick(); });
    // Typing, picking from the list and filling by code all change the edit text, so this one
    // signal keeps the Next button in step with the name.
    for (QComboBox *c : {EditProject, EditName, EditRecName})
        connect(c, &QComboBox::editTextChanged, this, [this] { UpdateNameNext(); });
    for (QRadioButton *r : {Times.RadioStartNow, Times.RadioStartAt, Times.RadioStopNever, Times.RadioStopAt})
        connect(r, &QRadioButton::toggled, this, [this] { Times.UpdatePickers(); });
    auto *buttons = new QHBoxLayout;
    buttons->addStretch();
    for (QPushButton *b : {BtnPrev, BtnNext, BtnCancel})
        buttons->addWidget(b);
    auto *outer = new QVBoxLayout(this);
    outer->addWidget(Notebook, 1);
    outer->addLayout(buttons);
    resize(660, 440);

    // Single shot, since the search is to run once per opening; Prepare starts the timer.
    TimDelay.setSingleShot(true);
    TimDelay.setInterval(kSearchDelayMs);
    connect(&TimDelay, &QTimer::timeout, this, [this] { TimDelayTimer(); });
    TranslateForm(this);
}

TRecordDlgForm::~TRecordDlgForm() = default;

// With a hook set no message box opens, which lets the page logic run unattended. The hook's
// result counts as the button pressed: done compares it with mrYes.
int TRecordDlgForm::Message(const QString &aText, TMsgDlgType aType, TMsgDlgButtons aButtons) {
    return OnMessage ? OnMessage(aText, aType, aButtons) : ShowMsgDlg(aText, aType, aButtons);
}

// Returns 0 without a probe image, so loops over the sensors simply do not run. The limit
// kMaxSensors caps the count the image reports.
int TRecordDlgForm::NumOfSen() const { return Target ? std::min<int>(Target->iNumOfSen, kMaxSensors) : 0; }
bool TRecordDlgForm::IsPlexa() const { return Target && Target->IsPlexa(); }

// The state before the registry is read. LoadFromRegistry replaces the 5 minutes set here with its
// own starting interval of 1 second, so call this first.
void TRecordDlgForm::SetDefaults() {
    RadioDelta->setChecked(true);
    Delta.EditDelta->setValue(kDefaultDelta);
    Delta.SetDeltaUnit(kDeltaUnitMinutes);
    Table.TableRepeat->setChecked(true);
    CheckBoxV7x->setChecked(true);
}

// Resets the interval and the three names before opening the key, so a missing key leaves defined
// values and not those of an earlier opening. The names are only kept in the sReg fields here;
// TimDelayTimer puts them into the boxes once the lists are known.
void TRecordDlgForm::LoadFromRegistry() {
    Delta.EditDelta->setValue(kLastRegistryDelta);
    Delta.SetDeltaUnit(kDeltaUnitSeconds);
    sRegProject.clear();
    sRegName.clear();
    sRegRecName.clear();
    TKVRegistry reg(HKEY_CURRENT_USER, KEY_READ);
    if (!reg.OpenKeyReadOnly(QString::fromLatin1(kProbeKey)))
        return;
    // Reads an entry into a copy of the widget's value and sets it back, so several entries can be
    // applied one after the other.
    const auto delta = [&](const char *name) {
        int32_t v = Delta.EditDelta->value();
        ReadRegInt(reg, name, v);
        Delta.EditDelta->setValue(v);
    };
    const auto unit = [&](const char *name) {
        int32_t v = Delta.DeltaUnit();
        ReadRegInt(reg, name, v);
        Delta.SetDeltaUnit(v);
    };
    // Two pairs of entries hold the interval. The Ctrl pair is read second and so wins where both
    // exist; SaveToRegistry writes the same interval to both.
    delta("RecWriteDeltaInt");
    unit("RecWriteDeltaUnit");
    ReadRegText(reg, "RecWriteRecName", sRegRecName);
    ReadRegText(reg, "RecWriteName", sRegName);
    ReadRegText(reg, "RecWriteProject", sRegProject);
    delta("CtrlDelta");
    unit("CtrlDeltaUnit");
    bool repeat = Table.TableRepeat->isChecked(), v7x = CheckBoxV7x->isChecked();
    ReadRegBool(reg, "CtrlTableRepeat", repeat);
    ReadRegBool(reg, "UseWithV7x", v7x);
    Table.TableRepeat->setChecked(repeat);
    CheckBoxV7x->setChecked(v7x);
}

// Throws when the key cannot be opened or created. done calls this through RegistryRefusal and
// keeps the outcome in SaveError, so call it the same way from elsewhere or catch the exception.
void TRecordDlgForm::SaveToRegistry() const {
    TKVRegistry reg(HKEY_CURRENT_USER, KEY_ALL_ACCESS);
    if (!reg.OpenKey(QString::fromLatin1(kProbeKey), true))
        throw ERegistryException("the program key cannot be opened");
    reg.WriteInteger(QStringLiteral("RecWriteDeltaInt"), Delta.EditDelta->value());
    reg.WriteInteger(QStringLiteral("RecWriteDeltaUnit"), Delta.DeltaUnit());
    reg.WriteString(QStringLiteral("RecWriteRecName"), EditRecName->currentText());
    reg.WriteString(QStringLiteral("RecWriteName"), EditName->currentText());
    reg.WriteString(QStringLiteral("RecWriteProject"), EditProject->currentText());
    reg.WriteBool(QStringLiteral("CtrlIsDelta"), RadioDelta->isChecked());
    reg.WriteBool(QStringLiteral("CtrlIsTable"), RadioTable->isChecked());
    reg.WriteInteger(QStringLiteral("CtrlDelta"), Delta.EditDelta->value());
    reg.WriteInteger(QStringLiteral("CtrlDeltaUnit"), Delta.DeltaUnit());
    reg.WriteBool(QStringLiteral("CtrlTableRepeat"), Table.TableRepeat->isChecked());
    reg.WriteBool(QStringLiteral("UseWithV7x"), CheckBoxV7x->isChecked());
}

// The interval in seconds, as CTRL.DELTA takes it: 5 with the unit minutes gives 300.
int32_t TRecordDlgForm::GetDelta() const { return DeltaToSeconds(Delta.EditDelta->value(), Delta.DeltaUnit()); }

// Both page buttons stay disabled while the search page is up, because its index has no case in
// NextClick or PrevClick and the lists are not filled yet. The search itself waits for the timer
// so that the page can be drawn first.
void TRecordDlgForm::Prepare() {
    TranslateForm(this);
    fAccepting = false;
    SetDefaults();
    LoadFromRegistry();
    BtnPrev->setEnabled(false);
    BtnNext->setEnabled(false);
    ShowPage(kRecPageSearching);
    TimDelay.start();
}

// Spontaneous show events come from the window system, for example when a minimised window is
// restored. Preparing again then would throw away what the user has entered.
void TRecordDlgForm::showEvent(QShowEvent *e) {
    if (!e->spontaneous())
        Prepare();
    TKVDialogForm::showEvent(e);
}

// May also be called directly without waiting; stopping the timer first keeps the initialisation
// from running a second time and clearing the input.
void TRecordDlgForm::TimDelayTimer() {
    TimDelay.stop();
    ListOfRec.clear();
    ListOfPrj.clear();
    ListOfMes.clear();
    // Without a data root there is nothing to search, and the boxes then offer just the remembered
    // names.
    if (!DataRoot.isEmpty()) {
        CollectDevInfoTexts(DataRoot, kSelRecName, ListOfRec);
        CollectDevInfoTexts(DataRoot, kSelProject, ListOfPrj);
        CollectDevInfoTexts(DataRoot, kSelPoint, ListOfMes);
    }
    FillNames(EditRecName, ListOfRec, sRegRecName);
    FillNames(EditProject, ListOfPrj, sRegProject);
    FillNames(EditName, ListOfMes, sRegName);

    // The labels go back to their starting texts because WRITE is cleared below. Anything entered
    // through SetROK, SetGOK, SetDensity or SetAngle before this point is lost.
    LabelActROK->setText(TxtNotDef());
    LabelActGOK->setText(TxtNotDef());
    DensityValue = 999.80;
    LabelActDens->setText(TxtDensity(DensityValue));
    LabelAngle->setText(QStringLiteral("0.0 ") + TxtDegrees());
    SetTextColour(LabelAngle, Qt::black);

    ShowPage(kRecPageProject);
    BtnPrev->setEnabled(false);
    EditProject->setFocus();
    // Ground level can be entered only after the top of casing, whose value serves as its starting
    // point; SetROK enables the button.
    BtnGOKInput->setEnabled(false);
    if (Target)
        Target->ClearTargetData(Target->WRITE);
    // The choice of storage mode is open only when bit 0x01 of the device's iHW_OPT_1 is set.
    CheckCircleMem->setEnabled(Target && (Target->MAIN.iHW_OPT_1 & 0x01));

    // The pickers get usable proposals, the next full hour and the next midnight, although
    // "immediately" and "no time limit" are preselected. One reading of the clock serves both.
    const uint32_t now = NowDevTime();
    Times.RadioStartNow->setChecked(true);
    ShowInPickers(DevTimeToDateTime(NextFullHour(now)), Times.EditStartDate, Times.EditStartTime);
    Times.RadioStopNever->setChecked(true);
    ShowInPickers(DevTimeToDateTime(NextMidnight(now)), Times.EditStopDate, Times.EditStopTime);
    Times.UpdatePickers();

    ListChn->clear();
    // Row n of the list stands for sensor n, and SaveToKDL turns row numbers into mask bits. A
    // sensor that cannot be fetched therefore still gets a row, with an empty name. All rows start
    // checked, which also covers devices whose sensor page is skipped.
    for (int i = 0; i < NumOfSen(); ++i) {
        const TSensor *s = Target->Sen(i);
        auto *item = new QListWidgetItem(s ? SensorIDToName(s->iSensorID) : QString(), ListChn);
        item->setFlags(item->flags() | Qt::ItemIsUserCheckable);
        item->setCheckState(Qt::Checked);
    }
    CheckBoxLF20->setVisible(Target && Target->FindCndSensor() >= 0);
    UpdateNameNext();
    Table.ReadTables(*pTabList, SetupPath);
}

// Returns null for pages without a name field; UpdateNameNext relies on this to leave their Next
// button alone.
QComboBox *TRecordDlgForm::NameField(int aPage) const {
    switch (aPage) {
    case kRecPageProject: return EditProject;
    case kRecPageName: return EditName;
    case kRecPageRecName: return EditRecName;
    default: return nullptr;
    }
}

void TRecordDlgForm::UpdateNameNext() {
    if (QComboBox *c = NameField(Notebook->currentIndex()))
        BtnNext->setEnabled(!c->currentText().isEmpty());
}

// The order matters: Next is enabled first, then UpdateNameNext disables it again if the new page
// has an empty name field. The search page is left out so that Next stays disabled there.
void TRecordDlgForm::ShowPage(int aPage) {
    Notebook->setCurrentIndex(aPage);
    if (aPage != kRecPageSearching)
        BtnNext->setEnabled(true);
    if (aPage == kRecPageProject)
        BtnPrev->setEnabled(false);
    UpdateNameNext();
}

// Writes the times to WRITE in UTC and compares them with the current time in UTC, whatever the
// compatibility setting, which is chosen on a later page. SaveToKDL writes them again in the time
// base finally chosen. Without a probe image it returns false and shows no message.
bool TRecordDlgForm::TimeIsValid() {
    if (!Target)
        return false;
    TCtrl &c = Target->WRITE.CTRL[0];
    c.Start = Times.Start(true);
    c.Stop = Times.Stop(true);
    // A start of 0 is exempt from the check against the clock. Any other start must lie in the
    // future: one equal to the current second is already refused.
    if (c.Start != 0 && NowAsDevTime(true) >= c.Start) {
        Message(LangText("Startzeit liegt in der Vergangenheit !", "Start time is in the past!"), mtError, {mbOK});
        return false;
    }
    // The stop must be later than the start; equal times are refused as well.
    if (c.Start < c.Stop)
        return true;
    Message(LangText("Stopzeit liegt vor Startzeit !", "Stop time is before start time!"), mtError, {mbOK});
    return false;
}

// Collects the pages into WRITE. It can run repeatedly, since the user may cancel the summary, go
// back and change something; options and mask are therefore built from scratch each time. Heights
// and angle are not touched here, because SetROK, SetGOK and SetAngle have already stored them.
void TRecordDlgForm::SaveToKDL() {
    if (!Target)
        return;
    TTargetData &w = Target->WRITE;
    TCtrl &c = w.CTRL[0];
    // A fixed interval sets the seconds and option 1, for instance DELTA 300 for 5 minutes.
    // Otherwise the selected table fills the control block.
    if (RadioDelta->isChecked()) {
        c.DELTA = uint32_t(GetDelta());
        c.iOptions = 1;
    } else {
        Table.SaveSelected(*pTabList, c);
    }
    const bool compatible = CheckBoxV7x->isChecked();
    // The argument chooses the time base: true for UTC, false for local time. It has to agree with
    // option bit 0x04 set below, which marks a recording made without compatibility.
    c.Start = Times.Start(!compatible);
    c.Stop = Times.Stop(!compatible);
    // A plain assignment that clears old option bits, so it must come before the lines that add
    // 0x02 and 0x04.
    w.iOptions = CheckCircleMem->isChecked() ? 0x01u : 0u;
    // One bit per sensor in 32-bit words: sensor 0 is bit 0 of word 0, sensor 33 is bit 1 of word
    // 1. Clearing first removes sensors deselected since an earlier run.
    w.MASK.fill(0);
    for (int n = 0; n < ListChn->count() && n < NumOfSen(); ++n)
        if (ListChn->item(n)->checkState() == Qt::Checked)
            w.MASK[size_t(n / 32)] |= 1u << (n % 32);
    // The sensor is looked up again because a hidden check box keeps its state, which may stem
    // from a device with a conductivity sensor.
    if (Target->FindCndSensor() >= 0 && CheckBoxLF20->isChecked())
        w.iOptions |= 0x02u;
    if (!compatible)
        w.iOptions |= 0x04u;
    // Rounded and kept within the densities the value chain accepts:
    // 999.80 kg/m3 is 999800, not the 999799 a truncation of its binary
    // form would give.
    w.INFO.iMediaDensity = int32_t(ValidDensity(int32_t(std::nearbyint(DensityValue * 1000.0))));
    w.INFO.sTSName = EditProject->currentText();
    w.INFO.sMPName = EditName->currentText();
    w.sName = EditRecName->currentText();
}

// Moves on only if the current page's check passes; otherwise the page stays with a message. Plexa
// devices skip the measurement-point data, and with fewer than two sensors there is nothing to
// choose, so the sensor page is skipped. PrevClick must mirror each of these branches.
void TRecordDlgForm::NextClick() {
    const int n = NumOfSen();
    switch (Notebook->currentIndex()) {
    case kRecPageProject:
        ShowPage(kRecPageName);
        BtnPrev->setEnabled(true);
        EditName->setFocus();
        break;
    case kRecPageName: ShowPage(IsPlexa() ? kRecPageRecName : kRecPageLocation); break;
    case kRecPageLocation:
        ShowPage(kRecPageRecName);
        EditRecName->setFocus();
        break;
    case kRecPageRecName:
        if (n < 2) {
            ShowPage(kRecPageControl);
        } else {
            ShowPage(kRecPageSensors);
            ListChn->setFocus();
        }
        break;
    case kRecPageSensors: ShowPage(kRecPageControl); break;
    case kRecPageControl: ShowPage(RadioDelta->isChecked() ? kRecPageDelta : kRecPageTable); break;
    case kRecPageDelta:
        // DeltaError returns an empty text for a valid interval, otherwise the message to show.
        if (const QString e = DeltaError(Delta.EditDelta->value(), Delta.DeltaUnit()); !e.isEmpty()) {
            Message(e, mtError, {mbOK});
            return;
        }
        ShowPage(kRecPageStorage);
        break;
    case kRecPageTable:
        if (pTabList->Tables.empty()) {
            Message(LangText(QString::fromUtf8("Sie haben keine Messtabelle gewählt !"),
                             "You have not selected a measurement table!"),
                    mtError, {mbOK});
            return;
        }
        ShowPage(kRecPageStorage);
        break;
    case kRecPageStorage: ShowPage(kRecPageTimes); break;
    case kRecPageTimes:
        if (TimeIsValid())
            ShowPage(kRecPageSettings);
        break;
    // WRITE must be filled before the summary, which gets the same probe image. Any result but
    // mrOk leaves the wizard on this page, with the input intact.
    case kRecPageSettings: {
        SaveToKDL();
        int r = mrCancel;
        if (OnConfirm) {
            r = OnConfirm();
        } else {
            TRecordWrnDlgForm summary(this);
            summary.Target = Target;
            r = summary.ShowModal();
        }
        if (r == mrOk) {
            // Has to be set before done, which ignores an OK without it.
            fAccepting = true;
            done(mrOk);
        }
        break;
    }
    default: break;
    }
}

// Goes back along the path NextClick took, using the same device type, sensor count and kind of
// control. Input is not checked on the way back, so an invalid interval does not trap the user.
void TRecordDlgForm::PrevClick() {
    switch (Notebook->currentIndex()) {
    case kRecPageName: ShowPage(kRecPageProject); break;
    case kRecPageLocation: ShowPage(kRecPageName); break;
    case kRecPageRecName: ShowPage(IsPlexa() ? kRecPageName : kRecPageLocation); break;
    case kRecPageSensors: ShowPage(kRecPageRecName); break;
    case kRecPageControl: ShowPage(NumOfSen() < 2 ? kRecPageRecName : kRecPageSensors); break;
    case kRecPageDelta:
    case kRecPageTable: ShowPage(kRecPageControl); break;
    case kRecPageStorage: ShowPage(RadioTable->isChecked() ? kRecPageTable : kRecPageDelta); break;
    case kRecPageTimes: ShowPage(kRecPageStorage); break;
    case kRecPageSettings: ShowPage(kRecPageTimes); break;
    default: break;
    }
}

void TRecordDlgForm::ManagerClick() { Table.RunManager(this, OnManager, *pTabList, SetupPath); }

// Stores the height in tenths of a millimetre: 12.34 m becomes 123400. Rounding is needed because
// the binary product may lie just below the whole number. The non-zero unit also marks the height
// as defined, which EditHeight checks.
void TRecordDlgForm::SetROK(double aMetres) {
    if (!Target)
        return;
    TInfo &i = Target->WRITE.INFO;
    i.iROK = int32_t(std::nearbyint(ValToBaseUnit(kUnitMetre, aMetres)));
    i.iROKUnit = kUnitTenthMm;
    LabelActROK->setText(QString::asprintf("%.2f m", aMetres));
    BtnGOKInput->setEnabled(true);
}

void TRecordDlgForm::SetGOK(double aMetres) {
    if (!Target)
        return;
    TInfo &i = Target->WRITE.INFO;
    i.iGOK = int32_t(std::nearbyint(ValToBaseUnit(kUnitMetre, aMetres)));
    i.iGOKUnit = kUnitTenthMm;
    LabelActGOK->setText(QString::asprintf("%.2f m", aMetres));
}

// DensityValue is updated even without a probe image, and SaveToKDL writes the density from it
// again. The image holds thousandths, so 999.80 kg/m3 is stored as 999800.
void TRecordDlgForm::SetDensity(double aKgPerM3) {
    DensityValue = aKgPerM3;
    LabelActDens->setText(TxtDensity(aKgPerM3));
    if (Target)
        Target->WRITE.INFO.iMediaDensity = int32_t(ValidDensity(int32_t(std::nearbyint(aKgPerM3 * 1000.0))));
}

// Red warns that an inclination other than 0 is in force. The image gets the angle twice, as
// entered and in hundredths of a degree: 12.5 becomes 1250.
void TRecordDlgForm::SetAngle(double aDegrees) {
    LabelAngle->setText(QString::asprintf("%.2f ", aDegrees) + TxtDegrees());
    SetTextColour(LabelAngle, aDegrees != 0 ? Qt::red : Qt::black);
    if (!Target)
        return;
    Target->WRITE.INFO.dAngle = aDegrees;
    Target->WRITE.INFO.iAngle = int32_t(std::nearbyint(aDegrees * 100.0));
}

void TRecordDlgForm::EditHeight(bool aGround) {
    if (!Target)
        return;
    const TInfo &i = Target->WRITE.INFO;
    // Converts a stored height from its own unit to metres, by way of the base unit: 123400 tenths
    // of a millimetre give 12.34. Unit 0 means not defined and gives 0.
    const auto metres = [](int32_t v, uint8_t unit) {
        return unit == 0 ? 0.0 : ValFromBaseUnit(kUnitMetre, ValToBaseUnit(unit, v));
    };
    // A ground level not yet defined starts from the top of casing, as the two usually lie close
    // together.
    double m = aGround ? (i.iGOKUnit != 0 ? metres(i.iGOK, i.iGOKUnit) : metres(i.iROK, i.iROKUnit))
                       : metres(i.iROK, i.iROKUnit);
    const auto &hook = aGround ? OnEditGOK : OnEditROK;
    // A hook takes the place of the dialog. Either way m is changed in place and stored only after
    // OK.
    const bool taken = hook      ? hook(m)
                       : aGround ? AskValue<TEditGOKDlgForm>(this, m)
                                 : AskValue<TEditROKDlgForm>(this, m);
    if (taken)
        aGround ? SetGOK(m) : SetROK(m);
}

void TRecordDlgForm::EditDensity() {
    // A copy goes to the input, so DensityValue changes only through SetDensity, which keeps label
    // and image in step with it.
    double v = DensityValue;
    if (OnEditDensity ? OnEditDensity(v) : AskValue<TEditDensDlgForm>(this, v))
        SetDensity(v);
}

void TRecordDlgForm::EditAngle() {
    double v = Target ? Target->WRITE.INFO.dAngle : 0.0;
    if (OnEditAngle ? OnEditAngle(v) : AskValue<TEditAngleDlgForm>(this, v))
        SetAngle(v);
}

// Every way of closing the form by result ends here. Returning without calling the base class
// keeps the wizard open, which is how both a stray OK and a cancel the user does not confirm are
// dropped.
void TRecordDlgForm::done(int r) {
    if (r == mrOk && !fAccepting)
        return; // only the summary's "Program" ends the wizard with OK
    if (r != mrOk && Message(TxtCancelProgramming(), mtConfirmation, {mbYes, mbNo, mbCancel}) != mrYes)
        return;
    // Cancelling is possible while the search is still pending; without the stop the timer would
    // fire on a closed form and clear WRITE.
    TimDelay.stop();
    // The registry is written on OK only, so a cancelled wizard leaves the remembered values as
    // they were. A refusal is kept in SaveError and does not stop the form from closing with OK.
    if (r == mrOk)
        SaveError = RegistryRefusal([this] { SaveToRegistry(); });
    fAccepting = false;
    TKVDialogForm::done(r);
}

} // namespace Probe
