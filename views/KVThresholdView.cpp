/*
 * Draws a measuring tube in the ground as a cross-section: casing, water level, probe, dimension
 * arrows with their values, and the lower and upper threshold. Paint first fixes the vertical
 * frame (PROBE_Y, ROK_Y, fTubeLen) from the widget's height and from how casing top and ground
 * compare. The GetY functions turn readings into pixel rows by that shared frame, so their results
 * hold only after it is set. The level, the threshold and the probe are then painted in that
 * order, each over the one before. Captions and values pass through Text, which fits them to the
 * view and records them in fTexts.
 */
#include "views/KVThresholdView.h"

#include "base/KVDecl_MDLV2.h"
#include "base/KVLocalization.h"
#include "platform/KVFormat.h"

#include <QPainter>
#include <algorithm>
#include <cmath>

namespace {

// Horizontal positions are fixed pixels; only the vertical scale follows the widget's size. The
// tube's walls stand at 90 and 110, so fills between them run from 91 to 109.
constexpr int kTubeLeft = 90, kTubeRight = 110, kProbeX = 100;
constexpr int kLevelX = 120, kGroundDimX = 80, kThrX = 230;
constexpr int kCaptionX = 130, kRightCaptionX = 70, kThrCaptionX = 231;
constexpr int kTextEdge = 1;           // least room between a text and the view's edge
constexpr double kMinTextPoints = 6.5; // captions are never set smaller
constexpr int kUnitMetre = 36;
constexpr int kLevelSensor = 32;
// Above the ground line the view shows the page's own, light colour.
constexpr int kGroundLineY = 38;
// A text at least this light needs a darker ground to be read there.
constexpr int kLightTextLightness = 200;

// These captions are fragments of messages that PaintInfoText stacks line by line, so a
// translation must split at the same places: "Probe has", "run", "dry".
QString TxtProbeHas() { return LangText("Sonde ist", "Probe has"); }
QString TxtRun() { return LangText("trocken-", "run"); }
QString TxtDry() { return LangText("gefallen", "dry"); }
QString TxtFlooded() { return LangText("Sonde ist überflutet", "Probe is flooded"); }
QString TxtDatumValues() { return LangText("Abstichwerte", "Datum values"); }
QString TxtAreNot() { return LangText("sind nicht", "are not"); }
QString TxtAvailable() { return LangText("verfügbar", "available"); }
QString TxtLevelNN() { return LangText("Pegel ü.NN.", "Level a.MSL"); }
QString TxtIsNot() { return LangText("ist nicht", "is not"); }

// The view's position arithmetic: a failed step (division by zero, overflow)
// gives position 0.
int SafeRound(double v) {
    // The bound of 1e9 also keeps the conversion to int in range and leaves room for the offsets
    // the callers add.
    if (!std::isfinite(v) || std::fabs(v) > 1e9)
        return 0;
    // nearbyint follows the current rounding mode; by default halves go to the even neighbour, so
    // 2.5 gives 2 and 3.5 gives 4.
    return int(std::nearbyint(v));
}

// QRect includes both corner points, so 1 is taken off to make x2 and y2 exclusive. Box(91, y,
// 110, H) covers columns 91 to 109 and leaves the wall at 110 untouched.
QRect Box(int x1, int y1, int x2, int y2) { return QRect(QPoint(x1, y1), QPoint(x2 - 1, y2 - 1)); }

} // namespace

TKVThresholdView::TKVThresholdView(QWidget *parent) : QWidget(parent) {
    resize(400, height());
    // A provisional length; Paint replaces it with the distance from casing top to probe.
    fTubeLen = height() - ROK_Y;
}

// Linear scale with 0 at the probe and fMaxValue at the casing top. With PROBE_Y 180, ROK_Y 54 and
// a tube of 126 pixels, half of fMaxValue gives 180 - 63 = 117. Larger values stop at the casing
// top; negative ones are not limited and land below PROBE_Y.
int TKVThresholdView::GetY(double v) const {
    if (fMaxValue == 0)
        return 0;
    const int y = PROBE_Y - SafeRound(fTubeLen * v / fMaxValue);
    return y < ROK_Y ? ROK_Y : y;
}

