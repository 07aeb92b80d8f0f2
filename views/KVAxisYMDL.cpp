/*
 * Holds the value scale of one curve: the part of the range in view, the conversion of values to
 * rows, and the drawing on screen and paper. The bottom edge is kept twice, as fOffset in mode 0
 * and as fViewOffset in the curve's mode; printed rows come from the first and labels from the
 * second, so a change to one must be carried to the other by GetViewOffset or GetOffset. Sensor,
 * unit and mode are needed before CalcMIN and CalcMAX, and ZoomAll builds on the range those two
 * store.
 */
#include "views/KVAxisYMDL.h"

#include "base/KVPrinter.h"
#include "mdl/KVGraphDecl_MDLV2.h"
#include "mdl/KVSen_MDLV2.h"
#include "platform/KVFormat.h"
#include "views/KVAxisYKVL.h"
#include "views/KVGraphPaint.h"
#include "views/KVViewPaint.h"

#include <QFontDatabase>
#include <QPaintEvent>
#include <QPainter>
#include <cmath>

namespace {

constexpr int32_t kStrip = 16;        // caption strip at the left
constexpr int32_t kDIPrnMarkDist = 4; // a digital input's 0..1000 fits the paper in 1000 / 4 steps
constexpr double kDIHigh = 1000;

QString Fixed(double v, int decimals) { return kvplatform::FloatToStrFixed(v, 12, decimals); }

} // namespace

