// Renders the probe data viewer's pages and dialogs in German and English to
// PNG files and its printouts to PDF, for a person to look at.
// Usage: render_viewer_kdl <project folder> <device file name> [output folder]
// (use a copy of a recording: the viewer writes its "_MNG" files there).

#include "programs/viewer_kdl/CnvSelectDlg.h"
#include "programs/viewer_kdl/MainUnit.h"
#include "programs/viewer_kdl/OptionsFilterDlg.h"
#include "programs/viewer_kdl/OptionsTabDlg.h"
#include "programs/viewer_kdl/PrintKDL.h"
#include "views/KVGraphEditDlg.h"

#include "base/KVLocalization.h"
#include "views/KVFilterDlg.h"
#include "views/KVGraphKVL.h"
#include "views/KVGrid.h"
#include "views/KVOptionsCnvKdlDlg.h"
#include "views/KVPrintDlg.h"

#include <QApplication>
#include <QDir>
#include <QLabel>
#include <QTabWidget>
#include <QTimer>

#include <cstdio>

namespace {

void Settle() {
    // Several rounds, because a layout or repaint can be posted while earlier events are being
    // handled.
    for (int i = 0; i < 5; ++i)
        QApplication::processEvents();
}

// Expects a window that is already shown and leaves it open, so the pages of one window can be
// saved in a row.
void Save(QWidget *w, const QString &path) {
    Settle();
    w->grab().save(path);
    std::printf("%s\n", qPrintable(path));
}

void ShowAndSave(QWidget *dlg, const QString &path) {
    dlg->show();
    Settle();
    // Finds a tab widget at any depth below the dialog. Without one, or with a single tab, one
    // picture under the given name is enough.
    QTabWidget *tabs = dlg->findChild<QTabWidget *>();
    if (tabs && tabs->count() > 1) {
        for (int i = 0; i < tabs->count(); ++i) {
            tabs->setCurrentIndex(i);
            // The path is copied because replace changes the string in place. The page number goes
            // before the ending: de-curve-options.png becomes de-curve-options-0.png,
            // de-curve-options-1.png and so on, so the path given must contain ".png".
            Save(dlg, QString(path).replace(".png", QStringLiteral("-%1.png").arg(i)));
        }
    } else {
        Save(dlg, path);
    }
    dlg->hide();
}

} // namespace

