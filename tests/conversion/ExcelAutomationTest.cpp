/*
 * Drives the Excel object model as a conversion does: an application object hands out workbooks,
 * these hand out sheets and ranges, and cell writes go through them. Results are checked where
 * they land, by unzipping the saved .xlsx and comparing the sheet XML with exact strings or cell
 * by cell. One group covers the calls that must throw TKVExcelError, among them those on rows
 * already written out and on closed workbooks. The last test runs the real conversion engine over
 * a million made-up records and lets LibreOffice export the result, so a second program confirms
 * the file. Each test that touches files works in its own IsolatedHome.
 */
#include "base/KVFileTools.h"
#include "base/KVLocalization.h"
#include "base/KVTime.h"
#include "conversion/KVCnvDecl.h"
#include "conversion/KVCnvXlsKDL.h"
#include "conversion/KVOptCnvXlsKDL.h"
#include "conversion/KVXlsxExcel.h"
#include "device/KVTarget.h"
#include "platform/KVFormat.h"
#include "platform/KVZip.h"
#include "tests/common/TestEnv.h"

#include <QDir>
#include <QFile>
#include <QFileInfo>
#include <QProcess>
#include <QStandardPaths>
#include <gtest/gtest.h>

#include <cstring>

using namespace kvplatform;
using limnoro::test::IsolatedHome;

