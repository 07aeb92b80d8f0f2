/*
 * Holds the dialogues with a probe as step machines. Each ExeHandler first calls the base, which
 * stops the shared timer, then runs the case of the current Action: it builds a request in SPkt
 * and names the step that judges the answer. Replies in RPkt are unpacked into plain records, and
 * the Apply helpers copy these into the target. Steps with nothing to wait for still pass on
 * through a short timer delay, so a case that neither sends, arms the timer nor terminates leaves
 * the run standing. The clock action builds on the read steps and goes on to erase and reprogram
 * the probe only after they succeed.
 */
#include "device/KVActionPBB.h"

#include "base/KVLocalization.h"
#include "base/KVTime.h"
#include "base/KVValue.h"
#include "device/KVGetPBB.h"

#include <QDateTime>
#include <QTimeZone>

#include <algorithm>
#include <cmath>

namespace {

// Time-outs and delays of the steps, in ms.
constexpr int kWakeUpDelayShortMs = 500;
constexpr int kWakeUpDelayMs = 1000;
constexpr int kWakeUpDelayControlMs = 1500;
constexpr int kBaudCmdTimeoutMs = 1000;
constexpr int kAfterBaudSwitchMs = 500;
constexpr int kIdentifyTimeoutMs = 500;
constexpr int kQueryInfoTimeoutMs = 1000;
constexpr int kQueryStatusTimeoutMs = 1000;
// Used after the status reply of a probe that has no program and cannot change its baud rate;
// others go on after the normal step delay.
constexpr int kQuerySlowStatusDelayMs = 1000;
constexpr int kQuerySensorsTimeoutMs = 4000;
constexpr int kQueryAliasTimeoutMs = 3500;
constexpr int kQueryCalcTimeoutMs = 3500;
constexpr int kQueryRecConfigTimeoutMs = 4000;
constexpr int kQueryCtrlTimeoutMs = 3000;
constexpr int kQueryLocationTimeoutMs = 3500;
constexpr int kQueryMemoryTimeoutMs = 3000;
constexpr int kQueryAlarmPresetTimeoutMs = 4000;
constexpr int kQueryAlarmReadTimeoutMs = 4000;
constexpr int kQueryAlarmAllTimeoutMs = 3000;
constexpr int kAlarmStateTimeoutMs = 2000;
constexpr int kRegisterTimeoutMs = 1500;
constexpr int kReadStartDelayMs = 300;
// Applies to the first data request of a read only; the step that sends it then lowers Tmo to
// LaterRequestTimeout(), also for a repeat of that first request.
constexpr int kFirstDataTimeoutMs = 20000;
constexpr int kPollTimeoutMs = 2000;
constexpr int kRecAnnounceTimeoutMs = 3000;
constexpr int kEraseTimeoutMs = 14000;
constexpr int kRtcEraseTimeoutMs = 15000;
constexpr int kAfterEraseDelayMs = 2000;
constexpr int kProgramTimeoutMs = 4000;
constexpr int kRecStartTimeoutMs = 3000;
constexpr int kCtrlPrepareTimeoutMs = 3500;
constexpr int kCtrlAfterPrepareMs = 200;
constexpr int kCtrlWriteTimeoutMs = 3000;
constexpr int kSenOptTimeoutMs = 2000;
constexpr int kAlarmWriteTimeoutMs = 3000;
constexpr int kRtcStatusTimeoutMs = 1000;
constexpr int kRtcCounterTimeoutMs = 1000;
constexpr int kRtcCtrlTimeoutMs = 2000;
constexpr int kRtcStageDelayMs = 200;
constexpr int kRtcAfterReadDelayMs = 500;

// Units of the datum written with a pressure sensor's calculation set.
constexpr uint8_t kUnitPa = 16;
constexpr uint8_t kUnitMm = 33;
// Unit of the analog alias range: thousandths.
constexpr uint8_t kUnitThousandths = 4;
// Sensor id of conductivity sensors (LF 20 °C reference).
constexpr uint8_t kSenIdConductivity = 64;
// Device type ids that the refresh and alarm steps single out.
constexpr uint8_t kTypeKVL10 = 1;
constexpr uint8_t kTypeKVL30 = 3;
constexpr uint8_t kTypeKVP10 = 9;
constexpr uint16_t kMultiAlarmMinVersion = 4119; // versions above read all alarms at once
constexpr uint16_t kPlexaV1100Below = 2012;
// Recording states from which the probe has a recording, and a program.
constexpr uint8_t kRecStatusProgrammed = 2;
constexpr uint8_t kRecStatusCtrlProgrammed = 3;
// Recording options: device times in UTC.
constexpr uint32_t kRecOptUTC = 0x04;
constexpr uint32_t kRecOptLF20 = 0x02;
// Kinds of a control entry (its options byte): a fixed interval, a table of
// intervals, or an event-driven recording.
constexpr uint8_t kCtrlKindInterval = 1;
constexpr uint8_t kCtrlKindTable = 2;
constexpr uint8_t kCtrlKindEvent = 3;

// Command byte of the request last built, or 0 without a packet.
uint8_t Cmd(const TKVPktOUT *p) { return p ? p->GetCommand() : 0; }

// Checks a sensor index that comes from a reply or from the owner: it must lie below iNumOfSen and
// its slot must be filled. Loops that count up to iNumOfSen themselves use the slots directly.
bool SenOK(const TKVTarget *t, int i) { return t && i >= 0 && i < t->iNumOfSen && t->SEN[i]; }

// Copies an alias reply into the READ side of a sensor. Only the analog form carries a range and
// its unit, so for other sensors those fields stay untouched. The range is kept twice, as the raw
// numbers and as converted values.
void ApplyAlias(TSensor &s, const TPBBAlias &a, bool analog) {
    TSensorData &r = s.READ;
    r.OUTPUT.iUnitID = a.UnitID;
    r.OUTPUT.iPrec = a.Prec;
    r.OUTPUT.bIsAbstich = a.IsAbstich;
    r.OUTPUT.iLen = a.Len;
    r.ALIAS.sAlias = a.Alias;
    if (analog) {
        r.ALIAS.iAliasMin = a.AliasMin;
        r.ALIAS.iAliasMax = a.AliasMax;
        r.ALIAS.sAliasUnit = a.AliasUnit;
        r.ALIAS.dAliasMin = ValFromBaseUnit(kUnitThousandths, a.AliasMin);
        r.ALIAS.dAliasMax = ValFromBaseUnit(kUnitThousandths, a.AliasMax);
    }
    r.ALIAS.bIsDefault = false;
}

// Keeps the two calculation parameters as received, with their units, and also hands their base
// values to PARAM. Each parameter is converted with its own unit, since the two units may differ.
void ApplyCalc(TSensor &s, const TPBBCalc &c) {
    s.READ.CALC.iUnitID[0] = c.UnitID[0];
    s.READ.CALC.iUnitID[1] = c.UnitID[1];
    s.READ.CALC.iParam[0] = c.Param[0];
    s.READ.CALC.iParam[1] = c.Param[1];
    const double one = s.GetBaseParamONE(c.UnitID[0], c.Param[0]);
    const double two = s.GetBaseParamTWO(c.UnitID[1], c.Param[1]);
    s.READ.PARAM.InitONEandTWO(one, two);
}

// Fills one control entry from a reply. The kind decides which part of the reply is taken over;
// for an unknown kind only the common fields are set. The value poll passes withUser false, so the
// user number stored by the query survives a refresh.
void ApplyCtrlEntry(TCtrl &e, const TPBBCtrlEntry &r, bool withUser) {
    e.iOptions = r.Kind;
    if (withUser)
        e.iUser = r.User;
    e.Start = r.Start;
    e.Stop = r.Stop;
    e.sName = r.Name;
    switch (r.Kind) {
    case kCtrlKindInterval: e.DELTA = r.Delta; break;
    case kCtrlKindTable:
        e.TABLE.iOptions = r.TableOptions;
        // The count is cut to the size of the table, and the loop below runs to the cut count, so
        // surplus items of a long reply are dropped.
        e.TABLE.NumOfItem = static_cast<int32_t>(std::min<size_t>(r.Items.size(), kMaxCtrlTabItems));
        for (int i = 0; i < e.TABLE.NumOfItem; ++i) {
            e.TABLE.Item[i].count = r.Items[i].first;
            e.TABLE.Item[i].delta = r.Items[i].second;
        }
        break;
    case kCtrlKindEvent:
        e.EVENT.RefChn = r.RefChn;
        e.EVENT.iUnitID = r.EvUnitID;
        e.EVENT.DeltaMin = static_cast<int32_t>(r.DeltaMin);
        e.EVENT.DeltaMax = static_cast<int32_t>(r.DeltaMax);
        e.EVENT.DeltaVal = r.DeltaVal;
        break;
    default: break;
    }
}

// Unpacks the option bits into four flags: bit 0 low defined, bit 1 high defined, bit 2 low
// enabled, bit 3 high enabled. Options 0x05 therefore means a low alarm that is defined and
// enabled and no high alarm. The limits are stored raw, as a later write sends them, and converted
// into dLow and dHigh.
void ApplyAlarmSettings(TSensorAlarmSet &a, const TPBBAlarmSettings &r) {
    a.iUnitID = r.UnitID;
    a.iModeID = r.ModeID;
    a.iOptions = r.Options;
    a.iLow = r.Low;
    a.iHigh = r.High;
    a.bIsLowDefined = r.Options & 0x01;
    a.bIsHighDefined = r.Options & 0x02;
    a.bIsLowEnabled = r.Options & 0x04;
    a.bIsHighEnabled = r.Options & 0x08;
    a.dLow = ValFromBaseUnit(r.UnitID, r.Low);
    a.dHigh = ValFromBaseUnit(r.UnitID, r.High);
    a.iRepMode = r.RepMode;
    a.iRepOptions = r.RepOptions;
    a.iRepTime = r.RepTime;
    a.iRepValue = r.RepValue;
}

// With flagsToo the alarm counts as not set at all; without it only the last state is forgotten
// and the settings read before stay valid.
void ClearAlarmState(TSensorAlarmSet &a, bool flagsToo) {
    a.Status = 0;
    a.StatusTime = 0;
    if (flagsToo)
        a.bIsLowDefined = a.bIsHighDefined = a.bIsLowEnabled = a.bIsHighEnabled = false;
}

void ApplyMemory(TKVTarget &t, const TPBBMemory &m) {
    t.READ.iFreeOfRec = m.FreeOfRec;
    t.READ.iNumOfRec = m.NumOfRec;
    t.Time.iFirst = m.First;
    t.Time.iLast = m.Last;
    t.Time.iAccess = m.Access;
    t.Time.iNext = m.Next;
}

// The reply is unpacked into locals first, so a bad packet returns false and leaves the target as
// it was. The raw numbers are kept with their units next to the base values, and the base values
// and the angle are then passed on through the target's Assign methods.
bool ApplyLocation(TKVTarget &t, const TKVPktIN &pkt) {
    uint8_t gokUnit = 0, rokUnit = 0;
    QString mp, ts;
    uint16_t angle = 0;
    uint32_t density = 0;
    int32_t rok = 0, gok = 0;
    if (!GetRecInfoPBB(pkt, gokUnit, rokUnit, mp, ts, angle, density, rok, gok))
        return false;
    TInfo &i = t.READ.INFO;
    i.iGOKUnit = gokUnit;
    i.iROKUnit = rokUnit;
    i.iGOK = gok;
    i.iROK = rok;
    i.iMediaDensity = static_cast<int32_t>(density);
    // MediumDensity does not belong to the target: the probe read last sets it for whatever else
    // uses it.
    MediumDensity = ValidDensity(i.iMediaDensity);
    i.sTSName = ts;
    i.sMPName = mp;
    i.iAngle = angle;
    // The angle arrives in hundredths: 1250 becomes 12.5.
    i.dAngle = angle / 100.0;
    i.dGOKInBaseUnit = ValToBaseUnit(gokUnit, gok);
    i.dROKInBaseUnit = ValToBaseUnit(rokUnit, rok);
    t.AssignROKandGOK(i.dROKInBaseUnit, i.dGOKInBaseUnit);
    t.AssignAngle(i.dAngle);
    return true;
}

// Takes over the recording configuration. The sensor list must be in the target already, because
// the status, the value offsets and the LF 20 flag are passed on to the sensors here; the query
// therefore asks for the sensors first.
bool ApplyRecConfig(TKVTarget &t, const TKVPktIN &pkt) {
    TPBBRecConfig c;
    if (!GetRecConfigPBB(pkt, c))
        return false;
    t.READ.iUser = c.User;
    t.READ.iOptions = c.Options;
    t.READ.iRecSize = c.RecSize;
    // Four bytes more than the plain record: a record size of 6 gives 10.
    t.READ.iRecSizeWithT = static_cast<uint16_t>(c.RecSize + 4);
    // Capped at kMaxCtrl, so that loops up to iNumOfCtrl stay inside the CTRL array.
    t.READ.iNumOfCtrl = std::min<uint16_t>(c.NumOfCtrl, kMaxCtrl);
    t.READ.iActiveCtrl = c.ActiveCtrl;
    // The whole mask is emptied first, as the reply fills its first word only.
    t.READ.MASK = TChnMask{};
    t.READ.MASK[0] = c.ChnMask;
    t.READ.sName = AsciiUpper(c.Name);
    t.AssignRecStatusToSen();
    t.AssignValueOfsToSen();
    if (t.READ.iOptions & kRecOptLF20)
        for (int i = 0; i < t.iNumOfSen; ++i)
            if (t.SEN[i] && t.SEN[i]->iSensorID == kSenIdConductivity)
                t.SEN[i]->bIsLF20 = true;
    return true;
}

// Tells whether one request can fetch the alarm settings of all sensors. A KVL10 needs a version
// above the limit: 4119 is still asked sensor by sensor, 4120 at once. KVL30 and Plexa devices
// qualify with any version.
bool MultiAlarmDevice(const TKVTarget &t) {
    return (t.MAIN.iVersion > kMultiAlarmMinVersion && t.MAIN.iTypeID == kTypeKVL10) || t.MAIN.iTypeID == kTypeKVL30 ||
           t.IsPlexa();
}

// The interval or table form of command 99 for a control entry; false for
// any other kind (nothing is built then).
bool BuildCtrlEntry(TKVPktOUT &p, const TKVTarget &t, const TCtrl &e, uint16_t user) {
    switch (e.iOptions) {
    case kCtrlKindInterval:
        // The device decides the width of the interval field, so the same entry goes out as one of
        // two different requests.
        if (t.UseDelta32())
            MakeCtrlWrite32PBB(p, e.sName, user, e.DELTA, e.iOptions, e.Stop, e.Start);
        else
            MakeCtrlWritePBB(p, e.sName, user, e.DELTA, e.iOptions, e.Stop, e.Start);
        return true;
    case kCtrlKindTable: MakeCtrlTableWritePBB(p, e.sName, user, e.TABLE, e.iOptions, e.Stop, e.Start); return true;
    // SPkt still holds the previous request in this case, so a caller must not send after false:
    // the recording and control actions end with an error, the clock action skips the entry.
    default: return false;
    }
}

// Sends the raw iLow and iHigh in the unit iUnitID; dLow and dHigh play no part, so changing only
// those does not change the alarm in the probe.
void BuildAlarmWrite(TKVPktOUT &p, uint16_t user, uint8_t index, const TSensorAlarmSet &a) {
    MakeAlarmWritePBB(p, user, index, a.iUnitID, a.iModeID, a.iOptions, a.iLow, a.iHigh, a.iRepMode, a.iRepOptions,
                      a.iRepTime, a.iRepValue);
}

// The sensor's current reading (iValueDig) in the base unit.
double CurrentBaseValue(TSensor &s) {
    const double v = s.DigitValToSensorVal(s.iValueDig);
    return s.SensorValToBaseVal(s.iSensorUnitID, v);
}

// Cuts a value to a whole number and holds it inside the 32-bit range, because converting a double
// beyond that range is undefined in C++. Examples: -1.9 gives -1, 3000000000.0 gives 2147483647,
// and an infinity or NaN gives 0.
int32_t Trunc32(double v) {
    if (!std::isfinite(v))
        return 0;
    v = std::trunc(v);
    if (v > 2147483647.0)
        return 2147483647;
    if (v < -2147483648.0)
        return static_cast<int32_t>(-2147483647 - 1);
    return static_cast<int32_t>(v);
}

} // namespace

