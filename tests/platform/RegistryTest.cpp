/*
 * Checks a registry kept in text files, one .reg file for each root key. Most tests work from both
 * sides: they write through TKVRegistry and look at the bytes of the file, or write the file and
 * read it through TKVRegistry. Loaded hives are cached in the process, so a test that wants to see
 * the file's contents must first change the file. Tests of locking start this same program again
 * as a writer, or fork a child, and let it work on the hive in the same isolated home folder.
 * Damaged files are noticed through a report handler shared by the process.
 */
#include "platform/KVRegistry.h"
#include "tests/common/TestEnv.h"

#include <QCoreApplication>
#include <QDir>
#include <QElapsedTimer>
#include <QFile>
#include <QProcess>
#include <QThread>
#include <csignal>
#include <gtest/gtest.h>
#include <memory>
#include <sys/wait.h>
#include <unistd.h>

using namespace kvplatform;
using limnoro::test::IsolatedHome;

namespace {
// Has no leading backslash, so it counts from the root only while no key is open. Tests that
// already have a key open put a backslash in front.
const QString kSetup = "SOFTWARE\\KELVARA\\LIMNORO_NG\\SETUP";

// A file that is missing or cannot be opened gives an empty array, so the checks on its contents
// fail instead of crashing.
QByteArray readFile(const QString &path) {
    QFile f(path);
    return f.open(QIODevice::ReadOnly) ? f.readAll() : QByteArray();
}

// Creates the folder first, since a fresh home has none, and replaces the old contents.
// ASSERT_TRUE leaves only this helper; the calling test runs on after a failure.
void writeFile(const QString &path, const QByteArray &bytes) {
    QDir().mkpath(QFileInfo(path).absolutePath());
    QFile f(path);
    ASSERT_TRUE(f.open(QIODevice::WriteOnly | QIODevice::Truncate));
    f.write(bytes);
}

// Collects the reports of damaged hive files during a test.
struct ReportCatcher {
    QStringList reports;
    ReportCatcher() {
        // The handler holds a pointer to this object, so the catcher must stay where it was built.
        SetRegistryReportHandler([this](const QString &r) { reports.append(r); });
    }
    // Takes the handler away before the list it appends to is gone.
    ~ReportCatcher() { SetRegistryReportHandler({}); }
};
} // namespace

TEST(Registry, HivesLiveInTheConfigAndMachineFolders) {
    IsolatedHome home;
    EXPECT_EQ(HiveFilePath(HKEY_CURRENT_USER), home.configHome() + "/Kelvara/HKEY_CURRENT_USER.reg");
    EXPECT_EQ(HiveFilePath(HKEY_LOCAL_MACHINE), home.systemConfigDir() + "/HKEY_LOCAL_MACHINE.reg");
    // Without the variable the machine hive falls back to the system-wide folder. The test asks
    // only for the path there.
    qunsetenv(kSystemConfigDirEnv);
    EXPECT_EQ(HiveFolder(HKEY_LOCAL_MACHINE), "/etc/xdg/Kelvara");
}

TEST(Registry, ValuesRoundTripThroughTheExportFormat) {
    IsolatedHome home;
    {
        TKVRegistry reg;
        ASSERT_TRUE(reg.OpenKey(kSetup, true));
        reg.WriteString("PathToDataDir", "/home/u/Documents/Kelvara/Data/");
        reg.WriteString("Quote", "a \"b\" c\\d");
        reg.WriteInteger("Language", 1);
        reg.WriteInteger("Negative", -2);
        reg.WriteString("Lines", "one\r\ntwo");
        reg.WriteString("Umlaut", QString::fromUtf8("Grüße"));
    }
    // Quotes and backslashes inside strings are escaped with a backslash, lines end in CR LF, and
    // integers are eight hex digits in two's complement, so -2 is fffffffe.
    const QByteArray text = readFile(HiveFilePath(HKEY_CURRENT_USER));
    EXPECT_TRUE(text.startsWith("Windows Registry Editor Version 5.00\r\n\r\n")) << text.constData();
    EXPECT_TRUE(text.contains("[HKEY_CURRENT_USER\\SOFTWARE\\KELVARA\\LIMNORO_NG\\SETUP]\r\n"));
    EXPECT_TRUE(text.contains("\"PathToDataDir\"=\"/home/u/Documents/Kelvara/Data/\"\r\n"));
    EXPECT_TRUE(text.contains("\"Quote\"=\"a \\\"b\\\" c\\\\d\"\r\n"));
    EXPECT_TRUE(text.contains("\"Language\"=dword:00000001\r\n"));
    EXPECT_TRUE(text.contains("\"Negative\"=dword:fffffffe\r\n"));
    EXPECT_TRUE(text.contains("[HKEY_CURRENT_USER\\SOFTWARE\\KELVARA]\r\n")); // parents exist too

    // A fresh process view: drop the cached hive by reading through a changed file.
    QByteArray touched = text;
    // A blank line at the end changes the file but none of its values, which makes the next access
    // load it again.
    touched.append("\r\n");
    writeFile(HiveFilePath(HKEY_CURRENT_USER), touched);
    TKVRegistry reg(HKEY_CURRENT_USER, KEY_READ);
    // Keys and value names are found in any letter case, while CurrentPath gives back the spelling
    // they were created with.
    ASSERT_TRUE(reg.OpenKeyReadOnly("software\\kelvara\\limnoro_ng\\setup"));
    EXPECT_EQ(reg.CurrentPath(), kSetup);
    EXPECT_EQ(reg.ReadString("pathtodatadir"), "/home/u/Documents/Kelvara/Data/");
    EXPECT_EQ(reg.ReadString("Quote"), "a \"b\" c\\d");
    EXPECT_EQ(reg.ReadInteger("LANGUAGE"), 1);
    EXPECT_EQ(reg.ReadInteger("Negative"), -2);
    EXPECT_EQ(reg.ReadString("Lines"), "one\r\ntwo");
    EXPECT_EQ(reg.ReadString("Umlaut"), QString::fromUtf8("Grüße"));
    EXPECT_EQ(reg.GetDataType("Language"), TRegDataType::DWord);
    // Names come back in the order they were written, also after a reload.
    EXPECT_EQ(reg.GetValueNames(), QStringList({"PathToDataDir", "Quote", "Language", "Negative", "Lines", "Umlaut"}));
}

