/*
 * Round-trips zip archives through TKVZipWriter and TKVZipReader and checks how both refuse bad
 * input. The writer's Add calls queue entries and Close does the work: it pulls the contents,
 * reports progress and throws if an entry fails, so OnProgress has to be set before Close. The
 * reader opens the archive in its constructor and then lists, reads or extracts entries. Each test
 * keeps its archives in an IsolatedHome of its own.
 */
#include "platform/KVZip.h"
#include "tests/common/TestEnv.h"

#include <QDir>
#include <QFile>
#include <gtest/gtest.h>

using namespace kvplatform;
using limnoro::test::IsolatedHome;

namespace {

// Returns void because ASSERT_TRUE needs that. A failed open marks the test as failed and leaves
// only this helper; the caller runs on.
void WriteFile(const QString &path, const QByteArray &data) {
    QDir().mkpath(QFileInfo(path).path());
    QFile f(path);
    ASSERT_TRUE(f.open(QIODevice::WriteOnly));
    f.write(data);
}

// A file that cannot be opened gives the same empty array as an empty file, so comparisons should
// expect contents that are not empty.
QByteArray ReadFile(const QString &path) {
    QFile f(path);
    return f.open(QIODevice::ReadOnly) ? f.readAll() : QByteArray();
}

// Whether libzip is mapped into this process.
bool LibZipMapped() { return ReadFile(QStringLiteral("/proc/self/maps")).contains("/libzip.so"); }

// Taken before main: a program linked with libzip has it from its start.
const bool gLibZipMappedAtStart = LibZipMapped();

TEST(Zip, EntriesKeepOrderContentsAndAreDeflated) {
    IsolatedHome home;
    WriteFile(home.path("src/a.txt"), "file a");
    const QByteArray big(300000, 'x');
    const QString archive = home.path("out.zip");

    TKVZipWriter w(archive);
    w.AddData("first.xml", "<x/>");
    w.AddFile("dir/a.txt", home.path("src/a.txt"));
    // The callback captures this counter by reference and runs inside Close, so the counter must
    // outlive that call.
    int64_t produced = 0;
    w.AddStream(
        "stream.bin",
        [&](char *buf, int64_t cap) -> int64_t {
            // Sends what is left, at most cap bytes. With a cap of 65536, four full blocks make
            // 262144, the fifth brings the remaining 37856, and a further call returns 0.
            const int64_t n = std::min<int64_t>(cap, big.size() - produced);
            memcpy(buf, big.constData() + produced, size_t(n));
            produced += n;
            return n;
        },
        big.size());
    std::map<QString, int64_t> last;
    // Each call overwrites the entry's position, so the map ends with the last one reported.
    w.OnProgress = [&](const QString &name, int64_t pos, int64_t) { last[name] = pos; };
    w.Close();

    TKVZipReader r(archive);
    const auto entries = r.Entries();
    ASSERT_EQ(entries.size(), 3);
    EXPECT_EQ(entries[0].Name, "first.xml");
    EXPECT_EQ(entries[1].Name, "dir/a.txt"); // no folder entry of its own
    EXPECT_EQ(entries[2].Name, "stream.bin");
    for (const auto &e : entries)
        EXPECT_TRUE(e.IsDeflated) << e.Name.toStdString();
    // 300000 equal bytes must shrink below 30000, which a stored entry could not do.
    EXPECT_LT(entries[2].CompressedSize, entries[2].Size / 10);
    EXPECT_EQ(r.Read("first.xml"), "<x/>");
    EXPECT_EQ(r.Read("dir/a.txt"), "file a");
    EXPECT_EQ(r.Read("stream.bin"), big);
    // Had no progress been reported, operator[] would insert 0 and this would fail.
    EXPECT_EQ(last["stream.bin"], big.size());
    EXPECT_EQ(last["dir/a.txt"], 6);
    EXPECT_THROW(r.Read("missing"), TKVZipError);
}

TEST(Zip, FolderRoundTripWithProgressAndOverwrite) {
    IsolatedHome home;
    WriteFile(home.path("export/L/L00C8/01/A.DEV"), "dev");
    WriteFile(home.path("export/L/L00C8/01/A.KDL"), QByteArray(5000, '\1'));
    WriteFile(home.path("export/B.LOG"), "log");
    const QString archive = home.path("export.zip");
    {
        TKVZipWriter w(archive);
        w.AddFolder(home.path("export"));
        w.Close();
    }
    QStringList names;
    for (const auto &e : TKVZipReader(archive).Entries())
        names << e.Name;
    // Names are relative to the folder given, without "export" itself, and the comparison also
    // fixes their order.
    EXPECT_EQ(names, (QStringList{"B.LOG", "L/L00C8/01/A.DEV", "L/L00C8/01/A.KDL"}));

    // Longer than the "log" that replaces it, so an overwrite without truncation would leave a
    // visible tail.
    WriteFile(home.path("import/B.LOG"), "old contents");
    TKVZipReader r(archive);
    int calls = 0;
    r.OnProgress = [&](const QString &, int64_t, int64_t) { ++calls; };
    r.ExtractAll(home.path("import"));
    EXPECT_GE(calls, 3);
    EXPECT_EQ(ReadFile(home.path("import/B.LOG")), "log");
    EXPECT_EQ(ReadFile(home.path("import/L/L00C8/01/A.KDL")), QByteArray(5000, '\1'));
}

// Every program carries the archive code, few runs use it: libzip (with the
// crypto library it brings) is loaded by the first archive, not at start.
TEST(Zip, LibraryIsLoadedByTheFirstArchiveNotAtStart) {
    // Reads the saved flag because an earlier test in the same process may have loaded libzip by
    // now.
    EXPECT_FALSE(gLibZipMappedAtStart);
    IsolatedHome home;
    TKVZipWriter w(home.path("first.zip"));
    w.AddData("a.txt", "a");
    w.Close();
    EXPECT_TRUE(LibZipMapped());
    EXPECT_EQ(TKVZipReader(home.path("first.zip")).Read("a.txt"), "a");
}

TEST(Zip, EmptyArchiveIsValid) {
    IsolatedHome home;
    TKVZipWriter w(home.path("empty.zip"));
    w.Close();
    // By default libzip leaves no file for an archive without entries, so opening it here is as
    // much a check as the empty list.
    EXPECT_TRUE(TKVZipReader(home.path("empty.zip")).Entries().isEmpty());
}

TEST(Zip, FailuresThrowAndLeaveTheOldArchive) {
    IsolatedHome home;
    const QString archive = home.path("keep.zip");
    {
        TKVZipWriter w(archive);
        w.AddData("old.txt", "old");
        w.Close();
    }
    const QByteArray before = ReadFile(archive);
    {
        TKVZipWriter w(archive);
        // A good entry comes first, so the failure strikes after valid data was queued.
        w.AddData("new.txt", "new");
        w.AddStream("broken", [](char *, int64_t) -> int64_t { return -1; });
        EXPECT_THROW(w.Close(), TKVZipError);
    }
    {
        TKVZipWriter w(archive);
        // A missing source is accepted here and reported by Close.
        w.AddFile("gone", home.path("does-not-exist"));
        EXPECT_THROW(w.Close(), TKVZipError);
    }
    EXPECT_EQ(ReadFile(archive), before);
    {
        TKVZipWriter w(home.path("no/such/folder/x.zip"));
        w.AddData("a", "a");
        EXPECT_THROW(w.Close(), TKVZipError);
    }
    WriteFile(home.path("not.zip"), "this is not an archive");
    EXPECT_THROW(TKVZipReader(home.path("not.zip")), TKVZipError);
    EXPECT_THROW(TKVZipReader(home.path("missing.zip")), TKVZipError);
}

TEST(Zip, EntriesLeavingTheFolderAreRefusedBeforeAnythingIsWritten) {
    const struct {
        const char *name;
        const char *safe;
    } cases[] = {
        {"a/b.txt", "a/b.txt"}, {"a\\b.txt", "a/b.txt"}, {"./a//b", "a/b"},
        {"../evil", ""},        {"a/../../evil", ""},    {"/etc/passwd", ""},
        {"C:/x", ""},           {"..\\evil", ""},        {"", ""},
    };
    for (const auto &c : cases)
        EXPECT_EQ(SafeEntryPath(c.name), QString(c.safe)) << c.name;

    IsolatedHome home;
    const QString archive = home.path("evil.zip");
    {
        TKVZipWriter w(archive);
        w.AddData("good.txt", "good");
        // The writer takes such a name as it is; the refusal comes from ExtractAll.
        w.AddData("../evil.txt", "evil");
        w.Close();
    }
    TKVZipReader r(archive);
    EXPECT_THROW(r.ExtractAll(home.path("target")), TKVZipError);
    // Seen from "target", "../evil.txt" would land here, beside the folder.
    EXPECT_FALSE(QFile::exists(home.path("evil.txt")));
    // The good entry precedes the bad one, so its absence shows that the names were checked before
    // the first write.
    EXPECT_FALSE(QFile::exists(home.path("target/good.txt")));
}

} // namespace
