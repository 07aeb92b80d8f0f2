// Logger data viewer: command line, file set, working copies, the scan of
// the graph list and loading the checked-in logger recording into the main
// window.

#include "programs/viewer_mdl/FileSet.h"
#include "programs/viewer_mdl/MainUnit.h"
#include "tests/viewer_mdl/ViewerMdlFixture.h"

#include "base/KVDialogForm.h"
#include "base/KVFileTools.h"
#include "base/KVLocalization.h"
#include "base/KVMessageBox.h"
#include "mdl/KVSen_MDLV2.h"
#include "tests/common/TestEnv.h"
#include "views/KVGraphMDL.h"
#include "views/KVGrid_MDLV2.h"

#include <QAction>
#include <QDir>
#include <QDirIterator>
#include <QFile>
#include <QLabel>
#include <QListWidget>
#include <QMenu>
#include <QScreen>
#include <QTabWidget>
#include <QTableWidget>
#include <QTemporaryDir>
#include <gtest/gtest.h>

#include <map>

using namespace Viewer::MDL;
using namespace ViewerMdlTest;

// Keys are matched in either case, and the values of DEV, PRJNAME and PRJINFO are folded to
// capitals, while PRJROOT keeps its letters because folder names may depend on them. A root
// without a closing slash gets one, but an empty root stays empty rather than becoming "/". When a
// key is repeated, the last value wins.
TEST(ViewerMdlCommandLine, KeysValuesAndDeviceNames) {
    struct Case {
        QStringList args;
        bool admin;
        QString dev;
        // Kept apart from the name: a refused name such as "../AM123005.DEV" is still stored in
        // sNameDEV, so callers must check IsDevValid before they use it.
        bool devValid;
        QString prj;
        QString name;
        QString info;
    };
    const Case cases[] = {
        {{"DEV=AM123005.DEV", "PRJROOT=/data/Mixed Case"}, false, "AM123005.DEV", true, "/data/Mixed Case/", "", ""},
        {{"dev=am123005.dev", "prjroot=/x/"}, false, "AM123005.DEV", true, "/x/", "", ""},
        {{"ADMIN=TRUE", "DEV=AM123005.DEV"}, true, "AM123005.DEV", true, "", "", ""},
        {{"ADMIN=true"}, true, "", false, "", "", ""},
        {{"ADMIN=yes"}, false, "", false, "", "", ""},
        {{"PRJROOT="}, false, "", false, "", "", ""},
        {{"PRJNAME=Brunnen", "PRJINFO=Nord feld"}, false, "", false, "", "BRUNNEN", "NORD FELD"},
        {{"DEV=AM111001.DEV", "DEV=AM123005.DEV"}, false, "AM123005.DEV", true, "", "", ""},
        // Only a bare logger device file name is taken.
        {{"DEV=AL123405.DEV"}, false, "AL123405.DEV", false, "", "", ""},
        {{"DEV=../AM123005.DEV"}, false, "../AM123005.DEV", false, "", "", ""},
        {{"DEV=M/M123/AM123005.DEV"}, false, "M/M123/AM123005.DEV", false, "", "", ""},
        {{"DEV=NOTAFILE"}, false, "NOTAFILE", false, "", "", ""},
        {{"UNKNOWN=1", "DEV="}, false, "", false, "", "", ""},
    };
    for (const Case &c : cases) {
        SCOPED_TRACE(qPrintable(c.args.join(' ')));
        const TCommandLine l = ParseCommandLine(c.args);
        EXPECT_EQ(l.IsAdmin, c.admin);
        EXPECT_EQ(l.sNameDEV, c.dev);
        EXPECT_EQ(l.IsDevValid, c.devValid);
        EXPECT_EQ(l.sPrjPath, c.prj);
        EXPECT_EQ(l.sPrjName, c.name);
        EXPECT_EQ(l.sPrjInfo, c.info);
        // Parameters holds the arguments as given, unknown keys and original letters included,
        // each followed by one blank. That is why a blank also stands at the end.
        EXPECT_EQ(l.Parameters, c.args.join(' ') + ' ');
    }
}

