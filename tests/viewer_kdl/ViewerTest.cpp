// The probe data viewer end to end on a copy of the conversion recording:
// opening, refreshing, filtering and converting leave the stored files as
// they were; every page fills; the selector, the editor start and the
// print layout.
#include "programs/viewer_kdl/CnvSelectDlg.h"
#include "programs/viewer_kdl/FileSet.h"
#include "programs/viewer_kdl/MainUnit.h"
#include "programs/viewer_kdl/OptionsFilterDlg.h"
#include "programs/viewer_kdl/OptionsTabDlg.h"
#include "programs/viewer_kdl/PrintKDL.h"
#include "views/KVGraphEditDlg.h"

#include "base/KVEnv.h"
#include "base/KVLocalization.h"
#include "base/KVMessageBox.h"
#include "base/KVPad.h"
#include "base/KVTime.h"
#include "base/KVTimeZone.h"
#include "device/KVFilter.h"
#include "device/KVGraphDeclKVL.h"
#include "platform/KVFormat.h"
#include "platform/KVRegistry.h"
#include "tests/base/ModalDriver.h"
#include "tests/common/TestEnv.h"
#include "views/KVAxisYKVL.h"
#include "views/KVCurveListItem.h"
#include "views/KVFilterDlg.h"
#include "views/KVGraphKVL.h"
#include "views/KVGrid.h"
#include "views/KVOptTabKDL.h"
#include "views/KVPrintDlg.h"

#include <QButtonGroup>
#include <QCheckBox>
#include <QComboBox>
#include <QDateEdit>
#include <QDeadlineTimer>
#include <QDir>
#include <QDirIterator>
#include <QFile>
#include <QGroupBox>
#include <QHeaderView>
#include <QLabel>
#include <QListWidget>
#include <QMenu>
#include <QPushButton>
#include <QRadioButton>
#include <QScreen>
#include <QSpinBox>
#include <QTabWidget>
#include <QTemporaryDir>
#include <QTest>
#include <QThread>
#include <QTimeEdit>
#include <gtest/gtest.h>

#include <cmath>
#include <map>

using namespace Viewer::KDL;
using limnoro::test::IsolatedHome;
using limnoro::test::WhenModal;

