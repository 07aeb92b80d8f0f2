// The main window follows a change made in the setup form at once: a new
// language gives menus, actions, tool bar buttons and grid headers their
// other texts, and a style preview lays the window out anew without the
// welcome dialogs of the start.

#include "programs/hub/MainSetup.h"
#include "programs/hub/MainUnit.h"
#include "programs/hub/Utility.h"

#include "base/KVLocalization.h"
#include "platform/KVRegistry.h"
#include "tests/common/TestEnv.h"
#include "tests/hub/HubTestFiles.h"

#include <QAction>
#include <QApplication>
#include <QLabel>
#include <QMenu>
#include <QMenuBar>
#include <QTableWidget>
#include <QTest>
#include <QToolBar>
#include <QToolButton>
#include <QTreeWidget>
#include <gtest/gtest.h>

using namespace ManagerNG;
using namespace kvplatform;

namespace {

// Each test gets its own window over an isolated home folder. Stored language, cached language and
// style sheet outlive a window, so SetUp fixes the languages and TearDown clears the sheet and
// puts the cached language back.
class HubFollowsSetup : public ::testing::Test {
protected:
    // The stored value and the cache are set before the window is built, so its first texts are
    // already German. If the key can't be opened, the assertion leaves w null; the test body is
    // then skipped and TearDown copes with the null pointer.
    void SetUp() override {
        saved = CachedLanguage;
        TKVRegistry reg(HKEY_CURRENT_USER, KEY_ALL_ACCESS);
        ASSERT_TRUE(reg.OpenKey(QString::fromLatin1(kLanguageKey), true));
        reg.WriteInteger(QString::fromLatin1(kLanguageValue), 0);
        CachedLanguage = kLangGerman;
        w = std::make_unique<TMainForm>();
        w->SelectFirstRoot();
    }
    // The window goes first, so neither the style sheet reset nor the restored language can reach
    // a living form.
    void TearDown() override {
        w.reset();
        qApp->setStyleSheet(QString());
        CachedLanguage = saved;
    }
    // An index past the last menu yields a null action, which is then dereferenced, so aIndex must
    // name an existing menu.
    QString menuTitle(int aIndex) const { return w->menuBar()->actions().value(aIndex)->text(); }

    int saved = kLangUnknown;
    limnoro::test::IsolatedHome home;
    std::unique_ptr<TMainForm> w;
};

// Action is the object name findChild looks for. The texts are UTF-8 because of the umlauts and
// include the ampersand of the shortcut key, which is compared too.
struct TextCase {
    const char *Action;
    const char *German;
    const char *English;
};

// Texts whose German or English form another unit of the program also uses.
const TextCase kActionTexts[] = {
    {"EndProgram", "Limnoro Manager &beenden", "E&xit Limnoro Manager"},
    {"Refresh", "Messdaten Verzeichnis &neu einlesen", "&Reload measurement data directory"},
    {"ExeConnect", "Sonde am PC &suchen", "&Find probe at the PC"},
    {"OpenViewerN", "Ö&ffnen", "&Open"},
    {"ConvertN", "&Konvertieren", "&Convert"},
    {"Convert", "&Konvertieren", "&Convert"},
    {"EraseN", "&Löschen", "&Delete"},
    {"OptionsMainSetup", "&Voreinstellungen", "&Preferences"},
    {"ExeDatabase", "&Gerätedatenbank", "Device &database"},
    {"OptionsEnv", "&Verbindungen", "&Connections"},
    {"ShowAboutDlg", "&Über ...", "&About ..."},
    {"OpenProjectDlg", "Projekt ö&ffnen", "&Open project"},
    {"OpenIDDlg", "Benutzerdaten &eingeben", "&Enter user details"},
    {"ImportData", "&Importieren", "&Import"},
    {"ExportData", "&Exportieren", "&Export"},
    {"OptionsCnvTxtKDL", "&Textformat (Sonden)", "&Text format (probes)"},
    {"ShowDataTree", "Messdatenliste anzeigen", "Show measurement data list"},
};

} // namespace

