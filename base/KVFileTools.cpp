/*
 * Builds and takes apart the names of device and recording files, derives their folders from them,
 * and rewrites files of fixed-size records. A rewrite takes the lock of the folder, streams the
 * old records through RecordReader, gathers the kept ones in a temporary file behind
 * TKVReplaceFile and renames it over the target, so an error before the rename leaves the old file
 * as it was. Cleaning, merging and log marking differ only in which records they pass on. Records
 * start with a 4-byte little-endian time whose top bit is a flag, and all ordering uses the time
 * without it. The folder locks of the process live in one counted table shared by its threads. The
 * last part gathers texts from the headers of .DEV files in a folder tree.
 */
#include "base/KVFileTools.h"

#include "base/KVLocalization.h"
#include "base/KVTime.h"
#include "platform/KVCodePage.h"
#include "platform/KVDurableFiles.h"

#include <QDate>
#include <QDateTime>
#include <QDir>
#include <QElapsedTimer>
#include <QFile>
#include <QFileInfo>
#include <QRandomGenerator>
#include <QRegularExpression>
#include <QSet>

#include <algorithm>
#include <cerrno>
#include <cstring>
#include <fcntl.h>
#include <limits>
#include <memory>
#include <mutex>
#include <sys/file.h>
#include <sys/stat.h>
#include <unistd.h>
#include <utility>
#include <vector>

// ---- errors ------------------------------------------------------------------

EOSError::EOSError(int aErrno, const QString &aPath)
    : EKVFileError(
          LangText(QStringLiteral("Datei kann nicht ersetzt werden"), QStringLiteral("File cannot be replaced")) +
              QStringLiteral(": ") + aPath + QStringLiteral(" (") + QString::fromLocal8Bit(std::strerror(aErrno)) +
              QLatin1Char(')'),
          aPath),
      ErrorCode(aErrno) {}

EKVFileName::EKVFileName(const QString &aName)
    : EKVFileError(LangText(QStringLiteral("Ungültiger Dateiname (kein Dateiname einer Aufzeichnung): "),
                            QStringLiteral("Invalid file name (not the name of a recording file): ")) +
                       QLatin1Char('"') + aName + QLatin1Char('"'),
                   aName) {}

// ---- names -------------------------------------------------------------------

namespace {

// Kind letter, type letter and six hex digits. Probe names split the digits 4 + 2 into serial and
// counter, MDL names 3 + 3, so both have the same length; only MDL names of kind 9 stop after the
// serial.
constexpr int32_t kBaseNameLength = 8;
constexpr int32_t kWorkingNameLength = 12; // base name + "." + 3 hex digits
// Names of this MDL kind have no counter digits: type 58 with serial 0x123 gives "LM123". The
// second alternative of the pattern in IsDevFileName exists for this short form.
constexpr int32_t kMDLKindWithoutCounter = 9;

bool IsMDLType(QChar devLetter) { return devLetter == QLatin1Char('M'); }

// The width is a minimum, not a limit: 0x1234 with 3 digits would come out with four. Callers
// therefore mask the value first, or a name would grow and every fixed position behind it would
// shift.
QString Hex(uint32_t value, int digits) {
    return QStringLiteral("%1").arg(value, digits, 16, QLatin1Char('0')).toUpper();
}

// Takes both separators, so a path written on another system works too. Without a separator
// lastIndexOf gives -1 and the whole name is returned.
QString FilePart(const QString &aName) {
    const int slash = std::max(aName.lastIndexOf(QLatin1Char('/')), aName.lastIndexOf(QLatin1Char('\\')));
    return aName.mid(slash + 1);
}

// For kind 2 the extension of a file that is not the main one carries the access counter: 0x1A
// gives ".01A". ParseDevFileName reads the counter back from these three digits. The counter wraps
// at 0xFFF.
QString ProbeExtension(int32_t kind, int32_t access, bool main) {
    switch (kind) {
    case 0: return QStringLiteral(".DEV");
    case 1: return QStringLiteral(".DEVX");
    case 2: return main ? QStringLiteral(".KDL") : QLatin1Char('.') + Hex(uint32_t(access) & 0xFFF, 3);
    case 7: return main ? QStringLiteral(".LOG") : QStringLiteral(".TMP");
    case 8: return main ? QStringLiteral(".LOGX") : QStringLiteral(".TMPX");
    case 13:
    case 14:
    case 15:
    case 16:
    case 17:
    case 18:
    case 19: return QStringLiteral(".XML");
    case 20: return QStringLiteral(".TMP");
    default: return QStringLiteral(".###");
    }
}

// Kinds 10 to 12 add a suffix with an underscore instead of an extension; IsDevFileName has a form
// of its own for them. Kind 13 is JSON here but XML for probes, so the two tables cannot be
// merged.
QString MDLExtension(int32_t kind, bool main) {
    switch (kind) {
    case 0: return QStringLiteral(".DEV");
    case 1: return QStringLiteral(".DEVX");
    case 2: return main ? QStringLiteral(".MDL") : QStringLiteral(".TMP");
    case 3: return main ? QStringLiteral(".MDLX") : QStringLiteral(".MDLX.TMP");
    case 4: return QStringLiteral(".MDLX.MIN");
    case 5: return QStringLiteral(".MDLX.MAX");
    case 6: return QStringLiteral(".MDLX.ONLINE");
    case 7: return main ? QStringLiteral(".LOG") : QStringLiteral(".TMP");
    case 8:
    case 9: return main ? QStringLiteral(".LOGX") : QStringLiteral(".LOGX.TMP");
    case 10: return QStringLiteral("_GRP.JSON");
    case 11: return QStringLiteral("_DTA.JSON");
    case 12: return QStringLiteral("_LOG.JSON");
    case 13: return QStringLiteral(".JSON");
    case 14:
    case 15:
    case 16:
    case 17:
    case 18:
    case 19: return QStringLiteral(".XML");
    case 20: return QStringLiteral(".TMP");
    default: return QStringLiteral(".###");
    }
}

// Value of hexadecimal digits, 0 when one of them is not a digit.
uint16_t HexField(const QString &digits) {
    uint32_t v = 0;
    for (const QChar c : digits) {
        const int d = QStringLiteral("0123456789ABCDEF").indexOf(c.toUpper());
        if (d < 0)
            return 0;
        v = v * 16 + uint32_t(d);
    }
    // The callers pass at most four digits, so the cast loses nothing. No digits at all give 0, as
    // an invalid digit does; a result of 0 is therefore no proof that the name held a zero.
    return uint16_t(v);
}

} // namespace

// Changes the caller's string and returns a copy of it, which is why functions with a const root
// copy it first. What it appends is "/". An empty path stays empty; turning it into "/" would make
// a relative path start at the file system root.
QString IncludeBackslash(QString &aPath) {
    if (!aPath.isEmpty() && !aPath.endsWith(QLatin1Char('/')))
        aPath += QLatin1Char('/');
    return aPath;
}

// Several types share a letter, so the way back is not exact: 59 becomes "M", and DevFileNameToIds
// turns "M" into 58. In the same way 3 comes back as 1 and 57 as 56.
QChar TypeIDToFileLetter(int32_t aTypeID) {
    switch (aTypeID) {
    case 1:
    case 3: return QLatin1Char('L');
    case 6: return QLatin1Char('I');
    case 8: return QLatin1Char('P');
    case 9: return QLatin1Char('B');
    case 56:
    case 57: return QLatin1Char('U');
    case 58:
    case 59: return QLatin1Char('M');
    default: return QLatin1Char('#');
    }
}

QChar FileKindToLetter(int32_t aKind) {
    // Bit 7 does not take part in the choice: 0x82 is treated as kind 2 and gives "D". The tests
    // below rely on their rising order, each one covering the kinds above the limit before it.
    const int32_t kind = aKind & 0x7F;
    if (kind <= 1)
        return QLatin1Char('A');
    if (kind <= 6)
        return QLatin1Char('D');
    if (kind <= 9)
        return QLatin1Char('L');
    if (kind <= 12)
        return QLatin1Char('C');
    static const char kSingles[] = "GOERSIPT"; // kinds 13..20
    if (kind <= 20)
        return QLatin1Char(kSingles[kind - 13]);
    return QLatin1Char('#');
}

// Example for a probe: kind 2, type 1, serial 0x1234, counter 0x105 gives "DL" + "1234" + "05", so
// the counter wraps after 0xFF. The same numbers with type 58 as MDL give "DM" + "234" + "105":
// there the serial keeps only its lower 12 bits. Different recordings can therefore get the same
// name once a number exceeds its field.
QString MakeFileBaseName(int32_t aKind, int32_t aTypeID, uint16_t aSerial, int32_t aCounter, bool aIsMDL) {
    QString name;
    name += FileKindToLetter(aKind);
    name += TypeIDToFileLetter(aTypeID);
    if (aIsMDL) {
        name += Hex(aSerial & 0xFFFu, 3);
        if (aKind != kMDLKindWithoutCounter)
            name += Hex(uint32_t(aCounter) & 0xFFFu, 3);
    } else {
        name += Hex(aSerial, 4);
        name += Hex(uint32_t(aCounter) & 0xFFu, 2);
    }
    return name;
}

