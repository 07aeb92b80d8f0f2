// Texts of the recording page, the status labels and the alarm sheets of
// the Pellam program, worked out from the device image.

#include "base/KVDecl_MDLV2.h"
#include "base/KVLocalization.h"
#include "base/KVTime.h"
#include "device/KVTarget.h"
#include "programs/pellam/AlarmPage.h"
#include "programs/pellam/RecordPage.h"
#include "views/KVGroundWater.h"
#include "views/KVProbePage.h"
#include "views/KVThresholdView.h"

#include <gtest/gtest.h>

using namespace Pellam;

namespace {

// All times in these tests are offsets from this one value, so an expected text can be rebuilt
// with DevTimeText from the same number and does not depend on the day of the run.
constexpr uint32_t kT0 = 400000000; // a device time in 2007
const QColor kRed(0xFF, 0, 0), kGreen(0, 0x80, 0), kBlue(0, 0, 0xFF), kTeal(0, 0x80, 0x80);

// Switches the global cached language to English for the scope of one test, since the expected
// texts below are English. It has to be a named local: a temporary would run the destructor at
// once and put the language back to unknown before the first text is made.
struct English {
    English() { CachedLanguage = kLangEnglish; }
    ~English() { CachedLanguage = kLangUnknown; }
};

// A Pellam image: level sensor (1/10 mm) and temperature, recording.
void MakePellam(TKVTarget &t) {
    // Starts from an empty target, because the tests rely on the positions that follow: the level
    // sensor becomes SEN[0] and the temperature SEN[1].
    t.Clear();
    t.MAIN.iTypeID = 9;
    t.MAIN.iHW_OPT_1 = 0x21; // ring memory, alarm option
    t.STATUS.iRecStatus = 5;
    // Bit 0x01 is what the status label reports as "contains data"; the record page shows its
    // first record time while it is set and leaves it blank once it is cleared.
    t.STATUS.iFlags = 0x01;
    t.InsertSenPrb(9, 32, 32, 2, 1, 0, 0, 0, 0, 65000, 0, 100000, false);
    t.InsertSenPrb(9, 48, 51, 2, 2, 0, 0, 0, 0, 65000, -5, 50, false);
    // Runs after both inserts, as it indexes the sensors they created and takes the output
    // defaults by the ID that the insert gave each one.
    for (int i = 0; i < 2; ++i) {
        t.SEN[size_t(i)]->READ.OUTPUT.SetDefaults(t.SEN[size_t(i)]->iSensorID);
        t.SEN[size_t(i)]->iValueDig = 30000;
        t.SEN[size_t(i)]->bIsRec = true;
    }
    // Without this flag the digits count as no reading and the value texts come out as "-",
    // whatever iValueDig holds.
    t.bValueRead = true;
    // Comes last because it works on the sensors and their output settings, which must be complete
    // by then.
    t.ConvertSensorPARAMToOUTPUT();
}

// Linear search in which the first label of that name wins. A missing name is reported as a
// failure but does not stop the test, so the caller goes on with an empty string; the report keeps
// a comparison with "" from passing for a label that is absent.
QString Text(const TLabelTexts &texts, const char *name) {
    for (const auto &[n, v] : texts)
        if (n == QLatin1String(name))
            return v;
    ADD_FAILURE() << "no label " << name;
    return QString();
}

} // namespace

