// Sensor, alarm and measurement-point settings of the probe program, driven
// without showing the forms: what each dialog writes into the image, what it
// refuses, and that a cancelled dialog leaves the image as it was.

#include "base/EditValueDlg.h"
#include "base/KVDecl_MDLV2.h"
#include "base/KVEditComp.h"
#include "base/KVLocalization.h"
#include "base/KVMessageBox.h"
#include "device/KVTarget.h"
#include "platform/KVRegistry.h"
#include "programs/probe/AlarmPortOptionsDlg.h"
#include "programs/probe/EditAngleDlg.h"
#include "programs/probe/EditMPDataDlg.h"
#include "programs/probe/ModeSenSelectDlg.h"
#include "programs/probe/OptionsEnv.h"
#include "programs/probe/OptionsEnvDlg.h"
#include "programs/probe/OptionsSenAIDlg.h"
#include "programs/probe/OptionsSenDlg.h"
#include "programs/probe/OptionsSenSelectDlg.h"
#include "programs/probe/SensorSettings.h"
#include "programs/probe/SetSensorThrDlg.h"
#include "tests/common/TestEnv.h"

#include <QApplication>
#include <QCheckBox>
#include <QComboBox>
#include <QDir>
#include <QFile>
#include <QLabel>
#include <QLineEdit>
#include <QListWidget>
#include <QPushButton>
#include <QRadioButton>
#include <QSpinBox>
#include <QTimer>
#include <gtest/gtest.h>

using namespace Probe;

namespace {

constexpr uint8_t kUnitM = 36, kUnitMM = 33, kUnitDegC = 51;

// Google Test builds a new fixture object for each test, so target, messages and answer start
// fresh. Dialogs in the test bodies hold pointers into target and handlers that capture this,
// which works because locals of a test body die before the fixture does.
class Settings : public ::testing::Test {
protected:
    // The expected texts in the tests are English unless a test sets the language itself. TearDown
    // puts the cached value back to unknown, so a language chosen in one test cannot carry over
    // into the next.
    void SetUp() override { CachedLanguage = kLangEnglish; }
    void TearDown() override { CachedLanguage = kLangUnknown; }

    // A sensor slot of the target with the sensor id and output unit given.
    TSensor &AddSensor(uint8_t aSensorID, uint8_t aOutUnit) { return AddSensorTo(target, aSensorID, aOutUnit); }
    // The old sensor count is the index of the new slot, so the first call fills slot 0 and
    // further calls follow without gaps. The slot is owned by the target through a unique_ptr, so
    // the returned reference stays good when more sensors are added. It is static so that a test
    // can also fill a target of its own.
    static TSensor &AddSensorTo(TKVTarget &aTarget, uint8_t aSensorID, uint8_t aOutUnit) {
        const int i = aTarget.iNumOfSen++;
        aTarget.SEN[size_t(i)] = std::make_unique<TSensor>();
        TSensor &s = *aTarget.SEN[size_t(i)];
        s.iSensorID = aSensorID;
        s.READ.OUTPUT.iUnitID = aOutUnit;
        s.READ.ALARM.iUnitID = aOutUnit;
        // An ordinary reading, so that the slot counts as having a present value. kNoValueDigits
        // or 0xFFFF here would mean no value, as the datum test shows.
        s.iValueDig = 1000;
        return s;
    }
    // Takes the place of the message box: the text is recorded and the button is returned at once.
    // As this is captured and not a copy of answer, a test can change answer between two calls of
    // the same dialog.
    std::function<int(const QString &, TMsgDlgType, TMsgDlgButtons)> Collect() {
        return [this](const QString &t, TMsgDlgType, TMsgDlgButtons) {
            messages << t;
            return answer;
        };
    }

