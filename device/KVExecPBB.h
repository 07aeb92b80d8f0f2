#pragma once
// Job dispatcher of the probe programs: takes the next job from the queue
// and raises the event of its job code.

#include "base/KVTrace.h"
#include "device/KVExec.h"

#include <QString>

#include <cstdint>
#include <functional>

namespace ProbeJobs {

// Job codes of the probe queue; each raises the event of its name.
enum TJobCode : int32_t {
    kJobQuery = 1,
    kJobValue = 2,
    kJobRecord = 3,
    kJobControl = 4,
    kJobControlClear = 5,
    kJobDelay = 6,
    kJobRead = 7,
    kJobReadAuto = 8,
    kJobCalcWrite = 10,
    kJobCalcRead = 11,
    kJobViewWrite = 12,
    kJobViewRead = 13,
    kJobWriteSenOpt = 14,
    kJobReadSenOpt = 15,
    kJobWriteMPandTS = 16,
    kJobReadMPandTS = 17,
    kJobRecErase = 20,
    kJobRecSuspend = 21,
    kJobRecStart = 22,
    kJobRecInfoWrite = 23,
    kJobRecInfoRead = 24,
    kJobAlarmWrite = 25,
    kJobAlarmRead = 26,
    kJobAlarmOn = 27,
    kJobAlarmOff = 28,
    kJobAlarmReset = 29,
    kJobAlarmPreset = 30,
    kJobRemote = 38,
    kJobUserText = 40,
    kJobUserCPoint = 41,
    kJobWakeUp = 42,
    kJobRtc = 43,
    kJobTool0 = 50,
    kJobTool1 = 51,
    kJobTool2 = 52,
    kJobTool3 = 53,
    kJobTool4 = 54,
    kJobTool5 = 55,
    kJobTool6 = 56,
    kJobTool7 = 57,
};

} // namespace ProbeJobs

class TKVExecPBB : public TKVExec {
public:
    using TOnExecute = std::function<void(TKVExecPBB *Sender, int32_t AStartAt, int32_t ADelay)>;
    using TOnExecuteParam = std::function<void(TKVExecPBB *Sender, int32_t AStartAt, int32_t ADelay, int32_t AParam)>;

    TOnExecute OnQuery, OnValue, OnRecord, OnControl, OnControlClear, OnDelay, OnRead, OnReadAuto;
    TOnExecute OnUserText, OnUserCPoint, OnCalcWrite, OnCalcRead, OnViewWrite, OnViewRead;
    TOnExecute OnWriteSenOpt, OnReadSenOpt, OnWriteMPandTS, OnReadMPandTS;
    TOnExecute OnRecErase, OnRecSuspend, OnRecStart, OnRecInfoWrite, OnRecInfoRead;
    TOnExecute OnAlarmWrite, OnAlarmRead;
    TOnExecuteParam OnAlarmOn, OnAlarmOff, OnAlarmReset;
    TOnExecute OnAlarmPreset, OnRemote, OnWakeUp, OnRtc;
    TOnExecute OnTool0, OnTool1, OnTool2, OnTool3, OnTool4, OnTool5, OnTool6, OnTool7;
    TKVTrace *Trace = nullptr; // the owner's trace, for refused jobs; not owned

    // Called by the program's queue timer.
    void Execute();

    // The handler of a job code, or nullptr for codes without an event.
    TOnExecute *HandlerOf(int32_t code);
    TOnExecuteParam *ParamHandlerOf(int32_t code);
};
