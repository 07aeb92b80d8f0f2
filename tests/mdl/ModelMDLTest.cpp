/*
 * Checks the in-memory model of the logger without a connection: probe slots, desktop pages, graph
 * lists, the error list and the change masks. Where a logger answer is needed, the test fills the
 * packet bytes by hand and passes them to the reading function. Much of the checking is about
 * limits: full lists, indexes outside a range and counts that claim too much must leave the model
 * usable.
 */
#include "MdlTestUtil.h"
#include "device/KVPkt.h"
#include "mdl/KVChangeStatus.h"
#include "mdl/KVDesktop_MDLV2.h"
#include "mdl/KVErrorHandlerMDL.h"
#include "mdl/KVGet_MDLV2.h"
#include "mdl/KVGraphDecl_MDLV2.h"
#include "mdl/KVGraphDesktop_MDLV2.h"
#include "mdl/KVPb_MDLV2.h"
#include "mdl/KVTarget_MDLV2.h"

#include <cstring>
#include <gtest/gtest.h>

namespace {

// A slot with a level sensor (32) and a temperature sensor (48).
TPbMDL levelAndTemperature(bool params, bool rok, bool gok) {
    // The level sensor sits at index 0 and the temperature sensor at index 1; the tests below rely
    // on that order. The heights keep their defaults, since the arguments decide only whether
    // parameters and units exist.
    TPbMDL pb;
    pb.iTypeID = 1;
    pb.NumOfSen = 2;
    pb.SEN[0].Init(1, 32, 32, 65000, 0, 100000, kGroupPB, 0, 0, 4);
    pb.SEN[1].Init(1, 48, 48, 50000, -5000, 45000, kGroupPB, 0, 1, 6);
    pb.SEN[0].READ.bParamExist = params;
    pb.SEN[1].READ.bParamExist = params;
    // A unit of 0 means the height is undefined, whatever number it holds.
    pb.READ.ROKUnit = rok ? 36 : 0;
    pb.READ.GOKUnit = gok ? 36 : 0;
    return pb;
}

// Feeds each answer back in as the current mode until 0 returns. The limit of six steps turns a
// cycle that never closes into a wrong list instead of an endless loop.
std::vector<int32_t> cycle(const TPbMDL &pb, int32_t chn) {
    std::vector<int32_t> modes{0};
    for (int i = 0; i < 6; ++i) {
        modes.push_back(pb.GetNextModeID(chn, modes.back()));
        if (modes.back() == 0)
            break;
    }
    return modes;
}

} // namespace

TEST(PbMDL, SensorsAndModeCycles) {
    TPbMDL pb = levelAndTemperature(true, true, false);
    EXPECT_TRUE(pb.ExistPrsSensor());
    EXPECT_EQ(pb.PrsSenIdx, 0);
    EXPECT_TRUE(pb.ExistNormalSensor());
    EXPECT_EQ(pb.CountOfPrsSensor(), 1);
    EXPECT_EQ(pb.GetIndexOfSensor(48), 1);
    EXPECT_TRUE(pb.IsTOCDefined());

    struct Case {
        bool params, rok, gok;
        int32_t chn;
        std::vector<int32_t> modes;
    };
    // On the level channel, mode 2 needs the parameters, mode 4 also the top of casing, and mode 3
    // both heights. The temperature channel has just mode 1, which needs the parameters. A result
    // of {0, 0} means no mode besides 0 is offered.
    const Case cases[] = {
        {true, true, false, 0, {0, 2, 4, 0}}, {true, true, true, 0, {0, 2, 3, 4, 0}},
        {true, false, false, 0, {0, 2, 0}},   {true, false, true, 0, {0, 2, 0}}, // ground level alone is not enough
        {false, true, true, 0, {0, 0}},       {true, true, true, 1, {0, 1, 0}},
        {false, true, true, 1, {0, 0}},       {true, true, true, 5, {0, 0}}, // no sensor there
    };
    for (const Case &c : cases) {
        SCOPED_TRACE(testing::Message() << c.params << c.rok << c.gok << " chn " << c.chn);
        EXPECT_EQ(cycle(levelAndTemperature(c.params, c.rok, c.gok), c.chn), c.modes);
    }
    // Modes outside the cycle are returned as they are.
    EXPECT_EQ(pb.GetNextModeID(0, 1), 1);
    EXPECT_EQ(pb.GetNextModeID(1, 3), 3);

    // Only the sensors in use count, however many the slot claims.
    pb.NumOfSen = 1;
    EXPECT_EQ(pb.GetIndexOfSensor(48), -1);
    EXPECT_FALSE(pb.ExistNormalSensor());
    // A count of 200 must not open index 8 nor send the search for the absent 77 past the slot's
    // sensors. A negative count acts like an empty slot.
    pb.NumOfSen = 200;
    EXPECT_EQ(pb.Sen(8), nullptr);
    EXPECT_EQ(pb.GetIndexOfSensor(77), -1);
    pb.NumOfSen = -3;
    EXPECT_FALSE(pb.ExistPrsSensor());
    EXPECT_EQ(pb.GetPrsSensor(), -1);
}

