// The hub follows its environment at once: folders changed in the setup
// form (the new data folder lists its recordings, the device database and
// the log come from the new folders), a device database changed by another
// program, a project opened from the menu (the window keeps its layout);
// and what the start finds out: the Excel check, the programs that are not
// installed, the entries without a handler of their own.

#include "programs/hub/HtmlList.h"
#include "programs/hub/MainSetup.h"
#include "programs/hub/MainUnit.h"
#include "programs/hub/WelcomeProjectDlg.h"

#include "base/KVDecl_MDLV2.h"
#include "base/KVLocalization.h"
#include "base/KVTrace.h"
#include "devicedb/KVDbsModule.h"
#include "platform/KVClientDataSet.h"
#include "platform/KVRegistry.h"
#include "tests/common/TestEnv.h"
#include "tests/hub/HubAnswerQueue.h"
#include "tests/hub/HubTestFiles.h"
#include "views/KVProgramIcons.h"

#include <QAction>
#include <QComboBox>
#include <QDir>
#include <QFile>
#include <QHeaderView>
#include <QImage>
#include <QLabel>
#include <QLineEdit>
#include <QMenu>
#include <QMenuBar>
#include <QProcess>
#include <QTableWidget>
#include <QTemporaryDir>
#include <QTest>
#include <QTimer>
#include <QTreeWidget>
#include <gtest/gtest.h>

using namespace ManagerNG;

namespace {

QString readText(const QString &aPath) {
    QFile f(aPath);
    return f.open(QIODevice::ReadOnly) ? QString::fromLatin1(f.readAll()) : QString();
}

// A recording of a probe (letter L, P, B, I or U) or a logger (M).
void addRecording(const QString &aRoot, const QString &aName, const QByteArray &aRec) {
    const bool logger = aName.at(1) == QLatin1Char('M');
    const QString dev = aRoot + aName.at(1) + "/" + aName.mid(1, logger ? 4 : 5) + "/" + aName;
    hubtest::writeFile(dev, hubtest::devHeader(logger, 8, "FELD", "PUNKT", aRec));
}

// A device database in aSetup with one probe per serial.
void writeDevices(const QString &aSetup, std::initializer_list<int> aSerials) {
    QDir().mkpath(aSetup);
    TKVDbsModul dbs;
    dbs.LoadFromFile(aSetup);
    dbs.RemoveDeviceLink();
    for (int serial : aSerials) {
        TClientDataSet *d = dbs.DEVDataSet;
        d->Append();
        d->FieldByName("TypeID")->SetAsInteger(3);
        d->FieldByName("TypeIDStr")->SetAsString(TypeIDToModelCode(3));
        d->FieldByName("SerialID")->SetAsInteger(serial);
        d->FieldByName("Description")->SetAsString("Sonde " + QString::number(serial));
        d->FieldByName("AccessPoint")->SetAsInteger(kDefaultAccessPoint);
        d->FieldByName("AccessType")->SetAsInteger(kAccessTypeLocal);
        d->Post();
    }
    dbs.SaveToFile();
}

int deviceCount(TMainForm &aHub) { return aHub.DBS->DEVDataSet->RecordCount(); }

// The devices stored in a setup folder, as a program reading it sees them.
int storedDevices(const QString &aSetup) {
    QDir().mkpath(aSetup);
    TKVDbsModul dbs;
    dbs.LoadFromFile(aSetup);
    return dbs.DEVDataSet->RecordCount();
}

class HubEnvironment : public ::testing::Test {
protected:
    void SetUp() override {
        saved = CachedLanguage;
        // German, as the start reads it from the settings.
        kvplatform::TKVRegistry reg(kvplatform::HKEY_CURRENT_USER, kvplatform::KEY_ALL_ACCESS);
        ASSERT_TRUE(reg.OpenKey(QString::fromLatin1(kLanguageKey), true));
        reg.WriteInteger(QString::fromLatin1(kLanguageValue), 0);
        CachedLanguage = kLangGerman;
        w = std::make_unique<TMainForm>();
        w->OnIsExtensionAssociated = [this](const QString &e) {
            asked << e;
            return associated.contains(e);
        };
    }
    void TearDown() override {
        w.reset();
        CachedLanguage = saved;
    }
    void start(const QStringList &aArgs = {}) { w->FormShow(aArgs); }
    // Preferences, the data, setup and temporary folders changed, Apply, Close.
    void applyFolders(const QString &aData, const QString &aSetup, const QString &aTemp) {
        queue.steps.push_back([&](QDialog *d) {
            auto *f = static_cast<TMainSetupForm *>(d);
            f->FormShow();
            f->EditFolders[0]->setText(aSetup);
            f->EditFolders[1]->setText(aData);
            f->EditFolders[2]->setText(aTemp);
            EXPECT_TRUE(f->AcceptChanges());
            return int(mrOk);
        });
        w->OptionsMainSetup->trigger();
    }
    QStringList gridRecordings() const {
        QStringList out;
        for (int r = 0; r < w->GRID->rowCount(); ++r)
            out << w->GRID->item(r, 5)->text();
        return out;
    }