TEST(Registry, WrongTypedAndMissingReadsFailAsTheRegistryDoes) {
    IsolatedHome home;
    TKVRegistry reg;
    ASSERT_TRUE(reg.OpenKey(kSetup, true));
    reg.WriteString("Text", "1");
    reg.WriteInteger("Number", 5);
    EXPECT_THROW(reg.ReadInteger("Text"), ERegistryException);
    EXPECT_THROW(reg.ReadString("Number"), ERegistryException);
    // A missing integer throws, but a missing string reads as empty. Callers that must tell an
    // empty string from a missing one need ValueExists.
    EXPECT_THROW(reg.ReadInteger("Missing"), ERegistryException);
    EXPECT_EQ(reg.ReadString("Missing"), "");
    EXPECT_TRUE(reg.ValueExists("TEXT"));
    EXPECT_FALSE(reg.ValueExists("Missing"));
    try {
        // The check above has already shown that this read throws; here only the wording of the
        // message matters.
        reg.ReadInteger("Text");
    } catch (const ERegistryException &e) {
        EXPECT_STREQ(e.what(), "Invalid data type for 'Text'");
    }
    // Overwriting with another type replaces the value, keeps its spelling.
    reg.WriteInteger("TEXT", 7);
    EXPECT_EQ(reg.ReadInteger("Text"), 7);
    // The overwritten value also keeps its place in the list, ahead of Number.
    EXPECT_EQ(reg.GetValueNames(), QStringList({"Text", "Number"}));
}

TEST(Registry, KeysOpenReadOnlyOrCreateOnWrite) {
    IsolatedHome home;
    TKVRegistry reg;
    EXPECT_FALSE(reg.KeyExists(kSetup));
    EXPECT_FALSE(reg.OpenKeyReadOnly(kSetup));
    EXPECT_FALSE(reg.OpenKey(kSetup, false));
    EXPECT_FALSE(QFile::exists(HiveFilePath(HKEY_CURRENT_USER))); // nothing written by looking

    // One call creates the whole chain of missing parents.
    ASSERT_TRUE(reg.OpenKey(kSetup + "\\PROJECTS\\PROJECT_0", true));
    // PROJECT_0 is open here, so the path needs the leading backslash to count from the root.
    EXPECT_TRUE(reg.KeyExists("\\" + kSetup + "\\PROJECTS"));
    reg.CloseKey();
    EXPECT_TRUE(reg.KeyExists(kSetup));

    // Relative to the open key unless the path starts with "\".
    ASSERT_TRUE(reg.OpenKey(kSetup, false));
    ASSERT_TRUE(reg.OpenKey("PROJECTS", false));
    EXPECT_EQ(reg.CurrentPath(), kSetup + "\\PROJECTS");
    // Created below PROJECTS, the key that is open. It becomes the open key itself, which is why
    // the next line returns by a full path.
    ASSERT_TRUE(reg.OpenKey("PROJECT_1", true));
    ASSERT_TRUE(reg.OpenKey("\\" + kSetup + "\\PROJECTS", false));
    EXPECT_EQ(reg.GetKeyNames(), QStringList({"PROJECT_0", "PROJECT_1"}));

    // A read-only open key takes no writes.
    ASSERT_TRUE(reg.OpenKeyReadOnly("\\" + kSetup));
    // The way the key was last opened decides: reg was built with the default access and has
    // written before, yet it may not write here.
    EXPECT_THROW(reg.WriteString("X", "y"), ERegistryException);
    TKVRegistry readOnly(HKEY_CURRENT_USER, KEY_READ);
    // An object with read access cannot create a key and gets false, whereas writing a value
    // through it throws.
    EXPECT_FALSE(readOnly.OpenKey(kSetup + "\\NEW", true));
    ASSERT_TRUE(readOnly.OpenKey(kSetup, false));
    EXPECT_THROW(readOnly.WriteInteger("X", 1), ERegistryException);

    TKVRegistry writer;
    ASSERT_TRUE(writer.OpenKey(kSetup, false));
    writer.WriteString("Gone", "soon");
    EXPECT_TRUE(writer.DeleteValue("GONE"));
    EXPECT_FALSE(writer.ValueExists("Gone"));
    // Deleting a value that is already gone is no error; it returns false.
    EXPECT_FALSE(writer.DeleteValue("Gone"));
    writer.CloseKey();
    // Deleting a key takes its subkeys with it. CloseKey comes first so that the path counts from
    // the root.
    EXPECT_TRUE(writer.DeleteKey(kSetup + "\\PROJECTS"));
    EXPECT_FALSE(writer.KeyExists(kSetup + "\\PROJECTS\\PROJECT_0"));
    EXPECT_TRUE(writer.KeyExists(kSetup));
}