// Gives the PC clock as a device time, in UTC or local time as AUtc asks. The clock is first
// expressed as days since 30 December 1899 with the time of day as the fraction: noon on 1 January
// 1900 is 2.5. The caller must choose the same time base as the recording uses, or the result is
// off by the local offset from UTC.
uint32_t PcDevTime(bool AUtc) {
    const QDateTime now = AUtc ? QDateTime::currentDateTimeUtc() : QDateTime::currentDateTime();
    static const QDate kDayZero(1899, 12, 30);
    const double days = static_cast<double>(kDayZero.daysTo(now.date())) +
                        now.time().msecsSinceStartOfDay() / (1000.0 * kSecondsPerDayF);
    return DateTimeToDevTime(days);
}

// ============================================================================
// Query
// ============================================================================

int TKVQueryPBB::ExeHandler(uint8_t AWhat) {
    // The base call comes first because it stops the shared timer; after the step it would cancel
    // the time-out that the step has just armed.
    TKVAction::ExeHandler(AWhat);
    if (Enabled && Target && SPkt && RPkt)
        Run(AWhat);
    return Action;
}

// Ends the work on one sensor in the alarm loop. With two sensors, Count goes from 0 to 1 and the
// settings of sensor 1 are asked for, then to 2, which leaves the loop for the baud rate step.
void TKVQueryPBB::Advance() {
    ++Count;
    SetTimerTo(kPBBStepDelayMs, Count < Target->iNumOfSen ? stAlarmSettings : stBaudBack);
}

