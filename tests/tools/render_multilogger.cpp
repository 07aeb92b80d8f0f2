// Renders the multi-data-logger program's windows (main window before a
// connection, settings, target address, read options, admin window, and,
// connected to the simulated logger, the graph page with its element
// dialogs) in German and English to PNG files, for a person to look at.
// Usage: render_multilogger [output folder] (default: render_multilogger_out).

#include "base/KVLocalization.h"
#include "programs/multilogger/AdminForm.h"
#include "programs/multilogger/GraphPage.h"
#include "programs/multilogger/MainUnit.h"
#include "programs/multilogger/OptionsEnv.h"
#include "programs/multilogger/OptionsEnvDlg.h"
#include "programs/multilogger/OptionsInputDlg.h"
#include "programs/multilogger/OptionsTabDlg.h"
#include "programs/multilogger/OptionsTargetDlg.h"
#include "programs/multilogger/OptionsValDlg.h"
#include "programs/multilogger/ReadOptionsDlg.h"
#include "programs/multilogger/StatusPages.h"
#include "tests/sim/MdlSimServer.h"
#include "programs/multilogger/ControlHPCDlg.h"
#include "programs/multilogger/RecordHPCDlg.h"
#include "tests/tools/RenderCheck.h"
#include "views/KVGraphEditDlgMDL.h"
#include "views/KVSelectGraphDlgMDL.h"

#include <QApplication>
#include <QDeadlineTimer>
#include <QDir>
#include <QListWidget>
#include <QFile>
#include <QPlainTextEdit>
#include <QRadioButton>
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

template <class D> void saveModal(D &d, const QString &name, std::function<void()> before = {})
{
    QTimer::singleShot(200, &d, [&d, name, before] {
        if (before)
            before();
        save(&d, name);
        d.reject();
    });
    d.ShowModal();
}

