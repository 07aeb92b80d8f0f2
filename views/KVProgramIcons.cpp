/*
 * Draws the device pictures, the program icons and the handheld tool-bar icon with QPainter. Two
 * tables map names to drawing functions that work in fixed units, 16 for devices and 64 for
 * programs, and the painter's scale turns these into the requested pixels. A program icon is a
 * coloured tile on which device pictures, tool-bar glyphs or module pictures are laid. Device
 * pictures up to a size limit and the handheld icons are kept in static caches, which are emptied
 * when the application object goes.
 */
#include "views/KVProgramIcons.h"

#include "views/KVModulePictures.h"

#include <QCoreApplication>
#include <QLinearGradient>
#include <QPainter>
#include <QPainterPath>

#include <algorithm>
#include <functional>
#include <map>

namespace {

const QColor kOutline(0x40, 0x40, 0x40);
const QColor kWater(0x3C, 0x8C, 0xE6);

// ---- device pictures, drawn in a 16-unit box -------------------------------

// A probe standing upright: cable, tube with a rounded tail, coloured bands.
void probe(QPainter &p, qreal aLeft, qreal aWidth, qreal aTop, qreal aBottom, const QColor &aBand, int aBands) {
    // The cable runs from the top edge of the box to the tube, so aTop also sets how much cable is
    // seen.
    p.setPen(QPen(QColor(0x20, 0x20, 0x20), 1.4));
    p.drawLine(QPointF(aLeft + aWidth / 2, 0), QPointF(aLeft + aWidth / 2, aTop));
    QPainterPath tube;
    tube.addRoundedRect(QRectF(aLeft, aTop, aWidth, aBottom - aTop), aWidth / 2.5, aWidth / 2.5);
    p.setPen(QPen(kOutline, 0.8));
    p.setBrush(SteelGradient(aLeft, aWidth));
    p.drawPath(tube);
    p.setPen(Qt::NoPen);
    p.setBrush(aBand);
    // Dividing by one more than the number of bands spaces them evenly between the ends. For
    // PROBE_KVL, from 2 to 15.5 with 3 bands, the step is 3.375 and the bands are centred at
    // 5.375, 8.75 and 12.125. Each is 2.2 high, hence the 1.1 taken off, and inset by 0.6 so that
    // the tube's edge stays visible.
    const qreal step = (aBottom - aTop) / (aBands + 1);
    for (int i = 1; i <= aBands; ++i)
        p.drawRect(QRectF(aLeft + 0.6, aTop + i * step - 1.1, aWidth - 1.2, 2.2));
}

void folder(QPainter &p, bool aOpen, bool aEmpty) {
    const QColor back(0xE0, 0xA8, 0x30), front(0xF6, 0xCC, 0x5A);
    p.setPen(QPen(QColor(0x9A, 0x6A, 0x10), 0.8));
    // An empty folder is only the outline of its back: it gets no fill and returns before the
    // front is drawn, so aOpen has no effect on it.
    p.setBrush(aEmpty ? Qt::NoBrush : QBrush(back));
    QPainterPath b(QPointF(1.5, 3));
    b.lineTo(6, 3);
    b.lineTo(7.5, 4.5);
    b.lineTo(14.5, 4.5);
    b.lineTo(14.5, 13.5);
    b.lineTo(1.5, 13.5);
    b.closeSubpath();
    p.drawPath(b);
    if (aEmpty)
        return;
    p.setBrush(front);
    // The open front is slanted, its upper edge shifted to the right of its lower one; the closed
    // front is upright and lets a strip of the back show above it.
    if (aOpen)
        p.drawPolygon(QPolygonF({QPointF(3.5, 7), QPointF(15.5, 7), QPointF(14, 13.5), QPointF(1.5, 13.5)}));
    else
        p.drawRect(QRectF(1.5, 6.5, 13, 7));
}

void logger(QPainter &p, const QColor &aBody, bool aWide) {
    const QRectF body = aWide ? QRectF(0.8, 4, 14.4, 8) : QRectF(2, 1.5, 12, 13);
    p.setPen(QPen(kOutline, 0.8));
    QLinearGradient g(body.topLeft(), body.bottomLeft());
    g.setColorAt(0, aBody.lighter(140));
    g.setColorAt(1, aBody);
    p.setBrush(g);
    p.drawRoundedRect(body, 1.6, 1.6);
    // Display with a recorded curve.
    const QRectF screen = aWide ? QRectF(2.5, 5.5, 6, 5) : QRectF(3.5, 3, 9, 5.5);
    p.setBrush(QColor(0x18, 0x28, 0x20));
    p.drawRect(screen);
    p.setPen(QPen(QColor(0x60, 0xE0, 0x70), 0.8));
    // The curve is placed relative to the screen, so the same four offsets serve both body shapes.
    // On the wide one it starts at (3.3, 9.3) and ends at (7.7, 6.7).
    p.drawPolyline(QPolygonF({screen.bottomLeft() + QPointF(0.8, -1.2), screen.center() + QPointF(-0.8, 0.6),
                              screen.center() + QPointF(0.8, -0.8), screen.topRight() + QPointF(-0.8, 1.2)}));
    // Connectors.
    p.setPen(Qt::NoPen);
    p.setBrush(QColor(0xD0, 0x80, 0x10));
    if (aWide) {
        p.drawRect(QRectF(10.5, 6.5, 1.6, 3));
        p.drawRect(QRectF(12.8, 6.5, 1.6, 3));
    } else {
        for (qreal x : {4.0, 7.2, 10.4})
            p.drawRect(QRectF(x, 10.5, 1.6, 2.6));
    }
}

void wellPoint(QPainter &p, bool aCapped) {
    // Ground, a casing reaching into it and the water in it.
    p.setPen(Qt::NoPen);
    // Later shapes cover earlier ones, so the order matters: earth, grass, casing, then water.
    // Drawn sooner, the water would vanish behind the casing.
    p.setBrush(QColor(0x9A, 0x72, 0x40));
    p.drawRect(QRectF(0.5, 7, 15, 8.5));
    p.setBrush(QColor(0x4C, 0xA0, 0x3C));
    p.drawRect(QRectF(0.5, 6, 15, 1.6));
    p.setPen(QPen(kOutline, 0.8));
    p.setBrush(SteelGradient(6, 4));
    p.drawRect(QRectF(6, 2.5, 4, 13));
    p.setPen(Qt::NoPen);
    p.setBrush(kWater);
    p.drawRect(QRectF(6.7, 10, 2.6, 5.2));
    if (aCapped) {
        p.setPen(QPen(kOutline, 0.8));
        p.setBrush(QColor(0x30, 0x60, 0xB0));
        // One unit wider than the casing on each side and overlapping its top edge, which starts
        // at 2.5, so no gap shows between them.
        p.drawRect(QRectF(5, 1, 6, 2));
    }
}

void field(QPainter &p) {
    // A plot of land with two measuring points on it.
    p.setPen(QPen(QColor(0x2E, 0x6A, 0x28), 0.8));
    p.setBrush(QColor(0x6C, 0xB8, 0x50));
    p.drawPolygon(QPolygonF({QPointF(3.5, 4), QPointF(15, 4), QPointF(12.5, 14), QPointF(1, 14)}));
    p.setPen(QPen(QColor(0x2E, 0x6A, 0x28), 0.6));
    // The ends move left as y grows, to follow the slanted sides of the plot. At y = 7 the line
    // runs from 3.0 to 13.65, just inside the edges at 2.75 and 14.25.
    for (qreal y : {7.0, 10.5})
        p.drawLine(QPointF(2.8 - (y - 4) * 0.2 + 0.8, y), QPointF(14.4 - (y - 4) * 0.25, y));
    p.setPen(QPen(kOutline, 0.6));
    p.setBrush(kWater);
    p.drawEllipse(QPointF(6, 9), 1.5, 1.5);
    p.drawEllipse(QPointF(10.5, 6.2), 1.3, 1.3);
}

void recording(QPainter &p) {
    p.setPen(QPen(kOutline, 0.8));
    p.setBrush(Qt::white);
    p.drawRect(QRectF(2, 1.5, 12, 13));
    p.setPen(QPen(QColor(0x90, 0x90, 0x90), 0.6));
    p.drawLine(QPointF(4, 3.5), QPointF(4, 12.5));
    p.drawLine(QPointF(4, 12.5), QPointF(12.5, 12.5));
    p.setPen(QPen(QColor(0x1E, 0x64, 0xC8), 1.2));
    // The y axis points down, so going from 10 to 4 makes the curve rise towards the right.
    p.drawPolyline(QPolygonF({QPointF(4.5, 10), QPointF(7, 6), QPointF(9, 8.5), QPointF(12, 4)}));
}

using Drawing = std::function<void(QPainter &)>;

// Keys must be in upper case and without a size suffix, because pictureKey brings each requested
// name into that form before the lookup. The map is built on the first call and kept.
const std::map<QString, Drawing> &devicePictures() {
    static const std::map<QString, Drawing> pictures = {
        {"PROBE_KVL", [](QPainter &p) { probe(p, 5, 6, 2, 15.5, QColor(0x1E, 0x5A, 0xA8), 3); }},
        {"PROBE_KVP", [](QPainter &p) { probe(p, 4.5, 7, 4, 13, QColor(0xE8, 0x7A, 0x10), 1); }},
        {"PROBE_KVI",
         [](QPainter &p) {
             // The tube stands left of the middle to leave room for the waves on the right.
             probe(p, 3, 6, 5, 15.5, QColor(0x2E, 0x9A, 0x3C), 2);
             // Radio waves of the transmission module.
             p.setPen(QPen(QColor(0x2E, 0x9A, 0x3C), 1));
             p.setBrush(Qt::NoBrush);
             // Qt counts arc angles in sixteenths of a degree, anticlockwise from three o'clock.
             // Starting at -60 and spanning 120 degrees gives an arc open to the left. Both arcs
             // share the centre (11, 3.5), with radii of 2.5 and 4, and the outer one just fits
             // below the top of the box.
             p.drawArc(QRectF(8.5, 1, 5, 5), -60 * 16, 120 * 16);
             p.drawArc(QRectF(7, -0.5, 8, 8), -60 * 16, 120 * 16);
         }},
        {"PROBE_PEL", [](QPainter &p) { probe(p, 6, 4, 2, 15.5, QColor(0xC8, 0x28, 0x28), 2); }},
        {"DATALOGGER-PLX", [](QPainter &p) { logger(p, QColor(0x7A, 0x4A, 0xA8), true); }},
        {"DATALOGGER", [](QPainter &p) { logger(p, QColor(0x4A, 0x5A, 0x6A), false); }},
        {"MESSFELD", field},
        {"MESSSTELLE", [](QPainter &p) { wellPoint(p, false); }},
        {"MESSSTELLECLOSE", [](QPainter &p) { wellPoint(p, true); }},
        {"MESSUNG", recording},
        {"VERZEICHNISSE", [](QPainter &p) { folder(p, true, false); }},
        {"VERZEICHNISSECLOSE", [](QPainter &p) { folder(p, false, false); }},
        {"VERZEICHNISSEEMPTY", [](QPainter &p) { folder(p, false, true); }},
    };
    return pictures;
}

QString pictureKey(const QString &aName) {
    // Converting to upper case first lets the suffix match in either spelling: "Messung_16x16"
    // becomes "MESSUNG". No other size suffix is removed.
    QString key = aName.toUpper();
    if (key.endsWith(QStringLiteral("_16X16")))
        key.chop(6);
    return key;
}

// ---- program icons, drawn in a 64-unit box ---------------------------------

// A glyph of the tool bars in one colour.
QPixmap tinted(const QPixmap &aPixmap, const QColor &aColor) {
    QPixmap out = aPixmap;
    QPainter p(&out);
    // SourceIn keeps the fill only where the pixmap already has opacity, in the same strength. The
    // glyph's shape and soft edges survive while its own colours are replaced. Painting on the
    // copy leaves the caller's pixmap as it was.
    p.setCompositionMode(QPainter::CompositionMode_SourceIn);
    p.fillRect(out.rect(), aColor);
    return out;
}

void tile(QPainter &p, const QColor &aColor) {
    // The gradient covers the full 64 units while the tile leaves a margin of 3 on each side, so
    // the extreme shades fall just outside it.
    QLinearGradient g(0, 0, 0, 64);
    g.setColorAt(0, aColor.lighter(135));
    g.setColorAt(1, aColor.darker(115));
    p.setPen(QPen(aColor.darker(150), 1.5));
    p.setBrush(g);
    p.drawRoundedRect(QRectF(3, 3, 58, 58), 12, 12);
}

// The suite's module pictures stacked into a probe: head, a module with a
// band, a rounded tail.
void moduleProbe(QPainter &p, const QRectF &aBox) {
    const QStringList parts{QStringLiteral("TOP_UPDATE"), QStringLiteral("MOD_UPDATE"),
                            QStringLiteral("MOD_TAIL_ROUND_UPDATE")};
    // Each part is a square one third of the box high, centred across it; the box's width matters
    // only for its middle. For the box (8, 6, 48, 54) the squares measure 18, start at x = 23 and
    // have their tops at 6, 24 and 42. A part without a picture leaves its place blank and the
    // others do not move up.
    const qreal h = aBox.height() / parts.size();
    for (int i = 0; i < parts.size(); ++i) {
        const QPixmap pic = ModulePicture(parts[i]);
        if (!pic.isNull())
            p.drawPixmap(QRectF(aBox.center().x() - h / 2, aBox.top() + i * h, h, h), pic, QRectF(pic.rect()));
    }
}

void glyph(QPainter &p, const QString &aBase, const QRectF &aBox, const QColor &aColor = Qt::white) {
    const int px = 96;
    // The colour group asked for here does not show, since tinted replaces it with aColor. The
    // glyph is made at a fixed 96 pixels and then fitted to the box.
    const QPixmap g = tinted(ToolIconPixmap(aBase, kIconGroupBlue, px), aColor);
    p.drawPixmap(aBox, g, QRectF(g.rect()));
}

void device(QPainter &p, const QString &aPicture, const QRectF &aBox) {
    // 128 is the largest size that DevicePicture keeps, so the program icons share one stored
    // picture per device. It is stretched to the box without keeping its proportions: a box of 34
    // by 44 makes the device look slimmer.
    const QPixmap d = DevicePicture(aPicture, 128);
    p.drawPixmap(aBox, d, QRectF(d.rect()));
}

void handheld(QPainter &p, const QRectF &aBox) {
    p.save();
    // Moving comes before scaling because aBox is in the caller's units; the other way round the
    // offset would be scaled too. The restore at the end gives the caller its own units back for
    // what it draws next.
    p.translate(aBox.topLeft());
    p.scale(aBox.width() / 24.0, aBox.height() / 24.0);
    p.setPen(QPen(Qt::white, 2));
    p.setBrush(QColor(0x20, 0x30, 0x40));
    p.drawRoundedRect(QRectF(6, 2, 12, 20), 2.5, 2.5);
    p.setBrush(QColor(0x9C, 0xD8, 0xF0));
    p.setPen(Qt::NoPen);
    p.drawRect(QRectF(8, 5, 8, 12));
    p.setBrush(Qt::white);
    p.drawEllipse(QPointF(12, 19.3), 1.1, 1.1);
    p.restore();
}

// Tile is the background colour; Draw then paints on the finished tile in 64-unit coordinates.
struct ProgramLook {
    QColor Tile;
    std::function<void(QPainter &)> Draw;
};

// Program names are looked up exactly as written, with no change of case. Within a Draw function
// the later call lies on top where the boxes overlap.
const std::map<QString, ProgramLook> &programLooks() {
    static const std::map<QString, ProgramLook> looks = {
        {"LimnoroNG.ManagerNG",
         {QColor(0x1E, 0x64, 0xC8),
          [](QPainter &p) {
              device(p, QStringLiteral("VERZEICHNISSE"), QRectF(8, 10, 40, 40));
              device(p, QStringLiteral("PROBE_KVL"), QRectF(30, 14, 34, 44));
          }}},
        {"LimnoroNG.Viewer.KDL",
         {QColor(0x18, 0x88, 0x90),
          [](QPainter &p) {
              glyph(p, QStringLiteral("graph"), QRectF(16, 10, 42, 42));
              device(p, QStringLiteral("PROBE_KVL"), QRectF(2, 12, 30, 44));
          }}},
        {"LimnoroNG.Viewer.MDL",
         {QColor(0x18, 0x70, 0x60),
          [](QPainter &p) {
              glyph(p, QStringLiteral("graph"), QRectF(18, 8, 42, 42));
              device(p, QStringLiteral("DATALOGGER"), QRectF(6, 26, 30, 30));
          }}},
        {"LimnoroNG.Probe", {QColor(0x1E, 0x5A, 0xA8), [](QPainter &p) { moduleProbe(p, QRectF(8, 6, 48, 54)); }}},
        {"LimnoroNG.Pellam",
         {QColor(0xB0, 0x30, 0x30), [](QPainter &p) { device(p, QStringLiteral("PROBE_PEL"), QRectF(8, 6, 48, 52)); }}},
        {"LimnoroNG.MultiV2",
         {QColor(0x2E, 0x8A, 0x3C),
          [](QPainter &p) { device(p, QStringLiteral("DATALOGGER"), QRectF(10, 10, 44, 44)); }}},
        {"LimnoroNG.DevManager",
         {QColor(0x50, 0x5A, 0x66),
          [](QPainter &p) {
              glyph(p, QStringLiteral("table"), QRectF(8, 10, 36, 36));
              // The two glyphs overlap between 28 and 44 across, and the second colour keeps them
              // apart.
              glyph(p, QStringLiteral("port"), QRectF(28, 28, 30, 30), QColor(0xF6, 0xCC, 0x5A));
          }}},
        {"LimnoroNG.Connect",
         {QColor(0xE0, 0x70, 0x10),
          [](QPainter &p) {
              glyph(p, QStringLiteral("connect"), QRectF(18, 12, 40, 40));
              device(p, QStringLiteral("PROBE_KVP"), QRectF(2, 14, 28, 40));
          }}},
        {"LimnoroNG.Calib",
         {QColor(0x6A, 0x40, 0x9A),
          [](QPainter &p) {
              moduleProbe(p, QRectF(0, 8, 36, 48));
              glyph(p, QStringLiteral("check-val"), QRectF(26, 14, 34, 34));
          }}},
        {"LimnoroNG.Android",
         {QColor(0x3A, 0x9A, 0x50),
          [](QPainter &p) {
              handheld(p, QRectF(4, 8, 40, 48));
              glyph(p, QStringLiteral("read"), QRectF(30, 26, 30, 30));
          }}},
    };
    return looks;
}

} // namespace

