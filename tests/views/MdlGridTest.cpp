/*
 * Checks the texts, sizes and buffering of three logger tables: the measured records, the log and
 * the control jobs. Most tests open the checked-in recording, change its target in memory where a
 * case needs it, point a grid at it, initialise the grid and read cells back. The record table
 * also needs its list of columns, handed over by AssignPad before Init. CellText, Cells and Cell
 * take the column first and have the headings in row 0, so record n, counted from zero, stands in
 * row n + 1. Guard objects set the language and time zone and put them back at the end of their
 * scope.
 */
#include "views/KVGridCtrl_MDLV2.h"
#include "views/KVGrid_MDLV2.h"

#include "base/KVDecl.h"
#include "base/KVDecl_MDLV2.h"
#include "tests/views/MdlViewsTestUtil.h"

#include <QFile>
#include <QFontMetrics>
#include <QHeaderView>
#include <QPlainTextEdit>
#include <QStyle>
#include <gtest/gtest.h>

#include <algorithm>

using mdlview::Language;
using mdlview::Recording;

namespace {

// Makes a column that needs no channel, such as a time or the row number. Columns for inputs and
// sensors come from MakeValuePadItemMDL, which needs the target.
TKVPadItemMDL Col(int32_t what, int32_t unit = 0, uint8_t prec = 0) {
    TKVPadItemMDL c;
    c.What = what;
    c.UnitID = unit;
    c.Prec = prec;
    return c;
}

// The grid holds pointers into rec, so rec is declared first and destroyed last. Tests that alter
// rec.target do so before they add columns and call init().
struct Table {
    Recording rec;
    TKVGridDTA_MDLV2 grid;
    TKVPad_MDLV2 pad;

    Table() {
        grid.fTarget = &rec.target;
        grid.fFileDTA = &rec.dta;
        grid.fFileLOG = &rec.log;
    }
    // Returns the column's index, which the tests then pass to CellText. The result of Add is
    // dropped, so the index is right only while the pad still has room.
    int add(const TKVPadItemMDL &c) {
        pad.Add(c);
        return pad.NumOfItem - 1;
    }
    // The sub index picks a sensor within a slot and stays 0 for plain inputs. The last argument
    // chooses between the scaled value and the raw digits.
    int value(int32_t group, int32_t idx, int32_t sub = 0, int32_t what = kColValueMDL) {
        return add(MakeValuePadItemMDL(rec.target, group, idx, sub, what));
    }
    // Columns have to be added before this call, because the pad is handed over here.
    void init() {
        grid.AssignPad(pad);
        grid.Init();
    }
};

// A data file of aCount records of aSize bytes whose times count up from
// 1000 in steps of 60 s.
QString WriteRecords(const limnoro::test::IsolatedHome &home, int aSize, int aCount) {
    // Every call uses the same name, and WriteOnly truncates, so a later call replaces the earlier
    // file. The file closes on return, which flushes the records before a reader opens the path.
    const QString path = home.path("data.MDL");
    QFile f(path);
    EXPECT_TRUE(f.open(QIODevice::WriteOnly));
    for (int i = 0; i < aCount; ++i) {
        // Everything after the time stays zero. A record of fewer than four bytes has no room for
        // the time and is written as zeros alone, so the time can't be stored past the end of the
        // array.
        QByteArray r(aSize, '\0');
        if (aSize >= 4)
            CardinalToBuffer(reinterpret_cast<uint8_t *>(r.data()), 0, uint32_t(1000 + 60 * i));
        f.write(r);
    }
    return path;
}

} // namespace

