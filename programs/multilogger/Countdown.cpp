/*
 * Computes one countdown step without keeping state, so the caller has to pass Next back in as
 * aValue on the following call.
 */
#include "programs/multilogger/Countdown.h"

namespace MultiV2 {

namespace {
constexpr int kWaitingForStart = 4;
constexpr int kRecording = 5;
} // namespace

TCountdownTick CountdownTick(bool aConnected, int aRecStatus, int32_t aValue) {
    TCountdownTick t;
    t.Next = aValue;
    if (!((aConnected && aRecStatus == kRecording) || aRecStatus == kWaitingForStart))
        return t;
    t.Text = QString::number(aValue < 0 ? 0 : aValue) + QStringLiteral(" s");
    // The text shows the value before the step: 3 gives "3 s" and leaves 2, while 0 stays 0.
    if (aValue > 0)
        t.Next = aValue - 1;
    return t;
}

} // namespace MultiV2
