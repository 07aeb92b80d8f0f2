/*
 * Round-trips device images through DEV files and probes how the reader treats damaged ones. A
 * file is a header area of 144 bytes, up to two optional blocks of 256 bytes, and 64 bytes for
 * each sensor; header words give the number of sensor blocks, the record size and where those
 * blocks start. SaveToFile takes the recording names from WRITE but the sensor parameters from
 * READ, and ReadFromFile fills READ, so READ is copied to WRITE before a full image is saved. A
 * file with a bad header leaves the image alone, while damage found behind a good header leaves it
 * cleared.
 */
#include "DeviceTestUtil.h"
#include "base/KVValue.h"
#include "device/KVFileDecl.h"
#include "device/KVFiles.h"
#include "device/KVTarget.h"

#include <QDir>
#include <QFileInfo>
#include <gtest/gtest.h>

using devtest::readAll;
using devtest::writeAll;

namespace {

// An image with one sensor of each kind the DEV file distinguishes.
void fillEightSensors(TKVTarget &t) {
    t.MAIN.iTypeID = 9;
    t.MAIN.iTypeIDAdd = 16;
    t.iDataOptions = 3;
    struct S {
        uint8_t type, id, unit;
        uint32_t digits;
        int32_t lo, hi;
    };
    const S s[8] = {{16, 32, 32, 65000, 0, 100000},     {16, 16, 16, 65000, 0, 200000},
                    {18, 48, 48, 50000, -5000, 45000},  {19, 64, 64, 50000, 0, 100000000},
                    {20, 80, 80, 14000, 0, 14000},      {21, 96, 145, 4000, -2000, 2000},
                    {17, 225, 152, 20000, 4000, 20000}, {22, 232, 145, 10000, 0, 10000}};
    for (int i = 0; i < 8; ++i) {
        // Several arguments carry i, so a block read from the wrong place shows up in the
        // comparison.
        t.InsertSenPrb(s[i].type, s[i].id, s[i].unit, 2, uint16_t(100 + i), uint8_t(i), uint8_t(2 * i), 0x4F0F,
                       uint16_t(0x9C00 + i), s[i].digits, s[i].lo, s[i].hi, false);
        TSensor &sen = *t.SEN[i];
        sen.READ.OUTPUT.SetDefaults(s[i].id);
        sen.READ.ALIAS.sAlias = QStringLiteral("Sensor %1").arg(i);
    }
    // Calculation sets of the ordinary sensors, kept as stored.
    t.SEN[0]->READ.CALC = {{32, 34}, {12345, 200}, false};
    // CALC holds the parameters in their own units and PARAM the same ones in base units, so the
    // two must agree: 200 in unit 34 is 20000.
    t.SEN[0]->READ.PARAM.InitONEandTWO(12345, 20000);
    t.SEN[2]->READ.CALC = {{48, 0}, {1000, 0}, false};
    t.SEN[2]->READ.PARAM.InitONEandTWO(1000, 0);
    t.SEN[0]->READ.OUTPUT.iModeID = 0;
    // Analog inputs keep their base parameters and alias settings.
    TSensor &ai = *t.SEN[6];
    ai.READ.OUTPUT.bIsAbstich = true;
    // For analog inputs the save makes the stored number from PARAM, and CALC states what must
    // come back: 1.5 is stored as 1500.
    ai.READ.CALC = {{4, 4}, {1500, 2500}, false};
    ai.READ.PARAM.InitONEandTWO(1.5, 2.5);
    ai.READ.ALIAS.sAliasUnit = QStringLiteral("m");
    ai.READ.ALIAS.dAliasMin = 0.5;
    ai.READ.ALIAS.dAliasMax = 10.25;
    TSensor &volt = *t.SEN[7];
    volt.READ.CALC = {{4, 4}, {250, 3000}, false};
    volt.READ.PARAM.InitONEandTWO(0.25, 3.0);
    volt.READ.ALIAS.sAliasUnit = QStringLiteral("bar");

    // Channels 0, 2, 4, 5 and 7 are recorded. The gaps make a channel's index differ from its
    // place in the record.
    t.READ.MASK[0] = 0b10110101;
    t.READ.iBase = 378691200;
    t.READ.iBaseON = 60;
    t.READ.iOptions = 0x06;
    // Mixed case on purpose: names come back upper-cased, and & < > must pass unchanged.
    t.READ.sName = QStringLiteral("Rec & <test>");
    t.READ.INFO.sTSName = QStringLiteral("Nordfeld");
    t.READ.INFO.sMPName = QStringLiteral("GWM 12");
    t.READ.INFO.iGOKUnit = 36;
    t.READ.INFO.iROKUnit = 34;
    // The heights come back as iGOK 102500 and iROK 103200, in steps of ten base units. iAngle
    // counts hundredths, so 250 comes back as 2.5.
    t.READ.INFO.dGOKInBaseUnit = 1025000;
    t.READ.INFO.dROKInBaseUnit = 1032000;
    t.READ.INFO.iAngle = 250;
    t.READ.INFO.iMediaDensity = 1001000;
}

// Two bytes per recorded sensor, without the four bytes of time that iRecSizeWithT adds.
int recSize(const TKVTarget &t) { return 2 * t.GetNumOfRecSensors(); }

} // namespace

