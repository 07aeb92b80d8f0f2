/*
 * Declares the numeric job codes and the dispatcher class, which has one event member for each
 * code. The events are filled with callables from outside; Execute then takes a queued job, and
 * its code selects the event. Three alarm events carry an extra parameter and are looked up by
 * ParamHandlerOf, the others by HandlerOf.
 */
#pragma once
// Job dispatcher of the multi-data-logger program: takes the next job from
// the queue and raises the event of its job code.

#include "base/KVTrace.h"
#include "device/KVExec.h"

#include <cstdint>
#include <functional>

namespace LoggerJobs {

// Job codes of the logger queue; each raises the event of its name.
enum TJobCode : int32_t {
    kJobQuery = 1,
    kJobValue = 2,
    kJobRecord = 3,
    kJobControl = 4,
    kJobControlClear = 5,
    kJobDelay = 6,
    kJobRead = 7,
    kJobReadAuto = 8,
    // The values are written out because they have gaps: 9 is not assigned, so a job queued with
    // it has no event.
    kJobCalcWrite = 10,
    kJobCalcRead = 11,
    kJobViewWrite = 12,
    kJobViewRead = 13,
    kJobModemWrite = 14,
    kJobReport = 15,
    kJobClear = 16,
    kJobDiag = 17,
    kJobSenOptionAIRead = 20,
    kJobSenOptionAIWrite = 21,
    kJobSenOptionDIRead = 22,
    kJobSenOptionDIWrite = 23,
    kJobSenOptionPBi8144Read = 24,
    kJobSenOptionPBi8144Write = 25,
    kJobSenOptionPBSerRead = 26,
    kJobSenOptionPBSerWrite = 27,
    kJobSenOptionParPBi8144Write = 28,
    kJobSenOptionParPBSerWrite = 29,
    kJobPrbOptionWritePBi8144 = 30,
    kJobPrbOptionReadPBI8144 = 31,
    kJobPrbOptionWritePPSer = 32,
    kJobPrbOptionReadPBSer = 33,
    kJobUserText = 40,
    kJobFileRead = 41,
    kJobFileReadMdlLog = 42,
    kJobFileErase = 43,
    kJobFileReadRecordXml = 44,
    kJobDirFileRead = 45,
    kJobFileWrite = 46,
    kJobService = 50,
    kJobEndService = 51,
    // From here to kJobTool7 the code is 50 plus the number in the name, so 3 gives 53; 52 is not
    // assigned.
    kJobTool3 = 53,
    kJobTool4 = 54,
    kJobTool5 = 55,
    kJobTool6 = 56,
    kJobTool7 = 57,
    kJobStatus = 58,
    kJobDesktopRead = 60,
    kJobDesktopWrite = 61,
    kJobDesktopColorRead = 62,
    kJobDesktopColorWrite = 63,
    kJobGraphicRead = 64,
    kJobGraphicWrite = 65,
    kJobDesktopMainRead = 66,
    kJobDesktopMainWrite = 67,
    kJobRecErase = 70,
    kJobRecSuspend = 71,
    kJobRecStart = 72,
    kJobAlarmWrite = 80,
    kJobAlarmRead = 81,
    // Codes 82 to 84 raise events that also receive AParam; the neighbours 80, 81, 85 and 86 use
    // the plain signature.
    kJobAlarmOn = 82,
    kJobAlarmOff = 83,
    kJobAlarmReset = 84,
    kJobAlarmPreset = 85,
    kJobRemote = 86,
};

} // namespace LoggerJobs

// Adds the logger's events to TKVExec. They are public data members because the handler tables
// address them by member pointer; a change of an event's signature means moving its row to the
// table of that type.
class TKVExecMDB : public TKVExec {
public:
    using TOnExecute = std::function<void(TKVExecMDB *Sender, int32_t AStartAt, int32_t ADelay)>;
    using TOnExecuteParam = std::function<void(TKVExecMDB *Sender, int32_t AStartAt, int32_t ADelay, int32_t AParam)>;

    // Each event starts empty, and calling an empty std::function throws std::bad_function_call,
    // so code that calls one through HandlerOf must test the function as well as the pointer.
    TOnExecute OnQuery, OnValue, OnRecord, OnControl, OnControlClear, OnDelay, OnRead, OnReadAuto;
    TOnExecute OnCalcWrite, OnCalcRead, OnViewWrite, OnViewRead, OnModemWrite, OnReport, OnClear, OnDiag;
    TOnExecute OnSenOptionAIRead, OnSenOptionAIWrite, OnSenOptionDIRead, OnSenOptionDIWrite;
    TOnExecute OnSenOptionPBi8144Read, OnSenOptionPBi8144Write, OnSenOptionPBSerRead, OnSenOptionPBSerWrite;
    TOnExecute OnSenOptionParPBi8144Write, OnSenOptionParPBSerWrite;
    TOnExecute OnPrbOptionWritePBi8144, OnPrbOptionReadPBI8144, OnPrbOptionWritePPSer, OnPrbOptionReadPBSer;
    TOnExecute OnUserText, OnFileRead, OnFileReadMdlLog, OnFileErase, OnFileReadRecordXml, OnDirFileRead, OnFileWrite;
    TOnExecute OnService, OnEndService, OnTool3, OnTool4, OnTool5, OnTool6, OnTool7, OnStatus;
    TOnExecute OnDesktopRead, OnDesktopWrite, OnDesktopColorRead, OnDesktopColorWrite, OnGraphicRead, OnGraphicWrite,
        OnDesktopMainRead, OnDesktopMainWrite;
    TOnExecute OnRecErase, OnRecSuspend, OnRecStart;
    TOnExecute OnAlarmWrite, OnAlarmRead;
    TOnExecuteParam OnAlarmOn, OnAlarmOff, OnAlarmReset;
    TOnExecute OnAlarmPreset, OnRemote;
    TKVTrace *Trace = nullptr; // the owner's trace, for released jobs; not owned

    // Called by the program's queue timer.
    void Execute();

    // The handler of a job code, or nullptr for codes without an event.
    TOnExecute *HandlerOf(int32_t code);
    // Covers 82, 83 and 84 only; the event of 85, for example, is found through HandlerOf.
    TOnExecuteParam *ParamHandlerOf(int32_t code);
};
