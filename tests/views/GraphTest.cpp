#include "views/KVAxisXKVL.h"
#include "views/KVAxisYKVL.h"
#include "views/KVGraphKVL.h"
#include "views/KVPlotKVL.h"

#include "base/KVPrinter.h"
#include "tests/views/PaintRecorder.h"
#include "tests/views/ViewsTestUtil.h"

#include <QApplication>
#include <QFileInfo>
#include <QMouseEvent>
#include <QScrollBar>
#include <gtest/gtest.h>

using viewtest::kT0;
using viewtest::Recording;

namespace {

struct Graph {
    Recording rec;
    TKVGraphKVL graph;

    explicit Graph(int count = 2000, uint32_t step = 60, int curves = 2) : rec(viewtest::Ramp(count, step)) {
        graph.resize(1092, 600);
        graph.SetTarget(&rec.target);
        graph.fFileDTA = &rec.file;
        TParamSet none;
        for (int i = 0; i < curves; ++i)
            graph.AddSensor(rec.target.SEN[i].get(), QString("Axis %1").arg(i), "", 2, 0, 0b011, 0x0000FF, i ? 51 : 36,
                            0, none);
        graph.Init();
        graph.InitAxis();
        graph.ZoomAll();
    }

    void mouse(QEvent::Type type, QPoint p, Qt::MouseButton button, Qt::MouseButtons buttons) {
        QMouseEvent e(type, QPointF(p), graph.Plot->mapToGlobal(QPointF(p)), button, buttons, Qt::NoModifier);
        QApplication::sendEvent(graph.Plot, &e);
    }
    void band(QPoint from, QPoint to) {
        mouse(QEvent::MouseButtonPress, from, Qt::LeftButton, Qt::LeftButton);
        mouse(QEvent::MouseMove, to, Qt::NoButton, Qt::LeftButton);
        mouse(QEvent::MouseButtonRelease, to, Qt::LeftButton, Qt::NoButton);
    }
};

} // namespace

TEST(Graph, LayoutFollowsTheWindowSize) {
    Graph g;
    EXPECT_EQ(g.graph.Plot->geometry(), QRect(75, 0, 1092 - 16 - 76, 600 - 16 - 42));
    EXPECT_EQ(g.graph.AxisX->geometry(), QRect(0, 600 - 16 - 42, 1092 - 16, 42));
    EXPECT_EQ(g.graph.ScrollY->geometry(), QRect(1092 - 16, 0, 16, 600 - 16));
}

TEST(Graph, RubberBandZoomsBothAxesAndRestoreGivesTheLastView) {
    Graph g;
    const int indexX = g.graph.AxisX->fIndex;
    const double factor = g.graph.ActiveAxis()->fFactor;
    g.band({100, 100}, {300, 200}); // a fifth of the height: a finer value scale fits it
    EXPECT_LT(g.graph.AxisX->fIndex, indexX);
    EXPECT_LT(g.graph.ActiveAxis()->fFactor, factor);
    EXPECT_GT(g.graph.AxisX->fOffset, 0u);
    EXPECT_FALSE(g.graph.Plot->bBandVisible);
    g.graph.Restore();
    EXPECT_EQ(g.graph.AxisX->fIndex, indexX);
    EXPECT_EQ(g.graph.AxisX->fOffset, 0u);
    EXPECT_DOUBLE_EQ(g.graph.ActiveAxis()->fFactor, factor);
}

TEST(Graph, ABandOfFivePixelsZoomsNothingButSavesTheView) {
    Graph g;
    g.graph.ZoomInX(); // the saved view is now the zoomed-all one
    const int index = g.graph.AxisX->fIndex;
    g.band({100, 100}, {105, 300});
    EXPECT_EQ(g.graph.AxisX->fIndex, index);
    g.graph.Restore(); // swaps with an identical view
    EXPECT_EQ(g.graph.AxisX->fIndex, index);
}