QString MakeDevFileName(int32_t aKind, int32_t aTypeID, uint16_t aSerial, int32_t aRecCounter, int32_t aAccessCounter,
                        bool aMain, bool aIsMDL) {
    return MakeFileBaseName(aKind, aTypeID, aSerial, aRecCounter, aIsMDL) +
           (aIsMDL ? MDLExtension(aKind, aMain) : ProbeExtension(aKind, aAccessCounter, aMain));
}

// Expects the bare name; a path fails because the pattern admits no slash. Letter case does not
// matter, "#" stands for an unknown kind or type, and the extension may be missing or have two
// parts, as in ".MDLX.TMP". The functions that cut names at fixed positions check with this
// pattern first.
bool IsDevFileName(const QString &aName) {
    static const QRegularExpression kPattern(
        QStringLiteral("^(?:[ADLCGOERSIPT#][LIPBUM#][0-9A-F]{6}(?:(?:\\.[A-Z0-9#]+){1,2}|_[A-Z]+\\.JSON)?"
                       "|[ADLCGOERSIPT#]M[0-9A-F]{3}(?:\\.[A-Z0-9#]+){0,2})$"),
        QRegularExpression::CaseInsensitiveOption);
    return kPattern.match(aName).hasMatch();
}

void CheckDevFileName(const QString &aName) {
    if (!IsDevFileName(aName))
        throw EKVFileName(aName);
}

// Reads only the working form of 12 characters, with or without a folder in front; for other
// lengths all three results stay 0. "DL123405.01A" gives serial 0x1234, recording 5 and access
// 0x1A. With ".KDL" the access counter is 0, since K is no hex digit.
void ParseDevFileName(const QString &aName, uint16_t &aSerial, uint16_t &aRecCounter, uint16_t &aAccessCounter) {
    aSerial = aRecCounter = aAccessCounter = 0;
    const QString name = FilePart(aName).toUpper();
    if (name.size() != kWorkingNameLength)
        return;
    const bool mdl = IsMDLType(name[1]);
    aSerial = HexField(mdl ? name.mid(2, 3) : name.mid(2, 4));
    aRecCounter = HexField(mdl ? name.mid(5, 3) : name.mid(6, 2));
    aAccessCounter = HexField(name.mid(9, 3));
}

QChar TypeLetterOfFileName(const QString &aName) { return aName.size() > 1 ? aName[1] : QChar(); }

// An unknown type letter leaves the type at 0 while serial and counter are still read, so a caller
// has to look at the type by itself. As in ParseDevFileName, a name that is not 12 characters long
// gives only zeros.
void DevFileNameToIds(const QString &aName, uint8_t &aTypeID, uint16_t &aSerial, uint16_t &aRecCounter) {
    aTypeID = 0;
    aSerial = aRecCounter = 0;
    const QString name = FilePart(aName).toUpper();
    if (name.size() != kWorkingNameLength)
        return;
    switch (name[1].unicode()) {
    case 'B': aTypeID = 9; break;
    case 'I': aTypeID = 6; break;
    case 'L': aTypeID = 1; break;
    case 'M': aTypeID = 58; break;
    case 'P': aTypeID = 8; break;
    case 'U': aTypeID = 56; break;
    default: break;
    }
    const bool mdl = IsMDLType(name[1]);
    aSerial = HexField(mdl ? name.mid(2, 3) : name.mid(2, 4));
    aRecCounter = HexField(mdl ? name.mid(5, 3) : name.mid(6, 2));
}

// Accepts longer extensions than the two functions above, since it looks only at the counter
// position. In "LM123.LOGX" that position holds ".LO", which is not hexadecimal, and the result is
// 0.
int32_t RecNumberOfFileName(const QString &aName) {
    const QString name = FilePart(aName).toUpper();
    if (name.size() < 2)
        return 0;
    return HexField(IsMDLType(name[1]) ? name.mid(5, 3) : name.mid(6, 2));
}

bool DeleteRecordingFiles(const QString &aDevPath) {
    const QFileInfo dev(aDevPath);
    // exists() follows links and is false for one whose target is gone, so the link itself is
    // asked for as well. Only when there is neither file nor link is nothing left to do, which
    // counts as success.
    if (!dev.exists() && !dev.isSymLink())
        return true;
    const QString name = dev.fileName();
    // Without this check RecPartOfFileName below would raise an exception; this way another name
    // simply gives False and nothing is touched.
    if (!IsDevFileName(name))
        return false;
    // The data folder lies beside the .DEV file and is named after the counter digits:
    // "AL123405.DEV" belongs to the subfolder "05".
    QDir folder(dev.absolutePath() + QLatin1Char('/') + RecPartOfFileName(name));
    const QFileInfo folderInfo(folder.path());
    bool ok = true;
    if (folderInfo.isSymLink())
        ok = QFile::remove(folder.path()); // the link goes, not what it points at
    else if (folderInfo.isDir())
        ok = folder.removeRecursively();
    // The .DEV file is removed even when its folder could not be; ok then still makes the result
    // False. The order of the operands matters: with ok in front, a failed folder would keep the
    // .DEV file.
    return QFile::remove(aDevPath) && ok;
}

bool FolderHasDevFiles(const QString &aFolder) {
    const QDir dir(aFolder);
    const QStringList dev = dir.entryList({QStringLiteral("*.DEV")}, QDir::Files | QDir::Hidden | QDir::CaseSensitive);
    if (!dev.isEmpty())
        return true;
    // Names from other systems may come in any letter case.
    for (const QString &n : dir.entryList(QDir::Files | QDir::Hidden))
        if (n.endsWith(QStringLiteral(".dev"), Qt::CaseInsensitive))
            return true;
    return false;
}

bool UtilDirectoryExists(const QString &aFolder) { return !aFolder.isEmpty() && QFileInfo(aFolder).isDir(); }

// Type letter and serial: "L1234" from "DL123405.KDL", "M234" from "DM234105.MDL". Takes a bare
// name in any letter case and raises EKVFileName for anything else; the folder and path functions
// below get their check through this one.
QString DevPartOfFileName(const QString &aName) {
    CheckDevFileName(aName);
    return IsMDLType(aName[1].toUpper()) ? aName.mid(1, 4) : aName.mid(1, 5);
}

QString RecPartOfFileName(const QString &aName) {
    CheckDevFileName(aName);
    return IsMDLType(aName[1].toUpper()) ? aName.mid(5, 3) : aName.mid(6, 2);
}

QString DevFolderOfFileName(const QString &aName) {
    // The length is tested here because this index may be evaluated before DevPartOfFileName has
    // had the chance to reject a name that is too short. The result looks like "L/L1234".
    return (QString(aName.size() > 1 ? aName[1] : QChar()) + QLatin1Char('/') + DevPartOfFileName(aName)).toUpper();
}

QString RecFolderOfFileName(const QString &aName) {
    return DevFolderOfFileName(aName) + QLatin1Char('/') + RecPartOfFileName(aName).toUpper();
}

QString DevPathOfFileName(const QString &aRoot, const QString &aName) {
    QString root = aRoot;
    return IncludeBackslash(root) + DevFolderOfFileName(aName) + QLatin1Char('/') + aName;
}

// With the root "/data", the name "DL123405.KDL" gives "/data/L/L1234/05/DL123405.KDL". The
// folders are put in capitals while the file name keeps its case, which matters on a
// case-sensitive file system. An empty root gives a relative path.
QString RecPathOfFileName(const QString &aRoot, const QString &aName) {
    QString root = aRoot;
    return IncludeBackslash(root) + RecFolderOfFileName(aName) + QLatin1Char('/') + aName;
}

namespace {
// Changes the kind letter and the extension and keeps the seven characters between them, so the
// result names a sister file of the same recording: "AL123405.DEV" becomes "DL123405.KDL". Whether
// that file exists is not looked at.
QString Renamed(const QString &aName, QChar letter, const char *ext) {
    CheckDevFileName(aName);
    return QString(letter) + aName.mid(1, kBaseNameLength - 1) + QLatin1String(ext);
}
} // namespace

QString ToKDLFileName(const QString &aName) { return Renamed(aName, QLatin1Char('D'), ".KDL"); }
QString ToFDLFileName(const QString &aName) { return Renamed(aName, QLatin1Char('D'), ".FDL"); }
QString ToLOGFileName(const QString &aName) { return Renamed(aName, QLatin1Char('L'), ".LOG"); }
QString ToMDLFileName(const QString &aName) { return Renamed(aName, QLatin1Char('D'), ".MDL"); }

namespace {
// The export names below are built with this kind, so they start with "D" like the data file
// itself, for example "AI_DL123405.TXT", and differ only in prefix and extension.
constexpr int32_t kDataFileKind = 2;
}

QString CnvFileNameAqi(int32_t aTypeID, uint16_t aSerial, int32_t aCounter, bool aIsMDL) {
    return QStringLiteral("AI_") + MakeFileBaseName(kDataFileKind, aTypeID, aSerial, aCounter, aIsMDL) +
           QStringLiteral(".TXT");
}

