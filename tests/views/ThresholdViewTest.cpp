#include "views/KVThresholdView.h"

#include "base/KVLocalization.h"
#include "tests/views/PaintRecorder.h"
#include "tests/views/ViewsTestUtil.h"

#include <QImage>
#include <QLabel>
#include <QPainter>
#include <gtest/gtest.h>

using viewtest::Language;

namespace {

void PaintOnce(TKVThresholdView &v) {
    QImage img(v.size(), QImage::Format_RGB32);
    QPainter p(&img);
    v.Paint(p);
}

TKVThresholdView &Well(TKVThresholdView &v) {
    v.resize(300, 442); // probe end at y 400
    v.fExistPrs = true;
    v.fIsInWater = true;
    v.fMaxValue = 10;
    v.fValue = 5;
    v.fUnitID = 36;
    v.fIsROKDefined = v.fIsGOKDefined = true;
    return v;
}

} // namespace

TEST(ThresholdView, TopOfCasingAgainstTheGround) {
    struct Case {
        bool rokDefined;
        int rok, gok;
        int rokY;
    } cases[] = {
        {true, 100, 100, 38}, // flush with the ground
        {true, 105, 100, 22}, // standing above it
        {true, 95, 100, 54},  // in a shaft
        {false, 7, 3, 54},    // no top of casing: taken as 0, below a positive ground level
    };
    for (const Case &c : cases) {
        TKVThresholdView v;
        Well(v);
        v.fIsROKDefined = c.rokDefined;
        v.fROK = c.rok;
        v.fGOK = c.gok;
        PaintOnce(v);
        EXPECT_EQ(v.ROK_Y, c.rokY) << c.rok << " " << c.gok;
        EXPECT_EQ(v.fTubeLen, v.PROBE_Y - v.ROK_Y);
    }
}

TEST(ThresholdView, LevelPositions) {
    TKVThresholdView v;
    Well(v);
    PaintOnce(v);
    EXPECT_EQ(v.PROBE_Y, 400);
    EXPECT_EQ(v.GetY(0), 400);       // at the probe
    EXPECT_EQ(v.GetY(10), v.ROK_Y);  // full tube
    EXPECT_EQ(v.GetY(20), v.ROK_Y);  // never above the top of casing
    EXPECT_EQ(v.GetY(5), 400 - 181); // half of 362 pixels
    v.fMaxValue = 0;
    EXPECT_EQ(v.GetY(5), 0); // the failed division gives 0
    v.fMaxValue = 10;
    v.fAbstichROK = 2;
    EXPECT_EQ(v.GetY_ROK(0), v.ROK_Y);
    EXPECT_EQ(v.GetY_ROK(2), v.GetY(5)); // the current depth at the water surface
    v.fROK = 100;
    v.fValueNN = 100;
    EXPECT_EQ(v.GetY_NN(50), 0); // top of casing at the water level: no scale
}

TEST(ThresholdView, InfoTextsForADryAndAFloodedProbe) {
    Language en(1);
    TKVThresholdView v;
    Well(v);
    v.fIsInWater = false;
    PaintOnce(v);
    EXPECT_TRUE(v.TextsPainted().contains("Probe has"));
    EXPECT_TRUE(v.TextsPainted().contains("dry"));
    v.fIsInWater = true;
    v.fValue = 12;
    PaintOnce(v);
    EXPECT_TRUE(v.TextsPainted().contains("Probe is flooded"));
    v.fValue = 5;
    v.fIsTOCDefined = true;
    v.fAbstichROK = 1.5;
    PaintOnce(v);
    EXPECT_FALSE(v.TextsPainted().contains("Probe is flooded"));
    EXPECT_TRUE(v.TextsPainted().contains("1.50 m"));
    v.fIsError = true; // no valid value: no water, no values
    PaintOnce(v);
    EXPECT_TRUE(v.TextsPainted().isEmpty());
}

TEST(ThresholdView, ThresholdLinesByMode) {
    TKVThresholdView v;
    Well(v);
    v.fIsHighDefined = true;
    v.fThrHigh = 8;
    v.fThrMode = 0;
    PaintOnce(v);
    EXPECT_TRUE(v.TextsPainted().contains("8.00 m"));
    v.fThrMode = 1; // no scale of its own
    v.fThrHighNN = 77;
    PaintOnce(v);
    EXPECT_TRUE(v.TextsPainted().contains("8.00 m"));
    v.fThrMode = 4; // sea level, always in metres
    v.fUnitID = 34;
    PaintOnce(v);
    EXPECT_TRUE(v.TextsPainted().contains("77.00 m"));
}

