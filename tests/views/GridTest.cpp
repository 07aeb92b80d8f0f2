/*
 * Runs the table views of the programs against small recordings, log files and control jobs made
 * on the spot: the read buffer under the data grid, the data grid itself, the log grid and the job
 * grid. The data grid takes its columns from PadList, its records from the data file and the texts
 * of marker records from the log file. Cells are addressed as column, then row, with the captions
 * in row 0 and the first entry in row 1. Columns and fonts are set before a grid is initialised,
 * and it is initialised again when its log has changed.
 */
#include "views/KVGrid.h"
#include "views/KVGridCtrl.h"

#include "base/KVLocalization.h"
#include "base/KVTime.h"
#include "device/KVFiles.h"
#include "device/KVParamSet.h"
#include "platform/KVFormat.h"
#include "tests/views/ViewsTestUtil.h"

#include <gtest/gtest.h>

#include <QHeaderView>
#include <QStyle>

#include <cstdlib>
#include <ctime>

using viewtest::kT0;
using viewtest::Recording;

using viewtest::Language;

namespace {

constexpr int kGerman = 0, kEnglish = 1;

// Passes sen twice, as the sensor's index and as its channel in the record. That is right while
// every sensor is recorded; a recording with a gap needs two different numbers and must build its
// items directly. A negative sen gives a column without a sensor.
std::unique_ptr<TKVPadListItem> Column(uint8_t what, TKVTarget *t = nullptr, int sen = -1, uint8_t unit = 0,
                                       uint8_t mode = 0, uint8_t prec = 2, const QString &fmt = {},
                                       const TParamSet *param = nullptr) {
    return std::make_unique<TKVPadListItem>(what, unit, mode, 10, prec, 0, fmt, int16_t(sen), int16_t(sen),
                                            t && sen >= 0 ? t->SEN[size_t(sen)].get() : nullptr, param);
}

// The grid keeps plain pointers to the recording's target and file and to the log, so it is
// declared last and destroyed first.
struct GridFixture {
    Recording rec;
    TKVFileLOG log;
    TKVGridDTA grid;

    explicit GridFixture(const std::vector<viewtest::Record> &recs) : rec(recs) {
        log.SetPath(rec.home.path("LL00C801.LOG"));
        grid.fTarget = &rec.target;
        grid.fFileDTA = &rec.file;
        grid.fFileLOG = &log;
    }
    // Kept out of the constructor because the test fills PadList first, and the widths are worked
    // out from those columns. A test that adds log items afterwards calls it again.
    void init() {
        log.Init(TKVFileLOGItem::kSize);
        grid.AdjustColWidths();
        grid.Init();
    }
};

} // namespace

// The first byte of each 20-byte record is its index, so a byte read back tells which record the
// buffer really holds. A window takes 51 whole records, 0 to 50, and the last 4 of the 1024 bytes
// stay unused.
TEST(GridBuffer, AWindowOf1024BytesFollowsTheRequestedRows) {
    limnoro::test::IsolatedHome home;
    const QString path = home.path("d.kdl");
    QByteArray bytes(20 * 200, 0);
    for (int i = 0; i < 200; ++i)
        bytes[i * 20] = char(i);
    QFile f(path);
    f.open(QIODevice::WriteOnly);
    f.write(bytes);
    // Closed before the buffer opens the path, so that all 4000 bytes are in the file.
    f.close();

    TKVGridBuffer b;
    ASSERT_TRUE(b.Init(path, 20));
    EXPECT_EQ(b.fNumOfRec, 51u); // 1024 div 20
    EXPECT_TRUE(b.IndexInBuffer(50));
    EXPECT_FALSE(b.IndexInBuffer(51));
    // The new window begins at the requested record and covers 51 to 101, so record 60 is in it
    // and record 0 no longer is.
    ASSERT_TRUE(b.FillBuffer(51)); // row 52
    EXPECT_EQ(b.fFirst, 51u);
    EXPECT_EQ(*b.GetData(60), 60);
    EXPECT_FALSE(b.IndexInBuffer(0));
    ASSERT_TRUE(b.FillBuffer(0)); // row 1 again
    EXPECT_EQ(b.fFirst, 0u);
    // One load by Init and one by each of the two FillBuffer calls; the IndexInBuffer and GetData
    // calls add none.
    EXPECT_EQ(b.LoadCount, 3);
}