// A window holds as many whole records as fit into 1024 bytes, but at least one: 1024 / 260 gives
// 3, 1024 / 22 gives 46 (1012 bytes), and 1024 / 2000 gives 0, which has to become 1. First is the
// first record held and Last is one past the last.
TEST(MdlGridBuffer, WindowOf1024BytesWhateverTheRecordSize) {
    limnoro::test::IsolatedHome home;
    struct Case {
        int recSize, records, row; // row of the table to draw
        uint32_t perFill, first, last;
    };
    const Case cases[] = {
        {260, 10, 5, 3, 4, 7},   // three records per window; row 5 loads records 4 to 6
        {260, 5, 5, 3, 4, 5},    // at the end of the file the window holds what is left
        {22, 100, 2, 46, 0, 46}, // the first window is the one Init reads
        {2000, 3, 2, 1, 1, 2},   // a record larger than the window still fits, alone
    };
    // Each pass has its own file object and grid, so no window is carried over from the case
    // before.
    for (const Case &c : cases) {
        SCOPED_TRACE(testing::Message() << "record size " << c.recSize << ", row " << c.row);
        Recording rec;
        rec.target.READ.iRecSizeWithT = c.recSize;
        TKVFileDTA dta;
        dta.SetPath(WriteRecords(home, c.recSize, c.records));
        TKVGridDTA_MDLV2 grid;
        grid.fTarget = &rec.target;
        grid.fFileDTA = &dta;
        TKVPad_MDLV2 pad;
        pad.Add(Col(kColSecondsMDL));
        grid.AssignPad(pad);
        grid.Init();
        EXPECT_EQ(grid.Buffer.RecordsPerFill(), c.perFill);
        EXPECT_EQ(grid.RowCount(), c.records + 1);
        // Reading the cell is what moves the window, so First and Last are checked after it. Row 5
        // shows record 4, whose time is 1000 + 60 * 4 = 1240.
        EXPECT_EQ(grid.CellText(0, c.row), QString::number(1000 + 60 * (c.row - 1)));
        EXPECT_EQ(grid.Buffer.First, c.first);
        EXPECT_EQ(grid.Buffer.Last, c.last);
    }
}

TEST(MdlGridBuffer, RecordSizeZeroOrMissingFileShowsNothing) {
    limnoro::test::IsolatedHome home;
    TKVGridBufferMDL b;
    // The file has three records, but a record size of 0 gives no way to count them, so Init fails
    // and the buffer must stay empty: no records, and null for record 0.
    EXPECT_FALSE(b.Init(WriteRecords(home, 22, 3), 0));
    EXPECT_EQ(b.NumOfRec, 0u);
    EXPECT_EQ(b.GetData(0), nullptr);
    EXPECT_FALSE(b.IndexInBuffer(0));
    EXPECT_FALSE(b.Init(home.path("missing.MDL"), 22));
    EXPECT_EQ(b.GetData(0), nullptr);

    Recording rec;
    // The same case seen through the grid: only the heading row is left, and the cell below it
    // gives an empty text although there is no record behind it.
    rec.target.READ.iRecSizeWithT = 0;
    TKVGridDTA_MDLV2 grid;
    grid.fTarget = &rec.target;
    grid.fFileDTA = &rec.dta;
    TKVPad_MDLV2 pad;
    pad.Add(Col(kColDateMDL));
    grid.AssignPad(pad);
    grid.Init();
    EXPECT_EQ(grid.RowCount(), 1);
    EXPECT_EQ(grid.CellText(0, 1), "");
}