// Scale running downwards from the casing top, calibrated by the current reading: 0 lies at ROK_Y
// and fAbstichROK at the water line. With ROK_Y 54, water at 114 and fAbstichROK 3, a value of 2
// gives 54 + 60 * 2 / 3 = 94. The result is not limited to the tube.
int TKVThresholdView::GetY_ROK(double v) const {
    if (fAbstichROK == 0)
        return 0;
    return ROK_Y + SafeRound((GetY(fValue) - ROK_Y) * v / fAbstichROK);
}

// The same calibration as GetY_ROK, but measured from the ground line, so it differs from that
// scale whenever casing top and ground are not level.
int TKVThresholdView::GetY_GOK(double v) const {
    if (fAbstichGOK == 0)
        return 0;
    return kGroundY + SafeRound((GetY(fValue) - kGroundY) * v / fAbstichGOK);
}

// Interpolates between two known heights: fValueNN at the water line and fROK at the casing top.
// With water at 134, ROK_Y 54, fValueNN 96 and fROK 100, a value of 98 gives 134 - 80 * 2 / 4 =
// 94. Equal heights leave no scale and give 0.
int TKVThresholdView::GetY_NN(double v) const {
    const double d = fROK - fValueNN;
    if (d == 0)
        return 0;
    const int W = GetY(fValue);
    return W - SafeRound((W - ROK_Y) * (v - fValueNN) / d);
}

// fColorThr has several uses: threshold lines and arrows, the arrow and caption of the level mode
// the threshold refers to, and the messages of PaintInfoText. Changing it affects all of these.
void TKVThresholdView::ApplyDesignColours() {
    fColorGround = QColor(128, 128, 128);
    fColorGroundBk = QColor(192, 192, 192);
    fColorWater = QColor(0, 128, 128);
    fColorArrow = QColor(0, 0, 255);
    fColorText = fColorValue = fColorLines = fColorProbe = QColor(Qt::black);
    fColorValueBk = QColor(255, 255, 0);
    fColorCable = QColor(128, 128, 128);
    fColorInvalid = QColor(255, 0, 0);
    fColorInvText = QColor(Qt::white);
    fColorThr = QColor(Qt::white);
    fColorThrBK = QColor(128, 128, 128);
    fColorThrFont = QColor(Qt::white);
}

QString TKVThresholdView::ValueText(double v, int aUnitID) const {
    return kvplatform::FloatToStrFixed(v, 15, fComma) + " " + UnitIDToSymbol(aUnitID);
}

// Measures the full 9 point font. A caption that Text has to shrink is still placed as if it had
// this height.
int TKVThresholdView::TextHeight(QPainter &c, bool bold) const {
    QFont f(QStringLiteral("Segoe UI"), 9);
    f.setBold(bold);
    return QFontMetrics(f, c.device()).height();
}

// Marks the dimension the thresholds are given in: its arrow or caption takes the threshold
// colour, the other modes keep aOther.
QColor TKVThresholdView::ModeColor(int aMode, const QColor &aOther) const {
    return IsThrDefined() && fThrMode == aMode ? fColorThr : aOther;
}

// y is the top of the text, not its baseline. x is the left edge, or the right edge when aRight is
// set. With bg the text's rectangle is filled first, which covers whatever was drawn there before.
void TKVThresholdView::Text(QPainter &c, int x, int y, const QString &s, const QColor &fg, const QColor *bg, bool bold,
                            bool aRight) {
    QFont f(QStringLiteral("Segoe UI"), 9);
    f.setBold(bold);
    // A caption longer than the room beside its line (the German ones often
    // are) is set smaller rather than cut at the edge of the view.
    const int room = aRight ? x - kTextEdge : width() - kTextEdge - x;
    // Measured on the painter's device so that the widths match what is drawn. The size falls in
    // half points from 9 to 6.5 at the least; a text still too wide there is drawn at that size
    // all the same.
    while (QFontMetrics(f, c.device()).horizontalAdvance(s) > room && f.pointSizeF() > kMinTextPoints)
        f.setPointSizeF(f.pointSizeF() - 0.5);
    c.setFont(f);
    const QFontMetrics fm(f, c.device());
    // The right edge is turned into a left one after shrinking, as the width depends on the final
    // font. A text wider than its room starts at kTextEdge and runs past x to the right instead of
    // losing its beginning.
    if (aRight)
        x = std::max(kTextEdge, x - fm.horizontalAdvance(s));
    const QRect r(x, y, fm.horizontalAdvance(s), fm.height());
    // The threshold colour (white on the pages) over the light band above
    // the ground, as a flooded probe's texts stand, gets the threshold
    // values' ground.
    if (!bg && r.top() <= kGroundLineY && fg.lightness() >= kLightTextLightness)
        bg = &fColorThrBK;
    if (bg)
        c.fillRect(r, *bg);
    c.setPen(fg);
    c.drawText(x, y + fm.ascent(), s);
    // Holds the texts of the latest Paint in drawing order, since Paint clears the list at its
    // start.
    fTexts << s;
}