// An empty rec text in the table means that the expected text is the one RecStatusToText gives for
// the status, so only status 4 spells out its own. The error column also shows a precedence: with
// the main data not ready the text is "No data read", but error bit 0x10 replaces it by "Probe
// changed".
TEST(PellamStatusLabels, StatusFlagsAndErrorsWithTheirColours) {
    English en;
    const struct {
        const char *name;
        uint8_t status, err, flags;
        int sensors;
        bool mainReady;
        TColoredText rec, flag, error;
    } cases[] = {
        {"new interval",
         4,
         0,
         1,
         2,
         true,
         {"Start with new measurement interval", kBlue},
         {"contains data", Qt::black},
         {"", kRed}},
        {"data never read", 5, 0, 1, 2, false, {"", kGreen}, {"contains data", Qt::black}, {"No data read", kRed}},
        {"probe changed", 5, 0x10, 1, 2, false, {"", kGreen}, {"contains data", Qt::black}, {"Probe changed", kRed}},
        {"fault", 6, 0x01, 0, 2, true, {"", kRed}, {"contains no data", Qt::black}, {"Fault", kRed}},
        {"no sensors", 0, 0, 0, 0, true, {"", kTeal}, {"contains no data", Qt::black}, {"no sensors", kRed}},
        {"stopped", 7, 0, 0, 2, true, {"", QColor(0x80, 0x80, 0x80)}, {"contains no data", Qt::black}, {"", kRed}},
    };
    for (const auto &c : cases) {
        SCOPED_TRACE(c.name);
        // A fresh target per row keeps the flags and error bits of one case out of the next.
        TKVTarget t;
        t.STATUS.iRecStatus = c.status;
        t.STATUS.iErrStatus = c.err;
        t.STATUS.iFlags = c.flags;
        // Sets the bare count; no sensor is inserted behind it. Zero here leads to the "no
        // sensors" error text.
        t.iNumOfSen = uint16_t(c.sensors);
        const TStatusTexts s = StatusTexts(t, c.mainReady);
        EXPECT_EQ(s.Rec.Text, c.rec.Text.isEmpty() ? RecStatusToText(c.status) : c.rec.Text);
        EXPECT_EQ(s.Rec.Color, c.rec.Color);
        EXPECT_EQ(s.Flag, c.flag);
        EXPECT_EQ(s.Err, c.error);
    }
}

