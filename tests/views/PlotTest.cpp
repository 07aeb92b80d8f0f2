#include "views/KVAxisXKVL.h"
#include "views/KVAxisYKVL.h"
#include "views/KVGraphKVL.h"
#include "views/KVPlotKVL.h"

#include "tests/views/ViewsTestUtil.h"

#include <QImage>
#include <QPainter>
#include <algorithm>
#include <cmath>
#include <gtest/gtest.h>

using viewtest::kNoValue;
using viewtest::kT0;
using viewtest::Record;
using viewtest::Recording;

namespace {

// A graph of 1000 x 600 pixels over a recording with its level curve
// (symbols, lines) and, optionally, the temperature curve.
struct GraphFixture {
    Recording rec;
    TKVGraphKVL graph;

    explicit GraphFixture(const std::vector<Record> &recs, bool twoCurves = false, int dot = 2) : rec(recs) {
        graph.resize(1000 + 16 + 76 + 75 - 75, 600);
        graph.SetTarget(&rec.target);
        graph.fFileDTA = &rec.file;
        TParamSet none;
        graph.AddSensor(rec.target.SEN[0].get(), "Level", "", dot, 0, 0b011, 0x0000FF, 36, 0, none);
        if (twoCurves)
            graph.AddSensor(rec.target.SEN[1].get(), "Temp", "", dot, 0, 0b011, 0x008000, 51, 0, none);
        graph.Init();
        graph.InitAxis();
        graph.ZoomAll();
    }
    TKVPlotKVL &plot() { return *graph.Plot; }
};

// The plot's own picture.
QImage PaintedBy(TKVPlotKVL &plot) {
    QImage img(plot.size(), QImage::Format_RGB32);
    QPainter p(&img);
    plot.Paint(p);
    p.end();
    return img;
}

// The plot's background and grid, for drawing the records on by hand.
QImage GridOf(TKVPlotKVL &plot) {
    QImage img(plot.size(), QImage::Format_RGB32);
    QPainter p(&img);
    p.fillRect(img.rect(), plot.palette().color(QPalette::Button));
    plot.PaintGrid(p);
    p.end();
    return img;
}

// A record in window coordinates, as the plot maps it.
TPlotRecKVL WindowRecordOf(TKVPlotKVL &plot, const Record &r) {
    TPlotRawDataKVL raw;
    raw.Time = r.time;
    for (int k = 0; k < 3; ++k)
        raw.Value[k] = r.v[k];
    TPlotRecKVL win{};
    plot.DigToWin(raw, win, true);
    return win;
}

int DifferingPixels(const QImage &a, const QImage &b) {
    int differing = 0;
    for (int y = 0; y < a.height(); ++y)
        for (int x = 0; x < a.width(); ++x)
            differing += a.pixel(x, y) != b.pixel(x, y);
    return differing;
}

} // namespace

TEST(Plot, MarkerRecordsAndRepeatedTimesNeverBecomePoints) {
    GraphFixture f({{kT0, {20000, 25000, 1}},
                    {(kT0 + 60) | 0x80000000u, {30000, 25000, 1}}, // carries a log item
                    {kT0 + 60, {21000, 25000, 1}},
                    {kT0 + 60, {40000, 25000, 1}}, // same time again: not drawn
                    {kT0 + 120, {22000, 25000, 1}}});
    const auto trace = f.plot().TraceCurves();
    ASSERT_EQ(trace.size(), 1u);
    EXPECT_EQ(trace[0].symbols.size(), 3u);
    EXPECT_EQ(trace[0].lines.size(), 2u);
}

TEST(Plot, ZipModeKeepsOneRecordPerZipStep) {
    // 10-second records at zoom index 9 (ZipStep 60 s): one point per 70 s.
    GraphFixture f(viewtest::Ramp(71, 10, 1000, 900)); // steep, so no two points share a pixel
    f.graph.AxisX->fIndex = 9;
    f.graph.SetZIPMode(true);
    const auto trace = f.plot().TraceCurves();
    ASSERT_EQ(trace.size(), 1u);
    EXPECT_EQ(trace[0].symbols.size(), 11u); // at 0, 70, ..., 700 s
}

