// The well level picture: its layout for level, pit and raised casings, the
// level-to-pixel mapping, the dry, normal and flooded states, and what the
// pixels of a rendered picture show.

#include "views/KVGroundWater.h"

#include "base/KVLocalization.h"
#include "platform/KVFormat.h"

#include <QImage>
#include <gtest/gtest.h>

#include <cmath>
#include <limits>

using Shape = TKVGroundWaterShape;

namespace {

// 280 × 342 pixels: the probe's lower end at y 300.
constexpr int kW = 280, kH = 342, kProbeY = 300;

class WellPicture : public ::testing::Test {
protected:
    void SetUp() override {
        savedLang_ = CachedLanguage;
        CachedLanguage = kLangEnglish;
        savedFmt_ = kvplatform::FormatSettings();
        kvplatform::SetFormatSettings(kvplatform::TFormatSettings::Invariant());
        w.resize(kW, kH);
    }
    void TearDown() override {
        CachedLanguage = savedLang_;
        kvplatform::SetFormatSettings(savedFmt_);
    }

    // A probe under water with every reference known, level ground.
    void Normal(double value = 5.0) {
        w.ExistPrs = true;
        w.IsInWater = true;
        w.Value = value;
        w.MaxValue = 10.0;
        w.UnitID = 36;
        w.Comma = 2;
        w.AbstichROK = 4.25;
        w.AbstichGOK = 4.0;
        w.ValueNN = 101.5;
        w.IsTOCDefined = w.IsROKDefined = w.IsGOKDefined = true;
        w.ROK = 100;
        w.GOK = 100;
    }

    const Shape *Text(const QString &s) const {
        for (const Shape &sh : w.Shapes())
            if (sh.kind == Shape::Text && sh.text == s)
                return &sh;
        return nullptr;
    }
    std::vector<Shape> Of(Shape::TKind kind, const QColor &c) const {
        std::vector<Shape> r;
        for (const Shape &sh : w.Shapes())
            if (sh.kind == kind && sh.color == c)
                r.push_back(sh);
        return r;
    }
    bool HasRect(int x1, int y1, int x2, int y2, const QColor &c) const {
        for (const Shape &sh : Of(Shape::Rect, c))
            if (sh.a == QPoint(x1, y1) && sh.b == QPoint(x2, y2))
                return true;
        return false;
    }
    bool HasArrow(Shape::TKind kind, int x, int y) const {
        for (const Shape &sh : w.Shapes())
            if (sh.kind == kind && sh.a == QPoint(x, y))
                return true;
        return false;
    }

    TKVGroundWater w;

private:
    int savedLang_ = 0;
    kvplatform::TFormatSettings savedFmt_;
};

} // namespace

TEST_F(WellPicture, CasingTopFollowsTheHeightsOfCasingAndGround) {
    const struct {
        const char *name;
        bool rokDefined;
        int rok;
        bool gokDefined;
        int gok;
        int rokY;
        bool pit;
    } cases[] = {
        {"nothing known: level", false, 500, false, 300, 38, false},
        {"casing top unknown: level", false, 500, true, 0, 38, false},
        {"ground unknown: level", true, 500, false, 0, 38, false},
        {"same height", true, 250, true, 250, 38, false},
        {"casing above ground", true, 300, true, 250, 22, false},
        {"casing in a pit", true, 250, true, 300, 54, true},
    };
    for (const auto &c : cases) {
        SCOPED_TRACE(c.name);
        w.IsROKDefined = c.rokDefined;
        w.ROK = c.rok;
        w.IsGOKDefined = c.gokDefined;
        w.GOK = c.gok;
        w.Paint();
        EXPECT_EQ(w.RokY(), c.rokY);
        EXPECT_EQ(w.ProbeY(), kProbeY);
        EXPECT_EQ(w.TubeLen(), kProbeY - c.rokY);
        // The pit leaves the ground open between x 120 and 160 down to y 54.
        EXPECT_EQ(HasRect(0, 39, 120, kH, w.ColorGroundBk), c.pit);
        EXPECT_EQ(HasRect(0, 39, 130, kH, w.ColorGroundBk), !c.pit);
        // The probe hangs on its cable from the casing top.
        bool cable = false;
        for (const Shape &sh : Of(Shape::Line, w.ColorCable))
            cable |= sh.a == QPoint(140, c.rokY) && sh.b == QPoint(140, kProbeY - 42);
        EXPECT_TRUE(cable);
        EXPECT_TRUE(HasRect(138, kProbeY - 42, 143, kProbeY, w.ColorProbe));
    }
}

