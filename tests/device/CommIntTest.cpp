// The serial port driver on a pseudo-terminal pair: the test holds the
// master side, the driver opens the terminal's path like a port.

#include "device/CommInt.h"
#include "base/KVLocalization.h"
#include "platform/KVRegistry.h"
#include "tests/common/TestEnv.h"

#include <gtest/gtest.h>

#include <QCoreApplication>
#include <QDir>
#include <QFile>
#include <QFileInfo>
#include <QProcess>
#include <QTemporaryDir>
#include <QTest>
#include <QThread>

#include <asm/termbits.h>
#include <sys/ioctl.h>

#include <cerrno>
#include <chrono>
#include <cstdio>
#include <ctime>
#include <fcntl.h>
#include <functional>
#include <string>
#include <sys/stat.h>
#include <unistd.h>

namespace {

constexpr int kWaitMs = 5000; // generous: only a broken driver waits this long

class PtyPair {
public:
    PtyPair() {
        master = ::posix_openpt(O_RDWR | O_NOCTTY | O_CLOEXEC);
        if (master < 0 || ::grantpt(master) != 0 || ::unlockpt(master) != 0)
            return;
        char name[128] = {};
        ::ptsname_r(master, name, sizeof name);
        path = QString::fromLocal8Bit(name);
        // Held open so the terminal survives the driver closing it.
        keep = ::open(name, O_RDWR | O_NOCTTY | O_NONBLOCK | O_CLOEXEC);
        ::fcntl(master, F_SETFL, ::fcntl(master, F_GETFL) | O_NONBLOCK);
    }
    ~PtyPair() {
        if (keep >= 0)
            ::close(keep);
        if (master >= 0)
            ::close(master);
    }
    void Write(const QByteArray &b) const { ASSERT_EQ(::write(master, b.constData(), b.size()), b.size()); }
    QByteArray ReadAvailable() const {
        QByteArray out;
        char buf[4096];
        ssize_t n;
        while ((n = ::read(master, buf, sizeof buf)) > 0)
            out.append(buf, n);
        return out;
    }
    termios2 Termios() const {
        termios2 t{};
        ::ioctl(master, TCGETS2, &t);
        return t;
    }
    int master = -1;
    int keep = -1;
    QString path;
};

struct Port : TComm {
    explicit Port(const QString &path) { SetDeviceName(path); }
};

// The message up to its code: the part every port error starts with; what
// follows (device, system text, what to do) is checked below.
std::string OpenError(TComm &c) {
    try {
        c.Open();
    } catch (const ECommError &e) {
        const qsizetype code = e.Message.indexOf(QStringLiteral(" (Error: "));
        return e.Message.left(e.Message.indexOf(QStringLiteral(") "), code) + 2).toStdString();
    }
    return "";
}

// An empty plain file in the test's home: a path that opens but is no port;
// empty when it cannot be made.
QString PlainFile(const limnoro::test::IsolatedHome &aHome) {
    const QString file = aHome.path("plain.txt");
    QFile f(file);
    return f.open(QIODevice::WriteOnly) ? file : QString();
}

TEST(CommTest, SecondOpenOfAPortFails) {
    PtyPair pty;
    ASSERT_FALSE(pty.path.isEmpty());
    Port first(pty.path);
    Port second(pty.path);
    EXPECT_EQ(OpenError(first), "");
    EXPECT_EQ(OpenError(second), "Error accessing specified device (Error: 16) ");
    EXPECT_FALSE(second.Enabled());
    EXPECT_EQ(OpenError(first), "Port already assigned (open) (Error: -1) ");
    first.Close();
    EXPECT_EQ(OpenError(second), ""); // free again after close
    second.Close();
    EXPECT_EQ(OpenError(first), ""); // and a port reopens after close
}

TEST(CommTest, OpenRefusesWhatIsNoPort) {
    limnoro::test::IsolatedHome home;
    const QString file = PlainFile(home);
    ASSERT_FALSE(file.isEmpty());
    struct Case {
        QString path;
        std::string message;
    };
    const Case cases[] = {
        {home.path("missing"), "Error accessing specified device (Error: 2) "},
        {file, "Invalid device handle, access denied (Error: -1) "},
        {QStringLiteral("/dev/null"), "Invalid device handle, access denied (Error: -1) "},
    };
    for (const Case &c : cases) {
        SCOPED_TRACE(c.path.toStdString());
        Port p(c.path);
        EXPECT_EQ(OpenError(p), c.message);
        EXPECT_FALSE(p.Enabled());
        EXPECT_FALSE(p.IsOpen());
    }
}

TEST(CommTest, FixedSettingsCannotChangeWhileOpen) {
    PtyPair pty;
    Port p(pty.path);
    p.Open();
    EXPECT_NO_THROW(p.SetDeviceName(pty.path));
    EXPECT_NO_THROW(p.SetReadBufSize(4096));
    EXPECT_NO_THROW(p.SetMonitorEvents(kAllCommEvents));
    EXPECT_THROW(p.SetDeviceName(QStringLiteral("/dev/ttyS9")), ECommError);
    EXPECT_THROW(p.SetReadBufSize(100), ECommError);
    EXPECT_THROW(p.SetWriteBufSize(100), ECommError);
    EXPECT_THROW(p.SetMonitorEvents(CommEvent(evRxChar)), ECommError);
    p.Close();
    EXPECT_NO_THROW(p.SetReadBufSize(100));
}

TEST(CommTest, LineSettingsReachTheFarSide) {
    PtyPair pty;
    Port p(pty.path);
    p.SetBaudRate(br57600); // closed: stored for the next open
    p.Open();
    EXPECT_EQ(pty.Termios().c_ospeed, 57600u);
    struct Case {
        TBaudrate baud;
        TParity parity;
        TStopbits stop;
        TDatabits data;
        uint32_t bps;
        unsigned cflags; // expected among the far side's flags
    };
    const Case cases[] = {
        {br9600, paNone, sb10, da8, 9600, CS8},
        {br19200, paNone, sb20, da7, 19200, CS7 | CSTOPB},
        {br115200, paNone, sb10, da8, 115200, CS8},
        {br14400, paNone, sb10, da6, 14400, CS6}, // not a standard Linux rate
        {br2400, paNone, sb15, da5, 2400, CS5 | CSTOPB},
    };
    for (const Case &c : cases) {
        SCOPED_TRACE(BaudrateToBps(c.baud));
        p.SetDatabits(c.data);
        p.SetStopbits(c.stop);
        p.SetParity(c.parity);
        p.SetBaudRate(c.baud);
        const termios2 t = pty.Termios();
        EXPECT_EQ(t.c_ospeed, c.bps);
        EXPECT_EQ(t.c_cflag & c.cflags, c.cflags);
        EXPECT_EQ(t.c_lflag & (ICANON | ECHO | ISIG), 0u); // raw
        EXPECT_EQ(t.c_oflag & OPOST, 0u);
    }
    // A pseudo-terminal has no parity: asked for, it is refused, not
    // dropped in silence.
    EXPECT_THROW(p.SetParity(paEven), ECommError);
}

TEST(CommTest, SettingsLinuxCannotDoAreRefused) {
    struct Case {
        const char *what;
        std::function<void(TComm &)> set;
    };
    const Case cases[] = {
        {"four data bits", [](TComm &c) { c.SetDatabits(da4); }},
        {"1.5 stop bits with 8 data bits", [](TComm &c) { c.SetStopbits(sb15); }},
        {"DSR/DTR handshake", [](TComm &c) { c.SetFlowControl(fcDTR); }},
        {"null stripping", [](TComm &c) { c.SetOptions(CommOption(coNullStrip)); }},
    };
    PtyPair pty;
    for (const Case &c : cases) {
        SCOPED_TRACE(c.what);
        Port open(pty.path);
        open.Open();
        try {
            c.set(open);
            ADD_FAILURE() << "not refused";
        } catch (const ECommError &e) {
            EXPECT_TRUE(e.Message.startsWith(QStringLiteral("Error updating DataControlBlock (Error: 22)")));
            EXPECT_FALSE(e.Detail.isEmpty());
        }
        open.Close();
        // Refused at open as well: the port is not left half open.
        Port closed(pty.path);
        c.set(closed);
        EXPECT_EQ(OpenError(closed).rfind("Error updating DataControlBlock", 0), 0u);
        EXPECT_FALSE(closed.Enabled());
    }
}

TEST(CommTest, ReceivedBytesArriveOnTheMainThread) {
    PtyPair pty;
    Port p(pty.path);
    QByteArray got;
    bool offThread = false;
    p.OnRxChar = [&](TCustomComm *s, uint32_t count) {
        offThread |= QThread::currentThread() != QCoreApplication::instance()->thread();
        EXPECT_GT(count, 0u);
        QByteArray buf(static_cast<int>(count), '\0');
        const int n = s->Read(buf.data(), static_cast<int>(count));
        if (n > 0)
            got.append(buf.left(n));
    };
    p.Open();
    pty.Write("hello");
    EXPECT_TRUE(QTest::qWaitFor([&] { return got.size() >= 5; }, kWaitMs));
    pty.Write(QByteArray(3000, 'x'));
    EXPECT_TRUE(QTest::qWaitFor([&] { return got.size() >= 3005; }, kWaitMs));
    EXPECT_EQ(got.left(5), QByteArray("hello"));
    EXPECT_FALSE(offThread);
}

TEST(CommTest, UnreadBytesAreReportedOnceUntilMoreArrive) {
    PtyPair pty;
    Port p(pty.path);
    std::vector<uint32_t> counts;
    p.OnRxChar = [&](TCustomComm *, uint32_t count) { counts.push_back(count); }; // reads nothing
    p.Open();
    pty.Write("ab");
    EXPECT_TRUE(QTest::qWaitFor([&] { return !counts.empty(); }, kWaitMs));
    // A write's report comes through the same event wait after it: a
    // second report of the unread bytes would have come by then.
    int txEmpty = 0;
    p.OnTxEmpty = [&](TCustomComm *) { ++txEmpty; };
    ASSERT_EQ(p.Write("z", 1), 1);
    EXPECT_TRUE(QTest::qWaitFor([&] { return txEmpty > 0; }, kWaitMs));
    EXPECT_EQ(counts.size(), 1u);
    pty.Write("c");
    EXPECT_TRUE(QTest::qWaitFor([&] { return counts.size() >= 2; }, kWaitMs));
    EXPECT_EQ(counts.back(), 3u);
    EXPECT_EQ(p.InQueCount(), 3);
    p.PurgeIn();
    EXPECT_EQ(p.InQueCount(), 0);
}

TEST(CommTest, WriteReachesTheFarSideAndReportsTransmitEmpty) {
    // In RS485 mode too: a terminal without modem lines still works.
    for (bool is485 : {false, true}) {
        SCOPED_TRACE(is485);
        PtyPair pty;
        Port p(pty.path);
        p.Is485 = p.UseDTR = p.UseRTS = is485;
        int txEmpty = 0;
        p.OnTxEmpty = [&](TCustomComm *) { ++txEmpty; };
        p.Open();
        EXPECT_EQ(p.Write("\x02\x00\x00\x00\x00\x00\xFD\x03", 8), 8);
        EXPECT_TRUE(QTest::qWaitFor([&] { return txEmpty > 0; }, kWaitMs));
        EXPECT_EQ(pty.ReadAvailable(), QByteArray("\x02\x00\x00\x00\x00\x00\xFD\x03", 8));
        // Bytes from the far side come through the same event wait after
        // it: a second report of the write would have come by then.
        int rx = 0;
        p.OnRxChar = [&](TCustomComm *, uint32_t) { ++rx; };
        pty.Write("m");
        EXPECT_TRUE(QTest::qWaitFor([&] { return rx > 0; }, kWaitMs));
        EXPECT_EQ(txEmpty, 1); // once per write, not while idle
    }
}

TEST(CommTest, WriteTimesOutWhenTheFarSideDoesNotRead) {
    PtyPair pty;
    Port p(pty.path);
    p.WriteTimeout = 100;
    p.Open();
    const QByteArray big(1 << 20, 'z');
    const auto t0 = std::chrono::steady_clock::now();
    EXPECT_EQ(p.Write(big.constData(), static_cast<int>(big.size())), -1);
    const auto ms =
        std::chrono::duration_cast<std::chrono::milliseconds>(std::chrono::steady_clock::now() - t0).count();
    EXPECT_GE(ms, 90);
    EXPECT_LT(ms, kWaitMs);
}

TEST(CommTest, ClosedPortReadsNothing) {
    Port p(QStringLiteral("/dev/null"));
    char c;
    EXPECT_EQ(p.Read(&c, 1), 0);
    EXPECT_EQ(p.InQueCount(), -1);
    EXPECT_EQ(p.OutQueCount(), -1);
    EXPECT_FALSE(p.CTS());
    EXPECT_FALSE(p.CtsHold());
    EXPECT_NO_THROW(p.PurgeIn());
    try {
        p.SetDTRState(true);
        ADD_FAILURE();
    } catch (const ECommError &e) {
        EXPECT_TRUE(e.Message.startsWith(QStringLiteral("Port not open, unable to complete operation (Error: -1) ")));
        EXPECT_EQ(e.Device, QStringLiteral("/dev/null"));
    }
}

TEST(CommTest, HandlerMayCloseAndReopenThePort) {
    // As a baud change does from inside a port event.
    PtyPair pty;
    Port p(pty.path);
    QByteArray got;
    int reopened = 0;
    p.OnRxChar = [&](TCustomComm *s, uint32_t) {
        char buf[64];
        const int n = s->Read(buf, sizeof buf);
        got.append(buf, n > 0 ? n : 0);
        if (got == "1" && reopened == 0) {
            s->Close();
            s->SetBaudRate(br38400);
            s->Open();
            ++reopened;
        }
    };
    p.Open();
    pty.Write("1");
    EXPECT_TRUE(QTest::qWaitFor([&] { return reopened == 1; }, kWaitMs));
    pty.Write("2");
    EXPECT_TRUE(QTest::qWaitFor([&] { return got == "12"; }, kWaitMs));
    EXPECT_EQ(pty.Termios().c_ospeed, 38400u);
}

TEST(CommTest, PortNamesResolveThroughTheSettings) {
    limnoro::test::IsolatedHome home;
    PtyPair pty;
    {
        kvplatform::TKVRegistry reg(kvplatform::HKEY_CURRENT_USER, kvplatform::KEY_ALL_ACCESS);
        ASSERT_TRUE(reg.OpenKey(QStringLiteral("SOFTWARE\\KELVARA\\LIMNORO_NG\\PORTS"), true));
        reg.WriteString(QStringLiteral("COM3"), pty.path);
        reg.WriteString(QStringLiteral("Standard COM"), pty.path);
    }
    EXPECT_EQ(KVSerial::ResolvePortName(QStringLiteral("COM3")), pty.path);
    EXPECT_EQ(KVSerial::ResolvePortName(QStringLiteral("Standard COM")), pty.path);
    EXPECT_EQ(KVSerial::ResolvePortName(QStringLiteral("COM4")), QStringLiteral("/dev/ttyS3"));
    EXPECT_EQ(KVSerial::ResolvePortName(QStringLiteral("/dev/ttyUSB0")), QStringLiteral("/dev/ttyUSB0"));
    Port p(QStringLiteral("COM3"));
    EXPECT_EQ(OpenError(p), "");
    EXPECT_EQ(p.Write("x", 1), 1);
    EXPECT_TRUE(QTest::qWaitFor([&] { return pty.ReadAvailable() == "x"; }, kWaitMs));
}

// ---- errors a user can act on ------------------------------------------------

struct Language {
    explicit Language(int aLanguage) { CachedLanguage = aLanguage; }
    ~Language() { CachedLanguage = kLangUnknown; }
};

ECommError CaughtOpen(TComm &c) {
    try {
        c.Open();
    } catch (const ECommError &e) {
        return e;
    }
    ADD_FAILURE() << "opened";
    return ECommError(QString(), 0);
}

double CpuSeconds() {
    timespec t{};
    ::clock_gettime(CLOCK_PROCESS_CPUTIME_ID, &t);
    return double(t.tv_sec) + double(t.tv_nsec) / 1e9;
}

// A bus port name no one mapped to a device is refused as such: never
// opened as a file of the working folder (here a link to a working
// terminal), and told without a system text about a missing file.
TEST(CommErrors, AnUnmappedPortNameIsRefusedNotOpenedAsARelativePath) {
    limnoro::test::IsolatedHome home;
    PtyPair pty;
    QTemporaryDir cwd;
    ASSERT_TRUE(QFile::link(pty.path, cwd.filePath("BUS1")));
    const QString saved = QDir::currentPath();
    ASSERT_TRUE(QDir::setCurrent(cwd.path()));
    struct Case {
        int language;
        QString rest;
    };
    for (const Case &c : {Case{kLangEnglish, "The port name \"BUS1\" is not mapped to a serial device."},
                          Case{kLangGerman, QString::fromUtf8("Der Schnittstellenname \"BUS1\" ist keinem seriellen "
                                                              "Gerät zugeordnet.")}}) {
        Language language(c.language);
        Port p(QStringLiteral("BUS1"));
        const ECommError e = CaughtOpen(p);
        EXPECT_EQ(e.Kind, TCommErrorKind::NotMapped);
        EXPECT_TRUE(e.Message.endsWith(") " + c.rest)) << qPrintable(e.Message);
        EXPECT_FALSE(e.Message.contains("No such file")) << qPrintable(e.Message);
        EXPECT_FALSE(p.Enabled());
    }
    QDir::setCurrent(saved);
    // Mapped, the same name opens its device.
    {
        kvplatform::TKVRegistry reg(kvplatform::HKEY_CURRENT_USER, kvplatform::KEY_ALL_ACCESS);
        ASSERT_TRUE(reg.OpenKey(QStringLiteral("SOFTWARE\\KELVARA\\LIMNORO_NG\\PORTS"), true));
        reg.WriteString(QStringLiteral("BUS1"), pty.path);
    }
    Port mapped(QStringLiteral("BUS1"));
    EXPECT_EQ(OpenError(mapped), "");
}

// Every failed open names the device and the system's own text, and says
// what to do, in the user's language; the text of the failure and its code
// lead as they always did.
TEST(CommErrors, FailedOpensNameTheDeviceTheSystemTextAndWhatToDo) {
    limnoro::test::IsolatedHome home;
    PtyPair pty;
    Port holder(pty.path);
    holder.Open();
    const QString file = PlainFile(home);
    ASSERT_FALSE(file.isEmpty());
    struct Case {
        QString path;
        int language;
        TCommErrorKind kind;
        QString head, rest;
    };
    const QString missing = home.path("ttyUSB7");
    const Case cases[] = {
        {missing, kLangEnglish, TCommErrorKind::DeviceMissing, "Error accessing specified device (Error: 2) ",
         "Device " + missing +
             ": No such file or directory. The device is not present: check that it is plugged in "
             "and that the port names the right device."},
        {missing, kLangGerman, TCommErrorKind::DeviceMissing, "Error accessing specified device (Error: 2) ",
         QString::fromUtf8("Gerät ") + missing +
             QString::fromUtf8(": No such file or directory. Das Gerät ist nicht "
                               "vorhanden: prüfen Sie, ob es angeschlossen ist und "
                               "ob die Schnittstelle auf das richtige Gerät zeigt.")},
        {pty.path, kLangEnglish, TCommErrorKind::DeviceBusy, "Error accessing specified device (Error: 16) ",
         "Device " + pty.path +
             ": Device or resource busy. Another program is using the port; close it and try again."},
        {file, kLangEnglish, TCommErrorKind::Other, "Invalid device handle, access denied (Error: -1) ",
         "Device " + file + " is not a serial port."},
    };
    for (const Case &c : cases) {
        SCOPED_TRACE(c.rest.toStdString());
        Language language(c.language);
        Port p(c.path);
        const ECommError e = CaughtOpen(p);
        EXPECT_EQ(e.Message, c.head + c.rest);
        EXPECT_EQ(e.Kind, c.kind);
        EXPECT_EQ(e.Device, c.path);
        EXPECT_FALSE(p.DeviceRemoved());
    }
}

// A user who may not use the port is told to join the device's group and
// to log in again; the group is the device's own where that group may use
// it, dialout where the device cannot be looked at, and none where no group
// may use it.
TEST(CommErrors, PermissionDeniedTellsHowToJoinTheGroup) {
    Language english(kLangEnglish);
    EXPECT_EQ(CommOpenErrorKind(EACCES, false), TCommErrorKind::PermissionDenied);
    EXPECT_EQ(CommOpenErrorKind(EPERM, true), TCommErrorKind::PermissionDenied);
    EXPECT_EQ(CommOpenErrorKind(ENOENT, true), TCommErrorKind::DeviceRemoved);
    EXPECT_EQ(CommOpenErrorKind(EIO, false), TCommErrorKind::DeviceMissing);
    EXPECT_EQ(CommErrorExplanation(EACCES, "/dev/ttyUSB0", TCommErrorKind::PermissionDenied),
              "Device /dev/ttyUSB0: Permission denied. You may not use this serial port. Add your user to its group "
              "with the command \"sudo usermod -aG dialout $USER\", then log out and log in again.");
    {
        Language german(kLangGerman);
        EXPECT_EQ(CommPermissionHint("/dev/ttyUSB0"),
                  QString::fromUtf8("Sie dürfen diese serielle Schnittstelle nicht benutzen. Nehmen Sie Ihren "
                                    "Benutzer mit dem Befehl \"sudo usermod -aG dialout $USER\" in die Gruppe auf und "
                                    "melden Sie sich danach ab und wieder an."));
    }
    if (::geteuid() != 0)
        GTEST_SKIP() << "giving a file to another group needs root";
    QTemporaryDir dir;
    const QString device = dir.filePath("ttyX");
    QFile f(device);
    ASSERT_TRUE(f.open(QIODevice::WriteOnly));
    f.close();
    constexpr gid_t kUucp = 10; // Debian's uucp group
    ASSERT_EQ(::chown(device.toLocal8Bit().constData(), 0, kUucp), 0);
    ASSERT_EQ(::chmod(device.toLocal8Bit().constData(), 0660), 0);
    EXPECT_TRUE(CommPermissionHint(device).contains("\"sudo usermod -aG uucp $USER\""));
    // Where no group may use the device, joining one cannot help: the hint
    // says so, with the device's owner, group and mode.
    ASSERT_EQ(::chmod(device.toLocal8Bit().constData(), 0600), 0);
    EXPECT_EQ(CommPermissionHint(device),
              "You may not use this serial port, and no group may (owner root, group uucp, mode 0600): joining a "
              "group does not help. Ask the administrator to give the device a group that may read and write it (for "
              "example with a udev rule for the group dialout).");
    ASSERT_EQ(::chown(device.toLocal8Bit().constData(), 0, 0), 0);
    ASSERT_EQ(::chmod(device.toLocal8Bit().constData(), 0660), 0); // root's group is no group to join
    EXPECT_TRUE(CommPermissionHint(device).contains("owner root, group root, mode 0660"))
        << qPrintable(CommPermissionHint(device));
    EXPECT_FALSE(CommPermissionHint(device).contains("usermod"));
    {
        Language german(kLangGerman);
        EXPECT_TRUE(CommPermissionHint(device).startsWith(QString::fromUtf8(
            "Sie dürfen diese serielle Schnittstelle nicht benutzen, und keine Gruppe darf es (Besitzer root, Gruppe "
            "root, Modus 0660): der Beitritt zu einer Gruppe hilft nicht.")));
    }
}

// Run by the test below as another user: opens the port the environment
// names and prints what a program would show.
TEST(CommErrorsAsAnotherUser, OpenThePortNamedByTheEnvironment) {
    const QString path = qEnvironmentVariable("LIMNORO_TEST_PORT");
    if (path.isEmpty())
        GTEST_SKIP() << "run by PortOfMode0600RefusesAnotherUserWithTheFix";
    Language english(kLangEnglish);
    Port p(path);
    const ECommError e = CaughtOpen(p);
    std::printf("MESSAGE=%s\n", e.Message.toLocal8Bit().constData());
    EXPECT_TRUE(e.IsPermissionDenied());
}

// A user without the port's group, as on a machine where the user is not
// in dialout: a terminal of mode 0600 opened as "nobody".
TEST(CommErrors, PortOfMode0600RefusesAnotherUserWithTheFix) {
    if (::geteuid() != 0)
        GTEST_SKIP() << "needs root to run a process as another user";
    PtyPair pty;
    ASSERT_EQ(::chmod(pty.path.toLocal8Bit().constData(), 0600), 0);
    // The build may sit in a folder only its owner may enter (a clone in a
    // private temporary folder): the other user runs a copy of this program
    // from a folder it may enter.
    QTemporaryDir shared(QStringLiteral("/tmp/limnoro-as-other-XXXXXX"));
    ASSERT_TRUE(shared.isValid());
    const QString copy = shared.filePath(QStringLiteral("tests_as_other"));
    ASSERT_TRUE(QFile::copy(QCoreApplication::applicationFilePath(), copy));
    ASSERT_EQ(::chmod(shared.path().toLocal8Bit().constData(), 0755), 0);
    ASSERT_EQ(::chmod(copy.toLocal8Bit().constData(), 0755), 0);
    QProcess child;
    child.setProgram(QStringLiteral("runuser"));
    child.setArguments({"-u", "nobody", "--", "env", "TMPDIR=/tmp", "HOME=/tmp", "QT_QPA_PLATFORM=offscreen",
                        "LIMNORO_TEST_PORT=" + pty.path, copy, "--gtest_filter=CommErrorsAsAnotherUser.*"});
    child.start();
    ASSERT_TRUE(child.waitForFinished(60000));
    if (child.exitCode() == 126 || child.exitCode() == 127)
        GTEST_SKIP() << "the other user cannot run a program from /tmp (exit " << child.exitCode()
                     << "): " << child.readAllStandardError().toStdString();
    const QString out = QString::fromLocal8Bit(child.readAllStandardOutput());
    EXPECT_EQ(child.exitCode(), 0) << out.toStdString() << child.readAllStandardError().toStdString();
    // The terminal is root's, of mode 0600: no group to join.
    EXPECT_TRUE(out.contains("MESSAGE=Error accessing specified device (Error: 13) Device " + pty.path +
                             ": Permission denied. You may not use this serial port, and no group may (owner root, "
                             "group " +
                             QFileInfo(pty.path).group() + ", mode 0600): joining a group does not help."))
        << out.toStdString();
}

// A device that goes while open (the far end of the terminal closed, as a
// USB adapter pulled out): reported once, reads and writes fail as removed,
// the wait ends instead of spinning, and the reopen says the device was
// removed where a port that never had it says it is missing.
TEST(CommErrors, ARemovedDeviceIsReportedOnceAndNothingSpins) {
    Language english(kLangEnglish);
    PtyPair pty;
    Port p(pty.path);
    int removed = 0;
    p.OnDeviceRemoved = [&](TCustomComm *) { ++removed; };
    p.Open();
    ASSERT_EQ(p.Write("x", 1), 1);
    ::close(pty.master);
    pty.master = -1;
    EXPECT_TRUE(QTest::qWaitFor([&] { return removed > 0; }, kWaitMs));
    EXPECT_TRUE(p.DeviceRemoved());
    const double cpu = CpuSeconds();
    QTest::qWait(500);
    EXPECT_LT(CpuSeconds() - cpu, 0.25) << "the event wait spins on a hung-up line";
    EXPECT_EQ(removed, 1);

    const auto expectRemoved = [&](const std::function<void()> &io, const QString &head) {
        try {
            io();
            ADD_FAILURE() << "no error";
        } catch (const ECommError &e) {
            EXPECT_TRUE(e.IsDeviceRemoved());
            EXPECT_EQ(e.Message, head + "Device " + pty.path +
                                     ": Input/output error. The device was removed (unplugged or switched off).");
        }
    };
    expectRemoved([&] { p.Write("y", 1); }, "Write error (Error: 5) ");
    char c;
    expectRemoved([&] { p.Read(&c, 1); }, "Read error (Error: 5) ");
    p.Close();
    EXPECT_TRUE(p.DeviceRemoved()) << "kept after closing, for the program to say so";
    const ECommError again = CaughtOpen(p);
    EXPECT_TRUE(again.IsDeviceRemoved());
    EXPECT_TRUE(again.Message.startsWith("Error accessing specified device (Error: 2) Device " + pty.path));
    EXPECT_TRUE(again.Message.endsWith("The device was removed (unplugged or switched off)."));
    Port fresh(pty.path);
    EXPECT_EQ(CaughtOpen(fresh).Kind, TCommErrorKind::DeviceMissing);
    EXPECT_FALSE(fresh.DeviceRemoved());
}

TEST(CommErrors, RemovedTextCountsTheRecordsKept) {
    struct Case {
        int language, records;
        QString text;
    };
    const Case cases[] = {
        {kLangEnglish, -1, "The device /dev/ttyUSB0 was removed (unplugged or switched off)."},
        {kLangEnglish, 0,
         "The device /dev/ttyUSB0 was removed (unplugged or switched off). No records had been read before."},
        {kLangEnglish, 1,
         "The device /dev/ttyUSB0 was removed (unplugged or switched off). The record read before was saved."},
        {kLangEnglish, 1234,
         "The device /dev/ttyUSB0 was removed (unplugged or switched off). The 1234 records read before were saved."},
        {kLangGerman, 1234,
         QString::fromUtf8("Das Gerät /dev/ttyUSB0 wurde entfernt (abgezogen oder ausgeschaltet). Die 1234 zuvor "
                           "gelesenen Datensätze wurden gespeichert.")},
        {kLangGerman, 1,
         QString::fromUtf8("Das Gerät /dev/ttyUSB0 wurde entfernt (abgezogen oder ausgeschaltet). Der zuvor gelesene "
                           "Datensatz wurde gespeichert.")},
    };
    for (const Case &c : cases) {
        Language language(c.language);
        EXPECT_EQ(CommDeviceRemovedText("/dev/ttyUSB0", c.records), c.text);
    }
}

// A setting the device refuses is named in the user's language.
TEST(CommErrors, RefusedSettingsAreNamedInTheUsersLanguage) {
    PtyPair pty;
    Port p(pty.path);
    p.Open();
    for (int language : {kLangEnglish, kLangGerman}) {
        Language l(language);
        try {
            p.SetParity(paEven);
            ADD_FAILURE();
        } catch (const ECommError &e) {
            EXPECT_EQ(e.Message, "Error updating DataControlBlock (Error: 22) " +
                                     (language == kLangEnglish
                                          ? "Device " + pty.path + ": The device does not support this parity."
                                          : QString::fromUtf8("Gerät ") + pty.path +
                                                QString::fromUtf8(": Das Gerät unterstützt diese Parität nicht.")));
        }
        p.SetParity(paNone);
    }
}

} // namespace
