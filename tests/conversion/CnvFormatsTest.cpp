// AquaInfo and Hydra text over the fixture recording.
#include "base/KVFileTools.h"
#include "base/KVLocalization.h"
#include "conversion/KVCnvAqiKDL.h"
#include "conversion/KVCnvDecl.h"
#include "conversion/KVCnvHpcKDL.h"
#include "device/KVFiles.h"
#include "platform/KVFormat.h"
#include "tests/common/TestEnv.h"
#include "tests/conversion/CnvFixture.h"

#include <QDir>
#include <QFile>
#include <gtest/gtest.h>

using limnoro::test::IsolatedHome;

namespace {

// Runs an engine over the private copy and compares its output byte for byte with a stored file.
class CnvFormats : public cnvfixture::RecordingTest {
protected:
    void SetUp() override {
        // German number settings: both formats fix their own separator.
        PrepareRecording(QLatin1Char(','));
    }
    // A template, so that one body serves both engine types. Callers set the default options and
    // their own changes first; Overwrite is set here, after SetDefaults, so that it holds for the
    // run. The engine gets a pointer to the fixture's target, which outlives the engine local to
    // the test.
    template <typename E> int32_t Run(E &engine) {
        engine.fRootDTA = root;
        engine.fNameDEV = cnvfixture::kDevName;
        engine.fRootTXT = out;
        engine.fOptions.Overwrite = true;
        engine.SetTarget(&target);
        return engine.RunToEnd();
    }
    // With LIMNORO_WRITE_EXPECTED set, the output is also written to that folder. The inner block
    // closes the file before the comparison, so if the folder is the one with the expected files,
    // the new bytes are already there to be read.
    void ExpectGolden(const QString &path, const QString &name) {
        const QByteArray got = cnvfixture::ReadAll(path);
        const QString remake = qEnvironmentVariable("LIMNORO_WRITE_EXPECTED");
        if (!remake.isEmpty()) {
            QFile f(remake + "/" + name);
            ASSERT_TRUE(f.open(QIODevice::WriteOnly));
            f.write(got);
        }
        EXPECT_EQ(got, cnvfixture::Expected(name)) << name.toStdString();
    }
};

TEST_F(CnvFormats, AquaInfoGolden) {
    TKVCnvAqiKDL e;
    KVOptCnvAqiKDL::SetDefaults(e.fOptions);
    ASSERT_EQ(Run(e), kCnvOK);
    EXPECT_EQ(e.fNameTXT, "AI_DL123401.TXT");
    ExpectGolden(e.fPathTXT, "aquainfo.TXT");
}

TEST_F(CnvFormats, AquaInfoSectionsAndRawAnalogGolden) {
    TKVCnvAqiKDL e;
    KVOptCnvAqiKDL::SetDefaults(e.fOptions);
    e.fOptions.TOCSection = true;
    e.fOptions.AIMode = 5;
    // The engine borrows the list that PrepareRecording filled from the log; it must be set before
    // the run.
    e.fTOCSectionList = &sections;
    ASSERT_EQ(Run(e), kCnvOK);
    ExpectGolden(e.fPathTXT, "aquainfo-sections.TXT");
}

TEST_F(CnvFormats, AquaInfoKeepsEmptyFieldsAndClampsThePeriod) {
    TKVCnvAqiKDL e;
    KVOptCnvAqiKDL::SetDefaults(e.fOptions);
    e.fOptions.AIMode = 3; // no value for analog inputs in this mode
    // Asks for a period far wider than the recording. The engine must report the times it really
    // covered: the first record and the last one, 360 s later.
    e.fAll = false;
    e.fFrom = 0;
    e.fTo = kCnvAllTo;
    ASSERT_EQ(Run(e), kCnvOK);
    EXPECT_EQ(e.fFromIs, int32_t(cnvfixture::FirstTime()));
    EXPECT_EQ(e.fToIs, int32_t(cnvfixture::FirstTime() + 360));
    const QList<QByteArray> lines = cnvfixture::ReadAll(e.fPathTXT).split('\n');
    // date;time;level;temperature;conductivity;analog;digital;
    EXPECT_EQ(lines.at(lines.size() - 2), "12.03.2024;10:21:00;-7,60;0,00;1792;;;\r");
}

TEST_F(CnvFormats, AquaInfoNeedsADatum) {
    TKVTarget t;
    ASSERT_TRUE(t.ReadFromFile(DevPathOfFileName(root, cnvfixture::kDevName)));
    // WriteRecording fills WRITE before it saves, so the loaded settings are copied there to keep
    // the channel mask and names in the new file.
    t.WRITE = t.READ;
    // Takes the unit away from the first datum value, which was 33. The change reaches the engine
    // through the device file, since the fixture's own target is not touched.
    t.Sen(0)->READ.CALC.iUnitID[0] = 0;
    t.SaveToFile(DevPathOfFileName(root, cnvfixture::kDevName), 10, false, false);
    TKVCnvAqiKDL e;
    KVOptCnvAqiKDL::SetDefaults(e.fOptions);
    EXPECT_EQ(Run(e), kCnvErrNoDatum);
    // The error must come before any output is left behind; the name is the one a successful run
    // gives.
    EXPECT_FALSE(QFile::exists(out + "AI_DL123401.TXT"));
}

TEST_F(CnvFormats, HydraGolden) {
    TKVCnvHpcKDL e;
    KVOptCnvHpcKDL::SetDefaults(e.fOptions);
    ASSERT_EQ(Run(e), kCnvOK);
    EXPECT_EQ(e.fNameTXT, "DL123401.HYD");
    ExpectGolden(e.fPathTXT, "hydra.HYD");
}

// The only section starts at +150 s, so the records at +0 and +90 s lie outside it and those from
// +180 s on inside, and one file shows both cases.
TEST_F(CnvFormats, HydraDatumOutsideSectionsIsBlankGolden) {
    TKVCnvHpcKDL e;
    KVOptCnvHpcKDL::SetDefaults(e.fOptions);
    e.fOptions.PrsMode = 2;
    e.fOptions.TOCSection = true;
    e.fOptions.AIMode = 5;
    e.fTOCSectionList = &sections;
    ASSERT_EQ(Run(e), kCnvOK);
    ExpectGolden(e.fPathTXT, "hydra-sections.HYD");
}

} // namespace
