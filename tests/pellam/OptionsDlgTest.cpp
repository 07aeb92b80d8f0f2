// The value display and table options of the Pellam program: defaults,
// stored values, and the table columns they stand for.

#include "base/KVPad.h"
#include "device/KVOutputSet.h"
#include "platform/KVRegistry.h"
#include "programs/pellam/OptionsEnv.h"
#include "programs/pellam/OptionsTabDlg.h"
#include "programs/pellam/OptionsValDlg.h"
#include "tests/common/TestEnv.h"
#include "views/KVGrid.h"

#include <QCheckBox>
#include <QComboBox>
#include <QSpinBox>
#include <gtest/gtest.h>

using namespace Pellam;

namespace {
std::vector<int> Kinds(const TOptionsTabDlgForm &d, bool admin) {
    std::vector<std::unique_ptr<TKVPadListItem>> pad;
    d.OptionsToPad(admin, pad);
    std::vector<int> v;
    for (const auto &p : pad)
        v.push_back(p->iWhat);
    return v;
}
} // namespace

TEST(PellamTableOptions, ColumnsFollowTheChoiceInTableOrder) {
    limnoro::test::IsolatedHome home;
    TOptionsTabDlgForm d;
    d.FormShow();
    // No stored values: date and time only.
    EXPECT_EQ(Kinds(d, false), (std::vector<int>{kColDate, kColTime}));
    // Administrator mode adds the raw device time even with every box cleared.
    for (QCheckBox *c : {d.InsIndex, d.InsDate, d.InsTime, d.InsTimeDiff, d.InsTimeOffs})
        c->setChecked(false);
    EXPECT_EQ(Kinds(d, true), (std::vector<int>{kColSeconds}));
    // Both time distances: since the first before since the previous.
    for (QCheckBox *c : {d.InsIndex, d.InsDate, d.InsTime, d.InsTimeDiff, d.InsTimeOffs})
        c->setChecked(true);
    d.UnitTimeOffs->setCurrentIndex(2);
    d.DigitsTimeOffs->setValue(3);
    EXPECT_EQ(Kinds(d, true),
              (std::vector<int>{kColRow, kColSeconds, kColDate, kColTime, kColSinceFirst, kColSincePrev}));
    std::vector<std::unique_ptr<TKVPadListItem>> pad;
    d.OptionsToPad(false, pad);
    ASSERT_EQ(pad.size(), 5u);
    EXPECT_EQ(pad[1]->sFormat, "dd.mm.yyyy");
    EXPECT_EQ(pad[2]->sFormat, "hh:nn:ss");
    EXPECT_EQ(pad[3]->OUTPUT->iUnitID, 247); // hours
    EXPECT_EQ(pad[3]->OUTPUT->iPrec, 3);
    EXPECT_EQ(pad[4]->OUTPUT->iUnitID, 245); // seconds

    // Stored on OK and read back by the next opening; a stored unit index
    // outside the list keeps the default.
    d.SaveToRegistry();
    {
        kvplatform::TKVRegistry reg(kvplatform::HKEY_CURRENT_USER, kvplatform::KEY_ALL_ACCESS);
        ASSERT_TRUE(reg.OpenKey(kPellamKey, false));
        EXPECT_TRUE(reg.ReadBool("TableDTAInsIndex"));
        reg.WriteInteger("TableDTAUnitOfTimeDiff", 9);
    }
    TOptionsTabDlgForm back;
    back.FormShow();
    EXPECT_TRUE(back.InsIndex->isChecked());
    EXPECT_EQ(back.UnitTimeOffs->currentIndex(), 2);
    EXPECT_EQ(back.UnitTimeDiff->currentIndex(), 0);
}

TEST(PellamValueOptions, DefaultsStoredValuesAndAnOutOfRangeUnit) {
    limnoro::test::IsolatedHome home;
    TOptionsValDlgForm d;
    d.FormShow();
    EXPECT_EQ(d.UnitPrs, 36);
    EXPECT_EQ(d.UnitTmp, 51);
    EXPECT_EQ(d.CommaPrs, 2);
    EXPECT_EQ(d.CommaTmp, 2);
    EXPECT_GT(d.UnitBoxPrs->count(), 0);
    EXPECT_EQ(d.EditPrsComma->value(), 2);
    // The controls' choice is stored and comes back.
    d.UnitBoxTmp->setCurrentIndex(1);
    d.EditPrsComma->setValue(4);
    d.Accept();
    const int unitTmp = d.UnitTmp;
    TOptionsValDlgForm back;
    back.FormShow();
    EXPECT_EQ(back.CommaPrs, 4);
    EXPECT_EQ(back.UnitTmp, unitTmp);
    EXPECT_EQ(back.UnitBoxTmp->currentIndex(), 1);
    // A level unit outside the level units selects the first entry.
    {
        kvplatform::TKVRegistry reg(kvplatform::HKEY_CURRENT_USER, kvplatform::KEY_ALL_ACCESS);
        ASSERT_TRUE(reg.OpenKey(kPellamKey, false));
        reg.WriteInteger("ViewUnitPrs", 51);
    }
    back.FormShow();
    EXPECT_EQ(back.UnitBoxPrs->currentIndex(), 0);
}
