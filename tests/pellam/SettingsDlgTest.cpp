// Settings, measurement point, sensor and graph element dialogs of the
// Pellam program: what each stores.

#include "base/EditValueDlg.h"
#include "base/KVColorPickerButton.h"
#include "base/KVLocalization.h"
#include "base/KVSetOfPrb.h"
#include "device/KVSensor.h"
#include "device/KVTarget.h"
#include "programs/pellam/EditLocationDlg.h"
#include "programs/pellam/GraphEditDlg.h"
#include "programs/pellam/OptionsEnv.h"
#include "programs/pellam/OptionsEnvDlg.h"
#include "programs/pellam/OptionsSenDlg.h"
#include "tests/common/TestEnv.h"

#include <QButtonGroup>
#include <QCheckBox>
#include <QComboBox>
#include <QDir>
#include <QFile>
#include <QLabel>
#include <QPushButton>
#include <QRadioButton>
#include <gtest/gtest.h>

using namespace Pellam;

namespace {
// The dialogs' texts are compared as English literals, so each test holds one of these for its
// whole length. The end sets kLangUnknown and not the value found before, so an inner guard would
// leave an outer one without English.
struct English {
    English() { CachedLanguage = kLangEnglish; }
    ~English() { CachedLanguage = kLangUnknown; }
};

// ASSERT_TRUE leaves just this helper when the file cannot be opened; the calling test runs on.
// The QFile closes on return, so the text is written out before the dialog looks for it.
void WriteFormat(const QString &path, const QString &name) {
    QFile f(path);
    ASSERT_TRUE(f.open(QIODevice::WriteOnly));
    f.write(("[Main]\r\nName=" + name + "\r\n").toLatin1());
}
} // namespace

TEST(PellamSettingsDlg, CustomFormatsComeFromTheSetupFolder) {
    English en;
    limnoro::test::IsolatedHome home;
    const QString setup = home.path("setup");
    QDir().mkpath(setup);
    TOptionsEnvDlgForm d;
    d.SetupPath = setup;
    QStringList messages;
    // Stands in for the message box: the text is kept for the checks and the answer is OK at once.
    d.OnMessage = [&](const QString &m, TMsgDlgType, TMsgDlgButtons) {
        messages << m;
        return int(mrOk);
    };
    // No format file: the custom choice is cleared and disabled.
    TOptionsEnv rec;
    rec.bCnvTxt = false;
    rec.bCnvUsr = true;
    rec.iCnvUsrSelected = 1;
    rec.sCnvUsrSelected = "/old/path.LFW";
    d.SetData(rec);
    d.FormShow();
    EXPECT_FALSE(d.RadioUsr->isChecked());
    EXPECT_FALSE(d.RadioUsr->isEnabled());
    EXPECT_FALSE(d.UsrFileBox->isEnabled());
    d.GetData(rec);
    EXPECT_FALSE(rec.bCnvUsr);
    EXPECT_TRUE(rec.sCnvUsrSelected.isEmpty());

    // Two format files; a stored index beyond them selects the first.
    WriteFormat(setup + "/wells.lfw", "Wells");
    WriteFormat(setup + "/AQUA.LFW", "Aqua table");
    // The temporary QFile leaves an empty file behind; its ending is not LFW, so it must not raise
    // the count of 2 below.
    QFile(setup + "/other.txt").open(QIODevice::WriteOnly);
    rec.bCnvUsr = true;
    rec.iCnvUsrSelected = 5;
    // The files were made after FormShow, and no second FormShow follows: SetData itself has to
    // bring the list up to date.
    d.SetData(rec);
    ASSERT_EQ(d.UsrFileBox->count(), 2);
    EXPECT_EQ(d.UsrFileBox->itemText(0), "AQUA.LFW - Aqua table");
    // Sorted by name, not by creation: wells.lfw was written first but comes second. The label has
    // the file name in capitals, while the stored path below keeps the spelling on disk, which a
    // case-sensitive file system needs.
    EXPECT_EQ(d.UsrFileBox->itemText(1), "WELLS.LFW - Wells");
    EXPECT_TRUE(d.RadioUsr->isChecked());
    EXPECT_TRUE(d.UsrFileBox->isEnabled());
    EXPECT_EQ(d.UsrFileBox->currentIndex(), 0);
    d.UsrFileBox->setCurrentIndex(1);
    d.GetData(rec);
    EXPECT_EQ(rec.iCnvUsrSelected, 1);
    EXPECT_EQ(rec.sCnvUsrSelected, setup + "/wells.lfw");
    EXPECT_TRUE(QFile::exists(rec.sCnvUsrSelected));
    // Another choice disables the list; AquaInfo gets its note on OK.
    d.RadioAqi->setChecked(true);
    EXPECT_FALSE(d.UsrFileBox->isEnabled());
    d.FormCloseOK();
    ASSERT_EQ(messages.size(), 1);
    EXPECT_TRUE(messages[0].startsWith("Note: The AquaInfo format"));
    // The rest of the record goes back as set.
    rec.iMaxBaud = 4;
    rec.iPktsize = 0;
    rec.bAutoRead = false;
    d.SetData(rec);
    // Read into a fresh record, since rec already holds the values and would pass even if GetData
    // wrote nothing.
    TOptionsEnv back;
    d.GetData(back);
    EXPECT_EQ(back.iMaxBaud, 4);
    EXPECT_EQ(back.iPktsize, 0);
    EXPECT_FALSE(back.bAutoRead);
}

