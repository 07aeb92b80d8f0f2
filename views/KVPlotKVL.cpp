#include "views/KVPlotKVL.h"

#include "base/KVPrinter.h"
#include "base/KVTime.h"
#include "device/KVColumnDigits.h"
#include "device/KVFiles.h"
#include "device/KVRecordChunks.h"
#include "device/KVSensor.h"
#include "device/KVTarget.h"
#include "platform/KVFormat.h"
#include "views/KVAxisXKVL.h"
#include "views/KVAxisYKVL.h"
#include "views/KVViewPaint.h"

#include <QMouseEvent>
#include <QPainter>
#include <algorithm>
#include <bit>
#include <climits>
#include <cstring>

namespace {

constexpr int kMaxAxes = 16;
// Records read at a time, and window records gathered before the curves
// take them (small enough that a curve's share stays in the first-level
// cache).
constexpr int kReadChunkRecords = 8192;
constexpr size_t kCurveBatchRecords = 1024;
constexpr int32_t kAbove = -1; // above the top edge, or no value
constexpr int32_t kBelow = -2; // below the bottom edge
constexpr int32_t kUnset = INT32_MIN;
constexpr int16_t kUnsetY = INT16_MIN;
constexpr int kArrowOffset = 25; // arrows of a curve entering the window
constexpr int kMaxLiveValues = 4096;
constexpr int64_t kLogDecadeLimit = 1000000000;
constexpr qreal kBandDash = 3; // pixels of each black dash and white gap of the rubber band
constexpr int32_t kMaxDigit = 65535;
// A pixel column whose digits span at most this many times as many digit
// values as it has records gets the rows of every digit in between looked up
// (they are needed soon after), so its span can come from the table's
// monotone stretches.
constexpr int32_t kDenseColumnFactor = 8;

// Monotone stretches of a digit-to-row table, one bit per pair of
// neighbouring digits (d, d + 1): set in `down` unless both rows are known,
// inside the window and the row does not rise from d to d + 1; `up` alike
// for a row that does not fall. Where no bit is set between a column's
// smallest and largest digit, its span is the rows of those two.
struct TMonotone {
    std::vector<uint64_t> down, up;

    // The stretches of a table of unknown rows: none.
    void All() {
        down.assign(size_t(kMaxDigit + 1) / 64, ~uint64_t(0));
        up = down;
    }
    void Take(const int16_t *table) {
        down.assign(size_t(kMaxDigit + 1) / 64, 0);
        up.assign(down.size(), 0);
        for (size_t w = 0; w < down.size(); ++w) {
            uint64_t dn = 0, u = 0;
            for (int32_t b = 0; b < 64; ++b) {
                const int32_t d = int32_t(w) * 64 + b;
                const int32_t a = table[d], c = d < kMaxDigit ? table[d + 1] : -1;
                const bool known = (a | c) >= 0;
                dn |= uint64_t(!(known && c <= a)) << b;
                u |= uint64_t(!(known && c >= a)) << b;
            }
            down[w] = dn;
            up[w] = u;
        }
    }
    // The row of digit d became known.
    void Known(const int16_t *table, int32_t d) {
        if (d > 0)
            Pair(table, d - 1);
        if (d < kMaxDigit)
            Pair(table, d);
    }
    // Digits aFrom .. aTo got the one row aRow.
    void Known(const int16_t *table, int32_t aFrom, int32_t aTo, int32_t aRow) {
        // Inside the run neither way is broken, unless the row is outside the window.
        SetRange(down, aFrom, aTo, aRow < 0);
        SetRange(up, aFrom, aTo, aRow < 0);
        if (aFrom > 0)
            Pair(table, aFrom - 1);
        if (aTo < kMaxDigit)
            Pair(table, aTo);
    }
    static bool Clear(const std::vector<uint64_t> &bits, int32_t from, int32_t to) { // no bit in [from, to)
        if (from >= to)
            return true;
        const size_t wf = size_t(from / 64), wl = size_t((to - 1) / 64);
        const uint64_t first = ~uint64_t(0) << (from % 64), last = ~uint64_t(0) >> (63 - (to - 1) % 64);
        if (wf == wl)
            return (bits[wf] & first & last) == 0;
        uint64_t any = (bits[wf] & first) | (bits[wl] & last);
        for (size_t w = wf + 1; w < wl; ++w)
            any |= bits[w];
        return any == 0;
    }

    // Bits of the pairs aFrom .. aTo - 1.
    static void SetRange(std::vector<uint64_t> &bits, int32_t aFrom, int32_t aTo, bool on) {
        for (int32_t d = aFrom; d < aTo;) {
            const int32_t b = d % 64, n = std::min(64 - b, aTo - d);
            const uint64_t m = (n == 64 ? ~uint64_t(0) : ((uint64_t(1) << n) - 1)) << b;
            if (on)
                bits[size_t(d / 64)] |= m;
            else
                bits[size_t(d / 64)] &= ~m;
            d += n;
        }
    }

private:
    void Pair(const int16_t *table, int32_t d) {
        const int32_t a = table[d], b = table[d + 1];
        const bool known = a >= 0 && b >= 0; // unknown rows are negative too
        Set(down, d, !(known && b <= a));
        Set(up, d, !(known && b >= a));
    }
    static void Set(std::vector<uint64_t> &bits, int32_t d, bool on) {
        const uint64_t m = uint64_t(1) << (d % 64);
        if (on)
            bits[size_t(d / 64)] |= m;
        else
            bits[size_t(d / 64)] &= ~m;
    }
};

// A line without its end point, as the arrows are specified.
void LineNoEnd(QPainter &c, int x1, int y1, int x2, int y2) {
    if (y2 > y1)
        --y2;
    else if (y2 < y1)
        ++y2;
    c.drawLine(x1, y1, x2, y2);
}

int MonthOf(uint32_t aDevTime) { return kvplatform::DecodeDateTime(DevTimeToDateTime(aDevTime)).Month; }

} // namespace

struct TKVPlotKVL::Mapping {
    bool print = false;
    int32_t width = 0;  // plot width: records beyond end the curves
    int32_t height = 0; // for the paper mapping
    int32_t left = 0, top = 0;
    bool adjust = false;
    bool noColors = false;
    // One entry per curve drawn, with what the record loop needs of it.
    struct Plan {
        int index = 0;
        TKVAxisY *axis = nullptr;
        TSensor *sensor = nullptr;
        int valueOffset = -1; // position of the sensor's digits in the record, -1 none
        bool checked = false;
        bool lines = false;
        bool pixelSymbol = false; // the curve's symbol is a single pixel
        // y of raw digits, kUnsetY until computed; empty when y depends on the
        // record's time. 16 bits keep the tables of eight curves in the cache.
        std::vector<int16_t> table;
        uint64_t rowsKey = 0;          // the view the table belongs to, when it is the axis's own
        TMonotone *monotone = nullptr; // kept in step with the table while a paint collects
        // The table's monotone stretches, and whether they still describe it.
        TMonotone runs;
        bool runsInStep = false;
        // Rows run one way from this digit up and below it (-1: they need not).
        int32_t monotoneFrom = -1;
    };
    std::vector<Plan> plans;
    bool planned = false;

    // A screen table goes back to its axis, for the next paint of the same view.
    ~Mapping() {
        for (Plan &p : plans)
            if (p.rowsKey != 0 && p.axis) {
                p.axis->fDigitRows.swap(p.table);
                p.axis->fDigitRowsKey = p.rowsKey;
                if (!p.runsInStep)
                    p.runs.down.clear();
                p.axis->fDigitRowsDown.swap(p.runs.down);
                p.axis->fDigitRowsUp.swap(p.runs.up);
            }
    }
};

