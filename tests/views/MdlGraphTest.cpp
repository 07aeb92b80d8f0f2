/*
 * Tests the graph of a logger recording: the mapping of raw digits and times to rows and columns,
 * zooming and scrolling, locking, the print layout, and the plot's drawing. Most tests build a
 * recording, hand it to the graph with SetSource, add curves, then set the active curve and unlock
 * before they send commands, because a locked graph ignores them. The plot reads its data file
 * under the current axis settings, so the tests change those settings and look at the records or
 * pixels that result. Where the plot has a fast way and a plain way to the same picture, both are
 * run and compared.
 */
#include "views/KVAxisXMDL.h"
#include "views/KVAxisYMDL.h"
#include "views/KVGraphMDL.h"
#include "views/KVPlotMDL.h"

#include "base/KVDecl.h"
#include "base/KVPrinter.h"
#include "tests/views/MdlGraphOpen.h"
#include "tests/views/MdlViewsTestUtil.h"

#include <QFile>
#include <QImage>
#include <QPainter>
#include <QTest>
#include <gtest/gtest.h>

#include <algorithm>
#include <cmath>

using mdlview::Recording;

namespace {

// A ready graph of three curves. The order of the AddSensor calls fixes the curve numbers the
// tests use: 0 the analog input, 1 the digital input, 2 the level sensor. rec is declared before
// g, so g is destroyed first and its pointers into the recording stay valid for its whole life.
struct Graph {
    Recording rec;
    TKVGraphMDL g;

    Graph() {
        g.resize(800, 400);
        g.SetSource(&rec.target, &rec.dta);
        g.AddSensor(&rec.target.AI[0], "Durchfluss", "AI 1", 4, 0, 3, 0x0000FF, 0, 0);
        g.AddSensor(&rec.target.DI[0], "Pumpe", "DI 1", 2, 0, 3, 0x008000, 0, 0);
        g.AddSensor(&rec.target.PB[0].SEN[0], "Pegel", "Level", 3, 1, 3, 0xFF0000, 36, 0);
        // This has to come before ZoomAll: it gives the value axes their ranges and lifts the lock
        // under which zoom commands are ignored.
        mdlview::OpenCurves(g, rec.target);
        g.ZoomAll();
    }
};

// A data file of the recording's record size with the given times (marker
// flag included) and every value 5000.
QString WriteTimes(const limnoro::test::IsolatedHome &home, int aRecSize, const std::vector<uint32_t> &aTimes) {
    const QString path = home.path("times.MDL");
    QFile f(path);
    EXPECT_TRUE(f.open(QIODevice::WriteOnly));
    for (uint32_t t : aTimes) {
        // Bytes 0 to 3 hold the time and bytes 4 and 5, the digital inputs' word, stay zero. The
        // 5000s start at byte 6, one per 16-bit word.
        QByteArray r(aRecSize, '\0');
        auto *p = reinterpret_cast<uint8_t *>(r.data());
        CardinalToBuffer(p, 0, t);
        for (int k = 6; k + 2 <= aRecSize; k += 2)
            WordToBuffer(p, k, 5000);
        f.write(r);
    }
    return path;
}

} // namespace

// One step of the factor is 4 pixels high, and the row counts down from the top with the bottom
// pixel at height - 1. With the starting factor 0.001 the value 0.1 is 100 steps or 400 pixels up,
// row 199; with factor 0.1 it is one step up, row 595.
TEST(MdlAxisY, WorkedPositionsAndTheFactorSeries) {
    MDL::TKVAxisY a;
    a.resize(75, 600);
    a.fOffset = 0;
    a.fRoundOffset = false;
    bool lo = false, hi = false;
    EXPECT_EQ(a.ValueToWin(0.1, lo, hi), 600 - 400 - 1); // 400 pixels above the bottom edge
    for (int i = 0; i < 6; ++i)
        a.ZoomOut();
    EXPECT_DOUBLE_EQ(a.fFactor, 0.1);
    EXPECT_EQ(a.ValueToWin(0.1, lo, hi), 600 - 4 - 1);
    EXPECT_NEAR(a.WinToValue(600 - 4 - 1), 0.1, 1e-12);

    MDL::TKVAxisY b;
    const double series[24] = {0.001, 0.002, 0.005, 0.01, 0.02, 0.05, 0.1,  0.2,  0.5,  1,     2,     5,
                               10,    20,    50,    100,  200,  500,  1000, 2000, 5000, 10000, 20000, 50000};
    // Runs ZoomOut once more often than there are steps to take, so the last call meets the end of
    // the series and must leave the index at 23.
    for (int i = 0; i < 24; ++i) {
        EXPECT_EQ(b.fIndex, i);
        // The tolerance is relative because the factors run from 0.001 to 50000; one absolute
        // bound would be too loose at one end or too tight at the other.
        EXPECT_NEAR(b.fFactor, series[i], series[i] * 1e-12);
        b.ZoomOut();
    }
    EXPECT_EQ(b.fIndex, 23); // no step beyond the last
    for (int i = 23; i > 0; --i)
        b.ZoomIn();
    EXPECT_EQ(b.fIndex, 0);
    EXPECT_NEAR(b.fFactor, 0.001, 1e-15);
    b.ZoomIn();
    EXPECT_EQ(b.fIndex, 0);
}

