// The single-file conversion dialogs: each runs its engine over a small
// probe recording, shows progress, period and target as it goes, and ends
// with the modal result of the engine's end; the target choice, the
// overwrite question, the Excel application and the user's Cancel.

#include "views/KVCnvToAqiKdlDlg.h"
#include "views/KVCnvToHpcKdlDlg.h"
#include "views/KVCnvToTxtKDLDlg.h"
#include "views/KVCnvToUsrKdlDlg.h"
#include "views/KVCnvToXlsKdlDlg.h"

#include "base/KVCnvIniFile.h"
#include "base/KVFileTools.h"
#include "base/KVLocalization.h"
#include "base/KVMessageBox.h"
#include "base/KVTime.h"
#include "conversion/KVCnvDecl.h"
#include "conversion/KVXlsxExcel.h"
#include "platform/KVFormat.h"
#include "platform/KVRegistry.h"
#include "platform/KVZip.h"
#include "tests/base/ModalDriver.h"
#include "tests/common/TestEnv.h"

#include <QDir>
#include <QDirIterator>
#include <QFile>
#include <QFileDialog>
#include <QLabel>
#include <QLineEdit>
#include <QProgressBar>
#include <QPushButton>
#include <QTest>
#include <QTimer>
#include <gtest/gtest.h>

#include <functional>
#include <memory>

using kvplatform::HKEY_CURRENT_USER;

namespace {

// The recording: a KVL10 #4660 with level, temperature, conductivity, a
// 4..20 mA and a digital input recorded (records of 14 bytes), a datum and
// one datum section in its log. Its data file is made longer here so that
// a conversion takes several steps.
constexpr const char *kDev = "AL123401.DEV";
// Both paths are relative to a root folder and hold for any copy that MakeRecording lays down,
// since it keeps the fixture's subfolders.
constexpr const char *kData = "L/L1234/01/DL123401.KDL";
constexpr const char *kLog = "L/L1234/01/LL123401.LOG";
constexpr int kRecSize = 14;
// A multiple of six, so the fixture's six records appear 250 times each. With kStep the recording
// spans 1499 minutes.
constexpr int kRecords = 1500;
constexpr uint32_t kStep = 60;
const uint32_t kHKCU = uint32_t(HKEY_CURRENT_USER);

// Reads the record's first four bytes, lowest first: 01 02 00 00 gives 0x0201 = 513. The cast to
// uint8_t keeps a byte from 0x80 up from being sign-extended over the higher bits. The top bit of
// the result is a flag and not part of the time, so callers mask it.
uint32_t Time(const QByteArray &rec) {
    uint32_t t = 0;
    for (int i = 0; i < 4; ++i)
        t |= uint32_t(uint8_t(rec[i])) << (8 * i);
    return t;
}

// A file that cannot be opened gives the same empty array as an empty file. A comparison of two
// results therefore says more next to a check of size or existence.
QByteArray ReadAll(const QString &path) {
    QFile f(path);
    return f.open(QIODevice::ReadOnly) ? f.readAll() : QByteArray();
}

TCnvElem Elem(int type, const QString &text = {}) {
    TCnvElem e;
    e.iType = type;
    e.sText = text;
    return e;
}

// Gives each test a home folder of its own with three parts: data/ holds the recording, out/ takes
// what a dialog writes and base/ what the batch run of the same engine writes. Dialog and batch
// run produce the same file name, so separate folders are needed to compare the two results byte
// by byte.
class CnvDialog : public ::testing::Test {
protected:
    void SetUp() override {
        // The language is a global that outlives the test, so it is saved here and put back in
        // TearDown. English is needed because the tests compare shown texts such as "first
        // measurement".
        savedLang_ = CachedLanguage;
        CachedLanguage = kLangEnglish;
        kvplatform::SetFormatSettings(kvplatform::TFormatSettings::Invariant());
        root = home.path("data/");
        out = home.path("out/");
        base = home.path("base/");
        QDir().mkpath(out);
        QDir().mkpath(base);
        MakeRecording(root);
        lfw = home.path("format.LFW");
        TKVCnvIniFile ini;
        // The layout file for the user format. Its text "Kopf" is what
        // UserFormatAsksBeforeOverwritingUnlessAutomatic later looks for as the first line of the
        // converted file.
        ini.SaveToFile(lfw, "Test", 1, {{Elem(32, "Kopf")}}, {Elem(98), Elem(16, ";"), Elem(49)});
    }
    void TearDown() override { CachedLanguage = savedLang_; }
    // The fixture recording below aRoot, its data file made longer.
    void MakeRecording(const QString &aRoot) {
        const QString src = limnoro::test::fixturePath("conversion/recording");
        QDirIterator it(src, QDir::Files, QDirIterator::Subdirectories);
        while (it.hasNext()) {
            const QString from = it.next();
            // The path relative to the fixture is kept. The folder has to be made first because
            // QFile::copy creates none, and as it does not replace an existing file either, aRoot
            // must be a folder without a recording.
            const QString to = aRoot + QDir(src).relativeFilePath(from);
            QDir().mkpath(QFileInfo(to).absolutePath());
            ASSERT_TRUE(QFile::copy(from, to)) << from.toStdString();
        }
        // Repeat the six records (marker and missing values included) with
        // times one minute apart.
        const QByteArray six = ReadAll(aRoot + kData);
        // The loop below cuts records out by position, up to byte 84, and Time reads four bytes
        // without a check of its own; a fixture of another size would make both wrong.
        ASSERT_EQ(six.size(), 6 * kRecSize);
        // The top bit is cleared so that `first` is a plain time to which steps can be added and
        // which Period can show.
        first = Time(six) & ~0x80000000u;
        QByteArray data;
        for (int i = 0; i < kRecords; ++i) {
            // Record i takes its contents from fixture record i % 6 but gets a new time, and keeps
            // the top bit of its original. Example: i = 7 copies the second fixture record and
            // gives it first + 420 seconds, flagged if that second record was flagged.
            QByteArray rec = six.mid((i % 6) * kRecSize, kRecSize);
            const uint32_t t = (first + uint32_t(i) * kStep) | (Time(rec) & 0x80000000u);
            for (int b = 0; b < 4; ++b)
                rec[b] = char((t >> (8 * b)) & 0xFF);
            data += rec;
        }
        // Truncate replaces the 84 bytes of the fixture by 1500 * 14 = 21000. The other files of
        // the recording stay as copied.
        QFile f(aRoot + kData);
        ASSERT_TRUE(f.open(QIODevice::WriteOnly | QIODevice::Truncate));
        f.write(data);
        f.close();
        // Time of the record written last: first + 1499 * 60 = first + 89940 seconds, again
        // without the flag bit.
        last = first + uint32_t(kRecords - 1) * kStep;
    }

