// Logger data viewer: the event report on paper, printing through the print
// options, and the conversions started from the viewer against the
// converters' golden files.

#include "programs/viewer_mdl/CnvMdlDlg.h"
#include "programs/viewer_mdl/CnvSelectDlg.h"
#include "programs/viewer_mdl/Conversions.h"
#include "programs/viewer_mdl/MainUnit.h"
#include "programs/viewer_mdl/PrintMDL.h"
#include "tests/viewer_mdl/ViewerMdlFixture.h"

#include "base/KVLocalization.h"
#include "base/KVMessageBox.h"
#include "base/KVPrinter.h"
#include "conversion/KVOptCnvTxtMDL.h"
#include "conversion/KVOptCnvXlsMDL.h"
#include "conversion/KVOptCnvHpcMDL.h"
#include "device/KVFileDecl.h"
#include "platform/KVFormat.h"
#include "platform/KVShellLaunch.h"
#include "views/KVPrintDlg.h"

#include <QCheckBox>
#include <QStandardPaths>
#include <QTest>
#include <QTimer>
#include <QProcess>
#include <QRadioButton>
#include <cstring>

using namespace Viewer::MDL;
using namespace ViewerMdlTest;

namespace {

TKVFileLOGItem Item(uint8_t aKind, uint8_t aCode, uint32_t aTime = 1000, int32_t aSecond = 0) {
    TKVFileLOGItem it;
    it.SetTime(aTime);
    it.SetUser(0);
    it.SetWhat(aKind);
    it.raw[7] = aCode;
    it.SetActionTime(aSecond);
    return it;
}

} // namespace

TEST(ViewerMdlReport, RowsPerPageAndPages) {
    struct Case {
        int height, rows;
    } heights[] = {{7050, 170}, {7049, 169}, {250 + 21 * 40, 21}, {290, 1}, {250, 1}, {0, 1}, {-500, 1}};
    for (const Case &c : heights)
        EXPECT_EQ(ReportRowsPerPage(c.height), c.rows) << c.height;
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
        TKVFileLOGItem text = Item(2, 0);
        std::memcpy(text.raw.data() + 7, "Pumpe\0an", 8); // a zero byte inside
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
        const QString withSecond = ReportActionText(Item(1, 32, first, int32_t(second)), t);
        const QString withFirst = ReportActionText(Item(1, 32, first, 0), t);
        EXPECT_TRUE(withSecond.contains("04.01.95")) << qPrintable(withSecond);
        EXPECT_TRUE(withFirst.contains("01.01.95")) << qPrintable(withFirst);
        // A table change keeps its time at bytes 8..11.
        TKVFileLOGItem table = Item(5, 33, first);
        for (int b = 0; b < 4; ++b)
            table.raw[size_t(8 + b)] = uint8_t(second >> (8 * b));
        std::memcpy(table.raw.data() + 16, "TAB_A", 5);
        EXPECT_EQ(ReportActionText(table, t), "Messtabelle [TAB_A] ab 04.01.95, 00:00:00");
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
        TKVPrint p;
        p.SetScaling(pscMetric10);
        p.SetOutputFileName(dir.filePath(name));
        std::vector<TKVFileLOGItem> list(size_t(items), Item(0, 16));
        PrintReport(p, list, t, "Feld / Punkt / Aufzeichnung   MDL00 #291");
        const QByteArray pdf = Read(dir.filePath(name));
        return int(pdf.count("/Type /Page\n") + pdf.count("/Type /Page\r") + pdf.count("/Type /Page>>") +
                   pdf.count("/Type /Page "));
    };
    TKVPrint probe;
    probe.SetScaling(pscMetric10);
    probe.SetOutputFileName(dir.filePath("probe.pdf"));
    ASSERT_TRUE(probe.BeginDoc());
    const int R = ReportRowsPerPage(probe.PrintHeight());
    probe.EndDoc();
    ASSERT_GT(R, 10);
    EXPECT_EQ(pages(R, "r1.pdf"), 1);
    EXPECT_EQ(pages(R + 1, "r2.pdf"), 2);
    EXPECT_EQ(pages(1, "r3.pdf"), 1);
}

