#pragma once
// Name, display unit and decimals of one sensor, optionally saved into the
// probe.

#include "base/KVDialogForm.h"

#include <cstdint>

class QCheckBox;
class QComboBox;
class QLineEdit;
class QSpinBox;

namespace Pellam {

class TOptionsSenDlgForm : public TKVDialogForm {
public:
    TOptionsSenDlgForm(QWidget *owner = nullptr);

    uint8_t fSensorID = 0;
    uint8_t fUnitID = 0;
    bool bSaveAvailable = false;

    QLineEdit *EditAlias;
    QComboBox *ComboBoxUnit;
    QSpinBox *EditComma; // with its up-down buttons
    QCheckBox *CheckSave;

    int Execute();
    void FormShow();
    void FormCloseOK();
};

} // namespace Pellam