void TKVThresholdView::paintEvent(QPaintEvent *) {
    QPainter c(this);
    Paint(c);
}

void TKVThresholdView::Paint(QPainter &c) {
    fTexts.clear();
    const int W = width(), H = height();
    PROBE_Y = H - kProbeGap;
    c.fillRect(rect(), palette().color(QPalette::Window));
    // The members themselves are overwritten, not copies. An undefined ground takes the casing's
    // height, which makes the exact comparison below choose the flush picture.
    if (!fIsROKDefined)
        fROK = 0;
    if (!fIsGOKDefined)
        fGOK = fROK;

    c.setPen(fColorGround);
    // Only the order of the two heights counts, not their distance: ROK_Y is the ground line, 22
    // or 54, so the picture is not to scale here.
    if (fGOK <= fROK) {
        // Casing flush with the ground or standing above it.
        ROK_Y = fGOK == fROK ? kGroundY : 22;
        c.fillRect(Box(0, 39, kTubeLeft, H), fColorGroundBk);
        c.fillRect(Box(kTubeRight, 39, W, H), fColorGroundBk);
        c.setPen(fColorGround);
        c.drawLine(0, kGroundY, kTubeLeft, kGroundY);
        c.drawLine(kTubeLeft, kGroundY, kTubeLeft, H);
        c.drawLine(kTubeRight, H, kTubeRight, kGroundY);
        c.drawLine(kTubeRight, kGroundY, W, kGroundY);
    } else {
        // Top of casing in a shaft below the ground.
        ROK_Y = 54;
        // The upper fills stop at 80 and start again at 121, which leaves the shaft open around
        // the tube. From row 55 on, below the shaft's floor, the ground reaches up to the walls.
        c.fillRect(Box(0, 39, 80, H), fColorGroundBk);
        c.fillRect(Box(0, 55, kTubeLeft, H), fColorGroundBk);
        c.fillRect(Box(kTubeRight, 55, W, H), fColorGroundBk);
        c.fillRect(Box(121, 39, W, H), fColorGroundBk);
        c.setPen(fColorGround);
        const QPoint left[] = {{0, 38}, {80, 38}, {80, 54}, {90, 54}};
        const QPoint right[] = {{W, 38}, {120, 38}, {120, 54}, {110, 54}};
        c.drawPolyline(left, 4);
        c.drawPolyline(right, 4);
    }
    // The tube's walls and the casing top's reference line come after the ground fills, which
    // would otherwise cover parts of them.
    c.setPen(Qt::black);
    c.drawLine(kTubeLeft, ROK_Y, kTubeLeft, H);
    c.drawLine(kTubeRight, ROK_Y, kTubeRight, H);
    c.drawLine(111, ROK_Y, W, ROK_Y);
    c.setPen(QColor(128, 128, 128));
    c.drawLine(W - 1, 0, W - 1, H);
    // Must follow the choice of ROK_Y and precede the painting below, as GetY divides this length
    // by fMaxValue.
    fTubeLen = PROBE_Y - ROK_Y;
    if (fExistPrs && !fIsError)
        PaintLevel(c, fValue);
    // Thresholds do not depend on the level being painted, but in modes 2 to 4 their rows are
    // still derived from fValue.
    if (IsThrDefined())
        PaintThreshold(c);
    // Painted last so that neither the water nor a threshold line covers the probe and its cable.
    PaintProbe(c);
}

