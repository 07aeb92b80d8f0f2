/*
 * Checks the checked-in recording from two sides. One test writes the project again into a
 * temporary home and compares it byte for byte with the stored copy. The other loads the stored
 * device, data and log files through the program's readers and compares what they yield with
 * literal values. There the device file comes first, because its record size sets up the data file
 * and its layout decodes the records. A change to what the generator writes therefore needs the
 * stored files written again, and the literals looked at too.
 */
#include "MdlFixture.h"
#include "MdlTestUtil.h"
#include "base/KVDecl.h"
#include "device/KVFiles.h"
#include "device/KVIDString.h"
#include "mdl/KVTarget_MDLV2.h"
#include "tests/common/TestEnv.h"

#include <gtest/gtest.h>

using mdltest::readAll;

namespace {
QString fixture(const QString &rel) { return limnoro::test::fixturePath(QStringLiteral("mdl/project/") + rel); }
} // namespace

// The checked-in recording is what the generator writes today.
TEST(FixtureMDL, CheckedInFilesAreCurrent) {
    limnoro::test::IsolatedHome home;
    QString error;
    ASSERT_TRUE(mdlfix::WriteProject(home.path("project"), error)) << error.toStdString();
    for (const QString &rel : {mdlfix::DevFileRel(), mdlfix::DataFileRel(), mdlfix::LogFileRel()}) {
        SCOPED_TRACE(rel.toStdString());
        const QByteArray checkedIn = readAll(fixture(rel));
        // Two empty results would compare equal below, so an unreadable recording has to stop the
        // test here.
        ASSERT_FALSE(checkedIn.isEmpty());
        EXPECT_EQ(checkedIn, readAll(home.path("project/") + rel));
    }
}

