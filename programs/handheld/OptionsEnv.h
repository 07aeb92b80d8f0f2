#pragma once
// The handheld-transfer program's options, stored under
// HKEY_CURRENT_USER\SOFTWARE\KELVARA\LIMNORO_NG\ANDROID.

#include "platform/KVRegistry.h"

#include <QString>

namespace Android {

inline constexpr const char *kAndroidKey = "SOFTWARE\\KELVARA\\LIMNORO_NG\\ANDROID";
inline constexpr const char *kAndroidSetupKey = "SOFTWARE\\KELVARA\\LIMNORO_NG\\SETUP";

class TOptionsEnv {
public:
    QString sAndroidPath;           // "AndroidPath": data folder override on an MTP handheld
    QString sAndroidName;           // "AndroidName": the last connected handheld's name
    bool bDeleteFromDevice = false; // "DeleteFromDevice"
    // "AndroidPackage": the field app's package folder name (read only here).
    QString sAndroidPackage;

    void SetDefaults();
    void LoadFromRegistry(kvplatform::TKVRootKey ARoot, const QString &APath, const QString &ASetup);
    void SaveToRegistry(kvplatform::TKVRootKey ARoot, const QString &APath, const QString &ASetup) const;
};

} // namespace Android