    // Records the gauge and the labels after every engine step.
    struct Ticks {
        // The vectors grow together, one entry per timer tick, so equal indexes belong to the same
        // moment. front() is the state at the first tick, back() the one at the last.
        std::vector<int> gauge;
        std::vector<QString> from, to, act, dst;
    };
    // Hooks a second slot to the dialog's own step timer. It has to be called after the dialog is
    // made and before ShowModal, which does not return until the run is over. `t` is held by
    // reference and must live until then.
    static void Watch(TKVCnvKDLDlgForm &dlg, Ticks &t) {
        QObject::connect(dlg.TimAction, &QTimer::timeout, &dlg, [&dlg, &t] {
            t.gauge.push_back(dlg.GaugeCnvFile->value());
            t.from.push_back(dlg.LabelFrom->text());
            t.to.push_back(dlg.LabelTo->text());
            t.act.push_back(dlg.LabelAct->text());
            t.dst.push_back(dlg.LabelDst->text());
        });
    }
    // Builds the text expected in the period labels. The tests pass times without the flag bit,
    // such as `first` and `last`.
    QString Period(uint32_t t) const {
        return kvplatform::FormatDateTime("dd.mm.yyyy, hh:mm:ss", DevTimeToDateTime(t));
    }
    // A missing button is reported by name and the function returns before the click, so no null
    // pointer is passed on. The box then stays open.
    static void Click(QWidget *parent, const char *name) {
        auto *b = parent->findChild<QPushButton *>(name);
        ASSERT_NE(b, nullptr) << name;
        QTest::mouseClick(b, Qt::LeftButton);
    }

    // Declared in the fixture, so it exists before SetUp asks it for paths and goes away after
    // TearDown.
    limnoro::test::IsolatedHome home;
    QString root, out, base, lfw;
    // Times of the first and last record in seconds, flag bit cleared; MakeRecording sets them
    // anew with each call.
    uint32_t first = 0, last = 0;

private:
    int savedLang_ = 0;
};

} // namespace

