// Logger data viewer: the event report on paper, printing through the print
// options, and the conversions started from the viewer against the
// converters' golden files.

#include "programs/viewer_mdl/CnvMdlDlg.h"
#include "programs/viewer_mdl/CnvSelectDlg.h"
#include "programs/viewer_mdl/Conversions.h"
#include "programs/viewer_mdl/MainUnit.h"
#include "programs/viewer_mdl/PrintMDL.h"
#include "tests/viewer_mdl/TableCells.h"
#include "tests/viewer_mdl/ViewerMdlFixture.h"

#include "base/KVLocalization.h"
#include "base/KVMessageBox.h"
#include "base/KVPrinter.h"
#include "conversion/KVOptCnvHpcMDL.h"
#include "conversion/KVOptCnvTxtMDL.h"
#include "conversion/KVOptCnvXlsMDL.h"
#include "device/KVFileDecl.h"
#include "mdl/KVTarget_MDLV2.h"
#include "platform/KVFormat.h"
#include "platform/KVShellLaunch.h"
#include "views/KVAxisXMDL.h"
#include "views/KVGraphMDL.h"
#include "views/KVPrintDlg.h"

#include <QCheckBox>
#include <QImage>
#include <QLabel>
#include <QProcess>
#include <QPushButton>
#include <QRadioButton>
#include <QRegularExpression>
#include <QSet>
#include <QStandardPaths>
#include <QTest>
#include <QTimer>
#include <QXmlStreamReader>
#include <cstring>

using namespace Viewer::MDL;
using namespace ViewerMdlTest;

namespace {

// Builds a log record: aKind chooses how it is read and aCode goes to byte 7, where the text of a
// kind 2 record begins as well. Times are seconds from 01.01.1995, 00:00:00. aSecond 0 means that
// there is no second time.
TKVFileLOGItem Item(uint8_t aKind, uint8_t aCode, uint32_t aTime = 1000, int32_t aSecond = 0) {
    TKVFileLOGItem it;
    it.SetTime(aTime);
    it.SetUser(0);
    it.SetWhat(aKind);
    it.raw[7] = aCode;
    it.SetActionTime(aSecond);
    return it;
}

// The three conversions' settings with aFolder as their output folder.
void StoreOutputFolder(const QString &aFolder, bool aOverwrite) {
    // Each record starts from its defaults, so only the folder and the overwrite switch differ
    // from what a new user has. The three formats keep their settings under separate keys, and
    // each of them has to be stored.
    TKVOptCnvTxtMDL txt;
    KVOptCnvTxtMDL::SetDefaults(txt);
    txt.Path = aFolder;
    txt.Overwrite = aOverwrite;
    KVOptCnvTxtMDL::SaveToRegistry(kvplatform::HKEY_CURRENT_USER, kOptCnvTxtMDLKey, txt);
    TKVOptCnvHpcMDL hpc;
    KVOptCnvHpcMDL::SetDefaults(hpc);
    hpc.Path = aFolder;
    hpc.Overwrite = aOverwrite;
    KVOptCnvHpcMDL::SaveToRegistry(kvplatform::HKEY_CURRENT_USER, kOptCnvHpcMDLKey, hpc);
    TKVOptCnvXlsMDL xls;
    KVOptCnvXlsMDL::SetDefaults(xls);
    xls.Path = aFolder;
    xls.Overwrite = aOverwrite;
    KVOptCnvXlsMDL::SaveToRegistry(kvplatform::HKEY_CURRENT_USER, kOptCnvXlsMDLKey, xls);
}

} // namespace

TEST(ViewerMdlReport, RowsPerPageAndPages) {
    struct Case {
        // The expected values follow (height - 250) / 40, rounded down: 7050 gives 170, while 7049
        // gives 169. Anything below one row, even a negative height, still yields 1, so a printout
        // can always move on.
        int height, rows;
    } heights[] = {{7050, 170}, {7049, 169}, {250 + 21 * 40, 21}, {290, 1}, {250, 1}, {0, 1}, {-500, 1}};
    for (const Case &c : heights)
        EXPECT_EQ(ReportRowsPerPage(c.height), c.rows) << c.height;
    // Rounded up: the 171st row needs a second page. No rows give no pages, and 0 rows per page
    // give 0 where a plain division would fail.
    EXPECT_EQ(ReportPageCount(170, 170), 1);
    EXPECT_EQ(ReportPageCount(171, 170), 2);
    EXPECT_EQ(ReportPageCount(21, 168), 1);
    EXPECT_EQ(ReportPageCount(0, 170), 0);
    EXPECT_EQ(ReportPageCount(5, 0), 0);
}

