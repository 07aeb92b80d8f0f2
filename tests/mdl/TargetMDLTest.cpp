#include "MdlFixture.h"
#include "MdlTestUtil.h"
#include "device/KVFileDecl.h"
#include "mdl/KVTarget_MDLV2.h"
#include "tests/common/TestEnv.h"

#include <algorithm>
#include <gtest/gtest.h>

using mdltest::writeAll;

namespace {

// 3 of 20 digital inputs (0, 5, 17), 2 analog inputs and a slot (1) of 4
// sensors recorded.
void fillTwentyDI(TKVTarget_MDLV2 &t) {
    t.MAIN.iNumOfDI = 20;
    t.MAIN.iNumOfAI = 2;
    t.MAIN.iNumOfPB = 8;
    t.READ.iMaskDI = (1u << 0) | (1u << 5) | (1u << 17);
    t.READ.iMaskAI = 0b11;
    t.READ.iMaskPB = 0b10;
    for (int i = 0; i < 20; ++i)
        t.DI[size_t(i)].Init(0, 240, 0, 1, 0, 1, kGroupDI, i, 0, -1);
    for (int i = 0; i < 2; ++i)
        t.AI[size_t(i)].Init(0, 224, 153, 10000, 0, 20, kGroupAI, i, 0, -1);
    t.PB[1].iTypeID = 1;
    t.PB[1].NumOfSen = 4;
    for (int j = 0; j < 4; ++j)
        t.PB[1].SEN[size_t(j)].Init(1, j == 0 ? 32 : 48, 32, 65000, 0, 100000, kGroupPB, 1, j, -1);
    mdlfix::AssignByteOffsets(t);
}

} // namespace

TEST(TargetMDLRecords, LayoutAndValueIndexes) {
    TKVTarget_MDLV2 t;
    fillTwentyDI(t);
    EXPECT_EQ(t.CalcRecSize() + 4, 20); // time, two DI words, 2 AI, 4 sensors
    EXPECT_EQ(t.DI[0].ValueOffset, 0);
    EXPECT_EQ(t.DI[5].ValueOffset, 0);
    EXPECT_EQ(t.DI[17].ValueOffset, 1);
    EXPECT_EQ(t.DI[1].ValueOffset, -1);
    EXPECT_EQ(t.AI[0].ValueOffset, 2);
    EXPECT_EQ(t.AI[1].ValueOffset, 3);
    EXPECT_EQ(t.PB[1].ValueOffset, 4);
    for (int j = 0; j < 4; ++j)
        EXPECT_EQ(t.PB[1].SEN[size_t(j)].ValueOffset, 4 + j);
    EXPECT_EQ(t.PB[0].ValueOffset, -1);
    EXPECT_TRUE(t.PB[1].IsRec);
    EXPECT_TRUE(t.PB[1].SEN[3].IsRec);
    EXPECT_FALSE(t.PB[1].SEN[4].IsRec);
    EXPECT_EQ(t.FindNextRecDI(2), 17);
    EXPECT_EQ(t.FindNextRecDI(3), -1);
    EXPECT_EQ(t.FindNextRecAI(1), 1);
    EXPECT_EQ(t.FindNextRecAI(2), -1);

    // Up to 16 inputs one word, none without recorded inputs.
    t.MAIN.iNumOfDI = 16;
    t.READ.iMaskDI = 0b1;
    EXPECT_EQ(t.CalcRecSize(), 2 + 4 + 8);
    t.READ.iMaskDI = 0;
    EXPECT_EQ(t.CalcRecSize(), 4 + 8);
    t.AssignValueOfsToSen();
    EXPECT_EQ(t.AI[0].ValueOffset, 0);

    // Counts from a logger never reach past what the image holds.
    t.MAIN.iNumOfAI = 200;
    t.MAIN.iNumOfPB = 99;
    t.PB[1].NumOfSen = 50;
    t.READ.iMaskAI = 0xFFFFFFFF;
    EXPECT_EQ(t.CalcRecSize(), 2 * 32 + 2 * 8);
    t.AssignValueOfsToSen();
    t.AssignRecStatusToSen();
    EXPECT_EQ(t.CalcNumOfSen(), 16 + 32 + 8);
}

