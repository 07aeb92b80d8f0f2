// The sensor-page dialogs: the page manager with its page-name dialog, the
// sensor selection wizard and the three element dialogs, on a logger image
// with two analog and two digital inputs and three probe-bus slots (a level
// probe with temperature and a full datum, an empty slot, a pressure probe
// without a datum).

#include "base/KVColorPickerButton.h"
#include "base/KVDecl_MDLV2.h"
#include "base/KVLocalization.h"
#include "base/KVMessageBox.h"
#include "base/KVSetOfPrb.h"
#include "mdl/KVTarget_MDLV2.h"
#include "programs/multilogger/EditSenDlg.h"
#include "programs/multilogger/SelectSensorDlg.h"
#include "programs/multilogger/TabMainDlg.h"

#include <QApplication>
#include <QComboBox>
#include <QDialog>
#include <QLabel>
#include <QLineEdit>
#include <QListWidget>
#include <QPushButton>
#include <QRadioButton>
#include <QSpinBox>
#include <QStackedWidget>
#include <QTest>
#include <QTimer>

#include <gtest/gtest.h>

#include <functional>

using namespace MultiV2;

namespace {

// Sensor IDs shared by the logger image and the expectations. The tests pass the same IDs to
// SensorIDToName, FillUnitList and the unit index functions, so expected type names and unit rows
// follow those functions instead of being repeated here as literals.
constexpr int32_t kLevel = 32, kRelPressure = 16, kTemperature = 48, kCurrent = 225, kSwitch = 240;

// The language of one test; the one before comes back after it.
struct Language {
    // The member initialiser runs before the constructor body, so the old language is read before
    // it is overwritten. The object must be a named local, since a temporary would restore the
    // language at the end of its own statement. The tests declare it ahead of the logger and the
    // dialogs, so it is destroyed after them.
    int saved = CachedLanguage;
    explicit Language(int aLanguage) { CachedLanguage = aLanguage; }
    ~Language() { CachedLanguage = saved; }
};

// The three arguments set only the counts. Both analog and both digital entries and the two probe
// slots are filled whatever the counts say, so a logger with nAI = 0 still has a usable AI[0]. A
// dialog that looked at the entries instead of the counts would therefore show up in the tests.
struct Logger {
    TKVTarget_MDLV2 t;
    explicit Logger(int nAI = 2, int nDI = 2, int nPB = 3) {
        // This runs before any field is set, so the values below land on top of what it leaves.
        // Slot 2, which is PB[1], is not written afterwards, so its being empty rests on this
        // call.
        t.InitMDL();
        t.MAIN.iNumOfAI = nAI;
        t.MAIN.iNumOfDI = nDI;
        t.MAIN.iNumOfPB = nPB;
        for (int i = 0; i < 2; ++i) {
            TSenMDL &ai = t.AI[size_t(i)];
            // The two arguments after the group say where the sensor sits: the input's zero-based
            // index and a sub-index of 0. For probes they are the slot and the sensor within it,
            // so PB[0].SEN[1] gets kGroupPB, 0, 1.
            ai.Init(0, kCurrent, 153, 65535, 0, 20000, kGroupAI, i, 0, -1);
            ai.READ.sAlias = i == 0 ? QStringLiteral("Druck") : QStringLiteral("Zufluss");
            ai.READ.sAliasUnit = i == 0 ? QStringLiteral("bar") : QStringLiteral("l/s");
            TSenMDL &di = t.DI[size_t(i)];
            di.Init(0, kSwitch, 0, 1, 0, 1, kGroupDI, i, 0, -1);
            di.READ.sAlias = i == 0 ? QStringLiteral("Pumpe") : QStringLiteral("Tür");
            di.READ.sAliasOFF = QStringLiteral("AUS");
            di.READ.sAliasON = QStringLiteral("EIN");
        }
        // Slot 1: level and temperature, ROK and GOK known.
        TPbMDL &p0 = t.PB[0];
        p0.iTypeID = 18;
        p0.iSerialID = 4711;
        p0.READ.Name = QStringLiteral("Brunnen 3");
        p0.NumOfSen = 2;
        p0.SEN[0].Init(18, kLevel, 36, 65535, 0, 100000, kGroupPB, 0, 0, -1);
        // This flag marks the datum as present. Together with the non-zero ROKUnit and GOKUnit
        // below it makes slot 1 offer all four level modes. Slot 3 does not set the flag, and its
        // pressure sensor offers one mode.
        p0.SEN[0].READ.bParamExist = true;
        p0.SEN[1].Init(18, kTemperature, 51, 65535, 0, 50000, kGroupPB, 0, 1, -1);
        p0.READ.ROKUnit = 36;
        p0.READ.GOKUnit = 36;
        // Slot 3: a pressure probe without any datum.
        TPbMDL &p2 = t.PB[2];
        p2.iTypeID = 18;
        p2.iSerialID = 99;
        p2.NumOfSen = 1;
        p2.SEN[0].Init(18, kRelPressure, 36, 65535, 0, 100000, kGroupPB, 2, 0, -1);
    }
};

// Fields preset with values no dialog step gives, so that a field a step
// must leave alone shows when it is touched.
TSensorDlgFields Preset() {
    TSensorDlgFields f;
    // All six colours differ, so a panel that swapped two of them would fail the comparison in
    // ExpectColors.
    f.SelectedCol1 = 0x010203;
    f.SelectedCol2 = 0x040506;
    f.SelectedCol3 = 0x070809;
    f.SelectedCol4 = 0x0A0B0C;
    f.SelectedCol5 = 0x0D0E0F;
    f.SelectedCol6 = 0x101112;
    f.SelectedTitle = QStringLiteral("Pegel");
    f.SelectedGroup = 77;
    f.SelectedIdx = 77;
    f.SelectedSubIdx = 77;
    f.SelectedMode = 77;
    f.SelectedUnitID = 77;
    f.SelectedPrec = 77;
    return f;
}

// Buttons and PanelColor count from zero while the field names count from one: BtnColor[2] belongs
// to SelectedCol3. The failure message adds one to match the field names.
void ExpectColors(const TSenOptionsPanel &o, const TSensorDlgFields &f) {
    for (int i = 0; i < kPanelColors; ++i)
        EXPECT_EQ(o.BtnColor[size_t(i)]->SelectionColor(), PanelColor(f, i)) << "colour " << i + 1;
}

// Answers the next modal dialog with aAnswer once it is up.
void WhenModal(std::function<void(QWidget *)> aAnswer) {
    // A zero timer fires once an event loop runs, which for a modal dialog is the dialog's own
    // loop. WhenModal therefore has to be called before the click that opens the dialog, because
    // that click blocks. If no modal window is up yet, the function arms itself again. The answer
    // is captured by value because this call has returned by the time it runs, and locals that the
    // answer refers to must still be alive then.
    QTimer::singleShot(0, [aAnswer] {
        QWidget *w = QApplication::activeModalWidget();
        if (!w) {
            WhenModal(aAnswer);
            return;
        }
        aAnswer(w);
    });
}

// ---- selection wizard ------------------------------------------------------

TEST(SensorPageSelectWizard, GroupButtonsFollowWhatTheLoggerHas) {
    // Each row builds a fresh logger and wizard and checks the state right after show(), before
    // any step is taken.
    struct Case {
        int nAI, nDI, nPB;
        bool ai, di, pb;
        int checked; // 0 AI, 1 DI, 2 probe
    };
    // The group checked at the start is the first one available in the order analog, digital,
    // probe. With {0, 2, 3} the analog button is disabled, so digital (1) is checked; with {0, 0,
    // 3} the choice falls to the probes (2).
    const Case cases[] = {
        {2, 2, 3, true, true, true, 0},
        {2, 0, 3, true, false, true, 0}, // no digital inputs
        {0, 2, 3, false, true, true, 1},
        {0, 0, 3, false, false, true, 2}, // neither analog nor digital inputs
    };
    Language de(kLangGerman);
    for (const Case &c : cases) {
        SCOPED_TRACE(testing::Message() << c.nAI << " AI, " << c.nDI << " DI");
        Logger l(c.nAI, c.nDI, c.nPB);
        TSelectSensorDlgForm d(l.t);
        // A sensor is set on purpose before show(), so that the null pointer expected below proves
        // that showing the wizard clears it.
        d.Fields.Sensor = &l.t.AI[0];
        d.show();
        EXPECT_EQ(d.windowTitle(), QString::fromUtf8("Sensor auswählen"));
        EXPECT_EQ(d.RadioAI->isEnabled(), c.ai);
        EXPECT_EQ(d.RadioDI->isEnabled(), c.di);
        EXPECT_EQ(d.RadioPB->isEnabled(), c.pb);
        EXPECT_EQ(d.RadioAI->isChecked(), c.checked == 0);
        EXPECT_EQ(d.RadioDI->isChecked(), c.checked == 1);
        EXPECT_EQ(d.RadioPB->isChecked(), c.checked == 2);
        EXPECT_EQ(d.Pages->currentIndex(), TSelectSensorDlgForm::pgGroup);
        EXPECT_FALSE(d.BtnBack->isEnabled());
        EXPECT_TRUE(d.BtnNext->isVisible());
        EXPECT_TRUE(d.BtnNext->isEnabled());
        EXPECT_FALSE(d.BtnOK->isVisible());
        EXPECT_EQ(d.Fields.Sensor, nullptr);
        // The list lengths follow the counts, not the filled entries: with nAI = 0 the list is
        // empty although AI[0] holds data.
        EXPECT_EQ(d.ListAI->count(), c.nAI);
        EXPECT_EQ(d.ListDI->count(), c.nDI);
        EXPECT_EQ(d.ListPB->count(), c.nPB);
        EXPECT_EQ(d.ListPB->currentRow(), 0);
        // The sensor list is filled before its page is reached. Row 0 of the slot list is
        // preselected, and PB[0] has NumOfSen = 2.
        EXPECT_EQ(d.ListSen->count(), 2);
        d.hide();
    }
}

TEST(SensorPageSelectWizard, ListsCountInputsFromOneAndNameEverySlot) {
    Language en(kLangEnglish);
    Logger l;
    TSelectSensorDlgForm d(l.t);
    d.show();
    EXPECT_EQ(d.windowTitle(), "Select sensor");
    EXPECT_EQ(d.RadioPB->text(), "&Probe (i8144)");
    // The number in brackets is the index plus one, so AI[0] shows as [1]. The aliases come from
    // the logger image and stay as stored under the English interface.
    EXPECT_EQ(d.ListAI->item(0)->text(), "[1] Druck");
    EXPECT_EQ(d.ListAI->item(1)->text(), "[2] Zufluss");
    EXPECT_EQ(d.ListDI->item(1)->text(), QString::fromUtf8("[2] Tür"));
    // The empty slot 2 has a row as well, which keeps the list row equal to the slot index.
    for (int s = 0; s < 3; ++s)
        EXPECT_EQ(d.ListPB->item(s)->text(), l.t.GetFullNameOfPBi8144(s));
    EXPECT_EQ(d.ListSen->item(0)->text(), SensorIDToName(kLevel));
    EXPECT_EQ(d.ListSen->item(1)->text(), SensorIDToName(kTemperature));
    d.hide();
}

TEST(SensorPageSelectWizard, AnalogInputToTheFields) {
    Logger l;
    TSelectSensorDlgForm d(l.t);
    d.Fields = Preset();
    d.show();
    // No radio button is touched, because the analog group is already checked when the logger has
    // analog inputs. This step leaves the group page and writes SelectedGroup.
    d.Next();
    ASSERT_EQ(d.Pages->currentIndex(), TSelectSensorDlgForm::pgAIList);
    EXPECT_EQ(d.Fields.SelectedGroup, kGroupAI);
    EXPECT_TRUE(d.BtnBack->isEnabled());
    EXPECT_EQ(d.ListAI->currentRow(), 0);
    // The colours are already in the options panel while the list page is still showing, one step
    // before the user sees them.
    ExpectColors(*d.OptionsAI, d.Fields);
    d.ListAI->setCurrentRow(1);
    d.Next();
    ASSERT_EQ(d.Pages->currentIndex(), TSelectSensorDlgForm::pgAIOptions);
    EXPECT_FALSE(d.BtnNext->isVisible());
    EXPECT_TRUE(d.BtnOK->isVisible());
    EXPECT_EQ(d.OptionsAI->LabelSensor->text(), "Zufluss [l/s]");
    // The decimals start from the sensor's own default, not from the preset 77, while the title
    // and the colours are taken from the fields.
    EXPECT_EQ(d.OptionsAI->SpinPrec->value(), l.t.AI[1].GetDefaultViewPrec());
    EXPECT_EQ(d.OptionsAI->EditTitle->text(), "Pegel");
    d.OptionsAI->SpinPrec->setValue(3);
    d.OptionsAI->BtnColor[2]->SetSelectionColor(0x00C0FFEE);
    d.OptionsAI->EditTitle->setText(QStringLiteral("Zulauf"));
    d.BtnOK->click();
    EXPECT_EQ(d.result(), mrOk);
    EXPECT_EQ(d.Fields.SelectedGroup, kGroupAI);
    EXPECT_EQ(d.Fields.SelectedIdx, 1);
    EXPECT_EQ(d.Fields.SelectedPrec, 3);
    EXPECT_EQ(d.Fields.SelectedCol3, 0x00C0FFEEu);
    EXPECT_EQ(d.Fields.SelectedCol1, 0x010203u);
    EXPECT_EQ(d.Fields.SelectedTitle, "Zulauf");
    EXPECT_EQ(d.Fields.Sensor, &l.t.AI[1]);
    // What an analog input does not have stays.
    EXPECT_EQ(d.Fields.SelectedSubIdx, 77);
    EXPECT_EQ(d.Fields.SelectedMode, 77);
    EXPECT_EQ(d.Fields.SelectedUnitID, 77);
}

TEST(SensorPageSelectWizard, DigitalInputToTheFields) {
    Logger l;
    TSelectSensorDlgForm d(l.t);
    d.Fields = Preset();
    d.show();
    d.RadioDI->setChecked(true);
    d.Next();
    ASSERT_EQ(d.Pages->currentIndex(), TSelectSensorDlgForm::pgDIList);
    ExpectColors(*d.OptionsDI, d.Fields);
    d.Next();
    ASSERT_EQ(d.Pages->currentIndex(), TSelectSensorDlgForm::pgDIOptions);
    EXPECT_EQ(d.OptionsDI->LabelSensor->text(), "Pumpe [AUS/EIN]");
    // The digital panel has no decimals control and its pointer is null, so code shared between
    // the panels must test SpinPrec before using it. SelectedPrec accordingly keeps its 77 at the
    // end.
    EXPECT_EQ(d.OptionsDI->SpinPrec, nullptr);
    d.OptionsDI->BtnColor[5]->SetSelectionColor(0x123456);
    // Calling done(mrOk) directly must store the same things as a click on OK, which the analog
    // test uses. The transfer therefore must not depend on the button's click handler.
    d.done(mrOk);
    EXPECT_EQ(d.result(), mrOk);
    EXPECT_EQ(d.Fields.SelectedGroup, kGroupDI);
    EXPECT_EQ(d.Fields.SelectedIdx, 0);
    EXPECT_EQ(d.Fields.SelectedCol6, 0x123456u);
    EXPECT_EQ(d.Fields.SelectedTitle, "Pegel");
    EXPECT_EQ(d.Fields.SelectedPrec, 77);
    EXPECT_EQ(d.Fields.SelectedMode, 77);
    EXPECT_EQ(d.Fields.SelectedUnitID, 77);
}

TEST(SensorPageSelectWizard, ProbeSensorWithUnitModeAndDecimals) {
    Language en(kLangEnglish);
    Logger l;
    TSelectSensorDlgForm d(l.t);
    d.Fields = Preset();
    d.show();
    d.RadioPB->setChecked(true);
    d.Next();
    ASSERT_EQ(d.Pages->currentIndex(), TSelectSensorDlgForm::pgPBList);
    EXPECT_EQ(d.Fields.SelectedGroup, kGroupPB);
    // Entering the list page is enough to set the sensor from the preselected rows. Changing the
    // row in ListSen moves the pointer at once, without waiting for Next.
    EXPECT_EQ(d.Fields.Sensor, &l.t.PB[0].SEN[0]);
    EXPECT_TRUE(d.BtnNext->isEnabled());
    ExpectColors(*d.OptionsPB, d.Fields);
    d.ListSen->setCurrentRow(1);
    EXPECT_EQ(d.Fields.Sensor, &l.t.PB[0].SEN[1]);
    d.ListSen->setCurrentRow(0);
    d.Next();
    ASSERT_EQ(d.Pages->currentIndex(), TSelectSensorDlgForm::pgPBOptions);
    EXPECT_EQ(d.Fields.SelectedIdx, 0);
    EXPECT_EQ(d.Fields.SelectedSubIdx, 0);
    EXPECT_EQ(d.OptionsPB->LabelSlot->text(), l.t.GetFullNameOfPBi8144(0));
    EXPECT_EQ(d.OptionsPB->LabelSensor->text(), SensorIDToName(kLevel));
    QStringList units;
    FillUnitList(kLevel, units);
    // Row 2 of the unit box is selected further down, so the list needs at least three units.
    ASSERT_GE(units.size(), 3);
    EXPECT_EQ(d.OptionsPB->BoxUnit->count(), units.size());
    // The preselected unit is the ID 36 that the fixture gave this sensor, converted to its row in
    // the list for this sensor type. The preset 77 is not used.
    EXPECT_EQ(d.OptionsPB->BoxUnit->currentIndex(), UnitIDToUnitListIndex(kLevel, 36));
    EXPECT_EQ(d.OptionsPB->SpinPrec->value(), 2);
    EXPECT_EQ(d.OptionsPB->BoxMode->count(), 4);
    EXPECT_EQ(d.OptionsPB->BoxMode->currentIndex(), 0);
    EXPECT_EQ(d.OptionsPB->BoxMode->itemText(3), "Level above MSL");
    // Rows and stored modes are not the same numbers: rows 0, 1, 2 and 3 stand for modes 0, 2, 3
    // and 4. Row 2 is therefore stored as mode 3 below.
    d.OptionsPB->BoxMode->setCurrentIndex(2);
    d.OptionsPB->BoxUnit->setCurrentIndex(2);
    d.OptionsPB->SpinPrec->setValue(1);
    d.BtnOK->click();
    EXPECT_EQ(d.result(), mrOk);
    EXPECT_EQ(d.Fields.SelectedGroup, kGroupPB);
    EXPECT_EQ(d.Fields.SelectedMode, 3);
    EXPECT_EQ(d.Fields.SelectedUnitID, UnitListIndexToUnitID(kLevel, 2));
    EXPECT_EQ(d.Fields.SelectedPrec, 1);
    EXPECT_EQ(d.Fields.SelectedTitle, "Pegel");
    EXPECT_EQ(d.Fields.SelectedCol4, 0x0A0B0Cu);
}

TEST(SensorPageSelectWizard, SlotsWithoutSensorsOrDatumAndTheWayBack) {
    Language en(kLangEnglish);
    Logger l;
    TSelectSensorDlgForm d(l.t);
    d.show();
    d.RadioPB->setChecked(true);
    d.Next();
    // The empty slot: no sensor, no way on.
    d.ListPB->setCurrentRow(1);
    EXPECT_EQ(d.ListSen->count(), 0);
    EXPECT_EQ(d.Fields.Sensor, nullptr);
    EXPECT_FALSE(d.BtnNext->isEnabled());
    // Next() is called directly although its button is disabled, so the method itself has to
    // refuse the step while no sensor is selected.
    d.Next();
    EXPECT_EQ(d.Pages->currentIndex(), TSelectSensorDlgForm::pgPBList);
    // A pressure sensor of a slot without a datum: the level over the
    // sensor only.
    d.ListPB->setCurrentRow(2);
    EXPECT_TRUE(d.BtnNext->isEnabled());
    EXPECT_EQ(d.Fields.Sensor, &l.t.PB[2].SEN[0]);
    d.Next();
    ASSERT_EQ(d.Pages->currentIndex(), TSelectSensorDlgForm::pgPBOptions);
    ASSERT_EQ(d.OptionsPB->BoxMode->count(), 1);
    EXPECT_EQ(d.OptionsPB->BoxMode->itemText(0), "Level over sensor");
    // SelectedIdx is the zero-based slot, so the third slot gives 2.
    EXPECT_EQ(d.Fields.SelectedIdx, 2);
    // Back to the list (OK hidden, Next shown), then to the groups.
    d.Back();
    EXPECT_EQ(d.Pages->currentIndex(), TSelectSensorDlgForm::pgPBList);
    EXPECT_FALSE(d.BtnOK->isVisible());
    EXPECT_TRUE(d.BtnNext->isVisible());
    // OK does nothing away from an options page.
    d.done(mrOk);
    // The dialog must still be open here, because done(mrOk) on a list page is ignored instead of
    // closing with a half-made selection.
    EXPECT_TRUE(d.isVisible());
    // The temperature sensor has no modes.
    d.ListPB->setCurrentRow(0);
    d.ListSen->setCurrentRow(1);
    d.Next();
    EXPECT_EQ(d.OptionsPB->BoxMode->count(), 0);
    EXPECT_FALSE(d.OptionsPB->BoxMode->isEnabled());
    d.done(mrOk);
    // An empty combo box has the current index -1. The stored mode must still come out as 0, so
    // the row cannot be taken over as it stands.
    EXPECT_EQ(d.Fields.SelectedMode, 0);
    EXPECT_EQ(d.Fields.SelectedSubIdx, 1);
    EXPECT_EQ(d.Fields.SelectedUnitID, l.t.PB[0].SEN[1].GetDefaultViewUnit());
    // The same dialog object is shown a second time and has to start at the group page again. One
    // step forward and one back then ends on that page.
    d.show();
    d.RadioPB->setChecked(true);
    d.Next();
    d.Back();
    EXPECT_EQ(d.Pages->currentIndex(), TSelectSensorDlgForm::pgGroup);
    EXPECT_FALSE(d.BtnBack->isEnabled());
    EXPECT_TRUE(d.BtnNext->isEnabled());
    d.hide();
}

// SensorModeTexts returns one text for each mode a sensor can offer, and the dialogs fill their
// mode box from the same rules. The table changes one condition at a time on the first sensor of
// slot 1.
TEST(SensorPageModes, EachModeOnlyAfterThePreviousOneAndWhenTheSlotCanGiveIt) {
    struct Case {
        const char *what;
        int32_t sensor;
        bool param;
        int32_t rok, gok;
        int modes;
    };
    // Without a datum one mode is left, and a datum adds the second. The last two appear when both
    // ROK and GOK are known: either one alone still gives 2. Relative pressure behaves like level,
    // and temperature has no modes at all.
    const Case cases[] = {
        {"level sensor without a datum", kLevel, false, 36, 36, 1},
        {"datum, no ROK or GOK", kLevel, true, 0, 0, 2},
        {"datum and ROK, no GOK", kLevel, true, 36, 0, 2},
        {"datum and GOK, no ROK", kLevel, true, 0, 36, 2},
        {"datum, ROK and GOK", kLevel, true, 36, 36, 4},
        {"relative pressure, all known", kRelPressure, true, 36, 36, 4},
        {"temperature", kTemperature, true, 36, 36, 0},
    };
    for (const Case &c : cases) {
        SCOPED_TRACE(c.what);
        Logger l;
        TPbMDL &pb = l.t.PB[0];
        pb.SEN[0].SensorID = c.sensor;
        pb.SEN[0].READ.bParamExist = c.param;
        pb.READ.ROKUnit = c.rok;
        pb.READ.GOKUnit = c.gok;
        EXPECT_EQ(SensorModeTexts(l.t, 0, 0).size(), c.modes);
    }
    Logger l;
    // Slot 1 has two sensors and the logger three slots, so sensor 2 and slot 3 are the first
    // indexes past the end. Such indexes and a negative slot give an empty list.
    EXPECT_TRUE(SensorModeTexts(l.t, 0, 2).isEmpty()); // past the slot's sensors
    EXPECT_TRUE(SensorModeTexts(l.t, 3, 0).isEmpty()); // past the logger's slots
    EXPECT_TRUE(SensorModeTexts(l.t, -1, 0).isEmpty());
}

// ---- element dialogs ---------------------------------------------------------

TEST(SensorPageEditDialogs, ProbeModesRoundTripThroughTheirItems) {
    Language en(kLangEnglish);
    Logger l;
    const int32_t unit = UnitListIndexToUnitID(kLevel, 1);
    // There is no mode 1: row 0 is mode 0, and each later row r is mode r + 1. The loop checks
    // both directions, for example mode 3 selects row 2, and OK turns row 2 back into mode 3.
    const int32_t modes[4] = {0, 2, 3, 4};
    for (int item = 0; item < 4; ++item) {
        SCOPED_TRACE(testing::Message() << "mode " << modes[item]);
        TEditSenPBDlgForm d(l.t);
        d.Fields = Preset();
        d.Fields.SelectedGroup = kGroupPB;
        d.Fields.SelectedIdx = 0;
        d.Fields.SelectedSubIdx = 0;
        d.Fields.SelectedMode = modes[item];
        d.Fields.SelectedUnitID = unit;
        d.Fields.SelectedPrec = 3;
        // The element dialogs have no selection pages, so the caller must fill in the sensor along
        // with the other fields before show().
        d.Fields.Sensor = &l.t.PB[0].SEN[0];
        d.show();
        EXPECT_EQ(d.windowTitle(), "Edit display item");
        EXPECT_EQ(d.Options->BoxMode->currentIndex(), item);
        EXPECT_EQ(d.Options->BoxUnit->currentIndex(), 1);
        EXPECT_EQ(d.Options->SpinPrec->value(), 3);
        EXPECT_EQ(d.Options->EditTitle->text(), "Pegel");
        EXPECT_EQ(d.Options->LabelSensor->text(), SensorIDToName(kLevel));
        EXPECT_EQ(d.Options->LabelSlot->text(), l.t.GetFullNameOfPBi8144(0));
        ExpectColors(*d.Options, d.Fields);
        // The copy is taken before OK, so the comparison below shows whether storing an untouched
        // panel alters a colour or the title.
        const TSensorDlgFields before = d.Fields;
        d.done(mrOk);
        EXPECT_EQ(d.Fields.SelectedMode, modes[item]);
        EXPECT_EQ(d.Fields.SelectedUnitID, unit);
        EXPECT_EQ(d.Fields.SelectedPrec, 3);
        for (int i = 0; i < kPanelColors; ++i)
            EXPECT_EQ(PanelColor(d.Fields, i), PanelColor(before, i));
        EXPECT_EQ(d.Fields.SelectedTitle, before.SelectedTitle);
    }
}

TEST(SensorPageEditDialogs, ChangesAreTakenOverOnOKOnly) {
    Logger l;
    // A mode the slot can no longer give shows, and is stored as, the level
    // over the sensor.
    TEditSenPBDlgForm pb(l.t);
    pb.Fields = Preset();
    pb.Fields.SelectedIdx = 2;
    pb.Fields.SelectedSubIdx = 0;
    // Mode 4 would be row 3, but this slot's box has a single row. The selection falls back to row
    // 0, and OK then replaces the 4 with 0.
    pb.Fields.SelectedMode = 4;
    pb.Fields.Sensor = &l.t.PB[2].SEN[0];
    pb.show();
    EXPECT_EQ(pb.Options->BoxMode->count(), 1);
    EXPECT_EQ(pb.Options->BoxMode->currentIndex(), 0);
    pb.done(mrOk);
    EXPECT_EQ(pb.Fields.SelectedMode, 0);

    // Analog input: decimals, colours and title; mode and unit stay.
    TEditSenAIDlgForm ai;
    ai.Fields = Preset();
    ai.Fields.SelectedPrec = 4;
    ai.Fields.Sensor = &l.t.AI[0];
    ai.show();
    EXPECT_EQ(ai.Options->SpinPrec->value(), 4);
    // The label shows the sensor's type name here, whereas the wizard shows an analog input's
    // alias and unit.
    EXPECT_EQ(ai.Options->LabelSensor->text(), SensorIDToName(kCurrent));
    // The analog panel has no mode box. SelectedMode and SelectedUnitID are therefore left at 77
    // by OK.
    EXPECT_EQ(ai.Options->BoxMode, nullptr);
    ai.Options->SpinPrec->setValue(1);
    ai.Options->BtnColor[0]->SetSelectionColor(0xABCDEF);
    ai.done(mrCancel);
    EXPECT_EQ(ai.Fields.SelectedPrec, 4);
    EXPECT_EQ(ai.Fields.SelectedCol1, 0x010203u);
    // Both edits are made again after reopening, so the result of OK does not depend on what the
    // controls kept from the cancelled round.
    ai.show();
    ai.Options->SpinPrec->setValue(1);
    ai.Options->BtnColor[0]->SetSelectionColor(0xABCDEF);
    ai.done(mrOk);
    EXPECT_EQ(ai.Fields.SelectedPrec, 1);
    EXPECT_EQ(ai.Fields.SelectedCol1, 0xABCDEFu);
    EXPECT_EQ(ai.Fields.SelectedMode, 77);
    EXPECT_EQ(ai.Fields.SelectedUnitID, 77);

    // Digital input: no decimals.
    TEditSenDIDlgForm di;
    di.Fields = Preset();
    di.Fields.Sensor = &l.t.DI[1];
    di.show();
    EXPECT_EQ(di.Options->SpinPrec, nullptr);
    di.Options->EditTitle->setText(QStringLiteral("Tor"));
    di.done(mrOk);
    EXPECT_EQ(di.Fields.SelectedTitle, "Tor");
    EXPECT_EQ(di.Fields.SelectedPrec, 77);

    // Without a sensor nothing is shown and OK changes nothing.
    TEditSenAIDlgForm none;
    none.Fields = Preset();
    none.show();
    EXPECT_TRUE(none.Options->EditTitle->text().isEmpty());
    none.done(mrOk);
    // The title box is empty at this point, so the surviving "Pegel" proves that OK does not copy
    // the controls back when there is no sensor.
    EXPECT_EQ(none.Fields.SelectedTitle, "Pegel");
    EXPECT_EQ(none.Fields.SelectedPrec, 77);
    EXPECT_EQ(none.Fields.SelectedCol1, 0x010203u);
}

// ---- typed lengths ---------------------------------------------------------

TEST(SensorPageTexts, ThirteenCharacterTitlesAndTwentyFiveCharacterPageNamesCannotBeTyped) {
    Logger l;
    TEditSenDIDlgForm di;
    di.Fields.Sensor = &l.t.DI[0];
    di.Fields.SelectedTitle.clear();
    di.show();
    // Keys are sent one at a time, as a user would type them. Of the 13 letters A to M the first
    // twelve stay and the M is dropped, and the stored length must equal kMaxPanelTitleLen.
    QTest::keyClicks(di.Options->EditTitle, QStringLiteral("ABCDEFGHIJKLM"));
    EXPECT_EQ(di.Options->EditTitle->text(), "ABCDEFGHIJKL");
    di.done(mrOk);
    EXPECT_EQ(di.Fields.SelectedTitle.size(), kMaxPanelTitleLen);

    TSelectSensorDlgForm sel(l.t);
    sel.show();
    // Two steps lead from the group page over the analog list to the analog options, where the
    // title box is.
    sel.Next();
    sel.Next();
    sel.OptionsAI->EditTitle->clear();
    QTest::keyClicks(sel.OptionsAI->EditTitle, QStringLiteral("1234567890123"));
    EXPECT_EQ(sel.OptionsAI->EditTitle->text(), "123456789012");
    sel.hide();

    TTabCaptionDlgForm cap;
    cap.show();
    // The 25 letters A to Y are cut to 24, so the Y is lost. The stored caption must be as long as
    // kMaxPageNameLen.
    QTest::keyClicks(cap.EditTabCaption, QStringLiteral("ABCDEFGHIJKLMNOPQRSTUVWXY"));
    EXPECT_EQ(cap.EditTabCaption->text(), "ABCDEFGHIJKLMNOPQRSTUVWX");
    cap.done(mrOk);
    EXPECT_EQ(cap.TabCaption.size(), kMaxPageNameLen);
}

// ---- page manager ------------------------------------------------------------

TEST(SensorPageManager, MarksAndNamesWithThePageNameDialog) {
    Language en(kLangEnglish);
    TTabMainDlgForm d;
    // The fields are filled before show(), which builds the list from them: pages 1 and 2 start
    // checked, the other six unchecked.
    for (int i = 0; i < 8; ++i) {
        d.Fields.Texts[size_t(i)] = QStringLiteral("Page %1").arg(i + 1);
        d.Fields.Shown[size_t(i)] = i < 2;
    }
    d.Fields.Texts[1] = QStringLiteral("Brunnen");
    d.show();
    EXPECT_EQ(d.windowTitle(), "Page manager");
    ASSERT_EQ(d.CheckListBoxTabs->count(), 8);
    EXPECT_EQ(d.CheckListBoxTabs->currentRow(), 0);
    EXPECT_EQ(d.CheckListBoxTabs->item(1)->text(), "Brunnen");
    EXPECT_EQ(d.CheckListBoxTabs->item(1)->checkState(), Qt::Checked);
    EXPECT_EQ(d.CheckListBoxTabs->item(2)->checkState(), Qt::Unchecked);

    // The page-name dialog shows the selected entry; OK there renames it.
    d.CheckListBoxTabs->setCurrentRow(3);
    // The answer below writes these through references. That works because the click does not
    // return until the page-name dialog has closed.
    QString shown, title;
    WhenModal([&](QWidget *w) {
        // The cast confirms that the modal window really is the page-name dialog. ASSERT_NE may be
        // used here because the lambda returns nothing; a failure leaves the lambda, not the test.
        auto *cap = dynamic_cast<TTabCaptionDlgForm *>(w);
        ASSERT_NE(cap, nullptr);
        shown = cap->EditTabCaption->text();
        title = cap->windowTitle();
        cap->EditTabCaption->clear();
        QTest::keyClicks(cap->EditTabCaption, QStringLiteral("Pegel Nord"));
        cap->done(mrOk);
    });
    d.BtnTabCaption->click();
    EXPECT_EQ(shown, "Page 4");
    EXPECT_EQ(title, "Display page name");
    EXPECT_EQ(d.CheckListBoxTabs->item(3)->text(), "Pegel Nord");
    // Cancel there keeps the name.
    WhenModal([](QWidget *w) {
        auto *cap = dynamic_cast<TTabCaptionDlgForm *>(w);
        ASSERT_NE(cap, nullptr);
        cap->EditTabCaption->setText(QStringLiteral("anders"));
        cap->done(mrCancel);
    });
    d.BtnTabCaption->click();
    EXPECT_EQ(d.CheckListBoxTabs->item(3)->text(), "Pegel Nord");
    // Without a selected entry the button opens nothing.
    d.CheckListBoxTabs->setCurrentRow(-1);
    bool opened = false;
    // WhenModal is unsuitable here, since it would keep arming itself when no dialog opens. This
    // timer fires at most once: if a dialog did open, its event loop would run the timer, which
    // records the fact and closes the dialog so that the test can go on.
    QTimer guard;
    guard.setSingleShot(true);
    QObject::connect(&guard, &QTimer::timeout, [&opened] {
        if (auto *w = qobject_cast<QDialog *>(QApplication::activeModalWidget())) {
            opened = true;
            w->reject();
        }
    });
    guard.start(0);
    // The method is called directly instead of through the button, so its own check for a selected
    // entry is what gets tested.
    d.EditTabCaption();
    EXPECT_FALSE(opened);

    d.CheckListBoxTabs->item(0)->setCheckState(Qt::Unchecked);
    d.CheckListBoxTabs->item(5)->setCheckState(Qt::Checked);
    // Cancel changes nothing of the fields.
    d.done(mrCancel);
    // The rename to "Pegel Nord" was accepted in the page-name dialog but lived only in the list.
    // The fields take over names and marks when the page manager itself is closed with OK.
    EXPECT_EQ(d.Fields.Texts[3], "Page 4");
    EXPECT_TRUE(d.Fields.Shown[0]);
    d.show();
    // Marks and name are set again after reopening, so the outcome below does not rely on what the
    // list kept after Cancel.
    d.CheckListBoxTabs->item(0)->setCheckState(Qt::Unchecked);
    d.CheckListBoxTabs->item(5)->setCheckState(Qt::Checked);
    d.CheckListBoxTabs->item(3)->setText(QStringLiteral("Pegel Nord"));
    d.done(mrOk);
    EXPECT_EQ(d.Fields.Texts[3], "Pegel Nord");
    EXPECT_EQ(d.Fields.Texts[1], "Brunnen");
    // Page 1 was unchecked, page 2 left as it was and page 6 checked, which leaves true at indexes
    // 1 and 5. The extra parentheses are needed because the preprocessor would otherwise split the
    // macro argument at the commas inside the braces.
    EXPECT_EQ(d.Fields.Shown, (std::array<bool, 8>{false, true, false, false, false, true, false, false}));
}

} // namespace