// Drawing commands of one curve, collected over the record loop and drawn in
// one go. Runs inside one pixel column collapse into one vertical line, and
// a symbol already drawn at a pixel is not drawn again.
class TKVPlotKVL::CurveBatch {
public:
    std::vector<QLine> segs;
    std::vector<QPoint> syms;
    std::vector<std::pair<bool, QPoint>> arrows; // true: PaintArrowUp

    // A line between two consecutive points. Lines inside one pixel column
    // extend the column's open vertical run instead of adding a line each.
    inline __attribute__((always_inline)) void AddSeg(int xo, int yo, int xn, int yn) {
        if (xo == xn) {
            if (runOpen_ && runX_ == xo) {
                runMin_ = std::min(runMin_, yn);
                runMax_ = std::max(runMax_, yn);
                return;
            }
            CloseRun();
            runOpen_ = true;
            runX_ = xo;
            runMin_ = std::min(yo, yn);
            runMax_ = std::max(yo, yn);
            return;
        }
        CloseRun();
        segs.emplace_back(xo, yo, xn, yn);
    }
    // Points of the same pixel column from lo to hi, joined to the column's
    // first point, which AddPoint has placed.
    void WidenRun(int x, int lo, int hi) {
        if (!(runOpen_ && runX_ == x)) {
            CloseRun();
            runOpen_ = true;
            runX_ = x;
            runMin_ = lo;
            runMax_ = hi;
            return;
        }
        runMin_ = std::min(runMin_, lo);
        runMax_ = std::max(runMax_, hi);
    }
    // The curve breaks (a point without value or outside the window): the
    // run must not join what comes after.
    void Break() { CloseRun(); }
    void CloseRun() {
        if (runOpen_) {
            segs.emplace_back(runX_, runMin_, runX_, runMax_);
            runOpen_ = false;
        }
    }
    void AddSym(int x, int y) {
        if (x != colX_) {
            colX_ = x;
            ++stamp_;
        }
        if (y >= 0 && y < int(seen_.size())) {
            if (seen_[size_t(y)] == stamp_)
                return;
            seen_[size_t(y)] = stamp_;
        }
        syms.emplace_back(x, y);
    }
    void AddArrow(bool up, int x, int y) {
        if (!arrows.empty() && arrows.back().first == up && arrows.back().second == QPoint(x, y))
            return;
        arrows.emplace_back(up, QPoint(x, y));
    }
    void Reserve(int height) { seen_.assign(size_t(std::max(0, height) + 2), 0); }

    // The step from the curve's previous point (xo, yo) to its new point:
    // the joining line, the symbol, and the arrows where the curve leaves or
    // enters the window or has no value (y -1 above or none, -2 below).
    // Paper shows no arrows.
    inline __attribute__((always_inline)) void AddPoint(int xo, int yo, int xn, int yn, bool exist, bool lines,
                                                        bool pixelSymbol, bool arrows) {
        if (yn < 0) {
            Break();
            if (arrows && yo >= 0)
                AddArrow(yn == kBelow, xo, yo);
            return;
        }
        const bool joined = lines && exist && yo >= 0;
        if (joined)
            AddSeg(xo, yo, xn, yn);
        else
            Break();
        // A one-pixel symbol at the end of a line is drawn by the line.
        if (!(joined && pixelSymbol))
            AddSym(xn, yn);
        if (arrows && yo < 0) {
            if (yo == kAbove)
                AddArrow(true, xn, yn - kArrowOffset);
            else
                AddArrow(false, xn, yn + kArrowOffset);
        }
    }

private:
    bool runOpen_ = false;
    int runX_ = 0, runMin_ = 0, runMax_ = 0;
    int colX_ = INT_MIN;
    uint32_t stamp_ = 0;
    std::vector<uint32_t> seen_;
};

TKVPlotKVL::TKVPlotKVL(QWidget *parent) : QWidget(parent) {
    resize(200, 100);
    setMouseTracking(false);
}

TKVPlotKVL::~TKVPlotKVL() = default;

TKVColumnDigits TKVPlotKVL::ColumnsOfView(const TKVAxisXScale &aView, uint32_t aFirst) const {
    TKVColumnDigits c;
    c.Wanted = !bIsLogX && !aView.IsLogX && !fUseZIP;
    if (!c.Wanted)
        return c;
    c.First = aFirst;
    c.Offset = aView.fOffset;
    c.Dist = uint64_t(aView.GetMarkDist());
    c.Step = std::max<uint64_t>(1, aView.GetGridStep());
    c.Width = width();
    c.SkipsTimeZero = true;
    return c;
}

void TKVPlotKVL::TakeFirstFrameColumns(TKVColumnDigits aColumns) {
    fFirstFrame = std::make_unique<TKVColumnDigits>(std::move(aColumns));
}

int TKVPlotKVL::AxisCount() const { return AxisYList ? std::min<int>(int(AxisYList->size()), kMaxAxes) : 0; }

bool TKVPlotKVL::IsDrawn(int aIndex) const { return bAllInOne || aIndex == iActiveChn; }

void TKVPlotKVL::paintEvent(QPaintEvent *) {
    QPainter c(this);
    Paint(c);
    if (bEnabled && fTarget) {
        for (const TPlotRawDataKVL &rec : fLiveValues) {
            bool valid = false;
            const int32_t x = fAxisX ? fAxisX->TimeToWin(rec.Time - fFirst, valid) : -1;
            if (rec.Time < fFirst || x < 0 || x > width())
                continue;
            Mapping m;
            m.width = width();
            TPlotRecKVL r;
            Convert(m, rec, r);
            std::vector<CurveBatch> batches(static_cast<size_t>(AxisCount()));
            for (auto &b : batches)
                b.Reserve(height());
            AddValue(m, batches, false, r, r);
            DrawBatches(c, m, batches);
        }
    }
    if (bBandVisible) {
        // Black dashes on a white line: one of the two stands out on the
        // black and the grey background and on the grid lines alike, where
        // inverted pixels would vanish on a mid-grey line.
        const QRect band = BandRect.normalized();
        c.setBrush(Qt::NoBrush);
        c.setPen(QPen(Qt::white, 1, Qt::SolidLine));
        c.drawRect(band);
        QPen dashes(Qt::black, 1, Qt::CustomDashLine);
        dashes.setDashPattern({kBandDash, kBandDash});
        c.setPen(dashes);
        c.drawRect(band);
    }
}

void TKVPlotKVL::Paint(QPainter &c) {
    // The opening scan's columns serve the first paint on the screen only.
    const std::unique_ptr<TKVColumnDigits> first = std::move(fFirstFrame);
    c.fillRect(rect(), bIsBlackBG ? QColor(Qt::black) : kvviews::ButtonFace());
    PaintGrid(c);
    if (!bEnabled || !fTarget || !fFileDTA || !fAxisX)
        return;
    Mapping m;
    m.width = width();
    m.adjust = true;
    RenderCurves(c, m, first.get());
}

std::vector<int32_t> TKVPlotKVL::TimeGridLines(int32_t aWidth, int32_t aMarkDist) const {
    // A line at every tick whose time is a multiple of the main divider;
    // from zoom index 13 on, only the first of each month.
    std::vector<int32_t> xs;
    int lastMonth = 0;
    uint32_t t = fAxisX->fOffset;
    for (int32_t x = 0; x < aWidth && aMarkDist > 0; x += aMarkDist, t += fAxisX->GetGridStep()) {
        const uint32_t abs = fAxisX->fFirstP + t;
        if (!fAxisX->IsMainTick(abs))
            continue;
        if (fAxisX->fIndex >= 13) {
            const int month = MonthOf(abs);
            if (month == lastMonth)
                continue;
            lastMonth = month;
        }
        xs.push_back(x);
    }
    return xs;
}

