/*
 * Starts real processes and hands documents to a replaceable opener, then checks the reported
 * result and the effect on disk. A started program's output arrives later through a file the test
 * polls for, whereas a failed start is judged from the returned Ok, Error and Pid. Tests that need
 * files keep them under their own IsolatedHome. The document opener outlives the call that sets
 * it, so the test installing one also clears it.
 */
#include "platform/KVShellLaunch.h"
#include "tests/common/TestEnv.h"

#include <QDeadlineTimer>
#include <QFile>
#include <QThread>
#include <gtest/gtest.h>

using namespace kvplatform;
using limnoro::test::IsolatedHome;

namespace {

// A stand-in program that writes each argument it got on a line of its own
// into the file named by its first argument.
QString WriteRecorder(const IsolatedHome &home) {
    const QString path = home.path("recorder.sh");
    QFile f(path);
    f.open(QIODevice::WriteOnly);
    // Lines collect in a ".part" file that is renamed at the end, so a reader polling for the
    // final name cannot catch a half-written list.
    f.write("#!/bin/sh\nout=\"$1\"; shift\nfor a in \"$@\"; do printf '%s\\n' \"$a\" >> \"$out.part\"; done\n"
            "mv \"$out.part\" \"$out\"\n");
    f.close();
    f.setPermissions(QFile::ReadOwner | QFile::WriteOwner | QFile::ExeOwner);
    return path;
}

// Tries to open the file every 20 ms for up to 30 seconds. A timeout returns an empty array, the
// same as an empty file would, so callers should expect some content.
QByteArray WaitForFile(const QString &path) {
    QDeadlineTimer deadline(30000);
    while (!deadline.hasExpired()) {
        QFile f(path);
        if (f.open(QIODevice::ReadOnly))
            return f.readAll();
        QThread::msleep(20);
    }
    return QByteArray();
}

TEST(ShellLaunch, ArgumentsArriveOneByOneAndNoShellReadsThem) {
    IsolatedHome home;
    const QString recorder = WriteRecorder(home);
    const QString out = home.path("args.txt");
    const QString marker = home.path("injected");
    // The script shifts the first argument away as its output path; the other six are recorded.
    // They hold spaces, a semicolon, a command substitution, quotes and nothing at all, which a
    // shell would split, run or drop.
    const QStringList args{out,
                           QStringLiteral("PRJROOT=/data/Projekt mit Leerzeichen"),
                           QStringLiteral("DEV=AL123401.DEV"),
                           QStringLiteral("x; touch ") + marker,
                           QStringLiteral("$(touch ") + marker + QStringLiteral(")"),
                           QStringLiteral("\"quoted\" 'single'"),
                           QString()};
    const TKVLaunchResult r = ShellStartProgram(recorder, args);
    ASSERT_TRUE(r.Ok) << r.Error.toStdString();
    EXPECT_GT(r.Pid, 0);
    // The empty last argument still yields its own line, hence the two newlines at the end.
    EXPECT_EQ(WaitForFile(out), QByteArray("PRJROOT=/data/Projekt mit Leerzeichen\nDEV=AL123401.DEV\nx; touch ") +
                                    marker.toUtf8() + "\n$(touch " + marker.toUtf8() + ")\n\"quoted\" 'single'\n\n");
    // Checked after the wait, when the recorder has finished; either touch command would have
    // created this file had a shell run it.
    EXPECT_FALSE(QFile::exists(marker));
}

TEST(ShellLaunch, FailuresCarryTheSystemsReason) {
    IsolatedHome home;
    const QString notExecutable = home.path("plain.txt");
    QFile f(notExecutable);
    f.open(QIODevice::WriteOnly);
    f.write("text");
    f.close();
    struct Case {
        QString program;
        const char *reason;
    } cases[] = {
        {home.path("missing-program"), "No such file or directory"},
        {QStringLiteral("limnoro-no-such-program-in-path"), "No such file or directory"},
        {notExecutable, "Permission denied"},
        {QString(), "No such file or directory"},
    };
    for (const Case &c : cases) {
        const TKVLaunchResult r = ShellStartProgram(c.program, {QStringLiteral("arg")});
        EXPECT_FALSE(r.Ok) << c.program.toStdString();
        EXPECT_EQ(r.Error, QString::fromLatin1(c.reason)) << c.program.toStdString();
        EXPECT_EQ(r.Pid, 0);
    }
}

TEST(ShellLaunch, ProgramsWithoutFolderAreFoundInTheSearchPath) {
    const TKVLaunchResult r = ShellStartProgram(QStringLiteral("true"), {});
    EXPECT_TRUE(r.Ok) << r.Error.toStdString();
}

TEST(ShellLaunch, DocumentsGoToTheAssociatedProgramAndMissingOnesAreRefused) {
    IsolatedHome home;
    const QString doc = home.path("result.TXT");
    QFile f(doc);
    f.open(QIODevice::WriteOnly);
    f.close();
    QStringList opened;
    bool accept = true;
    // The lambda holds references to both locals, so changing accept below alters the answer of
    // the opener already installed.
    SetShellDocumentOpener([&](const QString &path) {
        opened << path;
        return accept;
    });
    EXPECT_TRUE(ShellOpenDocument(doc).Ok);
    const TKVLaunchResult missing = ShellOpenDocument(home.path("gone.TXT"));
    EXPECT_FALSE(missing.Ok);
    EXPECT_EQ(missing.Error, QStringLiteral("No such file or directory"));
    accept = false;
    const TKVLaunchResult refused = ShellOpenDocument(doc);
    EXPECT_FALSE(refused.Ok);
    EXPECT_FALSE(refused.Error.isEmpty());
    // Must happen before opened and accept go out of scope, or the stored opener would refer to
    // dead variables.
    SetShellDocumentOpener({});
    // Two entries, from the accepted and the refused call: the missing document never reached the
    // opener.
    EXPECT_EQ(opened, QStringList({doc, doc}));
}

} // namespace
