/*
 * Checks number and date formatting against tables of exact strings. The number functions write
 * into a char buffer and return a length, from which the tests build the string they compare. Date
 * tests encode a moment as a double and format it either directly or through a decoded value and a
 * prepared format. Fixed rounding is also compared, over a wide sweep of values, with a second
 * calculation done on decimal strings. Calls that pass no separator depend on shared format
 * settings, so a test that changes them has to put them back.
 */
#include "platform/KVCodePage.h"
#include "platform/KVFormat.h"

#include <gtest/gtest.h>

#include <charconv>
#include <cmath>

using namespace kvplatform;

namespace {

// Starts from the invariant settings and overrides what differs. The "/" in ShortDateFormat is a
// placeholder for DateSeparator, so 12 March 2024 comes out as 12.03.2024, without slashes.
TFormatSettings German() {
    TFormatSettings s = TFormatSettings::Invariant();
    s.DecimalSeparator = QLatin1Char(',');
    s.DateSeparator = QLatin1Char('.');
    s.ShortDateFormat = QStringLiteral("dd/mm/yyyy");
    s.LongTimeFormat = QStringLiteral("hh:nn:ss");
    s.ShortTimeFormat = QStringLiteral("hh:nn");
    return s;
}

// precision limits the significant digits of the whole number, digits sets the decimals, and the
// limit that cuts first decides the rounding. 123456789.123 with 10 and 2 has nine integer digits,
// so one decimal survives and a zero fills the second place: 123456789.10.
struct FixedCase {
    double value;
    int precision;
    int digits;
    const char *expected;
};

TEST(FormatFixed, RoundsOnceAtSignificantDigitsOrDecimals) {
    const FixedCase cases[] = {
        {1.23, 10, 2, "1.23"},
        {12.4, 10, 2, "12.40"},
        {3.456, 10, 2, "3.46"},
        {12.3456, 10, 3, "12.346"},
        {1.5, 10, 3, "1.500"},
        {0.125, 10, 2, "0.13"}, // exact half: away from zero
        {-0.125, 10, 2, "-0.13"},
        {2.675, 10, 2, "2.67"}, // stored just below the half
        {1.005, 10, 2, "1.00"},
        {0.5, 10, 0, "1"},
        {1.5, 10, 0, "2"},
        {2.5, 10, 0, "3"},
        {-0.001, 10, 2, "0.00"}, // rounds to zero: no minus sign
        {0.0, 10, 2, "0.00"},
        {-0.0, 10, 0, "0"},
        {999.996, 10, 2, "1000.00"}, // carry into a new digit
        {9.9999, 10, 3, "10.000"},
        {1234567.891, 10, 2, "1234567.89"},
        {12345678.91, 10, 2, "12345678.91"},
        {12345678.916, 10, 2, "12345678.92"}, // 10 significant digits
        {123456789.123, 10, 2, "123456789.10"},
        {1234567890.6, 10, 0, "1234567891"},
        {12345678901.0, 10, 0, "1.23456789E10"}, // integer part beyond precision
        {0.000123, 10, 6, "0.000123"},
        {0.0001234, 10, 2, "0.00"},
        {100.0, 12, 0, "100"},
        {1.0 / 3.0, 12, 4, "0.3333"},
        {2.0 / 3.0, 4, 6, "0.666700"}, // precision cuts before digits
        {-12.5, 10, 1, "-12.5"},
        {1e300, 10, 2, "1E300"},
    };
    for (const auto &c : cases) {
        char buf[kFormatBufferSize];
        const int n = FloatToFixedChars(buf, c.value, c.precision, c.digits, '.');
        EXPECT_EQ(std::string(buf, size_t(n)), c.expected) << c.value << " p" << c.precision << " d" << c.digits;
    }
}

TEST(FormatFixed, SeparatorAndNonFiniteValues) {
    EXPECT_EQ(FloatToStrFixed(3.25, 10, 2, QLatin1Char(',')), QStringLiteral("3,25"));
    EXPECT_EQ(FloatToStrFixed(3.0, 10, 0, QLatin1Char(',')), QStringLiteral("3"));
    EXPECT_EQ(FloatToStrFixed(std::nan(""), 10, 2, QLatin1Char('.')), QStringLiteral("NAN"));
    EXPECT_EQ(FloatToStrFixed(-HUGE_VAL, 10, 2, QLatin1Char('.')), QStringLiteral("-INF"));
    // From here on the overloads without a separator argument write a comma.
    SetFormatSettings(German());
    EXPECT_EQ(FloatToStrFixed(0.5, 10, 1), QStringLiteral("0,5"));
    EXPECT_EQ(FormatFloat2(2.15, 2), QStringLiteral("2,15"));
    // The settings outlive this test. Without this reset, later tests that rely on the point would
    // see the comma.
    SetFormatSettings(TFormatSettings::Invariant());
    EXPECT_EQ(FloatToStrFixed(0.5, 10, 1), QStringLiteral("0.5"));
}

TEST(FormatGeneral, FifteenDigitsAndScientificLimits) {
    // Up to 15 integer digits are written out; the 16-digit 1234567890123456 is rounded to 15
    // digits and gets an exponent. Small values change over just below 0.00001. The sum 0.1 + 0.2
    // is stored slightly above 0.3, which 15 digits no longer show.
    const struct {
        double value;
        const char *expected;
    } cases[] = {
        {0.5, "0.5"},
        {12.5, "12.5"},
        {1e20, "1E20"},
        {-1e20, "-1E20"},
        {1.5e-7, "1.5E-7"},
        {0.00001, "0.00001"},
        {0.0000099, "9.9E-6"},
        {0.0, "0"},
        {100.0, "100"},
        {123456789012345.0, "123456789012345"},
        {1234567890123456.0, "1.23456789012346E15"},
        {0.1 + 0.2, "0.3"},
        {-3.75, "-3.75"},
        {1.0 / 3.0, "0.333333333333333"},
    };
    for (const auto &c : cases) {
        char buf[kFormatBufferSize];
        const int n = FloatToGeneralChars(buf, c.value, 15, '.');
        EXPECT_EQ(std::string(buf, size_t(n)), c.expected) << c.value;
    }
}

TEST(FormatDateTime, FormatLetters) {
    const TFormatSettings s = German();
    // 2024-03-12 (a Tuesday) 10:15:07.045
    const double t = EncodeDateTime(2024, 3, 12, 10, 15, 7, 45);
    // 2024-03-02 14:05:09.000
    const double pm = EncodeDateTime(2024, 3, 2, 14, 5, 9);
    // In "hh:mm:mm" the first mm follows the hour and gives minute 15, the second gives month 03.
    // An am/pm mark changes the hour written before it, so 14 becomes 02. "c" leaves out the time
    // at midnight, and an empty format acts like "c". Day 0 is 30.12.1899, so 1.25 lies one day
    // and six hours later.
    const struct {
        const char *format;
        double value;
        const char *expected;
    } cases[] = {
        {"dd.mm.yy", t, "12.03.24"},
        {"hh:nn:ss", t, "10:15:07"},
        {"dd.mm.yy hh:nn:ss", t, "12.03.24 10:15:07"},
        {"dd.mm.yyyy, hh:mm:ss", t, "12.03.2024, 10:15:07"}, // mm after hh is minutes
        {"hh:mm:mm", t, "10:15:03"},                         // only right after the hour
        {"d.m.y", pm, "2.3.24"},
        {"h:n:s", pm, "14:5:9"},
        {"yyyy-mm-dd", t, "2024-03-12"},
        {"ddd dddd", t, "Tue Tuesday"},
        {"mmm mmmm", t, "Mar March"},
        {"zzz|z", t, "045|45"},
        {"hh:nn am/pm", pm, "02:05 pm"},
        {"h AM/PM", t, "10 AM"},
        {"h a/p", pm, "2 p"},
        {"h ampm", pm, "2 PM"},
        {"hh 'hh' \"nn\"", t, "10 hh nn"},
        {"dd/mm/yyyy", t, "12.03.2024"}, // "/" is the date separator
        {"ddddd", t, "12.03.2024"},
        {"c", t, "12.03.2024 10:15:07"},
        {"c", EncodeDateTime(2024, 3, 12), "12.03.2024"},
        {"", t, "12.03.2024 10:15:07"},
        {"t|tt", t, "10:15|10:15:07"},
        {"dd.mm.yyyy", 0.0, "30.12.1899"},
        {"dd.mm.yyyy hh:nn", 1.25, "31.12.1899 06:00"},
        {"dd.mm.yyyy", EncodeDateTime(2000, 2, 29), "29.02.2000"},
        {"[dd]#", t, "[12]#"},
    };
    for (const auto &c : cases)
        EXPECT_EQ(FormatDateTime(QString::fromUtf8(c.format), c.value, s), QString::fromUtf8(c.expected)) << c.format;
}

TEST(FormatDateTime, DecodesToTheNearestMillisecond) {
    // 23:59:59.9996 rounds to the next day, not to 23:59:59 or a 60th second
    const double justBefore = EncodeDateTime(2024, 12, 31) + (86400.0 - 0.0004) / 86400.0;
    // Only 0.4 ms are missing to midnight, so the nearest millisecond is midnight itself and the
    // carry runs through day, month and year.
    EXPECT_EQ(FormatDateTime("dd.mm.yyyy hh:nn:ss", justBefore, German()), QStringLiteral("01.01.2025 00:00:00"));
    const TDecodedDateTime d = DecodeDateTime(EncodeDateTime(1995, 1, 1, 0, 0, 1));
    EXPECT_EQ(d.Year, 1995);
    EXPECT_EQ(d.Second, 1);
    EXPECT_EQ(d.DayOfWeek, 0); // a Sunday
    EXPECT_DOUBLE_EQ(EncodeDateTime(1995, 1, 1), 34700.0);
}

TEST(FormatDateTime, SelfNamingSettingsFormatDoesNotRecurse) {
    TFormatSettings s = German();
    // "ddddd" stands for ShortDateFormat, which here is "ddddd" again. Expansion has to stop at
    // the repeated reference, which then adds no text.
    s.ShortDateFormat = QStringLiteral("ddddd");
    EXPECT_EQ(FormatDateTime("ddddd", 100.0, s), QString());
}

} // namespace