namespace {

// Runs the viewer's main window, its dialogs and a few free functions against a private copy of a
// stored recording. A test prepares files and registry values first, then calls FormShow, triggers
// actions and compares the window's state, the output files and the project's bytes with what is
// expected. Modal dialogs block the call that opens them, so their answers are armed with
// WhenModal or WhenMessageBox before that call. Callbacks write into locals of the test, which
// stay alive because the blocking call has not returned yet. The registry and CachedLanguage are
// state outside the window objects, so what is stored there before a window opens steers it.
constexpr const char *kDev = "AL123401.DEV";

// A file that cannot be opened and an empty file both give an empty array. A check such as
// startsWith("%PDF") therefore fails for a missing file as well, without a separate existence
// test.
QByteArray ReadAll(const QString &p) {
    QFile f(p);
    return f.open(QIODevice::ReadOnly) ? f.readAll() : QByteArray();
}

// Creates the parent folders first, so a caller can write into a tree that does not exist yet. An
// existing file is replaced as a whole, which lets tests swap the data file or a graph list for
// their own bytes.
void WriteAll(const QString &p, const QByteArray &b) {
    QDir().mkpath(QFileInfo(p).path());
    QFile f(p);
    f.open(QIODevice::WriteOnly | QIODevice::Truncate);
    f.write(b);
}

// Every file below a folder with its bytes.
std::map<QString, QByteArray> Snapshot(const QString &root) {
    std::map<QString, QByteArray> m;
    QDirIterator it(root, QDir::Files, QDirIterator::Subdirectories);
    while (it.hasNext()) {
        const QString p = it.next();
        // The key is the path below root, so snapshots of the same project compare directly and a
        // test can erase one expected file, such as "L/L1234/01/DL123401.FDL", before comparing.
        // Empty folders leave no entry and go unnoticed.
        m[QDir(root).relativeFilePath(p)] = ReadAll(p);
    }
    return m;
}

// Runs `action` on the next message box that comes up (other modal windows
// in between are left alone).
void WhenMessageBox(std::function<void(QWidget *)> action) {
    // The timer lives on the heap because this function returns long before the box appears. It
    // deletes itself on both ways out below.
    auto *timer = new QTimer;
    // The count is shared through a pointer because the slot holds its captures by value and
    // cannot change a plain int. It adds up nominal intervals, not measured time.
    auto waited = std::make_shared<int>(0);
    timer->setInterval(limnoro::test::kModalPollMs);
    QObject::connect(timer, &QTimer::timeout, [timer, action, waited] {
        QWidget *m = QApplication::activeModalWidget();
        *waited += limnoro::test::kModalPollMs;
        // The cast to TMessageForm is what separates this helper from WhenModal: a progress or
        // conversion dialog that happens to be the active modal window is passed over and polling
        // goes on.
        if (m && m->isVisible() && qobject_cast<TMessageForm *>(m)) {
            // Stopped before the action runs, because the action may click a button that opens
            // another box with its own event loop. A timer still running there would call the
            // action a second time. Deletion is deferred since this code runs inside the timer's
            // own signal.
            timer->stop();
            timer->deleteLater();
            action(m);
        } else if (*waited > limnoro::test::kModalGiveUpMs * 3) {
            // After three times the usual limit the wait ends without calling the action. The
            // caller's captured text then stays empty, so the comparison after the blocking call
            // shows that no box came.
            timer->stop();
            timer->deleteLater();
        }
    });
    timer->start();
}

// Finds the button by its object name, so it works in either language. A box without that button
// is left open and nothing is clicked.
void Press(QWidget *m, TMsgDlgBtn b) {
    if (auto *btn = m->findChild<QPushButton *>(MsgDlgButtonName(b)))
        btn->click();
}

// A project holding a copy of the conversion recording. The data file gets
// two records the cleaning would drop (one going back in time, one after
// now), so a rewrite of the stored file would show.
struct Project {
    // Declared first so that it exists before the constructor body asks it for paths and writes to
    // the registry, and is destroyed after root.
    IsolatedHome home;
    QString root;
    Project() {
        // The space and the umlaut are deliberate input: every path built from root carries both
        // through the command line, the file search and the conversions.
        root = home.path("Projekt Süd");
        const QString src = limnoro::test::fixturePath("conversion/recording");
        QDirIterator it(src, QDir::Files, QDirIterator::Subdirectories);
        while (it.hasNext()) {
            const QString p = it.next();
            WriteAll(root + "/" + QDir(src).relativeFilePath(p), ReadAll(p));
        }
        QByteArray kdl = ReadAll(kdlPath());
        // A record is 14 bytes long and starts with its time as four bytes, lowest byte first.
        // Other tests rely on the same layout when they divide file sizes by 14 or build records
        // by hand.
        const int rs = 14;
        QByteArray back = kdl.left(rs); // the first record again, at the end
        QByteArray future = kdl.left(rs);
        const uint32_t far = 0x7F000000u; // 2062: after now
        // Overwrites just the time, lowest byte first: 0x7F000000 becomes 00 00 00 7F. The other
        // ten bytes remain those of the first record, so its time alone makes the record invalid.
        for (int i = 0; i < 4; ++i)
            future[i] = char(far >> (8 * i));
        WriteAll(kdlPath(), kdl + back + future);
        // Written before any window opens, so the viewer's working copies land in the private home
        // and not in the project folder. The snapshot comparisons depend on that separation.
        kvplatform::TKVRegistry reg(kvplatform::HKEY_CURRENT_USER, kvplatform::KEY_ALL_ACCESS);
        reg.OpenKey(kvenv::kSetupKey, true);
        reg.WriteString("PathToTempDir", home.path("temp/"));
    }
    QString recFolder() const { return root + "/L/L1234/01/"; }
    QString kdlPath() const { return recFolder() + "DL123401.KDL"; }
    // The device name can be replaced to test refused names while the rest of the command line
    // stays valid.
    QStringList args(const QString &dev = kDev) const {
        return {"TRACE=0", "PRJROOT=" + root, "PRJNAME=Süd", "PRJINFO=Info", "DEV=" + dev};
    }
};

// The cases fix the parsing rules: keys match in any letter case, the device name is raised to
// upper case, the root keeps its letters but loses surrounding quotes and gains a closing slash.
// With two DEV entries the last one wins, an unknown key is ignored, and ADMIN=YES does not count
// as true.
TEST(ViewerCommandLine, KeysIgnoreCaseValuesKeepTheirPath) {
    struct Case {
        QStringList args;
        const char *dev, *root, *name;
        bool admin;
    } cases[] = {
        {{"dev=al123401.dev", "prjroot=/Daten/Projekt A", "prjname=Süd"},
         "AL123401.DEV",
         "/Daten/Projekt A/",
         "Süd",
         false},
        {{"PRJROOT=\"/mnt/Mixed Case/\"", "DEV=AL123401.DEV", "ADMIN=true", "DEV=AL123402.DEV"},
         "AL123402.DEV",
         "/mnt/Mixed Case/",
         "",
         true},
        {{"ADMIN=YES", "OTHER=1"}, "", "", "", false},
    };
    for (const Case &c : cases) {
        const TCommandLine l = ParseCommandLine(c.args);
        EXPECT_EQ(l.sNameDEV, QString::fromUtf8(c.dev));
        EXPECT_EQ(l.sPrjPath, QString::fromUtf8(c.root));
        EXPECT_EQ(l.sPrjName, QString::fromUtf8(c.name));
        EXPECT_EQ(l.IsAdmin, c.admin);
        // The raw arguments are kept unchanged with a space after each one, the last included: the
        // third case gives "ADMIN=YES OTHER=1 ".
        EXPECT_EQ(l.Parameters, c.args.join(' ') + ' ');
    }
}

TEST(ViewerFileSet, NamesDeriveFromTheDeviceFileAndStrangeNamesAreRefused) {
    TRecordingPaths p;
    // AL123401.DEV splits into 1234 for the folder L/L1234 and 01 for the subfolder below it. The
    // companion files keep the six digits and swap the first letter: D for data, L for the log, G
    // for the graph list and O for the options.
    ASSERT_TRUE(MakeRecordingPaths("/p/Root", "AL123401.DEV", p));
    EXPECT_EQ(p.DEV, "/p/Root/L/L1234/AL123401.DEV");
    EXPECT_EQ(p.KDL, "/p/Root/L/L1234/01/DL123401.KDL");
    EXPECT_EQ(p.FDL, "/p/Root/L/L1234/01/DL123401.FDL");
    EXPECT_EQ(p.LOG, "/p/Root/L/L1234/01/LL123401.LOG");
    EXPECT_EQ(p.GRP, "/p/Root/L/L1234/01/GL123401.XML");
    EXPECT_EQ(p.GRPMng, "/p/Root/L/L1234/01/GL123401_MNG.XML");
    EXPECT_EQ(p.OPTMng, "/p/Root/L/L1234/01/OL123401_MNG.XML");
    // Each name breaks the pattern in its own way: a path that climbs up, a folder in front, too
    // few digits, a letter among the digits, nothing at all, and a climb with a backslash. A name
    // that passed would become part of a file path.
    for (const char *bad : {"../../etc/passwd", "L/AL123401.DEV", "AL1234.DEV", "AL12340Z.DEV", "", "..\\AL123401.DEV"})
        EXPECT_FALSE(MakeRecordingPaths("/p", QString::fromUtf8(bad), p)) << bad;
}

TEST(ViewerFileSet, FilesAreFoundRegardlessOfLetterCaseAndTheSuitesSpellingWins) {
    QTemporaryDir dir;
    ASSERT_TRUE(dir.isValid());
    const QString root = dir.path() + "/Projekt";
    // A project copied from another system: folders and files in lower case,
    // and the log present in both spellings.
    ASSERT_TRUE(QDir().mkpath(root + "/l/l1234/01"));
    // Opening for writing creates the empty file, and the result tells whether that worked. The
    // ASSERT_TRUE around each call stops the test early if the tree could not be built.
    const auto touch = [](const QString &path) {
        QFile f(path);
        return f.open(QIODevice::WriteOnly);
    };
    ASSERT_TRUE(touch(root + "/l/l1234/al123401.dev"));
    ASSERT_TRUE(touch(root + "/l/l1234/01/dl123401.kdl"));
    ASSERT_TRUE(touch(root + "/l/l1234/01/ll123401.log"));
    // Together with the line above this gives two logs whose names differ in case alone, which
    // needs a file system that tells them apart. The upper-case one is expected below because it
    // matches the derived name exactly.
    ASSERT_TRUE(touch(root + "/l/l1234/01/LL123401.LOG"));
    TRecordingPaths p;
    ASSERT_TRUE(MakeRecordingPaths(root, "al123401.dev", p));
    EXPECT_EQ(p.Root, root + "/"); // the project folder keeps its letters
    // NameDEV is the normalised name, while DEV on the next line is the path as spelled on disk.
    // Code that opens files needs the second one on a case-sensitive file system.
    EXPECT_EQ(p.NameDEV, "AL123401.DEV");
    EXPECT_EQ(p.DEV, root + "/l/l1234/al123401.dev");
    EXPECT_EQ(p.KDL, root + "/l/l1234/01/dl123401.kdl");
    EXPECT_EQ(p.LOG, root + "/l/l1234/01/LL123401.LOG");
    // No filtered file exists in the tree, so there is no spelling on disk to take over and the
    // derived upper-case name stands.
    EXPECT_EQ(p.NameFDL, "DL123401.FDL");
}

TEST(Viewer, OpeningAndRefreshingFillEveryPageAndLeaveTheStoredFilesAlone) {
    Project prj;
    // The probe program's graph list and options: copied once, never written.
    const QByteArray grp = "<GRAPHIC Num=\"1\"><ELEMENT Index=\"0\"><SensorIdx>1</SensorIdx><Options>3</Options>"
                           "<UnitID>51</UnitID><ModeID>0</ModeID><DotID>2</DotID><LineID>1</LineID>"
                           "<Color>255</Color></ELEMENT></GRAPHIC>";
    // Written before the snapshot, so this file belongs to the expected state and any change to it
    // by the viewer would show in the comparison.
    WriteAll(prj.recFolder() + "GL123401.XML", grp);
    const auto before = Snapshot(prj.root);
    TMainForm main;
    main.FormShow(prj.args());
    ASSERT_TRUE(main.IsOK);
    for (QWidget *page : {main.TabProbe, main.TabGraph, main.TabTable, main.TabLog})
        EXPECT_TRUE(main.Pages->isTabVisible(main.Pages->indexOf(page)));
    EXPECT_EQ(main.LabelNumOfRec->text(), "6"); // the two bad records are not shown
    // One heading row and the six records.
    EXPECT_EQ(main.GridDTA->RowCount(), 7);
    EXPECT_GT(main.GridLOG->rowCount(), 0);
    EXPECT_FALSE(main.GRP->AxisYList.empty());
    EXPECT_EQ(main.KDL.GRAPHIC.MainItem(0)->iSensorIdx, 1); // from the probe program's list
    // The expected text is exactly 40 characters long up to and including the bracket. Cutting the
    // title to 40 leaves whatever follows the bracket out of the comparison.
    EXPECT_EQ(main.windowTitle().left(40), QString("WASSERWERK NORD/BRUNNEN 7/PUMPVERSUCH/ [").left(40));
    EXPECT_FALSE(main.LabelTSName->text().isEmpty());
    main.Refresh->trigger();
    main.OptionsTOCSection->trigger();
    EXPECT_EQ(main.OptXml.iTOCSection, 1);

    auto after = Snapshot(prj.root);
    // The count has to come before the access by key on the next line, because operator[] on a map
    // inserts an empty entry for a missing key and would hide that the file was never written.
    EXPECT_EQ(after.count("L/L1234/01/GL123401_MNG.XML"), 1u);
    EXPECT_EQ(after["L/L1234/01/GL123401_MNG.XML"].isEmpty(), false);
    EXPECT_EQ(after.count("L/L1234/01/OL123401_MNG.XML"), 1u);
    // The two files ending in _MNG.XML are the viewer's own and the sole permitted additions. With
    // them removed, the remaining names and bytes must equal the earlier state.
    after.erase("L/L1234/01/GL123401_MNG.XML");
    after.erase("L/L1234/01/OL123401_MNG.XML");
    EXPECT_EQ(after, before);
    // The viewer's options file carries the switch; the second start reads it.
    TMainForm again;
    // A new window has no memory of the switch set in the first one, so a value of 1 here must
    // have come from what that window stored.
    again.FormShow(prj.args());
    EXPECT_EQ(again.OptXml.iTOCSection, 1);
}

TEST(Viewer, WithoutDeviceArgumentTheWindowStaysEmptyAndAStrangeNameIsInvalid) {
    Project prj;
    const auto before = Snapshot(prj.root);
    {
        TMainForm empty;
        empty.FormShow({"PRJROOT=" + prj.root});
        EXPECT_FALSE(empty.IsOK);
        EXPECT_FALSE(empty.Pages->isTabVisible(empty.Pages->indexOf(empty.TabGraph)));
    }
    for (const char *dev : {"../../L/L1234/AL123401.DEV", "AX999999.DEV"}) {
        TMainForm main;
        QString text;
        // Armed before FormShow, because the message box opens inside that call and would
        // otherwise block it with nobody to answer.
        WhenModal([&](QWidget *m) {
            if (auto *l = m->findChild<QLabel *>("Message"))
                text = l->text();
            Press(m, mbOK);
        });
        main.FormShow(prj.args(QString::fromUtf8(dev)));
        EXPECT_FALSE(main.IsOK) << dev;
        EXPECT_EQ(text, "Invalid file") << dev;
    }
    EXPECT_EQ(Snapshot(prj.root), before);
}

TEST(Viewer, FilterWritesOnlyTheFilteredFileAndTheFilteredViewShowsIt) {
    Project prj;
    TMainForm main;
    main.FormShow(prj.args());
    ASSERT_TRUE(main.IsOK);
    // Taken after FormShow, so files the viewer creates while opening are already in it and the
    // filter run is judged by itself.
    const auto before = Snapshot(prj.root);
    WhenModal([&](QWidget *) {
        main.OptionsFilterDlg->IntervalGroup->button(0)->click(); // one minute
        main.OptionsFilterDlg->FilterGroup->button(2)->click();   // maximum
        // This must be armed before OK is clicked. It waits for a message box in particular, since
        // WhenModal would pick up the progress dialog that appears first.
        WhenMessageBox([](QWidget *info) { Press(info, mbOK); }); // after the progress dialog
        main.OptionsFilterDlg->BtnOK->click();
    });
    main.FilterKDL->trigger();
    const QString fdl = prj.recFolder() + "DL123401.FDL";
    ASSERT_TRUE(QFile::exists(fdl));
    // The filtered file holds whole 14-byte records; a remainder would mean that one was cut off.
    EXPECT_EQ(QFileInfo(fdl).size() % 14, 0);
    EXPECT_TRUE(main.IsFDLExists);
    EXPECT_TRUE(main.ShowFilterKDL->isVisible());
    // Filtering offers the filtered view without switching to it: the button becomes visible but
    // stays unchecked, and the window still shows the original data.
    EXPECT_FALSE(main.ShowFilterKDL->isChecked());
    auto after = Snapshot(prj.root);
    after.erase("L/L1234/01/DL123401.FDL");
    EXPECT_EQ(after, before);

    main.ShowFilterKDL->trigger();
    EXPECT_TRUE(main.IsFDLView);
    EXPECT_FALSE(main.FilterKDL->isEnabled());
    EXPECT_TRUE(main.MainDTA.Path().endsWith("DL123401.FDL"));
    // The window works on a copy outside the project, so what happens to the open data cannot
    // reach the stored file.
    EXPECT_FALSE(main.MainDTA.Path().startsWith(prj.root));
    // The heading row is subtracted: a filtered file of 28 bytes holds two records and must give
    // three grid rows.
    EXPECT_EQ(main.GridDTA->RowCount() - 1, int(QFileInfo(fdl).size() / 14));

    // An interval of 0 is refused in the options dialog.
    QString refused;
    // Goes back to the unfiltered view first, because the filter command is disabled while the
    // filtered one is shown and triggering it would open no dialog.
    main.ShowFilterKDL->trigger();
    WhenModal([&](QWidget *) {
        main.OptionsFilterDlg->IntervalGroup->button(11)->click();
        main.OptionsFilterDlg->EditInterval->setValue(0);
        WhenMessageBox([&](QWidget *m) {
            if (auto *l = m->findChild<QLabel *>("Message"))
                refused = l->text();
            Press(m, mbOK);
            // The refused dialog stays open and would keep the trigger below from returning. The
            // short delay lets the message box close first, so that Cancel reaches the options
            // dialog after control is back in it.
            QTimer::singleShot(20, main.OptionsFilterDlg, [&] { main.OptionsFilterDlg->BtnCancel->click(); });
        });
        main.OptionsFilterDlg->BtnOK->click();
    });
    main.FilterKDL->trigger();
    EXPECT_EQ(refused, LangText("Der Filterabstand muss größer als 0 Sekunden sein !",
                                "The filter interval must be above 0 seconds!"));
}

// A stand-in editor that writes the arguments it got, one per line.
QString StubEditor(const IsolatedHome &home, const QString &out) {
    const QString path = home.path("editor.sh");
    // The script collects its arguments in a .part file and renames it at the end, so a reader
    // waiting for the final name never sees half of the list. The quoted "$@" keeps an argument
    // with spaces on one line.
    WriteAll(path, "#!/bin/sh\nfor a in \"$@\"; do printf '%s\\n' \"$a\" >> \"" + out.toUtf8() +
                       ".part\"; done\nmv \"" + out.toUtf8() + ".part\" \"" + out.toUtf8() + "\"\n");
    // Without the execute right the script could not be started as a program.
    QFile::setPermissions(path, QFile::ReadOwner | QFile::WriteOwner | QFile::ExeOwner);
    return path;
}

// The editor runs as a process of its own, so its output may come after the conversion has
// returned. Polls every 20 ms for up to 30 seconds and returns an empty array if the file never
// appears.
QByteArray WaitFor(const QString &path) {
    QDeadlineTimer d(30000);
    while (!d.hasExpired()) {
        if (QFile::exists(path))
            return ReadAll(path);
        QThread::msleep(20);
    }
    return {};
}

TEST(Viewer, ConversionFromTheSelectorOpensTheResultInTheEditorWithItsPathAsOneArgument) {
    Project prj;
    const QString out = prj.home.path("editor-args.txt");
    // The folder name contains spaces so that a path passed on without proper quoting would reach
    // the editor as several arguments.
    const QString exportDir = prj.home.path("Export mit Leerzeichen/");
    QDir().mkpath(exportDir);
    {
        kvplatform::TKVRegistry reg(kvplatform::HKEY_CURRENT_USER, kvplatform::KEY_ALL_ACCESS);
        reg.OpenKey(kvenv::kSetupKey, true);
        reg.WriteString("PathToTextEditorExeFile", StubEditor(prj.home, out));
        reg.OpenKey("\\SOFTWARE\\KELVARA\\LIMNORO_NG\\SETUP\\CNV\\TXT\\KDL", true);
        reg.WriteString("Path", exportDir);
        reg.OpenKey("\\SOFTWARE\\KELVARA\\LIMNORO_NG\\VIEWER\\KDL", true);
        // Asks for the result to be opened after the conversion; the stub editor is started
        // because of this setting.
        reg.WriteBool("CnvViewFlagKDL", true);
    }
    TMainForm main;
    main.FormShow(prj.args());
    ASSERT_TRUE(main.IsOK);
    const auto before = Snapshot(prj.root);
    QString result;
    WhenModal([&](QWidget *) {
        EXPECT_TRUE(main.CnvSelectDlg->RadioTxt->isChecked());
        // The conversion dialog runs by itself; its end brings the result box.
        WhenMessageBox([&](QWidget *m) {
            if (auto *l = m->findChild<QLabel *>("Message"))
                result = l->text();
            Press(m, mbOK);
        });
        main.CnvSelectDlg->BtnOK->click();
    });
    main.Convert->trigger();
    EXPECT_EQ(result, LangText("Konvertierung erfolgreich beendet !", "Conversion completed successfully!"));
    const QByteArray args = WaitFor(out);
    ASSERT_FALSE(args.isEmpty());
    EXPECT_TRUE(args.startsWith(exportDir.toUtf8())) << args.toStdString();
    // The stub writes one line per argument, so a single line break proves that the path arrived
    // in one piece.
    EXPECT_EQ(args.count('\n'), 1);
    // The line break added by the stub is trimmed off before the argument is used as a path.
    EXPECT_TRUE(QFile::exists(QString::fromUtf8(args.trimmed())));
    EXPECT_EQ(Snapshot(prj.root), before);
}

TEST(ConversionSelector, OkWithoutAFormatIsRefusedAndEqualTimesToo) {
    IsolatedHome home;
    {
        kvplatform::TKVRegistry reg(kvplatform::HKEY_CURRENT_USER, kvplatform::KEY_ALL_ACCESS);
        reg.OpenKey("\\SOFTWARE\\KELVARA\\LIMNORO_NG\\VIEWER\\KDL", true);
        // Text is switched off and AQI chosen, while IsAbstichOK below makes AQI unavailable. No
        // usable format is left selected when the dialog opens, which is the state the first OK
        // has to refuse.
        reg.WriteBool("CnvToTxtKDL", false);
        reg.WriteBool("CnvToAqiKDL", true);
        reg.WriteInteger("CnvFormatUsrIdxKDL", 7);
    }
    TCnvSelectDlgForm dlg;
    dlg.IsAbstichOK = false;
    dlg.CnvFrom = 900000000;
    dlg.CnvTo = 900003600;
    QStringList messages;
    bool aqiEnabled = true, stillOpen = false;
    WhenModal([&](QWidget *m) {
        aqiEnabled = dlg.RadioAqi->isEnabled();
        // Armed from inside the outer callback and before OK, since the click does not return
        // until the message box is closed.
        WhenModal([&, m](QWidget *box) {
            if (auto *l = box->findChild<QLabel *>("Message"))
                messages << l->text();
            Press(box, mbOK);
            // Runs after the first box has closed. Only then does the dialog's visibility tell
            // whether the refusal left it open, and only then can the second attempt be made from
            // the same dialog.
            QTimer::singleShot(20, m, [&, m] {
                stillOpen = m->isVisible();
                // A period of equal times is refused as well.
                dlg.RadioTxt->click();
                dlg.RGroup->button(1)->click();
                // Copies the start into the end, so the period has length zero whatever times the
                // dialog was opened with.
                dlg.EditToDate->setDate(dlg.EditFromDate->date());
                dlg.EditToTime->setTime(dlg.EditFromTime->time());
                WhenModal([&](QWidget *box2) {
                    if (auto *l = box2->findChild<QLabel *>("Message"))
                        messages << l->text();
                    Press(box2, mbOK);
                    QTimer::singleShot(20, &dlg, [&] { dlg.BtnCancel->click(); });
                });
                dlg.BtnOK->click();
            });
        });
        dlg.BtnOK->click();
    });
    // The whole chain of nested callbacks runs inside this call. It ends with the Cancel click, so
    // the checks below see the final state of all captured variables.
    EXPECT_EQ(dlg.ShowModal(), mrCancel);
    EXPECT_FALSE(aqiEnabled);
    EXPECT_TRUE(stillOpen);
    ASSERT_EQ(messages.size(), 2);
    EXPECT_EQ(messages[0], LangText("Bitte wählen Sie ein Zielformat !", "Please choose a target format!"));
    EXPECT_EQ(messages[1], LangText("Der angegebene Zeitraum ist ungültig !", "The specified time period is invalid!"));
    // Cancel saved nothing.
    kvplatform::TKVRegistry reg(kvplatform::HKEY_CURRENT_USER, kvplatform::KEY_READ);
    reg.OpenKeyReadOnly("\\SOFTWARE\\KELVARA\\LIMNORO_NG\\VIEWER\\KDL");
    // The test never wrote this value itself, so its presence would mean that the dialog saved its
    // settings despite Cancel.
    EXPECT_FALSE(reg.ValueExists("CnvViewFlagKDL"));
}

// For tables the rows are (height - 150) / 25 rounded down and at least one: 2716 gives 102, while
// 160 gives 0 and is raised to 1. Pages round up, so 102 items fit on one page, 103 need two and
// 5000 need 50. No items mean no pages.
TEST(ViewerPrint, RowsPerPageAndPageCounts) {
    struct Case {
        int height, items, rows, pages;
        bool table;
    } cases[] = {
        {2716, 5000, 102, 50, true}, {2716, 102, 102, 1, true}, {2716, 103, 102, 2, true},
        {2716, 0, 102, 0, true},     {160, 3, 1, 3, true},      {100, 2, 1, 2, true},
        {2730, 31, 62, 1, false},    {2730, 63, 62, 2, false},  {200, 5, 1, 5, false},
    };
    for (const Case &c : cases) {
        const int r = c.table ? TableRowsPerPage(c.height) : LogRowsPerPage(c.height);
        EXPECT_EQ(r, c.rows) << c.height;
        EXPECT_EQ(PageCount(c.items, r), c.pages) << c.height << " " << c.items;
    }
}

TEST(Viewer, GraphTableAndLogPrintToPdf) {
    Project prj;
    TMainForm main;
    main.FormShow(prj.args());
    ASSERT_TRUE(main.IsOK);
    // One name serves three jobs: a suffix goes in before the extension, so out.pdf becomes
    // out-graph.pdf, out-table.pdf and out-log.pdf and no job overwrites another.
    main.PrintToFile = prj.home.path("out.pdf");
    {
        kvplatform::TKVRegistry reg(kvplatform::HKEY_CURRENT_USER, kvplatform::KEY_ALL_ACCESS);
        reg.OpenKey("\\SOFTWARE\\KELVARA\\LIMNORO_NG\\VIEWER\\KDL", true);
        // The table is an optional part of the printout and has to be switched on for a table file
        // to appear.
        reg.WriteBool("PrintTab", true);
    }
    WhenModal([&](QWidget *) { main.PrintDlg->BtnOK->click(); });
    main.PrintData->trigger();
    for (const char *s : {"-graph", "-table", "-log"}) {
        const QString p = prj.home.path(QStringLiteral("out%1.pdf").arg(s));
        EXPECT_TRUE(QFile::exists(p)) << s;
        EXPECT_TRUE(ReadAll(p).startsWith("%PDF")) << s;
    }
}

TEST(Viewer, AtMostSixteenCurvesFromAGraphListFile) {
    Project prj;
    QByteArray grp = "<GRAPHIC Num=\"20\">";
    // Twenty elements exceed the limit on purpose. They alternate between sensors 0 and 1, so
    // repeated sensors must still count as separate curves up to the cap.
    for (int i = 0; i < 20; ++i)
        grp += "<ELEMENT Index=\"" + QByteArray::number(i) + "\"><SensorIdx>" + QByteArray::number(i % 2) +
               "</SensorIdx><Options>3</Options><UnitID>36</UnitID><ModeID>0</ModeID><DotID>2</DotID>"
               "<LineID>1</LineID><Color>255</Color></ELEMENT>";
    grp += "</GRAPHIC>";
    WriteAll(prj.recFolder() + "GL123401_MNG.XML", grp);
    TMainForm main;
    main.FormShow(prj.args());
    // The limit must hold alike in the stored list, the list box and the axes, because the same
    // index is used to address a curve in each of them.
    EXPECT_EQ(main.KDL.GRAPHIC.GetNumOfItems(), kMaxGraphCurves);
    EXPECT_EQ(main.ListBoxGrp->count(), kMaxGraphCurves);
    EXPECT_EQ(int(main.GRP->AxisYList.size()), kMaxGraphCurves);
}

TEST(ViewerTable, ColumnsFollowTheOptionsAndAdministratorsSeeRawValues) {
    Project prj;
    TMainForm main;
    main.FormShow(prj.args());
    // Reduces the table to the kinds of its columns in order, so one comparison covers missing,
    // surplus and misplaced columns.
    auto kinds = [&] {
        std::vector<int> k;
        for (const auto &c : main.GridDTA->PadList)
            k.push_back(c->iWhat);
        return k;
    };
    const int sensors = main.KDL.GetNumOfRecSensors();
    std::vector<int> expected = {Viewer::KDL::kColDate, Viewer::KDL::kColTime};
    for (int i = 0; i < sensors; ++i)
        expected.push_back(Viewer::KDL::kColValue);
    expected.push_back(Viewer::KDL::kColLogUser);
    expected.push_back(Viewer::KDL::kColLogText);
    EXPECT_EQ(kinds(), expected);
    TKVOptTabKDL rec;
    rec.WithIndex = true;
    rec.WithTimeDiff = true;
    rec.RdxUnit = 147;
    KVOptTabKDL::SaveToRegistry(kvplatform::HKEY_CURRENT_USER, kOptTabKDLKey, rec);
    main.IsAdmin = true;
    // The options were changed in the registry and the administrator flag on the form, so the page
    // has to be rebuilt before either of them shows in the columns.
    main.UpdateTablePage(true);
    expected = {Viewer::KDL::kColIndex, Viewer::KDL::kColDate, Viewer::KDL::kColTime, Viewer::KDL::kColTimeDiff};
    for (int i = 0; i < sensors; ++i) {
        // For administrators each sensor takes two columns, the raw one directly before its value.
        expected.push_back(Viewer::KDL::kColRaw);
        expected.push_back(Viewer::KDL::kColValue);
    }
    expected.push_back(Viewer::KDL::kColLogUser);
    expected.push_back(Viewer::KDL::kColLogText);
    EXPECT_EQ(kinds(), expected);
    // Level references: GOK needs a pressure sensor; the fixture has one.
    main.SelectLevelReference(3);
    EXPECT_TRUE(main.PrsExist);
}

TEST(ViewerGraph, DefaultColoursByTheViewersTable) {
    const std::tuple<int, int, int32_t> cases[] = {
        {16, 0, 0xFF0000},  {32, 2, 0x808000},  {17, 3, 0x800000},  {16, 4, 0x008000},  {96, 0, 0xFF0000},
        {48, 1, 0x000080},  {48, 0, 0x0000FF},  {64, 3, 0xFF00FF},  {80, 0, 0x008080},  {224, 1, 0x808000},
        {225, 2, 0xFF0000}, {232, 0, 0x800000}, {208, 4, 0x800000}, {240, 0, 0x000080},
    };
    // The colour depends on both inputs: for 48, mode 0 gives 0x0000FF and mode 1 gives 0x000080.
    for (auto [s, m, c] : cases)
        EXPECT_EQ(DefaultGraphColor(s, m), c) << s << " " << m;
}

} // namespace

