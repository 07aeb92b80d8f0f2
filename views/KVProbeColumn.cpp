/*
 * Works in two steps: the layout functions turn a device's type and sensors into plain picture and
 * label records, and the placing function turns those records into labels on a page. The layout
 * step creates no widgets, so a caller can use its positions without drawing anything. Vertical
 * positions are multiples of the picture step counted from the origin. The object names written
 * into the records are the keys by which pages find the labels again, for instance to replace a
 * sensor's name, so a name changed here must change there too.
 */
#include "views/KVProbeColumn.h"

#include "base/KVDecl_MDLV2.h"
#include "base/KVLocalization.h"
#include "device/KVTarget.h"
#include "views/KVModulePictures.h"

#include <QFontMetrics>
#include <QLabel>
#include <QRegularExpression>
#include <QWidget>

namespace {

// Both offsets count from the column's origin: with x0 = 10 the pictures start at 50 and the names
// at 106, while the type labels stand at 10 itself.
constexpr int kImageOffset = 40; // pictures right of the type labels
constexpr int kNameOffset = 96;  // names right of the pictures
constexpr int kTypeWidth = 40;
constexpr int kVersionBelowLogger = 15;
// Device types drawn with a battery, a logger module and sensor modules.
constexpr uint8_t kTypeKVL10 = 1, kTypeKVL30 = 3, kTypeKVI00 = 6, kTypeKVP00 = 8, kTypeKVP09 = 9;
constexpr uint8_t kTypeInterface = kTypeKVI00;

bool IsPressureId(uint8_t id) { return id == 16 || id == 17 || id == 32; }

// An empty result means that the sensor has no picture of its own. LayoutProbeColumn then leaves
// the running top where it is, so the next sensor's picture closes the gap.
QString SensorImage(const TSensor &s) {
    if (IsPressureId(s.iSensorID))
        return (s.iTypeID == 20 || s.iTypeID == 21) ? QStringLiteral("MOD_UPDATE") : QStringLiteral("MOD_SEP");
    switch (s.iSensorID) {
    case 48:
    case 208: return QStringLiteral("MOD_SEP");
    case 64: return QStringLiteral("MOD_CND_WTW_UPDATE");
    case 80:
    case 96: return QStringLiteral("MOD_PHV_UPDATE");
    default: return QString();
    }
}

// Sensors 48 and 208 get a type label only in a module of type 30, although both always have a
// picture; for the other IDs listed the sensor ID alone decides.
bool HasTypeLabel(const TSensor &s) {
    switch (s.iSensorID) {
    case 16:
    case 17:
    case 32:
    case 64:
    case 80:
    case 96: return true;
    case 48:
    case 208: return s.iTypeID == 30;
    default: return false;
    }
}

QString ModelAndSerial(int aTypeID, int aSerial) {
    return TypeIDToModelCode(aTypeID) + QStringLiteral(" #") + QString::number(aSerial);
}

// An alias replaces both lines, the sensor's name and its range. The line break is CR LF here and
// becomes a plain newline in PlaceProbeColumn.
QString SensorName(const TSensor &s) {
    if (s.IsAlias())
        return s.READ.ALIAS.sAlias;
    return SensorIDToName(s.iSensorID) + QStringLiteral("\r\n") + s.GetBaseRangeStr();
}

constexpr double kMinLabelPoints = 6;

// Every word of aText within the width, every line within the height.
bool Fits(const QFontMetrics &fm, const QString &aText, int w, int h) {
    // Word wrapping does not break inside a word, so a single long word has to be measured by
    // itself; the height test below would not notice it sticking out sideways.
    for (const QString &word : aText.split(QRegularExpression(QStringLiteral("\\s+")), Qt::SkipEmptyParts))
        if (fm.horizontalAdvance(word) > w)
            return false;
    // The rectangle offered is ten times the label's height, so that the height coming back is
    // what the wrapped text needs and can be compared with h.
    return fm.boundingRect(QRect(0, 0, w, 10 * h), Qt::TextWordWrap, aText).height() <= h;
}

} // namespace

