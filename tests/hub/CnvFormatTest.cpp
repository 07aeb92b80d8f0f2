// User-defined conversion formats: the two variable wizards, the format
// editor with its preview, and what the user-format converter makes of a
// format built through them.

#include "programs/hub/CnvEditDlg.h"
#include "programs/hub/CnvEditHeaderDlg.h"
#include "programs/hub/CnvEditListDlg.h"
#include "programs/hub/Utility.h"

#include "base/KVCnvIniFile.h"
#include "base/KVDecl_MDLV2.h"
#include "base/KVFileTools.h"
#include "base/KVLocalization.h"
#include "base/KVSetOfPrb.h"
#include "conversion/KVCnvDecl.h"
#include "conversion/KVCnvUsrKDL.h"
#include "conversion/KVCnvUtil.h"
#include "device/KVTarget.h"
#include "platform/KVFormat.h"
#include "tests/common/TestEnv.h"
#include "tests/hub/HubAnswerQueue.h"

#include <QComboBox>
#include <QDirIterator>
#include <QLineEdit>
#include <QListWidget>
#include <QPlainTextEdit>
#include <QPushButton>
#include <QRadioButton>
#include <QSpinBox>
#include <QStackedWidget>
#include <QTabWidget>
#include <deque>
#include <functional>
#include <gtest/gtest.h>

using namespace ManagerNG;

// Drives the variable wizards and the format editor as widgets and follows a format from a single
// element to a converted text file. A wizard takes an element through CnvData and Fill, and
// choose() walks it through Next and Build. In the editor a button click opens a wizard, and the
// front entry of the fixture's queue answers it, so a step must be queued before the click. The
// long test saves such a format, reads it into a second editor and hands it to the converter.
// PrintTo writes an element's fields into the message of a failed comparison.
void PrintTo(const TCnvElem &e, std::ostream *os) {
    *os << "{" << e.iType << "," << e.iLen << "," << e.iPrec << "," << e.iSensor << "," << e.iAlignment << ","
        << e.iUnit << ",\"" << e.sText.toStdString() << "\",\"" << e.sAltText.toStdString() << "\",\""
        << e.sFormat.toStdString() << "\",\"" << e.sFill.toStdString() << "\",\"" << e.sOutput.toStdString() << "\"}";
}

