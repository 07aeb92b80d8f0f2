/*
 * Imports device files and the data and log files of their recordings from a source folder into a
 * project tree, one step per timer event, and unpacks archives into a folder. RunStep dispatches
 * on Action and each step arms its successor through Next, so whatever must outlast a step lives
 * in the fields. For each device file the path is: read it to learn the record size, merge the D
 * files, then the L files, optionally the log marks, and at step 30 decide whether the device file
 * itself enters. Unsuitable files are reported and passed over, while an exception ends the run
 * through Fail.
 */
#include "conversion/KVInsNewFiles.h"

#include "base/KVFileTools.h"
#include "base/KVLocalization.h"
#include "platform/KVCodePage.h"
#include "platform/KVZip.h"

#include <QDateTime>
#include <QDir>
#include <QFile>
#include <QFileInfo>
#include <QHash>
#include <QSet>
#include <QStorageInfo>

#include <algorithm>
#include <cerrno>
#include <cstring>
#include <cxxabi.h>
#include <fcntl.h>
#include <memory>
#include <sys/stat.h>
#include <typeinfo>
#include <unistd.h>
#include <vector>

namespace {

constexpr int32_t kMinRecSizeWithT = 5; // a record holds its 4-byte time and at least one value byte
constexpr int kBaseLen = 8;             // characters of a recording's base name
constexpr size_t kCopyBlockBytes = 256 * 1024;

// The language is chosen before .arg fills the text, so both versions must carry the same %1, %2
// placeholders with the same meaning.
QString L(const char *aGerman, const char *aEnglish) {
    return LangText(QString::fromUtf8(aGerman), QString::fromUtf8(aEnglish));
}

// Letters of either case count. "DEV" passes on D and E and fails on V, so a device file cannot
// slip through here as a data file.
bool IsHex3(const QString &aExt) {
    if (aExt.size() != 3)
        return false;
    for (QChar c : aExt)
        if (!c.isDigit() && !(c.toUpper() >= QLatin1Char('A') && c.toUpper() <= QLatin1Char('F')))
            return false;
    return true;
}

// The demangled text comes from malloc, hence std::free as the deleter. If demangling fails, the
// raw type name is used. The namespace is cut off, so kvplatform::TKVZipError is reported as
// TKVZipError.
QString ClassNameOf(const std::exception &e) {
    int status = 0;
    std::unique_ptr<char, void (*)(void *)> name(abi::__cxa_demangle(typeid(e).name(), nullptr, nullptr, &status),
                                                 std::free);
    QString text = QString::fromLatin1(status == 0 && name ? name.get() : typeid(e).name());
    const qsizetype colon = text.lastIndexOf(QStringLiteral("::"));
    return colon >= 0 ? text.mid(colon + 2) : text;
}

QString MessageOf(const std::exception &e) {
    if (const auto *f = dynamic_cast<const EKVFileError *>(&e))
        return f->Message;
    if (const auto *z = dynamic_cast<const kvplatform::TKVZipError *>(&e))
        return z->Message;
    return QString::fromUtf8(e.what());
}

// Sorted names of the plain files directly in a folder (no hidden ones, as
// the suite's own searches see them).
QStringList FilesOf(const QString &aFolder) {
    QStringList names = QDir(aFolder).entryList(QDir::Files | QDir::NoDotAndDotDot, QDir::Name);
    return names;
}

// Copies a file into an open, empty descriptor; false when the source
// cannot be read. The holes of a sparse source stay holes: only the bytes
// stored are read and written, so a file of a few kilobytes on disk that
// claims gigabytes costs what it holds.
bool CopyInto(const QString &aSource, int aFd, const QString &aTempPath) {
    // A source that cannot be read gives false, while a failed write raises an error naming
    // aTempPath. That lets the caller pass over one bad file but end the run on a full disk. The
    // descriptor aFd stays open on every way out; the caller closes it.
    const int in = ::open(QFile::encodeName(aSource).constData(), O_RDONLY | O_CLOEXEC);
    if (in < 0)
        return false;
    struct stat st {};
    if (::fstat(in, &st) != 0) {
        ::close(in);
        return false;
    }
    // The length is fixed here, so bytes appended to the source during the copy are left out.
    const off_t size = st.st_size;
    std::vector<char> buf(kCopyBlockBytes);
    // Example: a file of 1048576 bytes with 4096 stored at 0 and 4096 at 524288. The first round
    // copies 0 to 4096, the next jumps to 524288 and copies up to 528384, then ENXIO ends the
    // loop. 8192 bytes were read, and ftruncate sets the length to 1048576.
    off_t pos = 0;
    while (pos < size) {
        // The next stored bytes; without hole support the whole file is.
        off_t data = ::lseek(in, pos, SEEK_DATA);
        if (data < 0 && errno == ENXIO)
            break; // a hole up to the end
        if (data < 0)
            data = pos;
        // Where holes are not supported this seek can fail as well; the end then falls back to the
        // file size and the rest is copied as one run.
        off_t end = ::lseek(in, data, SEEK_HOLE);
        if (end < 0 || end > size)
            end = size;
        for (pos = data; pos < end;) {
            const ssize_t n = ::pread(in, buf.data(), size_t(std::min<off_t>(off_t(buf.size()), end - pos)), pos);
            if (n < 0 && errno == EINTR)
                continue;
            // Zero bytes before the expected end mean the source got shorter meanwhile, which
            // counts as unreadable just like a read error.
            if (n <= 0) {
                ::close(in);
                return false;
            }
            ssize_t done = 0;
            while (done < n) {
                // Writing at the source's own offset leaves the skipped ranges unwritten in the
                // empty target, so they stay holes. A short write is continued from done.
                const ssize_t w = ::pwrite(aFd, buf.data() + done, size_t(n - done), pos + done);
                if (w < 0 && errno == EINTR)
                    continue;
                if (w <= 0) {
                    // A write that returns 0 sets no errno, so it is reported as a full disk
                    // instead of with a stale error code.
                    const int err = w < 0 ? errno : ENOSPC;
                    ::close(in);
                    RaiseIOErrorFromErrno(err, aTempPath, true);
                }
                done += w;
            }
            pos += n;
        }
    }
    ::close(in);
    // A hole at the end gives the copy its length without a byte written.
    if (::ftruncate(aFd, size) != 0)
        RaiseIOErrorFromErrno(errno, aTempPath, true);
    return true;
}

// True when every record of aStaged is in aTarget byte for byte. Both are
// in time order (the merge keeps it), so one walk over both suffices.
bool RecordsContained(const QString &aTarget, const QString &aStaged, int32_t aRecSize) {
    QFile t(aTarget), s(aStaged);
    if (!t.open(QIODevice::ReadOnly) || !s.open(QIODevice::ReadOnly))
        return false;
    // A staged file ending in part of a record cannot be confirmed record by record, so it counts
    // as not contained.
    if (s.size() % aRecSize != 0)
        return false;
    // The time is the little-endian number in the first four bytes. Its flag bit is masked out,
    // since otherwise a flagged record would compare as far later than its neighbours and break
    // the ordered walk.
    const auto masked = [](const QByteArray &r) {
        return (uint32_t(uint8_t(r[0])) | uint32_t(uint8_t(r[1])) << 8 | uint32_t(uint8_t(r[2])) << 16 |
                uint32_t(uint8_t(r[3])) << 24) &
               ~kRecTimeFlag;
    };
    QByteArray want = s.read(aRecSize);
    QByteArray have = t.read(aRecSize);
    // Example: the target holds times 10, 20, 30. Staged 20, 30 skips 10 and matches both, giving
    // true. Staged 25 skips 10 and 20, then meets 30, which is later, so 25 cannot follow and the
    // result is false. An empty staged file gives true.
    while (want.size() == aRecSize) {
        if (have.size() != aRecSize)
            return false;
        if (have == want) {
            want = s.read(aRecSize);
            have = t.read(aRecSize);
        } else if (masked(have) <= masked(want)) {
            // A target record of the same time but with other bytes is skipped too, because the
            // wanted one may follow it under the same time.
            have = t.read(aRecSize);
        } else {
            return false;
        }
    }
    return true;
}

} // namespace

