/*
 * Lists, inspects, copies and deletes entries below a root folder by walking down one directory
 * descriptor at a time, so each name is resolved against the folder already open and not against a
 * path string whose meaning could change midway. OpenFolder does this walk for the public calls:
 * listing opens the whole path, while the calls for a single entry stop at its parent, check the
 * last part themselves and then act on it through an "at" system call. Failures travel as
 * PortableError, which StatBelow turns into false. No state is kept between calls.
 */
#include "platform/PortableFolder.h"

#include "platform/Portable.h"

#include <QFile>
#include <QStringDecoder>

#include <algorithm>
#include <cerrno>
#include <cstring>
#include <dirent.h>
#include <fcntl.h>
#include <sys/stat.h>
#include <unistd.h>

namespace kvplatform {

namespace {

// One read of a file moves at most this many bytes.
constexpr qint64 kReadChunk = 65536;

QString SystemText(int aErr) { return QString::fromLocal8Bit(std::strerror(aErr)); }

QString Shown(const QString &aRoot, const QStringList &aParts) {
    return aParts.isEmpty() ? aRoot : aRoot + QLatin1Char('/') + aParts.join(QLatin1Char('/'));
}

// The error number is an argument so that a caller can save errno before a clean-up call such as
// close overwrites it.
[[noreturn]] void Raise(const QString &aWhat, const QString &aPath, int aErr) {
    throw PortableError(aWhat + QStringLiteral(" ") + aPath + QStringLiteral(": ") + SystemText(aErr));
}

// O_NOFOLLOW guards only the final component of a name, so a part such as "a/b" would let a link
// at "a" be followed. ".." would climb out of the folder, and a NUL would cut the C string short,
// so that another name is opened than the one checked.
void CheckPart(const QString &aPart, const QString &aRoot, const QStringList &aParts) {
    if (aPart.isEmpty() || aPart == QLatin1String(".") || aPart == QLatin1String("..") ||
        aPart.contains(QLatin1Char('/')) || aPart.contains(QChar(0)))
        throw PortableError(QStringLiteral("Invalid object path: ") + Shown(aRoot, aParts));
}

// Sole owner of one descriptor, with -1 for none. It can be moved but not copied, since two owners
// would close the same number twice and might hit a descriptor opened in between.
class TFd {
public:
    explicit TFd(int aFd = -1) : fd(aFd) {}
    ~TFd() { reset(); }
    TFd(const TFd &) = delete;
    TFd &operator=(const TFd &) = delete;
    TFd(TFd &&o) noexcept : fd(o.fd) { o.fd = -1; }
    void reset(int aFd = -1) {
        if (fd >= 0)
            ::close(fd);
        fd = aFd;
    }
    int get() const { return fd; }
    int release() {
        const int f = fd;
        fd = -1;
        return f;
    }

private:
    int fd;
};

// The folder aRoot/aParts[0..aCount), every part opened without following
// a link (a link to a folder fails as no folder).
TFd OpenFolder(const QString &aRoot, const QStringList &aParts, qsizetype aCount) {
    // O_PATH gives a handle that serves as a base for further lookups without needing read
    // permission on the folder. O_NOFOLLOW is absent here, so the root may itself be a link.
    TFd dir(::open(QFile::encodeName(aRoot).constData(), O_PATH | O_DIRECTORY | O_CLOEXEC));
    if (dir.get() < 0)
        Raise(QStringLiteral("Cannot open folder"), aRoot, errno);
    // With parts "a", "b" and aCount 1 the result is the descriptor of root/a, and "b" is left to
    // the caller. With aCount 0 it is the root itself.
    for (qsizetype i = 0; i < aCount; ++i) {
        CheckPart(aParts[i], aRoot, aParts);
        const QByteArray part = aParts[i].toUtf8();
        const int next = ::openat(dir.get(), part.constData(), O_PATH | O_DIRECTORY | O_NOFOLLOW | O_CLOEXEC);
        if (next < 0) {
            const int err = errno;
            // A link can show up as either error here and a plain file gives ENOTDIR, so the text
            // names both cases. The path shown ends at the failing part: for a/b/c failing at i =
            // 1 it is root/a/b.
            if (err == ENOTDIR || err == ELOOP)
                throw PortableError(QStringLiteral("Not a folder (or a symbolic link): ") +
                                    Shown(aRoot, aParts.mid(0, i + 1)));
            Raise(QStringLiteral("Cannot open folder"), Shown(aRoot, aParts.mid(0, i + 1)), err);
        }
        // The parent is closed only now, because openat above still needed it as its base.
        dir.reset(next);
    }
    return dir;
}

TFolderEntry::TKind KindOf(const struct stat &st) {
    if (S_ISREG(st.st_mode))
        return TFolderEntry::File;
    if (S_ISDIR(st.st_mode))
        return TFolderEntry::Folder;
    if (S_ISLNK(st.st_mode))
        return TFolderEntry::SymbolicLink;
    return TFolderEntry::Special;
}

// A file-system name as text: only when it is valid UTF-8.
bool DecodeName(const char *aName, QString &aText) {
    // Stateless makes a sequence cut off at the end of the name an error instead of input kept for
    // a next call.
    QStringDecoder d(QStringDecoder::Utf8, QStringDecoder::Flag::Stateless);
    aText = d.decode(QByteArrayView(aName, qsizetype(std::strlen(aName))));
    return !d.hasError();
}

// Works depth first, because a folder can be removed only once it is empty. Each level keeps its
// own descriptor open while its children are handled. The first failure ends the whole run, and
// what was deleted before it stays deleted.
void RemoveTree(int aParent, const QByteArray &aName, const QString &aShown) {
    TFd dir(::openat(aParent, aName.constData(), O_RDONLY | O_DIRECTORY | O_NOFOLLOW | O_CLOEXEC));
    if (dir.get() < 0)
        Raise(QStringLiteral("Cannot open folder"), aShown, errno);
    // closedir also closes the descriptor given to fdopendir, so the stream gets a duplicate and
    // dir stays usable for the deletions below.
    const int listFd = ::dup(dir.get());
    DIR *d = listFd >= 0 ? ::fdopendir(listFd) : nullptr;
    if (!d) {
        const int err = errno;
        if (listFd >= 0)
            ::close(listFd);
        Raise(QStringLiteral("Cannot list folder"), aShown, err);
    }
    // The names are collected before anything is deleted, since changing a folder while readdir
    // walks it may make entries be missed. They stay raw bytes, so names that are not UTF-8 can be
    // deleted too.
    std::vector<std::pair<QByteArray, bool>> children;
    while (dirent *e = ::readdir(d)) {
        if (std::strcmp(e->d_name, ".") == 0 || std::strcmp(e->d_name, "..") == 0)
            continue;
        struct stat st {};
        // A link to a folder counts as no folder and is unlinked itself. A failed fstatat also
        // gives false, and unlinkat then reports the error if the entry cannot be removed.
        const bool folder = ::fstatat(dir.get(), e->d_name, &st, AT_SYMLINK_NOFOLLOW) == 0 && S_ISDIR(st.st_mode);
        children.emplace_back(QByteArray(e->d_name), folder);
    }
    ::closedir(d);
    for (const auto &[name, folder] : children) {
        const QString shown = aShown + QLatin1Char('/') + EscapedName(name);
        if (folder)
            RemoveTree(dir.get(), name, shown);
        else if (::unlinkat(dir.get(), name.constData(), 0) != 0)
            Raise(QStringLiteral("Cannot delete"), shown, errno);
    }
    if (::unlinkat(aParent, aName.constData(), AT_REMOVEDIR) != 0)
        Raise(QStringLiteral("Cannot delete"), aShown, errno);
}

} // namespace

QString EscapedName(const QByteArray &aName) {
    QString out;
    for (const char c : aName) {
        // Without the cast a signed char of 0xC3 would be negative and widen to ffffffc3 in the
        // output. The backslash is escaped as well, as \x5c, so a backslash in the result always
        // starts an escaped byte.
        const auto b = uchar(c);
        if (b >= 0x20 && b < 0x7F && b != '\\')
            out += QLatin1Char(c);
        else
            out += QStringLiteral("\\x%1").arg(uint(b), 2, 16, QLatin1Char('0'));
    }
    return out;
}

std::vector<TFolderEntry> ListFolderBelow(const QString &aRoot, const QStringList &aParts) {
    const TFd path = OpenFolder(aRoot, aParts, aParts.size());
    // An O_PATH descriptor cannot be read, so the same folder is opened again as "." relative to
    // it. Once fdopendir succeeds the stream owns fd, which is why only the failure branch closes
    // it by hand.
    const int fd = ::openat(path.get(), ".", O_RDONLY | O_DIRECTORY | O_CLOEXEC);
    DIR *d = fd >= 0 ? ::fdopendir(fd) : nullptr;
    if (!d) {
        const int err = errno;
        if (fd >= 0)
            ::close(fd);
        Raise(QStringLiteral("Cannot list folder"), Shown(aRoot, aParts), err);
    }
    std::vector<TFolderEntry> entries;
    errno = 0;
    while (dirent *e = ::readdir(d)) {
        if (std::strcmp(e->d_name, ".") == 0 || std::strcmp(e->d_name, "..") == 0)
            continue;
        TFolderEntry entry;
        if (!DecodeName(e->d_name, entry.Name)) {
            entry.Name = EscapedName(QByteArray(e->d_name));
            // The entry is listed rather than dropped, but without a stat, so its Size stays -1.
            entry.Kind = TFolderEntry::NameNotUtf8;
        } else {
            struct stat st {};
            if (::fstatat(::dirfd(d), e->d_name, &st, AT_SYMLINK_NOFOLLOW) != 0)
                continue; // gone meanwhile
            entry.Kind = KindOf(st);
            if (entry.Kind == TFolderEntry::File)
                entry.Size = qint64(st.st_size);
        }
        entries.push_back(entry);
    }
    ::closedir(d);
    // readdir gives no useful order. QString comparison goes by character code, so "B" comes
    // before "a".
    std::sort(entries.begin(), entries.end(),
              [](const TFolderEntry &a, const TFolderEntry &b) { return a.Name < b.Name; });
    return entries;
}

// An invalid part or a denied folder also gives false, not only a missing entry. aEntry is written
// only on success.
bool StatBelow(const QString &aRoot, const QStringList &aParts, TFolderEntry &aEntry) {
    if (aParts.isEmpty())
        return false;
    try {
        const TFd dir = OpenFolder(aRoot, aParts, aParts.size() - 1);
        CheckPart(aParts.last(), aRoot, aParts);
        struct stat st {};
        if (::fstatat(dir.get(), aParts.last().toUtf8().constData(), &st, AT_SYMLINK_NOFOLLOW) != 0)
            return false;
        aEntry.Name = aParts.last();
        aEntry.Kind = KindOf(st);
        // The caller may reuse aEntry, so a size from an earlier call is overwritten with -1 for
        // anything but a file.
        aEntry.Size = aEntry.Kind == TFolderEntry::File ? qint64(st.st_size) : -1;
        return true;
    } catch (const PortableError &) {
        return false;
    }
}

// A negative aMaxBytes means no limit, and a file of exactly aMaxBytes bytes passes. When reading
// or writing fails midway, aStream keeps what was already written, so the caller has to discard
// it.
void ReadFileBelow(const QString &aRoot, const QStringList &aParts, QIODevice &aStream, qint64 aMaxBytes) {
    if (aParts.isEmpty())
        throw PortableError(QStringLiteral("Invalid object path: ") + aRoot);
    const QString shown = Shown(aRoot, aParts);
    const TFd dir = OpenFolder(aRoot, aParts, aParts.size() - 1);
    CheckPart(aParts.last(), aRoot, aParts);
    // O_NONBLOCK: opening a FIFO for reading would wait for a writer.
    TFd file(::openat(dir.get(), aParts.last().toUtf8().constData(),
                      O_RDONLY | O_NOFOLLOW | O_NONBLOCK | O_NOCTTY | O_CLOEXEC));
    if (file.get() < 0) {
        const int err = errno;
        if (err == ELOOP)
            throw PortableError(QStringLiteral("Not read, a symbolic link: ") + shown);
        Raise(QStringLiteral("Cannot read"), shown, err);
    }
    struct stat st {};
    // Type and size are taken from the open descriptor, so they describe the very file being read
    // even if the name is replaced meanwhile.
    if (::fstat(file.get(), &st) != 0)
        Raise(QStringLiteral("Cannot read"), shown, errno);
    if (!S_ISREG(st.st_mode))
        throw PortableError(QStringLiteral("Not read, not a regular file: ") + shown);
    if (aMaxBytes >= 0 && qint64(st.st_size) > aMaxBytes)
        throw PortableError(QStringLiteral("Not read, larger than %1 bytes: ").arg(aMaxBytes) + shown);
    QByteArray buf(int(kReadChunk), Qt::Uninitialized);
    qint64 total = 0;
    for (;;) {
        const ssize_t n = ::read(file.get(), buf.data(), size_t(buf.size()));
        if (n < 0) {
            // The call was interrupted before it moved any byte, so repeating it loses nothing.
            if (errno == EINTR)
                continue;
            Raise(QStringLiteral("Cannot read"), shown, errno);
        }
        if (n == 0)
            break;
        // Counting comes before writing, so the stream never gets more than the limit. With a
        // limit of 100000 and full chunks, the first 65536 bytes are written, the second chunk
        // raises total to 131072 and the copy stops there.
        total += n;
        // A file growing while it is copied stays within the bound too.
        if (aMaxBytes >= 0 && total > aMaxBytes)
            throw PortableError(QStringLiteral("Not read, larger than %1 bytes: ").arg(aMaxBytes) + shown);
        if (aStream.write(buf.constData(), n) != n)
            throw PortableError(QStringLiteral("Cannot write ") + shown + QStringLiteral(": ") + aStream.errorString());
    }
}

void RemoveBelow(const QString &aRoot, const QStringList &aParts, bool aRecursive) {
    if (aParts.isEmpty())
        throw PortableError(QStringLiteral("The device folder itself cannot be deleted"));
    const QString shown = Shown(aRoot, aParts);
    const TFd dir = OpenFolder(aRoot, aParts, aParts.size() - 1);
    CheckPart(aParts.last(), aRoot, aParts);
    const QByteArray name = aParts.last().toUtf8();
    struct stat st {};
    if (::fstatat(dir.get(), name.constData(), &st, AT_SYMLINK_NOFOLLOW) != 0)
        Raise(QStringLiteral("Cannot delete"), shown, errno);
    if (!S_ISDIR(st.st_mode)) {
        if (::unlinkat(dir.get(), name.constData(), 0) != 0)
            Raise(QStringLiteral("Cannot delete"), shown, errno);
        return;
    }
    if (!aRecursive) {
        // The system refuses to remove a folder that still has entries, so without aRecursive only
        // an empty one goes.
        if (::unlinkat(dir.get(), name.constData(), AT_REMOVEDIR) != 0)
            Raise(QStringLiteral("Cannot delete"), shown, errno);
        return;
    }
    // The O_PATH descriptor of the parent serves as the base of openat and unlinkat.
    RemoveTree(dir.get(), name, shown);
}

} // namespace kvplatform
