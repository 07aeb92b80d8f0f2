// The alarm wizard and the alarm output dialog of the Pellam program.

#include "base/KVDecl_MDLV2.h"
#include "base/KVEditComp.h"
#include "base/KVLocalization.h"
#include "device/KVSensor.h"
#include "device/KVTarget.h"
#include "platform/KVRegistry.h"
#include "programs/pellam/AlarmPortOptionsDlg.h"
#include "programs/pellam/OptionsEnv.h"
#include "programs/pellam/SetSensorThrDlg.h"
#include "tests/common/TestEnv.h"

#include <QCheckBox>
#include <QComboBox>
#include <QDoubleSpinBox>
#include <QGroupBox>
#include <QLabel>
#include <QLocale>
#include <QPushButton>
#include <QRadioButton>
#include <QSpinBox>
#include <QStackedWidget>
#include <gtest/gtest.h>

using namespace Pellam;

namespace {

// Two sensors in one target: index 0 is the level (32) in m, index 1 the temperature (48) in °C.
// The dialog's messages are collected in messages and answered with answer, so no box waits for a
// user. Members are destroyed in reverse order, so the target outlives the dialog that points to
// it.
class AlarmWizard : public ::testing::Test {
protected:
    void SetUp() override {
        // The expected texts are English and carry a decimal point, so language and locale are
        // fixed before a test opens the dialog.
        CachedLanguage = kLangEnglish;
        QLocale::setDefault(QLocale::c());
        t.InsertSenPrb(16, 32, 36, 2, 1, 0, 0, 0, 0, 10000, 0, 10, false);
        t.InsertSenPrb(16, 48, 51, 2, 2, 0, 0, 0, 0, 50000, 0, 50, false);
        t.Sen(0)->READ.OUTPUT.iUnitID = 36; // m
        t.Sen(1)->READ.OUTPUT.iUnitID = 51; // °C
        dlg.Target = &t;
        dlg.OnMessage = [this](const QString &m, TMsgDlgType, TMsgDlgButtons) {
            messages << m;
            return answer;
        };
    }
    // Language and locale belong to the whole process; left as they are, they would reach the
    // tests that run afterwards.
    void TearDown() override {
        CachedLanguage = kLangUnknown;
        QLocale::setDefault(QLocale::system());
    }
    // Prepares the dialog through FormShow without showing a window. ID and index must name the
    // same sensor in the order SetUp inserted them. A test may call it repeatedly on the one
    // dialog; each call starts the wizard over.
    void Open(bool temperature) {
        dlg.iSenID = temperature ? 48 : 32;
        dlg.iSenIndex = temperature ? 1 : 0;
        dlg.iComma = 2;
        dlg.FormShow();
    }
    limnoro::test::IsolatedHome home;
    TKVTarget t;
    TSetSensorThrDlgForm dlg;
    QStringList messages;
    int answer = mrYes;
};

} // namespace

// Without a datum no reference beyond the plain level is offered, even when ROK and GOK are known.
// The datum alone opens the ROK choice, datum and ROK also open NN, and the three together open
// GOK as well.
TEST_F(AlarmWizard, LevelReferencesFollowDatumROKAndGOK) {
    struct Case {
        bool datum, rok, gok;
        bool rokChoice, nnChoice, gokChoice;
    } cases[] = {
        {false, false, false, false, false, false}, {false, true, true, false, false, false},
        {true, false, false, true, false, false},   {true, true, false, true, true, false},
        {true, true, true, true, true, true},
    };
    for (const Case &c : cases) {
        SCOPED_TRACE(testing::Message() << c.datum << c.rok << c.gok);
        // A unit of 0 stands for a value that is not there; the test uses 32 for one that is.
        t.Sen(0)->READ.CALC.iUnitID[0] = c.datum ? 32 : 0;
        t.READ.INFO.iROKUnit = c.rok ? 32 : 0;
        t.READ.INFO.iGOKUnit = c.gok ? 32 : 0;
        Open(false);
        // A level sensor opens on the reference page with the plain level chosen, whatever the
        // other choices allow.
        EXPECT_EQ(dlg.Notebook->currentIndex(), 0);
        EXPECT_TRUE(dlg.RadioButtonLvl->isChecked());
        EXPECT_EQ(dlg.RadioButtonROK->isEnabled(), c.rokChoice);
        EXPECT_EQ(dlg.RadioButtonNN->isEnabled(), c.nnChoice);
        EXPECT_EQ(dlg.RadioButtonGOK->isEnabled(), c.gokChoice);
        EXPECT_EQ(dlg.windowTitle().startsWith("Alarm function "), true);
    }
}

