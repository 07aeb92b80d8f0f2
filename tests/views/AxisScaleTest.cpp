#include "views/KVAxisScale.h"

#include <gtest/gtest.h>

namespace {

TKVAxisXScale TimeAxis(uint32_t first, uint32_t last, int32_t width) {
    TKVAxisXScale a;
    a.fFirst = first;
    a.fLast = last;
    a.SetAxisWidth(width);
    return a;
}

} // namespace

TEST(TimeAxisScale, ZoomAllPicksTheFinestLevelAtWhichTheSpanFits) {
    struct Case {
        uint32_t span;
        int32_t width;
        int32_t index;
    } cases[] = {
        {10000, 1000, 5},         // index 4 needs 1666 px, index 5 833 px
        {0, 1000, 0},             // one record
        {86400 * 400, 1000, 16},  // 800 px at index 16
        {86400 * 2000, 1000, 17}, // does not fit even the coarsest level
        {100, 1000, 1},           // index 0 would need 500 px: fits, but never finer than 1
    };
    for (const Case &c : cases) {
        TKVAxisXScale a = TimeAxis(1000, 1000 + c.span, c.width);
        a.fOffset = 77;
        a.ZoomAll();
        EXPECT_EQ(a.fIndex, c.index) << c.span;
        EXPECT_EQ(a.fOffset, 0u);
        EXPECT_EQ(a.fFirstP % a.GetGridStep(), 0u);
    }
}

TEST(TimeAxisScale, LinearMappingOnScreenAndPaper) {
    TKVAxisXScale a = TimeAxis(0, 100000, 1000);
    a.fIndex = 5; // 60 s per 5 px
    a.fOffset = 600;
    bool valid = false;
    EXPECT_EQ(a.TimeToWin(600 + 120, valid), 10);
    EXPECT_TRUE(valid);
    EXPECT_EQ(a.TimeToWin(599, valid), -1);
    EXPECT_FALSE(valid);
    EXPECT_EQ(a.TimeToWin(600 + 60 * 201, valid), 1005);
    EXPECT_FALSE(valid); // beyond the axis width
    EXPECT_EQ(a.WinToTime(10), 720u);
    EXPECT_EQ(a.WinToTime(-5), 600u);
    EXPECT_EQ(a.TimeToPrnWin(720, 2000, valid), 20); // twice the screen scale
    EXPECT_TRUE(valid);
    EXPECT_EQ(a.TimeToPrnWin(599, 2000, valid), -1);
    EXPECT_FALSE(valid);
}

// The level a printout takes: the finest at which the span fits the paper
// at twice the screen scale, so a day on a narrow screen axis is printed as
// about a day, not as the several days the screen's coarse level would give.
TEST(TimeAxisScale, PrintLevelFitsTheShownSpanToThePaper) {
    struct Case {
        uint32_t offset, end;
        int32_t width, index;
    };
    for (const Case c : {Case{0, 86400, 2526, 8}, Case{0, 3600, 2526, 4}, Case{0, 86400 * 30, 2526, 12},
                         Case{7200, 7200 + 86400, 2526, 8}, Case{0, 0xFFFFFFF0u, 2526, 17}, Case{0, 10, 2526, 0},
                         Case{5000, 100, 2526, 0}}) {
        SCOPED_TRACE(testing::Message() << c.offset << ".." << c.end << " on " << c.width);
        TKVAxisXScale a = TimeAxis(0, 0xFFFFFFFFu, 400);
        a.fIndex = 9;
        a.fOffset = c.offset;
        const int32_t i = a.PrintIndexFor(c.end, c.width);
        EXPECT_EQ(i, c.index);
        a.fIndex = i;
        a.fOffset = c.offset / a.GetGridStep() * a.GetGridStep();
        bool valid = false;
        if (c.end >= a.fOffset && i < kKVZoomLevelsX - 1) {
            a.TimeToPrnWin(c.end, c.width, valid);
            EXPECT_TRUE(valid) << "the end is on the paper";
        }
        if (i > 0 && c.end > c.offset) {
            a.fIndex = i - 1;
            a.fOffset = c.offset / a.GetGridStep() * a.GetGridStep();
            EXPECT_GT(a.TimeToPrnWin(c.end, c.width, valid), c.width) << "a finer level would not fit";
        }
    }
}

