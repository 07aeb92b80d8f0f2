// Logger data viewer: the three conversion option dialogs, record through
// the controls and back.

#include "views/KVOptionsCnvMdlDlg.h"

#include "base/KVDialogForm.h"
#include "base/KVLocalization.h"
#include "programs/viewer_mdl/CnvSelectDlg.h"
#include "tests/common/TestEnv.h"

#include <QCheckBox>
#include <QGroupBox>

#include <QLabel>
#include <QTableWidget>
#include <QTemporaryDir>
#include <gtest/gtest.h>

// Passes option records into the three conversion dialogs with SetData and reads them back with
// GetData, so a value survives only if its control can hold it. A second test shows the dialogs in
// both languages and checks their wording and the width of their titles. The language comes from
// the global CachedLanguage, which is set before a dialog is constructed because the expected
// texts depend on it. Both tests leave it on German when they end.
TEST(ViewerMdlCnvOptions, RecordsThroughTheControls) {
    CachedLanguage = kLangGerman;
    QTemporaryDir dir;
    {
        TOptionsCnvTxtMdlDlgForm d;
        TKVOptCnvTxtMDL r;
        KVOptCnvTxtMDL::SetDefaults(r);
        r.AlignIndex = 1;
        r.Header = false;
        r.FileAutoIdx = 2;
        r.Path = dir.path() + "/";
        r.SepChar = 59;
        r.FillChar = 0;
        r.ErrText = "FEHLT";
        r.WithIndex = r.WithTDiff = r.WithTOffs = true;
        r.TOffsUnit = 247;
        r.PrsMode = 3;
        r.PrsUnit = 33;
        r.RdxLen = 8;
        r.DI = false;
        r.DIVal = true;
        r.HeaderTop = "#A\r\n#B";
        d.SetData(r);
        TKVOptCnvTxtMDL back;
        // Starting from the defaults means a field that GetData does not write shows its default
        // here. A check below therefore proves the round trip only where the value in r differs
        // from the default.
        KVOptCnvTxtMDL::SetDefaults(back);
        d.GetData(back);
        EXPECT_EQ(back.AlignIndex, 1);
        EXPECT_FALSE(back.Header);
        EXPECT_EQ(back.FileAutoIdx, 2);
        EXPECT_EQ(back.Path, r.Path);
        EXPECT_EQ(back.SepChar, 59);
        // A code below the range means no character, as 31 does, and is
        // kept as 31.
        EXPECT_EQ(back.FillChar, 31);
        EXPECT_EQ(back.ErrText, "FEHLT");
        EXPECT_TRUE(back.WithIndex && back.WithTDiff && back.WithTOffs);
        EXPECT_EQ(back.TOffsUnit, 247);
        EXPECT_EQ(back.PrsMode, 3);
        EXPECT_EQ(back.PrsUnit, 33);
        EXPECT_EQ(back.RdxLen, 8);
        EXPECT_FALSE(back.DI);
        EXPECT_TRUE(back.DIVal);
        // The break between the two lines has to come back as CR LF; a bare LF from the edit
        // control would fail here.
        EXPECT_EQ(back.HeaderTop, "#A\r\n#B");
        EXPECT_EQ(d.PanelSep->text(), ";");
        // The panel words the missing character in the current language, hence the German text.
        EXPECT_EQ(d.PanelFill->text(), "kein");
        // Online: no automatic name switch.
        d.fKey = "SOFTWARE\\KELVARA\\LIMNORO_NG\\SETUP\\CNV\\TXT\\MDLTEST";
        d.fOnline = true;
        // A child widget counts as invisible while its window is hidden, so the check on the box
        // means something only between show() and hide().
        d.show();
        EXPECT_FALSE(d.CheckBoxFileName->isVisible());
        d.hide();
    }
    {
        TOptionsCnvHpcMdlDlgForm d;
        TKVOptCnvHpcMDL r;
        r.FileAuto = false;
        r.Path = "/x/";
        r.PrsMode = 4;
        d.SetData(r);
        TKVOptCnvHpcMDL back;
        d.GetData(back);
        EXPECT_FALSE(back.FileAuto);
        EXPECT_EQ(back.Path, "/x/");
        EXPECT_EQ(back.PrsMode, 4);
        r.PrsMode = 1; // not offered: the first entry
        d.SetData(r);
        d.GetData(back);
        // An unoffered mode is replaced, not kept: 1 goes in, the first entry gets selected, and
        // its mode 0 comes out.
        EXPECT_EQ(back.PrsMode, 0);
    }
    {
        TOptionsCnvXlsMdlDlgForm d;
        TKVOptCnvXlsMDL r;
        r.Header = false;
        r.FileAutoIdx = 3;
        r.WithTime = false;
        r.DateFormat = "yyyy-mm-dd";
        r.PrsMode = 2;
        r.TmpUnit = 52;
        d.SetData(r);
        TKVOptCnvXlsMDL back;
        d.GetData(back);
        EXPECT_FALSE(back.Header);
        EXPECT_EQ(back.FileAutoIdx, 3);
        EXPECT_FALSE(back.WithTime);
        EXPECT_EQ(back.DateFormat, "yyyy-mm-dd");
        EXPECT_EQ(back.PrsMode, 2);
        EXPECT_EQ(back.TmpUnit, 52);
        // 86400 seconds are one day, and the row reads 1995-01-02, so the count starts at
        // 1995-01-01. The cell holds the date alone, in the format set above, as WithTime is off.
        d.DrawDemo(86400);
        EXPECT_EQ(d.GridDemo->item(0, 0)->text(), "1");
        EXPECT_EQ(d.GridDemo->item(0, 1)->text(), "1995-01-02");
    }
}