QString CnvFileNameHpc(int32_t aTypeID, uint16_t aSerial, int32_t aCounter, bool aIsMDL) {
    return MakeFileBaseName(kDataFileKind, aTypeID, aSerial, aCounter, aIsMDL) + QStringLiteral(".HYD");
}

QString CnvFileNameTxt(int32_t aTypeID, uint16_t aSerial, int32_t aCounter, bool aIsMDL, const QString &aExtension) {
    return MakeFileBaseName(kDataFileKind, aTypeID, aSerial, aCounter, aIsMDL) + QLatin1Char('.') + aExtension;
}

QString CnvFileNameXls(int32_t aTypeID, uint16_t aSerial, int32_t aCounter, bool aIsMDL) {
    return MakeFileBaseName(kDataFileKind, aTypeID, aSerial, aCounter, aIsMDL) + QStringLiteral(".xlsx");
}

// Uses the probe form of the name in every case and appends the suffix as it is, so the suffix
// must bring its own dot. CnvFileNameTxt, in contrast, puts the dot in itself.
QString CnvFileNameUsr(int32_t aTypeID, uint16_t aSerial, int32_t aCounter, const QString &aSuffix) {
    return MakeFileBaseName(kDataFileKind, aTypeID, aSerial, aCounter, false) + aSuffix;
}

// Walks the path from the left and replaces each part by the spelling found on disk:
// "/data/l/l1234" becomes "/data/L/L1234" if those folders exist. An exact match wins; otherwise
// the first entry equal but for letter case is taken, without trying another one when a later part
// is missing. If any part is not found, the path comes back unchanged.
QString ResolvePathNoCase(const QString &aPath) {
    if (aPath.isEmpty() || QFileInfo::exists(aPath))
        return aPath;
    const bool absolute = aPath.startsWith(QLatin1Char('/'));
    const QStringList parts = aPath.split(QLatin1Char('/'), Qt::SkipEmptyParts);
    QString current = absolute ? QStringLiteral("/") : QString();
    for (int i = 0; i < parts.size(); ++i) {
        const QString &part = parts[i];
        const QString exact = current + part;
        QString found;
        if (QFileInfo::exists(exact)) {
            found = part;
        } else {
            const QStringList entries =
                QDir(current.isEmpty() ? QStringLiteral(".") : current)
                    .entryList(QDir::AllEntries | QDir::Hidden | QDir::System | QDir::NoDotAndDotDot);
            for (const QString &e : entries)
                if (e.compare(part, Qt::CaseInsensitive) == 0) {
                    found = e;
                    break;
                }
        }
        if (found.isEmpty())
            return aPath;
        current += found;
        if (i + 1 < parts.size())
            current += QLatin1Char('/');
    }
    // The split dropped empty parts and with them a closing slash; callers that append a file name
    // to the result need it back.
    if (aPath.endsWith(QLatin1Char('/')) && !current.endsWith(QLatin1Char('/')))
        current += QLatin1Char('/');
    return current;
}

// ---- low-level file access -----------------------------------------------------

namespace {

QByteArray Native(const QString &path) { return QFile::encodeName(path); }

// True for regular files only, also through a link. A folder or a device of that name counts as
// missing, so the record functions never try to read one.
bool Exists(const QString &path) {
    struct stat st;
    return ::stat(Native(path).constData(), &st) == 0 && S_ISREG(st.st_mode);
}

// Keeps the slash, so a file name can be appended directly. A bare name gives an empty string,
// which FolderOfPath turns into "./" for calls that need a folder they can open.
QString FolderOf(const QString &path) {
    const int slash = path.lastIndexOf(QLatin1Char('/'));
    return slash < 0 ? QString() : path.left(slash + 1);
}

// An open file descriptor, closed when it goes.
class Fd {
public:
    Fd() = default;
    Fd(const Fd &) = delete;
    Fd &operator=(const Fd &) = delete;
    ~Fd() { Close(); }
    // To be called once per object, as an earlier descriptor would be overwritten and not closed.
    // O_CLOEXEC keeps programs started meanwhile from inheriting the descriptor, and a signal
    // during the call only leads to another try.
    bool Open(const QString &path, int flags, mode_t mode = 0666) {
        do {
            fd_ = ::open(Native(path).constData(), flags | O_CLOEXEC, mode);
        } while (fd_ < 0 && errno == EINTR);
        return fd_ >= 0;
    }
    int Get() const { return fd_; }
    // The result is passed on because some file systems report a failed write only at close. fd_
    // is reset in any case: on Linux the descriptor is gone even after an error, and closing it
    // again could hit a file another thread has just opened. A second call does nothing and
    // returns 0.
    int Close() {
        int rc = 0;
        if (fd_ >= 0)
            rc = ::close(fd_);
        fd_ = -1;
        return rc;
    }
    // Reads up to len bytes, retrying short reads; the count read, -1 on error.
    ssize_t ReadFull(void *buf, size_t len) {
        size_t done = 0;
        while (done < len) {
            const ssize_t n = ::read(fd_, static_cast<char *>(buf) + done, len - done);
            if (n < 0 && errno == EINTR)
                continue;
            if (n < 0)
                return -1;
            if (n == 0)
                break;
            done += size_t(n);
        }
        return ssize_t(done);
    }
    // Like ReadFull, but from a given offset and without moving the file position, so single
    // records can be fetched between sequential reads. A count below len means the end of the file
    // was reached.
    ssize_t PReadFull(void *buf, size_t len, off_t at) {
        size_t done = 0;
        while (done < len) {
            const ssize_t n = ::pread(fd_, static_cast<char *>(buf) + done, len - done, at + off_t(done));
            if (n < 0 && errno == EINTR)
                continue;
            if (n < 0)
                return -1;
            if (n == 0)
                break;
            done += size_t(n);
        }
        return ssize_t(done);
    }
    bool WriteFull(const void *buf, size_t len) {
        size_t done = 0;
        while (done < len) {
            const ssize_t n = ::write(fd_, static_cast<const char *>(buf) + done, len - done);
            if (n < 0 && errno == EINTR)
                continue;
            if (n < 0)
                return false;
            // A write that takes nothing and reports no error would keep this loop running for
            // ever; it is treated as a full disk.
            if (n == 0) {
                errno = ENOSPC;
                return false;
            }
            done += size_t(n);
        }
        return true;
    }

private:
    int fd_ = -1;
};

uint32_t LE32(const uint8_t *p) {
    return uint32_t(p[0]) | uint32_t(p[1]) << 8 | uint32_t(p[2]) << 16 | uint32_t(p[3]) << 24;
}

void PutLE32(uint8_t *p, uint32_t v) {
    p[0] = uint8_t(v);
    p[1] = uint8_t(v >> 8);
    p[2] = uint8_t(v >> 16);
    p[3] = uint8_t(v >> 24);
}

uint32_t Masked(const uint8_t *rec) { return LE32(rec) & ~kRecTimeFlag; }

// A marker: time with bit 31 set, every other byte 0.
bool IsMarker(const uint8_t *rec, int32_t size) {
    if (!(LE32(rec) & kRecTimeFlag))
        return false;
    return std::all_of(rec + 4, rec + size, [](uint8_t b) { return b == 0; });
}

// Order of data records: by time, a marker before a measurement of the same
// second.
uint64_t DataKey(const uint8_t *rec, int32_t size) {
    // Example: at second 1000 a marker has key 2000 and a measurement 2001, and a marker at second
    // 1001 has 2002. Two records with the same key are thus two of the same sort in the same
    // second, and the cleaning and merging keep one of them.
    return uint64_t(Masked(rec)) << 1 | (IsMarker(rec, size) ? 0u : 1u);
}
// Both end values lie above everything a record can give: times have 31 bits, and data keys stay
// below 2^32. A file that has ended therefore loses every comparison, and the other one is read to
// its end.
constexpr uint64_t kKeyExhausted = std::numeric_limits<uint64_t>::max();
constexpr uint64_t kTimeExhausted = uint64_t(1) << 32;
// Key of a measurement at time 0, the start value of "last written": nothing
// at time 0 is written, as no time 0 is a plausible record time.
constexpr uint64_t kKeyStart = 1;

// The record size alone decides whether a file is handled as a log. The difference matters because
// a log may hold several different items in one second, which are told apart by content and not by
// key.
bool IsLogItemSize(int32_t aRecSize) { return aRecSize == kLogItemSize; }

constexpr int64_t kReadBlockBytes = 64 * 1024;

// Sequential reader of the whole records of a record file.
class RecordReader {
public:
    // The number of records is fixed at opening; what is appended later does not join the
    // sequence. A block holds whole records, 3276 of them at 20 bytes each, and at least one
    // however large it is. The record size must be above 0, which the callers check. The first
    // block is read at once, so Current works right away if the file has a record.
    RecordReader(const QString &path, int32_t recSize) : path_(path), size_(recSize) {
        if (!fd_.Open(path, O_RDONLY))
            RaiseIOErrorFromErrno(errno, path, false);
        struct stat st;
        if (::fstat(fd_.Get(), &st) != 0)
            RaiseIOErrorFromErrno(errno, path, false);
        count_ = int64_t(st.st_size) / size_;
        partial_ = int64_t(st.st_size) % size_ != 0;
        blockRecords_ = std::max<int64_t>(1, kReadBlockBytes / size_);
        Fill();
    }
    int64_t Count() const { return count_; }
    bool HasPartial() const { return partial_; }
    bool AtEnd() const { return pos_ >= count_; }
    // Valid only while AtEnd is false. The pointer leads into the block buffer, which Advance and
    // SkipHole may refill, so a record needed longer has to be copied.
    const uint8_t *Current() const { return buf_.data() + (pos_ - bufFirst_) * size_; }
    void Advance() {
        ++pos_;
        if (pos_ < count_ && pos_ >= bufFirst_ + bufCount_)
            Fill();
    }
    // Record i read on its own, without moving the sequential position.
    std::vector<uint8_t> RecordAt(int64_t i) {
        std::vector<uint8_t> rec(size_t(size_), 0);
        const ssize_t n = fd_.PReadFull(rec.data(), rec.size(), off_t(i * size_));
        if (n < 0)
            RaiseIOErrorFromErrno(errno, path_, false);
        // A short read means the file has shrunk since it was opened. Handing on the rest as zeros
        // would invent a record, so it is an error.
        if (n != ssize_t(rec.size()))
            throw EInOutError(kIOReadError, path_);
        return rec;
    }
    // The bytes after the last whole record.
    std::vector<uint8_t> Tail() {
        struct stat st;
        if (::fstat(fd_.Get(), &st) != 0)
            RaiseIOErrorFromErrno(errno, path_, false);
        const int64_t from = count_ * size_;
        // The size is asked for again, while count_ is from the opening: bytes appended in between
        // are returned as well, and a file that has shrunk gives an empty tail.
        std::vector<uint8_t> tail(size_t(std::max<int64_t>(0, int64_t(st.st_size) - from)));
        const ssize_t n = fd_.PReadFull(tail.data(), tail.size(), off_t(from));
        if (n < 0)
            RaiseIOErrorFromErrno(errno, path_, false);
        if (n != ssize_t(tail.size()))
            throw EInOutError(kIOReadError, path_);
        return tail;
    }
    void Close() { fd_.Close(); }
    // Moves past the records after the current one that lie wholly in a
    // hole of a sparse file (bytes never written, all 0), up to the last of
    // them; the number passed. A file system without holes passes none.
    int64_t SkipHole() {
        // Example with 20-byte records, standing on record 0, and data starting at byte 8192: 8192
        // / 20 = 409, so record 409 is the first that touches data. The position moves to 408 and
        // the result is 408. Record 408 itself is then the current one and is still to be handled
        // by the caller. The lseek does no harm to the sequence, since this class reads with pread
        // only.
        const int64_t next = pos_ + 1;
        if (next >= count_)
            return 0;
        off_t data = ::lseek(fd_.Get(), off_t(next * size_), SEEK_DATA);
        if (data < 0) {
            // ENXIO says that no data follows at all. With any other error, as from a file system
            // that cannot answer the question, nothing is skipped and the records are read one by
            // one.
            if (errno != ENXIO)
                return 0;
            data = off_t(count_ * size_); // a hole up to the end
        }
        const int64_t firstWithData = std::min<int64_t>(int64_t(data) / size_, count_);
        if (firstWithData - 1 <= pos_)
            return 0;
        const int64_t passed = firstWithData - 1 - pos_;
        pos_ = firstWithData - 1;
        Fill();
        return passed;
    }

private:
    // Loads the block that starts at the current position, cut at the last whole record. At the
    // end of the file the buffer keeps its old content, which Current must not be asked for then.
    void Fill() {
        bufFirst_ = pos_;
        bufCount_ = std::min(blockRecords_, count_ - pos_);
        if (bufCount_ <= 0)
            return;
        buf_.resize(size_t(bufCount_ * size_));
        const ssize_t n = fd_.PReadFull(buf_.data(), buf_.size(), off_t(pos_ * size_));
        if (n < 0)
            RaiseIOErrorFromErrno(errno, path_, false);
        if (n != ssize_t(buf_.size()))
            throw EInOutError(kIOReadError, path_); // file shrank
    }

