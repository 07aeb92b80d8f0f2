// The main window's recording grid over a small project: check boxes and
// Shift ranges, the header check box, sorting, deletion through both
// confirmations, and the command line of the hub.

#include "programs/hub/MainUnit.h"

#include "base/KVDecl_MDLV2.h"
#include "base/KVFileTools.h"
#include "devicedb/KVDbsModule.h"
#include "platform/KVClientDataSet.h"
#include "tests/hub/HubTestFiles.h"

#include <QDir>
#include <QFile>
#include <QTableWidget>
#include <QTemporaryDir>
#include <QTest>
#include <QTreeWidget>
#include <gtest/gtest.h>

#include <unistd.h>

using namespace ManagerNG;

namespace {

using hubtest::writeFile;

// Fixes the field name to "FELD" and varies point and recording. The record size of 8 bytes is
// what the data files in SetUp are measured by.
QByteArray header(const QByteArray &aPoint, const QByteArray &aRec, int aRecSize = 8) {
    return hubtest::devHeader(false, aRecSize, "FELD", aPoint, aRec);
}

// Project of eight probe recordings AL0001<nn>.DEV, nn = 01..08, with nn
// records each.
class HubGrid : public ::testing::Test {
protected:
    // Files must exist before the list is read, and the list before the tree is built; selecting
    // the first root then shows all eight recordings in the grid.
    void SetUp() override {
        root = dir.path() + QStringLiteral("/");
        for (int n = 1; n <= 8; ++n) {
            // Pads the number to two digits, so n = 3 gives AL000103.DEV.
            const QString name = QStringLiteral("AL0001%1.DEV").arg(n, 2, 10, QLatin1Char('0'));
            writeFile(root + "L/L0001/" + name, header("P" + QByteArray::number(n), "R" + QByteArray::number(n)));
            // The data file lies in a folder named after the recording number: for AL000103.DEV,
            // mid(1, 7) is "L000103", which gives 03/DL000103.KDL. Its 24 bytes make three records
            // of 8.
            writeFile(root + "L/L0001/" + RecPartOfFileName(name) + "/D" + name.mid(1, 7) + ".KDL",
                      QByteArray(8 * n, '\x10'));
        }
        w.ENV.ActiveProject.sName = "test";
        w.ENV.ActiveProject.sPath = root;
        // Messages land in a list, so a test can count them or show that none came.
        w.OnMessage = [this](const QString &t) { messages << t; };
        w.CreateListOfAllFiles();
        w.BuildTreeWidget();
        w.SelectFirstRoot();
    }
    // Asks the rows themselves, counting from 1, and so checks independently of the window's own
    // counter.
    int checkedCount() const {
        int n = 0;
        for (int r = 1; r <= w.GRID->rowCount(); ++r)
            n += w.IsRowChecked(r);
        return n;
    }
    QTemporaryDir dir;
    QString root;
    TMainForm w;
    QStringList messages;
};

} // namespace

TEST_F(HubGrid, ClickAndShiftClickCheckARangeAndTheHeaderChecksAll) {
    ASSERT_EQ(w.GRID->rowCount(), 8);
    // Column 6 shows the number of records, which tells the rows apart: the first recording has
    // one.
    EXPECT_EQ(w.GRID->item(0, 6)->text(), "1");
    // Shift without an anchor does nothing.
    w.GridRowClicked(5, true);
    EXPECT_EQ(checkedCount(), 0);
    // The plain click checks row 3 and makes it the anchor; the Shift click then checks 3 to 7,
    // five rows with both ends.
    w.GridRowClicked(3, false);
    w.GridRowClicked(7, true);
    EXPECT_EQ(w.iActualNumOfCheckedRows, 5);
    for (int r = 1; r <= 8; ++r)
        EXPECT_EQ(w.IsRowChecked(r), r >= 3 && r <= 7) << r;

    // With five of eight rows checked the header checks the rest and drops the anchor; with all
    // checked the next click clears them.
    w.GridHeaderClicked(0);
    EXPECT_EQ(w.iActualNumOfCheckedRows, 8);
    EXPECT_EQ(w.iCheckBoxRangeAnchorRow, -1);
    w.GridHeaderClicked(0);
    EXPECT_EQ(w.iActualNumOfCheckedRows, 0);
}

