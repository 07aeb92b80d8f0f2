// The value panels of a probe's page judge the reading they show, whatever
// the sensor converted before it (a record of the table, an earlier reading).

#include "device/KVTarget.h"
#include "views/KVProbePage.h"

#include <gtest/gtest.h>

namespace {

// One 4-20 mA analog input over 60000 digits (0..20 mA): below 2 mA the
// loop is broken.
void MakeCurrentInput(TKVTarget &t) {
    t.Clear();
    t.InsertSenPrb(20, 225, 153, 2, 4, 0, 0, 0, 0, 60000, 4, 20, false);
    t.SEN[0]->READ.OUTPUT.SetDefaults(t.SEN[0]->iSensorID);
    t.bValueRead = true;
}

} // namespace

TEST(ProbePageText, AReadingIsJudgedByItselfNotByTheSensorsLastConversion) {
    TKVTarget t;
    MakeCurrentInput(t);
    TSensor &s = *t.SEN[0];

    s.iValueDig = 0; // no current: the loop is broken
    EXPECT_EQ(ProbePage::SensorValueText(t, 0, 0), "ERROR");

    // The next reading is 10.2 mA: it shows its value, though the sensor's
    // last conversion was of the broken loop.
    s.iValueDig = 30704;
    const QString text = ProbePage::SensorValueText(t, 0, 0);
    EXPECT_NE(text, "ERROR");
    EXPECT_FALSE(text.isEmpty());

    // And a broken loop after a good conversion reads ERROR again.
    s.DigitValToSensorVal(30704);
    s.iValueDig = 100;
    EXPECT_EQ(ProbePage::SensorValueText(t, 0, 0), "ERROR");
    s.iValueDig = 65535; // no value at all
    EXPECT_EQ(ProbePage::SensorValueText(t, 0, 0), "ERROR");
}
