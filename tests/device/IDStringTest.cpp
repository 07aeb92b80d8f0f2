/*
 * Checks the texts made from log entries in English and German: events, control values, raw data
 * blocks and whole log items. The fixture builds one target with four sensors, and the text
 * functions look up names, units and decimals there by sensor index. A devtest::Language object
 * picks the language before the calls that follow it. The last test reads a log file record by
 * record and expects the same kinds of text from LogItemToStr, which covers the path from stored
 * record to finished line.
 */
#include "DeviceTestUtil.h"
#include "base/KVValue.h"
#include "device/KVFiles.h"
#include "device/KVIDString.h"
#include "device/KVTarget.h"
#include "platform/KVFormat.h"

#include <gtest/gtest.h>

namespace {

// The order in which SetUp inserts the sensors fixes the indexes used in the tests: 0 is level, 1
// temperature, 2 the analog input without an alias, 3 the one called Durchfluss. An index from 4
// on has no sensor.
class IDString : public ::testing::Test {
protected:
    void SetUp() override {
        // The number format is shared by the whole process. It is saved here and put back in
        // TearDown; with a decimal comma from the system, expected texts such as 12.34m would not
        // match.
        saved_ = kvplatform::FormatSettings();
        MediumDensity = kDefaultMediumDensity;
        kvplatform::SetFormatSettings(kvplatform::TFormatSettings::Invariant());
        // level, temperature, 4-20 mA input without alias, 0-10 V with alias
        t.InsertSenPrb(16, 32, 32, 2, 1, 0, 0, 0, 0, 65000, 0, 100000, false);
        t.InsertSenPrb(18, 48, 48, 2, 2, 0, 0, 0, 0, 50000, -5000, 45000, false);
        t.InsertSenPrb(17, 225, 152, 2, 3, 0, 0, 0, 0, 20000, 4000, 20000, false);
        t.InsertSenPrb(17, 232, 145, 2, 4, 0, 0, 0, 0, 10000, 0, 10000, false);
        // Value texts take their unit and decimals from the output set, so each sensor needs one
        // before a test runs.
        for (int i = 0; i < 4; ++i)
            t.SEN[i]->READ.OUTPUT.SetDefaults(t.SEN[i]->iSensorID);
        t.SEN[3]->READ.ALIAS.sAlias = QStringLiteral("Durchfluss");
        t.SEN[3]->READ.ALIAS.sAliasUnit = QStringLiteral("l/s");
    }
    void TearDown() override { kvplatform::SetFormatSettings(saved_); }

    TKVTarget t;
    kvplatform::TFormatSettings saved_;
};

} // namespace

TEST_F(IDString, EventTextsInBothLanguages) {
    // What time and param mean depends on the code. For 113 to 120, time is the sensor index, and
    // 9 or -1 give "unknown sensor". For 67, param is the datum in centimetres below the top bit:
    // 0x800004D2 holds 0x4D2 = 1234, so 12.34m. A time of -1 or 1000000000 there leaves out the
    // LoS part.
    struct Case {
        uint8_t code;
        int32_t time;
        uint32_t param;
        const char *en;
        const char *de;
    };
    const Case cases[] = {
        {32, 0, 0x80000E10u, "Interval control 3600s from T", "Intervallsteuerung 3600s ab T"},
        {32, 0, 43260, "Interval control 46800s from T", "Intervallsteuerung 46800s ab T"},
        {67, -1, 1234, "Datum RWL=12.34m set", "Abstich RWSp=12.34m eingestellt"},
        {67, 14708, 0x800004D2u, "Datum RWL=12.34m set at LoS=1.50m", "Abstich RWSp=12.34m eingestellt bei PüS=1.50m"},
        {67, 1000000000, 100, "Datum RWL=1.00m set", "Abstich RWSp=1.00m eingestellt"},
        {113, 9, 0, "Alarm function deleted: unknown sensor", "Alarmfunktion gelöscht: unbekannter Sensor"},
        {113, -1, 0, "Alarm function deleted: unknown sensor", "Alarmfunktion gelöscht: unbekannter Sensor"},
        {114, 0, 0, "Alarm function activated: Level", "Alarmfunktion aktiviert: Pegel"},
        {115, 2, 0, "Alarm function deactivated: Analog input 3", "Alarmfunktion deaktiviert: Analogeingang 3"},
        {116, 3, 0, "Alarm function released by user [Durchfluss]",
         "Alarmfunktion Freigabe durch Anwender [Durchfluss]"},
        {117, 1, 0, "Alarm function released after waiting period [Temperature]",
         "Alarmfunktion Freigabe nach Wartezeit [Temperature]"},
        {118, 0, 0, "Alarm function released after value fell below limit [Level]",
         "Alarmfunktion Freigabe nach Grenzwertunterschreitung [Pegel]"},
        {120, 0, 0x10, "Lower limit undershot: Level", "Unterer GW unterschritten: Pegel"},
        {120, 0, 0x20, "Upper limit exceeded: Level", "Oberer GW überschritten: Pegel"},
        {122, 250, 0, "Alarm output setting: pulsed (duration: 250ms)",
         "Einstellung Alarmausgang: Pulsierend (Dauer: 250ms)"},
        {16, 86400, 0, "Recording started from 02.01.1995, 00:00:00", "Aufzeichnung gestartet ab 02.01.1995, 00:00:00"},
    };
    for (const auto &c : cases) {
        {
            // Lives in the inner block only, so it is gone before the German object is made.
            devtest::Language en(kLangEnglish);
            EXPECT_EQ(LogEventToStr(c.code, c.time, c.param, t, QStringLiteral("T")), QString::fromUtf8(c.en))
                << int(c.code);
        }
        devtest::Language de(kLangGerman);
        EXPECT_EQ(LogEventToStr(c.code, c.time, c.param, t, QStringLiteral("T")), QString::fromUtf8(c.de))
            << int(c.code);
    }
}

