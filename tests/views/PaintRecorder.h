#pragma once
// A paint device that keeps what a view draws instead of pixels: the
// texts with their boxes and the lines, in the view's coordinates. Checks
// of a layout (a label crossed by a line, a mark beside the data it names)
// read these.

#include <QPaintDevice>
#include <QPaintEngine>
#include <QPainter>
#include <QPainterPath>
#include <QRect>
#include <QString>
#include <QTransform>
#include <memory>
#include <vector>

namespace viewtest {

// The metrics of a recording paint device of w x h pixels at 96 dpi.
inline int RecorderMetric(QPaintDevice::PaintDeviceMetric m, int w, int h) {
    switch (m) {
    case QPaintDevice::PdmWidth: return w;
    case QPaintDevice::PdmHeight: return h;
    case QPaintDevice::PdmWidthMM: return w * 254 / 960;
    case QPaintDevice::PdmHeightMM: return h * 254 / 960;
    case QPaintDevice::PdmDpiX:
    case QPaintDevice::PdmDpiY:
    case QPaintDevice::PdmPhysicalDpiX:
    case QPaintDevice::PdmPhysicalDpiY: return 96;
    case QPaintDevice::PdmDepth: return 32;
    case QPaintDevice::PdmNumColors: return 1 << 24;
    case QPaintDevice::PdmDevicePixelRatio: return 1;
    case QPaintDevice::PdmDevicePixelRatioScaled: return int(QPaintDevice::devicePixelRatioFScale());
    }
    return 0;
}

struct DrawnText {
    QString text;
    QRect box; // advance by ascent + descent, at the drawn position
};

class PaintRecorder : public QPaintDevice {
public:
    PaintRecorder(int w, int h) : w_(w), h_(h), engine_(this) {}
    PaintRecorder(const PaintRecorder &) = delete;
    PaintRecorder &operator=(const PaintRecorder &) = delete;
    QPaintEngine *paintEngine() const override { return const_cast<Engine *>(&engine_); }

    std::vector<DrawnText> texts;
    std::vector<QLine> lines;

    // Vertical lines that pass through the inside of a text's box.
    std::vector<std::pair<QLine, DrawnText>> LinesThroughTexts() const {
        std::vector<std::pair<QLine, DrawnText>> hits;
        for (const QLine &l : lines) {
            if (l.x1() != l.x2())
                continue;
            const int top = std::min(l.y1(), l.y2()), bottom = std::max(l.y1(), l.y2());
            for (const DrawnText &t : texts) {
                const QRect inner = t.box.adjusted(1, 1, -1, -1);
                if (l.x1() >= inner.left() && l.x1() <= inner.right() && bottom >= inner.top() && top <= inner.bottom())
                    hits.emplace_back(l, t);
            }
        }
        return hits;
    }
    const DrawnText *Find(const QString &text) const {
        for (const DrawnText &t : texts)
            if (t.text == text)
                return &t;
        return nullptr;
    }

protected:
    int metric(PaintDeviceMetric m) const override { return RecorderMetric(m, w_, h_); }

private:
    class Engine : public QPaintEngine {
    public:
        explicit Engine(PaintRecorder *r) : QPaintEngine(AllFeatures), r_(r) {}
        bool begin(QPaintDevice *) override { return true; }
        bool end() override { return true; }
        void updateState(const QPaintEngineState &s) override {
            if (s.state() & DirtyTransform)
                t_ = s.transform();
        }
        void drawPixmap(const QRectF &, const QPixmap &, const QRectF &) override {}
        Type type() const override { return User; }
        void drawLines(const QLine *lines, int n) override {
            for (int i = 0; i < n; ++i)
                r_->lines.push_back(t_.map(lines[i]));
        }
        void drawLines(const QLineF *lines, int n) override {
            for (int i = 0; i < n; ++i)
                r_->lines.push_back(t_.map(lines[i]).toLine());
        }
        void drawTextItem(const QPointF &p, const QTextItem &ti) override {
            const QPointF at = t_.map(p);
            const QRectF box(at.x(), at.y() - ti.ascent(), ti.width(), ti.ascent() + ti.descent());
            r_->texts.push_back({ti.text(), box.toRect()});
        }
        void drawPolygon(const QPointF *, int, PolygonDrawMode) override {}
        void drawPath(const QPainterPath &) override {}
        void drawRects(const QRect *, int) override {}
        void drawRects(const QRectF *, int) override {}

    private:
        PaintRecorder *r_;
        QTransform t_;
    };
    int w_, h_;
    Engine engine_;
};

// What aView's own Paint draws, recorded at the view's size.
template <class TView> std::unique_ptr<PaintRecorder> Recorded(TView &aView) {
    auto r = std::make_unique<PaintRecorder>(aView.width(), aView.height());
    QPainter p(r.get());
    aView.Paint(p);
    return r;
}

} // namespace viewtest
