#pragma once
// Pellam's clock adjustment: the probe programs' dialog
// (views/KVAdjustRtcDlg).

#include "views/KVAdjustRtcDlg.h"

namespace Pellam {
using ::TAdjustRtcDlgForm;
} // namespace Pellam