// An input that is set counts as 1000, so a digital axis runs from 0 to 1000. Current inputs have
// 10000 digits for 20 mA: 5000 digits give 10 mA, and the fifth at 2000 digits is 4 mA, the bottom
// of a 4-20 mA range.
TEST(MdlAxisY, ValuesAndRangesOfTheChannelKinds) {
    Recording rec;
    TKVTarget_MDLV2 &t = rec.target;
    MDL::TKVAxisY di;
    di.fSensor = &t.DI[1];
    EXPECT_EQ(di.CalcValue(1), 1000);
    EXPECT_EQ(di.CalcValue(0), 0);
    di.CalcMAX();
    di.CalcMIN();
    EXPECT_EQ(di.fMinValue, 0);
    EXPECT_EQ(di.fMaxValue, 1000);

    // A 4-20 mA input's axis starts at a fifth of its digits (4 mA), not at
    // digit 0, which is a broken loop.
    MDL::TKVAxisY temp;
    temp.fSensor = &t.AI[3]; // 4-20 mA over -20..80 °C
    temp.CalcMIN();
    EXPECT_NEAR(temp.fMinValue, -20, 1e-9);

    // An analog input without alias is plotted in its unit, not as 0.
    t.AI[1].READ.sAlias.clear();
    t.AI[1].READ.sAliasUnit.clear();
    MDL::TKVAxisY ai;
    ai.fSensor = &t.AI[1]; // 0-20 mA
    EXPECT_NEAR(ai.CalcValue(5000), 10, 1e-9);

    // An axis without a sensor must give 0 for whatever digits it is handed, not follow the null
    // pointer.
    MDL::TKVAxisY none;
    EXPECT_EQ(none.CalcValue(1234), 0);
}

// Setting fModeID alone changes nothing checked here; SetModeID applies it. Going back to mode 0
// has to undo the inversion and bring the offset back to 0, or the axis would keep the datum's
// scale.
TEST(MdlAxisY, DatumModesCountTheirLabelsDownwards) {
    Recording rec;
    MDL::TKVAxisY a;
    a.fSensor = &rec.target.PB[0].SEN[0];
    a.fUnitID = 36;
    a.fModeID = 2;
    a.SetModeID();
    EXPECT_TRUE(a.Inverse());
    EXPECT_EQ(a.fViewOffset, 0);
    EXPECT_NEAR(a.GetViewOffset(a.fOffset), 0, 1e-9);
    a.fModeID = 0;
    a.SetModeID();
    EXPECT_FALSE(a.Inverse());
    EXPECT_EQ(a.fOffset, 0);
}

// Time 1800 is 600 s after the window's start at 1200, which is 10 marks of 60 s or 50 pixels. On
// paper 2000 wide the same point scales by 2000 / 1000 to 100.
TEST(MdlAxisX, WorkedPositionsOnScreenAndPaper) {
    MDL::TKVAxisX x;
    x.resize(1000, 42);
    x.fIndex = 5; // 60 s per 5-pixel mark
    x.fOffset = 1200;
    bool valid = false;
    EXPECT_EQ(x.TimeToWin(1800, valid), 50);
    EXPECT_TRUE(valid);
    EXPECT_EQ(x.TimeToPrnWin(1800, 2000, valid), 100);
    // One second left of the window already gives -1 and clears valid, so callers must look at the
    // flag before they use the position.
    EXPECT_EQ(x.TimeToWin(1199, valid), -1);
    EXPECT_FALSE(valid);
    EXPECT_EQ(x.GetZipStep(), 5u);
    x.fIndex = 10;
    EXPECT_EQ(x.GetZipStep(), 120u);
}

TEST(MdlPlot, MarkersAreSkippedAndZipThinsAtIndex10) {
    limnoro::test::IsolatedHome home;
    Graph gr;
    const uint32_t t0 = mdlview::kStart;
    // 121 and 242 are chosen one second past multiples of the 120 s thinning step, because a
    // record exactly 120 s after the last taken one would be dropped. The marker at 130 carries
    // bit 31 in its time.
    const std::vector<uint32_t> times = {t0, t0 + 60, t0 + 121, (t0 + 130) | 0x80000000u, t0 + 200, t0 + 242, t0 + 400};
    gr.rec.dta.SetPath(WriteTimes(home, gr.rec.target.READ.iRecSizeWithT, times));
    // The source is set again once the data file's path has changed, so the graph takes up the
    // recording with the new file behind it.
    gr.g.SetSource(&gr.rec.target, &gr.rec.dta);
    gr.g.AxisX->fIndex = 10;
    gr.g.AxisX->fOffset = 0;
    TKVPlotMDL &p = *gr.g.Plot;
    // Each call makes a new pass with the axis and ZIP settings of that moment. Time in a plot
    // record is the x position in pixels, not seconds.
    auto xs = [&] {
        std::vector<int32_t> v;
        for (const TPlotRecMDL &r : p.PlotRecords())
            v.push_back(r.Time);
        return v;
    };
    // 3600 s per 5 pixels: every record lies at x 0; the marker is never drawn.
    EXPECT_EQ(xs().size(), 6u);
    gr.g.SetZIPMode(true);
    // Taken only more than 120 s after the last taken record: 0, 121, 242, 400.
    EXPECT_EQ(xs().size(), 4u);
    // At 5 pixels per second the record 60 s after the start lies at 300. Later ones soon pass the
    // right edge, and one of them is kept so that the line can run out of the window.
    gr.g.AxisX->fIndex = 0; // ZIP step 1 s, 5 pixels per second
    gr.g.SetZIPMode(false);
    const auto v = xs();
    ASSERT_GE(v.size(), 2u);
    EXPECT_EQ(v[0], 0);
    EXPECT_EQ(v[1], 300);
    EXPECT_GT(v.back(), p.width()); // the first record right of the window ends the pass
}

