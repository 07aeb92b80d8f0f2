#pragma once
// The hub's settings dialog: the port of probes connected directly and
// whether files are validated before use.

#include "base/KVDialogForm.h"

class QCheckBox;
class QComboBox;
class QPushButton;

namespace ManagerNG {

class TOptionsEnv;

class TOptionsEnvDlgForm : public TKVDialogForm {
public:
    explicit TOptionsEnvDlgForm(QWidget *aOwner = nullptr);

    QComboBox *ComboBoxComPB;
    QCheckBox *CheckValidate;
    QPushButton *BtnOK, *BtnCancel;

    void SetData(const TOptionsEnv &aOpt);
    void GetData(TOptionsEnv &aOpt) const;
    int Execute();
};

} // namespace ManagerNG
