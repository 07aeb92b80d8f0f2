// The 48-pixel picture column of a probe and the module pictures and icons
// it is drawn with.

#include "device/KVTarget.h"
#include "views/KVModulePictures.h"
#include "views/KVProbeColumn.h"
#include "views/KVProgramIcons.h"

#include <QImage>
#include <QLabel>
#include <QWidget>
#include <gtest/gtest.h>

#include <utility>
#include <vector>

namespace {

// Checks the layout of the picture column as data first, then its widgets and drawings. A test
// fills a fresh target, hands it to LayoutProbeColumn and finds the resulting images and labels by
// exact name, so tops, texts and picture names can be compared without showing a window. One test
// then places such a layout on a widget. The remaining tests draw pictures and icons and compare
// size, share of drawn pixels, pixel content or cache key, where an equal cache key means the same
// drawing was handed out again.
struct SensorSpec {
    uint8_t type, id, unit;
};

// Gives the sensors serials counting up from 300 and one common range, so that sensors differ in
// type, id and unit alone. Nothing is cleared here, which is why the tests pass a new target.
void fill(TKVTarget &t, uint8_t deviceType, std::initializer_list<SensorSpec> sensors) {
    t.MAIN.iTypeID = deviceType;
    t.MAIN.iSerialID = 200;
    t.MAIN.iVersion = 1234;
    uint16_t serial = 300;
    for (const SensorSpec &s : sensors)
        t.InsertSenPrb(s.type, s.id, s.unit, 2, serial++, 0, 0, 0, 0, 65000, 0, 10000, false);
}

// Returns a pointer into the column's own list, so the column must outlive it; a temporary layout
// would leave it dangling. Null means no such image, which the tests also use to prove absence.
const TKVColumnImage *image(const TKVProbeColumn &c, const QString &name) {
    for (const auto &i : c.Images)
        if (i.Name == name)
            return &i;
    return nullptr;
}

// Labels are looked up like images: first exact match, null when there is none, valid as long as
// the column lives.
const TKVColumnLabel *label(const TKVProbeColumn &c, const QString &name) {
    for (const auto &l : c.Labels)
        if (l.Name == name)
            return &l;
    return nullptr;
}

// Share of pixels that are not transparent.
double coverage(const QPixmap &pix) {
    const QImage img = pix.toImage();
    int drawn = 0;
    for (int y = 0; y < img.height(); ++y)
        for (int x = 0; x < img.width(); ++x)
            drawn += qAlpha(img.pixel(x, y)) > 0;
    // An empty picture gives 0/0, which is not a number, so a "greater than" check on it fails as
    // it should.
    return double(drawn) / (img.width() * img.height());
}

} // namespace