// Both directions run through the same checks, so a text that finds its way into English but not
// back to German fails in the second pass.
TEST_F(HubFollowsSetup, LanguageChangedInTheSetupFormTranslatesTheMainWindowAtOnceAndBack) {
    w->ENV.iMainToolBarSize = 2;
    w->ENV.iColorGroup = 1;
    w->ShowToolBar();
    // The tool tip check in the loop reads a button from this bar.
    ASSERT_NE(w->ToolBarMain, nullptr);
    // A project of one recording, checked in the grid.
    const QString prj = home.path("prj/");
    // The "F" in the header comes back further down as the text of a tree node.
    hubtest::writeFile(prj + "L/L0001/AL000101.DEV", hubtest::devHeader(false, 8, "F", "P", "R"));
    w->ENV.ActiveProject.sName = QStringLiteral("Nord");
    w->ENV.ActiveProject.sPath = prj;
    // The list is read from the active project's path, so name and path come first; the tree is
    // then built from the list, and selecting a root fills the grid.
    w->CreateListOfAllFiles();
    w->BuildTreeWidget();
    w->SelectFirstRoot();
    ASSERT_EQ(w->GRID->rowCount(), 1);
    // The row functions count from 1 while the table's own items count from 0, so this is the
    // single row of the grid.
    w->SetRowChecked(1, true);
    w->CountCheckedRows();
    ASSERT_EQ(w->TREE->topLevelItemCount(), 3);
    // The pointer is kept, not the text: a tree built anew would hold another object here, even
    // under the same label.
    QTreeWidgetItem *const first = w->TREE->currentItem();
    // The window starts in German, so English comes first to make both passes a real change.
    for (int lang : {kLangEnglish, kLangGerman}) {
        SCOPED_TRACE(lang);
        w->MainSetupForm->LanguageChanged(lang);
        ASSERT_EQ(ReadLanguageSetting(), lang);
        const bool en = lang == kLangEnglish;
        for (const TextCase &c : kActionTexts) {
            auto *a = w->findChild<QAction *>(QString::fromLatin1(c.Action));
            ASSERT_NE(a, nullptr) << c.Action;
            // A launcher whose program is missing says so in the language too.
            const QString missing =
                a->isEnabled() || !a->objectName().startsWith("Exe")
                    ? QString()
                    : (en ? QStringLiteral(" (not installed)") : QStringLiteral(" (nicht installiert)"));
            // For example, a disabled ExeConnect reads "&Find probe at the PC (not installed)" in
            // English, while a disabled action without the "Exe" prefix keeps its plain text.
            EXPECT_EQ(a->text(), QString::fromUtf8(en ? c.English : c.German) + missing) << c.Action;
        }
        EXPECT_EQ(menuTitle(1), en ? "&Measurement data" : "&Messdaten");
        EXPECT_EQ(menuTitle(2), en ? "&Settings" : "&Einstellungen");
        QStringList subMenus;
        // findChildren searches at any depth, so nested menus are found by title wherever they
        // hang.
        for (QMenu *m : w->menuBar()->findChildren<QMenu *>())
            subMenus << m->title();
        EXPECT_TRUE(subMenus.contains(en ? "&Connect to .." : "&Kontakt herstellen zu .."))
            << subMenus.join('|').toStdString();
        EXPECT_TRUE(subMenus.contains(en ? "&Conversion" : "&Konvertierung")) << subMenus.join('|').toStdString();
        // The tool bar button's tip follows its action.
        QWidget *button = w->ToolBarMain->widgetForAction(w->EndProgram);
        ASSERT_NE(button, nullptr);
        // The tip is the action's text without the shortcut mark: "E&xit Limnoro Manager" becomes
        // "Exit Limnoro Manager".
        EXPECT_EQ(button->toolTip(), en ? "Exit Limnoro Manager" : "Limnoro Manager beenden");
        EXPECT_EQ(w->GRID->horizontalHeaderItem(1)->text(), en ? "Data logger" : "Datenlogger");
        // "REC" and "Rec" are two columns of their own in both directions.
        EXPECT_EQ(w->GRID->horizontalHeaderItem(2)->text(), en ? "REC" : "AUFZ");
        EXPECT_EQ(w->GRID->horizontalHeaderItem(6)->text(), en ? "Rec" : "DS");
        EXPECT_EQ(w->GRID->horizontalHeaderItem(8)->text(), en ? "Last record" : "Letzter DS");
        // What the window builds itself follows as well; checks and the
        // selected node stay.
        EXPECT_EQ(w->TREE->topLevelItem(0)->text(0), en ? "Data logger" : "Datenlogger");
        EXPECT_EQ(w->TREE->topLevelItem(2)->text(0), en ? "Recordings" : "Aufzeichnungen");
        // This label is data from the recording's header, so it must stay the same in both
        // languages.
        EXPECT_EQ(w->TREE->topLevelItem(1)->child(0)->text(0), "F");
        EXPECT_EQ(w->TREE->currentItem(), first);
        EXPECT_TRUE(w->IsRowChecked(1));
        EXPECT_EQ(w->LabelStatusNumSelected->text(), en ? "1 selected" : "1 gewählt");
        EXPECT_EQ(w->LabelStatusProjectHeader->text(), en ? "Project" : "Projekt");
    }
}