TEST(ViewerMdlReport, ActionTextOfEveryKind) {
    TKVTarget_MDLV2 t;
    for (int lang : {0, 1}) {
        CachedLanguage = lang;
        struct Case {
            TKVFileLOGItem item;
            const char *de, *en;
        };
        // The 8 bytes copied are the five letters of "Pumpe", the zero and "an". The report leaves
        // the zero out and reads on, so the result is "Pumpean" and not "Pumpe".
        TKVFileLOGItem text = Item(2, 0);
        std::memcpy(text.raw.data() + 7, "Pumpe\0an", 8); // a zero byte inside
        // A null text marks the record whose wording is taken from RestartText(). Code 0 gives an
        // empty text, while an unheard-of code or kind gives the "unknown action" wording.
        const Case cases[] = {
            {Item(0, 16), "Aufzeichnung gestartet", "Recording started"},
            {Item(0, 17), nullptr, nullptr},
            {Item(0, 18), "Aufzeichnung unterbrochen", "Recording paused"},
            {Item(0, 19), "Aufzeichnung beendet", "Recording ended"},
            {Item(0, 0), "", ""},
            {Item(0, 99), "unbekannte Aktion", "unknown action"},
            {text, "Pumpean", "Pumpean"},
            {Item(3, 0), "unbekannte Aktion", "unknown action"},
            {Item(7, 16), "unbekannte Aktion", "unknown action"},
        };
        for (const Case &c : cases) {
            SCOPED_TRACE(c.item.What());
            const QString s = ReportActionText(c.item, t);
            if (c.de)
                EXPECT_EQ(s, QString::fromUtf8(lang ? c.en : c.de));
            else
                EXPECT_EQ(s, RestartText());
        }
        // Interval and table changes carry the second time when it is set.
        const uint32_t first = 1000, second = 86400 * 3;
        // second is 259200, three days after 01.01.1995 and so 04.01.95. Without a second time the
        // record's own time of 1000 seconds is used, which is still 01.01.95.
        const QString withSecond = ReportActionText(Item(1, 32, first, int32_t(second)), t);
        const QString withFirst = ReportActionText(Item(1, 32, first, 0), t);
        EXPECT_TRUE(withSecond.contains("04.01.95")) << qPrintable(withSecond);
        EXPECT_TRUE(withFirst.contains("01.01.95")) << qPrintable(withFirst);
        // A table change keeps its time at bytes 8..11.
        TKVFileLOGItem table = Item(5, 33, first);
        // Lowest byte first: 259200 is 0x0003F480, so bytes 8 to 11 become 80, F4, 03 and 00.
        for (int b = 0; b < 4; ++b)
            table.raw[size_t(8 + b)] = uint8_t(second >> (8 * b));
        std::memcpy(table.raw.data() + 16, "TAB_A", 5);
        EXPECT_EQ(ReportActionText(table, t), "Messtabelle [TAB_A] ab 04.01.95, 00:00:00");
        // The row index counts from 0 and the printed number from 1. 86400 + 3600 seconds are one
        // day and one hour, hence 02.01.1995, 01:00:00.
        const QStringList row = ReportRow(4, Item(0, 16, 86400 + 3600), t);
        ASSERT_EQ(row.size(), 5);
        EXPECT_EQ(row[0], "5");
        EXPECT_EQ(row[1], "02.01.1995");
        EXPECT_EQ(row[2], "01:00:00");
        EXPECT_EQ(row[3], "*");
    }
}

TEST(ViewerMdlReport, PagesOfAPrintout) {
    QTemporaryDir dir;
    TKVTarget_MDLV2 t;
    // Pages in a PDF: one "/Type /Page" object each.
    auto pages = [&](int items, const QString &name) {
        // A printer object for each printout, so no page count or file name is carried over from
        // the one before.
        TKVPrint p;
        p.SetScaling(pscMetric10);
        p.SetOutputFileName(dir.filePath(name));
        std::vector<TKVFileLOGItem> list(size_t(items), Item(0, 16));
        PrintReport(p, list, t, "Feld / Punkt / Aufzeichnung   MDL00 #291");
        const QByteArray pdf = Read(dir.filePath(name));
        // The character after "/Type /Page" is part of each pattern; without it the page tree
        // object "/Type /Pages" would be counted too.
        return int(pdf.count("/Type /Page\n") + pdf.count("/Type /Page\r") + pdf.count("/Type /Page>>") +
                   pdf.count("/Type /Page "));
    };
    // A printout made only for its height: the rows per page follow from the printable height,
    // which is asked for while a document is open.
    TKVPrint probe;
    probe.SetScaling(pscMetric10);
    probe.SetOutputFileName(dir.filePath("probe.pdf"));
    ASSERT_TRUE(probe.BeginDoc());
    const int R = ReportRowsPerPage(probe.PrintHeight());
    probe.EndDoc();
    // Guards against a height of 0, for which ReportRowsPerPage answers 1; the page counts below
    // would then say little.
    ASSERT_GT(R, 10);
    // A full page must not pull an empty second one after it, and one row more must start a new
    // page.
    EXPECT_EQ(pages(R, "r1.pdf"), 1);
    EXPECT_EQ(pages(R + 1, "r2.pdf"), 2);
    EXPECT_EQ(pages(1, "r3.pdf"), 1);
}

// Loads the project once per test, collects the messages and sends each dialog through exec, so
// that a test can answer dialogs without a user.
class ViewerMdlPrintConvert : public ::testing::Test {
protected:
    Project p;
    std::unique_ptr<TMainForm> form;
    std::vector<std::pair<QString, int>> messages;
    QTemporaryDir out;
    // The form's handler looks exec up on each call, so a test can assign a new one at any time
    // after SetUp. By default the dialog really runs.
    std::function<int(TKVDialogForm *)> exec = [](TKVDialogForm *d) { return d->ShowModal(); };
    void SetUp() override {
        // Language and number format are global, and the texts and file contents compared below
        // depend on them, so they are set before the form is built.
        CachedLanguage = kLangGerman;
        kvplatform::SetFormatSettings(kvplatform::TFormatSettings::Invariant());
        form = std::make_unique<TMainForm>();
        form->OnMessage = [this](const QString &m, int type) { messages.push_back({m, type}); };
        form->OnExecDialog = [this](TKVDialogForm *d) { return exec(d); };
        form->show();
        form->FormShow({"DEV=AM123005.DEV", "PRJROOT=" + p.root});
        ASSERT_TRUE(form->IsOK);
        // Drops whatever loading had to say, so the tests can count the messages of their own
        // actions from zero.
        messages.clear();
    }
};

