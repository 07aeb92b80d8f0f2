// The device database module: default files, calculated and lookup fields,
// the link, sorting, save and load of edits, refusal of bad files.

#include "base/KVLocalization.h"
#include "devicedb/KVDbsDevTypes.h"
#include "devicedb/KVDbsModule.h"
#include "tests/common/TestEnv.h"

#include <QCoreApplication>
#include <QDir>
#include <QElapsedTimer>
#include <QFile>
#include <QFileInfo>
#include <QProcess>
#include <gtest/gtest.h>
#include <memory>

using limnoro::test::IsolatedHome;

namespace {

// The trailing slash is kept because the tests build file names by plain concatenation, as in
// setup + "dbs_AP.xml".
QString setupFolder(const IsolatedHome &home) {
    const QString p = home.path("setup/");
    QDir().mkpath(p);
    return p;
}

// A file that can't be opened reads as an empty array, so a missing file and an empty one look the
// same to the caller. The comparisons with known content still fail for a missing file.
QByteArray readFile(const QString &path) {
    QFile f(path);
    return f.open(QIODevice::ReadOnly) ? f.readAll() : QByteArray();
}

// The function has to return void, because ASSERT_TRUE leaves the function with a plain return.
void writeFile(const QString &path, const QByteArray &data) {
    QFile f(path);
    ASSERT_TRUE(f.open(QIODevice::WriteOnly));
    f.write(data);
}

// Both helpers read the row the table's cursor is on, so a test has to position the table first.
// After appendAP or appendDevice the cursor is on the new row.
QString str(TClientDataSet *t, const char *field) { return t->FieldByName(field)->AsString(); }
int num(TClientDataSet *t, const char *field) { return t->FieldByName(field)->AsInteger(); }

// Index is not set here. The tests find added points under 2, 3 and so on, after the default row
// 1. AccessTypeStr becomes "USB" for every type but 3, even for the unknown type 7, and Location
// stays unset, which the concurrent save test relies on.
void appendAP(TKVDbsModul &db, int type, const QString &ip, int port, int com, const QString &info) {
    TClientDataSet *ap = db.APDataSet;
    ap->Append();
    ap->FieldByName("AccessType")->SetAsInteger(type);
    ap->FieldByName("AccessTypeStr")->SetAsString(type == 3 ? "TCPIP" : "USB");
    ap->FieldByName("AccessIP")->SetAsString(ip);
    ap->FieldByName("AccessPort")->SetAsInteger(port);
    ap->FieldByName("AccessCOMPort")->SetAsInteger(com);
    ap->FieldByName("Information")->SetAsString(info);
    ap->FieldByName("bScheduler")->SetAsBoolean(false);
    ap->Post();
}

// accessPoint is the Index of a row in the access-point table and may name a point that doesn't
// exist. AccessType is written as 0 even when that point is a TCP/IP one, so a test that needs 3
// edits the row afterwards.
void appendDevice(TKVDbsModul &db, int type, int serial, const QString &desc, int accessPoint) {
    TClientDataSet *dev = db.DEVDataSet;
    dev->Append();
    dev->FieldByName("TypeID")->SetAsInteger(type);
    dev->FieldByName("SerialID")->SetAsInteger(serial);
    dev->FieldByName("Description")->SetAsString(desc);
    dev->FieldByName("AccessPoint")->SetAsInteger(accessPoint);
    dev->FieldByName("AccessType")->SetAsInteger(0);
    dev->Post();
}

// The search starts at the first row wherever the cursor was, and leaves it on the match, ready
// for Edit or Delete. It sees just the rows the table currently shows: with the link to the access
// points or a filter active, an existing device can be missed.
bool gotoIndex(TClientDataSet *t, int index) {
    for (t->First(); !t->Eof(); t->Next())
        if (num(t, "Index") == index)
            return true;
    return false;
}

} // namespace

