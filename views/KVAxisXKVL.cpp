/*
 * Draws the time axis with its ticks and three rows of labels, for time, date and year, in the
 * window through Paint and on paper through Print. Both call ResetLabels, then walk from the left
 * edge to the right while the label methods note the month and year last shown and where the first
 * date and year went. Only then do the date and year of the left edge follow, because their room
 * ends at those first labels. Label times pass through LocalTime.
 */
#include "views/KVAxisXKVL.h"

#include "base/KVLocalization.h"
#include "base/KVPrinter.h"
#include "base/KVTime.h"
#include "base/KVTimeZone.h"
#include "device/KVGraphDeclKVL.h"
#include "device/KVTarget.h"
#include "platform/KVFormat.h"
#include "views/KVGraphPaint.h"
#include "views/KVViewPaint.h"

#include <QFontDatabase>
#include <QFontMetrics>
#include <QPaintEvent>
#include <QPainter>
#include <algorithm>
#include <cmath>

namespace {

constexpr uint32_t kSecondsPerDay = 86400;
constexpr int32_t kLogDecadeLimit = 1000000000; // last decade mark below 10^9 s
constexpr int32_t kLabelGap = 40;               // no time label this close to the left edge
constexpr int32_t kPrintLabelGap = 120;
constexpr int32_t kTextIndent = 2; // a label starts this far right of its line
constexpr int32_t kLabelSpace = 6; // least room between two time labels

} // namespace

TKVAxisX::TKVAxisX(QWidget *parent) : QWidget(parent) { resize(100, 42); }

QFont TKVAxisX::GraphFont() const {
    QFont f = font();
    KVGraphDeclKVL::GraphFont(QFontDatabase::families(), f);
    return f;
}

int32_t TKVAxisX::RowStep() const {
    // A row is a text line high; its last pixel row is descent that the
    // labels' glyphs leave free, so the row below may start on it.
    return std::max(kMinRowStep, QFontMetrics(GraphFont()).height() - 1);
}

double TKVAxisX::LocalTime(uint32_t ATime) const {
    if (fTarget && fTarget->IsUTC())
        return DevTimeUTCToLocal(ATime);
    return DevTimeToDateTime(ATime);
}

namespace {

// Month names of the two languages, as the suite writes them (German short
// names without the dots of the German locale's, "Mrz" as on the desktops
// the files come from).
const char *const kMonthsDe[12] = {"Januar", "Februar", "März",      "April",   "Mai",      "Juni",
                                   "Juli",   "August",  "September", "Oktober", "November", "Dezember"};
const char *const kMonthsDeShort[12] = {"Jan", "Feb", "Mrz", "Apr", "Mai", "Jun",
                                        "Jul", "Aug", "Sep", "Okt", "Nov", "Dez"};
const char *const kMonthsEn[12] = {"January", "February", "March",     "April",   "May",      "June",
                                   "July",    "August",   "September", "October", "November", "December"};

// The platform's date formatting with the month names of the suite's
// language instead of the system locale's.
kvplatform::TFormatSettings LabelSettings() {
    // The settings are copied for each label, so a change of language shows at the next paint and
    // other users of the platform's formatting are not affected. German short names have their own
    // table because cutting März to three letters would give Mär.
    const bool english = IsLangEnglish();
    kvplatform::TFormatSettings s = kvplatform::FormatSettings();
    for (size_t m = 0; m < 12; ++m) {
        s.LongMonthNames[m] = QString::fromUtf8(english ? kMonthsEn[m] : kMonthsDe[m]);
        s.ShortMonthNames[m] = english ? s.LongMonthNames[m].left(3) : QString::fromUtf8(kMonthsDeShort[m]);
    }
    return s;
}

QString LabelFormat(const QString &fmt, double t) { return kvplatform::FormatDateTime(fmt, t, LabelSettings()); }

} // namespace

// Marks stand 10, 100 and so on up to 10^8 s after the offset; on screen at index 0 the first two
// are at x = 500 and 1000. x counts from the start of the scale, while time is a full device time.
// The loop tests the previous x, so one mark past the width can be computed, which valid then
// keeps out.
std::vector<TKVAxisX::TLogMark> TKVAxisX::LogMarks(bool aPrint, int32_t aWidth) const {
    std::vector<TLogMark> marks;
    int32_t x = 0;
    for (int64_t v = 10; v < kLogDecadeLimit && x < aWidth; v *= 10) {
        bool valid = false;
        const uint32_t rel = static_cast<uint32_t>(v) + fOffset;
        x = aPrint ? TimeToPrnWin(rel, aWidth, valid) : TimeToWin(rel, valid);
        if (valid)
            marks.push_back({x, fFirst + rel});
    }
    return marks;
}

