#pragma once
// Program options of the probe program: the probe programs' shared record
// (device/KVProbeOptionsEnv) in the program key
// SOFTWARE\KELVARA\LIMNORO_NG\PROBE, with the interval of the periodic
// automatic reads.

#include "device/KVProbeOptionsEnv.h"

namespace Probe {

inline constexpr const char *kProbeKey = "SOFTWARE\\KELVARA\\LIMNORO_NG\\PROBE";
using ::kProbeSetupKey;

class TOptionsEnv : public TKVProbeOptionsEnv {
public:
    TOptionsEnv() : TKVProbeOptionsEnv(true) {}
};

} // namespace Probe
