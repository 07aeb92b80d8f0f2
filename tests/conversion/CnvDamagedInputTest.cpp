// Conversions of recordings and formats as they arrive after a cut copy, a
// full disk or an entry in another height unit.
#include "base/KVCnvIniFile.h"
#include "base/KVFileTools.h"
#include "base/KVLocalization.h"
#include "base/KVProgramStart.h"
#include "base/KVValue.h"
#include "conversion/KVCnvAqiKDL.h"
#include "conversion/KVCnvDecl.h"
#include "conversion/KVCnvHpcKDL.h"
#include "conversion/KVCnvTxtKDL.h"
#include "conversion/KVCnvUsrKDL.h"
#include "conversion/KVCnvXlsKDL.h"
#include "conversion/KVXlsxExcel.h"
#include "device/KVFiles.h"
#include "platform/KVZip.h"
#include "tests/common/TestEnv.h"
#include "tests/conversion/CnvFixture.h"

#include <QApplication>
#include <QDir>
#include <QFile>
#include <gtest/gtest.h>

#include <cstring>
#include <functional>
#include <sys/resource.h>
#include <sys/wait.h>
#include <unistd.h>

using namespace kvplatform;

namespace {

using cnvfixture::Elem;
TCnvElem Value(int type, int unit, int prec) {
    TCnvElem e = Elem(type, {}, "n/a");
    e.iUnit = unit;
    e.iPrec = prec;
    return e;
}
TCnvElem DateElem(int type) {
    TCnvElem e = Elem(type);
    e.sFormat = "dd.mm.yyyy hh:nn:ss";
    return e;
}

class CnvDamaged : public cnvfixture::RecordingTest {
protected:
    void SetUp() override { PrepareRecording(QLatin1Char('.')); }

    QString DataPath() const { return RecPathOfFileName(root, ToKDLFileName(cnvfixture::kDevName)); }
    QString DevPath() const { return DevPathOfFileName(root, cnvfixture::kDevName); }

