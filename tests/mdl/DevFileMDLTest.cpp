/*
 * Checks how a logger's description is written to and read from a .DEV file: a 160-byte main
 * block, then 48-byte slot blocks and 64-byte blocks for DI, AI and slot sensors. The tests fill a
 * TKVTarget_MDLV2 or lay out bytes by hand, pass them through SaveToFile or ReadFromFile, and
 * compare fields, bytes or the state a refusal leaves. TKVFileDEV_MDLV2 is tried on such files for
 * single blocks and for the header check. Tests that expect refused files or failed saves create a
 * NoErrorBox first, because the error handler is static and shared by the whole program.
 */
#include "MdlFixture.h"
#include "MdlTestUtil.h"
#include "device/KVFileDecl.h"
#include "mdl/KVTarget_MDLV2.h"
#include "tests/common/TestEnv.h"

#include <QDir>
#include <QFileInfo>
#include <gtest/gtest.h>

#include <functional>

using mdltest::readAll;
using mdltest::writeAll;

namespace {

// Keeps the file error box away from the tests.
struct NoErrorBox {
    NoErrorBox() {
        // The handler holds a pointer to this object, so the object must stay where it was built
        // until the destructor has run. One entry is stored per call, which lets a test count the
        // boxes.
        TKVCustomFile::SetErrorBox([this](const QString &, const QString &t) { boxes << t; });
    }
    // Without this the static handler would write into a destroyed list later on. There is a
    // single handler, so a nested NoErrorBox would also take away the outer one's.
    ~NoErrorBox() { TKVCustomFile::SetErrorBox(nullptr); }
    QStringList boxes;
};

// The name carries data: the digits 005 before the dot are read back as record counter 5.
QString devName() { return QStringLiteral("AM123005.DEV"); }

// EXPECT macros do not stop at a mismatch, so one run reports each differing field. The
// floating-point fields use EXPECT_DOUBLE_EQ, which tolerates rounding in the last places.
void expectSameSensor(const TSenMDL &a, const TSenMDL &b) {
    EXPECT_EQ(a.iTypeID, b.iTypeID);
    EXPECT_EQ(a.SensorID, b.SensorID);
    EXPECT_EQ(a.UnitID, b.UnitID);
    EXPECT_EQ(a.Digits, b.Digits);
    EXPECT_EQ(a.RangeMin, b.RangeMin);
    EXPECT_EQ(a.RangeMax, b.RangeMax);
    EXPECT_DOUBLE_EQ(a.FactorDig2Base, b.FactorDig2Base);
    EXPECT_EQ(a.Group, b.Group);
    EXPECT_EQ(a.GroupIdx, b.GroupIdx);
    EXPECT_EQ(a.GroupSubIdx, b.GroupSubIdx);
    EXPECT_EQ(a.ByteOffset, b.ByteOffset);
    EXPECT_EQ(a.ValueOffset, b.ValueOffset);
    EXPECT_EQ(a.IsRec, b.IsRec);
    EXPECT_EQ(a.READ.sAlias, b.READ.sAlias);
    EXPECT_EQ(a.READ.sAliasUnit, b.READ.sAliasUnit);
    EXPECT_EQ(a.READ.sAliasON, b.READ.sAliasON);
    EXPECT_EQ(a.READ.sAliasOFF, b.READ.sAliasOFF);
    EXPECT_DOUBLE_EQ(a.READ.dRangeMin, b.READ.dRangeMin);
    EXPECT_DOUBLE_EQ(a.READ.dRangeMax, b.READ.dRangeMax);
    EXPECT_DOUBLE_EQ(a.READ.dParam1, b.READ.dParam1);
    EXPECT_DOUBLE_EQ(a.READ.dParam2, b.READ.dParam2);
    EXPECT_DOUBLE_EQ(a.READ.dROK, b.READ.dROK);
    EXPECT_DOUBLE_EQ(a.READ.dGOK, b.READ.dGOK);
    EXPECT_EQ(a.READ.iParamUnitID, b.READ.iParamUnitID);
    EXPECT_EQ(a.READ.bParamExist, b.READ.bParamExist);
    EXPECT_EQ(a.READ.iUnitID, b.READ.iUnitID);
    EXPECT_EQ(a.READ.iLen, b.READ.iLen);
    EXPECT_EQ(a.READ.iPrec, b.READ.iPrec);
}

// DI and AI are compared to the end of their arrays, not to the counts, so stale data in an unused
// entry shows up too. Slot sensors are compared only as far as the slot's count.
void expectSameImage(const TKVTarget_MDLV2 &a, const TKVTarget_MDLV2 &b) {
    EXPECT_EQ(a.MAIN.iTypeID, b.MAIN.iTypeID);
    EXPECT_EQ(a.MAIN.iSerialID, b.MAIN.iSerialID);
    EXPECT_EQ(a.MAIN.sNameID, b.MAIN.sNameID);
    EXPECT_EQ(a.MAIN.iNumOfDI, b.MAIN.iNumOfDI);
    EXPECT_EQ(a.MAIN.iNumOfAI, b.MAIN.iNumOfAI);
    EXPECT_EQ(a.MAIN.iNumOfPB, b.MAIN.iNumOfPB);
    EXPECT_EQ(a.READ.iMaskDI, b.READ.iMaskDI);
    EXPECT_EQ(a.READ.iMaskAI, b.READ.iMaskAI);
    EXPECT_EQ(a.READ.iMaskPB, b.READ.iMaskPB);
    EXPECT_EQ(a.READ.Name, b.READ.Name);
    EXPECT_EQ(a.READ.TS_Name, b.READ.TS_Name);
    EXPECT_EQ(a.READ.MP_Name, b.READ.MP_Name);
    EXPECT_EQ(a.READ.iRecSizeWithT, b.READ.iRecSizeWithT);
    EXPECT_EQ(a.READ.iRecCounter, b.READ.iRecCounter);
    for (int i = 0; i < kMaxDI_MDL; ++i) {
        // The comparison's own lines are the same for each channel; the trace tells which one
        // failed.
        SCOPED_TRACE(QStringLiteral("DI %1").arg(i).toStdString());
        expectSameSensor(a.DI[size_t(i)], b.DI[size_t(i)]);
    }
    for (int i = 0; i < kMaxAI_MDL; ++i) {
        SCOPED_TRACE(QStringLiteral("AI %1").arg(i).toStdString());
        expectSameSensor(a.AI[size_t(i)], b.AI[size_t(i)]);
    }
    for (int s = 0; s < kMaxPB_MDL; ++s) {
        SCOPED_TRACE(QStringLiteral("slot %1").arg(s).toStdString());
        const TPbMDL &p = a.PB[size_t(s)], &q = b.PB[size_t(s)];
        EXPECT_EQ(p.iTypeID, q.iTypeID);
        EXPECT_EQ(p.iSerialID, q.iSerialID);
        EXPECT_EQ(p.NumOfSen, q.NumOfSen);
        EXPECT_EQ(p.IsRec, q.IsRec);
        EXPECT_EQ(p.ValueOffset, q.ValueOffset);
        EXPECT_EQ(p.READ.Name, q.READ.Name);
        EXPECT_DOUBLE_EQ(p.READ.ROKInBaseUnit, q.READ.ROKInBaseUnit);
        EXPECT_DOUBLE_EQ(p.READ.GOKInBaseUnit, q.READ.GOKInBaseUnit);
        EXPECT_EQ(p.READ.ROKUnit, q.READ.ROKUnit);
        EXPECT_EQ(p.READ.GOKUnit, q.READ.GOKUnit);
        EXPECT_EQ(p.READ.MediaDensity, q.READ.MediaDensity);
        // The count comes from the first image. A different count in the second has been reported
        // above but does not end the loop.
        for (int j = 0; j < p.NumOfSen; ++j)
            expectSameSensor(p.SEN[size_t(j)], q.SEN[size_t(j)]);
    }
}

// What a refused file leaves: an image as after creation.
void expectReset(const TKVTarget_MDLV2 &t) {
    // Takes samples from the main block, the recording settings and the first entry of each array.
    // They say something only if the image was filled before the refused read, so callers load a
    // good file first.
    EXPECT_EQ(t.MAIN.iTypeID, 0);
    EXPECT_EQ(t.MAIN.iNumOfAI, 0);
    EXPECT_EQ(t.MAIN.iNumOfDI, 0);
    EXPECT_EQ(t.MAIN.iNumOfPB, 0);
    EXPECT_EQ(t.READ.iMaskAI, 0u);
    EXPECT_EQ(t.READ.iRecSizeWithT, 0);
    EXPECT_TRUE(t.READ.Name.isEmpty());
    EXPECT_EQ(t.AI[0].SensorID, 0);
    EXPECT_TRUE(t.DI[0].READ.sAlias.isEmpty());
    EXPECT_EQ(t.PB[0].NumOfSen, 0);
    EXPECT_EQ(t.PB[0].iTypeID, 0);
    // The reset must leave the error text alone, or the caller could not tell why the file was
    // refused.
    EXPECT_FALSE(t.GetLastError().isEmpty());
}

} // namespace