TEST(DevFile, EightSensorsSaveAndReadBackEqual) {
    limnoro::test::IsolatedHome home;
    TKVTarget src;
    fillEightSensors(src);
    src.WRITE = src.READ; // as the programs do before saving a read image
    const QString path = home.path("BB006401.DEV");
    src.SaveToFile(path, recSize(src), false, false);
    ASSERT_TRUE(src.GetLastError().isEmpty()) << src.GetLastError().toStdString();
    EXPECT_EQ(readAll(path).size(), 144 + 8 * 64);

    TKVTarget dst;
    ASSERT_TRUE(dst.ReadFromFile(path)) << dst.GetLastError().toStdString();
    EXPECT_EQ(dst.iNumOfSen, 8);
    EXPECT_EQ(dst.MAIN.iTypeID, 9);
    EXPECT_EQ(dst.MAIN.iTypeIDAdd, 16);
    // src was given no serial number. 0x0064 and the recording count 1 come from the digits of the
    // file name, 0064 and 01.
    EXPECT_EQ(dst.MAIN.iSerialID, 0x0064);
    EXPECT_EQ(dst.READ.iRecCount, 1);
    EXPECT_EQ(dst.iDataOptions, 3);
    EXPECT_EQ(dst.READ.MASK, src.READ.MASK);
    EXPECT_EQ(dst.READ.iBase, src.READ.iBase);
    EXPECT_EQ(dst.READ.iBaseON, 60u);
    EXPECT_EQ(dst.READ.iOptions, 6u);
    EXPECT_EQ(dst.READ.iRecSizeWithT, 4 + recSize(src));
    EXPECT_EQ(dst.READ.sName, QStringLiteral("REC & <TEST>"));
    EXPECT_EQ(dst.READ.INFO.sTSName, QStringLiteral("NORDFELD"));
    EXPECT_EQ(dst.READ.INFO.sMPName, QStringLiteral("GWM 12"));
    EXPECT_EQ(dst.READ.INFO.iGOK, 102500);
    EXPECT_EQ(dst.READ.INFO.iROK, 103200);
    EXPECT_DOUBLE_EQ(dst.READ.INFO.dROKInBaseUnit, 1032000);
    EXPECT_EQ(dst.READ.INFO.iGOKUnit, 36);
    EXPECT_EQ(dst.READ.INFO.iROKUnit, 34);
    EXPECT_DOUBLE_EQ(dst.READ.INFO.dAngle, 2.5);
    EXPECT_EQ(dst.READ.INFO.iMediaDensity, 1001000);
    // MediumDensity is a global set by the read, so it follows the file read last and not a
    // particular image.
    EXPECT_DOUBLE_EQ(MediumDensity, 1001000);
    for (int i = 0; i < 8; ++i) {
        SCOPED_TRACE(i);
        const TSensor &a = *src.SEN[i];
        const TSensor &b = *dst.SEN[i];
        EXPECT_EQ(b.iTypeID, a.iTypeID);
        EXPECT_EQ(b.iSensorID, a.iSensorID);
        EXPECT_EQ(b.iSensorUnitID, a.iSensorUnitID);
        EXPECT_EQ(b.iSize, a.iSize);
        EXPECT_EQ(b.iSerialID, a.iSerialID);
        EXPECT_EQ(b.iSenOptions, a.iSenOptions);
        EXPECT_EQ(b.iValOptions, a.iValOptions);
        EXPECT_EQ(b.iBaseCalDate, a.iBaseCalDate);
        EXPECT_EQ(b.iUserCalDate, a.iUserCalDate);
        EXPECT_EQ(b.iDigits, a.iDigits);
        EXPECT_EQ(b.iRangeMin, a.iRangeMin);
        EXPECT_EQ(b.iRangeMax, a.iRangeMax);
        EXPECT_EQ(b.READ.CALC.iUnitID[0], a.READ.CALC.iUnitID[0]);
        EXPECT_EQ(b.READ.CALC.iUnitID[1], a.READ.CALC.iUnitID[1]);
        EXPECT_EQ(b.READ.CALC.iParam[0], a.READ.CALC.iParam[0]);
        EXPECT_EQ(b.READ.CALC.iParam[1], a.READ.CALC.iParam[1]);
        EXPECT_NEAR(b.READ.PARAM.dParamONEbase, a.READ.PARAM.dParamONEbase, 1e-9);
        EXPECT_NEAR(b.READ.PARAM.dParamTWObase, a.READ.PARAM.dParamTWObase, 1e-9);
        // Heights and angle belong to the image, but the read puts them into the parameters of
        // each sensor too, so all eight show the same figures.
        EXPECT_DOUBLE_EQ(b.READ.PARAM.dParamROKbase, 1032000);
        EXPECT_DOUBLE_EQ(b.READ.PARAM.dParamGOKbase, 1025000);
        EXPECT_DOUBLE_EQ(b.READ.PARAM.dAngle, 2.5);
        EXPECT_EQ(b.READ.OUTPUT.iUnitID, a.READ.OUTPUT.iUnitID);
        EXPECT_EQ(b.READ.OUTPUT.iLen, a.READ.OUTPUT.iLen);
        EXPECT_EQ(b.READ.OUTPUT.iPrec, a.READ.OUTPUT.iPrec);
        EXPECT_EQ(b.READ.OUTPUT.bIsAbstich, a.READ.OUTPUT.bIsAbstich);
        EXPECT_EQ(b.READ.ALIAS.sAlias, a.READ.ALIAS.sAlias);
        EXPECT_EQ(b.READ.ALIAS.sAliasUnit, a.READ.ALIAS.sAliasUnit);
        // Only analog inputs are compared with the source. For the other sensors the value is
        // compared with itself, as fillEightSensors gives them no alias range.
        EXPECT_DOUBLE_EQ(b.READ.ALIAS.dAliasMin, a.IsAI() ? a.READ.ALIAS.dAliasMin : b.READ.ALIAS.dAliasMin);
        EXPECT_DOUBLE_EQ(b.READ.ALIAS.dAliasMax, a.IsAI() ? a.READ.ALIAS.dAliasMax : b.READ.ALIAS.dAliasMax);
        EXPECT_EQ(b.bIsRec, IsChannelSet(i, src.READ.MASK));
    }
    // Conductivity at 20 °C follows the recording options.
    EXPECT_TRUE(dst.SEN[3]->bIsLF20);
    // Channels 0, 2 and 4 are recorded ahead of channel 5, so its value has place 3, counted from
    // 0.
    EXPECT_EQ(dst.SEN[5]->iValueOffset, 3);

    // A second save of what was read gives the same bytes.
    dst.WRITE = dst.READ;
    const QString again = home.path("again/BB006401.DEV");
    // SaveToFile does not make missing folders.
    ForceDir(home.path("again"));
    dst.SaveToFile(again, dst.READ.iRecSize, false, false);
    // The copy was upper-cased when it was read, so the source names need the same before the
    // bytes can match.
    src.WRITE.sName = src.WRITE.sName.toUpper();
    src.WRITE.INFO.sTSName = src.WRITE.INFO.sTSName.toUpper();
    src.WRITE.INFO.sMPName = src.WRITE.INFO.sMPName.toUpper();
    src.SaveToFile(path, recSize(src), false, false);
    EXPECT_EQ(readAll(again), readAll(path));
}

