#pragma once
// The handheld-transfer program's settings dialog: deleting the data read
// from the handheld, and the folder a handheld is mounted on where the
// desktop shows it only as a folder.

#include "programs/handheld/OptionsEnv.h"

#include "base/KVDialogForm.h"

class QCheckBox;
class QLabel;
class QLineEdit;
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
    QLabel *LabelFolder, *LabelFolderNote;
    QLineEdit *EditFolder;
    QPushButton *BtnBrowse;
    QPushButton *BtnOK, *BtnCancel;
};

} // namespace Android