void TKVPlotKVL::PaintGrid(QPainter &c) {
    if (!bEnabled || !fAxisX)
        return;
    const int32_t W = width(), H = height();
    c.setPen(QPen(kvviews::kGrey, 1));
    c.drawLine(0, 0, 0, H);
    if (!bIsLogX) {
        for (int32_t x : TimeGridLines(W, fAxisX->GetMarkDist()))
            c.drawLine(x, 0, x, H);
    } else {
        int32_t x = 0;
        for (int64_t v = 10; v < kLogDecadeLimit && x < W; v *= 10) {
            bool valid = false;
            // The curves' own mapping: a record v seconds after the offset lies here.
            x = fAxisX->TimeToWin(fAxisX->fOffset + uint32_t(v), valid);
            if (valid && x >= 0)
                c.drawLine(x, 0, x, H);
        }
    }
    const TKVAxisY *axis = (iActiveChn >= 0 && iActiveChn < AxisCount()) ? (*AxisYList)[size_t(iActiveChn)] : nullptr;
    if (!axis)
        return;
    const bool digital = axis->fSensor && axis->fSensor->IsDI();
    int k = 0;
    for (int32_t y = H - 1; y >= 0; y -= TKVAxisYScale::kMarkDist, ++k) {
        if (digital ? (k == 0 || k == 50) : (k % TKVAxisYScale::kMainDivider == 0))
            c.drawLine(0, y, W, y);
    }
}

void TKVPlotKVL::Plan(Mapping &m) {
    if (m.planned)
        return;
    m.planned = true;
    const int n = AxisCount();
    for (int i = 0; i < n; ++i) {
        if (!IsDrawn(i))
            continue;
        Mapping::Plan p;
        p.index = i;
        p.axis = (*AxisYList)[size_t(i)];
        p.sensor = p.axis ? p.axis->fSensor : nullptr;
        if (p.sensor && p.sensor->iValueOffset >= 0 && p.sensor->iValueOffset < 8)
            p.valueOffset = p.sensor->iValueOffset;
        p.checked = p.axis && p.axis->bChecked;
        p.lines = p.axis && p.axis->bLines;
        p.pixelSymbol = p.axis && p.axis->iDotID == 1 && !m.print;
        if (p.valueOffset >= 0 && p.axis->IsTimeIndependent()) {
            if (!m.print) {
                // The screen rows of the last paint still hold when the view is the same.
                p.rowsKey = p.axis->DigitRowsKey(m.adjust);
                if (p.axis->fDigitRowsKey == p.rowsKey && p.axis->fDigitRows.size() == 65536) {
                    p.table.swap(p.axis->fDigitRows);
                    p.runs.down.swap(p.axis->fDigitRowsDown);
                    p.runs.up.swap(p.axis->fDigitRowsUp);
                    p.runsInStep = p.runs.down.size() == 1024 && p.runs.up.size() == 1024;
                }
                p.axis->fDigitRowsKey = 0;
            }
            if (p.table.size() != 65536) {
                p.table.assign(65536, kUnsetY);
                p.runs.All();
                p.runsInStep = true;
            }
            p.monotoneFrom = p.axis->MonotoneDigitsFrom(m.adjust, m.print, m.height);
        }
        m.plans.push_back(std::move(p));
    }
}

int32_t TKVPlotKVL::YOf(Mapping &m, size_t aPlan, uint32_t aTime, uint16_t aRaw) {
    Mapping::Plan &p = m.plans[aPlan];
    // Every raw value from 0xFFF0 up is "no value", not only 0xFFF0.
    if (p.valueOffset < 0 || aRaw >= kNoValueDigits)
        return kAbove;
    if (!p.table.empty() && p.table[aRaw] != kUnsetY)
        return p.table[aRaw];
    const uint16_t d = m.adjust ? p.sensor->GetDigitVal(aRaw) : aRaw;
    bool invalid = false;
    const double v = p.axis->CalcValue(aTime, d, invalid);
    int32_t y = kAbove;
    if (!invalid) {
        bool lower = false, higher = false;
        y = m.print ? p.axis->ValueToPrnWin(v, m.height, lower, higher) : p.axis->ValueToWin(v, lower, higher);
        if (lower)
            y = kAbove;
        else if (higher)
            y = kBelow;
    }
    if (!p.table.empty() && y > INT16_MIN && y <= INT16_MAX) {
        p.table[aRaw] = int16_t(y);
        if (p.monotone)
            p.monotone->Known(p.table.data(), aRaw);
        else
            p.runsInStep = false;
    }
    return y;
}

void TKVPlotKVL::FillRows(Mapping &m, size_t aPlan, uint32_t aTime, int32_t aLo, int32_t aHi) {
    Mapping::Plan &p = m.plans[aPlan];
    aHi = std::min(aHi, int32_t(kNoValueDigits) - 1);
    if (p.table.empty() || aLo > aHi)
        return;
    int16_t *table = p.table.data();
    auto row = [&](int32_t d) -> int32_t {
        const int32_t y = table[d];
        return y != kUnsetY ? y : YOf(m, aPlan, aTime, uint16_t(d));
    };
    const int32_t from = p.monotoneFrom;
    if (from < 0) {
        for (int32_t d = aLo; d <= aHi; ++d)
            row(d);
        return;
    }
    if (aLo < from && aHi >= from) {
        FillRows(m, aPlan, aTime, aLo, from - 1);
        FillRows(m, aPlan, aTime, from, aHi);
        return;
    }
    // The rows run one way, so the digits of one row lie side by side: each
    // run is found from where the row changes, looked up next to where the
    // last run's length puts it (runs of an even scale differ by a digit at
    // most), then doubling the steps and halving back.
    int32_t step = 0; // length of the last whole run
    for (int32_t d = aLo; d <= aHi;) {
        const int32_t r = row(d);
        if (r < INT16_MIN || r > INT16_MAX || table[d] != r) { // no row kept: digit by digit
            for (int32_t q = d; q <= aHi; ++q)
                row(q);
            return;
        }
        int32_t good = d;      // last digit known to have row r
        int32_t bad = aHi + 1; // first digit known not to, or the end
        bool bounded = false;
        if (step > 1 && d + step - 1 <= aHi) {
            const int32_t g = d + step - 1;
            if (row(g) == r) {
                good = g;
            } else {
                bad = g;
                bounded = true;
                if (g - 1 > good && row(g - 1) == r)
                    good = g - 1;
            }
        }
        for (int32_t inc = 1; !bounded && good + inc <= aHi; inc *= 2) {
            if (row(good + inc) == r) {
                good += inc;
            } else {
                bad = good + inc;
                bounded = true;
            }
        }
        while (bad - good > 1) {
            const int32_t mid = good + (bad - good) / 2;
            if (row(mid) == r)
                good = mid;
            else
                bad = mid;
        }
        std::fill(table + d, table + good + 1, int16_t(r));
        if (p.monotone)
            p.monotone->Known(table, d, good, r);
        else
            p.runsInStep = false;
        if (d > aLo)
            step = good - d + 1;
        d = good + 1;
    }
}

std::vector<int16_t> TKVPlotKVL::DigitRows(int aIndex, bool aAdjust, int32_t aLo, int32_t aHi, bool aByRuns) {
    Mapping m;
    m.width = width();
    m.adjust = aAdjust;
    Plan(m);
    std::vector<int16_t> rows;
    for (size_t k = 0; k < m.plans.size(); ++k) {
        Mapping::Plan &p = m.plans[k];
        if (p.index != aIndex || p.table.empty())
            continue;
        p.rowsKey = 0; // the table stays out of the axis's cache
        std::fill(p.table.begin(), p.table.end(), kUnsetY);
        if (aByRuns)
            FillRows(m, k, 0, aLo, aHi);
        for (int32_t d = aLo; d <= aHi; ++d)
            rows.push_back(int16_t(YOf(m, k, 0, uint16_t(d))));
    }
    return rows;
}