// The offsets of the blocks follow from the counts: 2 slots, 4 DI, 8 AI.
TEST(DevFileMDL, BlockOffsetsOfTheCounts) {
    limnoro::test::IsolatedHome home;
    TKVTarget_MDLV2 t;
    t.MAIN.iTypeID = 58;
    t.MAIN.iNumOfPB = 2;
    t.MAIN.iNumOfDI = 4;
    t.MAIN.iNumOfAI = 8;
    // Slot 0 stays without sensors, so the file has one used and one unused slot.
    t.PB[1].NumOfSen = 3;
    // Each block starts where the one before ends: 160 + 2 * 48 = 256, 256 + 4 * 64 = 512, 512 + 8
    // * 64 = 1024.
    EXPECT_EQ(t.CalcDEVOffsetPB(), 160);
    EXPECT_EQ(t.CalcDEVOffsetSenDI(), 256);
    EXPECT_EQ(t.CalcOffsetSenAI(), 512);
    EXPECT_EQ(t.CalcOffsetSenPB(), 1024);
    EXPECT_EQ(t.CalcOffsetOfSenOfPB(0), 1024);
    // Slot 0 has no sensors and takes no room, so slot 1 starts at the same place.
    EXPECT_EQ(t.CalcOffsetOfSenOfPB(1), 1024);
    // 4 DI, 8 AI and the 3 sensors of slot 1.
    EXPECT_EQ(t.CalcNumOfSen(), 15);
    EXPECT_EQ(t.CalcNumOfUsedPB(), 1);

    const QString path = home.path(devName());
    ASSERT_TRUE(t.SaveToFile(path));
    const QByteArray f = readAll(path);
    // The exact size, 1216, shows that nothing follows the last sensor block.
    ASSERT_EQ(f.size(), 1024 + 3 * 64);
    // Words are stored low byte first, so 160 is A0 00. The casts to uint8_t are needed because
    // char may be signed, and a byte such as A0 would then turn negative and spoil the result.
    auto word = [&f](int at) { return uint8_t(f[at]) | uint8_t(f[at + 1]) << 8; };
    EXPECT_EQ(word(20), 160);
    EXPECT_EQ(word(24), 256);
    EXPECT_EQ(word(26), 512);
    EXPECT_EQ(word(28), 1024);
    EXPECT_EQ(word(10), 15);
    // The slot's block points at its first sensor; an unused slot is all 0.
    EXPECT_EQ(word(160 + 48 + 6), 1024);
    EXPECT_EQ(f.mid(160, 48), QByteArray(48, '\0'));
}

