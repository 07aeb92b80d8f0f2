/*
 * Draws module pictures and tool-bar icons with QPainter instead of loading image files. Two
 * tables, Pictures and Glyphs, map names to drawing functions; a new picture needs an entry there.
 * ModulePicture looks up a name and draws it anew on each call. ToolIcon keeps one icon per name
 * and group in a cache, and its engine calls DrawIcon when a size is first needed, while
 * ToolIconPixmap goes to DrawIcon directly. Pixmaps are used throughout, so the GUI application
 * object must exist first.
 */
#include "views/KVModulePictures.h"

#include <QCoreApplication>
#include <QHash>
#include <QIconEngine>
#include <QLinearGradient>
#include <QPainter>
#include <QPainterPath>
#include <QPair>
#include <algorithm>
#include <cmath>
#include <functional>
#include <map>

namespace {

// Probe tube: 24 pixels wide, centred in the 48-pixel picture.
constexpr int kTubeLeft = 12;
constexpr int kTubeWidth = 24;

const QColor kSteelLight(0xF2, 0xF2, 0xF2);
const QColor kSteel(0xB4, 0xB8, 0xBC);
const QColor kSteelDark(0x6E, 0x72, 0x76);
const QColor kOutline(0x40, 0x40, 0x40);
const QColor kBand(0x1E, 0x5A, 0xA8);

// The half-pixel offsets put the one-pixel outline on pixel centres, where antialiasing leaves it
// sharp. The left line runs at 12.5 and the right one at 35.5, so the tube fills pixels 12 to 35.
void Tube(QPainter &p, int top, int height) {
    p.setPen(QPen(kOutline, 1));
    p.setBrush(SteelGradient(kTubeLeft, kTubeWidth));
    p.drawRect(QRectF(kTubeLeft + 0.5, top + 0.5, kTubeWidth - 1, height - 1));
}

// Sits across the tube and sticks out at both sides. It takes four pixel rows from y on, outline
// included, so y = 44 ends level with the 48-pixel picture.
void Ring(QPainter &p, int y) {
    p.setPen(QPen(kOutline, 1));
    p.setBrush(QColor(0x30, 0x30, 0x30));
    p.drawRect(QRectF(kTubeLeft - 1.5, y + 0.5, kTubeWidth + 2, 3));
}

// Starts one pixel inside the tube (x 13 to 34) so the outline stays visible beside it.
void Band(QPainter &p, int y, int h, const QColor &c) {
    p.setPen(Qt::NoPen);
    p.setBrush(c);
    p.drawRect(QRect(kTubeLeft + 1, y, kTubeWidth - 2, h));
}

// The same path is stroked twice, broad and dark, then thin and light, which gives the cable a
// highlight. It enters and leaves at x = 24, the middle, so pictures stacked above or below
// connect.
void DrawCable(QPainter &p) {
    QPainterPath path(QPointF(24, 0));
    path.cubicTo(QPointF(34, 14), QPointF(14, 28), QPointF(24, 48));
    p.setPen(QPen(QColor(0x20, 0x20, 0x20), 5, Qt::SolidLine, Qt::RoundCap));
    p.setBrush(Qt::NoBrush);
    p.drawPath(path);
    p.setPen(QPen(QColor(0x70, 0x70, 0x70), 1.5));
    p.drawPath(path);
}

void DrawTop(QPainter &p, bool bus) {
    // Cable gland into a cap that widens to the tube.
    p.setPen(QPen(QColor(0x20, 0x20, 0x20), 5));
    p.drawLine(24, 0, 24, 12);
    QPainterPath cap;
    cap.moveTo(18, 12);
    cap.lineTo(30, 12);
    // The cap grows from 12 pixels at y = 12 to the tube's 24 at y = 26 and then goes straight
    // down to the lower edge, where the next module joins.
    cap.lineTo(kTubeLeft + kTubeWidth, 26);
    cap.lineTo(kTubeLeft + kTubeWidth, 48);
    cap.lineTo(kTubeLeft, 48);
    cap.lineTo(kTubeLeft, 26);
    cap.closeSubpath();
    p.setPen(QPen(kOutline, 1));
    p.setBrush(SteelGradient(kTubeLeft, kTubeWidth));
    p.drawPath(cap);
    if (bus) {
        // Bus connector: two contact pins and a coloured collar.
        Band(p, 30, 6, QColor(0xD0, 0x80, 0x10));
        p.setPen(QPen(QColor(0xC8, 0xA0, 0x30), 2));
        p.drawLine(20, 40, 20, 46);
        p.drawLine(28, 40, 28, 46);
    } else {
        Ring(p, 40);
    }
}

// The tube uses the full height, so modules put below one another form one probe, with the ring
// marking the joint.
void DrawModule(QPainter &p, bool band) {
    Tube(p, 0, 48);
    Ring(p, 44);
    if (band) {
        Band(p, 12, 14, kBand);
        p.setPen(QPen(Qt::white, 1));
        p.drawLine(kTubeLeft + 4, 19, kTubeLeft + kTubeWidth - 5, 19);
    }
}

void DrawConductivity(QPainter &p) {
    Tube(p, 0, 48);
    Ring(p, 44);
    // Measuring cell: an open window with four electrode rings.
    p.setPen(QPen(kOutline, 1));
    p.setBrush(QColor(0x28, 0x28, 0x28));
    p.drawRect(QRect(kTubeLeft + 5, 8, kTubeWidth - 10, 30));
    p.setPen(QPen(QColor(0xD8, 0xB0, 0x40), 2));
    for (int y : {13, 20, 27, 34})
        p.drawLine(kTubeLeft + 6, y, kTubeLeft + kTubeWidth - 7, y);
}

void DrawPHTip(QPainter &p) {
    Tube(p, 0, 30);
    Ring(p, 26);
    // Glass electrode below a protective cage.
    p.setPen(QPen(kOutline, 1));
    p.setBrush(QColor(0xB8, 0xDC, 0xF0));
    p.drawEllipse(QRectF(18, 30, 12, 16));
    p.setPen(QPen(kSteelDark, 2));
    p.drawLine(kTubeLeft + 2, 30, kTubeLeft + 2, 46);
    p.drawLine(kTubeLeft + kTubeWidth - 2, 30, kTubeLeft + kTubeWidth - 2, 46);
}

void DrawTail(QPainter &p, bool round) {
    QPainterPath path;
    if (round) {
        path.moveTo(kTubeLeft, 0);
        path.lineTo(kTubeLeft, 20);
        // The control points lie at y = 40, yet the curve stays above them: its lowest point is 20
        // + 0.75 * 20 = 35, well within the picture.
        path.cubicTo(QPointF(kTubeLeft, 40), QPointF(kTubeLeft + kTubeWidth, 40), QPointF(kTubeLeft + kTubeWidth, 20));
        path.lineTo(kTubeLeft + kTubeWidth, 0);
        path.closeSubpath();
    } else {
        path.addRect(QRectF(kTubeLeft, 0, kTubeWidth, 30));
    }
    p.setPen(QPen(kOutline, 1));
    p.setBrush(SteelGradient(kTubeLeft, kTubeWidth));
    p.drawPath(path);
    // Water inlets.
    p.setPen(Qt::NoPen);
    p.setBrush(QColor(0x20, 0x20, 0x20));
    for (int x : {kTubeLeft + 5, kTubeLeft + 11, kTubeLeft + 17})
        p.drawEllipse(QRect(x, 12, 3, 6));
    if (!round) {
        p.setPen(QPen(kOutline, 2));
        p.drawLine(kTubeLeft - 2, 30, kTubeLeft + kTubeWidth + 2, 30);
    }
}

// The shading runs from top to bottom here, unlike the tube's, which runs across. A logger shows a
// display with a trace and a green lamp; other modules show ribs 8 pixels apart that stop short of
// the right edge.
void DrawPlexa(QPainter &p, bool logger) {
    QLinearGradient g(0, 0, 0, kPlexaPictureHeight);
    g.setColorAt(0.0, QColor(0xF0, 0xF0, 0xF0));
    g.setColorAt(0.5, QColor(0xC8, 0xCC, 0xD0));
    g.setColorAt(1.0, QColor(0x80, 0x84, 0x88));
    p.setPen(QPen(kOutline, 1));
    p.setBrush(g);
    p.drawRoundedRect(QRectF(2.5, 1.5, kPlexaPictureWidth - 5, kPlexaPictureHeight - 3), 3, 3);
    if (logger) {
        p.setBrush(QColor(0x20, 0x40, 0x30));
        p.drawRect(QRect(12, 6, 40, 12));
        p.setPen(QPen(QColor(0x60, 0xE0, 0x80), 1));
        p.drawLine(16, 12, 48, 12);
        p.setPen(Qt::NoPen);
        p.setBrush(QColor(0x20, 0xB0, 0x40));
        p.drawEllipse(QRect(70, 9, 6, 6));
    } else {
        p.setPen(QPen(kSteelDark, 1));
        for (int x = 14; x < kPlexaPictureWidth - 12; x += 8)
            p.drawLine(x, 6, x, kPlexaPictureHeight - 7);
    }
}

using Drawer = std::function<void(QPainter &)>;

// Built on the first call and kept, with the two sizes ready before the map uses them. Size and
// drawing function belong together: the square drawings use fixed coordinates and would not fit
// another size. Names may share a drawing, as the two round tails do.
const std::map<QString, std::pair<QSize, Drawer>> &Pictures() {
    static const QSize square(kModulePictureSize, kModulePictureSize);
    static const QSize plexa(kPlexaPictureWidth, kPlexaPictureHeight);
    static const std::map<QString, std::pair<QSize, Drawer>> pictures = {
        {"CABLE", {square, DrawCable}},
        {"BUS_TOP", {square, [](QPainter &p) { DrawTop(p, true); }}},
        {"TOP_UPDATE", {square, [](QPainter &p) { DrawTop(p, false); }}},
        {"MOD_SEP", {square, [](QPainter &p) { DrawModule(p, false); }}},
        {"MOD_UPDATE", {square, [](QPainter &p) { DrawModule(p, true); }}},
        {"MOD_CND_WTW_UPDATE", {square, DrawConductivity}},
        {"MOD_PHV_UPDATE", {square, DrawPHTip}},
        {"MOD_TAIL_RECT_UPDATE", {square, [](QPainter &p) { DrawTail(p, false); }}},
        {"MOD_TAIL_ROUND_WC_UPDATE", {square, [](QPainter &p) { DrawTail(p, true); }}},
        {"MOD_TAIL_ROUND_UPDATE", {square, [](QPainter &p) { DrawTail(p, true); }}},
        {"PDL_MOD", {plexa, [](QPainter &p) { DrawPlexa(p, false); }}},
        {"PDL_LOG", {plexa, [](QPainter &p) { DrawPlexa(p, true); }}},
    };
    return pictures;
}

// ---- tool-bar icons ------------------------------------------------------

QColor GroupColor(int aGroup, bool disabled) {
    // Grey wins over the group, so the group number does not matter for a disabled icon. An
    // unknown group falls back to blue.
    if (disabled)
        return QColor(0x9A, 0x9A, 0x9A);
    switch (aGroup) {
    case kIconGroupOrange: return QColor(0xE8, 0x7A, 0x10);
    case kIconGroupGreen: return QColor(0x2E, 0x9A, 0x3C);
    default: return QColor(0x1E, 0x64, 0xC8);
    }
}

// Glyphs are drawn in a 24-unit box, scaled to the icon size.
using Glyph = std::function<void(QPainter &, const QColor &)>;

// Also clears the brush, so a glyph that wants filled parts must set its brush after this call.
// The width counts in glyph units: 2.2 is 4.4 pixels in a 48-pixel icon.
void Pen(QPainter &p, const QColor &c, qreal w = 2.2) {
    p.setPen(QPen(c, w, Qt::SolidLine, Qt::RoundCap, Qt::RoundJoin));
    p.setBrush(Qt::NoBrush);
}

// d is the direction with length 1 and n stands at right angles to it; the head's two strokes go 4
// back and 3 aside. From (12, 3) to (12, 15) they end at (9, 11) and (15, 11). The lower limit of
// 1 avoids a division by zero when both points are equal.
void Arrow(QPainter &p, QPointF from, QPointF to) {
    p.drawLine(from, to);
    const QPointF d = (to - from) / std::max(1.0, std::hypot(to.x() - from.x(), to.y() - from.y()));
    const QPointF n(-d.y(), d.x());
    p.drawLine(to, to - d * 4 + n * 3);
    p.drawLine(to, to - d * 4 - n * 3);
}

// Keys are base names without a group suffix. A glyph function gets the painter already scaled and
// the finished colour, and starts with Pen, since the painter still has Qt's default pen.
const std::map<QString, Glyph> &Glyphs() {
    static const std::map<QString, Glyph> glyphs = {
        {"opt-val",
         [](QPainter &p, const QColor &c) { // sliders
             Pen(p, c);
             for (int y : {7, 12, 17})
                 p.drawLine(5, y, 19, y);
             p.setBrush(c);
             p.drawEllipse(QPointF(9, 7), 2, 2);
             p.drawEllipse(QPointF(15, 12), 2, 2);
             p.drawEllipse(QPointF(11, 17), 2, 2);
         }},
        {"opt-ai",
         [](QPainter &p, const QColor &c) { // plug with a wave
             Pen(p, c);
             p.drawRect(QRectF(5, 9, 8, 8));
             p.drawLine(13, 13, 19, 13);
             p.drawLine(7, 9, 7, 5);
             p.drawLine(11, 9, 11, 5);
             QPainterPath w(QPointF(14, 20));
             w.cubicTo(QPointF(16, 16), QPointF(18, 24), QPointF(20, 19));
             p.drawPath(w);
         }},
        {"set-toc",
         [](QPainter &p, const QColor &c) { // datum mark on a casing
             Pen(p, c);
             p.drawLine(8, 4, 8, 20);
             p.drawLine(16, 4, 16, 20);
             p.drawLine(4, 8, 20, 8);
             Arrow(p, QPointF(12, 20), QPointF(12, 10));
         }},
        {"check-val",
         [](QPainter &p, const QColor &c) { // zero line and tick
             Pen(p, c);
             p.drawLine(4, 18, 20, 18);
             p.drawLine(6, 11, 10, 15);
             p.drawLine(10, 15, 18, 5);
         }},
        {"connect",
         [](QPainter &p, const QColor &c) {
             Pen(p, c);
             p.drawLine(4, 12, 9, 12);
             p.drawRect(QRectF(9, 8, 6, 8));
             p.drawLine(15, 10, 20, 10);
             p.drawLine(15, 14, 20, 14);
         }},
        {"read",
         [](QPainter &p, const QColor &c) { // arrow into a tray
             Pen(p, c);
             Arrow(p, QPointF(12, 3), QPointF(12, 15));
             p.drawLine(4, 14, 4, 20);
             p.drawLine(4, 20, 20, 20);
             p.drawLine(20, 20, 20, 14);
         }},
        {"exit",
         [](QPainter &p, const QColor &c) {
             Pen(p, c);
             p.drawLine(6, 4, 6, 20);
             p.drawLine(6, 4, 14, 4);
             p.drawLine(6, 20, 14, 20);
             Arrow(p, QPointF(10, 12), QPointF(21, 12));
         }},
        {"options",
         [](QPainter &p, const QColor &c) { // gear
             Pen(p, c);
             p.drawEllipse(QPointF(12, 12), 5, 5);
             // Eight teeth 45 degrees apart, from radius 6 to 9. For i = 2 the stroke goes from
             // (12, 18) to (12, 21), downwards, as y grows towards the bottom.
             for (int i = 0; i < 8; ++i) {
                 const double a = i * M_PI / 4;
                 p.drawLine(QPointF(12 + 6 * std::cos(a), 12 + 6 * std::sin(a)),
                            QPointF(12 + 9 * std::cos(a), 12 + 9 * std::sin(a)));
             }
         }},
        {"port",
         [](QPainter &p, const QColor &c) { // nine-pin connector
             Pen(p, c);
             QPainterPath d;
             d.moveTo(3, 7);
             d.lineTo(21, 7);
             d.lineTo(18, 17);
             d.lineTo(6, 17);
             d.closeSubpath();
             p.drawPath(d);
             p.setBrush(c);
             for (int x : {7, 10, 13, 16})
                 p.drawEllipse(QPointF(x + 0.5, 10.5), 0.8, 0.8);
             for (int x : {9, 12, 15})
                 p.drawEllipse(QPointF(x, 14), 0.8, 0.8);
         }},
        {"zoom-in",
         [](QPainter &p, const QColor &c) {
             Pen(p, c);
             p.drawEllipse(QPointF(10, 10), 6, 6);
             p.drawLine(14, 14, 20, 20);
             p.drawLine(7, 10, 13, 10);
             p.drawLine(10, 7, 10, 13);
         }},
        {"zoom-out",
         [](QPainter &p, const QColor &c) {
             Pen(p, c);
             p.drawEllipse(QPointF(10, 10), 6, 6);
             p.drawLine(14, 14, 20, 20);
             p.drawLine(7, 10, 13, 10);
         }},
        {"zoom-all",
         [](QPainter &p, const QColor &c) {
             Pen(p, c);
             p.drawRect(QRectF(4, 4, 16, 16));
             Arrow(p, QPointF(12, 12), QPointF(5, 5));
             Arrow(p, QPointF(12, 12), QPointF(19, 19));
         }},
        {"invert",
         [](QPainter &p, const QColor &c) {
             Pen(p, c);
             p.drawEllipse(QPointF(12, 12), 8, 8);
             p.setBrush(c);
             // Qt counts pie angles in sixteenths of a degree, anticlockwise from three o'clock.
             // Starting at 90 and spanning 180 degrees fills the left half.
             p.drawPie(QRectF(4, 4, 16, 16), 90 * 16, 180 * 16);
         }},
        {"list-up",
         [](QPainter &p, const QColor &c) {
             Pen(p, c);
             Arrow(p, QPointF(12, 20), QPointF(12, 4));
         }},
        {"list-down",
         [](QPainter &p, const QColor &c) {
             Pen(p, c);
             Arrow(p, QPointF(12, 4), QPointF(12, 20));
         }},
        {"edit",
         [](QPainter &p, const QColor &c) {
             Pen(p, c);
             p.drawLine(5, 19, 8, 19);
             p.drawLine(5, 19, 5, 16);
             p.drawLine(5, 16, 16, 5);
             p.drawLine(8, 19, 19, 8);
             p.drawLine(16, 5, 19, 8);
         }},
        {"graph",
         [](QPainter &p, const QColor &c) {
             Pen(p, c);
             p.drawLine(4, 4, 4, 20);
             p.drawLine(4, 20, 20, 20);
             p.drawPolyline(QPolygonF({QPointF(6, 16), QPointF(10, 10), QPointF(14, 13), QPointF(19, 6)}));
         }},
        {"table",
         [](QPainter &p, const QColor &c) {
             Pen(p, c, 1.6);
             p.drawRect(QRectF(4, 5, 16, 14));
             p.drawLine(4, 10, 20, 10);
             p.drawLine(4, 15, 20, 15);
             p.drawLine(10, 5, 10, 19);
         }},
        {"log",
         [](QPainter &p, const QColor &c) {
             Pen(p, c, 1.6);
             p.drawRect(QRectF(6, 3, 12, 18));
             for (int y : {8, 12, 16})
                 p.drawLine(9, y, 15, y);
         }},
        {"clock",
         [](QPainter &p, const QColor &c) {
             Pen(p, c);
             p.drawEllipse(QPointF(12, 12), 8, 8);
             p.drawLine(12, 12, 12, 7);
             p.drawLine(12, 12, 16, 14);
         }},
        {"record",
         [](QPainter &p, const QColor &c) {
             Pen(p, c);
             p.drawEllipse(QPointF(12, 12), 8, 8);
             p.setBrush(c);
             p.drawEllipse(QPointF(12, 12), 4, 4);
         }},
        {"erase",
         [](QPainter &p, const QColor &c) {
             Pen(p, c);
             p.drawLine(6, 7, 18, 7);
             p.drawRect(QRectF(8, 7, 8, 13));
             p.drawLine(10, 4, 14, 4);
         }},
        {"alarm",
         [](QPainter &p, const QColor &c) { // bell
             Pen(p, c);
             QPainterPath b(QPointF(6, 17));
             b.cubicTo(QPointF(8, 14), QPointF(7, 5), QPointF(12, 5));
             b.cubicTo(QPointF(17, 5), QPointF(16, 14), QPointF(18, 17));
             b.closeSubpath();
             p.drawPath(b);
             p.drawLine(11, 20, 13, 20);
         }},
        {"info",
         [](QPainter &p, const QColor &c) {
             Pen(p, c);
             p.drawEllipse(QPointF(12, 12), 8, 8);
             p.drawLine(12, 11, 12, 17);
             // The round cap of the pen turns this single point into a visible dot.
             p.drawPoint(QPointF(12, 7.5));
         }},
        {"print",
         [](QPainter &p, const QColor &c) {
             Pen(p, c, 1.8);
             p.drawRect(QRectF(4, 9, 16, 8));
             p.drawRect(QRectF(7, 4, 10, 5));
             p.drawRect(QRectF(7, 14, 10, 6));
         }},
    };
    return glyphs;
}

} // namespace