    QString path_;
    Fd fd_;
    int32_t size_;
    int64_t count_ = 0;
    bool partial_ = false;
    int64_t blockRecords_ = 1;
    int64_t pos_ = 0;
    int64_t bufFirst_ = 0;
    int64_t bufCount_ = 0;
    std::vector<uint8_t> buf_;
};

constexpr size_t kWriteBlockBytes = 64 * 1024;
constexpr size_t kMergeBlockBytes = 1024 * 1024; // merged records handed on at once

uint32_t NowAsDevTime() {
    constexpr double kMsPerDay = 86400000.0;
    // The local clock, not UTC, expressed in days since 30 December 1899 with the time of day as
    // the fraction: noon on 1 January 1900 is 2.5. DateTimeToDevTime turns it into the time format
    // of the records.
    const QDateTime now = QDateTime::currentDateTime();
    const double day = double(QDate(1899, 12, 30).daysTo(now.date())) + now.time().msecsSinceStartOfDay() / kMsPerDay;
    return DateTimeToDevTime(day);
}

// Drops only byte-identical repeats of the items already taken for the
// current second of a log file.
class SameSecondItems {
public:
    // True when the item is to be written: a later second, or a new item of
    // the current one.
    bool Take(const uint8_t *rec, int32_t size, uint32_t time) {
        const QByteArray item(reinterpret_cast<const char *>(rec), size);
        // Only a later second empties the set, so it never holds more than the items of one
        // second. With the items 5A, 5B, 5A, 6A, 5C the second 5A is dropped as a repeat and 5C
        // because its second is over. The whole item is compared, flag bit included, while the
        // time comes in without it. Time 0 is refused as a start.
        if (!started_ || time > second_) {
            if (time == 0)
                return false;
            started_ = true;
            second_ = time;
            items_.clear();
            items_.insert(item);
            return true;
        }
        if (time < second_ || items_.contains(item))
            return false;
        items_.insert(item);
        return true;
    }

private:
    bool started_ = false;
    uint32_t second_ = 0;
    QSet<QByteArray> items_;
};

} // namespace

// ---- rewrites ------------------------------------------------------------------

EKVFolderBusy::EKVFolderBusy(const QString &aFolder, int aWaitedMs)
    : EInOutError(kIOFileLocked, aFolder,
                  LangText(QStringLiteral("ein anderes Programm schreibt seit über %1 s Dateien dieses "
                                          "Aufzeichnungsordners um"),
                           QStringLiteral("another program has been rewriting files of this recording "
                                          "folder for more than %1 s"))
                      .arg((aWaitedMs + 999) / 1000)) {}

QString FolderOfPath(const QString &aPath) {
    const QString folder = FolderOf(aPath);
    return folder.isEmpty() ? QStringLiteral("./") : folder;
}

namespace {

// Pause between two tries of a folder lock that another process holds.
constexpr int kFolderLockPollMs = 20;

const char *TempSuffix(TKVReplaceKind aKind) { return aKind == TKVReplaceKind::Record ? ".~rec" : ".~new"; }

// The folder locks this process holds: one open folder each, counted.
struct HeldFolder {
    // Device and inode identify the folder, however its path is spelled. count is the number of
    // TKVFolderLock objects that share fd.
    uint64_t dev, ino;
    int fd;
    int count;
};
// Guards gHeld. It is not kept while waiting for a lock held by another process, so other threads
// can still take or release other folders meanwhile.
std::mutex gHeldMutex;
std::vector<HeldFolder> gHeld;

// To be called only with the folder locked: the names do not tell a leftover from the temporary
// file of a rewrite still running in another process, and only the lock rules the latter out.
void RemoveStaleRecordTemps(const QString &aFolder) {
    const QDir dir(aFolder);
    const QStringList names = dir.entryList(QDir::Files | QDir::Hidden | QDir::System);
    for (const QString &name : names)
        if (IsReplaceTempName(name, TKVReplaceKind::Record))
            ::unlink(Native(aFolder + name).constData());
}

} // namespace

