/*
 * Keeps the mapping from port names to device paths in the registry, finds the serial devices
 * present and describes them from sysfs. Whether a name is mapped is judged by the user's key and
 * then the machine's, while the stored path is read and written in the user's key alone. Registry
 * errors while reading count as "no mapping"; a key that can't be opened for writing throws.
 * Devices and mappings are looked up anew on each call, so adapters plugged in meanwhile are seen.
 */
#include "base/KVComPorts.h"

#include "base/KVLocalization.h"
#include "platform/KVRegistry.h"
#include "platform/KVSerialApi.h"

#include <QDir>
#include <QFile>
#include <QFileInfo>
#include <QRegularExpression>
#include <algorithm>

namespace {

// Name order with a trailing number compared as a number.
bool NaturalLess(const QString &a, const QString &b) {
    // The first group is lazy so that the second gets all trailing digits: "ttyS10" splits into
    // "ttyS" and "10". A greedy one would leave just "0".
    static const QRegularExpression kTail(QStringLiteral("^(.*?)([0-9]+)$"));
    const auto ma = kTail.match(a), mb = kTail.match(b);
    // Numbers are compared only behind the same stem: ttyS2 comes before ttyS10 because 2 < 10.
    // Other pairs compare as text.
    if (ma.hasMatch() && mb.hasMatch() && ma.captured(1) == mb.captured(1))
        return ma.captured(2).toULongLong() < mb.captured(2).toULongLong();
    return a < b;
}

// Entries of aFolder matching aPattern, in natural order (ttyS2 before ttyS10).
QStringList Entries(const QString &aFolder, const QString &aPattern) {
    QDir dir(aFolder);
    // Device nodes are neither files nor folders to QDir; without the System flag they would be
    // left out. A folder that doesn't exist gives an empty list.
    QStringList names = dir.entryList({aPattern}, QDir::System | QDir::Files | QDir::NoDotAndDotDot);
    std::sort(names.begin(), names.end(), NaturalLess);
    QStringList paths;
    for (const QString &n : names)
        paths << dir.absoluteFilePath(n);
    return paths;
}

// One line of a sysfs attribute file; empty when it cannot be read.
QString SysAttribute(const QString &aFolder, const char *aName) {
    QFile f(aFolder + QLatin1Char('/') + QLatin1String(aName));
    if (!f.open(QIODevice::ReadOnly))
        return QString();
    // Reads 256 bytes at most; trimming removes the newline that ends a sysfs value.
    return QString::fromUtf8(f.read(256)).trimmed();
}

// A registry mapping of the name, the user's first, then the machine's.
QString MappedPath(const QString &aPortName) {
    using namespace kvplatform;
    for (TKVRootKey root : {HKEY_CURRENT_USER, HKEY_LOCAL_MACHINE}) {
        // Caught inside the loop, so a failure with the user's key still lets the machine's key be
        // tried.
        try {
            TKVRegistry reg(root, KEY_READ);
            // Existence and type are checked before reading, so a value that isn't a string counts
            // as no mapping.
            if (reg.OpenKeyReadOnly(QString::fromLatin1(kPortsKey)) && reg.ValueExists(aPortName.trimmed()) &&
                reg.GetDataType(aPortName.trimmed()) == TRegDataType::String) {
                const QString path = reg.ReadString(aPortName.trimmed()).trimmed();
                // A blank value of the user does not hide the machine's mapping.
                if (!path.isEmpty())
                    return path;
            }
        } catch (const ERegistryException &) {}
    }
    return QString();
}

} // namespace

QStringList ListSerialDevices(const QString &aDevRoot) {
    QString root = aDevRoot;
    if (root.endsWith(QLatin1Char('/')))
        root.chop(1);
    // Duplicates are not removed: an adapter with a stable name is listed under it and again as,
    // say, ttyUSB0.
    QStringList devices = Entries(root + QStringLiteral("/serial/by-id"), QStringLiteral("*"));
    for (const char *pattern : {"ttyUSB*", "ttyACM*", "ttyS*"})
        devices << Entries(root, QString::fromLatin1(pattern));
    return devices;
}

