// Logger data viewer: the select-graph and graph options dialogs, the
// filter and table options.

#include "programs/viewer_mdl/MainUnit.h"
#include "programs/viewer_mdl/OptionsFilterDlg.h"
#include "programs/viewer_mdl/OptionsGrpDlg.h"
#include "programs/viewer_mdl/OptionsTabDlg.h"
#include "tests/viewer_mdl/ViewerMdlFixture.h"
#include "views/KVPrintDlg.h"
#include "views/KVSelectGraphDlgMDL.h"

#include "base/KVColorPickerButton.h"
#include "base/KVLocalization.h"
#include "base/KVMessageBox.h"
#include "mdl/KVTarget_MDLV2.h"
#include "platform/KVRegistry.h"
#include "tests/common/Mnemonics.h"
#include "tests/common/TestEnv.h"

#include <QCheckBox>
#include <QLabel>

#include <QButtonGroup>
#include <QComboBox>
#include <QLineEdit>
#include <QListWidget>
#include <QPlainTextEdit>
#include <QPushButton>
#include <QRadioButton>
#include <QSpinBox>
#include <QStackedWidget>

using namespace Viewer::MDL;
using namespace ViewerMdlTest;

namespace {

// Drives the viewer's dialogs as a user would: hand over data, show the dialog, work its controls,
// close it, then compare what it gives back. The graph selection tests load a recorded logger file
// through the fixture and let the dialog point at that target, while the filter and table dialogs
// are shown again or built anew to see what was stored. Closing with mrOk takes the controls over
// into the dialog's fields or the registry. Expected texts depend on the global CachedLanguage, so
// tests that compare wording set it before they construct a dialog.
struct Fixture {
    Project p;
    TKVTarget_MDLV2 t;
    // A constructor cannot use the ASSERT macros, which return from the function; a failed read is
    // recorded and the test carries on.
    Fixture() { EXPECT_TRUE(t.ReadFromFile(p.root + "/M/M123/AM123005.DEV")); }
};

} // namespace