// The two records are indexed differently: raw.Value by channel, with the digital inputs in front
// so that AI 0 is at 2, and win.Value by curve in the order they were added.
TEST(MdlPlot, MissingValuesAndCurvesNotShown) {
    Graph gr;
    TKVPlotMDL &p = *gr.g.Plot;
    TValueRecMDL raw;
    for (int32_t &v : raw.Value)
        v = 3000;
    raw.Value[2] = 65530; // AI 0: every raw value from 65520 up is missing
    TPlotRecMDL win;
    p.DigToWin(raw, win);
    EXPECT_EQ(win.Value[0], kPlotMissingMDL);
    EXPECT_EQ(win.Value[1], kPlotAboveMDL); // not the active curve: not converted
    raw.Value[2] = 999;                     // broken 4-20 mA loop
    p.DigToWin(raw, win);
    EXPECT_EQ(win.Value[0], kPlotMissingMDL);
    raw.Value[2] = 3000;
    p.DigToWin(raw, win);
    EXPECT_GE(win.Value[0], 0);

    // From here every curve is converted, not just the active one, so curves 1 and 2 must now get
    // positions of their own.
    gr.g.SetAllInOneMode();
    raw.Value[0] = 1; // DI 0 set
    p.DigToWin(raw, win);
    EXPECT_GE(win.Value[1], 0);
    EXPECT_GE(win.Value[2], -2);
    EXPECT_NE(win.Value[2], kPlotMissingMDL);
}

// Both sides of the band need at least 6 pixels, whichever way it is dragged: 5 by 40 fails on its
// width, and 40 by -5 on its height.
TEST(MdlGraph, RubberBandZoomsFromSixPixels) {
    EXPECT_FALSE(TKVGraphMDL::SelectionZooms(5, 40));
    EXPECT_FALSE(TKVGraphMDL::SelectionZooms(40, -5));
    EXPECT_TRUE(TKVGraphMDL::SelectionZooms(6, 6));
    EXPECT_TRUE(TKVGraphMDL::SelectionZooms(-6, -6));

    Graph gr;
    gr.g.show();
    const int index = gr.g.AxisX->fIndex;
    const double factor = gr.g.ActiveAxis()->fFactor;
    QWidget *plot = gr.g.Plot;
    // The drag is 5 pixels wide and 40 high, so neither axis may zoom, not even the one whose side
    // is long enough, and the band must be gone after the release.
    QTest::mousePress(plot, Qt::LeftButton, {}, QPoint(100, 100));
    QTest::mouseMove(plot, QPoint(105, 140));
    QTest::mouseRelease(plot, Qt::LeftButton, {}, QPoint(105, 140));
    EXPECT_EQ(gr.g.AxisX->fIndex, index);
    EXPECT_EQ(gr.g.ActiveAxis()->fFactor, factor);
    EXPECT_TRUE(gr.g.Plot->Band().isEmpty());

    gr.g.MouseDown(Qt::LeftButton, 100, 100);
    gr.g.MouseMove(Qt::LeftButton, 130, 130);
    EXPECT_FALSE(gr.g.Plot->Band().isEmpty()); // drawn over the curves while the button is down
    gr.g.MouseUp(Qt::LeftButton, 130, 130);
    // Zooming in lowers both numbers: a smaller index means fewer seconds per mark, a smaller
    // factor less value per step.
    EXPECT_LT(gr.g.AxisX->fIndex, index);
    EXPECT_LT(gr.g.ActiveAxis()->fFactor, factor);
    gr.g.Restore(); // the zoom before the band comes back
    EXPECT_EQ(gr.g.AxisX->fIndex, index);
    EXPECT_DOUBLE_EQ(gr.g.ActiveAxis()->fFactor, factor);

    gr.g.LogXOnOff(); // no mouse zoom in logarithmic mode
    gr.g.MouseDown(Qt::LeftButton, 100, 100);
    // A 50 by 50 band, well over the limit, so only the logarithmic mode can keep the index
    // unchanged.
    gr.g.MouseUp(Qt::LeftButton, 150, 150);
    EXPECT_EQ(gr.g.AxisX->fIndex, index);
}

