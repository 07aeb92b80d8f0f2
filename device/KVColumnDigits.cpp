/*
 * Reduces the records of an opening scan to pixel columns, so that a graph can draw its first
 * frame without reading the file again. Begin empties the result, NoteFile records the identity of
 * the open file, and a gatherer then takes the records block by block. Finish must follow the last
 * block: it closes the pending column and decides whether the result counts. SameFile later
 * compares the noted identity with what lies at the path.
 */
#include "device/KVColumnDigits.h"

#include <QFile>

#include <climits>
#include <cstring>
#include <sys/stat.h>

namespace {

int64_t ChangedNs(const struct stat &aStat) {
    return int64_t(aStat.st_mtim.tv_sec) * 1000000000 + aStat.st_mtim.tv_nsec;
}

} // namespace

bool TKVColumnDigits::NoteFile(int aFd) {
    struct stat st {};
    if (::fstat(aFd, &st) != 0)
        return false;
    Size = st.st_size;
    fDevice = st.st_dev;
    fInode = st.st_ino;
    fChangedNs = ChangedNs(st);
    return true;
}

bool TKVColumnDigits::SameFile() const {
    struct stat st {};
    // Size is -1 from Begin until NoteFile succeeds, so a file that could not be identified never
    // matches. Device and inode catch a file replaced under the same name with equal size and
    // time.
    return Size >= 0 && ::stat(QFile::encodeName(Path).constData(), &st) == 0 && st.st_size == Size &&
           st.st_dev == fDevice && st.st_ino == fInode && ChangedNs(st) == fChangedNs;
}

void TKVColumnDigits::Begin(const QString &aPath, int32_t aRecSize) {
    Columns.clear();
    Complete = false;
    Path = aPath;
    Size = -1;
    RecSize = aRecSize;
}

TKVColumnGatherer::TKVColumnGatherer(TKVColumnDigits &aCols) : fCols(aCols) {
    fCols.Columns.clear();
    fCols.Complete = false;
    // Take divides by both Step and Dist, so a zero in either gathers nothing and Finish leaves
    // the result incomplete.
    fLive = fCols.Dist > 0 && fCols.Step > 0 && fCols.Width >= 0;
    // With fLastTaken at 0, claiming a last record makes the test t <= lastTaken drop a record of
    // time 0.
    fHaveLast = fCols.SkipsTimeZero;
    if (fLive)
        fCols.Columns.reserve(size_t(fCols.Width) + 2);
}

// The state is worked on in locals: a store through a byte (a flag) would
// make the compiler read everything it can reach again for every record.
void TKVColumnGatherer::Take(const uint8_t *aBlock, size_t aRecords, int32_t aRec) {
    if (!fLive)
        return;
    // The lanes compare as signed numbers. Flipping the top bit maps 0 to -32768 and 65535 to
    // 32767, so the signed order becomes that of the unsigned digits.
    const TKVDigitLanes flip = TKVDigitLanes{} ^ int16_t(INT16_MIN);
    const uint64_t first = fCols.First, offset = fCols.Offset, dist = fCols.Dist, step = fCols.Step;
    const uint64_t width = uint64_t(fCols.Width);
    bool live = true, haveLast = fHaveLast, open = fOpen;
    uint32_t lastTaken = fLastTaken, count = fCount;
    uint64_t colStart = fColStart, colEnd = fColEnd;
    int32_t colX = fColX, x = fX;
    TKVDigitLanes vFirst = fFirst, vLast = fLast, lo = fLo, hi = fHi;
    const uint8_t *p = aBlock;
    for (size_t r = 0; r < aRecords; ++r, p += aRec) {
        const uint32_t t = uint32_t(p[0]) | uint32_t(p[1]) << 8 | uint32_t(p[2]) << 16 | uint32_t(p[3]) << 24;
        if (t & 0x80000000u)
            continue; // marker record
        // Records left out here are skipped before the range check, so they cannot end the
        // gathering.
        if (haveLast && t <= lastTaken)
            continue;
        haveLast = true;
        lastTaken = t;
        if (t < first || t - first < offset) {
            live = false;
            break;
        }
        const uint64_t span = t - first - offset;
        // The kept range starts out as 1 to 0, which holds no span, so the first record computes
        // its column.
        if (span < colStart || span >= colEnd) {
            const uint64_t q = span * dist / step;
            if (q > width) {
                live = false;
                break;
            }
            colX = int32_t(q);
            // Both bounds round up, giving the whole spans that divide to q. With dist 3 and step
            // 10, column 1 runs from 4 up to but not including 7.
            colStart = (q * step + dist - 1) / dist;
            colEnd = ((q + 1) * step + dist - 1) / dist;
        }
        TKVDigitLanes v;
        std::memcpy(&v, p + 4, sizeof v); // the block has room behind its last record
        // Times taken rise strictly, so a column once left does not come back and Columns stays
        // sorted by X.
        if (open && colX == x) {
            const TKVDigitLanes sv = v ^ flip;
            lo = sv < lo ? sv : lo;
            hi = sv > hi ? sv : hi;
            vLast = v;
            ++count;
            continue;
        }
        if (open)
            Close(x, count, vFirst, vLast, lo, hi);
        open = true;
        x = colX;
        count = 1;
        vFirst = vLast = v;
        lo = hi = v ^ flip;
    }
    fLive = live;
    fHaveLast = haveLast;
    fOpen = open;
    fLastTaken = lastTaken;
    fCount = count;
    fColStart = colStart;
    fColEnd = colEnd;
    fColX = colX;
    fX = x;
    fFirst = vFirst;
    fLast = vLast;
    fLo = lo;
    fHi = hi;
}

void TKVColumnGatherer::Finish(bool aWholeFile) {
    if (fOpen)
        Close(fX, fCount, fFirst, fLast, fLo, fHi);
    fOpen = false;
    fCols.Complete = fLive && aWholeFile;
    // Part of the columns would draw a wrong graph, so they are dropped.
    if (!fCols.Complete)
        fCols.Columns.clear();
}

void TKVColumnGatherer::Close(int32_t aX, uint32_t aCount, const TKVDigitLanes &aFirst, const TKVDigitLanes &aLast,
                              const TKVDigitLanes &aLo, const TKVDigitLanes &aHi) {
    TKVColumnDigits::Column c;
    c.X = aX;
    c.Count = aCount;
    for (size_t k = 0; k < kDigitLanes; ++k) {
        c.First[k] = uint16_t(aFirst[k]);
        c.Last[k] = uint16_t(aLast[k]);
        // Undoes the flip that Take applied for comparing; first and last were kept unflipped.
        c.Lo[k] = uint16_t(aLo[k] ^ INT16_MIN);
        c.Hi[k] = uint16_t(aHi[k] ^ INT16_MIN);
    }
    fCols.Columns.push_back(c);
}
