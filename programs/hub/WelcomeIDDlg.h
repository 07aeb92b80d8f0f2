#pragma once
// The user dialog: the two-character user ID under which actions are
// logged, and the user's name.

#include "base/KVDialogForm.h"

class QCheckBox;
class QLineEdit;
class QPushButton;

namespace ManagerNG {

class TWelcomeIDDlg : public TKVDialogForm {
public:
    explicit TWelcomeIDDlg(QWidget *aOwner = nullptr);

    QLineEdit *EditID, *EditUserName;
    QCheckBox *CheckBoxShowOnStart;
    QPushButton *BtnOK;

    // OK and Yes need an ID of exactly two characters; false keeps the
    // dialog open after the error box.
    bool FormCloseQuery(int aResult);
    int Execute();

    void done(int aResult) override;
};

} // namespace ManagerNG
