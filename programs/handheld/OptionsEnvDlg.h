#pragma once
// The handheld-transfer program's settings dialog: the one option a user
// may change, deleting the data read from the handheld.

#include "programs/handheld/OptionsEnv.h"

#include "base/KVDialogForm.h"

class QCheckBox;
class QLabel;
class QPushButton;

namespace Android {

class TOptionsEnvDlgForm : public TKVDialogForm {
public:
    explicit TOptionsEnvDlgForm(QWidget *aParent = nullptr);
    void SetData(const TOptionsEnv &AOptions);
    void GetData(TOptionsEnv &AOptions) const;
    void Translate();

    QCheckBox *CheckBoxDelete;
    QLabel *LabelNote1, *LabelNote2;
    QPushButton *BtnOK, *BtnCancel;
};

} // namespace Android