void TKVPlotKVL::Convert(Mapping &m, const TPlotRawDataKVL &raw, TPlotRecKVL &win) {
    if (raw.Time < fFirst)
        return;
    Plan(m);
    bool valid = false;
    win.Time =
        m.print ? fAxisX->TimeToPrnWin(raw.Time - fFirst, m.width, valid) : fAxisX->TimeToWin(raw.Time - fFirst, valid);
    for (size_t k = 0; k < m.plans.size(); ++k) {
        const Mapping::Plan &p = m.plans[k];
        const uint16_t d = p.valueOffset >= 0 ? raw.Value[p.valueOffset] : 0;
        // The common case, a digit value already seen, without a call.
        const int32_t cached = (!p.table.empty() && d < kNoValueDigits) ? p.table[d] : kUnsetY;
        win.Value[p.index] = cached != kUnsetY ? cached : YOf(m, k, raw.Time, d);
    }
}

void TKVPlotKVL::DigToWin(const TPlotRawDataKVL &aRawValues, TPlotRecKVL &aWinValues, bool aAdjust) {
    if (!fAxisX)
        return;
    Mapping m;
    m.width = width();
    m.adjust = aAdjust;
    Convert(m, aRawValues, aWinValues);
}

void TKVPlotKVL::DigToPrnWin(int32_t AWidth, int32_t AHeight, const TPlotRawDataKVL &aRawValues,
                             TPlotRecKVL &aWinValues) {
    if (!fAxisX)
        return;
    Mapping m;
    m.print = true;
    m.width = AWidth;
    m.height = AHeight;
    Convert(m, aRawValues, aWinValues);
}

void TKVPlotKVL::AddValue(Mapping &m, std::vector<CurveBatch> &batches, bool AExist, const TPlotRecKVL &AOld,
                          const TPlotRecKVL &ANew) {
    Plan(m);
    for (const Mapping::Plan &p : m.plans) {
        if (!p.checked)
            continue;
        batches[size_t(p.index)].AddPoint(AOld.Time, AOld.Value[p.index], ANew.Time, ANew.Value[p.index], AExist,
                                          p.lines, p.pixelSymbol, !m.print);
    }
}

void TKVPlotKVL::DrawBatches(QPainter &c, const Mapping &m, std::vector<CurveBatch> &batches) {
    const int n = AxisCount();
    auto draw = [&](int i) {
        const TKVAxisY *axis = (*AxisYList)[size_t(i)];
        if (!axis || !axis->bChecked)
            return;
        CurveBatch &b = batches[size_t(i)];
        b.CloseRun();
        const int32_t colRef = m.noColors ? 0 : axis->iColor;
        const QColor col = KVGraphDeclKVL::ColorRefToQColor(colRef);
        c.save();
        c.translate(m.left, m.top);
        QPen pen(col, axis->iLineID + 1);
        // A one-pixel line on the screen is the same with a cosmetic pen,
        // which takes the painter's fast path.
        pen.setCosmetic(!m.print && axis->iLineID == 0);
        c.setPen(pen);
        c.setBrush(col);
        if (!b.segs.empty())
            c.drawLines(b.segs.data(), int(b.segs.size()));
        if (m.print) {
            for (const QPoint &p : b.syms)
                PrintValueAtPos(c, p.x(), p.y(), colRef, axis->iDotID, axis->bBigSym);
        } else if (axis->iDotID == 1) {
            c.setPen(QPen(col, 1));
            c.drawPoints(b.syms.data(), int(b.syms.size()));
        } else {
            for (const QPoint &p : b.syms)
                PaintValueAtPos(c, p.x(), p.y(), colRef, axis->iDotID, axis->bBigSym);
        }
        for (const auto &[up, p] : b.arrows) {
            if (up)
                PaintArrowUp(c, uint16_t(i), p.x(), p.y());
            else
                PaintArrowDown(c, uint16_t(i), p.x(), p.y());
        }
        c.restore();
    };
    // The active curve comes last, on top of the others.
    for (int i = 0; i < n; ++i)
        if (i != iActiveChn && IsDrawn(i))
            draw(i);
    if (iActiveChn >= 0 && iActiveChn < n)
        draw(iActiveChn);
}

void TKVPlotKVL::RenderCurves(QPainter &c, const Mapping &mIn, const TKVColumnDigits *aFirst) {
    Mapping m = mIn;
    std::vector<CurveBatch> batches;
    if (CollectCurves(m, batches, aFirst))
        DrawBatches(c, m, batches);
}

std::vector<TKVPlotKVL::TCurveTrace> TKVPlotKVL::TraceCurves() {
    Mapping m;
    m.width = width();
    m.adjust = true;
    std::vector<CurveBatch> batches;
    std::vector<TCurveTrace> out;
    if (!bEnabled || !fTarget || !fFileDTA || !fAxisX || !CollectCurves(m, batches))
        return out;
    for (CurveBatch &b : batches) {
        b.CloseRun();
        out.push_back({b.syms, b.segs, b.arrows});
    }
    return out;
}

