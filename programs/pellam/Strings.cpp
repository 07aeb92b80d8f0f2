/*
 * Supplies the program's fixed German and English texts through functions, so that LangText is
 * called at each use and not once during static initialisation.
 */
#include "programs/pellam/Strings.h"

#include "base/KVLocalization.h"

namespace Pellam::Strings {

QString MainCaption() { return LangText("Limnoro NG PELLAM Sonden", "Limnoro NG PELLAM Probes"); }
QString PortCannotBeInitialized() {
    // The %1 is left in the returned text for the caller to replace with the interface.
    return LangText("Schnittstelle %1 kann nicht initialisiert werden", "Cannot initialize interface %1");
}
QString ConnectHint() { return LangText("Verbindung zur Sonde herstellen", "Establish connection to probe"); }
QString DisconnectCaption() { return LangText("Verbindung &beenden", "&End connection"); }
QString DisconnectHint() { return LangText("Verbindung zur Sonde beenden", "End connection to probe"); }
QString ProductInfo() { return LangText("PELLAM Sonden", "PELLAM probes"); }
QString ConnectionInterrupted() {
    // The wording names OK and Retry, so the message box showing it has to offer these two
    // buttons.
    return LangText(
        "Die Verbindung wurde unterbrochen.\r\n\r\nWählen Sie OK zum Beenden oder Wiederholen\r\num die "
        "Verbindung wieder herzustellen.",
        "The connection was interrupted.\r\n\r\nChoose OK to exit or Retry\r\nto re-establish the connection.");
}

} // namespace Pellam::Strings
