/*
 * Checks the log and trace writers at two levels: the exact text that FormatLine builds for a
 * fixed moment, and the bytes that LogIt and TraceIt append to real files. A log may be linked to
 * a trace, which then receives a copy of its lines, subject to the trace level. The last two tests
 * belong together: one starts this test program twice as child processes, and the other is the
 * part those children run, told by environment variables what to write. A writer's index counts
 * only the lines it has written.
 */
#include "base/KVTrace.h"
#include "platform/KVFormat.h"
#include "tests/common/TestEnv.h"

#include <QCoreApplication>
#include <QDir>
#include <QFile>
#include <QProcess>
#include <QRegularExpression>
#include <gtest/gtest.h>
#include <memory>

using limnoro::test::IsolatedHome;

namespace {
// A file that cannot be opened reads as empty, so a missing file shows up as a failed comparison
// or a count of 0.
QByteArray readFile(const QString &path) {
    QFile f(path);
    return f.open(QIODevice::ReadOnly) ? f.readAll() : QByteArray();
}

// 2026-03-05 07:08:09 as a day count.
const double kMoment = kvplatform::EncodeDateTime(2026, 3, 5, 7, 8, 9);

// Writers set up as the programs' main windows set them up.
struct ProgramWriters {
    TKVLog log;
    TKVTrace trace;
    ProgramWriters(const QString &logFile, bool shortSeverities, const QString &logApp, const QString &traceFile,
                   const QString &traceApp, bool linked) {
        log.FileName = logFile;
        log.Application = logApp;
        if (shortSeverities) {
            // The options are changed in place through pointers; both writers of the program get
            // the short texts.
            for (TKVLogOptions *o : {&log.Options(), &trace.Options()}) {
                o->svInfoStr = "INF";
                o->svWarningStr = "WRN";
                o->svErrorStr = "ERR";
            }
        }
        trace.FileName = traceFile;
        trace.Application = traceApp;
        // The log points at the trace in the same object. A copy of this struct would still point
        // at the trace of the object it was copied from, so each program is built in place.
        log.Trace = linked ? &trace : nullptr;
    }
};
} // namespace

TEST(Trace, LinesHaveTheProgramsFieldsInOrder) {
    // Fixes the date and time separators, so that the expected lines do not depend on the
    // machine's locale; the system's settings are put back at the end of the test.
    kvplatform::SetFormatSettings(kvplatform::TFormatSettings::Invariant());
    ProgramWriters hub("LimnoroNG.Manager.log", false, "", "Limnoro.trc", "Limnoro", false);
    ProgramWriters probe("limnoro.log", true, "LimnoroNG.Probe", "LimnoroNG.Probe.trc", "LimnoroNG.Probe", true);
    ProgramWriters mdl("limnoro.log", true, "LimnoroNG.MultiV2", "LimnoroNG.MultiV2.trc", "", true);
    ProgramWriters calib("limnoro.log", true, "KVCalib", "KVCalib.trc", "KVCalib", false);
    // This program shows the severity in its trace too, ahead of the level.
    calib.trace.Format = {logDate, logTime, logApplication, logSeverity, logLevel, logText};

    struct Case {
        const TKVCustomLog *writer;
        TKVSeverity sev;
        int level;
        const char *expected;
    };
    // An empty field still gets its separator. With no application the hub's log has two spaces
    // before INFO:, and with svNONE three before the text. The colon is part of the default
    // severity texts, which is why INF, WRN and ERR come without one.
    const Case cases[] = {
        {&hub.log, svINFO, 0, "05.03.26 07:08:09  INFO: Connected"},
        {&hub.log, svWARNING, 0, "05.03.26 07:08:09  WARNING: Connected"},
        {&hub.log, svERROR, 0, "05.03.26 07:08:09  ERROR: Connected"},
        {&hub.log, svNONE, 0, "05.03.26 07:08:09   Connected"},
        {&hub.trace, svINFO, 2, "05.03.26 07:08:09 Limnoro [2] Connected"},
        {&probe.log, svINFO, 0, "05.03.26 07:08:09 LimnoroNG.Probe INF Connected"},
        {&probe.log, svWARNING, 0, "05.03.26 07:08:09 LimnoroNG.Probe WRN Connected"},
        {&probe.log, svERROR, 0, "05.03.26 07:08:09 LimnoroNG.Probe ERR Connected"},
        {&probe.trace, svERROR, 7, "05.03.26 07:08:09 LimnoroNG.Probe [7] Connected"},
        {&mdl.log, svINFO, 0, "05.03.26 07:08:09 LimnoroNG.MultiV2 INF Connected"},
        {&mdl.trace, svINFO, 1, "05.03.26 07:08:09  [1] Connected"},
        {&calib.trace, svWARNING, 3, "05.03.26 07:08:09 KVCalib WRN [3] Connected"},
    };
    for (const auto &c : cases)
        EXPECT_EQ(c.writer->FormatLine(c.sev, c.level, "Connected", kMoment, 1), c.expected) << c.expected;

    TKVTrace t;
    t.Format = {logIndex, logDate, logLevel};
    EXPECT_EQ(t.FormatLine(svINFO, 4, "dropped", kMoment, 12), "12 05.03.26 [4] "); // no text: ends in a separator
    t.Options().IndexFormat = "%04d";
    t.Options().Separator = ';';
    // Index 12 through "%04d" becomes 0012. The separator follows each of the fields here, the
    // last one included.
    EXPECT_EQ(t.FormatLine(svINFO, 4, "x", kMoment, 12), "0012;05.03.26;[4];");
    t.Options().LevelFormat = "<%s%d%%>"; // no second argument is ever read
    // The level is the only argument: %d becomes 4, %% becomes a single percent sign, and %s stays
    // in the line as it is.
    EXPECT_EQ(t.FormatLine(svINFO, 4, "x", kMoment, 1), "0001;05.03.26;<%s4%>;");

    TKVLogOptions copy;
    // Assign takes over the texts, here the short INF; SetText then reaches LevelFormat by number.
    copy.Assign(probe.log.Options());
    EXPECT_EQ(copy.svInfoStr, "INF");
    copy.SetText(8, "(%d)");
    EXPECT_EQ(copy.LevelFormat, "(%d)");
    kvplatform::SetFormatSettings(kvplatform::TFormatSettings::FromLocale(QLocale::system()));
}