void TKVThresholdView::PaintLevel(QPainter &c, double v) {
    const int Wd = width(), H = height();
    c.setPen(Qt::black);
    c.drawLine(113, PROBE_Y, Wd, PROBE_Y);
    const int W = GetY(v);
    c.setPen(fColorWater);
    // Out of the water a fixed strip of 21 rows is drawn at the bottom, whatever the value is.
    if (!fIsInWater) {
        c.fillRect(Box(91, H - 21, kTubeRight, H), fColorWater);
    } else if (v > fMaxValue) {
        // Flooded: the tube is full and the water stands over the ground.
        c.drawLine(0, ROK_Y, 87, ROK_Y);
        c.drawLine(113, ROK_Y, Wd, ROK_Y);
        c.fillRect(Box(91, ROK_Y, kTubeRight, H), fColorWater);
        // The water over the ground depends on the casing. Flush, it spans the whole width; a
        // standing casing rises through it, so it is drawn on both sides of the tube; with a
        // shaft, the shaft is filled as well.
        if (fGOK == fROK) {
            c.fillRect(Box(0, 33, Wd, 38), fColorWater);
        } else if (fGOK < fROK) {
            c.fillRect(Box(0, 33, kTubeLeft, 38), fColorWater);
            c.fillRect(Box(111, 33, Wd, 38), fColorWater);
        } else {
            c.fillRect(Box(0, 33, Wd, 38), fColorWater);
            c.fillRect(Box(81, 38, 120, ROK_Y), fColorWater);
        }
    } else {
        c.drawLine(0, W, 87, W);
        c.drawLine(113, W, 200, W);
        c.fillRect(Box(91, W, kTubeRight, H), fColorWater);
    }
    PaintValue(c, W);
    // Datum values are drawn only for a reading within the range; otherwise messages take their
    // place. Both the height above NN and the ground's datum also need a defined casing height.
    if (!fIsInWater || fValue > fMaxValue) {
        PaintInfoText(c);
    } else if (fIsTOCDefined) {
        PaintValueROK(c, W);
        if (fIsROKDefined) {
            PaintValueNN(c, W);
            if (fIsGOKDefined)
                PaintValueGOK(c, W);
        }
    }
}

void TKVThresholdView::PaintValue(QPainter &c, int Y) {
    PaintArrowUp(c, kLevelX, Y, fColorArrow);
    // A short span keeps only the upper arrowhead, since each head is 9 rows high and two would
    // run into each other.
    if (PROBE_Y - Y > 12)
        PaintArrowDown(c, kLevelX, PROBE_Y, fColorArrow);
    c.setPen(fColorArrow);
    c.drawLine(kLevelX, Y, kLevelX, PROBE_Y);
    Text(c, kCaptionX, Y + 1, ModeIDToShortText(0, kLevelSensor), ModeColor(0, fColorText), nullptr, false);
    // A ghosted view puts its values on grey instead of the value colour.
    const QColor bg = fIsGhosted ? QColor(192, 192, 192) : fColorValueBk;
    Text(c, kCaptionX, Y + 18, ValueText(fValue, fUnitID), fColorValue, &bg, true);
}

void TKVThresholdView::PaintValueROK(QPainter &c, int Y) {
    const int d = Y - ROK_Y;
    const QColor col = ModeColor(2, fColorArrow);
    if (d > 7)
        PaintArrowUp(c, kLevelX, ROK_Y, col);
    if (d > 14)
        PaintArrowDown(c, kLevelX, Y, col);
    c.setPen(col);
    c.drawLine(kLevelX, ROK_Y, kLevelX, Y);
    const int th = TextHeight(c, false), thb = TextHeight(c, true);
    // The caption and the value below it need 29 pixels between casing top and water. With less,
    // both move above the casing top; the value's height is subtracted so that it ends just above
    // that line.
    Text(c, kCaptionX, d < 29 ? ROK_Y - th - 14 : ROK_Y + 1, ModeIDToShortText(2, kLevelSensor),
         ModeColor(2, fColorText), nullptr, false);
    const QColor bg = fIsGhosted ? QColor(192, 192, 192) : fColorValueBk;
    Text(c, kCaptionX, d < 29 ? ROK_Y - thb - 1 : ROK_Y + 19, ValueText(fAbstichROK, fUnitID), fColorValue, &bg, true);
}

