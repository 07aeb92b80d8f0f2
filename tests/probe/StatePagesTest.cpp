// The alarm and control pages' texts, the tool bar the settings show, the
// Plexa page's layout and the curve dialog, from the device image alone.

#include "base/KVColorPickerButton.h"
#include "base/KVLocalization.h"
#include "device/KVSensor.h"
#include "device/KVTarget.h"
#include "programs/probe/AlarmPage.h"
#include "programs/probe/ControlPage.h"
#include "programs/probe/Draw.h"
#include "programs/probe/PlexaPage.h"
#include "programs/probe/ToolBars.h"
#include "views/KVGraphEditDlg.h"
#include "views/KVProbeColumn.h"

#include <QCheckBox>
#include <QComboBox>
#include <QLabel>
#include <QPushButton>
#include <QRadioButton>
#include <QWidget>
#include <gtest/gtest.h>

using namespace Probe;

namespace {

constexpr uint32_t kT0 = 400000000; // a device time in 2007

// Holds the cached language at English for one test's scope. The destructor puts it back to
// unknown even when an ASSERT leaves the test early or the test has switched languages itself, so
// no test hands its language to the next.
struct English {
    English() { CachedLanguage = kLangEnglish; }
    ~English() { CachedLanguage = kLangUnknown; }
};

// A level probe: level sensor (1/10 mm) shown in metres, a temperature sensor.
void MakeLevelProbe(TKVTarget &t) {
    t.Clear();
    // Type 3 is what ModelCodeToTypeID gives for KVL30.
    t.MAIN.iTypeID = 3;
    t.MAIN.iHW_OPT_1 = 0x20; // alarm option
    t.STATUS.iRecStatus = 5;
    t.InsertSenPrb(16, 32, 32, 2, 1, 0, 0, 0, 0, 65000, 0, 100000, false);
    t.InsertSenPrb(16, 48, 51, 2, 2, 0, 0, 0, 0, 65000, -5, 50, false);
    // The raw value stands in digits of the sensor, not in metres. Defaults go in first because
    // the unit chosen below has to survive them.
    for (int i = 0; i < 2; ++i) {
        t.SEN[size_t(i)]->READ.OUTPUT.SetDefaults(t.SEN[size_t(i)]->iSensorID);
        t.SEN[size_t(i)]->iValueDig = 30000;
    }
    // Unit 36 is the metre: the tests below expect "m" for it. It is set for the level sensor
    // alone.
    t.SEN[0]->READ.OUTPUT.iUnitID = 36;
    t.bValueRead = true;
    // The conversion comes last, when the unit, the raw values and the flag that a value was read
    // are in place.
    t.ConvertSensorPARAMToOUTPUT();
}

} // namespace

