/*
 * Converts the recorded data file of a logger into a text target, one timer tick per step. RunStep
 * dispatches on Action, and each step that succeeds arms the next one. The DEV file supplies the
 * record size and the columns, then the scan counts the records, and blocks of records are
 * decoded, filtered by period and turned into lines by the engine's AppendLine. The input
 * descriptor and the replace file are shared by the steps, so every ending goes through code that
 * releases both. The target takes its place only at the commit in the last step.
 */
#include "conversion/KVCnvBaseMDL.h"

#include "base/KVLocalization.h"
#include "base/KVTime.h"
#include "base/KVTimeZone.h"
#include "conversion/KVCnvDecl.h"
#include "conversion/KVCnvUtil.h"
#include "platform/KVFormat.h"

#include <QFile>
#include <QFileInfo>

#include <cmath>
#include <fcntl.h>
#include <sys/stat.h>
#include <unistd.h>

namespace KVCnvMDL {

// With fill '0' and length 5, "12" becomes "00012" when right aligned and "12000" otherwise.
// Cutting keeps the start of the text even when it is right aligned, so "abcdef" at length 4 gives
// "abcd". A negative length counts as 0.
QString FitToLen(const QString &AText, int32_t ALen, bool ARight, QChar AFill) {
    if (ALen <= 0)
        return AText;
    if (AText.size() >= ALen)
        return AText.left(ALen);
    if (AFill.isNull())
        return AText;
    const QString fill(ALen - AText.size(), AFill);
    return ARight ? fill + AText : AText + fill;
}

} // namespace KVCnvMDL

TKVCnvBaseMDL::TKVCnvBaseMDL() = default;

TKVCnvBaseMDL::~TKVCnvBaseMDL() { CloseInput(); }

void TKVCnvBaseMDL::CloseInput() {
    if (fInFd >= 0)
        ::close(fInFd);
    // The -1 lets this be called repeatedly and tells ReadBlock to open the file again.
    fInFd = -1;
}

// Counts records read, not lines written, so records outside the period move the figure too. It
// stays 0 until the scan has set fNumOfRec; 50 of 200 records give 25.
int32_t TKVCnvBaseMDL::PercentOfFile() const {
    if (fNumOfRec <= 0)
        return 0;
    return int32_t(std::nearbyint(double(fIndexDTA) * 100.0 / double(fNumOfRec)));
}

QString TKVCnvBaseMDL::StatusText() const { return KVCnvDecl::CnvErrorToStr(fStatus); }

// Unlike Fail, this leaves fStatus alone and does not terminate the step sequence.
void TKVCnvBaseMDL::RemoveTemp() {
    fOut.reset();
    CloseInput();
}

// Ends the run, so a step must return right after calling it and must not arm another step.
void TKVCnvBaseMDL::Fail(int32_t ACode) {
    fStatus = ACode;
    fOut.reset(); // an unfinished temporary target goes
    CloseInput();
    TerminateError(ACode);
}

void TKVCnvBaseMDL::RunStep() {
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
    case 4: StepBlock(); break;
    case 5: StepEnd(); break;
    default: Stop(); break;
    }
}

void TKVCnvBaseMDL::StepStart() {
    fOut.reset();
    CloseInput();
    fStatus = 0;
    fWarning.clear();
    fBytes = 0;
    fFromIs = fFrom;
    fToIs = fTo;
    fActual = fFrom;
    Next(1);
}