TEST_F(ViewerMdlPrintConvert, GraphAndReportPrintToPdf) {
    // Taken again at the end: printing must not change, add or remove anything in the project.
    const auto before = Snapshot(p.root);
    std::vector<QString> jobs;
    // Called at the start of each job. The title is stored first, so the files are named 1.pdf and
    // 2.pdf; with one shared name the report would overwrite the graph.
    form->OnPrintJob = [&](const QString &title) {
        jobs.push_back(title);
        form->Print->SetOutputFileName(out.filePath(QString::number(jobs.size()) + ".pdf"));
    };
    exec = [](TKVDialogForm *d) {
        auto *pd = dynamic_cast<TPrintDlgForm *>(d);
        // Any other dialog is cancelled and not left open waiting for a user.
        if (!pd)
            return int(mrCancel);
        pd->SetDefaults();
        return int(mrOk);
    };
    form->PrintData();
    ASSERT_EQ(jobs.size(), 2u);
    // Graph and report are two jobs with titles of their own, the graph first.
    EXPECT_EQ(jobs[0], "Kelvara Messdaten Grafik");
    EXPECT_EQ(jobs[1], "Kelvara Protokoll");
    for (const char *f : {"1.pdf", "2.pdf"})
        EXPECT_TRUE(Read(out.filePath(f)).startsWith("%PDF")) << f;
    // Both switches off: nothing is printed.
    jobs.clear();
    exec = [](TKVDialogForm *d) {
        auto *pd = dynamic_cast<TPrintDlgForm *>(d);
        if (!pd)
            return int(mrCancel);
        pd->CheckGrp->setChecked(false);
        pd->CheckLog->setChecked(false);
        return int(mrOk);
    };
    form->PrintData();
    EXPECT_TRUE(jobs.empty());
    exec = [](TKVDialogForm *) { return int(mrCancel); };
    form->PrintData();
    EXPECT_TRUE(jobs.empty());
    // Neither a run with nothing selected nor a cancelled one is reported to the user.
    EXPECT_TRUE(messages.empty());
    EXPECT_EQ(Snapshot(p.root), before);
}

namespace {

// The print options with the printer set-up answered by aFile, confirmed.
std::function<int(TKVDialogForm *)> ChooseFileAndConfirm(const QString &aFile, QString *aLabel = nullptr) {
    // The file name is captured by value because the returned function runs after this one has
    // ended. aLabel is only a pointer, so its target has to live until the dialog is closed.
    return [aFile, aLabel](TKVDialogForm *d) {
        auto *pd = dynamic_cast<TPrintDlgForm *>(d);
        if (!pd)
            return int(mrCancel);
        // Answers the printer set-up with a file only; the choice is reset first, so no printer
        // from an earlier run is left in it.
        pd->ChoosePrinter = [aFile](TKVPrinterChoice &c) {
            c = TKVPrinterChoice();
            c.OutputFile = aFile;
            return true;
        };
        // ShowModal blocks until the dialog closes, so the clicks are queued before it and run
        // inside its event loop. The label has to be read between them, after the printer is
        // chosen and before OK closes the dialog.
        QTimer::singleShot(0, pd, [pd, aLabel] {
            pd->BtnPrinter->click();
            if (aLabel)
                *aLabel = pd->LabelPrinter->text();
            pd->BtnOK->click();
        });
        return pd->ShowModal();
    };
}

// The text of a PDF, laid out as on the page; empty without pdftotext.
QString PdfText(const QString &aPdf) {
    // The tool may not be installed. Callers take an empty text as "cannot be checked" and leave
    // out the comparison or the whole test.
    if (QStandardPaths::findExecutable("pdftotext").isEmpty())
        return {};
    QProcess p;
    // The last "-" sends the text to standard output, from where it is read once the process has
    // ended.
    p.start("pdftotext", {"-layout", aPdf, "-"});
    p.waitForFinished(60000);
    return QString::fromUtf8(p.readAllStandardOutput());
}

// The first page rendered at aDpi; a null image without pdftoppm.
QImage PdfPage(const QString &aPdf, int aDpi) {
    if (QStandardPaths::findExecutable("pdftoppm").isEmpty())
        return {};
    const QString prefix = aPdf + "-page";
    QProcess p;
    // With -singlefile the picture is named prefix.png without a page number, which is the name
    // loaded below.
    p.start("pdftoppm", {"-r", QString::number(aDpi), "-f", "1", "-l", "1", "-png", "-singlefile", aPdf, prefix});
    p.waitForFinished(60000);
    // If the tool wrote nothing, loading fails and the image is null, the same answer as without
    // the tool.
    return QImage(prefix + ".png");
}

// The box of everything not white on a page.
QRect InkBox(const QImage &aPage) {
    // Starts as a null rectangle, which uniting simply replaces, so a page without ink gives an
    // empty box. Grey values of 200 and above count as paper, which keeps faint edge pixels out.
    QRect box;
    for (int y = 0; y < aPage.height(); ++y)
        for (int x = 0; x < aPage.width(); ++x)
            if (qGray(aPage.pixel(x, y)) < 200)
                box |= QRect(x, y, 1, 1);
    return box;
}

} // namespace

