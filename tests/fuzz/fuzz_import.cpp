// The import of recordings from an archive or a folder: the first input
// byte picks an archive (the rest is the archive's bytes) or a folder (the
// rest is cut into a device, a data and a log file of one recording by two
// length bytes each). The unpacking refuses or extracts, the import ends
// with OK or an error and writes nothing outside the project, and what it
// merged is in time order.

#include "tests/fuzz/FuzzCommon.h"

#include "device/KVFiles.h"
#include "platform/KVZip.h"
#include "tests/common/ImportRecordings.h"

#include <QDirIterator>
#include <QFileInfo>

using limnoro::fuzz::Check;

namespace {

constexpr int64_t kMaxFuzzEntry = 1 << 20;

QString Fresh(const QString &name) {
    const QString path = limnoro::fuzz::HomePath(name) + u'/';
    QDir(path).removeRecursively();
    QDir().mkpath(path);
    return path;
}

// Records of a merged data or log file follow each other in time.
void CheckOrdered(const QString &path, int32_t recSize) {
    const QByteArray b = limnoro::fuzz::ReadFile(path);
    uint32_t last = 0;
    for (qsizetype at = 0; recSize >= 4 && at + recSize <= b.size(); at += recSize) {
        uint32_t t = 0;
        for (int i = 0; i < 4; ++i)
            t |= uint32_t(uint8_t(b[at + i])) << (8 * i);
        t &= 0x7FFFFFFFu;
        Check(t >= last, "merged records in time order");
        last = t;
    }
}

} // namespace

extern "C" int LLVMFuzzerTestOneInput(const uint8_t *data, size_t size) {
    if (size < 1)
        return 0;
    limnoro::fuzz::Home();
    TKVCustomFile::SetErrorBox([](const QString &, const QString &) {});
    const QString source = Fresh(QStringLiteral("source"));
    const QString project = Fresh(QStringLiteral("project"));
    const QByteArray rest = limnoro::fuzz::Bytes(data + 1, size - 1);
    if ((data[0] & 1) == 0) {
        const QString zip = limnoro::fuzz::HomePath(QStringLiteral("in.zip"));
        Check(limnoro::fuzz::WriteFile(zip, rest), "archive written");
        try {
            UnpackImportArchive(zip, source, kMaxFuzzEntry, {}, 0);
        } catch (const kvplatform::TKVZipError &) {
            return 0;
        }
        QDirIterator it(source, QDir::AllEntries | QDir::Hidden | QDir::System | QDir::NoDotAndDotDot,
                        QDirIterator::Subdirectories);
        while (it.hasNext()) {
            const QFileInfo fi(it.next());
            Check(fi.isFile() && !fi.isSymLink() && fi.path() + u'/' == source, "only plain files at the top");
            Check(fi.size() <= kMaxFuzzEntry, "no entry past its bound");
        }
    } else {
        qsizetype at = 0;
        const auto take = [&] {
            if (at + 2 > rest.size())
                return rest.mid(at);
            const int n = uint8_t(rest[at]) | uint8_t(rest[at + 1]) << 8;
            const QByteArray part = rest.mid(at + 2, n);
            at += 2 + n;
            return part;
        };
        limnoro::fuzz::WriteFile(source + QStringLiteral("AL123401.DEV"), take());
        limnoro::fuzz::WriteFile(source + QStringLiteral("DL123401.KDL"), take());
        limnoro::fuzz::WriteFile(source + QStringLiteral("LL123401.LOG"), take());
    }
    limnoro::test::ImportRecordings(source, project);
    QDirIterator it(project, QDir::Files | QDir::Hidden | QDir::System, QDirIterator::Subdirectories);
    while (it.hasNext()) {
        const QString f = it.next();
        Check(QFileInfo(f).canonicalFilePath().startsWith(QFileInfo(project).canonicalFilePath()),
              "inside the project");
        if (f.endsWith(QStringLiteral(".LOG")))
            CheckOrdered(f, 32);
    }
    return 0;
}