TEST(PbMDL, RemovedAndChanges) {
    TPbMDL pb = levelAndTemperature(true, true, true);
    pb.READ.ROK = 5;
    pb.SetAsRemoved();
    EXPECT_TRUE(pb.IsRemoved());
    EXPECT_TRUE(pb.IsChangedPB());
    EXPECT_EQ(pb.NumOfSen, 0);
    EXPECT_EQ(pb.iTypeID, 0);
    EXPECT_EQ(pb.SEN[0].SensorID, 0);
    EXPECT_EQ(pb.READ.ROKUnit, 0);
    EXPECT_EQ(pb.READ.ROK, 5); // the values stay, their units say undefined
    EXPECT_EQ(pb.READ.MediaDensity, 999800);
    // Bit 7 reports the removal. Reading the changes also clears them, so the second call gives 0
    // and a caller has to keep the first result.
    EXPECT_EQ(pb.GetAndClearChanges(), 0x80);
    EXPECT_FALSE(pb.IsRemoved());
    EXPECT_FALSE(pb.IsChangedPB());
    EXPECT_EQ(pb.GetAndClearChanges(), 0);
}

// The measuring point a logger answers with (after it was written, or when
// it reports a change) reaches the sensors' own copies of the heights in
// the same reply: their datums relative to ground level and above sea
// level convert with them.
TEST(PbMDL, MeasuringPointReplyReachesTheSensors) {
    struct Case {
        const char *what;
        bool v3;
        double rokBase, gokBase; // 1/10 mm
    };
    for (const Case &c : {Case{"classic", false, 200000.0, 30000.0}, Case{"V3", true, 200000.0, 30000.0}}) {
        SCOPED_TRACE(c.what);
        // Both static objects carry their contents from one case to the next, so target, slot and
        // packet bytes are reset at the start of each round.
        static TKVTarget_MDLV2 t;
        t.InitMDL();
        t.MAIN.iNumOfPB = 1;
        t.PB[0] = levelAndTemperature(true, true, true);
        // 1.0 differs from both expected heights, so a sensor the reply did not reach is
        // recognised.
        for (TSenMDL &x : t.PB[0].SEN)
            x.READ.dROK = x.READ.dGOK = 1.0;
        static TKVPktIN p;
        std::fill(p.Data.begin(), p.Data.end(), uint8_t(0));
        p.iOffset = 6;
        bool ok = false;
        if (c.v3) {
            // Singles in m at 36 (top of casing), 40 (ground level), 44 (density).
            p.iSizeUse = 48;
            // Metres become 1/10 mm on reading: 20.0 gives 200000 and 3.0 gives 30000, the same
            // heights the classic reply carries as integers.
            const float rok = 20.0f, gok = 3.0f, dens = 0.9998f;
            std::memcpy(&p.Data[6 + 36], &rok, 4);
            std::memcpy(&p.Data[6 + 40], &gok, 4);
            std::memcpy(&p.Data[6 + 44], &dens, 4);
            ok = GetPrbParamV3MDL(p, t, 0);
        } else {
            // Units at 2 (ground) and 3 (casing top), i32 ground 4, casing top 8, density 12.
            p.iSizeUse = 32;
            // Unit 32 is 1/10 mm, so the integers that follow arrive in the model unchanged.
            p.Data[6 + 2] = 32;
            p.Data[6 + 3] = 32;
            const int32_t gok = 30000, rok = 200000, dens = 999800;
            std::memcpy(&p.Data[6 + 4], &gok, 4);
            std::memcpy(&p.Data[6 + 8], &rok, 4);
            std::memcpy(&p.Data[6 + 12], &dens, 4);
            ok = GetPrbParamMDL(p, t, 0);
        }
        ASSERT_TRUE(ok);
        EXPECT_DOUBLE_EQ(t.PB[0].READ.ROKInBaseUnit, c.rokBase);
        for (int j = 0; j < 2; ++j) {
            SCOPED_TRACE(j);
            EXPECT_DOUBLE_EQ(t.PB[0].SEN[size_t(j)].READ.dROK, c.rokBase);
            EXPECT_DOUBLE_EQ(t.PB[0].SEN[size_t(j)].READ.dGOK, c.gokBase);
        }
        // Sensors beyond those in use are not touched.
        EXPECT_DOUBLE_EQ(t.PB[0].SEN[2].READ.dROK, 1.0);
    }
}