TEST(ViewerMdlSelectGraph, InputsProbesAndWhatOKGives) {
    // The title and the mode names compared below are the English ones.
    CachedLanguage = 1;
    Fixture f;
    ::MDL::TSelectGraphDlgForm d;
    // The dialog keeps a pointer into the fixture, so f is declared before d and destroyed after
    // it.
    d.Target = &f.t;
    d.show();
    EXPECT_EQ(d.windowTitle(), "Select graph sensor");
    EXPECT_TRUE(d.RadioAI->isChecked());
    // OK is hidden on the first page; the test clicks it only after reaching the options page.
    EXPECT_FALSE(d.BtnOK->isVisible());
    EXPECT_FALSE(d.BtnBack->isEnabled());
    // A probe sensor first, with a mode and unit of its own.
    d.RadioPB->setChecked(true);
    d.Next();
    ASSERT_EQ(d.Pages->currentIndex(), ::MDL::TSelectGraphDlgForm::pgPB);
    d.ListPB->setCurrentRow(0);
    // The sensor list follows the current probe row, so the row has to be set before this call.
    d.FillSensors();
    d.ListSen->setCurrentRow(0); // the level sensor of the probe with its datum
    d.Next();
    ASSERT_EQ(d.Pages->currentIndex(), ::MDL::TSelectGraphDlgForm::pgOptions);
    EXPECT_TRUE(d.BoxMode->isVisible());
    EXPECT_GE(d.BoxMode->count(), 2);
    EXPECT_EQ(d.BoxMode->itemText(0), "Level over sensor");
    // The second mode is picked so that the result differs from the first entry; it comes back
    // below as mode ID 2.
    d.BoxMode->setCurrentIndex(1);
    d.ListWidth->setCurrentRow(2);
    d.GroupDots->button(3)->setChecked(true);
    d.CheckLines->setChecked(false);
    d.BtnOK->click();
    EXPECT_EQ(d.result(), mrOk);
    EXPECT_EQ(d.Data.iGroup, kGroupPB);
    EXPECT_EQ(d.Data.iGroupIdx, 0);
    EXPECT_EQ(d.Data.iGroupSubIdx, 0);
    EXPECT_EQ(d.Data.iModeID, 2);
    EXPECT_NE(d.Data.iUnitID, 0);
    // Line and symbol IDs count from one here: row 2 gives 3, and button 3 gives 4.
    EXPECT_EQ(d.Data.iLineID, 3);
    EXPECT_EQ(d.Data.iDotID, 4);
    // Bit 1 stands for the connecting lines, switched off above, which leaves 2, the bit for a
    // shown graph.
    EXPECT_EQ(d.Data.iOptions, 2);

    // Then an analog input: unit, mode and sub index are not chosen for
    // it, so they stay as the probe sensor left them.
    const TKVGraphElemMDL probe = d.Data;
    // Showing the same dialog again starts over at the choice of the input kind, but Data still
    // holds the probe sensor. The copy above is what the untouched fields are compared with.
    d.show();
    d.RadioAI->setChecked(true);
    d.Next();
    ASSERT_EQ(d.Pages->currentIndex(), ::MDL::TSelectGraphDlgForm::pgAI);
    d.ListAI->setCurrentRow(1);
    d.Next();
    EXPECT_FALSE(d.BoxMode->isVisible());
    d.GroupDots->button(0)->setChecked(true); // pixels always get lines
    d.BtnOK->click();
    EXPECT_EQ(d.Data.iGroup, kGroupAI);
    // The expected index is looked up in the loaded target, so the check follows the file and not
    // a fixed number.
    EXPECT_EQ(d.Data.iGroupIdx, f.t.FindNextRecAI(1));
    EXPECT_EQ(d.Data.iGroupSubIdx, probe.iGroupSubIdx);
    EXPECT_EQ(d.Data.iUnitID, probe.iUnitID);
    EXPECT_EQ(d.Data.iModeID, probe.iModeID);
    EXPECT_EQ(d.Data.iLineID, 1);
    EXPECT_EQ(d.Data.iDotID, 1);
    // 3 is the shown bit 2 plus the lines bit 1, which the pixel symbol brings with it.
    EXPECT_EQ(d.Data.iOptions, 3);

    // A probe without datum: only the level over the sensor.
    d.show();
    d.RadioPB->setChecked(true);
    d.Next();
    // Unlike the probe in row 0, which offers at least two modes, this one leaves a single entry
    // in BoxMode.
    d.ListPB->setCurrentRow(2);
    d.FillSensors();
    ASSERT_GT(d.ListSen->count(), 0);
    d.ListSen->setCurrentRow(0);
    d.Next();
    EXPECT_EQ(d.BoxMode->count(), 1);
    // Back from the options goes to the probe page; Cancel changes nothing.
    const TKVGraphElemMDL before = d.Data;
    d.Back();
    EXPECT_EQ(d.Pages->currentIndex(), ::MDL::TSelectGraphDlgForm::pgPB);
    d.BtnCancel->click();
    EXPECT_EQ(d.result(), mrCancel);
    EXPECT_EQ(d.Data.iGroup, before.iGroup);
    // An empty probe slot: no sensor, Next off.
    d.show();
    d.RadioPB->setChecked(true);
    d.Next();
    // Empty slots keep a row of their own in the list, so a row number is not a count of the
    // connected probes.
    d.ListPB->setCurrentRow(1);
    d.FillSensors();
    EXPECT_EQ(d.ListSen->currentRow(), -1);
    EXPECT_FALSE(d.BtnNext->isEnabled());
    d.hide();
    CachedLanguage = 0;
}

TEST(ViewerMdlSelectGraph, LoggerWithoutAnalogInputs) {
    Fixture f;
    // The loaded file does have analog inputs, as the test above picks one. Clearing the count
    // before show() makes the dialog disable that choice and start on the digital inputs.
    f.t.MAIN.iNumOfAI = 0;
    ::MDL::TSelectGraphDlgForm d;
    d.Target = &f.t;
    d.show();
    EXPECT_FALSE(d.RadioAI->isEnabled());
    EXPECT_TRUE(d.RadioDI->isChecked());
    d.hide();
}

