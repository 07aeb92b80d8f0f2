#pragma once
// Display options of the logger's measurement table: which columns the
// table has and how values are written. Programs of the suite share the
// record under HKEY_CURRENT_USER SOFTWARE\KELVARA\LIMNORO_NG\SETUP\TAB\MDL,
// one value per field named after it: Booleans as 0/1, the two formats as
// strings, the rest as 32-bit integers.

#include "platform/KVRegistry.h"
#include "views/KVPad_MDLV2.h"

#include <QString>
#include <cstdint>

class TKVTarget_MDLV2;

inline const QString kOptTabMDLKey = QStringLiteral("SOFTWARE\\KELVARA\\LIMNORO_NG\\SETUP\\TAB\\MDL");

struct TKVOptTab_MDLV2 {
    bool WithIndex = false;
    bool WithDate = true;
    bool WithTime = true;
    QString DateFormat = QStringLiteral("dd.mm.yy");
    QString TimeFormat = QStringLiteral("hh:nn:ss");
    bool WithTimeDiff = false;
    bool WithTimeOffs = false;
    int32_t TimeDiffUnit = 245; // 245 s, 246 min, 247 h, 248 d
    int32_t TimeDiffPrec = 0;
    int32_t TimeOffsUnit = 246;
    int32_t TimeOffsPrec = 2;
    int32_t PrsUnit = 36; // metre
    int32_t PrsMode = 0;  // 0 over sensor, 2 ROK, 3 GOK, 4 sea level
    int32_t PrsLen = 6, PrsPrec = 2;
    int32_t TmpUnit = 51, TmpLen = 6, TmpPrec = 2;
    int32_t CndUnit = 67, CndLen = 6, CndPrec = 0;
    int32_t PhvUnit = 83, PhvLen = 6, PhvPrec = 2;
    // Redox has no design defaults; millivolt, 6 characters, no decimals
    // match the probe table's.
    int32_t RdxUnit = 145, RdxLen = 6, RdxPrec = 0;
    int32_t AILen = 6, AIPrec = 2;
    int32_t DILen = 6;
    bool DIVal = false;
};

namespace KVOptTab_MDLV2 {

void SetDefaults(TKVOptTab_MDLV2 &ARec);
// Writes every value (creating the key).
void SaveToRegistry(kvplatform::TKVRootKey ARoot, const QString &AKey, const TKVOptTab_MDLV2 &ARec);
// Every value present replaces its field; absent values leave the field.
void LoadFromRegistry(kvplatform::TKVRootKey ARoot, const QString &AKey, TKVOptTab_MDLV2 &ARec);

} // namespace KVOptTab_MDLV2

// The column list of the table: record number, date, time, time since the
// first and since the previous record as chosen, then the sensors of the
// recorded probes, the recorded analog and the recorded digital inputs, and
// the two closing columns. A level mode whose reference values the probe
// lacks falls back to the level over the sensor.
TKVPad_MDLV2 BuildTableColumnsMDL(const TKVOptTab_MDLV2 &ARec, TKVTarget_MDLV2 &ATarget);