// A recording of hours printed from a narrow window: the time axis on
// paper spans about what the screen shows, not the several days the
// screen's coarse zoom level would give the wider paper.
TEST_F(ViewerMdlPrintConvert, ThePrintedTimeAxisSpansWhatTheScreenShows) {
    // The check reads the axis labels out of the PDF, so without the tool there is nothing to
    // compare.
    if (QStandardPaths::findExecutable("pdftotext").isEmpty())
        GTEST_SKIP() << "pdftotext not installed";
    form->OnConfirm = [](const QString &) { return int(mbYes); };
    form->GraphScan();
    ASSERT_FALSE(form->GraphList.empty());
    form->resize(700, form->height());
    form->ActView[1]->trigger();
    // Size and visibility settle only while events are processed. Zooming needs the real axis
    // width, so the test waits until there is one.
    QTRY_VERIFY_WITH_TIMEOUT(form->GRP->isVisible() && form->GRP->AxisX->AxisWidth() > 0, 5000);
    form->GRP->ZoomAll();
    // The zoom level of the screen. Printing works with another width and must put this level
    // back.
    const int screenIndex = form->GRP->AxisX->fIndex;
    form->OnPrintJob = [&](const QString &) { form->Print->SetOutputFileName(out.filePath("graph.pdf")); };
    exec = [](TKVDialogForm *d) {
        auto *pd = dynamic_cast<TPrintDlgForm *>(d);
        if (!pd)
            return int(mrCancel);
        pd->SetDefaults();
        // Only the graph: the report would be a second job and go into the same graph.pdf.
        pd->CheckLog->setChecked(false);
        return int(mrOk);
    };
    form->PrintData();
    EXPECT_EQ(form->GRP->AxisX->fIndex, screenIndex) << "the screen keeps its level";
    const QString text = PdfText(out.filePath("graph.pdf"));
    ASSERT_FALSE(text.isEmpty());
    // The dates the printed axis is labelled with, from the first record's day.
    QSet<QString> days;
    // Finds dates with two- or four-digit years. The set keeps each date once, however often the
    // axis repeats it.
    const QRegularExpression date(QStringLiteral("\\b(\\d\\d\\.\\d\\d\\.\\d\\d(?:\\d\\d)?)\\b"));
    for (auto it = date.globalMatch(text); it.hasNext();)
        days << it.next().captured(1);
    const double recorded = double(form->GRP->AxisX->fLast - form->GRP->AxisX->fFirst) / 86400.0;
    // A recording of half a day gives 0 + 3, so at most three dates may appear: room for a
    // midnight inside it and for the ends of the axis, but not for a span of many days.
    EXPECT_LE(days.size(), qsizetype(recorded) + 3) << text.toStdString();
}

TEST_F(ViewerMdlPrintConvert, TheChosenPdfFileGetsThePagesWithMarginsAndTheHeaderRightRound) {
    // A name with a space and an umlaut, so both have to survive the way through the dialog, the
    // printer and the message.
    const QString pdf = out.filePath("Ausdruck Süd.pdf");
    QString label;
    exec = ChooseFileAndConfirm(pdf, &label);
    form->PrintData();
    EXPECT_EQ(label, "PDF-Datei: " + pdf);
    // The graph in the chosen file, the report (a job of its own) beside it,
    // and the user is told so.
    const QString report = out.filePath("Ausdruck Süd-2.pdf");
    // One message for the whole run, not one for each file.
    ASSERT_EQ(messages.size(), 1u);
    EXPECT_EQ(messages[0].first, "Der Ausdruck wurde in 2 Dateien geschrieben:\r\n" + pdf + "\r\n" + report);
    EXPECT_EQ(messages[0].second, int(mtInformation));
    ASSERT_TRUE(Read(pdf).startsWith("%PDF"));
    ASSERT_TRUE(Read(report).startsWith("%PDF"));
    const TRecordMDL &r = form->MDL.READ;
    const QString graph = PdfText(pdf);
    if (!graph.isEmpty()) {
        const QStringList lines = graph.split('\n');
        // The page layout fills the gaps with runs of spaces. simplified() makes them single ones,
        // so "Messtelle" and its value can be compared as one text.
        auto line = [&](const QString &aStart) {
            for (const QString &l : lines)
                if (l.trimmed().startsWith(aStart))
                    return l.simplified();
            return QString();
        };
        // (the legend stands at the right of the same lines)
        EXPECT_TRUE(line("Messtelle").startsWith("Messtelle " + r.MP_Name)) << qPrintable(graph);
        EXPECT_TRUE(line("Messfeld").startsWith("Messfeld " + r.TS_Name)) << qPrintable(graph);
        EXPECT_TRUE(line("Aufzeichnung").startsWith("Aufzeichnung " + r.Name));
        EXPECT_TRUE(PdfText(report).contains(r.TS_Name + " / " + r.MP_Name + " / " + r.Name));
    }
    // Half an inch of white paper on every side (A4 at 50 dpi: 413 x 585
    // pixels, 12.7 mm = 25 pixels), and ink right inside it.
    for (const QString &file : {pdf, report}) {
        // At 50 dpi half an inch is 25 pixels. The limits below allow 24, one pixel less, for
        // rounding.
        const QImage page = PdfPage(file, 50);
        if (page.isNull())
            continue;
        const QRect ink = InkBox(page);
        SCOPED_TRACE(qPrintable(file));
        ASSERT_FALSE(ink.isEmpty());
        EXPECT_GE(ink.left(), 24);
        EXPECT_GE(ink.top(), 24);
        EXPECT_LE(ink.right(), page.width() - 24);
        EXPECT_LE(ink.bottom(), page.height() - 24);
        // An upper bound as well: margins added twice would push the content to about 50 pixels.
        // It is checked only at the left and top edges.
        EXPECT_LE(ink.left(), 30);
        EXPECT_LE(ink.top(), 30);
    }
    // The next run starts the numbering again and writes over its own files.
    exec = ChooseFileAndConfirm(pdf);
    form->PrintData();
    EXPECT_TRUE(Read(pdf).startsWith("%PDF"));
    // Had the numbering gone on from the first run, a third file would appear here.
    EXPECT_FALSE(QFileInfo::exists(out.filePath("Ausdruck Süd-3.pdf")));
}

