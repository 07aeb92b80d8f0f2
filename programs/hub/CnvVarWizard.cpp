/*
 * Runs a step dialog that edits one conversion element, CnvData, with the help of a table of
 * variables. Fill loads the element into the controls and keeps its row in EditIndex; Next opens
 * the page of the chosen row and puts in defaults when that row is a different one. Build reads
 * the controls of that page back into CnvData before OK closes the dialog. The value of
 * TCnvVarPage serves as index into both Pages and kPageNames, so the enum, the names and the order
 * in which the pages are added have to agree.
 */
#include "programs/hub/CnvVarWizard.h"

#include "programs/hub/Utility.h"

#include "base/KVDecl_MDLV2.h"
#include "base/KVLocalization.h"
#include "base/KVSetOfPrb.h"
#include "conversion/KVCnvUtil.h"

#include <QBoxLayout>
#include <QButtonGroup>
#include <QComboBox>
#include <QFormLayout>
#include <QGroupBox>
#include <QLabel>
#include <QLineEdit>
#include <QListWidget>
#include <QPushButton>
#include <QRadioButton>
#include <QSpinBox>
#include <QStackedWidget>

namespace ManagerNG {

namespace {

// The separator page's characters, in the order an element is compared.
const char *const kSeparators[] = {" ", ",", ";", ".", ":", "-", "_", "\"", "#", "|"};
// Also the button id that follows the characters: ids 0 to 9 index kSeparators, id 10 stands for
// the free text in EditOther.
constexpr int kNumOfSeparators = 10;
constexpr int kSpaceIndex = 0;
constexpr int kNumOfSensors = 8;
// Time units are numbered on from here in the order of the combo box, so position 2 is stored as
// 247.
constexpr int kFirstTimeUnit = 245;

// Object names by TCnvVarPage value. The enum starts at 1, so entry 0 stays empty; the list page
// at that index is named in the constructor.
const char *const kPageNames[] = {"", "PageText", "PageValue", "PageDate", "PageTime", "PageDatum", "PageSeparator"};

QLabel *buddyLabel(QWidget *aParent, const char *aName, QWidget *aBuddy) {
    auto *l = new QLabel(aParent);
    l->setObjectName(QString::fromLatin1(aName));
    l->setBuddy(aBuddy);
    return l;
}

} // namespace

int CnvMaxWidth() { return KVCnvUtil::kMaxFieldWidth; }

// Creates the controls once and labels them at the end through SetTexts. The pages must be added
// in the order list, text, value, date, time, datum, separator, because Next uses the page value
// as stack index; a page put in between would shift those after it. The table is copied, but its
// text pointers are not, so the strings must outlive the dialog.
TCnvVarWizard::TCnvVarWizard(const std::vector<TCnvVarDef> &aVars, bool aIsList, QWidget *aOwner)
    : TKVDialogForm(aOwner), vars_(aVars), isList_(aIsList) {
    auto *outer = new QVBoxLayout(this);
    Pages = new QStackedWidget(this);
    Pages->setObjectName(QStringLiteral("Pages"));
    outer->addWidget(Pages, 1);

    auto *listPage = new QWidget(Pages);
    listPage->setObjectName(QStringLiteral("PageVariables"));
    auto *lv = new QVBoxLayout(listPage);
    ListVars = new QListWidget(listPage);
    ListVars->setObjectName(QStringLiteral("ListVars"));
    LabelSelect = buddyLabel(listPage, "LabelSelect", ListVars);
    lv->addWidget(LabelSelect);
    lv->addWidget(ListVars, 1);
    Pages->addWidget(listPage);

    auto *textPage = new QWidget(Pages);
    textPage->setObjectName(QString::fromLatin1(kPageNames[int(TCnvVarPage::Text)]));
    auto *tv = new QVBoxLayout(textPage);
    EditText = new QLineEdit(textPage);
    EditText->setObjectName(QStringLiteral("EditText"));
    labelText_ = buddyLabel(textPage, "LabelText", EditText);
    LabelTextCount = new QLabel(textPage);
    LabelTextCount->setObjectName(QStringLiteral("LabelTextCount"));
    tv->addWidget(labelText_);
    tv->addWidget(EditText);
    tv->addWidget(LabelTextCount);
    tv->addStretch(1);
    Pages->addWidget(textPage);
    connect(EditText, &QLineEdit::textChanged, this, [this](const QString &t) {
        LabelTextCount->setText(QString::number(t.size()) + HubText(" Zeichen", " characters"));
    });

    Pages->addWidget(valuePage());

    auto formatPage = [this](TCnvVarPage aPage, QLineEdit *&aEdit, QLabel *&aLabel, QLabel *&aNote,
                             const char *aEditName, QLineEdit *&aAlt, QLabel *&aAltLabel) {
        auto *p = new QWidget(Pages);
        p->setObjectName(QString::fromLatin1(kPageNames[int(aPage)]));
        auto *v = new QVBoxLayout(p);
        aEdit = new QLineEdit(p);
        aEdit->setObjectName(QString::fromLatin1(aEditName));
        aLabel = buddyLabel(p, aPage == TCnvVarPage::Date ? "LabelDate" : "LabelTime", aEdit);
        aNote = new QLabel(p);
        aNote->setWordWrap(true);
        v->addWidget(aLabel);
        v->addWidget(aEdit);
        v->addWidget(aNote);
        aAlt = new QLineEdit(p);
        aAlt->setObjectName(QString::fromLatin1(aPage == TCnvVarPage::Date ? "EditDateAlt" : "EditTimeAlt"));
        aAltLabel = buddyLabel(p, "LabelAlt", aAlt);
        v->addWidget(aAltLabel);
        v->addWidget(aAlt);
        v->addStretch(1);
        Pages->addWidget(p);
    };
    formatPage(TCnvVarPage::Date, EditDate, labelDate_, LabelDateNote, "EditDate", EditDateAlt, labelDateAlt_);
    EditDate->setPlaceholderText(QStringLiteral("dd.mm.yyyy"));
    formatPage(TCnvVarPage::Time, EditTime, labelTime_, LabelTimeNote, "EditTime", EditTimeAlt, labelTimeAlt_);
    EditTime->setPlaceholderText(QStringLiteral("hh:mm:ss"));

    auto *datumPage = new QWidget(Pages);
    datumPage->setObjectName(QString::fromLatin1(kPageNames[int(TCnvVarPage::Datum)]));
    auto *dv = new QVBoxLayout(datumPage);
    EditDatumYes = new QLineEdit(datumPage);
    EditDatumYes->setObjectName(QStringLiteral("EditDatumYes"));
    EditDatumNo = new QLineEdit(datumPage);
    EditDatumNo->setObjectName(QStringLiteral("EditDatumNo"));
    labelDatumYes_ = buddyLabel(datumPage, "LabelDatumYes", EditDatumYes);
    labelDatumNo_ = buddyLabel(datumPage, "LabelDatumNo", EditDatumNo);
    for (QWidget *w : std::initializer_list<QWidget *>{labelDatumYes_, EditDatumYes, labelDatumNo_, EditDatumNo})
        dv->addWidget(w);
    dv->addStretch(1);
    Pages->addWidget(datumPage);

    auto *sepPage = new QWidget(Pages);
    sepPage->setObjectName(QString::fromLatin1(kPageNames[int(TCnvVarPage::Separator)]));
    auto *sv = new QVBoxLayout(sepPage);
    labelSeparator_ = new QLabel(sepPage);
    sv->addWidget(labelSeparator_);
    GroupSeparator = new QButtonGroup(sepPage);
    auto *grid = new QGridLayout;
    // Space and the free text take a whole row each, the nine characters between them fill rows 1
    // to 5 in two columns. Button 4 goes to row 2, column 1, and button 9 to row 5, column 0.
    for (int i = 0; i <= kNumOfSeparators; ++i) {
        auto *r = new QRadioButton(sepPage);
        r->setObjectName(QStringLiteral("RadioSeparator%1").arg(i));
        if (i > kSpaceIndex && i < kNumOfSeparators)
            r->setText(QString::fromLatin1(kSeparators[i]));
        GroupSeparator->addButton(r, i);
        RadioSeparators.push_back(r);
        if (i == kSpaceIndex || i == kNumOfSeparators)
            grid->addWidget(r, i == kSpaceIndex ? 0 : 6, 0, 1, 2);
        else
            grid->addWidget(r, 1 + (i - 1) / 2, (i - 1) % 2);
    }
    EditOther = new QLineEdit(sepPage);
    EditOther->setObjectName(QStringLiteral("EditOther"));
    grid->addWidget(EditOther, 7, 0, 1, 2);
    sv->addLayout(grid);
    sv->addStretch(1);
    Pages->addWidget(sepPage);
    connect(GroupSeparator, &QButtonGroup::idToggled, this,
            [this](int, bool) { EditOther->setEnabled(GroupSeparator->checkedId() == kNumOfSeparators); });

    auto *buttons = new QHBoxLayout;
    buttons->addStretch(1);
    BtnBack = new QPushButton(this);
    BtnBack->setObjectName(QStringLiteral("BtnBack"));
    BtnNext = new QPushButton(this);
    BtnNext->setObjectName(QStringLiteral("BtnNext"));
    BtnOK = new QPushButton(QStringLiteral("OK"), this);
    BtnOK->setObjectName(QStringLiteral("BtnOK"));
    BtnCancel = new QPushButton(this);
    BtnCancel->setObjectName(QStringLiteral("BtnCancel"));
    // Qt makes the push buttons of a dialog auto-default, which lets Enter press one of them. With
    // that switched off, Enter has no button to press until Next makes OK the default.
    for (QPushButton *b : {BtnBack, BtnNext, BtnOK, BtnCancel}) {
        b->setAutoDefault(false);
        buttons->addWidget(b);
    }
    outer->addLayout(buttons);
    connect(BtnBack, &QPushButton::clicked, this, &TCnvVarWizard::Back);
    connect(BtnNext, &QPushButton::clicked, this, &TCnvVarWizard::Next);
    connect(ListVars, &QListWidget::itemDoubleClicked, this, &TCnvVarWizard::Next);
    connect(BtnOK, &QPushButton::clicked, this, [this] {
        Build();
        done(mrOk);
    });
    connect(BtnCancel, &QPushButton::clicked, this, [this] { done(mrCancel); });
    SetTexts();
    setMinimumSize(520, 440);
}

// Creates the controls that a value variable may need. showValueControls later hides the unit,
// precision, sensor and replacement rows where the variable lacks them, while alignment, width and
// fill character stay visible.
QWidget *TCnvVarWizard::valuePage() {
    auto *p = new QWidget(Pages);
    p->setObjectName(QString::fromLatin1(kPageNames[int(TCnvVarPage::Value)]));
    auto *v = new QVBoxLayout(p);
    LabelHeading = new QLabel(p);
    LabelHeading->setObjectName(QStringLiteral("LabelHeading"));
    QFont f = LabelHeading->font();
    f.setBold(true);
    LabelHeading->setFont(f);
    v->addWidget(LabelHeading);
    auto *form = new QFormLayout;
    labelAlign_ = new QLabel(p);
    RadioLeft = new QRadioButton(p);
    RadioLeft->setObjectName(QStringLiteral("RadioLeft"));
    RadioRight = new QRadioButton(p);
    RadioRight->setObjectName(QStringLiteral("RadioRight"));
    auto *align = new QHBoxLayout;
    align->addWidget(RadioLeft);
    align->addWidget(RadioRight);
    align->addStretch(1);
    form->addRow(labelAlign_, align);
    SpinLen = new QSpinBox(p);
    SpinLen->setObjectName(QStringLiteral("SpinLen"));
    SpinLen->setRange(0, CnvMaxWidth());
    labelLen_ = buddyLabel(p, "LabelLen", SpinLen);
    form->addRow(labelLen_, SpinLen);
    SpinPrec = new QSpinBox(p);
    SpinPrec->setObjectName(QStringLiteral("SpinPrec"));
    SpinPrec->setRange(0, kMaxPrecision);
    labelPrec_ = buddyLabel(p, "LabelPrec", SpinPrec);
    form->addRow(labelPrec_, SpinPrec);
    EditFill = new QLineEdit(p);
    EditFill->setObjectName(QStringLiteral("EditFill"));
    EditFill->setMaxLength(kMaxFillLength);
    labelFill_ = buddyLabel(p, "LabelFill", EditFill);
    form->addRow(labelFill_, EditFill);
    EditAltText = new QLineEdit(p);
    EditAltText->setObjectName(QStringLiteral("EditAltText"));
    labelAlt_ = buddyLabel(p, "LabelAltText", EditAltText);
    form->addRow(labelAlt_, EditAltText);
    ComboUnit = new QComboBox(p);
    ComboUnit->setObjectName(QStringLiteral("ComboUnit"));
    labelUnit_ = buddyLabel(p, "LabelUnit", ComboUnit);
    form->addRow(labelUnit_, ComboUnit);
    ComboSensor = new QComboBox(p);
    ComboSensor->setObjectName(QStringLiteral("ComboSensor"));
    labelSensor_ = buddyLabel(p, "LabelSensor", ComboSensor);
    form->addRow(labelSensor_, ComboSensor);
    v->addLayout(form);
    v->addStretch(1);
    return p;
}

// Writes the texts in the current language and can be called repeatedly. It also resets labelDate_
// and labelTime_ to their general wording, so showValueControls, which puts the variable's heading
// there, has to come after it, as in Fill.
void TCnvVarWizard::SetTexts() {
    setWindowTitle(HubText("Neue Konvertierungs-Variable", "New conversion variable"));
    LabelSelect->setText(
        HubText("Bitte Variable wählen und Weiter drücken ..", "Please select a variable and press Next .."));
    // Clearing the list drops the selection, so the row is saved and set again; the entries return
    // in the same order. The sensor box below is treated likewise, but its -1 from the first,
    // empty state becomes 0.
    const int row = ListVars->currentRow();
    ListVars->clear();
    for (const TCnvVarDef &d : vars_)
        ListVars->addItem(HubText(d.German, d.English));
    ListVars->setCurrentRow(row);
    labelText_->setText(HubText("&Text (nicht variabel)", "&Text (not variable)"));
    LabelTextCount->setText(QString::number(EditText->text().size()) + HubText(" Zeichen", " characters"));
    labelAlign_->setText(HubText("Ausrichtung", "Alignment"));
    RadioLeft->setText(HubText("&Linksbündig", "&Left-aligned"));
    RadioRight->setText(HubText("&Rechtsbündig", "&Right-aligned"));
    labelLen_->setText(HubText("&Anzahl Zeichen (0 = optimale Breite)", "&Number of characters (0 = optimal width)"));
    labelPrec_->setText(HubText("A&uflösung (Nachkommastellen)", "R&esolution (decimal places)"));
    labelFill_->setText(HubText("&Füllzeichen", "&Fill character"));
    for (QLabel *l : {labelAlt_, labelDateAlt_, labelTimeAlt_})
        l->setText(HubText("Ersa&tztext", "Replacement te&xt"));
    EditAltText->setPlaceholderText(HubText("nicht vorhanden", "not present"));
    labelUnit_->setText(HubText("&Einheit", "&Unit"));
    labelSensor_->setText(HubText("&Sensor", "&Sensor"));
    const int sensor = ComboSensor->currentIndex();
    ComboSensor->clear();
    // Sensors are shown from 1 but stored from 0, so "3rd sensor" is index 2.
    for (int i = 1; i <= kNumOfSensors; ++i)
        ComboSensor->addItem(IsLangEnglish() ? QStringLiteral("%1%2 sensor")
                                                   .arg(i)
                                                   .arg(i == 1   ? "st"
                                                        : i == 2 ? "nd"
                                                        : i == 3 ? "rd"
                                                                 : "th")
                                             : QStringLiteral("%1. Sensor").arg(i));
    ComboSensor->setCurrentIndex(std::max(0, sensor));
    labelDate_->setText(HubText("Datum der Messung", "Date of measurement"));
    LabelDateNote->setText(HubText("Hinweis: Informationen zur Datumsformatierung erhalten Sie mit HILFE.",
                                   "Note: Please press HELP for information on date formatting."));
    labelTime_->setText(HubText("Zeit der Messung", "Time of measurement"));
    LabelTimeNote->setText(HubText("Hinweis: Informationen zur Zeitformatierung erhalten Sie mit HILFE.",
                                   "Note: Please press HELP for information on time formatting."));
    for (QLineEdit *e : {EditDate, EditTime})
        e->setToolTip(HubText("d, dd: Tag; m, mm: Monat; yy, yyyy: Jahr; h, hh: Stunde; n, nn: Minute; s, ss: Sekunde",
                              "d, dd: day; m, mm: month; yy, yyyy: year; h, hh: hour; n, nn: minute; s, ss: second"));
    labelDatumYes_->setText(HubText("&Text wenn Abstich definiert ist ", "&Text if datum is defined "));
    labelDatumNo_->setText(HubText("T&ext wenn Abstich nicht definiert ist ", "T&ext if datum is not defined "));
    labelSeparator_->setText(HubText("Trennzeichen", "Separator"));
    RadioSeparators[kSpaceIndex]->setText(HubText("&Leerzeichen (Ascii #32)", "&Space (ASCII #32)"));
    RadioSeparators[kNumOfSeparators]->setText(HubText("&Andere Zeichen", "&Other characters"));
    BtnBack->setText(HubText("&Zurück", "&Back"));
    BtnNext->setText(HubText("&Weiter", "&Next"));
    BtnCancel->setText(HubText("Abbr.", "Cancel"));
}

int TCnvVarWizard::IndexOfCode(int aCode) const {
    for (size_t i = 0; i < vars_.size(); ++i)
        if (vars_[i].Code == aCode)
            return int(i);
    return -1;
}

void TCnvVarWizard::showEvent(QShowEvent *aEvent) { TKVDialogForm::showEvent(aEvent); }

// Forgets the edited row before closing. If the dialog is used again without Fill, no row equals
// -1, so Next treats the chosen variable as new and calls putDefaults.
void TCnvVarWizard::done(int aResult) {
    EditIndex = -1;
    TKVDialogForm::done(aResult);
}

// Refills the unit box for the variable's group. The former selection is lost, so a stored unit
// has to be selected after this call. With kNoUnits the box stays empty and has index -1, which
// unitId reads as position 0.
void TCnvVarWizard::fillUnits(const TCnvVarDef &aDef) {
    QStringList units;
    if (aDef.UnitGroup == kTimeUnits)
        FillTimeUnitList(units);
    else if (aDef.UnitGroup != kNoUnits)
        FillUnitList(aDef.UnitGroup, units);
    ComboUnit->clear();
    ComboUnit->addItems(units);
}

// Fits the headings and optional rows to one variable. Hidden controls keep their contents; Build
// checks the same flags before it stores precision, unit and sensor.
void TCnvVarWizard::showValueControls(const TCnvVarDef &aDef) {
    QString heading = HubText(aDef.HeadGerman, aDef.HeadEnglish);
    // A display text such as "Pressure [%s]" gives the heading "Pressure": the placeholder goes
    // together with its brackets and the blank before them.
    if (heading.isEmpty())
        heading = HubText(aDef.OutGerman, aDef.OutEnglish).remove(QStringLiteral(" [%s]"));
    LabelHeading->setText(heading);
    // The format pages name the moment they format.
    if (aDef.Page == TCnvVarPage::Date)
        labelDate_->setText(heading);
    if (aDef.Page == TCnvVarPage::Time)
        labelTime_->setText(heading);
    const bool unit = aDef.UnitGroup != kNoUnits;
    for (QWidget *w : {static_cast<QWidget *>(labelUnit_), static_cast<QWidget *>(ComboUnit)})
        w->setVisible(unit);
    for (QWidget *w : {static_cast<QWidget *>(labelPrec_), static_cast<QWidget *>(SpinPrec)})
        w->setVisible(aDef.Prec);
    for (QWidget *w : {static_cast<QWidget *>(labelSensor_), static_cast<QWidget *>(ComboSensor)})
        w->setVisible(aDef.Sensor);
    for (QWidget *w : std::initializer_list<QWidget *>{labelAlt_, EditAltText, labelDateAlt_, EditDateAlt,
                                                       labelTimeAlt_, EditTimeAlt})
        w->setVisible(aDef.AltText);
}

// Presets the page of a newly chosen variable. Separator, datum, date and time return early
// without asking for HasDefaults; for the others, controls keep what they held when it is false.
// On the value page fillUnits must have run first, because DefUnitPos is a position in the filled
// list.
void TCnvVarWizard::putDefaults(const TCnvVarDef &aDef) {
    if (aDef.Page == TCnvVarPage::Separator) {
        RadioSeparators[kSpaceIndex]->setChecked(true);
        return;
    }
    if (aDef.Page == TCnvVarPage::Datum) {
        EditDatumYes->setText(HubText("definiert", "defined"));
        EditDatumNo->setText(HubText("nicht definiert", "not defined"));
        return;
    }
    if (aDef.Page == TCnvVarPage::Date || aDef.Page == TCnvVarPage::Time) {
        (aDef.Page == TCnvVarPage::Date ? EditDateAlt : EditTimeAlt)
            ->setText(HubText(aDef.DefAltGerman, aDef.DefAltEnglish));
        return;
    }
    if (!aDef.HasDefaults)
        return;
    RadioLeft->setChecked(true);
    EditFill->setText(QStringLiteral(" "));
    SpinLen->setValue(aDef.DefLen);
    SpinPrec->setValue(aDef.DefPrec);
    ComboSensor->setCurrentIndex(aDef.DefSensor);
    // A default beyond the end picks the last unit: position 7 in a list of 5 becomes 4. An empty
    // list gives -1, no selection.
    ComboUnit->setCurrentIndex(std::min(aDef.DefUnitPos, ComboUnit->count() - 1));
    EditAltText->setText(HubText(aDef.DefAltGerman, aDef.DefAltEnglish));
}

// Loads CnvData into the controls and shows the list with its variable selected. An unknown code
// falls back to row 0, which then counts as the edited variable, so Next puts in no defaults for
// it either. The table must have at least one entry, as row 0 is read without a check.
void TCnvVarWizard::Fill() {
    Pages->setCurrentIndex(0);
    BtnOK->hide();
    BtnNext->show();
    BtnBack->setEnabled(false);
    SetTexts();
    const int index = std::max(0, IndexOfCode(CnvData.iType));
    ListVars->setCurrentRow(index);
    const TCnvVarDef &d = vars_[size_t(index)];
    fillUnits(d);
    showValueControls(d);
    (CnvData.iAlignment == 1 ? RadioRight : RadioLeft)->setChecked(true);
    SpinLen->setValue(CnvData.iLen);
    SpinPrec->setValue(CnvData.iPrec);
    EditFill->setText(CnvData.sFill.left(kMaxFillLength));
    for (QLineEdit *alt : {EditAltText, EditDateAlt, EditTimeAlt})
        alt->setText(CnvData.sAltText);
    // Works only after fillUnits, since the stored unit id becomes a position in the list now in
    // the box.
    if (d.UnitGroup == kTimeUnits)
        ComboUnit->setCurrentIndex(TimeUnitToIndex(CnvData.iUnit));
    else if (d.UnitGroup != kNoUnits)
        ComboUnit->setCurrentIndex(UnitIDToUnitListIndex(d.UnitGroup, CnvData.iUnit));
    ComboSensor->setCurrentIndex(std::clamp(CnvData.iSensor, 0, kNumOfSensors - 1));
    EditText->setText(CnvData.sText);
    // sFormat serves both the date and the time page, so it is shown on the page the variable
    // belongs to and the other edit is emptied.
    EditDate->setText(d.Page == TCnvVarPage::Date ? CnvData.sFormat : QString());
    EditTime->setText(d.Page == TCnvVarPage::Time ? CnvData.sFormat : QString());
    EditDatumYes->setText(CnvData.sText);
    EditDatumNo->setText(CnvData.sAltText);
    // A text that equals none of the ten characters belongs to the free-text button. ";" selects
    // button 2, while "; " matches nothing and goes to EditOther.
    int sep = kNumOfSeparators;
    for (int i = 0; i < kNumOfSeparators; ++i)
        if (CnvData.sText == QLatin1String(kSeparators[i])) {
            sep = i;
            break;
        }
    RadioSeparators[size_t(sep)]->setChecked(true);
    EditOther->setText(sep == kNumOfSeparators ? CnvData.sText : QString());
    // Set directly as well, because checking a button that is already checked emits no toggle
    // signal.
    EditOther->setEnabled(sep == kNumOfSeparators);
    EditIndex = index;
}

// Turns to the page of the selected row, or does nothing without a selection. The units are filled
// before putDefaults, which selects one of them by position.
void TCnvVarWizard::Next() {
    const int index = ListVars->currentRow();
    if (index < 0 || index >= int(vars_.size()))
        return;
    const TCnvVarDef &d = vars_[size_t(index)];
    CnvData.iType = d.Code;
    showValueControls(d);
    // The box may hold the units of another variable, so it is filled again. That drops the
    // selection, and for the row loaded by Fill the unit is looked up once more from CnvData.
    if (d.Page == TCnvVarPage::Value) {
        fillUnits(d);
        if (index == EditIndex) {
            if (d.UnitGroup == kTimeUnits)
                ComboUnit->setCurrentIndex(TimeUnitToIndex(CnvData.iUnit));
            else if (d.UnitGroup != kNoUnits)
                ComboUnit->setCurrentIndex(UnitIDToUnitListIndex(d.UnitGroup, CnvData.iUnit));
        }
    }
    // A row other than the edited one counts as newly chosen on each call, so going Back and
    // pressing Next again repeats its defaults.
    if (index != EditIndex)
        putDefaults(d);
    Pages->setCurrentIndex(int(d.Page));
    BtnNext->hide();
    BtnBack->setEnabled(true);
    BtnOK->show();
    BtnOK->setDefault(true);
}

// Changes only the page and the buttons; the controls and CnvData keep their contents.
void TCnvVarWizard::Back() {
    Pages->setCurrentIndex(0);
    BtnOK->hide();
    BtnNext->show();
    BtnBack->setEnabled(false);
}

// Turns the selected position into the id stored in iUnit. Time units are computed, so position 3
// gives 248; other groups go through UnitListIndexToUnitID. No selection counts as position 0.
int TCnvVarWizard::unitId(const TCnvVarDef &aDef) const {
    const int pos = std::max(0, ComboUnit->currentIndex());
    if (aDef.UnitGroup == kTimeUnits)
        return kFirstTimeUnit + pos;
    return UnitListIndexToUnitID(aDef.UnitGroup, uint8_t(pos));
}

QString TCnvVarWizard::outputText(const TCnvVarDef &aDef, int aUnitId) const {
    QString out = HubText(aDef.OutGerman, aDef.OutEnglish);
    if (out.contains(QLatin1String("%s")))
        out.replace(QLatin1String("%s"), UnitIDToSymbol(aUnitId));
    return out;
}

// Rebuilds CnvData for the selected variable. sText and sFormat are emptied first so that nothing
// remains of a former type. Width, alignment, fill, precision, unit and sensor are written only by
// the pages that use them and otherwise keep their earlier values.
void TCnvVarWizard::Build() {
    const int index = std::max(0, ListVars->currentRow());
    const TCnvVarDef &d = vars_[size_t(index)];
    TCnvElem &e = CnvData;
    e.iType = d.Code;
    e.sText.clear();
    e.sFormat.clear();
    e.sOutput = HubText("unbekannt", "unknown");
    if (isList_)
        e.sAltText = EditAltText->text();
    else
        e.sAltText.clear();
    switch (d.Page) {
    case TCnvVarPage::Text:
        e.sText = EditText->text();
        e.sOutput = QStringLiteral("Text \"") + e.sText + QLatin1Char('"');
        break;
    case TCnvVarPage::Separator: {
        const int id = GroupSeparator->checkedId();
        e.sText = id >= 0 && id < kNumOfSeparators ? QString::fromLatin1(kSeparators[id]) : EditOther->text();
        // The width is taken from the text itself: ";" gives 1, " - " gives 3.
        e.iLen = int32_t(e.sText.size());
        e.sOutput = e.sText == QLatin1String(" ") ? HubText("Leerzeichen (Ascii #32)", "Space (Ascii #32)")
                                                  : HubText("Trennzeichen ", "Delimiter ") + e.sText;
        break;
    }
    case TCnvVarPage::Date:
    case TCnvVarPage::Time:
        e.sFormat = (d.Page == TCnvVarPage::Date ? EditDate : EditTime)->text();
        if (d.AltText)
            e.sAltText = (d.Page == TCnvVarPage::Date ? EditDateAlt : EditTimeAlt)->text();
        e.sOutput = outputText(d, 0);
        break;
    // Here sAltText holds the text for a datum that is not defined, so it replaces what was
    // assigned before the switch.
    case TCnvVarPage::Datum:
        e.sText = EditDatumYes->text();
        e.sAltText = EditDatumNo->text();
        e.sOutput = outputText(d, 0);
        break;
    // The order of the steps sets the priorities: FixedUnit overrides the unit box and NoSensor
    // the sensor box, and the display text comes last because it names the final unit. A FixedUnit
    // of 0 is a real value; only a negative one means none.
    case TCnvVarPage::Value:
        e.iAlignment = RadioRight->isChecked() ? 1 : 0;
        e.iLen = int32_t(std::clamp(SpinLen->value(), 0, CnvMaxWidth()));
        e.sFill = EditFill->text().left(kMaxFillLength);
        if (d.Prec)
            e.iPrec = SpinPrec->value();
        if (d.UnitGroup != kNoUnits)
            e.iUnit = unitId(d);
        if (d.FixedUnit >= 0)
            e.iUnit = d.FixedUnit;
        if (d.Sensor)
            e.iSensor = std::max(0, ComboSensor->currentIndex());
        if (d.NoSensor)
            e.iSensor = 0;
        if (d.AltText)
            e.sAltText = EditAltText->text();
        e.sOutput = outputText(d, e.iUnit);
        break;
    }
}

} // namespace ManagerNG
