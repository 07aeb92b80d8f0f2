/*
 * Reduces a data file to one record per time interval, working block by block so that memory use
 * does not grow with the file. ExeHandler walks Action through the steps: check the input, read
 * the record layout and create the target, fix the parameters, filter blocks until the source is
 * used up, then flush and commit. Step3Block hands each block to FilterRecords, which keeps the
 * unfinished interval in fInt between calls and appends finished ones to fOut, from where WriteOut
 * moves them to the target. FilterFlush must follow the last block, since no later record closes
 * the last interval.
 */
#include "device/KVFilter.h"

#include "base/KVFileTools.h"
#include "base/KVLocalization.h"

#include <QFile>
#include <QFileInfo>

#include <algorithm>
#include <cmath>
#include <fcntl.h>
#include <unistd.h>

namespace {

constexpr uint16_t kMissingFrom = 0xFFF0; // raw values from here up carry no value

// Assembled byte by byte, so neither the alignment of p nor the byte order of the machine matters.
inline uint32_t le32(const uint8_t *p) {
    return uint32_t(p[0]) | uint32_t(p[1]) << 8 | uint32_t(p[2]) << 16 | uint32_t(p[3]) << 24;
}
inline uint16_t le16(const uint8_t *p) { return uint16_t(p[0] | p[1] << 8); }

// Asks the system to read aFd's bytes up to kFilterReadAheadBytes past
// aFrom into the page cache in the background; aAskedTo is how far it was
// asked before.
void ReadAhead(int aFd, int64_t aFrom, int64_t &aAskedTo) {
    const int64_t to = aFrom + kFilterReadAheadBytes;
    if (aFd < 0 || to <= aAskedTo)
        return;
    // Only the part not asked for yet is requested: after 0 to 4 MiB, a call at 256 KiB asks for
    // just 4 to 4.25 MiB. The result is ignored because the call is a hint and the later read
    // works without it.
    const int64_t from = std::max(aFrom, aAskedTo);
    (void)::posix_fadvise(aFd, off_t(from), off_t(to - from), POSIX_FADV_WILLNEED);
    aAskedTo = to;
}

// Appends one output record for aI and leaves aI as it is; the caller clears it. The zero fill
// covers bytes behind the value slots.
void Emit(const TKVFilterParams &aP, const TKVFilterInterval &aI, std::vector<uint8_t> &aOut) {
    const size_t at = aOut.size();
    aOut.resize(at + size_t(aP.RecSizeWithT), 0);
    uint8_t *rec = aOut.data() + at;
    // The sum is cut to 32 bits, which makes a negative offset work: interval 2 of 3600 s with
    // offset -60 gives 7200 + 4294967236, which is 7140 after the cut.
    const uint32_t t = uint32_t(uint64_t(aI.SectorIdx) * aP.Interval + uint32_t(aP.TOffset));
    rec[0] = uint8_t(t);
    rec[1] = uint8_t(t >> 8);
    rec[2] = uint8_t(t >> 16);
    rec[3] = uint8_t(t >> 24);
    for (int i = 0; i < aP.NumOfSen; ++i) {
        uint16_t v = kFilterNoValue;
        // An interval can hold records without one valid value on a channel; the channel then gets
        // the missing mark, and the average is spared a division by zero.
        if (aI.Valid[i] > 0) {
            switch (aP.FilterType) {
            case ftMinimum: v = aI.Min[i]; break;
            // Integer division drops the fraction: 10 and 11 average to 10.
            case ftAverage: v = uint16_t(aI.Sum[i] / aI.Valid[i]); break;
            default: v = aI.Max[i]; break;
            }
        }
        rec[4 + 2 * i] = uint8_t(v);
        rec[5 + 2 * i] = uint8_t(v >> 8);
    }
}

} // namespace

// SectorIdx is left alone, so whoever clears an interval to start another sets the number
// afterwards.
void TKVFilterInterval::Clear() {
    Count = 0;
    Min.fill(kFilterNoValue);
    Max.fill(0);
    Valid.fill(0);
    Sum.fill(0);
}