TEST(Graph, RubberBandIsOffOnALogarithmicTimeAxis) {
    Graph g;
    g.graph.LogXOnOff();
    const int index = g.graph.AxisX->fIndex;
    g.band({100, 100}, {300, 400});
    EXPECT_EQ(g.graph.AxisX->fIndex, index);
}

TEST(Graph, TimeZoomKeepsTheScrollBarInStep) {
    Graph g;
    g.graph.ZoomInX();
    g.graph.ZoomInX();
    const uint32_t span = g.graph.AxisX->fLast - g.graph.AxisX->fFirst;
    EXPECT_EQ(g.graph.ScrollX->maximum(), int(span / g.graph.AxisX->GetGridStep()));
    g.graph.ScrollRightFast();
    EXPECT_EQ(g.graph.ScrollX->value(), int(g.graph.AxisX->fOffset / g.graph.AxisX->GetGridStep()));
    // Dropping the thumb scrolls the view to it.
    g.graph.ScrollX->setValue(10);
    EXPECT_EQ(g.graph.AxisX->fOffset, 10 * g.graph.AxisX->GetGridStep());
}

TEST(Graph, ScrollToTheEndBringsTheLastRecordIntoViewFromEitherSide) {
    Graph g(5000, 60);
    for (int i = 0; i < 6; ++i)
        g.graph.ZoomInX();
    auto lastVisible = [&] {
        bool valid = false;
        g.graph.AxisX->TimeToWin(g.graph.AxisX->fLast - g.graph.AxisX->fFirst, valid);
        return valid;
    };
    ASSERT_FALSE(lastVisible());
    g.graph.ScrollEndX();
    EXPECT_TRUE(lastVisible());
    // Past the end (the last record left of the window): it comes back.
    g.graph.AxisX->fOffset += 10000000;
    g.graph.ScrollEndX();
    EXPECT_TRUE(lastVisible());
}

TEST(Graph, ScrollToTheTopOfTheValuesEndsWithTheMaximumInView) {
    Graph g;
    TKVAxisY *a = g.graph.ActiveAxis();
    for (int i = 0; i < 4; ++i)
        g.graph.ZoomInY();
    for (double shift : {-1e6, 1e6}) {
        a->fOffset = a->fMaxValue + shift;
        g.graph.ScrollEndY();
        bool lo = false, hi = false;
        a->ValueToWin(a->fMaxValue, lo, hi);
        EXPECT_FALSE(lo || hi) << shift;
    }
}

TEST(Graph, ValueZoomLimits) {
    Graph g;
    TKVAxisY *a = g.graph.ActiveAxis();
    a->fIndex = 23;
    a->fFactor = 50000;
    g.graph.ZoomOutY();
    EXPECT_EQ(a->fIndex, 23);
    a->fIndex = 0;
    a->fFactor = 0.001;
    g.graph.ZoomInY();
    EXPECT_DOUBLE_EQ(a->fFactor, 0.001);
}

TEST(Graph, SensorListOperations) {
    Graph g;
    TKVAxisY *first = g.graph.AxisYList[0];
    g.graph.ListUp(); // the first axis cannot move up
    EXPECT_EQ(g.graph.AxisYList[0], first);
    g.graph.ListDown();
    EXPECT_EQ(g.graph.AxisYList[1], first);
    g.graph.SetSenAsActiveDirect(1);
    g.graph.ListDown(); // the last axis cannot move down
    EXPECT_EQ(g.graph.AxisYList[1], first);

    g.graph.SetNextSenAsActive();
    EXPECT_EQ(g.graph.iActiveChn, 0);
    EXPECT_TRUE(g.graph.AxisYList[0]->fIsActive);
    EXPECT_FALSE(g.graph.AxisYList[1]->fIsActive);

    g.graph.RemoveSensor(1);
    g.graph.RemoveSensor(0);
    EXPECT_FALSE(g.graph.bEnabled);
    EXPECT_EQ(g.graph.iActiveChn, -1);
    const uint32_t offset = g.graph.AxisX->fOffset;
    g.graph.ScrollRightFast(); // locked: nothing happens
    EXPECT_EQ(g.graph.AxisX->fOffset, offset);
}