TEST(DevFile, HandMadeFixtureReadsToItsFields) {
    devtest::Language en(kLangEnglish);
    TKVTarget t;
    ASSERT_TRUE(t.ReadFromFile(devtest::fixture("AL00C801.DEV"))) << t.GetLastError().toStdString();
    EXPECT_EQ(t.MAIN.iTypeID, 1);
    EXPECT_EQ(t.MAIN.iSerialID, 200);
    EXPECT_EQ(t.READ.iRecCount, 1);
    EXPECT_EQ(t.READ.iAccCount, 0);
    EXPECT_EQ(t.iNumOfSen, 4);
    // Mask 13 is 1101 in binary: channels 0, 2 and 3 are recorded. That gives 3 * 2 = 6 bytes of
    // values, 10 with the time, and value offsets 0, -1, 1 and 2 for the four sensors, where -1
    // means not recorded.
    EXPECT_EQ(t.READ.iRecSizeWithT, 10);
    EXPECT_EQ(t.READ.iRecSize, 6);
    EXPECT_EQ(t.READ.MASK[0], 13u);
    EXPECT_EQ(t.READ.iBase, 378691200u);
    EXPECT_EQ(t.READ.iBaseON, 60u);
    EXPECT_EQ(t.iDataOptions, 7);
    EXPECT_EQ(t.READ.INFO.iGOK, 102500);
    EXPECT_EQ(t.READ.INFO.iROK, 103200);
    EXPECT_DOUBLE_EQ(t.READ.INFO.dGOKInBaseUnit, 1025000);
    EXPECT_EQ(t.READ.INFO.iAngle, 150);
    EXPECT_DOUBLE_EQ(t.READ.INFO.dAngle, 1.5);
    EXPECT_EQ(t.READ.INFO.iMediaDensity, 998000);
    EXPECT_DOUBLE_EQ(MediumDensity, 998000);
    // The field name is upper-cased with its umlauts, the other two names in
    // a to z only.
    EXPECT_EQ(t.READ.INFO.sTSName, QStringLiteral("FELD SÜD"));
    EXPECT_EQ(t.READ.INFO.sMPName, QStringLiteral("BRUNNEN 7"));
    EXPECT_EQ(t.READ.sName, QStringLiteral("TEST ä"));

    const TSensor &level = *t.SEN[0];
    EXPECT_EQ(level.iSensorID, 32);
    EXPECT_EQ(level.iSerialID, 1234);
    EXPECT_EQ(level.iDigits, 65000u);
    EXPECT_EQ(level.iRangeMax, 100000);
    EXPECT_DOUBLE_EQ(level.READ.PARAM.dParamONEbase, 12345);
    EXPECT_DOUBLE_EQ(level.READ.PARAM.dParamTWObase, 20000);
    EXPECT_EQ(level.READ.OUTPUT.iUnitID, 36);
    EXPECT_EQ(level.READ.OUTPUT.iLen, 7);
    EXPECT_EQ(level.READ.OUTPUT.iPrec, 2);
    EXPECT_EQ(level.READ.ALIAS.sAlias, QStringLiteral("Pegel"));
    EXPECT_TRUE(level.bIsRec);
    EXPECT_EQ(level.iValueOffset, 0);

    const TSensor &ai = *t.SEN[1];
    EXPECT_EQ(ai.iSensorID, 225);
    EXPECT_EQ(ai.iDigitsMin, 4000u);
    EXPECT_TRUE(ai.READ.OUTPUT.bIsAbstich);
    EXPECT_EQ(ai.READ.OUTPUT.iLen, 5);
    EXPECT_DOUBLE_EQ(ai.READ.PARAM.dParamONEbase, 1.5);
    EXPECT_DOUBLE_EQ(ai.READ.PARAM.dParamTWObase, 2.5);
    EXPECT_EQ(ai.READ.ALIAS.sAliasUnit, QStringLiteral("m"));
    EXPECT_DOUBLE_EQ(ai.READ.ALIAS.dAliasMax, 10);
    EXPECT_EQ(ai.READ.ALIAS.sAlias, QStringLiteral("Abstich"));
    EXPECT_FALSE(ai.bIsRec);
    EXPECT_EQ(ai.iValueOffset, -1);

    EXPECT_EQ(t.SEN[2]->iRangeMin, -5000);
    EXPECT_EQ(t.SEN[2]->iValueOffset, 1);
    EXPECT_TRUE(t.SEN[3]->bIsLF20);
    EXPECT_EQ(t.SEN[3]->iValueOffset, 2);
    EXPECT_TRUE(t.CanDoROK(0));
    EXPECT_TRUE(t.CanDoGOK(0));
}

