// Renders the probe program's sensor, alarm, measurement-point, options,
// log-entry and clock dialogs, every wizard page, and the shared height,
// density and log-entry dialogs in German and English to PNG files.
// Usage: render_probe_settings [output folder] (default: render_probe_settings_out).

#include "base/EditDensDlg.h"
#include "base/EditGOKDlg.h"
#include "base/EditROKDlg.h"
#include "base/KVEditComp.h"
#include "base/KVLocalization.h"
#include "base/TxtInputDlg.h"
#include "device/KVTarget.h"
#include "programs/probe/AdjustRtcDlg.h"
#include "programs/probe/AlarmPortOptionsDlg.h"
#include "programs/probe/EditAngleDlg.h"
#include "programs/probe/EditMPDataDlg.h"
#include "programs/probe/ModeSenSelectDlg.h"
#include "programs/probe/OptionsEnv.h"
#include "programs/probe/OptionsEnvDlg.h"
#include "programs/probe/OptionsSenAIDlg.h"
#include "programs/probe/OptionsSenDlg.h"
#include "programs/probe/OptionsSenSelectDlg.h"
#include "programs/probe/SetSensorThrDlg.h"
#include "tests/tools/RenderCheck.h"

#include <QApplication>
#include <QCheckBox>
#include <QDir>
#include <QLineEdit>
#include <QPlainTextEdit>
#include <QRadioButton>
#include <QSpinBox>
#include <QTabWidget>
#include <QTemporaryDir>

#include <cstdio>