// Record bytes to a value record: 0/1 per recorded DI from the state word
// (32 bits beyond 16 inputs), then the words.
TEST(TargetMDLRecords, ByteArrToValueRec) {
    TKVTarget_MDLV2 t;
    fillTwentyDI(t);
    QByteArray r(20, '\0');
    auto *p = reinterpret_cast<uint8_t *>(r.data());
    CardinalToBuffer(p, 0, 0x80001234u);
    CardinalToBuffer(p, 4, (1u << 0) | (1u << 3) | (1u << 17));
    const uint16_t words[] = {111, 222, 1, 2, 3, 65520};
    for (int k = 0; k < 6; ++k)
        WordToBuffer(p, 8 + 2 * k, words[k]);
    TValueRecMDL v;
    t.ByteArrToValueRec(p, r.size(), v);
    EXPECT_EQ(v.Time, 0x80001234u); // bit 31 kept
    const int32_t expected[] = {1, 0, 1, 111, 222, 1, 2, 3, 65520, 0};
    for (int k = 0; k < 10; ++k)
        EXPECT_EQ(v.Value[k], expected[k]) << k;

    // A record cut short gives no values for what it lacks.
    t.ByteArrToValueRec(p, 11, v);
    EXPECT_EQ(v.Value[3], 111);
    EXPECT_EQ(v.Value[4], 65520);
    EXPECT_EQ(v.Value[8], 65520);

    // The fixture's records: one state word for 3 inputs.
    TKVTarget_MDLV2 f;
    mdlfix::FillLogger(f);
    const QByteArray rec = mdlfix::DataRecords()[2]; // hourly record 1
    f.ByteArrToValueRec(reinterpret_cast<const uint8_t *>(rec.constData()), rec.size(), v);
    const std::vector<uint16_t> h = mdlfix::HourlyValues(1);
    EXPECT_EQ(v.Time, mdlfix::kStart + mdlfix::kInterval);
    EXPECT_EQ(v.Value[0], 1); // pump
    EXPECT_EQ(v.Value[1], 0); // door
    for (size_t k = 1; k < h.size(); ++k)
        EXPECT_EQ(v.Value[k + 1], h[k]) << k;
}

// The live values in the record layout: each value at its sensor's value
// index, also when only high inputs are recorded or the mask leaves the low
// word empty.
TEST(TargetMDLRecords, ActualToValueRecPacked) {
    struct Case {
        int32_t numDI;
        uint32_t mask;
        int words;
    };
    const Case cases[] = {
        {20, (1u << 0) | (1u << 5) | (1u << 17), 2},
        {20, 1u << 17, 2},
        {20, 1u << 0, 2},
        {3, 0b011, 1},
        {3, 0, 0},
        {0, 0b1, 0},
    };
    for (const Case &c : cases) {
        SCOPED_TRACE(c.mask);
        TKVTarget_MDLV2 t;
        fillTwentyDI(t);
        t.MAIN.iNumOfDI = c.numDI;
        t.READ.iMaskDI = c.mask;
        t.AssignValueOfsToSen();
        t.TIME.Actual = 1000;
        t.STATUS.iValueDI = 0x00020021;
        t.AI[0].ValueDig = 111;
        t.AI[1].ValueDig = 222;
        for (int j = 0; j < 4; ++j)
            t.PB[1].SEN[size_t(j)].ValueDig = 10 + j;
        TValueRecMDLPacked v;
        t.ActualToValueRecPacked(v);
        EXPECT_EQ(v.Time, 1000u);
        if (c.words >= 1) {
            EXPECT_EQ(v.Value[0], 0x0021);
        }
        if (c.words == 2) {
            EXPECT_EQ(v.Value[1], 0x0002);
        }
        EXPECT_EQ(t.AI[0].ValueOffset, c.words);
        EXPECT_EQ(v.Value[t.AI[0].ValueOffset], 111);
        EXPECT_EQ(v.Value[t.AI[1].ValueOffset], 222);
        for (int j = 0; j < 4; ++j)
            EXPECT_EQ(v.Value[t.PB[1].SEN[size_t(j)].ValueOffset], 10 + j);
        EXPECT_EQ(v.Value[c.words + 6], 0);
        EXPECT_EQ(2 * (c.words + 6), t.CalcRecSize());
    }
}

