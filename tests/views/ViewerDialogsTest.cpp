// The viewer's shared dialogs and records: table display options, the five
// conversion option dialogs, the print options and the filter's progress
// dialog.
#include "views/KVFilterDlg.h"
#include "views/KVImagePB.h"
#include "views/KVOptTabKDL.h"
#include "views/KVOptionsCnvKdlDlg.h"
#include "views/KVOptionsCnvMdlDlg.h"
#include "views/KVPrintDlg.h"

#include "ViewsTestUtil.h"
#include "base/KVLocalization.h"
#include "base/KVMessageBox.h"
#include "tests/base/ModalDriver.h"
#include "tests/common/TestEnv.h"

#include <QAbstractButton>
#include <QButtonGroup>
#include <QCheckBox>
#include <QComboBox>
#include <QDir>
#include <QLabel>
#include <QLineEdit>
#include <QPushButton>
#include <QRadioButton>
#include <QSpinBox>
#include <QTableWidget>
#include <QTest>
#include <gtest/gtest.h>

#include <map>
#include <memory>

using namespace kvplatform;
using limnoro::test::IsolatedHome;
using limnoro::test::WhenModal;

namespace {

// Sets the language in its constructor and puts the earlier one back in its destructor, so a test
// that returns early through a failed ASSERT still leaves the global as it found it.
class English {
public:
    English() : saved_(CachedLanguage) { CachedLanguage = kLangEnglish; }
    ~English() { CachedLanguage = saved_; }

private:
    int saved_;
};

// Reads through a registry object of its own, so a test sees what a dialog has saved and not what
// the dialog still holds in its members.
int32_t ReadInt(const QString &key, const char *name) {
    TKVRegistry reg(HKEY_CURRENT_USER, KEY_READ);
    reg.OpenKeyReadOnly(key);
    return reg.ReadInteger(QString::fromLatin1(name));
}

void WriteInt(const QString &key, const char *name, int32_t v) {
    TKVRegistry reg(HKEY_CURRENT_USER, KEY_ALL_ACCESS);
    reg.OpenKey(key, true);
    reg.WriteInteger(QString::fromLatin1(name), v);
}

void WriteStr(const QString &key, const char *name, const QString &v) {
    TKVRegistry reg(HKEY_CURRENT_USER, KEY_ALL_ACCESS);
    reg.OpenKey(key, true);
    reg.WriteString(QString::fromLatin1(name), v);
}

// Shows a dialog modally; `inside` runs on it once it is up, then OK.
int ShowAndOk(TKVDialogForm &dlg, std::function<void(QWidget *)> inside = {}) {
    // The callback has to be armed before ShowModal, which returns once the dialog is closed. The
    // click on OK at the end of the callback is what closes it.
    WhenModal([inside](QWidget *m) {
        // Without a second argument the std::function is empty, and calling an empty one throws
        // std::bad_function_call.
        if (inside)
            inside(m);
        m->findChild<QPushButton *>(QStringLiteral("BtnOK"))->click();
    });
    return dlg.ShowModal();
}

// Saves a record with changed values, loads it into a second record and compares them, then
// damages two stored values and loads again. The unit table at the end works on the record as that
// last load left it.
TEST(TableOptions, RecordRoundTripsEveryValueAndIgnoresDamagedOnes) {
    IsolatedHome home;
    TKVOptTabKDL rec;
    KVOptTabKDL::SetDefaults(rec);
    EXPECT_TRUE(rec.WithDate && rec.WithTime && !rec.WithIndex);
    EXPECT_EQ(rec.DateFormat, "dd.mm.yy");
    EXPECT_EQ(rec.TimeOffsUnit, 246);
    EXPECT_EQ(rec.PLXLen, 6);
    rec.WithIndex = true;
    rec.TimeFormat = "hh:nn";
    rec.RdxUnit = 147;
    rec.TimeDiffUnit = 248;
    rec.PLXPrec = 4;
    rec.PrsMode = 3;
    KVOptTabKDL::SaveToRegistry(HKEY_CURRENT_USER, kOptTabKDLKey, rec);
    {
        TKVRegistry reg(HKEY_CURRENT_USER, KEY_READ);
        ASSERT_TRUE(reg.OpenKeyReadOnly(kOptTabKDLKey));
        // Pins the number of values the record is stored as, so a field added to the saved set or
        // dropped from it shows up here.
        EXPECT_EQ(reg.GetValueNames().size(), 35);
    }
    TKVOptTabKDL back;
    KVOptTabKDL::LoadFromRegistry(HKEY_CURRENT_USER, kOptTabKDLKey, back);
    EXPECT_TRUE(back.WithIndex);
    EXPECT_EQ(back.TimeFormat, "hh:nn");
    EXPECT_EQ(back.RdxUnit, 147);
    EXPECT_EQ(back.TimeDiffUnit, 248);
    EXPECT_EQ(back.PLXPrec, 4);
    EXPECT_EQ(back.PrsMode, 3);
    // 300 is above the 8-bit limit of 255 and -1 is below 0. After the load the two fields hold 36
    // and 51 instead.
    WriteInt(kOptTabKDLKey, "PrsUnit", 300); // not an 8-bit value
    WriteInt(kOptTabKDLKey, "TmpUnit", -1);
    KVOptTabKDL::LoadFromRegistry(HKEY_CURRENT_USER, kOptTabKDLKey, back);
    EXPECT_EQ(back.PrsUnit, 36);
    EXPECT_EQ(back.TmpUnit, 51);

    // Pairs of sensor id and expected unit. 16, 17 and 32 share 36, which PrsUnit holds after the
    // damaged value was ignored, and 96 gives the 147 stored as RdxUnit above. 240 and 0 have no
    // unit and give 0.
    const std::pair<int, int> units[] = {{16, 36},  {17, 36},   {32, 36},   {48, 51},   {64, 67}, {80, 83},
                                         {96, 147}, {224, 153}, {225, 153}, {232, 148}, {240, 0}, {0, 0}};
    for (auto [sensor, unit] : units)
        EXPECT_EQ(GetColumnUnitID(sensor, back), unit) << sensor;
}

// Each case stores a mode, opens a fresh dialog on that key and confirms it with OK, so the value
// read back has gone through loading, the radio buttons and saving.
TEST(ConversionOptionDialogs, ModesAreMappedAndUnofferedOnesSavedAsZero) {
    IsolatedHome home;
    const QString folder = home.path("export/");
    QDir().mkpath(folder);
    struct Case {
        int stored, shownIndex, saved;
    };
    // Mode 1 has no button here, so the modes from 2 on sit one index lower: a stored 4 checks
    // button 3 and is saved as 4 again. The stored 1 and 9 fall back to button 0 and are saved as
    // 0.
    const Case prs[] = {{0, 0, 0}, {1, 0, 0}, {2, 1, 2}, {3, 2, 3}, {4, 3, 4}, {9, 0, 0}};
    // Modes 3 and 4 have no button in this group and are saved as 0, while 5 keeps its value
    // although it sits at index 3.
    const Case ai[] = {{0, 0, 0}, {1, 1, 1}, {2, 2, 2}, {3, 0, 0}, {4, 0, 0}, {5, 3, 5}};
    for (const Case &c : prs) {
        WriteInt(kOptCnvTxtKDLKey, "PrsMode", c.stored);
        // The folder must exist, because OK asks about a missing one and would not close the
        // dialog straight away.
        WriteStr(kOptCnvTxtKDLKey, "Path", folder);
        TOptionsCnvTxtKdlDlgForm dlg;
        dlg.fKey = kOptCnvTxtKDLKey;
        // QButtonGroup::checkedId also gives -1 when no button is checked, so a group left without
        // a choice fails the comparison too.
        int shown = -1;
        EXPECT_EQ(ShowAndOk(dlg, [&](QWidget *) { shown = dlg.PrsMode->checkedId(); }), mrOk);
        EXPECT_EQ(shown, c.shownIndex) << c.stored;
        EXPECT_EQ(ReadInt(kOptCnvTxtKDLKey, "PrsMode"), c.saved) << c.stored;
    }
    for (const Case &c : ai) {
        WriteInt(kOptCnvXlsKDLKey, "AIMode", c.stored);
        WriteStr(kOptCnvXlsKDLKey, "Path", folder);
        TOptionsCnvXlsKdlDlgForm dlg;
        dlg.fKey = kOptCnvXlsKDLKey;
        QString caption;
        EXPECT_EQ(ShowAndOk(dlg, [&](QWidget *) { caption = dlg.AIMode->checkedButton()->text(); }), mrOk);
        EXPECT_EQ(ReadInt(kOptCnvXlsKDLKey, "AIMode"), c.saved) << c.stored;
        if (c.stored == 5) {
            EXPECT_EQ(caption, LangText("A&I-Wert", "A&I value"));
        }
    }
    // The Hydra dialog keeps both groups; AquaInfo saves its AI mode.
    WriteInt(kOptCnvHpcKDLKey, "PrsMode", 4);
    // 5 is stored and button 1 is clicked before OK, so the 1 read back comes from the click.
    // PrsMode is not touched and has to survive as 4.
    WriteInt(kOptCnvHpcKDLKey, "AIMode", 5);
    WriteStr(kOptCnvHpcKDLKey, "Path", folder);
    TOptionsCnvHpcKdlDlgForm hpc;
    hpc.fKey = kOptCnvHpcKDLKey;
    EXPECT_EQ(ShowAndOk(hpc, [&](QWidget *) { hpc.AIMode->button(1)->click(); }), mrOk);
    EXPECT_EQ(ReadInt(kOptCnvHpcKDLKey, "PrsMode"), 4);
    EXPECT_EQ(ReadInt(kOptCnvHpcKDLKey, "AIMode"), 1);
}

// Both text dialogs show the alignment as the conversions read it (0 left,
// any other value right) and save what they show.
TEST(ConversionOptionDialogs, TextDialogsShowTheAlignmentTheConversionUses) {
    IsolatedHome home;
    const QString folder = home.path("align/");
    QDir().mkpath(folder);
    // Saving normalises the value: 2 and -1 both check button 1 and are written back as 1.
    const struct { int stored, shown; } cases[] = {{0, 0}, {1, 1}, {2, 1}, {-1, 1}};
    for (const auto &c : cases) {
        SCOPED_TRACE(c.stored);
        for (const QString &key : {kOptCnvTxtKDLKey, kOptCnvTxtMDLKey}) {
            WriteInt(key, "AlignIndex", c.stored);
            WriteStr(key, "Path", folder);
            // The alignment group is reached through the common base class, so one set of checks
            // serves both dialogs. A new dialog per case keeps the previous choice from showing
            // through.
            std::unique_ptr<TOptionsCnvTxtDlgBase> dlg;
            if (key == kOptCnvTxtKDLKey)
                dlg = std::make_unique<TOptionsCnvTxtKdlDlgForm>();
            else
                dlg = std::make_unique<TOptionsCnvTxtMdlDlgForm>();
            dlg->fKey = key;
            int shown = -1;
            EXPECT_EQ(ShowAndOk(*dlg, [&](QWidget *) { shown = dlg->GroupELAlign->checkedId(); }), mrOk);
            EXPECT_EQ(shown, c.shown) << key.toStdString();
            EXPECT_EQ(ReadInt(key, "AlignIndex"), c.shown) << key.toStdString();
        }
    }
}

// Stores some settings, reads the texts while the dialog is open, changes the fill character and
// checks what OK has saved. The language is fixed first because the character names are compared
// in English.
TEST(ConversionOptionDialogs, TextDialogRoundTripsItsControlsAndShowsCharacterNames) {
    IsolatedHome home;
    English en;
    const QString folder = home.path("out/");
    QDir().mkpath(folder);
    WriteStr(kOptCnvTxtKDLKey, "Path", folder);
    WriteInt(kOptCnvTxtKDLKey, "SepChar", 31);
    // OK saves 245 in place of the damaged 244, whereas the 147 stored as RdxUnit comes back
    // unchanged.
    WriteInt(kOptCnvTxtKDLKey, "TDiffUnit", 244); // damaged
    WriteInt(kOptCnvTxtKDLKey, "RdxUnit", 147);
    WriteStr(kOptCnvTxtKDLKey, "Footer", "line 1\r\nline 2");
    TOptionsCnvTxtKdlDlgForm dlg;
    dlg.fKey = kOptCnvTxtKDLKey;
    QString sep, fill;
    bool timeDiffEnabled = true;
    EXPECT_EQ(ShowAndOk(dlg,
                        [&](QWidget *) {
                            sep = dlg.PanelSep->text();
                            fill = dlg.PanelFill->text();
                            timeDiffEnabled = dlg.UnitTDiff->isEnabled();
                            // Runs after fill was read, so fill keeps the text shown on opening.
                            // Code 48 is the character 0, which the panel must show afterwards and
                            // which is saved as the number 48.
                            dlg.EditFill->setValue(48);
                        }),
              mrOk);
    EXPECT_EQ(sep, "none");
    EXPECT_EQ(fill, "Empty");
    EXPECT_FALSE(timeDiffEnabled);
    EXPECT_EQ(dlg.PanelFill->text(), "0");
    EXPECT_EQ(ReadInt(kOptCnvTxtKDLKey, "TDiffUnit"), 245);
    EXPECT_EQ(ReadInt(kOptCnvTxtKDLKey, "RdxUnit"), 147);
    EXPECT_EQ(ReadInt(kOptCnvTxtKDLKey, "FillChar"), 48);
    TKVOptCnvTxtKDL r;
    KVOptCnvTxtKDL::LoadFromRegistry(HKEY_CURRENT_USER, kOptCnvTxtKDLKey, r);
    // The line break in the footer has to come back as the same carriage return and line feed
    // pair.
    EXPECT_EQ(r.Footer, "line 1\r\nline 2");
    EXPECT_EQ(r.SepChar, 31);
    // The edges of the printable range: 33 to 126 are shown as the character itself, 32 has a name
    // of its own, and 31 and 127 on either side give none.
    const std::pair<int, const char *> names[] = {{31, "none"}, {32, "Empty"}, {33, "!"}, {126, "~"}, {127, "none"}};
    for (auto [code, text] : names)
        EXPECT_EQ(CharCodeText(code), text) << code;
}

// Opens the same dialog twice with a folder that does not exist. Answering No must leave the disk
// and the registry alone, answering Yes must create the folder and save the path.
TEST(ConversionOptionDialogs, MissingFolderIsCreatedOnlyAfterYes) {
    IsolatedHome home;
    const QString missing = home.path("new/deeper/");
    TOptionsCnvAqiKdlDlgForm dlg;
    dlg.fKey = kOptCnvAqiKDLKey;
    // No: the dialog stays open with the path unchanged; then Cancel.
    QString pathAfterNo;
    bool stillOpen = false;
    WhenModal([&](QWidget *m) {
        dlg.EditPath->setText(missing);
        // The answer to the question is armed before OK is clicked, since that click opens the
        // question and does not return until it has been answered.
        WhenModal([&](QWidget *q) {
            q->findChild<QPushButton *>(MsgDlgButtonName(mbNo))->click();
            // The delay lets the question close and the OK handler finish before the dialog is
            // looked at. m is copied because the outer callback, whose parameter it is, may have
            // returned by then; as the timer's context it also drops the call if the dialog is
            // gone.
            QTimer::singleShot(50, m, [&, m] {
                stillOpen = m->isVisible();
                pathAfterNo = dlg.EditPath->text();
                // The dialog is still open after No, so without this click ShowModal would not
                // return.
                dlg.BtnCancel->click();
            });
        });
        dlg.BtnOK->click();
    });
    EXPECT_EQ(dlg.ShowModal(), mrCancel);
    EXPECT_TRUE(stillOpen);
    EXPECT_EQ(pathAfterNo, missing);
    EXPECT_FALSE(QDir(missing).exists());
    {
        TKVRegistry reg(HKEY_CURRENT_USER, KEY_READ);
        // Either the key is missing or it has no Path value. The value is asked for only if the
        // key could be opened.
        EXPECT_FALSE(reg.OpenKeyReadOnly(kOptCnvAqiKDLKey) && reg.ValueExists("Path"));
    }
    // Yes: created, saved, closed.
    WhenModal([&](QWidget *) {
        dlg.EditPath->setText(missing);
        WhenModal([](QWidget *q) { q->findChild<QPushButton *>(MsgDlgButtonName(mbYes))->click(); });
        dlg.BtnOK->click();
    });
    EXPECT_EQ(dlg.ShowModal(), mrOk);
    EXPECT_TRUE(QDir(missing).exists());
    TKVOptCnvAqiKDL r;
    KVOptCnvAqiKDL::LoadFromRegistry(HKEY_CURRENT_USER, kOptCnvAqiKDLKey, r);
    EXPECT_EQ(r.Path, missing);
}

// The first dialog must keep a stored name option it was not asked to change and cut the extension
// to three characters, CSVX to CSV. The second is put into online mode before it is shown.
TEST(ConversionOptionDialogs, UserFormatDialogAndOnlineModeHidesTheAutomaticName) {
    IsolatedHome home;
    const QString folder = home.path("usr/");
    QDir().mkpath(folder);
    WriteStr(kOptCnvUsrKDLKey, "Path", folder);
    WriteInt(kOptCnvUsrKDLKey, "NameOptions", 1);
    TOptionsCnvUsrKdlDlgForm usr;
    usr.fKey = kOptCnvUsrKDLKey;
    EXPECT_EQ(ShowAndOk(usr, [&](QWidget *) { usr.EditAsciiExt->setText("CSVX"); }), mrOk);
    EXPECT_EQ(usr.Data.NameOptions, 1);
    EXPECT_EQ(usr.Data.Extension, "CSV");
    TOptionsCnvAqiKdlDlgForm aqi;
    aqi.fKey = kOptCnvAqiKDLKey;
    aqi.fOnline = true;
    WriteStr(kOptCnvAqiKDLKey, "Path", folder);
    // Starts as true so that a callback that never ran fails the test. The state is read while the
    // dialog is open, because the children of a closed dialog are not visible in any case.
    bool visible = true;
    ShowAndOk(aqi, [&](QWidget *) { visible = aqi.CheckBoxFileName->isVisible(); });
    EXPECT_FALSE(visible);
}

// Calls SetData and DrawDemo directly without showing the dialog, so nothing is confirmed or saved
// here. Each change of the options needs both calls before the grid is read.
TEST(ConversionOptionDialogs, ExcelPreviewFollowsDateAndTimeSwitches) {
    English en;
    TOptionsCnvXlsKdlDlgForm dlg;
    TKVOptCnvXlsKDL r;
    r.WithDate = false;
    r.WithTime = false;
    dlg.SetData(r);
    // The count starts at 1995-01-01: 378691200 seconds are 4383 days, the twelve years up to
    // 2007. The extra 95 seconds show that the preview starts at the full minute, 00:01:00, and
    // goes on by one minute per row, so row 2 shows 00:03:00.
    const uint32_t now = 378691200 + 95; // 2007-01-01 00:01:35
    dlg.DrawDemo(now);
    auto cell = [&](int row, int col) {
        // A cell that was never filled has no item and is read as an empty text.
        QTableWidgetItem *it = dlg.GridDemo->item(row, col);
        return it ? it->text() : QString();
    };
    EXPECT_EQ(cell(0, 0), "1");
    EXPECT_EQ(cell(9, 0), "10");
    // With date and time switched off the measured values move up to column 1, right behind the
    // index. Each text is padded with blanks to eight characters.
    EXPECT_EQ(cell(0, 1), "123,45  ");
    EXPECT_EQ(cell(0, 2), "10,00   ");
    EXPECT_EQ(cell(0, 3), "2500,00 ");
    EXPECT_EQ(cell(0, 4), "7,00    ");
    EXPECT_EQ(cell(0, 5), "");
    r.WithDate = true;
    r.DateFormat = "dd.mm.yyyy hh:nn:ss";
    r.WithTime = true;
    // The time column is switched on but has no mask. It still takes up column 2, so the first
    // value moves to column 3.
    r.TimeFormat = "";
    dlg.SetData(r);
    dlg.DrawDemo(now);
    EXPECT_EQ(cell(0, 1), "01.01.2007 00:01:00");
    EXPECT_EQ(cell(2, 1), "01.01.2007 00:03:00");
    EXPECT_EQ(cell(0, 2), ""); // an empty mask leaves its column empty
    EXPECT_EQ(cell(0, 3), "123,45  ");
    // Key filters of the masks.
    dlg.EditDateMask->setText("");
    // Types the characters one by one, because setText sends no key events and so would not reach
    // a key filter. X and q are refused here; the time mask below takes the comma but not the d.
    QTest::keyClicks(dlg.EditDateMask, "dd.mm.yyXq");
    EXPECT_EQ(dlg.EditDateMask->text(), "dd.mm.yy");
    dlg.EditTimeMask->setText("");
    QTest::keyClicks(dlg.EditTimeMask, "hh:nn:ss,d");
    EXPECT_EQ(dlg.EditTimeMask->text(), "hh:nn:ss,");
}

// The first dialog starts from an empty home and shows the defaults, then saves changed ones. The
// second reads those back, so the two parts depend on their order.
TEST(PrintOptions, DefaultsRoundTripAndTheTableSwitchOfTheLoggerViewer) {
    IsolatedHome home;
    TPrintDlgForm dlg;
    bool tabVisible = false, colorsEnabled = true;
    EXPECT_EQ(ShowAndOk(dlg,
                        [&](QWidget *) {
                            tabVisible = dlg.CheckTab->isVisible();
                            EXPECT_TRUE(dlg.CheckGrp->isChecked());
                            EXPECT_TRUE(dlg.CheckLog->isChecked());
                            EXPECT_FALSE(dlg.CheckTab->isChecked());
                            dlg.GroupOrientation->button(1)->click();
                            dlg.CheckGrp->click();
                            // Read after CheckGrp was switched off, which has to disable the
                            // colour option.
                            colorsEnabled = dlg.CheckNoColors->isEnabled();
                            dlg.CheckTab->click();
                        }),
              mrOk);
    EXPECT_TRUE(tabVisible);
    EXPECT_FALSE(colorsEnabled);
    EXPECT_EQ(ReadInt(kViewerKDLKey, "PrintGrp"), 0);
    EXPECT_EQ(ReadInt(kViewerKDLKey, "PrintTab"), 1);
    EXPECT_EQ(ReadInt(kViewerKDLKey, "PrintOrientation"), 1);
    // No printer was chosen, and this is saved as -1.
    EXPECT_EQ(ReadInt(kViewerKDLKey, "Printer"), -1);
    TPrintDlgForm mdl;
    // Has to be set before the dialog is shown. It hides the table switch, although the first
    // dialog has just saved that switch as on.
    mdl.IsMDL = true;
    WhenModal([&](QWidget *) {
        // tabVisible is still true from the first dialog, so the false expected below can only
        // come from this assignment.
        tabVisible = mdl.CheckTab->isVisible();
        EXPECT_FALSE(mdl.CheckGrp->isChecked());
        EXPECT_TRUE(mdl.Landscape());
        mdl.BtnCancel->click();
    });
    EXPECT_EQ(mdl.ShowModal(), mrCancel);
    EXPECT_FALSE(tabVisible);
}

// Writes a device image and a data file with one record per second into a private folder. fdl is
// just a path at first; the file is created by the filter run. home is declared first so that it
// is destroyed after the other members.
struct FilterRecording {
    IsolatedHome home;
    QString dev, kdl, fdl;
    explicit FilterRecording(int records) {
        TKVTarget t;
        viewtest::MakeTarget(t);
        t.WRITE = t.READ;
        dev = home.path("AL00C801.DEV");
        t.SaveToFile(dev, t.READ.iRecSize, false, false);
        kdl = home.path("DL00C801.KDL");
        fdl = home.path("DL00C801.FDL");
        viewtest::WriteData(kdl, viewtest::Ramp(records, 1));
    }
};

// Two runs of the same dialog. The first ends by itself and gives the result file; the second is
// closed on the way and must leave that file as it was.
TEST(FilterProgress, RunsToOkAndAStoppedRunKeepsThePreviousFile) {
    FilterRecording r(200);
    TFilterDlgForm dlg;
    dlg.fPathDEV = r.dev;
    dlg.fPathDTA = r.kdl;
    dlg.fPathFDL = r.fdl;
    dlg.fInterval = 60;
    dlg.fFilterType = ftMaximum;
    EXPECT_EQ(dlg.ShowModal(), mrOk);
    // A record is 10 bytes long, 4 for the time and three 16-bit values. 200 seconds fill three
    // intervals of 60 and part of a fourth, which still gets its record.
    EXPECT_EQ(QFileInfo(r.fdl).size(), 4 * 10); // 200 s of records: 4 one-minute intervals
    EXPECT_EQ(dlg.LabelFrom->text(), LangText("erste Messung", "first measurement"));
    // The 200 is the serial number set by MakeTarget and not the number of records, which happens
    // to be the same.
    EXPECT_EQ(dlg.LabelPRB->text(), "KVL10 #200");
    // A single record of 10 bytes cannot be mistaken for the 40 bytes of the first run.
    const QByteArray previous = viewtest::Bytes({{viewtest::kT0, {1, 2, 3}}});
    QFile f(r.fdl);
    f.open(QIODevice::WriteOnly | QIODevice::Truncate);
    f.write(previous);
    // Closing writes the bytes out before the filter runs, and lets the same QFile be opened again
    // for reading further down.
    f.close();
    // Long enough for the run to be still going when it is closed after 100 ms. The level wraps
    // around in its 16 bits on the way, which does not matter because the result is thrown away.
    viewtest::WriteData(r.kdl, viewtest::Ramp(200000, 1));
    WhenModal([&](QWidget *) { QTimer::singleShot(100, &dlg, [&] { dlg.close(); }); });
    EXPECT_EQ(dlg.ShowModal(), mrCancel);
    f.open(QIODevice::ReadOnly);
    EXPECT_EQ(f.readAll(), previous);
    // The pattern also matches names that go on after FDL, so a partly written file left beside
    // the old one would be counted.
    EXPECT_EQ(QDir(r.home.root()).entryList({"*.FDL*"}, QDir::Files).size(), 1);
}

} // namespace