namespace {

// Runs `action` on the first visible modal window that `pred` accepts.
void WhenModalWhere(std::function<bool(QWidget *)> pred, std::function<void(QWidget *)> action) {
    // ShowModal blocks its caller, so the wait is set up beforehand and polls from inside the
    // event loop that the modal window runs. The timer lives on the heap because this function has
    // returned long before it fires.
    auto *timer = new QTimer;
    // Shared, because the lambda is copied into the connection and its captures are constant
    // there; through the pointer it can still add up the time waited.
    auto waited = std::make_shared<int>(0);
    timer->setInterval(limnoro::test::kModalPollMs);
    QObject::connect(timer, &QTimer::timeout, [timer, pred, action, waited] {
        QWidget *m = QApplication::activeModalWidget();
        *waited += limnoro::test::kModalPollMs;
        if (m && m->isVisible() && pred(m)) {
            // Stopped before the action, which may start an event loop of its own in which this
            // timer would otherwise fire again. deleteLater instead of delete, since the lambda
            // running here belongs to a connection of that very timer.
            timer->stop();
            timer->deleteLater();
            action(m);
        } else if (*waited > limnoro::test::kModalGiveUpMs) {
            // Giving up ends the polling without reporting a failure. The test notices it by its
            // own variables, such as a flag that the action would have set.
            timer->stop();
            timer->deleteLater();
        }
    });
    timer->start();
}

// Both predicates expect a window that is not null; WhenModalWhere checks that before it calls
// them.
bool IsSaveDialog(QWidget *m) { return qobject_cast<QFileDialog *>(m) != nullptr; }
bool IsOverwriteQuestion(QWidget *m) { return m->objectName() == "KVWarnOverwriteDlgForm"; }

// Modal windows other than the conversion dialog itself, by class name.
class ModalSpy {
public:
    // Has to exist before ShowModal is called, as its timer does its work while that call blocks.
    // The conversion dialog is left out by a cast to the base class, which covers the dialogs of
    // all formats.
    ModalSpy() {
        timer_.setInterval(limnoro::test::kModalPollMs);
        QObject::connect(&timer_, &QTimer::timeout, [this] {
            QWidget *m = QApplication::activeModalWidget();
            // The same window is met again at each poll while it is open; seen_ makes it count
            // once.
            if (m && !dynamic_cast<TKVCnvKDLDlgForm *>(m) && !seen_.contains(m))
                seen_.append(m), names.push_back(m->metaObject()->className());
        });
        timer_.start();
    }
    // Class names are copied as strings so that a failed test can still tell which windows
    // appeared after they are gone.
    std::vector<std::string> names;

private:
    QTimer timer_;
    // The pointers are compared and not followed, so a window that has been destroyed meanwhile
    // does no harm here.
    QList<QWidget *> seen_;
};

// Stores the options of a format: target folder, naming and overwriting.
using StoreFn = std::function<void(const QString &folder, bool fileAuto, bool overwrite, bool sections)>;
using MakeFn = std::function<std::unique_ptr<TKVCnvKDLDlgForm>(const QString &root, bool online, int32_t from,
                                                               int32_t to, const QString &lfw)>;
// The same engine without a dialog, into `folder`; its result code.
using BatchFn =
    std::function<int32_t(const QString &root, const QString &folder, int32_t from, int32_t to, const QString &lfw)>;

// Hides the differing option, dialog and engine types behind three functions, so that one test
// body can run through the formats. `store` writes the options the dialog will read, `make`
// prepares a dialog with them, and `batch` produces the reference result without those stored
// options.
struct Format {
    const char *name;
    const char *target; // the automatic target name
    StoreFn store;
    MakeFn make;
    BatchFn batch;
};

// A template, so that it can fill the equally named fields of the engine types directly. The
// engine gets the address of a target that lives as long as this call; the callers let their
// engine go right after the run.
template <class Engine> int32_t RunEngine(Engine &e, const QString &root, int32_t from, int32_t to) {
    TKVTarget t;
    e.SetTarget(&t);
    e.fNameDEV = kDev;
    e.fRootDTA = root;
    e.fFrom = from;
    e.fTo = to;
    // Set when both ends are open. A period such as the one in
    // RequestedPeriodIsShownAndLimitsTheConversion leaves it false and makes the engine go by
    // fFrom and fTo.
    e.fAll = from == 0 && to == kCnvDlgLastRecord;
    return e.RunToEnd();
}

// The order matters: tests take the text format as element 0 and the user format as element 3. A
// new format belongs at the end, or those indexes have to change too.
std::vector<Format> Formats() {
    std::vector<Format> f;
    f.push_back({"text", "DL123401.TXT",
                 [](const QString &folder, bool fileAuto, bool overwrite, bool sections) {
                     TKVOptCnvTxtKDL o;
                     KVOptCnvTxtKDL::SetDefaults(o);
                     o.Path = folder;
                     o.FileAuto = fileAuto;
                     o.Overwrite = overwrite;
                     o.TOCSection = sections;
                     KVOptCnvTxtKDL::SaveToRegistry(HKEY_CURRENT_USER, kOptCnvTxtKDLKey, o);
                 },
                 [](const QString &root, bool online, int32_t from, int32_t to, const QString &) {
                     auto d = std::make_unique<TKVCnvToTxtKDLDlgForm>();
                     d->SetData(kDev, root, kOptCnvTxtKDLKey, kHKCU, online, false, from, to);
                     return std::unique_ptr<TKVCnvKDLDlgForm>(std::move(d));
                 },
                 [](const QString &root, const QString &folder, int32_t from, int32_t to, const QString &) {
                     TKVCnvTxtKDL e;
                     KVOptCnvTxtKDL::SetDefaults(e.fOptions);
                     e.fOptions.Overwrite = true;
                     e.fRootTXT = folder;
                     // The text engine is given its extension separately from the folder; the
                     // AquaInfo and Hydra runs below set the folder alone.
                     e.fNameExt = e.fOptions.Extension;
                     return RunEngine(e, root, from, to);
                 }});
    f.push_back({"AquaInfo", "AI_DL123401.TXT",
                 [](const QString &folder, bool fileAuto, bool overwrite, bool sections) {
                     TKVOptCnvAqiKDL o;
                     KVOptCnvAqiKDL::SetDefaults(o);
                     o.Path = folder;
                     o.FileAuto = fileAuto;
                     o.Overwrite = overwrite;
                     o.TOCSection = sections;
                     KVOptCnvAqiKDL::SaveToRegistry(HKEY_CURRENT_USER, kOptCnvAqiKDLKey, o);
                 },
                 [](const QString &root, bool online, int32_t from, int32_t to, const QString &) {
                     auto d = std::make_unique<TKVCnvToAqiKdlDlgForm>();
                     d->SetData(kDev, root, kOptCnvAqiKDLKey, kHKCU, online, false, from, to);
                     return std::unique_ptr<TKVCnvKDLDlgForm>(std::move(d));
                 },
                 [](const QString &root, const QString &folder, int32_t from, int32_t to, const QString &) {
                     TKVCnvAqiKDL e;
                     KVOptCnvAqiKDL::SetDefaults(e.fOptions);
                     e.fOptions.Overwrite = true;
                     e.fRootTXT = folder;
                     return RunEngine(e, root, from, to);
                 }});
    f.push_back({"Hydra", "DL123401.HYD",
                 [](const QString &folder, bool fileAuto, bool overwrite, bool sections) {
                     TKVOptCnvHpcKDL o;
                     KVOptCnvHpcKDL::SetDefaults(o);
                     o.Path = folder;
                     o.FileAuto = fileAuto;
                     o.Overwrite = overwrite;
                     o.TOCSection = sections;
                     KVOptCnvHpcKDL::SaveToRegistry(HKEY_CURRENT_USER, kOptCnvHpcKDLKey, o);
                 },
                 [](const QString &root, bool online, int32_t from, int32_t to, const QString &) {
                     auto d = std::make_unique<TKVCnvToHpcKdlDlgForm>();
                     d->SetData(kDev, root, kOptCnvHpcKDLKey, kHKCU, online, false, from, to);
                     return std::unique_ptr<TKVCnvKDLDlgForm>(std::move(d));
                 },
                 [](const QString &root, const QString &folder, int32_t from, int32_t to, const QString &) {
                     TKVCnvHpcKDL e;
                     KVOptCnvHpcKDL::SetDefaults(e.fOptions);
                     e.fOptions.Overwrite = true;
                     e.fRootTXT = folder;
                     return RunEngine(e, root, from, to);
                 }});
    // Shares its target name with the text format, so the two must not be expected side by side in
    // one folder.
    f.push_back({"user format", "DL123401.TXT",
                 [](const QString &folder, bool fileAuto, bool overwrite, bool sections) {
                     TKVOptCnvUsrKDL o;
                     KVOptCnvUsrKDL::SetDefaults(o);
                     o.Path = folder;
                     // This format stores the naming as a number where the others have a bool: 1
                     // names the target automatically, 0 asks for it.
                     o.NameInput = fileAuto ? 1 : 0;
                     o.Overwrite = overwrite;
                     o.TOCSection = sections;
                     KVOptCnvUsrKDL::SaveToRegistry(HKEY_CURRENT_USER, kOptCnvUsrKDLKey, o);
                 },
                 [](const QString &root, bool online, int32_t from, int32_t to, const QString &lfw) {
                     auto d = std::make_unique<TKVCnvToUsrKdlDlgForm>();
                     d->SetData(kDev, root, kOptCnvUsrKDLKey, lfw, kHKCU, online, false, from, to);
                     return std::unique_ptr<TKVCnvKDLDlgForm>(std::move(d));
                 },
                 [](const QString &root, const QString &folder, int32_t from, int32_t to, const QString &lfw) {
                     TKVCnvUsrKDL e;
                     KVOptCnvUsrKDL::SetDefaults(e.fOptions);
                     // Here the folder goes in through the options. ApplyOptions therefore comes
                     // after they are filled, and the format is loaded before the run starts.
                     e.fOptions.Path = folder;
                     e.fOptions.Overwrite = true;
                     e.ApplyOptions();
                     e.LoadFormat(lfw);
                     return RunEngine(e, root, from, to);
                 }});
    return f;
}

// Equal neighbours are allowed, because a step may convert too little to move the gauge by a whole
// unit.
bool NonDecreasing(const std::vector<int> &v) { return std::is_sorted(v.begin(), v.end()); }

} // namespace