// Row 1 is the old record, rows 2 to 12 are the hours from 00:00 to 10:00, row 13 is the marker,
// rows 14 to 26 are 11:00 to 23:00 and row 27 is the record of 2040.
TEST(MdlGridDTA, CellTextsOfTheRecording) {
    Language l(mdlview::kEnglish);
    Table t;
    const int row = t.add(Col(kColRowMDL));
    const int date = t.add(Col(kColDateMDL));
    const int time = t.add(Col(kColTimeMDL));
    const int first = t.add(Col(kColSinceFirstMDL, kUnitIdSeconds));
    const int prev = t.add(Col(kColSincePrevMDL, kUnitIdHours, 1));
    const int secs = t.add(Col(kColSecondsMDL));
    const int di0 = t.value(kGroupDI, 0);
    const int di1 = t.value(kGroupDI, 1);
    const int ai0 = t.value(kGroupAI, 0);
    const int ai1 = t.value(kGroupAI, 1);
    const int ai2 = t.value(kGroupAI, 2);
    const int lvl = t.value(kGroupPB, 0, 0);
    const int cond = t.value(kGroupPB, 2, 1);
    const int dig0 = t.value(kGroupAI, 0, 0, kColDigitsMDL);
    const int digDI = t.value(kGroupDI, 1, 0, kColDigitsMDL);
    t.init();
    ASSERT_EQ(t.grid.RowCount(), mdlview::kRecords + 1);

    struct Case {
        int col, row;
        const char *text;
    };
    // The time since the first record in row 2 is 1007164800 - 107740800 = 899424000 s. Currents
    // have 500 digits to the mA, so 2000 digits (hex 07D0) are 4 mA, the bottom of the scale, and
    // 7.50 l/s is 15 % of the span, or 4 + 0.15 * 16 = 6.4 mA. The level is 30000 / 65000 * 10 =
    // 4.615, rounded to 4.62.
    const Case cases[] = {
        {row, 1, "1"},
        {date, 1, "01.06.1998"},
        {time, 2, "00:00:00"},
        {date, 2, "01.12.2026"},
        {first, 1, "0"},
        {first, 2, "899424000"},
        {prev, 1, "0.0"}, // the first row counts from the file's first time
        {prev, 3, "1.0"},
        {secs, 2, "1007164800"},
        {di0, 2, "aus"}, // digital inputs share one word: bit 0 ...
        {di0, 3, "an"},
        {di1, 3, "zu"}, // ... and bit 1, each its own value of the record
        {di1, 8, "offen"},
        {ai0, 2, "0.00"}, // 4 mA of a 4-20 mA input scaled 0..50 l/s
        {ai0, 6, "7.50"},
        {ai0, 9, "-"},    // broken loop
        {ai1, 2, "5.00"}, // 10 mA of 0-20 mA scaled 0..10 bar
        {ai2, 15, "-"},   // missing value
        {lvl, 2, "4.62"}, // 30000 of 65000 digits over 0..10 m
        {dig0, 2, "07D0"},
        {digDI, 8, "1"},
        // The marker record at 10:30 shows its times but no values.
        {time, 13, "10:30:00"},
        {secs, 13, "1007202600"},
        {ai0, 13, ""},
        {di0, 13, ""},
        {dig0, 13, ""},
        {date, 27, "01.01.2040"},
        {row, 28, ""}, // past the last record
    };
    for (const Case &c : cases)
        EXPECT_EQ(t.grid.CellText(c.col, c.row).toStdString(), c.text) << "column " << c.col << ", row " << c.row;
    // This sensor is only checked for showing something; its exact value is left open.
    EXPECT_FALSE(t.grid.CellText(cond, 2).isEmpty());

    // The switch acts on the next CellText, without another Init. A missing value keeps its dash
    // even then, so its digits can't be mistaken for a measurement.
    t.grid.fIsAdmin = true; // digits as they are
    EXPECT_EQ(t.grid.CellText(ai0, 2), "2000");
    EXPECT_EQ(t.grid.CellText(ai2, 15), "-");
}

// The lines of a heading are parted by line breaks, with the unit last where there is one.
// Channels are numbered from one in the text, so index 3 reads as AI (4).
TEST(MdlGridDTA, Headers) {
    Table t;
    t.add(Col(kColRowMDL));
    t.add(Col(kColSinceFirstMDL, kUnitIdSeconds));
    const int di0 = t.value(kGroupDI, 0);
    const int ai0 = t.value(kGroupAI, 0);
    const int lvl = t.value(kGroupPB, 0, 0);
    const int dig = t.value(kGroupAI, 3, 0, kColDigitsMDL);
    t.init();
    {
        // The block ends this guard before the German one starts. The grid is not initialised
        // again in between, so the headings have to follow the language that is set at the time of
        // the call.
        Language l(mdlview::kEnglish);
        EXPECT_EQ(t.grid.CellText(0, 0), "No.");
        EXPECT_EQ(t.grid.CellText(1, 0), "Time since\nfirst meas.\ns");
        EXPECT_EQ(t.grid.CellText(di0, 0), "DI (1)\nPumpe");
        EXPECT_EQ(t.grid.CellText(ai0, 0), "AI (1)\nDurchfluss\nl/s");
        EXPECT_EQ(t.grid.CellText(dig, 0), "AI (4)\ndigital");
        const QStringList level = t.grid.CellText(lvl, 0).split('\n');
        ASSERT_EQ(level.size(), 3);
        EXPECT_EQ(level[0], "[1] BRUNNEN 1");
        EXPECT_EQ(level[1], ModeIDToShortText(0, 32));
        EXPECT_EQ(level[2], "m");
    }
    Language l(mdlview::kGerman);
    EXPECT_EQ(t.grid.CellText(0, 0), "Nr.");
    EXPECT_EQ(t.grid.CellText(1, 0), "Zeit seit\nerster Ms.\ns");
}

