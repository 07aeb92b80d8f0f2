/*
 * Checks the conversion between UTC and local time against fixed instants in named zones. Each
 * test first puts a TimeZoneScope in place, since the zone is a setting of the whole process, and
 * the scope restores the old one at the end. Results are compared as text, to the second.
 */
#include "base/KVTimeZone.h"
#include "platform/KVFormat.h"

#include <gtest/gtest.h>

#include <cstdlib>
#include <ctime>

namespace {

// Switches the process to a named time zone for one test.
class TimeZoneScope {
public:
    explicit TimeZoneScope(const char *zone) {
        const char *old = std::getenv("TZ");
        hadOld_ = old != nullptr;
        if (old)
            old_ = old;
        // Comes after the copy into old_, because setenv may invalidate the pointer that getenv
        // returned.
        setenv("TZ", zone, 1);
        tzset();
    }
    // A variable that was unset is removed again, not set to an empty text, which would be a
    // different setting.
    ~TimeZoneScope() {
        if (hadOld_)
            setenv("TZ", old_.c_str(), 1);
        else
            unsetenv("TZ");
        tzset();
    }

private:
    bool hadOld_ = false;
    std::string old_;
};

QString Text(TDateTime v) { return kvplatform::FormatDateTime("yyyy-mm-dd hh:nn:ss", v); }

} // namespace

// One second across the spring change moves local time from 01:59:59 to 03:00:00.
TEST(TimeZone, EachInstantGetsItsOwnOffset) {
    TimeZoneScope tz("Europe/Berlin");
    const TDateTime winter = kvplatform::EncodeDateTime(2020, 1, 15, 12, 0, 0);
    const TDateTime summer = kvplatform::EncodeDateTime(2020, 7, 15, 12, 0, 0);
    EXPECT_EQ(UTCOffsetSecondsAt(winter), 3600);
    EXPECT_EQ(UTCOffsetSecondsAt(summer), 7200);
    EXPECT_EQ(Text(UTCToLocalDateTime(winter)), "2020-01-15 13:00:00");
    EXPECT_EQ(Text(UTCToLocalDateTime(summer)), "2020-07-15 14:00:00");
    // Either side of the spring change (2020-03-29 01:00 UTC).
    EXPECT_EQ(Text(UTCToLocalDateTime(kvplatform::EncodeDateTime(2020, 3, 29, 0, 59, 59))), "2020-03-29 01:59:59");
    EXPECT_EQ(Text(UTCToLocalDateTime(kvplatform::EncodeDateTime(2020, 3, 29, 1, 0, 0))), "2020-03-29 03:00:00");
}

// 02:30 is also 01:30 UTC, after the clocks go back; the earlier instant is expected.
TEST(TimeZone, LocalToUTCIsTheInverseAndTakesTheEarlierOfTwoInstants) {
    TimeZoneScope tz("Europe/Berlin");
    const TDateTime summerLocal = kvplatform::EncodeDateTime(2020, 7, 15, 14, 0, 0);
    EXPECT_EQ(Text(LocalToUTCDateTime(summerLocal)), "2020-07-15 12:00:00");
    // 02:30 on 2020-10-25 happens twice: first at 00:30 UTC.
    EXPECT_EQ(Text(LocalToUTCDateTime(kvplatform::EncodeDateTime(2020, 10, 25, 2, 30, 0))), "2020-10-25 00:30:00");
}

TEST(TimeZone, HalfHourZones) {
    TimeZoneScope tz("Asia/Kolkata");
    EXPECT_EQ(UTCOffsetSecondsAt(kvplatform::EncodeDateTime(2021, 5, 1)), 5 * 3600 + 1800);
}