// The rules the cases show: the file name is put in capitals and the folder is left alone; an
// extension already typed is kept, so "data.csv" becomes "DATA.CSV" although TXT was offered; a
// missing one is added as given, so "name" with "txt" becomes "NAME.txt" and not "NAME.TXT".
TEST(CnvDialogTarget, ChosenNameIsUpperCasedAndGetsTheExtension) {
    const struct {
        const char *chosen, *ext, *path;
    } cases[] = {
        {"/home/u/Export/probe_a", "TXT", "/home/u/Export/PROBE_A.TXT"},
        {"/home/u/Export/data.csv", "TXT", "/home/u/Export/DATA.CSV"},
        {"/home/u/Export/Well 7.Txt", "TXT", "/home/u/Export/WELL 7.TXT"},
        {"/home/u/ex.port/name", "txt", "/home/u/ex.port/NAME.txt"}, // a dot in the folder is no extension
        {"relative", "xlsx", "RELATIVE.xlsx"},
    };
    for (const auto &c : cases)
        EXPECT_EQ(CnvChosenTargetPath(c.chosen, c.ext), c.path) << c.chosen;
}

// Runs the engine twice over the same recording, once without a dialog into base/ and once through
// the dialog into out/, and expects equal bytes. Along the way it checks what the gauge and the
// labels showed at each tick.
TEST_F(CnvDialog, EachFormatConvertsTheRecordingAutomatically) {
    for (const Format &fmt : Formats()) {
        SCOPED_TRACE(fmt.name);
        // Stored options would ask for the target and refuse to overwrite;
        // automatic conversion names the target itself and overwrites.
        fmt.store(out, false, false, false);
        QFile old(out + fmt.target);
        ASSERT_TRUE(old.open(QIODevice::WriteOnly));
        old.write("old");
        old.close();
        // The reference result. The batch engines overwrite, which is needed here because text and
        // user format both write DL123401.TXT into base/.
        ASSERT_EQ(fmt.batch(root, base, 0, kCnvDlgLastRecord, lfw), kCnvOK);

        auto dlg = fmt.make(root, true, 0, kCnvDlgLastRecord, lfw);
        Ticks t;
        Watch(*dlg, t);
        // Made after the dialog but before ShowModal, so it watches the whole run.
        ModalSpy spy;
        const int r = dlg->ShowModal();
        EXPECT_EQ(r, mrOk);
        EXPECT_EQ(dlg->Status(), kCnvOK);
        EXPECT_TRUE(spy.names.empty()) << "no save dialog, no overwrite question: " << spy.names.size();

        const QByteArray got = ReadAll(out + fmt.target);
        // Keeps the comparison below from passing on two empty arrays, which ReadAll returns for
        // files that are not there.
        EXPECT_GT(got.size(), 1000);
        EXPECT_EQ(got, ReadAll(base + fmt.target)) << "the dialog drives the engine as a batch run does";

        // Progress: several steps, rising from 0 to 100.
        ASSERT_GE(t.gauge.size(), 5u);
        // The size check before this line also makes front(), back() and the dereferenced
        // max_element valid.
        EXPECT_EQ(t.gauge.front(), 0);
        EXPECT_TRUE(NonDecreasing(t.gauge));
        EXPECT_EQ(*std::max_element(t.gauge.begin(), t.gauge.end()), 100);
        // Without this check a gauge that jumped from 0 straight to 100 would pass.
        EXPECT_TRUE(std::any_of(t.gauge.begin(), t.gauge.end(), [](int g) { return g > 0 && g < 100; }));
        // Period: the open ends until the engine knows the real ones.
        EXPECT_EQ(t.from.front(), "first measurement");
        EXPECT_EQ(t.to.front(), "last measurement");
        // `first` and `last` were worked out by MakeRecording from the data it wrote, so the
        // labels are compared with the real ends of the recording.
        EXPECT_EQ(t.from.back(), Period(first));
        EXPECT_EQ(t.to.back(), Period(last));
        EXPECT_EQ(t.act.front(), "");
        EXPECT_TRUE(std::any_of(t.act.begin(), t.act.end(), [&](const QString &a) {
            return !a.isEmpty() && a != Period(first);
        })) << "the record converted last is shown as the run goes";
        EXPECT_EQ(t.dst.back(), out + fmt.target);
        QFile::remove(out + fmt.target);
    }
}

