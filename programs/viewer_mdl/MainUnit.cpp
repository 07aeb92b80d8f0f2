/*
 * Builds and runs the main window that shows one logger recording as overview, graph, table and
 * report. The constructor creates actions, menus and pages without texts or data; FormShow() then
 * reads the command line and settings, sets the texts and calls LoadFiles(). That reads the device
 * file first, because its record size is needed to open the data, and hands over to
 * UpdateFromFile(), which Refresh uses too. Data and log are read from a working copy, the device
 * file from the project. GraphList, the rows of ListBoxGrp and the curves of GRP describe the same
 * elements by index, so a change must reach all three.
 */
#include "programs/viewer_mdl/MainUnit.h"

#include "base/KVAbout.h"
#include "base/KVDecl_MDLV2.h"
#include "base/KVFileTools.h"
#include "base/KVHotKeyManager.h"
#include "base/KVLocalization.h"
#include "base/KVMessageBox.h"
#include "base/KVPrinter.h"
#include "base/KVTime.h"
#include "base/KVTimeZone.h"
#include "base/KVVersion.h"
#include "device/KVGraphDeclKVL.h"
#include "platform/KVFormat.h"
#include "platform/KVShellLaunch.h"
#include "programs/viewer_mdl/Conversions.h"
#include "programs/viewer_mdl/OptionsFilterDlg.h"
#include "programs/viewer_mdl/OptionsGrpDlg.h"
#include "programs/viewer_mdl/OptionsTabDlg.h"
#include "programs/viewer_mdl/PrintMDL.h"
#include "views/KVAxisYMDL.h"
#include "views/KVFilterDlg.h"
#include "views/KVGraphMDL.h"
#include "views/KVGrid_MDLV2.h"
#include "views/KVModulePictures.h"
#include "views/KVOptTab_MDLV2.h"
#include "views/KVPad_MDLV2.h"
#include "views/KVPlotKVL.h"
#include "views/KVPrintDlg.h"
#include "views/KVSelectGraphDlgMDL.h"

#include <QAction>
#include <QApplication>
#include <QCheckBox>
#include <QFile>
#include <QFileInfo>
#include <QGridLayout>
#include <QHBoxLayout>
#include <QHeaderView>
#include <QLabel>
#include <QListWidget>
#include <QMenu>
#include <QMenuBar>
#include <QPainter>
#include <QPlainTextEdit>
#include <QScreen>
#include <QSignalBlocker>
#include <QSplitter>
#include <QStatusBar>
#include <QStyledItemDelegate>
#include <QTabWidget>
#include <QTableWidget>
#include <QTextStream>
#include <QToolBar>
#include <QVBoxLayout>

