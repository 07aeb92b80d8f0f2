/*
 * Checks translation from single texts up to whole forms, in both directions between German and
 * English. TranslateText is tried first, then filters and properties, then a form with many kinds
 * of widget, which must follow a change of the stored language and back. Further tests cover the
 * audit that records form texts in a file, and forms that are made on first use. They share the
 * process-wide CachedLanguage, so a Language object sets it and restores it, and child processes
 * are used where an environment variable must differ.
 */
#include "base/KVLazyForm.h"
#include "base/KVLocalization.h"
#include "tests/common/TestEnv.h"

#include <QAction>
#include <QComboBox>
#include <QCoreApplication>
#include <QDialog>
#include <QFile>
#include <QFileDialog>
#include <QGroupBox>
#include <QLabel>
#include <QListWidget>
#include <QMenu>
#include <QMenuBar>
#include <QProcess>
#include <QPushButton>
#include <QStandardItemModel>
#include <QTabWidget>
#include <QTableView>
#include <QTableWidget>
#include <QTreeWidget>
#include <QVBoxLayout>
#include <gtest/gtest.h>

namespace {
struct Language {
    // Initialised before the constructor's body runs, so it holds the language from before the
    // change.
    int saved = CachedLanguage;
    explicit Language(int lang) { CachedLanguage = lang; }
    ~Language() { CachedLanguage = saved; }
};

// Pairs of this test only, added as a form unit adds its own.
const TKVTextPairs kTestPairs{
    {"Status", "State"},   // German "Status" ...
    {"Zustand", "Status"}, // ... is the English text of another pair
    {"&Datei", "&File"},   {"Öffnen", "Open"}, {"Messwerte (*.kdl)", "Measurements (*.kdl)"},
    {"Nein", "No"},        {"Sonde", "Probe"},
};
} // namespace

TEST(Localization, TranslateTextLooksUpByTheUpperCasedKey) {
    {
        // The block ends this language before the German one starts.
        Language english(kLangEnglish);
        struct Case {
            const char *text, *expected;
        };
        // Both sides of the comparison are reduced to a key with a to z in upper case.
        // "&ÜBERNEHMEN" therefore finds its pair, while "&übernehmen" keeps its small ü, has a
        // different key and comes back unchanged, as does any text without a pair.
        const Case cases[] = {
            {"Abbruch", "Cancel"},
            {"ABBRUCH", "Cancel"},
            {"abbruch", "Cancel"},
            {"&ÜBERNEHMEN", "&Apply"},
            {"&übernehmen", "&übernehmen"}, // only a-z are upper-cased
            {"Ja", "Yes"},
            {"&Ja", "&Yes"},
            {"Import", "Import"},
            {"Importieren", "Import"},
            {"nothing like it", "nothing like it"},
            {"", ""},
            {"Diese Sonde ist mit folgenden Daten\r\n programmiert:",
             "This probe is programmed\r\nwith the following data:"},
            {"Status", "State"},
        };
        for (const auto &c : cases)
            EXPECT_EQ(TranslateText(QString::fromUtf8(c.text)), QString::fromUtf8(c.expected)) << c.text;
    }
    {
        Language german(kLangGerman);
        struct Case {
            const char *text, *expected;
        };
        // Going to German, an English text gives its first German partner. A text that is itself
        // German is left alone first: "Status" stays, although it is also the English partner of
        // "Zustand".
        const Case cases[] = {
            {"&Close", "S&chließen"}, // the first German partner
            {"Import", "Import"},     {"Cancel", "Abbruch"},  {"CANCEL", "Abbruch"},  {"Yes", "Ja"},
            {"Status", "Status"}, // a German design text stays, though it is also English
            {"State", "Status"},      {"Abbruch", "Abbruch"}, {"unknown", "unknown"},
        };
        for (const auto &c : cases)
            EXPECT_EQ(TranslateText(QString::fromUtf8(c.text)), QString::fromUtf8(c.expected)) << c.text;
    }
    // ß and ä are outside a to z and stay; Q is already upper case.
    EXPECT_EQ(TextKey(QString::fromUtf8("aßz&äQ")), QString::fromUtf8("AßZ&äQ"));
}