// Fills the fixed upper part first, then walks the sensors with a running top, and closes with the
// tail below the last picture. A type known to neither drawing in the Viewer style gets just the
// two head pictures; the ProbePage style draws any type the standard way.
TKVProbeColumn LayoutProbeColumn(const TKVTarget &aTarget, int x0, int y0, TKVColumnStyle aStyle, bool aShowVersion) {
    const bool probePage = aStyle == TKVColumnStyle::ProbePage;
    const int imageLeft = x0 + kImageOffset;
    const int nameLeft = x0 + kNameOffset;
    const int labelHeight = probePage ? 32 : 28;
    const int labelDown = probePage ? 0 : 2;
    const int unitNameWidth = probePage ? 80 : 64;
    const int sensorNameWidth = 100;
    const int typeHeight = probePage ? 32 : 30;

    TKVProbeColumn c;
    auto image = [&](const QString &name, const QString &picture, int top) {
        c.Images.push_back({name, picture, imageLeft, top});
    };
    auto label = [&](const QString &name, const QString &text, int left, int top, int w, int h, bool grey = false) {
        c.Labels.push_back({name, text, left, top, w, h, grey});
    };

    const bool durvik = aTarget.IsDurvik();
    image(probePage ? QStringLiteral("IMAGE_TOP_1") : QStringLiteral("IMAGE_TOP1"), QStringLiteral("CABLE"), y0);
    image(probePage ? (durvik ? QStringLiteral("IMAGE_TOP1") : QStringLiteral("IMAGE_TOP_2"))
                    : QStringLiteral("IMAGE_TOP2"),
          durvik ? QStringLiteral("BUS_TOP") : QStringLiteral("TOP_UPDATE"), y0 + kColumnStep);
    // With y0 = 10 the battery comes to 106, the logger to 154 and the first sensor to 250,
    // because the logger takes two steps. Bottom is provisional: it stays below the two head
    // pictures when the type has no drawing.
    c.BatteryTop = y0 + 2 * kColumnStep;
    c.LoggerTop = y0 + 3 * kColumnStep;
    c.SensorTop = y0 + 5 * kColumnStep;
    c.Bottom = y0 + 2 * kColumnStep;

    const uint8_t type = aTarget.MAIN.iTypeID;
    const bool banded = !probePage && (type == kTypeKVP00 || type == kTypeKVP09);
    const bool standard = probePage || type == kTypeKVL10 || type == kTypeKVL30 || type == kTypeKVI00;
    if (!banded && !standard)
        return c;

    const QString roundTail =
        probePage ? QStringLiteral("MOD_TAIL_ROUND_WC_UPDATE") : QStringLiteral("MOD_TAIL_ROUND_UPDATE");
    const QString typeText = ModelAndSerial(type, aTarget.MAIN.iSerialID);
    QString tail = roundTail;
    int top = c.SensorTop;
    if (standard) {
        image(QStringLiteral("IMAGE_BATT"), QStringLiteral("MOD_SEP"), c.BatteryTop);
        image(QStringLiteral("IMAGE_DL_1"), QStringLiteral("MOD_UPDATE"), c.LoggerTop);
        label(QStringLiteral("TYPE_DL"), typeText, x0, c.LoggerTop + 2, kTypeWidth, typeHeight);
        image(QStringLiteral("IMAGE_DL_2"), QStringLiteral("MOD_SEP"), c.LoggerTop + kColumnStep);
        const TSensor *last = nullptr;
        // The loop ends at the device's sensor count or at the size of SensorImageTop, whichever
        // is smaller, so the index stays inside the array for any count.
        for (int i = 0; i < aTarget.iNumOfSen && i < int(c.SensorImageTop.size()); ++i) {
            const TSensor *s = aTarget.Sen(i);
            if (!s)
                continue;
            const QString picture = SensorImage(*s);
            if (!picture.isEmpty()) {
                image(QStringLiteral("IMAGE_SEN_%1").arg(i), picture, top);
                c.SensorImageTop[size_t(i)] = top;
                if (HasTypeLabel(*s))
                    label(QStringLiteral("TYPE_SEN_%1").arg(i), ModelAndSerial(s->iTypeID, s->iSerialID), x0,
                          top + labelDown, kTypeWidth, typeHeight);
                // Pictures move down only when one was drawn, while names stand at their index. If
                // sensor 0 has no picture, sensor 1's picture is at SensorTop but its name 48
                // pixels lower.
                top += kColumnStep;
            }
            label(QStringLiteral("NAME_SEN_%1").arg(i), SensorName(*s), nameLeft,
                  c.SensorTop + kColumnStep * i + labelDown, sensorNameWidth, labelHeight);
            last = s;
        }
        // The last sensor present decides the shape of the end, whether or not it has a picture: a
        // module type from 20 to 31 gives the rectangular tail, as does a Durvik device without
        // regard to its sensors.
        if (durvik || (last && last->iTypeID >= 20 && last->iTypeID <= 31))
            tail = QStringLiteral("MOD_TAIL_RECT_UPDATE");
    } else {
        // Banded devices carry the type label at the battery instead of the logger, and each
        // sensor present gets the same picture, so names can follow the running top here.
        image(QStringLiteral("IMAGE_BATT"), QStringLiteral("MOD_UPDATE"), c.BatteryTop);
        label(QStringLiteral("TYPE_DL"), typeText, x0, c.BatteryTop + labelDown, kTypeWidth, typeHeight);
        image(QStringLiteral("IMAGE_DL_1"), QStringLiteral("MOD_UPDATE"), c.LoggerTop);
        image(QStringLiteral("IMAGE_DL_2"), QStringLiteral("MOD_UPDATE"), c.LoggerTop + kColumnStep);
        for (int i = 0; i < aTarget.iNumOfSen && i < int(c.SensorImageTop.size()); ++i) {
            const TSensor *s = aTarget.Sen(i);
            if (!s)
                continue;
            image(QStringLiteral("IMAGE_SEN_%1").arg(i), QStringLiteral("MOD_UPDATE"), top);
            c.SensorImageTop[size_t(i)] = top;
            label(QStringLiteral("NAME_SEN_%1").arg(i), SensorName(*s), nameLeft, top + labelDown, sensorNameWidth,
                  labelHeight);
            top += kColumnStep;
        }
    }
    image(QStringLiteral("IMAGE_TAIL"), tail, top);
    c.Bottom = top + kColumnStep;

    label(QStringLiteral("NAME_BATT"), LangText("Batterie", "Battery"), nameLeft, c.BatteryTop + labelDown,
          unitNameWidth, labelHeight);
    label(QStringLiteral("NAME_DL"),
          type == kTypeInterface ? QStringLiteral("Interface") : LangText("Datenlogger", "Data logger"), nameLeft,
          c.LoggerTop + labelDown, unitNameWidth, labelHeight);
    if (aShowVersion)
        label(QStringLiteral("VERSION_DL"), QString::asprintf("V%4.3f", aTarget.MAIN.iVersion / 1000.0), nameLeft,
              c.LoggerTop + kVersionBelowLogger, unitNameWidth, labelHeight, true);
    return c;
}

