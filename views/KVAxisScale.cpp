/*
 * Maps device times and shown values to pixel positions and back, for the window and for paper,
 * and moves the visible part by zoom and scroll steps. The time axis takes its scale from a table
 * row picked by fIndex, or from the logarithmic arrays by fIndexLG; the value axis takes it from
 * fFactor, which the zoom methods keep equal to ZoomFactor(fIndex). Times passed to the mappings
 * count from the first record, as fOffset does. Linear zooming changes the index first and then
 * rounds the offset to the new step.
 */
#include "views/KVAxisScale.h"

#include <cmath>
#include <limits>

// Rows run from fine to coarse: seconds per pixel grow from 1/5 in the first row to 86400 in the
// last, and ZoomAll and PrintIndexFor rely on that order. GridStep and MarkDist are divisors and
// must not be 0. TextDivider is a multiple of GridStep in each row, which keeps fast scrolling on
// the grid.
const TKVZoomLevelX kKVZoomTableX[kKVZoomLevelsX] = {
    // GridStep, MarkDist, MainDivider, TextDivider, ZipStep, Step
    {1, 5, 5, 15, 1, 5},
    {2, 4, 10, 30, 1, 2},
    {5, 5, 30, 60, 1, 1},
    {10, 5, 60, 120, 1, 1},
    {30, 5, 120, 600, 2, 1},
    {60, 5, 300, 900, 5, 1},
    {120, 5, 600, 1800, 5, 1},
    {300, 5, 1800, 3600, 10, 1},
    {600, 5, 3600, 7200, 20, 1},
    {1800, 5, 7200, 21600, 60, 1},
    {3600, 5, 14400, 43200, 120, 1},
    {7200, 5, 43200, 86400, 300, 1},
    {14400, 6, 86400, 86400, 600, 1},
    {43200, 5, 86400, 86400, 1200, 1},
    {86400, 4, 86400, 86400, 3600, 1},
    {86400, 3, 86400, 86400, 3600, 1},
    {86400, 2, 86400, 86400, 7200, 1},
    {86400, 1, 86400, 86400, 14400, 1},
};

// aResult is left untouched on failure. The range is tested on the rounded double because casting
// a value outside int32_t is undefined.
bool KVRoundToInt32(double aValue, int32_t &aResult) {
    if (!std::isfinite(aValue))
        return false;
    const double r = std::nearbyint(aValue);
    if (r < std::numeric_limits<int32_t>::min() || r > std::numeric_limits<int32_t>::max())
        return false;
    aResult = static_cast<int32_t>(r);
    return true;
}

namespace {

// x of a linear mapping: span × dist div step in 64 bits; 0 when it does not fit.
int32_t LinearPos(uint64_t aSpan, int64_t aDist, uint64_t aStep) {
    if (aStep == 0)
        return 0;
    // Spans are below 2^32 and distances a few pixels: the product fits 64 bits.
    const uint64_t q = aSpan * static_cast<uint64_t>(aDist) / aStep;
    if (q > static_cast<uint64_t>(std::numeric_limits<int32_t>::max()))
        return 0;
    return static_cast<int32_t>(q);
}

// x of the logarithmic mapping: Round(1000 × log10(span)) × dist div step.
int32_t LogPos(uint32_t aSpan, int32_t aDist, int32_t aStep) {
    int32_t r = 0;
    if (!KVRoundToInt32(1000.0 * std::log10(static_cast<double>(aSpan)), r))
        return 0;
    return static_cast<int32_t>(static_cast<int64_t>(r) * aDist / aStep);
}

uint32_t RoundDownTo(uint32_t aValue, uint32_t aStep) { return aStep ? aValue / aStep * aStep : aValue; }

} // namespace

// ---------------------------------------------------------------- time axis

int32_t TKVAxisXScale::TimeToWin(uint32_t ATime, bool &AValid) const {
    // Times before the offset get x = -1 and so are not valid. The logarithmic branch also
    // excludes the offset itself, whose span of 0 has no logarithm.
    int32_t x;
    if (IsLogX) {
        x = ATime > fOffset ? LogPos(ATime - fOffset, kKVMarkDistLG[fIndexLG], kKVGridStepLG[fIndexLG]) : -1;
    } else {
        x = ATime >= fOffset ? LinearPos(ATime - fOffset, GetMarkDist(), GetGridStep()) : -1;
    }
    AValid = x >= 0 && x <= AxisWidth();
    return x;
}