// Runs across from aLeft to aLeft + aWidth, so both must match the shape being filled. Light peaks
// at 0.35, left of the middle, and both edges are dark, which makes a flat rectangle look like a
// cylinder. For the tube the brightest line is at 12 + 0.35 * 24 = 20.4.
QLinearGradient SteelGradient(qreal aLeft, qreal aWidth) {
    QLinearGradient g(aLeft, 0, aLeft + aWidth, 0);
    g.setColorAt(0.0, kSteelDark);
    g.setColorAt(0.35, kSteelLight);
    g.setColorAt(0.65, kSteel);
    g.setColorAt(1.0, kSteelDark);
    return g;
}

QStringList ModulePictureNames() {
    QStringList names;
    for (const auto &[name, entry] : Pictures())
        names << name;
    return names;
}

QPixmap ModulePicture(const QString &aName) {
    const auto it = Pictures().find(aName);
    // An unknown name gives a null pixmap here, whereas an unknown tool icon gets a plain disc.
    if (it == Pictures().end())
        return QPixmap();
    QPixmap pix(it->second.first);
    pix.fill(Qt::transparent);
    QPainter p(&pix);
    p.setRenderHint(QPainter::Antialiasing);
    it->second.second(p);
    return pix;
}

QStringList ToolIconNames() {
    QStringList names;
    for (const auto &[name, glyph] : Glyphs())
        names << name;
    return names;
}

