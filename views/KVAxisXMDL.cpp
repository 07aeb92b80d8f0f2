/*
 * Labels the logger's time axis in local time when the logger keeps UTC, and paints the scale
 * itself when it is logarithmic. SetTimeBase copies a single flag from the image and keeps no
 * pointer to it, so it has to be called again when the image changes. paintEvent leaves linear
 * scales to the inherited Paint.
 */
#include "views/KVAxisXMDL.h"

#include "device/KVGraphDeclKVL.h"
#include "mdl/KVTarget_MDLV2.h"
#include "views/KVViewPaint.h"

#include <QPainter>

namespace MDL {

TKVAxisX::TKVAxisX(QWidget *parent) : ::TKVAxisX(parent) {
    fLeftX = 75;
    fTarget = nullptr;
}

void TKVAxisX::SetTimeBase(const TKVTarget_MDLV2 *aTarget) {
    if (aTarget && aTarget->IsUTC()) {
        fTimeBase.READ.iOptions |= 0x4u;
        // The flag stays set in fTimeBase once raised; a null fTarget is what switches back to
        // device times.
        fTarget = &fTimeBase;
    } else {
        fTarget = nullptr;
    }
    update();
}

void TKVAxisX::paintEvent(QPaintEvent *) {
    QPainter c(this);
    if (IsLogX)
        PaintLog(c);
    else
        Paint(c);
}

void TKVAxisX::PaintLog(QPainter &c) {
    static constexpr int64_t kDecadeLimit = 1000000000;
    static constexpr int32_t kLabelGap = 40;
    const QColor fg = IsBlackBG ? kvviews::kSilver : QColor(Qt::black);
    c.setFont(GraphFont());
    c.fillRect(rect(), IsBlackBG ? QColor(Qt::black) : kvviews::kSilver);
    c.setPen(QPen(fg, 0));
    const int32_t w = width(), h = height();
    auto text = [&](int32_t x, int32_t y, const QString &s, bool centred) {
        kvviews::TextOutTop(c, centred ? x - c.fontMetrics().horizontalAdvance(s) / 2 : x + 2, y, s);
    };
    const uint32_t t0 = fFirst + fOffset;
    text(fLeftX, TimeRow(), TimeText(t0, true), true);
    text(fLeftX, DateRow(), DateText(t0), false);
    for (int64_t v = 10; v < kDecadeLimit; v *= 10) {
        bool valid = false;
        const int32_t x = fLeftX + TimeToWin(fOffset + uint32_t(v), valid);
        if (x >= w)
            break;
        c.drawLine(x, 0, x, 3);
        // Nearer decades get just the short tick, so their text stays off the first label: with
        // fLeftX 75, labels start at x 116.
        if (x > fLeftX + kLabelGap) {
            const uint32_t t = t0 + uint32_t(v);
            text(x, TimeRow(), TimeText(t, false), true);
            if (fIndexLG < 4)
                text(x, DateRow(), DateText(t), false);
            c.drawLine(x, 0, x, h);
        }
    }
    c.drawLine(fLeftX, 0, fLeftX, h);
    c.drawLine(fLeftX, YearRow(), w, YearRow());
}

} // namespace MDL
