// The batch conversion dialogs driven with a fake clock: each armed timer's
// handler is called in turn instead of waiting for it, over copies of the
// probe recording of tests/fixtures/conversion/recording and the logger
// recording of tests/fixtures/mdl/project.

#include "base/KVFileTools.h"
#include "base/KVLocalization.h"
#include "conversion/KVOptCnvAqiKDL.h"
#include "conversion/KVOptCnvTxtKDL.h"
#include "conversion/KVOptCnvTxtMDL.h"
#include "conversion/KVOptCnvXlsKDL.h"
#include "conversion/KVOptCnvXlsMDL.h"
#include "device/KVTarget.h"
#include "platform/KVFormat.h"
#include "platform/KVRegistry.h"
#include "programs/hub/CnvToAqiNDlg.h"
#include "programs/hub/CnvToTxtNDlg.h"
#include "programs/hub/CnvToXlsNDlg.h"

#include "tests/common/TestEnv.h"
#include <QProcess>
#include <QStandardPaths>

#include <QDir>
#include <QDirIterator>
#include <QFile>
#include <QFileInfo>
#include <QProgressBar>
#include <QPushButton>
#include <QTimer>
#include <gtest/gtest.h>

#include <algorithm>
#include <memory>

using namespace ManagerNG;

namespace {

// A file that cannot be opened yields a marker with its path instead of empty bytes. Two missing
// files at different paths therefore never compare equal, and a failed comparison prints which
// file was absent.
QByteArray ReadAll(const QString &path) {
    QFile f(path);
    return f.open(QIODevice::ReadOnly) ? f.readAll() : QByteArray("<missing " + path.toUtf8() + ">");
}

// Copies the files below src by gluing their relative path onto `to`, so `to` must end with a
// slash. If from8 is given, it is replaced by to8 throughout the relative path, in folder names as
// well as in file names. The ASSERT inside leaves only this function: the test is marked as
// failed, but the caller carries on.
void CopyTree(const QString &src, const QString &to, const QString &from8 = {}, const QString &to8 = {}) {
    QDirIterator it(src, QDir::Files, QDirIterator::Subdirectories);
    while (it.hasNext()) {
        const QString f = it.next();
        QString rel = QDir(src).relativeFilePath(f);
        if (!from8.isEmpty())
            rel.replace(from8, to8);
        const QString dst = to + rel;
        QDir().mkpath(QFileInfo(dst).path());
        // QFile::copy refuses to replace an existing file, so an earlier copy has to go first.
        QFile::remove(dst);
        ASSERT_TRUE(QFile::copy(f, dst)) << dst.toStdString();
        // QFile::copy takes over the permissions of the source. Without this line a
        // write-protected fixture would give copies that a test cannot rewrite, as the one on
        // height units does with a DEV file.
        QFile(dst).setPermissions(QFileDevice::ReadOwner | QFileDevice::WriteOwner);
    }
}

// Gives each test its own data and output folders, stored conversion options that point to the
// output folder, and recorders for what a dialog would ask or tell the user. A test builds a list,
// calls SetData and Bind on a dialog, runs it with Drive and then compares the recorders and the
// output folder with what it expects.
class CnvBatch : public ::testing::Test {
protected:
    void SetUp() override {
        // The language is a global shared with other tests in the process, so TearDown puts the
        // old value back. German is needed because the expected messages are compared word for
        // word.
        savedLang = CachedLanguage;
        CachedLanguage = kLangGerman;
        kvplatform::SetFormatSettings(kvplatform::TFormatSettings::Invariant());
        // Both paths keep a trailing slash, since the code below appends names to them by plain
        // concatenation.
        root = home.path("data/");
        out = home.path("out/");
        QDir().mkpath(out);
        // Probe recordings 01 to 05 of one probe: copies of the fixture under
        // the names of the later recordings.
        const QString probe = limnoro::test::fixturePath("conversion/recording");
        CopyTree(probe, root);
        // For "02" this turns AL123401.DEV into AL123402.DEV and 01/DL123401.KDL into
        // 02/DL123402.KDL, with unchanged content. That is why different recording numbers can be
        // compared with one and the same expected text.
        for (const char *n : {"02", "03", "04", "05"}) {
            const QString s = QString::fromLatin1(n);
            QDir().mkpath(root + "L/L1234/" + s);
            QFile::copy(root + "L/L1234/AL123401.DEV", root + "L/L1234/AL1234" + s + ".DEV");
            QFile::copy(root + "L/L1234/01/DL123401.KDL", root + "L/L1234/" + s + "/DL1234" + s + ".KDL");
            QFile::copy(root + "L/L1234/01/LL123401.LOG", root + "L/L1234/" + s + "/LL1234" + s + ".LOG");
        }
        CopyTree(limnoro::test::fixturePath("mdl/project"), root);
        // The output folder reaches the dialogs through these stored options, not through SetData.
        // They must be saved before a batch runs. Options for Excel are not among them, so the
        // workbook tests store their own.
        TKVOptCnvTxtKDL t;
        KVOptCnvTxtKDL::SetDefaults(t);
        t.Path = out;
        KVOptCnvTxtKDL::SaveToRegistry(kvplatform::HKEY_CURRENT_USER, kOptCnvTxtKDLKey, t);
        TKVOptCnvTxtMDL m;
        KVOptCnvTxtMDL::SetDefaults(m);
        m.Path = out;
        KVOptCnvTxtMDL::SaveToRegistry(kvplatform::HKEY_CURRENT_USER, kOptCnvTxtMDLKey, m);
        TKVOptCnvAqiKDL a;
        KVOptCnvAqiKDL::SetDefaults(a);
        a.Path = out;
        KVOptCnvAqiKDL::SaveToRegistry(kvplatform::HKEY_CURRENT_USER, kOptCnvAqiKDLKey, a);
    }
    void TearDown() override { CachedLanguage = savedLang; }