// Runs one step of the query. The order matters: identify and info tell which device it is, the
// status tells how much there is to read, and the sensor list must be there before the loops over
// aliases, calculations and alarms. A probe without a program skips everything after the sensors.
void TKVQueryPBB::Run(uint8_t AWhat) {
    TKVTarget &t = *Target;
    const bool pkt = AWhat == kEvPacket;
    const bool nak = AWhat == kEvNak;
    switch (Action) {
    case stStart:
        ActiveActionName = Name;
        // The dialogue begins at the rate with index 0. If the port has another rate, the rest of
        // this step runs only after the reopen, so the old target data stays visible until then.
        SwitchBaudrateByIndex(0, [this] {
            Target->Clear();
            IsNotRequested = false;
            WakeUpTo(kWakeUpDelayShortMs, stWakeUpAgain);
        });
        break;
    // A second burst follows the first after half a second. This step does not look at AWhat, so a
    // stray reply to the first burst moves on just as the timer does.
    case stWakeUpAgain: WakeUpTo(kWakeUpDelayShortMs, stIdentify); break;
    case stIdentify:
        MakeCmdPBB(*SPkt, PBB::kCmdIdentify);
        SendTo(kIdentifyTimeoutMs, stIdentifyReply);
        break;
    case stIdentifyReply: {
        TPBBIdentify id;
        if (!pkt || !GetIdentifyPBB(*RPkt, id))
            return Fail();
        ApplyIdentifyPBB(t, id);
        // std::bitset::test throws for a position outside the set, and the type number comes from
        // the probe, so numbers from 64 up are refused before the test.
        const auto inSet = [](const std::bitset<64> &s, unsigned v) { return v < 64 && s.test(v); };
        // The additional type is checked only when the probe reports one; 0 passes whatever
        // ReqTypeIDAdd holds.
        const bool accepted =
            inSet(ReqTypeID, t.MAIN.iTypeID) && (t.MAIN.iTypeIDAdd == 0 || inSet(ReqTypeIDAdd, t.MAIN.iTypeIDAdd));
        if (!accepted) {
            // Set before the error is raised, so that the owner's error event can tell an unwanted
            // device from a failed dialogue.
            IsNotRequested = true;
            TerminateError(0);
            return;
        }
        MakeCmdPBB(*SPkt, PBB::kCmdInfo);
        SendTo(kQueryInfoTimeoutMs, stInfoReply);
        break;
    }
    case stInfoReply: {
        TPBBInfo info;
        if (!pkt || !GetInfoPBB(*RPkt, info))
            return Fail();
        ApplyInfoPBB(t, info);
        // The test needs the data that ApplyInfoPBB has just stored. MaxBaud is an index into the
        // baud rates, and 0 stands for staying at the first one.
        if (t.CanDoKVP10BaudSwitch() && MaxBaud > 0) {
            MakeBaudPBB(*SPkt, static_cast<uint8_t>(MaxBaud));
            SendTo(kBaudCmdTimeoutMs, stBaudAck);
        } else {
            SetTimerTo(kPBBStepDelayMs, stStatus);
        }
        break;
    }
    // The probe confirms at the old rate, so the port may change only after this ACK. Without it
    // the port stays at the old rate.
    case stBaudAck:
        if (AWhat != kEvAck)
            return Fail();
        SwitchBaudrateByIndex(MaxBaud, [this] { SetTimerTo(kAfterBaudSwitchMs, stStatus); });
        break;
    case stStatus:
        MakeCmdPBB(*SPkt, PBB::kCmdStatus);
        SendTo(kQueryStatusTimeoutMs, stStatusReply);
        break;
    case stStatusReply: {
        TPBBStatus st;
        if (!pkt || !GetStatusPBB(*RPkt, st))
            return Fail();
        ApplyStatusPBB(t, st);
        // Status 2 or higher, or a device with the baud rate switch, goes on after the short step
        // delay; the rest get a second before the sensor list is requested.
        const bool fast = t.STATUS.iRecStatus >= kRecStatusProgrammed || t.CanDoKVP10BaudSwitch();
        SetTimerTo(fast ? kPBBStepDelayMs : kQuerySlowStatusDelayMs, stSensors);
        break;
    }
    case stSensors:
        MakeCmdPBB(*SPkt, PBB::kCmdSensors);
        SendTo(kQuerySensorsTimeoutMs, stSensorsReply);
        break;
    case stSensorsReply: {
        std::vector<TPBBSensorRec> list;
        if (!pkt || !GetSensorListPBB(*RPkt, kMaxSensors, list))
            return Fail();
        InsertSensorsPBB(t, list);
        // Without a program there are no aliases, calculations or recording data to ask for, so
        // status 0 or 1 goes straight to the end of the dialogue.
        SetTimerTo(kPBBStepDelayMs, t.STATUS.iRecStatus < kRecStatusProgrammed ? stBaudBack : stAliasFirst);
        break;
    }
    case stAliasFirst:
        Count = 0;
        SetTimerTo(kPBBStepDelayMs, t.iNumOfSen > 0 ? stAlias : stCalcFirst);
        break;
    // Count is a valid index here: the step before enters only with at least one sensor, and the
    // reply step comes back only while Count is below iNumOfSen.
    case stAlias:
        if (t.SEN[Count]->IsAI())
            MakeAliasAIReadPBB(*SPkt, static_cast<uint8_t>(Count));
        else
            MakeAliasReadPBB(*SPkt, static_cast<uint8_t>(Count));
        SendTo(kQueryAliasTimeoutMs, stAliasReply);
        break;
    case stAliasReply: {
        // A NAK is a valid outcome: the sensor keeps what it has and the loop goes on. Anything
        // else that is not a packet, such as a time-out, fails the step.
        if (pkt) {
            TPBBAlias a;
            // The reply is decoded in the form that was requested, so both the sensor and the
            // command still in SPkt must say analog.
            const bool analog = t.SEN[Count]->IsAI() && Cmd(SPkt) == PBB::kCmdAliasAIRead;
            if (!GetAliasPBB(*RPkt, analog, a))
                return Fail();
            ApplyAlias(*t.SEN[Count], a, analog);
        } else if (!nak) {
            return Fail();
        }
        ++Count;
        SetTimerTo(kPBBStepDelayMs, Count < t.iNumOfSen ? stAlias : stCalcFirst);
        break;
    }
    case stCalcFirst:
        Count = 0;
        SetTimerTo(kPBBStepDelayMs, t.iNumOfSen > 0 ? stCalc : stRecConfig);
        break;
    case stCalc:
        MakeCalcReadPBB(*SPkt, static_cast<uint8_t>(Count));
        SendTo(kQueryCalcTimeoutMs, stCalcReply);
        break;
    // Works like the alias reply: a packet is stored, a NAK skips the sensor, and Count moves on
    // in both cases.
    case stCalcReply:
        if (pkt) {
            TPBBCalc c;
            if (!GetCalcPBB(*RPkt, c))
                return Fail();
            ApplyCalc(*t.SEN[Count], c);
        } else if (!nak) {
            return Fail();
        }
        ++Count;
        SetTimerTo(kPBBStepDelayMs, Count < t.iNumOfSen ? stCalc : stRecConfig);
        break;
    case stRecConfig:
        MakeCmdPBB(*SPkt, PBB::kCmdRecConfig);
        SendTo(kQueryRecConfigTimeoutMs, stRecConfigReply);
        break;
    case stRecConfigReply:
        if (!pkt || !ApplyRecConfig(t, *RPkt))
            return Fail();
        // Only status 3 or higher leads on to the control entries, the location, the memory and
        // the alarms; status 2 ends here.
        SetTimerTo(kPBBStepDelayMs, t.STATUS.iRecStatus < kRecStatusCtrlProgrammed ? stBaudBack : stCtrlFirst);
        break;
    case stCtrlFirst:
        Count = 0;
        SetTimerTo(kPBBStepDelayMs, stCtrl);
        break;
    case stCtrl:
        MakeCtrlReadPBB(*SPkt, static_cast<uint8_t>(Count));
        SendTo(kQueryCtrlTimeoutMs, stCtrlReply);
        break;
    case stCtrlReply:
        if (pkt) {
            TPBBCtrlEntry e;
            if (!GetCtrlEntryPBB(*RPkt, t.UseDelta32(), e))
                return Fail();
            // Keeps the write inside CTRL. The entry count is tested only after a reply, so entry
            // 0 is requested even when iNumOfCtrl is 0; a NAK to it simply ends the list.
            if (Count < kMaxCtrl)
                ApplyCtrlEntry(t.READ.CTRL[Count], e, true);
            ++Count;
            SetTimerTo(kPBBStepDelayMs, Count < t.READ.iNumOfCtrl ? stCtrl : stLocation);
        } else if (nak) {
            SetTimerTo(kPBBStepDelayMs, stLocation);
        } else {
            return Fail();
        }
        break;
    case stLocation:
        MakeCmdPBB(*SPkt, PBB::kCmdLocationRead);
        SendTo(kQueryLocationTimeoutMs, stLocationReply);
        break;
    case stLocationReply:
        // A probe may decline the location; the fields then stay as they are and the query goes
        // on. A packet that cannot be unpacked is still a failure.
        if (pkt) {
            if (!ApplyLocation(t, *RPkt))
                return Fail();
        } else if (!nak) {
            return Fail();
        }
        SetTimerTo(kPBBStepDelayMs, stMemory);
        break;
    case stMemory:
        MakeCmdPBB(*SPkt, PBB::kCmdMemory);
        SendTo(kQueryMemoryTimeoutMs, stMemoryReply);
        break;
    case stMemoryReply: {
        TPBBMemory m;
        // Unlike the location, the memory data is required: a NAK fails this step too.
        if (!pkt || !GetMemoryPBB(*RPkt, m))
            return Fail();
        ApplyMemory(t, m);
        SetTimerTo(kPBBStepDelayMs, stAlarmPreset);
        break;
    }
    case stAlarmPreset:
        if (t.UseAlarmOption()) {
            MakeCmdPBB(*SPkt, PBB::kCmdAlarmPresetRead);
            SendTo(kQueryAlarmPresetTimeoutMs, stAlarmPresetReply);
        } else {
            SetTimerTo(kPBBStepDelayMs, stBaudBack);
        }
        break;
    case stAlarmPresetReply:
        if (pkt) {
            TPBBAlarmPreset p;
            if (!GetAlarmPresetPBB(*RPkt, p))
                return Fail();
            t.READ.ALARM.Mode = p.Mode;
            // A negative pulse width from the probe is stored as 0.
            t.READ.ALARM.PulseWidth = std::max<int32_t>(0, p.PulseWidth);
            Count = 0;
            if (t.iNumOfSen == 0)
                SetTimerTo(kPBBStepDelayMs, stBaudBack);
            else
                SetTimerTo(kPBBStepDelayMs, GetMultiSN && MultiAlarmDevice(t) ? stAllAlarmSettings : stAlarmSettings);
        } else if (nak) {
            // a probe that declines the alarm output still gets its line
            // speed set back
            SetTimerTo(kPBBStepDelayMs, stBaudBack);
        } else {
            return Fail();
        }
        break;
    case stAlarmSettings:
        MakeAlarmReadPBB(*SPkt, static_cast<uint8_t>(Count));
        SendTo(kQueryAlarmReadTimeoutMs, stAlarmSettingsReply);
        break;
    case stAlarmSettingsReply:
        if (pkt) {
            std::vector<TPBBAlarmSettings> recs;
            if (!GetAlarmSettingsPBB(*RPkt, recs))
                return Fail();
            // Takes the first record, which relies on GetAlarmSettingsPBB returning true only with
            // at least one. The state of the same sensor is requested next, so Count must not
            // change before that reply.
            ApplyAlarmSettings(t.SEN[Count]->READ.ALARM, recs.front());
            MakeAlarmStatePBB(*SPkt, static_cast<uint8_t>(Count));
            SendTo(kAlarmStateTimeoutMs, stAlarmStateReply);
        } else if (nak) {
            // A NAK means no alarm for this sensor, so the flags are cleared along with the state,
            // and the state request is left out.
            ClearAlarmState(t.SEN[Count]->READ.ALARM, true);
            Advance();
        } else {
            return Fail();
        }
        break;
    case stAlarmStateReply:
        if (pkt) {
            std::vector<TPBBAlarmState> recs;
            if (!GetAlarmStatesPBB(*RPkt, recs))
                return Fail();
            t.SEN[Count]->READ.ALARM.Status = recs.front().State;
            t.SEN[Count]->READ.ALARM.StatusTime = recs.front().Time;
        } else if (nak) {
            // The settings were read a step earlier and stay; only the state is unknown.
            ClearAlarmState(t.SEN[Count]->READ.ALARM, false);
        } else {
            return Fail();
        }
        Advance();
        break;
    case stAllAlarmSettings:
        // Every sensor is emptied before the common request, because the reply may hold records
        // for some sensors only and the others must not keep old flags.
        for (int i = 0; i < t.iNumOfSen; ++i) {
            TSensorAlarmSet &a = t.SEN[i]->READ.ALARM;
            ClearAlarmState(a, true);
            a.iOptions = 0;
        }
        MakeAlarmReadPBB(*SPkt, PBB::kAllSensors);
        SendTo(kQueryAlarmAllTimeoutMs, stAllAlarmSettingsReply);
        break;
    case stAllAlarmSettingsReply:
        if (pkt) {
            std::vector<TPBBAlarmSettings> recs;
            if (!GetAlarmSettingsPBB(*RPkt, recs))
                return Fail();
            for (const auto &r : recs) {
                // The index comes from the reply, so a record for a sensor that the target does
                // not have is passed over and the rest are still used.
                if (!SenOK(&t, r.SenIndex))
                    continue;
                TSensor &s = *t.SEN[r.SenIndex];
                s.ClearALARM(s.READ.ALARM);
                ApplyAlarmSettings(s.READ.ALARM, r);
            }
            SetTimerTo(kPBBStepDelayMs, stAllAlarmStates);
        } else if (nak) {
            // Without settings there is no point in asking for the states, so both steps are
            // skipped.
            SetTimerTo(kPBBStepDelayMs, stBaudBack);
        } else {
            return Fail();
        }
        break;
    case stAllAlarmStates:
        for (int i = 0; i < t.iNumOfSen; ++i)
            ClearAlarmState(t.SEN[i]->READ.ALARM, false);
        MakeAlarmStatePBB(*SPkt, PBB::kAllSensors);
        SendTo(kAlarmStateTimeoutMs, stAllAlarmStatesReply);
        break;
    // A NAK is accepted, since the states were cleared before the request and simply stay so.
    case stAllAlarmStatesReply:
        if (pkt) {
            std::vector<TPBBAlarmState> recs;
            if (!GetAlarmStatesPBB(*RPkt, recs))
                return Fail();
            for (const auto &r : recs)
                if (SenOK(&t, r.SenIndex)) {
                    t.SEN[r.SenIndex]->READ.ALARM.Status = r.State;
                    t.SEN[r.SenIndex]->READ.ALARM.StatusTime = r.Time;
                }
        } else if (!nak) {
            return Fail();
        }
        SetTimerTo(kPBBStepDelayMs, stBaudBack);
        break;
    case stBaudBack:
        // Uses the same test as the switch upwards, so a probe that was moved to the faster rate
        // is also brought back before the action reports its end.
        if (t.CanDoKVP10BaudSwitch() && MaxBaud > 0) {
            MakeBaudPBB(*SPkt, 0);
            SendTo(kBaudCmdTimeoutMs, stBaudBackAck);
        } else {
            TerminateOK(0);
        }
        break;
    case stBaudBackAck:
        // The link goes back to 9600 whatever the answer: the next action
        // wakes the probe at 9600 anyway.
        SwitchBaudrateByIndex(0, [this] { TerminateOK(0); });
        break;
    default: break;
    }
}

// ============================================================================
// Read
// ============================================================================

int TKVReadPBB::ExeHandler(uint8_t AWhat) {
    TKVAction::ExeHandler(AWhat);
    if (Enabled && LimnTarget && SPkt && RPkt)
        RunRead(AWhat);
    return Action;
}

// Ends the read once the baud rate has been set back. Storage failures only set fFailed and take
// this way too, so the probe is not left at the faster rate when the error is reported. TKVRtcPBB
// has a version of its own that continues with the clock.
void TKVReadPBB::ReadDone() {
    if (fFailed)
        TerminateError(0);
    else
        TerminateOK(0);
}

