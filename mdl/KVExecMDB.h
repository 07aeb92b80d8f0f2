#pragma once
// Job dispatcher of the multi-data-logger program: takes the next job from
// the queue and raises the event of its job code.

#include "base/KVTrace.h"
#include "device/KVExec.h"

#include <cstdint>
#include <functional>

class TKVExecMDB : public TKVExec {
public:
    using TOnExecute = std::function<void(TKVExecMDB *Sender, int32_t AStartAt, int32_t ADelay)>;
    using TOnExecuteParam = std::function<void(TKVExecMDB *Sender, int32_t AStartAt, int32_t ADelay, int32_t AParam)>;

    TOnExecute OnQuery, OnValue, OnRecord, OnControl, OnControlClear, OnDelay, OnRead, OnReadAuto;
    TOnExecute OnCalcWrite, OnCalcRead, OnViewWrite, OnViewRead, OnModemWrite, OnReport, OnClear, OnDiag;
    TOnExecute OnSenOptionAIRead, OnSenOptionAIWrite, OnSenOptionDIRead, OnSenOptionDIWrite;
    TOnExecute OnSenOptionPBi8144Read, OnSenOptionPBi8144Write, OnSenOptionPBSerRead, OnSenOptionPBSerWrite;
    TOnExecute OnSenOptionParPBi8144Write, OnSenOptionParPBSerWrite;
    TOnExecute OnPrbOptionWritePBi8144, OnPrbOptionReadPBI8144, OnPrbOptionWritePPSer, OnPrbOptionReadPBSer;
    TOnExecute OnUserText, OnFileRead, OnFileReadMdlLog, OnFileErase, OnFileReadRecordXml, OnDirFileRead,
        OnFileWrite;
    TOnExecute OnService, OnEndService, OnTool3, OnTool4, OnTool5, OnTool6, OnTool7, OnStatus;
    TOnExecute OnDesktopRead, OnDesktopWrite, OnDesktopColorRead, OnDesktopColorWrite, OnGraphicRead,
        OnGraphicWrite, OnDesktopMainRead, OnDesktopMainWrite;
    TOnExecute OnRecErase, OnRecSuspend, OnRecStart;
    TOnExecute OnAlarmWrite, OnAlarmRead;
    TOnExecuteParam OnAlarmOn, OnAlarmOff, OnAlarmReset;
    TOnExecute OnAlarmPreset, OnRemote;
    TKVTrace *Trace = nullptr; // the owner's trace, for released jobs; not owned

    // Called by the program's queue timer.
    void Execute();

    // The handler of a job code, or nullptr for codes without an event.
    TOnExecute *HandlerOf(int32_t code);
    TOnExecuteParam *ParamHandlerOf(int32_t code);
};