// The counterpart of the suffix table in ToolIconPixmap; the two must agree. Unknown groups become
// blue, as in GroupColor.
QString IconGroupSuffix(int aGroup) {
    switch (aGroup) {
    case kIconGroupOrange: return QStringLiteral("-or");
    case kIconGroupGreen: return QStringLiteral("-gn");
    default: return QStringLiteral("-bl");
    }
}

namespace {

QPixmap DrawIcon(const QString &aBase, int aGroup, bool aDisabled, int aSize) {
    // A size of zero or less would give a null pixmap that cannot be painted on.
    const int size = std::max(1, aSize);
    QPixmap pix(size, size);
    pix.fill(Qt::transparent);
    QPainter p(&pix);
    p.setRenderHint(QPainter::Antialiasing);
    // Maps the 24-unit box to the icon: at size 48 the factor is 2 and the centre (12, 12) lands
    // on (24, 24).
    p.scale(size / 24.0, size / 24.0);
    const QColor c = GroupColor(aGroup, aDisabled);
    const auto it = Glyphs().find(aBase);
    if (it != Glyphs().end()) {
        it->second(p, c);
    } else {
        // An unknown base name still gives something visible, a disc in the group's colour.
        p.setPen(Qt::NoPen);
        p.setBrush(c);
        p.drawEllipse(QPointF(12, 12), 8, 8);
    }
    return pix;
}

} // namespace

