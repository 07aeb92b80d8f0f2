/*
 * Checks the desktop of value panels: their places, the limit for a page, their texts and their
 * removal. A test describes elements in the target's DESK, BuildSensorPanels turns them into
 * widgets on the tab pages, and UpdateSensorPanels fills in the current values. AddSensorPanel
 * goes the other way and takes up an element for a new panel. The element points to its widget
 * through Panel, so changes have to show on both sides. The parts of a panel are found by object
 * names made of a prefix, the page and the index.
 */
#include "views/KVSensorPanel_MDLV2.h"

#include "base/KVDecl_MDLV2.h"
#include "tests/views/MdlViewsTestUtil.h"

#include <QAction>
#include <QCoreApplication>
#include <QLabel>
#include <QMenu>
#include <QTabWidget>
#include <gtest/gtest.h>

using namespace KVSensorPanel_MDLV2;
using mdlview::Language;
using mdlview::Recording;

namespace {

// The host holds pointers to rec and pages, so it is declared last and destroyed first. Destroying
// pages then deletes the widgets on it.
struct Desktop {
    Recording rec;
    QTabWidget pages;
    TKVSensorPanelsMDL host;

    Desktop() {
        for (int p = 0; p < kDesktopTabs; ++p) {
            auto *w = new QWidget;
            // The tab widget is never shown, so the pages get a fixed size here. The clipping
            // limits in the tests follow from these 800 by 600 pixels.
            w->resize(800, 600);
            pages.addTab(w, QString::number(p));
        }
        host.Pages = &pages;
        host.Target = &rec.target;
    }
    QWidget *page(int p) { return pages.widget(p); }
    QString text(const char *prefix, int p, int i) {
        auto *l = page(p)->findChild<QLabel *>(PartName(QString::fromLatin1(prefix), p, i));
        return l ? l->text() : QStringLiteral("<none>");
    }
    // Element i of page p showing a channel.
    TKVDesktopElem &put(int p, int i, int group, int idx, int sub, int unit = 0, int mode = 0) {
        // This only fills in the element; the widget comes with BuildSensorPanels. Reserved marks
        // the slot as taken, but the page's NumOfItems is not raised. The reference lets the
        // caller set further fields, such as Top or Header.
        TKVDesktopElem &e = *rec.target.DESK.Elem(p, i);
        e.Group = group;
        e.GroupIdx = idx;
        e.GroupSubIdx = sub;
        e.UnitID = unit;
        e.ModeID = mode;
        e.Len = 6;
        e.Prec = 2;
        e.Reserved = true;
        return e;
    }
};

} // namespace

TEST(MdlSensorPanel, PositionsAreClippedToThePageAndSnappedToTheGrid) {
    // The limits leave 280 pixels to the right and 26 below: x is at most 800 - 280 = 520 and y at
    // most 600 - 26 = 574. Values within them stay as they are.
    EXPECT_EQ(ClipPosition(10, 1000, 800, 600), QPoint(10, 574));
    EXPECT_EQ(ClipPosition(700, 20, 800, 600), QPoint(520, 20));
    EXPECT_EQ(ClipPosition(10, 20, 800, 600), QPoint(10, 20));
    // Snapping goes down to a multiple of 8, not to the nearest one: 15 becomes 8 and 37 becomes
    // 32, although 16 and 40 are closer.
    EXPECT_EQ(SnapPosition(37, 15), QPoint(32, 8));
    EXPECT_EQ(SnapPosition(64, 7), QPoint(64, 0));

    Desktop d;
    d.put(0, 3, kGroupAI, 0, 0).Top = 1000;
    d.rec.target.DESK.Tabs[0].IsVisible = true;
    BuildSensorPanels(d.host);
    d.pages.setCurrentIndex(0);
    TKVSensorPanelMDL *p = FindPanel(d.host, 0, 3);
    ASSERT_NE(p, nullptr);
    EXPECT_EQ(p->y(), 574);
    EXPECT_EQ(d.rec.target.DESK.Elem(0, 3)->Top, 574); // the element keeps the clipped place
    p->move(37, 15);
    SnapSensorPanelsToGrid(d.host);
    EXPECT_EQ(p->pos(), QPoint(32, 8));
}

TEST(MdlSensorPanel, TwentyFourPanelsAPage) {
    Desktop d;
    for (int i = 0; i < kDesktopItems; ++i) {
        // Index -1 leaves the choice of the slot to the function, which has to hand out 0 to 23 in
        // turn. The next call finds the page full and gives null.
        TKVSensorPanelMDL *p = AddSensorPanel(d.host, 1, true, -1, 8 * i, 0);
        ASSERT_NE(p, nullptr);
        EXPECT_EQ(p->ListIndex(), i);
    }
    EXPECT_EQ(d.rec.target.DESK.Tabs[1].NumOfItems, 24);
    EXPECT_EQ(AddSensorPanel(d.host, 1, true, -1, 0, 0), nullptr);
    const TKVDesktopElem &e = *d.rec.target.DESK.Elem(1, 0);
    EXPECT_EQ(e.ColorHeaderBG, 0x808080u); // a panel the user adds has a grey header
    EXPECT_EQ(e.ColorBG, 0x0080FFu);
    EXPECT_EQ(e.Panel, FindPanel(d.host, 1, 0));

    // All slots reserved (as a desktop read from the logger leaves them)
    // while the count says otherwise: nothing is created and no colours change.
    Desktop full;
    for (int i = 0; i < kDesktopItems; ++i)
        full.put(2, i, kGroupDI, 0, 0).ColorBG = 0x123456;
    EXPECT_EQ(AddSensorPanel(full.host, 2, true, -1, 0, 0), nullptr);
    EXPECT_EQ(full.rec.target.DESK.Elem(2, 0)->ColorBG, 0x123456u);
    // Rebuilding a full page still shows every one of its panels.
    BuildSensorPanels(full.host);
    EXPECT_NE(FindPanel(full.host, 2, 23), nullptr);
    BuildSensorPanels(full.host); // built again, not doubled
    // Widgets released with deleteLater stay children of their page until this event is delivered,
    // and no event loop runs here. Without the call, panels of the first build could still be
    // counted.
    QCoreApplication::sendPostedEvents(nullptr, QEvent::DeferredDelete);
    EXPECT_EQ(full.page(2)->findChildren<TKVSensorPanelMDL *>().size(), 24);

    // With false as the third argument the slot has to be named and must lie within 0 to 23, so
    // both 24 and -1 are turned down.
    EXPECT_EQ(AddSensorPanel(d.host, 0, false, 24, 0, 0), nullptr);
    EXPECT_EQ(AddSensorPanel(d.host, 0, false, -1, 0, 0), nullptr);
}

