#pragma once
// Question whether an existing file is to be overwritten.

#include "base/KVDialogForm.h"

class QLabel;
class QPushButton;

class TKVWarnOverwriteDlgForm : public TKVDialogForm {
public:
    explicit TKVWarnOverwriteDlgForm(QWidget *owner = nullptr);
    void SetPath(const QString &path);
    QLabel *LabelPath;
    QPushButton *BtnYes;
    QPushButton *BtnAll;
    QPushButton *BtnNo;
    QPushButton *BtnCancel;

protected:
    void showEvent(QShowEvent *e) override;
};
