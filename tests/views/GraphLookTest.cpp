// The look of both graph families (probe and logger) under the desktop's
// palette and fonts: the value scale readable on a dark button face, and the
// time scale's three rows of labels apart and inside the axis whatever the
// font, with the axis as high as they need.

#include "views/KVAxisXKVL.h"
#include "views/KVAxisXMDL.h"
#include "views/KVAxisYKVL.h"
#include "views/KVAxisYMDL.h"
#include "views/KVGraphKVL.h"
#include "views/KVGraphMDL.h"

#include "tests/views/MdlGraphOpen.h"
#include "tests/views/MdlViewsTestUtil.h"
#include "tests/views/PaintRecorder.h"
#include "tests/views/ViewsTestUtil.h"

#include <QApplication>
#include <QImage>
#include <QPainter>
#include <QPalette>
#include <gtest/gtest.h>

#include <functional>
#include <memory>

namespace {

// A probe graph over a day and a half of minute records, and a logger graph
// over the logger recording, each set up as the programs set them up.
struct ProbeGraph {
    viewtest::Recording rec{viewtest::Ramp(2000, 60)};
    TKVGraphKVL graph;
    ProbeGraph() {
        graph.resize(1000, 500);
        graph.SetTarget(&rec.target);
        graph.fFileDTA = &rec.file;
        TParamSet none;
        graph.AddSensor(rec.target.SEN[0].get(), "Pegel", "", 2, 0, 0b011, 0x0000FF, 36, 0, none);
        graph.Init();
        graph.InitAxis();
        graph.ZoomAll();
    }
};

struct LoggerGraph {
    mdlview::Recording rec;
    TKVGraphMDL graph;
    LoggerGraph() {
        graph.resize(1000, 500);
        graph.SetSource(&rec.target, &rec.dta);
        graph.AddSensor(&rec.target.PB[0].SEN[0], "Pegel", "Level", 3, 1, 3, 0xFF0000, 36, 0);
        mdlview::OpenCurves(graph, rec.target);
        graph.ZoomAll();
    }
};

// The application's palette for the length of a test.
class Palette {
public:
    explicit Palette(const QPalette &p) : saved_(QApplication::palette()) { QApplication::setPalette(p); }
    ~Palette() { QApplication::setPalette(saved_); }

private:
    QPalette saved_;
};

QPalette Dark() {
    QPalette p;
    p.setColor(QPalette::Window, QColor(0x35, 0x35, 0x35));
    p.setColor(QPalette::WindowText, QColor(0xF0, 0xF0, 0xF0));
    p.setColor(QPalette::Button, QColor(0x35, 0x35, 0x35));
    p.setColor(QPalette::ButtonText, QColor(0xF0, 0xF0, 0xF0));
    p.setColor(QPalette::Base, QColor(0x20, 0x20, 0x20));
    p.setColor(QPalette::Text, QColor(0xF0, 0xF0, 0xF0));
    return p;
}

// Pixels of a colour in the part of an image right of x.
int Count(const QImage &img, int fromX, QRgb colour) {
    int n = 0;
    for (int y = 0; y < img.height(); ++y)
        for (int x = fromX; x < img.width(); ++x)
            n += (img.pixel(x, y) & 0xFFFFFF) == (colour & 0xFFFFFF);
    return n;
}

template <typename Axis> QImage Render(Axis &a) {
    QImage img(a.size(), QImage::Format_RGB32);
    img.fill(Qt::magenta);
    QPainter p(&img);
    a.Paint(p);
    return img;
}

} // namespace

