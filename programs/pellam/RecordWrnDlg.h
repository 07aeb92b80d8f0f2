#pragma once
// Confirmation of a new recording: what the wizard put into the target's
// programming data set.

#include "base/KVDialogForm.h"

class QLabel;
class QPushButton;
class TKVTarget;

namespace Pellam {

class TRecordWrnDlgForm : public TKVDialogForm {
public:
    TRecordWrnDlgForm(QWidget *owner = nullptr);

    QLabel *LabelRecName, *LabelProject, *LabelName, *LabelROK, *LabelGOK, *LabelCtrl, *LabelStart, *LabelStop,
        *LabelV7x;
    QPushButton *BtnPrev, *BtnCancel, *BtnOK;

    // Fills the labels from aTarget.WRITE.
    void FormShow(const TKVTarget &aTarget);
};

} // namespace Pellam