namespace {

// The per-record loop, one per filter type: each keeps only the figure its
// type emits (minimum, sum or maximum) and the count of valid values. A
// missing value (65520 and up) adds nothing: it is never below the start of
// a minimum (65520), it counts as 0 for a maximum and a sum, and it is not
// counted. The interval's time bounds are kept, so a record only divides
// when it leaves its interval.
template <uint32_t kType>
void FilterLoop(const TKVFilterParams &aP, TKVFilterInterval &aI, const uint8_t *aData, int64_t aNumRec,
                std::vector<uint8_t> &aOut) {
    const int n = std::min(aP.NumOfSen, kFilterMaxChannels);
    const uint64_t interval = aP.Interval;
    // The bounds come from the interval carried over from the previous block, so an interval may
    // span blocks. They are 64 bits wide because the end of the last interval can lie beyond the
    // 32-bit range.
    uint64_t lo = uint64_t(aI.SectorIdx) * interval, hi = lo + interval;
    for (int64_t r = 0; r < aNumRec; ++r) {
        const uint8_t *rec = aData + r * aP.RecSizeWithT;
        const uint32_t t = le32(rec);
        if ((t & kRecTimeFlag) != 0 || t < aP.From || t > aP.To)
            continue;
        if (t < lo || t >= hi) {
            const uint32_t sector = uint32_t(t / interval);
            if (sector != aI.SectorIdx) {
                // Intervals without records are passed over, so a gap in the source stays a gap in
                // the output.
                if (aI.Count > 0)
                    Emit(aP, aI, aOut);
                aI.Clear();
                aI.SectorIdx = sector;
            }
            lo = uint64_t(sector) * interval;
            hi = lo + interval;
        }
        for (int i = 0; i < n; ++i) {
            const uint16_t v = le16(rec + 4 + 2 * i);
            const bool valid = v < kMissingFrom;
            if constexpr (kType == ftMinimum)
                aI.Min[i] = std::min(aI.Min[i], v);
            else if constexpr (kType == ftAverage)
                aI.Sum[i] += valid ? v : 0u;
            else
                aI.Max[i] = std::max(aI.Max[i], valid ? v : uint16_t(0));
            aI.Valid[i] += valid;
        }
        // Counts the record even when all its values are missing, so its interval still gives an
        // output record.
        ++aI.Count;
    }
}

} // namespace

void FilterRecords(const TKVFilterParams &aP, TKVFilterInterval &aI, const uint8_t *aData, int64_t aNumRec,
                   std::vector<uint8_t> &aOut) {
    if (aP.Interval == 0)
        return; // no interval to collect into (the action refuses it before)
    switch (aP.FilterType) {
    case ftMinimum: FilterLoop<ftMinimum>(aP, aI, aData, aNumRec, aOut); break;
    case ftAverage: FilterLoop<ftAverage>(aP, aI, aData, aNumRec, aOut); break;
    default: FilterLoop<ftMaximum>(aP, aI, aData, aNumRec, aOut); break;
    }
}

// Clearing afterwards makes a second flush append nothing.
void FilterFlush(const TKVFilterParams &aP, TKVFilterInterval &aI, std::vector<uint8_t> &aOut) {
    if (aI.Count > 0)
        Emit(aP, aI, aOut);
    aI.Clear();
}

uint32_t FilterIntervalSeconds(int32_t aIndex, uint32_t aSpecial) {
    static constexpr uint32_t kSeconds[] = {60, 300, 600, 900, 1800, 3600, 7200, 21600, 43200, 86400, 604800};
    return aIndex >= 0 && aIndex < int32_t(std::size(kSeconds)) ? kSeconds[aIndex] : aSpecial;
}

// ---- the action ------------------------------------------------------------

TKVFilter::TKVFilter() {
    Name = QStringLiteral("FilterKDL");
    Credit = 0;
    UseWakeUp = false;
    UseTcpIp = false;
    fInt.Clear();
}

// Defined here because the header only declares the classes behind the unique_ptr members, and
// deleting them needs their full types.
TKVFilter::~TKVFilter() = default;

void TKVFilter::Abort() {
    Stop();
    fFileDTA.reset();
    fFileFDL.reset(); // an uncommitted file goes and leaves the old one alone
}

int32_t TKVFilter::PercentOfAll() const {
    if (fNumOfRec <= 0)
        return 0;
    // In the default rounding mode a half goes to the even neighbour: 1 of 8 records is 12.5 and
    // shows as 12.
    return int32_t(std::nearbyint(double(fCounter) / double(fNumOfRec) * 100.0));
}

void TKVFilter::ClearBuffers() {
    fInt.Clear();
    fMsg.clear();
}

