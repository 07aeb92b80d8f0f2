#pragma once
// Options of the Excel workbook conversion. Stored under HKEY_CURRENT_USER
// \SOFTWARE\KELVARA\LIMNORO_NG\SETUP\CNV\XLS\KDL;
// every reader sets the defaults first and then loads the stored values.

#include "platform/KVRegistry.h"

#include <QString>
#include <cstdint>

inline const QString kOptCnvXlsKDLKey = QStringLiteral("SOFTWARE\\KELVARA\\LIMNORO_NG\\SETUP\\CNV\\XLS\\KDL");

struct TKVOptCnvXlsKDL {
    bool Header = true;
    bool FileAuto = true;
    int32_t FileAutoIdx = 0;
    bool Overwrite = false;
    QString Path; // SetDefaults: the default export folder
    QString ErrText = QStringLiteral("NV");
    bool WithDate = true;
    bool WithTime = false;
    QString DateFormat = QStringLiteral("dd.mm.yy hh:nn:ss");
    QString TimeFormat = QStringLiteral("hh:nn:ss");
    int32_t PrsUnit = 36;
    int32_t PrsMode = 0;
    int32_t TmpUnit = 51;
    int32_t CndUnit = 67;
    int32_t PhvUnit = 83;
    int32_t RdxUnit = 145;
    int32_t ADIUnit = 153;
    int32_t ADVUnit = 148;
    int32_t AIMode = 0;
    bool TOCSection = false;
};

namespace KVOptCnvXlsKDL {

void SetDefaults(TKVOptCnvXlsKDL &ARec);
// Reads the values present; a stored folder that cannot be used is replaced
// by the default export folder and the record is then saved back.
void LoadFromRegistry(kvplatform::TKVRootKey ARootKey, const QString &AKey, TKVOptCnvXlsKDL &ARec);
void SaveToRegistry(kvplatform::TKVRootKey ARootKey, const QString &AKey, const TKVOptCnvXlsKDL &ARec);

} // namespace KVOptCnvXlsKDL
