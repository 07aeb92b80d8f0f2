#pragma once
// Options of the Hydra text conversion. Stored under HKEY_CURRENT_USER
// \SOFTWARE\KELVARA\LIMNORO_NG\SETUP\CNV\HPC\KDL;
// every reader sets the defaults first and then loads the stored values.

#include "platform/KVRegistry.h"

#include <QString>
#include <cstdint>

inline const QString kOptCnvHpcKDLKey = QStringLiteral("SOFTWARE\\KELVARA\\LIMNORO_NG\\SETUP\\CNV\\HPC\\KDL");

struct TKVOptCnvHpcKDL {
    bool FileAuto = true;
    bool Overwrite = false;
    QString Path; // SetDefaults: the default export folder
    bool TOCSection = false;
    int32_t AIMode = 0;
    int32_t PrsMode = 0;
};

namespace KVOptCnvHpcKDL {

void SetDefaults(TKVOptCnvHpcKDL &ARec);
// Reads the values present; a stored folder that cannot be used is replaced
// by the default export folder and the record is then saved back.
void LoadFromRegistry(kvplatform::TKVRootKey ARootKey, const QString &AKey, TKVOptCnvHpcKDL &ARec);
void SaveToRegistry(kvplatform::TKVRootKey ARootKey, const QString &AKey, const TKVOptCnvHpcKDL &ARec);

} // namespace KVOptCnvHpcKDL
