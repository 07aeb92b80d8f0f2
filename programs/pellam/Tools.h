#pragma once
// Decisions of the Pellam program that need no window: the connection mode,
// the battery charge, the automatic first read, which actions a recording
// status offers and the job sequence of every device command.

#include "device/KVBattery.h"
#include "programs/pellam/CommandLine.h"
#include "views/KVAutoConvertKDL.h"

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

// How the program reaches its probe.
struct TConnectMode {
    bool IsLocal = true;       // direct on the probe port
    QString PortName;          // "COM1".."COM16"
    bool IsSupported = true;   // the data-bus device type is served
    QString Error;             // a data-bus look-up that found no record: no port
};

// Direct mode when neither ID= nor TYPE= named a device; the port is then
// the probe port of the settings (index 0 = "COM1"). On the data bus the
// port is the access point's; with DEVINDEX= and APINDEX= both records are
// looked up in the device database, and a record that is not found gives
// an error naming the index (no port is opened then, never the port of
// whatever record the table happens to stand on). Without APINDEX= the
// table's first access point gives the port.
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

// The automatic first read of a connection (recording status 4 and above):
// with an empty battery always; else when automatic reading is on, this is
// the first contact, the probe holds data and the main data file does not
// hold its last record yet.
struct TAutoReadInput {
    int RecStatus = 0;
    bool BatteryEmpty = false;
    bool AutoRead = true;
    bool FirstContact = true;
    int Flags = 0;
    bool MainDataReady = false;
    uint32_t MainLast = 0;
    uint32_t DeviceLast = 0;
};
bool AutoReadStarts(const TAutoReadInput &aIn);

// One job of the queue as a command inserts it.
struct TJob {
    int32_t What = 0, StartAt = 0, Delay = 0, Param1 = 0;
    bool operator==(const TJob &) const = default;
};

// Job codes.
inline constexpr int kJobQuery = 1;
inline constexpr int kJobValue = 2;
inline constexpr int kJobRecord = 3;
inline constexpr int kJobControl = 4;
inline constexpr int kJobDelay = 6;
inline constexpr int kJobRead = 7;
inline constexpr int kJobCalcWrite = 10;
inline constexpr int kJobCalcRead = 11;
inline constexpr int kJobWriteSenOpt = 14;
inline constexpr int kJobReadSenOpt = 15;
inline constexpr int kJobRecErase = 20;
inline constexpr int kJobRecSuspend = 21;
inline constexpr int kJobRecStart = 22;
inline constexpr int kJobRecInfoWrite = 23;
inline constexpr int kJobRecInfoRead = 24;
inline constexpr int kJobAlarmWrite = 25;
inline constexpr int kJobAlarmRead = 26;
inline constexpr int kJobAlarmOn = 27;
inline constexpr int kJobAlarmOff = 28;
inline constexpr int kJobAlarmReset = 29;
inline constexpr int kJobAlarmPreset = 30;
inline constexpr int kJobUserText = 40;
inline constexpr int kJobWakeUp = 42;
inline constexpr int kJobRtc = 43;

// The device commands of the window, each confirmed by its dialog.
enum class TCommand {
    RecWrite, RecControl, RecPause, RecStart, RecErase, RecRead, RecRTC, WriteTxt, SetLocation, SetModeTOC,
    SetModeREL, SetModeRELCancel, OptionsSen, SetAlarm, AlarmOnOff, EraseAlarm, SetAlarmPortOptions, Refresh
};

struct TCommandArgs {
    int32_t StartAt = 0;       // RecStart: the start time chosen
    double DatumMetres = 0;    // SetModeTOC: the datum entered
    int PrsSensor = 0;
    int SensorIndex = 0;       // AlarmOnOff, EraseAlarm
    bool AlarmEnabled = false; // AlarmOnOff: a limit of the sensor is on
};

// The jobs a confirmed command queues, in order. Every device sequence but
// the read and the clock starts with wake-ups.
std::vector<TJob> CommandJobs(TCommand aCommand, const TCommandArgs &aArgs = {});

// The probe's firmware, memory, interval and alarm option as the admin page
// lists them.
QString AdminPageText(const TKVTarget &aTarget);


} // namespace Pellam
