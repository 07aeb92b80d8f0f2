// A logger read killed at chosen writes: inside a record and at a record
// boundary of the actual data file, inside a log item and at an item
// boundary of the actual log file, and at points across everything the read
// writes into the recording's folder (its merge into the main files too).
// The read runs in a child program that ends itself with SIGKILL at that
// byte; the next connection and read of this program then holds every
// record and log item once, in order, and nothing else is left behind.

#include "tests/common/CopyTree.h"
#include "tests/common/TestEnv.h"
#include "tests/device/WriteFault.h"
#include "tests/multilogger/SimRig.h"

#include <QCoreApplication>
#include <QDir>
#include <QDirIterator>
#include <QFile>
#include <QProcess>
#include <QProcessEnvironment>

#include <gtest/gtest.h>

#include <csignal>
#include <optional>

using limnoro::sim::MdlFirmware;
using limnoro::sim::MdlSim;
using limnoro::sim::MdlSimServer;
using mltest::kWaitMs;
using MultiV2::TMainForm;

namespace {

constexpr char kPrjVar[] = "LIMNORO_ML_KILL_PRJ";
constexpr char kPortVar[] = "LIMNORO_ML_KILL_PORT";
constexpr char kPartVar[] = "LIMNORO_ML_KILL_PART";
constexpr char kAtVar[] = "LIMNORO_ML_KILL_AT"; // -1: count the bytes only

QByteArray ReadAll(const QString &path) {
    QFile f(path);
    return f.open(QIODevice::ReadOnly) ? f.readAll() : QByteArray();
}

std::vector<uint32_t> LogTimes(const MdlSim &sim, uint32_t to) {
    std::vector<uint32_t> out;
    for (const auto &it : sim.cfg.log)
        if ((it.time & 0x7FFFFFFF) <= to)
            out.push_back(it.time & 0x7FFFFFFF);
    return out;
}

// Every file below aFolder, relative to it.
QStringList Files(const QString &aFolder) {
    QStringList out;
    QDirIterator it(aFolder, QDir::Files | QDir::Hidden | QDir::System, QDirIterator::Subdirectories);
    while (it.hasNext())
        out << QDir(aFolder).relativeFilePath(it.next());
    out.sort();
    return out;
}

// The main window against the logger, connected, until its first read ended.
struct Window {
    std::unique_ptr<TMainForm> form;
    QStringList messages;
    Window(uint16_t aPort, const QString &aPrj) {
        form = std::make_unique<TMainForm>(QStringList{
            QStringLiteral("IP=127.0.0.1"), QStringLiteral("PORT=%1").arg(aPort), QStringLiteral("PRJROOT=") + aPrj});
        form->OnMessage = [this](const QString &t, TMsgDlgType, TMsgDlgButtons) {
            messages << t;
            return mrOk;
        };
        form->show();
    }
    bool ConnectAndRead() {
        form->ActConnect->trigger();
        return QTest::qWaitFor([&] { return form->IsConnected && !form->IsFirstCall && form->ReadCount >= 1; },
                               kWaitMs);
    }
};

} // namespace

// The killed read, as a program of its own (started by the test below).
TEST(MultiReadKillChild, Run) {
    const QString prj = qEnvironmentVariable(kPrjVar);
    if (prj.isEmpty())
        GTEST_SKIP() << "started by MultiReadKill.TheNextReadLosesNothingAndLeavesNothing only";
    const int64_t at = qEnvironmentVariable(kAtVar).toLongLong();
    const QString part = qEnvironmentVariable(kPartVar);
    std::optional<faulttest::WriteFault> fault;
    if (at < 0)
        fault.emplace(part, INT64_MAX, faulttest::TFault::DiskFull);
    else
        fault.emplace(part, at, faulttest::TFault::Kill);
    Window w(uint16_t(qEnvironmentVariableIntValue(kPortVar)), prj);
    ASSERT_TRUE(w.ConnectAndRead()) << w.messages.join(" | ").toStdString();
    // Only a run that counts gets here: the bytes the read wrote.
    std::printf("BYTES=%lld\n", static_cast<long long>(fault->Bytes()));
    std::fflush(stdout);
}

