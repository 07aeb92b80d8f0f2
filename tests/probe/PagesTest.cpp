// Texts of the status labels, the recording page and the measurement-point
// page, from the device image.

#include "base/KVDecl_MDLV2.h"
#include "device/KVSensor.h"
#include "device/KVTarget.h"
#include "programs/probe/Draw.h"

#include "base/KVValue.h"

#include <gtest/gtest.h>

using namespace Probe;

namespace {
// Expected colours are compared exactly, component by component, so the half-strength 0x80 in
// green and teal matters: a full 0xFF green would not match.
const QColor kRed(0xFF, 0, 0), kGreen(0, 0x80, 0), kBlue(0, 0, 0xFF), kTeal(0, 0x80, 0x80);
}

// Each row fills a target and compares the three labels that come back. Neighbouring rows pin down
// precedence: type 6 turns the flag text into the recording refusal whatever the flags say, and
// error bit 0x10 replaces "No data read" with "Probe changed". The last row has no main data
// either, but with flag bit 0x01 clear there is nothing to read and the error text stays empty.
TEST(ProbeStatusDisplay, LabelsByTypeStatusFlagsAndFiles) {
    const struct {
        const char *name;
        uint8_t type, status, err, flags;
        int sensors;
        bool mainReady;
        TLabelText rec, flag, err_;
    } cases[] = {
        {"interface module",
         6,
         4,
         0,
         1,
         2,
         true,
         {"Interface module", kBlue},
         {"(no recording possible!)", kRed},
         {"Current measured value", kGreen}},
        {"interface module without sensors",
         6,
         0,
         0,
         0,
         0,
         true,
         {"Interface module", kBlue},
         {"(no recording possible!)", kRed},
         {"no sensors", kRed}},
        {"new interval",
         3,
         4,
         0,
         1,
         2,
         true,
         {"Start with new measurement interval", kBlue},
         {"contains data", Qt::black},
         {"", kRed}},
        {"data never read", 3, 5, 0, 1, 2, false, {"", kGreen}, {"contains data", Qt::black}, {"No data read", kRed}},
        {"probe changed", 3, 5, 0x10, 1, 2, false, {"", kGreen}, {"contains data", Qt::black}, {"Probe changed", kRed}},
        {"fault", 3, 6, 0x01, 0, 2, true, {"", kRed}, {"contains no data", Qt::black}, {"Fault", kRed}},
        {"no data, nothing to read", 3, 0, 0, 0, 2, false, {"", kTeal}, {"contains no data", Qt::black}, {"", kRed}},
    };
    for (const auto &c : cases) {
        SCOPED_TRACE(c.name);
        // A new target for each row keeps one case's type, status and flags from leaking into the
        // next.
        TKVTarget t;
        t.MAIN.iTypeID = c.type;
        t.STATUS.iRecStatus = c.status;
        t.STATUS.iErrStatus = c.err;
        t.STATUS.iFlags = c.flags;
        t.iNumOfSen = uint16_t(c.sensors);
        const TStatusTexts s = StatusDisplayTexts(t, c.mainReady);
        // An empty expected status text stands for the status's own text.
        const QString rec = c.rec.Text.isEmpty() ? RecStatusToText(c.status) : c.rec.Text;
        EXPECT_EQ(s.Rec.Text, rec);
        EXPECT_EQ(s.Rec.Color, c.rec.Color);
        EXPECT_EQ(s.Flag, c.flag);
        EXPECT_EQ(s.Err, c.err_);
    }
    // Colours are also checked for codes the rows leave out; 200 stands for a code without a
    // colour of its own and gives red.
    EXPECT_EQ(RecStatusColor(7), QColor(0x80, 0x80, 0x80));
    EXPECT_EQ(RecStatusColor(1), QColor(0xFF, 0x80, 0x00));
    EXPECT_EQ(RecStatusColor(2), QColor(Qt::black));
    EXPECT_EQ(RecStatusColor(200), kRed);
}

// One target is changed step by step, so later checks rely on values set earlier: the times 100
// and 160 and the count 7 are set once and read again in the loop.
TEST(ProbeRecordPage, MemoryCountsTimesAndControlTime) {
    TKVTarget t;
    t.STATUS.iRecStatus = 1;
    EXPECT_TRUE(RecordPageTexts(t).MemType.isEmpty()); // no recording yet: nothing shown

    t.STATUS.iRecStatus = 5;
    t.READ.iOptions = 0x01; // ring memory
    t.READ.iNumOfRec = 1440;
    t.READ.iFreeOfRec = 30000;
    t.READ.iRecCount = 7;
    t.Time.iFirst = 100;
    t.Time.iLast = 160;
    TRecordPageTexts r = RecordPageTexts(t);
    EXPECT_EQ(r.MemType, "Ring buffer");
    EXPECT_EQ(r.Free, "Ring buffer size");
    EXPECT_EQ(r.NumOfRec, "1440");
    EXPECT_EQ(r.FreeOfRec, "30000");
    EXPECT_TRUE(r.TimeFirst.isEmpty()) << "no data flag, no times";
    EXPECT_EQ(r.V7x, "YES");
    EXPECT_TRUE(r.ControlTime.isEmpty()) << "no next control time";

    // Bit 0x01 is the data flag; with it set, the first and last times that were blank above
    // appear.
    t.STATUS.iFlags = 0x01;
    // This assignment replaces the options, so the ring bit 0x01 is cleared and the memory type
    // changes to "Standard".
    t.READ.iOptions = 0x04; // UTC, standard memory
    t.Time.iNext = 200;
    // The next control time is 200 in all rows, so only status and active control choose the text.
    // Active 255 gives "not defined", statuses 6 and 7 wait for the start, and status 5 with
    // control 0 shows the time itself, marked by a null text.
    const struct {
        uint8_t status;
        uint16_t active;
        const char *control;
    } controls[] = {{5, 255, "not defined"}, {6, 0, "after start .."}, {7, 0, "after start .."}, {5, 0, nullptr}};
    for (const auto &c : controls) {
        SCOPED_TRACE(int(c.status));
        t.STATUS.iRecStatus = c.status;
        t.READ.iActiveCtrl = c.active;
        r = RecordPageTexts(t);
        EXPECT_EQ(r.MemType, "Standard");
        EXPECT_EQ(r.Free, "maximum still free");
        // The second argument selects UTC and is true because option 0x04 is set.
        EXPECT_EQ(r.TimeFirst, DevTimeText(100, true));
        EXPECT_EQ(r.TimeLast, DevTimeText(160, true));
        EXPECT_EQ(r.RecIndex, "7");
        EXPECT_EQ(r.V7x, "NO");
        EXPECT_EQ(r.ControlTime, c.control ? QString::fromLatin1(c.control) : DevTimeText(200, true));
    }
}