namespace {

TEST(ViewerGraph, EditingACurveWritesTheViewersListAndOptionallyTheDefault) {
    Project prj;
    const QByteArray grp = "<GRAPHIC Num=\"1\"><ELEMENT Index=\"0\"><SensorIdx>0</SensorIdx><Options>3</Options>"
                           "<UnitID>36</UnitID><ModeID>0</ModeID><DotID>2</DotID><LineID>1</LineID>"
                           "<Color>255</Color></ELEMENT></GRAPHIC>";
    WriteAll(prj.recFolder() + "GL123401.XML", grp);
    TMainForm main;
    main.FormShow(prj.args());
    ASSERT_TRUE(main.IsOK);
    // The edit command works on the selected row, so this decides that curve 0 is the one changed
    // and checked below.
    main.ListBoxGrp->setCurrentRow(0);
    WhenModal([&](QWidget *) {
        auto *dlg = main.OptionsGrpDlg.get();
        // Moves to the next unit in the list, whichever that is, so the checks compare against the
        // edited element and not against a fixed number.
        dlg->ComboBoxPBUnit->setCurrentIndex(dlg->ComboBoxPBUnit->currentIndex() + 1);
        dlg->Dots[0]->setChecked(true); // pixels: always joined
        dlg->CheckBoxLines->setChecked(false);
        dlg->CheckBoxAsDefault->setChecked(true);
        dlg->findChild<QPushButton *>("BtnOK")->click();
    });
    main.GraphEdit->trigger();
    const TKVGraphElemKVL *e = main.KDL.GRAPHIC.MainItem(0);
    ASSERT_TRUE(e);
    EXPECT_NE(e->iUnitID, 36);
    EXPECT_EQ(e->iDotID, 1);
    // Bit 0 stands for joined points. The dialog cleared the lines box, yet the bit must be set
    // because the pixel style was chosen with it.
    EXPECT_EQ(e->iOptions & 1, 1);
    std::vector<TKVGraphElemKVL> saved;
    TKVXMLParser xml;
    // Reads the file back with a separate parser, so the check covers what was stored and not just
    // what the window holds in memory.
    ASSERT_TRUE(LoadGraphListFile(xml, prj.recFolder() + "GL123401_MNG.XML", saved));
    ASSERT_FALSE(saved.empty());
    EXPECT_EQ(saved[0].iUnitID, e->iUnitID);
    EXPECT_EQ(ReadAll(prj.recFolder() + "GL123401.XML"), grp);
    TKVGraphElemKVL def;
    // The default is stored by the sensor's ID and the mode, not by its position in this
    // recording, so it can be found for the same kind of sensor elsewhere.
    EXPECT_TRUE(LoadGraphElementDefault(main.KDL.Sen(0)->iSensorID, 0, def));
    EXPECT_EQ(def.iUnitID, e->iUnitID);
}

TEST(ViewerTable, ClickingAValueHeadingCyclesTheModesTheTargetAllows) {
    Project prj;
    TMainForm main;
    main.FormShow(prj.args());
    int col = -1;
    for (int i = 0; i < main.GridDTA->ColCount(); ++i)
        if (main.GridDTA->PadList[size_t(i)]->iWhat == Viewer::KDL::kColValue &&
            main.GridDTA->PadList[size_t(i)]->iSenChn == main.PrsSensor)
            col = i;
    ASSERT_GE(col, 0);
    std::vector<int> modes;
    for (int k = 0; k < 5; ++k) {
        // The mode is noted before each click, so the five entries are the starting mode and the
        // results of the first four clicks.
        modes.push_back(main.GridDTA->PadList[size_t(col)]->OUTPUT->iModeID);
        // Emits the header's signal directly, which spares the test from finding the heading's
        // position on the screen.
        main.GridDTA->horizontalHeader()->sectionClicked(col);
    }
    std::vector<int> expected{0};
    for (int k = 1; k < 5; ++k)
        expected.push_back(main.KDL.GetNextModeID(main.PrsSensor, uint8_t(expected.back())));
    // Each expected mode is derived from the one before it, so the test follows whichever modes
    // the recording permits instead of a fixed list.
    EXPECT_EQ(modes, expected);
    EXPECT_NE(modes[1], 0); // the fixture has datum values
}

} // namespace