TEST(Registry, MachineHiveIsReadFromItsFileAndNeverWritten) {
    IsolatedHome home;
    // The reader has to accept more than the writer produces: a UTF-8 byte order mark, bare LF
    // line ends, a comment line starting with ";", and hex data continued on the next line after a
    // backslash.
    writeFile(HiveFilePath(HKEY_LOCAL_MACHINE), "\xEF\xBB\xBFWindows Registry Editor Version 5.00\n\n"
                                                "; ports of this machine\n"
                                                "[HKEY_LOCAL_MACHINE\\SOFTWARE\\KELVARA\\LIMNORO_NG\\PORTS]\n"
                                                "\"COM1\"=\"/dev/ttyUSB0\"\n"
                                                "\"COM2\"=\"/dev/ttyS1\"\n\n"
                                                "[HKEY_LOCAL_MACHINE\\SOFTWARE\\KELVARA\\LIMNORO_NG\\SETUP]\n"
                                                "\"Language\"=dword:00000001\n"
                                                "\"Bin\"=hex:01,02,\\\n"
                                                "  03\n");
    // Both view flags lead to the same file, so a program finds the same values whichever of the
    // two it asks for.
    for (uint32_t view : {KEY_WOW64_64KEY, KEY_WOW64_32KEY}) {
        TKVRegistry reg(HKEY_LOCAL_MACHINE, KEY_READ | view);
        ASSERT_TRUE(reg.OpenKeyReadOnly("SOFTWARE\\KELVARA\\LIMNORO_NG\\PORTS"));
        EXPECT_EQ(reg.ReadString("COM1"), "/dev/ttyUSB0");
        EXPECT_EQ(reg.ReadString("com2"), "/dev/ttyS1");
        ASSERT_TRUE(reg.OpenKeyReadOnly("\\" + kSetup));
        EXPECT_EQ(reg.ReadInteger("Language"), 1);
        EXPECT_EQ(reg.GetDataType("Bin"), TRegDataType::Binary);
        EXPECT_THROW(reg.ReadString("Bin"), ERegistryException);
    }
    const QByteArray before = readFile(HiveFilePath(HKEY_LOCAL_MACHINE));
    // Even full access does not make this hive writable. Creating a key returns false, writing a
    // value throws, and the file must keep every byte.
    TKVRegistry reg(HKEY_LOCAL_MACHINE, KEY_ALL_ACCESS);
    EXPECT_FALSE(reg.OpenKey("SOFTWARE\\OTHER", true));
    ASSERT_TRUE(reg.OpenKey(kSetup, false));
    EXPECT_THROW(reg.WriteInteger("Language", 0), ERegistryException);
    EXPECT_EQ(readFile(HiveFilePath(HKEY_LOCAL_MACHINE)), before);

    // The user's hive is separate: the port setting there wins for the user.
    TKVRegistry user;
    // The same key path exists in both hives, and each object reads from the root it was built
    // with, so COM1 has two values side by side.
    ASSERT_TRUE(user.OpenKey("SOFTWARE\\KELVARA\\LIMNORO_NG\\PORTS", true));
    user.WriteString("COM1", "/dev/pts/7");
    TKVRegistry machine(HKEY_LOCAL_MACHINE, KEY_READ);
    ASSERT_TRUE(machine.OpenKeyReadOnly("SOFTWARE\\KELVARA\\LIMNORO_NG\\PORTS"));
    EXPECT_EQ(user.ReadString("COM1"), "/dev/pts/7");
    EXPECT_EQ(machine.ReadString("COM1"), "/dev/ttyUSB0");
}

TEST(Registry, AFileChangedByAnotherProgramIsReadAgain) {
    IsolatedHome home;
    TKVRegistry reg;
    ASSERT_TRUE(reg.OpenKey(kSetup, true));
    reg.WriteString("A", "1");
    // Replaces the file while reg still has the key open. The open key must go on working on the
    // new contents.
    writeFile(HiveFilePath(HKEY_CURRENT_USER), "Windows Registry Editor Version 5.00\r\n\r\n"
                                               "[HKEY_CURRENT_USER\\SOFTWARE\\KELVARA\\LIMNORO_NG\\SETUP]\r\n"
                                               "\"A\"=\"2\"\r\n\"B\"=dword:0000000a\r\n");
    EXPECT_EQ(reg.ReadString("A"), "2");
    EXPECT_EQ(reg.ReadInteger("B"), 10);
    // A write has to load the changed file before it saves. Saving the cached hive instead would
    // bring back the old A and lose B.
    reg.WriteString("C", "3"); // applied to the new contents, keeps B
    EXPECT_TRUE(readFile(HiveFilePath(HKEY_CURRENT_USER)).contains("\"B\"=dword:0000000a"));
}