QPixmap ToolIconPixmap(const QString &aName, int aSize) {
    // Splits the group off the name's end: read-or is the glyph read in orange, read-dis the same
    // in grey, since -1 marks the disabled look. A name without a known suffix is drawn blue and
    // kept whole, so the hyphen in opt-val does no harm.
    static const std::pair<const char *, int> kSuffixes[] = {
        {"-or", kIconGroupOrange}, {"-bl", kIconGroupBlue}, {"-gn", kIconGroupGreen}, {"-dis", -1}};
    for (const auto &[suffix, group] : kSuffixes)
        if (aName.endsWith(QLatin1String(suffix)))
            return DrawIcon(aName.chopped(int(qstrlen(suffix))), group, group < 0, aSize);
    return DrawIcon(aName, kIconGroupBlue, false, aSize);
}

QPixmap ToolIconPixmap(const QString &aBase, int aGroup, int aSize) { return DrawIcon(aBase, aGroup, false, aSize); }

namespace {

// A tool icon drawn when it is first shown: a program gives every action
// its icon at start, while a window shows only a few of them at first, each
// in one size and mode. Each picture of the three sizes (normal, and
// disabled where the drawing has a disabled look) is drawn when it is first
// asked for; the size chosen for a request is the one a full set of the
// three would give.
class TLazyToolIconEngine : public QIconEngine {
public:
    TLazyToolIconEngine(std::function<QPixmap(int aSize, bool aDisabled)> aDraw, bool aDrawsDisabled)
        : fDraw(std::move(aDraw)), fDrawsDisabled(aDrawsDisabled) {}

