/*
 * Checks that a graph desktop stores its curves by value in two separate lists, and that the
 * default colours wrap around.
 */
#include "device/KVGraphDeclKVL.h"

#include <QColor>
#include <gtest/gtest.h>

TEST(GraphDesktop, ListsOwnCopiesAndFindBySensorAndMode) {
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
    // One item is held, so index 5 lies past the end and the list has to stay as it is.
    d.Delete(5);
    EXPECT_EQ(d.GetNumOfItems(), 1);
    d.Delete(0);
    EXPECT_EQ(d.GetNumOfItems(), 0);
    EXPECT_FALSE(d.FindInMainList(2, 3));
    EXPECT_EQ(d.MainItem(0), nullptr);
    d.ClearInitList();
    EXPECT_EQ(d.GetNumOfInitItems(), 0);
}

TEST(GraphDecl, DefaultColoursRepeatAfterEight) {
    struct Case {
        int index;
        int32_t color;
    };
    const Case cases[] = {{0, 0xFF0000},  {1, 0x0000FF},  {2, 0x008000}, {3, 0x800080}, {4, 0x000080},
                          {5, 0x00FFFF},  {6, 0xFFFF00},  {7, 0x008080}, {8, 0xFF0000}, {9, 0x0000FF},
                          {15, 0x008080}, {16, 0xFF0000}, {-1, 0xFF0000}};
    // Index 15 gives entry 7 (0x008080) and 16 gives entry 0 again; -1 falls back to entry 0
    // instead of wrapping to 7.
    for (const auto &c : cases)
        EXPECT_EQ(KVGraphDeclKVL::IndexToColor(c.index), c.color) << c.index;
    // Red sits in the lowest byte, so 0x0000FF is red and not blue.
    EXPECT_EQ(KVGraphDeclKVL::ColorRefToQColor(0x0000FF), QColor(Qt::red));
}
