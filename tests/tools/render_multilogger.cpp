// Renders the multi-data-logger program's windows (main window before a
// connection, settings, target address, read options, admin window, and,
// connected to the simulated logger, the graph page with its element
// dialogs) in German and English to PNG files, for a person to look at.
// Usage: render_multilogger [output folder] (default: render_multilogger_out).

#include "base/EditDensDlg.h"
#include "base/EditGOKDlg.h"
#include "base/EditROKDlg.h"
#include "base/KVLocalization.h"
#include "programs/multilogger/AdminForm.h"
#include "programs/multilogger/ControlHPCDlg.h"
#include "programs/multilogger/EditSenDlg.h"
#include "programs/multilogger/EditTOCDlg.h"
#include "programs/multilogger/GraphPage.h"
#include "programs/multilogger/LocationHPCDlg.h"
#include "programs/multilogger/MainUnit.h"
#include "programs/multilogger/OptionsEnv.h"
#include "programs/multilogger/OptionsEnvDlg.h"
#include "programs/multilogger/OptionsInputDlg.h"
#include "programs/multilogger/OptionsSenDlg.h"
#include "programs/multilogger/OptionsTabDlg.h"
#include "programs/multilogger/OptionsTargetDlg.h"
#include "programs/multilogger/OptionsValDlg.h"
#include "programs/multilogger/ReadOptionsDlg.h"
#include "programs/multilogger/RecordHPCDlg.h"
#include "programs/multilogger/SelectSensorDlg.h"
#include "programs/multilogger/SensorPages.h"
#include "programs/multilogger/StatusPages.h"
#include "programs/multilogger/TabMainDlg.h"
#include "tests/sim/MdlSimServer.h"
#include "tests/tools/RenderCheck.h"
#include "views/KVGraphEditDlgMDL.h"
#include "views/KVSelectGraphDlgMDL.h"

#include <QApplication>
#include <QDeadlineTimer>
#include <QDir>
#include <QFile>
#include <QListWidget>
#include <QMenu>
#include <QPlainTextEdit>
#include <QRadioButton>
#include <QTabWidget>
#include <QTableWidget>
#include <QTemporaryDir>
#include <QTimer>

#include <array>
#include <cstdio>