TEST(ProbeColumn, ProbePageLayoutOfALevelAndATemperatureProbe) {
    TKVTarget t;
    // Level sensor on a type-21 module, an unknown sensor (no picture), temperature.
    fill(t, 3, {{21, 32, 36}, {21, 150, 0}, {21, 48, 50}});
    const TKVProbeColumn c = LayoutProbeColumn(t, 10, 10, TKVColumnStyle::ProbePage, true);

    // Tops run from 10 in steps of 48. Sensor 1 has no picture and takes no step, so sensor 2
    // follows at 250 + 48 = 298 and the tail closes at 346.
    const struct {
        const char *name, *picture;
        int top;
    } images[] = {{"IMAGE_TOP_1", "CABLE", 10},    {"IMAGE_TOP_2", "TOP_UPDATE", 58},
                  {"IMAGE_BATT", "MOD_SEP", 106},  {"IMAGE_DL_1", "MOD_UPDATE", 154},
                  {"IMAGE_DL_2", "MOD_SEP", 202},  {"IMAGE_SEN_0", "MOD_UPDATE", 250},
                  {"IMAGE_SEN_2", "MOD_SEP", 298}, {"IMAGE_TAIL", "MOD_TAIL_RECT_UPDATE", 346}};
    // The exact count catches surplus images that the lookups by name below would miss.
    ASSERT_EQ(c.Images.size(), std::size(images));
    for (const auto &e : images) {
        SCOPED_TRACE(e.name);
        const TKVColumnImage *i = image(c, e.name);
        ASSERT_NE(i, nullptr);
        EXPECT_EQ(i->Image, e.picture);
        EXPECT_EQ(i->Top, e.top);
        EXPECT_EQ(i->Left, 50);
        EXPECT_FALSE(ModulePicture(i->Image).isNull());
    }
    EXPECT_EQ(image(c, "IMAGE_SEN_1"), nullptr);
    // The tops are indexed by sensor, not by picture, so a sensor without one keeps its place with
    // -1.
    EXPECT_EQ(c.SensorImageTop[1], -1);
    EXPECT_EQ(c.SensorImageTop[2], 298);
    EXPECT_EQ(c.BatteryTop, 106);
    EXPECT_EQ(c.LoggerTop, 154);
    EXPECT_EQ(c.SensorTop, 250);

    // Names stay in 48-pixel rows even where a sensor has no picture.
    ASSERT_NE(label(c, "NAME_SEN_2"), nullptr);
    // 250 + 96 = 346, one row below the sensor's own picture at 298: names count sensors, pictures
    // close the gap.
    EXPECT_EQ(label(c, "NAME_SEN_2")->Top, 250 + 2 * 48);
    EXPECT_EQ(label(c, "NAME_SEN_2")->Left, 106);
    ASSERT_NE(label(c, "TYPE_DL"), nullptr);
    EXPECT_EQ(label(c, "TYPE_DL")->Text, "KVL30 #200");
    // Two pixels below the logger's top of 154; the version follows at 154 + 15 = 169.
    EXPECT_EQ(label(c, "TYPE_DL")->Top, 156);
    EXPECT_NE(label(c, "TYPE_SEN_0"), nullptr);
    EXPECT_EQ(label(c, "TYPE_SEN_2"), nullptr); // temperature only on a type-30 module
    ASSERT_NE(label(c, "VERSION_DL"), nullptr);
    EXPECT_EQ(label(c, "VERSION_DL")->Text, "V1.234");
    EXPECT_EQ(label(c, "VERSION_DL")->Top, 169);
}

TEST(ProbeColumn, EndAndHeadFollowTheBusVariantAndTheLastModule) {
    TKVTarget plain;
    fill(plain, 1, {{10, 16, 36}});
    const TKVProbeColumn p = LayoutProbeColumn(plain, 10, 10, TKVColumnStyle::ProbePage, false);
    EXPECT_EQ(image(p, "IMAGE_TAIL")->Image, "MOD_TAIL_ROUND_WC_UPDATE");
    EXPECT_EQ(image(p, "IMAGE_SEN_0")->Image, "MOD_SEP");
    // The last layout argument is false here, which drops the version label that the first test
    // gets with true.
    EXPECT_EQ(label(p, "VERSION_DL"), nullptr);
    const TKVProbeColumn v = LayoutProbeColumn(plain, 10, 10, TKVColumnStyle::Viewer, false);
    // The same target in the other style: the tail loses its WC variant and the names move down by
    // two pixels.
    EXPECT_EQ(image(v, "IMAGE_TAIL")->Image, "MOD_TAIL_ROUND_UPDATE");
    EXPECT_NE(image(v, "IMAGE_TOP2"), nullptr);
    EXPECT_EQ(label(v, "NAME_SEN_0")->Top, 250 + 2);

    TKVTarget bus;
    fill(bus, 3, {{10, 16, 36}});
    bus.MAIN.iTypeIDAdd = kTypeIDAddDurvik;
    const TKVProbeColumn b = LayoutProbeColumn(bus, 10, 10, TKVColumnStyle::ProbePage, false);
    // Device type 3 as in the first test, so the added type id alone brings the bus head. Its name
    // is IMAGE_TOP1, without the second underscore of IMAGE_TOP_1, and lookups are exact.
    EXPECT_EQ(image(b, "IMAGE_TOP1")->Image, "BUS_TOP");
    EXPECT_EQ(image(b, "IMAGE_TAIL")->Image, "MOD_TAIL_RECT_UPDATE");

    // A logger the viewer draws with banded modules, and one it has no picture for.
    TKVTarget logger;
    fill(logger, 8, {{10, 16, 36}, {10, 48, 50}});
    const TKVProbeColumn l = LayoutProbeColumn(logger, 10, 10, TKVColumnStyle::Viewer, false);
    EXPECT_EQ(image(l, "IMAGE_BATT")->Image, "MOD_UPDATE");
    EXPECT_EQ(image(l, "IMAGE_SEN_1")->Top, 298);
    // 106 + 2: the type text stands beside the battery row here, not beside the logger row at 154.
    EXPECT_EQ(label(l, "TYPE_DL")->Top, 108);
    TKVTarget other;
    fill(other, 77, {{10, 16, 36}});
    // An unknown device type leaves two images even though the target has a sensor.
    EXPECT_EQ(LayoutProbeColumn(other, 10, 10, TKVColumnStyle::Viewer, false).Images.size(), 2u);
}

