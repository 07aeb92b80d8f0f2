// Extracting one entry into a new file: what it refuses leaves nothing
// behind and never writes through what already lies at the target.

#include "platform/KVZip.h"

#include <QDir>
#include <QFile>
#include <QFileInfo>
#include <QTemporaryDir>
#include <gtest/gtest.h>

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
                          Case{"an existing file", "DATA", victim, 5000},
                          Case{"a link", "DATA", link, 5000},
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
