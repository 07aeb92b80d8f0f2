/*
 * Moves the tool's settings between memory and two registry keys, one for the tool's own options
 * and one for the port. Loading tolerates missing or mistyped values and keeps the member as it
 * was, so callers set the defaults first; saving reports a key that cannot be opened by an
 * exception.
 */
#include "programs/tools/calib/OptionsEnv.h"

#include "platform/KVRegistry.h"

#include <QString>

#include <string>

namespace Calib {

namespace {
using namespace kvplatform;

void ReadInt(const TKVRegistry &reg, const char *name, int &value) {
    const QString n = QString::fromLatin1(name);
    if (!reg.ValueExists(n))
        return;
    try {
        value = reg.ReadInteger(n);
    } catch (const ERegistryException &) {
        // A value of another type keeps what was there.
    }
}
} // namespace

// Assigns a fresh object, so the member initializers of the class are the only place for defaults.
void TOptionsEnv::SetDefaults() { *this = TOptionsEnv{}; }

void TOptionsEnv::LoadFromRegistry() {
    {
        TKVRegistry reg;
        if (reg.OpenKey(QString::fromLatin1(kCalibKey), true)) {
            // ReadInt works on an int, so the flag takes a detour; any value other than 0 counts
            // as true.
            int auto_ = bAutoContact ? 1 : 0;
            ReadInt(reg, "AutoContact", auto_);
            bAutoContact = auto_ != 0;
            ReadInt(reg, "MainToolBarSize", iMainToolBarSize);
            ReadInt(reg, "MainToolBarPos", iMainToolBarPos);
        }
    }
    // Read-only and only if the key exists, so loading never creates the port's key.
    TKVRegistry reg(HKEY_CURRENT_USER, KEY_READ);
    if (reg.KeyExists(QString::fromLatin1(kCalibSetupKey)) && reg.OpenKeyReadOnly(QString::fromLatin1(kCalibSetupKey)))
        ReadInt(reg, "PortForDevice", iRegPortPrb);
}

void TOptionsEnv::SaveToRegistry() const {
    {
        TKVRegistry reg;
        if (!reg.OpenKey(QString::fromLatin1(kCalibKey), true))
            throw ERegistryException(std::string("Cannot open ") + kCalibKey);
        reg.WriteBool(QStringLiteral("AutoContact"), bAutoContact);
        reg.WriteInteger(QStringLiteral("MainToolBarSize"), iMainToolBarSize);
        reg.WriteInteger(QStringLiteral("MainToolBarPos"), iMainToolBarPos);
    }
    // The tool's options are already written at this point and stay so if this key cannot be
    // opened.
    TKVRegistry reg;
    if (!reg.OpenKey(QString::fromLatin1(kCalibSetupKey), true))
        throw ERegistryException(std::string("Cannot open ") + kCalibSetupKey);
    reg.WriteInteger(QStringLiteral("PortForDevice"), iRegPortPrb);
}

} // namespace Calib
