/*
 * Runs the text conversion engine over a small recording and checks what surrounds the table:
 * steps, period, target name, overwriting, errors and the replacing of an old file. Each test gets
 * its own copy of the recording and an engine with headers switched off, so the output consists of
 * record lines. RunToEnd makes a whole run in one call, while Start with Step or a timer lets a
 * test act between two steps. Endings are collected in one shared list, and comparing the complete
 * list also catches a second ending.
 */
#include "base/KVFileTools.h"
#include "base/KVLocalization.h"
#include "conversion/KVCnvDecl.h"
#include "conversion/KVCnvTxtKDL.h"
#include "conversion/KVCnvUtil.h"
#include "platform/KVFormat.h"
#include "tests/common/TestEnv.h"
#include "tests/conversion/CnvFixture.h"
#include "tests/device/SyncProbe.h"

#include <QDir>
#include <QFile>
#include <QTest>
#include <QTimer>
#include <gtest/gtest.h>

using limnoro::test::IsolatedHome;

namespace {

class CnvFrame : public ::testing::Test {
protected:
    void SetUp() override {
        // CachedLanguage is a global that outlives the test, so its value is kept here and put
        // back in TearDown; otherwise later tests in the same process would run with German texts.
        saved = CachedLanguage;
        CachedLanguage = kLangGerman;
        kvplatform::SetFormatSettings(kvplatform::TFormatSettings::Invariant());
        root = home.path("data/");
        out = home.path("out/");
        QDir().mkpath(out);
        cnvfixture::CopyRecording(root);
        KVOptCnvTxtKDL::SetDefaults(engine.fOptions);
        // With the header, its two text lines, date and time off and the index on, a line begins
        // with its index column, which the period test cuts out with left(4).
        engine.fOptions.Header = false;
        engine.fOptions.HeaderTop.clear();
        engine.fOptions.HeaderBtn.clear();
        engine.fOptions.WithDate = false;
        engine.fOptions.WithTime = false;
        engine.fOptions.WithIndex = true;
        engine.fRootDTA = root;
        engine.fNameDEV = cnvfixture::kDevName;
        engine.fRootTXT = out;
        engine.fNameExt = "TXT";
        engine.SetTarget(&target);
        // The three handlers only append a word, so a test that reuses the engine has to clear the
        // list before the next run.
        engine.OnActionOK = [this](TKVAction *, int, int) { ends << "OK"; };
        engine.OnActionError = [this](TKVAction *, int, int info) { ends << QString("Error %1").arg(info); };
        engine.OnActionCancel = [this](TKVAction *, int, int) { ends << "Cancel"; };
    }
    void TearDown() override { CachedLanguage = saved; }

    QString DataPath() const { return RecPathOfFileName(root, ToKDLFileName(cnvfixture::kDevName)); }
    QString TargetPath() const { return out + "DL123401.TXT"; }
    // The unfinished target of a run, when one is in the output folder.
    bool HasTemp() const {
        // A plain QDir::Files listing leaves out hidden entries, so they are asked for explicitly;
        // otherwise a leftover could go unnoticed.
        for (const QString &name : QDir(out).entryList(QDir::Files | QDir::Hidden | QDir::System))
            if (IsReplaceTempName(name, TKVReplaceKind::Target) && name.startsWith("DL123401.TXT."))
                return true;
        return false;
    }
    // ASSERT_TRUE leaves only this helper when the file cannot be opened, and the calling test
    // goes on. WriteOnly truncates, so nothing of an earlier target remains behind shorter
    // content.
    void WriteTarget(const QByteArray &bytes) {
        QFile f(TargetPath());
        ASSERT_TRUE(f.open(QIODevice::WriteOnly));
        f.write(bytes);
    }
    // Index column of every line written.
    QStringList Lines() const {
        // Latin-1 gives one character per byte, so lengths taken from these lines are byte counts.
        // The split leaves an empty string after the last line end, which is removed so that
        // size() is the number of records written.
        QStringList l = QString::fromLatin1(cnvfixture::ReadAll(TargetPath())).split("\r\n");
        l.removeAll(QString());
        return l;
    }

