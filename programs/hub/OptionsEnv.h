#pragma once
// The hub's option record: the user's ID and name and the port at which
// probes are connected directly (shared settings in the setup key, read by
// the device programs and the connection tool), and the hub's own flags in
// its program key.

#include "platform/KVRegistry.h"

#include <QString>
#include <cstdint>

namespace ManagerNG {

inline constexpr const char *kManagerKey = "SOFTWARE\\KELVARA\\LIMNORO_NG\\MANAGER";
inline constexpr const char *kManagerSetupKey = "SOFTWARE\\KELVARA\\LIMNORO_NG\\SETUP";
// Ports offered for probes connected directly: COM1 .. COM16, stored as 0 .. 15.
inline constexpr int kNumOfComPorts = 16;

class TOptionsEnv {
public:
    TOptionsEnv() { SetDefaults(); }

    QString sUserID;
    QString sUserName;
    bool bValidate = true;
    bool bShowWelcomePrjDlg = false;
    bool bShowWelcomeIdDlg = false;
    int32_t iComPortPB = 0;

    void SetDefaults();
    // The program key is created when missing; the setup key is only read
    // when it exists. Missing values (and values of another type) keep what
    // the record holds.
    void LoadFromRegistry(kvplatform::TKVRootKey ARoot, const QString &AProgramKey, const QString &ASetupKey);
    // Writes both keys, creating them when missing; raises
    // kvplatform::ERegistryException when a key cannot be written.
    void SaveToRegistry(kvplatform::TKVRootKey ARoot, const QString &AProgramKey, const QString &ASetupKey) const;

    // The defaults of the hub: HKEY_CURRENT_USER with the MANAGER and SETUP keys.
    void Load() { LoadFromRegistry(kvplatform::HKEY_CURRENT_USER, kManagerKey, kManagerSetupKey); }
    void Save() const { SaveToRegistry(kvplatform::HKEY_CURRENT_USER, kManagerKey, kManagerSetupKey); }
};

// The user ID is meant to be exactly two characters long.
bool IsValidUserID(const QString &aID);

} // namespace ManagerNG
