/*
 * Plays a probe in memory: Feed cuts incoming bytes into frames, has each command carried out on
 * the configuration, records and log, and returns the answers with the delays, splits and speed
 * changes their sender should apply. Refusal faults are decided before a command runs, the other
 * faults alter the finished answer. A running recording grows only when a request is handled, from
 * the device clock. Records lie packed at RecSize() + 4 bytes each, in rising time order, so the
 * channel mask and value sizes must not change while records are held.
 */
#include "tests/sim/SimProbe.h"

#include <algorithm>
#include <ctime>

namespace limnoro::sim {

namespace {

// Seconds from 1970-01-01 to 1995-01-01, the device epoch.
constexpr int64_t kDeviceEpochUnix = 788918400;
// Interval code: 0..43200 seconds, above that 43200 + whole minutes.
constexpr uint32_t kCodeSecondsMax = 43200;
// Largest data part of a short frame; longer answers use the XL form.
constexpr size_t kShortFrameMax = 1023;
// Zero bytes in a row that a probe takes as a wake-up.
constexpr int kWakeUpRun = 16;

// The Put helpers write at a fixed position and grow the buffer as needed; skipped bytes become
// zero. Put16 at 6 in an empty buffer yields 8 bytes, the first six of them zero.
void Put8(std::vector<uint8_t> &b, size_t pos, uint8_t v) {
    if (b.size() < pos + 1)
        b.resize(pos + 1);
    b[pos] = v;
}
// Low byte first, as in all multi-byte fields here: 0x3A21 is stored as 21 3A.
void Put16(std::vector<uint8_t> &b, size_t pos, uint16_t v) {
    if (b.size() < pos + 2)
        b.resize(pos + 2);
    b[pos] = v & 0xFF;
    b[pos + 1] = v >> 8;
}
void Put32(std::vector<uint8_t> &b, size_t pos, uint32_t v) {
    if (b.size() < pos + 4)
        b.resize(pos + 4);
    for (int i = 0; i < 4; ++i)
        b[pos + i] = (v >> (8 * i)) & 0xFF;
}
// Fills a field of fixed width: longer text is cut, shorter text padded with zeros. Text that
// fills the width has no closing zero.
void PutText(std::vector<uint8_t> &b, size_t pos, size_t width, const std::string &s) {
    if (b.size() < pos + width)
        b.resize(pos + width);
    for (size_t i = 0; i < width; ++i)
        b[pos + i] = i < s.size() ? static_cast<uint8_t>(s[i]) : 0;
}
// Reading past the end gives 0, so a short request cannot lead outside the buffer.
uint16_t Get16(const std::vector<uint8_t> &b, size_t pos) {
    return pos + 2 <= b.size() ? static_cast<uint16_t>(b[pos] | (b[pos + 1] << 8)) : 0;
}
uint32_t Get32(const std::vector<uint8_t> &b, size_t pos) {
    if (pos + 4 > b.size())
        return 0;
    // The top byte is widened to unsigned first, since shifting 0x80 or more by 24 would overflow
    // an int.
    return b[pos] | (b[pos + 1] << 8) | (b[pos + 2] << 16) | (static_cast<uint32_t>(b[pos + 3]) << 24);
}
// Without a length check: the caller guarantees four readable bytes.
uint32_t Get32(const uint8_t *p) { return p[0] | (p[1] << 8) | (p[2] << 16) | (static_cast<uint32_t>(p[3]) << 24); }
// Skips zero bytes instead of stopping at the first one, so 'A', 0, 'B' reads as "AB".
std::string GetText(const std::vector<uint8_t> &b, size_t pos, size_t width) {
    std::string s;
    for (size_t i = 0; i < width && pos + i < b.size(); ++i)
        if (b[pos + i] != 0)
            s.push_back(static_cast<char>(b[pos + i]));
    return s;
}
// Turns an interval code into seconds. 43200 stays 43200, while 43201 means one minute more,
// 43260.
uint32_t DecodeCode(uint16_t code) {
    return code <= kCodeSecondsMax ? code : (code - kCodeSecondsMax) * 60u + kCodeSecondsMax;
}

} // namespace

// The low three option bits give the bytes per stored value; 0 stands for the usual two.
uint8_t SimSensor::ValueSize() const {
    uint8_t s = senOptions & 0x07;
    return s == 0 ? 2 : s;
}

// Adds up the value sizes of the channels enabled in the mask, without the time stamp. Only 16
// sensors can take part, one per mask bit. Mask 0x0F with four two-byte sensors gives 8, so a
// stored record takes 12 bytes.
uint16_t SimProbeConfig::RecSize() const {
    uint16_t n = 0;
    for (size_t i = 0; i < sensors.size() && i < 16; ++i)
        if (channelMask & (1u << i))
            n += sensors[i].ValueSize();
    return n;
}

SimProbe::SimProbe() = default;

// An index outside 0..4 falls back to 9600, the rate of index 0.
int SimProbe::BaudOfIndex(int index) {
    static const int rates[] = {9600, 19200, 38400, 57600, 115200};
    return index >= 0 && index <= 4 ? rates[index] : 9600;
}

// Device time counts seconds from 1995, in local time unless the probe is set to UTC, shifted by
// the offset that command 97 adjusts. In UTC without an offset, Unix time 788918460 gives 60.
uint32_t SimProbe::Now() const {
    // to the nearest second, as the PC side takes its clock
    struct timespec ts;
    clock_gettime(CLOCK_REALTIME, &ts);
    time_t t = ts.tv_sec + (ts.tv_nsec >= 500000000L ? 1 : 0);
    int64_t secs = static_cast<int64_t>(t);
    if (!cfg.IsUTC()) {
        struct tm lt;
        localtime_r(&t, &lt);
        secs += lt.tm_gmtoff;
    }
    secs = secs - kDeviceEpochUnix + cfg.clockOffset;
    // A time before the device epoch is held at 0; cast to unsigned it would turn into a date far
    // in the future.
    return secs < 0 ? 0 : static_cast<uint32_t>(secs);
}

// Bit 7 is set in every result, so a checksum is never 0 and never looks like a start or end byte.
uint8_t SimProbe::Checksum(const uint8_t *p, size_t n) {
    uint8_t sum = 0;
    for (size_t i = 0; i < n; ++i)
        sum = static_cast<uint8_t>(sum + p[i]);
    return static_cast<uint8_t>(~sum) | 0x80;
}

std::vector<uint8_t> SimProbe::MakeFrame(uint8_t cmd, const std::vector<uint8_t> &data) const {
    std::vector<uint8_t> f;
    // 1023 in the length field is the XL mark itself, so the XL form has to begin at 1023 data
    // bytes; 1022 is the last length sent in the short form.
    const bool xl = data.size() > kShortFrameMax - 1;
    const uint16_t lenField =
        static_cast<uint16_t>(((xl ? kShortFrameMax : data.size()) & 0x3FF) | ((cfg.typeId & 0x3F) << 10));
    // The length word holds the length in its low ten bits and the type id above them: type 9 with
    // 4 data bytes gives 0x2404, sent as 04 24.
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
    // Covers everything pushed so far, start byte included, so it has to come after the data and
    // before the end byte.
    f.push_back(Checksum(f.data(), f.size()));
    f.push_back(0x03);
    return f;
}

SimAnswer SimProbe::Frame(uint8_t cmd, const std::vector<uint8_t> &data) const {
    SimAnswer a;
    a.bytes = MakeFrame(cmd, data);
    return a;
}

SimAnswer SimProbe::Ack() {
    SimAnswer a;
    a.bytes = {0x06};
    return a;
}

SimAnswer SimProbe::Nak() {
    SimAnswer a;
    a.bytes = {0x15};
    return a;
}

// Each record begins with a four-byte time, which also keeps the divisor above zero when no
// channel is enabled.
int SimProbe::NumRecords() const {
    const size_t rs = cfg.RecSize() + 4u;
    return static_cast<int>(records.size() / rs);
}

// No range check: i must lie in 0..NumRecords() - 1.
uint32_t SimProbe::RecordTime(int i) const {
    return Get32(records.data() + static_cast<size_t>(i) * (cfg.RecSize() + 4u));
}

namespace {
// The reading of sensor `s` at device time t: a slow ramp, different per sensor.
uint32_t SimValue(uint32_t t, size_t s) { return (t / 7 + static_cast<uint32_t>(s) * 4099u) % 60000u; }
} // namespace

// Stores an item as 32 bytes: time at 0, user at 4, kind at 6 and up to 25 overlay bytes from 7.
// Longer overlays are cut, shorter ones leave zeros.
void SimProbe::AppendLog(uint32_t time, uint16_t user, uint8_t what, const std::vector<uint8_t> &overlay) {
    std::vector<uint8_t> item(32, 0);
    Put32(item, 0, time);
    Put16(item, 4, user);
    item[6] = what;
    for (size_t i = 0; i < overlay.size() && 7 + i < 32; ++i)
        item[7 + i] = overlay[i];
    // keep the log in time order
    size_t pos = logItems.size();
    // Walks back over items that are strictly later, so items of equal time stay in order of
    // arrival. Answer132 stops its scan at the first item that is late enough and relies on this
    // order.
    while (pos >= 32 && Get32(logItems.data() + pos - 32) > time)
        pos -= 32;
    logItems.insert(logItems.begin() + static_cast<long>(pos), item.begin(), item.end());
}

// Appends n records at first, first + interval and so on: 1000 and 60 give 1000, 1060, 1120. They
// go at the end without sorting, so first must be later than the last record held; Answer132
// searches the times by halving.
void SimProbe::FillHistory(int n, uint32_t first, uint32_t interval, int logEvery) {
    const size_t rs = cfg.RecSize() + 4u;
    records.reserve(records.size() + rs * n);
    for (int k = 0; k < n; ++k) {
        const uint32_t t = first + static_cast<uint32_t>(k) * interval;
        // Built zeroed at the full record size, so the values only have to be written at their
        // places.
        std::vector<uint8_t> rec(rs, 0);
        Put32(rec, 0, t);
        size_t pos = 4;
        for (size_t s = 0; s < cfg.sensors.size() && s < 16; ++s) {
            // A disabled channel takes no room in the record; the next enabled one moves up.
            if (!(cfg.channelMask & (1u << s)))
                continue;
            const uint32_t v = SimValue(t, s);
            switch (cfg.sensors[s].ValueSize()) {
            case 1: Put8(rec, pos, v & 0xFF); break;
            case 4: Put32(rec, pos, v); break;
            default: Put16(rec, pos, static_cast<uint16_t>(v)); break;
            }
            pos += cfg.sensors[s].ValueSize();
        }
        records.insert(records.end(), rec.begin(), rec.end());
        // With logEvery 10, records 9, 19, 29 and so on are each followed by an item. An interval
        // of at least 2 is needed so that the item at t + 1 falls before the next record.
        if (logEvery > 0 && interval >= 2 && k % logEvery == logEvery - 1) {
            // one item of each kind in turn, one second after the record
            const uint32_t lt = t + 1;
            // Counts groups, not records: with logEvery 10, k = 9 gives kind 0, k = 19 kind 1, and
            // k = 59 is back at 0.
            const int kind = (k / logEvery) % 5;
            std::vector<uint8_t> ov;
            switch (kind) {
            case 0: Put16(ov, 0, 0x0010); break;
            case 1:
                Put16(ov, 0, 32);
                Put32(ov, 2, lt);
                // 32-bit devices flag a plain interval in seconds with bit 31
                Put32(ov, 6, cfg.UseDelta32() ? 0x80000000u | 3600u : 600u);
                break;
            case 2: PutText(ov, 0, 25, "Sim text " + std::to_string(k)); break;
            case 3:
                Put8(ov, 0, 0);
                Put8(ov, 1, 0);
                Put8(ov, 2, 2);
                Put8(ov, 3, 33);
                Put32(ov, 4, static_cast<uint32_t>(12345 + k));
                break;
            default:
                Put16(ov, 0, 226);
                for (int i = 0; i < 16; ++i)
                    Put8(ov, 2 + i, static_cast<uint8_t>(i + k));
                break;
            }
            AppendLog(lt, cfg.recUser, static_cast<uint8_t>(kind), ov);
        }
    }
}

void SimProbe::Grow() {
    // A running recording (status 5) with an interval entry adds a record
    // each time its interval has passed on the device clock.
    if (!cfg.growWhileRunning || cfg.recStatus != 5 || cfg.ctrl.empty() || cfg.ctrl[0].kind != 1 ||
        cfg.ctrl[0].delta == 0 || cfg.RecSize() == 0)
        return;
    const uint32_t now = Now();
    uint32_t next;
    // Growth continues from the last stored record. With none stored, the first is due at the
    // later of the recording's start and the entry's start.
    if (NumRecords() > 0)
        next = RecordTime(NumRecords() - 1) + cfg.ctrl[0].delta;
    else
        next = std::max(cfg.recStart, cfg.ctrl[0].start);
    int added = 0;
    // At most 100000 records are added per request. A longer backlog is made up by later requests,
    // each going on from the last stored record.
    while (next <= now && added < 100000) {
        const size_t before = records.size();
        FillHistory(1, next, cfg.ctrl[0].delta, 0);
        if (records.size() == before)
            break;
        next += cfg.ctrl[0].delta;
        ++added;
    }
}

// Takes bytes in pieces of any size. An unfinished frame stays in rx until the next call, and each
// accepted request yields one entry in the result, an empty one where the probe keeps silent.
std::vector<SimAnswer> SimProbe::Feed(const uint8_t *data, size_t n) {
    std::vector<SimAnswer> out;
    for (size_t i = 0; i < n; ++i) {
        // The run is counted over raw bytes and kept between calls, so a wake-up may arrive in
        // pieces. The 16th zero in a row resets the speed index to 0, which is 9600.
        zeroRun = data[i] == 0 ? zeroRun + 1 : 0;
        if (zeroRun == kWakeUpRun)
            baudIndex = 0;
    }
    rx.insert(rx.end(), data, data + n);
    size_t pos = 0;
    while (pos < rx.size()) {
        if (rx[pos] != 0x02) {
            ++pos;
            continue;
        } // wake-up zeros and noise
        // No frame is shorter than 8 bytes, and bytes 6 and 7 are needed to read an XL length.
        if (rx.size() - pos < 8)
            break;
        const uint8_t *f = rx.data() + pos;
        const uint16_t lenField = static_cast<uint16_t>(f[2] | (f[3] << 8)) & 0x3FF;
        size_t dataLen = lenField, dataOfs = 6;
        if (lenField == kShortFrameMax) {
            dataLen = static_cast<size_t>(f[6] | (f[7] << 8));
            dataOfs = 8;
        }
        // Header, data, checksum and end byte: 4 data bytes make 12, an XL frame with 300 makes
        // 310.
        const size_t total = dataOfs + dataLen + 2;
        if (rx.size() - pos < total)
            break;
        if (f[total - 1] != 0x03 || f[total - 2] != Checksum(f, total - 2)) {
            // not a frame after all: resynchronise on the next start byte
            ++requestsWithBadFrame;
            // Moves on by one byte, not by the supposed length, so a real frame that begins behind
            // a stray 0x02 is still found.
            ++pos;
            continue;
        }
        const uint8_t cmd = f[1];
        const uint16_t serial = static_cast<uint16_t>(f[4] | (f[5] << 8));
        std::vector<uint8_t> d(f + dataOfs, f + dataOfs + dataLen);
        // Done before the address check, so a frame meant for another probe is consumed as well.
        pos += total;
        // On a data bus only the addressed probe answers; 0 addresses anyone.
        if (serial != 0 && serial != cfg.serialId)
            continue;
        // Both logs grow together, so equal positions belong to the same request. Refused requests
        // and those sent after the probe has vanished are logged too.
        commandLog.push_back(cmd);
        requestLog.push_back(d);
        if (onRequest)
            onRequest(cmd);
        // Asked before Handle, so that a refused command changes nothing in the probe: 1 answers
        // NAK, 2 stays silent, 0 lets the command run.
        const int refused = vanished ? 0 : Refused(cmd);
        SimAnswer a = vanished       ? SimAnswer{}
                      : refused == 1 ? Nak()
                      : refused == 2 ? SimAnswer{}
                                     : Handle(cmd, serial, d);
        // The answer as it was before the faults. It is stored only after ApplyFaults, so a late
        // reply repeats the previous answer to this command and not the present one.
        std::vector<uint8_t> proper = a.bytes;
        ApplyFaults(cmd, a);
        // Checked again because a fault may have made the probe vanish just now, and faults later
        // in the list may have added bytes to the emptied answer.
        if (vanished)
            a = SimAnswer{};
        if (!proper.empty())
            lastAnswer[cmd] = std::move(proper);
        out.push_back(std::move(a));
    }
    rx.erase(rx.begin(), rx.begin() + static_cast<long>(pos));
    return out;
}

namespace {
// Rebuilds a frame answer after `edit` changed its command, serial id or data.
template <typename F> void Reframe(SimAnswer &a, uint8_t typeId, F edit) {
    // ACK, NAK, empty answers and frames that already have noise in front are left as they are.
    if (a.bytes.size() < 8 || a.bytes[0] != 0x02)
        return;
    const uint16_t lenField = static_cast<uint16_t>(a.bytes[2] | (a.bytes[3] << 8)) & 0x3FF;
    size_t ofs = lenField == kShortFrameMax ? 8 : 6;
    uint8_t cmd = a.bytes[1];
    uint16_t serial = static_cast<uint16_t>(a.bytes[4] | (a.bytes[5] << 8));
    // Everything between the header and the two closing bytes.
    std::vector<uint8_t> data(a.bytes.begin() + static_cast<long>(ofs), a.bytes.end() - 2);
    edit(cmd, serial, data);
    const bool xl = data.size() > kShortFrameMax - 1;
    // Length and checksum are worked out afresh, so the receiver accepts the frame as well-formed
    // and meets only the changed field.
    const uint16_t lf = static_cast<uint16_t>(((xl ? kShortFrameMax : data.size()) & 0x3FF) | ((typeId & 0x3F) << 10));
    std::vector<uint8_t> f = {0x02,
                              cmd,
                              static_cast<uint8_t>(lf & 0xFF),
                              static_cast<uint8_t>(lf >> 8),
                              static_cast<uint8_t>(serial & 0xFF),
                              static_cast<uint8_t>(serial >> 8)};
    if (xl) {
        f.push_back(data.size() & 0xFF);
        f.push_back((data.size() >> 8) & 0xFF);
    }
    f.insert(f.end(), data.begin(), data.end());
    f.push_back(SimProbe::Checksum(f.data(), f.size()));
    f.push_back(0x03);
    a.bytes = f;
}
} // namespace

// Counts this request against each matching refusal; a command below 0 matches any. With after 2
// and times 1, requests 1 and 2 pass, the third is refused and the fourth passes again. Negative
// times refuses without end.
int SimProbe::Refused(uint8_t cmd) {
    int refused = 0;
    for (auto &f : faults) {
        if (f.kind != SimFault::Refuse || (f.command >= 0 && f.command != cmd))
            continue;
        ++f.seen;
        // A param other than 0 refuses by silence instead of NAK. If several refusals are active,
        // the last one in the list decides.
        if (f.seen > f.after && (f.times < 0 || f.seen <= f.after + f.times))
            refused = f.param != 0 ? 2 : 1;
    }
    return refused;
}

// Applies the active faults in list order, each to what the previous one left, using the same
// after and times window as Refused. The counters move even when a fault has nothing to change.
void SimProbe::ApplyFaults(uint8_t cmd, SimAnswer &a) {
    for (auto &f : faults) {
        if (f.kind == SimFault::Refuse)
            continue; // decided before the request was carried out
        if (f.command >= 0 && f.command != cmd)
            continue;
        ++f.seen;
        if (f.seen <= f.after)
            continue;
        if (f.times >= 0 && f.seen > f.after + f.times)
            continue;
        // Tested anew for each fault: once noise stands in front, the answer no longer counts as a
        // frame and later checksum faults pass it by.
        const bool isFrame = a.bytes.size() >= 8 && a.bytes[0] == 0x02;
        switch (f.kind) {
        // Only the bytes go; a speed index set by command 8 stays in the answer.
        case SimFault::Silence: a.bytes.clear(); break;
        case SimFault::Nak:
            a.bytes = {0x15};
            // Clears the speed index command 8 may have set, so it does not travel with the
            // substituted reply.
            a.baudAfter = -1;
            break;
        case SimFault::Ack:
            a.bytes = {0x06};
            a.baudAfter = -1;
            break;
        case SimFault::BadChecksum:
            // Flips one bit of the checksum, leaving length, data and end byte intact.
            if (isFrame)
                a.bytes[a.bytes.size() - 2] ^= 0x01;
            break;
        case SimFault::ZeroChecksum:
            // A real checksum has bit 7 set, so 0 is wrong for any frame.
            if (isFrame)
                a.bytes[a.bytes.size() - 2] = 0;
            break;
        case SimFault::Noise: {
            // bytes a receiver must drop between frames (no STX, ACK or NAK)
            static const uint8_t noise[] = {0x55, 0xAA, 0x00, 0xFF, 0x7E, 0x13, 0x03, 0x80};
            std::vector<uint8_t> pre;
            for (int i = 0; i < f.param; ++i)
                pre.push_back(noise[i % 8]);
            a.bytes.insert(a.bytes.begin(), pre.begin(), pre.end());
            break;
        }
        // At least one byte per part, so that a param of 0 still lets the sender advance.
        case SimFault::Split: a.splitSize = std::max(1, f.param); break;
        case SimFault::Trailing:
            for (int i = 0; i < f.param; ++i)
                a.bytes.push_back(i % 2 ? 0xFF : 0x00);
            break;
        case SimFault::ForeignSerial:
            Reframe(a, cfg.typeId,
                    [&](uint8_t &, uint16_t &s, std::vector<uint8_t> &) { s = static_cast<uint16_t>(f.param); });
            break;
        case SimFault::Delay: a.delayMs = f.param; break;
        case SimFault::Vanish:
            vanished = true;
            a = SimAnswer{};
            break;
        case SimFault::WrongCommand:
            Reframe(a, cfg.typeId,
                    [&](uint8_t &c, uint16_t &, std::vector<uint8_t> &) { c = static_cast<uint8_t>(f.param); });
            break;
        case SimFault::PartialRecord:
            Reframe(a, cfg.typeId, [&](uint8_t &c, uint16_t &, std::vector<uint8_t> &d) {
                // Takes the last byte off a record answer. The frame itself is rebuilt valid, so
                // the receiver sees a good checksum but data that no longer divide into whole
                // records, if values take more than one byte.
                if ((c == 136 || c == 137) && !d.empty())
                    d.pop_back();
            });
            break;
        case SimFault::LateReply: {
            // the answer to an earlier request of the program, sent again by
            // a slow probe just before the answer to this one
            const auto it = lastAnswer.find(cmd);
            // The first request of a command has no earlier answer to repeat and is answered
            // normally.
            if (it != lastAnswer.end())
                a.bytes.insert(a.bytes.begin(), it->second.begin(), it->second.end());
            break;
        }
        case SimFault::Refuse: break;
        }
    }
}

// Carries out one command and builds its answer. Read requests name the sensor in byte 0, write
// requests in byte 2. Size and index checks come before any change, so a NAK leaves the settings
// as they were.
SimAnswer SimProbe::Handle(uint8_t cmd, uint16_t, const std::vector<uint8_t> &d) {
    // Comes first, so that status, memory and data answers all include the records due by now.
    Grow();
    const size_t nSen = cfg.sensors.size();
    const bool alarmOption = cfg.hwOpt1 & 0x20;
    // An empty request gives 255, which the single-sensor commands refuse as out of range and the
    // alarm queries 176 and 178 take as all sensors.
    const uint8_t idx = d.empty() ? 0xFF : d[0];
    std::vector<uint8_t> r;
    switch (cmd) {
    case 0: // identify: bus id, then the additional type id
        Put16(r, 0, cfg.busId);
        if (cfg.sendTypeIdAdd)
            Put8(r, 2, cfg.typeIdAdd);
        return Frame(0, r);
    case 7: // announces programming; any answer will do
        return Ack();
    case 8: {
        // Only probes that can switch (type 9 from firmware 9000) take the
        // command; the ACK still leaves at the old speed.
        if (d.empty() || d[0] > 4 || !(cfg.typeId == 9 && cfg.version > 8999))
            return Nak();
        // The speed is only handed back with the answer; baudIndex is not changed here.
        SimAnswer a = Ack();
        a.baudAfter = d[0];
        return a;
    }
    case 12: // info
        Put8(r, 0, 0);
        Put8(r, 1, cfg.maxSensors);
        Put16(r, 2, cfg.version);
        Put16(r, 4, cfg.fwDate);
        Put8(r, 6, cfg.hwOpt1);
        Put8(r, 7, cfg.hwOpt2);
        Put32(r, 8, cfg.memSize);
        Put32(r, 12, cfg.sectorSize);
        return Frame(12, r);
    case 16: // status and clock
        Put8(r, 0, cfg.recStatus);
        Put8(r, 1, cfg.errStatus);
        // Bit 0: the probe holds recorded data.
        Put8(r, 2, uint8_t(cfg.flags | (records.empty() ? 0 : 1)));
        Put8(r, 3, cfg.senStatus);
        Put32(r, 4, Now());
        Put8(r, 8, cfg.batteryVolt);
        Put8(r, 9, cfg.batteryLevel);
        Put16(r, 10, cfg.recCount);
        Put16(r, 12, cfg.accCount);
        return Frame(16, r);
    case 32: // sensor list: count, one spare byte, 24 bytes per sensor
        Put8(r, 0, static_cast<uint8_t>(nSen));
        Put8(r, 1, 0);
        for (size_t i = 0; i < nSen; ++i) {
            const SimSensor &s = cfg.sensors[i];
            // Sensor 0 starts at byte 2, sensor 1 at byte 26.
            const size_t o = 2 + 24 * i;
            Put8(r, o + 0, s.typeId);
            Put8(r, o + 1, s.sensorId);
            Put8(r, o + 2, s.unitId);
            Put8(r, o + 3, 0);
            Put16(r, o + 4, s.serialId);
            Put8(r, o + 6, s.senOptions);
            Put8(r, o + 7, s.valOptions);
            Put16(r, o + 8, s.baseCalDate);
            Put16(r, o + 10, s.userCalDate);
            Put32(r, o + 12, s.digits);
            Put32(r, o + 16, static_cast<uint32_t>(s.rangeMin));
            Put32(r, o + 20, static_cast<uint32_t>(s.rangeMax));
        }
        return Frame(32, r);
    case 48: // current values, one u32 per sensor
        for (size_t i = 0; i < nSen; ++i)
            Put32(r, 4 * i, cfg.sensors[i].liveValue);
        return Frame(48, r);
    case 57: { // calculation set
        if (idx >= nSen || !cfg.sensors[idx].hasCalc)
            return Nak();
        const SimSensor &s = cfg.sensors[idx];
        Put8(r, 0, idx);
        Put8(r, 1, 0);
        Put8(r, 2, s.calcUnit[0]);
        Put8(r, 3, s.calcUnit[1]);
        Put32(r, 4, static_cast<uint32_t>(s.calcParam[0]));
        Put32(r, 8, static_cast<uint32_t>(s.calcParam[1]));
        return Frame(57, r);
    }
    case 58: { // write calculation set
        // 14 bytes reach just to the end of the last field, four bytes from offset 10.
        if (d.size() < 14 || d[2] >= nSen)
            return Nak();
        SimSensor &s = cfg.sensors[d[2]];
        s.calcUnit[0] = d[4];
        s.calcUnit[1] = d[5];
        s.calcParam[0] = static_cast<int32_t>(Get32(d, 6));
        s.calcParam[1] = static_cast<int32_t>(Get32(d, 10));
        // From now on command 57 reports the set instead of answering NAK.
        s.hasCalc = true;
        return Ack();
    }
    case 59: { // alias of an analog input
        if (idx >= nSen || !cfg.sensors[idx].IsAI() || !cfg.sensors[idx].hasAlias)
            return Nak();
        const SimSensor &s = cfg.sensors[idx];
        Put8(r, 0, idx);
        Put8(r, 1, 0);
        Put8(r, 2, s.outUnitId);
        Put8(r, 3, s.displayFormat);
        // One character less than in command 61, because byte 19 is a fixed zero here.
        PutText(r, 4, 15, s.alias);
        Put8(r, 19, 0);
        Put32(r, 20, static_cast<uint32_t>(s.aliasMin));
        Put32(r, 24, static_cast<uint32_t>(s.aliasMax));
        PutText(r, 28, 5, s.aliasUnit);
        Put8(r, 33, 0);
        return Frame(59, r);
    }
    case 61: { // alias of any sensor
        if (idx >= nSen || !cfg.sensors[idx].hasAlias)
            return Nak();
        const SimSensor &s = cfg.sensors[idx];
        Put8(r, 0, idx);
        Put8(r, 1, 0);
        Put8(r, 2, s.outUnitId);
        Put8(r, 3, s.displayFormat);
        PutText(r, 4, 16, s.alias);
        return Frame(61, r);
    }
    case 62: { // write alias and display format
        if (d.size() < 22 || d[2] >= nSen)
            return Nak();
        SimSensor &s = cfg.sensors[d[2]];
        s.outUnitId = d[4];
        s.displayFormat = d[5];
        s.alias = GetText(d, 6, 16);
        s.hasAlias = true;
        return Ack();
    }
    case 63: { // write alias, range and unit of an analog input
        if (d.size() < 36 || d[2] >= nSen || !cfg.sensors[d[2]].IsAI())
            return Nak();
        SimSensor &s = cfg.sensors[d[2]];
        s.outUnitId = d[4];
        s.displayFormat = d[5];
        s.alias = GetText(d, 6, 15);
        s.aliasMin = static_cast<int32_t>(Get32(d, 22));
        s.aliasMax = static_cast<int32_t>(Get32(d, 26));
        s.aliasUnit = GetText(d, 30, 5);
        s.hasAlias = true;
        return Ack();
    }
    case 96: // recording configuration
        Put16(r, 0, cfg.recUser);
        Put8(r, 2, cfg.recOptions);
        // The record size as reported leaves out the four-byte time stamp.
        Put8(r, 3, static_cast<uint8_t>(cfg.RecSize()));
        Put8(r, 4, static_cast<uint8_t>(cfg.ctrl.size()));
        Put8(r, 5, cfg.activeCtrl);
        Put16(r, 6, cfg.channelMask);
        PutText(r, 8, 16, cfg.recName);
        return Frame(96, r);
    case 97: // program a recording: a new recording replaces the old one
        if (d.size() < 26)
            return Nak();
        cfg.recUser = Get16(d, 0);
        // Also sets the clock below: with Now() at 5000 and a start of 5600 the offset grows by
        // 600. A start of 0 leaves the clock alone.
        cfg.recStart = Get32(d, 2);
        cfg.recOptions = static_cast<uint8_t>(Get16(d, 6));
        cfg.channelMask = Get16(d, 8);
        cfg.recName = GetText(d, 10, 16);
        // The probe has no command of its own for its clock: the start time of
        // a new recording is the PC's clock, and the probe takes it over.
        if (cfg.recStart != 0)
            cfg.clockOffset += static_cast<int64_t>(cfg.recStart) - static_cast<int64_t>(Now());
        cfg.ctrl.clear();
        cfg.activeCtrl = 0;
        // The old records must go, as the new channel mask changes the record size and would cut
        // them at the wrong places.
        records.clear();
        logItems.clear();
        // each new recording takes the next recording number
        ++cfg.recCount;
        // Programmed but without a control program; command 99 raises this to 3, and command 104
        // accepts either.
        cfg.recStatus = 2;
        return Ack();
    case 98: { // one entry of the control program
        if (idx >= cfg.ctrl.size())
            return Nak();
        const SimCtrlEntry &e = cfg.ctrl[idx];
        Put8(r, 0, e.kind);
        Put8(r, 1, 0);
        Put16(r, 2, e.user);
        Put32(r, 4, e.start);
        Put32(r, 8, e.stop);
        PutText(r, 12, 16, e.name);
        if (e.kind == 1) {
            if (cfg.UseDelta32()) {
                Put32(r, 28, e.delta);
            } else {
                // The reverse of DecodeCode, rounding down to whole minutes: 50000 s gives 43200 +
                // 113 = 43313, which reads back as 49980 s. The cap of 19440 minutes above 12
                // hours makes 14 days the longest interval.
                uint32_t code = e.delta <= kCodeSecondsMax
                                    ? e.delta
                                    : kCodeSecondsMax + std::min<uint32_t>((e.delta - kCodeSecondsMax) / 60, 19440);
                Put16(r, 28, static_cast<uint16_t>(code));
            }
        } else if (e.kind == 2) {
            Put8(r, 28, e.tableOptions);
            Put8(r, 29, static_cast<uint8_t>(e.items.size()));
            // Each table item takes four bytes, two 16-bit values, starting at byte 30.
            for (size_t i = 0; i < e.items.size(); ++i) {
                Put16(r, 30 + 4 * i, e.items[i].first);
                Put16(r, 32 + 4 * i, e.items[i].second);
            }
        } else if (e.kind == 3) {
            Put8(r, 28, e.refChn);
            Put8(r, 29, e.evUnitId);
            Put16(r, 30, e.minStep);
            Put16(r, 32, e.maxStep);
            Put32(r, 34, static_cast<uint32_t>(e.stepValue));
        }
        return Frame(98, r);
    }
    case 99: { // write the control program: the entry becomes entry 0
        if (d.size() < 30)
            return Nak();
        SimCtrlEntry e;
        e.kind = d[0];
        e.user = Get16(d, 2);
        e.start = Get32(d, 4);
        e.stop = Get32(d, 8);
        e.name = GetText(d, 12, 16);
        if (e.kind == 1) {
            // the length tells the interval form: 32 bytes carry seconds
            if (d.size() == 32)
                e.delta = Get32(d, 28);
            else if (d.size() == 30)
                e.delta = DecodeCode(Get16(d, 28));
            else
                return Nak();
        } else if (e.kind == 2) {
            const uint8_t n = d[29];
            // The size must match the item count exactly: 3 items need 42 bytes. This also keeps
            // the reads below inside the request.
            if (n > 16 || d.size() != 30u + 4u * n)
                return Nak();
            e.tableOptions = d[28];
            for (uint8_t i = 0; i < n; ++i)
                e.items.emplace_back(Get16(d, 30 + 4 * i), Get16(d, 32 + 4 * i));
        } else {
            return Nak();
        }
        // Drops any earlier entries, so the program holds exactly one afterwards.
        cfg.ctrl.assign(1, e);
        cfg.activeCtrl = 0;
        // Only a freshly programmed recording moves on; writing a program in another state leaves
        // the status alone.
        if (cfg.recStatus == 2)
            cfg.recStatus = 3;
        return Ack();
    }
    case 100: // prepare a control job: the old program is dropped
        cfg.ctrl.clear();
        cfg.activeCtrl = 0;
        return Ack();
    case 102:
        if (d.size() < 2)
            return Nak();
        // Command 97 counts up from here: after setting 11, the next recording is number 12.
        cfg.recCount = Get16(d, 0);
        return Ack();
    case 104: { // start (or resume) the recording
        // 0 and 1 mean that no recording is programmed, as after an erase.
        if (cfg.recStatus < 2)
            return Nak();
        // The start time is optional; a shorter request, or a time of 0, means start now.
        const uint32_t start = d.size() >= 6 ? Get32(d, 2) : 0;
        // A resumed recording (status 6) keeps the start it had, and so does one that command 97
        // gave a start time.
        if (cfg.recStatus != 6 && start == 0 && cfg.recStart == 0)
            cfg.recStart = Now();
        if (start != 0)
            cfg.recStart = start;
        // 4 waits for a start still ahead, 5 is running; Grow adds records only at 5.
        cfg.recStatus = (start != 0 && start > Now()) ? 4 : 5;
        return Ack();
    }
    case 105:
        // A recording that runs or waits becomes stopped, 6. In other states the command is
        // acknowledged without effect.
        if (cfg.recStatus == 5 || cfg.recStatus == 4)
            cfg.recStatus = 6;
        return Ack();
    case 106: // erase recording and data
        // The erase leaves a fresh probe: no recording, no data, no log, and
        // the measuring-point data, aliases and alarm settings back to none.
        // The calculation sets and the recording counter stay. A sensor's
        // alias set (alias, output unit and display format, written together)
        // is gone as a whole: the probe declines to report one until one is
        // written again, which is what the clock adjustment does after its
        // erase. It never reports an output unit of 0. An analog input's
        // scaling (alias range and unit) belongs to the input, not to the
        // recording: it stays, as the clock adjustment, which erases and
        // writes back only the alias texts (62), needs of a probe.
        for (SimSensor &s : cfg.sensors) {
            s.hasAlias = false;
            s.alias.clear();
            s.outUnitId = 0;
            s.displayFormat = 0;
            s.alarmUnit = s.alarmMode = s.alarmOptions = 0;
            s.alarmLow = s.alarmHigh = 0;
            s.repMode = s.repOptions = 0;
            s.repTime = s.repValue = 0;
            s.alarmState = 0;
            s.alarmStateTime = 0;
        }
        cfg.gokUnit = cfg.rokUnit = 0;
        cfg.gok = cfg.rok = 0;
        cfg.density = 999800;
        cfg.tsName.clear();
        cfg.mpName.clear();
        cfg.angle = 0;
        records.clear();
        logItems.clear();
        cfg.ctrl.clear();
        cfg.activeCtrl = 0;
        cfg.recName.clear();
        cfg.channelMask = 0;
        cfg.recStart = 0;
        // Below 2, so command 104 is refused until command 97 programs a new recording.
        cfg.recStatus = 1;
        cfg.flags &= uint8_t(~0x01u); // it holds no data any more
        return Ack();
    case 112: // measuring-point data, laid out as the write request
        if (!cfg.hasLocation)
            return Nak();
        Put16(r, 0, 0);
        Put8(r, 2, cfg.gokUnit);
        Put8(r, 3, cfg.rokUnit);
        Put32(r, 4, static_cast<uint32_t>(cfg.gok));
        Put32(r, 8, static_cast<uint32_t>(cfg.rok));
        Put32(r, 12, cfg.density);
        PutText(r, 16, 28, cfg.tsName);
        Put16(r, 44, 0);
        Put16(r, 46, cfg.angle);
        PutText(r, 48, 28, cfg.mpName);
        // Brings the answer to 80 bytes, the least that command 113 accepts.
        Put32(r, 76, 0);
        return Frame(112, r);
    case 113:
        if (d.size() < 80)
            return Nak();
        cfg.gokUnit = d[2];
        cfg.rokUnit = d[3];
        cfg.gok = static_cast<int32_t>(Get32(d, 4));
        cfg.rok = static_cast<int32_t>(Get32(d, 8));
        cfg.density = Get32(d, 12);
        cfg.tsName = GetText(d, 16, 28);
        cfg.angle = Get16(d, 46);
        cfg.mpName = GetText(d, 48, 28);
        cfg.hasLocation = true;
        return Ack();
    case 128: { // memory and recording times
        const int n = NumRecords();
        const uint32_t rs = cfg.RecSize() + 4u;
        // Whole records that fit: 120000 bytes at 12 per record hold 10000, so with 10 stored 9990
        // are free. The result is held at 0 when more are stored than would fit.
        const int64_t capacity = rs ? cfg.memSize / rs : 0;
        Put32(r, 0, static_cast<uint32_t>(std::max<int64_t>(0, capacity - n)));
        Put32(r, 4, static_cast<uint32_t>(n));
        Put32(r, 8, n ? RecordTime(0) : 0);
        Put32(r, 12, n ? RecordTime(n - 1) : 0);
        Put32(r, 16, cfg.lastAccess);
        if (cfg.memoryWithNext) {
            uint32_t next = 0;
            // The same rule as in Grow; without a running interval recording the field stays 0.
            if (cfg.recStatus == 5 && !cfg.ctrl.empty() && cfg.ctrl[0].kind == 1)
                next = n ? RecordTime(n - 1) + cfg.ctrl[0].delta : std::max(cfg.recStart, cfg.ctrl[0].start);
            Put32(r, 20, next);
        }
        return Frame(128, r);
    }
    case 130: // a user announces a read
        ++cfg.accCount;
        cfg.lastAccess = Now();
        return Ack();
    case 132:
        if (d.size() < 6)
            return Nak();
        return Answer132(Get32(d, 0), Get16(d, 4));
    case 162: { // user text: kept in the log as a text item
        std::vector<uint8_t> ov;
        // Cut to 25 characters, the room an item has behind its 7-byte head, while userTexts keeps
        // all 26.
        PutText(ov, 0, 25, GetText(d, 2, 26).substr(0, 25));
        userTexts.push_back(GetText(d, 2, 26));
        AppendLog(Now(), Get16(d, 0), 2, ov);
        return Ack();
    }
    case 176: { // alarm settings: one sensor, or all (255)
        if (!alarmOption)
            return Nak();
        auto rec = [&](size_t i) {
            const SimSensor &s = cfg.sensors[i];
            // Each call appends 22 bytes at the end of the answer, so the same code serves one
            // sensor and all.
            const size_t o = r.size();
            Put8(r, o + 0, static_cast<uint8_t>(i));
            Put8(r, o + 1, s.alarmUnit);
            Put8(r, o + 2, s.alarmMode);
            Put8(r, o + 3, s.alarmOptions);
            Put32(r, o + 4, static_cast<uint32_t>(s.alarmLow));
            Put32(r, o + 8, static_cast<uint32_t>(s.alarmHigh));
            Put8(r, o + 12, s.repMode);
            Put8(r, o + 13, s.repOptions);
            Put32(r, o + 14, static_cast<uint32_t>(s.repTime));
            Put32(r, o + 18, static_cast<uint32_t>(s.repValue));
        };
        // Without a single sensor that has alarm settings, the answer is a frame with no data, not
        // a NAK.
        if (idx == 255) {
            if (!cfg.multiAlarm)
                return Nak();
            for (size_t i = 0; i < nSen; ++i)
                if (cfg.sensors[i].hasAlarm)
                    rec(i);
            return Frame(176, r);
        }
        if (idx >= nSen || !cfg.sensors[idx].hasAlarm)
            return Nak();
        rec(idx);
        return Frame(176, r);
    }
    case 177: {
        if (!alarmOption || d.size() < 24 || d[2] >= nSen)
            return Nak();
        SimSensor &s = cfg.sensors[d[2]];
        s.alarmUnit = d[3];
        s.alarmMode = d[4];
        s.alarmOptions = d[5];
        s.alarmLow = static_cast<int32_t>(Get32(d, 6));
        s.alarmHigh = static_cast<int32_t>(Get32(d, 10));
        s.repMode = d[14];
        s.repOptions = d[15];
        s.repTime = static_cast<int32_t>(Get32(d, 16));
        s.repValue = static_cast<int32_t>(Get32(d, 20));
        s.hasAlarm = true;
        return Ack();
    }
    case 178: { // alarm states
        if (!alarmOption)
            return Nak();
        // Appends 6 bytes per sensor: index, state and time. Options 0x0F with state 0x10 are
        // reported as 0x1F.
        auto rec = [&](size_t i) {
            const size_t o = r.size();
            Put8(r, o, static_cast<uint8_t>(i));
            // the state byte repeats the alarm options in bits 0..3 (limits
            // defined, alarms on) beside the active-alarm bits 4 and 5
            Put8(r, o + 1,
                 static_cast<uint8_t>((cfg.sensors[i].alarmOptions & 0x0F) | (cfg.sensors[i].alarmState & 0xF0)));
            Put32(r, o + 2, cfg.sensors[i].alarmStateTime);
        };
        if (idx == 255) {
            if (!cfg.multiAlarm)
                return Nak();
            for (size_t i = 0; i < nSen; ++i)
                if (cfg.sensors[i].hasAlarm)
                    rec(i);
            return Frame(178, r);
        }
        if (idx >= nSen || !cfg.sensors[idx].hasAlarm)
            return Nak();
        rec(idx);
        return Frame(178, r);
    }
    case 180: { // alarms on or off: flag bits 2 (low) and 3 (high)
        if (!alarmOption || d.size() < 4 || d[2] >= nSen)
            return Nak();
        SimSensor &s = cfg.sensors[d[2]];
        // Replaces only bits 2 and 3: options 0x0F with a request byte of 0x04 become 0x07, low
        // alarm on and high alarm off.
        s.alarmOptions = static_cast<uint8_t>((s.alarmOptions & ~0x0C) | (d[3] & 0x0C));
        return Ack();
    }
    case 181:
        if (!alarmOption || d.size() < 3 || d[2] >= nSen)
            return Nak();
        // Clears the active alarm and its time; limits and options stay as set.
        cfg.sensors[d[2]].alarmState = 0;
        cfg.sensors[d[2]].alarmStateTime = 0;
        return Ack();
    case 182:
        // The extra switch lets a probe that has alarms still decline this one query.
        if (!alarmOption || cfg.alarmPresetsNak)
            return Nak();
        Put8(r, 0, cfg.alarmOutMode);
        Put8(r, 1, 0);
        Put16(r, 2, 0);
        Put32(r, 4, static_cast<uint32_t>(cfg.pulseWidth));
        return Frame(182, r);
    case 183:
        if (!alarmOption || d.size() < 10)
            return Nak();
        cfg.alarmOutMode = d[2];
        cfg.pulseWidth = static_cast<int32_t>(Get32(d, 6));
        return Ack();
    default: return Nak();
    }
}

SimAnswer SimProbe::Answer132(uint32_t from, uint16_t pktSize) {
    // The probe answers with the earliest stored thing at or after `from`:
    // a log item, or a run of records that stops before the next log item.
    // At equal times the records come first; the reader asks for the next
    // second after what it got, so a probe keeps log and record times apart.
    const uint16_t recSize = cfg.RecSize();
    const size_t rs = recSize + 4u;
    // No channels means no records to send. This also keeps the division by recSize below from
    // dividing by zero.
    const int n = recSize ? NumRecords() : 0;
    int ri = 0;
    {
        int lo = 0, hi = n;
        // Finds the first record at or after from by halving, which needs rising times: with 100,
        // 160, 220 and from = 150 it ends at index 1. It ends at n when all are earlier.
        while (lo < hi) {
            const int mid = (lo + hi) / 2;
            if (RecordTime(mid) < from)
                lo = mid + 1;
            else
                hi = mid;
        }
        ri = lo;
    }
    const int nl = NumLogItems();
    int li = 0;
    while (li < nl && Get32(logItems.data() + 32 * li) < from)
        ++li;
    const bool haveRec = ri < n;
    const bool haveLog = li < nl;
    // Nothing left at or after from; the NAK tells the reader so.
    if (!haveRec && !haveLog)
        return Nak();
    // Without a log item the limit is the highest possible time, so it does not cut the run of
    // records short.
    const uint32_t logTime = haveLog ? Get32(logItems.data() + 32 * li) : 0xFFFFFFFFu;
    if (haveLog && (!haveRec || logTime < RecordTime(ri))) {
        const uint8_t *it = logItems.data() + 32 * li;
        const uint8_t what = it[6];
        // answer data: bytes 0..5 of the item, then its overlay from byte 7
        static const size_t lens[] = {8, 16, 31, 14, 24};
        size_t len = what < 5 ? lens[what] : 8;
        if (what == 1 && !cfg.UseDelta32())
            len = 14; // 16-bit parameter
        std::vector<uint8_t> r(it, it + 6);
        // Skips the kind in item byte 6, because the answer's command already tells it. A text
        // item becomes 6 + 25 = 31 bytes.
        for (size_t i = 6; i < len; ++i)
            r.push_back(it[i + 1]);
        if (what == 3)
            r[7] = 0; // byte 7 of a value answer is not used
        // 138 for kind 0 up to 142 for kind 4; higher kinds share 142.
        return Frame(static_cast<uint8_t>(138 + std::min<uint8_t>(what, 4)), r);
    }
    // In the alternating mode an odd reply count chooses the interval form, an even one the
    // time-stamped form.
    bool withInterval = cfg.recordForm == SimProbeConfig::RecordForm::WithInterval ||
                        (cfg.recordForm == SimProbeConfig::RecordForm::Alternate && (recordReplies % 2));
    ++recordReplies;
    auto fitsBefore = [&](int k) { return RecordTime(k) < logTime; };
    if (withInterval) {
        // At least one record goes out even if the requested size is too small for it. At 100
        // bytes and 8 per record, 12 fit here, against 8 in the time-stamped form, where each
        // takes 12.
        const size_t maxN = std::max<size_t>(1, pktSize / recSize);
        const uint32_t first = RecordTime(ri);
        // The spacing to the next record sets the interval. The last record has no next one, so
        // the control entry's interval stands in, or 60 without an entry.
        uint32_t delta = (ri + 1 < n) ? RecordTime(ri + 1) - first : (cfg.ctrl.empty() ? 60 : cfg.ctrl[0].delta);
        // An interval too long for the 16-bit field falls through to the time-stamped form.
        if (!cfg.UseDelta32() && delta > 0xFFFF)
            withInterval = false;
        if (withInterval) {
            // The first record goes in unchecked, so one sharing its time with a log item is still
            // sent. The run ends at the size limit, a log item or a change of spacing: times 100,
            // 160, 220, 300 give three records.
            size_t k = 1;
            while (k < maxN && ri + static_cast<int>(k) < n && fitsBefore(ri + static_cast<int>(k)) &&
                   RecordTime(ri + static_cast<int>(k)) == first + k * delta)
                ++k;
            std::vector<uint8_t> r;
            Put32(r, 0, first);
            size_t ofs = 6;
            if (cfg.UseDelta32()) {
                Put32(r, 4, delta);
                ofs = 8;
            } else {
                Put16(r, 4, static_cast<uint16_t>(delta));
            }
            r.resize(ofs);
            for (size_t j = 0; j < k; ++j) {
                const uint8_t *rec = records.data() + (ri + j) * rs;
                // Leaves out each record's time, which the reader works out from the first time
                // and the interval.
                r.insert(r.end(), rec + 4, rec + rs);
            }
            return Frame(137, r);
        }
    }
    const size_t maxN = std::max<size_t>(1, pktSize / rs);
    size_t k = 1;
    while (k < maxN && ri + static_cast<int>(k) < n && fitsBefore(ri + static_cast<int>(k)))
        ++k;
    // Copies whole records, times included, so uneven spacing is kept.
    std::vector<uint8_t> r(records.begin() + static_cast<long>(ri * rs),
                           records.begin() + static_cast<long>((ri + k) * rs));
    return Frame(136, r);
}

// Sets up a type 9 probe with a running one-minute recording on four channels. It changes settings
// only: records and log stay as they are, and FillHistory can add to them afterwards.
void MakeDemoProbe(SimProbe &p) {
    auto &c = p.cfg;
    c.typeId = 9;
    c.serialId = 0x3A21;
    c.busId = 4;
    c.typeIdAdd = 0;
    // Above 8999, which with type 9 makes command 8 accept a change of speed.
    c.version = 9100;
    // Bit 5 (0x20) switches on the alarm commands 176 to 183.
    c.hwOpt1 = 0x21;
    c.hwOpt2 = 0;
    c.recStatus = 5;
    c.recCount = 12;
    c.accCount = 40;
    c.growWhileRunning = true;
    auto sensor = [](uint8_t id, uint8_t unit, uint16_t serial, int32_t lo, int32_t hi) {
        SimSensor s;
        s.sensorId = id;
        s.unitId = unit;
        s.serialId = serial;
        s.typeId = 20;
        s.digits = 60000;
        s.rangeMin = lo;
        s.rangeMax = hi;
        s.baseCalDate = 0x5A0C;
        s.userCalDate = 0x5B01;
        // Shown in the sensor's own unit; the level sensor below in metres.
        s.outUnitId = unit;
        s.displayFormat = 0x63;
        // Differs per sensor, for example 30701 for serial 701, so mixed-up channels show.
        s.liveValue = 30000 + serial;
        return s;
    };
    c.sensors = {sensor(16, 18, 701, 0, 200), sensor(48, 51, 702, -5, 50), sensor(64, 67, 703, 0, 2000),
                 sensor(225, 152, 704, 4000, 20000)};
    c.sensors[0].alias = "Level";
    c.sensors[0].outUnitId = 36;
    c.sensors[0].calcUnit[0] = 33;
    c.sensors[0].calcUnit[1] = 33;
    c.sensors[0].calcParam[0] = 1500;
    c.sensors[0].calcParam[1] = 4200;
    c.sensors[0].alarmUnit = 36;
    c.sensors[0].alarmOptions = 0x0F;
    c.sensors[0].alarmLow = 100;
    c.sensors[0].alarmHigh = 5000;
    c.sensors[0].repMode = 1;
    c.sensors[0].repTime = 600;
    // Bit 4 marks an alarm as active; command 178 reports it together with the options above as
    // 0x1F.
    c.sensors[0].alarmState = 0x10;
    c.sensors[0].alarmStateTime = 123456;
    c.sensors[1].alias = "Temp";
    c.sensors[1].hasCalc = false;
    c.sensors[1].hasAlarm = false;
    c.sensors[2].alias = "Cond";
    c.sensors[2].alarmUnit = 67;
    c.sensors[2].alarmOptions = 0x02;
    c.sensors[2].alarmHigh = 1500;
    // The current input reports its range in uA, as probes do; it shows mA.
    c.sensors[3].outUnitId = 153;
    c.sensors[3].alias = "Pump";
    c.sensors[3].aliasMin = 0;
    c.sensors[3].aliasMax = 5000;
    c.sensors[3].aliasUnit = "m3/h";
    c.sensors[3].hasAlarm = false;
    c.recUser = 0x4B4C;
    c.recOptions = 0x02;
    // One bit for each of the four sensors; both must change together.
    c.channelMask = 0x0F;
    c.recName = "Autumn run";
    sim::SimCtrlEntry e;
    e.kind = 1;
    e.user = 0x4B4C;
    // With no records filled in beforehand, growth starts at this device time or at recStart,
    // whichever is later.
    e.start = 100000;
    e.stop = 0x7FFFFFFF;
    e.name = "Every minute";
    e.delta = 60;
    c.ctrl = {e};
    c.gokUnit = 33; // mm: 120.5 m and 121.3 m
    c.rokUnit = 33;
    c.gok = 120500;
    c.rok = 121300;
    c.density = 999700;
    c.tsName = "North field";
    c.mpName = "Well 12";
    c.angle = 150;
    c.alarmOutMode = 1;
    c.pulseWidth = 4000;
    c.lastAccess = 90000;
}

// Sets up a second type 9 probe with two channels and no reported heights; aUTC switches bit 2 of
// the recording options. Like MakeDemoProbe, it leaves records and log untouched.
void MakePellamProbe(SimProbe &p, bool aUTC) {
    auto &c = p.cfg;
    c.typeId = 9;
    c.serialId = 0x2B17;
    c.busId = 3;
    c.sendTypeIdAdd = true;
    c.typeIdAdd = 0;
    c.maxSensors = 2;
    // Not above 8999, so command 8 is answered with NAK and the speed stays.
    c.version = 4100; // the firmware with intervals up to 14 days
    c.hwOpt1 = 0x21;  // ring memory, alarm option
    c.hwOpt2 = 0x20;  // 14-day intervals
    c.recStatus = 5;
    c.recCount = 5;
    c.accCount = 9;
    c.batteryVolt = 36;
    c.batteryLevel = 90;
    c.growWhileRunning = true;
    auto sensor = [](uint8_t id, uint8_t unit, uint16_t serial, int32_t lo, int32_t hi, uint8_t outUnit) {
        SimSensor s;
        s.sensorId = id;
        s.unitId = unit;
        s.serialId = serial;
        s.typeId = 9;
        s.digits = 60000;
        s.rangeMin = lo;
        s.rangeMax = hi;
        s.baseCalDate = 0x5A0C;
        s.userCalDate = 0x5B01;
        s.outUnitId = outUnit;
        s.displayFormat = 0x62;
        // Serial 811 gives 30811, so the two channels can be told apart.
        s.liveValue = 30000 + serial % 1000;
        return s;
    };
    // Level over sensor up to 10 m, temperature -5..50 °C.
    c.sensors = {sensor(32, 36, 811, 0, 10, 36), sensor(48, 51, 812, -5, 50, 51)};
    c.sensors[0].alarmUnit = 36;
    c.sensors[0].alarmOptions = 0x03;
    c.sensors[0].alarmLow = 500;
    c.sensors[0].alarmHigh = 8000;
    c.sensors[1].hasCalc = false;
    c.sensors[1].alarmUnit = 51;
    c.recUser = 0x4B4C;
    c.recOptions = uint8_t(0x01 | (aUTC ? 0x04 : 0x00));
    c.channelMask = 0x03;
    c.recName = "Pellam run";
    sim::SimCtrlEntry e;
    e.kind = 1;
    e.user = 0x4B4C;
    // With 0 here, the first record falls due at recStart.
    e.start = 0;
    e.stop = 0x7FFFFFFF;
    e.name = "Every minute";
    e.delta = 60;
    c.ctrl = {e};
    c.gokUnit = 0; // heights not defined
    c.rokUnit = 0;
    c.gok = 0;
    c.rok = 0;
    c.tsName = "Pellam field";
    c.mpName = "Gauge 3";
    c.alarmOutMode = 0;
    c.pulseWidth = 5000;
    c.lastAccess = 0;
}

} // namespace limnoro::sim