    // The field and point names are the same for every recording, which makes file names built
    // from the point name collide; the overwrite test relies on that.
    static TRecordingItem Item(const QString &dev) {
        TRecordingItem it;
        it.FileName = dev;
        it.FieldName = "WASSERWERK NORD";
        it.PointName = "BRUNNEN 7";
        // The recording number is at characters 6 and 7 of the file name: "AL123401.DEV" gives
        // "01" and "AM123005.DEV" gives "05".
        it.RecName = dev.mid(6, 2);
        return it;
    }
    // Probe recordings by their numbers, "M" for the logger recording.
    static std::vector<TRecordingItem> List(const QStringList &names) {
        std::vector<TRecordingItem> l;
        for (const QString &n : names)
            l.push_back(Item(n == "M" ? QStringLiteral("AM123005.DEV") : "AL1234" + n + ".DEV"));
        return l;
    }

    // Replaces the dialog's contacts with the user by lambdas that record or answer at once, so
    // that no modal window blocks the run. It has to be called before Drive. The lambdas hold a
    // pointer to the fixture, so the dialog must not outlive it.
    void Bind(TCnvBatchNDlgForm &dlg) {
        dlg.fRootDTA = root;
        dlg.OnMessage = [this](const QString &t) { messages << t; };
        dlg.OnAskOverwrite = [this](const QString &p) {
            // Only the bare name is kept, so expected values need not contain the temporary
            // folder. The answer is read when the question comes, which lets a test change it
            // between batches.
            asked << QFileInfo(p).fileName();
            return answer;
        };
        dlg.OnSelectDst = [](QString &) { return false; };
        dlg.OnOpenInEditor = [this](const QString &f) {
            edited << f;
            return true;
        };
    }
    // The fake clock: runs whichever timer is armed until the batch ends or
    // `stopAfter` converter steps have run.
    int Drive(TCnvBatchNDlgForm &dlg, int stopAfter = -1) {
        // The dialog is never really shown, so the handler that starts the batch is called by
        // hand.
        dlg.FormShow();
        int steps = 0;
        // Drive does not stop a timer before calling its handler, so the loop advances only if the
        // handlers stop or switch the timers themselves. If the batch claims to be running with
        // neither timer armed, the loop is left instead of spinning for ever, and the result check
        // of the test then has to notice it.
        while (dlg.Running()) {
            if (dlg.TimerNext->isActive())
                dlg.TimerNextTimer();
            else if (dlg.TimAction->isActive()) {
                // Returns before the next step, with the timer still armed and the conversion half
                // done. With stopAfter 3, three steps run and the fourth is held back. The default
                // of -1 never matches, because steps counts up from 0.
                if (steps == stopAfter)
                    return -1;
                dlg.TimActionTimer();
                ++steps;
                // Taken after the step, so each entry pairs the number of the current recording,
                // counted from 1, with the overall bar as that step left it.
                gauges.push_back({dlg.fListIdx, dlg.GaugeCnvAll->value()});
            } else
                break;
        }
        return dlg.result();
    }
    // Hidden files are listed too, so a leftover with a leading dot would also be noticed. Sorting
    // by name makes the list comparable whatever order the files were written in.
    QStringList OutFiles() const { return QDir(out).entryList(QDir::Files | QDir::Hidden, QDir::Name); }

