// Start-up decisions both probe programs take alike: the hub's command line,
// the connection mode and the program options, once per program with its
// models and its registry key.

#include "platform/KVRegistry.h"
#include "tests/common/TestEnv.h"
#include "tests/probe/BothWindows.h"

#include <QDir>
#include <gtest/gtest.h>

using namespace both_test;

namespace {

// Holds no state of its own. Each typed test is built once for ProbeWindow and once for
// PellamWindow, and reaches the program only through TypeParam, so an expectation that differs
// between the two belongs in those traits.
template <class W> class BothPrograms : public ::testing::Test {};
TYPED_TEST_SUITE(BothPrograms, Windows, WindowName);

// Adds a local access point on port com. Index is not set here; callers read it back from the
// table after Post.
void appendAP(TKVDbsModul &db, int com) {
    TClientDataSet *ap = db.APDataSet;
    ap->Append();
    ap->FieldByName("AccessType")->SetAsInteger(kAccessTypeLocal);
    ap->FieldByName("AccessTypeStr")->SetAsString("USB");
    ap->FieldByName("AccessCOMPort")->SetAsInteger(com);
    ap->FieldByName("bScheduler")->SetAsBoolean(false);
    ap->Post();
}

// Moves the table's cursor to the last record, so a caller that needs another current record has
// to go back to it.
int indexOfLast(TClientDataSet *t) {
    t->Last();
    return t->FieldByName("Index")->AsInteger();
}

} // namespace

TYPED_TEST(BothPrograms, HubArgumentsAndTheirInvalidForms) {
    const QString model = QString::fromLatin1(TypeParam::Model);
    const int type = TypeParam::TypeID;
    const struct {
        const char *name;
        QStringList args;
        // Expected values in the order of the checks below. An argument that is absent or refused
        // leaves 0 for id, type and trace, and -1 for the two indexes.
        int id, type, trace, dev, ap;
        bool admin;
    } cases[] = {
        {"none", {}, 0, 0, 0, -1, -1, false},
        {"hub line",
         {"ID=200", "TYPE=" + model, "DEVINDEX=2", "APINDEX=1", "ADMIN=TRUE", "TRACE=5"},
         200,
         type,
         5,
         2,
         1,
         true},
        {"any letter case", {"id=123", "Type=" + model.toLower(), "admin=true"}, 123, type, 0, -1, -1, true},
        {"type without id", {"TYPE=" + model}, 0, type, 0, -1, -1, false},
        {"trace out of range", {"TRACE=17"}, 0, 0, 0, -1, -1, false},
        {"trace zero", {"TRACE=0"}, 0, 0, 0, -1, -1, false},
        {"trace with letters", {"TRACE=5x"}, 0, 0, 0, -1, -1, false},
        {"trace 16", {"TRACE=16"}, 0, 0, 16, -1, -1, false},
        {"id too big", {"ID=70000"}, 0, 0, 0, -1, -1, false},
        {"id not a number", {"ID=12a", "ID=", "ID=0x10"}, 0, 0, 0, -1, -1, false},
        {"a model of the other program",
         {"ID=123", QString("TYPE=") + TypeParam::OtherModel},
         123,
         0,
         0,
         -1,
         -1,
         false},
        {"indexes must be positive", {"DEVINDEX=0", "APINDEX=-3"}, 0, 0, 0, -1, -1, false},
        {"admin other value", {"ADMIN=yes"}, 0, 0, 0, -1, -1, false},
        {"admin later cleared", {"ADMIN=TRUE", "ADMIN=no"}, 0, 0, 0, -1, -1, false},
        {"later argument wins", {"ID=5", "ID=6"}, 6, 0, 0, -1, -1, false},
    };
    for (const auto &c : cases) {
        SCOPED_TRACE(c.name);
        // A fresh object for each case, so nothing parsed earlier can pass for a default.
        TDevCommandLine l;
        TypeParam::Parse(c.args, l);
        EXPECT_EQ(l.TargetID, c.id);
        // Only the program's own models give a type: the other program's model leaves 0 while the
        // ID beside it is still taken.
        EXPECT_EQ(l.TargetType, c.type);
        EXPECT_EQ(l.TraceLevel, c.trace);
        EXPECT_EQ(l.iIndexDEV, c.dev);
        EXPECT_EQ(l.iIndexAP, c.ap);
        EXPECT_EQ(l.IsAdmin, c.admin);
    }
}

