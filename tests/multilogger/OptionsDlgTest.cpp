// The table and value-default option dialogs: what an empty registry gives,
// what OK stores under the program's key and reads back, and that a wrong
// typed value keeps its default.

#include "base/KVMessageBox.h"
#include "platform/KVRegistry.h"
#include "programs/multilogger/OptionsEnv.h"
#include "programs/multilogger/OptionsInputDlg.h"
#include "programs/multilogger/OptionsTabDlg.h"
#include "programs/multilogger/OptionsValDlg.h"
#include "tests/common/TestEnv.h"

#include <QCheckBox>
#include <QComboBox>
#include <QLineEdit>
#include <QSpinBox>

#include <gtest/gtest.h>

using namespace kvplatform;
using namespace MultiV2;

namespace {

const QString kKey = QString::fromLatin1(kRegKeyMulti);

TEST(MultiOptionsDlg, TableOptionsFromAnEmptyRegistryAndBackAfterOK) {
    limnoro::test::IsolatedHome home;
    TOptionsTabDlgForm dlg;
    dlg.FormShow();
    // Nothing stored: date and time, interval in seconds with 0 decimals,
    // time since first in minutes with 2.
    EXPECT_FALSE(dlg.CheckIndex->isChecked());
    EXPECT_TRUE(dlg.CheckDate->isChecked());
    EXPECT_TRUE(dlg.CheckTime->isChecked());
    EXPECT_FALSE(dlg.CheckTimeDiff->isChecked());
    EXPECT_EQ(dlg.BoxUnitTimeDiff->currentIndex(), 0);
    EXPECT_EQ(dlg.SpinDigitsTimeDiff->value(), 0);
    EXPECT_EQ(dlg.BoxUnitTimeOffs->currentIndex(), 1);
    EXPECT_EQ(dlg.SpinDigitsTimeOffs->value(), 2);
    EXPECT_EQ(dlg.BoxUnitTimeDiff->count(), 4);

    dlg.CheckIndex->setChecked(true);
    dlg.CheckDate->setChecked(false);
    dlg.CheckTimeDiff->setChecked(true);
    dlg.BoxUnitTimeDiff->setCurrentIndex(3);
    dlg.SpinDigitsTimeOffs->setValue(5);
    dlg.done(mrOk);

    TTableOptions back;
    back.LoadFromRegistry(HKEY_CURRENT_USER, kKey);
    EXPECT_TRUE(back.InsIndex);
    EXPECT_FALSE(back.InsDate);
    EXPECT_TRUE(back.InsTimeDiff);
    EXPECT_EQ(back.UnitOfTimeDiff, 3);
    EXPECT_EQ(back.DigitsOfTimeOffs, 5);
    // The next showing starts from what was stored.
    TOptionsTabDlgForm again;
    again.FormShow();
    EXPECT_TRUE(again.CheckIndex->isChecked());
    EXPECT_EQ(again.BoxUnitTimeDiff->currentIndex(), 3);

    // Cancel stores nothing.
    again.CheckIndex->setChecked(false);
    again.done(mrCancel);
    back.LoadFromRegistry(HKEY_CURRENT_USER, kKey);
    EXPECT_TRUE(back.InsIndex);
}

TEST(MultiOptionsDlg, ValueDefaultsStoreUnitsAndDecimalsPerQuantity) {
    limnoro::test::IsolatedHome home;
    TOptionsValDlgForm dlg;
    dlg.FormShow();
    TValueDefaults shown;
    dlg.GetData(shown);
    // The defaults survive the trip through the unit lists.
    EXPECT_EQ(shown.ViewUnit, (std::array<int32_t, kValueKinds>{36, 51, 67, 83}));
    EXPECT_EQ(shown.ViewComma, (std::array<int32_t, kValueKinds>{2, 2, 0, 2}));

    for (int k = 0; k < kValueKinds; ++k) {
        ASSERT_GT(dlg.BoxUnit[size_t(k)]->count(), 0) << k;
        dlg.BoxUnit[size_t(k)]->setCurrentIndex(dlg.BoxUnit[size_t(k)]->count() - 1);
        dlg.SpinComma[size_t(k)]->setValue(k + 1);
    }
    TValueDefaults chosen;
    dlg.GetData(chosen);
    dlg.done(mrOk);
    TValueDefaults back;
    back.LoadFromRegistry(HKEY_CURRENT_USER, kKey);
    EXPECT_EQ(back.ViewUnit, chosen.ViewUnit);
    EXPECT_EQ(back.ViewComma, (std::array<int32_t, kValueKinds>{1, 2, 3, 4}));

    // A value of the wrong type keeps its default; the others are read.
    {
        TKVRegistry reg(HKEY_CURRENT_USER, KEY_ALL_ACCESS);
        ASSERT_TRUE(reg.OpenKey(kKey, true));
        reg.WriteString(QStringLiteral("ViewCommaTmp"), QStringLiteral("3"));
    }
    TValueDefaults mixed;
    mixed.LoadFromRegistry(HKEY_CURRENT_USER, kKey);
    EXPECT_EQ(mixed.ViewComma[vkTmp], 2);
    EXPECT_EQ(mixed.ViewComma[vkCnd], 3);
}

} // namespace

