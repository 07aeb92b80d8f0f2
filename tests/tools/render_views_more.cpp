// Renders the well level picture (dry, normal, flooded), the measurement
// table editors and the single-file conversion dialogs in German and English
// to PNG files, for a person to look at.
// Usage: render_views_more [output folder] (default: render_views_more_out).

#include "views/KVCtrlTableDlg.h"
#include "views/KVCtrlTableItemDlg.h"
#include "views/KVCtrlTablesGrid.h"
#include "views/KVGroundWater.h"

#include "device/KVCtrl.h"

#include "base/KVLocalization.h"

#include <QApplication>
#include <QDir>
#include <QHBoxLayout>
#include <QLabel>
#include <QVBoxLayout>

#include <cstdio>
#include <functional>
#include <memory>

namespace {

QString outDir;

void save(QWidget *w, const QString &name) {
    w->show();
    QApplication::processEvents();
    const QString path = outDir + "/" + name + ".png";
    if (!w->grab().save(path))
        std::fprintf(stderr, "cannot write %s\n", qPrintable(path));
    else
        std::printf("%s\n", qPrintable(path));
    w->hide();
}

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
    g.AbstichROK = 8.0 - value;
    g.AbstichGOK = 8.0 - value - (rok - gok) / 100.0;
    g.ValueNN = 112.40 - g.AbstichROK;
    g.IsTOCDefined = g.IsROKDefined = g.IsGOKDefined = true;
    g.ROK = rok;
    g.GOK = gok;
}

void renderWells() {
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
        auto *g = new TKVGroundWater(&frame);
        setWell(*g, w.value, w.inWater, w.rok, w.gok);
        g->IsGhosted = w.ghosted;
        g->setFixedSize(280, 380);
        lay->addWidget(g);
        save(&frame, QString::fromLatin1(w.name) + suffix());
    }
}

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
        TKVCtrlTable empty;
        TKVCtrlTableDlgForm dlg;
        dlg.SetData(&empty, QString());
        dlg.adjustSize();
        save(&dlg, "table_editor_new" + suffix());
    }
    for (uint32_t delta : {uint32_t(5400), uint32_t(604800)}) {
        TKVCtrlTableItemDlgForm item;
        item.ui32Count = 96;
        item.ui32Delta = delta;
        item.adjustSize();
        save(&item, QStringLiteral("table_entry_%1").arg(delta) + suffix());
    }
    {
        TKVCtrlTableList list;
        list.Tables.push_back(std::make_unique<TKVCtrlTable>(t));
        list.Tables.back()->sFileName = QStringLiteral("pumpversuch.kvxtab.json");
        auto daily = std::make_unique<TKVCtrlTable>();
        daily->sName = LangText("Tagesgang", "Daily cycle");
        daily->sNameLong = LangText("Stündlich, eine Woche", "Hourly for one week");
        daily->AddItem({168, 3600});
        daily->sFileName = QStringLiteral("tagesgang.kvxtab.json");
        list.Tables.push_back(std::move(daily));
        TKVCtrlTablesGrid grid;
        grid.DrawList(&list);
        grid.resize(760, 110);
        save(&grid, "tables_grid" + suffix());
    }
}

} // namespace

int main(int argc, char **argv) {
    if (qEnvironmentVariableIsEmpty("QT_QPA_PLATFORM"))
        qputenv("QT_QPA_PLATFORM", "offscreen");
    QApplication app(argc, argv);
    outDir = argc > 1 ? QString::fromLocal8Bit(argv[1]) : QStringLiteral("render_views_more_out");
    QDir().mkpath(outDir);
    for (int lang : {kLangGerman, kLangEnglish}) {
        CachedLanguage = lang;
        renderWells();
        renderEditors();
    }
    return 0;
}