TEST(DevFile, HeaderChecks) {
    limnoro::test::IsolatedHome home;
    const QByteArray good = readAll(devtest::fixture("AL00C801.DEV"));
    ASSERT_EQ(good.size(), 400);
    struct Case {
        const char *what;
        QByteArray bytes;
        bool valid;
    };
    // The cases patch copies: byte 0 belongs to the magic text and bytes 3 to 5 hold the version.
    // 499 is refused, 500 and 612 are accepted.
    QByteArray v499 = good, v612 = good, noMagic = good;
    v499.replace(3, 3, "499");
    v612.replace(3, 3, "612");
    noMagic[0] = 'X';
    // IsValid judges the header alone: 144 bytes pass although the four sensor blocks announced
    // there are gone.
    const Case cases[] = {{"143 bytes", good.left(143), false}, {"144 bytes", good.left(144), true},
                          {"version 499", v499, false},         {"version 500", good, true},
                          {"version 612", v612, true},          {"no magic", noMagic, false},
                          {"empty", QByteArray(), false}};
    for (const auto &c : cases) {
        const QString path = home.path("AL00C801.DEV");
        writeAll(path, c.bytes);
        TKVFileDEV dev;
        dev.SetPath(path);
        EXPECT_EQ(dev.IsValid(), c.valid) << c.what;
    }
    TKVFileDEV missing;
    missing.SetPath(home.path("nothing.DEV"));
    EXPECT_FALSE(missing.IsValid());
    EXPECT_TRUE(missing.LastError().contains(QStringLiteral(" [2]: "))) << missing.LastError().toStdString();

    // An invalid file leaves the image as it was.
    TKVTarget t;
    // The value 77 shows that the header is checked before the image is touched.
    t.MAIN.iSerialID = 77;
    writeAll(home.path("AL00C801.DEV"), v499);
    EXPECT_FALSE(t.ReadFromFile(home.path("AL00C801.DEV")));
    EXPECT_EQ(t.MAIN.iSerialID, 77);
    EXPECT_FALSE(t.GetLastError().isEmpty());
}

