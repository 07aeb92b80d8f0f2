#pragma once
// Decisions of the probe program that need no window: the device types it
// serves and which actions a recording status offers.

#include "device/KVBattery.h"
#include "programs/probe/CommandLine.h"
#include "views/KVAutoConvertKDL.h"
#include "views/KVProbeActions.h"

#include <QString>
#include <array>
#include <cstdint>
#include <map>
#include <optional>
#include <vector>

namespace Probe {

// Device type ids the program serves: KVL10, KVL30, KVI00, KVP00, PLX10, PLX30.
bool IsSupportedTypeID(int aTypeID);

using TRecStatusInput = TKVRecStatusInput;

// The action states EnableRecStatus sets for a recording status: the
// connected actions first disabled and the channel families hidden, then
// by status what it offers. "GRAPH" stands for the graph actions being
// enabled (their own rules apply).
TActionStates EnableRecStatusStates(const TRecStatusInput &aIn);

// The connected actions and the names of the channel families.
extern const char *const kConnectedActions[13];
extern const char *const kChannelFamilies[3];

} // namespace Probe