// The start positions lie on both sides of the target, since a scroll that moves one way only
// would never bring the end into view from the other side.
TEST(MdlGraph, ScrollEndTerminatesOnEitherSide) {
    Graph gr;
    MDL::TKVAxisX &x = *gr.g.AxisX;
    // Times on the axis count from the first record, so the last record's absolute time has fFirst
    // taken off before it goes to TimeToWin.
    const uint32_t last = x.fLast - x.fFirst;
    x.fIndex = 5;
    x.fOffset = last + 100000; // the last record lies left of the window
    gr.g.ScrollEndX();
    bool valid = false;
    int32_t px = x.TimeToWin(last, valid);
    EXPECT_GE(px, 0);
    EXPECT_LE(px, gr.g.Plot->width());
    x.fOffset = 0; // far right of the window
    gr.g.ScrollEndX();
    px = x.TimeToWin(last, valid);
    EXPECT_GE(px, 0);
    EXPECT_LE(px, gr.g.Plot->width());

    MDL::TKVAxisY &a = *gr.g.ActiveAxis();
    // Starts the window a million above and a million below the maximum. Afterwards neither flag
    // may be set, which means the maximum lies inside the window.
    for (double offset : {a.fMaxValue + 1e6, a.fMaxValue - 1e6}) {
        a.fOffset = offset;
        gr.g.ScrollEndY();
        bool lo = false, hi = false;
        a.ValueToWin(a.fMaxValue, lo, hi);
        EXPECT_FALSE(lo) << offset;
        EXPECT_FALSE(hi) << offset;
    }
}

// A graph stays locked while curves are added and until CheckAndUnlock is called with an active
// curve set. Taking out the last curve locks it again and leaves ActiveChn at -1. The same sensor
// may be added repeatedly; the limit counts curves, not channels.
TEST(MdlGraph, LockedGraphIgnoresCommandsAndSixteenCurvesAtMost) {
    Recording rec;
    TKVGraphMDL g;
    g.SetSource(&rec.target, &rec.dta);
    for (int i = 0; i < 16; ++i)
        EXPECT_TRUE(g.AddSensor(&rec.target.AI[0], "a", "", 1, 0, 3, 0, 0, 0));
    EXPECT_FALSE(g.AddSensor(&rec.target.AI[0], "a", "", 1, 0, 3, 0, 0, 0));
    EXPECT_FALSE(g.bEnabled);
    const int index = g.AxisX->fIndex;
    g.ZoomOutX();
    EXPECT_EQ(g.AxisX->fIndex, index);
    g.SetSenAsActive(0, true);
    g.CheckAndUnlock();
    EXPECT_TRUE(g.bEnabled);
    // Removing index 0 moves the rest down, so 0 stays a valid index until the list is empty.
    while (!g.AxisYList.empty())
        g.RemoveSensor(0);
    EXPECT_FALSE(g.bEnabled);
    EXPECT_EQ(g.ActiveChn, -1);
}

// In portrait the graph is 1500 high and a legend without a header starts 100 below it: 170 + 1500
// + 100 = 1770. With a header the legend moves to the top right, at 1250. In landscape the graph
// takes what the header leaves of the page, 2000 - 180 = 1820.
TEST(MdlGraph, PrintLayout) {
    Graph gr;
    struct Case {
        bool landscape, header, legend;
        int top, height, legendX, legendY;
    };
    // Page 2000 x 2800 portrait, 2800 x 2000 landscape; three curves shown: legend 170 high.
    const Case cases[] = {
        {false, false, false, 0, 1500, 0, 1600},  {false, true, false, 180, 1500, 1250, 0},
        {false, false, true, 170, 1500, 0, 1770}, {false, true, true, 180, 1500, 1250, 0},
        {true, true, true, 180, 1820, 2050, 0},   {true, false, false, 0, 2000, 2050, 0},
    };
    for (const Case &c : cases) {
        SCOPED_TRACE(testing::Message() << c.landscape << c.header << c.legend);
        const int w = c.landscape ? 2800 : 2000, h = c.landscape ? 2000 : 2800;
        const auto l = gr.g.PrintLayout(w, h, c.landscape, c.header, c.legend);
        EXPECT_EQ(l.top, c.top);
        EXPECT_EQ(l.height, c.height);
        EXPECT_EQ(l.legendX, c.legendX);
        EXPECT_EQ(l.legendY, c.legendY);
        // The legend's height is worked out even in the cases that ask for no legend.
        EXPECT_EQ(l.legendH, 170);
    }
    // The height is 50 plus 40 for each checked curve: 170 for three, 130 for two.
    gr.g.AxisYList[1]->bChecked = false; // not in the legend
    EXPECT_EQ(gr.g.PrintLayout(2000, 2800, false, true, true).legendH, 130);
}

