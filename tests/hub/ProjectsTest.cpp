// The project dialogs and their logic: names checked before a folder is
// built from them, texts escaped in the rich lists, the project manager's
// new, edit and delete against the settings, and the welcome dialog.

#include "programs/hub/Projects.h"
#include "programs/hub/HtmlList.h"
#include "programs/hub/ProjectItem.h"
#include "programs/hub/ProjectManager.h"
#include "programs/hub/Utility.h"
#include "programs/hub/WelcomeProjectDlg.h"

#include "base/KVEnv.h"
#include "base/KVLocalization.h"
#include "platform/KVRegistry.h"
#include "tests/common/TestEnv.h"
#include "tests/hub/HubTestFiles.h"

#include <QCheckBox>
#include <QDir>
#include <QLabel>
#include <QLineEdit>
#include <QListWidget>
#include <QPushButton>
#include <QTemporaryDir>
#include <gtest/gtest.h>

using namespace ManagerNG;

namespace {

// Tests the project logic from plain functions up to whole dialogs. Names, proposed paths, list
// texts and the right to delete are checked by direct calls. For the dialogs, the Projects fixture
// prepares a data folder and an environment in memory, and Answers plays the user: a test assigns
// Dialog or Message and then calls a button's method or Execute(). Results are looked up in the
// list in memory, in the settings and on disk, because a change may reach one of them and miss
// another.
QString storedString(const QString &aKey, const QString &aValue) {
    kvplatform::TKVRegistry reg(kvplatform::HKEY_CURRENT_USER, kvplatform::KEY_READ);
    if (!reg.OpenKeyReadOnly(aKey) || !reg.ValueExists(aValue))
        return QStringLiteral("<missing>");
    return reg.ReadString(aValue);
}

// A negative index gives the key of the active project, any other an entry of the list: -1 ends in
// _ACTIVE, 2 in _2.
QString projectKey(int aIndex) {
    return QString::fromLatin1(kvenv::kProjectKey) +
           (aIndex < 0 ? QStringLiteral("_ACTIVE") : QStringLiteral("_%1").arg(aIndex));
}

// Answers every dialog and message box of the hub for one test; messages
// are collected with their type.
struct Answers {
    // Empty until a test sets it; a dialog shown before that is cancelled.
    std::function<int(QDialog *)> Dialog;
    QStringList Messages;
    // Yes by default, so a question does not stop an action unless the test wants it to.
    std::function<int(const QString &)> Message = [](const QString &) { return mrYes; };
    Answers() {
        SetModalRunner([this](QDialog *d) { return Dialog ? Dialog(d) : mrCancel; });
        SetMessageRunner([this](const QString &t, TMsgDlgType) {
            Messages << t;
            return Message(t);
        });
    }
    // Takes the lambdas out while the members they use still exist.
    ~Answers() {
        SetModalRunner({});
        SetMessageRunner({});
    }
};

using hubtest::click;

class Projects : public ::testing::Test {
protected:
    void SetUp() override {
        // The trailing slash is part of the value: tests append a name directly, as in data +
        // "p1/".
        data = home.path("data/");
        QDir().mkpath(data);
        env.sPathData = data;
        // Set in memory only. The welcome test relies on the settings holding no active project at
        // its start.
        env.DefaultProject = {QString::fromLatin1(kDefaultProjectName), data, QString()};
        env.ActiveProject = env.DefaultProject;
    }
    // Declared first, so it is made before env and answers and destroyed after them.
    limnoro::test::IsolatedHome home;
    QString data;
    TKVEnv env;
    Answers answers;
};

} // namespace