namespace {

// German texts for the whole test; dialogs and boxes answered in turn.
class CnvFormat : public ::testing::Test {
protected:
    // The expected texts below are German. CachedLanguage is a global that outlives the fixture,
    // so the value found here is kept and TearDown puts it back for the tests that follow.
    void SetUp() override {
        saved = CachedLanguage;
        CachedLanguage = kLangGerman;
    }
    void TearDown() override { CachedLanguage = saved; }
    int saved = 0;
    limnoro::test::IsolatedHome home;
    // Must stay declared before the three references below: members are initialised in declaration
    // order, and the references bind to parts of this object.
    hubtest::AnswerQueue queue;
    std::deque<std::function<int(QDialog *)>> &steps = queue.steps;
    std::deque<int> &answers = queue.answers;
    QStringList &messages = queue.messages;
};

// Picks a variable on page 1, presses Next and lets `set` fill the page.
void choose(TCnvVarWizard *w, int aCode, const std::function<void(TCnvVarWizard *)> &set = {}) {
    // Calls the wizard's own methods instead of clicking, so no event loop and no shown window are
    // needed. `set` runs between Next and Build: Next has filled the page by then, and Build reads
    // what `set` left there into CnvData.
    w->ListVars->setCurrentRow(w->IndexOfCode(aCode));
    w->Next();
    // An empty std::function throws when called, and the default argument is an empty one, which
    // means the page is taken as Next filled it.
    if (set)
        set(w);
    w->Build();
}

TEST_F(CnvFormat, EveryVariableOfBothWizardsBuildsItsElement) {
    TCnvEditHeaderDlgForm header;
    TCnvEditListDlgForm list;
    // The sizes 29 and 32 come back in the long test as 2 * 28 and 2 * 31 elements, so a new
    // variable needs all of these numbers raised.
    EXPECT_EQ(header.Vars().size(), 29u);
    EXPECT_EQ(list.Vars().size(), 32u);
    // The casts give the braced list a single element type; pointers to the two different forms
    // would not let the loop deduce one.
    for (TCnvVarWizard *w : {static_cast<TCnvVarWizard *>(&header), static_cast<TCnvVarWizard *>(&list)}) {
        for (const TCnvVarDef &d : w->Vars()) {
            // A blank element and a new Fill for each variable keep the values built for the
            // previous one from leaking into the next.
            w->CnvData = TCnvElem();
            w->Fill();
            choose(w, d.Code);
            EXPECT_EQ(w->CnvData.iType, d.Code);
            // The page enum is used directly as an index into the stacked widget, so the enum's
            // order and the order of the pages have to match.
            EXPECT_EQ(w->Pages->currentIndex(), int(d.Page)) << d.Code;
            // A leftover placeholder would mean that the description was stored without its value
            // filled in.
            EXPECT_FALSE(w->CnvData.sOutput.contains("%s")) << d.Code;
            EXPECT_NE(w->CnvData.sOutput, "unbekannt") << d.Code;
            // isVisibleTo tells whether a button would appear if the wizard were shown. The wizard
            // is not shown here, so isVisible would be false for both buttons.
            EXPECT_TRUE(w->BtnOK->isVisibleTo(w) && !w->BtnNext->isVisibleTo(w));
        }
    }

    // Defaults of a variable chosen anew, as stored.
    struct Case {
        bool List;
        int Code;
        int Len, Prec, Sensor, Unit; // Sensor 5: not stored (as before); Unit -1: not checked
        const char *Alt, *UnitSymbol, *Output;
    };
    // Each row lists what is left after the presets 99, 9 and 5. Code 99 replaces length and
    // precision by 6 and 2 but leaves the sensor at 5; code 112 keeps all three; code 130 sets
    // length and sensor to 0 and keeps precision 9.
    const Case cases[] = {
        {false, 99, 6, 2, 5, -1, "nicht definiert", "m", "Höhe ROK über Normal Null [m]"},
        {false, 104, 8, 2, 5, 161, "", nullptr, "Dichte des Mediums"},
        {false, 105, 6, 2, 5, 0, "", nullptr, "Neigungswinkel [Grad]"},
        {false, 112, 99, 9, 5, -1, "unbekannt", nullptr, "Datum erster Datensatz"},
        {false, 130, 0, 9, 0, -1, "nicht vorhanden", nullptr, "Messbereich des Sensors"},
        {true, 48, 6, 9, 5, -1, "", nullptr, "Nummer des Datensatzes"},
        {true, 51, 6, 2, 5, 247, "", nullptr, "Zeitabstand zur ersten Messung"},
        {true, 52, 4, 0, 5, 245, "", nullptr, "Zeitabstand zur vorherigen Messung"},
        {true, 64, 6, 2, 0, -1, "-", "m", "Pegelstand (Pegel über Sensor) [m]"},
        {true, 82, 5, 0, 0, -1, "-", nullptr, nullptr},
        {true, 68, 4, 2, 0, -1, "-", nullptr, nullptr},
    };
    for (const Case &c : cases) {
        // One cast is enough here, because the other branch then converts to the same base
        // pointer.
        TCnvVarWizard *w = c.List ? static_cast<TCnvVarWizard *>(&list) : &header;
        w->CnvData = TCnvElem();
        // These presets differ from the defaults in the table, so a field the wizard writes can be
        // told from one it leaves alone.
        w->CnvData.iLen = 99;
        w->CnvData.iPrec = 9;
        w->CnvData.iSensor = 5;
        w->Fill();
        choose(w, c.Code);
        const TCnvElem &e = w->CnvData;
        EXPECT_EQ(e.iLen, c.Len) << c.Code;
        EXPECT_EQ(e.iPrec, c.Prec) << c.Code;
        EXPECT_EQ(e.iSensor, c.Sensor) << c.Code;
        // A unit can be checked by its ID, by its symbol or not at all: -1 skips the first check
        // and a null symbol the second. Code 64, for example, is checked through "m" without
        // naming the ID.
        if (c.Unit >= 0) {
            EXPECT_EQ(e.iUnit, c.Unit) << c.Code;
        }
        if (c.UnitSymbol) {
            EXPECT_EQ(UnitIDToSymbol(e.iUnit), c.UnitSymbol) << c.Code;
        }
        EXPECT_EQ(e.sAltText, QString::fromUtf8(c.Alt)) << c.Code;
        if (c.Output) {
            EXPECT_EQ(e.sOutput, QString::fromUtf8(c.Output)) << c.Code;
        }
        // Code 112 is left out of the fill check that the other rows share.
        if (c.Code != 112) {
            EXPECT_EQ(e.sFill, " ") << c.Code;
        }
    }
}

TEST_F(CnvFormat, WizardEdgeCases) {
    TCnvEditListDlgForm list;
    TCnvEditHeaderDlgForm header;

    // Next on the element's own variable keeps its values; another variable
    // takes its defaults.
    TCnvElem temp;
    // The numbers and texts here differ from what a newly chosen variable gets, so the checks
    // below can tell kept values from defaults.
    temp.iType = 80;
    temp.iLen = 9;
    temp.iPrec = 3;
    temp.iSensor = 2;
    temp.iAlignment = 1;
    temp.sFill = "0";
    temp.sAltText = "leer";
    temp.iUnit = UnitListIndexToUnitID(48, 1);
    list.CnvData = temp;
    list.Fill();
    // Fill remembers the row of the element's own variable.
    EXPECT_EQ(list.EditIndex, list.IndexOfCode(80));
    choose(&list, 80);
    EXPECT_EQ(list.CnvData.iLen, 9);
    EXPECT_EQ(list.CnvData.iPrec, 3);
    EXPECT_EQ(list.CnvData.iSensor, 2);
    EXPECT_EQ(list.CnvData.iAlignment, 1);
    EXPECT_EQ(list.CnvData.sFill, "0");
    EXPECT_EQ(list.CnvData.sAltText, "leer");
    EXPECT_EQ(list.CnvData.iUnit, temp.iUnit);
    // Build has written into CnvData, so the element is set again before the second run. Going
    // from 80 to 84 must then replace length 9 by 4, precision 3 by 2, and sensor 2 and alignment
    // 1 by 0.
    list.CnvData = temp;
    list.Fill();
    choose(&list, 84);
    EXPECT_EQ(list.CnvData.iLen, 4);
    EXPECT_EQ(list.CnvData.iPrec, 2);
    EXPECT_EQ(list.CnvData.iSensor, 0);
    EXPECT_EQ(list.CnvData.iAlignment, 0);

    // Separators: the ten characters, "other" with its length.
    const struct {
        int Radio;
        const char *Other, *Text, *Output;
        int Len;
    } seps[] = {{0, "", " ", "Leerzeichen (Ascii #32)", 1},
                {1, "", ",", "Trennzeichen ,", 1},
                {7, "", "\"", "Trennzeichen \"", 1},
                {10, "--", "--", "Trennzeichen --", 2}};
    for (const auto &s : seps) {
        list.CnvData = TCnvElem();
        list.Fill();
        choose(&list, 16, [&](TCnvVarWizard *w) {
            w->RadioSeparators[size_t(s.Radio)]->setChecked(true);
            // Checked after the radio button is set, since that choice is what switches the edit
            // on or off.
            EXPECT_EQ(w->EditOther->isEnabled(), s.Radio == 10);
            w->EditOther->setText(s.Other);
        });
        EXPECT_EQ(list.CnvData.sText, s.Text);
        EXPECT_EQ(list.CnvData.iLen, s.Len);
        EXPECT_EQ(list.CnvData.sOutput, s.Output);
        // Filling from the element chooses the same radio button again.
        list.Fill();
        EXPECT_TRUE(list.RadioSeparators[size_t(s.Radio)]->isChecked()) << s.Text;
    }

    // Type 144 shows the sensor choice and stores it.
    header.CnvData = TCnvElem();
    header.Fill();
    // Both widgets are checked with isVisibleTo because they share a page and the wizard is not on
    // screen. The combo index is stored unchanged, so index 4 becomes sensor 4.
    choose(&header, 144, [](TCnvVarWizard *w) {
        EXPECT_TRUE(w->ComboSensor->isVisibleTo(w));
        EXPECT_FALSE(w->ComboUnit->isVisibleTo(w));
        w->ComboSensor->setCurrentIndex(4);
    });
    EXPECT_EQ(header.CnvData.iSensor, 4);

    // An unknown code opens on the first variable.
    header.CnvData = TCnvElem();
    // No entry has the code 250, and the list still has to open with a valid row, because Next
    // works on the current one.
    header.CnvData.iType = 250;
    header.Fill();
    EXPECT_EQ(header.ListVars->currentRow(), 0);

    // A time interval stored in hours shows the third time unit.
    list.CnvData = TCnvElem();
    list.CnvData.iType = 52;
    // A newly chosen 52 gets unit 245 in the table of the first test; 247 is a stored choice and
    // must come back as index 2 instead of being replaced by that default.
    list.CnvData.iUnit = 247;
    list.Fill();
    list.ListVars->setCurrentRow(list.IndexOfCode(52));
    list.Next();
    EXPECT_EQ(list.ComboUnit->currentIndex(), 2);

    // A typed width stops at the converters' limit.
    list.CnvData = TCnvElem();
    list.Fill();
    choose(&list, 80, [](TCnvVarWizard *w) {
        // Writes into the spin box's inner edit, because setValue would clamp at once and skip the
        // path of typed text. interpretText then makes the spin box read it. Qt may correct such
        // text to an earlier value instead of the maximum, so the length is checked with "at
        // most".
        w->SpinLen->findChild<QLineEdit *>()->setText("99999");
        w->SpinLen->interpretText();
        w->EditFill->setText(QString(40, 'x'));
    });
    EXPECT_LE(list.CnvData.iLen, KVCnvUtil::kMaxFieldWidth);
    EXPECT_EQ(list.SpinLen->maximum(), KVCnvUtil::kMaxFieldWidth);
    // Forty characters go in and exactly kMaxFillLength come out, so a longer fill is cut, not
    // refused.
    EXPECT_EQ(list.CnvData.sFill.size(), kMaxFillLength);

    // Back returns to the list; Cancel leaves the element unchanged.
    list.CnvData = temp;
    list.Fill();
    list.ListVars->setCurrentRow(list.IndexOfCode(82));
    list.Next();
    // Back leads from the variable's page to page 0, where there is nothing further back and the
    // button is disabled.
    list.Back();
    EXPECT_EQ(list.Pages->currentIndex(), 0);
    EXPECT_FALSE(list.BtnBack->isEnabled());
}

TEST_F(CnvFormat, PreviewTextsAndTheWidthRule) {
    TCnvElem e;
    e.iType = 64; // 7.447
    e.iPrec = 0;
    e.iLen = 4;
    e.sFill = "ab";
    e.iAlignment = 1;
    // The fill is put in front as a whole until the width is reached, and it is not cut. "7" with
    // width 4 grows to "ab7", which has 3 characters, and then to "abab7" with 5. Width 3 is met
    // exactly by "ab7".
    EXPECT_EQ(CnvPreviewText(e, 0, 0, 45000.0), "abab7");
    e.iLen = 3;
    EXPECT_EQ(CnvPreviewText(e, 0, 0, 45000.0), "ab7");
    e.iLen = 0;
    e.iPrec = 2;
    // The second argument picks the sample record: 0 gave 7.447, 1 gives 7.457. The expected text
    // comes from the platform function, so it uses the same decimal separator as the current
    // format settings, while a third argument of 1 gives a point. Length 0 adds no fill.
    EXPECT_EQ(CnvPreviewText(e, 1, 0, 45000.0), kvplatform::FloatToStrFixed(7.457, 15, 2));
    EXPECT_EQ(CnvPreviewText(e, 1, 1, 45000.0), "7.46");

    // Two header lines and an empty data line: two lines and "...".
    TCnvElem t;
    t.iType = 32;
    t.sText = "Kopf";
    // An empty header row still takes a line of its own, whereas an empty data line adds no sample
    // records, which leaves just the "..." after the header.
    EXPECT_EQ(CnvPreviewLines({{t}, {}}, {}, 0, 45000.0), QStringList({"Kopf", "", "..."}));
    TCnvElem nr;
    nr.iType = 48;
    // Five sample records are shown before the "...", numbered from 1.
    EXPECT_EQ(CnvPreviewLines({}, {nr}, 0, 45000.0), QStringList({"1", "2", "3", "4", "5", "..."}));
}

// A wizard step of the editor: choose the variable, set the page, OK.
std::function<int(QDialog *)> wizardStep(int aCode, std::function<void(TCnvVarWizard *)> aSet = {}) {
    // Captures by value, since the step is stored in the queue and runs after wizardStep has
    // returned.
    return [aCode, aSet](QDialog *d) {
        auto *w = dynamic_cast<TCnvVarWizard *>(d);
        EXPECT_NE(w, nullptr);
        // EXPECT_NE records the failure but does not stop, so a dialog of another type is answered
        // with Cancel before the null pointer could be used.
        if (!w)
            return int(mrCancel);
        choose(w, aCode, aSet);
        return int(mrOk);
    };
}

// The recording of the conversion tests, copied into a project folder.
void copyRecording(const QString &aRoot) {
    const QString src = limnoro::test::fixturePath("conversion/recording");
    QDirIterator it(src, QDir::Files, QDirIterator::Subdirectories);
    while (it.hasNext()) {
        const QString from = it.next();
        // The relative path is appended without a separator, so aRoot has to end with a slash, as
        // "data/" does below.
        const QString to = aRoot + QDir(src).relativeFilePath(from);
        // QFile::copy does not create folders, so the target's folder is made first, including
        // those of subdirectories.
        QDir().mkpath(QFileInfo(to).path());
        // A failed ASSERT leaves just this helper. The calling test goes on and fails later, where
        // the conversion or the comparison lacks its files.
        ASSERT_TRUE(QFile::copy(from, to));
        // QFile::copy takes over the permissions of the source, so copies of read-only fixtures
        // would be read-only as well.
        QFile(to).setPermissions(QFileDevice::ReadOwner | QFileDevice::WriteOwner);
    }
}

TEST_F(CnvFormat, AFormatOfEveryVariableSavesReopensPreviewsAndConverts) {
    TCnvEditDlgForm dlg;
    // A fixed time makes the preview repeatable. The second editor gets the same function, which
    // allows comparing the two preview texts.
    dlg.OnNow = [] { return 45000.5; };
    const QString setup = home.path("setup/");
    QDir().mkpath(setup);
    dlg.Path = setup;
    dlg.NewFormat();
    dlg.Prepare();

    // Line 1: a text and every header variable, each followed by "|".
    dlg.BtnLineNew->click();
    auto text = [](const char *aText) {
        return wizardStep(32, [aText](TCnvVarWizard *w) { w->EditText->setText(QString::fromUtf8(aText)); });
    };
    for (const TCnvVarDef &d : CnvHeaderVars()) {
        // Code 32 is the free text, which already serves as the "|" after each of the other
        // variables.
        if (d.Code == 32)
            continue;
        // Capturing d by reference works because the click a few lines down runs this step within
        // the same loop pass.
        steps.push_back(wizardStep(d.Code, [&d](TCnvVarWizard *w) {
            if (d.Page == TCnvVarPage::Date)
                w->EditDate->setText("dd.mm.yyyy");
            if (d.Page == TCnvVarPage::Time)
                w->EditTime->setText("hh:nn:ss");
        }));
        dlg.BtnElemNew->click();
        steps.push_back(text("|"));
        dlg.BtnElemNew->click();
    }
    // Line 2: a text holding a comma and quotes.
    dlg.BtnLineNew->click();
    steps.push_back(text("Datum, \"Zeit\""));
    dlg.BtnElemNew->click();
    // An empty queue shows that the clicks used up the queued steps. A step left over would answer
    // the wrong wizard further on, so the test stops here.
    ASSERT_TRUE(steps.empty());
    EXPECT_EQ(dlg.ListOfRows.size(), 2);
    // 29 header variables without the text make 28, each with its "|".
    EXPECT_EQ(dlg.ListOfRows[0].size(), 2 * 28);

    // The data line: every variable, separated by ",", ";" and the double quote in turn.
    const int radios[] = {1, 2, 7};
    int n = 0;
    for (const TCnvVarDef &d : CnvListVars()) {
        // Code 16 is the separator itself and is added after each of the other variables instead.
        if (d.Code == 16)
            continue;
        steps.push_back(wizardStep(d.Code, [&d](TCnvVarWizard *w) {
            if (d.Code == 32)
                w->EditText->setText("T");
            if (d.Page == TCnvVarPage::Date)
                w->EditDate->setText("dd.mm.yyyy");
            if (d.Page == TCnvVarPage::Time)
                w->EditTime->setText("hh:nn:ss");
            if (d.Page == TCnvVarPage::Value)
                w->EditAltText->setText("kein");
        }));
        dlg.BtnColNew->click();
        const int radio = radios[n++ % 3];
        steps.push_back(
            wizardStep(16, [radio](TCnvVarWizard *w) { w->RadioSeparators[size_t(radio)]->setChecked(true); }));
        dlg.BtnColNew->click();
    }
    ASSERT_TRUE(steps.empty());
    // 32 list variables without the separator make 31, each followed by one separator.
    EXPECT_EQ(dlg.ListOfListItems.size(), 2 * 31);
    EXPECT_EQ(dlg.ListColumns->count(), 2 * 31);
    EXPECT_EQ(dlg.ListColumns->item(1)->text(), "Trennzeichen ,");
    EXPECT_TRUE(dlg.IsChanged);

    // The preview: two header lines, five data lines, "...".
    const QStringList preview = dlg.MemoPreview->toPlainText().split('\n');
    // 2 header lines, 5 records and "..." make 8. ASSERT is needed because the lines are indexed
    // up to 7 below.
    ASSERT_EQ(preview.size(), 8);
    EXPECT_TRUE(preview[0].startsWith("Gewerbegebiet XYZ|Brunnen 24T|Pumpversuch nach DIN|"))
        << preview[0].toStdString();
    EXPECT_EQ(preview[1], "Datum, \"Zeit\"");
    // The text "T" with the first separator, then the record number padded with spaces to its
    // default length 6, then the second separator.
    EXPECT_TRUE(preview[2].startsWith("T,1     ;")) << preview[2].toStdString();
    EXPECT_TRUE(preview[6].startsWith("T,5     ;")) << preview[6].toStdString();
    EXPECT_EQ(preview[7], "...");

    // OK: a name is needed, then the first save asks for a file.
    dlg.EditName->setText("");
    dlg.BtnOK->click();
    EXPECT_EQ(messages.value(0), "Bitte geben Sie eine Bezeichnung an.");
    EXPECT_TRUE(dlg.FileName.isEmpty());
    dlg.EditName->setText("Alles, mit \"Anführung\"");
    const QString taken = setup + "TAKEN.LFW";
    // The temporary QFile creates an empty file and closes it at the end of the statement; its
    // existence is all the next check needs.
    QFile(taken).open(QIODevice::WriteOnly);
    dlg.OnSaveFileName = [&](const QString &aFolder) {
        EXPECT_EQ(aFolder, setup);
        return taken;
    };
    messages.clear();
    EXPECT_FALSE(dlg.SaveToFile());
    EXPECT_EQ(messages.value(0),
              "Die Datei " + taken.toUpper() + " existiert bereits.\r\nBitte geben Sie einen anderen Dateinamen an.");
    // A refused file name must not leave the form looking as if it belonged to a file.
    EXPECT_FALSE(dlg.IsRead);
    const QString path = setup + "ALLES.LFW";
    dlg.OnSaveFileName = [&](const QString &) { return path; };
    // Copies taken before saving, so the reopened form is compared with what was built and not
    // with lists the save might have changed.
    const TCnvRowList rows = dlg.ListOfRows;
    const TCnvElemList items = dlg.ListOfListItems;
    dlg.BtnSave->click();
    EXPECT_FALSE(dlg.IsChanged);
    EXPECT_TRUE(dlg.IsRead);
    EXPECT_EQ(dlg.FileName, path);
    EXPECT_EQ(dlg.windowTitle(), "Konvertierungsformat bearbeiten [ALLES.LFW]");

    // Reopened: equal.
    TCnvEditDlgForm again;
    again.OnNow = dlg.OnNow;
    ASSERT_TRUE(again.ReadFromFile(path));
    again.Prepare();
    EXPECT_EQ(again.ListOfRows, rows);
    EXPECT_EQ(again.ListOfListItems, items);
    EXPECT_EQ(again.EditName->text(), "Alles, mit \"Anführung\"");
    EXPECT_EQ(again.MemoPreview->toPlainText(), dlg.MemoPreview->toPlainText());
    EXPECT_EQ(again.ListLines->count(), 2);
    // The edit button depends on a selected element, so opening a file also has to select a line
    // and an element in it.
    EXPECT_TRUE(again.BtnElemEdit->isEnabled());

    // The converter writes the recording in this format.
    const QString root = home.path("data/"), out = home.path("out/");
    QDir().mkpath(out);
    copyRecording(root);
    kvplatform::TFormatSettings fs = kvplatform::TFormatSettings::Invariant();
    // The decimal comma is set in the platform's format settings and not in the engine, so it
    // would outlast the engine. It is set back to the invariant settings after the run.
    fs.DecimalSeparator = QLatin1Char(',');
    kvplatform::SetFormatSettings(fs);
    TKVCnvUsrKDL engine;
    KVOptCnvUsrKDL::SetDefaults(engine.fOptions);
    engine.fOptions.Path = out;
    engine.fOptions.Overwrite = true;
    engine.ApplyOptions();
    engine.fRootDTA = root;
    engine.fNameDEV = "AL123401.DEV";
    TKVTarget target;
    engine.SetTarget(&target);
    engine.LoadFormat(path);
    EXPECT_EQ(engine.fFormatError, "");
    // The converter reads the file with its own LoadFormat, and must arrive at the same elements
    // the editor held.
    EXPECT_EQ(engine.fListOfListItems, items);
    ASSERT_EQ(engine.RunToEnd(), kCnvOK);
    kvplatform::SetFormatSettings(kvplatform::TFormatSettings::Invariant());
    QFile got(engine.fPathTXT);
    ASSERT_TRUE(got.open(QIODevice::ReadOnly));
    const QByteArray bytes = got.readAll();
    // With this variable set, the result is also written to the folder it names, which is how the
    // expected file is renewed after a wanted change. The comparison below still runs.
    const QString remake = qEnvironmentVariable("LIMNORO_WRITE_EXPECTED");
    if (!remake.isEmpty()) {
        QFile f(remake + "/hub_every_variable.TXT");
        ASSERT_TRUE(f.open(QIODevice::WriteOnly));
        f.write(bytes);
    }
    QFile expected(limnoro::test::fixturePath("conversion/expected/hub_every_variable.TXT"));
    ASSERT_TRUE(expected.open(QIODevice::ReadOnly));
    // Both files are opened without the text flag, so line ends and the encoding of umlauts count
    // too.
    EXPECT_EQ(bytes, expected.readAll());
}

TEST_F(CnvFormat, EditorButtonsClosingAndQuestions) {
    TCnvEditDlgForm dlg;
    dlg.NewFormat();
    dlg.Prepare();
    // A new format has no header line, so there is nothing an element could be added to until a
    // line is created.
    EXPECT_FALSE(dlg.BtnElemNew->isEnabled());
    EXPECT_FALSE(dlg.BtnLineDel->isEnabled());
    EXPECT_FALSE(dlg.BtnColEdit->isEnabled());
    EXPECT_EQ(dlg.Tabs->currentIndex(), 0);

    // Renaming alone is no change: Cancel closes without a question.
    dlg.EditName->setText("Neu");
    dlg.BtnCancel->click();
    EXPECT_TRUE(messages.isEmpty());
    EXPECT_EQ(dlg.result(), mrCancel);

    // The decimal separator is a change; both groups show it; Cancel asks.
    dlg.Prepare();
    dlg.RadioPeriod[1]->click();
    // Button 1 was clicked and button 0 is checked: the two belong to different groups that mirror
    // one setting.
    EXPECT_TRUE(dlg.RadioPeriod[0]->isChecked());
    EXPECT_EQ(dlg.Comma(), 1);
    EXPECT_TRUE(dlg.IsChanged);
    answers = {mrNo};
    // The earlier Cancel left mrCancel as the result. Without this reset the check for 0 could not
    // show that answering No keeps the form open.
    dlg.setResult(0);
    dlg.BtnCancel->click();
    ASSERT_EQ(messages.size(), 1);
    EXPECT_TRUE(messages[0].startsWith("Die Änderungen wurden noch nicht gespeichert."));
    EXPECT_EQ(dlg.result(), 0); // still open
    answers = {mrYes};
    dlg.BtnCancel->click();
    EXPECT_EQ(dlg.result(), mrCancel);

    // Lines: new, up/down, delete selects the line before.
    dlg.Prepare();
    for (int i = 0; i < 3; ++i)
        dlg.BtnLineNew->click();
    TCnvElem t;
    t.iType = 32;
    t.sText = "zwei";
    t.sOutput = "Text \"zwei\"";
    // Written straight into the list, without a wizard. Choosing row 1 afterwards makes the form
    // show this row's content and enable its edit button.
    dlg.ListOfRows[1] = {t};
    dlg.ListLines->setCurrentRow(1);
    EXPECT_EQ(dlg.ListContent->count(), 1);
    EXPECT_TRUE(dlg.BtnElemEdit->isEnabled());
    dlg.BtnLineDown->click();
    // Down swaps rows 1 and 2, and the selection moves along with the line, so repeated clicks
    // keep moving the same one.
    EXPECT_EQ(dlg.ListOfRows[2], TCnvElemList{t});
    EXPECT_EQ(dlg.ListLines->currentRow(), 2);
    dlg.BtnLineDel->click();
    EXPECT_EQ(dlg.ListOfRows.size(), 2);
    // Row 2 of 0 to 2 was deleted, so the selection falls back to row 1. The next two deletions
    // empty the list, which disables the line and element buttons.
    EXPECT_EQ(dlg.ListLines->currentRow(), 1);
    dlg.BtnLineDel->click();
    dlg.BtnLineDel->click();
    EXPECT_FALSE(dlg.BtnLineDel->isEnabled());
    EXPECT_FALSE(dlg.BtnElemNew->isEnabled());

    // Columns: new, edit through the wizard, move, delete.
    steps.push_back(wizardStep(48));
    dlg.BtnColNew->click();
    steps.push_back(wizardStep(98));
    dlg.BtnColNew->click();
    EXPECT_EQ(dlg.ListColumns->currentRow(), 1);
    EXPECT_TRUE(dlg.BtnColUp->isEnabled());
    dlg.BtnColUp->click();
    // 98 was added after 48 and selected as row 1, so Up brings it to the front.
    EXPECT_EQ(dlg.ListOfListItems[0].iType, 98);
    steps.push_back([](QDialog *d) {
        auto *w = dynamic_cast<TCnvVarWizard *>(d);
        EXPECT_EQ(w->CnvData.iType, 98); // the selected element is copied in
        EXPECT_EQ(w->ListVars->currentRow(), w->IndexOfCode(98));
        choose(w, 98, [](TCnvVarWizard *x) { x->SpinLen->setValue(12); });
        return int(mrOk);
    });
    dlg.ListColumns->setCurrentRow(0);
    dlg.BtnColEdit->click();
    EXPECT_EQ(dlg.ListOfListItems[0].iLen, 12);
    dlg.BtnColDel->click();
    EXPECT_EQ(dlg.ListOfListItems.size(), 1);
    // With the first of two columns deleted there is no row before it, so the remaining one is
    // selected as row 0. Deleting that one disables the buttons.
    EXPECT_EQ(dlg.ListColumns->currentRow(), 0);
    dlg.BtnColDel->click();
    EXPECT_FALSE(dlg.BtnColEdit->isEnabled());
    EXPECT_FALSE(dlg.BtnColDel->isEnabled());
    EXPECT_TRUE(steps.empty());
}

} // namespace