int main(int argc, char **argv) {
    QApplication app(argc, argv);
    // The project folder and the device file have no default, so a call without them ends with the
    // usage text and exit code 2 before anything is written.
    if (argc < 3) {
        std::fprintf(stderr, "usage: render_viewer_kdl <project folder> <device file name> [output folder]\n");
        return 2;
    }
    const QString out = argc > 3 ? QString::fromLocal8Bit(argv[3]) : QStringLiteral("render_viewer_kdl_out");
    QDir().mkpath(out);
    // The same kind of KEY=value list that a command line would supply; FormShow takes it below
    // and opens the recording.
    const QStringList args{QStringLiteral("PRJROOT=") + QString::fromLocal8Bit(argv[1]), QStringLiteral("PRJNAME=Test"),
                           QStringLiteral("DEV=") + QString::fromLocal8Bit(argv[2])};
    for (int lang : {kLangGerman, kLangEnglish}) {
        const QString l = lang == kLangGerman ? QStringLiteral("de") : QStringLiteral("en");
        kvplatform::TKVRegistry reg(kvplatform::HKEY_CURRENT_USER, kvplatform::KEY_ALL_ACCESS);
        reg.OpenKey(QStringLiteral("SOFTWARE\\KELVARA\\LIMNORO_NG\\SETUP"), true);
        reg.WriteInteger(QStringLiteral("Language"), lang == kLangEnglish ? 1 : 0);
        // The cached language is reset, so the next query has to look up the value just written.
        // Without this the second pass could keep the language of the first.
        CachedLanguage = kLangUnknown;
        Viewer::KDL::TMainForm main;
        main.resize(1000, 700);
        main.show();
        main.FormShow(args);
        // Repeated because FormShow can change the size, for example by restoring a stored one;
        // all page pictures are to be equally large.
        main.resize(1000, 700);
        // One name for each tab, in tab order. The loop runs over the tabs, so a new tab needs a
        // new name here or the index goes past the end.
        const char *pages[] = {"probe", "graph", "table", "log"};
        for (int i = 0; i < main.Pages->count(); ++i) {
            main.Pages->setCurrentIndex(i);
            Save(&main, out + QStringLiteral("/%1-page-%2.png").arg(l, QString::fromLatin1(pages[i])));
        }
        // The dialog gets the full time range of the loaded data, which is available only after
        // FormShow.
        main.OptionsFilterDlg->fFrom = main.MainDTA.First();
        main.OptionsFilterDlg->fTo = main.MainDTA.Last();
        ShowAndSave(main.OptionsFilterDlg, out + QStringLiteral("/%1-filter-options.png").arg(l));
        main.CnvSelectDlg->CnvFrom = main.MainDTA.First();
        main.CnvSelectDlg->CnvTo = main.MainDTA.Last();
        ShowAndSave(main.CnvSelectDlg, out + QStringLiteral("/%1-selector.png").arg(l));
        // Set after the selector's own picture has been taken, so it can affect only the pictures
        // that follow.
        main.CnvSelectDlg->IsAbstichOK = true;
        ShowAndSave(main.OptionsTabDlg, out + QStringLiteral("/%1-table-options.png").arg(l));
        ShowAndSave(main.PrintDlg, out + QStringLiteral("/%1-print-options.png").arg(l));
        // Null when the recording has no curve; the picture is then left out.
        if (const TKVGraphElemKVL *e = main.KDL.GRAPHIC.MainItem(0)) {
            main.OptionsGrpDlg->Data = *e;
            main.OptionsGrpDlg->Sensor = main.KDL.Sen(e->iSensorIdx);
            ShowAndSave(main.OptionsGrpDlg, out + QStringLiteral("/%1-curve-options.png").arg(l));
        }
        // All five export dialogs share a base class, so one loop over base pointers sets the key
        // and saves each of them.
        for (auto [dlg, name] :
             std::initializer_list<std::pair<TOptionsCnvKdlDlgBase *, const char *>>{{main.OptionsCnvTxtDlg, "txt"},
                                                                                     {main.OptionsCnvAqiDlg, "aqi"},
                                                                                     {main.OptionsCnvHpcDlg, "hpc"},
                                                                                     {main.OptionsCnvUsrDlg, "usr"},
                                                                                     {main.OptionsCnvXlsDlg, "xls"}}) {
            // The key is built from the short name in capitals, so "txt" gives a key ending in
            // CNV\TXT\KDL. It is set before the dialog is shown.
            dlg->fKey = QStringLiteral("SOFTWARE\\KELVARA\\LIMNORO_NG\\SETUP\\CNV\\") +
                        QString::fromLatin1(name).toUpper() + QStringLiteral("\\KDL");
            ShowAndSave(dlg, out + QStringLiteral("/%1-cnv-%2.png").arg(l, QString::fromLatin1(name)));
        }
        // The filter's progress dialog with its labels (not run).
        main.FilterDlg->KDL.ReadFromFile(main.Work.Paths().DEV);
        // The labels are filled by hand, since the filter run that goes with this dialog is not
        // started.
        main.FilterDlg->LabelREC->setText(main.fCaptionREC);
        main.FilterDlg->LabelPRB->setText(main.fCaptionPRB);
        main.FilterDlg->LabelFrom->setText(LangText("erste Messung", "first measurement"));
        main.FilterDlg->LabelTo->setText(LangText("letzte Messung", "last measurement"));
        TranslateForm(main.FilterDlg);
        // The qualified call goes straight to the base class's show and bypasses one that the
        // filter dialog may define itself.
        main.FilterDlg->TKVDialogForm::show();
        Save(main.FilterDlg, out + QStringLiteral("/%1-filter-progress.png").arg(l));
        main.FilterDlg->hide();
        // Printouts.
        main.KVPrint.SetOutputFileName(out + QStringLiteral("/%1-graph.pdf").arg(l));
        main.GRP->Print(false, true, true);
        main.KVPrint.SetOutputFileName(out + QStringLiteral("/%1-table.pdf").arg(l));
        // Prints from the grid of the open window, so the table on paper has the language and the
        // data of this pass.
        Viewer::KDL::PrintTable(main.KVPrint, *main.GridDTA, QStringLiteral("WASSERWERK NORD / BRUNNEN 7"), nullptr);
        main.KVPrint.SetOutputFileName(out + QStringLiteral("/%1-log.pdf").arg(l));
        Viewer::KDL::PrintLog(main.KVPrint, *main.GridLOG, false, QStringLiteral("WASSERWERK NORD / BRUNNEN 7"));
    }
    return 0;
}
