#include "views/KVPlotMDL.h"

#include "base/KVPrinter.h"
#include "device/KVFiles.h"
#include "mdl/KVTarget_MDLV2.h"
#include "platform/KVFormat.h"
#include "views/KVAxisXMDL.h"
#include "views/KVAxisYMDL.h"
#include "views/KVPad_MDLV2.h"
#include "views/KVPlotKVL.h"
#include "views/KVViewPaint.h"

#include <QFile>
#include <QPaintEvent>
#include <QPainter>
#include <cmath>
#include <memory>

namespace {

constexpr uint32_t kMarkerFlag = 0x80000000u;
constexpr uint32_t kSecondsPerDay = 86400;
constexpr int64_t kLogDecadeLimit = 1000000000;
constexpr int32_t kLiveDot = 2;
constexpr int kReadBlock = 64 * 1024; // bytes read from the data file at once

QColor Col(int32_t c) { return KVGraphDeclKVL::ColorRefToQColor(c); }

} // namespace

TKVPlotMDL::TKVPlotMDL(QWidget *parent) : QWidget(parent) {
    resize(200, 100);
    setAttribute(Qt::WA_OpaquePaintEvent);
}

MDL::TKVAxisY *TKVPlotMDL::Axis(int32_t aChn) const {
    if (!AxisYList || aChn < 0 || aChn >= int32_t(AxisYList->size()))
        return nullptr;
    return (*AxisYList)[size_t(aChn)];
}

bool TKVPlotMDL::IsCurveDrawn(int32_t aChn) const {
    if (aChn >= kPlotCurvesMDL || !Axis(aChn))
        return false;
    return bAllInOne || aChn == iActiveChn;
}

void TKVPlotMDL::Invalidate() {
    fCacheValid = false;
    update();
}

void TKVPlotMDL::resizeEvent(QResizeEvent *) { fCacheValid = false; }

void TKVPlotMDL::SetBand(const QRect &aBand) {
    fBand = aBand.normalized();
    update(); // the curves stay in the cache; only the band is drawn anew
}

void TKVPlotMDL::DigToWin(const TValueRecMDL &aRaw, TPlotRecMDL &aWin, bool aPrint, int32_t aHeight) const {
    for (int32_t i = 0; i < kPlotCurvesMDL; ++i)
        aWin.Value[i] = kPlotAboveMDL;
    if (!fTarget)
        return;
    const int32_t n = AxisYList ? std::min<int32_t>(int32_t(AxisYList->size()), kPlotCurvesMDL) : 0;
    for (int32_t i = 0; i < n; ++i) {
        if (!IsCurveDrawn(i))
            continue;
        const MDL::TKVAxisY *a = (*AxisYList)[size_t(i)];
        const int32_t k = ValueRecIndexMDL(*fTarget, a->fSensor);
        if (k < 0 || k >= kValueRecMDLValues)
            continue;
        const int32_t d = aRaw.Value[k];
        // Every raw value from 65520 up, and a broken 4-20 mA loop, is missing.
        if (d >= kNoValueMDL || a->fSensor->IsNoValue(d)) {
            aWin.Value[i] = kPlotMissingMDL;
            continue;
        }
        bool lower = false, higher = false;
        const double v = a->CalcValue(d);
        const int32_t y = aPrint ? a->ValueToPrnWin(v, aHeight, lower, higher) : a->ValueToWin(v, lower, higher);
        aWin.Value[i] = lower ? kPlotAboveMDL : higher ? kPlotBelowMDL : y;
    }
}

// One drawn curve of a pass: where its value sits in the stored record
// and the window rows of the digits met so far.
struct TKVPlotMDL::TCurveMap {
    int32_t chn = 0;
    const MDL::TKVAxisY *axis = nullptr;
    int32_t byteOfs = -1; // of its 16-bit word in the record
    int32_t bit = -1;     // a digital input: its bit in the word
    std::vector<int32_t> rows;
};

std::vector<TKVPlotMDL::TCurveMap> TKVPlotMDL::CurveMaps() const {
    std::vector<TCurveMap> maps;
    const int32_t n = AxisYList ? std::min<int32_t>(int32_t(AxisYList->size()), kPlotCurvesMDL) : 0;
    for (int32_t i = 0; i < n; ++i) {
        const MDL::TKVAxisY *a = (*AxisYList)[size_t(i)];
        if (!IsCurveDrawn(i) || !a->fSensor || a->fSensor->ValueOffset < 0)
            continue;
        // Stored records count 16-bit words: all digital inputs share the
        // first one or two, one bit each.
        TCurveMap m;
        m.chn = i;
        m.axis = a;
        const TSenMDL &s = *a->fSensor;
        m.byteOfs = 4 + 2 * s.ValueOffset;
        m.bit = s.Group == kGroupDI ? (s.GroupIdx & 15) : -1;
        m.rows.assign(65536, INT32_MIN);
        maps.push_back(std::move(m));
    }
    return maps;
}

