// The three requests that write the sensor pages back into the logger, byte
// for byte: elements and colours of one page, names and visibility of all.

#include "programs/multilogger/DesktopRequests.h"
#include "base/KVLocalization.h"
#include "device/KVPkt.h"
#include "mdl/KVDesktop_MDLV2.h"
#include "mdl/KVLoggerSession.h"
#include "programs/multilogger/SensorPages.h"

#include <QWidget>

#include <gtest/gtest.h>

#include <vector>

using namespace MultiV2;

namespace {

struct Pkt : TKVPktOUT {
    Pkt() {
        ComType = ctTypeEX;
        UseChecksum = true;
        STXByte = 2;
    }
    std::vector<uint8_t> Payload() const {
        std::vector<uint8_t> v;
        for (uint32_t i = 0; i < iSizeUse; ++i)
            v.push_back(GetUInt8(i));
        return v;
    }
};

void Put(std::vector<uint8_t> &v, size_t at, std::initializer_list<int> bytes) {
    for (int b : bytes)
        v[at++] = uint8_t(b);
}

} // namespace

TEST(DesktopRequests, PageElementsByteForByte) {
    TKVDesktopMDL desk;
    TKVDesktopElem &a = desk.Tabs[3].Items[0];
    a.Group = 4;
    a.GroupIdx = 1;
    a.GroupSubIdx = 2;
    a.Top = 300;
    a.Left = 700;
    a.Len = 6;
    a.Prec = 3;
    a.UnitID = 33;
    a.ModeID = 2;
    a.Header = QStringLiteral("ABCDEFGHIJKLMNOP"); // 16: cut to 12
    TKVDesktopElem &b = desk.Tabs[3].Items[23];
    b.Group = 1;
    b.Header = QStringLiteral("Öl \u20AC"); // Windows-1252: D6 6C 20 80
    // A panel that was dragged: its place is written, not the stored one.
    QWidget page;
    QWidget panel(&page);
    panel.move(37, 15);
    TKVDesktopElem &c = desk.Tabs[3].Items[5];
    c.Group = 2;
    c.Top = 1;
    c.Left = 2;
    c.Panel = &panel;

    Pkt p;
    TakePanelPositions(desk, 3);
    ASSERT_TRUE(MakeDesktopPageRequest(p, desk, 3));
    EXPECT_EQ(p.GetCommand(), 209);
    std::vector<uint8_t> want(578, 0);
    want[0] = 3;
    Put(want, 2,
        {4, 1, 2, 0, 0x2C, 0x01, 0xBC, 0x02, 6, 3, 33, 2, 'A', 'B', 'C', 'D', 'E', 'F', 'G', 'H', 'I', 'J', 'K', 'L'});
    Put(want, 2 + 24 * 5, {2, 0, 0, 0, 15, 0, 37, 0});
    Put(want, 2 + 24 * 23, {1});
    Put(want, 2 + 24 * 23 + 12, {0xD6, 0x6C, 0x20, 0x80});
    EXPECT_EQ(p.Payload(), want);
    EXPECT_EQ(c.Left, 37);
    EXPECT_EQ(c.Top, 15);
}

TEST(DesktopRequests, PageColoursByteForByte) {
    TKVDesktopMDL desk;
    desk.AssignColors(7, 0, 0x11223344, 0x55667788, 0x99AABBCC, 0xDDEEFF00, 0x01020304, 0x0A0B0C0D);
    Pkt p;
    ASSERT_TRUE(MakeDesktopColorRequest(p, desk, 7));
    EXPECT_EQ(p.GetCommand(), 211);
    std::vector<uint8_t> want(578, 0);
    want[0] = 7;
    Put(want, 2, {0x44, 0x33, 0x22, 0x11, 0x88, 0x77, 0x66, 0x55, 0xCC, 0xBB, 0xAA, 0x99,
                  0x00, 0xFF, 0xEE, 0xDD, 0x04, 0x03, 0x02, 0x01, 0x0D, 0x0C, 0x0B, 0x0A});
    // Every other element has the colours of an empty one.
    for (size_t e = 1; e < 24; ++e)
        Put(want, 2 + 24 * e,
            {0xFF, 0x80, 0, 0, 0, 0, 0, 0, 0xFF, 0xFF, 0xFF, 0, 0, 0, 0, 0, 0, 0, 0xFF, 0, 0xFF, 0xFF, 0xFF, 0});
    EXPECT_EQ(p.Payload(), want);
}

TEST(DesktopRequests, PageNamesAndVisibilityByteForByte) {
    TKVDesktopMDL desk;
    desk.Tabs[0].IsVisible = true;
    desk.Tabs[0].Name = QStringLiteral("123456789012345678901234567890"); // 30: cut to 24
    desk.Tabs[6].IsVisible = true;
    desk.Tabs[6].Name = QStringLiteral("Brücke");
    desk.Tabs[7].Name = QStringLiteral("hidden");
    Pkt p;
    MakeDesktopMainRequest(p, desk);
    EXPECT_EQ(p.GetCommand(), 215);
    std::vector<uint8_t> want(200, 0);
    want[0] = 1;
    want[6] = 1;
    for (size_t i = 0; i < 24; ++i)
        want[8 + i] = uint8_t('0' + (i + 1) % 10);
    Put(want, 8 + 24 * 6, {'B', 'r', 0xFC, 'c', 'k', 'e'});
    Put(want, 8 + 24 * 7, {'h', 'i', 'd', 'd', 'e', 'n'});
    EXPECT_EQ(p.Payload(), want);
}

TEST(DesktopRequests, PageOutsideTheDesktopBuildsNothing) {
    TKVDesktopMDL desk;
    for (int page : {-1, 8, 255}) {
        Pkt p;
        MakeDesktopMainRequest(p, desk); // something in the packet before
        EXPECT_FALSE(MakeDesktopPageRequest(p, desk, page)) << page;
        EXPECT_EQ(p.iSizeUse, 0u) << page;
        MakeDesktopMainRequest(p, desk);
        EXPECT_FALSE(MakeDesktopColorRequest(p, desk, page)) << page;
        EXPECT_EQ(p.iSizeUse, 0u) << page;
    }
}

// The page manager lists a page by its own name, or by its number when it
// has none (a caption of only "&n-" must not give an empty entry).
TEST(MultiDesktopPages, PageManagerTextOfACaption) {
    CachedLanguage = kLangEnglish;
    const struct {
        int page;
        const char *caption;
        const char *text;
    } cases[] = {{0, "&1-Brunnen", "Brunnen"}, {2, "&3-", "Page 3"}, {4, "Pumpen", "Page 5"}, {7, "&8-A", "A"}};
    for (const auto &c : cases)
        EXPECT_EQ(PageManagerText(c.page, QString::fromUtf8(c.caption)), QString::fromUtf8(c.text)) << c.caption;
    // What the manager writes back comes out again.
    EXPECT_EQ(PageManagerText(5, DesktopPageCaption(5, QStringLiteral("Pegel"))), QStringLiteral("Pegel"));
}
