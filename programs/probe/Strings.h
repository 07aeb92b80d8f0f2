#pragma once
// Texts the probe program builds in code, each in German and English.

#include "device/KVProbeTexts.h"

#include <QString>

namespace Probe::Strings {

using namespace ::ProbeTexts;

QString MainCaption();             // "Limnoro NG Multi-Probes / PDL"
QString PortCannotBeInitialized(); // "Interface %s cannot be initialized" (%1)
QString ConnectHint();
QString DisconnectCaption();
QString DisconnectHint();
QString ProductInfo();

} // namespace Probe::Strings
