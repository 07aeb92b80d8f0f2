/*
 * Runs a conversion of a recording into a target text as a chain of small steps: locate the files,
 * settle the target, write the header, convert the records chunk by chunk, then commit. Derived
 * formats supply the name, header, lines and footer, while this code reads the records, filters
 * them by time and collects the text in one output buffer. The text goes to a temporary file that
 * replaces the target at the commit, so a failed or cancelled run leaves an existing target as it
 * was. The value helpers depend on ResolveChains and LoadWorkingSets having run, which the header
 * and chunk steps see to.
 */
#include "conversion/KVCnvBaseKDL.h"

#include "base/KVFileTools.h"
#include "base/KVLocalization.h"
#include "base/KVTime.h"
#include "base/KVTimeZone.h"
#include "base/KVValue.h"
#include "conversion/KVCnvDecl.h"
#include "conversion/KVCnvUtil.h"
#include "platform/KVCodePage.h"
#include "platform/KVFormat.h"

#include <QFile>
#include <QFileInfo>

#include <algorithm>
#include <cerrno>
#include <charconv>
#include <cmath>
#include <cstdio>
#include <cstring>
#include <fcntl.h>
#include <sys/stat.h>
#include <typeinfo>
#include <unistd.h>

namespace {

constexpr double kDegToRad = M_PI / 180.0;

bool Exists(const QString &path) { return QFileInfo::exists(ResolvePathNoCase(path)); }

} // namespace

