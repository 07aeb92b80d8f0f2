// Renders the recording dialogs of the probe program to PNG files: every
// page of the new-recording wizard and of the control-job wizard, the
// summary before programming, the resume dialog and the measurement-table
// manager:
//   render_probe_cmd [--check-mnemonics] <folder> [en|de]
// The settings and the tables go to a temporary folder.

#include "base/KVLocalization.h"
#include "device/KVCtrl.h"
#include "device/KVTarget.h"
#include "platform/KVRegistry.h"
#include "programs/probe/ControlDlg.h"
#include "programs/probe/RecordDlg.h"
#include "programs/probe/RecordWrnDlg.h"
#include "programs/probe/StartDlg.h"
#include "tests/tools/RenderCheck.h"
#include "views/KVMesTableManagerDlg.h"

#include <QApplication>
#include <QCheckBox>
#include <QComboBox>
#include <QDir>
#include <QPushButton>
#include <QRadioButton>
#include <QStackedWidget>
#include <QTemporaryDir>

namespace {

// The window stays visible after the picture, so a wizard can be turned page by page without being
// shown anew; callers hide it when they are done. In check-only mode the window is still shown and
// checked, but no file is written.
void Save(QWidget &w, const QString &file) {
    w.show();
    QApplication::processEvents();
    rendercheck::Check(&w, file);
    if (!rendercheck::CheckOnly())
        w.grab().save(file);
}

void AddSensor(TKVTarget &t, uint8_t sensorId, uint8_t unit) {
    // The running number is the sensor count before the insertion plus one, so an empty target
    // gives its first sensor the number 1. The cast is needed because the sum is an int.
    t.InsertSenPrb(16, sensorId, unit, 2, uint16_t(t.iNumOfSen + 1), 0, 0, 0, 0, 10000, 0, 100000, false);
}

// The folder must end with a slash, as the file name is simply appended. The items are taken by
// value and moved into the table, so the caller's braces create the list only once.
void Table(const QString &folder, const char *file, const char *name, const char *info,
           std::vector<TKVCtrlTableItem> items) {
    TKVCtrlTable t;
    t.sName = QString::fromLatin1(name);
    t.sNameLong = QString::fromLatin1(info);
    t.Items = std::move(items);
    t.WriteToJSONFile(folder + QString::fromLatin1(file));
}

} // namespace

