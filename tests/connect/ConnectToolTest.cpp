// The connection tool end to end against the simulated probe: the probe on
// "COM1" is identified and the program of its family is started with the
// tool's arguments, exactly as they were given; every failure ends in one
// message and starts nothing.

#include "programs/tools/connect/MainUnit.h"

#include "base/KVComPorts.h"
#include "base/KVEnv.h"
#include "platform/KVRegistry.h"
#include "tests/common/TestEnv.h"
#include "tests/sim/SimProbePort.h"

#include <gtest/gtest.h>

#include <QFile>
#include <QPushButton>
#include <QTemporaryDir>
#include <QTest>

using namespace limnoro;
using limnoro::test::IsolatedHome;

namespace {

constexpr int kRunLimitMs = 90000;

// A stand-in for a device program: records its argument list, one argument
// per NUL-terminated entry, in "<program>.args".
QString WriteStub(const QString &dir, const QString &name) {
    const QString path = dir + QLatin1Char('/') + name;
    QFile f(path);
    if (!f.open(QIODevice::WriteOnly))
        return QString();
    f.write("#!/bin/sh\nprintf '%s\\0' \"$@\" > \"$0.args.tmp\" && mv \"$0.args.tmp\" \"$0.args\"\n");
    f.close();
    f.setPermissions(QFileDevice::ReadOwner | QFileDevice::WriteOwner | QFileDevice::ExeOwner);
    return path;
}

QStringList RecordedArgs(const QString &stub) {
    QFile f(stub + QStringLiteral(".args"));
    if (!f.open(QIODevice::ReadOnly))
        return {QStringLiteral("<not started>")};
    QStringList out;
    for (const QByteArray &a : f.readAll().split('\0'))
        out << QString::fromUtf8(a);
    out.removeLast(); // after the last terminator
    return out;
}

class ConnectToolTest : public ::testing::Test {
protected:
    void SetUp() override {
        ASSERT_TRUE(progDir.isValid());
        pellam = WriteStub(progDir.path(), QStringLiteral("LimnoroNG.Pellam"));
        probe = WriteStub(progDir.path(), QStringLiteral("LimnoroNG.Probe"));
        kvplatform::TKVRegistry reg;
        ASSERT_TRUE(reg.OpenKey(QString::fromLatin1(kvenv::kSetupKey), true));
        reg.WriteString(QStringLiteral("PathToPellamExeFile"), pellam);
        reg.WriteString(QStringLiteral("PathToProbesExeFile"), probe);
        auto &c = port.Probe().cfg;
        c.typeId = 9;
        c.serialId = 0x3A21;
        c.busId = 4;
    }
    void TearDown() override { port.StopPort(); }

    void StartPort() {
        ASSERT_TRUE(port.Start()) << port.Error();
        StoreComPortPath(QStringLiteral("COM1"), QString::fromStdString(port.Path()));
    }

    // Shows the tool with aArgs and waits until its window has closed.
    void RunTool(Connect::TMainForm &form, const QStringList &aArgs) {
        form.ShowError = [this](const QString &t) { messages << t; };
        form.show();
        form.FormShow(aArgs);
        ASSERT_TRUE(QTest::qWaitFor([&] { return !form.isVisible(); }, kRunLimitMs));
    }