TEST(Graph, ModeSwitches) {
    Graph g;
    g.graph.SetAllInOneMode();
    EXPECT_TRUE(g.graph.Plot->bAllInOne);
    EXPECT_TRUE(g.graph.AxisYList[1]->fUseChnCol);
    g.graph.InvertBG();
    EXPECT_TRUE(g.graph.Plot->bIsBlackBG);
    EXPECT_TRUE(g.graph.AxisX->IsBlackBG);
    EXPECT_TRUE(g.graph.AxisYList[0]->bIsBlackBG);
    g.graph.LogXOnOff();
    EXPECT_TRUE(g.graph.AxisX->IsLogX);
    const uint32_t offset = g.graph.AxisX->fOffset;
    g.graph.ScrollRight(); // no time scrolling on a logarithmic scale
    EXPECT_EQ(g.graph.AxisX->fOffset, offset);
}

TEST(Graph, PrintsToAPdfInBothOrientations) {
    Graph g;
    TKVPrint printer;
    g.graph.SetPrinter(&printer);
    for (TPrinterOrientation o : {poPortrait, poLandscape}) {
        const QString path = g.rec.home.path(o == poPortrait ? "portrait.pdf" : "landscape.pdf");
        printer.SetOutputFileName(path);
        printer.SetScaling(pscMetric10);
        printer.SetOrientation(o);
        g.graph.Print(false, true, true);
        EXPECT_GT(QFileInfo(path).size(), 1000) << path.toStdString();
    }
}

// On the logarithmic scale the axis drew its marks 75 pixels (the plot's
// left margin) left of the grid lines and records they name.
TEST(Graph, LogarithmicMarksStandOverTheGridLinesAndRecordsTheyName) {
    Graph g(2000, 60, 1);
    g.graph.LogXOnOff();
    g.graph.show();
    const QImage axis = g.graph.AxisX->grab().toImage();
    const QImage plot = g.graph.Plot->grab().toImage();
    const auto marks = g.graph.AxisX->LogMarks(false, g.graph.Plot->width());
    ASSERT_GE(marks.size(), 2u);
    const QColor grey(0x80, 0x80, 0x80);
    const int left = g.graph.Plot->x();
    for (const auto &m : marks) {
        if (m.x <= 40 || m.x >= g.graph.Plot->width())
            continue;
        // The grid line of the plot, the full-height mark of the axis and a
        // record at the mark's time share one column.
        EXPECT_EQ(plot.pixelColor(m.x, plot.height() / 2 + 3), grey) << m.x;
        EXPECT_EQ(axis.pixelColor(left + m.x, 35), QColor(Qt::black)) << m.x;
        EXPECT_NE(axis.pixelColor(left + m.x - 1, 35), QColor(Qt::black)) << m.x;
        TPlotRawDataKVL raw{};
        raw.Time = m.time;
        TPlotRecKVL win{};
        g.graph.Plot->DigToWin(raw, win, false);
        EXPECT_EQ(win.Time, m.x);
    }

    // On paper the plot stands at ALeft: its grid lines and its records too.
    constexpr int kLeft = 190, kTop = 50, kWidth = 4600, kHeight = 1200;
    viewtest::PaintRecorder paper(kLeft + kWidth + 10, kTop + kHeight + 10);
    {
        QPainter p(&paper);
        g.graph.Plot->PrintGrid(p, kLeft, kTop, kWidth, kHeight, false);
    }
    const auto printed = g.graph.AxisX->LogMarks(true, kWidth);
    ASSERT_GE(printed.size(), 2u);
    for (const auto &m : printed) {
        bool line = false;
        for (const QLine &l : paper.lines)
            line = line || (l.x1() == kLeft + m.x && l.x2() == kLeft + m.x && l.y1() != l.y2());
        EXPECT_TRUE(line) << m.x;
        TPlotRawDataKVL raw{};
        raw.Time = m.time;
        TPlotRecKVL win{};
        g.graph.Plot->DigToPrnWin(kWidth, kHeight, raw, win);
        EXPECT_EQ(win.Time, m.x);
    }
}

