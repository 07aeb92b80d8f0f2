// The import of device files into a project: the fixture recordings of a
// probe and a logger laid side by side as an export leaves them, records
// made up around them, crafted archives, and imports that run at once.

#include "conversion/KVInsNewFiles.h"

#include "base/KVFileTools.h"
#include "base/KVLocalization.h"
#include "platform/KVZip.h"
#include "tests/common/TestEnv.h"
#include "tests/device/WriteFault.h"

#include <QCoreApplication>
#include <QDir>
#include <QDirIterator>
#include <QFile>
#include <QFileInfo>
#include <QProcess>
#include <QSet>
#include <QStorageInfo>

#include <gtest/gtest.h>

#include <functional>
#include <map>
#include <set>
#include <sys/stat.h>
#include <sys/wait.h>
#include <unistd.h>

namespace {

const QString kProbeDev = QStringLiteral("AL123401.DEV");
const QString kLoggerDev = QStringLiteral("AM123005.DEV");
constexpr int32_t kProbeRec = 14;    // record size of the probe fixture
constexpr uint32_t kT0 = 920000000u; // a device time in 2024

QByteArray ReadAll(const QString &path) {
    QFile f(path);
    return f.open(QIODevice::ReadOnly) ? f.readAll() : QByteArray("<missing>");
}

void WriteAll(const QString &path, const QByteArray &data) {
    QDir().mkpath(QFileInfo(path).path());
    QFile f(path);
    ASSERT_TRUE(f.open(QIODevice::WriteOnly | QIODevice::Truncate)) << path.toStdString();
    f.write(data);
}

// Probe records of the fixture's size at the given device times; the
// values follow the time so equal times give equal records.
QByteArray Records(const std::vector<uint32_t> &times) {
    QByteArray out;
    for (uint32_t t : times) {
        char rec[kProbeRec] = {};
        for (int i = 0; i < 4; ++i)
            rec[i] = char((t >> (8 * i)) & 0xFF);
        for (int i = 4; i < kProbeRec; ++i)
            rec[i] = char((t * 7 + uint32_t(i)) & 0x7F);
        out.append(rec, kProbeRec);
    }
    return out;
}

std::vector<uint32_t> Range(uint32_t first, int count, uint32_t step = 60) {
    std::vector<uint32_t> v;
    for (int i = 0; i < count; ++i)
        v.push_back(first + uint32_t(i) * step);
    return v;
}

std::vector<uint32_t> TimesOf(const QByteArray &data, int32_t recSize) {
    std::vector<uint32_t> v;
    for (qsizetype o = 0; o + recSize <= data.size(); o += recSize) {
        uint32_t t = 0;
        for (int i = 0; i < 4; ++i)
            t |= uint32_t(uint8_t(data[o + i])) << (8 * i);
        v.push_back(t);
    }
    return v;
}

// Every file below a folder with its bytes, by relative path.
std::map<QString, QByteArray> Tree(const QString &folder) {
    std::map<QString, QByteArray> files;
    QDirIterator it(folder, QDir::Files | QDir::Hidden, QDirIterator::Subdirectories);
    while (it.hasNext()) {
        const QString f = it.next();
        files[QDir(folder).relativeFilePath(f)] = ReadAll(f);
    }
    return files;
}

// The files of a recording laid side by side in `to`, as an export does.
void Flatten(const QString &project, const QString &to) {
    QDirIterator it(project, QDir::Files, QDirIterator::Subdirectories);
    QDir().mkpath(to);
    while (it.hasNext()) {
        const QString f = it.next();
        ASSERT_TRUE(QFile::copy(f, to + QFileInfo(f).fileName()));
    }
}

class InsNewFilesTest : public ::testing::Test {
protected:
    void SetUp() override {
        saved = CachedLanguage;
        CachedLanguage = kLangEnglish;
        src = home.path("src/");
        dst = home.path("project/");
        QDir().mkpath(src);
        QDir().mkpath(dst);
        ins.fTarget = &kdl;
        ins.fTargetMDL = &mdl;
        ins.OnActionAgain = [this](TKVAction *, int step, int) { progress.push_back(step); };
        ins.OnActionMessage = [this](TKVAction *, const QString &text) { activity << text; };
    }
    void TearDown() override { CachedLanguage = saved; }

    bool Run(bool validate = true, bool erase = false) {
        ins.fValidate = validate;
        ins.fErase = erase;
        ins.fLOGToDTA = true;
        ins.fRootSrc = src;
        ins.fRootDst = dst;
        return ins.RunToEnd();
    }
    // The probe fixture's device file in the source folder with these data.
    void ProbeSource(const QByteArray &data, const QString &dataName = QStringLiteral("DL123401.KDL")) {
        ASSERT_TRUE(
            QFile::copy(limnoro::test::fixturePath("conversion/recording/L/L1234/AL123401.DEV"), src + kProbeDev));
        WriteAll(src + dataName, data);
    }
    QString ProbeData() const { return dst + "L/L1234/01/DL123401.KDL"; }