// The names come in the map's sorted order and in key form, so each can be passed straight to
// DevicePicture.
QStringList DevicePictureNames() {
    QStringList names;
    for (const auto &[name, draw] : devicePictures())
        names << name;
    return names;
}

QPixmap DevicePicture(const QString &aName, int aSize) {
    const QString key = pictureKey(aName);
    const auto it = devicePictures().find(key);
    // An unknown name gives a null pixmap and never reaches the cache. A size of 0 or less is
    // raised to 1 below.
    if (it == devicePictures().end())
        return QPixmap();
    const int size = std::max(1, aSize);
    // Drawn once per name and size: a tree of many nodes shows the same few
    // pictures on every node. Pictures (and their cache) belong to the GUI
    // thread; the usual sizes are kept, an odd large one is drawn each time.
    constexpr int kCachedUpTo = 128;
    static std::map<std::pair<QString, int>, QPixmap> cache;
    // The initialiser of a static runs only once, so the clean-up routine is registered on the
    // first drawing and not on each call.
    static const bool cleared = [] {
        // No picture may outlive the application it was made for.
        qAddPostRoutine([] { cache.clear(); });
        return true;
    }();
    (void)cleared;
    // The cache is keyed by the normalised name, so "Messung" and "MESSUNG_16X16" at the same size
    // share one entry, while 16 and 32 pixels are separate ones.
    if (size <= kCachedUpTo)
        if (const auto c = cache.find({key, size}); c != cache.end())
            return c->second;
    QPixmap pix(size, size);
    pix.fill(Qt::transparent);
    {
        // The inner block ends the painter before the pixmap is copied into the cache and
        // returned.
        QPainter p(&pix);
        p.setRenderHint(QPainter::Antialiasing);
        p.scale(size / 16.0, size / 16.0);
        it->second(p);
    }
    if (size <= kCachedUpTo)
        cache.emplace(std::make_pair(key, size), pix);
    return pix;
}