TEST(DbsModule, EmptySetupFolderGivesBothDefaultRowsAndFiles) {
    IsolatedHome home;
    const QString setup = setupFolder(home);
    TKVDbsModul db;
    db.LoadFromFile(setup);
    EXPECT_TRUE(QFileInfo::exists(setup + "dbs_AP.xml"));
    EXPECT_TRUE(QFileInfo::exists(setup + "dbs_DEV.xml"));

    TClientDataSet *ap = db.APDataSet;
    ASSERT_EQ(ap->RecordCount(), 1);
    EXPECT_EQ(num(ap, "Index"), 1);
    EXPECT_EQ(num(ap, "AccessType"), 0);
    EXPECT_EQ(str(ap, "AccessTypeStr"), "USB");
    EXPECT_EQ(str(ap, "Information"), "Lokale Schnittstelle");
    EXPECT_EQ(str(ap, "Location"), "Standard");
    EXPECT_EQ(str(ap, "AccessStr"), "Lokale Schnittstelle [USB] (Standard COM)");
    EXPECT_EQ(str(ap, "AccessResultStr"), "Standard COM");

    TClientDataSet *dev = db.DEVDataSet;
    EXPECT_EQ(dev->MasterSource(), nullptr) << "a new device file leaves the table unlinked";
    ASSERT_EQ(dev->RecordCount(), 1);
    EXPECT_EQ(num(dev, "TypeID"), 9);
    EXPECT_EQ(str(dev, "TypeIDStr"), "KVP10");
    EXPECT_EQ(num(dev, "SerialID"), 0);
    EXPECT_EQ(str(dev, "Description"), "Standard Sonde");
    EXPECT_EQ(num(dev, "AccessPoint"), 1);
    EXPECT_EQ(str(dev, "AccessPointStr"), "Lokale Schnittstelle [USB] (Standard COM)");

    // The files are data packets with the stored fields in table order.
    const QByteArray apXml = readFile(setup + "dbs_AP.xml");
    const char *order[] = {
        "Index",       "AccessType",   "AccessPath", "AccessIP",      "AccessPort",   "AccessDialNumber",
        "ServerURL",   "Information",  "Location",   "AccessTypeStr", "ModemStart",   "ModemActive",
        "ModemPeriod", "ModemOptions", "bModem",     "bScheduler",    "AccessCOMPort"};
    // A missing field makes indexOf return -1, which is never greater than last, so this one check
    // covers both presence and order. The closing quote in the search text keeps AccessType from
    // matching AccessTypeStr.
    qsizetype last = -1;
    for (const char *f : order) {
        const qsizetype at = apXml.indexOf(QByteArray("attrname=\"") + f + "\"");
        EXPECT_GT(at, last) << f;
        last = at;
    }
    // The quote after the name matters here too: the stored field AccessTypeStr does not contain
    // AccessStr followed by a quote, so it can't trip this check.
    EXPECT_FALSE(apXml.contains("AccessStr\"")) << "calculated fields are not stored";
    EXPECT_TRUE(readFile(setup + "dbs_DEV.xml").contains("attrname=\"SerialID\" fieldtype=\"ui2\""));
}

TEST(DbsModule, LoadingExistingFilesWritesNothingAndKeepsTheLink) {
    IsolatedHome home;
    const QString setup = setupFolder(home);
    {
        // The inner scope closes the tables before the bytes are read, so whatever closing writes
        // is already part of the reference copy.
        TKVDbsModul db;
        db.LoadFromFile(setup);
        appendAP(db, 3, "10.0.0.7", 502, 0, "Logger");
        appendDevice(db, 58, 12, "MDL", 2);
        db.SaveToFile();
    }
    const QByteArray apBefore = readFile(setup + "dbs_AP.xml");
    const QByteArray devBefore = readFile(setup + "dbs_DEV.xml");
    {
        TKVDbsModul db;
        db.LoadFromFile(setup);
        // This is the counterpart to the first test: a device file that already exists leaves the
        // table linked to the access points, while a newly made one does not.
        ASSERT_EQ(db.DEVDataSet->MasterSource(), db.APDataSource);
        db.APDataSet->First();
        EXPECT_EQ(db.DEVDataSet->RecordCount(), 1) << "only the devices of the first access point";
        EXPECT_EQ(str(db.DEVDataSet, "Description"), "Standard Sonde");
        // Moving the access-point cursor is enough to change what the device table shows. Point 1
        // has the default device and point 2 has "MDL", so RecordCount is 1 at each stop and 2
        // once the link is gone.
        db.APDataSet->Next();
        EXPECT_EQ(str(db.DEVDataSet, "Description"), "MDL");
        db.RemoveDeviceLink();
        EXPECT_EQ(db.DEVDataSet->RecordCount(), 2);
    }
    // Compared after the second module is closed as well, so closing without edits has to leave
    // the bytes as they were.
    EXPECT_EQ(readFile(setup + "dbs_AP.xml"), apBefore);
    EXPECT_EQ(readFile(setup + "dbs_DEV.xml"), devBefore);
}

