// Rules of the main window that need no logger: the recording actions per
// status, the battery state, tool-bar variants, the admin window's tail of
// the trace, the graph-list file, the table's time columns and column
// list, the options record and the checks of the options dialogs.

#include "base/KVLocalization.h"
#include "mdl/KVGraphListMDL.h"
#include "mdl/KVTarget_MDLV2.h"
#include "programs/multilogger/ActionStates.h"
#include "programs/multilogger/AdminForm.h"
#include "programs/multilogger/MainActions.h"
#include "programs/multilogger/OptionsEnv.h"
#include "programs/multilogger/OptionsEnvDlg.h"
#include "programs/multilogger/OptionsTargetDlg.h"
#include "programs/multilogger/ProbePages.h"
#include "programs/multilogger/ReadOptionsDlg.h"
#include "programs/multilogger/StatusPages.h"
#include "programs/multilogger/Strings.h"
#include "programs/multilogger/TableOptions.h"
#include "tests/common/TestEnv.h"

#include <QAction>
#include <QBoxLayout>
#include <QFile>
#include <QGroupBox>
#include <QLabel>
#include <QLineEdit>
#include <QMainWindow>
#include <QMenu>
#include <QPlainTextEdit>
#include <QRegularExpression>
#include <QSpinBox>
#include <QStatusBar>
#include <QTabWidget>
#include <QTableWidget>
#include <QTest>
#include <QToolBar>

#include <gtest/gtest.h>

#include <algorithm>
#include <set>

#include <cmath>
#include <ctime>

using namespace MultiV2;

