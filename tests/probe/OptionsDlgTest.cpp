// The display and table options dialogs of the probe program: defaults,
// the registry values they keep, and the table columns they lead with.

#include "base/KVMessageBox.h"
#include "base/KVPad.h"
#include "device/KVOutputSet.h"
#include "platform/KVRegistry.h"
#include "programs/probe/OptionsEnv.h"
#include "programs/probe/OptionsTabDlg.h"
#include "programs/probe/OptionsValDlg.h"
#include "tests/common/TestEnv.h"
#include "views/KVGrid.h"

#include <QApplication>
#include <QCheckBox>
#include <QComboBox>
#include <QSpinBox>
#include <gtest/gtest.h>

using namespace Probe;
using namespace kvplatform;

namespace {

// Adds to what the probe key already holds: values not named in the list stay as earlier calls or
// dialogs left them. A failed open ends only this helper, not the test that called it, because
// ASSERT_TRUE returns from the current function.
void WriteProbeInts(std::initializer_list<std::pair<const char *, int>> values) {
    TKVRegistry reg(HKEY_CURRENT_USER, KEY_ALL_ACCESS);
    ASSERT_TRUE(reg.OpenKey(QString::fromLatin1(kProbeKey), true));
    for (const auto &[name, v] : values)
        reg.WriteInteger(QString::fromLatin1(name), v);
}

// A missing key and a missing value both read as -1, so a check against 0 also proves that the
// value was really written. A stored -1 could not be told apart from a missing one.
int ReadProbeInt(const char *name) {
    TKVRegistry reg(HKEY_CURRENT_USER, KEY_READ);
    if (!reg.OpenKeyReadOnly(QString::fromLatin1(kProbeKey)) || !reg.ValueExists(QString::fromLatin1(name)))
        return -1;
    return reg.ReadInteger(QString::fromLatin1(name));
}

struct Column {
    uint8_t what, unit, prec;
};

// Copies the compared fields out because the pad list owns its items and frees them on return. The
// checks in the loop are EXPECT, as ASSERT cannot be used in a function that returns a value.
std::vector<Column> Columns(const TOptionsTabDlgForm &aDlg, bool aAdmin) {
    std::vector<std::unique_ptr<TKVPadListItem>> pad;
    aDlg.OptionsToPad(aAdmin, pad);
    std::vector<Column> out;
    for (const auto &p : pad) {
        EXPECT_EQ(p->iSenChn, -1);
        EXPECT_EQ(p->iRecChn, -1);
        out.push_back({p->iWhat, p->OUTPUT->iUnitID, p->OUTPUT->iPrec});
    }
    return out;
}

// Lets two vectors of Column be compared with ==, which also needs equal length and order, so an
// extra or misplaced column fails the test.
bool operator==(const Column &a, const Column &b) { return a.what == b.what && a.unit == b.unit && a.prec == b.prec; }

} // namespace

TEST(ProbeOptionsValDlg, ShowsDefaultsAndStoresTheChosenUnitAndDecimals) {
    limnoro::test::IsolatedHome home;
    {
        TOptionsValDlgForm dlg;
        dlg.show();
        QApplication::processEvents();
        EXPECT_EQ(dlg.UnitBoxPrs->currentText(), QStringLiteral("m"));
        EXPECT_EQ(dlg.EditPrsComma->value(), 2);
        EXPECT_EQ(dlg.UnitBoxCnd->currentText(), QStringLiteral("uS/cm"));
        EXPECT_EQ(dlg.EditCndComma->value(), 0);
        EXPECT_EQ(dlg.UnitBoxTmp->currentText(), QStringLiteral("C"));
        EXPECT_EQ(dlg.UnitboxAmp->currentText(), QStringLiteral("mA"));
        EXPECT_EQ(dlg.UnitboxVlt->currentText(), QStringLiteral("V"));

        const int cm = dlg.UnitBoxPrs->findText(QStringLiteral("cm"));
        // findText gives -1 for a missing entry, and setting that index would clear the selection,
        // so the test stops here instead.
        ASSERT_GE(cm, 0);
        dlg.UnitBoxPrs->setCurrentIndex(cm);
        dlg.EditTmpComma->setValue(3);
        // OK is what carries the control values into the fields and the registry; the test calls
        // no separate save.
        dlg.done(mrOk);
        // The field holds a unit number, not the list position: cm is 34, and the default m is 36.
        EXPECT_EQ(dlg.UnitPrs, 34);
        EXPECT_EQ(dlg.CommaTmp, 3);
    }
    EXPECT_EQ(ReadProbeInt("ViewUnitPrs"), 34);
    EXPECT_EQ(ReadProbeInt("ViewCommaTmp"), 3);
    // The conductivity unit was never touched, yet it is stored: OK writes unchanged values too.
    EXPECT_EQ(ReadProbeInt("ViewUnitCnd"), 67);

    // A new run reads them back; cancel changes nothing.
    TOptionsValDlgForm again;
    again.LoadFromRegistry();
    EXPECT_EQ(again.UnitPrs, 34);
    EXPECT_EQ(again.CommaTmp, 3);
    again.show();
    QApplication::processEvents();
    EXPECT_EQ(again.UnitBoxPrs->currentText(), QStringLiteral("cm"));
    again.UnitBoxPrs->setCurrentIndex(0);
    again.done(mrCancel);
    EXPECT_EQ(again.UnitPrs, 34);
    EXPECT_EQ(ReadProbeInt("ViewUnitPrs"), 34);
}