namespace {

// AskPages receives nothing but the page count, so the question it was asked and the answer it
// should give pass through these two globals.
int gAsked = 0;
bool gAnswer = false;
bool AskPages(int aPages) {
    gAsked = aPages;
    return gAnswer;
}

TEST(ViewerPrint, TenPagesOrMoreAreAskedForAndNoMeansNoPrintout) {
    Project prj;
    // 1100 records of one minute: 11 pages of 102 rows on A4.
    QByteArray kdl;
    const uint32_t t0 = 900000000u;
    for (int i = 0; i < 1100; ++i) {
        const uint32_t t = t0 + 60u * uint32_t(i);
        // Builds a record of 14 zero bytes and fills in its time, lowest byte first. Rising times
        // one minute apart keep the cleaning from dropping any record, so the page count stays
        // predictable.
        QByteArray r(14, '\0');
        for (int b = 0; b < 4; ++b)
            r[b] = char(t >> (8 * b));
        kdl += r;
    }
    WriteAll(prj.kdlPath(), kdl);
    TMainForm main;
    main.FormShow(prj.args());
    ASSERT_EQ(main.GridDTA->RowCount(), 1101);
    for (bool answer : {false, true}) {
        // Reset in each round, because an 11 left over from the first round would let the second
        // pass even if no question was asked.
        gAsked = 0;
        gAnswer = answer;
        const QString pdf = prj.home.path(answer ? "yes.pdf" : "no.pdf");
        main.KVPrint.SetOutputFileName(pdf);
        PrintTable(main.KVPrint, *main.GridDTA, "heading", &AskPages);
        EXPECT_EQ(gAsked, 11); // A4: (2716 - 150) div 25 = 102 rows a page
        // A refusal must leave no file behind at all, not even an empty one; a yes must create it.
        EXPECT_EQ(QFile::exists(pdf), answer);
    }
}

TEST(ConversionSelector, APeriodOfAUtcProbeIsHandedBackInUtc) {
    IsolatedHome home;
    for (bool utc : {false, true}) {
        TCnvSelectDlgForm dlg;
        dlg.IsUTC = utc;
        dlg.CnvFrom = 900000000;
        dlg.CnvTo = 900086400;
        WhenModal([&](QWidget *) {
            dlg.RGroup->button(1)->click();
            dlg.EditFromDate->setDate(QDate(2024, 7, 1));
            dlg.EditFromTime->setTime(QTime(12, 0, 0));
            dlg.EditToDate->setDate(QDate(2024, 7, 2));
            dlg.EditToTime->setTime(QTime(12, 0, 0));
            dlg.BtnOK->click();
        });
        EXPECT_EQ(dlg.ShowModal(), mrOk);
        // The dialog is filled in with local time. The expected start is converted to UTC for a
        // UTC probe and used as it stands otherwise.
        TDateTime from = kvplatform::EncodeDateTime(2024, 7, 1, 12, 0, 0);
        if (utc)
            from = LocalToUTCDateTime(from);
        EXPECT_EQ(dlg.CnvFrom, DateTimeToDevTime(from)) << utc;
        // Noon to noon on two neighbouring July days is 86400 seconds. It also shows that both
        // ends were converted, since shifting just one would change the length.
        EXPECT_EQ(dlg.CnvTo - dlg.CnvFrom, 86400u) << utc;
    }
}

} // namespace

