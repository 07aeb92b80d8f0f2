// Renders the logger views over the checked-in logger recording
// (tests/fixtures/mdl/project) to PNG and PDF files, so a person can look
// at them: the graph with several value axes, all in one, logarithmic and
// on black; the measurement, log and control-job tables; a desktop page of
// sensor panels; printouts in portrait and landscape.
// Usage: render_mdl_views <repository> [output folder]

#include "base/KVLocalization.h"
#include "base/KVPrinter.h"
#include "device/KVFiles.h"
#include "mdl/KVTarget_MDLV2.h"
#include "tests/views/MdlGraphOpen.h"
#include "views/KVAxisXMDL.h"
#include "views/KVAxisYMDL.h"
#include "views/KVGraphMDL.h"
#include "views/KVGridCtrl_MDLV2.h"
#include "views/KVGrid_MDLV2.h"
#include "views/KVPlotMDL.h"
#include "views/KVSensorPanel_MDLV2.h"

#include <QApplication>
#include <QDir>
#include <QStyle>
#include <QTabWidget>
#include <cstdio>

namespace {

// Reads one logger recording into memory and shows it through each view in turn, once per
// language. The target and the two data files are opened a single time and shared by all views and
// both passes, so changes made to the target for one picture stay until they are set back. The
// graph is one object taken through a chain of modes, and each step builds on the state the step
// before left. Save grabs the widget at once, without an event loop, while the printouts go
// through the printer to PDF.
constexpr uint32_t kStart = 1007164800; // first hourly record, 2026-12-01

void Save(QWidget &w, const QString &path) {
    w.grab().save(path);
    std::printf("%s\n", qPrintable(path));
}

// The order of the calls fixes the index by which main later activates a curve: 0 level, 1
// temperature, 2 flow, 3 battery, 4 pump. The graph gets pointers into the target, which must
// therefore outlive it. The curves are opened only after all five sensors are added, and the zoom
// comes last because it needs them.
void AddCurves(TKVGraphMDL &g, TKVTarget_MDLV2 &t, bool en) {
    g.AddSensor(&t.PB[0].SEN[0], en ? "Level [m]" : "Pegel [m]", "", 2, 0, 0b011, 0x0000FF, 36, 0);
    g.AddSensor(&t.PB[0].SEN[1], en ? "Temperature [°C]" : "Temperatur [°C]", "", 4, 0, 0b011, 0x008000, 51, 0);
    g.AddSensor(&t.AI[0], "Durchfluss [l/s]", "", 9, 0, 0b011, 0x800080, 0, 0);
    g.AddSensor(&t.AI[2], "Batterie [V]", "", 3, 0, 0b011, 0x008080, 0, 0);
    g.AddSensor(&t.DI[0], "Pumpe", "", 5, 0, 0b011, 0x000080, 0, 0);
    mdlview::OpenCurves(g, t);
    g.ZoomAll();
}

// The hourly day of the recording across the plot.
void ShowDay(TKVGraphMDL &g) {
    g.AxisX->fIndex = 8;
    // ScrollTo gets a distance, not a time: the gap from the present left edge to one hour before
    // the first hourly record, 1007164800 - 3600 = 1007161200. The cast to a signed type keeps a
    // move to the left negative.
    g.AxisX->ScrollTo(int32_t(kStart - 3600 - g.AxisX->fFirst));
    // Derived from the new left edge, so it has to follow the scroll.
    g.AxisX->fFirstP = g.AxisX->RoundDown(g.AxisX->fFirst);
    g.SetSenAsActiveDirect(g.ActiveChn);
}

} // namespace

