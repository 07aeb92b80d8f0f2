#pragma once
// The project item dialog: name, note and data folder of one project, for
// a new project or an edited one.

#include "base/KVDialogForm.h"

#include <QString>
#include <functional>

class QLabel;
class QLineEdit;
class QPushButton;

namespace ManagerNG {

class TProjectItemForm : public TKVDialogForm {
public:
    explicit TProjectItemForm(QWidget *aOwner = nullptr);

    QString prjName, prjPath, prjInfo;
    // The data folder: a new project is proposed a folder of its name below it.
    QString DataFolder;

    QLineEdit *EditProjectName, *EditProjectInfo;
    QLabel *LabelProjectPath;
    QPushButton *BtnSelectPath, *BtnOK, *BtnCancel;

    // Chooses a folder, starting at the given one; empty when cancelled. A
    // folder dialog unless replaced (tests).
    std::function<QString(const QString &aStart)> OnSelectFolder;

    void FormShow();
    void BtnSelectPathClick();
    // The checks before OK closes the dialog; false keeps it open.
    bool FormCloseQuery();
    void FormClose(int aResult);
    // FormShow, the modal loop, FormClose; the modal result.
    int Execute();

    void done(int aResult) override;

private:
    void nameChanged();
    void showPath();
    bool pathChosen_ = false; // the user picked the folder: it no longer follows the name
    bool isNew_ = false;
};

} // namespace ManagerNG
