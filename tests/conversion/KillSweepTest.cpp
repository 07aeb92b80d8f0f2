// Conversions killed or stopped by a full disk at chosen writes: at the
// first bytes of the target, in its middle and at its last byte; and
// killed as it puts the target in place (its data synced, before the
// rename; just after the rename).
// Every engine runs over the fixture recordings (the probe's and the
// logger's) into a folder that holds an older target or none. A kill runs
// in a child process of its own.
//
// What must hold: the recording's files are never touched; a kill leaves
// the older target byte for byte (or none), and only a kill after the
// rename leaves the new target, whole; a full disk ends the conversion
// with an error, never with OK, and keeps the older target; the next
// conversion into the folder ends with OK and leaves only its target
// there, no temporary file of the run before.

#include "base/KVLocalization.h"
#include "conversion/KVCnvAqiKDL.h"
#include "conversion/KVCnvDecl.h"
#include "conversion/KVCnvHpcKDL.h"
#include "conversion/KVCnvHpcMDL.h"
#include "conversion/KVCnvTxtKDL.h"
#include "conversion/KVCnvTxtMDL.h"
#include "conversion/KVCnvXlsKDL.h"
#include "conversion/KVCnvXlsMDL.h"
#include "conversion/KVXlsxExcel.h"
#include "conversion/KVXlsxWriter.h"
#include "platform/KVFormat.h"
#include "platform/KVZip.h"
#include "tests/common/CommitKill.h"
#include "tests/common/TestEnv.h"
#include "tests/conversion/CnvFixture.h"
#include "tests/conversion/CnvMDLFixture.h"
#include "tests/device/WriteFault.h"

#include <QDir>
#include <QDirIterator>
#include <QFile>
#include <QFileInfo>

#include <gtest/gtest.h>

#include <csignal>
#include <fcntl.h>
#include <functional>
#include <map>
#include <optional>
#include <ostream>
#include <sys/stat.h>
#include <sys/wait.h>

using faulttest::CommitKill;
using faulttest::TCommitStep;
using faulttest::TFault;
using faulttest::WriteFault;