TEST_F(WellPicture, LevelMapsAlongTheTube) {
    w.Paint(); // level ground: casing top 38, tube 262 pixels
    const double nan = std::numeric_limits<double>::quiet_NaN();
    const struct {
        double max, value;
        int y;
    } cases[] = {
        {0, 7.0, 38},       // no maximum: the casing top
        {10, 0, 300},       // at the probe
        {10, 10, 38},       // at the casing top
        {10, 5, 169},       // half way
        {10, 2.5, 234},     // 234.5 rounds to the even pixel
        {10, 25, 38},       // above the casing: never above its top
        {10, -1, 326},      // below the probe is not cut
        {10, nan, 0},       // no number: cannot be placed
        {1e-310, 1e300, 0}, // overflows
    };
    for (const auto &c : cases) {
        w.MaxValue = c.max;
        EXPECT_EQ(w.GetY(c.value), c.y) << c.max << " " << c.value;
    }
}

TEST_F(WellPicture, NormalLevelShowsWaterColumnAndEveryDatumValue) {
    Normal(5.0); // y 169
    w.Paint();
    const int Y = 169;
    EXPECT_TRUE(HasRect(131, Y, 150, kH, w.ColorWater));
    const auto waterLines = Of(Shape::Line, w.ColorWater);
    ASSERT_EQ(waterLines.size(), 2u);
    EXPECT_EQ(waterLines[0].a, QPoint(0, Y));
    EXPECT_EQ(waterLines[1].b, QPoint(kW, Y));

    // Level over the probe on the right, below the water line.
    const Shape *cap = Text("Level o.Sen.");
    ASSERT_NE(cap, nullptr);
    EXPECT_EQ(cap->a, QPoint(170, Y + 1));
    const Shape *val = Text("5.00 m");
    ASSERT_NE(val, nullptr);
    EXPECT_EQ(val->a, QPoint(170, Y + 18));
    EXPECT_TRUE(val->bold);
    EXPECT_EQ(val->back, w.ColorValueBk);
    EXPECT_TRUE(HasArrow(Shape::ArrowUp, 160, Y));
    EXPECT_TRUE(HasArrow(Shape::ArrowDown, 160, kProbeY));

    // Depth below casing top: 131 pixels leave room below the casing top.
    ASSERT_NE(Text("Datum ROK"), nullptr);
    EXPECT_EQ(Text("Datum ROK")->a, QPoint(170, 38 + 1));
    ASSERT_NE(Text("4.25 m"), nullptr);
    EXPECT_EQ(Text("4.25 m")->a, QPoint(170, 38 + 19));
    EXPECT_TRUE(HasArrow(Shape::ArrowUp, 160, 38));
    EXPECT_TRUE(HasArrow(Shape::ArrowDown, 160, Y));

    // Depth below ground and the level above sea level, right-aligned to x 110.
    for (const char *s : {"Datum GOK", "4.00 m", "Level a.MSL", "101.50 m"}) {
        const Shape *t = Text(s);
        ASSERT_NE(t, nullptr) << s;
        const QFontMetrics fm(w.TextFont(t->bold));
        EXPECT_EQ(t->a.x() + fm.horizontalAdvance(t->text), 110) << s;
    }
    EXPECT_EQ(Text("Datum GOK")->a.y(), 39);
    EXPECT_EQ(Text("4.00 m")->a.y(), 57);
    EXPECT_EQ(Text("Level a.MSL")->a.y(), Y + 1);
    EXPECT_EQ(Text("101.50 m")->a.y(), Y + 19);
    EXPECT_TRUE(HasArrow(Shape::ArrowUp, 120, Y));
    EXPECT_EQ(Text("Probe is flooded"), nullptr);
    EXPECT_EQ(Text("Datum values"), nullptr);
}

TEST_F(WellPicture, DatumValuesNeedTheirReferences) {
    const struct {
        bool toc, rok, gok;
        bool showsRok, showsNN, showsGok;
    } cases[] = {
        {false, true, true, false, false, false},
        {true, false, true, true, false, false},
        {true, true, false, true, true, false},
        {true, true, true, true, true, true},
    };
    for (const auto &c : cases) {
        Normal();
        w.IsTOCDefined = c.toc;
        w.IsROKDefined = c.rok;
        w.IsGOKDefined = c.gok;
        w.Paint();
        SCOPED_TRACE(::testing::Message() << c.toc << c.rok << c.gok);
        EXPECT_EQ(Text("Datum ROK") != nullptr, c.showsRok);
        EXPECT_EQ(Text("Level a.MSL") != nullptr, c.showsNN);
        EXPECT_EQ(Text("Datum GOK") != nullptr, c.showsGok);
        EXPECT_NE(Text("Level o.Sen."), nullptr);
    }
}

