#include "programs/probe/Strings.h"

#include "base/KVLocalization.h"

namespace Probe::Strings {

QString MainCaption() { return LangText("Limnoro NG Multi-Sonden / PDL", "Limnoro NG Multi-Probes / PDL"); }
QString PortCannotBeInitialized() {
    return LangText("Die Schnittstelle %1 kann nicht initialisiert werden", "Interface %1 cannot be initialized");
}
QString ConnectHint() { return LangText("Verbindung zur Sonde herstellen", "Establish connection to the probe"); }
QString DisconnectCaption() { return LangText("Verbindung &trennen", "&Disconnect"); }
QString DisconnectHint() { return LangText("Verbindung zur Sonde trennen", "Disconnect from the probe"); }
QString ProductInfo() { return LangText("Multi-Sonden / PDL", "Multi-probes / PDL"); }

} // namespace Probe::Strings