TEST(Trace, WrittenLinesAreAnsiWithCrLfAndMatchTheFormatByteForByte) {
    IsolatedHome home;
    const QString dir = home.path("tmp/Kelvara/Temp");
    QDir().mkpath(dir);
    ProgramWriters probe("limnoro.log", true, "LimnoroNG.Probe", "LimnoroNG.Probe.trc", "LimnoroNG.Probe", true);
    probe.log.Directory = dir; // no trailing "/": one is added
    probe.trace.Directory = dir + "/";
    EXPECT_EQ(probe.log.GetFullPath(), dir + "/limnoro.log");

    // The text tries three cases of the ANSI code page: ü and ß have codes of their own (FC, DF),
    // the euro sign is 80, and the omega has none and becomes a question mark.
    const QString text = QString::fromUtf8("Grüße € Ω");
    // The clock may pass to the next second during the call, so the times before and after it are
    // both accepted.
    const QDateTime t0 = QDateTime::currentDateTime();
    probe.log.LogIt(svINFO, text);
    const QDateTime t1 = QDateTime::currentDateTime();
    auto dayCount = [](const QDateTime &t) {
        return double(QDate(1899, 12, 30).daysTo(t.date())) + t.time().msecsSinceStartOfDay() / 86400000.0;
    };
    const QByteArray written = readFile(dir + "/limnoro.log");
    QList<QByteArray> expected;
    // In the format, mm means the month after dd but minutes after hh. The expected bytes are
    // split before the final "e" of the word because a hex escape would take that letter as
    // another digit.
    for (const QDateTime &t : {t0, t1})
        expected.append(QByteArray("") + kvplatform::FormatDateTime("dd.mm.yy hh:mm:ss", dayCount(t)).toLatin1() +
                        " LimnoroNG.Probe INF Gr\xFC\xDF"
                        "e \x80 ?\r\n");
    EXPECT_TRUE(expected.contains(written)) << written.constData();
    EXPECT_FALSE(QFile::exists(dir + "/LimnoroNG.Probe.trc")); // trace level 0: no copy

    // Lines copied from the log arrive with level 0, as the [0] below shows, yet trace level 0
    // copied nothing. Level 1 is enough to let them through.
    probe.trace.TraceLevel = 1;
    probe.log.LogIt(svERROR, "second");
    EXPECT_TRUE(readFile(dir + "/limnoro.log").endsWith(" LimnoroNG.Probe ERR second\r\n"));
    EXPECT_EQ(readFile(dir + "/limnoro.log").count("\r\n"), 2);
    EXPECT_TRUE(readFile(dir + "/LimnoroNG.Probe.trc").endsWith(" LimnoroNG.Probe [0] second\r\n"));
    EXPECT_EQ(probe.log.Index(), 2);

    probe.log.CopyToTrace = false;
    probe.log.LogIt(svINFO, "third");
    // Still the one line from before: the log wrote "third", the trace did not.
    EXPECT_EQ(readFile(dir + "/LimnoroNG.Probe.trc").count("\r\n"), 1);
}