bool TKVPlotKVL::CollectCurves(Mapping &m, std::vector<CurveBatch> &batches, const TKVColumnDigits *aFirst) {
    const int n = AxisCount();
    if (n == 0 || !fTarget || !fFileDTA)
        return false;
    const int rs = fTarget->READ.iRecSizeWithT;
    TKVRecordChunks chunks;
    // The first paint may draw from the opening scan's columns without
    // reading the file.
    const bool columns = aFirst && aFirst->Complete && aFirst->RecSize == rs;
    if (!columns && !chunks.Open(fFileDTA->Path(), rs, kReadChunkRecords))
        return false;
    batches.assign(static_cast<size_t>(n), CurveBatch());
    for (auto &b : batches)
        b.Reserve(m.print ? m.height : height());
    Plan(m);
    const int nValues = (rs - 4) / 2;

    // What the record loop needs of each curve, in one flat array.
    struct Hot {
        const int16_t *table; // null: y depends on the record's time
        int byteOffset;       // of the curve's digits in the record, -1 none
        bool checked, lines, pixelSymbol;
        // A joined curve of one-pixel symbols draws, inside one pixel column,
        // just the span of its points: the column's points after the first
        // only widen that span, as long as they all have a value inside the
        // window.
        bool spans;
        CurveBatch *batch;
        int32_t lastY;       // y of the curve's previous point
        TMonotone *monotone; // of the table (spans only)
    };
    std::vector<Hot> hot;
    for (Mapping::Plan &p : m.plans) {
        // Missing digits map to "no value" without a call.
        if (!p.table.empty() && p.table[kNoValueDigits] != kAbove) {
            std::fill(p.table.begin() + kNoValueDigits, p.table.end(), int16_t(kAbove));
            if (p.runsInStep) { // rows outside the window break every stretch
                TMonotone::SetRange(p.runs.down, kNoValueDigits - 1, kMaxDigit, true);
                TMonotone::SetRange(p.runs.up, kNoValueDigits - 1, kMaxDigit, true);
            }
        }
        const int byteOffset = p.valueOffset >= 0 && p.valueOffset < nValues ? 4 + 2 * p.valueOffset : -1;
        const bool spans = p.checked && p.lines && p.pixelSymbol && !p.table.empty() && byteOffset >= 0;
        hot.push_back({p.table.empty() ? nullptr : p.table.data(), byteOffset, p.checked, p.lines, p.pixelSymbol, spans,
                       &batches[size_t(p.index)], 0, &p.runs});
        // The stretches kept with the rows of the last paint still hold.
        if (spans && !p.runsInStep)
            p.runs.Take(p.table.data());
        p.runsInStep = spans;
    }
    // Rows looked up during the collection keep the stretches in step.
    struct Unlink {
        Mapping &m;
        ~Unlink() {
            for (Mapping::Plan &p : m.plans)
                p.monotone = nullptr;
        }
    } unlink{m};
    for (size_t k = 0; k < hot.size(); ++k)
        if (hot[k].spans)
            m.plans[k].monotone = hot[k].monotone;
    int32_t lastX = 0; // x of the previous window record

    auto digitsAt = [](const uint8_t *rec, int byteOffset) -> uint16_t {
        return byteOffset >= 0 ? uint16_t(rec[byteOffset] | rec[byteOffset + 1] << 8) : 0;
    };
    auto yAt = [&](size_t k, uint32_t t, uint16_t d) -> int32_t {
        const int32_t y = hot[k].table ? hot[k].table[d] : kUnsetY;
        return y != kUnsetY ? y : YOf(m, k, t, d);
    };

    // x of a record. On a linear screen scale the next column's first time
    // is kept, so most records cost one comparison.
    const bool fastX = !m.print && !fAxisX->IsLogX;
    const uint64_t offset = fAxisX->fOffset;
    const uint64_t markDist = uint64_t(fAxisX->GetMarkDist());
    const uint64_t gridStep = std::max<uint64_t>(1, fAxisX->GetGridStep());
    // The device times of the column cached: colLen times from colTime on.
    uint32_t colTime = 0, colLen = 0;
    int32_t colX = 0;
    // Kept in locals: the loop's stores through byte pointers would make
    // the compiler read members again for every record.
    const uint32_t firstTime = fFirst;
    auto xOf = [&](uint32_t t) -> int32_t {
        if (uint32_t(t - colTime) < colLen)
            return colX;
        if (t < firstTime)
            return -1;
        if (fastX) {
            const uint64_t span = uint64_t(t - firstTime);
            if (span < offset)
                return -1;
            const uint64_t rel = span - offset;
            const uint64_t q = rel * markDist / gridStep;
            if (q > uint64_t(INT32_MAX))
                return 0;
            colX = int32_t(q);
            // From the first time with this x up to the first with the next.
            const uint64_t from = firstTime + offset + (q * gridStep + markDist - 1) / markDist;
            const uint64_t to = std::min<uint64_t>(firstTime + offset + ((q + 1) * gridStep + markDist - 1) / markDist,
                                                   uint64_t(UINT32_MAX) + 1);
            colTime = uint32_t(from);
            colLen = from < to ? uint32_t(to - from) : 0;
            return colX;
        }
        bool valid = false;
        return m.print ? fAxisX->TimeToPrnWin(t - fFirst, m.width, valid) : fAxisX->TimeToWin(t - fFirst, valid);
    };
    // The last record left of the window becomes the old record of the
    // first one inside it.
    auto takePrev = [&](const uint8_t *rec) {
        const uint32_t t = TKVRecordChunks::TimeOf(rec);
        if (t < fFirst)
            return; // such a record gives no window record
        lastX = xOf(t);
        for (size_t k = 0; k < hot.size(); ++k)
            hot[k].lastY = yAt(k, t, digitsAt(rec, hot[k].byteOffset));
    };

    // The opening scan's columns serve when they were taken for this view
    // of the file as it is, and every curve drawn takes each column as the
    // span of its points' rows (a joined line of one-pixel points) and its
    // rows run one way from the column's least to its greatest digit,
    // inside the window, so that the span is the rows of those two. The
    // curves then get the very steps the pass over the file below gives
    // them, column by column.
    auto oneWay = [&](size_t k, uint16_t dLo, uint16_t dHi, int32_t &lo, int32_t &hi) {
        const int16_t *table = hot[k].table;
        if (table[dLo] < 0 || table[dHi] < 0)
            return false;
        if (TMonotone::Clear(hot[k].monotone->down, dLo, dHi)) {
            lo = table[dHi];
            hi = table[dLo];
            return true;
        }
        if (TMonotone::Clear(hot[k].monotone->up, dLo, dHi)) {
            lo = table[dLo];
            hi = table[dHi];
            return true;
        }
        return false;
    };
    auto fromColumns = [&](const TKVColumnDigits &cols) {
        if (m.print || !fastX || fUseZIP || cols.First != firstTime || cols.Offset != offset || cols.Dist != markDist ||
            cols.Step != gridStep || cols.Width != m.width || cols.Path != fFileDTA->Path() || !cols.SameFile())
            return false;
        for (const Hot &h : hot)
            if (h.checked && !h.spans)
                return false;
        int32_t lo = 0, hi = 0;
        for (size_t k = 0; k < hot.size(); ++k) {
            if (!hot[k].checked)
                continue;
            const size_t lane = size_t(hot[k].byteOffset - 4) / 2;
            for (const TKVColumnDigits::Column &col : cols.Columns) {
                if (col.Count < 2) {
                    if (yAt(k, firstTime, col.First[lane]) < 0)
                        return false;
                    continue;
                }
                const uint16_t dLo = col.Lo[lane], dHi = col.Hi[lane];
                if (dHi >= kNoValueDigits)
                    return false;
                if (!oneWay(k, dLo, dHi, lo, hi)) {
                    FillRows(m, k, firstTime, dLo, dHi);
                    if (!oneWay(k, dLo, dHi, lo, hi))
                        return false;
                }
            }
        }
        for (size_t k = 0; k < hot.size(); ++k) {
            Hot &h = hot[k];
            if (!h.checked)
                continue;
            const size_t lane = size_t(h.byteOffset - 4) / 2;
            CurveBatch &b = *h.batch;
            int32_t xo = 0, yo = 0;
            bool exist = false;
            for (const TKVColumnDigits::Column &col : cols.Columns) {
                const int32_t yn = h.table[col.First[lane]];
                b.AddPoint(xo, yo, col.X, yn, exist, true, true, true);
                yo = yn;
                if (col.Count >= 2) {
                    oneWay(k, col.Lo[lane], col.Hi[lane], lo, hi);
                    b.WidenRun(col.X, lo, hi);
                    yo = h.table[col.Last[lane]];
                }
                xo = col.X;
                exist = true;
            }
        }
        return true;
    };
    if (columns) {
        if (fromColumns(*aFirst)) {
            ++fColumnFrames;
            return true;
        }
        if (!chunks.Open(fFileDTA->Path(), rs, kReadChunkRecords))
            return false;
    }

    // The window records are read once, in batches: their place in the
    // chunk and x are noted, then each curve sweeps the batch's
    // digits (a few kilobytes, still in the cache) and takes the span of each
    // pixel column from them.
    const size_t nCurves = hot.size();
    std::vector<int32_t> xs(kCurveBatchRecords);
    std::vector<uint16_t> digits(kCurveBatchRecords);    // of the curve at hand
    std::vector<uint32_t> columnEnd(kCurveBatchRecords); // first record of the next pixel column
    size_t count = 0;
    std::vector<uint32_t> starts(kCurveBatchRecords); // the batch's columns' first records
    size_t nStarts = 0;
    // The end of the column of record j: kept for a column's first record
    // (and for every record of a batch with gaps), else found from the x.
    auto endOf = [&](size_t j) -> size_t {
        if (j == 0 || xs[j - 1] != xs[j])
            return columnEnd[j];
        size_t e = j + 1;
        while (e < count && xs[e] == xs[j])
            ++e;
        return e;
    };
    bool batchFirstExists = false; // the batch's first record has an old record to join
    // Where the batch's records are in the chunk: one after the other, or
    // (when records were skipped) each on its own.
    std::vector<const uint8_t *> recs(kCurveBatchRecords);
    bool contiguous = true;
    auto recAt = [&](size_t j) { return contiguous ? recs[0] + j * size_t(rs) : recs[j]; };
    auto timeAt = [&](size_t j) { return TKVRecordChunks::TimeOf(recAt(j)); }; // of a window record: no log flag
    auto at = [](const uint8_t *p) { return TKVRecordChunks::DigitsAt(p); };
    // One curve's digits of the batch, read from the chunk in one sweep.
    auto takeDigits = [&](int byteOffset, uint16_t *to) {
        if (byteOffset < 0) {
            std::fill(to, to + count, uint16_t(0));
            return;
        }
        for (size_t j = 0; j < count; ++j)
            to[j] = at(recAt(j) + byteOffset);
    };
    // The smallest and largest digits of every value of a record in each
    // pixel column, all values side by side: the digits follow the time
    // in the record, eight 16-bit lanes at most.
    // The lanes are compared as signed numbers (digits with the top bit
    // flipped), for which every x86-64 processor has minimum and maximum.
    using TLanes = int16_t __attribute__((vector_size(16)));
    const bool useLanes = std::endian::native == std::endian::little &&
                          std::any_of(hot.begin(), hot.end(), [](const Hot &h) { return h.spans; });
    std::vector<TLanes> colMin(useLanes ? kCurveBatchRecords : 0), colMax(colMin.size());
    auto lanesAt = [&](size_t j) {
        TLanes v;
        std::memcpy(&v, recAt(j) + 4, sizeof v); // the chunk has room behind its last record
        return v ^ int16_t(INT16_MIN);
    };
    // Adds the batch's records to every curve, curve by curve.
    auto runCurves = [&] {
        if (count == 0)
            return;
        if (useLanes && contiguous) {
            // Column by column in one sweep: its end and its lanes' extremes.
            for (size_t c = 0; c < nStarts; ++c) {
                const size_t a = starts[c];
                const size_t e = c + 1 < nStarts ? starts[c + 1] : count;
                const uint8_t *q = recs[0] + a * size_t(rs) + 4;
                TLanes lo, v;
                std::memcpy(&lo, q, sizeof lo);
                lo ^= int16_t(INT16_MIN);
                TLanes hi = lo;
                for (size_t j = a + 1; j < e; ++j) {
                    q += rs;
                    std::memcpy(&v, q, sizeof v);
                    v ^= int16_t(INT16_MIN);
                    lo = v < lo ? v : lo;
                    hi = v > hi ? v : hi;
                }
                colMin[a] = lo;
                colMax[a] = hi;
                columnEnd[a] = uint32_t(e); // known at the columns' first records only
            }
        } else {
            for (size_t i = count; i-- > 0;)
                columnEnd[i] = (i + 1 < count && xs[i + 1] == xs[i]) ? columnEnd[i + 1] : uint32_t(i + 1);
        }
        if (useLanes && !contiguous)
            for (size_t a = 0; a < count; a = columnEnd[a]) {
                TLanes lo = lanesAt(a), hi = lo;
                for (size_t j = a + 1; j < columnEnd[a]; ++j) {
                    const TLanes v = lanesAt(j);
                    lo = v < lo ? v : lo;
                    hi = v > hi ? v : hi;
                }
                colMin[a] = lo;
                colMax[a] = hi;
            }
        for (size_t k = 0; k < nCurves; ++k) {
            Hot &h = hot[k];
            const int off = h.byteOffset;
            const size_t lane = off >= 4 ? size_t(off - 4) / 2 : 0;
            // The curve's digits one by one, or all of them once a column
            // needs them.
            uint16_t *d = digits.data();
            bool taken = false;
            auto digit = [&](size_t j) -> uint16_t { return taken ? d[j] : off < 0 ? 0 : at(recAt(j) + off); };
            auto take = [&] {
                if (!taken)
                    takeDigits(off, d);
                taken = true;
            };
            int32_t xo = lastX, yo = h.lastY;
            CurveBatch &b = *h.batch;
            for (size_t i = 0; i < count;) {
                const int32_t xn = xs[i];
                const uint16_t dn = digit(i);
                int32_t yn = h.table ? h.table[dn] : kUnsetY;
                if (yn == kUnsetY)
                    yn = YOf(m, k, timeAt(i), dn);
                if (h.checked)
                    b.AddPoint(xo, yo, xn, yn, i > 0 || batchFirstExists, h.lines, h.pixelSymbol, !m.print);
                xo = xn;
                yo = yn;
                ++i;
                if (!h.spans || yn < 0)
                    continue;
                const size_t end = endOf(i - 1);
                if (i == end)
                    continue;
                // The rest of the column only widens the span, when every
                // point of it has a known value inside the window.
                const int16_t *table = h.table;
                int32_t lo, hi;
                // The column's smallest and largest digit, the first point's
                // included; when both lie in one monotone run, their rows are
                // the span.
                uint16_t dLo, dHi;
                const size_t from = i - 1;
                if (useLanes && (from == 0 || xs[from - 1] != xn)) {
                    dLo = uint16_t(colMin[from][lane] ^ INT16_MIN);
                    dHi = uint16_t(colMax[from][lane] ^ INT16_MIN);
                } else {
                    take();
                    dLo = dHi = d[from];
                    for (size_t q = i; q < end; ++q) {
                        dLo = std::min(dLo, d[q]);
                        dHi = std::max(dHi, d[q]);
                    }
                }
                auto monotoneSpan = [&] {
                    if (table[dLo] < 0 || table[dHi] < 0)
                        return false;
                    if (TMonotone::Clear(h.monotone->down, dLo, dHi)) {
                        lo = table[dHi];
                        hi = table[dLo];
                        return true;
                    }
                    if (TMonotone::Clear(h.monotone->up, dLo, dHi)) {
                        lo = table[dLo];
                        hi = table[dHi];
                        return true;
                    }
                    return false;
                };
                bool spanned = monotoneSpan();
                // Rows that run one way are found a run at a time, so the
                // whole range costs little however wide it is.
                if (!spanned && (m.plans[k].monotoneFrom >= 0 ||
                                 int64_t(dHi) - dLo + 1 <= int64_t(kDenseColumnFactor) * int64_t(end - from))) {
                    FillRows(m, k, timeAt(from), dLo, dHi);
                    spanned = monotoneSpan();
                }
                if (!spanned) {
                    // Point by point, rows not known yet looked up on the way
                    // (they depend on the digits alone).
                    lo = hi = yn;
                    for (size_t j = i; j < end; ++j) {
                        const uint16_t dj = digit(j);
                        int32_t y = table[dj];
                        if (y == kUnsetY)
                            y = YOf(m, k, timeAt(j), dj);
                        lo = std::min(lo, y);
                        hi = std::max(hi, y);
                    }
                }
                size_t j = end;
                int32_t y = table[digit(end - 1)];
                if (lo < 0 || y < 0) {
                    // A point without a value or outside the window ends the span.
                    take();
                    lo = hi = yn;
                    for (j = i; j < end; ++j) {
                        y = table[d[j]];
                        if (y < 0)
                            break;
                        lo = std::min(lo, y);
                        hi = std::max(hi, y);
                    }
                    if (j > i)
                        y = table[d[j - 1]];
                }
                if (j > i) {
                    b.WidenRun(xn, lo, hi);
                    yo = y;
                }
                i = j;
            }
            h.lastY = yo;
        }
        lastX = xs[count - 1];
        count = 0;
        nStarts = 0;
    };

    uint8_t prev[TKVRecordChunks::kMaxRecordSize] = {};
    bool first = true, havePrev = false, stop = false;
    uint32_t lastTime = 0;
    const uint64_t zipStep = fUseZIP ? fAxisX->GetZipStep() : 0;
    const int32_t width = m.width;
    // The loop's own copies: the column of the last x found (any column
    // found maps its times right) and where the batch's arrays are.
    uint32_t cTime = 0, cLen = 0;
    int32_t cX = 0;
    const uint8_t **recsAt = recs.data();
    int32_t *xsAt = xs.data();
    uint32_t *startsAt = starts.data();
    const uint8_t *expect = nullptr;

    while (!stop) {
        // The chunk has room behind its last record for reading a record's
        // values as lanes.
        const uint8_t *chunk = nullptr;
        const size_t whole = chunks.Next(chunk);
        if (whole == 0)
            break;
        for (size_t r = 0; r < whole; ++r) {
            const uint8_t *p = chunk + r * size_t(rs);
            const uint32_t t = TKVRecordChunks::TimeOf(p);
            if (t & TKVRecordChunks::kLogFlag)
                continue;                                    // a record that marks a log item
            if (uint64_t(t) <= uint64_t(lastTime) + zipStep) // without zipping the step is 0
                continue;
            lastTime = t;
            int32_t x;
            if (uint32_t(t - cTime) < cLen) {
                x = cX;
            } else {
                x = xOf(t);
                cTime = colTime;
                cLen = colLen;
                cX = colX;
            }
            if (x < 0) {
                std::copy(p, p + rs, prev);
                havePrev = true;
                continue;
            }
            if (first && havePrev)
                takePrev(prev);
            // addRecord, with the pointer the next record must have kept here.
            if (count == 0) {
                batchFirstExists = havePrev;
                contiguous = true;
            } else if (p != expect) {
                contiguous = false;
            }
            expect = p + rs;
            if (count == 0 || x != xsAt[count - 1])
                startsAt[nStarts++] = uint32_t(count);
            recsAt[count] = p;
            xsAt[count] = x;
            ++count;
            if (count == kCurveBatchRecords)
                runCurves();
            first = false;
            havePrev = true;
            if (x > width) {
                stop = true; // the first record right of the window ends the curves
                break;
            }
            // The records that follow in the same pixel column, one after
            // the other, take the short way: nothing but their place is noted.
            if (x != cX || count == 0)
                continue;
            while (r + 1 < whole && count < kCurveBatchRecords) {
                const uint8_t *q = p + rs;
                const uint32_t tq = TKVRecordChunks::TimeOf(q);
                if ((tq & TKVRecordChunks::kLogFlag) || uint64_t(tq) <= uint64_t(lastTime) + zipStep ||
                    uint32_t(tq - cTime) >= cLen)
                    break;
                lastTime = tq;
                recsAt[count] = q;
                xsAt[count] = x;
                ++count;
                expect = q + rs;
                p = q;
                ++r;
            }
            if (count == kCurveBatchRecords)
                runCurves();
        }
        runCurves(); // the batch's records point into the chunk
    }
    return true;
}

