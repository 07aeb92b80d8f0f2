// The client dataset engine: values, cursor and states, filters, indexes,
// master-detail, calculated and lookup fields, and its XML data packets.

#include "platform/KVClientDataSet.h"
#include "tests/common/TestEnv.h"

#include <QDir>
#include <QFile>
#include <QFileInfo>
#include <gtest/gtest.h>

using namespace kvplatform;
using limnoro::test::IsolatedHome;

namespace {

// A small table with one field of each kind the device database uses.
void defineTable(TClientDataSet &t) {
    // The order of these calls is the order of the fields in the saved packet, which the save test
    // checks. Loading tests define the same fields before they read a file.
    t.AddFieldDef("Index", TFieldType::ftAutoInc);
    t.AddFieldDef("Num", TFieldType::ftInteger);
    t.AddFieldDef("Small", TFieldType::ftByte);
    t.AddFieldDef("Serial", TFieldType::ftWord);
    t.AddFieldDef("Flag", TFieldType::ftBoolean);
    t.AddFieldDef("Text", TFieldType::ftString, 8);
}

// Leaves Index unset because Post gives the number. The new row stays current afterwards, so
// callers can read its Index at once.
void addRow(TClientDataSet &t, int num, int small, int serial, bool flag, const QString &text) {
    t.Append();
    t.FieldByName("Num")->SetAsInteger(num);
    t.FieldByName("Small")->SetAsInteger(small);
    t.FieldByName("Serial")->SetAsInteger(serial);
    t.FieldByName("Flag")->SetAsBoolean(flag);
    t.FieldByName("Text")->SetAsString(text);
    t.Post();
}

// Values of one field over the view, in view order.
QStringList column(TClientDataSet &t, const QString &field) {
    // Moves the cursor through to the end of the view, so the caller's position is lost. A test
    // that needs a certain row afterwards must go to it again.
    QStringList out;
    for (t.First(); !t.Eof(); t.Next())
        out << t.FieldByName(field)->AsString();
    return out;
}

// A file that cannot be opened and an empty file both give an empty array.
QByteArray readFile(const QString &path) {
    QFile f(path);
    return f.open(QIODevice::ReadOnly) ? f.readAll() : QByteArray();
}

// ASSERT_TRUE needs a function returning void and leaves just this helper, so the calling test
// runs on after a failure. The QFile destructor closes the file, which puts the data on disk
// before the test loads it.
void writeFile(const QString &path, const QByteArray &data) {
    QFile f(path);
    ASSERT_TRUE(f.open(QIODevice::WriteOnly));
    f.write(data);
}

// Ends inside an open ROWDATA element: a test appends its ROW elements and then kFooter. It lists
// three of the six fields that defineTable creates, so packets built on it also cover loading with
// fewer fields than were defined.
const QByteArray kHeader = "<?xml version=\"1.0\" standalone=\"yes\"?>\n"
                           "<DATAPACKET Version=\"2.0\"><METADATA><FIELDS>"
                           "<FIELD attrname=\"Index\" fieldtype=\"i4\" readonly=\"true\" SUBTYPE=\"Autoinc\"/>"
                           "<FIELD attrname=\"Num\" fieldtype=\"i4\"/>"
                           "<FIELD attrname=\"Text\" fieldtype=\"string\" WIDTH=\"8\"/>"
                           "</FIELDS><PARAMS/></METADATA><ROWDATA>";
const QByteArray kFooter = "</ROWDATA></DATAPACKET>";

} // namespace