TEST(Plot, MissingValuesBreakTheCurveWithArrows) {
    for (uint16_t missing : {uint16_t(0xFFF0), uint16_t(0xFFFE)}) {
        GraphFixture f({{kT0, {20000, 25000, 1}}, {kT0 + 60, {missing, 25000, 1}}, {kT0 + 120, {20000, 25000, 1}}});
        const auto trace = f.plot().TraceCurves();
        ASSERT_EQ(trace.size(), 1u);
        EXPECT_EQ(trace[0].symbols.size(), 2u) << missing;
        EXPECT_TRUE(trace[0].lines.empty()) << missing; // no line joins the two points
        ASSERT_EQ(trace[0].arrows.size(), 2u) << missing;
        const QPoint p0 = trace[0].symbols[0], p1 = trace[0].symbols[1];
        // The earlier point gets an up-pointing arrow at the point itself; the
        // later one an arrow pointing down, drawn 25 pixels above it.
        EXPECT_FALSE(trace[0].arrows[0].first);
        EXPECT_EQ(trace[0].arrows[0].second, p0);
        EXPECT_TRUE(trace[0].arrows[1].first);
        EXPECT_EQ(trace[0].arrows[1].second, QPoint(p1.x(), p1.y() - 25));
    }
}

TEST(Plot, AWindowBetweenTwoRecordsDrawsOneLineAcrossIt) {
    GraphFixture f({{kT0, {20000, 25000, 1}}, {kT0 + 100000, {30000, 25000, 1}}});
    f.graph.AxisX->fIndex = 0; // 1 s per 5 px: the window spans 200 s
    f.graph.AxisX->fOffset = 50000;
    const auto trace = f.plot().TraceCurves();
    ASSERT_EQ(trace.size(), 1u);
    ASSERT_EQ(trace[0].lines.size(), 1u);
    EXPECT_EQ(trace[0].lines[0].x1(), -1); // from the record left of the window
    EXPECT_GT(trace[0].lines[0].x2(), f.plot().width());
}

TEST(Plot, DenseRecordsCollapseToOneRunPerPixelColumn) {
    // 20 000 records on a 1000-pixel plot: the picture needs a few thousand
    // strokes, not one per record.
    GraphFixture f(viewtest::Ramp(20000, 10, 1000, 3), false, 1);
    const auto trace = f.plot().TraceCurves();
    ASSERT_EQ(trace.size(), 1u);
    EXPECT_LT(trace[0].lines.size(), 3000u);
    EXPECT_GT(trace[0].lines.size(), 500u);
}

TEST(Plot, AllInOneDrawsEveryCheckedCurve) {
    GraphFixture f(viewtest::Ramp(10, 60), true);
    EXPECT_EQ(f.plot().TraceCurves()[1].symbols.size(), 0u); // only the active curve
    f.graph.SetAllInOneMode();
    const auto trace = f.plot().TraceCurves();
    EXPECT_EQ(trace[0].symbols.size(), 10u);
    EXPECT_EQ(trace[1].symbols.size(), 10u);
    f.graph.AxisYList[1]->bChecked = false;
    EXPECT_EQ(f.plot().TraceCurves()[1].symbols.size(), 0u);
}

TEST(ValueAxis, DigitsToShownValues) {
    Recording rec(viewtest::Ramp(3, 60));
    TKVAxisY axis;
    axis.fSensor = rec.target.SEN[0].get();
    axis.fOUTPUT.Init(36, 0, 0, 0, 0); // level in m, as measured
    bool invalid = true;
    const double v = axis.CalcValue(kT0, 32500, invalid);
    EXPECT_FALSE(invalid);
    EXPECT_NEAR(v, 5.0, 1e-9); // half of the 0..10 m range
    invalid = false;
    EXPECT_EQ(axis.CalcValue(kT0, kNoValue, invalid), 0);
    EXPECT_FALSE(invalid); // the plot skips missing digits before it asks
}