// The preview callback just arms a flag; the new layout follows later from the event loop, so the
// results are checked after the flag has dropped.
TEST_F(HubFollowsSetup, StylePreviewLaysTheWindowOutAnewWithoutTheStartDialogs) {
    // With the project name "default" the status header reads "Messdaten Verzeichnis", where the
    // named project of the test above gives "Projekt".
    w->ENV.ActiveProject.sName = QStringLiteral("default");
    w->ENV.ActiveProject.sPath = home.path("data/");
    w->OptEnv.sUserID = QStringLiteral("AB");
    // The tags in the name must appear as typed, which the plain text format of the label ensures.
    w->OptEnv.sUserName = QStringLiteral("<b>Anna</b>");
    w->show();
    struct Case {
        bool ListShown;
        int Size, Group;
    };
    // The first case has the list hidden and expects the compact height, the second has it shown
    // and expects the height to stay.
    for (const Case c : {Case{false, 3, 0}, Case{true, 1, 2}}) {
        SCOPED_TRACE(c.Size);
        w->bDataTreeVisible = c.ListShown;
        w->resize(1048, 700);
        w->ENV.iMainToolBarSize = c.Size;
        w->ENV.iColorGroup = c.Group;
        // Without a preview a style change leaves the window alone.
        w->ShowAfterStyleChange();
        // In the hidden case a layout would have set the tool bar height plus 170, so an unchanged
        // 700 shows that the call did nothing.
        EXPECT_EQ(w->height(), 700);
        qApp->setStyleSheet(c.ListShown ? QStringLiteral("QToolBar { spacing: 4px; }") : QString());
        w->MainSetupForm->OnStylePreview();
        EXPECT_TRUE(w->bStartAfterStyleChange);
        // Processes events until the layout has run and cleared the flag, for at most 20 seconds.
        QTRY_VERIFY_WITH_TIMEOUT(!w->bStartAfterStyleChange, 20000);
        int height = 0;
        // Returns the position in ToolBars and hands the bar's height back through the last
        // argument; a negative position must end the test before it is used as an index.
        const int index = ChooseToolBar(c.Size, c.Group, height);
        ASSERT_GE(index, 0);
        EXPECT_EQ(w->ToolBarMain, w->ToolBars[index]);
        EXPECT_TRUE(w->ToolBarMain->isVisible());
        for (QToolBar *bar : w->ToolBars)
            if (bar != w->ToolBarMain) {
                EXPECT_FALSE(bar->isVisible());
            }
        EXPECT_EQ(w->height(), c.ListShown ? 700 : height + 170);
        EXPECT_EQ(w->LabelStatusProjectHeader->text(), "Messdaten Verzeichnis");
        EXPECT_EQ(w->LabelStatusUserID->text(), "AB (<b>Anna</b>)");
        EXPECT_EQ(w->LabelStatusUserID->textFormat(), Qt::PlainText);
        // A welcome dialog opened by the layout would be the active modal widget here.
        EXPECT_EQ(QApplication::activeModalWidget(), nullptr);
    }
}