QString ComPortDevicePath(const QString &aPortName) { return KVSerial::ResolvePortName(aPortName); }

// Leaves the machine's mapping out, so the chooser compares its text with the very value
// StoreComPortPath can change. The name is used as given, without trimming; the chooser passes it
// trimmed.
QString StoredComPortPath(const QString &aPortName) {
    using namespace kvplatform;
    try {
        TKVRegistry reg(HKEY_CURRENT_USER, KEY_READ);
        if (reg.OpenKeyReadOnly(QString::fromLatin1(kPortsKey)) && reg.ValueExists(aPortName) &&
            reg.GetDataType(aPortName) == TRegDataType::String)
            return reg.ReadString(aPortName).trimmed();
    } catch (const ERegistryException &) {}
    return QString();
}

void StoreComPortPath(const QString &aPortName, const QString &aPath) {
    using namespace kvplatform;
    TKVRegistry reg(HKEY_CURRENT_USER, KEY_ALL_ACCESS);
    if (!reg.OpenKey(QString::fromLatin1(kPortsKey), true))
        throw ERegistryException("the port settings cannot be opened");
    const QString path = aPath.trimmed();
    // A path of blanks only is empty after the trim and removes the value as well.
    if (path.isEmpty())
        reg.DeleteValue(aPortName);
    else
        reg.WriteString(aPortName, path);
}

bool IsComPortNumberName(const QString &aPortName) {
    static const QRegularExpression kCom(QStringLiteral("^COM([0-9]{1,2})$"),
                                         QRegularExpression::CaseInsensitiveOption);
    const QRegularExpressionMatch m = kCom.match(aPortName.trimmed());
    // The pattern lets 0 to 99 through, so the range is checked here: COM0 and COM17 fail, "com3"
    // and "COM01" pass.
    return m.hasMatch() && m.captured(1).toInt() >= 1 && m.captured(1).toInt() <= kComPortCount;
}

bool IsComPortMapped(const QString &aPortName) {
    return aPortName.trimmed().startsWith(QLatin1Char('/')) || !MappedPath(aPortName).isEmpty();
}

QString ComPortNotMappedText(const QString &aPortName, bool aWithOptionsPort) {
    const QString name = aPortName.trimmed();
    // Options > Port offers just the numbered names, so for a name like "Standard COM" the text
    // points to the device database alone.
    if (aWithOptionsPort && IsComPortNumberName(name))
        return LangText(
                   QStringLiteral("Der Schnittstellenname \"%1\" ist keinem seriellen Gerät zugeordnet. Wählen Sie "
                                  "sein Gerät in der Gerätedatenbank (Verbindung ansehen/bearbeiten) oder unter "
                                  "Optionen > Schnittstelle."),
                   QStringLiteral("The port name \"%1\" is not mapped to a serial device. Choose its device in "
                                  "the device database (view/edit the connection) or under Options > Port."))
            .arg(name);
    return LangText(QStringLiteral("Der Schnittstellenname \"%1\" ist keinem seriellen Gerät zugeordnet. Wählen Sie "
                                   "sein Gerät in der Gerätedatenbank (Verbindung ansehen/bearbeiten)."),
                    QStringLiteral("The port name \"%1\" is not mapped to a serial device. Choose its device in "
                                   "the device database (view/edit the connection)."))
        .arg(name);
}

QString ProposedComPortPath(const QString &aPortName, const QString &aDevRoot) {
    const QString name = aPortName.trimmed();
    // A machine mapping also rules out a proposal, though StoredComPortPath doesn't report it.
    if (IsComPortMapped(name))
        return QString();
    // COM2 to COM16 get no proposal; otherwise the same adapter would be offered for each of them.
    if (IsComPortNumberName(name) && name.compare(QLatin1String("COM1"), Qt::CaseInsensitive) != 0)
        return QString();
    QString root = aDevRoot;
    if (root.endsWith(QLatin1Char('/')))
        root.chop(1);
    const QStringList byId = Entries(root + QStringLiteral("/serial/by-id"), QStringLiteral("*"));
    // Links are counted, not adapters: one adapter with two ports has two links, and then nothing
    // is proposed.
    return byId.size() == 1 ? byId.first() : QString();
}

