/*
 * Open checks the layout and sizes one buffer, which Next then refills with each chunk; fEnd
 * carries the end of the data from one call to the next.
 */
#include "device/KVRecordChunks.h"

#include <algorithm>

bool TKVRecordChunks::Open(const QString &aPath, int aRecSize, int aChunkRecords) {
    fFile.close();
    // Set before the checks, so Next returns 0 after a failed Open.
    fEnd = true;
    if (aRecSize < 4 || aRecSize > kMaxRecordSize || aChunkRecords < 1)
        return false;
    fFile.setFileName(aPath);
    if (!fFile.open(QIODevice::ReadOnly) || fFile.size() < aRecSize) {
        fFile.close();
        return false;
    }
    fRecSize = aRecSize;
    fChunkRecords = aChunkRecords;
    // For example, 1000 records of 8 bytes take 8016 bytes.
    fChunk.assign(size_t(aRecSize) * size_t(aChunkRecords) + kChunkSlack, 0);
    fEnd = false;
    return true;
}

size_t TKVRecordChunks::Next(const uint8_t *&aRecords) {
    aRecords = fChunk.data();
    if (fEnd)
        return 0;
    const qint64 want = qint64(fRecSize) * fChunkRecords;
    const qint64 got = fFile.read(reinterpret_cast<char *>(fChunk.data()), want);
    if (got <= 0) {
        fEnd = true;
        return 0;
    }
    if (got % fRecSize != 0)
        fEnd = true; // a trailing partial record ends the data
    return size_t(got / fRecSize);
}