namespace {

TEST(MultiOptionsDlg, AnalogInputMedianLengthsAndFields) {
    const struct {
        int length;
        bool ok;
    } cases[] = {{0, true}, {1, false}, {3, true}, {4, false}, {9, true}, {14, false}, {15, true}};
    for (const auto &c : cases) {
        MultiV2::TOptionsAIDlgForm dlg;
        QStringList errors;
        dlg.OnError = [&](const QString &t) { errors << t; };
        dlg.CanDoMedian = true;
        dlg.Median = 3;
        dlg.Alias = QStringLiteral("Well");
        dlg.FormShow();
        dlg.SpinMedian->setValue(c.length);
        dlg.EditAlias->setText(QStringLiteral("Brunnen 7"));
        dlg.done(mrOk);
        EXPECT_EQ(errors.isEmpty(), c.ok) << c.length;
        // A refused length stores nothing.
        EXPECT_EQ(dlg.Median, c.ok ? c.length : 3) << c.length;
        EXPECT_EQ(dlg.Alias, c.ok ? QStringLiteral("Brunnen 7") : QStringLiteral("Well")) << c.length;
    }
    // 17 cannot be entered; the alias is cut at 16 characters.
    MultiV2::TOptionsAIDlgForm dlg;
    dlg.CanDoMedian = true;
    dlg.FormShow();
    dlg.SpinMedian->setValue(17);
    EXPECT_EQ(dlg.SpinMedian->value(), 15);
    dlg.EditAlias->setText(QStringLiteral("12345678901234567890"));
    EXPECT_EQ(dlg.EditAlias->text().size(), MultiV2::kMaxAliasLen);
    // Without median filtering the field is off, shows 0 and keeps the value.
    MultiV2::TOptionsAIDlgForm off;
    off.Median = 5;
    off.FormShow();
    EXPECT_FALSE(off.SpinMedian->isEnabled());
    EXPECT_EQ(off.SpinMedian->value(), 0);
    off.done(mrOk);
    EXPECT_EQ(off.Median, 5);
}

TEST(MultiOptionsDlg, DigitalInputTextsAndCaptions) {
    MultiV2::TOptionsDIDlgForm dlg;
    dlg.InfoStr = MultiV2::DIOptionsCaption(0);
    dlg.FormShow();
    dlg.EditAlias->setText(QStringLiteral("Pump"));
    dlg.EditOFF->setText(QStringLiteral("stopped-long"));
    dlg.EditON->setText(QStringLiteral("running"));
    dlg.done(mrOk);
    EXPECT_EQ(dlg.Alias, QStringLiteral("Pump"));
    EXPECT_EQ(dlg.AliasOFF, QStringLiteral("stopped-")); // 8 characters at most
    EXPECT_EQ(dlg.AliasON, QStringLiteral("running"));
    EXPECT_TRUE(MultiV2::AIOptionsCaption(2).endsWith(QStringLiteral(" 3")));
}

} // namespace