TEST(ProbeColumn, PlacedOnAPanelOnceByName) {
    TKVTarget t;
    fill(t, 6, {{10, 64, 60}});
    const TKVProbeColumn c = LayoutProbeColumn(t, 10, 10, TKVColumnStyle::ProbePage, false);
    EXPECT_EQ(label(c, "NAME_DL")->Text, "Interface");
    QWidget panel;
    PlaceProbeColumn(&panel, c, "Sans", 10);
    PlaceProbeColumn(&panel, c, "Sans", 10);
    auto *cell = panel.findChild<QLabel *>("IMAGE_SEN_0");
    ASSERT_NE(cell, nullptr);
    EXPECT_EQ(cell->geometry(), QRect(50, 250, 48, 48));
    EXPECT_EQ(panel.findChildren<QLabel *>("IMAGE_SEN_0").size(), 1);
    // Counting all labels of the panel, after two placements, shows that the second one added no
    // duplicates under any name.
    EXPECT_EQ(panel.findChildren<QLabel *>().size(), int(c.Images.size() + c.Labels.size()));
}

TEST(ModulePictures, EveryPictureAndIconIsDrawnAtItsSize) {
    for (const QString &name : ModulePictureNames()) {
        SCOPED_TRACE(name.toStdString());
        const QPixmap pix = ModulePicture(name);
        const QSize expected = name.startsWith("PDL_") ? QSize(96, 24) : QSize(48, 48);
        EXPECT_EQ(pix.size(), expected);
        EXPECT_GT(coverage(pix), 0.05);
    }
    EXPECT_TRUE(ModulePicture("NO_SUCH").isNull());

    for (const QString &base : ToolIconNames())
        for (int size : {24, 32, 48}) {
            SCOPED_TRACE((base + " " + QString::number(size)).toStdString());
            const QPixmap pix = ToolIconPixmap(base, kIconGroupGreen, size);
            EXPECT_EQ(pix.size(), QSize(size, size));
            EXPECT_GT(coverage(pix), 0.02);
        }
    // The group shows in the colour; the suffix names the group.
    const QImage orange = ToolIconPixmap("record-or", 48).toImage();
    const QImage green = ToolIconPixmap("record", kIconGroupGreen, 48).toImage();
    // The centre pixel lies on the record glyph. Comparing channels rather than exact colours
    // leaves the shades free to change.
    const QColor o = orange.pixelColor(24, 24), g = green.pixelColor(24, 24);
    EXPECT_GT(o.red(), o.green());
    EXPECT_GT(g.green(), g.red());
    EXPECT_EQ(IconGroupSuffix(0), "-or");
    EXPECT_EQ(IconGroupSuffix(2), "-gn");
    EXPECT_EQ(IconGroupSuffix(7), "-bl");
    const QColor d = ToolIconPixmap("record-dis", 48).toImage().pixelColor(24, 24);
    EXPECT_EQ(d.red(), d.blue());
}

TEST(ModulePictures, ToolIconsShowTheirPicturesInEverySizeAndMode) {
    // Drawn when first shown, a tool icon still holds the three sizes, and
    // shows the picture of its group enabled and the grey one disabled.
    for (const QString &base : {QString("connect"), QString("record"), QString("no-such-glyph")}) {
        const QIcon icon = ToolIcon(base, kIconGroupGreen);
        // An unknown glyph still yields a usable icon, unlike ModulePicture, which answers an
        // unknown name with a null picture.
        ASSERT_FALSE(icon.isNull());
        EXPECT_EQ(icon.availableSizes(), (QList<QSize>{{24, 24}, {32, 32}, {48, 48}}));
        for (int size : {24, 32, 48}) {
            SCOPED_TRACE((base + " " + QString::number(size)).toStdString());
            EXPECT_EQ(icon.pixmap(size, size).toImage(), ToolIconPixmap(base, kIconGroupGreen, size).toImage());
            EXPECT_EQ(icon.pixmap(size, size, QIcon::Disabled).toImage(),
                      ToolIconPixmap(base + "-dis", size).toImage());
        }
        // the same icon again, not drawn anew
        EXPECT_EQ(ToolIcon(base, kIconGroupGreen).cacheKey(), icon.cacheKey());
    }
}