namespace {

TEST(Viewer, EveryFormatConvertsFromTheSelectorAndTheFilteredViewReadsTheFilteredFile) {
    Project prj;
    const QString setup = prj.home.path("setup/");
    QDir().mkpath(setup);
    // The user-defined format needs its description file in the set-up folder before that
    // conversion can run.
    WriteAll(setup + "USER_FORMAT.LFW", ReadAll(limnoro::test::fixturePath("base/user_format.LFW")));
    {
        kvplatform::TKVRegistry reg(kvplatform::HKEY_CURRENT_USER, kvplatform::KEY_ALL_ACCESS);
        reg.OpenKey(kvenv::kSetupKey, true);
        reg.WriteString("PathToSetupDir", setup);
    }
    struct Format {
        const char *key, *value;
    } formats[] = {{"TXT", "CnvToTxtKDL"},
                   {"AQI", "CnvToAqiKDL"},
                   {"XLS", "CnvToXlsKDL"},
                   {"USR", "CnvToUsrKDL"},
                   {"HPC", "CnvToHpcKDL"}};
    TMainForm main;
    main.FormShow(prj.args());
    ASSERT_TRUE(main.IsOK);
    ASSERT_TRUE(main.KDL.IsTOCDefined() && main.KDL.IsROKDefined()); // AquaInfo can be chosen
    const auto before = Snapshot(prj.root);
    auto convert = [&](const Format &f, const QString &dir) {
        QDir().mkpath(dir);
        kvplatform::TKVRegistry reg(kvplatform::HKEY_CURRENT_USER, kvplatform::KEY_ALL_ACCESS);
        reg.OpenKey(QStringLiteral("\\SOFTWARE\\KELVARA\\LIMNORO_NG\\SETUP\\CNV\\%1\\KDL").arg(f.key), true);
        reg.WriteString("Path", dir);
        reg.WriteInteger("NameInput", 1);
        reg.OpenKey("\\SOFTWARE\\KELVARA\\LIMNORO_NG\\VIEWER\\KDL", true);
        // Exactly one format is switched on by comparing addresses. The argument must therefore be
        // a reference to an element of formats; a copy would match none of them and leave every
        // flag off.
        for (const Format &o : formats)
            reg.WriteBool(o.value, &o == &f);
        reg.WriteBool("CnvViewFlagKDL", false);
        QString result;
        WhenModal([&](QWidget *) {
            WhenMessageBox([&](QWidget *m) {
                if (auto *l = m->findChild<QLabel *>("Message"))
                    result = l->text();
                Press(m, mbOK);
            });
            main.CnvSelectDlg->BtnOK->click();
        });
        main.Convert->trigger();
        EXPECT_EQ(result, LangText("Konvertierung erfolgreich beendet !", "Conversion completed successfully!"))
            << f.key;
        const QStringList files = QDir(dir).entryList(QDir::Files);
        // Counts the files in the folder, so each call needs a fresh one. That is why the filtered
        // run below writes to out-TXT-filtered instead of reusing out-TXT.
        EXPECT_EQ(files.size(), 1) << f.key;
        return files.isEmpty() ? QByteArray() : ReadAll(dir + files[0]);
    };
    for (const Format &f : formats) {
        SCOPED_TRACE(f.key);
        EXPECT_FALSE(convert(f, prj.home.path(QStringLiteral("out-%1/").arg(f.key))).isEmpty());
    }
    EXPECT_EQ(Snapshot(prj.root), before);

    // Filtered to one value per hour: the text output of the filtered view
    // has fewer lines than that of the data.
    WhenModal([&](QWidget *) {
        main.OptionsFilterDlg->IntervalGroup->button(5)->click();
        WhenMessageBox([](QWidget *info) { Press(info, mbOK); });
        main.OptionsFilterDlg->BtnOK->click();
    });
    main.FilterKDL->trigger();
    main.ShowFilterKDL->trigger();
    ASSERT_TRUE(main.IsFDLView);
    // The unfiltered text was already written by the loop above and is read again here as the
    // yardstick.
    const QByteArray all =
        ReadAll(prj.home.path("out-TXT/") + QDir(prj.home.path("out-TXT/")).entryList(QDir::Files)[0]);
    const QByteArray filtered = convert(formats[0], prj.home.path("out-TXT-filtered/"));
    EXPECT_LT(filtered.count('\n'), all.count('\n'));
    EXPECT_GT(filtered.count('\n'), 0);
}

} // namespace

