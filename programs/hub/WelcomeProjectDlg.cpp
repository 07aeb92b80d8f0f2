/*
 * Offers the last active project and a list of the others, and hands back the chosen one in
 * SelectedPrj. Execute drives the sequence: FormShow fills label and list, RunModal waits, and
 * FormClose turns the modal result into a project. The combo box and env_.ProjectList share their
 * indexes, so both must be refilled together. The enabled state of BtnOpenLast also decides which
 * button Enter triggers.
 */
#include "programs/hub/WelcomeProjectDlg.h"

#include "base/KVLocalization.h"
#include "base/KVMessageBox.h"
#include "programs/hub/HtmlList.h"
#include "programs/hub/ProjectManager.h"
#include "programs/hub/Projects.h"
#include "programs/hub/Utility.h"

#include <QCheckBox>
#include <QGroupBox>
#include <QHBoxLayout>
#include <QLabel>
#include <QPushButton>
#include <QVBoxLayout>

namespace ManagerNG {

namespace {
const auto L = HubText;
} // namespace

TWelcomeProjectDlg::TWelcomeProjectDlg(TKVEnv &aEnv, TProjectManagerForm *aManager, QWidget *aOwner)
    : TKVDialogForm(aOwner), env_(aEnv), manager_(aManager) {
    setObjectName(QStringLiteral("WelcomeProjectDlg"));
    setWindowTitle(L("Projekt öffnen", "Open project"));
    auto *outer = new QVBoxLayout(this);

    auto *last = new QGroupBox(L("Letztes Projekt", "Last project"), this);
    auto *lastRow = new QHBoxLayout(last);
    LabelActiveProject = new QLabel(last);
    LabelActiveProject->setObjectName(QStringLiteral("LabelActiveProject"));
    LabelActiveProject->setTextFormat(Qt::RichText);
    LabelActiveProject->setMinimumWidth(420);
    // Room for three text lines is reserved at once, because the label gets its text only later,
    // in LoadLastActiveProject.
    LabelActiveProject->setMinimumHeight(fontMetrics().height() * 3 + 6);
    BtnOpenLast = AddResultButton(L("Letztes Projekt ö&ffnen", "Open &last project"), kResultOpenLast,
                                  QStringLiteral("BtnOpenLast"));
    lastRow->addWidget(LabelActiveProject, 1);
    lastRow->addWidget(BtnOpenLast, 0, Qt::AlignVCenter);
    outer->addWidget(last);

    auto *other = new QGroupBox(L("Andere Projekte", "Other projects"), this);
    auto *otherRow = new QHBoxLayout(other);
    ComboBoxProjects = new THtmlComboBox(other);
    ComboBoxProjects->setObjectName(QStringLiteral("ComboBoxProjects"));
    BtnOpen = AddResultButton(L("Gewähltes Projekt &öffnen", "&Open selected project"), kResultOpenSelected,
                              QStringLiteral("BtnOpen"));
    otherRow->addWidget(ComboBoxProjects, 1);
    otherRow->addWidget(BtnOpen, 0, Qt::AlignVCenter);
    outer->addWidget(other);

    auto *bottom = new QHBoxLayout;
    CheckBoxShowOnStart = new QCheckBox(L("Beim Programmstart &anzeigen", "&Show at program startup"), this);
    CheckBoxShowOnStart->setObjectName(QStringLiteral("CheckBoxShowOnStart"));
    BtnProjectManager = new QPushButton(L("Projekte &verwalten", "Manage &projects"), this);
    BtnProjectManager->setObjectName(QStringLiteral("BtnProjectManager"));
    // Push buttons in a dialog are auto-default unless told otherwise. With that left on, this one
    // would take over Enter as soon as it had the focus.
    BtnProjectManager->setAutoDefault(false);
    BtnCancel = AddResultButton(L("Abbrechen", "Cancel"), mrCancel, QStringLiteral("BtnCancel"));
    bottom->addWidget(CheckBoxShowOnStart);
    bottom->addStretch();
    bottom->addWidget(BtnProjectManager);
    bottom->addWidget(BtnCancel);
    outer->addLayout(bottom);

    connect(ComboBoxProjects, &QComboBox::currentIndexChanged, this, &TWelcomeProjectDlg::ComboBoxProjectsChange);
    connect(BtnProjectManager, &QPushButton::clicked, this, &TWelcomeProjectDlg::BtnProjectManagerClick);
}

void TWelcomeProjectDlg::FormShow() {
    // This has to come before LoadProjectList, which ends in ComboBoxProjectsChange; that method
    // looks at BtnOpenLast to decide whether BtnOpen becomes the default button.
    LoadLastActiveProject();
    LoadProjectList();
    // The arrow keys go through the projects at once; Enter opens the last one.
    ComboBoxProjects->setFocus();
}

void TWelcomeProjectDlg::LoadLastActiveProject() {
    LabelActiveProject->clear();
    // On success the label shows env_.ActiveProject, the same entry that FormClose copies for
    // kResultOpenLast. Otherwise the button is disabled, so that result cannot be chosen by a
    // click.
    if (ReadStoredActiveProject(env_)) {
        LabelActiveProject->setText(ProjectListText(env_.ActiveProject));
        BtnOpenLast->setEnabled(true);
        BtnOpenLast->setDefault(true);
    } else {
        LabelActiveProject->setText(NoProjectLoadedText());
        BtnOpenLast->setEnabled(false);
    }
}

void TWelcomeProjectDlg::LoadProjectList() {
    // Clearing and adding items moves the current index and would call ComboBoxProjectsChange on a
    // half-filled list. The signals stay blocked for the whole method, and the handler is called
    // once by hand at the end.
    const QSignalBlocker block(ComboBoxProjects);
    ComboBoxProjects->clear();
    env_.ReadProjectListFromRegistry();
    // Items go in without sorting or skipping, so combo index i is entry i of env_.ProjectList.
    // FormClose depends on this.
    for (int i = 0; i < env_.ProjectList.Count(); ++i)
        ComboBoxProjects->addItem(ProjectListText(*env_.ProjectList.Get(i)));
    ComboBoxProjects->setCurrentIndex(env_.ProjectList.Count() > 0 ? 0 : -1);
    ComboBoxProjectsChange();
}

// BtnOpen becomes the default only when there is no last project to open. With no stored project
// and three list entries, index 0 is selected, BtnOpen is enabled and Enter opens that entry; with
// an empty list the index is -1 and BtnOpen is disabled.
void TWelcomeProjectDlg::ComboBoxProjectsChange() {
    BtnOpen->setEnabled(ComboBoxProjects->currentIndex() >= 0);
    if (!BtnOpenLast->isEnabled() && BtnOpen->isEnabled())
        BtnOpen->setDefault(true);
}

void TWelcomeProjectDlg::BtnProjectManagerClick() {
    if (manager_)
        manager_->Execute();
    // The manager may have changed the list, so it is read again. The selection returns to the
    // first entry.
    LoadProjectList();
}

// Results other than the two open buttons leave SelectedPrj as it was, so a caller has to look at
// the result of Execute before using it.
void TWelcomeProjectDlg::FormClose(int aResult) {
    if (aResult == kResultOpenLast)
        SelectedPrj = env_.ActiveProject;
    else if (aResult == kResultOpenSelected) {
        if (const TKVEnvProjectListItem *p = env_.ProjectList.Get(ComboBoxProjects->currentIndex()))
            SelectedPrj = *p;
    }
}

int TWelcomeProjectDlg::Execute() {
    FormShow();
    const int result = RunModal(this);
    // The modal loop has ended but the widgets still exist, so the combo box can still be asked
    // for its index.
    FormClose(result);
    return result;
}

} // namespace ManagerNG
