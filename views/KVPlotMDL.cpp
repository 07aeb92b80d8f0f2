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
#include <algorithm>
#include <bit>
#include <cmath>
#include <cstring>
#include <memory>

namespace {

constexpr uint32_t kMarkerFlag = 0x80000000u;
constexpr uint32_t kSecondsPerDay = 86400;
constexpr int64_t kLogDecadeLimit = 1000000000;
constexpr int32_t kLiveDot = 2;
constexpr int kReadBlock = 64 * 1024;   // bytes read from the data file at once
constexpr int kSweepBytes = 160 * 1024; // read at once when drawing a column at a time
constexpr int kLaneBytes = 16;          // eight 16-bit values of a record side by side
using TLanes = int16_t __attribute__((vector_size(kLaneBytes)));

QColor Col(int32_t c) { return KVGraphDeclKVL::ColorRefToQColor(c); }

} // namespace

TKVPlotMDL::TKVPlotMDL(QWidget *parent) : QWidget(parent) {
    resize(200, 100);
    setAttribute(Qt::WA_OpaquePaintEvent);
}

TKVPlotMDL::~TKVPlotMDL() = default;

TKVColumnDigits TKVPlotMDL::ColumnsOfView() const {
    TKVColumnDigits c;
    c.Wanted = fAxisX && !fAxisX->IsLogX && !fUseZIP;
    if (!c.Wanted)
        return c;
    c.First = fFirst;
    c.Offset = fAxisX->fOffset;
    c.Dist = uint64_t(fAxisX->GetMarkDist());
    c.Step = fAxisX->GetGridStep();
    c.Width = width();
    return c;
}

void TKVPlotMDL::TakeFirstFrameColumns(TKVColumnDigits aColumns) {
    fFirstFrame = std::make_unique<TKVColumnDigits>(std::move(aColumns));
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
    return RowOfDigits(m, d, aPrint, aHeight);
}