// Runs one set of limits through the repetition modes: 0 is manual release, 1 a waiting time, 2 a
// return by a given amount, and 7 stands for a mode the page does not know. Status 0x10 reports
// the lower limit, 0x20 the upper one.
TEST(ProbeAlarmPage, StateLimitsAndReleaseByRepetitionMode) {
    English en;
    TKVTarget t;
    MakeLevelProbe(t);
    TSensorAlarmSet &a = t.SEN[0]->READ.ALARM;
    a.bIsLowDefined = a.bIsHighDefined = true;
    a.iLow = 1000;  // 0.1 m
    a.iHigh = 5000; // 0.5 m
    // In seconds: 600 / 60 gives the "10 min." of mode 1, and the next possible message falls 600
    // s after StatusTime.
    a.iRepTime = 600;
    // In the sensor's 1/10 mm like the limits: 250 is 25 mm, shown as 0.025 m in mode 2.
    a.iRepValue = 250;
    a.StatusTime = kT0;
    const QString on = "on " + DevTimeText(kT0, false);
    // A null status_ marks the row without an alarm, where the status texts are not compared.
    // "next" in btnMode2 is a marker for a time that is worked out in the loop.
    const struct {
        const char *name;
        uint8_t status, repMode;
        bool enabled;
        const char *status_, *btnMode, *btnMode2, *mode3, *mode4, *activate, *button;
    } cases[] = {
        {"manual release, undershot", 0x10, 0, true, "Lower limit was undershot", "Release by manual activation", "",
         "Release by manual activation", "", "Alarm function active", "Deac&tivate"},
        {"waiting period, exceeded", 0x20, 1, true, "Upper limit was exceeded", "Next possible alarm message", "next",
         "Automatic release after waiting period", "of 10 min.", "Alarm function active", "Deac&tivate"},
        {"below the limit, switched off", 0x20, 2, false, "Upper limit was exceeded",
         "Automatic release after falling below the limit", " by 0.025 m",
         "Automatic release after falling below the limit", " by 0.025 m", "Alarm function not active", "A&ctivate"},
        {"unknown mode, no alarm", 0x00, 7, false, nullptr, nullptr, nullptr, "", "", "Alarm function not active",
         "A&ctivate"},
    };
    for (const auto &c : cases) {
        SCOPED_TRACE(c.name);
        a.Status = c.status;
        a.iRepMode = c.repMode;
        // Only the low limit's flag is switched. The page still reads "active" in the row where
        // the upper limit raised the alarm, so that text does not depend on which limit was hit.
        a.bIsLowEnabled = c.enabled;
        // The last two arguments set the decimals: 2 for the limits (0.10 m) and 3 for the release
        // amount (0.025 m).
        const TAlarmPageTexts p = AlarmPageTexts(t, 0, 2, 3);
        EXPECT_EQ(p.Caption, "Level &1");
        EXPECT_EQ(p.ShowStatus, c.status_ != nullptr);
        if (c.status_) {
            EXPECT_EQ(p.Status, c.status_);
            EXPECT_EQ(p.Status2, on);
            EXPECT_EQ(p.BtnMode, c.btnMode);
            const QString next = "on " + DevTimeText(kT0 + 600, false);
            EXPECT_EQ(p.BtnMode2, QString(c.btnMode2) == "next" ? next : QString(c.btnMode2));
        }
        EXPECT_EQ(p.Low, "0.10 m");
        EXPECT_EQ(p.High, "0.50 m");
        EXPECT_FALSE(p.LowMode.isEmpty());
        EXPECT_TRUE(p.AnyDefined);
        EXPECT_EQ(p.Mode3, c.mode3);
        EXPECT_EQ(p.Mode4, c.mode4);
        EXPECT_EQ(p.Activate, c.activate);
        EXPECT_EQ(p.BtnActivate, c.button);
        EXPECT_EQ(p.ActivateColor, c.enabled ? QColor(0, 0x80, 0) : QColor(0xFF, 0, 0));
    }
    // The alarm takes the unit of the output set.
    EXPECT_EQ(a.iUnitID, 36);
}

// Starts from a target whose alarm set was never filled, so the limits read "not defined" and the
// texts for mode and activation stay empty.
TEST(ProbeAlarmPage, UndefinedLimitsMissingValueAndInclination) {
    English en;
    TKVTarget t;
    MakeLevelProbe(t);
    TSensor &s = *t.SEN[0];
    TAlarmPageTexts p = AlarmPageTexts(t, 0, 2, 2);
    EXPECT_FALSE(p.AnyDefined);
    EXPECT_EQ(p.Low, "not defined");
    EXPECT_EQ(p.High, "not defined");
    EXPECT_TRUE(p.LowMode.isEmpty());
    EXPECT_TRUE(p.Mode3.isEmpty());
    EXPECT_TRUE(p.Activate.isEmpty());

    // Four decimals keep rounding out of the ratio formed below. The text is number, space, unit,
    // so the first section is the bare number.
    const double plain = AlarmPageTexts(t, 0, 4, 2).Actual.section(' ', 0, 0).toDouble();
    t.READ.INFO.iAngle = 3000; // 30 degrees
    const double inclined = AlarmPageTexts(t, 0, 4, 2).Actual.section(' ', 0, 0).toDouble();
    // The reading grows by 1 / cos(30°) = 1.1547 when the angle is set, as a depth measured along
    // an inclined well is longer than the vertical one.
    EXPECT_NEAR(inclined / plain, 1.1547, 1e-3);
    s.READ.ALARM.iModeID = 4; // above sea level: a vertical height already
    s.READ.PARAM.InitONEandTWO(0, 0);
    EXPECT_TRUE(AlarmPageTexts(t, 0, 2, 2).Actual.endsWith(" m"));

    // The marker for a missing value replaces the reading for good, so this check follows those
    // that need a number.
    s.iValueDig = kNoValueDigits;
    EXPECT_EQ(AlarmPageTexts(t, 0, 2, 2).Actual, "ERROR");
    EXPECT_TRUE(AlarmPageTexts(t, 7, 2, 2).Caption.isEmpty()); // no such channel
}