// Two functions must agree on each name: a usable one has no problem text and gets a path, any
// other has a problem and an empty path. Spaces and umlauts are accepted within a name; blank
// names, the two dot names, separators of either kind and control characters are not.
TEST(ProjectNames, CheckedBeforeAFolderIsBuiltFromThem) {
    struct Case {
        const char *Name;
        bool Usable;
    } cases[] = {
        {"Brunnen Nord", true},
        {"Messkampagne 2026", true},
        {"Grundwasser-Süd", true},
        {"", false},
        {"   ", false},
        {".", false},
        {"..", false},
        {"../etc", false},
        {"a/b", false},
        {"a\\b", false},
        {"line\nbreak", false},
        {"tab\there", false},
    };
    for (const Case &c : cases) {
        const QString name = QString::fromUtf8(c.Name);
        EXPECT_EQ(ProjectFolderNameProblem(name).isEmpty(), c.Usable) << c.Name;
        const QString proposed = ProposedProjectPath(QStringLiteral("/data/"), name);
        EXPECT_EQ(proposed, c.Usable ? QStringLiteral("/data/") + name + QStringLiteral("/") : QString()) << c.Name;
    }
    // The limit lies between 255 characters, still accepted, and 256.
    EXPECT_FALSE(ProjectFolderNameProblem(QString(256, QLatin1Char('x'))).isEmpty());
    EXPECT_TRUE(ProjectFolderNameProblem(QString(255, QLatin1Char('x'))).isEmpty());
    // A data folder without its final slash gives the same form of path.
    EXPECT_EQ(ProposedProjectPath(QStringLiteral("/data"), QStringLiteral("P")), QStringLiteral("/data/P/"));
}

// Goes to HTML and back. The first check alone would also pass if the note were dropped, so the
// second asks for each character as typed.
TEST(ProjectNames, ListTextShowsNameAndNoteAsTypedNeverAsMarkup) {
    const TKVEnvProjectListItem p{QStringLiteral("<b>A&B</b>"), QStringLiteral("/data/x<y/"),
                                  QStringLiteral("<img src=x>")};
    const QString html = ProjectListText(p);
    EXPECT_FALSE(html.contains(QStringLiteral("<img")));
    EXPECT_EQ(HtmlToPlain(html), QStringLiteral("<b>A&B</b>\n/data/x<y/\n<img src=x>"));
}

// A project is known by name and folder together, and a trailing slash does not count: A in /a is
// the active A in /a/. The default project is refused even while another one is active.
TEST(ProjectNames, DefaultAndActiveProjectStayInTheList) {
    const TKVEnvProjectListItem def{QStringLiteral("default"), QStringLiteral("/d/"), QString()};
    const TKVEnvProjectListItem a{QStringLiteral("A"), QStringLiteral("/a/"), QString()};
    const TKVEnvProjectListItem b{QStringLiteral("B"), QStringLiteral("/b/"), QString()};
    EXPECT_EQ(CanDeleteProject(def, a), TProjectDelete::IsDefault);
    EXPECT_EQ(CanDeleteProject(a, a), TProjectDelete::IsActive);
    EXPECT_EQ(CanDeleteProject({QStringLiteral("A"), QStringLiteral("/a"), QString()}, a), TProjectDelete::IsActive);
    EXPECT_EQ(CanDeleteProject(b, a), TProjectDelete::Allowed);
    // Same name, other folder: another project.
    EXPECT_EQ(CanDeleteProject({QStringLiteral("A"), QStringLiteral("/other/"), QString()}, a),
              TProjectDelete::Allowed);
}