TEST(Plot, CollapsedColumnsPaintTheSamePixelsAsEveryRecordDrawnOnItsOwn) {
    // Noisy records, many per pixel column: the plot draws each column's
    // span once; drawing every record's line and point by itself must give
    // the very same picture.
    std::vector<Record> recs;
    uint32_t seed = 12345;
    for (int i = 0; i < 6000; ++i) {
        seed = seed * 1103515245u + 12345u;
        recs.push_back({kT0 + uint32_t(i) * 30, {uint16_t(20000 + (seed >> 16) % 9000), 25000, 1}});
    }
    GraphFixture f(recs, false, 1);
    f.graph.resize(500, 400);
    f.graph.ZoomAll();
    TKVPlotKVL &plot = f.plot();
    const QImage fast = PaintedBy(plot);
    QImage slow = GridOf(plot);
    {
        QPainter p(&slow);
        const TKVAxisY &axis = *f.graph.AxisYList[0];
        const QColor col = KVGraphDeclKVL::ColorRefToQColor(axis.iColor);
        p.setPen(QPen(col, axis.iLineID + 1));
        p.setBrush(col);
        TPlotRecKVL prev{};
        bool have = false;
        for (const Record &r : recs) {
            const TPlotRecKVL win = WindowRecordOf(plot, r);
            ASSERT_GE(win.Value[0], 0);
            if (have)
                p.drawLine(prev.Time, prev.Value[0], win.Time, win.Value[0]);
            TKVPlotKVL::PaintValueAtPos(p, win.Time, win.Value[0], axis.iColor, 1, false);
            prev = win;
            have = true;
        }
    }
    EXPECT_EQ(DifferingPixels(fast, slow), 0);
}

TEST(Plot, RowsKeptFromTheLastPaintFollowEveryChangeOfTheView) {
    // One graph painted before each change, one fresh: they must draw alike.
    auto symbols = [](TKVPlotKVL &p) { return p.TraceCurves()[0].symbols; };
    GraphFixture painted(viewtest::Ramp(300, 60, 1000, 150)), fresh(viewtest::Ramp(300, 60, 1000, 150));
    symbols(painted.plot());
    painted.graph.ZoomInY();
    fresh.graph.ZoomInY();
    EXPECT_EQ(symbols(painted.plot()), symbols(fresh.plot()));
    painted.graph.ScrollDownFast();
    fresh.graph.ScrollDownFast();
    EXPECT_EQ(symbols(painted.plot()), symbols(fresh.plot()));
    TParamSet none;
    painted.graph.UpdateSensor(0, 2, 0, 0b011, 0xFF, 34, 0, "cm", "", true, false, none); // unit cm
    fresh.graph.UpdateSensor(0, 2, 0, 0b011, 0xFF, 34, 0, "cm", "", true, false, none);
    EXPECT_EQ(symbols(painted.plot()), symbols(fresh.plot()));
    painted.graph.resize(painted.graph.width(), 300); // a lower window
    fresh.graph.resize(fresh.graph.width(), 300);
    EXPECT_EQ(symbols(painted.plot()), symbols(fresh.plot()));
}

TEST(Plot, OnePassOverTheRecordsPaintsWhatEveryRecordDrawnOnItsOwnPaints) {
    // Two noisy curves read in one pass over chunks of records: each curve
    // must come out as if every record's line and symbol were drawn by
    // itself, the active curve on top, across the chunk boundaries.
    const struct {
        const char *name;
        int records, dot, active;
        bool markers; // every seventh record carries a log item: no point
        int spread;   // of the digits: a small one leaves no digit unseen
    } cases[] = {
        {"one-pixel symbols, several chunks", 30000, 1, 0, false, 20000},
        {"the second curve active", 30000, 1, 1, false, 20000},
        {"round symbols", 12000, 2, 0, false, 20000},
        {"records between the points", 30000, 1, 0, true, 20000},
        {"every digit of a range seen", 60000, 1, 0, false, 700},
        {"every digit seen, records between", 60000, 1, 1, true, 700},
    };
    for (const auto &c : cases) {
        SCOPED_TRACE(c.name);
        std::vector<Record> recs;
        uint32_t seed = 777;
        for (int i = 0; i < c.records; ++i) {
            seed = seed * 1103515245u + 12345u;
            const uint16_t level = uint16_t(15000 + (seed >> 16) % c.spread);
            seed = seed * 1103515245u + 12345u;
            const uint16_t temp = uint16_t(20000 + (seed >> 16) % (c.spread * 3 / 4));
            const uint32_t marker = c.markers && i % 7 == 3 ? 0x80000000u : 0;
            recs.push_back({(kT0 + uint32_t(i) * 20) | marker, {level, temp, 1}});
        }
        GraphFixture f(recs, true, c.dot);
        f.graph.resize(700, 400);
        f.graph.ZoomAll();
        f.graph.SetAllInOneMode();
        TKVPlotKVL &plot = f.plot();
        plot.iActiveChn = c.active;
        const QImage fast = PaintedBy(plot);
        QImage slow = GridOf(plot);
        {
            QPainter p(&slow);
            std::vector<TPlotRecKVL> wins;
            for (const Record &r : recs)
                if (!(r.time & 0x80000000u))
                    wins.push_back(WindowRecordOf(plot, r));
            for (int curve : {1 - c.active, c.active}) {
                const TKVAxisY &axis = *f.graph.AxisYList[size_t(curve)];
                const QColor col = KVGraphDeclKVL::ColorRefToQColor(axis.iColor);
                for (size_t i = 0; i < wins.size(); ++i) {
                    ASSERT_GE(wins[i].Value[curve], 0);
                    p.setPen(QPen(col, axis.iLineID + 1));
                    p.setBrush(col);
                    if (i > 0)
                        p.drawLine(wins[i - 1].Time, wins[i - 1].Value[curve], wins[i].Time, wins[i].Value[curve]);
                    TKVPlotKVL::PaintValueAtPos(p, wins[i].Time, wins[i].Value[curve], axis.iColor, c.dot, false);
                }
            }
        }
        EXPECT_EQ(DifferingPixels(fast, slow), 0);
        // And again with the rows kept from the first paint.
        EXPECT_EQ(DifferingPixels(PaintedBy(plot), slow), 0);
    }
}