// Holds the folder against other processes until the last lock object for it in this process goes.
// The lock is advisory: it binds only programs that take it too. Threads of one process share it,
// so it does not keep them apart. Raises EKVFolderBusy when the wait runs out, and an EInOutError
// when the folder is missing.
TKVFolderLock::TKVFolderLock(const QString &aFolder, int aWaitMs) {
    folder_ = aFolder.isEmpty() ? QStringLiteral("./") : aFolder;
    IncludeBackslash(folder_);
    int fd = -1;
    do {
        fd = ::open(Native(folder_).constData(), O_RDONLY | O_DIRECTORY | O_CLOEXEC);
    } while (fd < 0 && errno == EINTR);
    if (fd < 0) {
        const int err = errno;
        if (err == ENOENT)
            throw EInOutError(kIOPathNotFound, folder_, QString::fromLocal8Bit(std::strerror(err)));
        RaiseIOErrorFromErrno(err, folder_, true);
    }
    struct stat st;
    if (::fstat(fd, &st) != 0) {
        const int err = errno;
        ::close(fd);
        RaiseIOErrorFromErrno(err, folder_, true);
    }
    dev_ = uint64_t(st.st_dev);
    ino_ = uint64_t(st.st_ino);
    {
        // flock belongs to the open file, so a second open of the folder would wait for the lock
        // of its own process until the time is up. A folder already held is therefore only
        // counted, and the new descriptor is closed.
        const std::lock_guard<std::mutex> guard(gHeldMutex);
        for (HeldFolder &h : gHeld)
            if (h.dev == dev_ && h.ino == ino_) {
                ++h.count;
                ::close(fd);
                return;
            }
    }
    QElapsedTimer waited;
    waited.start();
    for (;;) {
        // flock has no time limit of its own, hence the tries without blocking and the short pause
        // between them. The time is checked after a try, so even a wait of 0 ms tries once.
        if (::flock(fd, LOCK_EX | LOCK_NB) == 0)
            break;
        const int err = errno;
        if (err == EINTR)
            continue;
        if (err != EWOULDBLOCK) {
            ::close(fd);
            RaiseIOErrorFromErrno(err, folder_, true);
        }
        if (waited.elapsed() >= aWaitMs) {
            ::close(fd);
            throw EKVFolderBusy(folder_, aWaitMs);
        }
        ::usleep(kFolderLockPollMs * 1000);
    }
    {
        const std::lock_guard<std::mutex> guard(gHeldMutex);
        gHeld.push_back({dev_, ino_, fd, 1});
    }
    // Held by no other rewrite now: what a killed one left behind goes.
    RemoveStaleRecordTemps(folder_);
}

// Closes the descriptor in the table, not one of its own, so objects for the same folder may end
// in any order; the lock goes with the last of them.
TKVFolderLock::~TKVFolderLock() {
    const std::lock_guard<std::mutex> guard(gHeldMutex);
    for (auto it = gHeld.begin(); it != gHeld.end(); ++it)
        if (it->dev == dev_ && it->ino == ino_) {
            if (--it->count == 0) {
                ::close(it->fd); // releases the lock
                gHeld.erase(it);
            }
            return;
        }
}

bool IsReplaceTempName(const QString &aFileName, TKVReplaceKind aKind) {
    return kvplatform::IsOwnedTempName(aFileName, TempSuffix(aKind));
}

int CreateReplaceTemp(const QString &aTarget, TKVReplaceKind aKind, QString &aTempPath) {
    // A record rewrite's leftovers go with the next lock of its folder; a
    // target's with the next target written into its folder, once their
    // writer has ended.
    if (aKind == TKVReplaceKind::Target)
        kvplatform::RemoveStaleOwnedTemps(FolderOfPath(aTarget), TempSuffix(aKind));
    const int fd = kvplatform::CreateOwnedTemp(aTarget, TempSuffix(aKind), aTempPath);
    if (fd < 0)
        RaiseIOErrorFromErrno(errno, aTempPath, true);
    return fd;
}

void SyncFolderOf(const QString &aPath) {
    // The rename is an entry in the folder, and only syncing the folder makes it outlast a power
    // failure; syncing the file alone does not cover it.
    const int err = kvplatform::SyncFolderOf(aPath);
    if (err != 0)
        RaiseIOErrorFromErrno(err, FolderOfPath(aPath), true);
}

// For a temporary file that was written and closed elsewhere. Its data is synced before the
// rename, since otherwise a power failure could leave the target name on a file without its
// content. A sync through a fresh read-only descriptor covers earlier writes too. EINVAL comes
// from file systems that cannot sync and is let pass. If the rename fails, the temporary file
// remains.
void ReplaceByTemp(const QString &aTempPath, const QString &aTarget) {
    {
        Fd fd;
        if (!fd.Open(aTempPath, O_RDONLY | O_NOFOLLOW))
            RaiseIOErrorFromErrno(errno, aTempPath, true);
        if (::fdatasync(fd.Get()) != 0 && errno != EINVAL)
            RaiseIOErrorFromErrno(errno, aTempPath, true);
    }
    if (::rename(Native(aTempPath).constData(), Native(aTarget).constData()) != 0)
        throw EOSError(errno, aTarget);
    kvplatform::ReleaseOwnedTemp(aTempPath);
    SyncFolderOf(aTarget);
}

TKVReplaceFile::TKVReplaceFile(const QString &aTarget, TKVReplaceKind aKind) : target_(aTarget) {
    fd_ = CreateReplaceTemp(aTarget, aKind, path_);
    // The rewritten file keeps the access rights of the one it replaces.
    struct stat st;
    // Only the mode bits are taken over, and a failure to set them does not stop the rewrite.
    // Without an existing target the new file keeps the rights its temporary file was created
    // with.
    if (::stat(Native(aTarget).constData(), &st) == 0)
        (void)::fchmod(fd_, st.st_mode & 07777);
    buf_.reserve(kWriteBlockBytes);
}

// An exception between construction and Commit ends here: the temporary file is removed and the
// target has not been touched.
TKVReplaceFile::~TKVReplaceFile() {
    if (!done_)
        Discard();
}

namespace {

// Writes all of aLen bytes at the end of aFd, which holds aAt bytes, and
// starts them on their way to the disk, so the sync at the commit finds
// little left to wait for. Raises EInOutError.
void WriteBlock(int aFd, const uint8_t *aData, size_t aLen, int64_t aAt, const QString &aPath) {
    size_t done = 0;
    while (done < aLen) {
        const ssize_t n = ::write(aFd, aData + done, aLen - done);
        if (n < 0 && errno == EINTR)
            continue;
        if (n <= 0)
            RaiseIOErrorFromErrno(n < 0 ? errno : ENOSPC, aPath, true);
        done += size_t(n);
    }
    // This only starts the transfer and promises nothing, so its result is ignored; the fdatasync
    // in Commit is what counts.
    if (done > 0)
        (void)::sync_file_range(aFd, off_t(aAt), off_t(done), SYNC_FILE_RANGE_WRITE);
}

} // namespace

void TKVReplaceFile::Write(const void *aData, size_t aLen) {
    const auto *p = static_cast<const uint8_t *>(aData);
    // The short way is open only while the buffer is empty, as earlier bytes waiting there would
    // otherwise end up behind the new ones. written_ counts buffered bytes too.
    if (buf_.empty() && aLen >= kWriteBlockBytes) {
        // A whole block of its own goes out as it is.
        WriteBlock(fd_, p, aLen, written_, path_);
        written_ += int64_t(aLen);
        return;
    }
    buf_.insert(buf_.end(), p, p + aLen);
    written_ += int64_t(aLen);
    if (buf_.size() >= kWriteBlockBytes)
        Flush();
}

void TKVReplaceFile::Flush() {
    // written_ already includes the buffer, so the place in the file is the difference: with 65636
    // bytes accepted and 100 of them waiting, the block starts at 65536.
    WriteBlock(fd_, buf_.data(), buf_.size(), written_ - int64_t(buf_.size()), path_);
    buf_.clear();
}

// The order is what makes the replacement whole: all bytes written, synced and closed, then the
// rename, then the folder. Up to the rename an error leaves done_ false, and the destructor
// removes the temporary file. An error from the last folder sync is raised too, but by then the
// target already has the new content.
void TKVReplaceFile::Commit() {
    Flush();
    if (::fdatasync(fd_) != 0 && errno != EINVAL)
        RaiseIOErrorFromErrno(errno, path_, true);
    const int rc = ::close(fd_);
    fd_ = -1;
    if (rc != 0)
        RaiseIOErrorFromErrno(errno, path_, true);
    if (::rename(Native(path_).constData(), Native(target_).constData()) != 0)
        throw EOSError(errno, target_);
    done_ = true;
    kvplatform::ReleaseOwnedTemp(path_);
    SyncFolderOf(target_);
}

// May be called more than once and after Commit: done_ then keeps it from deleting anything. The
// target is left alone in every case.
void TKVReplaceFile::Discard() {
    if (fd_ >= 0)
        ::close(fd_);
    fd_ = -1;
    if (!done_) {
        ::unlink(Native(path_).constData());
        kvplatform::ReleaseOwnedTemp(path_);
    }
    done_ = true;
}

// ---- file operations -------------------------------------------------------------

bool MoveFileReplace(const QString &aSource, const QString &aTarget) {
    if (::rename(Native(aSource).constData(), Native(aTarget).constData()) == 0)
        return true;
    // Only a move to another file system is worth a second way; every other error is final. The
    // function returns True or raises, never False.
    if (errno != EXDEV)
        throw EOSError(errno, aTarget);
    // Another file system: copy beside the target, then replace it in one step.
    const QString temp = aTarget + QStringLiteral(".~mv");
    if (!CopyFileByBlocks(aSource, temp)) {
        const int err = errno ? errno : EIO;
        ::unlink(Native(temp).constData());
        throw EOSError(err, aTarget);
    }
    if (::rename(Native(temp).constData(), Native(aTarget).constData()) != 0) {
        const int err = errno;
        ::unlink(Native(temp).constData());
        throw EOSError(err, aTarget);
    }
    // The target is complete at this point. When the source cannot be removed, both files exist
    // and the exception names the source.
    if (::unlink(Native(aSource).constData()) != 0)
        throw EOSError(errno, aSource);
    return true;
}

