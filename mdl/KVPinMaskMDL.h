#pragma once
// The logger's answer to the modem request (192) carries the SIM PIN in its
// first four data bytes. Whoever traces received bytes runs them through
// one masker per connection first: it follows the frames across reads (a
// reply may come in several pieces) and overwrites those four bytes, so a
// trace or log never holds the PIN in the clear.

#include <cstdint>

class TKVPinMaskMDL {
public:
    static constexpr uint8_t kMaskByte = '*';

    // Masks in place the PIN bytes among ABuf[0..ALen).
    void Mask(uint8_t *ABuf, int ALen);
    void Reset() { fPos = -1; }

private:
    // Position within the current frame (-1: between frames).
    int fPos = -1;
    uint8_t fCmd = 0;
    uint32_t fLen = 0;
    uint32_t fDataStart = 0;
};