// One program writing its values: run as a separate process by the test
// below (it does nothing in a plain run).
TEST(Registry, HelperWriterProcess) {
    // The variable is set only by startWriter, so a plain run ends here and counts as passed.
    const QByteArray target = qgetenv("LIMNORO_TEST_WRITER_CONFIG");
    if (target.isEmpty())
        return;
    // Set before the first registry access so that the hive path leads into the home folder of the
    // test that started this process.
    qputenv("XDG_CONFIG_HOME", target);
    const int w = qEnvironmentVariableIntValue("LIMNORO_TEST_WRITER");
    TKVRegistry reg;
    ASSERT_TRUE(reg.OpenKey(kSetup, true));
    // Names and numbers differ between writers as long as each writes fewer than 100 values:
    // writer 2 stores W2_5 = 205. A lost or mixed-up value can thus be traced to its writer.
    for (int i = 0; i < qEnvironmentVariableIntValue("LIMNORO_TEST_WRITER_COUNT"); ++i)
        reg.WriteInteger(QString("W%1_%2").arg(w).arg(i), w * 100 + i);
    // Or: write without a pause for the given time.
    const int hammerMs = qEnvironmentVariableIntValue("LIMNORO_TEST_WRITER_MS");
    // With the time variable unset or 0 the loop below does not run at all, since elapsed() is
    // never below 0.
    QElapsedTimer timer;
    timer.start();
    for (int i = 0; timer.elapsed() < hammerMs; ++i)
        reg.WriteInteger(QString("H%1").arg(w), i);
}

namespace {
// Starts this test program again with a filter that runs only the helper test, and hands over the
// work in environment variables. A count or a time of 0 switches that part of the work off. The
// caller owns the process and should wait for it, because destroying a running QProcess kills it.
std::unique_ptr<QProcess> startWriter(const IsolatedHome &home, int w, int count, int hammerMs) {
    auto p = std::make_unique<QProcess>();
    QProcessEnvironment env = QProcessEnvironment::systemEnvironment();
    env.insert("LIMNORO_TEST_WRITER_CONFIG", home.configHome());
    env.insert("LIMNORO_TEST_WRITER", QString::number(w));
    env.insert("LIMNORO_TEST_WRITER_COUNT", QString::number(count));
    env.insert("LIMNORO_TEST_WRITER_MS", QString::number(hammerMs));
    p->setProcessEnvironment(env);
    // Merged so that readAll in the calling test shows the helper's failure messages whichever
    // channel they used.
    p->setProcessChannelMode(QProcess::MergedChannels);
    p->start(QCoreApplication::applicationFilePath(), {"--gtest_filter=Registry.HelperWriterProcess"});
    return p;
}
} // namespace

TEST(Registry, ConcurrentWritersFromSeveralProcessesLoseNothing) {
    IsolatedHome home;
    constexpr int kWriters = 4;
    constexpr int kValuesEach = 20;
    constexpr int kWriterWaitMs = 60000;
    std::vector<std::unique_ptr<QProcess>> writers;
    // All writers are started before the first wait, so that their writes overlap.
    for (int w = 0; w < kWriters; ++w)
        writers.push_back(startWriter(home, w, kValuesEach, 0));
    for (auto &p : writers) {
        ASSERT_TRUE(p->waitForFinished(kWriterWaitMs));
        // A failed check inside the helper shows up here as a non-zero exit code.
        EXPECT_EQ(p->exitCode(), 0) << p->readAll().constData();
    }
    TKVRegistry reg;
    ASSERT_TRUE(reg.OpenKeyReadOnly(kSetup));
    // Expects 4 x 20 = 80 names. A writer that saved its own view without first taking in the
    // others' changes would drop some of them.
    EXPECT_EQ(reg.GetValueNames().size(), kWriters * kValuesEach);
    for (int w = 0; w < kWriters; ++w)
        for (int i = 0; i < kValuesEach; ++i)
            EXPECT_EQ(reg.ReadInteger(QString("W%1_%2").arg(w).arg(i)), w * 100 + i);
}