TEST(DesktopMDL, ReserveRemoveAndClear) {
    TKVDesktopMDL d;
    // Reserve hands out the lowest free index and counts it, so on a new page the results run 0,
    // 1, 2, 3, 4.
    for (int i = 0; i < 5; ++i)
        EXPECT_EQ(d.Reserve(3), i);
    EXPECT_EQ(d.FindNextFreeSlotInTab(3), 5);
    EXPECT_EQ(d.Tabs[3].NumOfItems, 5);
    for (int i = 5; i < kDesktopItems; ++i)
        d.Reserve(3);
    EXPECT_EQ(d.FindNextFreeSlotInTab(3), -1);
    EXPECT_EQ(d.Reserve(3), -1);
    EXPECT_EQ(d.Tabs[3].NumOfItems, kDesktopItems);

    // Remove releases only an element that shows a channel.
    d.Remove(3, 2);
    EXPECT_TRUE(d.Tabs[3].Items[2].Reserved);
    EXPECT_EQ(d.Tabs[3].NumOfItems, kDesktopItems);
    TSenMDL sensor;
    // The element keeps the address of the sensor, not a copy, so the sensor has to outlive its
    // use on the page.
    d.AssignSensor(3, 2, kGroupAI, 4, 0, &sensor);
    d.AssignPos(3, 2, 120, 40);
    d.AssignColors(3, 2, 1, 2, 3, 4, 5, 6);
    d.AssignViewOptions(3, 2, 36, 6, 2, 1, QStringLiteral("Head"));
    // The reference stays usable after Remove because the element is reset in place and the later
    // ones do not move up. That is why index 2 becomes the next free slot.
    const TKVDesktopElem &e = d.Tabs[3].Items[2];
    EXPECT_EQ(e.Sensor, &sensor);
    EXPECT_EQ(e.Left, 120);
    EXPECT_EQ(e.Top, 40);
    EXPECT_EQ(e.ColorBG, 1u);
    EXPECT_EQ(e.ColorHeader, 6u);
    EXPECT_EQ(e.UnitID, 36);
    EXPECT_EQ(e.ModeID, 1);
    EXPECT_EQ(e.Header, QStringLiteral("Head"));
    d.Remove(3, 2);
    EXPECT_FALSE(e.Reserved);
    EXPECT_EQ(e.Group, 0);
    EXPECT_EQ(e.Sensor, nullptr);
    EXPECT_EQ(d.Tabs[3].NumOfItems, kDesktopItems - 1);
    EXPECT_EQ(d.FindNextFreeSlotInTab(3), 2);

    // Pages and elements outside the desktop are ignored.
    EXPECT_EQ(d.Reserve(8), -1);
    EXPECT_EQ(d.FindNextFreeSlotInTab(-1), -1);
    d.Remove(3, 24);
    d.AssignPos(9, 0, 1, 1);
    EXPECT_EQ(d.Elem(0, 24), nullptr);

    // Reserving, assigning and removing do not raise the changed flag. It is set by hand on page
    // 5, and one flagged page is enough for the whole desktop.
    EXPECT_FALSE(d.IsDesktopChanged());
    d.Tabs[5].IsChanged = true;
    d.Tabs[3].Name = QStringLiteral("Seite");
    d.Tabs[3].IsVisible = true;
    EXPECT_TRUE(d.IsDesktopChanged());
    // ClearTab empties the elements and restores their default colours, but keeps the page's name,
    // visibility and element positions.
    d.ClearTab(3);
    EXPECT_EQ(d.Tabs[3].NumOfItems, 0);
    EXPECT_EQ(d.Tabs[3].Name, QStringLiteral("Seite"));
    EXPECT_TRUE(d.Tabs[3].IsVisible);
    for (const TKVDesktopElem &x : d.Tabs[3].Items) {
        EXPECT_FALSE(x.Reserved);
        // Blue is the highest of the three colour bytes, so 0x0080FF is red 255 with green 128.
        EXPECT_EQ(x.ColorHeaderBG, 0xFF0000u); // blue
        EXPECT_EQ(x.ColorBG, 0x0080FFu);
    }
    EXPECT_EQ(d.Tabs[3].Items[2].Left, 120); // position stays
    d.Clear();
    EXPECT_FALSE(d.IsDesktopChanged());
}

