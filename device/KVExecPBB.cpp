#include "device/KVExecPBB.h"

namespace {
// Trace level of a refused job: shown at the lowest trace level.
constexpr int kTraceLevelRefused = 1;
} // namespace

TKVExecPBB::TOnExecute *TKVExecPBB::HandlerOf(int32_t code) {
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
    case 14: return &OnWriteSenOpt;
    case 15: return &OnReadSenOpt;
    case 16: return &OnWriteMPandTS;
    case 17: return &OnReadMPandTS;
    case 20: return &OnRecErase;
    case 21: return &OnRecSuspend;
    case 22: return &OnRecStart;
    case 23: return &OnRecInfoWrite;
    case 24: return &OnRecInfoRead;
    case 25: return &OnAlarmWrite;
    case 26: return &OnAlarmRead;
    case 30: return &OnAlarmPreset;
    case 38: return &OnRemote;
    case 40: return &OnUserText;
    case 41: return &OnUserCPoint;
    case 42: return &OnWakeUp;
    case 43: return &OnRtc;
    case 50: return &OnTool0;
    case 51: return &OnTool1;
    case 52: return &OnTool2;
    case 53: return &OnTool3;
    case 54: return &OnTool4;
    case 55: return &OnTool5;
    case 56: return &OnTool6;
    case 57: return &OnTool7;
    default: return nullptr;
    }
}

TKVExecPBB::TOnExecuteParam *TKVExecPBB::ParamHandlerOf(int32_t code) {
    switch (code) {
    case 27: return &OnAlarmOn;
    case 28: return &OnAlarmOff;
    case 29: return &OnAlarmReset;
    default: return nullptr;
    }
}

void TKVExecPBB::Execute() {
    ExecuteNextJob(*this, [this](int32_t what) {
        if (Trace)
            Trace->TraceIt(kTraceLevelRefused, svWARNING, QStringLiteral("Job %1 refused: no handler").arg(what));
    });
}