TEST(DevFile, OptionalBlocksMoveTheSensorBlocks) {
    limnoro::test::IsolatedHome home;
    TKVTarget src;
    fillEightSensors(src);
    src.WRITE = src.READ;
    struct Case {
        bool dbs, usr;
        int offset;
        uint8_t options;
    };
    // Each optional block puts 256 bytes in front of the sensor blocks, so they start at 144, 400
    // or 656. In the options byte bit 0 stands for dbs and bit 1 for usr.
    for (const Case &c :
         {Case{false, false, 144, 0}, Case{true, false, 400, 1}, Case{false, true, 400, 2}, Case{true, true, 656, 3}}) {
        const QString path = home.path("BB006401.DEV");
        src.SaveToFile(path, recSize(src), c.dbs, c.usr);
        const QByteArray b = readAll(path);
        ASSERT_EQ(b.size(), c.offset + 8 * 64);
        EXPECT_EQ(uint8_t(b[8]), c.options);
        // The start of the sensor blocks is stored at byte 12 and the reader has to follow it; a
        // fixed 144 would take optional data for sensors.
        EXPECT_EQ(BufferToWord(reinterpret_cast<const uint8_t *>(b.constData()), 12), c.offset);
        EXPECT_EQ(uint8_t(b[c.offset + 1]), 32); // the first sensor's id
        TKVTarget dst;
        ASSERT_TRUE(dst.ReadFromFile(path));
        EXPECT_EQ(dst.iNumOfSen, 8);
        EXPECT_EQ(dst.SEN[7]->iSensorID, 232);
        EXPECT_EQ(dst.READ.bWithInfoUsr, c.usr);
    }
}

