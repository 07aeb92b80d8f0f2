#pragma once
// Which tool bar the probe program shows, from the environment's settings
// (views/KVProbeActions), and the actions on its bars.

#include "views/KVProbeActions.h"

namespace Probe {

using namespace ::ProbeToolBars;

// Actions on each family's bars, in order; "-" a separator.
QStringList ToolBarActions(TToolBarFamily aFamily);

} // namespace Probe