// The returned paths must carry the spelling found on disk, here "m" for "M", or opening them
// would fail on a file system that distinguishes case.
TEST(ViewerMdlFileSet, PathsFoundRegardlessOfCaseAndRefusedNames) {
    Project p;
    // The project's folders in other letters than the suite writes them.
    ASSERT_TRUE(QDir(p.root).rename("M", "m"));
    TRecordingPaths f;
    ASSERT_TRUE(MakeRecordingPaths(p.root, "AM123005.DEV", f));
    EXPECT_EQ(f.DEV, p.root + "/m/M123/AM123005.DEV");
    // The parts come from the device file name: AM123005 gives folder M123, subfolder 005 and the
    // base name M123005, before which D stands for the data, L for the log and G for the graph
    // list names.
    EXPECT_EQ(f.MDL, p.root + "/m/M123/005/DM123005.MDL");
    EXPECT_EQ(f.LOG, p.root + "/m/M123/005/LM123005.LOG");
    EXPECT_EQ(f.NameGRP, "GM123005.JSON");
    EXPECT_EQ(f.NameGRPMng, "GM123005_MNG.JSON");
    EXPECT_EQ(f.NameFDL, "DM123005.FDL");
    EXPECT_TRUE(QFileInfo(f.DEV).isFile());
    EXPECT_TRUE(QFileInfo(f.MDL).isFile());

    // These fail for different reasons: another leading type, a path in front of the name, no name
    // at all, and five digits instead of six.
    for (const char *bad : {"AL123405.DEV", "../AM123005.DEV", "M123/AM123005.DEV", "", "AM12300.DEV"}) {
        SCOPED_TRACE(bad);
        // Starts as a copy of good paths, so a refused call that had already overwritten DEV would
        // show up.
        TRecordingPaths untouched = f;
        EXPECT_FALSE(MakeRecordingPaths(p.root, bad, untouched));
        EXPECT_EQ(untouched.DEV, f.DEV);
    }
    // Only the low three hex digits count, in capitals and padded with zeros: 0x1ABC loses its 1,
    // and 0x000A becomes 00A.
    EXPECT_EQ(TextLogName(0x1ABC), "MDLABC.LOG");
    EXPECT_EQ(TextLogName(0x0123), "MDL123.LOG");
    EXPECT_EQ(TextLogName(0x000A), "MDL00A.LOG");
}

TEST(ViewerMdlWorkingCopy, CleansCopiesAndLeavesTheProjectAlone) {
    QTemporaryDir tmp;
    const QString root = tmp.path() + "/prj";
    const int size = 22;
    // Device time counts seconds from 1995-01-01: 1007164800 / 86400 is exactly 11657 days, so
    // this is a midnight.
    const uint32_t t0 = 1007164800; // 2026-12-01 in device time
    // Before 1998-11-01, two good ones, one out of order, one in the future.
    const QByteArray data =
        Rec(100, size) + Rec(t0, size) + Rec(t0 + 3600, size) + Rec(t0 + 10, size) + Rec(0x7FFFFFF0u, size);
    // The middle item lies five seconds before its predecessor and has to be dropped, just like
    // the data record that steps back.
    const QByteArray log = Rec(t0, 32) + Rec(t0 - 5, 32) + Rec(t0 + 60, 32);
    Write(root + "/M/M123/AM123005.DEV", "dev");
    Write(root + "/M/M123/005/DM123005.MDL", data);
    Write(root + "/M/M123/005/LM123005.LOG", log);
    TRecordingPaths f;
    ASSERT_TRUE(MakeRecordingPaths(root, "AM123005.DEV", f));

    TWorkingCopy w;
    ASSERT_TRUE(w.Create(tmp.path() + "/temp"));
    // The size passed in applies to the data records only; the log items are 32 bytes long
    // whatever the data size is.
    ASSERT_TRUE(w.CopyRecords(f, size)) << qPrintable(w.LastError());
    EXPECT_TRUE(w.PathMDL().startsWith(tmp.path() + "/temp/"));
    // The record at t0 + 10 is valid by itself but follows t0 + 3600, so it goes. Order is judged
    // against the records already kept, and the first of them stays.
    EXPECT_EQ(Read(w.PathMDL()), Rec(t0, size) + Rec(t0 + 3600, size));
    EXPECT_EQ(Read(w.PathLOG()), Rec(t0, 32) + Rec(t0 + 60, 32));
    EXPECT_EQ(Read(f.MDL), data);
    EXPECT_EQ(Read(f.LOG), log);

    // Nothing survives: the copy is gone, the project's file stays.
    const QByteArray old = Rec(100, size) + Rec(200, size);
    Write(f.MDL, old);
    QFile::remove(f.LOG);
    // Runs again on the same object, whose copies from the first call still exist. Data without a
    // usable record and a missing log both count as success, so the stale copies must be deleted
    // or the viewer would show the earlier recording.
    ASSERT_TRUE(w.CopyRecords(f, size));
    EXPECT_FALSE(QFileInfo::exists(w.PathMDL()));
    EXPECT_FALSE(QFileInfo::exists(w.PathLOG()));
    EXPECT_EQ(Read(f.MDL), old);
}