void TKVPlotKVL::PaintValueAtPos(QPainter &c, int32_t AX, int32_t AY, int32_t aCol, int32_t aDot, bool aBigSym) {
    c.save();
    QPen pen = c.pen();
    pen.setWidth(1);
    c.setPen(pen);
    c.setBrush(Qt::NoBrush);
    const QColor col = KVGraphDeclKVL::ColorRefToQColor(aCol);
    auto rectOf = [](int x1, int y1, int x2, int y2) { return QRect(QPoint(x1, y1), QPoint(x2 - 1, y2 - 1)); };
    auto line = [&](int x1, int y1, int x2, int y2) { LineNoEnd(c, x1, y1, x2, y2); };
    switch (aDot) {
    case 1:
        c.setPen(QPen(col, 1));
        c.drawPoint(AX, AY);
        break;
    case 2: {
        const int r = aBigSym ? 5 : 2;
        c.setBrush(col);
        c.drawEllipse(rectOf(AX - r, AY - r, AX + r, AY + r));
        break;
    }
    case 3: {
        const int r = aBigSym ? 7 : 4;
        c.drawEllipse(rectOf(AX - r, AY - r, AX + r, AY + r));
        break;
    }
    case 4: {
        const int r = aBigSym ? 6 : 3;
        c.drawRect(rectOf(AX - r, AY - r, AX + r, AY + r));
        break;
    }
    case 5:
        if (aBigSym) {
            c.drawLine(AX - 5, AY, AX + 4, AY);
            c.drawLine(AX, AY + 5, AX, AY - 4);
        } else {
            c.drawLine(AX - 3, AY, AX + 3, AY);
            c.drawLine(AX, AY + 3, AX, AY - 3);
        }
        break;
    case 6:
        if (aBigSym) {
            c.drawLine(AX - 5, AY - 5, AX + 5, AY + 5);
            c.drawLine(AX - 5, AY + 5, AX + 5, AY - 5);
        } else {
            c.drawLine(AX - 3, AY - 3, AX + 3, AY + 3);
            c.drawLine(AX - 3, AY + 3, AX + 3, AY - 3);
        }
        break;
    case 7:
    case 8: {
        const int s = aDot == 7 ? 1 : -1; // 7 below the point, 8 its mirror above
        if (aBigSym) {
            const QPoint pts[] = {{AX, AY + s}, {AX + 4, AY + 8 * s}, {AX - 4, AY + 8 * s}, {AX, AY + s}};
            c.drawPolyline(pts, 4);
        } else {
            line(AX, AY + s, AX, AY + 7 * s);
            line(AX - 1, AY + 3 * s, AX - 1, AY + 7 * s);
            line(AX + 1, AY + 3 * s, AX + 1, AY + 7 * s);
            line(AX - 2, AY + 5 * s, AX - 2, AY + 7 * s);
            line(AX + 2, AY + 5 * s, AX + 2, AY + 7 * s);
            c.drawLine(AX - 3, AY + 7 * s, AX + 3, AY + 7 * s);
        }
        break;
    }
    case 9: {
        const int hx = aBigSym ? 4 : 3, hy = aBigSym ? 4 : 2;
        const QPoint pts[] = {{AX, AY - hy}, {AX + hx, AY}, {AX, AY + hy}, {AX - hx, AY}, {AX, AY - hy}};
        c.drawPolyline(pts, 5);
        break;
    }
    case 10: {
        const int r = aBigSym ? 7 : 4;
        c.drawEllipse(rectOf(AX - r, AY - r, AX + r, AY + r));
        if (aBigSym) {
            c.drawLine(AX - 5, AY - 5, AX + 4, AY + 4);
            c.drawLine(AX - 5, AY + 5, AX + 4, AY - 4);
        } else {
            c.drawLine(AX - 2, AY - 2, AX + 2, AY + 2);
            c.drawLine(AX - 2, AY + 2, AX + 2, AY - 2);
        }
        break;
    }
    default: break;
    }
    c.restore();
}