// Offers drawings made for 16 and 32 pixels, so neither size is scaled from the other. For an
// unknown name both pixmaps are null, QIcon ignores them and the icon stays empty.
QIcon DeviceIcon(const QString &aName) {
    QIcon icon;
    for (int size : {16, 32})
        icon.addPixmap(DevicePicture(aName, size));
    return icon;
}

namespace {

QColor groupColor(int aGroup) {
    switch (aGroup) {
    case kIconGroupOrange: return QColor(0xE8, 0x7A, 0x10);
    case kIconGroupGreen: return QColor(0x2E, 0x9A, 0x3C);
    // Blue also serves any group number without a case of its own.
    default: return QColor(0x1E, 0x64, 0xC8);
    }
}

// In the 24-unit box of the tool-bar glyphs: a handheld and the arrow of
// data coming from it.
QPixmap handheldGlyph(int aGroup, int aSize) {
    QPixmap pix(aSize, aSize);
    // A new pixmap has undefined content, so it must be cleared before the strokes are drawn.
    pix.fill(Qt::transparent);
    QPainter p(&pix);
    p.setRenderHint(QPainter::Antialiasing);
    p.scale(aSize / 24.0, aSize / 24.0);
    const QColor c = groupColor(aGroup);
    // Round caps let the shaft and the two arrow strokes, drawn as separate lines, meet cleanly at
    // the tip (21, 12). The pen scales with the picture: 2 pixels at size 24, 4 at size 48.
    p.setPen(QPen(c, 2, Qt::SolidLine, Qt::RoundCap, Qt::RoundJoin));
    p.setBrush(Qt::NoBrush);
    p.drawRoundedRect(QRectF(4, 3, 10, 18), 2, 2);
    p.drawLine(QPointF(7.5, 17.5), QPointF(10.5, 17.5));
    p.drawLine(QPointF(14, 12), QPointF(21, 12));
    p.drawLine(QPointF(21, 12), QPointF(18, 9));
    p.drawLine(QPointF(21, 12), QPointF(18, 15));
    return pix;
}

} // namespace

