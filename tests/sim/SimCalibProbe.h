#pragma once
// Turns a probe (the demonstration probe, with its identity as set) into one
// ready for calibration: an erased data logger (no recording, no records, no
// log, no control program) with a conductivity module of type 20 and a
// temperature module.

#include "tests/sim/SimProbe.h"

namespace limnoro::sim {

void MakeCalibProbe(SimProbe &p);

} // namespace limnoro::sim
