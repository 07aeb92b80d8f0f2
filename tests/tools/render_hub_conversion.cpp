// Renders the hub's batch conversion in German and English to PNG files,
// for a person to look at: the selection dialog (fresh and with a period
// and format files), each of the five batch dialogs while it converts the
// fixture recordings, and the pages of the logger text settings.
// Usage: render_hub_conversion [output folder] (default: render_hub_conversion_out).

#include "base/KVCnvIniFile.h"
#include "base/KVLocalization.h"
#include "programs/hub/CnvDialogs.h"
#include "tests/common/CopyTree.h"
#include "tests/tools/RenderCheck.h"

#include <QApplication>
#include <QDir>
#include <QFile>
#include <QFileInfo>
#include <QPushButton>
#include <QRadioButton>
#include <QTabWidget>
#include <QTemporaryDir>
#include <QTimer>

#include <cstdio>

using namespace ManagerNG;

namespace {

// Puts each dialog into the wanted state through its public fields and handlers and then grabs it,
// so no person has to click. main prepares a fresh home and the language, renderAll copies the
// fixtures there and walks through the dialogs, and renderRunner steps a batch by hand. Every
// picture goes through save, which builds the file name from outDir and the current language, so
// both must be set before the first call. The exit code comes from rendercheck alone.
QString outDir;

QString suffix() { return IsLangEnglish() ? QStringLiteral("_en") : QStringLiteral("_de"); }

// Pending layout and paint events are processed first, since the grab would otherwise show an
// unfinished window. The check runs in both modes; in check-only mode no file is written. A failed
// write is reported on stderr and the run goes on.
void save(QWidget *w, const QString &name) {
    QApplication::processEvents();
    rendercheck::Check(w, name);
    if (rendercheck::CheckOnly())
        return;
    const QString path = outDir + "/" + name + suffix() + ".png";
    if (!w->grab().save(path))
        std::fprintf(stderr, "cannot write %s\n", qPrintable(path));
    else
        std::printf("%s\n", qPrintable(path));
}

// Runs a batch on its timers' handlers until the converter has done a few
// steps, then saves the dialog and closes it.
void renderRunner(TCnvBatchNDlgForm &d, const QString &name) {
    // The three callbacks give fixed answers, so no message, overwrite question or folder choice
    // can stop the run and wait for a person.
    d.OnMessage = [](const QString &) {};
    d.OnAskOverwrite = [](const QString &) { return 6; };
    d.OnSelectDst = [](QString &) { return false; };
    d.show();
    d.FormShow();
    int steps = 0;
    // The handlers are called directly because no event loop runs here to fire the timers. Only
    // TimAction calls count towards the three steps. The loop also ends when neither timer is
    // active, as it would otherwise spin forever on a batch that still reports Running.
    while (d.Running() && steps < 3) {
        if (d.TimerNext->isActive())
            d.TimerNextTimer();
        else if (d.TimAction->isActive()) {
            d.TimActionTimer();
            ++steps;
        } else
            break;
    }
    save(&d, name);
    d.BtnCancel->click();
}

void renderAll(const QString &repo, const QString &home) {
    const QString root = home + "/data/";
    limnoro::test::CopyTree(repo + "/tests/fixtures/conversion/recording", root);
    limnoro::test::CopyTree(repo + "/tests/fixtures/mdl/project", root);
    // The closing slash is needed because file names are appended directly: without it the format
    // would land beside the folder as "setupMEIN.LFW".
    const QString setup = home + "/setup/";
    QDir().mkpath(setup);

    TCnvSelectDlgForm sel;
    sel.SetupFolder = setup;
    sel.NumOfRecords = 4;
    sel.show();
    sel.FormShow();
    save(&sel, "hub_cnv_select_fresh");
    {
        TKVCnvIniFile ini;
        ini.SaveToFile(setup + "MEIN.LFW", "Messwerte mit Pegel", 0, {}, {});
    }
    // FormShow runs a second time because MEIN.LFW was written only after the fresh picture was
    // taken.
    sel.FormShow();
    sel.RadioUsr->click();
    sel.RGroupPeriod->click();
    save(&sel, "hub_cnv_select_period");
    sel.hide();

    std::vector<TRecordingItem> list;
    for (const char *f : {"AL123401.DEV", "AM123005.DEV"}) {
        TRecordingItem it;
        it.FileName = QString::fromLatin1(f);
        it.FieldName = "WASSERWERK NORD";
        it.PointName = "BRUNNEN 7";
        it.RecName = "PUMPVERSUCH";
        list.push_back(it);
    }
    std::vector<TRecordingItem> probeFirst = list;
    // The same two entries in reverse: probeFirst begins with AL123401.DEV, this list with
    // AM123005.DEV. A run is cut after three steps, so the order decides which recording is sure
    // to come first.
    std::vector<TRecordingItem> loggerFirst = {list[1], list[0]};
    {
        TCnvToTxtNDlgForm d;
        d.fRootDTA = root;
        d.SetData(&probeFirst, true, true, false, 0, 0, false);
        renderRunner(d, "hub_cnv_run_txt");
    }
    {
        TCnvToAqiNDlgForm d;
        d.fRootDTA = root;
        d.SetData(&probeFirst, true, true, false, 0, 0, false);
        renderRunner(d, "hub_cnv_run_aqi");
    }
    {
        TCnvToHpcNDlgForm d;
        d.fRootDTA = root;
        d.SetData(&loggerFirst, false, true, false, 950000000, 1000000000, false);
        renderRunner(d, "hub_cnv_run_hpc");
    }
    {
        TCnvToXlsNDlgForm d;
        d.fRootDTA = root;
        d.SetData(&loggerFirst, true, true, false, 0, 0);
        renderRunner(d, "hub_cnv_run_xls");
    }
    {
        TCnvToUsrNDlgForm d;
        d.fRootDTA = root;
        d.SetData(&probeFirst, setup + "MEIN.LFW", true, true, false, 0, 0, false);
        renderRunner(d, "hub_cnv_run_usr");
    }
    TOptionsCnvTxtMdlDlgForm opt;
    opt.fKey = kOptCnvTxtMDLKey;
    opt.show();
    for (int i = 0; i < opt.Pages->count(); ++i) {
        opt.Pages->setCurrentIndex(i);
        save(&opt, QStringLiteral("hub_cnv_opt_txt_mdl_%1").arg(i));
    }
    opt.hide();
}

} // namespace