// Inverse of the linear mapping, with the fraction lost: at 5 pixels per 10 s, x = 18 gives
// fOffset + 36. Positions left of the axis count as 0, and a time past 32 bits falls back to
// fOffset.
uint32_t TKVAxisXScale::WinToTime(int32_t APos) const {
    const uint64_t pos = APos < 0 ? 0 : static_cast<uint64_t>(APos);
    const uint64_t t = pos * GetGridStep() / static_cast<uint64_t>(GetMarkDist()) + fOffset;
    if (t > std::numeric_limits<uint32_t>::max())
        return fOffset;
    return static_cast<uint32_t>(t);
}

int32_t TKVAxisXScale::TimeToPrnWin(uint32_t ATime, int32_t AWidth, bool &AValid) const {
    int32_t x;
    if (IsLogX) {
        x = ATime > fOffset ? 3 * LogPos(ATime - fOffset, kKVMarkDistLG[fIndexLG], kKVGridStepLG[fIndexLG]) : -1;
    } else {
        x = ATime >= fOffset ? LinearPos(ATime - fOffset, 2 * static_cast<int64_t>(GetMarkDist()), GetGridStep()) : -1;
    }
    AValid = x >= 0 && x <= AWidth;
    return x;
}

int32_t TKVAxisXScale::PrintIndexFor(uint32_t aEnd, int32_t aWidth) const {
    // Levels are tried from fine to coarse. For 3600 s from offset 0 and a width of 1000, the 30 s
    // level needs 1200 pixels and the 60 s level 600, so index 5 is returned. An end before the
    // offset returns index 0 at once.
    for (int32_t i = 0; i < kKVZoomLevelsX; ++i) {
        const TKVZoomLevelX &z = kKVZoomTableX[i];
        const uint32_t from = RoundDownTo(fOffset, z.GridStep);
        if (aEnd < from)
            return i;
        // 64 bits: a span of years at the finest level is far past 32.
        const uint64_t x = uint64_t(aEnd - from) * 2u * uint64_t(z.MarkDist) / z.GridStep;
        if (x <= uint64_t(std::max(aWidth, 0)))
            return i;
    }
    return kKVZoomLevelsX - 1;
}

void TKVAxisXScale::ZoomIn() {
    if (IsLogX) {
        if (fIndexLG > 0)
            --fIndexLG;
    } else if (fIndex >= 1) {
        // The index changes first, since GetGridStep reads the new row. Rounding both the offset
        // and fFirstP keeps their sum on the grid, so that ticks fall on round times.
        --fIndex;
        fOffset = RoundDownTo(fOffset, GetGridStep());
        fFirstP = RoundDownTo(fFirst, GetGridStep());
    }
    ViewChanged();
}

void TKVAxisXScale::ZoomOut() {
    if (IsLogX) {
        if (fIndexLG < kKVZoomLevelsLG - 1)
            ++fIndexLG;
    } else if (fIndex <= kKVZoomLevelsX - 2) {
        ++fIndex;
        fOffset = RoundDownTo(fOffset, GetGridStep());
        fFirstP = RoundDownTo(fFirst, GetGridStep());
    }
    ViewChanged();
}

void TKVAxisXScale::ZoomAll() {
    if (IsLogX)
        return;
    fOffset = 0;
    if (fFirst < fLast) {
        // The finest level at which the whole span fits.
        fIndex = kKVZoomLevelsX - 1;
        // Walks finer until the span no longer fits, then goes back one. 3600 s on 800 pixels
        // takes 600 at the 30 s level and 1800 at the 10 s level, so index 4 remains.
        while (fIndex > 0 && TimeToWin(fLast - fFirst) < AxisWidth())
            --fIndex;
        if (fIndex <= kKVZoomLevelsX - 2)
            ++fIndex;
    } else {
        fIndex = 0;
    }
    fFirstP = RoundDownTo(fFirst, GetGridStep());
    ViewChanged();
}

void TKVAxisXScale::ScrollRight() {
    if (IsLogX)
        return;
    fOffset += GetGridStep();
    ViewChanged();
}

void TKVAxisXScale::ScrollRightFast() {
    if (IsLogX)
        return;
    fOffset += GetTextDivider();
    ViewChanged();
}

void TKVAxisXScale::ScrollLeft() {
    if (IsLogX)
        return;
    fOffset = fOffset < GetGridStep() ? 0 : fOffset - GetGridStep();
    ViewChanged();
}

void TKVAxisXScale::ScrollLeftFast() {
    if (IsLogX)
        return;
    fOffset = fOffset < GetTextDivider() ? 0 : fOffset - GetTextDivider();
    ViewChanged();
}

void TKVAxisXScale::ScrollHome() {
    fOffset = 0;
    ViewChanged();
}

void TKVAxisXScale::ScrollTo(int32_t AValue) {
    if (IsLogX)
        return;
    fOffset = AValue < 0 ? 0 : RoundDownTo(static_cast<uint32_t>(AValue), GetGridStep());
    ViewChanged();
}