// Fills the image once and then changes single fields, so each later block depends on what the
// earlier ones left in t.
TEST(PellamRecordPage, MemoryTimesControlEntryAndMeasuringPoint) {
    English en;
    TKVTarget t;
    MakePellam(t);
    t.READ.iOptions = 0x01; // ring memory, local time
    t.READ.iNumOfRec = 1234;
    t.READ.iFreeOfRec = 500;
    t.Time.iFirst = kT0;
    t.Time.iLast = kT0 + 3600;
    t.Time.iNext = kT0 + 3660;
    t.READ.iNumOfCtrl = 1;
    t.READ.iActiveCtrl = 0;
    t.READ.CTRL[0].iOptions = 1;
    t.READ.CTRL[0].DELTA = 900;
    t.READ.CTRL[0].Start = kT0;
    // The open-end marker in place of a stop time is what turns the control time into "unlimited".
    t.READ.CTRL[0].Stop = kCtrlOpenEnd;
    t.READ.sName = QStringLiteral("WELL7");
    t.READ.INFO.sTSName = QStringLiteral("North");
    t.READ.INFO.sMPName = QStringLiteral("P 12");
    // A unit other than zero marks the ROK height as defined. The GOK unit is left alone, which is
    // why its label reads "not defined" further down.
    t.READ.INFO.iROKUnit = 1;
    t.READ.INFO.dROKInBaseUnit = 1234500; // 123.45 m in 1/10 mm
    TLabelTexts r = RecordPageTexts(t, false);
    EXPECT_EQ(Text(r, "LabelRecFree"), "Ring buffer size");
    EXPECT_EQ(Text(r, "LabelRecNumOfRec"), "1234");
    EXPECT_EQ(Text(r, "LabelRecFreeOfRec"), "500");
    EXPECT_EQ(Text(r, "LabelRecTimeFirst"), DevTimeText(kT0, false));
    EXPECT_EQ(Text(r, "LabelRecTimeLast"), DevTimeText(kT0 + 3600, false));
    EXPECT_EQ(Text(r, "LabelRecNext"), DevTimeText(kT0 + 3660, false));
    EXPECT_EQ(Text(r, "LabelRecUTC"), "System time is local time");
    EXPECT_EQ(Text(r, "LabelRecControl"), SecondsToDurationStr(900));
    EXPECT_EQ(Text(r, "LabelRecControlTime"), "unlimited");
    EXPECT_EQ(Text(r, "LabelRecNameRec"), "WELL7");
    EXPECT_EQ(Text(r, "LabelRecSenMask"), SensorIDToName(32) + "\n" + SensorIDToName(48));
    EXPECT_EQ(Text(r, "LabelTSName"), "North");
    EXPECT_EQ(Text(r, "LabelRecTOC"), "not defined");
    EXPECT_EQ(Text(r, "LabelRecROK"), "123.45 m");
    EXPECT_EQ(Text(r, "LabelRecGOK"), "not defined");
    // The admin sees the interval's seconds.
    EXPECT_EQ(Text(RecordPageTexts(t, true), "LabelRecControl"), SecondsToDurationStr(900) + " [900]");

    // Without data no record times; stopped: the next measurement is not defined.
    t.STATUS.iFlags = 0;
    // Status 7 is the stopped state of the label test. Time.iNext still holds a time, so "not
    // defined" has to come from the status and not from an empty field.
    t.STATUS.iRecStatus = 7;
    // Bit 0x04 stands for UTC, and with bit 0x01 gone the free-memory caption changes from the
    // ring buffer to "maximum still free".
    t.READ.iOptions = 0x04;
    r = RecordPageTexts(t, false);
    EXPECT_EQ(Text(r, "LabelRecTimeFirst"), "");
    EXPECT_EQ(Text(r, "LabelRecFree"), "maximum still free");
    EXPECT_EQ(Text(r, "LabelRecNext"), "not defined");
    EXPECT_EQ(Text(r, "LabelRecUTC"), "System time is UTC");

    // The control entry by its kind; an active index past the entries names none.
    const struct {
        uint8_t kind;
        const char *text;
    } kinds[] = {{2, "Measurement table [T1]"}, {3, "Event: changes > 25 m"}, {4, "manual"}};
    t.READ.CTRL[0].TABLE.Name = QStringLiteral("T1");
    t.READ.CTRL[0].EVENT.DeltaVal = 25;
    // Unit 36 is the metre, so a DeltaVal of 25 reads as "changes > 25 m".
    t.READ.CTRL[0].EVENT.iUnitID = 36;
    for (const auto &k : kinds) {
        t.READ.CTRL[0].iOptions = k.kind;
        // The kind is cast for the failure output, since a uint8_t would be streamed as a
        // character.
        EXPECT_EQ(Text(RecordPageTexts(t, false), "LabelRecControl"), QString::fromUtf8(k.text)) << int(k.kind);
    }
    // iNumOfCtrl is still 1, so index 0 is the one valid entry and 5 lies past the end.
    t.READ.iActiveCtrl = 5;
    EXPECT_EQ(Text(RecordPageTexts(t, false), "LabelRecControl"), "");
    // Below status 2 the probe holds no recording: the page shows nothing.
    t.STATUS.iRecStatus = 1;
    EXPECT_TRUE(RecordPageTexts(t, false).empty());
}