// Smallest and largest digits per channel over the fixture's data file:
// marker records, 65520 and the broken 4-20 mA loop are left out; a trailing
// partial record ends the scan.
TEST(TargetMDLRecords, FindMinAndMaxValues) {
    limnoro::test::IsolatedHome home;
    TKVTarget_MDLV2 t;
    mdlfix::FillLogger(t);
    QByteArray data;
    for (const QByteArray &r : mdlfix::DataRecords())
        data += r;
    data += QByteArray(5, '\x01');
    const QString path = home.path("DM123005.MDL");
    ASSERT_TRUE(writeAll(path, data));
    t.FindMinAndMaxValues(path);

    // Hourly AI 0 = 2000 + 300 i, record 7 broken; the 2040 record is i = 24.
    EXPECT_EQ(t.AI[0].READ.iMin, 2000);
    EXPECT_EQ(t.AI[0].READ.iMax, 2000 + 300 * 24);
    // AI 2 = 8000 - 50 i, record 12 missing.
    EXPECT_EQ(t.AI[2].READ.iMin, 8000 - 50 * 24);
    EXPECT_EQ(t.AI[2].READ.iMax, 8000);
    EXPECT_EQ(t.PB[0].SEN[0].READ.iMin, 30000);
    EXPECT_EQ(t.PB[0].SEN[0].READ.iMax, 30000 + 100 * 24);
    EXPECT_EQ(t.PB[2].SEN[1].READ.iMin, 10000);
    EXPECT_EQ(t.PB[2].SEN[1].READ.iMax, 10024);
    EXPECT_EQ(t.DI[0].READ.iMin, 0);
    EXPECT_EQ(t.DI[0].READ.iMax, 1);
    // A slot without a probe is never widened.
    EXPECT_EQ(t.PB[1].SEN[0].READ.iMin, 65520);
    EXPECT_EQ(t.PB[1].SEN[0].READ.iMax, 0);

    // An offset outside the record is never read.
    t.AI[1].ByteOffset = 21;
    t.FindMinAndMaxValues(path);
    EXPECT_EQ(t.AI[1].READ.iMin, 65520);
    EXPECT_EQ(t.AI[0].READ.iMin, 2000);
    // No file: the start values stay.
    t.FindMinAndMaxValues(home.path("none.MDL"));
    EXPECT_EQ(t.AI[0].READ.iMin, 65520);
}

// Eight analog inputs side by side behind the time, one of them a 4-20 mA
// loop, over a file of several read blocks with marker records and missing
// values: the extremes of a walk over the records one by one.
TEST(TargetMDLRecords, FindMinAndMaxValuesOverALargeFileAsRecordByRecord) {
    limnoro::test::IsolatedHome home;
    constexpr int kChannels = 8, kRecSize = 4 + 2 * kChannels, kRecords = 120000;
    TKVTarget_MDLV2 t;
    t.InitMDL();
    t.MAIN.iNumOfAI = kChannels;
    t.READ.iMaskAI = (1u << kChannels) - 1;
    for (int i = 0; i < kChannels; ++i)
        t.AI[size_t(i)].Init(0, i == 3 ? 225 : 224, 153, 10000, i == 3 ? 4 : 0, 20, kGroupAI, i, 0, -1);
    t.AssignRecStatusToSen();
    t.AssignValueOfsToSen();
    for (TSenMDL &a : t.AI)
        a.ByteOffset = a.ValueOffset < 0 ? -1 : 4 + 2 * a.ValueOffset;
    t.READ.iRecSizeWithT = t.CalcRecSize() + 4;
    ASSERT_EQ(t.READ.iRecSizeWithT, kRecSize);
    QByteArray data(qsizetype(kRecords) * kRecSize, '\0');
    auto *p = reinterpret_cast<uint8_t *>(data.data());
    int32_t mn[kChannels], mx[kChannels];
    std::fill(mn, mn + kChannels, int32_t(kNoValueMDL));
    std::fill(mx, mx + kChannels, 0);
    uint32_t seed = 5;
    for (int r = 0; r < kRecords; ++r, p += kRecSize) {
        seed = seed * 1103515245u + 12345u;
        const bool marker = (seed >> 20) % 40 == 0;
        CardinalToBuffer(p, 0, uint32_t(100000 + 60 * r) | (marker ? 0x80000000u : 0u));
        for (int c = 0; c < kChannels; ++c) {
            seed = seed * 1103515245u + 12345u;
            const uint32_t k = (seed >> 8) % 3000;
            const uint16_t v = k == 0 ? 0xFFF0 : k == 1 ? 0xFFFF : uint16_t(k * 3 + (r / 1000) % 7);
            WordToBuffer(p, 4 + 2 * c, v);
            if (!marker && !t.AI[size_t(c)].IsNoValue(v)) {
                mn[c] = std::min(mn[c], int32_t(v));
                mx[c] = std::max(mx[c], int32_t(v));
            }
        }
    }
    const QString path = home.path("DM123001.MDL");
    ASSERT_TRUE(writeAll(path, data));
    t.FindMinAndMaxValues(path);
    for (int c = 0; c < kChannels; ++c) {
        EXPECT_EQ(t.AI[size_t(c)].READ.iMin, mn[c]) << c;
        EXPECT_EQ(t.AI[size_t(c)].READ.iMax, mx[c]) << c;
    }
    EXPECT_GT(t.AI[3].READ.iMin, t.AI[0].READ.iMin); // the broken loop's digits are left out
}