    limnoro::test::IsolatedHome home;
    hubtest::AnswerQueue queue;
    int saved = kLangUnknown;
    QStringList asked, associated;
    std::unique_ptr<TMainForm> w;
};

} // namespace

TEST_F(HubEnvironment, NewFoldersFromThePreferencesTakeEffectAtOnce) {
    start({"TRACE=3"});
    ASSERT_EQ(w->ENV.ActiveProject.sName, "default");
    const QString data = home.path("neu/Messdaten/"), setup = home.path("neu/Setup/"), temp = home.path("neu/Temp/");
    addRecording(data, "AL000101.DEV", "QUELLE");
    addRecording(data, "AM001002.DEV", "LOGGER");
    writeDevices(setup, {201, 202});

    // Compact window: the new data folder is the default project's, listed
    // as soon as the list is shown; the window stays compact.
    const int compact = w->height();
    applyFolders(data, setup, temp);
    EXPECT_EQ(w->ENV.DefaultProject.sPath, data);
    EXPECT_EQ(w->ENV.ActiveProject.sPath, data);
    EXPECT_EQ(w->LabelStatusProjectName->text(), QDir::toNativeSeparators(data));
    EXPECT_EQ(w->height(), compact);
    EXPECT_EQ(deviceCount(*w), storedDevices(setup)) << "device database of the new setup folder";
    EXPECT_EQ(deviceCount(*w), storedDevices(home.path("leer/")) + 2) << "the two probes written there";
    EXPECT_EQ(w->LOG.Directory, temp);
    EXPECT_TRUE(readText(temp + "Limnoro.trc").contains("DataPath=" + data)) << "environment traced";
    w->ShowDataTreeExecute();
    EXPECT_EQ(gridRecordings(), (QStringList{"QUELLE", "LOGGER"}));

    // With the list shown the grid follows at once.
    const QString other = home.path("anders/");
    addRecording(other, "AP000201.DEV", "BRUNNEN");
    applyFolders(other, setup, temp);
    EXPECT_TRUE(w->bDataTreeVisible);
    EXPECT_EQ(gridRecordings(), QStringList{"BRUNNEN"});
}

TEST_F(HubEnvironment, ADeviceDatabaseChangedByAnotherProgramIsReadAgain) {
    start();
    const QString setup = w->ENV.sPathSetup;
    const int before = deviceCount(*w);
    writeDevices(setup, {300});
    EXPECT_TRUE(QTest::qWaitFor([&] { return deviceCount(*w) == before + 1; }, 5000));
    // The files are replaced on each save; later changes are seen too.
    writeDevices(setup, {301, 302});
    EXPECT_TRUE(QTest::qWaitFor([&] { return deviceCount(*w) == before + 3; }, 5000));

    // Not while a device is being chosen: read when the choice is closed.
    int seen = -1;
    w->OnSelectDevice = [&](const QString &, const QString &, const QString &, bool, TSelectedDevice &) {
        // The change is seen while the choice is open: the reload it starts
        // waits on a timer of its own, and that timer runs out.
        QList<QTimer *> waiting;
        for (QTimer *t : w->findChildren<QTimer *>())
            if (t->isSingleShot() && t->isActive())
                waiting << t;
        writeDevices(setup, {303});
        QTimer *reload = nullptr;
        EXPECT_TRUE(QTest::qWaitFor(
            [&] {
                for (QTimer *t : w->findChildren<QTimer *>())
                    if (t->isSingleShot() && t->isActive() && !waiting.contains(t))
                        reload = t;
                return reload != nullptr;
            },
            30000));
        EXPECT_TRUE(QTest::qWaitFor([&] { return reload && !reload->isActive(); }, 30000));
        seen = deviceCount(*w);
        return int(mrCancel);
    };
    w->ExeBUSExecute();
    EXPECT_EQ(seen, before + 3);
    EXPECT_TRUE(QTest::qWaitFor([&] { return deviceCount(*w) == before + 4; }, 5000));
}