TKVInsNewFiles::TKVInsNewFiles() {
    Credit = 0;
    Name = QStringLiteral("Importer");
}

// The exact length of 12 characters matters beyond this test: StepDevice and StartRecordSearch cut
// the 8-character base and its last 7 characters out of the name without checking again.
bool TKVInsNewFiles::IsImportDevName(const QString &AName) {
    return AName.size() == kBaseLen + 4 &&
           AName.mid(kBaseLen).compare(QLatin1String(".DEV"), Qt::CaseInsensitive) == 0 && IsDevFileName(AName);
}

int TKVInsNewFiles::RecordFileKind(const QString &AName, const QString &ABase) {
    if (AName.size() != kBaseLen + 4 || AName[kBaseLen] != QLatin1Char('.'))
        return 0;
    // Passing this comparison also proves that ABase has 8 characters, so the indexing of ABase[0]
    // and ABase[1] below stays in range even when a caller hands in a shorter base.
    if (AName.left(kBaseLen).compare(ABase, Qt::CaseInsensitive) != 0 || !IsDevFileName(AName))
        return 0;
    const QString ext = AName.mid(kBaseLen + 1).toUpper();
    const QChar kind = ABase[0].toUpper();
    // An M as second character marks a logger. Its data file must end in MDL, that of any other
    // device in KDL, while three hex digits are accepted for both.
    const bool logger = ABase[1].toUpper() == QLatin1Char('M');
    if (kind == QLatin1Char('D'))
        return (ext == (logger ? QLatin1String("MDL") : QLatin1String("KDL")) || IsHex3(ext)) ? 1 : 0;
    if (kind == QLatin1Char('L'))
        return (ext == QLatin1String("LOG") || ext == QLatin1String("TMP")) ? 2 : 0;
    return 0;
}