// Row r shows record r - 1. Unit 245 gives seconds and 246 minutes: row 3 lies 120 seconds after
// the first record, hence "2.0" with one decimal.
TEST(GridDTA, RowsReadTheRecordsLazily) {
    GridFixture g(viewtest::Ramp(500, 60));
    g.grid.PadList.push_back(Column(kColRow));
    g.grid.PadList.push_back(Column(kColSincePrev, nullptr, -1, 245, 0, 0));
    g.grid.PadList.push_back(Column(kColSinceFirst, nullptr, -1, 246, 0, 1));
    g.grid.PadList.push_back(Column(kColSeconds));
    g.grid.PadList.push_back(Column(kColDigits, &g.rec.target, 0));
    g.init();
    EXPECT_EQ(g.grid.RowCount(), 501);
    EXPECT_EQ(g.grid.CellText(1, 1), "0"); // the first record against the file's first time
    EXPECT_EQ(g.grid.CellText(1, 2), "60");
    EXPECT_EQ(g.grid.CellText(2, 3), "2.0"); // minutes since the first record
    EXPECT_EQ(g.grid.CellText(3, 1), QString::number(kT0));
    EXPECT_EQ(g.grid.CellText(4, 1), "2710"); // 10000 digits
    // Counts loads from here on. Row 400 is outside the window in memory and costs one load, even
    // for the plain row number; row 401 is then served from the same window.
    const int loads = g.grid.Buffer.LoadCount;
    EXPECT_EQ(g.grid.CellText(0, 400), "400");
    EXPECT_EQ(g.grid.Buffer.LoadCount, loads + 1);
    EXPECT_EQ(g.grid.CellText(0, 401), "401"); // same window
    EXPECT_EQ(g.grid.Buffer.LoadCount, loads + 1);
}

// The top bit of a record's time makes it a marker. The log item carries the same time without
// that bit, so the grid has to mask it off to find the item.
TEST(GridDTA, MarkerRecordsShowTheirLogItemInsteadOfValues) {
    GridFixture g({{kT0, {20000, 25000, 1}}, {(kT0 + 60) | 0x80000000u, {0, 0, 0}}});
    g.grid.PadList.push_back(Column(kColValue, &g.rec.target, 0, 36, 0, 3));
    g.grid.PadList.push_back(Column(kColDigits, &g.rec.target, 0));
    g.grid.PadList.push_back(Column(kColAction));
    g.grid.PadList.push_back(Column(kColUser));
    g.init();
    EXPECT_EQ(g.grid.CellText(2, 2), ""); // no log file yet: the action stays empty

    TKVFileLOGItem item;
    item.SetTime(kT0 + 60);
    // Two characters packed into 16 bits, the first in the low byte, which the user column shows
    // as "AB".
    item.SetUser(uint16_t('A' | 'B' << 8));
    item.SetWhat(2);
    item.SetText("Pumpe an");
    ASSERT_TRUE(g.log.AddItem(item));
    // Initialised again so that the grid takes in the log item added since the first time.
    g.init();
    EXPECT_EQ(g.grid.CellText(0, 2), "");
    EXPECT_EQ(g.grid.CellText(1, 2), "");
    EXPECT_EQ(g.grid.CellText(2, 2), "Pumpe an");
    EXPECT_EQ(g.grid.CellText(3, 2), "AB");
    // An ordinary record is the reverse of a marker: its value is shown and its action stays
    // empty.
    EXPECT_EQ(g.grid.CellText(2, 1), "");
    EXPECT_FALSE(g.grid.CellText(0, 1).isEmpty());
}

TEST(GridDTA, ValueCells) {
    // The second record tests the limit for missing values: 0xFFF0 for sensor 0 is the lowest of
    // them, 0xFFF5 for sensor 1 lies just above it.
    GridFixture g({{kT0, {32500, 25000, 1}}, {kT0 + 60, {0xFFF0, 0xFFF5, 1}}});
    TParamSet p;
    // With 60 degrees the level is divided by cos 60° = 0.5, so 5.000 becomes 10.000 in the second
    // column.
    p.InitAngle(60);
    g.grid.PadList.push_back(Column(kColValue, &g.rec.target, 0, 36, 0, 3));
    g.grid.PadList.push_back(Column(kColValue, &g.rec.target, 0, 36, 0, 3, {}, &p));
    g.grid.PadList.push_back(Column(kColValue, &g.rec.target, 1, 51, 0, 2));
    g.init();
    EXPECT_EQ(g.grid.CellText(0, 1), "5.000");  // half of 0..10 m
    EXPECT_EQ(g.grid.CellText(1, 1), "10.000"); // along a tube inclined by 60°: twice the level
    EXPECT_EQ(g.grid.CellText(0, 2), "-");
    EXPECT_EQ(g.grid.CellText(2, 2), "-"); // every raw value from 0xFFF0 up is missing
}

