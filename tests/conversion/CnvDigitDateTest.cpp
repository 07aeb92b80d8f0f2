// The text engine's own date and time digits against TKVDateTimeFormat:
// every format of numbers and texts gives the same bytes for every record
// time, and formats with names, the 12-hour clock or nested formats are left
// to the format's own rendering.
#include "base/KVTime.h"
#include "base/KVTimeZone.h"
#include "conversion/KVCnvBaseKDL.h"
#include "device/KVTarget.h"
#include "platform/KVFormat.h"

#include <gtest/gtest.h>

#include <string>
#include <vector>

namespace {

using kvplatform::TFormatSettings;

// Record times over the device's range: its first second, around midnight,
// month and leap-day ends, odd seconds, the last second it can hold.
std::vector<uint32_t> RecordTimes() {
    // 86399 is the last second of the first day and 86400 the first of the second, so both sides
    // of a midnight are covered.
    std::vector<uint32_t> t{0, 1, 59, 60, 86399, 86400, 86401, kDevTimeMax - 1, kDevTimeMax};
    for (int y : {1995, 1999, 2000, 2004, 2024, 2038, 2059})
        for (int m : {1, 2, 3, 12})
            for (int d : {1, 28, 29})
                for (int sec : {0, 1, 3599, 43200, 86399}) {
                    // The time of day is added as a fraction of a day: 43200 s is 0.5, noon.
                    const double when = kvplatform::EncodeDateTime(y, m, d) + sec / 86400.0;
                    t.push_back(DateTimeToDevTime(when));
                }
    // The step is 518860799 s, 6005 days and 07:59:59, so the time of day moves too: 03:25:45 is
    // followed by 11:25:44. Stopping one step below the maximum keeps each sample in range and the
    // unsigned sum from wrapping.
    for (uint32_t x = 12345; x < kDevTimeMax - 7919u * 65521u; x += 7919u * 65521u)
        t.push_back(x);
    return t;
}

std::string Expected(const QString &format, const TFormatSettings &s, uint32_t time) {
    std::string out;
    kvplatform::TKVDateTimeFormat(format, s).AppendAnsiTo(out, kvplatform::DecodeDateTime(DevTimeToDateTime(time)));
    return out;
}

// Only the two separators differ from the invariant settings, so the result does not depend on the
// settings of the machine that runs the test.
TFormatSettings German() {
    TFormatSettings s = TFormatSettings::Invariant();
    s.DateSeparator = QLatin1Char('.');
    s.TimeSeparator = QLatin1Char(':');
    return s;
}

// Runs each format under each of the three settings for every record time. The list mixes cases
// that a simple digit writer could get wrong: mm after a day and mm after an hour, upper case,
// quoted text, a quote that is never closed, letters that are no format codes, and text outside
// ASCII.
TEST(CnvDigitDate, NumberFormatsGiveTheRenderersBytes) {
    const QString formats[] = {"dd.mm.yy",
                               "dd.mm.yyyy",
                               "hh:nn:ss",
                               "hh:mm:ss",
                               "d/m/y",
                               "h:n:s",
                               "yyyy-mm-dd",
                               "yyy/m/d",
                               "hh:nn:ss.zzz",
                               "h:n:s.z",
                               "YYYYMMDDHHNNSS",
                               "Mm dD",
                               "'Tag' dd \"x\"",
                               "dd'unclosed",
                               "hh-mm",
                               "dd.mm.yyyy hh:mm:ss",
                               "bxq dd",
                               "ss,mm",
                               QString::fromUtf8("dd \xc3\xa4 mm")};
    TFormatSettings dot = German();
    dot.DateSeparator = QChar(0xB7); // a separator outside ASCII
    const TFormatSettings settings[] = {TFormatSettings::Invariant(), German(), dot};
    const std::vector<uint32_t> times = RecordTimes();
    for (const TFormatSettings &s : settings)
        for (const QString &f : formats) {
            // Parsed once and then used for all times, so Append must leave nothing behind that
            // changes the next result. Ok() has to hold first, because a false result means the
            // format is left to the renderer.
            const KVCnvFmt::TDigitDateFormat digits{kvplatform::TKVDateTimeFormat(f, s)};
            ASSERT_TRUE(digits.Ok()) << f.toStdString();
            for (uint32_t t : times) {
                // Starting with a character already in the string shows that Append adds to the
                // end and does not clear what the caller has written.
                std::string got = "|";
                digits.Append(got, kvplatform::DecodeDateTime(DevTimeToDateTime(t)));
                // ASSERT ends the test at the first difference; with this many combinations one
                // wrong format would otherwise print a message for every time.
                ASSERT_EQ(got, "|" + Expected(f, s, t)) << f.toStdString() << " at " << t;
            }
        }
}

// Ok() must be false for month and day names and for the 12-hour clock, which tells the caller to
// use the renderer. Four d's are a day name and are refused, while the five d's further down stand
// for a whole date format and can be accepted.
TEST(CnvDigitDate, NamesAndClocksAreLeftToTheRenderer) {
    for (const QString &f : {QString(), QString("ddd dd"), QString("dddd"), QString("mmm yy"), QString("hh:nn am/pm"),
                             QString("h a/p"), QString("hh ampm"), QString("c")})
        EXPECT_FALSE(KVCnvFmt::TDigitDateFormat{kvplatform::TKVDateTimeFormat(f, German())}.Ok()) << f.toStdString();
    // The settings' own formats are digits where they hold only numbers,
    // with the bytes the format renders.
    TFormatSettings s = German();
    // ddddd, t and tt stand for the short date, short time and long time format of the settings.
    // Whether they can be written as digits therefore depends on these three strings and not on
    // the letters of the format alone.
    s.ShortDateFormat = "dd/mm/yyyy";
    s.ShortTimeFormat = "hh:nn";
    s.LongTimeFormat = "hh:nn:ss";
    for (const QString &f : {QString("ddddd"), QString("t"), QString("tt")}) {
        const KVCnvFmt::TDigitDateFormat digits{kvplatform::TKVDateTimeFormat(f, s)};
        ASSERT_TRUE(digits.Ok()) << f.toStdString();
        for (uint32_t t : RecordTimes()) {
            std::string got;
            digits.Append(got, kvplatform::DecodeDateTime(DevTimeToDateTime(t)));
            ASSERT_EQ(got, Expected(f, s, t)) << f.toStdString() << " at " << t;
        }
    }
}

// One decoder serves both passes over the times, so whatever it keeps from one record to the next
// is tried going forwards and backwards. A new decoder and target are made for each setting of the
// UTC option.
TEST(CnvDigitDate, RecordTimesDecodeAsTheirDayCount) {
    const std::vector<uint32_t> times = RecordTimes();
    for (bool utc : {false, true}) {
        TKVTarget target;
        // With bit 0x4 set, the expected time is the one converted from UTC to local time; without
        // it the record time is taken as it stands.
        target.READ.iOptions = utc ? 0x4u : 0u;
        KVCnvFmt::TRecordTimeDecoder decoder;
        // in time order and out of it, with marker records among them
        for (int pass = 0; pass < 2; ++pass)
            for (size_t i = 0; i < times.size(); ++i) {
                // The second pass mirrors the index, so the last time comes first and the day
                // count runs down.
                const uint32_t t = pass == 0 ? times[i] : times[times.size() - 1 - i];
                // Every fifth record carries the marker bit. The expected value is computed from t
                // without it, so the decoder has to drop the bit before it works out the date.
                const uint32_t rec = i % 5 == 0 ? t | kRecMarkerBit : t;
                const double when = utc ? DevTimeUTCToLocal(t) : DevTimeToDateTime(t);
                const kvplatform::TDecodedDateTime want = kvplatform::DecodeDateTime(when);
                const kvplatform::TDecodedDateTime got = decoder.Decode(target, rec);
                // Packing the eight fields into vectors compares them in one step, weekday and
                // milliseconds included, and a failure prints both sides in full.
                ASSERT_EQ(std::vector<int>({got.Year, got.Month, got.Day, got.Hour, got.Minute, got.Second, got.MSec,
                                            got.DayOfWeek}),
                          std::vector<int>({want.Year, want.Month, want.Day, want.Hour, want.Minute, want.Second,
                                            want.MSec, want.DayOfWeek}))
                    << "utc " << utc << " time " << t;
            }
    }
}

} // namespace
