#pragma once
// The probe program's clock adjustment: the probe programs' dialog
// (views/KVAdjustRtcDlg).

#include "views/KVAdjustRtcDlg.h"

namespace Probe {
using ::TAdjustRtcDlgForm;
} // namespace Probe