class ViewerMdlPrintConvert : public ::testing::Test {
protected:
    Project p;
    std::unique_ptr<TMainForm> form;
    std::vector<std::pair<QString, int>> messages;
    QTemporaryDir out;
    std::function<int(TKVDialogForm *)> exec = [](TKVDialogForm *d) { return d->ShowModal(); };
    void SetUp() override {
        CachedLanguage = kLangGerman;
        kvplatform::SetFormatSettings(kvplatform::TFormatSettings::Invariant());
        form = std::make_unique<TMainForm>();
        form->OnMessage = [this](const QString &m, int type) { messages.push_back({m, type}); };
        form->OnExecDialog = [this](TKVDialogForm *d) { return exec(d); };
        form->show();
        form->FormShow({"DEV=AM123005.DEV", "PRJROOT=" + p.root});
        ASSERT_TRUE(form->IsOK);
        messages.clear();
    }
};

TEST_F(ViewerMdlPrintConvert, GraphAndReportPrintToPdf) {
    const auto before = Snapshot(p.root);
    std::vector<QString> jobs;
    form->OnPrintJob = [&](const QString &title) {
        jobs.push_back(title);
        form->Print->SetOutputFileName(out.filePath(QString::number(jobs.size()) + ".pdf"));
    };
    exec = [](TKVDialogForm *d) {
        auto *pd = dynamic_cast<TPrintDlgForm *>(d);
        if (!pd)
            return int(mrCancel);
        pd->SetDefaults();
        return int(mrOk);
    };
    form->PrintData();
    ASSERT_EQ(jobs.size(), 2u);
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
    EXPECT_TRUE(messages.empty());
    EXPECT_EQ(Snapshot(p.root), before);
}

TEST_F(ViewerMdlPrintConvert, F7ConversionsGiveTheGoldenFiles) {
    const QString folder = out.path() + "/Ziel Ordner/";
    QDir().mkpath(folder);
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

    int format = 0, overwriteAnswer = 6;
    bool view = false;
    int overwriteAsked = 0;
    QString chosen;
    exec = [&](TKVDialogForm *d) {
        if (auto *s = dynamic_cast<TCnvSelectDlgForm *>(d)) {
            s->bCnvTxt = format == 0;
            s->bCnvXls = format == 1;
            s->bCnvHpc = format == 2;
            s->ViewFlag = view;
            s->CnvFrom = 0;
            s->CnvTo = kPeriodAllTo;
            return int(mrOk);
        }
        if (auto *c = dynamic_cast<TKVCnvMdlDlgForm *>(d)) {
            c->OnWarnOverwrite = [&](const QString &) {
                ++overwriteAsked;
                return overwriteAnswer;
            };
            c->OnChooseTarget = [&](const QString &, const QString &title, const QStringList &filters) {
                EXPECT_EQ(title, "Zieldatei");
                EXPECT_EQ(filters.value(1), "Konvertierte Daten (*.txt)");
                return chosen;
            };
        }
        return d->ShowModal();
    };
    struct Case {
        int format;
        const char *file, *golden;
    } cases[] = {{0, "DM123005.TXT", "txt_default_all.TXT"}, {2, "DM123005.HYD", "hyd_all.HYD"}};
    for (const Case &c : cases) {
        SCOPED_TRACE(c.golden);
        format = c.format;
        messages.clear();
        form->A("Convert")->trigger();
        ASSERT_EQ(messages.size(), 1u);
        EXPECT_EQ(messages[0].first, "Konvertierung erfolgreich beendet !");
        const QByteArray golden = Read(limnoro::test::fixturePath(QString("conversion/mdl/") + c.golden));
        ASSERT_FALSE(golden.isEmpty());
        EXPECT_EQ(Read(folder + c.file).toStdString(), golden.toStdString());
    }
    // Again: the overwrite question. No asks for another target, which
    // keeps the user's spelling and gets the extension; Cancel there ends
    // the run and keeps the old file.
    format = 0;
    overwriteAnswer = 7;
    const QByteArray kept = Read(folder + "DM123005.TXT");
    Write(folder + "DM123005.TXT", "older table");
    chosen = folder + "Mein Export";
    messages.clear();
    form->A("Convert")->trigger();
    EXPECT_EQ(overwriteAsked, 1);
    ASSERT_EQ(messages.size(), 1u);
    EXPECT_EQ(messages[0].first, "Konvertierung erfolgreich beendet !");
    EXPECT_EQ(Read(folder + "Mein Export.txt"), kept);
    EXPECT_EQ(Read(folder + "DM123005.TXT"), "older table");
    chosen.clear();
    messages.clear();
    form->A("Convert")->trigger();
    EXPECT_EQ(overwriteAsked, 2);
    ASSERT_EQ(messages.size(), 1u);
    EXPECT_EQ(messages[0].first, "Konvertierung abgebrochen !");
    EXPECT_EQ(Read(folder + "DM123005.TXT"), "older table");
    overwriteAnswer = 6;

    // The workbook: the package unzipped equals the golden parts.
    format = 1;
    messages.clear();
    form->A("Convert")->trigger();
    ASSERT_EQ(messages.size(), 1u);
    EXPECT_EQ(messages[0].first, "Konvertierung erfolgreich beendet !");
    const QString book = folder + "DM123005.xlsx";
    ASSERT_TRUE(QFileInfo(book).isFile());
    if (!QStandardPaths::findExecutable("unzip").isEmpty()) {
        QProcess unzip;
        unzip.start("unzip", {"-p", book, "xl/worksheets/sheet2.xml"});
        ASSERT_TRUE(unzip.waitForFinished(60000));
        EXPECT_EQ(unzip.readAllStandardOutput().toStdString(),
                  Read(limnoro::test::fixturePath("conversion/mdl/xls_info_all_sheet2.xml")).toStdString());
    }
    EXPECT_EQ(Snapshot(p.root), before);
}