TEST(ClientDataSet, SaveAndLoadKeepEveryValueAndTheFieldOrder) {
    IsolatedHome home;
    const QString file = home.path("t.xml");
    {
        TClientDataSet t;
        defineTable(t);
        t.CreateDataSet();
        // Values at the edge of their types: 255 fills a byte and 65535 a word. The text mixes
        // characters that XML must escape with ones outside ASCII, and at 7 characters it stays
        // within the width of 8, so nothing is cut.
        addRow(t, -7, 255, 65535, true, QString::fromUtf8("ä€&\"<>'"));
        addRow(t, 2147483647, 0, 0, false, "plain");
        t.Append(); // a row with null values stays null
        t.Post();
        t.SaveToFile(file);
    }
    const QByteArray xml = readFile(file);
    EXPECT_TRUE(xml.startsWith("<?xml"));
    EXPECT_TRUE(xml.contains("<DATAPACKET Version=\"2.0\">"));
    // indexOf gives -1 for a missing name, which is why iIndex must also be above 0.
    const qsizetype iIndex = xml.indexOf("attrname=\"Index\""), iText = xml.indexOf("attrname=\"Text\"");
    EXPECT_TRUE(iIndex > 0 && iIndex < xml.indexOf("attrname=\"Num\"") && xml.indexOf("attrname=\"Flag\"") < iText);
    EXPECT_TRUE(xml.contains("fieldtype=\"ui1\"") && xml.contains("fieldtype=\"ui2\"") &&
                xml.contains("fieldtype=\"boolean\"") && xml.contains("WIDTH=\"8\""));
    EXPECT_TRUE(xml.contains("SUBTYPE=\"Autoinc\""));

    // A second, separate table reads the file, so the values below can come from nowhere but the
    // packet.
    TClientDataSet t;
    defineTable(t);
    t.LoadFromFile(file);
    ASSERT_EQ(t.RecordCount(), 3);
    t.First();
    EXPECT_EQ(t.FieldByName("Index")->AsInteger(), 1);
    EXPECT_EQ(t.FieldByName("Num")->AsInteger(), -7);
    EXPECT_EQ(t.FieldByName("Small")->AsInteger(), 255);
    EXPECT_EQ(t.FieldByName("Serial")->AsInteger(), 65535);
    EXPECT_TRUE(t.FieldByName("Flag")->AsBoolean());
    EXPECT_EQ(t.FieldByName("Text")->AsString(), QString::fromUtf8("ä€&\"<>'"));
    t.Last();
    // The row without values still got its number: null applies to the fields nobody set, not to
    // the key.
    EXPECT_EQ(t.FieldByName("Index")->AsInteger(), 3);
    EXPECT_TRUE(t.FieldByName("Num")->IsNull());
    EXPECT_TRUE(t.FieldByName("Text")->IsNull());
    // Numbering goes on after the highest number given.
    addRow(t, 1, 1, 1, false, "new");
    EXPECT_EQ(t.FieldByName("Index")->AsInteger(), 4);
}

TEST(ClientDataSet, ValuesAreCheckedAgainstTheFieldType) {
    TClientDataSet t;
    defineTable(t);
    t.CreateDataSet();
    // Insert mode has to be on before the loop. Outside it the setters throw the same exception
    // type, and the bad values would appear to be refused for the wrong reason.
    t.Append();
    // The numbers lie one step outside their ranges (256 and -1 for a byte, 65536 for a word); the
    // strings cannot be converted to the type of their field.
    struct Case {
        const char *field;
        QVariant value;
    } bad[] = {{"Small", 256}, {"Small", -1}, {"Serial", 65536}, {"Num", "x12"}, {"Flag", "maybe"}};
    for (const auto &c : bad)
        EXPECT_THROW(t.FieldByName(c.field)->SetValue(c.value), EKVDataSetError) << c.field;
    // Text is cut to the width; characters outside the 8-bit code page become "?".
    t.FieldByName("Text")->SetAsString(QString::fromUtf8("abcdefghijk"));
    EXPECT_EQ(t.FieldByName("Text")->AsString(), "abcdefgh");
    t.FieldByName("Text")->SetAsString(QString::fromUtf8("a\u4e00b"));
    EXPECT_EQ(t.FieldByName("Text")->AsString(), "a?b");
    t.Post();
    // Writing outside edit or insert mode is refused.
    EXPECT_THROW(t.FieldByName("Num")->SetAsInteger(1), EKVDataSetError);
}

