/*
 * Supplies page texts in German and English through LangText, the German one first. Nothing is
 * cached, so the language is looked up at each call; a caller that keeps the returned string keeps
 * its language too. Some texts are fragments to be joined or templates to be filled, and their
 * blanks and placeholders matter.
 */
#include "programs/probe/PageStrings.h"

#include "base/KVLocalization.h"

namespace Probe::Strings {

QString NotDefined() { return LangText("nicht definiert", "not defined"); }
QString LowerLimitUndershot() {
    return LangText("Unterer Grenzwert wurde unterschritten", "Lower limit was undershot");
}
QString UpperLimitExceeded() { return LangText("Oberer Grenzwert wurde überschritten", "Upper limit was exceeded"); }
// The trailing blank here and in Of belongs to the text, as a value follows directly.
QString On() { return LangText("am ", "on "); }
QString Of() { return LangText("von ", "of "); }
// Continues ReleaseBelowLimit. The German half completes the compound word left open there with a
// hyphen, while the English half brings its own leading blank. Change the two functions together.
QString ReleaseBy() { return LangText("unterschreitung um ", " by "); }
QString ReleaseManual() { return LangText("Freigabe durch manuelle Aktivierung", "Release by manual activation"); }
QString NextAlarmMessage() { return LangText("Nächste mögliche Alarmmeldung", "Next possible alarm message"); }
QString ReleaseBelowLimit() {
    return LangText("Automatische Freigabe nach Grenzwert-", "Automatic release after falling below the limit");
}
QString ReleaseAfterWaiting() {
    return LangText("Automatische Freigabe nach Wartezeit", "Automatic release after waiting period");
}
// The ampersand marks the shortcut letter. German uses K for both Activate and Deactivate, English
// C and T.
QString Activate() { return LangText("A&ktivieren", "A&ctivate"); }
QString Deactivate() { return LangText("Dea&ktivieren", "Deac&tivate"); }
// Both languages need the %1, which QString::arg replaces: 200 gives "Pulse with pulse duration
// 200 ms".
QString AlarmPortPulse() { return LangText("Impuls mit Pulsdauer %1 ms", "Pulse with pulse duration %1 ms"); }
QString AlarmPortPermanent() {
    return LangText("Dauerhaft gesetzt während des Alarmzustands", "Permanently set during alarm state");
}
QString AlarmOptions() { return LangText("Optionen Alarm", "Alarm options"); }
QString NoAlarmDefined() {
    return LangText("Für diesen Sensor sind keine Grenzwerte definiert.", "No limits are defined for this sensor.");
}
QString UpperLimit() { return LangText("Oberer Grenzwert:", "Upper limit:"); }
QString LowerLimit() { return LangText("Unterer Grenzwert:", "Lower limit:"); }
QString ActualValue() { return LangText("Aktueller Wert:", "Present value:"); }
QString Release() { return LangText("Freigabe:", "Release:"); }
// L is the shortcut for setting limits in English but for deleting them in German, so check for
// clashes in each language separately.
QString SetAlarmLimits() { return LangText("&Grenzwerte einstellen ...", "Set &limits ..."); }
QString EraseAlarmLimits() { return LangText("Grenzwerte &löschen", "&Delete limits"); }
QString AlarmTab() { return LangText("&Alarm", "&Alarm"); }
QString AlarmStatusBanner() {
    return LangText("ALARM! Ein Grenzwert wurde über- oder unterschritten.",
                    "ALARM! A limit was exceeded or undershot.");
}
QString AlarmOutput() { return LangText("Alarmausgang:", "Alarm output:"); }
QString AlarmOutputSettings() { return LangText("Alarmausgang &einstellen ...", "Alarm &output settings ..."); }
// The shortcuts of these three captions differ within each language: A, S and T in German, G, S
// and O in English.
QString RecordAll() { return LangText("&Allgemein", "&General"); }
QString RecordSensors() { return LangText("&Sensoren", "&Sensors"); }
QString RecordControl() { return LangText("S&teuerung", "C&ontrol"); }
QString RecordingName() { return LangText("Aufzeichnung:", "Recording:"); }
QString RecordedSensors() { return LangText("Aufgezeichnete Sensoren:", "Recorded sensors:"); }
QString ControlJobs() { return LangText("Steueraufgaben:", "Control tasks:"); }
// Adjacent literals join into one string, and the single comma after the German part separates the
// languages. Each text has exactly one line break, so the help takes two lines. The keys are named
// in words here, so a changed key assignment has to be carried over into both languages.
QString GraphInfo() {
    return LangText("Pfeiltasten: verschieben (mit Umschalt langsam)   Pos1/Ende: Anfang/Ende der Zeitachse"
                    "\nStrg+Auf/Ab: Kurve wählen   Alt+Auf/Ab: Kurve verschieben   Strg+Leertaste: Kurve ein/aus   "
                    "Strg+B: Kurve bearbeiten   F1: Hilfezeile aus",
                    "Arrow keys: scroll (slowly with Shift)   Home/End: start/end of the time axis"
                    "\nCtrl+Up/Down: choose a curve   Alt+Up/Down: move the curve   Ctrl+Space: curve on/off   "
                    "Ctrl+B: edit the curve   F1: help line off");
}
QString DatumSections() { return LangText("Abstichabschnitte:", "Datum sections:"); }

} // namespace Probe::Strings
