/*
 * Draws a schematic well with its ground, casing, water, probe and labelled arrows. On each paint
 * event the layout step first fixes the vertical positions for the current height, then appends
 * shapes to one list, and the event handler draws that list from front to back. Later shapes
 * therefore cover earlier ones, so the order of the layout calls decides what stays visible. The
 * level, arrow and text routines all read the casing-top row, probe row and tube length, so these
 * have to be set before any of them runs.
 */
#include "views/KVGroundWater.h"

#include "base/KVDecl_MDLV2.h"
#include "base/KVLocalization.h"
#include "platform/KVFormat.h"

#include <QFontMetrics>
#include <QPainter>
#include <algorithm>
#include <climits>
#include <cmath>
#include <tuple>
#include <utility>

namespace {

// Fixed places of the picture, in pixels.
constexpr int kDefaultWidth = 280;
constexpr int kDefaultHeight = 360;
constexpr int kProbeFromBottom = 42; // the probe's lower end above the bottom
constexpr int kGroundY = 38;         // ground line
constexpr int kRokYPit = 54;         // casing top in a pit below ground
constexpr int kRokYAbove = 22;       // casing top above ground
constexpr int kPitLeft = 120, kPitRight = 160;
constexpr int kCasingLeft = 130, kCasingRight = 150;
constexpr int kTubeLeft = 131; // inside of the casing
constexpr int kWaterLineLeftEnd = 127, kWaterLineRight = 153;
// Half of kProbeFromBottom, so the water left in a dry tube ends 21 pixels below the probe's lower
// end.
constexpr int kDryWaterHeight = 21; // water left at the bottom of a dry tube
constexpr int kFloodTop = 33;       // water standing on the ground
constexpr int kArrowX = 160, kArrowXLeft = 120;
constexpr int kTextX = 170, kTextRight = 110;
constexpr int kProbeLeft = 138, kProbeRight = 143, kProbeLen = 42;
constexpr int kCableX = 140;
constexpr int kFontPoints = 10;
constexpr int kInfoX = 2, kInfoLine = 16;
constexpr int kDryTextX = 153;
constexpr int kUnitMetres = 36;

const QColor kInfoRed(0xFF, 0x00, 0x00);
const QColor kInfoGrey(0x80, 0x80, 0x80);
const QColor kGhostBack(0xC0, 0xC0, 0xC0);

// Caption of a value mode as a level sensor shows it.
constexpr int kLevelSensorID = 16;

} // namespace

TKVGroundWater::TKVGroundWater(QWidget *parent) : QWidget(parent) {
    setObjectName(QStringLiteral("KVGroundWater"));
    resize(kDefaultWidth, kDefaultHeight);
    // With a fixed horizontal policy the layout takes the width from sizeHint, which is why that
    // function includes the text width.
    setSizePolicy(QSizePolicy::Fixed, QSizePolicy::Expanding); // a strip on the left of its parent
    setAutoFillBackground(true);
}

QSize TKVGroundWater::sizeHint() const { return {std::max(kDefaultWidth, minimumSizeHint().width()), kDefaultHeight}; }

// Only texts right of the casing count, because those on the left are right-aligned at kTextRight
// and do not depend on the width. A widest text of 120 pixels gives 170 + 120 + 4 = 294; one of 90
// gives 264, so the default 280 holds.
QSize TKVGroundWater::minimumSizeHint() const {
    constexpr int kRightMargin = 4;
    int column = 0;
    for (int mode : {0, 2})
        column = std::max(column, TextWidth(ModeIDToShortText(mode, kLevelSensorID), false));
    for (double v : {Value, AbstichROK})
        column = std::max(column, TextWidth(ValueText(v, UnitID), true));
    // Values are measured in bold and captions in normal weight, as they are drawn.
    return {std::max(kDefaultWidth, kTextX + column + kRightMargin), kDefaultHeight};
}