TEST(ClientDataSet, EditCancelDeleteAndBookmarks) {
    TClientDataSet t;
    defineTable(t);
    t.CreateDataSet();
    for (int i = 1; i <= 4; ++i)
        addRow(t, i * 10, i, i, false, QString("r%1").arg(i));
    // Record numbers start at 1, so 2 is the row with the text "r2".
    t.SetRecNo(2);
    // The bookmark belongs to the row, not to a position: it survives the cancelled and the posted
    // edit below and becomes invalid once the row is deleted.
    const TBookmark b2 = t.GetBookmark();
    t.Edit();
    t.FieldByName("Text")->SetAsString("changed");
    t.Cancel();
    EXPECT_EQ(t.FieldByName("Text")->AsString(), "r2");
    t.Edit();
    t.FieldByName("Text")->SetAsString("edited");
    t.Next(); // moving posts the pending edit
    t.GotoBookmark(b2);
    EXPECT_EQ(t.FieldByName("Text")->AsString(), "edited");
    // The two refusals have different causes. Here the table is not in edit mode; after the Edit
    // below the mode is right and the key field itself refuses.
    EXPECT_THROW(t.FieldByName("Index")->SetAsInteger(9), EKVDataSetError) << "not editing";
    t.Edit();
    EXPECT_THROW(t.FieldByName("Index")->SetAsInteger(9), EKVDataSetError) << "key is read-only";
    t.Cancel();

    t.Delete(); // the row after the deleted one becomes current
    EXPECT_EQ(t.FieldByName("Text")->AsString(), "r3");
    EXPECT_FALSE(t.BookmarkValid(b2));
    EXPECT_THROW(t.GotoBookmark(b2), EKVDataSetError);
    // The remaining rows keep their numbers; the gap left by 2 is not closed up.
    EXPECT_EQ(column(t, "Index"), QStringList({"1", "3", "4"}));
    // A deleted number is not given again in the same run.
    addRow(t, 0, 0, 0, false, "");
    EXPECT_EQ(t.FieldByName("Index")->AsInteger(), 5);

    TClientDataSet empty;
    defineTable(empty);
    empty.CreateDataSet();
    // An empty table is at both ends at once. There is no current row, so Edit and Delete have
    // nothing to work on and must throw.
    EXPECT_TRUE(empty.Eof() && empty.Bof());
    EXPECT_THROW(empty.Edit(), EKVDataSetError);
    EXPECT_THROW(empty.Delete(), EKVDataSetError);
}

TEST(ClientDataSet, FiltersOfTheFormsTheProgramsBuild) {
    TClientDataSet t;
    defineTable(t);
    t.CreateDataSet();
    addRow(t, 0, 1, 100, false, "MDL00");
    addRow(t, 3, 2, 200, true, "KVP10");
    addRow(t, 0, 1, 300, false, "MDL01");
    addRow(t, 3, 3, 400, false, "O'Brien");
    // The filters cover operators in both cases, quoted and bare text, and a doubled quote for a
    // literal one. "and" binds tighter than "or": in "Num=3 and Small<>2 or Serial=100" the first
    // part matches 400 and the second adds 100. Were "or" to bind first, just 400 would remain.
    struct Case {
        const char *filter;
        QStringList serials;
    } cases[] = {
        {"Num=0", {"100", "300"}},
        {"Small<>1", {"200", "400"}},
        {"Text='MDL00' or Text='MDL01'", {"100", "300"}},
        {"Text=MDL00 OR Text=KVP10", {"100", "200"}},
        {"Num=3 and Small<>2 or Serial=100", {"100", "400"}},
        {"Serial>=300", {"300", "400"}},
        {"Text='O''Brien'", {"400"}},
        {"Flag=True", {"200"}},
        {"Num=7", {}},
    };
    for (const auto &c : cases) {
        t.SetFilter(c.filter);
        t.SetFiltered(true);
        EXPECT_EQ(column(t, "Serial"), c.serials) << c.filter;
        // Switching the filter off must bring back all four rows, which shows that filtering hides
        // rows and does not remove them.
        t.SetFiltered(false);
        EXPECT_EQ(t.RecordCount(), 4) << c.filter;
    }
    // Filtering is off at this point, so the text is checked when it is set and not when it is
    // first applied. The first filter names an unknown field, the second lacks an operator.
    EXPECT_THROW(t.SetFilter("Nope=1"), EKVDataSetError);
    EXPECT_THROW(t.SetFilter("Num 1"), EKVDataSetError);
}