    void Prepare(TKVCnvBaseKDL &e) {
        e.fRootDTA = root;
        e.fNameDEV = cnvfixture::kDevName;
        e.fRootTXT = out;
        e.fNameExt = "TXT";
        e.fAll = true;
        e.SetTarget(&target);
    }
    // Every text engine with a header that shows the period and the heights.
    struct Engines {
        TKVCnvTxtKDL txt;
        TKVCnvAqiKDL aqi;
        TKVCnvHpcKDL hpc;
        TKVCnvUsrKDL usr;
    };
    void PrepareAll(Engines &en) {
        KVOptCnvTxtKDL::SetDefaults(en.txt.fOptions);
        en.txt.fOptions.Overwrite = true;
        KVOptCnvAqiKDL::SetDefaults(en.aqi.fOptions);
        en.aqi.fOptions.Overwrite = true;
        KVOptCnvHpcKDL::SetDefaults(en.hpc.fOptions);
        en.hpc.fOptions.Overwrite = true;
        KVOptCnvUsrKDL::SetDefaults(en.usr.fOptions);
        en.usr.fOptions.Overwrite = true;
        en.usr.fOptions.Path = out;
        en.usr.ApplyOptions();
        en.usr.fNameOptions = 0; // PUMPVERSUCH.TXT, apart from the text engine's target
        en.usr.fListOfRows = {
            {DateElem(112), Elem(32, " - "), DateElem(113), Elem(32, " "), Elem(116)},
            {Elem(32, "ROK "), Value(99, 36, 3), Elem(32, " GOK "), Value(100, 34, 1)},
        };
        en.usr.fListOfListItems = {DateElem(49), Elem(16, ";"), Value(64, 36, 3)};
        for (TKVCnvBaseKDL *e : std::initializer_list<TKVCnvBaseKDL *>{&en.txt, &en.aqi, &en.hpc, &en.usr})
            Prepare(*e);
    }
    // The targets of all text engines, in order.
    QList<QByteArray> RunAll(Engines &en, const char *what) {
        QList<QByteArray> got;
        for (TKVCnvBaseKDL *e : std::initializer_list<TKVCnvBaseKDL *>{&en.txt, &en.aqi, &en.hpc, &en.usr}) {
            EXPECT_EQ(e->RunToEnd(), kCnvOK) << what << " " << e->fNameTXT.toStdString();
            got << cnvfixture::ReadAll(e->fPathTXT);
        }
        return got;
    }
    // The data file as `count` copies of its first record, one second apart.
    void WriteRecords(int count) {
        const QByteArray first = cnvfixture::ReadAll(DataPath()).left(14);
        QByteArray data;
        data.reserve(qsizetype(count) * first.size());
        for (int i = 0; i < count; ++i) {
            QByteArray r = first;
            const uint32_t t = cnvfixture::FirstTime() + uint32_t(i);
            for (int b = 0; b < 4; ++b)
                r[b] = char((t >> (8 * b)) & 0xFF);
            data += r;
        }
        QFile f(DataPath());
        ASSERT_TRUE(f.open(QIODevice::WriteOnly | QIODevice::Truncate));
        f.write(data);
    }
    void AppendToData(const QByteArray &bytes) {
        QFile f(DataPath());
        ASSERT_TRUE(f.open(QIODevice::Append));
        f.write(bytes);
    }
    // Runs the Excel engine as the batch dialog does; the data sheet's XML.
    QByteArray RunExcel(TKVCnvXlsKDL &x, int32_t &code) {
        KVOptCnvXlsKDL::SetDefaults(x.fOptions);
        x.fOptions.Path = out;
        x.fOptions.Header = false;
        Prepare(x);
        auto app = CreateExcelApplication();
        auto book = app->AddWorkbook();
        book->Sheets(1).SetName(TKVCnvXlsKDL::DataSheetName());
        x.fExcel = app.get();
        code = x.RunToEnd();
        QByteArray sheet;
        if (code == kCnvOK) {
            book->SaveCopyAs(x.fPathXLS);
            sheet = TKVZipReader(x.fPathXLS).Read("xl/worksheets/sheet1.xml");
        }
        book->Close();
        app->Quit();
        return sheet;
    }
};

// A data file cut inside its last record converts as the whole records
// before the cut: the same header, the same lines and rows, and a warning
// naming the file.
TEST_F(CnvDamaged, ARecordCutAtTheEndConvertsTheWholeRecordsWithAWarning) {
    Engines whole;
    PrepareAll(whole);
    const QList<QByteArray> expected = RunAll(whole, "whole");
    TKVCnvXlsKDL xWhole;
    int32_t code = -1;
    const QByteArray sheetWhole = RunExcel(xWhole, code);
    ASSERT_EQ(code, kCnvOK);
    ASSERT_TRUE(sheetWhole.contains("<row r=\"8\"")); // five records from row 4

    // Five bytes of a sixth record: its time field reads as a date decades
    // away, and from the end of the file the last "record" starts inside
    // the fifth.
    AppendToData(QByteArray("\xF0\xFF\xFF\x7F\x01", 5));
    Engines cut;
    PrepareAll(cut);
    const QList<QByteArray> got = RunAll(cut, "cut");
    ASSERT_EQ(got.size(), expected.size());
    for (int i = 0; i < got.size(); ++i)
        EXPECT_EQ(got[i], expected[i]) << "engine " << i;
    for (TKVCnvBaseKDL *e : std::initializer_list<TKVCnvBaseKDL *>{&cut.txt, &cut.aqi, &cut.hpc, &cut.usr}) {
        EXPECT_EQ(e->fLast, int32_t(cnvfixture::FirstTime() + 360));
        EXPECT_TRUE(e->fWarning.contains(DataPath())) << e->fWarning.toStdString();
        EXPECT_TRUE(e->fWarning.contains("5 Bytes")) << e->fWarning.toStdString();
    }
    for (TKVCnvBaseKDL *e : std::initializer_list<TKVCnvBaseKDL *>{&whole.txt, &whole.usr})
        EXPECT_TRUE(e->fWarning.isEmpty());

    TKVCnvXlsKDL xCut;
    EXPECT_EQ(RunExcel(xCut, code), sheetWhole);
    EXPECT_EQ(code, kCnvOK);
    EXPECT_EQ(xCut.fToIs, int32_t(cnvfixture::FirstTime() + 360));
    EXPECT_FALSE(xCut.fWarning.isEmpty());
}

// The heights of a DEV file are millimetres whatever unit the user entered
// them in: the headers show the same metres for every entry unit.
TEST_F(CnvDamaged, HeightsReadTheSameWhateverUnitTheyWereEnteredIn) {
    Engines reference;
    PrepareAll(reference);
    const QList<QByteArray> expected = RunAll(reference, "mm");
    ASSERT_TRUE(expected[0].contains("ROK         : 105.23[m]\r\nGOK         : 104.80[m]"));
    ASSERT_TRUE(expected[1].contains("ROK         : 105,23[m]\r\nGOK         : 104,80[m]"));
    ASSERT_TRUE(expected[3].contains("ROK 105.230 GOK 10480.0"));
    const struct {
        int unit;
        const char *what;
    } units[] = {{32, "1/10 mm"}, {34, "cm"}, {36, "m"}};
    for (const auto &u : units) {
        TKVTarget t;
        ASSERT_TRUE(t.ReadFromFile(DevPath()));
        t.WRITE = t.READ;
        t.WRITE.INFO.iROKUnit = uint8_t(u.unit);
        t.WRITE.INFO.iGOKUnit = uint8_t(u.unit);
        t.SaveToFile(DevPath(), 10, false, false);
        Engines en;
        PrepareAll(en);
        const QList<QByteArray> got = RunAll(en, u.what);
        EXPECT_EQ(target.READ.INFO.iROKUnit, u.unit);
        for (int i : {0, 1, 3})
            EXPECT_EQ(got[i], expected[i]) << u.what << " engine " << i;
    }
}

// A damaged format file ends the run with code 22 before anything is
// written, and the status names the file and the line.
TEST_F(CnvDamaged, ADamagedFormatFileEndsBeforeWritingAndNamesTheLine) {
    const int savedLang = CachedLanguage;
    CachedLanguage = kLangEnglish;
    const QString lfw = home.path("format.LFW");
    TKVCnvIniFile ini;
    ini.SaveToFile(lfw, "Test", 1, {{Elem(32, "Kopf"), Elem(98)}},
                   {Elem(98), Elem(16, ";"), Value(80, 51, 2), Elem(16, ";"), Value(64, 36, 2)});
    const QByteArray good = cnvfixture::ReadAll(lfw);
    const QList<QByteArray> lines = good.split('\n');
    // Lines, 1-based: 1 [Main] 2 Name 3 Comma 4 [Header] 5 NumOfRows 6 [Row0]
    // 7 NumOfItems 8 Item0 9 Item1 10 [List] 11 NumOfItems 12..16 Item0..Item4
    ASSERT_TRUE(lines[10].startsWith("NumOfItems=5"));
    ASSERT_TRUE(lines[13].startsWith("Item2=80,"));
    auto upTo = [&](int line) { // the first `line` lines, whole
        QByteArray b;
        for (int i = 0; i < line; ++i)
            b += lines[i] + '\n';
        return b;
    };
    QByteArray badNumber = good;
    badNumber.replace("Item2=80,0,2,", "Item2=80,0,2x,");
    QByteArray badRowNumber = good;
    badRowNumber.replace("Item1=98,", "Item1=9 8,");
    QByteArray badCount = good;
    badCount.replace("[List]\r\nNumOfItems=5", "[List]\r\nNumOfItems=five");
    const struct {
        const char *what;
        QByteArray content;
        int line;
    } cases[] = {
        {"cut inside an item of [List]", good.left(good.indexOf("Item3=") + 12), 15},
        {"cut after an item of [List]", upTo(14), 11},
        {"fewer items than NumOfItems", upTo(15) + "\r\n", 11},
        {"a number field that does not parse", badNumber, 14},
        {"a number field of a header row", badRowNumber, 9},
        {"a count that does not parse", badCount, 11},
        {"cut before [List]", upTo(9), 9},
    };
    TKVCnvUsrKDL e;
    KVOptCnvUsrKDL::SetDefaults(e.fOptions);
    e.fOptions.Path = out;
    e.fOptions.Overwrite = true;
    e.ApplyOptions();
    Prepare(e);
    e.LoadFormat(lfw);
    EXPECT_TRUE(e.fFormatError.isEmpty()) << e.fFormatError.toStdString();
    ASSERT_EQ(e.RunToEnd(), kCnvOK);
    ASSERT_TRUE(QFile::remove(e.fPathTXT));
    for (const auto &c : cases) {
        QFile f(lfw);
        ASSERT_TRUE(f.open(QIODevice::WriteOnly | QIODevice::Truncate));
        f.write(c.content);
        f.close();
        e.LoadFormat(lfw);
        EXPECT_EQ(e.RunToEnd(), kCnvErrFormatFile) << c.what;
        EXPECT_TRUE(e.fStatusText.startsWith(lfw + QStringLiteral(", line %1:").arg(c.line)))
            << c.what << ": " << e.fStatusText.toStdString();
        EXPECT_TRUE(e.StatusText().startsWith("The format file cannot be read or is empty\r\n" + lfw)) << c.what;
        EXPECT_EQ(QDir(out).entryList(QDir::Files | QDir::Hidden | QDir::System), QStringList()) << c.what;
    }
    CachedLanguage = savedLang;
}

// More records than a worksheet holds end the Excel engine with its own
// code before a cell is written.
TEST_F(CnvDamaged, MoreRecordsThanAWorksheetHoldsEndBeforeTheWorkbook) {
    constexpr int kSheetRows = 1048576, kHeadRows = 3;
    WriteRecords(kSheetRows - kHeadRows + 1);
    const int savedLang = CachedLanguage;
    for (int lang : {kLangGerman, kLangEnglish}) {
        CachedLanguage = lang;
        TKVCnvXlsKDL x;
        int32_t code = -1;
        RunExcel(x, code);
        EXPECT_EQ(code, kCnvErrSheetRows);
        EXPECT_EQ(x.fEY, 0); // no row was filled
        EXPECT_TRUE(x.StatusText().contains(lang == kLangGerman ? "mehr Zeilen, als ein Arbeitsblatt"
                                                                : "more rows than one worksheet holds"));
    }
    CachedLanguage = savedLang;
}

// A program limited in file size (ulimit -f) starts as every program of
// the suite does: the conversion then ends with its write error and leaves
// neither a target nor a temporary file, instead of being killed.
TEST_F(CnvDamaged, AFileSizeLimitEndsTheConversionWithAWriteError) {
    WriteRecords(2000);
    const pid_t pid = fork();
    if (pid == 0) {
        int code = 99;
        try {
            KVProgramStart(*qobject_cast<QApplication *>(QCoreApplication::instance()), "limit");
            rlimit lim{};
            getrlimit(RLIMIT_FSIZE, &lim);
            lim.rlim_cur = 8192;
            setrlimit(RLIMIT_FSIZE, &lim);
            TKVCnvTxtKDL e;
            KVOptCnvTxtKDL::SetDefaults(e.fOptions);
            e.fOptions.Overwrite = true;
            Prepare(e);
            code = e.RunToEnd() != kCnvErrWrite                                            ? 1
                   : !e.fStatusText.contains(QString::fromLocal8Bit(std::strerror(EFBIG))) ? 2
                                                                                           : 0;
        } catch (...) {
            code = 98;
        }
        _exit(code);
    }
    int status = 0;
    waitpid(pid, &status, 0);
    EXPECT_TRUE(WIFEXITED(status)) << "killed by signal " << (WIFSIGNALED(status) ? WTERMSIG(status) : 0);
    EXPECT_EQ(WEXITSTATUS(status), 0);
    EXPECT_EQ(QDir(out).entryList(QDir::Files | QDir::Hidden | QDir::System), QStringList());
}

} // namespace
