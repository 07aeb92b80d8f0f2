/*
 * Edits a probe's measuring-point data on a working copy: showing the form fills the widgets from
 * READ and copies READ into WRITE, the value dialogs then change heights and density in WRITE, and
 * OK adds the name or clears the data. fTarget has to be set before the form is shown, since
 * without it the input handlers and WriteResult return at once. Heights are shown and entered in m
 * but kept in 1/10 mm, and unit id 0 marks an undefined one. IsChanged gathers the changes along
 * the way and is reset at the next showing.
 */
#include "programs/multilogger/LocationHPCDlg.h"

#include "base/EditDensDlg.h"
#include "base/EditGOKDlg.h"
#include "base/EditROKDlg.h"
#include "base/KVDecl_MDLV2.h"
#include "base/KVLocalization.h"
#include "base/KVMessageBox.h"
#include "base/KVValue.h"
#include "mdl/KVPb_MDLV2.h"
#include "programs/multilogger/DlgTools.h"

#include <QGridLayout>
#include <QGroupBox>
#include <QHBoxLayout>
#include <QLabel>
#include <QLineEdit>
#include <QPushButton>
#include <QRadioButton>
#include <QShowEvent>
#include <QVBoxLayout>

#include <algorithm>
#include <cmath>
#include <limits>