// SaveToFile then ReadFromFile gives the same image, and saving that image
// again gives the same bytes.
TEST(DevFileMDL, RoundTrip) {
    limnoro::test::IsolatedHome home;
    TKVTarget_MDLV2 saved;
    mdlfix::FillLogger(saved);
    const QString path = home.path(devName());
    ASSERT_TRUE(saved.SaveToFile(path));

    TKVTarget_MDLV2 read;
    ASSERT_TRUE(read.ReadFromFile(path)) << read.GetLastError().toStdString();
    expectSameImage(saved, read);

    // The second name differs on purpose: equal bytes then show that the file's name does not go
    // into its contents.
    const QString again = home.path("AM123006.DEV");
    ASSERT_TRUE(read.SaveToFile(again));
    EXPECT_EQ(readAll(again), readAll(path));
    EXPECT_EQ(read.READ.iRecCounter, 5); // from the file name

    // The file component reads single blocks at the header's offsets.
    TKVFileDEV_MDLV2 dev;
    // This is the file of the first save. IsValid looks at the header; the fields checked below
    // are read after Init.
    dev.SetPath(path);
    ASSERT_TRUE(dev.IsValid());
    ASSERT_TRUE(dev.Init());
    EXPECT_EQ(dev.fVersion, 100);
    EXPECT_EQ(dev.fRecSize, 18);
    // 3 DI, 4 AI and 4 slot sensors.
    EXPECT_EQ(dev.fNumOfSen, 11);
    // Sized for a sensor block of 64 bytes; a slot block needs only 48 of them.
    uint8_t block[64];
    ASSERT_EQ(dev.GetPBBuffer(2, block), 0);
    EXPECT_EQ(BufferToWord(block, 2), 815);
    ASSERT_EQ(dev.GetSenDIBuffer(1, block), 0);
    EXPECT_EQ(BufferToAnsiStr(block, 48, 16), QStringLiteral("Tuer"));
    ASSERT_EQ(dev.GetSenAIBuffer(3, block), 0);
    EXPECT_EQ(BufferToAnsiStr(block, 40, 8), QStringLiteral("°C"));
    // The index runs through the slot sensors of the whole file, not of one slot. Sensor 3 is the
    // last: it starts at 992 + 3 * 64 = 1184 and ends with the file at 1248.
    ASSERT_EQ(dev.GetSenPBBuffer(3, block), 0);
    EXPECT_EQ(block[1], 64);
    EXPECT_EQ(dev.GetSenPBBuffer(4, block), -1); // past the end
    // A negative index has its own code, apart from the one for an index past the end.
    EXPECT_EQ(dev.GetSenPBBuffer(-1, block), -2);
}