// The base class sees the event first, and the step runs only if Enabled still holds afterwards.
// The value returned is Action as the step left it.
int TKVInsNewFiles::ExeHandler(uint8_t AWhat) {
    TKVAction::ExeHandler(AWhat);
    if (Enabled)
        RunStep();
    return Action;
}

bool TKVInsNewFiles::Step() {
    if (!Enabled || Action < 0)
        return false;
    ExeHandler(kEvTimer);
    return Enabled && Action >= 0;
}

// Success is learned only from OnActionOK, so a run that ends through TerminateError gives false.
// The temporary handler refers to local variables and must be replaced by the previous one before
// returning; the previous handler is still called in between.
bool TKVInsNewFiles::RunToEnd() {
    bool ok = false;
    const TOnActionOK previous = OnActionOK;
    OnActionOK = [&](TKVAction *s, int a, int i) {
        ok = true;
        if (previous)
            previous(s, a, i);
    };
    Start();
    while (Step()) {}
    OnActionOK = previous;
    return ok;
}

bool TKVInsNewFiles::IsLogger() const { return fNameDEV.size() > 1 && fNameDEV[1] == QLatin1Char('M'); }

// Reads the image that StepDevice filled last, so the value belongs to the current device file and
// changes with the next ReadFromFile. Without an image it is 0.
int32_t TKVInsNewFiles::DataRecSize() const {
    if (IsLogger())
        return fTargetMDL ? fTargetMDL->READ.iRecSizeWithT : 0;
    return fTarget ? fTarget->READ.iRecSizeWithT : 0;
}

void TKVInsNewFiles::Activity(const QString &AText) { DoActionMessage(AText); }

void TKVInsNewFiles::RunStep() {
    const int step = Action;
    try {
        switch (step) {
        case 0: {
            fPathActive.clear();
            IncludeBackslash(fRootSrc);
            IncludeBackslash(fRootDst);
            fPassedOver = fFailedFiles = fEmptyFiles = fMergedFiles = 0;
            fPassedOverNames.clear();
            fRefused.clear();
            fRecordings.clear();
            fDevicePending = false;
            fSRec.clear();
            // QDir takes an empty path as the working directory, so an unset source root must not
            // be listed.
            if (!fRootSrc.isEmpty())
                for (const QString &n : FilesOf(fRootSrc))
                    if (n.endsWith(QLatin1String(".DEV"), Qt::CaseInsensitive))
                        fSRec << n;
            fSIndex = 0;
            // With no device file, step 30 raises fSIndex to 1, finds it not below the list size 0
            // and goes to 31: an empty source ends with OK.
            Next(fSRec.isEmpty() ? 30 : 1);
            break;
        }
        case 1: StepDevice(); break;
        case 10: StartRecordSearch(1, 11, 20); break;
        case 11: StepRecordFile(1); break;
        case 12: NextRecordFile(11, 13); break;
        case 13: Next(20); break;
        // Without log files the run goes straight to 30, so the log marks of step 24 are merged
        // only for a device that has at least one log file in the source.
        case 20: StartRecordSearch(2, 21, 30); break;
        case 21: StepRecordFile(2); break;
        case 22: NextRecordFile(21, 23); break;
        case 23:
            fPathActive = fNameDTA + QStringLiteral(".KDL");
            Next(24);
            break;
        case 24: StepMarks(); break;
        case 30:
            // The device file taken at step 1, whichever way its record
            // files ended.
            if (fDevicePending) {
                // Names that StepDevice refused arrive here with the flag still false and merely
                // advance the index.
                fDevicePending = false;
                CommitDevice();
            }
            ++fSIndex;
            Next(fSIndex < fSRec.size() ? 1 : 31);
            break;
        case 31: TerminateOK(0); break;
        default: break;
        }
    } catch (const std::exception &e) {
        // One exception ends the whole run: the remaining device files are not tried, and what
        // earlier recordings brought stays in the project.
        Fail(ClassNameOf(e), MessageOf(e));
    }
}

