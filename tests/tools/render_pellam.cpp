// Renders the Pellam program's dialogs (read options, read, value display
// and table options) in German and English to PNG files, for a person to
// look at. Usage: render_pellam [output folder] (default: render_pellam_out).

#include "base/KVLocalization.h"
#include "base/KVTrace.h"
#include "device/KVTarget.h"
#include "programs/pellam/OptionsTabDlg.h"
#include "programs/pellam/OptionsValDlg.h"
#include "views/KVReadDlg.h"
#include "tests/tools/RenderCheck.h"

#include <QApplication>
#include <QDir>
#include <QLabel>
#include <QProgressBar>
#include <QTemporaryDir>
#include <QTimer>

#include <cstdio>

namespace {

QString outDir;

QString suffix() { return IsLangEnglish() ? QStringLiteral("_en") : QStringLiteral("_de"); }

void save(QWidget *w, const QString &name)
{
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

// Shows a modal dialog through its own opening, saves it, closes it.
template <class D> void saveModal(D &d, const QString &name)
{
    QTimer::singleShot(200, &d, [&d, name] {
        save(&d, name);
        d.reject();
    });
    d.Execute();
}

void renderDialogs()
{
    const uint32_t first = 1009843200; // 2026-12-01
    TReadOptionsDlgForm options(nullptr, TReadDlgWording::Pellam());
    options.First = first;
    options.Last = first + 25 * 86400;
    options.MainReady = false;
    saveModal(options, QStringLiteral("pellam_read_options"));

    TKVTarget target;
    TKVTrace trace;
    TReadDlgForm read(target, &trace, nullptr, TReadDlgWording::Pellam());
    read.LabelFrom->setText(QStringLiteral("01.12.2026, 00:00:00"));
    read.LabelTo->setText(LangText("letzter Datensatz", "last record"));
    read.LabelCount->setText(QStringLiteral("12480"));
    read.LabelActTime->setText(QStringLiteral("09.12.2026, 16:00:00"));
    read.LabelBaud->setText(QStringLiteral("38400 Bd"));
    read.LabelFirst->hide();
    read.Bar->setValue(34);
    read.show();
    save(&read, QStringLiteral("pellam_read"));
    read.hide();

    Pellam::TOptionsValDlgForm val;
    saveModal(val, QStringLiteral("pellam_value_options"));
    Pellam::TOptionsTabDlgForm tab;
    saveModal(tab, QStringLiteral("pellam_table_options"));
}

} // namespace

int main(int argc, char **argv)
{
    if (!qEnvironmentVariableIsSet("QT_QPA_PLATFORM"))
        qputenv("QT_QPA_PLATFORM", "offscreen");
    rendercheck::TakeCheckFlag(argc, argv);
    QApplication app(argc, argv);
    // Settings of a throw-away home, so that nothing of the user's is read or written.
    QTemporaryDir home;
    qputenv("XDG_CONFIG_HOME", home.path().toLocal8Bit());
    outDir = argc > 1 ? QString::fromLocal8Bit(argv[1]) : QDir::currentPath() + "/render_pellam_out";
    QDir().mkpath(outDir);
    for (int lang : {kLangGerman, kLangEnglish}) {
        CachedLanguage = lang;
        InstallQtTranslator();
        renderDialogs();
    }
    return rendercheck::Finish();
}