TEST_F(HubGrid, HeaderClickSortsTwiceAndUnchecksAll) {
    w.CheckRowRange(1, 2, true);
    // The first click sorts upwards, which leaves the order as it was, so the cleared checks are
    // the visible effect; the second click turns the order round.
    w.GridHeaderClicked(6);
    EXPECT_EQ(w.iActualNumOfCheckedRows, 0);
    EXPECT_EQ(w.GRID->item(0, 6)->text(), "1");
    w.GridHeaderClicked(6);
    EXPECT_EQ(w.GRID->item(0, 6)->text(), "8");
    EXPECT_EQ(w.GRID->item(7, 6)->text(), "1");
}

TEST_F(HubGrid, DeleteAsksTwiceAndRemovesExactlyThatRecording) {
    // Rows 2 and 3; the first recording is cancelled at the first question,
    // the second confirmed twice.
    w.CheckRowRange(2, 3, true);
    std::vector<bool> warnings;
    int question = 0;
    // Answer 2 cancels and 6 confirms. The first recording uses up one question, the second gets
    // two.
    w.OnAsk = [&](const QString &, bool aWarning) {
        warnings.push_back(aWarning);
        return question++ == 0 ? 2 : 6;
    };
    w.EraseItems(w.CheckedItems());
    // The first two entries are the opening questions of both recordings; the third is the second
    // question for AL000103, and that one is put as a warning.
    EXPECT_EQ(warnings, (std::vector<bool>{false, false, true}));
    EXPECT_TRUE(QFile::exists(root + "L/L0001/AL000102.DEV"));
    EXPECT_TRUE(QFile::exists(root + "L/L0001/02/DL000102.KDL"));
    EXPECT_FALSE(QFile::exists(root + "L/L0001/AL000103.DEV"));
    EXPECT_FALSE(QDir(root + "L/L0001/03").exists());
    EXPECT_TRUE(QFile::exists(root + "L/L0001/04/DL000104.KDL"));
    // The grid has been filled again after the deletion: eight rows less one.
    EXPECT_EQ(w.GRID->rowCount(), 7);
    EXPECT_TRUE(messages.isEmpty());
}

TEST(HubDelete, RecordFolderReachedThroughALinkOrANameOutsideThePatternIsLeftAlone) {
    QTemporaryDir dir, outside;
    const QString root = dir.path() + "/";
    writeFile(outside.path() + "/keep.KDL", "x");
    writeFile(root + "L/L0001/AL000101.DEV", header("P", "R"));
    // The record folder 01 is itself a link to a folder outside the project, so deleting through
    // it would reach keep.KDL.
    ASSERT_EQ(::symlink(qPrintable(outside.path()), qPrintable(root + "L/L0001/01")), 0);
    EXPECT_FALSE(DeleteRecording(root, "AL000101.DEV"));
    EXPECT_TRUE(QFile::exists(outside.path() + "/keep.KDL"));
    // The refusal leaves the recording whole: its DEV file stays as well.
    EXPECT_TRUE(QFile::exists(root + "L/L0001/AL000101.DEV"));

    // A linked file inside the record folder goes, its target stays.
    writeFile(root + "L/L0002/AL000201.DEV", header("P", "R"));
    writeFile(root + "L/L0002/01/DL000201.KDL", "x");
    ASSERT_EQ(::symlink(qPrintable(outside.path() + "/keep.KDL"), qPrintable(root + "L/L0002/01/link")), 0);
    EXPECT_TRUE(DeleteRecording(root, "AL000201.DEV"));
    EXPECT_FALSE(QDir(root + "L/L0002/01").exists());
    EXPECT_TRUE(QFile::exists(outside.path() + "/keep.KDL"));

    // A path in front of the name, another extension, a name that is too short and an empty one
    // are refused.
    for (const char *bad : {"../x/AL000101.DEV", "AL000101.KDL", "ZZ.DEV", ""})
        EXPECT_FALSE(DeleteRecording(root, QString::fromLatin1(bad))) << bad;
}

