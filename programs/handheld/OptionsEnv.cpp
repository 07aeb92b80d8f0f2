/*
 * Keeps the handheld options as named values under one registry key. A load first sets the
 * defaults and then replaces just the values the key holds, so a missing value or a key that does
 * not open leaves the default standing. A save writes four of the five options; the package name
 * is left as the key has it.
 */
#include "programs/handheld/OptionsEnv.h"

#include "programs/handheld/DeviceMTP.h"

namespace Android {

using namespace kvplatform;

void TOptionsEnv::SetDefaults() {
    sAndroidPath.clear();
    sAndroidName.clear();
    bDeleteFromDevice = false;
    sHandheldFolder.clear();
    sAndroidPackage = QString::fromLatin1(kDefaultAndroidPackage);
}

void TOptionsEnv::LoadFromRegistry(TKVRootKey ARoot, const QString &APath, const QString &) {
    SetDefaults();
    TKVRegistry reg(ARoot, KEY_ALL_ACCESS);
    if (!reg.OpenKey(APath, true) && !reg.OpenKeyReadOnly(APath))
        return;
    if (reg.ValueExists(QStringLiteral("AndroidPath")))
        sAndroidPath = reg.ReadString(QStringLiteral("AndroidPath"));
    if (reg.ValueExists(QStringLiteral("AndroidName")))
        sAndroidName = reg.ReadString(QStringLiteral("AndroidName"));
    if (reg.ValueExists(QStringLiteral("DeleteFromDevice")))
        bDeleteFromDevice = reg.ReadBool(QStringLiteral("DeleteFromDevice"));
    if (reg.ValueExists(QStringLiteral("HandheldFolder")))
        sHandheldFolder = reg.ReadString(QStringLiteral("HandheldFolder")).trimmed();
    if (reg.ValueExists(QStringLiteral("AndroidPackage"))) {
        const QString p = reg.ReadString(QStringLiteral("AndroidPackage")).trimmed();
        // A stored name that is blank after trimming counts as absent, so the default package
        // stays.
        if (!p.isEmpty())
            sAndroidPackage = p;
    }
}

void TOptionsEnv::SaveToRegistry(TKVRootKey ARoot, const QString &APath, const QString &) const {
    TKVRegistry reg(ARoot, KEY_ALL_ACCESS);
    // A load falls back to defaults silently, but a save that cannot open the key throws, so
    // callers must expect ERegistryException.
    if (!reg.OpenKey(APath, true))
        throw ERegistryException(("Cannot open " + APath).toStdString());
    reg.WriteString(QStringLiteral("AndroidPath"), sAndroidPath);
    reg.WriteString(QStringLiteral("AndroidName"), sAndroidName);
    reg.WriteBool(QStringLiteral("DeleteFromDevice"), bDeleteFromDevice);
    reg.WriteString(QStringLiteral("HandheldFolder"), sHandheldFolder);
}

} // namespace Android