TEST(DbsModule, AccessTextsOfEachKindAndOfDeletedPoints) {
    IsolatedHome home;
    TKVDbsModul db;
    db.LoadFromFile(setupFolder(home));
    appendAP(db, 3, "192.168.1.20", 4040, 0, "Field logger");
    appendAP(db, 0, "", 0, 5, "Bench");
    appendAP(db, 7, "", 0, 0, "Odd kind");
    // The bracketed kind follows AccessType and not the stored AccessTypeStr: type 3 shows [IP]
    // although "TCPIP" is stored, and type 7 shows no kind although "USB" is stored. For type 0
    // the COM number decides, with 0 giving "Standard COM" and 5 giving "COM5".
    struct Case {
        int index;
        const char *accessStr;
        const char *resultStr;
    } cases[] = {
        {1, "Lokale Schnittstelle [USB] (Standard COM)", "Standard COM"},
        {2, "Field logger [IP] (192.168.1.20, Port 4040)", "IP=\"192.168.1.20\" PORT=4040"},
        {3, "Bench [USB] (COM5)", "COM5"},
        {4, "Odd kind", ""},
    };
    for (const auto &c : cases) {
        ASSERT_TRUE(gotoIndex(db.APDataSet, c.index));
        EXPECT_EQ(str(db.APDataSet, "AccessStr"), c.accessStr);
        EXPECT_EQ(str(db.APDataSet, "AccessResultStr"), c.resultStr);
    }
    // The address travels to the device program as arguments of their own.
    ASSERT_TRUE(gotoIndex(db.APDataSet, 2));
    // AccessResultArgs works on the current access-point row. Its values carry no quotes, unlike
    // the text in AccessResultStr, and a local point yields an empty list.
    EXPECT_EQ(db.AccessResultArgs(), QStringList({"IP=192.168.1.20", "PORT=4040"}));
    ASSERT_TRUE(gotoIndex(db.APDataSet, 1));
    EXPECT_TRUE(db.AccessResultArgs().isEmpty());

    // Without the link the device rows stay visible whichever point is current, which a device of
    // the nonexistent point 42 needs.
    db.RemoveDeviceLink();
    appendDevice(db, 1, 5, "orphan", 42);
    // A lookup that finds no point gives empty texts and raises no error.
    EXPECT_TRUE(str(db.DEVDataSet, "AccessPointStr").isEmpty());
    EXPECT_TRUE(str(db.DEVDataSet, "AccessResultStr").isEmpty());
    appendDevice(db, 1, 6, "on IP", 2);
    // The access-point cursor is still on point 1 and the device's own AccessType is 0, yet the
    // text is that of point 2. The lookup goes by the device's AccessPoint value alone.
    EXPECT_EQ(str(db.DEVDataSet, "AccessResultStr"), "IP=\"192.168.1.20\" PORT=4040");
}

