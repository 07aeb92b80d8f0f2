#include "views/KVAxisXKVL.h"

#include "base/KVPrinter.h"
#include "base/KVTime.h"
#include "base/KVTimeZone.h"
#include "device/KVGraphDeclKVL.h"
#include "device/KVTarget.h"
#include "platform/KVFormat.h"
#include "views/KVViewPaint.h"

#include <QFontDatabase>
#include <QPaintEvent>
#include <QPainter>

namespace {

constexpr uint32_t kSecondsPerDay = 86400;
constexpr int32_t kLogDecadeLimit = 1000000000; // last decade mark below 10^9 s
constexpr int32_t kLabelGap = 40;                // no time label this close to the left edge
constexpr int32_t kPrintLabelGap = 120;

} // namespace

TKVAxisX::TKVAxisX(QWidget *parent) : QWidget(parent) {
    resize(100, 42);
}

double TKVAxisX::LocalTime(uint32_t ATime) const {
    if (fTarget && fTarget->IsUTC())
        return DevTimeUTCToLocal(ATime);
    return DevTimeToDateTime(ATime);
}

QString TKVAxisX::TimeText(uint32_t ATime, bool AFull) const {
    const char *fmt = "hh:mm:ss";
    if (!AFull) {
        if (IsLogX)
            fmt = fIndexLG <= 1 ? "hh:mm:ss" : "hh:mm";
        else
            fmt = fIndex <= 1 ? "hh:mm:ss" : fIndex <= 10 ? "hh:mm" : "hh";
    }
    return kvplatform::FormatDateTime(QString::fromLatin1(fmt), LocalTime(ATime));
}

QString TKVAxisX::DateText(uint32_t ATime) const {
    const double t = LocalTime(ATime);
    if (IsLogX)
        return kvplatform::FormatDateTime(fIndexLG <= 1 ? QStringLiteral("dd.mmmm") : QStringLiteral("dd.mmm"), t);
    if (fIndex <= 9)
        return kvplatform::FormatDateTime(QStringLiteral("dd.mmmm"), t);
    if (fIndex <= 11)
        return kvplatform::FormatDateTime(QStringLiteral("dd.mmm"), t);
    if (fIndex == 12)
        return kvplatform::FormatDateTime(QStringLiteral("dd.mm"), t);
    if (kvplatform::DecodeDateTime(t).Month == fOldMonth)
        return QString();
    return kvplatform::FormatDateTime(fIndex <= 15 ? QStringLiteral("mmmm") : QStringLiteral("mmm"), t);
}

QString TKVAxisX::TakeDateText(uint32_t ATime) {
    const QString s = DateText(ATime);
    if (!IsLogX && fIndex >= 13 && !s.isEmpty())
        fOldMonth = static_cast<uint16_t>(kvplatform::DecodeDateTime(LocalTime(ATime)).Month);
    return s;
}

bool TKVAxisX::YearDue(uint32_t ATime) const {
    return kvplatform::DecodeDateTime(LocalTime(ATime)).Year != static_cast<int16_t>(fOldYear);
}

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
    KVGraphDeclKVL::SetGraphFont(c, QFontDatabase::families());
    c.setPen(QPen(fg, 0));
    c.fillRect(rect(), bg);
    const int32_t w = width();
    const int32_t h = height();
    ResetLabels(w);

    if (!IsLogX) {
        int32_t x = fLeftX;
        uint32_t t = fFirstP + fOffset;
        while (x < w) {
            if (t % kSecondsPerDay == 0) {
                PaintDate(c, x, 16, 0, t, false);
                if (fIndex == 13)
                    c.drawLine(x, 0, x, 6);
                PaintYear(c, x, 29, 0, t, false);
            }
            if (fIndex <= 10 && t % GetTextDivider() == 0 && x > fLeftX + kLabelGap) {
                PaintTime(c, x, 3, t, false);
                c.drawLine(x, 0, x, 6);
            }
            if (fIndex <= 15)
                c.drawLine(x, 0, x, 3);
            x += GetMarkDist();
            t += GetGridStep();
        }
        c.drawLine(fLeftX, 0, fLeftX, h);
        if (fIndex <= 10)
            PaintTime(c, fLeftX, 4, fFirst + fOffset, true);
    } else {
        PaintTime(c, fLeftX, 3, fFirstP + fOffset, false);
        PaintDate(c, fLeftX, 16, 0, fFirstP + fOffset, false);
        int32_t x = 0;
        for (int64_t v = 10; v < kLogDecadeLimit && x < w; v *= 10) {
            bool valid = false;
            x = TimeToWin(static_cast<uint32_t>(v) + fOffset, valid);
            if (!valid)
                continue;
            c.drawLine(x, 0, x, 3);
            if (x > fLeftX + kLabelGap) {
                PaintDate(c, x, 16, 0, fFirstP + fOffset + static_cast<uint32_t>(v), false);
                PaintTime(c, x, 3, fFirstP + fOffset + static_cast<uint32_t>(v), false);
                c.drawLine(x, 0, x, h);
            }
        }
        c.drawLine(fLeftX, 0, fLeftX, h);
    }
    // The left edge gets its date and year only where they do not run into
    // the first regular label.
    PaintDate(c, fLeftX, 16, fFirstDateX - fLeftX, fFirstP + fOffset, true);
    fOldYear = 0xFFFF;
    PaintYear(c, fLeftX, 29, fFirstYearX - fLeftX, fFirstP + fOffset, true);
    c.drawLine(fLeftX, 29, w, 29);
}

