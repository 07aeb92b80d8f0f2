#include "device/KVGraphDeclKVL.h"

#include <QImage>
#include <QPainter>
#include <gtest/gtest.h>

TEST(GraphDesktop, ListsOwnCopiesAndFindBySensorAndMode)
{
    TKVGraphDesktopKVL d;
    TKVGraphElemKVL e;
    e.iSensorIdx = 2;
    e.iModeID = 3;
    e.iUnitID = 36;
    e.iColor = 0xFF;
    d.AddToMainList(e);
    e.iColor = 0; // the list holds a copy
    EXPECT_EQ(d.MainItem(0)->iColor, 0xFF);
    EXPECT_TRUE(d.FindInMainList(2, 3));
    EXPECT_FALSE(d.FindInMainList(2, 0));
    EXPECT_FALSE(d.FindInMainList(3, 3));
    d.AddToInitList(e);
    EXPECT_EQ(d.GetNumOfItems(), 1);
    EXPECT_EQ(d.GetNumOfInitItems(), 1);
    d.Delete(5);
    EXPECT_EQ(d.GetNumOfItems(), 1);
    d.Delete(0);
    EXPECT_EQ(d.GetNumOfItems(), 0);
    EXPECT_FALSE(d.FindInMainList(2, 3));
    EXPECT_EQ(d.MainItem(0), nullptr);
    d.ClearInitList();
    EXPECT_EQ(d.GetNumOfInitItems(), 0);
}

TEST(GraphDecl, DefaultColoursRepeatAfterEight)
{
    struct Case { int index; int32_t color; };
    const Case cases[] = {{0, 0xFF0000}, {1, 0x0000FF}, {2, 0x008000}, {3, 0x800080}, {4, 0x000080},
                          {5, 0x00FFFF}, {6, 0xFFFF00}, {7, 0x008080}, {8, 0xFF0000}, {9, 0x0000FF},
                          {15, 0x008080}, {16, 0xFF0000}, {-1, 0xFF0000}};
    for (const auto &c : cases)
        EXPECT_EQ(KVGraphDeclKVL::IndexToColor(c.index), c.color) << c.index;
    EXPECT_EQ(KVGraphDeclKVL::ColorRefToQColor(0x0000FF), QColor(Qt::red));
}

TEST(GraphDecl, GraphFontByWhatIsInstalled)
{
    QImage img(50, 50, QImage::Format_RGB32);
    QPainter p(&img);
    struct Case { QStringList fonts; QString face; int points; };
    const Case cases[] = {{{"MS Sans Serif"}, "MS Sans Serif", 8},
                          {{"Times New Roman", "MS Sans Serif"}, "Times New Roman", 9},
                          {{"arial", "Times New Roman"}, "Arial", 9}};
    for (const auto &c : cases) {
        EXPECT_TRUE(KVGraphDeclKVL::SetGraphFont(p, c.fonts));
        EXPECT_EQ(p.font().family(), c.face);
        EXPECT_EQ(p.font().pointSize(), c.points);
    }
    const QFont before = p.font();
    EXPECT_FALSE(KVGraphDeclKVL::SetGraphFont(p, {"Helvetica"}));
    EXPECT_EQ(p.font(), before);
}

TEST(GraphDecl, RotatedTextRestoresThePainter)
{
    QImage img(60, 120, QImage::Format_RGB32);
    img.fill(Qt::white);
    QPainter p(&img);
    p.setPen(Qt::black);
    const QFont before = p.font();
    KVGraphDeclKVL::TextOutRotated(p, 5, 110, 90, 14, QStringLiteral("Level [m]"));
    EXPECT_EQ(p.font(), before);
    EXPECT_TRUE(p.transform().isIdentity());
    p.end();
    // Rotated by 90°: the ink runs upwards from the anchor in a narrow band.
    int top = img.height(), right = 0;
    for (int y = 0; y < img.height(); ++y)
        for (int x = 0; x < img.width(); ++x)
            if (qGray(img.pixel(x, y)) < 128) {
                top = std::min(top, y);
                right = std::max(right, x);
            }
    EXPECT_LT(top, 90);
    EXPECT_LT(right, 30);
}