int32_t TKVPlotMDL::RowOf(TCurveMap &m, const uint8_t *aRec, int32_t aRecSize, bool aPrint, int32_t aHeight) const {
    if (m.byteOfs + 2 > aRecSize)
        return kPlotMissingMDL;
    int32_t d = int32_t(aRec[m.byteOfs]) | int32_t(aRec[m.byteOfs + 1]) << 8;
    if (m.bit >= 0)
        d = (d >> m.bit) & 1;
    int32_t &row = m.rows[size_t(d)];
    if (row != INT32_MIN)
        return row;
    // Every raw value from 65520 up, and a broken 4-20 mA loop, is missing.
    if (m.bit < 0 && (d >= kNoValueMDL || m.axis->fSensor->IsNoValue(d)))
        return row = kPlotMissingMDL;
    bool lower = false, higher = false;
    const double v = m.axis->CalcValue(d);
    const int32_t y = aPrint ? m.axis->ValueToPrnWin(v, aHeight, lower, higher) : m.axis->ValueToWin(v, lower, higher);
    return row = lower ? kPlotAboveMDL : higher ? kPlotBelowMDL : y;
}

template <class TVisit>
void TKVPlotMDL::Pass(bool aPrint, int32_t aWidth, int32_t aHeight, TVisit &&aVisit) const {
    if (!fTarget || !fFileDTA || !fAxisX)
        return;
    const int32_t rs = fTarget->READ.iRecSizeWithT;
    if (rs < 4)
        return;
    QFile f(fFileDTA->Path());
    if (!f.open(QIODevice::ReadOnly))
        return;
    std::vector<TCurveMap> maps = CurveMaps();
    const uint32_t zip = fUseZIP ? fAxisX->GetZipStep() : 0;
    bool haveLast = false, havePrev = false, any = false;
    uint32_t lastTaken = 0;
    int32_t prevX = 0;
    std::vector<uint8_t> prev(static_cast<size_t>(rs), uint8_t(0));
    auto visit = [&](const uint8_t *p, int32_t x) {
        TPlotRecMDL r;
        r.Time = x;
        for (int32_t i = 0; i < kPlotCurvesMDL; ++i)
            r.Value[i] = kPlotAboveMDL;
        for (TCurveMap &m : maps)
            r.Value[m.chn] = RowOf(m, p, rs, aPrint, aHeight);
        aVisit(r);
    };
    std::vector<uint8_t> block(size_t(rs) * size_t(std::max(1, kReadBlock / rs)));
    for (;;) {
        const qint64 got = f.read(reinterpret_cast<char *>(block.data()), qint64(block.size()));
        if (got < rs)
            return;
        for (qint64 at = 0; at + rs <= got; at += rs) {
            const uint8_t *p = block.data() + at;
            const uint32_t t = BufferToCardinal(p, 0);
            if (t & kMarkerFlag)
                continue;
            if (haveLast && (zip ? !(t > lastTaken && t - lastTaken > zip) : t <= lastTaken))
                continue;
            haveLast = true;
            lastTaken = t;
            const uint32_t rel = t >= fFirst ? t - fFirst : 0;
            bool valid = false;
            const int32_t x = aPrint ? fAxisX->TimeToPrnWin(rel, aWidth, valid) : fAxisX->TimeToWin(rel, valid);
            if (t < fFirst || x < 0) {
                std::copy(p, p + rs, prev.begin());
                prevX = x;
                havePrev = true;
                continue;
            }
            if (havePrev && !any)
                visit(prev.data(), prevX); // the line enters from the left edge
            any = true;
            visit(p, x);
            if (x > aWidth)
                return; // the line leaves the window; nothing after it shows
        }
    }
}

std::vector<TPlotRecMDL> TKVPlotMDL::PlotRecords(bool aPrint, int32_t aWidth, int32_t aHeight) const {
    std::vector<TPlotRecMDL> out;
    Pass(aPrint, aPrint ? aWidth : width(), aPrint ? aHeight : height(),
         [&out](const TPlotRecMDL &r) { out.push_back(r); });
    return out;
}