void TKVPlotKVL::PaintArrowDown(QPainter &c, uint16_t AChn, int32_t AX, int32_t AY) {
    c.save();
    c.setPen(QPen(KVGraphDeclKVL::ColorRefToQColor(KVGraphDeclKVL::IndexToColor(AChn)), 1));
    LineNoEnd(c, AX, AY - 5, AX, AY - 20);
    LineNoEnd(c, AX - 1, AY - 15, AX - 1, AY - 18);
    LineNoEnd(c, AX - 2, AY - 15, AX - 2, AY - 16);
    LineNoEnd(c, AX + 1, AY - 15, AX + 1, AY - 18);
    LineNoEnd(c, AX + 2, AY - 15, AX + 2, AY - 16);
    c.restore();
}

void TKVPlotKVL::PaintArrowUp(QPainter &c, uint16_t AChn, int32_t AX, int32_t AY) {
    c.save();
    c.setPen(QPen(KVGraphDeclKVL::ColorRefToQColor(KVGraphDeclKVL::IndexToColor(AChn)), 1));
    LineNoEnd(c, AX, AY + 5, AX, AY + 20);
    LineNoEnd(c, AX - 1, AY + 15, AX - 1, AY + 18);
    LineNoEnd(c, AX - 2, AY + 15, AX - 2, AY + 16);
    LineNoEnd(c, AX + 1, AY + 15, AX + 1, AY + 18);
    LineNoEnd(c, AX + 2, AY + 15, AX + 2, AY + 16);
    c.restore();
}

