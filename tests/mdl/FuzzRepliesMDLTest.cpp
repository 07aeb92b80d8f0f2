// Every reply decoder against random replies of random lengths: nothing is
// read beyond the reply, and no count the logger sends outgrows the image.

#include "mdl/KVGet_MDLV2.h"
#include "mdl/KVTarget_MDLV2.h"

#include <gtest/gtest.h>

#include <cstring>
#include <functional>
#include <limits>
#include <random>
#include <vector>

namespace {

// Runs after each single decoder, so that a count set too high cannot be hidden by a later decoder
// overwriting it.
void ExpectBounded(const TKVTarget_MDLV2 &t) {
    EXPECT_LE(t.READ.iNumOfCtrl, kMaxCtrl_MDL);
    for (const TPbMDL &pb : t.PB)
        EXPECT_TRUE(pb.NumOfSen >= 0 && pb.NumOfSen <= kMaxSenPerPB);
    for (const TControlMDL &c : t.READ.CTRL)
        EXPECT_TRUE(c.TABLE.NumOfItem >= 0 && c.TABLE.NumOfItem <= kMaxCtrlTabItems);
}

} // namespace

TEST(FuzzRepliesMDL, RandomRepliesStayInsideReplyAndImage) {
    using Decoder = std::function<bool(const TKVPkt &, TKVTarget_MDLV2 &)>;
    // Decoders with the common signature go in directly. Those that also need an input, slot or
    // job number are wrapped, mostly with a high one such as 31 or 7, where writing too far would
    // soonest leave the array.
    const std::vector<Decoder> decoders = {
        GetIdentMDL,
        GetVersionMDL,
        GetOSVersionMDL,
        GetStatusMDL,
        GetModemMDL,
        GetValuesAIMDL,
        GetValuesDIMDL,
        GetAIConfigXLMDL,
        GetDIConfigXLMDL,
        GetPBConfigXLMDL,
        GetRecOverviewAllMDL,
        GetLocationMDL,
        GetAIConfigV3MDL,
        GetDIConfigV3MDL,
        GetPBConfigV3MDL,
        GetDesktopMainMDL,
        GetValuesAllXLMDL,
        GetValuesV3MDL,
        GetStatusV3MDL,
        GetCtrlCountsMDL,
        [](const TKVPkt &p, TKVTarget_MDLV2 &t) { return GetAIDefMDL(p, 0, t, 31) | GetAIOptMDL(p, 0, t, 31); },
        [](const TKVPkt &p, TKVTarget_MDLV2 &t) { return GetDIDefMDL(p, 0, t, 31) | GetDITextMDL(p, 0, t, 31); },
        [](const TKVPkt &p, TKVTarget_MDLV2 &t) {
            // The single | is deliberate: it calls every decoder, while || would skip the rest
            // after the first that returns true.
            return GetPrbParamMDL(p, t, 7) | GetPrbParamV3MDL(p, t, 7) | GetPrbIdentMDL(p, t, 7) |
                   GetSenDefsMDL(p, t, 7) | GetSenOptsMDL(p, t, 7, true) | GetValuesSlotMDL(p, t, 7);
        },
        [](const TKVPkt &p, TKVTarget_MDLV2 &t) { return GetRecCountersMDL(p, 0, t) | GetRecOverviewMDL(p, 0, t); },
        [](const TKVPkt &p, TKVTarget_MDLV2 &t) { return GetCtrlMDL(p, 0, t.READ.CTRL[31]); },
        [](const TKVPkt &p, TKVTarget_MDLV2 &t) { return GetDesktopPageMDL(p, t, 7) | GetDesktopColorsMDL(p, t, 7); },
        [](const TKVPkt &p, TKVTarget_MDLV2 &t) { return GetAIOptV3MDL(p, t, 31) | GetDIOptV3MDL(p, t, 31); },
        [](const TKVPkt &p, TKVTarget_MDLV2 &t) {
            bool x = false;
            return GetSlotListMDL(p, t, x);
        },
    };
    std::mt19937 rng(19);
    // Both objects live on from round to round, so the image is initialised and the packet
    // refilled at the start of each.
    static TKVTarget_MDLV2 t;
    static TKVPktIN p;
    for (int round = 0; round < 3000; ++round) {
        // The whole buffer random, the reply a random part of it: bytes
        // behind the reply must not matter.
        for (auto &b : p.Data)
            b = static_cast<uint8_t>(rng());
        // The reply covers Data from iOffset up to, but not including, iOffset + iSizeUse.
        p.iOffset = 6;
        // Most replies have 0 to 199 bytes, which favours ones cut short; every tenth round allows
        // up to 2999 so that long blocks are reached too.
        p.iSizeUse = rng() % (round % 10 == 0 ? 3000 : 200);
        t.InitMDL();
        // Up to 39 inputs and 11 slots go beyond the 32 and 8 used further down, so a decoder
        // cannot rely on the image's own counts as limits.
        t.MAIN.iNumOfAI = int(rng() % 40);
        t.MAIN.iNumOfDI = int(rng() % 40);
        t.MAIN.iNumOfPB = int(rng() % 12);
        // The image is not reset between decoders, so each one also meets whatever the earlier
        // ones left in it.
        for (const Decoder &d : decoders) {
            TKVTarget_MDLV2 &img = t;
            d(p, img);
            ExpectBounded(img);
        }
        // What lies beyond the reply does not change what a decoder reads.
        static TKVTarget_MDLV2 a, b;
        a.InitMDL();
        b.InitMDL();
        a.MAIN.iNumOfPB = b.MAIN.iNumOfPB = 8;
        a.MAIN.iNumOfAI = b.MAIN.iNumOfAI = 32;
        const bool ra = GetPBConfigV3MDL(p, a) && GetAIConfigV3MDL(p, a);
        // Image a is decoded before this change and b after it. With offset 6 and size 100 the
        // bytes 106 to 169 are inverted; XOR with 0xFF is sure to alter each of them, which new
        // random bytes would not be.
        for (uint32_t i = p.iOffset + p.iSizeUse; i < p.iOffset + p.iSizeUse + 64 && i < p.Data.size(); ++i)
            p.Data[i] ^= 0xFF;
        const bool rb = GetPBConfigV3MDL(p, b) && GetAIConfigV3MDL(p, b);
        // The images are compared even when both decodes fail, as a refused reply must not leave
        // different traces either.
        ASSERT_EQ(ra, rb);
        for (int s = 0; s < kMaxPB_MDL; ++s) {
            ASSERT_EQ(a.PB[size_t(s)].NumOfSen, b.PB[size_t(s)].NumOfSen);
            ASSERT_EQ(a.PB[size_t(s)].READ.Name, b.PB[size_t(s)].READ.Name);
            ASSERT_EQ(a.PB[size_t(s)].SEN[0].ValueDig, b.PB[size_t(s)].SEN[0].ValueDig);
        }
        for (int n = 0; n < kMaxAI_MDL; ++n)
            ASSERT_EQ(a.AI[size_t(n)].ValueDig, b.AI[size_t(n)].ValueDig);
    }
}