TEST_F(ViewerMdlPrintConvert, APrinterThatCannotStartSaysSo) {
    struct Case {
        int lang;
        QString file;
        const char *says;
    };
    // The folder does not exist, so the printout cannot even be started, unlike /dev/full, which
    // can be opened but refuses each write.
    const QString missing = out.filePath("fehlt/Ausdruck.pdf");
    const std::vector<Case> cases = {
        // a file that takes nothing: the graph starts but is not written
        {kLangGerman, "/dev/full",
         "Der Druck in die Datei %1 konnte nicht abgeschlossen werden.\r\n"
         "Die Datei wurde nicht vollständig geschrieben (ist der Datenträger voll?)."},
        {kLangGerman, missing,
         "Der Druck in die Datei %1 konnte nicht gestartet werden.\r\nDer Ordner existiert nicht."},
        {kLangEnglish, missing, "Printing to the file %1 could not be started.\r\nThe folder does not exist."},
    };
    for (const Case &c : cases) {
        SCOPED_TRACE(c.says);
        CachedLanguage = c.lang;
        messages.clear();
        exec = ChooseFileAndConfirm(c.file);
        // The report is selected too, but after the graph has failed it is not tried; otherwise
        // there would be a second message for the same file.
        form->PrintData();
        // The graph does not start; the run stops there with one message.
        ASSERT_EQ(messages.size(), 1u);
        EXPECT_EQ(messages[0].first, QString::fromUtf8(c.says).arg(c.file));
        EXPECT_EQ(messages[0].second, int(mtError));
        // The missing folder is reported, not created.
        EXPECT_FALSE(QFileInfo::exists(out.filePath("fehlt")));
    }
    // Only the report: it says so as well.
    CachedLanguage = kLangGerman;
    messages.clear();
    // No printer is chosen this time: the form still holds the file from the last run, which is
    // why the message names it again.
    exec = [&](TKVDialogForm *d) {
        auto *pd = dynamic_cast<TPrintDlgForm *>(d);
        QTimer::singleShot(0, pd, [pd] {
            pd->CheckGrp->setChecked(false);
            pd->BtnOK->click();
        });
        return pd->ShowModal();
    };
    form->PrintData();
    ASSERT_EQ(messages.size(), 1u);
    EXPECT_TRUE(messages[0].first.contains(missing));
}

namespace {

// The lines after aMark.
QList<QByteArray> LinesAfter(const QByteArray &aText, const QByteArray &aMark) {
    // Splitting at the line feed leaves the carriage return on each line, so the mark is compared
    // with one attached, and the returned lines still end in one.
    QList<QByteArray> lines = aText.split('\n');
    const qsizetype at = lines.indexOf(aMark + "\r");
    // A missing mark gives an empty list, on which the callers' size check then fails.
    if (at < 0)
        return {};
    lines = lines.mid(at + 1);
    // Drops the blank end of the file, so the number of lines is the number of records.
    while (!lines.isEmpty() && lines.last().trimmed().isEmpty())
        lines.removeLast();
    return lines;
}

// The conversion chooser answered for format aFormat (0 text, 1 workbook,
// 2 Hydra) over the whole recording, without showing the result.
int ChooseWholeRecording(TCnvSelectDlgForm &s, int aFormat) {
    // Exactly one format is switched on and the other two are cleared, since the dialog may bring
    // a choice of its own.
    s.bCnvTxt = aFormat == 0;
    s.bCnvXls = aFormat == 1;
    s.bCnvHpc = aFormat == 2;
    s.ViewFlag = false;
    // 0 to kPeriodAllTo are the two ends that stand for the whole recording.
    s.CnvFrom = 0;
    s.CnvTo = kPeriodAllTo;
    return int(mrOk);
}

} // namespace

