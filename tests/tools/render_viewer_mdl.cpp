// Renders the logger data viewer's pages and dialogs in German and English
// to PNG files and its printouts to PDF, for a person to look at, and
// checks each window's mnemonics and cut texts.
// Usage: render_viewer_mdl [--check-mnemonics] <project folder> <device file name> [output folder]
// (use a copy of a recording: the viewer writes its graph list there).

#include "programs/viewer_mdl/CnvMdlDlg.h"
#include "programs/viewer_mdl/CnvSelectDlg.h"
#include "programs/viewer_mdl/Conversions.h"
#include "programs/viewer_mdl/MainUnit.h"
#include "programs/viewer_mdl/OptionsFilterDlg.h"
#include "programs/viewer_mdl/OptionsGrpDlg.h"
#include "programs/viewer_mdl/PrintMDL.h"
#include "tests/tools/RenderCheck.h"
#include "views/KVSelectGraphDlgMDL.h"

#include "base/KVLocalization.h"
#include "base/KVPrinter.h"
#include "platform/KVRegistry.h"
#include "views/KVFilterDlg.h"
#include "views/KVGraphMDL.h"
#include "views/KVOptionsCnvMdlDlg.h"
#include "views/KVPrintDlg.h"

#include <QApplication>
#include <QDir>
#include <QLabel>
#include <QLayout>
#include <QListWidget>
#include <QProgressBar>
#include <QRadioButton>
#include <QStackedWidget>
#include <QTabWidget>

#include <cstdio>

namespace {

// Set once in main before the first picture is taken; the PNG and PDF names are both built from
// it.
QString gOut;

// Handling one event can post others, such as a layout request followed by a repaint, so several
// passes are made before a picture is taken.
void Settle() {
    for (int i = 0; i < 5; ++i)
        QApplication::processEvents();
}

void Save(QWidget *w, const QString &name) {
    // The check comes before the early return, so it runs in both modes; a check-only run then
    // leaves without writing a PNG.
    rendercheck::Check(w, name);
    if (rendercheck::CheckOnly())
        return;
    const QString path = gOut + QLatin1Char('/') + name + QStringLiteral(".png");
    w->grab().save(path);
    std::printf("%s\n", qPrintable(path));
}

void ShowAndSave(QWidget *dlg, const QString &name) {
    dlg->show();
    Settle();
    // findChild also searches nested widgets and gives null if there is no tab widget. Without
    // tabs, or with a single one, one picture with the plain name is taken; with three tabs the
    // names end in -0, -1 and -2.
    QTabWidget *tabs = dlg->findChild<QTabWidget *>();
    if (tabs && tabs->count() > 1) {
        for (int i = 0; i < tabs->count(); ++i) {
            tabs->setCurrentIndex(i);
            Settle();
            Save(dlg, name + QStringLiteral("-%1").arg(i));
        }
    } else {
        Save(dlg, name);
    }
    dlg->hide();
}

} // namespace

