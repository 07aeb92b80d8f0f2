#pragma once
// Options of the text-table conversion of logger recordings. Stored under
// HKEY_CURRENT_USER\SOFTWARE\KELVARA\LIMNORO_NG\SETUP\CNV\TXT\MDL; every
// reader sets the defaults first and then loads the stored values.

#include "conversion/KVPad_MDLV2.h"
#include "platform/KVRegistry.h"

#include <QString>
#include <cstdint>

inline const QString kOptCnvTxtMDLKey = QStringLiteral("SOFTWARE\\KELVARA\\LIMNORO_NG\\SETUP\\CNV\\TXT\\MDL");

struct TKVOptCnvTxtMDL {
    int32_t AlignIndex = 0; // 0 left-aligned (fill appended), else right-aligned
    bool Header = true;
    bool FileAuto = true;
    int32_t FileAutoIdx = 0; // 0 device data, 1 recording, 2 measuring point, 3 measurement field
    bool Overwrite = false;
    QString Path;          // SetDefaults: the default export folder
    int32_t SepChar = 32;  // below 32: no separator
    int32_t FillChar = 32; // below 32: fields are not filled
    QString ErrText = QStringLiteral("NV");
    bool WithIndex = false;
    int32_t IndexLen = 4;
    bool WithDate = true;
    bool WithTime = true;
    QString DateFormat = QStringLiteral("dd.mm.yy");
    QString TimeFormat = QStringLiteral("hh:nn:ss");
    bool WithTDiff = false;
    bool WithTOffs = false;
    int32_t TDiffUnit = 245;
    int32_t TOffsUnit = 245;
    int32_t TDiffLen = 4;
    int32_t TOffsLen = 4;
    int32_t TDiffPrec = 0;
    int32_t TOffsPrec = 0;
    int32_t PrsUnit = 36;
    int32_t PrsMode = 0;
    int32_t PrsLen = 6;
    int32_t PrsPrec = 2;
    int32_t TmpUnit = 51;
    int32_t TmpLen = 6;
    int32_t TmpPrec = 2;
    int32_t CndUnit = 67;
    int32_t CndLen = 6;
    int32_t CndPrec = 0;
    int32_t PhvUnit = 83;
    int32_t PhvLen = 6;
    int32_t PhvPrec = 2;
    int32_t RdxUnit = 145; // mV, as the xlsx record
    int32_t RdxLen = 6;
    int32_t RdxPrec = 0;
    int32_t AILen = 6;
    int32_t AIPrec = 2;
    bool DI = true;
    int32_t DILen = 6;
    bool DIVal = false;
    QString HeaderTop = QStringLiteral("#Kelvara Messdatenexport");
    QString HeaderBtn = QStringLiteral("#Daten");
    QString Footer;
};

class TKVTarget_MDLV2;

namespace KVOptCnvTxtMDL {

void SetDefaults(TKVOptCnvTxtMDL &ARec);
// Reads the values present; a stored folder that cannot be used is replaced
// by the default export folder and the record is then saved back.
void LoadFromRegistry(kvplatform::TKVRootKey ARootKey, const QString &AKey, TKVOptCnvTxtMDL &ARec);
void SaveToRegistry(kvplatform::TKVRootKey ARootKey, const QString &AKey, const TKVOptCnvTxtMDL &ARec);
// The text table's columns for the recorded channels of ATarget.
void OptionsToPad(TKVTarget_MDLV2 &ATarget, TKVCnvPad_MDLV2 &APad, const TKVOptCnvTxtMDL &ARec);

} // namespace KVOptCnvTxtMDL
