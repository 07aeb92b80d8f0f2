/*
 * Draws a drop-down colour button and the popup it opens, with a grid of named colours, optional
 * palette colours and an expandable honeycomb with greys and an intensity slider. The button holds
 * the chosen colour and the open state; the popup holds the selected cell, the hovered cell and
 * the honeycomb cell. Opening hands the button's colour to the popup, and a choice comes back
 * through EndSelection, which sets the colour on the button first and then asks it to close.
 * Layout must be computed before painting or hit testing, because both work from the same stored
 * rectangles. The honeycomb lists are built on demand.
 */
#include "base/KVColorPickerButton.h"

#include "base/KVLocalization.h"

#include <QApplication>
#include <QKeyEvent>
#include <QMouseEvent>
#include <QPainter>
#include <QPainterPath>
#include <QPalette>
#include <QScreen>
#include <QStyle>
#include <QStyleOptionButton>
#include <QToolTip>
#include <qdrawutil.h>

#include <cmath>

namespace {

constexpr double kPi = 3.14159265358979323846;

// The entry texts the graph and sensor dialogs give the popup.
const TKVTextPairs kPickerTexts{{"weitere Farben", "More colors"}, {"Standardfarben", "Default colors"}};
// Counts the two large end cells, white and black, so the number of graded cells between them is
// this value minus 2, that is 15.
constexpr int kGrayEntries = 17;
constexpr int kSliderWidth = 20;
constexpr int kRampLineLength = 10;
constexpr int kHintHideMs = 5000;
constexpr int kButtonWidth = 45;
constexpr int kButtonHeight = 22;
constexpr int kIndicatorBarHeight = 6;
// The popup is placed here at construction, before its real position beside the button is known.
constexpr int kPopupOffScreenLeft = -1000;
constexpr int kEdgeWidth = 2; // width of a 3D edge

// One grid cell: the text shown as its hint and its red, green and blue parts from 0 to 255.
struct NamedColor {
    const char *name;
    int r, g, b;
};

// The array index is the cell index, filled row by row with 8 cells in a row, so reordering
// entries moves cells in the popup. The count 40 is also written out in the lookups and is the
// index where the system cells begin; changing the table size means changing those places too.
constexpr NamedColor kNamedColors[40] = {
    {"Black", 0, 0, 0},
    {"Brown", 153, 51, 0},
    {"Olive Green", 51, 51, 0},
    {"Dark Green", 0, 51, 0},
    {"Dark Teal", 0, 51, 102},
    {"Dark blue", 0, 0, 128},
    {"Indigo", 51, 51, 153},
    {"Gray-80%", 51, 51, 51},
    {"Dark Red", 128, 0, 0},
    {"Orange", 255, 102, 0},
    {"Dark Yellow", 128, 128, 0},
    {"Green", 0, 128, 0},
    {"Teal", 0, 128, 128},
    {"Blue", 0, 0, 255},
    {"Blue-Gray", 102, 102, 153},
    {"Gray-50%", 128, 128, 128},
    {"Red", 255, 0, 0},
    {"Light Orange", 255, 153, 0},
    {"Lime", 153, 204, 0},
    {"Sea Green", 51, 153, 102},
    {"Aqua", 51, 204, 204},
    {"Light Blue", 51, 102, 255},
    {"Violet", 128, 0, 128},
    {"Grey-40%", 150, 150, 150},
    {"Pink", 255, 0, 255},
    {"Gold", 255, 204, 0},
    {"Yellow", 255, 255, 0},
    {"Bright Green", 0, 255, 0},
    {"Turquoise", 0, 255, 255},
    {"Sky Blue", 0, 204, 255},
    {"Plum", 153, 51, 102},
    {"Gray-25%", 192, 192, 192},
    {"Rose", 255, 153, 204},
    {"Tan", 255, 204, 153},
    {"Light Yellow", 255, 255, 153},
    {"Light Green", 204, 255, 204},
    {"Light Turquoise", 204, 255, 255},
    {"Pale Blue", 153, 204, 255},
    {"Lavender", 204, 153, 255},
    {"White", 255, 255, 255},
};

// Indexed by the low byte of a system TColor, in the same order as kSystemRoles. An entry moved in
// one table must move in the other, or a hint would name a different colour from the one painted.
const char *const kSystemColorNames[kSystemColorCount] = {
    "system color: scroll bar",
    "system color: background",
    "system color: active caption",
    "system color: inactive caption",
    "system color: menu",
    "system color: window",
    "system color: window frame",
    "system color: menu text",
    "system color: window text",
    "system color: caption text",
    "system color: active border",
    "system color: inactive border",
    "system color: application workspace",
    "system color: highlight",
    "system color: highlight text",
    "system color: button face",
    "system color: button shadow",
    "system color: gray text",
    "system color: button text",
    "system color: inactive caption text",
    "system color: button highlight",
    "system color: 3D dark shadow",
    "system color: 3D light",
    "system color: info text",
    "system color: info background",
};

// Where each system colour comes from in the application palette.
constexpr QPalette::ColorRole kSystemRoles[kSystemColorCount] = {
    QPalette::Button,
    QPalette::Dark,
    QPalette::Highlight,
    QPalette::Mid,
    QPalette::Window,
    QPalette::Base,
    QPalette::Shadow,
    QPalette::WindowText,
    QPalette::Text,
    QPalette::HighlightedText,
    QPalette::Button,
    QPalette::Button,
    QPalette::Mid,
    QPalette::Highlight,
    QPalette::HighlightedText,
    QPalette::Button,
    QPalette::Dark,
    QPalette::PlaceholderText,
    QPalette::ButtonText,
    QPalette::Text,
    QPalette::Light,
    QPalette::Shadow,
    QPalette::Midlight,
    QPalette::ToolTipText,
    QPalette::ToolTipBase,
};

// Honeycomb corner colours, corner 0..5.
constexpr TRGB kCornerColors[6] = {{1, 0, 1}, {1, 0, 0}, {1, 1, 0}, {0, 1, 0}, {0, 1, 1}, {0, 0, 1}};

// Under the default rounding mode 2.5 gives 2 and 3.5 gives 4. The honeycomb positions and colour
// parts pass through here, so exact colour matches in SelectColor depend on this rounding.
int rnd(double v) { return int(std::nearbyint(v)); } // halves to even

// Takes right and bottom as exclusive edges, while QRect stores inclusive ones. rectLTRB(0, 0, 20,
// 20) is 20 wide and its right() is 19, which is why the layout code adds 1 to right() and
// bottom() to get back to the edge.
QRect rectLTRB(int l, int t, int r, int b) { return QRect(QPoint(l, t), QPoint(r - 1, b - 1)); }

QColor buttonFace() { return QApplication::palette().color(QPalette::Button); }
QColor buttonShadow() { return QApplication::palette().color(QPalette::Dark); }
QColor buttonHighlight() { return QApplication::palette().color(QPalette::Light); }

void drawEdge(QPainter &p, const QRect &r, bool sunken) { qDrawShadePanel(&p, r, QApplication::palette(), sunken, 1); }

// Looks at the first ampersand and returns the character after it in upper case. A text without an
// ampersand, with one at its end, or whose first one is doubled gives a null QChar.
QChar accelerator(const QString &text) {
    const int i = text.indexOf(u'&');
    return i >= 0 && i + 1 < text.size() && text[i + 1] != u'&' ? text[i + 1].toUpper() : QChar();
}

QString withoutAmp(QString s) {
    // Doubled ampersands are parked as a control character first, so that removing the single
    // markers does not take them away as well: "R&&D &x" becomes "R&D x".
    s.replace(QStringLiteral("&&"), QStringLiteral("\x01"));
    s.remove(u'&');
    s.replace(u'\x01', u'&');
    return s;
}

} // namespace

// Packs red into the lowest byte, then green, then blue, and leaves the top byte 0. For 255, 102,
// 0 the result is 0x000066FF. Parts are masked to 8 bits, so a value of 256 wraps to 0 instead of
// spilling into the next part.
TColor RGBToColor(int r, int g, int b) { return TColor(r & 0xFF) | (TColor(g & 0xFF) << 8) | (TColor(b & 0xFF) << 16); }

bool IsSystemColor(TColor c) { return (c & 0xFF000000) == clSystemColor; }

// System colours are resolved through the application palette at the time of the call, so the same
// TColor may give another result after a palette change. An unknown system index, clNone and
// clDefault give an invalid QColor, which QColorToColor turns back into clNone.
QColor ColorToQColor(TColor c) {
    if (IsSystemColor(c)) {
        const int i = int(c & 0xFF);
        return i < kSystemColorCount ? QApplication::palette().color(kSystemRoles[i]) : QColor();
    }
    if (c == clNone || c == clDefault)
        return QColor();
    return QColor(int(c & 0xFF), int((c >> 8) & 0xFF), int((c >> 16) & 0xFF));
}

TColor QColorToColor(const QColor &c) { return c.isValid() ? RGBToColor(c.red(), c.green(), c.blue()) : clNone; }

// ================================================================ TColorPopup

