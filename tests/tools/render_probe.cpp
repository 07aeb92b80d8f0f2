// Renders the probe program's dialogs to PNG files:
//   render_probe <folder> [en|de]

#include "base/KVLocalization.h"
#include "base/KVOptionsComDlg.h"
#include "device/KVTarget.h"
#include "programs/probe/ReadDlg.h"

#include <QApplication>
#include <QComboBox>
#include <QRadioButton>
#include <QDir>
#include <QLabel>
#include <QProgressBar>
#include <QWidget>

namespace {

void Save(QWidget &w, const QString &file)
{
    w.adjustSize();
    w.show();
    QApplication::processEvents();
    w.grab().save(file);
    w.hide();
}

} // namespace

int main(int argc, char **argv)
{
    if (!qEnvironmentVariableIsSet("QT_QPA_PLATFORM"))
        qputenv("QT_QPA_PLATFORM", "offscreen");
    QApplication app(argc, argv);
    const QString folder = argc > 1 ? QString::fromLocal8Bit(argv[1]) : QStringLiteral(".");
    CachedLanguage = (argc > 2 && QByteArray(argv[2]) == "de") ? kLangGerman : kLangEnglish;
    const QString lang = CachedLanguage == kLangGerman ? QStringLiteral("de") : QStringLiteral("en");
    QDir().mkpath(folder);

    TOptionsComDlgForm port;
    port.RefreshDevices();
    port.ComboBoxDevice->setEditText(QStringLiteral("/dev/pts/13"));
    Save(port, folder + QStringLiteral("/probe_port_") + lang + QStringLiteral(".png"));

    Probe::TReadOptionsDlgForm options;
    options.First = 990000000;
    options.Last = 990086340;
    options.MainReady = false;
    options.LabelFirst->setText(QStringLiteral("16.05.2026, 08:00:00"));
    options.LabelLast->setText(QStringLiteral("17.05.2026, 07:59:00"));
    options.LabelAccess->setStyleSheet(QStringLiteral("color: red;"));
    options.LabelAccess->setText(LangText("noch keine Daten gelesen", "no data read yet"));
    options.RadioNew->setChecked(true);
    Save(options, folder + QStringLiteral("/probe_readoptions_") + lang + QStringLiteral(".png"));

    TKVTarget target;
    Probe::TReadDlgForm read(target, nullptr);
    read.LabelFirst->hide();
    read.LabelFrom->setText(QStringLiteral("16.05.2026, 08:00:00"));
    read.LabelTo->setText(LangText("letzter Datensatz", "last record"));
    read.LabelCount->setText(QStringLiteral("712"));
    read.LabelActTime->setText(QStringLiteral("16.05.2026, 19:51:00"));
    read.LabelBaud->setText(QStringLiteral("9600 Bd"));
    read.Bar->setValue(49);
    Save(read, folder + QStringLiteral("/probe_read_") + lang + QStringLiteral(".png"));
    return 0;
}
