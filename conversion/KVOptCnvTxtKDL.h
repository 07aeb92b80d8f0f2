#pragma once
// Options of the text table conversion. Stored under HKEY_CURRENT_USER
// \SOFTWARE\KELVARA\LIMNORO_NG\SETUP\CNV\TXT\KDL;
// every reader sets the defaults first and then loads the stored values.

#include "platform/KVRegistry.h"

#include <QString>
#include <cstdint>

inline const QString kOptCnvTxtKDLKey = QStringLiteral("SOFTWARE\\KELVARA\\LIMNORO_NG\\SETUP\\CNV\\TXT\\KDL");

struct TKVOptCnvTxtKDL {
    int32_t AlignIndex = 0;
    bool Header = true;
    bool FileAuto = true;
    int32_t FileAutoIdx = 0;
    bool Overwrite = false;
    QString Path; // SetDefaults: the default export folder
    QString Extension = QStringLiteral("TXT");
    int32_t SepChar = 32;
    int32_t FillChar = 32;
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
    int32_t RdxUnit = 145;
    int32_t RdxLen = 6;
    int32_t RdxPrec = 0;
    bool TOCSection = false;
    int32_t ADIUnit = 153;
    int32_t ADILen = 6;
    int32_t ADIPrec = 2;
    int32_t ADVUnit = 148;
    int32_t ADVLen = 6;
    int32_t ADVPrec = 2;
    int32_t AIMode = 0;
    int32_t AILen = 6;
    int32_t AIPrec = 2;
    QString HeaderTop = QStringLiteral("#Kelvara Messdatenexport");
    QString HeaderBtn = QStringLiteral("#Daten");
    QString Footer;
};

namespace KVOptCnvTxtKDL {

void SetDefaults(TKVOptCnvTxtKDL &ARec);
// Reads the values present; a stored folder that cannot be used is replaced
// by the default export folder and the record is then saved back.
void LoadFromRegistry(kvplatform::TKVRootKey ARootKey, const QString &AKey, TKVOptCnvTxtKDL &ARec);
void SaveToRegistry(kvplatform::TKVRootKey ARootKey, const QString &AKey, const TKVOptCnvTxtKDL &ARec);

} // namespace KVOptCnvTxtKDL
