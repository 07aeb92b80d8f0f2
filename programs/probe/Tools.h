#pragma once
// Decisions of the probe program that need no window: the connection mode,
// the battery charge, and which actions a recording status offers.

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

class TKVDbsModul;

namespace Probe {

// Device type ids the program serves: KVL10, KVL30, KVI00, KVP00, PLX10, PLX30.
bool IsSupportedTypeID(int aTypeID);

// How the program reaches its probe: the probe programs' one rule
// (base/KVDevCommandLine) with the device types the program serves.
using TConnectMode = TDevConnectMode;
TConnectMode DecideConnectMode(const TCommandLine &aLine, int aRegPortPrb, TKVDbsModul *aDbs);

struct TRecStatusInput {
    int RecStatus = 0;
    int Flags = 0;
    int Battery = 0; // per cent
    bool IsPlexa = false;
    bool IsAdmin = false;
    int NumOfSen = 0;
    int PrsSensor = -1; // pressure channel, -1: none
    std::array<bool, 8> HasCalc{};
    bool CtrlFixedInterval = false; // active control entry of the fixed-interval kind
    bool MainDataReady = false;     // main data file exists and is initialised
};

// The action states EnableRecStatus sets for a recording status: the
// connected actions first disabled and the channel families hidden, then
// by status what it offers. "GRAPH" stands for the graph actions being
// enabled (their own rules apply).
TActionStates EnableRecStatusStates(const TRecStatusInput &aIn);


// The connected actions and the names of the channel families.
extern const char *const kConnectedActions[13];
extern const char *const kChannelFamilies[3];

} // namespace Probe