void TKVInsNewFiles::ReportPassedOver(const QString &AName, const QString &AReason, TPassed AKind) {
    switch (AKind) {
    case TPassed::DeviceFile: ++fPassedOver; break;
    case TPassed::FailedFile: ++fFailedFiles; break;
    case TPassed::NoValidRecord: ++fEmptyFiles; break;
    }
    fPassedOverNames << AName;
    fRefused << AName + QStringLiteral(" (") + AReason + QLatin1Char(')');
    const QString line = (AKind == TPassed::DeviceFile ? L("Übergangen: ", "Passed over: ")
                                                       : L("Nicht übertragen: ", "Not transferred: ")) +
                         AName + QStringLiteral(" (") + AReason + QLatin1Char(')');
    LogImportError(line);
    Activity(line);
}

void TKVInsNewFiles::StepDevice() {
    const QString name = fSRec[fSIndex];
    if (!IsImportDevName(name)) {
        ReportPassedOver(name, L("kein Gerätedateiname", "not a device file name"), TPassed::DeviceFile);
        Next(30);
        return;
    }
    fNameDEV = name.toUpper();
    // The source path keeps the name as it was found, because the file system may distinguish
    // letter case, while fNameDEV and the target names built from it are upper case.
    fPathSrcDEV = fRootSrc + name;
    fPathActive = fPathSrcDEV;
    bool read = false;
    QString why;
    int32_t recSize = 0;
    if (IsLogger()) {
        // Without a logger image read stays false and why stays empty, which the check below
        // reports as "cannot be read"; the same holds for a missing probe image.
        if (fTargetMDL) {
            read = fTargetMDL->ReadFromFile(fPathSrcDEV);
            why = fTargetMDL->GetLastError();
            recSize = fTargetMDL->READ.iRecSizeWithT;
        }
    } else if (fTarget) {
        read = fTarget->ReadFromFile(fPathSrcDEV);
        why = fTarget->GetLastError();
        recSize = fTarget->READ.iRecSizeWithT;
    }
    // A readable file with a record size of 4 or less is refused too. Later steps divide by this
    // size, so this check also keeps a zero from reaching them. The image's own error text is used
    // only when reading failed.
    if (!read || recSize < kMinRecSizeWithT) {
        if (read || why.isEmpty())
            why = read ? L("Datensatzgröße %1 Byte", "record size %1 bytes").arg(recSize)
                       : L("nicht lesbar", "cannot be read");
        ReportPassedOver(name, why, TPassed::DeviceFile);
        Next(30);
        return;
    }
    if (FileByteSize(fPathSrcDEV) > kMaxImportDevBytes) {
        ReportPassedOver(name,
                         L("zu groß: %1 Byte, höchstens %2", "too large: %1 bytes, at most %2")
                             .arg(FileByteSize(fPathSrcDEV))
                             .arg(kMaxImportDevBytes),
                         TPassed::DeviceFile);
        Next(30);
        return;
    }
    fPathDstDEV = fRootDst + DevFolderOfFileName(fNameDEV);
    // A run that ended in Fail can leave names in this list. They must go, or CommitDevice would
    // try to remove folders that belong to another recording.
    fMadeFolders.clear();
    MakeFolder(fPathDstDEV);
    fRecording = TKVImportedRecording{};
    fRecording.Name = fNameDEV.left(kBaseLen);
    fDevicePending = true;
    DoActionAgain(1, 0);
    Next(10);
}

void TKVInsNewFiles::MakeFolder(const QString &AFolder) {
    // The folders this run makes, from the outermost in, are taken back when
    // the recording does not enter the project.
    QStringList missing;
    // Walks up until a folder exists and must run before mkpath, after which nothing is missing.
    // Example: if only /p exists, /p/A/B gives the list /p/A, /p/A/B. The root is its own parent,
    // hence the stop when up equals f.
    for (QString f = QDir::cleanPath(AFolder); !f.isEmpty() && !QFileInfo::exists(f);) {
        missing.prepend(f);
        const QString up = QFileInfo(f).path();
        if (up == f)
            break;
        f = up;
    }
    if (!QDir().mkpath(AFolder))
        throw EInOutError(kIOPathNotFound, AFolder);
    fMadeFolders << missing;
}

