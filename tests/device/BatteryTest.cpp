// Battery charge from a probe's battery value: the edges of the line and
// a value between them, as both device families show it.

#include "device/KVBattery.h"

#include <gtest/gtest.h>

TEST(Battery, PercentAtTheEdgesAndBetween)
{
    const struct {
        int32_t value, percent;
    } cases[] = {{0, 0}, {26, 0}, {27, 1}, {60, 46}, {97, 96}, {98, 100}, {100, 100}, {255, 100}, {-5, 0}};
    for (const auto &c : cases)
        EXPECT_EQ(BatteryPercent(c.value), c.percent) << c.value;
}
