// Renders the well level picture (dry, normal, flooded), the measurement
// table editors and the single-file conversion dialogs in German and English
// to PNG files, for a person to look at.
// Usage: render_views_more [output folder] (default: render_views_more_out).

#include "views/KVCtrlTableDlg.h"
#include "views/KVCtrlTableItemDlg.h"
#include "views/KVCtrlTablesGrid.h"
#include "views/KVGroundWater.h"

#include "views/KVCnvToAqiKdlDlg.h"
#include "views/KVCnvToHpcKdlDlg.h"
#include "views/KVCnvToTxtKDLDlg.h"
#include "views/KVCnvToUsrKdlDlg.h"
#include "views/KVCnvToXlsKdlDlg.h"

#include "base/KVCnvIniFile.h"
#include "device/KVCtrl.h"
#include "platform/KVRegistry.h"

#include "base/KVLocalization.h"
#include "tests/tools/RenderCheck.h"

#include <QApplication>
#include <QDir>
#include <QDirIterator>
#include <QElapsedTimer>
#include <QFile>
#include <QHBoxLayout>
#include <QLabel>
#include <QProgressBar>
#include <QTemporaryDir>
#include <QTimer>
#include <QVBoxLayout>

#include <cstdio>
#include <functional>
#include <memory>

namespace {

// Set in main before the first widget is rendered.
QString outDir;

// The widget is hidden again on both ways out. A picture that cannot be written is reported on
// stderr, and the run goes on with the next one.
void save(QWidget *w, const QString &name) {
    w->show();
    QApplication::processEvents();
    rendercheck::Check(w, name);
    if (rendercheck::CheckOnly()) {
        w->hide();
        return;
    }
    const QString path = outDir + "/" + name + ".png";
    if (!w->grab().save(path))
        std::fprintf(stderr, "cannot write %s\n", qPrintable(path));
    else
        std::printf("%s\n", qPrintable(path));
    w->hide();
}

// Asks for the language at each call, so the same render functions give different file names in
// the two passes.
QString suffix() { return IsLangEnglish() ? QStringLiteral("_en") : QStringLiteral("_de"); }

// A well as the probe program shows it: 2.00 m of water column over the
// probe at most, heights of casing top and ground as given.
void setWell(TKVGroundWater &g, double value, bool inWater, int rok, int gok) {
    g.ExistPrs = true;
    g.IsInWater = inWater;
    g.Value = value;
    g.MaxValue = 8.0;
    g.UnitID = 36;
    g.Comma = 2;
    // Depths are in metres, rok and gok in centimetres. With value 6.85, rok 60 and gok 100 the
    // water is 1.15 below the casing top and 1.15 + 0.40 = 1.55 below ground, and the level is
    // 112.40 - 1.15 = 111.25. A value above 8.0 makes the depth below the casing top negative.
    g.AbstichROK = 8.0 - value;
    g.AbstichGOK = 8.0 - value - (rok - gok) / 100.0;
    g.ValueNN = 112.40 - g.AbstichROK;
    g.IsTOCDefined = g.IsROKDefined = g.IsGOKDefined = true;
    g.ROK = rok;
    g.GOK = gok;
}

void renderWells() {
    // The cases cover both ends of the range: -0.02 lies below the probe, and 8.40 lies above the
    // 8.0 that setWell uses as the maximum. In between, the casing top is level with, above and
    // below the ground.
    const struct {
        const char *name;
        double value;
        bool inWater;
        int rok, gok;
        bool ghosted;
    } wells[] = {
        {"well_dry", -0.02, false, 100, 100, false},
        {"well_normal", 5.30, true, 100, 100, false},
        {"well_normal_casing_above_ground", 3.10, true, 150, 100, false},
        {"well_normal_pit", 6.85, true, 60, 100, true},
        {"well_flooded", 8.40, true, 100, 100, false},
    };
    for (const auto &w : wells) {
        QWidget frame;
        auto *lay = new QHBoxLayout(&frame);
        lay->setContentsMargins(0, 0, 0, 0);
        // The frame is the parent and deletes the well when it goes out of scope. With no margins
        // and a fixed size, the picture holds nothing but the well.
        auto *g = new TKVGroundWater(&frame);
        setWell(*g, w.value, w.inWater, w.rok, w.gok);
        g->IsGhosted = w.ghosted;
        g->setFixedSize(280, 380);
        lay->addWidget(g);
        save(&frame, QString::fromLatin1(w.name) + suffix());
    }
}

// Each item is a count and an interval in seconds: 60 x 10 is ten minutes, 120 x 30 one hour, 96 x
// 300 eight hours, 48 x 3600 two days and 30 x 86400 thirty days. The names follow the language,
// so the table is built anew in each pass.
TKVCtrlTable sampleTable() {
    TKVCtrlTable t;
    t.sName = LangText("Pumpversuch", "Pump test");
    t.sNameLong = LangText("Absenkung und Wiederanstieg, Brunnen 7", "Drawdown and recovery, well 7");
    for (const TKVCtrlTableItem &i : {TKVCtrlTableItem{60, 10}, TKVCtrlTableItem{120, 30}, TKVCtrlTableItem{96, 300},
                                      TKVCtrlTableItem{48, 3600}, TKVCtrlTableItem{30, 86400}})
        t.AddItem(i);
    return t;
}

void renderEditors() {
    TKVCtrlTable t = sampleTable();
    {
        TKVCtrlTableDlgForm dlg;
        dlg.SetData(&t, QStringLiteral("pumpversuch.kvxtab.json"));
        dlg.adjustSize();
        save(&dlg, "table_editor" + suffix());
    }
    {
        // The editor as it looks for a new table, with no items and no file name yet.
        TKVCtrlTable empty;
        TKVCtrlTableDlgForm dlg;
        dlg.SetData(&empty, QString());
        dlg.adjustSize();
        save(&dlg, "table_editor_new" + suffix());
    }
    // One interval is an hour and a half, the other exactly seven days, so the entry dialog is
    // seen with a broken and a whole unit.
    for (uint32_t delta : {uint32_t(5400), uint32_t(604800)}) {
        TKVCtrlTableItemDlgForm item;
        item.ui32Count = 96;
        item.ui32Delta = delta;
        item.adjustSize();
        save(&item, QStringLiteral("table_entry_%1").arg(delta) + suffix());
    }
    {
        TKVCtrlTableList list;
        // The list owns its tables, so it gets a copy and t itself stays unchanged.
        list.Tables.push_back(std::make_unique<TKVCtrlTable>(t));
        list.Tables.back()->sFileName = QStringLiteral("pumpversuch.kvxtab.json");
        auto daily = std::make_unique<TKVCtrlTable>();
        daily->sName = LangText("Tagesgang", "Daily cycle");
        daily->sNameLong = LangText("Stündlich, eine Woche", "Hourly for one week");
        // 168 measurements at 3600 seconds make the seven days named in the long text.
        daily->AddItem({168, 3600});
        daily->sFileName = QStringLiteral("tagesgang.kvxtab.json");
        list.Tables.push_back(std::move(daily));
        TKVCtrlTablesGrid grid;
        grid.DrawList(&list);
        grid.resize(760, 110);
        save(&grid, "tables_grid" + suffix());
    }
}

// The conversion fixture recording of the tests, its data file made longer
// so that a conversion takes a few steps.
QString recordingRoot;
// Like recordingRoot and formatFile, filled by makeRecording and read by renderConversionDialogs.
// The two folders end in a slash because file names are appended directly.
QString exportFolder;
QString formatFile;
constexpr int kRecSize = 14;
// At 60 seconds apart, 3000 records span 50 hours.
constexpr int kRecords = 3000;
constexpr uint32_t kStep = 60;

// Copies the fixture into the work folder, replaces its six records by 3000 and writes a small
// user format. Returns false if the data file cannot be opened or is not exactly 84 bytes long.
bool makeRecording(const QString &work) {
    // Found from the path of this source file, so the source tree must still be where it was at
    // build time.
    const QString src = QFileInfo(QStringLiteral(__FILE__)).absolutePath() + "/../fixtures/conversion/recording";
    recordingRoot = work + "/data/";
    exportFolder = work + "/Export/";
    QDir().mkpath(exportFolder);
    QDirIterator it(src, QDir::Files, QDirIterator::Subdirectories);
    while (it.hasNext()) {
        const QString from = it.next();
        const QString to = recordingRoot + QDir(src).relativeFilePath(from);
        // QFile::copy does not create folders, so the target folder is made first. The relative
        // path keeps the fixture's folder structure.
        QDir().mkpath(QFileInfo(to).absolutePath());
        QFile::copy(from, to);
    }
    QFile f(recordingRoot + "L/L1234/01/DL123401.KDL");
    if (!f.open(QIODevice::ReadWrite))
        return false;
    const QByteArray six = f.readAll();
    if (six.size() != 6 * kRecSize)
        return false;
    // The time is stored low byte first in the first four bytes. Its top bit is used as a marker
    // and is masked off to get the plain start time.
    uint32_t first = 0;
    for (int i = 0; i < 4; ++i)
        first |= uint32_t(uint8_t(six[i])) << (8 * i);
    first &= 0x7FFFFFFFu;
    QByteArray data;
    for (int i = 0; i < kRecords; ++i) {
        // The six records are repeated in turn and get new times: record 7 has the values of
        // record 1 and the start time plus 420 seconds.
        QByteArray rec = six.mid((i % 6) * kRecSize, kRecSize);
        // The marker bit shares a byte with the time, so it is saved before the time is written
        // over it and set again afterwards.
        const uint32_t marker = uint32_t(uint8_t(rec[3])) & 0x80u;
        const uint32_t t = first + uint32_t(i) * kStep;
        for (int b = 0; b < 4; ++b)
            rec[b] = char((t >> (8 * b)) & 0xFF);
        rec[3] = char(uint8_t(rec[3]) | marker);
        data += rec;
    }
    f.resize(0);
    // Reading has left the position at the old end; without the seek the new data would start
    // behind a gap of 84 bytes.
    f.seek(0);
    f.write(data);
    formatFile = work + "/Pegel.LFW";
    TCnvElem head, date, sep;
    head.iType = 32;
    head.sText = QStringLiteral("Pegel");
    date.iType = 49;
    sep.iType = 16;
    sep.sText = QStringLiteral(";");
    TKVCnvIniFile().SaveToFile(formatFile, QStringLiteral("Pegel"), 1, {{head}}, {date, sep});
    return true;
}

// Shows a dialog, lets its engine take a few steps and stops it there.
void renderRunning(TKVCnvKDLDlgForm &dlg, const QString &name) {
    int ticks = 0;
    // The lambda refers to the local ticks, so the dialog must not handle further timer events
    // after this function returns; the callers let it go out of scope at once.
    QObject::connect(dlg.TimAction, &QTimer::timeout, &dlg, [&] {
        if (++ticks == 5)
            dlg.TimAction->stop();
    });
    dlg.show();
    QElapsedTimer wait;
    wait.start();
    constexpr int kRenderWaitMs = 3000;
    // Three things end the wait: the fifth tick, the dialog closing by itself, and a limit of
    // three seconds for an engine that does not get that far.
    while (ticks < 5 && dlg.isVisible() && wait.elapsed() < kRenderWaitMs)
        QApplication::processEvents(QEventLoop::AllEvents, 20);
    // One more pass, so that repaints posted by the last step reach the picture.
    QApplication::processEvents();
    rendercheck::Check(&dlg, name);
    const QString path = outDir + "/" + name + ".png";
    if (!rendercheck::CheckOnly() && !dlg.grab().save(path))
        std::fprintf(stderr, "cannot write %s\n", qPrintable(path));
    else if (!rendercheck::CheckOnly())
        std::printf("%s\n", qPrintable(path));
    dlg.done(2);
}

// The steps are the same for each format: take the defaults, point the path to the private export
// folder, save the options under the key, then give the dialog that key. Saving has to come before
// SetData.
void renderConversionDialogs() {
    const uint32_t hkcu = uint32_t(kvplatform::HKEY_CURRENT_USER);
    const QString dev = QStringLiteral("AL123401.DEV");
    {
        TKVOptCnvTxtKDL o;
        KVOptCnvTxtKDL::SetDefaults(o);
        o.Path = exportFolder;
        KVOptCnvTxtKDL::SaveToRegistry(kvplatform::HKEY_CURRENT_USER, kOptCnvTxtKDLKey, o);
        TKVCnvToTxtKDLDlgForm dlg;
        dlg.SetData(dev, recordingRoot, kOptCnvTxtKDLKey, hkcu, true, false, 0, 2147483647);
        renderRunning(dlg, "conversion_text" + suffix());
    }
    {
        TKVOptCnvAqiKDL o;
        KVOptCnvAqiKDL::SetDefaults(o);
        o.Path = exportFolder;
        KVOptCnvAqiKDL::SaveToRegistry(kvplatform::HKEY_CURRENT_USER, kOptCnvAqiKDLKey, o);
        TKVCnvToAqiKdlDlgForm dlg;
        dlg.SetData(dev, recordingRoot, kOptCnvAqiKDLKey, hkcu, true, false, 0, 2147483647);
        renderRunning(dlg, "conversion_aquainfo" + suffix());
    }
    {
        TKVOptCnvHpcKDL o;
        KVOptCnvHpcKDL::SetDefaults(o);
        o.Path = exportFolder;
        KVOptCnvHpcKDL::SaveToRegistry(kvplatform::HKEY_CURRENT_USER, kOptCnvHpcKDLKey, o);
        TKVCnvToHpcKdlDlgForm dlg;
        dlg.SetData(dev, recordingRoot, kOptCnvHpcKDLKey, hkcu, true, false, 0, 2147483647);
        renderRunning(dlg, "conversion_hydra" + suffix());
    }
    {
        TKVOptCnvUsrKDL o;
        KVOptCnvUsrKDL::SetDefaults(o);
        o.Path = exportFolder;
        KVOptCnvUsrKDL::SaveToRegistry(kvplatform::HKEY_CURRENT_USER, kOptCnvUsrKDLKey, o);
        TKVCnvToUsrKdlDlgForm dlg;
        // This dialog also needs the format file that makeRecording has written.
        dlg.SetData(dev, recordingRoot, kOptCnvUsrKDLKey, formatFile, hkcu, true, false, 0, 2147483647);
        renderRunning(dlg, "conversion_userformat" + suffix());
    }
    {
        TKVOptCnvXlsKDL o;
        KVOptCnvXlsKDL::SetDefaults(o);
        o.Path = exportFolder;
        KVOptCnvXlsKDL::SaveToRegistry(kvplatform::HKEY_CURRENT_USER, kOptCnvXlsKDLKey, o);
        TKVCnvToXlsKdlDlgForm dlg;
        dlg.SetData(dev, recordingRoot, kOptCnvXlsKDLKey, hkcu, true, false, 0, 2147483647, false);
        renderRunning(dlg, "conversion_excel" + suffix());
    }
    {
        // Before the engine has scanned the file: the open ends of the period.
        TKVCnvToTxtKDLDlgForm dlg;
        // Uses the text options saved in the first block, so that block has to run before this
        // one.
        dlg.SetData(dev, recordingRoot, kOptCnvTxtKDLKey, hkcu, true, false, 0, 2147483647);
        dlg.show();
        // Stopped both before and after the events are handled, since showing the dialog may start
        // the timer again. save handles events once more and would otherwise let the engine move
        // on.
        dlg.TimAction->stop();
        QApplication::processEvents();
        dlg.TimAction->stop();
        save(&dlg, "conversion_text_start" + suffix());
        dlg.done(2);
    }
}

} // namespace

