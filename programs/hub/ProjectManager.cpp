/*
 * Shows the list of projects and keeps three things in step: env_.ProjectList, the rows on screen
 * and the stored settings. Execute fills the rows from a fresh read of the settings and then
 * enters the modal loop. The button handlers change the list item and the row of the same index,
 * then write the list back. The entry form is shared between New and Edit: a handler loads its
 * public fields, runs it, and takes the fields over when the result is mrOk. Row number and list
 * index must stay equal, so both sides have to change in the same handler.
 */
#include "programs/hub/ProjectManager.h"

#include "base/KVEnv.h"
#include "base/KVLocalization.h"
#include "base/KVMessageBox.h"
#include "programs/hub/HtmlList.h"
#include "programs/hub/ProjectItem.h"
#include "programs/hub/Projects.h"
#include "programs/hub/Utility.h"

#include <QHBoxLayout>
#include <QLabel>
#include <QListWidget>
#include <QPushButton>
#include <QVBoxLayout>

namespace ManagerNG {

namespace {
const auto L = HubText;
} // namespace

// Both references are kept for the life of the form, so the environment and the item form must
// outlive it.
TProjectManagerForm::TProjectManagerForm(TKVEnv &aEnv, TProjectItemForm &aItemForm, QWidget *aOwner)
    : TKVDialogForm(aOwner), env_(aEnv), item_(aItemForm) {
    setObjectName(QStringLiteral("ProjectManagerForm"));
    setWindowTitle(L("Projektverwaltung", "Project Manager"));
    auto *outer = new QHBoxLayout(this);
    auto *left = new QVBoxLayout;
    outer->addLayout(left, 1);
    PrjListBox = new QListWidget(this);
    PrjListBox->setObjectName(QStringLiteral("PrjListBox"));
    PrjListBox->setItemDelegate(new THtmlItemDelegate(PrjListBox));
    PrjListBox->setMinimumSize(460, 300);
    auto *label = new QLabel(L("&Projekte", "&Projects"), this);
    label->setBuddy(PrjListBox);
    left->addWidget(label);
    left->addWidget(PrjListBox, 1);

    auto *right = new QVBoxLayout;
    outer->addLayout(right);
    right->addSpacing(label->sizeHint().height());
    BtnNewProject = new QPushButton(L("&Neu", "&New"), this);
    BtnNewProject->setObjectName(QStringLiteral("BtnNewProject"));
    BtnEditProject = new QPushButton(L("&Bearbeiten", "&Edit"), this);
    BtnEditProject->setObjectName(QStringLiteral("BtnEditProject"));
    BtnProjectDelete = new QPushButton(L("&Löschen", "&Delete"), this);
    BtnProjectDelete->setObjectName(QStringLiteral("BtnProjectDelete"));
    BtnOK = AddResultButton(L("Schließen", "Close"), mrOk, QStringLiteral("BtnOK"));
    for (QPushButton *b : {BtnNewProject, BtnEditProject, BtnProjectDelete}) {
        // Push buttons in a dialog are auto-default, so Enter in the list could otherwise start
        // one of these actions.
        b->setAutoDefault(false);
        right->addWidget(b);
    }
    right->addStretch();
    right->addWidget(BtnOK);

    connect(BtnNewProject, &QPushButton::clicked, this, &TProjectManagerForm::BtnNewProjectClick);
    connect(BtnEditProject, &QPushButton::clicked, this, &TProjectManagerForm::BtnEditProjectClick);
    connect(BtnProjectDelete, &QPushButton::clicked, this, &TProjectManagerForm::BtnProjectDeleteClick);
    connect(PrjListBox, &QListWidget::currentRowChanged, this, [this] { updateButtons(); });
    connect(PrjListBox, &QListWidget::itemDoubleClicked, this, [this] { BtnEditProjectClick(); });
}

void TProjectManagerForm::updateButtons() {
    const bool any = PrjListBox->currentRow() >= 0;
    BtnEditProject->setEnabled(any);
    BtnProjectDelete->setEnabled(any);
}

void TProjectManagerForm::FormShow() {
    PrjListBox->clear();
    env_.ReadProjectListFromRegistry();
    for (int i = 0; i < env_.ProjectList.Count(); ++i)
        PrjListBox->addItem(ProjectListText(*env_.ProjectList.Get(i)));
    // On the first showing the current row is -1 from the start and no change is signalled;
    // without this call Edit and Delete would stay enabled on no selection.
    updateButtons();
}

void TProjectManagerForm::BtnNewProjectClick() {
    item_.prjName.clear();
    // The default project's folder comes first, the general data folder stands in when it is not
    // set. DataFolder gets the same value, as the folder below which one of the project's name is
    // proposed.
    item_.prjPath = env_.DefaultProject.sPath.isEmpty() ? env_.sPathData : env_.DefaultProject.sPath;
    item_.DataFolder = item_.prjPath;
    item_.prjInfo.clear();
    if (item_.Execute() != mrOk)
        return;
    TKVEnvProjectListItem p{item_.prjName, WithTrailingSlash(item_.prjPath), item_.prjInfo};
    env_.ProjectList.Add(p);
    PrjListBox->addItem(ProjectListText(p));
    // Making the new row current also enables Edit and Delete, through currentRowChanged.
    PrjListBox->setCurrentRow(PrjListBox->count() - 1);
    env_.WriteProjectListToRegistry();
}

void TProjectManagerForm::BtnEditProjectClick() {
    const int row = PrjListBox->currentRow();
    TKVEnvProjectListItem *p = env_.ProjectList.Get(row);
    if (row < 0 || !p)
        return;
    // p points into the list and is written through after the dialog, so nothing may add or remove
    // list items while the dialog is open.
    item_.prjName = p->sName;
    item_.prjPath = p->sPath;
    item_.prjInfo = p->sInfo;
    // An edited project already has its folder; for an empty data folder ProposedProjectPath
    // returns an empty text.
    item_.DataFolder.clear();
    if (item_.Execute() != mrOk)
        return;
    // The active project keeps its folder until it is opened again.
    p->sName = item_.prjName;
    p->sPath = WithTrailingSlash(item_.prjPath);
    p->sInfo = item_.prjInfo;
    PrjListBox->item(row)->setText(ProjectListText(*p));
    env_.WriteProjectListToRegistry();
}

void TProjectManagerForm::BtnProjectDeleteClick() {
    const int row = PrjListBox->currentRow();
    const TKVEnvProjectListItem *p = env_.ProjectList.Get(row);
    if (row < 0 || !p)
        return;
    if (HubMessage(TextDeleteProjectQuestion(), mtConfirmation, {mbYes, mbNo, mbCancel}) != mrYes)
        return;
    // Asked after the user's Yes, so the default and the active project also get the question
    // first and then the refusal.
    switch (CanDeleteProject(*p, env_.ActiveProject)) {
    case TProjectDelete::IsDefault: HubMessage(TextDefaultProjectNotDeleted(), mtError, {mbOK}); return;
    case TProjectDelete::IsActive: HubMessage(TextActiveProjectNotDeleted(), mtError, {mbOK}); return;
    case TProjectDelete::Allowed: break;
    }
    // p must not be used from here on. takeItem hands the row over to the caller, hence the
    // delete; the list item and its row go together to keep the indexes equal.
    env_.ProjectList.Delete(row);
    delete PrjListBox->takeItem(row);
    env_.WriteProjectListToRegistry();
}

int TProjectManagerForm::Execute() {
    FormShow();
    return RunModal(this);
}

} // namespace ManagerNG
