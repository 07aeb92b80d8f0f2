/*
 * Checks the workbook writer from single cells up to finished files. Cells are set through a
 * sheet's TKVXlsxCells; SheetXml returns the XML of one sheet, and SaveToFile packs the sheets and
 * the fixed parts into a zip that TKVZipReader opens again. The streaming tests cover sheets
 * filled downwards, whose upper rows move to a temporary file and can then no longer be read or
 * changed, though they still appear in the output. TempFolder redirects TMPDIR so these tests can
 * count and find such files. Two further tests let openpyxl and LibreOffice read a result, and
 * skip where those are not installed.
 */
#include "conversion/KVXlsxWriter.h"
#include "platform/KVFormat.h"
#include "platform/KVZip.h"
#include "tests/common/TestEnv.h"

#include <QDir>
#include <QFile>
#include <QProcess>
#include <QStandardPaths>
#include <gtest/gtest.h>

#include <csignal>
#include <sys/resource.h>
#include <sys/wait.h>
#include <unistd.h>

using kvplatform::TKVZipReader;
using limnoro::test::IsolatedHome;

namespace {

const char *const kDecl = R"(<?xml version="1.0" encoding="UTF-8" standalone="yes"?>)";
const char *const kSheetOpen =
    R"(<worksheet xmlns="http://schemas.openxmlformats.org/spreadsheetml/2006/main"><sheetData>)";
const char *const kSheetClose = "</sheetData></worksheet>";

// Wraps expected rows in the fixed frame of a sheet part, so tests can compare whole parts while
// spelling out only the rows. Empty input gives the part of a sheet without rows.
QByteArray SheetOf(const QByteArray &rows) { return QByteArray(kDecl) + kSheetOpen + rows + kSheetClose; }

// Returns the expected bytes of a part. A fixture that cannot be opened is reported here and
// yields no data, so the comparison in the caller fails too.
QByteArray ReadFixture(const QString &name) {
    QFile f(limnoro::test::fixturePath("conversion/xlsx/" + name));
    EXPECT_TRUE(f.open(QIODevice::ReadOnly)) << name.toStdString();
    QByteArray data = f.readAll();
    // fixtures end with one line feed so they stay readable in an editor
    if (data.endsWith('\n'))
        data.chop(1);
    return data;
}

TEST(XlsxWriter, PackageHoldsExactlyThePartsInOrder) {
    IsolatedHome home;
    TKVXlsxWorkbook wb;
    wb.GetSheet("Info")->Cells().SetItem(1, 1, "Aufzeichnung");
    // The ampersand in the sheet name has to be escaped where the name appears in an XML
    // attribute.
    wb.GetSheet("Daten & Werte")->Cells().SetItem(4, 2, 1.5);
    const QString path = home.path("book.xlsx");
    wb.SaveToFile(path);

    TKVZipReader r(path);
    QStringList names;
    for (const auto &e : r.Entries()) {
        names << e.Name;
        EXPECT_TRUE(e.IsDeflated) << e.Name.toStdString();
    }
    // The order is part of the check; sheets are numbered in the order GetSheet created them.
    EXPECT_EQ(names, (QStringList{"[Content_Types].xml", "_rels/.rels", "xl/workbook.xml", "xl/_rels/workbook.xml.rels",
                                  "xl/styles.xml", "xl/worksheets/sheet1.xml", "xl/worksheets/sheet2.xml"}));
    // The fixed parts and the parts made from the sheet list, checked in as
    // expected files.
    const struct {
        const char *entry;
        const char *fixture;
    } parts[] = {
        {"[Content_Types].xml", "two-sheets/[Content_Types].xml"},
        {"_rels/.rels", "two-sheets/rels.xml"},
        {"xl/workbook.xml", "two-sheets/workbook.xml"},
        {"xl/_rels/workbook.xml.rels", "two-sheets/workbook.xml.rels"},
        {"xl/styles.xml", "two-sheets/styles.xml"},
        {"xl/worksheets/sheet1.xml", "two-sheets/sheet1.xml"},
        {"xl/worksheets/sheet2.xml", "two-sheets/sheet2.xml"},
    };
    for (const auto &p : parts)
        EXPECT_EQ(r.Read(p.entry), ReadFixture(p.fixture)) << p.entry;
}

TEST(XlsxWriter, WorkbookWithoutSheetsGetsOneEmptyDataSheet) {
    IsolatedHome home;
    TKVXlsxWorkbook wb;
    wb.SaveToFile(home.path("empty.xlsx"));
    // The missing sheet is added to the workbook itself while saving, not just to the file.
    ASSERT_EQ(wb.SheetCount(), 1);
    EXPECT_EQ(wb.Sheet(0)->Name(), "Data");
    TKVZipReader r(home.path("empty.xlsx"));
    // Five fixed parts and one sheet.
    EXPECT_EQ(r.Entries().size(), 6);
    EXPECT_EQ(r.Read("xl/worksheets/sheet1.xml"), SheetOf(""));
    EXPECT_TRUE(r.Read("xl/workbook.xml").contains(R"(<sheet name="Data" sheetId="1" r:id="rId1"/>)"));
    // rId1 belongs to the only sheet, so the next relationship has to continue with rId2.
    EXPECT_TRUE(r.Read("xl/_rels/workbook.xml.rels").contains(R"(Id="rId2")"));
}

TEST(XlsxWriter, CellRule) {
    // German number settings must not reach the file.
    kvplatform::TFormatSettings german = kvplatform::TFormatSettings::Invariant();
    // A writer using these settings would put "12,5" into the file, while the cases expect "12.5".
    // The settings are global, which is why the end of the test sets the invariant ones again.
    german.DecimalSeparator = QLatin1Char(',');
    kvplatform::SetFormatSettings(german);

    // Shows how a value's type decides the form of its cell: text becomes an inline string,
    // numbers a plain value, and bold adds s="1". Column 27 turns into AA, and NaN, which has no
    // number form in the sheet, is written as text. The literal "_x0041_" has its first underscore
    // escaped as _x005F_, or a reader would decode it to the letter A.
    const struct {
        int row, col;
        QVariant value;
        bool bold;
        const char *xml; // the sheet's rows
    } cases[] = {
        {3, 2, QString("x"), false,
         R"(<row r="3"><c r="B3" t="inlineStr"><is><t xml:space="preserve">x</t></is></c></row>)"},
        {1, 1, QString("Datum"), true,
         R"(<row r="1"><c r="A1" t="inlineStr" s="1"><is><t xml:space="preserve">Datum</t></is></c></row>)"},
        {2, 2, 12.5, false, R"(<row r="2"><c r="B2"><v>12.5</v></c></row>)"},
        {1, 1, 0.5, true, R"(<row r="1"><c r="A1" s="1"><v>0.5</v></c></row>)"},
        {1, 1, 1e20, false, R"(<row r="1"><c r="A1"><v>1E20</v></c></row>)"},
        {1, 1, 42, false, R"(<row r="1"><c r="A1"><v>42</v></c></row>)"},
        {1, 1, qlonglong(-7), false, R"(<row r="1"><c r="A1"><v>-7</v></c></row>)"},
        {1, 27, 1.0, false, R"(<row r="1"><c r="AA1"><v>1</v></c></row>)"},
        {1, 1, QVariant(), true, ""}, // bold but empty: nothing
        {1, 1, QString(""), false,
         R"(<row r="1"><c r="A1" t="inlineStr"><is><t xml:space="preserve"></t></is></c></row>)"},
        {1, 1, QString("a<b & 'c' \"d\" &amp;"), false,
         R"(<row r="1"><c r="A1" t="inlineStr"><is><t xml:space="preserve">a&lt;b &amp; &apos;c&apos; &quot;d&quot; &amp;amp;</t></is></c></row>)"},
        // Text stays text, even when it looks like a number, a date or a formula.
        {1, 1, QString("=SUM(A1)"), false,
         R"(<row r="1"><c r="A1" t="inlineStr"><is><t xml:space="preserve">=SUM(A1)</t></is></c></row>)"},
        {1, 1, QString(" -"), false,
         R"(<row r="1"><c r="A1" t="inlineStr"><is><t xml:space="preserve"> -</t></is></c></row>)"},
        {1, 1, QString::fromUtf8("25 °C µS/cm"), false,
         "<row r=\"1\"><c r=\"A1\" t=\"inlineStr\"><is><t xml:space=\"preserve\">25 \xC2\xB0"
         "C \xC2\xB5S/cm</t></is></c></row>"},
        // Characters XML cannot carry use the spreadsheet escape.
        {1, 1, QString("a") + QChar(1) + "b_x0041_", false,
         R"(<row r="1"><c r="A1" t="inlineStr"><is><t xml:space="preserve">a_x0001_b_x005F_x0041_</t></is></c></row>)"},
        {1, 1, std::nan(""), false,
         R"(<row r="1"><c r="A1" t="inlineStr"><is><t xml:space="preserve">NAN</t></is></c></row>)"},
    };
    for (const auto &c : cases) {
        // A fresh sheet per case, so that the expected rows hold this one cell and nothing from
        // earlier cases.
        TKVXlsxSheet sheet("S");
        // GetCell creates the cell before it has a value, which lets the bold but empty case exist
        // at all.
        TKVXlsxCell *cell = sheet.Cells().GetCell(c.row, c.col);
        cell->SetValue(c.value);
        cell->Bold = c.bold;
        EXPECT_EQ(TKVXlsxWorkbook::SheetXml(sheet), SheetOf(c.xml)) << c.xml;
    }
    kvplatform::SetFormatSettings(kvplatform::TFormatSettings::Invariant());
}

TEST(XlsxWriter, RowsAndCellsComeOutSortedWhateverTheCreationOrder) {
    TKVXlsxSheet a("A"), b("B");
    a.Cells().SetItem(2, 3, 3.0);
    a.Cells().SetItem(2, 1, 1.0);
    a.Cells().SetItem(1, 2, QString("h"));
    a.Cells().GetCell(5, 5); // empty: row 5 is left out
    b.Cells().SetItem(1, 2, QString("h"));
    b.Cells().SetItem(2, 1, 1.0);
    b.Cells().SetItem(2, 3, 3.0);
    // Both sheets hold the same valued cells, entered in different orders, and must give identical
    // bytes. The second check compares with literal text, so two equally wrong results cannot
    // pass.
    EXPECT_EQ(TKVXlsxWorkbook::SheetXml(a), TKVXlsxWorkbook::SheetXml(b));
    EXPECT_EQ(TKVXlsxWorkbook::SheetXml(a),
              SheetOf(R"(<row r="1"><c r="B1" t="inlineStr"><is><t xml:space="preserve">h</t></is></c></row>)"
                      R"(<row r="2"><c r="A2"><v>1</v></c><c r="C2"><v>3</v></c></row>)"));
}

TEST(XlsxWriter, CellsSheetsAndBold) {
    TKVXlsxWorkbook wb;
    TKVXlsxSheet *data = wb.GetSheet("Data");
    // Sheet names are matched without regard to case, and asking again returns the same object
    // instead of adding a sheet.
    EXPECT_EQ(wb.GetSheet("data"), data);
    EXPECT_EQ(wb.GetSheet("DATA"), data);
    EXPECT_EQ(wb.SheetCount(), 1);
    // An unknown name creates a second sheet; the pointer to the first one is still used below and
    // must stay valid.
    EXPECT_NE(wb.GetSheet(QString::fromUtf8("Daten")), data);

    TKVXlsxCells &cells = data->Cells();
    // GetCell creates a missing cell without a value and not bold, and returns that same cell on
    // later calls.
    TKVXlsxCell *c = cells.GetCell(4, 7);
    EXPECT_EQ(cells.GetCell(4, 7), c);
    EXPECT_FALSE(c->Bold);
    EXPECT_FALSE(c->Value().isValid());
    cells.SetItem(4, 7, 2.5);
    EXPECT_EQ(cells.GetItem(4, 7).toDouble(), 2.5);
    EXPECT_EQ(cells.Count(), 1);
    // Find only looks: it returns null for a missing cell and, unlike GetCell, does not create it.
    EXPECT_EQ(cells.Find(9, 9), nullptr);

    data->SetBold(1, 1, 2, 3);
    // The rectangle includes both corners: rows 1 to 2 by columns 1 to 3 create 6 cells, and the
    // one at row 4, column 7 makes 7.
    EXPECT_EQ(cells.Count(), 7);
    EXPECT_TRUE(cells.Find(2, 3)->Bold);
    // Row 3 to row 2 covers nothing, and neither does column 3 to column 2 on the next line, so no
    // cell is created.
    data->SetBold(3, 1, 2, 1); // empty rectangle
    data->SetBold(1, 3, 1, 2);
    EXPECT_EQ(cells.Count(), 7);
    EXPECT_EQ(cells.Find(3, 1), nullptr);
    EXPECT_EQ(cells.MaxRow(), 4);
    EXPECT_EQ(cells.MaxCol(), 7);
}

// Column names count with the letters A to Z and have no zero, so Z (26) is followed by AA (27)
// and ZZ (702) by AAA (703). The last column, XFD, is 24*676 + 6*26 + 4 = 16384.
TEST(XlsxWriter, ColumnNames) {
    const struct {
        int col;
        const char *name;
    } cases[] = {{1, "A"}, {26, "Z"}, {27, "AA"}, {52, "AZ"}, {53, "BA"}, {702, "ZZ"}, {703, "AAA"}, {16384, "XFD"}};
    for (const auto &c : cases)
        EXPECT_EQ(XlsxColumnName(c.col), QString(c.name)) << c.col;
}

TEST(XlsxWriter, SavingAgainReplacesTheFileAndFailuresThrow) {
    IsolatedHome home;
    const QString path = home.path("again.xlsx");
    TKVXlsxWorkbook wb;
    wb.GetSheet("One")->Cells().SetItem(1, 1, 1.0);
    wb.SaveToFile(path);
    wb.GetSheet("Two")->Cells().SetItem(1, 1, 2.0);
    wb.SaveToFile(path);
    // Five fixed parts and two sheets; the first save had only six entries, so the old file was
    // really replaced.
    EXPECT_EQ(TKVZipReader(path).Entries().size(), 7);
    EXPECT_EQ(wb.Sheet(0)->Cells().GetItem(1, 1).toDouble(), 1.0); // saving changes no value
    // The writer does not create missing folders; it reports the failure with the zip error.
    EXPECT_THROW(wb.SaveToFile(home.path("missing/folder/x.xlsx")), kvplatform::TKVZipError);
}

// Fills rows from..to of a sheet the way the converters do: a date text and
// eight numbers per row.
void FillRows(TKVXlsxCells &cells, int from, int to, int step = 1) {
    // A negative step walks upwards from a high row to a low one. The step must not be 0, since
    // the row would then stay the same.
    for (int r = from; step > 0 ? r <= to : r >= to; r += step) {
        // The day stays within 1 to 28 and the minute has two digits: row 4 gives "5.01.24
        // 10:04:00".
        cells.SetItem(r, 1, QStringLiteral("%1.01.24 10:%2:00").arg(r % 28 + 1).arg(r % 60, 2, 10, QLatin1Char('0')));
        // Values follow from row and column, so readers can compute them again: row 4, column 2
        // gives (28 + 262) % 1000 * 0.01 = 2.9.
        for (int c = 2; c <= 9; ++c)
            cells.SetItem(r, c, (r * 7 + c * 131) % 1000 * 0.01);
    }
}

// A folder as the user's temporary folder for the life of the object.
struct TempFolder {
    // The order of the members matters: path is built from home, and saved takes the old TMPDIR
    // before the constructor body replaces it.
    IsolatedHome home;
    QByteArray saved = qgetenv("TMPDIR");
    QString path = home.path("tmp");
    TempFolder() {
        QDir().mkpath(path);
        qputenv("TMPDIR", QFile::encodeName(path));
    }
    // Puts the variable back before the members are destroyed, so TMPDIR does not point into a
    // removed home. An empty saved value is treated as not set.
    ~TempFolder() {
        if (saved.isEmpty())
            qunsetenv("TMPDIR");
        else
            qputenv("TMPDIR", saved);
    }
    // Files this process holds open in the folder, named or not.
    int OpenFiles() const {
        int n = 0;
        // The entries of /proc/self/fd are links to the open files. A file without a name has a
        // link target that does not exist, and QDir lists such broken links only with the System
        // flag; the target text still begins with the folder, so it is counted.
        for (const QFileInfo &fd :
             QDir("/proc/self/fd").entryInfoList(QDir::NoDotAndDotDot | QDir::System | QDir::Files))
            if (fd.symLinkTarget().startsWith(path + "/"))
                ++n;
        return n;
    }
};

// A sheet filled from the top down keeps a few dozen rows and writes the
// others to its temporary file; its part is byte for byte the part of the
// same cells made bottom up, which stay in memory all along.
TEST(XlsxWriterStreaming, RowsStreamAndThePartIsTheSame) {
    TempFolder tmp;
    constexpr int kRows = 20000;
    TKVXlsxWorkbook streamed;
    TKVXlsxSheet *a = streamed.GetSheet("Daten");
    a->SetBold(1, 1, 1, 9); // head rows first, as the converters do
    a->Cells().SetItem(1, 1, "Datum");
    int mostHeld = 0;
    for (int r = 4; r <= kRows; ++r) {
        // One row at a time, so that the number of held rows is sampled after each of them and not
        // only at the end.
        FillRows(a->Cells(), r, r);
        mostHeld = std::max(mostHeld, a->Cells().HeldRows());
    }
    // The distance counts the rows kept above the newest one; the newest row itself adds one.
    EXPECT_LE(mostHeld, TKVXlsxCells::kStreamRowDistance + 1);
    EXPECT_EQ(a->Cells().WrittenRow(), kRows - TKVXlsxCells::kStreamRowDistance);
    // Cells already written out still count: 9 head cells and 19997 rows of 9 make 179982.
    EXPECT_EQ(a->Cells().Count(), 9 + int64_t(kRows - 3) * 9);
    EXPECT_EQ(a->Cells().MaxRow(), kRows);
    EXPECT_EQ(tmp.OpenFiles(), 1) << "one temporary file, in the user's temporary folder";
    EXPECT_TRUE(QDir(tmp.path).isEmpty()) << "and without a name";

    // Filled upwards, no row ever falls far enough behind the newest to be written out, so
    // WrittenRow stays 0 and the head row can still be set last.
    TKVXlsxSheet b("Daten");
    FillRows(b.Cells(), kRows, 4, -1);
    b.SetBold(1, 1, 1, 9);
    b.Cells().SetItem(1, 1, "Datum");
    EXPECT_EQ(b.Cells().WrittenRow(), 0);
    const QByteArray part = TKVXlsxWorkbook::SheetXml(b);
    // Pins the start of the reference part before it is used as the measure for the streamed one.
    // Of the nine bold head cells only the one with a value appears, and the empty rows 2 and 3
    // are left out.
    ASSERT_TRUE(part.startsWith(
        QByteArray(kDecl) + kSheetOpen +
        R"(<row r="1"><c r="A1" t="inlineStr" s="1"><is><t xml:space="preserve">Datum</t></is></c></row><row r="4">)"));
    EXPECT_EQ(TKVXlsxWorkbook::SheetXml(*a), part);

    const QString path = tmp.home.path("streamed.xlsx");
    // The level may change the size of the archive but not the content that is unpacked.
    for (int level : {1, 6}) {
        streamed.CompressionLevel = level;
        streamed.SaveToFile(path);
        EXPECT_EQ(TKVZipReader(path).Read("xl/worksheets/sheet1.xml"), part) << level;
    }
    // Saving writes nothing out and changes no row: the sheet grows on and
    // is saved again.
    FillRows(a->Cells(), kRows + 1, kRows + 100);
    // All these rows lie below row kRows, so they can still be set even if the jump to the lowest
    // one writes out the rows b held before.
    FillRows(b.Cells(), kRows + 100, kRows + 1, -1);
    streamed.SaveToFile(path);
    EXPECT_EQ(TKVZipReader(path).Read("xl/worksheets/sheet1.xml"), TKVXlsxWorkbook::SheetXml(b));
    EXPECT_TRUE(QDir(tmp.path).isEmpty());
}

TEST(XlsxWriterStreaming, WrittenRowsCannotBeReadOrChanged) {
    TempFolder tmp;
    TKVXlsxSheet sheet("Daten");
    TKVXlsxCells &cells = sheet.Cells();
    FillRows(cells, 1, 10);
    // Rows up to the given one are written out at once, without waiting for the distance to be
    // reached.
    cells.RowsDone(5); // the caller says rows 1..5 are complete
    EXPECT_EQ(cells.WrittenRow(), 5);
    EXPECT_EQ(cells.HeldRows(), 5);
    EXPECT_EQ(cells.GetItem(6, 2).toDouble(), (6 * 7 + 2 * 131) % 1000 * 0.01);
    // One attempt per way to reach a cell. The bold rectangle covers rows 4 to 6, so touching a
    // single written row is enough to refuse it, although row 6 is still held.
    const std::function<void()> touches[] = {
        [&] { cells.GetCell(5, 1); }, [&] { cells.SetItem(1, 12, 1.0); }, // a new cell of a written row
        [&] { cells.GetItem(3, 2); }, [&] { cells.Find(5, 2); },          [&] { sheet.SetBold(4, 1, 6, 2); },
    };
    for (const auto &touch : touches) {
        try {
            touch();
            // Reached only when the call did not throw.
            ADD_FAILURE() << "a written row was reached";
        } catch (const TKVXlsxError &e) {
            EXPECT_TRUE(e.Message.contains("of sheet Daten has been written to the workbook already")) << e.what();
        }
    }
    // Writing far enough below writes the rows above; the last ones stay.
    constexpr int32_t kLast = 11 + 2 * TKVXlsxCells::kStreamRowDistance;
    FillRows(cells, 11, kLast);
    EXPECT_EQ(cells.WrittenRow(), kLast - TKVXlsxCells::kStreamRowDistance);
    EXPECT_THROW(cells.GetCell(11, 1), TKVXlsxError);
    // The first row after the written ones must still be within reach.
    EXPECT_NE(cells.Find(cells.WrittenRow() + 1, 1), nullptr);
    // A write far below every held row writes them all; the new row is held.
    const int32_t held = cells.WrittenRow() + 1;
    EXPECT_TRUE(cells.GetItem(held, 1).isValid());
    FillRows(cells, 5000, 5000);
    // WrittenRow names the last row that really was written, not 5000 less the distance. Rows
    // between kLast and 5000 could therefore still be filled.
    EXPECT_EQ(cells.WrittenRow(), kLast);
    EXPECT_THROW(cells.GetItem(held, 1), TKVXlsxError);
    EXPECT_EQ(cells.HeldRows(), 1);
    EXPECT_EQ(cells.Find(5000, 9)->Number(), (5000 * 7 + 9 * 131) % 1000 * 0.01);
    // The part joins the written rows with the held one; the gap up to row 5000 produces no row
    // elements.
    EXPECT_EQ(TKVXlsxWorkbook::SheetXml(sheet).count("<row "), kLast + 1);
}

// A cell past the last row or column of a worksheet would be cut by every
// reader without a word: it is refused, naming the limit.
TEST(XlsxWriterStreaming, CellsOutsideTheSheetAreRefused) {
    // The limits are 1048576 rows and 16384 columns, counted from 1. Both ends are tested: the
    // last valid cell, the first one past it, zero, a negative row and the largest int32 value.
    const struct {
        int32_t row, col;
        const char *limit; // empty: accepted
    } cases[] = {
        {1048576, 16384, ""}, {1048577, 1, "1048576"}, {0, 1, "1048576"},         {-3, 1, "1048576"},
        {1, 16385, "16384"},  {1, 0, "16384"},         {INT32_MAX, 1, "1048576"},
    };
    for (const auto &c : cases) {
        TKVXlsxSheet sheet("S");
        try {
            sheet.Cells().SetItem(c.row, c.col, 1.0);
            // Only an accepted cell gets here, so its limit text has to be empty.
            EXPECT_STREQ(c.limit, "") << c.row << "/" << c.col;
            EXPECT_EQ(sheet.Cells().MaxRow(), c.row);
        } catch (const TKVXlsxError &e) {
            // The test for a non-empty limit is needed because every message contains the empty
            // string; without it, refusing the valid cell would pass.
            EXPECT_TRUE(e.Message.contains(c.limit) && *c.limit) << e.what();
            // A refused cell must not leave an entry behind.
            EXPECT_EQ(sheet.Cells().Count(), 0);
        }
    }
    TKVXlsxSheet sheet("S");
    // The range starts inside the sheet and ends one row past it; a partly valid range is refused
    // too.
    EXPECT_THROW(sheet.SetBold(1048576, 1, 1048577, 1), TKVXlsxError);
    // Outside the limits Find throws, instead of returning null as it does for a missing cell
    // inside them.
    EXPECT_THROW(sheet.Cells().Find(1048577, 1), TKVXlsxError);
}

// The temporary file goes with its workbook; a save that fails half-way
// leaves neither a partial workbook nor a temporary file behind.
TEST(XlsxWriterStreaming, NothingIsLeftBehind) {
    TempFolder tmp;
    {
        TKVXlsxWorkbook wb;
        FillRows(wb.GetSheet("Daten")->Cells(), 1, 2000);
        // Confirms that 2000 rows are enough to start streaming; otherwise the zero counts after
        // the blocks would prove nothing.
        EXPECT_EQ(tmp.OpenFiles(), 1);
        wb.SaveToFile(tmp.home.path("a.xlsx"));
    }
    EXPECT_EQ(tmp.OpenFiles(), 0);
    {
        // The same without a save: destroying the workbook alone has to release the temporary
        // file.
        TKVXlsxWorkbook notSaved;
        FillRows(notSaved.GetSheet("Daten")->Cells(), 1, 2000);
    }
    EXPECT_EQ(tmp.OpenFiles(), 0);
    EXPECT_TRUE(QDir(tmp.path).isEmpty());

    // A file-size limit that the archive passes half-way, in a child so the
    // limit stays there.
    const QString out = tmp.home.path("out");
    QDir().mkpath(out);
    const QString target = out + "/full.xlsx";
    {
        // An older file at the target shows whether a failed save leaves the earlier workbook
        // intact.
        QFile old(target);
        ASSERT_TRUE(old.open(QIODevice::WriteOnly));
        old.write("the previous workbook");
    }
    // The child ends through _exit, so it runs neither the parent's cleanup nor its exit handlers,
    // and the shared folders stay in place for the checks below.
    const pid_t pid = ::fork();
    if (pid == 0) {
        // Passing the size limit raises SIGXFSZ, which ends the process by default. Once ignored,
        // the write fails with an error instead, and the writer has the chance to throw.
        std::signal(SIGXFSZ, SIG_IGN);
        TKVXlsxWorkbook wb;
        FillRows(wb.GetSheet("Daten")->Cells(), 1, 100000);
        wb.SaveToFile(out + "/first.xlsx"); // the temporary file is complete now
        // Removed so that the folder listing in the parent shows only what the failed save left.
        QFile::remove(out + "/first.xlsx");
        // Sets the soft and the hard limit to 256 KiB, for files this process writes from now on.
        rlimit limit{256 * 1024, 256 * 1024};
        ::setrlimit(RLIMIT_FSIZE, &limit);
        // Exit codes carry the result to the parent: 0 for an error naming the target, 1 when
        // nothing was thrown, 2 when the message lacks the target.
        int code = 1;
        try {
            wb.SaveToFile(target);
        } catch (const kvplatform::TKVZipError &e) {
            code = e.Message.contains(target) ? 0 : 2;
        }
        ::_exit(code);
    }
    int status = 0;
    ASSERT_EQ(::waitpid(pid, &status, 0), pid);
    // False if a signal ended the child, in which case there is no exit code to read.
    ASSERT_TRUE(WIFEXITED(status));
    EXPECT_EQ(WEXITSTATUS(status), 0) << "the save fails with an error naming the target";
    // A partial or temporary archive beside the target would appear in this list.
    EXPECT_EQ(QDir(out).entryList(QDir::Files), QStringList{"full.xlsx"});
    QFile old(target);
    ASSERT_TRUE(old.open(QIODevice::ReadOnly));
    EXPECT_EQ(old.readAll(), "the previous workbook");
    EXPECT_TRUE(QDir(tmp.path).isEmpty());
}

// A streamed sheet at the writer's own Deflate level as openpyxl reads it:
// every row, every text and number. Skipped where Python has no openpyxl.
TEST(XlsxWriterStreaming, OpensInOpenpyxl) {
    QString python =
        QFile::exists("/usr/bin/python3") ? QString("/usr/bin/python3") : QStandardPaths::findExecutable("python3");
    // The import is tried in the same interpreter that runs the script later. A result other than
    // 0 also covers a Python that fails to start.
    if (python.isEmpty() || QProcess::execute(python, {"-c", "import openpyxl"}) != 0)
        GTEST_SKIP() << "openpyxl is not installed";
    TempFolder tmp;
    constexpr int kRows = 30000;
    TKVXlsxWorkbook wb;
    // The level is left alone on purpose, so the file is made with the default compression.
    EXPECT_EQ(wb.CompressionLevel, TKVXlsxWorkbook::kDefaultCompressionLevel);
    TKVXlsxSheet *sheet = wb.GetSheet("Daten");
    sheet->SetBold(1, 1, 1, 2);
    sheet->Cells().SetItem(1, 1, "Datum");
    FillRows(sheet->Cells(), 2, kRows);
    // Without written rows the test would pass while checking only a sheet kept in memory.
    ASSERT_GT(sheet->Cells().WrittenRow(), 0);
    const QString path = tmp.home.path("read.xlsx");
    wb.SaveToFile(path);

    // Each row as "row|cell|cell...", numbers printed with repr.
    const char *script = R"(
import sys, openpyxl
ws = openpyxl.load_workbook(sys.argv[1], read_only=True)["Daten"]
out = []
for row in ws.iter_rows():
    cells = [c for c in row if c.value is not None]
    if cells:
        out.append(str(cells[0].row) + "|" + "|".join(repr(c.value) for c in cells))
sys.stdout.write("\n".join(out))
)";
    QProcess p;
    p.start(python, {"-c", script, path});
    ASSERT_TRUE(p.waitForFinished(120000));
    ASSERT_EQ(p.exitCode(), 0) << p.readAllStandardError().toStdString();
    const QList<QByteArray> lines = p.readAllStandardOutput().split('\n');
    // The script joins lines without a final line feed, so splitting gives exactly one entry per
    // row: the head and rows 2 to 30000.
    ASSERT_EQ(lines.size(), kRows);
    // The bold but empty second head cell is not in the file, so only the text follows the row
    // number.
    EXPECT_EQ(lines[0], "1|'Datum'");
    int wrong = 0;
    for (int r = 2; r <= kRows; ++r) {
        // The row number and the date text, quoted because the script prints values with repr.
        QStringList want{QString::number(r),
                         QStringLiteral("'%1.01.24 10:%2:00'").arg(r % 28 + 1).arg(r % 60, 2, 10, QLatin1Char('0'))};
        const QStringList got = QString::fromUtf8(lines[r - 1]).split('|');
        // Ten fields: the row number, the date and eight numbers. Since no row is missing, row r
        // is at index r - 1, and field c is column c.
        bool same = got.size() == 10 && got.mid(0, 2) == want;
        // Stops at the first difference; the tolerance allows for rounding when the decimal text
        // is turned back into a number.
        for (int c = 2; same && c <= 9; ++c)
            same = std::abs(got[c].toDouble() - (r * 7 + c * 131) % 1000 * 0.01) < 1e-12;
        // Counts all wrong rows but prints only the first three, so a general failure does not
        // flood the output with thousands of lines.
        if (!same && ++wrong <= 3)
            ADD_FAILURE() << lines[r - 1].toStdString();
    }
    EXPECT_EQ(wrong, 0);
}

