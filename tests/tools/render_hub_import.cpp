// Renders the hub's import form (fresh, and after an archive import with
// its activity lines) and export form in German and English to PNG files,
// for a person to look at.
// Usage: render_hub_import [--check-mnemonics] [output folder]

#include "programs/hub/ExportForm.h"
#include "programs/hub/ImportForm.h"
#include "tests/tools/RenderCheck.h"

#include "base/KVLocalization.h"
#include "platform/KVZip.h"

#include <QApplication>
#include <QDir>
#include <QFile>
#include <QPlainTextEdit>
#include <QProgressBar>
#include <QPushButton>
#include <QRadioButton>
#include <QTemporaryDir>

#include <cstdio>

namespace {

void Settle() {
    for (int i = 0; i < 5; ++i)
        QApplication::processEvents();
}

void Save(QWidget *w, const QString &path) {
    Settle();
    rendercheck::Check(w, path);
    if (rendercheck::CheckOnly())
        return;
    w->grab().save(path);
    std::printf("%s\n", qPrintable(path));
}

} // namespace

int main(int argc, char **argv) {
    rendercheck::TakeCheckFlag(argc, argv);
    QApplication app(argc, argv);
    const QString out = argc > 1 ? QString::fromLocal8Bit(argv[1]) : QDir::currentPath();
    QDir().mkpath(out);
    QTemporaryDir work;
    const QString root = work.path() + QStringLiteral("/");
    TKVEnv env;
    env.sPathImport = root + QStringLiteral("Import/");
    env.sPathExport = root + QStringLiteral("Export/");
    env.sPathTemp = root + QStringLiteral("Temp/");
    env.ActiveProject.sPath = root + QStringLiteral("Data/");
    QDir().mkpath(env.ActiveProject.sPath);
    // An archive with one device file that cannot be read, a foreign entry
    // and a nested one, so the activity shows every kind of line.
    const QString zip = env.sPathImport + QStringLiteral("export.zip");
    QDir().mkpath(env.sPathImport);
    {
        kvplatform::TKVZipWriter z(zip);
        z.AddData(QStringLiteral("AL999901.DEV"), QByteArray(200, '\x01'));
        z.AddData(QStringLiteral("readme.txt"), QByteArray("x"));
        z.AddData(QStringLiteral("L/L1234/AL123401.DEV"), QByteArray("x"));
        z.Close();
    }
    for (int lang : {kLangGerman, kLangEnglish}) {
        CachedLanguage = lang;
        const QString suffix = lang == kLangGerman ? QStringLiteral("_de") : QStringLiteral("_en");
        {
            ManagerNG::TImportForm f(env);
            f.OnMessage = [](const QString &, TMsgDlgType) {};
            f.show();
            Save(&f, out + QStringLiteral("/hub_import") + suffix + QStringLiteral(".png"));
            f.RadioZIP->setChecked(true);
            f.SourceArchive = zip;
            f.MemoFileSRC->setPlainText(zip);
            f.BtnImport->click();
            while (f.IsRunning())
                QApplication::processEvents(QEventLoop::WaitForMoreEvents, 50);
            Save(&f, out + QStringLiteral("/hub_import_done") + suffix + QStringLiteral(".png"));
        }
        {
            ManagerNG::TExportForm f(env);
            ManagerNG::TRecordingItem it;
            it.FileName = QStringLiteral("AL123401.DEV");
            f.SetData({it, it});
            f.show();
            Save(&f, out + QStringLiteral("/hub_export") + suffix + QStringLiteral(".png"));
            f.RadioExportToZIP->setChecked(true);
            f.ProgressBar->setValue(60);
            Save(&f, out + QStringLiteral("/hub_export_zip") + suffix + QStringLiteral(".png"));
        }
    }
    return rendercheck::Finish();
}