    IsolatedHome home;
    QTemporaryDir progDir;
    QString pellam, probe;
    sim::SimProbePort port;
    QStringList messages;
};

TEST_F(ConnectToolTest, StartsTheProgramOfTheProbeFamilyWithTheArgumentsAsGiven) {
    struct Case {
        int typeId;
        bool pellamProgram;
    };
    const Case cases[] = {{9, true}, {8, false}, {1, false}, {57, false}};
    // Arguments a shell would split, expand or chain: they must arrive as they stand.
    const QStringList args = {QStringLiteral("PRJROOT=/data/My Project"), QStringLiteral("ADMIN=TRUE"),
                              QStringLiteral("X=$(touch pwned); echo *"), QString()};
    StartPort();
    for (const Case &c : cases) {
        SCOPED_TRACE(c.typeId);
        QFile::remove(pellam + QStringLiteral(".args"));
        QFile::remove(probe + QStringLiteral(".args"));
        port.Locked([&](sim::SimProbe &p) {
            p.cfg.typeId = static_cast<uint8_t>(c.typeId);
            return 0;
        });
        messages.clear();
        Connect::TMainForm form;
        RunTool(form, args);
        EXPECT_TRUE(messages.isEmpty()) << messages.join(QLatin1Char('|')).toStdString();
        const QString started = c.pellamProgram ? pellam : probe;
        const QString other = c.pellamProgram ? probe : pellam;
        EXPECT_EQ(form.StartedProgram, started);
        ASSERT_TRUE(QTest::qWaitFor([&] { return QFile::exists(started + QStringLiteral(".args")); }, 30000));
        EXPECT_EQ(RecordedArgs(started), args);
        EXPECT_FALSE(QFile::exists(other + QStringLiteral(".args")));
        EXPECT_FALSE(QFile::exists(QStringLiteral("pwned")));
        EXPECT_EQ(form.Attempt, 1);
    }
}

TEST_F(ConnectToolTest, RefusalsAndSilenceEndInOneMessageAndStartNothing) {
    struct Case {
        const char *name;
        int typeId;
        std::vector<sim::SimFaultSpec> faults;
        int attempts;
        const char *message;
    };
    const Case cases[] = {
        // A probe that answers the identify request with an ACK or a NAK has
        // answered: the first attempt ends, and with no frame header there is
        // no device type, so it is not supported (it was counted as a failed
        // attempt and retried, and the user read that no probe was there).
        {"nak", 9, {{sim::SimFault::Nak, 0, 0, -1}}, 1, "The connected device is not supported by\r\nLimnoro."},
        {"ack", 9, {{sim::SimFault::Ack, 0, 0, -1}}, 1, "The connected device is not supported by\r\nLimnoro."},
        {"silence", 9, {{sim::SimFault::Silence, 0, 0, -1}}, 5, "The connection cannot be established"},
        {"unsupported type", 2, {}, 1, "The connected device is not supported by\r\nLimnoro."},
    };
    StartPort();
    int starts = 0;
    for (const Case &c : cases) {
        SCOPED_TRACE(c.name);
        port.Locked([&](sim::SimProbe &p) {
            p.ClearFaults();
            p.cfg.typeId = static_cast<uint8_t>(c.typeId);
            for (const auto &f : c.faults)
                p.AddFault(f);
            return 0;
        });
        messages.clear();
        Connect::TMainForm form;
        // Every start goes through the form's launcher: counted here, a
        // start in error is seen at once, not when its program gets round
        // to writing.
        const auto launch = form.StartProgram;
        form.StartProgram = [&](const QString &p, const QStringList &a) {
            ++starts;
            return launch(p, a);
        };
        RunTool(form, {QStringLiteral("A")});
        ASSERT_EQ(messages.size(), 1);
        EXPECT_TRUE(messages[0].startsWith(QString::fromUtf8(c.message))) << messages[0].toStdString();
        if (c.attempts == 5) {
            EXPECT_TRUE(messages[0].contains(QStringLiteral("interface COM1 and then try again.")));
        }
        EXPECT_EQ(form.Attempt, c.attempts);
        EXPECT_TRUE(form.StartedProgram.isEmpty());
        EXPECT_FALSE(form.ComPB.IsOpen());
    }
    EXPECT_EQ(starts, 0);
    EXPECT_FALSE(QFile::exists(pellam + QStringLiteral(".args")));
    EXPECT_FALSE(QFile::exists(probe + QStringLiteral(".args")));
}

TEST_F(ConnectToolTest, SilenceThenAnswerStartsTheProgramOnALaterAttempt) {
    port.Probe().AddFault({sim::SimFault::Silence, 0, 0, 2});
    StartPort();
    Connect::TMainForm form;
    RunTool(form, {QStringLiteral("ONE"), QStringLiteral("TWO")});
    EXPECT_TRUE(messages.isEmpty());
    EXPECT_EQ(form.Attempt, 3);
    ASSERT_TRUE(QTest::qWaitFor([&] { return QFile::exists(pellam + QStringLiteral(".args")); }, 30000));
    EXPECT_EQ(RecordedArgs(pellam), (QStringList{QStringLiteral("ONE"), QStringLiteral("TWO")}));
}

TEST_F(ConnectToolTest, CancelDuringAnAttemptClosesThePortAndStartsNothing) {
    port.Probe().AddFault({sim::SimFault::Silence, 0, 0, -1});
    StartPort();
    Connect::TMainForm form;
    int starts = 0;
    const auto launch = form.StartProgram;
    form.StartProgram = [&](const QString &p, const QStringList &a) {
        ++starts;
        return launch(p, a);
    };
    form.ShowError = [this](const QString &t) { messages << t; };
    form.show();
    form.FormShow({});
    ASSERT_TRUE(QTest::qWaitFor([&] { return form.Attempt >= 1; }, 30000));
    EXPECT_TRUE(form.ComPB.IsOpen());
    QTest::mouseClick(form.BtnCancel, Qt::LeftButton);
    EXPECT_FALSE(form.isVisible());
    EXPECT_FALSE(form.ComPB.IsOpen());
    // Nothing may follow: no timer left to bring a next attempt or a
    // reply's timeout, and nothing waiting in the event queue.
    EXPECT_FALSE(form.TimNext.isActive());
    EXPECT_FALSE(form.TimAction.isActive());
    QCoreApplication::sendPostedEvents();
    QCoreApplication::processEvents();
    EXPECT_FALSE(form.TimNext.isActive());
    EXPECT_FALSE(form.TimAction.isActive());
    EXPECT_EQ(starts, 0);
    EXPECT_TRUE(messages.isEmpty());
    EXPECT_TRUE(form.StartedProgram.isEmpty());
    EXPECT_EQ(form.Attempt, 1);
    EXPECT_FALSE(QFile::exists(pellam + QStringLiteral(".args")));
}

TEST_F(ConnectToolTest, PortFromTheSettings) {
    // Without a stored index the tool uses "COM1" (mapped here to a path
    // that does not exist); an index outside COM1..COM16 names no port.
    StoreComPortPath(QStringLiteral("COM1"), home.path(QStringLiteral("no-such-tty")));
    struct Case {
        bool store;
        int index;
        const char *message;
    };
    const Case cases[] = {{false, 0, "Cannot initialize interface COM1"}, {true, 16, "Cannot initialize interface "}};
    for (const Case &c : cases) {
        if (c.store) {
            kvplatform::TKVRegistry reg;
            ASSERT_TRUE(reg.OpenKey(QString::fromLatin1(kvenv::kSetupKey), true));
            reg.WriteInteger(QStringLiteral("ComPortPB"), c.index);
        }
        messages.clear();
        Connect::TMainForm form;
        RunTool(form, {});
        EXPECT_EQ(form.iComPortPB, c.index);
        ASSERT_EQ(messages.size(), 1);
        EXPECT_EQ(messages[0], QString::fromLatin1(c.message));
        EXPECT_EQ(form.Attempt, 0);
    }
}

} // namespace