// The graph desktop answer: one item per whole 12 bytes, at most 16; 255 in
// an index field is -1, and the write request carries -1 as 255.
TEST(GraphDesktopMDL, PktToListAndListToPkt) {
    struct Case {
        uint32_t payload;
        int items;
    };
    // 200 / 12 is 16 whole items, 30 / 12 leaves 6 bytes that are ignored, and 240 would hold 20
    // items but is cut to 16.
    const Case cases[] = {{200, 16}, {30, 2}, {12, 1}, {11, 0}, {0, 0}, {240, 16}};
    for (const Case &c : cases) {
        SCOPED_TRACE(c.payload);
        TKVPktIN in;
        in.iOffset = 6;
        in.iSizeUse = c.payload;
        TKVGraphDesktopMDL g;
        // The list starts with one item, so the cases that expect 0 also show that PktToList
        // discards the old contents.
        g.AddToInitList({});
        g.PktToList(in);
        EXPECT_EQ(int(g.fInitList.size()), c.items);
    }

    TKVGraphDesktopMDL g;
    g.Add({.iGroup = 4,
           .iGroupIdx = 2,
           .iGroupSubIdx = -1,
           .iModeID = 3,
           .iUnitID = 36,
           .iColor = 0x00FF8000,
           .iLineID = 5,
           .iDotID = 1,
           .iOptions = 7});
    g.Add({.iGroup = 1,
           .iGroupIdx = -1,
           .iGroupSubIdx = 0,
           .iModeID = 0,
           .iUnitID = 153,
           .iColor = 0x123456,
           .iLineID = 0,
           .iDotID = 10,
           .iOptions = 0});
    TKVPktOUT out;
    g.ListToPkt(out);
    EXPECT_EQ(out.GetCommand(), kCmdGraphDesktopWrite);
    EXPECT_EQ(out.iSizeUse, 24u);
    // The order is group, index, sub-index, options, unit, mode, dot, line, then the colour with
    // its lowest byte first: 0x00FF8000 becomes 00 80 FF 00.
    const uint8_t first[12] = {4, 2, 255, 7, 36, 3, 1, 5, 0x00, 0x80, 0xFF, 0x00};
    for (uint32_t k = 0; k < 12; ++k)
        EXPECT_EQ(out.GetUInt8(k), first[k]) << k;
    EXPECT_EQ(out.GetUInt8(12 + 1), 255);

    // The answer of the same bytes reads back as the items written.
    TKVPktIN in;
    // Request and answer share one item layout, so the written bytes can serve as the answer.
    // PktToList fills fInitList while Add fills fMainList, hence the comparison across the two
    // lists.
    in.Data = out.Data;
    in.iOffset = out.iOffset;
    in.iSizeUse = out.iSizeUse;
    TKVGraphDesktopMDL back;
    back.PktToList(in);
    ASSERT_EQ(back.fInitList.size(), 2u);
    EXPECT_EQ(*back.fInitList[0], *g.fMainList[0]);
    EXPECT_EQ(*back.fInitList[1], *g.fMainList[1]);
    EXPECT_EQ(back.fInitList[0]->iGroupSubIdx, -1);

    // An index past the end deletes nothing. Deleting item 0 moves the next one up, so the item
    // with unit 153 is then first.
    g.Delete(5);
    EXPECT_EQ(g.GetNumOfItems(), 2);
    g.Delete(0);
    ASSERT_EQ(g.GetNumOfItems(), 1);
    EXPECT_EQ(g.fMainList[0]->iUnitID, 153);
    g.ClearMainList();
    EXPECT_EQ(g.GetNumOfItems(), 0);
}

TEST(GraphDeclMDL, Colours) {
    const uint32_t colours[] = {0xFF0000, 0x0000FF, 0x008000, 0x800080, 0x000080,
                                0x00FFFF, 0xFFFF00, 0x008080, 0xFF0000, 0x0000FF};
    // Eight colours repeat: index 8 equals 0 and 9 equals 1. Likewise 15 falls on entry 7 and 16
    // on entry 0.
    for (int i = 0; i < 10; ++i)
        EXPECT_EQ(uint32_t(KVGraphDecl_MDLV2::IndexToColor(i)), colours[i]) << i;
    EXPECT_EQ(KVGraphDecl_MDLV2::IndexToColor(15), 0x008080);
    EXPECT_EQ(KVGraphDecl_MDLV2::IndexToColor(16), 0xFF0000);
}