// A recording that leaves a sensor out packs the recorded values one after
// the other: the columns after the gap must read their own channel, not the
// one at their sensor's index. The same records with every sensor recorded
// give the texts to compare with.
TEST(GridDTA, ColumnsAfterASensorLeftOutOfTheRecordingShowTheirOwnValues) {
    const std::vector<viewtest::Record> recs = {
        {kT0, {20000, 25000, 30000}}, {kT0 + 60, {21000, 26000, viewtest::kNoValue}}, {kT0 + 120, {22000, 27000, 100}}};
    GridFixture full(recs);
    // Temperature not recorded: each record is the time, level and conductivity.
    GridFixture skip(std::vector<viewtest::Record>{});
    TKVTarget &t = skip.rec.target;
    // Bits 0 and 2 stand for the level and the conductivity. Two values of 2 bytes make 4, and 8
    // with the time. Mask and sizes are set before the two Assign calls so that these work on the
    // new layout.
    t.READ.MASK[0] = 0b101;
    t.READ.iRecSize = 4;
    t.READ.iRecSizeWithT = 8;
    t.AssignRecStatusToSen();
    t.AssignValueOfsToSen();
    QByteArray bytes;
    // Writes each record as two 32-bit words, low byte first: the time, then level in the low half
    // and conductivity in the high half. 20000 and 30000 (0x4E20, 0x7530) become the bytes 20 4E
    // 30 75.
    for (const viewtest::Record &r : recs)
        for (uint32_t field : {r.time, uint32_t(r.v[0]) | uint32_t(r.v[2]) << 16})
            for (int i = 0; i < 4; ++i)
                bytes.append(char((field >> (8 * i)) & 0xFF));
    QFile f(skip.rec.path);
    ASSERT_TRUE(f.open(QIODevice::WriteOnly | QIODevice::Truncate));
    f.write(bytes);
    f.close();
    // Comes after the file is closed, because the recording was created without records and its
    // file has just been replaced.
    t.FindMinAndMaxValues(skip.rec.path);

    // Sensor 2 is channel 2 of a full record but channel 1 of the packed one. Column() cannot
    // express that, so the items are built here with both numbers.
    struct Col {
        uint8_t what;
        int sen, recFull, recSkip;
        uint8_t unit, prec;
    } cols[] = {{kColValue, 0, 0, 0, 36, 3}, {kColValue, 2, 2, 1, 67, 0}, {kColDigits, 2, 2, 1, 0, 0}};
    for (const Col &c : cols) {
        full.grid.PadList.push_back(
            std::make_unique<TKVPadListItem>(c.what, c.unit, 0, 10, c.prec, 0, QString(), int16_t(c.sen),
                                             int16_t(c.recFull), full.rec.target.SEN[size_t(c.sen)].get(), nullptr));
        skip.grid.PadList.push_back(std::make_unique<TKVPadListItem>(c.what, c.unit, 0, 10, c.prec, 0, QString(),
                                                                     int16_t(c.sen), int16_t(c.recSkip),
                                                                     t.SEN[size_t(c.sen)].get(), nullptr));
    }
    full.init();
    skip.init();
    ASSERT_EQ(skip.grid.RowCount(), 4);
    for (int r = 1; r <= 3; ++r)
        for (int c = 0; c < 3; ++c)
            EXPECT_EQ(skip.grid.CellText(c, r), full.grid.CellText(c, r)) << "row " << r << " column " << c;
    EXPECT_EQ(skip.grid.CellText(2, 1), "7530"); // 30000 digits of the conductivity sensor
    EXPECT_EQ(skip.grid.CellText(1, 2), "-");
    EXPECT_EQ(skip.grid.CellText(0, 3), full.grid.CellText(0, 3));
}