void DeleteFileIfExists(const QString &aPath) {
    if (!Exists(aPath))
        return;
    if (::unlink(Native(aPath).constData()) != 0)
        RaiseIOErrorFromErrno(errno, aPath, true);
}

// Overwrites the target directly, so after False a partial target may be left; MoveFileReplace
// copies to a temporary name for this reason and deletes it on failure. ReadFull gives a short
// block only at the end of the file, which saves one more read. The result of the close counts as
// well, since it may report a late write error.
bool CopyFileByBlocks(const QString &aSource, const QString &aTarget) {
    constexpr size_t kCopyBlock = 1024;
    Fd in, out;
    if (!in.Open(aSource, O_RDONLY))
        return false;
    if (!out.Open(aTarget, O_WRONLY | O_CREAT | O_TRUNC))
        return false;
    char block[kCopyBlock];
    for (;;) {
        const ssize_t n = in.ReadFull(block, sizeof block);
        if (n < 0)
            return false;
        if (n == 0)
            break;
        if (!out.WriteFull(block, size_t(n)))
            return false;
        if (size_t(n) < sizeof block)
            break;
    }
    return out.Close() == 0;
}

// An unreadable or missing file gives 0, the same as an empty one.
int64_t FileByteSize(const QString &aPath) {
    Fd fd;
    if (!fd.Open(aPath, O_RDONLY))
        return 0;
    struct stat st;
    return ::fstat(fd.Get(), &st) == 0 ? int64_t(st.st_size) : 0;
}

namespace {
// Returns the stored time with its flag bit, so for a marker bit 31 is set and the caller has to
// mask it before comparing. A file that cannot be read gives 0.
uint32_t ReadTimeAt(const QString &aPath, int64_t aOffset) {
    Fd fd;
    if (!fd.Open(aPath, O_RDONLY))
        return 0;
    uint8_t b[4] = {0, 0, 0, 0};
    if (fd.PReadFull(b, sizeof b, off_t(aOffset)) < 0)
        return 0;
    return LE32(b);
}
} // namespace

uint32_t ReadFirstRecTime(const QString &aPath) { return ReadTimeAt(aPath, 0); }

uint32_t ReadLastRecTime(const QString &aPath, int32_t aRecSize) {
    const int64_t size = FileByteSize(aPath);
    // Counts back from the end of the file: 100 bytes with 20-byte records gives offset 80. That
    // is the start of a record only when no partial record trails. A file of one record or less is
    // read from its start.
    return ReadTimeAt(aPath, size > aRecSize ? size - aRecSize : 0);
}

bool CompareFileBlocks(const QString &aPath1, const QString &aPath2) {
    constexpr size_t kCompareBlock = 65536;
    Fd a, b;
    if (!a.Open(aPath1, O_RDONLY) || !b.Open(aPath2, O_RDONLY))
        return false;
    std::vector<char> ba(kCompareBlock), bb(kCompareBlock);
    for (;;) {
        // ReadFull fills each block unless the file ends, so different counts can only mean
        // different lengths, and two counts of 0 mean both files ended without a difference.
        const ssize_t na = a.ReadFull(ba.data(), kCompareBlock);
        const ssize_t nb = b.ReadFull(bb.data(), kCompareBlock);
        if (na < 0 || nb < 0 || na != nb)
            return false;
        if (std::memcmp(ba.data(), bb.data(), size_t(na)) != 0)
            return false;
        if (na == 0)
            return true;
    }
}

bool FilesEqual(const QString &aPath1, const QString &aPath2) {
    // The sizes are compared first to spare reading files that cannot be equal. Two missing files
    // both have size 0 but still count as different, because CompareFileBlocks fails to open them.
    return FileByteSize(aPath1) == FileByteSize(aPath2) && CompareFileBlocks(aPath1, aPath2);
}

namespace {
// The records CleanDataFile keeps, handed to aKeep in file order; the number
// dropped (a trailing partial record counts as one), by reason into aWhy.
template <class Keep>
int32_t FilterCleanRecords(RecordReader &in, int32_t aRecSize, Keep &&aKeep, TKVCleanCounts *aWhy = nullptr) {
    TKVCleanCounts why;
    const uint32_t now = NowAsDevTime();
    const bool log = IsLogItemSize(aRecSize);
    int32_t dropped = 0;
    // Moves only when a record is kept. With measurements at 100, 105, 103 and 106 the one at 103
    // is dropped and 106 is still compared with 105. A repeated key is dropped as well, so the
    // first record of a key stays.
    uint64_t lastKey = kKeyStart;
    SameSecondItems second;
    for (; !in.AtEnd(); in.Advance()) {
        // A record of zeros may start a hole of a sparse file: the records
        // in it are dropped without reading them.
        if (LE32(in.Current()) == 0) {
            // SkipHole stops on the last record of the hole, which is then dropped below like any
            // other with time 0. In a hole covering records 0 to 408 it returns 408, and the
            // record at hand makes 409. The record pointer must be fetched after this, as the
            // buffer may have been refilled.
            const int32_t hole = int32_t(in.SkipHole());
            dropped += hole;
            why.Early += hole;
        }
        const uint8_t *rec = in.Current();
        const uint32_t t = Masked(rec);
        bool keep = t > kEarliestRecTime && t < now;
        if (!keep)
            ++(t <= kEarliestRecTime ? why.Early : why.Future);
        if (keep && log) {
            keep = second.Take(rec, aRecSize, t);
        } else if (keep) {
            const uint64_t key = DataKey(rec, aRecSize);
            keep = key > lastKey;
            if (keep)
                lastKey = key;
        }
        if (keep)
            aKeep(rec);
        else
            ++dropped;
    }
    if (in.HasPartial())
        ++dropped;
    if (aWhy) {
        // What is neither too early, too late nor partial was dropped for its order or as a
        // repeat: 10 dropped, of them 4 early, 1 future and 1 partial, leaves 4. The counts are
        // added to aWhy, so one structure can sum up several files.
        why.NotAfter = dropped - why.Early - why.Future - (in.HasPartial() ? 1 : 0);
        why.Partial = in.HasPartial() ? 1 : 0;
        aWhy->Early += why.Early;
        aWhy->Future += why.Future;
        aWhy->NotAfter += why.NotAfter;
        aWhy->Partial += why.Partial;
    }
    return dropped;
}
} // namespace

int32_t CleanDataFile(const QString &aPath, int32_t aRecSize, TKVCleanCounts *aWhy) {
    constexpr int32_t kTimeBytes = 4;
    if (aRecSize < kTimeBytes || !Exists(aPath))
        return 0;
    // The lock is declared before the reader and the replacement and so goes last: an unfinished
    // temporary file is removed while the folder is still held. The file is opened only under the
    // lock, since another program may have replaced it during the wait.
    const TKVFolderLock lock(FolderOfPath(aPath));
    if (!Exists(aPath))
        return 0; // gone while another program held the folder
    RecordReader in(aPath, aRecSize);
    // A file without one whole record is left as it is, stray bytes included, and reports nothing
    // dropped.
    if (in.Count() == 0)
        return 0;
    TKVReplaceFile out(aPath);
    const int32_t dropped = FilterCleanRecords(
        in, aRecSize, [&](const uint8_t *rec) { out.Write(rec, size_t(aRecSize)); }, aWhy);
    in.Close();
    // A file of which no record remains is deleted, not left empty. The folder is then synced, so
    // that the deletion lasts.
    if (out.Bytes() == 0) {
        out.Discard();
        DeleteFileIfExists(aPath);
        SyncFolderOf(aPath);
    } else {
        out.Commit();
    }
    return dropped;
}

// Leaves the source unchanged and writes the target directly, without lock or temporary file; on
// failure the target is deleted and -1 returned. The two paths must differ, because opening the
// target empties it before the source is read. If no record is kept, the result is the number
// dropped and there is no target.
int32_t CopyCleanedDataFile(const QString &aSource, const QString &aTarget, int32_t aRecSize) {
    constexpr int32_t kTimeBytes = 4;
    // Hides the constant of the same name above: blocks here are 1 MiB, not 64 KiB.
    constexpr size_t kWriteBlockBytes = size_t(1) << 20;
    if (aRecSize < kTimeBytes)
        return -1;
    Fd out;
    if (!out.Open(aTarget, O_WRONLY | O_CREAT | O_TRUNC | O_CLOEXEC, 0644))
        return -1;
    std::vector<uint8_t> block;
    block.reserve(kWriteBlockBytes + size_t(aRecSize));
    bool ok = true;
    int32_t dropped = 0;
    uint64_t kept = 0;
    try {
        RecordReader in(aSource, aRecSize);
        dropped = FilterCleanRecords(in, aRecSize, [&](const uint8_t *rec) {
            block.insert(block.end(), rec, rec + aRecSize);
            kept += uint64_t(aRecSize);
            if (block.size() >= kWriteBlockBytes) {
                // After a failed write nothing more is written, but the source is still filtered
                // to its end; the failure shows in ok afterwards.
                ok = ok && out.WriteFull(block.data(), block.size());
                block.clear();
            }
        });
    } catch (const EKVFileError &) {
        ok = false;
    }
    ok = ok && out.WriteFull(block.data(), block.size());
    ok = out.Close() == 0 && ok;
    if (!ok || kept == 0)
        DeleteFileIfExists(aTarget); // as CleanDataFile: no records, no file
    return ok ? dropped : -1;
}

