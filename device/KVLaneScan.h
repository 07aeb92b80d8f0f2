#pragma once
// The opening scan of a data file reads it in blocks of whole records and
// finds the extremes of up to eight 16-bit digits that lie side by side
// behind each record's 4-byte time all at once: as 16-bit lanes compared as
// signed numbers (the digits with their top bit flipped), for which every
// x86-64 processor has a minimum and a maximum. Records are little-endian,
// so the lanes are read straight from the block on a little-endian machine
// only.

#include <algorithm>
#include <array>
#include <climits>
#include <cstddef>
#include <cstdint>
#include <cstring>
#include <vector>

using TKVDigitLanes = int16_t __attribute__((vector_size(16)));
inline constexpr size_t kDigitLanes = sizeof(TKVDigitLanes) / sizeof(int16_t);

// Per lane the least and greatest digit of a block; Min[k] > Max[k] where
// lane k holds no digit of the range asked for.
struct TKVLaneExtremes {
    int32_t Min[kDigitLanes];
    int32_t Max[kDigitLanes];
};

// A block of whole aRec-byte records of about aBytes (one record at least),
// with room behind its last record for one read of all lanes. Its capacity
// for records is size() - sizeof(TKVDigitLanes).
inline std::vector<uint8_t> LaneScanBlock(int aRec, int aBytes) {
    return std::vector<uint8_t>(size_t(aRec) * size_t(std::max(1, aBytes / aRec)) + sizeof(TKVDigitLanes));
}

// The extremes per lane of the digits d with aFrom[k] <= d < aNoValue in
// aRecords records of aRec bytes at aBlock (a block of LaneScanBlock);
// marker records (top bit of the time set) are skipped.
inline TKVLaneExtremes LaneExtremes(const uint8_t *aBlock, size_t aRecords, int aRec,
                                    const std::array<uint16_t, kDigitLanes> &aFrom, uint16_t aNoValue) {
    const TKVDigitLanes flip = TKVDigitLanes{} ^ int16_t(INT16_MIN);
    const TKVDigitLanes noValue = TKVDigitLanes{} + int16_t(int(aNoValue) ^ 0x8000);
    TKVDigitLanes from;
    for (size_t k = 0; k < kDigitLanes; ++k)
        from[k] = int16_t(aFrom[k] ^ 0x8000);
    TKVDigitLanes lo = TKVDigitLanes{} + int16_t(INT16_MAX), hi = TKVDigitLanes{} + int16_t(INT16_MIN);
    const uint8_t *p = aBlock;
    for (size_t r = 0; r < aRecords; ++r, p += aRec) {
        if (p[3] & 0x80u)
            continue; // marker record
        TKVDigitLanes v;
        std::memcpy(&v, p + 4, sizeof v); // the block has room behind its last record
        v ^= flip;
        const TKVDigitLanes valid = (v >= from) & (v < noValue);
        lo = valid ? (v < lo ? v : lo) : lo;
        hi = valid ? (v > hi ? v : hi) : hi;
    }
    TKVLaneExtremes e;
    for (size_t k = 0; k < kDigitLanes; ++k) {
        e.Min[k] = uint16_t(lo[k] ^ INT16_MIN);
        e.Max[k] = uint16_t(hi[k] ^ INT16_MIN);
    }
    return e;
}