// Checks the scan by its rules rather than against a fixed list: groups in order, colours by
// position, and neutral sub-index, unit and mode outside the PB group.
TEST(ViewerMdlScan, FixtureOrderColoursAndModes) {
    Project p;
    TKVTarget_MDLV2 t;
    ASSERT_TRUE(t.ReadFromFile(p.root + "/M/M123/AM123005.DEV")) << qPrintable(t.GetLastError());
    const std::vector<TKVGraphElemMDL> list = ScanGraphElements(t);
    ASSERT_FALSE(list.empty());
    ASSERT_LE(list.size(), size_t(kMaxGraphElements));
    int lastGroupRank = 0;
    // Turns the group codes into their required order, PB, then AI, then the rest. The rank may
    // repeat from one element to the next but never fall.
    auto rank = [](int g) { return g == kGroupPB ? 1 : g == kGroupAI ? 2 : 3; };
    for (size_t n = 0; n < list.size(); ++n) {
        SCOPED_TRACE(n);
        const TKVGraphElemMDL &e = list[n];
        EXPECT_GE(rank(e.iGroup), lastGroupRank);
        lastGroupRank = rank(e.iGroup);
        // The colour depends on the position in the finished list, not on the channel, so leaving
        // out an unrecorded input moves the colours of those after it.
        EXPECT_EQ(e.iColor, DefaultGraphColor(int(n)));
        EXPECT_EQ(e.iOptions, 3);
        if (e.iGroup != kGroupPB) {
            EXPECT_EQ(e.iGroupSubIdx, -1);
            EXPECT_EQ(e.iUnitID, 0);
            EXPECT_EQ(e.iModeID, 0);
        }
    }
    EXPECT_EQ(list.front().iGroup, kGroupPB); // slot 0 is recorded
    // DI 2 is not recorded, so no element names it.
    for (const TKVGraphElemMDL &e : list)
        EXPECT_FALSE(e.iGroup == kGroupDI && e.iGroupIdx == 2);
    EXPECT_EQ(DefaultGraphColor(0), 0xFF0000); // blue as 0x00BBGGRR
    // With blue in the high byte and red in the low one, 0x0000C0 is a dark red. Index 15 is the
    // last with a colour of its own; 16 lies past the list limit and gives 0, black.
    EXPECT_EQ(DefaultGraphColor(1), 0x0000C0);
    EXPECT_EQ(DefaultGraphColor(15), 0xC0C0C0);
    EXPECT_EQ(DefaultGraphColor(16), 0);

    // Every input recorded: the list stops at 16 elements.
    for (TSenMDL &s : t.AI)
        s.IsRec = true;
    // The flags are set on the whole array, so the channel count is raised to its maximum as well,
    // which offers the scan more inputs than the list may hold.
    t.MAIN.iNumOfAI = kMaxAI_MDL;
    EXPECT_EQ(ScanGraphElements(t).size(), size_t(kMaxGraphElements));
}

// Holds one window per test and collects its messages instead of showing them. The form is
// declared last and so destroyed first, while the message list its callback writes to still
// exists.
class ViewerMdlMain : public ::testing::Test {
protected:
    Project p;
    std::vector<QString> messages;
    std::unique_ptr<TMainForm> form;
    void Open(const QStringList &aArgs) {
        // The new form is built before the assignment destroys the previous one, so two exist for
        // a moment when a test opens again without a reset.
        form = std::make_unique<TMainForm>();
        // Must be set before FormShow, which does the loading and may already report an error.
        // Messages pile up over several calls, so a test that counts them in a loop clears the
        // list first.
        form->OnMessage = [this](const QString &m, int) { messages.push_back(m); };
        form->show();
        form->FormShow(aArgs);
    }
};