TEST(MdlGraph, PrintsToPDF) {
    limnoro::test::IsolatedHome home;
    Graph gr;
    TKVPrint printer;
    const QString pdf = home.path("graph.pdf");
    printer.SetOutputFileName(pdf);
    gr.g.SetPrinter(&printer);
    gr.g.Print(false, true, true);
    QFile f(pdf);
    ASSERT_TRUE(f.open(QIODevice::ReadOnly));
    // Checks the PDF signature and a minimum size, so an empty or broken-off file fails; what the
    // page shows is not compared.
    EXPECT_TRUE(f.read(5).startsWith("%PDF"));
    EXPECT_GT(f.size(), 1000);
}

TEST(MdlPlot, TheFilePassReadsEachCurveWhereTheUnpackedRecordHasIt) {
    // The pass reads the stored words (the inputs share one, a bit each);
    // the tables read the unpacked record (a value per input). Both must
    // give every curve the same row for every record.
    Graph gr;
    gr.g.SetAllInOneMode();
    gr.g.AxisX->fIndex = 8; // the hourly day across the plot
    // fOffset counts seconds from the first record, so an absolute time needs fFirst taken off.
    gr.g.AxisX->fOffset = mdlview::kStart - 3600 - gr.g.AxisX->fFirst;
    const std::vector<TPlotRecMDL> recs = gr.g.Plot->PlotRecords();
    ASSERT_GE(recs.size(), 20u);
    gr.rec.dta.Init(gr.rec.target.READ.iRecSizeWithT);
    int checked = 0;
    // i counts the records of the file and k those of the plot. Markers advance i alone, because
    // the plot leaves them out; the pairing also needs recs to begin with the file's first record
    // that is not a marker.
    for (int i = 0, k = 0; i < gr.rec.dta.NumOfRec() && k < int(recs.size()); ++i) {
        QByteArray bytes;
        ASSERT_TRUE(gr.rec.dta.GetRecord(i, bytes));
        const auto *p = reinterpret_cast<const uint8_t *>(bytes.constData());
        if (BufferToCardinal(p, 0) & 0x80000000u)
            continue;
        TValueRecMDL raw;
        gr.rec.target.ByteArrToValueRec(p, int32_t(bytes.size()), raw);
        TPlotRecMDL win;
        gr.g.Plot->DigToWin(raw, win);
        for (int c = 0; c < 3; ++c)
            EXPECT_EQ(recs[size_t(k)].Value[c], win.Value[c]) << "record " << i << ", curve " << c;
        ++k;
        ++checked;
    }
    // Keeps the test from passing on a loop that compared next to nothing.
    EXPECT_GE(checked, 20);
}

// Decimals chosen by each label's size printed "-0.4000" beside "1.600" on
// one scale; every label of an axis now carries the factor's decimals.
TEST(MdlAxisY, EveryLabelOfAnAxisHasTheFactorsDecimals) {
    // A label is the view offset plus mark times factor, or minus it when the labels run down:
    // 0.002 - 10 * 0.001 = -0.008. The decimals follow the factor alone: 0.02 gives two, 0.2 one,
    // 5 none.
    struct Case {
        double factor, viewOffset;
        bool down;
        std::vector<const char *> labels; // marks 0, 10, 20, 30
    } cases[] = {
        {0.02, -0.4, false, {"-0.40", "-0.20", "0.00", "0.20"}},
        {0.2, -0.4, false, {"-0.4", "1.6", "3.6", "5.6"}},
        {5, 990, false, {"990", "1040", "1090", "1140"}},
        {0.001, 0.002, true, {"0.002", "-0.008", "-0.018", "-0.028"}},
    };
    for (const Case &c : cases) {
        MDL::TKVAxisY a;
        a.fFactor = c.factor;
        a.fViewOffset = c.viewOffset;
        a.fLabelsDown = c.down;
        // Padding is trimmed and a decimal comma turned into a point, so the result does not
        // depend on the locale.
        for (size_t i = 0; i < c.labels.size(); ++i)
            EXPECT_EQ(a.LabelTxt(int32_t(10 * i)).trimmed().replace(',', '.'), QString(c.labels[i]))
                << c.factor << " mark " << 10 * i;
    }
}