TEST_F(ViewerMdlPrintConvert, F7ConversionsAgreeWithTheTableRecordForRecord) {
    // A folder name with a space. The tests append file names directly, so the closing slash
    // belongs to it.
    const QString folder = out.path() + "/Ziel Ordner/";
    QDir().mkpath(folder);
    // Only the folder is set. The overwrite switch keeps its default, under which an existing file
    // brings up the question tested at the end.
    TKVOptCnvTxtMDL txt;
    KVOptCnvTxtMDL::SetDefaults(txt);
    txt.Path = folder;
    KVOptCnvTxtMDL::SaveToRegistry(kvplatform::HKEY_CURRENT_USER, kOptCnvTxtMDLKey, txt);
    TKVOptCnvHpcMDL hpc;
    KVOptCnvHpcMDL::SetDefaults(hpc);
    hpc.Path = folder;
    KVOptCnvHpcMDL::SaveToRegistry(kvplatform::HKEY_CURRENT_USER, kOptCnvHpcMDLKey, hpc);
    TKVOptCnvXlsMDL xls;
    KVOptCnvXlsMDL::SetDefaults(xls);
    xls.Path = folder;
    KVOptCnvXlsMDL::SaveToRegistry(kvplatform::HKEY_CURRENT_USER, kOptCnvXlsMDLKey, xls);
    const auto before = Snapshot(p.root);
    // The fixture's records of 1998 and 2040 are not in the table.
    const std::vector<TableRecord> table = TableRecords(*form);
    ASSERT_EQ(table.size(), 24u);
    // The label says 25, as does the header of the text file below, while 24 rows are compared
    // record by record.
    EXPECT_EQ(form->LabelNumOfRec->text(), "25");
    for (const TableRecord &r : table)
        EXPECT_TRUE(r.date.endsWith(".26")) << qPrintable(r.date);

    // 6 and 7 are the two answers given to the overwrite question; 7 is the No used further down.
    int format = 0, overwriteAnswer = 6;
    int overwriteAsked = 0;
    QString chosen;
    // Two dialogs pass through here: the chooser is answered directly, while the conversion dialog
    // gets its two questions replaced and then really runs.
    exec = [&](TKVDialogForm *d) {
        if (auto *s = dynamic_cast<TCnvSelectDlgForm *>(d))
            return ChooseWholeRecording(*s, format);
        if (auto *c = dynamic_cast<TKVCnvMdlDlgForm *>(d)) {
            c->OnWarnOverwrite = [&](const QString &) {
                ++overwriteAsked;
                return overwriteAnswer;
            };
            c->OnChooseTarget = [&](const QString &, const QString &title, const QStringList &filters) {
                EXPECT_EQ(title, "Zieldatei");
                // value(1) gives an empty text when the list is too short, so the check fails
                // without reading past the end.
                EXPECT_EQ(filters.value(1), "Konvertierte Daten (*.txt)");
                return chosen;
            };
        }
        return d->ShowModal();
    };
    // Sets the format that exec reads by reference, triggers the action and returns its one
    // message. EXPECT does not stop the run, hence the check for an empty list in the return line.
    auto convert = [&](int aFormat) {
        format = aFormat;
        messages.clear();
        form->A("Convert")->trigger();
        EXPECT_EQ(messages.size(), 1u);
        return messages.empty() ? QString() : messages[0].first;
    };

    // Text: the header counts the table's records, one line per record with
    // the table's date and time.
    ASSERT_EQ(convert(0), "Konvertierung erfolgreich beendet !");
    const QByteArray text = Read(folder + "DM123005.TXT");
    // The file is Latin-1, so the umlaut is the single byte E4.
    EXPECT_TRUE(text.contains("Datens\xe4tze      : 25\r\n")) << text.toStdString();
    // The table has two-digit years. The first six characters, day and month with their dots,
    // followed by "20" give the start of the four-digit date.
    EXPECT_TRUE(text.contains("Daten von       : " + table.front().date.left(6).toLatin1() + "20"));
    const QList<QByteArray> lines = LinesAfter(text, "#Daten");
    ASSERT_EQ(lines.size(), qsizetype(table.size()));
    for (size_t i = 0; i < table.size(); ++i) {
        // The columns are padded with spaces; simplified() joins each run to one, so the date and
        // the time are always the first two fields.
        const QList<QByteArray> f = lines[qsizetype(i)].simplified().split(' ');
        ASSERT_GE(f.size(), 2);
        EXPECT_EQ(QString::fromLatin1(f[0]), table[i].date) << i;
        EXPECT_EQ(QString::fromLatin1(f[1]), table[i].clock) << i;
    }

    // Hydra: the test begins with the table's first record, and the time
    // column counts minutes from it.
    ASSERT_EQ(convert(2), "Konvertierung erfolgreich beendet !");
    const QByteArray hydra = Read(folder + "DM123005.HYD");
    const QList<QByteArray> head = hydra.split('\n');
    const qsizetype begin = head.indexOf("#DATUMTESTBEGINN:\r");
    ASSERT_GE(begin, 0);
    // The century is inserted after the sixth character: 05.03.26 would become 05.03.2026.
    EXPECT_EQ(head[begin + 1].trimmed(), (table.front().date.left(6) + "20" + table.front().date.mid(6)).toLatin1());
    const QList<QByteArray> rows = LinesAfter(hydra, "#DATEN:");
    ASSERT_EQ(rows.size(), qsizetype(table.size()));
    for (size_t i = 0; i < table.size(); ++i) {
        // Record times are in seconds, so a record 90 seconds after the first has to read 1.500.
        // The column is ten characters wide, with the number padded inside it.
        const double minutes = double(table[i].time - table.front().time) / 60.0;
        EXPECT_EQ(rows[qsizetype(i)].left(10).trimmed(), QByteArray::number(minutes, 'f', 3)) << i;
    }

    // Excel: one data row per record below the three heading rows.
    ASSERT_EQ(convert(1), "Konvertierung erfolgreich beendet !");
    const QString book = folder + "DM123005.xlsx";
    ASSERT_TRUE(QFileInfo(book).isFile());
    // The workbook is a zip archive whose second sheet holds the records. Without unzip only the
    // existence of the file is checked.
    if (!QStandardPaths::findExecutable("unzip").isEmpty()) {
        QProcess unzip;
        unzip.start("unzip", {"-p", book, "xl/worksheets/sheet2.xml"});
        ASSERT_TRUE(unzip.waitForFinished(60000));
        QXmlStreamReader xml(unzip.readAllStandardOutput());
        std::vector<QStringList> sheet;
        while (!xml.atEnd()) {
            // Each row element opens a new list and each text element adds a cell to the latest
            // one; text found before the first row is ignored.
            xml.readNext();
            if (xml.isStartElement() && xml.name() == u"row")
                sheet.emplace_back();
            else if (xml.isStartElement() && xml.name() == u"t" && !sheet.empty())
                sheet.back() << xml.readElementText();
        }
        ASSERT_EQ(sheet.size(), table.size() + 3);
        for (size_t i = 0; i < table.size(); ++i) {
            ASSERT_GE(sheet[i + 3].size(), 2);
            EXPECT_EQ(sheet[i + 3][0], table[i].date) << i;
            EXPECT_EQ(sheet[i + 3][1], table[i].clock) << i;
        }
    }

    // Again: the overwrite question. No asks for another target, which
    // keeps the user's spelling and gets the extension; Cancel there ends
    // the run and keeps the old file.
    overwriteAnswer = 7;
    // Known content in place of the first conversion's result, so that any write to this file
    // would show.
    Write(folder + "DM123005.TXT", "older table");
    chosen = folder + "Mein Export";
    EXPECT_EQ(convert(0), "Konvertierung erfolgreich beendet !");
    EXPECT_EQ(overwriteAsked, 1);
    // The text is the same as in the first run: another target changes the name and nothing else.
    EXPECT_EQ(Read(folder + "Mein Export.txt"), text);
    EXPECT_EQ(Read(folder + "DM123005.TXT"), "older table");
    // An empty name is what a cancelled target dialog returns.
    chosen.clear();
    EXPECT_EQ(convert(0), "Konvertierung abgebrochen !");
    EXPECT_EQ(overwriteAsked, 2);
    EXPECT_EQ(Read(folder + "DM123005.TXT"), "older table");
    // All conversions, finished or cancelled, leave the project folder as it was.
    EXPECT_EQ(Snapshot(p.root), before);
}