namespace KVCnvFmt {

QByteArray Ansi(const QString &AText) {
    // Most of a table is ASCII: those characters are their own code; only a
    // text with others goes through the code page.
    return QtPrivate::isAscii(QStringView(AText)) ? AText.toLatin1() : kvplatform::StringToAnsi(AText);
}

void AppendAnsi(QByteArray &AOut, const QString &AText) {
    // Each UTF-16 unit of an ASCII text is below 0x80, so it can be narrowed straight into the
    // output without a temporary array.
    if (QtPrivate::isAscii(QStringView(AText))) {
        const qsizetype at = AOut.size();
        AOut.resize(at + AText.size());
        const char16_t *src = reinterpret_cast<const char16_t *>(AText.utf16());
        for (qsizetype i = 0; i < AText.size(); ++i)
            AOut[at + i] = char(src[i]);
    } else {
        AOut += kvplatform::StringToAnsi(AText);
    }
}

// The platform function takes the precision before the decimals, the reverse of the order here.
QString Fixed(double AValue, int32_t ADecimals, QChar ASep, int32_t APrecision) {
    return kvplatform::FloatToStrFixed(AValue, APrecision, ADecimals, ASep);
}

void AppendFixed(QString &AOut, double AValue, int32_t ADecimals, QChar ASep, int32_t APrecision) {
    char buf[kvplatform::kFormatBufferSize];
    const char16_t sep = ASep.unicode();
    // The number is built in a char buffer, which cannot hold a separator outside ASCII. Such a
    // separator is written as a dot first and replaced afterwards.
    const int n = kvplatform::FloatToFixedChars(buf, AValue, APrecision, ADecimals, sep < 0x80 ? char(sep) : '.');
    const qsizetype at = AOut.size();
    AOut += QLatin1StringView(buf, n);
    // The search starts at the new number, so dots in the text already in AOut stay.
    if (sep >= 0x80)
        for (qsizetype i = at; i < AOut.size(); ++i)
            if (AOut[i] == QLatin1Char('.'))
                AOut[i] = ASep;
}

QString PeriodText(const TKVTarget &ATarget, uint32_t ATime) {
    const double t = ATarget.IsUTC() ? DevTimeUTCToLocal(ATime) : DevTimeToDateTime(ATime);
    return kvplatform::FormatDateTime(QStringLiteral("dd.mm.yyyy, hh:mm:ss"), t);
}

TDigitDateFormat::TDigitDateFormat(const kvplatform::TKVDateTimeFormat &AFormat) {
    std::vector<kvplatform::TKVDateTimeFormat::TDigitPart> parts;
    // A format that cannot be split into digit fields and plain text leaves here without fOk being
    // set to true.
    if (!AFormat.DigitParts(parts))
        return;
    for (const auto &p : parts) {
        // The literals are joined in one string, and its size before the append is the offset of
        // the next one: "." and then ", " are stored as offset 0, length 1 and offset 1, length 2.
        fOps.push_back(TOp{p.Field, p.Width, fText.size(), size_t(p.Text.size())});
        fText.append(p.Text.constData(), size_t(p.Text.size()));
    }
    fOk = true;
}

void TDigitDateFormat::Append(std::string &AOut, const kvplatform::TDecodedDateTime &d) const {
    for (const TOp &op : fOps) {
        int v = 0;
        const int width = op.Width;
        switch (op.Kind) {
        case TKind::Text: AOut.append(fText, op.At, op.Len); continue;
        case TKind::Year2: v = d.Year % 100; break;
        case TKind::Year4: v = d.Year; break;
        case TKind::Month: v = d.Month; break;
        case TKind::Day: v = d.Day; break;
        case TKind::Hour: v = d.Hour; break;
        case TKind::Minute: v = d.Minute; break;
        case TKind::Second: v = d.Second; break;
        case TKind::MSec: v = d.MSec; break;
        }
        // Short path for fields of one or two digits: 7 becomes "7" at width 1 and "07" at width
        // 2, while 12 gives "12" at either width.
        if (v >= 0 && v < 100 && width <= 2) {
            if (v >= 10 || width == 2)
                AOut += char('0' + v / 10);
            AOut += char('0' + v % 10);
            continue;
        }
        char buf[16];
        const auto r = std::to_chars(buf, buf + sizeof buf, v);
        const int n = int(r.ptr - buf);
        // The width is a minimum and cuts nothing off: 7 milliseconds at width 3 become "007", and
        // the year 2024 at width 4 stays as it is.
        if (n < width)
            AOut.append(size_t(width - n), '0');
        AOut.append(buf, size_t(n));
    }
}

kvplatform::TDecodedDateTime TRecordTimeDecoder::Decode(bool AUTC, uint32_t ATime) {
    const uint32_t t = ATime & ~kRecMarkerBit;
    // UTC times skip the day cache below, because the offset to local time can change in the
    // middle of a day.
    if (AUTC)
        return kvplatform::DecodeDateTime(DevTimeUTCToLocal(t));
    // A device time counts whole seconds from a midnight, so its day and
    // time of day split without rounding.
    constexpr uint32_t kSecondsPerDay = 86400;
    const int64_t day = t / kSecondsPerDay;
    // Neighbouring records mostly share a day, so the date part is decoded again only when the day
    // differs from the last one.
    if (day != fDay) {
        fDate = kvplatform::DecodeDateTime(DevTimeToDateTime(uint32_t(day) * kSecondsPerDay));
        fDay = day;
    }
    kvplatform::TDecodedDateTime r = fDate;
    const uint32_t second = t % kSecondsPerDay;
    // Second 45296 of a day gives 45296 / 3600 = 12 hours, 754 % 60 = 34 minutes and 45296 % 60 =
    // 56 seconds.
    r.Hour = int(second / 3600);
    r.Minute = int(second / 60 % 60);
    r.Second = int(second % 60);
    r.MSec = 0;
    return r;
}

} // namespace KVCnvFmt

TKVCnvBaseKDL::TKVCnvBaseKDL() = default;

// A run stopped between ticks leaves its unfinished temporary target; it
// goes with the engine or with the next run.
TKVCnvBaseKDL::~TKVCnvBaseKDL() { RemoveTemp(); }

int32_t TKVCnvBaseKDL::PercentOfFile() const {
    if (fSizeDTA <= 0)
        return 0;
    // Both counts are in records, not bytes. In the default rounding mode a half goes to the even
    // number, so 1 of 8 records (12.5) shows as 12.
    return int32_t(std::nearbyint(double(fIndexDTA) / double(fSizeDTA) * 100.0));
}

