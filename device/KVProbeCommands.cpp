/*
 * Turns a confirmed or declined command into an ordered job list and works out the numbers those
 * jobs and the pending sensor sets carry. CommandJobs is a fixed table, and DeclineJobs borrows
 * entries from it. Metre and base-unit values pass through RoundTo32, while the present pressure
 * is truncated instead. The functions keep no state between calls: results go back as return
 * values or into the sensor data and target handed in.
 */
#include "device/KVProbeCommands.h"

#include "base/KVValue.h"
#include "device/KVActionPBB.h"
#include "device/KVPkt.h"
#include "device/KVSensor.h"
#include "device/KVTarget.h"

#include <algorithm>
#include <cmath>
#include <limits>

namespace ProbeJobs {

namespace {

// Rounds in the current floating-point mode, by default with halves to even, so 2.5 gives 2 and
// 3.5 gives 4.
int32_t RoundTo32(double aValue) {
    const double r = std::nearbyint(aValue);
    // NaN must be caught here because the clamp below would let it through, and converting it to
    // an integer is undefined.
    if (!std::isfinite(r))
        return 0;
    // Clamping comes before the cast, since a double outside the 32-bit range has no defined
    // conversion; 3e9 becomes 2147483647.
    return int32_t(
        std::clamp(r, double(std::numeric_limits<int32_t>::min()), double(std::numeric_limits<int32_t>::max())));
}

} // namespace

// The braces fill What, StartAt, Delay and Param1 by position. The datum and the pressure sensor's
// index therefore travel in Delay, whereas the alarm jobs put their sensor index in Param1.
std::vector<TJob> CommandJobs(TCommand aCommand, const TCommandArgs &a) {
    const TJob wake{kJobWakeUp};
    switch (aCommand) {
    case TCommand::RecWrite: return {wake, wake, wake, {kJobRecord}, {kJobQuery}};
    case TCommand::RecControl: return {wake, wake, {kJobControl}, {kJobValue}};
    case TCommand::RecControlNew: return {{kJobControl}, {kJobQuery}};
    case TCommand::RecControlErase: return {wake, {kJobControlClear}};
    case TCommand::RecPause: return {wake, wake, {kJobRecSuspend}};
    case TCommand::RecStart: return {wake, wake, {kJobRecStart, a.StartAt}, {kJobValue}};
    case TCommand::RecErase: return {wake, {kJobRecErase}, wake, wake, {kJobQuery}};
    case TCommand::RecRead: return {{kJobRead}};
    case TCommand::RecRTC: return {{kJobRtc}, {kJobQuery}};
    case TCommand::WriteTxt: return {wake, wake, {kJobUserText}, {kJobValue}};
    case TCommand::SetLocation: return {wake, wake, {kJobRecInfoWrite}, {kJobRecInfoRead}};
    case TCommand::SetModeTOC:
        // The value read before job 10 gives it the present pressure; the
        // datum goes to the probe in whole millimetres.
        return {wake,
                wake,
                {kJobValue},
                {kJobCalcWrite, 0, DatumMetresToMM(a.DatumMetres)},
                {kJobCalcRead, 0, a.PrsSensor}};
    case TCommand::SetModeREL:
    case TCommand::OptionsSen:
    case TCommand::ModeSenGlobal: return {wake, wake, {kJobWriteSenOpt}, {kJobReadSenOpt}};
    case TCommand::SensorOptions: return {{kJobWriteSenOpt}, {kJobReadSenOpt}};
    case TCommand::SetModeRELCancel: return {wake, wake, {kJobValue}};
    case TCommand::SetAlarm: return {wake, wake, {kJobAlarmWrite}, {kJobAlarmRead}, {kJobValue}};
    case TCommand::AlarmOnOff:
        // AlarmEnabled is the state before the command, so the job is the opposite: true queues
        // kJobAlarmOff, false kJobAlarmOn.
        return {wake,
                wake,
                {a.AlarmEnabled ? kJobAlarmOff : kJobAlarmOn, 0, 0, a.SensorIndex},
                {kJobAlarmRead},
                {kJobValue}};
    case TCommand::EraseAlarm: return {wake, wake, {kJobAlarmReset, 0, 0, a.SensorIndex}, {kJobAlarmRead}, {kJobValue}};
    case TCommand::SetAlarmPortOptions: return {wake, wake, {kJobAlarmPreset}, {kJobAlarmRead}, {kJobValue}};
    case TCommand::Refresh: return {{kJobValue}};
    case TCommand::ResumePoll: return {wake, {kJobValue}};
    }
    // Reached only with a value that is no listed command. As the switch has no default label, a
    // compiler can warn when a new enumerator lacks its sequence.
    return {};
}

std::vector<TJob> DeclineJobs(TCommand aCommand, bool aPollsContinuously) {
    // Tested first, so in a continuously polling window a declined normalisation also gets the one
    // wake-up and value read of ResumePoll, not the two wake-ups of SetModeRELCancel.
    if (aPollsContinuously)
        return CommandJobs(TCommand::ResumePoll);
    if (aCommand == TCommand::SetModeREL)
        return CommandJobs(TCommand::SetModeRELCancel);
    return {};
}

bool AutoReadStarts(const TAutoReadInput &in) {
    if (in.RecStatus < 4)
        return false;
    // This branch ignores AutoRead, FirstContact and the last records, but not the status test
    // above.
    if (in.BatteryEmpty && in.ReadOnEmptyBattery)
        return true;
    // With main data ready and MainLast 500, a DeviceLast of 500 starts nothing and 501 starts a
    // read.
    return in.AutoRead && in.FirstContact && (in.Flags & 0x01) && (!in.MainDataReady || in.DeviceLast > in.MainLast);
}

int32_t DatumMetresToMM(double aMetres) {
    return RoundTo32(ValFromBaseUnit(kUnitMillimetre, ValToBaseUnit(kUnitMetres, aMetres)));
}

int32_t RoundedBaseValue(uint8_t aUnitID, double aValue) { return RoundTo32(ValToBaseUnit(aUnitID, aValue)); }

void SetAnalogDatum(TSensorData &aWrite, double aMetres) {
    aWrite.CALC.iParam[0] = DatumMetresToMM(aMetres);
    aWrite.CALC.iUnitID[0] = kUnitMillimetre;
    // Clears the second parameter and its unit so that nothing from an earlier pending set goes
    // out with the datum.
    aWrite.CALC.iUnitID[1] = 0;
    aWrite.CALC.iParam[1] = 0;
}

void SetNormalisationZero(const TSensor &aSensor, TSensorData &aWrite, double aValue) {
    if (aSensor.IsAI()) {
        aWrite.CALC.iParam[0] = RoundedBaseValue(kUnitScale1000, aValue);
        aWrite.CALC.iUnitID[0] = kUnitScale1000;
    } else {
        // The entered value is in the output unit; it is stored in that unit's base with the base
        // unit's id, so number and id belong together.
        const uint8_t out = aSensor.READ.OUTPUT.iUnitID;
        aWrite.CALC.iParam[0] = RoundTo32(aSensor.SensorValToBaseVal(out, aValue));
        aWrite.CALC.iUnitID[0] = uint8_t(BaseUnitIDOf(out));
    }
    aWrite.CALC.iUnitID[1] = 0;
    aWrite.CALC.iParam[1] = 0;
}

void SetPressureDatum(TSensorData &aWrite, double aMetres) {
    const int32_t mm = DatumMetresToMM(aMetres);
    aWrite.CALC.iParam[0] = mm;
    aWrite.CALC.iUnitID[0] = kUnitMillimetre;
    // Derived from the rounded millimetres, not from aMetres, so both forms agree: 2.0104 m gives
    // 2010 mm here too.
    aWrite.PARAM.dParamONEbase = ValToBaseUnit(kUnitMillimetre, mm);
    // The second parameter is kept, unlike in SetAnalogDatum; only its base-unit form is
    // recomputed from the pending set.
    aWrite.PARAM.dParamTWObase = ValToBaseUnit(aWrite.CALC.iUnitID[1], aWrite.CALC.iParam[1]);
}

bool HasPresentPressure(const TKVTarget &aTarget, int aIndex) {
    const TSensor *s = aTarget.Sen(aIndex);
    return s && s->iValueDig < kNoValueDigits;
}

// A result of 0 can also be a real 0 Pa; HasPresentPressure tells the two apart.
int32_t PresentPressurePa(TKVTarget &aTarget, int aIndex) {
    TSensor *s = aTarget.Sen(aIndex);
    if (!s || s->iValueDig >= kNoValueDigits)
        return 0;
    const double pa = ConvertUnit(s->iSensorUnitID, kUnitPascal, s->DigitValToSensorVal(s->iValueDig));
    if (!std::isfinite(pa))
        return 0;
    // Truncation goes toward zero: 101324.9 gives 101324 and -0.9 gives 0.
    return int32_t(std::clamp(std::trunc(pa), double(std::numeric_limits<int32_t>::min()),
                              double(std::numeric_limits<int32_t>::max())));
}

bool TakeLocationAnswer(TKVTarget &aTarget, const TKVPktIN &aPkt) {
    if (!ApplyRecInfoPBB(aTarget, aPkt))
        return false;
    // A reference, so the angle correction lands in READ.INFO itself and the copy into WRITE.INFO
    // below already carries it. kMaxAngle itself is still accepted.
    TInfo &r = aTarget.READ.INFO;
    if (r.iAngle > kMaxAngle || r.iAngle < 0) {
        r.iAngle = 0;
        r.dAngle = 0;
        aTarget.AssignAngle(0);
    }
    // The device file written next takes its heights from the pending set.
    aTarget.WRITE.INFO = r;
    return true;
}

} // namespace ProbeJobs
