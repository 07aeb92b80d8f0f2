// The hub's option record in the settings, its dialog, the user dialog, the
// admin window's figures, and the start road's welcome dialogs with empty
// and with prepared settings.

#include "programs/hub/AdminForm.h"
#include "programs/hub/HtmlList.h"
#include "programs/hub/MainUnit.h"
#include "programs/hub/OptionsEnv.h"
#include "programs/hub/OptionsEnvDlg.h"
#include "programs/hub/Projects.h"
#include "programs/hub/Utility.h"
#include "programs/hub/WelcomeIDDlg.h"
#include "programs/hub/WelcomeProjectDlg.h"

#include "base/KVLocalization.h"
#include "platform/KVRegistry.h"
#include "tests/hub/HubTestFiles.h"
#include "views/KVModulePictures.h"
#include "views/KVProgramIcons.h"

#include <QApplication>
#include <QCheckBox>
#include <QComboBox>
#include <QDir>
#include <QFile>
#include <QLabel>
#include <QLineEdit>
#include <QPushButton>
#include <QTemporaryDir>
#include <QTest>
#include <QToolBar>
#include <QToolButton>
#include <gtest/gtest.h>

using namespace ManagerNG;
using namespace kvplatform;

namespace {

// Runs the hub's forms against the stored settings with no user at hand. The small helpers read
// and write the current user's keys directly, so a check sees what was stored and not what a form
// holds in memory. Dialogs takes over the two runners through which the hub shows dialogs and
// messages: a test sets Answer, calls a method of the form, and gets control back once the answer
// has clicked a button. Several tests count on settings that start empty, and within a test later
// steps often build on what earlier ones stored.
bool keyExists(const char *aKey) {
    TKVRegistry reg(HKEY_CURRENT_USER, KEY_READ);
    return reg.KeyExists(QString::fromLatin1(aKey));
}

// The mark -999 differs from the values stored here (0, 1 and 15), so a test can tell "not
// written" from a stored 0.
int storedInt(const char *aKey, const char *aValue, int aMissing = -999) {
    TKVRegistry reg(HKEY_CURRENT_USER, KEY_READ);
    // The value is looked up only if the key opened. A missing key and a missing value give the
    // same answer.
    if (!reg.OpenKeyReadOnly(QString::fromLatin1(aKey)) || !reg.ValueExists(QString::fromLatin1(aValue)))
        return aMissing;
    return reg.ReadInteger(QString::fromLatin1(aValue));
}

// Takes the key as a QString because some callers build it from a base key and the suffix _ACTIVE.
// A stored empty string comes back empty and so differs from "<missing>".
QString storedString(const QString &aKey, const char *aValue) {
    TKVRegistry reg(HKEY_CURRENT_USER, KEY_READ);
    if (!reg.OpenKeyReadOnly(aKey) || !reg.ValueExists(QString::fromLatin1(aValue)))
        return QStringLiteral("<missing>");
    return reg.ReadString(QString::fromLatin1(aValue));
}

// The type of the QVariant decides how a value is stored: a QString as a string, anything else
// through toInt() as an integer. That lets a test store a value of the wrong type on purpose. A
// failed ASSERT_TRUE leaves only this function, so the calling test goes on with nothing written.
void writeValues(const char *aKey, std::initializer_list<std::pair<const char *, QVariant>> aValues) {
    TKVRegistry reg(HKEY_CURRENT_USER, KEY_ALL_ACCESS);
    // The true lets the key be created: the first test writes to kManagerSetupKey right after
    // showing that it does not exist.
    ASSERT_TRUE(reg.OpenKey(QString::fromLatin1(aKey), true));
    for (const auto &[name, v] : aValues) {
        if (v.typeId() == QMetaType::QString)
            reg.WriteString(QString::fromLatin1(name), v.toString());
        else
            reg.WriteInteger(QString::fromLatin1(name), v.toInt());
    }
}

using hubtest::click;

// Records the dialogs the hub shows (by object name) and answers them.
struct Dialogs {
    QStringList Shown, Messages;
    // Cancel by default, so a dialog the test did not prepare for is answered at once; its name
    // still lands in Shown.
    std::function<int(QDialog *)> Answer = [](QDialog *d) { return click(d, "BtnCancel"); };
    Dialogs() {
        // The name is recorded before the answer runs. Answer is looked up at each call, so a test
        // can assign a new one between two dialogs without setting the runner again.
        SetModalRunner([this](QDialog *d) {
            Shown << d->objectName();
            return Answer(d);
        });
        // Messages get OK directly and do not pass through Answer, so a message raised while a
        // dialog is open does not disturb that dialog's answer.
        SetMessageRunner([this](const QString &t, TMsgDlgType) {
            Messages << t;
            return mrOk;
        });
    }
    // The runners hold this. Left in place, they would call into a destroyed object at the next
    // dialog.
    ~Dialogs() {
        SetModalRunner({});
        SetMessageRunner({});
    }
};

} // namespace