TColorPopup::TColorPopup(TKVColorPickerButton *owner)
    : QWidget(owner, Qt::Popup | Qt::FramelessWindowHint), FOwner(owner) {
    // Keeps the click that closes the popup from being sent on to the widget beneath it; a click
    // on the button itself would otherwise be able to open the popup again at once.
    setAttribute(Qt::WA_NoMouseReplay);
    // Move events must arrive with no button held, since hover marks and hints are driven from
    // mouseMoveEvent.
    setMouseTracking(true);
    setFocusPolicy(Qt::StrongFocus);
    setAutoFillBackground(true);
    FMargin = kEdgeWidth;
    // Corners of a hexagon standing on a point, at distance 0.5 from its centre. Multiplying them
    // by a size therefore gives a hexagon whose opposite corners are that size apart: size 12 puts
    // the corners 6 pixels from the centre.
    const double angles[6] = {90, 30, -30, -90, -150, -210};
    for (int i = 0; i < 6; ++i)
        FCombCorners[i] = QPointF(0.5 * std::cos(angles[i] * kPi / 180), 0.5 * std::sin(angles[i] * kPi / 180));
    AdjustWindow();
    move(kPopupOffScreenLeft, 0);
}

QString TColorPopup::NamedColorName(int i) {
    return i >= 0 && i < 40 ? QString::fromLatin1(kNamedColors[i].name) : QString();
}
TColor TColorPopup::NamedColor(int i) {
    return i >= 0 && i < 40 ? RGBToColor(kNamedColors[i].r, kNamedColors[i].g, kNamedColors[i].b) : clNone;
}
QString TColorPopup::SystemColorName(int i) {
    return i >= 0 && i < kSystemColorCount ? QString::fromLatin1(kSystemColorNames[i]) : QString();
}

// Goes through the palette on each call, so matching a plain colour against the system cells uses
// the colours now in force.
QColor TColorPopup::CurrentRGBOf(int systemIndex) const { return ColorToQColor(clSystemColor | TColor(systemIndex)); }

void TColorPopup::SetSpacing(int value) {
    value = std::max(0, value);
    if (value != FSpacing) {
        FSpacing = value;
        AdjustWindow();
        update();
    }
}

void TColorPopup::SetDefaultText(const QString &t) {
    FDefaultText = t;
    // The selection must not stay on an entry that no longer exists, since its rectangle becomes
    // empty.
    if (t.isEmpty() && FSelectedIndex == kCellDefault)
        FSelectedIndex = kCellNone;
    AdjustWindow();
}

void TColorPopup::SetCustomText(const QString &t) {
    FCustomText = t;
    // Has to happen before AdjustWindow, because PopupHeight adds the honeycomb area while the
    // custom entry is selected. With the old selection the window would keep the tall size.
    if (t.isEmpty() && FSelectedIndex == kCellCustom)
        FSelectedIndex = kCellNone;
    AdjustWindow();
}

void TColorPopup::SetShowSysColors(bool b) {
    FShowSysColors = b;
    AdjustWindow();
}

// Recomputes the stored rectangles from top to bottom: default entry, named cells, system cells,
// custom entry, then the honeycomb area below the basic window. The running height is both the
// size so far and the top of the next block, so the order of the blocks matters. It must run after
// a change of texts, spacing or system colours, and it resizes the widget at the end.
void TColorPopup::AdjustWindow() {
    const int m = FMargin, s = FSpacing, b = FBoxSize;
    int tw = 0, th = 0;
    if (!FDefaultText.isEmpty() || !FCustomText.isEmpty()) {
        const QFontMetrics fm(font());
        // Both entries share one width and one height, taken from the larger text, so they look
        // alike whichever of them is present. Ampersand markers are left out of the measurement
        // because they are not drawn as characters.
        for (const QString &t : {FDefaultText, FCustomText}) {
            if (t.isEmpty())
                continue;
            tw = std::max(tw, fm.horizontalAdvance(withoutAmp(t)));
            th = std::max(th, fm.height());
        }
        tw += 2 * m;
        th += 4 * m + 2;
    }
    FColumnCount = 8;
    FRowCount = 5;
    int width = FColumnCount * b + 2 * m + 2 * s;
    int height = FRowCount * b + 4 * m;
    // The honeycomb is 7 boxes wide: a box of 20 gives a radius of 70 and a diameter of 140. The
    // slider's 20 pixels to its right then bring the area to 160, the width of the 8 columns.
    FRadius = int(std::trunc(8.0 * b * 7 / 16));
    // Divides the radius among the rings around the centre cell and adds a half before rounding,
    // which makes the cells slightly larger. A radius of 70 with 7 levels gives 70 / 6 + 0.5 =
    // 12.17, so 12. The level count must not be 1 here, as it would divide by zero.
    FCombSize = rnd(double(FRadius) / (FLevels - 1) + 0.5);
    if (!FDefaultText.isEmpty()) {
        width = std::max(width, tw);
        const int w = width - 2 * m;
        FDefaultTextRect = rectLTRB(m + s, 2 * m, m + w - s, 2 * m + th);
        height += th + 2 * m;
    } else {
        FDefaultTextRect = QRect();
    }
    FSysRowCount = 0;
    if (FShowSysColors) {
        // Rounds up so that a partly filled last row gets its space: 25 colours in 8 columns take
        // 3 full rows and one more.
        FSysRowCount = kSystemColorCount / FColumnCount + (kSystemColorCount % FColumnCount ? 1 : 0);
        height += FSysRowCount * b + 2 * m;
    }
    if (!FCustomText.isEmpty()) {
        width = std::max(width, tw);
        const int w = width - 2 * m;
        const int y = height;
        FCustomTextRect = rectLTRB(m + s, y, m + w - s, y + th);
        // The preview swatch starts as a box shrunk on its four sides, then moves to the right end
        // of the custom entry and is centred vertically. DrawCell keeps the entry's text out of
        // the same strip.
        QRect preview = rectLTRB(0, 0, b, b).adjusted(m + 1, m + 1, -(m + 1), -(m + 1));
        const int previewBottom = preview.bottom() + 1;
        preview.translate(FCustomTextRect.right() + 1 - b - m,
                          FCustomTextRect.top() + (th - previewBottom - m - 1) / 2);
        FCustomColorRect = preview;
        height += th + 2 * m;
    } else {
        FCustomTextRect = QRect();
        FCustomColorRect = QRect();
    }
    FWindowRect = QRect(0, 0, width, height);
    const int y0 = height;
    // The honeycomb, greys and slider are laid out below the basic window even while they are
    // hidden. They come into view when PopupHeight includes them, so opening them needs no new
    // layout.
    FColorCombRect = rectLTRB(m + s, y0, m + s + 2 * FRadius, y0 + 2 * FRadius);
    const int bottom = FColorCombRect.bottom() + 1;
    FBWCombRect = rectLTRB(FColorCombRect.left(), bottom - 4,
                           rnd(std::cos(kPi / 6) * 17 * FCombSize / 2) + 6 * FCombSize, bottom + 2 * FCombSize);
    FSliderRect = rectLTRB(FColorCombRect.right() + 1, FColorCombRect.top() + FCombSize,
                           FColorCombRect.right() + 1 + kSliderWidth, bottom - FCombSize);
    resize(FWindowRect.width(), PopupHeight());
}

// Depends on the current selection: with the custom entry selected the window reaches down to the
// grey cells, otherwise it ends at the basic window. After that selection changes, the geometry
// has to be set again.
int TColorPopup::PopupHeight() const {
    return FSelectedIndex == kCellCustom ? FBWCombRect.bottom() + 1 + 2 * FMargin : FWindowRect.height();
}