namespace {

// The rule written out on decimal strings: 17 significant digits, then one
// rounding half away from zero at the wanted decimals.
std::string ReferenceFixed(double v, int decimals) {
    char sci[64];
    // Sixteen digits after the point plus one before it make 17. The sign is dropped here and put
    // back at the end. to_chars writes no terminating zero, so the next line adds the one that the
    // loop and atoi need.
    auto r = std::to_chars(sci, sci + sizeof sci, std::fabs(v), std::chars_format::scientific, 16);
    *r.ptr = 0;
    std::string digits;
    const char *p = sci;
    for (; *p && *p != 'e'; ++p)
        if (*p != '.')
            digits += *p;
    // The loop stopped at the "e", so p + 1 is the signed exponent: 12.5 is 1.25e+01 and gives 2,
    // 0.05 is 5e-02 and gives -1.
    const int exp = std::atoi(p + 1) + 1; // digits before the point
    // the number as integer digits scaled by 10^decimals, plus the rest
    const int keep = exp + decimals;
    std::string kept = keep > 0 ? digits.substr(0, std::min<size_t>(size_t(keep), digits.size())) : "";
    while (int(kept.size()) < keep)
        kept += '0';
    // The first dropped digit alone decides. For 0.5 without decimals keep is 0 and that digit is
    // 5, so the result is 1. For 0.05 keep is -1: the value is below a tenth and cannot round up.
    const bool up = keep >= 0 && size_t(keep) < digits.size() && digits[size_t(keep)] >= '5';
    // kept + up as a decimal integer
    std::string n = kept.empty() ? "0" : kept;
    // Trailing nines turn to zeros until a digit can take the carry. If all were nines, a new
    // leading 1 is needed: 999 becomes 1000.
    if (up) {
        int i = int(n.size()) - 1;
        while (i >= 0 && n[size_t(i)] == '9')
            n[size_t(i--)] = '0';
        if (i < 0)
            n.insert(n.begin(), '1');
        else
            n[size_t(i)]++;
    }
    while (n.size() > 1 && n[0] == '0')
        n.erase(n.begin());
    // Leaves at least one digit before the point: 0.05 with two decimals arrives as "5", is filled
    // to "005" and becomes 0.05.
    while (int(n.size()) <= decimals)
        n.insert(n.begin(), '0');
    std::string out = n.substr(0, n.size() - size_t(decimals));
    if (decimals > 0)
        out += "." + n.substr(n.size() - size_t(decimals));
    const bool zero = n.find_first_not_of('0') == std::string::npos;
    return (v < 0 && !zero ? "-" : "") + out;
}

TEST(FormatFixed, QuickPathAgreesWithTheDecimalRule) {
    int checked = 0;
    for (int i = -300000; i <= 300000; i += 7) {
        for (double scale : {0.001, 0.01, 0.0001, 1.0 / 60.0, 0.1}) {
            const double v = i * scale;
            // The largest value is about 30000, so five integer digits and three decimals stay
            // within the precision of 10. That matters because ReferenceFixed knows no precision
            // limit.
            for (int decimals : {0, 1, 2, 3}) {
                char buf[kFormatBufferSize];
                const int n = FloatToFixedChars(buf, v, 10, decimals, '.');
                ASSERT_EQ(std::string(buf, size_t(n)), ReferenceFixed(v, decimals)) << v << " d" << decimals;
                ++checked;
            }
        }
    }
    // The full sweep makes 85715 x 5 x 4 = 1714300 comparisons; the bound notices a loop that was
    // cut short.
    EXPECT_GT(checked, 1000000);
}

} // namespace

namespace {

TEST(FormatDateTime, CodePageBytesMatchTheText) {
    const TFormatSettings s = German();
    const TDecodedDateTime d = DecodeDateTime(EncodeDateTime(2024, 3, 2, 14, 5, 9, 7));
    for (const char *f : {"dd.mm.yy hh:nn:ss", "d.m.yyyy h:n:s.zzz", "\"Tag\" dd 'für' mm", "dddd mmmm am/pm", "c"}) {
        const TKVDateTimeFormat fmt(QString::fromUtf8(f), s);
        QString text;
        fmt.AppendTo(text, d);
        // The leading "x" shows that the bytes are appended and that earlier contents stay.
        QByteArray bytes("x");
        fmt.AppendAnsiTo(bytes, d);
        EXPECT_EQ(bytes, "x" + StringToAnsi(text)) << f;
    }
}

} // namespace