namespace Viewer::MDL {

namespace {

// Both texts are decoded as UTF-8 because the German ones hold umlauts. The choice is made at the
// moment of the call, so a widget keeps its old text until it is set again, which is what
// Translate() is for.
QString L(const char *de, const char *en) { return LangText(QString::fromUtf8(de), QString::fromUtf8(en)); }

// One wording for both languages. LoadFiles() shows it for a rejected name as well as for a device
// file that cannot be read.
QString InvalidFileText() { return QStringLiteral("Invalid file"); }

constexpr int kPrintMargin = 127; // tenths of a millimetre
// Used twice, in the constructor and again in FormShow(). The splitter sizes on the graph page,
// 220 and 680, add up to this width.
constexpr int kFormWidth = 900, kFormHeight = 700;
QString NoDataText() { return L("Keine Messdaten gefunden !", "No measurement data found!"); }

// The row must already exist, and there may be no more cells than columns. The table takes
// ownership of the new items and deletes those it replaces.
void SetRow(QTableWidget *g, int row, const QStringList &cells) {
    for (int c = 0; c < cells.size(); ++c) {
        auto *item = new QTableWidgetItem(cells[c]);
        // Table items are editable by default, so the flag is taken away to keep the tables for
        // reading only.
        item->setFlags(item->flags() & ~Qt::ItemIsEditable);
        g->setItem(row, c, item);
    }
}

// The number of widths sets the number of columns, so widths, header and the cells given to
// SetRow() must have the same length. The column count comes before the labels, because labels
// beyond the existing columns would be dropped.
void SetupGrid(QTableWidget *g, const QList<int> &widths, const QStringList &header, int rows) {
    g->clear();
    g->setColumnCount(int(widths.size()));
    g->setRowCount(rows);
    g->setHorizontalHeaderLabels(header);
    for (int c = 0; c < widths.size(); ++c)
        g->setColumnWidth(c, widths[c]);
}

// The designed widths, widened where a heading or a cell needs more (a
// range of -10000 digits, an English heading).
void FitGridColumns(QTableWidget *g) {
    for (int c = 0; c < g->columnCount(); ++c) {
        // The designed width must be read before resizeColumnToContents() overwrites it. A column
        // designed at 45 whose contents need 60 stays at 60; one that needs only 30 goes back to
        // 45.
        const int designed = g->columnWidth(c);
        g->resizeColumnToContents(c);
        if (g->columnWidth(c) < designed)
            g->setColumnWidth(c, designed);
    }
}

// QTabWidget shows the page of a tab made visible even when another page
// is current; only the current page may be on screen.
void ShowTab(QTabWidget *aTabs, QWidget *aPage, bool aVisible) {
    // The page must already be a tab of aTabs, because the tab is found by its widget and
    // indexOf() gives -1 for a stranger.
    const int i = aTabs->indexOf(aPage);
    aTabs->setTabVisible(i, aVisible);
    if (aTabs->currentWidget() != aPage)
        aPage->hide();
}

// Callers compare nothing with this text; it is for display in the "recorded" column and follows
// the language at the time the table is filled.
QString YesNo(bool b) { return b ? L("JA", "YES") : L("NEIN", "NO"); }

// Unit and mode the graph shows an element in. Only a probe sensor has
// them; an input may carry those of an earlier element (the select-graph
// dialog keeps them), which would turn its value axis round.
int32_t ShownUnit(const TKVGraphElemMDL &e) { return e.iGroup == kGroupPB ? e.iUnitID : 0; }
// Follows the same rule as ShownUnit(). Adding and editing an element both go through these two,
// so a curve gets the same unit and mode whichever way it was set.
int32_t ShownMode(const TKVGraphElemMDL &e) { return e.iGroup == kGroupPB ? e.iModeID : 0; }

// Owner-drawn entry of the graph list: the list text in bold, the sensor
// name below it, and a sample of the curve's line and symbol.
class TGraphListDelegate : public QStyledItemDelegate {
public:
    // The parent owns the delegate. The form is only borrowed and must outlive it, since paint()
    // reads GraphList and MDL through it.
    TGraphListDelegate(TMainForm *aForm, QObject *aParent) : QStyledItemDelegate(aParent), fForm(aForm) {}
    // Room for the parts paint() places: the title from 2 to 20, the sensor name from 20 to 36 and
    // the sample line at 36, with 10 pixels left below for the symbols.
    static constexpr int kItemHeight = 46;
    QSize sizeHint(const QStyleOptionViewItem &o, const QModelIndex &) const override {
        return QSize(o.rect.width(), kItemHeight);
    }
    void paint(QPainter *p, const QStyleOptionViewItem &o, const QModelIndex &i) const override {
        const int row = i.row();
        // GraphList can be shorter than the list box for a moment: RemoveGraphElement() erases the
        // element before it takes the row out. Such a row is left unpainted instead of reading
        // past the end.
        if (row < 0 || row >= int(fForm->GraphList.size()))
            return;
        const TKVGraphElemMDL &e = fForm->GraphList[size_t(row)];
        const QRect r = o.rect;
        const bool selected = (o.state & QStyle::State_Selected) != 0;
        // The painter is shared with the other rows, so pen and font must be put back by the
        // restore() at the end; an early return between the two would leak them into the next row.
        p->save();
        p->fillRect(r, selected ? o.palette.highlight() : o.palette.base());
        p->setPen(selected ? o.palette.highlightedText().color() : o.palette.text().color());
        const QRect check(r.left() + 4, r.top() + 4, 14, 14);
        QStyleOptionButton box;
        box.rect = check;
        // The box shows the item's own check state, not iOptions. ListBoxGrpClick() copies that
        // state into bit 2 of iOptions, so both agree once the click is handled.
        box.state = QStyle::State_Enabled |
                    (i.data(Qt::CheckStateRole).toInt() == Qt::Checked ? QStyle::State_On : QStyle::State_Off);
        QApplication::style()->drawControl(QStyle::CE_CheckBox, &box, p);
        QFont f = o.font;
        f.setBold(true);
        p->setFont(f);
        const int x = r.left() + 5 + 20;
        p->drawText(QRect(x, r.top() + 2, r.width() - x, 18), Qt::AlignLeft | Qt::AlignVCenter,
                    GraphElementListText(fForm->MDL, e));
        f.setBold(false);
        p->setFont(f);
        p->drawText(QRect(x, r.top() + 20, r.width() - x, 16), Qt::AlignLeft | Qt::AlignVCenter,
                    GraphElementSensorName(fForm->MDL, e));
        const QColor col = KVGraphDeclKVL::ColorRefToQColor(e.iColor);
        // A line ID of 0 still has to be visible, so the pen is at least 1 wide: 0 gives 1, 3
        // gives 3.
        p->setPen(QPen(col, std::max(1, int(e.iLineID))));
        p->drawLine(r.left() + 125, r.top() + 36, r.left() + 185, r.top() + 36);
        // Symbols sit on both ends and the middle of the sample line, which runs from 125 to 185:
        // 125 + 30 = 155.
        for (int sx : {125, 155, 185})
            TKVPlotKVL::PaintValueAtPos(*p, r.left() + sx, r.top() + 36, e.iColor, e.iDotID, (e.iOptions & 4) != 0);
        // The separator lies on the last pixel row of the entry, so it is drawn after the
        // background and the sample, with its own pen.
        p->setPen(QPen(Qt::black, 1));
        p->drawLine(r.left(), r.bottom(), r.right(), r.bottom());
        p->restore();
    }

private:
    TMainForm *fForm;
};

// Name, German and English caption, shortcut of every action of the window.
struct TActionDef {
    const char *Name, *De, *En;
    // A key code of 0 means the action has no shortcut; BuildActions() tests for it and then sets
    // none.
    QKeyCombination Key;
};
// Name is the key under which the action is stored and looked up at run time. It must be unique
// and spelled exactly as in the menus, tool bars and enable lists, because the compiler cannot
// catch a wrong name.
const TActionDef kActions[] = {
    {"EndProgram", "Viewer &beenden", "Close &viewer", Qt::Key(0)},
    {"Convert", "&Konvertieren", "&Convert", Qt::Key_F7},
    {"FilterMDL", "&Filtern", "&Filter", Qt::CTRL | Qt::Key_F7},
    {"PrintData", "&Drucken", "&Print", Qt::Key(0)},
    {"Refresh", "&Aktualisieren", "&Refresh", Qt::Key_F5},
    {"ShowFilterMDL", "Gefilterte Daten anzeigen", "Show filtered data", Qt::CTRL | Qt::Key_F},
    {"GraphInvertColor", "&Hintergrund schwarz", "&Black background", Qt::CTRL | Qt::Key_H},
    {"GraphAllInOne", "&Alle Sensoren anzeigen", "&Show all sensors", Qt::CTRL | Qt::Key_F10},
    {"GraphZoomAll", "&Gesamtansicht", "&Overall view", Qt::Key_F10},
    {"GraphZoomUndo", "&Letzte Ansicht", "&Last view", Qt::SHIFT | Qt::Key_F10},
    {"GraphZoomAllX", "&Ganzer Bereich", "&Full range", Qt::CTRL | Qt::Key_F8},
    {"GraphZoomInX", "Ausschnitt &vergrößern", "Zoom &in", Qt::Key_F8},
    {"GraphZoomOutX", "Ausschnitt er&weitern", "Zoom &out", Qt::SHIFT | Qt::Key_F8},
    {"GraphScrollHomeX", "Zum &Anfang", "To &beginning", Qt::Key(0)},
    {"GraphScrollEndX", "Zum &Ende", "To &end", Qt::Key(0)},
    {"GraphZoomAllY", "&Ganzer Bereich", "&Full range", Qt::CTRL | Qt::Key_F9},
    {"GraphZoomInY", "Ausschnitt &vergrößern", "Zoom &in", Qt::Key_F9},
    {"GraphZoomOutY", "Ausschnitt er&weitern", "Zoom &out", Qt::SHIFT | Qt::Key_F9},
    {"GraphScrollHomeY", "Zum &Nullpunkt", "To &zero point", Qt::Key(0)},
    {"GraphScrollEndY", "Zum &Maximalwert", "To &maximum value", Qt::Key(0)},
    {"GraphLogX", "Logaritmische Darstellung", "Logarithmic display", Qt::CTRL | Qt::Key_L},
    {"GraphEdit", "Grafik b&earbeiten", "Edit &graph", Qt::Key(0)},
    {"GraphListUp", "Grafikliste &auf", "Graph list &up", Qt::Key(0)},
    {"GraphListDown", "Grafikliste a&b", "Graph list &down", Qt::Key(0)},
    {"GraphNew", "Neues Grafikelement", "New graph element", Qt::Key(0)},
    {"GraphDelete", "Grafikelement entfernen", "Remove graph element", Qt::Key(0)},
    {"GraphScan", "Grafikliste automatisch erzeugen", "Create graph list automatically", Qt::Key(0)},
    {"OptionsTab", "&Tabelle", "&Table", Qt::Key(0)},
    {"OptionsCnvTxt", "&Textformat", "&Text format", Qt::Key(0)},
    {"OptionsCnvHpc", "&Hydra Textformat", "&Hydra text format", Qt::Key(0)},
    {"OptionsCnvXls", "E&xcel", "E&xcel", Qt::Key(0)},
    {"ShowInfo", "&Hilfezeilen an/aus", "&Toggle help lines", Qt::Key_F1},
    {"ShowAboutDlg", "&Info über ...", "&About ...", Qt::Key(0)},
    {"OptionsEnv", "&Einstellungen", "&Settings", Qt::Key(0)},
};

// Hints of the list actions, which have no menu entry of their own.
struct THintDef {
    const char *Name, *De, *En;
};
// Translate() looks these names up among the actions, so an entry here needs a matching one in
// kActions.
const THintDef kHints[] = {
    {"GraphNew", "Neues Grafikelement erzeugen", "Create new graph element"},
    {"GraphDelete", "Ausgewähltes Grafikelement entfernen", "Remove selected graph element"},
    {"GraphScan", "Liste der Grafikelemente automatisch erzeugen", "Create list of graph elements automatically"},
};

// The graph actions that the data and the list switch on and off.
const char *const kGraphActions[] = {
    "GraphAllInOne",    "GraphZoomAll",     "GraphZoomUndo", "GraphZoomAllX", "GraphZoomInX",  "GraphZoomOutX",
    "GraphScrollHomeX", "GraphScrollEndX",  "GraphZoomAllY", "GraphZoomInY",  "GraphZoomOutY", "GraphScrollHomeY",
    "GraphScrollEndY",  "GraphNew",         "GraphEdit",     "GraphDelete",   "GraphScan",     "GraphListUp",
    "GraphListDown",    "GraphInvertColor", "GraphLogX"};

} // namespace

// Has to run before anything asks for an action by name, so it comes ahead of the menus and tool
// bars in the constructor. The actions have no caption yet; Translate() gives them one.
void TMainForm::BuildActions() {
    for (const TActionDef &d : kActions) {
        auto *a = new QAction(this);
        a->setObjectName(QString::fromLatin1(d.Name));
        if (d.Key.key() != Qt::Key(0))
            a->setShortcut(QKeySequence(d.Key));
        // The form is the parent and deletes the actions; the map only finds them by name.
        Act.insert(a->objectName(), a);
    }
    for (const char *n : {"ShowFilterMDL", "GraphInvertColor", "GraphLogX", "GraphAllInOne"})
        A(n)->setCheckable(true);
    ActRefresh = A("Refresh");
    ActEndProgram = A("EndProgram");
    // Named in the design but without a handler.
    A("OptionsEnv")->setEnabled(false);
    // The lambdas are stored now and run on a click. They may therefore name GRP, Cnv or Pages,
    // which the constructor creates only after this method. With the form as context the
    // connections end with it.
    auto on = [this](const char *aName, auto aSlot) { connect(A(aName), &QAction::triggered, this, aSlot); };
    on("EndProgram", [this] { close(); });
    on("Refresh", [this] { UpdateFromFile(); });
    // Qt has already flipped the check mark of a checkable action when triggered arrives. The mark
    // is set again from the graph's own flag, so it shows the mode the graph is really in.
    on("GraphAllInOne", [this] {
        GRP->SetAllInOneMode();
        A("GraphAllInOne")->setChecked(GRP->fIsAllInOne);
    });
    on("GraphZoomAll", [this] { GRP->ZoomAll(); });
    on("GraphZoomUndo", [this] { GRP->Restore(); });
    on("GraphZoomAllX", [this] { GRP->ZoomAllX(); });
    on("GraphZoomInX", [this] { GRP->ZoomInX(); });
    on("GraphZoomOutX", [this] { GRP->ZoomOutX(); });
    on("GraphScrollHomeX", [this] { GRP->ScrollHomeX(); });
    on("GraphScrollEndX", [this] { GRP->ScrollEndX(); });
    on("GraphZoomAllY", [this] { GRP->ZoomAllY(GRP->ActiveChn); });
    on("GraphZoomInY", [this] { GRP->ZoomInY(); });
    on("GraphZoomOutY", [this] { GRP->ZoomOutY(); });
    on("GraphScrollHomeY", [this] { GRP->ScrollHomeY(); });
    on("GraphScrollEndY", [this] { GRP->ScrollEndY(); });
    on("GraphInvertColor", [this] {
        GRP->InvertBG();
        GraphInvertColorChecked();
    });
    // EnableGraphActions() sets the check mark from the graph and switches off the five actions
    // that are not available on a logarithmic axis.
    on("GraphLogX", [this] {
        GRP->LogXOnOff();
        EnableGraphActions();
    });
    on("GraphEdit", [this] { GraphEdit(); });
    on("GraphListUp", [this] { GraphListUp(); });
    on("GraphListDown", [this] { GraphListDown(); });
    on("GraphNew", [this] { GraphNew(); });
    on("GraphDelete", [this] { GraphDelete(); });
    on("GraphScan", [this] { GraphScan(); });
    on("ShowInfo", [this] { ShowInfo(); });
    // The end time goes before the start time here, in the order of the parameters aTo and aFrom
    // of DoConvert(). Both are plain numbers, so swapping them would compile without a warning.
    on("Convert",
       [this] { DoConvert(MainDEV.NameAndExt(), A("ShowFilterMDL")->isChecked(), MainDTA.Last(), MainDTA.First()); });
    on("FilterMDL", [this] { FilterMDL(); });
    on("PrintData", [this] { PrintData(); });
    on("OptionsTab", [this] { OptionsTab(); });
    on("OptionsCnvTxt", [this] { Cnv->OptionsCnvTxt(); });
    on("OptionsCnvHpc", [this] { Cnv->OptionsCnvHpc(); });
    on("OptionsCnvXls", [this] { Cnv->OptionsCnvXls(); });
    on("ShowAboutDlg", [this] {
        TKVAbout about(this);
        about.ProductMain = QStringLiteral("Limnoro NG");
        about.ProductName = QStringLiteral("MDL Viewer");
        about.Version = QStringLiteral("Version ") + GetFileVersionStr(QCoreApplication::applicationFilePath(), true);
        about.Execute();
    });
}

// Only builds the window and wires its parts; no recording is opened and no setting read here.
// FormShow() must follow to fill in the texts and load the data.
TMainForm::TMainForm(QWidget *parent) : QMainWindow(parent) {
    // MDL keeps a pointer to the form's own file object. LoadFiles() sets the path of MainDEV
    // later, so the object must stay the same one.
    MDL.FileDEV = &MainDEV;
    // The designed size from the first show on, not only after the command
    // line was read.
    resize(kFormWidth, kFormHeight);
    BuildActions();
    // Creates a menu without a title and remembers both texts for Translate(). A null parent puts
    // the menu in the menu bar, otherwise it becomes a submenu.
    auto sub = [this](QMenu *aParent, const char *de, const char *en) {
        QMenu *m = aParent ? aParent->addMenu(QString()) : menuBar()->addMenu(QString());
        fMenuTexts.push_back({m, QString::fromUtf8(de), QString::fromUtf8(en)});
        return m;
    };
    // A null pointer in the list stands for a separator line. The menus share the action objects,
    // so enabling or checking one shows in each menu and tool bar that holds it.
    auto add = [this](QMenu *m, std::initializer_list<const char *> names) {
        for (const char *n : names) {
            if (n)
                m->addAction(A(n));
            else
                m->addSeparator();
        }
    };
    QMenu *file = sub(nullptr, "Main", "Main");
    add(file, {"Convert", "FilterMDL", "PrintData", nullptr, "Refresh", nullptr, "EndProgram"});
    ViewMenu = sub(nullptr, "&Ansicht", "&View");
    // The number of the entry is the number of the tab it opens, so the order must match the
    // addTab() calls for Pages further down and the texts in Translate(). The lambda captures i by
    // value, as the loop is long over when it runs.
    for (int i = 0; i < 4; ++i) {
        ActView[i] = ViewMenu->addAction(QString());
        connect(ActView[i], &QAction::triggered, this, [this, i] { Pages->setCurrentIndex(i); });
    }
    add(ViewMenu, {nullptr, "ShowFilterMDL"});
    QMenu *graph = sub(nullptr, "G&rafik", "G&raph");
    add(sub(graph, "&X-Achse", "&X axis"),
        {"GraphZoomAllX", "GraphZoomInX", "GraphZoomOutX", "GraphScrollHomeX", "GraphScrollEndX", "GraphLogX"});
    add(sub(graph, "&Y-Achse", "&Y axis"),
        {"GraphZoomAllY", "GraphZoomInY", "GraphZoomOutY", "GraphScrollHomeY", "GraphScrollEndY"});
    add(sub(graph, "&Ansicht", "&View"), {"GraphZoomAll", "GraphZoomUndo", "GraphAllInOne"});
    add(sub(graph, "&Liste", "&List"), {"GraphEdit", nullptr, "GraphListUp", "GraphListDown"});
    add(graph, {nullptr, "GraphInvertColor"});
    // The graph page's pop-up menu; its list entries are there for the
    // design's sake and do nothing.
    GraphPopup = new QMenu(this);
    add(sub(GraphPopup, "&X-Achse", "&X axis"),
        {"GraphZoomAllX", "GraphZoomInX", "GraphZoomOutX", "GraphScrollHomeX", "GraphScrollEndX", "GraphLogX"});
    add(sub(GraphPopup, "&Y-Achse", "&Y axis"),
        {"GraphZoomAllY", "GraphZoomInY", "GraphZoomOutY", "GraphScrollHomeY", "GraphScrollEndY"});
    add(sub(GraphPopup, "&Ansicht", "&View"), {"GraphZoomAll", "GraphZoomUndo", "GraphAllInOne"});
    QMenu *popupList = sub(GraphPopup, "&Liste", "&List");
    // These entries are kept by position. Translate() replaces their texts from its own list of
    // four in the same order.
    for (const char *t : {"Element &bearbeiten (Strg+B)", "Element nach &oben", "Element nach &unten",
                          "von Sondenprogramm &kopieren (Strg+M)"})
        fPopupListTexts.push_back(popupList->addAction(QString::fromUtf8(t)));
    add(GraphPopup, {nullptr, "GraphInvertColor"});
    QMenu *options = sub(nullptr, "&Optionen", "&Options");
    add(options, {"OptionsTab", nullptr, "ShowFilterMDL", nullptr, "ShowInfo", nullptr, "ShowAboutDlg"});

    Pages = new QTabWidget(this);
    setCentralWidget(Pages);

    TabProbe = new QWidget;
    auto *probeLay = new QVBoxLayout(TabProbe);
    auto *info = new QGridLayout;
    // Creates a label, stores it in the member passed by reference and returns it, so that it can
    // be placed in the grid in the same expression.
    auto mk = [&](QLabel *&l, const char *name) {
        l = new QLabel(TabProbe);
        l->setObjectName(QString::fromLatin1(name));
        return l;
    };
    // The first three captions fill column 0, the other three column 3. Caption 4, the first
    // measurement, lands in row 4 % 3 = 1 of column 3, right beside LabelTimeFirst in column 4.
    // Translate() relies on this order.
    for (int i = 0; i < 6; ++i) {
        Captions[i] = new QLabel(TabProbe);
        info->addWidget(Captions[i], i % 3, i < 3 ? 0 : 3);
    }
    info->addWidget(mk(LabelTSName, "LabelTSName"), 0, 1);
    info->addWidget(mk(LabelMPName, "LabelMPName"), 1, 1);
    info->addWidget(mk(LabelRecName, "LabelRecName"), 2, 1);
    info->addWidget(mk(LabelMDLSerID, "LabelMDLSerID"), 0, 2, Qt::AlignCenter);
    info->addWidget(mk(LabelMDLNameID2, "LabelMDLNameID2"), 1, 2, Qt::AlignCenter);
    info->addWidget(mk(LabelNumOfRec, "LabelNumOfRec"), 0, 4);
    info->addWidget(mk(LabelTimeFirst, "LabelTimeFirst"), 1, 4);
    info->addWidget(mk(LabelTimeLast, "LabelTimeLast"), 2, 4);
    info->setColumnStretch(1, 1);
    info->setColumnStretch(2, 1);
    info->setColumnStretch(4, 1);
    QFont big = LabelMDLSerID->font();
    big.setPointSize(big.pointSize() * 2);
    big.setBold(true);
    LabelMDLSerID->setFont(big);
    LabelMPName->setToolTip(QStringLiteral("This is the number/ID of the measurement point"));
    probeLay->addLayout(info);
    PagesRec = new QTabWidget(TabProbe);
    // Created without a parent; addTab() below hands them to PagesRec, which then owns them.
    GridAI = new QTableWidget;
    GridDI = new QTableWidget;
    for (QTableWidget *g : {GridAI, GridDI}) {
        g->setSelectionBehavior(QAbstractItemView::SelectRows);
        g->verticalHeader()->hide();
    }
    MemoLogFile = new QPlainTextEdit;
    MemoLogFile->setReadOnly(true);
    MemoLogFile->setLineWrapMode(QPlainTextEdit::NoWrap);
    // The page pointers name the same widgets as the grids and the log text. ShowTab() on a page
    // therefore hides the grid itself.
    TabMdlAI = GridAI;
    TabMdlDI = GridDI;
    TabMDLLog = MemoLogFile;
    PagesRec->addTab(TabMdlAI, QString());
    PagesRec->addTab(TabMdlDI, QString());
    PagesRec->addTab(TabMDLLog, QString());
    probeLay->addWidget(PagesRec, 1);

    TabGraph = new QWidget;
    auto *graphLay = new QHBoxLayout(TabGraph);
    auto *split = new QSplitter(TabGraph);
    auto *listSide = new QWidget(split);
    // InitToolBars() finds this layout through the tool bar's parent and turns its direction to
    // move the bar to another side. The bar must stay a direct child of this widget and be the
    // first item in the layout.
    auto *listLay = new QBoxLayout(QBoxLayout::TopToBottom, listSide);
    listLay->setContentsMargins(0, 0, 0, 0);
    GraphListBar = new QToolBar(listSide);
    ListBoxGrp = new QListWidget(listSide);
    ListBoxGrp->setItemDelegate(new TGraphListDelegate(this, ListBoxGrp));
    listLay->addWidget(GraphListBar);
    listLay->addWidget(ListBoxGrp, 1);
    auto *graphSide = new QWidget(split);
    auto *graphSideLay = new QVBoxLayout(graphSide);
    graphSideLay->setContentsMargins(0, 0, 0, 0);
    auto *graphBarBox = new QWidget(graphSide);
    // Built like the list side, so that the graph's tool bar can be placed around the graph in the
    // same way. The help panel stays outside this box and keeps its place at the bottom.
    auto *graphBarLay = new QBoxLayout(QBoxLayout::TopToBottom, graphBarBox);
    graphBarLay->setContentsMargins(0, 0, 0, 0);
    GraphToolBar = new QToolBar(graphBarBox);
    GRP = new TKVGraphMDL(graphBarBox);
    // Every element a graph-list file brings gets its curve.
    GRP->fMaxCurves = kMaxGraphListFileItems;
    graphBarLay->addWidget(GraphToolBar);
    graphBarLay->addWidget(GRP, 1);
    PanelGrpInfo = new QLabel(graphSide);
    PanelGrpInfo->setTextFormat(Qt::PlainText);
    PanelGrpInfo->setWordWrap(true);
    PanelGrpInfo->setObjectName(QStringLiteral("PanelGrpInfo"));
    graphSideLay->addWidget(graphBarBox, 1);
    graphSideLay->addWidget(PanelGrpInfo);
    split->addWidget(listSide);
    split->addWidget(graphSide);
    split->setStretchFactor(1, 1);
    split->setSizes({220, 680});
    graphLay->addWidget(split);
    // This signal comes for a change of text or check state in whatever row. ListBoxGrpClick()
    // works on the current row, so a change in another row must not start it.
    connect(ListBoxGrp, &QListWidget::itemChanged, this, [this](QListWidgetItem *aItem) {
        if (ListBoxGrp->row(aItem) == ListBoxGrp->currentRow())
            ListBoxGrpClick();
    });
    connect(ListBoxGrp, &QListWidget::itemClicked, this, [this] { ListBoxGrpClick(); });
    connect(ListBoxGrp, &QListWidget::itemDoubleClicked, this, [this] { GraphEdit(); });
    MainToolBar = new QToolBar(this);
    MainToolBar->setObjectName(QStringLiteral("MainToolBar"));
    addToolBar(Qt::TopToolBarArea, MainToolBar);
    for (const char *n : {"EndProgram", "Refresh", "FilterMDL", "Convert", "PrintData", "OptionsTab"})
        MainToolBar->addAction(A(n));
    for (const char *n : {"GraphInvertColor", "GraphAllInOne", "GraphZoomUndo", "GraphZoomAll", "GraphLogX",
                          "GraphZoomAllX", "GraphZoomInX", "GraphZoomOutX", "GraphScrollHomeX", "GraphScrollEndX",
                          "GraphZoomAllY", "GraphZoomInY", "GraphZoomOutY", "GraphScrollHomeY", "GraphScrollEndY"})
        GraphToolBar->addAction(A(n));
    for (const char *n : {"GraphListUp", "GraphListDown", "GraphEdit", "GraphNew", "GraphScan", "GraphDelete"})
        GraphListBar->addAction(A(n));
    // The holders get a function that makes the dialog, not a finished one. What a dialog needs,
    // such as its registry key, has to be set inside that function, before the caller sees it.
    OptionsFilterDlg.SetMaker([this] {
        auto *d = new TOptionsFilterDlgForm(this);
        d->fKey = kViewerMDLKey;
        return d;
    });
    OptionsGrpDlg.SetMaker([this] { return new TOptionsGrpDlgForm(this); });
    OptionsTabDlg.SetMaker([this] { return new TOptionsTabDlgForm(this); });
    FilterDlg.SetMaker([this] { return new TFilterDlgForm(this); });
    // The converter shows its dialogs and messages through these callbacks, so the form's hooks
    // OnExecDialog and OnMessage work for it as well. They capture the form, which owns the
    // converter.
    Cnv = std::make_unique<TConversions>(this);
    Cnv->fKey = kViewerMDLKey;
    Cnv->Exec = [this](TKVDialogForm *d) { return Exec(d); };
    Cnv->Message = [this](const QString &t, int type) { Message(t, type); };
    Cnv->OpenInEditor = [this](const QString &p) { OpenInEditor(p); };
    PrintDlg.SetMaker([this] {
        auto *d = new TPrintDlgForm(this);
        d->fKey = kViewerMDLKey;
        d->IsMDL = true;
        return d;
    });
    SelectGraphDlg.SetMaker([this] {
        auto *d = new ::MDL::TSelectGraphDlgForm(this);
        // The dialog looks at the form's own device description, so it sees the inputs of the
        // recording that is loaded.
        d->Target = &MDL;
        return d;
    });
    Print = std::make_unique<TKVPrint>();
    Print->SetScaling(pscMetric10); // tenths of a millimetre, as the report's coordinates
    // Half an inch on every side, as the paper's printable area needs.
    for (auto set :
         {&TKVPrint::SetMarginLeft, &TKVPrint::SetMarginTop, &TKVPrint::SetMarginRight, &TKVPrint::SetMarginBottom})
        (Print.get()->*set)(kPrintMargin);
    // The graph borrows the printer; the form keeps ownership. PrintData() sets title and
    // orientation on this same object before the graph prints.
    GRP->SetPrinter(Print.get());
    HotKeys = new TKVHotKeyManager(this);
    // The key number already holds the modifier bits, as the case labels in HotKeyPressed() show,
    // so the second argument is not needed.
    HotKeys->OnHotKeyPressed = [this](quint32 aKey, quint16) { HotKeyPressed(aKey); };

    // The table keeps pointers to the form's file objects and device description. They are still
    // empty here; LoadFiles() fills them in place, so the pointers need no renewal.
    GridDTA = new TKVGridDTA_MDLV2;
    GridDTA->fFileDTA = &MainDTA;
    GridDTA->fFileLOG = &MainLOG;
    GridDTA->fTarget = &MDL;
    GridDTA->verticalHeader()->setDefaultSectionSize(14 + 4);
    // The table's pop-up menu: its one entry runs the table options.
    TablePopup = new QMenu(this);
    ActTableSettings = TablePopup->addAction(QString());
    ActTableSettings->setObjectName(QStringLiteral("TableSettings"));
    connect(ActTableSettings, &QAction::triggered, this, [this] { OptionsTab(); });
    // With this policy the widget sends a signal for the right click. The position counts from the
    // viewport, not from the table with its headers, so it is the viewport that maps it to the
    // screen.
    GridDTA->setContextMenuPolicy(Qt::CustomContextMenu);
    connect(GridDTA, &QWidget::customContextMenuRequested, this,
            [this](const QPoint &p) { TablePopup->popup(GridDTA->viewport()->mapToGlobal(p)); });
    // A click on the header of a probe sensor's column steps its display mode.
    connect(GridDTA->horizontalHeader(), &QHeaderView::sectionClicked, this,
            [this](int aCol) { TableHeaderClick(aCol); });
    TabTable = GridDTA;
    GridLOG = new TKVGridLOG_MDLV2;
    GridLOG->fFileLOG = &MainLOG;
    GridLOG->fTarget = &MDL;
    TabReport = GridLOG;
    // These four positions are used as plain numbers by ActView and by the tab texts in
    // Translate(); a page inserted here shifts both.
    Pages->addTab(TabProbe, QString());
    Pages->addTab(TabGraph, QString());
    Pages->addTab(TabTable, QString());
    Pages->addTab(TabReport, QString());
    // The graph scales to its own size, which it has only once it is shown.
    connect(Pages, &QTabWidget::currentChanged, this, [this] {
        // InitGraph() already zooms when the graph starts and sets fGraphZoomed if the page was in
        // front. Otherwise the first visit zooms once more at the real size. Later visits skip
        // this, so the user's own zoom is kept.
        if (Pages->currentWidget() == TabGraph && IsGraphView && !fGraphZoomed) {
            fGraphZoomed = true;
            GRP->ZoomAll();
        }
    });

    LabelProgramInfo = new QLabel;
    QFont bold = LabelProgramInfo->font();
    bold.setBold(true);
    LabelProgramInfo->setFont(bold);
    LabelProjectPath = new QLabel;
    CheckBoxFilter = new QCheckBox;
    CheckBoxFilter->setObjectName(QStringLiteral("CheckBoxFilter"));
    // The box and the action follow each other without a loop: clicked comes from the user and not
    // from setChecked(), while the action's changed signal updates the box.
    connect(CheckBoxFilter, &QCheckBox::clicked, A("ShowFilterMDL"), &QAction::trigger);
    // The signal also comes for a new text or visibility, so Translate() and the hiding in
    // LoadFiles() reach the box without a call of their own.
    connect(A("ShowFilterMDL"), &QAction::changed, CheckBoxFilter, [this] {
        CheckBoxFilter->setVisible(A("ShowFilterMDL")->isVisible());
        CheckBoxFilter->setChecked(A("ShowFilterMDL")->isChecked());
        CheckBoxFilter->setText(A("ShowFilterMDL")->text().remove(QLatin1Char('&')));
    });
    statusBar()->addWidget(LabelProgramInfo);
    statusBar()->addPermanentWidget(CheckBoxFilter);
    statusBar()->addPermanentWidget(LabelProjectPath);
}

// Defined here, where the complete types behind the unique pointers are known; deleting them needs
// more than a forward declaration.
TMainForm::~TMainForm() = default;

// A set hook takes the place of the message box, so nothing waits for a click then. aType holds a
// TMsgDlgType value as a plain int.
void TMainForm::Message(const QString &aText, int aType) {
    if (OnMessage)
        OnMessage(aText, aType);
    else
        ShowMsgDlg(aText, TMsgDlgType(aType), {mbOK});
}

// Only overwrites texts, so it can run again after a change of language. It needs the finished
// window, since it reaches into the actions, menus, tabs and captions the constructor made.
void TMainForm::Translate() {
    for (const TActionDef &d : kActions)
        A(d.Name)->setText(L(d.De, d.En));
    for (const THintDef &d : kHints)
        A(d.Name)->setToolTip(L(d.De, d.En));
    for (const TMenuText &m : fMenuTexts)
        m.Menu->setTitle(LangText(m.De, m.En));
    // Goes by position: entry i belongs to the i-th action added to the pop-up list menu in the
    // constructor.
    const char *const popupTexts[4][2] = {
        {"Element &bearbeiten (Strg+B)", "&Edit element (Ctrl+B)"},
        {"Element nach &oben", "Element &up"},
        {"Element nach &unten", "Element &down"},
        {"von Sondenprogramm &kopieren (Strg+M)", "&Copy from probe program (Ctrl+M)"}};
    for (size_t i = 0; i < fPopupListTexts.size() && i < 4; ++i)
        fPopupListTexts[i]->setText(L(popupTexts[i][0], popupTexts[i][1]));
    // Describes the keys that HotKeyPressed() handles on the graph page; a change to that switch
    // needs a change here in both languages.
    PanelGrpInfo->setText(
        L("Tasten: Pfeile = verschieben, Umschalt+Pfeile = fein verschieben, Pos1/Ende = Anfang/Ende, "
          "Strg+Auf/Ab = Sensor wählen, Strg+Leertaste = Sensor ein/aus, Alt+Auf/Ab = Liste auf/ab, "
          "Strg+N = neu, Strg+B = bearbeiten, Strg+E = entfernen, Strg+I = Liste neu erzeugen",
          "Keys: arrows = scroll, Shift+arrows = scroll finely, Home/End = start/end, Ctrl+Up/Down = choose "
          "sensor, Ctrl+Space = sensor on/off, Alt+Up/Down = list up/down, Ctrl+N = new, Ctrl+B = edit, "
          "Ctrl+E = remove, Ctrl+I = recreate list"));
    ActTableSettings->setText(L("&Einstellungen", "&Settings"));
    ActView[0]->setText(L("&Aufzeichnung", "&Recording"));
    ActView[1]->setText(L("Messdaten-&Grafik", "Measurement data &graph"));
    ActView[2]->setText(L("Messdaten-&Tabelle", "Measurement data &table"));
    ActView[3]->setText(L("Messdaten-&Protokoll", "Measurement data &report"));
    Pages->setTabText(0, L("A&ufzeichnung", "Re&cording"));
    Pages->setTabText(1, L("&Grafik", "&Graph"));
    Pages->setTabText(2, L("&Tabelle", "&Table"));
    Pages->setTabText(3, L("&Protokoll", "Re&port"));
    PagesRec->setTabText(0, L("&1-Analog-IN", "&1-Analog IN"));
    PagesRec->setTabText(1, L("&2-Digital-IN", "&2-Digital IN"));
    PagesRec->setTabText(2, L("&3-Logdatei", "&3-Log file"));
    // The order is that of the caption labels: 0 to 2 for the left column, 3 to 5 for the right
    // one. The colon is added in the loop, not in the texts.
    const QString caps[6] = {L("Messfeld", "Measurement field"),      L("Messstelle", "Measurement point"),
                             L("Aufzeichnung", "Recording"),          L("Datensätze", "Records"),
                             L("Erste Messung", "First measurement"), L("Letzte Messung", "Last measurement")};
    for (int i = 0; i < 6; ++i)
        Captions[i]->setText(caps[i] + QLatin1Char(':'));
}

// A logger that counts in UTC has its time converted to local time; otherwise the stored time is
// shown as it is. The first and last measurement go through here, so both follow the same rule.
QString TMainForm::TimeText(uint32_t aTime) const {
    const TDateTime dt = MDL.IsUTC() ? DevTimeUTCToLocal(aTime) : DevTimeToDateTime(aTime);
    return kvplatform::FormatDateTime(QStringLiteral("dd.mm.yyyy, hh:mm:ss"), dt);
}

// The order matters: InitToolBars() uses the colour, size and position settings and LoadFiles()
// the temporary path, so the command line and ENV are read first. Without a device file name the
// window opens empty.
void TMainForm::FormShow(const QStringList &aArgs) {
    const QString version = GetFileVersionStr(QCoreApplication::applicationFilePath(), false);
    LabelProgramInfo->setText(QStringLiteral("Limnoro NG Viewer  V ") + version);
    // Starts again from the designed size, so that the fitting to the screen does not depend on
    // what happened to the window before.
    resize(kFormWidth, kFormHeight);
    ::FitOnScreen(this);
    CmdLine = ParseCommandLine(aArgs);
    Parameters = CmdLine.Parameters;
    IsAdmin = CmdLine.IsAdmin;
    sNameDEV = CmdLine.sNameDEV;
    sPrjPath = CmdLine.sPrjPath;
    sPrjName = CmdLine.sPrjName;
    sPrjInfo = CmdLine.sPrjInfo;
    if (IsAdmin)
        qInfo("ADMIN=TRUE given: administrator mode");
    ENV.FindAndSetProgramPath();
    ENV.FindAndSetSetupPath();
    ENV.FindAndSetAsciiPath();
    ENV.FindAndSetImportPath();
    ENV.FindAndSetExportPath();
    ENV.FindAndSetStylesPath();
    ENV.FindAndSetTempPath();
    ENV.GetExePathsFromRegistry();
    ENV.GetParametersFromRegistry();
    Translate();
    InitToolBars();
    // The actions stay off until a data file is open; SetUpGraphPage() then switches on those that
    // apply.
    SetGraphActionsEnabled(false);
    Pages->setCurrentWidget(TabProbe);
    PagesRec->setCurrentIndex(0);
    if (!sNameDEV.isEmpty()) {
        LoadFiles();
        GRP->SetZIPMode(true);
    }
}

// Opens one recording from start to end. A bad name or device file ends with a message and
// close(); missing measurement data is only reported, and the window stays open with the device's
// details.
void TMainForm::LoadFiles() {
    IsOK = false;
    // Forgets the damage of an earlier recording, so that the same damage text is reported again
    // for this one.
    fDamage.clear();
    if (sPrjPath.isEmpty()) {
        ENV.FindAndSetDataPath();
        sPrjPath = ENV.sPathData;
        // File names are appended directly, so the path needs its slash. An empty path is left
        // empty, because adding one would turn it into the root folder.
        if (!sPrjPath.isEmpty() && !sPrjPath.endsWith(QLatin1Char('/')))
            sPrjPath += QLatin1Char('/');
    }
    sRootData = sPrjPath;
    LabelProjectPath->setText(sPrjPath);
    // A name outside the pattern never becomes part of a path.
    if (!MakeRecordingPaths(sPrjPath, sNameDEV, Files)) {
        Message(InvalidFileText(), mtError);
        // close() does not leave the method, so the return is needed to keep the rest from working
        // with paths that were not made.
        close();
        return;
    }
    MainDEV.SetPath(Files.DEV);
    MainDEV.SetNameAndExt(Files.NameDEV);
    // The tests run from left to right and stop at the first failure: the file must exist before
    // it is opened, and MDL is filled last. The code below relies on MDL.READ being filled.
    if (!QFileInfo(Files.DEV).isFile() || !MainDEV.IsValid() || !MainDEV.Init() || !MDL.ReadFromFile(Files.DEV)) {
        Message(InvalidFileText(), mtError);
        close();
        return;
    }
    // The size of a record is known only from the device file, so neither the copy nor MainDTA can
    // be prepared before this point.
    const int recSize = MDL.READ.iRecSizeWithT;
    // The working folder is created once and used again by a later load. A failed copy is only
    // logged here; UpdateFromFile() looks at the data file itself and tells the user if there is
    // nothing to show.
    if (!Work.Folder().isEmpty() || Work.Create(ENV.sPathTemp)) {
        if (!Work.CopyRecords(Files, recSize))
            qWarning("working copy: %s", qPrintable(Work.LastError()));
    }
    // The data and log files are opened in the working folder, unlike the device file above, which
    // is read from the project.
    MainDTA.SetPath(Work.PathMDL());
    MainDTA.SetNameAndExt(Files.NameMDL);
    MainLOG.SetPath(Work.PathLOG());
    MainLOG.SetNameAndExt(Files.NameLOG);
    setObjectName(QStringLiteral("MDL_") + sNameDEV.left(8));

    const TRecordMDL &r = MDL.READ;
    fCaptionREC = r.TS_Name + QLatin1Char('/') + r.MP_Name + QLatin1Char('/') + r.Name;
    fCaptionMDL = TypeIDToModelCode(MDL.MAIN.iTypeID) + QStringLiteral(" #") + QString::number(MDL.MAIN.iSerialID);
    // For a recording A/B/C of a logger X #12 with 500 records the title reads "A/B/C/ [X
    // #12/500]". The count is the one in the device file, while the label on the first page shows
    // what the data file holds.
    setWindowTitle(fCaptionREC + QStringLiteral("/ [") + fCaptionMDL + QLatin1Char('/') + QString::number(r.iNumOfRec) +
                   QLatin1Char(']'));
    LabelTSName->setText(r.TS_Name);
    LabelMPName->setText(r.MP_Name);
    LabelRecName->setText(r.Name);
    LabelMDLSerID->setText(QString::number(MDL.MAIN.iSerialID));
    LabelMDLNameID2->setText(MDL.MAIN.sNameID);
    // Needs only the device description, so the inputs are listed even if the measurement data
    // turn out to be missing.
    FillInputTables();
    UpdateFromFile();
    // The filter of probe data cannot read a logger's device file, so the
    // filtered view is never offered after a load.
    for (const char *n : {"ShowFilterMDL", "FilterMDL"})
        A(n)->setVisible(false);

    sLogfilePath = ResolvePathNoCase(sPrjPath + TextLogName(MDL.MAIN.iSerialID));
    QFile text(sLogfilePath);
    // A missing text log is no error and leaves the log page as it is. Latin-1 gives every byte a
    // character, so odd bytes cannot make the reading fail.
    if (text.open(QIODevice::ReadOnly)) {
        MemoLogFile->clear();
        MemoLogFile->setPlainText(QString::fromLatin1(text.readAll()));
    }
}

// Serves the first load as well as Refresh, and expects MDL.READ to be filled. The device file is
// not read again here, so a refresh brings new records but no changed inputs.
void TMainForm::UpdateFromFile() {
    const int recSize = MDL.READ.iRecSizeWithT;
    // Refresh takes a new copy, so changes the logger program made since the
    // load are shown without touching the project's files.
    if (!Files.NameDEV.isEmpty() && !Work.Folder().isEmpty() && !Work.CopyRecords(Files, recSize))
        qWarning("working copy: %s", qPrintable(Work.LastError()));
    // A file cut short is named once when it is opened, and again only when
    // a refresh finds other damage.
    const QString damage = Work.DamageText();
    // With damage X the first load reports it and a refresh that finds X again stays quiet. A
    // clean refresh in between empties fDamage, so X would be reported once more.
    const bool newDamage = !damage.isEmpty() && damage != fDamage;
    fDamage = damage;
    // Both files are set up again after the copy, as their number of records may have changed.
    // Copying later would leave the counts of the old copy on the pages.
    MainDTA.Init(recSize);
    MainLOG.Init(kLogItemSize);
    // The inputs' extremes are read with the graph's curves (InitGraph),
    // so opening reads the data file once.
    if (QFileInfo(MainDTA.Path()).isFile() && MainDTA.IsInitDone()) {
        SizeMDL = uint32_t(QFileInfo(MainDTA.Path()).size());
        LabelNumOfRec->setText(QString::number(MainDTA.NumOfRec()));
        LabelTimeFirst->setText(TimeText(MainDTA.First()));
        LabelTimeLast->setText(TimeText(MainDTA.Last()));
        SetUpGraphPage();
        SetUpTablePage();
        SetUpReportPage();
        IsOK = true;
    } else {
        Message(NoDataText(), mtError);
    }
    // Comes last, so the pages are already filled when the message opens and waits for the user.
    if (newDamage)
        Message(damage, mtWarning);
}

// An input kind the logger does not have loses its tab. The loops also stop at the size of the
// fixed arrays, so a larger count in the device file leaves empty rows instead of reading past the
// end.
void TMainForm::FillInputTables() {
    const int nAI = MDL.NumAI();
    ShowTab(PagesRec, TabMdlAI, nAI > 0);
    if (nAI > 0) {
        // Eleven widths, eleven headings and eleven cells per row belong together. The column 5
        // pixels wide is an empty gap between the measuring range and the signal's details.
        SetupGrid(GridAI, {35, 45, 150, 60, 60, 60, 5, 55, 50, 40, 40},
                  {L("Kn.", "Ch."), L("Aufz.", "Rec."), QStringLiteral("Sensor"), L("von", "from"), L("bis", "to"),
                   L("Einheit", "Unit"), QString(), L("Typ", "Type"), QStringLiteral("Digits"), QStringLiteral("Min"),
                   QStringLiteral("Max")},
                  nAI);
        for (int i = 0; i < nAI && i < kMaxAI_MDL; ++i) {
            const TSenMDL &s = MDL.AI[i];
            // The range in the sensor's unit comes from READ and is printed with two decimals; the
            // last two columns show the whole-number limits of the signal. Analog inputs are
            // numbered from 0.
            SetRow(GridAI, i,
                   {QString::number(i), YesNo(s.IsRec), s.READ.sAlias, QString::asprintf("%.2f", s.READ.dRangeMin),
                    QString::asprintf("%.2f", s.READ.dRangeMax), s.READ.sAliasUnit, QString(),
                    SensorIDToSignalName(s.SensorID), QString::number(s.Digits), QString::number(s.RangeMin),
                    QString::number(s.RangeMax)});
        }
        FitGridColumns(GridAI);
    }
    const int nDI = MDL.NumDI();
    ShowTab(PagesRec, TabMdlDI, nDI > 0);
    if (nDI > 0) {
        SetupGrid(GridDI, {35, 45, 150, 100, 100},
                  {L("Kn.", "Ch."), L("Aufz.", "Rec."), L("Bezeichnung", "Description"), L("Zustand <0>", "State <0>"),
                   L("Zustand <1>", "State <1>")},
                  nDI);
        for (int i = 0; i < nDI && i < kMaxDI_MDL; ++i) {
            const TSenMDL &s = MDL.DI[i];
            // Digital inputs are numbered from 1, unlike the analog ones above: array entry 0 is
            // shown as channel 1.
            SetRow(GridDI, i,
                   {QString::number(i + 1), YesNo(s.IsRec), s.READ.sAlias, s.READ.sAliasOFF, s.READ.sAliasON});
        }
        FitGridColumns(GridDI);
    }
}

// Returns the button's value, not a bool. The callers compare it with mbYes, so No and Cancel both
// leave things as they are.
int TMainForm::Confirm(const QString &aText) {
    if (OnConfirm)
        return OnConfirm(aText);
    return ShowMsgDlg(aText, mtWarning, {mbYes, mbNo, mbCancel});
}

// Runs on each load and refresh. The graph list file is read each time, but InitGraph() takes it
// over only while the graph has no curves, so a refresh keeps the user's list.
void TMainForm::SetUpGraphPage() {
    const bool hasData = QFileInfo(MainDTA.Path()).isFile() && MainDTA.IsInitDone() && MainDTA.NumOfRec() > 0;
    ShowTab(Pages, TabGraph, hasData);
    if (!hasData)
        return;
    // The graph needs its source before InitGraph() adds curves, which refer to the sensors in
    // MDL.
    GRP->SetSource(&MDL, &MainDTA);
    GraphListError.clear();
    std::vector<TKVGraphElemMDL> init;
    const TGraphListOrigin origin = PrepareGraphListFile(Files.GRP, Files.GRPMng);
    // No path or a failed copy leaves the file name in GraphListError. If there is no list at all,
    // none of the two branches runs and the graph simply gets an empty list.
    if (Files.GRPMng.isEmpty() || origin == TGraphListOrigin::CopyFailed) {
        GraphListError = Files.GRPMng;
        qWarning("graph list: %s cannot be written", qPrintable(Files.GRPMng));
    } else if (origin != TGraphListOrigin::None) {
        if (!ReadGraphListFile(Files.GRPMng, init, &GraphListError))
            qWarning("graph list %s: %s", qPrintable(Files.GRPMng), qPrintable(GraphListError));
    }
    // Without a graph list the graph starts empty and locked: the viewer
    // writes into the project only what the user makes (new, edit, delete,
    // scan of the graph list), never on opening.
    InitGraph(std::move(init));
    GraphInvertColorChecked();
    EnableGraphActions();
}

// Works in two steps: it takes over the elements if the graph is still empty, then starts the
// graph or, when it runs already, only renews its ranges. AddGraphElement() calls it with an empty
// list to use just the second step.
void TMainForm::InitGraph(std::vector<TKVGraphElemMDL> aInitList) {
    if (GRP->AxisYList.empty() && !aInitList.empty()) {
        // Every usable element of the file loads, also past the 16 a user
        // may create (GraphNew stays off until fewer remain).
        GraphList = UsableGraphElements(MDL, aInitList);
        if (!GraphList.empty()) {
            ListBoxGrp->clear();
            // The false matters: GraphList already holds the element, and appending to it here
            // would disturb the loop that runs over it.
            for (const TKVGraphElemMDL &e : GraphList)
                AddGraphElement(e, false);
            ListBoxGrp->setCurrentRow(0);
        }
    }
    const bool hasData = QFileInfo(MainDTA.Path()).isFile() && MainDTA.IsInitDone() && MainDTA.NumOfRec() > 0;
    if (hasData && !GRP->AxisYList.empty() && !GraphList.empty()) {
        // The refresh case. Only the ranges are calculated again, so the active sensor and the
        // zoom stay as the user left them.
        if (IsGraphView) {
            CalcScrollRanges();
        } else {
            IsGraphView = true;
            // IsGraphView goes back to false when the last element is removed, so this branch can
            // run more than once. The test keeps the menu from being connected a second time.
            if (TabGraph->contextMenuPolicy() != Qt::CustomContextMenu) {
                TabGraph->setContextMenuPolicy(Qt::CustomContextMenu);
                connect(TabGraph, &QWidget::customContextMenuRequested, this,
                        [this](const QPoint &p) { GraphPopup->popup(TabGraph->mapToGlobal(p)); });
            }
            // The first element becomes the active one, shown or hidden as bit 2 of its options
            // says.
            GRP->SetSenAsActive(0, (GraphList[0].iOptions & 2) != 0);
            GRP->CheckAndUnlock();
            GRP->OpeningScan();
            GRP->ZoomAll();
            // If another page is in front, the graph does not have its final size yet. The flag
            // then stays false and the page change handler in the constructor zooms again.
            fGraphZoomed = Pages->currentWidget() == TabGraph;
        }
        GRP->update();
    } else {
        GRP->Lock();
    }
}

void TMainForm::CalcScrollRanges() {
    // The value ranges follow the curves just added.
    MDL.FindMinAndMaxValues(MainDTA.Path());
    // The axes are recalculated after the search for the extremes, not before, so that they do not
    // keep limits from the earlier set of curves.
    for (::MDL::TKVAxisY *a : GRP->AxisYList) {
        a->CalcMAX();
        a->CalcMIN();
    }
}

// With aAddToList the element is new: it is appended, made active and zoomed. Without it the
// caller already has it in GraphList and does the rest itself. An unknown sensor, a full list or a
// refusal by the graph ends quietly with nothing added.
void TMainForm::AddGraphElement(const TKVGraphElemMDL &aElem, bool aAddToList) {
    TSenMDL *s = GraphElementSensor(MDL, aElem);
    if (!s)
        return;
    // The limit holds for new elements only. A scan that finds more sensors than allowed goes on
    // calling, and the surplus ones are dropped here.
    if (aAddToList && int(GRP->AxisYList.size()) >= kMaxGraphElements)
        return;
    if (!GRP->AddSensor(s, GraphElementAxisText(MDL, aElem), GraphElementHintText(MDL, aElem), aElem.iDotID,
                        aElem.iLineID, aElem.iOptions, aElem.iColor, ShownUnit(aElem), ShownMode(aElem)))
        return;
    // Appended before the row is created, because the delegate paints row i from GraphList[i].
    if (aAddToList)
        GraphList.push_back(aElem);
    // Giving the list box as parent appends the item to it at once and makes the box its owner.
    auto *item = new QListWidgetItem(GraphElementListText(MDL, aElem), ListBoxGrp);
    item->setFlags(item->flags() | Qt::ItemIsUserCheckable);
    item->setCheckState((aElem.iOptions & 2) ? Qt::Checked : Qt::Unchecked);
    if (aAddToList) {
        const int last = int(GRP->AxisYList.size()) - 1;
        // The ranges must be up to date before ZoomAllY() below uses them for the new curve.
        CalcScrollRanges();
        GRP->SetSenAsActiveDirect(last);
        GRP->ZoomAllY(last);
        ListBoxGrp->setCurrentRow(last);
        GRP->CheckAndUnlock();
        // The first element of an empty list has to start the graph as well; the empty argument
        // makes InitGraph() skip the loading step.
        if (ListBoxGrp->count() == 1)
            InitGraph({});
        GRP->update();
    }
}

// Takes the element out of the three parallel lists by the same index. The file is not touched;
// GraphDelete() writes it afterwards.
void TMainForm::RemoveGraphElement(int aIndex) {
    if (aIndex < 0 || aIndex >= int(GraphList.size()))
        return;
    GraphList.erase(GraphList.begin() + aIndex);
    GRP->RemoveSensor(aIndex);
    // takeItem() gives the item up without deleting it, so this has to be done here.
    delete ListBoxGrp->takeItem(aIndex);
    if (!GraphList.empty()) {
        GRP->SetSenAsActive(0, (GraphList[0].iOptions & 2) != 0);
        ListBoxGrp->setCurrentRow(0);
    } else {
        GRP->Lock();
        GRP->update();
        // With the flag cleared, the next element added goes through the full start in InitGraph()
        // again.
        IsGraphView = false;
    }
}

void TMainForm::ClearGraphElements() {
    // Runs from the last to the first so that the indexes still to come stay valid: with three
    // elements it removes 2, 1, 0. GraphList itself is emptied only after the loop.
    for (int i = int(GraphList.size()) - 1; i >= 0; --i) {
        GRP->RemoveSensor(i);
        delete ListBoxGrp->takeItem(i);
    }
    GraphList.clear();
    ListBoxGrp->clear();
    GRP->Lock();
    GRP->update();
    IsGraphView = false;
}

// Writes the whole list as it stands in memory. A failure is logged and returned as false; the
// list in memory is left unchanged.
bool TMainForm::WriteGraphList() {
    if (Files.GRPMng.isEmpty())
        return false;
    QString error;
    if (!WriteGraphListFile(Files.GRPMng, GraphList, &error)) {
        qWarning("graph list %s: %s", qPrintable(Files.GRPMng), qPrintable(error));
        return false;
    }
    return true;
}

// Setting a text makes the list box send itemChanged, so MoveGraphElement() blocks its signals
// before calling this.
void TMainForm::RenewListTexts() {
    for (int i = 0; i < int(GraphList.size()) && i < ListBoxGrp->count(); ++i)
        ListBoxGrp->item(i)->setText(GraphElementListText(MDL, GraphList[size_t(i)]));
    // The delegate draws from GraphList and not from the item texts alone, so a repaint is asked
    // for even if no text has changed.
    ListBoxGrp->viewport()->update();
}

// Brings the check mark of the current row into the element's options and makes its sensor active.
// No current row means nothing to do.
void TMainForm::ListBoxGrpClick() {
    const int i = ListBoxGrp->currentRow();
    if (i < 0 || i >= int(GraphList.size()))
        return;
    const bool checked = ListBoxGrp->item(i)->checkState() == Qt::Checked;
    // Only bit 2 changes: options 5 become 7 when checked, and 7 become 5 when unchecked. The
    // other bits stay.
    GraphList[size_t(i)].iOptions =
        checked ? (GraphList[size_t(i)].iOptions | 2) : (GraphList[size_t(i)].iOptions & ~2);
    GRP->SetSenAsActive(i, checked);
}

// The two rows must be neighbours, because the graph moves by one step and the entries are simply
// swapped. The graph moves its active sensor, so the one to be moved is made active first.
void TMainForm::MoveGraphElement(int aFrom, int aTo) {
    GRP->SetSenAsActiveDirect(aFrom);
    if (aTo < aFrom)
        GRP->ListUp();
    else
        GRP->ListDown();
    std::swap(GraphList[size_t(aFrom)], GraphList[size_t(aTo)]);
    // Taking, inserting and renaming rows would otherwise send signals while the row order is half
    // changed. The block lasts to the end of the method, so ListBoxGrpClick() is called by hand
    // below.
    const QSignalBlocker block(ListBoxGrp);
    QListWidgetItem *item = ListBoxGrp->takeItem(aFrom);
    ListBoxGrp->insertItem(aTo, item);
    RenewListTexts();
    CalcScrollRanges();
    ListBoxGrp->setCurrentRow(aTo);
    ListBoxGrpClick();
    // The new order is only marked here. It reaches the file with the next WriteGraphList(), which
    // saves the whole list.
    IsGrpListChanged = true;
}

void TMainForm::GraphListUp() {
    const int i = ListBoxGrp->currentRow();
    // Rules out the first row, which cannot go higher, and -1 for no selection in a single test.
    if (i > 0 && i < int(GraphList.size()))
        MoveGraphElement(i, i - 1);
}

void TMainForm::GraphListDown() {
    const int i = ListBoxGrp->currentRow();
    // The first test is needed because -1 for no selection would pass the second one.
    if (i >= 0 && i + 1 < int(GraphList.size()))
        MoveGraphElement(i, i + 1);
}

// While the dialog is open the graph actions are off and only the reduced hot keys are active, so
// no key can change the list underneath it. Both are restored at the end, also after Cancel.
void TMainForm::GraphNew() {
    ClearHotKeys();
    SetGraphActionsEnabled(false);
    RegisterHotKeys(false);
    // The dialog starts from the last accepted choice. It works on a copy, so Cancel leaves that
    // choice as it was.
    TKVGraphElemMDL e = SelectGraphData;
    if (OnSelectGraph ? OnSelectGraph(e) : RunSelectGraph(e)) {
        SelectGraphData = e;
        AddGraphElement(e, true);
        WriteGraphList();
    }
    // Works out afresh what is allowed instead of switching everything back on, as the new element
    // may have filled the list.
    EnableGraphActions();
    if (Pages->isVisible() && Pages->currentWidget() == TabGraph)
        RegisterHotKeys(true);
}

void TMainForm::GraphEdit() {
    const int i = ListBoxGrp->currentRow();
    if (i < 0 || i >= int(GraphList.size()))
        return;
    // The dialog gets a copy; until it is confirmed neither the list nor the graph sees a change.
    TKVGraphElemMDL e = GraphList[size_t(i)];
    if (!(OnEditGraph ? OnEditGraph(e) : RunEditGraph(e)))
        return;
    // Has to be compared before the old element is overwritten in the next line. The graph is told
    // whether the mode is a different one.
    const bool modeChanged = e.iModeID != GraphList[size_t(i)].iModeID;
    GraphList[size_t(i)] = e;
    GRP->UpdateSensor(i, e.iDotID, e.iLineID, e.iOptions, e.iColor, ShownUnit(e), ShownMode(e),
                      GraphElementAxisText(MDL, e), GraphElementHintText(MDL, e), modeChanged);
    GRP->update();
    ListBoxGrp->viewport()->update();
    WriteGraphList();
}

// Framed like GraphNew(): actions and full hot keys are off while the question is open and come
// back whatever the answer is. The file is written only if an element was removed.
void TMainForm::GraphDelete() {
    ClearHotKeys();
    SetGraphActionsEnabled(false);
    RegisterHotKeys(false);
    const int i = ListBoxGrp->currentRow();
    if (i >= 0 && i < int(GraphList.size()) &&
        Confirm(L("Sensor aus Grafikliste entfernen ?", "Remove sensor from graph list?")) == mbYes) {
        RemoveGraphElement(i);
        WriteGraphList();
    }
    EnableGraphActions();
    if (Pages->isVisible() && Pages->currentWidget() == TabGraph)
        RegisterHotKeys(true);
}

void TMainForm::GraphScan() {
    const QString text =
        L("Die Grafikliste wird gelöscht und anschließend neu erzeugt.\r\nDabei werden alle aufgezeichneten "
          "Sensoren in die Liste übernommen.\r\nListe jetzt neu anlegen ?",
          "The graph list will be deleted and then recreated.\r\nAll recorded sensors will be added to the "
          "list.\r\nRecreate the list now?");
    if (Confirm(text) != mbYes)
        return;
    // Clearing also resets IsGraphView, so the first element added by the loop below starts the
    // graph anew through InitGraph().
    ClearGraphElements();
    for (const TKVGraphElemMDL &e : ScanGraphElements(MDL))
        AddGraphElement(e, true);
    EnableGraphActions();
    WriteGraphList();
}

// Runs after a load, a refresh and a change of the table options. Unlike the graph page, the table
// is also shown for a data file without records.
void TMainForm::SetUpTablePage() {
    if (!QFileInfo(MainDTA.Path()).isFile() || !MainDTA.IsInitDone()) {
        ShowTab(Pages, TabTable, false);
        return;
    }
    ShowTab(Pages, TabTable, true);
    // The defaults are filled in first and the registry read over them. If the registry fails,
    // this is only logged and the table is still built.
    TKVOptTab_MDLV2 opt;
    KVOptTab_MDLV2::SetDefaults(opt);
    try {
        KVOptTab_MDLV2::LoadFromRegistry(kvplatform::HKEY_CURRENT_USER, kOptTabMDLKey, opt);
    } catch (const kvplatform::ERegistryException &e) {
        qWarning("table options: %s", e.what());
    }
    GridDTA->AssignPad(BuildTableColumnsMDL(opt, MDL));
    GridDTA->Init();
    GridDTA->viewport()->update();
}

// Steps the display mode only for value columns of a probe sensor; a click on another header has
// no effect. The index into MDL.PB is checked here because it comes from the column.
void TMainForm::TableHeaderClick(int aCol) {
    if (aCol < 0 || aCol >= GridDTA->ColCount())
        return;
    TKVPadItemMDL &c = GridDTA->Pad.Items[size_t(aCol)];
    if (c.What != kColValueMDL || c.Group != kGroupPB || c.GroupIdx < 0 || c.GroupIdx >= kMaxPB_MDL)
        return;
    // The new mode goes into the column and, if there is one, into its sensor, so that both name
    // the same mode.
    const int32_t next = MDL.PB[size_t(c.GroupIdx)].GetNextModeID(c.GroupSubIdx, c.ModeID);
    c.ModeID = next;
    if (c.Sensor)
        c.Sensor->READ.iModeID = next;
    // Hands over a copy, as the method would otherwise be given the very object it replaces. The
    // reference c points into the old columns and must not be used after this.
    GridDTA->AssignPad(TKVPad_MDLV2(GridDTA->Pad));
    GridDTA->viewport()->update();
}

void TMainForm::SetUpReportPage() {
    // The report needs the data file as well as the log to be open; if one is missing, the tab is
    // hidden.
    const bool hasLog = QFileInfo(MainLOG.Path()).isFile() && MainDTA.IsInitDone() && MainLOG.IsInitDone();
    if (hasLog) {
        // The table must know about the administrator mode before it is set up and filled.
        GridLOG->fIsAdmin = IsAdmin;
        GridLOG->Init();
        GridLOG->DrawValuesFromFile();
        // Selects column 5, or the last one in a narrower table: with four columns it is min(5, 3)
        // = 3. An empty table has no cell to select.
        if (GridLOG->rowCount() > 0 && GridLOG->columnCount() > 0)
            GridLOG->setCurrentCell(0, std::min(5, GridLOG->columnCount() - 1));
    }
    ShowTab(Pages, TabReport, hasLog);
}

} // namespace Viewer::MDL

