/*
 * Leads the user through three pages of measuring-point data and collects the answers in the
 * target's WRITE.INFO. The constructor builds the pages, buttons and value dialogs once; Prepare
 * then has to run with pTarget set, because it fills WRITE.INFO from READ.INFO and returns to the
 * first page. Each Input method seeds its value dialog from WRITE.INFO and, after OK, writes the
 * number back and refreshes the label. READ.INFO is only read here, so cancelling the wizard
 * leaves the active data as they were.
 */
#include "programs/probe/EditMPDataDlg.h"

#include "base/EditDensDlg.h"
#include "base/EditGOKDlg.h"
#include "base/EditROKDlg.h"
#include "base/KVEditComp.h"
#include "base/KVLocalization.h"
#include "base/KVMessageBox.h"
#include "base/KVValue.h"
#include "device/KVTarget.h"
#include "programs/probe/EditAngleDlg.h"
#include "programs/probe/WizardPage.h"

#include <QGridLayout>
#include <QHBoxLayout>
#include <QLabel>
#include <QPushButton>
#include <QStackedWidget>
#include <QVBoxLayout>

#include <cmath>
#include <limits>

namespace Probe {

namespace {

constexpr uint8_t kUnitTenthMM = 32;
constexpr uint8_t kUnitMetre = 36;
constexpr double kAngleToStored = 100.0; // stored in 1/100 degree
// The stored density is an integer in g/m3, so 998800 stands for 998.80 kg/m3.
constexpr double kDensityPerStored = 1000.0;
// Has to equal the number of AddWizardPage calls in the constructor: Next takes index kPages - 1 =
// 2 as the last page, where OK takes the place of the Next button.
constexpr int kPages = 3;

// The German halves repeat the literals that the constructor puts on its widgets, so a changed
// caption has to be changed in both places.
const TKVTextPairs kPairs{
    {"Daten der Messtelle", "Measurement point data"},
    {"&ROK ändern", "Change &ROK"},
    {"&GOK ändern", "Change &GOK"},
    {"Rohr-Oberkante (ROK):", "Top of casing (ROK):"},
    {"Gelände-Oberkante (GOK):", "Ground surface (GOK):"},
    {"Die Höhen der Rohr-Oberkante und der Gelände-Oberkante über Normal-Null werden zur Berechnung des Pegels "
     "über Normal-Null benötigt.",
     "The heights of the top of casing and of the ground surface above mean sea level are needed to compute the "
     "level above mean sea level."},
    {"Dichte des Grundwassers", "Density of the groundwater"},
    {"Mittlere Dichte", "Average density"},
    {"&Dichte ändern", "Change &density"},
    {"Der Normalwert beträgt 998,80 kg pro Kubikmeter bei 10 Grad C.",
     "The normal value is 998.80 kg per cubic metre at 10 degrees C."},
    {"Bei Änderung der Dichte muss anschließend der Abstich neu definiert werden.",
     "After a change of the density the datum must be defined again."},
    {"Neigungswinkel bei Schrägbohrung", "Angle of an inclined borehole"},
    {"Neigungswinkel", "Inclination"},
    {"W&inkel ändern", "Change &angle"},
    {"Ein Winkel ungleich 0 rechnet alle angezeigten Pegel auf die schräge Bohrung um. Anschließend muss der "
     "Abstich neu definiert werden.",
     "An angle other than 0 converts all levels shown to the inclined borehole. The datum must then be defined "
     "again."},
    {"&Weiter", "&Next"},
    {"&Zurück", "&Back"},
    {"O&K", "O&K"},
    {"Abbruch", "Cancel"},
};

QString TextDegrees() { return LangText("Grad", "degrees"); }

// The literals hold umlauts and are read as UTF-8. Word wrap lets the long notes break into lines
// instead of forcing the window wide.
QLabel *Wrapped(QWidget *parent, const char *text) {
    auto *l = new QLabel(QString::fromUtf8(text), parent);
    l->setWordWrap(true);
    return l;
}

QPushButton *Button(QWidget *parent, const char *text, const char *name) {
    auto *b = new QPushButton(QString::fromUtf8(text), parent);
    b->setObjectName(QString::fromLatin1(name));
    return b;
}

// The minimum width keeps the button beside the value from moving when a short text such as "not
// def." gives way to a number.
QLabel *Value(QWidget *parent, const char *name) {
    auto *l = new QLabel(parent);
    l->setObjectName(QString::fromLatin1(name));
    l->setMinimumWidth(110);
    QFont f = l->font();
    f.setBold(true);
    l->setFont(f);
    return l;
}

// The divisor is a double, so the decimals survive: 1000250 gives "1000.25 kg/m3".
QString DensityText(int32_t aStored) { return QString::asprintf("%.2f kg/m3", aStored / kDensityPerStored); }

} // namespace

// Rounds before the range check, so 12.34567 m becomes 123457. NaN and infinity give 0, because
// converting them to an integer is undefined; finite values beyond int32 stop at its limits, so
// 300000 m (3000000000 tenths) becomes 2147483647.
int32_t HeightToBaseUnit(double aMetres) {
    const double v = std::nearbyint(ValToBaseUnit(kUnitMetre, aMetres));
    if (!std::isfinite(v))
        return 0;
    return int32_t(
        std::clamp(v, double(std::numeric_limits<int32_t>::min()), double(std::numeric_limits<int32_t>::max())));
}

// Goes through the base unit, so a height in whichever length unit the probe uses comes out in
// metres: 20100 with unit 32 gives 2.01.
double HeightInMetres(int32_t aValue, uint8_t aUnitID) {
    return aUnitID == 0 ? 0.0 : ValFromBaseUnit(kUnitMetre, ValToBaseUnit(aUnitID, aValue));
}

QString HeightText(int32_t aValue, uint8_t aUnitID) {
    // Unit 0 is tested first, since HeightInMetres returns 0.0 for it and an undefined height
    // would look like a real one at 0.00 m.
    if (aUnitID == 0)
        return LangText("nicht def.", "not def.");
    return QString::asprintf("%.2f m", HeightInMetres(aValue, aUnitID));
}

TEditMPDataDlgForm::TEditMPDataDlgForm(QWidget *owner) : TKVDialogForm(owner) {
    setObjectName(QStringLiteral("EditMPDataDlgForm"));
    // The value dialogs are owned by the wizard and reused; each Input method therefore calls
    // SetValue before running one, or the previous entry would still stand in it.
    EditROKDlg = new TEditROKDlgForm(this);
    EditGOKDlg = new TEditGOKDlgForm(this);
    EditDensDlg = new TEditDensDlgForm(this);
    EditAngleDlg = new TEditAngleDlgForm(this);

    auto *outer = new QVBoxLayout(this);
    Notebook = new QStackedWidget(this);
    Notebook->setObjectName(QStringLiteral("Notebook"));
    outer->addWidget(Notebook, 1);
    // AddWizardPage points b at the layout of the page just added, so everything put into b
    // belongs to the latest page. The order of the three calls fixes the page indexes that Next
    // and Back count with.
    QVBoxLayout *b = nullptr;

    QWidget *p0 = AddWizardPage(Notebook, "ROKundGOK", "Daten der Messtelle", b);
    auto *grid = new QGridLayout;
    LabelActROK = Value(p0, "LabelActROK");
    LabelActGOK = Value(p0, "LabelActGOK");
    BtnROKInput = Button(p0, "&ROK ändern", "BtnROKInput");
    BtnGOKInput = Button(p0, "&GOK ändern", "BtnGOKInput");
    grid->addWidget(new QLabel(QStringLiteral("Rohr-Oberkante (ROK):"), p0), 0, 0);
    grid->addWidget(LabelActROK, 0, 1);
    grid->addWidget(BtnROKInput, 0, 2);
    grid->addWidget(new QLabel(QStringLiteral("Gelände-Oberkante (GOK):"), p0), 1, 0);
    grid->addWidget(LabelActGOK, 1, 1);
    grid->addWidget(BtnGOKInput, 1, 2);
    b->addLayout(grid);
    b->addSpacing(8);
    b->addWidget(Wrapped(p0, "Die Höhen der Rohr-Oberkante und der Gelände-Oberkante über Normal-Null werden zur "
                             "Berechnung des Pegels über Normal-Null benötigt."));
    b->addStretch();

    QWidget *p1 = AddWizardPage(Notebook, "Dichte", "Dichte des Grundwassers", b);
    auto *drow = new QHBoxLayout;
    LabelDensity = Value(p1, "LabelDensity");
    BtnDensity = Button(p1, "&Dichte ändern", "BtnDensity");
    drow->addWidget(new QLabel(QStringLiteral("Mittlere Dichte"), p1));
    drow->addWidget(LabelDensity);
    drow->addWidget(BtnDensity);
    drow->addStretch();
    b->addLayout(drow);
    b->addSpacing(8);
    b->addWidget(Wrapped(p1, "Der Normalwert beträgt 998,80 kg pro Kubikmeter bei 10 Grad C."));
    b->addWidget(Wrapped(p1, "Bei Änderung der Dichte muss anschließend der Abstich neu definiert werden."));
    b->addStretch();

    QWidget *p2 = AddWizardPage(Notebook, "Neigungswinkel", "Neigungswinkel bei Schrägbohrung", b);
    auto *arow = new QHBoxLayout;
    LabelAngle = Value(p2, "LabelAngle");
    BtnAngle = Button(p2, "W&inkel ändern", "BtnAngle");
    arow->addWidget(new QLabel(QStringLiteral("Neigungswinkel"), p2));
    arow->addWidget(LabelAngle);
    arow->addWidget(BtnAngle);
    arow->addStretch();
    b->addLayout(arow);
    b->addSpacing(8);
    b->addWidget(Wrapped(p2, "Ein Winkel ungleich 0 rechnet alle angezeigten Pegel auf die schräge Bohrung um. "
                             "Anschließend muss der Abstich neu definiert werden."));
    b->addStretch();

    auto *row = new QHBoxLayout;
    // Cancel and OK carry a dialog result, while Back and Next are plain buttons that only change
    // the page and leave the wizard open.
    BtnCancel = AddResultButton(QStringLiteral("Abbruch"), mrCancel, QStringLiteral("BtnCancel"));
    BtnPrev = Button(this, "&Zurück", "BtnPrev");
    BtnNext = Button(this, "&Weiter", "BtnNext");
    BtnOK = AddResultButton(QStringLiteral("O&K"), mrOk, QStringLiteral("BtnOK"));
    row->addWidget(BtnCancel);
    row->addStretch();
    row->addWidget(BtnPrev);
    row->addWidget(BtnNext);
    row->addWidget(BtnOK);
    outer->addLayout(row);
    setMinimumSize(480, 280);

    connect(BtnNext, &QPushButton::clicked, this, [this] { Next(); });
    connect(BtnPrev, &QPushButton::clicked, this, [this] { Back(); });
    connect(BtnROKInput, &QPushButton::clicked, this, [this] { InputROK(); });
    connect(BtnGOKInput, &QPushButton::clicked, this, [this] { InputGOK(); });
    connect(BtnDensity, &QPushButton::clicked, this, [this] { InputDensity(); });
    connect(BtnAngle, &QPushButton::clicked, this, [this] { InputAngle(); });
}

TEditMPDataDlgForm::~TEditMPDataDlgForm() = default;

int TEditMPDataDlgForm::Page() const { return Notebook->currentIndex(); }

// An installed OnValueDialog replaces the modal run entirely, and its return value alone decides
// whether the caller takes the entry.
bool TEditMPDataDlgForm::Run(TKVEditValueDlgForm &aDialog) {
    return OnValueDialog ? OnValueDialog(aDialog) : aDialog.ShowModal() == mrOk;
}

void TEditMPDataDlgForm::ShowAngle(double aDegrees) {
    LabelAngle->setText(QString::asprintf("%.2f ", aDegrees) + TextDegrees());
    QPalette p = LabelAngle->palette();
    // Red marks an inclination that converts the levels shown; black is set explicitly so that
    // going back to 0 removes the red again.
    p.setColor(QPalette::WindowText, aDegrees != 0 ? QColor(Qt::red) : QColor(Qt::black));
    LabelAngle->setPalette(p);
}

// Without a target only the translation is done: labels, page and WRITE.INFO keep what they had.
void TEditMPDataDlgForm::Prepare() {
    TranslateForm(this);
    if (!pTarget)
        return;
    const TInfo &r = pTarget->READ.INFO;
    setWindowTitle(LangText("Daten der Messstelle", "Measurement point data") + QLatin1Char(' ') + r.sMPName +
                   QLatin1Char(' ') + LangText("ändern", "change"));
    BtnPrev->setEnabled(false);
    BtnOK->hide();
    BtnNext->show();
    BtnNext->setEnabled(true);
    LabelActGOK->setText(HeightText(r.iGOK, r.iGOKUnit));
    LabelActROK->setText(HeightText(r.iROK, r.iROKUnit));
    // The ground level can be entered only once the top of casing is defined; InputROK enables the
    // button as soon as it has taken a value.
    BtnGOKInput->setEnabled(r.iROKUnit != 0);
    LabelDensity->setText(DensityText(r.iMediaDensity));
    // The integer iAngle decides whether an inclination is set: when it is 0 the label shows 0.00,
    // whatever dAngle holds.
    ShowAngle(r.iAngle != 0 ? r.dAngle : 0.0);
    TInfo &w = pTarget->WRITE.INFO;
    w = r;
    // Brings a height of a given unit to whole tenths of a millimetre: 12 in unit 36 (metres)
    // becomes 120000, after which the unit id has to change from 36 to 32 too.
    const auto toBase = [](int32_t v, uint8_t unit) {
        const double b = std::nearbyint(ValToBaseUnit(unit, v));
        return std::isfinite(b) ? int32_t(std::clamp(b, -2147483648.0, 2147483647.0)) : 0;
    };
    // The heights go on in the base unit; a defined height's unit id says so,
    // or a height left unchanged would be sent scaled by its old unit.
    w.iROK = toBase(r.iROK, r.iROKUnit);
    w.iGOK = toBase(r.iGOK, r.iGOKUnit);
    if (w.iROKUnit != 0)
        w.iROKUnit = kUnitTenthMM;
    if (w.iGOKUnit != 0)
        w.iGOKUnit = kUnitTenthMM;
    // The button states set above belong to page 0, so the notebook has to return there as well
    // when the wizard is shown again.
    Notebook->setCurrentIndex(0);
    BtnROKInput->setFocus();
}

// Moving on from page 0 leads to page 1 and enables Back; moving on from page 1 leads to page 2,
// where Next is swapped for OK. On page 2 the call does nothing.
void TEditMPDataDlgForm::Next() {
    const int p = Page();
    if (p >= kPages - 1)
        return;
    Notebook->setCurrentIndex(p + 1);
    BtnPrev->setEnabled(true);
    if (p + 1 == kPages - 1) {
        BtnNext->hide();
        BtnOK->show();
        BtnOK->setEnabled(true);
        BtnAngle->setFocus();
    } else {
        BtnDensity->setFocus();
    }
}

void TEditMPDataDlgForm::Back() {
    const int p = Page();
    if (p == 0)
        return;
    Notebook->setCurrentIndex(p - 1);
    // Page 0 is reached only from page 1, where Next is already showing, so just Back needs
    // switching off. Coming from page 2 the swap of Next and OK has to be undone.
    if (p - 1 == 0) {
        BtnPrev->setEnabled(false);
        BtnROKInput->setFocus();
    } else {
        BtnOK->hide();
        BtnNext->show();
        BtnNext->setEnabled(true);
        BtnDensity->setFocus();
    }
}

// WRITE.INFO's heights are in the base unit of their unit id after Prepare.
void TEditMPDataDlgForm::InputROK() {
    TInfo &w = pTarget->WRITE.INFO;
    // An undefined height starts the dialog at 0.0, because the number kept beside unit 0 has no
    // meaning.
    EditROKDlg->SetValue(w.iROKUnit == 0 ? 0.0 : ValFromBaseUnit(kUnitMetre, w.iROK));
    if (!Run(*EditROKDlg))
        return;
    const double m = EditROKDlg->Value();
    LabelActROK->setText(QString::asprintf("%.2f m", m));
    w.iROK = HeightToBaseUnit(m);
    // Value and unit are written together: the unit id is what marks the height as defined, and
    // InputGOK relies on it.
    w.iROKUnit = kUnitTenthMM;
    BtnGOKInput->setEnabled(true);
}

void TEditMPDataDlgForm::InputGOK() {
    TInfo &w = pTarget->WRITE.INFO;
    // Starts from the ground level if defined, else from the top of casing as the nearest known
    // height, else from 0.
    EditGOKDlg->SetValue(w.iGOKUnit != 0   ? ValFromBaseUnit(kUnitMetre, w.iGOK)
                         : w.iROKUnit != 0 ? ValFromBaseUnit(kUnitMetre, w.iROK)
                                           : 0.0);
    if (!Run(*EditGOKDlg))
        return;
    const double m = EditGOKDlg->Value();
    LabelActGOK->setText(QString::asprintf("%.2f m", m));
    w.iGOK = HeightToBaseUnit(m);
    w.iGOKUnit = kUnitTenthMM;
}

void TEditMPDataDlgForm::InputDensity() {
    TInfo &w = pTarget->WRITE.INFO;
    EditDensDlg->SetValue(w.iMediaDensity / kDensityPerStored);
    if (!Run(*EditDensDlg))
        return;
    w.iMediaDensity = StoredDensity(EditDensDlg->Value());
    // The label is made from the stored integer, not from the entry, so it shows what will be
    // sent.
    LabelDensity->setText(DensityText(w.iMediaDensity));
}

void TEditMPDataDlgForm::InputAngle() {
    TInfo &w = pTarget->WRITE.INFO;
    EditAngleDlg->SetValue(w.dAngle);
    if (!Run(*EditAngleDlg))
        return;
    const double a = EditAngleDlg->Value();
    ShowAngle(a);
    w.dAngle = a;
    // Both forms of the angle have to stay in step: 12.34 degrees is kept as dAngle 12.34 and
    // iAngle 1234. Rounding is needed because the product can fall just below the whole number and
    // a bare cast would drop a hundredth.
    w.iAngle = int32_t(std::nearbyint(a * kAngleToStored));
}

} // namespace Probe