    // Members are destroyed in reverse order: the engine goes first, while the target it points to
    // and the folder below home still exist.
    IsolatedHome home;
    int saved = 0;
    QString root, out;
    TKVTarget target;
    TKVCnvTxtKDL engine;
    QStringList ends;
};

TEST_F(CnvFrame, StepsRunOnTheTimerAndEndOnce) {
    QTimer timer;
    timer.setSingleShot(true);
    engine.Timer = &timer;
    // The engine only arms the timer; this connection brings each timeout back as kEvTimer and so
    // runs the next step. As the timer is single shot, it stays quiet after the last step unless
    // it is armed again.
    QObject::connect(&timer, &QTimer::timeout, [this] { engine.ExeHandler(kEvTimer); });
    engine.Start();
    EXPECT_EQ(engine.Action, 1); // step 0 ran at once and armed the next
    EXPECT_TRUE(timer.isActive());
    EXPECT_EQ(timer.interval(), kCnvStepMs);
    // qWaitFor processes events while it waits, without which the timer would never fire. The 30
    // seconds are an upper limit, as the wait ends with the first entry in the list.
    EXPECT_TRUE(QTest::qWaitFor([&] { return !ends.isEmpty(); }, 30000));
    EXPECT_EQ(ends, QStringList{"OK"});
    EXPECT_FALSE(timer.isActive());
    EXPECT_EQ(engine.Action, -1);
    EXPECT_EQ(engine.PercentOfFile(), 100);
    EXPECT_EQ(Lines().size(), 5);
    EXPECT_FALSE(HasTemp());
}

// The expectations fit data records every 90 seconds from t0 to t0 + 360 and a marker at t0 + 100.
// The period 90..270 gives three lines because both bounds count, while 91..179 falls between two
// records and gives none. The index numbers the lines written, not the records of the file, so it
// starts at 1 in a later period too.
TEST_F(CnvFrame, PeriodBoundsAreInclusiveAndMarkersAreSkipped) {
    const uint32_t t0 = cnvfixture::FirstTime();
    const struct {
        uint32_t from, to;
        bool all;
        QStringList indexes; // first column of the lines
        // The effective period: a start before the first record is raised to it and an end after
        // the last is lowered to it. A bound that needs no such change stays as asked, even when
        // nothing matches, as with the end t0 - 1.
        int32_t fromIs, toIs;
    } cases[] = {
        {0, uint32_t(kCnvAllTo), true, {"1   ", "2   ", "3   ", "4   ", "5   "}, int32_t(t0), int32_t(t0 + 360)},
        {t0 + 90, t0 + 270, false, {"1   ", "2   ", "3   "}, int32_t(t0 + 90), int32_t(t0 + 270)},
        {t0 + 91, t0 + 179, false, {}, int32_t(t0 + 91), int32_t(t0 + 179)},   // nothing in it
        {t0 + 100, t0 + 100, false, {}, int32_t(t0 + 100), int32_t(t0 + 100)}, // only the marker
        {0, t0 - 1, false, {}, int32_t(t0), int32_t(t0 - 1)},
    };
    for (const auto &c : cases) {
        engine.fFrom = int32_t(c.from);
        engine.fTo = int32_t(c.to);
        engine.fAll = c.all;
        // From the second case on, the target of the case before is in the way, so overwriting
        // must be allowed.
        engine.fOptions.Overwrite = true;
        ASSERT_EQ(engine.RunToEnd(), kCnvOK);
        QStringList first;
        for (const QString &l : Lines())
            first << l.left(4);
        EXPECT_EQ(first, c.indexes) << c.from << ".." << c.to;
        // The record count covers the whole file with its marker and does not depend on the
        // period.
        EXPECT_EQ(engine.fNumOfRec, 6);
        EXPECT_EQ(engine.fFromIs, c.fromIs);
        EXPECT_EQ(engine.fToIs, c.toIs);
    }
}

TEST_F(CnvFrame, OneRecordKeepsTheRequestedPeriod) {
    QFile f(DataPath());
    // Cutting the file to 14 bytes leaves one record. First and last time are then equal, and the
    // requested bounds 0 and kCnvAllTo are not narrowed to them.
    ASSERT_TRUE(f.resize(14));
    engine.fAll = true;
    ASSERT_EQ(engine.RunToEnd(), kCnvOK);
    EXPECT_EQ(engine.fFirst, int32_t(cnvfixture::FirstTime()));
    EXPECT_EQ(engine.fLast, engine.fFirst);
    EXPECT_EQ(engine.fFromIs, 0);
    EXPECT_EQ(engine.fToIs, kCnvAllTo);
    EXPECT_EQ(Lines().size(), 1);
}

TEST_F(CnvFrame, EveryErrorEndsWithItsCodeAndWritesNothing) {
    // Checks one failure from all sides: the returned code, a single error callback with the same
    // code, neither target nor temporary file in the output folder, and a text for the status.
    auto expectError = [&](int32_t code, const char *what) {
        ends.clear();
        EXPECT_EQ(engine.RunToEnd(), code) << what;
        EXPECT_EQ(ends, QStringList{QString("Error %1").arg(code)}) << what;
        EXPECT_FALSE(QFile::exists(TargetPath())) << what;
        EXPECT_FALSE(HasTemp()) << what;
        EXPECT_FALSE(KVCnvDecl::CnvErrorToStr(engine.fStatus).isEmpty());
    };
    // The data file is moved aside instead of deleted because the cases further down need it
    // again.
    QFile::rename(DataPath(), DataPath() + ".away");
    expectError(kCnvErrNoDataFile, "no data file");
    QDir().mkpath(DataPath()); // a folder where the data file should be
    expectError(kCnvErrScanFailed, "unreadable data file");
    QDir().rmdir(DataPath());
    // Opening for writing creates the file, and the temporary QFile closes it at the end of the
    // statement, so it exists with no bytes.
    QFile(DataPath()).open(QIODevice::WriteOnly);
    expectError(kCnvErrDataEmpty, "empty data file");
    // QFile::rename does not replace an existing file, so the empty one has to go before the real
    // one can return.
    QFile::remove(DataPath());
    QFile::rename(DataPath() + ".away", DataPath());

    // A missing output folder is reported as a write error and not created. This case is checked
    // by hand, since expectError looks into the usual folder, where this run would leave nothing
    // anyway.
    engine.fRootTXT = home.path("no/such/folder/");
    ends.clear();
    EXPECT_EQ(engine.RunToEnd(), kCnvErrWrite);
    EXPECT_EQ(ends, QStringList{"Error 32"});
    engine.fRootTXT = out;

    engine.fNameDEV = "AL999901.DEV";
    expectError(kCnvErrDEVUnreadable, "no DEV file");
    engine.fNameDEV = "not a name";
    expectError(kCnvErrDEVUnreadable, "a name of no recording");

    // A DEV file without recorded sensors and with record size 0.
    TKVTarget empty;
    empty.MAIN.iTypeID = 1;
    empty.MAIN.iSerialID = 0x5555;
    empty.InsertSenPrb(16, 48, 51, 2, 1, 0, 0, 0, 0, 50000, 0, 50, false);
    const QString dev = DevPathOfFileName(root, "AL555501.DEV");
    // The folder of this second device may not be in the copied recording, so it is created before
    // saving.
    QDir().mkpath(QFileInfo(dev).path());
    empty.SaveToFile(dev, -4, false, false);
    engine.fNameDEV = "AL555501.DEV";
    expectError(kCnvErrRecordSize, "record size 0");
}

// With an automatic name, either overwrite flag or a cleared fWrn replaces the old target without
// a question. Otherwise the answer decides: yes replaces, all also clears fWrn, no leads to the
// target choice, and 2 cancels. Without an automatic name the choice comes at once, even with the
// overwrite option set.
TEST_F(CnvFrame, OverwriteQuestionsAndTargetChoice) {
    struct Case {
        const char *name;
        bool fileAuto, overwriteOption, overwrite, wrn;
        QList<int32_t> answers; // to the overwrite question, in turn
        QList<bool> selections; // results of the target choice, in turn
        const char *end;
        bool replaced; // the existing target was rewritten
        bool wrnAfter;
        int questions;
    };
    const Case cases[] = {
        {"automatic overwrite", true, true, false, true, {}, {}, "OK", true, true, 0},
        {"batch overwrite", true, false, true, true, {}, {}, "OK", true, true, 0},
        {"yes", true, false, false, true, {kMrYes}, {}, "OK", true, true, 1},
        {"all: no more questions", true, false, false, true, {kMrAll}, {}, "OK", true, false, 1},
        {"no, then another name", true, false, false, true, {kMrNo}, {true}, "OK", false, true, 1},
        {"no, then no choice", true, false, false, true, {kMrNo}, {false}, "Cancel", false, true, 1},
        {"cancel", true, false, false, true, {2}, {}, "Cancel", false, true, 1},
        {"no question asked", true, false, false, false, {}, {}, "OK", true, false, 0},
        {"user chooses", false, false, false, true, {kMrYes}, {true}, "OK", false, true, 0},
        {"user cancels the choice", false, true, false, true, {}, {false}, "Cancel", false, true, 0},
    };
    for (const Case &c : cases) {
        WriteTarget("old\r\n");
        // Removed so that finding it after the run proves that this case wrote it, not an earlier
        // one.
        QFile::remove(out + "other.TXT");
        ends.clear();
        engine.fOptions.FileAuto = c.fileAuto;
        engine.fOptions.Overwrite = c.overwriteOption;
        engine.fOverwrite = c.overwrite;
        // Set for each case because the answer "all" clears it in the shared engine.
        engine.fWrn = c.wrn;
        // The cases are const, and the callbacks take entries off the lists, so they work on
        // copies.
        QList<int32_t> answers = c.answers;
        QList<bool> selections = c.selections;
        int questions = 0;
        engine.fWrnOverwrite = [&](const QString &path) {
            ++questions;
            EXPECT_EQ(path, TargetPath());
            // A question beyond the scripted answers is answered with 2, which cancels the run and
            // lets the ending check fail.
            return answers.isEmpty() ? 2 : answers.takeFirst();
        };
        engine.fSelectDst = [&](QString &path) {
            if (selections.isEmpty() || !selections.takeFirst())
                return false;
            path = out + "other.TXT";
            return true;
        };
        engine.RunToEnd();
        EXPECT_EQ(ends, QStringList{c.end}) << c.name;
        EXPECT_EQ(cnvfixture::ReadAll(TargetPath()) != "old\r\n", c.replaced) << c.name;
        EXPECT_EQ(engine.fWrn, c.wrnAfter) << c.name;
        EXPECT_EQ(questions, c.questions) << c.name;
        if (QString(c.end) == "OK" && !c.replaced) {
            EXPECT_TRUE(QFile::exists(out + "other.TXT")) << c.name;
        }
    }
}

// Index 0 derives the name from the recording, the others from texts stored in the device file.
// Each "/" in such a text becomes "_", so "../../ETC" turns into ".._.._ETC" and can no longer
// lead out of the folder.
TEST_F(CnvFrame, TargetNamesFromDeviceNamesStayInTheFolder) {
    const struct {
        int idx;
        const char *expected;
    } cases[] = {{0, "DL123401.TXT"}, {1, "PUMPVERSUCH.TXT"}, {2, "BRUNNEN 7.TXT"}, {3, "WASSERWERK NORD.TXT"}};
    for (const auto &c : cases) {
        engine.fOptions.FileAutoIdx = c.idx;
        ASSERT_EQ(engine.RunToEnd(), kCnvOK);
        EXPECT_EQ(engine.fNameTXT, QString(c.expected));
        EXPECT_TRUE(QFile::exists(out + c.expected));
    }
    // A measuring point named like a path.
    TKVTarget t;
    ASSERT_TRUE(t.ReadFromFile(DevPathOfFileName(root, cnvfixture::kDevName)));
    // The values read are copied first, so only the measuring point name differs when the file is
    // saved.
    t.WRITE = t.READ;
    t.WRITE.INFO.sMPName = "../../ETC";
    t.SaveToFile(DevPathOfFileName(root, cnvfixture::kDevName), 10, false, false);
    engine.fOptions.FileAutoIdx = 2;
    ASSERT_EQ(engine.RunToEnd(), kCnvOK);
    EXPECT_EQ(engine.fNameTXT, ".._.._ETC.TXT");
    // As out ends with "/", absolutePath() gives the folder itself and not its parent.
    EXPECT_EQ(QFileInfo(engine.fPathTXT).absolutePath(), QFileInfo(out).absolutePath());
}

} // namespace

