#pragma once
// Time axis of the probe graph: maps device times to x positions through the
// zoom tables (the arithmetic is in TKVAxisXScale) and draws tick marks,
// times, dates, month names and years under the plot, on screen and on paper.

#include "views/KVAxisScale.h"

#include <QFont>
#include <QWidget>
#include <algorithm>
#include <vector>

class QPainter;
class TKVPrint;
class TKVTarget;

class TKVAxisX : public QWidget, public TKVAxisXScale {
public:
    explicit TKVAxisX(QWidget *parent = nullptr);

    // Times are placed from the plot's left edge (fLeftX): only the plot's
    // width holds them, so fitting the whole span (ZoomAll) and telling
    // whether a time is in view count that width, not the strip under the
    // value axis.
    int32_t AxisWidth() const override { return std::max(0, width() - fLeftX - 1); }

    int32_t fMaxValue = 0;
    uint16_t fOldMonth = 0;
    uint16_t fOldYear = 0;
    TKVPrint *fPrinter = nullptr;
    // Image whose time base the labels follow (UTC devices are shown in
    // local time); not owned, may be unset.
    const TKVTarget *fTarget = nullptr;
    int32_t fFirstDateX = 0;
    bool fIsFirstDate = true;
    int32_t fFirstYearX = 0;
    bool fIsFirstYear = true;
    int32_t XOld = -1;
    bool IsBlackBG = false;

    void InvertBG(bool aBlack) { IsBlackBG = aBlack; }
    void LogX(bool aLog) { IsLogX = aLog; }

    // Rows of the scale, from the top: ticks and times, dates, years. They
    // lie a line of the graph font apart (at least 13 pixels, the rows of
    // the 8 and 9 point fonts the scale was laid out for), so a larger font
    // moves them down instead of writing one row over the next.
    int32_t RowStep() const;
    int32_t TimeRow() const { return kTimeRow; }
    int32_t DateRow() const { return kTimeRow + RowStep(); }
    int32_t YearRow() const { return kTimeRow + 2 * RowStep(); }
    // The height the three rows need (42 with the fonts above).
    int32_t PreferredHeight() const { return kTimeRow + 3 * RowStep(); }
    // The font the scale is written in: the graph font when one of its faces
    // is installed, else the widget's own.
    QFont GraphFont() const;

    // Draws the scale onto a canvas of this axis's size.
    void Paint(QPainter &c);
    void Print(int32_t ALeft, int32_t ATop, int32_t AWidth, int32_t AHeight);
    // An xor-drawn position marker; kept for callers that track the mouse.
    void PaintPos(int32_t X);

    // Decade marks of the logarithmic scale: x relative to the scale's start
    // (the plot's left edge, or ALeft on paper) and the device time a record
    // drawn there has.
    struct TLogMark {
        int32_t x;
        uint32_t time;
    };
    std::vector<TLogMark> LogMarks(bool aPrint, int32_t aWidth) const;
    // True when the tick at ATime is the first of a day of the shown (local)
    // time, the tick before it lying aStep seconds earlier.
    bool StartsShownDay(uint32_t ATime, uint32_t aStep) const;
    // True when the plot draws a grid line at the tick of ATime: its shown
    // time is a multiple of the zoom level's main divider, so the lines of a
    // recording kept in UTC stand on the local hours the labels name.
    bool IsMainTick(uint32_t ATime) const { return ShownSeconds(ATime) % GetMainDivider() == 0; }

    // Texts of the labels for a device time at the current zoom level, month
    // names in the suite's language.
    QString TimeText(uint32_t ATime, bool AFull) const;
    // Empty when no date label is due (from index 13 only month changes).
    QString DateText(uint32_t ATime) const;
    // Local date-time value of a device time.
    double LocalTime(uint32_t ATime) const;
    // The shown time as seconds of the device's count: local time for a
    // device recording in UTC, so ticks of whole hours and days fall on the
    // hours and midnights the labels name.
    uint32_t ShownSeconds(uint32_t ATime) const;

protected:
    void paintEvent(QPaintEvent *) override;
    void ViewChanged() override { update(); }

private:
    static constexpr int32_t kTimeRow = 3;
    static constexpr int32_t kMinRowStep = 13;
    // Each returns the x where its text ends.
    int32_t PaintTime(QPainter &c, int32_t APosX, int32_t APosY, uint32_t ATime, bool AFull);
    void PaintDate(QPainter &c, int32_t APosX, int32_t APosY, int32_t AMaxLen, uint32_t ATime, bool ALimit);
    void PaintYear(QPainter &c, int32_t APosX, int32_t APosY, int32_t AMaxLen, uint32_t ATime, bool ALimit);
    int32_t PrintTime(QPainter &c, int32_t APosX, int32_t APosY, int32_t AWidth, uint32_t ATime, bool AFull);
    void PrintDate(QPainter &c, int32_t APosX, int32_t APosY, int32_t AWidth, int32_t AMaxLen, uint32_t ATime,
                   bool ALimit);
    void PrintYear(QPainter &c, int32_t APosX, int32_t APosY, int32_t AWidth, int32_t AMaxLen, uint32_t ATime,
                   bool ALimit);
    void ResetLabels(int32_t aWidth);
    // Rows of a printout below its top, set by Print for the label routines.
    int32_t fPrintDateRow = 43;
    int32_t fPrintBaseRow = 72;
    int32_t fPrintYearRow = 73;
    // Date text due at ATime (month rule applied and fOldMonth updated).
    QString TakeDateText(uint32_t ATime);
    bool YearDue(uint32_t ATime) const;
};
