// Renders the Pellam program's dialogs (read options, read, value display
// and table options) in German and English to PNG files, for a person to
// look at. Usage: render_pellam [output folder] (default: render_pellam_out).

#include "base/KVLocalization.h"
#include "base/KVTime.h"
#include "base/KVTrace.h"
#include "device/KVTarget.h"
#include "programs/pellam/AlarmPage.h"
#include "programs/pellam/OptionsTabDlg.h"
#include "programs/pellam/OptionsValDlg.h"
#include "programs/pellam/RecordPage.h"
#include "views/KVGroundWater.h"
#include "views/KVThresholdView.h"
#include "views/KVReadDlg.h"
#include "tests/tools/RenderCheck.h"

#include <QApplication>
#include <QDir>
#include <QLabel>
#include <QProgressBar>
#include <QTabWidget>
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

// The recording page and the alarm page of a recording probe whose level
// undershot its lower limit.
void renderPages()
{
    const uint32_t t0 = 1009843200; // 2026-12-01
    TKVTarget t;
    t.MAIN.iTypeID = 9;
    t.MAIN.iHW_OPT_1 = 0x21;
    t.STATUS.iRecStatus = 5;
    t.STATUS.iFlags = 0x01;
    t.InsertSenPrb(9, 32, 32, 2, 1, 0, 0, 0, 0, 65000, 0, 100000, false);
    t.InsertSenPrb(9, 48, 51, 2, 2, 0, 0, 0, 0, 65000, -5, 50, false);
    for (int i = 0; i < 2; ++i) {
        t.SEN[size_t(i)]->READ.OUTPUT.SetDefaults(t.SEN[size_t(i)]->iSensorID);
        t.SEN[size_t(i)]->iValueDig = 30000;
        t.SEN[size_t(i)]->iDigitsMax = 40000;
        t.SEN[size_t(i)]->bIsRec = true;
    }
    t.SEN[0]->READ.OUTPUT.iUnitID = 36;
    t.ConvertSensorPARAMToOUTPUT();
    t.READ.iOptions = 0x01;
    t.READ.iUser = 0x4B4C;
    t.READ.iNumOfRec = 12480;
    t.READ.iFreeOfRec = 512000;
    t.Time.iFirst = t0;
    t.Time.iLast = t0 + 8 * 86400;
    t.Time.iNext = t0 + 8 * 86400 + 60;
    t.Time.iActual = t0 + 8 * 86400 + 30;
    t.READ.iNumOfCtrl = 1;
    t.READ.CTRL[0].iOptions = 1;
    t.READ.CTRL[0].DELTA = 60;
    t.READ.CTRL[0].Start = t0;
    t.READ.CTRL[0].Stop = kCtrlOpenEnd;
    t.READ.sName = QStringLiteral("Pellam run");
    t.READ.INFO.sTSName = QStringLiteral("Pellam field");
    t.READ.INFO.sMPName = QStringLiteral("Gauge 3");
    TSensorAlarmSet &a = t.SEN[0]->READ.ALARM;
    a.bIsLowDefined = a.bIsHighDefined = a.bIsLowEnabled = true;
    a.iLow = 5000;
    a.iHigh = 80000;
    a.Status = 0x10;
    a.StatusTime = t0 + 8 * 86400 - 120;
    a.iRepMode = 1;
    a.iRepTime = 600;

    QWidget record;
    record.resize(1000, 640);
    Pellam::BuildRecordPage(&record);
    const Pellam::TStatusTexts st = Pellam::StatusTexts(t, true);
    Pellam::FillLabels(&record, Pellam::RecordPageTexts(t, false));
    Pellam::FillLabels(&record, Pellam::LocationValueTexts(t));
    Pellam::FillLabels(&record, {{QStringLiteral("LabelRecStatus"), st.Rec.Text},
                                 {QStringLiteral("LabelRecSystime"), DevTimeText(t.Time.iActual, false)}});
    auto *water = record.findChild<TKVGroundWater *>(QStringLiteral("Water"));
    Pellam::FillLabels(&record, {{QStringLiteral("PanelWater"), Pellam::FillGroundWater(*water, t, 0)}});
    record.show();
    save(&record, QStringLiteral("pellam_page_recording"));
    record.hide();

    QWidget alarm;
    alarm.resize(1000, 640);
    Pellam::BuildAlarmPage(&alarm);
    alarm.findChild<QLabel *>(QStringLiteral("PanelAlarmStatus"))->setVisible(Pellam::AnyAlarmActive(t));
    Pellam::FillLabels(&alarm, {{QStringLiteral("LabelAlarmPortOption"), Pellam::AlarmPortOptionText(0, 5000)}});
    auto *sheets = alarm.findChild<QTabWidget *>(QStringLiteral("PagesAlarm"));
    for (int i = 0; i < 2; ++i) {
        QWidget *sheet = sheets->widget(i);
        Pellam::FillAlarmSheet(sheet, Pellam::AlarmSheetTexts(t, i, i + 1));
        Pellam::FillThresholdView(*sheet->findChild<TKVThresholdView *>(QStringLiteral("ThresholdView")), t, i);
    }
    alarm.show();
    save(&alarm, QStringLiteral("pellam_page_alarm"));
    sheets->setCurrentIndex(1);
    save(&alarm, QStringLiteral("pellam_page_alarm_tmp"));
    alarm.hide();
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
        renderPages();
    }
    return rendercheck::Finish();
}
