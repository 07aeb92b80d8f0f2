// Renders the handheld-transfer program's main window (not connected,
// connected with files, connected without a data folder), its administrator
// window, settings dialog and import dialog in German and English to PNG
// files, for a person to look at.
// Usage: render_handheld [--check-mnemonics] [output folder]

#include "RenderCheck.h"

#include "programs/handheld/MainUnit.h"

#include "base/KVLocalization.h"

#include <QApplication>
#include <QDir>
#include <QFile>
#include <QLabel>
#include <QPlainTextEdit>
#include <QTemporaryDir>

#include <cstdio>

namespace {

// Set by main before the first render call; both language passes write here, kept apart by suffix.
QString outDir;

QString suffix() { return IsLangEnglish() ? QStringLiteral("_en") : QStringLiteral("_de"); }

void save(QWidget *w, const QString &name) {
    // Dialogs are grabbed without being shown: lay them out as showing would.
    if (!w->isVisible())
        w->adjustSize();
    // Handling events can post new ones, such as layout requests, so several rounds run before the
    // widths are measured.
    for (int i = 0; i < 5; ++i)
        QApplication::processEvents();
    // The name goes in without the language suffix, so a finding looks the same in both passes.
    rendercheck::Check(w, name);
    if (rendercheck::CheckOnly())
        return;
    const QString path = outDir + "/" + name + suffix() + ".png";
    if (!w->grab().save(path))
        std::fprintf(stderr, "cannot write %s\n", qPrintable(path));
    else
        std::printf("%s\n", qPrintable(path));
}

// Creates the missing folders and a file of one byte, so that it is not empty. An existing file is
// overwritten.
void touch(const QString &aPath) {
    QDir().mkpath(QFileInfo(aPath).path());
    QFile f(aPath);
    if (f.open(QIODevice::WriteOnly))
        f.write("x");
}

// Plays two devices as plain folders, one with a data folder and one without, and takes the main
// window through connecting to each.
void render(const QString &aRoot) {
    const QString withData = aRoot + "/devices/Nautiz X6";
    const QString data = withData + "/Internal storage/Android/data/de.kelvara.limnoro/files/limn/data/";
    for (const char *n : {"AL123401.DEV", "DL123401.KDL", "LL123401.LOG"})
        touch(data + n);
    const QString noData = aRoot + "/devices/Pixel 7";
    QDir().mkpath(noData + "/Internal storage/DCIM");

    Android::TMainForm w;
    w.Env.sPathTemp = aRoot + "/temp/";
    // Messages are dropped here, so none of them opens a box that waits for a click.
    w.OnMessage = [](const QString &, TMsgDlgType) {};
    QString device = withData;
    // Captures the variable by reference: assigning another folder to it below changes what the
    // next ConnectExecute finds.
    w.DeviceManager.OnListDeviceFolders = [&device] { return QStringList{device}; };
    w.FormShow({"PRJROOT=" + aRoot + "/project", "ADMIN=TRUE"});
    w.show();
    save(&w, "handheld_main");
    w.ConnectExecute();
    save(&w, "handheld_main_connected");
    save(w.AdminForm, "handheld_admin");
    // The first device is disconnected before the folder is swapped, so each connection starts
    // from the unconnected state.
    w.DisconnectExecute();
    device = noData;
    w.ConnectExecute();
    save(&w, "handheld_main_nodatafolder");
    w.DisconnectExecute();
    w.AdminForm->close();

    // The dialogs are never opened; they are filled directly, and save lays them out.
    w.OptionsEnvDlg->SetData(w.OptEnv);
    save(w.OptionsEnvDlg, "handheld_options");
    w.InsertDlg->Translate();
    save(w.InsertDlg, "handheld_import");
    w.InsertDlg->LabelRecName->setText("Pumpversuch");
    w.InsertDlg->LabelProject->setText("Wasserwerk Nord");
    w.InsertDlg->LabelName->setText("GWM 12");
    // Nothing is created at this path; it only puts the dialog into its running state.
    w.InsertDlg->SetActiveFile(aRoot + "/temp/Android/read-x/AL123401.DEV");
    save(w.InsertDlg, "handheld_import_running");
}

} // namespace

int main(int argc, char **argv) {
    if (!qEnvironmentVariableIsSet("QT_QPA_PLATFORM"))
        qputenv("QT_QPA_PLATFORM", "offscreen");
    rendercheck::TakeCheckFlag(argc, argv);
    QApplication app(argc, argv);
    QTemporaryDir home;
    // Keeps the user's own settings out of the pictures. It is set before a main window exists,
    // and the folder lasts for both passes.
    qputenv("XDG_CONFIG_HOME", home.path().toLocal8Bit());
    outDir = argc > 1 ? QString::fromLocal8Bit(argv[1]) : QDir::currentPath() + "/render_handheld_out";
    QDir().mkpath(outDir);
    for (int lang : {kLangGerman, kLangEnglish}) {
        CachedLanguage = lang;
        InstallQtTranslator();
        // Each language starts with a new root, so nothing the first pass left behind appears in
        // the second.
        QTemporaryDir root;
        render(root.path());
    }
    return rendercheck::Finish();
}