    void paint(QPainter *aPainter, const QRect &aRect, QIcon::Mode aMode, QIcon::State aState) override {
        const QPaintDevice *device = aPainter->device();
        // The rectangle counts in logical pixels, so it is multiplied by the device's ratio: 24 by
        // 24 at a ratio of 2 asks for the 48-pixel picture. Without a device the ratio is 1.
        Ensure(aRect.size() * (device ? device->devicePixelRatio() : 1.0), aMode)
            .paint(aPainter, aRect, Qt::AlignCenter, aMode, aState);
    }
    QPixmap pixmap(const QSize &aSize, QIcon::Mode aMode, QIcon::State aState) override {
        return Ensure(aSize, aMode).pixmap(aSize, aMode, aState);
    }
    QPixmap scaledPixmap(const QSize &aSize, QIcon::Mode aMode, QIcon::State aState, qreal aScale) override {
        return Ensure(aSize * aScale, aMode).pixmap(aSize, aScale, aMode, aState);
    }
    QSize actualSize(const QSize &aSize, QIcon::Mode aMode, QIcon::State aState) override {
        // Even asking for a size draws the picture, as the inner icon can answer just for pictures
        // it holds.
        return Ensure(aSize, aMode).actualSize(aSize, aMode, aState);
    }
    QList<QSize> availableSizes(QIcon::Mode aMode, QIcon::State) override {
        // Answers without drawing. Modes with no pictures of their own, such as Active, report no
        // sizes.
        if (aMode != QIcon::Normal && !(aMode == QIcon::Disabled && fDrawsDisabled))
            return {};
        return {QSize(kSizes[0], kSizes[0]), QSize(kSizes[1], kSizes[1]), QSize(kSizes[2], kSizes[2])};
    }
    // The copy takes over the pictures drawn so far; after that the two go on separately.
    QIconEngine *clone() const override { return new TLazyToolIconEngine(*this); }
    QString key() const override { return QStringLiteral("limnoro-tool-icon"); }
    // The pictures come later, so an icon with nothing drawn yet must not count as empty.
    bool isNull() override { return false; }

private:
    static constexpr int kSizes[3] = {24, 32, 48};

