/*
 * Checks the conversions between device time, which is seconds since 1995-01-01, and day counts
 * with a fraction for the time of day, and also the text form of packed dates. Expected day counts
 * come from Qt's calendar, so an error in the unit cannot hide in its own test. Values outside the
 * 31-bit range become 0 or the epoch.
 */
#include "base/KVTime.h"

#include <QDateTime>
#include <gtest/gtest.h>

namespace {
// Day count of a calendar moment, computed independently of the unit.
double dayCount(int y, int mo, int d, int h = 0, int mi = 0, int s = 0) {
    // Day 0 is 1899-12-30, which makes 1995-01-01 day 34700.
    const qint64 days = QDate(1899, 12, 30).daysTo(QDate(y, mo, d));
    return double(days) + (h * 3600 + mi * 60 + s) / 86400.0;
}
} // namespace

TEST(Time, DevTimeToDateTimeStartsAt1995AndMapsNonTimesToTheEpoch) {
    EXPECT_DOUBLE_EQ(DevTimeToDateTime(0), dayCount(1995, 1, 1));
    EXPECT_DOUBLE_EQ(DevTimeToDateTime(2147483648u), dayCount(1995, 1, 1));
    EXPECT_DOUBLE_EQ(DevTimeToDateTime(0xFFFFFFFFu), dayCount(1995, 1, 1));
    EXPECT_DOUBLE_EQ(DevTimeToDateTime(86400 + 3661), dayCount(1995, 1, 2, 1, 1, 1));
}

// Half seconds go to the even neighbour: 2.5 gives 2 and 3.5 gives 4. The last valid second is
// 2147483647; one more gives 0.
TEST(Time, DateTimeToDevTimeRoundsHalvesToEvenAndClampsOutsideTheRange) {
    struct Case {
        double value;
        uint32_t dev;
    };
    const Case cases[] = {
        {-1.0, 0},
        {dayCount(1994, 12, 31, 12), 0},
        {dayCount(1995, 1, 1), 0},
        {dayCount(1995, 1, 1, 0, 0, 1), 1},
        {kDevTimeEpochDay + 2.5 / 86400.0, 2},
        {kDevTimeEpochDay + 3.5 / 86400.0, 4},
        {kDevTimeEpochDay + 3.4 / 86400.0, 3},
        {dayCount(2020, 6, 15, 10, 30, 0), 803298600u}, // 9297 days + 10.5 h
        {dayCount(2063, 1, 19, 3, 14, 7), 2147483647u},
        {dayCount(2063, 1, 19, 3, 14, 8), 0},
        // Far beyond the range the low 32 bits would wrap to a small time.
        {kDevTimeEpochDay + 4294967296.0 / 86400.0 + 10.0 / 86400.0, 0},
    };
    for (const auto &c : cases)
        EXPECT_EQ(DateTimeToDevTime(c.value), c.dev) << c.value;
    for (uint32_t t : {0u, 1u, 59u, 86399u, 803298600u, 2147483647u})
        EXPECT_EQ(DateTimeToDevTime(DevTimeToDateTime(t)), t);
}

// For 17167 = 0x430F the low byte is day 15, the next four bits month 3 and the top four year code
// 4. Codes 0 to 7 give 2000 to 2007, 8 and 9 give 1998 and 1999.
TEST(Time, PackedDateUsesTheTwoYearCodeRanges) {
    EXPECT_EQ(PackedDateToStr(17167), "15.03.2004");
    EXPECT_EQ(PackedDateToStr(39937), "01.12.1999");
    EXPECT_EQ(PackedDateToStr(0x0101), "01.01.2000");
    EXPECT_EQ(PackedDateToStr(0x7C1F), "31.12.2007");
    EXPECT_EQ(PackedDateToStr(0x8101), "01.01.1998");
}
