#pragma once
// A simulated multi data logger: its configuration, record and event-log
// stores, control jobs, desktops and a small file system, and the answer to
// every request of the logger protocol. MdlSimServer puts it behind a
// loopback TCP port.
//
// By default it behaves like a logger in the field: an MDL00 (type 58)
// whose clock runs with the PC's (UTC, seconds since 1995-01-01; it never
// steps back), recording once a minute into a store that ends at the
// present and grows while the recording runs; it keeps what it is
// programmed with (names, record counter, datum, measuring point, options),
// writes its event log and a text log, and reports records to read.
//
// Where the logger's side of the protocol is not pinned down by what the
// program reads, the simulator takes the plain reading and says so where
// it answers.

#include <array>
#include <cstdint>
#include <deque>
#include <map>
#include <string>
#include <vector>

namespace limnoro::sim {

enum class MdlFirmware { Classic, XL, V3 };

struct MdlSimAI {
    uint8_t sensorId = 224;
    uint8_t unitId = 0;
    uint8_t userRights = 0;
    int32_t digits = 65000;
    int32_t rangeMin = 0;
    int32_t rangeMax = 20000;
    std::string alias, unitText;
    uint8_t median = 0, len = 10, prec = 2;
    double dRangeMin = 0, dRangeMax = 20;
    uint32_t value = 0;
};

struct MdlSimDI {
    uint8_t sensorId = 240;
    uint8_t userRights = 0;
    std::string alias, textOn, textOff;
};

struct MdlSimSensor {
    uint8_t typeId = 0, sensorId = 16, unitId = 32, userRights = 0;
    int32_t digits = 60000, rangeMin = 0, rangeMax = 100000;
    // Options: bit 0 the parameter, bit 1 the display settings are set.
    uint8_t optFlags = 2;
    uint8_t paramUnitId = 0;
    int32_t param1 = 0, param2 = 0;
    uint8_t viewUnitId = 32, len = 10, prec = 3, modeId = 0;
    uint32_t value = 0;
};

struct MdlSimSlot {
    uint8_t typeId = 0; // 0: no probe
    uint16_t serialId = 0;
    uint8_t battery = 0, batteryVolt = 0;
    std::string name;
    uint8_t gokUnit = 0, rokUnit = 0;
    int32_t gok = 0, rok = 0, density = 999800;
    std::vector<MdlSimSensor> sensors;
};

struct MdlSimCtrl {
    uint8_t kind = 1; // 1 fixed interval, 2 table
    uint16_t user = 0;
    uint32_t start = 0, stop = 0;
    std::string name;
    int32_t delta = 60;
    uint8_t tableOptions = 0;
    std::vector<std::pair<uint16_t, uint16_t>> rows; // count, interval code
    // Sent while a recording was programmed for its start, running or
    // paused, for a later start: it takes over when the clock reaches it.
    bool pending = false;
};

struct MdlSimDeskElem {
    uint8_t group = 0, groupIdx = 0, groupSubIdx = 0;
    uint16_t top = 0, left = 0;
    uint8_t len = 0, prec = 0, unitId = 0, modeId = 0;
    std::string header;
    std::array<uint32_t, 6> colors{};
};

struct MdlSimPage {
    bool present = true; // false: element and colour requests are refused
    bool visible = false;
    std::string name;
    std::array<MdlSimDeskElem, 24> elems{};
};

struct MdlSimLogItem {
    uint32_t time = 0;
    uint16_t user = 0;
    uint8_t what = 0;
    std::array<uint8_t, 25> rest{}; // bytes 7..31 of the item
};

// Faults the logger shows on request, each for the next reply to Cmd (-1:
// any command) and then forgotten.
// ShortPacket: the data cut to half; Repeat: a record or log packet sent
// again instead of the next one.
enum class MdlFault { Nak, Silence, BadChecksum, Trailing, Split, Disconnect, ShortPacket, Repeat };
struct MdlFaultReq {
    int cmd = -1;
    MdlFault fault = MdlFault::Nak;
    int times = 1;
};

// Device type of a multi data logger ("MDL00"), the letter "M" of its files.
inline constexpr uint8_t kMdlTypeId = 58;

struct MdlSimConfig {
    MdlFirmware fw = MdlFirmware::Classic;
    std::string version;
    uint8_t typeId = kMdlTypeId;
    uint16_t serialId = 1234;
    uint64_t winConId = 0x1122334455667788ull;
    std::string nameId = "MDL-SIM";
    std::string osVersion = "SimOS 1.0";
    uint8_t numAO = 0, numDO = 0;
    uint16_t maxPCtoMDL = 1000, maxMDLtoPC = 1000;
    bool longVersionReply = true; // 84 bytes with packet sizes and folders
    std::string flash = "\\CompactFlash\\", root = "mdl\\", bin = "bin\\", recDir = "rec\\", logDir = "log\\",
                usr = "usr\\";
    std::vector<MdlSimAI> ai;
    std::vector<MdlSimDI> di;
    uint32_t diStates = 0;
    std::array<MdlSimSlot, 8> pbSlots{};
    uint8_t numPB = 0;
    // Status. The flags answered carry bit 0 (records to read) whenever the
    // store holds records, besides the bits set here.
    uint8_t recStatus = 5, errStatus = 0, flags = 0, options = 0;
    bool serviceMode = false; // NAK to command 16
    // Clock: the PC's UTC clock plus clockOffset seconds, or standing at
    // fixedTime when that is not 0 (a test that needs a clock that stands).
    int64_t clockOffset = 0;
    uint32_t fixedTime = 0;
    // While recording (status 5) a record is added each time the interval
    // has passed on the clock; a recording waiting for its start (status 4)
    // begins when the clock reaches startAt.
    bool growWhileRunning = true;
    uint32_t startAt = 0;
    // Modem.
    std::string pin = "4711";
    bool useModem = true, usePIN = true;
    // Record configuration.
    uint16_t recUser = 0;
    uint8_t recOptions = 4;
    uint8_t activeCtrl = 0;
    uint8_t maxCtrl = 0; // 0 stands for 16
    uint16_t recCounter = 1;
    uint32_t maskAI = 0, maskDI = 0, maskPB = 0;
    std::string recName = "Sim recording";
    std::string tsName = "Site", mpName = "Point";
    std::vector<MdlSimCtrl> ctrl;
    // Counts the logger announces beyond what it holds (0: the true count).
    uint8_t announceAI = 0, announceCtrl = 0;
    // Desktops.
    std::array<MdlSimPage, 8> pages{};
    std::vector<std::array<uint8_t, 12>> graph;
    // Stores: the recording began at firstTime (its first record) and
    // measures every interval seconds.
    uint32_t firstTime = 0, interval = 60;
    uint32_t nextTime = 0; // the next measurement of the running recording
    std::vector<MdlSimLogItem> log;
    std::map<std::string, std::vector<uint8_t>> files; // name (no folder) -> content
    uint32_t announceFileSize = 0;                     // size the open answers (0: the true size)
};

// What one connection remembers between requests.
struct MdlSimSession {
    size_t nextRecord = 0;
    size_t lastRecordStart = 0;
    bool repeat = false;
    size_t nextLog = 0;
    uint16_t maxPkt = 1000;
    uint16_t maxLogPkt = 1000;
    std::map<uint16_t, std::pair<std::string, uint16_t>> handles; // name, block size
    uint16_t nextHandle = 1;
};

struct MdlReply {
    enum Kind { Ack, Nak, Data } kind = Data;
    std::vector<uint8_t> data;
};

struct MdlAnswer {
    std::vector<uint8_t> bytes;
    bool silent = false;
    bool disconnect = false;
    bool split = false;
};

class MdlSim {
public:
    MdlSimConfig cfg;
    // The record store: whole records of RecSizeWithT() bytes each.
    std::vector<uint8_t> records;
    // Every request frame received (command and data), for the tests.
    std::vector<std::pair<uint8_t, std::vector<uint8_t>>> received;
    std::deque<MdlFaultReq> faults;

