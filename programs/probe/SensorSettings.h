#pragma once
// Plain rules of the sensor and measurement-point settings the probe
// program sends: the probe session's (device/KVProbeCommands).

#include "device/KVProbeCommands.h"

namespace Probe {

using ::ProbeJobs::DatumMetresToMM;
using ::ProbeJobs::HasPresentPressure;
using ::ProbeJobs::kUnitMetres;
using ::ProbeJobs::kUnitMillimetre;
using ::ProbeJobs::kUnitScale1000;
using ::ProbeJobs::RoundedBaseValue;
using ::ProbeJobs::SetAnalogDatum;
using ::ProbeJobs::SetNormalisationZero;
using ::ProbeJobs::SetPressureDatum;
using ::ProbeJobs::TakeLocationAnswer;

} // namespace Probe