QString TKVCnvBaseKDL::StatusText() const {
    const QString text = KVCnvDecl::CnvErrorToStr(fStatus);
    return fStatusText.isEmpty() ? text : text + QStringLiteral("\r\n") + fStatusText;
}

// Ends the run with an error. The status is stored before TerminateError, and RemoveTemp closes
// both files and deletes the unfinished target.
void TKVCnvBaseKDL::Fail(int32_t ACode, const QString &AText) {
    fStatus = ACode;
    fStatusText = AText;
    RemoveTemp();
    TerminateError(ACode);
}

// Performs one action per call. StepLocate and StepTargetCheck return false after they have ended
// the run themselves, so Next must not follow then; the other steps choose their successor on
// their own.
void TKVCnvBaseKDL::RunStep() {
    switch (Action) {
    case 0: StepStart(); break;
    case 1:
        if (StepLocate())
            Next(2);
        break;
    case 2:
        if (StepTargetCheck())
            Next(3);
        break;
    case 3: StepHeader(); break;
    case 4: StepChunk(); break;
    case 5: StepEnd(); break;
    default: Stop(); break;
    }
}

void TKVCnvBaseKDL::StepStart() {
    RemoveTemp();
    fPathTMP.clear();
    fStatus = 0;
    fStatusText.clear();
    fWarning.clear();
    fWriteError.clear();
    fBytes = 0;
    fFromIs = fFrom;
    fToIs = fTo;
    fActual = fFrom;
    Next(1);
}

bool TKVCnvBaseKDL::StepLocate() {
    if (!fTarget) {
        Fail(kCnvErrDEVUnreadable);
        return false;
    }
    try {
        fPathDEV = ResolvePathNoCase(DevPathOfFileName(fRootDTA, fNameDEV));
    } catch (const std::exception &) {
        Fail(kCnvErrDEVUnreadable); // a name that names no recording
        return false;
    }
    // The device file comes first: the record size, the check of the format and the target name
    // all depend on what it holds.
    if (!fTarget->ReadFromFile(fPathDEV)) {
        Fail(kCnvErrDEVUnreadable);
        return false;
    }
    fRecSize = fTarget->READ.iRecSizeWithT;
    fMaxInBuf = 0;
    // The record size is a divisor from here on, so 0 has to stop the run before the next
    // division.
    if (fRecSize == 0) {
        Fail(kCnvErrRecordSize);
        return false;
    }
    fMaxInBuf = kCnvChunkBytes / fRecSize;
    QString checkText;
    if (const int32_t code = CheckTarget(checkText); code != 0) {
        Fail(code, checkText);
        return false;
    }
    fNameDTA = fUseFDL ? ToFDLFileName(fNameDEV) : ToKDLFileName(fNameDEV);
    fPathDTA = ResolvePathNoCase(RecPathOfFileName(fRootDTA, fNameDTA));
    fIndexDTA = 0;
    fSizeDTA = 0;
    fNameTXT = MakeTargetName();
    fPathTXT = fRootTXT + fNameTXT;
    if (!Exists(fPathDTA)) {
        Fail(kCnvErrNoDataFile);
        return false;
    }
    return true;
}

bool TKVCnvBaseKDL::StepTargetCheck() {
    const bool overwrite = IsOverwriteOption() || fOverwrite;
    if (IsFileAuto() && overwrite)
        return true; // the finished target replaces an existing one
    if (AsksForTarget()) {
        // A format that asks for its target cannot go on without a selection, so a missing
        // callback counts as a cancel.
        if (!fSelectDst || !fSelectDst(fPathTXT)) {
            TerminateCancel(0);
            return false;
        }
    }
    // Each pass checks the path as it is now: after "no" and a new selection, the newly chosen
    // file may exist too and needs its own question.
    for (;;) {
        if (!fWrn || !QFileInfo::exists(fPathTXT))
            return true;
        // Without a callback to ask, an existing target counts as confirmed.
        const int32_t answer = fWrnOverwrite ? fWrnOverwrite(fPathTXT) : kMrYes;
        if (answer == kMrYes)
            return true;
        if (answer == kMrAll) {
            fWrn = false; // no further questions in this batch
            return true;
        }
        if (answer == kMrNo && fSelectDst && fSelectDst(fPathTXT))
            continue;
        TerminateCancel(0);
        return false;
    }
}

