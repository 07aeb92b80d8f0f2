// One entry of the curve list: where each program's style puts the caption's
// two parts and the sample of the curve, and the entry in a list widget.

#include "views/KVCurveListItem.h"

#include "tests/views/PaintRecorder.h"

#include <QApplication>
#include <QImage>
#include <QListWidget>
#include <gtest/gtest.h>

namespace {

TKVGraphElemKVL Curve(uint8_t aDot, int aOptions = 3) {
    TKVGraphElemKVL e;
    e.iColor = 0x0000FF; // red
    e.iLineID = 2;
    e.iDotID = aDot;
    e.iOptions = aOptions;
    return e;
}

const viewtest::DrawnText *Text(const viewtest::PaintRecorder &r, const QString &s) {
    for (const viewtest::DrawnText &t : r.texts)
        if (t.text == s)
            return &t;
    return nullptr;
}

} // namespace

TEST(CurveListItem, EachStylePlacesCaptionAndSample) {
    struct Case {
        const char *name;
        TKVCurveListStyle style;
        bool tailBelow;
        int textLeft;
    } cases[] = {
        {"probe", TKVCurveListStyle::Probe(), true, 5},
        {"viewer", TKVCurveListStyle::Viewer(), true, 5},
        {"pellam", TKVCurveListStyle::Pellam(), false, 2},
    };
    const QRect entry(30, 120, 260, 60); // right of a check box, third entry of a list
    for (const Case &c : cases) {
        SCOPED_TRACE(c.name);
        for (uint8_t dot : {uint8_t(2), uint8_t(7)}) {
            viewtest::PaintRecorder r(300, 300);
            const TKVGraphElemKVL e = Curve(dot);
            {
                QPainter p(&r);
                PaintCurveListItem(p, entry, QStringLiteral("Leitfähigkeit#Normierter Wert"), &e, c.style, Qt::black,
                                   Qt::white, QApplication::font());
            }
            const viewtest::DrawnText *head = Text(r, QStringLiteral("Leitfähigkeit"));
            const viewtest::DrawnText *tail = Text(r, QStringLiteral("Normierter Wert"));
            ASSERT_NE(head, nullptr);
            ASSERT_NE(tail, nullptr);
            EXPECT_EQ(head->box.left(), entry.left() + c.textLeft);
            EXPECT_EQ(head->box.top(), entry.top() + 2);
            if (c.tailBelow) {
                EXPECT_EQ(tail->box.left(), entry.left() + 5);
                EXPECT_EQ(tail->box.top(), entry.top() + 20);
            } else {
                EXPECT_EQ(tail->box.top(), head->box.top());
                EXPECT_GT(tail->box.left(), head->box.right()); // beside the head, not over it
            }
            // The sample line from left + 10 to right - 10, higher for the
            // triangle below its point.
            const int y = entry.top() + (dot == 7 ? 42 : 48);
            bool line = false;
            for (const QLine &l : r.lines)
                line = line || (l.y1() == y && l.y2() == y && std::min(l.x1(), l.x2()) == entry.left() + 10 &&
                                std::max(l.x1(), l.x2()) == entry.right() - 10);
            EXPECT_TRUE(line) << int(dot);
        }
        // Without "#" the caption is bold as a whole on one line.
        viewtest::PaintRecorder r(300, 300);
        {
            QPainter p(&r);
            PaintCurveListItem(p, entry, QStringLiteral("Pegel ü.Sen."), nullptr, c.style, Qt::black, Qt::white,
                               QApplication::font());
        }
        ASSERT_EQ(r.texts.size(), 1u);
        EXPECT_EQ(r.texts[0].box.top(), entry.top() + c.style.WholeTop);
        EXPECT_TRUE(r.lines.empty()); // no curve, no sample
    }
}

// In a list widget the entries are 60 pixels high, each with its check box
// and a sample of its own curve in its colour.
TEST(CurveListItem, ListEntriesShowTheirCurve) {
    std::vector<TKVGraphElemKVL> curves = {Curve(2), Curve(4, 7), Curve(7)};
    curves[1].iColor = 0x00FF00;
    curves[2].iColor = 0xFF0000;
    QListWidget list;
    list.resize(220, 300);
    list.setItemDelegate(new TKVCurveListDelegate(
        [&](int row) { return row >= 0 && row < int(curves.size()) ? &curves[size_t(row)] : nullptr; },
        TKVCurveListStyle::Viewer(), &list));
    for (const char *caption : {"Pegel ü.Sen.", "Temperatur#Normierter Wert", "Abstich ROK"}) {
        auto *it = new QListWidgetItem(QString::fromUtf8(caption), &list);
        it->setFlags(it->flags() | Qt::ItemIsUserCheckable);
        it->setCheckState(Qt::Checked);
    }
    list.show();
    QApplication::processEvents();
    const QImage img = list.viewport()->grab().toImage();
    for (int i = 0; i < 3; ++i) {
        SCOPED_TRACE(i);
        const QRect r = list.visualItemRect(list.item(i));
        EXPECT_EQ(r.height(), 60);
        const QRgb col = KVGraphDeclKVL::ColorRefToQColor(curves[size_t(i)].iColor).rgb() & 0xFFFFFF;
        int own = 0;
        for (int y = r.top(); y <= r.bottom(); ++y)
            for (int x = r.left(); x <= r.right(); ++x)
                own += (img.pixel(x, y) & 0xFFFFFF) == col;
        EXPECT_GT(own, 100); // a line two pixels wide over most of the entry
        EXPECT_EQ(img.pixel(r.center().x(), r.bottom()) & 0xFFFFFF, 0u); // the black separator
    }
}