TEST(ProbeAlarmPage, OutputLineAndGermanReleaseHalves) {
    English en;
    EXPECT_EQ(AlarmPortOptionText(0, 6000), "Pulse with pulse duration 6000 ms");
    EXPECT_EQ(AlarmPortOptionText(1, 6000), "Permanently set during alarm state");
    TKVTarget t;
    MakeLevelProbe(t);
    TSensorAlarmSet &a = t.SEN[0]->READ.ALARM;
    a.bIsHighDefined = true;
    a.iRepMode = 2;
    // 100 tenths of a millimetre are 10 mm, hence "0.01 m" at two decimals.
    a.iRepValue = 100;
    // Texts are chosen when they are asked for, so changing the cached language here affects the
    // calls below and leaves those above in English. The guard en still resets it at the end.
    CachedLanguage = kLangGerman;
    const TAlarmPageTexts p = AlarmPageTexts(t, 0, 2, 2);
    // The two halves join into one hyphenated word across the labels.
    EXPECT_EQ(p.Mode3 + p.Mode4, "Automatische Freigabe nach Grenzwert-unterschreitung um 0.01 m");
    EXPECT_EQ(AlarmPortOptionText(0, 3000), "Impuls mit Pulsdauer 3000 ms");
}

TEST(ProbeAlarmPage, PageControlsAreFoundByName) {
    English en;
    TKVTarget t;
    MakeLevelProbe(t);
    t.SEN[1]->READ.ALARM.bIsHighDefined = true;
    QWidget page;
    BuildAlarmPage(&page, 1);
    // Filling must succeed before the lookups below, which dereference what findChild returns
    // without a check.
    ASSERT_TRUE(FillAlarmPage(&page, 1, AlarmPageTexts(t, 1, 2, 2)));
    EXPECT_EQ(page.findChild<QLabel *>("SN1LabelThrLow")->text(), "not defined");
    // The page is never shown, so isVisible would be false for every control. isHidden is true
    // here only for a control that was hidden explicitly.
    EXPECT_TRUE(page.findChild<QWidget *>("SN1PanelThrStatus")->isHidden());
    // One defined limit is enough to hide the header, which is shown for a sensor without limits.
    EXPECT_TRUE(page.findChild<QLabel *>("SN1LabelThrHeader")->isHidden());
    EXPECT_EQ(page.findChild<QPushButton *>("SN1BtnThrActivate")->text(), "A&ctivate");
    // Another channel's names are not this page's: filling it reports that.
    EXPECT_FALSE(FillAlarmPage(&page, 0, AlarmPageTexts(t, 0, 2, 2)));
}

