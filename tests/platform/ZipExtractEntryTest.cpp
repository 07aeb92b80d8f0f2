// Extracting one entry into a new file: what it refuses leaves nothing
// behind and never writes through what already lies at the target.

#include "platform/KVZip.h"

#include <QDir>
#include <QFile>
#include <QFileInfo>
#include <QTemporaryDir>
#include <gtest/gtest.h>
#include <malloc.h>

using kvplatform::TKVZipError;
using kvplatform::TKVZipReader;
using kvplatform::TKVZipWriter;

TEST(ZipExtractEntry, WritesANewFileOnlyAndRefusesWhatItShould) {
    QTemporaryDir dir;
    const QString zip = dir.filePath("a.zip");
    const QByteArray data(5000, 'd');
    {
        TKVZipWriter w(zip);
        w.AddData("DATA", data);
        w.Close();
    }
    TKVZipReader r(zip);
    const QString out = dir.filePath("out");
    r.ExtractEntry("DATA", out, 5000);
    QFile f(out);
    ASSERT_TRUE(f.open(QIODevice::ReadOnly));
    EXPECT_EQ(f.readAll(), data);

    const QString victim = dir.filePath("victim");
    {
        QFile v(victim);
        ASSERT_TRUE(v.open(QIODevice::WriteOnly));
        v.write("keep");
    }
    const QString link = dir.filePath("link");
    ASSERT_TRUE(QFile::link(victim, link));
    struct Case {
        const char *what;
        QString entry, target;
        int64_t bound;
    };
    for (const Case &c : {Case{"larger than the bound", "DATA", dir.filePath("big"), 4999},
                          Case{"an existing file", "DATA", victim, 5000}, Case{"a link", "DATA", link, 5000},
                          Case{"no such entry", "NONE", dir.filePath("none"), 5000}}) {
        SCOPED_TRACE(c.what);
        EXPECT_THROW(r.ExtractEntry(c.entry, c.target, c.bound), TKVZipError);
    }
    EXPECT_FALSE(QFileInfo::exists(dir.filePath("big")));
    EXPECT_FALSE(QFileInfo::exists(dir.filePath("none")));
    QFile v(victim);
    ASSERT_TRUE(v.open(QIODevice::ReadOnly));
    EXPECT_EQ(v.readAll(), QByteArray("keep"));
}

// Entries that yield more than they claim are refused one by one; each
// refusal frees what reading the entry took, so an archive of many such
// entries does not make the reader grow.
TEST(ZipExtractEntry, RefusedEntriesLeaveNoMemoryBehind) {
    QTemporaryDir dir;
    const QString zip = dir.filePath("lying.zip");
    constexpr int kEntries = 300;
    QByteArray data(4000, '\0');
    for (int i = 0; i < data.size(); ++i)
        data[i] = char((i * 7) & 0x3F);
    {
        TKVZipWriter w(zip);
        for (int i = 0; i < kEntries; ++i)
            w.AddData(QStringLiteral("E%1").arg(i, 3, 10, QLatin1Char('0')), data);
        w.Close();
    }
    QFile f(zip);
    ASSERT_TRUE(f.open(QIODevice::ReadOnly));
    QByteArray bytes = f.readAll();
    f.close();
    // Every entry claims half its size: uncompressed size at offset 22 of a
    // local header and 24 of a central directory entry.
    const uint32_t claimed = uint32_t(data.size() / 2);
    const auto patch = [&](const char *signature, int offset) {
        int found = 0;
        for (qsizetype at = bytes.indexOf(signature); at >= 0; at = bytes.indexOf(signature, at + 4), ++found)
            for (int i = 0; i < 4; ++i)
                bytes[at + offset + i] = char((claimed >> (8 * i)) & 0xFF);
        return found;
    };
    ASSERT_EQ(patch("PK\x03\x04", 22), kEntries);
    ASSERT_EQ(patch("PK\x01\x02", 24), kEntries);
    ASSERT_TRUE(f.open(QIODevice::WriteOnly | QIODevice::Truncate));
    f.write(bytes);
    f.close();

    TKVZipReader r(zip);
    const auto refuseAll = [&](int round) {
        int refused = 0;
        for (int i = 0; i < kEntries; ++i) {
            const QString target = dir.filePath(QStringLiteral("out%1_%2").arg(round).arg(i));
            try {
                r.ExtractEntry(QStringLiteral("E%1").arg(i, 3, 10, QLatin1Char('0')), target, 1 << 20);
            } catch (const TKVZipError &) {
                ++refused;
            }
            EXPECT_FALSE(QFileInfo::exists(target));
        }
        return refused;
    };
    ASSERT_EQ(refuseAll(0), kEntries); // the first round may fill caches
    const size_t before = mallinfo2().uordblks;
    ASSERT_EQ(refuseAll(1), kEntries);
    const size_t after = mallinfo2().uordblks;
    // Reading an entry takes tens of kilobytes; kept for each, 300 would
    // stay as megabytes.
    EXPECT_LT(after > before ? after - before : 0, size_t(1) << 20);
}