// The three logger pictures of 24 pixels fill the 72 pixels above the sensors. Rows are fixed by
// sensor index, so a sensor that is missing or is no analog input leaves its place empty instead
// of pulling the next one up.
TKVProbeColumn LayoutPlexaColumn(const TKVTarget &aTarget, int x0, int y0) {
    constexpr int kPlexaNameOffset = 144;
    constexpr int kPlexaSensorTop = 72; // below the three logger pictures
    constexpr int kVersionBelowName = 15;
    const int imageLeft = x0 + kImageOffset;
    const int nameLeft = x0 + kPlexaNameOffset;
    TKVProbeColumn c;
    auto image = [&](const QString &name, const QString &picture, int top) {
        c.Images.push_back({name, picture, imageLeft, top});
    };
    auto label = [&](const QString &name, const QString &text, int left, int top, int w, bool grey = false) {
        c.Labels.push_back({name, text, left, top, w, 32, grey});
    };
    image(QStringLiteral("IMAGE_PDL_LOGGER_1"), QStringLiteral("PDL_MOD"), y0);
    image(QStringLiteral("IMAGE_PDL_LOGGER_2"), QStringLiteral("PDL_LOG"), y0 + kPlexaPictureHeight);
    image(QStringLiteral("IMAGE_PDL_LOGGER_3"), QStringLiteral("PDL_MOD"), y0 + 2 * kPlexaPictureHeight);
    c.LoggerTop = y0;
    c.SensorTop = y0 + kPlexaSensorTop;
    c.Bottom = c.SensorTop;
    label(QStringLiteral("TYPE_DL"), ModelAndSerial(aTarget.MAIN.iTypeID, aTarget.MAIN.iSerialID), x0, y0, kTypeWidth);
    label(QStringLiteral("NAME_DL"), LangText("Datenlogger", "Data logger"), nameLeft, y0, 80);
    label(QStringLiteral("VERSION_DL"), QString::asprintf("V%4.3f", aTarget.MAIN.iVersion / 1000.0), nameLeft,
          y0 + kVersionBelowName, 80, true);
    for (int i = 0; i < aTarget.iNumOfSen && i < int(c.SensorImageTop.size()); ++i) {
        const TSensor *s = aTarget.Sen(i);
        if (!s)
            continue;
        const int top = c.SensorTop + kColumnStep * i;
        if (s->IsAI()) {
            image(QStringLiteral("IMAGE_PDL_SENA_%1").arg(i), QStringLiteral("PDL_MOD"), top);
            image(QStringLiteral("IMAGE_PDL_SENB_%1").arg(i), QStringLiteral("PDL_MOD"), top + kPlexaPictureHeight);
            c.SensorImageTop[size_t(i)] = top;
        }
        label(QStringLiteral("NAME_SEN_%1").arg(i), SensorName(*s), nameLeft, top, 100);
        c.Bottom = top + kColumnStep;
    }
    return c;
}

