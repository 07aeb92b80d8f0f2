#include "conversion/KVXlsxWriter.h"
#include "platform/KVFormat.h"
#include "platform/KVZip.h"
#include "tests/common/TestEnv.h"

#include <QDir>
#include <QFile>
#include <QProcess>
#include <QStandardPaths>
#include <gtest/gtest.h>

using kvplatform::TKVZipReader;
using limnoro::test::IsolatedHome;

namespace {

const char *const kDecl = R"(<?xml version="1.0" encoding="UTF-8" standalone="yes"?>)";
const char *const kSheetOpen =
    R"(<worksheet xmlns="http://schemas.openxmlformats.org/spreadsheetml/2006/main"><sheetData>)";
const char *const kSheetClose = "</sheetData></worksheet>";

QByteArray SheetOf(const QByteArray &rows) { return QByteArray(kDecl) + kSheetOpen + rows + kSheetClose; }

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
    wb.GetSheet("Daten & Werte")->Cells().SetItem(4, 2, 1.5);
    const QString path = home.path("book.xlsx");
    wb.SaveToFile(path);

    TKVZipReader r(path);
    QStringList names;
    for (const auto &e : r.Entries()) {
        names << e.Name;
        EXPECT_TRUE(e.IsDeflated) << e.Name.toStdString();
    }
    EXPECT_EQ(names, (QStringList{"[Content_Types].xml", "_rels/.rels", "xl/workbook.xml",
                                  "xl/_rels/workbook.xml.rels", "xl/styles.xml",
                                  "xl/worksheets/sheet1.xml", "xl/worksheets/sheet2.xml"}));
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
    ASSERT_EQ(wb.SheetCount(), 1);
    EXPECT_EQ(wb.Sheet(0)->Name(), "Data");
    TKVZipReader r(home.path("empty.xlsx"));
    EXPECT_EQ(r.Entries().size(), 6);
    EXPECT_EQ(r.Read("xl/worksheets/sheet1.xml"), SheetOf(""));
    EXPECT_TRUE(r.Read("xl/workbook.xml").contains(R"(<sheet name="Data" sheetId="1" r:id="rId1"/>)"));
    EXPECT_TRUE(r.Read("xl/_rels/workbook.xml.rels").contains(R"(Id="rId2")"));
}

TEST(XlsxWriter, CellRule) {
    // German number settings must not reach the file.
    kvplatform::TFormatSettings german = kvplatform::TFormatSettings::Invariant();
    german.DecimalSeparator = QLatin1Char(',');
    kvplatform::SetFormatSettings(german);

    const struct {
        int row, col;
        QVariant value;
        bool bold;
        const char *xml;  // the sheet's rows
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
        {1, 1, QVariant(), true, ""},  // bold but empty: nothing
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
         "<row r=\"1\"><c r=\"A1\" t=\"inlineStr\"><is><t xml:space=\"preserve\">25 \xC2\xB0" "C \xC2\xB5S/cm</t></is></c></row>"},
        // Characters XML cannot carry use the spreadsheet escape.
        {1, 1, QString("a") + QChar(1) + "b_x0041_", false,
         R"(<row r="1"><c r="A1" t="inlineStr"><is><t xml:space="preserve">a_x0001_b_x005F_x0041_</t></is></c></row>)"},
        {1, 1, std::nan(""), false,
         R"(<row r="1"><c r="A1" t="inlineStr"><is><t xml:space="preserve">NAN</t></is></c></row>)"},
    };
    for (const auto &c : cases) {
        TKVXlsxSheet sheet("S");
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
    a.Cells().GetCell(5, 5);  // empty: row 5 is left out
    b.Cells().SetItem(1, 2, QString("h"));
    b.Cells().SetItem(2, 1, 1.0);
    b.Cells().SetItem(2, 3, 3.0);
    EXPECT_EQ(TKVXlsxWorkbook::SheetXml(a), TKVXlsxWorkbook::SheetXml(b));
    EXPECT_EQ(TKVXlsxWorkbook::SheetXml(a),
              SheetOf(R"(<row r="1"><c r="B1" t="inlineStr"><is><t xml:space="preserve">h</t></is></c></row>)"
                      R"(<row r="2"><c r="A2"><v>1</v></c><c r="C2"><v>3</v></c></row>)"));
}

