#pragma once
// Battery charge of a probe from the battery value of its status, for the
// probe programs and the probe-bus probes of a logger alike.

#include <cstdint>

// 0 % at or below a value of about 26, 100 % once the line reaches 97,
// linear (rounded) between.
int BatteryPercent(int32_t aBattery);
