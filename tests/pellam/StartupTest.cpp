// Start-up decisions of the Pellam program: command line, connection mode,
// program options.

#include "devicedb/KVDbsModule.h"
#include "platform/KVRegistry.h"
#include "programs/pellam/CommandLine.h"
#include "programs/pellam/OptionsEnv.h"
#include "programs/pellam/Tools.h"
#include "tests/common/TestEnv.h"

#include <QDir>
#include <gtest/gtest.h>

using namespace Pellam;

TEST(PellamCommandLine, HubArgumentsAndTheirInvalidForms)
{
    const struct {
        const char *name;
        QStringList args;
        int id, type, trace, dev, ap;
        bool admin;
    } cases[] = {
        {"none", {}, 0, 0, 0, -1, -1, false},
        {"hub line", {"ID=200", "TYPE=KVP10", "DEVINDEX=2", "APINDEX=1", "ADMIN=TRUE", "TRACE=5"}, 200, 9, 5, 2, 1, true},
        {"any letter case", {"id=123", "Type=kvp10", "admin=true"}, 123, 9, 0, -1, -1, true},
        {"type without id", {"TYPE=KVP10"}, 0, 9, 0, -1, -1, false},
        {"trace out of range", {"TRACE=17"}, 0, 0, 0, -1, -1, false},
        {"trace zero", {"TRACE=0"}, 0, 0, 0, -1, -1, false},
        {"trace with letters", {"TRACE=5x"}, 0, 0, 0, -1, -1, false},
        {"trace 16", {"TRACE=16"}, 0, 0, 16, -1, -1, false},
        {"id too big", {"ID=70000"}, 0, 0, 0, -1, -1, false},
        {"id not a number", {"ID=12a", "ID=", "ID=0x10"}, 0, 0, 0, -1, -1, false},
        {"another model", {"ID=123", "TYPE=KVL30"}, 123, 0, 0, -1, -1, false},
        {"indexes must be positive", {"DEVINDEX=0", "APINDEX=-3"}, 0, 0, 0, -1, -1, false},
        {"admin other value", {"ADMIN=yes"}, 0, 0, 0, -1, -1, false},
        {"admin later cleared", {"ADMIN=TRUE", "ADMIN=no"}, 0, 0, 0, -1, -1, false},
        {"later argument wins", {"ID=5", "ID=6"}, 6, 0, 0, -1, -1, false},
    };
    for (const auto &c : cases) {
        SCOPED_TRACE(c.name);
        TCommandLine l;
        GetCommandLineParams(c.args, l);
        EXPECT_EQ(l.TargetID, c.id);
        EXPECT_EQ(l.TargetType, c.type);
        EXPECT_EQ(l.TraceLevel, c.trace);
        EXPECT_EQ(l.iIndexDEV, c.dev);
        EXPECT_EQ(l.iIndexAP, c.ap);
        EXPECT_EQ(l.IsAdmin, c.admin);
    }
    EXPECT_EQ(ModelCodeToTypeID("KVP10"), 9);
    for (const char *other : {"KVP00", "KVL30", "PLX10", "KVP1", "KVP100", ""})
        EXPECT_EQ(ModelCodeToTypeID(other), 0) << other;
}

TEST(PellamCommandLine, ProjectTextsAreKeptAsGiven)
{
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
        TCommandLine l;
        GetCommandLineParams({QString::fromUtf8(c.arg)}, l);
        EXPECT_EQ(l.sPrjPath, QString::fromUtf8(c.path));
    }
    TCommandLine l;
    GetCommandLineParams({"PRJNAME=Brunnen Süd", "PRJINFO=Messfeld 3, Nord"}, l);
    EXPECT_EQ(l.sPrjName, QString::fromUtf8("Brunnen Süd"));
    EXPECT_EQ(l.sPrjInfo, "Messfeld 3, Nord");
}

namespace {

void appendAP(TKVDbsModul &db, int com)
{
    TClientDataSet *ap = db.APDataSet;
    ap->Append();
    ap->FieldByName("AccessType")->SetAsInteger(kAccessTypeLocal);
    ap->FieldByName("AccessTypeStr")->SetAsString("USB");
    ap->FieldByName("AccessCOMPort")->SetAsInteger(com);
    ap->FieldByName("bScheduler")->SetAsBoolean(false);
    ap->Post();
}

int indexOfLast(TClientDataSet *t)
{
    t->Last();
    return t->FieldByName("Index")->AsInteger();
}

} // namespace