    // The pictures drawn so far, with the one a request needs among them.
    // Of a full set an icon shows the smallest picture covering the asked
    // area, else the largest; with that one drawn, the pictures drawn so
    // far give the same choice.
    const QIcon &Ensure(const QSize &aSize, QIcon::Mode aMode) {
        const bool disabled = aMode == QIcon::Disabled && fDrawsDisabled;
        // Sizes are compared by area, in 64 bits against overflow. A request of 30 by 30 is 900:
        // 24 gives 576, too small, 32 gives 1024, so index 1 is taken. For areas above 48 by 48
        // the index stays 2.
        const qint64 area = qint64(aSize.width()) * aSize.height();
        int index = 2;
        for (int i = 0; i < 3; ++i)
            if (qint64(kSizes[i]) * kSizes[i] >= area) {
                index = i;
                break;
            }
        bool &drawn = fDrawn[disabled ? 1 : 0][index];
        if (!drawn) {
            drawn = true;
            fIcon.addPixmap(fDraw(kSizes[index], disabled), disabled ? QIcon::Disabled : QIcon::Normal);
        }
        return fIcon;
    }

    std::function<QPixmap(int, bool)> fDraw;
    bool fDrawsDisabled;
    // First index: 0 normal, 1 disabled; second index: position in kSizes.
    bool fDrawn[2][3] = {};
    QIcon fIcon;
};

} // namespace