TEST_F(ViewerMdlMain, LoadsTheFixtureAndLeavesEveryFileAsItWas) {
    const auto before = Snapshot(p.root);
    for (int lang : {1, 0}) {
        // Set before the window is built, so that its captions and tables are made in this
        // language; 1 is English and 0 German.
        CachedLanguage = lang;
        messages.clear();
        // The name is given in small letters on purpose: the object name below must still come out
        // in capitals.
        Open({"DEV=am123005.dev", "PRJROOT=" + p.root});
        ASSERT_TRUE(messages.empty()) << qPrintable(messages.front());
        EXPECT_TRUE(form->isVisible());
        EXPECT_TRUE(form->IsOK);
        EXPECT_EQ(form->objectName(), "MDL_AM123005");
        EXPECT_TRUE(form->windowTitle().contains(" #291/")) << qPrintable(form->windowTitle());
        EXPECT_EQ(form->LabelMDLSerID->text(), "291");
        EXPECT_EQ(form->LabelProjectPath->text(), p.root + "/");
        EXPECT_EQ(form->GridAI->rowCount(), form->MDL.NumAI());
        EXPECT_EQ(form->GridAI->columnCount(), 11);
        EXPECT_EQ(form->GridDI->columnCount(), 5);
        EXPECT_EQ(form->GridAI->horizontalHeaderItem(0)->text(), lang ? "Ch." : "Kn.");
        EXPECT_EQ(form->GridDI->item(0, 0)->text(), "1");
        EXPECT_EQ(form->GridDI->item(0, 1)->text(), lang ? "YES" : "JA");
        // Row 2 is the digital input with index 2, the same one the scan leaves out as not
        // recorded.
        EXPECT_EQ(form->GridDI->item(2, 1)->text(), lang ? "NO" : "NEIN");
        EXPECT_EQ(form->GridAI->item(0, 9)->text(), QString::number(form->MDL.AI[0].RangeMin));
        EXPECT_EQ(form->GridAI->item(0, 10)->text(), QString::number(form->MDL.AI[0].RangeMax));
        // Only the current page is on screen, the others wait behind it.
        EXPECT_TRUE(form->GridAI->isVisible());
        EXPECT_FALSE(form->GridLOG->isVisible());
        EXPECT_FALSE(form->GridDTA->isVisible());
        EXPECT_FALSE(form->GRP->isVisible());
        EXPECT_EQ(form->PagesRec->tabText(0), lang ? "&1-Analog IN" : "&1-Analog-IN");
        // Records before 1998-11-01 and in the future are not shown.
        const int shown = form->MainDTA.NumOfRec();
        EXPECT_EQ(shown, 25);
        EXPECT_EQ(form->LabelNumOfRec->text(), QString::number(shown));
        EXPECT_TRUE(form->LabelTimeFirst->text().startsWith("01.12.2026, "))
            << qPrintable(form->LabelTimeFirst->text());
        // One row more than there are records: row 0 is the heading, and the first record stands
        // in row 1.
        EXPECT_EQ(form->GridDTA->RowCount(), shown + 1);
        EXPECT_EQ(form->GridDTA->CellText(1, 0).isEmpty(), false);
        EXPECT_TRUE(form->Pages->isTabVisible(3));
        EXPECT_GT(form->GridLOG->rowCount(), 1);
        // No graph list yet: the graph starts empty and locked.
        EXPECT_EQ(form->ListBoxGrp->count(), 0);
        EXPECT_TRUE(form->GRP->AxisYList.empty());
        EXPECT_TRUE(form->GraphList.empty());
        EXPECT_FALSE(form->IsGraphView);
        // The pages read copies below the temporary folder.
        EXPECT_FALSE(form->MainDTA.Path().startsWith(p.root));
        EXPECT_FALSE(form->MainLOG.Path().startsWith(p.root));
        // The view actions bring their page up; the graph scales to it then.
        for (int i : {1, 2, 3, 0}) {
            form->ActView[i]->trigger();
            EXPECT_EQ(form->Pages->currentIndex(), i);
        }
        EXPECT_EQ(form->ActView[1]->text(), lang ? "Measurement data &graph" : "Messdaten-&Grafik");
        form->ActRefresh->trigger();
        EXPECT_TRUE(messages.empty());
        // Refreshing loads the recording again; an equal count shows that records are neither
        // added twice nor lost.
        EXPECT_EQ(form->MainDTA.NumOfRec(), shown);
        // The window is destroyed inside the loop, so the snapshot compared at the end also covers
        // anything that closing it might write.
        form.reset();
    }
    // Opening, paging and refreshing wrote nothing into the project, not
    // even a graph list.
    EXPECT_EQ(Snapshot(p.root), before);
}