bool TKVCnvBaseKDL::OpenInput() {
    if (fInFd >= 0)
        return true;
    fInFd = ::open(QFile::encodeName(fPathDTA).constData(), O_RDONLY | O_CLOEXEC);
    struct stat st {};
    // Sizes and reads at an offset need a regular file; a folder, for example, can be opened for
    // reading but is turned away here.
    if (fInFd >= 0 && (::fstat(fInFd, &st) != 0 || !S_ISREG(st.st_mode))) {
        ::close(fInFd);
        // The reset keeps a later call from taking the closed number for an open file.
        fInFd = -1;
    }
    return fInFd >= 0;
}

void TKVCnvBaseKDL::CloseFiles() {
    if (fInFd >= 0)
        ::close(fInFd);
    fInFd = -1;
    if (fOutFd >= 0)
        ::close(fOutFd);
    fOutFd = -1;
    // Swapping with an empty string releases the memory, which clear() would keep. Text not yet
    // flushed is lost, so CommitTarget must have run before.
    std::string().swap(fOutBuf); // the run's block buffer goes with the run
}

bool TKVCnvBaseKDL::GetDTAData() {
    // -1 stands for no time known; it stays when there is no record to read.
    fFirst = -1;
    fLast = -1;
    fNumOfRec = 0;
    if (fTarget)
        ResolveChains();
    // The record count stays 0 here, so a format that requires records ends in StepHeader with
    // kCnvErrDataEmpty.
    if (fRecSize <= 4)
        return true;
    struct stat st {};
    if (!OpenInput() || ::fstat(fInFd, &st) != 0) {
        Fail(kCnvErrScanFailed);
        return false;
    }
    const qint64 size = st.st_size;
    // Data files are addressed with 32-bit offsets; a larger one cannot be a
    // recording of this system.
    if (size > qint64(INT32_MAX)) {
        Fail(kCnvErrScanFailed);
        return false;
    }
    fSize = int32_t(size);
    // The division drops an incomplete record: 100 bytes at 22 per record give 4 records and a
    // tail of 12 bytes, which leads to a warning but does not stop the run.
    fNumOfRec = fSize / fRecSize;
    // A read or copy cut short leaves part of a record at the end: its
    // bytes are no record and give no time.
    if (const int32_t tail = fSize % fRecSize; tail != 0)
        fWarning = LangText(QStringLiteral("Unvollständiger Datensatz am Ende der Messdatendatei nicht konvertiert "
                                           "(%1 Bytes): %2"),
                            QStringLiteral("Incomplete record at the end of the measurement data file not converted "
                                           "(%1 bytes): %2"))
                       .arg(tail)
                       .arg(fPathDTA);
    if (fNumOfRec >= 1) {
        if (!KVCnvUtil::RecordTimeAt(fInFd, 0, fFirst)) {
            fNumOfRec = 0;
            Fail(kCnvErrScanFailed);
            return false;
        }
        fLast = fFirst;
    }
    if (fNumOfRec >= 2) {
        if (!KVCnvUtil::RecordTimeAt(fInFd, qint64(fNumOfRec - 1) * fRecSize, fLast)) {
            fNumOfRec = 0;
            Fail(kCnvErrScanFailed);
            return false;
        }
        if (fAll && !AlwaysClampPeriod()) {
            fFromIs = fFirst;
            fToIs = fLast;
        } else {
            // The reported period is the overlap of request and recording: 100 to 900 asked and
            // 300 to 500 recorded gives 300 to 500. StepChunk does its filtering with fFrom and
            // fTo, not with these two.
            fFromIs = std::max(fFrom, fFirst);
            fToIs = std::min(fTo, fLast);
        }
    }
    return true;
}