TEST(TimeAxisScale, OverflowingMappingsFallBack) {
    TKVAxisXScale a = TimeAxis(0, 0xFFFFFFFFu, 1000);
    a.fIndex = 0; // 1 s per 5 px: 2^32 s do not fit 32-bit pixels
    bool valid = true;
    EXPECT_EQ(a.TimeToWin(0xFFFFFFF0u, valid), 0);
    a.fOffset = 0xFFFFFF00u;
    EXPECT_EQ(a.WinToTime(0x7FFFFFFF), 0xFFFFFF00u);
}

TEST(TimeAxisScale, LogarithmicMapping) {
    TKVAxisXScale a = TimeAxis(0, 100000, 2000);
    a.IsLogX = true;
    a.fOffset = 100;
    bool valid = false;
    EXPECT_EQ(a.TimeToWin(100 + 1000, valid), 1500); // three decades at 500 px each
    EXPECT_EQ(a.TimeToWin(100, valid), -1);
    EXPECT_EQ(a.TimeToPrnWin(100, 5000, valid), -1); // the offset itself is left of the scale
    EXPECT_EQ(a.TimeToPrnWin(110, 5000, valid), 1500);
    a.fIndexLG = 3;
    EXPECT_EQ(a.TimeToWin(100 + 1000, valid), 150);
}

TEST(TimeAxisScale, ZoomAndScrollLimits) {
    TKVAxisXScale a = TimeAxis(0, 100000, 1000);
    a.ZoomIn();
    EXPECT_EQ(a.fIndex, 0);
    a.fIndex = 17;
    a.ZoomOut();
    EXPECT_EQ(a.fIndex, 17);

    a.fIndex = 5;
    a.fOffset = 30;
    a.ScrollLeft(); // less than one grid step left
    EXPECT_EQ(a.fOffset, 0u);
    a.ScrollRightFast();
    EXPECT_EQ(a.fOffset, 900u);
    a.ScrollTo(1000);
    EXPECT_EQ(a.fOffset, 960u);

    a.IsLogX = true;
    a.ZoomIn();
    EXPECT_EQ(a.fIndexLG, 0);
    for (int i = 0; i < 5; ++i)
        a.ZoomOut();
    EXPECT_EQ(a.fIndexLG, 3);
    a.ScrollRight(); // no time scrolling on a logarithmic scale
    EXPECT_EQ(a.fOffset, 960u);
    a.ScrollHome(); // but home still works
    EXPECT_EQ(a.fOffset, 0u);
}

TEST(TimeAxisScale, ZoomRoundsOffsetAndFirstDownToTheNewGridStep) {
    TKVAxisXScale a = TimeAxis(1000, 100000, 1000);
    a.fIndex = 5;
    a.fOffset = 7250;
    a.ZoomOut(); // 120 s grid
    EXPECT_EQ(a.fOffset, 7200u);
    EXPECT_EQ(a.fFirstP, 960u);
}

TEST(TimeAxisScale, RestoreSwapsTheSavedView) {
    TKVAxisXScale a = TimeAxis(0, 100000, 1000);
    a.fIndex = 3;
    a.fOffset = 50;
    a.Save();
    a.fIndex = 9;
    a.fOffset = 3600;
    a.Restore();
    EXPECT_EQ(a.fIndex, 3);
    EXPECT_EQ(a.fOffset, 50u);
    a.Restore();
    EXPECT_EQ(a.fIndex, 9);
    EXPECT_EQ(a.fOffset, 3600u);
}

TEST(ValueAxisScale, ZoomFollowsTheOneTwoFiveSeries) {
    TKVAxisYScale a;
    const double expected[] = {0.002, 0.005, 0.01, 0.02, 0.05, 0.1};
    for (double e : expected) {
        a.ZoomOut();
        EXPECT_DOUBLE_EQ(a.fFactor, e);
    }
    EXPECT_DOUBLE_EQ(TKVAxisYScale::ZoomFactor(23), 50000);
    a.fIndex = 23;
    a.fFactor = 50000;
    a.ZoomOut();
    EXPECT_EQ(a.fIndex, 23);
    EXPECT_DOUBLE_EQ(a.fFactor, 50000);
    TKVAxisYScale b;
    b.ZoomIn();
    EXPECT_EQ(b.fIndex, 0);
    EXPECT_DOUBLE_EQ(b.fFactor, 0.001);
}