TEST(TargetMDLImage, VersionSensorsByGroupAndDigitalStates) {
    struct V {
        const char *text;
        int32_t value;
    };
    const V versions[] = {{"V2.15.03", 21503}, {"V3.01.07", 30107}, {"V2.10.00", 21000}, {"", 0},
                          {"V3", 30000},       {"Vx.1a.07", 1007}};
    for (const V &v : versions)
        EXPECT_EQ(TKVTarget_MDLV2::GetVersionInt(QString::fromLatin1(v.text)), v.value) << v.text;

    TKVTarget_MDLV2 t;
    struct G {
        int32_t group, index, sub;
        const TSenMDL *expected;
    };
    const G groups[] = {
        {1, 0, 0, &t.AI[0]},   {1, 31, 5, &t.AI[31]}, {1, 32, 0, nullptr},        {1, -1, 0, nullptr},
        {2, 31, 0, &t.DI[31]}, {2, 32, 0, nullptr},   {4, 7, 7, &t.PB[7].SEN[7]}, {4, 8, 0, nullptr},
        {4, 0, 8, nullptr},    {4, 0, -1, nullptr},   {3, 0, 0, nullptr},         {0, 0, 0, nullptr},
    };
    for (const G &g : groups)
        EXPECT_EQ(t.GetSensorByGroup(g.group, g.index, g.sub), g.expected) << g.group << " " << g.index << " " << g.sub;

    t.MAIN.iNumOfDI = 3;
    t.DI[3].ValueDig = 7;
    t.AssignValueDI(0b101);
    EXPECT_EQ(t.DI[0].ValueDig, 1);
    EXPECT_EQ(t.DI[1].ValueDig, 0);
    EXPECT_EQ(t.DI[2].ValueDig, 1);
    EXPECT_EQ(t.DI[3].ValueDig, 7);
    t.MAIN.iNumOfDI = 99;
    t.AssignValueDI(0xFFFFFFFF);
    EXPECT_EQ(t.DI[31].ValueDig, 1);

    t.READ.iOptions = 4;
    EXPECT_TRUE(t.IsUTC());
    t.READ.iOptions = 3;
    EXPECT_FALSE(t.IsUTC());
}

TEST(TargetMDLImage, InitMDL) {
    TKVTarget_MDLV2 t;
    t.MAIN.iNumOfAI = 5;
    t.MAIN.bCanDoXL = true;
    t.TIME.First = 9;
    t.STATUS.iRecStatus = 5;
    t.MODEM.bUseModem = true;
    t.READ.CTRL[31].Stop = 77;
    t.PB_BAK[7] = 1;
    t.InitMDL();
    EXPECT_EQ(t.MAIN.iNumOfAI, 0);
    EXPECT_FALSE(t.MAIN.bCanDoXL);
    EXPECT_EQ(t.MAIN.iMaxPCtoMDLPktSize, 1000);
    EXPECT_EQ(t.MAIN.iMaxMDLtoPCPktSize, 1000);
    EXPECT_EQ(t.MAIN.sFLASH, QStringLiteral("\\CompactFlash\\"));
    EXPECT_EQ(t.MAIN.sROOT, QStringLiteral("mdl\\"));
    EXPECT_EQ(t.MAIN.sUSR, QStringLiteral("usr\\"));
    EXPECT_EQ(t.TIME.First, 0u);
    EXPECT_EQ(t.STATUS.iRecStatus, 0);
    EXPECT_FALSE(t.MODEM.bUseModem);
    EXPECT_EQ(t.READ.CTRL[31].Stop, 0u);
    EXPECT_EQ(t.PB_BAK[7], 0);
}