// The database read at the start is watched from then on: a device added
// by the device-database program while the start's "Open project" dialog
// is still open is there when the dialog closes.
TEST_F(HubEnvironment, ADeviceDatabaseChangedDuringTheStartsProjectDialogIsReadAgain) {
    int before = -1, during = -1;
    bool asked = false;
    queue.steps.push_back([&](QDialog *d) {
        asked = dynamic_cast<TWelcomeProjectDlg *>(d) != nullptr;
        before = deviceCount(*w);
        writeDevices(w->ENV.sPathSetup, {310});
        EXPECT_TRUE(QTest::qWaitFor([&] { return deviceCount(*w) == before + 1; }, 5000));
        during = deviceCount(*w);
        return int(mrCancel);
    });
    start();
    ASSERT_TRUE(asked) << "a new user is asked for a project";
    EXPECT_EQ(during, before + 1);
    EXPECT_EQ(deviceCount(*w), before + 1);
}

TEST_F(HubEnvironment, OpeningAProjectKeepsTheWindowAndTheListAsTheyAre) {
    start();
    const QString prj = home.path("projekt/");
    addRecording(prj, "AL000101.DEV", "EINS");
    w->ENV.ProjectList.Clear();
    w->ENV.ProjectList.Add(w->ENV.DefaultProject);
    w->ENV.ProjectList.Add({"P", prj, ""});
    w->ENV.WriteProjectListToRegistry();
    auto openSecond = [this] {
        queue.steps.push_back([](QDialog *d) {
            auto *dlg = static_cast<TWelcomeProjectDlg *>(d);
            dlg->ComboBoxProjects->setCurrentIndex(1);
            return hubtest::click(d, "BtnOpen");
        });
        w->OpenProjectDlgExecute();
    };
    // Hidden list: tree and grid are made visible with the project's
    // recordings; the window keeps its height and the toggle its state.
    const int compact = w->height();
    openSecond();
    EXPECT_FALSE(w->bDataTreeVisible);
    EXPECT_TRUE(w->centralWidget()->isVisibleTo(w.get()));
    EXPECT_TRUE(w->TREE->isVisibleTo(w.get()));
    EXPECT_TRUE(w->GRID->isVisibleTo(w.get()));
    EXPECT_EQ(gridRecordings(), QStringList{"EINS"});
    EXPECT_EQ(w->height(), compact);
    EXPECT_EQ(w->ListOfAll.size(), 1u);
    w->ShowDataTreeExecute();
    EXPECT_EQ(gridRecordings(), QStringList{"EINS"});

    // Shown list at a height of the user's: both stay, the grid is new.
    w->resize(w->width(), 700);
    addRecording(prj, "AL000102.DEV", "ZWEI");
    openSecond();
    EXPECT_TRUE(w->bDataTreeVisible);
    EXPECT_EQ(w->height(), 700);
    EXPECT_EQ(gridRecordings(), (QStringList{"EINS", "ZWEI"}));
}