namespace MultiV2 {

namespace {

constexpr int32_t kUnitTenthMM = 32; // base unit of lengths
constexpr int32_t kUnitMetre = 36;
constexpr double kDensityPerStored = 1000.0; // kg/m3 per stored unit x 1000
// Stored density of a cleared measuring point, printed by DensityText as 999.80 kg/m3. WriteResult
// writes it and also compares with it, to see whether deleting changes anything.
constexpr int32_t kDensityOfCleared = 999800;
constexpr int kValueWidth = 130;

QString DensityText(int32_t aStored) { return QString::asprintf("%.2f kg/m3", aStored / kDensityPerStored); }

QLabel *ValueLabel(QWidget *parent, const char *name) {
    auto *l = new QLabel(parent);
    l->setObjectName(QString::fromLatin1(name));
    l->setTextFormat(Qt::PlainText);
    l->setMinimumWidth(kValueWidth);
    QFont f = l->font();
    f.setBold(true);
    l->setFont(f);
    return l;
}

QPushButton *Button(QWidget *parent, const QString &text, const char *name) {
    auto *b = new QPushButton(text, parent);
    b->setObjectName(QString::fromLatin1(name));
    return b;
}

// Rounded into the 32-bit range; 0 for what is not a number.
int32_t RoundedInt(double aValue) {
    // In the default rounding mode halves go to the even neighbour: 2.5 gives 2 and 3.5 gives 4.
    const double v = std::nearbyint(aValue);
    // This has to come before the clamp, which would let a NaN through to an undefined conversion.
    // Infinities give 0 here as well, while a finite value out of range stops at the limit: 3e9
    // becomes 2147483647.
    if (!std::isfinite(v))
        return 0;
    return int32_t(
        std::clamp(v, double(std::numeric_limits<int32_t>::min()), double(std::numeric_limits<int32_t>::max())));
}

int32_t ToBase(int32_t aValue, int32_t aUnitID) { return RoundedInt(ValToBaseUnit(aUnitID, aValue)); }

} // namespace

int32_t LocationHeightToBase(double aMetres) { return RoundedInt(ValToBaseUnit(kUnitMetre, aMetres)); }

double LocationHeightInMetres(int32_t aValue, int32_t aUnitID) {
    // Unit 0 is caught first, so an undefined height is not handed to ConvertUnit and the number
    // stored with it is ignored.
    return aUnitID == 0 ? 0.0 : ConvertUnit(aUnitID, kUnitMetre, aValue);
}

QString LocationHeightText(int32_t aValue, int32_t aUnitID) {
    // The unit decides, not the value: a 0 in unit 32 is a defined height and prints as 0.00, a 0
    // with unit 0 is undefined.
    if (aUnitID == 0)
        return LangText("nicht def.", "not def.");
    return QString::asprintf("%.2f ", LocationHeightInMetres(aValue, aUnitID)) + UnitIDToSymbol(kUnitMetre);
}

// Value and unit are copied together, so both heights end up in the same unit: with GOKUnit 0 and
// ROK 123400 in unit 32, GOK becomes 123400 in unit 32. The source must be non-zero, so a defined
// height of exactly 0 is not passed on. Two defined heights stay as they are. WriteResult does not
// apply this rule.
void ApplyLocationReferenceRule(TPbMDLParam &aWrite) {
    if (aWrite.GOKUnit == 0 && aWrite.ROK != 0) {
        aWrite.GOK = aWrite.ROK;
        aWrite.GOKUnit = aWrite.ROKUnit;
    } else if (aWrite.ROKUnit == 0 && aWrite.GOK != 0) {
        aWrite.ROK = aWrite.GOK;
        aWrite.ROKUnit = aWrite.GOKUnit;
    }
}

TLocationHPCDlgForm::TLocationHPCDlgForm(QWidget *owner) : TKVDialogForm(owner) {
    setObjectName(QStringLiteral("LocationHPCDlgForm"));
    // The value dialogs are children of this form and are deleted with it; they are reused for
    // each input.
    EditROKDlg = new TEditROKDlgForm(this);
    EditGOKDlg = new TEditGOKDlgForm(this);
    EditDensDlg = new TEditDensDlgForm(this);

    auto *outer = new QVBoxLayout(this);
    // Both radio buttons have the form as parent, which makes Qt treat them as one exclusive
    // group. Choosing delete therefore switches RadioData off, and its toggled handler greys the
    // data group.
    RadioData = new QRadioButton(LangText("&Messstellendaten neu eingeben", "Re-enter &measurement point data"), this);
    RadioData->setObjectName(QStringLiteral("RadioData"));
    outer->addWidget(RadioData);

    GroupData = new QGroupBox(this);
    GroupData->setObjectName(QStringLiteral("GroupData"));
    auto *grid = new QGridLayout(GroupData);
    auto *lblName = new QLabel(LangText("&Name:", "&Name:"), GroupData);
    EditName = new QLineEdit(GroupData);
    EditName->setObjectName(QStringLiteral("EditName"));
    EditName->setMaxLength(kLocationNameLength);
    lblName->setBuddy(EditName);
    grid->addWidget(lblName, 0, 0);
    grid->addWidget(EditName, 0, 1, 1, 2);
    LabelActROK = ValueLabel(GroupData, "LabelActROK");
    LabelActGOK = ValueLabel(GroupData, "LabelActGOK");
    LabelDensity = ValueLabel(GroupData, "LabelDensity");
    // "d&ensity": Alt+D belongs to deleting the data.
    BtnROK = Button(GroupData, LangText("&ROK ändern", "Change &ROK"), "BtnROK");
    BtnGOK = Button(GroupData, LangText("&GOK ändern", "Change &GOK"), "BtnGOK");
    BtnDensity = Button(GroupData, LangText("&Dichte ändern", "Change d&ensity"), "BtnDensity");
    grid->addWidget(new QLabel(LangText("Rohr-Oberkante (ROK):", "Top of casing (ROK):"), GroupData), 1, 0);
    grid->addWidget(LabelActROK, 1, 1);
    grid->addWidget(BtnROK, 1, 2);
    grid->addWidget(new QLabel(LangText("Gelände-Oberkante (GOK):", "Ground surface (GOK):"), GroupData), 2, 0);
    grid->addWidget(LabelActGOK, 2, 1);
    grid->addWidget(BtnGOK, 2, 2);
    grid->addWidget(new QLabel(LangText("Dichte des Grundwassers:", "Density of the groundwater:"), GroupData), 3, 0);
    grid->addWidget(LabelDensity, 3, 1);
    grid->addWidget(BtnDensity, 3, 2);
    grid->setColumnStretch(1, 1);
    outer->addWidget(GroupData);

    RadioDelete = new QRadioButton(LangText("Messstellendaten &löschen", "&Delete the measurement point data"), this);
    RadioDelete->setObjectName(QStringLiteral("RadioDelete"));
    outer->addWidget(RadioDelete);
    outer->addSpacing(8);

    auto *row = OkCancelButtons(this);
    // OkCancelButtons returns just the layout, so the buttons are fetched by object name; this has
    // to follow the call that creates them.
    BtnOK = findChild<QPushButton *>(QStringLiteral("BtnOK"));
    BtnCancel = findChild<QPushButton *>(QStringLiteral("BtnCancel"));
    outer->addLayout(row);

    connect(RadioData, &QRadioButton::toggled, this, [this](bool on) { GroupData->setEnabled(on); });
    connect(BtnROK, &QPushButton::clicked, this, [this] { InputROK(); });
    connect(BtnGOK, &QPushButton::clicked, this, [this] { InputGOK(); });
    connect(BtnDensity, &QPushButton::clicked, this, [this] { InputDensity(); });
}

// The dialog arrives here already preset, and the callers read its Value() after true. A
// replacement in OnValueDialog therefore has to leave its result in the dialog.
bool TLocationHPCDlgForm::Run(TKVEditValueDlgForm &aDialog) {
    return OnValueDialog ? OnValueDialog(aDialog) : aDialog.ShowModal() == mrOk;
}

void TLocationHPCDlgForm::showEvent(QShowEvent *e) {
    TKVDialogForm::showEvent(e);
    // A spontaneous show comes from the window system, for instance on restoring a minimised
    // window. Running FormShow then would overwrite the user's entries with READ.
    if (!e->spontaneous())
        FormShow();
}

void TLocationHPCDlgForm::FormShow() {
    RadioData->setChecked(true);
    GroupData->setEnabled(true);
    IsChanged = false;
    if (!fTarget)
        return;
    const TPbMDLParam &r = fTarget->READ;
    SetFittedTitle(this, LangText("Messstelle", "Measurement point") + QLatin1Char(' ') + r.Name);
    EditName->setText(r.Name.left(kLocationNameLength));
    LabelActGOK->setText(LocationHeightText(r.GOK, r.GOKUnit));
    LabelActROK->setText(LocationHeightText(r.ROK, r.ROKUnit));
    // A ground level can be entered once a top of casing is defined; InputROK enables the button
    // after an accepted entry.
    BtnGOK->setEnabled(r.ROKUnit != 0);
    LabelDensity->setText(DensityText(r.MediaDensity));
    TPbMDLParam &w = fTarget->WRITE;
    // The whole set is copied first, so that the fields this dialog does not edit keep their read
    // values; the converted heights then replace the copied ones.
    w = r;
    // The heights go on in the base unit of their unit; a height left
    // unchanged is then sent as it was read.
    w.ROK = ToBase(r.ROK, r.ROKUnit);
    w.GOK = ToBase(r.GOK, r.GOKUnit);
    w.ROKUnit = BaseUnitIDOf(r.ROKUnit);
    w.GOKUnit = BaseUnitIDOf(r.GOKUnit);
    EditName->setFocus();
}

bool TLocationHPCDlgForm::InputHeight(TKVEditValueDlgForm &aDialog, double aPreset, int32_t &aValue, int32_t &aUnitID,
                                      QLabel *aLabel) {
    aDialog.SetValue(aPreset);
    if (!Run(aDialog))
        return false;
    const double m = aDialog.Value();
    aLabel->setText(QString::asprintf("%.2f m", m));
    const int32_t v = LocationHeightToBase(m);
    // The old value and unit are references into WRITE, so they are compared before being
    // overwritten. Confirming 12.34 m over a stored 123400 in unit 32 is no change, but any entry
    // over an undefined height is one, even 0. The flag is not taken back if a later entry
    // restores the old height.
    if (v != aValue || aUnitID != kUnitTenthMM)
        IsChanged = true;
    aValue = v;
    aUnitID = kUnitTenthMM;
    return true;
}

void TLocationHPCDlgForm::InputROK() {
    if (!fTarget)
        return;
    TPbMDLParam &w = fTarget->WRITE;
    if (InputHeight(*EditROKDlg, LocationHeightInMetres(w.ROK, w.ROKUnit), w.ROK, w.ROKUnit, LabelActROK))
        BtnGOK->setEnabled(true);
}

void TLocationHPCDlgForm::InputGOK() {
    if (!fTarget)
        return;
    TPbMDLParam &w = fTarget->WRITE;
    // Without a ground level the top of casing is the likeliest start.
    const double preset =
        w.GOKUnit != 0 ? LocationHeightInMetres(w.GOK, w.GOKUnit) : LocationHeightInMetres(w.ROK, w.ROKUnit);
    InputHeight(*EditGOKDlg, preset, w.GOK, w.GOKUnit, LabelActGOK);
}

void TLocationHPCDlgForm::InputDensity() {
    if (!fTarget)
        return;
    TPbMDLParam &w = fTarget->WRITE;
    EditDensDlg->SetValue(w.MediaDensity / kDensityPerStored);
    if (!Run(*EditDensDlg))
        return;
    const int32_t v = StoredDensity(EditDensDlg->Value());
    if (v != w.MediaDensity)
        IsChanged = true;
    w.MediaDensity = v;
    // The label shows the density as stored, so the user sees the effect of the rounding and
    // limiting in StoredDensity.
    LabelDensity->setText(DensityText(v));
}

void TLocationHPCDlgForm::WriteResult() {
    if (!fTarget)
        return;
    TPbMDLParam &w = fTarget->WRITE;
    // A new name alone leaves IsChanged as it is; the heights and the density are already in WRITE
    // from the input methods.
    if (RadioData->isChecked()) {
        w.Name = EditName->text().left(kLocationNameLength);
        return;
    }
    // This must be evaluated before the fields are cleared below. Deleting a point with no heights
    // and the density of 999800 changes nothing, so the flag then keeps its earlier state.
    IsChanged = IsChanged || w.ROKUnit != 0 || w.GOKUnit != 0 || w.MediaDensity != kDensityOfCleared;
    w.Name.clear();
    w.ROK = w.GOK = 0;
    w.ROKUnit = w.GOKUnit = 0;
    w.ROKInBaseUnit = w.GOKInBaseUnit = 0;
    w.MediaDensity = kDensityOfCleared;
}

void TLocationHPCDlgForm::done(int r) {
    // WRITE is completed before the base class closes the dialog, so whoever resumes afterwards
    // finds the result in place. Without OK the name is not taken over, yet WRITE keeps the
    // heights and density accepted in the value dialogs.
    if (r == mrOk)
        WriteResult();
    TKVDialogForm::done(r);
}

QString SavedLocationText(int aChannel, const TPbMDLParam &w) {
    const auto height = [](const char *aName, int32_t aValue, int32_t aUnitID) {
        if (aUnitID == 0)
            return QString::fromLatin1(aName) + QStringLiteral(" n.def. ");
        return QString::fromLatin1(aName) + QString::asprintf(" = %.2fm ", LocationHeightInMetres(aValue, aUnitID));
    };
    // The channel fills %1 first; the three texts then go in with a single call, so a
    // measuring-point name that itself contains something like %3 is not taken for a placeholder.
    return LangText("Sondeneinstellungen Kanal %1 gespeichert [%2, %3, %4]",
                    "Probe settings channel %1 saved [%2, %3, %4]")
        .arg(aChannel)
        .arg(w.Name, height("GND", w.GOK, w.GOKUnit), height("TOC", w.ROK, w.ROKUnit));
}

} // namespace MultiV2