// The language is switched after init() and the captions follow, so they are put together when
// asked for. The flag on sensor 2 puts the reference temperature at the start of its second line;
// a digits column leaves that line empty.
TEST(GridDTA, HeaderLinesInBothLanguages) {
    GridFixture g(viewtest::Ramp(2, 60));
    g.rec.target.SEN[2]->bIsLF20 = true;
    g.grid.PadList.push_back(Column(kColRow));
    g.grid.PadList.push_back(Column(kColValue, &g.rec.target, 2, 67, 0));
    g.grid.PadList.push_back(Column(kColDigits, &g.rec.target, 1));
    g.init();
    {
        Language l(kEnglish);
        EXPECT_EQ(g.grid.CellText(0, 0), "No.");
        const QStringList lines = g.grid.CellText(1, 0).split('\n');
        ASSERT_EQ(lines.size(), 3);
        EXPECT_TRUE(lines[1].startsWith("(Ref. 20C) "));
        EXPECT_EQ(g.grid.CellText(2, 0), "[1]\n\ndigital");
    }
    Language l(kGerman);
    EXPECT_EQ(g.grid.CellText(0, 0), "Nr.");
}

// Noon UTC is 13:00 in Berlin in January and 14:00 in July. One offset for the whole file, such as
// today's, would get one of the two rows wrong.
TEST(GridDTA, EachRecordOfAUTCDeviceGetsTheOffsetOfItsOwnInstant) {
    const char *old = std::getenv("TZ");
    // Copied at once, since setenv may invalidate the pointer from getenv; afterwards old serves
    // only to tell an unset variable from an empty one.
    const std::string saved = old ? old : "";
    setenv("TZ", "Europe/Berlin", 1);
    tzset();
    const uint32_t winter = DateTimeToDevTime(kvplatform::EncodeDateTime(2020, 1, 15, 12, 0, 0));
    const uint32_t summer = DateTimeToDevTime(kvplatform::EncodeDateTime(2020, 7, 15, 12, 0, 0));
    GridFixture g({{winter, {1, 1, 1}}, {summer, {1, 1, 1}}});
    g.rec.target.READ.iOptions |= 0x4; // records in UTC
    g.grid.PadList.push_back(Column(kColTime, nullptr, -1, 0, 0, 0, "hh:nn"));
    g.init();
    EXPECT_EQ(g.grid.CellText(0, 1), "13:00");
    EXPECT_EQ(g.grid.CellText(0, 2), "14:00");
    g.grid.fTimeAsUTC = true;
    EXPECT_EQ(g.grid.CellText(0, 2), "12:00");
    // The time zone belongs to the whole process, so later tests would run in Berlin time without
    // this. tzset makes the C library take up the restored value.
    if (old)
        setenv("TZ", saved.c_str(), 1);
    else
        unsetenv("TZ");
    tzset();
}

TEST(GridLOG, OneRowPerItemAndHiddenWhenEmpty) {
    limnoro::test::IsolatedHome home;
    TKVTarget target;
    viewtest::MakeTarget(target);
    TKVFileLOG log;
    log.SetPath(home.path("LL00C801.LOG"));
    TKVGridLOG grid;
    grid.fFileLOG = &log;
    grid.fTarget = &target;
    // Shown first so that the check below proves something: a new top-level widget that was never
    // shown counts as hidden anyway.
    grid.show();
    grid.Init();
    EXPECT_TRUE(grid.isHidden());

    for (int i = 0; i < 3; ++i) {
        TKVFileLOGItem item;
        item.SetTime(kT0 + 60 * uint32_t(i));
        item.SetWhat(i == 2 ? 7 : 2);
        item.SetText(QString("Eintrag %1").arg(i));
        log.AddItem(item);
    }
    Language l(kEnglish);
    grid.Init();
    // Init sets up the grid, this call fills in the entries; both run after the language is chosen
    // because the captions and kinds are written as text.
    grid.DrawValuesFromFileV6();
    EXPECT_FALSE(grid.isHidden());
    EXPECT_EQ(grid.RowCountWithCaption(), 4);
    EXPECT_EQ(grid.columnCount(), 5);
    EXPECT_EQ(grid.Cells(0, 0), "No.");
    EXPECT_EQ(grid.Cells(0, 3), "3");
    EXPECT_EQ(grid.Cells(1, 1), "01.01.2007");
    EXPECT_EQ(grid.Cells(2, 2), "00:01:00");
    EXPECT_EQ(grid.Cells(4, 2), "Eintrag 1");
    // The third item's own text, "Eintrag 2", gives way to the error word because kind 7 is not
    // known.
    EXPECT_EQ(grid.Cells(4, 3), "ERROR"); // an unknown kind
    grid.fIsAdmin = true;
    grid.Init();
    EXPECT_EQ(grid.columnCount(), 6);
}

