/*
 * Resets and fills a sensor's display settings; for known sensor ids, fixed rows supply the unit,
 * field length and decimals.
 */
#include "device/KVOutputSet.h"

void TOutputSet::Clear(bool aClearModeID) {
    iUnitID = 0;
    if (aClearModeID)
        iModeID = 0;
    iLen = 6;
    iPrec = 2;
    iAlign = 0;
    bIsAbstich = false;
}

void TOutputSet::Init(uint8_t aUnitID, uint8_t aModeID, uint8_t aLen, uint8_t aPrec, uint8_t aAlign) {
    iUnitID = aUnitID;
    iModeID = aModeID;
    iLen = aLen;
    iPrec = aPrec;
    iAlign = aAlign;
}

void TOutputSet::SetDefaults(uint8_t aSensorID) {
    struct Row {
        uint8_t unit, len, prec;
    };
    Row r;
    switch (aSensorID) {
    case 16:
    case 17:
    case 32: r = {36, 7, 2}; break;
    case 48: r = {51, 5, 2}; break;
    case 64: r = {67, 6, 0}; break;
    case 80: r = {83, 4, 2}; break;
    case 96: r = {145, 6, 0}; break;
    case 208: r = {148, 3, 1}; break;
    case 224:
    case 225: r = {153, 5, 2}; break;
    case 232: r = {148, 5, 2}; break;
    // Leaving here keeps the old settings for an unlisted id and keeps the unset r from being read
    // below.
    default: return;
    }
    // Mode, alignment and bIsAbstich stay as they were.
    iUnitID = r.unit;
    iLen = r.len;
    iPrec = r.prec;
}