namespace {

TEST(Viewer, ADataFileWithoutAValidRecordShowsNoDataAndStaysStored) {
    Project prj;
    // Every record after now: cleaning leaves nothing of the working copy.
    QByteArray kdl = ReadAll(prj.kdlPath()).left(14 * 2);
    // Gives the two records the times 0x7F000000 and 0x7F000001. They are in ascending order, so
    // being later than now is the one reason to drop them.
    for (int r = 0; r < 2; ++r)
        for (int b = 0; b < 4; ++b)
            kdl[14 * r + b] = char((0x7F000000u + uint32_t(r)) >> (8 * b));
    WriteAll(prj.kdlPath(), kdl);
    const auto before = Snapshot(prj.root);
    QString text;
    // Armed before the window opens, because the message comes up during FormShow, which cannot
    // return until it is answered.
    WhenMessageBox([&](QWidget *m) {
        if (auto *l = m->findChild<QLabel *>("Message"))
            text = l->text();
        Press(m, mbOK);
    });
    TMainForm main;
    main.FormShow(prj.args());
    EXPECT_FALSE(main.IsOK);
    EXPECT_EQ(text, LangText("Keine Messdaten gefunden !", "No measurement data found!"));
    EXPECT_FALSE(main.Pages->isTabVisible(main.Pages->indexOf(main.TabTable)));
    EXPECT_EQ(Snapshot(prj.root), before);
}

} // namespace