TEST(DevFile, StoredValuesAreCheckedAndCut) {
    limnoro::test::IsolatedHome home;
    const QString path = home.path("AL00C801.DEV");
    QByteArray b = readAll(devtest::fixture("AL00C801.DEV"));
    // A stored inclination of 9000 is out of range; 8900 is the limit.
    for (auto [stored, read] : {std::pair{9000, 0}, std::pair{8900, 8900}, std::pair{8901, 0}}) {
        // Out of range gives 0, not the limit: 8901 reads as 0 while 8900 is kept.
        WordToBuffer(reinterpret_cast<uint8_t *>(b.data()), 58, uint16_t(stored));
        writeAll(path, b);
        TKVTarget t;
        ASSERT_TRUE(t.ReadFromFile(path));
        EXPECT_EQ(t.READ.INFO.iAngle, read) << stored;
    }
    // An implausible density falls back to water.
    IntegerToBuffer(reinterpret_cast<uint8_t *>(b.data()), 60, 5);
    writeAll(path, b);
    TKVTarget t;
    ASSERT_TRUE(t.ReadFromFile(path));
    EXPECT_DOUBLE_EQ(MediumDensity, 999800);

    // Names are cut to their fields; an analog parameter is kept in
    // thousandths with unit 4.
    TKVTarget src;
    src.MAIN.iTypeID = 1;
    src.InsertSenPrb(17, 224, 152, 2, 1, 0, 0, 0, 0, 20000, 0, 20000, false);
    // 1.5 becomes 1500. 1e12 times 1000 does not fit 32 bits and is held at the maximum,
    // 2147483647.
    src.SEN[0]->READ.PARAM.InitONEandTWO(1.5, 1e12);
    src.WRITE.INFO.sMPName = QString(30, QChar('m'));
    src.WRITE.INFO.sTSName = QString(29, QChar('t'));
    src.WRITE.sName = QStringLiteral("a recording name of 30 chars..");
    src.SaveToFile(path, 2, false, false);
    const QByteArray saved = readAll(path);
    const auto *p = reinterpret_cast<const uint8_t *>(saved.constData());
    // The first sensor block starts at 144. Its two parameters lie 24 and 28 bytes in, their units
    // at 32 and 33.
    EXPECT_EQ(BufferToInteger(p, 144 + 24), 1500);
    EXPECT_EQ(BufferToInteger(p, 144 + 28), 2147483647);
    EXPECT_EQ(p[144 + 32], 4);
    EXPECT_EQ(p[144 + 33], 4);
    // This field has room for 28 letters from byte 96, so two of the 30 are lost and byte 124
    // stays 0. The names at 64 and 128 keep 28 and 16 letters.
    EXPECT_EQ(BufferToAnsiStr(p, 96, 28), QString(28, QChar('m')));
    EXPECT_EQ(p[124], 0);
    EXPECT_EQ(BufferToAnsiStr(p, 64, 28), QString(28, QChar('t')));
    EXPECT_EQ(BufferToAnsiStr(p, 128, 16), QStringLiteral("a recording name"));
    TKVTarget dst;
    ASSERT_TRUE(dst.ReadFromFile(path));
    EXPECT_DOUBLE_EQ(dst.SEN[0]->READ.PARAM.dParamONEbase, 1.5);
    EXPECT_EQ(dst.READ.INFO.sMPName, QString(28, QChar('M')));
}