    limnoro::test::IsolatedHome home;
    int saved = 0;
    QString src, dst;
    TKVTarget kdl;
    TKVTarget_MDLV2 mdl;
    TKVInsNewFiles ins;
    std::vector<int> progress;
    QStringList activity;
};

// Both fixture recordings, exported side by side, arrive in an empty
// project. Device files arrive byte for byte. The records pass the
// cleaning and the log marks, as both owners of the import set it: the
// probe's log holds one item twice (one goes) and a time its data have no
// marker for (one is inserted); the logger's data hold a record dated
// before 1998-11 and one in 2040 (both go). What the project then holds
// goes through a second export and import byte for byte, and a second
// import into the same project changes nothing and ends with OK.
TEST_F(InsNewFilesTest, ExportedRecordingsArriveWholeAndASecondImportChangesNothing) {
    const QString probeRoot = limnoro::test::fixturePath("conversion/recording");
    const QString loggerRoot = limnoro::test::fixturePath("mdl/project");
    Flatten(probeRoot, src);
    Flatten(loggerRoot, src);
    ASSERT_TRUE(Run());
    EXPECT_EQ(progress.size(), 2u);
    EXPECT_TRUE(activity.isEmpty()) << activity.join("\n").toStdString();

    const auto probe = Tree(probeRoot);
    const auto logger = Tree(loggerRoot);
    auto after = Tree(dst);
    EXPECT_EQ(after.size(), probe.size() + logger.size()); // no stray file, no import_error.log
    EXPECT_EQ(after["L/L1234/AL123401.DEV"], probe.at("L/L1234/AL123401.DEV"));
    EXPECT_EQ(after["M/M123/AM123005.DEV"], logger.at("M/M123/AM123005.DEV"));
    const QByteArray log = probe.at("L/L1234/01/LL123401.LOG");
    ASSERT_EQ(log.mid(0, 32), log.mid(32, 32));
    EXPECT_EQ(after["L/L1234/01/LL123401.LOG"], log.left(32));
    QByteArray marker(kProbeRec, '\0');
    marker.replace(0, 4, log.left(3) + char(log[3] | char(0x80)));
    QByteArray marked = probe.at("L/L1234/01/DL123401.KDL");
    marked.insert(3 * kProbeRec, marker); // after the data's own marker, before the next record
    EXPECT_EQ(after["L/L1234/01/DL123401.KDL"], marked);
    const QByteArray mdlData = logger.at("M/M123/005/DM123005.MDL");
    EXPECT_EQ(after["M/M123/005/DM123005.MDL"], mdlData.mid(22, mdlData.size() - 2 * 22));
    EXPECT_EQ(after["M/M123/005/LM123005.LOG"], logger.at("M/M123/005/LM123005.LOG"));

    progress.clear();
    ASSERT_TRUE(Run());
    EXPECT_EQ(Tree(dst), after);

    // The second generation: byte for byte.
    const QString again = home.path("again/");
    Flatten(dst, again);
    src = again;
    dst = home.path("project2/");
    ASSERT_TRUE(Run());
    EXPECT_EQ(Tree(dst), after);
}

// The edge cases of the step machine, each from a fresh source and project.
TEST_F(InsNewFilesTest, EdgeCases) {
    // No device file: steps 0, 30, 31 and nothing changed.
    {
        WriteAll(src + "DL123401.KDL", Records(Range(kT0, 3)));
        std::vector<int> steps;
        ins.fRootSrc = src;
        ins.fRootDst = dst;
        ins.Start();
        do
            steps.push_back(ins.Action);
        while (ins.Step());
        EXPECT_EQ(steps, (std::vector<int>{30, 31}));
        EXPECT_TRUE(Tree(dst).empty());
        QFile::remove(src + "DL123401.KDL");
    }
    // Data emptied by the cleaning: the recording does not enter the
    // project, neither its device file nor its folders.
    {
        ProbeSource(Records(Range(100000000u, 4))); // all before 1998-11-01
        ASSERT_TRUE(Run());
        EXPECT_FALSE(QFileInfo::exists(dst + "L"));
        EXPECT_EQ(QDir(dst).entryList(QDir::AllEntries | QDir::NoDotAndDotDot), QStringList{kImportErrorLog});
        EXPECT_EQ(progress, std::vector<int>{1});
    }
}

// Names from other systems in any letter case: found without regard to
// case, stored under the suite's upper-case names.
TEST_F(InsNewFilesTest, NamesInAnyLetterCaseAreFoundAndStoredUpperCase) {
    ASSERT_TRUE(
        QFile::copy(limnoro::test::fixturePath("conversion/recording/L/L1234/AL123401.DEV"), src + "al123401.dev"));
    WriteAll(src + "dl123401.kdl", Records(Range(kT0, 3)));
    WriteAll(src + "Dl123401.00b", Records(Range(kT0 + 180, 2)));
    ASSERT_TRUE(Run());
    EXPECT_TRUE(QFileInfo::exists(dst + "L/L1234/AL123401.DEV"));
    EXPECT_EQ(TimesOf(ReadAll(ProbeData()), kProbeRec), Range(kT0, 5));
}

// An entry that yields more bytes than its header claims is refused and
// nothing of it stays.
TEST_F(InsNewFilesTest, ArchiveEntryLongerThanItClaimsIsRefused) {
    const QString zipPath = home.path("lying.zip");
    const QByteArray data = Records(Range(kT0, 40));
    {
        kvplatform::TKVZipWriter w(zipPath);
        w.AddData("DL123401.KDL", data);
        w.Close();
    }
    QByteArray bytes = ReadAll(zipPath);
    // Uncompressed size: local header offset 22, central directory entry offset 24.
    const auto patch = [&](qsizetype at) {
        const uint32_t claimed = uint32_t(data.size() - kProbeRec);
        for (int i = 0; i < 4; ++i)
            bytes[at + i] = char((claimed >> (8 * i)) & 0xFF);
    };
    ASSERT_TRUE(bytes.startsWith("PK\x03\x04"));
    patch(22);
    const qsizetype cd = bytes.indexOf("PK\x01\x02");
    ASSERT_GT(cd, 0);
    patch(cd + 24);
    WriteAll(zipPath, bytes);
    const QString unpack = home.path("unpack/");
    QDir().mkpath(unpack);
    try {
        const TKVImportUnpackResult r = UnpackImportArchive(zipPath, unpack);
        EXPECT_EQ(r.Extracted, 0);
        EXPECT_EQ(r.SkippedCount, 1);
    } catch (const kvplatform::TKVZipError &) {
        // refused as a whole when the archive's own checks see it first
    }
    EXPECT_TRUE(QDir(unpack).entryList(QDir::AllEntries | QDir::NoDotAndDotDot | QDir::Hidden).isEmpty());
}

// A recording in the project up to time T and a source from T onwards:
// only the records after T are added, each once.
TEST_F(InsNewFilesTest, RecordsAfterTOnlyAreAdded) {
    WriteAll(ProbeData(), Records(Range(kT0, 10)));
    const uint32_t t = kT0 + 9 * 60;
    ProbeSource(Records(Range(t, 6)));
    ASSERT_TRUE(Run());
    EXPECT_EQ(TimesOf(ReadAll(ProbeData()), kProbeRec), Range(kT0, 15));
}

// A logger's device file goes by its second character: its data land in
// the .MDL file, its log is merged, and no mark is written into its data.
TEST_F(InsNewFilesTest, LoggerLogIsMergedWithoutMarks) {
    Flatten(limnoro::test::fixturePath("mdl/project"), src);
    ASSERT_TRUE(Run());
    const QString rec = dst + "M/M123/005/";
    EXPECT_EQ(ReadAll(rec + "LM123005.LOG"), ReadAll(src + "LM123005.LOG"));
    EXPECT_FALSE(QFileInfo::exists(rec + "DM123005.KDL"));
    const QByteArray data = ReadAll(rec + "DM123005.MDL");
    const QString cleaned = home.path("c.MDL");
    WriteAll(cleaned, ReadAll(src + "DM123005.MDL"));
    CleanDataFile(cleaned, 22);
    EXPECT_EQ(data, ReadAll(cleaned)); // nothing inserted
}

// Only data files (.KDL, or three hex digits of a read access) are merged
// as data and .LOG/.TMP as logs; converted outputs and extended logs with
// the same base name stay out of the project's files.
TEST_F(InsNewFilesTest, OnlyDataAndLogFilesAreMerged) {
    ProbeSource(Records(Range(kT0, 4)));
    WriteAll(src + "DL123401.00A", Records(Range(kT0 + 240, 2)));
    for (const char *ext : {"TXT", "HYD", "xlsx", "FDL", "LOG", "LOGX", "TMPX", "0G1", "KDLX"})
        WriteAll(src + "DL123401." + ext, Records(Range(kT0 + 10000, 3)));
    for (const char *ext : {"LOGX", "TMPX", "TXT"})
        WriteAll(src + "LL123401." + ext, QByteArray(64, '\x55'));
    ASSERT_TRUE(Run());
    EXPECT_EQ(TimesOf(ReadAll(ProbeData()), kProbeRec), Range(kT0, 6));
    EXPECT_FALSE(QFileInfo::exists(dst + "L/L1234/01/LL123401.LOG"));
    const auto files = Tree(dst);
    EXPECT_EQ(files.size(), 2u); // device and data file only
}

// Device files that cannot be read, hold records of 4 bytes or less or do
// not carry the suite's name are passed over: no progress event, a line in
// the activity and in import_error.log each, counted; the others go on.
TEST_F(InsNewFilesTest, PassedOverDeviceFilesAreNamedAndCounted) {
    ProbeSource(Records(Range(kT0, 2)));
    WriteAll(src + "AL999901.DEV", QByteArray(300, '\x01'));
    WriteAll(src + "AL999901.KDL", Records(Range(kT0, 2)));
    WriteAll(src + "notes.dev", QByteArray("x"));
    ASSERT_TRUE(Run());
    EXPECT_EQ(progress, std::vector<int>{1});
    EXPECT_EQ(ins.fPassedOver, 2);
    EXPECT_EQ(activity.size(), 2);
    EXPECT_TRUE(activity.join("\n").contains("AL999901.DEV"));
    EXPECT_TRUE(activity.join("\n").contains("notes.dev"));
    const QStringList log = QString::fromLatin1(ReadAll(dst + kImportErrorLog)).split("\r\n", Qt::SkipEmptyParts);
    EXPECT_EQ(log.size(), 2);
    EXPECT_FALSE(QFileInfo::exists(dst + "L/L9999"));
    EXPECT_TRUE(QFileInfo::exists(ProbeData()));
}

// A source that cannot be copied is no "transfer done": it is named,
// counted and not erased, while an erased source's records are verifiably
// in the project.
TEST_F(InsNewFilesTest, FailedCopyIsCountedAndSourceErasedOnlyAfterVerifiedMerge) {
    ProbeSource(Records(Range(kT0, 3)));
    WriteAll(src + "DL123401.001", Records(Range(kT0 + 180, 3)));
    ins.fValidate = true;
    ins.fErase = true;
    ins.fLOGToDTA = true;
    ins.fRootSrc = src;
    ins.fRootDst = dst;
    bool ok = false;
    ins.OnActionOK = [&](TKVAction *, int, int) { ok = true; };
    ins.Start();
    while (ins.Action != 11 && ins.Step()) {}
    ASSERT_EQ(ins.Action, 11);
    // The first data file found goes before it is copied.
    const QString first = ins.fPathActive;
    ASSERT_TRUE(QFile::remove(first));
    while (ins.Step()) {}
    EXPECT_TRUE(ok);
    EXPECT_EQ(ins.fFailedFiles, 1);
    EXPECT_TRUE(activity.join("\n").contains(QFileInfo(first).fileName()));
    // The other file was merged, verified and erased; so was the device file.
    EXPECT_EQ(TimesOf(ReadAll(ProbeData()), kProbeRec).size(), 3u);
    EXPECT_TRUE(QDir(src).entryList(QDir::Files).isEmpty()) << QDir(src).entryList().join(",").toStdString();
    // No staging file remains in the record folder.
    EXPECT_EQ(QDir(dst + "L/L1234/01").entryList(QDir::Files), QStringList{"DL123401.KDL"});
}

// A destination that cannot be written ends the import at that step with
// one line in import_error.log and the four-paragraph message.
TEST_F(InsNewFilesTest, UnwritableDestinationEndsAtItsStep) {
    struct Case {
        const char *what;
        bool readOnly; // a read-only record folder (only where access rights hold)
        int step;
    };
    for (const Case &c :
         {Case{"file in place of the record folder", false, 10}, Case{"read-only record folder", true, 11}}) {
        SCOPED_TRACE(c.what);
        if (c.readOnly && ::geteuid() == 0)
            continue; // root writes anyway
        QDir(src).removeRecursively();
        QDir(dst).removeRecursively();
        QDir().mkpath(src);
        QDir().mkpath(dst + "L/L1234");
        ProbeSource(Records(Range(kT0, 3)));
        if (c.readOnly) {
            QDir().mkpath(dst + "L/L1234/01");
            ::chmod(QFile::encodeName(dst + "L/L1234/01").constData(), 0555);
        } else {
            WriteAll(dst + "L/L1234/01", "x");
        }
        int failedAt = -1;
        ins.OnActionError = [&](TKVAction *, int step, int) { failedAt = step; };
        EXPECT_FALSE(Run());
        EXPECT_EQ(failedAt, c.step);
        const QStringList log = QString::fromLatin1(ReadAll(dst + kImportErrorLog)).split("\r\n", Qt::SkipEmptyParts);
        ASSERT_EQ(log.size(), 1);
        EXPECT_TRUE(log[0].contains(QStringLiteral("Action %1: ").arg(c.step)));
        EXPECT_TRUE(log[0].contains("aktiv=\"")) << log[0].toStdString();
        EXPECT_TRUE(log[0].contains("dst=\"" + dst + "\""));
        const QStringList paragraphs = ins.fLastError.split("\r\n\r\n");
        ASSERT_EQ(paragraphs.size(), 4) << ins.fLastError.toStdString();
        EXPECT_EQ(paragraphs[0], QStringLiteral("Error importing the measurement data (step %1).").arg(c.step));
        EXPECT_TRUE(paragraphs[2].startsWith("Affected file/path: "));
        EXPECT_EQ(paragraphs[3], "For details see import_error.log in the project folder.");
        if (c.readOnly)
            ::chmod(QFile::encodeName(dst + "L/L1234/01").constData(), 0755);
    }
}

// A child run of the import, started by the concurrency test below.
TEST(InsNewFilesChild, Run) {
    const QString source = qEnvironmentVariable("LIMNORO_INS_CHILD_SRC");
    if (source.isEmpty())
        GTEST_SKIP() << "started by ConcurrentImportsLoseNoRecord only";
    TKVTarget kdl;
    TKVInsNewFiles ins;
    ins.fTarget = &kdl;
    ins.fValidate = true;
    ins.fLOGToDTA = true;
    ins.fRootSrc = source;
    ins.fRootDst = qEnvironmentVariable("LIMNORO_INS_CHILD_DST");
    EXPECT_TRUE(ins.RunToEnd()) << ins.fLastError.toStdString();
}

// Imports of overlapping data into one recording at once, in other
// processes and interleaved in this one: every record arrives, once.
TEST_F(InsNewFilesTest, ConcurrentImportsLoseNoRecord) {
    constexpr int kChildren = 3;
    constexpr int kPerSource = 4000;
    std::set<uint32_t> all;
    QList<QProcess *> children;
    for (int k = 0; k < kChildren + 2; ++k) {
        const QString folder = home.path(QStringLiteral("src%1/").arg(k));
        QDir().mkpath(folder);
        ASSERT_TRUE(
            QFile::copy(limnoro::test::fixturePath("conversion/recording/L/L1234/AL123401.DEV"), folder + kProbeDev));
        // Overlapping ranges with their own interleaved seconds.
        const auto times = Range(kT0 + uint32_t(k) * 30 * 60 + uint32_t(k), kPerSource, 60);
        all.insert(times.begin(), times.end());
        WriteAll(folder + "DL123401.KDL", Records(times));
    }
    for (int k = 0; k < kChildren; ++k) {
        auto *p = new QProcess;
        QProcessEnvironment env = QProcessEnvironment::systemEnvironment();
        env.insert("LIMNORO_INS_CHILD_SRC", home.path(QStringLiteral("src%1/").arg(k)));
        env.insert("LIMNORO_INS_CHILD_DST", dst);
        p->setProcessEnvironment(env);
        p->start(QCoreApplication::applicationFilePath(), {"--gtest_filter=InsNewFilesChild.Run"});
        children << p;
    }
    TKVTarget kdl2;
    TKVInsNewFiles a, b;
    a.fTarget = &kdl;
    b.fTarget = &kdl2;
    for (TKVInsNewFiles *x : {&a, &b}) {
        x->fValidate = true;
        x->fLOGToDTA = true;
        x->fRootDst = dst;
    }
    a.fRootSrc = home.path("src3/");
    b.fRootSrc = home.path("src4/");
    a.Start();
    b.Start();
    while (a.Step() | b.Step()) {}
    for (QProcess *p : children) {
        ASSERT_TRUE(p->waitForFinished(120000));
        EXPECT_EQ(p->exitCode(), 0) << p->readAllStandardOutput().toStdString();
        delete p;
    }
    const auto times = TimesOf(ReadAll(ProbeData()), kProbeRec);
    EXPECT_EQ(times.size(), all.size());
    EXPECT_EQ(std::set<uint32_t>(times.begin(), times.end()), all);
    EXPECT_TRUE(std::is_sorted(times.begin(), times.end()));
}

// Crafted archives: nothing lands outside the fresh folder, only the
// top-level files the import takes are extracted, the rest is listed; the
// import then merges nothing wrong.
TEST_F(InsNewFilesTest, CraftedArchivesPutNothingOutsideAndMergeNothingWrong) {
    const QString zipPath = home.path("crafted.zip");
    const QString unpack = home.path("unpack");
    const QByteArray dev = ReadAll(limnoro::test::fixturePath("conversion/recording/L/L1234/AL123401.DEV"));
    {
        kvplatform::TKVZipWriter w(zipPath);
        w.AddData(kProbeDev, dev);
        w.AddData("DL123401.KDL", Records(Range(kT0, 5)));
        w.AddData("DL123401.TXT", Records(Range(kT0 + 99999, 5))); // a converted text beside its data
        w.AddData("../DL123401.001", Records(Range(kT0 + 5000, 2)));
        w.AddData("/tmp/DL123401.002", Records(Range(kT0 + 6000, 2)));
        w.AddData("sub/DL123401.003", Records(Range(kT0 + 7000, 2)));
        w.AddData("..\\DL123401.004", Records(Range(kT0 + 8000, 2)));
        w.AddData("DL123401.005", QByteArray(4096, '\x11')); // oversized for the bound below
        w.AddData("evil.sh", "#!/bin/sh\n");
        w.AddData("AL123401.DEV.lnk", dev);
        for (int i = 0; i < 10000; ++i)
            w.AddData(QStringLiteral("x%1.bin").arg(i), QByteArray(1, 'x'));
        w.Close();
    }
    QDir().mkpath(unpack);
    const auto before = Tree(home.root());
    const TKVImportUnpackResult r = UnpackImportArchive(zipPath, unpack, 1024);
    EXPECT_EQ(r.Extracted, 2);
    EXPECT_EQ(r.SkippedCount, 10000 + 8);
    EXPECT_EQ(r.Skipped.size(), kMaxSkippedNamesListed);
    EXPECT_EQ(QDir(unpack).entryList(QDir::AllEntries | QDir::NoDotAndDotDot | QDir::Hidden),
              (QStringList{kProbeDev, "DL123401.KDL"}));
    // Nothing else appeared anywhere below the test's root.
    auto after = Tree(home.root());
    after.erase(QDir(home.root()).relativeFilePath(unpack + "/" + kProbeDev));
    after.erase(QDir(home.root()).relativeFilePath(unpack + "/DL123401.KDL"));
    EXPECT_EQ(after.size(), before.size());
    EXPECT_FALSE(QFileInfo::exists("/tmp/DL123401.002"));

    ins.fRootSrc = unpack;
    src = unpack;
    ASSERT_TRUE(Run());
    EXPECT_EQ(TimesOf(ReadAll(ProbeData()), kProbeRec), Range(kT0, 5));

    // An entry larger than the bound, or an archive that is no archive, is refused.
    const QString other = home.path("unpack2");
    QDir().mkpath(other);
    const TKVImportUnpackResult big = UnpackImportArchive(zipPath, other, 100);
    EXPECT_EQ(big.Extracted, 1); // the data file; the device file is larger
    WriteAll(home.path("no.zip"), "PK not really");
    EXPECT_THROW(UnpackImportArchive(home.path("no.zip"), other), kvplatform::TKVZipError);
}

} // namespace

