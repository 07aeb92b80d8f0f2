#pragma once
// Program options of the probe program, kept below HKEY_CURRENT_USER:
// the program key SOFTWARE\KELVARA\LIMNORO_NG\PROBE holds them, the setup
// key SOFTWARE\KELVARA\LIMNORO_NG\SETUP the user's id and name (read only).

#include "base/KVRegValues.h"
#include "platform/KVRegistry.h"

#include <QString>
#include <cstdint>

namespace Probe {

inline constexpr const char *kProbeKey = "SOFTWARE\\KELVARA\\LIMNORO_NG\\PROBE";
inline constexpr const char *kProbeSetupKey = "SOFTWARE\\KELVARA\\LIMNORO_NG\\SETUP";

class TOptionsEnv {
public:
    TOptionsEnv() { SetDefaults(); }

    QString sUserID;
    QString sUserName;
    bool bAutoContact = true;
    bool bAutoRead = true;
    int32_t iReadInterval = 60; // seconds of probe time between automatic reads
    int32_t iBaud = 0;
    int32_t iMaxBaud = 2;
    int32_t iPktsize = 2; // 0: 64, 1: 128, 2: 256 bytes
    bool bAutoConvert = false;
    bool bCnvTxt = true;
    bool bCnvAqi = false;
    bool bCnvXls = false;
    bool bCnvUsr = false;
    bool bCnvHpc = false;
    int32_t iCnvUsrSelected = 0;
    QString sCnvUsrSelected;
    bool bTOCSection = false;

    void SetDefaults();
    // Reads the values that exist (a value of the wrong type keeps its
    // default); a missing program key is created.
    void LoadFromRegistry(kvplatform::TKVRootKey ARoot, const QString &APath, const QString &ASetup);
    // Writes the program key's values; the setup key is not written.
    void SaveToRegistry(kvplatform::TKVRootKey ARoot, const QString &APath, const QString &ASetup) const;

    // Read packet size in bytes.
    uint16_t PacketSize() const;
    // The user word of writing commands.
    uint16_t UserWord() const;
};

} // namespace Probe