// An element whose name already exists directly on the parent keeps its old text and place. To
// draw a changed column the old labels must be deleted first, as the probe page does before it
// builds anew.
void PlaceProbeColumn(QWidget *aParent, const TKVProbeColumn &aColumn, const QString &aFontFamily, int aPointSize) {
    for (const TKVColumnImage &img : aColumn.Images) {
        if (aParent->findChild<QWidget *>(img.Name, Qt::FindDirectChildrenOnly))
            continue;
        auto *l = new QLabel(aParent);
        l->setObjectName(img.Name);
        const QPixmap pix = ModulePicture(img.Image);
        l->setPixmap(pix);
        l->setGeometry(img.Left, img.Top, pix.width(), pix.height());
        l->show();
    }
    for (const TKVColumnLabel &lab : aColumn.Labels) {
        if (aParent->findChild<QWidget *>(lab.Name, Qt::FindDirectChildrenOnly))
            continue;
        auto *l = new QLabel(aParent);
        l->setObjectName(lab.Name);
        // Plain text, because an alias may contain characters that Qt would otherwise take for
        // markup.
        l->setTextFormat(Qt::PlainText);
        l->setWordWrap(true);
        l->setAlignment(Qt::AlignLeft | Qt::AlignTop);
        const QString text = QString(lab.Text).replace(QStringLiteral("\r\n"), QStringLiteral("\n"));
        // A label whose text would be cut at the column's font ("Datenlogger"
        // in 64 pixels, a long sensor range) is set smaller until it fits.
        QFont font(aFontFamily);
        font.setPointSizeF(aPointSize);
        // Shrinks in half points: from 9 it tries 8.5, 8 and so on, and stops at 6 even if the
        // text still does not fit.
        while (font.pointSizeF() > kMinLabelPoints && !Fits(QFontMetrics(font), text, lab.Width, lab.Height))
            font.setPointSizeF(font.pointSizeF() - 0.5);
        l->setFont(font);
        l->setText(text);
        l->setStyleSheet(lab.Grey ? QStringLiteral("color: #808080; background: #C0C0C0;")
                                  : QStringLiteral("color: black; background: #C0C0C0;"));
        l->setGeometry(lab.Left, lab.Top, lab.Width, lab.Height);
        l->show();
    }
}