// The order matters: the columns and the target name can depend on the device data just read, and
// ResolveChains takes its size from the pad that BuildPad fills.
bool TKVCnvBaseMDL::StepLocate() {
    fMaxInBuf = 0;
    fRecSize = 0;
    fIndexDTA = 0;
    fSizeDTA = 0;
    fNumOfRec = 0;
    if (!fTarget) {
        Fail(kCnvErrDEVUnreadable);
        return false;
    }
    try {
        fPathDEV = ResolvePathNoCase(DevPathOfFileName(fRootDTA, fNameDEV));
        fNameDTA = ToMDLFileName(fNameDEV);
        fPathDTA = ResolvePathNoCase(RecPathOfFileName(fRootDTA, fNameDTA));
    } catch (const std::exception &) {
        Fail(kCnvErrDEVUnreadable); // a name that names no recording
        return false;
    }
    if (!fTarget->ReadFromFile(fPathDEV)) {
        Fail(RecordSizeRefused() ? kCnvErrRecordSize : kCnvErrDEVUnreadable);
        return false;
    }
    BuildPad();
    ResolveChains();
    // The record must hold exactly the recorded channels (time, input
    // states, two bytes per input and probe sensor): anything else would
    // decode values past the record's end or from the next record.
    const int32_t rec = fTarget->READ.iRecSizeWithT;
    if (rec < 1 || rec > kMaxRecSizeMDL || rec != fTarget->CalcRecSize() + 4) {
        Fail(kCnvErrRecordSize);
        return false;
    }
    fRecSize = rec;
    // Whole records per block: a record size of 20 gives 4096 / 20 = 204. The upper limit checked
    // above keeps this at 1 or more.
    fMaxInBuf = kCnvChunkBytes / fRecSize;
    fNameTXT = MakeTargetName();
    fPathTXT = fRootTXT + fNameTXT;
    if (!QFileInfo::exists(fPathDTA)) {
        Fail(kCnvErrNoDataFile);
        return false;
    }
    return true;
}

// Called only after ReadFromFile has failed, to choose between two error codes. The first test
// depends on the wording of the target's error text, so the two must change together. Otherwise
// the DEV file is read again on its own; one that cannot be read at all gives false and is
// reported as unreadable.
bool TKVCnvBaseMDL::RecordSizeRefused() const {
    // The image refuses a file whose record does not match its channels;
    // that, or a size no logger writes, is an invalid record size.
    if (fTarget->GetLastError().contains(QStringLiteral("(record size)")))
        return true;
    TKVFileDEV_MDLV2 dev;
    dev.SetPath(fPathDEV);
    if (!dev.IsValid() || !dev.Init())
        return false;
    return dev.fRecSizeWithT < 1 || dev.fRecSizeWithT > kMaxRecSizeMDL;
}

bool TKVCnvBaseMDL::StepTargetCheck() {
    if (IsFileAuto() && (IsOverwriteOption() || fOverwrite))
        return true; // the finished target replaces an existing one
    if (!IsFileAuto()) {
        // A missing selection callback counts as a cancel, while a missing overwrite callback
        // further down counts as yes.
        if (!fSelectDst || !fSelectDst(fPathTXT)) {
            TerminateCancel(0);
            return false;
        }
    }
    // Answering no lets the user pick another path, and the loop then checks that path for an
    // existing file as well.
    for (;;) {
        if (!fWrn || !QFileInfo::exists(fPathTXT))
            return true;
        const int32_t answer = fWrnOverwrite ? fWrnOverwrite(fPathTXT) : kMrYes;
        if (answer == kMrYes)
            return true;
        if (answer == kMrAll) {
            // StepStart does not set fWrn again, so later runs of this object do not ask either.
            fWrn = false;
            return true;
        }
        if (answer == kMrNo && fSelectDst && fSelectDst(fPathTXT))
            continue;
        TerminateCancel(0);
        return false;
    }
}