void TKVThresholdView::PaintValueGOK(QPainter &c, int Y) {
    // Negative when the water in a standing casing is higher than the ground. Both arrowheads are
    // then left out, while the line is still drawn, upwards from the ground.
    const int d = Y - kGroundY;
    const QColor col = ModeColor(3, fColorArrow);
    if (d > 7)
        PaintArrowUp(c, kGroundDimX, kGroundY, col);
    if (d > 14)
        PaintArrowDown(c, kGroundDimX, Y, col);
    c.setPen(col);
    c.drawLine(kGroundDimX, kGroundY, kGroundDimX, Y);
    const int th = TextHeight(c, false), thb = TextHeight(c, true);
    const bool standing = d < 0 && fGOK < fROK;
    // With d = 40 caption and value go below the ground line, at 39 and 57. With less room they go
    // above it, or above the casing top if the water stands over the ground in a raised casing.
    const int yCap = d >= 29 ? 39 : standing ? ROK_Y - th - 14 : 24 - th;
    const int yVal = d >= 29 ? 57 : standing ? ROK_Y - thb - 1 : 37 - thb;
    Text(c, kRightCaptionX, yCap, ModeIDToShortText(3, kLevelSensor), ModeColor(3, fColorText), nullptr, false, true);
    const QColor bg = fIsGhosted ? QColor(192, 192, 192) : fColorValueBk;
    Text(c, kRightCaptionX, yVal, ValueText(fAbstichGOK, fUnitID), fColorValue, &bg, true, true);
}

void TKVThresholdView::PaintValueNN(QPainter &c, int Y) {
    const QColor col = ModeColor(4, fColorArrow);
    // The zero of this height lies outside the picture, so the line runs out at the bottom edge
    // and has only the one head at the water. It shares its column with the ground's datum, which
    // ends at the same row from above.
    PaintArrowUp(c, kGroundDimX, Y, col);
    c.setPen(col);
    c.drawLine(kGroundDimX, height(), kGroundDimX, Y);
    Text(c, kRightCaptionX, Y + 1, ModeIDToShortText(4, kLevelSensor), ModeColor(4, fColorText), nullptr, false, true);
    // The value is always labelled with the fixed unit kUnitMetre, while the other level values
    // use fUnitID.
    const QColor bg = fIsGhosted ? QColor(192, 192, 192) : fColorValueBk;
    Text(c, kRightCaptionX, Y + 19, ValueText(fValueNN, kUnitMetre), fColorValue, &bg, true, true);
}

void TKVThresholdView::PaintInfoText(QPainter &c) {
    const QColor col = fIsGhosted ? QColor(128, 128, 128) : fColorThr;
    const int H = height();
    if (!fIsInWater) {
        Text(c, 113, PROBE_Y - 45, TxtProbeHas(), col, nullptr, true);
        Text(c, 113, PROBE_Y - 30, TxtRun(), col, nullptr, true);
        Text(c, 113, PROBE_Y - 15, TxtDry(), col, nullptr, true);
    } else if (fValue > fMaxValue) {
        Text(c, 2, 0, TxtFlooded(), col, nullptr, true);
    }
    // The same flags as in PaintLevel decide here, so a message appears only for values that would
    // be drawn if the reading were in range.
    if (fIsTOCDefined) {
        Text(c, 2, H / 2 - 15, TxtDatumValues(), col, nullptr, true);
        Text(c, 2, H / 2, TxtAreNot(), col, nullptr, true);
        Text(c, 2, H / 2 + 15, TxtAvailable(), col, nullptr, true);
        if (fIsROKDefined) {
            Text(c, 2, H - 45, TxtLevelNN(), col, nullptr, true);
            Text(c, 2, H - 30, TxtIsNot(), col, nullptr, true);
            Text(c, 2, H - 15, TxtAvailable(), col, nullptr, true);
        }
    }
}

void TKVThresholdView::PaintProbe(QPainter &c) {
    c.fillRect(Box(98, PROBE_Y - 42, 103, PROBE_Y), fColorProbe);
    // A second box, one column narrower on each side and one row longer at both ends, rounds the
    // probe's corners.
    c.fillRect(Box(99, PROBE_Y - 43, 102, PROBE_Y + 1), fColorProbe);
    c.setPen(fColorCable);
    c.drawLine(kProbeX, ROK_Y, kProbeX, PROBE_Y - 42);
}