// Runs one step of the read and returns false for a step it does not know. Each stored reply moves
// ActTime forward, and the next request starts there, so the loop ends when ActTime passes
// StopTime or the probe declines. TKVRtcPBB uses the same steps for its first part.
bool TKVReadPBB::RunRead(uint8_t AWhat) {
    TKVTarget &t = *LimnTarget;
    switch (Action) {
    case stStart:
        fFailed = false;
        LastError.clear();
        SwitchBaudrateByIndex(0, [this] {
            ActiveActionName = Name;
            WakeUpTo(kWakeUpDelayShortMs, stIdentify);
        });
        return true;
    case stIdentify:
        MakeCmdPBB(*SPkt, PBB::kCmdIdentify);
        SendTo(kIdentifyTimeoutMs, stIdentifyReply);
        return true;
    case stIdentifyReply:
        // Only the arrival of a packet counts here; its contents are not unpacked, so the target
        // must already describe the device.
        if (AWhat != kEvPacket) {
            Fail(stStart);
            return true;
        }
        Identified();
        SetTimerTo(kPBBStepDelayMs, stBaudUp);
        return true;
    case stBaudUp:
        if (t.CanDoKVP10BaudSwitch() && MaxBaud > 0) {
            MakeBaudPBB(*SPkt, static_cast<uint8_t>(MaxBaud));
            SendTo(kBaudCmdTimeoutMs, stBaudUpAck);
        } else {
            SetTimerTo(kPBBStepDelayMs, stRegister);
        }
        return true;
    case stBaudUpAck:
        if (AWhat != kEvAck) {
            Fail(stStart);
            return true;
        }
        SwitchBaudrateByIndex(MaxBaud, [this] { SetTimerTo(kAfterBaudSwitchMs, stRegister); });
        return true;
    case stRegister:
        ActiveActionName = Name;
        // The probe is told the user number of this access only on request; otherwise the read
        // starts directly.
        if (RegisterAccess) {
            MakeRegisterAccessPBB(*SPkt, User);
            SendTo(kRegisterTimeoutMs, stRegisterAck);
        } else {
            SetTimerTo(kPBBStepDelayMs, stReadFirst);
        }
        return true;
    case stRegisterAck:
        if (AWhat != kEvAck) {
            Fail(stStart);
            return true;
        }
        SetTimerTo(kPBBStepDelayMs, stReadFirst);
        return true;
    case stReadFirst:
        ActTime = StartTime;
        Count = 0;
        // Credit alone would act only from the next start or StartAgain, so the attempts left in
        // the present run are set as well. From here on the read has its own credit, whatever the
        // owner had set.
        Credit = kPBBReadCredit;
        IsCredit = kPBBReadCredit;
        Tmo = kFirstDataTimeoutMs;
        SetTimerTo(kReadStartDelayMs, stReadData);
        return true;
    case stReadData:
        // StopTime itself still belongs to the range: a request for a time equal to it goes out.
        if (ActTime > StopTime) {
            SetTimerTo(kPBBStepDelayMs, stBaudBack);
        } else {
            // Kept apart from ActTime so that Store can tell an answer to this request from a late
            // one.
            fAskedTime = ActTime;
            MakeReadDataPBB(*SPkt, ActTime, PktSize);
            SendTo(Tmo, stReadDataReply);
            Tmo = LaterRequestTimeout();
        }
        return true;
    case stReadDataReply:
        if (AWhat == kEvPacket) {
            Store();
        } else if (AWhat == kEvNak) {
            SetTimerTo(kPBBStepDelayMs, stBaudBack);
        } else {
            Fail(stReadData);
        }
        return true;
    case stBaudBack:
        if (t.CanDoKVP10BaudSwitch() && MaxBaud > 0) {
            MakeBaudPBB(*SPkt, 0);
            SendTo(kBaudCmdTimeoutMs, stBaudBackAck);
        } else {
            ReadDone();
        }
        return true;
    // AWhat is not tested: the port returns to the first rate after an ACK, a NAK or a time-out
    // alike.
    case stBaudBackAck: SwitchBaudrateByIndex(0, [this] { ReadDone(); }); return true;
    default: return false;
    }
}

// Sorts a reply into records, log item or neither and stores it in the matching file. Only after a
// successful write does ActTime move past the data, so a failed attempt asks for the same time
// again. Replies that cannot be unpacked use up credit, while a file that cannot be written ends
// the read, as asking the probe again would not help.
void TKVReadPBB::Store() {
    TKVTarget &t = *LimnTarget;
    const uint8_t cmd = RPkt->GetCommand();
    const bool isRecords = cmd == PBB::kRplRecordsWithTimes || cmd == PBB::kRplRecordsWithInterval;
    const bool isLog = cmd >= PBB::kRplLogFirst && cmd <= PBB::kRplLogLast;
    // The top bit of the first word is masked out before it is compared as a time. With fAskedTime
    // 1000, a frame starting at 999 is late, one starting at 1000 is taken.
    if ((isRecords || isLog) && RPkt->iSizeUse >= 4 && (RPkt->GetUInt32(0) & 0x7FFFFFFFu) < fAskedTime) {
        // A late answer to an earlier, repeated request: it starts before the
        // time asked for, so it holds nothing new. Keep waiting for the answer,
        // with the late frame out of the receive packet: left there, the
        // answer's bytes would be appended to it and ignored with it.
        RPkt->Clear();
        SetTimer(LaterRequestTimeout());
        return;
    }
    if (isRecords) {
        if (t.READ.iRecSize == 0) {
            // without a record size no reply can be cut into records
            LastError = QStringLiteral("record size 0");
            fFailed = true;
            SetTimerTo(kPBBStepDelayMs, stBaudBack);
            return;
        }
        fBuf.clear();
        uint32_t last = 0;
        int num = 0;
        if (!GetRecordsPBB(*RPkt, t.READ.iRecSize, t.UseDelta32(), kPBBWorkBufSize, fBuf, last, num)) {
            Fail(stReadData); // not whole records, or more than the work buffer holds
            return;
        }
        if (cmd == PBB::kRplRecordsWithInterval) {
            // The interval follows the four bytes of the start time and is 32 or 16 bits wide,
            // depending on the device.
            fDelta = t.UseDelta32() ? RPkt->GetUInt32(4) : RPkt->GetUInt16(4);
            Num = num;
        }
        // A missing file object is treated like a failed write. The run is led through the baud
        // rate step first, and ReadDone then reports the error.
        if (!FileDTA || !FileDTA->AddBufferByPointer(static_cast<int32_t>(fBuf.size()), fBuf.data())) {
            LastError = FileDTA ? FileDTA->LastError() : QStringLiteral("no data file");
            fFailed = true;
            SetTimerTo(kPBBStepDelayMs, stBaudBack);
            return;
        }
        Count += num;
        // The next request starts one unit after the last record: 5000 as the last time gives
        // 5001, so that record is not fetched and stored twice.
        ActTime = last + 1;
    } else if (isLog) {
        TKVFileLOGItem item;
        if (!GetLogItemPBB(*RPkt, t.UseDelta32(), item)) {
            Fail(stReadData);
            return;
        }
        if (!FileLOG || !FileLOG->AddItem(item)) {
            LastError = FileLOG ? FileLOG->LastError() : QStringLiteral("no log file");
            fFailed = true;
            SetTimerTo(kPBBStepDelayMs, stBaudBack);
            return;
        }
        // Log items are fetched in the same way, one per reply, each request starting just after
        // the item before.
        ActTime = item.Time() + 1;
    } else {
        // an answer that is no record or log item counts as a failed attempt
        Fail(stReadData);
        return;
    }
    // The full credit is restored after each stored reply, so failures do not add up over a long
    // read. StartAgain copies Credit into IsCredit, raises OnActionAgain as a sign of progress and
    // sends the next request before it returns, so nothing may follow it here.
    Credit = kPBBReadCredit;
    StartAgain(stReadData);
}

// ============================================================================
// Value poll
// ============================================================================

void TKVValuePBB::DoValue() {
    if (OnValue)
        OnValue(this, Action, 0);
}
void TKVValuePBB::DoStatus() {
    if (OnStatus)
        OnStatus(this, Action, 0);
}
void TKVValuePBB::DoDataInfo() {
    if (OnDataInfo)
        OnDataInfo(this, Action, 0);
}
void TKVValuePBB::DoCtrlChanged() {
    if (OnCtrlChanged)
        OnCtrlChanged(this, Action, 0);
}
void TKVValuePBB::DoDevChanged() {
    if (OnDevChanged)
        OnDevChanged(this, Action, 0);
}

// Common end of the control refresh, reached after the last entry or a NAK. The event comes before
// DoCtrlUpdate is cleared, so its handler still finds the flag set.
void TKVValuePBB::EndCtrlRefresh() {
    DoCtrlChanged();
    DoCtrlUpdate = false;
    SetTimerTo(kPBBStepDelayMs, stAlarmStates);
}

int TKVValuePBB::ExeHandler(uint8_t AWhat) {
    TKVAction::ExeHandler(AWhat);
    // Events reach idle actions too; they return here without changing anything.
    if (!Enabled || !Target || !SPkt || !RPkt)
        return Action;
    TKVTarget &t = *Target;
    const bool pkt = AWhat == kEvPacket;
    const bool nak = AWhat == kEvNak;
    switch (Action) {
    case stStart:
        ActiveActionName = Name;
        WakeUpTo(kWakeUpDelayMs, stStatus);
        break;
    case stStatus:
        MakeCmdPBB(*SPkt, PBB::kCmdStatus);
        SendTo(kPollTimeoutMs, stStatusReply);
        break;
    // The poll checks here that it still talks to the same probe before any data is taken over.
    case stStatusReply: {
        TPBBStatus st;
        if (!pkt || !GetStatusPBB(*RPkt, st)) {
            Fail();
            break;
        }
        // Only the low 16 bits of SerialID are compared, as the status carries no more: 70000
        // compares as 4464.
        if (st.SerialID != static_cast<uint16_t>(SerialID)) {
            // another device answers: the owner reconnects; nothing is armed
            DoDevChanged();
            break;
        }
        ApplyStatusPBB(t, st);
        DoStatus();
        // The event handler may have stopped or ended the action, which leaves Action at -1.
        // Arming the timer now would put a step back into a run that is over.
        if (Action < 0)
            break;
        // A probe without a program has no control entries, alarm states or memory data to refresh
        // and goes directly to the values.
        SetTimerTo(kPBBStepDelayMs, t.STATUS.iRecStatus < kRecStatusProgrammed ? stValues : stRecording);
        break;
    }
    case stRecording: SetTimerTo(kPBBStepDelayMs, stAlarmStates); break;
    case stCtrlRefresh:
        OldRecStatus = t.STATUS.iRecStatus;
        Count = 0;
        MakeCmdPBB(*SPkt, PBB::kCmdRecConfig);
        SendTo(kPollTimeoutMs, stCtrlRefreshReply);
        break;
    case stCtrlRefreshReply:
        // The bytes at offsets 4 and 5 are read below, so a reply must have at least six.
        if (!pkt || RPkt->iSizeUse < 6) {
            Fail();
            break;
        }
        t.READ.iNumOfCtrl = std::min<uint16_t>(RPkt->GetUInt8(4), kMaxCtrl);
        t.READ.iActiveCtrl = RPkt->GetUInt8(5);
        SetTimerTo(kPBBStepDelayMs, stCtrlEntry);
        break;
    case stCtrlEntry:
        MakeCtrlReadPBB(*SPkt, static_cast<uint8_t>(Count));
        SendTo(kPollTimeoutMs, stCtrlEntryReply);
        break;
    case stCtrlEntryReply:
        if (pkt) {
            TPBBCtrlEntry e;
            if (!GetCtrlEntryPBB(*RPkt, t.UseDelta32(), e)) {
                Fail();
                break;
            }
            if (Count < kMaxCtrl)
                ApplyCtrlEntry(t.READ.CTRL[Count], e, false);
            ++Count;
            // A KVP10 is asked for its first entry only; for other types the loop runs to
            // iNumOfCtrl, which is capped at kMaxCtrl above.
            if (t.MAIN.iTypeID != kTypeKVP10 && Count < t.READ.iNumOfCtrl)
                SetTimerTo(kPBBStepDelayMs, stCtrlEntry);
            else
                EndCtrlRefresh();
        } else if (nak) {
            EndCtrlRefresh();
        } else {
            Fail();
        }
        break;
    case stAlarmStates:
        if (t.UseAlarmOption() && t.iNumOfSen > 0) {
            Count = 0;
            // This test is narrower than MultiAlarmDevice: the version must be above the limit for
            // Plexa devices too, and a KVL30 is polled sensor by sensor.
            const bool multi =
                GetMultiSN && t.MAIN.iVersion > kMultiAlarmMinVersion && (t.MAIN.iTypeID == kTypeKVL10 || t.IsPlexa());
            SetTimerTo(kPBBStepDelayMs, multi ? stAllAlarmStates : stAlarmState);
        } else {
            SetTimerTo(kPBBStepDelayMs, stMemory);
        }
        break;
    case stAlarmState:
        MakeAlarmStatePBB(*SPkt, static_cast<uint8_t>(Count));
        SendTo(kPollTimeoutMs, stAlarmStateReply);
        break;
    case stAlarmStateReply: {
        TSensorAlarmSet &a = t.SEN[Count]->READ.ALARM;
        if (pkt) {
            std::vector<TPBBAlarmState> recs;
            if (!GetAlarmStatesPBB(*RPkt, recs)) {
                Fail();
                break;
            }
            a.Status = recs.front().State;
            a.StatusTime = recs.front().Time;
            // The poll does not read the settings, so the four flags are taken from the low bits
            // of the state: 0x0A means a high alarm that is defined and enabled.
            a.bIsLowDefined = a.Status & 0x01;
            a.bIsHighDefined = a.Status & 0x02;
            a.bIsLowEnabled = a.Status & 0x04;
            a.bIsHighEnabled = a.Status & 0x08;
        } else if (nak) {
            ClearAlarmState(a, true);
        } else {
            Fail();
            break;
        }
        ++Count;
        SetTimerTo(kPBBStepDelayMs, Count < t.iNumOfSen ? stAlarmState : stMemory);
        break;
    }
    // The states are cleared first because the common reply may leave sensors out.
    case stAllAlarmStates:
        for (int i = 0; i < t.iNumOfSen; ++i)
            ClearAlarmState(t.SEN[i]->READ.ALARM, false);
        MakeAlarmStatePBB(*SPkt, PBB::kAllSensors);
        SendTo(kPollTimeoutMs, stAllAlarmStatesReply);
        break;
    case stAllAlarmStatesReply:
        if (pkt) {
            std::vector<TPBBAlarmState> recs;
            if (!GetAlarmStatesPBB(*RPkt, recs)) {
                Fail();
                break;
            }
            for (const auto &r : recs)
                if (SenOK(&t, r.SenIndex)) {
                    t.SEN[r.SenIndex]->READ.ALARM.Status = r.State;
                    t.SEN[r.SenIndex]->READ.ALARM.StatusTime = r.Time;
                }
        } else if (!nak) {
            Fail();
            break;
        }
        SetTimerTo(kPBBStepDelayMs, stMemory);
        break;
    case stMemory:
        MakeCmdPBB(*SPkt, PBB::kCmdMemory);
        SendTo(kPollTimeoutMs, stMemoryReply);
        break;
    case stMemoryReply:
        if (pkt) {
            TPBBMemory m;
            if (!GetMemoryPBB(*RPkt, m)) {
                Fail();
                break;
            }
            ApplyMemory(t, m);
            DoDataInfo();
            // As after OnStatus, the handler of OnDataInfo may have ended the action, and the
            // timer must then stay off.
            if (Action < 0)
                break;
        } else if (!nak) {
            Fail();
            break;
        }
        SetTimerTo(kPBBStepDelayMs, stValues);
        break;
    case stValues:
        // Without sensors there are no values to request, and the poll still ends as a success,
        // without OnValue.
        if (t.iNumOfSen > 0) {
            MakeCmdPBB(*SPkt, PBB::kCmdValues);
            SendTo(kPollTimeoutMs, stValuesReply);
        } else {
            TerminateOK(0);
        }
        break;
    case stValuesReply: {
        std::vector<uint32_t> v;
        if (!pkt || !GetValuesPBB(*RPkt, t.iNumOfSen, v)) {
            Fail();
            break;
        }
        // All sensors get their new reading and bValueRead is set before the event, so the handler
        // sees one complete set of values. OnValue precedes OnActionOK for the same poll.
        for (int i = 0; i < t.iNumOfSen; ++i)
            t.SEN[i]->SetDigitVal(LimitToWord(v[i]));
        t.bValueRead = true;
        DoValue();
        TerminateOK(0);
        break;
    }
    default: break;
    }
    return Action;
}