bool TKVCnvBaseMDL::GetDTAData() {
    fFirst = -1;
    fLast = -1;
    fNumOfRec = 0;
    if (fRecSize <= 4)
        return true;
    // The data file stays open for the blocks that follow; a folder is no
    // data file.
    CloseInput();
    fInFd = ::open(QFile::encodeName(fPathDTA).constData(), O_RDONLY | O_CLOEXEC);
    struct stat st {};
    // Sizes and record counts are kept in 32 bits, so a larger file is refused here before the
    // cast.
    if (fInFd < 0 || ::fstat(fInFd, &st) != 0 || S_ISDIR(st.st_mode) || st.st_size > qint64(INT32_MAX)) {
        Fail(kCnvErrScanFailed);
        return false;
    }
    fSize = int32_t(st.st_size);
    // A file of 1003 bytes with records of 20 gives 50 records and a tail of 3 bytes.
    fNumOfRec = fSize / fRecSize;
    if (const int32_t tail = fSize % fRecSize; tail != 0)
        fWarning = LangText(QStringLiteral("Die Messdatendatei %1 (%2 Bytes) ist kein Vielfaches der "
                                           "Datensatzgröße (%3 Bytes): %4 Bytes am Ende nicht konvertiert."),
                            QStringLiteral("The measurement data file %1 (%2 bytes) is not a multiple of the "
                                           "record size (%3 bytes): %4 bytes at the end not converted."))
                       .arg(fPathDTA)
                       .arg(fSize)
                       .arg(fRecSize)
                       .arg(tail);
    if (fNumOfRec >= 1) {
        if (!KVCnvUtil::RecordTimeAt(fInFd, 0, fFirst)) {
            fNumOfRec = 0;
            Fail(kCnvErrScanFailed);
            return false;
        }
        fLast = fFirst;
    }
    if (fNumOfRec >= 2 && !KVCnvUtil::RecordTimeAt(fInFd, qint64(fNumOfRec - 1) * fRecSize, fLast)) {
        fNumOfRec = 0;
        Fail(kCnvErrScanFailed);
        return false;
    }
    // These two are the effective period for display and headers; StepBlock filters by fFrom and
    // fTo. With records from 100 to 500 and a chosen period of 300 to 900, they become 300 and
    // 500.
    if (fAll) {
        fFromIs = fFirst;
        fToIs = fLast;
    } else {
        fFromIs = std::max(fFrom, fFirst);
        fToIs = std::min(fTo, fLast);
    }
    fSizeDTA = fNumOfRec;
    return true;
}

void TKVCnvBaseMDL::StepHeader() {
    fIndexTXT = 0;
    fFirstTXT = 0;
    fPrevTXT = 0;
    fIndexDTA = 0;
    if (!GetDTAData())
        return;
    if (fNumOfRec < 1) {
        Fail(kCnvErrDataEmpty);
        return;
    }
    try {
        // Must exist before the first block, since StepBlock and StepEnd write through it.
        fOut = std::make_unique<TKVReplaceFile>(fPathTXT, TKVReplaceKind::Target);
        QByteArray header;
        AppendHeader(header);
        fOut->Write(header.constData(), size_t(header.size()));
    } catch (const std::exception &) {
        Fail(kCnvErrWrite);
        return;
    }
    Next(4);
}

bool TKVCnvBaseMDL::ReadBlock() {
    fBlockRecs = 0;
    if (fInFd < 0) {
        fInFd = ::open(QFile::encodeName(fPathDTA).constData(), O_RDONLY | O_CLOEXEC);
        if (fInFd < 0)
            return false;
    }
    struct stat st {};
    if (::fstat(fInFd, &st) != 0 || !S_ISREG(st.st_mode))
        return false;
    // Measured anew for each block, so records appended to the file during the run are still
    // reached.
    fSizeDTA = int32_t(std::min<qint64>(st.st_size, INT32_MAX) / fRecSize);
    const qint64 want = qint64(std::max<int32_t>(1, fMaxInBuf)) * fRecSize;
    fBlock.resize(want);
    const qint64 got = KVCnvUtil::ReadAt(fInFd, fBlock.data(), want, qint64(fIndexDTA) * fRecSize);
    if (got < 0)
        return false;
    // A short read is rounded down to whole records; none at all makes StepBlock finish the run.
    fBlockRecs = int32_t(got / fRecSize);
    return true;
}

