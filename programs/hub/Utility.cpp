#include "programs/hub/Utility.h"

#include <QDir>
#include <QFileInfo>

namespace ManagerNG {

namespace {

QString filePartUpper(const QString &aFileName) { return QFileInfo(aFileName).fileName().toUpper(); }

uint32_t hexOrZero(const QString &aText) {
    bool ok = false;
    const uint32_t v = aText.toUInt(&ok, 16);
    return ok ? v : 0;
}

bool isLogger(const QString &aName) { return aName.size() > 1 && aName[1] == QLatin1Char('M'); }

} // namespace

QString DeviceTextOfFileName(const QString &aFileName) {
    const QString name = filePartUpper(aFileName);
    if (name.size() < 2) return QString();
    QString prefix;
    switch (name[1].unicode()) {
    case 'B': prefix = QStringLiteral("PELLAM #"); break;
    case 'I': prefix = QStringLiteral("KVI #"); break;
    case 'L': prefix = QStringLiteral("KVL #"); break;
    case 'M': prefix = QStringLiteral("MDL #"); break;
    case 'P': prefix = QStringLiteral("KVP #"); break;
    case 'U': prefix = QStringLiteral("PLEXA #"); break;
    default: break;
    }
    const QString serial = isLogger(name) ? name.mid(2, 3) : name.mid(2, 4);
    return prefix + QString::number(hexOrZero(serial));
}

int32_t RecNumberOfFileName(const QString &aFileName) {
    const QString name = filePartUpper(aFileName);
    return int32_t(hexOrZero(isLogger(name) ? name.mid(5, 3) : name.mid(6, 2)));
}

void DevFileNameToIds(const QString &aFileName, uint8_t &aTypeID, uint16_t &aSerial, uint16_t &aRecCounter) {
    aTypeID = 0;
    aSerial = 0;
    aRecCounter = 0;
    const QString name = filePartUpper(aFileName);
    if (name.size() != 12) return;
    switch (name[1].unicode()) {
    case 'B': aTypeID = 9; break;
    case 'I': aTypeID = 6; break;
    case 'L': aTypeID = 1; break;
    case 'M': aTypeID = 58; break;
    case 'P': aTypeID = 8; break;
    case 'U': aTypeID = 56; break;
    default: break;
    }
    const bool mdl = isLogger(name);
    aSerial = uint16_t(hexOrZero(mdl ? name.mid(2, 3) : name.mid(2, 4)));
    aRecCounter = uint16_t(hexOrZero(mdl ? name.mid(5, 3) : name.mid(6, 2)));
}

bool UtilDirectoryExists(const QString &aFolder) { return !aFolder.isEmpty() && QFileInfo(aFolder).isDir(); }

bool UtilForceDirectories(const QString &aFolder) { return !aFolder.isEmpty() && QDir().mkpath(aFolder); }

int ChooseToolBar(int32_t aToolBarSize, int32_t aColorGroup, int &aHeight) {
    static constexpr int kHeights[3] = {30, 38, 54};
    if (aToolBarSize < 1 || aToolBarSize > 3) {
        aHeight = 0;
        return -1;
    }
    aHeight = kHeights[aToolBarSize - 1];
    const int colour = aColorGroup == 0 ? 0 : (aColorGroup == 2 ? 2 : 1);
    return (aToolBarSize - 1) * 3 + colour;
}

} // namespace ManagerNG