TEST_F(IDString, ValueTexts) {
    devtest::Language en(kLangEnglish);
    // 150 cm shown in the level's output unit (m, two decimals).
    EXPECT_EQ(LogValueToStr(0, 34, t, 150), QStringLiteral("Control value Level: 1.50 m"));
    // 25 °C from 1/1000 °C.
    EXPECT_EQ(LogValueToStr(1, 48, t, 25000), QStringLiteral("Control value Temperature: 25.00 C"));
    // An analog input with alias name uses its alias unit.
    EXPECT_EQ(LogValueToStr(3, 145, t, 2500), QStringLiteral("Control value Durchfluss: 2.50 l/s"));
    // The indexes end at 3, so 4 is the first without a sensor; the answer is an empty text and
    // not an error.
    EXPECT_EQ(LogValueToStr(4, 34, t, 150), QString());
    EXPECT_EQ(LogValueToStr(200, 34, t, 150), QString());
    // The English object is still alive here, and the newer one decides.
    devtest::Language de(kLangGerman);
    EXPECT_EQ(LogValueToStr(0, 34, t, 150), QStringLiteral("Kontrollwert Pegel: 1.50 m"));
}

TEST_F(IDString, DataTexts) {
    devtest::Language en(kLangEnglish);
    std::array<uint8_t, 16> d{};
    for (int i = 0; i < 16; ++i)
        d[size_t(i)] = uint8_t(i);
    // Bytes appear in storage order as lower-case hex, in groups of four. Each group is followed
    // by a blank, the last one too.
    EXPECT_EQ(LogDataToStr(226, d, t), QStringLiteral("DBG: 00010203 04050607 08090a0b 0c0d0e0f "));
    d.fill(0xAB);
    EXPECT_EQ(LogDataToStr(226, d, t), QStringLiteral("DBG: abababab abababab abababab abababab "));

    // Limit entry: sensor 0 (level), upper limit, mode 2, 15000 (1/10 mm).
    std::array<uint8_t, 16> limit{};
    limit[0] = 0;
    limit[1] = 1;
    limit[2] = 2;
    // The value starts at byte 4. 15000 tenths of a millimetre are 1500 mm, shown as 1.50 m.
    IntegerToBuffer(limit.data(), 4, 15000);
    EXPECT_EQ(LogDataToStr(112, limit, t), QStringLiteral("Alarm function set: upper limit Level Datum ROK=1.50 m"));
    // A sensor the image does not have: the raw value.
    limit[0] = 7;
    limit[1] = 0;
    // Without a sensor there is neither a name nor a unit, so the double blank and the blank at
    // the end belong to the expected text.
    EXPECT_EQ(LogDataToStr(112, limit, t), QStringLiteral("Alarm function set: lower limit  Datum ROK=15000.00 "));
    devtest::Language de(kLangGerman);
    limit[0] = 1;
    // Temperature counts in thousandths: 12500 becomes 12.50 C. Byte 1 is still 0 from the case
    // before, hence the lower limit.
    IntegerToBuffer(limit.data(), 4, 12500);
    EXPECT_EQ(LogDataToStr(112, limit, t),
              QStringLiteral("Alarmfunktion eingestellt: unterer GW Temperature Abstich ROK=12.50 C"));
    EXPECT_EQ(LogDataToStr(1, limit, t), QString());
}

TEST_F(IDString, ItemTextsByKind) {
    devtest::Language en(kLangEnglish);
    TKVFileLOGItem it;
    it.SetWhat(kLogWhatAction);
    it.SetAction(48);
    EXPECT_EQ(LogItemToStr(it, t, QString()), QStringLiteral("Data read"));
    it.SetWhat(kLogWhatText);
    it.SetText(QStringLiteral("Pumpe an"));
    EXPECT_EQ(LogItemToStr(it, t, QString()), QStringLiteral("Pumpe an"));
    // A kind that LogItemToStr does not handle gives a visible ERROR instead of an empty line.
    it.SetWhat(9);
    EXPECT_EQ(LogItemToStr(it, t, QString()), QStringLiteral("ERROR"));

    TKVFileLOG log;
    log.SetPath(devtest::fixture("LL00C801.LOG"));
    log.Init(32);
    QStringList texts;
    // One item object serves all records; comparing the whole list also checks their number and
    // order.
    for (int i = 0; i < log.NumOfRec(); ++i) {
        ASSERT_TRUE(log.GetItem(i, it));
        texts << LogItemToStr(it, t, QStringLiteral("T"));
    }
    EXPECT_EQ(texts,
              (QStringList{QStringLiteral("Recording started"), QStringLiteral("Datum RWL=12.34m set at LoS=1.50m"),
                           QStringLiteral("Hello"), QStringLiteral("Control value Level: 5.00 m"),
                           QStringLiteral("DBG: 00010203 04050607 08090a0b 0c0d0e0f "),
                           QStringLiteral("Datum RWL=0.16m set at LoS=1.00m")}));
}
