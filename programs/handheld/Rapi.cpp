#include "programs/handheld/Rapi.h"

#include "programs/handheld/Device.h"
#include "programs/handheld/OptionsEnv.h"

#include "base/KVEnv.h"

#include <QDir>
#include <QFile>
#include <QFileInfo>

namespace Android::Rapi {

namespace {

bool gAttempted = false;
QString gRoot; // the handheld's folder, without trailing "/"; empty when not bound

QString ConfiguredFolder() {
    const QString env = qEnvironmentVariable(kCeSimVar);
    if (!env.isEmpty()) return env;
    TKVEnv e;
    return e.ReadStringFromRegistry(kvplatform::HKEY_CURRENT_USER, QString::fromLatin1(kAndroidKey),
                                    QString::fromLatin1(kCeFolderValue), QString());
}

} // namespace

bool LoadRapi() {
    if (!gAttempted) {
        gAttempted = true;
        const QString f = ConfiguredFolder();
        if (!f.isEmpty() && QDir::isAbsolutePath(f) && QFileInfo(f).isDir()) gRoot = QDir::cleanPath(f);
    }
    return !gRoot.isEmpty();
}

void UnloadRapi() {
    gAttempted = false;
    gRoot.clear();
}

bool CeRapiInit() { return !gRoot.isEmpty() && QFileInfo(gRoot).isDir(); }

void CeRapiUninit() {}

QString LocalPathOf(const QString &ADevicePath) {
    if (gRoot.isEmpty()) return QString();
    QString path = gRoot;
    for (const QString &part : ADevicePath.split(QLatin1Char('\\'), Qt::SkipEmptyParts)) {
        if (!IsSafeHandheldName(part)) return QString();
        path += QLatin1Char('/') + part;
    }
    return path;
}

uint32_t CeGetFileAttributes(const QString &ADevicePath) {
    const QFileInfo fi(LocalPathOf(ADevicePath));
    if (fi.filePath().isEmpty() || !fi.exists()) return kCeInvalidAttributes;
    return fi.isDir() ? kCeAttrDirectory : 0x80u; // FILE_ATTRIBUTE_NORMAL
}

std::optional<QList<TCeFindData>> CeFindAllFiles(const QString &APattern) {
    QString folder = APattern;
    if (folder.endsWith(QLatin1String("*.*"))) folder.chop(3);
    const QString local = LocalPathOf(folder);
    if (local.isEmpty() || !QFileInfo(local).isDir()) return std::nullopt;
    QList<TCeFindData> found;
    const QFileInfoList entries =
        QDir(local).entryInfoList(QDir::AllEntries | QDir::NoDotAndDotDot | QDir::Hidden | QDir::System, QDir::Name);
    for (const QFileInfo &fi : entries) found.push_back({fi.fileName(), fi.isDir() ? kCeAttrDirectory : 0x80u});
    return found;
}

bool ReadWholeFile(const QString &ADevicePath, QIODevice &AStream, qint64 AMaxBytes, QString &AError) {
    const QString local = LocalPathOf(ADevicePath);
    QFile f(local);
    if (local.isEmpty() || !QFileInfo(local).isFile() || !f.open(QIODevice::ReadOnly)) {
        AError = local.isEmpty() ? QStringLiteral("invalid path") : f.errorString();
        return false;
    }
    if (f.size() > AMaxBytes) {
        AError = QStringLiteral("file larger than %1 bytes").arg(AMaxBytes);
        return false;
    }
    constexpr qint64 kPiece = 65536;
    QByteArray buf(int(kPiece), Qt::Uninitialized);
    for (;;) {
        const qint64 n = f.read(buf.data(), kPiece);
        if (n < 0) {
            AError = f.errorString();
            return false;
        }
        if (n == 0) return true;
        if (AStream.write(buf.constData(), n) != n) {
            AError = AStream.errorString();
            return false;
        }
    }
}

bool CeDeleteFile(const QString &ADevicePath) {
    const QString local = LocalPathOf(ADevicePath);
    return !local.isEmpty() && QFileInfo(local).isFile() && QFile::remove(local);
}

QString ReadIdentValue(const QString &) { return QString(); }

bool CeGetVersionEx(int &, int &, int &) { return false; }

} // namespace Android::Rapi