TEST(PellamLocationDlg, HeightsFromTheProbeAndTheGOKButtonAfterAROK) {
    English en;
    TKVTarget t;
    t.READ.INFO.sMPName = "WELL 3";
    t.WRITE.INFO.iROK = 99; // replaced by the probe's data
    TEditLocationDlgForm d;
    d.Target = &t;
    QStringList messages;
    d.OnMessage = [&](const QString &m, TMsgDlgType, TMsgDlgButtons) {
        messages << m;
        return int(mrOk);
    };
    d.FormShow();
    EXPECT_EQ(d.LabelMes->text(), "WELL 3");
    EXPECT_EQ(d.LabelActROK->text(), "not def.");
    EXPECT_FALSE(d.BtnGOKInput->isEnabled());
    // FormShow copies the probe's data in READ over WRITE, so the 99 gives way to the 0 of a probe
    // without a ROK.
    EXPECT_EQ(t.WRITE.INFO.iROK, 0);
    EXPECT_EQ(t.WRITE.INFO.sMPName, "WELL 3");
    d.OnHeightDialog = [](TKVEditValueDlgForm &e) {
        e.SetValue(250.5);
        return int(mrOk);
    };
    d.BtnROKInputClick();
    EXPECT_TRUE(d.BtnGOKInput->isEnabled());
    EXPECT_EQ(d.LabelActROK->text(), "250.50 m");
    // Under unit 32 the height counts tenths of a millimetre: 250.5 m * 10000 = 2505000.
    EXPECT_EQ(t.WRITE.INFO.iROK, 2505000);
    EXPECT_EQ(t.WRITE.INFO.iROKUnit, 32);
    // -1e6 m * 10000 = -1e10, which no 32-bit integer can hold. The refusal gives one message and
    // leaves the GOK unit at 0.
    EXPECT_FALSE(d.ApplyGOK(-1e6)); // -1000 km: beyond the field
    EXPECT_EQ(messages.size(), 1);
    EXPECT_EQ(t.WRITE.INFO.iGOKUnit, 0);
    // A probe with a ROK (in mm) offers the GOK at once.
    t.READ.INFO.iROK = 12345;
    t.READ.INFO.iROKUnit = 33;
    t.READ.INFO.iGOK = 12000;
    t.READ.INFO.iGOKUnit = 33;
    d.FormShow();
    EXPECT_TRUE(d.BtnGOKInput->isEnabled());
    // Under unit 33 the same field counts millimetres: 12345 is 12.345 m, rounded to 12.35 for the
    // label.
    EXPECT_EQ(d.LabelActROK->text(), "12.35 m");
    EXPECT_EQ(d.LabelActGOK->text(), "12.00 m");
}