TEST(MdlGridDTA, HeadingsAreReadableWhateverTheHeaderFont) {
    // A style may draw the header in a font of its own (here bold and
    // larger than the cells): every line of every heading keeps its whole
    // width inside its section's margins, and the header is tall enough for
    // the lines.
    for (int lang : {mdlview::kGerman, mdlview::kEnglish}) {
        Language l(lang);
        Table t;
        QFont f = t.grid.font();
        f.setBold(true);
        f.setPointSizeF(f.pointSizeF() * 1.4);
        // Only the header gets this font, and it gets it before init(). Widths measured with the
        // font of the cells would come out too small here.
        t.grid.horizontalHeader()->setFont(f);
        t.add(Col(kColRowMDL));
        t.add(Col(kColDateMDL));
        t.add(Col(kColTimeMDL));
        t.add(Col(kColSinceFirstMDL, kUnitIdSeconds));
        for (int n = 0; n < 4; ++n)
            t.value(kGroupAI, n);
        t.value(kGroupDI, 0);
        t.value(kGroupPB, 0, 0);
        t.init();
        const QFontMetrics fm(f);
        // The margin applies on the left and on the right, hence twice.
        const int margin = 2 * t.grid.style()->pixelMetric(QStyle::PM_HeaderMargin, nullptr, t.grid.horizontalHeader());
        int lines = 1;
        for (int col = 0; col < t.grid.ColCount(); ++col) {
            const QStringList heading = t.grid.CellText(col, 0).split('\n');
            // All columns share one header, so the heading with the most lines decides the height.
            lines = std::max(lines, int(heading.size()));
            for (const QString &line : heading)
                EXPECT_GE(t.grid.columnWidth(col), fm.horizontalAdvance(line) + margin) << line.toStdString();
        }
        EXPECT_GE(t.grid.horizontalHeader()->minimumHeight(), lines * fm.lineSpacing());
    }
}

TEST(MdlGridDTA, AnalogInputWithoutAliasShowsItsUnitsValue) {
    Language l(mdlview::kEnglish);
    Table t;
    // Without the alias the scaling to 0..10 bar falls away: 5000 / 10000 * 20 gives 10.00 mA,
    // where CellTextsOfTheRecording reads 5.00 from the same record. The alias is cleared before
    // the column is made, so the column is built without it too.
    t.rec.target.AI[1].READ.sAlias.clear();
    t.rec.target.AI[1].READ.sAliasUnit.clear();
    const int ai1 = t.value(kGroupAI, 1);
    t.init();
    EXPECT_EQ(t.grid.CellText(ai1, 2), "10.00"); // 5000 of 10000 digits over 0..20 mA
    EXPECT_EQ(t.grid.CellText(ai1, 0).split('\n').value(2), "mA");
}

TEST(MdlGridDTA, DigitalInputWithFormatShowsTheNumber) {
    Table t;
    TKVPadItemMDL c = MakeValuePadItemMDL(t.rec.target, kGroupDI, 0, 0);
    // A format takes the place of the state texts: rows 2 and 3 of this input read "aus" and "an"
    // in CellTextsOfTheRecording.
    c.FormatStr = "0";
    t.add(c);
    t.init();
    EXPECT_EQ(t.grid.CellText(0, 2), "0");
    EXPECT_EQ(t.grid.CellText(0, 3), "1");
}