namespace Viewer::MDL {

// Takes the state from the graph after it has switched, so flag and check mark cannot drift away
// from what is drawn.
void TMainForm::GraphInvertColorChecked() {
    IsGraphBlackBG = GRP->bIsBlackBG;
    A("GraphInvertColor")->setChecked(IsGraphBlackBG);
}

void TMainForm::SetGraphActionsEnabled(bool aOn) {
    for (const char *n : kGraphActions)
        A(n)->setEnabled(aOn);
}

// Switches everything off first and then on again as data, list and axis allow, so it can be
// called after each change without knowing the state before.
void TMainForm::EnableGraphActions() {
    SetGraphActionsEnabled(false);
    if (!QFileInfo(MainDTA.Path()).isFile() || !MainDTA.IsInitDone())
        return;
    for (const char *n : {"GraphAllInOne", "GraphZoomOutX", "GraphZoomInX", "GraphZoomAllY", "GraphZoomInY",
                          "GraphZoomOutY", "GraphScrollHomeY", "GraphScrollEndY", "GraphEdit", "GraphScan",
                          "GraphListUp", "GraphListDown", "GraphInvertColor", "GraphLogX"})
        A(n)->setEnabled(true);
    A("GraphDelete")->setEnabled(!GraphList.empty());
    // A file can bring more elements than a user may create. With a limit of 16 and 20 loaded, the
    // action stays off until 15 are left.
    A("GraphNew")->setEnabled(int(GraphList.size()) < kMaxGraphElements);
    // These five are available only on a linear time axis. The check mark of GraphLogX is taken
    // from the graph, since Qt has already flipped it when the action was clicked.
    const bool linear = !GRP->bIsLogX;
    A("GraphLogX")->setChecked(!linear);
    for (const char *n : {"GraphZoomAllX", "GraphZoomAll", "GraphScrollHomeX", "GraphScrollEndX", "GraphZoomUndo"})
        A(n)->setEnabled(linear);
}

namespace {
// The key numbers are the Windows virtual-key codes, which the hot key manager reports on this
// form's behalf.
constexpr quint32 kVkSpace = 0x20, kVkEnd = 0x23, kVkHome = 0x24, kVkLeft = 0x25, kVkUp = 0x26, kVkRight = 0x27,
                  kVkDown = 0x28;
// For capital letters the virtual-key code equals the ASCII code, so 'N' gives 0x4E. A small
// letter would name a different key.
constexpr quint32 Ch(char c) { return quint32(c); }
// Active while the graph page is in front. A key must be listed here and handled in
// HotKeyPressed() to do something; the modifier is a bit added to the key code.
const quint32 kFullHotKeys[] = {kHotKeyShift | kVkUp,
                                kHotKeyShift | kVkDown,
                                kHotKeyShift | kVkLeft,
                                kHotKeyShift | kVkRight,
                                kVkUp,
                                kVkDown,
                                kVkLeft,
                                kVkRight,
                                kHotKeyCtrl | kVkDown,
                                kHotKeyCtrl | kVkUp,
                                kVkEnd,
                                kVkHome,
                                kHotKeyShift | kVkEnd,
                                kHotKeyShift | kVkHome,
                                kHotKeyAlt | kVkUp,
                                kHotKeyAlt | kVkDown,
                                kHotKeyCtrl | kVkSpace,
                                kHotKeyCtrl | Ch('N'),
                                kHotKeyCtrl | Ch('B'),
                                kHotKeyCtrl | Ch('E'),
                                kHotKeyCtrl | Ch('S'),
                                kHotKeyCtrl | Ch('I'),
                                kHotKeyCtrl | Ch('M'),
                                kHotKeyCtrl | Ch('A')};
// Used while a dialog for the graph list is open. The scroll keys, edit, delete and scan are left
// out, so they go to the dialog.
const quint32 kReducedHotKeys[] = {kHotKeyCtrl | kVkDown, kHotKeyCtrl | kVkUp,   kHotKeyCtrl | Ch('N'),
                                   kHotKeyCtrl | Ch('M'), kHotKeyCtrl | Ch('A'), kHotKeyCtrl | Ch('S')};
} // namespace

void TMainForm::ClearHotKeys() { HotKeys->ClearHotKeys(); }

void TMainForm::RegisterHotKeys(bool aFull) {
    // Clears first, so the full and the reduced set are never active together and a repeated call
    // adds no key twice.
    ClearHotKeys();
    if (aFull)
        for (quint32 k : kFullHotKeys)
            HotKeys->AddHotKey(k);
    else
        for (quint32 k : kReducedHotKeys)
            HotKeys->AddHotKey(k);
}

// The meaning of a key depends on the page in front: the table uses plain Up and Down, the graph
// the whole set, and the other pages ignore them.
void TMainForm::HotKeyPressed(quint32 aKey) {
    if (Pages->currentWidget() == TabTable) {
        // Without a current cell row and column are -1. Down then goes to row -1 + 1 = 0 and
        // column max(0, -1) = 0.
        const int row = GridDTA->currentIndex().row();
        if (aKey == kVkUp && row > 1)
            GridDTA->setCurrentIndex(GridDTA->model()->index(row - 1, std::max(0, GridDTA->currentIndex().column())));
        else if (aKey == kVkDown && row + 1 < GridDTA->model()->rowCount())
            GridDTA->setCurrentIndex(GridDTA->model()->index(row + 1, std::max(0, GridDTA->currentIndex().column())));
        return;
    }
    if (Pages->currentWidget() != TabGraph)
        return;
    const int sel = ListBoxGrp->currentRow();
    // Setting the current row in code sends neither itemClicked nor itemChanged, so the graph has
    // to be told here which sensor is active.
    auto selectAndActivate = [this](int i) {
        ListBoxGrp->setCurrentRow(i);
        GRP->SetSenAsActive(i, ListBoxGrp->item(i)->checkState() == Qt::Checked);
    };
    // The plain arrows scroll fast and those with Shift finely. For Home and End, Shift changes
    // the axis instead: X without it, Y with it.
    switch (aKey) {
    case kHotKeyShift | kVkUp: GRP->ScrollUp(); break;
    case kHotKeyShift | kVkDown: GRP->ScrollDown(); break;
    case kHotKeyShift | kVkLeft: GRP->ScrollLeft(); break;
    case kHotKeyShift | kVkRight: GRP->ScrollRight(); break;
    case kVkUp: GRP->ScrollUpFast(); break;
    case kVkDown: GRP->ScrollDownFast(); break;
    case kVkLeft: GRP->ScrollLeftFast(); break;
    case kVkRight: GRP->ScrollRightFast(); break;
    case kVkHome: GRP->ScrollHomeX(); break;
    case kVkEnd: GRP->ScrollEndX(); break;
    case kHotKeyShift | kVkHome: GRP->ScrollHomeY(); break;
    case kHotKeyShift | kVkEnd: GRP->ScrollEndY(); break;
    case kHotKeyAlt | kVkUp: GraphListUp(); break;
    case kHotKeyAlt | kVkDown: GraphListDown(); break;
    case kHotKeyCtrl | kVkDown:
        // With no selection sel is -1, so the first press selects row 0, provided the list has
        // more than one entry.
        if (ListBoxGrp->count() > 1 && sel + 1 < ListBoxGrp->count())
            selectAndActivate(sel + 1);
        break;
    case kHotKeyCtrl | kVkUp:
        if (sel >= 1)
            selectAndActivate(sel - 1);
        break;
    case kHotKeyCtrl | kVkSpace:
        if (sel >= 0) {
            QListWidgetItem *it = ListBoxGrp->item(sel);
            // Without the block the new check state would send itemChanged, and ListBoxGrpClick()
            // would run a second time.
            const QSignalBlocker block(ListBoxGrp);
            it->setCheckState(it->checkState() == Qt::Checked ? Qt::Unchecked : Qt::Checked);
            ListBoxGrpClick();
        }
        break;
    case kHotKeyCtrl | Ch('N'): GraphNew(); break;
    case kHotKeyCtrl | Ch('B'): GraphEdit(); break;
    case kHotKeyCtrl | Ch('E'): GraphDelete(); break;
    case kHotKeyCtrl | Ch('I'): GraphScan(); break;
    default: break; // Ctrl+S, Ctrl+M, Ctrl+A have no effect
    }
}

// Turns the help lines on or off and stores the choice. If the registry cannot be written, this is
// logged and the new setting still holds for the running program.
void TMainForm::ShowInfo() {
    bShowInfo = !bShowInfo;
    try {
        kvplatform::TKVRegistry reg(kvplatform::HKEY_CURRENT_USER, kvplatform::KEY_ALL_ACCESS);
        if (reg.OpenKey(kViewerMDLKey, true)) {
            reg.WriteBool(QStringLiteral("ShowInfo"), bShowInfo);
            reg.CloseKey();
        }
    } catch (const kvplatform::ERegistryException &e) {
        qWarning("ShowInfo: %s", e.what());
    }
    if (Pages->isVisible()) {
        // Hidden first and shown again only if the setting is on and the graph page is in front,
        // as the help describes the graph's keys.
        PanelGrpInfo->hide();
        if (bShowInfo && Pages->currentWidget() == TabGraph)
            PanelGrpInfo->show();
    }
}

void TMainForm::InitToolBars() {
    // Size 1, 2, 3: 24, 32, 48 pixels (the graph bars only 24 and 32; another
    // value hides the bar); position 0..3 left, top, right, bottom; colour
    // group 0 orange, 2 green, else blue.
    const int group = ENV.iColorGroup == 0 ? kIconGroupOrange : ENV.iColorGroup == 2 ? kIconGroupGreen : kIconGroupBlue;
    // The names must exist in kActions. Actions missing from this table, such as ShowInfo, get no
    // icon here.
    const std::pair<const char *, const char *> icons[] = {
        {"EndProgram", "exit"},          {"Refresh", "read"},
        {"FilterMDL", "check-val"},      {"Convert", "table"},
        {"PrintData", "print"},          {"OptionsTab", "options"},
        {"GraphInvertColor", "invert"},  {"GraphAllInOne", "zoom-all"},
        {"GraphZoomUndo", "zoom-out"},   {"GraphZoomAll", "zoom-all"},
        {"GraphLogX", "zoom-in"},        {"GraphZoomAllX", "zoom-all"},
        {"GraphZoomInX", "zoom-in"},     {"GraphZoomOutX", "zoom-out"},
        {"GraphScrollHomeX", "list-up"}, {"GraphScrollEndX", "list-down"},
        {"GraphZoomAllY", "zoom-all"},   {"GraphZoomInY", "zoom-in"},
        {"GraphZoomOutY", "zoom-out"},   {"GraphScrollHomeY", "list-down"},
        {"GraphScrollEndY", "list-up"},  {"GraphListUp", "list-up"},
        {"GraphListDown", "list-down"},  {"GraphEdit", "edit"},
        {"GraphNew", "options"},         {"GraphScan", "read"},
        {"GraphDelete", "exit"}};
    for (auto [name, icon] : icons)
        A(name)->setIcon(ToolIcon(QString::fromLatin1(icon), group));
    const int mainSizes[] = {0, 24, 32, 48};
    // The setting is the index into the sizes: 2 gives 32 pixels, while 0 or 4 gives 0 and hides
    // the bar. The range is tested before the array is read.
    const int mainSize = ENV.iMainToolBarSize >= 1 && ENV.iMainToolBarSize <= 3 ? mainSizes[ENV.iMainToolBarSize] : 0;
    MainToolBar->setVisible(mainSize > 0);
    if (mainSize > 0)
        MainToolBar->setIconSize(QSize(mainSize, mainSize));
    const Qt::ToolBarArea areas[] = {Qt::LeftToolBarArea, Qt::TopToolBarArea, Qt::RightToolBarArea,
                                     Qt::BottomToolBarArea};
    // Adding a bar the window already has moves it. An unknown position leaves it at the top,
    // where the constructor put it.
    if (ENV.iMainToolBarPos >= 0 && ENV.iMainToolBarPos <= 3)
        addToolBar(areas[ENV.iMainToolBarPos], MainToolBar);
    // Places a bar by turning the layout around it. The bar is the first item, so position 2,
    // right to left, puts it on the right and makes it vertical. An unknown position keeps the
    // present side.
    auto place = [](QToolBar *bar, int sizeSetting, int posSetting) {
        const int size = sizeSetting == 1 ? 24 : sizeSetting == 2 ? 32 : 0;
        bar->setVisible(size > 0);
        if (size > 0)
            bar->setIconSize(QSize(size, size));
        auto *box = qobject_cast<QBoxLayout *>(bar->parentWidget()->layout());
        if (!box || posSetting < 0 || posSetting > 3)
            return;
        const QBoxLayout::Direction dirs[] = {QBoxLayout::LeftToRight, QBoxLayout::TopToBottom, QBoxLayout::RightToLeft,
                                              QBoxLayout::BottomToTop};
        box->setDirection(dirs[posSetting]);
        bar->setOrientation(posSetting == 0 || posSetting == 2 ? Qt::Vertical : Qt::Horizontal);
    };
    place(GraphToolBar, ENV.iGraphToolBarSize, ENV.iGraphToolBarPos);
    place(GraphListBar, ENV.iGraphListBarSize, ENV.iGraphListBarPos);
}

TKVDialogForm *TMainForm::OptionsTabDialog() const { return OptionsTabDlg; }

// The form's own dialogs run through here, so a hook can answer in place of the user. The result
// is compared with mrOk by the callers.
int TMainForm::Exec(TKVDialogForm *aDialog) { return OnExecDialog ? OnExecDialog(aDialog) : aDialog->ShowModal(); }

// aElem is both the starting value and the result. It is written only after OK, so the caller
// keeps its value on Cancel.
bool TMainForm::RunSelectGraph(TKVGraphElemMDL &aElem) {
    SelectGraphDlg->Data = aElem;
    if (Exec(SelectGraphDlg) != mrOk)
        return false;
    aElem = SelectGraphDlg->Data;
    return true;
}

bool TMainForm::RunEditGraph(TKVGraphElemMDL &aElem) {
    OptionsGrpDlg->Data = aElem;
    // The labels name the element being edited and must be renewed for each call, since the dialog
    // object is used again.
    OptionsGrpDlg->LabelSensor->setText(GraphElementListText(MDL, aElem) + GraphElementSensorName(MDL, aElem));
    OptionsGrpDlg->LabelMode->setText(GraphElementAxisText(MDL, aElem));
    if (Exec(OptionsGrpDlg) != mrOk)
        return false;
    aElem = OptionsGrpDlg->Data;
    return true;
}

// Heading of the printed report, for example "A / B / C   X #12". It uses the caption LoadFiles()
// made, so a recording must be loaded.
QString TMainForm::RecordingLine() const {
    const TRecordMDL &r = MDL.READ;
    return r.TS_Name + QStringLiteral(" / ") + r.MP_Name + QStringLiteral(" / ") + r.Name + QStringLiteral("   ") +
           fCaptionMDL;
}

void TMainForm::DoConvert(const QString &aNameDEV, bool aFiltered, uint32_t aTo, uint32_t aFrom) {
    // The converters read the cleaned copies the pages show, never records
    // the viewer leaves out.
    Cnv->sPrjPath = Work.Root();
    // Passes the damage text found at the last load or refresh, so the converter knows that the
    // source was incomplete.
    Cnv->fDamage = fDamage;
    Cnv->DoConvert(aNameDEV, aFiltered, aTo, aFrom);
}

void TMainForm::OpenInEditor(const QString &aPath) {
    const kvplatform::TKVLaunchResult r = kvplatform::ShellStartProgram(ENV.sPathExeTextEditor, {aPath});
    if (!r.Ok)
        Message(L("Programm ", "Program ") + ENV.sPathExeTextEditor +
                    L(" kann nicht gestartet werden", " cannot be started"),
                mtError);
}

// Uses two dialogs in turn: the first asks for the options, preset to the whole recording, and the
// second does the filtering with them.
void TMainForm::FilterMDL() {
    OptionsFilterDlg->fFrom = MainDTA.First();
    OptionsFilterDlg->fTo = MainDTA.Last();
    if (Exec(OptionsFilterDlg) != mrOk)
        return;
    FilterDlg->fFrom = OptionsFilterDlg->fFrom;
    FilterDlg->fTo = OptionsFilterDlg->fTo;
    FilterDlg->fFilterType = uint32_t(OptionsFilterDlg->FilterType());
    // A negative interval is raised to 0 before the cast, because as an unsigned number -5 would
    // become a huge interval.
    FilterDlg->fInterval = uint32_t(std::max(0, OptionsFilterDlg->Interval()));
    FilterDlg->fTOffset = OptionsFilterDlg->EditTOffs->value();
    FilterDlg->fPathDEV = Files.DEV;
    FilterDlg->fNameDEV = Files.NameDEV;
    // The records come from the working copy, while the device file and the target of the filter
    // lie in the project.
    FilterDlg->fPathDTA = MainDTA.Path();
    FilterDlg->fNameDTA = Files.NameMDL;
    FilterDlg->fPathFDL = Files.FDL;
    FilterDlg->fNameFDL = Files.NameFDL;
    // Whatever result is not mrOk, including a cancelled run, ends in the failure message.
    if (Exec(FilterDlg) == mrOk)
        Message(L("Datenfilterung erfolgreich ausgeführt.", "Data filtering completed successfully."), mtInformation);
    else
        Message(L("Datenfilterung konnte nicht durchgeführt werden !", "Data filtering could not be performed!"),
                mtError);
    // The filtered view stays hidden: it is not offered for logger data.
    for (const char *n : {"ShowFilterMDL", "FilterMDL"})
        A(n)->setVisible(false);
}

void TMainForm::OptionsTab() {
    if (Exec(OptionsTabDlg) != mrOk)
        return;
    // Building the page again reads the options from the registry, so what the dialog has stored
    // there takes effect at once.
    SetUpTablePage();
}

// Prints the graph and then the report, as ticked in the dialog. The first job that fails ends the
// run.
void TMainForm::PrintData() {
    if (Exec(PrintDlg) != mrOk)
        return;
    // A running printout is only offered for cancelling. The method returns whatever the answer
    // is, so a new print has to be started again by the user.
    if (Print->Printing()) {
        const int answer = OnConfirm ? OnConfirm(QString())
                                     : ShowMsgDlg(L("Anwendung druckt bereits.\r\nDruck abbrechen ?",
                                                    "Application is already printing.\r\nCancel printing?"),
                                                  mtInformation, {mbYes, mbNo, mbCancel});
        if (answer == mbYes)
            Print->Abort();
        return;
    }
    Print->ApplyCopies(1);
    // If the output goes to a file, no printer is selected. An index below 0 keeps the current
    // printer.
    if (PrintDlg->PrinterFile.isEmpty() && PrintDlg->PrinterIndex >= 0)
        Print->SetCurrentPrinter(PrintDlg->PrinterIndex);
    // Each printout is a job of its own. A job that cannot start is
    // reported, and the run stops there: the next would fail the same way.
    auto started = [this](int aFailedBefore) {
        if (Print->FailedJobs() == aFailedBefore)
            return true;
        Message(Print->JobError(), mtError);
        return false;
    };
    if (PrintDlg->CheckGrp->isChecked()) {
        const QString title = L("Kelvara Messdaten Grafik", "Kelvara measurement data graph");
        // Title and orientation belong to the job and must be set before it starts. The graph may
        // be landscape, the report below sets portrait again.
        Print->SetTitle(title);
        Print->SetOrientation(PrintDlg->Landscape() ? poLandscape : poPortrait);
        if (OnPrintJob)
            OnPrintJob(title);
        // Noted right before printing, so that failures of earlier jobs are not counted against
        // this one.
        const int failed = Print->FailedJobs();
        GRP->Print(PrintDlg->CheckNoColors->isChecked(), PrintDlg->CheckHeader->isChecked(),
                   PrintDlg->CheckLegend->isChecked());
        if (!started(failed))
            return;
    }
    if (PrintDlg->CheckLog->isChecked()) {
        const QString title = L("Kelvara Protokoll", "Kelvara report");
        Print->SetTitle(title);
        Print->SetOrientation(poPortrait);
        if (OnPrintJob)
            OnPrintJob(title);
        // The items are read from the log file itself and not from the table. At the first record
        // that cannot be read the loop stops, and those before it are still printed.
        std::vector<TKVFileLOGItem> items;
        MainLOG.Init(kLogItemSize);
        for (int i = 0; i < MainLOG.NumOfRec(); ++i) {
            TKVFileLOGItem item;
            if (!MainLOG.GetItem(i, item))
                break;
            items.push_back(item);
        }
        const int failed = Print->FailedJobs();
        PrintReport(*Print, items, MDL, RecordingLine());
        if (!started(failed))
            return;
    }
    // Reached only if none of the jobs failed; an empty text means there is nothing to tell.
    if (const QString files = PrintRunFilesText(); !files.isEmpty())
        Message(files, mtInformation);
}

} // namespace Viewer::MDL