TEST_F(CnvDialog, RequestedPeriodIsShownAndLimitsTheConversion) {
    // The period from record 100 to record 199, that is first + 6000 to first + 11940 seconds.
    const int32_t from = int32_t(first + 100 * kStep), to = int32_t(first + 199 * kStep);
    for (const Format &fmt : Formats()) {
        SCOPED_TRACE(fmt.name);
        // With `online` false the stored options count, so here they name the target and allow
        // overwriting; the run then needs no answer from a user.
        fmt.store(out, true, true, false);
        ASSERT_EQ(fmt.batch(root, base, from, to, lfw), kCnvOK);
        auto dlg = fmt.make(root, false, from, to, lfw);
        Ticks t;
        Watch(*dlg, t);
        EXPECT_EQ(dlg->ShowModal(), mrOk);
        ASSERT_FALSE(t.from.empty());
        // A requested end is known before the engine has read anything, so it is shown from the
        // first tick on in place of the texts for open ends.
        EXPECT_EQ(t.from.front(), Period(uint32_t(from)));
        EXPECT_EQ(t.to.front(), Period(uint32_t(to)));
        EXPECT_EQ(ReadAll(out + fmt.target), ReadAll(base + fmt.target));
        // The period covers 100 of the 1500 records. The limit of 150 leaves room for heading
        // lines and is still far below a full conversion.
        EXPECT_LT(ReadAll(out + fmt.target).count('\n'), 150) << "only the period is converted";
    }
}

TEST_F(CnvDialog, TargetChoiceInTheSaveDialog) {
    // Mixed case and a space in the folder show whether the capitals stop at the file name.
    const QString folder = home.path("Export Mixed/");
    QDir().mkpath(folder);
    const struct {
        const char *typed, *result;
    } cases[] = {{"probe_a", "PROBE_A.TXT"}, {"Brunnen.b.csv", "BRUNNEN.B.CSV"}};
    for (const auto &c : cases) {
        // Automatic naming is off, and SetData below passes `online` as false, so the dialog has
        // to ask for its target.
        Formats()[0].store(folder, false, false, false);
        TKVCnvToTxtKDLDlgForm dlg;
        dlg.SetData(kDev, root, kOptCnvTxtKDLKey, kHKCU, false, false, 0, kCnvDlgLastRecord);
        QStringList filters;
        QString title, selected;
        // Runs inside ShowModal. It stores what it sees in the test's own variables, which are
        // compared once the run is over and the save dialog is gone.
        WhenModalWhere(IsSaveDialog, [&](QWidget *box) {
            auto *fd = qobject_cast<QFileDialog *>(box);
            title = fd->windowTitle();
            filters = fd->nameFilters();
            selected = fd->selectedNameFilter();
            // Typed into the name field, as a user does.
            auto *edit = fd->findChild<QLineEdit *>("fileNameEdit");
            ASSERT_NE(edit, nullptr);
            // The full path is typed, so the folder in which the save dialog happens to open plays
            // no part.
            edit->setText(folder + c.typed);
            // Called by name through the meta-object because accept() is protected in QFileDialog.
            QMetaObject::invokeMethod(fd, "accept");
        });
        EXPECT_EQ(dlg.ShowModal(), mrOk);
        EXPECT_EQ(title, "Target file");
        EXPECT_EQ(filters, (QStringList{"All files (*.*)", "Converted data (*.TXT)"}));
        EXPECT_EQ(selected, "Converted data (*.TXT)");
        EXPECT_EQ(dlg.GetActiveDstPath().toStdString(), (folder + c.result).toStdString())
            << "the folder keeps its own letters";
        EXPECT_TRUE(QFile::exists(folder + c.result));
    }

    // Cancelling the save dialog ends the conversion with Cancel.
    TKVCnvToTxtKDLDlgForm dlg;
    // The options stored by the last case above are still in force, so this dialog asks for a
    // target too.
    dlg.SetData(kDev, root, kOptCnvTxtKDLKey, kHKCU, false, false, 0, kCnvDlgLastRecord);
    WhenModalWhere(IsSaveDialog, [](QWidget *box) { static_cast<QDialog *>(box)->reject(); });
    EXPECT_EQ(dlg.ShowModal(), mrCancel);
    // A cancelled choice shows in the modal result alone; the status stays free of an error.
    EXPECT_EQ(dlg.Status(), kCnvOK);
}

TEST_F(CnvDialog, OverwriteQuestion) {
    // "No" opens the save dialog again; cancelling it ends with Cancel and
    // the old file stays. "Yes" overwrites.
    enum Answer { No, Yes };
    for (Answer a : {No, Yes}) {
        SCOPED_TRACE(a == No ? "No" : "Yes");
        // The target is named automatically but overwriting is not allowed, so the existing file
        // leads to the question rather than to the save dialog.
        Formats()[0].store(out, true, false, false);
        const QString target = out + "DL123401.TXT";
        QFile old(target);
        ASSERT_TRUE(old.open(QIODevice::WriteOnly | QIODevice::Truncate));
        old.write("old");
        old.close();
        TKVCnvToTxtKDLDlgForm dlg;
        dlg.SetData(kDev, root, kOptCnvTxtKDLKey, kHKCU, false, false, 0, kCnvDlgLastRecord);
        QString asked;
        bool saveDialogAgain = false;
        WhenModalWhere(IsOverwriteQuestion, [&](QWidget *box) {
            // Read before the click, as the box may no longer exist afterwards.
            asked = box->findChild<QLabel *>("LabelPath")->text();
            if (a == Yes) {
                Click(box, "BtnYes");
                return;
            }
            // The second wait is set up before "No" is clicked, because the click can lead into
            // the save dialog's own event loop and nothing after it would then run in time to
            // answer.
            WhenModalWhere(IsSaveDialog, [&](QWidget *fd) {
                saveDialogAgain = true;
                static_cast<QDialog *>(fd)->reject();
            });
            Click(box, "BtnNo");
        });
        const int r = dlg.ShowModal();
        EXPECT_EQ(asked, target);
        if (a == No) {
            EXPECT_EQ(r, mrCancel);
            EXPECT_TRUE(saveDialogAgain);
            EXPECT_EQ(ReadAll(target), "old");
        } else {
            EXPECT_EQ(r, mrOk);
            EXPECT_GT(ReadAll(target).size(), 1000);
        }
    }
}

