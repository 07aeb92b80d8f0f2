// The setup form: its pages, Apply with usable and unusable folders, the
// language switch, the style list, measurement tables, conversion formats
// and projects, and its place in the main window's menu.

#include "programs/hub/CnvEditDlg.h"
#include "programs/hub/MainSetup.h"
#include "programs/hub/MainUnit.h"
#include "programs/hub/ProjectItem.h"
#include "programs/hub/Utility.h"

#include "base/KVCnvIniFile.h"
#include "base/KVDialogForm.h"
#include "base/KVLocalization.h"
#include "base/KVStyles.h"
#include "platform/KVRegistry.h"
#include "tests/common/TestEnv.h"
#include "tests/hub/HubAnswerQueue.h"
#include "views/KVCtrlTableDlg.h"
#include "views/KVCtrlTablesGrid.h"

#include <QApplication>
#include <QComboBox>
#include <QDir>
#include <QFile>
#include <QLabel>
#include <QLineEdit>
#include <QListWidget>
#include <QMenu>
#include <QMenuBar>
#include <QPushButton>
#include <QRadioButton>
#include <QScreen>
#include <QStackedWidget>
#include <QTest>
#include <deque>
#include <gtest/gtest.h>

using namespace ManagerNG;
using namespace kvplatform;

namespace {

// False covers two cases: the setup key itself is missing, or the key is there without this value.
// A test that expects false therefore also passes when nothing has ever created the key.
bool valueExists(const char *aValue) {
    TKVRegistry reg(HKEY_CURRENT_USER, KEY_READ);
    return reg.OpenKeyReadOnly(QString::fromLatin1(kvenv::kSetupKey)) && reg.ValueExists(QString::fromLatin1(aValue));
}

// Returns the marker "<missing>" when the key or the value is absent, so a comparison can tell a
// value that was never written from one stored as an empty string.
QString storedString(const char *aValue) {
    TKVRegistry reg(HKEY_CURRENT_USER, KEY_READ);
    if (!reg.OpenKeyReadOnly(QString::fromLatin1(kvenv::kSetupKey)) || !reg.ValueExists(QString::fromLatin1(aValue)))
        return QStringLiteral("<missing>");
    return reg.ReadString(QString::fromLatin1(aValue));
}

// Creates the parent folders first, so callers can name a file in a folder that does not exist
// yet. The file is closed when f goes out of scope, so the bytes can be read back as soon as the
// helper returns. A failed ASSERT leaves this helper alone; the calling test goes on with its next
// line.
void writeText(const QString &aPath, const QByteArray &aBytes) {
    QDir().mkpath(QFileInfo(aPath).path());
    QFile f(aPath);
    ASSERT_TRUE(f.open(QIODevice::WriteOnly));
    f.write(aBytes);
}

// Each test gets a fresh fixture with its own home, environment, style list and form. The form is
// handed env and styles and is built last, after the folders and the project list are in place.
class SetupForm : public ::testing::Test {
protected:
    void SetUp() override {
        // CachedLanguage is global and outlives the test, so its old value is kept for TearDown.
        // German is set before the form is built because the tests compare German texts unless
        // they switch the language themselves.
        saved = CachedLanguage;
        CachedLanguage = kLangGerman;
        // Pairs a pointer to a TKVEnv member with a folder name, so one loop fills five fields
        // through env.*field. The first pair fixes the element type and the braced ones after it
        // convert to it. The names end in "/" because the tests append file names directly to
        // these paths.
        for (auto [field, name] : {std::pair{&TKVEnv::sPathSetup, "setup/"},
                                   {&TKVEnv::sPathData, "data/"},
                                   {&TKVEnv::sPathTemp, "temp/"},
                                   {&TKVEnv::sPathAscii, "text/"},
                                   {&TKVEnv::sPathStyles, "styles/"}}) {
            env.*field = home.path(name);
            QDir().mkpath(env.*field);
        }
        // The two project names differ in case alone. The project test relies on this: "default"
        // must be refused for deletion, while "Default" can go.
        env.ProjectList.Add(TKVEnvProjectListItem{"default", env.sPathData, ""});
        env.ProjectList.Add(TKVEnvProjectListItem{"Default", home.path("other/"), "zweites"});
        env.WriteProjectListToRegistry();
        styles.ShippedStylesFolder.clear(); // the styles folder's own alone
        form = std::make_unique<TMainSetupForm>(env, styles);
        form->OnApplyEnvironment = [this] { ++applied; };
        // Set before FormShow and expected to be false again afterwards, which the page test
        // checks. Setting it after the call would leave it standing.
        form->bIsStart = true;
        form->FormShow();
    }
    void TearDown() override {
        // The form goes first, while env, styles and the answer queue still exist, and before the
        // language is put back.
        form.reset();
        CachedLanguage = saved;
    }