// Effective times of the read control jobs; a count from the logger beyond
// the 32 jobs the image holds stops at 32.
TEST(TargetMDLImage, CalculateCtrlTimes) {
    TKVTarget_MDLV2 t;
    t.TIME.First = 5000;
    t.READ.iNumOfCtrl = 3;
    t.READ.CTRL[0].Start = 0;
    t.READ.CTRL[0].Stop = kCtrlNoStopMDL;
    t.READ.CTRL[1].Start = 100000;
    t.READ.CTRL[1].Stop = kCtrlNoStopMDL;
    t.READ.CTRL[2].Start = 0; // no start: the job before keeps no end
    t.READ.CTRL[2].Stop = 300000;
    t.CalculateCtrlTimes();
    EXPECT_EQ(t.READ.CTRL[0].StartIs, 5000u);
    EXPECT_EQ(t.READ.CTRL[0].StopIs, 99999u);
    EXPECT_EQ(t.READ.CTRL[1].StartIs, 100000u);
    EXPECT_EQ(t.READ.CTRL[1].StopIs, kCtrlNoStopMDL);
    EXPECT_EQ(t.READ.CTRL[2].StopIs, 300000u);

    for (int32_t count : {200, 33, -4}) {
        SCOPED_TRACE(count);
        TKVTarget_MDLV2 u;
        u.READ.iNumOfCtrl = count;
        u.READ.CTRL[31].Start = 7;
        u.READ.CTRL[31].Stop = 8;
        u.CalculateCtrlTimes();
        EXPECT_EQ(u.READ.CTRL[31].StopIs, count > 0 ? 8u : 0u);
    }
}

// Display names of a slot: name known or not, probe present or not.
TEST(TargetMDLImage, SlotNames) {
    const mdltest::LanguageScope english(kLangEnglish);
    struct Case {
        const char *name;
        uint8_t type;
        const char *shortName, *fullName, *pageName;
    };
    const Case cases[] = {
        {"BRUNNEN 1", 1, "[3] BRUNNEN 1", "[3] BRUNNEN 1 (KVL10 #4711)", "[3] BRUNNEN 1\r\nSonde KVL10 #4711"},
        {"BRUNNEN 1", 0, "[3] BRUNNEN 1 no contact", "[3] BRUNNEN 1 (no contact)", "[3] BRUNNEN 1"},
        {"", 1, "[3] KVL10 #4711", "[3] (Probe KVL10 #4711)", "[3]\r\nSonde KVL10 #4711"},
        {"", 0, "[3] no contact", "[3] (no contact)", "[3]"},
    };
    for (const Case &c : cases) {
        SCOPED_TRACE(c.shortName);
        TKVTarget_MDLV2 t;
        t.PB[2].READ.Name = QString::fromLatin1(c.name);
        t.PB[2].iTypeID = c.type;
        t.PB[2].iSerialID = 4711;
        EXPECT_EQ(t.GetNameOfPBi8144(2), QString::fromLatin1(c.shortName));
        EXPECT_EQ(t.GetFullNameOfPBi8144(2), QString::fromLatin1(c.fullName));
        EXPECT_EQ(t.GetMainPageNameOfPBi8144(2), QString::fromLatin1(c.pageName));
    }
    TKVTarget_MDLV2 t;
    EXPECT_EQ(t.GetNameOfPBi8144(8), QString());
    EXPECT_EQ(t.GetFullNameOfPBi8144(-1), QString());
    const mdltest::LanguageScope german(kLangGerman);
    EXPECT_EQ(t.GetNameOfPBi8144(0), QStringLiteral("[1] kein Kontakt"));
    t.PB[0].iTypeID = 8;
    t.PB[0].iSerialID = 815;
    EXPECT_EQ(t.GetFullNameOfPBi8144(0), QStringLiteral("[1] (Sonde KVP00 #815)"));
}
