#pragma once
// The countdown to the logger's next measurement and the logger's clock,
// both advanced once a second between the status results that reload them.

#include <QString>

#include <cstdint>

namespace MultiV2 {

inline constexpr int kCountdownMs = 1000;

// One tick of the countdown: the text of the countdown labels and the value
// left for the next tick. Counting runs while a recording waits for its
// start (status 4) or, connected, while it runs (status 5): "<n> s", "0 s"
// once the value went below zero, the value decremented while above 0. In
// any other state the labels are empty and the value stays.
struct TCountdownTick {
    QString Text;
    int32_t Next = 0;
};
TCountdownTick CountdownTick(bool aConnected, int aRecStatus, int32_t aValue);

} // namespace MultiV2