    limnoro::test::IsolatedHome home;
    int savedLang = 0;
    QString root, out;
    QStringList messages, asked, edited;
    int32_t answer = kMrYes;
    std::vector<std::pair<int, int>> gauges;
};

TEST_F(CnvBatch, ThreeProbeAndOneLoggerRecordingToTextEqualTheSingleFileResults) {
    TCnvToTxtNDlgForm dlg;
    Bind(dlg);
    const auto list = List({"01", "M", "02", "03"});
    // As the tests use them, the third argument permits overwriting, the fourth skips failing
    // recordings and the last one opens finished files in the editor. The list is handed over by
    // address, so it is kept in a variable that lives through the run.
    dlg.SetData(&list, true, false, false, 0, 0, true);
    EXPECT_EQ(Drive(dlg), QDialog::Accepted);
    EXPECT_TRUE(messages.isEmpty()) << messages.join('|').toStdString();
    EXPECT_EQ(OutFiles(), QStringList({"DL123401.TXT", "DL123402.TXT", "DL123403.TXT", "DM123005.TXT"}));
    const QByteArray probe = ReadAll(limnoro::test::fixturePath("conversion/expected/text-defaults.TXT"));
    for (const char *n : {"DL123401.TXT", "DL123402.TXT", "DL123403.TXT"})
        EXPECT_EQ(ReadAll(out + n), probe) << n;
    EXPECT_EQ(ReadAll(out + "DM123005.TXT"), ReadAll(limnoro::test::fixturePath("conversion/mdl/txt_default_all.TXT")));
    // Each file is opened once it is complete, in list order.
    EXPECT_EQ(edited,
              QStringList({out + "DL123401.TXT", out + "DM123005.TXT", out + "DL123402.TXT", out + "DL123403.TXT"}));
    // The overall bar counts the finished recordings and the part of the
    // current one: it moves within the current recording's quarter and
    // reaches 100 % only when the last one is written.
    ASSERT_FALSE(gauges.empty());
    // With four recordings each one owns 25 points: while the second is being converted, the bar
    // must stay between 25 and 50. Comparing with the previous value also rules out a bar that
    // jumps back when the next recording starts.
    int last = 0;
    for (auto [idx, g] : gauges) {
        EXPECT_GE(g, (idx - 1) * 25) << idx;
        EXPECT_LE(g, idx * 25) << idx;
        EXPECT_GE(g, last) << idx;
        last = g;
    }
    // The first step must not fill the whole quarter, which shows that the bar moves with the
    // steps and not just once per recording.
    EXPECT_LT(gauges.front().second, 25);
    const auto lastFile = std::find_if(gauges.begin(), gauges.end(), [](auto p) { return p.first == 4; });
    ASSERT_NE(lastFile, gauges.end());
    EXPECT_LT(lastFile->second, 100) << "the last recording is still being converted";
    EXPECT_EQ(dlg.GaugeCnvAll->value(), 100);
    // A timer still armed here would call its handler again after the batch has ended.
    EXPECT_FALSE(dlg.TimerNext->isActive() || dlg.TimAction->isActive());
}

// A recording of an unsuitable type does not end the batch, even without skipping: it costs one
// message and the next recording follows. With skipping, the message is replaced by an entry in
// fSkipped. Both ways the two probe recordings are written and the batch is accepted.
TEST_F(CnvBatch, AquaInfoPassesTheLoggerRecordingOver) {
    struct Case {
        bool skip;
        int messages;
        int skipped;
    };
    for (const Case c : {Case{false, 1, 0}, Case{true, 0, 1}}) {
        SCOPED_TRACE(c.skip);
        messages.clear();
        // Files left by the previous case would satisfy the count below even if this batch wrote
        // nothing.
        for (const QString &f : OutFiles())
            QFile::remove(out + f);
        TCnvToAqiNDlgForm dlg;
        Bind(dlg);
        const auto list = List({"01", "M", "02"});
        dlg.SetData(&list, true, true, c.skip, 0, 0, false);
        EXPECT_EQ(Drive(dlg), QDialog::Accepted);
        EXPECT_EQ(messages.size(), c.messages);
        if (c.messages) {
            EXPECT_EQ(messages[0], "Daten von diesem Loggertyp können nicht nach AquaInfo konvertiert werden.");
        }
        EXPECT_EQ(dlg.fSkipped.size(), c.skipped);
        EXPECT_EQ(OutFiles().size(), 2);
        EXPECT_TRUE(edited.isEmpty());
    }
}

TEST_F(CnvBatch, AFailingRecordingStopsTheBatchOrIsSkipped) {
    // Recording 02 has lost its data file.
    ASSERT_TRUE(QFile::remove(root + "L/L1234/02/DL123402.KDL"));
    struct Case {
        bool skip;
        int result;
        QStringList files;
    };
    // Unlike a refused type, a failed conversion ends the batch at once unless skipping is set.
    // The file of recording 01, finished before the failure, stays in both cases.
    for (const Case &c :
         {Case{false, kCnvBatchError, {"DL123401.TXT"}},
          Case{true, QDialog::Accepted, {"DL123401.TXT", "DL123403.TXT", "DL123404.TXT", "DL123405.TXT"}}}) {
        SCOPED_TRACE(c.skip);
        messages.clear();
        for (const QString &f : OutFiles())
            QFile::remove(out + f);
        TCnvToTxtNDlgForm dlg;
        Bind(dlg);
        const auto list = List({"01", "02", "03", "04", "05"});
        dlg.SetData(&list, true, true, c.skip, 0, 0, false);
        EXPECT_EQ(Drive(dlg), c.result);
        EXPECT_EQ(OutFiles(), c.files);
        if (c.skip) {
            EXPECT_TRUE(messages.isEmpty());
            // Asserted, not just expected, because the next line reads element 0.
            ASSERT_EQ(dlg.fSkipped.size(), 1);
            EXPECT_TRUE(dlg.fSkipped[0].contains("AL123402.DEV"));
        } else {
            ASSERT_EQ(messages.size(), 1);
            EXPECT_TRUE(messages[0].startsWith("Fehler bei Datenkonvertierung :\n\n")) << messages[0].toStdString();
            EXPECT_EQ(dlg.fListIdx, 2); // recordings 3 to 5 were never started
        }
    }
}

// Skipped or refused recordings alone do not make a batch fail, but having no converted recording
// at all does. A recording is counted in fSkipped when skipping is set and in fRefused when it was
// refused with a message. Listing the same recording twice counts twice.
TEST_F(CnvBatch, ABatchThatWritesNothingFails) {
    // Recording 02 has lost its data file.
    ASSERT_TRUE(QFile::remove(root + "L/L1234/02/DL123402.KDL"));
    struct Case {
        const char *what;
        bool aqi, skip;
        QStringList names;
        int messages, skipped, refused;
    };
    for (const Case &c : {Case{"AquaInfo, two logger recordings", true, false, {"M", "M"}, 2, 0, 2},
                          Case{"the same with skip", true, true, {"M", "M"}, 0, 2, 0},
                          Case{"text, every recording failing, skip", false, true, {"02", "02"}, 0, 2, 0}}) {
        SCOPED_TRACE(c.what);
        messages.clear();
        // The two forms are set up through their own types and then driven through the common
        // base. Binding after SetData is fine here, as the hooks only have to be in place before
        // Drive.
        std::unique_ptr<TCnvBatchNDlgForm> dlg;
        const auto list = List(c.names);
        if (c.aqi) {
            auto *a = new TCnvToAqiNDlgForm;
            a->SetData(&list, true, true, c.skip, 0, 0, false);
            dlg.reset(a);
        } else {
            auto *t = new TCnvToTxtNDlgForm;
            t->SetData(&list, true, true, c.skip, 0, 0, false);
            dlg.reset(t);
        }
        Bind(*dlg);
        EXPECT_EQ(Drive(*dlg), kCnvBatchError);
        EXPECT_EQ(messages.size(), c.messages);
        EXPECT_EQ(dlg->fSkipped.size(), c.skipped);
        EXPECT_EQ(dlg->fRefused.size(), c.refused);
        EXPECT_TRUE(OutFiles().isEmpty());
    }
    // One recording converted among the refused ones: the batch succeeded.
    messages.clear();
    TCnvToAqiNDlgForm dlg;
    Bind(dlg);
    // The refused recording comes first, so its refusal must not settle the result before the
    // second one has been converted.
    const auto list = List({"M", "01"});
    dlg.SetData(&list, true, true, false, 0, 0, false);
    EXPECT_EQ(Drive(dlg), QDialog::Accepted);
    EXPECT_EQ(dlg.fRefused.size(), 1);
    EXPECT_EQ(OutFiles().size(), 1);
}

TEST_F(CnvBatch, OverwriteQuestions) {
    struct Case {
        const char *name;
        bool overwrite;
        int fileAutoIdx; // 2: named by measurement point, so all three coincide
        int32_t answer;
        int result;
        QStringList asked;
    };
    // The order matters. The third case leaves "BRUNNEN 7.TXT" behind, so in the fourth the first
    // recording replaces an earlier run's file without a question, and only the second recording
    // asks. In the third case recordings 2 and 3 both ask, although the first answer was already
    // "All".
    const std::vector<Case> cases = {
        // "All" silences the rest of this batch only; the next batch asks again.
        {"all", false, 0, kMrAll, QDialog::Accepted, {"DL123401.TXT"}},
        {"all again", false, 0, kMrAll, QDialog::Accepted, {"DL123401.TXT"}},
        // With overwriting set an earlier run's file is replaced silently, but
        // a file this batch wrote is asked for, whatever was set or answered.
        {"same automatic name", true, 2, kMrAll, QDialog::Accepted, {"BRUNNEN 7.TXT", "BRUNNEN 7.TXT"}},
        {"same name refused", true, 2, 2, QDialog::Rejected, {"BRUNNEN 7.TXT"}},
    };
    for (const Case &c : cases) {
        SCOPED_TRACE(c.name);
        asked.clear();
        TKVOptCnvTxtKDL t;
        KVOptCnvTxtKDL::SetDefaults(t);
        t.Path = out;
        t.FileAutoIdx = c.fileAutoIdx;
        KVOptCnvTxtKDL::SaveToRegistry(kvplatform::HKEY_CURRENT_USER, kOptCnvTxtKDLKey, t);
        // These play the files of an earlier run for the cases with numbered names. They are
        // written anew for each case because the batch before may have replaced them.
        for (const char *n : {"DL123401.TXT", "DL123402.TXT", "DL123403.TXT"}) {
            QFile f(out + n);
            ASSERT_TRUE(f.open(QIODevice::WriteOnly));
            f.write("old");
        }
        answer = c.answer;
        TCnvToTxtNDlgForm dlg;
        Bind(dlg);
        const auto list = List({"01", "02", "03"});
        dlg.SetData(&list, true, c.overwrite, false, 0, 0, false);
        EXPECT_EQ(Drive(dlg), c.result);
        EXPECT_EQ(asked, c.asked);
    }
}

// Run once for the probe converter and once for the logger converter. The second recording in the
// list is there to show that cancelling does not move on to it.
TEST_F(CnvBatch, CancelDuringAConversionLeavesNoPartialFileAndStopsEverything) {
    for (const char *which : {"01", "M"}) {
        SCOPED_TRACE(which);
        for (const QString &f : OutFiles())
            QFile::remove(out + f);
        TCnvToTxtNDlgForm dlg;
        Bind(dlg);
        const auto list = List({QString::fromLatin1(which), "03"});
        dlg.SetData(&list, true, false, false, 0, 0, true);
        // A result of -1 proves that the batch was interrupted while a step was pending. If it had
        // ended by itself, the checks after the click would say nothing about cancelling.
        ASSERT_EQ(Drive(dlg, 3), -1);
        ASSERT_TRUE(dlg.TimAction->isActive());
        // click() runs the connected handler before it returns, so the state can be checked on the
        // next line without an event loop.
        dlg.BtnCancel->click();
        EXPECT_EQ(dlg.result(), QDialog::Rejected);
        EXPECT_FALSE(dlg.Running());
        EXPECT_FALSE(dlg.TimerNext->isActive() || dlg.TimAction->isActive());
        EXPECT_EQ(OutFiles(), QStringList());
        EXPECT_TRUE(edited.isEmpty());
    }
}

// An empty list counts as an error and not as a batch with nothing to do. The message has to come
// from the start of the batch, since there is no recording to convert.
TEST_F(CnvBatch, EmptyListEndsWithItsMessage) {
    TCnvToTxtNDlgForm dlg;
    Bind(dlg);
    const std::vector<TRecordingItem> list;
    dlg.SetData(&list, true, false, false, 0, 0, false);
    EXPECT_EQ(Drive(dlg), kCnvBatchError);
    EXPECT_EQ(messages, QStringList({"Die Liste ist leer."}));
}

TEST_F(CnvBatch, ExcelWorkbooksForProbeAndLoggerData) {
    TKVOptCnvXlsKDL x;
    KVOptCnvXlsKDL::SetDefaults(x);
    x.Path = out;
    KVOptCnvXlsKDL::SaveToRegistry(kvplatform::HKEY_CURRENT_USER, kOptCnvXlsKDLKey, x);
    TKVOptCnvXlsMDL m;
    KVOptCnvXlsMDL::SetDefaults(m);
    m.Path = out;
    KVOptCnvXlsMDL::SaveToRegistry(kvplatform::HKEY_CURRENT_USER, kOptCnvXlsMDLKey, m);
    const auto list = List({"01", "M"});
    {
        TCnvToXlsNDlgForm dlg;
        Bind(dlg);
        dlg.SetData(&list, true, false, false, 0, 0);
        EXPECT_EQ(Drive(dlg), QDialog::Accepted);
        EXPECT_TRUE(messages.isEmpty()) << messages.join('|').toStdString();
        EXPECT_TRUE(edited.isEmpty()); // workbooks are never opened in the text editor
        // The batch must have let go of its Excel objects and workbook by its end, not only when
        // the dialog is destroyed.
        EXPECT_FALSE(dlg.fExcel || dlg.fWorkbook || dlg.fXlsxWorkbook);
    }
    const QStringList files = OutFiles();
    ASSERT_EQ(files.size(), 2) << files.join(' ').toStdString();
    // On a machine without the office suite the test ends after checking that two files were
    // written.
    const QString soffice = QStandardPaths::findExecutable("soffice");
    if (!soffice.isEmpty()) {
        // The office suite reads both workbooks (its own profile, so that a
        // running instance of the user is not disturbed).
        for (const QString &f : files) {
            QProcess p;
            p.start(soffice, {"-env:UserInstallation=file://" + home.path("lo"), "--headless", "--convert-to", "csv",
                              "--outdir", home.path("csv"), out + f});
            ASSERT_TRUE(p.waitForFinished(180000));
            // QFileInfo reports size 0 for a file that does not exist, so this one check covers
            // both a missing and an empty CSV.
            EXPECT_TRUE(QFileInfo(home.path("csv/") + QFileInfo(f).completeBaseName() + ".csv").size() > 0)
                << f.toStdString() << p.readAllStandardError().data();
        }
    }
}

// A workbook that cannot be prepared fails its recording like a converter
// error instead of leaving the batch waiting.
TEST_F(CnvBatch, ExcelThatCannotStart) {
    TKVOptCnvXlsMDL m;
    KVOptCnvXlsMDL::SetDefaults(m);
    m.Path = out;
    KVOptCnvXlsMDL::SaveToRegistry(kvplatform::HKEY_CURRENT_USER, kOptCnvXlsMDLKey, m);
    // The case without skipping must run first: it expects an empty output folder, while the other
    // one leaves DM123005.xlsx there.
    for (bool skip : {false, true}) {
        SCOPED_TRACE(skip);
        messages.clear();
        TCnvToXlsNDlgForm dlg;
        Bind(dlg);
        // An empty pointer stands for an Excel that does not start. Only the probe recording is
        // hit by it; the logger recording still gets its .xlsx file, as the case with skipping
        // shows.
        dlg.CreateApplication = [] { return std::unique_ptr<kvplatform::TKVExcelApplication>(); };
        const auto list = List({"01", "M"});
        dlg.SetData(&list, true, false, skip, 0, 0);
        EXPECT_EQ(Drive(dlg), skip ? QDialog::Accepted : kCnvBatchError);
        EXPECT_EQ(messages, skip ? QStringList() : QStringList({"Excel konnte nicht gestartet werden !"}));
        EXPECT_EQ(dlg.fSkipped.size(), skip ? 1 : 0);
        EXPECT_EQ(OutFiles(), skip ? QStringList({"DM123005.xlsx"}) : QStringList());
    }
}

TEST(CnvBatchPercent, RoundsHalfToEven) {
    // An empty list has to give 0 rather than divide by zero.
    EXPECT_EQ(CnvBatchPercent(0, 0), 0);
    EXPECT_EQ(CnvBatchPercent(1, 4), 25);
    // Exact halves go to the even neighbour: 12.5 becomes 12, but 37.5 becomes 38. Other values
    // round to the nearest, so 66.67 becomes 67.
    EXPECT_EQ(CnvBatchPercent(1, 8), 12); // 12.5
    EXPECT_EQ(CnvBatchPercent(3, 8), 38); // 37.5
    EXPECT_EQ(CnvBatchPercent(2, 3), 67);
    // with the part of the recording being converted
    EXPECT_EQ(CnvBatchPercent(3, 4, 68), 92);
    // The third argument is the percentage done of the current recording: (0 + 0.50) / 4 is 12.5
    // %, and (3 + 0.68) / 4 in the line before is exactly 92 %.
    EXPECT_EQ(CnvBatchPercent(0, 4, 50), 12); // 12.5
    EXPECT_EQ(CnvBatchPercent(3, 4, 100), 100);
    // Without a limit a part of 250 % would give (3 + 2.5) / 4, or 137.5 %; the result must stay
    // at 100.
    EXPECT_EQ(CnvBatchPercent(3, 4, 250), 100);
}

// Heights of a DEV file are millimetres whatever unit they are shown in.
TEST_F(CnvBatch, HeightsOfDeviceFilesWithOtherUnits) {
    for (uint8_t unit : {uint8_t(32), uint8_t(36)}) {
        SCOPED_TRACE(int(unit));
        TKVTarget t;
        const QString dev = root + "L/L1234/AL123401.DEV";
        ASSERT_TRUE(t.ReadFromFile(dev));
        // Starting from everything that was read keeps the rest of the settings as they were, so
        // the two units are the only fields changed on purpose. The file is saved over itself, and
        // the second pass reads what the first one wrote.
        t.WRITE = t.READ;
        t.WRITE.INFO.iROKUnit = unit;
        t.WRITE.INFO.iGOKUnit = unit;
        t.SaveToFile(dev, 10, false, false);
        // The outcome of saving is taken from the error text, which must be empty.
        ASSERT_TRUE(t.GetLastError().isEmpty());
        for (const QString &f : OutFiles())
            QFile::remove(out + f);
        const auto list = List({"01"});
        {
            TCnvToTxtNDlgForm dlg;
            Bind(dlg);
            dlg.SetData(&list, true, true, false, 0, 0, false);
            ASSERT_EQ(Drive(dlg), QDialog::Accepted);
            const QByteArray txt = ReadAll(out + "DL123401.TXT");
            // The same heights must appear in metres for both units; a converter that scaled by
            // the unit would change the figures.
            EXPECT_TRUE(txt.contains("ROK         : 105.23[m]\r\nGOK         : 104.80[m]\r\n")) << txt.left(300).data();
        }
        {
            TCnvToAqiNDlgForm dlg;
            Bind(dlg);
            dlg.SetData(&list, true, true, false, 0, 0, false);
            ASSERT_EQ(Drive(dlg), QDialog::Accepted);
            const QByteArray aqi = ReadAll(out + "AI_DL123401.TXT");
            // AquaInfo files carry a decimal comma where the plain text has a point, although the
            // format settings are the same for both.
            EXPECT_TRUE(aqi.contains("ROK         : 105,23[m]\r\nGOK         : 104,80[m]\r\n")) << aqi.left(300).data();
        }
    }
}

} // namespace