TEST(DbsModule, EditsInsertsLinksAndDeletesSurviveSaveAndLoad) {
    IsolatedHome home;
    const QString setup = setupFolder(home);
    {
        TKVDbsModul db;
        db.LoadFromFile(setup);
        appendAP(db, 3, "10.1.2.3", 502, 0, "Net");     // 2
        appendAP(db, 0, "", 0, 2, "Spare");             // 3
        appendDevice(db, 1, 1001, QString(40, 'd'), 1); // 2, description cut to 32
        appendDevice(db, 58, 77, "logger", 2);          // 3
        appendDevice(db, 8, 42, "compact", 1);          // 4
        db.SaveToFile();
        // Changes not saved explicitly are written when the tables close.
        ASSERT_TRUE(gotoIndex(db.APDataSet, 3));
        db.APDataSet->Delete();
        // The device file was made by this same module, so the table is unlinked and device 4 is
        // found whichever point is current.
        ASSERT_TRUE(gotoIndex(db.DEVDataSet, 4));
        db.DEVDataSet->Edit();
        db.DEVDataSet->FieldByName("AccessPoint")->SetAsInteger(2);
        db.DEVDataSet->FieldByName("AccessType")->SetAsInteger(3);
        // The umlaut checks that text outside ASCII survives being written and read again.
        db.DEVDataSet->FieldByName("Information")->SetAsString(QString::fromUtf8("Brunnen Süd"));
        db.DEVDataSet->Post();
        ASSERT_TRUE(gotoIndex(db.DEVDataSet, 1));
        db.DEVDataSet->Delete();
    }
    TKVDbsModul db;
    db.LoadFromFile(setup);
    // The device file exists this time, so the table comes up linked. Without this call the counts
    // and searches below would cover the devices of one point instead of the whole table.
    db.RemoveDeviceLink();
    EXPECT_EQ(db.APDataSet->RecordCount(), 2);
    EXPECT_FALSE(gotoIndex(db.APDataSet, 3));
    // Four devices were saved and device 1 was deleted afterwards, which leaves 2, 3 and 4.
    ASSERT_EQ(db.DEVDataSet->RecordCount(), 3);
    EXPECT_FALSE(gotoIndex(db.DEVDataSet, 1));
    ASSERT_TRUE(gotoIndex(db.DEVDataSet, 2));
    EXPECT_EQ(str(db.DEVDataSet, "Description"), QString(32, 'd'));
    ASSERT_TRUE(gotoIndex(db.DEVDataSet, 4));
    EXPECT_EQ(num(db.DEVDataSet, "AccessPoint"), 2);
    EXPECT_EQ(num(db.DEVDataSet, "AccessType"), 3);
    EXPECT_EQ(str(db.DEVDataSet, "Information"), QString::fromUtf8("Brunnen Süd"));
    EXPECT_EQ(str(db.DEVDataSet, "AccessPointStr"), "Net [IP] (10.1.2.3, Port 502)");
    // New rows continue the numbering.
    appendDevice(db, 3, 9, "next", 1);
    // The new number follows the highest Index, 4, and not the row count. Counting the three rows
    // would give 4 again and collide with an existing device.
    EXPECT_EQ(num(db.DEVDataSet, "Index"), 5);
}

TEST(DbsModule, DevicesFollowTheKindOfThePointTheyBelongTo) {
    IsolatedHome home;
    TKVDbsModul db;
    db.LoadFromFile(setupFolder(home));
    appendAP(db, 3, "10.0.0.1", 502, 0, "Net"); // 2
    db.RemoveDeviceLink();
    appendDevice(db, 58, 1, "a", 2);
    // The cursor is still on the row just appended. The type is set to 3 by hand because
    // appendDevice stores 0, so the later change to 0 can be seen.
    db.DEVDataSet->Edit();
    db.DEVDataSet->FieldByName("AccessType")->SetAsInteger(3);
    db.DEVDataSet->Post();

    // The point changes to a local port: its devices become local ones.
    ASSERT_TRUE(gotoIndex(db.APDataSet, 2));
    db.APDataSet->Edit();
    db.APDataSet->FieldByName("AccessType")->SetAsInteger(0);
    db.APDataSet->Post();
    // A device stores its own copy of AccessType, so posting the point doesn't change it. The call
    // takes the point's Index and comes after Post, when the new type is in the table.
    db.SyncDeviceAccessType(2);
    ASSERT_TRUE(gotoIndex(db.DEVDataSet, 2));
    EXPECT_EQ(num(db.DEVDataSet, "AccessType"), 0);

    // The point is deleted: its devices go to the default local point.
    db.APDataSet->Edit();
    db.APDataSet->FieldByName("AccessType")->SetAsInteger(3);
    db.APDataSet->Post();
    db.SyncDeviceAccessType(2);
    ASSERT_TRUE(gotoIndex(db.DEVDataSet, 2));
    EXPECT_EQ(num(db.DEVDataSet, "AccessType"), 3);
    ASSERT_TRUE(gotoIndex(db.APDataSet, 2));
    db.APDataSet->Delete();
    // The argument is the Index of a point that is already gone, so the devices are matched by the
    // number they store. Both values must change: AccessPoint from 2 to 1 and AccessType from 3 to
    // 0.
    db.MoveDevicesToDefault(2);
    ASSERT_TRUE(gotoIndex(db.DEVDataSet, 2));
    EXPECT_EQ(num(db.DEVDataSet, "AccessPoint"), 1);
    EXPECT_EQ(num(db.DEVDataSet, "AccessType"), 0);
    // So the local-device list offers it again.
    db.DEVDataSet->SetFilter("AccessType=0");
    db.DEVDataSet->SetFiltered(true);
    // The two rows are the default device and the moved one. Had the moved device kept type 3, the
    // filter would leave just one.
    EXPECT_EQ(db.DEVDataSet->RecordCount(), 2);
}