// "Abstich GOK" and "Pegel ü.NN." ran out of the view's left edge: the
// captions beside the ground and sea-level lines have 70 pixels of room.
TEST(ThresholdView, EveryCaptionStaysInsideTheViewInBothLanguages) {
    for (int lang : {0, 1}) {
        Language l(lang);
        TKVThresholdView v;
        Well(v);
        v.fROK = 105;
        v.fGOK = 104;
        v.fIsTOCDefined = true;
        v.fAbstichROK = 4.75;
        v.fAbstichGOK = 3.75;
        v.fValueNN = 100.25;
        v.fIsLowDefined = v.fIsHighDefined = true;
        v.fThrLow = 3;
        v.fThrHigh = 9;
        const auto r = viewtest::Recorded(v);
        ASSERT_GE(r->texts.size(), 8u);
        for (const viewtest::DrawnText &t : r->texts) {
            EXPECT_GE(t.box.left(), 0) << lang << " " << t.text.toStdString();
            EXPECT_LE(t.box.right(), v.width()) << lang << " " << t.text.toStdString();
        }
        const viewtest::DrawnText *gok = r->Find(lang ? "Datum GOK" : "Abstich GOK");
        ASSERT_NE(gok, nullptr);
        EXPECT_LE(gok->box.right(), 71); // left of the ground line's arrows at x 80
    }
}

// Pellam's alarm page showed the component's own colours: the limits black
// on black boxes and the mode's caption yellow on the light ground. With the
// pages' colours each text stands out from what lies under it.
TEST(ThresholdView, ThePagesColoursShowTheLimitsAndTheModesCaption) {
    TKVThresholdView v;
    Well(v);
    v.ApplyDesignColours();
    v.fIsLowDefined = v.fIsHighDefined = true;
    v.fThrLow = 2;
    v.fThrHigh = 8;
    v.fThrMode = 0;
    QImage img(v.size(), QImage::Format_RGB32);
    {
        QPainter p(&img);
        v.Paint(p);
    }
    // Pixels of the text colour and of the ground colour in a text's box.
    auto count = [&](QRect box, const QColor &text, const QColor &ground) {
        std::pair<int, int> n{0, 0};
        box = box.intersected(img.rect());
        for (int y = box.top(); y <= box.bottom(); ++y)
            for (int x = box.left(); x <= box.right(); ++x) {
                const QRgb c = img.pixel(x, y) & 0xFFFFFF;
                n.first += c == (text.rgb() & 0xFFFFFF);
                n.second += c == (ground.rgb() & 0xFFFFFF);
            }
        return n;
    };
    ASSERT_NE(v.fColorThrFont, v.fColorThrBK);
    for (double limit : {v.fThrLow, v.fThrHigh}) {
        const auto [text, ground] = count(QRect(232, v.GetY(limit) + 2, 50, 12), v.fColorThrFont, v.fColorThrBK);
        EXPECT_GT(text, 10) << limit;
        EXPECT_GT(ground, 10) << limit;
    }
    ASSERT_NE(v.fColorThr, v.fColorGroundBk);
    const auto [text, ground] = count(QRect(130, v.GetY(v.fValue) + 2, 60, 12), v.fColorThr, v.fColorGroundBk);
    EXPECT_GT(text, 3); // the cores of the glyphs; their edges are blended
    EXPECT_GT(ground, 10);
}

// The pages' white threshold colour over the light band above the ground
// (a flooded probe's word) stands on the threshold values' grey, so it can
// be read there; below the ground it stays on the ground.
TEST(ThresholdView, AWhiteTextAboveTheGroundStandsOnGrey) {
    Language en(1);
    TKVThresholdView v;
    Well(v);
    v.ApplyDesignColours();
    v.fValue = 12; // flooded
    QImage img(v.size(), QImage::Format_RGB32);
    {
        QPainter p(&img);
        v.Paint(p);
    }
    ASSERT_TRUE(v.TextsPainted().contains("Probe is flooded"));
    int grey = 0, white = 0;
    for (int y = 0; y < 14; ++y)
        for (int x = 2; x < 90; ++x) {
            const QRgb c = img.pixel(x, y) & 0xFFFFFF;
            grey += c == (v.fColorThrBK.rgb() & 0xFFFFFF);
            white += c == (v.fColorThr.rgb() & 0xFFFFFF);
        }
    EXPECT_GT(grey, 100);
    EXPECT_GT(white, 10);
}

// Looking the view up among a window's children finds the view only.
TEST(ThresholdViewLookup, FindChildrenTellsItFromOtherWidgets) {
    QWidget window;
    new QWidget(&window);
    auto *view = new TKVThresholdView(&window);
    new QLabel(&window);
    const auto found = window.findChildren<TKVThresholdView *>();
    ASSERT_EQ(found.size(), 1);
    EXPECT_EQ(found.first(), view);
}
