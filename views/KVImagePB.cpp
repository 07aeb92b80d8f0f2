/*
 * Builds a device as a column of small widgets on a panel and paints its modules in code instead
 * of loading images. BuildDeviceImage chooses one of two layout functions; these work from top to
 * bottom, add elements through Box and Label, and return three y positions. A box stores just a
 * module name, which goes at paint time through ModuleBitmap to Draw, so it must be listed in
 * ModuleBitmapNames for anything to appear. The panel's direct children are the shared state: a
 * name found there is skipped.
 */
#include "views/KVImagePB.h"

#include "base/KVDecl_MDLV2.h"
#include "base/KVLocalization.h"
#include "device/KVTarget.h"

#include <QFontMetrics>
#include <QLabel>
#include <QLinearGradient>
#include <QPainter>
#include <QPainterPath>
#include <QRegularExpression>

#include <map>

namespace {

constexpr int kStdWidth = 24;
constexpr int kPdlWidth = 125;
const QColor kSilver(0xC0, 0xC0, 0xC0);

// Selects the smaller side inset in Draw and the wide format in ModuleBitmap. MOD_KVM50 is wide
// too but does not match here, so ModuleBitmap adds it by name.
bool IsPdl(const QString &n) { return n.endsWith(QLatin1String("_PDL")) || n == QLatin1String("PDL_LOG"); }

// Metal body of a module with an optional band and a detail by kind.
QPixmap Draw(const QString &n, int w, int h) {
    QPixmap pm(w, h);
    pm.fill(Qt::transparent);
    QPainter p(&pm);
    p.setRenderHint(QPainter::Antialiasing);
    QLinearGradient metal(0, 0, w, 0);
    metal.setColorAt(0, QColor(0x70, 0x70, 0x70));
    metal.setColorAt(0.45, QColor(0xF0, 0xF0, 0xF0));
    metal.setColorAt(1, QColor(0x60, 0x60, 0x60));
    // Leaves transparent margins at the sides: a 24-pixel module gets a body of 24 - 2 * 3 = 18
    // pixels, a 125-pixel one with inset 2 a body of 121.
    const int inset = IsPdl(n) ? 2 : 3;
    QRectF body(inset, 0, w - 2 * inset, h);
    if (n.startsWith(QLatin1String("MOD_SEP"))) {
        // MOD_SEPNONE also begins with MOD_SEP, so it is told apart here. Filled with metal, it
        // lets two modules run into each other; otherwise a dark joint shows.
        p.fillRect(body, n.startsWith(QLatin1String("MOD_SEPNONE")) ? QBrush(metal) : QBrush(QColor(0x30, 0x30, 0x30)));
        return pm;
    }
    if (n == QLatin1String("MOD_CABLE")) {
        p.setPen(QPen(QColor(0x20, 0x20, 0x20), 3));
        QPainterPath cable(QPointF(w / 2.0, 0));
        cable.cubicTo(w * 0.1, h * 0.3, w * 0.9, h * 0.5, w / 2.0, h * 0.75);
        p.drawPath(cable);
        p.fillRect(QRectF(inset, h * 0.75, w - 2 * inset, h * 0.25), metal);
        return pm;
    }
    if (n.contains(QLatin1String("TAIL"))) {
        QPainterPath tail;
        // The rounded rectangle begins a full height above the pixmap, so its upper corners fall
        // outside and just the lower end looks round. With h = 16 it runs from -16 to 15, with
        // corner radii of 9 across and 15 down for an 18-pixel body.
        if (n.contains(QLatin1String("ROUND")))
            tail.addRoundedRect(QRectF(body.left(), -h, body.width(), 2 * h - 1), body.width() / 2, h - 1);
        else
            tail.addRect(QRectF(body.left(), 0, body.width(), h - 1));
        p.setClipRect(QRectF(0, 0, w, h));
        p.fillPath(tail, metal);
        p.setPen(QColor(0x40, 0x40, 0x40));
        p.drawPath(tail);
        return pm;
    }
    p.fillRect(body, metal);
    p.setPen(QColor(0x40, 0x40, 0x40));
    // One pixel smaller than the fill, because the outline of a rectangle lies on its far edges:
    // at full height the bottom line would land on y = h, outside the pixmap.
    p.drawRect(body.adjusted(0, 0, -1, -1));
    if (n == QLatin1String("MOD_48") || n == QLatin1String("MOD_64") || n == QLatin1String("PDL_LOG"))
        p.fillRect(QRectF(body.left(), h * 0.4, body.width(), h * 0.2), QColor(0x20, 0x60, 0xC0));
    else if (n == QLatin1String("MOD_CND"))
        for (int i = 0; i < 3; ++i)
            p.fillRect(QRectF(w * 0.3, h * (0.2 + 0.25 * i), w * 0.4, h * 0.12), QColor(0xE0, 0xB0, 0x20));
    else if (n == QLatin1String("MOD_PHV"))
        p.drawEllipse(QRectF(w * 0.3, h * 0.25, w * 0.4, h * 0.5));
    else if (n == QLatin1String("MOD_KVM18") || n == QLatin1String("MOD_KVM40") || n == QLatin1String("MOD_KVM50"))
        p.fillRect(QRectF(body.left(), h * 0.7, body.width(), h * 0.15), QColor(0x20, 0x80, 0x20));
    else if (n == QLatin1String("MOD_PRS"))
        p.fillRect(QRectF(body.left(), h * 0.8, body.width(), h * 0.1), QColor(0x30, 0x30, 0x30));
    else if (n == QLatin1String("MOD_BATT_PDL"))
        p.fillRect(QRectF(w * 0.1, h * 0.3, w * 0.2, h * 0.4), QColor(0x20, 0x80, 0x20));
    else if (n == QLatin1String("BUS_TOP") || n == QLatin1String("BUS_TAIL"))
        p.fillRect(QRectF(w * 0.35, n == QLatin1String("BUS_TOP") ? 0 : h * 0.6, w * 0.3, h * 0.4),
                   QColor(0x20, 0x20, 0x20));
    return pm;
}

// Adds one element unless its name is taken on the panel.
template <class W> W *Add(QWidget *panel, const QString &name, int x, int y, int w, int h) {
    // A child waiting for deleteLater still counts. To show a different device the old elements
    // must really be gone first, or they keep their place and content.
    if (panel->findChild<QWidget *>(name, Qt::FindDirectChildrenOnly))
        return nullptr;
    auto *e = new W(panel);
    e->setObjectName(name);
    e->setGeometry(x, y, w, h);
    return e;
}

void Box(QWidget *panel, const QString &name, int x, int y, int w, int h, const QString &what) {
    if (auto *b = Add<TKVPaintBoxPB>(panel, name, x, y, w, h)) {
        b->What = what;
        b->show();
    }
}

constexpr double kLabelPoints = 8, kMinLabelPoints = 6;

// Room left between a label's text and what stands right of it (the picture
// beside a type label).
constexpr int kLabelGap = 2;

// Checks words and height apart, as word wrap breaks at spaces and a single long word would run
// out at the side. In a 40-pixel label a word may take 38 pixels. The tall test rectangle leaves
// the text room to wrap before its height is compared with h.
bool Fits(const QFontMetrics &fm, const QString &text, int w, int h) {
    for (const QString &word : text.split(QRegularExpression(QStringLiteral("\\s+")), Qt::SkipEmptyParts))
        if (fm.horizontalAdvance(word) > w - kLabelGap)
            return false;
    return fm.boundingRect(QRect(0, 0, w, 10 * h), Qt::TextWordWrap, text).height() <= h;
}

void Label(QWidget *panel, const QString &name, int x, int y, int w, int h, const QString &text, bool grey = false) {
    if (auto *l = Add<QLabel>(panel, name, x, y, w, h)) {
        l->setTextFormat(Qt::PlainText);
        l->setWordWrap(true);
        l->setAlignment(Qt::AlignLeft | Qt::AlignTop);
        l->setAutoFillBackground(true);
        QPalette p = l->palette();
        p.setColor(QPalette::Window, kSilver);
        p.setColor(QPalette::WindowText, grey ? QColor(0x80, 0x80, 0x80) : Qt::black);
        l->setPalette(p);
        // Set smaller where the text would be cut ("Datenlogger" in 64
        // pixels, a long serial number beside the picture): every word in
        // the label's width, every line in its height.
        QFont f = l->font();
        f.setPointSizeF(kLabelPoints);
        // Tries 8, 7.5, 7 and 6.5 points and settles at 6 without a further test, so a very long
        // text can still be cut. Half steps are exact in binary, which makes the comparison with
        // the minimum reliable.
        while (f.pointSizeF() > kMinLabelPoints && !Fits(QFontMetrics(f), text, w, h))
            f.setPointSizeF(f.pointSizeF() - 0.5);
        l->setFont(f);
        l->setText(text);
        l->show();
    }
}

// An alias replaces the whole text. Otherwise the range follows on a second line, and the PDL
// layout adds the slot number counted from one: slot 2 is shown as 3.
QString SensorName(const TSensor &s, int i, bool pdl) {
    if (!s.READ.ALIAS.sAlias.isEmpty())
        return s.READ.ALIAS.sAlias;
    return SensorIDToName(s.iSensorID) + (pdl ? QStringLiteral(" ") + QString::number(i + 1) : QString()) +
           QStringLiteral("\r\n") + s.GetBaseRangeStr();
}

QString TypeText(int typeID, int serial) {
    return TypeIDToModelCode(typeID) + QStringLiteral(" #") + QString::number(serial);
}

QString LoggerName(int typeID) {
    return typeID == 6 ? QStringLiteral("Interface")
                       : LangText(QStringLiteral("Datenlogger"), QStringLiteral("Data logger"));
}

// Later positions hang on batt: with y0 = 0 and the cable top it is 44, which puts the logger at
// 72 and the sensors at 120 for types 1, 3 and 6. Type labels fill the 40 pixels left of the
// boxes; names start 8 pixels right of them.
void Standard(QWidget *panel, const TKVTarget &t, int x0, int y0, bool typeLabels, bool version, int &batt, int &log,
              int &sen) {
    const int bx = x0 + 40, lx = x0 + 72;
    const bool durvik = t.IsDurvik();
    const int topH = durvik ? 32 : 44;
    Box(panel, QStringLiteral("PAINTBOX_TOP"), bx, y0, kStdWidth, topH,
        durvik ? QStringLiteral("BUS_TOP") : QStringLiteral("MOD_CABLE"));
    batt = y0 + topH;
    const int type = t.MAIN.iTypeID;
    int y = batt;
    int lastType = 0;
    auto sensorType = [&](const TSensor &s, const QString &name, int top) {
        if (typeLabels)
            Label(panel, name, x0, top, 40, 30, TypeText(s.iTypeID, s.iSerialID));
    };
    if (type == 1 || type == 3 || type == 6) {
        Box(panel, QStringLiteral("PAINTBOX_BATT"), bx, batt, kStdWidth, 28, QStringLiteral("MOD_32"));
        // Lies on the lowest four pixels of the battery box (24 to 28) and is visible because it
        // is created after it; the logger then follows without a gap.
        Box(panel, QStringLiteral("PAINTBOX_SEP_BATT"), bx, batt + 24, kStdWidth, 4, QStringLiteral("MOD_SEP"));
        log = batt + 28;
        Box(panel, QStringLiteral("PAINTBOX_DL"), bx, log, kStdWidth, 44, QStringLiteral("MOD_48"));
        Label(panel, QStringLiteral("TYPE_DL"), x0, log, 40, 30, TypeText(type, t.MAIN.iSerialID));
        Box(panel, QStringLiteral("PAINTBOX_SEP_DL"), bx, batt + 72, kStdWidth, 4, QStringLiteral("MOD_SEP"));
        sen = batt + 76;
        for (int i = 0; i < t.iNumOfSen; ++i) {
            const TSensor *s = t.Sen(i);
            if (!s)
                continue;
            // A slot takes 28 pixels of module and 4 of separator. The position comes from i, so
            // an empty slot leaves a hole: sensor 2 sits at sen + 64 regardless.
            const int top = sen + 32 * i;
            QString what;
            bool withType = true;
            // The sensor ID chooses the kind of picture, and for some IDs the module type refines
            // it: ID 208 becomes MOD_KVM40 with type 30 and a plain MOD_32 otherwise. Plain MOD_32
            // modules get no type label.
            switch (s->iSensorID) {
            case 16:
            case 17:
            case 32:
                what = s->iTypeID == 20 || s->iTypeID == 21 ? QStringLiteral("MOD_KVM18") : QStringLiteral("MOD_PRS");
                break;
            case 208:
                what = s->iTypeID == 30 ? QStringLiteral("MOD_KVM40") : QStringLiteral("MOD_32");
                withType = s->iTypeID == 30;
                break;
            case 64: what = QStringLiteral("MOD_CND"); break;
            case 80:
            case 96: what = QStringLiteral("MOD_PHV"); break;
            default:
                what = QStringLiteral("MOD_32");
                withType = false;
                break;
            }
            Box(panel, QStringLiteral("PAINTBOX_SEN_%1").arg(i), bx, top, kStdWidth, 28, what);
            if (withType)
                sensorType(*s, QStringLiteral("TYPE_SEN_%1").arg(i), top);
            Label(panel, QStringLiteral("NAME_SEN_%1").arg(i), lx, top, 100, 28, SensorName(*s, i, false));
            // Two neighbouring sensors with the same type and serial number sit in one module, so
            // the joint between them is drawn as metal. With no next sensor the dark separator is
            // used.
            const TSensor *next = t.Sen(i + 1);
            const bool sameModule = next && next->iTypeID == s->iTypeID && next->iSerialID == s->iSerialID;
            Box(panel, QStringLiteral("PAINTBOX_SEP_SEN_%1").arg(i), bx, top + 28, kStdWidth, 4,
                sameModule ? QStringLiteral("MOD_SEPNONE") : QStringLiteral("MOD_SEP"));
            y = top + 32;
            lastType = s->iTypeID;
        }
        if (t.iNumOfSen == 0)
            y = sen;
        const QString tail = durvik                             ? QStringLiteral("BUS_TAIL")
                             : lastType >= 20 && lastType <= 31 ? QStringLiteral("MOD_TAIL_RECT")
                                                                : QStringLiteral("MOD_TAIL_ROUND");
        Box(panel, QStringLiteral("PAINTBOX_TAIL"), bx, y, kStdWidth, durvik ? 32 : 16, tail);
    } else if (type == 8 || type == 9) {
        // These types look like one piece: the joints are MOD_SEPNONE, the type label stands
        // beside the battery, and the sensors get no type labels.
        Box(panel, QStringLiteral("PAINTBOX_BATT"), bx, batt, kStdWidth, 28, QStringLiteral("MOD_32"));
        Label(panel, QStringLiteral("TYPE_DL"), x0, batt, 40, 30, TypeText(type, t.MAIN.iSerialID));
        Box(panel, QStringLiteral("PAINTBOX_SEP_BATT"), bx, batt + 28, kStdWidth, 4, QStringLiteral("MOD_SEPNONE"));
        log = batt + 32;
        Box(panel, QStringLiteral("PAINTBOX_DL"), bx, log, kStdWidth, 60, QStringLiteral("MOD_64"));
        Box(panel, QStringLiteral("PAINTBOX_SEP_DL"), bx, batt + 92, kStdWidth, 4, QStringLiteral("MOD_SEPNONE"));
        sen = batt + 96;
        y = sen;
        for (int i = 0; i < t.iNumOfSen; ++i) {
            const TSensor *s = t.Sen(i);
            if (!s)
                continue;
            const int top = sen + 32 * i;
            Box(panel, QStringLiteral("PAINTBOX_SEN_%1").arg(i), bx, top, kStdWidth, 28,
                i == t.iNumOfSen - 1 ? QStringLiteral("MOD_PRS") : QStringLiteral("MOD_32"));
            Label(panel, QStringLiteral("NAME_SEN_%1").arg(i), lx, top, 100, 28, SensorName(*s, i, false));
            Box(panel, QStringLiteral("PAINTBOX_SEP_SEN_%1").arg(i), bx, top + 28, kStdWidth, 4,
                QStringLiteral("MOD_SEPNONE"));
            y = top + 32;
        }
        Box(panel, QStringLiteral("PAINTBOX_TAIL"), bx, y, kStdWidth, 16, QStringLiteral("MOD_TAIL_ROUND"));
    } else {
        // For other types the picture ends with the top piece. The three results are still set, so
        // the caller gets defined positions.
        log = sen = batt;
        return;
    }
    Label(panel, QStringLiteral("NAME_BATT"), lx, batt, 64, 28,
          LangText(QStringLiteral("Batterie"), QStringLiteral("Battery")));
    Label(panel, QStringLiteral("NAME_DL"), lx, log, 64, 28, LoggerName(type));
    // The version label begins 13 pixels inside the 28-pixel name label and is created after it,
    // so its filled background covers the lower part. A version of 2050 reads V2.050.
    if (version)
        Label(panel, QStringLiteral("VERSION_DL"), lx, log + 13, 64, 16,
              QString::asprintf("V%4.3f", t.MAIN.iVersion / 1000.0), true);
}

// No top piece is drawn here: the space above the battery holds the type label, which ends exactly
// where the battery begins (24 + 20 = 44). The fixed offsets from y0 depend on the box heights, so
// change them together.
void Pdl(QWidget *panel, const TKVTarget &t, int x0, int y0, bool typeLabels, bool version, int &batt, int &log,
         int &sen) {
    const int bx = x0 + 40, lx = x0 + 172;
    batt = y0 + 44;
    Box(panel, QStringLiteral("PAINTBOX_BATT"), bx, batt, kPdlWidth, 28, QStringLiteral("MOD_BATT_PDL"));
    Box(panel, QStringLiteral("PAINTBOX_SEP_BATT"), bx, y0 + 68, kPdlWidth, 4, QStringLiteral("MOD_SEPNONE_PDL"));
    log = y0 + 72;
    Box(panel, QStringLiteral("PAINTBOX_DL"), bx, log, kPdlWidth, 44, QStringLiteral("PDL_LOG"));
    Label(panel, QStringLiteral("TYPE_DL"), bx, batt - 20, kPdlWidth, 20, TypeText(t.MAIN.iTypeID, t.MAIN.iSerialID));
    Box(panel, QStringLiteral("PAINTBOX_SEP_DL"), bx, y0 + 116, kPdlWidth, 4, QStringLiteral("MOD_SEPNONE_PDL"));
    sen = y0 + 120;
    int y = sen, ai = 0;
    for (int i = 0; i < t.iNumOfSen; ++i) {
        const TSensor *s = t.Sen(i);
        // Slots for which IsAI is false are left out but keep their 32 pixels, as top depends on
        // i.
        if (!s || !s->IsAI())
            continue;
        const int top = sen + 32 * i;
        Box(panel, QStringLiteral("PAINTBOX_SEN_%1").arg(i), bx, top, kPdlWidth, 28, QStringLiteral("MOD_KVM50"));
        if (typeLabels)
            Label(panel, QStringLiteral("TYPE_SEN_%1").arg(i), x0, top, 40, 30,
                  ai % 2 == 0 ? TypeText(s->iTypeID, s->iSerialID) : QString()); // one module carries two inputs
        // Counts drawn inputs, not slots, so skipped slots do not disturb the pairs: with inputs
        // in slots 0, 1, 3 and 4 the labels with text are at 0 and 3.
        ++ai;
        Label(panel, QStringLiteral("NAME_SEN_%1").arg(i), lx, top, 110, 28, SensorName(*s, i, true));
        Box(panel, QStringLiteral("PAINTBOX_SEP_SEN_%1").arg(i), bx, top + 28, kPdlWidth, 4,
            QStringLiteral("MOD_SEPNONE_PDL"));
        y = top + 32;
    }
    Box(panel, QStringLiteral("PAINTBOX_TAIL"), bx, y, kPdlWidth, 16, QStringLiteral("MOD_TAIL_PDL"));
    Label(panel, QStringLiteral("NAME_BATT"), lx, batt, 64, 28, QString());
    Label(panel, QStringLiteral("NAME_DL"), lx, log, 64, 28,
          LangText(QStringLiteral("Datenlogger"), QStringLiteral("Data logger")));
    if (version)
        Label(panel, QStringLiteral("VERSION_DL"), lx, log + 13, 64, 16,
              QString::asprintf("V%4.3f", t.MAIN.iVersion / 1000.0), true);
}

} // namespace

