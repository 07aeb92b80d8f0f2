// The logger text settings as the hub opens them: a fresh registry shows the
// record's defaults, the date format edit takes only its letters, the
// separator panel names what the value means, lengths stay in their range,
// an unknown level mode is stored as the first one, Cancel stores nothing.

#include "base/KVLocalization.h"
#include "conversion/KVOptCnvTxtMDL.h"
#include "platform/KVRegistry.h"
#include "tests/common/Mnemonics.h"
#include "tests/common/TestEnv.h"
#include "views/KVOptionsCnvMdlDlg.h"

#include <QCheckBox>
#include <QDir>
#include <QLabel>
#include <QLineEdit>
#include <QPushButton>
#include <QSpinBox>
#include <QTabWidget>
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
    dlg.EditIndexLen->setValue(1000); // typed past the up-down
    EXPECT_EQ(dlg.EditIndexLen->value(), 100);
    dlg.EditPath->setText(home.path("out/"));
    QDir().mkpath(home.path("out/"));
    dlg.BtnCancel->click();
    EXPECT_EQ(Stored().SepChar, 32); // Cancel stored nothing
}

// The character codes stay between 31 (none) and 126; the date format
// takes the letters c, d, e, g, m, y and its separators, the time format
// h, n, s and its separators, neither a blank.
TEST_F(HubCnvOptions, CharacterCodesAndFormatLetters) {
    dlg.show();
    for (QSpinBox *spin : {dlg.EditSep, dlg.EditFill}) {
        EXPECT_EQ(spin->minimum(), 31) << spin->objectName().toStdString();
        EXPECT_EQ(spin->maximum(), 126) << spin->objectName().toStdString();
        spin->setValue(0);
        EXPECT_EQ(spin->value(), 31);
        spin->setValue(255);
        EXPECT_EQ(spin->value(), 126);
    }
    struct Typed {
        QLineEdit *edit;
        const char *keys, *taken;
    };
    for (const Typed &t : {Typed{dlg.EditDateMask, "gg ee c/x,d.m:y", "ggeec/,d.m:y"},
                           Typed{dlg.EditTimeMask, "hh :nn ss,.x/", "hh:nnss,./"}}) {
        t.edit->clear();
        QTest::keyClicks(t.edit, t.keys);
        EXPECT_EQ(t.edit->text(), t.taken) << t.keys;
    }
}

// The date page keeps its accelerator, and no letter on it is shared.
TEST_F(HubCnvOptions, TheDatePageAndItsAccelerators) {
    CachedLanguage = kLangGerman;
    TOptionsCnvTxtMdlDlgForm german;
    german.show();
    QStringList tabs;
    for (int i = 0; i < german.Pages->count(); ++i)
        tabs << german.Pages->tabText(i);
    EXPECT_EQ(tabs, QStringList({"&Allgemein", "&Texte", "&Datum/Uhrzeit", "&Sonden", "&Eingänge"}));
    EXPECT_EQ(german.WithDate->text(), "Datu&m");
    EXPECT_TRUE(limnoro::test::SharedMnemonics(*german.Pages, 2).isEmpty())
        << limnoro::test::SharedMnemonics(*german.Pages, 2).join(" | ").toStdString();
    german.close();
    CachedLanguage = kLangEnglish;
    dlg.show();
    EXPECT_EQ(dlg.Pages->tabText(2), "&Date/Time");
    EXPECT_EQ(dlg.WithDate->text(), "Dat&e");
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
