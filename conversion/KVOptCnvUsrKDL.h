#pragma once
// Options of the user-defined format conversion. Stored under HKEY_CURRENT_USER
// \SOFTWARE\KELVARA\LIMNORO_NG\SETUP\CNV\USR\KDL;
// every reader sets the defaults first and then loads the stored values.

#include "platform/KVRegistry.h"

#include <QString>
#include <cstdint>

inline const QString kOptCnvUsrKDLKey = QStringLiteral("SOFTWARE\\KELVARA\\LIMNORO_NG\\SETUP\\CNV\\USR\\KDL");

struct TKVOptCnvUsrKDL {
    int32_t NameOptions = 3;
    int32_t NameInput = 1;
    QString Path; // SetDefaults: the default export folder
    QString Extension = QStringLiteral("TXT");
    bool Overwrite = false;
    bool TOCSection = false;
};

namespace KVOptCnvUsrKDL {

void SetDefaults(TKVOptCnvUsrKDL &ARec);
// Reads the values present; a stored folder that cannot be used is replaced
// by the default export folder and the record is then saved back.
void LoadFromRegistry(kvplatform::TKVRootKey ARootKey, const QString &AKey, TKVOptCnvUsrKDL &ARec);
void SaveToRegistry(kvplatform::TKVRootKey ARootKey, const QString &AKey, const TKVOptCnvUsrKDL &ARec);

} // namespace KVOptCnvUsrKDL