// A refused pair of limits gives one message and keeps the wizard on page 1; an accepted pair
// passes to page 2 in silence and is followed into WRITE.ALARM. Equal limits are refused like
// reversed ones. The 1e9 m row fails on storage: times 10000 it is 1e13, far above the 2147483647
// a 32-bit integer holds.
TEST_F(AlarmWizard, LimitChecksAndWhatIsProgrammed) {
    struct Case {
        bool temperature;
        bool high, low;
        double hi, lo;
        const char *message;
    } cases[] = {
        {false, true, true, 0, 0, " Upper limit must be greater than the lower limit"},
        {false, true, true, 1, 2, " Upper limit must be greater than the lower limit"},
        {false, false, true, 0, -0.5, " Negative limits are not possible for level measurement"},
        {false, true, false, -1, 0, " Negative limits are not possible for level measurement"},
        {false, true, false, 1e9, 0, "The value is outside the range the probe can store."},
        {false, true, true, 1.5, 0.25, nullptr},
        {true, true, true, 5, -3.5, nullptr}, // temperatures may be negative
    };
    for (const Case &c : cases) {
        SCOPED_TRACE(testing::Message() << c.temperature << " " << c.hi << " " << c.lo);
        messages.clear();
        Open(c.temperature);
        // The level needs one step past its reference page. A temperature has no reference to
        // choose, so it opens on page 1 with no way back.
        if (!c.temperature)
            dlg.BtnNextClick();
        ASSERT_EQ(dlg.Notebook->currentIndex(), 1);
        EXPECT_EQ(dlg.BtnPrev->isEnabled(), !c.temperature);
        // The dialog is reused from row to row, so this also shows that opening clears the limits
        // ticked in the row before.
        EXPECT_FALSE(dlg.BtnNext->isEnabled()); // no limit yet
        dlg.CheckBoxHigh->setChecked(c.high);
        dlg.CheckBoxLow->setChecked(c.low);
        EXPECT_TRUE(dlg.BtnNext->isEnabled());
        dlg.EditHigh->SetFloat(c.hi);
        dlg.EditLow->SetFloat(c.lo);
        dlg.BtnNextClick();
        EXPECT_EQ(messages.join("|"), c.message ? QString(c.message) : QString());
        EXPECT_EQ(dlg.Notebook->currentIndex(), c.message ? 1 : 2);
        if (c.message)
            continue;
        EXPECT_EQ(dlg.LabelThrHigh->text(), QString::number(c.hi, 'f', 2) + (c.temperature ? " C" : " m"));
        dlg.BtnNextClick();
        dlg.BtnOKClick();
        EXPECT_EQ(dlg.result(), mrOk);
        const TSensorAlarmSet &a = t.Sen(dlg.iSenIndex)->WRITE.ALARM;
        EXPECT_EQ(a.iOptions, 3);
        // Limits are stored as whole numbers, levels in 1/10000 and temperatures in 1/1000 of the
        // unit: 1.5 m becomes 15000, 0.25 m 2500, and -3.5 °C becomes -3500. The casts cut off
        // fractions, so the rows that get here use values that binary floating point holds
        // exactly.
        EXPECT_EQ(a.iHigh, c.temperature ? int32_t(c.hi * 1000) : int32_t(c.hi * 10000));
        EXPECT_EQ(a.iLow, c.temperature ? int32_t(c.lo * 1000) : int32_t(c.lo * 10000));
        EXPECT_TRUE(a.bIsHighEnabled && a.bIsLowEnabled);
        EXPECT_TRUE(dlg.bActivate);
        EXPECT_EQ(a.iRepMode, 0);
    }
    // The dialog still holds the last row, the temperature one.
    EXPECT_EQ(dlg.LabelThrHigh->text(), "5.00 C");
}

