// The device-database program's main window as a new user meets it: an
// empty settings store and setup folder, or a database file it must refuse.

#include "ModalHelper.h"
#include "devicedb/KVDbsManager.h"
#include "devicedb/MainUnit.h"
#include "tests/common/TestEnv.h"

#include <QDir>
#include <QFile>
#include <QFileInfo>
#include <QStandardPaths>
#include <QTest>
#include <gtest/gtest.h>

using limnoro::test::IsolatedHome;

namespace {

// Runs the main form's FormShow in an isolated home and checks its result, the windows it opens
// and the files in the default setup folder. FormShow does not return until its modal window is
// closed, so each test queues its script steps first and looks at the outcome afterwards.
QString defaultSetupFolder() {
    return QStandardPaths::writableLocation(QStandardPaths::DocumentsLocation) + "/Kelvara/Setup/";
}

} // namespace

TEST(DevManagerProgram, FirstStartCreatesTheDatabaseAndRestartShowsTheSameData) {
    IsolatedHome home;
    {
        DevManager::TMainForm main;
        dbtest::ModalScript script;
        // -1 cannot be a row count, so the later check for 1 also proves that the handler ran.
        int rows = -1;
        script.On<TKVDbsManagerForm>([&](TKVDbsManagerForm *m) {
            rows = m->DBGridDev->model()->rowCount();
            // A change that the program writes only when it ends.
            m->Pages->setCurrentIndex(0);
            main.Dbs->DEVDataSet->Edit();
            main.Dbs->DEVDataSet->FieldByName("Information")->SetAsString("edited");
            main.Dbs->DEVDataSet->Post();
            m->BtnOK->click();
        });
        EXPECT_TRUE(main.FormShow());
        EXPECT_TRUE(script.Done());
        EXPECT_EQ(rows, 1);
    }
    const QString setup = defaultSetupFolder();
    ASSERT_TRUE(QFileInfo::exists(setup + "dbs_AP.xml"));
    ASSERT_TRUE(QFileInfo::exists(setup + "dbs_DEV.xml"));
    // The main form is destroyed by now, so its closing write is done and a second module reads
    // what really reached the disk.
    TKVDbsModul db;
    db.LoadFromFile(setup);
    db.RemoveDeviceLink();
    EXPECT_EQ(db.DEVDataSet->FieldByName("Information")->AsString(), "edited");
}

TEST(DevManagerProgram, UnreadableDatabaseIsReportedAndLeftAlone) {
    IsolatedHome home;
    const QString setup = defaultSetupFolder();
    QDir().mkpath(setup);
    const QByteArray binary = QByteArray::fromHex("9619e0bd0100000018000000");
    {
        QFile f(setup + "dbs_DEV.xml");
        ASSERT_TRUE(f.open(QIODevice::WriteOnly));
        f.write(binary);
    }
    DevManager::TMainForm main;
    dbtest::ModalScript script;
    script.Answer("OK");
    EXPECT_FALSE(main.FormShow());
    EXPECT_TRUE(script.Done());
    // Stops here if no box was recorded, because messages[0] needs an entry.
    ASSERT_EQ(script.messages.size(), 1);
    EXPECT_TRUE(script.messages[0].contains("dbs_DEV.xml"));
    QFile f(setup + "dbs_DEV.xml");
    ASSERT_TRUE(f.open(QIODevice::ReadOnly));
    // The refused file must keep its bytes exactly, neither replaced by defaults nor rewritten.
    EXPECT_EQ(f.readAll(), binary);
}