QFont TKVGroundWater::TextFont(bool ABold) const {
    QFont f(font());
    // Qt tries the families in order, so the widget's own family serves only when neither named
    // font is found.
    f.setFamilies({QStringLiteral("Segoe UI"), QStringLiteral("DejaVu Sans"), f.family()});
    f.setPointSize(kFontPoints);
    f.setBold(ABold);
    return f;
}

int TKVGroundWater::TextHeight() const { return QFontMetrics(TextFont(false), this).height(); }

int TKVGroundWater::TextWidth(const QString &s, bool ABold) const {
    return QFontMetrics(TextFont(ABold), this).horizontalAdvance(s);
}

QString TKVGroundWater::ValueText(double AValue, int32_t AUnitID) const {
    constexpr int kSignificant = 10;
    return kvplatform::FloatToStrFixed(AValue, kSignificant, Comma) + QLatin1Char(' ') + UnitIDToSymbol(AUnitID);
}

void TKVGroundWater::AddLine(int x1, int y1, int x2, int y2, const QColor &c) {
    TKVGroundWaterShape s;
    s.kind = TKVGroundWaterShape::Line;
    s.a = {x1, y1};
    s.b = {x2, y2};
    s.color = c;
    fShapes.push_back(s);
}

// The corners are sorted, so callers may pass them in either order; flooding a pit does so,
// passing the lower edge (54) before the upper one (38).
void TKVGroundWater::AddRect(int x1, int y1, int x2, int y2, const QColor &c) {
    TKVGroundWaterShape s;
    s.kind = TKVGroundWaterShape::Rect;
    s.a = {std::min(x1, x2), std::min(y1, y2)};
    s.b = {std::max(x1, x2), std::max(y1, y2)};
    s.color = c;
    fShapes.push_back(s);
}

void TKVGroundWater::AddCaption(int x, int y, const QString &text, const QColor &c) {
    TKVGroundWaterShape s;
    s.kind = TKVGroundWaterShape::Text;
    s.a = {x, y};
    s.color = c;
    s.text = text;
    fShapes.push_back(s);
}

// Setting a valid back colour is what makes paintEvent fill a box behind the text; captions leave
// it invalid and stay transparent.
void TKVGroundWater::AddValue(int x, int y, const QString &text) {
    TKVGroundWaterShape s;
    s.kind = TKVGroundWaterShape::Text;
    s.a = {x, y};
    s.color = ColorValue;
    s.back = IsGhosted ? kGhostBack : ColorValueBk;
    s.text = text;
    s.bold = true;
    fShapes.push_back(s);
}

// In a picture 360 high with casing top and ground level, PROBE_Y is 318, ROK_Y 38 and fTubeLen
// 280. With MaxValue 10, a level of 2.5 gives 318 - 70 = 248, while 12 gives -18 and is held at
// 38. A negative level lands below the probe, as only the upper end is limited.
int32_t TKVGroundWater::GetY(double AValue) const {
    if (MaxValue == 0)
        return ROK_Y;
    const double y = double(PROBE_Y) - double(fTubeLen) * AValue / MaxValue;
    // The range is tested while y is still a double, because converting NaN or an out-of-range
    // double to int is undefined.
    if (!std::isfinite(y) || y <= double(INT_MIN) || y >= double(INT_MAX))
        return 0;
    return std::max(int32_t(std::nearbyint(y)), ROK_Y);
}