namespace {

// An archive of the entries given (name, data), written as the export
// writes one; names given twice are put in by renaming a stand-in entry of
// the same length in the archive's bytes, as another program may write them.
QString MakeArchive(const QString &path, const std::vector<std::pair<QString, QByteArray>> &entries) {
    std::vector<std::pair<QString, QString>> renames;
    {
        kvplatform::TKVZipWriter w(path);
        QSet<QString> names;
        for (const auto &[name, data] : entries) {
            QString stored = name;
            if (names.contains(name)) {
                stored = QStringLiteral("X") + name.mid(1);
                renames.emplace_back(stored, name);
            }
            names.insert(name);
            w.AddData(stored, data);
        }
        w.Close();
    }
    if (!renames.empty()) {
        QByteArray bytes = ReadAll(path);
        for (const auto &[from, to] : renames)
            bytes.replace(from.toLatin1(), to.toLatin1());
        WriteAll(path, bytes);
    }
    return path;
}

} // namespace

// Entries of one name, entries larger than a file of their kind can be, and
// an archive whose data would leave its disk without the reserve: the first
// two are refused one by one with a reason (a name twice with the same
// contents is taken once), the last as a whole before anything is written.
TEST_F(InsNewFilesTest, ArchiveEntriesAreBoundedAndDuplicatesDecidedEach) {
    const QByteArray dev = ReadAll(limnoro::test::fixturePath("conversion/recording/L/L1234/AL123401.DEV"));
    const QByteArray data = Records(Range(kT0, 20));
    const QByteArray other = Records(Range(kT0 + 7, 20));
    struct Case {
        const char *what;
        std::vector<std::pair<QString, QByteArray>> entries;
        QStringList extracted;
        QString skipped; // the reason given, in part
    };
    const std::vector<Case> cases = {
        {"one name twice, the same contents",
         {{kProbeDev, dev}, {"DL123401.KDL", data}, {"DL123401.KDL", data}},
         {kProbeDev, "DL123401.KDL"},
         "duplicate with the same contents"},
        {"one name twice, other contents",
         {{kProbeDev, dev}, {"DL123401.KDL", data}, {"DL123401.KDL", other}},
         {kProbeDev},
         "duplicate name with different contents"},
        {"a device file larger than one can be",
         {{kProbeDev, QByteArray(int(kMaxImportDevBytes) + 1, '\x01')}, {"DL123401.KDL", data}},
         {"DL123401.KDL"},
         "too large"},
    };
    for (const Case &c : cases) {
        SCOPED_TRACE(c.what);
        const QString zip = MakeArchive(home.path("dup.zip"), c.entries);
        const QString unpack = home.path("unpack/");
        QDir(unpack).removeRecursively();
        QDir().mkpath(unpack);
        TKVImportUnpackResult r;
        ASSERT_NO_THROW(r = UnpackImportArchive(zip, unpack));
        QStringList got = QDir(unpack).entryList(QDir::Files | QDir::Hidden, QDir::Name);
        QStringList want = c.extracted;
        want.sort();
        EXPECT_EQ(got, want);
        EXPECT_EQ(r.Extracted, want.size());
        ASSERT_FALSE(r.Skipped.isEmpty());
        for (const QString &s : r.Skipped)
            EXPECT_TRUE(s.contains(c.skipped)) << s.toStdString();
        if (got.contains("DL123401.KDL")) {
            EXPECT_EQ(ReadAll(unpack + "DL123401.KDL"), data);
        }
    }
    // Room for the data but not for the reserve beside them.
    const QString zip = MakeArchive(home.path("room.zip"), {{kProbeDev, dev}, {"DL123401.KDL", data}});
    const QString unpack = home.path("room/");
    QDir().mkpath(unpack);
    // A reserve beyond what is free now, with a margin: other programs
    // may free space on this disk meanwhile.
    const int64_t reserve = QStorageInfo(unpack).bytesAvailable() + (int64_t(1) << 30);
    try {
        UnpackImportArchive(zip, unpack, kMaxImportEntryBytes, {}, reserve);
        ADD_FAILURE() << "an unpacking past the reserve was not refused";
    } catch (const kvplatform::TKVZipError &e) {
        EXPECT_TRUE(e.Message.contains("not enough free space")) << e.Message.toStdString();
        EXPECT_TRUE(e.Message.contains("must stay free")) << e.Message.toStdString();
    }
    EXPECT_TRUE(QDir(unpack).isEmpty());
    // A share of the disk, between the floor and the cap: a 252 GB disk
    // with 9 GB free once refused every import.
    EXPECT_EQ(ImportFreeReserve(0), kImportFreeReserveBytes);
    EXPECT_EQ(ImportFreeReserve(int64_t(20) << 30), int64_t(1) << 30);
    EXPECT_EQ(ImportFreeReserve(int64_t(252) << 30), kImportFreeReserveCapBytes);
    EXPECT_EQ(ImportFreeReserve(int64_t(1) << 40), kImportFreeReserveCapBytes);
}

