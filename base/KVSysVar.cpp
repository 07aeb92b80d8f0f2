#include "base/KVSysVar.h"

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