namespace {

// A noisy recording in the fixture logger's record layout: the digital
// inputs' word random bits, every other word noise around aCentre, with
// now and then a missing value (65520 and above) and a marker record.
QString WriteNoise(const limnoro::test::IsolatedHome &home, int aRecSize, int aRecords, uint32_t aStep, int aCentre,
                   int aSpread, bool aMissing = true) {
    const QString path = home.path("noise.MDL");
    QFile f(path);
    EXPECT_TRUE(f.open(QIODevice::WriteOnly));
    // The count is widened before the multiplication, so a large recording cannot overflow int.
    QByteArray all(qsizetype(aRecords) * aRecSize, '\0');
    // A fixed seed gives the same recording on each run, so a difference in the pictures can be
    // reproduced. The shift by 8 in next drops the low bits, which repeat after short periods in a
    // generator of this kind.
    uint32_t seed = 4711;
    auto next = [&seed] {
        seed = seed * 1103515245u + 12345u;
        return seed >> 8;
    };
    for (int i = 0; i < aRecords; ++i) {
        auto *p = reinterpret_cast<uint8_t *>(all.data()) + qsizetype(i) * aRecSize;
        const bool marker = i % 997 == 500;
        CardinalToBuffer(p, 0, (mdlview::kStart + uint32_t(i) * aStep) | (marker ? 0x80000000u : 0));
        WordToBuffer(p, 4, uint16_t(next() & 0xFFFF));
        for (int k = 6; k + 2 <= aRecSize; k += 2) {
            // The word's position k shifts the phase, so the channels' curves do not lie on top of
            // each other. One wave takes about 5650 records.
            const int wave = int(aSpread * std::sin(i / 900.0 + k));
            // The noise adds 0 to a quarter of the spread. Centre 5000 with spread 2500 stays
            // within 2500 to 8125; centre 1200 with spread 900 goes down to 300, where a 4-20 mA
            // input counts as broken.
            int v = aCentre + wave + int(next() % uint32_t(aSpread / 4 + 1));
            if (next() % 1500 == 0 && aMissing)
                v = 65520 + int(next() % 16);
            // Clamped before the cast, since a value outside 16 bits would wrap round to an
            // unrelated digit.
            WordToBuffer(p, k, uint16_t(std::clamp(v, 0, 65535)));
        }
    }
    f.write(all);
    return path;
}

QImage PlotPicture(TKVPlotMDL &p, bool aByRecord) {
    // The pixels of a new QImage are uninitialised, so the paint call has to cover the whole area
    // itself for two pictures to be comparable.
    QImage img(p.size(), QImage::Format_RGB32);
    QPainter c(&img);
    if (aByRecord)
        p.PaintRecordByRecord(c);
    else
        p.Paint(c);
    return img;
}

} // namespace

TEST(MdlPlot, ColumnWiseDrawingPaintsWhatEveryRecordDrawnOnItsOwnPaints) {
    // The plot draws a pixel column of a joined one-pixel curve from the
    // extremes of its records' digits; handing every record to the curves
    // one by one must give the very same picture, for every kind of curve
    // and view.
    struct Case {
        const char *name;
        // Records times step is the time span: 40000 at 30 s are nearly 14 days. Across a plot of
        // at most 900 pixels that puts more than 40 records into an average column, which is what
        // the column-wise drawing needs to come into play.
        int records;
        uint32_t step;
        int centre, spread; // of the digits
        int dot, options;   // symbol, 1 lines | 2 shown
        bool allInOne, zip, logX, black;
        int zoomInX, zoomInY, scrollY;
    };
    const Case cases[] = {
        {"analog input alone, dense", 40000, 30, 5000, 2500, 1, 3, false, false, false, false, 0, 0, 0},
        {"all in one, dense", 40000, 30, 5000, 2500, 1, 3, true, false, false, false, 0, 0, 0},
        {"broken 4-20 mA loops", 40000, 30, 1200, 900, 1, 3, true, false, false, false, 0, 0, 0},
        {"zoomed in: curves leave the window", 40000, 30, 5000, 2500, 1, 3, true, false, false, false, 2, 3, 1},
        {"thinned", 40000, 10, 5000, 2500, 1, 3, true, true, false, false, 1, 0, 0},
        {"logarithmic time", 40000, 30, 5000, 2500, 1, 3, true, false, true, false, 0, 0, 0},
        {"black background", 20000, 30, 5000, 2500, 1, 3, true, false, false, true, 0, 0, 0},
        {"symbols", 8000, 60, 5000, 2500, 2, 3, true, false, false, false, 0, 0, 0},
        {"points without lines", 20000, 30, 5000, 2500, 1, 2, true, false, false, false, 0, 0, 0},
        {"chunk-spanning columns", 90000, 5, 5000, 300, 1, 3, true, false, false, false, 0, 0, 0},
    };
    for (const Case &c : cases) {
        SCOPED_TRACE(c.name);
        limnoro::test::IsolatedHome home;
        Recording rec;
        rec.dta.SetPath(WriteNoise(home, rec.target.READ.iRecSizeWithT, c.records, c.step, c.centre, c.spread));
        TKVGraphMDL g;
        g.resize(900, 500);
        g.SetSource(&rec.target, &rec.dta);
        g.AddSensor(&rec.target.AI[0], "Durchfluss", "", c.dot, 0, c.options, 0x0000FF, 0, 0); // 4-20 mA
        g.AddSensor(&rec.target.AI[2], "Batterie", "", c.dot, 0, c.options, 0x00A000, 0, 0);   // 0-10 V
        g.AddSensor(&rec.target.DI[0], "Pumpe", "", c.dot, 0, c.options, 0x808000, 0, 0);
        g.AddSensor(&rec.target.PB[0].SEN[0], "Pegel", "", c.dot, 0, c.options, 0xFF0000, 36, 0);
        g.AddSensor(&rec.target.PB[0].SEN[1], "Temp", "", c.dot, 0, c.options, 0xFF00FF, 51, 0);
        // Curve 1, the 0-10 V input, is made active; it is the curve drawn where allInOne is
        // false.
        mdlview::OpenCurves(g, rec.target, 1);
        if (c.allInOne)
            g.SetAllInOneMode();
        // ZoomAll follows the choice of mode and comes before the single zoom and scroll steps,
        // which are counted from the full view and would be lost if it ran after them.
        g.ZoomAll();
        g.SetZIPMode(c.zip);
        if (c.logX)
            g.LogXOnOff();
        if (c.black)
            g.SetBG(true);
        for (int i = 0; i < c.zoomInX; ++i)
            g.ZoomInX();
        for (int i = 0; i < c.zoomInY; ++i)
            g.ZoomInY();
        for (int i = 0; i < c.scrollY; ++i)
            g.ScrollDownFast();
        TKVPlotMDL &p = *g.Plot;
        const QImage fast = PlotPicture(p, false), slow = PlotPicture(p, true);
        // Differing pixels are counted instead of stopping at the first, so a failure tells a
        // stray pixel from a wrong curve.
        int differing = 0;
        for (int y = 0; y < fast.height(); ++y)
            for (int x = 0; x < fast.width(); ++x)
                differing += fast.pixel(x, y) != slow.pixel(x, y);
        EXPECT_EQ(differing, 0);
        // And the picture shows curves at all.
        const QImage empty = [&] {
            // Background and grid without curves. Two blank pictures would also be equal, so the
            // drawn one must differ from this in more than 1000 pixels.
            QImage img(p.size(), QImage::Format_RGB32);
            QPainter q(&img);
            q.fillRect(img.rect(), c.black ? QColor(Qt::black) : p.palette().color(QPalette::Button));
            p.PaintGrid(q);
            return img;
        }();
        int drawn = 0;
        for (int y = 0; y < fast.height(); ++y)
            for (int x = 0; x < fast.width(); ++x)
                drawn += fast.pixel(x, y) != empty.pixel(x, y);
        EXPECT_GT(drawn, 1000);
        // On paper (its own mapping, the symbols of print) alike.
        auto paper = [&](bool byRecord) {
            QImage img(1800, 1100, QImage::Format_RGB32);
            img.fill(Qt::white);
            QPainter q(&img);
            p.PrintCurvesTo(q, img.width() - 40, img.height() - 40, byRecord);
            return img;
        };
        const QImage printed = paper(false), printedByRecord = paper(true);
        differing = 0;
        for (int y = 0; y < printed.height(); ++y)
            for (int x = 0; x < printed.width(); ++x)
                differing += printed.pixel(x, y) != printedByRecord.pixel(x, y);
        EXPECT_EQ(differing, 0);
    }
}