// Data files whose records are all invalid (zeros, as a broken copy leaves
// them) bring nothing: each is named as refused with the number of records
// dropped, and nothing counts as merged, so no owner can call it a success.
TEST_F(InsNewFilesTest, DataFilesWithoutAValidRecordAreRefusedNotMerged) {
    ProbeSource(QByteArray(kProbeRec * 500, '\0'));
    WriteAll(src + "DL123401.001", QByteArray(kProbeRec * 300, '\0'));
    WriteAll(src + "DL123401.002", QByteArray()); // empty: nothing to refuse
    ASSERT_TRUE(Run());
    EXPECT_EQ(ins.fMergedFiles, 0);
    EXPECT_EQ(ins.fEmptyFiles, 2);
    EXPECT_EQ(ins.fRefused,
              QStringList({"DL123401.001 (no valid record, 300 refused)", "DL123401.KDL (no valid record, 500 refused)",
                           "AL123401.DEV (no valid measurement data)"}));
    EXPECT_FALSE(QFileInfo::exists(ProbeData()));
    EXPECT_TRUE(ReadAll(dst + kImportErrorLog).contains("DL123401.KDL (no valid record, 500 refused)"));
    // One good file beside them is merged and counted.
    WriteAll(src + "DL123401.003", Records(Range(kT0, 10)));
    ASSERT_TRUE(Run());
    EXPECT_EQ(ins.fMergedFiles, 1);
    EXPECT_EQ(ins.fEmptyFiles, 2);
    EXPECT_EQ(ReadAll(ProbeData()), Records(Range(kT0, 10)));
}

