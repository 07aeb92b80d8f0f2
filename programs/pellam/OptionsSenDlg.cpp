/*
 * Lets the user set the name, unit and resolution of one sensor. The caller provides fSensorID,
 * fUnitID and bSaveAvailable before Execute; FormShow turns the unit ID into a place in the
 * sensor's unit list, and FormCloseOK turns the chosen place back after OK. Execute does not fill
 * or read the name and the digits: they stay in their edit fields.
 */
#include "programs/pellam/OptionsSenDlg.h"

#include "base/KVDecl_MDLV2.h"
#include "base/KVLocalization.h"
#include "base/KVMessageBox.h"
#include "base/KVSetOfPrb.h"
#include "programs/pellam/DlgTools.h"
#include "programs/pellam/OptionsValDlg.h"

#include <QCheckBox>
#include <QComboBox>
#include <QGridLayout>
#include <QLabel>
#include <QLineEdit>
#include <QSpinBox>
#include <QVBoxLayout>

namespace Pellam {

TOptionsSenDlgForm::TOptionsSenDlgForm(QWidget *owner) : TKVDialogForm(owner) {
    setObjectName(QStringLiteral("OptionsSenDlg"));
    auto *outer = new QVBoxLayout(this);
    auto *grid = new QGridLayout;
    EditAlias = new QLineEdit(this);
    EditAlias->setObjectName(QStringLiteral("EditAlias"));
    EditAlias->setMaxLength(16);
    ComboBoxUnit = new QComboBox(this);
    ComboBoxUnit->setObjectName(QStringLiteral("ComboBoxUnit"));
    EditComma = new QSpinBox(this);
    EditComma->setObjectName(QStringLiteral("EditComma"));
    EditComma->setRange(0, 6);
    AddFormRows(
        this, grid,
        {{"&Name", "&Name", EditAlias}, {"&Einheit", "&Unit", ComboBoxUnit}, {"&Auflösung", "&Resolution", EditComma}});
    grid->addWidget(new QLabel(LangText("Stellen", "digits"), this), 2, 2);
    outer->addLayout(grid);
    CheckSave = new QCheckBox(LangText("Einstellungen in &Sonde speichern", "Save settings in &probe"), this);
    CheckSave->setObjectName(QStringLiteral("CheckSave"));
    outer->addWidget(CheckSave);
    outer->addStretch();
    AddOkCancelRow(this, outer);
    setFixedWidth(320);
}

int TOptionsSenDlgForm::Execute() {
    FormShow();
    const int r = ShowModal();
    if (r == mrOk)
        FormCloseOK();
    return r;
}

void TOptionsSenDlgForm::FormShow() {
    QStringList units;
    FillUnitList(fSensorID, units);
    ComboBoxUnit->clear();
    ComboBoxUnit->addItems(units);
    const int i = UnitIDToUnitListIndex(fSensorID, fUnitID);
    // A unit that is not in this sensor's list shows as the first entry, and OK then stores that
    // first unit in fUnitID.
    ComboBoxUnit->setCurrentIndex(i >= 0 && i < ComboBoxUnit->count() ? i : 0);
    setWindowTitle(LangText("Einstellungen", "Settings") + QLatin1Char(' ') + SensorIDToName(fSensorID));
    CheckSave->setVisible(bSaveAvailable);
    // Cleared at each showing, so a tick from an earlier call cannot carry over, even while the
    // box is hidden.
    CheckSave->setChecked(false);
    // The 20 pixels more make room for the check box.
    setFixedHeight(bSaveAvailable ? 190 : 170);
    ComboBoxUnit->setFocus();
}

void TOptionsSenDlgForm::FormCloseOK() {
    // The index counts only within the list of fSensorID, so that field must not change while the
    // dialog is open. With nothing selected, -1 is raised to 0 before the cast, which would
    // otherwise make it 255.
    fUnitID = uint8_t(UnitListIndexToUnitID(fSensorID, uint8_t(std::max(0, ComboBoxUnit->currentIndex()))));
}

} // namespace Pellam
