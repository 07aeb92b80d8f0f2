/*
 * Edits the name, note and folder of one project in a modal dialog. The caller sets the project
 * fields and DataFolder before Execute, which fills the widgets, runs the dialog and copies name
 * and note back on OK. The folder has no edit field: prjPath itself changes while the dialog is
 * open, by typing a new project's name or by picking a directory. It can thus differ after a
 * cancel too, so the fields count only when Execute returns mrOk.
 */
#include "programs/hub/ProjectItem.h"

#include "base/KVLocalization.h"
#include "base/KVMessageBox.h"
#include "programs/hub/Projects.h"
#include "programs/hub/Utility.h"

#include <QDir>
#include <QFileDialog>
#include <QFileInfo>
#include <QFormLayout>
#include <QHBoxLayout>
#include <QLabel>
#include <QLineEdit>
#include <QPushButton>
#include <QVBoxLayout>

namespace ManagerNG {

namespace {
const auto L = HubText;
} // namespace

TProjectItemForm::TProjectItemForm(QWidget *aOwner) : TKVDialogForm(aOwner) {
    setObjectName(QStringLiteral("ProjectItemForm"));
    auto *outer = new QVBoxLayout(this);
    auto *form = new QFormLayout;
    outer->addLayout(form);
    EditProjectName = new QLineEdit(this);
    EditProjectName->setObjectName(QStringLiteral("EditProjectName"));
    EditProjectName->setMinimumWidth(420);
    EditProjectInfo = new QLineEdit(this);
    EditProjectInfo->setObjectName(QStringLiteral("EditProjectInfo"));
    auto *nameLabel = new QLabel(L("&Projektname", "&Project name"), this);
    nameLabel->setBuddy(EditProjectName);
    auto *infoLabel = new QLabel(L("&Notiz/Information", "&Note/information"), this);
    infoLabel->setBuddy(EditProjectInfo);
    form->addRow(nameLabel, EditProjectName);
    form->addRow(infoLabel, EditProjectInfo);

    LabelProjectPath = new QLabel(this);
    LabelProjectPath->setObjectName(QStringLiteral("LabelProjectPath"));
    // Plain text keeps a folder name that looks like markup from being rendered as such.
    LabelProjectPath->setTextFormat(Qt::PlainText);
    LabelProjectPath->setWordWrap(true);
    LabelProjectPath->setFrameShape(QFrame::StyledPanel);
    // Leaves room for a path wrapped onto two lines: a font height of 16 gives 40 pixels.
    LabelProjectPath->setMinimumHeight(fontMetrics().height() * 2 + 8);
    BtnSelectPath = new QPushButton(L("Verzeichnis &wählen/anlegen", "&Select/create directory"), this);
    BtnSelectPath->setObjectName(QStringLiteral("BtnSelectPath"));
    auto *pathLabel = new QLabel(L("Speicherort der &Messdaten", "&Location of the measurement data"), this);
    // The label's shortcut goes to the button, as the path itself is only displayed and cannot be
    // edited.
    pathLabel->setBuddy(BtnSelectPath);
    outer->addWidget(pathLabel);
    auto *pathRow = new QHBoxLayout;
    pathRow->addWidget(LabelProjectPath, 1);
    pathRow->addWidget(BtnSelectPath, 0, Qt::AlignTop);
    outer->addLayout(pathRow);

    outer->addLayout(HubOkCancelRow(this, BtnOK, BtnCancel));

    connect(BtnSelectPath, &QPushButton::clicked, this, &TProjectItemForm::BtnSelectPathClick);
    // textEdited reports typing only, so the setText in FormShow does not trigger a folder
    // proposal.
    connect(EditProjectName, &QLineEdit::textEdited, this, &TProjectItemForm::nameChanged);
}

// An empty name marks a new project. An existing one counts as having its folder chosen, so
// renaming it leaves prjPath alone. Both flags are set anew on each run, so nothing carries over
// from an earlier one.
void TProjectItemForm::FormShow() {
    isNew_ = prjName.isEmpty();
    pathChosen_ = !isNew_;
    setWindowTitle(isNew_ ? L("Neues Projekt anlegen", "Create new project") : L("Projekt bearbeiten", "Edit project"));
    EditProjectName->setText(prjName);
    EditProjectInfo->setText(prjInfo);
    showPath();
    EditProjectName->setFocus();
}

void TProjectItemForm::nameChanged() {
    // A new project gets a folder of its own below the data folder, named
    // after it, until the user picks one; a name that cannot be a folder
    // name leaves no folder chosen.
    if (pathChosen_ || DataFolder.isEmpty())
        return;
    // The proposal follows each edit of the name; the directory is made sure of only at OK, in
    // FormCloseQuery.
    prjPath = ProposedProjectPath(DataFolder, EditProjectName->text());
    showPath();
}

void TProjectItemForm::showPath() {
    LabelProjectPath->setText(prjPath.isEmpty() ? L("(kein Verzeichnis gewählt)", "(no directory selected)")
                                                : QDir::toNativeSeparators(prjPath));
}

void TProjectItemForm::BtnSelectPathClick() {
    QString chosen;
    if (OnSelectFolder)
        chosen = OnSelectFolder(prjPath);
    else
        chosen = QFileDialog::getExistingDirectory(this, L("Verzeichnis wählen", "Select directory"), prjPath,
                                                   QFileDialog::ShowDirsOnly);
    // An empty result means the selection was cancelled: the path stays, and a new project's
    // folder goes on following its name.
    if (chosen.isEmpty())
        return;
    prjPath = WithTrailingSlash(chosen);
    // From here on nameChanged leaves the path alone, even if the name is edited again.
    pathChosen_ = true;
    showPath();
}

// Decides whether OK may close the dialog. The directory comes last, so none is created while the
// name or the folder is still missing. A name of blanks only counts as empty.
bool TProjectItemForm::FormCloseQuery() {
    if (EditProjectName->text().trimmed().isEmpty()) {
        HubMessage(TextProjectNameEmpty(), mtError, {mbOK});
        return false;
    }
    if (prjPath.isEmpty()) {
        HubMessage(TextNoProjectFolder(), mtError, {mbOK});
        return false;
    }
    // An existing directory is accepted as it is; creation is tried only when there is none.
    if (!QFileInfo(prjPath).isDir() && !UtilForceDirectories(prjPath)) {
        HubMessage(L("Das Verzeichnis kann nicht angelegt werden:\r\n", "The directory cannot be created:\r\n") +
                       QDir::toNativeSeparators(prjPath),
                   mtError, {mbOK});
        return false;
    }
    return true;
}

// Returning without the base call keeps the dialog open with its input, so the user can correct
// it. Other results skip the checks, so cancelling works with empty fields too.
void TProjectItemForm::done(int aResult) {
    if (aResult == mrOk && !FormCloseQuery())
        return;
    TKVDialogForm::done(aResult);
}

// Name and note are taken over only on OK; after a cancel both still hold what the caller set.
void TProjectItemForm::FormClose(int aResult) {
    if (aResult != mrOk)
        return;
    prjName = EditProjectName->text();
    prjInfo = EditProjectInfo->text();
}

// FormShow must come first, since it sets the flags that nameChanged relies on while the dialog
// runs.
int TProjectItemForm::Execute() {
    FormShow();
    const int result = RunModal(this);
    FormClose(result);
    return result;
}

} // namespace ManagerNG
