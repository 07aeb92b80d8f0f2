// Reading a data file in chunks of whole records, as the graph's curves do.

#include "device/KVRecordChunks.h"

#include <QFile>
#include <QTemporaryDir>

#include <gtest/gtest.h>

#include <vector>

namespace {

// A file of aBytes bytes counting up from 0, in aDir.
QString WriteFile(const QTemporaryDir &aDir, int aBytes) {
    const QString path = aDir.filePath(QStringLiteral("D00000001.DTA"));
    QFile f(path);
    if (!f.open(QIODevice::WriteOnly | QIODevice::Truncate))
        return QString();
    QByteArray b(aBytes, 0);
    for (int i = 0; i < aBytes; ++i)
        b[i] = char(i & 0xFF);
    f.write(b);
    return path;
}

} // namespace

TEST(RecordChunks, HandsOutWholeRecordsChunkByChunk) {
    struct Case {
        int recSize;
        int fileBytes;
        int chunkRecords;
        bool opens;
        std::vector<size_t> chunks; // whole records of each chunk before the end
    };
    const Case cases[] = {
        {8, 80, 4, true, {4, 4, 2}}, // ten records, the last chunk short
        {8, 64, 4, true, {4, 4}},    // chunks end with the file
        {8, 45, 2, true, {2, 2, 1}}, // a trailing partial record ends the data
        {6, 6, 100, true, {1}},      // exactly one record
        {8, 7, 4, false, {}},        // no whole record
        {3, 30, 4, false, {}},       // no room for the time
        {21, 42, 4, false, {}},      // more than eight values
        {8, 80, 0, false, {}},       // no chunk size
    };
    QTemporaryDir dir;
    ASSERT_TRUE(dir.isValid());
    for (const Case &c : cases) {
        SCOPED_TRACE(testing::Message() << c.recSize << "/" << c.fileBytes << "/" << c.chunkRecords);
        const QString path = WriteFile(dir, c.fileBytes);
        TKVRecordChunks chunks;
        ASSERT_EQ(chunks.Open(path, c.recSize, c.chunkRecords), c.opens);
        std::vector<size_t> got;
        const uint8_t *recs = nullptr;
        size_t offset = 0;
        for (size_t n; (n = chunks.Next(recs)) > 0;) {
            got.push_back(n);
            // The records are the file's bytes, in order.
            EXPECT_EQ(recs[0], uint8_t(offset & 0xFF));
            offset += n * size_t(c.recSize);
        }
        EXPECT_EQ(got, c.chunks);
        EXPECT_EQ(chunks.Next(recs), 0u); // the end stays the end
    }
}

TEST(RecordChunks, MissingFileDoesNotOpen) {
    QTemporaryDir dir;
    TKVRecordChunks chunks;
    EXPECT_FALSE(chunks.Open(dir.filePath(QStringLiteral("none.DTA")), 8, 4));
    const uint8_t *recs = nullptr;
    EXPECT_EQ(chunks.Next(recs), 0u);
}

TEST(RecordChunks, ReadsTimeAndDigitsLittleEndian) {
    const uint8_t rec[] = {0x04, 0x03, 0x02, 0x81, 0x34, 0x12, 0xFF, 0xFF};
    EXPECT_EQ(TKVRecordChunks::TimeOf(rec), 0x81020304u);
    EXPECT_TRUE(TKVRecordChunks::TimeOf(rec) & TKVRecordChunks::kLogFlag);
    EXPECT_EQ(TKVRecordChunks::DigitsAt(rec + 4), 0x1234);
    EXPECT_EQ(TKVRecordChunks::DigitsAt(rec + 6), 0xFFFF);
}