TEST(ClientDataSet, NamedIndexesSortBothWaysAndKeepTheCurrentRow) {
    TClientDataSet t;
    defineTable(t);
    t.CreateDataSet();
    addRow(t, 2, 0, 30, false, "b");
    addRow(t, 1, 0, 10, false, "c");
    addRow(t, 2, 0, 20, false, "a");
    // Defining an index does not sort anything yet; the view changes when SetIndexName selects
    // one. ixNone means ascending order.
    t.IndexDefs().Add("Serial__IdxA", "Serial", ixNone);
    t.IndexDefs().Add("Serial__IdxD", "Serial", ixDescending);
    // The row is third in the order of adding but second once sorted by Serial (10, 20, 30).
    // Reading 20 after the switch therefore proves that the cursor followed the row and did not
    // stay at position 3.
    t.SetRecNo(3); // serial 20
    t.SetIndexName("Serial__IdxA");
    EXPECT_EQ(t.FieldByName("Serial")->AsInteger(), 20);
    EXPECT_EQ(column(t, "Serial"), QStringList({"10", "20", "30"}));
    t.SetIndexName("Serial__IdxD");
    EXPECT_EQ(column(t, "Serial"), QStringList({"30", "20", "10"}));
    // Equal keys keep the order the rows were added in.
    t.SetIndexFieldNames("Num");
    // Sorting by field names and by a named index exclude each other: setting the one clears the
    // other.
    EXPECT_TRUE(t.IndexName().isEmpty());
    EXPECT_EQ(column(t, "Text"), QStringList({"c", "b", "a"}));
    t.SetIndexFieldNames("");
    EXPECT_EQ(column(t, "Text"), QStringList({"b", "c", "a"}));
}