// ============================================================================
// Recording
// ============================================================================

int TKVRecordPBB::ExeHandler(uint8_t AWhat) {
    TKVAction::ExeHandler(AWhat);
    if (!Enabled || !Target || !SPkt || !RPkt)
        return Action;
    TKVTarget &t = *Target;
    const bool ack = AWhat == kEvAck;
    const uint16_t user = static_cast<uint16_t>(User);
    switch (Action) {
    case stStart:
        ActiveActionName = Name;
        // The three wake-up steps wait 500, 500 and 1000 ms, so about two seconds pass before the
        // first command.
        WakeUpTo(kWakeUpDelayShortMs, stWakeUpAgain);
        break;
    case stWakeUpAgain: WakeUpTo(kWakeUpDelayShortMs, stWakeUpLast); break;
    case stWakeUpLast: WakeUpTo(kWakeUpDelayMs, stPrepare); break;
    case stPrepare:
        MakeCmdPBB(*SPkt, PBB::kCmdPrepareRec);
        SendTo(kRecAnnounceTimeoutMs, stPrepareReply);
        break;
    case stPrepareReply:
        // the answer to command 7 is not evaluated
        if (DoReset) {
            // The erase is optional: without DoReset the new program is sent straight away.
            MakeCmdPBB(*SPkt, PBB::kCmdErase);
            SendTo(kEraseTimeoutMs, stEraseAck);
        } else {
            SetTimerTo(kPBBStepDelayMs, stProgram);
        }
        break;
    case stEraseAck:
        // The comma expression runs Fail first and then returns Action as Fail has left it, not as
        // it was on entry. The same form is used throughout the handlers below.
        if (!ack)
            return Fail(), Action;
        // After the confirmed erase the probe gets two seconds before the next command instead of
        // the usual short step delay.
        SetTimerTo(kAfterEraseDelayMs, stProgram);
        break;
    case stProgram: {
        // The recording option decides between UTC and local time. The time is taken when the
        // request is built, so a repeated attempt carries the present time. A negative
        // StartDelayForTest also works, as the unsigned sum wraps to an earlier time.
        const uint32_t start = PcDevTime(t.WRITE.iOptions & kRecOptUTC) + static_cast<uint32_t>(StartDelayForTest);
        // Only the low 16 bits of the first mask word and of the options go into this request.
        MakeRecProgramPBB(*SPkt, user, start, t.WRITE.sName, static_cast<uint16_t>(t.WRITE.MASK[0] & 0xFFFF),
                          static_cast<uint16_t>(t.WRITE.iOptions));
        SendTo(kProgramTimeoutMs, stProgramAck);
        break;
    }
    case stProgramAck:
        if (!ack)
            return Fail(), Action;
        SetTimerTo(kPBBStepDelayMs, stCtrlEntry);
        break;
    case stCtrlEntry:
        // Only the first control entry is sent. A kind without a request form cannot succeed on a
        // repeat, so the action ends at once instead of using up its credit.
        if (!BuildCtrlEntry(*SPkt, t, t.WRITE.CTRL[0], user)) {
            TerminateError(0);
            break;
        }
        SendTo(kProgramTimeoutMs, stCtrlEntryAck);
        break;
    case stCtrlEntryAck:
        if (!ack)
            return Fail(), Action;
        SetTimerTo(kPBBStepDelayMs, stRecInfo);
        break;
    case stRecInfo: {
        const TInfo &i = t.WRITE.INFO;
        MakeRecInfoWritePBB(*SPkt, t.WRITE.iUser, i.iGOKUnit, i.sMPName, i.sTSName, static_cast<uint16_t>(i.iAngle),
                            static_cast<uint32_t>(i.iMediaDensity), i.iROK, i.iGOK, i.iROKUnit);
        SendTo(kProgramTimeoutMs, stRecInfoAck);
        break;
    }
    case stRecInfoAck:
        if (!ack)
            return Fail(), Action;
        SetTimerTo(kPBBStepDelayMs, stRecStart);
        break;
    // The start command comes last, after the program, the control entry and the location have
    // each been confirmed, so a failure before it does not start a half-configured recording.
    case stRecStart:
        MakeRecStartPBB(*SPkt, user, 0);
        SendTo(kRecStartTimeoutMs, stRecStartAck);
        break;
    case stRecStartAck:
        if (!ack)
            return Fail(), Action;
        TerminateOK(0);
        break;
    default: break;
    }
    return Action;
}

// ============================================================================
// Control job
// ============================================================================

int TKVControlPBB::ExeHandler(uint8_t AWhat) {
    // Sends one new control entry to a probe, with a prepare command before it unless the entry
    // has both a priority and a start time of its own.
    TKVAction::ExeHandler(AWhat);
    if (!Enabled || !Target || !SPkt || !RPkt)
        return Action;
    TKVTarget &t = *Target;
    const TCtrl &e = t.WRITE.CTRL[0];
    switch (Action) {
    case stStart:
        ActiveActionName = Name;
        // For example, Priority 1 with a start time goes straight to stEntry, while Priority 1
        // with Start 0, meaning at once, still takes the prepare step.
        WakeUpTo(kWakeUpDelayControlMs, (e.Priority != 0 && e.Start != 0) ? stEntry : stPrepare);
        break;
    case stPrepare:
        if (AWhat != kEvTimer) {
            Reset(stStart, -1); // a reply during the wake-up
            break;
        }
        MakeCmdPBB(*SPkt, PBB::kCmdCtrlPrepare);
        SendTo(kCtrlPrepareTimeoutMs, stPrepareAck);
        break;
    case stPrepareAck:
        if (AWhat != kEvAck)
            return Fail(), Action;
        SetTimerTo(kCtrlAfterPrepareMs, stEntry);
        break;
    case stEntry: {
        // "Immediately" goes out as the present time: the entry replaces the
        // running program, and a start of 0 would read back as the start of
        // the whole recording. The pending entry keeps its 0.
        TCtrl sent = e;
        // Only the copy gets the present time, in the time base of the target. A repeat starts
        // again from the 0 in the target and so takes a fresh time.
        if (sent.Start == 0)
            sent.Start = PcDevTime(t.IsUTC());
        if (!BuildCtrlEntry(*SPkt, t, sent, static_cast<uint16_t>(User))) {
            // no request exists for this kind of entry
            TerminateError(0);
            break;
        }
        SendTo(kCtrlWriteTimeoutMs, stEntryAck);
        break;
    }
    case stEntryAck:
        if (AWhat != kEvAck)
            return Fail(), Action;
        TerminateOK(0);
        break;
    default: break;
    }
    return Action;
}

// ============================================================================
// Sensor options
// ============================================================================

int TKVReadSenOptPBB::ExeHandler(uint8_t AWhat) {
    TKVAction::ExeHandler(AWhat);
    if (!Enabled || !Target || !SPkt || !RPkt)
        return Action;
    TKVTarget &t = *Target;
    const bool pkt = AWhat == kEvPacket;
    const bool nak = AWhat == kEvNak;
    switch (Action) {
    case stStart:
        ActiveActionName = Name;
        Count = 0;
        // Without sensors the loops are skipped, but the probe is still woken and stDone still
        // passes the location values on.
        WakeUpTo(kWakeUpDelayMs, t.iNumOfSen > 0 ? stAlias : stDone);
        break;
    case stAlias: {
        TSensor &s = *t.SEN[Count];
        // Cleared before the request, so a sensor whose alias the probe declines ends up with an
        // empty alias and not with an old one.
        s.READ.ALIAS.Clear();
        if (s.IsAI())
            MakeAliasAIReadPBB(*SPkt, static_cast<uint8_t>(Count));
        else
            MakeAliasReadPBB(*SPkt, static_cast<uint8_t>(Count));
        SendTo(kSenOptTimeoutMs, stAliasReply);
        break;
    }
    case stAliasReply:
        if (pkt) {
            TPBBAlias a;
            const bool analog = t.SEN[Count]->IsAI();
            if (!GetAliasPBB(*RPkt, analog, a))
                return Fail(), Action;
            ApplyAlias(*t.SEN[Count], a, analog);
        } else if (!nak) {
            return Fail(), Action;
        }
        ++Count;
        SetTimerTo(kPBBStepDelayMs, Count < t.iNumOfSen ? stAlias : stCalcFirst);
        break;
    case stCalcFirst:
        Count = 0;
        SetTimerTo(kPBBStepDelayMs, stCalc);
        break;
    case stCalc:
        // Cleared before the request for the same reason as the alias: after a NAK no old
        // calculation must remain.
        t.SEN[Count]->ClearCALC(t.SEN[Count]->READ.CALC);
        MakeCalcReadPBB(*SPkt, static_cast<uint8_t>(Count));
        SendTo(kSenOptTimeoutMs, stCalcReply);
        break;
    case stCalcReply:
        if (pkt) {
            TPBBCalc c;
            if (!GetCalcPBB(*RPkt, c))
                return Fail(), Action;
            ApplyCalc(*t.SEN[Count], c);
        } else if (!nak) {
            return Fail(), Action;
        }
        ++Count;
        SetTimerTo(kPBBStepDelayMs, Count < t.iNumOfSen ? stCalc : stDone);
        break;
    // The calculation replies may have replaced parameters of the sensors, so the location values
    // and the angle already in READ.INFO are passed on again at the end. They are not read from
    // the probe by this action.
    case stDone:
        t.AssignROKandGOK(t.READ.INFO.dROKInBaseUnit, t.READ.INFO.dGOKInBaseUnit);
        t.AssignAngle(t.READ.INFO.dAngle);
        TerminateOK(0);
        break;
    default: break;
    }
    return Action;
}

