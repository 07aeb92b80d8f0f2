// Colour palette popup and picker button: layout, combs, colour lookup,
// keyboard navigation, mouse choice and the button's events.

#include "base/KVColorPickerButton.h"
#include "base/KVLocalization.h"

#include <QApplication>
#include <QTest>
#include <QVBoxLayout>
#include <gtest/gtest.h>

#include <memory>

namespace {

// Gives each test a fresh button in a shown, active window and counts the button's events. Tests
// that set no texts work on the bare grid of 40 cells, 8 in a row, with indexes 0 to 39.
class PickerTest : public ::testing::Test {
protected:
    void SetUp() override {
        window = std::make_unique<QWidget>();
        window->resize(300, 200);
        // The window owns the button as its Qt parent, so resetting the window in TearDown deletes
        // it too and the raw pointer must not be used after that.
        button = new TKVColorPickerButton(window.get());
        button->move(20, 20);
        // Without the system colours the grid ends at cell 39, which the wrap-around steps of the
        // keyboard tests rely on.
        button->SetShowSystemColors(false);
        button->OnChange = [this] { ++changes; };
        button->OnDefaultSelect = [this] { ++defaultSelects; };
        button->OnClick = [this] { ++clicks; };
        window->show();
        QApplication::setActiveWindow(window.get());
        // Activation takes place asynchronously, so the setup waits for it before a test sends
        // keys or clicks.
        ASSERT_TRUE(QTest::qWaitForWindowActive(window.get()));
    }
    void TearDown() override { window.reset(); }
    // Opens the popup and lets pending events run, so that callers measure and click a popup that
    // is already shown.
    TColorPopup *open() {
        button->SetDroppedDown(true);
        QApplication::processEvents();
        return button->Popup();
    }
    void key(Qt::Key k) { QTest::keyClick(button->Popup(), k); }