// Two parts on the same settings, first empty and then filled by hand. The order matters, since
// the second part creates the setup key whose absence the first part checks.
TEST(HubOptions, LoadingKeepsDefaultsAndCreatesOnlyTheProgramKey) {
    TOptionsEnv o;
    // The opposite of the default, so that the check after Load() can tell a kept value from a
    // default filled in.
    o.bValidate = false;
    o.Load();
    EXPECT_TRUE(keyExists(kManagerKey));
    EXPECT_FALSE(keyExists(kManagerSetupKey));
    EXPECT_FALSE(o.bValidate); // nothing stored: the record keeps what it had
    o.SetDefaults();
    EXPECT_EQ(o.sUserID, "##");
    EXPECT_EQ(o.sUserName, "Unbekannt");
    EXPECT_EQ(o.iComPortPB, 0);
    EXPECT_TRUE(o.bValidate);
    EXPECT_FALSE(o.bShowWelcomePrjDlg);
    EXPECT_FALSE(o.bShowWelcomeIdDlg);

    // Stored values are read from their own keys; a value of another type
    // keeps the default.
    writeValues(kManagerKey, {{"Validate", 0}, {"ShowWelcomePrjDlg", 1}, {"ShowWelcomeIdDlg", QStringLiteral("1")}});
    writeValues(kManagerSetupKey,
                {{"UserID", QStringLiteral("KV")}, {"UserName", QStringLiteral("Kim")}, {"ComPortPB", 15}});
    // A new record, so nothing seen below stems from SetDefaults() on the first one.
    // ShowWelcomeIdDlg stays false because its "1" was stored as a string, while the integers 0
    // and 1 of the other two flags are taken.
    TOptionsEnv r;
    r.Load();
    EXPECT_FALSE(r.bValidate);
    EXPECT_TRUE(r.bShowWelcomePrjDlg);
    EXPECT_FALSE(r.bShowWelcomeIdDlg);
    EXPECT_EQ(r.sUserID, "KV");
    EXPECT_EQ(r.sUserName, "Kim");
    EXPECT_EQ(r.iComPortPB, 15);
}

// iComPortPB counts from zero: 0 is COM1 and 15 is COM16, the last of the 16 entries. The same two
// controls are changed twice, once left by Cancel and once by OK, so only the button accounts for
// the difference.
TEST(HubOptions, DialogStoresCom16As15InTheSetupKeyAndCancelChangesNothing) {
    TMainForm w;
    Dialogs dialogs;
    w.OptEnv.SetDefaults();
    dialogs.Answer = [&](QDialog *d) {
        auto *combo = d->findChild<QComboBox *>("ComboBoxComPB");
        EXPECT_EQ(combo->count(), 16);
        EXPECT_EQ(combo->currentText(), "COM1");
        // Found by its text, so the test does not assume the index that it later expects as 15.
        combo->setCurrentIndex(combo->findText("COM16"));
        d->findChild<QCheckBox *>("CheckValidate")->setChecked(false);
        return click(d, "BtnCancel");
    };
    w.OptionsEnvExecute();
    EXPECT_EQ(w.OptEnv.iComPortPB, 0);
    // -999 shows that Cancel did not even write the old value back.
    EXPECT_EQ(storedInt(kManagerSetupKey, "ComPortPB"), -999);

    dialogs.Answer = [&](QDialog *d) {
        auto *combo = d->findChild<QComboBox *>("ComboBoxComPB");
        combo->setCurrentIndex(combo->findText("COM16"));
        d->findChild<QCheckBox *>("CheckValidate")->setChecked(false);
        return click(d, "BtnOK");
    };
    w.OptionsEnvExecute();
    EXPECT_EQ(storedInt(kManagerSetupKey, "ComPortPB"), 15);
    EXPECT_EQ(storedInt(kManagerKey, "Validate"), 0);
    // The user ID was not touched in this dialog; OK stores it all the same, with its default.
    EXPECT_EQ(storedString(kManagerSetupKey, "UserID"), "##");
    EXPECT_EQ(dialogs.Shown, QStringList({"OptionsEnvDlgForm", "OptionsEnvDlgForm"}));

    // The next opening shows the stored port.
    dialogs.Answer = [&](QDialog *d) {
        EXPECT_EQ(d->findChild<QComboBox *>("ComboBoxComPB")->currentText(), "COM16");
        return click(d, "BtnCancel");
    };
    w.OptionsEnvExecute();
}

