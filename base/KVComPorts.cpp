#include "base/KVComPorts.h"

#include "platform/KVRegistry.h"
#include "platform/KVSerialApi.h"

#include <QRegularExpression>
#include <QDir>
#include <algorithm>

namespace {

// Name order with a trailing number compared as a number.
bool NaturalLess(const QString &a, const QString &b)
{
    static const QRegularExpression kTail(QStringLiteral("^(.*?)([0-9]+)$"));
    const auto ma = kTail.match(a), mb = kTail.match(b);
    if (ma.hasMatch() && mb.hasMatch() && ma.captured(1) == mb.captured(1))
        return ma.captured(2).toULongLong() < mb.captured(2).toULongLong();
    return a < b;
}

// Entries of aFolder matching aPattern, in natural order (ttyS2 before ttyS10).
QStringList Entries(const QString &aFolder, const QString &aPattern)
{
    QDir dir(aFolder);
    QStringList names = dir.entryList({aPattern}, QDir::System | QDir::Files | QDir::NoDotAndDotDot);
    std::sort(names.begin(), names.end(), NaturalLess);
    QStringList paths;
    for (const QString &n : names)
        paths << dir.absoluteFilePath(n);
    return paths;
}

} // namespace

QStringList ListSerialDevices(const QString &aDevRoot)
{
    QString root = aDevRoot;
    if (root.endsWith(QLatin1Char('/')))
        root.chop(1);
    QStringList devices = Entries(root + QStringLiteral("/serial/by-id"), QStringLiteral("*"));
    for (const char *pattern : {"ttyUSB*", "ttyACM*", "ttyS*"})
        devices << Entries(root, QString::fromLatin1(pattern));
    return devices;
}

QString ComPortDevicePath(const QString &aPortName)
{
    return KVSerial::ResolvePortName(aPortName);
}

QString StoredComPortPath(const QString &aPortName)
{
    using namespace kvplatform;
    try {
        TKVRegistry reg(HKEY_CURRENT_USER, KEY_READ);
        if (reg.OpenKeyReadOnly(QString::fromLatin1(kPortsKey)) && reg.ValueExists(aPortName) &&
            reg.GetDataType(aPortName) == TRegDataType::String)
            return reg.ReadString(aPortName).trimmed();
    } catch (const ERegistryException &) {
    }
    return QString();
}

void StoreComPortPath(const QString &aPortName, const QString &aPath)
{
    using namespace kvplatform;
    TKVRegistry reg(HKEY_CURRENT_USER, KEY_ALL_ACCESS);
    if (!reg.OpenKey(QString::fromLatin1(kPortsKey), true))
        throw ERegistryException("the port settings cannot be opened");
    const QString path = aPath.trimmed();
    if (path.isEmpty())
        reg.DeleteValue(aPortName);
    else
        reg.WriteString(aPortName, path);
}
