#include "tests/sim/MdlSim.h"

#include <algorithm>
#include <chrono>
#include <cmath>
#include <cstring>
#include <ctime>
#include <numbers>
#include <optional>

namespace limnoro::sim {

namespace {

// A reply data area being filled at fixed offsets.
struct Buf {
    std::vector<uint8_t> d;
    explicit Buf(size_t n = 0) : d(n, 0) {}
    void need(size_t n) {
        if (d.size() < n)
            d.resize(n, 0);
    }
    void u8(size_t p, uint32_t v) {
        need(p + 1);
        d[p] = static_cast<uint8_t>(v);
    }
    void u16(size_t p, uint32_t v) {
        u8(p, v);
        u8(p + 1, v >> 8);
    }
    void u32(size_t p, uint32_t v) {
        u16(p, v);
        u16(p + 2, v >> 16);
    }
    void i32(size_t p, int32_t v) { u32(p, static_cast<uint32_t>(v)); }
    void single(size_t p, float f) {
        uint32_t b;
        std::memcpy(&b, &f, 4);
        u32(p, b);
    }
    void text(size_t p, size_t n, const std::string &s) {
        need(p + n);
        for (size_t i = 0; i < n && i < s.size(); ++i)
            d[p + i] = static_cast<uint8_t>(s[i]);
    }
};

uint32_t U16(const std::vector<uint8_t> &d, size_t p) { return p + 2 <= d.size() ? d[p] | d[p + 1] << 8 : 0; }
uint32_t U32(const std::vector<uint8_t> &d, size_t p) {
    return p + 4 <= d.size() ? U16(d, p) | U16(d, p + 2) << 16 : 0;
}
uint8_t U8(const std::vector<uint8_t> &d, size_t p) { return p < d.size() ? d[p] : 0; }

std::string Lower(std::string s) {
    std::transform(s.begin(), s.end(), s.begin(), [](unsigned char c) { return std::tolower(c); });
    return s;
}

// 1995-01-01 00:00:00 UTC in Unix seconds: device time 0.
constexpr int64_t kDeviceEpochUnix = 788918400;
// Records one request may add at most (a clock moved far ahead).
constexpr uint32_t kMaxGrowPerTick = 100000;
// Recording options bit 2: the logger keeps UTC.
constexpr uint8_t kRecOptUTC = 0x04;
// Status flags bit 0: the store holds records to read.
constexpr uint8_t kFlagRecords = 0x01;
// Log actions and the interval code of an event-log item.
constexpr uint8_t kLogStarted = 16, kLogRestart = 17, kLogPaused = 18;
constexpr uint8_t kNoCtrl = 255; // no active control job
constexpr uint16_t kLogIntervalCode = 32;
constexpr size_t kLogTextLen = 24;

constexpr size_t kCtrlSize = 94;
constexpr size_t kAIRecXL = 58;
constexpr size_t kDIRecXL = 38;
constexpr size_t kLogItemSize = 32;

void PutCtrl(Buf &b, size_t p, const MdlSimCtrl &c) {
    b.u8(p + 0, c.kind);
    b.u16(p + 2, c.user);
    b.u32(p + 4, c.start);
    b.u32(p + 8, c.stop);
    b.text(p + 12, 16, c.name);
    if (c.kind == 1) {
        b.i32(p + 28, c.delta);
    } else {
        b.u8(p + 28, c.tableOptions);
        b.u8(p + 29, static_cast<uint32_t>(c.rows.size()));
        for (size_t r = 0; r < c.rows.size() && r < 16; ++r) {
            b.u16(p + 30 + 4 * r, c.rows[r].first);
            b.u16(p + 32 + 4 * r, c.rows[r].second);
        }
    }
    b.need(p + kCtrlSize);
}

// The option blocks of one analog input by flag bits 1..6, from p on:
// bit 1 (44) texts and range, bit 2 (4) median, bit 3 (8) length and
// precision, bits 4, 5 (12 each) left 0, bit 6 (4) the raw value.
void PutAIBlocks(Buf &b, size_t &p, uint8_t fl, const MdlSimAI &a) {
    if (fl & 0x02) {
        b.u8(p, 255);
        b.text(p + 4, 16, a.alias);
        b.text(p + 20, 8, a.unitText);
        b.single(p + 28, static_cast<float>(a.dRangeMin));
        b.single(p + 32, static_cast<float>(a.dRangeMax));
        p += 44;
    }
    if (fl & 0x04) {
        b.u8(p, a.median);
        p += 4;
    }
    if (fl & 0x08) {
        b.u8(p, a.len);
        b.u8(p + 1, a.prec);
        p += 8;
    }
    p += (fl & 0x10 ? 12 : 0) + (fl & 0x20 ? 12 : 0);
    if (fl & 0x40) {
        b.u32(p, a.value);
        p += 4;
    }
    b.need(p);
}

// The level over a sensor of its live value in 1/10 mm: the sensor value
// in its own unit (a length, or a pressure read as water column of
// 999.8 kg/m3), as the logger takes it for a datum.
double LevelOverSensor(const MdlSimSensor &x) {
    if (x.digits == 0)
        return 0;
    const double v = x.rangeMin + double(x.value) * double(x.rangeMax - x.rangeMin) / double(x.digits);
    constexpr double kWaterColumn = 999.8 * 9.807 / 10000.0; // Pa per 1/10 mm
    switch (x.unitId) {
    case 32: return v;
    case 33: return v * 10;
    case 34: return v * 100;
    case 35: return v * 1000;
    case 36: return v * 10000;
    case 16: return v / kWaterColumn;
    case 17:
    case 20: return v * 100 / kWaterColumn;
    case 18: return v * 1000 / kWaterColumn;
    case 19: return v * 1e6 / kWaterColumn;
    case 21: return v * 1e5 / kWaterColumn;
    default: return 0;
    }
}

// The 36-byte text block of a digital input.
void PutDIText(Buf &b, size_t &p, const MdlSimDI &x) {
    b.u8(p, 255);
    b.text(p + 4, 16, x.alias);
    b.text(p + 20, 8, x.textOff);
    b.text(p + 28, 8, x.textOn);
    p += 36;
    b.need(p);
}

} // namespace

int MdlSim::DIWords() const {
    if (cfg.di.empty() || cfg.maskDI == 0)
        return 0;
    return cfg.di.size() <= 16 ? 1 : 2;
}

int MdlSim::RecSizeWithT() const {
    int words = DIWords();
    for (size_t n = 0; n < cfg.ai.size(); ++n)
        words += (cfg.maskAI >> n) & 1u;
    for (int s = 0; s < cfg.numPB; ++s)
        if ((cfg.maskPB >> s) & 1u)
            words += static_cast<int>(cfg.pbSlots[s].sensors.size());
    return 4 + 2 * words;
}

// Byte offsets count from the record's first byte (the time), so the first
// value word sits at 4.
int32_t MdlSim::ByteOffsetDI(int n) const {
    if (DIWords() == 0 || !((cfg.maskDI >> n) & 1u))
        return -1;
    return 4 + 2 * (n / 16);
}

int32_t MdlSim::ByteOffsetAI(int n) const {
    if (!((cfg.maskAI >> n) & 1u))
        return -1;
    int pos = 4 + 2 * DIWords();
    for (int i = 0; i < n; ++i)
        pos += 2 * static_cast<int>((cfg.maskAI >> i) & 1u);
    return pos;
}

int32_t MdlSim::ByteOffsetPB(int slot, int j) const {
    if (!((cfg.maskPB >> slot) & 1u))
        return -1;
    int pos = 4 + 2 * DIWords();
    for (size_t n = 0; n < cfg.ai.size(); ++n)
        pos += 2 * static_cast<int>((cfg.maskAI >> n) & 1u);
    for (int s = 0; s < slot; ++s)
        if ((cfg.maskPB >> s) & 1u)
            pos += 2 * static_cast<int>(cfg.pbSlots[s].sensors.size());
    return pos + 2 * j;
}

int MdlSim::NumRecords() const {
    const int rs = RecSizeWithT();
    return rs > 0 ? static_cast<int>(records.size() / static_cast<size_t>(rs)) : 0;
}

uint32_t MdlSim::RecordTime(size_t i) const {
    const size_t p = i * static_cast<size_t>(RecSizeWithT());
    return U32(records, p) & 0x7FFFFFFFu;
}

void MdlSim::AppendRecord(uint32_t aTime) {
    const int rs = RecSizeWithT();
    Buf b(static_cast<size_t>(rs));
    b.u32(0, aTime);
    // Each channel swings slowly (once a day) around its live value.
    const double swing = std::sin(2.0 * std::numbers::pi * double(aTime % 86400u) / 86400.0);
    const auto around = [swing](uint32_t aLive, double aAmplitude) {
        return static_cast<uint32_t>(std::clamp(std::lround(double(aLive) + aAmplitude * swing), 0L, 65519L));
    };
    size_t p = 4;
    if (DIWords() > 0) {
        b.u16(p, cfg.diStates & 0xFFFFu);
        p += 2;
        if (DIWords() == 2) {
            b.u16(p, cfg.diStates >> 16);
            p += 2;
        }
    }
    for (size_t n = 0; n < cfg.ai.size(); ++n)
        if ((cfg.maskAI >> n) & 1u) {
            b.u16(p, around(cfg.ai[n].value, 150));
            p += 2;
        }
    for (int s = 0; s < cfg.numPB; ++s)
        if ((cfg.maskPB >> s) & 1u)
            for (const MdlSimSensor &x : cfg.pbSlots[static_cast<size_t>(s)].sensors) {
                b.u16(p, around(x.value, 400));
                p += 2;
            }
    records.insert(records.end(), b.d.begin(), b.d.end());
}

void MdlSim::AddRecords(int n) {
    for (int k = 0; k < n; ++k) {
        const uint32_t t = NumRecords() > 0 ? RecordTime(static_cast<size_t>(NumRecords() - 1)) + cfg.interval
                                            : (cfg.firstTime ? cfg.firstTime : Now());
        if (NumRecords() == 0)
            cfg.firstTime = t;
        AppendRecord(t);
    }
    if (NumRecords() > 0) {
        const uint32_t last = RecordTime(static_cast<size_t>(NumRecords() - 1));
        cfg.nextTime = last + cfg.interval;
        SetClock(last);
    }
}

uint32_t MdlSim::Now() const {
    if (cfg.fixedTime != 0)
        return cfg.fixedTime;
    const int64_t unix =
        std::chrono::duration_cast<std::chrono::seconds>(std::chrono::system_clock::now().time_since_epoch()).count();
    const int64_t t = std::clamp<int64_t>(unix - kDeviceEpochUnix + cfg.clockOffset, 0, 2147483647);
    fLastNow = std::max(fLastNow, static_cast<uint32_t>(t));
    return fLastNow;
}

void MdlSim::SetClock(uint32_t aTime) {
    if (cfg.fixedTime != 0) {
        cfg.fixedTime = std::max(cfg.fixedTime, aTime);
        return;
    }
    const uint32_t now = Now();
    if (aTime > now)
        cfg.clockOffset += static_cast<int64_t>(aTime) - static_cast<int64_t>(now);
}

uint32_t MdlSim::NextTime() const { return cfg.recStatus == 4 ? cfg.startAt : cfg.nextTime; }

void MdlSim::Tick() {
    const uint32_t now = Now();
    if (cfg.recStatus == 4 && cfg.startAt != 0 && now >= cfg.startAt) {
        cfg.recStatus = 5;
        cfg.nextTime = cfg.startAt;
        if (records.empty())
            cfg.firstTime = cfg.startAt;
        LogAction(cfg.startAt, cfg.recUser, kLogStarted);
        SystemLogLine(cfg.startAt, "Recording started");
    }
    if (!cfg.growWhileRunning || cfg.recStatus != 5 || cfg.interval == 0 || cfg.nextTime == 0)
        return;
    for (uint32_t k = 0; k < kMaxGrowPerTick; ++k) {
        // A job waiting for its start takes over once the clock reaches it:
        // its first measurement at its start, then at its interval.
        if (const int due = PendingJobDue(std::min(cfg.nextTime, now)); due >= 0) {
            ActivateJob(size_t(due));
            const MdlSimCtrl &j = cfg.ctrl[size_t(due)];
            cfg.nextTime = std::max(j.start, NumRecords() > 0 ? RecordTime(size_t(NumRecords() - 1)) + 1 : 0u);
            LogInterval(cfg.nextTime, j.user, cfg.nextTime, cfg.interval);
            continue;
        }
        if (cfg.nextTime > now)
            break;
        if (records.empty())
            cfg.firstTime = cfg.nextTime;
        AppendRecord(cfg.nextTime);
        cfg.nextTime += cfg.interval;
    }
}

int MdlSim::PendingJobDue(uint32_t aTime) const {
    for (size_t i = cfg.activeCtrl == kNoCtrl ? 0 : size_t(cfg.activeCtrl) + 1; i < cfg.ctrl.size(); ++i)
        if (cfg.ctrl[i].pending)
            return cfg.ctrl[i].start <= aTime ? int(i) : -1;
    return -1;
}

void MdlSim::ActivateJob(size_t i) {
    MdlSimCtrl &j = cfg.ctrl[i];
    j.pending = false;
    cfg.activeCtrl = static_cast<uint8_t>(i);
    if (j.kind == 1 && j.delta > 0)
        cfg.interval = static_cast<uint32_t>(j.delta);
}

bool MdlSim::TakeControlJob(MdlSimCtrl j) {
    const uint32_t now = Now();
    const bool programmed = cfg.recStatus >= 2 && cfg.recStatus <= 3;
    if (j.start == 0 && !programmed) {
        // At once: the active job and the queue are replaced.
        cfg.ctrl = {j};
        cfg.activeCtrl = 0;
        if (j.kind == 1 && j.delta > 0)
            cfg.interval = static_cast<uint32_t>(j.delta);
        if (cfg.recStatus == 5) {
            const bool measuredNow = NumRecords() > 0 && RecordTime(size_t(NumRecords() - 1)) >= now;
            cfg.nextTime = measuredNow ? now + cfg.interval : now;
            LogInterval(now, j.user, cfg.nextTime, cfg.interval);
        }
        return true;
    }
    if (cfg.ctrl.size() >= (cfg.maxCtrl ? cfg.maxCtrl : 16u))
        return false;
    // The first interval job of a recording not yet started sets how often
    // it measures.
    if (cfg.ctrl.empty() && programmed && j.kind == 1 && j.delta > 0)
        cfg.interval = static_cast<uint32_t>(j.delta);
    j.pending = !programmed && j.start > now;
    if (cfg.ctrl.empty() && !j.pending)
        cfg.activeCtrl = 0;
    cfg.ctrl.push_back(j);
    return true;
}

void MdlSim::LogAction(uint32_t aTime, uint16_t aUser, uint8_t aAction) {
    MdlSimLogItem it;
    it.time = aTime;
    it.user = aUser;
    it.what = 0;
    it.rest[0] = aAction; // byte 7
    cfg.log.push_back(it);
}

void MdlSim::LogInterval(uint32_t aTime, uint16_t aUser, uint32_t aFrom, uint32_t aInterval) {
    MdlSimLogItem it;
    it.time = aTime;
    it.user = aUser;
    it.what = 1;
    // u16 7 the code, u32 9 from when, u32 13 the interval (bytes 7.. are rest[0..]).
    it.rest[0] = kLogIntervalCode & 0xFF;
    it.rest[1] = kLogIntervalCode >> 8;
    for (int i = 0; i < 4; ++i) {
        it.rest[size_t(2 + i)] = static_cast<uint8_t>(aFrom >> (8 * i));
        it.rest[size_t(6 + i)] = static_cast<uint8_t>(aInterval >> (8 * i));
    }
    cfg.log.push_back(it);
}

void MdlSim::LogText(uint32_t aTime, uint16_t aUser, const std::string &aText) {
    MdlSimLogItem it;
    it.time = aTime;
    it.user = aUser;
    it.what = 2;
    // The text fills bytes 8..31.
    for (size_t i = 0; i < kLogTextLen && i < aText.size(); ++i)
        it.rest[1 + i] = static_cast<uint8_t>(aText[i]);
    cfg.log.push_back(it);
}

void MdlSim::SystemLogLine(uint32_t aTime, const std::string &aText) {
    const std::time_t unix = static_cast<std::time_t>(int64_t(aTime) + kDeviceEpochUnix);
    std::tm tm{};
    gmtime_r(&unix, &tm);
    char stamp[32];
    std::strftime(stamp, sizeof stamp, "%d.%m.%Y %H:%M:%S", &tm);
    const std::string line = std::string(stamp) + "  " + aText + "\r\n";
    std::vector<uint8_t> &f = cfg.files["system.log"];
    f.insert(f.end(), line.begin(), line.end());
}

void MdlSim::ExchangeProbe(int slot, uint8_t typeId, uint16_t serialId) {
    MdlSimSlot &s = cfg.pbSlots[static_cast<size_t>(slot)];
    s.typeId = typeId;
    s.serialId = serialId;
    if (typeId == 0)
        s.sensors.clear();
}

std::vector<uint8_t> MdlSim::MakeFrame(uint8_t cmd, const std::vector<uint8_t> &data) const {
    std::vector<uint8_t> f;
    const bool xl = data.size() >= 1023;
    const uint16_t lenField = static_cast<uint16_t>(((xl ? 1023 : data.size()) & 0x3FF) | ((cfg.typeId & 0x3F) << 10));
    f.push_back(0x02);
    f.push_back(cmd);
    f.push_back(lenField & 0xFF);
    f.push_back(lenField >> 8);
    f.push_back(cfg.serialId & 0xFF);
    f.push_back(cfg.serialId >> 8);
    if (xl) {
        f.push_back(data.size() & 0xFF);
        f.push_back((data.size() >> 8) & 0xFF);
    }
    f.insert(f.end(), data.begin(), data.end());
    uint8_t sum = 0;
    for (uint8_t b : f)
        sum = static_cast<uint8_t>(sum + b);
    // The ctTypeEX checksum: the complemented byte sum with bit 7 set.
    f.push_back(static_cast<uint8_t>(~sum) | 0x80);
    f.push_back(0x03);
    return f;
}

std::vector<uint8_t> MdlSim::LogItemBytes(const MdlSimLogItem &it) {
    Buf b(kLogItemSize);
    b.u32(0, it.time);
    b.u16(4, it.user);
    b.u8(6, it.what);
    for (size_t i = 0; i < it.rest.size(); ++i)
        b.u8(7 + i, it.rest[i]);
    return b.d;
}

MdlAnswer MdlSim::Answer(MdlSimSession &s, uint8_t cmd, const std::vector<uint8_t> &data) {
    received.emplace_back(cmd, data);
    Tick();
    MdlAnswer a;
    MdlFault fault{};
    bool faulty = false;
    for (auto it = faults.begin(); it != faults.end(); ++it)
        if (it->cmd < 0 || it->cmd == cmd) {
            fault = it->fault;
            faulty = true;
            if (--it->times <= 0)
                faults.erase(it);
            break;
        }
    s.repeat = faulty && fault == MdlFault::Repeat;
    MdlReply r = Reply(s, cmd, data);
    if (faulty && fault == MdlFault::Nak)
        r.kind = MdlReply::Nak;
    if (r.kind == MdlReply::Ack)
        KeepInputOptions(cmd, data);
    if (faulty && fault == MdlFault::ShortPacket && r.kind == MdlReply::Data) {
        r.kind = MdlReply::Data;
        r.data.resize(r.data.size() / 2);
    }
    switch (r.kind) {
    case MdlReply::Ack: a.bytes = {0x06}; break;
    case MdlReply::Nak: a.bytes = {0x15}; break;
    case MdlReply::Data: a.bytes = MakeFrame(cmd, r.data); break;
    }
    if (!faulty)
        return a;
    switch (fault) {
    case MdlFault::Silence:
        a.bytes.clear();
        a.silent = true;
        break;
    case MdlFault::BadChecksum:
        if (a.bytes.size() >= 2)
            a.bytes[a.bytes.size() - 2] ^= 0x5A;
        break;
    case MdlFault::Trailing: a.bytes.insert(a.bytes.end(), {0x00, 0x55, 0xAA}); break;
    case MdlFault::Split: a.split = true; break;
    case MdlFault::Disconnect:
        a.bytes.clear();
        a.disconnect = true;
        break;
    default: break;
    }
    return a;
}

std::optional<MdlReply> ReplyDesktopWrite(MdlSimConfig &c, uint8_t cmd, const std::vector<uint8_t> &d);

MdlReply MdlSim::Reply(MdlSimSession &s, uint8_t cmd, const std::vector<uint8_t> &d) {
    if (auto r = ReplyDesktopWrite(cfg, cmd, d))
        return *r;
    const MdlSimConfig &c = cfg;
    const bool v3 = c.fw == MdlFirmware::V3;
    const bool xlFw = c.fw != MdlFirmware::Classic;
    const size_t nAI = c.ai.size(), nDI = c.di.size(), nPB = c.numPB;
    auto data = [](Buf &b) { return MdlReply{MdlReply::Data, b.d}; };
    const MdlReply ack{MdlReply::Ack, {}};
    const MdlReply nak{MdlReply::Nak, {}};
    auto slotOf = [&](size_t i) -> const MdlSimSlot * { return i < nPB ? &c.pbSlots[i] : nullptr; };
    bool ReplyMeasuringPoint(MdlSimConfig &, uint8_t, const std::vector<uint8_t> &, MdlReply &);
    if (MdlReply own; ReplyMeasuringPoint(cfg, cmd, d, own))
        return own;
    if (MdlReply own; ReplyRecording(cmd, d, own))
        return own;
    const uint8_t flags = static_cast<uint8_t>(c.flags | (records.empty() ? 0 : kFlagRecords));
    switch (cmd) {
    case 0: { // identify: u64 0 connection id | 8 text 16 name
        Buf b(24);
        b.u32(0, static_cast<uint32_t>(c.winConId));
        b.u32(4, static_cast<uint32_t>(c.winConId >> 32));
        b.text(8, 16, c.nameId);
        return data(b);
    }
    case 12: { // version and configuration
        Buf b(c.longVersionReply ? 84 : 16);
        b.text(0, 8, c.version);
        b.u8(8, nAI);
        b.u8(9, nDI);
        b.u8(10, nPB);
        b.u8(11, c.numAO);
        b.u8(12, c.numDO);
        if (c.longVersionReply) {
            b.u16(24, c.maxPCtoMDL);
            b.u16(26, c.maxMDLtoPC);
            b.text(28, 16, c.flash);
            b.text(44, 8, c.root);
            b.text(52, 8, c.bin);
            b.text(60, 8, c.recDir);
            b.text(68, 8, c.logDir);
            b.text(76, 8, c.usr);
        }
        return data(b);
    }
    case 13: {
        Buf b(32);
        b.text(0, 32, c.osVersion);
        return data(b);
    }
    case 16: { // the status request is what a logger in service mode refuses
        if (c.serviceMode)
            return nak;
        Buf b(8);
        b.u8(0, c.recStatus);
        b.u8(1, c.errStatus);
        b.u8(2, flags);
        b.u8(3, c.options);
        b.u32(4, Now());
        return data(b);
    }
    case 176: { // V3 status: u8 0 blocks; status block at 4; record block at 16
        Buf b(40);
        b.u8(0, 3);
        b.u8(4, c.recStatus);
        b.u8(5, c.errStatus);
        b.u8(6, flags);
        b.u8(7, c.options);
        b.u32(8, Now());
        b.u32(16, static_cast<uint32_t>(NumRecords()));
        b.u32(20, records.empty() ? 0 : RecordTime(0));
        b.u32(24, records.empty() ? 0 : RecordTime(NumRecords() - 1));
        b.u32(28, NextTime());
        b.u32(32, static_cast<uint32_t>(c.log.size()));
        return data(b);
    }
    case 19: { // slot list: 8 bytes per slot, u8 +2 type, u16 +4 serial
        Buf b(64);
        for (size_t i = 0; i < nPB && i < 8; ++i) {
            b.u8(8 * i + 2, c.pbSlots[i].typeId);
            b.u16(8 * i + 4, c.pbSlots[i].serialId);
        }
        return data(b);
    }
    case 192: { // modem: text 4 PIN | u8 4 modem used | u8 5 PIN used
        Buf b(8);
        b.text(0, 4, c.pin);
        b.u8(4, c.useModem);
        b.u8(5, c.usePIN);
        return data(b);
    }
    case 32:
    case 48:
    case 33:
    case 50: {
        const size_t n = U8(d, 0);
        const bool ai = cmd == 32 || cmd == 48;
        if (n >= (ai ? nAI : nDI))
            return nak;
        Buf b(cmd == 32 ? 18 : cmd == 33 ? 8 : 36);
        b.u8(0, n);
        if (cmd == 32) {
            const MdlSimAI &a = c.ai[n];
            b.u8(1, a.sensorId);
            b.u8(2, a.unitId);
            b.u16(4, static_cast<uint32_t>(ByteOffsetAI(static_cast<int>(n))));
            b.i32(6, a.digits);
            b.i32(10, a.rangeMin);
            b.i32(14, a.rangeMax);
        } else if (cmd == 48) {
            const MdlSimAI &a = c.ai[n];
            b.u8(1, a.median);
            b.u8(2, a.len);
            b.u8(3, a.prec);
            b.text(4, 16, a.alias);
            b.text(20, 8, a.unitText);
            b.i32(28, static_cast<int32_t>(std::lround(a.dRangeMin * 1000)));
            b.i32(32, static_cast<int32_t>(std::lround(a.dRangeMax * 1000)));
        } else if (cmd == 33) {
            b.u8(1, c.di[n].sensorId);
            b.u16(4, static_cast<uint32_t>(ByteOffsetDI(static_cast<int>(n))));
        } else {
            b.text(4, 16, c.di[n].alias);
            b.text(20, 8, c.di[n].textOff);
            b.text(28, 8, c.di[n].textOn);
        }
        return data(b);
    }
    case 40: {
        Buf b(4 * nAI);
        for (size_t n = 0; n < nAI; ++n)
            b.u32(4 * n, c.ai[n].value);
        return data(b);
    }
    case 41: {
        Buf b(4);
        b.u32(0, c.diStates);
        return data(b);
    }
    case 64:
    case 18:
    case 34:
    case 52:
    case 42: {
        const size_t i = U8(d, 0);
        const MdlSimSlot *sl = slotOf(i);
        if (!sl)
            return nak;
        // A slot without a probe has no identity, sensors or values; its
        // stored parameters can still be read.
        if (cmd != 64 && sl->typeId == 0)
            return nak;
        const size_t ns = sl->sensors.size();
        Buf b;
        if (cmd == 64) {
            b.need(32);
            b.u8(0, i);
            b.u8(2, sl->gokUnit);
            b.u8(3, sl->rokUnit);
            b.i32(4, sl->gok);
            b.i32(8, sl->rok);
            b.i32(12, sl->density);
            b.text(16, 16, sl->name);
        } else if (cmd == 18) {
            b.need(8);
            b.u8(1, ns);
            b.u8(2, sl->typeId);
            b.u16(4, sl->serialId);
            b.u8(6, sl->batteryVolt);
            b.u8(7, sl->battery);
        } else if (cmd == 34) {
            b.need(std::max<size_t>(18 * ns, 18));
            for (size_t j = 0; j < ns; ++j) {
                const MdlSimSensor &x = sl->sensors[j];
                const size_t p = 18 * j;
                b.u8(p + 2, x.typeId);
                b.u8(p + 3, x.sensorId);
                b.u8(p + 4, x.unitId);
                b.u16(p + 6, static_cast<uint32_t>(ByteOffsetPB(static_cast<int>(i), static_cast<int>(j))));
                b.i32(p + 8, x.digits);
                b.i32(p + 12, x.rangeMin);
                b.i32(p + 16, x.rangeMax);
            }
            b.u8(1, ns);
        } else if (cmd == 52) {
            b.need(16 * ns);
            for (size_t j = 0; j < ns; ++j) {
                const MdlSimSensor &x = sl->sensors[j];
                const size_t p = 16 * j;
                b.u8(p, x.optFlags);
                b.u8(p + 2, x.paramUnitId);
                b.i32(p + 4, x.param1);
                b.i32(p + 8, x.param2);
                b.u8(p + 12, x.viewUnitId);
                b.u8(p + 14, x.len);
                b.u8(p + 15, x.prec);
            }
        } else {
            b.need(4 * ns);
            for (size_t j = 0; j < ns; ++j)
                b.u32(4 * j, sl->sensors[j].value);
        }
        return data(b);
    }
    case 44: { // all values: DI states (u16, or two u16 low first), AI u16s, PB u16s
        if (!xlFw)
            return nak;
        Buf b;
        size_t p = 0;
        if (nDI > 0) {
            b.u16(p, c.diStates & 0xFFFF);
            p += 2;
            if (nDI > 16) {
                b.u16(p, c.diStates >> 16);
                p += 2;
            }
        }
        for (size_t n = 0; n < nAI; ++n, p += 2)
            b.u16(p, c.ai[n].value);
        for (size_t i = 0; i < nPB; ++i)
            for (const MdlSimSensor &x : c.pbSlots[i].sensors) {
                b.u16(p, x.value);
                p += 2;
            }
        return data(b);
    }
    case 178: { // V3 values: u8 0 groups; from 16 AI entries, DI states, PB pbSlots
        if (!v3)
            return nak;
        const uint8_t groups = U8(d, 0) & ((nAI ? 1 : 0) | (nDI ? 2 : 0) | (nPB ? 4 : 0));
        Buf b(16);
        b.u8(0, groups);
        size_t p = 16;
        auto entry = [&](uint32_t v) {
            b.u8(p + 1, 0x01); // head flags: bit 0 the raw value follows
            b.u32(p + 4, v);
            p += 8;
        };
        if (groups & 1)
            for (size_t n = 0; n < nAI; ++n)
                entry(c.ai[n].value);
        if (groups & 2) {
            b.u32(p, c.diStates);
            p += 4;
        }
        if (groups & 4)
            for (size_t i = 0; i < nPB; ++i) {
                b.u8(p + 1, c.pbSlots[i].sensors.size());
                p += 8;
                for (const MdlSimSensor &x : c.pbSlots[i].sensors)
                    entry(x.value);
            }
        b.need(p);
        return data(b);
    }
    case 24: { // counters: i32 0 records | 4 first | 8 last | 12 next
        Buf b(16);
        b.u32(0, static_cast<uint32_t>(NumRecords()));
        b.u32(4, records.empty() ? 0 : RecordTime(0));
        b.u32(8, records.empty() ? 0 : RecordTime(NumRecords() - 1));
        b.u32(12, NextTime());
        return data(b);
    }
    case 96:
    case 101: {
        if (cmd == 101 && !xlFw)
            return nak;
        const size_t base = cmd == 101 ? 16 : 0;
        Buf b(base + 44);
        if (cmd == 101) {
            b.u32(0, static_cast<uint32_t>(NumRecords()));
            b.u32(4, records.empty() ? 0 : RecordTime(0));
            b.u32(8, records.empty() ? 0 : RecordTime(NumRecords() - 1));
            b.u32(12, NextTime());
        }
        b.u16(base + 0, c.recUser);
        b.u8(base + 2, c.recOptions);
        b.u8(base + 4, c.announceCtrl ? c.announceCtrl : c.ctrl.size());
        b.u8(base + 5, c.activeCtrl);
        b.u16(base + 6, static_cast<uint32_t>(RecSizeWithT()));
        b.u16(base + 8, c.recCounter);
        b.u8(base + 10, c.maxCtrl);
        b.u32(base + 12, c.maskDI);
        b.u32(base + 16, c.maskAI);
        b.u32(base + 20, c.maskPB);
        b.text(base + 28, 16, c.recName);
        if (cmd == 101) {
            b.text(60, 28, c.tsName);
            b.text(92, 28, c.mpName);
            b.need(124);
            for (size_t k = 0; k < c.ctrl.size(); ++k)
                PutCtrl(b, 124 + kCtrlSize * k, c.ctrl[k]);
        }
        return data(b);
    }
    case 98: {
        const size_t k = U8(d, 0);
        if (k >= c.ctrl.size())
            return nak;
        Buf b(kCtrlSize);
        PutCtrl(b, 0, c.ctrl[k]);
        return data(b);
    }
    case 112: {
        Buf b(64);
        b.text(0, 28, c.tsName);
        b.text(32, 28, c.mpName);
        return data(b);
    }
    case 56: { // XL AI: u8 0 count, 58-byte records from 2
        if (!xlFw)
            return nak;
        Buf b(2);
        b.u8(0, c.announceAI ? c.announceAI : nAI);
        for (size_t n = 0; n < nAI; ++n) {
            const MdlSimAI &a = c.ai[n];
            const size_t p = 2 + kAIRecXL * n;
            b.u8(p, n);
            b.u8(p + 1, a.sensorId);
            b.u8(p + 2, a.unitId);
            b.u16(p + 4, static_cast<uint32_t>(ByteOffsetAI(static_cast<int>(n))));
            b.i32(p + 6, a.digits);
            b.i32(p + 10, a.rangeMin);
            b.i32(p + 14, a.rangeMax);
            b.u8(p + 18 + 1, a.median);
            b.u8(p + 18 + 2, a.len);
            b.u8(p + 18 + 3, a.prec);
            b.text(p + 18 + 4, 16, a.alias);
            b.text(p + 18 + 20, 8, a.unitText);
            b.i32(p + 18 + 28, static_cast<int32_t>(std::lround(a.dRangeMin * 1000)));
            b.i32(p + 18 + 32, static_cast<int32_t>(std::lround(a.dRangeMax * 1000)));
            b.u32(p + 54, a.value);
        }
        return data(b);
    }
    case 57: { // XL DI: u8 0 count, 38-byte records from 2, states in the last 4 bytes
        if (!xlFw)
            return nak;
        Buf b(2);
        b.u8(0, nDI);
        for (size_t n = 0; n < nDI; ++n) {
            const size_t p = 2 + kDIRecXL * n;
            b.u8(p + 1, c.di[n].sensorId);
            b.u16(p + 4, static_cast<uint32_t>(ByteOffsetDI(static_cast<int>(n))));
            b.text(p + 6, 16, c.di[n].alias);
            b.text(p + 22, 8, c.di[n].textOff);
            b.text(p + 30, 8, c.di[n].textOn);
        }
        const size_t end = 2 + kDIRecXL * nDI;
        b.u32(end, c.diStates);
        return data(b);
    }
    case 58: { // XL pbSlots: u8 0 count, from 2 per slot 38 bytes + 40 per sensor
        if (!xlFw)
            return nak;
        Buf b(2);
        b.u8(0, nPB);
        size_t p = 2;
        for (size_t i = 0; i < nPB; ++i) {
            const MdlSimSlot &sl = c.pbSlots[i];
            b.u8(p + 2, sl.gokUnit);
            b.u8(p + 3, sl.rokUnit);
            b.i32(p + 4, sl.gok);
            b.i32(p + 8, sl.rok);
            b.i32(p + 12, sl.density);
            b.text(p + 16, 16, sl.name);
            b.u8(p + 32, sl.typeId ? sl.sensors.size() : 0);
            b.u8(p + 33, sl.typeId);
            b.u16(p + 34, sl.serialId);
            b.u8(p + 36, sl.batteryVolt);
            b.u8(p + 37, sl.battery);
            b.need(p + 38);
            p += 38;
            if (!sl.typeId)
                continue;
            for (size_t j = 0; j < sl.sensors.size(); ++j, p += 40) {
                const MdlSimSensor &x = sl.sensors[j];
                b.u8(p + 2, x.typeId);
                b.u8(p + 3, x.sensorId);
                b.u8(p + 4, x.unitId);
                b.u16(p + 6, static_cast<uint32_t>(ByteOffsetPB(static_cast<int>(i), static_cast<int>(j))));
                b.i32(p + 8, x.digits);
                b.i32(p + 12, x.rangeMin);
                b.i32(p + 16, x.rangeMax);
                b.u8(p + 20, x.optFlags);
                b.u8(p + 22, x.paramUnitId);
                b.i32(p + 24, x.param1);
                b.i32(p + 28, x.param2);
                b.u8(p + 32, x.viewUnitId);
                b.u8(p + 34, x.len);
                b.u8(p + 35, x.prec);
                b.u32(p + 36, x.value);
            }
        }
        return data(b);
    }
    case 160:
    case 162: {
        if (!v3)
            return nak;
        const uint32_t sel = U32(d, 0);
        const uint8_t fl = U8(d, 4);
        // A request without the definition block asks for the options of one
        // input, by its number in the selector field; the reply then carries
        // u8 0 the input, u8 1 the flags and the blocks from 4 (the states
        // of 162 at 4, its text block after them).
        if (!(fl & 0x01)) {
            const size_t k = sel;
            Buf b(4);
            b.u8(0, k);
            b.u8(1, fl);
            size_t p = 4;
            if (cmd == 160) {
                if (k >= nAI)
                    return nak;
                const MdlSimAI &a = c.ai[k];
                PutAIBlocks(b, p, fl, a);
            } else {
                if (k >= nDI)
                    return nak;
                if (fl & 0x40) {
                    b.u32(p, c.diStates);
                    p += 4;
                }
                if (fl & 0x02)
                    PutDIText(b, p, c.di[k]);
            }
            b.need(p);
            return data(b);
        }
        Buf b(8);
        b.u32(0, sel);
        b.u8(4, fl);
        size_t p = 8;
        if (cmd == 162 && (fl & 0x40)) {
            b.u32(8, c.diStates);
            p = 12;
        }
        const size_t n = cmd == 160 ? nAI : nDI;
        for (size_t k = 0; k < n && k < 32; ++k) {
            if (!((sel >> k) & 1u))
                continue;
            if (cmd == 160) {
                const MdlSimAI &a = c.ai[k];
                if (fl & 0x01) {
                    b.u8(p + 1, a.sensorId);
                    b.u8(p + 2, a.unitId);
                    b.u8(p + 3, a.userRights);
                    b.u16(p + 4, static_cast<uint32_t>(ByteOffsetAI(static_cast<int>(k))));
                    b.i32(p + 8, a.digits);
                    b.single(p + 12, static_cast<float>(a.rangeMin));
                    b.single(p + 16, static_cast<float>(a.rangeMax));
                    p += 20;
                }
                PutAIBlocks(b, p, fl, a);
            } else {
                // A digital input has a definition and a text block only.
                const MdlSimDI &x = c.di[k];
                if (fl & 0x01) {
                    b.u8(p + 1, x.sensorId);
                    b.u8(p + 3, x.userRights);
                    b.u16(p + 4, static_cast<uint32_t>(ByteOffsetDI(static_cast<int>(k))));
                    p += 8;
                }
                if (fl & 0x02)
                    PutDIText(b, p, x);
            }
            b.need(p);
        }
        return data(b);
    }
    case 164: {
        if (!v3)
            return nak;
        Buf b(8);
        size_t p = 8;
        for (size_t i = 0; i < 8; ++i)
            b.u8(i, U8(d, i));
        for (size_t i = 0; i < nPB; ++i) {
            const uint8_t fl = U8(d, i);
            if (!fl)
                continue;
            const MdlSimSlot &sl = c.pbSlots[i];
            const size_t ns = sl.typeId ? sl.sensors.size() : 0;
            b.u8(p + 1, ns);
            b.u8(p + 2, sl.typeId);
            b.u16(p + 4, sl.serialId);
            b.need(p + 8);
            p += 8;
            if (fl & 0x02) {
                b.u8(p, 255);
                b.text(p + 4, 16, sl.name);
                b.single(p + 20, static_cast<float>(sl.rok / 1000.0));
                b.single(p + 24, static_cast<float>(sl.gok / 1000.0));
                b.single(p + 28, static_cast<float>(sl.density / 1000.0));
                b.need(p + 36);
                p += 36;
            }
            for (size_t j = 0; j < ns; ++j) {
                const MdlSimSensor &x = sl.sensors[j];
                if (fl & 0x01) {
                    b.u8(p, x.typeId);
                    b.u8(p + 1, x.sensorId);
                    b.u8(p + 2, x.unitId);
                    b.u8(p + 3, x.userRights);
                    b.u16(p + 4, static_cast<uint32_t>(ByteOffsetPB(static_cast<int>(i), static_cast<int>(j))));
                    b.i32(p + 8, x.digits);
                    b.single(p + 12, static_cast<float>(x.rangeMin));
                    b.single(p + 16, static_cast<float>(x.rangeMax));
                    p += 20;
                }
                if (fl & 0x04)
                    p += 4;
                if (fl & 0x08) {
                    b.u8(p, x.len);
                    b.u8(p + 1, x.prec);
                    b.u8(p + 2, x.viewUnitId);
                    b.u8(p + 3, x.modeId);
                    p += 8;
                }
                if (fl & 0x10)
                    p += 12;
                if (fl & 0x20) {
                    b.u8(p + 2, x.paramUnitId);
                    b.single(p + 4, static_cast<float>(x.param1));
                    b.single(p + 8, static_cast<float>(x.param2));
                    p += 12;
                }
                if (fl & 0x40) {
                    b.u32(p, x.value);
                    p += 4;
                }
                b.need(p);
            }
        }
        return data(b);
    }
    case 212: {
        Buf b(12 * c.graph.size());
        for (size_t i = 0; i < c.graph.size(); ++i)
            for (size_t k = 0; k < 12; ++k)
                b.u8(12 * i + k, c.graph[i][k]);
        return data(b);
    }
    case 214: {
        Buf b(8 + 24 * 8);
        for (size_t i = 0; i < 8; ++i) {
            b.u8(i, c.pages[i].visible);
            b.text(8 + 24 * i, 24, c.pages[i].name);
        }
        return data(b);
    }
    case 208:
    case 210: {
        const size_t pg = U8(d, 0);
        if (pg >= 8 || !c.pages[pg].present)
            return nak;
        const MdlSimPage &page = c.pages[pg];
        Buf b(24 * 24);
        for (size_t k = 0; k < 24; ++k) {
            const MdlSimDeskElem &e = page.elems[k];
            const size_t p = 24 * k;
            if (cmd == 208) {
                b.u8(p, e.group);
                b.u8(p + 1, e.groupIdx);
                b.u8(p + 2, e.groupSubIdx);
                b.u16(p + 4, e.top);
                b.u16(p + 6, e.left);
                b.u8(p + 8, e.len);
                b.u8(p + 9, e.prec);
                b.u8(p + 10, e.unitId);
                b.u8(p + 11, e.modeId);
                b.text(p + 12, 12, e.header);
            } else {
                for (size_t q = 0; q < 6; ++q)
                    b.u32(p + 4 * q, e.colors[q]);
            }
        }
        return data(b);
    }
    case 132:
    case 133: { // records: as many whole records as the packet size allows
        const size_t rs = static_cast<size_t>(RecSizeWithT());
        if (cmd == 132) {
            const uint32_t t = U32(d, 0);
            s.maxPkt = static_cast<uint16_t>(U16(d, 4));
            size_t i = 0;
            while (i < static_cast<size_t>(NumRecords()) && RecordTime(i) < t)
                ++i;
            s.nextRecord = i;
        }
        if (s.repeat)
            s.nextRecord = s.lastRecordStart;
        s.lastRecordStart = s.nextRecord;
        const size_t limit = std::min<size_t>(s.maxPkt ? s.maxPkt : 1000, c.maxMDLtoPC);
        const size_t per = std::max<size_t>(1, limit / rs);
        const size_t left = static_cast<size_t>(NumRecords()) - std::min(s.nextRecord, size_t(NumRecords()));
        if (left == 0)
            return nak; // no more records
        const size_t n = std::min(per, left);
        Buf b;
        b.d.assign(records.begin() + static_cast<long>(s.nextRecord * rs),
                   records.begin() + static_cast<long>((s.nextRecord + n) * rs));
        s.nextRecord += n;
        return data(b);
    }
    case 129: { // log overview: i32 0 items | 4 first | 8 last
        Buf b(12);
        b.u32(0, static_cast<uint32_t>(c.log.size()));
        b.u32(4, c.log.empty() ? 0 : c.log.front().time);
        b.u32(8, c.log.empty() ? 0 : c.log.back().time);
        return data(b);
    }
    case 136:
    case 137: {
        if (cmd == 136) {
            const uint32_t t = U32(d, 0);
            s.maxLogPkt = static_cast<uint16_t>(U16(d, 4));
            size_t i = 0;
            while (i < c.log.size() && (c.log[i].time & 0x7FFFFFFFu) < t)
                ++i;
            s.nextLog = i;
        }
        const size_t limit = std::min<size_t>(s.maxLogPkt ? s.maxLogPkt : 1000, c.maxMDLtoPC);
        const size_t per = std::max<size_t>(1, limit / kLogItemSize);
        if (s.nextLog >= c.log.size())
            return nak;
        const size_t n = std::min(per, c.log.size() - s.nextLog);
        Buf b;
        for (size_t k = 0; k < n; ++k) {
            const std::vector<uint8_t> it = LogItemBytes(c.log[s.nextLog + k]);
            b.d.insert(b.d.end(), it.begin(), it.end());
        }
        s.nextLog += n;
        return data(b);
    }
    case 80: { // open: u16 0 block size | path; reply u16 0 handle | i32 4 size
        std::string path(d.begin() + std::min<size_t>(2, d.size()), d.end());
        const std::string name =
            Lower(path.substr(path.find_last_of('\\') == std::string::npos ? 0 : path.find_last_of('\\') + 1));
        auto f = std::find_if(c.files.begin(), c.files.end(), [&](auto &e) { return Lower(e.first) == name; });
        if (f == c.files.end())
            return nak;
        const uint16_t h = s.nextHandle++;
        s.handles[h] = {f->first, static_cast<uint16_t>(U16(d, 0))};
        Buf b(8);
        b.u16(0, h);
        b.u32(4, c.announceFileSize ? c.announceFileSize : static_cast<uint32_t>(f->second.size()));
        return data(b);
    }
    case 82: { // block: u16 0 handle | u32 4 offset; the block size asked for at open
        auto h = s.handles.find(static_cast<uint16_t>(U16(d, 0)));
        if (h == s.handles.end())
            return nak;
        const std::vector<uint8_t> &content = c.files.at(h->second.first);
        const size_t off = std::min<size_t>(U32(d, 4), content.size());
        const size_t blk = std::min<size_t>(h->second.second ? h->second.second : 512, c.maxMDLtoPC);
        Buf b;
        b.d.assign(content.begin() + static_cast<long>(off),
                   content.begin() + static_cast<long>(std::min(content.size(), off + blk)));
        return data(b);
    }
    case 81: s.handles.erase(static_cast<uint16_t>(U16(d, 0))); return ack;
    case 99: { // a full control-job buffer refuses the job
        MdlSimCtrl j;
        j.kind = U8(d, 0);
        j.user = static_cast<uint16_t>(U16(d, 2));
        j.start = U32(d, 4);
        j.stop = U32(d, 8);
        j.name.assign(d.begin() + std::min<size_t>(12, d.size()), d.begin() + std::min<size_t>(28, d.size()));
        j.name = j.name.c_str();
        j.delta = static_cast<int32_t>(U32(d, 28));
        return TakeControlJob(j) ? ack : nak;
    }
    case 100:
        // Without a control job the logger cannot measure: a recording
        // waiting or running is paused.
        cfg.ctrl.clear();
        cfg.activeCtrl = kNoCtrl;
        if (cfg.recStatus == 4 || cfg.recStatus == 5) {
            cfg.recStatus = 6;
            LogAction(Now(), static_cast<uint16_t>(U16(d, 0)), kLogPaused);
            SystemLogLine(Now(), "Control jobs deleted, recording paused");
        }
        return ack;
    case 49:
    case 51:
    case 53:
    case 65:
    case 161:
    case 163:
    case 165:
    case 209:
    case 211:
    case 213:
    case 215:
    case 130:
    case 83:
        // Writes the program's tests look at through `received`; the logger
        // takes them as they come.
        return ack;
    default: return nak;
    }
}

// ---- Recording: programming, names, start, pause, erase, log text --------
// 97  u16 0 user | u8 2 options | i32 4 PC time | u32 8 DI mask | u32 12 AI
//     mask | u32 16 PB mask | 24 text 16 name: a new recording (its record
//     counter goes on by one), the store and event log emptied, waiting for
//     its control job and start; the clock takes the PC's time when it is
//     ahead
// 113 28 at 0 measuring field | 28 at 32 measuring point
// 104 u16 0 user | u32 2 start (0 = at once): starts or resumes
// 105 u16 0 user: pauses
// 106 erases recording and data
// 144 u16 0 user | 2 text 24: a text in the event log
bool MdlSim::ReplyRecording(uint8_t cmd, const std::vector<uint8_t> &d, MdlReply &aReply) {
    const auto text = [&d](size_t p, size_t n) {
        std::string t;
        for (size_t i = p; i < p + n && i < d.size() && d[i]; ++i)
            t += static_cast<char>(d[i]);
        return t;
    };
    const uint16_t user = static_cast<uint16_t>(U16(d, 0));
    aReply = {MdlReply::Ack, {}};
    switch (cmd) {
    case 97:
        if (d.size() < 40) {
            aReply.kind = MdlReply::Nak;
            return true;
        }
        SetClock(U32(d, 4));
        cfg.recUser = user;
        cfg.recOptions = U8(d, 2);
        cfg.maskDI = U32(d, 8);
        cfg.maskAI = U32(d, 12);
        cfg.maskPB = U32(d, 16);
        cfg.recName = text(24, 16);
        ++cfg.recCounter;
        cfg.ctrl.clear();
        cfg.activeCtrl = 0;
        records.clear();
        cfg.log.clear();
        cfg.firstTime = cfg.nextTime = cfg.startAt = 0;
        cfg.recStatus = 2; // programmed, waiting for its start request
        SystemLogLine(Now(), "Recording '" + cfg.recName + "' programmed");
        return true;
    case 113:
        cfg.tsName = text(0, 28);
        cfg.mpName = text(32, 28);
        return true;
    case 104: {
        const uint32_t start = U32(d, 2), now = Now();
        if (cfg.recStatus < 2) {
            aReply.kind = MdlReply::Nak; // nothing programmed to start
            return true;
        }
        if (start > now) {
            cfg.recStatus = 4;
            cfg.startAt = start;
            return true;
        }
        if (cfg.recStatus != 5) {
            // A new recording measures at once; a paused one resumes with
            // its next measurement now, leaving the pause without records,
            // under the job whose start passed while it was paused.
            for (int due = PendingJobDue(now); due >= 0; due = PendingJobDue(now))
                ActivateJob(size_t(due));
            cfg.nextTime = now;
            if (records.empty())
                cfg.firstTime = now;
            LogAction(now, user, kLogStarted);
            if (records.empty())
                LogInterval(now, user, now, cfg.interval);
            SystemLogLine(now, "Recording started");
        }
        cfg.recStatus = 5;
        return true;
    }
    case 105:
        if (cfg.recStatus == 4 || cfg.recStatus == 5) {
            cfg.recStatus = 6;
            LogAction(Now(), user, kLogPaused);
            SystemLogLine(Now(), "Recording paused");
        }
        return true;
    case 106:
        records.clear();
        cfg.ctrl.clear();
        cfg.log.clear();
        cfg.firstTime = cfg.nextTime = cfg.startAt = 0;
        cfg.recStatus = 1; // not programmed
        SystemLogLine(Now(), "Recording and data erased");
        return true;
    case 144: LogText(Now(), user, text(2, kLogTextLen)); return true;
    default: return false;
    }
}

void MakeDemoLogger(MdlSim &sim, MdlFirmware fw, int numAI, int numDI, int numPB, int records) {
    MdlSimConfig &c = sim.cfg;
    c = MdlSimConfig{};
    c.fw = fw;
    switch (fw) {
    case MdlFirmware::Classic: c.version = "V2.09.99"; break;
    case MdlFirmware::XL:
        c.version = "V2.15.03";
        c.maxMDLtoPC = 4096;
        c.maxPCtoMDL = 1024;
        break;
    case MdlFirmware::V3:
        c.version = "V3.01.00";
        c.maxMDLtoPC = 4096;
        c.maxPCtoMDL = 1024;
        c.numAO = 2;
        c.numDO = 1;
        break;
    }
    numAI = std::clamp(numAI, 0, 32);
    numDI = std::clamp(numDI, 0, 32);
    numPB = std::clamp(numPB, 0, 8);
    for (int n = 0; n < numAI; ++n) {
        MdlSimAI a;
        // Current inputs (0..20 mA) as they leave the factory: the
        // measuring range starts at 0 mA and the displayed range is the
        // current itself, so no input reads below 0 mA. The loops carry
        // 4 mA and more, one input a little above the other.
        a.unitId = static_cast<uint8_t>(n % 2 ? 34 : 33);
        a.rangeMin = 0;
        a.rangeMax = 20000 + n;
        a.alias = "AI " + std::to_string(n + 1);
        a.unitText = "mA";
        a.median = static_cast<uint8_t>(n);
        a.prec = static_cast<uint8_t>(1 + n % 3);
        a.dRangeMin = 0;
        a.dRangeMax = 20 + 0.25 * n;
        a.value = 13000u + 3250u * static_cast<uint32_t>(n % 12);
        c.ai.push_back(a);
    }
    for (int n = 0; n < numDI; ++n) {
        MdlSimDI x;
        x.alias = "DI " + std::to_string(n + 1);
        x.textOn = "on" + std::to_string(n);
        x.textOff = "off" + std::to_string(n);
        c.di.push_back(x);
    }
    c.diStates = numDI ? 0x5u & ((numDI >= 32) ? 0xFFFFFFFFu : ((1u << numDI) - 1)) : 0;
    c.numPB = static_cast<uint8_t>(numPB);
    for (int i = 0; i + 1 < numPB || (numPB == 1 && i == 0); ++i) {
        MdlSimSlot &s = c.pbSlots[static_cast<size_t>(i)];
        s.typeId = 21;
        s.serialId = static_cast<uint16_t>(5000 + i);
        s.battery = 90;
        s.batteryVolt = 36;
        s.name = "Probe " + std::to_string(i);
        s.rokUnit = 33;
        s.gokUnit = 33;
        s.rok = 12500 + i;
        s.gok = 3000 + i;
        s.density = 999800;
        const int ns = 2 + i % 2;
        for (int j = 0; j < ns; ++j) {
            MdlSimSensor x;
            x.typeId = s.typeId; // the probe's own modules
            x.sensorId = j == 0 ? 16 : j == 1 ? 48 : 64;
            // Measured in the base units, shown as a user sets them: m, °C, µS/cm.
            x.unitId = static_cast<uint8_t>(j == 0 ? 32 : j == 1 ? 48 : 64);
            x.digits = 60000;
            x.rangeMin = -5 * j;
            // Conductivity up to 2000 µS/cm, the others to 100 m or 100 °C.
            x.rangeMax = j == 2 ? 2000000 : 100000 + j;
            x.optFlags = j == 0 ? 3 : 2;
            x.viewUnitId = static_cast<uint8_t>(j == 0 ? 36 : j == 1 ? 51 : 67);
            x.len = 10;
            x.prec = static_cast<uint8_t>(2 + j);
            // Groundwater as a field probe sees it: 5 m over the sensor,
            // about 10.5 °C and 500 µS/cm.
            x.value = (j == 0   ? 30000u
                       : j == 1 ? 6300u
                                : 15000u) +
                      100u * static_cast<uint32_t>(i) + static_cast<uint32_t>(j);
            if (j == 0) {
                // The datum as the logger keeps it after it was set: the
                // depth to water measured then and the level over the
                // sensor at that moment (1/10 mm).
                x.paramUnitId = 32;
                x.param1 = 35000 + 1000 * i;
                x.param2 = static_cast<int32_t>(std::lround(LevelOverSensor(x)));
            }
            s.sensors.push_back(x);
        }
        if (numPB == 1)
            break;
    }
    // A recording running for `records` intervals: its last record at the
    // last whole interval of the clock.
    records = std::max(records, 0);
    const uint32_t now = sim.Now();
    const uint32_t last = now - now % c.interval;
    c.firstTime = records > 0 ? last - static_cast<uint32_t>(records - 1) * c.interval : last + c.interval;
    c.recUser = 'A' | 'B' << 8;
    c.maskAI = numAI ? (numAI >= 32 ? 0xFFFFFFFFu : (1u << numAI) - 1) : 0;
    c.maskDI = numDI ? (numDI >= 32 ? 0xFFFFFFFFu : (1u << numDI) - 1) : 0;
    c.maskPB = 0;
    for (int i = 0; i < numPB; ++i)
        if (c.pbSlots[static_cast<size_t>(i)].typeId)
            c.maskPB |= 1u << i;
    MdlSimCtrl j1;
    j1.kind = 1;
    j1.user = c.recUser;
    j1.start = c.firstTime;
    j1.stop = 2147483647u;
    j1.name = "Every minute";
    j1.delta = 60;
    MdlSimCtrl j2;
    j2.kind = 2;
    j2.user = c.recUser;
    j2.start = c.firstTime + 3600;
    j2.stop = c.firstTime + 7200;
    j2.name = "Table";
    j2.tableOptions = 1;
    j2.rows = {{10, 60}, {5, 43920}};
    c.ctrl = {j1, j2};
    for (size_t p = 0; p < 8; ++p) {
        MdlSimPage &pg = c.pages[p];
        pg.visible = p < 3;
        pg.name = "Page " + std::to_string(p + 1);
        for (size_t k = 0; k < 3; ++k) {
            MdlSimDeskElem &e = pg.elems[k];
            e.group = 1;
            e.groupIdx = static_cast<uint8_t>(k);
            e.top = static_cast<uint16_t>(10 + 40 * k);
            e.left = static_cast<uint16_t>(5 + p);
            e.len = 8;
            e.prec = 2;
            e.unitId = 33;
            e.header = "Head " + std::to_string(k);
            e.colors = {0x112233u + static_cast<uint32_t>(k), 0x1, 0x2, 0x3, 0x4, 0x5};
        }
    }
    c.pages[5].present = false;
    c.graph = {{1, 0, 255, 3, 33, 0, 2, 1, 0xFF, 0, 0, 0}, {4, 0, 0, 1, 32, 0, 1, 0, 0, 0xFF, 0, 0}};
    sim.records.clear();
    sim.AddRecords(records);
    c.nextTime = c.firstTime + static_cast<uint32_t>(records) * c.interval;
    c.log.clear();
    c.files["system.log"].clear();
    // The event log and the text log of that recording: programmed and
    // started, checked by hand now and then, a power failure once; each in
    // time order.
    const uint32_t start = c.firstTime;
    std::vector<std::pair<uint32_t, std::string>> lines;
    lines.emplace_back(start - 120, "System start " + c.nameId + " " + c.version + " (" + c.osVersion + ")");
    for (int i = 0; i < numPB; ++i)
        if (const MdlSimSlot &sl = c.pbSlots[static_cast<size_t>(i)]; sl.typeId)
            lines.emplace_back(start - 110, "Probe bus channel " + std::to_string(i + 1) + ": type " +
                                                std::to_string(sl.typeId) + " serial " + std::to_string(sl.serialId) +
                                                ", " + std::to_string(sl.sensors.size()) + " sensors");
    lines.emplace_back(start - 60, "Recording '" + c.recName + "' programmed");
    sim.LogAction(start, c.recUser, kLogStarted);
    sim.LogInterval(start, c.recUser, start, c.interval);
    lines.emplace_back(start, "Recording started, interval " + std::to_string(c.interval) + " s");
    const uint32_t span = static_cast<uint32_t>(records) * c.interval;
    for (uint32_t t = 3600; t < span; t += 3600) {
        lines.emplace_back(start + t, "Battery 12." + std::to_string(8 - (t / 3600) % 4) + " V, housing 21 C");
        if ((t / 3600) % 6 == 0)
            sim.LogText(start + t + 17, c.recUser, "Kontrollmessung " + std::to_string(t / 3600 / 6));
    }
    if (span > 7200) {
        sim.LogAction(start + span / 2 + 5, c.recUser, kLogRestart);
        lines.emplace_back(start + span / 2, "Power failure, restart");
    }
    std::stable_sort(lines.begin(), lines.end(), [](const auto &a, const auto &b) { return a.first < b.first; });
    for (const auto &[t, text] : lines)
        sim.SystemLogLine(t, text);
    std::stable_sort(c.log.begin(), c.log.end(),
                     [](const MdlSimLogItem &a, const MdlSimLogItem &b) { return a.time < b.time; });
    const std::string xml = "<?xml version=\"1.0\"?><record name=\"Sim recording\"/>";
    c.files["record.xml"] = std::vector<uint8_t>(xml.begin(), xml.end());
}

// ---- Desktop writes: the logger keeps the pages it is sent and answers
// them to 208, 210 and 214.
// 209: u8 0 page | 2 + 24 e element e: u8 +0 group | +1 index | +2 sub-index |
//      u16 +4 top | u16 +6 left | u8 +8 length | +9 precision | +10 unit |
//      +11 mode | +12 header 12
// 211: u8 0 page | 2 + 24 e six u32 colours of element e
// 215: u8 0..7 page shown | 8 + 24 p name of page p, 24
// A short request or a page outside 0..7 is refused.
std::optional<MdlReply> ReplyDesktopWrite(MdlSimConfig &c, uint8_t cmd, const std::vector<uint8_t> &d) {
    constexpr size_t kPageReq = 578, kMainReq = 200, kElem = 24;
    if (cmd != 209 && cmd != 211 && cmd != 215)
        return std::nullopt;
    const MdlReply ack{MdlReply::Ack, {}};
    const MdlReply nak{MdlReply::Nak, {}};
    const auto text = [&d](size_t p, size_t n) {
        std::string t;
        for (size_t i = 0; i < n && p + i < d.size() && d[p + i] != 0; ++i)
            t += static_cast<char>(d[p + i]);
        return t;
    };
    if (cmd == 215) {
        if (d.size() < kMainReq)
            return nak;
        for (size_t p = 0; p < c.pages.size(); ++p) {
            c.pages[p].visible = d[p] != 0;
            c.pages[p].name = text(8 + 24 * p, 24);
        }
        return ack;
    }
    if (d.size() < kPageReq || d[0] >= c.pages.size())
        return nak;
    MdlSimPage &page = c.pages[d[0]];
    page.present = true;
    for (size_t k = 0; k < page.elems.size(); ++k) {
        MdlSimDeskElem &e = page.elems[k];
        const size_t b = 2 + kElem * k;
        if (cmd == 211) {
            for (size_t q = 0; q < e.colors.size(); ++q)
                e.colors[q] = U32(d, b + 4 * q);
            continue;
        }
        e.group = d[b];
        e.groupIdx = d[b + 1];
        e.groupSubIdx = d[b + 2];
        e.top = static_cast<uint16_t>(U16(d, b + 4));
        e.left = static_cast<uint16_t>(U16(d, b + 6));
        e.len = d[b + 8];
        e.prec = d[b + 9];
        e.unitId = d[b + 10];
        e.modeId = d[b + 11];
        e.header = text(b + 12, 12);
    }
    return ack;
}

// ---- input and probe display options -------------------------------------
// The logger keeps the option writes it acknowledged, so that the next read
// (48/50/52, 160/162/164 and the XL configuration) returns them. Request
// layouts (data offsets, little-endian, texts zero-padded):
//   49  u8 0 input | u8 1 median | u8 2 length | u8 3 precision | 4 text 16 alias
//       | 20 text 8 unit | i32 28 range min x 1000 | i32 32 range max x 1000
//   51  u8 0 input | 4 text 16 alias | 20 text 8 off state | 28 text 8 on state
//   53  u8 0 slot | u8 1 sensor | u8 4 kind; kind 2 (display): u8 12 unit
//       | u8 14 length | u8 15 precision (kind 1, the datum, is not kept here)
//   161 u8 0 input | u8 1 blocks | u8 2 text given; blocks from 4 (12 with a
//       text): bit 1 (44) +4 alias, +20 unit, Single +28 min, Single +32 max;
//       bit 2 (4) +0 median; bit 3 (8) +0 length, +1 precision
//   163 as 161; bit 1 (36) +4 alias, +20 off state, +28 on state
//   165 u8 0 slot | u8 1 blocks | u8 3 sensor; without the probe block (bit 1)
//       the display block (bit 3) at 4: length, precision, unit
void MdlSim::KeepInputOptions(uint8_t cmd, const std::vector<uint8_t> &d) {
    auto text = [&d](size_t p, size_t n) {
        std::string s;
        for (size_t i = p; i < p + n && i < d.size() && d[i] != 0; ++i)
            s += static_cast<char>(d[i]);
        return s;
    };
    auto single = [&d](size_t p) {
        const uint32_t b = U32(d, p);
        float f;
        std::memcpy(&f, &b, 4);
        return static_cast<double>(f);
    };
    auto sensor = [this](size_t slot, size_t j) -> MdlSimSensor * {
        if (slot >= cfg.numPB || slot >= cfg.pbSlots.size() || j >= cfg.pbSlots[slot].sensors.size())
            return nullptr;
        return &cfg.pbSlots[slot].sensors[j];
    };
    const size_t n = U8(d, 0);
    switch (cmd) {
    case 49:
        if (n < cfg.ai.size() && d.size() >= 36) {
            MdlSimAI &a = cfg.ai[n];
            a.median = U8(d, 1);
            a.len = U8(d, 2);
            a.prec = U8(d, 3);
            a.alias = text(4, 16);
            a.unitText = text(20, 8);
            a.dRangeMin = static_cast<int32_t>(U32(d, 28)) / 1000.0;
            a.dRangeMax = static_cast<int32_t>(U32(d, 32)) / 1000.0;
        }
        break;
    case 51:
        if (n < cfg.di.size() && d.size() >= 36) {
            cfg.di[n].alias = text(4, 16);
            cfg.di[n].textOff = text(20, 8);
            cfg.di[n].textOn = text(28, 8);
        }
        break;
    case 53:
        if (MdlSimSensor *x = sensor(n, U8(d, 1)); x && U8(d, 4) == 2 && d.size() >= 16) {
            x->viewUnitId = U8(d, 12);
            x->len = U8(d, 14);
            x->prec = U8(d, 15);
            x->optFlags |= 2;
        }
        break;
    case 161:
        if (n < cfg.ai.size()) {
            MdlSimAI &a = cfg.ai[n];
            const uint8_t fl = U8(d, 1);
            size_t p = U8(d, 2) ? 12 : 4;
            if ((fl & 0x02) && d.size() >= p + 44) {
                a.alias = text(p + 4, 16);
                a.unitText = text(p + 20, 8);
                a.dRangeMin = single(p + 28);
                a.dRangeMax = single(p + 32);
            }
            p += fl & 0x02 ? 44 : 0;
            if ((fl & 0x04) && d.size() >= p + 4)
                a.median = U8(d, p);
            p += fl & 0x04 ? 4 : 0;
            if ((fl & 0x08) && d.size() >= p + 8) {
                a.len = U8(d, p);
                a.prec = U8(d, p + 1);
            }
        }
        break;
    case 163:
        if (const size_t p = U8(d, 2) ? 12 : 4; n < cfg.di.size() && (U8(d, 1) & 0x02) && d.size() >= p + 36) {
            cfg.di[n].alias = text(p + 4, 16);
            cfg.di[n].textOff = text(p + 20, 8);
            cfg.di[n].textOn = text(p + 28, 8);
        }
        break;
    case 165:
        if (MdlSimSensor *x = sensor(n, U8(d, 3)); x && !(U8(d, 1) & 0x02) && (U8(d, 1) & 0x08) && d.size() >= 12) {
            x->len = U8(d, 4);
            x->prec = U8(d, 5);
            x->viewUnitId = U8(d, 6);
            x->optFlags |= 2;
        }
        break;
    default: break;
    }
}

// ---- Measuring point and datum writes --------------------------------------
// The logger keeps what these requests write, so that the reads after them
// (64, 164, 52) answer it: a probe's name, heights and density (65, and 165
// with its probe block), and the datum parameter of a sensor (53 in its
// parameter form). Other forms of these requests are left to the common ack.
bool ReplyMeasuringPoint(MdlSimConfig &c, uint8_t cmd, const std::vector<uint8_t> &d, MdlReply &aReply) {
    constexpr uint8_t kKindParam = 1, kProbeBlock = 0x02;
    auto text = [&d](size_t p, size_t n) {
        std::string t;
        for (size_t i = p; i < p + n && i < d.size() && d[i]; ++i)
            t += static_cast<char>(d[i]);
        return t;
    };
    // Singles in m (heights) and kg/m3 (density), kept in mm and g/m3.
    auto thousandths = [&d](size_t p) {
        const uint32_t b = U32(d, p);
        float f;
        std::memcpy(&f, &b, 4);
        return static_cast<int32_t>(std::lround(static_cast<double>(f) * 1000.0));
    };
    auto answer = [&aReply](MdlReply::Kind aKind) {
        aReply = {aKind, {}};
        return true;
    };
    const size_t slot = U8(d, 0);
    const bool known = slot < c.numPB;
    switch (cmd) {
    case 53: { // u8 0 slot | u8 1 sensor | u16 2 user | u8 4 kind | u8 6 unit | i32 8 value
        if (U8(d, 4) != kKindParam)
            return false;
        const size_t sen = U8(d, 1);
        if (!known || sen >= c.pbSlots[slot].sensors.size())
            return answer(MdlReply::Nak);
        // The datum measured now: the second parameter is the level over
        // the sensor at this moment, so that the datum row shows the depth
        // entered; unit 0 erases both.
        MdlSimSensor &x = c.pbSlots[slot].sensors[sen];
        x.paramUnitId = U8(d, 6);
        x.param1 = x.paramUnitId ? static_cast<int32_t>(U32(d, 8)) : 0;
        x.param2 = x.paramUnitId ? static_cast<int32_t>(std::lround(LevelOverSensor(x))) : 0;
        x.optFlags |= 0x01;
        return answer(MdlReply::Ack);
    }
    case 65: { // u8 0 slot | u16 2 user | u8 4 / 5 ground / casing-top unit | i32 6 / 10 | i32 14 density | 18 name
        if (!known)
            return answer(MdlReply::Nak);
        MdlSimSlot &sl = c.pbSlots[slot];
        sl.gokUnit = U8(d, 4);
        sl.rokUnit = U8(d, 5);
        sl.gok = static_cast<int32_t>(U32(d, 6));
        sl.rok = static_cast<int32_t>(U32(d, 10));
        sl.density = static_cast<int32_t>(U32(d, 14));
        sl.name = text(18, 16);
        return answer(MdlReply::Ack);
    }
    case 165: { // u8 0 slot | u8 1 blocks; probe block: 8 name | Single 24 casing top | 28 ground | 32 density
        if (!(U8(d, 1) & kProbeBlock))
            return false;
        if (!known)
            return answer(MdlReply::Nak);
        MdlSimSlot &sl = c.pbSlots[slot];
        sl.name = text(8, 16);
        sl.rok = thousandths(24);
        sl.gok = thousandths(28);
        sl.rokUnit = sl.gokUnit = 33; // mm, as command 164 answers them
        sl.density = thousandths(32);
        return answer(MdlReply::Ack);
    }
    default: return false;
    }
}

} // namespace limnoro::sim
