#include "base/KVSysVar.h"

#include <QMimeDatabase>
#include <QProcess>
#include <QStandardPaths>

#include "platform/KVShellFolders.h"

QString GetSpecialFolderPath(int csidl) {
    using kvplatform::TSpecialFolder;
    QString path;
    switch (csidl) {
    case CSIDL_PERSONAL:
        path = kvplatform::SpecialFolderPath(TSpecialFolder::Documents);
        break;
    case CSIDL_LOCAL_APPDATA:
        path = kvplatform::SpecialFolderPath(TSpecialFolder::LocalAppData);
        break;
    case CSIDL_COMMON_DOCUMENTS:
        path = kvplatform::SpecialFolderPath(TSpecialFolder::CommonDocuments);
        break;
    default:
        return QString();
    }
    return path.size() > kMaxSpecialFolderPath ? QString() : path;
}

bool IsExtensionAssociated(const QString &aExtension) {
    const QString ext = aExtension.startsWith(QLatin1Char('.')) ? aExtension.mid(1) : aExtension;
    if (ext.isEmpty())
        return false;
    const QList<QMimeType> types = QMimeDatabase().mimeTypesForFileName(QStringLiteral("test.") + ext);
    if (types.isEmpty())
        return false;
    const QString xdg = QStandardPaths::findExecutable(QStringLiteral("xdg-mime"));
    if (xdg.isEmpty())
        return false;
    for (const QMimeType &type : types) {
        QProcess p;
        // the type name goes as one argument, never through a shell
        p.start(xdg, {QStringLiteral("query"), QStringLiteral("default"), type.name()});
        if (!p.waitForFinished(10000)) {
            p.kill();
            p.waitForFinished(1000);
            continue;
        }
        if (p.exitStatus() == QProcess::NormalExit && p.exitCode() == 0 &&
            !p.readAllStandardOutput().trimmed().isEmpty())
            return true;
    }
    return false;
}
