#pragma once
// Program options of the probe device programs (the probe program and
// Pellam), kept below HKEY_CURRENT_USER: the program's key holds them, the
// setup key SOFTWARE\KELVARA\LIMNORO_NG\SETUP the user's id and name (read
// only; the hub writes them). The probe program also keeps the interval of
// its periodic automatic reads; Pellam reads new data only at the first
// query of a connection and keeps no interval.

#include "platform/KVRegistry.h"

#include <QString>
#include <cstdint>

inline constexpr const char *kProbeSetupKey = "SOFTWARE\\KELVARA\\LIMNORO_NG\\SETUP";

class TKVProbeOptionsEnv {
public:
    // aHasReadInterval: the program keeps the value "ReadInterval".
    explicit TKVProbeOptionsEnv(bool aHasReadInterval = true) : HasReadInterval(aHasReadInterval) { SetDefaults(); }

    const bool HasReadInterval;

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
    // The values that exist in the program key APath (a value of the wrong
    // type keeps its default; a missing key is created), then the user's id
    // and name from the setup key ASetup when it exists.
    void LoadFromRegistry(kvplatform::TKVRootKey ARoot, const QString &APath, const QString &ASetup);
    // Writes the program key's values; the setup key is not written.
    void SaveToRegistry(kvplatform::TKVRootKey ARoot, const QString &APath, const QString &ASetup) const;

    // Read packet size in bytes.
    uint16_t PacketSize() const;
    // The index (0..2) of the packet size reads use: a stored value out of
    // range reads with 128 bytes, so the settings show and keep that.
    int PacketSizeIndex() const;
    // The user word of writing commands.
    uint16_t UserWord() const;

    TKVProbeOptionsEnv(const TKVProbeOptionsEnv &) = default;
    TKVProbeOptionsEnv &operator=(const TKVProbeOptionsEnv &aOther);
};