TEST(Registry, ADamagedHiveIsReportedAndKeptAsideNeverEmptied) {
    IsolatedHome home;
    ReportCatcher catcher;
    const QByteArray damaged = "Windows Registry Editor Version 5.00\r\n\r\n"
                               "[HKEY_CURRENT_USER\\SOFTWARE\\KELVARA\\LIMNORO_NG\\SETUP]\r\n"
                               "\"PathToDataDir\"=\"/data/\r\n"; // unterminated string
    const QString path = HiveFilePath(HKEY_CURRENT_USER);
    writeFile(path, damaged);

    TKVRegistry reg;
    // A damaged hive reads as if it were empty, and the loss is told through the handler.
    EXPECT_FALSE(reg.KeyExists(kSetup));
    ASSERT_EQ(catcher.reports.size(), 1);
    EXPECT_TRUE(catcher.reports[0].contains(path)) << catcher.reports[0].toStdString();
    EXPECT_TRUE(catcher.reports[0].contains("line 4")) << catcher.reports[0].toStdString();

    // The copy set aside has a variable ending, so it is searched by pattern. It must hold the
    // exact bytes, as it is all that is left of the user's values.
    const QStringList aside =
        QDir(QFileInfo(path).absolutePath()).entryList({"HKEY_CURRENT_USER.reg.damaged-*"}, QDir::Files);
    ASSERT_EQ(aside.size(), 1);
    EXPECT_EQ(readFile(QFileInfo(path).absolutePath() + "/" + aside[0]), damaged);

    ASSERT_TRUE(reg.OpenKey(kSetup, true));
    reg.WriteString("PathToDataDir", "/new/");
    EXPECT_EQ(reg.ReadString("PathToDataDir"), "/new/");
    // Still one report: starting a new hive does not bring up the old damage again.
    EXPECT_EQ(catcher.reports.size(), 1);

    // Other kinds of damage are caught the same way.
    const QByteArray others[] = {
        "no header\r\n",
        "Windows Registry Editor Version 5.00\r\n\"Orphan\"=\"x\"\r\n",
        "Windows Registry Editor Version 5.00\r\n[HKEY_LOCAL_MACHINE\\X]\r\n",
        "Windows Registry Editor Version 5.00\r\n[HKEY_CURRENT_USER\\X]\r\n\"A\"=dword:xyz\r\n",
        "Windows Registry Editor Version 5.00\r\n[HKEY_CURRENT_USER\\X]\r\n\"A\"=hex:01,\\\r\n",
        "Windows Registry Editor Version 5.00\r\n[HKEY_CURRENT_USER\\X\r\n",
    };
    for (const QByteArray &bad : others) {
        // Cleared in each round, so that exactly one report belongs to each file.
        catcher.reports.clear();
        writeFile(path, bad);
        EXPECT_FALSE(reg.KeyExists("X")) << bad.constData();
        EXPECT_EQ(catcher.reports.size(), 1) << bad.constData();
        // The damaged file is moved away, not copied, so the next write starts from nothing.
        EXPECT_FALSE(QFile::exists(path)) << bad.constData();
    }
}

TEST(Registry, NamesTheFileCannotHoldAreRefusedAndDamagedBytesNeverCrash) {
    IsolatedHome home;
    ReportCatcher catcher;
    TKVRegistry reg;
    // A line break would split the key line in the file. Keys are refused with false, value names
    // with an exception.
    EXPECT_FALSE(reg.OpenKey(kSetup + "\\bad\nkey", true));
    ASSERT_TRUE(reg.OpenKey(kSetup, true));
    EXPECT_THROW(reg.WriteString("two\nlines", "x"), ERegistryException);
    reg.WriteString("fine", "ok");
    EXPECT_TRUE(catcher.reports.isEmpty());

    // Mutations of a sound file either read or are reported; never a crash.
    const QByteArray sound = readFile(HiveFilePath(HKEY_CURRENT_USER));
    // The fixed seed gives the same edits in every run, so a failing round can be repeated.
    // Unsigned overflow wraps, which the generator relies on.
    uint32_t seed = 12345;
    auto next = [&] { return seed = seed * 1103515245u + 12345u; };
    for (int round = 0; round < 300; ++round) {
        QByteArray bytes = sound;
        const int edits = 1 + int(next() % 4);
        // Removals can empty the file, and the position below is taken modulo its size, so the
        // loop stops at zero bytes.
        for (int e = 0; e < edits && !bytes.isEmpty(); ++e) {
            const int at = int(next() % uint32_t(bytes.size()));
            switch (next() % 3) {
            case 0: bytes[at] = char(next()); break;
            case 1: bytes.remove(at, 1 + int(next() % 8)); break;
            // Inserts characters that have a meaning in the format, which upsets the structure
            // sooner than random bytes would.
            default: bytes.insert(at, "\"\\[]=:,\n"[next() % 8]); break;
            }
        }
        writeFile(HiveFilePath(HKEY_CURRENT_USER), bytes);
        TKVRegistry r(HKEY_CURRENT_USER, KEY_READ);
        // No result is checked: either outcome is fine as long as the process survives.
        if (r.OpenKeyReadOnly(kSetup))
            (void)r.GetValueNames();
    }
}

namespace {
const QByteArray kUserSetupKey = "[HKEY_CURRENT_USER\\SOFTWARE\\KELVARA\\LIMNORO_NG\\SETUP]\r\n";

// Forces the next access to read the file again, as another process would.
void touch(const QString &path) {
    // The added blank line changes the file but no value. The file must exist already; for a
    // missing one this would write a file without a header.
    QByteArray bytes = readFile(path);
    bytes.append("\r\n");
    writeFile(path, bytes);
}
} // namespace