QString SerialDeviceDescription(const QString &aDevice, const QString &aSysRoot) {
    const QFileInfo link(aDevice);
    // The link's target gives the kernel's name, such as ttyUSB0, under which sysfs files the
    // port. A dangling link gives an empty target, which skips sysfs and leaves the by-id name
    // below as the source.
    const QString target = link.isSymLink() ? link.canonicalFilePath() : link.absoluteFilePath();
    const QString name = QFileInfo(target).fileName();
    // The nodes in /dev/pts are named by bare numbers, so the folder has to tell them.
    if (target.startsWith(QLatin1String("/dev/pts/")) || name == QLatin1String("ptmx"))
        return LangText(QStringLiteral("Pseudo-Terminal"), QStringLiteral("pseudo-terminal"));
    QString description;
    const QString tty = aSysRoot + QStringLiteral("/class/tty/") + name;
    const QFileInfo device(tty + QStringLiteral("/device"));
    if (!name.isEmpty() && device.exists()) {
        // Up from the port's device to the USB device that carries the
        // product texts (a USB serial port sits on an interface below it).
        QString folder = device.canonicalFilePath();
        // Starts from the resolved folder, as the parent of the "device" link itself would lie in
        // class/tty. With .../1-2/1-2:1.0/ttyUSB0 the third pass finds the product in 1-2. The
        // limit of four keeps the search from climbing to unrelated devices further up.
        for (int up = 0; up < 4 && !folder.isEmpty() && folder != QLatin1String("/"); ++up) {
            const QString product = SysAttribute(folder, "product");
            if (!product.isEmpty()) {
                const QString maker = SysAttribute(folder, "manufacturer");
                // The maker is left out where the product already begins with it, so it isn't
                // named twice.
                description =
                    maker.isEmpty() || product.startsWith(maker) ? product : maker + QLatin1Char(' ') + product;
                const QString serial = SysAttribute(folder, "serial");
                if (!serial.isEmpty())
                    description +=
                        LangText(QStringLiteral(", Seriennr. %1"), QStringLiteral(", serial no. %1")).arg(serial);
                break;
            }
            folder = QFileInfo(folder).absolutePath();
        }
        // The last part of the link's target is the driver's name, such as ftdi_sio; without the
        // link the name is empty and no brackets are added.
        const QString driver =
            QFileInfo(QFileInfo(tty + QStringLiteral("/device/driver")).canonicalFilePath()).fileName();
        // A type that can't be read is not "0" and so gives the plain built-in text.
        if (description.isEmpty() && name.startsWith(QLatin1String("ttyS"))) {
            // A built-in port's node exists whether or not a UART answers.
            description = SysAttribute(tty, "type") == QLatin1String("0")
                              ? LangText(QStringLiteral("eingebaute Schnittstelle, keine Hardware erkannt"),
                                         QStringLiteral("built-in port, no hardware found"))
                              : LangText(QStringLiteral("eingebaute serielle Schnittstelle"),
                                         QStringLiteral("built-in serial port"));
        } else if (!driver.isEmpty()) {
            description +=
                (description.isEmpty() ? QString() : QStringLiteral(" ")) + QStringLiteral("(%1)").arg(driver);
        }
    }
    // Last resort when sysfs told nothing, for example for a link whose device is gone.
    if (description.isEmpty() && link.isSymLink() && link.absolutePath().endsWith(QLatin1String("/serial/by-id"))) {
        // The stable name carries bus, vendor and product: usb-FTDI_FT232R_USB_UART_A123-if00-port0.
        QString id = link.fileName();
        // The example above loses "-if00-port0" here and "usb-" next; with its underscores
        // replaced it reads "FTDI FT232R USB UART A123".
        id.remove(QRegularExpression(QStringLiteral("-if[0-9]+(-port[0-9]+)?$")));
        id.remove(QRegularExpression(QStringLiteral("^[a-z]+-")));
        description = id.replace(QLatin1Char('_'), QLatin1Char(' '));
    }
    return description;
}
