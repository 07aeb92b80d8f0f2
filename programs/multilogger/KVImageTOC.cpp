#include "programs/multilogger/KVImageTOC.h"

#include <QPainter>

namespace MultiV2 {

namespace {

constexpr int kGroundY = 26;    // ground surface
constexpr int kCasingTopY = 13; // top of casing
constexpr int kPipeLeft = 20, kPipeRight = 40;
constexpr int kArrowX = 50;
constexpr int kArrowHead = 8; // length of an arrow head
const QColor kGround(224, 224, 224);
const QColor kWater(0, 128, 128);

// A horizontal or vertical line from (x1, y1) up to, not including, (x2, y2),
// as a pen moved to the first point and drawn to the second.
void LineTo(QPainter &c, int x1, int y1, int x2, int y2) {
    if (x1 == x2 && y1 == y2)
        return;
    const int dx = x2 > x1 ? 1 : x2 < x1 ? -1 : 0, dy = y2 > y1 ? 1 : y2 < y1 ? -1 : 0;
    c.drawLine(x1, y1, x2 - dx, y2 - dy);
}

// A filled rectangle from (x1, y1) to, not including, (x2, y2).
void Rect(QPainter &c, int x1, int y1, int x2, int y2, const QColor &aColor) {
    if (x2 > x1 && y2 > y1)
        c.fillRect(x1, y1, x2 - x1, y2 - y1, aColor);
}

void ArrowUp(QPainter &c, int X, int Y) {
    LineTo(c, X, Y, X, Y + kArrowHead);
    for (int d = 1; d <= 3; ++d) {
        LineTo(c, X - d, Y + 2 * d, X - d, Y + kArrowHead);
        LineTo(c, X + d, Y + 2 * d, X + d, Y + kArrowHead);
    }
}

void ArrowDown(QPainter &c, int X, int Y) {
    LineTo(c, X, Y - kArrowHead, X, Y);
    for (int d = 1; d <= 3; ++d) {
        LineTo(c, X - d, Y - kArrowHead + 1, X - d, Y - 2 * d + 1);
        LineTo(c, X + d, Y - kArrowHead + 1, X + d, Y - 2 * d + 1);
    }
}

} // namespace

void PaintImageTOC(QPainter &c, int W, int H) {
    c.setPen(Qt::black);
    LineTo(c, 0, kGroundY, kPipeLeft, kGroundY);
    LineTo(c, kPipeLeft, kGroundY, kPipeLeft, H);
    LineTo(c, kPipeRight, H, kPipeRight, kGroundY);
    LineTo(c, kPipeRight, kGroundY, W, kGroundY);
    Rect(c, 0, kGroundY + 1, kPipeLeft, H, kGround);
    Rect(c, kPipeRight, kGroundY + 1, W, H, kGround);
    c.setPen(Qt::black);
    LineTo(c, kPipeLeft, kCasingTopY, kPipeLeft, H);
    LineTo(c, kPipeRight, kCasingTopY, kPipeRight, H);
    const int levelY = (H / 5) * 4;
    LineTo(c, kPipeRight + 3, levelY, W, levelY);
    LineTo(c, kPipeRight + 1, kCasingTopY, W, kCasingTopY);
    Rect(c, kPipeLeft + 1, levelY, kPipeRight, H, kWater);
    c.setPen(Qt::blue);
    ArrowUp(c, kArrowX, kCasingTopY);
    ArrowDown(c, kArrowX, levelY);
    LineTo(c, kArrowX, kCasingTopY, kArrowX, levelY);
}

TKVImageTOC::TKVImageTOC(QWidget *parent) : QWidget(parent) {
    setObjectName(QStringLiteral("ImageTOC"));
    setFixedWidth(kImageTOCWidth);
}

void TKVImageTOC::paintEvent(QPaintEvent *) {
    QPainter c(this);
    PaintImageTOC(c, width(), height());
}

} // namespace MultiV2
