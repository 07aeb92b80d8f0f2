// The demo project tool writes a project the hub lists as the README says,
// and a device database whose logger the hub reaches on TCP/IP.

#include "programs/hub/RecordingList.h"

#include "devicedb/KVDbsModule.h"
#include "platform/KVClientDataSet.h"

#include <QCoreApplication>
#include <QFileInfo>
#include <QProcess>
#include <QTemporaryDir>
#include <gtest/gtest.h>

#include <map>

TEST(HubDemoProject, ProjectListsFourRecordingsAndTheDatabaseHoldsTheirDevices) {
    const QString tool = QCoreApplication::applicationDirPath() + "/make_demo_project";
    ASSERT_TRUE(QFileInfo::exists(tool)) << tool.toStdString();
    QTemporaryDir dir;
    const QString prj = dir.path() + "/Demo", setup = dir.path() + "/Setup/";
    QProcess p;
    // The tool finds the fixtures through its own source path, which the
    // compiler may have recorded relative to the build folder.
    p.setWorkingDirectory(QCoreApplication::applicationDirPath() + "/..");
    p.start(tool, {prj, setup, "5123"});
    ASSERT_TRUE(p.waitForFinished(120000));
    ASSERT_EQ(p.exitCode(), 0) << p.readAllStandardError().toStdString();

    ManagerNG::TRecordingList list;
    QStringList warnings;
    ManagerNG::CreateListOfAllFiles(prj + "/", list, &warnings);
    EXPECT_TRUE(warnings.isEmpty());
    std::map<QString, std::pair<QString, int>> got;
    for (const auto &it : list)
        got[it->FileName] = {it->RecName, it->NumOfRecords};
    const std::map<QString, std::pair<QString, int>> expected{
        {"AL00C801.DEV", {"PUMPVERSUCH", 3 * 96}},
        {"AL00C802.DEV", {"DAUERMESSUNG", 14 * 96}},
        {"AB010101.DEV", {"HOCHWASSER", 7 * 96}},
        {"AM123005.DEV", {"MESSUNG 5", 27}},
    };
    EXPECT_EQ(got, expected);

    TKVDbsModul dbs;
    dbs.LoadFromFile(setup);
    dbs.RemoveDeviceLink();
    std::map<int, QString> access; // type id -> how the hub reaches it
    for (dbs.DEVDataSet->First(); !dbs.DEVDataSet->Eof(); dbs.DEVDataSet->Next())
        access[dbs.DEVDataSet->FieldByName("TypeID")->AsInteger()] =
            dbs.DEVDataSet->FieldByName("AccessResultStr")->AsString();
    ASSERT_EQ(access.size(), 3u);
    EXPECT_EQ(access[58], "IP=\"127.0.0.1\" PORT=5123");
    EXPECT_FALSE(access[3].contains("IP="));
    EXPECT_FALSE(access[9].contains("IP="));
}