TKVPaintBoxPB::TKVPaintBoxPB(QWidget *parent) : QWidget(parent) {}

// The box's height selects the size; the width follows from the name. Nothing is cached, so the
// module is drawn afresh on each paint, and an unknown What yields a null pixmap that paints
// nothing.
void TKVPaintBoxPB::paintEvent(QPaintEvent *) {
    QPainter p(this);
    p.drawPixmap(0, 0, KVImagePB::ModuleBitmap(What, height()));
}

namespace KVImagePB {

QStringList ModuleBitmapNames() {
    return {"BUS_TOP",      "MOD_CABLE",       "MOD_32",    "MOD_SEP",       "MOD_SEPNONE",
            "MOD_48",       "MOD_64",          "MOD_KVM18", "MOD_PRS",       "MOD_KVM40",
            "MOD_CND",      "MOD_PHV",         "BUS_TAIL",  "MOD_TAIL_RECT", "MOD_TAIL_ROUND",
            "MOD_BATT_PDL", "MOD_SEPNONE_PDL", "PDL_LOG",   "MOD_KVM50",     "MOD_TAIL_PDL"};
}

QPixmap ModuleBitmap(const QString &aName, int aHeight) {
    if (!ModuleBitmapNames().contains(aName) || aHeight <= 0)
        return QPixmap();
    return Draw(aName, IsPdl(aName) || aName == QLatin1String("MOD_KVM50") ? kPdlWidth : kStdWidth, aHeight);
}

void BuildDeviceImage(QWidget *aPanel, const TKVTarget &aTarget, int x0, int y0, bool aTypeLabels, bool aShowVersion,
                      int &aBatteryTop, int &aLoggerTop, int &aSensorTop) {
    if (aTarget.IsPlexa())
        Pdl(aPanel, aTarget, x0, y0, aTypeLabels, aShowVersion, aBatteryTop, aLoggerTop, aSensorTop);
    else
        Standard(aPanel, aTarget, x0, y0, aTypeLabels, aShowVersion, aBatteryTop, aLoggerTop, aSensorTop);
}

} // namespace KVImagePB