void renderWindows(const QString &home)
{
    MultiV2::TMainForm main({QStringLiteral("IP=192.168.10.20"), QStringLiteral("PORT=4040"),
                             QStringLiteral("PRJROOT=") + home + QStringLiteral("/project/")});
    main.show();
    save(&main, QStringLiteral("multilogger_main"));

    MultiV2::TOptionsEnv opt;
    MultiV2::TOptionsEnvDlgForm env;
    env.SetData(opt);
    saveModal(env, QStringLiteral("multilogger_settings_options"));
    saveModal(env, QStringLiteral("multilogger_settings_conversion"), [&env] { env.Pages->setCurrentIndex(1); });

    MultiV2::TOptionsTargetDlgForm target;
    opt.sTargetIP = QStringLiteral("192.168.10.20");
    opt.iTargetID = 1234;
    opt.iTargetType = 58;
    target.SetData(opt);
    saveModal(target, QStringLiteral("multilogger_target"));

    MultiV2::TReadOptionsDlgForm read;
    read.LoggerFirst = 1009843200; // 2027-01-01
    read.LoggerLast = 1009843200 + 25 * 86400;
    read.LoggerUTC = true;
    saveModal(read, QStringLiteral("multilogger_read_options"));
    read.MainReady = true;
    read.MainLast = 1009843200 + 20 * 86400;
    saveModal(read, QStringLiteral("multilogger_read_options_period"), [&read] { read.RadioPeriod->setChecked(true); });

    MultiV2::TOptionsTabDlgForm tab;
    saveModal(tab, QStringLiteral("multilogger_table_options"));
    MultiV2::TOptionsValDlgForm val;
    saveModal(val, QStringLiteral("multilogger_value_defaults"));

    MultiV2::TOptionsAIDlgForm ai;
    ai.InfoStr = MultiV2::AIOptionsCaption(0);
    ai.Alias = QStringLiteral("Brunnen 7");
    ai.AliasUnit = QStringLiteral("m");
    ai.Max = 10;
    ai.Comma = 2;
    ai.CanDoMedian = true;
    ai.Median = 5;
    saveModal(ai, QStringLiteral("multilogger_ai_options"));
    MultiV2::TOptionsDIDlgForm di;
    di.InfoStr = MultiV2::DIOptionsCaption(1);
    di.Alias = QStringLiteral("Pumpe");
    di.AliasOFF = QStringLiteral("AUS");
    di.AliasON = QStringLiteral("EIN");
    saveModal(di, QStringLiteral("multilogger_di_options"));
    // Recording commands: a logger with two analog inputs, a switch input
    // and two probe-bus slots, the second without sensors.
    TKVTarget_MDLV2 mdl;
    mdl.InitMDL();
    mdl.MAIN.iNumOfAI = 2;
    mdl.MAIN.iNumOfDI = 1;
    mdl.MAIN.iNumOfPB = 2;
    mdl.PB[0].iTypeID = 18;
    mdl.PB[0].NumOfSen = 3;
    mdl.AI[0].READ.sAlias = QStringLiteral("Druck");
    mdl.TIME.Actual = 1009843200 + 3 * 86400 + 5000;
    MultiV2::TRecordHPCDlgForm rec(mdl);
    saveModal(rec, QStringLiteral("multilogger_record_new"));
    MultiV2::TRecordHPCDlgForm rec2(mdl);
    saveModal(rec2, QStringLiteral("multilogger_record_new_table"), [&rec2] {
        rec2.Ctrl->RadioTable->setChecked(true);
        rec2.Ctrl->RadioStartAt->setChecked(true);
        rec2.Ctrl->RadioStopAt->setChecked(true);
    });
    MultiV2::TRecordChoice ch;
    ch.Ctrl.Delta = 90;
    ch.Ctrl.DeltaUnit = 1;
    ch.MaskAI = 1;
    ch.MaskPB = 1;
    ch.Field = QStringLiteral("WASSERWERK NORD");
    ch.Point = QStringLiteral("BRUNNEN 3");
    ch.RecName = QStringLiteral("PUMPVERSUCH");
    MultiV2::WriteRecordChoice(mdl, ch);
    MultiV2::TRecordHPCConfirmDlgForm confirm(mdl);
    saveModal(confirm, QStringLiteral("multilogger_record_confirm"));
    MultiV2::TControlHPCDlgForm ctrl(mdl);
    saveModal(ctrl, QStringLiteral("multilogger_control_new"));
    MultiV2::TStartDlgForm start(mdl.TIME.Actual);
    saveModal(start, QStringLiteral("multilogger_resume"), [&start] { start.RadioAt->setChecked(true); });

    MultiV2::TAdminForm admin;
    const QString trc = home + QStringLiteral("/admin.trc");
    QFile f(trc);
    if (f.open(QIODevice::WriteOnly))
        f.write("26.12.26 21:00:01 LimnoroNG.MultiV2 [6] [KVStatus]-----------------\r\n"
                "26.12.26 21:00:01 LimnoroNG.MultiV2 [8] SND: 02 3A 00 00 10 00 00 4C 03 \r\n"
                "26.12.26 21:00:01 LimnoroNG.MultiV2 [8] REC: 06 \r\n");
    f.close();
    admin.mTraceFilename = trc;
    admin.resize(500, 360);
    admin.show();
    admin.AdminBarWriteAction(QStringLiteral("KVStatus"));
    admin.AdminBarWriteCmd(0x10);
    admin.AdminBarWriteTimeout(4000);
    admin.AdminBarWriteError(0);
    save(&admin, QStringLiteral("multilogger_admin"));
}

bool waitFor(const std::function<bool()> &aDone, int aMs)
{
    QDeadlineTimer t(aMs);
    while (!aDone() && !t.hasExpired())
        QApplication::processEvents(QEventLoop::AllEvents, 20);
    return aDone();
}

