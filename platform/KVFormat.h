#pragma once
// Number and date-time formatting with the rules of the platform the suite's
// files were first written on: FormatDateTime with its format letters, and
// fixed-point numbers limited to a number of significant digits.
//
// The converters' outputs are compared byte for byte by other programs, so
// these rules are kept exactly, independent of Qt's own locale formatting:
// - A number is first reduced to 17 significant decimal digits (what the
//   original 80-bit arithmetic carried), then rounded once, half away from
//   zero, at the smaller of "precision" significant digits and "digits"
//   decimals. 2.675 (stored as 2.67499999...) gives 2.67; 0.125 gives 0.13.
// - A fixed-point value whose integer part needs more digits than the
//   precision is written in the general scientific form instead (1.5E12).
// - A result that rounds to zero carries no minus sign.
//
// Date-time values are day counts (days since 1899-12-30, the fraction is
// the time of day), decoded to the nearest millisecond.

#include <QByteArray>
#include <QLocale>
#include <QString>
#include <array>
#include <cstdint>
#include <string>
#include <vector>

namespace kvplatform {

// The user's number and date settings used by the formatters.
struct TFormatSettings {
    QChar DecimalSeparator = QLatin1Char('.');
    QChar DateSeparator = QLatin1Char('/');
    QChar TimeSeparator = QLatin1Char(':');
    QString ShortDateFormat = QStringLiteral("dd/mm/yyyy");
    QString LongDateFormat = QStringLiteral("dddd, d mmmm yyyy");
    QString ShortTimeFormat = QStringLiteral("hh:nn");
    QString LongTimeFormat = QStringLiteral("hh:nn:ss");
    QString TimeAMString = QStringLiteral("AM");
    QString TimePMString = QStringLiteral("PM");
    std::array<QString, 12> ShortMonthNames; // [0] = January
    std::array<QString, 12> LongMonthNames;
    std::array<QString, 7> ShortDayNames; // [0] = Sunday
    std::array<QString, 7> LongDayNames;

    // English names, "." decimal separator, "/" and ":" separators.
    static TFormatSettings Invariant();
    // Separators, formats and names of a Qt locale.
    static TFormatSettings FromLocale(const QLocale &locale);
};

// The process-wide user settings: taken from the system locale on first use
// unless a program (or a test) has set them.
const TFormatSettings &FormatSettings();
void SetFormatSettings(const TFormatSettings &settings);

// Largest number of decimals and of significant digits the formatters take;
// larger requests are reduced to these.
inline constexpr int kMaxFormatDigits = 18;
inline constexpr int kMaxFormatPrecision = 18;
// Buffer size that always holds one formatted number.
inline constexpr int kFormatBufferSize = 64;

// Fixed-point: at least one digit before the separator, exactly `digits`
// decimals (0..18), at most `precision` significant digits (1..18). Writes
// into `out` (kFormatBufferSize bytes), returns the length. "NAN", "INF" and
// "-INF" for values that are not finite.
int FloatToFixedChars(char *out, double value, int precision, int digits, char decimalSeparator);

// The same as text with the given or the user's decimal separator.
QString FloatToStrFixed(double value, int precision, int digits, QChar decimalSeparator);
QString FloatToStrFixed(double value, int precision, int digits);

// General form: up to `precision` significant digits, trailing zeros
// removed, scientific ("1E20", "1.5E-7") when the integer part needs more
// than `precision` digits or the magnitude is below 0.00001.
int FloatToGeneralChars(char *out, double value, int precision, char decimalSeparator);
QString FloatToStrGeneral(double value, int precision, QChar decimalSeparator);

// Format("%.Nf", value) of the original platform: fixed-point with 18
// significant digits and N decimals, the user's separator.
QString FormatFloat2(double value, int decimals);

// Calendar fields of a day count.
struct TDecodedDateTime {
    int Year = 1899, Month = 12, Day = 30;
    int Hour = 0, Minute = 0, Second = 0, MSec = 0;
    int DayOfWeek = 6; // 0 = Sunday
};
TDecodedDateTime DecodeDateTime(double dateTime);
double EncodeDateTime(int year, int month, int day, int hour = 0, int minute = 0, int second = 0, int msec = 0);

// A date-time format parsed once and rendered many times (the converters
// render one per record). Format letters, case-insensitive:
//   y/yy two-digit year, yyy/yyyy four digits; m/mm month, mmm/mmmm month
//   names (minutes when following an hour token); d/dd day, ddd/dddd day
//   names, ddddd short date format, dddddd long date format; h/hh hour;
//   n/nn minute; s/ss second; z/zzz milliseconds; t short time, tt long
//   time; c short date and, when the time is not midnight, long time;
//   am/pm, a/p (case as written), ampm (the settings' texts) switch hours to
//   the 12-hour clock; "/" date separator, ":" time separator; text in
//   single or double quotes is copied; anything else is copied. An empty
//   format renders as "c".
class TKVDateTimeFormat {
public:
    explicit TKVDateTimeFormat(const QString &format);
    TKVDateTimeFormat(const QString &format, const TFormatSettings &settings);

    QString Format(double dateTime) const;
    void AppendTo(QString &out, double dateTime) const;
    // The same for a day count decoded once for several formats.
    void AppendTo(QString &out, const TDecodedDateTime &decoded) const;
    // The same as Windows-1252 bytes (texts through the code page).
    void AppendAnsiTo(QByteArray &out, const TDecodedDateTime &decoded) const;
    void AppendAnsiTo(std::string &out, const TDecodedDateTime &decoded) const;

    // A format of numbers and texts only, part by part: a number (its field
    // and zero-padded width) or a text in the code page, so a caller can
    // write the digits itself. False (and no parts) for a format with
    // names, the 12-hour clock or a time shown only when not midnight.
    enum class TDigitField : uint8_t { Text, Year2, Year4, Month, Day, Hour, Minute, Second, MSec };
    struct TDigitPart {
        TDigitField Field;
        uint8_t Width;
        QByteArray Text;
    };
    bool DigitParts(std::vector<TDigitPart> &aParts) const;

private:
    enum TokenKind : uint8_t {
        tkText,
        tkYear2,
        tkYear4,
        tkMonth,
        tkMonthShort,
        tkMonthLong,
        tkDay,
        tkDayShort,
        tkDayLong,
        tkHour,
        tkHour12,
        tkMinute,
        tkSecond,
        tkMSec,
        tkAmPm,
        tkTimeIfNotZero
    };
    struct Token {
        TokenKind Kind;
        uint8_t Width;          // zero-padded width of numbers (1 = no padding)
        QString Text;           // tkText; tkAmPm: AM text
        QString Text2;          // tkAmPm: PM text
        std::vector<Token> Sub; // tkTimeIfNotZero: the long time format
        QByteArray Ansi;        // tkText in the code page
    };
    void Compile(const QString &format, int depth, std::vector<Token> &out);
    template <typename Bytes> void RenderAnsi(Bytes &out, const TDecodedDateTime &d) const;
    static void Render(const std::vector<Token> &tokens, const TDecodedDateTime &d, double dateTime, QString &out,
                       const TFormatSettings &s);

    TFormatSettings fSettings;
    std::vector<Token> fTokens;
    bool fNumbersOnly = false; // only numbers and literal texts
};

// FormatDateTime of the original platform.
QString FormatDateTime(const QString &format, double dateTime);
QString FormatDateTime(const QString &format, double dateTime, const TFormatSettings &settings);

} // namespace kvplatform
