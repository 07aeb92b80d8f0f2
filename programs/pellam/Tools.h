#pragma once
// Decisions of the Pellam program that need no window: the connection mode,
// the battery charge, which actions a recording status offers and the admin
// page's text.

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

class TKVDbsModul;
class TKVTarget;

namespace Pellam {

// The one device type the program serves: KVP10.
inline constexpr int kPellamTypeID = 9;
bool IsSupportedTypeID(int aTypeID);

// How the program reaches its probe: the probe programs' one rule
// (base/KVDevCommandLine) with the device types the program serves.
using TConnectMode = TDevConnectMode;
TConnectMode DecideConnectMode(const TCommandLine &aLine, int aRegPortPrb, TKVDbsModul *aDbs);

struct TRecStatusInput {
    int RecStatus = 0;
    int Flags = 0;
    int Battery = 0;       // per cent
    bool IsAdmin = false;
    int NumOfSen = 0;
    int PrsSensor = -1;    // pressure channel, -1: none
    bool MainDataReady = false; // main data file exists and is initialised
};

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