TEST(Trace, TheTraceLevelFiltersAndFailuresLoseOnlyTheLine) {
    IsolatedHome home;
    const QString dir = home.path("tmp/");
    TKVTrace trace;
    trace.Directory = dir;
    trace.TraceLevel = 2;
    // A line is written when its level is not above TraceLevel: 3 is dropped at 2 and written at 3
    // and at 5. A dropped line does not use up an index.
    trace.TraceIt(3, svINFO, "too detailed");
    EXPECT_FALSE(QFile::exists(trace.GetFullPath()));
    EXPECT_EQ(trace.Index(), 0);
    trace.TraceLevel = 3;
    trace.TraceIt(3, svINFO, "now");
    trace.TraceLevel = 5;
    trace.TraceIt(3, svINFO, "again");
    const QByteArray text = readFile(dir + "application.trc");
    EXPECT_EQ(text.count("[3] now\r\n"), 1);
    EXPECT_EQ(text.count("[3] again\r\n"), 1);

    // A folder that does not exist, an empty name: silently lost, index kept.
    TKVLog log;
    log.Directory = home.path("no/such/folder");
    log.LogIt(svERROR, "lost");
    EXPECT_EQ(log.Index(), 0);
    log.Directory = dir;
    // With no file name the full path is the folder itself, which cannot be opened for appending.
    log.FileName.clear();
    log.LogIt(svERROR, "lost");
    EXPECT_EQ(log.Index(), 0);
    EXPECT_EQ(log.GetFullPath(), dir);

    // The index counts per writer from 1.
    TKVLog indexed;
    indexed.Directory = dir;
    indexed.FileName = "indexed.log";
    indexed.Format = {logIndex, logText};
    indexed.LogIt(svINFO, "a");
    indexed.LogIt(svINFO, "b");
    EXPECT_EQ(readFile(dir + "indexed.log"), "1 a\r\n2 b\r\n");

    TKVLog defaults;
    EXPECT_EQ(defaults.FileName, "application.log");
    EXPECT_TRUE(defaults.CopyToTrace);
    EXPECT_EQ(defaults.Format, (TKVLogFormatOptions{logDate, logTime, logApplication, logSeverity, logText}));
    // The trace default differs from the log's only in having the level where the log has the
    // severity.
    EXPECT_EQ(TKVTrace().Format, (TKVLogFormatOptions{logDate, logTime, logApplication, logLevel, logText}));
}

// One program appending its lines: run as a separate process by the test
// below (it does nothing in a plain run).
TEST(Trace, HelperAppendingProcess) {
    const QString dir = qEnvironmentVariable("LIMNORO_TEST_LOG_DIR");
    // Without the variable this is an ordinary run of the whole suite, and nothing is written.
    if (dir.isEmpty())
        return;
    TKVLog log;
    log.Directory = dir;
    log.FileName = "limnoro.log";
    log.Format = {logApplication, logText};
    log.Application = qEnvironmentVariable("LIMNORO_TEST_LOG_APP");
    // The long run of x makes a line that was cut or mixed with another easy to recognise.
    for (int i = 0; i < qEnvironmentVariableIntValue("LIMNORO_TEST_LOG_LINES"); ++i)
        log.LogIt(svINFO, QString(60, QChar('x')) + QString::number(i));
}

TEST(Trace, TwoProgramsAppendingToOneLogKeepWholeLines) {
    IsolatedHome home;
    const QString dir = home.path("tmp/");
    constexpr int kLinesEach = 200;
    constexpr int kWaitMs = 60000;
    // Held by pointer because a QProcess cannot be copied or moved into the vector.
    std::vector<std::unique_ptr<QProcess>> programs;
    for (const char *app : {"first", "second"}) {
        auto p = std::make_unique<QProcess>();
        QProcessEnvironment env = QProcessEnvironment::systemEnvironment();
        env.insert("LIMNORO_TEST_LOG_DIR", dir);
        env.insert("LIMNORO_TEST_LOG_APP", app);
        env.insert("LIMNORO_TEST_LOG_LINES", QString::number(kLinesEach));
        p->setProcessEnvironment(env);
        // Both children are started before either is waited for, so that their writing can
        // overlap; the filter limits each to the helper test.
        p->start(QCoreApplication::applicationFilePath(), {"--gtest_filter=Trace.HelperAppendingProcess"});
        programs.push_back(std::move(p));
    }
    for (auto &p : programs) {
        ASSERT_TRUE(p->waitForFinished(kWaitMs));
        EXPECT_EQ(p->exitCode(), 0);
    }
    const QList<QByteArray> lines = readFile(dir + "limnoro.log").split('\n');
    // Splitting after the final line break leaves one empty element at the end: 2 * 200 lines give
    // 401.
    ASSERT_EQ(lines.size(), 2 * kLinesEach + 1);
    // The carriage return is still on each line, since the split removes only the "\n". Anything
    // lost, doubled or interleaved breaks the match.
    const QRegularExpression shape("^(first|second) x{60}\\d+\r$");
    for (int i = 0; i < 2 * kLinesEach; ++i)
        EXPECT_TRUE(shape.match(QString::fromLatin1(lines[i])).hasMatch()) << lines[i].constData();
}
