#include "programs/tools/calib/KVActionPBB.h"

#include "device/KVMakePBB.h"

#include <algorithm>

namespace Calib {

namespace {
constexpr int kWakeUpDelayMs = 1000;
constexpr int kIdentifyTimeoutMs = 1000;
constexpr int kInfoTimeoutMs = 2000;
constexpr int kStatusTimeoutMs = 2000;
constexpr int kSensorsTimeoutMs = 3000;
constexpr int kValuesTimeoutMs = 2000;
// Pause before the sensor list: a probe without a programmed recording
// needs longer after the status request.
constexpr int kIdleStatusDelayMs = 1000;
constexpr int kBusyStatusDelayMs = 100;
constexpr int kRecStatusProgrammed = 2;
// Firmware versions of Plexa devices below this one use the V1100 scaling.
constexpr int kPlexaV1100Below = 2012;
// A raw value at or above this is "no value".
constexpr uint32_t kMaxDigit = 65535;

// Reply sizes (data bytes) the steps read.
constexpr uint32_t kIdentifyMin = 2;  // u16 bus id, optional u8 additional type
constexpr uint32_t kInfoMin = 16;     // up to the u32 sector size at 12
constexpr uint32_t kStatusMin = 14;   // up to the u16 access counter at 12
constexpr uint32_t kSensorsHead = 2;  // u8 count, one unused byte
} // namespace

bool IsCalibratableSensor(int aTypeID, int aSensorID)
{
    if (aSensorID == 48) return false;
    switch (aTypeID) {
    case 20: case 22: case 23: case 24: case 26: case 27: case 28: case 31: return true;
    default: return false;
    }
}

bool TKVQuerySenPBB::IsAnswer(uint8_t AWhat, uint32_t aMinSize) const
{
    return AWhat == kEvPacket && RPkt->GetCommand() == SPkt->GetCommand() && RPkt->iSizeUse >= aMinSize;
}

int TKVQuerySenPBB::ExeHandler(uint8_t AWhat)
{
    TKVAction::ExeHandler(AWhat);
    if (!Enabled || !SPkt || !RPkt || !Target) return Action;
    TKVTarget &t = *Target;
    const TKVPktIN &r = *RPkt;
    switch (Action) {
    case 0:
        ActiveActionName = Name;
        t.Clear();
        WakeUpTo(kWakeUpDelayMs, 1);
        break;
    case 1:
        if (AWhat != kEvTimer) return Fail(), Action;
        MakeCmdPBB(*SPkt, PBB::kCmdIdentify);
        SendTo(kIdentifyTimeoutMs, 2);
        break;
    case 2:
        // Identify reply: type and serial id in the frame header; data
        // +0 u16 bus id, +2 u8 additional type id (newer probes only).
        if (!IsAnswer(AWhat, kIdentifyMin)) return Fail(), Action;
        t.MAIN.iTypeID = r.GetTypeID();
        t.MAIN.iSerialID = r.GetSerialID();
        t.MAIN.iBusID = r.GetUInt16(0);
        if (r.iSizeUse > kIdentifyMin) t.MAIN.iTypeIDAdd = r.GetUInt8(2);
        MakeCmdPBB(*SPkt, PBB::kCmdInfo);
        SendTo(kInfoTimeoutMs, 3);
        break;
    case 3:
        // Device data: +1 u8 sensor slots, +2 u16 firmware version, +4 u16
        // firmware date, +6/+7 u8 hardware options, +8 u32 memory size,
        // +12 u32 sector size.
        if (!IsAnswer(AWhat, kInfoMin)) return Fail(), Action;
        t.MAIN.iSerialID = r.GetSerialID();
        t.MAIN.iTypeID = r.GetTypeID();
        t.MAIN.iMaxOfSen = r.GetUInt8(1);
        t.MAIN.iVersion = r.GetUInt16(2);
        t.MAIN.iDate = r.GetUInt16(4);
        t.MAIN.iHW_OPT_1 = r.GetUInt8(6);
        t.MAIN.iHW_OPT_2 = r.GetUInt8(7);
        t.MAIN.iMemSize = r.GetUInt32(8);
        t.MAIN.iSectorSize = r.GetUInt32(12);
        MakeCmdPBB(*SPkt, PBB::kCmdStatus);
        SendTo(kStatusTimeoutMs, 4);
        break;
    case 4:
        // Status: +0 recording status, +1 error status, +2 flags, +3 sensor
        // status (u8 each), +4 u32 probe time, +8 u8 battery volts, +9 u8
        // battery level, +10 u16 records, +12 u16 accesses.
        if (!IsAnswer(AWhat, kStatusMin)) return Fail(), Action;
        t.STATUS.iRecStatus = r.GetUInt8(0);
        t.STATUS.iErrStatus = r.GetUInt8(1);
        t.STATUS.iFlags = r.GetUInt8(2);
        t.STATUS.iSenStatus = r.GetUInt8(3);
        t.Time.iActual = r.GetUInt32(4);
        t.STATUS.iBatteryVolt = r.GetUInt8(8);
        t.STATUS.iBattery = r.GetUInt8(9);
        t.READ.iRecCount = r.GetUInt16(10);
        t.READ.iAccCount = r.GetUInt16(12);
        SetTimerTo(t.STATUS.iRecStatus < kRecStatusProgrammed ? kIdleStatusDelayMs : kBusyStatusDelayMs, 5);
        break;
    case 5:
        MakeCmdPBB(*SPkt, PBB::kCmdSensors);
        SendTo(kSensorsTimeoutMs, 6);
        break;
    case 6: {
        // Sensor list: +0 u8 count, +1 unused, then one 24-byte record per
        // sensor: +0 type id, +1 sensor id, +2 unit id, +3 unused, +4 u16
        // id, +6 options (bits 0..2 value size), +7 value options, +8 u16
        // base calibration date, +10 u16 user calibration date, +12 u32
        // digits, +16 i32 range minimum, +20 i32 range maximum.
        if (!IsAnswer(AWhat, kSensorsHead)) return Fail(), Action;
        const uint32_t n = r.GetUInt8(0);
        // A count beyond the image's slots or a reply too short for its
        // count is a broken answer; nothing of it goes into the image.
        if (n > static_cast<uint32_t>(kMaxSensors) || r.iSizeUse < kSensorsHead + kSensorRecSize * n) {
            TerminateError(PBB::kCmdSensors);
            return Action;
        }
        const bool plexaV1100 = t.IsPlexa() && t.MAIN.iVersion < kPlexaV1100Below;
        for (uint32_t i = 0; i < n; ++i) {
            const uint32_t o = kSensorsHead + kSensorRecSize * i;
            const uint8_t opt = r.GetUInt8(o + 6);
            t.InsertSenPrb(r.GetUInt8(o), r.GetUInt8(o + 1), r.GetUInt8(o + 2), opt & 0x07, r.GetUInt16(o + 4), opt,
                           r.GetUInt8(o + 7), r.GetUInt16(o + 8), r.GetUInt16(o + 10), r.GetUInt32(o + 12),
                           r.GetInt32(o + 16), r.GetInt32(o + 20), plexaV1100);
        }
        TerminateOK(0);
        break;
    }
    default: break;
    }
    return Action;
}

int TKVValueSenPBB::ExeHandler(uint8_t AWhat)
{
    TKVAction::ExeHandler(AWhat);
    if (!Enabled || !SPkt || !RPkt || !Target) return Action;
    TKVTarget &t = *Target;
    switch (Action) {
    case 0:
        ActiveActionName = Name;
        WakeUpTo(kWakeUpDelayMs, 1);
        break;
    case 1:
        if (t.iNumOfSen == 0) {
            TerminateOK(0);
            break;
        }
        MakeCmdPBB(*SPkt, PBB::kCmdValues);
        SendTo(kValuesTimeoutMs, 2);
        break;
    case 2: {
        // Values: one u32 raw value per sensor, in sensor order.
        if (AWhat != kEvPacket || RPkt->GetCommand() != PBB::kCmdValues) {
            Reset(0, PBB::kCmdValues);
            break;
        }
        const int n = std::min<int>(t.iNumOfSen, kMaxSensors);
        if (RPkt->iSizeUse < 4u * static_cast<uint32_t>(n)) {
            TerminateError(PBB::kCmdValues);
            break;
        }
        for (int i = 0; i < n; ++i)
            if (TSensor *s = t.Sen(i)) s->iValueDig = static_cast<uint16_t>(std::min(RPkt->GetUInt32(4u * i), kMaxDigit));
        if (OnValue) OnValue(this, Action, 0);
        TerminateOK(0);
        break;
    }
    default: break;
    }
    return Action;
}

} // namespace Calib