    // Layout of one record: time, DI words, one u16 per recorded AI and per
    // sensor of a recorded slot.
    int DIWords() const;
    int RecSizeWithT() const;
    // The byte offset of a recorded value in the record, or -1.
    int32_t ByteOffsetAI(int n) const;
    int32_t ByteOffsetDI(int n) const;
    int32_t ByteOffsetPB(int slot, int j) const;
    int NumRecords() const;
    uint32_t RecordTime(size_t i) const;
    // Appends n records continuing the store; the clock goes on with them
    // when they would lie in its future.
    void AddRecords(int n);
    // The logger's clock (device seconds); never earlier than an answer
    // given before.
    uint32_t Now() const;
    // The time of the next measurement of the running recording.
    uint32_t NextTime() const;
    // A control job sent (99): one for at once replaces the active job and
    // every job waiting and measures with its interval from now on; one
    // for later waits behind the others. False: the job buffer is full.
    bool TakeControlJob(MdlSimCtrl aJob);
    // What the clock brought since the last request: records of a running
    // recording, the start of one waiting for its start.
    void Tick();
    // The clock set to aTime from now on (never back).
    void SetClock(uint32_t aTime);
    void ExchangeProbe(int slot, uint8_t typeId, uint16_t serialId);

    MdlAnswer Answer(MdlSimSession &s, uint8_t cmd, const std::vector<uint8_t> &data);
    std::vector<uint8_t> MakeFrame(uint8_t cmd, const std::vector<uint8_t> &data) const;

    static std::vector<uint8_t> LogItemBytes(const MdlSimLogItem &it);
    // Event-log items of the kinds the logger writes: an action (0: 16
    // recording started, 17 restart after a failure, 18 paused, 19 ended),
    // the interval of a recording (1, code 32), a user text (2, 24
    // characters).
    void LogAction(uint32_t aTime, uint16_t aUser, uint8_t aAction);
    void LogInterval(uint32_t aTime, uint16_t aUser, uint32_t aFrom, uint32_t aInterval);
    void LogText(uint32_t aTime, uint16_t aUser, const std::string &aText);
    // A line of the logger's own text log ("system.log"): its time and the
    // text, CR LF.
    void SystemLogLine(uint32_t aTime, const std::string &aText);

private:
    MdlReply Reply(MdlSimSession &s, uint8_t cmd, const std::vector<uint8_t> &data);
    // Keeps an acknowledged input or probe display option write.
    void KeepInputOptions(uint8_t cmd, const std::vector<uint8_t> &data);
    // Keeps a recording programmed, started, paused or erased.
    bool ReplyRecording(uint8_t cmd, const std::vector<uint8_t> &data, MdlReply &aReply);
    // The first job after the active one waiting for its start, when that
    // start lies at or before aTime; else -1.
    int PendingJobDue(uint32_t aTime) const;
    void ActivateJob(size_t i);
    // The record at aTime with the values the inputs and probes measure.
    void AppendRecord(uint32_t aTime);
    mutable uint32_t fLastNow = 0;
};

// The demonstration logger of each firmware generation: AI inputs, DI
// inputs, PB pbSlots (the first PB - 1 of them with probes), control jobs,
// pages, files, and a recording running since `records` minutes with its
// event log and text log.
void MakeDemoLogger(MdlSim &sim, MdlFirmware fw, int numAI = 4, int numDI = 3, int numPB = 3, int records = 200);

} // namespace limnoro::sim