TEST(Plot, RowsFoundARunAtATimeAreTheRowsOfEveryDigitOnItsOwn) {
    // The paint finds the rows of a column's digit range from where the row
    // changes; for every sensor kind, value mode and view they must be the
    // rows each digit gets when converted by itself.
    GraphFixture f(viewtest::Ramp(300, 60, 1000, 150), true);
    TParamSet none;
    f.graph.AddSensor(f.rec.target.SEN[2].get(), "Cond", "", 1, 0, 0b011, 0x800000, 64, 0, none);
    // A 4..20 mA input, broken below 2 mA.
    f.rec.target.InsertSenPrb(17, 225, 152, 2, 4, 0, 0, 0, 0, 20000, 4000, 20000, false);
    f.rec.target.READ.MASK[0] = 0b1111;
    f.rec.target.AssignRecStatusToSen();
    f.rec.target.AssignValueOfsToSen();
    f.graph.AddSensor(f.rec.target.SEN[3].get(), "AI", "", 1, 0, 0b011, 0x808000, 152, 0, none);
    f.graph.Init();
    f.graph.InitAxis();
    f.graph.ZoomAll();
    f.graph.SetAllInOneMode();
    TParamSet datum;
    datum.InitONEandTWO(1000, 250);
    const struct {
        const char *name;
        int zoomIn, scrollDown;
    } views[] = {{"all", 0, 0}, {"zoomed in", 3, 0}, {"zoomed in, scrolled", 3, 2}, {"deep", 9, 1}, {"out", -2, 0}};
    for (int sensor = 0; sensor < 4; ++sensor) {
        const int modes = sensor == 3 ? 3 : 5;
        for (int mode = 0; mode < modes; ++mode) {
            for (const auto &v : views) {
                SCOPED_TRACE(testing::Message() << "sensor " << sensor << ", mode " << mode << ", view " << v.name);
                TKVAxisY &axis = *f.graph.AxisYList[size_t(sensor)];
                f.graph.UpdateSensor(sensor, 1, 0, 0b011, axis.iColor, axis.fOUTPUT.iUnitID, mode, axis.sAxis, "",
                                     false, true, datum);
                f.graph.SetSenAsActiveDirect(sensor);
                f.graph.ZoomAll();
                for (int i = 0; i < v.zoomIn; ++i)
                    f.graph.ZoomInY();
                for (int i = 0; i < -v.zoomIn; ++i)
                    f.graph.ZoomOutY();
                for (int i = 0; i < v.scrollDown; ++i)
                    f.graph.ScrollDownFast();
                const auto byRuns = f.plot().DigitRows(sensor, true, 0, kNoValue - 1, true);
                const auto each = f.plot().DigitRows(sensor, true, 0, kNoValue - 1, false);
                ASSERT_EQ(byRuns.size(), size_t(kNoValue));
                EXPECT_EQ(byRuns, each);
                // A range inside, as a pixel column asks for it.
                EXPECT_EQ(f.plot().DigitRows(sensor, true, 21000, 23999, true),
                          std::vector<int16_t>(each.begin() + 21000, each.begin() + 24000));
                // And the rows must not all be alike, or the check says little.
                EXPECT_NE(*std::min_element(each.begin(), each.end()), *std::max_element(each.begin(), each.end()));
            }
        }
    }
}

