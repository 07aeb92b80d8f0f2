#include "programs/tools/calib/KVActionPBB.h"

#include "device/KVMakePBB.h"

#include <algorithm>
#include <vector>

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
// Raw values above this are stored as this ("no value").
constexpr uint32_t kMaxDigit = 65535;

} // namespace

bool IsCalibratableSensor(int aTypeID, int aSensorID)
{
    if (aSensorID == 48) return false;
    switch (aTypeID) {
    case 20: case 22: case 23: case 24: case 26: case 27: case 28: case 31: return true;
    default: return false;
    }
}

bool TKVQuerySenPBB::IsAnswer(uint8_t AWhat) const
{
    return AWhat == kEvPacket && RPkt->GetCommand() == SPkt->GetCommand();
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
    case 2: {
        TPBBIdentify id;
        if (!IsAnswer(AWhat) || !GetIdentifyPBB(r, id)) return Fail(), Action;
        t.MAIN.iTypeID = id.TypeID;
        t.MAIN.iSerialID = id.SerialID;
        t.MAIN.iBusID = id.BusID;
        if (id.HasTypeIDAdd) t.MAIN.iTypeIDAdd = id.TypeIDAdd;
        MakeCmdPBB(*SPkt, PBB::kCmdInfo);
        SendTo(kInfoTimeoutMs, 3);
        break;
    }
    case 3: {
        TPBBInfo info;
        if (!IsAnswer(AWhat) || !GetInfoPBB(r, info)) return Fail(), Action;
        t.MAIN.iSerialID = info.SerialID;
        t.MAIN.iTypeID = info.TypeID;
        t.MAIN.iMaxOfSen = info.MaxOfSen;
        t.MAIN.iVersion = info.Version;
        t.MAIN.iDate = info.Date;
        t.MAIN.iHW_OPT_1 = info.HwOpt1;
        t.MAIN.iHW_OPT_2 = info.HwOpt2;
        t.MAIN.iMemSize = info.MemSize;
        t.MAIN.iSectorSize = info.SectorSize;
        MakeCmdPBB(*SPkt, PBB::kCmdStatus);
        SendTo(kStatusTimeoutMs, 4);
        break;
    }
    case 4: {
        TPBBStatus st;
        if (!IsAnswer(AWhat) || !GetStatusPBB(r, st)) return Fail(), Action;
        t.STATUS.iRecStatus = st.RecStatus;
        t.STATUS.iErrStatus = st.ErrStatus;
        t.STATUS.iFlags = st.Flags;
        t.STATUS.iSenStatus = st.SenStatus;
        t.Time.iActual = st.DevTime;
        t.STATUS.iBatteryVolt = st.BatteryVolt;
        t.STATUS.iBattery = st.Battery;
        t.READ.iRecCount = st.RecCount;
        t.READ.iAccCount = st.AccCount;
        SetTimerTo(t.STATUS.iRecStatus < kRecStatusProgrammed ? kIdleStatusDelayMs : kBusyStatusDelayMs, 5);
        break;
    }
    case 5:
        MakeCmdPBB(*SPkt, PBB::kCmdSensors);
        SendTo(kSensorsTimeoutMs, 6);
        break;
    case 6: {
        if (!IsAnswer(AWhat) || r.iSizeUse < 1) return Fail(), Action;
        // A count beyond the image's slots or a reply too short for its
        // count is a broken answer; nothing of it goes into the image.
        std::vector<TPBBSensorRec> list;
        if (r.GetUInt8(0) > kMaxSensors || !GetSensorListPBB(r, kMaxSensors, list)) {
            TerminateError(PBB::kCmdSensors);
            return Action;
        }
        const bool plexaV1100 = t.IsPlexa() && t.MAIN.iVersion < kPlexaV1100Below;
        for (const TPBBSensorRec &x : list)
            t.InsertSenPrb(x.TypeID, x.SensorID, x.UnitID, x.SenOptions & 0x07, x.SerialID, x.SenOptions, x.ValOptions,
                           x.BaseCalDate, x.UserCalDate, x.Digits, x.RangeMin, x.RangeMax, plexaV1100);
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
        std::vector<uint32_t> values;
        if (!GetValuesPBB(*RPkt, std::min<int>(t.iNumOfSen, kMaxSensors), values)) {
            TerminateError(PBB::kCmdValues);
            break;
        }
        for (size_t i = 0; i < values.size(); ++i)
            if (TSensor *s = t.Sen(static_cast<int>(i))) s->iValueDig = static_cast<uint16_t>(std::min(values[i], kMaxDigit));
        if (OnValue) OnValue(this, Action, 0);
        TerminateOK(0);
        break;
    }
    default: break;
    }
    return Action;
}

} // namespace Calib
