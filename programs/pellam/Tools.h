#pragma once
// Decisions of the Pellam program that need no window: the device type it
// serves, which actions a recording status offers and the admin page's text.

#include "device/KVBattery.h"
#include "device/KVProbeCommands.h"
#include "programs/pellam/CommandLine.h"
#include "views/KVAutoConvertKDL.h"
#include "views/KVProbeActions.h"

#include <QString>
#include <array>
#include <cstdint>
#include <map>
#include <optional>
#include <vector>

class TKVTarget;

namespace Pellam {

// The one device type the program serves: KVP10.
inline constexpr int kPellamTypeID = 9;
bool IsSupportedTypeID(int aTypeID);

using TRecStatusInput = TKVRecStatusInput;

// The recording commands, the alarm commands and the sensor buttons.
extern const char *const kRecordingActions[11];
extern const char *const kAlarmActions[7];

// The action states EnableRecStatus sets for a recording status: the
// recording commands first disabled and the alarm commands hidden, then by
// status what it offers. "GRAPH" stands for the graph actions being
// enabled (their own rules apply).
TActionStates EnableRecStatusStates(const TRecStatusInput &aIn);

// The job codes, the command sequences (CommandJobs) and the automatic
// first read (AutoReadStarts) are the probe session's.
using namespace ::ProbeJobs;

// The probe's firmware, memory, interval and alarm option as the admin page
// lists them.
QString AdminPageText(const TKVTarget &aTarget);

} // namespace Pellam
