/*
 * Counts, tests and clears the bits of a four-word channel mask.
 */
#include "base/KVChannels.h"

#include <bit>

int32_t CountChannels(const TChnMask &aMask) {
    int32_t count = 0;
    for (uint32_t word : aMask)
        count += std::popcount(word);
    return count;
}

bool IsChannelSet(int32_t aChannel, const TChnMask &aMask) {
    if (aChannel < 0 || aChannel >= kMaxChannels)
        return false;
    // Channel 37 is bit 5 of word 1. The check above keeps the word index within 0..3.
    return (aMask[aChannel / 32] >> (aChannel % 32)) & 1u;
}

void ClearChannels(TChnMask &aMask) { aMask.fill(0); }
