// The measurement-table manager over a setup folder: new, edit, copy and
// delete, what each leaves in the folder, and the buttons of an empty list.

#include "views/KVMesTableManagerDlg.h"

#include "base/KVLocalization.h"
#include "device/KVCtrl.h"
#include "tests/base/ModalDriver.h"
#include "tests/common/TestEnv.h"
#include "views/KVCtrlTableDlg.h"
#include "views/KVCtrlTablesGrid.h"

#include <QDir>
#include <QFile>
#include <QFileDialog>
#include <QPushButton>
#include <gtest/gtest.h>

namespace {

// Fixture that swaps the dialog's message box, table editor and save dialog for hooks. The hooks
// read answer, editorResult and savePath when they are called, so a test can change these between
// two clicks on the same dialog.
class MesTableManager : public ::testing::Test {
protected:
    void SetUp() override {
        // Message texts are compared in English. TearDown puts the unknown language back, so the
        // choice does not leak into later tests.
        CachedLanguage = kLangEnglish;
        // The trailing slash matters: file names are appended to setup by plain concatenation.
        setup = home.path("setup/");
        QDir().mkpath(setup);
        dlg.SetupPath = setup;
        dlg.OnMessage = [this](const QString &text, TMsgDlgType, TMsgDlgButtons) {
            messages << text;
            return answer;
        };
        // The editor ends with the result chosen; with OK it has changed the
        // table's long name and added an entry, as the user would.
        dlg.OnEditor = [this](TKVCtrlTableDlgForm &editor) {
            editorNames << editor.sFileName;
            // Looked up while the editor is open, because a copy's working file is gone again once
            // TabCopyClick returns.
            if (QFile::exists(setup + editor.sFileName))
                copiesSeen << editor.sFileName;
            if (editorResult == mrOk) {
                // Only a table without a name becomes "NEW"; edited and copied tables keep theirs.
                // The added entry takes a table written by Table() from one entry to two, which is
                // how tests tell saved from unsaved.
                editor.pTable->sName = editor.pTable->sName.isEmpty() ? "NEW" : editor.pTable->sName;
                editor.pTable->sNameLong = "edited";
                editor.pTable->AddItem({2, 30});
            }
            return editorResult;
        };
        // An empty path stands for a save dialog closed without a choice.
        dlg.OnSaveFile = [this] { return savePath; };
    }
    void TearDown() override { CachedLanguage = kLangUnknown; }

    void Table(const QString &file, const QString &name) {
        TKVCtrlTable t;
        t.sName = name;
        t.AddItem({10, 60});
        ASSERT_TRUE(t.WriteToJSONFile(setup + file));
    }
    // Lists files of every extension, so a leftover working file would show up as well.
    QStringList Files() const { return QDir(setup).entryList(QDir::Files, QDir::Name); }

    // Declared before dlg, so it is destroyed after it and the folder outlives the dialog.
    limnoro::test::IsolatedHome home;
    QString setup;
    TMesTableManagerDlgForm dlg;
    QStringList messages, editorNames, copiesSeen;
    int answer = mrYes;
    int editorResult = mrOk;
    QString savePath;
};

} // namespace

TEST_F(MesTableManager, EmptyListDisablesTheTableButtonsAndTheyDoNothing) {
    QFile junk(setup + "broken.kvxtab.json");
    ASSERT_TRUE(junk.open(QIODevice::WriteOnly));
    junk.write("{ not json");
    junk.close();
    dlg.ReadTables();
    EXPECT_EQ(dlg.pTabList->Tables.size(), 0u) << "a file that does not parse is left out";
    for (QPushButton *b : {dlg.BtnTabEdit, dlg.BtnTabCopy, dlg.BtnTabErase})
        EXPECT_FALSE(b->isEnabled()) << b->objectName().toStdString();
    // Called directly, since a disabled button would not pass a click on: the handlers themselves
    // must cope with an empty list.
    dlg.TabEditClick();
    dlg.TabCopyClick();
    dlg.TabEraseClick();
    EXPECT_TRUE(editorNames.isEmpty());
    EXPECT_TRUE(messages.isEmpty());
}

TEST_F(MesTableManager, NewWritesTheChosenFileAndNoChoiceWritesNothing) {
    dlg.ReadTables();
    savePath.clear();
    dlg.TabNewClick();
    EXPECT_TRUE(Files().isEmpty());
    ASSERT_EQ(editorNames.size(), 1);
    EXPECT_TRUE(editorNames[0].isEmpty()) << "a new table has no file name yet";

    savePath = setup + "fresh.kvxtab.json";
    dlg.TabNewClick();
    EXPECT_EQ(Files(), QStringList{"fresh.kvxtab.json"});
    // No ReadTables since the click: TabNewClick itself has to bring the list, buttons and grid up
    // to date.
    ASSERT_EQ(dlg.pTabList->Tables.size(), 1u);
    EXPECT_EQ(dlg.pTabList->Tables[0]->sNameLong, "edited");
    EXPECT_TRUE(dlg.BtnTabEdit->isEnabled());
    EXPECT_EQ(dlg.TablesGrid->Cells(0, 1), "NEW");
    // Opening again lists each table once.
    dlg.ReadTables();
    dlg.ReadTables();
    // One header row plus one table; a list that was not cleared before reading would give more.
    EXPECT_EQ(dlg.TablesGrid->RowCount(), 2);
}

