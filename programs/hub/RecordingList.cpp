/*
 * Collects the recordings of a project from disk and sorts a view of them. CreateListOfAllFiles
 * starts one scan per device-letter folder; ReadRecordingList takes the names and the record size
 * from each device file's header, lets readDataFile add the count and times from the matching data
 * file, and calls itself for the subfolders. Files are opened relative to the descriptor of the
 * folder being read. The list owns the items while a view holds bare pointers to them, so a view
 * is invalid once the list is cleared. Sorting reorders the view and leaves the list as it is.
 */
#include "programs/hub/RecordingList.h"

#include "base/KVDecl_MDLV2.h"
#include "base/KVFileTools.h"
#include "base/KVLocalization.h"
#include "platform/KVCodePage.h"

#include <QDir>
#include <QFile>
#include <QFileInfo>

#include <algorithm>
#include <cerrno>
#include <cstring>
#include <dirent.h>
#include <fcntl.h>
#include <sys/stat.h>
#include <unistd.h>

namespace ManagerNG {

namespace {

// Header bytes the list reads of a device file: record size and the three
// names; probe families and the logger keep them at different offsets.
constexpr int kHeaderSize = 160;
// Byte offsets into the header. Nothing checks them at run time, so each field must end within
// kHeaderSize: the logger's last one ends at 144 + 16 = 160, exactly the limit.
struct THeaderLayout {
    int RecSizeAt, FieldAt, PointAt, RecAt;
};
constexpr THeaderLayout kProbeHeader{10, 64, 96, 128};
constexpr THeaderLayout kLoggerHeader{8, 80, 112, 144};
constexpr int kFieldWidth = 28, kPointWidth = 28, kRecWidth = 16;

// A text ends at its first zero byte or, without one, fills the whole field, so no terminator is
// needed. A field of zeros gives an empty text.
QString headerText(const QByteArray &aHeader, int aAt, int aWidth) {
    const char *p = aHeader.constData() + aAt;
    const void *nul = std::memchr(p, 0, size_t(aWidth));
    const int len = nul ? int(static_cast<const char *>(nul) - p) : aWidth;
    return kvplatform::AnsiToString(QByteArray(p, len)).toUpper();
}

// The second character decides, in either case; the size test guards the index.
bool isLogger(const QString &aName) { return aName.size() > 1 && aName[1].toUpper() == QLatin1Char('M'); }

// Twelve characters are eight for the base name and four for ".DEV"; ReadRecordingList relies on
// that when it builds the data file's name.
bool isListedDevFile(const QString &aName) {
    return aName.size() == 12 && aName.endsWith(QStringLiteral(".DEV"), Qt::CaseInsensitive) && IsDevFileName(aName);
}

// The u32 at aOffset (missing bytes 0); 0 when it cannot be read.
uint32_t readTimeAt(int aFd, qint64 aOffset) {
    // Zeroed first, so that a read cut short by the end of the file leaves the missing high bytes
    // 0: the bytes 34 12 alone give 0x1234.
    uint8_t b[4] = {0, 0, 0, 0};
    ssize_t n;
    do
        n = ::pread(aFd, b, sizeof b, off_t(aOffset));
    while (n < 0 && errno == EINTR);
    if (n < 0)
        return 0;
    // Put together low byte first, so the result does not depend on the machine's byte order.
    return uint32_t(b[0]) | uint32_t(b[1]) << 8 | uint32_t(b[2]) << 16 | uint32_t(b[3]) << 24;
}

uint32_t readTimeAt(QFile &aFile, qint64 aOffset) {
    uint8_t b[4] = {0, 0, 0, 0};
    if (!aFile.seek(aOffset) || aFile.read(reinterpret_cast<char *>(b), 4) < 0)
        return 0;
    return uint32_t(b[0]) | uint32_t(b[1]) << 8 | uint32_t(b[2]) << 16 | uint32_t(b[3]) << 24;
}

// Size, first time and the time of the last whole record of the data file
// aName in the folder aDir: one opening, then reads at those offsets.
void readDataFile(int aDir, const QByteArray &aName, TRecordingItem &aItem) {
    // The time takes the first four bytes of a record, so a smaller or equal size leaves no room
    // for data. The test also keeps the division below from dividing by zero; the item keeps its
    // zero count and times.
    if (aItem.RecSize <= 4)
        return;
    const int fd = ::openat(aDir, aName.constData(), O_RDONLY | O_CLOEXEC);
    if (fd < 0)
        return;
    struct stat st {};
    if (::fstat(fd, &st) == 0 && st.st_size > 0) {
        // Division drops a partial last record: 1050 bytes at 100 per record make 10 whole ones,
        // the last starting at 900.
        const qint64 whole = qint64(st.st_size) / aItem.RecSize;
        // With bit 31 cleared the value fits a signed 32-bit integer without turning negative.
        aItem.FirstTime = int32_t(readTimeAt(fd, 0) & 0x7FFFFFFFu);
        aItem.LastTime = int32_t(readTimeAt(fd, whole > 1 ? (whole - 1) * aItem.RecSize : 0) & 0x7FFFFFFFu);
        aItem.NumOfRecords = int32_t(whole);
    }
    ::close(fd);
}

QString unreadableText(const QString &aPath) {
    return LangText(QStringLiteral("Gerätedatei kann nicht gelesen werden, übersprungen: "),
                    QStringLiteral("Device file cannot be read, skipped: ")) +
           QDir::toNativeSeparators(aPath);
}

} // namespace

// Unlike the times in a TRecordingItem, the result keeps bit 31 as stored.
uint32_t ReadLastWholeRecTime(const QString &aPath, int32_t aRecSize) {
    QFile f(aPath);
    if (aRecSize <= 0 || !f.open(QIODevice::ReadOnly))
        return 0;
    const qint64 whole = f.size() / aRecSize;
    return readTimeAt(f, whole > 1 ? (whole - 1) * aRecSize : 0);
}

// Appends and never clears, since the recursion shares one list: the files of this folder come
// first, then those of each subfolder.
void ReadRecordingList(const QString &aFolder, TRecordingList &aList, QStringList *aWarnings, int aDepth) {
    QString folder = aFolder;
    IncludeBackslash(folder);
    // One reading of the folder gives its files and its sub-folders; the
    // kind of an entry comes with its name, and a file whose name is no
    // device file's is not looked at.
    DIR *dir = ::opendir(QFile::encodeName(folder).constData());
    // A folder that cannot be opened adds no warning, unlike a device file.
    if (!dir)
        return;
    const int dirFd = ::dirfd(dir);
    QStringList files, subs;
    while (const dirent *e = ::readdir(dir)) {
        const char *raw = e->d_name;
        // Without skipping "." and ".." the recursion would visit this folder and its parent
        // again.
        if (raw[0] == '.' && (raw[1] == 0 || (raw[1] == '.' && raw[2] == 0)))
            continue;
        unsigned char type = e->d_type;
        // Some file systems do not supply the kind with the name. The lookup does not follow
        // links, so a link to a folder is not taken for one.
        if (type == DT_UNKNOWN) {
            struct stat st {};
            if (::fstatat(dirFd, raw, &st, AT_SYMLINK_NOFOLLOW) != 0)
                continue;
            // Every remaining kind becomes DT_LNK, which neither branch below accepts.
            type = S_ISDIR(st.st_mode) ? DT_DIR : S_ISREG(st.st_mode) ? DT_REG : DT_LNK;
        }
        if (type == DT_DIR)
            subs << QFile::decodeName(raw);
        else if (type == DT_REG) {
            const QString name = QFile::decodeName(raw);
            if (isListedDevFile(name))
                files << name;
        }
    }
    // Names that differ only in case are ordered by a second, exact comparison, so the result does
    // not depend on the order readdir delivers.
    const auto byName = [](const QString &a, const QString &b) {
        const int c = QString::compare(a, b, Qt::CaseInsensitive);
        return c != 0 ? c < 0 : a < b;
    };
    std::sort(files.begin(), files.end(), byName);
    std::sort(subs.begin(), subs.end(), byName);

    for (const QString &name : files) {
        const int fd = ::openat(dirFd, QFile::encodeName(name).constData(), O_RDONLY | O_CLOEXEC | O_NOFOLLOW);
        struct stat st {};
        if (fd < 0 || ::fstat(fd, &st) != 0) {
            if (fd >= 0)
                ::close(fd);
            if (aWarnings)
                aWarnings->append(unreadableText(folder + name));
            continue;
        }
        QByteArray header(kHeaderSize, '\0');
        // A file shorter than the header stays in the list with empty names and record size 0, for
        // which readDataFile reads nothing. A file long enough whose header cannot be read in full
        // is skipped with a warning.
        if (st.st_size >= kHeaderSize) {
            ssize_t got;
            do
                got = ::pread(fd, header.data(), kHeaderSize, 0);
            while (got < 0 && errno == EINTR);
            if (got != kHeaderSize) {
                ::close(fd);
                if (aWarnings)
                    aWarnings->append(unreadableText(folder + name));
                continue;
            }
        }
        ::close(fd);
        auto item = std::make_unique<TRecordingItem>();
        item->FileName = name;
        // Limited before narrowing, as a larger size would not fit the field.
        item->DevFileSize = int32_t(std::min<qint64>(st.st_size, INT32_MAX));
        const bool logger = isLogger(name);
        const THeaderLayout &h = logger ? kLoggerHeader : kProbeHeader;
        // Low byte first; the casts stop bytes above 127 from counting as negative. The bytes 2C
        // 01 give 300.
        item->RecSize = uint8_t(header[h.RecSizeAt]) | uint8_t(header[h.RecSizeAt + 1]) << 8;
        item->FieldName = headerText(header, h.FieldAt, kFieldWidth);
        item->PointName = headerText(header, h.PointAt, kPointWidth);
        item->RecName = headerText(header, h.RecAt, kRecWidth);
        // Only the first letter of the base name changes: a logger file ending in M123456.DEV
        // leads to DM123456.MDL, other families to the extension .KDL.
        const QString dataName =
            QLatin1Char('D') + name.mid(1, 7).toUpper() + (logger ? QStringLiteral(".MDL") : QStringLiteral(".KDL"));
        // The path is relative to this folder, so the folder must stay open until the loop has
        // ended.
        readDataFile(dirFd, QFile::encodeName(RecPartOfFileName(name.toUpper()) + QLatin1Char('/') + dataName), *item);
        // Empty device files are dropped here without a warning.
        if (item->DevFileSize > 0)
            aList.push_back(std::move(item));
    }
    ::closedir(dir);

    // The folder is closed by now, so a deep tree does not hold one descriptor open per level.
    // Folders at depth 8 are still read, their subfolders are not.
    if (aDepth >= kMaxScanDepth)
        return;
    for (const QString &sub : subs)
        if (sub != QStringLiteral("NEW"))
            ReadRecordingList(folder + sub, aList, aWarnings, aDepth + 1);
}

void CreateListOfAllFiles(const QString &aProjectPath, TRecordingList &aList, QStringList *aWarnings) {
    // Cleared even when the path is empty, so that closing a project leaves no old items behind.
    aList.clear();
    if (aProjectPath.isEmpty())
        return;
    QString root = aProjectPath;
    IncludeBackslash(root);
    for (int type : {1, 8, 9, 6, 56, 58})
        ReadRecordingList(root + TypeIDToFileLetter(type), aList, aWarnings);
}

namespace {

// Orders by the bytes of the ANSI code page, not by Unicode or language rules. When the common
// part is equal the shorter text comes first: "AB" before "ABC".
int compareBytes(const QString &a, const QString &b) {
    const QByteArray x = kvplatform::StringToAnsi(a), y = kvplatform::StringToAnsi(b);
    const int n = std::min(x.size(), y.size());
    const int c = std::memcmp(x.constData(), y.constData(), size_t(n));
    if (c != 0)
        return c;
    return x.size() < y.size() ? -1 : (x.size() > y.size() ? 1 : 0);
}

// Compares without subtracting, so that large values of opposite sign cannot overflow.
template <class T> int cmp(T a, T b) { return a < b ? -1 : (a > b ? 1 : 0); }

int compareByColumn(const TRecordingItem &a, const TRecordingItem &b, int aColumn) {
    switch (aColumn) {
    case 1: return cmp(DeviceTextOfFileName(a.FileName), DeviceTextOfFileName(b.FileName));
    case 2: return cmp(RecNumberOfFileName(a.FileName), RecNumberOfFileName(b.FileName));
    case 3: return compareBytes(a.FieldName, b.FieldName);
    case 4: return compareBytes(a.PointName, b.PointName);
    case 5: return compareBytes(a.RecName, b.RecName);
    case 6: return cmp(a.NumOfRecords, b.NumOfRecords);
    case 7: return cmp(a.FirstTime, b.FirstTime);
    case 8: return cmp(a.LastTime, b.LastTime);
    default: return 0;
    }
}

} // namespace

void SortRecordingView(TRecordingView &aView, int aColumn, TSortFlags &aFlags) {
    if (aColumn < 1 || aColumn > 8)
        return;
    const bool up = aFlags.Up[aColumn];
    // Equal items yield false in both directions, as std::sort demands; negating the ascending
    // result would break that. The sort is not stable, so equal items may change places.
    std::sort(aView.begin(), aView.end(), [&](const TRecordingItem *a, const TRecordingItem *b) {
        const int c = compareByColumn(*a, *b, aColumn);
        return up ? c < 0 : c > 0;
    });
    // The first call for column 6 sorts ascending, the second descending; the other columns keep
    // their own direction.
    aFlags.Up[aColumn] = !up;
}

} // namespace ManagerNG