// A stored time is shown in the largest unit that divides it evenly, with index 0 for minutes, 1
// for hours and 2 for days. 7200 s is 2 hours, 5400 s is no whole number of hours and becomes 90
// minutes, 172800 s is 2 days. Zero divides by every unit and so lands on days.
TEST_F(AlarmWizard, ReleaseModesReadAndWritten) {
    struct Case {
        int32_t repTime;
        uint8_t repMode;
        int shownCount, shownUnit;
    } shown[] = {{7200, 1, 2, 1}, {5400, 1, 90, 0}, {0, 0, 0, 2}, {172800, 1, 2, 2}};
    for (const Case &c : shown) {
        SCOPED_TRACE(c.repTime);
        // FormShow loads the release settings from READ, so they have to be in place before Open.
        t.Sen(0)->READ.ALARM.iRepTime = c.repTime;
        t.Sen(0)->READ.ALARM.iRepMode = c.repMode;
        Open(false);
        EXPECT_EQ(dlg.EditTimeDelta->ValueInteger(), c.shownCount);
        EXPECT_EQ(dlg.ComboTimeUnit->currentIndex(), c.shownUnit);
        EXPECT_EQ(dlg.RadioRepTime->isChecked(), c.repMode == 1);
    }
    // Written: waiting time 3 hours, then hysteresis 0.05 m, monitoring off.
    for (int mode : {1, 2}) {
        Open(false);
        dlg.BtnNextClick();
        dlg.CheckBoxHigh->setChecked(true);
        dlg.EditHigh->SetFloat(2);
        dlg.BtnNextClick();
        (mode == 1 ? dlg.RadioRepTime : dlg.RadioRepValue)->setChecked(true);
        // Only the field of the chosen release is open for input. Both are filled below all the
        // same, to show that the other one's value is dropped and stored as 0.
        EXPECT_EQ(dlg.EditTimeDelta->isEnabled(), mode == 1);
        EXPECT_EQ(dlg.EditDelta->isEnabled(), mode == 2);
        dlg.EditTimeDelta->SetInteger(3);
        dlg.ComboTimeUnit->setCurrentIndex(1);
        dlg.EditDelta->SetFloat(0.05);
        dlg.BtnNextClick();
        EXPECT_EQ(dlg.LabelThrRepeatMode->text(), mode == 1 ? "Automatic release after waiting period"
                                                            : "Automatic release after falling below the limit");
        dlg.CheckBoxActivate->setChecked(false);
        dlg.BtnOKClick();
        const TSensorAlarmSet &a = t.Sen(0)->WRITE.ALARM;
        EXPECT_EQ(a.iRepMode, mode);
        // 3 hours are 3 * 3600 = 10800 s; the hysteresis uses the level's scale, 0.05 * 10000 =
        // 500.
        EXPECT_EQ(a.iRepTime, mode == 1 ? 10800 : 0);
        EXPECT_EQ(a.iRepValue, mode == 2 ? 500 : 0);
        EXPECT_EQ(a.iOptions, 2);
        // The upper limit was ticked, but with monitoring switched off it is not enabled in the
        // set.
        EXPECT_FALSE(a.bIsHighEnabled);
        EXPECT_FALSE(dlg.bActivate);
    }
    // OK also stores the monitoring choice under Pellam's key; it is read here through a registry
    // object of the test's own.
    kvplatform::TKVRegistry reg(kvplatform::HKEY_CURRENT_USER, kvplatform::KEY_READ);
    ASSERT_TRUE(reg.OpenKeyReadOnly(kPellamKey));
    EXPECT_FALSE(reg.ReadBool("AlarmActivateAfterProg"));
    // Every opening ticks the monitoring again.
    Open(false);
    // The false just stored does not come back into the box.
    EXPECT_TRUE(dlg.CheckBoxActivate->isChecked());
}