void TKVAxisXScale::Save() {
    fSaveIndex = fIndex;
    fSaveOffset = fOffset;
    fSaveFirstP = fFirstP;
}

// Swaps rather than copies, so a second call brings back the view that the first one replaced. The
// index is checked before ViewChanged because the table getters use it without a range test.
void TKVAxisXScale::Restore() {
    std::swap(fIndex, fSaveIndex);
    std::swap(fOffset, fSaveOffset);
    std::swap(fFirstP, fSaveFirstP);
    if (fIndex < 0 || fIndex >= kKVZoomLevelsX)
        fIndex = 0;
    ViewChanged();
}

// Goes to the next multiple even from an exact one: with a step of 60, 61 gives 120 and 120 gives
// 180. RoundDown leaves 120 as it is.
uint32_t TKVAxisXScale::RoundUp(uint32_t aValue) const {
    const uint32_t step = IsLogX ? static_cast<uint32_t>(kKVGridStepLG[fIndexLG]) : GetGridStep();
    return step * ((aValue + step) / step);
}

uint32_t TKVAxisXScale::RoundDown(uint32_t aValue) const {
    const uint32_t step = IsLogX ? static_cast<uint32_t>(kKVGridStepLG[fIndexLG]) : GetGridStep();
    return RoundDownTo(aValue, step);
}

// --------------------------------------------------------------- value axis

double TKVAxisYScale::ZoomFactor(int32_t aIndex) {
    static constexpr double kMantissa[3] = {1, 2, 5};
    static constexpr double kDecade[8] = {0.001, 0.01, 0.1, 1, 10, 100, 1000, 10000};
    if (aIndex < 0)
        aIndex = 0;
    if (aIndex > kMaxZoomIndex)
        aIndex = kMaxZoomIndex;
    return kMantissa[aIndex % 3] * kDecade[aIndex / 3];
}

int32_t TKVAxisYScale::ValueToWin(double AValue, bool &AIsLower, bool &AIsHigher) const {
    return ValueToPrnWinImpl(AValue, AxisHeight(), kMarkDist, AIsLower, AIsHigher);
}

int32_t TKVAxisYScale::ValueToPrnWin(double AValue, int32_t AHeight, bool &AIsLower, bool &AIsHigher) const {
    return ValueToPrnWinImpl(AValue, AHeight, kPrnMarkDist, AIsLower, AIsHigher);
}

int32_t TKVAxisYScale::ValueToPrnWinImpl(double AValue, int32_t AHeight, int32_t ADist, bool &AIsLower,
                                         bool &AIsHigher) const {
    // The offset value lies on the bottom row, AHeight - 1. With offset 10, factor 0.5, 4 pixels
    // per step and height 150, value 20 is 80 pixels up, at row 69.
    const double d = fInverse ? fOffset - AValue : AValue - fOffset;
    int32_t r = 0;
    // Without a row both flags stay false and the result is 0, just as for a value on the top row;
    // HasRow tells the two apart.
    if (fFactor == 0 || !KVRoundToInt32(d * ADist / fFactor, r) ||
        static_cast<int64_t>(AHeight) - r - 1 < std::numeric_limits<int32_t>::min()) {
        AIsLower = AIsHigher = false;
        return 0;
    }
    const int32_t y = static_cast<int32_t>(static_cast<int64_t>(AHeight) - r - 1);
    // The flags speak of the row number, which grows downwards: on an axis that is not inverse, a
    // value too large for the window sets AIsLower.
    AIsLower = y < 0;
    AIsHigher = y > AHeight;
    return y;
}

bool TKVAxisYScale::HasRow(double AValue, int32_t AHeight, bool aPrint) const {
    const int32_t h = aPrint ? AHeight : AxisHeight();
    const double d = fInverse ? fOffset - AValue : AValue - fOffset;
    int32_t r = 0;
    return fFactor != 0 && KVRoundToInt32(d * (aPrint ? kPrnMarkDist : kMarkDist) / fFactor, r) &&
           static_cast<int64_t>(h) - r - 1 >= std::numeric_limits<int32_t>::min();
}

double TKVAxisYScale::WinToValue(int32_t APos) const {
    const double p = static_cast<double>(AxisHeight()) - APos - 1;
    const double v = fInverse ? fOffset - p / kMarkDist * fFactor : fOffset + p / kMarkDist * fFactor;
    return std::isfinite(v) ? v : 0;
}

double TKVAxisYScale::GetRangeDiff() const { return std::fabs(fMaxRange - fMinRange); }

