#pragma once
// The project manager: the list of projects with New, Edit and Delete.
// Deleting takes a project off the list only; its folder and data stay.

#include "base/KVDialogForm.h"

class QListWidget;
class QPushButton;
class TKVEnv;

namespace ManagerNG {

class TProjectItemForm;

class TProjectManagerForm : public TKVDialogForm {
public:
    TProjectManagerForm(TKVEnv &aEnv, TProjectItemForm &aItemForm, QWidget *aOwner = nullptr);

    QListWidget *PrjListBox;
    QPushButton *BtnNewProject, *BtnEditProject, *BtnProjectDelete, *BtnOK;

    void FormShow();
    void BtnNewProjectClick();
    void BtnEditProjectClick();
    void BtnProjectDeleteClick();
    int Execute();

private:
    void updateButtons();
    TKVEnv &env_;
    TProjectItemForm &item_;
};

} // namespace ManagerNG