// With a dark palette the value scale was black on the dark button face:
// marks and numbers take the palette's text colour there, while a light
// palette keeps them black.
TEST(GraphLook, ValueScaleMarksAndNumbersTakeThePalettesTextColour) {
    constexpr int kRightOfStrip = 18; // the caption strip is silver in any palette
    for (bool dark : {false, true}) {
        SCOPED_TRACE(dark ? "dark" : "light");
        Palette pal(dark ? Dark() : QApplication::palette());
        const QRgb text = QApplication::palette().color(QPalette::ButtonText).rgb();
        std::vector<std::pair<const char *, std::function<QImage()>>> axes;
        ProbeGraph probe;
        LoggerGraph logger;
        axes.push_back({"probe", [&] { return Render(*probe.graph.ActiveAxis()); }});
        axes.push_back({"logger", [&] { return Render(*logger.graph.ActiveAxis()); }});
        for (auto &[name, render] : axes) {
            const QImage img = render();
            EXPECT_GT(Count(img, kRightOfStrip, text), 20) << name;
            if (dark) {
                EXPECT_EQ(Count(img, kRightOfStrip, qRgb(0, 0, 0)), 0) << name;
            }
        }
    }
}

namespace {

// The labels of a time axis over a week from a Monday 03:00, at a zoom level
// with times, dates and years.
std::unique_ptr<viewtest::PaintRecorder> PaintWeek(TKVAxisX &a) {
    a.fFirst = viewtest::kT0 + 3 * 3600;
    a.fLast = a.fFirst + 7 * 86400;
    a.fOffset = 0;
    a.fIndex = 10;
    a.ZoomIn(); // index 9: hours, days and the year
    return viewtest::Recorded(a);
}

} // namespace

// The time axis was 42 pixels high with its rows at fixed places: under a
// larger font the dates ran into the years' line and the years were cut at
// the bottom. The rows follow the font, and the graph gives the axis their
// height; the usual 8 and 9 point fonts keep the 42 pixels.
TEST(GraphLook, TimeScaleRowsFollowTheFontInBothGraphs) {
    ProbeGraph probe;
    LoggerGraph logger;
    const QFont base = probe.graph.font();
    EXPECT_EQ(probe.graph.AxisX->height(), 42);
    EXPECT_EQ(logger.graph.AxisX->height(), 42);
    for (int points : {9, 12, 16, 20}) {
        QFont f = base;
        f.setPointSize(points);
        for (auto [name, graph, axis] :
             {std::tuple<const char *, QWidget *, TKVAxisX *>{"probe", &probe.graph, probe.graph.AxisX},
              std::tuple<const char *, QWidget *, TKVAxisX *>{"logger", &logger.graph, logger.graph.AxisX}}) {
            SCOPED_TRACE(std::string(name) + " " + std::to_string(points) + " pt");
            graph->setFont(f);
            const int lineHeight = QFontMetrics(axis->GraphFont()).height();
            EXPECT_EQ(axis->height(), axis->PreferredHeight());
            EXPECT_GE(axis->PreferredHeight(), 3 + 3 * (lineHeight - 1));
            EXPECT_EQ(axis->y() + axis->height(), graph->height() - 16); // the scroll bar below
            const auto r = PaintWeek(*axis);
            const int rows[] = {axis->TimeRow(), axis->DateRow(), axis->YearRow(), axis->height()};
            int perRow[3] = {0, 0, 0};
            for (const viewtest::DrawnText &t : r->texts) {
                // Inside the text's first and last pixel rows lies every
                // glyph; that inside stays within its row (it may reach the
                // first pixel row of the next, where no glyph of that row is).
                const QRect inner = t.box.adjusted(0, 1, 0, -1);
                int row = -1;
                for (int k = 0; k < 3; ++k)
                    if (inner.top() >= rows[k] && inner.bottom() <= rows[k + 1])
                        row = k;
                EXPECT_GE(row, 0) << t.text.toStdString() << " at y " << t.box.y() << " h " << t.box.height();
                if (row >= 0)
                    ++perRow[row];
                for (const QLine &l : r->lines)
                    if (l.y1() == l.y2() && l.y1() >= inner.top() && l.y1() <= inner.bottom() &&
                        std::max(l.x1(), l.x2()) > inner.left() && std::min(l.x1(), l.x2()) < inner.right())
                        ADD_FAILURE() << "line at y " << l.y1() << " through " << t.text.toStdString();
            }
            for (int k = 0; k < 3; ++k)
                EXPECT_GT(perRow[k], 0) << "row " << k;
        }
    }
    probe.graph.setFont(base);
    EXPECT_EQ(probe.graph.AxisX->height(), 42);
}