TEST_F(ViewerMdlPrintConvert, CancelFailedWorkbookAndViewAfterExecution) {
    const QString folder = out.path() + "/";
    // Overwriting is allowed because the text file is converted more than once and nobody answers
    // a question in this test.
    StoreOutputFolder(folder, true);
    // A folder where the workbook should go: saving it must fail.
    QDir().mkpath(folder + "DM123005.xlsx");

    // A stub editor that writes its argument list into a file.
    const QString stub = out.filePath("editor.sh"), args = out.filePath("args.txt");
    // Writes one argument per line, so the test can see both that the editor was started and what
    // it was given.
    Write(stub, ("#!/bin/sh\nprintf '%s\\n' \"$@\" > '" + args + "'\n").toUtf8());
    // Without the execute permission the script could not be started as a program.
    QFile::setPermissions(stub, QFile::permissions(stub) | QFileDevice::ExeOwner);
    form->ENV.sPathExeTextEditor = stub;

    int format = 0;
    // view stays on for all runs, so whether the editor starts depends only on how the conversion
    // ended.
    bool view = true, cancel = false;
    exec = [&](TKVDialogForm *d) {
        if (auto *s = dynamic_cast<TCnvSelectDlgForm *>(d)) {
            s->bCnvTxt = format == 0;
            s->bCnvXls = format == 1;
            s->bCnvHpc = false;
            s->ViewFlag = view;
            s->CnvFrom = 0;
            s->CnvTo = kPeriodAllTo;
            return int(mrOk);
        }
        // Queued, because the dialog has to be running before it can be rejected; the timer fires
        // inside the event loop of ShowModal.
        if (cancel)
            QTimer::singleShot(0, d, [d] { d->reject(); });
        return d->ShowModal();
    };
    // Cancelled at once: no editor.
    cancel = true;
    form->A("Convert")->trigger();
    ASSERT_EQ(messages.size(), 1u);
    EXPECT_EQ(messages[0].first, "Konvertierung abgebrochen !");
    EXPECT_FALSE(QFileInfo::exists(args));
    // A finished text conversion starts the editor with the file.
    cancel = false;
    messages.clear();
    form->A("Convert")->trigger();
    ASSERT_EQ(messages.size(), 1u);
    EXPECT_EQ(messages[0].first, "Konvertierung erfolgreich beendet !");
    // The editor is a process of its own and the action does not wait for it, so the test waits up
    // to 30 seconds for its file.
    EXPECT_TRUE(QTest::qWaitFor([&] { return QFileInfo::exists(args); }, 30000));
    // One line only: the editor gets the full path as a single argument.
    EXPECT_EQ(Read(args), (folder + "DM123005.TXT\n").toUtf8());
    // A workbook that cannot be saved: "Conversion error", no workbook.
    format = 1;
    messages.clear();
    form->A("Convert")->trigger();
    ASSERT_EQ(messages.size(), 1u);
    EXPECT_EQ(messages[0].first, "Fehler bei Konvertierung");
    EXPECT_EQ(messages[0].second, int(mtError));
    // The failed save must not leave the half-finished workbook behind in the dialog, which the
    // form keeps for later conversions.
    EXPECT_EQ(form->Cnv->CnvToXlsDlg->fWorkbook, nullptr);
    // A missing editor is reported.
    form->ENV.sPathExeTextEditor = out.filePath("missing-editor");
    format = 0;
    messages.clear();
    form->A("Convert")->trigger();
    // The conversion itself succeeded and says so first; the editor's failure comes as a second
    // message.
    ASSERT_EQ(messages.size(), 2u);
    EXPECT_EQ(messages[1].first, "Programm " + out.filePath("missing-editor") + " kann nicht gestartet werden");
}

TEST(ViewerMdlConversion, ChosenTargetKeepsTheSpelling) {
    // The default extension is added only when the name has none. Export.Csv keeps its own,
    // including the capitals, and an empty name stays empty, so a cancelled dialog does not turn
    // into a file called ".xlsx".
    EXPECT_EQ(ChosenTargetPathMDL("/home/u/Daten/export", "txt"), "/home/u/Daten/export.txt");
    EXPECT_EQ(ChosenTargetPathMDL("/home/u/Daten/Export.Csv", "txt"), "/home/u/Daten/Export.Csv");
    EXPECT_EQ(ChosenTargetPathMDL("/home/u/Mappe", "xlsx"), "/home/u/Mappe.xlsx");
    EXPECT_EQ(ChosenTargetPathMDL("", "xlsx"), "");
    TKVTarget_MDLV2 t;
    CachedLanguage = 1;
    // 0 has a name of its own only as the start of a period; for the actual position the same 0
    // gives an empty label. Other values are shown as date and time, so 86400 is 02.01.1995.
    EXPECT_EQ(CnvPeriodLabelMDL(t, 0, TCnvLabelMDL::From), "first measurement");
    EXPECT_EQ(CnvPeriodLabelMDL(t, kCnvAllTo, TCnvLabelMDL::To), "last measurement");
    EXPECT_EQ(CnvPeriodLabelMDL(t, 0, TCnvLabelMDL::Actual), "");
    EXPECT_EQ(CnvPeriodLabelMDL(t, 86400, TCnvLabelMDL::From), "02.01.1995, 00:00:00");
    // The language is global, so it is set back to German for the tests that follow.
    CachedLanguage = 0;
}