// Seconds as the labels show them. Tests for midnight and for label times need these, because a
// round time in UTC need not be round in local time.
uint32_t TKVAxisX::ShownSeconds(uint32_t ATime) const {
    if (fTarget && fTarget->IsUTC())
        return DateTimeToDevTime(LocalTime(ATime));
    return ATime;
}

// Compares day numbers with the tick before, because local midnight can fall between two ticks:
// with a 4-hour grid in UTC and a zone one hour ahead, ticks at 21:00 and 01:00 local time make
// the second one start the day. Where ATime is below one step, subtracting would wrap below 0, so
// only an exact midnight counts.
bool TKVAxisX::StartsShownDay(uint32_t ATime, uint32_t aStep) const {
    const uint32_t day = ShownSeconds(ATime) / kSecondsPerDay;
    if (aStep == 0 || ATime < aStep)
        return ShownSeconds(ATime) % kSecondsPerDay == 0;
    return day != ShownSeconds(ATime - aStep) / kSecondsPerDay;
}

// On the linear scale seconds appear only at the two finest levels, whose labels are 15 or 30 s
// apart; from index 2 on the dividers are whole minutes. AFull forces the seconds whatever the
// level.
QString TKVAxisX::TimeText(uint32_t ATime, bool AFull) const {
    const char *fmt = "hh:mm:ss";
    if (!AFull) {
        if (IsLogX)
            fmt = fIndexLG <= 1 ? "hh:mm:ss" : "hh:mm";
        else
            fmt = fIndex <= 1 ? "hh:mm:ss" : fIndex <= 10 ? "hh:mm" : "hh";
    }
    return LabelFormat(QString::fromLatin1(fmt), LocalTime(ATime));
}

// From index 13 only months are named, and an empty string says that the month is still fOldMonth.
// Nothing is stored here, so a caller can measure the text before deciding to draw it.
QString TKVAxisX::DateText(uint32_t ATime) const {
    const double t = LocalTime(ATime);
    if (IsLogX)
        return LabelFormat(fIndexLG <= 1 ? QStringLiteral("dd.mmmm") : QStringLiteral("dd.mmm"), t);
    if (fIndex <= 9)
        return LabelFormat(QStringLiteral("dd.mmmm"), t);
    if (fIndex <= 11)
        return LabelFormat(QStringLiteral("dd.mmm"), t);
    if (fIndex == 12)
        return LabelFormat(QStringLiteral("dd.mm"), t);
    if (kvplatform::DecodeDateTime(t).Month == fOldMonth)
        return QString();
    return LabelFormat(fIndex <= 15 ? QStringLiteral("mmmm") : QStringLiteral("mmm"), t);
}

// Split from DateText so that a label rejected for lack of room does not count as shown; PaintDate
// and PrintDate call it after their limit test.
QString TKVAxisX::TakeDateText(uint32_t ATime) {
    const QString s = DateText(ATime);
    if (!IsLogX && fIndex >= 13 && !s.isEmpty())
        fOldMonth = static_cast<uint16_t>(kvplatform::DecodeDateTime(LocalTime(ATime)).Month);
    return s;
}

// The cast turns an fOldYear of 0xFFFF into -1, which matches no calendar year; Paint and Print
// set that value to force a year label.
bool TKVAxisX::YearDue(uint32_t ATime) const {
    return kvplatform::DecodeDateTime(LocalTime(ATime)).Year != static_cast<int16_t>(fOldYear);
}

// The first-label positions start at aWidth, so an axis without a regular date leaves that room to
// the edge label. Old month and year start as those at the left edge, so along the axis a year, or
// a month at the coarse levels, is labelled only when it changes.
void TKVAxisX::ResetLabels(int32_t aWidth) {
    fFirstDateX = aWidth;
    fFirstYearX = aWidth;
    fIsFirstDate = true;
    fIsFirstYear = true;
    const auto d = kvplatform::DecodeDateTime(LocalTime(fFirstP + fOffset));
    fOldYear = static_cast<uint16_t>(d.Year);
    fOldMonth = static_cast<uint16_t>(d.Month);
}

void TKVAxisX::paintEvent(QPaintEvent *) {
    QPainter c(this);
    Paint(c);
}