TEST(ClientDataSet, DetailFollowsTheMasterCalcAndLookupFieldsFollowTheirRows) {
    TClientDataSet master;
    master.AddFieldDef("Index", TFieldType::ftAutoInc);
    master.AddFieldDef("Name", TFieldType::ftString, 16);
    master.AddCalcField("Shown", TFieldType::ftString, 32);
    int calcCalls = 0;
    // The handler gets the dataset with the row to compute as its current one, and fills Shown
    // from the Name of that row.
    master.OnCalcFields = [&](TClientDataSet *ds) {
        ++calcCalls;
        ds->FieldByName("Shown")->SetAsString("<" + ds->FieldByName("Name")->AsString() + ">");
    };
    TDataSource masterSource;
    masterSource.SetDataSet(&master);
    master.CreateDataSet();
    for (const char *n : {"one", "two", "three"}) {
        master.Append();
        master.FieldByName("Name")->SetAsString(n);
        master.Post();
    }
    // How often the fields are computed is up to the engine, so the test asks just that the
    // handler ran.
    EXPECT_GT(calcCalls, 0);
    master.First();
    EXPECT_EQ(master.FieldByName("Shown")->AsString(), "<one>");

    TClientDataSet detail;
    detail.AddFieldDef("Index", TFieldType::ftAutoInc);
    detail.AddFieldDef("Owner", TFieldType::ftInteger);
    // For a detail row this takes Owner, finds the master row whose Index equals it and shows that
    // row's Shown. Since Shown is itself calculated, a lookup depends on the master's calculation.
    detail.AddLookupField("OwnerShown", 32, "Owner", &master, "Index", "Shown");
    detail.CreateDataSet();
    // The detail rows get Index 1 to 4 in this order. Owner 2 occurs twice, and 9 matches no
    // master row.
    for (int owner : {2, 1, 2, 9}) {
        detail.Append();
        detail.FieldByName("Owner")->SetAsInteger(owner);
        detail.Post();
    }
    int scrolls = 0;
    detail.AfterScroll = [&](TClientDataSet *) { ++scrolls; };
    detail.SetMasterSource(&masterSource);
    // The link pairs this master field with the detail's index field set next: a detail row is in
    // view while its Owner equals the Index of the current master row. With the master on "one"
    // that is detail row 2.
    detail.SetMasterFields("Index");
    detail.SetIndexFieldNames("Owner");
    EXPECT_EQ(column(detail, "Index"), QStringList({"2"}));
    master.Next(); // "two"
    EXPECT_EQ(column(detail, "Index"), QStringList({"1", "3"}));
    // column has moved the detail cursor, but both visible rows have owner 2, so the lookup gives
    // the same text on either.
    EXPECT_EQ(detail.FieldByName("OwnerShown")->AsString(), "<two>");
    master.Next(); // "three": no devices
    EXPECT_EQ(detail.RecordCount(), 0);
    EXPECT_GT(scrolls, 0);

    // Editing the master row re-computes its calculated field and the lookups.
    master.SetRecNo(2);
    master.Edit();
    master.FieldByName("Name")->SetAsString("TWO");
    master.Post();
    detail.First();
    EXPECT_EQ(detail.FieldByName("OwnerShown")->AsString(), "<TWO>");

    // Without a master all four rows are back, still sorted by Owner (1, 2, 2, 9). That is why
    // Last lands on the row with owner 9.
    detail.SetMasterSource(nullptr);
    EXPECT_EQ(detail.RecordCount(), 4);
    detail.Last(); // owner 9 does not exist
    EXPECT_TRUE(detail.FieldByName("OwnerShown")->AsString().isEmpty());
    EXPECT_THROW(detail.FieldByName("OwnerShown")->SetAsString("x"), EKVDataSetError);
}

TEST(ClientDataSet, ChangeLogRowsLoadToTheTableAsItStandsAfterThem) {
    // Rows: 1 unchanged; 2 original + modification; 3 deleted; 4 inserted;
    // 5 inserted, then modified; 6 original, deleted afterwards.
    const QByteArray packet = kHeader +
                              "<ROW Index=\"1\" Num=\"10\" Text=\"keep\"/>"
                              "<ROW RowState=\"1\" Index=\"2\" Num=\"20\" Text=\"old\"/>"
                              "<ROW RowState=\"8\" Text=\"new\"/>"
                              "<ROW RowState=\"2\" Index=\"3\" Num=\"30\" Text=\"gone\"/>"
                              "<ROW RowState=\"4\" Index=\"4\" Num=\"40\" Text=\"added\"/>"
                              "<ROW RowState=\"4\" Index=\"5\" Num=\"50\" Text=\"tmp\"/>"
                              "<ROW RowState=\"8\" Num=\"55\"/>"
                              "<ROW RowState=\"2\" Index=\"6\" Num=\"60\"/>"
                              "<ROW RowState=\"8\" Num=\"66\"/>" +
                              kFooter;
    TClientDataSet t;
    // A row with state 8 carries just the changed fields and is laid over the row before it: row 2
    // takes the text "new" and keeps Num 20, row 5 takes Num 55 and keeps "tmp". For row 6 the
    // deletion wins, and the modification after it does not bring the row back.
    t.LoadFromXml(packet);
    EXPECT_EQ(column(t, "Index"), QStringList({"1", "2", "4", "5"}));
    EXPECT_EQ(column(t, "Num"), QStringList({"10", "20", "40", "55"}));
    EXPECT_EQ(column(t, "Text"), QStringList({"keep", "new", "added", "tmp"}));
    // Merging the log while loading is not an edit, so the table counts as unchanged.
    EXPECT_FALSE(t.ChangesPending());
    // The writer merges the log: plain rows only.
    const QByteArray out = t.SaveToXml();
    EXPECT_FALSE(out.contains("RowState"));
    EXPECT_FALSE(out.contains("gone"));
    t.Append(); // numbering after the highest key seen
    t.Post();
    // The deleted row 6 does not hold its number: the highest key among the rows that stay is 5,
    // so 6 is given.
    EXPECT_EQ(t.FieldByName("Index")->AsInteger(), 6);
}