namespace {

// Merged records gathered and handed to the replacement a block at a time,
// not record by record.
class BlockWriter {
public:
    // Has no flush of its own at the end, so the caller must call Flush before the Commit or the
    // last block is missing. The reserve has room for one record beyond the limit, which keeps the
    // buffer from being moved as it fills up.
    BlockWriter(TKVReplaceFile &aOut, int32_t aRecSize) : out_(aOut), rs_(size_t(aRecSize)) {
        block_.reserve(kMergeBlockBytes + rs_);
    }
    void Put(const uint8_t *rec) {
        block_.insert(block_.end(), rec, rec + rs_);
        if (block_.size() >= kMergeBlockBytes)
            Flush();
    }
    void Flush() {
        if (!block_.empty())
            out_.Write(block_.data(), block_.size());
        block_.clear();
    }

private:
    TKVReplaceFile &out_;
    size_t rs_;
    std::vector<uint8_t> block_;
};

// Appends the target's records (when there is a target) and then the
// source's, as long as each source record follows the one before it the
// way the merge would keep it. False at the first one that does not: the
// append is then no merge, and the caller merges instead.
bool AppendInOrder(BlockWriter &out, RecordReader *dst, RecordReader &src, int32_t aRecSize) {
    const bool log = IsLogItemSize(aRecSize);
    // The target's records are copied without a check. The caller has made sure that the last of
    // them lies strictly before the first of the source, which is why the checks below can start
    // afresh with the source.
    if (dst)
        for (; !dst->AtEnd(); dst->Advance())
            out.Put(dst->Current());
    SameSecondItems second;
    uint64_t lastKey = kKeyStart;
    for (; !src.AtEnd(); src.Advance()) {
        const uint8_t *rec = src.Current();
        if (log) {
            if (!second.Take(rec, aRecSize, Masked(rec)))
                return false;
        } else {
            const uint64_t key = DataKey(rec, aRecSize);
            if (key <= lastKey)
                return false;
            lastKey = key;
        }
        out.Put(rec);
    }
    return true;
}

// Order key of a record: its time for log items, DataKey for data records.
uint64_t MergeKey(const uint8_t *rec, int32_t aRecSize) {
    return IsLogItemSize(aRecSize) ? uint64_t(Masked(rec)) : DataKey(rec, aRecSize);
}

// True when each record of the file follows the one before it by the merge
// key (equal keys too: the merge keeps the first of them).
bool InMergeOrder(const QString &aPath, int32_t aRecSize) {
    RecordReader in(aPath, aRecSize);
    uint64_t last = 0;
    for (; !in.AtEnd(); in.Advance()) {
        const uint64_t key = MergeKey(in.Current(), aRecSize);
        // Looser than AppendInOrder, which refuses a repeated data key: such a source is merged,
        // but needs no sorting first.
        if (key < last)
            return false;
        last = key;
    }
    return true;
}

// Most records of a source out of order that the merge sorts (16 bytes of
// memory each).
constexpr int64_t kMaxSortedRecords = int64_t(16) << 20;

// The records of a file out of order, handed on by the merge key; records
// of one key in file order. Each is read where it lies, when its turn comes.
class SortedRecords {
public:
    // Reads the file once to collect the keys and then fetches each record by its number. The
    // number is the second part of each pair, so equal keys keep their file order without a stable
    // sort: the keys 50, 30, 50 give records 1, 0, 2. The reader is only referred to and must stay
    // open as long as this object is used.
    SortedRecords(RecordReader &aIn, int32_t aRecSize) : in_(aIn) {
        order_.reserve(size_t(aIn.Count()));
        for (int64_t i = 0; !aIn.AtEnd(); aIn.Advance(), ++i)
            order_.push_back({MergeKey(aIn.Current(), aRecSize), i});
        std::sort(order_.begin(), order_.end());
        Load();
    }
    bool AtEnd() const { return pos_ >= order_.size(); }
    const uint8_t *Current() const { return rec_.data(); }
    void Advance() {
        ++pos_;
        Load();
    }

private:
    void Load() {
        if (!AtEnd())
            rec_ = in_.RecordAt(order_[pos_].second);
    }
    RecordReader &in_;
    std::vector<std::pair<uint64_t, int64_t>> order_;
    size_t pos_ = 0;
    std::vector<uint8_t> rec_;
};

// The records of both files by time into out; a missing target (dst null)
// counts as an empty one. The source is in order (a RecordReader of a file
// in order, or SortedRecords).
template <class Source> void MergeByTime(BlockWriter &out, RecordReader *dst, Source &src, int32_t aRecSize) {
    const auto dstAtEnd = [&] { return !dst || dst->AtEnd(); };
    if (IsLogItemSize(aRecSize)) {
        SameSecondItems second;
        while (!dstAtEnd() || !src.AtEnd()) {
            const uint64_t td = dstAtEnd() ? kTimeExhausted : Masked(dst->Current());
            const uint64_t ts = src.AtEnd() ? kTimeExhausted : Masked(src.Current());
            // In the same second the target's items go first. An item of the source that is
            // byte-identical to one of them is dropped by Take, while a different one is added
            // behind them.
            const bool fromDst = td <= ts;
            const uint8_t *rec = fromDst ? dst->Current() : src.Current();
            if (second.Take(rec, aRecSize, Masked(rec)))
                out.Put(rec);
            if (fromDst)
                dst->Advance();
            else
                src.Advance();
        }
        return;
    }
    // Each file's current key is computed once, when that file moves on.
    uint64_t lastKey = kKeyStart;
    uint64_t kd = dstAtEnd() ? kKeyExhausted : DataKey(dst->Current(), aRecSize);
    uint64_t ks = src.AtEnd() ? kKeyExhausted : DataKey(src.Current(), aRecSize);
    while (kd != kKeyExhausted || ks != kKeyExhausted) {
        // Equal keys: the source (the fresh read) replaces the target's record.
        const bool fromDst = kd < ks;
        const uint64_t key = fromDst ? kd : ks;
        // Drops repeats within one file, records that lie behind what is already written, and
        // records at time 0.
        if (key > lastKey) {
            out.Put(fromDst ? dst->Current() : src.Current());
            lastKey = key;
        }
        if (fromDst || kd == ks) {
            dst->Advance();
            kd = dst->AtEnd() ? kKeyExhausted : DataKey(dst->Current(), aRecSize);
        }
        if (!fromDst) {
            src.Advance();
            ks = src.AtEnd() ? kKeyExhausted : DataKey(src.Current(), aRecSize);
        }
    }
}

} // namespace

// Returns True when the target holds the merged records, also when both files were identical and
// nothing was written. False means the target is unchanged: no source, a record size below the
// time field, no whole record to add to an existing target, or too many records out of order to
// sort. Input and output errors are raised. The source itself is only read.
bool MergeDataFile(const QString &aTarget, const QString &aSource, int32_t aRecSize) {
    constexpr int32_t kTimeBytes = 4;
    if (aRecSize < kTimeBytes || !Exists(aSource))
        return false;
    const TKVFolderLock lock(FolderOfPath(aTarget));
    const bool haveTarget = Exists(aTarget);
    if (haveTarget && FilesEqual(aTarget, aSource))
        return true;

    {
        // The fast path: the source follows the target (or there is none).
        RecordReader src(aSource, aRecSize);
        std::unique_ptr<RecordReader> dst;
        if (haveTarget) {
            dst = std::make_unique<RecordReader>(aTarget, aRecSize);
            if (src.Count() == 0)
                return false;
        }
        bool append = !dst || dst->Count() == 0;
        if (!append) {
            const std::vector<uint8_t> last = dst->RecordAt(dst->Count() - 1);
            const uint8_t *first = src.Current();
            // For logs the same second is not enough for appending, since its items have to be
            // compared with each other. For data records it can be: a marker with key 200 may be
            // followed by a measurement with key 201.
            append = IsLogItemSize(aRecSize) ? Masked(last.data()) < Masked(first)
                                             : DataKey(last.data(), aRecSize) < DataKey(first, aRecSize);
        }
        if (append) {
            TKVReplaceFile out(aTarget);
            BlockWriter put(out, aRecSize);
            if (AppendInOrder(put, dst.get(), src, aRecSize)) {
                put.Flush();
                // A new target is the source as it is, trailing bytes too.
                if (!dst && src.HasPartial()) {
                    // With an existing target only whole records are written. A partial one left
                    // between the two files would shift every record behind it.
                    const std::vector<uint8_t> tail = src.Tail();
                    out.Write(tail.data(), tail.size());
                }
                src.Close();
                if (dst)
                    dst->Close();
                out.Commit();
                return true;
            }
            // Out of order: the replacement goes, and the files are merged.
        }
    }

    // A source out of order (a read that was broken and taken up again
    // behind what it had) is sorted first: each of its records the target
    // lacks goes in at its time.
    const bool sourceInOrder = InMergeOrder(aSource, aRecSize);
    // A new reader, because the order check has used one up. The limit is tested before the
    // temporary file is created; at 16 bytes each, 16 × 2^20 records take 256 MiB.
    RecordReader src(aSource, aRecSize);
    if (!sourceInOrder && src.Count() > kMaxSortedRecords)
        return false;
    std::unique_ptr<RecordReader> dst;
    if (haveTarget)
        dst = std::make_unique<RecordReader>(aTarget, aRecSize);
    TKVReplaceFile out(aTarget);
    BlockWriter put(out, aRecSize);
    if (sourceInOrder) {
        MergeByTime(put, dst.get(), src, aRecSize);
    } else {
        SortedRecords sorted(src, aRecSize);
        MergeByTime(put, dst.get(), sorted, aRecSize);
    }
    put.Flush();
    src.Close();
    if (dst)
        dst->Close();
    out.Commit();
    return true;
}