bool TKVCnvBaseKDL::WriteTarget(const QString &AText, bool ACreate) {
    return WriteTargetBytes(KVCnvFmt::Ansi(AText), ACreate);
}

void TKVCnvBaseKDL::AppendLineAnsi(std::string &AOut) {
    QString line;
    AppendLine(line);
    const QByteArray bytes = KVCnvFmt::Ansi(line);
    AOut.append(bytes.constData(), size_t(bytes.size()));
}

bool TKVCnvBaseKDL::OpenTarget() {
    // This also closes the input that GetDTAData opened for the header; ReadChunk opens it again
    // through OpenInput.
    RemoveTemp();
    try {
        fOutFd = CreateReplaceTemp(fPathTXT, TKVReplaceKind::Target, fPathTMP);
    } catch (const EKVFileError &e) {
        fWriteError = e.Message;
        fPathTMP.clear();
        return false;
    }
    if (fOutFd < 0) {
        fWriteError = WriteErrorText(errno);
        return false;
    }
    // A block and the largest chunk's lines behind it.
    fOutAt = 0;
    fOutBuf.clear();
    fOutBuf.reserve(size_t(kCnvWriteBlockBytes) * 2);
    return true;
}

bool TKVCnvBaseKDL::WriteTargetBytes(const QByteArray &bytes, bool ACreate) {
    // The temporary target stays open from its header to the commit; what
    // the steps make is written in large blocks.
    if (ACreate) {
        if (!OpenTarget())
            return false;
    } else if (fOutFd < 0) {
        fWriteError = WriteErrorText(EBADF);
        return false;
    }
    fOutBuf.append(bytes.constData(), size_t(bytes.size()));
    // True means the text was accepted, not that it is on disk. Below a full block it just waits
    // in the buffer, so a write error may first show up in a later call or at the commit.
    return fOutBuf.size() < size_t(kCnvWriteBlockBytes) || FlushTarget();
}

bool TKVCnvBaseKDL::FlushTarget() {
    const char *p = fOutBuf.data();
    size_t left = fOutBuf.size();
    const off_t at = fOutAt;
    // A write may take part of the block, so the loop goes on with the rest until nothing is left.
    while (left > 0) {
        const ssize_t n = ::write(fOutFd, p, left);
        if (n < 0 && errno == EINTR)
            continue;
        if (n <= 0) {
            // A write that returns 0 sets no errno, so it is reported as a full disk.
            fWriteError = WriteErrorText(n < 0 ? errno : ENOSPC);
            fOutBuf.clear();
            return false;
        }
        p += n;
        left -= size_t(n);
        fOutAt += off_t(n);
    }
    // The block starts on its way to the disk now, while the next ones are
    // made, so the sync at the commit finds little left to wait for.
    if (fOutAt > at)
        (void)::sync_file_range(fOutFd, at, fOutAt - at, SYNC_FILE_RANGE_WRITE);
    fOutBuf.clear(); // keeps its memory for the next block
    return true;
}

QString TKVCnvBaseKDL::WriteErrorText(int AErrno) const {
    return fPathTXT + QStringLiteral(" (") + QString::fromLocal8Bit(std::strerror(AErrno)) + QLatin1Char(')');
}

bool TKVCnvBaseKDL::CommitTarget() {
    if (fOutFd < 0 || !FlushTarget())
        return false;
    const int fd = fOutFd;
    // The descriptor is given up before the close. Otherwise, after a failed close, CloseFiles
    // would close the same number a second time.
    fOutFd = -1;
    if (::close(fd) != 0) {
        fWriteError = WriteErrorText(errno);
        return false;
    }
    try {
        // The old target is replaced only after all bytes are written and the file is closed. If
        // this fails, fPathTMP still names the temporary file and Fail removes it.
        ReplaceByTemp(fPathTMP, fPathTXT);
    } catch (const EKVFileError &e) {
        fWriteError = e.Message;
        return false;
    }
    return true;
}

