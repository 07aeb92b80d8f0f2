/*
 * Holds the steps of the option templates that do not depend on the record type: opening a key for
 * writing and making a folder usable.
 */
#include "conversion/KVOptCnvFields.h"

#include "base/KVEnv.h"

namespace KVOptCnvFields {

void OpenForWrite(kvplatform::TKVRegistry &reg, const QString &key) {
    if (!reg.OpenKey(key, true))
        throw kvplatform::ERegistryException(
            QStringLiteral("Cannot open registry key %1 for writing").arg(key).toStdString());
}

bool ResolvePath(QString &path) {
    const QString stored = path;
    path = SelectUsableFolder(path, DefaultExportPath());
    // A stored "C:/Out" becomes "C:/Out/" and counts as changed; a difference in letter case alone
    // does not.
    return path.compare(stored, Qt::CaseInsensitive) != 0;
}

} // namespace KVOptCnvFields