// A file laid out byte by byte from the format's table reads as expected:
// header serial over the name's, options, upper-cased names (ASCII letters
// only, Windows-1252 text), scaled parameters, references copied to the
// slot's sensors, value indexes.
TEST(DevFileMDL, HandBuiltFile) {
    limnoro::test::IsolatedHome home;
    // 160 + 1 * 48 + 2 * 64 + 1 * 64 + 1 * 64 = 464. The zero fill gives the fields not set below
    // the value 0 and ends the texts.
    QByteArray f(464, '\0');
    auto u8 = [&f](int at, int v) { f[at] = char(uint8_t(v)); };
    auto u16 = [&](int at, int v) {
        u8(at, v & 0xFF);
        u8(at + 1, (v >> 8) & 0xFF);
    };
    auto i32 = [&](int at, int32_t v) {
        u16(at, int(uint32_t(v) & 0xFFFF));
        u16(at + 2, int(uint32_t(v) >> 16));
    };
    // Replaces as many bytes as the text has, so the length of the file and the offsets behind the
    // text stay put.
    auto txt = [&f](int at, const QByteArray &s) { f.replace(at, s.size(), s); };
    txt(0, "MDL100");
    u8(6, 4);   // options: UTC
    // 4 bytes of time and three values of 2 bytes. The value offsets further down must fit into
    // these 10 bytes: 4, 6 and 8.
    u16(8, 10); // time, DI word, AI 0, slot sensor
    u16(10, 4);
    u8(16, 58);
    // Differs from the ABC in the file name below, so the test can tell which of the two wins.
    u16(18, 0x0ABD);
    // Block starts for slots, DI, AI and slot sensors. They have to agree with the counts at 32 to
    // 34: 160 + 48 = 208, 208 + 128 = 336, 336 + 64 = 400.
    u16(20, 160);
    u16(24, 208);
    u16(26, 336);
    u16(28, 400);
    u8(32, 2); // 2 DI, 1 AI, 1 slot
    u8(33, 1);
    u8(34, 1);
    txt(48, "Logger X");
    // Bit i stands for channel i: DI 0 is recorded, DI 1 is not.
    i32(64, 0b01);
    i32(68, 0b1);
    i32(72, 0b1);
    txt(80, "feld \xFC");
    txt(112, "punkt");
    txt(144, "rec");
    u8(161, 1); // slot 0: KVL10 #4711, 1 sensor at 400
    u16(162, 4711);
    u16(164, 1);
    u16(166, 400);
    txt(176, "sonde");
    // GOK comes first and ROK second, the reverse of the order in which the fields are often
    // named; the expectations on dROK and dGOK would catch a swap.
    i32(192, 1230000);
    i32(196, 1234500);
    u8(200, 32);
    u8(201, 32);
    i32(204, 998000);
    u8(209, 240); // DI 0, recorded, word at 4
    u16(214, 4);
    i32(220, 1);
    txt(224, "aus");
    txt(232, "an");
    txt(256, "Pumpe");
    u8(272, 1); // DI 1, not recorded
    u8(273, 240);
    u16(276, 1);
    // Read as a signed word this is -1, the mark for a channel without a place in the record.
    u16(278, 0xFFFF);
    i32(284, 1);
    txt(320, "Reserve");
    u8(337, 225); // AI 0: 4-20 mA, alias 0..50 l/s
    u8(338, 153);
    u16(340, 2);
    u16(342, 6);
    i32(348, 10000);
    i32(352, 4);
    i32(356, 20);
    // Parameters and alias ranges are stored times 1000: 1500 reads as 1.5 and 50000 as 50. The
    // sensor's own range, 4 and 20 above, is not scaled.
    i32(360, 1500);
    i32(364, 0);
    i32(368, 50000);
    u8(372, 6);
    u8(373, 1);
    txt(376, "l/s");
    txt(384, "Flow \xE4");
    u8(401, 32); // slot sensor: level 0..10 m in 1/10 mm
    u8(402, 32);
    u8(403, 1);
    u16(404, 3);
    u16(406, 8);
    i32(412, 65000);
    i32(416, 0);
    i32(420, 100000);
    // The same scaling for the slot sensor: 30000000 reads as 30000 and 45000000 as 45000.
    i32(424, 30000000);
    i32(428, 45000000);
    u8(432, 36);
    u8(433, 36);
    u8(434, 36);
    u8(436, 7);
    u8(437, 3);
    const QString path = home.path("AMABC005.DEV");
    ASSERT_TRUE(writeAll(path, f));

    TKVTarget_MDLV2 t;
    ASSERT_TRUE(t.ReadFromFile(path)) << t.GetLastError().toStdString();
    EXPECT_EQ(t.MAIN.iTypeID, 58);
    EXPECT_EQ(t.MAIN.iSerialID, 0x0ABD);
    EXPECT_EQ(t.READ.iRecCounter, 5);
    EXPECT_TRUE(t.IsUTC());
    EXPECT_EQ(t.READ.iRecSizeWithT, 10);
    EXPECT_EQ(t.MAIN.sNameID, QStringLiteral("Logger X"));
    // The byte FC becomes ü and stays in lower case, since only ASCII letters are raised.
    EXPECT_EQ(t.READ.TS_Name, QStringLiteral("FELD ü"));
    EXPECT_EQ(t.READ.MP_Name, QStringLiteral("PUNKT"));
    EXPECT_EQ(t.READ.Name, QStringLiteral("REC"));

    const TPbMDL &pb = t.PB[0];
    EXPECT_EQ(pb.iTypeID, 1);
    EXPECT_EQ(pb.iSerialID, 4711);
    EXPECT_EQ(pb.NumOfSen, 1);
    // The slot's name keeps its case, unlike the three names of the main block.
    EXPECT_EQ(pb.READ.Name, QStringLiteral("sonde"));
    EXPECT_EQ(pb.READ.MediaDensity, 998000);
    EXPECT_TRUE(pb.IsROKDefined());
    EXPECT_TRUE(pb.IsGOKDefined());
    const TSenMDL &lvl = pb.SEN[0];
    EXPECT_EQ(lvl.Group, kGroupPB);
    EXPECT_EQ(lvl.SensorID, 32);
    EXPECT_EQ(lvl.ByteOffset, 8);
    EXPECT_DOUBLE_EQ(lvl.READ.dParam1, 30000);
    EXPECT_DOUBLE_EQ(lvl.READ.dParam2, 45000);
    EXPECT_TRUE(lvl.READ.bParamExist);
    // These two come from the slot's block, not from the sensor's own 64 bytes.
    EXPECT_DOUBLE_EQ(lvl.READ.dROK, 1234500);
    EXPECT_DOUBLE_EQ(lvl.READ.dGOK, 1230000);
    EXPECT_EQ(lvl.READ.iUnitID, 36);
    EXPECT_EQ(lvl.READ.iLen, 7);
    EXPECT_EQ(lvl.READ.iPrec, 3);
    // Range over digits: (100000 - 0) / 65000, about 1.54 base units per digit.
    EXPECT_DOUBLE_EQ(lvl.FactorDig2Base, 100000.0 / 65000);
    EXPECT_TRUE(pb.IsTOCDefined());
    EXPECT_EQ(pb.GetNextModeID(0, 2), 3);

    EXPECT_EQ(t.DI[0].Group, kGroupDI);
    EXPECT_EQ(t.DI[0].Digits, 1);
    EXPECT_EQ(t.DI[0].READ.sAlias, QStringLiteral("Pumpe"));
    EXPECT_EQ(t.DI[0].READ.sAliasON, QStringLiteral("an"));
    EXPECT_EQ(t.DI[0].READ.sAliasOFF, QStringLiteral("aus"));
    EXPECT_EQ(t.DI[1].ByteOffset, -1);
    EXPECT_FALSE(t.DI[1].IsRec);

    const TSenMDL &ai = t.AI[0];
    EXPECT_EQ(ai.Group, kGroupAI);
    EXPECT_EQ(ai.UnitID, 153);
    EXPECT_DOUBLE_EQ(ai.READ.dParam1, 1.5);
    EXPECT_DOUBLE_EQ(ai.READ.dRangeMax, 50);
    EXPECT_EQ(ai.READ.sAliasUnit, QStringLiteral("l/s"));
    EXPECT_EQ(ai.READ.sAlias, QStringLiteral("Flow ä"));
    EXPECT_EQ(ai.READ.iPrec, 1);

    // Value indexes: DI word 0, AI 1, slot sensor 2.
    EXPECT_EQ(t.DI[0].ValueOffset, 0);
    // Indexes count recorded values, not channels. The DI channels share one word and so one
    // index, and an unrecorded channel gets -1.
    EXPECT_EQ(t.DI[1].ValueOffset, -1);
    EXPECT_EQ(ai.ValueOffset, 1);
    EXPECT_EQ(lvl.ValueOffset, 2);
    // The slot takes the index of its first sensor.
    EXPECT_EQ(pb.ValueOffset, 2);
}