TEST(HubCommandLine, AdminAndTraceParameters) {
    struct Case {
        QStringList Args;
        bool Admin;
        int Trace;
    } cases[] = {
        {{}, false, 0},
        {{"admin=true"}, true, 0},
        {{"ADMIN=TRUE", "ADMIN=FALSE"}, false, 0},
        {{"TRACE=0"}, false, 0},
        {{"TRACE=-3"}, false, 0},
        {{"TRACE=x"}, false, 0},
        {{"TRACE=16"}, false, 16},
        {{"TRACE=4", "TRACE=x"}, false, 4},
        {{"Admin=True", "trace=5", "OTHER=1"}, true, 5},
    };
    for (const Case &c : cases) {
        // Keys and values are read without regard to case, and a later valid entry replaces an
        // earlier one. A trace level that is no number leaves the former one standing, so
        // "TRACE=4", "TRACE=x" gives 4, and a negative one gives 0.
        const THubParams p = GetCommandLineParams(c.Args);
        EXPECT_EQ(p.bIsAdmin, c.Admin) << c.Args.join(' ').toStdString();
        EXPECT_EQ(p.TraceLevel, c.Trace) << c.Args.join(' ').toStdString();
        // The list keeps the arguments as given, including unknown ones such as "OTHER=1".
        EXPECT_EQ(p.Parameters, c.Args);
    }
}

TEST(HubStart, FormatFilesCopiedOnlyWhenMissing) {
    QTemporaryDir prog, setup;
    writeFile(prog.path() + "/Limnoro A.lfw", "new A");
    writeFile(prog.path() + "/WISKI.lfw", "new W");
    writeFile(prog.path() + "/Other.lfw", "other");
    writeFile(setup.path() + "/WISKI.lfw", "old W");
    // Three outcomes are set up: one file missing in the target, one already there with other
    // content, and one whose name is not among those copied.
    InitialFileCopies(prog.path(), setup.path());
    QFile a(setup.path() + "/Limnoro A.lfw"), wiski(setup.path() + "/WISKI.lfw");
    ASSERT_TRUE(a.open(QIODevice::ReadOnly));
    EXPECT_EQ(a.readAll(), "new A");
    ASSERT_TRUE(wiski.open(QIODevice::ReadOnly));
    EXPECT_EQ(wiski.readAll(), "old W");
    EXPECT_FALSE(QFile::exists(setup.path() + "/Other.lfw"));
}

