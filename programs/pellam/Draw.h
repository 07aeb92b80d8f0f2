#pragma once
// The value page Pellam shares with the probe program, and the device-time
// texts of its pages.

#include "base/KVTime.h"
#include "views/KVProbePage.h"

namespace Pellam {
using namespace ::ProbePage;
} // namespace Pellam