namespace {

// The ASSERT macros return from the function they stand in, so a failed open ends only this
// helper, not the calling test; the macros also need it to return void. WriteOnly empties an
// existing file first, so short content leaves no rest of a longer one. The file is closed when f
// goes out of scope, so a reader called afterwards finds all the bytes, with their line ends as
// given.
void WriteFile(const QString &path, const QByteArray &b) {
    QFile f(path);
    ASSERT_TRUE(f.open(QIODevice::WriteOnly));
    f.write(b);
}

TEST(MultiRules, RecordingActionsFollowTheStatus) {
    // Each shorthand sets both members alike. A row that needs a mixed pair has to spell it out.
    constexpr TActionState S{true, true}, H{false, false};
    struct Case {
        int status, flags;
        bool resume, admin;
        TActionState write, pause, start, ctrlNew, ctrlErase, erase, txt, read;
        bool eraseIsDelete;
    };
    // Read by column, the table gives the rules: writing is offered at status 0 to 3, pause at 5
    // only, start at 6 only and only with resume. Erase is off only at status 5 without the admin.
    // In these rows read follows flags alone: 1 turns it on at any status, 0 turns it off.
    const Case cases[] = {
        {2, 0, false, false, S, H, H, H, H, S, H, H, true},
        {3, 1, false, false, S, H, H, H, H, S, H, S, true},
        {4, 1, false, false, H, H, H, S, S, S, S, S, true},
        {5, 0, false, false, H, S, H, S, S, H, S, H, true}, // no erase while it records
        {5, 1, false, true, H, S, H, S, S, S, S, S, true},  // but the admin may
        {6, 1, true, false, H, H, S, S, S, S, S, S, true},
        {6, 1, false, false, H, H, H, S, S, S, S, S, true}, // no active control item: no resume
        {7, 1, true, false, H, H, H, H, H, S, S, S, true},
        {1, 0, false, false, S, H, H, H, H, S, H, H, false}, // "&Reset"
        {0, 1, false, true, S, H, H, H, H, S, H, S, true},   // the admin always erases
    };
    for (const Case &c : cases) {
        // Status, flags and resume tell the present rows apart. A new row that differs from
        // another in admin alone would need admin in this message too.
        SCOPED_TRACE(::testing::Message() << "status " << c.status << " flags " << c.flags << " resume " << c.resume);
        const TRecActionStates s = RecStatusActions(c.status, c.flags, c.resume, c.admin);
        EXPECT_EQ(s.RecWrite, c.write);
        EXPECT_EQ(s.RecPause, c.pause);
        EXPECT_EQ(s.RecStart, c.start);
        EXPECT_EQ(s.RecControlNew, c.ctrlNew);
        EXPECT_EQ(s.RecControlErase, c.ctrlErase);
        EXPECT_EQ(s.RecErase, c.erase);
        EXPECT_EQ(s.WriteTxt, c.txt);
        EXPECT_EQ(s.RecRead, c.read);
        // The options tab has no column of its own: it is expected to go on and off together with
        // reading.
        EXPECT_EQ(s.OptionsTab, c.read);
        EXPECT_EQ(s.EraseIsDelete, c.eraseIsDelete);
    }
}

TEST(MultiRules, BatteryAndToolBars) {
    // The expected values fit (value - 26) / 74 as a rounded percentage: 60 gives 34 / 74 = 45.9,
    // so 46. The top end leaves that line: 98 would give 97 but counts as full. Below 26 and above
    // 100 the result stays at 0 and 100.
    const std::pair<int, int> battery[] = {{0, 0},   {26, 0},   {27, 1},    {60, 46},
                                           {97, 96}, {98, 100}, {100, 100}, {255, 100}};
    for (auto [value, percent] : battery)
        EXPECT_EQ(BatteryPercent(value), percent) << value;
    // Sizes 1, 2 and 3 stand for 24, 32 and 48 pixels. A result of 0 means no bar: for size 0, for
    // a size out of range, and for size 3 when the second argument is true.
    EXPECT_EQ(ToolBarPixels(0, false), 0);
    EXPECT_EQ(ToolBarPixels(1, false), 24);
    EXPECT_EQ(ToolBarPixels(2, true), 32);
    EXPECT_EQ(ToolBarPixels(3, false), 48);
    EXPECT_EQ(ToolBarPixels(3, true), 0);
    EXPECT_EQ(ToolBarPixels(4, false), 0);
    // Base keys only on the pages where they act.
    EXPECT_EQ(BaseHotKeysOf(THotKeyPage::Probes), (std::vector<uint32_t>{kHotKeyCtrlDown, kHotKeyCtrlUp}));
    EXPECT_EQ(BaseHotKeysOf(THotKeyPage::Sensors).size(), 4u);
    EXPECT_TRUE(BaseHotKeysOf(THotKeyPage::Other).empty());
    // The graph page: its scrolling, list and element keys, once each, and
    // none of the sensor page's own (Ctrl+M page manager, Ctrl+A align).
    const std::vector<uint32_t> graph = BaseHotKeysOf(THotKeyPage::Graph);
    EXPECT_EQ(graph.size(), 22u);
    // The set drops duplicates, so equal sizes prove that no key is listed twice. The count of 22
    // alone would miss a doubled key that hides a lost one.
    EXPECT_EQ(std::set<uint32_t>(graph.begin(), graph.end()).size(), graph.size());
    // The high bits carry the modifier and the low ones the key: 0x4000 with 'M' is the Ctrl+M
    // named above. This is a sample of the 22 keys, not the whole list.
    for (uint32_t k : {0x4000u | 'N', 0x4000u | 'B', 0x4000u | 'E', 0x4000u | 'S', 0x4000u | 'I', 0x8000u | 0x26,
                       0x2000u | 0x24, 0x4000u | 0x20, kHotKeyCtrlDown})
        EXPECT_NE(std::find(graph.begin(), graph.end(), k), graph.end()) << std::hex << k;
    for (uint32_t k : {0x4000u | 'M', 0x4000u | 'A'})
        EXPECT_EQ(std::find(graph.begin(), graph.end(), k), graph.end()) << std::hex << k;
}

TEST(MultiRules, WindowActionsPerState) {
    QMainWindow w;
    TMainActions a;
    // The actions are made once and then keep their state, so each block below starts from what
    // the previous call left behind.
    a.Create(&w);
    EnableUnConnected(a);
    EXPECT_TRUE(a.Connect->isEnabled());
    EXPECT_TRUE(a.OptionsTarget->isEnabled());
    // Without a connection the recording actions disappear, while the graph actions checked here
    // only turn grey. The visibility read here is the action's own property, so it does not depend
    // on the window being shown.
    EXPECT_FALSE(a.RecRead->isVisible());
    EXPECT_FALSE(a.RecWrite->isVisible());
    EXPECT_FALSE(a.MenuRecord->menuAction()->isVisible());
    EXPECT_FALSE(a.GraphZoomAll->isEnabled());
    DisableAll(a);
    EXPECT_FALSE(a.Connect->isEnabled());
    EXPECT_FALSE(a.OptionsEnv->isEnabled());
    // This follows DisableAll on purpose: the call has to bring back the actions of the new status
    // by itself.
    EnableRecStatus(a, RecStatusActions(1, 0, false, false));
    EXPECT_EQ(a.RecErase->text(), "&Reset");
    // At status 5 without the admin the rules table gives both erase members as false, yet the
    // text still has to change. Otherwise "&Reset" would linger from the call before.
    EnableRecStatus(a, RecStatusActions(5, 1, false, false));
    EXPECT_EQ(a.RecErase->text(), LangText("&Löschen", "&Delete"));
    EXPECT_TRUE(a.RecPause->isVisible() && a.RecPause->isEnabled());
    EXPECT_TRUE(a.RecRead->isEnabled());

    // Graph actions: only with data; at most 16 elements; a logarithmic time
    // axis turns the whole-range and end actions off.
    EnableGraphActions(a, false, 3, false);
    EXPECT_FALSE(a.GraphEdit->isEnabled());
    // The limit is tested from both sides: at 16 elements nothing can be added but deleting works,
    // at 15 adding is possible again.
    EnableGraphActions(a, true, 16, false);
    EXPECT_FALSE(a.GraphNew->isEnabled());
    EXPECT_TRUE(a.GraphDelete->isEnabled());
    EnableGraphActions(a, true, 15, false);
    EXPECT_TRUE(a.GraphNew->isEnabled());
    // With data but no elements there is nothing to delete. Zooming in stays enabled on the
    // logarithmic axis, so only some of the zoom actions are tied to the axis type.
    EnableGraphActions(a, true, 0, true);
    EXPECT_FALSE(a.GraphDelete->isEnabled());
    EXPECT_TRUE(a.GraphLogX->isChecked());
    EXPECT_FALSE(a.GraphZoomAll->isEnabled());
    EXPECT_FALSE(a.GraphScrollEndX->isEnabled());
    EXPECT_TRUE(a.GraphZoomInX->isEnabled());

    // Tool bars: size 0 shows none; the size picks the variant, the position the side.
    w.show();
    // The window has to be shown first: a child of a hidden window reports isVisible() as false,
    // and the checks for no bars would then pass whatever this call did.
    SetToolBars(&w, a.MainBars, false, 0, 1, 1);
    for (QToolBar *tb : a.MainBars)
        EXPECT_FALSE(tb->isVisible()) << tb->objectName().toStdString();
    SetToolBars(&w, a.MainBars, false, 3, 2, 3);
    for (QToolBar *tb : a.MainBars) {
        // Comparing two truth values covers both directions: a 48-pixel bar must show and a bar of
        // any other size must not.
        EXPECT_EQ(tb->isVisible(), tb->iconSize().width() == 48) << tb->objectName().toStdString();
        // The hidden variants have to move to the new side as well, so the area is checked for
        // every bar.
        EXPECT_EQ(w.toolBarArea(tb), Qt::BottomToolBarArea);
    }
    // The graph page's bars lie in a box of the page: the size picks the
    // variant (there is no 48-pixel graph bar), the position the side; an
    // unknown position keeps the side.
    QWidget page;
    auto *box = new QBoxLayout(QBoxLayout::TopToBottom, &page);
    // PlaceToolBars gets only the bars, so it has to find the box through their parent; that is
    // why they become children of the page and items of its layout first. Reparenting also hides a
    // widget in Qt, so the call itself must show the right variant. From here on the page owns the
    // bars.
    for (QToolBar *tb : a.GraphBars + a.GraphListBars) {
        tb->setParent(&page);
        box->addWidget(tb);
    }
    page.show();
    // Both lists share one box. The second round therefore starts from BottomToTop, left by the
    // first, and shows that the direction is really set again.
    for (const QList<QToolBar *> &bars : {a.GraphBars, a.GraphListBars}) {
        PlaceToolBars(bars, false, 2, 1, 0);
        for (QToolBar *tb : bars) {
            EXPECT_EQ(tb->isVisible(), tb->iconSize().width() == 32) << tb->objectName().toStdString();
            EXPECT_EQ(tb->orientation(), Qt::Vertical);
        }
        EXPECT_EQ(box->direction(), QBoxLayout::LeftToRight);
        // Two things at once: size 3 finds no matching variant, so every bar is hidden, and
        // position 9 is unknown, so the box keeps the LeftToRight that the call before has set.
        PlaceToolBars(bars, false, 3, 2, 9);
        for (QToolBar *tb : bars)
            EXPECT_FALSE(tb->isVisible()) << tb->objectName().toStdString();
        EXPECT_EQ(box->direction(), QBoxLayout::LeftToRight);
        PlaceToolBars(bars, false, 1, 2, 3);
        for (QToolBar *tb : bars) {
            EXPECT_EQ(tb->isVisible(), tb->iconSize().width() == 24) << tb->objectName().toStdString();
            EXPECT_EQ(tb->orientation(), Qt::Horizontal);
        }
        EXPECT_EQ(box->direction(), QBoxLayout::BottomToTop);
    }
}

TEST(MultiRules, LoggerPageAndInputGrids) {
    // The second colour of a pair is the background: status 3 has yellow here, and the status
    // panel below is checked for the same yellow. Status 9 shows what a number outside the known
    // ones gives.
    const std::pair<int, std::pair<QColor, QColor>> colours[] = {{0, {Qt::gray, QColor(192, 192, 192)}},
                                                                 {1, {Qt::black, Qt::red}},
                                                                 {3, {Qt::black, Qt::yellow}},
                                                                 {4, {Qt::white, Qt::blue}},
                                                                 {5, {Qt::black, QColor(0, 255, 0)}},
                                                                 {7, {Qt::black, Qt::red}},
                                                                 {9, {Qt::black, Qt::black}}};
    for (const auto &[status, fb] : colours)
        EXPECT_EQ(StatusColours(status), fb) << status;

    TKVTarget_MDLV2 t;
    t.MAIN.iNumOfAI = 2;
    t.MAIN.iNumOfDI = 2;
    t.STATUS.iRecStatus = 3;
    t.TIME.First = 1000;
    t.TIME.Last = 2000;
    t.TIME.Next = 3000;
    t.READ.iNumOfRec = 17;
    t.READ.iNumOfCtrl = 1;
    t.READ.iActiveCtrl = 5; // outside the list: no control job is read
    t.READ.MaxCtrl = 16;
    TLoggerPage page;
    // GroupRecData can report itself visible only when the page is shown.
    page.show();
    page.ShowDeviceIdentity(t);
    EXPECT_EQ(page.LabelTabMainWinConID->text(), QString(16, QLatin1Char('0')));
    page.ShowRecordingStatus(t);
    page.ShowRecordingNames(t);
    page.ShowControlState(t);
    // The target is at status 3 here, so the panel takes the background colour from the table
    // above.
    EXPECT_EQ(page.PanelTabMDLStatus->palette().color(QPalette::Window), QColor(Qt::yellow));
    EXPECT_TRUE(page.GroupRecData->isVisible());
    EXPECT_FALSE(page.LabelTimeFirst->text().isEmpty());
    EXPECT_FALSE(page.LabelTimeLast->text().isEmpty());
    // The next time and the number of records are set in the target (3000 and 17), but at status 3
    // both fields stay blank. The count appears below, once the status is 5.
    EXPECT_TRUE(page.LabelTimeNext->text().isEmpty());
    EXPECT_TRUE(page.LabelTabMDLNumOfRec->text().isEmpty());
    EXPECT_TRUE(page.LabelTabMdlCtrlType->text().isEmpty());
    EXPECT_TRUE(page.Sub->isTabVisible(page.Sub->indexOf(page.TabRecCtrl)));
    t.STATUS.iRecStatus = 5;
    // Index 0 lies within the one control job, so its fields are now read; iOptions 1 makes it a
    // measurement interval.
    t.READ.iActiveCtrl = 0;
    t.READ.CTRL[0].iOptions = 1;
    t.READ.CTRL[0].DELTA = 60;
    page.ShowRecordingStatus(t);
    page.ShowControlState(t);
    EXPECT_EQ(page.LabelTabMDLNumOfRec->text(), "17");
    EXPECT_EQ(page.LabelTabMdlCtrlType->text(), LangText("Messintervall", "Measurement interval"));
    // Free places are MaxCtrl less the jobs in use: 16 - 1 = 15.
    EXPECT_EQ(page.LabelCtrlFree->text(), "15");
    t.STATUS.iRecStatus = 1;
    page.ShowControlState(t);
    EXPECT_FALSE(page.Sub->isTabVisible(page.Sub->indexOf(page.TabRecCtrl)));

    // Inputs: analog rows from 0, digital from 1; a missing value is "-";
    // no median without the logger's filter option.
    t.AI[0].Init(0, 224, 33, 65535, 0, 10000, 1, 0, 0, 4);
    t.AI[1].Init(0, 224, 33, 65535, 0, 10000, 1, 1, 0, 6);
    t.AI[0].READ.iMedian = 5;
    // 65520 marks a missing value. The second input gets 1000, so one grid shows both kinds of
    // row.
    t.AI[0].ValueDig = 65520;
    t.AI[1].ValueDig = 1000;
    t.DI[0].READ.sAliasON = "on";
    t.DI[0].READ.sAliasOFF = "off";
    t.DI[0].ValueDig = 1;
    QTableWidget ai, di;
    // Building comes first, as it lays out the rows and fills the fixed columns; updating then
    // puts the current values into the cells.
    BuildGridAI(ai, t);
    UpdateGridAI(ai, t);
    // Two inputs and a heading make three rows, so row 1 is AI[0] and row 2 is AI[1]. ASSERT is
    // needed because item() returns null for a cell that does not exist, and the checks below use
    // the pointer directly.
    ASSERT_EQ(ai.rowCount(), 3);
    ASSERT_EQ(ai.columnCount(), 15);
    EXPECT_EQ(ai.item(1, 0)->text(), "0");
    for (int c : {3, 9, 10})
        EXPECT_EQ(ai.item(1, c)->text(), "-") << c;
    EXPECT_EQ(ai.item(2, 10)->text(), "1000");
    EXPECT_EQ(ai.item(1, 14)->text(), "");
    t.STATUS.iOptions = 1;
    // The median column is filled by building, not by updating: after the option changes, a
    // rebuild alone is enough. The second input has no median set and shows as off.
    BuildGridAI(ai, t);
    EXPECT_EQ(ai.item(1, 14)->text(), "5");
    EXPECT_EQ(ai.item(2, 14)->text(), LangText("AUS", "OFF"));
    BuildGridDI(di, t);
    UpdateGridDI(di, t);
    EXPECT_EQ(di.item(1, 0)->text(), "1");
    EXPECT_EQ(di.item(1, 3)->text(), "on");
    // The second digital input was given no alias texts, so its state column stays empty.
    EXPECT_EQ(di.item(2, 3)->text(), "");
}

TEST(MultiRules, ProbeBatteryAndMissingValues) {
    struct Case {
        int type, battery, volt;
        QString text;
        QString background;
    };
    // Type 9 reports a raw value that is scaled first: 33 gives (33 - 26) / 74 = 9.46 percent.
    // Type 21 reports the percentage itself and its voltage in tenths, so 36 reads as 3.6V. The
    // warning limits differ as well: 9% is yellow for type 9, while 29% is already red for type
    // 21.
    const Case cases[] = {
        {9, 26, 0, TxtBatteryEmpty() + "[0%]", "red"},
        {9, 30, 0, TxtBatteryAlmostEmpty() + "[5%]", "red"},
        {9, 33, 0, TxtBatteryWeak() + "[9%]", "yellow"}, // 9.46 rounds to 9
        {9, 94, 0, "92%", ""},
        {21, 29, 36, "3.6V = 29%", "red"},
        {21, 90, 36, "3.6V = 90%", ""},
        {6, 90, 36, "", ""}, // an interface has no battery
    };
    for (const Case &c : cases) {
        TPbMDL p;
        p.iTypeID = uint8_t(c.type);
        p.Battery = c.battery;
        p.BatteryVolt = c.volt;
        const TBatteryState b = BatteryState(p);
        EXPECT_EQ(b.Text, c.text) << c.type << " " << c.battery;
        EXPECT_EQ(b.Background, c.background) << c.type << " " << c.battery;
    }
    TPbMDL green;
    green.iTypeID = 9;
    green.Battery = 100;
    // Green is a flag of its own, apart from the background colour name.
    EXPECT_TRUE(BatteryState(green).Green);

    // A missing value and a mode the sensor cannot give show "-", never a
    // number made from the missing-value marker.
    TPbMDL p;
    p.iTypeID = 21;
    p.NumOfSen = 1;
    p.SEN[0].Init(21, 16, 32, 65535, 0, 100000, 4, 0, 0, 4);
    p.SEN[0].READ.iUnitID = 36;
    p.SEN[0].READ.iPrec = 2;
    p.SEN[0].ValueDig = 65520;
    EXPECT_EQ(ProbeRowText(p, 0, 0), "-");
    EXPECT_EQ(ProbeRowText(p, 0, 2), "-"); // no datum
    // With a real value in place, the "-" expected for mode 4 can come only from the mode, not
    // from the marker.
    p.SEN[0].ValueDig = 30000;
    EXPECT_TRUE(ProbeRowText(p, 0, 0).endsWith(" m")) << ProbeRowText(p, 0, 0).toStdString();
    EXPECT_EQ(ProbeRowText(p, 0, 4), "-");
}

TEST(MultiRules, ReadPeriodInLocalTime) {
    // New data after the main file's last record, all data, or the period as
    // entered (even one that ends before it starts).
    EXPECT_EQ(ReadRangeOf(rcNewData, true, 500, 100, 900, 0, 0).From, 501u);
    // The arguments are the time of the main file's last record (500), the span of the logger's
    // data (100 to 900) and the entered period. New data start at 500 + 1, so the last stored
    // record is not read twice.
    EXPECT_EQ(ReadRangeOf(rcNewData, true, 500, 100, 900, 0, 0).To, 900u);
    // With the flag false the 500 is ignored and reading starts at the logger's first record, as
    // it does for all data.
    EXPECT_EQ(ReadRangeOf(rcNewData, false, 500, 100, 900, 0, 0).From, 100u);
    EXPECT_EQ(ReadRangeOf(rcAllData, true, 500, 100, 900, 0, 0).From, 100u);
    EXPECT_EQ(ReadRangeOf(rcPeriod, true, 500, 100, 900, 800, 300).From, 800u);
    EXPECT_EQ(ReadRangeOf(rcPeriod, true, 500, 100, 900, 800, 300).To, 300u);

    // A logger that keeps UTC: the pickers show local time and what is
    // entered goes back to the logger's UTC, in winter and in summer.
    qputenv("TZ", "Europe/Berlin");
    // The C library may keep using the old zone after the variable changes, so tzset() has to come
    // before the first conversion.
    tzset();
    for (uint32_t utc : {1009843200u /* January */, 1025481600u /* July */}) {
        const TDateTime local = DevTimeShown(utc, true);
        EXPECT_EQ(ShownToDevTime(local, true), utc);
        // A TDateTime counts days, so the difference times 86400 gives seconds. Fractions of a day
        // are not exact in binary, hence the rounding before the comparison.
        const int offset = int(std::lround((local - DevTimeToDateTime(utc)) * 86400));
        // Berlin is one hour ahead of UTC in January and two hours ahead in July. Using both shows
        // that the offset belongs to the date converted, not to today.
        EXPECT_EQ(offset, utc == 1009843200u ? 3600 : 7200);
        EXPECT_EQ(ShownToDevTime(DevTimeShown(utc, false), false), utc); // a local logger: unchanged
    }
    // Later tests in this process must not run in Berlin time. The checks above are EXPECT, which
    // carries on after a failure; an ASSERT in the loop could leave the test before this point.
    qunsetenv("TZ");
    tzset();
}

TEST(MultiRules, TailOfTheTrace) {
    limnoro::test::IsolatedHome home;
    const QString p = home.path("t.trc");
    QByteArray many;
    for (int i = 1; i <= 25; ++i)
        many += "line " + QByteArray::number(i) + "\r\n";
    struct Case {
        QByteArray content;
        int lines;
        QString expected;
    };
    const Case cases[] = {
        {"a\r\nb\r\nc\r\n", 10, "a\r\nb\r\nc\r\n"}, // fewer lines: whole
        {many, 10, QString::fromLatin1(many.mid(many.indexOf("line 16")))},
        {"x\ny\nz", 2, "y\nz"}, // a last line without its end counts
        {"", 10, ""},
        {"\xe4\xf6\xfc\n", 1, QStringLiteral("äöü\n")}, // Windows-1252
    };
    for (const Case &c : cases) {
        // Each case overwrites the same file, so Tail has to read it afresh on every call.
        WriteFile(p, c.content);
        EXPECT_EQ(Tail(p, c.lines), c.expected) << c.content.toStdString();
    }
    // A long last stretch without line feeds over several blocks.
    WriteFile(p, "head\n" + QByteArray(10000, 'x') + "\n");
    // The final line feed closes the last line and does not open an empty one. One line therefore
    // means all 10000 characters with their line feed, and nothing of "head".
    EXPECT_EQ(Tail(p, 1), QString(10000, QLatin1Char('x')) + "\n");
    // A missing file gives an empty text and no error. Qt compares a null and an empty string as
    // equal, so this check does not tell the two apart.
    EXPECT_EQ(Tail(home.path("missing.trc"), 10), QString());
}

TEST(MultiRules, AdminWindowBarAndMissingTrace) {
    limnoro::test::IsolatedHome home;
    TAdminForm a;
    a.mTraceFilename = home.path("none.trc");
    // The file name has to be set before this: showing the window already fills the memo.
    a.show();
    EXPECT_EQ(a.MemoTrace->toPlainText(), "File " + a.mTraceFilename + " not found");
    // The timer runs even without a file, so a trace that is created later gets picked up.
    EXPECT_TRUE(a.TimUpdate.isActive());
    a.AdminBarWriteCmd(5);
    a.AdminBarWriteTimeout(4000);
    a.AdminBarWriteError(2);
    a.AdminBarWriteAction("KVQuery");
    EXPECT_EQ(a.PanelText(0), "KVQuery");
    EXPECT_EQ(a.PanelText(1), "CMD = 0x05");
    EXPECT_EQ(a.PanelText(2), "TMO = 4000");
    EXPECT_EQ(a.PanelText(3), "ERR = 2");
    EXPECT_EQ(a.PanelText(4), "");
    // A timer tick without the file changes nothing; with it the tail shows.
    a.UpdateTrace();
    EXPECT_TRUE(a.MemoTrace->toPlainText().endsWith("not found"));
    WriteFile(a.mTraceFilename, "one\r\ntwo\r\n");
    a.UpdateTrace();
    // The file has "\r\n", but the text widget hands its lines back with "\n" alone.
    EXPECT_EQ(a.MemoTrace->toPlainText(), "one\ntwo\n");
    // A hidden bar is not written.
    a.AdminBar->hide();
    // Panel 1 keeps the 0x05 written while the bar was still visible.
    a.AdminBarWriteCmd(0xAB);
    EXPECT_EQ(a.PanelText(1), "CMD = 0x05");
}

TEST(MultiRules, GraphListFileRoundTrip) {
    limnoro::test::IsolatedHome home;
    const QString p = home.path("GM123005.JSON");
    std::vector<TKVGraphElemMDL> list;
    // The first element has a sub-index and a mode of its own, the others have -1 and 0, so
    // negative and zero values make the round trip too.
    for (int i = 0; i < 3; ++i) {
        TKVGraphElemMDL e;
        e.iGroup = i == 0 ? 4 : i;
        e.iGroupIdx = i;
        e.iGroupSubIdx = i == 0 ? 1 : -1;
        e.iModeID = i == 0 ? 2 : 0;
        e.iUnitID = 36;
        e.iColor = 0x00C0C0C0 + i;
        e.iLineID = i;
        // The dot numbers are 1, 2 and 3. The damage done further down looks for dot 2 and so hits
        // the middle element only.
        e.iDotID = i + 1;
        e.iOptions = 3;
        list.push_back(e);
    }
    SaveGrpToXml(p, list);
    QFile f(p);
    ASSERT_TRUE(f.open(QIODevice::ReadOnly));
    const QByteArray text = f.readAll();
    f.close();
    // The content is XML although the file name ends in JSON.
    EXPECT_TRUE(text.contains("<GRAPHIC Num=\"3\">")) << text.toStdString();
    EXPECT_TRUE(text.contains("<ELEMENT Index=\"2\">"));
    // The children in their order.
    const QByteArray order[] = {"<Group>",  "<GroupIdx>", "<GroupSubIdx>", "<Options>", "<UnitID>",
                                "<ModeID>", "<DotID>",    "<LineID>",      "<Color>"};
    qsizetype at = 0;
    for (const QByteArray &o : order) {
        // Each search starts where the previous tag was found, so a tag out of order is either not
        // found (-1) or fails the comparison. The closing bracket in "<Group>" keeps it from
        // matching "<GroupIdx>".
        const qsizetype n = text.indexOf(o, at);
        EXPECT_GT(n, at) << o.toStdString();
        at = n;
    }
    std::vector<TKVGraphElemMDL> back;
    ASSERT_TRUE(LoadGrpFromXml(p, back));
    EXPECT_EQ(back, list);

    // An element with a damaged value is dropped; a file that cannot be read
    // gives nothing and a reason.
    QString damaged = QString::fromLatin1(text);
    damaged.replace(QRegularExpression(QStringLiteral("(<DotID>\\s*)2(\\s*</DotID>)")), QStringLiteral("\\1 2x\\2"));
    // This proves that the pattern matched. Without it, an untouched file would be loaded and the
    // size check below would fail for a misleading reason.
    ASSERT_NE(damaged, QString::fromLatin1(text));
    WriteFile(p, damaged.toLatin1());
    // The load still succeeds with one bad element. The list holds three elements from the load
    // before, so the size of 2 also shows that loading replaces the content and does not append.
    ASSERT_TRUE(LoadGrpFromXml(p, back));
    ASSERT_EQ(back.size(), 2u);
    // The middle element is gone, so the last one moves up from index 2 to 1.
    EXPECT_EQ(back[1], list[2]);
    QString why;
    // A failed load also empties the list: the two elements from before must not survive it.
    EXPECT_FALSE(LoadGrpFromXml(home.path("missing.JSON"), back, &why));
    EXPECT_TRUE(back.empty());
    EXPECT_FALSE(why.isEmpty());
}

TEST(MultiRules, TableTimeColumnsAndChannelColumns) {
    struct Case {
        TTableOptions opt;
        bool admin;
        std::vector<int32_t> what;
    };
    TTableOptions all;
    all.InsIndex = all.InsTimeDiff = all.InsTimeOffs = true;
    // Rows list the columns from left to right. The seconds column appears for the admin only and
    // sits right after the row number, moving all later columns by one.
    const Case cases[] = {
        {TTableOptions(), false, {kColDateMDL, kColTimeMDL}}, // the defaults
        {all, false, {kColRowMDL, kColDateMDL, kColTimeMDL, kColSincePrevMDL, kColSinceFirstMDL}},
        {all, true, {kColRowMDL, kColSecondsMDL, kColDateMDL, kColTimeMDL, kColSincePrevMDL, kColSinceFirstMDL}},
    };
    for (const Case &c : cases) {
        TKVPad_MDLV2 pad;
        c.opt.OptionsToPad(c.admin, pad);
        // The loop indexes the expected list by NumOfItem, so a wrong count has to stop the test
        // here.
        ASSERT_EQ(pad.NumOfItem, int(c.what.size()));
        for (int i = 0; i < pad.NumOfItem; ++i) {
            EXPECT_EQ(pad.Items[size_t(i)].What, c.what[size_t(i)]);
            EXPECT_EQ(pad.Items[size_t(i)].Alignment, saLeft);
        }
    }
    // Time units and decimals of the two time columns by default.
    TKVPad_MDLV2 pad;
    // Without the admin's seconds column, the two time differences are items 3 and 4.
    all.OptionsToPad(false, pad);
    EXPECT_EQ(pad.Items[3].UnitID, 245);
    EXPECT_EQ(pad.Items[3].Prec, 0);
    EXPECT_EQ(pad.Items[4].UnitID, 246);
    EXPECT_EQ(pad.Items[4].Prec, 2);

    // Channels: probe sensors, analog inputs, digital inputs, then the spares;
    // the record index follows the record (digital inputs first).
    TKVTarget_MDLV2 t;
    t.MAIN.iNumOfAI = 2;
    t.MAIN.iNumOfDI = 2;
    t.MAIN.iNumOfPB = 2;
    t.PB[1].NumOfSen = 2;
    // Bit n of a mask selects channel n: 0b10 takes the second analog input and the second probe,
    // 0b11 both digital inputs.
    t.READ.iMaskAI = 0b10;
    t.READ.iMaskDI = 0b11;
    t.READ.iMaskPB = 0b10;
    t.AssignValueOfsToSen();
    const TKVPad_MDLV2 cols = TablePad(t, TTableOptions(), false);
    struct Col {
        int group, idx, sub, recIdx;
    };
    // Columns and record run in different orders. The record holds the digital inputs at 0 and 1,
    // the analog input at 2 and the two probe sensors at 3 and 4, while the table begins with the
    // probe.
    const Col expect[] = {{4, 1, 0, 3}, {4, 1, 1, 4}, {1, 1, 0, 2}, {2, 0, 0, 0}, {2, 1, 0, 1}};
    // Two default time columns, five channels and two spares. The channels therefore start at item
    // 2 and the spares at item 7.
    ASSERT_EQ(cols.NumOfItem, 2 + 5 + 2);
    for (int i = 0; i < 5; ++i) {
        const TKVPadItemMDL &c = cols.Items[size_t(2 + i)];
        SCOPED_TRACE(i);
        EXPECT_EQ(c.What, kColValueMDL);
        EXPECT_EQ(c.Group, expect[i].group);
        EXPECT_EQ(c.GroupIdx, expect[i].idx);
        EXPECT_EQ(c.GroupSubIdx, expect[i].sub);
        EXPECT_EQ(c.RecIdx, expect[i].recIdx);
    }
    EXPECT_EQ(cols.Items[7].What, kColSpareMDL);
    EXPECT_EQ(cols.Items[8].What, kColSpareWideMDL);
}

TEST(MultiRules, OptionsRecordDefaultsAndRegistry) {
    // This must exist before the first registry access, because the defaults are expected only
    // while nothing is stored.
    limnoro::test::IsolatedHome home;
    const QString key = QString::fromLatin1(kRegKeyMulti), setup = QString::fromLatin1(kRegKeySetup);
    TOptionsEnv o;
    o.LoadFromRegistry(kvplatform::HKEY_CURRENT_USER, key, setup); // nothing stored: the defaults
    EXPECT_EQ(o.sTargetIP, "127.0.0.0");
    EXPECT_EQ(o.iTargetPort, 4040);
    EXPECT_TRUE(o.bAutoRead);
    EXPECT_EQ(o.iXLPktsize, 4096);
    EXPECT_EQ(o.sUserID, "##");
    o.sTargetIP = "192.168.0.10";
    o.iTargetPort = 5050;
    o.bUseXL = true;
    o.PBModesHPC = {1, 2, 3, 4};
    o.sUserID = "ZZ"; // the hub's: never written here
    o.SaveToRegistry(kvplatform::HKEY_CURRENT_USER, key, setup);
    {
        // The block ends the registry object before the next load reads the same key.
        kvplatform::TKVRegistry reg(kvplatform::HKEY_CURRENT_USER, kvplatform::KEY_ALL_ACCESS);
        ASSERT_TRUE(reg.OpenKey(setup, true));
        reg.WriteString("UserID", "AB");
    }
    TOptionsEnv back;
    back.LoadFromRegistry(kvplatform::HKEY_CURRENT_USER, key, setup);
    EXPECT_EQ(back.sTargetIP, "192.168.0.10");
    EXPECT_EQ(back.iTargetPort, 5050);
    EXPECT_TRUE(back.bUseXL);
    EXPECT_EQ(back.PBModesHPC, o.PBModesHPC);
    // The user ID is read from the setup key, where the test has just put it, while the user name
    // was never stored and keeps its default.
    EXPECT_EQ(back.sUserID, "AB");
    EXPECT_EQ(back.sUserName, "--");
}

TEST(MultiRules, TargetAndPacketSizeChecks) {
    struct Case {
        std::array<QString, 4> ip;
        QString port, serial;
        QStringList messages;
    };
    const std::array<QString, 4> good{"192", "168", "0", "10"};
    // The rows mark the limits: ports 1 to 65535, serial numbers 0 to 4095, address parts up to
    // 255 and none of them empty. A bad address suppresses the port message but not the one for
    // the serial number.
    const Case cases[] = {
        {good, "4040", "0", {}},
        {good, "65535", "4095", {}},
        {good, "0", "0", {TxtInvalidPort()}},
        {good, "65536", "0", {TxtInvalidPort()}},
        {{"256", "0", "0", "1"}, "0", "0", {TxtInvalidIP()}}, // the port is not looked at
        {{"1", "", "0", "1"}, "4040", "4096", {TxtInvalidIP(), TxtInvalidSerial()}},
        {good, "4040", "", {TxtInvalidSerial()}},
    };
    for (const Case &c : cases)
        EXPECT_EQ(CheckTargetInput(c.ip, c.port, c.serial), c.messages)
            << c.ip[0].toStdString() << " " << c.port.toStdString();
    EXPECT_TRUE(TxtInvalidPort().contains(" \r\n"));

    // The limits themselves are valid: 128 and 65535 pass, one below or one above does not.
    for (int size : {127, 65536, -1})
        EXPECT_FALSE(PacketSizeValid(size)) << size;
    for (int size : {128, 4096, 65535})
        EXPECT_TRUE(PacketSizeValid(size)) << size;
}

TEST(MultiRules, TargetDialogKeepsRefusedEntriesOpen) {
    TOptionsTargetDlgForm d;
    QStringList shown;
    // Messages are collected in a list, so the test can compare both their texts and their number.
    d.OnError = [&](const QString &t) { shown << t; };
    TOptionsEnv o;
    o.sTargetIP = "10.1.2.3";
    o.iTargetPort = 4040;
    o.iTargetID = 77;
    o.iTargetType = 58;
    d.SetData(o);
    EXPECT_EQ(d.EditIP[3]->text(), "3");
    d.EditPort->setText("0");
    d.show();
    // done() checks the entries before it closes. The dialog was shown first so that isVisible()
    // can tell a refusal from a close.
    d.done(QDialog::Accepted);
    EXPECT_TRUE(d.isVisible());
    EXPECT_EQ(shown, QStringList{TxtInvalidPort()});
    d.EditPort->setText("65535");
    d.done(QDialog::Accepted);
    EXPECT_FALSE(d.isVisible());
    TOptionsEnv back;
    // The entries can still be read after the dialog has closed. The target starts with defaults,
    // so all four values must come from the dialog.
    d.GetData(back);
    EXPECT_EQ(back.sTargetIP, "10.1.2.3");
    EXPECT_EQ(back.iTargetPort, 65535);
    EXPECT_EQ(back.iTargetID, 77);
    EXPECT_EQ(back.iTargetType, 58);

    // A stored address that is not one: empty fields, refused until entered.
    o.sTargetIP = "logger.local";
    // This also puts the valid port 4040 back, so the address is the only thing left to refuse.
    d.SetData(o);
    EXPECT_TRUE(d.EditIP[0]->text().isEmpty());
    // The list still holds the port message from the first refusal.
    shown.clear();
    d.show();
    d.done(QDialog::Accepted);
    EXPECT_EQ(shown, QStringList{TxtInvalidIP()});
}

} // namespace