TEST_F(CnvDialog, UserFormatAsksBeforeOverwritingUnlessAutomatic) {
    // A copy, since the vector returned by Formats() is gone at the end of this line.
    const Format usr = Formats()[3];
    usr.store(out, true, false, false);
    const QString target = out + usr.target;
    QFile old(target);
    ASSERT_TRUE(old.open(QIODevice::WriteOnly));
    old.write("old");
    old.close();
    {
        // First with `online` false: the stored options hold, the question comes, and its Cancel
        // leaves the old file as it was.
        auto dlg = usr.make(root, false, 0, kCnvDlgLastRecord, lfw);
        bool asked = false;
        WhenModalWhere(IsOverwriteQuestion, [&](QWidget *box) {
            asked = true;
            Click(box, "BtnCancel");
        });
        EXPECT_EQ(dlg->ShowModal(), mrCancel);
        EXPECT_TRUE(asked);
        EXPECT_EQ(ReadAll(target), "old");
    }
    // The stored options are unchanged and still forbid overwriting; `online` alone makes the
    // difference, so the file is replaced without a question.
    auto dlg = usr.make(root, true, 0, kCnvDlgLastRecord, lfw);
    ModalSpy spy;
    EXPECT_EQ(dlg->ShowModal(), mrOk);
    EXPECT_TRUE(spy.names.empty());
    // The heading comes from the format file written in SetUp, so this also shows that the dialog
    // used that file.
    EXPECT_TRUE(ReadAll(target).startsWith("Kopf\r\n"));
}

// Damages a fresh copy of the recording in one way per case. An engine error ends with mrNo, which
// sets it apart from the user's mrCancel, and Status() tells the caller which error it was.
TEST_F(CnvDialog, EngineErrorEndsWithNoAndLeavesTheCode) {
    const struct {
        const char *name;
        std::function<void(const QString &root)> breakIt;
        int32_t code;
    } cases[] = {
        {"no data file", [](const QString &r) { QFile::remove(r + kData); }, kCnvErrNoDataFile},
        {"empty data file", [](const QString &r) { QFile(r + kData).resize(0); }, kCnvErrDataEmpty},
        {"no device file", [](const QString &r) { QFile::remove(r + "L/L1234/" + kDev); }, kCnvErrDEVUnreadable},
    };
    for (const auto &c : cases) {
        SCOPED_TRACE(c.name);
        // The pointer difference is the index of the case, giving "case 0/", "case 1/" and "case
        // 2/". Each case needs its own folder because MakeRecording cannot copy over existing
        // files and must not find the damage of the case before.
        root = home.path(QString("case %1/").arg(&c - cases));
        MakeRecording(root);
        c.breakIt(root);
        Formats()[0].store(out, true, true, false);
        TKVCnvToTxtKDLDlgForm dlg;
        dlg.SetData(kDev, root, kOptCnvTxtKDLKey, kHKCU, true, false, 0, kCnvDlgLastRecord);
        ModalSpy spy;
        EXPECT_EQ(dlg.ShowModal(), mrNo);
        EXPECT_EQ(dlg.Status(), c.code);
        EXPECT_TRUE(spy.names.empty()) << "the dialog shows no message of its own";
        // A failed run leaves no target behind, not even an empty one.
        EXPECT_FALSE(QFile::exists(out + "DL123401.TXT"));
    }
}

TEST_F(CnvDialog, DatumSectionsComeFromTheLogWhenItExists) {
    // The order matters: the round without a log deletes it from the recording that both rounds
    // use.
    for (bool withLog : {true, false}) {
        if (!withLog)
            QFile::remove(root + kLog);
        Formats()[0].store(out, true, true, true);
        TKVCnvToTxtKDLDlgForm dlg;
        dlg.SetData(kDev, root, kOptCnvTxtKDLKey, kHKCU, true, false, 0, kCnvDlgLastRecord);
        EXPECT_EQ(dlg.ShowModal(), mrOk);
        // The path is set in both rounds, whether or not the file exists.
        EXPECT_EQ(dlg.fPathLOG, root + kLog);
        // Reads the same log without the dialog to get the expected number of sections. `log` is
        // declared before the list because the list holds a pointer to it.
        TKVFileLOG log;
        log.SetPath(root + kLog);
        TKVTOCSectionList direct;
        direct.FileLOG = &log;
        direct.ReadFromFile(32);
        // Makes sure that the round with a log really compares a number above zero, and the other
        // one zero with zero.
        ASSERT_EQ(direct.Count() > 0, withLog);
        EXPECT_EQ(dlg.TOCSectionList.Count(), direct.Count());
    }
}