// Needs the record size in READ, so the target must have been read before. Without a usable size
// or file, the count stays 0 and both times stay 0xFFFFFFFF.
void TKVFilter::GetDTAData() {
    fFirst = fLast = 0xFFFFFFFFu;
    fNumOfRec = 0;
    fSize = 0;
    TKVTarget &t = fTarget ? *fTarget : fOwnTarget;
    const int32_t recSize = t.READ.iRecSizeWithT;
    if (recSize <= 4)
        return;
    QFile f(fPathDTA);
    if (!f.open(QIODevice::ReadOnly))
        return;
    fSize = f.size();
    // Whole records only: 1005 bytes at 20 per record count as 50.
    fNumOfRec = fSize / recSize;
    uint8_t b[4];
    if (fNumOfRec >= 1) {
        if (f.read(reinterpret_cast<char *>(b), 4) != 4) {
            fNumOfRec = 0;
            return;
        }
        fFirst = fLast = le32(b) & ~kRecTimeFlag;
    }
    if (fNumOfRec >= 2) {
        if (!f.seek((fNumOfRec - 1) * recSize) || f.read(reinterpret_cast<char *>(b), 4) != 4) {
            fNumOfRec = 0;
            return;
        }
        fLast = le32(b) & ~kRecTimeFlag;
    }
}

// True also means that there was nothing to write yet; false means a failed write, on which both
// callers let the run end.
bool TKVFilter::WriteOut(bool aAll) {
    if (fOut.empty() || (!aAll && fOut.size() < size_t(kFilterWriteBytes)))
        return true;
    const qint64 n = qint64(fOut.size());
    bool ok = false;
    try {
        if (fFileFDL) {
            fFileFDL->Write(fOut.data(), fOut.size());
            ok = true;
        }
    } catch (const std::exception &) {}
    // fOut holds whole records only, so the division is exact.
    fDstIndex += n / fParams.RecSizeWithT;
    fOut.clear();
    return ok;
}

// Handles one block and returns false on a failed open, read or write. The source is opened on the
// first call and then read on from where the last block ended.
bool TKVFilter::Step3Block() {
    const int32_t recSize = fParams.RecSizeWithT;
    if (!fFileDTA) {
        fFileDTA = std::make_unique<QFile>(fPathDTA);
        if (!fFileDTA->open(QIODevice::ReadOnly | QIODevice::Unbuffered) || !fFileDTA->seek(fSrcIndex * recSize))
            return false;
        // Counted in records, not bytes, like fSrcIndex, with which it is compared.
        fSizeDTA = fFileDTA->size() / recSize;
    }
    QFile &src = *fFileDTA;
    ReadAhead(src.handle(), fSrcIndex * recSize, fAskedTo);
    // The last block is shorter: 30000 records of 20 bytes are read as 13107, 13107 and 3786.
    const int64_t want = std::min<int64_t>(fSrcMaxInBuf, fSizeDTA - fSrcIndex);
    fIn.resize(size_t(std::max<int64_t>(want, 0) * recSize));
    const qint64 got = want > 0 ? src.read(reinterpret_cast<char *>(fIn.data()), qint64(fIn.size())) : 0;
    if (got < 0)
        return false;
    fSrcInBuf = int32_t(got / recSize);
    fCounter += fSrcInBuf;
    FilterRecords(fParams, fInt, fIn.data(), fSrcInBuf, fOut);
    fSrcIndex += fSrcInBuf;
    fBytes += int64_t(fSrcInBuf) * recSize;
    // Without this, fSrcIndex would stay below fSizeDTA and step 3 would repeat without end.
    if (fSrcInBuf == 0)
        fSizeDTA = fSrcIndex; // the file shrank under us: nothing more to read
    return WriteOut(false);
}