namespace {

TEST_F(CnvFrame, StoppingBetweenTicksKeepsTheOldTargetAndLeavesNoTemporaryFile) {
    WriteTarget("old target\r\n");
    engine.fOptions.Overwrite = true;
    {
        TKVCnvTxtKDL other;
        // The copied options include Overwrite, without which the existing target would hold up
        // the run before it reaches the writing step.
        other.fOptions = engine.fOptions;
        other.fRootDTA = root;
        other.fNameDEV = cnvfixture::kDevName;
        other.fRootTXT = out;
        other.fNameExt = "TXT";
        TKVTarget t;
        other.SetTarget(&t);
        other.Start();
        // In step 4 the temporary file exists beside the old target, which is the moment to stop.
        // The check that it is gone comes after the block, when the engine has been destroyed too.
        while (other.Action != 4 && other.Step()) {}
        EXPECT_TRUE(HasTemp());
        other.Stop(); // the dialog's cancel
        EXPECT_EQ(cnvfixture::ReadAll(TargetPath()), "old target\r\n");
    }
    EXPECT_FALSE(HasTemp());
    EXPECT_EQ(cnvfixture::ReadAll(TargetPath()), "old target\r\n");
}

} // namespace

namespace {

TEST_F(CnvFrame, DamagedInputsAreBounded) {
    // a trailing partial record is not converted
    QFile f(DataPath());
    ASSERT_TRUE(f.open(QIODevice::Append));
    f.write("\x01\x02\x03", 3);
    // Closing flushes the three bytes to the file before the engine opens it.
    f.close();
    // widths far beyond any column
    engine.fOptions.IndexLen = 2147483647;
    engine.fOptions.TmpLen = 2000000000;
    ASSERT_EQ(engine.RunToEnd(), kCnvOK);
    EXPECT_EQ(engine.fNumOfRec, 6);
    const QStringList lines = Lines();
    ASSERT_EQ(lines.size(), 5);
    // Two columns ask for huge widths. If each is held to kMaxFieldWidth, they take two of the
    // three widths allowed here, and the third leaves room for the remaining columns.
    EXPECT_LT(lines[0].size(), 3 * KVCnvUtil::kMaxFieldWidth);
}

} // namespace

