/*
 * Adapts the shared alarm wizard to Pellam by handing its base class a policy of switches, window
 * size and German and English texts. The steps of the wizard run in the base class; what is added
 * here is the default channel and the order of preparing and showing.
 */
#include "programs/pellam/SetSensorThrDlg.h"

#include "programs/pellam/OptionsEnv.h"

namespace Pellam {

namespace {
constexpr int kSensorIdLevel = 32; // the wizard's channel until the window names one
constexpr int kWidth = 540, kHeight = 400;
} // namespace

// Static because the result is an argument to the base constructor, when no object of this class
// exists yet.
TKVSetSensorThrPolicy TSetSensorThrDlgForm::PellamPolicy() {
    TKVSetSensorThrPolicy p;
    p.ObjectName = QStringLiteral("SetSensorThrDlg");
    p.ProgramKey = kPellamKey;
    p.GroupBoxPages = true;
    p.MinimumWidth = kWidth;
    p.MinimumHeight = kHeight;
    p.FixedSize = true;
    p.UnitFromOutput = true;
    p.RefuseUnstorable = true;
    p.LocaleNumbers = true;
    TKVSetSensorThrTexts &t = p.Texts;
    t.UpperLimit = {"&Oberer Grenzwert", "&Upper limit value"};
    t.LowerLimit = {"&Unterer Grenzwert", "&Lower limit value"};
    t.UpperHead = t.LowerHead = {"Alarm wird ausgelöst, wenn", "Alarm is triggered if"};
    // The ampersand marks the shortcut letter. The three release choices need different ones: J, A
    // and U in German, R, A and C in English.
    t.ReleaseManual = {"&Jeden Alarm manuell wieder aktivieren", "&Re-enable every alarm manually"};
    t.ReleaseTime = {"&Automatische Freigabe nach Wartezeit", "&Automatic release after waiting time"};
    t.ReleaseValue = {"A&utomatische Freigabe nach Messwertänderung",
                      "Automatic release after &change in measured value"};
    t.WaitingTime = {"Wartez&eit", "&Waiting time"};
    t.Hysteresis = {"&Hysterese (Abstand vom GW)", "&Hysteresis (distance from limit)"};
    t.SummaryUpper = {"Oberer Grenzwert:", "Upper limit value:"};
    t.SummaryLower = {"Unterer Grenzwert:", "Lower limit value:"};
    t.SummaryTime = {"Automatische Freigabe nach Wartezeit", "Automatic release after waiting period"};
    t.OutOfRange = {"Der Wert liegt außerhalb des Bereichs, den die Sonde speichern kann.",
                    "The value is outside the range the probe can store."};
    return p;
}

TSetSensorThrDlgForm::TSetSensorThrDlgForm(QWidget *owner) : TKVSetSensorThrDlgForm(PellamPolicy(), owner) {
    iSenID = kSensorIdLevel;
}

int TSetSensorThrDlgForm::Execute() {
    // Preparing on each call lets the same dialog object be shown again with current data.
    FormShow();
    return ShowModal();
}

} // namespace Pellam
