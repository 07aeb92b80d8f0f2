/*
 * Runs the free-format text export over a fixture recording and compares the bytes it writes. The
 * CnvUsr fixture prepares the recording and a fresh engine for each test. A test then gives the
 * engine its data line and header rows, either as element lists or through a format file, and
 * calls RunToEnd. The engine sets the target name and path during the run, so checks on fNameTXT
 * or fPathTXT have to come after it.
 */
#include "base/KVCnvIniFile.h"
#include "base/KVFileTools.h"
#include "base/KVLocalization.h"
#include "conversion/KVCnvDecl.h"
#include "conversion/KVCnvUsrKDL.h"
#include "device/KVFiles.h"
#include "platform/KVFormat.h"
#include "tests/common/TestEnv.h"
#include "tests/conversion/CnvFixture.h"

#include <QDir>
#include <QFile>
#include <gtest/gtest.h>

using limnoro::test::IsolatedHome;

namespace {

using cnvfixture::Elem;
// Alignment 1 with a blank as fill pads on the left up to len: 3.46 with len 8 becomes four blanks
// and "3.46". The alternative text for a missing value is padded the same way, and len 0 adds
// nothing.
TCnvElem Value(int type, int unit, int prec, int len, int sensor = 0, const QString &alt = "n/a") {
    TCnvElem e = Elem(type, {}, alt);
    e.iUnit = unit;
    e.iPrec = prec;
    e.iLen = len;
    e.iAlignment = 1;
    e.sFill = " ";
    e.iSensor = sensor;
    return e;
}
TCnvElem DateElem(int type, const QString &format) {
    TCnvElem e = Elem(type);
    e.sFormat = format;
    return e;
}

class CnvUsr : public cnvfixture::RecordingTest {
protected:
    // The options have to be complete before ApplyOptions hands them on. Overwrite matters because
    // some tests run the engine twice onto the same target file.
    void SetUp() override {
        PrepareRecording(QLatin1Char(','));
        KVOptCnvUsrKDL::SetDefaults(engine.fOptions);
        engine.fOptions.Path = out;
        engine.fOptions.Overwrite = true;
        engine.ApplyOptions();
        engine.fRootDTA = root;
        engine.fNameDEV = cnvfixture::kDevName;
        engine.SetTarget(&target);
    }
    // With LIMNORO_WRITE_EXPECTED set, the bytes just produced are also written to that directory,
    // and the comparison still runs afterwards. A failed ASSERT_TRUE leaves only this helper, not
    // the calling test.
    void ExpectGolden(const QString &name) {
        const QByteArray got = cnvfixture::ReadAll(engine.fPathTXT);
        const QString remake = qEnvironmentVariable("LIMNORO_WRITE_EXPECTED");
        if (!remake.isEmpty()) {
            QFile f(remake + "/" + name);
            ASSERT_TRUE(f.open(QIODevice::WriteOnly));
            f.write(got);
        }
        EXPECT_EQ(got, cnvfixture::Expected(name)) << name.toStdString();
    }

