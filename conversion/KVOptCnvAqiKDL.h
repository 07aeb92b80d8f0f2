#pragma once
// Options of the AquaInfo conversion. Stored under HKEY_CURRENT_USER
// \SOFTWARE\KELVARA\LIMNORO_NG\SETUP\CNV\AQI\KDL;
// every reader sets the defaults first and then loads the stored values.

#include "platform/KVRegistry.h"

#include <QString>
#include <cstdint>

inline const QString kOptCnvAqiKDLKey = QStringLiteral("SOFTWARE\\KELVARA\\LIMNORO_NG\\SETUP\\CNV\\AQI\\KDL");

struct TKVOptCnvAqiKDL {
    bool FileAuto = true;
    bool Overwrite = false;
    QString Path; // SetDefaults: the default export folder
    bool TOCSection = false;
    int32_t AIMode = 0;
};

namespace KVOptCnvAqiKDL {

void SetDefaults(TKVOptCnvAqiKDL &ARec);
// Reads the values present; a stored folder that cannot be used is replaced
// by the default export folder and the record is then saved back.
void LoadFromRegistry(kvplatform::TKVRootKey ARootKey, const QString &AKey, TKVOptCnvAqiKDL &ARec);
void SaveToRegistry(kvplatform::TKVRootKey ARootKey, const QString &AKey, const TKVOptCnvAqiKDL &ARec);

} // namespace KVOptCnvAqiKDL