int main(int argc, char **argv) {
    // A variable that is set but empty counts as missing here. Qt reads it when QApplication is
    // constructed, so it has to be set before.
    if (qEnvironmentVariableIsEmpty("QT_QPA_PLATFORM"))
        qputenv("QT_QPA_PLATFORM", "offscreen");
    // The conversion dialogs read their options from the settings: keep
    // them, the recording and the converted files in a private folder.
    QTemporaryDir work;
    // Set before anything reads the settings, so that the options written below do not end up in
    // the user's own.
    qputenv("HOME", work.path().toLocal8Bit());
    qputenv("XDG_CONFIG_HOME", (work.path() + "/config").toLocal8Bit());
    qputenv("XDG_DATA_HOME", (work.path() + "/share").toLocal8Bit());
    rendercheck::TakeCheckFlag(argc, argv);
    QApplication app(argc, argv);
    outDir = argc > 1 ? QString::fromLocal8Bit(argv[1]) : QStringLiteral("render_views_more_out");
    QDir().mkpath(outDir);
    if (!makeRecording(work.path()))
        std::fprintf(stderr, "the fixture recording was not found; no conversion dialogs\n");
    for (int lang : {kLangGerman, kLangEnglish}) {
        // The language comes first: the sample tables, the dialogs and the file name suffix depend
        // on it.
        CachedLanguage = lang;
        InstallQtTranslator();
        renderWells();
        renderEditors();
        if (!recordingRoot.isEmpty())
            renderConversionDialogs();
    }
    return rendercheck::Finish();
}