int main(int argc, char **argv) {
    // Qt chooses its platform plugin when QApplication is constructed, so this must come first. A
    // value already set in the environment wins.
    if (!qEnvironmentVariableIsSet("QT_QPA_PLATFORM"))
        qputenv("QT_QPA_PLATFORM", "offscreen");
    rendercheck::TakeCheckFlag(argc, argv);
    QApplication app(argc, argv);
    outDir = argc > 1 ? QString::fromLocal8Bit(argv[1]) : QDir::currentPath() + "/render_hub_conversion_out";
    QDir().mkpath(outDir);
    // The fixtures are found from the source path fixed at build time: two levels up from
    // tests/tools. The source tree must therefore still be at that place.
    const QString repo = QFileInfo(QStringLiteral(__FILE__)).absolutePath() + QStringLiteral("/../..");
    for (int lang : {kLangGerman, kLangEnglish}) {
        // A throw-away home for each language: each run starts as a new user.
        QTemporaryDir home;
        qputenv("HOME", home.path().toLocal8Bit());
        qputenv("XDG_CONFIG_HOME", (home.path() + "/.config").toLocal8Bit());
        qputenv("XDG_DATA_HOME", (home.path() + "/.local/share").toLocal8Bit());
        // Set before the translator is installed and before any dialog exists; save also takes its
        // _de or _en from the language.
        CachedLanguage = lang;
        InstallQtTranslator();
        renderAll(repo, home.path());
    }
    return rendercheck::Finish();
}