// What the views, converters and the viewer will find in it.
TEST(FixtureMDL, ReadsAsTheLoggerItDescribes) {
    const mdltest::LanguageScope english(kLangEnglish);
    TKVTarget_MDLV2 t;
    ASSERT_TRUE(t.ReadFromFile(fixture(mdlfix::DevFileRel()))) << t.GetLastError().toStdString();
    EXPECT_EQ(t.MAIN.iTypeID, 58);
    EXPECT_EQ(t.MAIN.iSerialID, 0x123);
    EXPECT_EQ(t.READ.iRecCounter, 5);
    EXPECT_EQ(t.READ.iRecSizeWithT, mdlfix::kRecSizeWithT);
    EXPECT_EQ(t.READ.TS_Name, QStringLiteral("FELD SÜD"));
    EXPECT_EQ(t.AI[3].READ.sAlias, QStringLiteral("Temp. außen"));
    EXPECT_EQ(t.AI[3].READ.sAliasUnit, QStringLiteral("°C"));
    EXPECT_FALSE(t.DI[2].IsRec);
    // The search includes the index it is given: starting at 1 it returns 1, not the next recorded
    // input.
    EXPECT_EQ(t.FindNextRecDI(1), 1);
    // The number in brackets is the slot index plus one, so slot 0 prints as [1].
    EXPECT_EQ(t.GetFullNameOfPBi8144(0), QStringLiteral("[1] BRUNNEN 1 (KVL10 #4711)"));
    EXPECT_EQ(t.GetFullNameOfPBi8144(1), QStringLiteral("[2] (no contact)"));
    EXPECT_EQ(t.GetFullNameOfPBi8144(2), QStringLiteral("[3] (Probe KVP00 #815)"));

    TKVFileDTA dta;
    dta.SetPath(fixture(mdlfix::DataFileRel()));
    dta.Init(t.READ.iRecSizeWithT);
    ASSERT_EQ(dta.NumOfRec(), 27);
    EXPECT_EQ(dta.TrailingBytes(), 0);
    QByteArray rec;
    ASSERT_TRUE(dta.GetRecord(1, rec));
    TValueRecMDL v;
    t.ByteArrToValueRec(reinterpret_cast<const uint8_t *>(rec.constData()), rec.size(), v);
    EXPECT_EQ(v.Time, mdlfix::kStart);

    // The slot 0 level at 30000 digits (0..10 m over 65000) in every mode,
    // with its probe's references: top of casing 123.45 m, ground 123.00 m.
    const TSenMDL &lvl = t.PB[0].SEN[0];
    const int32_t digits = v.Value[lvl.ValueOffset + 1]; // after the two DI values
    ASSERT_EQ(digits, 30000);
    // Everything is in 1/10000 m, so 10 m are 100000. 30000 digits give a level of 46153.8, or
    // 4.6154 m, and a depth of 75000 - 46153.8 = 28846.2, or 2.8846 m.
    const double level = 30000 * 100000.0 / 65000;
    const double depth = 30000 + 45000 - level;
    struct M {
        int32_t mode;
        double metres;
    };
    // Mode 3 takes off the 0.45 m between top of casing and ground (4500), leaving 2.4346 m; mode
    // 4 subtracts the depth from the top of casing at 123.45 m, giving 120.5654 m.
    const M modes[] = {
        {0, level / 10000}, {2, depth / 10000}, {3, (depth - 4500) / 10000}, {4, (1234500 - depth) / 10000}};
    for (const M &m : modes)
        EXPECT_NEAR(lvl.DigVal2EndVal(m.mode, 36, digits), m.metres, 1e-9) << m.mode;
    EXPECT_EQ(t.PB[0].GetNextModeID(0, 2), 3);
    EXPECT_EQ(t.PB[2].GetNextModeID(0, 0), 0); // no datum on the second probe

    // The broken loop and the missing value.
    ASSERT_TRUE(dta.GetRecord(1 + mdlfix::kBrokenLoopRecord, rec));
    t.ByteArrToValueRec(reinterpret_cast<const uint8_t *>(rec.constData()), rec.size(), v);
    EXPECT_TRUE(t.AI[0].IsNoValue(v.Value[2]));
    EXPECT_EQ(t.AI[0].GetValueStr(v.Value[2]), QStringLiteral("-"));
    ASSERT_TRUE(dta.GetRecord(2 + mdlfix::kMissingRecord, rec)); // behind the marker
    t.ByteArrToValueRec(reinterpret_cast<const uint8_t *>(rec.constData()), rec.size(), v);
    EXPECT_EQ(v.Value[4], 65520);
    ASSERT_TRUE(dta.GetRecord(12, rec));
    t.ByteArrToValueRec(reinterpret_cast<const uint8_t *>(rec.constData()), rec.size(), v);
    // The top bit of the time sets the marker apart from a measured record; the lower 31 bits
    // still hold its time.
    EXPECT_EQ(v.Time, mdlfix::kMarkerTime | 0x80000000u);

    TKVFileLOG log;
    log.SetPath(fixture(mdlfix::LogFileRel()));
    log.Init(32);
    ASSERT_EQ(log.NumOfRec(), 5);
    TKVFileLOGItem item;
    ASSERT_TRUE(log.GetItem(0, item));
    EXPECT_EQ(LogActionToTextMDL(item.ActionMDL()), QStringLiteral("Recording started"));
    EXPECT_EQ(WordToUserID(item.User()), QStringLiteral("KV"));
    ASSERT_TRUE(log.GetItem(1, item));
    // The caller passes the time as ready text, so a plain T keeps the expected string free of any
    // date format.
    EXPECT_EQ(LogIntervalToStrMDL(uint8_t(item.Action()), item.ActionParam(), QStringLiteral("T")),
              QStringLiteral("Messtakt 3600s ab T"));
    ASSERT_TRUE(log.GetItem(2, item));
    EXPECT_EQ(item.Text(), QStringLiteral("Pegel geprüft"));
    ASSERT_TRUE(log.GetItem(3, item));
    EXPECT_EQ(LogMesTableToStrMDL(item.ActionMDL(), QStringLiteral("T"), item.TextMDL()),
              QStringLiteral("Messtabelle [TAB_A] ab T"));
    EXPECT_EQ(item.ParamMDL2(), 2);
    ASSERT_TRUE(log.GetItem(4, item));
    EXPECT_EQ(LogActionToTextMDL(item.ActionMDL()), RestartText());
}