// Builds both cell lists. The colour cells are the centre followed by rings, and ring k has 6 * k
// cells; with 7 levels that is 1 + 6 * (1 + ... + 6) = 127, the number reserved. The order of the
// cells depends on the level count and not on the intensity, so a stored cell index still points
// to the same place after a rebuild.
void TColorPopup::CalculateCombs() {
    const int L = std::max(1, FLevels);
    FColorCombs.clear();
    FColorCombs.reserve(1 + 3 * L * (L - 1));
    auto toColor = [](const TRGB &c) { return RGBToColor(rnd(c.Red * 255), rnd(c.Green * 255), rnd(c.Blue * 255)); };
    FColorCombs.push_back({QPoint(0, 0), toColor(FCenterColor)});
    if (L > 1) {
        // Distance between neighbouring cell centres. A radius of 70 and 7 levels give 70 * 0.866
        // / 6, about 10.1 pixels, close to the flat-to-flat width of a hexagon of size 12.
        const double d = 2 * FRadius * std::cos(kPi / 6) / (L - 1) * 0.5;
        auto corner = [&](int k, int j) {
            // The remainder makes corner 6 equal corner 0, which closes the last side of the ring.
            // Screen y grows downwards, so the corners run clockwise.
            return QPointF(k * d * std::cos(j % 6 * kPi / 3), k * d * std::sin(j % 6 * kPi / 3));
        };
        auto cornerColor = [&](int k, int j) {
            const TRGB &c = kCornerColors[j % 6];
            // Blends from the centre colour to the full corner colour as the rings go outwards.
            // With a white centre and 7 levels, ring 3 towards the red corner has f = 0.5 and
            // gives 1, 0.5, 0.5, stored as 255, 128, 128.
            const double f = double(k) / (L - 1);
            return TRGB{float(FCenterColor.Red + f * (c.Red - FCenterColor.Red)),
                        float(FCenterColor.Green + f * (c.Green - FCenterColor.Green)),
                        float(FCenterColor.Blue + f * (c.Blue - FCenterColor.Blue))};
        };
        for (int j = 0; j < 6; ++j)
            for (int k = 1; k < L; ++k) {
                const QPointF p0 = corner(k, j), p1 = corner(k, j + 1);
                const TRGB c0 = cornerColor(k, j), c1 = cornerColor(k, j + 1);
                // Walks one side of the ring from its first corner and stops before the second,
                // which is the first cell of the next side. Including it would put each corner
                // cell into the list twice.
                for (int mi = 0; mi < k; ++mi) {
                    const double t = double(mi) / k;
                    const QPoint pos(rnd(p0.x() + t * (p1.x() - p0.x())), rnd(p0.y() + t * (p1.y() - p0.y())));
                    const TRGB c{float(c0.Red + t * (c1.Red - c0.Red)), float(c0.Green + t * (c1.Green - c0.Green)),
                                 float(c0.Blue + t * (c1.Blue - c0.Blue))};
                    FColorCombs.push_back({pos, toColor(c)});
                }
            }
    }
    // Positions of the greys relative to FBWCombRect: a large white cell, 15 small cells in a
    // zigzag of two rows, then a large black cell. For a cell size of 12 the step is 5 pixels and
    // the lower row lies 9 pixels down.
    const int u = FCombSize;
    const int q = rnd(std::cos(kPi / 6) * u / 2);
    const int r = rnd((std::sin(kPi / 6) + 1) * u / 2);
    FBWCombs.clear();
    FBWCombs.push_back({QPoint(u, u), RGBToColor(255, 255, 255)});
    for (int k = 0; k < kGrayEntries - 2; ++k) {
        // Falls from 225 for the first small cell to 15 for the last, in steps of 15, leaving 255
        // and 0 to the large cells.
        const int level = 255 - 30 - 15 * k;
        FBWCombs.push_back({QPoint(3 * u + k * q, (u / 4) * 3 + (k % 2 ? r : 0)), RGBToColor(level, level, level)});
    }
    FBWCombs.push_back({QPoint(3 * u + 16 * q + u, u), RGBToColor(0, 0, 0)});
}

// The intensity is the grey level of the honeycomb's centre, held within 0 to 1. The grey cells do
// not depend on it and stay as they are.
void TColorPopup::SetCenterIntensity(float v) {
    FCenterIntensity = std::clamp(v, 0.0f, 1.0f);
    FCenterColor = TRGB{FCenterIntensity, FCenterIntensity, FCenterIntensity};
    FColorCombs.clear(); // rebuilt at the next paint
    update();
}

// Decodes FCustomIndex: a positive value i + 1 means colour cell i, a negative value -(i + 1)
// means grey cell i, and 0 means nothing chosen. So 5 is colour cell 4 and -1 is white. The range
// checks also cover a list that is cleared or not yet built, which gives clNone.
TColor TColorPopup::CustomColor() const {
    if (FCustomIndex > 0 && FCustomIndex - 1 < int(FColorCombs.size()))
        return FColorCombs[FCustomIndex - 1].Color;
    if (FCustomIndex < 0 && -FCustomIndex - 1 < int(FBWCombs.size()))
        return FBWCombs[-FCustomIndex - 1].Color;
    return clNone;
}

// Gives the rectangle a cell is painted in. CellAtPoint is its counterpart for the mouse and
// computes the position on its own, so a change to the offsets here must be carried over there. An
// entry without text and an unknown negative index give an empty rectangle.
QRect TColorPopup::GetCellRect(int index) const {
    if (index == kCellCustom)
        return FCustomTextRect;
    if (index == kCellDefault)
        return FDefaultTextRect;
    if (index < 0)
        return QRect();
    const int m = FMargin, s = FSpacing, b = FBoxSize;
    const int row = index / FColumnCount, col = index % FColumnCount;
    int top = FDefaultText.isEmpty() ? row * b + 2 * m : FDefaultTextRect.bottom() + 1 + row * b;
    if (index >= 40)
        top += 3 * m;
    return QRect(col * b + m + s, top, b, b);
}

// Turns a grid position into a cell index: rows 0 to 4 hold cells 0 to 39 and the system cells
// follow from 40. Positions to the right of the last filled system cell, and system rows that are
// not shown, give kCellNone.
int TColorPopup::GetIndex(int row, int column) const {
    if (column < 0 || column >= FColumnCount || row < 0)
        return kCellNone;
    if (row < FRowCount) {
        const int i = row * FColumnCount + column;
        return i < 40 ? i : kCellNone;
    }
    if (FShowSysColors && row - FRowCount < FSysRowCount) {
        const int i = 40 + (row - FRowCount) * FColumnCount + column;
        return i < 40 + kSystemColorCount ? i : kCellNone;
    }
    return kCellNone;
}

// Tests the two text entries first, as they lie outside the grid, then shifts the point so that
// the grid starts at 0 and divides by the box size.
int TColorPopup::CellAtPoint(int x, int y) const {
    if (!FCustomText.isEmpty() && FCustomTextRect.contains(x, y))
        return kCellCustom;
    if (!FDefaultText.isEmpty() && FDefaultTextRect.contains(x, y))
        return kCellDefault;
    if (!FDefaultText.isEmpty())
        y -= FDefaultTextRect.height();
    if (x <= FSpacing)
        return kCellNone;
    x -= FSpacing;
    y -= (5 * FMargin) / 2;
    // Needed before the divisions: integer division rounds towards zero, so -3 / 20 would be row 0
    // and a point above the grid would hit the first row.
    if (x < 0 || y < 0)
        return kCellNone;
    int row = y / FBoxSize;
    if (FShowSysColors && row >= FRowCount) {
        // Takes out the gap above the system cells. With a margin of 2 and boxes of 20, a shifted
        // y of 103 drops to 97, which is row 4 again, so the point lies in the gap. A y of 110
        // becomes 104 and stays in row 5.
        y -= 3 * FMargin;
        if (y / FBoxSize < FRowCount)
            return kCellNone; // the gap between named and system colours
        row = y / FBoxSize;
    }
    return GetIndex(row, x / FBoxSize);
}

TColor TColorPopup::CellColor(int index) const {
    if (index >= 0 && index < 40)
        return NamedColor(index);
    if (index >= 40 && index < 40 + kSystemColorCount)
        return clSystemColor | TColor(index - 40);
    return clNone;
}

// Finds the cell that shows a given colour and marks it, trying the most specific match first: the
// default entry, a system colour by its index, a named colour by its RGB value, a palette colour
// that now looks the same, and last the grey and honeycomb cells. A colour found nowhere leaves no
// cell selected. The button is not told of the result.
void TColorPopup::SelectColor(TColor c) {
    FSelectedIndex = kCellNone;
    if (c == clNone) {
        update();
        return;
    }
    if (c == clDefault) {
        FSelectedIndex = FDefaultText.isEmpty() ? kCellNone : kCellDefault;
        update();
        return;
    }
    if (FShowSysColors && IsSystemColor(c) && (c & 0xFF) < kSystemColorCount) {
        FSelectedIndex = 40 + int(c & 0xFF);
        update();
        return;
    }
    const QColor rgb = ColorToQColor(c);
    // A system colour gets here when the system cells are hidden, and is then matched by the RGB
    // value it has now. An invalid colour equals no named cell.
    for (int i = 0; i < 40; ++i)
        if (ColorToQColor(NamedColor(i)) == rgb) {
            FSelectedIndex = i;
            update();
            return;
        }
    // Several system cells may share one palette colour; the first of them is taken.
    if (FShowSysColors && !IsSystemColor(c))
        for (int i = 0; i < kSystemColorCount; ++i)
            if (CurrentRGBOf(i) == rgb) {
                FSelectedIndex = 40 + i;
                update();
                return;
            }
    if (FColorCombs.empty() || FBWCombs.empty())
        CalculateCombs();
    // A stale honeycomb index must not survive when the colour turns out not to be among the
    // cells. The cells are compared at their current intensity, so a shade from another slider
    // position is not found.
    FCustomIndex = 0;
    const TColor plain = QColorToColor(rgb);
    for (size_t i = 0; i < FBWCombs.size(); ++i)
        if (FBWCombs[i].Color == plain) {
            FSelectedIndex = kCellCustom;
            // Grey cells are counted downwards from -1: a plain 225, 225, 225 that matched no
            // earlier cell is grey cell 1 and gives -2.
            FCustomIndex = -int(i + 1);
            break;
        }
    if (FSelectedIndex == kCellNone)
        for (size_t i = 0; i < FColorCombs.size(); ++i)
            if (FColorCombs[i].Color == plain) {
                FSelectedIndex = kCellCustom;
                FCustomIndex = int(i + 1);
                break;
            }
    update();
}

void TColorPopup::SetSelectedColor(TColor value) {
    // Hover is cleared as well, so a newly opened popup starts keyboard movement from the selected
    // cell and not from the one last pointed at.
    FCurrentColor = value;
    FHoverIndex = kCellNone;
    SelectColor(value);
}

