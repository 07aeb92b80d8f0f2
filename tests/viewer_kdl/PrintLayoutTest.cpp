// Probe data viewer: the printed table and event log keep their columns
// apart, whatever the printer's font: a date and a time, or two headings,
// never run together. Read back from the PDF as it is laid out.

#include "programs/viewer_kdl/MainUnit.h"
#include "programs/viewer_kdl/PrintKDL.h"
#include "tests/common/CopyTree.h"
#include "tests/common/TestEnv.h"

#include "base/KVEnv.h"
#include "base/KVLocalization.h"
#include "base/KVPrinter.h"
#include "platform/KVRegistry.h"
#include "views/KVGrid.h"

#include <QDir>
#include <QFile>
#include <QFileInfo>
#include <QProcess>
#include <QRegularExpression>
#include <QSet>
#include <QStandardPaths>
#include <gtest/gtest.h>

#include <algorithm>
#include <cmath>
#include <vector>

using namespace Viewer::KDL;

namespace {

QString PdfText(const QString &aPdf) {
    QProcess p;
    p.start("pdftotext", {"-layout", aPdf, "-"});
    p.waitForFinished(60000);
    // Ligatures (the "fl" of "Durchfluss") read as their letters.
    return QString::fromUtf8(p.readAllStandardOutput()).normalized(QString::NormalizationForm_KC);
}

struct Printed : ::testing::Test {
    limnoro::test::IsolatedHome home;
    QString root;
    TMainForm main;
    int saved = kLangGerman;
    void TearDown() override { CachedLanguage = saved; }
    void SetUp() override {
        if (QStandardPaths::findExecutable("pdftotext").isEmpty())
            GTEST_SKIP() << "pdftotext is not installed";
        root = home.path("Projekt");
        limnoro::test::CopyTree(limnoro::test::fixturePath("conversion/recording"), root);
        kvplatform::TKVRegistry reg(kvplatform::HKEY_CURRENT_USER, kvplatform::KEY_ALL_ACCESS);
        reg.OpenKey(kvenv::kSetupKey, true);
        reg.WriteString("PathToTempDir", home.path("temp/"));
        reg.WriteInteger("Language", 0);
        // German, whose headings are the longer ones.
        saved = CachedLanguage;
        CachedLanguage = kLangGerman;
        main.FormShow({"PRJROOT=" + root, "DEV=AL123401.DEV"});
        ASSERT_TRUE(main.IsOK);
        TKVPrint::BeginPrintRun();
    }
};

TEST_F(Printed, LogKeepsDateAndTimeApart) {
    for (int lang : {kLangGerman, kLangEnglish}) {
        CachedLanguage = lang;
        const QString pdf = home.path(QStringLiteral("log-%1.pdf").arg(lang));
        main.KVPrint.SetOutputFileName(pdf);
        main.UpdateLogPage();
        PrintLog(main.KVPrint, *main.GridLOG, false, "WASSERWERK NORD / BRUNNEN 7");
        const QString text = PdfText(pdf);
        ASSERT_GE(main.GridLOG->rowCount(), 1);
        const QString date = main.GridLOG->Cells(1, 1), time = main.GridLOG->Cells(2, 1);
        ASSERT_FALSE(date.isEmpty());
        ASSERT_FALSE(time.isEmpty());
        EXPECT_TRUE(text.contains(
            QRegularExpression(QRegularExpression::escape(date) + " +" + QRegularExpression::escape(time))))
            << text.toStdString();
        // The headings too.
        EXPECT_TRUE(text.contains(QRegularExpression(QRegularExpression::escape(main.GridLOG->Cells(1, 0)) + " +" +
                                                     QRegularExpression::escape(main.GridLOG->Cells(2, 0)))))
            << text.toStdString();
    }
}

// The words of a PDF's first page with their boxes (in points).
struct Word {
    double x0, y0, x1;
    QString text;
};
std::vector<Word> PdfWords(const QString &aPdf) {
    QProcess p;
    p.start("pdftotext", {"-bbox", "-f", "1", "-l", "1", aPdf, "-"});
    p.waitForFinished(60000);
    const QString html = QString::fromUtf8(p.readAllStandardOutput());
    static const QRegularExpression re(
        R"re(<word xMin="([0-9.]+)" yMin="([0-9.]+)" xMax="([0-9.]+)" yMax="[0-9.]+">([^<]*)</word>)re");
    std::vector<Word> words;
    for (auto it = re.globalMatch(html); it.hasNext();) {
        const auto m = it.next();
        words.push_back({m.captured(1).toDouble(), m.captured(2).toDouble(), m.captured(3).toDouble(), m.captured(4)});
    }
    return words;
}

TEST_F(Printed, TableHeadingsAndValuesStayInTheirColumns) {
    const QString pdf = home.path("table.pdf");
    main.KVPrint.SetOutputFileName(pdf);
    PrintTable(main.KVPrint, *main.GridDTA, "WASSERWERK NORD / BRUNNEN 7", nullptr);
    // On every line of the page the words keep a gap between them: no
    // heading or value runs into the next column.
    std::vector<Word> words = PdfWords(pdf);
    ASSERT_GT(words.size(), 10u);
    std::sort(words.begin(), words.end(),
              [](const Word &a, const Word &b) { return std::abs(a.y0 - b.y0) > 0.5 ? a.y0 < b.y0 : a.x0 < b.x0; });
    int pairs = 0;
    for (size_t i = 1; i < words.size(); ++i) {
        const Word &a = words[i - 1], &b = words[i];
        if (std::abs(a.y0 - b.y0) > 0.5)
            continue;
        ++pairs;
        EXPECT_GE(b.x0 - a.x1, 2.0) << a.text.toStdString() << " | " << b.text.toStdString();
    }
    EXPECT_GT(pairs, 10);
    // Text that touches reads as one word: every word of every heading line
    // stands alone on the page.
    QSet<QString> texts;
    for (const Word &w : words)
        texts.insert(w.text.normalized(QString::NormalizationForm_KC));
    TKVGridDTA &g = *main.GridDTA;
    for (int col = 0; col < g.ColCount(); ++col)
        for (const QString &line : g.CellText(col, 0).split('\n'))
            for (const QString &word : line.split(' ', Qt::SkipEmptyParts))
                EXPECT_TRUE(texts.contains(word)) << word.toStdString();
}

} // namespace