// A recording whose files were cut short (a copy broken off, a full disk):
// the viewer shows the whole records, names the cut file when it opens it,
// and no conversion of it ends as a plain success.
TEST(ViewerMdlDamagedFile, ACutFileIsNamedOnOpeningAndInEveryConversion) {
    struct Case {
        // The numbers are bytes taken off the end of each file; 0 leaves the file whole, and it
        // must then not be named in the warning.
        const char *what;
        int cutMDL, cutLOG;
        int lang;
    };
    for (const Case &c : {Case{"data cut by 7", 7, 0, kLangGerman}, Case{"log cut by 5", 0, 5, kLangEnglish},
                          Case{"both", 3, 1, kLangGerman}}) {
        SCOPED_TRACE(c.what);
        CachedLanguage = c.lang;
        kvplatform::SetFormatSettings(kvplatform::TFormatSettings::Invariant());
        // A new project for each case, so the cuts do not add up.
        Project p;
        QTemporaryDir out;
        const QString folder = out.path() + "/";
        StoreOutputFolder(folder, true);

        const QString mdl = p.root + "/M/M123/005/DM123005.MDL", log = p.root + "/M/M123/005/LM123005.LOG";
        // Shortening from the end is what a broken copy does. An ASSERT inside the lambda leaves
        // only the lambda and not the test.
        auto cut = [](const QString &path, int bytes) {
            QFile f(path);
            ASSERT_TRUE(f.resize(f.size() - bytes));
        };
        // The whole file first, for the records it shows.
        int wholeRecords = 0;
        {
            // This form lives in a block of its own, so it is gone before the files are cut. Any
            // message fails the test here, which shows that the uncut files raise no warning.
            TMainForm whole;
            whole.OnMessage = [](const QString &m, int) { ADD_FAILURE() << qPrintable(m); };
            whole.show();
            whole.FormShow({"DEV=AM123005.DEV", "PRJROOT=" + p.root});
            wholeRecords = whole.MainDTA.NumOfRec();
        }
        if (c.cutMDL)
            cut(mdl, c.cutMDL);
        if (c.cutLOG)
            cut(log, c.cutLOG);
        // Taken after the cutting: the damaged files have to stay exactly as they are, neither
        // repaired nor shortened to whole records.
        const auto before = Snapshot(p.root);

        std::vector<std::pair<QString, int>> messages;
        int format = 0;
        TMainForm form;
        form.OnMessage = [&](const QString &m, int type) { messages.push_back({m, type}); };
        form.OnExecDialog = [&](TKVDialogForm *d) {
            if (auto *s = dynamic_cast<TCnvSelectDlgForm *>(d))
                return ChooseWholeRecording(*s, format);
            return d->ShowModal();
        };
        form.show();
        form.FormShow({"DEV=AM123005.DEV", "PRJROOT=" + p.root});
        ASSERT_TRUE(form.IsOK);
        // One warning on opening, naming each cut file with what it lost.
        ASSERT_EQ(messages.size(), 1u);
        const QString opened = messages[0].first;
        EXPECT_EQ(messages[0].second, int(mtWarning));
        const int recSize = form.MDL.READ.iRecSizeWithT;
        struct File {
            QString path;
            int cut, recSize;
        };
        for (const File &f : {File{mdl, c.cutMDL, recSize}, File{log, c.cutLOG, int(kLogItemSize)}}) {
            // The size after the cut. Path and size together make the text searched for, which
            // must appear for a cut file and must be absent for a whole one.
            const qint64 size = QFileInfo(f.path).size();
            const QString named = QString("%1 (%2 ").arg(f.path).arg(size);
            EXPECT_EQ(opened.contains(named), f.cut != 0) << qPrintable(opened);
            if (f.cut) {
                // The bytes named are what is left of the broken record, not what was taken away:
                // a 20-byte record cut by 7 would leave 13.
                EXPECT_TRUE(opened.contains(c.lang == kLangGerman
                                                ? QString("die letzten %1 Bytes").arg(size % f.recSize)
                                                : QString("its last %1 bytes").arg(size % f.recSize)))
                    << qPrintable(opened);
            }
        }
        // The records that remain whole are all shown (the cut last one of
        // the fixture lies in the future and is not shown anyway).
        EXPECT_EQ(form.MainDTA.NumOfRec(), wholeRecords);
        // A refresh finds nothing new to say.
        messages.clear();
        form.ActRefresh->trigger();
        // The warning belongs to opening the file and is not repeated while the same damage is
        // still there.
        EXPECT_TRUE(messages.empty());

        // Every conversion carries the warning instead of the success text.
        const QString ended = c.lang == kLangGerman ? "Konvertierung beendet, mit Warnung:\r\n\r\n"
                                                    : "Conversion ended with a warning:\r\n\r\n";
        for (int f : {0, 1, 2}) {
            SCOPED_TRACE(f);
            format = f;
            messages.clear();
            form.A("Convert")->trigger();
            ASSERT_EQ(messages.size(), 1u);
            // The text is the same as on opening, placed behind a line of its own, so the user
            // reads the same file names and byte counts again.
            EXPECT_EQ(messages[0].first, ended + opened);
            EXPECT_EQ(messages[0].second, int(mtWarning));
        }
        // One file for each of the three formats: the warning does not stop a conversion from
        // being written.
        EXPECT_EQ(QDir(folder).entryList(QDir::Files).size(), 3);
        EXPECT_EQ(Snapshot(p.root), before);
    }
    CachedLanguage = kLangGerman;
}
