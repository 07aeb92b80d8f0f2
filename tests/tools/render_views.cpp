// Renders the probe views over a made-up recording to PNG and PDF files, so
// a person can look at them: the graph with three value axes, its tables,
// the threshold view, and printouts in portrait and landscape.
// Usage: render_views [output folder]

#include "base/KVLocalization.h"
#include "base/KVPrinter.h"
#include "device/KVFiles.h"
#include "device/KVParamSet.h"
#include "device/KVSensor.h"
#include "device/KVTarget.h"
#include "tests/tools/RenderCheck.h"
#include "views/KVGraphKVL.h"
#include "views/KVGrid.h"
#include "views/KVGridCtrl.h"
#include "views/KVThresholdView.h"

#include <QApplication>
#include <QDir>
#include <QFile>
#include <QFileInfo>
#include <QHBoxLayout>
#include <QStyle>
#include <QTemporaryDir>
#include <cmath>
#include <cstdio>

namespace {

// Seconds counted from 1995-01-01: 820540800 / 86400 gives 9497 days, which is 26 years with 7
// leap days.
constexpr uint32_t kT0 = 820540800; // 2021-01-01
constexpr uint32_t kStep = 600;
// At one record every 600 seconds a day has 144 records, so the 432 records cover three days.
constexpr int kRecords = 3 * 144;

// Fills the target and writes the matching data file. The two must agree: a record is a 4-byte
// time followed by one 16-bit value for each of the three sensors, 10 bytes in all and 4320 bytes
// for the file.
void MakeRecording(TKVTarget &t, const QString &path) {
    // The order of insertion fixes the indexes 0 to 2, which main uses for the graph and the table
    // and which the values in each record follow.
    t.InsertSenPrb(16, 32, 32, 2, 1, 0, 0, 0, 0, 65000, 0, 100000, false);
    t.InsertSenPrb(18, 48, 48, 2, 2, 0, 0, 0, 0, 50000, -5000, 45000, false);
    t.InsertSenPrb(19, 64, 64, 2, 3, 0, 0, 0, 0, 50000, 0, 100000000, false);
    for (int i = 0; i < 3; ++i)
        t.SEN[i]->READ.OUTPUT.SetDefaults(t.SEN[i]->iSensorID);
    t.READ.MASK[0] = 0b111;
    // Three values of 2 bytes make 6, and the 4-byte time brings it to 10. A further sensor would
    // need both sizes, the mask and the record loop below changed together.
    t.READ.iRecSize = 6;
    t.READ.iRecSizeWithT = 10;
    t.AssignRecStatusToSen();
    t.AssignValueOfsToSen();
    t.MAIN.iTypeID = 1;
    t.MAIN.iSerialID = 200;
    t.READ.INFO.sMPName = "Brunnen 7";
    t.READ.INFO.sTSName = "Feld Süd";
    t.READ.sName = "Pumpversuch";
    QByteArray b;
    // Writes the low byte first, the same byte order as the time below.
    auto put16 = [&](uint16_t v) {
        b.append(char(v & 0xFF));
        b.append(char(v >> 8));
    };
    for (int i = 0; i < kRecords; ++i) {
        uint32_t time = kT0 + uint32_t(i) * kStep;
        const double day = i / 144.0;
        // One wave a day on a falling trend: at record 36, a quarter of a day, this gives about
        // 26000 + 3000 - 200 = 28800. The result stays between 20600 and 29000 and so fits 16
        // bits.
        uint16_t level = uint16_t(26000 + 3000 * std::sin(day * 6.283) - 800 * day);
        if (i == 200)
            level = 0xFFF0; // a missing value
        // The same daily wave, running 1.2 radians or about four and a half hours behind the
        // level.
        const uint16_t temp = uint16_t(14000 + 1500 * std::sin(day * 6.283 - 1.2));
        const uint16_t cond = uint16_t(600 + 30 * std::cos(day * 3.1));
        for (int k = 0; k < 4; ++k)
            b.append(char((time >> (8 * k)) & 0xFF));
        put16(level);
        put16(temp);
        put16(cond);
    }
    QFile f(path);
    // The file object goes out of scope on return, which flushes and closes it, so the readers in
    // main find the complete recording.
    f.open(QIODevice::WriteOnly | QIODevice::Truncate);
    f.write(b);
}

void Save(QWidget &w, const QString &path) {
    // The check gets the name without folder and extension, for example graph_all_de. The widget
    // need not be shown, since grab paints it into a pixmap by itself.
    rendercheck::Check(&w, QFileInfo(path).completeBaseName());
    if (rendercheck::CheckOnly())
        return;
    w.grab().save(path);
    std::printf("%s\n", qPrintable(path));
}

} // namespace

