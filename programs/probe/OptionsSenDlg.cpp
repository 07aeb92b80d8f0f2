/*
 * Edits unit, name and decimals of one sensor without touching the sensor itself: values pass
 * through public fields and widgets. Prepare builds the unit list for fSensorID and selects
 * fUnitID, and on mrOk TakeUnit turns the chosen entry back into fUnitID. Prepare leaves EditAlias
 * and EditComma alone, so the caller must fill them for each sensor.
 */
#include "programs/probe/OptionsSenDlg.h"

#include "base/KVDecl_MDLV2.h"
#include "base/KVLocalization.h"
#include "base/KVMessageBox.h"
#include "base/KVSetOfPrb.h"
#include "views/KVDialogButtons.h"

#include <QCheckBox>
#include <QComboBox>
#include <QFormLayout>
#include <QLineEdit>
#include <QPushButton>
#include <QShowEvent>
#include <QSpinBox>
#include <QVBoxLayout>

namespace Probe {

namespace {
constexpr int kMaxAlias = 16;
constexpr int kMaxDecimals = 7;
const TKVTextPairs kPairs{
    {"Einstellungen", "Settings"},
    {"&Einheit", "&Unit"},
    {"&Name", "&Name"},
    {"Nach&kommastellen", "&Decimals"},
    {"Einstellungen in der &Sonde speichern", "Save the settings in the &probe"},
    {"Abbruch", "Cancel"},
};
} // namespace

TOptionsSenDlgForm::TOptionsSenDlgForm(QWidget *owner) : TKVDialogForm(owner) {
    setObjectName(QStringLiteral("OptionsSenDlgForm"));
    setWindowTitle(QStringLiteral("Einstellungen"));
    auto *outer = new QVBoxLayout(this);
    auto *form = new QFormLayout;
    ComboBoxUnit = new QComboBox(this);
    ComboBoxUnit->setObjectName(QStringLiteral("ComboBoxUnit"));
    EditAlias = new QLineEdit(this);
    EditAlias->setObjectName(QStringLiteral("EditAlias"));
    EditAlias->setMaxLength(kMaxAlias);
    EditComma = new QSpinBox(this);
    EditComma->setObjectName(QStringLiteral("EditComma"));
    EditComma->setRange(0, kMaxDecimals);
    form->addRow(QStringLiteral("&Einheit"), ComboBoxUnit);
    form->addRow(QStringLiteral("&Name"), EditAlias);
    form->addRow(QStringLiteral("Nach&kommastellen"), EditComma);
    outer->addLayout(form);
    CheckSave = new QCheckBox(QStringLiteral("Einstellungen in der &Sonde speichern"), this);
    CheckSave->setObjectName(QStringLiteral("CheckSave"));
    outer->addWidget(CheckSave);
    outer->addLayout(OkCancelRow(this, BtnOK, BtnCancel));
    setMinimumWidth(300);
    // After any other result fUnitID keeps the value the caller gave.
    connect(this, &QDialog::finished, this, [this](int r) {
        if (r == mrOk)
            TakeUnit();
    });
}

void TOptionsSenDlgForm::Prepare() {
    TranslateForm(this);
    QStringList units;
    FillUnitList(fSensorID, units);
    // The dialog can be used for several sensors in turn, so the units of the previous one must go
    // first.
    ComboBoxUnit->clear();
    ComboBoxUnit->addItems(units);
    ComboBoxUnit->setCurrentIndex(UnitIDToUnitListIndex(fSensorID, fUnitID));
    setWindowTitle(LangText("Einstellungen", "Settings") + QLatin1Char(' ') + SensorIDToName(fSensorID));
    CheckSave->setVisible(bSaveAvailable);
    // Saving starts unchecked on each call, even when it is offered.
    CheckSave->setChecked(false);
    adjustSize();
}

// An empty list leaves fUnitID as it was, and a missing selection counts as entry 0. A repeated
// call gives the same result, because the list and its selection are not changed.
void TOptionsSenDlgForm::TakeUnit() {
    if (ComboBoxUnit->count() > 0)
        fUnitID = uint8_t(UnitListIndexToUnitID(fSensorID, uint8_t(std::max(0, ComboBoxUnit->currentIndex()))));
}

void TOptionsSenDlgForm::showEvent(QShowEvent *e) {
    TKVDialogForm::showEvent(e);
    ComboBoxUnit->setFocus();
}

} // namespace Probe