// Texts these dialogs word apart from the probe dialogs' same German texts,
// and titles that show whole.
TEST(ViewerMdlCnvOptions, TheirOwnTextsInBothLanguages) {
    limnoro::test::IsolatedHome home;
    // English comes round again after German, so a text that stuck from the previous language
    // would show up in either direction.
    for (int lang : {kLangEnglish, kLangGerman, kLangEnglish}) {
        SCOPED_TRACE(lang);
        CachedLanguage = lang;
        const bool en = lang == kLangEnglish;
        TOptionsCnvTxtMdlDlgForm txt;
        TOptionsCnvHpcMdlDlgForm hpc;
        TOptionsCnvXlsMdlDlgForm xls;
        txt.fKey = kOptCnvTxtMDLKey;
        hpc.fKey = kOptCnvHpcMDLKey;
        xls.fKey = kOptCnvXlsMDLKey;
        // The list type is spelled out because the three pointers have different types, from which
        // a plain braced list could not be deduced.
        for (TOptionsCnvKdlDlgBase *d : std::initializer_list<TOptionsCnvKdlDlgBase *>{&txt, &hpc, &xls}) {
            d->show();
            // As wide as the title, which names format and data: the window
            // manager cuts a title at the window's width.
            EXPECT_GE(d->width(), TitleBarWidth(*d)) << d->windowTitle().toStdString();
            EXPECT_TRUE(d->windowTitle().endsWith(en ? "(MDL data)" : "(MDL-Daten)")) << d->windowTitle().toStdString();
        }
        EXPECT_EQ(txt.CheckBoxFileName->text(),
                  en ? "Generate file name automatically" : "Dateiname automatisch erzeugen");
        // Only the German wording is shortened for this dialog; the English one is the same in all
        // three.
        EXPECT_EQ(hpc.CheckBoxFileName->text(), en ? "Generate file name automatically" : "Dateiname autom. erzeugen");
        EXPECT_EQ(xls.CheckBoxFileName->text(),
                  en ? "Generate file name automatically" : "Dateiname automatisch erzeugen");
        // text() returns the ampersand too, so the comparison also fixes the accelerator letter.
        EXPECT_EQ(xls.CheckBoxHeader->text(), en ? "Create automatic &info page" : "Automatische &Infoseite erzeugen");
        for (TOptionsCnvKdlDlgBase *d : std::initializer_list<TOptionsCnvKdlDlgBase *>{&txt, &xls})
            EXPECT_EQ(d->findChild<QGroupBox *>("GroupFileAuto")->title(),
                      en ? "Generate file name from" : "Dateiname erzeugen aus");
        for (TOptionsCnvKdlDlgBase *d : std::initializer_list<TOptionsCnvKdlDlgBase *>{&txt, &hpc, &xls})
            d->hide();
        // The choice of the format, which opens them, shows its title too.
        Viewer::MDL::TCnvSelectDlgForm select;
        select.show();
        EXPECT_GE(select.width(), TitleBarWidth(select)) << select.windowTitle().toStdString();
        select.hide();
    }
    // The last pass leaves English behind, and the global outlives the test.
    CachedLanguage = kLangGerman;
}