TEST(DevFile, DamagedFilesAreRefusedAndLeaveTheImageCleared) {
    limnoro::test::IsolatedHome home;
    const QString path = home.path("AL00C801.DEV");
    const QByteArray good = readAll(devtest::fixture("AL00C801.DEV"));
    // Returns a patched copy, so good stays intact for the next case.
    auto withWord = [&good](int pos, uint16_t v) {
        QByteArray b = good;
        WordToBuffer(reinterpret_cast<uint8_t *>(b.data()), pos, v);
        return b;
    };
    struct Case {
        const char *what;
        QByteArray bytes;
    };
    // The fixture has 400 bytes. A count of 5 would need 144 + 5 * 64 = 464. Its three recorded
    // sensors need 4 + 3 * 2 = 10 bytes per record, so 8 is too few. A start of 100 lies inside
    // the first 144 bytes, and 60000 lies behind the end.
    const Case refused[] = {
        {"last sensor block cut short", good.left(good.size() - 1)},
        {"header counts more blocks than the file holds", withWord(6, 5)},
        {"record too small for the recorded sensors", withWord(10, 8)},
        {"sensor blocks inside the fixed blocks", withWord(12, 100)},
        {"sensor blocks beyond the end", withWord(12, 60000)},
    };
    for (const auto &c : refused) {
        writeAll(path, c.bytes);
        TKVTarget t;
        // A sensor and a serial number are put in first, so the zeros below prove that the refusal
        // emptied the image. A caller cannot go on with the old one after such a failure.
        t.InsertSenPrb(16, 32, 32, 2, 1, 0, 0, 0, 0, 65000, 0, 100000, false);
        t.MAIN.iSerialID = 77;
        EXPECT_FALSE(t.ReadFromFile(path)) << c.what;
        EXPECT_EQ(t.iNumOfSen, 0) << c.what;
        EXPECT_EQ(t.MAIN.iSerialID, 0) << c.what;
        EXPECT_FALSE(t.GetLastError().isEmpty()) << c.what;
    }

    // More than eight announced blocks: the first eight are read.
    TKVTarget src;
    fillEightSensors(src);
    src.WRITE = src.READ;
    src.SaveToFile(path, recSize(src), false, false);
    // The extra 64 bytes give the ninth block a real place; without them the count would exceed
    // what the file holds.
    QByteArray nine = readAll(path) + QByteArray(64, '\0');
    WordToBuffer(reinterpret_cast<uint8_t *>(nine.data()), 6, 9);
    writeAll(path, nine);
    TKVTarget t;
    // The read succeeds and still sets an error text, here as a warning, so the return value and
    // not the text tells success.
    EXPECT_TRUE(t.ReadFromFile(path));
    EXPECT_EQ(t.iNumOfSen, 8);
    EXPECT_FALSE(t.GetLastError().isEmpty());

    // No sensor block at all.
    writeAll(path, withWord(6, 0).left(144));
    // t comes in with the eight sensors just read, so the 0 below shows that they are dropped.
    EXPECT_FALSE(t.ReadFromFile(path));
    EXPECT_EQ(t.iNumOfSen, 0);
}

