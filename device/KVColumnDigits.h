#pragma once
// What the opening scan of a data file gathers for a graph's first frame,
// so that the frame does not read the file a second time: the pixel columns
// of a linear time scale, each with its record count and the first, last,
// least and greatest digits of the eight 16-bit lanes behind the record's
// time (device/KVLaneScan.h), in file order; about 72 bytes a column,
// whatever the size of the file. A record of time t lies in column
// (t - First - Offset) * Dist / Step. Marker records and records whose time
// is not after the last one taken are left out, as the graphs leave them
// out. Both device families' graphs use it: their records start with the
// same 4-byte time and keep their digits behind it.

#include "device/KVLaneScan.h"

#include <QString>

#include <array>
#include <cstdint>
#include <vector>

struct TKVColumnDigits {
    using TLanes = std::array<uint16_t, kDigitLanes>;
    struct Column {
        int32_t X = 0;
        uint32_t Count = 0;
        TLanes First{}, Last{}, Lo{}, Hi{};
    };
    // Set by the graph; columns are gathered only when Wanted.
    bool Wanted = false;
    uint32_t First = 0;
    uint64_t Offset = 0, Dist = 0, Step = 0;
    int32_t Width = 0; // the last column shown
    // A record of time 0 is left out too (the probe graph takes a record
    // only when its time is after the last one taken, which starts at 0).
    bool SkipsTimeZero = false;
    // Set by the scan: the file and its record size, and whether every
    // record of the file lies in a column from 0 to Width (else the frame
    // draws from the file).
    QString Path;
    int32_t RecSize = 0;
    bool Complete = false;
    std::vector<Column> Columns;

    // The file at Path is still the one scanned: the same file, size and
    // time of its last change.
    bool SameFile() const;
    // Notes what identifies the open file aFd; false when it cannot.
    bool NoteFile(int aFd);
    // Starts a scan of aPath's records of aRecSize bytes: no columns yet.
    void Begin(const QString &aPath, int32_t aRecSize);
    qint64 Size = -1;

private:
    uint64_t fDevice = 0, fInode = 0;
    int64_t fChangedNs = -1;
};

// Gathers the columns of a TKVColumnDigits block by block, as the graphs'
// column-wise drawing takes the records: a record's column comes from its
// span behind the scale's start, and the spans of the last column found
// are kept, so most records cost a comparison. A record left of the
// scale's start or right of its last column ends the gathering: the frame
// then draws from the file.
class TKVColumnGatherer {
public:
    explicit TKVColumnGatherer(TKVColumnDigits &aCols);
    // aRecords records of aRec bytes at aBlock, a block with room behind
    // its last record for one read of all lanes (LaneScanBlock).
    void Take(const uint8_t *aBlock, size_t aRecords, int32_t aRec);
    // The end of the scan; aWholeFile: every byte of the file was read.
    void Finish(bool aWholeFile);

private:
    void Close(int32_t aX, uint32_t aCount, const TKVDigitLanes &aFirst, const TKVDigitLanes &aLast,
               const TKVDigitLanes &aLo, const TKVDigitLanes &aHi);

    TKVColumnDigits &fCols;
    bool fLive = false, fHaveLast = false, fOpen = false;
    uint32_t fLastTaken = 0;
    uint64_t fColStart = 1, fColEnd = 0;
    int32_t fColX = 0, fX = 0;
    uint32_t fCount = 0;
    TKVDigitLanes fFirst{}, fLast{}, fLo{}, fHi{};
};