// Job i stands in row i + 1. With job 1 active, job 0 counts as finished, job 1 as running and job
// 2 as still to come.
TEST(GridCTRL, JobsWithTheirStateKindAndTimes) {
    TKVTarget t;
    viewtest::MakeTarget(t);
    t.READ.iNumOfCtrl = 3;
    t.READ.iActiveCtrl = 1;
    t.READ.CTRL[0].iOptions = 1;
    t.READ.CTRL[0].DELTA = 900;
    // Limits with a meaning of their own: a start of 0 reads "immediately", and a stop at the
    // largest signed 32-bit number reads "unlimited".
    t.READ.CTRL[0].StartIs = 0;
    t.READ.CTRL[0].StopIs = 2147483647u;
    t.READ.CTRL[1].iOptions = 2;
    t.READ.CTRL[1].sName = "Pumpversuch";
    t.READ.CTRL[1].StartIs = kT0;
    t.READ.CTRL[1].StopIs = kT0 + 3600;
    std::vector<QIcon> images(5);
    TKVGridCTRL grid;
    grid.setRowCount(5);
    grid.fTarget = &t;
    EXPECT_TRUE(grid.Cell(1, 0).text.isEmpty()); // no images: nothing at all
    grid.fImageList = &images;
    Language en(kEnglish);
    EXPECT_EQ(grid.Cell(1, 0).text, "Control jobs");
    EXPECT_EQ(grid.Cell(1, 1).style, TKVGridCTRL::TStyle::Finished);
    EXPECT_EQ(grid.Cell(0, 2).image, TKVGridCTRL::kImgRunning);
    EXPECT_EQ(grid.Cell(1, 2).style, TKVGridCTRL::TStyle::Running);
    EXPECT_EQ(grid.Cell(1, 3).style, TKVGridCTRL::TStyle::Plain);
    EXPECT_TRUE(grid.Cell(1, 1).text.startsWith("Fixed interval: "));
    EXPECT_EQ(grid.Cell(1, 1).image, TKVGridCTRL::kImgInterval);
    EXPECT_EQ(grid.Cell(1, 2).text, "Table: Pumpversuch");
    EXPECT_EQ(grid.Cell(2, 1).text, "immediately");
    EXPECT_EQ(grid.Cell(3, 1).text, "unlimited");
    EXPECT_EQ(grid.Cell(2, 2).text, "01.01.2007 00:00:00");
    EXPECT_TRUE(grid.Cell(1, 4).text.isEmpty()); // beyond the jobs
    {
        Language de(kGerman);
        EXPECT_EQ(grid.Cell(2, 1).text, "sofort");
        EXPECT_EQ(grid.Cell(3, 1).text, "unbegrenzt");
    }
    // Cell() only works out what a cell should show; Refresh carries it into the table's items,
    // where a finished job appears struck out.
    grid.Refresh();
    EXPECT_TRUE(grid.item(1, 1)->font().strikeOut());
}

namespace {

// Room a cell's text needs in a grid: the text in the grid's font and the
// margins the grid draws on both sides of it.
int NeededWidth(const QTableView &v, const QString &text) {
    // Qt's item views indent a cell's text by the style's focus frame margin plus one pixel.
    const int margin = v.style()->pixelMetric(QStyle::PM_FocusFrameHMargin, nullptr, &v) + 1;
    return v.fontMetrics().horizontalAdvance(text) + 2 * margin;
}

} // namespace