TEST(DevFile, AFailedSaveIsShownAndKeepsTheOldFile) {
    limnoro::test::IsolatedHome home;
    QStringList boxes;
    // The handler is static and refers to the local list, hence the reset to nullptr on the last
    // line.
    TKVCustomFile::SetErrorBox([&boxes](const QString &, const QString &text) { boxes << text; });
    TKVTarget t;
    fillEightSensors(t);
    t.WRITE = t.READ;
    t.SaveToFile(home.path("no/folder/BB006401.DEV"), recSize(t), false, false);
    EXPECT_FALSE(t.GetLastError().isEmpty());
    EXPECT_EQ(boxes.size(), 1);

    // A folder in the way of the file: the save fails, the folder stays.
    const QString blocked = home.path("BB006401.DEV");
    // The sub-folder shows that the save does not clear away what already stands at the path.
    QDir().mkpath(blocked + "/keep");
    t.SaveToFile(blocked, recSize(t), false, false);
    EXPECT_FALSE(t.GetLastError().isEmpty());
    EXPECT_TRUE(QFileInfo(blocked + "/keep").isDir());
    TKVCustomFile::SetErrorBox(nullptr);
}

// The alias range of an analog input is stored in thousandths, rounded to
// the nearest (halves to even), so what is saved reads back unchanged.
TEST(DevFile, AliasRangeIsRoundedToThousandthsAndReadsBack) {
    limnoro::test::IsolatedHome home;
    const QString path = home.path("AL00C801.DEV");
    // 62.5 rounds to 62 and 187.5 to 188, both even. 1.001 has no exact binary form, so cutting
    // off the product instead of rounding it could lose a thousandth. Values too large for 32 bits
    // stop at the limits. readsBack is false where the stored number no longer equals the value.
    const struct {
        double value;
        int32_t stored;
        bool readsBack;
    } cases[] = {
        {1.001, 1001, true},  {4.35, 4350, true},        {-2.675, -2675, true},           {0.0625, 62, false},
        {0.1875, 188, false}, {1e10, 2147483647, false}, {-1e10, -2147483647 - 1, false},
    };
    for (const auto &c : cases) {
        TKVTarget src;
        src.MAIN.iTypeID = 1;
        src.InsertSenPrb(17, 225, 152, 2, 1, 0, 0, 0, 0, 20000, 4000, 20000, false);
        src.SEN[0]->READ.ALIAS.dAliasMin = c.value;
        // The opposite value goes into the maximum, so each case covers both signs.
        src.SEN[0]->READ.ALIAS.dAliasMax = -c.value;
        src.SaveToFile(path, 2, false, false);
        const QByteArray saved = readAll(path);
        const auto *p = reinterpret_cast<const uint8_t *>(saved.constData());
        EXPECT_EQ(BufferToInteger(p, 144 + 41), c.stored) << c.value;
        // INT32_MIN has no positive counterpart in 32 bits, so the two limits are swapped by hand
        // and not negated.
        EXPECT_EQ(BufferToInteger(p, 144 + 45), c.stored == INT32_MIN   ? INT32_MAX
                                                : c.stored == INT32_MAX ? INT32_MIN
                                                                        : -c.stored)
            << c.value;
        TKVTarget dst;
        ASSERT_TRUE(dst.ReadFromFile(path));
        // The read divides the stored integer by 1000, so a stored 62 comes back as 0.062 and not
        // as 0.0625.
        EXPECT_DOUBLE_EQ(dst.SEN[0]->READ.ALIAS.dAliasMin, c.stored / 1000.0) << c.value;
        if (c.readsBack) {
            EXPECT_DOUBLE_EQ(dst.SEN[0]->READ.ALIAS.dAliasMin, c.value);
            EXPECT_DOUBLE_EQ(dst.SEN[0]->READ.ALIAS.dAliasMax, -c.value);
        }
    }
}
