/*
 * Turns floating-point numbers and day-count date-times into text, with separators and names taken
 * from format settings. Numbers go through a quick scaled-integer path where that can decide, and
 * otherwise through a 17-digit decimal form that is rounded digit by digit. A date-time format is
 * compiled once into tokens, and these are then run against a decoded date-time as often as
 * needed, giving either text or encoded bytes. The process-wide settings are built from the system
 * locale on first use unless a caller has set them before.
 */
#include "platform/KVFormat.h"

#include "platform/KVCodePage.h"

#include <algorithm>
#include <charconv>
#include <cmath>
#include <cstring>
#include <optional>

namespace kvplatform {

namespace {

// Digits carried by the decimal form of a number before it is rounded.
constexpr int kSourceDigits = 17;
constexpr qint64 kMSecsPerDay = 86400000;
// Nesting of formats inside formats (ddddd, c, t, tt) is cut off here, so a
// settings format that names itself cannot recurse without end.
constexpr int kMaxFormatNesting = 2;
// General form: values below 10^-5 are written in scientific form.
constexpr int kGeneralMinExponent = -4;

const char *const kEnglishMonths[12] = {"January", "February", "March",     "April",   "May",      "June",
                                        "July",    "August",   "September", "October", "November", "December"};
const char *const kEnglishDays[7] = {"Sunday", "Monday", "Tuesday", "Wednesday", "Thursday", "Friday", "Saturday"};

// The decimal digits of |value| rounded to a position: Digits[0..Count) with
// the decimal point after Exponent digits (0.D x 10^Exponent).
struct TDecimal {
    char Digits[kSourceDigits + 2];
    int Count = 0;
    // 123.45 is held as digits 12345 with Exponent 3, and 0.05 as digit 5 with Exponent -1.
    int Exponent = 0;
    bool Negative = false;
};

// |value| reduced to 17 significant digits; value must be finite and not 0.
TDecimal ToDecimal(double value) {
    TDecimal d;
    d.Negative = std::signbit(value);
    char buf[48];
    auto res = std::to_chars(buf, buf + sizeof buf, std::fabs(value), std::chars_format::scientific, kSourceDigits - 1);
    *res.ptr = '\0';
    // buf: "d.dddddddddddddddde[+-]XX"
    const char *p = buf;
    d.Digits[d.Count++] = *p++;
    if (*p == '.') {
        ++p;
        while (*p >= '0' && *p <= '9')
            d.Digits[d.Count++] = *p++;
    }
    int exp = 0;
    if (*p == 'e') {
        ++p;
        // from_chars accepts a leading minus but not a plus, so the plus is stepped over.
        std::from_chars(*p == '+' ? p + 1 : p, res.ptr, exp);
    }
    // The printed form has one digit before the point and TDecimal has none, so the exponent grows
    // by one: 1.2345e+02 becomes 0.12345 x 10^3.
    d.Exponent = exp + 1;
    // Dropping trailing zeros makes Count end at the last significant digit. WriteGeneral relies
    // on that when it compares Count with Exponent to decide whether a fraction follows.
    while (d.Count > 0 && d.Digits[d.Count - 1] == '0')
        --d.Count;
    return d;
}

// Keeps `keep` significant digits, rounding half away from zero. Count 0
// afterwards means the value rounded to zero.
void RoundDecimal(TDecimal &d, int keep) {
    if (keep >= d.Count)
        return;
    // A negative keep means that the rounding position lies left of a zero before the first digit,
    // so the value is below half a unit. 0.0001 at two decimals has Exponent -3 and gives keep -1.
    if (keep < 0) {
        d.Count = 0;
        return;
    }
    const bool up = d.Digits[keep] >= '5';
    d.Count = keep;
    if (up) {
        // The carry runs left over the nines. 19.96 kept to three digits is 199 with a 6 behind
        // it; the 1 becomes 2 and the nines fall away, leaving digit 2 with Exponent 2, which is
        // 20.
        int i = keep - 1;
        while (i >= 0 && d.Digits[i] == '9')
            --i;
        // Only nines were kept, or nothing at all, so the carry makes a new leading 1 one place
        // higher. 9.996 kept to three digits becomes 10, and 0.6 kept to zero digits becomes 1.
        if (i < 0) {
            d.Digits[0] = '1';
            d.Count = 1;
            d.Exponent += 1;
        } else {
            d.Digits[i] += 1;
            d.Count = i + 1;
        }
    }
    while (d.Count > 0 && d.Digits[d.Count - 1] == '0')
        --d.Count;
}

// Returns the length written and adds no terminating NUL, as the other character writers here do.
// The settings play no part in these texts.
int WriteNonFinite(char *out, double value) {
    const char *text = std::isnan(value) ? "NAN" : (value < 0 ? "-INF" : "INF");
    const int n = int(std::strlen(text));
    std::memcpy(out, text, size_t(n));
    return n;
}

int WriteScientific(char *out, const TDecimal &d, char sep) {
    char *p = out;
    if (d.Negative)
        *p++ = '-';
    *p++ = d.Digits[0];
    if (d.Count > 1) {
        *p++ = sep;
        for (int i = 1; i < d.Count; ++i)
            *p++ = d.Digits[i];
    }
    *p++ = 'E';
    // The end bound assumes that out is the start of a buffer of kFormatBufferSize bytes. Exponent
    // - 1 undoes the shift made in ToDecimal, so 0.1235 x 10^5 is written as 1.235E4.
    auto res = std::to_chars(p, out + kFormatBufferSize, d.Exponent - 1);
    return int(res.ptr - out);
}

// Takes the decimal by value because it rounds it again. With precision 15, 0.00001 has Exponent
// -4 and stays plain, while 0.000009 has Exponent -5 and comes out as 9E-6.
int WriteGeneral(char *out, TDecimal d, int precision, char sep) {
    RoundDecimal(d, precision);
    if (d.Count == 0) {
        out[0] = '0';
        return 1;
    }
    if (d.Exponent > precision || d.Exponent < kGeneralMinExponent)
        return WriteScientific(out, d, sep);
    char *p = out;
    if (d.Negative)
        *p++ = '-';
    if (d.Exponent <= 0) {
        *p++ = '0';
    } else {
        // Positions past the stored digits are the trailing zeros that were stripped: 123000 is
        // held as 123 with Exponent 6, so three zeros are added.
        for (int i = 0; i < d.Exponent; ++i)
            *p++ = i < d.Count ? d.Digits[i] : '0';
    }
    if (d.Count > d.Exponent) {
        *p++ = sep;
        // A negative position stands for a zero between the point and the first digit. 0.00012 has
        // Exponent -3 and gets three such zeros before the 12.
        for (int pos = d.Exponent; pos < d.Count; ++pos)
            *p++ = pos < 0 ? '0' : d.Digits[pos];
    }
    return int(p - out);
}

// A separator outside ASCII does not fit the byte buffer, so a point holds its place;
// FloatToStrGeneral swaps in the real character afterwards.
char SeparatorByte(QChar c) {
    const char16_t u = c.unicode();
    return u > 0 && u < 0x80 ? char(u) : '.';
}

// days since 1970-01-01 <-> civil date (proleptic Gregorian calendar).
void CivilFromDays(qint64 z, int &y, int &m, int &d) {
    // Moves day 0 to 1 March of year 0. With years starting in March the leap day comes last, so
    // month lengths follow one formula. Day 0 of 1970 becomes 719468, which is era 4, year 369 of
    // the era and day 306, and month index 10 then gives 1 January 1970.
    z += 719468;
    // Division truncates towards zero, so negative days are shifted first to get the floor; doe
    // then stays within 0..146096.
    const qint64 era = (z >= 0 ? z : z - 146096) / 146097;
    const qint64 doe = z - era * 146097;
    const qint64 yoe = (doe - doe / 1460 + doe / 36524 - doe / 146096) / 365;
    const qint64 doy = doe - (365 * yoe + yoe / 4 - yoe / 100);
    const qint64 mp = (5 * doy + 2) / 153;
    d = int(doy - (153 * mp + 2) / 5 + 1);
    m = int(mp < 10 ? mp + 3 : mp - 9);
    y = int(yoe + era * 400 + (m <= 2 ? 1 : 0));
}

// Inverse of CivilFromDays, with January and February counted to the previous year. Nothing is
// range-checked: the day is simply added, so 32 January gives the same result as 1 February.
qint64 DaysFromCivil(int y, int m, int d) {
    y -= m <= 2 ? 1 : 0;
    const qint64 era = (y >= 0 ? y : y - 399) / 400;
    const qint64 yoe = y - era * 400;
    const qint64 doy = (153 * (m > 2 ? m - 3 : m + 9) + 2) / 5 + d - 1;
    const qint64 doe = yoe * 365 + yoe / 4 - yoe / 100 + doy;
    return era * 146097 + doe - 719468;
}

constexpr qint64 kDayCountOf1970 = 25569; // 1970-01-01 as a day count

// Width is a minimum: 7 with width 2 gives 07, while a longer number is written in full.
void AppendNumber(QString &out, int value, int width) {
    char buf[16];
    auto res = std::to_chars(buf, buf + sizeof buf, value);
    for (int n = int(res.ptr - buf); n < width; ++n)
        out += QLatin1Char('0');
    out += QLatin1StringView(buf, res.ptr - buf);
}

// Letters of the rest of a format match `word`, ignoring case.
bool MatchesAt(const QString &f, qsizetype i, QLatin1StringView word) {
    if (i + word.size() > f.size())
        return false;
    return QStringView(f).mid(i, word.size()).compare(word, Qt::CaseInsensitive) == 0;
}

// The original rule for the 12-hour clock: from an hour token, look on up to
// the next "a" outside quotes; it is a 12-hour format when that "a" begins
// am/pm, a/p or ampm. Another hour token on the way ends the search.
bool Uses12HourClock(const QString &f, qsizetype from) {
    bool quoted = false;
    for (qsizetype i = from; i < f.size(); ++i) {
        const QChar c = f[i];
        if (c == QLatin1Char('\'') || c == QLatin1Char('"')) {
            quoted = !quoted;
        } else if (!quoted && (c == QLatin1Char('a') || c == QLatin1Char('A'))) {
            // The first unquoted "a" settles the matter, even if an am/pm mark comes later in the
            // format.
            return MatchesAt(f, i, QLatin1StringView("am/pm")) || MatchesAt(f, i, QLatin1StringView("a/p")) ||
                   MatchesAt(f, i, QLatin1StringView("ampm"));
        } else if (!quoted && (c == QLatin1Char('h') || c == QLatin1Char('H'))) {
            // The later hour token makes its own search. In "h:nn - h:nn am/pm" the first hour is
            // therefore on the 24-hour clock and the second on the 12-hour clock.
            return false;
        }
    }
    return false;
}

// Null until the first read or set. Later sets assign into the same object, so a reference
// returned by FormatSettings stays valid and shows the new values.
TFormatSettings *gSettings = nullptr;

QString FromQtFormat(const QString &qt, bool time) {
    // Qt: d M y H h m s AP; ours: d m y h n s am/pm.
    QString r;
    bool quoted = false;
    for (qsizetype i = 0; i < qt.size(); ++i) {
        const QChar c = qt[i];
        // Quote marks are copied along with their content, since Compile reads quoted text too and
        // must not take those letters for tokens.
        if (c == QLatin1Char('\'')) {
            quoted = !quoted;
            r += c;
            continue;
        }
        if (quoted) {
            r += c;
            continue;
        }
        if (c == QLatin1Char('M'))
            r += QLatin1Char('m');
        else if (c == QLatin1Char('m'))
            r += QLatin1Char('n');
        else if (c == QLatin1Char('H'))
            r += QLatin1Char('h');
        else if ((c == QLatin1Char('A') || c == QLatin1Char('a')) && i + 1 < qt.size() &&
                 (qt[i + 1] == QLatin1Char('P') || qt[i + 1] == QLatin1Char('p'))) {
            // "ampm" is the form that prints the AM and PM strings of the settings, and
            // Uses12HourClock recognises it when it looks on from the hour token.
            r += QStringLiteral("ampm");
            ++i;
        } else if (c == QLatin1Char('t') && time)
            continue; // time-zone name: none in our formats
        else
            r += c;
    }
    // A dropped time zone can leave its blank behind: "HH:mm:ss t" turns into "hh:nn:ss " before
    // trimming.
    return r.trimmed();
}

} // namespace

// Fills in only the names; the separators, formats and AM/PM strings keep the defaults that
// TFormatSettings itself declares.
TFormatSettings TFormatSettings::Invariant() {
    TFormatSettings s;
    for (int i = 0; i < 12; ++i) {
        s.LongMonthNames[i] = QString::fromLatin1(kEnglishMonths[i]);
        s.ShortMonthNames[i] = s.LongMonthNames[i].left(3);
    }
    for (int i = 0; i < 7; ++i) {
        s.LongDayNames[i] = QString::fromLatin1(kEnglishDays[i]);
        s.ShortDayNames[i] = s.LongDayNames[i].left(3);
    }
    return s;
}

TFormatSettings TFormatSettings::FromLocale(const QLocale &locale) {
    TFormatSettings s = Invariant();
    const QString dp = locale.decimalPoint();
    // The separator is a single character, so a locale with a longer one keeps the invariant
    // separator.
    if (dp.size() == 1)
        s.DecimalSeparator = dp[0];
    const QString shortDate = FromQtFormat(locale.dateFormat(QLocale::ShortFormat), false);
    // The first character that is neither a letter nor a quote counts as the separator.
    // "dd.mm.yyyy" yields a point and is stored as "dd/mm/yyyy", from which Compile produces the
    // point again.
    for (QChar c : shortDate) {
        if (!c.isLetter() && c != QLatin1Char('\'')) {
            s.DateSeparator = c;
            break;
        }
    }
    const QString longTime = FromQtFormat(locale.timeFormat(QLocale::LongFormat), true);
    for (QChar c : longTime) {
        // Blanks are skipped here, unlike in the date, so that a gap beside the AM/PM mark is not
        // taken for the separator.
        if (!c.isLetter() && c != QLatin1Char('\'') && !c.isSpace()) {
            s.TimeSeparator = c;
            break;
        }
    }
    // Our "/" and ":" stand for the separators, so the stored formats use them.
    auto withTokens = [](QString f, QChar sep, QChar token) {
        if (sep != token)
            f.replace(sep, token);
        return f;
    };
    s.ShortDateFormat = withTokens(shortDate, s.DateSeparator, QLatin1Char('/'));
    s.LongDateFormat = FromQtFormat(locale.dateFormat(QLocale::LongFormat), false);
    s.ShortTimeFormat =
        withTokens(FromQtFormat(locale.timeFormat(QLocale::ShortFormat), true), s.TimeSeparator, QLatin1Char(':'));
    s.LongTimeFormat = withTokens(longTime, s.TimeSeparator, QLatin1Char(':'));
    if (!locale.amText().isEmpty())
        s.TimeAMString = locale.amText();
    if (!locale.pmText().isEmpty())
        s.TimePMString = locale.pmText();
    for (int i = 0; i < 12; ++i) {
        s.LongMonthNames[i] = locale.monthName(i + 1, QLocale::LongFormat);
        s.ShortMonthNames[i] = locale.monthName(i + 1, QLocale::ShortFormat);
    }
    // Index 0 is Sunday, matching the DayOfWeek that DecodeDateTime computes.
    for (int i = 0; i < 7; ++i) {
        const int qtDay = i == 0 ? 7 : i; // Qt: 1 = Monday .. 7 = Sunday
        s.LongDayNames[i] = locale.dayName(qtDay, QLocale::LongFormat);
        s.ShortDayNames[i] = locale.dayName(qtDay, QLocale::ShortFormat);
    }
    return s;
}

const TFormatSettings &FormatSettings() {
    if (!gSettings)
        gSettings = new TFormatSettings(TFormatSettings::FromLocale(QLocale::system()));
    return *gSettings;
}

void SetFormatSettings(const TFormatSettings &settings) {
    if (!gSettings)
        gSettings = new TFormatSettings(settings);
    else
        *gSettings = settings;
}

namespace {

// Indexed by the number of decimals; FastFixed turns away more than 9 before it looks anything up.
constexpr double kPow10[] = {1e0, 1e1, 1e2, 1e3, 1e4, 1e5, 1e6, 1e7, 1e8, 1e9};
// Scaled values up to this are exact integers in a double.
constexpr double kFastLimit = 1e15;
// How near a half the scaled fraction may come before the exact path
// decides (far above the error of one multiplication).
constexpr double kTieGuard = 1e-6;

// The common case of the converters: a few decimals of a value of moderate
// size, far from a rounding tie. Gives exactly what the decimal path gives,
// or -1 when that path must decide.
int FastFixed(char *out, double value, int precision, int digits, char sep) {
    if (digits > 9)
        return -1;
    const double scaled = std::fabs(value) * kPow10[digits];
    if (!(scaled < kFastLimit))
        return -1;
    const double whole = std::floor(scaled);
    const double frac = scaled - whole;
    // 0.125 at two decimals scales to 12.5, a tie, and is left to the decimal path, which rounds
    // it to 0.13.
    if (std::fabs(frac - 0.5) < kTieGuard)
        return -1;
    const uint64_t r = uint64_t(whole) + (frac > 0.5 ? 1 : 0);
    char digitsBuf[24];
    auto res = std::to_chars(digitsBuf, digitsBuf + sizeof digitsBuf, r);
    const int n = int(res.ptr - digitsBuf);
    // More significant digits than the precision allows: rounding happens
    // earlier than at the decimals.
    if (r != 0 && n > precision)
        return -1;
    char *p = out;
    if (r != 0 && value < 0)
        *p++ = '-';
    // Zero or negative when the value is below 1. For 0.05 at two decimals r is 5, n is 1 and
    // intDigits is -1, so "0.", one filling zero and the 5 are written.
    const int intDigits = n - digits;
    if (intDigits <= 0) {
        *p++ = '0';
    } else {
        std::memcpy(p, digitsBuf, size_t(intDigits));
        p += intDigits;
    }
    if (digits > 0) {
        *p++ = sep;
        for (int i = 0; i < -intDigits; ++i)
            *p++ = '0';
        const int from = std::max(intDigits, 0);
        std::memcpy(p, digitsBuf + from, size_t(n - from));
        p += n - from;
    }
    return int(p - out);
}

} // namespace

// Out must hold kFormatBufferSize bytes. Precision and digits are clamped rather than refused, so
// a precision of 0 works as 1.
int FloatToFixedChars(char *out, double value, int precision, int digits, char decimalSeparator) {
    if (!std::isfinite(value))
        return WriteNonFinite(out, value);
    precision = std::clamp(precision, 1, kMaxFormatPrecision);
    digits = std::clamp(digits, 0, kMaxFormatDigits);
    if (const int n = FastFixed(out, value, precision, digits, decimalSeparator); n >= 0)
        return n;
    TDecimal d;
    if (value != 0.0) {
        d = ToDecimal(value);
        // Exponent + digits is the count of significant digits down to the last decimal, and
        // precision may cut it shorter. 12.345 at two decimals keeps 2 + 2 = 4 digits.
        RoundDecimal(d, std::min(precision, d.Exponent + digits));
    }
    // A value rounded away to nothing loses its sign, so -0.001 at two decimals reads 0.00.
    if (d.Count == 0) {
        char *p = out;
        *p++ = '0';
        if (digits > 0) {
            *p++ = decimalSeparator;
            std::memset(p, '0', size_t(digits));
            p += digits;
        }
        return int(p - out);
    }
    // The whole part has more digits than precision allows, so the fixed form is given up.
    // 12345.678 with precision 4 rounds to 1235 with Exponent 5 and is written as 1.235E4,
    // whatever digits says.
    if (d.Exponent > precision)
        return WriteGeneral(out, d, precision, decimalSeparator);
    char *p = out;
    if (d.Negative)
        *p++ = '-';
    if (d.Exponent <= 0) {
        *p++ = '0';
    } else {
        for (int i = 0; i < d.Exponent; ++i)
            *p++ = i < d.Count ? d.Digits[i] : '0';
    }
    if (digits > 0) {
        *p++ = decimalSeparator;
        for (int i = 0; i < digits; ++i) {
            const int pos = d.Exponent + i;
            *p++ = (pos >= 0 && pos < d.Count) ? d.Digits[pos] : '0';
        }
    }
    return int(p - out);
}

QString FloatToStrFixed(double value, int precision, int digits, QChar decimalSeparator) {
    char buf[kFormatBufferSize];
    // Written with a plain point first, because the separator may be a character that does not fit
    // in one byte.
    const int n = FloatToFixedChars(buf, value, precision, digits, '.');
    QString s = QString::fromLatin1(buf, n);
    if (decimalSeparator != QLatin1Char('.'))
        s.replace(QLatin1Char('.'), decimalSeparator);
    return s;
}

QString FloatToStrFixed(double value, int precision, int digits) {
    return FloatToStrFixed(value, precision, digits, FormatSettings().DecimalSeparator);
}

int FloatToGeneralChars(char *out, double value, int precision, char decimalSeparator) {
    if (!std::isfinite(value))
        return WriteNonFinite(out, value);
    // ToDecimal must not be given zero. Negative zero compares equal here and also gives a plain
    // 0.
    if (value == 0.0) {
        out[0] = '0';
        return 1;
    }
    precision = std::clamp(precision, 1, kMaxFormatPrecision);
    return WriteGeneral(out, ToDecimal(value), precision, decimalSeparator);
}

QString FloatToStrGeneral(double value, int precision, QChar decimalSeparator) {
    char buf[kFormatBufferSize];
    const int n = FloatToGeneralChars(buf, value, precision, SeparatorByte(decimalSeparator));
    QString s = QString::fromLatin1(buf, n);
    if (decimalSeparator.unicode() >= 0x80)
        s.replace(QLatin1Char('.'), decimalSeparator);
    return s;
}

// With the highest precision allowed, normally the decimals alone set where rounding happens. The
// separator comes from the current settings.
QString FormatFloat2(double value, int decimals) { return FloatToStrFixed(value, kMaxFormatPrecision, decimals); }

TDecodedDateTime DecodeDateTime(double dateTime) {
    TDecodedDateTime r;
    if (!std::isfinite(dateTime))
        return r;
    // Rounding to whole milliseconds before splitting lets a carry reach the date: a time just
    // short of midnight becomes the next day's 00:00:00 and never shows 60 seconds.
    const double msF = std::nearbyint(dateTime * double(kMSecsPerDay));
    // Beyond year 9999 either way nothing meaningful is left to show.
    constexpr double kLimitMs = 3.0e6 * double(kMSecsPerDay);
    const qint64 ms = qint64(std::clamp(msF, -kLimitMs, kLimitMs));
    const qint64 days = ms / kMSecsPerDay; // towards zero, as the original
    qint64 time = ms % kMSecsPerDay;
    // The fraction counts forward from midnight for negative values too: -1.25 is day -1 at 06:00,
    // that is 29 December 1899, and not an earlier day at 18:00.
    if (time < 0)
        time = -time;
    CivilFromDays(days - kDayCountOf1970, r.Year, r.Month, r.Day);
    r.DayOfWeek = int(((days % 7) + 7 + 6) % 7); // day 0 was a Saturday
    r.Hour = int(time / 3600000);
    r.Minute = int(time / 60000 % 60);
    r.Second = int(time / 1000 % 60);
    r.MSec = int(time % 1000);
    return r;
}

double EncodeDateTime(int year, int month, int day, int hour, int minute, int second, int msec) {
    const double date = double(DaysFromCivil(year, month, day) + kDayCountOf1970);
    const double time =
        double(qint64(hour) * 3600000 + qint64(minute) * 60000 + qint64(second) * 1000 + msec) / double(kMSecsPerDay);
    // Mirrors DecodeDateTime: before day 0 the time is subtracted, so 29 December 1899 at 06:00
    // encodes as -1 - 0.25 = -1.25.
    return date < 0 ? date - time : date + time;
}

TKVDateTimeFormat::TKVDateTimeFormat(const QString &format) : TKVDateTimeFormat(format, FormatSettings()) {}

TKVDateTimeFormat::TKVDateTimeFormat(const QString &format, const TFormatSettings &settings) : fSettings(settings) {
    // An empty format counts as "c", the short date followed by the time when that is not
    // midnight.
    Compile(format.isEmpty() ? QStringLiteral("c") : format, 0, fTokens);
    fNumbersOnly = true;
    // Text is encoded only now, after Compile has finished joining neighbouring pieces. Tokens
    // inside Sub get no bytes, but the token holding them clears fNumbersOnly, so RenderAnsi never
    // looks for them.
    for (Token &t : fTokens) {
        switch (t.Kind) {
        case tkText: t.Ansi = StringToAnsi(t.Text); break;
        case tkYear2:
        case tkYear4:
        case tkMonth:
        case tkDay:
        case tkHour:
        case tkMinute:
        case tkSecond:
        case tkMSec: break;
        default: fNumbersOnly = false; break;
        }
    }
}

void TKVDateTimeFormat::Compile(const QString &f, int depth, std::vector<Token> &out) {
    // Joins literal text to a text token just before it, so a run of plain characters costs a
    // single token.
    auto text = [&out](const QString &t) {
        if (t.isEmpty())
            return;
        if (!out.empty() && out.back().Kind == tkText)
            out.back().Text += t;
        else
            out.push_back(Token{tkText, 1, t, {}, {}, {}});
    };
    auto number = [&out](TokenKind k, int width) { out.push_back(Token{k, uint8_t(width), {}, {}, {}, {}}); };
    auto nested = [&](const QString &sub, std::vector<Token> &into) {
        // The format itself is depth 0 and two levels may open below it; a deeper reference adds
        // nothing to the output.
        if (depth < kMaxFormatNesting)
            Compile(sub, depth + 1, into);
    };

    QChar last; // last letter token, upper case
    qsizetype i = 0;
    while (i < f.size()) {
        const QChar starter = f[i];
        QChar token = starter.toUpper();
        ++i;
        auto count = [&]() {
            int n = 1;
            // Compares with the exact starter, so a change of letter case begins a new token:
            // "MMmm" is two months, not one long name.
            while (i < f.size() && f[i] == starter) {
                ++n;
                ++i;
            }
            return n;
        };
        if (token >= QLatin1Char('A') && token <= QLatin1Char('Z')) {
            // Only letters update last, so the colon in "hh:mm" does not hide the hour and mm
            // means minutes. last then becomes N, which makes a further mm a month again.
            if (token == QLatin1Char('M') && last == QLatin1Char('H'))
                token = QLatin1Char('N');
            last = token;
        }
        switch (token.unicode()) {
        case 'Y': number(count() <= 2 ? tkYear2 : tkYear4, 0); break;
        case 'M': {
            const int n = count();
            if (n <= 2)
                number(tkMonth, n);
            else
                number(n == 3 ? tkMonthShort : tkMonthLong, 0);
            break;
        }
        case 'D': {
            const int n = count();
            if (n <= 2)
                number(tkDay, n);
            else if (n == 3)
                number(tkDayShort, 0);
            else if (n == 4)
                number(tkDayLong, 0);
            else
                nested(n == 5 ? fSettings.ShortDateFormat : fSettings.LongDateFormat, out);
            break;
        }
        case 'H': {
            // The count must come first because it moves i past the whole hour run; a search
            // starting inside the run would meet its second h and report a 24-hour clock.
            const int n = std::min(count(), 2);
            number(Uses12HourClock(f, i) ? tkHour12 : tkHour, n);
            break;
        }
        case 'N': number(tkMinute, std::min(count(), 2)); break;
        case 'S': number(tkSecond, std::min(count(), 2)); break;
        case 'Z': number(tkMSec, std::min(count(), 3)); break;
        case 'T': nested(count() == 1 ? fSettings.ShortTimeFormat : fSettings.LongTimeFormat, out); break;
        case 'C': {
            count();
            nested(fSettings.ShortDateFormat, out);
            Token t{tkTimeIfNotZero, 1, {}, {}, {}, {}};
            // The time goes into its own token list because only the value being rendered can tell
            // whether it is shown.
            nested(fSettings.LongTimeFormat, t.Sub);
            out.push_back(std::move(t));
            break;
        }
        case 'A': {
            // i already stands behind the letter, so the match starts one back. The am/pm and a/p
            // texts are cut from the format and keep its letter case, while ampm takes the strings
            // of the settings.
            const qsizetype at = i - 1;
            if (MatchesAt(f, at, QLatin1StringView("am/pm"))) {
                out.push_back(Token{tkAmPm, 1, f.mid(at, 2), f.mid(at + 3, 2), {}, {}});
                i = at + 5;
            } else if (MatchesAt(f, at, QLatin1StringView("a/p"))) {
                out.push_back(Token{tkAmPm, 1, f.mid(at, 1), f.mid(at + 2, 1), {}, {}});
                i = at + 3;
            } else if (MatchesAt(f, at, QLatin1StringView("ampm"))) {
                out.push_back(Token{tkAmPm, 1, fSettings.TimeAMString, fSettings.TimePMString, {}, {}});
                i = at + 4;
            } else {
                text(QString(starter));
            }
            break;
        }
        case '/':
            if (!fSettings.DateSeparator.isNull())
                text(QString(fSettings.DateSeparator));
            break;
        case ':':
            if (!fSettings.TimeSeparator.isNull())
                text(QString(fSettings.TimeSeparator));
            break;
        case '\'':
        case '"': {
            const qsizetype end = f.indexOf(starter, i);
            // Without a closing quote the rest of the format is literal text.
            if (end < 0) {
                text(f.mid(i));
                i = f.size();
            } else {
                text(f.mid(i, end - i));
                i = end + 1;
            }
            break;
        }
        default: text(QString(starter)); break;
        }
    }
}

void TKVDateTimeFormat::Render(const std::vector<Token> &tokens, const TDecodedDateTime &d, double dateTime,
                               QString &out, const TFormatSettings &s) {
    for (const Token &t : tokens) {
        switch (t.Kind) {
        case tkText: out += t.Text; break;
        case tkYear2: AppendNumber(out, d.Year % 100, 2); break;
        case tkYear4: AppendNumber(out, d.Year, 4); break;
        case tkMonth: AppendNumber(out, d.Month, t.Width); break;
        // Month must be 1..12 and DayOfWeek 0..6, since they index the name tables directly; this
        // also binds callers that pass their own decoded value.
        case tkMonthShort: out += s.ShortMonthNames[size_t(d.Month - 1)]; break;
        case tkMonthLong: out += s.LongMonthNames[size_t(d.Month - 1)]; break;
        case tkDay: AppendNumber(out, d.Day, t.Width); break;
        case tkDayShort: out += s.ShortDayNames[size_t(d.DayOfWeek)]; break;
        case tkDayLong: out += s.LongDayNames[size_t(d.DayOfWeek)]; break;
        case tkHour: AppendNumber(out, d.Hour, t.Width); break;
        case tkHour12: {
            // Midnight and noon both show 12, and 13 to 23 become 1 to 11; the AM/PM token tells
            // the halves apart by the unchanged d.Hour.
            int h = d.Hour;
            if (h == 0)
                h = 12;
            else if (h > 12)
                h -= 12;
            AppendNumber(out, h, t.Width);
            break;
        }
        case tkMinute: AppendNumber(out, d.Minute, t.Width); break;
        case tkSecond: AppendNumber(out, d.Second, t.Width); break;
        case tkMSec: AppendNumber(out, d.MSec, t.Width); break;
        case tkAmPm: out += d.Hour >= 12 ? t.Text2 : t.Text; break;
        case tkTimeIfNotZero:
            if (d.Hour != 0 || d.Minute != 0 || d.Second != 0 || d.MSec != 0) {
                out += QLatin1Char(' ');
                Render(t.Sub, d, dateTime, out, s);
            }
            break;
        }
    }
}

QString TKVDateTimeFormat::Format(double dateTime) const {
    QString out;
    AppendTo(out, dateTime);
    return out;
}

void TKVDateTimeFormat::AppendTo(QString &out, double dateTime) const {
    Render(fTokens, DecodeDateTime(dateTime), dateTime, out, fSettings);
}

void TKVDateTimeFormat::AppendTo(QString &out, const TDecodedDateTime &decoded) const {
    Render(fTokens, decoded, 0.0, out, fSettings);
}

template <typename Bytes> void TKVDateTimeFormat::RenderAnsi(Bytes &out, const TDecodedDateTime &d) const {
    // Numbers only: written straight as digits; anything with a text token
    // is rendered as text and encoded.
    if (!fNumbersOnly) {
        QString text;
        Render(fTokens, d, 0.0, text, fSettings);
        const QByteArray ansi = StringToAnsi(text);
        out.append(ansi.constData(), size_t(ansi.size()));
        return;
    }
    for (const Token &t : fTokens) {
        int v = 0;
        switch (t.Kind) {
        case tkText: out.append(t.Ansi.constData(), size_t(t.Ansi.size())); continue;
        case tkYear2: v = d.Year % 100; break;
        case tkYear4: v = d.Year; break;
        case tkMonth: v = d.Month; break;
        case tkDay: v = d.Day; break;
        case tkHour: v = d.Hour; break;
        case tkMinute: v = d.Minute; break;
        case tkSecond: v = d.Second; break;
        case tkMSec: v = d.MSec; break;
        default: break;
        }
        const int width = (t.Kind == tkYear2) ? 2 : (t.Kind == tkYear4) ? 4 : t.Width;
        char buf[16];
        char *p = buf;
        // The digits go into the upper half of the buffer, leaving the lower half free for leading
        // zeros. Month 7 with width 2 writes one zero, then moves the 7 down behind it, giving 07.
        auto res = std::to_chars(buf + 8, buf + sizeof buf, v);
        const int n = int(res.ptr - (buf + 8));
        for (int k = n; k < width; ++k)
            *p++ = '0';
        std::memmove(p, buf + 8, size_t(n));
        p += n;
        out.append(buf, size_t(p - buf));
    }
}

// Hands out the compiled format for callers that write the digits themselves. It returns false
// with an empty list when the format needs names, a 12-hour clock, AM/PM or the optional time.
bool TKVDateTimeFormat::DigitParts(std::vector<TDigitPart> &aParts) const {
    aParts.clear();
    if (!fNumbersOnly)
        return false;
    for (const Token &t : fTokens) {
        TDigitField f = TDigitField::Text;
        uint8_t width = t.Width;
        switch (t.Kind) {
        case tkYear2:
            f = TDigitField::Year2;
            width = 2;
            break;
        case tkYear4:
            f = TDigitField::Year4;
            width = 4;
            break;
        case tkMonth: f = TDigitField::Month; break;
        case tkDay: f = TDigitField::Day; break;
        case tkHour: f = TDigitField::Hour; break;
        case tkMinute: f = TDigitField::Minute; break;
        case tkSecond: f = TDigitField::Second; break;
        case tkMSec: f = TDigitField::MSec; break;
        default: break;
        }
        // A text part carries its encoded bytes; its width is merely the token's 1 and says
        // nothing about their length.
        aParts.push_back(TDigitPart{f, width, f == TDigitField::Text ? t.Ansi : QByteArray()});
    }
    return true;
}

void TKVDateTimeFormat::AppendAnsiTo(QByteArray &out, const TDecodedDateTime &d) const { RenderAnsi(out, d); }

void TKVDateTimeFormat::AppendAnsiTo(std::string &out, const TDecodedDateTime &d) const { RenderAnsi(out, d); }

// Compiles the format on each call; for many values with one format, keep a TKVDateTimeFormat and
// call its Format or AppendTo.
QString FormatDateTime(const QString &format, double dateTime) { return TKVDateTimeFormat(format).Format(dateTime); }

QString FormatDateTime(const QString &format, double dateTime, const TFormatSettings &settings) {
    return TKVDateTimeFormat(format, settings).Format(dateTime);
}

} // namespace kvplatform