// The device file goes into the project only now, once its recording
// brought records: a device file whose data all failed or were refused
// would stand there as an empty recording.
void TKVInsNewFiles::CommitDevice() {
    if (fRecording.Merged == 0) {
        // Goes backwards so that inner folders are removed before the ones around them. rmdir
        // refuses a folder that is not empty, so anything placed there meanwhile survives.
        for (qsizetype i = fMadeFolders.size(); i-- > 0;)
            QDir().rmdir(fMadeFolders[i]);
        fMadeFolders.clear();
        ReportPassedOver(fNameDEV, L("keine gültigen Messdaten", "no valid measurement data"), TPassed::DeviceFile);
        return;
    }
    fMadeFolders.clear();
    fPathActive = fPathSrcDEV;
    const QString target = fPathDstDEV + QLatin1Char('/') + fNameDEV;
    // Locked also when nothing is to be written: the lock removes what a
    // killed import left in the folder.
    const TKVFolderLock lock(fPathDstDEV);
    // Importing an unchanged device file again writes nothing, yet still reaches the erasing and
    // the entry in fRecordings below.
    if (!FilesEqual(target, fPathSrcDEV)) {
        TKVReplaceFile out(target);
        QFile in(fPathSrcDEV);
        if (!in.open(QIODevice::ReadOnly))
            throw EInOutError(kIOReadError, fPathSrcDEV, in.errorString());
        // Asks for one byte more than allowed, so a file that grew after the size check in
        // StepDevice is noticed here without being read whole.
        const QByteArray bytes = in.read(kMaxImportDevBytes + 1);
        if (bytes.size() > kMaxImportDevBytes)
            throw EInOutError(kIOReadError, fPathSrcDEV);
        out.Write(bytes.constData(), size_t(bytes.size()));
        out.Commit();
        // Comparing with the source after the commit also catches a short read above. The source
        // may be deleted below only because both files are known to be equal at this point.
        if (!FilesEqual(target, fPathSrcDEV))
            throw EInOutError(kIOWriteError, target);
    }
    if (fErase)
        DeleteFileIfExists(fPathSrcDEV);
    fRecordings << fRecording;
}

void TKVInsNewFiles::StartRecordSearch(int AKind, int AFound, int ANothing) {
    // The search for data files sets fPathDstDTA, which the log files use as well, so kind 1 must
    // run before kind 2 for each device. A device base ABCDEFGH gives DBCDEFGH for data and
    // LBCDEFGH for logs.
    if (AKind == 1) {
        fPathDstDTA = fRootDst + RecFolderOfFileName(fNameDEV);
        MakeFolder(fPathDstDTA);
        IncludeBackslash(fPathDstDTA);
        fNameDTA = QLatin1Char('D') + fNameDEV.mid(1, kBaseLen - 1);
    } else {
        fNameLOG = QLatin1Char('L') + fNameDEV.mid(1, kBaseLen - 1);
    }
    const QString base = AKind == 1 ? fNameDTA : fNameLOG;
    fDRec.clear();
    for (const QString &n : FilesOf(fRootSrc))
        if (RecordFileKind(n, base) == AKind)
            fDRec << n;
    fDIndex = 0;
    if (fDRec.isEmpty()) {
        Next(ANothing);
        return;
    }
    fPathActive = fRootSrc + fDRec.first();
    Next(AFound);
}

void TKVInsNewFiles::NextRecordFile(int AFound, int ANothing) {
    ++fDIndex;
    if (fDIndex < fDRec.size()) {
        fPathActive = fRootSrc + fDRec[fDIndex];
        Next(AFound);
    } else {
        Next(ANothing);
    }
}

void TKVInsNewFiles::StepRecordFile(int AKind) {
    const QString name = fDRec[fDIndex];
    const QString source = fRootSrc + name;
    // However many source files match, they share one target: parts with hex extensions join the
    // KDL or MDL file, and a TMP file joins the LOG file.
    const QString target =
        fPathDstDTA + (AKind == 1 ? fNameDTA + (IsLogger() ? QStringLiteral(".MDL") : QStringLiteral(".KDL"))
                                  : fNameLOG + QStringLiteral(".LOG"));
    const int32_t recSize = AKind == 1 ? DataRecSize() : kLogItemSize;
    // A false result has already been reported; the source is then kept and the run goes on with
    // the next file.
    if (TransferRecordFile(source, target, recSize, AKind)) {
        if (fErase)
            DeleteFileIfExists(source);
    }
    Next(AKind == 1 ? 12 : 22);
}