// The first answer tries OK with one character and then leaves by reject(), the second enters two.
// The settings are checked in between and must still lack the ID.
TEST(HubOptions, UserDialogNeedsTwoCharactersOnlyForOK) {
    TMainForm w;
    Dialogs dialogs;
    // Set in memory only, which is why the stored ID still reads as missing after the first
    // dialog.
    w.OptEnv.sUserID = "X";
    // OK with one character is refused; the close box closes unchecked and
    // keeps the stored ID.
    dialogs.Answer = [&](QDialog *d) {
        // 0 means that the click left the dialog open.
        EXPECT_EQ(click(d, "BtnOK"), 0);
        auto *dlg = static_cast<TWelcomeIDDlg *>(d);
        EXPECT_FALSE(dlg->CheckBoxShowOnStart->isChecked());
        // Takes the way of the close box, past the check behind OK.
        d->reject();
        return d->result();
    };
    w.OpenIDDlgExecute();
    EXPECT_EQ(dialogs.Messages, QStringList{LangText("Die Benutzer-ID muss aus zwei Zeichen bestehen !",
                                                     "The user ID must consist of two characters!")});
    EXPECT_EQ(w.OptEnv.sUserID, "X");
    EXPECT_EQ(storedString(kManagerSetupKey, "UserID"), "<missing>");

    dialogs.Answer = [&](QDialog *d) {
        auto *dlg = static_cast<TWelcomeIDDlg *>(d);
        // The field allows no more than two characters and OK refuses fewer, so together they
        // leave exactly two.
        EXPECT_EQ(dlg->EditID->maxLength(), 2);
        dlg->EditID->setText("AB");
        dlg->EditUserName->setText("Anna <B>");
        dlg->CheckBoxShowOnStart->setChecked(true);
        return click(d, "BtnOK");
    };
    w.OpenIDDlgExecute();
    EXPECT_EQ(storedString(kManagerSetupKey, "UserID"), "AB");
    EXPECT_EQ(storedString(kManagerSetupKey, "UserName"), "Anna <B>");
    EXPECT_EQ(storedInt(kManagerKey, "ShowWelcomeIdDlg"), 1);
    EXPECT_EQ(w.LabelStatusUserID->text(), "AB (Anna <B>)");
    // By default a QLabel guesses its format, and the <B> in the name could be taken for a tag.
    // Plain text shows it as typed.
    EXPECT_EQ(w.LabelStatusUserID->textFormat(), Qt::PlainText);
}

// Both decisions are static functions fed with hand-made records, so no window is needed. The
// project dialog is wanted without an active project, or when the option is on and the active
// project is not "default". The ID dialog is wanted when its option is on or the ID is too short;
// "##" has two characters and passes.
TEST(HubOptions, WelcomeDialogsAtStart) {
    struct Case {
        const char *What;
        bool ShowPrj, ShowId;
        const char *Active; // stored active project; null: none
        const char *UserID;
        bool WantsPrj, WantsId;
    } cases[] = {
        {"new user", false, false, nullptr, "##", true, false},
        {"default with the option", true, false, "default", "##", false, false},
        {"named project without the option", false, false, "P", "##", false, false},
        {"named project with the option", true, false, "P", "##", true, false},
        {"one-character ID", false, false, "P", "X", false, true},
        {"ID dialog asked for", false, true, "P", "AB", false, true},
    };
    for (const Case &c : cases) {
        TOptionsEnv o;
        o.bShowWelcomePrjDlg = c.ShowPrj;
        o.bShowWelcomeIdDlg = c.ShowId;
        o.sUserID = QString::fromLatin1(c.UserID);
        // Left as constructed, the item has an empty name, which is how "no active project"
        // reaches the function.
        TKVEnvProjectListItem active;
        if (c.Active)
            active.sName = QString::fromLatin1(c.Active);
        EXPECT_EQ(TMainForm::WantsWelcomeProject(o, active), c.WantsPrj) << c.What;
        EXPECT_EQ(TMainForm::WantsWelcomeID(o), c.WantsId) << c.What;
    }
}