// An import killed at any write into the project loses nothing the project
// held and leaves no half-written file: every record file there is whole
// records in time order holding all it held before. The next import then
// completes the project and removes what the killed one left.
TEST_F(InsNewFilesTest, AKillAtAnyWriteLosesNothingAndTheNextImportCompletes) {
    Flatten(limnoro::test::fixturePath("conversion/recording"), src);
    ASSERT_TRUE(Run());
    const auto before = Tree(dst);
    const QByteArray kdl = before.at("L/L1234/01/DL123401.KDL");
    const std::vector<uint32_t> last = TimesOf(kdl.right(kProbeRec), kProbeRec);
    ASSERT_EQ(last.size(), 1u);
    WriteAll(src + "DL123401.001", Records(Range((last[0] & 0x7FFFFFFFu) + 60, 400)));
    // The finished import, and the bytes it writes into the project.
    limnoro::test::IsolatedHome other;
    const QString done = other.path("project/");
    {
        QDirIterator it(dst, QDir::Files, QDirIterator::Subdirectories);
        while (it.hasNext()) {
            const QString f = it.next();
            WriteAll(done + QDir(dst).relativeFilePath(f), ReadAll(f));
        }
    }
    int64_t total = 0;
    {
        const QString saved = dst;
        dst = done;
        faulttest::WriteFault count(done, INT64_MAX, faulttest::TFault::DiskFull);
        ASSERT_TRUE(Run());
        total = count.Bytes();
        dst = saved;
    }
    const auto after = Tree(done);
    ASSERT_GT(total, 0);
    const auto wholeAndOrdered = [](const QByteArray &data, int32_t size) {
        if (data.size() % size != 0)
            return false;
        const std::vector<uint32_t> t = TimesOf(data, size);
        for (size_t i = 1; i < t.size(); ++i)
            if ((t[i] & 0x7FFFFFFFu) < (t[i - 1] & 0x7FFFFFFFu))
                return false;
        return true;
    };
    constexpr int kPoints = 16;
    for (int k = 0; k < kPoints; ++k) {
        const int64_t at = total * k / kPoints;
        SCOPED_TRACE(at);
        const QString project = home.path(QStringLiteral("kill%1/").arg(k));
        for (const auto &[name, bytes] : before)
            WriteAll(project + name, bytes);
        const QString saved = dst;
        dst = project;
        const int status = faulttest::InChild([&] {
            faulttest::WriteFault kill(project, at, faulttest::TFault::Kill);
            Run();
            return 0;
        });
        ASSERT_TRUE(WIFSIGNALED(status)) << status;
        for (const auto &[name, bytes] : Tree(project)) {
            if (IsReplaceTempName(QFileInfo(name).fileName(), TKVReplaceKind::Record))
                continue;
            ASSERT_TRUE(before.count(name) || after.count(name)) << name.toStdString();
            if (name.endsWith(".KDL") || name.endsWith(".LOG")) {
                const int32_t size = name.endsWith(".KDL") ? kProbeRec : 32;
                EXPECT_TRUE(wholeAndOrdered(bytes, size)) << name.toStdString();
                // Everything held before is still there.
                const QByteArray old = before.count(name) ? before.at(name) : QByteArray();
                for (qsizetype o = 0; o + size <= old.size(); o += size)
                    EXPECT_TRUE(bytes.contains(old.mid(o, size))) << name.toStdString() << " lost a record";
            } else if (before.count(name)) {
                EXPECT_TRUE(bytes == before.at(name) || bytes == after.at(name)) << name.toStdString();
            }
        }
        ASSERT_TRUE(Run()) << "the next import";
        EXPECT_EQ(Tree(project), after);
        dst = saved;
        if (HasFailure())
            break;
    }
}