// Sizes and places the popup, and shows it if it is hidden. It is also called while the popup is
// open, to apply a new height after the honeycomb opens or a text changes.
void TColorPopup::ShowPopupWindow() {
    const int h = PopupHeight();
    const int w = FWindowRect.width();
    const QPoint below = FOwner->mapToGlobal(QPoint(0, FOwner->height())) - QPoint(1, 0);
    const QPoint buttonTop = FOwner->mapToGlobal(QPoint(0, 0));
    QScreen *screen = FOwner->screen() ? FOwner->screen() : QGuiApplication::primaryScreen();
    const QRect area = screen ? screen->geometry() : QRect(0, 0, 1024, 768);
    QPoint pos = below;
    if (pos.y() + h > area.bottom() + 1) {
        // First slides the popup up to the screen's bottom edge, and if its top would then lie
        // above the button's top, puts it completely above the button. On a screen 768 high with
        // the button at 700 and a popup of 200, the bottom edge gives 568, which is above 700, so
        // the popup goes to 500.
        pos.setY(area.bottom() + 1 - h);
        if (pos.y() < buttonTop.y())
            pos.setY(buttonTop.y() - h);
    }
    if (pos.x() + w > area.right() + 1)
        pos.setX(area.right() + 1 - w);
    // Applied last, so when the popup is wider than the space left its left edge is the one kept
    // in view.
    pos.setX(std::max(pos.x(), 0));
    setGeometry(QRect(pos, QSize(w, h)));
    if (!isVisible())
        show();
    raise();
    update();
}

void TColorPopup::ChangeHoverSelection(int index) {
    if (index > LastCell())
        index = kCellNone;
    if (index != FHoverIndex) {
        FHoverIndex = index;
        update();
    }
}

// Selects a cell without reporting it to the button; EndSelection does that. kCellNone is ignored,
// so a release over nothing keeps the selection.
void TColorPopup::ChangeSelection(int index) {
    if (index == kCellNone)
        return;
    FSelectedIndex = index;
    update();
    // The custom entry makes the popup taller, so size and position are worked out again.
    if (index == kCellCustom && isVisible())
        ShowPopupWindow();
}

// Hands the selection to the button and closes. A grid cell or honeycomb cell sets a colour, the
// custom entry without a chosen cell sets nothing, and the default entry or no selection runs the
// default handler. The colour is set while the button still counts as dropped down, so handlers of
// OnChange run before those of the closing.
void TColorPopup::EndSelection(bool cancel) {
    if (!cancel) {
        if (FSelectedIndex >= 0) {
            FOwner->SetSelectionColor(CellColor(FSelectedIndex));
        } else if (FSelectedIndex == kCellCustom) {
            const TColor c = CustomColor();
            if (c != clNone)
                FOwner->SetSelectionColor(c);
        } else {
            FOwner->DoDefaultSelect();
        }
    }
    FOwner->SetDroppedDown(false);
}

void TColorPopup::hideEvent(QHideEvent *e) {
    QWidget::hideEvent(e);
    // A hide may come in the middle of a drag, without a release event, so the drag state is reset
    // here for the next opening.
    FSelectionMode = smNone;
    FPressed = false;
    // Closed by a click outside or by the window system: no choice.
    if (FOwner->DroppedDown())
        FOwner->SetDroppedDown(false);
}

// ------------------------------------------------------------------ mouse

bool TColorPopup::HandleSlider(const QPoint &p, bool leftDown) {
    const bool inside = FSliderRect.contains(p) && FSelectionMode == smNone;
    const bool dragging = FSelectionMode == smRamp && p.x() >= FSliderRect.left() && p.x() <= FSliderRect.right();
    if (!inside && !dragging)
        return false;
    if (leftDown) {
        FSelectionMode = smRamp;
        const double span = FSliderRect.height() - 1;
        // The top of the ramp is 1 and the bottom 0. With a height of 101 the span is 100, so a
        // point 25 pixels below the top gives 0.75. The test on the span avoids a division by
        // zero.
        SetCenterIntensity(float(1.0 - (p.y() - FSliderRect.top()) / (span > 0 ? span : 1)));
        CalculateCombs(); // the chosen honeycomb cell keeps its place at the new intensity
    }
    ShowHintAt(p);
    return true;
}

bool TColorPopup::HandleBWArea(const QPoint &p, bool leftDown) {
    // Once a drag has begun in one area, the others do not respond until the button is released,
    // so crossing from the greys into the honeycomb does not change the choice.
    if (!FBWCombRect.contains(p) || (FSelectionMode != smNone && FSelectionMode != smBW))
        return false;
    if (FBWCombs.empty())
        CalculateCombs();
    for (size_t i = 0; i < FBWCombs.size(); ++i) {
        // The first and last cells are drawn at double size, so their hit circle has double the
        // radius too. A circle stands in for the hexagon; where circles of neighbours overlap, the
        // earlier cell in the list wins.
        const int radius = (i == 0 || i == FBWCombs.size() - 1) ? FCombSize : FCombSize / 2;
        const QPoint c = FBWCombRect.topLeft() + FBWCombs[i].Position;
        const int dx = p.x() - c.x(), dy = p.y() - c.y();
        if (dx * dx + dy * dy <= radius * radius) {
            if (leftDown) {
                FSelectionMode = smBW;
                FCustomIndex = -int(i + 1);
                FDragChoseCustom = true;
                update();
            }
            ShowHintAt(p);
            return true;
        }
    }
    return false;
}

bool TColorPopup::HandleColorComb(const QPoint &p, bool leftDown) {
    if (!FColorCombRect.contains(p) || (FSelectionMode != smNone && FSelectionMode != smColor))
        return false;
    if (FColorCombs.empty())
        CalculateCombs();
    const int radius = FCombSize / 2;
    for (size_t i = 0; i < FColorCombs.size(); ++i) {
        // Colour cell positions count from the middle of the honeycomb, unlike the grey ones,
        // which count from the corner of their rectangle.
        const QPoint c = FColorCombRect.topLeft() + QPoint(FRadius, FRadius) + FColorCombs[i].Position;
        const int dx = p.x() - c.x(), dy = p.y() - c.y();
        if (dx * dx + dy * dy <= radius * radius) {
            if (leftDown) {
                FSelectionMode = smColor;
                FCustomIndex = int(i + 1);
                FDragChoseCustom = true;
                update();
            }
            ShowHintAt(p);
            return true;
        }
    }
    return false;
}

// Offers the point to the slider, the greys and the honeycomb in turn, and does nothing unless the
// custom entry is selected, since these areas are hidden otherwise. A press that hits none of them
// drops the chosen cell, but not during a drag, where slipping between cells keeps the last one.
bool TColorPopup::HandleCustomColors(const QPoint &p, bool leftDown) {
    if (FSelectedIndex != kCellCustom)
        return false;
    if (HandleSlider(p, leftDown) || HandleBWArea(p, leftDown) || HandleColorComb(p, leftDown))
        return true;
    if (leftDown && FSelectionMode == smNone) {
        FCustomIndex = 0;
        update();
    }
    return false;
}

void TColorPopup::mouseMoveEvent(QMouseEvent *e) {
    const QPoint p = e->position().toPoint();
    const int cell = CellAtPoint(p.x(), p.y());
    ChangeHoverSelection(cell);
    // With the left button held, moving works like pressing anew at each point, so the chosen
    // honeycomb cell follows the pointer.
    const bool leftDown = e->buttons() & Qt::LeftButton;
    if (cell == kCellNone && rect().contains(p)) {
        if (leftDown)
            HandleCustomColors(p, true);
        else if (FSelectedIndex == kCellCustom)
            ShowHintAt(p);
    } else if (cell != kCellNone) {
        ShowHintAt(p);
    }
}

void TColorPopup::mousePressEvent(QMouseEvent *e) {
    const QPoint p = e->position().toPoint();
    // An open popup also receives presses made outside it; such a press closes it without a
    // choice.
    if (!rect().contains(p)) {
        EndSelection(true);
        return;
    }
    if (e->button() != Qt::LeftButton)
        return;
    // Starts each press afresh, so a release ends the selection with a honeycomb cell only if this
    // press or its drag picked one.
    FDragChoseCustom = false;
    const int cell = CellAtPoint(p.x(), p.y());
    if (cell != kCellNone) {
        FHoverIndex = cell;
        FPressed = true;
        update();
    } else {
        HandleCustomColors(p, true);
    }
}

// Decides whether the release ends the choice. A grid cell or the default entry does, and so does
// a honeycomb or grey cell picked during this drag. The custom entry opens the honeycomb and a
// slider drag changes the intensity, and both leave the popup open.
void TColorPopup::mouseReleaseEvent(QMouseEvent *e) {
    if (e->button() != Qt::LeftButton)
        return;
    const QPoint p = e->position().toPoint();
    // Kept aside before the reset, since the test below must know which area the drag began in.
    const TSelectionMode endedMode = FSelectionMode;
    FSelectionMode = smNone;
    FPressed = false;
    // A release outside the popup counts as no cell, so a drag that had already picked a honeycomb
    // cell still takes that cell.
    const int cell = rect().contains(p) ? CellAtPoint(p.x(), p.y()) : kCellNone;
    const bool customWasSelected = FSelectedIndex == kCellCustom;
    if (cell != kCellNone)
        ChangeSelection(cell);
    const bool chooseNamed = cell != kCellNone && cell != kCellCustom;
    const bool chooseCustom = cell == kCellNone && customWasSelected && (endedMode == smColor || endedMode == smBW) &&
                              FDragChoseCustom && FCustomIndex != 0;
    if (chooseNamed || chooseCustom)
        EndSelection(false);
    else
        update(); // the custom entry just opened, a ramp drag ended, or a release over nothing
}