TEST(ClientDataSet, FilesThatAreNoDataPacketAreRefusedAndLeftAlone) {
    IsolatedHome home;
    struct Case {
        const char *what;
        QByteArray bytes;
    } cases[] = {
        {"empty file", ""},
        {"binary packet", QByteArray::fromHex("9619e0bd0100000018000000030000000000")},
        {"plain text", "Index;Num\r\n1;2\r\n"},
        {"other XML", "<?xml version=\"1.0\"?><root/>"},
        {"cut off", kHeader + "<ROW Index=\"1\" Num=\"1"},
        {"unknown field type", "<DATAPACKET Version=\"2.0\"><METADATA><FIELDS>"
                               "<FIELD attrname=\"A\" fieldtype=\"r8\"/></FIELDS></METADATA></DATAPACKET>"},
        {"bad number", kHeader + "<ROW Index=\"1\" Num=\"ten\"/>" + kFooter},
        {"number too large", kHeader + "<ROW Index=\"1\" Num=\"99999999999\"/>" + kFooter},
        {"modification of nothing", kHeader + "<ROW RowState=\"8\" Num=\"1\"/>" + kFooter},
        {"no fields", "<DATAPACKET Version=\"2.0\"><ROWDATA/></DATAPACKET>"},
    };
    // All cases must end in the same packet error, whether the bytes are no XML, stop inside an
    // attribute, hold 99999999999 for a 32-bit field or modify a row that is not there.
    for (const auto &c : cases) {
        const QString file = home.path("bad.xml");
        writeFile(file, c.bytes);
        TClientDataSet t;
        defineTable(t);
        // Gives Close a target to write to. Without a name, the comparison of the bytes at the end
        // would prove nothing.
        t.SetFileName(file);
        try {
            t.LoadFromFile(file);
            ADD_FAILURE() << c.what << " was accepted";
        } catch (const EKVDataSetError &e) {
            // Code and file name are both checked, so a caller can tell the user which file was
            // refused. An exception of another type is not caught here and fails the test.
            EXPECT_EQ(e.code(), EKVDataSetError::Code::NotAPacket) << c.what;
            EXPECT_EQ(e.fileName(), file) << c.what;
        }
        EXPECT_FALSE(t.Active()) << c.what;
        t.Close(); // nothing to write for a table that never opened
        EXPECT_EQ(readFile(file), c.bytes) << c.what;
    }
}

TEST(ClientDataSet, ClosingWritesOnlyAChangedTable) {
    IsolatedHome home;
    const QString file = home.path("t.xml");
    {
        TClientDataSet t;
        defineTable(t);
        t.CreateDataSet();
        addRow(t, 1, 1, 1, false, "a");
        t.SetFileName(file);
        // Without an argument the name set just before is used.
        t.SaveToFile();
    }
    // Kept in memory because the next block removes the file; the block after it needs the same
    // table again.
    const QByteArray saved = readFile(file);
    {
        TClientDataSet t;
        defineTable(t);
        t.LoadFromFile(file);
        QFile::remove(file); // unchanged: closing must not write it again
        t.Close();
        EXPECT_FALSE(QFileInfo::exists(file));
    }
    writeFile(file, saved);
    {
        TClientDataSet t;
        defineTable(t);
        t.LoadFromFile(file);
        t.First();
        t.Delete();
        // No file name was set in this block, so Close writes back to the file the table was
        // loaded from. Loading again shows that the deletion reached the disk.
        t.Close();
        t.LoadFromFile(file);
        EXPECT_EQ(t.RecordCount(), 0);
    }
    {
        // A failing write keeps the table open, with its rows.
        TClientDataSet t;
        defineTable(t);
        t.CreateDataSet();
        addRow(t, 1, 1, 1, false, "a");
        // The folder does not exist, so the file cannot be created and the write fails.
        t.SetFileName(home.path("missing/folder/t.xml"));
        EXPECT_THROW(t.Close(), EKVDataSetError);
        // Closing in spite of the failed write would lose the rows, so the table has to stay open
        // for another try.
        EXPECT_TRUE(t.Active());
        EXPECT_EQ(t.RecordCount(), 1);
        t.Discard();
    }
}