bool TKVInsNewFiles::TransferRecordFile(const QString &ASource, const QString &ATarget, int32_t ARecSize, int AKind) {
    const QString name = QFileInfo(ASource).fileName();
    // Bounded as an archive's entries are: no file of its kind is larger,
    // and its copy must leave the disk of the record folder its reserve.
    const int64_t size = FileByteSize(ASource);
    const int64_t limit = AKind == 2 ? kMaxImportLogBytes : kMaxImportEntryBytes;
    if (size > limit) {
        ReportPassedOver(name,
                         L("zu groß: %1 Byte, höchstens %2", "too large: %1 bytes, at most %2").arg(size).arg(limit),
                         TPassed::FailedFile);
        return false;
    }
    const QStorageInfo storage(FolderOfPath(ATarget));
    if (storage.isValid() && storage.bytesAvailable() >= 0) {
        const int64_t reserve = fFreeReserveBytes >= 0 ? fFreeReserveBytes : ImportFreeReserve(storage.bytesTotal());
        // Example: with 700 MiB free and a reserve of 512 MiB, a file of 188 MiB passes and one of
        // 189 MiB is refused.
        if (size > storage.bytesAvailable() - reserve) {
            // Need and reserve are rounded up and the free space down, so the figures shown cannot
            // look as if the file would have fitted.
            constexpr int64_t kMiB = int64_t(1) << 20;
            ReportPassedOver(name,
                             L("zu wenig freier Speicher: die Datei braucht %1 MB, frei sind %2 MB, davon müssen %3 MB "
                               "frei bleiben",
                               "not enough free space: the file needs %1 MB, %2 MB are free, of which %3 MB must stay "
                               "free")
                                 .arg((size + kMiB - 1) / kMiB)
                                 .arg(storage.bytesAvailable() / kMiB)
                                 .arg((reserve + kMiB - 1) / kMiB),
                             TPassed::FailedFile);
            return false;
        }
    }
    // Held until the method returns. It is declared before cleanup, so the staged file is unlinked
    // while the folder is still locked.
    const TKVFolderLock lock(FolderOfPath(ATarget));
    QString staged;
    const int fd = CreateReplaceTemp(ATarget, TKVReplaceKind::Record, staged);
    struct Cleanup {
        QString path;
        ~Cleanup() { ::unlink(QFile::encodeName(path).constData()); }
    } cleanup{staged};
    bool copied = false;
    try {
        copied = CopyInto(ASource, fd, staged);
    } catch (...) {
        ::close(fd);
        throw;
    }
    // Some write errors show up only on closing, so the result is checked before the copy is
    // relied on.
    if (::close(fd) != 0)
        RaiseIOErrorFromErrno(errno, staged, true);
    if (!copied) {
        ReportPassedOver(name, L("nicht lesbar", "cannot be read"), TPassed::FailedFile);
        return false;
    }
    TKVCleanCounts &why = AKind == 2 ? fRecording.LogCleaned : fRecording.DataCleaned;
    const int32_t dropped = fValidate ? CleanDataFile(staged, ARecSize, &why) : 0;
    // Counted on the staged file before the merge, so records the target already holds are
    // included. The division drops an incomplete tail: 1000 bytes at 32 per record count as 31.
    const int64_t taken = FileByteSize(staged) / ARecSize;
    if (FileByteSize(staged) == 0) {
        // An empty source counts as done and may be erased, but it does not raise Merged, so it
        // cannot bring its device file into the project.
        if (dropped <= 0)
            return true; // an empty file: nothing to merge
        // Something came, and none of it was a valid record.
        ReportPassedOver(QFileInfo(ASource).fileName(),
                         L("kein gültiger Datensatz, %1 verworfen", "no valid record, %1 refused").arg(dropped),
                         TPassed::NoValidRecord);
        return false;
    }
    if (!MergeDataFile(ATarget, staged, ARecSize)) {
        ReportPassedOver(QFileInfo(ASource).fileName(), L("nicht zusammengeführt", "not merged"), TPassed::FailedFile);
        return false;
    }
    ++fMergedFiles;
    // Counted before the verification below: the merge has changed the target, so the device file
    // must follow even if the source is then kept.
    ++fRecording.Merged;
    (AKind == 2 ? fRecording.LogTaken : fRecording.DataTaken) += taken;
    // Only a verified merge lets the source go.
    if (fErase && !RecordsContained(ATarget, staged, ARecSize)) {
        ReportPassedOver(QFileInfo(ASource).fileName(), L("Zusammenführung nicht bestätigt", "merge not verified"),
                         TPassed::FailedFile);
        return false;
    }
    return true;
}

QStringList TKVInsNewFiles::CleaningReport() const {
    QStringList lines;
    const auto reasons = [](const TKVCleanCounts &c) {
        QStringList r;
        if (c.Early > 0)
            r << L("%1 vor dem 01.11.1998 datiert", "%1 dated before 1998-11-01").arg(c.Early);
        if (c.Future > 0)
            r << L("%1 in der Zukunft datiert", "%1 dated in the future").arg(c.Future);
        if (c.NotAfter > 0)
            r << L("%1 nicht nach dem vorigen (doppelt oder außer der Reihe)",
                   "%1 not after the one before (repeated or out of order)")
                     .arg(c.NotAfter);
        if (c.Partial > 0)
            r << L("%1 unvollständig am Ende", "%1 incomplete at the end").arg(c.Partial);
        return r.join(QStringLiteral(", "));
    };
    for (const TKVImportedRecording &r : fRecordings) {
        const bool logger = r.Name.size() > 1 && r.Name[1] == QLatin1Char('M');
        const QString tail = r.Name.mid(1);
        // The total is what was kept plus what was removed: 90 taken and 10 cleaned away read as
        // "10 of 100".
        if (r.DataCleaned.Total() > 0)
            lines << QLatin1Char('D') + tail + (logger ? QStringLiteral(".MDL: ") : QStringLiteral(".KDL: ")) +
                         L("%1 von %2 Datensätzen bereinigt: ", "%1 of %2 records cleaned away: ")
                             .arg(r.DataCleaned.Total())
                             .arg(r.DataTaken + r.DataCleaned.Total()) +
                         reasons(r.DataCleaned);
        if (r.LogCleaned.Total() > 0)
            lines << QLatin1Char('L') + tail + QStringLiteral(".LOG: ") +
                         L("%1 von %2 Protokolleinträgen bereinigt: ", "%1 of %2 log entries cleaned away: ")
                             .arg(r.LogCleaned.Total())
                             .arg(r.LogTaken + r.LogCleaned.Total()) +
                         reasons(r.LogCleaned);
    }
    return lines;
}

