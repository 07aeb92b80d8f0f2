#pragma once
// The far side of a probe link: a probe's memory and behaviour, without any
// transport. It takes the bytes a program sends, frames them as a probe does
// (start byte, length, end byte, checksum; everything else on the line is
// noise, wake-up zeros included) and answers each request from its device
// image and its record and log store. The pseudo-terminal front end feeds it
// and writes what it answers; tests can also drive it directly.
//
// Where the protocol leaves the device's side open, the probe here takes the
// plain reading; each such choice is written down where it is made.
//
// This is the full probe (every command, the probe's state, faults per
// command). ProbeSim beside it is the small handler-table probe the serial
// link tests use; probe_sim runs this one.
//
// Plain readings of the device side taken here:
// - programming a recording (97) starts a new one: records, log and control
//   program go, the recording counter goes up by one, and the start time
//   sets the probe's clock (the probe has no clock command of its own);
// - the erase (106) leaves no recording, data, log, program, measuring-point
//   data, aliases or alarm settings; calculation sets, counters and an
//   analog input's scaling (alias range and unit) stay; a
//   sensor whose alias set went declines alias reads (59, 61) with NAK until
//   the next alias write (62, 63);
// - the alarm state byte (178) repeats the alarm options in bits 0..3;
// - a run of zero bytes (a wake-up) brings the probe back to 9600 baud;
// - the baud command is taken only by type 9 from firmware 9000 on;
// - a start (104) without a programmed recording is refused with NAK;
// - a user text (162) is kept as a text item of the log.

#include <cstdint>
#include <functional>
#include <map>
#include <string>
#include <vector>

namespace limnoro::sim {

// One sensor as the probe reports it (sensor list, alias, calculation and
// alarm replies) and its current reading.
struct SimSensor {
    uint8_t typeId = 0;    // sensor module type id
    uint8_t sensorId = 16; // kind: 16 rel. pressure, 48 temperature, ...
    uint8_t unitId = 0;    // unit of the range values
    uint16_t serialId = 0;
    uint8_t senOptions = 2; // bits 0..2: bytes of a value in a record
    uint8_t valOptions = 0;
    uint16_t baseCalDate = 0;
    uint16_t userCalDate = 0;
    uint32_t digits = 60000;
    int32_t rangeMin = 0;
    int32_t rangeMax = 100000;

    bool hasAlias = true; // false: the probe declines 59/61 with NAK
    uint8_t outUnitId = 0;
    uint8_t displayFormat = 0; // precision bits 0..2, ROK flag bit 3, length bits 4..7
    std::string alias;         // 16 characters (15 for analog inputs)
    int32_t aliasMin = 0;      // analog inputs only
    int32_t aliasMax = 0;
    std::string aliasUnit; // analog inputs only, 5 characters

    bool hasCalc = true; // false: NAK to 57
    uint8_t calcUnit[2] = {0, 0};
    int32_t calcParam[2] = {0, 0};

    bool hasAlarm = true; // false: NAK to 176/178 for this sensor
    uint8_t alarmUnit = 0;
    uint8_t alarmMode = 0;
    uint8_t alarmOptions = 0; // bit 0 low defined, 1 high defined, 2 low on, 3 high on
    int32_t alarmLow = 0;
    int32_t alarmHigh = 0;
    uint8_t repMode = 0;
    uint8_t repOptions = 0;
    int32_t repTime = 0;
    int32_t repValue = 0;
    uint8_t alarmState = 0; // bits 4, 5: active alarms (0..3 come from the options)
    uint32_t alarmStateTime = 0;

    uint32_t liveValue = 0; // answer to 48 (u32 per sensor)

