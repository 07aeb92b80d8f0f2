// The probe display-settings dialogs without showing them: the list of the
// probe's sensors, WRITE taken from READ on show, the settings dialog's
// preset and result, and what reaches the sensor's WRITE set.

#include "programs/multilogger/OptionsSenDlg.h"
#include "base/KVDecl_MDLV2.h"
#include "base/KVLocalization.h"
#include "base/KVMessageBox.h"
#include "base/KVSetOfPrb.h"
#include "mdl/KVTarget_MDLV2.h"

#include <QComboBox>
#include <QListWidget>
#include <QPushButton>
#include <QSpinBox>

#include <gtest/gtest.h>

using namespace MultiV2;

namespace {

// The selection dialog and the settings dialog it opens run here on a hand-filled target, with no
// logger behind it. FormShow fills the list and copies READ to WRITE. SettingsExecute then passes
// the settings dialog to OnSenDialog, puts an accepted result into the sensor's WRITE and reports
// slot and sensor through OnSettingsOK. Just slot 1 gets sensors, which leaves slot 0 as the empty
// case.
struct ProbeFixture : ::testing::Test {
    TKVTarget_MDLV2 t;
    void SetUp() override {
        t.MAIN.iNumOfPB = 2;
        TPbMDL &p = t.PB[1];
        p.iTypeID = 21;
        p.NumOfSen = 2;
        const int32_t ids[] = {16, 48};
        for (int i = 0; i < 2; ++i) {
            TSenMDL &s = p.SEN[size_t(i)];
            s.SensorID = ids[i];
            // The two sensors differ in unit and decimals (36 with 2, 51 with 3), so a mix-up of
            // their entries shows.
            s.READ.iUnitID = i == 0 ? 36 : 51;
            s.READ.iPrec = 2 + i;
            s.READ.iLen = 8;
            s.READ.dParam1 = 1.25;
            s.WRITE.iUnitID = 99; // left over from an earlier edit
        }
    }
};

TEST_F(ProbeFixture, ListShowsTheSensorsAndTakesWriteFromRead) {
    TOptionsSenSelectDlgForm dlg(t, 1);
    dlg.FormShow();
    ASSERT_EQ(dlg.ListSensors->count(), 2);
    EXPECT_EQ(dlg.ListSensors->item(0)->text(), SensorIDToName(16));
    EXPECT_EQ(dlg.ListSensors->item(1)->text(), SensorIDToName(48));
    EXPECT_EQ(dlg.ListSensors->currentRow(), 0);
    EXPECT_EQ(t.PB[1].SEN[0].WRITE.iUnitID, 36);
    EXPECT_EQ(t.PB[1].SEN[1].WRITE.iPrec, 3);

    // A slot without sensors or outside the logger: an empty list.
    for (int slot : {0, 2, -1}) {
        TOptionsSenSelectDlgForm none(t, slot);
        none.FormShow();
        EXPECT_EQ(none.ListSensors->count(), 0) << slot;
        EXPECT_FALSE(none.SettingsExecute(0)) << slot;
    }
}

TEST_F(ProbeFixture, SettingsPresetFromReadAndWrittenAfterOK) {
    TOptionsSenSelectDlgForm dlg(t, 1);
    dlg.FormShow();
    QString caption;
    int presetIndex = -1, presetPrec = -1;
    // An index other than the preset one, so that the result below cannot come from an unchanged
    // list.
    const int chosen = UnitIDToUnitListIndex(48, 51) == 0 ? 1 : 0;
    dlg.OnSenDialog = [&](TOptionsSenDlgForm &d) {
        // The presets are taken right after FormShow, before the entries change them.
        d.FormShow();
        caption = d.windowTitle();
        presetIndex = d.BoxUnit->currentIndex();
        presetPrec = d.SpinPrec->value();
        d.BoxUnit->setCurrentIndex(chosen);
        d.SpinPrec->setValue(1);
        d.done(mrOk);
        return d.result() == mrOk;
    };
    std::vector<std::pair<int, int>> written;
    dlg.OnSettingsOK = [&](int aSlot, int aSensor) { written.emplace_back(aSlot, aSensor); };
    ASSERT_TRUE(dlg.SettingsExecute(1));
    EXPECT_EQ(caption, LangText("Einstellungen ", "Settings ") + SensorIDToName(48));
    EXPECT_EQ(presetIndex, UnitIDToUnitListIndex(48, 51));
    EXPECT_EQ(presetPrec, 3);
    const TSenMDLParam &w = t.PB[1].SEN[1].WRITE;
    EXPECT_EQ(w.iUnitID, UnitListIndexToUnitID(48, uint8_t(chosen)));
    EXPECT_EQ(w.iPrec, 1);
    // The length is not carried over from READ, where it is 8, but set to the fixed display
    // length.
    EXPECT_EQ(w.iLen, kSenDisplayLen);
    EXPECT_DOUBLE_EQ(w.dParam1, 1.25); // the datum stays as read
    EXPECT_EQ(written, (std::vector<std::pair<int, int>>{{1, 1}}));
    EXPECT_EQ(t.PB[1].SEN[1].READ.iPrec, 3); // READ comes only from the logger
}

// The callback changes the decimals to 6 before cancelling, so a dialog that stored its fields
// regardless would be caught.
TEST_F(ProbeFixture, CancelOrAnEntryOutsideTheSensorsWritesNothing) {
    TOptionsSenSelectDlgForm dlg(t, 1);
    dlg.FormShow();
    int asked = 0, written = 0;
    dlg.OnSenDialog = [&](TOptionsSenDlgForm &d) {
        ++asked;
        d.FormShow();
        d.SpinPrec->setValue(6);
        d.done(mrCancel);
        return d.result() == mrOk;
    };
    dlg.OnSettingsOK = [&](int, int) { ++written; };
    EXPECT_FALSE(dlg.SettingsExecute(0));
    EXPECT_FALSE(dlg.SettingsExecute(2));
    EXPECT_FALSE(dlg.SettingsExecute(-1));
    // Asked once, for entry 0; entries 2 and -1 are turned down before a dialog opens.
    EXPECT_EQ(asked, 1);
    EXPECT_EQ(written, 0);
    // Still the 2 that FormShow copied from READ.
    EXPECT_EQ(t.PB[1].SEN[0].WRITE.iPrec, 2);
}

} // namespace