int main(int argc, char **argv) {
    using namespace KVSensorPanel_MDLV2;
    if (!qEnvironmentVariableIsSet("QT_QPA_PLATFORM"))
        qputenv("QT_QPA_PLATFORM", "offscreen");
    QApplication app(argc, argv);
    const QString repo = argc > 1 ? QString::fromLocal8Bit(argv[1]) : QStringLiteral(".");
    const QString out = argc > 2 ? QString::fromLocal8Bit(argv[2]) : QStringLiteral("render_mdl_views_out");
    QDir().mkpath(out);
    const QString root = repo + "/tests/fixtures/mdl/project/M/M123/";

    TKVTarget_MDLV2 target;
    // Without the device file no view has anything to show, so this failure ends the run with exit
    // code 1.
    if (!target.ReadFromFile(root + "AM123005.DEV")) {
        std::fprintf(stderr, "%s\n", qPrintable(target.GetLastError()));
        return 1;
    }
    // Changes only the copy in memory; the recording on disk stays as it is.
    target.READ.iOptions |= 0x4; // the logger keeps UTC
    TKVFileDTA dta;
    dta.SetPath(root + "005/DM123005.MDL");
    TKVFileLOG log;
    log.SetPath(root + "005/LM123005.LOG");

    // The number goes straight into CachedLanguage, before the views of the pass are created; 1
    // selects the English texts.
    for (int lang : {0, 1}) {
        CachedLanguage = lang;
        const bool en = lang == 1;
        const QString sfx = en ? "en" : "de";

        TKVGraphMDL graph;
        graph.resize(1100, 560);
        graph.SetSource(&target, &dta);
        AddCurves(graph, target, en);
        Save(graph, out + "/mdl_graph_whole_" + sfx + ".png");
        ShowDay(graph);
        Save(graph, out + "/mdl_graph_day_" + sfx + ".png");
        // Index 2 is the flow curve, the third one added in AddCurves.
        graph.SetSenAsActive(2, true);
        Save(graph, out + "/mdl_graph_flow_" + sfx + ".png");
        graph.SetSenAsActive(4, true);
        Save(graph, out + "/mdl_graph_pump_" + sfx + ".png");
        graph.SetSenAsActive(0, true);
        graph.SetAllInOneMode();
        Save(graph, out + "/mdl_graph_all_" + sfx + ".png");
        graph.SetBG(true);
        Save(graph, out + "/mdl_graph_all_black_" + sfx + ".png");
        // Back to the normal background, since the graph keeps its modes and the next pictures and
        // the printouts use the same object.
        graph.SetBG(false);
        graph.SetAllInOneMode();
        graph.LogXOnOff(); // the whole file, decades of seconds since its first record
        graph.ScrollHomeX();
        for (int i = 0; i < 2; ++i)
            graph.ZoomOutX();
        Save(graph, out + "/mdl_graph_log_" + sfx + ".png");
        // The second call undoes the first, so that ShowDay works on the linear time axis again.
        graph.LogXOnOff();
        ShowDay(graph);
        graph.SetAllInOneMode();

        TKVPrint printer;
        graph.SetPrinter(&printer);
        // One printer serves both orientations. The file name is set before each Print, or the
        // landscape page would go into the portrait file.
        for (TPrinterOrientation o : {poPortrait, poLandscape}) {
            const QString pdf = out + "/mdl_graph_" + (o == poPortrait ? "portrait_" : "landscape_") + sfx + ".pdf";
            printer.SetOutputFileName(pdf);
            printer.SetScaling(pscMetric10);
            printer.SetMarginLeft(150);
            printer.SetMarginTop(150);
            printer.SetMarginRight(100);
            printer.SetMarginBottom(100);
            printer.SetOrientation(o);
            printer.SetTitle("Limnoro NG");
            graph.Print(false, true, true);
            std::printf("%s\n", qPrintable(pdf));
        }

        TKVGridDTA_MDLV2 grid;
        grid.resize(1000, 420);
        grid.fTarget = &target;
        grid.fFileDTA = &dta;
        TKVPad_MDLV2 pad;
        // Builds a column that belongs to no sensor. Unit and precision stay 0 unless given; only
        // the column with the time since the previous record passes them.
        auto col = [&](int32_t what, int32_t unit = 0, uint8_t prec = 0) {
            TKVPadItemMDL c;
            c.What = what;
            c.UnitID = unit;
            c.Prec = prec;
            pad.Add(c);
        };
        col(kColRowMDL);
        col(kColDateMDL);
        col(kColTimeMDL);
        col(kColSincePrevMDL, 247, 1);
        pad.Add(MakeValuePadItemMDL(target, kGroupDI, 0, 0));
        pad.Add(MakeValuePadItemMDL(target, kGroupAI, 0, 0));
        pad.Add(MakeValuePadItemMDL(target, kGroupAI, 2, 0));
        pad.Add(MakeValuePadItemMDL(target, kGroupPB, 0, 0));
        pad.Add(MakeValuePadItemMDL(target, kGroupPB, 0, 1));
        pad.Add(MakeValuePadItemMDL(target, kGroupPB, 2, 1));
        // The same channel as the first AI column, this time as digits, so both forms stand in one
        // table.
        pad.Add(MakeValuePadItemMDL(target, kGroupAI, 0, 0, kColDigitsMDL));
        // The pad must be complete by now: its eleven columns are handed over here, in the order
        // they were added, and Init follows.
        grid.AssignPad(pad);
        grid.Init();
        Save(grid, out + "/mdl_table_" + sfx + ".png");
        // Rows count from 0, so this is the fifteenth. Qt's default hint scrolls just far enough
        // to bring it into view.
        grid.scrollTo(grid.model()->index(14, 0));
        Save(grid, out + "/mdl_table_scrolled_" + sfx + ".png");

        TKVGridLOG_MDLV2 logGrid;
        logGrid.resize(640, 200);
        logGrid.fFileLOG = &log;
        logGrid.fTarget = &target;
        logGrid.Init();
        logGrid.DrawValuesFromFile();
        Save(logGrid, out + "/mdl_log_" + sfx + ".png");

        // A reference into the shared target, so the jobs below are written into it. They join
        // without a gap: the first ends at kStart, the second lasts 86400 seconds, one day, and
        // the third begins there and has no stop. The jobs with option 1 have an interval, 600 or
        // 3600 seconds; the one with option 2 has a table name instead.
        TRecordMDL &r = target.READ;
        r.iNumOfCtrl = 3;
        r.iActiveCtrl = 1;
        r.CTRL[0].iOptions = 1;
        r.CTRL[0].DELTA = 600;
        r.CTRL[0].StartIs = 0;
        r.CTRL[0].StopIs = kStart;
        r.CTRL[1].iOptions = 2;
        r.CTRL[1].Name = "TAB_A";
        r.CTRL[1].StartIs = kStart;
        r.CTRL[1].StopIs = kStart + 86400;
        r.CTRL[2].iOptions = 1;
        r.CTRL[2].DELTA = 3600;
        r.CTRL[2].StartIs = kStart + 86400;
        r.CTRL[2].StopIs = kCtrlNoStopMDL;
        // The position in the list is what counts, so places 2 and 3 stay as empty icons. The grid
        // only gets a pointer; the list is declared before it and so outlives it.
        std::vector<QIcon> images(5);
        images[0] = app.style()->standardIcon(QStyle::SP_BrowserReload);
        images[1] = app.style()->standardIcon(QStyle::SP_FileDialogDetailedView);
        images[4] = app.style()->standardIcon(QStyle::SP_MediaPlay);
        TKVGridCtrl_MDLV2 ctrl;
        ctrl.resize(700, 130);
        ctrl.fTarget = &target;
        ctrl.fImageList = &images;
        ctrl.Refresh();
        Save(ctrl, out + "/mdl_ctrl_" + sfx + ".png");

        QTabWidget pages;
        pages.resize(920, 420);
        // The tabs must exist before the panels are built. Their empty pages belong to the tab
        // widget, which deletes them.
        for (int p = 0; p < kDesktopTabs; ++p)
            pages.addTab(new QWidget, QString());
        TKVSensorPanelsMDL host;
        host.Pages = &pages;
        host.Target = &target;
        TKVDesktopMDL &desk = target.DESK;
        // The desktop is part of the shared target, so the second pass would otherwise start with
        // the panels and tab names of the first.
        desk.Clear();
        desk.Tabs[0].Name = en ? "Overview" : "Übersicht";
        desk.Tabs[0].IsVisible = true;
        desk.Tabs[1].Name = en ? "Probes" : "Sonden";
        desk.Tabs[1].IsVisible = true;
        struct P {
            int group, idx, sub, unit, mode, left, top;
            const char *header;
        };
        // Three columns at 8, 304 and 600 and three rows 64 apart. The first two panels show the
        // same sensor, once in mode 0 and once in mode 2.
        const P panels[] = {
            {4, 0, 0, 36, 0, 8, 8, "Pegel"},        {4, 0, 0, 36, 2, 304, 8, "Abstich ROK"},
            {4, 0, 1, 51, 0, 600, 8, "Wasser"},     {1, 0, 0, 0, 0, 8, 72, "Zulauf"},
            {1, 3, 0, 0, 0, 304, 72, "Außen"},      {2, 0, 0, 0, 0, 600, 72, "Pumpe 1"},
            {4, 2, 1, 67, 0, 8, 136, "Leitwert"},   {1, 2, 0, 0, 0, 304, 136, "Akku"},
            {4, 2, 0, 36, 0, 600, 1000, "Sonde 2"}, // stored below the page: pulled back
        };
        // The bound comes from the array, so a new row is picked up by itself. Row i fills element
        // i of the first tab.
        for (int i = 0; i < int(std::size(panels)); ++i) {
            const P &p = panels[i];
            TKVDesktopElem &e = *desk.Elem(0, i);
            e.Group = p.group;
            e.GroupIdx = p.idx;
            e.GroupSubIdx = p.sub;
            e.UnitID = p.unit;
            e.ModeID = p.mode;
            e.Left = p.left;
            e.Top = p.top;
            e.Len = 6;
            e.Prec = 2;
            e.Reserved = true;
            e.Header = QString::fromUtf8(p.header);
            e.ColorHeaderBG = 0x808080;
        }
        // Elements 3 and 5 are the rows "Zulauf" and "Pumpe 1"; these numbers must follow when
        // rows are moved.
        desk.Elem(0, 3)->ColorBG = 0x80FF80;
        desk.Elem(0, 5)->ColorBG = 0xFFC080;
        target.PB[0].SEN[0].ValueDig = 30500;
        target.PB[0].SEN[1].ValueDig = 25200;
        target.PB[2].SEN[1].ValueDig = 10020;
        target.AI[0].ValueDig = 5200;
        target.AI[3].ValueDig = 3100;
        // Gives one channel no value, so that the picture also covers a panel without a reading.
        target.AI[2].ValueDig = kNoValueMDL;
        target.DI[0].ValueDig = 1;
        pages.show();
        // Building has to come first, as the update fills panels that exist by then.
        BuildSensorPanels(host);
        pages.setCurrentIndex(0);
        UpdateSensorPanels(host, true);
        Save(pages, out + "/mdl_panels_" + sfx + ".png");
        // Done while the tab widget and the host still exist; both go out of scope at the end of
        // the pass.
        ClearSensorPanels(host);
        // Hides the invented jobs from the next pass. Their entries stay filled, but lie beyond
        // the count.
        target.READ.iNumOfCtrl = 0;
    }
    return 0;
}
