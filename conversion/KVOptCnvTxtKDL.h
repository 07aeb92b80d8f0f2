#pragma once
// Options of the text table conversion. Stored under HKEY_CURRENT_USER
// \SOFTWARE\KELVARA\LIMNORO_NG\SETUP\CNV\TXT\KDL;
// every reader sets the defaults first and then loads the stored values.

#include "conversion/KVOptCnvTxt.h"
#include "platform/KVRegistry.h"

#include <QString>
#include <cstdint>

inline const QString kOptCnvTxtKDLKey = QStringLiteral("SOFTWARE\\KELVARA\\LIMNORO_NG\\SETUP\\CNV\\TXT\\KDL");

struct TKVOptCnvTxtKDL : TKVOptCnvTxtBase {
    QString Extension = QStringLiteral("TXT");
    bool TOCSection = false;
    int32_t ADIUnit = 153;
    int32_t ADILen = 6;
    int32_t ADIPrec = 2;
    int32_t ADVUnit = 148;
    int32_t ADVLen = 6;
    int32_t ADVPrec = 2;
    int32_t AIMode = 0;
};

namespace KVOptCnvTxtKDL {

void SetDefaults(TKVOptCnvTxtKDL &ARec);
// Reads the values present; a stored folder that cannot be used is replaced
// by the default export folder and the record is then saved back.
void LoadFromRegistry(kvplatform::TKVRootKey ARootKey, const QString &AKey, TKVOptCnvTxtKDL &ARec);
void SaveToRegistry(kvplatform::TKVRootKey ARootKey, const QString &AKey, const TKVOptCnvTxtKDL &ARec);

} // namespace KVOptCnvTxtKDL
