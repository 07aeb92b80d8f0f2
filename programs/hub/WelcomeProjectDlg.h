#pragma once
// The welcome project dialog: open the last project, another one of the
// list, or manage the projects. Shown at start and from the menu.

#include "base/KVDialogForm.h"
#include "base/KVEnv.h"

class QCheckBox;
class QLabel;
class QPushButton;

namespace ManagerNG {

class THtmlComboBox;
class TProjectManagerForm;

// Modal results of the two open buttons.
inline constexpr int kResultOpenSelected = 5;
inline constexpr int kResultOpenLast = 6;

class TWelcomeProjectDlg : public TKVDialogForm {
public:
    TWelcomeProjectDlg(TKVEnv &aEnv, TProjectManagerForm *aManager, QWidget *aOwner = nullptr);

    QLabel *LabelActiveProject;
    THtmlComboBox *ComboBoxProjects;
    QPushButton *BtnOpen, *BtnOpenLast, *BtnProjectManager, *BtnCancel;
    QCheckBox *CheckBoxShowOnStart;
    // The project chosen (the dialog's result).
    TKVEnvProjectListItem SelectedPrj;

    void FormShow();
    void LoadLastActiveProject();
    void LoadProjectList();
    void ComboBoxProjectsChange();
    void BtnProjectManagerClick();
    void FormClose(int aResult);
    int Execute();

private:
    TKVEnv &env_;
    TProjectManagerForm *manager_;
};

} // namespace ManagerNG