void TKVCnvBaseKDL::RemoveTemp() {
    CloseFiles();
    if (!fPathTMP.isEmpty())
        QFile::remove(fPathTMP);
    // An empty path makes a repeated call harmless, as when Fail is followed by the destructor.
    fPathTMP.clear();
}

void TKVCnvBaseKDL::StepHeader() {
    fIndexTXT = 0;
    fFirstTXT = 0;
    fPrevTXT = 0;
    // GetDTAData has already ended the run through Fail. It has to precede AppendHeader, which may
    // print the record count and the period it finds.
    if (!GetDTAData())
        return;
    if (RequiresRecords() && fNumOfRec < 1) {
        Fail(kCnvErrDataEmpty);
        return;
    }
    QString header;
    AppendHeader(header);
    if (!WriteTarget(header, true)) {
        Fail(kCnvErrWrite, fWriteError);
        return;
    }
    Next(4);
}

bool TKVCnvBaseKDL::ReadChunk() {
    struct stat st {};
    if (!OpenInput() || ::fstat(fInFd, &st) != 0)
        return false;
    // The size is taken afresh for every chunk, so records added to the file during the run are
    // still reached.
    fSizeDTA = int32_t(std::min<qint64>(st.st_size, INT32_MAX) / fRecSize);
    // at least one record per chunk, however large a record is
    const qint64 want = qint64(std::max<int32_t>(1, kCnvChunkBytes / fRecSize)) * fRecSize;
    fChunk.resize(want);
    const qint64 got = KVCnvUtil::ReadAt(fInFd, fChunk.data(), want, qint64(fIndexDTA) * fRecSize);
    if (got < 0)
        return false;
    fChunk.resize(got);
    // At the end of the file fewer bytes arrive and a partial record is left out: 50 bytes at 22
    // per record count as 2.
    fMaxInBuf = int32_t(got / fRecSize);
    return true;
}

void TKVCnvBaseKDL::StepChunk() {
    if (!ReadChunk()) {
        Fail(kCnvErrWrite);
        return;
    }
    // The working sets take the reference values once per chunk; the value
    // modes only ever derive their display values from them.
    LoadWorkingSets();
    if (fOutFd < 0) {
        fWriteError = WriteErrorText(EBADF);
        Fail(kCnvErrWrite, fWriteError);
        return;
    }
    // The lines go straight behind what is waiting to be written.
    std::string &text = fOutBuf;
    const size_t before = text.size();
    const uint8_t *p = reinterpret_cast<const uint8_t *>(fChunk.constData());
    for (int32_t i = 0; i < fMaxInBuf; ++i, p += fRecSize) {
        fTarget->BinToRecBuffer(p, fRecSize, fRecBuffer);
        const uint32_t t = fRecBuffer.Time;
        // Records with the marker bit and those outside the period give no line. The pointer still
        // moves on, because it advances in the loop head.
        if ((t & kRecMarkerBit) != 0 || t < uint32_t(fFrom) || t > uint32_t(fTo))
            continue;
        fActual = int32_t(t);
        // 0 means no line has been written yet. For the first line fPrevTXT therefore equals the
        // record's own time.
        if (fFirstTXT == 0)
            fFirstTXT = fPrevTXT = int32_t(t);
        ++fIndexTXT;
        AppendLineAnsi(text);
        text += "\r\n";
        // Set after the line is made, so while AppendLine runs fPrevTXT still holds the time of
        // the line before.
        fPrevTXT = int32_t(t);
    }
    // Skipped records count as well, since this is the position in the file from which the next
    // chunk is read.
    fIndexDTA += fMaxInBuf;
    fBytes += fMaxInBuf * fRecSize;
    if (text.size() > before && text.size() >= size_t(kCnvWriteBlockBytes) && !FlushTarget()) {
        Fail(kCnvErrWrite, fWriteError);
        return;
    }
    // A file that shrank under us (or a chunk that read nothing) ends here.
    if (fIndexDTA < fSizeDTA && fMaxInBuf > 0)
        Next(4);
    else
        Next(5);
}