namespace {

// The end of one conversion: its result and the target it names.
struct TRun {
    int32_t code = -1;
    QString target;
};

using TConvert = std::function<TRun(const QString &root, const QString &out)>;

void SetKDL(TKVCnvBaseKDL &e, TKVTarget &t, const QString &root, const QString &out) {
    e.fRootDTA = root;
    e.fNameDEV = cnvfixture::kDevName;
    e.fRootTXT = out;
    e.fOverwrite = true;
    e.SetTarget(&t);
}

void SetMDL(TKVCnvBaseMDL &e, TKVTarget_MDLV2 &t, const QString &root, const QString &out) {
    e.SetTarget(&t);
    e.fNameDEV = cnvmdl::DevName();
    e.fRootDTA = root;
    e.fRootTXT = out;
    e.fFrom = 0;
    e.fTo = kCnvAllTo;
    e.fAll = true;
    e.fOverwrite = true;
    e.fWrn = true;
}

template <typename E, typename SetDefaults>
TRun TextKDL(const QString &root, const QString &out, SetDefaults defaults) {
    TKVTarget t;
    E e;
    defaults(e.fOptions);
    e.fOptions.Path = out;
    SetKDL(e, t, root, out);
    const int32_t code = e.RunToEnd();
    return {code, e.fPathTXT};
}

template <typename E, typename SetDefaults>
TRun TextMDL(const QString &root, const QString &out, SetDefaults defaults) {
    TKVTarget_MDLV2 t;
    E e;
    defaults(e.fOptions);
    SetMDL(e, t, root, out);
    const int32_t code = e.RunToEnd();
    return {code, e.fPathTXT};
}

// The probe workbook as the batch dialog makes it: the engine fills the
// workbook, which is saved once the engine ended with OK; a save that
// fails ends the conversion with a write error.
TRun WorkbookKDL(const QString &root, const QString &out) {
    TKVTarget t;
    TKVCnvXlsKDL e;
    KVOptCnvXlsKDL::SetDefaults(e.fOptions);
    e.fOptions.Path = out;
    SetKDL(e, t, root, out);
    auto app = CreateExcelApplication();
    app->SetVisible(false);
    app->DisplayAlerts = false;
    app->DefaultSaveFormat = kvplatform::kExcelFormatXlsx;
    app->SheetsInNewWorkbook = 2;
    auto book = app->AddWorkbook();
    book->Sheets(1).SetName("Info");
    book->Sheets(2).SetName(TKVCnvXlsKDL::DataSheetName());
    e.fExcel = app.get();
    TRun r{e.RunToEnd(), e.fPathXLS};
    if (r.code == kCnvOK) {
        try {
            book->SaveCopyAs(e.fPathXLS);
        } catch (const std::exception &) {
            r.code = kCnvErrWrite;
        }
    }
    book->Close();
    app->Quit();
    return r;
}

// The logger workbook as its dialog makes it.
TRun WorkbookMDL(const QString &root, const QString &out) {
    TKVTarget_MDLV2 t;
    TKVCnvXlsMDL e;
    KVOptCnvXlsMDL::SetDefaults(e.fOptions);
    e.fOptions.Path = out;
    e.fOptions.Header = true;
    SetMDL(e, t, root, out);
    TKVXlsxWorkbook wb;
    wb.GetSheet("Info");
    wb.GetSheet(TKVCnvXlsMDL::DataSheetName());
    e.fExcel = &wb;
    TRun r{e.RunToEnd(), e.fPathXLS};
    if (r.code == kCnvOK) {
        try {
            wb.SaveToFile(e.fPathXLS);
        } catch (const std::exception &) {
            r.code = kCnvErrWrite;
        }
    }
    return r;
}

struct TEngine {
    const char *name;
    TConvert convert;
};

// Test names and messages show the engine by its name.
void PrintTo(const TEngine &aEngine, std::ostream *aOut) { *aOut << aEngine.name; }

const std::vector<TEngine> &Engines() {
    static const std::vector<TEngine> engines = {
        {"ProbeText",
         [](const QString &root, const QString &out) {
             return TextKDL<TKVCnvTxtKDL>(root, out, [](auto &o) { KVOptCnvTxtKDL::SetDefaults(o); });
         }},
        {"ProbeWorkbook", WorkbookKDL},
        {"ProbeHydra",
         [](const QString &root, const QString &out) {
             return TextKDL<TKVCnvHpcKDL>(root, out, [](auto &o) { KVOptCnvHpcKDL::SetDefaults(o); });
         }},
        {"ProbeAquaInfo",
         [](const QString &root, const QString &out) {
             return TextKDL<TKVCnvAqiKDL>(root, out, [](auto &o) { KVOptCnvAqiKDL::SetDefaults(o); });
         }},
        {"LoggerText",
         [](const QString &root, const QString &out) {
             return TextMDL<TKVCnvTxtMDL>(root, out, [](auto &o) { KVOptCnvTxtMDL::SetDefaults(o); });
         }},
        {"LoggerWorkbook", WorkbookMDL},
        {"LoggerHydra",
         [](const QString &root, const QString &out) {
             return TextMDL<TKVCnvHpcMDL>(root, out, [](auto &o) { KVOptCnvHpcMDL::SetDefaults(o); });
         }},
    };
    return engines;
}

QByteArray ReadAll(const QString &path) {
    QFile f(path);
    return f.open(QIODevice::ReadOnly) ? f.readAll() : QByteArray("<missing>");
}

// What a target holds: its bytes; of a workbook the bytes of its parts, as
// the archive also holds the time it was written (to two seconds).
QByteArray Content(const QString &path) {
    const QByteArray bytes = ReadAll(path);
    if (!bytes.startsWith("PK"))
        return bytes;
    QByteArray parts;
    try {
        kvplatform::TKVZipReader zip(path);
        for (const char *entry : {"[Content_Types].xml", "xl/workbook.xml", "xl/styles.xml", "xl/worksheets/sheet1.xml",
                                  "xl/worksheets/sheet2.xml"})
            parts += zip.Read(QString::fromLatin1(entry)) + '\n';
    } catch (const std::exception &) {
        return "<unreadable workbook>";
    }
    return parts;
}

// Every file below a folder with its bytes, by relative path.
std::map<QString, QByteArray> Tree(const QString &folder) {
    std::map<QString, QByteArray> files;
    QDirIterator it(folder, QDir::Files | QDir::Hidden | QDir::System, QDirIterator::Subdirectories);
    while (it.hasNext()) {
        const QString f = it.next();
        files[QDir(folder).relativeFilePath(f)] = ReadAll(f);
    }
    return files;
}

// Makes the files of a folder look as old as the leftovers of an earlier
// run: a temporary file younger than a few seconds is left alone, as its
// writer may just have made it.
void Age(const QString &folder) {
    const struct timespec old[2] = {{1000000000, 0}, {1000000000, 0}};
    for (const QString &name : QDir(folder).entryList(QDir::Files | QDir::Hidden | QDir::System))
        ASSERT_EQ(::utimensat(AT_FDCWD, QFile::encodeName(folder + name).constData(), old, AT_SYMLINK_NOFOLLOW), 0);
}

QStringList Names(const QString &folder) {
    return QDir(folder).entryList(QDir::Files | QDir::Hidden | QDir::System, QDir::Name);
}

// Where a run is cut: after so many bytes of the target's writes, or at a
// step that puts it in place.
struct TCut {
    const char *name;
    std::function<int64_t(int64_t)> bytes; // of the bytes a whole run writes
    std::optional<TCommitStep> step;
};

const std::vector<TCut> &Cuts() {
    static const std::vector<TCut> cuts = {
        {"before the first byte", [](int64_t) { return 0; }, {}},
        {"after the first byte", [](int64_t) { return 1; }, {}},
        {"in the middle", [](int64_t all) { return all / 2; }, {}},
        {"before the last byte", [](int64_t all) { return all - 1; }, {}},
        {"before the rename", {}, TCommitStep::BeforeRename},
        {"after the rename", {}, TCommitStep::AfterRename},
    };
    return cuts;
}

class ConversionKillSweep : public ::testing::TestWithParam<TEngine> {
protected:
    void SetUp() override {
        saved = CachedLanguage;
        CachedLanguage = kLangGerman;
        kvplatform::SetFormatSettings(kvplatform::TFormatSettings::Invariant());
        root = home.path("data/");
        cnvfixture::CopyRecording(root);
        const QString logger = limnoro::test::fixturePath("mdl/project");
        QDirIterator it(logger, QDir::Files, QDirIterator::Subdirectories);
        while (it.hasNext()) {
            const QString from = it.next();
            const QString to = root + QDir(logger).relativeFilePath(from);
            QDir().mkpath(QFileInfo(to).path());
            ASSERT_TRUE(QFile::copy(from, to));
        }
    }
    void TearDown() override {
        CachedLanguage = saved;
        kvplatform::SetFormatSettings(kvplatform::TFormatSettings::Invariant());
    }

