// What a read appended and what a rewrite put in place is on the disk
// before the call returns.
#include "base/KVFileTools.h"
#include "device/KVFiles.h"
#include "tests/common/TestEnv.h"
#include "tests/device/SyncProbe.h"

#include <QDir>
#include <QFile>
#include <QFileInfo>
#include <functional>
#include <gtest/gtest.h>

namespace {

QByteArray Rec(uint32_t time, uint16_t value)
{
    QByteArray r(8, '\0');
    for (int i = 0; i < 4; ++i)
        r[i] = char((time >> (8 * i)) & 0xFF);
    r[4] = char(value & 0xFF);
    r[5] = char(value >> 8);
    return r;
}

QString Canonical(const QString &path)
{
    return QFileInfo(path).canonicalFilePath();
}

TEST(DurableFiles, EveryAppendOfAReadIsSyncedBeforeItReturns)
{
    limnoro::test::IsolatedHome home;
    const QString folder = home.path("rec/");
    QDir().mkpath(folder);
    const struct {
        const char *what;
        const char *name;
        std::function<bool(const QString &)> append;
    } cases[] = {
        {"record", "DL00C801.005",
         [](const QString &p) {
             TKVFileDTA f;
             f.SetPath(p);
             f.Init(8);
             return f.AddRecord(Rec(1000, 1));
         }},
        {"reply block", "DL00C802.005",
         [](const QString &p) {
             TKVFileDTA f;
             f.SetPath(p);
             const QByteArray two = Rec(1000, 1) + Rec(1001, 2);
             return f.AddBufferByPointer(int32_t(two.size()), two.constData());
         }},
        {"log item", "LL00C801.TMP",
         [](const QString &p) {
             TKVFileLOG f;
             f.SetPath(p);
             f.Init(32);
             TKVFileLOGItem item;
             item.SetTime(1000);
             return f.AddItem(item);
         }},
        {"plain append", "DL00C803.005",
         [](const QString &p) {
             TKVFileDTA f;
             f.SetPath(p);
             const QByteArray r = Rec(1000, 1);
             return f.AddBuffer(r.constData(), int32_t(r.size()));
         }},
    };
    for (const auto &c : cases) {
        const QString path = folder + c.name;
        for (int round = 0; round < 2; ++round) {  // a new file, then an existing one
            synctest::SyncProbe probe;
            ASSERT_TRUE(c.append(path)) << c.what;
            EXPECT_TRUE(probe.Events().contains("fdatasync " + Canonical(path)))
                << c.what << " round " << round << ": " << probe.Events().join(" | ").toStdString();
        }
    }
}

TEST(DurableFiles, ARewriteIsSyncedThenRenamedThenItsFolderSynced)
{
    limnoro::test::IsolatedHome home;
    const QString folder = home.path("rec/");
    QDir().mkpath(folder);
    const QString target = folder + "DL00C801.KDL", source = home.path("DL00C801.005");
    {
        QFile f(target);
        ASSERT_TRUE(f.open(QIODevice::WriteOnly));
        f.write(Rec(1000, 1) + Rec(1002, 2));
    }
    {
        QFile f(source);
        ASSERT_TRUE(f.open(QIODevice::WriteOnly));
        f.write(Rec(1001, 3));
    }
    const QString canonicalFolder = Canonical(folder);
    const struct {
        const char *what;
        std::function<bool()> rewrite;
    } cases[] = {
        {"AddFile",
         [&] {
             TKVFileDTA f;
             f.SetPath(target);
             return f.AddFile(source, 8);
         }},
        {"MergeDataFile", [&] { return MergeDataFile(target, source, 8); }},
    };
    for (const auto &c : cases) {
        synctest::SyncProbe probe;
        ASSERT_TRUE(c.rewrite()) << c.what;
        const QStringList events = probe.Events();
        const QString text = events.join(" | ");
        int renameAt = -1;
        QString temp;
        for (int i = 0; i < events.size(); ++i)
            if (events[i].startsWith("rename ") && events[i].endsWith(" -> " + Canonical(target))) {
                renameAt = i;
                temp = events[i].mid(7, events[i].indexOf(" -> ") - 7);
            }
        ASSERT_GE(renameAt, 0) << c.what << ": " << text.toStdString();
        EXPECT_TRUE(IsReplaceTempName(QFileInfo(temp).fileName(), TKVReplaceKind::Record)) << temp.toStdString();
        EXPECT_TRUE(events.mid(0, renameAt).contains("fdatasync " + temp)) << c.what << ": " << text.toStdString();
        EXPECT_TRUE(events.mid(renameAt + 1).contains("fsync " + canonicalFolder)) << c.what << ": " << text.toStdString();
    }
}

} // namespace
