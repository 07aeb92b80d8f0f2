#pragma once
// Name, unit text, measuring range, decimals and datum use of an analog
// input. OK writes into the sensor given (pSensor); Cancel changes nothing.

#include "base/KVDialogForm.h"

class QCheckBox;
class QLineEdit;
class QPushButton;
class QSpinBox;
class TKVEdit;
class TSensor;

namespace Probe {

class TOptionsSenAIDlgForm : public TKVDialogForm {
public:
    explicit TOptionsSenAIDlgForm(QWidget *owner = nullptr);

    TSensor *pSensor = nullptr;
    bool bSaveAvailable = false;

    // What showing does: the controls from the sensor's active sets.
    void Prepare();
    // What OK does: the controls into the sensor's sets.
    void Apply();

    QLineEdit *EditAlias, *EditAliasUnit;
    TKVEdit *EditRangeMin, *EditRangeMax;
    QSpinBox *EditComma;
    QCheckBox *CheckBoxAbstich, *CheckBoxSave;
    QPushButton *BtnOK, *BtnCancel;

protected:
    void showEvent(QShowEvent *e) override;

private:
    void AbstichClicked();
};

} // namespace Probe