void TKVPlotMDL::PaintArrowDown(QPainter &c, int32_t AChn, int32_t AX, int32_t AY) {
    c.setPen(QPen(Col(KVGraphDecl_MDLV2::IndexToColor(AChn)), 1));
    c.drawLine(AX, AY - 5, AX, AY - 20);
    c.drawLine(AX - 1, AY - 15, AX - 1, AY - 18);
    c.drawLine(AX + 1, AY - 15, AX + 1, AY - 18);
    c.drawLine(AX - 2, AY - 15, AX - 2, AY - 16);
    c.drawLine(AX + 2, AY - 15, AX + 2, AY - 16);
}

void TKVPlotMDL::PaintArrowUp(QPainter &c, int32_t AChn, int32_t AX, int32_t AY) {
    c.setPen(QPen(Col(KVGraphDecl_MDLV2::IndexToColor(AChn)), 1));
    c.drawLine(AX, AY + 5, AX, AY + 20);
    c.drawLine(AX - 1, AY + 15, AX - 1, AY + 18);
    c.drawLine(AX + 1, AY + 15, AX + 1, AY + 18);
    c.drawLine(AX - 2, AY + 15, AX - 2, AY + 16);
    c.drawLine(AX + 2, AY + 15, AX + 2, AY + 16);
}

// The drawing of one curve as the records come: stretches of joined
// points, records of one pixel column reduced to the column's first,
// lowest, highest and last point (the same pixels as every record joined
// in turn), symbols over the line, arrows where the curve leaves the window.
struct TKVPlotMDL::TCurvePen {
    TKVPlotMDL *plot;
    QPainter &c;
    int32_t chn;
    const MDL::TKVAxisY *a;
    bool print;
    int32_t left, top;
    QColor col;
    int32_t symCol;
    QPolygon run;
    std::vector<QPoint> pixels, syms;
    int32_t colX = 0, colFirst = 0, colMin = 0, colMax = 0, colLast = 0;
    bool inColumn = false;
    QPoint lastSym{INT32_MIN, INT32_MIN};
    int32_t oy = kPlotMissingMDL, ox = 0;

    void flushColumn() {
        if (!inColumn)
            return;
        for (int32_t y : {colFirst, colMin, colMax, colLast})
            if (run.isEmpty() || run.last() != QPoint(colX, y))
                run << QPoint(colX, y);
        inColumn = false;
    }
    void flushRun() {
        flushColumn();
        if (run.size() >= 2 && a->bLines) {
            c.setPen(QPen(col, a->iLineID + 1));
            c.drawPolyline(run);
        }
        run.clear();
        for (const QPoint &p : syms) {
            if (print)
                TKVPlotKVL::PrintValueAtPos(c, p.x(), p.y(), symCol, a->iDotID, a->bBigSym);
            else
                TKVPlotKVL::PaintValueAtPos(c, p.x(), p.y(), a->iColor, a->iDotID, a->bBigSym);
        }
        syms.clear();
    }
    void add(const TPlotRecMDL &r) {
        const int32_t y = r.Value[chn];
        const int32_t x = r.Time + left;
        if (y >= 0 && oy >= 0 && inColumn && x == colX && !print && a->iDotID == 1 && a->bLines) {
            // The common case of a dense recording: one more record in a
            // joined pixel column, whose line covers its pixel.
            const int32_t wy = y + top;
            colMin = std::min(colMin, wy);
            colMax = std::max(colMax, wy);
            colLast = wy;
            lastSym = QPoint(x, wy);
            oy = y;
            return;
        }
        if (y == kPlotMissingMDL) {
            flushRun();
            oy = y;
            return;
        }
        if (y < 0) {
            flushRun();
            if (!print && oy >= 0) {
                if (y == kPlotAboveMDL)
                    plot->PaintArrowDown(c, chn, ox, oy + top);
                else
                    plot->PaintArrowUp(c, chn, ox, oy + top);
            }
            oy = y;
            return;
        }
        const int32_t wy = y + top;
        if (inColumn && x == colX) {
            colMin = std::min(colMin, wy);
            colMax = std::max(colMax, wy);
            colLast = wy;
        } else {
            flushColumn();
            inColumn = true;
            colX = x;
            colFirst = colMin = colMax = colLast = wy;
        }
        const QPoint at(x, wy);
        if (at != lastSym) {
            lastSym = at;
            if (print || a->iDotID != 1)
                syms.push_back(at);
            else if (!a->bLines || (colFirst == wy && colMin == wy && colMax == wy))
                pixels.push_back(at); // within a joined column the line covers the pixel
        }
        if (!print && (oy == kPlotAboveMDL || oy == kPlotBelowMDL)) {
            if (oy == kPlotAboveMDL)
                plot->PaintArrowUp(c, chn, x, wy - 25);
            else
                plot->PaintArrowDown(c, chn, x, wy + 25);
        }
        oy = y;
        ox = x;
    }
    void finish() {
        flushRun();
        if (!pixels.empty()) {
            c.setPen(QPen(col, 1));
            c.drawPoints(pixels.data(), int(pixels.size()));
        }
    }
};