// --------------------------------------------------------------- keyboard

int TColorPopup::MoveFrom(int from, int key) const {
    const bool hasDefault = !FDefaultText.isEmpty();
    const bool hasCustom = !FCustomText.isEmpty();
    const int last = LastCell();
    if (from == kCellNone)
        return 0;
    switch (key) {
    case Qt::Key_Left:
        if (from == kCellDefault)
            return hasCustom ? kCellCustom : last;
        if (from == kCellCustom)
            return last;
        if (from == 0)
            return hasDefault ? kCellDefault : hasCustom ? kCellCustom : last;
        return from - 1;
    case Qt::Key_Up:
        if (from == kCellDefault)
            return hasCustom ? kCellCustom : last;
        if (from == kCellCustom)
            return last;
        // Moving up from the first row leaves the grid, so the column is forgotten and the way
        // back down starts at cell 0.
        if (from < FColumnCount)
            return hasDefault ? kCellDefault : hasCustom ? kCellCustom : last;
        return from - FColumnCount;
    case Qt::Key_Right:
        if (from == kCellDefault)
            return 0;
        if (from == kCellCustom)
            return hasDefault ? kCellDefault : 0;
        if (from >= last)
            return hasCustom ? kCellCustom : hasDefault ? kCellDefault : 0;
        return from + 1;
    case Qt::Key_Down:
        if (from == kCellDefault)
            return 0;
        if (from == kCellCustom)
            return hasDefault ? kCellDefault : 0;
        // Moving down past the last cell goes on to the text entries. With 8 columns and a last
        // cell of 39, cell 31 leads to 39, while 32 would lead to 40 and so leaves the grid.
        if (from + FColumnCount > last)
            return hasCustom ? kCellCustom : hasDefault ? kCellDefault : 0;
        return from + FColumnCount;
    default: return from;
    }
}

void TColorPopup::keyPressEvent(QKeyEvent *e) {
    const int key = e->key();
    if (e->modifiers() & Qt::AltModifier) {
        const QChar ch = QKeySequence(e->key()).toString().at(0).toUpper();
        if (!FDefaultText.isEmpty() && ch == accelerator(FDefaultText)) {
            FSelectedIndex = kCellDefault;
            EndSelection(false);
            return;
        }
        // Opens the honeycomb and keeps the popup open, unlike the default entry's accelerator,
        // which chooses and closes. Once the custom entry is selected, the key goes to the base
        // class.
        if (!FCustomText.isEmpty() && FSelectedIndex != kCellCustom && ch == accelerator(FCustomText)) {
            ChangeSelection(kCellCustom);
            return;
        }
        QWidget::keyPressEvent(e);
        return;
    }
    switch (key) {
    case Qt::Key_Return:
    case Qt::Key_Enter:
    case Qt::Key_Space:
        // Arrow keys move the hover mark and leave the selection alone, so the hovered cell is
        // what these keys confirm.
        FSelectedIndex = FHoverIndex;
        EndSelection(false);
        return;
    case Qt::Key_Escape: EndSelection(true); return;
    case Qt::Key_Left:
    case Qt::Key_Right:
    case Qt::Key_Up:
    case Qt::Key_Down:
        ChangeHoverSelection(MoveFrom(FHoverIndex != kCellNone ? FHoverIndex : FSelectedIndex, key));
        return;
    default: QWidget::keyPressEvent(e);
    }
}

// ------------------------------------------------------------------ hints

void TColorPopup::ShowHintAt(const QPoint &p) {
    if (!FOwner->ShowHint())
        return;
    const int cell = CellAtPoint(p.x(), p.y());
    QString text;
    QRect area;
    if (cell >= 0 && cell < 40) {
        text = NamedColorName(cell);
        area = GetCellRect(cell);
    } else if (cell >= 40) {
        text = SystemColorName(cell - 40);
        area = GetCellRect(cell);
    } else if (cell == kCellDefault || cell == kCellCustom) {
        if (FOwner->OnHint)
            FOwner->OnHint(cell, text);
        if (text.isEmpty())
            text = FOwner->Hint();
        area = GetCellRect(cell);
    } else if (FSelectedIndex == kCellCustom && FSliderRect.contains(p)) {
        text = QStringLiteral("Intensity: %1%").arg(rnd(FCenterIntensity * 100));
        // Placed beside the slider at the pointer's height, so the hint does not cover the ramp
        // during the drag.
        QToolTip::showText(mapToGlobal(QPoint(FSliderRect.right() + 1, p.y() - 8)), text, this, QRect(), kHintHideMs);
        return;
    } else if (FSelectedIndex == kCellCustom) {
        TColor c = clNone;
        // During a drag the hint shows the cell already chosen, even when the pointer has slipped
        // off it. Without a drag the cell under the pointer is searched for, with the same circles
        // as in the hit tests.
        if (FCustomIndex != 0 && FSelectionMode != smNone)
            c = CustomColor();
        if (c == clNone) {
            for (size_t i = 0; i < FBWCombs.size() && c == clNone; ++i) {
                const QPoint cc = FBWCombRect.topLeft() + FBWCombs[i].Position;
                const int r = (i == 0 || i + 1 == FBWCombs.size()) ? FCombSize : FCombSize / 2;
                if (FBWCombRect.contains(p) &&
                    (p.x() - cc.x()) * (p.x() - cc.x()) + (p.y() - cc.y()) * (p.y() - cc.y()) <= r * r)
                    c = FBWCombs[i].Color;
            }
            for (size_t i = 0; i < FColorCombs.size() && c == clNone; ++i) {
                const QPoint cc = FColorCombRect.topLeft() + QPoint(FRadius, FRadius) + FColorCombs[i].Position;
                const int r = FCombSize / 2;
                if ((p.x() - cc.x()) * (p.x() - cc.x()) + (p.y() - cc.y()) * (p.y() - cc.y()) <= r * r)
                    c = FColorCombs[i].Color;
            }
        }
        if (c != clNone) {
            const QColor q = ColorToQColor(c);
            text = QStringLiteral("red: %1, green: %2, blue: %3").arg(q.red()).arg(q.green()).arg(q.blue());
            QToolTip::showText(mapToGlobal(p), text, this, QRect(p, QSize(1, 1)), kHintHideMs);
            return;
        }
        if (FOwner->OnHint)
            FOwner->OnHint(kCellNone, text);
    }
    if (text.isEmpty())
        QToolTip::hideText();
    else
        QToolTip::showText(mapToGlobal(p), text, this, area);
}

// --------------------------------------------------------------- painting

void TColorPopup::DrawHexagon(QPainter &p, const QPointF &centre, double size, const QColor &fill) {
    QPolygonF poly;
    for (const QPointF &c : FCombCorners)
        poly << centre + c * size;
    p.setPen(Qt::NoPen);
    p.setBrush(fill);
    p.drawPolygon(poly);
}

// Paints one cell or text entry from the selected, hovered and pressed state. A selected cell, or
// a hovered one under a held button, looks sunken; a cell that is just hovered looks raised.
void TColorPopup::DrawCell(QPainter &p, int index) {
    QRect r = GetCellRect(index);
    // An entry without text has an empty rectangle and is skipped.
    if (r.isEmpty())
        return;
    const bool selected = index == FSelectedIndex;
    const bool hovered = index == FHoverIndex;
    const QPalette &pal = QApplication::palette();
    if (index == kCellDefault || index == kCellCustom) {
        p.fillRect(r, buttonFace());
        if (index == kCellCustom) {
            p.setPen(pal.color(QPalette::Dark));
            p.drawLine(r.left(), r.top() - 2 * FMargin + 1, r.right(), r.top() - 2 * FMargin + 1);
            p.setPen(pal.color(QPalette::Light));
            p.drawLine(r.left(), r.top() - 2 * FMargin + 2, r.right(), r.top() - 2 * FMargin + 2);
        }
        r.adjust(1, 0, -1, 0);
    }
    p.fillRect(r, selected && !hovered ? pal.color(QPalette::Light) : buttonFace());
    if (selected || (hovered && FPressed))
        drawEdge(p, r, true);
    else if (hovered)
        drawEdge(p, r, false);
    const int inset = FMargin + 1;
    if (index >= 0) {
        const QRect sw = r.adjusted(inset, inset, -inset, -inset);
        p.fillRect(sw, ColorToQColor(CellColor(index)));
        p.setPen(QColor(128, 128, 128));
        p.setBrush(Qt::NoBrush);
        // drawRect with a one-pixel pen covers one pixel more than the rectangle's width and
        // height, so the frame is reduced by 1 to stay on the swatch.
        p.drawRect(sw.adjusted(0, 0, -1, -1));
    } else if (index == kCellDefault) {
        p.setPen(pal.color(QPalette::Dark));
        p.setBrush(Qt::NoBrush);
        p.drawRect(r.adjusted(inset, inset, -inset - 1, -inset - 1));
        p.setPen(pal.color(QPalette::ButtonText));
        p.drawText(r, Qt::AlignCenter | Qt::TextShowMnemonic, FDefaultText);
    } else {
        p.setPen(pal.color(QPalette::ButtonText));
        // Leaves one box width free on the right for the preview swatch.
        p.drawText(r.adjusted(0, 0, -FBoxSize, 0), Qt::AlignCenter | Qt::TextShowMnemonic | Qt::TextSingleLine,
                   FCustomText);
        if (FCustomIndex != 0) {
            p.fillRect(FCustomColorRect, ColorToQColor(CustomColor()));
            p.setPen(QColor(128, 128, 128));
        } else {
            p.setPen(pal.color(QPalette::Dark));
        }
        p.setBrush(Qt::NoBrush);
        p.drawRect(FCustomColorRect.adjusted(0, 0, -1, -1));
    }
}