// Column widths were pixel widths of another desktop's font: dates, header
// words and hex digits came out cut ("01.01....", "Conductivit").
TEST(GridSizing, EveryColumnHoldsItsHeaderAndItsCellsInTheGridsFont) {
    for (int lang : {kGerman, kEnglish}) {
        Language l(lang);
        GridFixture g(viewtest::Ramp(300, 600, 10000, 150));
        QFont big = g.grid.font();
        big.setPointSize(15);
        // Both fonts are set before init(), which measures the texts. The header has a font of its
        // own and needs the size separately.
        g.grid.setFont(big);
        g.grid.horizontalHeader()->setFont(big);
        g.grid.PadList.push_back(Column(kColRow));
        g.grid.PadList.push_back(Column(kColDate, nullptr, -1, 0, 0, 2, "dd.mm.yyyy"));
        g.grid.PadList.push_back(Column(kColTime, nullptr, -1, 0, 0, 2, "hh:nn:ss"));
        g.grid.PadList.push_back(Column(kColSincePrev, nullptr, -1, 246, 0, 1));
        g.grid.PadList.push_back(Column(kColValue, &g.rec.target, 0, 36, 0, 3));
        g.grid.PadList.push_back(Column(kColValue, &g.rec.target, 2, 67, 0, 0));
        g.grid.PadList.push_back(Column(kColDigits, &g.rec.target, 0));
        g.init();
        const int rows = g.grid.RowCount() - 1;
        ASSERT_EQ(rows, 300);
        for (int c = 0; c < g.grid.ColCount(); ++c) {
            const int width = g.grid.columnWidth(c);
            // The column's nominal width remains the lower limit; measuring may widen a column but
            // not narrow it.
            EXPECT_GE(width, TKVGridDTA::ColumnWidth(*g.grid.PadList[size_t(c)])) << c;
            const QStringList header = g.grid.CellText(c, 0).split('\n');
            const QFontMetrics hfm(g.grid.horizontalHeader()->font());
            for (const QString &line : header)
                EXPECT_LE(hfm.horizontalAdvance(line), width) << lang << " header " << line.toStdString();
            EXPECT_GE(g.grid.horizontalHeader()->height(), int(header.size()) * hfm.lineSpacing());
            // The rows in the middle were not measured: they must fit too.
            for (int r : {1, 2, 150, rows - 1, rows})
                EXPECT_LE(NeededWidth(g.grid, g.grid.CellText(c, r)), width)
                    << lang << " column " << c << " row " << r << " " << g.grid.CellText(c, r).toStdString();
        }
    }
}

TEST(GridSizing, LogGridFitsItsEntriesAndSharesTheRowHeight) {
    limnoro::test::IsolatedHome home;
    TKVTarget target;
    viewtest::MakeTarget(target);
    TKVFileLOG log;
    log.SetPath(home.path("LL00C801.LOG"));
    for (int i = 0; i < 4; ++i) {
        TKVFileLOGItem item;
        item.SetTime(kT0 + 3600 * uint32_t(i));
        item.SetWhat(2);
        // The longest text is in the last entry, so a width taken from the first rows alone would
        // cut it.
        item.SetText(i == 3 ? QString("Pumpe eingeschaltet, Brunnen 7") : QString("Eintrag %1").arg(i));
        log.AddItem(item);
    }
    Language l(kGerman);
    TKVGridLOG grid;
    QFont big = grid.font();
    big.setPointSize(15);
    grid.setFont(big);
    grid.horizontalHeader()->setFont(big);
    grid.fFileLOG = &log;
    grid.fTarget = &target;
    grid.Init();
    grid.DrawValuesFromFileV6();
    for (int c = 0; c < grid.columnCount(); ++c) {
        const QFontMetrics hfm(grid.horizontalHeader()->font());
        EXPECT_LE(hfm.horizontalAdvance(grid.Cells(c, 0)), grid.columnWidth(c)) << c;
        for (int r = 1; r < grid.RowCountWithCaption(); ++r)
            EXPECT_LE(NeededWidth(grid, grid.Cells(c, r)), grid.columnWidth(c))
                << c << " " << grid.Cells(c, r).toStdString();
    }

    // A data grid in the same font must come to the same row height as the log grid, although
    // their contents differ.
    GridFixture g(viewtest::Ramp(3, 60));
    g.grid.setFont(big);
    g.grid.PadList.push_back(Column(kColRow));
    g.init();
    EXPECT_EQ(g.grid.verticalHeader()->defaultSectionSize(), grid.verticalHeader()->defaultSectionSize());
    EXPECT_GE(grid.verticalHeader()->defaultSectionSize(), grid.fontMetrics().height());
}