void TKVPlotMDL::PaintCurves(QPainter &c, bool aPrint, int32_t aLeft, int32_t aTop, int32_t aWidth, int32_t aHeight,
                             bool aNoColors) {
    const int32_t n = AxisYList ? std::min<int32_t>(int32_t(AxisYList->size()), kPlotCurvesMDL) : 0;
    // The other curves first, the active one on top.
    std::vector<int32_t> order;
    for (int32_t i = 0; i < n; ++i)
        if (i != iActiveChn && IsCurveDrawn(i))
            order.push_back(i);
    if (IsCurveDrawn(iActiveChn))
        order.push_back(iActiveChn);
    std::vector<std::unique_ptr<TCurvePen>> pens;
    for (int32_t chn : order) {
        const MDL::TKVAxisY *a = (*AxisYList)[size_t(chn)];
        if (!a->bChecked)
            continue;
        const QColor col = aNoColors ? QColor(Qt::black) : Col(a->iColor);
        pens.push_back(std::make_unique<TCurvePen>(
            TCurvePen{this, c, chn, a, aPrint, aLeft, aTop, col, aNoColors ? 0 : a->iColor, {}, {}, {}}));
    }
    if (pens.empty())
        return;
    Pass(aPrint, aWidth, aHeight, [&pens](const TPlotRecMDL &r) {
        for (auto &p : pens)
            p->add(r);
    });
    for (auto &p : pens)
        p->finish();
}

void TKVPlotMDL::PaintGrid(QPainter &c) {
    if (!fAxisX)
        return;
    const int32_t W = width(), H = height();
    c.setPen(QPen(kvviews::kGrey, 1));
    c.drawLine(0, 0, 0, H);
    if (!bIsLogX) {
        const uint32_t step = fAxisX->GetGridStep();
        const uint32_t main = fAxisX->GetMainDivider();
        uint32_t t = fAxisX->fFirstP + fAxisX->fOffset;
        for (int32_t x = 0; x < W; x += fAxisX->GetMarkDist(), t += step) {
            if (t % main != 0)
                continue;
            if (fAxisX->fIndex >= 13) {
                // From a day a mark on, only where the month changes.
                const auto d0 = kvplatform::DecodeDateTime(fAxisX->LocalTime(t));
                const auto d1 = kvplatform::DecodeDateTime(fAxisX->LocalTime(t - kSecondsPerDay));
                if (d0.Month == d1.Month)
                    continue;
            }
            c.drawLine(x, 0, x, H);
        }
    } else {
        for (int64_t v = 10; v < kLogDecadeLimit; v *= 10) {
            bool valid = false;
            const int32_t x = fAxisX->TimeToWin(fAxisX->fOffset + uint32_t(v), valid);
            if (x >= W)
                break;
            if (x >= 0)
                c.drawLine(x, 0, x, H);
        }
    }
    const MDL::TKVAxisY *a = Axis(iActiveChn);
    if (!a)
        return;
    int k = 0;
    for (int32_t y = H - 1; y >= 0; y -= TKVAxisYScale::kMarkDist, ++k)
        if (a->IsDI() ? (k == 0 || k == 50) : k % TKVAxisYScale::kMainDivider == 0)
            c.drawLine(0, y, W, y);
}