// A probe block whose heights and density no logger could measure: the
// values are clamped to what the image holds, a NaN gives 0.
TEST(FuzzRepliesMDL, HostileProbeBlockSinglesAreClamped) {
    // The singles as the logger sends them, and the integers wanted in the image, which are a
    // thousand times larger: 12.5 becomes 12500.
    struct Case {
        float rok, gok, density;
        int32_t wantRok, wantGok, wantDensity;
    };
    const float nan = std::numeric_limits<float>::quiet_NaN();
    const float inf = std::numeric_limits<float>::infinity();
    // 2147484.0 is just too large: times 1000 it exceeds the int32 maximum by 353 and is clamped.
    // An infinity is not clamped like 1e20 but gives 0, as a NaN does.
    const Case cases[] = {
        {1e20f, -1e20f, nan, 2147483647, -2147483647 - 1, 0},
        {2147484.0f, -2147484.0f, 3e9f, 2147483647, -2147483647 - 1, 2147483647},
        {12.5f, 0.25f, 999.8f, 12500, 250, 999800},
        {inf, -inf, 0.0f, 0, 0, 0},
    };
    for (const Case &c : cases) {
        SCOPED_TRACE(c.rok);
        static TKVPktIN p;
        p.iOffset = 6;
        // The block ends right behind its last single: 44 + 4 = 48.
        p.iSizeUse = 48;
        std::fill(p.Data.begin(), p.Data.end(), uint8_t(0));
        // Positions count from the start of the reply, so 36 lands at Data[42]. memcpy copies the
        // float's bytes without asking for an aligned address.
        for (auto [at, v] : {std::pair{36, c.rok}, std::pair{40, c.gok}, std::pair{44, c.density}})
            std::memcpy(&p.Data[size_t(6 + at)], &v, sizeof v);
        static TKVTarget_MDLV2 t;
        t.InitMDL();
        ASSERT_TRUE(GetPrbParamV3MDL(p, t, 2));
        EXPECT_EQ(t.PB[2].READ.ROK, c.wantRok);
        EXPECT_EQ(t.PB[2].READ.GOK, c.wantGok);
        EXPECT_EQ(t.PB[2].READ.MediaDensity, c.wantDensity);
    }
}
