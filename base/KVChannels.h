#pragma once
// The set of recorded channels 0..127 of a recording: channel n is bit
// (n mod 32) of word (n div 32).

#include <array>
#include <cstdint>

using TChnMask = std::array<uint32_t, 4>;

inline constexpr int32_t kMaxChannels = 128;

// Number of set bits of the 128.
int32_t CountChannels(const TChnMask &aMask);
// True when the channel's bit is set; a channel outside 0..127 is never set.
bool IsChannelSet(int32_t aChannel, const TChnMask &aMask);
// All 16 bytes to 0.
void ClearChannels(TChnMask &aMask);