TEST(XlsxWriter, CellsSheetsAndBold) {
    TKVXlsxWorkbook wb;
    TKVXlsxSheet *data = wb.GetSheet("Data");
    EXPECT_EQ(wb.GetSheet("data"), data);
    EXPECT_EQ(wb.GetSheet("DATA"), data);
    EXPECT_EQ(wb.SheetCount(), 1);
    EXPECT_NE(wb.GetSheet(QString::fromUtf8("Daten")), data);

    TKVXlsxCells &cells = data->Cells();
    TKVXlsxCell *c = cells.GetCell(4, 7);
    EXPECT_EQ(cells.GetCell(4, 7), c);
    EXPECT_FALSE(c->Bold);
    EXPECT_FALSE(c->Value().isValid());
    cells.SetItem(4, 7, 2.5);
    EXPECT_EQ(cells.GetItem(4, 7).toDouble(), 2.5);
    EXPECT_EQ(cells.Count(), 1);

    data->SetBold(1, 1, 2, 3);
    EXPECT_EQ(cells.Count(), 7);
    EXPECT_TRUE(cells.Find(2, 3)->Bold);
    data->SetBold(3, 1, 2, 1);  // empty rectangle
    data->SetBold(1, 3, 1, 2);
    EXPECT_EQ(cells.Count(), 7);
    EXPECT_EQ(cells.Find(3, 1), nullptr);
    EXPECT_EQ(cells.MaxRow(), 4);
    EXPECT_EQ(cells.MaxCol(), 7);
}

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
    EXPECT_EQ(TKVZipReader(path).Entries().size(), 7);
    EXPECT_EQ(wb.Sheet(0)->Cells().GetItem(1, 1).toDouble(), 1.0);  // saving changes no value
    EXPECT_THROW(wb.SaveToFile(home.path("missing/folder/x.xlsx")), kvplatform::TKVZipError);
}

// The workbook as a spreadsheet program reads it: LibreOffice converts every
// sheet to CSV. Skipped where LibreOffice is not installed.
TEST(XlsxWriter, OpensInLibreOffice) {
    QString office = QStandardPaths::findExecutable("libreoffice");
    if (office.isEmpty())
        office = QStandardPaths::findExecutable("soffice");
    if (office.isEmpty())
        GTEST_SKIP() << "LibreOffice is not installed";
    IsolatedHome home;
    TKVXlsxWorkbook wb;
    TKVXlsxSheet *info = wb.GetSheet("Info");
    info->SetBold(1, 1, 1, 2);
    info->Cells().SetItem(1, 1, "Aufzeichnung");
    info->Cells().SetItem(3, 2, "01.02.03");
    TKVXlsxSheet *data = wb.GetSheet("Daten");
    data->Cells().SetItem(1, 1, "Datum");
    data->Cells().SetItem(4, 1, "12.03.24 10:15:00");
    data->Cells().SetItem(4, 2, 1.23);
    data->Cells().SetItem(4, 3, " -");
    const QString path = home.path("check.xlsx");
    wb.SaveToFile(path);

    QProcess p;
    p.start(office, {"--headless", "-env:UserInstallation=file://" + home.path("lo"), "--convert-to",
                     "csv:Text - txt - csv (StarCalc):44,34,76,1,,0,false,true,false,false,false,-1",
                     "--outdir", home.path("csv"), path});
    ASSERT_TRUE(p.waitForFinished(120000));
    auto read = [&](const QString &name) {
        QFile f(home.path("csv/" + name));
        return f.open(QIODevice::ReadOnly) ? QString::fromUtf8(f.readAll()) : QString("<missing>");
    };
    EXPECT_EQ(read("check-Info.csv").trimmed(), QString("Aufzeichnung,\n,\n,01.02.03"));
    EXPECT_EQ(read("check-Daten.csv").trimmed(), QString("Datum,,\n,,\n,,\n12.03.24 10:15:00,1.23, -"));
}

}  // namespace
