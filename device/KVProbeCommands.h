#pragma once
// The device commands of the probe programs (the probe program and Pellam)
// as their job queue runs them: the job codes, the job sequence a confirmed
// command queues, the jobs a declined one queues, the automatic first read
// of a connection, and the values a command sends (a datum in millimetres,
// a normalisation zero, the measurement-point answer taken into the image).
//
// Metres become millimetres or base units by rounding, never by truncation:
// 2.01 m is 2010 mm although 2.01 * 1000 computes as 2009.999...

#include "device/KVExecPBB.h"

#include <cstdint>
#include <vector>

class TKVPktIN;
class TKVTarget;
class TSensor;
struct TSensorData;

namespace ProbeJobs {

// Pause between two value reads, and after a failed command or poll.
inline constexpr int kPollPauseMs = 500;

// One job of the queue as a command inserts it.
struct TJob {
    int32_t What = 0, StartAt = 0, Delay = 0, Param1 = 0;
    bool operator==(const TJob &) const = default;
};

// The device commands of the two windows, each confirmed by its dialog.
enum class TCommand {
    RecWrite,        // new recording
    RecControl,      // new interval (Pellam)
    RecControlNew,   // new control job (probe program)
    RecControlErase, // pending control jobs deleted (probe program)
    RecPause,
    RecStart,
    RecErase,
    RecRead,
    RecRTC,
    WriteTxt,
    SetLocation,
    SetModeTOC,
    SetModeREL,       // a normalisation zero, after wake-ups
    SetModeRELCancel, // a cancelled normalisation (Pellam)
    OptionsSen,       // sensor settings into the probe, after wake-ups
    SensorOptions,    // sensor settings into the probe at once (probe program)
    ModeSenGlobal,    // normalisation and datum of all channels
    SetAlarm,
    AlarmOnOff,
    EraseAlarm,
    SetAlarmPortOptions,
    Refresh,
    ResumePoll, // polling again after a declined command
};

struct TCommandArgs {
    int32_t StartAt = 0;    // RecStart: the start time chosen
    double DatumMetres = 0; // SetModeTOC: the datum entered
    int PrsSensor = 0;
    int SensorIndex = 0;       // AlarmOnOff, EraseAlarm
    bool AlarmEnabled = false; // AlarmOnOff: a limit of the sensor is on
};

// The jobs a confirmed command queues, in order. Every device sequence but
// the read, the clock and the control job starts with wake-ups.
std::vector<TJob> CommandJobs(TCommand aCommand, const TCommandArgs &aArgs = {});

// The jobs a declined command queues. A window that polls all the time
// wakes the probe and reads again (a read that ended while the dialog held
// the queue had its follow-ups dropped); one that reads on request queues
// nothing, but a cancelled normalisation reads the values once more.
std::vector<TJob> DeclineJobs(TCommand aCommand, bool aPollsContinuously);

// The automatic first read of a connection (recording status 4 and above):
// with aReadOnEmptyBattery and an empty battery always; else when automatic
// reading is on, this is the first contact, the probe holds data and the
// main data file does not hold its last record yet.
struct TAutoReadInput {
    int RecStatus = 0;
    bool BatteryEmpty = false;
    bool ReadOnEmptyBattery = true;
    bool AutoRead = true;
    bool FirstContact = true;
    int Flags = 0;
    bool MainDataReady = false;
    uint32_t MainLast = 0;
    uint32_t DeviceLast = 0;
};
bool AutoReadStarts(const TAutoReadInput &aIn);

// Units of the datum and normalisation values.
inline constexpr uint8_t kUnitScale1000 = 4; // the analog inputs' parameter unit
inline constexpr uint8_t kUnitPascal = 16;
inline constexpr uint8_t kUnitMillimetre = 33;
inline constexpr uint8_t kUnitMetres = 36;

// A datum in m as mm, rounded (job 10 and the datum of an analog input).
int32_t DatumMetresToMM(double aMetres);
// A value of unit aUnitID in its base unit, rounded to 32 bits.
int32_t RoundedBaseValue(uint8_t aUnitID, double aValue);

// The pending calculation set of an analog input used as datum: the depth in
// m as mm.
void SetAnalogDatum(TSensorData &aWrite, double aMetres);
// The pending calculation set of a normalisation zero entered in the
// sensor's output unit (an analog input's in its alias value, unit id 4).
void SetNormalisationZero(const TSensor &aSensor, TSensorData &aWrite, double aValue);
// The pending calculation set and the parameters of a datum of the pressure
// sensor in m (the normalisation and datum dialog).
void SetPressureDatum(TSensorData &aWrite, double aMetres);

// Whether the pressure sensor aIndex has a present value to refer a datum
// to: job 10 sends the present pressure with the datum, and a missing value
// (digits 0xFFF0 and above) would send a pressure made from those digits.
bool HasPresentPressure(const TKVTarget &aTarget, int aIndex);
// The present value of sensor aIndex in Pa, truncated (0 without one).
int32_t PresentPressurePa(TKVTarget &aTarget, int aIndex);

// The measurement-point answer (command 112) into READ.INFO and WRITE.INFO
// with the heights in the base unit, as the connection's query takes it; an
// inclination above the device limit counts as 0, so no level is divided by
// the cosine of a right angle. False, with nothing changed, for a reply too
// short for its layout.
bool TakeLocationAnswer(TKVTarget &aTarget, const TKVPktIN &aPkt);

} // namespace ProbeJobs