TEST_F(HubEnvironment, TheStartListsTheProjectAndTheGridHasItsRowsWhenShown) {
    const QString prj = home.path("projekt/");
    addRecording(prj, "AL000101.DEV", "EINS");
    addRecording(prj, "AL000102.DEV", "ZWEI");
    w->ENV.ActiveProject = {"P", prj, ""};
    w->ENV.WriteActiveProjectToRegistry();
    TOptionsEnv known;
    known.SetDefaults();
    known.sUserID = QStringLiteral("KV");
    known.bShowWelcomePrjDlg = known.bShowWelcomeIdDlg = false;
    known.Save();
    start();
    ASSERT_EQ(w->ENV.ActiveProject.sPath, prj);
    EXPECT_EQ(w->ListOfAll.size(), 2u);
    EXPECT_EQ(w->ListOfView.size(), 2u);
    EXPECT_EQ(w->TREE->topLevelItemCount(), 3);
    EXPECT_FALSE(w->centralWidget()->isVisibleTo(w.get()));
    // The list made visible as the start left it shows the first root's
    // recordings, as it does through its switch.
    w->show();
    w->centralWidget()->setVisible(true);
    EXPECT_EQ(gridRecordings(), (QStringList{"EINS", "ZWEI"}));
    EXPECT_EQ(w->GRID->item(1, 2)->text(), "2");
    w->centralWidget()->setVisible(false);
    w->ShowDataTreeExecute();
    EXPECT_EQ(gridRecordings(), (QStringList{"EINS", "ZWEI"}));
    w->ShowDataTreeExecute();
    addRecording(prj, "AL000103.DEV", "DREI");
    w->ShowDataTreeExecute();
    EXPECT_EQ(gridRecordings(), (QStringList{"EINS", "ZWEI", "DREI"}));
}

TEST_F(HubEnvironment, TheDesktopIsAskedAboutWorkbooksOnceTheWindowIsPainted) {
    // The desktop's answer: whatever the machine's file types, a stub
    // xdg-mime names an application for every type asked.
    QTemporaryDir bin;
    hubtest::writeStub(bin.path() + "/xdg-mime", "echo calc.desktop\n");
    const QByteArray path = qgetenv("PATH");
    qputenv("PATH", QFile::encodeName(bin.path()) + ":" + path);
    w->OnIsExtensionAssociated = nullptr;
    start({"TRACE=3"});
    auto answered = [&] {
        const QString trace = readText(w->ENV.sPathTemp + "Limnoro.trc");
        const QString log = readText(w->ENV.sPathTemp + "LimnoroNG.Manager.log");
        return trace.contains("Microsoft Excel is installed") || log.contains("Microsoft Excel is not installed");
    };
    EXPECT_TRUE(w->findChildren<QProcess *>().isEmpty()) << "asked before the window was painted";
    // Events handled, the window still unpainted: nothing asked yet.
    bool later = false;
    QTimer::singleShot(0, [&] { later = true; });
    EXPECT_TRUE(QTest::qWaitFor([&] { return later; }, 20000));
    EXPECT_FALSE(answered());
    w->show();
    EXPECT_TRUE(QTest::qWaitFor(answered, 20000));
    qputenv("PATH", path);
}

TEST_F(HubEnvironment, TheStartAsksWhetherWorkbooksCanBeShown) {
    struct Case {
        QStringList Associated;
        bool IsExcel;
        QStringList Asked;
    };
    const Case cases[] = {
        {{"xlsx"}, true, {"xlsx"}},
        {{"xls"}, true, {"xlsx", "xls"}},
        {{}, false, {"xlsx", "xls"}},
    };
    for (const Case &c : cases) {
        SCOPED_TRACE(c.Associated.join(',').toStdString());
        w.reset();
        QDir(home.dataHome() + "/Kelvara/Temp").removeRecursively();
        w = std::make_unique<TMainForm>();
        asked.clear();
        associated = c.Associated;
        w->OnIsExtensionAssociated = [this](const QString &e) {
            asked << e;
            return associated.contains(e);
        };
        start({"TRACE=3"});
        EXPECT_EQ(w->IsExcel, c.IsExcel);
        EXPECT_EQ(asked, c.Asked);
        const QString trace = readText(w->ENV.sPathTemp + "Limnoro.trc");
        const QString log = readText(w->ENV.sPathTemp + "LimnoroNG.Manager.log");
        EXPECT_EQ(trace.contains("Microsoft Excel is installed on this computer"), c.IsExcel);
        EXPECT_EQ(log.contains("Microsoft Excel is not installed on this computer"), !c.IsExcel);
        EXPECT_TRUE(trace.contains("Parameters=\"TRACE=3\""));
    }
}

