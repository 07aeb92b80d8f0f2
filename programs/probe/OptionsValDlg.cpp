/*
 * Keeps a display unit and a number of decimals for each measured quantity and lets the user edit
 * them. The values live in plain fields; the controls are a working copy, filled from the fields
 * when the dialog is shown and copied back on OK. Loading and saving touch only the fields. Four
 * accessors return fields and controls as arrays in the order of kViewQuantity, so that one loop
 * index addresses the same quantity everywhere.
 */
#include "programs/probe/OptionsValDlg.h"

#include "base/KVDecl_MDLV2.h"
#include "base/KVLocalization.h"
#include "base/KVMessageBox.h"
#include "base/KVRegValues.h"
#include "platform/KVRegistry.h"
#include "programs/probe/OptionsEnv.h"
#include "views/KVDialogButtons.h"

#include <QComboBox>
#include <QGridLayout>
#include <QLabel>
#include <QPushButton>
#include <QShowEvent>
#include <QSpinBox>
#include <QVBoxLayout>

namespace Probe {

using namespace kvplatform;

// The row order must match kQuantityCaption, Units, Commas, Boxes and Edits. Unit ranges include
// both ends: 32 to 43 gives twelve entries, and the default 36 is at position 4. Redox and voltage
// input share the range 145 to 149 but start from different defaults.
const std::array<TViewQuantity, kViewQuantities> kViewQuantity{{
    {"ViewUnitPrs", "ViewCommaPrs", 32, 43, 36, 2},
    {"ViewUnitTmp", "ViewCommaTmp", 48, 59, 51, 2},
    {"ViewUnitCnd", "ViewCommaCnd", 64, 68, 67, 0},
    {"ViewUnitPhv", "ViewCommaPhv", 80, 83, 83, 2},
    {"ViewUnitRdx", "ViewCommaRdx", 145, 149, 145, 0},
    {"ViewUnitAmp", "ViewCommaAmp", 152, 155, 153, 2},
    {"ViewUnitVlt", "ViewCommaVlt", 145, 149, 148, 2},
}};

// The position in this list is the only link back to the unit id, so no id in the range may be
// left out, even if its symbol were empty.
QStringList ViewUnitList(const TViewQuantity &aQuantity) {
    QStringList l;
    for (int id = aQuantity.firstUnit; id <= aQuantity.lastUnit; ++id)
        l << UnitIDToSymbol(id);
    return l;
}

namespace {

const TKVTextPairs kPairs{
    {"Anzeigeoptionen", "Display options"},
    {"Einheit", "Unit"},
    {"Nachkommastellen", "Decimals"},
    {"Druck / Pegel", "Pressure / level"},
    {"Temperatur", "Temperature"},
    {"Leitfähigkeit", "Conductivity"},
    {"pH-Wert", "pH value"},
    {"Redox", "Redox"},
    {"Stromeingang", "Current input"},
    {"Spannungseingang", "Voltage input"},
};

// Indexed in the order of kViewQuantity. The entries are UTF-8 because of the umlaut, hence
// fromUtf8 in the constructor.
const char *const kQuantityCaption[kViewQuantities] = {"Druck / Pegel", "Temperatur",   "Leitfähigkeit",   "pH-Wert",
                                                       "Redox",         "Stromeingang", "Spannungseingang"};

} // namespace

TOptionsValDlgForm::TOptionsValDlgForm(QWidget *owner) : TKVDialogForm(owner) {
    setObjectName(QStringLiteral("OptionsValDlgForm"));
    setWindowTitle(QStringLiteral("Anzeigeoptionen"));
    auto box = [this](const char *name) {
        auto *b = new QComboBox(this);
        b->setObjectName(QString::fromLatin1(name));
        return b;
    };
    auto edit = [this](const char *name) {
        auto *e = new QSpinBox(this);
        e->setObjectName(QString::fromLatin1(name));
        e->setRange(0, 9);
        return e;
    };
    UnitBoxPrs = box("UnitBoxPrs");
    UnitBoxTmp = box("UnitBoxTmp");
    UnitBoxCnd = box("UnitBoxCnd");
    UnitBoxPhv = box("UnitBoxPhv");
    UnitBoxRdx = box("UnitBoxRdx");
    UnitboxAmp = box("UnitboxAmp");
    UnitboxVlt = box("UnitboxVlt");
    EditPrsComma = edit("EditPrsComma");
    EditTmpComma = edit("EditTmpComma");
    EditCndComma = edit("EditCndComma");
    EditPhvComma = edit("EditPhvComma");
    EditRdxComma = edit("EditRdxComma");
    EditAmpComma = edit("EditAmpComma");
    EditVltComma = edit("EditVltComma");

    auto *grid = new QGridLayout;
    grid->addWidget(new QLabel(QStringLiteral("Einheit"), this), 0, 1);
    grid->addWidget(new QLabel(QStringLiteral("Nachkommastellen"), this), 0, 2);
    // The accessors copy the pointers, so they may be called only after all boxes and edits have
    // been created.
    const auto boxes = Boxes();
    const auto edits = Edits();
    for (int i = 0; i < kViewQuantities; ++i) {
        grid->addWidget(new QLabel(QString::fromUtf8(kQuantityCaption[i]), this), i + 1, 0);
        grid->addWidget(boxes[size_t(i)], i + 1, 1);
        grid->addWidget(edits[size_t(i)], i + 1, 2);
    }
    auto *outer = new QVBoxLayout(this);
    outer->addLayout(grid);
    QPushButton *ok, *cancel;
    outer->addLayout(OkCancelRow(this, ok, cancel));
    // Gives the unit and decimals fields their first values; they have no initialisers. The combo
    // boxes stay empty until the dialog is shown.
    SetDefaults();
}

std::array<uint8_t *, kViewQuantities> TOptionsValDlgForm::Units() {
    return {&UnitPrs, &UnitTmp, &UnitCnd, &UnitPhV, &UnitRdx, &UnitAmp, &UnitVlt};
}

std::array<int32_t *, kViewQuantities> TOptionsValDlgForm::Commas() {
    return {&CommaPrs, &CommaTmp, &CommaCnd, &CommaPhV, &CommaRdx, &CommaAmp, &CommaVlt};
}

std::array<QComboBox *, kViewQuantities> TOptionsValDlgForm::Boxes() const {
    return {UnitBoxPrs, UnitBoxTmp, UnitBoxCnd, UnitBoxPhv, UnitBoxRdx, UnitboxAmp, UnitboxVlt};
}

std::array<QSpinBox *, kViewQuantities> TOptionsValDlgForm::Edits() const {
    return {EditPrsComma, EditTmpComma, EditCndComma, EditPhvComma, EditRdxComma, EditAmpComma, EditVltComma};
}

// Sets the fields only. The controls follow at the next showing.
void TOptionsValDlgForm::SetDefaults() {
    const auto units = Units();
    const auto commas = Commas();
    for (size_t i = 0; i < kViewQuantities; ++i) {
        *units[i] = kViewQuantity[i].defaultUnit;
        *commas[i] = kViewQuantity[i].defaultComma;
    }
}

void TOptionsValDlgForm::LoadFromRegistry() {
    SetDefaults();
    TKVRegistry reg(HKEY_CURRENT_USER, KEY_READ);
    if (!reg.OpenKeyReadOnly(QString::fromLatin1(kProbeKey)))
        return;
    const auto units = Units();
    const auto commas = Commas();
    for (size_t i = 0; i < kViewQuantities; ++i) {
        // -1 lies outside each unit range, so an absent value fails the check below and the
        // default stays. For temperature (48 to 59), a stored 50 is taken, while 60 leaves 51 in
        // place.
        int32_t unit = -1;
        ReadRegInt(reg, kViewQuantity[i].unitValue, unit);
        // A unit outside the quantity's list would select no entry and be
        // saved back as the list's first unit: keep the default instead.
        if (unit >= kViewQuantity[i].firstUnit && unit <= kViewQuantity[i].lastUnit)
            *units[i] = uint8_t(unit);
        // Reads straight into the field, which already holds the default in case the value is
        // absent.
        ReadRegInt(reg, kViewQuantity[i].commaValue, *commas[i]);
    }
}

// Writes the fields, not the controls, so done has to copy the controls over first. Throws if the
// key cannot be opened.
void TOptionsValDlgForm::SaveToRegistry() const {
    TKVRegistry reg(HKEY_CURRENT_USER, KEY_ALL_ACCESS);
    if (!reg.OpenKey(QString::fromLatin1(kProbeKey), true))
        throw ERegistryException("the program key cannot be opened");
    // The accessors are not const because they hand out pointers to writable fields. The cast is
    // for reading only.
    const auto units = const_cast<TOptionsValDlgForm *>(this)->Units();
    const auto commas = const_cast<TOptionsValDlgForm *>(this)->Commas();
    for (size_t i = 0; i < kViewQuantities; ++i) {
        reg.WriteInteger(QString::fromLatin1(kViewQuantity[i].unitValue), *units[i]);
        reg.WriteInteger(QString::fromLatin1(kViewQuantity[i].commaValue), *commas[i]);
    }
}

// Several sensor ids share one quantity: 16, 17 and 32 use the pressure decimals, 224 and 225
// those of the current input. The answer comes from the fields, so edits in an open dialog count
// only after OK.
int32_t TOptionsValDlgForm::DecimalsOfSensorID(int32_t aSensorID) const {
    switch (aSensorID) {
    case 16:
    case 17:
    case 32: return CommaPrs;
    case 48: return CommaTmp;
    case 64: return CommaCnd;
    case 80: return CommaPhV;
    case 96: return CommaRdx;
    case 224:
    case 225: return CommaAmp;
    case 232: return CommaVlt;
    default: return 0;
    }
}

void TOptionsValDlgForm::showEvent(QShowEvent *e) {
    if (!e->spontaneous()) {
        TranslateForm(this);
        LoadFromRegistry();
        const auto units = Units();
        const auto commas = Commas();
        const auto boxes = Boxes();
        const auto edits = Edits();
        for (size_t i = 0; i < kViewQuantities; ++i) {
            // Without clearing, each further showing would append the units again.
            boxes[i]->clear();
            boxes[i]->addItems(ViewUnitList(kViewQuantity[i]));
            // Turns the unit id into a list position: temperature unit 51 less the first unit 48
            // selects position 3. LoadFromRegistry has made sure that the id lies within the list.
            boxes[i]->setCurrentIndex(*units[i] - kViewQuantity[i].firstUnit);
            edits[i]->setValue(*commas[i]);
        }
        UnitBoxPrs->setFocus();
    }
    TKVDialogForm::showEvent(e);
}

void TOptionsValDlgForm::done(int r) {
    if (r == mrOk) {
        const auto units = Units();
        const auto commas = Commas();
        const auto boxes = Boxes();
        const auto edits = Edits();
        // The reverse of showEvent: position 3 of the temperature list becomes unit 48 + 3 = 51,
        // and no selection counts as position 0. The fields are set before saving, so the new
        // choice holds for the running program even when the registry refuses it. After Cancel the
        // fields keep what was loaded at showing.
        for (size_t i = 0; i < kViewQuantities; ++i) {
            *units[i] = uint8_t(kViewQuantity[i].firstUnit + std::max(0, boxes[i]->currentIndex()));
            *commas[i] = edits[i]->value();
        }
        SaveError = RegistryRefusal([this] { SaveToRegistry(); });
    }
    TKVDialogForm::done(r);
}

} // namespace Probe
