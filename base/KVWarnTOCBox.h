#pragma once
// Note shown before the rest water level (datum reference) is entered.

#include "base/KVDialogForm.h"

class QLabel;
class QPushButton;

class TKVWarnTOCBoxForm : public TKVDialogForm {
public:
    explicit TKVWarnTOCBoxForm(QWidget *owner = nullptr);
    QLabel *Label1;
    QLabel *Label2;
    QLabel *LabelNote;
    QLabel *Label3;
    QPushButton *BtnEnter;
    QPushButton *BtnCancel;
};