void TKVCnvBaseMDL::StepBlock() {
    if (!ReadBlock()) {
        Fail(kCnvErrWrite);
        return;
    }
    // The lines of several steps are written at once, in blocks of about
    // kCnvWriteBlockBytes (the rest at the end).
    std::string &text = fText;
    // Eight bytes per column is only an estimate; longer lines make the string grow.
    text.reserve(size_t(kCnvWriteBlockBytes) + size_t(fBlockRecs) * size_t(fPad.NumOfItem * 8 + 2));
    TValueRecMDL rec;
    const uint8_t *p = reinterpret_cast<const uint8_t *>(fBlock.constData());
    for (int32_t i = 0; i < fBlockRecs; ++i, p += fRecSize) {
        fTarget->ByteArrToValueRec(p, fRecSize, rec);
        const uint32_t t = rec.Time;
        // Past this test bit 31 is clear, so the casts of t to int32_t below keep its value.
        if ((t & kRecMarkerBit) != 0 || t < uint32_t(fFrom) || t > uint32_t(fTo))
            continue;
        fActual = int32_t(t);
        // Set before AppendLine, so the first line sees its own time as the previous one. For
        // later lines fPrevTXT still holds the time of the line before, because it is updated only
        // after the append.
        if (fIndexTXT == 0)
            fFirstTXT = fPrevTXT = int32_t(t);
        ++fIndexTXT;
        AppendLine(rec, text);
        text += "\r\n";
        fPrevTXT = int32_t(t);
    }
    // Advances by all records read, including those filtered out, because it also gives the next
    // read position.
    fIndexDTA += fBlockRecs;
    fBytes += fBlockRecs * fRecSize;
    const bool last = !(fIndexDTA < fSizeDTA && fBlockRecs > 0);
    try {
        if (!text.empty() && (last || text.size() >= size_t(kCnvWriteBlockBytes))) {
            fOut->Write(text.data(), text.size());
            text.clear();
        }
    } catch (const std::exception &) {
        Fail(kCnvErrWrite);
        return;
    }
    if (!last)
        Next(4);
    else
        Next(5);
}

void TKVCnvBaseMDL::StepEnd() {
    try {
        QByteArray footer;
        AppendFooter(footer);
        if (!footer.isEmpty())
            fOut->Write(footer.constData(), size_t(footer.size()));
        // The footer has to be written before this, as the commit puts the finished file in place
        // of the target.
        fOut->Commit();
    } catch (const std::exception &) {
        Fail(kCnvErrWrite);
        return;
    }
    fOut.reset();
    CloseInput();
    TerminateOK(0);
}

QString TKVCnvBaseMDL::DeviceBaseName() const {
    return MakeFileBaseName(2, fTarget->MAIN.iTypeID, fTarget->MAIN.iSerialID, fTarget->READ.iRecCounter, true);
}

QString TKVCnvBaseMDL::SafeName(const QString &AName, const QString &AExt) const {
    return KVCnvUtil::SafeFileName(AName, DeviceBaseName()) + AExt;
}

double TKVCnvBaseMDL::RecordDateTime(uint32_t ATime) const {
    // Bit 31 is a flag and not part of the time, so it is masked before the conversion.
    const uint32_t t = ATime & ~kRecMarkerBit;
    return fTarget->IsUTC() ? DevTimeUTCToLocal(t) : DevTimeToDateTime(t);
}

QString TKVCnvBaseMDL::PeriodText(uint32_t ATime) const {
    return kvplatform::FormatDateTime(QStringLiteral("dd.mm.yyyy, hh:mm:ss"), RecordDateTime(ATime));
}

// Entries run parallel to fPad.Items, so this must be repeated whenever the columns are rebuilt. A
// column without a sensor keeps an empty chain, which ChannelValue never reaches because it tests
// the sensor first.
void TKVCnvBaseMDL::ResolveChains() {
    fChains.assign(size_t(fPad.NumOfItem), TSenChainMDL{});
    for (int32_t i = 0; i < fPad.NumOfItem; ++i) {
        const TKVCnvPadItemMDL &it = fPad.Items[size_t(i)];
        if (it.Sensor)
            fChains[size_t(i)] = it.Sensor->ResolveChain(it.ModeID, it.UnitID);
    }
}