TEST(MdlGridDTA, ColumnListHoldsAtMost136Columns) {
    TKVPad_MDLV2 pad;
    for (int i = 0; i < kPadItemsMDL; ++i)
        EXPECT_TRUE(pad.Add(Col(kColRowMDL)));
    EXPECT_FALSE(pad.Add(Col(kColRowMDL)));
    EXPECT_EQ(pad.Count(), 136);
    // The count can be written from outside, so AssignPad has to limit it itself. Taken as it
    // stands, 500 would lead past the 136 items the pad has room for.
    pad.NumOfItem = 500; // as a careless caller might leave it
    TKVGridDTA_MDLV2 grid;
    grid.AssignPad(pad);
    EXPECT_EQ(grid.ColCount(), 136);
    // The columns run from 0 to 135, so 136 is the first index outside and must give an empty
    // text.
    EXPECT_EQ(grid.CellText(136, 0), "");
}

TEST(MdlGridDTA, ValueIndexCountsOneValuePerRecordedInput) {
    Recording rec;
    // DI 0 and 1 come first (one value each, though they share one word),
    // then AI 0..3, then slot 0's two sensors and slot 2's two.
    EXPECT_EQ(ValueRecIndexMDL(rec.target, &rec.target.DI[0]), 0);
    // Inputs that are not recorded take no number: DI 2 gives -1, and AI 0 still follows directly
    // at 2. In the same way slot 0 takes 6 and 7, and slot 2 goes on at 8.
    EXPECT_EQ(ValueRecIndexMDL(rec.target, &rec.target.DI[1]), 1);
    EXPECT_EQ(ValueRecIndexMDL(rec.target, &rec.target.DI[2]), -1); // not recorded
    EXPECT_EQ(ValueRecIndexMDL(rec.target, &rec.target.AI[0]), 2);
    EXPECT_EQ(ValueRecIndexMDL(rec.target, &rec.target.AI[3]), 5);
    EXPECT_EQ(ValueRecIndexMDL(rec.target, &rec.target.PB[0].SEN[1]), 7);
    EXPECT_EQ(ValueRecIndexMDL(rec.target, &rec.target.PB[2].SEN[0]), 8);
    EXPECT_EQ(ValueRecIndexMDL(rec.target, nullptr), -1);
}

TEST(MdlGridDTA, EachRecordOfAUTCLoggerGetsTheOffsetOfItsOwnInstant) {
    // The zone is fixed so that the result doesn't depend on the machine. Bit 0x4 of iOptions
    // marks the logger's times as UTC. Records 0 and 1 both lie at 00:00, so the cells show the
    // two offsets directly, 2 h and 1 h.
    mdlview::TimeZone tz("Europe/Berlin");
    Language l(mdlview::kGerman);
    Table t;
    t.rec.target.READ.iOptions |= 0x4;
    t.add(Col(kColTimeMDL));
    t.init();
    EXPECT_EQ(t.grid.CellText(0, 1), "02:00:00"); // June: summer time
    EXPECT_EQ(t.grid.CellText(0, 2), "01:00:00"); // December
    t.grid.fTimeAsUTC = true;
    EXPECT_EQ(t.grid.CellText(0, 1), "00:00:00");
    EXPECT_EQ(t.grid.CellText(0, 0), "Uhrzeit\nUTC");
}

