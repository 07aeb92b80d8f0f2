// Curves of a probe's graph page: defaults, the missing derived curves, the move
// of the file's list into the shown list, and the element texts.

#include "base/KVDecl_MDLV2.h"
#include "base/KVLocalization.h"
#include "device/KVGraphElements.h"
#include "device/KVTarget.h"
#include "tests/common/TestEnv.h"

#include <gtest/gtest.h>

namespace {

// Level sensor, temperature, and a third sensor that is not recorded.
void probe(TKVTarget &t) {
    t.MAIN.iTypeID = 3;
    t.InsertSenPrb(10, 32, 36, 2, 1, 0, 0, 0, 0, 65000, 0, 10000, false);
    t.InsertSenPrb(10, 48, 50, 2, 2, 0, 0, 0, 0, 65000, -5000, 50000, false);
    t.InsertSenPrb(10, 64, 60, 2, 3, 0, 0, 0, 0, 65000, 0, 100000, false);
    t.Sen(0)->bIsRec = true;
    t.Sen(1)->bIsRec = true;
    t.Sen(2)->bIsRec = false;
}

TKVGraphElemKVL elem(int sensor, int mode) {
    TKVGraphElemKVL e;
    e.iSensorIdx = sensor;
    e.iModeID = uint8_t(mode);
    e.iOptions = 3;
    return e;
}

} // namespace

TEST(ProbeGraph, DefaultsAreTheRecordedChannelsVisibleWithTheirColours) {
    limnoro::test::IsolatedHome home;
    TKVTarget t;
    probe(t);
    const std::vector<TKVGraphElemKVL> d = GraphDefaultElements(t);
    ASSERT_EQ(d.size(), 2u); // no datum, no calculation set: mode 0 only
    EXPECT_EQ(d[0].iSensorIdx, 0);
    EXPECT_EQ(d[0].iColor, 0xFF0000);
    EXPECT_EQ(d[1].iSensorIdx, 1);
    EXPECT_EQ(d[1].iColor, 0x0000FF);
    for (const auto &e : d) {
        EXPECT_EQ(e.iModeID, 0);
        EXPECT_EQ(e.iOptions, 3); // lines and visible
    }
    // A saved default for temperature takes the place of the built-in one.
    TKVGraphElemKVL mine = d[1];
    mine.iColor = 0x123456;
    SaveGraphElementDefault(48, 0, mine);
    EXPECT_EQ(GraphDefaultElements(t)[1].iColor, 0x123456);

    TKVGraphDesktopKVL desk;
    for (const auto &e : d)
        desk.AddToMainList(e);
    EXPECT_TRUE(MissingGraphElements(t, desk).empty());
}

TEST(ProbeGraph, InitListToMainListKeepsRecordedChannelsUpToTheLimit) {
    TKVTarget t;
    probe(t);
    TKVGraphDesktopKVL desk;
    desk.AddToInitList(elem(1, 0));
    desk.AddToInitList(elem(2, 0)); // not recorded
    desk.AddToInitList(elem(7, 0)); // no such channel
    desk.AddToInitList(elem(-1, 0));
    for (int i = 0; i < kMaxGraphCurves + 3; ++i)
        desk.AddToInitList(elem(0, i % 5));
    MoveInitListToMainList(t, desk);
    EXPECT_EQ(desk.GetNumOfInitItems(), 0);
    ASSERT_EQ(desk.GetNumOfItems(), kMaxGraphCurves);
    EXPECT_EQ(desk.MainItem(0)->iSensorIdx, 1);
    EXPECT_EQ(desk.MainItem(1)->iSensorIdx, 0);
    EXPECT_TRUE(MissingGraphElements(t, desk).empty()); // the list is full
}

TEST(ProbeGraph, ElementTexts) {
    CachedLanguage = kLangEnglish;
    TKVTarget t;
    probe(t);
    EXPECT_EQ(GraphElementCaption(0, nullptr, 0), "unknown sensor");
    EXPECT_EQ(GraphElementAxisText(0, nullptr, 36, 0), "unknown sensor");
    EXPECT_EQ(GraphElementHint(0, nullptr, 0), "unknown sensor");
    const QString axis = GraphElementAxisText(1, t.Sen(1), 50, 0);
    EXPECT_TRUE(axis.endsWith(" [" + UnitIDToSymbol(50) + "]")) << axis.toStdString();
    EXPECT_TRUE(axis.startsWith(SensorIDToName(48) + " / ")) << axis.toStdString();
    EXPECT_EQ(GraphElementHint(0, t.Sen(0), 2), ModeIDToLongText(2, 32));
    EXPECT_EQ(GraphElementHint(1, t.Sen(1), 0), SensorIDToName(48));
    CachedLanguage = kLangUnknown;
}