    bool IsAI() const { return sensorId == 224 || sensorId == 225 || sensorId == 232; }
    uint8_t ValueSize() const;
};

// One entry of the control program.
struct SimCtrlEntry {
    uint8_t kind = 1; // 1 interval, 2 table, 3 event control
    uint16_t user = 0;
    uint32_t start = 0;
    uint32_t stop = 0x7FFFFFFF;
    std::string name;
    uint32_t delta = 60;                              // kind 1: seconds
    uint8_t tableOptions = 0;                         // kind 2
    std::vector<std::pair<uint16_t, uint16_t>> items; // kind 2: count, interval code
    uint8_t refChn = 0;                               // kind 3
    uint8_t evUnitId = 0;
    uint16_t minStep = 0; // interval codes
    uint16_t maxStep = 0;
    int32_t stepValue = 0;
};

// Everything the probe holds besides its records and log.
struct SimProbeConfig {
    // identity (frame header and identify reply)
    uint8_t typeId = 9;
    uint16_t serialId = 0x1234;
    uint16_t busId = 1;
    bool sendTypeIdAdd = true; // identify reply with the additional type byte
    uint8_t typeIdAdd = 0;
    // info reply
    uint8_t maxSensors = 8;
    uint16_t version = 9100;
    uint16_t fwDate = 0x4A0F;
    uint8_t hwOpt1 = 0x21; // bit 0 ring memory, bit 5 alarm option
    uint8_t hwOpt2 = 0;    // bit 4 32-bit intervals, bit 5 14-day intervals
    uint32_t memSize = 4u * 1024 * 1024;
    uint32_t sectorSize = 4096;
    // status reply
    uint8_t recStatus = 5;
    uint8_t errStatus = 0;
    uint8_t flags = 0;
    uint8_t senStatus = 0;
    uint8_t batteryVolt = 36;
    uint8_t batteryLevel = 90;
    uint16_t recCount = 7;
    uint16_t accCount = 3;
    // device clock: seconds added to the PC's clock
    int64_t clockOffset = 0;
    // sensors and recording
    std::vector<SimSensor> sensors;
    uint16_t recUser = 0x4241;
    uint8_t recOptions = 0; // bit 0 ring, bit 1 LF 20 °C, bit 2 UTC
    uint16_t channelMask = 0;
    std::string recName;
    uint32_t recStart = 0;
    uint8_t activeCtrl = 0;
    std::vector<SimCtrlEntry> ctrl;
    // measuring point
    bool hasLocation = true;
    uint8_t gokUnit = 0;
    uint8_t rokUnit = 0;
    int32_t gok = 0;
    int32_t rok = 0;
    uint32_t density = 999800;
    std::string tsName;
    std::string mpName;
    uint16_t angle = 0;
    // alarm output presets
    bool alarmPresetsNak = false;
    uint8_t alarmOutMode = 0;
    int32_t pulseWidth = 6000;
    // memory reply
    uint32_t lastAccess = 0;
    bool memoryWithNext = true; // 24-byte memory reply (with the next-record time)
    // answer of 176/178 with index 255 (when the probe supports it)
    bool multiAlarm = true;
    // reply form for records: 136 records with times, 137 start time and
    // interval, or alternating between them from reply to reply
    enum class RecordForm { WithTimes, WithInterval, Alternate } recordForm = RecordForm::WithTimes;
    // a running recording grows by one record per interval of control entry 0
    bool growWhileRunning = true;

    bool UseDelta32() const { return (typeId == 9 && version == 4100) || (hwOpt2 & 0x10); }
    bool IsUTC() const { return recOptions & 0x04; }
    uint16_t RecSize() const; // bytes of a record without its time
};

// Faults injected into the answers. Each fault applies to requests of one
// command (or any, with command -1): it lets `after` of them pass, then hits
// the next `times` ones (-1: all from then on).
enum class SimFault {
    Silence,       // no answer at all
    Nak,           // NAK instead of the proper answer
    Ack,           // ACK instead of the proper answer
    BadChecksum,   // the answer's checksum is wrong
    ZeroChecksum,  // checksum byte 0 (the receiver accepts it unchecked)
    Noise,         // `param` noise bytes before the answer
    Split,         // the answer written in pieces of `param` bytes, 5 ms apart
    Trailing,      // `param` bytes (0x00 pattern) after the answer
    ForeignSerial, // the answer carries serial id `param`
    Delay,         // the answer only after `param` ms
    Vanish,        // from here on the probe answers nothing
    WrongCommand,  // a data answer with command number `param`
    PartialRecord, // a record answer cut by one byte (no whole records)
    LateReply,     // the previous proper answer to this command, late, before the answer
    Refuse,        // NAK (`param` != 0: no answer), and the request is not carried
                   // out: the probe's state stays as it was
};

struct SimFaultSpec {
    SimFault kind;
    int command = -1;
    int after = 0;
    int times = 1;
    int param = 0;
    int seen = 0; // matching requests so far
};

// What the probe writes in answer to one request.
struct SimAnswer {
    std::vector<uint8_t> bytes;
    int delayMs = 0;   // before the first byte
    int splitSize = 0; // > 0: write in pieces of this size
    int splitGapMs = 5;
    int baudAfter = -1; // line speed index in effect after the answer
};

class SimProbe {
public:
    SimProbe();