int32_t TKVPlotMDL::RowOfDigits(TCurveMap &m, int32_t aDigits, bool aPrint, int32_t aHeight) const {
    const int32_t d = aDigits;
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

template <class TVisit> void TKVPlotMDL::Pass(bool aPrint, int32_t aWidth, int32_t aHeight, TVisit &&aVisit) const {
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
    // A joined curve of one-pixel symbols on the screen: inside a pixel
    // column its line covers every point, so the column needs only the
    // extremes of its points.
    bool joinedPixels() const { return !print && a->iDotID == 1 && a->bLines; }
    void add(const TPlotRecMDL &r) { add(r.Time, r.Value[chn]); }
    // The next point, aX on the plot, aY its row or what is in its place.
    void add(int32_t aX, int32_t y) {
        const int32_t x = aX + left;
        if (y >= 0 && oy >= 0 && inColumn && x == colX && joinedPixels()) {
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
    // More points of the pixel column the last add opened, all inside the
    // window (joinedPixels only): rows aLo .. aHi, the last at aLast. The
    // same as adding each of them.
    void widen(int32_t aLo, int32_t aHi, int32_t aLast) {
        colMin = std::min(colMin, aLo + top);
        colMax = std::max(colMax, aHi + top);
        colLast = aLast + top;
        lastSym = QPoint(colX, colLast);
        oy = aLast;
    }
    void finish() {
        flushRun();
        if (!pixels.empty()) {
            c.setPen(QPen(col, 1));
            c.drawPoints(pixels.data(), int(pixels.size()));
        }
    }
};

bool TKVPlotMDL::SweepColumns(std::vector<std::unique_ptr<TCurvePen>> &aPens, bool aPrint, int32_t aWidth,
                              int32_t aHeight, const TKVColumnDigits *aFirst) const {
    if (!fTarget || !fFileDTA || !fAxisX)
        return false;
    const int32_t rs = fTarget->READ.iRecSizeWithT;
    if (rs < 4)
        return false;
    QFile f(fFileDTA->Path());
    if (!f.open(QIODevice::ReadOnly))
        return false;
    std::vector<TCurveMap> maps = CurveMaps();

    // Each curve with its map. A joined curve of one-pixel symbols takes a
    // pixel column at once where it can: from the smallest and largest
    // digits of the column's records (all values of a record side by side,
    // eight 16-bit lanes at a time), when the rows of every digit between
    // them lie between their rows; for a digital input from whether the
    // column has records with its bit set and clear.
    struct TCurve {
        TCurvePen *pen;
        TCurveMap *map;
        bool columns = false; // the column at once where it can
        int32_t group = 0;    // of its lanes
        int32_t lane = 0;
        int32_t lo = 0, hi = -1; // digits with rows that run one way
    };
    struct TGroup {
        int32_t ofs; // of its first lane in the record
        bool extremes = false, bits = false;
        TLanes lo, hi, any, all;
    };
    std::vector<TCurve> curves;
    std::vector<TGroup> groups;
    const bool lanes = std::endian::native == std::endian::little;
    for (auto &pen : aPens) {
        auto m = std::find_if(maps.begin(), maps.end(), [&](const TCurveMap &cm) { return cm.chn == pen->chn; });
        if (m == maps.end())
            continue; // every point missing above the window: nothing drawn
        TCurve c{pen.get(), &*m};
        const bool bits = m->bit >= 0;
        c.columns =
            lanes && pen->joinedPixels() && m->byteOfs + 2 <= rs && (bits || m->axis->MonotoneDigits(c.lo, c.hi));
        if (c.columns) {
            const int32_t ofs = 4 + (m->byteOfs - 4) / kLaneBytes * kLaneBytes;
            auto g = std::find_if(groups.begin(), groups.end(), [&](const TGroup &x) { return x.ofs == ofs; });
            if (g == groups.end())
                g = groups.insert(groups.end(), TGroup{ofs, false, false, {}, {}, {}, {}});
            (bits ? g->bits : g->extremes) = true;
            c.group = int32_t(g - groups.begin());
            c.lane = (m->byteOfs - ofs) / 2;
        }
        curves.push_back(c);
    }
    if (curves.empty())
        return false;

    // x of a record off the linear scale.
    const bool linear = !fAxisX->IsLogX;
    auto xOfScale = [&](uint32_t rel) -> int32_t {
        bool valid = false;
        return aPrint ? fAxisX->TimeToPrnWin(rel, aWidth, valid) : fAxisX->TimeToWin(rel, valid);
    };

    // The opening scan's columns serve when they were taken for this view
    // of the file as it is, and every curve lies in the scan's lanes and
    // takes each of its columns at once. The curves then get the very calls
    // the pass over the file below makes, column by column.
    auto fromColumns = [&](const TKVColumnDigits &cols) {
        if (aPrint || !linear || fUseZIP || !cols.Complete || cols.RecSize != rs || cols.First != fFirst ||
            cols.Offset != fAxisX->fOffset || cols.Dist != uint64_t(fAxisX->GetMarkDist()) ||
            cols.Step != fAxisX->GetGridStep() || cols.Width != aWidth || cols.Path != fFileDTA->Path() ||
            !cols.SameFile())
            return false;
        for (const TCurve &c : curves)
            if (!c.columns || c.map->bit >= 0 || groups[size_t(c.group)].ofs != 4)
                return false;
        for (const TKVColumnDigits::Column &col : cols.Columns) {
            if (col.Count < 2)
                continue;
            for (const TCurve &c : curves) {
                const int32_t dLo = col.Lo[size_t(c.lane)], dHi = col.Hi[size_t(c.lane)];
                if (dLo < c.lo || dHi > c.hi || RowOfDigits(*c.map, dLo, false, aHeight) < 0 ||
                    RowOfDigits(*c.map, dHi, false, aHeight) < 0)
                    return false;
            }
        }
        for (const TKVColumnDigits::Column &col : cols.Columns)
            for (const TCurve &c : curves) {
                const size_t lane = size_t(c.lane);
                c.pen->add(col.X, RowOfDigits(*c.map, col.First[lane], false, aHeight));
                if (col.Count < 2)
                    continue;
                const int32_t rLo = RowOfDigits(*c.map, col.Lo[lane], false, aHeight);
                const int32_t rHi = RowOfDigits(*c.map, col.Hi[lane], false, aHeight);
                c.pen->widen(std::min(rLo, rHi), std::max(rLo, rHi),
                             RowOfDigits(*c.map, col.Last[lane], false, aHeight));
            }
        return true;
    };
    if (aFirst && fromColumns(*aFirst))
        return true;

    // The records of one pixel column in the chunk at hand (a column that
    // goes on in the next chunk is taken in two pieces, which draw the same).
    std::vector<const uint8_t *> pieceRecs(size_t(std::max(1, kSweepBytes / rs) + 1));
    const TLanes flip = TLanes{} ^ int16_t(INT16_MIN); // digits as signed lanes keep their order
    auto load = [](const uint8_t *p) {
        TLanes v;
        std::memcpy(&v, p, sizeof v);
        return v;
    };
    // The lanes of every group from the piece's first record on.
    auto openLanes = [&](const uint8_t *p) {
        for (TGroup &g : groups) {
            const TLanes v = load(p + g.ofs);
            g.any = g.all = v;
            g.lo = g.hi = v ^ flip;
        }
    };
    // The curves take the piece record by record, every curve in turn as in
    // a record-by-record pass, so that they draw in the same order; a curve
    // that takes the whole column draws only at its first record.
    std::vector<int32_t> wholeLo(curves.size()), wholeHi(curves.size());
    std::vector<char> whole(curves.size());
    auto closePiece = [&](size_t count, int32_t x) {
        const uint8_t *const *piece = pieceRecs.data();
        bool byRecord = false;
        for (size_t k = 0; k < curves.size(); ++k) {
            const TCurve &c = curves[k];
            TCurveMap &m = *c.map;
            bool w = c.columns && count > 1;
            int32_t lo = 0, hi = 0;
            if (w) {
                const TGroup &g = groups[size_t(c.group)];
                if (m.bit >= 0) {
                    const bool set = (uint16_t(g.any[c.lane]) >> m.bit) & 1;
                    const bool clear = !((uint16_t(g.all[c.lane]) >> m.bit) & 1);
                    const int32_t r1 = set ? RowOfDigits(m, 1, aPrint, aHeight) : 0;
                    const int32_t r0 = clear ? RowOfDigits(m, 0, aPrint, aHeight) : 0;
                    w = r0 >= 0 && r1 >= 0;
                    lo = set && clear ? std::min(r0, r1) : set ? r1 : r0;
                    hi = set && clear ? std::max(r0, r1) : set ? r1 : r0;
                } else {
                    const int32_t dLo = uint16_t(g.lo[c.lane] ^ INT16_MIN), dHi = uint16_t(g.hi[c.lane] ^ INT16_MIN);
                    w = dLo >= c.lo && dHi <= c.hi;
                    if (w) {
                        const int32_t rLo = RowOfDigits(m, dLo, aPrint, aHeight);
                        const int32_t rHi = RowOfDigits(m, dHi, aPrint, aHeight);
                        w = rLo >= 0 && rHi >= 0; // then every row between is inside the window
                        lo = std::min(rLo, rHi);
                        hi = std::max(rLo, rHi);
                    }
                }
            }
            whole[k] = w;
            wholeLo[k] = lo;
            wholeHi[k] = hi;
            byRecord = byRecord || !w;
        }
        for (size_t j = 0; j < (byRecord ? count : 1); ++j)
            for (size_t k = 0; k < curves.size(); ++k) {
                TCurve &c = curves[k];
                if (!whole[k]) {
                    c.pen->add(x, RowOf(*c.map, piece[j], rs, aPrint, aHeight));
                } else if (j == 0) {
                    // The column's other points draw nothing of their own.
                    c.pen->add(x, RowOf(*c.map, piece[0], rs, aPrint, aHeight));
                    c.pen->widen(wholeLo[k], wholeHi[k], RowOf(*c.map, piece[count - 1], rs, aPrint, aHeight));
                }
            }
    };

    // What the record loop needs, in locals: the stores through byte
    // pointers would make the compiler read anything it can reach again for
    // every record. The first group's lanes are kept in locals too.
    const uint32_t zip = fUseZIP ? fAxisX->GetZipStep() : 0;
    const uint32_t first = fFirst;
    const uint64_t offset = fAxisX->fOffset;
    const uint64_t dist = uint64_t(fAxisX->GetMarkDist()) * (aPrint ? 2 : 1);
    const uint64_t step = fAxisX->GetGridStep();
    // On a linear scale the times of the last column found are kept, so
    // most records cost a comparison: spans (time - first - offset) from
    // colStart up to colEnd lie at colX.
    uint64_t colStart = 1, colEnd = 0;
    int32_t colX = 0;
    const bool one = !groups.empty();
    const int32_t ofs0 = one ? groups[0].ofs : 0;
    const bool bits0 = one && groups[0].bits, extremes0 = one && groups[0].extremes;
    const size_t nGroups = groups.size();
    TLanes lo0{}, hi0{}, any0{}, all0{};
    const uint8_t **recs = pieceRecs.data();
    size_t count = 0;
    int32_t pieceX = 0;
    auto flush = [&] {
        if (count == 0)
            return;
        if (one) {
            groups[0].lo = lo0;
            groups[0].hi = hi0;
            groups[0].any = any0;
            groups[0].all = all0;
        }
        closePiece(count, pieceX);
        count = 0;
    };
    bool haveLast = false, havePrev = false, any = false;
    uint32_t lastTaken = 0;
    int32_t prevX = 0;
    // Room behind the records for the lanes of the last one, also for the
    // record left of the window kept on its own.
    std::vector<uint8_t> prev(size_t(rs) + kLaneBytes, uint8_t(0));
    const size_t blockBytes = size_t(rs) * size_t(std::max(1, kSweepBytes / rs));
    std::vector<uint8_t> block(blockBytes + kLaneBytes, uint8_t(0));
    for (;;) {
        const qint64 got = f.read(reinterpret_cast<char *>(block.data()), qint64(blockBytes));
        if (got < rs)
            break;
        const uint8_t *const end = block.data() + (got - got % rs);
        for (const uint8_t *p = block.data(); p < end; p += rs) {
            const uint32_t t = uint32_t(p[0]) | uint32_t(p[1]) << 8 | uint32_t(p[2]) << 16 | uint32_t(p[3]) << 24;
            if (t & kMarkerFlag)
                continue;
            if (haveLast && (zip ? !(t > lastTaken && t - lastTaken > zip) : t <= lastTaken))
                continue;
            haveLast = true;
            lastTaken = t;
            const uint32_t rel = t >= first ? t - first : 0;
            int32_t x;
            if (!linear) {
                x = xOfScale(rel);
            } else if (rel < offset) {
                x = -1;
            } else if (rel - offset >= colStart && rel - offset < colEnd) {
                x = colX;
            } else if (dist == 0 || step == 0) {
                x = 0;
            } else {
                const uint64_t q = (rel - offset) * dist / step;
                if (q > uint64_t(INT32_MAX)) {
                    x = 0;
                } else {
                    x = colX = int32_t(q);
                    colStart = (q * step + dist - 1) / dist;     // first span with this x
                    colEnd = ((q + 1) * step + dist - 1) / dist; // first span with the next
                }
            }
            if (t < first || x < 0) {
                std::copy(p, p + rs, prev.begin());
                prevX = x;
                havePrev = true;
                continue;
            }
            if (havePrev && !any) {
                // The line enters from the left edge: a piece of its own.
                recs[0] = prev.data();
                openLanes(prev.data());
                count = 1;
                pieceX = prevX;
                if (one) {
                    lo0 = groups[0].lo;
                    hi0 = groups[0].hi;
                    any0 = groups[0].any;
                    all0 = groups[0].all;
                }
                flush();
            }
            any = true;
            if (count != 0 && x != pieceX)
                flush();
            if (count == 0) {
                openLanes(p);
                if (one) {
                    lo0 = groups[0].lo;
                    hi0 = groups[0].hi;
                    any0 = groups[0].any;
                    all0 = groups[0].all;
                }
                pieceX = x;
            } else if (one) {
                const TLanes v = load(p + ofs0);
                if (bits0) {
                    any0 |= v;
                    all0 &= v;
                }
                if (extremes0) {
                    const TLanes sv = v ^ flip;
                    lo0 = sv < lo0 ? sv : lo0;
                    hi0 = sv > hi0 ? sv : hi0;
                }
                for (size_t gi = 1; gi < nGroups; ++gi) {
                    TGroup &g = groups[gi];
                    const TLanes w = load(p + g.ofs);
                    g.any |= w;
                    g.all &= w;
                    const TLanes sw = w ^ flip;
                    g.lo = sw < g.lo ? sw : g.lo;
                    g.hi = sw > g.hi ? sw : g.hi;
                }
            }
            recs[count++] = p;
            if (x > aWidth) {
                flush(); // the line leaves the window; nothing after it shows
                return false;
            }
            // The records that follow in the same pixel column take the
            // short way: their lanes and their place, nothing else.
            if (!linear || nGroups > 1 || x != colX || rel < offset)
                continue;
            const uint64_t base = uint64_t(first) + offset;
            const uint64_t tLo = base + colStart, tHi = base + colEnd;
            while (p + rs < end) {
                const uint8_t *q = p + rs;
                const uint32_t tq = uint32_t(q[0]) | uint32_t(q[1]) << 8 | uint32_t(q[2]) << 16 | uint32_t(q[3]) << 24;
                if ((tq & kMarkerFlag) || (zip ? !(tq > lastTaken && tq - lastTaken > zip) : tq <= lastTaken) ||
                    tq < tLo || tq >= tHi)
                    break;
                if (one) {
                    const TLanes v = load(q + ofs0);
                    if (bits0) {
                        any0 |= v;
                        all0 &= v;
                    }
                    if (extremes0) {
                        const TLanes sv = v ^ flip;
                        lo0 = sv < lo0 ? sv : lo0;
                        hi0 = sv > hi0 ? sv : hi0;
                    }
                }
                lastTaken = tq;
                recs[count++] = q;
                p = q;
            }
        }
        flush(); // the piece points into the block
    }
    return false;
}

void TKVPlotMDL::PaintCurves(QPainter &c, bool aPrint, int32_t aLeft, int32_t aTop, int32_t aWidth, int32_t aHeight,
                             bool aNoColors, bool aByRecord) {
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
    // The opening scan's columns serve the first frame on the screen only.
    const std::unique_ptr<TKVColumnDigits> first = aPrint ? nullptr : std::move(fFirstFrame);
    if (aByRecord) {
        Pass(aPrint, aWidth, aHeight, [&pens](const TPlotRecMDL &r) {
            for (auto &p : pens)
                p->add(r);
        });
    } else if (SweepColumns(pens, aPrint, aWidth, aHeight, first.get())) {
        ++fColumnFrames;
    }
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

void TKVPlotMDL::PaintRecordByRecord(QPainter &c) {
    c.fillRect(rect(), bIsBlackBG ? QColor(Qt::black) : kvviews::ButtonFace());
    PaintGrid(c);
    if (!bEnabled || !fTarget)
        return;
    c.setRenderHint(QPainter::Antialiasing, false);
    PaintCurves(c, false, 0, 0, width(), height(), false, true);
}

void TKVPlotMDL::PrintCurvesTo(QPainter &c, int32_t aWidth, int32_t aHeight, bool aByRecord) {
    if (bEnabled && fTarget)
        PaintCurves(c, true, 0, 0, aWidth, aHeight, false, aByRecord);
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
        c.setPen(QPen(bIsBlackBG ? QColor(Qt::white) : kvviews::ButtonText(), 1, Qt::DotLine));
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