TEST(ProbeControlPage, ControlTimeByStatusAndActiveJob) {
    English en;
    TKVTarget t;
    MakeLevelProbe(t);
    t.READ.sName = "Autumn run";
    t.READ.iNumOfCtrl = 1;
    t.READ.CTRL[0].Start = kT0;
    t.READ.CTRL[0].Stop = kCtrlOpenEnd;
    // Status 4 shows the start of the active job, status 5 its end, or "unlimited" for
    // kCtrlOpenEnd. Index 255 means no job is active, while 9 lies beyond the single job and gives
    // an empty text.
    const struct {
        const char *name;
        uint8_t status;
        uint16_t active;
        uint32_t next, stop;
        bool sets;
        QString time;
    } cases[] = {
        {"waiting for the start", 4, 0, 0, kCtrlOpenEnd, true, DevTimeText(kT0, false)},
        {"recording without end", 5, 0, 0, kCtrlOpenEnd, true, "unlimited"},
        {"recording with an end", 5, 0, 0, kT0 + 3600, true, DevTimeText(kT0 + 3600, false)},
        {"no active job", 5, 255, 0, kCtrlOpenEnd, true, "not defined"},
        {"next control time known", 5, 0, kT0 + 60, kCtrlOpenEnd, false, ""},
        {"active index beyond the jobs", 5, 9, 0, kCtrlOpenEnd, true, ""},
    };
    for (const auto &c : cases) {
        SCOPED_TRACE(c.name);
        t.STATUS.iRecStatus = c.status;
        t.READ.iActiveCtrl = c.active;
        t.Time.iNext = c.next;
        t.READ.CTRL[0].Stop = c.stop;
        const TControlPageTexts r = ControlPageTexts(t);
        EXPECT_EQ(r.RecName, "Autumn run");
        // Tells two empty texts apart: with Time.iNext known the result sets no control time at
        // all, while for index 9 it sets an empty one.
        EXPECT_EQ(r.SetsControlTime, c.sets);
        EXPECT_EQ(r.ControlTime, c.time);
        ASSERT_EQ(r.Sensors.size(), 2u);
    }
    // The flags are set to opposite values so that swapped or constant entries in the list would
    // fail.
    t.SEN[1]->bIsRec = false;
    t.SEN[0]->bIsRec = true;
    const TControlPageTexts r = ControlPageTexts(t);
    EXPECT_TRUE(r.Sensors[0].second);
    EXPECT_FALSE(r.Sensors[1].second);
    // The name and the sensors are still in the target, so the empty page comes from the status
    // alone.
    t.STATUS.iRecStatus = 1; // nothing programmed: an empty page
    EXPECT_TRUE(ControlPageTexts(t).RecName.isEmpty());
    EXPECT_TRUE(ControlPageTexts(t).Sensors.empty());
}

TEST(ProbeToolBars, SettingsChooseOneBarAndItsSide) {
    // Sizes 1, 2 and 3 select 24, 32 and 48; groups 0, 1 and 2 select Or, Bl and Gn. An unknown
    // group such as 7 falls back to Bl, but an unknown size shows no bar. The graph families have
    // no size 3.
    const struct {
        TToolBarFamily family;
        int size, group;
        const char *shown;
    } cases[] = {
        {TToolBarFamily::Main, 1, 0, "ToolBarMain24Or"},
        {TToolBarFamily::Main, 2, 1, "ToolBarMain32Bl"},
        {TToolBarFamily::Main, 3, 2, "ToolBarMain48Gn"},
        {TToolBarFamily::Main, 3, 7, "ToolBarMain48Bl"},
        {TToolBarFamily::Main, 0, 1, ""},
        {TToolBarFamily::Main, 4, 1, ""},
        {TToolBarFamily::Graph, 2, 0, "GraphBar32Or"},
        {TToolBarFamily::Graph, 3, 0, ""},
        {TToolBarFamily::GraphList, 1, 2, "GraphListBar24Gn"},
        {TToolBarFamily::GraphList, -1, 2, ""},
    };
    for (const auto &c : cases)
        EXPECT_EQ(ShownToolBar(c.family, c.size, c.group), c.shown) << c.size << "/" << c.group;
    // Three sizes times three groups for the main bar, two sizes times three for the graph bar
    // below.
    EXPECT_EQ(ToolBarNames(TToolBarFamily::Main).size(), 9);
    EXPECT_EQ(ToolBarNames(TToolBarFamily::Graph).size(), 6);
    EXPECT_TRUE(ToolBarNames(TToolBarFamily::GraphList).contains("GraphListBar32Gn"));
    EXPECT_EQ(ToolBarSide(0), TToolBarSide::Left);
    EXPECT_EQ(ToolBarSide(1), TToolBarSide::Top);
    EXPECT_EQ(ToolBarSide(2), TToolBarSide::Right);
    EXPECT_EQ(ToolBarSide(3), TToolBarSide::Bottom);
    // A code outside 0..3 yields no side rather than a default one.
    EXPECT_FALSE(ToolBarSide(4).has_value());
    EXPECT_TRUE(ToolBarActions(TToolBarFamily::GraphList).contains("GraphEdit"));
}