// A recording enters the project only when its records passed: a device
// file whose data all failed, were refused or are missing leaves the
// project as it was (no device file, no folder), and is named; a recording
// already there is left alone by such an import.
TEST_F(InsNewFilesTest, ARecordingEntersTheProjectOnlyWhenItsDataPassed) {
    struct Case {
        const char *what;
        std::function<void()> make;
    };
    const std::vector<Case> cases = {
        {"records of zeros", [&] { ProbeSource(QByteArray(kProbeRec * 50, '\0')); }},
        {"records all dated in the future", [&] { ProbeSource(Records(Range(0x7FFF0000u, 5))); }},
        {"no data file at all",
         [&] {
             ASSERT_TRUE(
                 QFile::copy(limnoro::test::fixturePath("conversion/recording/L/L1234/AL123401.DEV"), src + kProbeDev));
         }},
        {"an empty data file", [&] { ProbeSource(QByteArray()); }},
    };
    for (const Case &c : cases) {
        SCOPED_TRACE(c.what);
        QDir(src).removeRecursively();
        QDir(dst).removeRecursively();
        QDir().mkpath(src);
        QDir().mkpath(dst);
        c.make();
        ASSERT_TRUE(Run());
        EXPECT_EQ(ins.fMergedFiles, 0);
        EXPECT_TRUE(ins.fRefused.contains("AL123401.DEV (no valid measurement data)"))
            << ins.fRefused.join("|").toStdString();
        EXPECT_EQ(QDir(dst).entryList(QDir::AllEntries | QDir::NoDotAndDotDot | QDir::Hidden),
                  QStringList{kImportErrorLog});
        EXPECT_TRUE(ins.fRecordings.isEmpty());
    }
    // A recording in the project: an import without valid data changes
    // none of its files and takes none of its folders.
    QDir(src).removeRecursively();
    QDir().mkpath(src);
    Flatten(limnoro::test::fixturePath("conversion/recording"), src);
    ASSERT_TRUE(Run());
    auto before = Tree(dst);
    before.erase(kImportErrorLog);
    WriteAll(src + "DL123401.KDL", QByteArray(kProbeRec * 20, '\0'));
    QFile::remove(src + "LL123401.LOG");
    ASSERT_TRUE(Run());
    auto after = Tree(dst);
    after.erase(kImportErrorLog);
    EXPECT_EQ(after, before);
}