namespace {

// Data lines of the text conversion of the fixture recording (its golden
// file): date, time and one field per value column.
std::vector<QStringList> TextConversionRows() {
    const QString text =
        QString::fromLatin1(ReadAll(limnoro::test::fixturePath("conversion/expected/text-defaults.TXT")));
    std::vector<QStringList> rows;
    // Set once the line "#Daten" has been passed, so the header lines above it never count as
    // data.
    bool data = false;
    for (const QString &line : text.split(QStringLiteral("\r\n"))) {
        if (line == QStringLiteral("#Daten")) {
            data = true;
            continue;
        }
        // Runs of spaces between the aligned columns count as one separator, so the fields keep
        // the same index whatever their width.
        if (data && !line.trimmed().isEmpty())
            rows.push_back(line.split(QLatin1Char(' '), Qt::SkipEmptyParts));
    }
    return rows;
}

// "12.34" has its dot at index 2 and five characters, which gives 2; "7" has no dot and gives 0.
int Decimals(const QString &s) {
    const qsizetype dot = s.indexOf(QLatin1Char('.'));
    return dot < 0 ? 0 : int(s.size() - dot - 1);
}

} // namespace

// The conductivity column showed the analog input's values and the analog
// input the digital input's, because the recording leaves the pH sensor out:
// the table read the record by sensor index. Record for record, every value
// column reads what the text conversion writes for the same record.
TEST(ViewerTable, ValuesEqualTheTextConversionRecordForRecord) {
    Project prj;
    TMainForm main;
    main.FormShow(prj.args());
    ASSERT_TRUE(main.IsOK);
    TKVGridDTA &g = *main.GridDTA;
    // Columns are looked up by kind and not by fixed position, because the table options may add
    // or remove columns in front of them.
    std::vector<int> valueCols;
    int dateCol = -1, timeCol = -1;
    for (int c = 0; c < g.ColCount(); ++c) {
        const int what = g.PadList[size_t(c)]->iWhat;
        if (what == Viewer::KDL::kColValue)
            valueCols.push_back(c);
        if (what == Viewer::KDL::kColDate)
            dateCol = c;
        if (what == Viewer::KDL::kColTime)
            timeCol = c;
    }
    ASSERT_GE(dateCol, 0);
    ASSERT_GE(timeCol, 0);
    const std::vector<QStringList> text = TextConversionRows();
    ASSERT_EQ(text.size(), 5u);
    // The text has a column for the level, temperature, conductivity and the
    // analog input; the table also one for the digital input.
    ASSERT_GE(valueCols.size(), 4u);
    // Counts the lines of the text apart from the grid rows, since a row skipped below uses up no
    // text line. Six records against five text lines leave one such row.
    size_t k = 0;
    for (int r = 1; r < g.RowCount(); ++r) {
        if (g.CellText(valueCols[0], r).isEmpty())
            continue; // a log marker: the conversion leaves it out
        ASSERT_LT(k, text.size()) << "row " << r;
        const QStringList &t = text[k++];
        // Date, time and four values; the indexing below relies on this length.
        ASSERT_EQ(t.size(), 6) << t.join(' ').toStdString();
        EXPECT_EQ(g.CellText(dateCol, r), t[0]) << "row " << r;
        EXPECT_EQ(g.CellText(timeCol, r), t[1]) << "row " << r;
        for (size_t v = 0; v < 4; ++v) {
            // The table may write a decimal comma where the text file has a dot. Both need the
            // same form before they are parsed and their decimals counted.
            const QString cell = g.CellText(valueCols[v], r).replace(QLatin1Char(','), QLatin1Char('.'));
            const QString want = t[int(v) + 2];
            SCOPED_TRACE("row " + std::to_string(r) + " column " + std::to_string(v) + ": " + cell.toStdString() +
                         " / " + want.toStdString());
            if (want == QStringLiteral("NV") || want == QStringLiteral("-")) {
                EXPECT_EQ(cell, QStringLiteral("-"));
                continue;
            }
            bool ok1 = false, ok2 = false;
            const double a = cell.toDouble(&ok1), b = want.toDouble(&ok2);
            ASSERT_TRUE(ok1 && ok2);
            // The two outputs may round to different lengths, so half a unit of the coarser one is
            // allowed: 12.34 against 12.3 compares at one decimal and tolerates 0.05. The tiny
            // addend absorbs floating-point error at the limit.
            const double tolerance = 0.5 * std::pow(10.0, -std::min(Decimals(cell), Decimals(want))) + 1e-9;
            EXPECT_NEAR(a, b, tolerance);
        }
    }
    // Catches text lines for which the table had no row; the loop by itself would end quietly with
    // some left over.
    EXPECT_EQ(k, text.size());
}

