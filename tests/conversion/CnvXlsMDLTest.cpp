// The xlsx engine of logger recordings over the fixture recording of
// tests/fixtures/mdl/project.

#include "CnvMDLFixture.h"

#include "base/KVFileTools.h"
#include "base/KVLocalization.h"
#include "conversion/KVCnvDecl.h"
#include "conversion/KVCnvXlsMDL.h"
#include "tests/mdl/MdlFixture.h"

#include <QDir>
#include <QFile>
#include <QProcess>
#include <QStandardPaths>
#include <cmath>
#include <gtest/gtest.h>

using namespace cnvmdl;

namespace {

// Drives the engine step by step on a workbook in memory and counts how its runs end. The counters
// and wb belong to the fixture, so they add up over several runs in one test unless it resets
// them.
class CnvXlsMDL : public RecordingMDLTest {
protected:
    // An engine on the workbook wb with the sheets a caller makes.
    void PrepareXls(TKVCnvXlsMDL &cnv, bool header) {
        // A test changes single fields of cnv after this call, since it overwrites the options,
        // the workbook pointer and the callbacks. "Info" is requested before the data sheet so
        // that it becomes the first sheet.
        Prepare(cnv);
        KVOptCnvXlsMDL::SetDefaults(cnv.fOptions);
        cnv.fOptions.Path = out;
        cnv.fOptions.Header = header;
        cnv.fOverwrite = true;
        if (header)
            wb.GetSheet("Info");
        wb.GetSheet(TKVCnvXlsMDL::DataSheetName());
        cnv.fExcel = &wb;
        cnv.OnActionOK = [this](TKVAction *, int, int) { ++oks; };
        cnv.OnActionError = [this](TKVAction *, int, int) { ++errors; };
        cnv.OnActionCancel = [this](TKVAction *, int, int) { ++cancels; };
    }
    // Steps until the end; the number of steps.
    int Run(TKVCnvXlsMDL &cnv) {
        // The count starts at 1 to include the last Step, the one that returns false: two steps
        // that return true and one that returns false make 3.
        cnv.Start();
        int steps = 1;
        while (cnv.Step())
            ++steps;
        return steps;
    }
    QString Cell(const char *sheet, int row, int col) {
        const TKVXlsxSheet *s = wb.FindSheet(sheet);
        const TKVXlsxCell *c = s ? s->Cells().Find(row, col) : nullptr;
        return c ? c->Value().toString() : QString("<none>");
    }