    TKVCnvUsrKDL engine;
};

TEST_F(CnvUsr, HeaderRowsAndDataLineGolden) {
    const TCnvElem sep = Elem(16, ";");
    engine.fListOfRows = {
        {Elem(32, "Messstelle: "), Value(97, 0, 0, 12, 0), Elem(32, " Feld: "), Elem(96)},
        {Elem(32, "Sonde "), Elem(120), Elem(32, " #"), Elem(121), Elem(32, " Sensoren: "), Elem(128)},
        {Elem(32, "ROK "), Value(99, 36, 2, 0), Elem(32, " GOK "), Value(100, 34, 0, 0), Elem(32, " Abstich "),
         Elem(101, "ja", "nein"), Elem(32, " ONE "), Value(102, 0, 3, 0), Elem(32, " TWO "), Value(103, 0, 3, 0)},
        {Elem(32, "Dichte "), Value(104, 0, 1, 0), Elem(32, " Winkel "), Value(105, 0, 2, 0)},
        {DateElem(112, "dd.mm.yyyy hh:nn"), Elem(32, " - "), DateElem(113, "dd.mm.yyyy hh:nn"), Elem(32, " Anzahl "),
         Elem(116)},
        {Value(129, 0, 0, 0, 2), Elem(32, "|"), Value(130, 0, 0, 0, 3), Elem(32, "|"), Value(129, 0, 0, 0, 9, "kein"),
         Elem(32, "|"), Value(131, 0, 0, 0), Elem(32, "|"), Value(134, 0, 0, 0), Elem(32, "|"),
         Value(144, 0, 0, 0, 0, "kein Redox")},
    };
    // The separators are elements of their own, as the engine puts nothing between values by
    // itself. Elements that may find no sensor carry their own alternative, such as "kein pH", so
    // a difference in the golden file points to the element that caused it.
    engine.fListOfListItems = {
        Value(48, 0, 0, 3),
        sep,
        DateElem(49, "dd.mm.yyyy"),
        sep,
        DateElem(50, "hh:nn:ss"),
        sep,
        Value(51, 246, 2, 0),
        sep,
        Value(52, 245, 0, 0),
        sep,
        Value(64, 36, 2, 8),
        sep,
        Value(66, 36, 2, 0),
        sep,
        Value(65, 36, 2, 0),
        sep,
        Value(67, 36, 2, 0),
        sep,
        Value(80, 51, 1, 0),
        sep,
        Value(81, 51, 1, 0),
        sep,
        Value(82, 67, 0, 0),
        sep,
        Value(84, 83, 2, 0, 0, "kein pH"),
        sep,
        Value(88, 0, 2, 0),
        sep,
        Value(89, 0, 2, 0),
        sep,
        Value(93, 0, 2, 0, 0, "kein Abstich"),
        sep,
        Value(86, 0, 2, 0, 0, "kein 0-20"),
        sep,
        Value(64, 36, 2, 0, 1, "kein 2."),
        sep,
        Elem(200, "nichts"),
    };
    engine.fComma = 1;
    engine.fOptions.TOCSection = true;
    engine.fTOCSectionList = &sections;
    ASSERT_EQ(engine.RunToEnd(), kCnvOK);
    EXPECT_EQ(engine.fNameTXT, "DL123401.TXT");
    ExpectGolden("userformat.TXT");
}

TEST_F(CnvUsr, DecimalSeparatorAndTheDocumentedLine) {
    engine.fListOfListItems = {DateElem(49, "dd.mm.yyyy"), Elem(16, ";"), Value(64, 36, 2, 8)};
    // One engine runs twice, so the second result also shows that the first file was replaced.
    // Splitting at the line feed leaves the carriage return on each piece, hence the \r in the
    // expected texts.
    for (int comma : {1, 0}) {
        engine.fComma = comma;
        ASSERT_EQ(engine.RunToEnd(), kCnvOK);
        const QList<QByteArray> lines = cnvfixture::ReadAll(engine.fPathTXT).split('\n');
        EXPECT_EQ(lines.at(1), comma ? "12.03.2024;    3.46\r" : "12.03.2024;    3,46\r");
        EXPECT_EQ(lines.at(2), "12.03.2024;     n/a\r"); // a missing value: the alternative text
    }
}

TEST_F(CnvUsr, FormatFilesAndTargetNames) {
    const QString lfw = home.path("format.LFW");
    TKVCnvIniFile ini;
    // The third argument comes back as fComma after LoadFormat, and the two lists replace the
    // engine's header rows and data line.
    ini.SaveToFile(lfw, "Test", 1, {{Elem(32, "Kopf")}}, {Elem(98), Elem(16, ";"), Value(80, 51, 2, 0)});
    engine.LoadFormat(lfw);
    EXPECT_EQ(engine.fComma, 1);
    engine.fNameOptions = 1;
    ASSERT_EQ(engine.RunToEnd(), kCnvOK);
    EXPECT_EQ(engine.fNameTXT, "BRUNNEN 7.TXT");
    const QList<QByteArray> lines = cnvfixture::ReadAll(engine.fPathTXT).split('\n');
    EXPECT_EQ(lines.at(0), "Kopf\r");
    EXPECT_EQ(lines.at(1), "PUMPVERSUCH;12.40\r");

    // An empty data file still gets the header.
    QFile(RecPathOfFileName(root, ToKDLFileName(cnvfixture::kDevName))).resize(0);
    ASSERT_EQ(engine.RunToEnd(), kCnvOK);
    EXPECT_EQ(cnvfixture::ReadAll(engine.fPathTXT), "Kopf\r\n");

    // A format file that cannot be read, or one without a data line, ends
    // before anything is written.
    const QStringList bad = {home.path("missing.LFW"), home.path("empty.LFW")};
    // Opening for writing is enough to create the file with zero bytes; missing.LFW is never
    // created.
    QFile(bad[1]).open(QIODevice::WriteOnly);
    for (const QString &path : bad) {
        // LoadFormat reports nothing here; the failure shows up in RunToEnd. The engine held a
        // working format before, so the error also proves that a failed load does not leave the
        // old one in use. The earlier runs wrote BRUNNEN 7.TXT, so a PUMPVERSUCH.TXT could only
        // come from these two.
        engine.LoadFormat(path);
        engine.fNameOptions = 0;
        EXPECT_EQ(engine.RunToEnd(), kCnvErrFormatFile) << path.toStdString();
        EXPECT_FALSE(QFile::exists(out + "PUMPVERSUCH.TXT"));
    }
}

TEST_F(CnvUsr, SensorTables) {
    engine.fListOfListItems = {Elem(32, "x")};
    ASSERT_EQ(engine.RunToEnd(), kCnvOK);
    // Index is the sensor's number and Pos its place among the recorded ones, with -1 for none.
    // Sensor 2 is configured but not recorded and takes no place, which is why sensor 4 sits at
    // Pos 3.
    EXPECT_EQ(engine.fSenArr[2].Index, 2);
    EXPECT_EQ(engine.fSenArr[2].Pos, -1); // pH is not recorded
    EXPECT_EQ(engine.fPhvArr[0].Index, 2);
    EXPECT_EQ(engine.fCndArr[0].Pos, 2); // third recorded sensor
    EXPECT_EQ(engine.fAmpArr_420mA[0].Index, 4);
    EXPECT_EQ(engine.fAmpArr_420mA[0].Pos, 3);
    EXPECT_EQ(engine.fAmpArr[0].Index, -1);
    EXPECT_EQ(engine.fSenArr[6].Index, -1);
}

} // namespace