// The band was drawn by inverting pixels: on a mid-grey grid line the
// inverse of grey is grey, and the band's edge vanished.
TEST(Graph, RubberBandStandsOutOnGridLinesAndBothBackgrounds) {
    for (bool black : {false, true}) {
        Graph g;
        if (black)
            g.graph.InvertBG();
        g.graph.show();
        TKVPlotKVL &plot = *g.graph.Plot;
        const int gridY = plot.height() - 1 - 20 * 5; // a horizontal grid line
        const QImage before = plot.grab().toImage();
        ASSERT_EQ(before.pixelColor(200, gridY), QColor(0x80, 0x80, 0x80));
        // Dragged downwards from the grid line: the band's top edge lies on it.
        g.mouse(QEvent::MouseButtonPress, {120, gridY}, Qt::LeftButton, Qt::LeftButton);
        g.mouse(QEvent::MouseMove, {400, gridY + 90}, Qt::NoButton, Qt::LeftButton);
        const QImage during = plot.grab().toImage();
        const QRect band = plot.BandRect.normalized();
        ASSERT_EQ(band.top(), gridY);
        const int bottomY = band.top() + band.height(), leftX = band.left();
        auto visible = [&](int x, int y) {
            const QColor a = before.pixelColor(x, y), b = during.pixelColor(x, y);
            return std::abs(a.lightness() - b.lightness()) >= 100;
        };
        // Every stretch of eight pixels along the edges shows the band.
        for (int x0 = leftX + 4; x0 + 8 <= band.right() - 4; x0 += 8) {
            bool top = false, bottom = false;
            for (int x = x0; x < x0 + 8; ++x) {
                top = top || visible(x, gridY);
                bottom = bottom || visible(x, bottomY);
            }
            EXPECT_TRUE(top) << black << " top at " << x0;
            EXPECT_TRUE(bottom) << black << " bottom at " << x0;
        }
        for (int y0 = gridY + 4; y0 + 8 <= bottomY - 4; y0 += 8) {
            bool side = false;
            for (int y = y0; y < y0 + 8; ++y)
                side = side || visible(leftX, y);
            EXPECT_TRUE(side) << black << " left side at " << y0;
        }
        g.mouse(QEvent::MouseButtonRelease, {400, gridY + 90}, Qt::LeftButton, Qt::NoButton);
    }
}

// The time scale starts at the plot's left edge, but the whole span was
// fitted into the axis's full width: at some widths the last hours of a day
// lay right of the plot, out of view.
TEST(Graph, ZoomAllShowsTheLastRecordAtEveryWidth) {
    Graph g(1441, 60); // a day of minute records
    for (int width : {700, 760, 792, 830, 900, 1092, 1300, 1600}) {
        g.graph.resize(width, 600);
        g.graph.ZoomAll();
        bool valid = false;
        const int x = g.graph.AxisX->TimeToWin(g.graph.AxisX->fLast - g.graph.AxisX->fFirst, valid);
        EXPECT_TRUE(valid) << width;
        EXPECT_LE(x, g.graph.Plot->width()) << width;
        // The finest level that fits: one level finer puts the end out of view.
        g.graph.ZoomInX();
        EXPECT_GE(g.graph.AxisX->TimeToWin(g.graph.AxisX->fLast - g.graph.AxisX->fFirst), g.graph.Plot->width())
            << width;
    }
}