namespace {

// "OK" means the target is on the disk: its data synced before it takes the
// target's name, and the folder synced after the rename, before the end.
TEST_F(CnvFrame, TheTargetIsOnTheDiskBeforeTheRunReportsOK) {
    // The probe has to exist before the run to record its file operations. The list is taken
    // inside the OK callback, so a sync that came after the report would be missing from it.
    synctest::SyncProbe probe;
    QStringList atEnd;
    engine.OnActionOK = [&](TKVAction *, int, int) { atEnd = probe.Events(); };
    ASSERT_EQ(engine.RunToEnd(), kCnvOK);
    // The folder is resolved to its canonical path because the events are compared as text, and a
    // symbolic link in the path would make equal files look different.
    const QString target = QFileInfo(QFileInfo(TargetPath()).absolutePath()).canonicalFilePath() + "/DL123401.TXT";
    int renameAt = -1;
    QString temp;
    for (int i = 0; i < atEnd.size(); ++i)
        if (atEnd[i].startsWith("rename ") && atEnd[i].endsWith(" -> " + target)) {
            renameAt = i;
            // "rename " has 7 characters, so in "rename /a/t -> /a/x" the arrow is at 11 and 11 -
            // 7 = 4 characters give the source "/a/t".
            temp = atEnd[i].mid(7, atEnd[i].indexOf(" -> ") - 7);
        }
    const std::string text = atEnd.join(" | ").toStdString();
    ASSERT_GE(renameAt, 0) << text;
    EXPECT_TRUE(IsReplaceTempName(QFileInfo(temp).fileName(), TKVReplaceKind::Target)) << text;
    // Syncing the data first keeps a crash from leaving the target's name on incomplete content;
    // the later fsync of the folder makes the rename itself lasting.
    EXPECT_TRUE(atEnd.mid(0, renameAt).contains("fdatasync " + temp)) << text;
    EXPECT_TRUE(atEnd.mid(renameAt + 1).contains("fsync " + QFileInfo(target).absolutePath())) << text;
}

} // namespace

