#pragma once
// Interval filter: reduces a recording's data file to one record per fixed
// interval that holds, per value channel, the minimum, the average or the
// maximum of the records in that interval.
//
// Filtered data file (.FDL): the layout of the data file it was made from:
// no header, fixed-size records of the record size with time; offset 0 the
// device time (u32 little-endian), then one 16-bit little-endian raw value
// per recorded sensor in sensor order. 65520 marks a missing value. One
// record per interval that received at least one source record, in time
// order. The record time is interval number × interval length + time offset,
// where interval number = source time div interval length (intervals are
// aligned to the device-time epoch, not to the start of the period).
//
// Values are taken as stored, digit for digit, so a filtered file reads like
// a data file. Raw values from 65520 up are missing values. Marker records
// (time bit 31 set) never enter an interval.
//
// The filtered file is written to a temporary file beside it that replaces
// the previous one only when the run ends with success; a failed or stopped
// run keeps the previous filtered file as it was.

#include "device/KVAction.h"
#include "device/KVTarget.h"

#include <QString>
#include <array>
#include <cstdint>
#include <memory>
#include <vector>

class QFile;
class TKVReplaceFile;

inline constexpr int kFilterMaxChannels = 8;
inline constexpr uint16_t kFilterNoValue = 0xFFF0;
inline constexpr uint32_t kFilterAllFrom = 0;
inline constexpr uint32_t kFilterAllTo = 0x7FFFFFFFu;
// Source bytes read per step (a few milliseconds of work, so the window
// stays responsive while the steps' own cost stays small), the output
// gathered before it is written, and the pause between steps.
inline constexpr int kFilterBlockBytes = 256 * 1024;
inline constexpr int kFilterWriteBytes = 256 * 1024;
inline constexpr int kFilterStepMs = 10;
// How far ahead of the block at hand the data file is asked for: the disk
// reads on while a block is filtered and while the run starts (the device
// file, the temporary target), so a run over a file that is not in the page
// cache does not wait for each block in turn.
inline constexpr int64_t kFilterReadAheadBytes = 4 * 1024 * 1024;

enum TKVFilterType : uint32_t { ftMinimum = 0, ftAverage = 1, ftMaximum = 2 };

// What the filter step needs to know of a run.
struct TKVFilterParams {
    uint32_t From = kFilterAllFrom; // period: From <= time <= To
    uint32_t To = kFilterAllTo;
    uint32_t Interval = 3600; // seconds, above 0
    uint32_t FilterType = ftMinimum;
    int32_t TOffset = 0;      // seconds added to every output time
    int32_t RecSizeWithT = 0; // bytes per record, time included
    int32_t NumOfSen = 0;     // 16-bit value slots per record, at most 8
};

// The interval being collected. Counts and sums are wide enough for a week
// of one-second records. Of Min, Sum and Max only the one of the run's
// filter type is kept up to date.
struct TKVFilterInterval {
    uint32_t SectorIdx = 0;
    uint32_t Count = 0; // records collected
    std::array<uint16_t, kFilterMaxChannels> Min{};
    std::array<uint16_t, kFilterMaxChannels> Max{};
    std::array<uint32_t, kFilterMaxChannels> Valid{};
    std::array<uint64_t, kFilterMaxChannels> Sum{};

    void Clear();
};

// Collects aNumRec source records (aParams.RecSizeWithT bytes each) into
// aInterval and appends every interval they complete to aOut as one output
// record. A plain function, so the whole filter can run in a loop.
void FilterRecords(const TKVFilterParams &aParams, TKVFilterInterval &aInterval, const uint8_t *aData, int64_t aNumRec,
                   std::vector<uint8_t> &aOut);
// Appends the interval still being collected, when it holds a record.
void FilterFlush(const TKVFilterParams &aParams, TKVFilterInterval &aInterval, std::vector<uint8_t> &aOut);
// Seconds of an interval index of the options dialog (0 "1 Minute" ..
// 10 "1 Woche"); index 11 and any other give aSpecial.
uint32_t FilterIntervalSeconds(int32_t aIndex, uint32_t aSpecial);

// The step action. Set the fields, then Start; the owner's timer paces the
// steps (kFilterStepMs), one block of kFilterBlockBytes per step. The source
// stays open read-only for the run (its size taken when it is opened) and
// the output goes to the temporary file in blocks of kFilterWriteBytes.
class TKVFilter : public TKVAction {
public:
    TKVFilter();
    ~TKVFilter() override;

    int ExeHandler(uint8_t AWhat) override;
    // Stops a run; its unfinished output is dropped.
    void Abort();

    // 0..100 of the source records read.
    int32_t PercentOfAll() const;
    // First and last record time (bit 31 masked), record count and byte size
    // of the source.
    void GetDTAData();
    void ClearBuffers();

    TKVTarget *fTarget = nullptr; // read from fPathDEV at the run's start; not owned
    QString fPathDEV, fPathDTA, fPathFDL;
    QString fNameDEV, fNameDTA, fNameFDL;
    uint32_t fFrom = kFilterAllFrom;
    uint32_t fTo = kFilterAllTo;
    uint32_t fInterval = 3600;
    uint32_t fFilterType = ftMinimum;
    int32_t fTOffset = 0;

    int64_t fBytes = 0, fBytesOfAll = 0;
    int64_t fSrcIndex = 0, fDstIndex = 0, fSizeDTA = 0;
    int32_t fSrcMaxInBuf = 0, fSrcInBuf = 0;
    int64_t fAskedTo = 0; // bytes of the data file asked for ahead so far
    uint32_t fFirst = 0xFFFFFFFFu, fLast = 0xFFFFFFFFu;
    int64_t fNumOfRec = 0, fSize = 0;
    int64_t fCounter = 0;
    int32_t fNumOfSen = 0;
    QString fMsg;

private:
    bool Step3Block();
    // Writes the gathered output (all of it with aAll, else only once a
    // block is full).
    bool WriteOut(bool aAll);

    TKVTarget fOwnTarget;
    TKVFilterParams fParams;
    TKVFilterInterval fInt;
    std::vector<uint8_t> fOut;
    std::vector<uint8_t> fIn;
    std::unique_ptr<QFile> fFileDTA; // open for the run: one block per step
    // The new filtered file, beside it until the run ends with success.
    std::unique_ptr<TKVReplaceFile> fFileFDL;
};