// One TKVGroundWater is filled again and again, as on a live page, so the rows also check that a
// fill replaces what the previous one left.
TEST(PellamRecordPage, WellPictureErrorDryAndFlooded) {
    English en;
    TKVTarget t;
    MakePellam(t);
    TKVGroundWater w;
    const struct {
        const char *name;
        uint16_t digits;
        bool error, inWater;
        QString panel;
    } cases[] = {
        {"error digits", 0xFFF0, true, false, ""},
        {"fallen dry", 4, false, false, "Probe has fallen dry!"},
        {"in water", 30000, false, true, ""},
        {"flooded", 65000, false, true, "Probe is flooded!"},
    };
    for (const auto &c : cases) {
        SCOPED_TRACE(c.name);
        // Reset by hand because the "in water" row leaves true behind, and the "flooded" row would
        // then pass even if the fill never set it.
        w.IsInWater = false;
        t.SEN[0]->iValueDig = c.digits;
        // Half again over 40000 is 60000: the 65000 of the last row lies above it and is reported
        // as flooded, while 30000 lies below and is plain water.
        t.SEN[0]->iDigitsMax = 40000; // a range that the last value passes by half again
        const QString panel = FillGroundWater(w, t, 0);
        EXPECT_EQ(w.IsError, c.error);
        // With error digits there is no level to judge, so the water flag is left unchecked.
        if (!c.error) {
            EXPECT_EQ(w.IsInWater, c.inWater);
        }
        EXPECT_EQ(panel, c.panel);
    }
    // Before the first reading the digits are no reading: no level, and no
    // dry probe either.
    t.bValueRead = false;
    t.SEN[0]->iValueDig = 0;
    // Zero digits are below the 4 that counted as dry above, so an empty panel text shows that the
    // missing reading is tested before the dry limit.
    EXPECT_EQ(FillGroundWater(w, t, 0), "");
    EXPECT_TRUE(w.IsError);
    // The temperature still holds 30000 digits from MakePellam, so the "-" here follows from
    // bValueRead alone.
    EXPECT_EQ(ProbePage::SensorValueText(t, 1, 0), "-");
    EXPECT_EQ(AlarmSheetTexts(t, 1, 2).Value, "-");
    t.bValueRead = true;
    // Index -1 means that there is no level sensor. The reading flag is set again first, so that
    // the index is the only reason for the missing picture.
    FillGroundWater(w, t, -1);
    EXPECT_FALSE(w.ExistPrs);
}

// State 0x10 is the undershot lower limit and 0x20 the exceeded upper one. Release mode 0 is
// manual, 1 waits for iRepTime and 2 waits until the value is back by iRepValue.
TEST(PellamAlarmSheet, StatesReleaseAndActivationByWhatTheProbeHolds) {
    English en;
    TKVTarget t;
    MakePellam(t);
    const struct {
        const char *name;
        uint8_t state, repMode;
        bool lowDefined, lowOn;
        QString low, high, release, release2, next, active, button;
    } cases[] = {
        {"nothing defined", 0, 0, false, false, "", "", "", "", "", "Alarm function not active", "A&ctivate"},
        {"manual release, off", 0, 0, true, false, "", "", "Release by manual activation", "", "",
         "Alarm function not active", "A&ctivate"},
        {"undershot, waiting period", 0x10, 1, true, true, "Lower limit was undershot on " + DevTimeText(kT0, false),
         "", "Automatic release after waiting period", "",
         "Next possible alarm message on " + DevTimeText(kT0 + 600, false), "Alarm function active", "Deac&tivate"},
        {"exceeded, below the limit", 0x20, 2, true, true, "", "Upper limit was exceeded on " + DevTimeText(kT0, false),
         "Automatic release after falling below the limit", " by 0.20 m", "", "Alarm function active", "Deac&tivate"},
    };
    for (const auto &c : cases) {
        SCOPED_TRACE(c.name);
        TSensorAlarmSet &a = t.SEN[0]->READ.ALARM;
        // Clears the whole set first, so a row that leaves a field out does not inherit it from
        // the row before.
        a = TSensorAlarmSet{};
        a.Status = c.state;
        a.StatusTime = kT0;
        a.iRepMode = c.repMode;
        // Set in every row but visible in mode 1 alone, where the next alarm is StatusTime plus
        // this: kT0 + 600.
        a.iRepTime = 600;
        a.iRepValue = 2000; // 0.2 m in 1/10 mm
        a.bIsLowDefined = c.lowDefined;
        a.bIsLowEnabled = c.lowOn;
        t.SEN[0]->READ.OUTPUT.iUnitID = 36; // m
        // Two decimals turn the release value of 0.2 m into " by 0.20 m".
        t.SEN[0]->READ.OUTPUT.iPrec = 2;
        const TAlarmSheetTexts s = AlarmSheetTexts(t, 0, 1);
        // The number in the caption is the third argument, not the sensor index, and the ampersand
        // makes it the tab's shortcut key.
        EXPECT_EQ(s.Caption, "&1-" + SensorIDToName(32));
        EXPECT_EQ(s.LowState, c.low);
        EXPECT_EQ(s.HighState, c.high);
        EXPECT_EQ(s.Release, c.release);
        EXPECT_EQ(s.Release2, c.release2);
        EXPECT_EQ(s.NextAlarm, c.next);
        EXPECT_EQ(s.Active, c.active);
        EXPECT_EQ(s.BtnActivate, c.button);
        // Works across the sensors of the target; the second sensor's alarm set is never touched
        // here, so the result follows the state of the row.
        EXPECT_EQ(AnyAlarmActive(t), c.state != 0);
    }
    EXPECT_EQ(AlarmSheetTexts(t, 1, 2).Caption, "&2-" + SensorIDToName(48));
    // 0xFFF0 is an error code and not a level, so the sheet must show it as text instead of
    // converting it.
    t.SEN[1]->iValueDig = 0xFFF0;
    EXPECT_EQ(AlarmSheetTexts(t, 1, 2).Value, "ERROR");
    // The pulse length of 6000 is passed but does not appear, since mode 1 has no pulse; mode 0
    // prints it.
    EXPECT_EQ(AlarmPortOptionText(1, 6000), "Permanently set during alarm state");
    EXPECT_EQ(AlarmPortOptionText(0, 250), "Pulse with pulse duration 250 ms");
}

