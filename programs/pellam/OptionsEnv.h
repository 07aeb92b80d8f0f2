#pragma once
// Program options of the Pellam program: the probe programs' shared record
// (device/KVProbeOptionsEnv) in the program key
// SOFTWARE\KELVARA\LIMNORO_NG\PELLAM. Pellam reads new data only at the
// first query of a connection and keeps no read interval.

#include "device/KVProbeOptionsEnv.h"

namespace Pellam {

inline constexpr const char *kPellamKey = "SOFTWARE\\KELVARA\\LIMNORO_NG\\PELLAM";
inline constexpr const char *kPellamSetupKey = kProbeSetupKey;

class TOptionsEnv : public TKVProbeOptionsEnv {
public:
    TOptionsEnv() : TKVProbeOptionsEnv(false) {}
};

} // namespace Pellam