TEST_F(AlarmWizard, CancelAsksAndLeavesTheProgrammingAlone) {
    Open(false);
    // Set after Open, so the value can only survive if neither way through reject writes the alarm
    // set.
    t.Sen(0)->WRITE.ALARM.iHigh = 1234;
    answer = mrNo;
    dlg.reject();
    EXPECT_EQ(messages.join("|"), "Cancel programming of the alarm function?");
    // Answering No leaves the result at 0, so the dialog stays open; only Yes ends it with
    // mrCancel. The messages are compared before the second reject, which asks again.
    EXPECT_EQ(dlg.result(), 0);
    answer = mrYes;
    dlg.reject();
    EXPECT_EQ(dlg.result(), mrCancel);
    EXPECT_EQ(t.Sen(0)->WRITE.ALARM.iHigh, 1234);
}

// The wizard is shared with the probe program; Pellam keeps its own words,
// its labelled waiting time and summary rows, and writes the output unit.
TEST_F(AlarmWizard, SpeaksPellamsWordsInBothLanguages) {
    for (const int lang : {kLangGerman, kLangEnglish}) {
        // The dialog was built before SetUp chose a language and is used for both rounds, so
        // FormShow has to renew its texts. The language must therefore be set before Open.
        CachedLanguage = lang;
        SCOPED_TRACE(lang);
        Open(false);
        const auto pick = [lang](const char *de, const char *en) {
            return QString::fromUtf8(lang == kLangGerman ? de : en);
        };
        const std::pair<QString, QString> texts[] = {
            {dlg.CheckBoxHigh->text(), pick("&Oberer Grenzwert", "&Upper limit value")},
            {dlg.LabelHighGroup->text(), pick("Alarm wird ausgelöst, wenn", "Alarm is triggered if")},
            {dlg.RadioRepReset->text(),
             pick("&Jeden Alarm manuell wieder aktivieren", "&Re-enable every alarm manually")},
            {dlg.LabelWaitingTime->text(), pick("Wartez&eit", "&Waiting time")},
            {dlg.LabelDelta->text(), pick("&Hysterese (Abstand vom GW)", "&Hysteresis (distance from limit)")},
            {dlg.LabelSummaryHigh->text(), pick("Oberer Grenzwert:", "Upper limit value:")},
            {dlg.BtnNext->text(), pick("&Weiter", "&Next")},
        };
        for (const auto &[shown, wanted] : texts)
            EXPECT_EQ(shown, wanted);
        EXPECT_EQ(dlg.Notebook->currentWidget()->objectName(), "PageReference");
        EXPECT_EQ(qobject_cast<QGroupBox *>(dlg.Notebook->currentWidget())->title(),
                  pick("Pegel Bezugsgröße", "Level reference"));
        dlg.BtnNextClick();
        dlg.CheckBoxHigh->setChecked(true);
        dlg.EditHigh->SetFloat(2);
        dlg.BtnNextClick();
        // Mode 0 of sensor 32 is the plain level, which the reference page had preselected; its
        // long name follows the current language.
        EXPECT_EQ(dlg.LabelThrHighMode->text(), ModeIDToLongText(0, 32)); // the row names the limit
        dlg.RadioRepTime->setChecked(true);
        dlg.BtnNextClick();
        EXPECT_EQ(dlg.LabelThrRepeatMode->text(),
                  pick("Automatische Freigabe nach Wartezeit", "Automatic release after waiting period"));
        // Cleared in both rounds, so the 36 below must come from this OK and not from the round
        // before. It is the unit SetUp gave the sensor's output.
        t.Sen(0)->WRITE.ALARM.iUnitID = 0;
        dlg.BtnOKClick();
        EXPECT_EQ(t.Sen(0)->WRITE.ALARM.iUnitID, 36); // the output unit goes with the set
    }
    // A limit of 2 m and a finished wizard raise no question or warning in either language.
    EXPECT_TRUE(messages.isEmpty());
}