TEST(MdlPlot, FirstFrameFromTheOpeningScanPaintsWhatTheFileGives) {
    // The opening scan hands the first frame the pixel columns of its view,
    // so the frame does not read the file again. Where the columns cannot
    // tell (missing values, a digital input, another view, a changed file)
    // the frame reads the file; the picture is always the file's.
    struct Case {
        const char *name;
        int centre;
        // missing puts no-value words into the noise, append adds a record after the scan, and
        // columns is the expected outcome: whether the first frame is drawn from the scan's
        // columns.
        bool missing, digital, zoomInX, append, columns;
    };
    const Case cases[] = {
        {"analog inputs in the scan's lanes", 5000, false, false, false, false, true},
        {"missing values", 5000, true, false, false, false, false},
        {"broken 4-20 mA loops", 1200, false, false, false, false, false},
        {"a digital input among the curves", 5000, false, true, false, false, false},
        {"the view changed after the scan", 5000, false, false, true, false, false},
        {"a record added after the scan", 5000, false, false, false, true, false},
    };
    for (const Case &c : cases) {
        SCOPED_TRACE(c.name);
        limnoro::test::IsolatedHome home;
        Recording rec;
        const int rs = rec.target.READ.iRecSizeWithT;
        const QString path = WriteNoise(home, rs, 60000, 30, c.centre, 2500, c.missing);
        rec.dta.SetPath(path);
        // The columns case rests on AI 2 being one of the words the scan keeps. If the fixture's
        // layout moves it beyond kDigitLanes, the test stops here instead of failing later for no
        // visible reason.
        ASSERT_LE(4 + 2 * rec.target.AI[2].ValueOffset + 2, 4 + 2 * int(kDigitLanes));
        TKVGraphMDL g;
        g.resize(900, 500);
        g.SetSource(&rec.target, &rec.dta);
        g.AddSensor(&rec.target.AI[0], "Durchfluss", "", 1, 0, 3, 0x0000FF, 0, 0); // 4-20 mA
        g.AddSensor(&rec.target.AI[2], "Batterie", "", 1, 0, 3, 0x00A000, 0, 0);   // 0-10 V
        if (c.digital)
            g.AddSensor(&rec.target.DI[0], "Pumpe", "", 1, 0, 3, 0x808000, 0, 0);
        // The curves are opened by hand, without OpenCurves, because here OpeningScan is to supply
        // the extremes along with the columns.
        g.SetSenAsActive(1, true);
        g.CheckAndUnlock();
        g.OpeningScan();
        g.SetAllInOneMode();
        g.ZoomAll();
        if (c.zoomInX)
            g.ZoomInX();
        if (c.append) {
            QFile f(path);
            ASSERT_TRUE(f.open(QIODevice::Append));
            QByteArray r(rs, '\0');
            // The new record comes one step after the last, whose time is kStart + 59999 * 30. The
            // file is closed at the end of this block, so the record is written before the plot
            // paints.
            CardinalToBuffer(reinterpret_cast<uint8_t *>(r.data()), 0, mdlview::kStart + 60000u * 30u);
            f.write(r);
        }
        TKVPlotMDL &p = *g.Plot;
        const QImage first = PlotPicture(p, false);
        EXPECT_EQ(p.ColumnFrames(), c.columns ? 1 : 0);
        // The count must stay as it was: the second frame reads the file, and so gives a picture
        // to hold against the one drawn from the columns.
        const QImage again = PlotPicture(p, false), slow = PlotPicture(p, true);
        EXPECT_EQ(p.ColumnFrames(), c.columns ? 1 : 0) << "the columns serve one frame";
        EXPECT_TRUE(first == again);
        EXPECT_TRUE(first == slow);
        // Both extremes of the inputs came from the same read.
        EXPECT_LT(rec.target.AI[2].READ.iMin, rec.target.AI[2].READ.iMax);
    }
}