void TColorPopup::paintEvent(QPaintEvent *) {
    // The lists are empty before the first paint and after a change of intensity, and the drawing
    // below needs both.
    if (FColorCombs.empty() || FBWCombs.empty())
        CalculateCombs();
    QPainter p(this);
    p.fillRect(rect(), buttonFace());
    if (!FDefaultText.isEmpty())
        DrawCell(p, kCellDefault);
    for (int i = 0; i < 40; ++i)
        DrawCell(p, i);
    if (FShowSysColors) {
        // Etched line in the gap between the named and the system colours.
        const int y =
            (FDefaultText.isEmpty() ? 0 : FDefaultTextRect.bottom() + 1 - 2 * FMargin) + 5 * FBoxSize + 3 * FMargin;
        const int right = width() - FMargin - FSpacing;
        p.setPen(buttonShadow());
        p.drawLine(FMargin + FSpacing, y, right, y);
        p.setPen(buttonHighlight());
        p.drawLine(FMargin + FSpacing, y + 1, right, y + 1);
        for (int i = 40; i < 40 + kSystemColorCount; ++i)
            DrawCell(p, i);
    }
    if (!FCustomText.isEmpty())
        DrawCell(p, kCellCustom);
    if (FSelectedIndex == kCellCustom) {
        // Smoothed edges would let the background show through as thin seams between neighbouring
        // hexagons.
        p.setRenderHint(QPainter::Antialiasing, false);
        const QPointF centre = FColorCombRect.topLeft() + QPointF(FRadius, FRadius);
        for (const TCombEntry &e : FColorCombs)
            DrawHexagon(p, centre + e.Position, FCombSize, ColorToQColor(e.Color));
        auto outline = [&](const QPointF &c, double size) {
            QPolygonF poly;
            for (const QPointF &k : FCombCorners)
                poly << c + k * size;
            // Drawing white with XOR inverts the pixels beneath, so the outline shows on dark and
            // on light cells. The normal mode must be restored, or the drawing that follows would
            // be inverted too.
            p.setCompositionMode(QPainter::RasterOp_SourceXorDestination);
            p.setPen(QPen(Qt::white, 2));
            p.setBrush(Qt::NoBrush);
            p.drawPolygon(poly);
            p.setCompositionMode(QPainter::CompositionMode_SourceOver);
        };
        // Outlines are drawn after the cells of their group, since a neighbour painted later would
        // cover part of the line.
        if (FCustomIndex > 0 && FCustomIndex - 1 < int(FColorCombs.size()))
            outline(centre + FColorCombs[FCustomIndex - 1].Position, FCombSize);
        for (size_t i = 0; i < FBWCombs.size(); ++i) {
            const bool large = i == 0 || i + 1 == FBWCombs.size();
            DrawHexagon(p, FBWCombRect.topLeft() + FBWCombs[i].Position, large ? 2 * FCombSize : FCombSize,
                        ColorToQColor(FBWCombs[i].Color));
        }
        if (FCustomIndex < 0 && -FCustomIndex - 1 < int(FBWCombs.size())) {
            const size_t i = size_t(-FCustomIndex - 1);
            const bool large = i == 0 || i + 1 == FBWCombs.size();
            outline(FBWCombRect.topLeft() + FBWCombs[i].Position, large ? 2 * FCombSize : FCombSize);
        }
        const int h = FSliderRect.height() - 1;
        for (int r = 0; r <= h; ++r) {
            // Runs from white at the top to black at the bottom, in step with the intensity set by
            // HandleSlider: with h = 100, row 25 gets 75 * 255 / 100 = 191.25, so 191.
            const int g = rnd(double(h - r) * 255 / (h > 0 ? h : 1));
            p.setPen(QColor(g, g, g));
            p.drawLine(FSliderRect.left(), FSliderRect.top() + r, FSliderRect.left() + kRampLineLength - 1,
                       FSliderRect.top() + r);
        }
        const int tipX = FSliderRect.left() + kRampLineLength + 1;
        // The inverse of the slider formula, so the pointer's tip stands where the intensity was
        // picked: 0.75 puts it a quarter of the way down.
        const int tipY = FSliderRect.top() + rnd(h * (1 - FCenterIntensity));
        QPolygon tri;
        tri << QPoint(tipX, tipY) << QPoint(tipX + 5, tipY - 3) << QPoint(tipX + 5, tipY + 3);
        p.setPen(Qt::black);
        p.setBrush(Qt::black);
        p.drawPolygon(tri);
    }
    qDrawShadePanel(&p, rect(), QApplication::palette(), false, 1);
}

// ======================================================= TKVColorPickerButton

TKVColorPickerButton::TKVColorPickerButton(QWidget *parent) : QWidget(parent) {
    // The popup is a child widget of the button, so Qt deletes it together with the button.
    FColorPopup = new TColorPopup(this);
    FColorPopup->hide();
    resize(kButtonWidth, kButtonHeight);
    setMouseTracking(true);
    setAttribute(Qt::WA_Hover);
    SetPopupSpacing(8);
}

TKVColorPickerButton::~TKVColorPickerButton() = default;

// Stores a new colour and reports it through OnChange. Choosing the colour already set does
// nothing, so no handler runs. While the popup is open its marked cell follows the new colour.
void TKVColorPickerButton::SetSelectionColor(TColor c) {
    if (c == FSelectionColor)
        return;
    FSelectionColor = c;
    update();
    if (FDroppedDown)
        FColorPopup->SelectColor(c);
    if (OnChange)
        OnChange();
}

// The one place that opens and closes the popup. OnDropChanging may refuse either step, which
// leaves the state untouched. OnDropChanged runs after the popup has been shown or hidden.
void TKVColorPickerButton::SetDroppedDown(bool b) {
    if (b == FDroppedDown)
        return;
    bool allowed = true;
    if (OnDropChanging)
        OnDropChanging(allowed);
    if (!allowed)
        return;
    // Must be set before the popup is hidden: its hideEvent looks at this flag and would otherwise
    // call back in here to close a second time.
    FDroppedDown = b;
    if (b) {
        FState = bsDown;
        // The colour goes in before the popup is shown, because the selection it leads to decides
        // whether the popup needs the height for the honeycomb.
        FColorPopup->SetSelectedColor(FSelectionColor);
        FColorPopup->ShowPopupWindow();
        // Without the focus the arrow, Enter and Escape keys would not reach the popup.
        FColorPopup->setFocus(Qt::PopupFocusReason);
    } else {
        FState = FDown ? bsExclusive : bsUp;
        FColorPopup->hide(); // its mouse and keyboard grab ends with it
    }
    if (OnDropChanged)
        OnDropChanged();
    update();
}

void TKVColorPickerButton::SetCustomText(const QString &t) {
    if (t == FColorPopup->CustomText())
        return;
    FColorPopup->SetCustomText(t);
    // An open popup needs its position and size set again, because the new text changes its
    // height.
    if (FDroppedDown)
        FColorPopup->ShowPopupWindow();
}

void TKVColorPickerButton::SetDefaultText(const QString &t) {
    if (t == FColorPopup->DefaultText())
        return;
    FColorPopup->SetDefaultText(t);
    if (FDroppedDown)
        FColorPopup->ShowPopupWindow();
}

void TKVColorPickerButton::SetShowSystemColors(bool b) {
    if (b == FColorPopup->ShowSysColors())
        return;
    FColorPopup->SetShowSysColors(b);
    if (FDroppedDown)
        FColorPopup->ShowPopupWindow();
}

void TKVColorPickerButton::DoDefaultSelect() {
    if (OnDefaultSelect)
        OnDefaultSelect();
}

// Changes the pressed state of a button in a group. Without FAllowAllUp a button that is down
// refuses to come up by itself; it comes up when another button of the group goes down, through
// GroupButtonWentDown, which writes the field directly and so passes by this rule.
void TKVColorPickerButton::SetDown(bool b) {
    if (FGroupIndex == 0)
        b = false; // a button without a group cannot stay down
    if (b == FDown)
        return;
    if (!b && FDown && !FAllowAllUp)
        return;
    FDown = b;
    if (b) {
        FState = bsExclusive;
        UpdateExclusive();
    } else {
        FState = bsUp;
    }
    update();
}