TEST(ValueAxisScale, RoundOffsetRoundsToTheFactor) {
    TKVAxisYScale a;
    a.fFactor = 0.5;
    a.fOffset = 1.3;
    a.RoundOffset();
    EXPECT_DOUBLE_EQ(a.fOffset, 1.5);
}

TEST(ValueAxisScale, WindowMappingUpwardsAndInverse) {
    TKVAxisYScale a;
    a.SetAxisHeight(200);
    a.fFactor = 0.1;
    a.fOffset = 10;
    bool lo = false, hi = false;
    EXPECT_EQ(a.ValueToWin(10, lo, hi), 199); // bottom edge
    EXPECT_EQ(a.ValueToWin(11, lo, hi), 159); // 10 steps of 4 px up
    EXPECT_FALSE(lo || hi);
    a.ValueToWin(100, lo, hi);
    EXPECT_TRUE(lo); // beyond the top edge
    a.ValueToWin(9, lo, hi);
    EXPECT_TRUE(hi); // beyond the bottom edge
    EXPECT_NEAR(a.WinToValue(159), 11, 1e-9);
    EXPECT_EQ(a.ValueToPrnWin(11, 600, lo, hi), 479); // 12 px per step on paper

    a.fInverse = true; // datum below top of casing: values shrink upwards
    EXPECT_EQ(a.ValueToWin(10, lo, hi), 199);
    EXPECT_EQ(a.ValueToWin(9, lo, hi), 159);
    EXPECT_NEAR(a.WinToValue(159), 9, 1e-9);
}

TEST(ValueAxisScale, ZoomAllFitsTheDataWithOneLevelToSpare) {
    for (bool inverse : {false, true}) {
        TKVAxisYScale a;
        a.SetAxisHeight(400);
        a.fInverse = inverse;
        a.fMinRange = 0;
        a.fMaxRange = 100;
        a.fMinValue = 3;
        a.fMaxValue = 42;
        a.ZoomAll();
        // Range 0..42 (GetZoomAndScrollMin is the range minimum here).
        bool lo = false, hi = false;
        a.ValueToWin(inverse ? 0 : 42, lo, hi);
        EXPECT_FALSE(lo || hi) << inverse;
        // One level finer would still fit it: the loop stopped there and
        // zoomed out once more.
        TKVAxisYScale finer = a;
        finer.ZoomIn();
        finer.fOffset = inverse ? 42 : 0;
        finer.ValueToWin(inverse ? 0 : 42, lo, hi);
        EXPECT_FALSE(lo || hi) << inverse;
        // The bottom edge shows the maximum on an inverse axis, the minimum otherwise.
        EXPECT_NEAR(a.fOffset, inverse ? 42 : 0, a.fFactor) << inverse;
    }
}

TEST(ValueAxisScale, ScrollBarsCountFromTheOtherEndOnAnInverseAxis) {
    TKVAxisYScale a;
    a.fFactor = 1;
    a.fMinRange = 0;
    a.fMaxRange = 100;
    a.fOffset = 30;
    ASSERT_TRUE(a.CalcScrollBars());
    EXPECT_EQ(a.iScrollMax, 100);
    EXPECT_EQ(a.iScrollPos, 70);
    a.fInverse = true;
    ASSERT_TRUE(a.CalcScrollBars());
    EXPECT_EQ(a.iScrollPos, 30);
    // The end-scroll mapping back is the inverse.
    a.ScrollToPos(a.iScrollPos);
    EXPECT_DOUBLE_EQ(a.fOffset, 30);
    a.fFactor = 0;
    EXPECT_FALSE(a.CalcScrollBars());
}

TEST(ValueAxisScale, ScrollToStepsByWholeFactors) {
    TKVAxisYScale a;
    a.fFactor = 0.5;
    a.fOffset = 1;
    a.ScrollTo(2.2);
    EXPECT_DOUBLE_EQ(a.fOffset, 2.5);
    a.fInverse = true;
    a.ScrollTo(1.1);
    EXPECT_DOUBLE_EQ(a.fOffset, 1.0);
    a.ScrollTo(5); // already below: unchanged
    EXPECT_DOUBLE_EQ(a.fOffset, 1.0);
}