namespace {

// A Plexa logger with a 4-20 mA input shown as depth to water and a voltage input.
void MakePlexa(TKVTarget &t, bool alarm) {
    // The layout test fills the same target several times, so channels of the previous call must
    // go before new ones are inserted.
    t.Clear();
    t.MAIN.iTypeID = 56;
    t.MAIN.iSerialID = 31;
    t.MAIN.iVersion = 1100;
    t.MAIN.iHW_OPT_1 = alarm ? 0x20 : 0;
    t.InsertSenPrb(0, 225, 152, 2, 1, 0, 0, 0, 0, 20000, 0, 20000, false);
    t.InsertSenPrb(0, 232, 160, 2, 2, 0, 0, 0, 0, 20000, 0, 10000, false);
    // This flag alone makes the first input a depth to water, which gives it a datum where the
    // second input has a normalisation.
    t.SEN[0]->READ.OUTPUT.bIsAbstich = true;
    t.bValueRead = true;
}

} // namespace

TEST(ProbePlexaPage, ColumnAndRowsStandWhereTheLayoutSays) {
    English en;
    TKVTarget t;
    MakePlexa(t, true);
    const TKVProbeColumn c = LayoutPlexaColumn(t, 10, 10);
    // A missing image gives (-1, -1), which no expected position equals, so it fails the
    // comparison instead of crashing.
    const auto image = [&](const QString &name) {
        for (const TKVColumnImage &i : c.Images)
            if (i.Name == name)
                return QPoint(i.Left, i.Top);
        return QPoint(-1, -1);
    };
    const auto label = [&](const QString &name) {
        for (const TKVColumnLabel &l : c.Labels)
            if (l.Name == name)
                return l;
        return TKVColumnLabel{};
    };
    // The logger's parts stand 24 pixels apart: 10, 34, 58. The two sensor rows checked below, 130
    // and 154, keep the same step.
    EXPECT_EQ(image("IMAGE_PDL_LOGGER_1"), QPoint(50, 10));
    EXPECT_EQ(image("IMAGE_PDL_LOGGER_2"), QPoint(50, 34));
    EXPECT_EQ(image("IMAGE_PDL_LOGGER_3"), QPoint(50, 58));
    EXPECT_EQ(image("IMAGE_PDL_SENA_1"), QPoint(50, 130));
    EXPECT_EQ(image("IMAGE_PDL_SENB_1"), QPoint(50, 154));
    EXPECT_EQ(label("TYPE_DL").Text, "PLX10 #31");
    EXPECT_EQ(QPoint(label("NAME_DL").Left, label("NAME_DL").Top), QPoint(154, 10));
    EXPECT_EQ(label("NAME_DL").Text, "Data logger");
    EXPECT_EQ(label("VERSION_DL").Top, 25);
    // Version 1100 is shown in thousandths: 1 before the point, 100 after it.
    EXPECT_EQ(label("VERSION_DL").Text, "V1.100");
    EXPECT_EQ(QPoint(label("NAME_SEN_1").Left, label("NAME_SEN_1").Top), QPoint(154, 130));

    for (bool alarm : {true, false}) {
        SCOPED_TRACE(alarm);
        MakePlexa(t, alarm);
        QWidget tab;
        BuildPlexaValueArea(&tab, t, 1, "DejaVu Sans");
        // A missing widget gives a default QRect, whose left edge is 0.
        const auto at = [&](const QString &name) {
            QWidget *w = tab.findChild<QWidget *>(name);
            return w ? w->geometry() : QRect();
        };
        EXPECT_EQ(at("LABEL_REC_STATUS").topLeft(), QPoint(258, 10));
        EXPECT_EQ(at("LABEL_ERR_STATUS").topLeft(), QPoint(258, 42));
        EXPECT_EQ(at("BEVEL_VAL_0").topLeft(), QPoint(144, 81));
        EXPECT_EQ(at("BEVEL_VAL_0").width(), 660); // also with the alarm option
        // Rows are 48 pixels high: 81 + 2 * 48 = 177 is the line below the second row. The values
        // follow the same step, 97 in the first row and 145 in the second.
        EXPECT_EQ(at("BEVEL_VAL_2").topLeft(), QPoint(144, 177));
        EXPECT_EQ(at("PROBE_VAL_1_SEN_1").topLeft(), QPoint(356, 145));
        EXPECT_EQ(at("PROBE_UNIT_0").topLeft(), QPoint(454, 97));
        EXPECT_EQ(at("BUTTON_MODE_0").left(), 537);
        EXPECT_EQ(at("BUTTON_OPTIONS_0").left(), 653);
        // Without the alarm option there is no button, and the 0 is the left edge of the default
        // rectangle from the lookup.
        EXPECT_EQ(at("PROBE_ALARM_SPDBTN_0").left(), alarm ? 769 : 0);
        EXPECT_EQ(tab.findChild<QWidget *>("PROBE_VAL_0_LVL_0"), nullptr);
    }
    // The input shown as depth to water offers the datum, the other the normalisation.
    QWidget tab;
    // The target is as the last pass left it, without the alarm option; the choice between datum
    // and normalisation does not rest on that option.
    BuildPlexaValueArea(&tab, t, 1, "DejaVu Sans");
    EXPECT_EQ(tab.findChild<QPushButton *>("BUTTON_MODE_0")->toolTip(), "Set datum");
    EXPECT_EQ(tab.findChild<QPushButton *>("BUTTON_MODE_1")->toolTip(), "Normalization");
    EXPECT_EQ(tab.findChild<QLabel *>("PROBE_MODE_0_SEN_1")->text(), "Datum");
    EXPECT_EQ(PlexaSecondMode(*t.SEN[0]), 2);
    EXPECT_EQ(PlexaSecondMode(*t.SEN[1]), 1);
}