void TKVAxisX::Paint(QPainter &c) {
    const QColor fg = IsBlackBG ? kvviews::kSilver : Qt::black;
    const QColor bg = IsBlackBG ? Qt::black : kvviews::kSilver;
    c.setFont(GraphFont());
    c.setPen(QPen(fg, 0));
    c.fillRect(rect(), bg);
    const int32_t w = width();
    const int32_t h = height();
    const int32_t timeRow = TimeRow(), dateRow = DateRow(), yearRow = YearRow();
    ResetLabels(w);

    // Labels stand right of the line or tick they belong to; a time label
    // is left out where it would run into the one before it.
    int32_t timeEnd = fLeftX;
    if (!IsLogX) {
        // The time at the edge is the true start, fFirst plus offset, while the ticks below run
        // from the rounded fFirstP.
        if (fIndex <= 10)
            timeEnd = PaintTime(c, fLeftX, timeRow + 1, fFirst + fOffset, true);
        int32_t x = fLeftX;
        uint32_t t = fFirstP + fOffset;
        while (x < w) {
            if (StartsShownDay(t, GetGridStep())) {
                PaintDate(c, x, dateRow, 0, t, false);
                if (fIndex == 13)
                    c.drawLine(x, 0, x, 6);
                PaintYear(c, x, yearRow, 0, t, false);
            }
            // A label needs a round shown time, more than 40 pixels from the left edge and more
            // than 6 after the last label. At index 2, with 5 s ticks and a divider of 60, one
            // tick in twelve comes into question.
            if (fIndex <= 10 && ShownSeconds(t) % GetTextDivider() == 0 && x > fLeftX + kLabelGap &&
                x > timeEnd + kLabelSpace) {
                timeEnd = PaintTime(c, x, timeRow, t, false);
                c.drawLine(x, 0, x, 6);
            }
            // At the last two levels ticks would stand 2 or 1 pixels apart and merge into a bar.
            if (fIndex <= 15)
                c.drawLine(x, 0, x, 3);
            x += GetMarkDist();
            t += GetGridStep();
        }
        c.drawLine(fLeftX, 0, fLeftX, h);
    } else {
        const uint32_t start = fFirst + fOffset;
        timeEnd = PaintTime(c, fLeftX, timeRow, start, false);
        PaintDate(c, fLeftX, dateRow, 0, start, false);
        for (const TLogMark &m : LogMarks(false, w - fLeftX)) {
            // The scale starts at the plot's left edge, as the curves do.
            const int32_t x = fLeftX + m.x;
            if (x >= w)
                break;
            c.drawLine(x, 0, x, 3);
            if (x > fLeftX + kLabelGap) {
                PaintDate(c, x, dateRow, 0, m.time, false);
                if (x > timeEnd + kLabelSpace)
                    timeEnd = PaintTime(c, x, timeRow, m.time, false);
                c.drawLine(x, 0, x, h);
            }
        }
        c.drawLine(fLeftX, 0, fLeftX, h);
    }
    // The left edge gets its date and year only where they do not run into
    // the first regular label.
    const uint32_t edge = IsLogX ? fFirst + fOffset : fFirstP + fOffset;
    PaintDate(c, fLeftX, dateRow, fFirstDateX - fLeftX, edge, true);
    // PaintYear draws only a changed year, and the edge year may still be the stored one; 0xFFFF
    // makes it due.
    fOldYear = 0xFFFF;
    PaintYear(c, fLeftX, yearRow, fFirstYearX - fLeftX, edge, true);
    c.drawLine(fLeftX, yearRow, w, yearRow);
}

// Returns where the text ends, which the caller keeps as the bound for the next label, or APosX
// when nothing was drawn.
int32_t TKVAxisX::PaintTime(QPainter &c, int32_t APosX, int32_t APosY, uint32_t ATime, bool AFull) {
    const QString s = TimeText(ATime, AFull);
    const int32_t end = APosX + kTextIndent + c.fontMetrics().horizontalAdvance(s);
    if (end > width()) // a label the right edge would cut is left out
        return APosX;
    kvviews::TextOutTop(c, APosX + kTextIndent, APosY, s);
    return end;
}

// AMaxLen counts only with ALimit. Past that test the month counts as shown and the separator line
// is drawn even if the text itself is left out at the right edge.
void TKVAxisX::PaintDate(QPainter &c, int32_t APosX, int32_t APosY, int32_t AMaxLen, uint32_t ATime, bool ALimit) {
    const QString s = DateText(ATime);
    if (s.isEmpty())
        return;
    if (ALimit && c.fontMetrics().horizontalAdvance(s) >= AMaxLen)
        return;
    TakeDateText(ATime);
    if (APosX + kTextIndent + c.fontMetrics().horizontalAdvance(s) <= width())
        kvviews::TextOutTop(c, APosX + kTextIndent, APosY, s);
    c.drawLine(APosX, 0, APosX, YearRow());
    if (fIsFirstDate) {
        fFirstDateX = APosX;
        fIsFirstDate = false;
    }
}

