/*
 * Maps the job codes of the probe queue to the events of the dispatcher object. Two tables pair a
 * code with a pointer to an event member, one for events with two job arguments and one for the
 * alarm switch events that take a third. Execute leaves the queue handling to ExecuteNextJob,
 * which asks ParamHandlerOf first and HandlerOf second, and adds only the trace of a refused job.
 */
#include "device/KVExecPBB.h"

namespace {
// Trace level of a refused job: shown at the lowest trace level.
constexpr int kTraceLevelRefused = 1;

using namespace ProbeJobs;

// The entries are member pointers, so the lookup yields the event of the object at hand and finds
// a handler assigned later too.
const TJobHandler<TKVExecPBB, TKVExecPBB::TOnExecute> kHandlers[] = {
    {kJobQuery, &TKVExecPBB::OnQuery},
    {kJobValue, &TKVExecPBB::OnValue},
    {kJobRecord, &TKVExecPBB::OnRecord},
    {kJobControl, &TKVExecPBB::OnControl},
    {kJobControlClear, &TKVExecPBB::OnControlClear},
    {kJobDelay, &TKVExecPBB::OnDelay},
    {kJobRead, &TKVExecPBB::OnRead},
    {kJobReadAuto, &TKVExecPBB::OnReadAuto},
    {kJobCalcWrite, &TKVExecPBB::OnCalcWrite},
    {kJobCalcRead, &TKVExecPBB::OnCalcRead},
    {kJobViewWrite, &TKVExecPBB::OnViewWrite},
    {kJobViewRead, &TKVExecPBB::OnViewRead},
    {kJobWriteSenOpt, &TKVExecPBB::OnWriteSenOpt},
    {kJobReadSenOpt, &TKVExecPBB::OnReadSenOpt},
    {kJobWriteMPandTS, &TKVExecPBB::OnWriteMPandTS},
    {kJobReadMPandTS, &TKVExecPBB::OnReadMPandTS},
    {kJobRecErase, &TKVExecPBB::OnRecErase},
    {kJobRecSuspend, &TKVExecPBB::OnRecSuspend},
    {kJobRecStart, &TKVExecPBB::OnRecStart},
    {kJobRecInfoWrite, &TKVExecPBB::OnRecInfoWrite},
    {kJobRecInfoRead, &TKVExecPBB::OnRecInfoRead},
    {kJobAlarmWrite, &TKVExecPBB::OnAlarmWrite},
    {kJobAlarmRead, &TKVExecPBB::OnAlarmRead},
    {kJobAlarmPreset, &TKVExecPBB::OnAlarmPreset},
    {kJobRemote, &TKVExecPBB::OnRemote},
    {kJobUserText, &TKVExecPBB::OnUserText},
    {kJobUserCPoint, &TKVExecPBB::OnUserCPoint},
    {kJobWakeUp, &TKVExecPBB::OnWakeUp},
    {kJobRtc, &TKVExecPBB::OnRtc},
    {kJobTool0, &TKVExecPBB::OnTool0},
    {kJobTool1, &TKVExecPBB::OnTool1},
    {kJobTool2, &TKVExecPBB::OnTool2},
    {kJobTool3, &TKVExecPBB::OnTool3},
    {kJobTool4, &TKVExecPBB::OnTool4},
    {kJobTool5, &TKVExecPBB::OnTool5},
    {kJobTool6, &TKVExecPBB::OnTool6},
    {kJobTool7, &TKVExecPBB::OnTool7},
};
const TJobHandler<TKVExecPBB, TKVExecPBB::TOnExecuteParam> kParamHandlers[] = {
    {kJobAlarmOn, &TKVExecPBB::OnAlarmOn},
    {kJobAlarmOff, &TKVExecPBB::OnAlarmOff},
    {kJobAlarmReset, &TKVExecPBB::OnAlarmReset},
};
} // namespace

// A non-null result only means that the code is listed; the event behind it may still be
// unassigned, so ExecuteNextJob tests both.
TKVExecPBB::TOnExecute *TKVExecPBB::HandlerOf(int32_t code) { return FindJobHandler(*this, kHandlers, code); }

TKVExecPBB::TOnExecuteParam *TKVExecPBB::ParamHandlerOf(int32_t code) {
    return FindJobHandler(*this, kParamHandlers, code);
}

void TKVExecPBB::Execute() {
    // Called after the queue was released, so the next Execute can take the following job.
    ExecuteNextJob(*this, [this](int32_t what) {
        if (Trace)
            Trace->TraceIt(kTraceLevelRefused, svWARNING, QStringLiteral("Job %1 refused: no handler").arg(what));
    });
}
