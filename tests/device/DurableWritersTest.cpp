// Files written whole and put in place by a rename reach the disk with
// their folder, and what a killed writer leaves behind is removed by the
// next one once its owner is gone, never while it lives.

#include "base/KVFileTools.h"
#include "base/KVXMLParser.h"
#include "device/KVTarget.h"
#include "platform/KVDurableFiles.h"
#include "platform/KVZip.h"
#include "tests/device/SyncProbe.h"
#include "tests/device/WriteFault.h"

#include <QDir>
#include <QFile>
#include <QFileInfo>
#include <QRandomGenerator>
#include <QTemporaryDir>
#include <fcntl.h>
#include <gtest/gtest.h>
#include <sys/stat.h>
#include <sys/wait.h>
#include <unistd.h>

using faulttest::TFault;
using faulttest::WriteFault;

namespace {

QString Canonical(const QString &path) { return QFileInfo(path).canonicalFilePath(); }

QByteArray read(const QString &path) {
    QFile f(path);
    return f.open(QIODevice::ReadOnly) ? f.readAll() : QByteArray("<missing>");
}

QStringList entries(const QString &folder) {
    return QDir(folder).entryList(QDir::AllEntries | QDir::Hidden | QDir::System | QDir::NoDotAndDotDot, QDir::Name);
}

// Makes a file look as old as a leftover of an earlier run.
void age(const QString &path) {
    const struct timespec old[2] = {{1000000000, 0}, {1000000000, 0}};
    ASSERT_EQ(::utimensat(AT_FDCWD, QFile::encodeName(path).constData(), old, AT_SYMLINK_NOFOLLOW), 0);
}

// The position of the first event that starts with `what` and names `path`.
int at(const QStringList &events, const QString &what, const QString &path) {
    for (int i = 0; i < events.size(); ++i)
        if (events[i].startsWith(what) && events[i].contains(path))
            return i;
    return -1;
}

} // namespace

// An archive, an XML file (graph lists, options) and a device file: each is
// synced before its rename, and its folder after it.
TEST(DurableWriters, WholeFilesAreSyncedThenRenamedThenTheirFolderSynced) {
    QTemporaryDir dir;
    const QString folder = Canonical(dir.path());
    const struct {
        const char *what;
        QString path;
        std::function<void(const QString &)> write;
    } cases[] = {
        {"archive", folder + "/export.zip",
         [](const QString &p) {
             kvplatform::TKVZipWriter z(p);
             z.AddData("AL00C801.DEV", QByteArray(3000, 'a'));
             z.Close();
         }},
        {"empty archive", folder + "/empty.zip", [](const QString &p) { kvplatform::TKVZipWriter(p).Close(); }},
        {"graph list", folder + "/GL00C801.XML",
         [](const QString &p) {
             TKVXMLParser x;
             x.Clear();
             x.Root()->SetName("GRAPHLIST");
             x.SaveToFile(p);
         }},
        {"device file", folder + "/AL00C801.DEV",
         [](const QString &p) {
             TKVTarget t;
             t.MAIN.iTypeID = 3;
             t.READ.iRecSize = 4;
             t.READ.iRecSizeWithT = 8;
             t.WRITE = t.READ;
             t.SaveToFile(p, 4, false, false);
         }},
    };
    for (const auto &c : cases) {
        for (int round = 0; round < 2; ++round) { // a new file, then one replaced
            synctest::SyncProbe probe;
            c.write(c.path);
            const QStringList events = probe.Events();
            const QString all = QString(c.what) + ": " + events.join(" | ");
            // The data synced first (a rename then puts the file in place,
            // or QSaveFile links its unnamed file there), the folder after.
            int synced = -1;
            for (int i = 0; i < events.size() && synced < 0; ++i)
                if ((events[i].startsWith("fdatasync ") || events[i].startsWith("fsync ")) &&
                    events[i] != "fsync " + folder)
                    synced = i;
            ASSERT_GE(synced, 0) << all.toStdString();
            const int rename = at(events, "rename ", " -> " + c.path);
            if (rename >= 0) {
                const QString temp = events[rename].mid(7, events[rename].indexOf(" -> ") - 7);
                // QSaveFile syncs its file while it has no name yet.
                EXPECT_TRUE(events[synced].endsWith(temp) || events[synced].endsWith("(deleted)")) << all.toStdString();
                EXPECT_LT(synced, rename) << all.toStdString();
            }
            const int folderSynced = events.lastIndexOf("fsync " + folder);
            EXPECT_GT(folderSynced, std::max(synced, rename)) << all.toStdString();
            EXPECT_EQ(read(c.path).isEmpty(), false) << c.what;
        }
        EXPECT_TRUE(QFileInfo::exists(c.path)) << c.what;
    }
    EXPECT_EQ(entries(folder), QStringList({"AL00C801.DEV", "GL00C801.XML", "empty.zip", "export.zip"}));
}