// The workbook as a spreadsheet program reads it: LibreOffice converts every
// sheet to CSV. Skipped where LibreOffice is not installed.
TEST(XlsxWriter, OpensInLibreOffice) {
    QString office = QStandardPaths::findExecutable("libreoffice");
    // Some installations provide the program only under its other name.
    if (office.isEmpty())
        office = QStandardPaths::findExecutable("soffice");
    if (office.isEmpty())
        GTEST_SKIP() << "LibreOffice is not installed";
    IsolatedHome home;
    TKVXlsxWorkbook wb;
    TKVXlsxSheet *info = wb.GetSheet("Info");
    info->SetBold(1, 1, 1, 2);
    info->Cells().SetItem(1, 1, "Aufzeichnung");
    // Text that looks like a date must come out letter for letter, not converted to a date by the
    // reading program.
    info->Cells().SetItem(3, 2, "01.02.03");
    TKVXlsxSheet *data = wb.GetSheet("Daten");
    data->Cells().SetItem(1, 1, "Datum");
    data->Cells().SetItem(4, 1, "12.03.24 10:15:00");
    data->Cells().SetItem(4, 2, 1.23);
    data->Cells().SetItem(4, 3, " -");
    const QString path = home.path("check.xlsx");
    wb.SaveToFile(path);

    QProcess p;
    // A profile folder of its own under the test home keeps the run apart from the user's
    // LibreOffice settings and from an instance that is already open. The conversion writes one
    // file per sheet, named after the workbook and the sheet.
    p.start(office, {"--headless", "-env:UserInstallation=file://" + home.path("lo"), "--convert-to",
                     "csv:Text - txt - csv (StarCalc):44,34,76,1,,0,false,true,false,false,false,-1", "--outdir",
                     home.path("csv"), path});
    ASSERT_TRUE(p.waitForFinished(120000));
    // A missing file yields a marker text, so the comparison fails with a clear reason instead of
    // an empty string.
    auto read = [&](const QString &name) {
        QFile f(home.path("csv/" + name));
        return f.open(QIODevice::ReadOnly) ? QString::fromUtf8(f.readAll()) : QString("<missing>");
    };
    // Rows and columns keep their places: the empty second row is a lone comma, and the text of
    // row 3 follows an empty first column. Trimming removes the final line end.
    EXPECT_EQ(read("check-Info.csv").trimmed(), QString("Aufzeichnung,\n,\n,01.02.03"));
    // The number arrives as 1.23, and the leading space of " -" is preserved.
    EXPECT_EQ(read("check-Daten.csv").trimmed(), QString("Datum,,\n,,\n,,\n12.03.24 10:15:00,1.23, -"));
}

} // namespace