// One long run in which each step builds on the last. Row 0 is the default project, row 1 Brunnen
// Nord, later Brunnen West, and row 2 Süd. A step put in between would shift the rows and key
// numbers used further down.
TEST_F(Projects, ManagerCreatesRenamesAndDeletesInTheSettings) {
    TProjectItemForm item;
    TProjectManagerForm manager(env, item);
    manager.FormShow();
    // An empty list holds the default project.
    ASSERT_EQ(manager.PrjListBox->count(), 1);
    EXPECT_FALSE(manager.BtnEditProject->isEnabled());

    // New: the folder follows the typed name below the data folder and is
    // created on OK.
    answers.Dialog = [&](QDialog *d) {
        // The manager shows the item form it was given, which is why the answers can work on item
        // directly.
        EXPECT_EQ(d, &item);
        EXPECT_EQ(item.windowTitle(), LangText("Neues Projekt anlegen", "Create new project"));
        item.EditProjectName->setText(QStringLiteral("Brunnen Nord"));
        // Qt sends textEdited only for typing, not for setText(). The dialog derives the folder on
        // that signal, so the test sends it by hand.
        item.EditProjectName->textEdited(item.EditProjectName->text());
        item.EditProjectInfo->setText(QStringLiteral("Pegel <1>"));
        return click(d, "BtnOK");
    };
    manager.BtnNewProjectClick();
    ASSERT_EQ(env.ProjectList.Count(), 2);
    EXPECT_EQ(env.ProjectList.Get(1)->sPath, data + "Brunnen Nord/");
    EXPECT_TRUE(QDir(data + "Brunnen Nord").exists());
    EXPECT_EQ(storedString(projectKey(1), "Name"), "Brunnen Nord");
    EXPECT_EQ(storedString(projectKey(1), "Path"), data + "Brunnen Nord/");
    EXPECT_EQ(storedString(projectKey(1), "Info"), "Pegel <1>");
    EXPECT_EQ(HtmlToPlain(manager.PrjListBox->item(1)->text()),
              "Brunnen Nord\n" + QDir::toNativeSeparators(data + "Brunnen Nord/") + "\nPegel <1>");

    // A folder picked without a trailing separator is stored with one.
    QTemporaryDir picked;
    answers.Dialog = [&](QDialog *d) {
        // Stands in the place of the folder chooser.
        item.OnSelectFolder = [&](const QString &) { return picked.path(); };
        item.BtnSelectPath->click();
        // Set without textEdited, so no proposed path replaces the folder just picked.
        item.EditProjectName->setText(QStringLiteral("Süd"));
        return click(d, "BtnOK");
    };
    manager.BtnNewProjectClick();
    ASSERT_EQ(env.ProjectList.Count(), 3);
    EXPECT_EQ(storedString(projectKey(2), "Path"), picked.path() + "/");

    // Rename the active project: the list changes, the project in use not.
    env.ActiveProject = *env.ProjectList.Get(1);
    manager.PrjListBox->setCurrentRow(1);
    answers.Dialog = [&](QDialog *d) {
        EXPECT_EQ(item.windowTitle(), LangText("Projekt bearbeiten", "Edit project"));
        EXPECT_EQ(item.EditProjectName->text(), "Brunnen Nord");
        item.EditProjectName->setText(QStringLiteral("Brunnen West"));
        item.EditProjectName->textEdited(item.EditProjectName->text());
        return click(d, "BtnOK");
    };
    manager.BtnEditProjectClick();
    EXPECT_EQ(storedString(projectKey(1), "Name"), "Brunnen West");
    // An edit never moves the folder after the name.
    EXPECT_EQ(storedString(projectKey(1), "Path"), data + "Brunnen Nord/");
    // ActiveProject was assigned as a copy of the entry, and the rename does not reach it.
    EXPECT_EQ(env.ActiveProject.sName, "Brunnen Nord");

    // Delete: the default project and the active one are refused, another
    // leaves the list and keeps its folder.
    env.ActiveProject = *env.ProjectList.Get(2);
    answers.Messages.clear();
    // Row 0 is the default project, row 2 the active one. The four messages show that the question
    // comes first and the refusal after a Yes.
    for (int row : {0, 2}) {
        manager.PrjListBox->setCurrentRow(row);
        manager.BtnProjectDeleteClick();
    }
    EXPECT_EQ(answers.Messages, QStringList({TextDeleteProjectQuestion(), TextDefaultProjectNotDeleted(),
                                             TextDeleteProjectQuestion(), TextActiveProjectNotDeleted()}));
    EXPECT_EQ(env.ProjectList.Count(), 3);
    // The same row is tried with No and then with Yes, so the answer alone decides.
    answers.Message = [](const QString &) { return mrNo; };
    manager.PrjListBox->setCurrentRow(1);
    manager.BtnProjectDeleteClick();
    EXPECT_EQ(env.ProjectList.Count(), 3);
    answers.Message = [](const QString &) { return mrYes; };
    manager.BtnProjectDeleteClick();
    ASSERT_EQ(env.ProjectList.Count(), 2);
    EXPECT_EQ(manager.PrjListBox->count(), 2);
    // A fresh environment shows what was really stored: Süd was entry 2 and is now entry 1, with
    // no old entry left behind.
    TKVEnv reread;
    reread.DefaultProject = env.DefaultProject;
    reread.ReadProjectListFromRegistry();
    ASSERT_EQ(reread.ProjectList.Count(), 2);
    EXPECT_EQ(reread.ProjectList.Get(1)->sName, "Süd");
    EXPECT_TRUE(QDir(data + "Brunnen Nord").exists());
}