TEST(MdlGridLOG, EveryKindOfItem) {
    Language l(mdlview::kEnglish);
    limnoro::test::IsolatedHome home;
    Recording rec;
    // The recording's log and one item of a kind the logger never writes.
    TKVFileLOG log;
    // The items are copied into a log in the test's own home, so adding the odd one leaves the
    // checked-in file as it is.
    log.SetPath(home.path("L.LOG"));
    // Recording sets only the path of the log. Init with the item size comes before the items are
    // counted and read.
    rec.log.Init(TKVFileLOGItem::kSize);
    for (int i = 0; i < rec.log.NumOfRec(); ++i) {
        TKVFileLOGItem item;
        ASSERT_TRUE(rec.log.GetItem(i, item));
        ASSERT_TRUE(log.AddItem(item));
    }
    TKVFileLOGItem odd;
    // This is 02:00, earlier than the items before it, yet the item is expected in row 6: rows
    // keep the order of the file and are not sorted by time. No user is set, which is why
    // WordToUserID(0) is expected there.
    odd.SetTime(mdlview::kStart + 7200);
    odd.SetWhat(3);
    ASSERT_TRUE(log.AddItem(odd));

    TKVGridLOG_MDLV2 grid;
    grid.fFileLOG = &log;
    grid.fTarget = &rec.target;
    grid.Init();
    grid.DrawValuesFromFile();
    // Unlike RowCount of the record table, this count leaves out the heading. The editor text has
    // both, hence its 7 lines.
    ASSERT_EQ(grid.rowCount(), 6);
    EXPECT_FALSE(grid.isHidden());
    EXPECT_EQ(grid.columnCount(), 5);
    EXPECT_EQ(grid.Cells(4, 0), "Entry");
    struct Case {
        int row;
        QString date, time, user, entry;
    };
    const Case cases[] = {
        {1, "01.12.2026", "00:00:00", "KV", LogActionToTextMDL(16)},
        {2, "01.12.2026", "00:00:00", "KV", "Messtakt 3600s ab 01.12.2026, 00:00:00"},
        {3, "01.12.2026", "10:30:00", "AB", "Pegel geprüft"},
        {4, "01.12.2026", "12:00:00", "AB", "Messtabelle [TAB_A] ab 01.12.2026, 12:00:00"},
        {5, "01.12.2026", "20:00:00", WordToUserID(0), LogActionToTextMDL(17)},
        {6, "01.12.2026", "02:00:00", WordToUserID(0), "ERROR"},
    };
    for (const Case &c : cases) {
        SCOPED_TRACE(c.row);
        EXPECT_EQ(grid.Cells(0, c.row), QString::number(c.row));
        EXPECT_EQ(grid.Cells(1, c.row), c.date);
        EXPECT_EQ(grid.Cells(2, c.row), c.time);
        EXPECT_EQ(grid.Cells(3, c.row), c.user);
        EXPECT_EQ(grid.Cells(4, c.row), c.entry);
    }

    QPlainTextEdit editor;
    grid.CopyToEditor(editor);
    const QStringList lines = editor.toPlainText().split('\n');
    ASSERT_EQ(lines.size(), 7);
    EXPECT_EQ(lines[0], "No. Date       Time     ID Entry");
    EXPECT_EQ(lines[3], "  3 01.12.2026 10:30:00 AB Pegel geprüft");

    // The extra column moves the others, so the grid is set up and filled again, while the record
    // table takes the same switch at once. Row 3 is 10:30, which is 10.5 * 3600 = 37800 s after
    // kStart.
    grid.fIsAdmin = true; // the raw time comes second
    grid.Init();
    grid.DrawValuesFromFile();
    EXPECT_EQ(grid.Cells(1, 0), "T");
    EXPECT_EQ(grid.Cells(1, 3), QString::number(mdlview::kStart + 37800));
}

TEST(MdlGridLOG, EmptyLogHidesTheGridAndUTCTimesAreShownLocal) {
    mdlview::TimeZone tz("Europe/Berlin");
    limnoro::test::IsolatedHome home;
    Recording rec;
    TKVFileLOG empty;
    empty.SetPath(home.path("none.LOG"));
    TKVGridLOG_MDLV2 grid;
    grid.fFileLOG = &empty;
    // A window that was never shown counts as hidden already, so without this call the check after
    // Init would pass whatever Init does.
    grid.show();
    grid.Init();
    EXPECT_TRUE(grid.isHidden());
    EXPECT_TRUE(grid.EditorLines().isEmpty());

    // The one-hour winter offset has to reach both the time column (10:30 becomes 11:30) and the
    // time inside the text of an entry (00:00 becomes 01:00).
    rec.target.READ.iOptions |= 0x4;
    grid.fFileLOG = &rec.log;
    grid.fTarget = &rec.target;
    grid.Init();
    grid.DrawValuesFromFile();
    EXPECT_FALSE(grid.isHidden());
    EXPECT_EQ(grid.Cells(2, 3), "11:30:00");
    EXPECT_EQ(grid.Cells(4, 2), "Messtakt 3600s ab 01.12.2026, 01:00:00");
}