TEST(ProbeOptionsValDlg, DamagedUnitKeepsTheDefaultAndDecimalsFollowTheSensor) {
    limnoro::test::IsolatedHome home;
    // 51 is a temperature unit: as a level unit it would select nothing.
    WriteProbeInts({{"ViewUnitPrs", 51}, {"ViewCommaPrs", 4}, {"ViewUnitRdx", 147}, {"ViewCommaAmp", 1}});
    TOptionsValDlgForm dlg;
    dlg.LoadFromRegistry();
    // Each value is judged alone: 51 is refused and the default 36 stays, while the 4 decimals
    // stored beside it are taken.
    EXPECT_EQ(dlg.UnitPrs, 36);
    EXPECT_EQ(dlg.CommaPrs, 4);
    EXPECT_EQ(dlg.UnitRdx, 147);

    // Sensors 16, 17 and 32 give 4, the stored ViewCommaPrs, where the default would be 2.
    // Likewise 224 and 225 give 1, as stored in ViewCommaAmp.
    const struct {
        int sensor, decimals;
    } cases[] = {{16, 4}, {17, 4},  {32, 4},  {48, 2},  {64, 0}, {80, 2},
                 {96, 0}, {224, 1}, {225, 1}, {232, 2}, {0, 0},  {240, 0}};
    for (const auto &c : cases) {
        SCOPED_TRACE(c.sensor);
        EXPECT_EQ(dlg.DecimalsOfSensorID(c.sensor), c.decimals);
    }
}

TEST(ProbeOptionsTabDlg, LeadingColumnsFollowTheOptions) {
    limnoro::test::IsolatedHome home;
    {
        TOptionsTabDlgForm dlg;
        // The inner parentheses are needed: without them the macro would split its argument at the
        // commas inside the braces.
        EXPECT_TRUE((Columns(dlg, false) == std::vector<Column>{{kColDate, 0, 0}, {kColTime, 0, 0}}));
    }
    WriteProbeInts({{"TableDTAInsDate", 0},
                    {"TableDTAInsTimeOffs", 1},
                    {"TableDTAUnitOfTimeOffs", 2},
                    {"TableDTADigitsOfTimeOffs", 3}});
    TOptionsTabDlgForm dlg;
    dlg.LoadFromRegistry();
    // Time was not written, so it keeps its default and stays. The 3 digits reach the column as
    // they are, but its unit is 247, not the stored list position 2.
    EXPECT_TRUE((Columns(dlg, false) == std::vector<Column>{{kColTime, 0, 0}, {kColSinceFirst, 247, 3}}));
    // The same options with the admin flag set gain the seconds column in front.
    EXPECT_TRUE(
        (Columns(dlg, true) == std::vector<Column>{{kColSeconds, 0, 0}, {kColTime, 0, 0}, {kColSinceFirst, 247, 3}}));

    // Everything on: the order is index, seconds, date, time, offset, difference.
    WriteProbeInts({{"TableDTAInsIndex", 1},
                    {"TableDTAInsDate", 1},
                    {"TableDTAInsTimeDiff", 1},
                    {"TableDTAUnitOfTimeDiff", 3},
                    {"TableDTADigitsOfTimeDiff", 1}});
    // Resets the fields before the second load. The offset column still appears with 3 digits
    // because its values from the first write remain in the registry.
    dlg.SetDefaults();
    dlg.LoadFromRegistry();
    EXPECT_EQ(dlg.UnitTimeDiff->currentIndex(), 3);
    EXPECT_TRUE((Columns(dlg, true) == std::vector<Column>{{kColRow, 0, 0},
                                                           {kColSeconds, 0, 0},
                                                           {kColDate, 0, 0},
                                                           {kColTime, 0, 0},
                                                           {kColSinceFirst, 247, 3},
                                                           {kColSincePrev, 248, 1}}));
}

TEST(ProbeOptionsTabDlg, ShowLoadsOkSavesAllValuesCancelKeepsThem) {
    limnoro::test::IsolatedHome home;
    WriteProbeInts({{"TableDTAUnitOfTimeOffs", 9}}); // no such list position
    TOptionsTabDlgForm dlg;
    dlg.InsDate->setChecked(false); // a show starts from the defaults
    dlg.show();
    QApplication::processEvents();
    EXPECT_TRUE(dlg.InsDate->isChecked());
    // The stored 9 is not taken over: the list stays at position 1, and OK below then replaces the
    // 9 with 1.
    EXPECT_EQ(dlg.UnitTimeOffs->currentIndex(), 1);
    dlg.InsIndex->setChecked(true);
    dlg.DigitsTimeOffs->setValue(4);
    dlg.done(mrOk);
    const struct {
        const char *name;
        int value;
    } stored[] = {{"TableDTAInsIndex", 1},       {"TableDTAInsDate", 1},          {"TableDTAInsTime", 1},
                  {"TableDTAInsTimeDiff", 0},    {"TableDTAInsTimeOffs", 0},      {"TableDTAUnitOfTimeDiff", 0},
                  {"TableDTAUnitOfTimeOffs", 1}, {"TableDTADigitsOfTimeDiff", 0}, {"TableDTADigitsOfTimeOffs", 4}};
    for (const auto &s : stored) {
        SCOPED_TRACE(s.name);
        EXPECT_EQ(ReadProbeInt(s.name), s.value);
    }
    dlg.show();
    QApplication::processEvents();
    dlg.InsTime->setChecked(false);
    dlg.done(mrCancel);
    // The cleared box was dropped by cancel, so the 1 saved by the earlier OK still stands.
    EXPECT_EQ(ReadProbeInt("TableDTAInsTime"), 1);
}