namespace {

// Set once in main before the first rendering and read by save() for each file. It needs no
// trailing slash, since save() puts one between folder and name.
QString outDir;

// Asked anew on each call, because main changes the language between its two passes. It keeps the
// passes apart both in the PNG names (multilogger_main_de.png, multilogger_main_en.png) and in the
// project folders of the connected windows.
QString suffix() { return IsLangEnglish() ? QStringLiteral("_en") : QStringLiteral("_de"); }

// Pending events are worked off first, so that layout and painting are up to date before the
// widget is checked and grabbed. The check runs in both modes, while the PNG is left out when
// CheckOnly() is set. A file that cannot be written is reported on stderr and the run goes on with
// the next window.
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

// ShowModal holds the caller in the dialog's own event loop, so the shot has to be queued before
// the dialog opens. The timer fires inside that loop 200 ms later, runs the optional hook, saves
// the picture and closes the dialog. Because the hook runs after the opening, what it selects is
// not overwritten by the dialog's opening code.
template <class D> void saveModal(D &d, const QString &name, std::function<void()> before = {}) {
    // With d as the context object, Qt drops the pending call if the dialog is destroyed before
    // the timer fires.
    QTimer::singleShot(200, &d, [&d, name, before] {
        if (before)
            before();
        save(&d, name);
        // Ends the modal loop so that ShowModal returns. Without it the run would stand still at
        // the first dialog, waiting for a person to close it.
        d.reject();
    });
    d.ShowModal();
}

// Covers the windows that need no connection: the data each one shows are set by hand on the
// dialog or on a target object that lives in this function. Both language passes use the same
// project folder below home.
void renderWindows(const QString &home) {
    // The window takes its settings as KEY=value strings, in the manner of a command line. PRJROOT
    // points into the throw-away home and ends in a slash.
    MultiV2::TMainForm main({QStringLiteral("IP=192.168.10.20"), QStringLiteral("PORT=4040"),
                             QStringLiteral("PRJROOT=") + home + QStringLiteral("/project/")});
    main.show();
    save(&main, QStringLiteral("multilogger_main"));

    MultiV2::TOptionsEnv opt;
    MultiV2::TOptionsEnvDlgForm env;
    env.SetData(opt);
    saveModal(env, QStringLiteral("multilogger_settings_options"));
    // The same dialog is opened a second time with the data set above. The tab is turned in the
    // hook, when the dialog is already open, so it does not matter which page the opening selects.
    saveModal(env, QStringLiteral("multilogger_settings_conversion"), [&env] { env.Pages->setCurrentIndex(1); });

    MultiV2::TOptionsTargetDlgForm target;
    // The options object already used for the settings dialog is filled further here. The target
    // fields must be in place before SetData hands the object to the dialog.
    opt.sTargetIP = QStringLiteral("192.168.10.20");
    opt.iTargetID = 1234;
    opt.iTargetType = 58;
    target.SetData(opt);
    saveModal(target, QStringLiteral("multilogger_target"));

    MultiV2::TReadOptionsDlgForm read;
    read.LoggerFirst = 1009843200; // 2027-01-01
    // The logger's data span 25 days: 25 * 86400 = 2160000 seconds after LoggerFirst.
    read.LoggerLast = 1009843200 + 25 * 86400;
    read.LoggerUTC = true;
    saveModal(read, QStringLiteral("multilogger_read_options"));
    read.MainReady = true;
    // Main data that end on day 20 leave five days, 432000 seconds, which the logger holds beyond
    // them. The first shot above was taken before MainReady was set here, so the two pictures show
    // the dialog in different states.
    read.MainLast = 1009843200 + 20 * 86400;
    saveModal(read, QStringLiteral("multilogger_read_options_period"), [&read] { read.RadioPeriod->setChecked(true); });

    MultiV2::TOptionsTabDlgForm tab;
    saveModal(tab, QStringLiteral("multilogger_table_options"));
    MultiV2::TOptionsValDlgForm val;
    saveModal(val, QStringLiteral("multilogger_value_defaults"));

    MultiV2::TOptionsAIDlgForm ai;
    // The dialog's public members are its input. They are filled before saveModal, because the
    // dialog is already running by the time saveModal's hook could do it.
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
    // Comes before the sample values, so that the initialisation cannot wipe them out again.
    mdl.InitMDL();
    mdl.MAIN.iNumOfAI = 2;
    mdl.MAIN.iNumOfDI = 1;
    mdl.MAIN.iNumOfPB = 2;
    mdl.PB[0].iTypeID = 18;
    mdl.PB[0].NumOfSen = 3;
    mdl.AI[0].READ.sAlias = QStringLiteral("Druck");
    // Three days and 5000 seconds after the base time, 264200 seconds in all. The base is a
    // multiple of 86400, so the logger's clock stands at 01:23:20, which is no round time. The
    // resume dialog further down is given the same clock.
    mdl.TIME.Actual = 1009843200 + 3 * 86400 + 5000;
    MultiV2::TRecordHPCDlgForm rec(mdl);
    saveModal(rec, QStringLiteral("multilogger_record_new"));
    // A second form over the same logger, so that this picture starts from the logger's data and
    // not from what the first form was left with.
    MultiV2::TRecordHPCDlgForm rec2(mdl);
    saveModal(rec2, QStringLiteral("multilogger_record_new_table"), [&rec2] {
        // The three choices are made in the open dialog, so that the controls depending on them
        // are drawn as they are after a person's clicks.
        rec2.Ctrl->RadioTable->setChecked(true);
        rec2.Ctrl->RadioStartAt->setChecked(true);
        rec2.Ctrl->RadioStopAt->setChecked(true);
    });
    // The recording settings a person would otherwise enter in the dialog. Both masks have just
    // bit 0 set, although the logger has two analog inputs and two probe slots.
    MultiV2::TRecordChoice ch;
    ch.Ctrl.Delta = 90;
    ch.Ctrl.DeltaUnit = 1;
    ch.MaskAI = 1;
    ch.MaskPB = 1;
    ch.Field = QStringLiteral("WASSERWERK NORD");
    ch.Point = QStringLiteral("BRUNNEN 3");
    ch.RecName = QStringLiteral("PUMPVERSUCH");
    // Carries the choice over into mdl. The confirm and control dialogs below are given mdl and
    // not ch, so this has to run before they are built.
    MultiV2::WriteRecordChoice(mdl, ch);
    MultiV2::TRecordHPCConfirmDlgForm confirm(mdl);
    saveModal(confirm, QStringLiteral("multilogger_record_confirm"));
    MultiV2::TControlHPCDlgForm ctrl(mdl);
    saveModal(ctrl, QStringLiteral("multilogger_control_new"));
    // This form is handed the logger's clock alone and not the whole target.
    MultiV2::TStartDlgForm start(mdl.TIME.Actual);
    saveModal(start, QStringLiteral("multilogger_resume"), [&start] { start.RadioAt->setChecked(true); });

    MultiV2::TAdminForm admin;
    const QString trc = home + QStringLiteral("/admin.trc");
    QFile f(trc);
    // WriteOnly without Append empties an existing file, so the second language pass starts from
    // the same three trace lines instead of adding to those of the first.
    if (f.open(QIODevice::WriteOnly))
        f.write("26.12.26 21:00:01 LimnoroNG.MultiV2 [6] [KVStatus]-----------------\r\n"
                "26.12.26 21:00:01 LimnoroNG.MultiV2 [8] SND: 02 3A 00 00 10 00 00 4C 03 \r\n"
                "26.12.26 21:00:01 LimnoroNG.MultiV2 [8] REC: 06 \r\n");
    // Closing flushes the lines to disk before the admin window is given the file name.
    f.close();
    admin.mTraceFilename = trc;
    admin.resize(500, 360);
    // Shown without a modal loop, so save() is called directly and no timer is needed. The bar is
    // written to after the window is open, with sample values for action, command, timeout and
    // error.
    admin.show();
    admin.AdminBarWriteAction(QStringLiteral("KVStatus"));
    admin.AdminBarWriteCmd(0x10);
    admin.AdminBarWriteTimeout(4000);
    admin.AdminBarWriteError(0);
    save(&admin, QStringLiteral("multilogger_admin"));

    // Measuring point and datum of a probe, with the height and density
    // dialogs as the measuring-point dialog opens them.
    TPbMDL probe;
    // The location dialog gets a plain pointer to this probe. Being declared before the dialog,
    // the probe outlives it.
    probe.READ.Name = QStringLiteral("BRUNNEN 7");
    probe.READ.ROK = 125000;
    probe.READ.ROKUnit = 32;
    probe.READ.MediaDensity = 999800;
    MultiV2::TLocationHPCDlgForm loc;
    loc.fTarget = &probe;
    saveModal(loc, QStringLiteral("multilogger_location"));
    saveModal(loc, QStringLiteral("multilogger_location_delete"), [&loc] { loc.RadioDelete->setChecked(true); });
    // Runs the opening step directly, without a modal loop. The three nested dialogs are then
    // taken from the form's own members instead of being built here, so the pictures show them as
    // this form holds them.
    loc.FormShow();
    loc.EditROKDlg->SetValue(12.5);
    saveModal(*loc.EditROKDlg, QStringLiteral("multilogger_location_rok"));
    loc.EditGOKDlg->SetValue(12.5);
    saveModal(*loc.EditGOKDlg, QStringLiteral("multilogger_location_gok"));
    loc.EditDensDlg->SetValue(999.8);
    saveModal(*loc.EditDensDlg, QStringLiteral("multilogger_location_density"));
    MultiV2::TEditTOCDlgForm toc;
    // The form is given no target here, so its two labels are filled by hand: the probe's name and
    // a channel text in the current language.
    toc.LabelPB->setText(probe.READ.Name);
    toc.LabelKN->setText(LangText("Kanal 1", "Channel 1"));
    saveModal(toc, QStringLiteral("multilogger_datum"));
    saveModal(toc, QStringLiteral("multilogger_datum_delete"), [&toc] { toc.RadioErase->setChecked(true); });
}

// Keeps the event loop turning until aDone holds or aMs have passed. The window's timers and
// network traffic are served from this loop, so a plain sleep would stop the very progress being
// waited for. aDone is asked once more at the end, so a condition that comes true in the last
// round still counts. With a condition that is always false the function is a plain pause: 600 ms
// of events, then false.
bool waitFor(const std::function<bool()> &aDone, int aMs) {
    QDeadlineTimer t(aMs);
    while (!aDone() && !t.hasExpired())
        QApplication::processEvents(QEventLoop::AllEvents, 20);
    return aDone();
}

// Connected to the simulated logger after its automatic read: the graph
// page and the element dialogs over the logger's channels.
void renderGraph(const QString &home) {
    // Declared before the main window, so that it is destroyed after it and the window never
    // outlives the logger it talks to.
    limnoro::sim::MdlSimServer server;
    limnoro::sim::MakeDemoLogger(server.sim, limnoro::sim::MdlFirmware::V3, 2, 2, 2, 600);
    // The changes to cfg follow MakeDemoLogger, so that setting up the demo logger cannot
    // overwrite them. They precede Listen, so the window finds them from its first command on.
    server.sim.cfg.recStatus = 5;
    server.sim.cfg.typeId = 58;
    server.sim.cfg.flags = 1;
    // Listening has to succeed before server.Port() can go into the window's arguments. On failure
    // the pictures of this function are missing, but main carries on with the next group.
    if (!server.Listen()) {
        std::fprintf(stderr, "simulator: %s\n", qPrintable(server.Error()));
        return;
    }
    // One folder per language, graph_de/ and graph_en/. With a shared one the English pass would
    // find the data file of the German pass, and its automatic read would start from another
    // state.
    const QString prj = home + QStringLiteral("/graph") + suffix() + QStringLiteral("/");
    QDir().mkpath(prj);
    MultiV2::TMainForm main({QStringLiteral("IP=127.0.0.1"), QStringLiteral("PORT=%1").arg(server.Port()),
                             QStringLiteral("PRJROOT=") + prj});
    // Takes the place of the message boxes and answers each with Yes. A real box would open a
    // modal loop of its own, with nobody there to close it.
    main.OnMessage = [](const QString &, TMsgDlgType, TMsgDlgButtons) { return int(mbYes); };
    main.resize(1200, 760);
    main.show();
    main.ActConnect->trigger();
    // All three conditions are needed: the link is up, one read has been completed, and no further
    // command is waiting that could change the window during the shots. After 60 seconds the
    // function gives up without pictures.
    if (!waitFor([&] { return main.IsConnected && main.ReadCount >= 1 && !main.IsNewCmdPending; }, 60000)) {
        std::fprintf(stderr, "no read from the simulator\n");
        return;
    }
    main.Pages->setCurrentWidget(main.GraphPage);
    main.GraphScanExecute();
    // No condition is tested here. The pause gives the scan and the drawing of the graph 600 ms of
    // events before the shot.
    waitFor([] { return false; }, 600);
    save(&main, QStringLiteral("multilogger_graph"));

    // The dialogs from here on have main as their parent but live on the stack. Declared after
    // main, they are destroyed first, so main does not try to delete them as its children.
    MDL::TSelectGraphDlgForm sel(&main);
    sel.Target = &main.MDL;
    saveModal(sel, QStringLiteral("multilogger_graph_new_group"));
    // The dialog object is reused and walked from its start each time, one Next for this page and
    // two for the options page. The counts hold as long as each opening begins on the first page.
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
    // Element returns null when the graph has no such element, and the dialog then shows its
    // default data. Otherwise it works on a copy, so the graph itself stays as it is.
    if (TKVGraphElemMDL *e = main.GraphPage->Element(0))
        edit.Data = *e;
    saveModal(edit, QStringLiteral("multilogger_graph_edit"));
    // The input pages whose options the grids' pop-up menus open.
    main.Pages->setCurrentWidget(main.GridAI);
    // Row and column count from zero, so this marks the third column of the second row.
    main.GridAI->setCurrentCell(1, 2);
    save(&main, QStringLiteral("multilogger_analog_inputs"));
    main.Pages->setCurrentWidget(main.GridDI);
    save(&main, QStringLiteral("multilogger_digital_inputs"));
    // Display settings of the probe on slot 0 and of its first sensor.
    MultiV2::TOptionsSenSelectDlgForm senSelect(main.MDL, 0, &main);
    saveModal(senSelect, QStringLiteral("multilogger_display_settings"));
    MultiV2::TOptionsSenDlgForm sen(&main);
    // The dialog does not look up the sensor itself: its id, unit and precision are copied from
    // what the window has read from the logger.
    sen.SensorID = main.MDL.PB[0].SEN[0].SensorID;
    sen.UnitID = main.MDL.PB[0].SEN[0].READ.iUnitID;
    sen.Prec = main.MDL.PB[0].SEN[0].READ.iPrec;
    saveModal(sen, QStringLiteral("multilogger_display_settings_sensor"));
    // Ends the connection while window and simulator both still exist, instead of leaving it to
    // their destructors.
    main.ConnectOFF(false);
}

// Connected to the simulated logger: the sensor pages with panels of an
// analog input, a switch input and a probe's level and temperature, and a
// panel just added.
void renderSensorPages(const QString &home) {
    limnoro::sim::MdlSimServer server;
    limnoro::sim::MakeDemoLogger(server.sim, limnoro::sim::MdlFirmware::V3, 2, 2, 2, 0);
    server.sim.cfg.recStatus = 5;
    server.sim.cfg.typeId = 58;
    // The page layout is written into the simulated logger and not into the window. It has to be
    // complete before Listen, because the window takes its panels from the logger after
    // connecting.
    auto &page = server.sim.cfg.pages[0];
    page.name = "Brunnen 3";
    // The names fit a byte order of blue, green, red: 0x0080FF is then full red with half green,
    // which is orange, and 0xFFC080 a light blue.
    const std::array<uint32_t, 6> orange = {0x0080FF, 0x000000, 0xFFFFFF, 0x000000, 0x808080, 0xFFFFFF};
    const std::array<uint32_t, 6> blue = {0xFFC080, 0x400000, 0xFFFFFF, 0x800000, 0x800000, 0xFFFFFF};
    // Row type of the table below, which keeps one panel to one entry. The loop further down
    // copies it field by field into the logger's own element type.
    struct E {
        uint8_t group, idx, sub, unit, mode, prec;
        uint16_t top, left;
        const char *header;
        std::array<uint32_t, 6> colours;
    };
    // Two columns of three panels, with left at 16 and 320 and top at 16, 80 and 144, so rows are
    // 64 apart. The three probe panels share group 4 and index 0. The first two show the same
    // sensor in modes 2 and 4, the third has sub-index 1.
    const E elems[] = {
        {1, 0, 0, 0, 0, 2, 16, 16, "Druck AI", orange}, {1, 1, 0, 0, 0, 1, 80, 16, "Strom", orange},
        {2, 0, 0, 0, 0, 0, 144, 16, "Pumpe", orange},   {4, 0, 0, 36, 2, 3, 16, 320, "Abstich ROK", blue},
        {4, 0, 0, 36, 4, 3, 80, 320, "Pegel NN", blue}, {4, 0, 1, 51, 0, 2, 144, 320, "Temperatur", blue}};
    // Empties all elements first, so that none of the demo logger's own remain behind the six set
    // below.
    for (size_t k = 0; k < page.elems.size(); ++k)
        page.elems[k] = {};
    // page.elems must have at least as many entries as the table, since the loop is bounded by the
    // table alone.
    for (size_t k = 0; k < std::size(elems); ++k) {
        auto &e = page.elems[k];
        e.group = elems[k].group;
        e.groupIdx = elems[k].idx;
        e.groupSubIdx = elems[k].sub;
        e.unitId = elems[k].unit;
        e.modeId = elems[k].mode;
        e.len = 6;
        e.prec = elems[k].prec;
        e.top = elems[k].top;
        e.left = elems[k].left;
        e.header = elems[k].header;
        e.colors = elems[k].colours;
    }
    if (!server.Listen()) {
        std::fprintf(stderr, "simulator: %s\n", qPrintable(server.Error()));
        return;
    }
    const QString prj = home + QStringLiteral("/pages") + suffix() + QStringLiteral("/");
    QDir().mkpath(prj);
    MultiV2::TMainForm main({QStringLiteral("IP=127.0.0.1"), QStringLiteral("PORT=%1").arg(server.Port()),
                             QStringLiteral("PRJROOT=") + prj});
    // Here messages are answered with No, unlike in the other two connected runs.
    main.OnMessage = [](const QString &, TMsgDlgType, TMsgDlgButtons) { return int(mbNo); };
    main.resize(1200, 760);
    main.show();
    main.ActConnect->trigger();
    // Waits for the second set of values, so that the panels have measurements to show and not
    // just their headers.
    if (!waitFor([&] { return main.IsConnected && main.ValueCount >= 2; }, 60000)) {
        std::fprintf(stderr, "no values from the simulator\n");
        return;
    }
    main.Pages->setCurrentWidget(main.TabMain);
    main.TabMain->MainTabs->setCurrentIndex(0);
    // The position has to be set before the action is triggered, as the trigger carries no
    // coordinates. 640 continues the column spacing of about 320, and 16 is the top row, so the
    // new panel stands beside the six others and covers none of their positions.
    main.TabMainNewX[0] = 640;
    main.TabMainNewY[0] = 16;
    main.Acts.TabMainNew->trigger();
    // The count is taken after the panel was added, so the wait ends with a set of values that
    // arrives while the panel exists. Its result is not used: after 10 seconds the picture is
    // taken either way.
    const int values = main.ValueCount;
    waitFor([&] { return main.ValueCount > values; }, 10000);
    save(&main, QStringLiteral("multilogger_sensor_pages"));
    QMenu *menu = main.TabMain->MenuTabMain;
    // popup returns at once, unlike exec, so the open menu can be grabbed and hidden by the next
    // lines.
    menu->popup(main.TabMain->mapToGlobal(QPoint(700, 400)));
    save(menu, QStringLiteral("multilogger_sensor_pages_menu"));
    menu->hide();
    // Found by its object name, which must match the one given where the panel's menu is built.
    // Without a match the picture is skipped.
    if (auto *panelMenu = main.TabMain->findChild<QMenu *>(QStringLiteral("MENU_TABMAIN_0_3"))) {
        panelMenu->popup(main.TabMain->mapToGlobal(QPoint(400, 300)));
        save(panelMenu, QStringLiteral("multilogger_sensor_panel_menu"));
        panelMenu->hide();
    }
    main.TabMain->MainTabs->setCurrentIndex(1);
    save(&main, QStringLiteral("multilogger_sensor_pages_2"));
    main.ConnectOFF(true);
}

// The sensor-page dialogs over a logger with two analog and two digital
// inputs and two probes, the first with a level sensor and its datum.
void renderSensorPageDialogs() {
    TKVTarget_MDLV2 mdl;
    mdl.InitMDL();
    mdl.MAIN.iNumOfAI = 2;
    mdl.MAIN.iNumOfDI = 2;
    mdl.MAIN.iNumOfPB = 2;
    for (int i = 0; i < 2; ++i) {
        // Both inputs of a kind are set up alike and differ just in their index i.
        mdl.AI[size_t(i)].Init(0, 225, 153, 65535, 0, 20000, kGroupAI, i, 0, -1);
        mdl.DI[size_t(i)].Init(0, 240, 0, 1, 0, 1, kGroupDI, i, 0, -1);
        mdl.DI[size_t(i)].READ.sAliasOFF = QStringLiteral("AUS");
        mdl.DI[size_t(i)].READ.sAliasON = QStringLiteral("EIN");
    }
    // The names follow the loop, so that Init cannot reset them.
    mdl.AI[0].READ.sAlias = QStringLiteral("Druck");
    mdl.AI[0].READ.sAliasUnit = QStringLiteral("bar");
    mdl.DI[0].READ.sAlias = QStringLiteral("Pumpe");
    for (int s = 0; s < 2; ++s) {
        TPbMDL &pb = mdl.PB[size_t(s)];
        pb.iTypeID = 18;
        // Gives the two probes different serial numbers, 4711 and 4712. The cast is needed because
        // the sum is an int.
        pb.iSerialID = uint16_t(4711 + s);
        // Has to agree with the number of sensors initialised in the next two lines.
        pb.NumOfSen = 2;
        pb.SEN[0].Init(18, 32, 36, 65535, 0, 100000, kGroupPB, s, 0, -1);
        pb.SEN[1].Init(18, 48, 51, 65535, 0, 50000, kGroupPB, s, 1, -1);
    }
    mdl.PB[0].READ.Name = QStringLiteral("WASSERWERK NORD BRUNNEN 3");
    mdl.PB[0].SEN[0].READ.bParamExist = true;
    mdl.PB[0].READ.ROKUnit = 36;
    mdl.PB[0].READ.GOKUnit = 36;

    MultiV2::TTabMainDlgForm pages;
    for (int i = 0; i < 8; ++i) {
        pages.Fields.Texts[size_t(i)] = LangText(QStringLiteral("Seite %1"), QStringLiteral("Page %1")).arg(i + 1);
        // All eight pages get a name, but just the first three are marked as shown.
        pages.Fields.Shown[size_t(i)] = i < 3;
    }
    // Replaces the numbered name of the second page by a longer text, which the caption dialog
    // below uses as well.
    pages.Fields.Texts[1] = QStringLiteral("Brunnen 3 Pegel und Temp");
    saveModal(pages, QStringLiteral("multilogger_page_manager"));
    MultiV2::TTabCaptionDlgForm caption;
    caption.TabCaption = pages.Fields.Texts[1];
    saveModal(caption, QStringLiteral("multilogger_sensor_page_name"));

    MultiV2::TSelectSensorDlgForm sel(mdl);
    sel.Fields.SelectedTitle = QStringLiteral("Pegel");
    saveModal(sel, QStringLiteral("multilogger_sensor_select_group"));
    struct Step {
        QRadioButton *radio;
        int nexts;
        const char *name;
    };
    // Each step names the group to choose and how often to press Next: once leads to the channel
    // choice, twice to its options. The pointers belong to sel, which must live as long as the
    // table.
    const Step steps[] = {
        {sel.RadioAI, 1, "multilogger_sensor_select_ai"},
        {sel.RadioAI, 2, "multilogger_sensor_select_ai_options"},
        {sel.RadioDI, 1, "multilogger_sensor_select_di"},
        {sel.RadioDI, 2, "multilogger_sensor_select_di_options"},
        {sel.RadioPB, 1, "multilogger_sensor_select_probe"},
        {sel.RadioPB, 2, "multilogger_sensor_select_probe_options"},
    };
    for (const Step &st : steps)
        saveModal(sel, QString::fromLatin1(st.name), [&sel, st] {
            // The group is chosen before the first Next, because it decides which page follows.
            st.radio->setChecked(true);
            for (int i = 0; i < st.nexts; ++i)
                sel.Next();
        });

    // One set of fields serves all three edit dialogs and is changed in between, so title and
    // precision carry over from one to the next. SelectedGroup and Sensor have to be changed
    // together: the group says what kind of channel the pointer refers to.
    MultiV2::TSensorDlgFields f;
    f.SelectedTitle = QStringLiteral("Pegel");
    f.SelectedPrec = 2;
    f.SelectedGroup = kGroupAI;
    f.Sensor = &mdl.AI[0];
    MultiV2::TEditSenAIDlgForm editAI;
    editAI.Fields = f;
    saveModal(editAI, QStringLiteral("multilogger_sensor_edit_ai"));
    f.SelectedGroup = kGroupDI;
    f.Sensor = &mdl.DI[0];
    MultiV2::TEditSenDIDlgForm editDI;
    editDI.Fields = f;
    saveModal(editDI, QStringLiteral("multilogger_sensor_edit_di"));
    f.SelectedGroup = kGroupPB;
    // Index and sub-index must name the same sensor as the pointer set below, PB[0].SEN[0].
    f.SelectedIdx = 0;
    f.SelectedSubIdx = 0;
    f.SelectedMode = 3;
    f.SelectedUnitID = 36;
    f.Sensor = &mdl.PB[0].SEN[0];
    MultiV2::TEditSenPBDlgForm editPB(mdl);
    editPB.Fields = f;
    saveModal(editPB, QStringLiteral("multilogger_sensor_edit_probe"));
}

// The overview page with the help lines on, its analog-input column and
// channel headers filled, while a recording runs (clock and countdown).
void renderOverview(const QString &home) {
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
    // A status is enough for this page, so the wait is for StatusCount and not for a completed
    // read as in renderGraph.
    if (!waitFor([&] { return main.IsConnected && main.StatusCount >= 1 && !main.IsNewCmdPending; }, 60000)) {
        std::fprintf(stderr, "no status from the simulator\n");
        return;
    }
    // Switches the help lines on. The same action is triggered again before disconnecting, which
    // switches them off.
    main.Acts.ShowInfos->trigger();
    // The remaining time is set by hand and the timer's handler called directly, so that the
    // countdown in the picture does not depend on when the shot falls within an interval.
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

int main(int argc, char **argv) {
    // QApplication picks its platform plugin when it is built, so this must come first. A value
    // already set in the environment is kept, which lets a person watch the windows on a real
    // screen.
    if (!qEnvironmentVariableIsSet("QT_QPA_PLATFORM"))
        qputenv("QT_QPA_PLATFORM", "offscreen");
    // Has to run before argv[1] is taken as the output folder below.
    rendercheck::TakeCheckFlag(argc, argv);
    // Settings and files of a throw-away home, so that nothing of the user's
    // is read or written.
    QTemporaryDir home;
    // Both variables are set before QApplication and the first access to settings. home is
    // declared before app, so the folder is removed after the application object is gone.
    qputenv("XDG_CONFIG_HOME", (home.path() + "/config").toLocal8Bit());
    qputenv("HOME", home.path().toLocal8Bit());
    QApplication app(argc, argv);
    // Read after QApplication was built, because its constructor takes the options Qt knows out of
    // argc and argv. What is left in argv[1] is then the folder.
    outDir = argc > 1 ? QString::fromLocal8Bit(argv[1]) : QDir::currentPath() + "/render_multilogger_out";
    QDir().mkpath(outDir);
    for (int lang : {kLangGerman, kLangEnglish}) {
        // The language must be set before the translator is installed and before any window is
        // built, since windows take their texts while they are being set up.
        CachedLanguage = lang;
        InstallQtTranslator();
        renderWindows(home.path());
        renderGraph(home.path());
        renderSensorPages(home.path());
        renderSensorPageDialogs();
        renderOverview(home.path());
    }
    // The outcome of the checks becomes the exit code, so a calling script can act on it.
    return rendercheck::Finish();
}
