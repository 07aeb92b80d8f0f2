#pragma once
// Input of the zero value for the normalisation of a sensor.

#include "base/KVDialogForm.h"

class QLabel;
class QPushButton;
class TKVEdit;

QString TextInvalidInput();
// Whether the text of a number field holds a number to take: an emptied
// field (or a lone sign or separator) does not.
bool NumberInputGiven(const QString &text);

class TKVEditRELBoxForm : public TKVDialogForm {
public:
    explicit TKVEditRELBoxForm(QWidget *owner = nullptr);
    QLabel *LabelPrompt;
    QLabel *LabelZero;
    TKVEdit *EditREL;
    QLabel *LabelUnit;
    QPushButton *BtnOK;
    QPushButton *BtnCancel;

private:
    void OnOK();
};