int TKVFilter::ExeHandler(uint8_t AWhat) {
    TKVAction::ExeHandler(AWhat);
    if (!Enabled)
        return Action;
    TKVTarget &t = fTarget ? *fTarget : fOwnTarget;
    switch (Action) {
    case 0:
        fBytes = fBytesOfAll = 0;
        fFileDTA.reset();
        fFileFDL.reset();
        // Step 2 divides by fInterval, so 0 has to end the run here.
        if (fInterval == 0) {
            fMsg = LangText(QStringLiteral("Ungültiger Filterabstand"), QStringLiteral("Invalid filter interval"));
            TerminateError(0);
            break;
        }
        if (!QFileInfo(fPathDTA).isFile()) {
            fMsg = LangText(QStringLiteral("keine Daten gefunden"), QStringLiteral("no data found"));
            TerminateError(0);
            break;
        }
        fBytesOfAll = FileByteSize(fPathDTA);
        {
            // The first blocks are on their way while the run starts.
            const int fd = ::open(QFile::encodeName(fPathDTA).constData(), O_RDONLY | O_CLOEXEC);
            // Starts from 0 again so that an earlier run's mark does not suppress the requests.
            // The descriptor can be closed at once, as the page cache belongs to the file.
            fAskedTo = 0;
            ReadAhead(fd, 0, fAskedTo);
            if (fd >= 0)
                ::close(fd);
        }
        SetTimerTo(kFilterStepMs, 1);
        break;
    case 1: {
        fSrcMaxInBuf = 0;
        const bool read = t.ReadFromFile(fPathDEV);
        const int32_t recSize = read ? t.READ.iRecSizeWithT : 0;
        // A failed read counts as size 0. Four bytes or fewer leave no room for a value behind the
        // time, and the size is a divisor from here on.
        if (recSize <= 4) {
            fMsg = LangText(QStringLiteral("Fehler beim Lesen der Daten"), QStringLiteral("Error reading the data"));
            TerminateError(0);
            break;
        }
        // A temporary file of its own beside the filtered file, named and
        // locked, so that what a killed run left there goes with the next
        // run into the folder, on every file system.
        try {
            fFileFDL = std::make_unique<TKVReplaceFile>(fPathFDL, TKVReplaceKind::Target);
        } catch (const std::exception &) {
            fFileFDL.reset();
            fMsg = LangText(QStringLiteral("Fehler bei der Filterung"), QStringLiteral("Error during filtering"));
            TerminateError(0);
            break;
        }
        // At least one record per step, or a record larger than the block would make every read
        // empty.
        fSrcMaxInBuf = std::max(1, kFilterBlockBytes / recSize);
        fSrcIndex = fDstIndex = fSizeDTA = fCounter = 0;
        SetTimerTo(kFilterStepMs, 2);
        break;
    }
    case 2:
        GetDTAData();
        // The settings are copied once, so changing a field during step 3 does not mix two
        // settings in one output.
        fParams.From = fFrom;
        fParams.To = fTo;
        fParams.Interval = fInterval;
        fParams.FilterType = fFilterType;
        fParams.TOffset = fTOffset;
        fParams.RecSizeWithT = t.READ.iRecSizeWithT;
        // A 20-byte record has (20 - 4) / 2 = 8 slots. Slots beyond the eighth are not filtered
        // and stay zero in the output.
        fNumOfSen = std::min((t.READ.iRecSizeWithT - 4) / 2, kFilterMaxChannels);
        fParams.NumOfSen = fNumOfSen;
        ClearBuffers();
        // Must follow ClearBuffers and match fFrom: 7300 with 3600 s gives interval 2. As its
        // count is 0, nothing is emitted if the first record lies later.
        fInt.SectorIdx = fFrom / fInterval;
        fOut.clear();
        SetTimerTo(kFilterStepMs, 3);
        break;
    case 3:
        if (!Step3Block()) {
            fFileDTA.reset();
            fFileFDL.reset();
            fMsg = LangText(QStringLiteral("Fehler bei der Filterung"), QStringLiteral("Error during filtering"));
            TerminateError(0);
            break;
        }
        SetTimerTo(kFilterStepMs, fSrcIndex < fSizeDTA ? 3 : 4);
        break;
    case 4: {
        fFileDTA.reset();
        // The flush comes before the final write, or the last interval would be missing from the
        // file.
        FilterFlush(fParams, fInt, fOut);
        bool committed = WriteOut(true);
        // Commits only after a good write. If no record fell into the period, WriteOut has nothing
        // to do, returns true, and the empty result is committed.
        try {
            if (committed)
                fFileFDL->Commit();
        } catch (const std::exception &) {
            committed = false;
        }
        if (!committed) {
            fFileFDL.reset();
            fMsg = LangText(QStringLiteral("Fehler bei der Filterung"), QStringLiteral("Error during filtering"));
            TerminateError(0);
            break;
        }
        fFileFDL.reset();
        SetTimerTo(kFilterStepMs, 5);
        break;
    }
    case 5: TerminateOK(0); break;
    default: break;
    }
    return Action;
}
