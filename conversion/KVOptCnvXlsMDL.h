#pragma once
// Options of the xlsx workbook conversion of logger recordings. Stored under
// HKEY_CURRENT_USER\SOFTWARE\KELVARA\LIMNORO_NG\SETUP\CNV\XLS\MDL; every
// reader sets the defaults first and then loads the stored values.

#include "conversion/KVPad_MDLV2.h"
#include "platform/KVRegistry.h"

#include <QString>
#include <cstdint>

inline const QString kOptCnvXlsMDLKey = QStringLiteral("SOFTWARE\\KELVARA\\LIMNORO_NG\\SETUP\\CNV\\XLS\\MDL");

struct TKVOptCnvXlsMDL {
    bool Header = true; // write the "Info" sheet
    bool FileAuto = true;
    int32_t FileAutoIdx = 0;
    bool Overwrite = false;
    QString Path;                           // SetDefaults: the default export folder
    QString ErrText = QStringLiteral("NV"); // edited and stored; the workbook writes "ERR"
    bool WithDate = true;
    bool WithTime = true;
    QString DateFormat = QStringLiteral("dd.mm.yy");
    QString TimeFormat = QStringLiteral("hh:nn:ss");
    int32_t PrsUnit = 36;
    int32_t PrsMode = 0;
    int32_t TmpUnit = 51;
    int32_t CndUnit = 67;
    int32_t PhvUnit = 83;
    int32_t RdxUnit = 145;
};

class TKVTarget_MDLV2;

namespace KVOptCnvXlsMDL {

void SetDefaults(TKVOptCnvXlsMDL &ARec);
void LoadFromRegistry(kvplatform::TKVRootKey ARootKey, const QString &AKey, TKVOptCnvXlsMDL &ARec);
void SaveToRegistry(kvplatform::TKVRootKey ARootKey, const QString &AKey, const TKVOptCnvXlsMDL &ARec);
// Date, time, then the digital inputs, the analog inputs and the probe-bus
// sensors in record order.
void OptionsToPad(TKVTarget_MDLV2 &ATarget, TKVCnvPad_MDLV2 &APad, const TKVOptCnvXlsMDL &ARec);

} // namespace KVOptCnvXlsMDL