TEST(MultiReadKill, TheNextReadLosesNothingAndLeavesNothing) {
    limnoro::test::IsolatedHome home;
    MdlSimServer server;
    limnoro::sim::MakeDemoLogger(server.sim, MdlFirmware::Classic, 2, 2, 1, 20);
    server.sim.cfg.pin = "9876";
    server.sim.cfg.growWhileRunning = false;
    ASSERT_TRUE(server.Listen());
    const MdlSim &sim = server.sim;
    const int rs = sim.RecSizeWithT();

    // The project holds the first 20 records from an earlier read; the
    // logger has recorded 12 more since, which the killed read fetches.
    const QString before = home.path(QStringLiteral("before/"));
    {
        Window w(server.Port(), before);
        ASSERT_TRUE(w.ConnectAndRead()) << w.messages.join(" | ").toStdString();
    }
    server.sim.AddRecords(12);
    const QString serial = QStringLiteral("%1").arg(sim.cfg.serialId & 0xFFF, 3, 16, QLatin1Char('0')).toUpper();
    const QString counter = QStringLiteral("%1").arg(sim.cfg.recCounter, 3, 16, QLatin1Char('0')).toUpper();
    const QString folder = "M/M" + serial + "/" + counter + "/";
    const QString base = serial + counter;
    ASSERT_TRUE(QFile::exists(before + folder + "DM" + base + ".MDL"));

    int run = 0;
    // The read in a child program on a copy of the project; its wait status.
    const auto child = [&](QProcess &p, const QString &aPrj, const QString &aPart, int64_t aAt) {
        QDir().mkpath(aPrj);
        EXPECT_TRUE(limnoro::test::CopyTree(before, aPrj));
        QProcessEnvironment env = QProcessEnvironment::systemEnvironment();
        env.insert(kPrjVar, aPrj);
        env.insert(kPortVar, QString::number(server.Port()));
        env.insert(kPartVar, aPrj + aPart);
        env.insert(kAtVar, QString::number(aAt));
        p.setProcessEnvironment(env);
        p.setProcessChannelMode(QProcess::ForwardedErrorChannel);
        p.start(QCoreApplication::applicationFilePath(), {"--gtest_filter=MultiReadKillChild.Run"});
        // The logger answers from this program's event loop meanwhile.
        EXPECT_TRUE(QTest::qWaitFor([&] { return p.state() == QProcess::NotRunning; }, kWaitMs));
    };
    const auto count = [&](const QString &aPart) {
        QProcess p;
        child(p, home.path(QStringLiteral("count%1/").arg(++run)), aPart, -1);
        const QByteArray out = p.readAllStandardOutput();
        EXPECT_EQ(p.exitStatus(), QProcess::NormalExit);
        EXPECT_EQ(p.exitCode(), 0) << out.toStdString();
        const qsizetype at = out.indexOf("BYTES=");
        const int64_t bytes = at < 0 ? int64_t(-1) : out.mid(at + 6, out.indexOf('\n', at) - at - 6).toLongLong();
        if (bytes <= 0)
            ADD_FAILURE() << "the read wrote nothing into " << aPart.toStdString() << ":\n" << out.toStdString();
        return bytes;
    };

    const int64_t all = count(folder);
    ASSERT_GT(all, int64_t(12) * rs);
    ASSERT_EQ(count(folder + "DM" + base + ".TMP"), int64_t(12) * rs);
    const int64_t logBytes = count(folder + "LM" + base + ".TMP");
    ASSERT_GE(logBytes, 2 * 32) << "the new records bring log items";

    struct Point {
        QString what, part;
        int64_t at;
    };
    std::vector<Point> points = {
        {"inside record 6 of the actual data", folder + "DM" + base + ".TMP", int64_t(5) * rs + 3},
        {"at the boundary of record 6", folder + "DM" + base + ".TMP", int64_t(5) * rs},
        {"at its first record", folder + "DM" + base + ".TMP", 0},
        {"inside log item 2 of the actual log", folder + "LM" + base + ".TMP", 32 + 7},
        {"at the boundary of log item 2", folder + "LM" + base + ".TMP", 32},
    };
    // Across all the read writes, its merge into the main files included.
    constexpr int kSpread = 6;
    for (int i = 1; i <= kSpread; ++i)
        points.push_back(
            {QStringLiteral("byte %1 of %2 in the recording's folder").arg(all * i / (kSpread + 1)).arg(all), folder,
             all * i / (kSpread + 1)});
    points.push_back({"at the last byte in the recording's folder", folder, all - 1});

    const QByteArray records =
        QByteArray(reinterpret_cast<const char *>(sim.records.data()), qsizetype(sim.records.size()));
    const std::vector<uint32_t> items = LogTimes(sim, sim.RecordTime(size_t(sim.NumRecords() - 1)));
    QStringList expected{"M" + serial + "/AM" + base + ".DEV", folder.mid(2) + "DM" + base + ".MDL",
                         folder.mid(2) + "GM" + base + ".JSON", folder.mid(2) + "LM" + base + ".LOG"};
    expected.sort();
    for (const Point &pt : points) {
        SCOPED_TRACE(pt.what.toStdString());
        const QString prj = home.path(QStringLiteral("kill%1/").arg(++run));
        QProcess p;
        child(p, prj, pt.part, pt.at);
        ASSERT_EQ(p.exitStatus(), QProcess::CrashExit);
        // The next connection reads again and mends what the killed read left.
        Window w(server.Port(), prj);
        ASSERT_TRUE(w.ConnectAndRead()) << w.messages.join(" | ").toStdString();
        EXPECT_TRUE(w.messages.isEmpty()) << w.messages.join(" | ").toStdString();
        const QString data = w.form->Files.MainDTA.Path(), log = w.form->Files.MainLOG.Path();
        w.form.reset();
        EXPECT_EQ(ReadAll(data), records);
        EXPECT_EQ(mltest::FileLogTimes(ReadAll(log)), items);
        EXPECT_EQ(Files(prj + "M/").join(' ').toStdString(), expected.join(' ').toStdString());
        if (HasFailure())
            break;
    }
}