void TKVGroundWater::Paint() {
    // The list is rebuilt from nothing, so repeated calls do not pile up shapes.
    fShapes.clear();
    const int W = width(), H = height();
    PROBE_Y = H - kProbeFromBottom;
    // Unknown heights are drawn as casing top and ground at one level.
    fRok = IsROKDefined ? ROK : 0;
    // An unknown ground height copies the casing top, which makes the comparisons below choose the
    // level drawing.
    fGok = IsGOKDefined ? GOK : fRok;

    if (fRok < fGok) {
        // Casing top below ground: a pit around the casing.
        ROK_Y = kRokYPit;
        AddLine(0, kGroundY, kPitLeft, kGroundY, ColorGround);
        AddLine(kPitLeft, kGroundY, kPitLeft, kRokYPit, ColorGround);
        AddLine(kPitLeft, kRokYPit, kCasingLeft, kRokYPit, ColorGround);
        AddLine(W, kGroundY, kPitRight, kGroundY, ColorGround);
        AddLine(kPitRight, kGroundY, kPitRight, kRokYPit, ColorGround);
        AddLine(kPitRight, kRokYPit, kCasingRight, kRokYPit, ColorGround);
        // The fills start one pixel below the ground lines and exclude their right edge, so the
        // lines added before them at y 38 and x 120 remain visible.
        AddRect(0, kGroundY + 1, kPitLeft, H, ColorGroundBk);
        AddRect(0, kRokYPit + 1, kCasingLeft, H, ColorGroundBk);
        AddRect(kCasingRight, kRokYPit + 1, W, H, ColorGroundBk);
        AddRect(kPitRight + 1, kGroundY + 1, W, H, ColorGroundBk);
    } else {
        // Equal heights put the casing top on the ground line at 38; a higher casing starts at 22,
        // 16 pixels above it.
        ROK_Y = fGok == fRok ? kGroundY : kRokYAbove;
        AddLine(0, kGroundY, kCasingLeft, kGroundY, ColorGround);
        AddLine(kCasingLeft, kGroundY, kCasingLeft, H, ColorGround);
        AddLine(kCasingRight, H, kCasingRight, kGroundY, ColorGround);
        AddLine(kCasingRight, kGroundY, W, kGroundY, ColorGround);
        AddRect(0, kGroundY + 1, kCasingLeft, H, ColorGroundBk);
        AddRect(kCasingRight, kGroundY + 1, W, H, ColorGroundBk);
    }
    // The casing comes after the ground fills because the right-hand fill covers column 150, where
    // the right wall stands.
    AddLine(kCasingLeft, ROK_Y, kCasingLeft, H, Qt::black);
    AddLine(kCasingRight, ROK_Y, kCasingRight, H, Qt::black);
    AddLine(kCasingRight + 1, ROK_Y, W, ROK_Y, Qt::black);
    // GetY scales by this length, so it must be set before PaintLevel. At height 360 it is 280 for
    // a level casing, 264 in a pit and 296 above ground.
    fTubeLen = PROBE_Y - ROK_Y;

    // Without a pressure sensor or a valid value there is no water and no text, but the well and
    // probe are still drawn.
    if (ExistPrs && !IsError)
        PaintLevel(Value);
    // Drawn last so that the water column does not hide the probe and cable.
    PaintProbe();
}