int main(int argc, char **argv) {
    // A platform chosen by the caller is kept. This has to happen before QApplication is
    // constructed, which loads the platform plugin.
    if (!qEnvironmentVariableIsSet("QT_QPA_PLATFORM"))
        qputenv("QT_QPA_PLATFORM", "offscreen");
    rendercheck::TakeCheckFlag(argc, argv);
    QApplication app(argc, argv);
    const QString out = argc > 1 ? QString::fromLocal8Bit(argv[1]) : QStringLiteral("render_views_out");
    QDir().mkpath(out);
    // Holds the made-up recording and the log; the folder is removed when main returns, so both
    // last through the two language passes.
    QTemporaryDir tmp;

    TKVTarget target;
    const QString dta = tmp.path() + "/DL00C801.KDL";
    // The data file has to exist before it is opened and searched for its extremes below.
    MakeRecording(target, dta);
    TKVFileDTA file;
    file.SetPath(dta);
    file.Init(target.READ.iRecSizeWithT);
    target.FindMinAndMaxValues(dta);

    for (int lang : {0, 1}) {
        // The language is set before the views of this pass are created, so that they pick up
        // their texts in it.
        CachedLanguage = lang;
        InstallQtTranslator();
        const QString sfx = lang == 0 ? "de" : "en";

        TKVGraphKVL graph;
        graph.resize(1100, 560);
        graph.SetTarget(&target);
        graph.fFileDTA = &file;
        TParamSet none;
        // The numbers 36, 51 and 67 come back in the table columns for the same three sensors
        // further down; change them in both places.
        graph.AddSensor(target.SEN[0].get(), lang ? "Level [m]" : "Pegel [m]", "", 2, 0, 0b011, 0x0000FF, 36, 0, none);
        graph.AddSensor(target.SEN[1].get(), lang ? "Temperature [°C]" : "Temperatur [°C]", "", 4, 0, 0b011, 0x008000,
                        51, 0, none);
        graph.AddSensor(target.SEN[2].get(), lang ? "Conductivity [µS/cm]" : "Leitfähigkeit [µS/cm]", "", 9, 0, 0b011,
                        0x800080, 67, 0, none);
        // The axes are set up after the last sensor has been added, and the zoom follows once they
        // exist.
        graph.Init();
        graph.InitAxis();
        graph.ZoomAll();
        graph.SetAllInOneMode();
        Save(graph, out + "/graph_all_" + sfx + ".png");
        graph.SetAllInOneMode();
        graph.SetSenAsActive(1, true);
        graph.InvertBG();
        Save(graph, out + "/graph_temp_black_" + sfx + ".png");
        // Takes back the InvertBG call above, so the black background does not carry over into the
        // next picture. LogXOnOff is paired in the same way.
        graph.InvertBG();
        graph.SetSenAsActive(0, true);
        graph.LogXOnOff();
        Save(graph, out + "/graph_log_" + sfx + ".png");
        graph.LogXOnOff();
        graph.SetAllInOneMode();

        TKVPrint printer;
        graph.SetPrinter(&printer);
        for (TPrinterOrientation o : {poPortrait, poLandscape}) {
            const QString pdf = out + "/graph_" + (o == poPortrait ? "portrait_" : "landscape_") + sfx + ".pdf";
            printer.SetOutputFileName(pdf);
            printer.SetScaling(pscMetric10);
            printer.SetMarginLeft(150);
            printer.SetMarginTop(150);
            printer.SetMarginRight(100);
            printer.SetMarginBottom(100);
            printer.SetOrientation(o);
            printer.SetTitle("Limnoro NG");
            // Check-only runs skip the printing but still go through the printer setup.
            if (rendercheck::CheckOnly())
                continue;
            graph.Print(false, true, true);
            std::printf("%s\n", qPrintable(pdf));
        }

        TKVGridDTA grid;
        grid.resize(720, 400);
        grid.fTarget = &target;
        grid.fFileDTA = &file;
        grid.PadList.push_back(std::make_unique<TKVPadListItem>(0x10, 0, 0, 6, 0, 0, "", -1, -1, nullptr, nullptr));
        // The 10 and the 8 of these two columns match the length of their format texts.
        grid.PadList.push_back(
            std::make_unique<TKVPadListItem>(0x20, 0, 0, 10, 0, 0, "dd.mm.yyyy", -1, -1, nullptr, nullptr));
        grid.PadList.push_back(
            std::make_unique<TKVPadListItem>(0x21, 0, 0, 8, 0, 0, "hh:nn:ss", -1, -1, nullptr, nullptr));
        grid.PadList.push_back(std::make_unique<TKVPadListItem>(0x23, 246, 0, 6, 1, 0, "", -1, -1, nullptr, nullptr));
        // Sensor columns repeat the sensor's index twice and carry a pointer to it; columns
        // without a sensor have -1 and null there. The list is filled before the widths are
        // adjusted and the grid is initialised.
        grid.PadList.push_back(
            std::make_unique<TKVPadListItem>(0x30, 36, 0, 8, 3, 0, "", 0, 0, target.SEN[0].get(), nullptr));
        grid.PadList.push_back(
            std::make_unique<TKVPadListItem>(0x30, 51, 0, 8, 2, 0, "", 1, 1, target.SEN[1].get(), nullptr));
        grid.PadList.push_back(
            std::make_unique<TKVPadListItem>(0x30, 67, 0, 8, 0, 0, "", 2, 2, target.SEN[2].get(), nullptr));
        grid.PadList.push_back(
            std::make_unique<TKVPadListItem>(0x31, 0, 0, 4, 0, 0, "", 0, 0, target.SEN[0].get(), nullptr));
        grid.AdjustColWidths();
        grid.Init();
        grid.scrollTo(grid.model()->index(195, 0));
        Save(grid, out + "/table_" + sfx + ".png");

        {
            TKVFileLOG log;
            log.SetPath(tmp.path() + "/LL00C801.LOG");
            // The log file stays in the temporary folder for both passes. Adding the entries again
            // in the second pass would give eight instead of four, so the English picture shows
            // the German texts too.
            if (lang == 0) {
                const char *texts[] = {"Pumpe ein", "Pumpe aus", "Sonde gezogen", "Kabel gewechselt"};
                for (int i = 0; i < 4; ++i) {
                    TKVFileLOGItem item;
                    // Entries lie 21600 seconds, or six hours, apart, which puts the four of them
                    // on the first day.
                    item.SetTime(kT0 + uint32_t(i) * 21600);
                    item.SetWhat(2);
                    item.SetText(QString::fromUtf8(texts[i]));
                    log.AddItem(item);
                }
            }
            TKVGridLOG logGrid;
            logGrid.resize(720, 160);
            logGrid.fFileLOG = &log;
            logGrid.fTarget = &target;
            logGrid.fIsAdmin = true;
            logGrid.Init();
            logGrid.DrawValuesFromFileV6();
            Save(logGrid, out + "/log_" + sfx + ".png");
        }

        // Three jobs without gaps: the first stops at kT0, the second runs for one day from there,
        // and the third starts where that ends and goes on to the largest signed 32-bit value as
        // an open end.
        target.READ.iNumOfCtrl = 3;
        target.READ.iActiveCtrl = 1;
        target.READ.CTRL[0].iOptions = 1;
        target.READ.CTRL[0].DELTA = 900;
        target.READ.CTRL[0].StartIs = 0;
        target.READ.CTRL[0].StopIs = kT0;
        target.READ.CTRL[1].iOptions = 2;
        target.READ.CTRL[1].sName = "Pumpversuch";
        target.READ.CTRL[1].StartIs = kT0;
        target.READ.CTRL[1].StopIs = kT0 + 86400;
        target.READ.CTRL[2].iOptions = 1;
        target.READ.CTRL[2].DELTA = 3600;
        target.READ.CTRL[2].StartIs = kT0 + 86400;
        target.READ.CTRL[2].StopIs = 2147483647u;
        // The icons are found by position, so the two empty ones keep the last at index 4. The
        // vector is declared before the grid that points to it and so outlives it.
        std::vector<QIcon> icons = {app.style()->standardIcon(QStyle::SP_BrowserReload),
                                    app.style()->standardIcon(QStyle::SP_FileDialogDetailedView), QIcon(), QIcon(),
                                    app.style()->standardIcon(QStyle::SP_MediaPlay)};
        TKVGridCTRL ctrl;
        ctrl.resize(700, 120);
        ctrl.setRowCount(4);
        ctrl.fTarget = &target;
        ctrl.fImageList = &icons;
        ctrl.Refresh();
        Save(ctrl, out + "/control_jobs_" + sfx + ".png");

        TKVThresholdView thr;
        thr.resize(300, 440);
        thr.fExistPrs = true;
        // The figures belong together: 12 - 7.25 gives 4.75 below the casing top at 105, the
        // ground at 104 is one metre lower and gives 3.75, and both lead to the level 100.25. The
        // value lies between the limits 3 and 10.
        thr.fIsInWater = true;
        thr.fMaxValue = 12;
        thr.fValue = 7.25;
        thr.fUnitID = 36;
        thr.fIsROKDefined = thr.fIsGOKDefined = true;
        thr.fROK = 105;
        thr.fGOK = 104;
        thr.fIsTOCDefined = true;
        thr.fAbstichROK = 4.75;
        thr.fAbstichGOK = 3.75;
        thr.fValueNN = 100.25;
        thr.fIsLowDefined = thr.fIsHighDefined = true;
        thr.fThrMode = 0;
        thr.fThrLow = 3;
        thr.fThrHigh = 10;
        thr.fColorThr = Qt::white;
        thr.fColorThrBK = QColor(128, 128, 128);
        thr.fColorThrFont = Qt::white;
        thr.fColorGroundBk = QColor(192, 192, 192);
        Save(thr, out + "/threshold_" + sfx + ".png");
    }
    return rendercheck::Finish();
}
