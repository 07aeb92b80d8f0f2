#pragma once
// Unit, name and decimals of one ordinary sensor. The caller sets fSensorID,
// fUnitID, bSaveAvailable, the alias and the decimals, shows the dialog and
// reads fUnitID, EditAlias and EditComma after OK.

#include "base/KVDialogForm.h"

#include <cstdint>

class QCheckBox;
class QComboBox;
class QLineEdit;
class QPushButton;
class QSpinBox;

namespace Probe {

class TOptionsSenDlgForm : public TKVDialogForm {
public:
    explicit TOptionsSenDlgForm(QWidget *owner = nullptr);

    uint8_t fSensorID = 0;
    uint8_t fUnitID = 0;
    bool bSaveAvailable = false;

    // What showing does: the unit list of fSensorID with fUnitID selected,
    // the caption, the save box offered with bSaveAvailable.
    void Prepare();
    // What OK does: fUnitID from the chosen list entry.
    void TakeUnit();

    QComboBox *ComboBoxUnit;
    QLineEdit *EditAlias;
    QSpinBox *EditComma;
    QCheckBox *CheckSave;
    QPushButton *BtnOK, *BtnCancel;

protected:
    void showEvent(QShowEvent *e) override;
};

} // namespace Probe