// Uses the item dialog without the manager. OK is refused twice for different reasons, after which
// Cancel must still close it.
TEST_F(Projects, ItemDialogStaysOpenWithoutANameOrAFolder) {
    TProjectItemForm item;
    item.DataFolder = data;
    // A folder is set from the start, so the first OK can fail only on the missing name.
    item.prjPath = data;
    item.FormShow();
    // No name.
    EXPECT_EQ(click(&item, "BtnOK"), 0);
    EXPECT_EQ(answers.Messages, QStringList{TextProjectNameEmpty()});
    // A name that cannot be a folder name leaves no folder chosen.
    item.EditProjectName->setText(QStringLiteral("../../etc"));
    item.EditProjectName->textEdited(item.EditProjectName->text());
    // An unusable name also clears the folder set before. Otherwise OK would accept the old folder
    // for a name that does not belong to it.
    EXPECT_TRUE(item.prjPath.isEmpty());
    EXPECT_EQ(click(&item, "BtnOK"), 0);
    EXPECT_EQ(answers.Messages.last(), TextNoProjectFolder());
    EXPECT_TRUE(QDir(data).isEmpty());
    // Cancel closes without checks and keeps the fields.
    EXPECT_EQ(click(&item, "BtnCancel"), mrCancel);
    item.FormClose(mrCancel);
    // After Cancel the typed text is not taken over into prjName.
    EXPECT_TRUE(item.prjName.isEmpty());
}

// Execute() goes by the stored project and not by the one in memory: the fixture set "default" in
// env, yet the name is empty afterwards. The second half stores a list and an active project and
// opens the same dialog object again.
TEST_F(Projects, WelcomeDialogWithoutAStoredProject) {
    TProjectItemForm item;
    TProjectManagerForm manager(env, item);
    TWelcomeProjectDlg dlg(env, &manager);
    answers.Dialog = [&](QDialog *d) {
        EXPECT_EQ(d, &dlg);
        EXPECT_EQ(HtmlToPlain(dlg.LabelActiveProject->text()),
                  LangText("noch kein Projekt geladen", "no project loaded yet"));
        EXPECT_FALSE(dlg.BtnOpenLast->isEnabled());
        return click(d, "BtnCancel");
    };
    EXPECT_EQ(dlg.Execute(), mrCancel);
    EXPECT_TRUE(env.ActiveProject.sName.isEmpty());
    // Reading the dialog stored nothing.
    EXPECT_EQ(storedString(projectKey(-1), "Name"), "<missing>");

    // With a stored project and a list: open the second one of the list.
    env.ProjectList.Clear();
    env.ProjectList.Add(env.DefaultProject);
    env.ProjectList.Add({QStringLiteral("P<1>"), data + "p1/", QStringLiteral("i")});
    env.WriteProjectListToRegistry();
    env.ActiveProject = *env.ProjectList.Get(1);
    env.WriteActiveProjectToRegistry();
    answers.Dialog = [&](QDialog *d) {
        EXPECT_TRUE(dlg.BtnOpenLast->isEnabled());
        EXPECT_EQ(HtmlToPlain(dlg.LabelActiveProject->text()),
                  "P<1>\n" + QDir::toNativeSeparators(data + "p1/") + "\ni");
        EXPECT_EQ(dlg.ComboBoxProjects->count(), 2);
        // The selection starts at 0 although the active project is entry 1.
        EXPECT_EQ(dlg.ComboBoxProjects->currentIndex(), 0);
        dlg.ComboBoxProjects->setCurrentIndex(1);
        return click(d, "BtnOpen");
    };
    EXPECT_EQ(dlg.Execute(), kResultOpenSelected);
    EXPECT_EQ(dlg.SelectedPrj.sName, "P<1>");
    answers.Dialog = [&](QDialog *d) { return click(d, "BtnOpenLast"); };
    // Cleared, so the path checked below cannot be left from the run before.
    dlg.SelectedPrj = {};
    EXPECT_EQ(dlg.Execute(), kResultOpenLast);
    EXPECT_EQ(dlg.SelectedPrj.sPath, data + "p1/");
}