// Cancels at the fifth tick, while a partly written file exists, then checks that the engine and
// timer have stopped, the old target is untouched and the partial file is gone.
TEST_F(CnvDialog, CancelDuringTheRunStopsTheEngine) {
    Formats()[0].store(out, true, true, false);
    const QString target = out + "DL123401.TXT";
    QFile old(target);
    ASSERT_TRUE(old.open(QIODevice::WriteOnly));
    old.write("old");
    old.close();
    TKVCnvToTxtKDLDlgForm dlg;
    dlg.SetData(kDev, root, kOptCnvTxtKDLKey, kHKCU, true, false, 0, kCnvDlgLastRecord);
    int ticks = 0;
    bool writing = false;
    QObject::connect(dlg.TimAction, &QTimer::timeout, &dlg, [&] {
        if (++ticks == 5) {
            // Two files in out/ mean that the new data is being written to a second file beside
            // the old target, so the old one is still whole at this point.
            writing = dlg.GaugeCnvFile->value() > 0 && QDir(out).entryList(QDir::Files).size() == 2;
            // Delayed until the tick's slots have returned, so that the dialog is not closed from
            // within the signal of its own timer. The click then falls between two steps.
            QTimer::singleShot(0, &dlg, [&] { QTest::mouseClick(dlg.BtnCancel, Qt::LeftButton); });
        }
    });
    EXPECT_EQ(dlg.ShowModal(), mrCancel);
    EXPECT_EQ(ticks, 5);
    EXPECT_TRUE(writing) << "cancelled in the middle of writing";
    // Closing alone would not be enough: the engine itself has to be switched off as well as the
    // timer that drives it.
    EXPECT_FALSE(dlg.CnvTxtKDL.Enabled);
    EXPECT_FALSE(dlg.TimAction->isActive());
    // What the close left in the event queue runs; no timer is left to step.
    QCoreApplication::sendPostedEvents();
    QCoreApplication::processEvents();
    EXPECT_FALSE(dlg.TimAction->isActive());
    EXPECT_EQ(ticks, 5) << "no step after closing";
    EXPECT_EQ(ReadAll(target), "old") << "the old target is kept";
    EXPECT_EQ(QDir(out).entryList(QDir::Files), QStringList{"DL123401.TXT"}) << "nothing unfinished is left";
}

TEST_F(CnvDialog, OneDialogServesSeveralRuns) {
    // The programs create each dialog once and reuse it.
    Formats()[0].store(out, true, true, false);
    TKVCnvToTxtKDLDlgForm dlg;
    const int32_t from = int32_t(first + 10 * kStep), to = int32_t(first + 19 * kStep);
    // `shownFrom` is the text expected for an open start; null stands for a requested period,
    // whose formatted time is expected instead.
    struct Run {
        int32_t from, to;
        const char *shownFrom;
    } runs[] = {{0, kCnvDlgLastRecord, "first measurement"}, {from, to, nullptr}};
    std::vector<int> lines;
    for (const Run &run : runs) {
        // Called again before each run; this is what has to clear the progress and period left
        // over from the run before.
        dlg.SetData(kDev, root, kOptCnvTxtKDLKey, kHKCU, true, false, run.from, run.to);
        Ticks t;
        // Connected by hand instead of through Watch, because the connection has to be cut after
        // each run: `t` ends with the round while the dialog lives on, and the slot would write to
        // a dead object in the next one.
        QMetaObject::Connection c = QObject::connect(dlg.TimAction, &QTimer::timeout, &dlg, [&] {
            t.gauge.push_back(dlg.GaugeCnvFile->value());
            t.from.push_back(dlg.LabelFrom->text());
        });
        EXPECT_EQ(dlg.ShowModal(), mrOk);
        QObject::disconnect(c);
        ASSERT_FALSE(t.gauge.empty());
        EXPECT_EQ(t.gauge.front(), 0) << "progress starts again";
        EXPECT_EQ(t.from.front(), run.shownFrom ? QString(run.shownFrom) : Period(uint32_t(from)));
        lines.push_back(int(ReadAll(dlg.GetActiveDstPath()).count('\n')));
    }
    ASSERT_EQ(lines.size(), 2u);
    // 1500 records against the 10 from record 10 to record 19. Heading lines occur in both files,
    // so the difference stays well above 1000.
    EXPECT_GT(lines[0], lines[1] + 1000);
}

namespace {

// A workbook that cannot be written.
class UnwritableBook : public TKVXlsxExcelBook {
public:
    // The exception stands for a failure at the very end, after the records were converted.
    // ExcelFailures expects it to arrive as kCnvErrWrite.
    void Save(const QString &) override { throw std::runtime_error("disk full"); }
};

} // namespace

TEST_F(CnvDialog, ExcelWorkbookIsSavedAndShownOrClosed) {
    TKVOptCnvXlsKDL o;
    KVOptCnvXlsKDL::SetDefaults(o);
    o.Path = out;
    KVOptCnvXlsKDL::SaveToRegistry(HKEY_CURRENT_USER, kOptCnvXlsKDLKey, o);
    // The last argument of SetData decides what happens after saving: with true the application
    // stays open with the workbook, with false it has to be gone when ShowModal returns.
    for (bool view : {false, true}) {
        SCOPED_TRACE(view ? "shown" : "closed");
        TKVCnvToXlsKdlDlgForm dlg;
        QStringList opened;
        // Replaces the way the dialog gets its application. The hook records the path of a
        // document to be opened, so the test can tell whether and with which file that happened.
        dlg.CreateApplication = [&opened] {
            auto app = CreateExcelApplication();
            app->OnOpenDocument = [&opened](const QString &p) { opened << p; };
            return app;
        };
        dlg.SetData(kDev, root, kOptCnvXlsKDLKey, kHKCU, true, false, 0, kCnvDlgLastRecord, view);
        Ticks t;
        Watch(dlg, t);
        ModalSpy spy;
        EXPECT_EQ(dlg.ShowModal(), mrOk);
        EXPECT_TRUE(spy.names.empty());
        // Taken from the engine, since the test does not fix the file name in advance; it checks
        // the folder and the extension instead.
        const QString path = dlg.CnvXlsKDL.fPathXLS;
        EXPECT_EQ(QFileInfo(path).absolutePath() + "/", out);
        EXPECT_TRUE(path.endsWith(".xlsx"));
        ASSERT_TRUE(QFile::exists(path));
        // An .xlsx file is a zip archive of XML parts, so the sheets can be checked without a
        // spreadsheet program.
        kvplatform::TKVZipReader zip(path);
        EXPECT_TRUE(zip.Contains("xl/worksheets/sheet2.xml")) << "Info and data sheets";
        EXPECT_TRUE(zip.Read("xl/workbook.xml").contains("name=\"Data\""));
        EXPECT_TRUE(NonDecreasing(t.gauge));
        EXPECT_EQ(*std::max_element(t.gauge.begin(), t.gauge.end()), 100);
        EXPECT_TRUE(std::any_of(t.gauge.begin(), t.gauge.end(), [](int g) { return g > 0 && g < 100; }));
        EXPECT_EQ(t.dst.back(), path);
        if (view) {
            // Has to stop the test on null, as the lines after it go through the pointer.
            ASSERT_NE(dlg.Application(), nullptr);
            EXPECT_TRUE(dlg.Application()->Visible());
            EXPECT_EQ(dlg.Application()->WorkbookCount(), 1) << "the workbook stays open";
            EXPECT_EQ(opened, QStringList{path});
        } else {
            EXPECT_EQ(dlg.Application(), nullptr) << "the application has quit";
            EXPECT_TRUE(opened.isEmpty());
        }
    }
}