TEST(ViewerMdlGraphOptions, ShowsAndKeepsTheElement) {
    TOptionsGrpDlgForm d;
    // The last three values are line ID 1, symbol ID 5 and the options: 2 for shown and 4 for big,
    // without the lines bit 1.
    TKVGraphElemMDL e{kGroupPB, 2, 1, 3, 36, 0x112233, 1, 5, 2 | 4};
    d.Data = e;
    d.show();
    // In this dialog the row equals the line ID, so 1 shows row 1 and row 4 gives 4 below; the
    // selection dialog adds one. Symbol IDs are one above the button in both, so 5 checks button
    // 4.
    EXPECT_EQ(d.ListWidth->currentRow(), 1);
    EXPECT_EQ(d.GroupDots->checkedId(), 4);
    EXPECT_FALSE(d.CheckLines->isChecked());
    EXPECT_TRUE(d.CheckBig->isChecked());
    d.GroupDots->button(0)->setChecked(true);
    // The options go from 6 to 3: clearing big takes away 4, and the pixel symbol adds 1.
    d.CheckBig->setChecked(false);
    d.ListWidth->setCurrentRow(4);
    d.done(mrOk);
    EXPECT_EQ(d.Data.iDotID, 1);
    EXPECT_EQ(d.Data.iLineID, 4);
    EXPECT_EQ(d.Data.iOptions, 2 | 1); // pixels get lines; shown kept
    // The fields from here on have no control in this dialog and must pass through OK unchanged.
    EXPECT_EQ(d.Data.iGroup, e.iGroup);
    EXPECT_EQ(d.Data.iGroupIdx, e.iGroupIdx);
    EXPECT_EQ(d.Data.iGroupSubIdx, e.iGroupSubIdx);
    EXPECT_EQ(d.Data.iModeID, e.iModeID);
    EXPECT_EQ(d.Data.iUnitID, e.iUnitID);
    EXPECT_EQ(d.Data.iColor, e.iColor);
    // A symbol outside 2..10 shows the first entry.
    d.Data.iDotID = 0;
    d.show();
    // One below symbol 0 would be button -1, which is also what checkedId() reports when no button
    // is checked; the first button must be checked instead.
    EXPECT_EQ(d.GroupDots->checkedId(), 0);
    d.done(mrCancel);
}

TEST(ViewerMdlFilterOptions, IntervalPeriodAndStoredValues) {
    TOptionsFilterDlgForm d;
    d.fKey = "SOFTWARE\\KELVARA\\LIMNORO_NG\\VIEWER\\MDLTEST";
    std::vector<QString> refused;
    // Collects the refusals, so the test can count them.
    d.OnInvalidPeriod = [&](const QString &m) { refused.push_back(m); };
    d.fFrom = 1000;
    d.fTo = 90000;
    d.show();
    EXPECT_EQ(d.IntervalGroup->checkedId(), 0);
    // The first fixed interval is 60 seconds; the edit field becomes usable only with the free
    // choice.
    EXPECT_EQ(d.Interval(), 60);
    EXPECT_FALSE(d.EditInterval->isEnabled());
    d.IntervalGroup->button(kFilterOtherInterval)->click();
    EXPECT_TRUE(d.EditInterval->isEnabled());
    d.EditInterval->setValue(45);
    EXPECT_EQ(d.Interval(), 45);
    // A period whose start equals its end is refused; the dialog stays.
    d.Period.RGroup->button(1)->click();
    d.Period.SetPickers(5000, 5000);
    // done() checks the period before it closes. With 5000 on both sides it reports once and
    // returns with the dialog still open, so a corrected period can be confirmed next.
    d.done(mrOk);
    ASSERT_EQ(refused.size(), 1u);
    EXPECT_TRUE(d.isVisible());
    d.Period.SetPickers(5000, 8000);
    d.done(mrOk);
    EXPECT_FALSE(d.isVisible());
    EXPECT_EQ(d.fFrom, 5000u);
    EXPECT_EQ(d.fTo, 8000u);
    // All data: the whole file, and the stored choice comes back.
    d.show();
    EXPECT_EQ(d.IntervalGroup->checkedId(), kFilterOtherInterval);
    EXPECT_EQ(d.EditInterval->value(), 45);
    EXPECT_TRUE(d.Period.IsPeriod());
    d.Period.RGroup->button(0)->click();
    d.done(mrOk);
    // The whole file is expressed as a range from 0 to the largest signed 32-bit number, replacing
    // the 5000 to 8000 of the last round.
    EXPECT_EQ(d.fFrom, 0u);
    EXPECT_EQ(d.fTo, 2147483647u);
    // Index 10 is a week, 7 * 86400 seconds, and index 5 an hour. The second argument is 0 and
    // does not affect these fixed entries.
    EXPECT_EQ(FilterIntervalSeconds(10, 0), 604800);
    EXPECT_EQ(FilterIntervalSeconds(5, 0), 3600);
}

