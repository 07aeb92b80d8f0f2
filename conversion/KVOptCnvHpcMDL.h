#pragma once
// Options of the Hydra text conversion of logger recordings. Stored under
// HKEY_CURRENT_USER\SOFTWARE\KELVARA\LIMNORO_NG\SETUP\CNV\HPC\MDL; every
// reader sets the defaults first and then loads the stored values.

#include "conversion/KVPad_MDLV2.h"
#include "platform/KVRegistry.h"

#include <QString>
#include <cstdint>

inline const QString kOptCnvHpcMDLKey = QStringLiteral("SOFTWARE\\KELVARA\\LIMNORO_NG\\SETUP\\CNV\\HPC\\MDL");

struct TKVOptCnvHpcMDL {
    bool FileAuto = true;
    bool Overwrite = false;
    QString Path; // SetDefaults: the default export folder
    int32_t PrsMode = 0;
};

class TKVTarget_MDLV2;

namespace KVOptCnvHpcMDL {

void SetDefaults(TKVOptCnvHpcMDL &ARec);
void LoadFromRegistry(kvplatform::TKVRootKey ARootKey, const QString &AKey, TKVOptCnvHpcMDL &ARec);
void SaveToRegistry(kvplatform::TKVRootKey ARootKey, const QString &AKey, const TKVOptCnvHpcMDL &ARec);
// Time in minutes, then the probe-bus sensors and the analog inputs; no
// digital inputs. Every column is 10 characters wide.
void OptionsToPad(TKVTarget_MDLV2 &ATarget, TKVCnvPad_MDLV2 &APad, const TKVOptCnvHpcMDL &ARec);

} // namespace KVOptCnvHpcMDL
