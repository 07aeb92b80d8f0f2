// The entries of Pellam's graph element list: caption, a sample of the
// curve in the element's colour at its height, the separator, and a check
// box that still toggles.

#include "views/KVCurveListItem.h"

#include <QApplication>
#include <QImage>
#include <QListWidget>
#include <QStyle>
#include <QStyleOptionViewItem>
#include <QTest>
#include <gtest/gtest.h>

#include <vector>

namespace {

struct ListRig {
    QListWidget list;
    std::vector<TKVGraphElemKVL> elems;

    explicit ListRig(std::vector<TKVGraphElemKVL> aElems) : elems(std::move(aElems)) {
        list.resize(240, 400);
        list.setItemDelegate(new TKVCurveListDelegate(
            [this](int aRow) -> const TKVGraphElemKVL * {
                return aRow < int(elems.size()) ? &elems[size_t(aRow)] : nullptr;
            },
            TKVCurveListStyle::Pellam(), &list));
        for (size_t i = 0; i < elems.size(); ++i) {
            auto *item = new QListWidgetItem(i == 0 ? QStringLiteral("1#Level o.Sen.") : QStringLiteral("Temperature"));
            item->setFlags(item->flags() | Qt::ItemIsUserCheckable);
            item->setCheckState(Qt::Checked);
            list.addItem(item);
        }
        list.show();
        QApplication::processEvents();
    }
    QImage Shot() { return list.viewport()->grab().toImage(); }
    // How many pixels of the image's row y have colour c.
    static int Count(const QImage &img, int y, QColor c) {
        int n = 0;
        for (int x = 0; x < img.width(); ++x)
            n += img.pixelColor(x, y) == c;
        return n;
    }
};

TKVGraphElemKVL Elem(int32_t aColor, uint8_t aDot) {
    TKVGraphElemKVL e;
    e.iColor = aColor;
    e.iDotID = aDot;
    e.iLineID = 0;
    return e;
}

const int kItemHeight = TKVCurveListStyle::Pellam().ItemHeight;

} // namespace

TEST(GraphListItem, SampleLineInTheElementsColourAtItsHeightAndASeparator) {
    // $BBGGRR: pure red and pure blue; dot style 7 lifts the line.
    ListRig rig({Elem(0x0000FF, 1), Elem(0xFF0000, 7)});
    ASSERT_EQ(rig.list.visualItemRect(rig.list.item(0)).height(), kItemHeight);
    const QImage img = rig.Shot();
    const int top0 = rig.list.visualItemRect(rig.list.item(0)).top();
    const int top1 = rig.list.visualItemRect(rig.list.item(1)).top();
    const QColor red(255, 0, 0), blue(0, 0, 255);
    // Most of the width between the margins carries the line.
    EXPECT_GT(ListRig::Count(img, top0 + 48, red), img.width() / 2);
    // Only the dots reach the other height.
    EXPECT_LT(ListRig::Count(img, top0 + 42, red), img.width() / 10);
    EXPECT_GT(ListRig::Count(img, top1 + 42, blue), img.width() / 2);
    EXPECT_LT(ListRig::Count(img, top1 + 48, blue), img.width() / 10);
    // A black line closes every entry.
    EXPECT_GT(ListRig::Count(img, top0 + kItemHeight - 1, Qt::black), img.width() / 2);
}

TEST(GraphListItem, CaptionBeforeAndAfterTheHashDrawsAndTheCheckBoxStillToggles) {
    ListRig rig({Elem(0x00FF00, 1)});
    const QImage img = rig.Shot();
    const QRect r = rig.list.visualItemRect(rig.list.item(0));
    // Some text pixels in the caption line.
    int dark = 0;
    for (int y = r.top() + 2; y < r.top() + 20; ++y)
        for (int x = r.left(); x < r.right(); ++x)
            dark += qGray(img.pixel(x, y)) < 100;
    EXPECT_GT(dark, 20);
    // The check box sits where the style puts it, and a click there toggles it.
    QStyleOptionViewItem opt;
    opt.initFrom(rig.list.viewport());
    opt.rect = r;
    opt.features = QStyleOptionViewItem::HasCheckIndicator;
    const QRect check = rig.list.style()->subElementRect(QStyle::SE_ItemViewItemCheckIndicator, &opt, &rig.list);
    QTest::mouseClick(rig.list.viewport(), Qt::LeftButton, {}, check.center());
    EXPECT_EQ(rig.list.item(0)->checkState(), Qt::Unchecked);
}