void TKVCnvBaseKDL::StepEnd() {
    QString footer;
    AppendFooter(footer);
    // CommitTarget flushes whatever is left in the buffer, so it must follow the footer.
    if ((!footer.isEmpty() && !WriteTarget(footer, false)) || !CommitTarget()) {
        Fail(kCnvErrWrite, fWriteError);
        return;
    }
    // The temporary file has become the target, so its old name is dropped before any RemoveTemp
    // could act on it.
    fPathTMP.clear();
    CloseFiles();
    TerminateOK(0);
}

// ---------------------------------------------------------------- values

void TKVCnvBaseKDL::LoadWorkingSets() {
    for (int i = 0; i < fTarget->iNumOfSen; ++i) {
        TSensor *s = fTarget->Sen(i);
        if (!s || !s->bIsRec)
            continue;
        const TParamSet &src = s->READ.PARAM;
        TParamSet &w = s->WRITE.PARAM;
        // Modes convert the working set in place, to a unit or to analog values. Copying from the
        // READ side starts each chunk from base values again.
        w.InitONEandTWO(src.dParamONEbase, src.dParamTWObase);
        w.InitROKandGOK(src.dParamROKbase, src.dParamGOKbase);
        w.InitAngle(src.dAngle);
    }
}

void TKVCnvBaseKDL::ResolveChains() {
    // Clearing first drops sensor pointers from an earlier recording, which BaseValue would
    // otherwise compare against.
    fChains.fill(TSensorChain{});
    for (int i = 0; i < fTarget->iNumOfSen; ++i) {
        TSensor *s = fTarget->Sen(i);
        if (!s || !s->bIsRec || s->iValueOffset < 0 || s->iValueOffset >= int(fChains.size()))
            continue;
        TSensorChain &c = fChains[size_t(s->iValueOffset)];
        c.Sensor = s;
        c.ToBase = UnitConversionOf(s->iSensorUnitID);
        // The digits of a 4..20 mA input have a broken-loop part, and a
        // sensor of another kind may map them its own way.
        c.Linear = s->iSensorID != kSenAI_4_20mA && typeid(*s) == typeid(TSensor);
    }
    for (int u = 0; u < kUnitIds; ++u)
        fUnits[size_t(u)] = UnitConversionOf(u);
}

double TKVCnvBaseKDL::BaseValue(TSensor *ASen, uint16_t ARaw) const {
    const int k = ASen->iValueOffset;
    // The slot counts only if it was filled for this very sensor; otherwise the slower general
    // conversion at the end is used.
    if (k >= 0 && k < int(fChains.size()) && fChains[size_t(k)].Sensor == ASen) {
        const TSensorChain &c = fChains[size_t(k)];
        if (c.Linear) {
            // TSensor::DigitValToSensorVal, step for step.
            ASen->bIsError = ARaw >= kNoValueDigits;
            // With iDigitsMin 500, a factor of 0.01 and iRangeMin 0, raw 1500 gives (1500 - 500) *
            // 0.01 + 0 = 10 in the sensor's own unit, which ToBase then converts.
            const double v = ASen->bIsError
                                 ? 0.0
                                 : (double(ARaw) - double(ASen->iDigitsMin)) * ASen->dFactorDig2Base + ASen->iRangeMin;
            return c.ToBase.ToBase(v);
        }
        return c.ToBase.ToBase(ASen->DigitValToSensorVal(ARaw));
    }
    return ValToBaseUnit(ASen->iSensorUnitID, ASen->DigitValToSensorVal(ARaw));
}