// The dialog can be read only while it runs, so the answer copies what it sees into label and
// openLast, and the checks follow after FormShow. A second form then starts on what the first one
// stored.
TEST(HubStartRoad, NewUserCancelsTheWelcomeDialogAndGetsTheDefaultProject) {
    Dialogs dialogs;
    QString label;
    // Starts as true, so a false later proves that the answer ran and found the button disabled.
    bool openLast = true;
    dialogs.Answer = [&](QDialog *d) {
        auto *dlg = static_cast<TWelcomeProjectDlg *>(d);
        label = dlg->LabelActiveProject->text();
        openLast = dlg->BtnOpenLast->isEnabled();
        return click(d, "BtnCancel");
    };
    TMainForm w;
    w.OnMessage = [&](const QString &t) { dialogs.Messages << t; };
    w.FormShow({});
    EXPECT_EQ(dialogs.Shown, QStringList{"WelcomeProjectDlg"});
    EXPECT_EQ(label, NoProjectLoadedText());
    EXPECT_FALSE(openLast);
    EXPECT_EQ(w.ENV.ActiveProject.sName, "default");
    // The second start below depends on this entry.
    EXPECT_EQ(storedString(QString::fromLatin1(kvenv::kProjectKey) + "_ACTIVE", "Name"), "default");
    EXPECT_EQ(w.LabelStatusProjectHeader->text(), LangText("Messdaten Verzeichnis", "Measurement data directory"));
    // The record holds the fixed word "Unbekannt"; the label shows it in the language in use.
    EXPECT_EQ(w.LabelStatusUserID->text(), "## (" + LangText("Unbekannt", "Unknown") + ")");
    EXPECT_TRUE(w.OpenProjectManager->isEnabled());
    // The option was not changed by Cancel.
    EXPECT_EQ(storedInt(kManagerKey, "ShowWelcomePrjDlg"), -999);
    // The default tool bar (32 pixels, blue) is the one shown.
    ASSERT_NE(w.ToolBarMain, nullptr);
    EXPECT_EQ(w.ToolBarMain->objectName(), "ToolBarMain32Bl");
    EXPECT_EQ(w.ToolBarHeight, 38);
    EXPECT_EQ(w.height(), 38 + 170);
    w.close();

    // The second start: the default project is active, no dialog.
    dialogs.Shown.clear();
    // The first window is closed but still exists. The second has its own ENV and learns of the
    // project through the settings.
    TMainForm again;
    again.FormShow({});
    EXPECT_TRUE(dialogs.Shown.isEmpty());
    EXPECT_EQ(again.ENV.ActiveProject.sName, "default");
}