TEST_F(ViewerMdlMain, OpensWholeOnItsScreenWithItsColumnsAndTablePopUp) {
    // The designed size from the first show on, as the hub starts it.
    {
        // Never shown and given no arguments, so its size comes from the constructor alone. The
        // block destroys it before the loop opens other windows.
        TMainForm fresh;
        EXPECT_EQ(fresh.size(), QSize(900, 700));
    }
    for (int lang : {0, 1}) {
        CachedLanguage = lang;
        Open({"DEV=AM123005.DEV", "PRJROOT=" + p.root});
        ASSERT_TRUE(form->IsOK);
        // The available area leaves out task bars and the like, and the frame geometry includes
        // the title bar, so the whole window has to be reachable, not just its contents.
        const QRect avail = form->screen()->availableGeometry();
        EXPECT_TRUE(avail.contains(form->frameGeometry()))
            << form->frameGeometry().width() << "x" << form->frameGeometry().height();
        // Every cell of the input tables fits its column (ranges of -10000
        // digits, headings in either language).
        for (QTableWidget *g : {form->GridAI, form->GridDI}) {
            const QFontMetrics fm(g->font());
            for (int c = 0; c < g->columnCount(); ++c) {
                // Collects the widest cell text of the column in pixels, skipping cells without an
                // item. The column must be strictly wider, as a text of equal width would have no
                // room to spare.
                int need = 0;
                for (int r = 0; r < g->rowCount(); ++r)
                    if (g->item(r, c))
                        need = std::max(need, fm.horizontalAdvance(g->item(r, c)->text()));
                EXPECT_GT(g->columnWidth(c), need) << c;
            }
        }
        // The table's pop-up menu runs the table options.
        EXPECT_EQ(form->GridDTA->contextMenuPolicy(), Qt::CustomContextMenu);
        ASSERT_EQ(form->TablePopup->actions().size(), 1);
        EXPECT_EQ(form->TablePopup->actions()[0]->text(), lang ? "&Settings" : "&Einstellungen");
        TKVDialogForm *shown = nullptr;
        // Takes the place of running the dialog, which would wait for a user. It notes which
        // dialog was asked for and answers as if it had been cancelled.
        form->OnExecDialog = [&](TKVDialogForm *d) {
            shown = d;
            return int(mrCancel);
        };
        form->TablePopup->actions()[0]->trigger();
        EXPECT_EQ(shown, form->OptionsTabDialog());
    }
}

// Covers a wrong type of name, a path, a file that does not exist and one with unusable content.
// All four must end in the same single message and a closed window.
TEST_F(ViewerMdlMain, BadDeviceFileNameOrFileClosesWithInvalidFile) {
    const auto before = Snapshot(p.root);
    Write(p.root + "/M/M123/AM123006.DEV", "not a device file");
    for (const QString &dev :
         {QString("AL123405.DEV"), QString("../M123/AM123005.DEV"), QString("AM123007.DEV"), QString("AM123006.DEV")}) {
        SCOPED_TRACE(qPrintable(dev));
        messages.clear();
        Open({"DEV=" + dev, "PRJROOT=" + p.root});
        ASSERT_EQ(messages.size(), 1u);
        EXPECT_EQ(messages[0], "Invalid file");
        // Open has already shown the window, so being hidden here means that loading closed it
        // again.
        EXPECT_FALSE(form->isVisible());
    }
    // The bad file was written after the first snapshot, so it has to go before the two are
    // compared.
    QFile::remove(p.root + "/M/M123/AM123006.DEV");
    EXPECT_EQ(Snapshot(p.root), before);
}