TEST(ClientDataSet, UpperCaseExtensionIsStillWrittenAsXml) {
    IsolatedHome home;
    TClientDataSet t;
    defineTable(t);
    t.CreateDataSet();
    addRow(t, 1, 2, 3, true, "x");
    t.SaveToFile(home.path("T.XML"));
    EXPECT_TRUE(readFile(home.path("T.XML")).startsWith("<?xml"));
}

TEST(ClientDataSet, EightBitPacketsDecodeAsTheAnsiCodePage) {
    // A packet written by another program as 8-bit text: 0xE4 "ä", 0x80 "€".
    QByteArray packet = kHeader;
    // Adds an encoding to the XML declaration. In true ISO-8859-1 the byte 0x80 is a control
    // character; getting "€" from it shows that the declared name is read as the Windows code
    // page.
    packet.replace("standalone", "encoding=\"ISO-8859-1\" standalone");
    packet += QByteArray("<ROW Index=\"1\" Text=\"\xE4\x80\"/>") + kFooter;
    TClientDataSet t;
    t.LoadFromXml(packet);
    // No First is needed, because loading leaves the cursor on the first row.
    EXPECT_EQ(t.FieldByName("Text")->AsString(), QString::fromUtf8("ä€"));
}

TEST(ClientDataSet, DamagedPacketsLoadOrFailCleanly) {
    // Every damaged form of a valid packet either loads or is refused with
    // the packet error; nothing else may come out of the reader.
    TClientDataSet source;
    defineTable(source);
    source.CreateDataSet();
    addRow(source, -1, 2, 3, true, QString::fromUtf8("ä&x"));
    addRow(source, 4, 5, 6, false, "y");
    const QByteArray good = source.SaveToXml();
    // A fixed seed gives the same damage in every run, so a failure can be repeated.
    quint32 seed = 12345;
    auto rnd = [&seed] {
        // A linear congruential generator that relies on unsigned wrap-around. Its low bits repeat
        // after short periods, so the result is taken from bit 16 upwards and lies between 0 and
        // 32767.
        seed = seed * 1103515245u + 12345u;
        return int((seed >> 16) & 0x7fff);
    };
    for (int i = 0; i < 3000; ++i) {
        QByteArray bad = good;
        const int edits = 1 + rnd() % 4;
        for (int e = 0; e < edits; ++e) {
            const int at = rnd() % int(bad.size());
            // One edit overwrites a byte, removes 1 to 8 bytes or cuts off the rest.
            switch (rnd() % 3) {
            case 0: bad[at] = char(rnd() & 0xff); break;
            case 1: bad.remove(at, 1 + rnd() % 8); break;
            default: bad.truncate(at); break;
            }
            // The next edit would divide by a size of 0. This leaves the edit loop alone; the
            // empty packet is still given to the reader.
            if (bad.isEmpty())
                break;
        }
        TClientDataSet t;
        defineTable(t);
        try {
            // Reading all values and saving again happen inside the try as well, so damage that
            // the loader lets through must not surface later as some other error.
            t.LoadFromXml(bad);
            for (t.First(); !t.Eof(); t.Next())
                for (int f = 0; f < t.FieldCount(); ++f)
                    (void)t.Fields(f)->AsString();
            (void)t.SaveToXml();
        } catch (const EKVDataSetError &e) {
            EXPECT_EQ(e.code(), EKVDataSetError::Code::NotAPacket);
            // A refused packet must not leave a half-loaded table open.
            EXPECT_FALSE(t.Active());
        }
    }
}