void TKVGroundWater::PaintLevel(double AValue) {
    const int W = width(), H = height();
    AddLine(kWaterLineRight, PROBE_Y, W, PROBE_Y, Qt::black);
    const int Y = GetY(AValue);
    // The comparison is strict: a level equal to MaxValue is drawn at the casing top but still
    // counts as measurable. With MaxValue 0, any positive level counts as flooded.
    const bool flooded = AValue > MaxValue;
    // Dry is tested first and so wins over flooded, whatever the value is.
    if (!IsInWater) {
        AddRect(kTubeLeft, H - kDryWaterHeight, kCasingRight, H, ColorWater);
    } else if (flooded) {
        AddLine(0, ROK_Y, kWaterLineLeftEnd, ROK_Y, ColorWater);
        AddLine(kWaterLineRight, ROK_Y, W, ROK_Y, ColorWater);
        AddRect(kTubeLeft, ROK_Y, kCasingRight, H, ColorWater);
        if (fGok == fRok) {
            AddRect(0, kFloodTop, W, kGroundY, ColorWater);
        } else if (fGok < fRok) {
            // Two bands leave out columns 130 to 150, so the casing standing out of the flood
            // stays visible.
            AddRect(0, kFloodTop, kCasingLeft, kGroundY, ColorWater);
            AddRect(kCasingRight + 1, kFloodTop, W, kGroundY, ColorWater);
        } else {
            AddRect(0, kFloodTop, W, kGroundY, ColorWater);
            // Fills the pit from the ground line down to the casing top, between its two walls.
            AddRect(kPitLeft + 1, ROK_Y, kPitRight, kGroundY, ColorWater);
        }
    } else {
        AddLine(0, Y, kWaterLineLeftEnd, Y, ColorWater);
        AddLine(kWaterLineRight, Y, W, Y, ColorWater);
        AddRect(kTubeLeft, Y, kCasingRight, H, ColorWater);
    }
    PaintValue(Y);
    // When the probe is dry or flooded, the datum values give way to a text saying they are
    // unavailable.
    if (!IsInWater || flooded) {
        PaintInfoText();
    } else if (IsTOCDefined) {
        // The conditions are nested: the level above sea level also needs a defined casing top,
        // and the depth below ground needs both heights.
        PaintValueROK(Y);
        if (IsROKDefined) {
            PaintValueNN(Y);
            if (IsGOKDefined)
                PaintValueGOK(Y);
        }
    }
}

void TKVGroundWater::PaintArrowUp(int X, int Y) {
    TKVGroundWaterShape s;
    s.kind = TKVGroundWaterShape::ArrowUp;
    s.a = {X, Y};
    s.color = ColorArrow;
    fShapes.push_back(s);
}

void TKVGroundWater::PaintArrowDown(int X, int Y) {
    TKVGroundWaterShape s;
    s.kind = TKVGroundWaterShape::ArrowDown;
    s.a = {X, Y};
    s.color = ColorArrow;
    fShapes.push_back(s);
}

void TKVGroundWater::PaintValue(int Y) {
    constexpr int kDownArrowMinGap = 12;
    PaintArrowUp(kArrowX, Y);
    // Close to the probe only the upper arrow head is drawn, since two heads of 8 pixels would run
    // into each other.
    if (PROBE_Y - Y > kDownArrowMinGap)
        PaintArrowDown(kArrowX, PROBE_Y);
    AddLine(kArrowX, Y, kArrowX, PROBE_Y, ColorArrow);
    AddCaption(kTextX, Y + 1, ModeIDToShortText(0, kLevelSensorID), ColorText);
    AddValue(kTextX, Y + 18, ValueText(Value, UnitID));
}

// Arrow ends are drawn only when the span leaves room for them; the texts go
// below the reference line when they fit between it and the water, else
// above it.
constexpr int kUpArrowMinSpan = 7;
constexpr int kDownArrowMinSpan = 14;
constexpr int kTextsFitSpan = 29;

namespace {

// A caption and its value above a reference line: the value just above the
// line, the caption a text line above the value (13 pixels in the font the
// picture was drawn for). Neither leaves the picture at the top; where there
// is no room, the value moves down rather than covering its caption.
std::pair<int, int> AboveLine(int aRef, int aTextHeight) {
    // With a text height of 16 and the line at 38, the value goes to 21 and the caption to 5.
    const int value = aRef - aTextHeight - 1;
    const int caption = std::max(0, value - aTextHeight);
    // With the line at 22 the caption is held at 0 and the value moves from 5 to 16, so it then
    // reaches across the reference line.
    return {caption, std::max(value, caption + aTextHeight)};
}

} // namespace