TEST_F(CnvDialog, ExcelFailures) {
    TKVOptCnvXlsKDL o;
    KVOptCnvXlsKDL::SetDefaults(o);
    o.Path = out;
    KVOptCnvXlsKDL::SaveToRegistry(HKEY_CURRENT_USER, kOptCnvXlsKDLKey, o);
    {
        // No application: the message, the dialog stays open without
        // converting until the user cancels.
        TKVCnvToXlsKdlDlgForm dlg;
        // An empty pointer is how the factory reports that no application could be started.
        dlg.CreateApplication = [] { return std::unique_ptr<kvplatform::TKVExcelApplication>(); };
        dlg.SetData(kDev, root, kOptCnvXlsKDLKey, kHKCU, true, false, 0, kCnvDlgLastRecord, false);
        QString message;
        WhenModalWhere([](QWidget *m) { return qobject_cast<TMessageForm *>(m) != nullptr; },
                       [&](QWidget *box) {
                           message = box->findChild<QLabel *>("Message")->text();
                           QTest::keyClick(box, Qt::Key_Return);
                           // Waits until the message has closed and the conversion dialog has had
                           // time to go wrong, then checks that it is still open and idle. The
                           // click on Cancel is needed as well: with no conversion running,
                           // nothing else here would end ShowModal.
                           QTimer::singleShot(200, &dlg, [&dlg] {
                               EXPECT_TRUE(dlg.isVisible());
                               EXPECT_FALSE(dlg.CnvXlsKDL.Enabled);
                               QTest::mouseClick(dlg.BtnCancel, Qt::LeftButton);
                           });
                       });
        EXPECT_EQ(dlg.ShowModal(), mrCancel);
        EXPECT_EQ(message, "Excel could not be started!");
        EXPECT_TRUE(QDir(out).entryList(QDir::Files).isEmpty());
    }
    {
        // A workbook that cannot be saved is not a finished conversion.
        TKVCnvToXlsKdlDlgForm dlg;
        // The application is real except for its workbooks, which come from the factory passed in;
        // thus the conversion runs normally up to the saving.
        dlg.CreateApplication = [] {
            return std::make_unique<kvplatform::TKVExcelApplication>(
                [] { return std::unique_ptr<kvplatform::TKVExcelBookStore>(new UnwritableBook); });
        };
        dlg.SetData(kDev, root, kOptCnvXlsKDLKey, kHKCU, true, false, 0, kCnvDlgLastRecord, true);
        EXPECT_EQ(dlg.ShowModal(), mrNo);
        EXPECT_EQ(dlg.Status(), kCnvErrWrite);
        // Showing the workbook was requested, yet after a failed save the application must not be
        // kept open.
        EXPECT_EQ(dlg.Application(), nullptr);
        EXPECT_TRUE(QDir(out).entryList(QDir::Files).isEmpty());
    }
}

// Text and user format share their captions; the other three have their own.
TEST_F(CnvDialog, CaptionsInBothLanguages) {
    const struct {
        std::function<TKVCnvKDLDlgForm *()> make;
        const char *de, *en;
    } cases[] = {
        {[] { return new TKVCnvToTxtKDLDlgForm; }, "Datenkonvertierung", "Data conversion"},
        {[] { return new TKVCnvToAqiKdlDlgForm; }, "Konvertierung AquaInfo", "AquaInfo conversion"},
        {[] { return new TKVCnvToHpcKdlDlgForm; }, "Konvertierung Hydra Textformat", "Hydra text format conversion"},
        {[] { return new TKVCnvToUsrKdlDlgForm; }, "Datenkonvertierung", "Data conversion"},
        {[] { return new TKVCnvToXlsKdlDlgForm; }, "Excel Konvertierung", "Excel conversion"},
    };
    for (const auto &c : cases) {
        for (int lang : {kLangGerman, kLangEnglish}) {
            // Set before the dialog is made, because its texts are checked right after
            // construction. TearDown restores the language that was in force before the test.
            CachedLanguage = lang;
            // Takes ownership of the bare pointer at once, so each dialog is gone before the next
            // language is set.
            std::unique_ptr<TKVCnvKDLDlgForm> d(c.make());
            EXPECT_EQ(d->windowTitle(), lang == kLangGerman ? c.de : c.en);
            EXPECT_EQ(d->BtnCancel->text(), lang == kLangGerman ? "Abbruch" : "Cancel");
        }
    }
}