    int saved = 0;
    limnoro::test::IsolatedHome home;
    TKVEnv env;
    TKVStyles styles;
    hubtest::AnswerQueue queue;
    // A step is given the dialog that would be shown, acts on it like a user, and returns its
    // modal result. These three references bind to members of queue, so queue must stay declared
    // above them.
    std::deque<std::function<int(QDialog *)>> &steps = queue.steps;
    std::deque<int> &answers = queue.answers;
    QStringList &messages = queue.messages;
    std::unique_ptr<TMainSetupForm> form;
    // Counts the calls of OnApplyEnvironment, so a test can tell a refused Apply (still 0) from a
    // successful one (1).
    int applied = 0;
};

TEST_F(SetupForm, EveryPageHasItsButtonAndTitleInBothLanguages) {
    struct Page {
        TSetupPage Page;
        const char *German, *English;
        const char *Widget; // a widget the page holds
    };
    // The letter after "&" is the mnemonic, and it must be unique within a language, Close
    // included. English uses P, A, I, M, D, O, V and L with C for Close, which is why "Con&version
    // formats" takes the V and not its first letter.
    const Page pages[] = {
        {spProjects, "&Projekte", "&Projects", "ListProjects"},
        {spStyles, "&Darstellung", "&Appearance", "ListStyles"},
        {spIcons, "&Symbole", "&Icons", "ComboMainSize"},
        {spTables, "&Messtabellen", "&Measurement tables", "GridTables"},
        {spFolders, "&Verzeichnisse", "&Directories", "EditFolder0"},
        {spPrograms, "&Ausführungsprogramme", "Applicati&ons", "EditExeTDS"},
        {spFormats, "&Konvertierungs-Formate", "Con&version formats", "ListFormats"},
        {spLanguage, "Sp&rache", "&Language", "ComboLanguage"},
    };
    // Checked before any button is clicked: a freshly shown form starts on the projects page and
    // has no pending change.
    EXPECT_EQ(form->Pages->currentIndex(), int(spProjects));
    EXPECT_FALSE(form->bIsChanged);
    EXPECT_FALSE(form->bIsStart);
    for (int lang : {kLangGerman, kLangEnglish}) {
        CachedLanguage = lang;
        // Retranslates the existing form in place. The second round thus also proves that German
        // texts are replaced by English ones, not just that a new form starts out right.
        form->SetTexts();
        EXPECT_EQ(form->windowTitle(), lang == kLangGerman ? "Limnoro NG Einstellungen" : "Limnoro NG Settings");
        EXPECT_EQ(form->BtnClose->text(), lang == kLangGerman ? QString::fromUtf8("S&chließen") : "&Close");
        for (const Page &p : pages) {
            EXPECT_EQ(form->PageButtons[p.Page]->text(), QString::fromUtf8(lang == kLangGerman ? p.German : p.English));
            form->PageButtons[p.Page]->click();
            EXPECT_EQ(form->Pages->currentIndex(), int(p.Page));
            // findChild searches the whole form and would also find a widget on a hidden page, so
            // the check below asks whether the page now showing is an ancestor of it.
            QWidget *w = form->findChild<QWidget *>(QString::fromLatin1(p.Widget));
            ASSERT_NE(w, nullptr) << p.Widget;
            EXPECT_TRUE(form->Pages->currentWidget()->isAncestorOf(w)) << p.Widget;
        }
    }
    // The fields show the environment.
    EXPECT_EQ(form->EditFolders[1]->text(), env.sPathData);
    EXPECT_EQ(form->EditExe[0]->text(), env.sPathExeHandheld);
    EXPECT_TRUE(form->RadioColor[1]->isChecked()); // blue by default
    // The combo index is the stored size itself, without an offset. With four entries the range is
    // 0 to 3.
    EXPECT_EQ(form->ComboMainSize->currentIndex(), env.iMainToolBarSize);
    EXPECT_EQ(form->ComboMainSize->count(), 4);
    EXPECT_EQ(form->ComboGraphSize->count(), 3);
    EXPECT_EQ(form->ComboMainPos->count(), 4);
    EXPECT_EQ(form->ListProjects->count(), 2);
}

TEST_F(SetupForm, ApplyRefusesAnUnusableFolderAndWritesNothing) {
    writeText(home.path("afile"), "x");
    const QString blocked = home.path("afile/data/"); // below a file: cannot be created
    form->ComboMainSize->setCurrentIndex(3);
    // In Qt, setCurrentIndex does not emit activated, which is reserved for a choice by the user.
    // The test emits it by hand, and this is what marks the form as changed.
    emit form->ComboMainSize->activated(3);
    EXPECT_TRUE(form->bIsChanged);

    struct Case {
        int Folder; // edit that gets the blocked path
        std::deque<int> Answers;
        const char *First; // start of the first message
        int Messages;
    };
    // Answering No or Cancel gives one message, the question. Answering Yes gives two, because the
    // folder cannot be created below a file and the failure is reported as well. In the last row
    // folders 0 and 1 are both blocked, yet one message about the configuration folder appears, so
    // the check stops at the first refusal.
    const Case cases[] = {
        {1, {mrNo}, "Das Verzeichnis für Messdaten existiert nicht.\r\nVerzeichnis neu anlegen ?", 1},
        {1, {mrYes}, "Das Verzeichnis für Messdaten existiert nicht.", 2},
        {4, {mrCancel}, "Das Verzeichnis für Styles existiert nicht.", 1},
        {0, {mrNo}, "Das Verzeichnis für Konfigurationsdateien existiert nicht.", 1},
    };
    for (const Case &c : cases) {
        form->EditFolders[c.Folder]->setText(blocked);
        if (c.Folder == 0)
            form->EditFolders[1]->setText(blocked); // configuration is checked first
        answers = c.Answers;
        messages.clear();
        EXPECT_FALSE(form->AcceptChanges());
        ASSERT_EQ(messages.size(), c.Messages);
        EXPECT_TRUE(messages[0].startsWith(QString::fromUtf8(c.First))) << messages[0].toStdString();
        if (c.Messages == 2) {
            EXPECT_EQ(messages[1], "Das Verzeichnis für Messdaten\r\n" + blocked + "\r\nkonnte nicht angelegt werden");
        }
        // A refused folder must hold back all settings, not just the path. The toolbar size was
        // set to 3 in the combo, but it is neither stored nor taken into env, which still has 2.
        EXPECT_FALSE(valueExists("PathToDataDir"));
        EXPECT_FALSE(valueExists("MainToolBarSize"));
        EXPECT_NE(env.sPathData, blocked);
        EXPECT_EQ(env.iMainToolBarSize, 2);
        // The change stays pending after a refusal, so the user can correct the folder and apply
        // again.
        EXPECT_TRUE(form->bIsChanged);
        EXPECT_EQ(applied, 0);
        // Puts usable paths back so the next case fails on its own folder and not on a leftover.
        // The data folder is reset separately because the last case blocks it along with the
        // configuration folder.
        form->EditFolders[c.Folder]->setText(home.path(c.Folder == 4 ? "styles/" : c.Folder == 0 ? "setup/" : "data/"));
        form->EditFolders[1]->setText(home.path("data/"));
    }

    // Usable folders (a new one is created) are taken with a trailing "/".
    form->EditFolders[3]->setText(home.path("neu/text"));
    form->EditExe[2]->setText("/opt/calib");
    // Unlike the toolbar size, the colour group reaches env on the click, before Apply.
    form->RadioColor[2]->click();
    EXPECT_EQ(env.iColorGroup, 2); // at once
    messages.clear();
    EXPECT_TRUE(form->AcceptChanges());
    // Comparing the whole list also shows that the missing text folder raised no question, unlike
    // the data, styles and configuration folders in the cases above.
    EXPECT_EQ(messages, QStringList{"Die Einstellungen wurden uebernommen."});
    EXPECT_EQ(env.sPathAscii, home.path("neu/text/"));
    EXPECT_EQ(storedString("PathToAsciiDir"), home.path("neu/text/"));
    EXPECT_EQ(storedString("PathToCalibExeFile"), "/opt/calib");
    EXPECT_EQ(env.iMainToolBarSize, 3);
    EXPECT_TRUE(valueExists("MainToolBarSize"));
    EXPECT_FALSE(form->bIsChanged);
    // Still one call in total: the four refusals added none, and the success added exactly one.
    EXPECT_EQ(applied, 1);
}

TEST_F(SetupForm, CloseAsksOnlyAfterAChange) {
    // Clears the result so that the mrOk seen after ActionClose must come from that call. Below, a
    // result that stays 0 means the form did not close.
    form->setResult(0);
    form->ActionClose();
    EXPECT_TRUE(messages.isEmpty());
    EXPECT_EQ(form->result(), mrOk);
    form->FormShow();
    form->RadioColor[0]->click();
    form->setResult(0);
    // Cancel keeps the form open: the question was asked, but no result was set.
    answers = {mrCancel};
    form->ActionClose();
    EXPECT_EQ(messages.size(), 1);
    EXPECT_EQ(form->result(), 0);
    // No closes the form and drops the change, so the colour group is not in the registry although
    // the click had already put it into env.
    answers = {mrNo};
    form->ActionClose();
    EXPECT_EQ(form->result(), mrOk);
    EXPECT_FALSE(valueExists("ColorGroup"));
    form->FormShow();
    form->RadioColor[0]->click();
    // mrYes answers the question about saving, and mrOk the message that follows a successful
    // Apply. The data path is then found in the registry although it was not edited, because Apply
    // writes unchanged settings too.
    answers = {mrYes, mrOk};
    form->ActionClose();
    EXPECT_EQ(storedString("PathToDataDir"), env.sPathData);
}

TEST_F(SetupForm, TheLanguageSwitchWritesTheSettingAndTranslatesAtOnce) {
    TKVRegistry reg(HKEY_CURRENT_USER, KEY_ALL_ACCESS);
    ASSERT_TRUE(reg.OpenKey(QString::fromLatin1(kLanguageKey), true));
    reg.WriteInteger(QString::fromLatin1(kLanguageValue), 0);
    form->FormShow();
    EXPECT_EQ(form->ComboLanguage->currentIndex(), 0);
    EXPECT_EQ(form->ComboLanguage->itemText(0), "Deutsch");
    // The same language writes nothing new.
    reg.DeleteValue(QString::fromLatin1(kLanguageValue));
    CachedLanguage = kLangGerman;
    // Read while the value is missing and passed straight back, so the check holds whatever
    // language ReadLanguageSetting falls back to.
    const int current = ReadLanguageSetting();
    form->LanguageChanged(current);
    EXPECT_FALSE(valueExists(kLanguageValue));
    // Puts German back into the registry, so that the switch to 1 below is a real change.
    reg.WriteInteger(QString::fromLatin1(kLanguageValue), 0);

    form->LanguageChanged(1);
    // Reads the value back through a second registry object, independent of the one that wrote the
    // starting value.
    TKVRegistry check(HKEY_CURRENT_USER, KEY_READ);
    ASSERT_TRUE(check.OpenKeyReadOnly(QString::fromLatin1(kLanguageKey)));
    EXPECT_EQ(check.ReadInteger(QString::fromLatin1(kLanguageValue)), 1);
    EXPECT_TRUE(IsLangEnglish());
    EXPECT_EQ(form->PageButtons[spProjects]->text(), "&Projects");
    EXPECT_EQ(form->windowTitle(), "Limnoro NG Settings");
    // The language names are translated as well: the first entry, "Deutsch" before, now reads
    // "German". The conversion editor owned by the form has to follow too, which the next check
    // covers.
    EXPECT_EQ(form->ComboLanguage->itemText(0), "German");
    EXPECT_EQ(form->CnvEditDlg->BtnSave->text(), "Save");
    form->LanguageChanged(0);
    EXPECT_FALSE(IsLangEnglish());
    EXPECT_EQ(form->PageButtons[spProjects]->text(), "&Projekte");
}

// Shown as the hub shows it, the form lies whole on its screen: on a large
// one at its own size, on a small one (a high scale factor) fitted to it.
TEST_F(SetupForm, TheFormFitsOnItsScreen) {
    KeepWindowsWholeOnScreen(*qobject_cast<QApplication *>(QCoreApplication::instance()));
    // The available geometry leaves out areas reserved by the desktop, such as a task bar, so
    // lying inside it means the form is not covered by them.
    const QRect area = QGuiApplication::primaryScreen()->availableGeometry();
    form->adjustSize();
    form->show();
    // The window system may place and frame a window some time after show(), so the check is
    // repeated for up to 5000 ms. It uses frameGeometry, which includes the title bar and borders.
    QTRY_VERIFY_WITH_TIMEOUT(area.contains(form->frameGeometry()), 5000);
    EXPECT_LE(form->height(), area.height());
    // A button's position is relative to its parent, so it is mapped to screen coordinates first.
    // The complete rectangle must fit, not just the top left corner.
    for (QPushButton *b : {form->BtnClose, form->BtnApply[0]})
        EXPECT_TRUE(area.contains(QRect(b->mapToGlobal(QPoint(0, 0)), b->size()))) << b->objectName().toStdString();
    // The form's own size of 900 x 560 is expected only where it fits with room to spare: at least
    // 100 pixels in width and 140 in height. On a smaller screen it may have been shrunk, so the
    // size is left unchecked.
    if (area.width() >= 1000 && area.height() >= 700) {
        EXPECT_EQ(form->size(), QSize(900, 560));
    }
    form->hide();
}

TEST_F(SetupForm, StylesAreListedFromStyleSheets) {
    // "Windows Standard" is listed without any file, so the list is not empty even when the folder
    // is.
    EXPECT_EQ(form->ListStyles->count(), 1); // empty folder
    EXPECT_EQ(form->ListStyles->item(0)->text(), "Windows Standard");
    writeText(env.sPathStyles + "slate.qss", "/* Name: Slate\n   Author: K */\nQWidget { color: #223344; }\n");
    writeText(env.sPathStyles + "amber.qss", "/* Name: Amber */\nQPushButton { background: #ffbf00; }\n");
    // This file and the next must stay out of the list for different reasons: this one has the
    // right extension but no style sheet inside, the other has a proper name and rule but the
    // extension .vsf.
    writeText(env.sPathStyles + "broken.qss", "no style sheet at all");
    writeText(env.sPathStyles + "other.vsf", "/* Name: Vcl */\nQWidget { color: red; }\n");
    // Set before FormShow, which reads the folder again and looks up this name for the selected
    // entry and the label of the registered style.
    env.sStyleName = "Slate";
    form->FormShow();
    QStringList names;
    for (int i = 0; i < form->ListStyles->count(); ++i)
        names << form->ListStyles->item(i)->text();
    // Sorted so that the comparison checks which styles are listed and does not depend on their
    // order.
    names.sort();
    EXPECT_EQ(names, QStringList({"Amber", "Slate", "Windows Standard"}));
    EXPECT_EQ(form->ListStyles->item(form->iViewItemIndex)->text(), "Slate");
    EXPECT_EQ(form->LabelRegStyle->text(), "Slate");

    // Registering the displayed style stores it for all programs.
    for (int i = 0; i < form->ListStyles->count(); ++i)
        if (form->ListStyles->item(i)->text() == "Amber")
            form->ListStyles->setCurrentRow(i);
    form->StylePreview();
    EXPECT_EQ(form->LabelViewStyle->text(), "Amber");
    EXPECT_EQ(form->Pages->currentIndex(), int(spProjects));
    EXPECT_TRUE(form->DelayTimer->isActive());
    // mrYes confirms the registration, and mrOk closes the report that follows it.
    answers = {mrYes, mrOk};
    form->StyleRegister();
    // value(0) returns an empty string when there is no message, so a missing message fails the
    // comparison and does not index past the end of the list.
    EXPECT_EQ(messages.value(0), QString::fromUtf8("Der Stil \"Amber\" wird für alle Anwendungen registriert !"));
    EXPECT_TRUE(messages.value(1).startsWith("Der neue Stil wurde registriert.\n\r"));
    EXPECT_EQ(storedString("StyleName"), "Amber");
    EXPECT_EQ(form->LabelRegStyle->text(), "Amber");
    styles.SetDefaultStyle();
}

TEST_F(SetupForm, MeasurementTablesNewEditCopyDelete) {
    EXPECT_FALSE(form->BtnTabEdit->isEnabled());
    TKVCtrlTableItem item;
    // Builds a step that plays the user in the table editor: it renames the table, appends one
    // item and confirms. Since every run adds an item, the item count shows how often a table was
    // edited. The name is captured by copy because the step runs after this call has returned.
    auto editor = [&](const char *aName) {
        return [&, aName](QDialog *d) {
            auto *t = dynamic_cast<TKVCtrlTableDlgForm *>(d);
            EXPECT_NE(t, nullptr);
            t->pTable->sName = aName;
            t->pTable->AddItem(item);
            return int(mrOk);
        };
    };
    // New: edited, then saved where the save dialog says.
    form->OnSaveFileName = [&](const QString &aFolder, bool aFormat) {
        EXPECT_EQ(aFolder, env.sPathSetup);
        // The flag tells the kinds of file apart: false when a table is saved, true when a
        // conversion format is copied.
        EXPECT_FALSE(aFormat);
        // Returned without an extension; the form adds ".kvxtab.json", as the file check below
        // shows.
        return env.sPathSetup + "erste";
    };
    steps.push_back(editor("Erste"));
    form->BtnTabNew->click();
    ASSERT_TRUE(QFileInfo::exists(env.sPathSetup + "erste.kvxtab.json"));
    ASSERT_EQ(form->pTabList.Tables.size(), 1u);
    // Row 0 of the grid is not a table. The first table is in row 1, which is why the test selects
    // row 1 before editing, copying and deleting.
    EXPECT_EQ(form->GridTables->Cells(0, 1), "Erste");
    EXPECT_TRUE(form->BtnTabEdit->isEnabled());

    // Edit: written under its own name.
    form->GridTables->SetRow(1);
    steps.push_back(editor("Geändert"));
    form->BtnTabEdit->click();
    // Reads the file into a new table, so the check sees what was written and not what the form
    // holds in memory. The two items are one from New and one from Edit.
    TKVCtrlTable back;
    ASSERT_TRUE(back.ReadFromJSONFile(env.sPathSetup + "erste.kvxtab.json"));
    EXPECT_EQ(back.sName, QString::fromUtf8("Geändert"));
    EXPECT_EQ(back.Items.size(), 2u);

    // Copy: a ".copy" file while editing, removed once saved.
    form->OnSaveFileName = [&](const QString &, bool) { return env.sPathSetup + "zweite.kvxtab.json"; };
    // The ".copy" file exists only while the editor is open, so its presence has to be checked
    // inside the step. The step then hands over to the usual editor action.
    steps.push_back([&](QDialog *d) {
        EXPECT_TRUE(QFileInfo::exists(env.sPathSetup + "erste.kvxtab.json.copy"));
        return editor("Zweite")(d);
    });
    form->GridTables->SetRow(1);
    form->BtnTabCopy->click();
    EXPECT_FALSE(QFileInfo::exists(env.sPathSetup + "erste.kvxtab.json.copy"));
    EXPECT_EQ(form->pTabList.Tables.size(), 2u);

    // Delete: only after Yes.
    form->GridTables->SetRow(1);
    answers = {mrNo};
    form->BtnTabDelete->click();
    EXPECT_EQ(form->pTabList.Tables.size(), 2u);
    answers = {mrYes};
    form->BtnTabDelete->click();
    EXPECT_EQ(form->pTabList.Tables.size(), 1u);
    EXPECT_EQ(messages.last(), QString::fromUtf8("Die markierte Tabelle wird gelöscht.\r\nSind Sie sicher ?"));
    // Deletes the remaining table as well, to reach the empty list, where Edit must be disabled
    // again.
    answers = {mrYes};
    form->GridTables->SetRow(1);
    form->BtnTabDelete->click();
    EXPECT_TRUE(form->pTabList.Tables.empty());
    EXPECT_FALSE(form->BtnTabEdit->isEnabled());
}

TEST_F(SetupForm, ConversionFormatsNewEditCopyDelete) {
    TKVCnvIniFile ini;
    TCnvElem nr;
    nr.iType = 48;
    nr.sOutput = "Nummer des Datensatzes";
    // Written in lower case on purpose: the list shows file names in capitals, so the form must
    // still find the real file behind "PEGEL.LFW".
    ini.SaveToFile(env.sPathSetup + "pegel.lfw", "Pegel", 0, {}, {nr});
    form->FormShow();
    ASSERT_EQ(form->ListFormats->count(), 1);
    EXPECT_EQ(form->ListFormats->item(0)->text(), "PEGEL.LFW - Pegel");
    EXPECT_EQ(form->LfwPath, env.sPathSetup);
    EXPECT_TRUE(form->BtnFmtEdit->isEnabled());

    // New: the editor saves where asked; the list gets its entry.
    steps.push_back([&](QDialog *d) {
        auto *e = dynamic_cast<TCnvEditDlgForm *>(d);
        EXPECT_EQ(e->windowTitle(), "Neues Konvertierungsformat");
        e->Prepare();
        e->EditName->setText("Neu");
        e->ListOfListItems = {nr};
        // The editor asks through its own callback for the name of a new format. The callback of
        // the form is used for copies further down.
        e->OnSaveFileName = [&](const QString &aFolder) {
            EXPECT_EQ(aFolder, env.sPathSetup);
            return env.sPathSetup + "neu.LFW";
        };
        e->BtnOK->click();
        // Returns the result that the click on OK gave the dialog, so a save refused by the editor
        // is not passed off as a success.
        return e->result();
    });
    form->BtnFmtNew->click();
    ASSERT_EQ(form->ListFormats->count(), 2);
    EXPECT_EQ(form->ListFormats->item(1)->text(), "NEU.LFW - Neu");
    EXPECT_EQ(form->ListFormats->currentRow(), 1);

    // Edit: the editor reads the file (found although its name is lower case).
    form->ListFormats->setCurrentRow(0);
    steps.push_back([&](QDialog *d) {
        auto *e = dynamic_cast<TCnvEditDlgForm *>(d);
        EXPECT_EQ(e->windowTitle(), "Konvertierungsformat bearbeiten [PEGEL.LFW]");
        e->Prepare();
        EXPECT_EQ(e->EditName->text(), "Pegel");
        // Compares the complete element list, so the type 48 and the output text must both survive
        // saving and loading.
        EXPECT_EQ(e->ListOfListItems, TCnvElemList{nr});
        e->EditName->setText("Pegel neu");
        e->BtnOK->click();
        return e->result();
    });
    form->BtnFmtEdit->click();
    EXPECT_EQ(form->ListFormats->item(0)->text(), "PEGEL.LFW - Pegel neu");
    // Reads the lower-case file again: the edit must have gone into the original file and not into
    // a new one spelled as in the list.
    ini.Init(env.sPathSetup + "pegel.lfw");
    EXPECT_EQ(ini.GetName(), "Pegel neu");

    // Copy to a name that exists: refused, naming the file in capitals.
    form->OnSaveFileName = [&](const QString &, bool aFormat) {
        EXPECT_TRUE(aFormat);
        // This file was created by the New step above, so the copy meets an existing name.
        return env.sPathSetup + "neu.LFW";
    };
    messages.clear();
    form->BtnFmtCopy->click();
    EXPECT_EQ(messages.value(0), "Die Datei " + (env.sPathSetup + "neu.LFW").toUpper() +
                                     " existiert bereits.\r\nBitte geben Sie einen anderen Dateinamen an.");
    EXPECT_EQ(form->ListFormats->count(), 2);
    // A copy that fails is reported and adds no entry.
    form->OnSaveFileName = [&](const QString &, bool) { return home.path("gone/folder/kopie.LFW"); };
    messages.clear();
    // The target folder was never created, so the copy cannot be written. Exactly one message must
    // come up, and the list stays at two entries.
    form->BtnFmtCopy->click();
    ASSERT_EQ(messages.size(), 1);
    EXPECT_TRUE(messages[0].startsWith("Das Konvertierungsformat konnte nicht kopiert werden:"));
    EXPECT_EQ(form->ListFormats->count(), 2);
    // A good copy: a new entry, selected, and the editor opens on it.
    form->OnSaveFileName = [&](const QString &, bool) { return env.sPathSetup + "kopie"; };
    // Starts as false, so the test also fails if the editor is never opened and the step does not
    // run.
    bool opened = false;
    steps.push_back([&](QDialog *d) {
        opened = d == form->CnvEditDlg && d->windowTitle() == "Konvertierungsformat bearbeiten [KOPIE.LFW]";
        // Cancelling the editor does not undo the copy: the entry and the file "kopie.LFW" remain.
        return int(mrCancel);
    });
    // Selects the source of the copy. The new entry takes over its name, "Pegel neu", while the
    // file part comes from the new file.
    form->ListFormats->setCurrentRow(0);
    form->BtnFmtCopy->click();
    EXPECT_TRUE(opened);
    ASSERT_EQ(form->ListFormats->count(), 3);
    EXPECT_EQ(form->ListFormats->item(2)->text(), "KOPIE.LFW - Pegel neu");
    EXPECT_EQ(form->ListFormats->currentRow(), 2);
    EXPECT_TRUE(QFileInfo::exists(env.sPathSetup + "kopie.LFW"));

    // Delete: after Yes the file goes; at the end nothing is left to edit.
    for (int left = 2; left >= 0; --left) {
        answers = {mrYes};
        form->BtnFmtDelete->click();
        EXPECT_EQ(form->ListFormats->count(), left);
        // After each deletion the first entry is selected, whichever row was deleted. Starting
        // with three formats and row 2, the row goes 0, 0 and finally -1, Qt's value for no
        // selection.
        EXPECT_EQ(form->ListFormats->currentRow(), left > 0 ? 0 : -1);
    }
    EXPECT_FALSE(form->BtnFmtEdit->isEnabled());
    EXPECT_FALSE(form->BtnFmtDelete->isEnabled());
    // Looks at the folder itself, since an entry could vanish from the list while its file stays
    // behind.
    EXPECT_TRUE(QDir(env.sPathSetup).entryList({"*.lfw", "*.LFW"}, QDir::Files).isEmpty());
}

TEST_F(SetupForm, ProjectsNewEditAndDeleteButNotTheDefault) {
    steps.push_back([](QDialog *d) {
        auto *p = dynamic_cast<TProjectItemForm *>(d);
        // Enters a name alone and leaves the path as the dialog offers it. The stored path must
        // still end in "/".
        p->EditProjectName->setText("Brunnen");
        return int(mrOk);
    });
    form->BtnPrjNew->click();
    // The fixture supplies two projects, so the new one is the third, at index 2. ASSERT stops the
    // test here if it is missing, before Get(2) is used.
    ASSERT_EQ(env.ProjectList.Count(), 3);
    EXPECT_EQ(env.ProjectList.Get(2)->sName, "Brunnen");
    EXPECT_TRUE(env.ProjectList.Get(2)->sPath.endsWith('/'));
    // A second environment reads the list from the registry, which shows that a new project is
    // stored at once, without Apply.
    TKVEnv stored;
    stored.ReadProjectListFromRegistry();
    EXPECT_EQ(stored.ProjectList.Count(), 3);

    // "default" is refused, "Default" is not.
    form->ListProjects->setCurrentRow(0);
    // mrYes answers the question about deleting, and mrOk the refusal that follows it.
    answers = {mrYes, mrOk};
    form->BtnPrjDelete->click();
    EXPECT_EQ(messages.last(), QString::fromUtf8("Das Standard Projekt kann nicht gelöscht werden !"));
    EXPECT_EQ(env.ProjectList.Count(), 3);
    // Row 1 is "Default" with a capital D. That it can be deleted shows that the protected name is
    // compared with regard to case.
    form->ListProjects->setCurrentRow(1);
    answers = {mrYes};
    form->BtnPrjDelete->click();
    EXPECT_EQ(env.ProjectList.Count(), 2);
    EXPECT_EQ(form->ListProjects->count(), 2);
    EXPECT_TRUE(QFileInfo::exists(env.sPathData)); // no folder is deleted
}

TEST(SetupFormMenu, PreferencesOpenTheSetupForm) {
    // This test runs without the fixture and its queue, so it installs a runner of its own that
    // answers a message with OK and does not wait for a user.
    SetMessageRunner([](const QString &, TMsgDlgType) { return int(mrOk); });
    TMainForm w;
    QDialog *shown = nullptr;
    // Takes the place of showing the dialog: it records which form was asked for and returns at
    // once. It must be set before the action is triggered.
    w.OnShowForm = [&](QDialog *d) {
        shown = d;
        return int(mrOk);
    };
    ASSERT_TRUE(w.OptionsMainSetup->isEnabled());
    bool inMenu = false;
    for (QAction *m : w.menuBar()->actions())
        if (m->menu() && m->menu()->actions().contains(w.OptionsMainSetup))
            inMenu = true;
    EXPECT_TRUE(inMenu);
    w.OptionsMainSetup->trigger();
    EXPECT_EQ(shown, w.MainSetupForm);
    // The flag is still set because the handler only recorded the form; in the fixture it is false
    // once FormShow has run.
    EXPECT_TRUE(w.MainSetupForm->bIsStart);
    // The runner is shared by the whole process, so it is removed again and does not answer
    // messages of later tests.
    SetMessageRunner({});
}

} // namespace