TEST(DbsModule, SortToggleOfGridColumns) {
    IsolatedHome home;
    TKVDbsModul db;
    db.LoadFromFile(setupFolder(home));
    db.RemoveDeviceLink();
    // The serial numbers go in neither ascending nor descending, so a sort that does nothing can't
    // pass. The default device adds the serial 0 seen in the expected lists.
    for (int s : {300, 100, 200})
        appendDevice(db, 1, s, "x", 1);
    // Walks the table in its current order and leaves the cursor at the end.
    auto serials = [&] {
        QStringList out;
        for (db.DEVDataSet->First(); !db.DEVDataSet->Eof(); db.DEVDataSet->Next())
            out << str(db.DEVDataSet, "SerialID");
        return out;
    };
    const QStringList asc{"0", "100", "200", "300"}, desc{"300", "200", "100", "0"};
    // The first call on a column sorts ascending, and repeated calls on the same column switch the
    // direction.
    EXPECT_TRUE(db.SortClientDataSet(db.DEVDataSet, "SerialID"));
    EXPECT_EQ(serials(), asc);
    EXPECT_TRUE(db.SortClientDataSet(db.DEVDataSet, "SerialID"));
    EXPECT_EQ(serials(), desc);
    EXPECT_TRUE(db.SortClientDataSet(db.DEVDataSet, "SerialID"));
    EXPECT_EQ(serials(), asc);
    // The index name is the field name plus "__IdxA" for ascending, so it shows both the column
    // and the direction.
    EXPECT_EQ(db.DEVDataSet->IndexName(), "SerialID__IdxA");
    // Another column starts ascending; a lookup column or no field changes nothing.
    EXPECT_TRUE(db.SortClientDataSet(db.DEVDataSet, "Index"));
    EXPECT_EQ(db.DEVDataSet->IndexName(), "Index__IdxA");
    // A refused call returns false and must leave the index in use alone, so the order by Index
    // stays in place.
    EXPECT_FALSE(db.SortClientDataSet(db.DEVDataSet, "AccessPointStr"));
    EXPECT_FALSE(db.SortClientDataSet(db.DEVDataSet, "NoSuchField"));
    EXPECT_EQ(db.DEVDataSet->IndexName(), "Index__IdxA");
}

TEST(DbsModule, BadFilesAreRefusedAndNothingIsOverwritten) {
    // Well-formed device data, so that in the cases with a bad access-point file the refusal can't
    // come from this file.
    const QByteArray goodDev = "<?xml version=\"1.0\"?><DATAPACKET Version=\"2.0\"><METADATA><FIELDS>"
                               "<FIELD attrname=\"Index\" fieldtype=\"i4\" SUBTYPE=\"Autoinc\"/>"
                               "<FIELD attrname=\"SerialID\" fieldtype=\"ui2\"/></FIELDS><PARAMS/></METADATA>"
                               "<ROWDATA><ROW Index=\"1\" SerialID=\"5\"/></ROWDATA></DATAPACKET>";
    const QByteArray apWithIP = [](const char *ip) {
        return QByteArray("<?xml version=\"1.0\"?><DATAPACKET Version=\"2.0\"><METADATA><FIELDS>"
                          "<FIELD attrname=\"Index\" fieldtype=\"i4\" SUBTYPE=\"Autoinc\"/>"
                          "<FIELD attrname=\"AccessType\" fieldtype=\"i4\"/>"
                          "<FIELD attrname=\"AccessIP\" fieldtype=\"string\" WIDTH=\"16\"/>"
                          "</FIELDS><PARAMS/></METADATA><ROWDATA>"
                          "<ROW Index=\"1\" AccessType=\"0\"/>"
                          "<ROW Index=\"2\" AccessType=\"3\" AccessIP=\"") +
               ip + "\"/></ROWDATA></DATAPACKET>";
    }("1.2.3.4\" -x");
    struct Case {
        const char *what;
        // An empty ap means that no access-point file is put in the folder, and the module makes
        // its default one.
        QByteArray ap, dev;
        // Tells whether the access-point table is open after the refusal. That table is loaded
        // first: a bad device file leaves it open, while a bad access-point file stops the load
        // before the device table opens.
        bool apLoads;
    } cases[] = {
        {"binary access-point file", QByteArray::fromHex("9619e0bd01000000"), goodDev, false},
        {"malformed device file", QByteArray(), "<DATAPACKET Version=\"2.0\"><METADATA>", true},
        {"address that is not IPv4", apWithIP, goodDev, false},
    };
    for (const auto &c : cases) {
        IsolatedHome home;
        const QString setup = setupFolder(home);
        if (!c.ap.isEmpty())
            writeFile(setup + "dbs_AP.xml", c.ap);
        writeFile(setup + "dbs_DEV.xml", c.dev);
        {
            // The module is destroyed before the files are compared, so the check also covers what
            // closing does after a failed load.
            TKVDbsModul db;
            try {
                db.LoadFromFile(setup);
                ADD_FAILURE() << c.what << " was accepted";
            } catch (const EKVDataSetError &e) {
                EXPECT_EQ(e.code(), EKVDataSetError::Code::NotAPacket) << c.what;
                EXPECT_FALSE(DbsErrorText(e).isEmpty());
            }
            EXPECT_EQ(db.APDataSet->Active(), c.apLoads) << c.what;
            EXPECT_FALSE(db.DEVDataSet->Active()) << c.what;
        }
        // Without a file of the test's own there is nothing to compare, since the one in the
        // folder is the module's default.
        if (!c.ap.isEmpty()) {
            EXPECT_EQ(readFile(setup + "dbs_AP.xml"), c.ap) << c.what;
        }
        EXPECT_EQ(readFile(setup + "dbs_DEV.xml"), c.dev) << c.what;
    }
}

