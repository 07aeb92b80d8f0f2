#include "programs/handheld/Device.h"

namespace Android {

bool IsSafeHandheldName(const QString &aName) {
    if (aName.isEmpty() || aName == QLatin1String(".") || aName == QLatin1String("..")) return false;
    for (const QChar c : aName) {
        if (c == QLatin1Char('/') || c == QLatin1Char('\\') || c == QLatin1Char(':')) return false;
        if (c.unicode() < 0x20 || c.unicode() == 0x7F) return false;
    }
    return true;
}

void THandheldDevice::GetInfo(QStringList &ALines) const {
    ALines << QStringLiteral("Device: ") + DisplayName() << QStringLiteral("Connection: ") + ConnectionType()
           << QStringLiteral("Data folder: ") + DataFolderName();
}

} // namespace Android
