/*
 * Gives the shared alarm output dialog the probe program's object name, warning colour and German
 * and English texts. The checking and taking of the entries is left to the base class.
 */
#include "programs/probe/AlarmPortOptionsDlg.h"

namespace Probe {

TKVAlarmPortPolicy TAlarmPortOptionsDlgForm::ProbePolicy() {
    TKVAlarmPortPolicy p;
    p.ObjectName = QStringLiteral("AlarmPortOptionsDlgForm");
    p.WarningRed = true;
    TKVAlarmPortTexts &t = p.Texts;
    t.PulseHint = {"Bei Alarm wird der Alarmausgang für den angegebenen Zeitraum gesetzt und dann wieder zurückgesetzt",
                   "On an alarm the alarm output is set for the given time and then reset"};
    t.Warning = {"ACHTUNG: Ändern sie diese Einstellungen nur wenn die elektrische Beschaltung des Alarmausgangs "
                 "dies erfordert.",
                 "ATTENTION: Change these settings only when the electrical wiring of the alarm output requires it."};
    t.Note = {"Bei Fragen zur Beschaltung des Alarmausgangs hilft Ihnen unser technischer Support gerne weiter.",
              "Our technical support will gladly help you with questions on the wiring of the alarm output."};
    return p;
}

// ProbePolicy is static because its result is needed before the base class exists.
TAlarmPortOptionsDlgForm::TAlarmPortOptionsDlgForm(QWidget *owner) : TKVAlarmPortOptionsDlgForm(ProbePolicy(), owner) {}

bool TAlarmPortOptionsDlgForm::Accept() {
    // Nothing is taken over when the check refuses, so the earlier settings stay as they were.
    if (!CheckEntries())
        return false;
    TakeEntries();
    return true;
}

} // namespace Probe
