/*
 * Fits the shared alarm output dialog to this program. PellamPolicy collects the behaviour flags,
 * the fixed width and the German and English texts in one value, which the constructor hands to
 * the base class. Execute then prepares the entries before the dialog runs modally.
 */
#include "programs/pellam/AlarmPortOptionsDlg.h"

namespace Pellam {

namespace {
constexpr int kWidth = 460;
} // namespace

// Static, because the constructor calls it for the base class argument before the object itself
// exists.
TKVAlarmPortPolicy TAlarmPortOptionsDlgForm::PellamPolicy() {
    TKVAlarmPortPolicy p;
    p.ObjectName = QStringLiteral("AlarmPortOptionsDlg");
    p.PulseStaysChosen = true;
    p.QuestionCanCancel = true;
    p.Width = kWidth;
    p.FixedWidth = true;
    // A reference into p, so the texts assigned through it are returned with the policy.
    TKVAlarmPortTexts &t = p.Texts;
    t.PulseHint = {"Bei Alarm wird der Alarmausgang für den angegebenen Zeitraum gesetzt und dann wieder zurückgesetzt",
                   "On alarm, the alarm output is set for the specified period and then reset again"};
    t.Warning = {"ACHTUNG: Ändern sie diese Einstellungen nur wenn die elektrische Beschaltung des Alarmausgangs "
                 "dies erfordert.",
                 "ATTENTION: Only change these settings if the electrical wiring of the alarm output requires it."};
    t.Note = {"Der Alarmausgang ist ein Open-Collector-Ausgang; er wird extern über einen Widerstand an die "
              "Versorgungsspannung des Alarmgeräts angeschlossen.",
              "The alarm output is an open-collector output; it is connected externally through a resistor to the "
              "supply voltage of the alarm device."};
    return p;
}

TAlarmPortOptionsDlgForm::TAlarmPortOptionsDlgForm(QWidget *owner)
    : TKVAlarmPortOptionsDlgForm(PellamPolicy(), owner) {}

int TAlarmPortOptionsDlgForm::Execute() {
    FormShow();
    return ShowModal();
}

} // namespace Pellam