TEST(DbsModule, WriteFailureIsReported) {
    IsolatedHome home;
    TKVDbsModul db;
    // The folder is deliberately not created, unlike in setupFolder. The default files can't be
    // written there, and LoadFromFile has to throw instead of going on without them.
    EXPECT_THROW(db.LoadFromFile(home.path("no/such/folder/")), EKVDataSetError);
}

TEST(DbsModule, DeviceTypeListAndItsIndexes) {
    // The order is that of the selection list, not of the numbers: position 0 is type 9, position
    // 2 is type 1 and position 7 is type 58. The edit dialogs work with these positions, so
    // reordering the list changes what a position stands for.
    const int ids[] = {9, 8, 1, 3, 56, 57, 6, 58, 59};
    for (int i = 0; i < 9; ++i) {
        EXPECT_EQ(TypeListIndexToTypeID(i), ids[i]);
        EXPECT_EQ(TypeIDToTypeListIndex(uint8_t(ids[i])), i);
    }
    for (int i : {-1, 9, 100})
        EXPECT_EQ(TypeListIndexToTypeID(i), 0) << i;
    // An unknown type gives position 0, which is also the real position of type 9. A caller can't
    // tell the two apart from the result, so it has to keep the original type itself if that must
    // not be lost.
    for (int id : {0, 2, 16, 255})
        EXPECT_EQ(TypeIDToTypeListIndex(uint8_t(id)), 0) << id;
    // The leftover entry shows that filling replaces the list instead of adding to it.
    QStringList l{"junk"};
    // The language is a global that FillDeviceTypeList reads at each call. A list filled earlier
    // keeps its old texts until it is filled again.
    CachedLanguage = kLangEnglish;
    FillDeviceTypeList(l);
    ASSERT_EQ(l.size(), 9);
    EXPECT_EQ(l[0], "KVP10  PELLAM probe");
    EXPECT_EQ(l[2], "KVL10  Modular data logger probe");
    EXPECT_EQ(l[7], "MDL00  Multi-Datenlogger WinCON");
    CachedLanguage = kLangGerman;
    FillDeviceTypeList(l);
    EXPECT_EQ(l[0], "KVP10  PELLAM Sonde");
    EXPECT_EQ(l[1], "KVP00  Kompaktsonde");
    // Puts the global back so that later tests don't inherit German.
    CachedLanguage = kLangUnknown;
}

TEST(DbsModule, IPv4Check) {
    struct Case {
        const char *text;
        bool ok;
    } cases[] = {{"0.0.0.0", true},      {"255.255.255.255", true}, {"10.0.0.1", true}, {"256.1.1.1", false},
                 {"1.2.3", false},       {"1.2.3.4.5", false},      {"1.2.3.", false},  {"a.b.c.d", false},
                 {"1.2.3.4\" x", false}, {" 1.2.3.4", false},       {"", false},        {"1234.1.1.1", false}};
    // Accepted is exactly four decimal numbers from 0 to 255 with nothing around them. A valid
    // address followed by a quote must fail as well, because AccessResultStr places the address
    // between quotes.
    for (const auto &c : cases)
        EXPECT_EQ(IsValidIPv4(c.text), c.ok) << c.text;
}