TEST(ViewerMdlTableOptions, TimeUnitsAndRedoxSurvive) {
    {
        kvplatform::TKVRegistry reg(kvplatform::HKEY_CURRENT_USER, kvplatform::KEY_ALL_ACCESS);
        ASSERT_TRUE(reg.OpenKey(kOptTabMDLKey, true));
        // A stored 0 selects the first entry, and OK then writes that entry's unit ID, 245, in its
        // place.
        reg.WriteInteger("TimeDiffUnit", 0);
    }
    TOptionsTabDlgForm d;
    d.show();
    EXPECT_EQ(d.BoxTimeDiffUnit->currentIndex(), 0);
    EXPECT_EQ(d.EditDateFormat->text(), "dd.mm.yy");
    d.Values.BoxRdxUnit->setCurrentIndex(2);
    d.Values.EditRdxLen->setValue(9);
    d.Values.EditRdxPrec->setValue(3);
    d.done(mrOk);
    TKVOptTab_MDLV2 stored;
    // Reading the record with the loader shows what really reached the registry, independently of
    // the dialog's own controls.
    KVOptTab_MDLV2::LoadFromRegistry(kvplatform::HKEY_CURRENT_USER, kOptTabMDLKey, stored);
    EXPECT_EQ(stored.TimeDiffUnit, 245);
    EXPECT_EQ(stored.RdxLen, 9);
    EXPECT_EQ(stored.RdxPrec, 3);
    // A fresh dialog has no state from the first one, so what it shows must come from the stored
    // values. The redox unit is checked only this way.
    TOptionsTabDlgForm again;
    again.show();
    EXPECT_EQ(again.Values.BoxRdxUnit->currentIndex(), 2);
    EXPECT_EQ(again.Values.EditRdxLen->value(), 9);
    again.done(mrCancel);
}

// The date page keeps its accelerator in German; the date check box takes
// another letter, so none on the page is shared.
TEST(ViewerMdlTableOptions, TheDatePageKeepsItsAccelerator) {
    const int saved = CachedLanguage;
    CachedLanguage = kLangGerman;
    TOptionsTabDlgForm d;
    d.show();
    int date = -1;
    for (int i = 0; i < d.Pages->count(); ++i)
        if (d.Pages->tabText(i) == "&Datum/Uhrzeit")
            date = i;
    // The tab is found by its text, not by a fixed position; if none matches, the test stops here
    // before -1 is used as a page index.
    ASSERT_GE(date, 0);
    EXPECT_EQ(d.WithDate->text(), "Datu&m");
    EXPECT_TRUE(limnoro::test::SharedMnemonics(*d.Pages, date).isEmpty())
        << limnoro::test::SharedMnemonics(*d.Pages, date).join(" | ").toStdString();
    d.done(mrCancel);
    CachedLanguage = saved;
}

TEST(ViewerMdlPrintOptions, TextsAndThePrinterTheSetUpChose) {
    limnoro::test::IsolatedHome home;
    struct Case {
        int lang;
        const char *title, *noColors, *header, *legend, *graph, *report, *printer, *file;
    } const cases[] = {
        {kLangEnglish, "Print options", "Without &colors", "&Header text", "&Legend", "Print &graph", "Print &report",
         "Change &printer", "PDF file: "},
        {kLangGerman, "Druckoptionen", "Ohne &Farben", "&Kopftext", "&Legende", "&Grafik drucken", "&Protokoll drucken",
         "&Drucker ändern", "PDF-Datei: "},
    };
    const QString pdf = home.path("Ausdruck.pdf");
    for (const Case &c : cases) {
        SCOPED_TRACE(c.title);
        CachedLanguage = c.lang;
        TPrintDlgForm d;
        d.fKey = kViewerMDLKey;
        d.IsMDL = true;
        d.show();
        EXPECT_EQ(d.windowTitle(), c.title);
        // The table holds UTF-8 bytes, and German texts such as the printer button's contain
        // umlauts, so they are decoded before comparing.
        EXPECT_EQ(d.CheckNoColors->text(), QString::fromUtf8(c.noColors));
        EXPECT_EQ(d.CheckHeader->text(), QString::fromUtf8(c.header));
        EXPECT_EQ(d.CheckLegend->text(), QString::fromUtf8(c.legend));
        EXPECT_EQ(d.CheckGrp->text(), QString::fromUtf8(c.graph));
        EXPECT_EQ(d.CheckLog->text(), QString::fromUtf8(c.report));
        EXPECT_EQ(d.BtnPrinter->text(), QString::fromUtf8(c.printer));
        // Checked while the dialog is shown, so a hidden window cannot be the reason for the box
        // being invisible.
        EXPECT_FALSE(d.CheckTab->isVisible());
        // The set-up's file is what the options name; Cancel there keeps it.
        d.ChoosePrinter = [&](TKVPrinterChoice &ch) {
            ch = TKVPrinterChoice();
            ch.OutputFile = pdf;
            return true;
        };
        d.BtnPrinter->click();
        EXPECT_EQ(d.LabelPrinter->text(), QString::fromUtf8(c.file) + pdf);
        EXPECT_EQ(d.Choice().OutputFile, pdf);
        d.ChoosePrinter = [](TKVPrinterChoice &) { return false; };
        d.BtnPrinter->click();
        EXPECT_EQ(d.Choice().OutputFile, pdf);
        d.hide();
    }
    CachedLanguage = kLangGerman;
}