// The auto-increment field is a 32-bit integer: a table whose last row holds
// its largest value, or whose packet says so, refuses the next insert with
// its own error and keeps every row; it saves and loads as it was.
TEST(ClientDataSet, AnAutoIncrementFieldAtItsLargestValueRefusesTheNextInsert) {
    IsolatedHome home;
    // The number can run out in two ways: a row already holds 2147483647, or the packet itself
    // names a next number past it. In a field of a row 99999999999 makes the packet invalid, but
    // as AUTOINCVALUE it loads and blocks further inserts. replace works on a copy, since kHeader
    // is constant.
    struct Case {
        const char *what;
        QByteArray packet;
        int rows;
    } cases[] = {
        {"a row at the largest value", kHeader + "<ROW Index=\"2147483647\" Num=\"1\" Text=\"a\"/>" + kFooter, 1},
        {"the packet's next number past it",
         QByteArray(kHeader).replace("<PARAMS/>", "<PARAMS AUTOINCVALUE=\"2147483648\"/>") + kFooter, 0},
        {"a next number far beyond it",
         QByteArray(kHeader).replace("<PARAMS/>", "<PARAMS AUTOINCVALUE=\"99999999999\"/>") + kFooter, 0},
    };
    for (const auto &c : cases) {
        const QString file = home.path("full.xml");
        writeFile(file, c.packet);
        TClientDataSet t;
        defineTable(t);
        t.LoadFromFile(file);
        ASSERT_EQ(t.RecordCount(), c.rows) << c.what;
        // Append still succeeds on a full table. The number is needed when the row is posted, so
        // Post is the call that throws.
        t.Append();
        t.FieldByName("Num")->SetAsInteger(2);
        try {
            t.Post();
            ADD_FAILURE() << c.what << ": the insert was accepted";
        } catch (const EKVDataSetError &e) {
            EXPECT_EQ(e.code(), EKVDataSetError::Code::AutoIncExhausted) << c.what;
            EXPECT_TRUE(e.detail().contains("Index")) << e.detail().toStdString();
            EXPECT_TRUE(e.detail().contains("2147483647")) << e.detail().toStdString();
        }
        // The refused row stays in insert mode with its values, and Cancel is needed to drop it
        // before the table is saved.
        EXPECT_EQ(t.State(), TDataSetState::dsInsert) << c.what;
        t.Cancel();
        EXPECT_EQ(t.RecordCount(), c.rows) << c.what;
        t.SaveToFile(file);
        TClientDataSet again;
        defineTable(again);
        again.LoadFromFile(file);
        EXPECT_EQ(again.RecordCount(), c.rows) << c.what;
        // The limit must survive saving. In the cases with 0 rows no key shows it, so the writer
        // has to keep the next number in the packet for this insert to be refused too.
        again.Append();
        EXPECT_THROW(again.Post(), EKVDataSetError) << c.what;
    }
    // One number below the limit: the last insert still works.
    const QString file = home.path("almost.xml");
    // The next number is 2147483647, the largest that fits, so one insert succeeds and the one
    // after it is refused. This guards against a limit check that stops one number too early.
    writeFile(file, kHeader + "<ROW Index=\"2147483646\" Num=\"1\" Text=\"a\"/>" + kFooter);
    TClientDataSet t;
    defineTable(t);
    t.LoadFromFile(file);
    t.Append();
    t.Post();
    EXPECT_EQ(t.FieldByName("Index")->AsInteger(), 2147483647);
    t.Append();
    EXPECT_THROW(t.Post(), EKVDataSetError);
}