// A folder import is bounded as an archive's is: a data file claiming more
// than a data file may hold is refused at once (a sparse one of 5 GiB takes
// a few kilobytes on disk and was copied dense, gigabytes, under the
// folder's lock); a smaller sparse one is copied as what it holds, and a
// copy that would eat the disk's reserve is refused. Nothing of a refused
// file stays behind, and the recording does not enter.
TEST_F(InsNewFilesTest, FolderImportsAreBoundedAndSparseFilesCostWhatTheyHold) {
    const auto sparse = [&](const QString &path, int64_t size, const QByteArray &head, const QByteArray &tail) {
        WriteAll(path, head);
        ASSERT_EQ(::truncate(QFile::encodeName(path).constData(), off_t(size)), 0);
        QFile f(path);
        ASSERT_TRUE(f.open(QIODevice::ReadWrite));
        ASSERT_TRUE(f.seek(size - tail.size()));
        ASSERT_EQ(f.write(tail), tail.size());
    };
    const auto recordFolder = [&] { return QDir(dst + "L/L1234/01").entryList(QDir::Files | QDir::Hidden); };

    // Larger than a data file may be: refused, no staging left, no recording.
    const int64_t huge = kMaxImportEntryBytes + (int64_t(1) << 30);
    ProbeSource(QByteArray());
    sparse(src + "DL123401.KDL", huge - huge % kProbeRec, Records(Range(kT0, 10)), Records(Range(kT0 + 6000, 10)));
    ASSERT_TRUE(Run());
    EXPECT_TRUE(ins.fRefused.join("|").contains(QString("DL123401.KDL (too large: %1 bytes, at most %2)")
                                                    .arg(huge - huge % kProbeRec)
                                                    .arg(kMaxImportEntryBytes)))
        << ins.fRefused.join("|").toStdString();
    EXPECT_FALSE(QFileInfo::exists(dst + "L"));

    // Sparse and within the bound: only what it holds is read and written
    // (the project's disk takes no more than a mebibyte here), and its
    // records arrive.
    const int64_t size = (int64_t(64) << 20) / kProbeRec * kProbeRec;
    sparse(src + "DL123401.KDL", size, Records(Range(kT0, 10)), Records(Range(kT0 + 6000, 10)));
    {
        const faulttest::WriteFault disk(dst, int64_t(1) << 20, faulttest::TFault::DiskFull);
        ASSERT_TRUE(Run()) << ins.fLastError.toStdString();
    }
    std::vector<uint32_t> want = Range(kT0, 10);
    for (uint32_t t : Range(kT0 + 6000, 10))
        want.push_back(t);
    EXPECT_EQ(TimesOf(ReadAll(ProbeData()), kProbeRec), want);
    EXPECT_EQ(recordFolder(), QStringList{"DL123401.KDL"});

    // A copy that would leave the disk less than its reserve is refused.
    QDir(dst).removeRecursively();
    QDir().mkpath(dst);
    WriteAll(src + "DL123401.KDL", Records(Range(kT0, 10)));
    // Well above what is free, as other programs may free space meanwhile.
    ins.fFreeReserveBytes = QStorageInfo(dst).bytesAvailable() + (int64_t(4) << 30);
    ASSERT_TRUE(Run());
    EXPECT_TRUE(ins.fRefused.join("|").contains("DL123401.KDL (not enough free space: the file needs 1 MB"))
        << ins.fRefused.join("|").toStdString();
    EXPECT_FALSE(QFileInfo::exists(dst + "L"));
}

