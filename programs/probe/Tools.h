#pragma once
// Decisions of the probe program that need no window: the connection mode,
// the battery charge, and which actions a recording status offers.

#include "device/KVBattery.h"
#include "programs/probe/CommandLine.h"
#include "views/KVAutoConvertKDL.h"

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

// How the program reaches its probe.
struct TConnectMode {
    bool IsLocal = true;       // direct on the probe port
    QString PortName;          // "COM1".."COM16" (or "Standard COM")
    bool IsSupported = true;   // the data-bus device type is served
    QString Error;             // a data-bus look-up that found no record
};

// Direct mode when neither ID= nor TYPE= named a device; the port is then
// the probe port of the settings (index 0 = "COM1"). On the data bus the
// port is the access point's; with DEVINDEX= and APINDEX= both records are
// looked up in the device database, and a record that is not found gives
// an error naming the index (no port is opened then). Without both indexes
// the access-point table's current record gives the port.
TConnectMode DecideConnectMode(const TCommandLine &aLine, int aRegPortPrb, TKVDbsModul *aDbs);

// Visibility and enabled state an action is set to; an empty part leaves
// that part of the action as it is.
struct TActionState {
    std::optional<bool> Visible;
    std::optional<bool> Enabled;
};
using TActionStates = std::map<QString, TActionState>;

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
