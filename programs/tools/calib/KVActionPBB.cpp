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
// Raw values above this are stored as this ("no value").
constexpr uint32_t kMaxDigit = 65535;

} // namespace

bool IsCalibratableSensor(int aTypeID, int aSensorID) {
    if (aSensorID == 48)
        return false;
    switch (aTypeID) {
    case 20:
    case 22:
    case 23:
    case 24:
    case 26:
    case 27:
    case 28:
    case 31: return true;
    default: return false;
    }
}

bool TKVQuerySenPBB::IsAnswer(uint8_t AWhat) const {
    return AWhat == kEvPacket && RPkt->GetCommand() == SPkt->GetCommand();
}

int TKVQuerySenPBB::ExeHandler(uint8_t AWhat) {
    TKVAction::ExeHandler(AWhat);
    if (!Enabled || !SPkt || !RPkt || !Target)
        return Action;
    TKVTarget &t = *Target;
    const TKVPktIN &r = *RPkt;
    switch (Action) {
    case stStart:
        ActiveActionName = Name;
        t.Clear();
        WakeUpTo(kWakeUpDelayMs, stIdentify);
        break;
    case stIdentify:
        if (AWhat != kEvTimer)
            return Fail(), Action;
        MakeCmdPBB(*SPkt, PBB::kCmdIdentify);
        SendTo(kIdentifyTimeoutMs, stIdentifyReply);
        break;
    case stIdentifyReply: {
        TPBBIdentify id;
        if (!IsAnswer(AWhat) || !GetIdentifyPBB(r, id))
            return Fail(), Action;
        ApplyIdentifyPBB(t, id);
        MakeCmdPBB(*SPkt, PBB::kCmdInfo);
        SendTo(kInfoTimeoutMs, stInfoReply);
        break;
    }
    case stInfoReply: {
        TPBBInfo info;
        if (!IsAnswer(AWhat) || !GetInfoPBB(r, info))
            return Fail(), Action;
        ApplyInfoPBB(t, info);
        MakeCmdPBB(*SPkt, PBB::kCmdStatus);
        SendTo(kStatusTimeoutMs, stStatusReply);
        break;
    }
    case stStatusReply: {
        TPBBStatus st;
        if (!IsAnswer(AWhat) || !GetStatusPBB(r, st))
            return Fail(), Action;
        ApplyStatusPBB(t, st);
        SetTimerTo(t.STATUS.iRecStatus < kRecStatusProgrammed ? kIdleStatusDelayMs : kBusyStatusDelayMs, stSensors);
        break;
    }
    case stSensors:
        MakeCmdPBB(*SPkt, PBB::kCmdSensors);
        SendTo(kSensorsTimeoutMs, stSensorsReply);
        break;
    case stSensorsReply: {
        if (!IsAnswer(AWhat) || r.iSizeUse < 1)
            return Fail(), Action;
        // A count beyond the image's slots or a reply too short for its
        // count is a broken answer; nothing of it goes into the image.
        std::vector<TPBBSensorRec> list;
        if (r.GetUInt8(0) > kMaxSensors || !GetSensorListPBB(r, kMaxSensors, list)) {
            TerminateError(PBB::kCmdSensors);
            return Action;
        }
        InsertSensorsPBB(t, list);
        TerminateOK(0);
        break;
    }
    default: break;
    }
    return Action;
}

int TKVValueSenPBB::ExeHandler(uint8_t AWhat) {
    TKVAction::ExeHandler(AWhat);
    if (!Enabled || !SPkt || !RPkt || !Target)
        return Action;
    TKVTarget &t = *Target;
    switch (Action) {
    case stStart:
        ActiveActionName = Name;
        WakeUpTo(kWakeUpDelayMs, stValues);
        break;
    case stValues:
        if (t.iNumOfSen == 0) {
            TerminateOK(0);
            break;
        }
        MakeCmdPBB(*SPkt, PBB::kCmdValues);
        SendTo(kValuesTimeoutMs, stValuesReply);
        break;
    case stValuesReply: {
        // Values: one u32 raw value per sensor, in sensor order.
        if (AWhat != kEvPacket || RPkt->GetCommand() != PBB::kCmdValues) {
            Reset(stStart, PBB::kCmdValues);
            break;
        }
        std::vector<uint32_t> values;
        if (!GetValuesPBB(*RPkt, std::min<int>(t.iNumOfSen, kMaxSensors), values)) {
            TerminateError(PBB::kCmdValues);
            break;
        }
        for (size_t i = 0; i < values.size(); ++i)
            if (TSensor *s = t.Sen(static_cast<int>(i)))
                s->iValueDig = static_cast<uint16_t>(std::min(values[i], kMaxDigit));
        if (OnValue)
            OnValue(this, Action, 0);
        TerminateOK(0);
        break;
    }
    default: break;
    }
    return Action;
}

} // namespace Calib