void TKVThresholdView::PaintThreshold(QPainter &c) {
    // Each limit is held in all four references; fThrMode picks the one that is drawn. The lower
    // limit comes first, so the upper one's value lies on top where they overlap.
    struct Thr {
        bool defined;
        double v0, vROK, vGOK, vNN;
    } thr[2] = {{fIsLowDefined, fThrLow, fThrLowROK, fThrLowGOK, fThrLowNN},
                {fIsHighDefined, fThrHigh, fThrHighROK, fThrHighGOK, fThrHighNN}};
    auto yOf = [&](const Thr &t) {
        switch (fThrMode) {
        case 0: return GetY(t.v0);
        case 2: return GetY_ROK(t.vROK);
        case 3: return GetY_GOK(t.vGOK);
        case 4: return GetY_NN(t.vNN);
        default: return 0; // a mode without a scale of its own: the top edge
        }
    };
    c.setPen(fColorThr);
    // Both lines are drawn before any value, so that the line of one limit cannot cross the text
    // of the other.
    for (const Thr &t : thr)
        if (t.defined)
            c.drawLine(kTubeLeft, yOf(t), width(), yOf(t));
    for (const Thr &t : thr) {
        if (!t.defined)
            continue;
        const int y = yOf(t);
        // These defaults serve mode 0 and modes without a case of their own; the cases below
        // replace value and unit as needed.
        double value = t.v0;
        int unit = fUnitID;
        // For references that count downwards: the dimension runs from the reference line to the
        // limit. Heads are left out when the limit is close to the reference or above it, but the
        // line remains.
        auto fromTop = [&](int top) {
            if (y - top > 7)
                PaintArrowUp(c, kThrX, top, fColorThr);
            if (y - top > 14)
                PaintArrowDown(c, kThrX, y, fColorThr);
            c.setPen(fColorThr);
            c.drawLine(kThrX, top, kThrX, y);
        };
        switch (fThrMode) {
        case 2:
            fromTop(ROK_Y);
            value = t.vROK;
            break;
        case 3:
            fromTop(kGroundY);
            value = t.vGOK;
            break;
        case 4:
            PaintArrowUp(c, kThrX, y, fColorThr);
            c.setPen(fColorThr);
            c.drawLine(kThrX, height(), kThrX, y);
            value = t.vNN;
            unit = kUnitMetre;
            break;
        // Measured upwards from the probe, like the level itself in PaintValue.
        default:
            PaintArrowUp(c, kThrX, y, fColorThr);
            if (PROBE_Y - y > 12)
                PaintArrowDown(c, kThrX, PROBE_Y, fColorThr);
            c.setPen(fColorThr);
            c.drawLine(kThrX, y, kThrX, PROBE_Y);
            break;
        }
        Text(c, kThrCaptionX, y + 1, ValueText(value, unit), fColorThrFont, &fColorThrBK, true);
    }
}

// Y is the tip. The head is built from columns that all end at Y + 8 and start 2 rows lower for
// each step outwards: the middle one at Y, the outermost, 3 columns away, at Y + 6. The pen is
// left in AColor.
void TKVThresholdView::PaintArrowUp(QPainter &c, int X, int Y, const QColor &AColor) {
    c.setPen(AColor);
    for (int dx = 0; dx <= 3; ++dx) {
        c.drawLine(X - dx, Y + 2 * dx, X - dx, Y + 8);
        c.drawLine(X + dx, Y + 2 * dx, X + dx, Y + 8);
    }
}

// Y is again the tip, now at the bottom. The middle column covers Y - 8 to Y; the side columns
// start at Y - 7 and end at Y - 1, Y - 3 and Y - 5.
void TKVThresholdView::PaintArrowDown(QPainter &c, int X, int Y, const QColor &AColor) {
    c.setPen(AColor);
    c.drawLine(X, Y, X, Y - 8);
    for (int dx = 1; dx <= 3; ++dx) {
        c.drawLine(X - dx, Y - 7, X - dx, Y - 1 - 2 * (dx - 1));
        c.drawLine(X + dx, Y - 7, X + dx, Y - 1 - 2 * (dx - 1));
    }
}