TEST(HubStartRoad, OpeningAProjectFromTheMenuListsItsRecordings) {
    QTemporaryDir prj;
    // There is no data file beside this device file, and the recording is listed nevertheless.
    hubtest::writeFile(prj.path() + "/L/L0001/AL000101.DEV", hubtest::devHeader(false, 8, "F", "P", "R"));
    Dialogs dialogs;
    TMainForm w;
    w.FormShow({});
    // The default project goes in first, so index 1 of the combo box below is the new project.
    w.ENV.ProjectList.Clear();
    w.ENV.ProjectList.Add(w.ENV.DefaultProject);
    w.ENV.ProjectList.Add({"Feld <A>", prj.path() + "/", "note"});
    w.ENV.WriteProjectListToRegistry();
    dialogs.Answer = [&](QDialog *d) {
        auto *dlg = static_cast<TWelcomeProjectDlg *>(d);
        dlg->ComboBoxProjects->setCurrentIndex(1);
        dlg->CheckBoxShowOnStart->setChecked(true);
        return click(d, "BtnOpen");
    };
    w.OpenProjectDlgExecute();
    EXPECT_EQ(w.ENV.ActiveProject.sName, "Feld <A>");
    EXPECT_EQ(storedString(QString::fromLatin1(kvenv::kProjectKey) + "_ACTIVE", "Path"), prj.path() + "/");
    EXPECT_EQ(storedInt(kManagerKey, "ShowWelcomePrjDlg"), 1);
    EXPECT_EQ(w.ListOfAll.size(), 1u);
    EXPECT_EQ(w.LabelStatusProjectHeader->text(), LangText("Projekt", "Project"));
    EXPECT_EQ(w.LabelStatusProjectName->text(), "Feld <A> (" + QDir::toNativeSeparators(prj.path() + "/") + ")");

    // Open last keeps the project and rebuilds the list from its folder.
    hubtest::writeFile(prj.path() + "/L/L0001/AL000102.DEV", hubtest::devHeader(false, 8, "F", "P", "R2"));
    dialogs.Answer = [&](QDialog *d) { return click(d, "BtnOpenLast"); };
    w.OpenProjectDlgExecute();
    EXPECT_EQ(w.ENV.ActiveProject.sName, "Feld <A>");
    // The second file was written after the first scan, so 2 needs a new reading of the folder; 3
    // would mean that the old entries had been kept as well.
    EXPECT_EQ(w.ListOfAll.size(), 2u);
}

// Parses fixed text, so the results do not depend on the machine. Sizes go from kB to bytes, Load
// is the used share in percent, (1000 - 250) / 1000 = 75, and VirtAvail is CommitLimit less
// Committed_AS, 2000 - 500 = 1500 kB.
TEST(HubAdmin, MemoryFiguresFromMeminfo) {
    TMemoryFigures f;
    ParseMemInfo("MemTotal:        1000 kB\nMemFree:   10 kB\nMemAvailable:     250 kB\nSwapTotal: 64 kB\n"
                 "SwapFree: 32 kB\nCommitLimit: 2000 kB\nCommitted_AS: 500 kB\nBroken: x kB\n",
                 f);
    EXPECT_EQ(f.PhysTotal, 1000 * 1024);
    // Taken from MemAvailable, not MemFree: with the 10 kB of the latter, Load would be 99.
    EXPECT_EQ(f.PhysAvail, 250 * 1024);
    EXPECT_EQ(f.Load, 75);
    EXPECT_EQ(f.PageTotal, 64 * 1024);
    EXPECT_EQ(f.PageAvail, 32 * 1024);
    EXPECT_EQ(f.VirtTotal, 2000 * 1024);
    EXPECT_EQ(f.VirtAvail, 1500 * 1024);
    TMemoryFigures empty;
    ParseMemInfo("", empty);
    // Without a total there is nothing to divide by, and the load stays 0.
    EXPECT_EQ(empty.Load, 0);

    TAdminForm admin;
    admin.CalcMemory();
    EXPECT_NE(admin.LabelMemPhysTotal->text(), "0");
    EXPECT_EQ(admin.LabelHeapErrorCode->text(), "0");
}

TEST(HubAdmin, AdminStartShowsTheWindowWithTheProject) {
    Dialogs dialogs;
    TMainForm w;
    // The default answer cancels the welcome dialog, which makes "default" the active project that
    // the admin window then shows.
    w.FormShow({"ADMIN=TRUE"});
    auto *admin = w.findChild<TAdminForm *>("AdminForm");
    ASSERT_NE(admin, nullptr);
    EXPECT_TRUE(admin->isVisible());
    EXPECT_EQ(admin->LabelActiveProjectName->text(), "default");
    EXPECT_EQ(admin->LabelENVPathData->text(), QDir::toNativeSeparators(w.ENV.sPathData));
}