void TKVAxisX::PaintTime(QPainter &c, int32_t APosX, int32_t APosY, uint32_t ATime, bool AFull) {
    const QString s = TimeText(ATime, AFull);
    kvviews::TextOutTop(c, APosX - c.fontMetrics().horizontalAdvance(s) / 2, APosY, s);
}

void TKVAxisX::PaintDate(QPainter &c, int32_t APosX, int32_t APosY, int32_t AMaxLen, uint32_t ATime, bool ALimit) {
    const QString s = DateText(ATime);
    if (s.isEmpty())
        return;
    if (ALimit && c.fontMetrics().horizontalAdvance(s) >= AMaxLen)
        return;
    TakeDateText(ATime);
    kvviews::TextOutTop(c, APosX + 2, APosY, s);
    c.drawLine(APosX, 0, APosX, 29);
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
    kvviews::TextOutTop(c, APosX + 2, APosY, s);
    c.drawLine(APosX, 3, APosX, 42);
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

void TKVAxisX::Print(int32_t ALeft, int32_t ATop, int32_t AWidth, int32_t AHeight) {
    QPainter *pc = fPrinter ? fPrinter->Canvas() : nullptr;
    if (!pc)
        return;
    QPainter &c = *pc;
    c.save();
    c.setPen(QPen(Qt::black, 1));
    const int32_t E = ALeft + AWidth;
    const int32_t F = ATop + 72;
    ResetLabels(width());
    QPoint penPos(ALeft, ATop);
    if (!IsLogX) {
        int32_t x = ALeft;
        uint32_t t = fFirstP + fOffset;
        while (x < E) {
            if (fIndex <= 15) {
                c.drawLine(x, ATop, x, ATop + 10);
                penPos = QPoint(x, ATop + 10);
            }
            if (t % kSecondsPerDay == 0) {
                PrintDate(c, x, ATop, E, 0, t, false);
                if (fIndex == 13) {
                    c.drawLine(penPos, QPoint(x, ATop + 20));
                    penPos = QPoint(x, ATop + 20);
                }
                PrintYear(c, x, ATop, E, 0, t, false);
            }
            if (fIndex <= 10 && t % GetTextDivider() == 0 && x > ALeft + kPrintLabelGap) {
                c.drawLine(penPos, QPoint(x, ATop + 20));
                penPos = QPoint(x, ATop + 20);
                PrintTime(c, x, ATop, E, t, false);
            }
            x += 2 * GetMarkDist();
            t += GetGridStep();
        }
        c.drawLine(ALeft, ATop, ALeft, ATop + AHeight);
        if (fIndex < 10)
            PrintTime(c, ALeft, ATop, E, fFirstP + fOffset, true);
    } else {
        int32_t x = 0;
        for (int64_t v = 10; v < kLogDecadeLimit && x < AWidth; v *= 10) {
            bool valid = false;
            x = TimeToPrnWin(static_cast<uint32_t>(v) + fOffset, AWidth, valid);
            if (!valid)
                continue;
            c.drawLine(x, ATop, x, ATop + 10);
            PrintDate(c, x, ATop, E, 0, fFirstP + fOffset + static_cast<uint32_t>(v), false);
            if (x > fLeftX + kLabelGap) {
                PrintTime(c, x, ATop, E, fFirstP + fOffset + static_cast<uint32_t>(v), false);
                c.drawLine(x, ATop, x, F);
            }
        }
        c.drawLine(ALeft, ATop, ALeft, ATop + AHeight);
        PrintTime(c, ALeft, ATop, E, fFirstP + fOffset, true);
    }
    PrintDate(c, ALeft, ATop, E, fFirstDateX - ALeft, fFirstP + fOffset, true);
    fOldYear = 0xFFFF;
    PrintYear(c, ALeft, ATop, E, fFirstYearX - ALeft, fFirstP + fOffset, true);
    c.drawLine(ALeft, F, E, F);
    c.restore();
}

void TKVAxisX::PrintTime(QPainter &c, int32_t APosX, int32_t APosY, int32_t AWidth, uint32_t ATime, bool AFull) {
    const QString s = TimeText(ATime, AFull);
    const int32_t w = c.fontMetrics().horizontalAdvance(s);
    if (APosX - w / 2 + w < AWidth)
        kvviews::TextOutTop(c, APosX - w / 2, APosY + 14, s);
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
        kvviews::TextOutTop(c, APosX + 2, APosY + 43, s);
    c.drawLine(APosX, APosY, APosX, APosY + 72);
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
        kvviews::TextOutTop(c, APosX + 2, APosY + 73, s);
    c.drawLine(APosX, APosY, APosX, APosY + 100);
    fOldYear = static_cast<uint16_t>(kvplatform::DecodeDateTime(LocalTime(ATime)).Year);
    if (fIsFirstYear) {
        fFirstYearX = APosX;
        fIsFirstYear = false;
    }
}