void TKVInsNewFiles::StepMarks() {
    if (fLOGToDTA && !IsLogger()) {
        const QString data = fPathDstDTA + fNameDTA + QStringLiteral(".KDL");
        const QString log = fPathDstDTA + fNameLOG + QStringLiteral(".LOG");
        // Looks at the project's files, not at this run's results, so marks are also merged when
        // the data came from an earlier import.
        if (QFileInfo::exists(data) && QFileInfo::exists(log))
            MergeLogMarks(data, log, DataRecSize());
    }
    Next(30);
}

void TKVInsNewFiles::Fail(const QString &AClass, const QString &AMessage) {
    const auto pair = [](const char *aName, const QString &aValue) {
        return QString::fromLatin1(aName) + QStringLiteral("=\"") + aValue + QLatin1Char('"');
    };
    // Class and message are filled in by one call, so a "%" sequence inside the class text is not
    // mistaken for a placeholder. Steps arm their successor last, so Action still names the step
    // that failed.
    LogImportError(QStringLiteral("Action %1: %2: %3 | ").arg(Action).arg(AClass, AMessage) +
                   QStringList{pair("aktiv", fPathActive), pair("srcDEV", fPathSrcDEV), pair("dstDEV", fPathDstDEV),
                               pair("dstDTA", fPathDstDTA), pair("nameDTA", fNameDTA), pair("nameLOG", fNameLOG),
                               pair("src", fRootSrc), pair("dst", fRootDst)}
                       .join(QLatin1Char(' ')));
    const QString crlf2 = QStringLiteral("\r\n\r\n");
    fLastError = L("Fehler beim Import der Messdaten (Schritt %1).", "Error importing the measurement data (step %1).")
                     .arg(Action) +
                 crlf2 + AClass + QStringLiteral(": ") + AMessage + crlf2 +
                 L("Betroffene Datei/Pfad: %1", "Affected file/path: %1").arg(fPathActive) + crlf2 +
                 L("Details siehe import_error.log im Projektordner.",
                   "For details see import_error.log in the project folder.");
    // Comes last so that fLastError is complete for whatever reacts to the end of the run.
    TerminateError(0);
}

void TKVInsNewFiles::LogImportError(const QString &AMessage) {
    QString folder = !fRootDst.isEmpty() && UtilDirectoryExists(fRootDst) ? fRootDst : fRootSrc;
    IncludeBackslash(folder);
    QFile f(folder + QLatin1String(kImportErrorLog));
    if (!f.open(QIODevice::WriteOnly | QIODevice::Append))
        return;
    const QString line = QDateTime::currentDateTime().toString(QStringLiteral("yyyy-MM-dd hh:mm:ss")) +
                         QStringLiteral("  ") + AMessage + QStringLiteral("\r\n");
    f.write(kvplatform::StringToAnsi(line));
}

// ---- archives --------------------------------------------------------------

int64_t ImportFreeReserve(int64_t ATotalBytes) {
    // Five percent of the disk, held between 512 MiB and 2 GiB: 10 GiB gives 512 MiB, 20 GiB gives
    // 1 GiB, and from 40 GiB on it stays at 2 GiB.
    return std::clamp<int64_t>(ATotalBytes * kImportFreeReservePercent / 100, kImportFreeReserveBytes,
                               kImportFreeReserveCapBytes);
}