TEST_F(HubGrid, ManyViewersAreAskedForFirstAndAnEmptyViewHasNoRowToCheck) {
    // No viewer program in reach: each start that happens fails with one
    // message, so the messages count the starts.
    w.Exe.sExeForViewerKDL = dir.path() + "/no-viewer";
    // Copies of the first recording are added to the eight present, so the grid holds eight rows
    // more than the limit.
    for (int n = 0; n < kMaxViewersWithoutAsking; ++n) {
        auto it = std::make_unique<TRecordingItem>(*w.ListOfAll[0]);
        w.ListOfAll.push_back(std::move(it));
    }
    w.BuildTreeWidget();
    w.SelectFirstRoot();
    ASSERT_GT(w.GRID->rowCount(), kMaxViewersWithoutAsking);
    w.SetAllChecked(true);
    int asked = 0;
    // Counts the question and answers 7, which declines, so no viewer may be started.
    w.OnAsk = [&](const QString &, bool) { return ++asked, 7; };
    w.OpenViewerNExecute();
    EXPECT_EQ(asked, 1);
    EXPECT_TRUE(messages.isEmpty());

    w.SetAllChecked(false);
    w.CheckRowRange(1, 3, true);
    // Three rows stay within the limit: no further question comes, and the three failed starts
    // leave three messages.
    w.OpenViewerNExecute();
    EXPECT_EQ(asked, 1);
    EXPECT_EQ(messages.size(), 3);

    // A tree node that lets nothing through leaves no row behind.
    TDataNode none;
    none.Kind = nkField;
    none.Text = "NO SUCH FIELD";
    // Fills the view list directly from a node that isn't in the tree; the grid is then built from
    // that list.
    FilterRecordings(&none, w.ListOfAll, w.ListOfView);
    w.FillRecordingGrid();
    EXPECT_EQ(w.GRID->rowCount(), 0);
    // Row 1 doesn't exist now, so neither this click nor the one on the header may check or count
    // anything.
    w.GridRowClicked(1, false);
    w.GridHeaderClicked(0);
    EXPECT_EQ(w.iActualNumOfCheckedRows, 0);
    EXPECT_TRUE(w.CheckedItems().empty());
}

TEST_F(HubGrid, ShowingTheListWidensTheCompactWindowAndHidingItGoesBack) {
    w.resize(1048, 200);
    // The start sizes are set to match the window, which makes it count as compact before the list
    // is shown.
    w.WidthOnStart = 1048;
    w.HeightOnStart = w.HeightOnDataTreeVisible = 200;
    w.ShowDataTreeExecute();
    EXPECT_TRUE(w.bDataTreeVisible);
    EXPECT_EQ(w.height(), 880);
    EXPECT_GE(w.width(), 1048);
    EXPECT_EQ(w.GRID->rowCount(), 8);
    w.ShowDataTreeExecute();
    EXPECT_FALSE(w.bDataTreeVisible);
    // Going back doesn't restore the 200 from before but works the height out from the tool bar.
    EXPECT_EQ(w.height(), w.ToolBarHeight + 170);
}

// The compact window as the window manager left it (a few pixels more or
// less, another width) still grows when the list is shown; a list shown
// again gets the height it had.
TEST_F(HubGrid, ShowingTheListGrowsTheWindowWhateverItsCompactSize) {
    struct Case {
        int width, height;
    };
    for (const Case c : {Case{1048, 230}, Case{900, 200}, Case{1200, 190}}) {
        SCOPED_TRACE(c.width * 10000 + c.height);
        // The pass before leaves the list shown; it is hidden first so that the next call shows it
        // again.
        if (w.bDataTreeVisible)
            w.ShowDataTreeExecute();
        w.WidthOnStart = 1048;
        // Also drops the height remembered from the former pass, which would otherwise be used for
        // showing the list.
        w.HeightOnStart = w.HeightOnDataTreeVisible = 200;
        w.resize(c.width, c.height);
        w.ShowDataTreeExecute();
        EXPECT_TRUE(w.bDataTreeVisible);
        EXPECT_EQ(w.height(), 880);
        EXPECT_GE(w.width(), c.width);
    }
    // Hiding and showing the list must bring back this height and not the 880 of a first showing.
    w.resize(w.width(), 640);
    w.ShowDataTreeExecute();
    w.ShowDataTreeExecute();
    EXPECT_EQ(w.height(), 640);
    // Refreshing a shown list keeps the user's height.
    w.RefreshExecute();
    EXPECT_EQ(w.height(), 640);
}