int main(int argc, char **argv) {
    if (!qEnvironmentVariableIsSet("QT_QPA_PLATFORM"))
        qputenv("QT_QPA_PLATFORM", "offscreen");
    // Has to run before the arguments are read by position, so that the folder is at argv[1] and
    // the language at argv[2] with or without the flag.
    rendercheck::TakeCheckFlag(argc, argv);
    QTemporaryDir root;
    // The settings variables are redirected before anything opens the registry, which keeps the
    // user's own settings untouched by the language written below.
    qputenv("XDG_CONFIG_HOME", (root.path() + QStringLiteral("/config")).toLocal8Bit());
    qputenv("XDG_DATA_HOME", (root.path() + QStringLiteral("/data")).toLocal8Bit());
    qputenv("HOME", root.path().toLocal8Bit());
    QApplication app(argc, argv);
    const QString folder = argc > 1 ? QString::fromLocal8Bit(argv[1]) : QStringLiteral(".");
    CachedLanguage = (argc > 2 && QByteArray(argv[2]) == "de") ? kLangGerman : kLangEnglish;
    {
        kvplatform::TKVRegistry reg(kvplatform::HKEY_CURRENT_USER, kvplatform::KEY_ALL_ACCESS);
        if (reg.OpenKey(QString::fromLatin1(kLanguageKey), true))
            reg.WriteInteger(QString::fromLatin1(kLanguageValue), CachedLanguage);
    }
    const QString lang = CachedLanguage == kLangGerman ? QStringLiteral("de") : QStringLiteral("en");
    QDir().mkpath(folder);
    const QString setup = root.path() + QStringLiteral("/setup/");
    QDir().mkpath(setup);
    // Both tables must exist before the wizards and the table manager are pointed at this folder.
    Table(setup, "tide.kvxtab.json", "TIDE", "Tidal cycle, dense at high water", {{12, 300}, {4, 3600}, {24, 60}});
    Table(setup, "pump.kvxtab.json", "PUMPTEST", "Pumping test, logarithmic", {{60, 1}, {60, 10}, {100, 60}});

    TKVTarget target;
    target.MAIN.iTypeID = 3;
    target.MAIN.iHW_OPT_1 = 0x21;
    AddSensor(target, 16, 36);
    AddSensor(target, 48, 51);
    AddSensor(target, 64, 67);
    // A fixed device time, so the target carries the same time in each run.
    target.Time.iActual = 990000000;

    Probe::TRecordDlgForm wizard;
    // Target and folder must be set before Prepare, which takes no arguments and depends on what
    // the dialog already holds.
    wizard.Target = &target;
    wizard.SetupPath = setup;
    wizard.Prepare();
    // The state straight after Prepare, before the delay handler has run. It gets number 11
    // because the page loop below uses 00 to 10.
    Save(wizard, folder + QStringLiteral("/probe_recwizard_11_") + lang + QStringLiteral(".png"));
    // The timer's handler is called by hand, so the wizard moves on without waiting for the timer.
    wizard.TimDelayTimer();
    wizard.EditProject->setEditText(QStringLiteral("WASSERWERK NORD"));
    wizard.EditName->setEditText(QStringLiteral("BRUNNEN 7"));
    wizard.EditRecName->setEditText(QStringLiteral("PUMPVERSUCH"));
    wizard.SetROK(12.35);
    wizard.SetGOK(11.8);
    wizard.SetAngle(2.5);
    for (int page = 0; page <= 10; ++page) {
        // Each choice is made just before the page that belongs to it is grabbed, so the pages
        // before it show the wizard without that choice.
        if (page == Probe::kRecPageTable)
            wizard.RadioTable->setChecked(true);
        if (page == Probe::kRecPageDelta)
            wizard.RadioDelta->setChecked(true);
        if (page == Probe::kRecPageTimes)
            wizard.Times.RadioStartAt->setChecked(true);
        wizard.Notebook->setCurrentIndex(page);
        // The notebook is switched directly and not through the Next button, so the state of the
        // Prev button has to be set here; it is off on page 0 only.
        wizard.BtnPrev->setEnabled(page > 0);
        // Two digits with a leading zero, such as 07, keep the files in page order when sorted by
        // name.
        Save(wizard, folder + QStringLiteral("/probe_recwizard_%1_").arg(page, 2, 10, QLatin1Char('0')) + lang +
                         QStringLiteral(".png"));
    }
    // Replaces the choices left over from the page loop, so that the data saved next does not
    // depend on which page came last.
    wizard.RadioDelta->setChecked(true);
    wizard.Times.RadioStartNow->setChecked(true);
    wizard.CheckBoxV7x->setChecked(false);
    // Must come before the summary, which gets no data from the wizard itself but only the target
    // that both share.
    wizard.SaveToKDL();
    wizard.hide();

    Probe::TRecordWrnDlgForm summary;
    summary.Target = &target;
    Save(summary, folder + QStringLiteral("/probe_recsummary_") + lang + QStringLiteral(".png"));
    summary.hide();

    Probe::TStartDlgForm start;
    start.Target = &target;
    Save(start, folder + QStringLiteral("/probe_resume_") + lang + QStringLiteral(".png"));
    // The dialog is still open from the first picture; the second one shows it with the other
    // start choice.
    start.RadioStartAt->setChecked(true);
    Save(start, folder + QStringLiteral("/probe_resume_at_") + lang + QStringLiteral(".png"));
    start.hide();

    Probe::TControlDlgForm control;
    control.Target = &target;
    control.SetupPath = setup;
    control.Prepare();
    for (int page = 0; page <= 4; ++page) {
        if (page == 2)
            control.RadioTable->setChecked(true);
        if (page == 3)
            control.Times.RadioStopAt->setChecked(true);
        // The last page confirms the job, so the entries are saved first and the confirmation is
        // drawn afterwards. The Next and OK buttons are swapped by hand because the page is not
        // reached through Next.
        if (page == 4) {
            control.SaveToKDL();
            control.DrawConfirmData();
            control.BtnNext->hide();
            control.BtnOK->show();
        }
        control.Notebook->setCurrentIndex(page);
        control.BtnPrev->setEnabled(page > 0);
        Save(control, folder + QStringLiteral("/probe_ctrlwizard_%1_").arg(page) + lang + QStringLiteral(".png"));
    }
    control.hide();

    TMesTableManagerDlgForm manager;
    // The manager gets the same folder as the wizards, with the two tables written at the start.
    // It has to be set before Save shows the dialog.
    manager.SetupPath = setup;
    Save(manager, folder + QStringLiteral("/probe_mestables_") + lang + QStringLiteral(".png"));
    manager.hide();
    // The exit code comes from the checks and not from the pictures, so a calling script can react
    // to it.
    return rendercheck::Finish();
}