    SimProbeConfig cfg;

    // Records: blocks of RecSize() + 4 bytes (u32 time, then the values of
    // the recorded sensors in sensor order), in time order. Log: 32-byte log
    // items as a log file holds them (time, user, kind, overlay), time order.
    std::vector<uint8_t> records;
    std::vector<uint8_t> logItems;
    std::vector<std::string> userTexts;

    // Fills the store with n records from `first`, `interval` seconds apart,
    // and a log item of every kind at times between them (never at a record's
    // time, see Answer132).
    void FillHistory(int n, uint32_t first, uint32_t interval, int logEvery = 0);
    int NumRecords() const;
    uint32_t RecordTime(int i) const;
    int NumLogItems() const { return static_cast<int>(logItems.size() / 32); }

    // Device clock (device time base).
    uint32_t Now() const;

    void AddFault(SimFaultSpec f) { faults.push_back(f); }
    void ClearFaults() {
        faults.clear();
        vanished = false;
    }
    bool Vanished() const { return vanished; }

    // Feeds bytes from the line; returns the answers of the requests they
    // completed, in order.
    std::vector<SimAnswer> Feed(const uint8_t *data, size_t n);

    // Current line speed index (0 9600 .. 4 115200) and its bits per second.
    // A wake-up burst (a run of zero bytes) brings the probe back to 9600.
    int BaudIndex() const { return baudIndex; }
    void SetBaudIndex(int i) { baudIndex = i; }
    static int BaudOfIndex(int index);

    // Every request the probe received, command numbers in order, and the
    // last request's data.
    std::vector<int> commandLog;
    std::vector<std::vector<uint8_t>> requestLog;
    int requestsWithBadFrame = 0;

    // Called for every complete request (before it is answered).
    std::function<void(int cmd)> onRequest;

    // Frame builder as the probe sends it (ctTypeEX, checksum on).
    std::vector<uint8_t> MakeFrame(uint8_t cmd, const std::vector<uint8_t> &data) const;
    static uint8_t Checksum(const uint8_t *p, size_t n);

private:
    std::vector<SimFaultSpec> faults;
    bool vanished = false;
    int baudIndex = 0;
    int zeroRun = 0;
    int recordReplies = 0;
    std::vector<uint8_t> rx;
    // The last proper answer to each command, for a late repetition.
    std::map<uint8_t, std::vector<uint8_t>> lastAnswer;

    void Grow();
    SimAnswer Handle(uint8_t cmd, uint16_t serial, const std::vector<uint8_t> &d);
    SimAnswer Answer132(uint32_t from, uint16_t pktSize);
    SimAnswer Frame(uint8_t cmd, const std::vector<uint8_t> &data) const;
    static SimAnswer Ack();
    static SimAnswer Nak();
    void ApplyFaults(uint8_t cmd, SimAnswer &a);
    // 0 when no Refuse fault hits this request of cmd; 1 when it is refused
    // with NAK, 2 when it is refused without an answer.
    int Refused(uint8_t cmd);
    void AppendLog(uint32_t time, uint16_t user, uint8_t what, const std::vector<uint8_t> &overlay);
};

// A KVP10-like probe (type 9 with the baud switch and the alarm option): a
// pressure, a temperature and a conductivity sensor and a 4-20 mA input, all
// recorded every 60 s by an interval program, measuring-point data and alarm
// limits set. No records.
void MakeDemoProbe(SimProbe &p);

// A Pellam probe (type 9, model KVP10): exactly a pressure (level) and a
// temperature sensor, both recorded every 60 s by an interval program;
// firmware 4100 (intervals up to 14 days), the alarm option, no baud switch.
// aUTC: the recording keeps UTC. No records.
void MakePellamProbe(SimProbe &p, bool aUTC = false);

} // namespace limnoro::sim