void TKVAxisX::PaintYear(QPainter &c, int32_t APosX, int32_t APosY, int32_t AMaxLen, uint32_t ATime, bool ALimit) {
    if (!YearDue(ATime))
        return;
    const QString s = kvplatform::FormatDateTime(QStringLiteral("yyyy"), LocalTime(ATime));
    if (ALimit && c.fontMetrics().horizontalAdvance(s) >= AMaxLen)
        return;
    if (APosX + kTextIndent + c.fontMetrics().horizontalAdvance(s) <= width())
        kvviews::TextOutTop(c, APosX + kTextIndent, APosY, s);
    c.drawLine(APosX, TimeRow(), APosX, height());
    fOldYear = static_cast<uint16_t>(kvplatform::DecodeDateTime(LocalTime(ATime)).Year);
    if (fIsFirstYear) {
        fFirstYearX = APosX;
        fIsFirstYear = false;
    }
}

void TKVAxisX::PaintPos(int32_t X) {
    // A marker drawn straight onto the screen cannot be had with Qt; the
    // position is kept so that a repaint could show it.
    XOld = GetStep() * (X / GetStep()) + fLeftX;
    update();
}

// ------------------------------------------------------------------ printing

namespace {

// Labels on paper stand this far right of their line: a third of a character.
int32_t PrintIndent(QPainter &c) { return std::max(kTextIndent, c.fontMetrics().averageCharWidth() / 3); }

} // namespace

// Works in the coordinates of the printer's canvas, with ALeft and ATop as the axis's corner. Pen
// and font changes lie between save and restore, so the rest of the page keeps its own.
void TKVAxisX::Print(int32_t ALeft, int32_t ATop, int32_t AWidth, int32_t AHeight) {
    QPainter *pc = fPrinter ? fPrinter->Canvas() : nullptr;
    if (!pc)
        return;
    QPainter &c = *pc;
    c.save();
    c.setPen(QPen(Qt::black, 1));
    const int32_t E = ALeft + AWidth;
    // Three rows of labels (times, dates, years) share the axis's height
    // below its ticks; a printer font too tall for them is set smaller.
    constexpr int32_t kTickRows = 14, kLineRoom = 3;
    // With AHeight 100 and a line height of 40, 14 + 120 + 3 = 137 is too much; the scale is 83 /
    // 120, about 0.69, and a pixel size of 30 becomes 20.
    int32_t h = c.fontMetrics().height();
    if (h > 0 && kTickRows + 3 * h + kLineRoom > AHeight) {
        const double scale = double(AHeight - kTickRows - kLineRoom) / (3.0 * h);
        QFont f = c.font();
        if (f.pixelSize() > 0)
            f.setPixelSize(std::max(1, int(f.pixelSize() * scale)));
        else
            f.setPointSizeF(std::max(1.0, f.pointSizeF() * scale));
        c.setFont(f);
        h = c.fontMetrics().height();
    }
    // The rows as designed, moved down where the font still needs it.
    fPrintDateRow = std::max(43, kTickRows + h);
    // A line height of 27 keeps the designed rows 43, 72 and 73; with 40 they become 54, 95 and
    // 96.
    fPrintBaseRow = std::max(72, fPrintDateRow + h + 1);
    fPrintYearRow = fPrintBaseRow + 1;
    const int32_t F = ATop + fPrintBaseRow;
    const int32_t space = std::max(kLabelSpace, c.fontMetrics().averageCharWidth());
    ResetLabels(width());
    // penPos is the lower end of the current tick; a longer tick is drawn on from there instead of
    // over it.
    QPoint penPos(ALeft, ATop);
    int32_t timeEnd = ALeft;
    if (!IsLogX) {
        if (fIndex < 10)
            timeEnd = PrintTime(c, ALeft, ATop, E, fFirstP + fOffset, true);
        int32_t x = ALeft;
        uint32_t t = fFirstP + fOffset;
        while (x < E) {
            if (fIndex <= 15) {
                c.drawLine(x, ATop, x, ATop + 10);
                penPos = QPoint(x, ATop + 10);
            }
            if (StartsShownDay(t, GetGridStep())) {
                PrintDate(c, x, ATop, E, 0, t, false);
                if (fIndex == 13) {
                    c.drawLine(penPos, QPoint(x, ATop + 20));
                    penPos = QPoint(x, ATop + 20);
                }
                PrintYear(c, x, ATop, E, 0, t, false);
            }
            if (fIndex <= 10 && ShownSeconds(t) % GetTextDivider() == 0 && x > ALeft + kPrintLabelGap &&
                x > timeEnd + space) {
                c.drawLine(penPos, QPoint(x, ATop + 20));
                penPos = QPoint(x, ATop + 20);
                timeEnd = PrintTime(c, x, ATop, E, t, false);
            }
            // The step matches TimeToPrnWin, which also doubles the linear mark distance, so ticks
            // and printed times agree.
            x += 2 * GetMarkDist();
            t += GetGridStep();
        }
        c.drawLine(ALeft, ATop, ALeft, ATop + AHeight);
    } else {
        timeEnd = PrintTime(c, ALeft, ATop, E, fFirst + fOffset, true);
        for (const TLogMark &m : LogMarks(true, AWidth)) {
            // The printed curves stand at ALeft + x; so does their mark.
            const int32_t x = ALeft + m.x;
            c.drawLine(x, ATop, x, ATop + 10);
            PrintDate(c, x, ATop, E, 0, m.time, false);
            if (x > timeEnd + space) {
                timeEnd = PrintTime(c, x, ATop, E, m.time, false);
                c.drawLine(x, ATop, x, F);
            }
        }
        c.drawLine(ALeft, ATop, ALeft, ATop + AHeight);
    }
    const uint32_t edge = IsLogX ? fFirst + fOffset : fFirstP + fOffset;
    PrintDate(c, ALeft, ATop, E, fFirstDateX - ALeft, edge, true);
    fOldYear = 0xFFFF;
    PrintYear(c, ALeft, ATop, E, fFirstYearX - ALeft, edge, true);
    c.drawLine(ALeft, F, E, F);
    c.restore();
}

