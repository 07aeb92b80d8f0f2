/*
 * Converts the fixture recording to text with three sets of options and compares the files byte
 * for byte with stored ones. SetUp loads the default options before each test, and a test changes
 * only what it needs before RunToEnd. The comparison reads the path that the engine reports, so it
 * has to follow a finished run.
 */
#include "base/KVFileTools.h"
#include "base/KVLocalization.h"
#include "conversion/KVCnvDecl.h"
#include "conversion/KVCnvTxtKDL.h"
#include "device/KVFiles.h"
#include "platform/KVFormat.h"
#include "tests/common/TestEnv.h"
#include "tests/conversion/CnvFixture.h"

#include <QDir>
#include <QFile>
#include <gtest/gtest.h>

using limnoro::test::IsolatedHome;

namespace {

// German texts, "." as decimal separator: what the expected files hold.
class CnvTxt : public cnvfixture::RecordingTest {
protected:
    void SetUp() override {
        PrepareRecording(QLatin1Char('.'));
        KVOptCnvTxtKDL::SetDefaults(engine.fOptions);
        engine.fOptions.Path = out;
        engine.fRootDTA = root;
        engine.fNameDEV = cnvfixture::kDevName;
        engine.fRootTXT = out;
        engine.fNameExt = "TXT";
        engine.SetTarget(&target);
    }

    // The output, or writes it as the expected file when asked to.
    void ExpectGolden(const QString &name) {
        const QByteArray got = cnvfixture::ReadAll(engine.fPathTXT);
        // With the variable set, the output is first saved under the expected name in that folder,
        // and the comparison still follows.
        const QString remake = qEnvironmentVariable("LIMNORO_WRITE_EXPECTED");
        if (!remake.isEmpty()) {
            QFile f(remake + "/" + name);
            ASSERT_TRUE(f.open(QIODevice::WriteOnly));
            f.write(got);
        }
        EXPECT_EQ(got, cnvfixture::Expected(name)) << name.toStdString();
    }

    TKVCnvTxtKDL engine;
};

TEST_F(CnvTxt, DefaultsGolden) {
    ASSERT_EQ(engine.RunToEnd(), kCnvOK);
    EXPECT_EQ(engine.fNameTXT, "DL123401.TXT");
    EXPECT_EQ(engine.fNumOfRec, 6);
    EXPECT_EQ(engine.fIndexTXT, 5); // the marker record is not converted
    ExpectGolden("text-defaults.TXT");
}

TEST_F(CnvTxt, AllColumnsSectionsAndSeparatorGolden) {
    auto &o = engine.fOptions;
    // All optional columns are switched on together so that their order and separators show in one
    // file; 59 is the semicolon.
    o.WithIndex = o.WithTOffs = o.WithTDiff = true;
    o.TOffsUnit = 246; // minutes
    o.TOffsPrec = 2;
    o.SepChar = 59;
    o.FillChar = 0;
    o.PrsMode = 2;
    o.TOCSection = true;
    o.AIMode = 1;
    o.AlignIndex = 1;
    o.Footer = "#Ende";
    engine.fTOCSectionList = &sections;
    ASSERT_EQ(engine.RunToEnd(), kCnvOK);
    ExpectGolden("text-sections.TXT");
}

TEST_F(CnvTxt, RightAlignedFilledColumnsAndModesWithoutValue) {
    auto &o = engine.fOptions;
    o.Header = false;
    // The two text lines are options apart from Header, so they are cleared as well to leave a
    // bare table.
    o.HeaderTop.clear();
    o.HeaderBtn.clear();
    o.AlignIndex = 1;
    o.FillChar = '0';
    o.PrsMode = 1; // not a mode of the table: an empty column
    o.AIMode = 3;
    o.WithTime = false;
    ASSERT_EQ(engine.RunToEnd(), kCnvOK);
    ExpectGolden("text-plain.TXT");
}

} // namespace