int main(int argc, char **argv) {
    // argv[1] and argv[2] are read below as folder and device, so the flag has to be gone before
    // the arguments are counted.
    rendercheck::TakeCheckFlag(argc, argv);
    QApplication app(argc, argv);
    if (argc < 3) {
        std::fprintf(stderr, "usage: render_viewer_mdl [--check-mnemonics] <project folder> <device file name> "
                             "[output folder]\n");
        return 2;
    }
    gOut = argc > 3 ? QString::fromLocal8Bit(argv[3]) : QStringLiteral("render_viewer_mdl_out");
    QDir().mkpath(gOut);
    const QStringList args{QStringLiteral("PRJROOT=") + QString::fromLocal8Bit(argv[1]),
                           QStringLiteral("DEV=") + QString::fromLocal8Bit(argv[2])};
    for (int lang : {kLangGerman, kLangEnglish}) {
        const QString l = lang == kLangGerman ? QStringLiteral("de") : QStringLiteral("en");
        {
            // The setting has to be written before the form is built. The extra block ends the
            // life of the registry object by then.
            kvplatform::TKVRegistry reg(kvplatform::HKEY_CURRENT_USER, kvplatform::KEY_ALL_ACCESS);
            reg.OpenKey(QStringLiteral("SOFTWARE\\KELVARA\\LIMNORO_NG\\SETUP"), true);
            reg.WriteInteger(QStringLiteral("Language"), lang == kLangEnglish ? 1 : 0);
        }
        // Drops the language remembered from the previous pass, which could otherwise keep the
        // English pass in German.
        CachedLanguage = kLangUnknown;
        Viewer::MDL::TMainForm main;
        main.resize(1000, 700);
        main.show();
        main.FormShow(args);
        // Set again after FormShow, so that the pictures have this size whatever the form did to
        // its own while loading.
        main.resize(1000, 700);
        // Indexed by page number: the order must follow that of Pages, and a page added there
        // needs a name here, or the loop reads past the end.
        const char *pages[] = {"recording", "graph", "table", "report"};
        for (int i = 0; i < main.Pages->count(); ++i) {
            main.Pages->setCurrentIndex(i);
            Settle();
            Save(&main, l + QStringLiteral("-page-%1").arg(QString::fromLatin1(pages[i])));
        }
        main.Pages->setCurrentIndex(0);
        // Starts at 1 because sub-page 0 is left to the -page-recording picture taken in the loop
        // above. Page 0 is selected first so that the sub-pages are in view.
        for (int i = 1; i < main.PagesRec->count(); ++i) {
            main.PagesRec->setCurrentIndex(i);
            Settle();
            Save(&main, l + QStringLiteral("-page-recording-%1").arg(i));
        }
        // The dialog is shown directly, so its period is filled in by hand, here from the first to
        // the last record.
        main.OptionsFilterDlg->fFrom = main.MainDTA.First();
        main.OptionsFilterDlg->fTo = main.MainDTA.Last();
        ShowAndSave(main.OptionsFilterDlg, l + QStringLiteral("-filter-options"));
        main.Cnv->CnvSelectDlg->fKey = Viewer::MDL::kViewerMDLKey;
        main.Cnv->CnvSelectDlg->CnvFrom = main.MainDTA.First();
        main.Cnv->CnvSelectDlg->CnvTo = main.MainDTA.Last();
        ShowAndSave(main.Cnv->CnvSelectDlg, l + QStringLiteral("-cnv-select"));
        ShowAndSave(main.OptionsTabDialog(), l + QStringLiteral("-table-options"));
        ShowAndSave(main.PrintDlg, l + QStringLiteral("-print-options"));
        // The three dialogs are handled through their common base class; each gets the key of its
        // own format before it is shown.
        for (auto [dlg, name, key] : std::initializer_list<std::tuple<TOptionsCnvKdlDlgBase *, const char *, QString>>{
                 {main.Cnv->OptionsCnvTxtDlg, "txt", kOptCnvTxtMDLKey},
                 {main.Cnv->OptionsCnvHpcDlg, "hpc", kOptCnvHpcMDLKey},
                 {main.Cnv->OptionsCnvXlsDlg, "xls", kOptCnvXlsMDLKey}}) {
            dlg->fKey = key;
            ShowAndSave(dlg, l + QStringLiteral("-cnv-options-%1").arg(QString::fromLatin1(name)));
        }
        // The single-file dialogs as they look while a conversion runs
        // (shown and taken before their engine starts).
        for (auto [dlg, name] : std::initializer_list<std::pair<Viewer::MDL::TKVCnvMdlDlgForm *, const char *>>{
                 {main.Cnv->CnvToTxtDlg, "txt"}, {main.Cnv->CnvToHpcDlg, "hpc"}, {main.Cnv->CnvToXlsDlg, "xls"}}) {
            // No events are handled between here and Save, because a running event loop would let
            // the engine start and overwrite the sample texts. Settle follows after the dialog is
            // hidden.
            dlg->show();
            dlg->MDL.ReadFromFile(main.Files.DEV);
            dlg->LabelFrom->setText(LangText(QStringLiteral("erste Messung"), QStringLiteral("first measurement")));
            dlg->LabelTo->setText(LangText(QStringLiteral("letzte Messung"), QStringLiteral("last measurement")));
            dlg->LabelAct->setText(QStringLiteral("01.12.2026, 11:00:00"));
            // The replacements act on the extension alone, not on the whole path: txt stays
            // DM123005.txt, hpc becomes DM123005.HYD and xls becomes DM123005.xlsx.
            dlg->LabelDst->setText(QStringLiteral("/home/user/Dokumente/Limnoro NG/Export/DM123005.") +
                                   QString::fromLatin1(name)
                                       .replace(QStringLiteral("hpc"), QStringLiteral("HYD"))
                                       .replace(QStringLiteral("xls"), QStringLiteral("xlsx")));
            dlg->GaugeCnvFile->setValue(45);
            // Without an event loop the layout has to be run by hand: the first call brings the
            // size hint up to date with the new texts, the second places the child widgets in the
            // resized dialog.
            dlg->layout()->activate();
            dlg->resize(dlg->sizeHint());
            dlg->layout()->activate();
            Save(dlg, l + QStringLiteral("-cnv-run-%1").arg(QString::fromLatin1(name)));
            dlg->hide();
            Settle();
        }
        // Select-graph pages.
        auto *sg = main.SelectGraphDlg.get();
        sg->show();
        Settle();
        Save(sg, l + QStringLiteral("-select-graph-0"));
        // The radio button decides which page Next leads to, so it is set while the first page is
        // showing. After two steps forward, two Back calls return there for the next choice; the
        // AI branch goes one step and needs one.
        sg->RadioPB->setChecked(true);
        sg->Next();
        Settle();
        Save(sg, l + QStringLiteral("-select-graph-probe"));
        sg->Next();
        Settle();
        Save(sg, l + QStringLiteral("-select-graph-options-probe"));
        sg->Back();
        sg->Back();
        sg->RadioAI->setChecked(true);
        sg->Next();
        Settle();
        Save(sg, l + QStringLiteral("-select-graph-ai"));
        sg->Back();
        sg->RadioDI->setChecked(true);
        sg->Next();
        Settle();
        Save(sg, l + QStringLiteral("-select-graph-di"));
        sg->Next();
        Settle();
        Save(sg, l + QStringLiteral("-select-graph-options-input"));
        sg->hide();
        // A recording without graphs has no element to show, so the picture of the graph options
        // is left out.
        if (!main.GraphList.empty()) {
            main.OptionsGrpDlg->Data = main.GraphList[0];
            main.OptionsGrpDlg->LabelSensor->setText(Viewer::MDL::GraphElementListText(main.MDL, main.GraphList[0]));
            main.OptionsGrpDlg->LabelMode->setText(Viewer::MDL::GraphElementAxisText(main.MDL, main.GraphList[0]));
            ShowAndSave(main.OptionsGrpDlg, l + QStringLiteral("-graph-options"));
        }
        // Printouts.
        if (!rendercheck::CheckOnly()) {
            // The output name is set before each printout, which puts graph and report into
            // separate files, such as de-graph.pdf and de-report.pdf.
            main.Print->SetOutputFileName(gOut + QStringLiteral("/%1-graph.pdf").arg(l));
            main.GRP->Print(false, true, true);
            main.Print->SetOutputFileName(gOut + QStringLiteral("/%1-report.pdf").arg(l));
            std::vector<TKVFileLOGItem> items;
            main.MainLOG.Init(kLogItemSize);
            for (int i = 0; i < main.MainLOG.NumOfRec(); ++i) {
                TKVFileLOGItem it;
                // A log record that cannot be read is skipped, so the report may hold fewer items
                // than NumOfRec counts.
                if (main.MainLOG.GetItem(i, it))
                    items.push_back(it);
            }
            Viewer::MDL::PrintReport(*main.Print, items, main.MDL, main.RecordingLine());
        }
    }
    return rendercheck::Finish();
}