void TKVGroundWater::PaintValueROK(int Y) {
    // GetY keeps placeable levels at or below the casing top, so d is negative only when it
    // returned 0 for a level it could not place; no arrow heads are drawn then.
    const int d = Y - ROK_Y;
    if (d > kUpArrowMinSpan)
        PaintArrowUp(kArrowX, ROK_Y);
    if (d > kDownArrowMinSpan)
        PaintArrowDown(kArrowX, Y);
    AddLine(kArrowX, ROK_Y, kArrowX, Y, ColorArrow);
    const QString caption = ModeIDToShortText(2, kLevelSensorID);
    const QString value = ValueText(AbstichROK, UnitID);
    // With the water 20 pixels down, both arrow heads fit but the texts do not, so they go above
    // the line.
    if (d >= kTextsFitSpan) {
        AddCaption(kTextX, ROK_Y + 1, caption, ColorText);
        AddValue(kTextX, ROK_Y + 19, value);
    } else {
        const auto [yCaption, yValue] = AboveLine(ROK_Y, TextHeight());
        AddCaption(kTextX, yCaption, caption, ColorText);
        AddValue(kTextX, yValue, value);
    }
}

void TKVGroundWater::PaintValueGOK(int Y) {
    // Negative when the water stands inside a casing above ground, higher than the ground line.
    const int d = Y - kGroundY;
    if (d > kUpArrowMinSpan)
        PaintArrowUp(kArrowXLeft, kGroundY);
    if (d > kDownArrowMinSpan)
        PaintArrowDown(kArrowXLeft, Y);
    AddLine(kArrowXLeft, kGroundY, kArrowXLeft, Y, ColorArrow);
    const QString caption = ModeIDToShortText(3, kLevelSensorID);
    const QString value = ValueText(AbstichGOK, UnitID);
    int yCaption, yValue;
    if (d >= kTextsFitSpan) {
        yCaption = kGroundY + 1;
        yValue = kGroundY + 19;
    } else {
        // For water above ground the texts refer to the casing top. This puts them on the same
        // rows as the casing-top texts on the right and further from the sea-level texts, which
        // start just below the water line.
        const int ref = (d < 0 && fRok > fGok) ? ROK_Y : kGroundY;
        std::tie(yCaption, yValue) = AboveLine(ref, TextHeight());
    }
    // Subtracting the measured width makes caption and value both end at x 110, left of the arrow
    // at 120.
    AddCaption(kTextRight - TextWidth(caption, false), yCaption, caption, ColorText);
    AddValue(kTextRight - TextWidth(value, true), yValue, value);
}

void TKVGroundWater::PaintValueNN(int Y) {
    PaintArrowUp(kArrowXLeft, Y);
    // This arrow rises from the bottom edge to the water line and shares its column with the
    // ground-level arrow, which ends at the same line from above.
    AddLine(kArrowXLeft, height(), kArrowXLeft, Y, ColorArrow);
    const QString caption = ModeIDToShortText(4, kLevelSensorID);
    // Always in metres, whatever UnitID says, since ValueNN is held in metres.
    const QString value = ValueText(ValueNN, kUnitMetres);
    AddCaption(kTextRight - TextWidth(caption, false), Y + 1, caption, ColorText);
    AddValue(kTextRight - TextWidth(value, true), Y + 19, value);
}

void TKVGroundWater::PaintProbe() {
    AddRect(kProbeLeft, PROBE_Y - kProbeLen, kProbeRight, PROBE_Y, ColorProbe);
    // Narrower by a pixel on each side and longer by one at each end, this second rectangle gives
    // the probe rounded ends.
    AddRect(kProbeLeft + 1, PROBE_Y - kProbeLen - 1, kProbeRight - 1, PROBE_Y + 1, ColorProbe);
    AddLine(kCableX, ROK_Y, kCableX, PROBE_Y - kProbeLen, ColorCable);
}