TEST(DbsModule, DeviceFileWithChangeLogLoadsAsItStandsAfterTheChanges) {
    // Written by hand: device 2 renamed (original + modification), device 3
    // deleted, device 4 inserted and then moved to access point 2.
    IsolatedHome home;
    const QString setup = setupFolder(home);
    // QFile::copy creates no folders, so setupFolder has to run first. No access-point file is
    // supplied, so the module makes the default one with point 1.
    QFile::copy(limnoro::test::fixturePath("devicedb/dbs_DEV_changelog.xml"), setup + "dbs_DEV.xml");
    TKVDbsModul db;
    db.LoadFromFile(setup);
    // Device 4 belongs to point 2, which doesn't exist here, so with the link active it would not
    // show up.
    db.RemoveDeviceLink();
    QStringList rows;
    for (db.DEVDataSet->First(); !db.DEVDataSet->Eof(); db.DEVDataSet->Next())
        rows << QString("%1 %2 %3 %4 %5")
                    .arg(num(db.DEVDataSet, "Index"))
                    .arg(str(db.DEVDataSet, "TypeIDStr"))
                    .arg(num(db.DEVDataSet, "SerialID"))
                    .arg(str(db.DEVDataSet, "Description"))
                    .arg(num(db.DEVDataSet, "AccessPoint"));
    EXPECT_EQ(rows,
              QStringList({"1 KVP10 0 Standard Sonde 1", "2 KVL10 1234 Brunnen Nord 1", "4 MDL00 77 Logger Halle 2"}));
    appendDevice(db, 1, 1, "next", 1);
    // The deleted number 3 is not reused; numbering goes on after 4.
    EXPECT_EQ(num(db.DEVDataSet, "Index"), 5);
}

TEST(DbsModule, TcpPointWithoutAddressLoadsAndHandsNothingOn) {
    IsolatedHome home;
    const QString setup = setupFolder(home);
    // The file holds just three of the table's fields and loads all the same.
    writeFile(setup + "dbs_AP.xml",
              "<?xml version=\"1.0\"?><DATAPACKET Version=\"2.0\"><METADATA><FIELDS>"
              "<FIELD attrname=\"Index\" fieldtype=\"i4\" SUBTYPE=\"Autoinc\"/>"
              "<FIELD attrname=\"AccessType\" fieldtype=\"i4\"/>"
              "<FIELD attrname=\"AccessIP\" fieldtype=\"string\" WIDTH=\"16\"/>"
              "</FIELDS><PARAMS/></METADATA><ROWDATA>"
              "<ROW Index=\"1\" AccessType=\"0\"/><ROW Index=\"2\" AccessType=\"3\" AccessIP=\"\"/>"
              "</ROWDATA></DATAPACKET>");
    TKVDbsModul db;
    db.LoadFromFile(setup);
    db.APDataSet->Last();
    EXPECT_EQ(num(db.APDataSet, "Index"), 2);
    // An empty address is accepted on loading, unlike a malformed one, but it must not lead to an
    // argument such as "IP=" with no value.
    EXPECT_TRUE(db.AccessResultArgs().isEmpty());
}

namespace {
// The default row plus the two rows the test adds to each table.
constexpr int kSaverRows = 3;

// Values of one field over all rows of a table.
QStringList columnOf(TClientDataSet *t, const char *field) {
    QStringList out;
    for (t->First(); !t->Eof(); t->Next())
        out << str(t, field);
    return out;
}
} // namespace

// One program saving the database again and again: run as a separate
// process by the test below (it does nothing in a plain run). Each save
// marks every access point and every device with the same tag.
TEST(DbsModule, HelperSaverProcess) {
    // The environment is how the parent hands over its settings. The variable is unset in a plain
    // run, so the test ends at once and passes.
    const QString setup = qEnvironmentVariable("LIMNORO_TEST_DBS_SETUP");
    if (setup.isEmpty())
        return;
    const int saver = qEnvironmentVariableIntValue("LIMNORO_TEST_DBS_SAVER");
    const int saves = qEnvironmentVariableIntValue("LIMNORO_TEST_DBS_SAVES");
    TKVDbsModul db;
    db.LoadFromFile(setup);
    // With the link in place the loop below would tag the devices of the current point alone and
    // leave the others with an older tag.
    db.RemoveDeviceLink();
    for (int i = 0; i < saves; ++i) {
        // Saver 2 in its eighteenth round writes "2-17", so a tag identifies one save of one
        // process.
        const QString tag = QStringLiteral("%1-%2").arg(saver).arg(i);
        for (TClientDataSet *t : {db.APDataSet, db.DEVDataSet}) {
            const char *field = t == db.APDataSet ? "Location" : "Information";
            for (t->First(); !t->Eof(); t->Next()) {
                t->Edit();
                t->FieldByName(field)->SetAsString(tag);
                t->Post();
            }
        }
        // Both tables are tagged in memory before this one call, so rows with different tags on
        // disk can only come from different saves.
        db.SaveToFile();
    }
}