namespace MDL {

TKVAxisY::TKVAxisY(QWidget *parent) : QWidget(parent) {
    resize(75, 150);
    hide();
}

bool TKVAxisY::IsDI() const { return fSensor && fSensor->Group == kGroupDI; }

// A probe sensor goes from digits to sensor value, then from the sensor's own unit to the base
// value, then to fUnitID. The result is in mode 0, so compare it with fOffset, not fViewOffset.
double TKVAxisY::CalcValue(int32_t AValueDig) const {
    const TSenMDL *s = fSensor;
    if (!s)
        return 0;
    if (s->Group == kGroupAI)
        return s->DigVal2EndVal(0, 0, AValueDig);
    if (s->Group == kGroupDI)
        return AValueDig == 1 ? kDIHigh : 0; // the unpacked record holds 0 or 1 per input
    return s->BasVal2EndVal(fUnitID, s->SenVal2BasVal(s->UnitID, s->DigVal2SenVal(AValueDig)));
}

// Rows count from the top, so a value on the offset lands on AHeight - 1. With factor 0.1, 12
// pixels per step and height 500, a value 1.0 above the offset gives r = 120 and row 379. The
// flags speak of the row: a value beyond the top edge has a negative row and sets AIsLower.
int32_t TKVAxisY::ValueToPrnWin(double AValue, int32_t AHeight, bool &AIsLower, bool &AIsHigher) const {
    const int32_t dist = IsDI() ? kDIPrnMarkDist : kPrnMarkDist;
    int32_t r = 0;
    if (fFactor == 0 || !KVRoundToInt32((AValue - fOffset) * dist / fFactor, r)) {
        AIsLower = AIsHigher = false;
        return 0;
    }
    // Needs 64 bits: with r near INT32_MIN the difference would overflow 32.
    const int64_t y = int64_t(AHeight) - r - 1;
    if (y < INT32_MIN || y > INT32_MAX) {
        AIsLower = AIsHigher = false;
        return 0;
    }
    AIsLower = y < 0;
    AIsHigher = y > AHeight;
    return int32_t(y);
}

bool TKVAxisY::MonotoneDigits(int32_t &aLo, int32_t &aHi) const {
    const TSenMDL *s = fSensor;
    if (!s || s->Group == kGroupDI)
        return false;
    // Digits without a value are those from 65520 up and, for a 4-20 mA
    // input, those below a part of its scale: below 65520 a first stretch.
    aHi = int32_t(kNoValueMDL) - 1;
    if (s->IsNoValue(aHi))
        return false;
    // Bisection for the first digit with a value: valid has one, none has not, and -1 is a bound
    // that is never asked. If 0 to 99 had no value it would end with none = 99 and valid = 100; if
    // digit 0 has one, aLo becomes 0.
    int32_t valid = aHi, none = -1;
    while (valid - none > 1) {
        const int32_t mid = none + (valid - none) / 2;
        (s->IsNoValue(mid) ? none : valid) = mid;
    }
    aLo = valid;
    // Every step of the chain is a sum, product or quotient with constants
    // (or a bound), rounded each time, so it keeps the order of the digits or
    // turns it round; rows that exist at both ends exist in between.
    for (const int32_t d : {aLo, aHi}) {
        const double v = CalcValue(d);
        if (!std::isfinite(v) || !HasRow(v, 0, false))
            return false;
    }
    return true;
}

// The mode formula works on base values, hence the conversion there and back. GetOffset is the
// reverse way and must use the same parameters, or the two offsets drift apart.
double TKVAxisY::GetViewOffset(double AOffset) const {
    const TSenMDL *s = fSensor;
    if (!s || s->Group != kGroupPB)
        return AOffset;
    const auto &P = s->READ;
    const double v = s->BasVal2EndVal(fUnitID, TSenMDL::BasVal2OptVal(fModeID, s->EndVal2BasVal(fUnitID, AOffset),
                                                                      P.dParam1, P.dParam2, P.dROK, P.dGOK));
    return std::isfinite(v) ? v : 0;
}

double TKVAxisY::GetOffset(double AViewOffset) const {
    const TSenMDL *s = fSensor;
    if (!s || s->Group != kGroupPB)
        return AViewOffset;
    const auto &P = s->READ;
    const double v = s->BasVal2EndVal(fUnitID, TSenMDL::OptVal2BasVal(fModeID, s->EndVal2BasVal(fUnitID, AViewOffset),
                                                                      P.dParam1, P.dParam2, P.dROK, P.dGOK));
    return std::isfinite(v) ? v : 0;
}

// Expects fModeID, fUnitID and fSensor to be set already: the bottom edge is put on 0 of the new
// mode and fOffset derived from it.
void TKVAxisY::SetModeID() {
    fViewOffset = 0;
    fOffset = GetOffset(0);
    fLabelsDown = fModeID == 2 || fModeID == 3;
    fInverse = false; // the window itself never turns round
    update();
}

void TKVAxisY::CalcMAX() {
    const TSenMDL *s = fSensor;
    if (!s)
        return;
    if (s->Group == kGroupAI)
        fMaxValue = s->DigVal2EndVal(0, 0, s->READ.iMax);
    else if (s->Group == kGroupDI)
        fMaxValue = kDIHigh;
    else if (s->IsPrsSensor())
        fMaxValue = 2 * CalcValue(s->READ.iMax);
    else
        fMaxValue = CalcValue(s->READ.iMax);
}

void TKVAxisY::CalcMIN() {
    const TSenMDL *s = fSensor;
    if (!s)
        return;
    if (s->Group == kGroupAI)
        fMinValue = s->DigVal2EndVal(0, 0, s->SensorID == 225 ? s->Digits / 5 : 0);
    else if (s->Group == kGroupDI || s->IsPrsSensor())
        fMinValue = 0;
    else
        fMinValue = CalcValue(0);
}

// Rounds the edge in the curve's mode because the labels count from there. With factor 0.5 an edge
// of 3.3 is 6.6 steps, rounded to 7, so it becomes 3.5. fOffset must follow, or rows and labels
// would disagree.
void TKVAxisY::Snap() {
    if (!fRoundOffset || fFactor == 0)
        return;
    const double r = std::nearbyint(fViewOffset / fFactor) * fFactor;
    if (std::isfinite(r)) {
        fViewOffset = r;
        fOffset = GetOffset(fViewOffset);
    }
}

void TKVAxisY::Changed() {
    fViewOffset = GetViewOffset(fOffset);
    update();
}

void TKVAxisY::ZoomOut() {
    if (fIndex < kMaxZoomIndex) {
        fFactor = ZoomFactor(++fIndex);
        Snap();
    }
    update();
}

void TKVAxisY::ZoomIn() {
    if (fIndex > 0) {
        fFactor = ZoomFactor(--fIndex);
        Snap();
    }
    update();
}

// Starts at index 0 and zooms out until the top of the range fits or the last index is reached.
// ZoomOut may snap the offset, so each test sees the window as it would be shown.
void TKVAxisY::ZoomAll() {
    const double lo = std::min(fMinValue, fMaxValue);
    const double hi = std::max(fMinValue, fMaxValue);
    const double span = fLabelsDown ? hi : hi - lo;
    fOffset = lo;
    fViewOffset = GetViewOffset(lo);
    fIndex = 0;
    fFactor = ZoomFactor(0);
    for (;;) {
        bool below = false, above = false;
        ValueToWin(lo + span, below, above);
        if ((!below && !above) || fIndex >= kMaxZoomIndex)
            break;
        ZoomOut();
    }
    // One step more than needed leaves room above the curve. At kMaxZoomIndex ZoomOut does not
    // snap, so Snap is called separately.
    ZoomOut();
    Snap();
    update();
}

void TKVAxisY::ScrollUp() {
    fOffset -= fFactor;
    Changed();
}
void TKVAxisY::ScrollDown() {
    fOffset += fFactor;
    Changed();
}
void TKVAxisY::ScrollUpFast() {
    fOffset -= 10 * fFactor;
    Changed();
}
void TKVAxisY::ScrollDownFast() {
    fOffset += 10 * fFactor;
    Changed();
}

// AValue counts factors from the minimum: position 30 with factor 0.5 and minimum -10 gives offset
// 5.
void TKVAxisY::ScrollToPos(int32_t AValue) {
    fOffset = AValue * fFactor + fMinValue;
    fViewOffset = GetViewOffset(fOffset);
    if (fLabelsDown)
        Snap();
    update();
}

// Moves upwards only, in whole factors, to the first offset at or above AValue. From 0 with factor
// 0.5, a target of 3.2 jumps 6 steps to 3.0 and the loop adds one to reach 3.5. The guard keeps
// out an infinite target, which the loop could not reach.
void TKVAxisY::ScrollTo(double AValue) {
    if (fFactor <= 0 || !std::isfinite(AValue))
        return;
    // One step at a time would take forever for a far value: jump close.
    const double steps = std::floor((AValue - fOffset) / fFactor);
    if (steps > 0 && std::isfinite(steps))
        fOffset += steps * fFactor;
    while (fOffset < AValue)
        fOffset += fFactor;
    Changed();
}

void TKVAxisY::ScrollHome() {
    fOffset = fMinValue;
    fViewOffset = GetViewOffset(fOffset);
    Snap();
    update();
}

void TKVAxisY::Truncate() {
    fViewOffset = std::trunc(fViewOffset);
    fOffset = GetOffset(fViewOffset);
    update();
}

void TKVAxisY::Save() {
    fSaveIndex = fIndex;
    fSaveOffset = fOffset;
    fSaveFactor = fFactor;
}

// Swapping lets a second call bring back the view the first one replaced. The view offset is not
// saved but derived again under the present mode.
void TKVAxisY::Restore() {
    std::swap(fIndex, fSaveIndex);
    std::swap(fOffset, fSaveOffset);
    std::swap(fFactor, fSaveFactor);
    if (fIndex < 0 || fIndex > kMaxZoomIndex || fFactor <= 0) {
        fIndex = 0;
        fFactor = ZoomFactor(0);
    }
    Changed();
}

QString TKVAxisY::LabelTxt(int32_t aStep) const {
    const double v = fLabelsDown ? fViewOffset - aStep * fFactor : fViewOffset + aStep * fFactor;
    // A mark on zero that misses it by a rounding error would read "-0.00".
    return Fixed(std::fabs(v) < std::fabs(fFactor) / 2 ? 0.0 : v, ::TKVAxisY::LabelDecimals(fFactor));
}

void TKVAxisY::paintEvent(QPaintEvent *) {
    QPainter c(this);
    Paint(c);
}

void TKVAxisY::Paint(QPainter &c) {
    const QColor bg = bIsBlackBG ? QColor(Qt::black) : kvviews::ButtonFace();
    c.fillRect(rect(), bg);
    if (!fIsActive)
        return;
    KVGraphDecl_MDLV2::SetGraphFont(c, QFontDatabase::families());
    // Marks and numbers stand on the button face, in its text colour (black
    // in a light palette); the caption stands on the silver strip, in black.
    const QColor onStrip =
        fUseChnCol ? KVGraphDeclKVL::ColorRefToQColor(iColor) : (bIsBlackBG ? kvviews::kSilver : QColor(Qt::black));
    const QColor fg = fUseChnCol || bIsBlackBG ? onStrip : kvviews::ButtonText();
    iColorAxis = int32_t(fg.red() | fg.green() << 8 | fg.blue() << 16);
    const int32_t W = width(), H = height();
    c.setPen(QPen(fg, 1));
    const int fh = c.fontMetrics().height();
    // Marks run upwards from the bottom row, so k is the step count LabelTxt expects.
    for (int32_t k = 0, y = H - 1; y >= 0; ++k, y -= kMarkDist) {
        const int len = k % 10 == 0 ? W - kStrip : k % 5 == 0 ? 10 : 5;
        c.drawLine(W - len, y, W - 1, y);
        if (k % 10 != 0 || y <= 20)
            continue;
        if (IsDI())
            continue; // only the two alias texts, below
        const QString s = LabelTxt(k);
        c.drawText(kStrip + 2, y - fh + 2, W - kStrip - 4, fh, Qt::AlignLeft | Qt::AlignBottom, s);
    }
    // The DI texts sit at their own values, which need not be a tenth mark.
    if (IsDI()) {
        for (double v : {0.0, kDIHigh}) {
            bool lo = false, hi = false;
            const int32_t y = ValueToWin(v, lo, hi);
            if (lo || hi)
                continue;
            c.drawLine(kStrip, y, W - 1, y);
            const QString s = v == 0 ? fSensor->READ.sAliasOFF : fSensor->READ.sAliasON;
            c.drawText(kStrip + 2, y - fh, W - kStrip - 4, fh, Qt::AlignLeft | Qt::AlignBottom, s);
        }
    }
    // Filled before the border and the caption are drawn, as it would cover them.
    c.fillRect(0, 0, kStrip, H, bIsBlackBG ? QColor(Qt::black) : kvviews::kSilver);
    c.drawLine(0, H - 1, W - 1, H - 1);
    c.drawLine(kStrip, 0, kStrip, H - 1);
    // 8 points give 12 pixels. For a font sized in pixels Qt reports -1 points, and the minimum of
    // 8 applies.
    const int ph = int(1.5 * c.font().pointSizeF() + 0.5); // pixels: one and a half times the size
    QFont f = c.font();
    f.setPixelSize(std::max(8, ph));
    const int tw = QFontMetrics(f).horizontalAdvance(sAxis);
    c.setPen(onStrip);
    // Starting half its length below the middle centres text that runs upwards: height 150 and
    // length 60 start at 105.
    KVGraphDecl_MDLV2::TextOutRotated(c, 1, H / 2 + tw / 2, sAxis, f.pixelSize(), 90);
}

void TKVAxisY::Print(int32_t ALeft, int32_t ATop, int32_t AWidth, int32_t AHeight, bool ANoColors) {
    QPainter *pc = fPrinter ? fPrinter->Canvas() : nullptr;
    if (!pc)
        return;
    QPainter &c = *pc;
    c.save();
    const QColor fg = ANoColors ? QColor(Qt::black) : KVGraphDeclKVL::ColorRefToQColor(iColor);
    c.setPen(QPen(fg, 1));
    const int32_t dist = IsDI() ? kDIPrnMarkDist : kPrnMarkDist;
    const int32_t R = ALeft + AWidth;
    const int fh = c.fontMetrics().height();
    for (int32_t k = 0, y = AHeight - 1; y >= 0; ++k, y -= dist) {
        const int len = k % 10 == 0 ? 40 : k % 5 == 0 ? 24 : 12;
        c.drawLine(R - len, ATop + y, R, ATop + y);
        if (k % 10 != 0 || y <= 3 * fh / 2)
            continue;
        QString s;
        if (IsDI()) {
            // Only tenth marks carry text, so an alias appears where one lies within half a factor
            // of 0 or 1000. With offset 0 and factor 50, mark 20 is 1000 and reads sAliasON; a
            // mark near neither stays blank.
            const double raw = fOffset + k * fFactor;
            if (std::fabs(raw) < fFactor / 2)
                s = fSensor->READ.sAliasOFF;
            else if (std::fabs(raw - kDIHigh) < fFactor / 2)
                s = fSensor->READ.sAliasON;
        } else {
            s = LabelTxt(k);
        }
        c.drawText(ALeft, ATop + y - fh, AWidth - 44, fh, Qt::AlignRight | Qt::AlignBottom, s);
    }
    c.drawLine(R, ATop, R, ATop + AHeight);
    c.restore();
}

} // namespace MDL