TEST_F(MesTableManager, EditWritesBackUnderItsOwnName) {
    Table("a.kvxtab.json", "A");
    Table("b.kvxtab.json", "B");
    dlg.ReadTables();
    // Row 0 is the header and the files come in name order, so row 2 is table B.
    dlg.TablesGrid->SetRow(2);
    // Cancel comes first, while the file still holds its single entry; after an OK, an unwanted
    // write would be harder to tell apart.
    editorResult = mrCancel;
    dlg.TabEditClick();
    TKVCtrlTable onDisk;
    ASSERT_TRUE(onDisk.ReadFromJSONFile(setup + "b.kvxtab.json"));
    EXPECT_EQ(onDisk.GetNumOfItems(), 1);
    editorResult = mrOk;
    dlg.TabEditClick();
    ASSERT_EQ(editorNames, (QStringList{"b.kvxtab.json", "b.kvxtab.json"}));
    // Reads into the same object again: two entries also show that reading replaces the earlier
    // content, as adding to it would give three.
    ASSERT_TRUE(onDisk.ReadFromJSONFile(setup + "b.kvxtab.json"));
    EXPECT_EQ(onDisk.GetNumOfItems(), 2);
    EXPECT_EQ(onDisk.sNameLong, "edited");
    EXPECT_EQ(dlg.TablesGrid->Cells(1, 2), "edited");
    EXPECT_EQ(Files(), (QStringList{"a.kvxtab.json", "b.kvxtab.json"}));
}

TEST_F(MesTableManager, CopyRemovesItsWorkingFileWhicheverWayTheEditorCloses) {
    Table("a.kvxtab.json", "A");
    dlg.ReadTables();
    struct Case {
        int editor;
        const char *save; // file chosen in the save dialog, nullptr for none
        QStringList files;
    } cases[] = {
        {mrCancel, "never.kvxtab.json", {"a.kvxtab.json"}},
        {mrOk, nullptr, {"a.kvxtab.json"}},
        {mrOk, "a2.kvxtab.json", {"a.kvxtab.json", "a2.kvxtab.json"}},
    };
    // The order counts: the cases share one folder, and only the last leaves a new file behind.
    for (const Case &c : cases) {
        SCOPED_TRACE(testing::Message() << c.editor << " " << (c.save ? c.save : "-"));
        editorResult = c.editor;
        savePath = c.save ? setup + c.save : QString();
        copiesSeen.clear();
        // Selects the original again, so each case copies the same table.
        dlg.TablesGrid->SetRow(1);
        dlg.TabCopyClick();
        EXPECT_EQ(copiesSeen, QStringList{"a.kvxtab.json.copy"}) << "the editor works on the copied file";
        EXPECT_EQ(Files(), c.files);
    }
    TKVCtrlTable original, copy;
    ASSERT_TRUE(original.ReadFromJSONFile(setup + "a.kvxtab.json"));
    ASSERT_TRUE(copy.ReadFromJSONFile(setup + "a2.kvxtab.json"));
    EXPECT_EQ(original.GetNumOfItems(), 1) << "the copied table's own file stays as it was";
    EXPECT_EQ(copy.GetNumOfItems(), 2);
    EXPECT_EQ(dlg.pTabList->Tables.size(), 2u);
}

TEST_F(MesTableManager, DeleteOnlyOnYesAndTheLastOneDisablesTheButtons) {
    Table("a.kvxtab.json", "A");
    dlg.ReadTables();
    for (int no : {mrNo, mrCancel}) {
        answer = no;
        dlg.TabEraseClick();
    }
    EXPECT_EQ(Files(), QStringList{"a.kvxtab.json"});
    // One question per refused click shows that the handler got as far as asking and that the
    // table was still selected the second time.
    ASSERT_EQ(messages.size(), 2);
    EXPECT_EQ(messages[0], "The selected table will be deleted.\r\nAre you sure?");
    answer = mrYes;
    dlg.TabEraseClick();
    EXPECT_TRUE(Files().isEmpty());
    for (QPushButton *b : {dlg.BtnTabEdit, dlg.BtnTabCopy, dlg.BtnTabErase})
        EXPECT_FALSE(b->isEnabled());
}

// The save dialog's file type read "Messtabellen" in English too.
TEST_F(MesTableManager, SaveDialogSpeaksTheLanguageOfTheRun) {
    // Without the hook the dialog opens a real QFileDialog, whose texts are what this test reads.
    dlg.OnSaveFile = nullptr;
    struct Case {
        int lang;
        const char *filter, *title;
    } cases[] = {{kLangGerman, "Messtabellen (*.kvxtab.json)", "Messtabelle speichern unter"},
                 {kLangEnglish, "Measurement tables (*.kvxtab.json)", "Save measurement table as"}};
    for (const Case &c : cases) {
        CachedLanguage = c.lang;
        QStringList filters;
        QString title;
        // Must be set up before the click, which does not return until the modal window is closed.
        limnoro::test::WhenModal([&](QWidget *w) {
            if (auto *fd = qobject_cast<QFileDialog *>(w)) {
                filters = fd->nameFilters();
                title = fd->windowTitle();
            }
            // Closes whatever modal window appears, even one that is not a file dialog, so the
            // test cannot hang; the empty filters then fail the check. Closing counts as no
            // choice, hence no file.
            w->close();
        });
        dlg.TabNewClick(); // the editor ends with OK: the save dialog asks for the file
        EXPECT_TRUE(Files().isEmpty());
        EXPECT_EQ(filters, QStringList{QString::fromUtf8(c.filter)}) << c.lang;
        EXPECT_EQ(title, QString::fromUtf8(c.title)) << c.lang;
    }
}