    std::unique_ptr<QWidget> window;
    TKVColorPickerButton *button = nullptr;
    int changes = 0, defaultSelects = 0, clicks = 0;
};

TEST_F(PickerTest, PopupLayoutWithoutTexts) {
    TColorPopup *p = button->Popup();
    // Width is 10 + 8 * 18 + 10 = 164 and height 4 + 5 * 18 + 4 = 98: cells of 18 pixels between
    // margins of 10 and 4.
    EXPECT_EQ(p->WindowRect().size(), QSize(164, 98));
    EXPECT_EQ(p->GetCellRect(0), QRect(10, 4, 18, 18));
    // Cell 39 is 4 * 8 + 7, thus row 4, column 7.
    EXPECT_EQ(p->GetCellRect(39), QRect(10 + 7 * 18, 4 + 4 * 18, 18, 18));
    EXPECT_EQ(p->CellAtPoint(20, 14), 0);
    // The point (55, 31) is the middle of column 2 in row 1, giving 1 * 8 + 2 = 10.
    EXPECT_EQ(p->CellAtPoint(10 + 2 * 18 + 9, 4 + 18 + 9), 10);
    EXPECT_EQ(p->CellAtPoint(5, 14), kCellNone);
    EXPECT_EQ(p->CellAtPoint(20, 97), kCellNone); // below the grid

    button->SetDefaultText("Default colors");
    button->SetCustomText("More colors");
    EXPECT_GT(p->WindowRect().height(), 98);
    // The default entry lies at the top and the custom entry at the bottom, both hit here 8 pixels
    // from the edge.
    EXPECT_EQ(p->CellAtPoint(p->WindowRect().width() / 2, 8), kCellDefault);
    EXPECT_EQ(p->CellAtPoint(p->WindowRect().width() / 2, p->WindowRect().height() - 8), kCellCustom);
    button->SetShowSystemColors(true);
    // System colours continue the numbering at 40. Their place depends on the layout, so the test
    // takes the centre of the cell's rectangle and expects the same index back.
    const QRect sys0 = p->GetCellRect(40);
    EXPECT_EQ(p->CellAtPoint(sys0.center().x(), sys0.center().y()), 40);
    const QRect last = p->GetCellRect(64);
    EXPECT_EQ(p->CellAtPoint(last.center().x(), last.center().y()), 64);
}

TEST_F(PickerTest, HoneycombAndGrayRow) {
    TColorPopup *p = button->Popup();
    p->CalculateCombs();
    const TCombArray &combs = p->ColorCombs();
    // One centre plus six directions with 1 + 2 + 3 + 4 + 5 + 6 = 21 entries each gives 127.
    ASSERT_EQ(combs.size(), 127u);
    EXPECT_EQ(combs[0].Color, RGBToColor(255, 255, 255));
    EXPECT_EQ(combs[0].Position, QPoint(0, 0));
    // Entries per direction j: rings 1..6 with k entries each; the first entry
    // of ring 6 is the corner, with exactly the corner colour.
    const TColor corners[6] = {RGBToColor(255, 0, 255), RGBToColor(255, 0, 0),   RGBToColor(255, 255, 0),
                               RGBToColor(0, 255, 0),   RGBToColor(0, 255, 255), RGBToColor(0, 0, 255)};
    for (int j = 0; j < 6; ++j) {
        // Rings 1 to 5 take 15 entries of a direction, so ring 6 starts at offset 15: index 16 for
        // direction 0, 37 for direction 1.
        const size_t outerCorner = 1 + size_t(j) * 21 + 15;
        EXPECT_EQ(combs[outerCorner].Color, corners[j]) << j;
    }
    const QPoint east = combs[1 + 15].Position; // direction 0, ring 6
    EXPECT_EQ(east.y(), 0);
    // The outer ring's corner is 63 * cos(30°) = 54.56 from the centre, rounded to 55.
    EXPECT_EQ(east.x(), int(std::nearbyint(6 * 63 * std::cos(3.14159265358979 / 6) / 6)));

    const TCombArray &gray = p->BWCombs();
    ASSERT_EQ(gray.size(), 17u);
    EXPECT_EQ(gray[0].Color, RGBToColor(255, 255, 255));
    for (int k = 0; k < 15; ++k) {
        // The levels fall from 225 at k = 0 to 15 at k = 14; white before them and black after
        // them make 17 entries.
        const int level = 225 - 15 * k;
        EXPECT_EQ(gray[size_t(k) + 1].Color, RGBToColor(level, level, level));
    }
    EXPECT_EQ(gray[16].Color, RGBToColor(0, 0, 0));
    EXPECT_EQ(gray[1].Position.y() + 8, gray[2].Position.y()); // the zigzag

    // The centre intensity changes the middle of the honeycomb from white to black, seen after the
    // combs are calculated again.
    p->SetCenterIntensity(0);
    p->CalculateCombs();
    EXPECT_EQ(p->ColorCombs()[0].Color, RGBToColor(0, 0, 0));
    EXPECT_EQ(p->ColorCombs()[16].Color, corners[0]); // the corners keep their colour
}

TEST_F(PickerTest, OpeningSelectsTheCellOfTheColour) {
    button->SetCustomText("More colors");
    button->SetDefaultText("Default colors");
    // A colour is looked up in the grid first and then in the custom panel. 210 is missing from
    // the grid but is gray entry 2 (225 - 15), reported by CustomIndex as -3. A colour found in
    // neither place selects nothing.
    struct Case {
        TColor color;
        int cell;
    } const cases[] = {
        {RGBToColor(255, 0, 0), 16},      {RGBToColor(204, 153, 255), 38},
        {RGBToColor(1, 2, 3), kCellNone}, {clNone, kCellNone},
        {clDefault, kCellDefault},        {RGBToColor(210, 210, 210), kCellCustom}, // only in the gray row
    };
    for (const auto &c : cases) {
        button->SetSelectionColor(c.color);
        TColorPopup *p = open();
        EXPECT_EQ(p->SelectedIndex(), c.cell) << std::hex << c.color;
        if (c.cell == kCellCustom) {
            EXPECT_EQ(p->CustomIndex(), -3);
            EXPECT_GT(p->height(), p->WindowRect().height()); // the custom panel shows
        } else {
            EXPECT_EQ(p->height(), p->WindowRect().height());
        }
        // Closed again so that the next case goes through a new opening with its own colour.
        button->SetDroppedDown(false);
    }
}

TEST_F(PickerTest, ArrowKeysWalkTheGrid) {
    struct Step {
        Qt::Key key;
        int hover;
    };
    // Opened with black: cell 0 is selected, nothing hovered.
    const Step plain[] = {{Qt::Key_Left, 39}, {Qt::Key_Right, 0}, {Qt::Key_Right, 1}, {Qt::Key_Down, 9},
                          {Qt::Key_Up, 1},    {Qt::Key_Up, 39},   {Qt::Key_Down, 0},  {Qt::Key_Up, 39}};
    open();
    for (const auto &s : plain) {
        key(s.key);
        EXPECT_EQ(button->Popup()->HoverIndex(), s.hover);
    }
    key(Qt::Key_Escape);
    EXPECT_FALSE(button->DroppedDown());
    EXPECT_EQ(changes, 0);

    button->SetDefaultText("Default colors");
    button->SetCustomText("More colors");
    // With both texts the walk is a ring: default entry, cells 0 to 39, custom entry, then the
    // default entry again. Up and Down from cell 0 and between the two entries follow the same
    // ring.
    const Step texts[] = {{Qt::Key_Left, kCellDefault},
                          {Qt::Key_Left, kCellCustom},
                          {Qt::Key_Left, 39},
                          {Qt::Key_Right, kCellCustom},
                          {Qt::Key_Right, kCellDefault},
                          {Qt::Key_Right, 0},
                          {Qt::Key_Up, kCellDefault},
                          {Qt::Key_Down, 0},
                          {Qt::Key_Left, kCellDefault},
                          {Qt::Key_Up, kCellCustom},
                          {Qt::Key_Down, kCellDefault}};
    // Opening forgets the old hover: the first Left starts from selected cell 0 and not from 39,
    // where the walk above ended.
    open();
    for (const auto &s : texts) {
        key(s.key);
        EXPECT_EQ(button->Popup()->HoverIndex(), s.hover);
    }
    button->SetDroppedDown(false);
}

TEST_F(PickerTest, EnterChoosesTheHoveredCellOrTheDefault) {
    open();
    key(Qt::Key_Return); // nothing hovered
    // Enter without a hovered cell counts as choosing the default, even though no default text is
    // set, and does not report a colour change.
    EXPECT_EQ(defaultSelects, 1);
    EXPECT_FALSE(button->DroppedDown());
    EXPECT_EQ(changes, 0);

    open();
    key(Qt::Key_Down);
    key(Qt::Key_Down);
    key(Qt::Key_Right); // from 0: 8, 16, 17
    key(Qt::Key_Space);
    EXPECT_FALSE(button->DroppedDown());
    EXPECT_EQ(button->SelectionColor(), RGBToColor(255, 153, 0));
    EXPECT_EQ(changes, 1);
    EXPECT_EQ(defaultSelects, 1);
}

TEST_F(PickerTest, AltWithTheAcceleratorsChoosesDefaultOrOpensCustom) {
    // The ampersand marks the letter that works together with Alt, here D and M.
    button->SetDefaultText("&Default colors");
    button->SetCustomText("&More colors");
    TColorPopup *p = open();
    QTest::keyClick(p, Qt::Key_M, Qt::AltModifier);
    // Choosing the custom entry unfolds the panel and keeps the popup open, while the default
    // entry below closes it.
    EXPECT_TRUE(button->DroppedDown());
    EXPECT_EQ(p->SelectedIndex(), kCellCustom);
    EXPECT_GT(p->height(), p->WindowRect().height());
    QTest::keyClick(p, Qt::Key_D, Qt::AltModifier);
    EXPECT_FALSE(button->DroppedDown());
    EXPECT_EQ(defaultSelects, 1);
    EXPECT_EQ(changes, 0);
}

TEST_F(PickerTest, MouseChoosesANamedCellAndACustomColour) {
    TColorPopup *p = open();
    const QRect red = p->GetCellRect(16);
    QTest::mouseClick(p, Qt::LeftButton, Qt::NoModifier, red.center());
    EXPECT_FALSE(button->DroppedDown());
    EXPECT_EQ(button->SelectionColor(), RGBToColor(255, 0, 0));
    EXPECT_EQ(changes, 1);

    button->SetCustomText("More colors");
    p = open();
    // Measured after the custom text has added its row, so that a greater height later can come
    // from the unfolded panel alone.
    const int closedHeight = p->height();
    const QRect custom = p->GetCellRect(kCellCustom);
    QTest::mouseClick(p, Qt::LeftButton, Qt::NoModifier, custom.center());
    EXPECT_TRUE(button->DroppedDown()); // the custom entry opens the panel
    EXPECT_GT(p->height(), closedHeight);
    p->CalculateCombs();
    const TCombEntry &e = p->ColorCombs()[40];
    // Comb positions are offsets from the middle of the honeycomb, which lies 63 pixels right of
    // and below the rectangle's corner.
    const QPoint at = p->ColorCombRect().topLeft() + QPoint(63, 63) + e.Position;
    QTest::mousePress(p, Qt::LeftButton, Qt::NoModifier, at);
    QTest::mouseRelease(p, Qt::LeftButton, Qt::NoModifier, at);
    EXPECT_FALSE(button->DroppedDown());
    EXPECT_EQ(button->SelectionColor(), e.Color);
    EXPECT_EQ(changes, 2);
}

TEST_F(PickerTest, ButtonBodyClicksAndArrowOpens) {
    // Five pixels from the right edge is inside the arrow part, which opens the popup without
    // OnClick. The click at x = 8 hits the body and does the opposite.
    QTest::mouseClick(button, Qt::LeftButton, Qt::NoModifier, QPoint(button->width() - 5, 10));
    EXPECT_TRUE(button->DroppedDown());
    EXPECT_EQ(clicks, 0);
    button->SetDroppedDown(false);
    QTest::mouseClick(button, Qt::LeftButton, Qt::NoModifier, QPoint(8, 10));
    EXPECT_FALSE(button->DroppedDown());
    EXPECT_EQ(clicks, 1);

    int dropChanged = 0;
    button->OnDropChanged = [&] { ++dropChanged; };
    // OnDropChanging can refuse the opening through its reference parameter; OnDropChanged is then
    // not called.
    button->OnDropChanging = [](bool &allowed) { allowed = false; };
    button->SetDroppedDown(true);
    EXPECT_FALSE(button->DroppedDown());
    EXPECT_EQ(dropChanged, 0);
    button->OnDropChanging = {};
    button->SetDroppedDown(true);
    EXPECT_EQ(dropChanged, 1);
    // Closed while dropChanged still exists, because OnDropChanged holds a reference to this local
    // variable.
    button->SetDroppedDown(false);

    // Setting the colour already selected raises no OnChange; a different one raises it even when
    // set by code.
    button->SetSelectionColor(button->SelectionColor());
    EXPECT_EQ(changes, 0);
    button->SetSelectionColor(RGBToColor(0, 128, 0));
    EXPECT_EQ(changes, 1);
}

TEST_F(PickerTest, GroupButtonsAreExclusiveAndLoneButtonsStayUp) {
    // Without a group index a button cannot stay down.
    button->SetDown(true);
    EXPECT_FALSE(button->Down());
    auto *other = new TKVColorPickerButton(window.get());
    button->SetGroupIndex(1);
    other->SetGroupIndex(1);
    button->SetDown(true);
    EXPECT_TRUE(button->Down());
    other->SetDown(true);
    EXPECT_TRUE(other->Down());
    EXPECT_FALSE(button->Down());
    other->SetDown(false); // not without AllowAllUp
    EXPECT_TRUE(other->Down());
    other->SetAllowAllUp(true);
    other->SetDown(false);
    EXPECT_FALSE(other->Down());
}

TEST_F(PickerTest, FormTranslationFlipsTheCustomText) {
    // The language is a global shared with other tests, so it is put back at the end.
    const int saved = CachedLanguage;
    button->SetCustomText("weitere Farben");
    CachedLanguage = kLangEnglish;
    // The text is replaced in place, and the second call has to find the German text again from
    // the English one.
    TranslateForm(window.get());
    EXPECT_EQ(button->CustomText(), "More colors");
    CachedLanguage = kLangGerman;
    TranslateForm(window.get());
    EXPECT_EQ(button->CustomText(), "weitere Farben");
    CachedLanguage = saved;
}

TEST_F(PickerTest, IndicatorShowsTheColourLeftOfTheArrowPart) {
    EXPECT_EQ(button->size(), QSize(45, 22));
    button->SetSelectionColor(RGBToColor(0, 0, 255));
    const QRect ind = button->IndicatorRect();
    EXPECT_LT(ind.right(), button->width() - button->DropDownWidth());
    EXPECT_GE(ind.left(), 2);
    EXPECT_GT(ind.width(), 10);
    EXPECT_GT(ind.height(), 8);
    const QImage img = button->grab().toImage();
    EXPECT_EQ(img.pixelColor(ind.center()), QColor(0, 0, 255));
    // Eight pixels from the right edge is in the arrow part, which must not take the selected
    // colour.
    EXPECT_NE(img.pixelColor(QPoint(button->width() - 8, 5)), QColor(0, 0, 255));
}

} // namespace