// The icon takes over the engine and deletes it. aDraw must hold copies of what it needs, as it
// runs whenever a picture is first asked for.
QIcon LazyToolIcon(std::function<QPixmap(int aSize, bool aDisabled)> aDraw, bool aDrawsDisabled) {
    return QIcon(new TLazyToolIconEngine(std::move(aDraw), aDrawsDisabled));
}

QIcon ToolIcon(const QString &aBase, int aGroup) {
    // One icon per picture and group: the windows ask for the same icons
    // again and again (a tree or list item each), and each is drawn once,
    // when first shown. The cache goes with the application.
    static QHash<QPair<QString, int>, QIcon> *cache = nullptr;
    // Created on demand, and again if icons are asked for after one application object has gone
    // and a new one has started. The post routine runs while the application object is being
    // destroyed, so the cached pixmaps do not outlive it.
    if (!cache) {
        cache = new QHash<QPair<QString, int>, QIcon>;
        qAddPostRoutine([] {
            delete cache;
            cache = nullptr;
        });
    }
    const QPair<QString, int> key(aBase, aGroup);
    if (const auto it = cache->constFind(key); it != cache->constEnd())
        return *it;
    const QIcon icon = LazyToolIcon(
        [aBase, aGroup](int aSize, bool aDisabled) { return DrawIcon(aBase, aGroup, aDisabled, aSize); }, true);
    cache->insert(key, icon);
    // Copies of an icon share one engine, so a picture drawn for one window serves the others too.
    return icon;
}