void TKVPlotMDL::PrintGrid(QPainter &c, int32_t ALeft, int32_t ATop, int32_t AWidth, int32_t AHeight, bool ANoColors) {
    if (!fAxisX)
        return;
    c.save();
    c.setPen(QPen(ANoColors ? QColor(Qt::black) : kvviews::kGrey, 1));
    c.drawLine(ALeft, ATop, ALeft, ATop + AHeight);
    if (!bIsLogX) {
        const uint32_t step = fAxisX->GetGridStep();
        uint32_t t = fAxisX->fFirstP + fAxisX->fOffset;
        for (int32_t x = 0; x < AWidth; x += 2 * fAxisX->GetMarkDist(), t += step)
            if (t % fAxisX->GetMainDivider() == 0)
                c.drawLine(ALeft + x, ATop, ALeft + x, ATop + AHeight);
    } else {
        for (int64_t v = 10; v < kLogDecadeLimit; v *= 10) {
            bool valid = false;
            const int32_t x = fAxisX->TimeToPrnWin(fAxisX->fOffset + uint32_t(v), AWidth, valid);
            if (x >= AWidth)
                break;
            if (x >= 0)
                c.drawLine(ALeft + x, ATop, ALeft + x, ATop + AHeight);
        }
    }
    if (const MDL::TKVAxisY *a = Axis(iActiveChn)) {
        const int32_t dist = a->IsDI() ? 4 : TKVAxisYScale::kPrnMarkDist;
        int k = 0;
        for (int32_t y = AHeight - 1; y >= 0; y -= dist, ++k)
            if (a->IsDI() ? (k == 0 || k == 250) : k % TKVAxisYScale::kMainDivider == 0)
                c.drawLine(ALeft, ATop + y, ALeft + AWidth, ATop + y);
    }
    c.restore();
}

void TKVPlotMDL::Paint(QPainter &c) {
    c.fillRect(rect(), bIsBlackBG ? QColor(Qt::black) : kvviews::ButtonFace());
    PaintGrid(c);
    if (!bEnabled || !fTarget)
        return;
    ++fCurveDraws;
    c.setRenderHint(QPainter::Antialiasing, false);
    PaintCurves(c, false, 0, 0, width(), height(), false);
}

void TKVPlotMDL::paintEvent(QPaintEvent *) {
    const qreal dpr = devicePixelRatioF();
    if (!fCacheValid || fCache.size() != size() * dpr) {
        fCache = QPixmap(size() * dpr);
        fCache.setDevicePixelRatio(dpr);
        QPainter pc(&fCache);
        Paint(pc);
        fCacheValid = true;
    }
    QPainter c(this);
    c.drawPixmap(0, 0, fCache);
    if (!fBand.isEmpty()) {
        // A dotted frame in the colour that stands out on the background.
        c.setPen(QPen(bIsBlackBG ? QColor(Qt::white) : QColor(Qt::black), 1, Qt::DotLine));
        c.setBrush(Qt::NoBrush);
        c.drawRect(fBand);
    }
}

void TKVPlotMDL::PaintSingleValue(const TValueRecMDLPacked &ARec) {
    if (!bEnabled || !fTarget || !fAxisX || !AxisYList || AxisYList->empty())
        return;
    // The live record is in the stored layout: unpack it as a data record.
    const int32_t rs = std::clamp(fTarget->READ.iRecSizeWithT, 4, 4 + 2 * kValueRecMDLValues);
    std::vector<uint8_t> bytes(size_t(rs), 0);
    CardinalToBuffer(bytes.data(), 0, ARec.Time);
    for (int32_t k = 0; 4 + 2 * k + 2 <= rs; ++k)
        WordToBuffer(bytes.data(), 4 + 2 * k, ARec.Value[k]);
    TValueRecMDL rec;
    fTarget->ByteArrToValueRec(bytes.data(), rs, rec);
    bool valid = false;
    const int32_t x = fAxisX->TimeToWin(ARec.Time >= fFirst ? ARec.Time - fFirst : 0, valid);
    if (x < 0 || x > width())
        return;
    TPlotRecMDL r;
    DigToWin(rec, r);
    if (!fCacheValid)
        return; // the next full paint shows the record from the file
    QPainter c(&fCache);
    for (int32_t i = 0; i < kPlotCurvesMDL; ++i)
        if (IsCurveDrawn(i) && r.Value[i] >= 0 && Axis(i)->bChecked)
            TKVPlotKVL::PaintValueAtPos(c, x, r.Value[i], Axis(i)->iColor, kLiveDot, Axis(i)->bBigSym);
    update();
}

void TKVPlotMDL::Print(int32_t ALeft, int32_t ATop, int32_t AWidth, int32_t AHeight, bool ANoColors) {
    QPainter *pc = fPrinter ? fPrinter->Canvas() : nullptr;
    if (!pc)
        return;
    PrintGrid(*pc, ALeft, ATop, AWidth, AHeight, ANoColors);
    if (!bEnabled || !fTarget)
        return;
    pc->save();
    pc->setClipRect(QRect(ALeft, ATop, AWidth + 1, AHeight + 1));
    PaintCurves(*pc, true, ALeft, ATop, AWidth, AHeight, ANoColors);
    pc->restore();
}