    limnoro::test::IsolatedHome home;
    int saved = 0;
    QString root;
};

TEST_P(ConversionKillSweep, EveryCutKeepsTheOlderTargetAndTheNextRunLeavesNoTemporaryFile) {
    const TEngine &engine = GetParam();
    const QString out = home.path("out/");
    QDir().mkpath(out);

    // A whole run into the empty folder: the target it makes and the bytes
    // it writes there.
    int64_t all = 0;
    TRun whole;
    {
        WriteFault count(out, INT64_MAX / 2, TFault::DiskFull);
        whole = engine.convert(root, out);
        all = count.Bytes();
    }
    ASSERT_EQ(whole.code, kCnvOK);
    const QByteArray fresh = Content(whole.target);
    ASSERT_NE(fresh, "<unreadable workbook>");
    ASSERT_GT(all, 2);
    const QString name = QFileInfo(whole.target).fileName();
    const std::map<QString, QByteArray> recording = Tree(root);
    const QByteArray older = "an older conversion of the recording\r\n";

    for (const TFault fault : {TFault::Kill, TFault::DiskFull})
        for (const TCut &cut : Cuts())
            for (const bool withOlder : {true, false}) {
                if (fault == TFault::DiskFull && cut.step)
                    continue;
                SCOPED_TRACE(std::string(fault == TFault::Kill ? "kill " : "full disk ") + cut.name +
                             (withOlder ? ", older target there" : ", no target there"));
                QDir(out).removeRecursively();
                QDir().mkpath(out);
                if (withOlder) {
                    QFile f(whole.target);
                    ASSERT_TRUE(f.open(QIODevice::WriteOnly));
                    f.write(older);
                }
                auto cutRun = [&]() -> TRun {
                    std::optional<WriteFault> atWrite;
                    std::optional<CommitKill> atCommit;
                    if (cut.step)
                        atCommit.emplace(out, *cut.step);
                    else
                        atWrite.emplace(out, cut.bytes(all), fault);
                    return engine.convert(root, out);
                };
                const bool newTarget = fault == TFault::Kill && cut.step == TCommitStep::AfterRename;
                if (fault == TFault::Kill) {
                    const int status = faulttest::InChild([&] {
                        const TRun r = cutRun();
                        return r.code == kCnvOK ? 0 : 1;
                    });
                    ASSERT_TRUE(WIFSIGNALED(status) && WTERMSIG(status) == SIGKILL)
                        << "the child was not killed; exit " << (WIFEXITED(status) ? WEXITSTATUS(status) : -1);
                } else {
                    const TRun r = cutRun();
                    EXPECT_NE(r.code, kCnvOK);
                }
                if (newTarget)
                    EXPECT_EQ(Content(whole.target), fresh);
                else if (withOlder)
                    EXPECT_EQ(ReadAll(whole.target), older);
                else
                    EXPECT_FALSE(QFileInfo::exists(whole.target));
                EXPECT_TRUE(Tree(root) == recording) << "the recording's files changed";

                Age(out);
                const TRun next = engine.convert(root, out);
                EXPECT_EQ(next.code, kCnvOK);
                EXPECT_EQ(Content(whole.target), fresh);
                EXPECT_EQ(Names(out).join(' ').toStdString(), name.toStdString());
                EXPECT_TRUE(Tree(root) == recording) << "the recording's files changed";
            }
}

INSTANTIATE_TEST_SUITE_P(Engines, ConversionKillSweep, ::testing::ValuesIn(Engines()),
                         [](const ::testing::TestParamInfo<TEngine> &info) { return std::string(info.param.name); });

} // namespace