void TKVColorPickerButton::SetGroupIndex(int g) {
    if (g != FGroupIndex) {
        FGroupIndex = g;
        // If this button is down when it joins a group, a button already down there is released.
        UpdateExclusive();
    }
}

void TKVColorPickerButton::SetAllowAllUp(bool b) {
    if (b != FAllowAllUp) {
        FAllowAllUp = b;
        UpdateExclusive();
    }
}

// Tells the other buttons of the group (siblings with the same group index).
void TKVColorPickerButton::UpdateExclusive() {
    if (FGroupIndex == 0 || !parentWidget())
        return;
    for (auto *other : parentWidget()->findChildren<TKVColorPickerButton *>(Qt::FindDirectChildrenOnly))
        if (other != this && other->FGroupIndex == FGroupIndex)
            other->GroupButtonWentDown(this);
}

// Called on a sibling by the button that changed. It releases this button if both are down, and
// takes over FAllowAllUp so that the group agrees on it. The fields are written directly, not
// through the setters, which would notify the group again and set the buttons calling each other.
void TKVColorPickerButton::GroupButtonWentDown(TKVColorPickerButton *sender) {
    if (sender->FDown && FDown) {
        FDown = false;
        FState = bsUp;
        update();
    }
    FAllowAllUp = sender->FAllowAllUp;
}

void TKVColorPickerButton::SetFlat(bool b) {
    FFlat = b;
    update();
}
void TKVColorPickerButton::SetTransparent(bool b) {
    FTransparent = b;
    setAttribute(Qt::WA_OpaquePaintEvent, !FFlat && !FTransparent);
    update();
}
void TKVColorPickerButton::SetLayout(TButtonLayout l) {
    FLayout = l;
    update();
}
void TKVColorPickerButton::SetSpacing(int s) {
    FSpacing = s;
    update();
}
void TKVColorPickerButton::SetMargin(int m) {
    // -1 stands for a computed margin, see ContentRect; lower values are ignored.
    if (m < -1)
        return;
    FMargin = m;
    update();
}
void TKVColorPickerButton::SetIndicatorBorder(TIndicatorBorder b) {
    FIndicatorBorder = b;
    update();
}
void TKVColorPickerButton::SetDropDownArrowColor(const QColor &c) {
    FDropDownArrowColor = c;
    update();
}
void TKVColorPickerButton::SetDropDownWidth(int w) {
    FDropDownWidth = w;
    update();
}
void TKVColorPickerButton::SetCaption(const QString &c) {
    FCaption = c;
    // The old accelerator is given back first, or it would go on clicking the button after the
    // caption has changed.
    for (int id : shortcutIds_)
        releaseShortcut(id);
    shortcutIds_.clear();
    const QKeySequence mnemonic = QKeySequence::mnemonic(c);
    if (!mnemonic.isEmpty())
        shortcutIds_.push_back(grabShortcut(mnemonic));
    update();
}

void TKVColorPickerButton::SetGlyph(const QPixmap &p) {
    FGlyph = p;
    // Guesses the number of images from the shape of the strip, taking them as square: 64 by 16
    // gives 4. More than 4 counts as one image, and a width that is not a multiple of the height
    // leaves the number as it was.
    if (!p.isNull() && p.height() > 0 && p.width() % p.height() == 0) {
        const int n = p.width() / p.height();
        FNumGlyphs = n <= 4 ? n : 1;
    }
    update();
}

void TKVColorPickerButton::SetNumGlyphs(int n) {
    FNumGlyphs = std::clamp(n, 1, 4);
    update();
}

// One image of the glyph strip per state: up, disabled, down, exclusive. A
// missing down image is the up image, other missing ones the first.
QPixmap TKVColorPickerButton::GlyphFor(TButtonState s) const {
    if (FGlyph.isNull())
        return QPixmap();
    const int w = FGlyph.width() / FNumGlyphs;
    int index = int(s);
    if (index >= FNumGlyphs)
        index = 0;
    // A strip 64 wide with 4 images has images of 16, so image 2 is copied from x = 32.
    QPixmap img = FGlyph.copy(index * w, 0, w, FGlyph.height());
    // The bottom-left pixel is the transparent colour, as in glyph strips.
    const QColor key = img.toImage().pixelColor(0, img.height() - 1);
    img.setMask(img.createMaskFromColor(key, Qt::MaskInColor));
    // With a single image there is none for the disabled state, so the style derives a disabled
    // look from it.
    if (s == bsDisabled && FNumGlyphs < 2) {
        QStyleOption opt;
        opt.initFrom(this);
        img = style()->generatedIconPixmap(QIcon::Disabled, img, &opt);
    }
    return img;
}

// Places glyph and caption in the area left of the drop-down arrow and returns that area; either
// output pointer may be null. IndicatorRect and paintEvent pass the same inner rectangle, which
// keeps the colour bar lined up with the painted caption.
QRect TKVColorPickerButton::ContentRect(QRect client, QRect *glyphRect, QRect *captionRect) const {
    client.setRight(client.right() - FDropDownWidth);
    const QSize g = FGlyph.isNull() ? QSize() : QSize(FGlyph.width() / FNumGlyphs, FGlyph.height());
    const QSize t = FCaption.isEmpty() ? QSize() : fontMetrics().size(Qt::TextShowMnemonic, FCaption);
    const bool horizontal = FLayout == blGlyphLeft || FLayout == blGlyphRight;
    int spacing = (g.isEmpty() || t.isEmpty()) ? 0 : FSpacing;
    const int total = horizontal ? g.width() + t.width() : g.height() + t.height();
    const int avail = horizontal ? client.width() : client.height();
    int margin = FMargin;
    // A negative margin centres the content: 100 pixels available, 56 for glyph and text and a
    // spacing of 4 give (100 - 56 - 4) / 2 = 20. If the spacing is negative too, the free 44
    // pixels are split in three, before, between and after, 14 each.
    if (margin < 0) {
        if (FSpacing < 0)
            margin = spacing = (avail - total) / (g.isEmpty() || t.isEmpty() ? 2 : 3);
        else
            margin = (avail - total - spacing) / 2;
    } else if (FSpacing < 0) {
        spacing = (avail - total - margin) / 2;
    }
    QPoint gp, tp;
    switch (FLayout) {
    case blGlyphLeft:
        gp = QPoint(client.left() + margin, client.center().y() - g.height() / 2);
        tp = QPoint(gp.x() + g.width() + spacing, client.center().y() - t.height() / 2);
        break;
    case blGlyphRight:
        gp = QPoint(client.right() + 1 - margin - g.width(), client.center().y() - g.height() / 2);
        tp = QPoint(gp.x() - spacing - t.width(), client.center().y() - t.height() / 2);
        break;
    case blGlyphTop:
        gp = QPoint(client.center().x() - g.width() / 2, client.top() + margin);
        tp = QPoint(client.center().x() - t.width() / 2, gp.y() + g.height() + spacing);
        break;
    case blGlyphBottom:
        gp = QPoint(client.center().x() - g.width() / 2, client.bottom() + 1 - margin - g.height());
        tp = QPoint(client.center().x() - t.width() / 2, gp.y() - spacing - t.height());
        break;
    }
    if (glyphRect)
        *glyphRect = QRect(gp, g);
    if (captionRect)
        *captionRect = QRect(tp, t);
    return client;
}

// Finds where the chosen colour is shown: as a bar under the caption if there is one, otherwise in
// the space beside the glyph with a gap of 4 pixels, or in the whole body without a glyph.
QRect TKVColorPickerButton::IndicatorRect() const {
    QRect client = rect().adjusted(2, 2, -2, -2); // inside the button frame
    QRect glyph, caption;
    ContentRect(client, &glyph, &caption);
    if (!FCaption.isEmpty()) {
        // The bar is pushed up when it would leave the frame. In a button 22 high with a caption
        // 14 high, the caption ends at 17 and the bar would end at 23; the limit of 18 puts it on
        // rows 12 to 17, over the caption's lower part.
        const int bottom = std::min(caption.bottom() + 1 + kIndicatorBarHeight, client.bottom() - 1);
        return QRect(caption.left(), bottom - kIndicatorBarHeight, caption.width(), kIndicatorBarHeight);
    }
    QRect r = client.adjusted(0, 0, -(FDropDownWidth + 2), 0).adjusted(2, 2, -2, -2);
    if (!FGlyph.isNull()) {
        switch (FLayout) {
        case blGlyphLeft:
            r = QRect(QPoint(glyph.right() + 1 + 4, glyph.top()), QPoint(r.right(), glyph.bottom()));
            break;
        case blGlyphRight:
            r = QRect(QPoint(r.left(), glyph.top()), QPoint(glyph.left() - 4 - 1, glyph.bottom()));
            break;
        case blGlyphTop: r.setTop(glyph.bottom() + 1 + 4); break;
        case blGlyphBottom: r.setBottom(glyph.top() - 4 - 1); break;
        }
    }
    return r;
}