// Damaged files are refused, and the image they were read into is reset.
TEST(DevFileMDL, DamagedFilesAreRefused) {
    limnoro::test::IsolatedHome home;
    NoErrorBox noBox;
    TKVTarget_MDLV2 good;
    mdlfix::FillLogger(good);
    const QString goodPath = home.path(devName());
    ASSERT_TRUE(good.SaveToFile(goodPath));
    const QByteArray valid = readAll(goodPath);
    // The fixture's layout: 8 slot blocks, 3 DI, 4 AI, 4 slot sensors.
    constexpr int kDI = 160 + 8 * 48, kAI = kDI + 3 * 64, kSenPB = kAI + 4 * 64;
    // Gives kDI = 544, kAI = 736, kSenPB = 992 and a size of 1248. If the fixture's counts change,
    // this stops the test before the damages below hit the wrong fields.
    ASSERT_EQ(valid.size(), kSenPB + 4 * 64);

    // The returned functions run later, from the table, so they must capture position and value by
    // copy.
    auto setByte = [](int at, int v) { return [at, v](QByteArray &f) { f[at] = char(uint8_t(v)); }; };
    auto setWord = [](int at, int v) {
        return [at, v](QByteArray &f) {
            f[at] = char(uint8_t(v & 0xFF));
            f[at + 1] = char(uint8_t(v >> 8));
        };
    };
    auto cut = [](int n) { return [n](QByteArray &f) { f = f.left(n); }; };
    struct Case {
        const char *what;
        std::function<void(QByteArray &)> damage;
    };
    // Each entry breaks one thing in an otherwise valid file. The counts are tried far above the
    // limit and, for DI and the sensors of a slot, just above it. A two-byte value at offset 21
    // would end at byte 23.
    const Case cases[] = {
        {"empty", cut(0)},
        {"short header", cut(20)},
        {"150 bytes", cut(150)},
        {"main block cut", cut(159)},
        {"sensor blocks cut", cut(int(valid.size()) - 10)},
        {"not MDL", setByte(0, 'K')},
        {"version 099", [](QByteArray &f) { f.replace(3, 3, "099"); }},
        {"version not digits", [](QByteArray &f) { f.replace(3, 3, "1a0"); }},
        {"DI count 255", setByte(32, 255)},
        {"AI count 255", setByte(33, 255)},
        {"slot count 255", setByte(34, 255)},
        {"DI count 33", setByte(32, 33)},
        {"sensors of a slot 255", setWord(160 + 4, 255)},
        {"sensors of a slot 9", setWord(160 + 4, 9)},
        {"AI offset past the end", setWord(26, 0xFFF0)},
        {"slot sensor offset past the end", setWord(28, 0xFF00)},
        {"DI offset inside the main block", setWord(24, 64)},
        {"record size 0", setWord(8, 0)},
        {"record size off by two", setWord(8, 24)},
        {"number of sensors", setWord(10, 99)},
        {"value offset of a recorded AI past the record", setWord(kAI + 6, 21)},
        {"value offset of a recorded slot sensor past the record", setWord(kSenPB + 6, 0x7FFF)},
    };
    for (const Case &c : cases) {
        SCOPED_TRACE(c.what);
        // A fresh copy for each case, so that damages do not add up.
        QByteArray bad = valid;
        c.damage(bad);
        const QString path = home.path("AM123007.DEV");
        ASSERT_TRUE(writeAll(path, bad));
        TKVTarget_MDLV2 t;
        // Fills the image first; on an empty one expectReset could not show that the refusal
        // cleared anything.
        ASSERT_TRUE(t.ReadFromFile(goodPath));
        EXPECT_FALSE(t.ReadFromFile(path));
        expectReset(t);
    }

    TKVTarget_MDLV2 t;
    ASSERT_TRUE(t.ReadFromFile(goodPath));
    // A file that cannot be opened must reset the image just as a damaged one does.
    EXPECT_FALSE(t.ReadFromFile(home.path("missing/AM123005.DEV")));
    expectReset(t);

    // A channel that is not recorded cannot index a record: its stray
    // offset is dropped, the file is read.
    QByteArray stray = valid;
    // DI 2 starts at 544 + 2 * 64 = 672 and its value offset is the word at 678. The same kind of
    // value in a recorded channel gets the file refused above.
    setWord(kDI + 2 * 64 + 6, 500)(stray);
    ASSERT_TRUE(writeAll(home.path("AM123008.DEV"), stray));
    ASSERT_TRUE(t.ReadFromFile(home.path("AM123008.DEV")));
    EXPECT_FALSE(t.DI[2].IsRec);
    EXPECT_EQ(t.DI[2].ByteOffset, -1);
}