TEST(Localization, FiltersTranslateDescriptionsOnly) {
    Language english(kLangEnglish);
    EXPECT_EQ(TranslateFilterText("Alle Dateien (*.*)|*.*"), "All files (*.*)|*.*");
    EXPECT_EQ(TranslateFilterText("Messwerte (*.kdl)|*.kdl|Alle Dateien (*.*)|*.*"),
              "Measurements (*.kdl)|*.kdl|All files (*.*)|*.*");
    // Both halves are the same word, which shows that position decides: the description is
    // translated, the pattern after the bar is not.
    EXPECT_EQ(TranslateFilterText("Ja|Ja"), "Yes|Ja"); // a pattern never changes

    // A bare object with dynamic properties is enough, since the texts are found by property name.
    QObject component;
    component.setProperty("Filter", "Alle Dateien (*.*)|*.*");
    component.setProperty("Caption", "Abbruch");
    component.setProperty("Hint", 5); // not a string: left alone
    TranslateComponent(&component);
    EXPECT_EQ(component.property("Filter").toString(), "All files (*.*)|*.*");
    EXPECT_EQ(component.property("Caption").toString(), "Cancel");
    EXPECT_EQ(component.property("Hint").toInt(), 5);
}

TEST(Localization, FormsTranslateBothWaysThroughTheirTexts) {
    Language english(kLangEnglish);
    // Made on the heap and deleted at the end, which also deletes the widgets, actions and model
    // it owns.
    auto *form = new QDialog;
    form->setWindowTitle("Import");
    form->setObjectName("ImportForm");
    auto *layout = new QVBoxLayout(form);
    auto *cancel = new QPushButton("Abbruch", form);
    cancel->setToolTip("Zeitraum");
    auto *label = new QLabel("Messstelle", form);
    auto *unknown = new QLabel("12.5 m", form);
    auto *group = new QGroupBox("Zeitraum", form);
    auto *combo = new QComboBox(form);
    // The third item has no pair and must stay as it is.
    combo->addItems({"Ja", "Nein zu allen", "Probe 7"});
    auto *list = new QListWidget(form);
    // The same word with and without a mnemonic; the "&" must still be there after translation.
    list->addItems({"von", "&von"});
    auto *tabs = new QTabWidget(form);
    tabs->addTab(new QWidget, "Messstelle");
    auto *table = new QTableWidget(1, 2, form);
    table->setHorizontalHeaderLabels({"Zeitraum", "Messstelle"});
    table->setItem(0, 0, new QTableWidgetItem("Ja")); // a cell holds data
    auto *tree = new QTreeWidget(form);
    tree->setHeaderLabels({"Sonde", "Status"});
    auto *model = new QStandardItemModel(0, 1, form);
    model->setHorizontalHeaderLabels({"Sonde"});
    auto *view = new QTableView(form);
    view->setModel(model);
    // Actions the form owns before its menu exists: one later put into the
    // menu, one only on a tool bar (reached as a child alone).
    QAction *early = new QAction("S&chließen", form);
    // Kept out of any menu, so it can be reached only as a child of the form.
    QAction *toolOnly = new QAction("Deutsch", form);
    auto *bar = new QMenuBar(form);
    QMenu *file = bar->addMenu("&Datei");
    file->addAction(early);
    QAction *open = file->addAction("Öffnen");
    open->setStatusTip("Messstelle");
    QAction *shared = new QAction("&Ja", form);
    // A second pass could do damage with pairs like those above: "Zustand" would become "Status"
    // and then go on to "State".
    file->addAction(shared); // reached as a child and through the menu: translated once
    // The list's type is spelled out because the pointers are of different classes and none could
    // be deduced.
    for (QWidget *w :
         std::initializer_list<QWidget *>{cancel, label, unknown, group, combo, list, tabs, table, tree, view})
        layout->addWidget(w);
    QComboBox loose; // no parent: its items are data
    loose.addItems({"Ja"});

    TranslateForm(form);
    // A null form is accepted and does nothing.
    TranslateForm(nullptr);
    TranslateForm(&loose);
    EXPECT_EQ(form->windowTitle(), "Import");
    EXPECT_EQ(cancel->text(), "Cancel");
    EXPECT_EQ(cancel->toolTip(), "Time period");
    EXPECT_EQ(label->text(), "Measurement point");
    EXPECT_EQ(unknown->text(), "12.5 m");
    EXPECT_EQ(group->title(), "Time period");
    EXPECT_EQ(combo->itemText(0), "Yes");
    EXPECT_EQ(combo->itemText(1), "No to all");
    EXPECT_EQ(combo->itemText(2), "Probe 7");
    EXPECT_EQ(list->item(0)->text(), "from");
    EXPECT_EQ(list->item(1)->text(), "&from");
    EXPECT_EQ(tabs->tabText(0), "Measurement point");
    EXPECT_EQ(table->horizontalHeaderItem(0)->text(), "Time period");
    EXPECT_EQ(table->horizontalHeaderItem(1)->text(), "Measurement point");
    EXPECT_EQ(table->item(0, 0)->text(), "Ja");
    EXPECT_EQ(tree->headerItem()->text(0), "Probe");
    EXPECT_EQ(tree->headerItem()->text(1), "State");
    EXPECT_EQ(model->horizontalHeaderItem(0)->text(), "Probe");
    EXPECT_EQ(file->title(), "&File");
    EXPECT_EQ(open->text(), "Open");
    EXPECT_EQ(open->statusTip(), "Measurement point");
    EXPECT_EQ(shared->text(), "&Yes");
    EXPECT_EQ(early->text(), "&Close");
    EXPECT_EQ(toolOnly->text(), "German");
    EXPECT_EQ(loose.itemText(0), "Ja");

    // The user switches to German: every open form follows, and back again.
    limnoro::test::IsolatedHome home;
    kvplatform::TKVRegistry reg;
    ASSERT_TRUE(reg.OpenKey(kLanguageKey, true));
    // 0 selects German and 1 English. CachedLanguage is not touched here; TranslateAllForms must
    // read the stored value itself, which the check after it proves.
    reg.WriteInteger(kLanguageValue, 0);
    TranslateAllForms();
    EXPECT_FALSE(IsLangEnglish());
    EXPECT_EQ(cancel->text(), "Abbruch");
    EXPECT_EQ(combo->itemText(1), "Nein zu allen");
    // The way back works for the overlapping pair too: "State" becomes "Status" again, not
    // "Zustand".
    EXPECT_EQ(tree->headerItem()->text(1), "Status");
    EXPECT_EQ(file->title(), "&Datei");
    EXPECT_EQ(shared->text(), "&Ja");
    EXPECT_EQ(early->text(), "S&chließen");
    EXPECT_EQ(toolOnly->text(), "Deutsch");
    EXPECT_EQ(model->horizontalHeaderItem(0)->text(), "Sonde");
    reg.WriteInteger(kLanguageValue, 1);
    TranslateAllForms();
    EXPECT_EQ(cancel->text(), "Cancel");
    EXPECT_EQ(list->item(1)->text(), "&from");
    // The language changed by TranslateAllForms is put back by the Language object at the top of
    // the test.
    delete form;
}

