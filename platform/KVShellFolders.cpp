#include "platform/KVShellFolders.h"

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
    case TSpecialFolder::CommonDocuments:
        // What a program writes goes to its user's data folder: a machine's
        // folder that happens to be writable (root's /usr/local/share, an
        // install prefix on XDG_DATA_DIRS) is the installation's, not the
        // user's.
        return withoutTrailingSeparator(QStandardPaths::writableLocation(QStandardPaths::GenericDataLocation));
    }
    return QString();
}

} // namespace kvplatform