// Both ends of the range are valid. This test stands outside the fixture, so it sets and resets
// the language itself.
TEST(PellamAlarmOutput, PulseLengthMustLieIn3000To30000Ms) {
    CachedLanguage = kLangEnglish;
    TAlarmPortOptionsDlgForm d;
    QStringList messages;
    int answer = mrYes;
    d.OnMessage = [&](const QString &m, TMsgDlgType, TMsgDlgButtons) {
        messages << m;
        return answer;
    };
    // Permanent mode with a stored length of 0: refused until a valid length.
    d.Mode = 1;
    d.PulseWidth = 0;
    d.FormShow();
    EXPECT_FALSE(d.RadioBtnAlarmPulse->isChecked());
    EXPECT_FALSE(d.EditAlarmPulseLen->isEnabled());
    struct Case {
        int ms;
        bool ok;
    } cases[] = {{0, false}, {2999, false}, {3000, true}, {30000, true}, {30001, false}};
    for (const Case &c : cases) {
        SCOPED_TRACE(c.ms);
        messages.clear();
        // The length is set by code while its field is disabled. The range is checked in permanent
        // mode too, so the mode does not excuse a bad length.
        d.EditAlarmPulseLen->SetInteger(c.ms);
        // A length outside the range is refused with its message alone, before any question; a
        // valid one leads to the confirmation, answered Yes here.
        EXPECT_EQ(d.FormCloseQuery(), c.ok);
        EXPECT_EQ(messages.join("|"), c.ok ? QString("Do you really want to change the alarm output settings?")
                                           : QString("Valid range: 3000ms to 30000ms"));
    }
    answer = mrNo;
    EXPECT_FALSE(d.FormCloseQuery());
    // The pulse choice, once made, stays made; OK then takes mode 0.
    d.RadioBtnAlarmPulse->click();
    EXPECT_TRUE(d.RadioBtnAlarmPulse->isChecked());
    EXPECT_TRUE(d.EditAlarmPulseLen->isEnabled());
    d.RadioBtnAlarmPulse->click();
    EXPECT_TRUE(d.RadioBtnAlarmPulse->isChecked());
    d.EditAlarmPulseLen->SetInteger(4500);
    // The answer is still No, yet the values are taken: asking belongs to FormCloseQuery, while
    // FormCloseOK only carries the fields over into Mode and PulseWidth.
    d.FormCloseOK();
    EXPECT_EQ(d.Mode, 0);
    EXPECT_EQ(d.PulseWidth, 4500);
    // Pellam's own words beside the probe program's.
    for (const int lang : {kLangGerman, kLangEnglish}) {
        CachedLanguage = lang;
        // A new form for each language, built after the language is set.
        TAlarmPortOptionsDlgForm o;
        o.FormShow();
        QStringList labels;
        for (const QLabel *l : o.findChildren<QLabel *>())
            labels << l->text();
        // The note is looked for among all labels of the form, so its place does not matter; on
        // failure the texts found are printed.
        EXPECT_TRUE(labels.contains(
            lang == kLangGerman
                ? QString::fromUtf8("Der Alarmausgang ist ein Open-Collector-Ausgang; er wird extern über einen "
                                    "Widerstand an die Versorgungsspannung des Alarmgeräts angeschlossen.")
                : QStringLiteral("The alarm output is an open-collector output; it is connected externally through a "
                                 "resistor to the supply voltage of the alarm device.")))
            << labels.join("|").toStdString();
        EXPECT_EQ(o.windowTitle(), lang == kLangGerman ? "Alarmausgang" : "Alarm output");
    }
    // EXPECT does not leave the test on failure, so the language is reset even then.
    CachedLanguage = kLangUnknown;
}