TEST_F(HubGrid, DataBusAndLoggerLaunchersStartTheProgramOfTheChosenDevice) {
    // Stub programs that write their arguments to "<program>.args".
    QTemporaryDir bin;
    // The script writes to a ".part" file and renames it at the end, so the test can't read a
    // half-written argument list.
    auto stub = [&](const QString &aName) {
        const QString p = bin.path() + "/" + aName;
        hubtest::writeStub(
            p, "for a in \"$@\"; do printf '%s\\n' \"$a\"; done > \"$0.part\"\nmv \"$0.part\" \"$0.args\"\n");
        return p;
    };
    // The program runs on its own, so its file is waited for. EXPECT is used because ASSERT can't
    // stand in a lambda that returns a value.
    auto argsOf = [&](const QString &aProgram) {
        QFile f(aProgram + ".args");
        EXPECT_TRUE(QTest::qWaitFor([&] { return f.exists(); }, 30000));
        EXPECT_TRUE(f.open(QIODevice::ReadOnly)) << aProgram.toStdString();
        return QString::fromUtf8(f.readAll()).split('\n', Qt::SkipEmptyParts);
    };
    w.Exe.sExeForPellam = stub("LimnoroNG.Pellam");
    w.Exe.sExeForProbes = stub("LimnoroNG.Probe");
    w.Exe.sExeForMDL_V2 = stub("LimnoroNG.MultiV2");
    w.Params = GetCommandLineParams({"ADMIN=TRUE", "TRACE=5"});
    // These arguments end each command line checked here. The root comes without the trailing
    // slash that the project path has.
    const QStringList tail{"ADMIN=TRUE", "TRACE=5", "PRJROOT=" + dir.path(), "PRJNAME=test", "PRJINFO="};

    // Result 1 takes the device, 2 cancels, and 6 starts the program without a device.
    struct Answer {
        int Result;
        TSelectedDevice Dev;
    } answer{1, {40000, 9, 7, 2, "COM1"}};
    QStringList captions;
    // Stands in for the selection dialog. The device table has to be filtered while it is open,
    // and the device is handed over just for result 1.
    w.OnSelectDevice = [&](const QString &aCaption, const QString &, const QString &, bool aSkip, TSelectedDevice &d) {
        captions << aCaption + (aSkip ? " +skip" : "");
        EXPECT_TRUE(w.DBS->DEVDataSet->Filtered());
        if (answer.Result == 1)
            d = answer.Dev;
        return answer.Result;
    };
    w.ExeBUSExecute();
    // The device gives ID, type, device index and access point index in this order; the "COM1"
    // connection adds no argument.
    EXPECT_EQ(argsOf(w.Exe.sExeForPellam),
              QStringList({"ID=40000", "TYPE=" + TypeIDToModelCode(9), "DEVINDEX=7", "APINDEX=2"}) + tail);
    EXPECT_FALSE(w.DBS->DEVDataSet->Filtered());

    answer = {1, {0x123, 58, 4, 5, "IP=\"10.0.0.9\" PORT=5000"}};
    w.ExeMDL_V2Execute();
    // 0x123 is passed on in decimal as 291, and the connection text is split into two arguments
    // with the quotes removed.
    EXPECT_EQ(argsOf(w.Exe.sExeForMDL_V2), QStringList({"ID=291", "TYPE=" + TypeIDToModelCode(58), "DEVINDEX=4",
                                                        "APINDEX=5", "IP=10.0.0.9", "PORT=5000"}) +
                                               tail);
    // Without this, the wait would end at once on the file of the previous start.
    QFile::remove(w.Exe.sExeForMDL_V2 + ".args");
    answer = {6, {}};
    w.ExeMDL_V2Execute();
    // Skipping the choice leaves out the device arguments and passes the common ones alone.
    EXPECT_EQ(argsOf(w.Exe.sExeForMDL_V2), tail);

    // Cancel starts nothing and puts the table back all the same.
    answer = {2, {}};
    w.ExeBUSExecute();
    EXPECT_FALSE(w.DBS->DEVDataSet->Filtered());
    EXPECT_FALSE(QFile::exists(w.Exe.sExeForProbes + ".args"));
    // The dialog was asked for four times: three starts and the cancelled one.
    EXPECT_EQ(captions.size(), 4);
    EXPECT_TRUE(captions[1].endsWith("+skip"));
    EXPECT_TRUE(messages.isEmpty());
}