// A stub script plays the editor and writes each argument on a line of its own. The file name
// holds spaces, a semicolon and $(id): a shell would split or expand it, so a single line equal to
// the name shows that it arrived whole.
TEST(HubEditor, OpenInEditorPassesTheFileAsItsOneArgument) {
    QTemporaryDir bin;
    const QString editor = bin.path() + "/editor";
    // The stub writes to .part and renames it when done. The test waits for .args and so cannot
    // read half a file.
    hubtest::writeStub(editor,
                       "for a in \"$@\"; do printf '%s\\n' \"$a\"; done > \"$0.part\"\nmv \"$0.part\" \"$0.args\"\n");
    TMainForm w;
    QStringList messages;
    w.OnMessage = [&](const QString &t) { messages << t; };
    w.Exe.sExeForTextEditor = editor;
    const QString file = bin.path() + "/A B; rm -rf x $(id).TXT";
    EXPECT_TRUE(w.OpenInEditor(file));
    QFile args(editor + ".args");
    EXPECT_TRUE(QTest::qWaitFor([&] { return args.exists(); }, 30000));
    ASSERT_TRUE(args.open(QIODevice::ReadOnly));
    EXPECT_EQ(QString::fromUtf8(args.readAll()), file + "\n");

    // A missing editor: the message only.
    w.Exe.sExeForTextEditor = bin.path() + "/no-editor";
    EXPECT_FALSE(w.OpenInEditor(file));
    // One message in all also shows that the successful call reported nothing.
    ASSERT_EQ(messages.size(), 1);
    EXPECT_TRUE(messages[0].contains(bin.path() + "/no-editor"));
}

// Sizes 1, 2 and 3 give 24, 32 and 48 pixels and a bar 6 higher; colours 0, 1 and 2 give Or, Bl
// and Gn. An unknown colour falls back to blue, as {3, 7} shows, while an unknown size gives no
// bar and height 0.
TEST(HubToolBars, SizeAndColourPickOneOfNineBars) {
    struct Case {
        int Size, Colour;
        const char *Bar; // null: none
        int Height;
    } cases[] = {
        {1, 0, "ToolBarMain24Or", 30},
        {2, 1, "ToolBarMain32Bl", 38},
        {3, 2, "ToolBarMain48Gn", 54},
        {3, 7, "ToolBarMain48Bl", 54},
        {0, 1, nullptr, 0},
        {4, 0, nullptr, 0},
    };
    TMainForm w;
    for (const Case &c : cases) {
        w.ENV.iMainToolBarSize = c.Size;
        w.ENV.iColorGroup = c.Colour;
        w.ShowToolBar();
        EXPECT_EQ(w.ToolBarHeight, c.Height) << c.Size << "/" << c.Colour;
        int visible = 0;
        // isVisibleTo() asks whether a bar would show if the window did; the window itself is not
        // shown in this test. One form serves all rows, so a bar left from the row before would
        // make the count 2.
        for (QToolBar *b : w.ToolBars)
            visible += b->isVisibleTo(&w);
        EXPECT_EQ(visible, c.Bar ? 1 : 0);
        if (c.Bar) {
            ASSERT_NE(w.ToolBarMain, nullptr);
            EXPECT_EQ(w.ToolBarMain->objectName(), c.Bar);
            EXPECT_EQ(w.ToolBarMain->iconSize().width(), c.Height == 30 ? 24 : c.Height == 38 ? 32 : 48);
            // A bar chosen after the start has its buttons, with the
            // pictures of its colour group, and follows its actions.
            for (QAction *a : {w.EndProgram, w.ExeHandheld, w.ShowDataTreeAct}) {
                auto *button = qobject_cast<QToolButton *>(w.ToolBarMain->widgetForAction(a));
                ASSERT_NE(button, nullptr) << c.Bar;
                EXPECT_FALSE(button->icon().isNull()) << c.Bar;
            }
            auto *handheld = qobject_cast<QToolButton *>(w.ToolBarMain->widgetForAction(w.ExeHandheld));
            // Equal cache keys mean the same icon, not just a similar one. The last branch covers
            // colour 7 as well as 1.
            EXPECT_EQ(handheld->icon().cacheKey(), SuiteToolIcon("handheld", c.Colour == 0   ? kIconGroupOrange
                                                                             : c.Colour == 2 ? kIconGroupGreen
                                                                                             : kIconGroupBlue)
                                                       .cacheKey());
        }
    }
    // Docking: top while the list is hidden, else the stored side.
    w.ENV.iMainToolBarSize = 2;
    // The last row left no bar, and docking needs one.
    w.ShowToolBar();
    w.ENV.iMainToolBarPos = 0;
    w.DockToolBars(true);
    EXPECT_EQ(w.toolBarArea(w.ToolBarMain), Qt::TopToolBarArea);
    w.DockToolBars(false);
    EXPECT_EQ(w.toolBarArea(w.ToolBarMain), Qt::LeftToolBarArea);
    // 9 names no side and falls back to the left.
    w.ENV.iMainToolBarPos = 9;
    w.DockToolBars(false);
    EXPECT_EQ(w.toolBarArea(w.ToolBarMain), Qt::LeftToolBarArea);
}