TEST(ErrorListMDL, BoundedList) {
    TKVErrorHandlerMDL h;
    // The seventeenth entry is dropped and the first sixteen stay, as code 15 in the last place
    // shows. Even a fatal error does not push out an older entry when the list is full.
    for (int i = 0; i < 17; ++i)
        h.Add(uint8_t(i), 7, esACTIVE, epWARNING);
    EXPECT_EQ(h.Count(), 16);
    EXPECT_EQ(h.Item(15)->iDTC, 15);
    EXPECT_EQ(h.Item(16), nullptr);
    h.Add(99, 1, esACTIVE, epFATALERR);
    EXPECT_EQ(h.Count(), 16);
    h.Clear();
    EXPECT_EQ(h.Count(), 0);

    TKVErrorMDL e(3, esACTIVE, epNORMALERR, 7);
    // The code is the first number times 256 plus the last: 3 * 256 + 7 = 775. Two bytes of 255
    // give 65535, the largest value.
    EXPECT_EQ(e.GetCode(), 775);
    EXPECT_EQ(TKVErrorMDL(255, esACTIVE, epINFO, 255).GetCode(), 65535);
    e.SetInactive();
    EXPECT_EQ(e.Status, esINACTIVE);
    e.Clear();
    EXPECT_EQ(e.GetCode(), 0);
    EXPECT_EQ(e.Priority, epINFO);
}

TEST(ChangeStatusMDL, MasksOfChannelsAndSlots) {
    TKVChangeStatus c;
    struct Slot {
        uint8_t cha;
        bool changed, removed;
    };
    // Bits 0 to 6 of a slot's byte mean changed and bit 7 means removed, so 128 is removed only
    // and 129 is both.
    const Slot slotCases[8] = {{0, false, false},   {1, true, false},  {128, false, true},  {129, true, true},
                               {0x7F, true, false}, {0, false, false}, {0x40, true, false}, {0x80, false, true}};
    for (int s = 0; s < 8; ++s)
        c.ui8MaskCHA_PB[size_t(s)] = slotCases[s].cha;
    c.CalcMaskCHA_PB();
    for (int s = 0; s < 8; ++s) {
        SCOPED_TRACE(s);
        EXPECT_EQ(c.IsChangedPB(s), slotCases[s].changed);
        EXPECT_EQ(c.IsRemovedPB(s), slotCases[s].removed);
    }
    // Slots 1, 3, 4 and 6 have a change bit: 2 + 8 + 16 + 64 = 0b01011010. Slots 2 and 7 were only
    // removed and stay out of this mask.
    EXPECT_EQ(c.ui32MaskCHA_PB, 0b01011010u);
    EXPECT_TRUE(c.IsChangedAnyPB());
    EXPECT_FALSE(c.IsChangedPB(8));
    EXPECT_FALSE(c.IsRemovedPB(-1));

    // A slot that was only removed changes nothing.
    TKVChangeStatus r;
    r.ui8MaskCHA_PB[2] = 128;
    r.CalcMaskCHA_PB();
    EXPECT_FALSE(r.IsChangedAnyPB());
    EXPECT_TRUE(r.IsRemovedPB(2));

    // The SetCLR calls add bits to what is already there: 0b01 and 0b100 give 0b101, and 0x02 and
    // 0x80 give 0x82. Slot 8 does not exist and is ignored.
    c.SetCLR_Chn_AI(0b01);
    c.SetCLR_Chn_AI(0b100);
    c.SetCLR_Chn_DO(0x80000000u);
    c.SetCLR_Sen_DI(0x11);
    c.SetCLR_PB(3, 0x02);
    c.SetCLR_PB(3, 0x80);
    c.SetCLR_PB(8, 0xFF);
    EXPECT_EQ(c.ui32MaskCLR_Chn_AI, 0b101u);
    EXPECT_EQ(c.ui32MaskCLR_Chn_DO, 0x80000000u);
    EXPECT_EQ(c.ui8MaskCLR_Sen_DI, 0x11);
    EXPECT_EQ(c.ui8MaskCLR_PB[3], 0x82);

    c.ui32MaskCHA_Chn_DI = 4;
    EXPECT_TRUE(c.IsChangedDI());
    EXPECT_FALSE(c.IsChangedAI());
    c.ClearCHA();
    EXPECT_FALSE(c.IsChangedDI());
    EXPECT_FALSE(c.IsChangedAnyPB());
    EXPECT_EQ(c.ui8MaskCHA_PB[3], 0);
    EXPECT_EQ(c.ui32MaskCLR_Chn_AI, 0b101u); // CLR masks stay
    c.Clear();
    EXPECT_EQ(c.ui32MaskCLR_Chn_AI, 0u);
    EXPECT_EQ(c.ui8MaskCLR_PB[3], 0);
}