TEST_F(ViewerMdlPrintConvert, CancelFailedWorkbookAndViewAfterExecution) {
    const QString folder = out.path() + "/";
    TKVOptCnvTxtMDL txt;
    KVOptCnvTxtMDL::SetDefaults(txt);
    txt.Path = folder;
    txt.Overwrite = true;
    KVOptCnvTxtMDL::SaveToRegistry(kvplatform::HKEY_CURRENT_USER, kOptCnvTxtMDLKey, txt);
    TKVOptCnvXlsMDL xls;
    KVOptCnvXlsMDL::SetDefaults(xls);
    xls.Path = folder;
    xls.Overwrite = true;
    // A folder where the workbook should go: saving it must fail.
    QDir().mkpath(folder + "DM123005.xlsx");
    KVOptCnvXlsMDL::SaveToRegistry(kvplatform::HKEY_CURRENT_USER, kOptCnvXlsMDLKey, xls);

    // A stub editor that writes its argument list into a file.
    const QString stub = out.filePath("editor.sh"), args = out.filePath("args.txt");
    Write(stub, ("#!/bin/sh\nprintf '%s\\n' \"$@\" > '" + args + "'\n").toUtf8());
    QFile::setPermissions(stub, QFile::permissions(stub) | QFileDevice::ExeOwner);
    form->ENV.sPathExeTextEditor = stub;

    int format = 0;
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
    for (int i = 0; i < 200 && !QFileInfo::exists(args); ++i)
        QTest::qWait(50);
    EXPECT_EQ(Read(args), (folder + "DM123005.TXT\n").toUtf8());
    // A workbook that cannot be saved: "Conversion error", no workbook.
    format = 1;
    messages.clear();
    form->A("Convert")->trigger();
    ASSERT_EQ(messages.size(), 1u);
    EXPECT_EQ(messages[0].first, "Fehler bei Konvertierung");
    EXPECT_EQ(messages[0].second, int(mtError));
    EXPECT_EQ(form->Cnv->CnvToXlsDlg->fWorkbook, nullptr);
    // A missing editor is reported.
    form->ENV.sPathExeTextEditor = out.filePath("missing-editor");
    format = 0;
    messages.clear();
    form->A("Convert")->trigger();
    ASSERT_EQ(messages.size(), 2u);
    EXPECT_EQ(messages[1].first, "Programm " + out.filePath("missing-editor") + " kann nicht gestartet werden");
}

TEST(ViewerMdlConversion, ChosenTargetKeepsTheSpelling) {
    EXPECT_EQ(ChosenTargetPathMDL("/home/u/Daten/export", "txt"), "/home/u/Daten/export.txt");
    EXPECT_EQ(ChosenTargetPathMDL("/home/u/Daten/Export.Csv", "txt"), "/home/u/Daten/Export.Csv");
    EXPECT_EQ(ChosenTargetPathMDL("/home/u/Mappe", "xlsx"), "/home/u/Mappe.xlsx");
    EXPECT_EQ(ChosenTargetPathMDL("", "xlsx"), "");
    TKVTarget_MDLV2 t;
    CachedLanguage = 1;
    EXPECT_EQ(CnvPeriodLabelMDL(t, 0, TCnvLabelMDL::From), "first measurement");
    EXPECT_EQ(CnvPeriodLabelMDL(t, kCnvAllTo, TCnvLabelMDL::To), "last measurement");
    EXPECT_EQ(CnvPeriodLabelMDL(t, 0, TCnvLabelMDL::Actual), "");
    EXPECT_EQ(CnvPeriodLabelMDL(t, 86400, TCnvLabelMDL::From), "02.01.1995, 00:00:00");
    CachedLanguage = 0;
}