// The settings carry over from row to row: the first stores "Zweites" as active, the second opens
// it again as the last project, the third cancels. The rows cannot be reordered or run alone.
TEST(HubStartRoad, ProjectChosenAtStartBecomesActiveAndTheCheckBoxIsKept) {
    QTemporaryDir prj;
    {
        // A stored project list with a second project, and "default" active
        // with the dialog asked for at start.
        TKVEnv env;
        // env ends with this block, so the forms below can learn of these projects only from the
        // settings.
        env.FindAndSetDataPath();
        env.ProjectList.Add(env.DefaultProject);
        env.ProjectList.Add({"Zweites", prj.path() + "/", ""});
        env.WriteProjectListToRegistry();
        // The active project is "Erstes", a name not in the list. With "default" the dialog would
        // stay away even with the option on.
        env.ActiveProject = {"Erstes", prj.path() + "/", "x"};
        env.WriteActiveProjectToRegistry();
        writeValues(kManagerKey, {{"ShowWelcomePrjDlg", 1}});
    }
    struct Case {
        const char *Button;
        bool Check;
        const char *Active;
        int StoredOption;
    } cases[] = {
        {"BtnOpen", false, "Zweites", 0},    // the option takes the check box
        {"BtnOpenLast", true, "Zweites", 1}, // the project stored by the first start
        {"BtnCancel", false, "default", 1},  // Cancel: default, the option unchanged
    };
    for (const Case &c : cases) {
        Dialogs dialogs;
        dialogs.Answer = [&](QDialog *d) {
            auto *dlg = static_cast<TWelcomeProjectDlg *>(d);
            EXPECT_TRUE(dlg->CheckBoxShowOnStart->isChecked()) << c.Button;
            dlg->ComboBoxProjects->setCurrentIndex(1);
            // The Cancel row clears the box too, so the 1 found afterwards shows that Cancel
            // ignored it.
            dlg->CheckBoxShowOnStart->setChecked(c.Check);
            return click(d, c.Button);
        };
        TMainForm w;
        w.FormShow({});
        EXPECT_EQ(dialogs.Shown, QStringList{"WelcomeProjectDlg"}) << c.Button;
        EXPECT_EQ(w.ENV.ActiveProject.sName, c.Active) << c.Button;
        EXPECT_EQ(storedString(QString::fromLatin1(kvenv::kProjectKey) + "_ACTIVE", "Name"), c.Active) << c.Button;
        EXPECT_EQ(storedInt(kManagerKey, "ShowWelcomePrjDlg"), c.StoredOption) << c.Button;
        // Prepare the next start: the dialog is asked for again.
        writeValues(kManagerKey, {{"ShowWelcomePrjDlg", 1}});
    }
}

// Two setup values lead to the style: the path of its file and the name given in the file's
// leading comment.
TEST(HubStartRoad, StoredStyleIsAppliedBeforeTheWindowShows) {
    QTemporaryDir styles;
    const QString file = styles.path() + "/Slate.qss";
    hubtest::writeFile(
        file, "/* Name: Slate\n   Author: Kelvara\n   Version: 1.0 */\nQMainWindow { background: #2b3a42; }\n");
    writeValues(kManagerSetupKey, {{"PathToStyleFile", file}, {"StyleName", QStringLiteral("Slate")}});
    Dialogs dialogs;
    TMainForm w;
    w.FormShow({});
    EXPECT_EQ(w.STYLE.ActiveStyle().Name, "Slate");
    EXPECT_TRUE(qApp->styleSheet().contains("#2b3a42"));
    // The sheet belongs to the application and outlives the form; it would carry over into later
    // tests in this process.
    qApp->setStyleSheet(QString());
}