TEST(PellamSensorOptionsDlg, UnitFromTheListAndTheSaveBox) {
    English en;
    TOptionsSenDlgForm d;
    d.fSensorID = 32;
    d.fUnitID = 33;
    d.bSaveAvailable = true;
    d.FormShow();
    EXPECT_EQ(d.height(), 190);
    // isVisibleTo asks whether the box would show together with its dialog, so the answer does not
    // depend on the dialog being on the screen.
    EXPECT_TRUE(d.CheckSave->isVisibleTo(&d));
    EXPECT_FALSE(d.CheckSave->isChecked());
    EXPECT_EQ(d.ComboBoxUnit->currentIndex(), UnitIDToUnitListIndex(32, 33));
    EXPECT_TRUE(d.windowTitle().startsWith("Settings "));
    d.ComboBoxUnit->setCurrentIndex(0);
    d.FormCloseOK();
    EXPECT_EQ(d.fUnitID, UnitListIndexToUnitID(32, 0));
    d.bSaveAvailable = false;
    d.FormShow();
    EXPECT_EQ(d.height(), 170);
    EXPECT_FALSE(d.CheckSave->isVisibleTo(&d));
}

TEST(PellamGraphEditDlg, PixelAlwaysDrawsLinesAndOtherBitsStay) {
    English en;
    TKVTarget t;
    t.InsertSenPrb(16, 32, 36, 2, 1, 0, 0, 0, 0, 10000, 0, 10, false);
    TGraphEditDlgForm d;
    d.Target = &t;
    d.Data.iSensorIdx = 0;
    d.Data.iModeID = 0;
    d.Data.iUnitID = 36;
    d.Data.iColor = 0x0000FF;
    d.Data.iLineID = 3;
    d.Data.iDotID = 11; // out of range: the first symbol
    d.Data.iOptions = 0x02 | 0x04 | 0x10;
    d.FormShow();
    EXPECT_EQ(d.ComboBoxWidth->currentIndex(), 3);
    // Button numbers are one below iDotID: 11 falls back to button 0, which OK stores as 1, and
    // button 2 further down becomes 3.
    EXPECT_EQ(d.GroupDots->checkedId(), 0);
    EXPECT_FALSE(d.CheckBoxLines->isChecked());
    EXPECT_TRUE(d.CheckBoxBigSym->isChecked());
    EXPECT_TRUE(d.ComboBoxPBUnit->isEnabled());
    EXPECT_FALSE(d.LabelSensor->text().isEmpty());
    d.FormCloseOK();
    EXPECT_EQ(d.Data.iDotID, 1);
    // The unchecked box alone would give 0x16; symbol 1 adds 0x01, making 0x17. Bits 0x02 and 0x10
    // pass through untouched.
    EXPECT_EQ(d.Data.iOptions, 0x01 | 0x02 | 0x04 | 0x10); // pixel: lines forced
    EXPECT_EQ(d.Data.iColor, 0x0000FF);
    // A circle without lines, small symbols, another unit.
    d.FormShow();
    d.GroupDots->button(2)->setChecked(true);
    d.CheckBoxLines->setChecked(false);
    d.CheckBoxBigSym->setChecked(false);
    d.ComboBoxWidth->setCurrentIndex(6);
    d.ComboBoxPBUnit->setCurrentIndex(1);
    d.FormCloseOK();
    EXPECT_EQ(d.Data.iDotID, 3);
    // From 0x17 the two cleared boxes take away 0x01 and 0x04, leaving 0x12; symbol 3 does not
    // force the lines back on.
    EXPECT_EQ(d.Data.iOptions, 0x02 | 0x10);
    EXPECT_EQ(d.Data.iLineID, 6);
    EXPECT_EQ(d.Data.iUnitID, UnitListIndexToUnitID(32, 1));
}
