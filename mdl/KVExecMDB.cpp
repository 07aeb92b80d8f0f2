/*
 * Maps job codes to the event members of TKVExecMDB and runs the next queued job through that map.
 * Two tables pair each code with a pointer to a std::function member, one table for each event
 * signature; HandlerOf and ParamHandlerOf search them for a given object. Execute hands the object
 * to ExecuteNextJob together with a callback that traces a job released without a handler. A new
 * job needs a code in LoggerJobs, an event member and a row in the matching table.
 */
#include "mdl/KVExecMDB.h"

namespace {
// Trace level of a released job: shown at the lowest trace level.
constexpr int kTraceLevelReleased = 1;

using namespace LoggerJobs;

// The rows hold pointers to data members, not to functions or objects, so one constant table
// serves every dispatcher, and the handler is whatever is stored in that object's member at the
// time. The compiler does not notice a forgotten row: the code then simply has no event here.
const TJobHandler<TKVExecMDB, TKVExecMDB::TOnExecute> kHandlers[] = {
    {kJobQuery, &TKVExecMDB::OnQuery},
    {kJobValue, &TKVExecMDB::OnValue},
    {kJobRecord, &TKVExecMDB::OnRecord},
    {kJobControl, &TKVExecMDB::OnControl},
    {kJobControlClear, &TKVExecMDB::OnControlClear},
    {kJobDelay, &TKVExecMDB::OnDelay},
    {kJobRead, &TKVExecMDB::OnRead},
    {kJobReadAuto, &TKVExecMDB::OnReadAuto},
    {kJobCalcWrite, &TKVExecMDB::OnCalcWrite},
    {kJobCalcRead, &TKVExecMDB::OnCalcRead},
    {kJobViewWrite, &TKVExecMDB::OnViewWrite},
    {kJobViewRead, &TKVExecMDB::OnViewRead},
    {kJobModemWrite, &TKVExecMDB::OnModemWrite},
    {kJobReport, &TKVExecMDB::OnReport},
    {kJobClear, &TKVExecMDB::OnClear},
    {kJobDiag, &TKVExecMDB::OnDiag},
    {kJobSenOptionAIRead, &TKVExecMDB::OnSenOptionAIRead},
    {kJobSenOptionAIWrite, &TKVExecMDB::OnSenOptionAIWrite},
    {kJobSenOptionDIRead, &TKVExecMDB::OnSenOptionDIRead},
    {kJobSenOptionDIWrite, &TKVExecMDB::OnSenOptionDIWrite},
    {kJobSenOptionPBi8144Read, &TKVExecMDB::OnSenOptionPBi8144Read},
    {kJobSenOptionPBi8144Write, &TKVExecMDB::OnSenOptionPBi8144Write},
    {kJobSenOptionPBSerRead, &TKVExecMDB::OnSenOptionPBSerRead},
    {kJobSenOptionPBSerWrite, &TKVExecMDB::OnSenOptionPBSerWrite},
    {kJobSenOptionParPBi8144Write, &TKVExecMDB::OnSenOptionParPBi8144Write},
    {kJobSenOptionParPBSerWrite, &TKVExecMDB::OnSenOptionParPBSerWrite},
    {kJobPrbOptionWritePBi8144, &TKVExecMDB::OnPrbOptionWritePBi8144},
    {kJobPrbOptionReadPBI8144, &TKVExecMDB::OnPrbOptionReadPBI8144},
    {kJobPrbOptionWritePPSer, &TKVExecMDB::OnPrbOptionWritePPSer},
    {kJobPrbOptionReadPBSer, &TKVExecMDB::OnPrbOptionReadPBSer},
    {kJobUserText, &TKVExecMDB::OnUserText},
    {kJobFileRead, &TKVExecMDB::OnFileRead},
    {kJobFileReadMdlLog, &TKVExecMDB::OnFileReadMdlLog},
    {kJobFileErase, &TKVExecMDB::OnFileErase},
    {kJobFileReadRecordXml, &TKVExecMDB::OnFileReadRecordXml},
    {kJobDirFileRead, &TKVExecMDB::OnDirFileRead},
    {kJobFileWrite, &TKVExecMDB::OnFileWrite},
    {kJobService, &TKVExecMDB::OnService},
    {kJobEndService, &TKVExecMDB::OnEndService},
    {kJobTool3, &TKVExecMDB::OnTool3},
    {kJobTool4, &TKVExecMDB::OnTool4},
    {kJobTool5, &TKVExecMDB::OnTool5},
    {kJobTool6, &TKVExecMDB::OnTool6},
    {kJobTool7, &TKVExecMDB::OnTool7},
    {kJobStatus, &TKVExecMDB::OnStatus},
    {kJobDesktopRead, &TKVExecMDB::OnDesktopRead},
    {kJobDesktopWrite, &TKVExecMDB::OnDesktopWrite},
    {kJobDesktopColorRead, &TKVExecMDB::OnDesktopColorRead},
    {kJobDesktopColorWrite, &TKVExecMDB::OnDesktopColorWrite},
    {kJobGraphicRead, &TKVExecMDB::OnGraphicRead},
    {kJobGraphicWrite, &TKVExecMDB::OnGraphicWrite},
    {kJobDesktopMainRead, &TKVExecMDB::OnDesktopMainRead},
    {kJobDesktopMainWrite, &TKVExecMDB::OnDesktopMainWrite},
    {kJobRecErase, &TKVExecMDB::OnRecErase},
    {kJobRecSuspend, &TKVExecMDB::OnRecSuspend},
    {kJobRecStart, &TKVExecMDB::OnRecStart},
    {kJobAlarmWrite, &TKVExecMDB::OnAlarmWrite},
    {kJobAlarmRead, &TKVExecMDB::OnAlarmRead},
    {kJobAlarmPreset, &TKVExecMDB::OnAlarmPreset},
    {kJobRemote, &TKVExecMDB::OnRemote},
};
// These events take a fourth argument, AParam, and so have another type than the rows above.
// kJobAlarmPreset (85) has no such argument and belongs in the first table, though its code
// follows 82 to 84.
const TJobHandler<TKVExecMDB, TKVExecMDB::TOnExecuteParam> kParamHandlers[] = {
    {kJobAlarmOn, &TKVExecMDB::OnAlarmOn},
    {kJobAlarmOff, &TKVExecMDB::OnAlarmOff},
    {kJobAlarmReset, &TKVExecMDB::OnAlarmReset},
};
} // namespace

TKVExecMDB::TOnExecute *TKVExecMDB::HandlerOf(int32_t code) { return FindJobHandler(*this, kHandlers, code); }

TKVExecMDB::TOnExecuteParam *TKVExecMDB::ParamHandlerOf(int32_t code) {
    return FindJobHandler(*this, kParamHandlers, code);
}

void TKVExecMDB::Execute() {
    // The callback gets the code of the released job; a code of 9, say, gives "Job 9 released: no
    // handler". With Trace left at nullptr nothing is reported.
    ExecuteNextJob(*this, [this](int32_t what) {
        if (Trace)
            Trace->TraceIt(kTraceLevelReleased, svWARNING, QStringLiteral("Job %1 released: no handler").arg(what));
    });
}
