/*
 * Supplies the wording of the probe programs as QStrings, one small function per text. A text
 * function passes its German wording first and its English wording second to LangText, so the
 * choice is made when the function is called. Nothing is cached and no state is shared here, so
 * the calls need no particular order. ClockFormat stands apart: it returns a fixed pattern that
 * does not depend on the language.
 */
#include "device/KVProbeTexts.h"

#include "base/KVLocalization.h"

namespace ProbeTexts {

// In a Qt caption the ampersand makes the next letter the keyboard shortcut: V in German, E in
// English. Both must stay free of clashes within their window.
QString ConnectCaption() { return LangText("&Verbindung herstellen", "&Establish connection"); }
QString ProjectHeader() { return LangText("Projekt", "Project"); }
QString DataFolderHeader() { return LangText("Messdatenverzeichnis", "Measurement data directory"); }
QString ProductName() { return LangText("Limnoro NG", "Limnoro NG"); }
// The trailing space keeps a number appended to the prefix from running into the word.
QString VersionPrefix() { return LangText("Version ", "Version "); }
QString DeviceNotSupported() {
    return LangText("Das angeschlossene Gerät wird von\r\ndieser Software nicht unterstützt.",
                    "The connected device is not supported\r\nby this software.");
}
QString ProbeOn() { return LangText("Sonde an", "Probe on"); }
QString DataBusOn() { return LangText("Datenbus an", "Data bus on"); }
// Case matters to Qt here: MM is the month and mm the minute, and HH counts 24 hours. Five past
// nine in the evening shows as 21:05:00.
QString ClockFormat() { return QStringLiteral("dd.MM.yyyy  HH:mm:ss"); }
QString ConnectFailed() {
    return LangText(
        "Es konnte keine Verbindung hergestellt\r\noder die Sonde nicht gefunden werden.\r\n"
        "Bitte überprüfen Sie die angeschlossene Sonde\r\nund die Steckverbindungen. Stellen Sie sicher,\r\n"
        "dass die richtige Schnittstelle eingestellt ist.\r\nWenn die Sonde über einen Datenbus angeschlossen "
        "ist,\r\nprüfen Sie bitte den gewählten\r\nTyp und die Seriennummer.",
        "A connection could not be established\r\nor the probe was not found.\r\nPlease check the connected "
        "probe\r\nand the plug connections. Make sure\r\nthe correct interface is set.\r\nIf the probe is "
        "connected via a data bus,\r\nplease check the selected\r\ntype and the serial number.");
}
QString ReadingRecordedData() {
    return LangText("Aufgezeichnete Daten werden gelesen, bitte warten ..", "Reading recorded data, please wait ..");
}
// The wording names OK and Retry, so a dialog showing it has to offer both with these meanings.
QString ConnectionInterrupted() {
    return LangText(
        "Die Verbindung wurde unterbrochen.\r\n\r\nOK zum Beenden oder Wiederholen,\r\num die Verbindung "
        "wieder herzustellen.",
        "The connection was interrupted.\r\n\r\nSelect OK to stop or Retry\r\nto reestablish the connection.");
}
QString ProbeFellDry() { return LangText("Sonde ist trockengefallen!", "Probe has fallen dry!"); }
QString ProbeFlooded() { return LangText("Sonde ist überflutet!", "Probe is flooded!"); }
QString AlarmActive() { return LangText("Alarmfunktion aktiv", "Alarm function active"); }
QString AlarmNotActive() { return LangText("Alarmfunktion nicht aktiv", "Alarm function not active"); }
// One text serves both limits, so it does not tell which of them was crossed.
QString AlarmTriggered() {
    return LangText("Grenzwert über-/unterschritten, Alarm ausgelöst", "Limit exceeded/undershot, alarm triggered");
}
QString SensorSettings() { return LangText("Sensoreinstellungen", "Sensor settings"); }
QString Setting() { return LangText("Einstellung", "Setting"); }
QString Datum() { return LangText("Abstich", "Datum"); }
QString SetDatum() { return LangText("Abstich setzen", "Set datum"); }
QString Normalization() { return LangText("Normierung", "Normalization"); }
QString WaitLabel() { return LangText("Bitte warten ...", "Please wait ..."); }
// The shortcut letter differs by language: N in German, B in English.
QString ProbeTab() { return LangText("So&nde", "Pro&be"); }
QString Battery() { return LangText("Batterie", "Battery"); }
QString DataLogger() { return LangText("Datenlogger", "Data logger"); }
QString ContainsData() { return LangText("enthält Daten", "contains data"); }
QString ContainsNoData() { return LangText("enthält keine Daten", "contains no data"); }
QString NoSensors() { return LangText("keine Sensoren", "no sensors"); }
QString NotYetAvailable() {
    return LangText("Diese Funktion ist in dieser Version noch nicht verfügbar.",
                    "This function is not available in this version yet.");
}

} // namespace ProbeTexts