TEST(PellamConnectMode, DirectOrDataBusWithTheLookUp)
{
    limnoro::test::IsolatedHome home;
    const QString setup = home.path("setup/");
    QDir().mkpath(setup);
    TKVDbsModul db;
    db.LoadFromFile(setup);
    appendAP(db, 4);
    const int apIndex = indexOfLast(db.APDataSet);
    appendAP(db, 9);
    TClientDataSet *dev = db.DEVDataSet;
    db.APDataSet->First();
    while (!db.APDataSet->Eof() && db.APDataSet->FieldByName("Index")->AsInteger() != apIndex)
        db.APDataSet->Next();
    dev->Append();
    dev->FieldByName("TypeID")->SetAsInteger(9);
    dev->FieldByName("SerialID")->SetAsInteger(200);
    dev->FieldByName("AccessPoint")->SetAsInteger(apIndex);
    dev->FieldByName("AccessType")->SetAsInteger(0);
    dev->Post();
    const int devIndex = dev->FieldByName("Index")->AsInteger();

    TCommandLine direct;
    TConnectMode m = DecideConnectMode(direct, 0, &db);
    EXPECT_TRUE(m.IsLocal);
    EXPECT_EQ(m.PortName, "COM1");
    EXPECT_EQ(DecideConnectMode(direct, 5, &db).PortName, "COM6");

    TCommandLine bus;
    GetCommandLineParams({"ID=200", "TYPE=KVP10", QString("DEVINDEX=%1").arg(devIndex), QString("APINDEX=%1").arg(apIndex)},
                         bus);
    m = DecideConnectMode(bus, 0, &db);
    EXPECT_FALSE(m.IsLocal);
    EXPECT_TRUE(m.IsSupported);
    EXPECT_TRUE(m.Error.isEmpty()) << m.Error.toStdString();
    EXPECT_EQ(m.PortName, "COM4");

    // A look-up that finds nothing names the index instead of taking the
    // port of the record the walk ended on.
    TCommandLine noAP = bus;
    noAP.iIndexAP = apIndex + 50;
    m = DecideConnectMode(noAP, 0, &db);
    EXPECT_TRUE(m.PortName.isEmpty());
    EXPECT_TRUE(m.Error.contains(QString::number(apIndex + 50))) << m.Error.toStdString();
    TCommandLine noDev = bus;
    noDev.iIndexDEV = devIndex + 50;
    m = DecideConnectMode(noDev, 0, &db);
    EXPECT_TRUE(m.PortName.isEmpty());
    EXPECT_TRUE(m.Error.contains(QString::number(devIndex + 50))) << m.Error.toStdString();

    // Without APINDEX= the table's first access point.
    TCommandLine toolLine;
    GetCommandLineParams({"ID=200", "TYPE=KVP10"}, toolLine);
    m = DecideConnectMode(toolLine, 0, &db);
    EXPECT_TRUE(m.Error.isEmpty()) << m.Error.toStdString();
    EXPECT_EQ(m.PortName, "COM4");

    TCommandLine unsupported;
    GetCommandLineParams({"ID=123", "TYPE=KVL30"}, unsupported);
    m = DecideConnectMode(unsupported, 0, &db);
    EXPECT_FALSE(m.IsLocal);
    EXPECT_FALSE(m.IsSupported);
}

TEST(PellamOptionsEnv, DefaultsRegistryRoundTripAndUserWord)
{
    limnoro::test::IsolatedHome home;
    TOptionsEnv o;
    EXPECT_EQ(o.sUserID, "##");
    EXPECT_EQ(o.sUserName, "--");
    EXPECT_TRUE(o.bAutoContact);
    EXPECT_TRUE(o.bAutoRead);
    EXPECT_EQ(o.iMaxBaud, 2);
    EXPECT_EQ(o.PacketSize(), 256);
    EXPECT_FALSE(o.bAutoConvert);
    EXPECT_TRUE(o.bCnvTxt);

    // Missing key: created, defaults stay.
    o.LoadFromRegistry(kvplatform::HKEY_CURRENT_USER, kPellamKey, kPellamSetupKey);
    EXPECT_TRUE(kvplatform::TKVRegistry(kvplatform::HKEY_CURRENT_USER, kvplatform::KEY_READ).KeyExists(kPellamKey));
    EXPECT_TRUE(o.bAutoRead);

    o.bAutoRead = false;
    o.iPktsize = 0;
    o.bAutoConvert = true;
    o.bCnvHpc = true;
    o.sCnvUsrSelected = "Format Süd.ini";
    o.bTOCSection = true;
    o.SaveToRegistry(kvplatform::HKEY_CURRENT_USER, kPellamKey, kPellamSetupKey);
    {
        kvplatform::TKVRegistry setup(kvplatform::HKEY_CURRENT_USER, kvplatform::KEY_ALL_ACCESS);
        ASSERT_TRUE(setup.OpenKey(kPellamSetupKey, true));
        setup.WriteString("UserID", "K");
        setup.WriteString("UserName", "Kim");
        kvplatform::TKVRegistry prog(kvplatform::HKEY_CURRENT_USER, kvplatform::KEY_ALL_ACCESS);
        ASSERT_TRUE(prog.OpenKey(kPellamKey, false));
        prog.WriteString("MaxBaud", "3"); // wrong type: keeps the default
        EXPECT_FALSE(prog.ValueExists("UserID")); // the setup values stay out of the program key
    }
    TOptionsEnv back;
    back.LoadFromRegistry(kvplatform::HKEY_CURRENT_USER, kPellamKey, kPellamSetupKey);
    EXPECT_FALSE(back.bAutoRead);
    EXPECT_EQ(back.PacketSize(), 64);
    EXPECT_TRUE(back.bAutoConvert);
    EXPECT_TRUE(back.bCnvHpc);
    EXPECT_EQ(back.sCnvUsrSelected, QString::fromUtf8("Format Süd.ini"));
    EXPECT_TRUE(back.bTOCSection);
    EXPECT_EQ(back.iMaxBaud, 2);
    EXPECT_EQ(back.sUserName, "Kim");
    EXPECT_EQ(back.UserWord(), uint16_t('K' | (' ' << 8)));
    back.sUserID = "";
    EXPECT_EQ(back.UserWord(), uint16_t(' ' | (' ' << 8)));
    back.iPktsize = 7;
    EXPECT_EQ(back.PacketSize(), 128);
}
