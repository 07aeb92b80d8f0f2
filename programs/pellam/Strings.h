#pragma once
// Texts the Pellam program builds in code, each in German and English.

#include "device/KVProbeTexts.h"

#include <QString>

namespace Pellam::Strings {

using namespace ::ProbeTexts;

QString MainCaption();             // "Limnoro NG PELLAM Probes"
QString PortCannotBeInitialized(); // "Interface %s cannot be initialized" (%1)
QString ConnectHint();
QString DisconnectCaption();
QString DisconnectHint();
QString ProductInfo();
// Pellam's wording of the lost connection, with the choice to retry.
QString ConnectionInterrupted();

} // namespace Pellam::Strings
