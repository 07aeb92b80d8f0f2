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
    // "HandheldFolder": a folder the handheld is mounted on, for desktops
    // that show it only as a folder (a FUSE mount such as jmtpfs); empty:
    // none. Searched like a device besides MTP and the desktop's mounts.
    QString sHandheldFolder;

    void SetDefaults();
    void LoadFromRegistry(kvplatform::TKVRootKey ARoot, const QString &APath, const QString &ASetup);
    void SaveToRegistry(kvplatform::TKVRootKey ARoot, const QString &APath, const QString &ASetup) const;
};

} // namespace Android