QIcon SuiteToolIcon(const QString &aBase, int aGroup) {
    // Every other name goes to the general tool icons; the comparison is case-sensitive.
    if (aBase != QLatin1String("handheld"))
        return ToolIcon(aBase, aGroup);
    // Asked again each time its action changes, on every tool bar: one
    // icon per colour group, drawn when shown.
    static std::map<int, QIcon> cache;
    static const bool cleared = [] {
        qAddPostRoutine([] { cache.clear(); });
        return true;
    }();
    (void)cleared;
    // The index operator inserts an empty icon for a group not seen before, which the null test
    // then fills; later calls find it ready. The drawing function holds aGroup by value because it
    // may run after this call has returned.
    QIcon &icon = cache[aGroup];
    if (icon.isNull())
        icon = LazyToolIcon([aGroup](int aSize, bool) { return handheldGlyph(aGroup, aSize); }, false);
    return icon;
}

QStringList ProgramIconNames() {
    QStringList names;
    for (const auto &[name, look] : programLooks())
        names << name;
    return names;
}

// An unknown program still gets an icon, a plain grey tile, unlike DevicePicture with its null
// pixmap. The result is not kept, so each call composes it anew.
QPixmap ProgramIconPixmap(const QString &aProgram, int aSize) {
    const int size = std::max(1, aSize);
    QPixmap pix(size, size);
    pix.fill(Qt::transparent);
    QPainter p(&pix);
    // Smooth transformation matters because the glyphs and devices are pixmaps of 96 and 128
    // pixels that are resized here; without it their edges would turn jagged.
    p.setRenderHints(QPainter::Antialiasing | QPainter::SmoothPixmapTransform);
    p.scale(size / 64.0, size / 64.0);
    const auto it = programLooks().find(aProgram);
    tile(p, it != programLooks().end() ? it->second.Tile : QColor(0x80, 0x80, 0x80));
    if (it != programLooks().end())
        it->second.Draw(p);
    return pix;
}
