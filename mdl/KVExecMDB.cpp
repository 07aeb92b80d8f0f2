#include "mdl/KVExecMDB.h"

namespace {
// Trace level of a released job: shown at the lowest trace level.
constexpr int kTraceLevelReleased = 1;
} // namespace

TKVExecMDB::TOnExecute *TKVExecMDB::HandlerOf(int32_t code) {
    switch (code) {
    case 1: return &OnQuery;
    case 2: return &OnValue;
    case 3: return &OnRecord;
    case 4: return &OnControl;
    case 5: return &OnControlClear;
    case 6: return &OnDelay;
    case 7: return &OnRead;
    case 8: return &OnReadAuto;
    case 10: return &OnCalcWrite;
    case 11: return &OnCalcRead;
    case 12: return &OnViewWrite;
    case 13: return &OnViewRead;
    case 14: return &OnModemWrite;
    case 15: return &OnReport;
    case 16: return &OnClear;
    case 17: return &OnDiag;
    case 20: return &OnSenOptionAIRead;
    case 21: return &OnSenOptionAIWrite;
    case 22: return &OnSenOptionDIRead;
    case 23: return &OnSenOptionDIWrite;
    case 24: return &OnSenOptionPBi8144Read;
    case 25: return &OnSenOptionPBi8144Write;
    case 26: return &OnSenOptionPBSerRead;
    case 27: return &OnSenOptionPBSerWrite;
    case 28: return &OnSenOptionParPBi8144Write;
    case 29: return &OnSenOptionParPBSerWrite;
    case 30: return &OnPrbOptionWritePBi8144;
    case 31: return &OnPrbOptionReadPBI8144;
    case 32: return &OnPrbOptionWritePPSer;
    case 33: return &OnPrbOptionReadPBSer;
    case 40: return &OnUserText;
    case 41: return &OnFileRead;
    case 42: return &OnFileReadMdlLog;
    case 43: return &OnFileErase;
    case 44: return &OnFileReadRecordXml;
    case 45: return &OnDirFileRead;
    case 46: return &OnFileWrite;
    case 50: return &OnService;
    case 51: return &OnEndService;
    case 53: return &OnTool3;
    case 54: return &OnTool4;
    case 55: return &OnTool5;
    case 56: return &OnTool6;
    case 57: return &OnTool7;
    case 58: return &OnStatus;
    case 60: return &OnDesktopRead;
    case 61: return &OnDesktopWrite;
    case 62: return &OnDesktopColorRead;
    case 63: return &OnDesktopColorWrite;
    case 64: return &OnGraphicRead;
    case 65: return &OnGraphicWrite;
    case 66: return &OnDesktopMainRead;
    case 67: return &OnDesktopMainWrite;
    case 70: return &OnRecErase;
    case 71: return &OnRecSuspend;
    case 72: return &OnRecStart;
    case 80: return &OnAlarmWrite;
    case 81: return &OnAlarmRead;
    case 85: return &OnAlarmPreset;
    case 86: return &OnRemote;
    default: return nullptr;
    }
}

TKVExecMDB::TOnExecuteParam *TKVExecMDB::ParamHandlerOf(int32_t code) {
    switch (code) {
    case 82: return &OnAlarmOn;
    case 83: return &OnAlarmOff;
    case 84: return &OnAlarmReset;
    default: return nullptr;
    }
}

void TKVExecMDB::Execute() {
    ExecuteNextJob(*this, [this](int32_t what) {
        if (Trace)
            Trace->TraceIt(kTraceLevelReleased, svWARNING, QStringLiteral("Job %1 released: no handler").arg(what));
    });
}