int TKVWriteSenOptPBB::ExeHandler(uint8_t AWhat) {
    TKVAction::ExeHandler(AWhat);
    if (!Enabled || !Target || !SPkt || !RPkt)
        return Action;
    TKVTarget &t = *Target;
    const uint16_t user = static_cast<uint16_t>(User);
    switch (Action) {
    case stStart:
        ActiveActionName = Name;
        WakeUpTo(kWakeUpDelayMs, t.iNumOfSen > 0 ? stCalc : stDone);
        // Setting these after WakeUpTo is fine, because the next step runs only on a later event.
        Count = 0;
        IsFirst = true;
        break;
    case stCalc: {
        TSensor &s = *t.SEN[Count];
        // Only settings marked as changed are sent; the others go on to the next sensor after the
        // step delay.
        if (!s.WRITE.CALC.bIsChanged) {
            SetTimerTo(kPBBStepDelayMs, stCalcNext);
            break;
        }
        const TSensorCalcSet &c = s.WRITE.CALC;
        if (s.IsPrsSensor()) {
            // the datum is taken at the current reading, sent in Pa
            const int32_t two = Trunc32(s.BaseValToUnitVal(kUnitPa, CurrentBaseValue(s)));
            MakeCalcWritePBB(*SPkt, IsFirst, user, two, c.iParam[0], kUnitPa, c.iUnitID[0],
                             static_cast<uint8_t>(Count));
        } else {
            MakeCalcWritePBB(*SPkt, IsFirst, user, c.iParam[1], c.iParam[0], c.iUnitID[1], c.iUnitID[0],
                             static_cast<uint8_t>(Count));
        }
        SendTo(kSenOptTimeoutMs, stCalcAck);
        break;
    }
    case stCalcAck:
        // Only an ACK clears the change mark, so a declined setting remains marked and is sent
        // again by a later run. IsFirst also stays true after a NAK: it goes with each write until
        // one is accepted.
        if (AWhat == kEvAck) {
            t.SEN[Count]->WRITE.CALC.bIsChanged = false;
            IsFirst = false;
        } else if (AWhat != kEvNak) {
            return Fail(), Action;
        }
        SetTimerTo(kPBBStepDelayMs, stCalcNext);
        break;
    case stCalcNext:
        ++Count;
        SetTimerTo(kPBBStepDelayMs, Count >= t.iNumOfSen ? stAliasFirst : stCalc);
        break;
    case stAliasFirst:
        // The aliases are a second series of writes with their own loop and their own first-write
        // mark.
        Count = 0;
        IsFirst = true;
        SetTimerTo(kPBBStepDelayMs, stAlias);
        break;
    case stAlias: {
        TSensor &s = *t.SEN[Count];
        if (!s.WRITE.ALIAS.bIsChanged) {
            SetTimerTo(kPBBStepDelayMs, stAliasNext);
            break;
        }
        const TOutputSet &o = s.WRITE.OUTPUT;
        const TSensorAliasSet &a = s.WRITE.ALIAS;
        // The analog form also carries the alias range and its unit.
        if (s.IsAI())
            MakeAliasAIWritePBB(*SPkt, IsFirst, o.bIsAbstich, a.sAlias, o.iPrec, o.iLen, o.iUnitID,
                                static_cast<uint8_t>(Count), user, a.iAliasMin, a.iAliasMax, a.sAliasUnit);
        else
            MakeAliasWritePBB(*SPkt, IsFirst, o.bIsAbstich, a.sAlias, o.iPrec, o.iLen, o.iUnitID,
                              static_cast<uint8_t>(Count), user);
        SendTo(kSenOptTimeoutMs, stAliasAck);
        break;
    }
    case stAliasAck:
        // Same rule as for the calculations: a NAK skips this sensor and keeps its mark, while
        // silence fails the step.
        if (AWhat == kEvAck) {
            t.SEN[Count]->WRITE.ALIAS.bIsChanged = false;
            IsFirst = false;
        } else if (AWhat != kEvNak) {
            return Fail(), Action;
        }
        SetTimerTo(kPBBStepDelayMs, stAliasNext);
        break;
    case stAliasNext:
        ++Count;
        SetTimerTo(kPBBStepDelayMs, Count >= t.iNumOfSen ? stDone : stAlias);
        break;
    case stDone: TerminateOK(0); break;
    default: break;
    }
    return Action;
}

// ============================================================================
// Alarms
// ============================================================================

int TKVWriteAlarmPBB::ExeHandler(uint8_t AWhat) {
    TKVAction::ExeHandler(AWhat);
    if (!Enabled || !LimnTarget || !SPkt || !RPkt)
        return Action;
    TKVTarget &t = *LimnTarget;
    switch (Action) {
    case stStart:
        ActiveActionName = Name;
        WakeUpTo(kWakeUpDelayMs, stWrite);
        break;
    case stWrite: {
        // An index without a sensor is not an error: nothing is written and the action ends with
        // OK.
        if (!SenOK(&t, SenIndex)) {
            SetTimerTo(kPBBStepDelayMs, stDone);
            break;
        }
        const TSensorAlarmSet &a = t.SEN[SenIndex]->WRITE.ALARM;
        // An alarm with neither limit defined is not sent, and the action still ends with OK.
        if (a.bIsLowDefined || a.bIsHighDefined) {
            BuildAlarmWrite(*SPkt, static_cast<uint16_t>(User), static_cast<uint8_t>(SenIndex), a);
            SendTo(kAlarmWriteTimeoutMs, stWriteAck);
        } else {
            SetTimerTo(kPBBStepDelayMs, stDone);
        }
        break;
    }
    case stWriteAck:
        // After the write is confirmed, the alarm is switched on or off only if EnableNow asks for
        // it. A NAK means that the probe declines the alarm, which ends the action normally; a
        // time-out is a failed attempt.
        if (AWhat == kEvAck)
            SetTimerTo(kPBBStepDelayMs, EnableNow ? stOnOff : stDone);
        else if (AWhat == kEvNak)
            SetTimerTo(kPBBStepDelayMs, stDone);
        else
            Fail();
        break;
    case stOnOff: {
        const TSensorAlarmSet &a = t.SEN[SenIndex]->WRITE.ALARM;
        // The high flag comes before the low one in this call, the reverse of the order used
        // elsewhere; both are bool, so a swap would compile unnoticed.
        MakeAlarmOnOffPBB(*SPkt, static_cast<uint16_t>(User), static_cast<uint8_t>(SenIndex), a.bIsHighEnabled,
                          a.bIsLowEnabled);
        SendTo(kAlarmWriteTimeoutMs, stOnOffAck);
        break;
    }
    case stOnOffAck:
        if (AWhat != kEvAck)
            return Fail(), Action;
        SetTimerTo(kPBBStepDelayMs, stDone);
        break;
    case stDone: TerminateOK(0); break;
    default: break;
    }
    return Action;
}

int TKVReadAlarmPBB::ExeHandler(uint8_t AWhat) {
    TKVAction::ExeHandler(AWhat);
    if (!Enabled || !LimnTarget || !SPkt || !RPkt)
        return Action;
    TKVTarget &t = *LimnTarget;
    const bool pkt = AWhat == kEvPacket;
    switch (Action) {
    case stStart:
        ActiveActionName = Name;
        Count = 0;
        // A device without the alarm option gets an error before a single byte is sent.
        if (!t.UseAlarmOption()) {
            TerminateError(0);
            break;
        }
        WakeUpTo(kWakeUpDelayMs, stPreset);
        break;
    case stPreset:
        MakeCmdPBB(*SPkt, PBB::kCmdAlarmPresetRead);
        SendTo(kPollTimeoutMs, stPresetReply);
        break;
    case stPresetReply:
        if (pkt) {
            TPBBAlarmPreset p;
            if (!GetAlarmPresetPBB(*RPkt, p))
                return Fail(), Action;
            t.READ.ALARM.Mode = p.Mode;
            t.READ.ALARM.PulseWidth = static_cast<int32_t>(RPkt->GetUInt32(4));
            SetTimerTo(kPBBStepDelayMs, stSensorsFirst);
        } else if (AWhat == kEvNak) {
            SetTimerTo(kPBBStepDelayMs, stDone);
        } else {
            Fail();
        }
        break;
    case stSensorsFirst:
        Count = 0;
        if (t.iNumOfSen == 0)
            SetTimerTo(kPBBStepDelayMs, stDone);
        else
            SetTimerTo(kPBBStepDelayMs, GetMultiSN && MultiAlarmDevice(t) ? stAllSettings : stSettings);
        break;
    case stSettings: {
        TSensor &s = *t.SEN[Count];
        // Emptied before the request, so a sensor without an answer record ends up without an
        // alarm.
        s.ClearALARM(s.READ.ALARM);
        MakeAlarmReadPBB(*SPkt, static_cast<uint8_t>(Count));
        SendTo(kPollTimeoutMs, stSettingsReply);
        break;
    }
    case stSettingsReply:
        if (pkt) {
            std::vector<TPBBAlarmSettings> recs;
            if (!GetAlarmSettingsPBB(*RPkt, recs))
                return Fail(), Action;
            ApplyAlarmSettings(t.SEN[Count]->READ.ALARM, recs.front());
        } else if (AWhat != kEvAck && AWhat != kEvNak) {
            return Fail(), Action;
        }
        SetTimerTo(kPBBStepDelayMs, stNext);
        break;
    case stNext:
        ++Count;
        SetTimerTo(kPBBStepDelayMs, Count < t.iNumOfSen ? stSettings : stDone);
        break;
    case stDone: TerminateOK(0); break;
    case stAllSettings:
        MakeAlarmReadPBB(*SPkt, PBB::kAllSensors);
        SendTo(kQueryAlarmAllTimeoutMs, stAllSettingsReply);
        break;
    case stAllSettingsReply:
        if (pkt) {
            std::vector<TPBBAlarmSettings> recs;
            if (!GetAlarmSettingsPBB(*RPkt, recs))
                return Fail(), Action;
            // Sensors named in the reply are emptied and refilled, and an index outside the target
            // is passed over.
            for (const auto &r : recs) {
                if (!SenOK(&t, r.SenIndex))
                    continue;
                TSensor &s = *t.SEN[r.SenIndex];
                s.ClearALARM(s.READ.ALARM);
                ApplyAlarmSettings(s.READ.ALARM, r);
            }
        } else if (AWhat != kEvAck && AWhat != kEvNak) {
            return Fail(), Action;
        }
        SetTimerTo(kPBBStepDelayMs, stAllDone);
        break;
    case stAllDone: TerminateOK(0); break;
    default: break;
    }
    return Action;
}