TEST_F(ViewerMdlMain, NoMeasurementDataKeepsTheRecordInformation) {
    CachedLanguage = 1;
    const QString data = p.root + "/M/M123/005/DM123005.MDL";
    const QByteArray old = Rec(100, 22) + Rec(200, 22); // all before 1998-11-01
    Write(data, old);
    // Unlike a bad device file, a recording without usable records leaves the window open: the
    // device data was read and stays on view, while IsOK remains false.
    Open({"DEV=AM123005.DEV", "PRJROOT=" + p.root});
    ASSERT_EQ(messages.size(), 1u);
    EXPECT_EQ(messages[0], "No measurement data found!");
    EXPECT_TRUE(form->isVisible());
    EXPECT_FALSE(form->IsOK);
    EXPECT_EQ(form->LabelMDLSerID->text(), "291");
    EXPECT_EQ(Read(data), old);
}

TEST_F(ViewerMdlMain, WithoutDevTheWindowStaysEmpty) {
    Open({"PRJROOT=" + p.root});
    EXPECT_TRUE(messages.empty());
    EXPECT_TRUE(form->isVisible());
    EXPECT_FALSE(form->IsOK);
    // The title names the serial number after a "#", as in "#291/", so a title without that sign
    // shows that no device was loaded.
    EXPECT_TRUE(form->windowTitle().isEmpty() || !form->windowTitle().contains('#'));
}

// The one-pass copy keeps exactly what cleaning in place keeps.
TEST(ViewerMdlWorkingCopy, OnePassCopyEqualsCleaningInPlace) {
    QTemporaryDir dir;
    // 1495 days after the start of 1995 is 1999-02-04, safely past the 1998-11-01 limit, so a
    // record is dropped for age only where a case intends it.
    const uint32_t day = 86400, t98 = 3 * 365 * day + 400 * day; // after 1998-11-01
    // The cases carry no expected count or content: cleaning in place is the yardstick, and the
    // copy has to agree with it. The partial tail makes 29 bytes, which is not a whole number of
    // 22-byte records.
    struct Case {
        const char *what;
        QByteArray bytes;
        int size;
    } cases[] = {
        {"in order", Rec(t98, 22) + Rec(t98 + 60, 22) + Rec(t98 + 120, 22), 22},
        {"old, repeated, falling and future records",
         Rec(100, 22) + Rec(t98 + 60, 22) + Rec(t98 + 60, 22) + Rec(t98, 22) + Rec(0x7FFFFFF0u, 22) +
             Rec(t98 + 120, 22),
         22},
        {"partial tail", Rec(t98, 22) + QByteArray(7, 'x'), 22},
        {"nothing kept", Rec(100, 22) + Rec(200, 22), 22},
        {"log items", Rec(t98, 32) + Rec(t98, 32) + Rec(t98 + 5, 32), 32},
        {"fixture data", Read(limnoro::test::fixturePath("mdl/project/M/M123/005/DM123005.MDL")), 22},
        {"fixture log", Read(limnoro::test::fixturePath("mdl/project/M/M123/005/LM123005.LOG")), 32},
    };
    for (const Case &c : cases) {
        SCOPED_TRACE(c.what);
        const QString src = dir.filePath("src"), inPlace = dir.filePath("inplace"), copy = dir.filePath("copy");
        Write(src, c.bytes);
        Write(inPlace, c.bytes);
        // The file names are shared by all cases. A copy left by the case before would pass for
        // output when nothing is kept and no file should be written.
        QFile::remove(copy);
        // Works on its own duplicate because it changes the file it is given; the source must stay
        // intact for the copy that follows.
        const int32_t droppedInPlace = CleanDataFile(inPlace, c.size);
        EXPECT_EQ(CopyCleanedDataFile(src, copy, c.size), droppedInPlace);
        EXPECT_EQ(QFileInfo::exists(copy), QFileInfo::exists(inPlace));
        EXPECT_EQ(Read(copy), Read(inPlace));
        EXPECT_EQ(Read(src), c.bytes);
    }
    // A missing source gives -1, which stays distinct from 0 for "nothing dropped", and must not
    // leave an empty target behind.
    EXPECT_EQ(CopyCleanedDataFile(dir.filePath("missing"), dir.filePath("copy2"), 22), -1);
    EXPECT_FALSE(QFileInfo::exists(dir.filePath("copy2")));
}