void TKVColorPickerButton::paintEvent(QPaintEvent *) {
    // The disabled state is taken over here, at painting time, so FState follows a change of
    // enabling at the next repaint. A drag is dropped, and on enabling again a button held down in
    // its group returns to its exclusive look.
    if (!isEnabled()) {
        FState = bsDisabled;
        FDragging = false;
    } else if (FState == bsDisabled) {
        FState = FDown && FGroupIndex != 0 ? bsExclusive : bsUp;
    }
    QPainter p(this);
    const QPalette &pal = palette();
    QRect client = rect();
    const QRect arrowPart(width() - FDropDownWidth, 0, FDropDownWidth, height());
    const bool pressed = FState == bsDown || FState == bsExclusive;
    // A press on the arrow part leaves the body raised, so the two parts look like separate
    // buttons.
    const bool bodyPressed = pressed && !FDropDownZone;
    auto separators = [&](bool down) {
        const int x = width() - FDropDownWidth + (down ? 1 : 0);
        p.setPen(pal.color(QPalette::Light));
        p.drawLine(x, down ? 2 : 1, x, height() - (down ? 3 : 2));
        p.setPen(pal.color(QPalette::Dark));
        p.drawLine(x - 1, down ? 2 : 1, x - 1, height() - (down ? 3 : 2));
    };
    if (FFlat) {
        // A flat button has a frame only while it is pressed or the pointer is over it.
        if (pressed || (FMouseInControl && isEnabled())) {
            if (!FDropDownZone) {
                if (!FTransparent)
                    p.fillRect(client, pal.color(QPalette::Button));
                drawEdge(p, client, pressed);
                separators(pressed);
            } else if (FDroppedDown) {
                drawEdge(p, client, false);
                drawEdge(p, arrowPart, true);
            } else {
                drawEdge(p, client, false);
                separators(false);
            }
        } else if (!FTransparent) {
            p.fillRect(client, pal.color(QPalette::Button));
        }
        client.adjust(1, 1, -1, -1);
    } else {
        QStyleOptionButton opt;
        opt.initFrom(this);
        opt.rect = client;
        opt.state |= (bodyPressed ? QStyle::State_Sunken : QStyle::State_Raised);
        style()->drawPrimitive(QStyle::PE_PanelButtonCommand, &opt, &p, this);
        if (FDropDownZone && FDroppedDown) {
            QStyleOptionButton arrowOpt = opt;
            arrowOpt.rect = arrowPart;
            arrowOpt.state = (arrowOpt.state & ~QStyle::State_Raised) | QStyle::State_Sunken;
            style()->drawPrimitive(QStyle::PE_PanelButtonCommand, &arrowOpt, &p, this);
        } else {
            separators(bodyPressed);
        }
        client.adjust(2, 2, -2, -2);
    }
    const QPoint offset = bodyPressed ? QPoint(1, 1) : QPoint(0, 0);
    // Marks a button that stays down with a dotted pattern. The arrow part is left out, and a flat
    // button under the pointer shows without the pattern.
    if (FState == bsExclusive && !(FFlat && FMouseInControl)) {
        QBrush dither(pal.color(QPalette::Light), Qt::Dense4Pattern);
        p.fillRect(client.adjusted(0, 0, -FDropDownWidth, 0), pal.color(QPalette::Button));
        p.fillRect(client.adjusted(0, 0, -FDropDownWidth, 0), dither);
    }
    // Moves glyph, caption and colour bar by one pixel while the body is pressed. It is undone
    // before the arrow is drawn, since the arrow also moves when just its own part is pressed and
    // does so by itself.
    p.translate(offset);
    QRect glyph, caption;
    ContentRect(rect().adjusted(2, 2, -2, -2), &glyph, &caption);
    if (!FGlyph.isNull())
        p.drawPixmap(glyph.topLeft(), GlyphFor(FState));
    if (!FCaption.isEmpty()) {
        if (!isEnabled()) {
            p.setPen(pal.color(QPalette::Light));
            p.drawText(caption.translated(1, 1), Qt::AlignCenter | Qt::TextShowMnemonic, FCaption);
            p.setPen(pal.color(QPalette::Dark));
        } else {
            p.setPen(pal.color(QPalette::ButtonText));
        }
        p.drawText(caption, Qt::AlignCenter | Qt::TextShowMnemonic, FCaption);
    }
    const QRect ind = IndicatorRect();
    const QColor fill = isEnabled() ? SelectionQColor() : pal.color(QPalette::Button);
    switch (FIndicatorBorder) {
    case ibNone: p.fillRect(ind, fill); break;
    case ibFlat:
        p.setPen(pal.color(QPalette::Dark));
        p.setBrush(fill);
        p.drawRect(ind.adjusted(0, 0, -1, -1));
        break;
    case ibSunken:
    case ibRaised:
        drawEdge(p, ind, FIndicatorBorder == ibSunken);
        p.fillRect(ind.adjusted(1, 1, -1, -1), fill);
        break;
    }
    p.translate(-offset);
    // Centres the arrow, 6 pixels wide, in its part: a button 45 wide with an arrow part of 15
    // gives 45 - 15 + 10 - 6 = 34.
    int ax = width() - FDropDownWidth + (FDropDownWidth + 5) / 2 - 6;
    int ay = height() / 2;
    if ((FDroppedDown && FDropDownZone) || bodyPressed) {
        ++ax;
        ++ay;
    }
    QPolygon tri;
    tri << QPoint(ax, ay) << QPoint(ax + 6, ay) << QPoint(ax + 3, ay + 3);
    const QColor arrow = isEnabled() ? FDropDownArrowColor : pal.color(QPalette::Dark);
    p.setPen(isEnabled() ? QPen(arrow) : Qt::NoPen);
    p.setBrush(arrow);
    p.drawPolygon(tri);
}

void TKVColorPickerButton::mousePressEvent(QMouseEvent *e) {
    if (e->button() != Qt::LeftButton || !isEnabled())
        return;
    // Remembered after the press, because painting uses it to decide which part looks pressed.
    FDropDownZone = e->position().x() > width() - FDropDownWidth;
    if (FDropDownZone) {
        if (!FDroppedDown) {
            update();
            SetDroppedDown(true);
        }
        // Returns before FDragging is set, so the release after a press on the arrow is ignored
        // and gives no click.
        return;
    }
    if (FState == bsUp) {
        FState = bsDown;
        update();
    }
    FDragging = true;
}

void TKVColorPickerButton::mouseMoveEvent(QMouseEvent *e) {
    if (!FDragging)
        return;
    const QPointF p = e->position();
    // While the button is held, leaving the area raises it again to show that a release there will
    // not click; a button that is down in its group keeps its look.
    const bool inside = p.x() >= 0 && p.x() < width() && p.y() >= 0 && p.y() <= height();
    const TButtonState s = inside ? (FDown ? bsExclusive : bsDown) : (FDown ? bsExclusive : bsUp);
    if (s != FState) {
        FState = s;
        update();
    }
}

void TKVColorPickerButton::mouseReleaseEvent(QMouseEvent *e) {
    if (!FDragging || e->button() != Qt::LeftButton)
        return;
    FDragging = false;
    const QPointF p = e->position();
    const bool inside = p.x() >= 0 && p.x() < width() && p.y() >= 0 && p.y() <= height();
    // Without a group the button springs back. In a group a release inside switches it, except
    // that the button already down stays down unless FAllowAllUp is set.
    if (FGroupIndex == 0) {
        FState = bsUp;
        FMouseInControl = false;
        if (inside)
            update();
    } else if (inside) {
        if (FDown && FAllowAllUp)
            SetDown(false);
        else if (!FDown)
            SetDown(true);
        else
            FState = bsExclusive;
        update();
    } else if (FDown) {
        FState = bsExclusive;
        update();
    }
    // Runs after the state has been settled, so a handler that asks for the down state gets the
    // new one.
    if (inside && OnClick)
        OnClick();
    // leaveEvent does not clear the hover flag during a drag, so it is worked out here from the
    // real pointer position, after the handler, which may have taken some time or moved things.
    FMouseInControl = FFlat && rect().contains(mapFromGlobal(QCursor::pos()));
}

void TKVColorPickerButton::mouseDoubleClickEvent(QMouseEvent *e) {
    if (FDown && OnDblClick)
        OnDblClick();
    // Qt sends a double click in place of the second press. Passing it on as a press keeps fast
    // clicking working, with a click for the second release too.
    mousePressEvent(e);
}

void TKVColorPickerButton::enterEvent(QEnterEvent *e) {
    if (FFlat && isEnabled() && !FMouseInControl) {
        FMouseInControl = true;
        update();
    }
    QWidget::enterEvent(e);
}

void TKVColorPickerButton::leaveEvent(QEvent *e) {
    // During a drag the hover look is kept; mouseReleaseEvent settles it afterwards.
    if (FFlat && FMouseInControl && !FDragging) {
        FMouseInControl = false;
        update();
    }
    QWidget::leaveEvent(e);
}

void TKVColorPickerButton::changeEvent(QEvent *e) {
    if (e->type() == QEvent::EnabledChange || e->type() == QEvent::PaletteChange || e->type() == QEvent::FontChange)
        update();
    QWidget::changeEvent(e);
}

// The caption's accelerator clicks the button.
bool TKVColorPickerButton::event(QEvent *e) {
    if (e->type() == QEvent::Shortcut && isEnabled() && isVisible()) {
        // Calls the handler alone: a button in a group does not change its down state by its
        // accelerator.
        if (OnClick)
            OnClick();
        return true;
    }
    return QWidget::event(e);
}