TEST(ModulePictures, ALazyToolIconDrawsOnlyWhatIsShownAndShowsWhatAFullSetWould) {
    auto picture = [](int aSize, bool aDisabled) {
        return aDisabled ? ToolIconPixmap("connect-dis", aSize) : ToolIconPixmap("connect", kIconGroupGreen, aSize);
    };
    // The reference: an ordinary icon holding all six pictures, against which the lazy one is
    // measured.
    QIcon full;
    for (int size : {24, 32, 48}) {
        full.addPixmap(picture(size, false), QIcon::Normal);
        full.addPixmap(picture(size, true), QIcon::Disabled);
    }
    for (int asked : {16, 24, 28, 32, 40, 48, 64}) {
        SCOPED_TRACE(asked);
        // Declared before the icon because the drawing callback writes to it by reference, and
        // that callback runs later, when a picture is asked for. A new list and icon per asked
        // size keep the counts separate.
        std::vector<std::pair<int, bool>> drawn;
        const QIcon lazy = LazyToolIcon(
            [&](int aSize, bool aDisabled) {
                drawn.emplace_back(aSize, aDisabled);
                return picture(aSize, aDisabled);
            },
            true);
        // The order matters for the checks below: Normal draws first, Disabled second, and Active
        // must reuse the normal picture instead of drawing a third.
        for (QIcon::Mode mode : {QIcon::Normal, QIcon::Disabled, QIcon::Active}) {
            EXPECT_EQ(lazy.actualSize(QSize(asked, asked), mode), full.actualSize(QSize(asked, asked), mode));
            EXPECT_EQ(lazy.pixmap(asked, mode).toImage(), full.pixmap(asked, mode).toImage());
        }
        // One picture per mode that has one of its own, asked again or not.
        ASSERT_EQ(drawn.size(), 2u);
        // The smallest stored size that covers the request is drawn, else the largest: 28 gives
        // 32, 40 gives 48, and 64 also gives 48.
        EXPECT_EQ(drawn[0].first, asked <= 24 ? 24 : asked <= 32 ? 32 : 48);
        EXPECT_FALSE(drawn[0].second);
        EXPECT_TRUE(drawn[1].second);
    }
    // The handheld glyph is one icon per group, asked for as often as its
    // action changes: never drawn anew, and greyed by the style when off.
    const QIcon handheld = SuiteToolIcon("handheld", kIconGroupGreen);
    EXPECT_EQ(SuiteToolIcon("handheld", kIconGroupGreen).cacheKey(), handheld.cacheKey());
    EXPECT_NE(SuiteToolIcon("handheld", kIconGroupOrange).cacheKey(), handheld.cacheKey());
    EXPECT_EQ(handheld.availableSizes(), (QList<QSize>{{24, 24}, {32, 32}, {48, 48}}));
    const QImage on = handheld.pixmap(32).toImage(), off = handheld.pixmap(32, QIcon::Disabled).toImage();
    EXPECT_EQ(on.size(), QSize(32, 32));
    EXPECT_EQ(off.size(), QSize(32, 32));
    EXPECT_NE(on, off);
}

TEST(ModulePictures, DevicePicturesAreDrawnOncePerNameAndSize) {
    // A tree shows the same few pictures on every node: asked again, by any
    // spelling of the name, a picture comes from what was drawn.
    for (int size : {16, 32}) {
        // The size in the name does not decide the size drawn: the same name is asked for at 16
        // and at 32.
        const QPixmap first = DevicePicture("MESSUNG_16x16", size);
        ASSERT_EQ(first.size(), QSize(size, size));
        EXPECT_EQ(DevicePicture("messung", size).cacheKey(), first.cacheKey());
    }
    EXPECT_NE(DevicePicture("MESSUNG", 16).cacheKey(), DevicePicture("MESSUNG", 32).cacheKey());
    EXPECT_NE(DevicePicture("MESSUNG", 16).cacheKey(), DevicePicture("VERZEICHNISSE", 16).cacheKey());
    // an odd large size is drawn as asked, each time alike
    EXPECT_EQ(DevicePicture("MESSUNG", 300).toImage(), DevicePicture("MESSUNG", 300).toImage());
}