TEST(MdlGridCtrl, JobsWithStateKindAndTimes) {
    Language l(mdlview::kEnglish);
    Recording rec;
    TRecordMDL &r = rec.target.READ;
    r.iNumOfCtrl = 3;
    // Jobs count from zero, so job 0 stands in row 1. With job 1 active, job 0 is finished, job 1
    // is running, and job 2, still to come, stays plain.
    r.iActiveCtrl = 1;
    // Option 1 is a measurement at an interval of DELTA seconds, option 2 a table called by its
    // Name. A start of 0 reads as "immediately" and kCtrlNoStopMDL as "unlimited".
    r.CTRL[0].iOptions = 1;
    r.CTRL[0].DELTA = 600;
    r.CTRL[0].StartIs = 0;
    r.CTRL[0].StopIs = mdlview::kStart;
    r.CTRL[1].iOptions = 2;
    r.CTRL[1].Name = "TAB_A";
    r.CTRL[1].StartIs = mdlview::kStart;
    r.CTRL[1].StopIs = kCtrlNoStopMDL;
    r.CTRL[2].iOptions = 1;
    r.CTRL[2].DELTA = 3600;
    r.CTRL[3].iOptions = 2; // beyond the number of jobs
    // Five icons, because the mark of the running job has index 4. The grid gets a pointer to the
    // list, so the list is declared first and outlives it.
    std::vector<QIcon> images(5);
    TKVGridCtrl_MDLV2 grid;
    grid.fTarget = &rec.target;
    EXPECT_EQ(grid.Cell(1, 0).text, ""); // nothing without images
    grid.fImageList = &images;
    grid.Refresh();
    // The heading and three jobs. CTRL[3] is filled in but lies beyond iNumOfCtrl, so it adds no
    // row.
    EXPECT_EQ(grid.rowCount(), 4);

    using S = TKVGridCtrl_MDLV2::TStyle;
    struct Case {
        int col, row;
        QString text;
        int image;
        S style;
    };
    const Case cases[] = {
        {1, 0, "Control jobs", -1, S::Plain},
        {2, 0, "From", -1, S::Plain},
        {3, 0, "To", -1, S::Plain},
        {1, 1, "Measurement interval: " + SecondsToDurationStr(600), 0, S::Finished},
        {2, 1, "immediately", -1, S::Finished},
        {3, 1, "01.12.2026 00:00:00", -1, S::Finished},
        {0, 2, "", 4, S::Running},
        {1, 2, "Table: TAB_A", 1, S::Running},
        {3, 2, "unlimited", -1, S::Running},
        {0, 3, "", -1, S::Plain},
        {1, 4, "", -1, S::Plain},
    };
    for (const Case &c : cases) {
        SCOPED_TRACE(testing::Message() << c.col << "," << c.row);
        const auto cell = grid.Cell(c.col, c.row);
        EXPECT_EQ(cell.text, c.text);
        EXPECT_EQ(cell.image, c.image);
        EXPECT_EQ(cell.style, c.style);
    }
    EXPECT_EQ(TKVGridCtrl_MDLV2::StyleColor(S::Finished), 0x808080u);
    EXPECT_EQ(TKVGridCtrl_MDLV2::StyleColor(S::Running), 0x008000u);
    // Here the row comes first, the other way round from Cell: item(2, 1) is the cell that Cell(1,
    // 2) describes.
    EXPECT_TRUE(grid.item(1, 1)->font().strikeOut());
    EXPECT_FALSE(grid.item(2, 1)->font().strikeOut());
    EXPECT_EQ(grid.item(2, 1)->foreground().color(), QColor(0, 0x80, 0));

    // Cell puts its text together at each call, so the new language shows without a Refresh. The
    // guards end in reverse order: this one brings English back, then the outer one restores what
    // was set before the test.
    Language de(mdlview::kGerman);
    EXPECT_EQ(grid.Cell(3, 2).text, "unbegrenzt");
    EXPECT_EQ(grid.Cell(2, 1).text, "sofort");
}