// The curve list: owner-drawn entries of two lines with a sample of their
// curve; a click makes the curve the active one, and Ctrl+Down and Ctrl+Up
// step through the list on the graph page.
TEST(ViewerGraph, CurveListDrawsItsEntriesAndAClickOrCtrlArrowActivatesACurve) {
    Project prj;
    TMainForm main;
    main.resize(900, 700);
    // The window has to be on screen before the checks below, which read drawn pixels and send
    // mouse and key events to the active window.
    main.show();
    main.FormShow(prj.args());
    ASSERT_TRUE(main.IsOK);
    main.Pages->setCurrentWidget(main.TabGraph);
    main.activateWindow();
    ASSERT_TRUE(QTest::qWaitForWindowActive(&main));
    QListWidget &list = *main.ListBoxGrp;
    ASSERT_GE(list.count(), 3);
    ASSERT_NE(dynamic_cast<TKVCurveListDelegate *>(list.itemDelegate()), nullptr);
    EXPECT_EQ(list.visualItemRect(list.item(0)).height(), 60);
    // Each entry shows its curve's colour in its sample line.
    const QImage shot = list.viewport()->grab().toImage();
    for (int i = 0; i < 3; ++i) {
        const QRect r = list.visualItemRect(list.item(i));
        const QRgb col = KVGraphDeclKVL::ColorRefToQColor(main.KDL.GRAPHIC.MainItem(i)->iColor).rgb();
        // Counts pixels in the curve's colour from 40 pixels below the entry's top, the strip of
        // the 60-pixel entry that holds the sample. The mask ignores the alpha byte, and more than
        // 30 hits are required so that a stray pixel does not pass.
        int n = 0;
        for (int x = r.left(); x <= r.right(); ++x)
            for (int y = r.top() + 40; y <= r.bottom() && y < shot.height(); ++y)
                n += (shot.pixel(x, y) & 0xFFFFFF) == (col & 0xFFFFFF);
        EXPECT_GT(n, 30) << i;
    }

    EXPECT_EQ(main.GRP->iActiveChn, 0);
    // Row 2 is the third entry, so a click on it must make curve 2 the active one.
    const QRect second = list.visualItemRect(list.item(2));
    QTest::mouseClick(list.viewport(), Qt::LeftButton, Qt::NoModifier, second.center());
    EXPECT_EQ(main.GRP->iActiveChn, 2);
    EXPECT_TRUE(main.GRP->AxisYList[2]->isVisible());
    EXPECT_FALSE(main.GRP->AxisYList[0]->isVisible());
    list.setFocus();
    QTest::keyClick(&list, Qt::Key_Down, Qt::ControlModifier);
    // The step down stops at the last entry: with just three in the list the active curve stays 2.
    // From curve 3 the two steps up that follow lead to 1.
    EXPECT_EQ(main.GRP->iActiveChn, 3 < list.count() ? 3 : 2);
    QTest::keyClick(&list, Qt::Key_Up, Qt::ControlModifier);
    QTest::keyClick(&list, Qt::Key_Up, Qt::ControlModifier);
    EXPECT_EQ(main.GRP->iActiveChn, 1);
    EXPECT_EQ(list.currentRow(), 1);
    // Not past the first entry; the shown bit is left alone.
    const int options = main.KDL.GRAPHIC.MainItem(0)->iOptions;
    QTest::keyClick(&list, Qt::Key_Up, Qt::ControlModifier);
    QTest::keyClick(&list, Qt::Key_Up, Qt::ControlModifier);
    EXPECT_EQ(main.GRP->iActiveChn, 0);
    EXPECT_EQ(main.KDL.GRAPHIC.MainItem(0)->iOptions, options);
    // Clearing a check mark hides the curve and keeps it the active one.
    list.item(1)->setCheckState(Qt::Unchecked);
    // Curve 0 was active before, so changing a check mark also activates its entry, even when that
    // entry is being hidden.
    EXPECT_EQ(main.GRP->iActiveChn, 1);
    EXPECT_FALSE(main.GRP->AxisYList[1]->bChecked);
    // Bit 1 of the options, value 2, says that the curve is shown. It must agree with bChecked on
    // the axis, since the options are what gets stored.
    EXPECT_EQ(main.KDL.GRAPHIC.MainItem(1)->iOptions & 2, 0);
    // Off the graph page the keys leave the graph alone.
    main.Pages->setCurrentWidget(main.TabTable);
    QTest::keyClick(main.GridDTA, Qt::Key_Down, Qt::ControlModifier);
    EXPECT_EQ(main.GRP->iActiveChn, 1);
}

// The viewer's curve dialog showed the probe program's texts; the graph page
// gets its popup menu of the graph commands once the graph is set up.
TEST(ViewerGraph, CurveDialogSpeaksTheViewersWordsAndThePageHasItsPopupMenu) {
    struct Case {
        int lang;
        const char *title, *width, *dots, *firstDot, *lines, *big;
    } cases[] = {
        {kLangGerman, "Grafik Einstellungen", "&Stärke", "&Werte anzeigen als", "&1) Pixel", "mit Linien &verbinden",
         "&Große Symbole verwenden"},
        {kLangEnglish, "Graph settings", "&Width", "Show &values as", "&1) Pixel", "connect with &lines",
         "use &big symbols"},
    };
    for (const Case &c : cases) {
        Project prj;
        {
            kvplatform::TKVRegistry reg(kvplatform::HKEY_CURRENT_USER, kvplatform::KEY_ALL_ACCESS);
            reg.OpenKey(kLanguageKey, true);
            // The language is stored before the window is built, because the dialog's texts are
            // expected in it from the start.
            reg.WriteInteger(kLanguageValue, c.lang);
        }
        TMainForm main;
        main.FormShow(prj.args());
        ASSERT_TRUE(main.IsOK);
        TGraphEditDlgForm &d = *main.OptionsGrpDlg;
        QStringList labels;
        WhenModal([&](QWidget *) {
            // The visible labels have to be gathered while the dialog is open, as isVisible is
            // false for each of them once it has closed.
            for (QLabel *l : d.findChildren<QLabel *>())
                if (l->isVisible())
                    labels << l->text();
            d.findChild<QPushButton *>("BtnCancel")->click();
        });
        main.ListBoxGrp->setCurrentRow(0);
        main.GraphEdit->trigger();
        EXPECT_EQ(d.windowTitle(), QString::fromUtf8(c.title));
        EXPECT_TRUE(labels.contains(QString::fromUtf8(c.width))) << labels.join('|').toStdString();
        EXPECT_FALSE(labels.contains(QStringLiteral("Linien&breite:")));
        EXPECT_EQ(d.GroupDots->title(), QString::fromUtf8(c.dots));
        EXPECT_EQ(d.Dots[0]->text(), QString::fromUtf8(c.firstDot));
        EXPECT_EQ(d.CheckBoxLines->text(), QString::fromUtf8(c.lines));
        EXPECT_EQ(d.CheckBoxBigSym->text(), QString::fromUtf8(c.big));
        EXPECT_TRUE(d.PanelHeader->autoFillBackground()); // the silver header
        // The probe program's dialog keeps its own words.
        TGraphEditDlgForm probe;
        EXPECT_EQ(probe.windowTitle(), LangText("Grafik bearbeiten", "Edit graph"));

        EXPECT_EQ(main.TabGraph->contextMenuPolicy(), Qt::CustomContextMenu);
        ASSERT_NE(main.MenuGraphic, nullptr);
        QList<QAction *> all;
        // Collects the top-level actions and those one submenu deeper, so the check does not
        // depend on which commands are grouped in a submenu.
        for (QAction *a : main.MenuGraphic->actions()) {
            all << a;
            if (a->menu())
                all << a->menu()->actions();
        }
        for (QAction *a : {main.GraphZoomAll, main.GraphZoomInX, main.GraphZoomAllY, main.GraphEdit,
                           main.GraphInvertColor, main.GraphLogX})
            EXPECT_TRUE(all.contains(a)) << a->objectName().toStdString();
    }
    // The cached language is global and outlives this test, so the last case's English is not left
    // in it.
    CachedLanguage = kLangUnknown;
}

// The window of 900 x 700 overflowed a smaller screen (or one scaled up).
TEST(Viewer, OpensWholeOnItsScreen) {
    Project prj;
    TMainForm main;
    main.show();
    main.FormShow(prj.args());
    // The available area leaves out reserved parts such as a task bar, and the frame geometry
    // includes the title bar and borders. The whole window has to fit, not just its contents.
    const QRect free = main.screen()->availableGeometry();
    EXPECT_TRUE(free.contains(main.frameGeometry()))
        << free.width() << "x" << free.height() << " " << main.frameGeometry().width() << "x"
        << main.frameGeometry().height();
    EXPECT_LE(main.width(), 900);
}
