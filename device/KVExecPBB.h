#pragma once
// Job dispatcher of the probe programs: takes the next job from the queue
// and raises the event of its job code.

#include "base/KVTrace.h"
#include "device/KVExec.h"

#include <QString>

#include <cstdint>
#include <functional>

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
