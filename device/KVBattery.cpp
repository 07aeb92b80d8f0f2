#include "device/KVBattery.h"

#include <cmath>

int BatteryPercent(int32_t aBattery) {
    // Linear over the usable voltage range of the battery value.
    const double x = aBattery * 1.35135 - 35.135135;
    if (x <= 0)
        return 0;
    if (x >= 97)
        return 100;
    return int(std::nearbyint(x));
}