// A save that cannot be completed keeps the old file as it was and leaves
// no temporary file behind.
TEST(DevFileMDL, AFailedSaveKeepsTheOldFile) {
    limnoro::test::IsolatedHome home;
    NoErrorBox noBox;
    TKVTarget_MDLV2 t;
    mdlfix::FillLogger(t);
    const QString dir = home.path("rec");
    QDir().mkpath(dir);
    const QString path = dir + "/" + devName();
    // Only 20 bytes and not a complete file: the save has to keep whatever was there, readable or
    // not.
    const QByteArray old("MDL100 an older file");
    ASSERT_TRUE(writeAll(path, old));
    {
        // The limit holds only inside this block, so the successful save at the end is not held
        // back by it.
        mdltest::FileSizeLimit limit(200); // the new file needs 1248 bytes
        EXPECT_FALSE(t.SaveToFile(path));
    }
    EXPECT_FALSE(t.GetLastError().isEmpty());
    // Counted before the next failing save, which may report an error of its own.
    EXPECT_EQ(noBox.boxes.size(), 1);
    EXPECT_EQ(readAll(path), old);
    // The folder must hold the old file and nothing else; a leftover temporary file would appear
    // in this list.
    EXPECT_EQ(QDir(dir).entryList(QDir::Files), QStringList{devName()});

    // SaveToFile does not create folders.
    EXPECT_FALSE(t.SaveToFile(home.path("no/folder/") + devName()));
    // The same object can save again after two failures.
    EXPECT_TRUE(t.SaveToFile(path));
    EXPECT_EQ(readAll(path).size(), 1248);
}

// Validity of the header alone: 160 bytes, "MDL", version from 100 on.
TEST(DevFileMDL, IsValid) {
    limnoro::test::IsolatedHome home;
    NoErrorBox noBox;
    struct Case {
        QByteArray head;
        int size;
        bool valid;
    };
    // 159 and 160 bytes sit on either side of the size limit, 099 is just below the lowest
    // version, and in "MDL 10" the blank is not a digit.
    const Case cases[] = {
        {"MDL100", 160, true},  {"MDL999", 160, true},  {"MDL100", 159, false}, {"MDL100", 150, false},
        {"MDL099", 160, false}, {"KDL500", 160, false}, {"MDL 10", 160, false},
    };
    for (const Case &c : cases) {
        SCOPED_TRACE(c.head.toStdString() + " " + std::to_string(c.size));
        // Beyond the six characters everything is zero, so a true result shows that IsValid does
        // not look at counts or offsets.
        QByteArray f(c.size, '\0');
        f.replace(0, c.head.size(), c.head);
        ASSERT_TRUE(writeAll(home.path("X.DEV"), f));
        TKVFileDEV_MDLV2 dev;
        dev.SetPath(home.path("X.DEV"));
        EXPECT_EQ(dev.IsValid(), c.valid);
    }
}