TEST(Plot, FirstFrameFromTheOpeningScanPaintsWhatTheFileGives) {
    // The opening scan hands the first frame the pixel columns of the time
    // axis zoomed to fit, so the frame does not read the file again. Where
    // the columns cannot tell (missing values, round symbols, points outside
    // the window, another view, a changed file) the frame reads the file;
    // the picture is always the one a graph opened without the columns
    // paints.
    struct Case {
        const char *name;
        int dot;
        bool markers, missing, zoomInX, zoomInY, append, columns;
    };
    const Case cases[] = {
        {"joined one-pixel curves", 1, false, false, false, false, false, true},
        {"log items and repeated times between the records", 1, true, false, false, false, false, true},
        {"missing values", 1, false, true, false, false, false, false},
        {"round symbols", 2, false, false, false, false, false, false},
        {"the time axis zoomed in after the scan", 1, false, false, true, false, false, false},
        {"the value axis zoomed in: points outside the window", 1, false, false, false, true, false, false},
        {"a record added after the scan", 1, false, false, false, false, true, false},
    };
    for (const Case &c : cases) {
        SCOPED_TRACE(c.name);
        std::vector<Record> recs;
        uint32_t seed = 4242, t = kT0;
        for (int i = 0; i < 30000; ++i) {
            seed = seed * 1103515245u + 12345u;
            const uint16_t level = uint16_t(15000 + 6000 * std::sin(i / 2000.0) + (seed >> 16) % 3000);
            seed = seed * 1103515245u + 12345u;
            const uint16_t temp = c.missing && i % 997 == 500 ? kNoValue : uint16_t(20000 + (seed >> 16) % 4000);
            const bool marker = c.markers && i % 7 == 3, repeated = c.markers && i % 11 == 5;
            if (!repeated)
                t += 20;
            recs.push_back({marker ? t | 0x80000000u : t, {level, temp, uint16_t(i)}});
        }
        Recording rec(recs);
        // Opened as the viewer opens it, with the opening scan or without.
        auto open = [&](TKVGraphKVL &g, bool scan) {
            g.resize(700 + 16 + 76, 400);
            g.SetTarget(&rec.target);
            g.fFileDTA = &rec.file;
            TParamSet none;
            g.AddSensor(rec.target.SEN[0].get(), "Level", "", c.dot, 0, 0b011, 0x0000FF, 36, 0, none);
            g.AddSensor(rec.target.SEN[1].get(), "Temp", "", c.dot, 0, 0b011, 0x008000, 51, 0, none);
            g.Init();
            if (scan)
                g.OpeningScan();
            else
                rec.target.FindMinAndMaxValues(rec.path);
            g.InitAxis();
            g.ZoomAll();
            g.SetAllInOneMode();
            if (c.zoomInX)
                g.ZoomInX();
            if (c.zoomInY)
                for (int i = 0; i < 3; ++i)
                    g.ZoomInY();
        };
        TKVGraphKVL scanned, plain;
        open(scanned, true);
        open(plain, false);
        if (c.append) {
            QFile f(rec.path);
            ASSERT_TRUE(f.open(QIODevice::Append));
            f.write(viewtest::Bytes({{t + 20, {15000, 21000, 0}}}));
        }
        TKVPlotKVL &p = *scanned.Plot;
        const QImage first = PaintedBy(p);
        EXPECT_EQ(p.ColumnFrames(), c.columns ? 1 : 0);
        const QImage again = PaintedBy(p), reference = PaintedBy(*plain.Plot);
        EXPECT_EQ(p.ColumnFrames(), c.columns ? 1 : 0) << "the columns serve one frame";
        EXPECT_EQ(DifferingPixels(first, reference), 0);
        EXPECT_EQ(DifferingPixels(again, reference), 0);
        EXPECT_EQ(plain.Plot->ColumnFrames(), 0);
    }
}