void TKVPlotKVL::PaintSingleValue(const TPlotRawDataKVL &ARec) {
    if (!bEnabled || !fTarget || !fAxisX)
        return;
    bool valid = false;
    const int32_t x = ARec.Time < fFirst ? -1 : fAxisX->TimeToWin(ARec.Time - fFirst, valid);
    if (x < 0 || x > width())
        return; // a live value outside the time window draws nothing
    if (int(fLiveValues.size()) >= kMaxLiveValues)
        fLiveValues.erase(fLiveValues.begin());
    fLiveValues.push_back(ARec);
    update();
}

// ------------------------------------------------------------------ printing

void TKVPlotKVL::Print(int32_t ALeft, int32_t ATop, int32_t AWidth, int32_t AHeight, bool ANoColors) {
    QPainter *pc = fPrinter ? fPrinter->Canvas() : nullptr;
    if (!pc)
        return;
    QPainter &c = *pc;
    c.save();
    c.setPen(QPen(Qt::black, 1));
    c.setBrush(Qt::NoBrush);
    c.drawRect(QRect(QPoint(ALeft - 1, ATop), QPoint(ALeft + AWidth, ATop + AHeight)));
    PrintGrid(c, ALeft, ATop, AWidth, AHeight, ANoColors);
    if (fTarget && fFileDTA && fAxisX && bEnabled) {
        Mapping m;
        m.print = true;
        m.width = AWidth;
        m.height = AHeight;
        m.left = ALeft;
        m.top = ATop;
        m.noColors = ANoColors;
        c.setClipRect(QRect(ALeft, ATop, AWidth + 1, AHeight + 1));
        RenderCurves(c, m);
    }
    c.restore();
}

void TKVPlotKVL::PrintGrid(QPainter &c, int32_t ALeft, int32_t ATop, int32_t AWidth, int32_t AHeight, bool ANoColors) {
    if (!fAxisX)
        return;
    c.save();
    c.setPen(QPen(ANoColors ? QColor(Qt::black) : kvviews::kGrey, 1, Qt::SolidLine));
    c.drawLine(ALeft, ATop, ALeft, ATop + AHeight);
    if (!bIsLogX) {
        for (int32_t x : TimeGridLines(AWidth, 2 * fAxisX->GetMarkDist()))
            c.drawLine(ALeft + x, ATop, ALeft + x, ATop + AHeight);
    } else {
        int32_t x = 0;
        for (int64_t v = 10; v < kLogDecadeLimit && x < AWidth; v *= 10) {
            bool valid = false;
            x = fAxisX->TimeToPrnWin(uint32_t(v) + fAxisX->fOffset, AWidth, valid);
            // Curves on paper stand at ALeft + x; their grid line too.
            if (valid)
                c.drawLine(ALeft + x, ATop, ALeft + x, ATop + AHeight);
        }
    }
    const TKVAxisY *axis = (iActiveChn >= 0 && iActiveChn < AxisCount()) ? (*AxisYList)[size_t(iActiveChn)] : nullptr;
    const bool digital = axis && axis->fSensor && axis->fSensor->IsDI();
    int k = 0;
    for (int32_t n = AHeight - 1; n >= 0; n -= digital ? 4 : TKVAxisYScale::kPrnMarkDist, ++k) {
        if (digital ? (k == 0 || k == 50) : (k % TKVAxisYScale::kMainDivider == 0))
            c.drawLine(ALeft, ATop + n, ALeft + AWidth, ATop + n);
    }
    c.restore();
}

void TKVPlotKVL::PrintValueAtPos(QPainter &c, int32_t AX, int32_t AY, int32_t aCol, int32_t aDot, bool aBigSym) {
    c.save();
    c.setBrush(Qt::NoBrush);
    const QColor col = KVGraphDeclKVL::ColorRefToQColor(aCol);
    auto circle = [&](int r, bool filled) {
        if (filled)
            c.setBrush(col);
        c.drawEllipse(QRect(QPoint(AX - r, AY - r), QPoint(AX + r - 1, AY + r - 1)));
        c.setBrush(Qt::NoBrush);
    };
    switch (aDot) {
    case 1: circle(3, true); break;
    case 2: circle(aBigSym ? 10 : 5, true); break;
    case 3: circle(aBigSym ? 15 : 8, false); break;
    case 4: {
        const int r = aBigSym ? 12 : 6;
        c.drawRect(QRect(QPoint(AX - r, AY - r), QPoint(AX + r - 1, AY + r - 1)));
        break;
    }
    case 5: {
        const int r = aBigSym ? 12 : 6;
        c.drawLine(AX - r, AY, AX + r, AY);
        c.drawLine(AX, AY + r, AX, AY - r);
        break;
    }
    case 6: {
        const int r = aBigSym ? 12 : 6;
        c.drawLine(AX - r, AY - r, AX + r, AY + r);
        c.drawLine(AX - r, AY + r, AX + r, AY - r);
        break;
    }
    case 7:
    case 8: {
        const int s = aDot == 7 ? 1 : -1;
        const int w = aBigSym ? 12 : 6, h = aBigSym ? 24 : 12;
        const QPoint pts[] = {{AX, AY + s}, {AX + w, AY + h * s}, {AX - w, AY + h * s}, {AX, AY + s}};
        c.drawPolyline(pts, 4);
        break;
    }
    case 9: {
        const int r = aBigSym ? 12 : 6;
        const QPoint pts[] = {{AX, AY - r}, {AX + r, AY}, {AX, AY + r}, {AX - r, AY}, {AX, AY - r}};
        c.drawPolyline(pts, 5);
        break;
    }
    case 10: {
        const int r = aBigSym ? 14 : 7, x = aBigSym ? 10 : 5;
        circle(r, false);
        c.drawLine(AX - x, AY - x, AX + x, AY + x);
        c.drawLine(AX - x, AY + x, AX + x, AY - x);
        break;
    }
    default: break;
    }
    c.restore();
}

void TKVPlotKVL::mousePressEvent(QMouseEvent *e) {
    if (OnMouseDown)
        OnMouseDown(e->button(), e->buttons(), e->modifiers(), int(e->position().x()), int(e->position().y()));
}

void TKVPlotKVL::mouseMoveEvent(QMouseEvent *e) {
    if (OnMouseMove)
        OnMouseMove(e->buttons(), e->modifiers(), int(e->position().x()), int(e->position().y()));
}

void TKVPlotKVL::mouseReleaseEvent(QMouseEvent *e) {
    if (OnMouseUp)
        OnMouseUp(e->button(), e->buttons(), e->modifiers(), int(e->position().x()), int(e->position().y()));
}