// ============================================================================
// Clock
// ============================================================================

void TKVRtcPBB::Msg(const QString &AGerman, const QString &AEnglish) { DoActionMessage(LangText(AGerman, AEnglish)); }

// Reports the start of the read as soon as the probe has answered.
void TKVRtcPBB::Identified() {
    DoActionMessage(LangText(QStringLiteral("Daten auslesen"), QStringLiteral("Reading data")) +
                    QStringLiteral("\r\n"));
}

// The way on to the clock steps, which erase the probe, is open only if the read stored its data
// without a failure. If a file could not be written the action ends here and the recording stays
// in the probe.
void TKVRtcPBB::ReadDone() {
    if (fFailed) {
        TerminateError(0);
        return;
    }
    SetTimerTo(kRtcAfterReadDelayMs, stStatus);
}

// Runs the four alarm steps for one sensor, so that two step ranges can share the code. ABase is
// the number of the first step of the range, and Action minus ABase selects the case; each range
// must therefore list its four steps in the same order without gaps. Whenever the sensor is
// finished or has nothing to restore, the run continues at ANext.
void TKVRtcPBB::AlarmSteps(uint8_t AWhat, int ABase, int AIndex, int ANext) {
    TKVTarget &t = *LimnTarget;
    const uint16_t user = User;
    const int step = Action - ABase;
    if (!SenOK(&t, AIndex)) {
        SetTimerTo(kPBBStepDelayMs, ANext);
        return;
    }
    const TSensorAlarmSet &a = t.SEN[AIndex]->WRITE.ALARM;
    switch (step) {
    case stAlarmWrite:
        // A sensor that had no limit defined before the erase needs no write.
        if (a.bIsLowDefined || a.bIsHighDefined) {
            Msg(QStringLiteral("Alarm Sensor %1 einstellen ").arg(AIndex + 1),
                QStringLiteral("Setting alarm for sensor %1 ").arg(AIndex + 1));
            BuildAlarmWrite(*SPkt, user, static_cast<uint8_t>(AIndex), a);
            SendTo(kAlarmWriteTimeoutMs, ABase + stAlarmWriteAck);
        } else {
            SetTimerTo(kPBBStepDelayMs, ANext);
        }
        break;
    case stAlarmWriteAck:
        // The switch-on request is sent only if at least one limit was enabled; otherwise the
        // written limits are enough. A NAK leaves this sensor without its alarm and the run goes
        // on.
        if (AWhat == kEvAck)
            SetTimerTo(kPBBStepDelayMs, (a.bIsLowEnabled || a.bIsHighEnabled) ? ABase + stAlarmOnOff : ANext);
        else if (AWhat == kEvNak)
            SetTimerTo(kPBBStepDelayMs, ANext);
        else
            Fail(ABase); // the probe is already reprogrammed: retry this write
        break;
    case stAlarmOnOff:
        MakeAlarmOnOffPBB(*SPkt, user, static_cast<uint8_t>(AIndex), a.bIsHighEnabled, a.bIsLowEnabled);
        SendTo(kAlarmWriteTimeoutMs, ABase + stAlarmOnOffAck);
        break;
    case stAlarmOnOffAck:
        if (AWhat != kEvAck) {
            // Repeats only the switch-on, as the limits themselves have been confirmed. A NAK
            // fails this step too, unlike the write.
            Fail(ABase + stAlarmOnOff);
            break;
        }
        DoActionMessage(QStringLiteral("OK\r\n"));
        SetTimerTo(kPBBStepDelayMs, ANext);
        break;
    default: break;
    }
}

int TKVRtcPBB::ExeHandler(uint8_t AWhat) {
    TKVAction::ExeHandler(AWhat);
    if (!Enabled || !LimnTarget || !SPkt || !RPkt)
        return Action;
    TKVTarget &t = *LimnTarget;
    // The steps below stStatus belong to the read and are run by the inherited code, so the clock
    // steps must be numbered from stStatus upwards.
    if (Action < stStatus) {
        RunRead(AWhat);
        return Action;
    }
    const bool ack = AWhat == kEvAck;
    const QString ok = QStringLiteral("OK\r\n");
    switch (Action) {
    case stStatus:
        DoActionMessage(ok);
        Msg(QStringLiteral("Status und Systemzeit lesen "), QStringLiteral("Reading status and system time "));
        MakeCmdPBB(*SPkt, PBB::kCmdStatus);
        SendTo(kRtcStatusTimeoutMs, stStatusReply);
        break;
    case stStatusReply: {
        TPBBStatus st;
        // Nothing has been changed in the probe yet, so a failure here may name the first step.
        // From the recording counter on, the failures name the step itself or one near it, because
        // a full restart would read an already erased probe.
        if (AWhat != kEvPacket || !GetStatusPBB(*RPkt, st))
            return Fail(stStart), Action;
        DoActionMessage(ok);
        ApplyStatusPBB(t, st);
        const bool utc = t.READ.iOptions & kRecOptUTC;
        // Positive when the probe is slow, negative when it is fast: PC 1000 and probe 1010 give
        // -10. The difference is formed in 64 bits because both times are unsigned and could
        // otherwise wrap.
        fTimeDiff = static_cast<int32_t>(static_cast<int64_t>(PcDevTime(utc)) - t.Time.iActual);
        const QString secs = QString::number(std::abs(static_cast<int64_t>(fTimeDiff)));
        if (PcDevTime(utc) < t.Time.iActual) {
            DoActionMessage(
                LangText(QStringLiteral("Die RTC der Sonde ist um "), QStringLiteral("The RTC of the probe is ")) +
                secs + LangText(QStringLiteral("s zu schnell"), QStringLiteral("s too fast")) + QStringLiteral("\r\n"));
            SetTimerTo(kPBBStepDelayMs, stSave);
        } else if (PcDevTime(utc) > t.Time.iActual) {
            DoActionMessage(
                LangText(QStringLiteral("Die RTC der Sonde ist um "), QStringLiteral("The RTC of the probe is ")) +
                secs + LangText(QStringLiteral("s zu langsam"), QStringLiteral("s too slow")) + QStringLiteral("\r\n"));
            SetTimerTo(kPBBStepDelayMs, stSave);
        } else {
            // With equal clocks the action ends as a success before anything is saved or erased.
            DoActionMessage(LangText(QStringLiteral("Beide Uhren laufen synchron."),
                                     QStringLiteral("Both clocks are running in sync.")) +
                            QStringLiteral("\r\n"));
            DoActionMessage(LangText(QStringLiteral("Keine RTC Anpassung erforderlich."),
                                     QStringLiteral("No RTC adjustment required.")) +
                            QStringLiteral("\r\n"));
            TerminateOK(0);
        }
        break;
    }
    // From here on the probe's memory is about to go, and the WRITE side of the target becomes the
    // only source for restoring it.
    case stSave: {
        Msg(QStringLiteral("Daten sichern "), QStringLiteral("Saving data "));
        // The counter goes back by one here, once: programming the recording
        // again counts it up to where it was.
        fRecCount = static_cast<uint16_t>(t.READ.iRecCount - 1);
        t.WRITE = t.READ;
        // The settings of the sensors are held in the sensors themselves, so copying READ of the
        // target is not enough and each sensor is copied on its own.
        for (int i = 0; i < t.iNumOfSen; ++i) {
            TSensor &s = *t.SEN[i];
            s.WRITE.ALIAS = s.READ.ALIAS;
            s.WRITE.CALC = s.READ.CALC;
            s.WRITE.ALARM = s.READ.ALARM;
            s.WRITE.OUTPUT = s.READ.OUTPUT;
            s.WRITE.PARAM = s.READ.PARAM;
        }
        SetTimerTo(kPBBStepDelayMs, stErase);
        break;
    }
    case stErase:
        DoActionMessage(ok);
        Msg(QStringLiteral("Aufzeichnung und Daten löschen "), QStringLiteral("Deleting recording and data "));
        // The probe is woken again before the erase, and since a time-out returns to stErase,
        // before each repeat as well.
        WakeUpTo(kWakeUpDelayShortMs, stEraseSend);
        break;
    case stEraseSend:
        MakeCmdPBB(*SPkt, PBB::kCmdErase);
        SendTo(kRtcEraseTimeoutMs, stEraseReply);
        break;
    case stEraseReply:
        // This loop uses no credit and ends only with an answer or when the owner stops the
        // action. An answer of any kind, a NAK included, leads on to the counter.
        if (AWhat == kEvTimer) {
            SetTimerTo(kRtcStageDelayMs, stErase); // the erase is repeated until the probe answers
        } else {
            DoActionMessage(ok);
            SetTimerTo(kRtcStageDelayMs, stRecCounter);
        }
        break;
    case stRecCounter:
        Msg(QStringLiteral("Aufzeichnungszaehler setzen "), QStringLiteral("Setting recording counter "));
        // The counter must be set before the probe is programmed, as the programming raises it by
        // one again.
        MakeRecCounterPBB(*SPkt, fRecCount);
        SendTo(kRtcCounterTimeoutMs, stRecCounterAck);
        break;
    case stRecCounterAck:
        if (!ack)
            return Fail(stRecCounter), Action;
        DoActionMessage(ok);
        SetTimerTo(kPBBStepDelayMs, stProgram);
        break;
    case stProgram: {
        DoActionMessage(ok);
        Msg(QStringLiteral("Sonde neu programmieren "), QStringLiteral("Reprogramming probe "));
        // The clock is read when the request is built, so a repeat after a time-out carries the
        // present time and not that of the first attempt.
        const uint32_t now = PcDevTime(t.WRITE.iOptions & kRecOptUTC);
        MakeRecProgramPBB(*SPkt, User, now, t.WRITE.sName, static_cast<uint16_t>(t.WRITE.MASK[0] & 0xFFFF),
                          static_cast<uint16_t>(t.WRITE.iOptions));
        SendTo(kProgramTimeoutMs, stProgramAck);
        break;
    }
    case stProgramAck:
        if (!ack)
            return Fail(stProgram), Action;
        SetTimerTo(kPBBStepDelayMs, stCtrlEntry);
        break;
    case stCtrlEntry: {
        TCtrl &e = t.WRITE.CTRL[0];
        const bool utc = t.WRITE.iOptions & kRecOptUTC;
        // Time.iActual is still the time from the status reply, so the seconds spent on erasing
        // and programming count as part of the difference.
        fTimeDiff = static_cast<int32_t>(static_cast<int64_t>(PcDevTime(utc)) - t.Time.iActual);
        // DELTA must be positive because it is the divisor below; an entry without an interval
        // keeps its next time unchanged.
        if (fTimeDiff >= 1 && e.DELTA > 0) {
            // the next due time of the program that is not earlier than now;
            // whole intervals at once, then checked against a fresh clock
            for (uint32_t pc = PcDevTime(utc); t.Time.iNext < pc; pc = PcDevTime(utc))
                t.Time.iNext += ((pc - t.Time.iNext + e.DELTA - 1) / e.DELTA) * e.DELTA;
        }
        // Stored in the target's entry, so a repeat of this step starts from the time already
        // moved forward.
        e.Start = t.Time.iNext;
        // The entry goes out in the form of its kind; a recording without an
        // interval or table entry gets none.
        if (t.WRITE.iNumOfCtrl == 0 || !BuildCtrlEntry(*SPkt, t, e, User)) {
            // The user of this recording loses nothing: without a usable entry the run goes on
            // with the location.
            SetTimerTo(kPBBStepDelayMs, stRecInfo);
            break;
        }
        SendTo(kRtcCtrlTimeoutMs, stCtrlEntryAck);
        break;
    }
    case stCtrlEntryAck:
        if (!ack)
            return Fail(stCtrlEntry), Action;
        SetTimerTo(kPBBStepDelayMs, stRecInfo);
        break;
    // The location, density, angle and names go back as they were read, in their raw numbers and
    // units, so no rounding is added.
    case stRecInfo: {
        const TInfo &i = t.WRITE.INFO;
        MakeRecInfoWritePBB(*SPkt, t.WRITE.iUser, i.iGOKUnit, i.sMPName, i.sTSName, static_cast<uint16_t>(i.iAngle),
                            static_cast<uint32_t>(i.iMediaDensity), i.iROK, i.iGOK, i.iROKUnit);
        SendTo(kProgramTimeoutMs, stRecInfoAck);
        break;
    }
    case stRecInfoAck:
        if (!ack)
            return Fail(stRecInfo), Action;
        SetTimerTo(kPBBStepDelayMs, stRecStart);
        break;
    case stRecStart:
        DoActionMessage(ok);
        Msg(QStringLiteral("Aufzeichnung starten "), QStringLiteral("Starting recording "));
        MakeRecStartPBB(*SPkt, User, 0);
        SendTo(kRecStartTimeoutMs, stRecStartAck);
        break;
    case stRecStartAck:
        if (!ack)
            return Fail(stRecStart), Action;
        // The recording runs from here on; what follows restores the settings of the sensors, and
        // a failure there repeats only the step concerned.
        SetTimerTo(kPBBStepDelayMs, stSensorSettings);
        break;
    case stSensorSettings:
        DoActionMessage(ok);
        Msg(QStringLiteral("Sensoreinstellungen speichern "), QStringLiteral("Saving sensor settings "));
        SetTimerTo(kPBBStepDelayMs, stAliasFirst);
        break;
    case stAliasFirst:
        Count = 0;
        fIsFirst = true;
        // Without sensors the alias loop is skipped, since its first step uses slot Count at once.
        SetTimerTo(kPBBStepDelayMs, t.iNumOfSen > 0 ? stAlias : stDatum);
        break;
    // Written for each sensor without looking at bIsChanged, unlike in TKVWriteSenOptPBB, because
    // the erase has removed settings that nobody changed.
    case stAlias: {
        const TSensor &s = *t.SEN[Count];
        const TOutputSet &o = s.WRITE.OUTPUT;
        MakeAliasWritePBB(*SPkt, fIsFirst, o.bIsAbstich, s.WRITE.ALIAS.sAlias, o.iPrec, o.iLen, o.iUnitID,
                          static_cast<uint8_t>(Count), User);
        SendTo(kSenOptTimeoutMs, stAliasAck);
        break;
    }
    case stAliasAck:
        if (ack) {
            t.SEN[Count]->WRITE.ALIAS.bIsChanged = false;
            fIsFirst = false;
        } else if (AWhat != kEvNak) {
            return Fail(stAlias), Action; // retry this write: the probe is already erased
        }
        SetTimerTo(kPBBStepDelayMs, stAliasNext);
        break;
    case stAliasNext:
        ++Count;
        SetTimerTo(kPBBStepDelayMs, Count < t.iNumOfSen ? stAlias : stDatum);
        break;
    // Restores the datum at the present reading without shifting the displayed level. The new
    // second parameter is the present reading, and the first is chosen so that the sum of both
    // stays the same. In base units, old parameters 5 and 2 with a reading of 3 become 4 and 3;
    // both pairs add up to 7.
    case stDatum: {
        DoActionMessage(ok);
        Msg(QStringLiteral("Abstich einstellen "), QStringLiteral("Setting datum "));
        // A negative index means that the target has no pressure sensor.
        const int p = t.GetPrsSensor();
        if (p < 0) {
            // no pressure sensor, no datum to restore
            SetTimerTo(kPBBStepDelayMs, stDatumDone);
            break;
        }
        TSensor &s = *t.SEN[p];
        // Read once and used for both parameters; two different readings would break the constant
        // sum.
        const double base = CurrentBaseValue(s);
        const int32_t two = Trunc32(ValFromBaseUnit(kUnitPa, base));
        const int32_t one =
            Trunc32(ValFromBaseUnit(kUnitMm, s.READ.PARAM.dParamONEbase + s.READ.PARAM.dParamTWObase - base));
        MakeCalcWritePBB(*SPkt, true, User, two, one, kUnitPa, kUnitMm, static_cast<uint8_t>(p));
        SendTo(kSenOptTimeoutMs, stDatumReply);
        break;
    }
    case stDatumReply:
        // Only silence repeats this step; a NAK is passed over and the alarms follow.
        if (AWhat == kEvTimer)
            return Fail(stDatum), Action;
        SetTimerTo(kPBBStepDelayMs, stDatumDone);
        break;
    case stDatumDone:
        DoActionMessage(ok);
        // Sensor 0 has its own step range, so the loop over the others begins at index 1.
        fAlarmIndex = 1;
        SetTimerTo(kPBBStepDelayMs, stAlarm1Write);
        break;
    case stAlarm1Write:
    case stAlarm1WriteAck:
    case stAlarm1OnOff:
    // With three sensors the first range handles sensor 0, the second range sensors 1 and 2, and
    // stAlarm2 then finds 3 not below 3 and goes to stDone.
    case stAlarm1OnOffAck: AlarmSteps(AWhat, stAlarm1Write, 0, stAlarm2); break;
    // The erase took every sensor's alarm with it: each one that had an
    // alarm gets it back, not only the first two.
    case stAlarm2: SetTimerTo(kPBBStepDelayMs, fAlarmIndex < t.iNumOfSen ? stAlarm2Write : stDone); break;
    case stAlarm2Write:
    case stAlarm2WriteAck:
    case stAlarm2OnOff:
    case stAlarm2OnOffAck: AlarmSteps(AWhat, stAlarm2Write, fAlarmIndex, stAlarmNextSensor); break;
    case stAlarmNextSensor:
        // Only here does the index move on, after the four steps of the sensor are done, so
        // repeats within them stay with the same sensor.
        ++fAlarmIndex;
        SetTimerTo(kPBBStepDelayMs, stAlarm2);
        break;
    case stDone:
        DoActionMessage(QStringLiteral("*****\r\n"));
        Msg(QStringLiteral("RTC Anpassung erfolgreich abgeschlossen"),
            QStringLiteral("RTC adjustment completed successfully"));
        TerminateOK(0);
        break;
    default: break;
    }
    return Action;
}

