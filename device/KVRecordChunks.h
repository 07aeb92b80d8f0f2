#pragma once
// Reads a probe data file front to back in chunks of whole records, for a
// reader that looks at every record in place (the graph's curves walk all
// of a recording this way). A record is laid out as
//
//   offset 0   u32 little-endian  device time; bit 31 set: the record marks
//                                 a log item and holds no values
//   offset 4   u16 little-endian  digits of the first recorded value
//   ...                           one u16 per further value, eight at most
//
// so a record is 4 to 20 bytes long.

#include <QFile>
#include <QString>

#include <bit>
#include <cstddef>
#include <cstdint>
#include <cstring>
#include <vector>

class TKVRecordChunks {
public:
    static constexpr int kMaxRecordSize = 20;
    static constexpr uint32_t kLogFlag = 0x80000000u;
    // Room behind a chunk's last record, so all values of a record can be
    // read as one 16-byte block.
    static constexpr size_t kChunkSlack = 16;

    // Opens aPath for records of aRecSize bytes, read aChunkRecords at a
    // time. False, with nothing to read, when the record size is outside
    // 4..kMaxRecordSize, the file cannot be opened or it holds no whole
    // record.
    bool Open(const QString &aPath, int aRecSize, int aChunkRecords);
    // The whole records of the next chunk, starting at aRecords; 0 at the
    // end of the data: the end of the file, a failed read, or the chunk
    // that held a trailing partial record (which ends the data). The
    // records stay valid until the next call.
    size_t Next(const uint8_t *&aRecords);

    int RecSize() const { return fRecSize; }

    static uint32_t TimeOf(const uint8_t *aRecord) {
        return uint32_t(aRecord[0]) | uint32_t(aRecord[1]) << 8 | uint32_t(aRecord[2]) << 16 |
               uint32_t(aRecord[3]) << 24;
    }
    // The u16 a value's digits are stored in, at aValue.
    static uint16_t DigitsAt(const uint8_t *aValue) {
        uint16_t v;
        if constexpr (std::endian::native == std::endian::little)
            std::memcpy(&v, aValue, 2);
        else
            v = uint16_t(aValue[0] | aValue[1] << 8);
        return v;
    }

private:
    QFile fFile;
    std::vector<uint8_t> fChunk;
    int fRecSize = 0;
    int fChunkRecords = 0;
    bool fEnd = true;
};
