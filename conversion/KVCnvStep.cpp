/*
 * Runs a converter one RunStep per event; RunToEnd feeds it timer events until Enabled is cleared
 * or Action turns negative.
 */
#include "conversion/KVCnvStep.h"

int TKVCnvStep::ExeHandler(uint8_t AWhat) {
    TKVAction::ExeHandler(AWhat);
    if (Enabled)
        RunStep();
    return Action;
}

bool TKVCnvStep::Step() {
    if (!Enabled || Action < 0)
        return false;
    ExeHandler(kEvTimer);
    return Enabled && Action >= 0;
}

int32_t TKVCnvStep::RunToEnd() {
    Start();
    while (Step()) {}
    return fStatus;
}