// Connected to the simulated logger after its automatic read: the graph
// page and the element dialogs over the logger's channels.
void renderGraph(const QString &home)
{
    limnoro::sim::MdlSimServer server;
    limnoro::sim::MakeDemoLogger(server.sim, limnoro::sim::MdlFirmware::V3, 2, 2, 2, 600);
    server.sim.cfg.recStatus = 5;
    server.sim.cfg.typeId = 58;
    server.sim.cfg.flags = 1;
    if (!server.Listen()) {
        std::fprintf(stderr, "simulator: %s\n", qPrintable(server.Error()));
        return;
    }
    const QString prj = home + QStringLiteral("/graph") + suffix() + QStringLiteral("/");
    QDir().mkpath(prj);
    MultiV2::TMainForm main({QStringLiteral("IP=127.0.0.1"), QStringLiteral("PORT=%1").arg(server.Port()),
                             QStringLiteral("PRJROOT=") + prj});
    main.OnMessage = [](const QString &, TMsgDlgType, TMsgDlgButtons) { return int(mbYes); };
    main.resize(1200, 760);
    main.show();
    main.ActConnect->trigger();
    if (!waitFor([&] { return main.IsConnected && main.ReadCount >= 1 && !main.IsNewCmdPending; }, 60000)) {
        std::fprintf(stderr, "no read from the simulator\n");
        return;
    }
    main.Pages->setCurrentWidget(main.GraphPage);
    main.GraphScanExecute();
    waitFor([] { return false; }, 600);
    save(&main, QStringLiteral("multilogger_graph"));

    MDL::TSelectGraphDlgForm sel(&main);
    sel.Target = &main.MDL;
    saveModal(sel, QStringLiteral("multilogger_graph_new_group"));
    saveModal(sel, QStringLiteral("multilogger_graph_new_probe"), [&sel] {
        sel.RadioPB->setChecked(true);
        sel.Next();
    });
    saveModal(sel, QStringLiteral("multilogger_graph_new_options"), [&sel] {
        sel.RadioPB->setChecked(true);
        sel.Next();
        sel.Next();
    });
    MDL::TGraphEditDlgForm edit(&main);
    edit.Target = &main.MDL;
    if (TKVGraphElemMDL *e = main.GraphPage->Element(0))
        edit.Data = *e;
    saveModal(edit, QStringLiteral("multilogger_graph_edit"));
    main.ConnectOFF(false);
}

// The overview page with the help lines on, its analog-input column and
// channel headers filled, while a recording runs (clock and countdown).
void renderOverview(const QString &home)
{
    limnoro::sim::MdlSimServer server;
    limnoro::sim::MakeDemoLogger(server.sim, limnoro::sim::MdlFirmware::V3, 4, 2, 3, 30);
    server.sim.cfg.recStatus = 5;
    server.sim.cfg.typeId = 58;
    if (!server.Listen()) {
        std::fprintf(stderr, "simulator: %s\n", qPrintable(server.Error()));
        return;
    }
    const QString prj = home + QStringLiteral("/overview") + suffix() + QStringLiteral("/");
    QDir().mkpath(prj);
    MultiV2::TMainForm main({QStringLiteral("IP=127.0.0.1"), QStringLiteral("PORT=%1").arg(server.Port()),
                             QStringLiteral("PRJROOT=") + prj});
    main.OnMessage = [](const QString &, TMsgDlgType, TMsgDlgButtons) { return int(mbYes); };
    main.show();
    main.ActConnect->trigger();
    if (!waitFor([&] { return main.IsConnected && main.StatusCount >= 1 && !main.IsNewCmdPending; }, 60000)) {
        std::fprintf(stderr, "no status from the simulator\n");
        return;
    }
    main.Acts.ShowInfos->trigger();
    main.CountdownValue = 42;
    main.TimCountdownTimer();
    waitFor([] { return false; }, 300);
    save(&main, QStringLiteral("multilogger_overview"));
    main.Pages->setCurrentWidget(main.LoggerPage);
    waitFor([] { return false; }, 300);
    save(&main, QStringLiteral("multilogger_logger_page"));
    main.Acts.ShowInfos->trigger();
    main.ConnectOFF(false);
}

} // namespace

int main(int argc, char **argv)
{
    if (!qEnvironmentVariableIsSet("QT_QPA_PLATFORM"))
        qputenv("QT_QPA_PLATFORM", "offscreen");
    rendercheck::TakeCheckFlag(argc, argv);
    // Settings and files of a throw-away home, so that nothing of the user's
    // is read or written.
    QTemporaryDir home;
    qputenv("XDG_CONFIG_HOME", (home.path() + "/config").toLocal8Bit());
    qputenv("HOME", home.path().toLocal8Bit());
    QApplication app(argc, argv);
    outDir = argc > 1 ? QString::fromLocal8Bit(argv[1]) : QDir::currentPath() + "/render_multilogger_out";
    QDir().mkpath(outDir);
    for (int lang : {kLangGerman, kLangEnglish}) {
        CachedLanguage = lang;
        InstallQtTranslator();
        renderWindows(home.path());
        renderGraph(home.path());
        renderOverview(home.path());
    }
    return rendercheck::Finish();
}
