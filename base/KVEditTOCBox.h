#pragma once
// Input of the measured depth from the top of casing to the water surface.

#include "base/KVDialogForm.h"

class QLabel;
class QPushButton;
class TKVEdit;

class TKVEditTOCBoxForm : public TKVDialogForm {
public:
    explicit TKVEditTOCBoxForm(QWidget *owner = nullptr);
    QLabel *LabelMeasure;
    QLabel *LabelDistance;
    TKVEdit *EditTOC;
    QLabel *LabelUnit;
    QPushButton *BtnOK;
    QPushButton *BtnCancel;

protected:
    void showEvent(QShowEvent *e) override;

private:
    void OnOK();
};