TEST(ProbeLocationPage, HeightsDensityAngleAndPlexa) {
    TKVTarget t;
    t.STATUS.iRecStatus = 1;
    EXPECT_TRUE(LocationPageTexts(t).MPName.isEmpty());

    t.STATUS.iRecStatus = 4;
    t.READ.sName = QStringLiteral("Rec A");
    t.READ.INFO.sTSName = QStringLiteral("Field");
    t.READ.INFO.sMPName = QStringLiteral("Well 7");
    t.READ.INFO.iGOK = 1234; // not defined though not 0
    // Unit 0 makes the height undefined, whatever number is stored beside it.
    t.READ.INFO.iGOKUnit = 0;
    t.READ.INFO.iROK = 121300; // mm, entered in cm
    t.READ.INFO.iROKUnit = 34;
    // The stored number is in millimetres (unit 33) although unit 34 records centimetres as the
    // entry unit; converting with 34 would make the height ten times too large. 121300 mm shows as
    // 121.30 m.
    t.READ.INFO.dROKInBaseUnit = ValToBaseUnit(33, 121300);
    // Density is held in thousandths: 999800 shows as 999.80.
    t.READ.INFO.iMediaDensity = 999800;
    t.READ.INFO.iAngle = 0;
    TLocationPageTexts l = LocationPageTexts(t);
    EXPECT_EQ(l.RecName, "Rec A");
    EXPECT_EQ(l.TSName, "Field");
    EXPECT_EQ(l.MPName, "Well 7");
    EXPECT_EQ(l.GOK, "not defined");
    EXPECT_EQ(l.ROK, "121.30 m");
    EXPECT_EQ(l.MPDensity, "999.80 kg/m3");
    EXPECT_EQ(l.MPAngle, (TLabelText{"0.00 degrees", Qt::black}));
    EXPECT_EQ(l.IsTOCDefined, "not defined");
    EXPECT_TRUE(l.ShowTOC);

    // The angle is held in hundredths of a degree, so 1250 shows as 12.50; a tilt other than zero
    // turns the label red.
    t.READ.INFO.iAngle = 1250;
    EXPECT_EQ(LocationPageTexts(t).MPAngle, (TLabelText{"12.50 degrees", kRed}));

    // A height the probe answered in tenths of a millimetre (unit 32) shows
    // in metres too, not as its raw value read as millimetres.
    t.READ.INFO.iROK = 31201;
    t.READ.INFO.iROKUnit = 32;
    // The base value has to be recomputed together with the number and its unit. 31201 tenths of a
    // millimetre are 3.1201 m, shown as 3.12 m; read as millimetres they would give 31.20 m.
    t.READ.INFO.dROKInBaseUnit = ValToBaseUnit(32, 31201);
    EXPECT_EQ(LocationPageTexts(t).ROK, "3.12 m");

    // Density and angle keep their earlier values, so the dashes come from the device type alone,
    // while the measurement point's name still shows.
    t.MAIN.iTypeID = 57; // Plexa
    l = LocationPageTexts(t);
    EXPECT_EQ(l.IsTOCDefined, "-");
    EXPECT_EQ(l.MPDensity, "-");
    EXPECT_EQ(l.MPAngle.Text, "-");
    EXPECT_FALSE(l.ShowTOC);
    EXPECT_EQ(l.MPName, "Well 7");
}

// An enabled limit decides first: with the high limit on, status 0x10 still gives glyph 0. With
// both limits off, 0x10 or 0x20 reports a triggered alarm, while the low four bits (0x0F) count
// for nothing.
TEST(ProbePage, AlarmButtonHintByLimitsAndStatus) {
    const struct {
        bool low, high;
        uint8_t status;
        int glyph;
        const char *hint;
    } cases[] = {
        {false, false, 0, 3, "Alarm function not active"},
        {true, false, 0, 0, "Alarm function active"},
        {false, true, 0x10, 0, "Alarm function active"},
        {false, false, 0x10, 1, "Limit exceeded/undershot, alarm triggered"},
        {false, false, 0x20, 1, "Limit exceeded/undershot, alarm triggered"},
        {false, false, 0x0F, 3, "Alarm function not active"},
    };
    for (const auto &c : cases) {
        SCOPED_TRACE(c.hint);
        TSensorAlarmSet a;
        a.bIsLowEnabled = c.low;
        a.bIsHighEnabled = c.high;
        a.Status = c.status;
        const TAlarmButtonState b = AlarmButtonState(a);
        EXPECT_EQ(b.Glyph, c.glyph);
        EXPECT_EQ(b.Hint, c.hint);
    }
}