TYPED_TEST(BothPrograms, ProjectTextsAreKeptAsGiven) {
    const struct {
        const char *arg;
        const char *path;
    } cases[] = {
        {"PRJROOT=/home/Anna/Projekte/Brunnen Süd", "/home/Anna/Projekte/Brunnen Süd/"},
        {"prjroot=/data/x/", "/data/x/"},
        {"PRJROOT=c:\\data\\", "c:\\data/"},
        {"PRJROOT=", ""}, // not the file system's root
    };
    for (const auto &c : cases) {
        SCOPED_TRACE(c.arg);
        TDevCommandLine l;
        TypeParam::Parse({QString::fromUtf8(c.arg)}, l);
        EXPECT_EQ(l.sPrjPath, QString::fromUtf8(c.path));
    }
    TDevCommandLine l;
    TypeParam::Parse({"PRJNAME=Brunnen Süd", "PRJINFO=Messfeld 3, Nord"}, l);
    EXPECT_EQ(l.sPrjName, QString::fromUtf8("Brunnen Süd"));
    EXPECT_EQ(l.sPrjInfo, "Messfeld 3, Nord");
}

TYPED_TEST(BothPrograms, DirectOrDataBusWithTheLookUp) {
    limnoro::test::IsolatedHome home;
    const QString setup = home.path("setup/");
    QDir().mkpath(setup);
    TKVDbsModul db;
    db.LoadFromFile(setup);
    appendAP(db, 4);
    // Taken before the second append, while the COM4 record is still the last one.
    const int apIndex = indexOfLast(db.APDataSet);
    appendAP(db, 9);
    TClientDataSet *dev = db.DEVDataSet;
    // Puts the cursor back on the COM4 access point, since the appends left the table at COM9. The
    // cases with fewer than two indexes depend on this position.
    db.APDataSet->First();
    while (!db.APDataSet->Eof() && db.APDataSet->FieldByName("Index")->AsInteger() != apIndex)
        db.APDataSet->Next();
    dev->Append();
    dev->FieldByName("TypeID")->SetAsInteger(TypeParam::TypeID);
    dev->FieldByName("SerialID")->SetAsInteger(200);
    dev->FieldByName("AccessPoint")->SetAsInteger(apIndex);
    dev->FieldByName("AccessType")->SetAsInteger(0);
    dev->Post();
    const int devIndex = dev->FieldByName("Index")->AsInteger();
    const QString model = QString::fromLatin1(TypeParam::Model);

    TDevCommandLine direct;
    // Without arguments the connection is local and the port comes from the second parameter,
    // which counts from 0: 0 gives COM1 and 5 gives COM6.
    TDevConnectMode m = TypeParam::Decide(direct, 0, &db);
    EXPECT_TRUE(m.IsLocal);
    EXPECT_EQ(m.PortName, "COM1");
    EXPECT_EQ(TypeParam::Decide(direct, 5, &db).PortName, "COM6");

    TDevCommandLine bus;
    TypeParam::Parse(
        {"ID=200", "TYPE=" + model, QString("DEVINDEX=%1").arg(devIndex), QString("APINDEX=%1").arg(apIndex)}, bus);
    m = TypeParam::Decide(bus, 0, &db);
    EXPECT_FALSE(m.IsLocal);
    EXPECT_TRUE(m.IsSupported);
    EXPECT_TRUE(m.Error.isEmpty()) << m.Error.toStdString();
    // The database's port number counts from 1, so the stored 4 is COM4. The 0 passed to Decide,
    // which would mean COM1, plays no part on the bus.
    EXPECT_EQ(m.PortName, "COM4");

    // A look-up that finds nothing names the index instead of taking the
    // port of the record the walk ended on.
    TDevCommandLine noAP = bus;
    // Only two access points exist, so 50 past the first matches none. The rest of the line stays
    // valid, which leaves this index as the only cause of the error.
    noAP.iIndexAP = apIndex + 50;
    m = TypeParam::Decide(noAP, 0, &db);
    EXPECT_TRUE(m.PortName.isEmpty());
    EXPECT_TRUE(m.Error.contains(QString::number(apIndex + 50))) << m.Error.toStdString();
    TDevCommandLine noDev = bus;
    noDev.iIndexDEV = devIndex + 50;
    m = TypeParam::Decide(noDev, 0, &db);
    EXPECT_TRUE(m.PortName.isEmpty());
    EXPECT_TRUE(m.Error.contains(QString::number(devIndex + 50))) << m.Error.toStdString();

    // Only both indexes make a look-up: with one of them, or none, the
    // access point the table stands on.
    const struct {
        const char *name;
        QStringList extra;
    } partial[] = {
        {"no index", {}},
        {"device index only", {QString("DEVINDEX=%1").arg(devIndex + 50)}},
        {"access point index only", {QString("APINDEX=%1").arg(apIndex + 50)}},
    };
    for (const auto &c : partial) {
        SCOPED_TRACE(c.name);
        TDevCommandLine l;
        TypeParam::Parse(QStringList{"ID=200", "TYPE=" + model} + c.extra, l);
        m = TypeParam::Decide(l, 0, &db);
        EXPECT_TRUE(m.Error.isEmpty()) << m.Error.toStdString();
        // These cases run after the failed look-ups above, so those must not have left the table
        // standing on COM9.
        EXPECT_EQ(m.PortName, "COM4");
    }

    TDevCommandLine unsupported;
    TypeParam::Parse({"ID=123", QString("TYPE=") + TypeParam::OtherModel}, unsupported);
    m = TypeParam::Decide(unsupported, 0, &db);
    // The foreign model leaves the type at 0, yet the ID alone keeps the connection from counting
    // as local.
    EXPECT_FALSE(m.IsLocal);
    EXPECT_FALSE(m.IsSupported);
}