// AWidth is the x of the right border, not a width: Print passes ALeft + AWidth. The return value
// works as in PaintTime.
int32_t TKVAxisX::PrintTime(QPainter &c, int32_t APosX, int32_t APosY, int32_t AWidth, uint32_t ATime, bool AFull) {
    const QString s = TimeText(ATime, AFull);
    const int32_t w = c.fontMetrics().horizontalAdvance(s);
    const int32_t left = APosX + PrintIndent(c);
    if (left + w >= AWidth)
        return APosX;
    kvviews::TextOutTop(c, left, APosY + 14, s);
    return left + w;
}

void TKVAxisX::PrintDate(QPainter &c, int32_t APosX, int32_t APosY, int32_t AWidth, int32_t AMaxLen, uint32_t ATime,
                         bool ALimit) {
    const QString s = DateText(ATime);
    if (s.isEmpty())
        return;
    const int32_t w = c.fontMetrics().horizontalAdvance(s);
    if (ALimit && w >= AMaxLen)
        return;
    TakeDateText(ATime);
    if (APosX + 2 + w < AWidth)
        kvviews::TextOutTop(c, APosX + PrintIndent(c), APosY + fPrintDateRow, s);
    c.drawLine(APosX, APosY, APosX, APosY + fPrintBaseRow);
    if (fIsFirstDate) {
        fFirstDateX = APosX;
        fIsFirstDate = false;
    }
}

void TKVAxisX::PrintYear(QPainter &c, int32_t APosX, int32_t APosY, int32_t AWidth, int32_t AMaxLen, uint32_t ATime,
                         bool ALimit) {
    if (!YearDue(ATime))
        return;
    const QString s = kvplatform::FormatDateTime(QStringLiteral("yyyy"), LocalTime(ATime));
    const int32_t w = c.fontMetrics().horizontalAdvance(s);
    if (ALimit && w >= AMaxLen)
        return;
    if (APosX + 2 + w < AWidth)
        kvviews::TextOutTop(c, APosX + PrintIndent(c), APosY + fPrintYearRow, s);
    // The line goes down 100 or to the foot of the year's text, whichever is lower: with a line
    // height of 40 that is 96 + 40 = 136.
    c.drawLine(APosX, APosY, APosX, APosY + std::max(100, fPrintYearRow + c.fontMetrics().height()));
    fOldYear = static_cast<uint16_t>(kvplatform::DecodeDateTime(LocalTime(ATime)).Year);
    if (fIsFirstYear) {
        fFirstYearX = APosX;
        fIsFirstYear = false;
    }
}