namespace {

// Set once in main before the first save; every picture path starts with it.
QString outDir;

// Worked out anew at each save, so the same picture name gives a German and an English file as the
// language changes.
QString suffix() { return IsLangEnglish() ? QStringLiteral("_en") : QStringLiteral("_de"); }

// Takes the bare picture name and adds folder, language and ending itself: "edit_rok" becomes
// edit_rok_de.png or edit_rok_en.png. The window is hidden at the end, and a later save of the
// same dialog shows it again, sized for its current page.
void save(QWidget *w, const QString &name) {
    w->adjustSize();
    w->show();
    QApplication::processEvents();
    rendercheck::Check(w, name);
    if (!rendercheck::CheckOnly()) {
        const QString path = outDir + "/" + name + suffix() + ".png";
        // A picture that cannot be written is reported on stderr and the run continues with the
        // next one.
        if (!w->grab().save(path))
            std::fprintf(stderr, "cannot write %s\n", qPrintable(path));
        else
            std::printf("%s\n", qPrintable(path));
    }
    w->hide();
}

TSensor &AddSensor(TKVTarget &t, uint8_t aSensorID, uint8_t aUnit) {
    // The old count is the index of the new sensor: with two sensors present, i is 2 and the count
    // becomes 3. The array is not enlarged here, so it must already have room at that index.
    const int i = t.iNumOfSen++;
    t.SEN[size_t(i)] = std::make_unique<TSensor>();
    // The sensor lives on the heap and the target owns it. The returned reference therefore stays
    // valid while more sensors are added, as long as the target exists and the slot is not
    // replaced.
    TSensor &s = *t.SEN[size_t(i)];
    s.iSensorID = aSensorID;
    s.READ.OUTPUT.iUnitID = aUnit;
    s.READ.ALARM.iUnitID = aUnit;
    return s;
}

void renderDialogs() {
    // Target and dialogs are local, so each language starts from the same fresh data and nothing
    // entered in the first pass shows up in the second.
    TKVTarget t;
    TSensor &level = AddSensor(t, 16, 36);
    level.READ.CALC.iUnitID[0] = 33; // a datum is defined
    AddSensor(t, 48, 51);
    TSensor &ai = AddSensor(t, 225, 4);
    // The ends of the range belong to the ends of the alias scale: 4000 goes with 0 and 20000 with
    // 10.
    ai.iRangeMin = 4000;
    ai.iRangeMax = 20000;
    ai.READ.ALIAS.dAliasMin = 0;
    ai.READ.ALIAS.dAliasMax = 10;
    t.STATUS.iRecStatus = 5;
    // The integers hold the same values as the dialogs below get as decimals: 34.567 * 10000 =
    // 345670 here, and 999.8 * 1000 = 999800 for the density.
    t.READ.INFO.iROK = 345670;
    t.READ.INFO.iROKUnit = 32;
    t.READ.INFO.iMediaDensity = 999800;
    t.READ.INFO.sMPName = QStringLiteral("BRUNNEN 7");

    TEditROKDlgForm rok;
    rok.SetValue(34.567);
    save(&rok, "edit_rok");
    TEditGOKDlgForm gok;
    gok.SetValue(33.9);
    save(&gok, "edit_gok");
    TEditDensDlgForm dens;
    dens.SetValue(999.8);
    save(&dens, "edit_dens");
    Probe::TEditAngleDlgForm angle;
    angle.SetValue(0);
    save(&angle, "edit_angle");
    // LangText picks the language when the dialog is constructed, so the language must be set
    // before renderDialogs is called.
    TTxtInputDlgForm txt(LangText("Bitte geben Sie den Text ein, der in der Sonde gespeichert werden soll (max 24 "
                                  "Zeichen).",
                                  "Please enter the text to be saved in the probe (max. 24 characters)."));
    txt.EditTxt->setText(QStringLiteral("Pumpe aus 08:15"));
    save(&txt, "txt_input");

    Probe::TSetSensorThrDlgForm thr;
    // Target and sensor index must be in place before Prepare. From there Next turns the wizard's
    // pages, and each page gets its entries before it is saved and left.
    thr.pTarget = &t;
    thr.iSenIndex = 0;
    thr.Prepare();
    save(&thr, "alarm_wizard_0");
    thr.Next();
    thr.CheckBoxHigh->setChecked(true);
    thr.EditHigh->setText(QStringLiteral("2.5"));
    thr.CheckBoxLow->setChecked(true);
    thr.EditLow->setText(QStringLiteral("0.75"));
    save(&thr, "alarm_wizard_1");
    thr.Next();
    thr.RadioRepTime->setChecked(true);
    thr.EditTimeDelta->setText(QStringLiteral("2"));
    save(&thr, "alarm_wizard_2");
    thr.Next();
    save(&thr, "alarm_wizard_3");
    thr.iSenIndex = 1;
    // The sensor pointer from the first pass is cleared along with the change of index, so Prepare
    // does not start with the level sensor when the temperature sensor is wanted.
    thr.pSensor = nullptr;
    thr.Prepare();
    save(&thr, "alarm_wizard_temperature");

    Probe::TAlarmPortOptionsDlgForm port;
    port.Prepare();
    save(&port, "alarm_port");

    Probe::TEditMPDataDlgForm mp;
    mp.pTarget = &t;
    mp.Prepare();
    for (int p = 0; p < 3; ++p) {
        // Saved before Next, so the picture number matches the page: 0 is the page that Prepare
        // leaves open.
        save(&mp, QStringLiteral("mpdata_%1").arg(p));
        mp.Next();
    }

    Probe::TModeSenSelectDlgForm mode;
    mode.pTarget = &t;
    mode.Prepare();
    save(&mode, "mode_sen_select");

    Probe::TOptionsSenDlgForm sen;
    // The same ids as the second sensor added above, typed in by hand because this dialog is not
    // given a sensor here.
    sen.fSensorID = 48;
    sen.fUnitID = 51;
    sen.bSaveAvailable = true;
    sen.EditAlias->setText(QStringLiteral("Wasser"));
    sen.Prepare();
    save(&sen, "options_sen");
    Probe::TOptionsSenAIDlgForm aiDlg;
    aiDlg.pSensor = &ai;
    aiDlg.bSaveAvailable = true;
    aiDlg.Prepare();
    save(&aiDlg, "options_sen_ai");
    // Gets pointers to the two dialogs above. It is declared after them and so destroyed before
    // them, which keeps the pointers valid for its whole life.
    Probe::TOptionsSenSelectDlgForm select(&sen, &aiDlg);
    select.pTarget = &t;
    select.Prepare();
    save(&select, "options_sen_select");

    Probe::TOptionsEnvDlgForm env;
    QTemporaryDir setup;
    // An empty temporary folder, so the picture does not depend on files of the user.
    env.sPathSetup = setup.path();
    env.SetData(Probe::TOptionsEnv());
    save(&env, "options_env_general");
    // The save before has hidden the dialog, so it is shown again before its page is switched.
    env.show();
    env.Pages->setCurrentIndex(1);
    save(&env, "options_env_conversion");

    Probe::TAdjustRtcDlgForm rtc(t, nullptr);
    // The log text is made up and set directly; no probe is connected and no clock is adjusted.
    rtc.MemoLog->setPlainText(LangText("Daten auslesen\n.....\nUhrzeit der Sonde: 12 s nachgehend\nUhr gestellt\n",
                                       "Reading data\n.....\nProbe clock: 12 s slow\nClock set\n"));
    save(&rtc, "adjust_rtc");
}

} // namespace

int main(int argc, char **argv) {
    if (!qEnvironmentVariableIsSet("QT_QPA_PLATFORM"))
        qputenv("QT_QPA_PLATFORM", "offscreen");
    rendercheck::TakeCheckFlag(argc, argv);
    QApplication app(argc, argv);
    QTemporaryDir home;
    qputenv("XDG_CONFIG_HOME", home.path().toLocal8Bit());
    outDir = argc > 1 ? QString::fromLocal8Bit(argv[1]) : QDir::currentPath() + "/render_probe_settings_out";
    QDir().mkpath(outDir);
    for (int lang : {kLangGerman, kLangEnglish}) {
        // The order matters: InstallQtTranslator takes no argument and so depends on the language
        // set here, and the dialogs are built after both.
        CachedLanguage = lang;
        InstallQtTranslator();
        renderDialogs();
    }
    return rendercheck::Finish();
}