TEST(ProbeGraphEditDlg, ShowsAndTakesTheElement) {
    English en;
    TKVTarget t;
    MakeLevelProbe(t);
    TGraphEditDlgForm d;
    // The dialog only borrows the sensor; the target keeps it, so the target must outlive its use
    // here.
    d.Sensor = t.SEN[0].get();
    // Unit 36, the colour, line width 3, point style 4 and the options. In the options 0x01 draws
    // lines, 0x02 is the visibility and 0x04 the big symbol.
    d.Data = {0, 0, 36, 0xFF0000, 3, 4, 0x07};
    d.FormShow();
    EXPECT_EQ(d.ColorPicker->SelectionColor(), TColor(0xFF0000));
    EXPECT_EQ(d.ComboBoxWidth->currentIndex(), 3);
    // Style numbers count from 1 and the buttons from 0, so style 4 is Dots[3]. The line width is
    // the list index itself.
    EXPECT_TRUE(d.Dots[3]->isChecked());
    EXPECT_TRUE(d.CheckBoxLines->isChecked());
    EXPECT_TRUE(d.CheckBoxBigSym->isChecked());
    EXPECT_TRUE(d.ComboBoxPBUnit->isEnabled());
    EXPECT_EQ(d.ComboBoxPBUnit->currentText(), "m");
    EXPECT_FALSE(d.CheckBoxAsDefault->isChecked());
    EXPECT_EQ(d.LabelSensor->text(), "Level");

    // The pixel style always draws lines; the visibility bit stays.
    d.Dots[0]->setChecked(true);
    d.CheckBoxLines->setChecked(false);
    d.CheckBoxBigSym->setChecked(false);
    d.ComboBoxWidth->setCurrentIndex(6);
    d.TakeData();
    EXPECT_EQ(d.Data.iDotID, 1);
    // The lines box is off, yet 0x01 is set because style 1 forces it. With the kept 0x02 that
    // makes 0x03, and 0x04 is gone with its box.
    EXPECT_EQ(d.Data.iOptions, 0x03);
    EXPECT_EQ(d.Data.iLineID, 6);
    d.Dots[8]->setChecked(true);
    d.TakeData();
    EXPECT_EQ(d.Data.iDotID, 9);
    // With style 9 the cleared lines box counts, so only the visibility bit is left.
    EXPECT_EQ(d.Data.iOptions, 0x02);

    // A point style outside 1..10 shows as the first; an analog input keeps its unit.
    MakePlexa(t, false);
    // MakePlexa has refilled the target, so the borrowed pointer is taken anew before FormShow
    // reads the sensor.
    d.Sensor = t.SEN[1].get();
    d.Data = {1, 0, 160, 0x008000, 1, 0, 0x03};
    d.FormShow();
    EXPECT_TRUE(d.Dots[0]->isChecked());
    EXPECT_FALSE(d.ComboBoxPBUnit->isEnabled());
    EXPECT_EQ(d.ComboBoxPBUnit->count(), 0);
    // The unit list is empty here, so TakeData has no selection to take over and must leave unit
    // 160 as it was.
    d.TakeData();
    EXPECT_EQ(d.Data.iUnitID, 160);
}
