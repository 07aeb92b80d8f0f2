// Probe data viewer: printing through the print options to the PDF file the
// printer set-up chose, and a printer that cannot start, which says so.

#include "programs/viewer_kdl/MainUnit.h"
#include "programs/viewer_kdl/PrintKDL.h"
#include "tests/base/ModalDriver.h"
#include "tests/common/CopyTree.h"
#include "tests/common/TestEnv.h"

#include "base/KVEnv.h"
#include "base/KVLocalization.h"
#include "base/KVMessageBox.h"
#include "base/KVPrinter.h"
#include "platform/KVRegistry.h"
#include "views/KVPrintDlg.h"

#include <QAction>
#include <QApplication>
#include <QDir>
#include <QFile>
#include <QFileInfo>
#include <QLabel>
#include <QPrinterInfo>
#include <QPushButton>
#include <QTest>
#include <gtest/gtest.h>

#include <unistd.h>

using namespace Viewer::KDL;
using limnoro::test::IsolatedHome;

namespace {

QByteArray ReadAll(const QString &p) {
    QFile f(p);
    return f.open(QIODevice::ReadOnly) ? f.readAll() : QByteArray();
}

// A project holding a copy of the conversion recording.
struct Project {
    IsolatedHome home;
    QString root;
    Project() {
        root = home.path("Projekt");
        limnoro::test::CopyTree(limnoro::test::fixturePath("conversion/recording"), root);
        kvplatform::TKVRegistry reg(kvplatform::HKEY_CURRENT_USER, kvplatform::KEY_ALL_ACCESS);
        reg.OpenKey(kvenv::kSetupKey, true);
        reg.WriteString("PathToTempDir", home.path("temp/"));
    }
    QStringList args() const { return {"PRJROOT=" + root, "DEV=AL123401.DEV"}; }
};

// Every message box shown while aRun runs is answered with OK; their texts.
QStringList Messages(const std::function<void()> &aRun) {
    QStringList texts;
    QTimer poll;
    poll.setInterval(limnoro::test::kModalPollMs);
    QObject::connect(&poll, &QTimer::timeout, [&] {
        auto *m = qobject_cast<TMessageForm *>(QApplication::activeModalWidget());
        if (!m || !m->isVisible())
            return;
        if (auto *l = m->findChild<QLabel *>("Message"))
            texts << l->text();
        if (auto *b = m->findChild<QPushButton *>(MsgDlgButtonName(mbOK)))
            b->click();
    });
    poll.start();
    aRun();
    return texts;
}

// Print options with the set-up answered by aFile, confirmed with OK.
void ChooseFileAndConfirm(TMainForm &main, const QString &aFile, QString *aLabel = nullptr) {
    main.PrintDlg->ChoosePrinter = [aFile](TKVPrinterChoice &c) {
        c = TKVPrinterChoice();
        c.OutputFile = aFile;
        return true;
    };
    limnoro::test::WhenModal([&main, aLabel](QWidget *) {
        main.PrintDlg->BtnPrinter->click();
        if (aLabel)
            *aLabel = main.PrintDlg->LabelPrinter->text();
        main.PrintDlg->BtnOK->click();
    });
}

TEST(ViewerPrintStart, TheChosenPdfFileGetsEveryJobOfARun) {
    Project prj;
    TMainForm main;
    main.FormShow(prj.args());
    ASSERT_TRUE(main.IsOK);
    {
        kvplatform::TKVRegistry reg(kvplatform::HKEY_CURRENT_USER, kvplatform::KEY_ALL_ACCESS);
        reg.OpenKey("\\SOFTWARE\\KELVARA\\LIMNORO_NG\\VIEWER\\KDL", true);
        reg.WriteBool("PrintTab", true);
    }
    const QString pdf = prj.home.path("Ausdruck.pdf");
    QString label;
    ChooseFileAndConfirm(main, pdf, &label);
    const QStringList messages = Messages([&] { main.PrintData->trigger(); });
    EXPECT_EQ(label, LangText("PDF-Datei: ", "PDF file: ") + pdf);
    // Graph, table and log: three jobs, three files, none over another, and
    // the user is told where they went.
    const QStringList files = {pdf, prj.home.path("Ausdruck-2.pdf"), prj.home.path("Ausdruck-3.pdf")};
    for (const QString &f : files)
        EXPECT_TRUE(ReadAll(f).startsWith("%PDF")) << qPrintable(f);
    EXPECT_FALSE(QFileInfo::exists(prj.home.path("Ausdruck-4.pdf")));
    ASSERT_EQ(messages.size(), 1) << qPrintable(messages.join(" | "));
    EXPECT_EQ(messages[0],
              LangText("Der Ausdruck wurde in 3 Dateien geschrieben:", "The printout was written to 3 files:") +
                  "\r\n" + files.join("\r\n"));
}

// On a machine without printers: the first run says that no printer is set
// up; the next run to a PDF file prints; a file that takes nothing says so.
TEST(ViewerPrintStart, AfterAFailedRunTheNextChoicePrints) {
    if (!QPrinterInfo::availablePrinterNames().isEmpty())
        GTEST_SKIP() << "a printer is set up: the first run would print on paper";
    Project prj;
    TKVPrint::SetChosenPrinter(TKVPrinterChoice()); // no file from an earlier run
    TMainForm main;
    main.FormShow(prj.args());
    ASSERT_TRUE(main.IsOK);
    CachedLanguage = kLangEnglish;
    limnoro::test::WhenModal([&main](QWidget *) { main.PrintDlg->BtnOK->click(); });
    QStringList messages = Messages([&] { main.PrintData->trigger(); });
    ASSERT_EQ(messages.size(), 1) << qPrintable(messages.join(" | "));
    EXPECT_TRUE(messages[0].startsWith("Printing could not be started: no printer set up.")) << qPrintable(messages[0]);
    EXPECT_FALSE(messages[0].contains("file  could")) << qPrintable(messages[0]);
    struct Case {
        QString file;
        const char *says; // empty: the jobs print
    } const cases[] = {
        {"/dev/full", "Printing to the file /dev/full could not be finished.\r\nThe file was not written completely"},
        {prj.home.path("Ausdruck.pdf"), ""},
    };
    for (const Case &c : cases) {
        SCOPED_TRACE(qPrintable(c.file));
        ChooseFileAndConfirm(main, c.file);
        messages = Messages([&] { main.PrintData->trigger(); });
        ASSERT_EQ(messages.size(), 1) << qPrintable(messages.join(" | "));
        if (*c.says)
            EXPECT_TRUE(messages[0].startsWith(c.says)) << qPrintable(messages[0]);
        else
            EXPECT_TRUE(messages[0].startsWith("The printout was written to 2 files:")) << qPrintable(messages[0]);
    }
    EXPECT_FALSE(QFileInfo::exists("/dev/full-2")); // a failed job takes no number
    EXPECT_TRUE(ReadAll(prj.home.path("Ausdruck.pdf")).startsWith("%PDF"));
    EXPECT_TRUE(ReadAll(prj.home.path("Ausdruck-2.pdf")).startsWith("%PDF"));
    CachedLanguage = kLangGerman;
}

TEST(ViewerPrintStart, APrinterThatCannotStartSaysSoOncePerRun) {
    Project prj;
    TMainForm main;
    main.FormShow(prj.args());
    ASSERT_TRUE(main.IsOK);
    struct Case {
        int lang;
        QString file;
        const char *says;
    };
    const QString missing = prj.home.path("fehlt/Ausdruck.pdf");
    const QString locked = prj.home.path("gesperrt/Ausdruck.pdf");
    QDir().mkpath(prj.home.path("gesperrt"));
    QFile::setPermissions(prj.home.path("gesperrt"), QFileDevice::ReadOwner | QFileDevice::ExeOwner);
    std::vector<Case> cases = {
        {kLangGerman, missing, "Der Ordner existiert nicht."},
        {kLangEnglish, missing, "The folder does not exist."},
    };
    if (geteuid() != 0) // root writes anywhere
        cases.push_back({kLangGerman, locked, "Die Datei kann nicht geschrieben werden."});
    for (const Case &c : cases) {
        SCOPED_TRACE(c.says);
        CachedLanguage = c.lang;
        ChooseFileAndConfirm(main, c.file);
        // Graph and log both fail: one message for the run.
        const QStringList messages = Messages([&] { main.PrintData->trigger(); });
        ASSERT_EQ(messages.size(), 1) << qPrintable(messages.join(" | "));
        EXPECT_TRUE(messages[0].contains(c.file)) << qPrintable(messages[0]);
        EXPECT_TRUE(messages[0].contains(QString::fromUtf8(c.says))) << qPrintable(messages[0]);
        EXPECT_FALSE(QFileInfo::exists(c.file));
    }
    // The table printout called alone reports too.
    TKVPrint::BeginPrintRun();
    main.KVPrint.SetOutputFileName(missing);
    CachedLanguage = kLangGerman;
    const QStringList messages = Messages([&] { PrintTable(main.KVPrint, *main.GridDTA, "heading", nullptr); });
    ASSERT_EQ(messages.size(), 1);
    EXPECT_TRUE(messages[0].startsWith("Der Druck in die Datei")) << qPrintable(messages[0]);
    QFile::setPermissions(prj.home.path("gesperrt"),
                          QFileDevice::ReadOwner | QFileDevice::WriteOwner | QFileDevice::ExeOwner);
}

} // namespace