TEST(MdlSensorPanel, TextsOfTheChannelKinds) {
    Language l(mdlview::kEnglish);
    Desktop d;
    TKVTarget_MDLV2 &t = d.rec.target;
    d.put(0, 0, kGroupAI, 0, 0).Header = "Zulauf";
    d.put(0, 1, kGroupDI, 1, 0);
    d.put(0, 2, kGroupPB, 0, 0, 36, 0);
    d.put(0, 3, kGroupPB, 0, 0, 36, 2);
    d.put(0, 4, kGroupAI, 2, 0);
    t.DESK.Tabs[0].Name = "Brunnen";
    t.DESK.Tabs[0].IsVisible = true;
    BuildSensorPanels(d.host);
    // The tab shows the page number counted from one, with its digit as the shortcut key, and then
    // the name.
    EXPECT_EQ(d.pages.tabText(0), "&1-Brunnen");
    EXPECT_TRUE(d.pages.isTabVisible(0));
    EXPECT_FALSE(d.pages.isTabVisible(1));
    EXPECT_EQ(d.text("PANEL_TABMAIN_VALUE_", 0, 0), "--,--");

    // The values are set only after the build, so the placeholder could be seen first. With 500
    // digits to the mA, 5200 digits are 10.4 mA, and (10.4 - 4) / 16 * 50 gives 20.00 l/s. The
    // level is 32500 / 65000 * 10 = 5.00 m.
    t.AI[0].ValueDig = 5200; // 10.4 mA of 4-20 mA over 0..50 l/s
    t.DI[1].ValueDig = 1;
    t.PB[0].SEN[0].ValueDig = 32500; // 5 m
    t.AI[2].ValueDig = kNoValueMDL;
    d.pages.setCurrentIndex(0);
    UpdateSensorPanels(d.host, false);

    struct Case {
        int i;
        const char *part;
        QString text;
    };
    const Case cases[] = {
        {0, "LABEL_TABMAIN_HEADER_", "Zulauf"},
        {0, "LABEL_TABMAIN_NAME_", "AI [1]"},
        {0, "LABEL_TABMAIN_SENSOR_", "Durchfluss"},
        {0, "PANEL_TABMAIN_VALUE_", "20.00"},
        {0, "PANEL_TABMAIN_UNIT_", "l/s "},
        {1, "LABEL_TABMAIN_NAME_", "DI [2]"},
        {1, "PANEL_TABMAIN_VALUE_", "offen"},
        {2, "LABEL_TABMAIN_NAME_", t.GetMainPageNameOfPBi8144(0)},
        {2, "LABEL_TABMAIN_SENSOR_", ModeIDToLongText(0, 32)},
        {2, "PANEL_TABMAIN_VALUE_", "5.00"},
        {2, "PANEL_TABMAIN_UNIT_", "m"},
        {3, "LABEL_TABMAIN_SENSOR_", ModeIDToLongText(2, 32)},
        {4, "PANEL_TABMAIN_VALUE_", ""}, // no value
    };
    for (const Case &c : cases)
        EXPECT_EQ(d.text(c.part, 0, c.i), c.text) << c.part << c.i;
    // Mode 2: the datum below the top of casing, not the level itself.
    EXPECT_NE(d.text("PANEL_TABMAIN_VALUE_", 0, 3), "5.00");
    EXPECT_FALSE(d.text("PANEL_TABMAIN_VALUE_", 0, 3).isEmpty());

    auto *menu = d.page(0)->findChild<QMenu *>("MENU_TABMAIN_0_0");
    ASSERT_NE(menu, nullptr);
    auto *act = d.page(0)->findChild<QAction *>("ACTION_TABMAIN_DEL_0_0");
    ASSERT_NE(act, nullptr);
    EXPECT_EQ(act->text(), "&Remove");
    TKVSensorPanelMDL *removed = nullptr;
    d.host.OnRemove = [&](TKVSensorPanelMDL *p) { removed = p; };
    // Removing a panel also empties its element: Group goes back to 0, and Panel to null so that
    // it doesn't point to a widget that is gone.
    RemoveSensorPanel(d.host, 0, 1, true);
    EXPECT_EQ(FindPanel(d.host, 0, 1), nullptr);
    EXPECT_EQ(t.DESK.Elem(0, 1)->Group, 0);
    EXPECT_EQ(t.DESK.Elem(0, 1)->Panel, nullptr);

    // Clearing takes away the widgets only. The elements still describe their channels, and the
    // tab stays visible.
    ClearSensorPanels(d.host);
    EXPECT_EQ(FindPanel(d.host, 0, 0), nullptr);
    EXPECT_EQ(t.DESK.Elem(0, 0)->Group, kGroupAI); // groups kept
    EXPECT_TRUE(d.pages.isTabVisible(0));
}