TEST(Localization, FileDialogsTranslateLabelsAndFilterDescriptions) {
    Language english(kLangEnglish);
    QFileDialog dialog;
    // Uses Qt's own dialog instead of the platform's.
    dialog.setOption(QFileDialog::DontUseNativeDialog);
    // Two kinds of match are needed. "Messwerte (*.kdl)" is a pair with its pattern included,
    // while for "Sonde (*.dev *.DEV)" only the word before the bracket has one. The patterns stay,
    // and "Other" has no pair.
    dialog.setNameFilters({"Messwerte (*.kdl)", "Alle Dateien (*.*)", "Sonde (*.dev *.DEV)", "Other (*.x)"});
    dialog.setLabelText(QFileDialog::Accept, QString::fromUtf8("Öffnen"));
    TranslateForm(&dialog);
    EXPECT_EQ(dialog.nameFilters(),
              QStringList({"Measurements (*.kdl)", "All files (*.*)", "Probe (*.dev *.DEV)", "Other (*.x)"}));
    EXPECT_EQ(dialog.labelText(QFileDialog::Accept), "Open");
}

TEST(Localization, AuditRecordsEachNewFormTextOnceWithoutFollowingLinks) {
    limnoro::test::IsolatedHome home;
    if (qgetenv(kL10nAuditEnv) != "1") {
        EXPECT_EQ(L10nAuditor, nullptr); // only the exact value "1" starts it
    }
    const QString folder = home.path("tmp");
    // Made directly, so the test works whether or not the variable has started the process's own
    // auditor.
    TL10nAuditor auditor(folder);
    EXPECT_EQ(auditor.FileName(), folder + "/limnoro_l10n_audit_tests_base.tsv");

    QDialog form;
    auto *ok = new QPushButton("OK", &form);
    ok->setObjectName("BtnOK");
    auto *number = new QLabel("12.5", &form);
    number->setObjectName("LblValue");
    // Line breaks and tabs would split a record, whose fields are separated by tabs. The file is
    // expected to hold the breaks as visible \r\n and the tab as a space.
    auto *multi = new QLabel("Zeile 1\r\nZeile\t2", &form);
    multi->setObjectName("LblMulti");
    auto *grid = new QTableWidget(300, 1, &form);
    // More rows than the audit takes: row 200 is recorded, row 201 is not. The cell is named
    // column first, as Cells[0,200].
    grid->setObjectName("Grid");
    for (int r = 0; r < 300; ++r)
        grid->setItem(r, 0, new QTableWidgetItem(QString("row%1").arg(r)));
    form.show();

    auditor.TimerTick();
    // The second tick finds nothing new, so each text is still counted once.
    auditor.TimerTick();
    QFile f(auditor.FileName());
    ASSERT_TRUE(f.open(QIODevice::ReadOnly));
    const QString text = QString::fromUtf8(f.readAll());
    f.close();
    EXPECT_EQ(text.count("QDialog\tBtnOK:QPushButton\ttext\tOK\r\n"), 1);
    EXPECT_EQ(text.count("QDialog\tLblMulti:QLabel\ttext\tZeile 1\\r\\nZeile 2\r\n"), 1);
    // A plain number is not a text to translate and is left out.
    EXPECT_FALSE(text.contains("12.5"));
    EXPECT_FALSE(text.contains("objectName"));
    EXPECT_TRUE(text.contains("Grid:QTableWidget\tCells[0,200]\trow200\r\n"));
    EXPECT_FALSE(text.contains("row201"));

    // New texts only are appended in a later tick.
    ok->setText("Abbruch");
    auditor.TimerTick();
    ASSERT_TRUE(f.open(QIODevice::ReadOnly));
    const QString after = QString::fromUtf8(f.readAll());
    f.close();
    // What was there before must stay at the start of the file; only the one changed text is
    // added.
    EXPECT_TRUE(after.startsWith(text));
    EXPECT_EQ(after.mid(text.size()), "QDialog\tBtnOK:QPushButton\ttext\tAbbruch\r\n");

    // A symbolic link in place of the audit file is never followed.
    const QString victim = home.path("victim.txt");
    QFile(victim).open(QIODevice::WriteOnly);
    // The name must be free before a link can be made there.
    QFile::remove(auditor.FileName());
    ASSERT_TRUE(QFile::link(victim, auditor.FileName()));
    ok->setText("Neu");
    auditor.TimerTick();
    // Size 0 means that nothing was written through the link.
    EXPECT_EQ(QFileInfo(victim).size(), 0);
}