void TKVGroundWater::PaintInfoText() {
    const int H = height();
    const QColor c = IsGhosted ? kInfoGrey : kInfoRed;
    if (!IsInWater) {
        AddCaption(kDryTextX, PROBE_Y - 48, LangText("Sonde ist", "Probe has"), c);
        AddCaption(kDryTextX, PROBE_Y - 32, LangText("trocken-", "run"), c);
        AddCaption(kDryTextX, PROBE_Y - 16, LangText("gefallen", "dry"), c);
    } else {
        AddCaption(kInfoX, 0, LangText("Sonde ist überflutet", "Probe is flooded"), c);
    }
    // These conditions match those in PaintLevel, so a value is reported as unavailable only where
    // its heights are defined and it would otherwise be shown.
    if (IsTOCDefined) {
        const int mid = H / 2;
        AddCaption(kInfoX, mid - kInfoLine, LangText("Abstichwerte", "Datum values"), c);
        AddCaption(kInfoX, mid, LangText("sind nicht", "are not"), c);
        AddCaption(kInfoX, mid + kInfoLine, LangText("verfügbar", "available"), c);
        if (IsROKDefined) {
            AddCaption(kInfoX, H - 3 * kInfoLine, LangText("Pegel ü.NN.", "Level a.MSL"), c);
            AddCaption(kInfoX, H - 2 * kInfoLine, LangText("ist nicht", "is not"), c);
            AddCaption(kInfoX, H - kInfoLine, LangText("verfügbar", "available"), c);
        }
    }
}

void TKVGroundWater::paintEvent(QPaintEvent *) {
    // The layout is redone on each paint, so a new size or changed values need no separate step
    // before drawing.
    Paint();
    QPainter p(this);
    p.setRenderHint(QPainter::Antialiasing, false);
    const QFont normal = TextFont(false), bold = TextFont(true);
    for (const TKVGroundWaterShape &s : fShapes) {
        switch (s.kind) {
        case TKVGroundWaterShape::Line:
            // A pen of width 0 is cosmetic in Qt and stays one pixel wide.
            p.setPen(QPen(s.color, 0));
            p.drawLine(s.a, s.b);
            break;
        case TKVGroundWaterShape::Rect:
            // Empty rectangles are skipped. QRect built from two points includes both corners, so
            // one pixel is taken off b: from (0, 39) to (130, 360) it fills 130 by 321 pixels.
            if (s.b.x() > s.a.x() && s.b.y() > s.a.y())
                p.fillRect(QRect(s.a, s.b - QPoint(1, 1)), s.color);
            break;
        case TKVGroundWaterShape::ArrowUp: {
            // Columns of 8, 6, 4 and 2 pixels from the tip outwards.
            const int x = s.a.x(), y = s.a.y();
            for (int k = 0; k <= 3; ++k) {
                const int len = 8 - 2 * k;
                p.fillRect(x - k, y + 2 * k, 1, len, s.color);
                p.fillRect(x + k, y + 2 * k, 1, len, s.color);
            }
            break;
        }
        case TKVGroundWaterShape::ArrowDown: {
            const int x = s.a.x(), y = s.a.y();
            // The tip column covers y - 8 to y - 1, so the arrow ends just above the line it
            // points to, whereas the upward arrow starts on its own row.
            p.fillRect(x, y - 8, 1, 8, s.color);
            for (int k = 1; k <= 3; ++k) {
                const int len = 8 - 2 * k;
                p.fillRect(x - k, y - 7, 1, len, s.color);
                p.fillRect(x + k, y - 7, 1, len, s.color);
            }
            break;
        }
        case TKVGroundWaterShape::Text: {
            p.setFont(s.bold ? bold : normal);
            const QFontMetrics fm = p.fontMetrics();
            if (s.back.isValid())
                p.fillRect(QRect(s.a, QSize(fm.horizontalAdvance(s.text), fm.height())), s.back);
            p.setPen(s.color);
            // drawText expects the baseline, while shapes store the top edge, hence the added
            // ascent.
            p.drawText(s.a.x(), s.a.y() + fm.ascent(), s.text);
            break;
        }
        }
    }
}
