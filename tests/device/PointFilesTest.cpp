// Files of the measurement point: where they go, and the merge of a read.

#include "device/KVPointFiles.h"
#include "device/KVTarget.h"

#include <QDir>
#include <QFile>
#include <QTemporaryDir>
#include <gtest/gtest.h>
#include <string>

namespace {

constexpr int kRec = 8; // time and two sensor words

// The two kinds of device whose measurement-point files are kept here: the
// probe (type 3, record folder "L/") and the Pellam (type 9, record folder "B/").
struct TVariant {
    const char *name;
    int32_t typeID;
    const char *recFolder;
};
const TVariant kVariants[] = {
    {"probe", 3, "L/L00C8/"},
    {"Pellam", 9, "B/B00C8/"},
};

void device(TKVTarget &t, const TVariant &v) {
    t.MAIN.iTypeID = v.typeID;
    t.MAIN.iSerialID = 200;
    t.READ.iRecSize = kRec - 4;
    t.READ.iRecSizeWithT = kRec;
    t.READ.iRecCount = 7;
    t.READ.iAccCount = 40;
}

// Records at the given times (bit 31 clear), values counting up.
QByteArray records(std::initializer_list<uint32_t> times) {
    QByteArray b;
    uint16_t v = 1;
    for (uint32_t t : times) {
        for (int i = 0; i < 4; ++i)
            b.append(char((t >> (8 * i)) & 0xFF));
        for (int i = 0; i < 2; ++i, ++v) {
            b.append(char(v & 0xFF));
            b.append(char(v >> 8));
        }
    }
    return b;
}

void write(const QString &path, const QByteArray &data) {
    QFile f(path);
    ASSERT_TRUE(f.open(QIODevice::WriteOnly));
    f.write(data);
}

QByteArray read(const QString &path) {
    QFile f(path);
    return f.open(QIODevice::ReadOnly) ? f.readAll() : QByteArray();
}

// Plausible device times (after 1998, before now).
constexpr uint32_t kT0 = 900000000;

} // namespace

TEST(PointFiles, MainFilesInTheRecordFolderActualFilesInTheProjectsNew) {
    for (const TVariant &v : kVariants) {
        SCOPED_TRACE(v.name);
        QTemporaryDir dir;
        const QString project = dir.filePath("Projekt Süd") + "/";
        TKVTarget t;
        device(t, v);
        TKVPointFiles f;
        f.InitMainFiles(t, project, nullptr);
        EXPECT_EQ(f.NewPath, project + "NEW/");
        EXPECT_TRUE(QDir(project + "NEW").exists());
        EXPECT_TRUE(f.MainDTA.Path().startsWith(project + v.recFolder)) << f.MainDTA.Path().toStdString();
        EXPECT_TRUE(f.MainDTA.Path().endsWith(".KDL"));
        EXPECT_TRUE(f.MainLOG.Path().endsWith(".LOG"));
        EXPECT_TRUE(f.RootPathOPT.startsWith(f.RootPathDTA));
        EXPECT_TRUE(f.NameAndExtOPT.startsWith('O'));
        EXPECT_TRUE(f.NameAndExtGRP.startsWith('G'));
        EXPECT_TRUE(QDir(f.RootPathDTA).exists());
        ASSERT_TRUE(f.InitActualFiles(t, project, nullptr));
        EXPECT_TRUE(f.ActualDTA.Path().startsWith(project + "NEW/"));
        EXPECT_TRUE(QFile::exists(f.ActualDEV.Path()));
    }
}

TEST(PointFiles, MergeOfARead) {
    const struct {
        const char *name;
        QByteArray main, actual; // actual empty: an actual file without records
        bool breakMain;          // the main data file cannot be replaced
        bool ok, actualLeft;
        QByteArray expected;
    } cases[] = {
        {"new records appended", records({kT0, kT0 + 60}), records({kT0 + 120, kT0 + 180}), false, true, false,
         records({kT0, kT0 + 60}) + records({kT0 + 120, kT0 + 180})},
        {"first read makes the main file", {}, records({kT0, kT0 + 60}), false, true, false, records({kT0, kT0 + 60})},
        {"no record read counts as merged", records({kT0}), {}, false, true, false, records({kT0})},
        {"input/output error keeps the read for the next merge", {}, records({kT0 + 120}), true, false, true, {}},
    };
    for (const TVariant &v : kVariants)
        for (const auto &c : cases) {
            SCOPED_TRACE(std::string(v.name) + ": " + c.name);
            QTemporaryDir dir;
            const QString project = dir.path() + "/";
            TKVTarget t;
            device(t, v);
            TKVPointFiles f;
            f.InitMainFiles(t, project, nullptr);
            ASSERT_TRUE(f.InitActualFiles(t, project, nullptr));
            if (!c.main.isEmpty())
                write(f.MainDTA.Path(), c.main);
            write(f.ActualDTA.Path(), c.actual);
            if (c.breakMain) {
                ASSERT_TRUE(QDir().mkpath(f.MainDTA.Path())); // a folder where the file belongs
            }
            const TKVMergeResult r = f.InsertFilesAfterRead(t, true, false, nullptr);
            EXPECT_EQ(r.Ok, c.ok) << r.Error.toStdString();
            EXPECT_EQ(QFile::exists(f.ActualDTA.Path()), c.actualLeft);
            if (!c.breakMain) {
                EXPECT_EQ(read(f.MainDTA.Path()), c.expected);
            }
            EXPECT_EQ(r.Records, c.actual.size() / kRec);
            EXPECT_FALSE(QFile::exists(f.ActualDEV.Path())); // taken over as the main device file
            EXPECT_TRUE(QFile::exists(f.MainDEV.Path()));
        }
}