// Files exported by older tools: Windows-1252 text, and hex strings with one
// byte per character. They are read as such and stay in their form.
TEST(Registry, Regedit4HivesAreWindows1252AndKeepTheirForm) {
    IsolatedHome home;
    ReportCatcher catcher;
    const QString path = HiveFilePath(HKEY_CURRENT_USER);
    // Each character is one byte here: fc is ü, 80 is the euro sign, e4 is ä. Pfad ends in two
    // zero bytes; they do not show in the text read but must survive in the file.
    writeFile(path, "REGEDIT4\r\n\r\n" + kUserSetupKey +
                        "\"Ort\"=\"M\xfchlbach \x80 5\"\r\n"
                        "\"Temp\"=hex(2):25,54,45,4d,50,25,5c,e4,00\r\n"
                        "\"Pfad\"=hex(1):43,3a,5c,fc,00,00\r\n");
    TKVRegistry reg;
    ASSERT_TRUE(reg.OpenKey(kSetup, false));
    EXPECT_TRUE(catcher.reports.isEmpty()) << catcher.reports.join("\n").toStdString();
    EXPECT_EQ(reg.ReadString("Ort"), QString::fromUtf8("Mühlbach € 5"));
    EXPECT_EQ(reg.ReadString("Temp"), QString::fromUtf8("%TEMP%\\ä"));
    EXPECT_EQ(reg.GetDataType("Temp"), TRegDataType::ExpandString);
    EXPECT_EQ(reg.ReadString("Pfad"), QString::fromUtf8("C:\\ü"));

    reg.WriteString("Neu", QString::fromUtf8("Grüße"));
    reg.WriteExpandString("NeuExp", QString::fromUtf8("%A%ö"));
    const QByteArray text = readFile(path);
    EXPECT_TRUE(text.startsWith("REGEDIT4\r\n\r\n")) << text.constData();
    // Old lines must come back byte for byte, and new ones use the same one-byte form. The literal
    // for Neu is split because the "e" would otherwise be read as part of the hex escape before
    // it.
    for (const QByteArray &line : {QByteArray("\"Ort\"=\"M\xfchlbach \x80 5\"\r\n"),
                                   QByteArray("\"Temp\"=hex(2):25,54,45,4d,50,25,5c,e4,00\r\n"),
                                   QByteArray("\"Pfad\"=hex(1):43,3a,5c,fc,00,00\r\n"),
                                   QByteArray("\"Neu\"=\"Gr\xfc\xdf"
                                              "e\"\r\n"),
                                   QByteArray("\"NeuExp\"=hex(2):25,41,25,f6,00\r\n")})
        EXPECT_TRUE(text.contains(line)) << line.constData() << "\n" << text.constData();
    // Makes the following reads come from the file instead of the cache.
    touch(path);
    EXPECT_EQ(reg.ReadString("NeuExp"), QString::fromUtf8("%A%ö"));
    EXPECT_EQ(reg.ReadString("Neu"), QString::fromUtf8("Grüße"));

    // A text the code page cannot hold moves the hive to the newer form,
    // with every string intact.
    reg.WriteString("Omega", QString::fromUtf8("Ω"));
    const QByteArray v5 = readFile(path);
    EXPECT_TRUE(v5.startsWith("Windows Registry Editor Version 5.00\r\n")) << v5.constData();
    EXPECT_TRUE(v5.contains("\"Temp\"=hex(2):25,00,54,00,45,00,4d,00,50,00,25,00,5c,00,e4,00,00,00\r\n"))
        << v5.constData();
    touch(path);
    EXPECT_EQ(reg.ReadString("Ort"), QString::fromUtf8("Mühlbach € 5"));
    EXPECT_EQ(reg.ReadString("Temp"), QString::fromUtf8("%TEMP%\\ä"));
    EXPECT_EQ(reg.ReadString("Pfad"), QString::fromUtf8("C:\\ü"));
    EXPECT_EQ(reg.ReadString("Omega"), QString::fromUtf8("Ω"));
    EXPECT_TRUE(catcher.reports.isEmpty()) << catcher.reports.join("\n").toStdString();
}

TEST(Registry, HexStringsKeepTheirBytesWhenAnotherValueIsWritten) {
    IsolatedHome home;
    const QString path = HiveFilePath(HKEY_CURRENT_USER);
    const QByteArray kept[] = {
        "\"Bom\"=hex(1):ff,fe,41,00,00,00\r\n",              // U+FEFF "A"
        "\"Nuls\"=hex(2):41,00,42,00,00,00,00,00,00,00\r\n", // "AB" and three U+0000
        "\"Multi\"=hex(7):61,00,00,00,62,00,00,00,00,00\r\n",
        "\"Empty\"=hex(2):\r\n",
    };
    QByteArray file = "Windows Registry Editor Version 5.00\r\n\r\n" + kUserSetupKey;
    for (const QByteArray &line : kept)
        file += line;
    writeFile(path, file);
    TKVRegistry reg;
    ASSERT_TRUE(reg.OpenKey(kSetup, false));
    EXPECT_EQ(reg.ReadString("Bom"), QString(QChar(0xFEFF)) + "A");
    // The text ends at the first zero character, though the value holds three of them.
    EXPECT_EQ(reg.ReadString("Nuls"), "AB");
    EXPECT_EQ(reg.ReadString("Empty"), "");
    // Writing another value saves the whole file again, which is where untouched hex strings could
    // lose their extra bytes.
    reg.WriteInteger("Other", 1);
    const QByteArray text = readFile(path);
    for (const QByteArray &line : kept)
        EXPECT_TRUE(text.contains(line)) << line.constData() << "\n" << text.constData();
    // Rewriting the value itself writes the new text.
    reg.WriteExpandString("Nuls", "C");
    EXPECT_TRUE(readFile(path).contains("\"Nuls\"=hex(2):43,00,00,00\r\n"));
}

