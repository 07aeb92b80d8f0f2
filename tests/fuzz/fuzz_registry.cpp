// Settings store: any bytes as the user's hive file either read or are
// reported as damaged (and set aside), never crash. A hive that reads is
// rewritten whole by the next change; after a key is added and removed
// again, the file holds the same keys and values as the one read first.

#include "tests/fuzz/FuzzCommon.h"

#include "platform/KVRegistry.h"

#include <QDir>
#include <QFileInfo>
#include <QStringList>

#include <fcntl.h>
#include <sys/stat.h>

using limnoro::fuzz::Check;
using namespace kvplatform;

namespace {

// The hive keeps what it read until the file's stamp changes; a stamp of its
// own for every input keeps two inputs written within one clock tick apart.
void Stamp(const QString &path) {
    static int64_t n = 0;
    ++n;
    const struct timespec times[2] = {{1000000000 + n / 1000000000, n % 1000000000},
                                      {1000000000 + n / 1000000000, n % 1000000000}};
    ::utimensat(AT_FDCWD, QFile::encodeName(path).constData(), times, 0);
}

// Every key with its values and their types, in the store's order.
QStringList Dump(TKVRootKey root) {
    QStringList out;
    TKVRegistry reg(root, KEY_READ);
    QStringList todo;
    for (const QString &k : reg.GetKeyNames())
        todo << k;
    for (int i = 0; i < todo.size(); ++i) {
        const QString key = todo[i];
        if (!reg.OpenKeyReadOnly(key))
            continue;
        out << QStringLiteral("[%1]").arg(key);
        for (const QString &name : reg.GetValueNames()) {
            const TRegDataType type = reg.GetDataType(name);
            QString v = QStringLiteral("%1:%2").arg(name).arg(static_cast<uint32_t>(type));
            if (type == TRegDataType::String || type == TRegDataType::ExpandString)
                v += u'=' + reg.ReadString(name);
            else if (type == TRegDataType::DWord)
                v += u'=' + QString::number(reg.ReadInteger(name));
            out << v;
        }
        for (const QString &sub : reg.GetKeyNames())
            todo << key + u'\\' + sub;
        reg.CloseKey();
    }
    return out;
}

} // namespace

extern "C" int LLVMFuzzerTestOneInput(const uint8_t *data, size_t size) {
    limnoro::fuzz::Home();
    const QString path = HiveFilePath(TKVRootKey::CurrentUser);
    bool damaged = false;
    SetRegistryReportHandler([&](const QString &) { damaged = true; });
    Check(limnoro::fuzz::WriteFile(path, limnoro::fuzz::Bytes(data, size)), "hive written");
    Stamp(path);
    const QStringList first = Dump(TKVRootKey::CurrentUser);
    if (damaged) {
        // set aside as damaged: clear the way for the next input
        const QFileInfo hive(path);
        QDir dir = hive.absoluteDir();
        for (const QString &aside : dir.entryList({hive.fileName() + QStringLiteral(".damaged-*")}, QDir::Files))
            dir.remove(aside);
    } else {
        TKVRegistry reg(TKVRootKey::CurrentUser, KEY_ALL_ACCESS);
        const QString key = QStringLiteral("LIMNORO FUZZ ROUND TRIP");
        if (!reg.KeyExists(key)) {
            Check(reg.OpenKey(key, true), "a key can be made");
            reg.WriteString(QStringLiteral("written"), QStringLiteral("yes"));
            reg.CloseKey();
            Check(reg.DeleteKey(key), "the key can be deleted");
            Check(Dump(TKVRootKey::CurrentUser) == first, "read, rewrite, read gives the same keys and values");
            Check(!damaged, "a rewritten hive reads back");
        }
    }
    SetRegistryReportHandler(nullptr);
    return 0;
}