TEST(MdlAxisY, MonotoneDigitsCarryValuesAndKeepTheirOrder) {
    // The column-wise drawing takes a column's rows from its smallest and
    // largest digits where the axis says the digits' rows run one way: for
    // every channel kind and view, check every digit.
    Graph gr;
    gr.g.AddSensor(&gr.rec.target.AI[2], "Batterie", "", 1, 0, 3, 0x00A000, 0, 0);
    gr.g.AddSensor(&gr.rec.target.AI[3], "Temp. außen", "", 1, 0, 3, 0x00A000, 0, 0);
    gr.g.AddSensor(&gr.rec.target.PB[0].SEN[1], "Temp", "", 1, 0, 3, 0xFF00FF, 51, 0);
    gr.g.AddSensor(&gr.rec.target.PB[2].SEN[0], "Pegel mm", "", 1, 0, 3, 0xFF00FF, 0, 0);
    // The four curves added here came after OpenCurves had run, so their ranges have to be taken
    // before ZoomAll can fit them.
    for (MDL::TKVAxisY *a : gr.g.AxisYList) {
        a->CalcMAX();
        a->CalcMIN();
    }
    // A negative zoomIn stands for steps outwards; of the two loops below, the one with the wrong
    // sign runs zero times.
    const struct {
        const char *name;
        int zoomIn, scroll;
    } views[] = {{"all", 0, 0}, {"zoomed in", 4, 0}, {"deep, scrolled", 12, 3}, {"out", -3, 0}};
    int monotone = 0;
    for (size_t i = 0; i < gr.g.AxisYList.size(); ++i) {
        MDL::TKVAxisY &a = *gr.g.AxisYList[i];
        for (const auto &v : views) {
            SCOPED_TRACE(testing::Message() << a.sAxis.toStdString() << ", " << v.name);
            // Puts the axis back to the full range, so the views do not build on each other.
            a.ZoomAll();
            for (int k = 0; k < v.zoomIn; ++k)
                a.ZoomIn();
            for (int k = 0; k < -v.zoomIn; ++k)
                a.ZoomOut();
            for (int k = 0; k < v.scroll; ++k)
                a.ScrollDownFast();
            int32_t lo = 0, hi = 0;
            if (!a.MonotoneDigits(lo, hi)) {
                EXPECT_TRUE(a.IsDI()) << "every analog chain keeps the digits' order";
                continue;
            }
            ++monotone;
            ASSERT_LE(lo, hi);
            // Digits below lo must all be missing values and those from lo to hi must all carry
            // one. A gap inside the range could otherwise end up as a column's smallest or largest
            // digit.
            for (int32_t d = 0; d < lo; ++d)
                ASSERT_TRUE(a.fSensor->IsNoValue(d)) << d;
            // dir stays 0 until the row first changes and then holds that direction. Rows may
            // repeat, and either direction is accepted: 300, 300, 299 sets -1, and a later 300
            // would fail.
            int32_t dir = 0, last = 0;
            for (int32_t d = lo; d <= hi; ++d) {
                ASSERT_FALSE(a.fSensor->IsNoValue(d)) << d;
                bool lower = false, higher = false;
                const double val = a.CalcValue(d);
                ASSERT_TRUE(a.HasRow(val, 0, false)) << d;
                const int32_t y = a.ValueToWin(val, lower, higher);
                if (d > lo && y != last) {
                    const int32_t s = y > last ? 1 : -1;
                    ASSERT_TRUE(dir == 0 || dir == s) << "row of digit " << d << " turns back";
                    dir = s;
                }
                last = y;
            }
        }
    }
    // Six analog curves in four views make 24 passes; the bound catches the case that most were
    // skipped.
    EXPECT_GE(monotone, 20);
}
