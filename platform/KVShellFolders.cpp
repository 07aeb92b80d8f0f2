#include "platform/KVShellFolders.h"

#include <QDir>
#include <QFileInfo>
#include <QStandardPaths>

namespace kvplatform {

namespace {
QString withoutTrailingSeparator(QString path) {
    while (path.size() > 1 && path.endsWith(u'/'))
        path.chop(1);
    return path;
}
} // namespace

QString SpecialFolderPath(TSpecialFolder folder) {
    switch (folder) {
    case TSpecialFolder::Documents:
        return withoutTrailingSeparator(QStandardPaths::writableLocation(QStandardPaths::DocumentsLocation));
    case TSpecialFolder::LocalAppData:
        return withoutTrailingSeparator(QStandardPaths::writableLocation(QStandardPaths::GenericDataLocation));
    case TSpecialFolder::CommonDocuments: {
        const QString user = QStandardPaths::writableLocation(QStandardPaths::GenericDataLocation);
        const QStringList all = QStandardPaths::standardLocations(QStandardPaths::GenericDataLocation);
        for (const QString &dir : all) {
            if (QDir::cleanPath(dir) == QDir::cleanPath(user))
                continue;
            const QFileInfo info(dir);
            if (info.isDir() && info.isWritable())
                return withoutTrailingSeparator(dir);
        }
        return withoutTrailingSeparator(user);
    }
    }
    return QString();
}

} // namespace kvplatform