TEST_F(WellPicture, ShortSpansDropArrowsAndMoveTexts) {
    Normal();
    // Level 12 pixels above the probe: no down arrow at the probe; 13: one.
    for (int gap : {12, 13}) {
        w.Value = 10.0 * gap / 262.0;
        w.Paint();
        ASSERT_EQ(w.GetY(w.Value), kProbeY - gap);
        EXPECT_EQ(HasArrow(Shape::ArrowDown, 160, kProbeY), gap > 12) << gap;
    }
    // Water 10 pixels below the casing top (and the ground): the texts go
    // above the reference lines; room for the up arrows but not the down ones.
    w.Value = 10.0 * (262 - 10) / 262.0;
    w.Paint();
    ASSERT_EQ(w.GetY(w.Value), 48);
    // The value stands just above the line and its caption a text line
    // above it (13 pixels with the font the picture was drawn for).
    const int th = QFontMetrics(w.TextFont(false)).height();
    ASSERT_NE(Text("Datum ROK"), nullptr);
    EXPECT_EQ(Text("4.25 m")->a, QPoint(170, 38 - th - 1));
    EXPECT_EQ(Text("Datum ROK")->a, QPoint(170, std::max(0, 38 - 2 * th - 1)));
    EXPECT_EQ(Text("4.00 m")->a.y(), 38 - th - 1);
    EXPECT_EQ(Text("Datum GOK")->a.y(), std::max(0, 38 - 2 * th - 1));
    EXPECT_TRUE(HasArrow(Shape::ArrowUp, 160, 38));
    EXPECT_TRUE(HasArrow(Shape::ArrowUp, 120, 38));
    EXPECT_FALSE(HasArrow(Shape::ArrowDown, 160, 48));
    EXPECT_FALSE(HasArrow(Shape::ArrowDown, 120, 48));
    // 20 pixels: both arrow heads.
    w.Value = 10.0 * (262 - 20) / 262.0;
    w.Paint();
    EXPECT_TRUE(HasArrow(Shape::ArrowDown, 160, 58));
    EXPECT_TRUE(HasArrow(Shape::ArrowDown, 120, 58));
    // Casing above ground, water above the ground line: the ground texts
    // move above the casing top.
    w.ROK = 120;
    w.Value = 10.0 * (278 - 10) / 278.0; // y 32 with the casing top at 22
    w.Paint();
    ASSERT_EQ(w.GetY(w.Value), 32);
    // Above a casing top at y 22 there is no room for both lines: the
    // caption stays inside the picture (it was cut at the top) and the value
    // follows below it instead of covering it.
    const TKVGroundWaterShape *gok = Text("Datum GOK");
    ASSERT_NE(gok, nullptr);
    EXPECT_EQ(gok->a.y(), std::max(0, 22 - 2 * th - 1));
    EXPECT_GE(gok->a.y(), 0);
    EXPECT_GE(Text("4.00 m")->a.y(), gok->a.y() + th);
    for (const TKVGroundWaterShape &t : w.Shapes()) {
        if (t.kind == TKVGroundWaterShape::Text) {
            EXPECT_GE(t.a.y(), 0) << t.text.toStdString();
        }
    }
}

TEST_F(WellPicture, FloodedWellFillsTubeAndGround) {
    const struct {
        const char *name;
        int rok, gok, rokY;
        std::vector<QRect> ground; // water on the ground, as (x1, y1, x2, y2) in a QRect's corners
    } cases[] = {
        {"level", 100, 100, 38, {QRect(QPoint(0, 33), QPoint(kW, 38))}},
        {"casing above ground",
         120,
         100,
         22,
         {QRect(QPoint(0, 33), QPoint(130, 38)), QRect(QPoint(151, 33), QPoint(kW, 38))}},
        {"pit", 80, 100, 54, {QRect(QPoint(0, 33), QPoint(kW, 38)), QRect(QPoint(121, 38), QPoint(160, 54))}},
    };
    for (const auto &c : cases) {
        SCOPED_TRACE(c.name);
        Normal(10.5);
        w.ROK = c.rok;
        w.GOK = c.gok;
        w.Paint();
        ASSERT_EQ(w.RokY(), c.rokY);
        EXPECT_TRUE(HasRect(131, c.rokY, 150, kH, w.ColorWater));
        for (const QRect &r : c.ground)
            EXPECT_TRUE(HasRect(r.left(), r.top(), r.right(), r.bottom(), w.ColorWater)) << r.left() << "," << r.top();
        ASSERT_NE(Text("Probe is flooded"), nullptr);
        EXPECT_EQ(Text("Probe is flooded")->a, QPoint(2, 0));
        EXPECT_EQ(Text("Probe is flooded")->color, QColor(0xFF, 0, 0));
        // No datum values, but the notes that they are not available.
        EXPECT_EQ(Text("Datum ROK"), nullptr);
        EXPECT_EQ(Text("Datum GOK"), nullptr);
        EXPECT_EQ(Text("4.25 m"), nullptr);
        ASSERT_NE(Text("Datum values"), nullptr);
        EXPECT_EQ(Text("Datum values")->a, QPoint(2, kH / 2 - 16));
        ASSERT_NE(Text("Level a.MSL"), nullptr);
        EXPECT_EQ(Text("Level a.MSL")->a, QPoint(2, kH - 48));
        EXPECT_NE(Text("10.50 m"), nullptr); // the level itself is still shown
    }
}

