// The logger text settings as the hub opens them: a fresh registry shows the
// record's defaults, the date format edit takes only its letters, the
// separator panel names what the value means, lengths stay in their range,
// an unknown level mode is stored as the first one, Cancel stores nothing.

#include "base/KVLocalization.h"
#include "conversion/KVOptCnvTxtMDL.h"
#include "platform/KVRegistry.h"
#include "tests/common/TestEnv.h"
#include "views/KVOptionsCnvMdlDlg.h"

#include <QDir>
#include <QLabel>
#include <QLineEdit>
#include <QPushButton>
#include <QSpinBox>
#include <QTest>
#include <gtest/gtest.h>

namespace {

class HubCnvOptions : public ::testing::Test {
protected:
    void SetUp() override {
        saved = CachedLanguage;
        CachedLanguage = kLangEnglish;
        dlg.fKey = kOptCnvTxtMDLKey;
        dlg.fKeyRoot = kvplatform::HKEY_CURRENT_USER;
        dlg.fOnline = false;
    }
    void TearDown() override { CachedLanguage = saved; }
    TKVOptCnvTxtMDL Stored() {
        TKVOptCnvTxtMDL r;
        KVOptCnvTxtMDL::SetDefaults(r);
        KVOptCnvTxtMDL::LoadFromRegistry(kvplatform::HKEY_CURRENT_USER, kOptCnvTxtMDLKey, r);
        return r;
    }
    limnoro::test::IsolatedHome home;
    int saved = 0;
    TOptionsCnvTxtMdlDlgForm dlg;
};

TEST_F(HubCnvOptions, FreshRegistryKeysSeparatorAndRanges) {
    dlg.show();
    EXPECT_EQ(dlg.EditDateMask->text(), "dd.mm.yy");
    EXPECT_EQ(dlg.EditTimeMask->text(), "hh:nn:ss");
    dlg.EditDateMask->clear();
    QTest::keyClicks(dlg.EditDateMask, "xy.zd");
    EXPECT_EQ(dlg.EditDateMask->text(), "y.d");
    struct Sep {
        int value;
        QString panel;
    };
    for (const Sep &s : {Sep{31, "none"}, Sep{32, "Empty"}, Sep{59, ";"}}) {
        dlg.EditSep->setValue(s.value);
        EXPECT_EQ(dlg.PanelSep->text(), s.panel) << s.value;
    }
    dlg.EditSep->setValue(31);
    dlg.EditIndexLen->setValue(1000);  // typed past the up-down
    EXPECT_EQ(dlg.EditIndexLen->value(), 100);
    dlg.EditPath->setText(home.path("out/"));
    QDir().mkpath(home.path("out/"));
    dlg.BtnCancel->click();
    EXPECT_EQ(Stored().SepChar, 32);  // Cancel stored nothing
}

TEST_F(HubCnvOptions, UnknownLevelModeIsSavedAsTheFirst) {
    TKVOptCnvTxtMDL r;
    KVOptCnvTxtMDL::SetDefaults(r);
    r.PrsMode = 1;
    r.Path = home.path("out/");
    QDir().mkpath(r.Path);
    KVOptCnvTxtMDL::SaveToRegistry(kvplatform::HKEY_CURRENT_USER, kOptCnvTxtMDLKey, r);
    dlg.show();
    dlg.BtnOK->click();
    EXPECT_EQ(Stored().PrsMode, 0);
}

} // namespace