TEST_F(HubEnvironment, MissingProgramsSayNotInstalledInBothLanguages) {
    start();
    // Only the device-database program beside the hub.
    QDir bin(home.path("bin"));
    bin.mkpath(".");
    hubtest::writeStub(bin.filePath("LimnoroNG.DevManager"), "exit 0\n");
    const QByteArray path = qgetenv("PATH");
    qputenv("PATH", "/nonexistent");
    w->ENV.sPathProgram = bin.path() + "/";
    w->RefreshExecutablePathsAndAvailability();
    EXPECT_TRUE(w->ExeDatabase->isEnabled());
    EXPECT_EQ(w->ExeDatabase->text(), "&Gerätedatenbank");
    EXPECT_FALSE(w->ExeCalib->isEnabled());
    EXPECT_EQ(w->ExeCalib->text(), "&Kalibrierung (nicht installiert)");
    EXPECT_EQ(w->ExeCalib->toolTip(), "Kalibrierung (nicht installiert)");
    kvplatform::TKVRegistry reg(kvplatform::HKEY_CURRENT_USER, kvplatform::KEY_ALL_ACCESS);
    ASSERT_TRUE(reg.OpenKey(QString::fromLatin1(kLanguageKey), true));
    reg.WriteInteger(QString::fromLatin1(kLanguageValue), 1);
    TranslateAllForms();
    w->LanguageChangedExecute();
    EXPECT_EQ(w->ExeCalib->text(), "&Calibration (not installed)");
    EXPECT_EQ(w->ExeDatabase->text(), "Device &database");
    // Installed later: found on the search path.
    hubtest::writeStub(home.path("elsewhere/LimnoroNG.Calib"), "exit 0\n");
    qputenv("PATH", home.path("elsewhere").toUtf8());
    w->RefreshExecutablePathsAndAvailability();
    qputenv("PATH", path);
    EXPECT_TRUE(w->ExeCalib->isEnabled());
    EXPECT_EQ(w->ExeCalib->text(), "&Calibration");
    EXPECT_EQ(w->Exe.sExeForCalib, home.path("elsewhere/LimnoroNG.Calib"));
}

TEST_F(HubEnvironment, MenusStatusBarTreePicturesAndGrid) {
    addRecording(w->ENV.sPathData, "AL000101.DEV", "A");
    start();
    // Entries without a handler: present, not available; F1 is theirs.
    for (QAction *a : {w->PrintData, w->OptionsTabKDL, w->OptionsTabMDL, w->ViewLogFile, w->EraseLogFile, w->RefreshLog,
                       w->ShowInfos})
        EXPECT_FALSE(a->isEnabled()) << a->objectName().toStdString();
    EXPECT_EQ(w->ShowInfos->shortcut(), QKeySequence(Qt::Key_F1));
    QStringList menus;
    std::function<void(QMenu *)> walk = [&](QMenu *m) {
        for (QAction *a : m->actions()) {
            menus << a->objectName();
            if (a->menu())
                walk(a->menu());
        }
    };
    for (QAction *m : w->menuBar()->actions())
        walk(m->menu());
    for (const char *name :
         {"PrintData", "OptionsTabKDL", "OptionsTabMDL", "ViewLogFile", "EraseLogFile", "RefreshLog", "ShowInfos"})
        EXPECT_TRUE(menus.contains(name)) << name;
    EXPECT_EQ(w->LabelStatusLocalTimeHeader->text(), "Systemzeit (PC)");
    // Handheld and the list switch have pictures of their own.
    EXPECT_NE(w->ExeHandheld->property("iconBase"), w->ShowDataTreeAct->property("iconBase"));
    w->RefreshExecute();
    EXPECT_NE(w->ExeHandheld->property("iconBase"), w->ShowDataTreeAct->property("iconBase"));
}