// A writer killed while it holds the lock leaves nothing that blocks the
// next one: the lock dies with it, even before its parent collects it (its
// process id still looks alive then, as after a reused id or in another
// process-id namespace).
TEST(Registry, AWriterKilledWhileHoldingTheLockBlocksNoOne) {
    IsolatedHome home;
    constexpr int kUnblockedWithinMs = 3000;
    TKVRegistry reg;
    // Key and file must exist before the fork, since the child opens the key without creating it.
    ASSERT_TRUE(reg.OpenKey(kSetup, true));
    reg.WriteString("Before", "1");
    int ready[2];
    ASSERT_EQ(::pipe(ready), 0);
    const pid_t child = ::fork();
    ASSERT_GE(child, 0);
    if (child == 0) {
        ::close(ready[0]);
        // The hook runs while the writer holds the lock. It sends one byte to tell the parent so
        // and then sleeps for good, so the value "Child" is never stored.
        SetRegistryLockedHook([&] {
            const char c = 'L';
            (void)!::write(ready[1], &c, 1);
            for (;;)
                ::pause();
        });
        TKVRegistry writer;
        if (writer.OpenKey(kSetup, false))
            writer.WriteString("Child", "never");
        ::_exit(1);
    }
    ::close(ready[1]);
    char c = 0;
    // Waits until the child holds the lock. The parent has closed its own writing end, so if the
    // child ends without sending, read returns 0 and the test fails instead of hanging.
    ASSERT_EQ(::read(ready[0], &c, 1), 1);
    ::close(ready[0]);
    ASSERT_EQ(::kill(child, SIGKILL), 0);
    // The kernel has finished the process, which stays uncollected.
    siginfo_t gone{};
    // WNOWAIT waits for the end but leaves the process uncollected, so its id still exists while
    // the next write is tried.
    ASSERT_EQ(::waitid(P_PID, id_t(child), &gone, WEXITED | WNOWAIT), 0);

    QElapsedTimer timer;
    timer.start();
    EXPECT_NO_THROW(reg.WriteString("After", "2"));
    EXPECT_LT(timer.elapsed(), kUnblockedWithinMs);
    int status = 0;
    ::waitpid(child, &status, 0);
    // Shows that the child died from the signal and did not reach its own _exit.
    EXPECT_TRUE(WIFSIGNALED(status));
    touch(HiveFilePath(HKEY_CURRENT_USER));
    EXPECT_EQ(reg.ReadString("Before"), "1");
    EXPECT_EQ(reg.ReadString("After"), "2");
    EXPECT_FALSE(reg.ValueExists("Child"));

    // What a writer killed on another machine sharing the home folder (or in
    // a container with a host name of its own) leaves in the lock file says
    // nothing that can be checked: it must not block either.
    writeFile(HiveFilePath(HKEY_CURRENT_USER) + ".lock", "4242\nLimnoroNG.Probe\nother-host\n");
    timer.restart();
    EXPECT_NO_THROW(reg.WriteString("Later", "3"));
    EXPECT_LT(timer.elapsed(), kUnblockedWithinMs);
    EXPECT_EQ(reg.ReadString("Later"), "3");
}

// Readers read the replaced file as it is and never wait for writers, even
// for writers that never pause; and the writers lose nothing.
TEST(Registry, ReadersNeverWaitForWritersThatNeverPause) {
    IsolatedHome home;
    constexpr int kWriters = 3;
    constexpr int kHammerMs = 4000;
    constexpr int kReadForMs = 2000;
    constexpr int kLongestReadMs = 1500; // a read takes about a millisecond
    constexpr int kStartWaitMs = 30000;
    std::vector<std::unique_ptr<QProcess>> writers;
    for (int w = 0; w < kWriters; ++w)
        writers.push_back(startWriter(home, w, 0, kHammerMs));
    const QString path = HiveFilePath(HKEY_CURRENT_USER);
    QElapsedTimer timer;
    timer.start();
    // Reading before the first writer has created the hive would prove nothing, so wait for the
    // file. Starting may be slow on a loaded machine.
    while (!QFile::exists(path) && timer.elapsed() < kStartWaitMs)
        QThread::msleep(10);
    ASSERT_TRUE(QFile::exists(path));

    qint64 longest = 0;
    int reads = 0;
    // The 2 seconds of reading are shorter than the 4 seconds each writer hammers, so reads and
    // writes overlap.
    timer.restart();
    while (timer.elapsed() < kReadForMs) {
        QElapsedTimer one;
        one.start();
        // A new object for each read, so that opening the key is part of the measured time.
        TKVRegistry reg(HKEY_CURRENT_USER, KEY_READ);
        if (reg.OpenKeyReadOnly(kSetup))
            (void)reg.GetValueNames();
        // The worst single read counts, because an average would hide one long wait.
        longest = std::max(longest, one.elapsed());
        ++reads;
    }
    EXPECT_LT(longest, kLongestReadMs) << reads << " reads";
    for (auto &p : writers) {
        ASSERT_TRUE(p->waitForFinished(kHammerMs + kStartWaitMs));
        EXPECT_EQ(p->exitCode(), 0) << p->readAll().constData();
    }
    // Forces a fresh load, so the last check sees what the writers left in the file.
    touch(path);
    TKVRegistry reg(HKEY_CURRENT_USER, KEY_READ);
    ASSERT_TRUE(reg.OpenKeyReadOnly(kSetup));
    for (int w = 0; w < kWriters; ++w)
        EXPECT_TRUE(reg.ValueExists(QString("H%1").arg(w))) << w;
}

