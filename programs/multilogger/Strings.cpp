/*
 * Supplies the program's user-visible texts through small functions that pass a German and an
 * English literal to LangText and return its pick. No result is stored here, so the choice is made
 * at the time of the call, and a caption already set on a widget keeps its language until the
 * caller fetches the text again. Texts with %1 or %2 are templates that the caller completes with
 * QString::arg. Longer messages carry their own \r\n breaks, placed separately for each language.
 */
#include "programs/multilogger/Strings.h"

#include "base/KVLocalization.h"

namespace MultiV2 {

QString TxtProgramTitle() { return LangText("Limnoro NG Multi-Datenlogger V2", "Limnoro NG Multi Data Logger V2"); }
QString TxtConnectStarted() { return LangText("Verbindung wird hergestellt ..", "Establishing connection .."); }
// Differs from TxtConnectStarted in German only; the English texts are identical, so the two
// stages cannot be told apart by comparing the displayed string.
QString TxtConnecting() { return LangText("Verbindung wird aufgebaut ..", "Establishing connection .."); }
// The ampersand marks the shortcut letter. This caption and TxtDisconnectCaption use the same one,
// V in German and E in English, so a control that switches between them keeps its shortcut. Shown
// on two controls at once, they would compete for it.
QString TxtConnectCaption() { return LangText("&Verbindung herstellen", "&Establish connection"); }
QString TxtConnectHint() { return LangText("Verbindung zur Sonde herstellen", "Establish connection to probe"); }
QString TxtDisconnectCaption() { return LangText("&Verbindung beenden", "&End connection"); }
QString TxtDisconnectHint() { return LangText("Verbindung zur Sonde beenden", "End connection to probe"); }
QString TxtProject() { return LangText("Projekt", "Project"); }
QString TxtMeasurementDataDirectory() { return LangText("Messdaten Verzeichnis", "Measurement data directory"); }
// %1 is the name of the device and %2 the port, in both languages. With "X" and 7 the English text
// becomes "Connected to X [port 7]".
QString TxtConnectedTo() { return LangText("Verbindung zu %1 [Port %2] hergestellt", "Connected to %1 [port %2]"); }
QString TxtConnectionClosed() { return LangText("Verbindung getrennt", "Connection closed"); }
QString TxtErrorCode() { return LangText("FEHLER [%1]", "ERROR [%1]"); }
QString TxtSearchingFor() { return LangText("%1 wird gesucht ..", "Searching for %1 .."); }
QString TxtSearchingMDL() { return LangText("Suche MDL ...", "Searching for MDL ..."); }
QString TxtNotSupported() {
    return LangText("Das angeschlossene Gerät wird\r\nvon dieser Software nicht unterstützt.",
                    "The connected device is not supported\r\nby this software.");
}
QString TxtNoConnection() {
    return LangText(
        "Es konnte keine Verbindung hergestellt werden\r\noder die Sonde wurde nicht gefunden.\r\n"
        "Bitte überprüfen Sie die angeschlossene Sonde,\r\nund die Steckverbindungen. Achten Sie darauf,\r\n"
        "dass die richtige Schnittstelle eingestellt ist.\r\nWenn die Sonde über einen Datenbus "
        "angeschlossen\r\nist, so überprüfen Sie bitte den ausgewählten\r\nTyp und die Seriennummer.",
        "A connection could not be established\r\nor the probe was not found.\r\nPlease check the "
        "connected probe\r\nand the plug connections. Make sure\r\nthe correct interface is set.\r\n"
        "If the probe is connected via a data bus,\r\nplease check the selected\r\ntype and the serial "
        "number.");
}
// The wording names the choices OK and Retry (Wiederholen in German), so the message box showing
// it has to offer these two, with OK ending and Retry reconnecting.
QString TxtConnectionInterrupted() {
    return LangText("Die Verbindung wurde unterbrochen.\r\n\r\nWählen Sie OK zum Beenden oder Wiederholen,"
                    "\r\num die Verbindung wieder herzustellen.",
                    "The connection was interrupted.\r\n\r\nChoose OK to exit or Retry\r\nto "
                    "re-establish the connection.");
}
QString TxtInvalidData() {
    return LangText("Ungültige Daten von MDL empfangen.\r\nVerbindung beendet.",
                    "Invalid data received from MDL.\r\nConnection closed.");
}
QString TxtServiceMode() {
    return LangText("Der MDL befindet sich im Service-Modus !\r\nBitte verwenden sie das Programm \"KVMDLDiag\" "
                    "um Diagnose-\r\nfunktionen auszuführen und den Service-Modus zu beenden.",
                    "The MDL is in service mode!\r\nPlease use the program \"KVMDLDiag\" to run diagnostic\r\n"
                    "functions and to exit service mode.");
}
QString TxtRemoteConnection() { return LangText("Remote Verbindung", "Remote connection"); }

// Tells the user that automatic updating stays off until the connection is ended and made again;
// code that switches it back on earlier would contradict this text.
QString TxtAutoReadCanceled() {
    return LangText("Das automatische Auslesen der neuen Messdaten\r\nwurde abgebrochen und die automatische "
                    "Aktualisierung\r\ndeaktiviert. Um die automatische Aktualisierung wieder zu\r\naktivieren, "
                    "beenden Sie bitte die Verbindung und nehmen\r\ndann erneut Kontakt auf.",
                    "The automatic reading of new measurement data\r\nwas canceled and automatic updating\r\n"
                    "deactivated. To reactivate automatic\r\nupdating, please end the connection and\r\nreconnect.");
}
QString TxtFileNotRead() { return LangText("Datei konnte nicht ausgelesen werden", "File could not be read"); }
QString TxtMdlLogNotRead() {
    return LangText("Datei (mdl.log) konnte nicht ausgelesen werden", "File (mdl.log) could not be read");
}
QString TxtRecordXmlNotRead() {
    return LangText("Datei (record.xml) konnte nicht ausgelesen werden", "File (record.xml) could not be read");
}
QString TxtLogFileNotDeleted() {
    return LangText("Logfile konnte nicht gelöscht werden.", "Log file could not be deleted.");
}
// Ends in a question, so it belongs in a box that lets the user decline, and the deletion must
// wait for the answer.
QString TxtDeleteLoggerLog() {
    return LangText("Die Logdatei des Datenloggers wird gelöscht.\r\n\r\nLogdatei jetzt löschen ?",
                    "The data logger's log file will be deleted.\r\n\r\nDelete the log file now?");
}

QString TxtNotDefined() { return LangText("nicht definiert", "not defined"); }
// The placeholders do no rounding, so the number of decimals is fixed by what the caller passes:
// "12.30" and "0.45" give "RWL=12.30m LoS=0.45m", while the plain number 12.3 would appear as
// 12.3.
QString TxtDatumFormat() { return LangText("RWSp=%1m PüS=%2m", "RWL=%1m LoS=%2m"); }
QString TxtNoEntries() { return LangText("Keine Einträge", "No entries"); }
QString TxtFallenDry() { return LangText("Sonde ist trocken gefallen!", "Probe has fallen dry!"); }
QString TxtFlooded() { return LangText("Sonde ist überflutet!", "Probe is flooded!"); }
QString TxtNoDataReadYet() { return LangText("noch keine Daten ausgelesen", "no data read yet"); }
// The spaces at both ends of the three battery texts are part of the string and pad it where it is
// displayed; code that compares or joins these texts has to allow for them.
QString TxtBatteryEmpty() { return LangText(" Batterie leer ! ", " Battery empty! "); }
QString TxtBatteryAlmostEmpty() { return LangText(" Batterie fast leer ! ", " Battery almost empty! "); }
QString TxtBatteryWeak() { return LangText(" Batterie schwach ! ", " Battery weak! "); }
QString TxtLevelOverSensor() { return LangText("Pegel über Sensor", "Level over sensor"); }
QString TxtDatumAboveROK() { return LangText("Abstich über ROK", "Datum above ROK"); }
QString TxtDatumAboveGOK() { return LangText("Abstich über GOK", "Datum above GOK"); }
QString TxtLevelAboveMSL() { return LangText("Pegel über NN", "Level above MSL"); }
// Turns a recording status code into its text. The case numbers are the codes themselves, so a new
// state needs its own case here and existing ones must not be renumbered.
QString TxtRecStatus(int aStatus) {
    switch (aStatus) {
    case 0: return LangText("undefiniert", "undefined");
    case 1: return LangText("nicht programmiert", "not programmed");
    case 2: return LangText("programmiert", "programmed");
    case 3: return LangText("Strg. programmiert", "Ctrl. programmed");
    case 4: return LangText("Warten auf Start", "Waiting for start");
    case 5: return LangText("Aufzeichnung läuft", "Recording in progress");
    case 6: return LangText("Aufz. unterbrochen", "Rec. paused");
    case 7: return LangText("Aufzeichn. beendet", "Recording ended");
    // Catches negative codes and those above 7, so 8 gives "Status unknown", whereas code 0 is a
    // known state with its own text, "undefined".
    default: return LangText("Status unbekannt", "Status unknown");
    }
}

QString TxtInvalidIP() { return LangText("Die IP-Adresse ist ungültig!", "The IP address is invalid!"); }
// The range is written into both literals and not taken from a constant, so a change to the
// accepted ports must be repeated in each language. Port 0 counts as invalid.
QString TxtInvalidPort() {
    return LangText("Die Portnummer ist ungültig! \r\n(gültiger Bereich 1..65535)",
                    "The port number is invalid! \r\n(valid range 1..65535)");
}
// Both limits are included: 0 and 4095 are valid, 4096 is not. The numbers are fixed text in both
// languages and must agree with the check that leads to this message.
QString TxtInvalidSerial() {
    return LangText("Die Seriennummer ist nur von 0 bis 4095 gültig!", "Serial number is only valid from 0 to 4095!");
}
QString TxtInvalidPacketSize() {
    return LangText("Gültige Paketgröße von 128 bis 65535!", "Valid packet size from 128 to 65535!");
}

} // namespace MultiV2
