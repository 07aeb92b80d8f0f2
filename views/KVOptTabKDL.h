#pragma once
// Display options of the probe measurement table: which columns the table
// has and in which unit, length and precision they are written. Programs of
// the suite share the record under HKEY_CURRENT_USER
// SOFTWARE\KELVARA\LIMNORO_NG\SETUP\TAB\KDL, one value per field named after
// it: Booleans as 0/1, the two formats as strings, the 8-bit fields as
// integers.

#include "platform/KVRegistry.h"

#include <QString>
#include <cstdint>

inline const QString kOptTabKDLKey = QStringLiteral("SOFTWARE\\KELVARA\\LIMNORO_NG\\SETUP\\TAB\\KDL");

struct TKVOptTabKDL {
    bool WithIndex = false;
    bool WithDate = true;
    bool WithTime = true;
    QString DateFormat = QStringLiteral("dd.mm.yy");
    QString TimeFormat = QStringLiteral("hh:nn:ss");
    bool WithTimeDiff = false;
    bool WithTimeOffs = false;
    uint8_t TimeDiffUnit = 245; // 245 s, 246 min, 247 h, 248 d
    uint8_t TimeDiffPrec = 0;
    uint8_t TimeOffsUnit = 246;
    uint8_t TimeOffsPrec = 2;
    uint8_t PrsUnit = 36;
    uint8_t PrsMode = 0; // 0 over sensor, 2 ROK, 3 GOK, 4 sea level
    uint8_t PrsLen = 6, PrsPrec = 2;
    uint8_t TmpUnit = 51, TmpLen = 6, TmpPrec = 2;
    uint8_t CndUnit = 67, CndLen = 6, CndPrec = 0;
    uint8_t PhvUnit = 83, PhvLen = 6, PhvPrec = 2;
    uint8_t RdxUnit = 145, RdxLen = 6, RdxPrec = 0;
    uint8_t ADIUnit = 153, ADILen = 6, ADIPrec = 2;
    uint8_t ADVUnit = 148, ADVLen = 6, ADVPrec = 2;
    uint8_t PLXLen = 6, PLXPrec = 2;
};

namespace KVOptTabKDL {

void SetDefaults(TKVOptTabKDL &ARec);
// Writes all 35 values (creating the key).
void SaveToRegistry(kvplatform::TKVRootKey ARoot, const QString &AKey, const TKVOptTabKDL &ARec);
// Every value present replaces its field; absent values leave the field.
// An integer outside 0..255 is not an 8-bit value and is ignored.
void LoadFromRegistry(kvplatform::TKVRootKey ARoot, const QString &AKey, TKVOptTabKDL &ARec);

} // namespace KVOptTabKDL

// Unit of a value column for a sensor id: pressure and level PrsUnit,
// temperature TmpUnit, conductivity CndUnit, pH PhvUnit, redox RdxUnit,
// current inputs ADIUnit, voltage input ADVUnit; any other 0.
uint8_t GetColumnUnitID(int32_t ASensorID, const TKVOptTabKDL &ARec);