    TKVXlsxWorkbook wb;
    int oks = 0, errors = 0, cancels = 0;
};

TEST_F(CnvXlsMDL, GoldenPackageParts) {
    struct Case {
        const char *name;
        bool header;
        int32_t from, to;
    };
    const uint32_t s = mdlfix::kStart, h = mdlfix::kInterval;
    const std::vector<Case> cases = {
        {"xls_info_all", true, 0, kCnvAllTo},
        {"xls_data_all", false, 0, kCnvAllTo},
        {"xls_info_period", true, int32_t(s + 5 * h), int32_t(s + 14 * h)},
        {"xls_info_empty_period", true, int32_t(s + 5 * h + 60), int32_t(s + 5 * h + 120)},
    };
    for (const Case &c : cases) {
        SCOPED_TRACE(c.name);
        // Rebuilds the workbook in place so that each case starts without sheets. Otherwise the
        // "Info" sheet of the first case would still be there in the data-only case and the sheet
        // count would be wrong. This has to happen before PrepareXls, which adds the sheets.
        wb.~TKVXlsxWorkbook();
        new (&wb) TKVXlsxWorkbook();
        TKVCnvXlsMDL cnv;
        PrepareXls(cnv, c.header);
        cnv.fFrom = c.from;
        cnv.fTo = c.to;
        // True only for the two cases without limits; the period cases rely on fFrom and fTo.
        cnv.fAll = c.from == 0 && c.to == kCnvAllTo;
        Run(cnv);
        ASSERT_EQ(cnv.fStatus, kCnvOK);
        EXPECT_EQ(cnv.fPathXLS, out + "DM123005.xlsx");
        ASSERT_EQ(wb.SheetCount(), c.header ? 2 : 1);
        const QString base = QString(c.name) + "_";
        // The parts are generated straight from memory, so this test needs no saved file and no
        // unpacking.
        ExpectGolden(TKVXlsxWorkbook::ContentTypesXml(wb.SheetCount()), base + "content_types.xml");
        ExpectGolden(wb.WorkbookXml(), base + "workbook.xml");
        for (int i = 0; i < wb.SheetCount(); ++i)
            ExpectGolden(TKVXlsxWorkbook::SheetXml(*wb.Sheet(i)), base + QString("sheet%1.xml").arg(i + 1));
        // the first data row is row 4 with or without the info sheet
        EXPECT_EQ(Cell("Daten", 1, 1), "Datum");
        // Only a run over the whole recording has a known first record in row 4; the empty period
        // has no data row at all.
        if (c.from == 0) {
            EXPECT_EQ(Cell("Daten", 4, 1), "01.06.98");
        }
    }
    // One success for each of the four cases: a period without records also ends as OK.
    EXPECT_EQ(oks, 4);
}

TEST_F(CnvXlsMDL, CellsOfTheFixture) {
    TKVCnvXlsMDL cnv;
    PrepareXls(cnv, true);
    Run(cnv);
    ASSERT_EQ(cnv.fStatus, kCnvOK);
    // info sheet: texts only, the columns listed by their letters
    EXPECT_EQ(Cell("Info", 4, 2), "MDL00 #291");
    EXPECT_EQ(Cell("Info", 5, 2), "27");
    EXPECT_EQ(Cell("Info", 6, 2), "01.06.1998, 00:00:00");
    // The column list starts in row 11 with A and goes down one row per column, so row 13
    // describes column C and row 22 column L (11 + 11). Column C is the pump input whose state
    // "an" is checked below in column 3 of the data sheet.
    EXPECT_EQ(Cell("Info", 11, 1), "A");
    EXPECT_EQ(Cell("Info", 13, 2), "DIGITAL-IN [1] = Pumpe [aus/an]");
    EXPECT_EQ(Cell("Info", 22, 1), "L");
    EXPECT_TRUE(wb.FindSheet("Info")->Cells().Find(1, 2)->Bold);
    // data sheet: date and time as texts, numbers at full precision, a
    // missing value "ERR" whatever ErrText says, a marker record skipped
    const TKVXlsxCells &d = wb.FindSheet("Daten")->Cells();
    EXPECT_FALSE(d.Find(4, 1)->IsNumber());
    EXPECT_EQ(Cell("Daten", 5, 2), "00:00:00");
    EXPECT_EQ(Cell("Daten", 6, 3), "an");
    const TKVXlsxCell *flow = d.Find(6, 5);
    ASSERT_TRUE(flow->IsNumber());
    EXPECT_NEAR(flow->Number(), 1.875, 1e-12);
    EXPECT_NE(flow->Number(), 1.88); // not rounded to the column's decimals
    // Data starts in row 4 and one more row comes before the record with index 0, so record n is
    // found in row 4 + 1 + n.
    EXPECT_EQ(Cell("Daten", 4 + 1 + mdlfix::kBrokenLoopRecord, 5), "ERR");
    EXPECT_EQ(Cell("Daten", 4 + 1 + mdlfix::kMissingRecord, 7), "ERR");
    // Three heading rows and 26 records end at row 29. fEY is the last row written, not the next
    // free one.
    EXPECT_EQ(d.MaxRow(), 3 + 26);
    EXPECT_EQ(cnv.fEY, 3 + 26);
    for (int32_t row = 1; row <= d.MaxRow(); ++row)
        for (int32_t col = 1; col <= 32; ++col)
            if (const TKVXlsxCell *c = d.Find(row, col)) {
                EXPECT_FALSE(c->Bold) << row;
            }
}

TEST_F(CnvXlsMDL, StepsBlockByBlockAndStops) {
    // 400 records: three blocks of at most 186, each on its own tick
    const QString dat = RecPathOfFileName(root, ToMDLFileName(DevName()));
    QByteArray records;
    for (int i = 0; i < 400; ++i) {
        // Takes a valid record as the pattern and replaces only its first four bytes, the time,
        // lowest byte first. The records are 60 seconds apart.
        QByteArray r = mdlfix::DataRecords()[1];
        const uint32_t t = mdlfix::kStart + uint32_t(i) * 60;
        for (int b = 0; b < 4; ++b)
            r[b] = char((t >> (8 * b)) & 0xFF);
        records += r;
    }
    QFile f(dat);
    ASSERT_TRUE(f.open(QIODevice::WriteOnly | QIODevice::Truncate));
    f.write(records);
    // Closing writes out what is still buffered, so the engine sees all 400 records.
    f.close();
    {
        TKVCnvXlsMDL cnv;
        PrepareXls(cnv, false);
        std::vector<int32_t> rows;
        cnv.Start();
        // Notes the last row after each step that leaves the engine in action 4. The first entry
        // is 3, before any block is read, then come 189 and 375. The last block holds the
        // remaining 28 records and ends at 403, but it also ends action 4 and so adds no entry.
        while (cnv.Step())
            if (cnv.Action == 4)
                rows.push_back(cnv.fEY);
        EXPECT_EQ(cnv.fStatus, kCnvOK);
        EXPECT_EQ(rows, (std::vector<int32_t>{3, 3 + 186, 3 + 372}));
        EXPECT_EQ(cnv.fEY, 403);
        EXPECT_EQ(oks, 1);
    }
    {
        // a stop after the first block ends the run with OnActionCancel
        TKVXlsxWorkbook other;
        TKVCnvXlsMDL cnv;
        PrepareXls(cnv, false);
        // wb already holds the rows of the first run, so this one gets an empty workbook. It
        // reaches the data rows although nobody made a sheet in it beforehand.
        cnv.fExcel = &other;
        cnv.Start();
        // The first block takes fEY from 3 to 189, which ends the loop with two blocks still
        // unread.
        while (cnv.Step() && cnv.fEY < 100) {}
        cnv.Cancel();
        EXPECT_FALSE(cnv.Step());
        EXPECT_EQ(cancels, 1);
        // Still the 1 from the run before: a cancelled run does not count as a success, and the
        // rows it wrote stay in the sheet.
        EXPECT_EQ(oks, 1);
        EXPECT_EQ(cnv.fEY, 3 + 186);
    }
}

TEST_F(CnvXlsMDL, FailuresNeverEndOK) {
    struct Case {
        const char *name;
        std::function<void(TKVCnvXlsMDL &, const QString &dat)> setup;
        int32_t code;
    };
    // The fixture fills the sheet down to row 29, so a limit of 20 rows is sure to be exceeded.
    const std::vector<Case> cases = {
        {"no workbook", [](TKVCnvXlsMDL &c, const QString &) { c.fExcel = nullptr; }, kCnvErrWrite},
        {"no data file", [](TKVCnvXlsMDL &, const QString &dat) { QFile::remove(dat); }, kCnvErrNoDataFile},
        {"empty data file", [](TKVCnvXlsMDL &, const QString &dat) { QFile(dat).resize(0); }, kCnvErrDataEmpty},
        {"more rows than a sheet holds", [](TKVCnvXlsMDL &c, const QString &) { c.fMaxRows = 20; }, kCnvErrSheetRows},
    };
    int run = 0;
    for (const Case &c : cases) {
        SCOPED_TRACE(c.name);
        // Each case works on its own copy of the project because some setups delete or empty the
        // data file. The root must change before PrepareXls so that the engine is prepared for the
        // new copy.
        root = home.path(QString("data%1/").arg(++run));
        CopyProject(root);
        oks = errors = 0;
        TKVXlsxWorkbook book;
        TKVCnvXlsMDL cnv;
        PrepareXls(cnv, true);
        cnv.fExcel = &book;
        // Runs last so that it can undo what was prepared, such as setting fExcel back to null.
        c.setup(cnv, RecPathOfFileName(root, ToMDLFileName(DevName())));
        Run(cnv);
        EXPECT_EQ(cnv.fStatus, c.code);
        // Comparing both counters at once shows that a failure is reported exactly once and never
        // together with a success.
        EXPECT_EQ(std::pair(oks, errors), std::pair(0, 1));
    }
    // the row limit has a text of its own in both languages
    CachedLanguage = kLangEnglish;
    EXPECT_TRUE(KVCnvDecl::CnvErrorToStr(kCnvErrSheetRows).contains("1048576"));
    // The language is a global setting, so the English text is kept before switching. The text
    // names the row limit of the xlsx format, not the fMaxRows of the run.
    const QString english = KVCnvDecl::CnvErrorToStr(kCnvErrSheetRows);
    CachedLanguage = kLangGerman;
    EXPECT_NE(KVCnvDecl::CnvErrorToStr(kCnvErrSheetRows), english);
}

// The run keeps the data file it opened: one deleted while the blocks are
// read is read to its end, every row of it in the sheet.
TEST_F(CnvXlsMDL, DataFileVanishingMidRunIsReadToTheEnd) {
    const QString dat = RecPathOfFileName(root, ToMDLFileName(DevName()));
    QByteArray records = ReadFile(dat);
    constexpr int kRowsPerCopy = 26; // the fixture's records but its marker record
    int copies = 1;
    // Doubling makes the recording long enough for several blocks. Each copy brings its own marker
    // record, which gives no row, so 16 copies would end at row 3 + 16 * 26 = 419.
    while (records.size() < 22 * 400) {
        records += records;
        copies *= 2;
    }
    QFile f(dat);
    ASSERT_TRUE(f.open(QIODevice::WriteOnly | QIODevice::Truncate));
    f.write(records);
    f.close();
    TKVCnvXlsMDL cnv;
    PrepareXls(cnv, false);
    cnv.Start();
    // Stops as soon as the engine reaches the data blocks. After one more step the file is open
    // and partly read, which is the moment to delete it; on Unix-like systems an open file stays
    // readable after that.
    while (cnv.Step() && cnv.Action != 4) {}
    ASSERT_TRUE(cnv.Step()); // one block
    ASSERT_TRUE(QFile::remove(dat));
    while (cnv.Step()) {}
    EXPECT_EQ(cnv.fStatus, 0);
    EXPECT_EQ(errors, 0);
    EXPECT_EQ(oks, 1);
    EXPECT_EQ(cnv.fEY, 3 + copies * kRowsPerCopy);
}

TEST_F(CnvXlsMDL, ColumnLettersAndOddAliases) {
    const std::vector<std::pair<int32_t, const char *>> letters = {
        {0, "A"}, {25, "Z"}, {26, "AA"}, {79, "CB"}, {701, "ZZ"}};
    for (const auto &[i, l] : letters)
        EXPECT_EQ(TKVCnvXlsMDL::GetExcelColumn(i), l) << i;

    // an alias with a control character and a channel whose value chain
    // gives no finite number still give a workbook that saves and reads
    mdlfix::FillLogger(target);
    // XML 1.0 does not allow the character U+0001, so the heading must show a blank in its place.
    target.AI[1].READ.sAlias = QString("Dru") + QChar(1) + "ck";
    target.AI[2].READ.dRangeMax = std::numeric_limits<double>::infinity();
    // The changed logger has to be in the project before the engine is prepared and run.
    ASSERT_TRUE(target.SaveToFile(DevPathOfFileName(root, DevName())));
    TKVCnvXlsMDL cnv;
    PrepareXls(cnv, true);
    Run(cnv);
    ASSERT_EQ(cnv.fStatus, kCnvOK);
    EXPECT_EQ(Cell("Daten", 2, 6), "Dru ck");
    for (int row = 4; row <= wb.FindSheet("Daten")->Cells().MaxRow(); ++row) {
        const TKVXlsxCell *c = wb.FindSheet("Daten")->Cells().Find(row, 7);
        ASSERT_NE(c, nullptr);
        // Column 7 belongs to the channel with the infinite range. A cell is required in each row,
        // but it may hold text; only a number has to be finite.
        if (c->IsNumber()) {
            EXPECT_TRUE(std::isfinite(c->Number()));
        }
    }
    wb.SaveToFile(cnv.fPathXLS);
    EXPECT_TRUE(QFile::exists(cnv.fPathXLS));
}

// The saved workbook as LibreOffice reads it (skipped without it).
TEST_F(CnvXlsMDL, OpensInLibreOffice) {
    QString office = QStandardPaths::findExecutable("libreoffice");
    if (office.isEmpty())
        office = QStandardPaths::findExecutable("soffice");
    if (office.isEmpty())
        GTEST_SKIP() << "LibreOffice is not installed";
    TKVCnvXlsMDL cnv;
    PrepareXls(cnv, true);
    Run(cnv);
    ASSERT_EQ(cnv.fStatus, kCnvOK);
    // an existing target stays until the complete workbook replaces it
    QFile old(cnv.fPathXLS);
    // If the save failed to replace this file, the conversion below would read "old" instead of
    // the workbook.
    ASSERT_TRUE(old.open(QIODevice::WriteOnly));
    old.write("old");
    old.close();
    wb.SaveToFile(cnv.fPathXLS);
    QProcess p;
    // The separate profile directory keeps the run apart from the user's own LibreOffice settings
    // and from an instance already running. The final -1 of the filter options exports every sheet
    // to a file of its own, named after workbook and sheet.
    p.start(office, {"--headless", "-env:UserInstallation=file://" + home.path("lo"), "--convert-to",
                     "csv:Text - txt - csv (StarCalc):44,34,76,1,,0,false,true,false,false,false,-1", "--outdir",
                     home.path("csv"), cnv.fPathXLS});
    ASSERT_TRUE(p.waitForFinished(180000));
    const QByteArray data = ReadFile(home.path("csv/DM123005-Daten.csv"));
    const QByteArray info = ReadFile(home.path("csv/DM123005-Info.csv"));
    EXPECT_TRUE(info.startsWith("Aufzeichnung,")) << info.toStdString();
    const QList<QByteArray> lines = data.split('\n');
    // Line n of the csv is row n + 1 of the sheet, so lines[4] is row 5, the second data row.
    ASSERT_GE(lines.size(), 5) << data.toStdString();
    EXPECT_TRUE(lines[0].startsWith("Datum,Uhrzeit,DIGITAL-IN [1],")) << lines[0].toStdString();
    EXPECT_TRUE(lines[4].startsWith("01.12.26,00:00:00,aus,zu,0,5,12,-7.5,")) << lines[4].toStdString();
}

} // namespace