// An archive writer killed halfway leaves the archive before it and its
// temporary file; the next archive written there removes that file. A
// temporary file whose writer lives (here: this process, between two steps
// of a conversion) stays.
TEST(DurableWriters, WhatAKilledWriterLeftGoesWithTheNextAndOnlyThat) {
    QTemporaryDir dir;
    const QString folder = dir.path() + "/";
    const QString zip = folder + "export.zip";
    {
        kvplatform::TKVZipWriter z(zip);
        z.AddData("AL00C801.DEV", QByteArray(100, 'o'));
        z.Close();
    }
    const QByteArray before = read(zip);
    QByteArray big(1 << 20, '\0');
    QRandomGenerator random(39); // data that do not compress
    for (int i = 0; i < big.size(); ++i)
        big[i] = char(random.bounded(256));
    const int status = faulttest::InChild([&] {
        WriteFault kill(".~new", 100000, TFault::Kill);
        kvplatform::TKVZipWriter z(zip);
        z.AddData("DL00C801.KDL", big);
        z.Close();
        return 0;
    });
    ASSERT_TRUE(WIFSIGNALED(status)) << status;
    EXPECT_EQ(read(zip), before);
    QStringList left = entries(folder);
    ASSERT_EQ(left.size(), 2) << left.join(" ").toStdString();
    const QString leftover = left[0] == "export.zip" ? left[1] : left[0];
    EXPECT_TRUE(kvplatform::IsOwnedTempName(leftover, ".~new")) << leftover.toStdString();

    // A converted target of this process, its writer between two steps.
    QString live;
    const int fd = CreateReplaceTemp(folder + "DL00C801.TXT", TKVReplaceKind::Target, live);
    ASSERT_GE(fd, 0);
    ::close(fd);
    age(live);

    // Right after the kill the leftover may still be its writer's: only an
    // older one is taken for a leftover.
    {
        kvplatform::TKVZipWriter z(folder + "other.zip");
        z.Close();
    }
    EXPECT_TRUE(QFileInfo::exists(folder + leftover));
    age(folder + leftover);
    {
        kvplatform::TKVZipWriter z(zip);
        z.AddData("AL00C801.DEV", QByteArray(10, 'n'));
        z.Close();
    }
    EXPECT_FALSE(QFileInfo::exists(folder + leftover));
    EXPECT_TRUE(QFileInfo::exists(live)) << "the file of a live writer was taken";
    ReplaceByTemp(live, folder + "DL00C801.TXT");
    EXPECT_EQ(entries(folder), QStringList({"DL00C801.TXT", "export.zip", "other.zip"}));
}

// A working folder of a killed program goes when the next one makes its
// own; one whose owner lives stays, and an archive of a working folder
// holds its files, not its lock.
TEST(DurableWriters, WorkingFoldersOfEndedOwnersGoWithTheNext) {
    QTemporaryDir dir;
    const QString parent = dir.path() + "/Temp";
    kvplatform::TKVWorkFolder live;
    ASSERT_TRUE(live.Create(parent, "LimnoroNG.Viewer.KDL-")) << live.ErrorString().toStdString();
    QFile f(live.FilePath("AL00C801.DEV"));
    ASSERT_TRUE(f.open(QIODevice::WriteOnly));
    f.write("x");
    f.close();
    const int status = faulttest::InChild([&] {
        kvplatform::TKVWorkFolder killed;
        if (!killed.Create(parent, "LimnoroNG.Viewer.KDL-"))
            return 1;
        QFile g(killed.FilePath("DL00C801.KDL"));
        if (!g.open(QIODevice::WriteOnly))
            return 2;
        g.write(QByteArray(1000, 'k'));
        g.close();
        ::kill(::getpid(), SIGKILL);
        return 3;
    });
    ASSERT_TRUE(WIFSIGNALED(status)) << status;
    ASSERT_EQ(entries(parent).size(), 2);
    for (const QString &name : entries(parent))
        age(parent + "/" + name + "/" + kvplatform::TKVWorkFolder::kOwnerLockName);
    {
        kvplatform::TKVWorkFolder next;
        ASSERT_TRUE(next.Create(parent, "LimnoroNG.Viewer.KDL-"));
        EXPECT_EQ(entries(parent).size(), 2); // the live one and this one
        EXPECT_TRUE(QFileInfo::exists(live.FilePath("AL00C801.DEV")));
    }
    EXPECT_EQ(entries(parent), QStringList({QFileInfo(live.Path()).fileName()}));
    const QString zip = dir.path() + "/w.zip";
    kvplatform::TKVZipWriter z(zip);
    z.AddFolder(live.Path());
    z.Close();
    kvplatform::TKVZipReader r(zip);
    ASSERT_EQ(r.Entries().size(), 1);
    EXPECT_EQ(r.Entries()[0].Name, "AL00C801.DEV");
    live.Remove();
    EXPECT_TRUE(entries(parent).isEmpty());
}