TYPED_TEST(BothPrograms, OptionsDefaultsRegistryRoundTripAndUserWord) {
    using Options = typename TypeParam::Options;
    const QString key = QString::fromLatin1(TypeParam::Key());
    limnoro::test::IsolatedHome home;
    Options o;
    EXPECT_EQ(o.sUserID, "##");
    EXPECT_EQ(o.sUserName, "--");
    EXPECT_TRUE(o.bAutoContact);
    EXPECT_TRUE(o.bAutoRead);
    EXPECT_EQ(o.iMaxBaud, 2);
    // PacketSize translates the code in iPktsize into bytes; the code itself is not a size.
    EXPECT_EQ(o.PacketSize(), 256);
    EXPECT_FALSE(o.bAutoConvert);
    EXPECT_TRUE(o.bCnvTxt);

    // Missing key: created, defaults stay.
    o.LoadFromRegistry(kvplatform::HKEY_CURRENT_USER, key, kProbeSetupKey);
    EXPECT_TRUE(kvplatform::TKVRegistry(kvplatform::HKEY_CURRENT_USER, kvplatform::KEY_READ).KeyExists(key));
    EXPECT_TRUE(o.bAutoRead);

    // Reading, packet size and conversion are set away from their defaults, so values that were
    // never saved or loaded cannot pass the checks further down.
    o.bAutoRead = false;
    o.iPktsize = 0;
    o.bAutoConvert = true;
    o.bCnvHpc = true;
    o.sCnvUsrSelected = "Format Süd.ini";
    o.bTOCSection = true;
    o.SaveToRegistry(kvplatform::HKEY_CURRENT_USER, key, kProbeSetupKey);
    {
        kvplatform::TKVRegistry setup(kvplatform::HKEY_CURRENT_USER, kvplatform::KEY_ALL_ACCESS);
        // The setup key may not exist yet and is created here. The program key below is opened
        // without creating it, which also proves that the options made it.
        ASSERT_TRUE(setup.OpenKey(kProbeSetupKey, true));
        setup.WriteString("UserID", "K");
        setup.WriteString("UserName", "Kim");
        kvplatform::TKVRegistry prog(kvplatform::HKEY_CURRENT_USER, kvplatform::KEY_ALL_ACCESS);
        ASSERT_TRUE(prog.OpenKey(key, false));
        prog.WriteString("MaxBaud", "3");         // wrong type: keeps the default
        EXPECT_FALSE(prog.ValueExists("UserID")); // the setup values stay out of the program key
    }
    // A second object, so what it holds beyond the defaults can only come from the registry.
    Options back;
    back.LoadFromRegistry(kvplatform::HKEY_CURRENT_USER, key, kProbeSetupKey);
    EXPECT_FALSE(back.bAutoRead);
    // Code 0 means 64 bytes.
    EXPECT_EQ(back.PacketSize(), 64);
    EXPECT_TRUE(back.bAutoConvert);
    EXPECT_TRUE(back.bCnvHpc);
    EXPECT_EQ(back.sCnvUsrSelected, QString::fromUtf8("Format Süd.ini"));
    EXPECT_TRUE(back.bTOCSection);
    EXPECT_EQ(back.iMaxBaud, 2);
    // The user's name comes from the setup key and replaces the default "--".
    EXPECT_EQ(back.sUserName, "Kim");
    // The first character goes into the low byte and the second into the high byte, with a space
    // for a missing one: "K" gives 0x4B + 0x2000 = 0x204B, and an empty ID gives 0x2020.
    EXPECT_EQ(back.UserWord(), uint16_t('K' | (' ' << 8)));
    back.sUserID = "";
    EXPECT_EQ(back.UserWord(), uint16_t(' ' | (' ' << 8)));
    back.iPktsize = 7;
    // An unknown code falls back to 128 bytes, not to the 256 of a new object.
    EXPECT_EQ(back.PacketSize(), 128);
}
