#include "conversion/KVXlsxExcel.h"
#include "platform/KVZip.h"
#include "tests/common/TestEnv.h"

#include <gtest/gtest.h>

using namespace kvplatform;
using limnoro::test::IsolatedHome;

namespace {

TEST(ExcelAutomation, BatchFlowWritesTheWorkbook) {
    IsolatedHome home;
    auto app = CreateExcelApplication();
    QStringList opened;
    app->OnOpenDocument = [&](const QString &p) { opened << p; };
    app->SetVisible(false);
    app->DisplayAlerts = false;
    app->DefaultSaveFormat = kExcelFormatXlsx;
    app->SheetsInNewWorkbook = 2;
    auto book = app->AddWorkbook();
    ASSERT_EQ(book->SheetCount(), 2);
    EXPECT_EQ(book->Sheets(2).Name(), "Sheet2");
    book->Sheets(1).SetName("Info");
    book->Sheets(2).SetName("Daten");

    app->Sheets("info").Range("A1:B1").Select();
    app->SelectionFont().SetBold(true);
    TKVExcelSheet info = app->Sheets("Info");
    info.Cells(1, 1).SetValue(QString("Aufzeichnung"));
    info.Cells(5, 2).SetValue(QString("1000"));  // a count written as text stays text
    TKVExcelSheet data = app->Sheets("Daten");
    TKVExcelRange cells = data.Range("A1");
    cells.Item(4, 2).SetValue(12.5);
    data.Cells(4, 1).SetValue(QString("=1+1"));
    EXPECT_TRUE(info.Cells(1, 2).Bold());
    EXPECT_FALSE(info.Cells(2, 1).Bold());
    EXPECT_EQ(data.Cells(4, 2).Value().toDouble(), 12.5);

    const QString path = home.path("batch.xlsx");
    book->SaveCopyAs(path);
    EXPECT_TRUE(book->FullName().isEmpty());  // a copy does not rename the workbook
    book->Close();
    app->Quit();
    EXPECT_TRUE(opened.isEmpty());

    TKVZipReader r(path);
    const QByteArray s1 = r.Read("xl/worksheets/sheet1.xml");
    const QByteArray s2 = r.Read("xl/worksheets/sheet2.xml");
    EXPECT_TRUE(r.Read("xl/workbook.xml").contains(R"(<sheet name="Info" sheetId="1" r:id="rId1"/><sheet name="Daten" sheetId="2" r:id="rId2"/>)"));
    EXPECT_TRUE(s1.contains(R"(<row r="1"><c r="A1" t="inlineStr" s="1"><is><t xml:space="preserve">Aufzeichnung</t></is></c></row>)"));
    EXPECT_TRUE(s1.contains(R"(<c r="B5" t="inlineStr"><is><t xml:space="preserve">1000</t></is></c>)"));
    EXPECT_TRUE(s2.contains(R"(<row r="4"><c r="A4" t="inlineStr"><is><t xml:space="preserve">=1+1</t></is></c><c r="B4"><v>12.5</v></c></row>)"));
}

TEST(ExcelAutomation, FailingCallsThrow) {
    IsolatedHome home;
    auto app = CreateExcelApplication();
    EXPECT_THROW(app->Sheets(1), TKVExcelError);  // no workbook yet
    auto book = app->AddWorkbook();
    EXPECT_EQ(book->SheetCount(), 1);
    EXPECT_THROW(app->Sheets("Daten"), TKVExcelError);
    EXPECT_THROW(app->Sheets(2), TKVExcelError);
    EXPECT_THROW(app->SelectionFont(), TKVExcelError);
    EXPECT_THROW(book->Sheets(1).Range("1A"), TKVExcelError);
    EXPECT_THROW(book->Sheets(1).Cells(0, 1), TKVExcelError);
    book->Sheets(1).SetName("Daten");
    app->AddWorkbook();  // the newest is the active one
    EXPECT_THROW(app->Sheets("Daten"), TKVExcelError);
    EXPECT_THROW(book->SaveAs(home.path("x.xls"), 56), TKVExcelError);
    EXPECT_THROW(book->SaveAs(home.path("no/folder/x.xlsx")), TKVExcelError);

    TKVExcelSheet kept = book->Sheets(1);
    book->Close();
    EXPECT_THROW(kept.Cells(1, 1).SetValue(1.0), TKVExcelError);
    EXPECT_THROW(kept.Name(), TKVExcelError);
    app->Quit();
    EXPECT_THROW(app->AddWorkbook(), TKVExcelError);
}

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
    opened.clear();
    {
        auto app = CreateExcelApplication();
        app->OnOpenDocument = [&](const QString &p) { opened << p; };
        auto book = app->AddWorkbook();
        app->SetVisible(true);  // nothing to show before the first save
        EXPECT_TRUE(opened.isEmpty());
        book->Sheets(1).Cells(1, 1).SetValue(1.0);
        EXPECT_FALSE(book->Saved());
        book->SaveAs(home.path("b.xlsx"));
        EXPECT_EQ(opened, QStringList{home.path("b.xlsx")});
    }
}

TEST(ExcelAutomation, Addresses) {
    const struct {
        const char *text;
        bool ok;
        int r1, c1, r2, c2;
    } cases[] = {
        {"A1", true, 1, 1, 1, 1},       {"a1:b1", true, 1, 1, 1, 2},  {"$B$3", true, 3, 2, 3, 2},
        {"AA10:C2", true, 2, 3, 10, 27}, {"XFD1048576", true, 1048576, 16384, 1048576, 16384},
        {"XFE1", false, 0, 0, 0, 0},    {"A0", false, 0, 0, 0, 0},    {"A", false, 0, 0, 0, 0},
        {"1", false, 0, 0, 0, 0},       {"A1:", false, 0, 0, 0, 0},   {"A1B", false, 0, 0, 0, 0},
        {"", false, 0, 0, 0, 0},
    };
    for (const auto &c : cases) {
        int r1 = 0, c1 = 0, r2 = 0, c2 = 0;
        EXPECT_EQ(ParseExcelAddress(c.text, r1, c1, r2, c2), c.ok) << c.text;
        if (c.ok) {
            EXPECT_EQ(std::tuple(r1, c1, r2, c2), std::tuple(c.r1, c.c1, c.r2, c.c2)) << c.text;
        }
    }
}

}  // namespace
