#pragma once
// A converter engine runs as a sequence of steps: on the action timer under
// a dialog, or in a loop where there is no event loop (batch, benchmark).

#include "device/KVAction.h"

#include <cstdint>

class TKVCnvStep : public TKVAction {
public:
    // Every event runs the current step.
    int ExeHandler(uint8_t AWhat) override;
    // Runs the current step; false once the run has ended.
    bool Step();
    // Start, then every step until the end; the result code.
    int32_t RunToEnd();

    int32_t fStatus = 0; // the run's result code, 0 for success

protected:
    TKVCnvStep() { Credit = 0; }
    virtual void RunStep() = 0;
};
