/*
 * Edits the display unit and decimals of the pressure/level and temperature channels and keeps
 * them in the registry. The values live in four members, with the controls as a temporary copy:
 * FormShow goes from registry to members to controls, and Accept goes back the same way after OK.
 * Units are held as unit IDs and converted to list positions only at the controls. The button row
 * built here also serves the table options dialog.
 */
#include "programs/pellam/OptionsValDlg.h"

#include "base/KVLocalization.h"
#include "base/KVSetOfPrb.h"
#include "platform/KVRegistry.h"
#include "programs/pellam/OptionsEnv.h"

#include <QComboBox>
#include <QGridLayout>
#include <QLabel>
#include <QPushButton>
#include <QSpinBox>
#include <QVBoxLayout>

namespace Pellam {

namespace {
constexpr int kMaxComma = 100;

// Leaves v untouched when the value is missing or is not a DWord, which is how the defaults set
// beforehand survive.
void ReadInt(kvplatform::TKVRegistry &reg, const char *name, int32_t &v) {
    const QString n = QString::fromLatin1(name);
    if (reg.ValueExists(n) && reg.GetDataType(n) == kvplatform::TRegDataType::DWord)
        v = reg.ReadInteger(n);
}

// Offers the units of one sensor and selects the given one. The list position is looked up per
// sensor, so the same sensor ID must be used when Accept converts it back.
void FillUnits(QComboBox *box, int32_t sensorID, int32_t unitID) {
    QStringList list;
    FillUnitList(sensorID, list);
    box->clear();
    box->addItems(list);
    const int i = UnitIDToUnitListIndex(sensorID, unitID);
    // An ID whose position lies outside the list selects the first unit. Accepting the dialog then
    // stores that first unit in place of the unknown one.
    box->setCurrentIndex(i >= 0 && i < box->count() ? i : 0);
}
} // namespace

// The results 1 and 2 are a contract with the Execute methods, which treat 1 as acceptance and
// everything else as cancel.
void AddOkCancelRow(TKVDialogForm *aDialog, QVBoxLayout *aOuter) {
    auto *buttons = new QHBoxLayout;
    buttons->addStretch();
    auto *ok = aDialog->AddResultButton(QStringLiteral("OK"), 1, QStringLiteral("btnOK"));
    ok->setDefault(true);
    buttons->addWidget(ok);
    buttons->addWidget(aDialog->AddResultButton(LangText("Abbruch", "Cancel"), 2, QStringLiteral("btnCancel")));
    aOuter->addLayout(buttons);
}

// Creates empty unit boxes; their entries and all values arrive with FormShow.
TOptionsValDlgForm::TOptionsValDlgForm(QWidget *owner) : TKVDialogForm(owner) {
    setObjectName(QStringLiteral("OptionsValDlg"));
    setWindowTitle(LangText("Messwerte", "Measured values"));
    auto *outer = new QVBoxLayout(this);
    auto *grid = new QGridLayout;
    grid->addWidget(new QLabel(LangText("Einheiten", "Units")), 0, 1);
    grid->addWidget(new QLabel(LangText("Auflösung", "Resolution")), 0, 2);
    UnitBoxPrs = new QComboBox(this);
    UnitBoxPrs->setObjectName(QStringLiteral("UnitBoxPrs"));
    UnitBoxTmp = new QComboBox(this);
    UnitBoxTmp->setObjectName(QStringLiteral("UnitBoxTmp"));
    EditPrsComma = new QSpinBox(this);
    EditPrsComma->setObjectName(QStringLiteral("EditPrsComma"));
    EditTmpComma = new QSpinBox(this);
    EditTmpComma->setObjectName(QStringLiteral("EditTmpComma"));
    auto *labelPrs = new QLabel(LangText("&Druck / Pegel", "&Pressure / level"));
    labelPrs->setBuddy(UnitBoxPrs);
    auto *labelTmp = new QLabel(LangText("&Temperatur", "&Temperature"));
    labelTmp->setBuddy(UnitBoxTmp);
    grid->addWidget(labelPrs, 1, 0);
    grid->addWidget(UnitBoxPrs, 1, 1);
    grid->addWidget(labelTmp, 2, 0);
    grid->addWidget(UnitBoxTmp, 2, 1);
    for (QSpinBox *e : {EditPrsComma, EditTmpComma}) {
        e->setRange(0, kMaxComma);
        e->setSuffix(LangText(" Stellen", " digits"));
    }
    grid->addWidget(EditPrsComma, 1, 2);
    grid->addWidget(EditTmpComma, 2, 2);
    // Attaching the grid to the dialog's layout also gives the labels created without a parent
    // their owner.
    outer->addLayout(grid);
    AddOkCancelRow(this, outer);
}

// Changes only the members. The controls follow when FormShow copies them over.
void TOptionsValDlgForm::SetDefaults() {
    UnitPrs = kDefUnitPrs;
    UnitTmp = kDefUnitTmp;
    CommaPrs = kDefComma;
    CommaTmp = kDefComma;
}

// Stored numbers are taken over unchecked; FillUnits and the spin box ranges bring them into
// bounds when they are shown.
void TOptionsValDlgForm::LoadFromRegistry() {
    SetDefaults();
    kvplatform::TKVRegistry reg(kvplatform::HKEY_CURRENT_USER, kvplatform::KEY_ALL_ACCESS);
    if (!reg.OpenKey(QString::fromLatin1(kPellamKey), true))
        return;
    ReadInt(reg, "ViewUnitPrs", UnitPrs);
    ReadInt(reg, "ViewUnitTmp", UnitTmp);
    ReadInt(reg, "ViewCommaPrs", CommaPrs);
    ReadInt(reg, "ViewCommaTmp", CommaTmp);
}

// Writes the members, not the controls, so Accept must have copied the controls first.
void TOptionsValDlgForm::SaveToRegistry() const {
    kvplatform::TKVRegistry reg(kvplatform::HKEY_CURRENT_USER, kvplatform::KEY_ALL_ACCESS);
    if (!reg.OpenKey(QString::fromLatin1(kPellamKey), true))
        return;
    reg.WriteInteger(QStringLiteral("ViewUnitPrs"), UnitPrs);
    reg.WriteInteger(QStringLiteral("ViewUnitTmp"), UnitTmp);
    reg.WriteInteger(QStringLiteral("ViewCommaPrs"), CommaPrs);
    reg.WriteInteger(QStringLiteral("ViewCommaTmp"), CommaTmp);
}

// Loading has to come first, since the members it sets select the units and fill the digit fields.
void TOptionsValDlgForm::FormShow() {
    LoadFromRegistry();
    FillUnits(UnitBoxPrs, kSensorIdLevel, UnitPrs);
    FillUnits(UnitBoxTmp, kSensorIdTemp, UnitTmp);
    EditPrsComma->setValue(CommaPrs);
    EditTmpComma->setValue(CommaTmp);
    UnitBoxPrs->setFocus();
}

// An empty box reports index -1, which is raised to 0 before the cast; uint8_t would otherwise
// turn it into 255.
void TOptionsValDlgForm::Accept() {
    UnitPrs = UnitListIndexToUnitID(kSensorIdLevel, uint8_t(std::max(0, UnitBoxPrs->currentIndex())));
    UnitTmp = UnitListIndexToUnitID(kSensorIdTemp, uint8_t(std::max(0, UnitBoxTmp->currentIndex())));
    CommaPrs = EditPrsComma->value();
    CommaTmp = EditTmpComma->value();
    SaveToRegistry();
}

// After a cancel the members still hold the values loaded by FormShow, so nothing has to be
// restored.
int TOptionsValDlgForm::Execute() {
    FormShow();
    const int r = ShowModal();
    if (r == 1)
        Accept();
    return r;
}

} // namespace Pellam