    limnoro::test::IsolatedHome home;
    TKVTarget target;
    QStringList messages;
    int answer = mrYes;
};

// ---- alarm-limit wizard ------------------------------------------------------

TEST_F(Settings, AlarmLimitsGoIntoThePendingSetInTheBaseUnit) {
    // The text members are what is typed into the fields, and the int32_t members at the end are
    // what must arrive in the pending alarm set. In options the value 1 goes with a lower limit
    // and 2 with an upper one, so both together give 3.
    struct Case {
        const char *name;
        uint8_t sensorID, unit;
        bool low, high;
        const char *lowText, *highText;
        int release; // 0 manual, 1 time, 2 value
        const char *deltaText;
        int timeUnit;
        int32_t iLow, iHigh, options, repTime, repValue;
    };
    // Levels are stored in tenths of a millimetre whichever unit is shown: "1.5" in m gives 15000,
    // "250" in mm gives 2500 and a hysteresis of "0.05" m gives 500. Temperatures are stored in
    // thousandths of a degree, so "4.25" gives 4250.
    const Case cases[] = {
        {"level in m, both limits, waiting time", 32, kUnitM, true, true, "1.5", "2.01", 1, "", 1, 15000, 20100, 3,
         2 * 3600, 0},
        {"level in m, hysteresis", 32, kUnitM, false, true, "", "0.3", 2, "0.05", 0, 0, 3000, 2, 0, 500},
        {"level in mm, lower limit only, manual", 32, kUnitMM, true, false, "250", "", 0, "", 0, 2500, 0, 1, 0, 0},
        {"temperature in degrees C", 48, kUnitDegC, true, true, "4.25", "12.5", 1, "", 2, 4250, 12500, 3, 3 * 86400, 0},
    };
    for (const Case &c : cases) {
        SCOPED_TRACE(c.name);
        // A target for each row keeps the sensor at index 0 and lets the pending set start empty,
        // so no limit of an earlier row can satisfy a later one.
        TKVTarget local;
        AddSensorTo(local, c.sensorID, c.unit);
        TSetSensorThrDlgForm dlg;
        dlg.OnMessage = Collect();
        dlg.pTarget = &local;
        dlg.iSenIndex = 0;
        dlg.Prepare();
        dlg.CheckBoxLow->setChecked(c.low);
        dlg.CheckBoxHigh->setChecked(c.high);
        dlg.EditLow->setText(QString::fromLatin1(c.lowText));
        dlg.EditHigh->setText(QString::fromLatin1(c.highText));
        (c.release == 0 ? dlg.RadioRepReset : c.release == 1 ? dlg.RadioRepTime : dlg.RadioRepValue)->setChecked(true);
        // The number typed depends on the row: 2 for a waiting-time release, otherwise 0, and unit
        // index 2 replaces it with 3. Hence the first row expects 2 * 3600 seconds and the last
        // one 3 * 86400.
        dlg.EditTimeDelta->setText(c.release == 1 ? QStringLiteral("2") : QStringLiteral("0"));
        if (c.timeUnit == 2)
            dlg.EditTimeDelta->setText(QStringLiteral("3"));
        dlg.ComboTimeUnit->setCurrentIndex(c.timeUnit);
        dlg.EditDelta->setText(QString::fromLatin1(c.deltaText));
        // With activation off, the enabled flags must stay false while the defined flags still
        // follow the two limit check boxes. The checks below keep these two states apart.
        dlg.CheckBoxActivate->setChecked(false);
        // Saves straight from the fields without stepping through the pages, so only the
        // conversion and storing are exercised here. The refusal of bad limits by the pages has
        // its own test.
        dlg.SaveToKDL(0);
        const TSensorAlarmSet &w = local.Sen(0)->WRITE.ALARM;
        EXPECT_EQ(w.iLow, c.iLow);
        EXPECT_EQ(w.iHigh, c.iHigh);
        EXPECT_EQ(w.iOptions, c.options);
        EXPECT_EQ(w.bIsLowDefined, c.low);
        EXPECT_EQ(w.bIsHighDefined, c.high);
        EXPECT_EQ(w.iRepMode, c.release);
        EXPECT_EQ(w.iRepTime, c.repTime);
        EXPECT_EQ(w.iRepValue, c.repValue);
        EXPECT_FALSE(w.bIsLowEnabled);
        EXPECT_FALSE(w.bIsHighEnabled);
        EXPECT_EQ(w.iUnitID, 0); // left as it was
        EXPECT_TRUE(messages.isEmpty());
    }
}

TEST_F(Settings, AnalogInputLimitsAreScaledThroughTheAliasRangeAndReadBackAsEntered) {
    TSensor &s = AddSensor(225, 4); // 4..20 mA input shown as 0..10 m
    // The raw range spans 16000 steps over an alias range of 10 m, so one metre is 1600 steps and
    // 0 m lies at 4000, not at 0.
    s.iRangeMin = 4000;
    s.iRangeMax = 20000;
    s.READ.ALIAS.dAliasMin = 0;
    s.READ.ALIAS.dAliasMax = 10;
    s.READ.ALIAS.sAliasUnit = QStringLiteral("m");
    TSetSensorThrDlgForm dlg;
    dlg.OnMessage = Collect();
    dlg.pTarget = &target;
    dlg.Prepare();
    EXPECT_EQ(dlg.Page(), 1); // no level reference page for an analog input
    EXPECT_FALSE(dlg.BtnPrev->isEnabled());
    EXPECT_EQ(dlg.LabelUnitHigh->text(), "m");
    dlg.CheckBoxHigh->setChecked(true);
    dlg.EditHigh->setText(QStringLiteral("5"));
    dlg.SaveToKDL(0);
    EXPECT_EQ(s.WRITE.ALARM.iHigh, 12000); // (5 - 0) * 16000 / 10 + 4000

    // The probe's answer shown again gives the limit as it was entered.
    s.READ.ALARM = s.WRITE.ALARM;
    // Saving leaves the unit of the pending set untouched, so the copy above does not carry the
    // input's unit. It is set again before the dialog reads the alarm set.
    s.READ.ALARM.iUnitID = 4;
    dlg.Prepare();
    EXPECT_TRUE(dlg.CheckBoxHigh->isChecked());
    EXPECT_DOUBLE_EQ(dlg.EditHigh->ValueFloat(), 5.0);
}

TEST_F(Settings, LimitPairsThatTheWizardRefuses) {
    // An empty refusal means that the pair is accepted. Equal limits are refused as well as
    // reversed ones, and a level limit of exactly 0 passes. Sensor ids 16 and 17 may have negative
    // limits. In the last row neither limit is switched on, so 5.0 over 1.0 is not compared.
    const struct {
        uint8_t sensorID;
        bool low, high;
        double lo, hi;
        const char *refusal;
    } cases[] = {
        {32, true, true, 2.0, 2.0, " Upper limit must be greater than the lower limit"},
        {32, true, true, 3.0, 2.0, " Upper limit must be greater than the lower limit"},
        {32, true, false, -0.1, 0, " Negative limits are not possible for level measurement"},
        {32, false, true, 0, -1.0, " Negative limits are not possible for level measurement"},
        {16, true, true, -5.0, 2.0, ""},
        {17, true, false, -5.0, 0, ""},
        {32, true, true, 0.0, 0.01, ""},
        {32, false, false, 5.0, 1.0, ""},
    };
    // The function takes each flag followed by its own limit, whereas the table lists both flags
    // first and then both values.
    for (const auto &c : cases)
        EXPECT_EQ(TSetSensorThrDlgForm::LimitRefusal(c.sensorID, c.low, c.lo, c.high, c.hi), c.refusal)
            << int(c.sensorID) << " " << c.lo << " " << c.hi;

    // Through the pages: equal limits keep page 1 with the message.
    AddSensor(32, kUnitM);
    TSetSensorThrDlgForm dlg;
    dlg.OnMessage = Collect();
    dlg.pTarget = &target;
    dlg.Prepare();
    EXPECT_EQ(dlg.Page(), 0);
    EXPECT_FALSE(dlg.BtnPrev->isEnabled());
    EXPECT_FALSE(dlg.RadioButtonROK->isEnabled()); // no datum defined
    // A level sensor starts on the reference page, so one step is needed before the limit fields
    // are in play.
    dlg.Next();
    EXPECT_EQ(dlg.Page(), 1);
    EXPECT_FALSE(dlg.BtnNext->isEnabled()); // no limit yet
    dlg.CheckBoxLow->setChecked(true);
    dlg.CheckBoxHigh->setChecked(true);
    EXPECT_TRUE(dlg.BtnNext->isEnabled());
    dlg.EditLow->setText(QStringLiteral("1.5"));
    dlg.EditHigh->setText(QStringLiteral("1.5"));
    // The check runs when the limits page is left. A refusal gives one message and keeps the page,
    // so the entries can be corrected in place.
    dlg.Next();
    EXPECT_EQ(dlg.Page(), 1);
    ASSERT_EQ(messages.size(), 1);
    EXPECT_EQ(messages[0], " Upper limit must be greater than the lower limit");
    // Raising only the upper limit is enough, as 1.5 is now below 1.75. The entry then appears on
    // the following page together with the sensor's unit.
    dlg.EditHigh->setText(QStringLiteral("1.75"));
    dlg.Next();
    EXPECT_EQ(dlg.Page(), 2);
    EXPECT_EQ(dlg.LabelThrHigh->text(), "1.75 m");
    dlg.Next();
    EXPECT_EQ(dlg.Page(), 3);
    EXPECT_FALSE(dlg.BtnNext->isEnabled());
}

TEST_F(Settings, WizardPagesCarryTheirTitlesInBothLanguages) {
    const struct {
        const char *page, *german, *english;
    } pages[] = {
        {"PageReference", "Pegel Bezugsgröße", "Level reference"},
        {"PageLimits", "Grenzwerte", "Limit values"},
        {"PageRelease", "Freigabe", "Release"},
        {"PageSummary", "Zusammenfassung", "Summary"},
    };
    AddSensor(32, kUnitM);
    for (const int lang : {kLangGerman, kLangEnglish}) {
        CachedLanguage = lang;
        // The dialog is built anew for each language, after CachedLanguage has been set, so its
        // texts belong to the language under test.
        TSetSensorThrDlgForm dlg;
        dlg.pTarget = &target;
        dlg.Prepare();
        for (const auto &p : pages) {
            SCOPED_TRACE(p.page);
            auto *page = dlg.findChild<QWidget *>(QString::fromLatin1(p.page));
            ASSERT_NE(page, nullptr);
            // Only labels directly on the page are wanted, as labels inside nested widgets would
            // confuse the search. The title must be the first of them in child order, so a label
            // created on the page before it would break this test.
            const QList<QLabel *> labels = page->findChildren<QLabel *>(Qt::FindDirectChildrenOnly);
            ASSERT_FALSE(labels.isEmpty());
            EXPECT_EQ(labels.first()->text(), QString::fromUtf8(lang == kLangGerman ? p.german : p.english));
        }
    }
}

TEST_F(Settings, WaitingTimeIsShownInTheLargestWholeUnit) {
    // A unit is chosen only if it divides the seconds without remainder. 7200 s is 2 hours, but
    // 5400 s would be 1.5 hours and is therefore shown as 90 minutes. 0 divides by every unit and
    // so ends up in days.
    const struct {
        int32_t seconds;
        int unitIndex;
        int32_t number;
    } cases[] = {{0, 2, 0}, {86400 * 2, 2, 2}, {7200, 1, 2}, {5400, 0, 90}, {600, 0, 10}};
    TSensor &s = AddSensor(48, kUnitDegC);
    for (const auto &c : cases) {
        s.READ.ALARM.iRepTime = c.seconds;
        s.READ.ALARM.iRepMode = 1;
        TSetSensorThrDlgForm dlg;
        dlg.pTarget = &target;
        dlg.Prepare();
        EXPECT_EQ(dlg.ComboTimeUnit->currentIndex(), c.unitIndex) << c.seconds;
        EXPECT_EQ(dlg.EditTimeDelta->ValueInteger(), c.number) << c.seconds;
        // The way back: number times unit must give the stored seconds again, or opening and
        // saving the dialog would change the waiting time.
        EXPECT_EQ(dlg.CalcDeltaTime(), c.seconds);
        EXPECT_TRUE(dlg.RadioRepTime->isChecked());
    }
}

// The wizard is shared with Pellam; the probe program keeps its own words,
// its summary wording and its own setting.
TEST_F(Settings, AlarmWizardSpeaksTheProbeProgramsWordsAndStoresItsOwnSetting) {
    AddSensor(32, kUnitM);
    for (const int lang : {kLangGerman, kLangEnglish}) {
        CachedLanguage = lang;
        SCOPED_TRACE(lang);
        TSetSensorThrDlgForm dlg;
        dlg.OnMessage = Collect();
        dlg.pTarget = &target;
        dlg.Prepare();
        const auto pick = [lang](const char *de, const char *en) {
            return QString::fromUtf8(lang == kLangGerman ? de : en);
        };
        // Each pair holds the text shown and the text wanted. The ampersands are Qt's keyboard
        // mnemonics and part of what text() returns, so a moved access key fails the comparison
        // too.
        const std::pair<QString, QString> texts[] = {
            {dlg.CheckBoxHigh->text(), pick("&Oberer Grenzwert", "&Upper limit")},
            {dlg.LabelHighGroup->text(), pick("Alarm wird auslöst, wenn", "An alarm is triggered when")},
            {dlg.RadioRepReset->text(),
             pick("&Jeden Alarm manuell wieder aktivieren", "&Re-activate every alarm manually")},
            {dlg.RadioRepValue->text(),
             pick("A&utomatische Freigabe nach Messwertänderung", "Au&tomatic release after a change of the value")},
            {dlg.LabelDelta->text(), pick("&Hysterese (Abstand vom GW)", "&Hysteresis (distance from the limit)")},
            {dlg.BtnCancel->text(), pick("Abbruch", "Cancel")},
            {dlg.windowTitle(), pick("Alarmfunktion ", "Alarm function ") + SensorIDToName(32)},
        };
        for (const auto &[shown, wanted] : texts)
            EXPECT_EQ(shown, wanted);
        // Pellam's extra labels stay out.
        EXPECT_TRUE(dlg.LabelWaitingTime->isHidden());
        EXPECT_TRUE(dlg.LabelSummaryHigh->isHidden());
        dlg.Next();
        dlg.CheckBoxHigh->setChecked(true);
        dlg.EditHigh->setText(QStringLiteral("2"));
        dlg.Next();
        // Only the end of the label is compared, including the space before the words, so whatever
        // stands in front of it is left open.
        EXPECT_TRUE(dlg.LabelThrHighMode->text().endsWith(pick(" größer als", " greater than")));
        dlg.RadioRepTime->setChecked(true);
        dlg.Next();
        EXPECT_EQ(dlg.LabelThrRepeatMode->text(), pick("Nächste mögliche Alarmmeldung", "Next possible alarm message"));
        // The box is cleared before programming because its state is what ends up in the stored
        // setting, read back as false after the loop.
        dlg.CheckBoxActivate->setChecked(false);
        dlg.Programme();
        EXPECT_EQ(dlg.result(), mrOk);
        EXPECT_EQ(target.Sen(0)->WRITE.ALARM.iUnitID, 0); // the unit is the probe's own business
    }
    // Read only after both languages have run. The key must exist by then, which the ASSERT checks
    // before the value is looked at.
    kvplatform::TKVRegistry reg(kvplatform::HKEY_CURRENT_USER, kvplatform::KEY_READ);
    ASSERT_TRUE(reg.OpenKeyReadOnly(kProbeKey));
    EXPECT_FALSE(reg.ReadBool("AlarmActivateAfterProg"));
    EXPECT_TRUE(messages.isEmpty());
}

TEST_F(Settings, AlarmOutputDialogSpeaksTheProbeProgramsWords) {
    for (const int lang : {kLangGerman, kLangEnglish}) {
        CachedLanguage = lang;
        TAlarmPortOptionsDlgForm dlg;
        dlg.Prepare();
        QStringList labels;
        // The sentence is searched for among all labels of the dialog, whatever their order. If it
        // is missing, the failure message lists every text that was found.
        for (const QLabel *l : dlg.findChildren<QLabel *>())
            labels << l->text();
        EXPECT_TRUE(labels.contains(
            lang == kLangGerman
                ? QString::fromUtf8("Bei Fragen zur Beschaltung des Alarmausgangs hilft Ihnen unser technischer "
                                    "Support gerne weiter.")
                : QStringLiteral(
                      "Our technical support will gladly help you with questions on the wiring of the alarm output.")))
            << labels.join("|").toStdString();
        EXPECT_EQ(dlg.windowTitle(), lang == kLangGerman ? "Alarmausgang" : "Alarm output");
        EXPECT_EQ(dlg.BtnCancel->text(), lang == kLangGerman ? "Abbruch" : "Cancel");
    }
}

// ---- alarm output ---------------------------------------------------------

TEST_F(Settings, AlarmPulseWidthMustLieIn3000To30000Ms) {
    // Both ends of the range are valid: 3000 and 30000 pass, while 2999 and 30001 do not.
    for (const auto &[ms, valid] : {std::pair{2999, false},
                                    {3000, true},
                                    {6000, true},
                                    {30000, true},
                                    {30001, false},
                                    {0, false},
                                    {-3000, false}})
        EXPECT_EQ(TAlarmPortOptionsDlgForm::PulseWidthValid(ms), valid) << ms;

    // A permanent mode with a stored width out of range blocks OK until a
    // valid width is entered; the question must then be answered Yes.
    TAlarmPortOptionsDlgForm dlg;
    dlg.OnMessage = Collect();
    dlg.Mode = 1;
    dlg.PulseWidth = 2000;
    dlg.Prepare();
    // The field is disabled in this mode, yet its content is still checked by Accept. Calling
    // setText from code works on a disabled field, which is how the test enters 8000 further down.
    EXPECT_FALSE(dlg.EditAlarmPulseLen->isEnabled());
    EXPECT_FALSE(dlg.Accept());
    ASSERT_EQ(messages.size(), 1);
    EXPECT_EQ(messages[0], "Valid range: 3000ms to 30000ms");
    dlg.EditAlarmPulseLen->setText(QStringLiteral("8000"));
    // The new width is valid now, but answering No must stop Accept before anything is stored, so
    // PulseWidth still holds the old 2000.
    answer = mrNo;
    EXPECT_FALSE(dlg.Accept());
    EXPECT_EQ(dlg.PulseWidth, 2000);
    answer = mrYes;
    EXPECT_TRUE(dlg.Accept());
    EXPECT_EQ(dlg.Mode, 1);
    EXPECT_EQ(dlg.PulseWidth, 8000);
    // The pulse button stands for mode 0. The width of 8000 accepted before is in range, so
    // nothing blocks this second Accept.
    dlg.RadioBtnAlarmPulse->setChecked(true);
    EXPECT_TRUE(dlg.Accept());
    EXPECT_EQ(dlg.Mode, 0);
}

// ---- measurement point ------------------------------------------------------

TEST(MetresToStoredUnits, AreRoundedNotTruncated) {
    // 123.4567 m is 123456.7 mm and must become 123457, where cutting off would give 123456.
    // Values such as 2.01 have no exact binary form, so a product can land just below the whole
    // number and lose one unit if it is truncated. Negative heights round in the same way.
    const struct {
        double metres;
        int32_t mm, tenthMM;
    } cases[] = {{2.01, 2010, 20100}, {0.29, 290, 2900},    {1.005, 1005, 10050},
                 {0, 0, 0},           {-0.57, -570, -5700}, {123.4567, 123457, 1234567}};
    for (const auto &c : cases) {
        EXPECT_EQ(DatumMetresToMM(c.metres), c.mm) << c.metres;
        EXPECT_EQ(HeightToBaseUnit(c.metres), c.tenthMM) << c.metres;
    }
    // A height far beyond the int32_t range is held at the largest value instead of overflowing in
    // the conversion.
    EXPECT_EQ(DatumMetresToMM(1e30), 2147483647);
}

TEST_F(Settings, MeasurementPointDataKeepHeightsIn10thMmWithUnit32) {
    TInfo &r = target.READ.INFO;
    {
        // Without a top of casing the ground level cannot be entered yet.
        TEditMPDataDlgForm blank;
        blank.pTarget = &target;
        blank.Prepare();
        EXPECT_FALSE(blank.BtnGOKInput->isEnabled());
        EXPECT_EQ(blank.LabelActROK->text(), "not def.");
    }
    // The height read from the probe is in mm here, while the pending one is kept in tenths of a
    // mm: 12345 becomes 123450. The label shows metres with two decimals, so 12.345 appears as
    // 12.35.
    r.iROK = 12345; // mm
    r.iROKUnit = kUnitMM;
    r.iGOKUnit = 0;
    r.iMediaDensity = 999800;
    r.sMPName = QStringLiteral("BRUNNEN 7");
    TEditMPDataDlgForm dlg;
    dlg.pTarget = &target;
    // The handler below captures fill by reference, so each step can set another input without
    // replacing the handler. It must be set before the first Input call, because calling an empty
    // std::function throws.
    std::function<void(TKVEditValueDlgForm &)> fill;
    QList<double> presets;
    // Takes the place of showing the value dialog: it notes the value the dialog was opened with,
    // enters the new one and returns true for OK.
    dlg.OnValueDialog = [&](TKVEditValueDlgForm &d) {
        presets << d.Value();
        fill(d);
        return true;
    };
    // Prepare alone already fills the pending data from the data read, which the checks on WRITE
    // before the first input rely on.
    dlg.Prepare();
    EXPECT_EQ(dlg.windowTitle(), "Measurement point data BRUNNEN 7 change");
    EXPECT_EQ(dlg.LabelActROK->text(), "12.35 m");
    EXPECT_EQ(dlg.LabelActGOK->text(), "not def.");
    EXPECT_TRUE(dlg.BtnGOKInput->isEnabled());
    // An unchanged height goes on in the base unit, with the unit saying so.
    EXPECT_EQ(target.WRITE.INFO.iROK, 123450);
    EXPECT_EQ(target.WRITE.INFO.iROKUnit, 32);
    EXPECT_EQ(target.WRITE.INFO.sMPName, "BRUNNEN 7");

    fill = [](TKVEditValueDlgForm &d) { d.SetValue(2.01); };
    dlg.InputROK();
    EXPECT_EQ(target.WRITE.INFO.iROK, 20100);
    EXPECT_EQ(target.WRITE.INFO.iROKUnit, 32);
    EXPECT_EQ(dlg.LabelActROK->text(), "2.01 m");
    EXPECT_TRUE(dlg.BtnGOKInput->isEnabled());
    // Without a ground level the GOK dialog starts with the top of casing.
    fill = [](TKVEditValueDlgForm &d) { d.SetValue(1.2); };
    dlg.InputGOK();
    EXPECT_DOUBLE_EQ(presets.back(), 2.01);
    EXPECT_EQ(target.WRITE.INFO.iGOK, 12000);
    EXPECT_EQ(target.WRITE.INFO.iGOKUnit, 32);

    fill = [](TKVEditValueDlgForm &d) { d.SetValue(999.80); };
    dlg.InputDensity();
    // The stored density is in thousandths of a kg/m3, so 999800 must be offered as 999.8.
    // Entering the same value again must give exactly 999800 and not a neighbouring number.
    EXPECT_DOUBLE_EQ(presets.back(), 999.8);
    EXPECT_EQ(target.WRITE.INFO.iMediaDensity, 999800);
    EXPECT_EQ(dlg.LabelDensity->text(), "999.80 kg/m3");
    fill = [](TKVEditValueDlgForm &d) { d.SetValue(1012.345); };
    dlg.InputDensity();
    EXPECT_EQ(target.WRITE.INFO.iMediaDensity, 1012345);

    fill = [](TKVEditValueDlgForm &d) { d.SetValue(12.34); };
    dlg.InputAngle();
    // The angle is kept twice, as a whole number of hundredths and as a double, and both must
    // follow the input.
    EXPECT_EQ(target.WRITE.INFO.iAngle, 1234);
    EXPECT_DOUBLE_EQ(target.WRITE.INFO.dAngle, 12.34);
    EXPECT_EQ(dlg.LabelAngle->text(), "12.34 degrees");

    // Pages: Next twice shows OK, Back hides it again.
    EXPECT_EQ(dlg.Page(), 0);
    dlg.Next();
    dlg.Next();
    EXPECT_EQ(dlg.Page(), 2);
    EXPECT_FALSE(dlg.BtnOK->isHidden());
    EXPECT_TRUE(dlg.BtnNext->isHidden());
    dlg.Back();
    EXPECT_TRUE(dlg.BtnOK->isHidden());
    dlg.Back();
    EXPECT_FALSE(dlg.BtnPrev->isEnabled());

    // A cancelled value dialog changes nothing.
    dlg.OnValueDialog = [](TKVEditValueDlgForm &d) {
        d.SetValue(50);
        return false;
    };
    // The handler changes the value but returns false, so the pending height stays at 20100. The
    // last check also shows that the earlier inputs went only into WRITE and left READ alone.
    dlg.InputROK();
    EXPECT_EQ(target.WRITE.INFO.iROK, 20100);
    EXPECT_EQ(target.READ.INFO.iROK, 12345);
}

TEST_F(Settings, DatumNeedsAPresentPressureValue) {
    TSensor &p = AddSensor(16, 36);
    EXPECT_TRUE(HasPresentPressure(target, 0));
    p.iValueDig = kNoValueDigits;
    EXPECT_FALSE(HasPresentPressure(target, 0));
    p.iValueDig = 0xFFFF;
    EXPECT_FALSE(HasPresentPressure(target, 0));
    // -1 is what GetPrsSensor returns when there is no pressure sensor, and 3 lies beyond the only
    // slot in use. Both must give false, so a caller may pass the index on unchecked.
    EXPECT_FALSE(HasPresentPressure(target, -1));
    EXPECT_FALSE(HasPresentPressure(target, 3));
}

TEST_F(Settings, NormalisationZeroAndAnalogDatumAreRounded) {
    TSensor &t = AddSensor(48, kUnitDegC);
    TSensor &ai = AddSensor(224, 4);
    SetNormalisationZero(t, t.WRITE, 10.29); // degrees C -> 1/1000 degree
    EXPECT_EQ(t.WRITE.CALC.iParam[0], 10290);
    EXPECT_EQ(t.WRITE.CALC.iUnitID[0], 48);
    SetNormalisationZero(ai, ai.WRITE, 4.57);
    EXPECT_EQ(ai.WRITE.CALC.iParam[0], 4570);
    EXPECT_EQ(ai.WRITE.CALC.iUnitID[0], 4);
    // Overwrites the normalisation just set in the same CALC entry. The datum goes out in mm, so
    // 2.01 m becomes 2010 with unit 33, and the second parameter is 0.
    SetAnalogDatum(ai.WRITE, 2.01);
    EXPECT_EQ(ai.WRITE.CALC.iParam[0], 2010);
    EXPECT_EQ(ai.WRITE.CALC.iUnitID[0], 33);
    EXPECT_EQ(ai.WRITE.CALC.iParam[1], 0);
}

// ---- dialogs on copies --------------------------------------------------------

TEST_F(Settings, NormalisationDialogCommitsOnOkOnly) {
    TSensor &prs = AddSensor(16, 36);
    TSensor &temp = AddSensor(48, kUnitDegC);
    // Recognisable starting values: if a cancelled dialog cleared or overwrote them, the
    // comparison would show it.
    prs.READ.PARAM.dParamONEbase = 777;
    prs.WRITE.CALC.iParam[0] = 5;
    // Copies, not references, so they keep the state from before either run.
    const TSensorData prsRead = prs.READ, prsWrite = prs.WRITE, tempRead = temp.READ, tempWrite = temp.WRITE;

    // Cancel has to run first, since it is compared with the untouched state. The OK run changes
    // the sensors for good.
    for (const bool ok : {false, true}) {
        SCOPED_TRACE(ok ? "OK" : "Cancel");
        TModeSenSelectDlgForm dlg;
        dlg.pTarget = &target;
        dlg.OnWarnTOC = [] { return true; };
        // Stands in for the entry of the datum in metres and returns true for OK. OnEditREL below
        // does the same for normalisation.
        dlg.OnEditTOC = [](double &m) {
            m = 2.01;
            return true;
        };
        dlg.OnEditREL = [](uint8_t, uint8_t, bool, const QString &, double &v) {
            v = 3.5;
            return true;
        };
        dlg.Prepare();
        ASSERT_EQ(dlg.ListOfSen->count(), 2);
        EXPECT_TRUE(dlg.BtnTOC->isEnabled()); // line 0 is the pressure sensor
        EXPECT_FALSE(dlg.BtnRel->isEnabled());
        dlg.Datum();
        dlg.ListOfSen->setCurrentRow(1);
        EXPECT_FALSE(dlg.BtnTOC->isEnabled());
        EXPECT_TRUE(dlg.BtnRel->isEnabled());
        dlg.Normalise();
        // Both inputs wait in the dialog's own copies, one for each sensor: 2.01 m as 2010 mm and
        // 3.5 degrees as 3500 thousandths.
        EXPECT_EQ(dlg.Pending(0).CALC.iParam[0], 2010);
        EXPECT_EQ(dlg.Pending(1).CALC.iParam[0], 3500);
        // Nothing reaches the sensors before the dialog closes.
        EXPECT_EQ(prs.WRITE.CALC.iParam[0], 5);
        EXPECT_DOUBLE_EQ(prs.READ.PARAM.dParamONEbase, 777);
        // done() is where the copies are written back or dropped, depending on the result. It can
        // be called without the dialog ever being shown.
        dlg.done(ok ? mrOk : mrCancel);
        if (!ok) {
            EXPECT_EQ(prs.WRITE.CALC.iParam[0], prsWrite.CALC.iParam[0]);
            EXPECT_DOUBLE_EQ(prs.READ.PARAM.dParamONEbase, prsRead.PARAM.dParamONEbase);
            EXPECT_EQ(temp.WRITE.CALC.iParam[0], tempWrite.CALC.iParam[0]);
            EXPECT_EQ(temp.READ.CALC.iParam[0], tempRead.CALC.iParam[0]);
        } else {
            EXPECT_EQ(prs.WRITE.CALC.iParam[0], 2010);
            EXPECT_EQ(prs.WRITE.CALC.iUnitID[0], 33);
            EXPECT_TRUE(prs.WRITE.CALC.bIsChanged);
            // The same datum in two scales: the pending parameter holds 2010 mm, while the base
            // value for display holds 20100 tenths of a mm.
            EXPECT_DOUBLE_EQ(prs.READ.PARAM.dParamONEbase, 20100); // shown at once
            EXPECT_EQ(temp.WRITE.CALC.iParam[0], 3500);
            EXPECT_EQ(temp.WRITE.CALC.iUnitID[0], 48);
        }
    }
}

TEST_F(Settings, GlobalSensorDialogCommitsOnOkOnly) {
    TSensor &t = AddSensor(48, kUnitDegC);
    TSensor &ai = AddSensor(224, 4);
    t.READ.ALIAS.sAlias = QStringLiteral("Wasser");
    // Differs from the alias read, so the Cancel run can tell an untouched pending alias from one
    // overwritten with "Wasser".
    t.WRITE.ALIAS.sAlias = QStringLiteral("pending");
    target.STATUS.iRecStatus = 5;
    // Both option dialogs are handed over by pointer and used again in the second run, so they
    // must outlive the selection dialog created inside the loop.
    TOptionsSenDlgForm senDlg;
    TOptionsSenAIDlgForm aiDlg;
    for (const bool ok : {false, true}) {
        SCOPED_TRACE(ok ? "OK" : "Cancel");
        TOptionsSenSelectDlgForm dlg(&senDlg, &aiDlg);
        dlg.pTarget = &target;
        dlg.OnSensorDialog = [&](QDialog &d) {
            // The selection dialog passes in whichever option dialog fits the current line, and
            // the address tells which one it is.
            if (&d == &senDlg) {
                senDlg.EditAlias->setText(QStringLiteral("Luft"));
                senDlg.EditComma->setValue(3);
            } else {
                aiDlg.EditAlias->setText(QStringLiteral("Durchfluss"));
            }
            return true;
        };
        dlg.Prepare();
        // An unnamed analog input on channel 2 shows its name and number.
        EXPECT_EQ(dlg.ListOfSen->item(1)->text(), "Analog input 2");
        EXPECT_TRUE(dlg.CheckSave->isChecked());
        dlg.ListOfSen->setCurrentRow(0);
        dlg.Options();
        dlg.ListOfSen->setCurrentRow(1);
        dlg.Options();
        // The list shows the new name at once, although the sensor data is not written until the
        // dialog closes.
        EXPECT_EQ(dlg.ListOfSen->item(1)->text(), "Durchfluss");
        EXPECT_EQ(t.READ.ALIAS.sAlias, "Wasser");
        dlg.done(ok ? mrOk : mrCancel);
        if (!ok) {
            EXPECT_EQ(t.READ.ALIAS.sAlias, "Wasser");
            EXPECT_EQ(t.WRITE.ALIAS.sAlias, "pending");
            // The OK run depends on this: its list can show "Analog input 2" again only because
            // the cancelled run left the alias empty.
            EXPECT_TRUE(ai.READ.ALIAS.sAlias.isEmpty());
        } else {
            EXPECT_EQ(t.WRITE.ALIAS.sAlias, "Luft");
            EXPECT_EQ(t.WRITE.OUTPUT.iPrec, 3);
            EXPECT_TRUE(t.WRITE.ALIAS.bIsChanged);
            // For the analog input the new alias reaches the data read as well as the pending
            // data.
            EXPECT_EQ(ai.READ.ALIAS.sAlias, "Durchfluss");
            EXPECT_EQ(ai.WRITE.ALIAS.sAlias, "Durchfluss");
        }
    }
}

TEST_F(Settings, AnalogInputUnitTextReadsMWhileShownAsDatum) {
    TSensor &ai = AddSensor(232, 4);
    ai.READ.ALIAS.sAliasUnit = QStringLiteral("bar");
    TOptionsSenAIDlgForm dlg;
    dlg.pSensor = &ai;
    dlg.Prepare();
    EXPECT_EQ(dlg.EditAliasUnit->text(), "bar");
    EXPECT_TRUE(dlg.EditAliasUnit->isEnabled());
    // Showing the input as a datum forces metres and locks the unit field. The unit typed before
    // must be remembered, because the second click brings "bar" back.
    dlg.CheckBoxAbstich->click();
    EXPECT_EQ(dlg.EditAliasUnit->text(), "m");
    EXPECT_FALSE(dlg.EditAliasUnit->isEnabled());
    dlg.CheckBoxAbstich->click();
    EXPECT_EQ(dlg.EditAliasUnit->text(), "bar");
    dlg.EditRangeMin->setText(QStringLiteral("0.5"));
    dlg.EditRangeMax->setText(QStringLiteral("2.01"));
    dlg.Apply();
    // The alias limits are stored in thousandths, so 0.5 gives 500 and 2.01 gives 2010.
    EXPECT_EQ(ai.WRITE.ALIAS.iAliasMin, 500);
    EXPECT_EQ(ai.WRITE.ALIAS.iAliasMax, 2010);
    EXPECT_TRUE(ai.WRITE.ALIAS.bIsChanged);
}

TEST_F(Settings, WithoutAPressureSensorEveryLineOffersNormalisationOnly) {
    AddSensor(48, kUnitDegC);
    AddSensor(64, 65);
    ASSERT_EQ(target.GetPrsSensor(), -1);
    TModeSenSelectDlgForm dlg;
    dlg.pTarget = &target;
    // Reached only if the datum function gets as far as its warning, which would be wrong here, so
    // the call itself fails the test.
    dlg.OnWarnTOC = [] {
        ADD_FAILURE() << "no datum without a pressure sensor";
        return false;
    };
    dlg.Prepare();
    for (int row : {0, 1}) {
        dlg.ListOfSen->setCurrentRow(row);
        EXPECT_FALSE(dlg.BtnTOC->isEnabled()) << row;
        EXPECT_TRUE(dlg.BtnRel->isEnabled()) << row;
        // Called directly, because a disabled button does not stop a call from code. The function
        // has to turn back by itself before it asks anything.
        dlg.Datum();
    }
}

TEST_F(Settings, InclinationFrom0UpToButNotIncluding89Degrees) {
    // 0 is accepted and 89 is not, however it is written. An empty field is refused and not read
    // as 0.
    const struct {
        const char *text;
        bool accepted;
    } cases[] = {{"0", true}, {"88.99", true}, {"89", false}, {"89.0", false}, {"-0.5", false}, {"", false}};
    for (const auto &c : cases) {
        TEditAngleDlgForm dlg;
        // The dialog must really be visible, since the check below takes its disappearance as the
        // sign that OK was accepted.
        dlg.show();
        dlg.Edit->setText(QString::fromLatin1(c.text));
        QString message;
        // Closes the refusal's message box from inside its own loop.
        QTimer box;
        box.setInterval(50);
        // A refusal opens a modal box whose event loop runs inside click(), so the test cannot go
        // on until that box closes. The timer fires within that loop and looks for a modal window
        // other than the dialog itself.
        QObject::connect(&box, &QTimer::timeout, [&] {
            QWidget *m = QApplication::activeModalWidget();
            if (!m || m == &dlg)
                return;
            for (auto *l : m->findChildren<QLabel *>())
                message += l->text();
            box.stop();
            // The close is put off until this handler has returned. With the box as context
            // object, the call is dropped if the box is destroyed first.
            QTimer::singleShot(0, m, [m] { m->close(); });
        });
        box.start();
        dlg.BtnOK->click();
        // For an accepted angle no box appears and the timer is still running, so it is stopped
        // here.
        box.stop();
        EXPECT_EQ(!dlg.isVisible() && dlg.result() == mrOk, c.accepted) << c.text;
        if (!c.accepted) {
            EXPECT_TRUE(message.contains("The inclination angle must be between 0.0 and 89.0 degrees!")) << c.text;
        }
    }
}

// ---- environment options --------------------------------------------------------

TEST_F(Settings, EnvironmentOptionsRefuseAReadIntervalOfZeroOrLess) {
    TOptionsEnvDlgForm dlg;
    dlg.OnMessage = Collect();
    dlg.sPathSetup = home.path("setup/");
    // The folder exists but is empty, so there is no user format to choose from.
    QDir().mkpath(dlg.sPathSetup);
    TOptionsEnv o;
    // A stored choice of a user format that no longer exists, so that the clearing by SetData can
    // be seen.
    o.bCnvUsr = true;
    o.iCnvUsrSelected = 3;
    dlg.SetData(o);
    // No user format: the choice is cleared and disabled, and no file named.
    EXPECT_FALSE(dlg.RadioUsr->isEnabled());
    EXPECT_FALSE(dlg.RadioUsr->isChecked());
    for (const char *text : {"0", "-5"}) {
        dlg.EditReadInterval->setText(QString::fromLatin1(text));
        EXPECT_FALSE(dlg.Accept()) << text;
    }
    // One message for each refused interval. The 1 that follows is the smallest whole number
    // accepted.
    EXPECT_EQ(messages.size(), 2);
    dlg.EditReadInterval->setText(QStringLiteral("1"));
    EXPECT_TRUE(dlg.Accept());
    // Writes into the same options that went in, so bCnvUsr must change from true to false here.
    dlg.GetData(o);
    EXPECT_EQ(o.iReadInterval, 1);
    EXPECT_TRUE(o.sCnvUsrSelected.isEmpty());
    EXPECT_FALSE(o.bCnvUsr);
}

} // namespace