// Run in a child process by the test below with different values of the
// audit variable; in a plain run the variable is unset and there is no audit.
TEST(Localization, AuditObjectExistsOnlyForTheValueOne) {
    EXPECT_EQ(L10nAuditor != nullptr, qgetenv(kL10nAuditEnv) == "1");
}

TEST(Localization, AuditStartsOnlyWhenTheVariableIsExactlyOne) {
    limnoro::test::IsolatedHome home;
    // Apart from the exact "1", each value must leave the audit off, even "1 " with a trailing
    // space and the empty text.
    for (const char *value : {"1", "0", "true", "1 ", ""}) {
        QProcess child;
        QProcessEnvironment env = QProcessEnvironment::systemEnvironment();
        env.insert(kL10nAuditEnv, value);
        child.setProcessEnvironment(env);
        child.start(QCoreApplication::applicationFilePath(),
                    {"--gtest_filter=Localization.AuditObjectExistsOnlyForTheValueOne"});
        ASSERT_TRUE(child.waitForFinished(60000));
        // The message is built only if the check fails, so on success readAll does not use up the
        // output that the next check needs.
        EXPECT_EQ(child.exitCode(), 0) << value << child.readAll().constData();
        // The exit code is also 0 when the filter matches no test, so the output has to show that
        // one really ran.
        EXPECT_TRUE(child.readAllStandardOutput().contains("[  PASSED  ] 1 test")) << value;
    }
}

// A dialog made on first use: made once, by its maker, and in the language
// of the moment it is made, so a dialog first opened after a switch of the
// language shows none of its design texts.
TEST(Localization, FormsMadeOnFirstUseComeInTheCurrentLanguage) {
    Language german(kLangGerman);
    QWidget owner;
    int made = 0;
    // The maker only counts and builds with German design texts; it does not translate. Whatever
    // is English below was translated by the holder.
    TKVLazyForm<QDialog> dialog([&] {
        ++made;
        auto *d = new QDialog(&owner);
        d->setWindowTitle("Messstelle");
        new QPushButton("Abbruch", d);
        return d;
    });
    // Asking with IfMade does not make the dialog, so the count stays 0.
    EXPECT_EQ(dialog.IfMade(), nullptr);
    EXPECT_EQ(made, 0);

    CachedLanguage = kLangEnglish; // the user switched after the start
    // The conversion to a pointer is the first use: it runs the maker and translates the result
    // into the language now set.
    QDialog *d = dialog;
    ASSERT_NE(d, nullptr);
    EXPECT_EQ(made, 1);
    EXPECT_EQ(d->windowTitle(), "Measurement point");
    EXPECT_EQ(d->findChild<QPushButton *>()->text(), "Cancel");
    EXPECT_EQ(dialog.get(), d);
    EXPECT_EQ(dialog->windowTitle(), "Measurement point");
    // get() and the arrow operator gave the same dialog without running the maker again.
    EXPECT_EQ(made, 1);

    // Its owner deletes it first: the holder does not hand out the old one.
    delete d;
    EXPECT_EQ(dialog.IfMade(), nullptr);
}