bool TKVAxisYScale::InWindow(double AValue) const {
    bool lower = false, higher = false;
    ValueToWin(AValue, lower, higher);
    return !lower && !higher;
}

void TKVAxisYScale::ZoomOut() {
    if (fIndex <= kMaxZoomIndex - 1) {
        ++fIndex;
        fFactor = ZoomFactor(fIndex);
        RoundOffset();
    }
    ViewChanged();
}

void TKVAxisYScale::ZoomIn() {
    if (fIndex > 0) {
        --fIndex;
        fFactor = ZoomFactor(fIndex);
        RoundOffset();
    }
    ViewChanged();
}

void TKVAxisYScale::RoundOffset() {
    if (fFactor == 0)
        return;
    const double r = std::nearbyint(fOffset / fFactor) * fFactor;
    if (std::isfinite(r))
        fOffset = r;
}

void TKVAxisYScale::ZoomAll() {
    const double lo = GetZoomAndScrollMin();
    const double hi = GetZoomAndScrollMax();
    const double diff = GetZoomAndScrollDiff();
    // Starts at the finest level with one limit on the bottom edge and zooms out until the other
    // is in the window. For 0 to 10 on 150 pixels that is factor 0.5, and the spare level makes it
    // 1.
    fOffset = fInverse ? hi : lo;
    fFactor = ZoomFactor(0);
    fIndex = 0;
    const double farEnd = fInverse ? hi - diff : lo + diff;
    while (!InWindow(farEnd) && fIndex < kMaxZoomIndex)
        ZoomOut();
    // One level to spare.
    ZoomOut();
    RoundOffset();
    ViewChanged();
}

void TKVAxisYScale::InitialZoom() {
    if (bInitZoom)
        ZoomAll();
    bInitZoom = false;
}

void TKVAxisYScale::ScrollUp() {
    fOffset -= fFactor;
    ViewChanged();
}

void TKVAxisYScale::ScrollDown() {
    fOffset += fFactor;
    ViewChanged();
}

void TKVAxisYScale::ScrollUpFast() {
    fOffset -= 10 * fFactor;
    ViewChanged();
}

void TKVAxisYScale::ScrollDownFast() {
    fOffset += 10 * fFactor;
    ViewChanged();
}

void TKVAxisYScale::ScrollToPos(int32_t AValue) {
    fOffset = AValue * fFactor + fMinRange;
    RoundOffset();
    ViewChanged();
}

void TKVAxisYScale::ScrollTo(double AValue) {
    // Steps of one factor towards the value, taken in one go: the offset
    // ends on the first step at or past it.
    if (fFactor > 0 && std::isfinite(AValue)) {
        // Moves in one direction, and not at all when the value is already behind the offset.
        // Offset 10, factor 2 and value 15 take ceil(2.5) = 3 steps and end at 16.
        if (fInverse) {
            if (AValue < fOffset)
                fOffset -= std::ceil((fOffset - AValue) / fFactor) * fFactor;
        } else if (AValue > fOffset) {
            fOffset += std::ceil((AValue - fOffset) / fFactor) * fFactor;
        }
    }
    ViewChanged();
}

void TKVAxisYScale::ScrollHome() {
    fOffset = GetZoomAndScrollMin();
    RoundOffset();
    ViewChanged();
}

void TKVAxisYScale::Truncate() {
    fOffset = std::trunc(fOffset);
    ViewChanged();
}

void TKVAxisYScale::Save() {
    fSaveIndex = fIndex;
    fSaveOffset = fOffset;
    fSaveFactor = fFactor;
}

void TKVAxisYScale::Restore() {
    std::swap(fIndex, fSaveIndex);
    std::swap(fOffset, fSaveOffset);
    std::swap(fFactor, fSaveFactor);
    // fSaveFactor starts at 0, so a Restore without a Save would bring in a factor the mappings
    // cannot divide by; the finest level takes its place.
    if (fFactor <= 0) {
        fIndex = 0;
        fFactor = ZoomFactor(0);
    }
    ViewChanged();
}

bool TKVAxisYScale::CalcScrollBars() {
    int32_t maxPos = 0, b = 0;
    if (fFactor == 0 || !KVRoundToInt32(GetRangeDiff() / fFactor, maxPos) ||
        !KVRoundToInt32((fMaxRange - fOffset) / fFactor, b))
        return false;
    // Positions count steps of fFactor. For a range of 0 to 100, offset 30 and factor 5, the
    // maximum is 20 and b is 14; an inverse axis shows 20 - 14 = 6.
    iScrollMax = maxPos < 1 ? 1 : maxPos;
    iScrollPos = (fInverse || IsNN()) ? iScrollMax - b : b;
    return true;
}