// A device file whose record size does not fit its recorded sensors is
// passed over, naming the size, and its data never enter the project; the
// size that fits is taken.
TEST_F(InsNewFilesTest, ARecordSizeThatDoesNotFitTheSensorsIsRefused) {
    const QByteArray dev = ReadAll(limnoro::test::fixturePath("conversion/recording/L/L1234/AL123401.DEV"));
    for (const int recSize : {65535, kProbeRec + 2, kProbeRec - 2, 5, kProbeRec}) {
        SCOPED_TRACE(recSize);
        QDir(src).removeRecursively();
        QDir(dst).removeRecursively();
        QDir().mkpath(dst);
        QByteArray lying = dev;
        lying[10] = char(recSize & 0xFF);
        lying[11] = char(recSize >> 8);
        WriteAll(src + kProbeDev, lying);
        WriteAll(src + "DL123401.KDL", Records(Range(kT0, 10)));
        ASSERT_TRUE(Run());
        if (recSize == kProbeRec) {
            EXPECT_EQ(ReadAll(ProbeData()), Records(Range(kT0, 10)));
            continue;
        }
        ASSERT_EQ(ins.fRefused.size(), 1) << ins.fRefused.join("|").toStdString();
        EXPECT_TRUE(ins.fRefused[0].startsWith(
            QString("AL123401.DEV (Record size %1 does not fit 5 recorded sensors").arg(recSize)))
            << ins.fRefused[0].toStdString();
        EXPECT_FALSE(QFileInfo::exists(dst + "L"));
    }
}

// What the cleaning takes away is told for each recording: how many of how
// many, and why. The logger fixture's data hold a record dated before
// 1998-11 and one in 2040; the probe's log holds one item twice.
TEST_F(InsNewFilesTest, TheCleaningIsToldRecordingByRecording) {
    Flatten(limnoro::test::fixturePath("conversion/recording"), src);
    Flatten(limnoro::test::fixturePath("mdl/project"), src);
    ASSERT_TRUE(Run());
    EXPECT_EQ(ins.CleaningReport(),
              QStringList({"LL123401.LOG: 1 of 2 log entries cleaned away: 1 not after the one before (repeated or out "
                           "of order)",
                           "DM123005.MDL: 2 of 27 records cleaned away: 1 dated before 1998-11-01, 1 dated in the "
                           "future"}));
    ASSERT_EQ(ins.fRecordings.size(), 2);
    EXPECT_EQ(ins.fRecordings[1].DataTaken, 25);
    // Records already in the project are no cleaning: a second import
    // tells the same, since the same records came and went.
    ASSERT_TRUE(Run());
    EXPECT_EQ(ins.CleaningReport().size(), 2);
    // A partial record and records out of order, in German too.
    QDir(src).removeRecursively();
    QDir(dst).removeRecursively();
    QDir().mkpath(src);
    QDir().mkpath(dst);
    ProbeSource(Records({kT0, kT0 + 120, kT0 + 60, kT0 + 120, kT0 + 180}) + QByteArray(3, '\x01'));
    CachedLanguage = kLangGerman;
    ASSERT_TRUE(Run());
    EXPECT_EQ(ins.CleaningReport(),
              QStringList{"DL123401.KDL: 3 von 6 Datensätzen bereinigt: 2 nicht nach dem vorigen (doppelt oder außer "
                          "der Reihe), 1 unvollständig am Ende"});
}