void CopyFileReplace(const QString &aSource, const QString &aTarget) {
    Fd in;
    // The source is opened before the lock is taken and the temporary file made, so a missing
    // source changes nothing in the target's folder. The content is copied byte by byte, without
    // regard to records.
    if (!in.Open(aSource, O_RDONLY))
        RaiseIOErrorFromErrno(errno, aSource, false);
    const TKVFolderLock lock(FolderOfPath(aTarget));
    TKVReplaceFile out(aTarget, TKVReplaceKind::Record);
    std::vector<char> block(kWriteBlockBytes);
    for (;;) {
        const ssize_t n = in.ReadFull(block.data(), block.size());
        if (n < 0)
            RaiseIOErrorFromErrno(errno, aSource, false);
        if (n == 0)
            break;
        out.Write(block.data(), size_t(n));
    }
    in.Close();
    out.Commit();
}

uint32_t LastMeasurementTime(const QString &aDataFile, int32_t aRecSize) {
    constexpr int32_t kTimeBytes = 4;
    if (aRecSize <= kTimeBytes || !Exists(aDataFile))
        return 0;
    try {
        RecordReader data(aDataFile, aRecSize);
        // Searches from the end, since only markers can stand behind the last measurement in a
        // file that is in order. A record with the flag set but other bytes not 0 is a
        // measurement, and its time is returned without the flag. A file that is missing or has
        // only markers gives 0.
        for (int64_t i = data.Count() - 1; i >= 0; --i) {
            const std::vector<uint8_t> rec = data.RecordAt(i);
            if (!IsMarker(rec.data(), aRecSize))
                return Masked(rec.data());
        }
    } catch (const EKVFileError &) {}
    return 0;
}

// Puts a marker into the data file for each second that has a log item, up to and including aUpTo.
// Example with aUpTo 35: measurements at 10 and 30 and a marker at 20, with log items at 15, 20,
// 20 and 40, give 10, marker 15, marker 20, 30. Running it again adds no second marker, as
// existing ones are recognised. Both files are expected in time order.
bool MergeLogMarks(const QString &aDataFile, const QString &aLogFile, int32_t aRecSize, uint32_t aUpTo) {
    constexpr int32_t kTimeBytes = 4;
    if (aRecSize < kTimeBytes || !Exists(aDataFile) || !Exists(aLogFile))
        return false;
    const TKVFolderLock lock(FolderOfPath(aDataFile));
    if (!Exists(aDataFile))
        return false;
    if (FilesEqual(aDataFile, aLogFile))
        return true;
    RecordReader data(aDataFile, aRecSize);
    RecordReader log(aLogFile, kLogItemSize);
    if (data.Count() == 0 || log.Count() == 0)
        return false;

    TKVReplaceFile out(aDataFile);
    const size_t rs = size_t(aRecSize);
    std::vector<uint8_t> marker(rs, 0);
    bool marked = false;
    uint32_t lastMarked = 0;
    while (!data.AtEnd() || !log.AtEnd()) {
        const uint64_t td = data.AtEnd() ? kTimeExhausted : Masked(data.Current());
        const uint64_t tl = log.AtEnd() ? kTimeExhausted : Masked(log.Current());
        if (!log.AtEnd() && tl > aUpTo) {
            log.Advance();
            continue;
        }
        // The "<=" puts the marker before a measurement of the same second, the order DataKey
        // prescribes; with "<" the next cleaning would drop it.
        if (!log.AtEnd() && tl <= td) {
            const uint32_t t = uint32_t(tl);
            log.Advance();
            if (marked && t == lastMarked)
                continue; // this second has its marker
            PutLE32(marker.data(), t | kRecTimeFlag);
            out.Write(marker.data(), rs);
            marked = true;
            lastMarked = t;
            // A marker already in the data file for this second is this one.
            if (td == tl && IsMarker(data.Current(), aRecSize))
                data.Advance();
        } else {
            const uint8_t *rec = data.Current();
            if (IsMarker(rec, aRecSize)) {
                // Of several markers for one second in the data file only the first is written,
                // whether it came from the log or from the file itself.
                if (!(marked && td == lastMarked)) {
                    out.Write(rec, rs);
                    marked = true;
                    lastMarked = uint32_t(td);
                }
            } else {
                out.Write(rec, rs);
            }
            data.Advance();
        }
    }
    data.Close();
    log.Close();
    out.Commit();
    return true;
}

// ---- device-file texts ------------------------------------------------------------

namespace {

// Reaches to the end of the last field: the recording text of an MDL header starts at 144 and has
// 16 bytes.
constexpr int64_t kDevHeaderBytes = 160;

struct TextField {
    int offset, length;
};

// In MDL headers each field lies 16 bytes further on than in probe headers. Any other selector
// gives False, and CollectIn then adds nothing for the file.
bool FieldOf(int32_t selector, bool mdl, TextField &field) {
    switch (selector) {
    case 0: field = {mdl ? 80 : 64, 28}; return true;   // measurement field
    case 2: field = {mdl ? 112 : 96, 28}; return true;  // measuring point
    case 4: field = {mdl ? 144 : 128, 16}; return true; // recording
    default: return false;
    }
}

// Leaves letters such as "ä" as they are, which QString::toUpper would change. CollectIn uses the
// full conversion only for the measurement field of MDL files.
QString UpperAsciiOnly(const QString &s) {
    QString r = s;
    for (QChar &c : r)
        if (c >= QLatin1Char('a') && c <= QLatin1Char('z'))
            c = QChar(c.unicode() - 'a' + 'A');
    return r;
}

void CollectIn(const QString &aFolder, int32_t aSelector, QStringList &aList, int32_t aDepth) {
    const QDir dir(aFolder);
    const QFileInfoList entries =
        dir.entryInfoList(QDir::Files | QDir::Dirs | QDir::Hidden | QDir::System | QDir::NoDotAndDotDot, QDir::Name);
    for (const QFileInfo &fi : entries) {
        // Links are passed over for files and folders alike, which also keeps a link to a parent
        // folder from leading the search round in circles. The extension must be in capitals.
        if (fi.isSymLink() || !fi.isFile() || !fi.fileName().endsWith(QLatin1String(".DEV")))
            continue;
        if (fi.size() < kDevHeaderBytes)
            continue;
        const bool mdl = fi.fileName().size() > 1 && fi.fileName()[1].toUpper() == QLatin1Char('M');
        TextField field{};
        if (!FieldOf(aSelector, mdl, field))
            continue;
        QFile f(fi.filePath());
        if (!f.open(QIODevice::ReadOnly))
            continue;
        const QByteArray head = f.read(kDevHeaderBytes);
        if (head.size() < kDevHeaderBytes)
            continue;
        QByteArray raw = head.mid(field.offset, field.length);
        // The text ends at the first zero byte; a text that fills the whole field has none and is
        // taken in full length.
        const int zero = raw.indexOf('\0');
        if (zero >= 0)
            raw.truncate(zero);
        const QString text = kvplatform::AnsiToString(raw);
        aList << ((mdl && aSelector == 0) ? text.toUpper() : UpperAsciiOnly(text));
    }
    // The start folder has depth 0, so files up to kMaxCollectDepth levels below it are read. The
    // files of a folder come before those of its subfolders, each group sorted by name.
    if (aDepth >= kMaxCollectDepth)
        return;
    for (const QFileInfo &fi : entries) {
        if (fi.isSymLink() || !fi.isDir())
            continue;
        if (fi.fileName().compare(QLatin1String("NEW"), Qt::CaseInsensitive) == 0)
            continue;
        CollectIn(fi.filePath(), aSelector, aList, aDepth + 1);
    }
}

} // namespace

// Appends to aList without clearing it or removing repeats, so several folders can be gathered
// into one list. Files that are too short or cannot be read are left out without a message.
void CollectDevInfoTexts(const QString &aFolder, int32_t aSelector, QStringList &aList) {
    QString folder = aFolder;
    IncludeBackslash(folder);
    CollectIn(folder, aSelector, aList, 0);
}
