#pragma once
// Options of the text-table conversion of logger recordings. Stored under
// HKEY_CURRENT_USER\SOFTWARE\KELVARA\LIMNORO_NG\SETUP\CNV\TXT\MDL; every
// reader sets the defaults first and then loads the stored values.

#include "conversion/KVOptCnvTxt.h"
#include "conversion/KVPad_MDLV2.h"
#include "platform/KVRegistry.h"

#include <QString>
#include <cstdint>

inline const QString kOptCnvTxtMDLKey = QStringLiteral("SOFTWARE\\KELVARA\\LIMNORO_NG\\SETUP\\CNV\\TXT\\MDL");

struct TKVOptCnvTxtMDL : TKVOptCnvTxtBase {
    bool DI = true;
    int32_t DILen = 6;
    bool DIVal = false;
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