// Programs saving the database at once never leave a device table on disk
// that belongs to another save than the access-point table beside it, and a
// program loading meanwhile always gets a matching pair.
TEST(DbsModule, ProgramsSavingAtOnceKeepBothTablesOfOneSave) {
    IsolatedHome home;
    constexpr int kSavers = 3;
    constexpr int kSavesEach = 150;
    constexpr int kSaverWaitMs = 120000;
    const QString setup = setupFolder(home);
    {
        // The starting files are written and closed before the first process starts, so the savers
        // load existing tables of three rows each.
        TKVDbsModul db;
        db.LoadFromFile(setup);
        for (int i = 1; i < kSaverRows; ++i) {
            appendAP(db, 0, "", 0, i, QStringLiteral("AP %1").arg(i));
            appendDevice(db, 8, i, QStringLiteral("Dev %1").arg(i), 1);
        }
        db.SaveToFile();
    }
    std::vector<std::unique_ptr<QProcess>> savers;
    for (int w = 0; w < kSavers; ++w) {
        auto p = std::make_unique<QProcess>();
        QProcessEnvironment env = QProcessEnvironment::systemEnvironment();
        env.insert("LIMNORO_TEST_DBS_SETUP", setup);
        env.insert("LIMNORO_TEST_DBS_SAVER", QString::number(w));
        env.insert("LIMNORO_TEST_DBS_SAVES", QString::number(kSavesEach));
        p->setProcessEnvironment(env);
        p->setProcessChannelMode(QProcess::MergedChannels);
        // Starts this same test program again, limited to the helper test. The environment has to
        // be set before the start to reach the new process.
        p->start(QCoreApplication::applicationFilePath(), {"--gtest_filter=DbsModule.HelperSaverProcess"});
        savers.push_back(std::move(p));
    }
    auto running = [&] {
        for (auto &p : savers)
            if (p->state() != QProcess::NotRunning)
                return true;
        return false;
    };
    int loads = 0, mismatches = 0;
    QString example;
    // Each check loads with a fresh module and edits nothing, so it only reads what the savers
    // left on disk.
    auto check = [&] {
        TKVDbsModul db;
        db.LoadFromFile(setup);
        db.RemoveDeviceLink();
        const QStringList ap = columnOf(db.APDataSet, "Location");
        const QStringList dev = columnOf(db.DEVDataSet, "Information");
        ++loads;
        // The sizes are tested first, so ap[0] is read only when there are rows. Then all six
        // values must equal that one tag.
        const bool one = ap.size() == kSaverRows && dev.size() == kSaverRows && ap == QStringList(kSaverRows, ap[0]) &&
                         dev == QStringList(kSaverRows, ap[0]);
        // The very first tables carry no tag yet.
        if (!one && ap[kSaverRows - 1] != "" && dev[kSaverRows - 1] != "") {
            ++mismatches;
            example = ap.join(',') + " / " + dev.join(',');
        }
    };
    QElapsedTimer timer;
    timer.start();
    while (running() && timer.elapsed() < kSaverWaitMs) {
        check();
        // No event loop runs here, so these short waits are what let QProcess notice that a saver
        // has ended. Without them running() could stay true until the time limit.
        for (auto &p : savers)
            p->waitForFinished(1);
    }
    for (auto &p : savers) {
        // waitForFinished returns false for a process that has already ended, so it may be called
        // only for one still running.
        if (p->state() != QProcess::NotRunning) {
            ASSERT_TRUE(p->waitForFinished(kSaverWaitMs));
        }
        // The exit code is 0 when the helper test passed. Because the channels are merged, the
        // text shown on failure includes the child's normal output and its errors.
        EXPECT_EQ(p->exitCode(), 0) << p->readAll().constData();
    }
    // A last load after the savers have ended checks the final state, even if the loop above never
    // ran.
    check();
    EXPECT_EQ(mismatches, 0) << "of " << loads << " loads, e.g. " << example.toStdString();
}