namespace {
// Every key, value name, type and value of the user's hive, as text.
QStringList hiveContents() {
    QStringList out;
    std::vector<QString> pending{QString()};
    while (!pending.empty()) {
        const QString key = pending.back();
        pending.pop_back();
        TKVRegistry reg(HKEY_CURRENT_USER, KEY_READ);
        // The leading backslash makes the path count from the root. The root itself is not opened;
        // a new object already stands there.
        if (!key.isEmpty() && !reg.OpenKeyReadOnly("\\" + key))
            continue;
        for (const QString &sub : reg.GetKeyNames())
            pending.push_back(key.isEmpty() ? sub : key + "\\" + sub);
        if (key.isEmpty())
            continue;
        out << "[" + key.toUpper() + "]";
        for (const QString &name : reg.GetValueNames()) {
            const TRegDataType type = reg.GetDataType(name);
            QString value;
            // For types other than strings and integers the value part stays empty, so only name
            // and type are compared.
            if (type == TRegDataType::String || type == TRegDataType::ExpandString)
                value = reg.ReadString(name);
            else if (type == TRegDataType::DWord)
                value = QString::number(reg.ReadInteger(name));
            out << name + "=" + QString::number(int(type)) + ":" + value;
        }
    }
    return out;
}
} // namespace

// Whatever hive loads keeps every key and value when another value is
// written, in either export format.
TEST(Registry, AHiveThatLoadsKeepsEveryValueWhenAnotherIsWritten) {
    IsolatedHome home;
    ReportCatcher catcher;
    const QString path = HiveFilePath(HKEY_CURRENT_USER);
    // One sound file for each export format, with escapes, a default value, hex strings and names
    // outside ASCII. The piece with zero bytes needs its length of 26 given, as the literal would
    // otherwise end at the first zero.
    const QByteArray sound[] = {
        "Windows Registry Editor Version 5.00\r\n\r\n" + kUserSetupKey +
            "\"A\"=\"x\\\\y \\\"q\\\"\"\r\n\"B\"=dword:0000002a\r\n\"C\"=hex(2):41,00,42,00,00,00\r\n"
            "\"D\"=hex:01,02\r\n@=\"default\"\r\n\"E\"=hex(1):ff,fe,41,00\r\n\r\n"
            "[HKEY_CURRENT_USER\\SOFTWARE\\Other Key]\r\n\"\xc3\xa4\"=\"\xe2\x82\xac\"\r\n" +
            QByteArray("\"Nul\"=\"a\0b\0\"\r\n\"Tab\"=\" \t\"\r\n", 26),
        "REGEDIT4\r\n\r\n" + kUserSetupKey +
            "\"A\"=\"M\xfchle\"\r\n\"B\"=dword:0000002a\r\n\"C\"=hex(2):41,42,e4,00\r\n"
            "\"D\"=hex(7):61,00,62,00,00\r\n\r\n[HKEY_CURRENT_USER\\SOFTWARE\\X\x80]\r\n\"\xe4\"=\"\x9f\"\r\n",
    };
    uint32_t seed = 4711;
    auto next = [&] { return seed = seed * 1103515245u + 12345u; };
    int loaded = 0;
    for (int round = 0; round < 1500; ++round) {
        QByteArray bytes = sound[round % 2];
        // Zero edits are possible, so the sound files themselves are tested too.
        const int edits = int(next() % 4);
        for (int e = 0; e < edits && !bytes.isEmpty(); ++e) {
            const int at = int(next() % uint32_t(bytes.size()));
            switch (next() % 3) {
            // The set has 19 characters, a zero byte among them, so the index must match this
            // count and not the string length.
            case 0: bytes[at] = "\"\\[]=:,\n\r\t\0 @x0a\xe4\x80;"[next() % 19]; break;
            case 1: bytes.remove(at, 1 + int(next() % 4)); break;
            default: bytes.insert(at, "\"\\[]=:,\n\r\t\0 @x0a\xe4\x80;"[next() % 19]); break;
            }
        }
        // Clears lock files and damaged copies of earlier rounds along with the hive, so each
        // round starts alone.
        QDir(QFileInfo(path).absolutePath()).removeRecursively();
        writeFile(path, bytes);
        catcher.reports.clear();
        // Reading loads the hive, so a damaged file has been reported by the time the next line
        // looks.
        const QStringList before = hiveContents();
        if (!catcher.reports.isEmpty())
            continue; // damaged: set aside, nothing to keep
        ++loaded;
        TKVRegistry reg;
        ASSERT_TRUE(reg.OpenKey("SOFTWARE\\Fresh", true)) << bytes.constData();
        reg.WriteInteger("N", 1);
        touch(path);
        QStringList after = hiveContents();
        // Takes out what the test itself added: the new key, its value, and the parent SOFTWARE if
        // the edited file had none. What remains must equal the earlier list, order included.
        after.removeAll("[SOFTWARE\\FRESH]");
        after.removeAll("N=4:1");
        if (!before.contains("[SOFTWARE]"))
            after.removeAll("[SOFTWARE]");
        EXPECT_EQ(after, before) << round << ": " << bytes.toStdString();
        EXPECT_TRUE(catcher.reports.isEmpty()) << round << ": " << bytes.toStdString();
    }
    // Damaged rounds are skipped and prove nothing, so enough files must have loaded for the test
    // to mean something.
    EXPECT_GT(loaded, 150);
}