namespace {

// One device and the picture expected for it. Names in boxes and labels must exist with the given
// content, names in absent must not exist, and widgets not listed are not checked.
struct PictureCase {
    const char *name;
    std::function<void(TKVTarget &)> make;
    bool admin;
    std::map<QString, QString> boxes;  // object name -> bitmap
    std::map<QString, QString> labels; // object name -> text ("" empty; missing: no label)
    std::vector<QString> absent;
};

TEST(DevicePicture, ModulesFollowTheDeviceAndTheLayout) {
    auto probe = [](TKVTarget &t, bool durvik) {
        viewtest::MakeTarget(t);
        t.MAIN.iTypeIDAdd = durvik ? kTypeIDAddDurvik : 0;
        // Level and temperature on one module (same type and serial).
        t.SEN[0]->iTypeID = 20;
        // With these equal ids the picture draws one module for both sensors: no separator stands
        // at sensor 0, and the next one follows at sensor 1. The conductivity sensor keeps its own
        // ids and gets its own module.
        t.SEN[0]->iSerialID = 7;
        t.SEN[1]->iTypeID = 20;
        t.SEN[1]->iSerialID = 7;
    };
    auto plexa = [](TKVTarget &t) {
        t.Clear();
        t.MAIN.iTypeID = 56;
        t.MAIN.iSerialID = 12;
        // i / 2 gives the serials 100, 100, 101 and 101, so the four sensors form two modules. The
        // label with the serial is expected at the first sensor of each pair, 0 and 2.
        for (int i = 0; i < 4; ++i)
            t.InsertSenPrb(40, 224, 153, 2, uint16_t(100 + i / 2), 0, 0, 0, 0, 20000, 0, 20000, false);
    };
    const PictureCase cases[] = {
        {"probe",
         [&](TKVTarget &t) { probe(t, false); },
         false,
         {{"PAINTBOX_TOP", "MOD_CABLE"},
          {"PAINTBOX_SEN_0", "MOD_KVM18"},
          {"PAINTBOX_SEP_SEN_0", "MOD_SEPNONE"},
          {"PAINTBOX_SEP_SEN_1", "MOD_SEP"},
          {"PAINTBOX_SEN_2", "MOD_CND"},
          {"PAINTBOX_TAIL", "MOD_TAIL_ROUND"},
          {"PAINTBOX_DL", "MOD_48"}},
         {{"TYPE_DL", "KVL10 #200"}},
         {"VERSION_DL"}},
        {"Durvik probe",
         [&](TKVTarget &t) { probe(t, true); },
         false,
         {{"PAINTBOX_TOP", "BUS_TOP"}, {"PAINTBOX_TAIL", "BUS_TAIL"}},
         {},
         {}},
        {"Plexa for an administrator",
         plexa,
         true,
         {{"PAINTBOX_BATT", "MOD_BATT_PDL"},
          {"PAINTBOX_DL", "PDL_LOG"},
          {"PAINTBOX_SEN_3", "MOD_KVM50"},
          {"PAINTBOX_TAIL", "MOD_TAIL_PDL"}},
         {{"TYPE_SEN_0", "#100"}, {"TYPE_SEN_1", ""}, {"TYPE_SEN_2", "#101"}, {"TYPE_SEN_3", ""}},
         {}},
        {"Plexa for a user", plexa, false, {}, {}, {"TYPE_SEN_0", "TYPE_SEN_2"}},
    };
    for (const PictureCase &c : cases) {
        SCOPED_TRACE(c.name);
        TKVTarget t;
        c.make(t);
        QWidget panel;
        int batt = 0, log = 0, sen = 0;
        // The last three arguments are filled in by the call. Starting from 0, they must come out
        // in rising order: battery, logger, sensors.
        KVImagePB::BuildDeviceImage(&panel, t, 10, 10, c.admin, false, batt, log, sen);
        EXPECT_LT(batt, log);
        EXPECT_LT(log, sen);
        for (const auto &[name, what] : c.boxes) {
            auto *b = panel.findChild<TKVPaintBoxPB *>(name);
            // ASSERT leaves the test at a missing box, because the next line dereferences the
            // pointer.
            ASSERT_TRUE(b) << name.toStdString();
            EXPECT_EQ(b->What, what) << name.toStdString();
            EXPECT_FALSE(KVImagePB::ModuleBitmap(b->What, b->height()).isNull());
        }
        // A text beginning with # is compared with the end of the label, so the type name in front
        // of the serial number is left open.
        for (const auto &[name, text] : c.labels) {
            auto *l = panel.findChild<QLabel *>(name);
            ASSERT_TRUE(l) << name.toStdString();
            EXPECT_TRUE(text[0] == '#' ? l->text().endsWith(text) : l->text() == text) << l->text().toStdString();
        }
        for (const QString &name : c.absent)
            EXPECT_FALSE(panel.findChild<QWidget *>(name)) << name.toStdString();
        // A second build on the same panel adds nothing.
        const int n = int(panel.children().size());
        // The picture can be rebuilt on a panel that already has its widgets, so the number of
        // children must stay at what the first build left.
        KVImagePB::BuildDeviceImage(&panel, t, 10, 10, c.admin, false, batt, log, sen);
        EXPECT_EQ(int(panel.children().size()), n);
    }
}

} // namespace