TEST_F(WellPicture, DryProbeKeepsOnlyTheBottomWater) {
    Normal(0.0);
    w.IsInWater = false;
    w.IsGhosted = true;
    w.Paint();
    const auto water = Of(Shape::Rect, w.ColorWater);
    ASSERT_EQ(water.size(), 1u);
    EXPECT_EQ(water[0].a, QPoint(131, kH - 21));
    EXPECT_EQ(water[0].b, QPoint(150, kH));
    EXPECT_TRUE(Of(Shape::Line, w.ColorWater).empty());
    const struct {
        const char *text;
        int x, y;
    } lines[] = {{"Probe has", 153, kProbeY - 48}, {"run", 153, kProbeY - 32}, {"dry", 153, kProbeY - 16}};
    for (const auto &l : lines) {
        const Shape *t = Text(l.text);
        ASSERT_NE(t, nullptr) << l.text;
        EXPECT_EQ(t->a, QPoint(l.x, l.y));
        EXPECT_EQ(t->color, QColor(0x80, 0x80, 0x80)) << "ghosted notes are grey";
    }
    EXPECT_EQ(Text("Datum ROK"), nullptr);
    EXPECT_EQ(Text("0.00 m")->back, QColor(0xC0, 0xC0, 0xC0)) << "ghosted values on silver";
}

TEST_F(WellPicture, NoLevelWithoutPressureSensorOrWithAnError) {
    for (int k = 0; k < 2; ++k) {
        Normal();
        (k == 0 ? w.ExistPrs : w.IsError) = k == 0 ? false : true;
        w.Paint();
        EXPECT_TRUE(Of(Shape::Rect, w.ColorWater).empty());
        EXPECT_EQ(Text("Level o.Sen."), nullptr);
        EXPECT_EQ(Text("5.00 m"), nullptr);
        EXPECT_TRUE(HasRect(138, kProbeY - 42, 143, kProbeY, w.ColorProbe));
    }
}

TEST_F(WellPicture, GermanTexts) {
    CachedLanguage = kLangGerman;
    Normal(10.5);
    w.Paint();
    EXPECT_NE(Text(QString::fromUtf8("Sonde ist überflutet")), nullptr);
    EXPECT_NE(Text(QString::fromUtf8("Pegel ü.Sen.")), nullptr);
    EXPECT_NE(Text("Abstichwerte"), nullptr);
}

TEST_F(WellPicture, RenderedPixels) {
    Normal(5.0);
    w.ColorValueBk = QColor(0xFF, 0xFF, 0x00);
    const QImage img = w.grab().toImage();
    ASSERT_EQ(img.size(), QSize(kW, kH));
    const struct {
        const char *what;
        int x, y;
        QColor c;
    } probes[] = {
        {"water in the tube", 133, 250, w.ColorWater},
        {"air in the tube", 133, 100, QColor()},
        {"ground fill", 50, 300, w.ColorGroundBk},
        {"casing wall", 130, 200, Qt::black},
        {"probe body", 140, kProbeY - 10, w.ColorProbe},
        {"tip of the level arrow", 160, 169, w.ColorArrow},
        {"wing of the level arrow", 163, 169 + 7, w.ColorArrow},
        {"beside the arrow tip", 163, 169 + 3, QColor()},
        {"tip of the probe arrow", 160, kProbeY - 1, w.ColorArrow},
    };
    for (const auto &p : probes) {
        const QColor got = img.pixelColor(p.x, p.y);
        if (p.c.isValid())
            EXPECT_EQ(got.rgb(), p.c.rgb()) << p.what;
        else
            EXPECT_TRUE(got != w.ColorWater && got != w.ColorArrow) << p.what;
    }
    // A value text sits on its yellow background.
    const Shape *val = Text("5.00 m");
    ASSERT_NE(val, nullptr);
    EXPECT_EQ(img.pixelColor(val->a + QPoint(1, 1)).rgb(), QColor(0xFF, 0xFF, 0x00).rgb());
}