// ============================================================================
// Small actions
// ============================================================================

int TKVDelayPBB::ExeHandler(uint8_t AWhat) {
    TKVAction::ExeHandler(AWhat);
    if (!Enabled)
        return Action;
    // The start event arms the wait; the next event of any kind, not just the timer, ends it with
    // OK. Started directly at stWaited, the action ends at once.
    if (AWhat == kEvStart && Action != stWaited) {
        SetTimerTo(DelayTime, stWaited);
    } else if (Action == stWaited) {
        TerminateOK(0);
    }
    return Action;
}

int TKVWakeUpPBB::ExeHandler(uint8_t AWhat) {
    TKVAction::ExeHandler(AWhat);
    if (!Enabled)
        return Action;
    // Needs neither a target nor a send packet: it only writes the burst and reports OK at the
    // first event after it.
    if (Action == stStart)
        WakeUpTo(DelayTime, stAwake);
    else if (Action == stAwake)
        TerminateOK(0);
    return Action;
}

int TKVCmdPBB::ExeHandler(uint8_t AWhat) {
    TKVAction::ExeHandler(AWhat);
    // The owner must have built the request in SPkt before the start. The wake-up does not touch
    // that packet, so a restart sends the same request again.
    if (!Enabled || !SPkt)
        return Action;
    switch (Action) {
    case stStart:
        ActiveActionName = Name;
        WakeUpTo(kWakeUpDelayMs, stSend);
        break;
    case stSend:
        if (AWhat != kEvTimer) {
            Reset(stStart, -1); // a reply during the wake-up
            break;
        }
        SendTo(DelayTime, stAnswer);
        break;
    case stAnswer:
        // A NAK counts as success only for the commands that PBB::IsAnyAnswerCommand accepts; for
        // others it costs an attempt, like a time-out. The failed command is handed to Reset,
        // which keeps it in LastFailedCmd.
        if (AWhat == kEvPacket || AWhat == kEvAck || (AWhat == kEvNak && PBB::IsAnyAnswerCommand(SPkt->GetCommand())))
            TerminateOK(0);
        else
            Reset(stStart, SPkt->GetCommand());
        break;
    default: break;
    }
    return Action;
}

// Gives code outside this unit the same handling of a location reply as the query has, including
// the change of MediumDensity.
bool ApplyRecInfoPBB(TKVTarget &ATarget, const TKVPktIN &APkt) { return ApplyLocation(ATarget, APkt); }

// Returns false, with the target unchanged, for an index without a sensor or for a reply that
// cannot be unpacked.
bool ApplyCalcPBB(TKVTarget &ATarget, int ASensor, const TKVPktIN &APkt) {
    TPBBCalc c;
    if (!SenOK(&ATarget, ASensor) || !GetCalcPBB(APkt, c))
        return false;
    ApplyCalc(*ATarget.SEN[size_t(ASensor)], c);
    return true;
}

void ApplyIdentifyPBB(TKVTarget &ATarget, const TPBBIdentify &AId) {
    ATarget.MAIN.iTypeID = AId.TypeID;
    ATarget.MAIN.iSerialID = AId.SerialID;
    ATarget.MAIN.iBusID = AId.BusID;
    // The additional type is optional in the reply; if it is absent the old value stays, which is
    // the one left by Clear when the query runs this.
    if (AId.HasTypeIDAdd)
        ATarget.MAIN.iTypeIDAdd = AId.TypeIDAdd;
}

// Overwrites the serial number and type from the identify reply with those of the info reply, so
// this must run second. The version set here decides later how sensors and alarms are read.
void ApplyInfoPBB(TKVTarget &ATarget, const TPBBInfo &AInfo) {
    TKVTarget &t = ATarget;
    t.MAIN.iSerialID = AInfo.SerialID;
    t.MAIN.iTypeID = AInfo.TypeID;
    t.MAIN.iMaxOfSen = AInfo.MaxOfSen;
    t.MAIN.iVersion = AInfo.Version;
    t.MAIN.iDate = AInfo.Date;
    t.MAIN.iHW_OPT_1 = AInfo.HwOpt1;
    t.MAIN.iHW_OPT_2 = AInfo.HwOpt2;
    t.MAIN.iMemSize = AInfo.MemSize;
    t.MAIN.iSectorSize = AInfo.SectorSize;
}

// The device time stored here is what the clock action compares with the PC, and RecCount is the
// counter it restores after the erase.
void ApplyStatusPBB(TKVTarget &ATarget, const TPBBStatus &AStatus) {
    TKVTarget &t = ATarget;
    t.STATUS.iRecStatus = AStatus.RecStatus;
    t.STATUS.iErrStatus = AStatus.ErrStatus;
    t.STATUS.iFlags = AStatus.Flags;
    t.STATUS.iSenStatus = AStatus.SenStatus;
    t.Time.iActual = AStatus.DevTime;
    t.STATUS.iBatteryVolt = AStatus.BatteryVolt;
    t.STATUS.iBattery = AStatus.Battery;
    t.READ.iRecCount = AStatus.RecCount;
    t.READ.iAccCount = AStatus.AccCount;
}

// MAIN must be filled first, because the device type and version decide how the sensors are
// inserted: a Plexa below version 2012 is marked, 2012 itself is not. The low three bits of
// SenOptions are passed separately as well as in the whole byte; 0x2B gives 3.
void InsertSensorsPBB(TKVTarget &ATarget, const std::vector<TPBBSensorRec> &AList) {
    const bool plexaV1100 = ATarget.IsPlexa() && ATarget.MAIN.iVersion < kPlexaV1100Below;
    for (const TPBBSensorRec &r : AList)
        ATarget.InsertSenPrb(r.TypeID, r.SensorID, r.UnitID, r.SenOptions & 0x07, r.SerialID, r.SenOptions,
                             r.ValOptions, r.BaseCalDate, r.UserCalDate, r.Digits, r.RangeMin, r.RangeMax, plexaV1100);
}