double TKVCnvBaseKDL::LevelValue(TSensor *ASen, int32_t AUnit, double ABase) const {
    double v = FromBase(AUnit, ABase);
    const double angle = ASen->WRITE.PARAM.GetAngle();
    // A tilted sensor's level is stretched by the cosine: 10 at 60 degrees becomes 10 / 0.5 = 20.
    // An angle of 0 leaves the value alone.
    if (angle > 0)
        v /= std::cos(angle * kDegToRad);
    return v;
}

bool TKVCnvBaseKDL::DatumDefined(int32_t AMode) const {
    switch (AMode) {
    case 2: return fTarget->IsTOCDefined();
    case 3: return fTarget->IsTOCDefined() && fTarget->IsGOKDefined() && fTarget->IsROKDefined();
    case 4: return fTarget->IsTOCDefined() && fTarget->IsROKDefined();
    default: return false;
    }
}

// Gives the value in a datum mode, or false with AValue untouched. AOutside tells the two failures
// apart: true when no section covers the record's time, false when the recording lacks a reference
// the mode needs.
bool TKVCnvBaseKDL::DatumValue(TSensor *ASen, int32_t AMode, int32_t AUnit, double ABase, bool AUseSections,
                               double &AValue, bool &AOutside) const {
    AOutside = false;
    if (!DatumDefined(AMode))
        return false;
    TParamSet &w = ASen->WRITE.PARAM;
    // The working set must be in the unit of v before its references are read, because
    // UnitValToOptionVal combines them.
    w.ConvertToUnitID(uint8_t(AUnit));
    const double v = FromBase(AUnit, ABase);
    double one = w.GetONE(), two = w.GetTWO();
    if (AUseSections && fTOCSectionList) {
        const PTOCSectionItem sec = fTOCSectionList->FindSection(fRecBuffer.Time & ~kRecMarkerBit);
        if (!sec) {
            AOutside = true;
            return false;
        }
        // Section values are kept in the base unit and replace the pair from the working set, so
        // they need the same conversion as the measured value.
        one = FromBase(AUnit, sec->ParamTOC);
        two = FromBase(AUnit, sec->ParamPUS);
    }
    double r = ASen->UnitValToOptionVal(uint8_t(AMode), v, one, two, w.GetROK(), w.GetGOK());
    const double angle = w.GetAngle();
    // The angle is applied in modes 2 and 3; mode 4 returns its result without it.
    if ((AMode == 2 || AMode == 3) && angle > 0)
        r /= std::cos(angle * kDegToRad);
    AValue = r;
    return true;
}

bool TKVCnvBaseKDL::AnalogValue(TSensor *ASen, int32_t AMode, double ABase, double &AValue) {
    TParamSet &w = ASen->WRITE.PARAM;
    w.ConvertToAI();
    // The alias limits scale the base value to the user's range first; modes 1 and 2 then work on
    // that scaled value and the references of the set.
    const double a = ASen->BaseValToAnalogVal(ABase, ASen->READ.ALIAS.dAliasMin, ASen->READ.ALIAS.dAliasMax);
    switch (AMode) {
    case 0: AValue = a; return true;
    case 1:
        if (ASen->bIsParamError)
            return false;
        AValue = ASen->UnitValToOptionValAI(1, a, w.GetONE(), w.GetTWO());
        return true;
    case 2:
        if (!ASen->IsAI_asAbstich() || ASen->bIsParamError)
            return false;
        AValue = ASen->UnitValToOptionValAI(2, a, w.GetONE(), w.GetTWO());
        return true;
    default: return false;
    }
}

double TKVCnvBaseKDL::RecordDateTime(uint32_t ATime) const {
    // The marker bit is a flag inside the time word and has to go before the conversion, or it
    // would be counted as seconds.
    const uint32_t t = ATime & ~kRecMarkerBit;
    return fTarget->IsUTC() ? DevTimeUTCToLocal(t) : DevTimeToDateTime(t);
}