// Works on the archive's directory first: filter the names, settle duplicates, check the space.
// Nothing is extracted until all of that is done, so an archive that does not fit leaves the
// folder untouched.
TKVImportUnpackResult UnpackImportArchive(const QString &AArchive, const QString &AFolder, int64_t AMaxEntryBytes,
                                          const std::function<void(const QString &)> &AOnEntry,
                                          int64_t AFreeReserveBytes) {
    using kvplatform::TKVZipError;
    TKVImportUnpackResult result;
    kvplatform::TKVZipReader zip(AArchive);
    if (AOnEntry)
        zip.OnProgress = [&AOnEntry](const QString &aName, int64_t, int64_t) { AOnEntry(aName); };
    const QList<kvplatform::TKVZipEntryInfo> entries = zip.Entries();
    const auto skip = [&](const QString &aName, const QString &aWhy) {
        // The count goes on past the limit of the list: 60 skipped entries give 50 names and a
        // count of 60.
        ++result.SkippedCount;
        if (result.Skipped.size() < kMaxSkippedNamesListed)
            result.Skipped << aName + QStringLiteral(" (") + aWhy + QLatin1Char(')');
    };
    // The entries the import takes, by name in upper case, in archive order.
    QList<QString> order;
    // A hash has no fixed order of iteration, hence the separate list of keys. The values are
    // positions in entries, not names, since names may repeat.
    QHash<QString, QList<int>> byName;
    for (int i = 0; i < entries.size(); ++i) {
        const kvplatform::TKVZipEntryInfo &e = entries[i];
        const QString safe = kvplatform::SafeEntryPath(e.Name);
        if (e.IsFolder)
            continue;
        // A name that SafeEntryPath would change is refused instead of being extracted under the
        // changed name.
        if (safe.isEmpty() || safe != e.Name || safe.contains(QLatin1Char('/'))) {
            skip(e.Name, L("nicht auf oberster Ebene", "not at the top level"));
            continue;
        }
        const bool dev = TKVInsNewFiles::IsImportDevName(e.Name);
        const QString base = e.Name.left(kBaseLen);
        const int kind = TKVInsNewFiles::RecordFileKind(e.Name, base);
        if (!dev && kind == 0) {
            skip(e.Name, L("kein Messdatenname", "not a measurement file name"));
            continue;
        }
        const int64_t limit = dev ? kMaxImportDevBytes : kind == 2 ? kMaxImportLogBytes : AMaxEntryBytes;
        if (e.Size > limit) {
            skip(e.Name, L("zu groß: %1 Byte, höchstens %2", "too large: %1 bytes, at most %2").arg(e.Size).arg(limit));
            continue;
        }
        const QString key = e.Name.toUpper();
        if (!byName.contains(key))
            order << key;
        byName[key] << i;
    }
    QList<int> taken;
    int64_t total = 0;
    for (const QString &key : order) {
        const QList<int> &same = byName[key];
        // Size and checksum from the directory stand for the contents, each compared with the
        // first entry of the name. If one of three differs, all three are skipped.
        bool identical = true;
        for (int i : same)
            identical = identical && entries[i].Size == entries[same.first()].Size &&
                        entries[i].Crc == entries[same.first()].Crc;
        if (!identical) {
            // Which of them is the right one cannot be told: none is taken.
            for (int i : same)
                skip(entries[i].Name,
                     L("doppelter Name mit verschiedenem Inhalt", "duplicate name with different contents"));
            continue;
        }
        for (qsizetype k = 1; k < same.size(); ++k)
            skip(entries[same[k]].Name, L("doppelt, gleicher Inhalt", "duplicate with the same contents"));
        taken << same.first();
        total += entries[same.first()].Size;
    }
    const QStorageInfo storage(AFolder);
    if (storage.isValid() && storage.bytesAvailable() >= 0) {
        const int64_t reserve = AFreeReserveBytes >= 0 ? AFreeReserveBytes : ImportFreeReserve(storage.bytesTotal());
        constexpr int64_t kMiB = int64_t(1) << 20;
        if (total > storage.bytesAvailable() - reserve)
            throw TKVZipError(L("%1: zu wenig freier Speicher in %2: die Daten brauchen %3 MB, frei sind %4 MB, "
                                "davon müssen %5 MB frei bleiben",
                                "%1: not enough free space in %2: the data need %3 MB, %4 MB are free, "
                                "of which %5 MB must stay free")
                                  .arg(AArchive, AFolder)
                                  .arg((total + kMiB - 1) / kMiB)
                                  .arg(storage.bytesAvailable() / kMiB)
                                  .arg((reserve + kMiB - 1) / kMiB));
    }
    QString folder = AFolder;
    IncludeBackslash(folder);
    for (int i : taken) {
        const QString &name = entries[i].Name;
        try {
            // Extracted by index because a name may occur twice. The claimed size is the ceiling,
            // which keeps the entries within the total checked against the free space above.
            zip.ExtractEntryAt(entries[i].Index, folder + name, std::min(AMaxEntryBytes, entries[i].Size));
            ++result.Extracted;
        } catch (const TKVZipError &e) {
            // A TKVZipError costs only this entry; the loop goes on with the next.
            skip(name, e.Message);
        }
    }
    return result;
}
