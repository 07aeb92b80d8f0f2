/*
 * Runs the Excel export over the fixture recording and checks the XML inside the saved workbook.
 * The engine fills sheets that its caller has already created and named, and RunBatch plays that
 * caller from starting the application to quitting it. Only a run that returns kCnvOK leaves a
 * file at fPathXLS, so the golden checks need a successful RunBatch first.
 */
#include "base/KVFileTools.h"
#include "base/KVLocalization.h"
#include "conversion/KVCnvDecl.h"
#include "conversion/KVCnvXlsKDL.h"
#include "conversion/KVXlsxExcel.h"
#include "device/KVFiles.h"
#include "platform/KVFormat.h"
#include "platform/KVZip.h"
#include "tests/common/TestEnv.h"
#include "tests/conversion/CnvFixture.h"

#include <QDir>
#include <QFile>
#include <gtest/gtest.h>

using limnoro::test::IsolatedHome;
using namespace kvplatform;

namespace {

class CnvXls : public cnvfixture::RecordingTest {
protected:
    void SetUp() override {
        PrepareRecording(QLatin1Char(','));
        KVOptCnvXlsKDL::SetDefaults(engine.fOptions);
        engine.fOptions.Path = out;
        engine.fRootDTA = root;
        engine.fNameDEV = cnvfixture::kDevName;
        engine.SetTarget(&target);
    }
    // What the batch dialog does around the engine.
    int32_t RunBatch() {
        // The sheet count must be set before AddWorkbook, and the sheets must have their names
        // before the engine runs, because it looks for them by name. Without the header the data
        // sheet takes the first place and the second sheet keeps its default name.
        app = CreateExcelApplication();
        app->SetVisible(false);
        app->DisplayAlerts = false;
        app->DefaultSaveFormat = kExcelFormatXlsx;
        app->SheetsInNewWorkbook = 2;
        auto book = app->AddWorkbook();
        if (engine.fOptions.Header) {
            book->Sheets(1).SetName("Info");
            book->Sheets(2).SetName(TKVCnvXlsKDL::DataSheetName());
        } else {
            book->Sheets(1).SetName(TKVCnvXlsKDL::DataSheetName());
        }
        engine.fExcel = app.get();
        const int32_t code = engine.RunToEnd();
        // The target path is known only after the run. Close and Quit follow on failure too; only
        // the saving depends on the code.
        if (code == kCnvOK)
            book->SaveCopyAs(engine.fPathXLS);
        book->Close();
        app->Quit();
        return code;
    }
    // The parts in the package end without a line feed while the expected files have one, so it is
    // added both when writing and when comparing.
    void ExpectPart(const QString &entry, const QString &name) {
        const QByteArray got = TKVZipReader(engine.fPathXLS).Read(entry);
        const QString remake = qEnvironmentVariable("LIMNORO_WRITE_EXPECTED");
        if (!remake.isEmpty()) {
            QFile f(remake + "/" + name);
            ASSERT_TRUE(f.open(QIODevice::WriteOnly));
            f.write(got + "\n");
        }
        EXPECT_EQ(got + "\n", cnvfixture::Expected(name)) << name.toStdString();
    }

    TKVCnvXlsKDL engine;
    // Owns the application that engine.fExcel merely points to. It stays alive after Quit until
    // the fixture ends or a new one is assigned, and a new one has to be handed to the engine
    // again.
    std::unique_ptr<TKVExcelApplication> app;
};

TEST_F(CnvXls, WorkbookGolden) {
    ASSERT_EQ(RunBatch(), kCnvOK);
    EXPECT_EQ(engine.fNameXLS, "DL123401.xlsx");
    EXPECT_EQ(engine.fEY, 8); // five records from row 4
    EXPECT_EQ(engine.PercentOfFile(), 100);
    TKVZipReader r(engine.fPathXLS);
    EXPECT_TRUE(
        r.Read("xl/workbook.xml")
            .contains(R"(<sheet name="Info" sheetId="1" r:id="rId1"/><sheet name="Daten" sheetId="2" r:id="rId2"/>)"));
    ExpectPart("xl/worksheets/sheet1.xml", "excel-info.xml");
    ExpectPart("xl/worksheets/sheet2.xml", "excel-data.xml");
}

TEST_F(CnvXls, DatumWithSectionsTimeColumnAndNoInfoSheetGolden) {
    // RunBatch reads Header to name the sheets, so the options are set before it. With Header off
    // the data is in sheet1.xml instead of sheet2.xml.
    engine.fOptions.Header = false;
    engine.fOptions.WithTime = true;
    engine.fOptions.DateFormat = "dd.mm.yyyy";
    engine.fOptions.PrsMode = 2;
    engine.fOptions.TOCSection = true;
    engine.fOptions.AIMode = 2; // the input is not configured as datum
    engine.fTOCSectionList = &sections;
    ASSERT_EQ(RunBatch(), kCnvOK);
    TKVZipReader r(engine.fPathXLS);
    // nothing on an "Info" sheet: the data sheet is the first one
    EXPECT_TRUE(r.Read("xl/workbook.xml").contains(R"(<sheet name="Daten" sheetId="1" r:id="rId1"/>)"));
    ExpectPart("xl/worksheets/sheet1.xml", "excel-sections.xml");
}

TEST_F(CnvXls, AMissingSheetEndsWithAWriteError) {
    // Bypasses RunBatch so that no sheet gets its expected name. The first run has Header on by
    // default and the second has it off, which shows that the data sheet alone is also required.
    app = CreateExcelApplication();
    app->AddWorkbook(); // one sheet "Sheet1": neither "Info" nor "Daten"
    engine.fExcel = app.get();
    EXPECT_EQ(engine.RunToEnd(), kCnvErrWrite);
    engine.fOptions.Header = false;
    EXPECT_EQ(engine.RunToEnd(), kCnvErrWrite);
}

TEST(CnvXlsColumns, ColumnLetters) {
    const struct {
        int index;
        // The index counts from 0 and the letters have no zero digit: 25 is Z, 26 starts again at
        // AA, and 77 = 2 * 26 + 25 gives BZ.
        const char *letters;
    } cases[] = {{0, "A"}, {25, "Z"}, {26, "AA"}, {51, "AZ"}, {52, "BA"}, {77, "BZ"}};
    for (const auto &c : cases)
        EXPECT_EQ(TKVCnvXlsKDL::GetExcelColumn(c.index), QString(c.letters));
}

} // namespace