// No English guard is needed, as no text is compared. The sensor's output unit is the metre, so
// 10000 and 50000 in 1/10 mm must arrive as 1.0 and 5.0.
TEST(PellamAlarmSheet, ThresholdPictureTakesTheLimitsInTheirMode) {
    TKVTarget t;
    MakePellam(t);
    TSensorAlarmSet &a = t.SEN[0]->READ.ALARM;
    // The lower limit is defined but not switched on, which lets the end of the test tell the two
    // flags apart.
    a.bIsLowDefined = a.bIsHighDefined = a.bIsHighEnabled = true;
    a.iLow = 10000;
    a.iHigh = 50000;
    t.SEN[0]->READ.OUTPUT.iUnitID = 36; // m
    TKVThresholdView v;
    // The view lives across the passes, so a limit left in the field of the previous mode would
    // show up in the sum check at the end of each pass.
    for (uint8_t mode : {0, 2, 4}) {
        SCOPED_TRACE(mode);
        a.iModeID = mode;
        FillThresholdView(v, t, 0);
        // Picks the field that belongs to the mode: 0 the plain limit, 2 the ROK one and 4 the NN
        // one. The GOK field is never picked but is part of the sum, where it must stay zero.
        const double low = mode == 0 ? v.fThrLow : mode == 2 ? v.fThrLowROK : v.fThrLowNN;
        const double high = mode == 0 ? v.fThrHigh : mode == 2 ? v.fThrHighROK : v.fThrHighNN;
        EXPECT_DOUBLE_EQ(low, 1.0);
        EXPECT_DOUBLE_EQ(high, 5.0);
        EXPECT_EQ(v.fThrMode, mode);
        // Limits of another mode from an earlier fill are gone.
        EXPECT_EQ(v.fThrLow + v.fThrLowROK + v.fThrLowGOK + v.fThrLowNN, 1.0);
    }
    EXPECT_TRUE(v.fIsHighEnabled);
    EXPECT_FALSE(v.fIsLowEnabled);
    t.SEN[0]->iValueDig = 0xFFF0;
    FillThresholdView(v, t, 0);
    EXPECT_TRUE(v.fIsError);
    // The well picture is not drawn for the temperature.
    FillThresholdView(v, t, 1);
    // The fill hides the view itself for a sensor that is not the level, so a caller need not
    // check the sensor kind first.
    EXPECT_TRUE(v.isHidden());
}