TEST(HubTreePictures, EachFamilyItsOwnPictureAndPointsTwo) {
    // Every picture the tree names exists and the families differ.
    const QStringList families{"PROBE_KVL_16x16", "PROBE_KVP_16x16",      "PROBE_KVI_16x16",
                               "PROBE_PEL_16x16", "DATALOGGER-PLX_16x16", "DATALOGGER_16x16"};
    QList<QImage> seen;
    for (const QString &name :
         families + QStringList{"MESSFELD_16x16", "MESSSTELLE_16x16", "MESSSTELLECLOSE_16x16", "MESSUNG_16x16",
                                "VERZEICHNISSE_16x16", "VERZEICHNISSECLOSE_16x16", "VERZEICHNISSEEMPTY_16x16"}) {
        const QPixmap p = DevicePicture(name);
        ASSERT_FALSE(p.isNull()) << name.toStdString();
        EXPECT_EQ(p.size(), QSize(16, 16));
        EXPECT_EQ(DevicePicture(name.toLower()).toImage(), p.toImage()) << "looked up regardless of case";
        const QImage img = p.toImage();
        EXPECT_FALSE(seen.contains(img)) << name.toStdString() << " looks like another";
        seen << img;
    }
    EXPECT_TRUE(DevicePicture("NO_SUCH_PICTURE").isNull());

    // In the hub's tree: a family node carries its family's picture, a
    // measuring point one picture collapsed and another expanded.
    QTemporaryDir dir;
    const QString root = dir.path() + "/";
    addRecording(root, "AL000101.DEV", "R1");
    addRecording(root, "AB000201.DEV", "R2");
    TMainForm w;
    w.ENV.ActiveProject = {"p", root, ""};
    w.CreateListOfAllFiles();
    w.BuildTreeWidget();
    QTreeWidgetItem *logger = w.TREE->topLevelItem(0);
    ASSERT_EQ(logger->childCount(), 2);
    const QImage kvl = logger->child(0)->icon(0).pixmap(16).toImage();
    const QImage pellam = logger->child(1)->icon(0).pixmap(16).toImage();
    EXPECT_EQ(kvl, DevicePicture("PROBE_KVL").toImage());
    EXPECT_EQ(pellam, DevicePicture("PROBE_PEL").toImage());
    QTreeWidgetItem *point = w.TREE->topLevelItem(1)->child(0)->child(0);
    const QIcon pointIcon = point->icon(0);
    EXPECT_NE(pointIcon.pixmap(16, QIcon::Normal, QIcon::Off).toImage(),
              pointIcon.pixmap(16, QIcon::Normal, QIcon::On).toImage());
}

TEST(HubGridLook, SortIndicatorFollowsTheSortAndCheckedRowsKeepTheirCheckMarkCell) {
    QTemporaryDir dir;
    const QString root = dir.path() + "/";
    for (const char *n : {"AL000101.DEV", "AL000102.DEV", "AL000103.DEV"})
        addRecording(root, n, "R");
    TMainForm w;
    w.ENV.ActiveProject = {"p", root, ""};
    w.CreateListOfAllFiles();
    w.BuildTreeWidget();
    w.SelectFirstRoot();
    QHeaderView *h = w.GRID->horizontalHeader();
    EXPECT_FALSE(h->isSortIndicatorShown());
    w.GridHeaderClicked(2);
    EXPECT_TRUE(h->isSortIndicatorShown());
    EXPECT_EQ(h->sortIndicatorSection(), 2);
    EXPECT_EQ(h->sortIndicatorOrder(), Qt::AscendingOrder);
    w.GridHeaderClicked(2);
    EXPECT_EQ(h->sortIndicatorOrder(), Qt::DescendingOrder);
    // A new selection in the tree lists in scan order again: no indicator.
    w.SelectFirstRoot();
    EXPECT_FALSE(h->isSortIndicatorShown());

    w.SetRowChecked(1, true);
    EXPECT_EQ(w.GRID->item(0, 1)->background(), w.GRID->palette().highlight());
    EXPECT_EQ(w.GRID->item(0, 0)->background().style(), Qt::NoBrush) << "the check mark stays on its own face";
    EXPECT_EQ(w.GRID->item(0, 0)->checkState(), Qt::Checked);
}