namespace {

// Runs a hidden batch conversion from start to end: two sheets, bold by selection, cells by
// absolute and relative address, a saved copy, then the XML of both sheets. The callback must stay
// silent throughout, since the application is never shown.
TEST(ExcelAutomation, BatchFlowWritesTheWorkbook) {
    IsolatedHome home;
    auto app = CreateExcelApplication();
    QStringList opened;
    app->OnOpenDocument = [&](const QString &p) { opened << p; };
    app->SetVisible(false);
    app->DisplayAlerts = false;
    app->DefaultSaveFormat = kExcelFormatXlsx;
    // Must be set before AddWorkbook, which takes the number of sheets from it.
    app->SheetsInNewWorkbook = 2;
    auto book = app->AddWorkbook();
    ASSERT_EQ(book->SheetCount(), 2);
    EXPECT_EQ(book->Sheets(2).Name(), "Sheet2");
    book->Sheets(1).SetName("Info");
    book->Sheets(2).SetName("Daten");

    // The sheet is called "Info" by now, so this also shows that lookup by name ignores letter
    // case. The selection made here is what SelectionFont acts on in the next line.
    app->Sheets("info").Range("A1:B1").Select();
    app->SelectionFont().SetBold(true);
    TKVExcelSheet info = app->Sheets("Info");
    info.Cells(1, 1).SetValue(QString("Aufzeichnung"));
    info.Cells(5, 2).SetValue(QString("1000")); // a count written as text stays text
    TKVExcelSheet data = app->Sheets("Daten");
    TKVExcelRange cells = data.Range("A1");
    // Item counts from 1 relative to the range's first cell: from A1, (4, 2) is row 1+4-1 = 4 and
    // column 1+2-1 = 2, so B4. The absolute address (4, 2) reads the same cell back below.
    cells.Item(4, 2).SetValue(12.5);
    // A string starting with "=" has to stay text; the XML check expects an inline string here and
    // no formula.
    data.Cells(4, 1).SetValue(QString("=1+1"));
    EXPECT_TRUE(info.Cells(1, 2).Bold());
    EXPECT_FALSE(info.Cells(2, 1).Bold());
    EXPECT_EQ(data.Cells(4, 2).Value().toDouble(), 12.5);

    const QString path = home.path("batch.xlsx");
    book->SaveCopyAs(path);
    EXPECT_TRUE(book->FullName().isEmpty()); // a copy does not rename the workbook
    book->Close();
    app->Quit();
    EXPECT_TRUE(opened.isEmpty());

    // The file is opened only after Close and Quit, so it must be complete without the objects
    // that wrote it.
    TKVZipReader r(path);
    const QByteArray s1 = r.Read("xl/worksheets/sheet1.xml");
    const QByteArray s2 = r.Read("xl/worksheets/sheet2.xml");
    EXPECT_TRUE(
        r.Read("xl/workbook.xml")
            .contains(R"(<sheet name="Info" sheetId="1" r:id="rId1"/><sheet name="Daten" sheetId="2" r:id="rId2"/>)"));
    // B1 is bold too but has no value, and the row closes right after A1: a cell with formatting
    // alone is not written.
    EXPECT_TRUE(s1.contains(
        R"(<row r="1"><c r="A1" t="inlineStr" s="1"><is><t xml:space="preserve">Aufzeichnung</t></is></c></row>)"));
    EXPECT_TRUE(s1.contains(R"(<c r="B5" t="inlineStr"><is><t xml:space="preserve">1000</t></is></c>)"));
    // B4 was set before A4, yet A4 comes first: cells are written in column order, whatever the
    // order of the calls.
    EXPECT_TRUE(s2.contains(
        R"(<row r="4"><c r="A4" t="inlineStr"><is><t xml:space="preserve">=1+1</t></is></c><c r="B4"><v>12.5</v></c></row>)"));
}

// Misuse has to surface as TKVExcelError, not as a silent no-op or a crash. The order matters: the
// first check needs an application without a workbook, the last one an application that has quit.
TEST(ExcelAutomation, FailingCallsThrow) {
    IsolatedHome home;
    auto app = CreateExcelApplication();
    EXPECT_THROW(app->Sheets(1), TKVExcelError); // no workbook yet
    auto book = app->AddWorkbook();
    EXPECT_EQ(book->SheetCount(), 1);
    EXPECT_THROW(app->Sheets("Daten"), TKVExcelError);
    EXPECT_THROW(app->Sheets(2), TKVExcelError);
    // The workbook is there, but nothing has been selected in it yet.
    EXPECT_THROW(app->SelectionFont(), TKVExcelError);
    EXPECT_THROW(book->Sheets(1).Range("1A"), TKVExcelError);
    // Rows and columns count from 1, so row 0 is out of range.
    EXPECT_THROW(book->Sheets(1).Cells(0, 1), TKVExcelError);
    book->Sheets(1).SetName("Daten");
    app->AddWorkbook(); // the newest is the active one
    // The first workbook does have a sheet "Daten", but application-level lookup searches the
    // active workbook only.
    EXPECT_THROW(app->Sheets("Daten"), TKVExcelError);
    EXPECT_THROW(book->SaveAs(home.path("x.xls"), 56), TKVExcelError);
    // Saving does not create missing folders.
    EXPECT_THROW(book->SaveAs(home.path("no/folder/x.xlsx")), TKVExcelError);

    // A sheet handle may outlive its workbook's Close; from then on both reading and writing
    // through it must throw.
    TKVExcelSheet kept = book->Sheets(1);
    book->Close();
    EXPECT_THROW(kept.Cells(1, 1).SetValue(1.0), TKVExcelError);
    EXPECT_THROW(kept.Name(), TKVExcelError);
    app->Quit();
    EXPECT_THROW(app->AddWorkbook(), TKVExcelError);
}

// Showing and saving may come in either order. The document is opened once, by whichever of the
// two calls completes the pair: SetVisible in the first block, SaveAs in the second.
TEST(ExcelAutomation, ShowingOpensTheSavedWorkbook) {
    IsolatedHome home;
    QStringList opened;
    {
        auto app = CreateExcelApplication();
        app->OnOpenDocument = [&](const QString &p) { opened << p; };
        auto book = app->AddWorkbook();
        book->SaveAs(home.path("a.xlsx"));
        EXPECT_TRUE(book->Saved());
        app->SetVisible(true);
        EXPECT_EQ(opened, QStringList{home.path("a.xlsx")});
    }
    // The list outlives the first application, so its entry must go before the second block
    // counts.
    opened.clear();
    {
        auto app = CreateExcelApplication();
        app->OnOpenDocument = [&](const QString &p) { opened << p; };
        auto book = app->AddWorkbook();
        app->SetVisible(true); // nothing to show before the first save
        EXPECT_TRUE(opened.isEmpty());
        book->Sheets(1).Cells(1, 1).SetValue(1.0);
        EXPECT_FALSE(book->Saved());
        book->SaveAs(home.path("b.xlsx"));
        EXPECT_EQ(opened, QStringList{home.path("b.xlsx")});
    }
}

// Parsed corners come back ordered, top left before bottom right, whichever way they are written:
// "AA10:C2" gives rows 2 to 10 and columns 3 to 27, as AA is 1*26+1. The last valid column is XFD,
// 24*676+6*26+4 = 16384, so XFE is refused.
TEST(ExcelAutomation, Addresses) {
    const struct {
        const char *text;
        bool ok;
        int r1, c1, r2, c2;
    } cases[] = {
        {"A1", true, 1, 1, 1, 1},
        {"a1:b1", true, 1, 1, 1, 2},
        {"$B$3", true, 3, 2, 3, 2},
        {"AA10:C2", true, 2, 3, 10, 27},
        {"XFD1048576", true, 1048576, 16384, 1048576, 16384},
        {"XFE1", false, 0, 0, 0, 0},
        {"A0", false, 0, 0, 0, 0},
        {"A", false, 0, 0, 0, 0},
        {"1", false, 0, 0, 0, 0},
        {"A1:", false, 0, 0, 0, 0},
        {"A1B", false, 0, 0, 0, 0},
        {"", false, 0, 0, 0, 0},
    };
    for (const auto &c : cases) {
        int r1 = 0, c1 = 0, r2 = 0, c2 = 0;
        EXPECT_EQ(ParseExcelAddress(c.text, r1, c1, r2, c2), c.ok) << c.text;
        // After a failed parse the four outputs are not checked, so callers should not rely on
        // them.
        if (c.ok) {
            EXPECT_EQ(std::tuple(r1, c1, r2, c2), std::tuple(c.r1, c.c1, c.r2, c.c2)) << c.text;
        }
    }
}

// Rows written out by the workbook writer are gone from the object model:
// reading or changing them fails like a failing automation call, with the
// writer's text.
TEST(ExcelAutomation, RowsWrittenOutCannotBeReadOrChanged) {
    IsolatedHome home;
    auto app = CreateExcelApplication();
    auto book = app->AddWorkbook();
    TKVExcelSheet data = book->Sheets(1);
    // Enough rows for the writer to have put the first ones out, while row 200 can still be read
    // below.
    for (int r = 1; r <= 200; ++r)
        data.Cells(r, 1).SetValue(double(r));
    EXPECT_EQ(data.Cells(200, 1).Value().toDouble(), 200.0);
    // Each way of reaching a cell is tried on rows 1 to 3: reading, writing a cell that was never
    // filled, formatting a range and asking for a format.
    const std::function<void()> touches[] = {
        [&] { data.Cells(1, 1).Value(); },
        [&] { data.Cells(2, 2).SetValue(1.0); },
        [&] { data.Range("A1:B1").SetBold(true); },
        [&] { data.Cells(3, 1).Bold(); },
    };
    // Caught by hand, as EXPECT_THROW would not let the message be checked.
    for (const auto &touch : touches) {
        try {
            touch();
            ADD_FAILURE() << "a written row was reached";
        } catch (const TKVExcelError &e) {
            EXPECT_TRUE(e.Message.contains("has been written to the workbook already")) << e.what();
        }
    }
    // Row 1048576 is the last one, so an offset to the row after it leaves the sheet.
    EXPECT_THROW(data.Range("A1048576").Item(2, 1), TKVExcelError);
    book->SaveAs(home.path("rows.xlsx"));
    // Rows written out early and rows still held at saving must both reach the file, each once.
    EXPECT_EQ(TKVZipReader(home.path("rows.xlsx")).Read("xl/worksheets/sheet1.xml").count("<row "), 200);
}

// One row of a sheet as the spreadsheet program exports it to CSV: the
// cells' texts, numbers as numbers.
struct SheetRow {
    // The sheet's own row number, counted from 1. It is not the index in the vector, since rows
    // absent from the XML leave gaps.
    int row = 0;
    QStringList cells;
};

// The rows of a sheet part, each cell's text or number, in column order
// (the writer's cells carry no comma or quote here).
std::vector<SheetRow> RowsOfPart(const QByteArray &x, int columns) {
    std::vector<SheetRow> rows;
    qsizetype at = 0;
    // A plain text scan instead of an XML parser. It relies on the writer's exact spelling: 8 is
    // the length of the row tag up to the number, and likewise 6 and 10 for the cell and text
    // marks below.
    while ((at = x.indexOf("<row r=\"", at)) >= 0) {
        SheetRow r;
        r.row = x.mid(at + 8, x.indexOf('"', at + 8) - at - 8).toInt();
        // Cells missing from the XML stay empty strings, which is what an empty CSV field is
        // compared with.
        r.cells = QStringList(columns, QString());
        const qsizetype end = x.indexOf("</row>", at);
        qsizetype c = at;
        // The search may run on into the next row, hence the bound at this row's end.
        while ((c = x.indexOf("<c r=\"", c)) >= 0 && c < end) {
            int col = 0;
            qsizetype k = c + 6;
            // Column letters are base 26 with A as 1, so "B4" gives 2 and lands in cells[1]. The
            // caller's column count must cover every column in the part.
            while (x[k] >= 'A' && x[k] <= 'Z')
                col = col * 26 + (x[k++] - 'A' + 1);
            const qsizetype close = x.indexOf("</c>", c);
            // Both searches may hit a later cell, so a hit counts only before this cell's closing
            // tag.
            const qsizetype v = x.indexOf("<v>", c), t = x.indexOf("preserve\">", c);
            if (v >= 0 && v < close)
                r.cells[col - 1] = QString::fromUtf8(x.mid(v + 3, x.indexOf("</v>", v) - v - 3));
            else if (t >= 0 && t < close)
                r.cells[col - 1] = QString::fromUtf8(x.mid(t + 10, x.indexOf("</t>", t) - t - 10));
            c = close;
        }
        rows.push_back(r);
        at = end;
    }
    return rows;
}

// A year and more of one-minute records converted by the Excel engine opens
// in LibreOffice with every row and every value. Skipped where LibreOffice
// is not installed.
TEST(ExcelAutomation, AMillionRecordWorkbookOpensInLibreOfficeWithEveryRowAndValue) {
    QString office = QStandardPaths::findExecutable("libreoffice");
    if (office.isEmpty())
        office = QStandardPaths::findExecutable("soffice");
    if (office.isEmpty())
        GTEST_SKIP() << "LibreOffice is not installed";
    constexpr int kRecords = 1000000;
    constexpr int kChannels = 8;
    // A record is a 4-byte time followed by 2 bytes for each channel, 20 bytes here.
    constexpr int kRecSize = 4 + 2 * kChannels;
    IsolatedHome home;
    const QString root = home.path("data/"), out = home.path("out/");
    QDir().mkpath(out);
    {
        // four level sensors (0..10 m) and four temperature sensors (0..50 C)
        TKVTarget t;
        for (int i = 0; i < kChannels; ++i) {
            if (i < 4)
                t.InsertSenPrb(16, 32, 36, 2, uint16_t(i), 0, 0, 0, 0, 10000, 0, 10, false);
            else
                t.InsertSenPrb(16, 48, 51, 2, uint16_t(i), 0, 0, 0, 0, 50000, 0, 50, false);
            // Sets one bit for each channel, so all eight are marked and the mask ends as 0xFF.
            t.WRITE.MASK[0] |= 1u << i;
        }
        const QString dev = DevPathOfFileName(root, "AL00C801.DEV");
        QDir().mkpath(QFileInfo(dev).path());
        t.SaveToFile(dev, 2 * kChannels, false, false);
        const QString kdl = RecPathOfFileName(root, ToKDLFileName("AL00C801.DEV"));
        QDir().mkpath(QFileInfo(kdl).path());
        QByteArray data(qsizetype(kRecords) * kRecSize, '\0');
        const uint32_t first = DateTimeToDevTime(kvplatform::EncodeDateTime(2024, 1, 1));
        for (int i = 0; i < kRecords; ++i) {
            uint8_t *p = reinterpret_cast<uint8_t *>(data.data()) + qsizetype(i) * kRecSize;
            const uint32_t time = first + uint32_t(i) * 60;
            std::memcpy(p, &time, 4);
            for (int c = 0; c < kChannels; ++c) {
                // The value depends on record and channel: record 1 gives 7 in channel 0 and 1317
                // in channel 1. A shifted row or swapped column therefore shows up as a mismatch.
                const uint16_t v = uint16_t((i * 7 + c * 1310) % 10000 + (i % 3 == 0 && c == 2 ? 0xFFF0 : 0));
                std::memcpy(p + 4 + 2 * c, &v, 2);
            }
        }
        QFile f(kdl);
        ASSERT_TRUE(f.open(QIODevice::WriteOnly));
        // The end of this block destroys f, which flushes and closes it before the engine reads
        // the file.
        f.write(data);
    }
    // Set before the sheets are named: the data sheet's name follows the language, and the CSV is
    // looked for as "Daten" below.
    CachedLanguage = kLangGerman;
    TKVTarget target;
    TKVCnvXlsKDL engine;
    KVOptCnvXlsKDL::SetDefaults(engine.fOptions);
    engine.fOptions.Path = out;
    engine.fRootDTA = root;
    engine.fNameDEV = "AL00C801.DEV";
    engine.SetTarget(&target);
    auto app = CreateExcelApplication();
    app->SheetsInNewWorkbook = 2;
    auto book = app->AddWorkbook();
    book->Sheets(1).SetName("Info");
    book->Sheets(2).SetName(TKVCnvXlsKDL::DataSheetName());
    // A borrowed pointer: app keeps ownership and has to live through the run.
    engine.fExcel = app.get();
    ASSERT_EQ(engine.RunToEnd(), kCnvOK);
    const QString path = out + "year.xlsx";
    book->SaveCopyAs(path);
    book->Close();
    app->Quit();

    const std::vector<SheetRow> rows = RowsOfPart(TKVZipReader(path).Read("xl/worksheets/sheet2.xml"), 1 + kChannels);
    ASSERT_EQ(rows.size(), size_t(kRecords + 2)) << "two head rows and one row per record";
    // The last row number is one above the number of rows, as empty row 3 is not in the XML.
    ASSERT_EQ(rows.back().row, kRecords + 3);

    QProcess p;
    // A profile folder of its own keeps the user's settings and a running LibreOffice out of this.
    // The filter separates by comma and writes each sheet to its own file, hence the sheet name in
    // the CSV's file name.
    p.start(office, {"--headless", "-env:UserInstallation=file://" + home.path("lo"), "--convert-to",
                     "csv:Text - txt - csv (StarCalc):44,34,76,1,,0,false,true,false,false,false,-1", "--outdir",
                     home.path("csv"), path});
    // Far above Qt's default of 30 seconds, which loading a million rows could exceed.
    ASSERT_TRUE(p.waitForFinished(280000)) << "LibreOffice did not finish";
    QFile csv(home.path("csv/year-Daten.csv"));
    ASSERT_TRUE(csv.open(QIODevice::ReadOnly)) << "no CSV of the data sheet";
    const QList<QByteArray> lines = csv.readAll().split('\n');
    // Every row of the sheet is a line, empty row 3 included.
    ASSERT_GE(lines.size(), kRecords + 3);
    int wrong = 0;
    for (const SheetRow &r : rows) {
        // Sheet rows count from 1 and lines from 0. Splitting at commas is enough because no cell
        // text contains one.
        const QStringList got = QString::fromUtf8(lines[r.row - 1]).trimmed().split(',');
        bool same = got.size() == r.cells.size();
        for (qsizetype c = 0; same && c < got.size(); ++c) {
            bool isNumber = false;
            const double want = r.cells[c].toDouble(&isNumber);
            same = isNumber ? std::abs(got[c].toDouble() - want) <= 1e-12 * std::max(1.0, std::abs(want)) &&
                                  !got[c].isEmpty()
                            : got[c] == r.cells[c];
        }
        // Every mismatch is counted, but only the first five are printed.
        if (!same && ++wrong <= 5)
            ADD_FAILURE() << "row " << r.row << ": " << lines[r.row - 1].toStdString() << " | written "
                          << r.cells.join(',').toStdString();
    }
    EXPECT_EQ(wrong, 0);
    // A final line break makes split return one more, empty, element; that is the only extra line
    // allowed.
    EXPECT_TRUE(lines.size() == kRecords + 3 || (lines.size() == kRecords + 4 && lines.back().isEmpty()))
        << "nothing past the last row";
}

} // namespace