namespace {

// A run keeps the data file it opened at the scan: the file deleted while
// the steps go on, or another one put in its place (a read merged
// meanwhile), changes nothing of the run; the target, replacing the old
// one, is the table of the whole file the run began with.
TEST_F(CnvFrame, ARunReadsTheDataFileItOpenedToTheEnd) {
    engine.fOptions.Overwrite = true;
    // This run only serves to learn the record count and file size, from which the record length
    // follows.
    ASSERT_EQ(engine.RunToEnd(), kCnvOK);
    ASSERT_GT(engine.fNumOfRec, 0);
    const int recSize = engine.fSize / engine.fNumOfRec;
    // A file of several chunks: the fixture's whole records again and again.
    QByteArray records;
    {
        QFile f(DataPath());
        ASSERT_TRUE(f.open(QIODevice::ReadOnly));
        // Only whole records are taken, since a partial one at the end would shift every record
        // after it once the bytes are repeated.
        records = f.read(qint64(engine.fNumOfRec) * recSize);
    }
    QByteArray big;
    while (big.size() < 6 * kCnvChunkBytes)
        big += records;
    auto write = [&](const QString &path, const QByteArray &bytes) {
        QFile f(path);
        ASSERT_TRUE(f.open(QIODevice::WriteOnly | QIODevice::Truncate));
        ASSERT_EQ(f.write(bytes), bytes.size());
    };
    write(DataPath(), big);
    ASSERT_EQ(engine.RunToEnd(), kCnvOK);
    // The output of an undisturbed run over the big file is what both disturbed runs must
    // reproduce.
    const QByteArray whole = cnvfixture::ReadAll(TargetPath());
    const struct {
        const char *what;
        bool replace;
    } cases[] = {{"deleted", false}, {"replaced", true}};
    for (const auto &c : cases) {
        SCOPED_TRACE(c.what);
        write(DataPath(), big);
        WriteTarget("old target\r\n");
        ends.clear();
        engine.Start();
        // Stops inside the writing step with some records done; the assertion on fIndexDTA then
        // makes sure that others are still to be read.
        while (engine.Step() && !(engine.Action == 4 && engine.fIndexDTA > 0)) {}
        ASSERT_EQ(engine.Action, 4);
        ASSERT_LT(engine.fIndexDTA, engine.fNumOfRec);
        EXPECT_GT(engine.PercentOfFile(), 0);
        // The name is removed before a new file is written, so the replacement is a different
        // file. Writing in place would truncate the very file the engine holds open.
        ASSERT_TRUE(QFile::remove(DataPath()));
        if (c.replace)
            write(DataPath(), records);
        while (engine.Step()) {}
        EXPECT_EQ(ends, QStringList{"OK"});
        EXPECT_EQ(cnvfixture::ReadAll(TargetPath()), whole);
        EXPECT_FALSE(HasTemp());
    }
}

} // namespace
