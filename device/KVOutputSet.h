#pragma once
// Output settings of a sensor: the unit, value mode, field length and
// decimals in which its values are shown, and whether an analog input
// measures depth to water.

#include <cstdint>

class TOutputSet {
public:
    TOutputSet() { Clear(true); }

    // Unit 0, mode 0 only when aClearModeID, length 6, 2 decimals, align 0,
    // not depth to water.
    void Clear(bool aClearModeID);
    // Sets the five fields; bIsAbstich does not change.
    void Init(uint8_t aUnitID, uint8_t aModeID, uint8_t aLen, uint8_t aPrec, uint8_t aAlign);
    // Output unit, length and decimals by sensor id; other ids leave the set
    // unchanged.
    void SetDefaults(uint8_t aSensorID);

    uint8_t iUnitID = 0;
    uint8_t iModeID = 0;
    uint8_t iLen = 6;
    uint8_t iPrec = 2;
    uint8_t iAlign = 0;
    bool bIsAbstich = false;
};
