#include "device/KVFilter.h"

#include "base/KVFileTools.h"
#include "base/KVLocalization.h"
#include "platform/KVDurableFiles.h"

#include <QFile>
#include <QFileInfo>
#include <QSaveFile>

#include <algorithm>
#include <cmath>

namespace {

constexpr uint16_t kMissingFrom = 0xFFF0; // raw values from here up carry no value

inline uint32_t le32(const uint8_t *p) {
    return uint32_t(p[0]) | uint32_t(p[1]) << 8 | uint32_t(p[2]) << 16 | uint32_t(p[3]) << 24;
}
inline uint16_t le16(const uint8_t *p) { return uint16_t(p[0] | p[1] << 8); }

void Emit(const TKVFilterParams &aP, const TKVFilterInterval &aI, std::vector<uint8_t> &aOut) {
    const size_t at = aOut.size();
    aOut.resize(at + size_t(aP.RecSizeWithT), 0);
    uint8_t *rec = aOut.data() + at;
    const uint32_t t = uint32_t(uint64_t(aI.SectorIdx) * aP.Interval + uint32_t(aP.TOffset));
    rec[0] = uint8_t(t);
    rec[1] = uint8_t(t >> 8);
    rec[2] = uint8_t(t >> 16);
    rec[3] = uint8_t(t >> 24);
    for (int i = 0; i < aP.NumOfSen; ++i) {
        uint16_t v = kFilterNoValue;
        if (aI.Valid[i] > 0) {
            switch (aP.FilterType) {
            case ftMinimum: v = aI.Min[i]; break;
            case ftAverage: v = uint16_t(aI.Sum[i] / aI.Valid[i]); break;
            default: v = aI.Max[i]; break;
            }
        }
        rec[4 + 2 * i] = uint8_t(v);
        rec[5 + 2 * i] = uint8_t(v >> 8);
    }
}

} // namespace

void TKVFilterInterval::Clear() {
    Count = 0;
    Min.fill(kFilterNoValue);
    Max.fill(0);
    Valid.fill(0);
    Sum.fill(0);
}

void FilterRecords(const TKVFilterParams &aP, TKVFilterInterval &aI, const uint8_t *aData, int64_t aNumRec,
                   std::vector<uint8_t> &aOut) {
    const int n = std::min(aP.NumOfSen, kFilterMaxChannels);
    for (int64_t r = 0; r < aNumRec; ++r) {
        const uint8_t *rec = aData + r * aP.RecSizeWithT;
        const uint32_t t = le32(rec);
        if ((t & kRecTimeFlag) != 0 || t < aP.From || t > aP.To)
            continue;
        const uint32_t sector = t / aP.Interval;
        if (sector != aI.SectorIdx) {
            if (aI.Count > 0)
                Emit(aP, aI, aOut);
            aI.Clear();
            aI.SectorIdx = sector;
        }
        for (int i = 0; i < n; ++i) {
            const uint16_t v = le16(rec + 4 + 2 * i);
            if (v >= kMissingFrom)
                continue;
            aI.Min[i] = std::min(aI.Min[i], v);
            aI.Max[i] = std::max(aI.Max[i], v);
            aI.Sum[i] += v;
            ++aI.Valid[i];
        }
        ++aI.Count;
    }
}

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

TKVFilter::~TKVFilter() = default;

void TKVFilter::Abort() {
    Stop();
    fFileDTA.reset();
    fFileFDL.reset(); // an uncommitted save file leaves the old file alone
}

int32_t TKVFilter::PercentOfAll() const {
    if (fNumOfRec <= 0)
        return 0;
    return int32_t(std::nearbyint(double(fCounter) / double(fNumOfRec) * 100.0));
}

void TKVFilter::ClearBuffers() {
    fInt.Clear();
    fMsg.clear();
}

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

bool TKVFilter::WriteOut(bool aAll) {
    if (fOut.empty() || (!aAll && fOut.size() < size_t(kFilterWriteBytes)))
        return true;
    const qint64 n = qint64(fOut.size());
    const bool ok = fFileFDL && fFileFDL->write(reinterpret_cast<const char *>(fOut.data()), n) == n;
    fDstIndex += n / fParams.RecSizeWithT;
    fOut.clear();
    return ok;
}

bool TKVFilter::Step3Block() {
    const int32_t recSize = fParams.RecSizeWithT;
    if (!fFileDTA) {
        fFileDTA = std::make_unique<QFile>(fPathDTA);
        if (!fFileDTA->open(QIODevice::ReadOnly | QIODevice::Unbuffered) || !fFileDTA->seek(fSrcIndex * recSize))
            return false;
        fSizeDTA = fFileDTA->size() / recSize;
    }
    QFile &src = *fFileDTA;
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
        SetTimerTo(kFilterStepMs, 1);
        break;
    case 1: {
        fSrcMaxInBuf = 0;
        const bool read = t.ReadFromFile(fPathDEV);
        const int32_t recSize = read ? t.READ.iRecSizeWithT : 0;
        if (recSize <= 4) {
            fMsg = LangText(QStringLiteral("Fehler beim Lesen der Daten"), QStringLiteral("Error reading the data"));
            TerminateError(0);
            break;
        }
        fFileFDL = std::make_unique<QSaveFile>(fPathFDL);
        if (!fFileFDL->open(QIODevice::WriteOnly | QIODevice::Unbuffered)) {
            fFileFDL.reset();
            fMsg = LangText(QStringLiteral("Fehler bei der Filterung"), QStringLiteral("Error during filtering"));
            TerminateError(0);
            break;
        }
        fSrcMaxInBuf = std::max(1, kFilterBlockBytes / recSize);
        fSrcIndex = fDstIndex = fSizeDTA = fCounter = 0;
        SetTimerTo(kFilterStepMs, 2);
        break;
    }
    case 2:
        GetDTAData();
        fParams.From = fFrom;
        fParams.To = fTo;
        fParams.Interval = fInterval;
        fParams.FilterType = fFilterType;
        fParams.TOffset = fTOffset;
        fParams.RecSizeWithT = t.READ.iRecSizeWithT;
        fNumOfSen = std::min((t.READ.iRecSizeWithT - 4) / 2, kFilterMaxChannels);
        fParams.NumOfSen = fNumOfSen;
        ClearBuffers();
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
    case 4:
        fFileDTA.reset();
        FilterFlush(fParams, fInt, fOut);
        if (!WriteOut(true) || !kvplatform::CommitAndSyncFolder(*fFileFDL)) {
            fFileFDL.reset();
            fMsg = LangText(QStringLiteral("Fehler bei der Filterung"), QStringLiteral("Error during filtering"));
            TerminateError(0);
            break;
        }
        fFileFDL.reset();
        SetTimerTo(kFilterStepMs, 5);
        break;
    case 5:
        TerminateOK(0);
        break;
    default:
        break;
    }
    return Action;
}
