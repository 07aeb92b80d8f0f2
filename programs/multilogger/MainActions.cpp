/*
 * Builds the main window's actions once and then switches them as the program changes state.
 * Create has to run first, because the other functions use the action pointers without checking
 * them. Menus and tool bars share the same action objects, so one change of state, text or icon
 * shows wherever the action appears. EnableUnConnected and EnableConnected set up the two
 * connection states, EnableRecStatus applies the recording state, and EnableGraphActions handles
 * the graph page on its own. SetToolBars and PlaceToolBars pick the bar of the wanted size and
 * place it, in the window or in a page's layout.
 */
#include "programs/multilogger/MainActions.h"

#include "base/KVLocalization.h"
#include "views/KVModulePictures.h"

#include <QAction>
#include <QBoxLayout>
#include <QMainWindow>
#include <QMenu>
#include <QMenuBar>
#include <QToolBar>

#include <algorithm>

namespace MultiV2 {

namespace {

// Upper limit for the graph list: GraphNew is enabled up to 15 elements and goes off at 16.
constexpr int kMaxGraphElements = 16;

// The window owns the action, and the object name is more than a label: SetToolBars and
// PlaceToolBars find the actions by it to give them icons. A name changed here must be changed in
// their tables too, or the action gets no icon.
QAction *Make(QMainWindow *w, const char *name, const QString &caption, const QKeySequence &key = {}) {
    auto *a = new QAction(caption, w);
    a->setObjectName(QString::fromLatin1(name));
    if (!key.isEmpty())
        a->setShortcut(key);
    return a;
}

// Visible and enabled are separate on purpose: an action can stay in its menu greyed out, or
// disappear from it.
void Set(QAction *a, bool aVisible, bool aEnabled) {
    a->setVisible(aVisible);
    a->setEnabled(aEnabled);
}

void Set(QAction *a, const TActionState &s) { Set(a, s.Visible, s.Enabled); }

} // namespace

// Meant to run once per window, since each run creates new actions and appends further bars to the
// lists. The actions come first because the menus and bars below take their pointers.
void TMainActions::Create(QMainWindow *w) {
    Connect = Make(w, "Connect", LangText("&Verbindung herstellen", "&Establish connection"), Qt::Key_F2);
    EndProgram = Make(w, "EndProgram", LangText("Programm &beenden", "E&xit program"), Qt::CTRL | Qt::Key_X);
    RecRead = Make(w, "RecRead", LangText("&Daten auslesen", "&Read data"), Qt::Key_F4);
    RecWrite = Make(w, "RecWrite", LangText("&Neu", "&New"), Qt::Key_F3);
    RecPause = Make(w, "RecPause", LangText("&Beenden/Unterbrechen", "&End/Pause"));
    RecStart = Make(w, "RecStart", LangText("&Fortsetzen", "&Resume"));
    RecErase = Make(w, "RecErase", LangText("&Löschen", "&Delete"), Qt::CTRL | Qt::Key_Delete);
    RecControlNew = Make(w, "RecControlNew", LangText("Neuer Messauftrag", "New measurement job"));
    RecControlErase = Make(w, "RecControlErase", LangText("Alle Messaufträge löschen", "Delete all measurement jobs"));
    WriteTxt = Make(w, "WriteTxt", LangText("&Protokolleintrag", "&Log entry"));
    SetLocation =
        Make(w, "SetLocation", LangText("&Messstelle/Pegel anpassen", "Adjust &measuring point/level"), Qt::Key_F7);
    SetModeTOC = Make(w, "SetModeTOC", LangText("Abstich &einstellen", "Set &datum"), Qt::Key_F6);
    LogFileRefresh = Make(w, "LogFileRefresh", LangText("Logdatei &aktualisieren", "&Refresh log file"));
    LogFileErase = Make(w, "LogFileErase", LangText("Logdatei &löschen", "&Delete log file"));
    OptionsEnv = Make(w, "OptionsEnv", LangText("&Einstellungen ...", "&Settings ..."));
    OptionsTarget = Make(w, "OptionsTarget", LangText("&Adresse und Zielgerät ...", "&Address and target device ..."));
    OptionsVal =
        Make(w, "OptionsVal", LangText("&Vorgaben für Sensoreinstellungen ...", "&Defaults for sensor settings ..."));
    OptionsTab = Make(w, "OptionsTab", LangText("Messdaten&tabelle ...", "Measurement data &table ..."));
    // OptionsAI, OptionsDI, OptionsSenSelectPB and the TabMain actions are put into no menu or bar
    // here; they are reached through their members.
    OptionsAI = Make(w, "OptionsAI", LangText("&Optionen", "&Options"));
    OptionsDI = Make(w, "OptionsDI", LangText("&Optionen", "&Options"));
    OptionsSenGlobal = Make(w, "OptionsSenGlobal", LangText("Sensor&einstellungen", "Sensor &settings"));
    OptionsSenSelectPB = Make(w, "OptionsSenSelectPB", LangText("Anzeige&einstellungen", "Display &settings"));
    ShowInfos = Make(w, "ShowInfos", LangText("&Hilfezeilen an/aus", "&Help lines on/off"), Qt::Key_F1);
    ShowInfos->setCheckable(true);
    TabMainNew = Make(w, "TabMainNew", LangText("&Neues Anzeigeelement", "&New display element"));
    TabMainSave = Make(w, "TabMainSave", LangText("&Speichern", "&Save"));
    TabMainManage = Make(w, "TabMainManage", LangText("&Manager", "&Manager"));
    TabMainSnapToGrid = Make(w, "TabMainSnapToGrid", LangText("&Ausrichten", "&Align"));
    TabMainSelectSen = Make(w, "TabMainSelectSen", LangText("&Sensor-Einstellungen", "&Sensor settings"));
    TabMainDeleteSen = Make(w, "TabMainDeleteSen", LangText("Element &löschen", "&Delete element"));

    GraphNew = Make(w, "GraphNew", LangText("&Neues Grafikelement", "&New graph element"));
    GraphEdit = Make(w, "GraphEdit", LangText("Grafikelement &bearbeiten", "&Edit graph element"));
    GraphDelete = Make(w, "GraphDelete", LangText("Grafikelement &entfernen", "&Remove graph element"));
    GraphSave = Make(w, "GraphSave", LangText("Grafikeinstellungen &speichern", "&Save graph settings"));
    GraphScan = Make(w, "GraphScan", LangText("Grafikliste neu &anlegen", "Re&create graph list"));
    GraphListUp = Make(w, "GraphListUp", LangText("Element nach &oben", "Element &up"));
    GraphListDown = Make(w, "GraphListDown", LangText("Element nach &unten", "Element d&own"));
    GraphLogX =
        Make(w, "GraphLogX", LangText("&Logarithmische Darstellung", "&Logarithmic display"), Qt::CTRL | Qt::Key_L);
    // Being checkable, the action carries the state of the display itself; EnableGraphActions sets
    // the mark to match the graph.
    GraphLogX->setCheckable(true);
    GraphInvertColor =
        Make(w, "GraphInvertColor", LangText("&Hintergrund schwarz", "Black &background"), Qt::CTRL | Qt::Key_H);
    GraphInvertColor->setCheckable(true);
    GraphAllInOne =
        Make(w, "GraphAllInOne", LangText("&Alle Sensoren anzeigen", "Show &all sensors"), Qt::CTRL | Qt::Key_F10);
    GraphZoomAll = Make(w, "GraphZoomAll", LangText("&Gesamtansicht", "&Whole view"), Qt::Key_F10);
    GraphZoomLast = Make(w, "GraphZoomLast", LangText("&Letzte Ansicht", "&Last view"), Qt::SHIFT | Qt::Key_F10);
    GraphZoomAllX = Make(w, "GraphZoomAllX", LangText("Zeitachse gesamt", "Whole time axis"), Qt::CTRL | Qt::Key_F8);
    GraphZoomInX = Make(w, "GraphZoomInX", LangText("Zeitachse vergrößern", "Zoom time axis in"), Qt::Key_F8);
    GraphZoomOutX =
        Make(w, "GraphZoomOutX", LangText("Zeitachse verkleinern", "Zoom time axis out"), Qt::SHIFT | Qt::Key_F8);
    GraphScrollHomeX = Make(w, "GraphScrollHomeX", LangText("Zum Anfang", "To the start"));
    GraphScrollEndX = Make(w, "GraphScrollEndX", LangText("Zum Ende", "To the end"));
    GraphZoomAllY = Make(w, "GraphZoomAllY", LangText("Werteachse gesamt", "Whole value axis"), Qt::CTRL | Qt::Key_F9);
    GraphZoomInY = Make(w, "GraphZoomInY", LangText("Werteachse vergrößern", "Zoom value axis in"), Qt::Key_F9);
    GraphZoomOutY =
        Make(w, "GraphZoomOutY", LangText("Werteachse verkleinern", "Zoom value axis out"), Qt::SHIFT | Qt::Key_F9);
    GraphScrollHomeY = Make(w, "GraphScrollHomeY", LangText("Werteachse auf Null", "Value axis to zero"));
    GraphScrollEndY = Make(w, "GraphScrollEndY", LangText("Werteachse auf Maximum", "Value axis to maximum"));

    QMenuBar *bar = w->menuBar();
    QMenu *file = bar->addMenu(LangText("Dat&ei", "&File"));
    file->setObjectName(QStringLiteral("MenuFile"));
    file->addActions({Connect, RecRead});
    file->addSeparator();
    file->addAction(EndProgram);
    MenuRecord = bar->addMenu(LangText("&Aufzeichnung", "&Recording"));
    MenuRecord->setObjectName(QStringLiteral("MenuRecord"));
    // The menu takes its entries from the same list that EnableUnConnected hides, so both stay in
    // step when an action is added to RecordingActions.
    MenuRecord->addActions(RecordingActions());
    MenuRecord->addSeparator();
    MenuRecord->addActions({SetLocation, SetModeTOC, LogFileRefresh, LogFileErase});
    MenuGraph = bar->addMenu(LangText("G&rafik", "&Graph"));
    MenuGraph->setObjectName(QStringLiteral("MenuGraph"));
    MenuGraph->addActions(GraphActions());
    QMenu *options = bar->addMenu(LangText("&Optionen", "O&ptions"));
    options->setObjectName(QStringLiteral("MenuOptions"));
    options->addActions({OptionsEnv, OptionsTarget, OptionsVal, OptionsTab, OptionsSenGlobal});
    options->addSeparator();
    options->addAction(ShowInfos);

    // The graph-page keys go to the graph's hot keys, not to the window.
    for (QAction *a : GraphActions())
        a->setShortcutContext(Qt::WidgetWithChildrenShortcut);

    const struct {
        QAction *action;
        const char *icon;
    } tools[] = {{Connect, "connect"},    {RecRead, "read"},       {OptionsEnv, "options"},
                 {OptionsVal, "opt-val"}, {SetModeTOC, "set-toc"}, {EndProgram, "exit"}};
    // One bar is built per icon size, all with the same actions, and SetToolBars later shows the
    // one whose icon width fits. The size is also part of the object name, as in ToolBarMain24,
    // which keeps the names distinct.
    for (int size : {24, 32, 48}) {
        auto *tb = new QToolBar(LangText("Werkzeugleiste", "Tool bar"), w);
        tb->setObjectName(QStringLiteral("ToolBarMain%1").arg(size));
        tb->setIconSize(QSize(size, size));
        tb->setMovable(false);
        for (const auto &t : tools)
            tb->addAction(t.action);
        w->addToolBar(Qt::TopToolBarArea, tb);
        MainBars << tb;
    }
    // The graph bar (views of the graph) and the graph-list bar (the list's
    // elements) belong to the graph page, which hosts them.
    for (int size : {24, 32}) {
        // Unlike the main bars, these are not added to a tool-bar area of the window. The window
        // is their first parent, and PlaceToolBars later works on the layout of whatever widget
        // holds them.
        auto *tb = new QToolBar(LangText("Grafik", "Graph"), w);
        tb->setObjectName(QStringLiteral("ToolBarGraph%1").arg(size));
        tb->setIconSize(QSize(size, size));
        tb->setMovable(false);
        tb->addActions({GraphZoomAll, GraphZoomLast, GraphAllInOne, GraphZoomAllX, GraphZoomInX, GraphZoomOutX,
                        GraphScrollHomeX, GraphScrollEndX, GraphZoomAllY, GraphZoomInY, GraphZoomOutY, GraphScrollHomeY,
                        GraphScrollEndY, GraphLogX, GraphInvertColor});
        GraphBars << tb;
        auto *lb = new QToolBar(LangText("Grafikliste", "Graph list"), w);
        lb->setObjectName(QStringLiteral("ToolBarGraphList%1").arg(size));
        lb->setIconSize(QSize(size, size));
        lb->setMovable(false);
        lb->addActions({GraphNew, GraphEdit, GraphDelete, GraphListUp, GraphListDown, GraphScan, GraphSave});
        GraphListBars << lb;
    }
}

// This list feeds the graph menu, the narrower shortcut context and DisableGraphActions. A graph
// action left out of it would miss all three, and its key would act in the whole window.
QList<QAction *> TMainActions::GraphActions() const {
    return {GraphNew,      GraphEdit,     GraphDelete,      GraphSave,        GraphScan,       GraphListUp,
            GraphListDown, GraphLogX,     GraphInvertColor, GraphAllInOne,    GraphZoomAll,    GraphZoomLast,
            GraphZoomAllX, GraphZoomInX,  GraphZoomOutX,    GraphScrollHomeX, GraphScrollEndX, GraphZoomAllY,
            GraphZoomInY,  GraphZoomOutY, GraphScrollHomeY, GraphScrollEndY};
}

// These actions are switched as one group: EnableUnConnected hides them and EnableConnected shows
// and enables them.
QList<QAction *> TMainActions::SensorPageActions() const {
    return {TabMainNew, TabMainSave, TabMainManage, TabMainSnapToGrid, TabMainSelectSen, TabMainDeleteSen};
}

// EnableUnConnected hides the whole list, while EnableRecStatus brings its members back one by
// one. A new entry therefore needs its own line there, or it stays hidden. RecRead is not in the
// list because it sits in the file menu, so it is handled separately.
QList<QAction *> TMainActions::RecordingActions() const {
    return {RecWrite, RecPause, RecStart, RecErase, RecControlNew, RecControlErase, WriteTxt};
}

// Greys the actions without hiding them, so the graph menu and bars keep their layout.
void DisableGraphActions(TMainActions &a) {
    for (QAction *g : a.GraphActions())
        g->setEnabled(false);
}

// Greys the listed actions where they stand, so menus and bars do not jump. EndProgram and
// ShowInfos are not in the list and keep their state. Nothing is remembered, so one of the state
// functions has to run afterwards to set the actions again.
void DisableAll(TMainActions &a) {
    for (QAction *x : {a.Connect, a.RecWrite, a.RecPause, a.RecErase, a.RecRead, a.RecStart, a.RecControlNew,
                       a.WriteTxt, a.SetLocation, a.SetModeTOC, a.OptionsEnv, a.OptionsVal, a.OptionsTab,
                       a.OptionsTarget, a.OptionsAI, a.OptionsDI, a.OptionsSenGlobal, a.LogFileRefresh, a.LogFileErase})
        x->setEnabled(false);
    // Hidden rather than greyed; EnableRecStatus decides on its visibility again.
    a.RecControlErase->setVisible(false);
    DisableGraphActions(a);
}

// The state without a connection: what needs the logger is hidden or disabled, and Connect and the
// settings for address and environment become available. It is the counterpart of EnableConnected,
// which has to undo what is hidden here.
void EnableUnConnected(TMainActions &a) {
    for (QAction *x : a.RecordingActions())
        Set(x, false, false);
    for (QAction *x : {a.RecRead, a.SetModeTOC, a.SetLocation})
        Set(x, false, false);
    // These two are just disabled, as the recording menu that lists them is hidden as a whole
    // below.
    a.LogFileRefresh->setEnabled(false);
    a.LogFileErase->setEnabled(false);
    for (QAction *x : a.SensorPageActions())
        Set(x, false, false);
    a.OptionsSenGlobal->setVisible(false);
    a.OptionsTab->setVisible(false);
    Set(a.Connect, true, true);
    for (QAction *x : {a.OptionsEnv, a.OptionsVal, a.OptionsTab, a.OptionsTarget})
        x->setEnabled(true);
    a.OptionsAI->setEnabled(false);
    a.OptionsDI->setEnabled(false);
    // Hiding the action of a menu removes its title from the menu bar, together with everything
    // under it.
    a.MenuRecord->menuAction()->setVisible(false);
    a.MenuGraph->menuAction()->setVisible(false);
    DisableGraphActions(a);
}

// Carries out a decision made by the caller: each state gives visibility and enabling for one
// action. RecRead and OptionsTab are included although they are in other menus, since they depend
// on the same status.
void EnableRecStatus(TMainActions &a, const TRecActionStates &s) {
    Set(a.RecWrite, s.RecWrite);
    Set(a.RecPause, s.RecPause);
    Set(a.RecStart, s.RecStart);
    Set(a.RecControlNew, s.RecControlNew);
    Set(a.RecControlErase, s.RecControlErase);
    Set(a.RecErase, s.RecErase);
    Set(a.WriteTxt, s.WriteTxt);
    Set(a.RecRead, s.RecRead);
    Set(a.OptionsTab, s.OptionsTab);
    // The same action serves two purposes, so its caption follows the state. The other caption is
    // the same in both languages and needs no LangText.
    a.RecErase->setText(s.EraseIsDelete ? LangText("&Löschen", "&Delete") : QStringLiteral("&Reset"));
}

void EnableGraphActions(TMainActions &a, bool aDataReady, int aNumOfElements, bool aLogX) {
    // Starting from everything disabled makes the result independent of the previous state, and it
    // is already the complete answer when no data is ready. A graph action missing from the lists
    // below stays disabled.
    DisableGraphActions(a);
    if (!aDataReady)
        return;
    for (QAction *x : {a.GraphAllInOne, a.GraphZoomAllY, a.GraphZoomInY, a.GraphZoomOutY, a.GraphScrollHomeY,
                       a.GraphScrollEndY, a.GraphZoomInX, a.GraphZoomOutX, a.GraphEdit, a.GraphSave, a.GraphScan,
                       a.GraphListUp, a.GraphListDown, a.GraphInvertColor, a.GraphLogX})
        x->setEnabled(true);
    // With 0 elements there is nothing to delete but room for a new one; with 16 it is the other
    // way round; in between both are enabled.
    a.GraphDelete->setEnabled(aNumOfElements > 0);
    a.GraphNew->setEnabled(aNumOfElements < kMaxGraphElements);
    // Setting the mark in code emits toggled if it changes, but not triggered, so a handler on
    // triggered reacts to the user alone.
    a.GraphLogX->setChecked(aLogX);
    // With a logarithmic time axis the whole views, the last view and the jumps to start and end
    // are off, while zooming the time axis in and out stays possible.
    for (QAction *x : {a.GraphZoomAll, a.GraphZoomAllX, a.GraphScrollHomeX, a.GraphScrollEndX, a.GraphZoomLast})
        x->setEnabled(!aLogX);
}

void SetToolBars(QMainWindow *w, const QList<QToolBar *> &aBars, bool aGraphBar, int aSize, int aColorGroup,
                 int aPosition) {
    // ToolBarPixels turns the size setting into an icon width. The loop compares it with each bar,
    // so a width that no bar has leaves them all hidden.
    const int pixels = ToolBarPixels(aSize, aGraphBar);
    static const Qt::ToolBarArea kAreas[] = {Qt::LeftToolBarArea, Qt::TopToolBarArea, Qt::RightToolBarArea,
                                             Qt::BottomToolBarArea};
    // Each bar is moved, the hidden ones too, so a later change of size finds the other bar in the
    // right place. Positions 0 to 3 mean left, top, right and bottom; any other value leaves the
    // bar where it is.
    for (QToolBar *tb : aBars) {
        tb->setVisible(tb->iconSize().width() == pixels);
        if (aPosition >= 0 && aPosition <= 3)
            w->addToolBar(kAreas[aPosition], tb);
    }
    // Icons in the colour group, at every size.
    const int group = aColorGroup == kIconGroupOrange || aColorGroup == kIconGroupGreen ? aColorGroup : kIconGroupBlue;
    // Pairs of action object name and icon key; the names must match those given in Create.
    static const std::pair<const char *, const char *> kIcons[] = {{"Connect", "connect"},    {"RecRead", "read"},
                                                                   {"OptionsEnv", "options"}, {"OptionsVal", "opt-val"},
                                                                   {"SetModeTOC", "set-toc"}, {"EndProgram", "exit"}};
    // The icon is set on the action, not on a bar, so all sizes and the menu entry change
    // together. The table is worked through whichever bars were passed in, and a name that is not
    // found is skipped.
    for (const auto &[name, icon] : kIcons)
        if (QAction *a = w->findChild<QAction *>(QString::fromLatin1(name)))
            a->setIcon(ToolIcon(QString::fromLatin1(icon), group));
}

// Counterpart of SetToolBars for bars that sit in a page's box layout instead of a tool-bar area
// of the window. The bars must already be in their page, or just their visibility and icons are
// set.
void PlaceToolBars(const QList<QToolBar *> &aBars, bool aMainBar, int aSize, int aColorGroup, int aPosition) {
    const int pixels = ToolBarPixels(aSize, !aMainBar);
    for (QToolBar *tb : aBars) {
        tb->setVisible(pixels > 0 && tb->iconSize().width() == pixels);
        // The position can be applied only if the parent has a box layout; without one, or with a
        // position outside 0 to 3, the bar keeps its place. The range check also guards the index
        // into kDirs.
        auto *box = tb->parentWidget() ? qobject_cast<QBoxLayout *>(tb->parentWidget()->layout()) : nullptr;
        if (!box || aPosition < 0 || aPosition > 3)
            continue;
        // The bar comes first in its box: left, top, right or bottom of what
        // it serves.
        static const QBoxLayout::Direction kDirs[] = {QBoxLayout::LeftToRight, QBoxLayout::TopToBottom,
                                                      QBoxLayout::RightToLeft, QBoxLayout::BottomToTop};
        // The bar is moved by turning the layout round, not by taking it out: with position 2 the
        // box runs right to left, so its first item ends up on the right. Everything else in the
        // same box is reordered with it.
        box->setDirection(kDirs[aPosition]);
        // At the left or right edge the bar has to stand upright, else it would take up width from
        // the page.
        tb->setOrientation(aPosition == 0 || aPosition == 2 ? Qt::Vertical : Qt::Horizontal);
    }
    const int group = aColorGroup == kIconGroupOrange || aColorGroup == kIconGroupGreen ? aColorGroup : kIconGroupBlue;
    // Several actions may share an icon key: zoom-all serves the whole view as well as the time
    // and the value axis.
    static const std::pair<const char *, const char *> kIcons[] = {
        {"GraphZoomAll", "zoom-all"},    {"GraphZoomLast", "list-up"},
        {"GraphAllInOne", "graph"},      {"GraphZoomAllX", "zoom-all"},
        {"GraphZoomInX", "zoom-in"},     {"GraphZoomOutX", "zoom-out"},
        {"GraphScrollHomeX", "list-up"}, {"GraphScrollEndX", "list-down"},
        {"GraphZoomAllY", "zoom-all"},   {"GraphZoomInY", "zoom-in"},
        {"GraphZoomOutY", "zoom-out"},   {"GraphScrollHomeY", "list-down"},
        {"GraphScrollEndY", "list-up"},  {"GraphLogX", "log"},
        {"GraphInvertColor", "invert"},  {"GraphNew", "options"},
        {"GraphEdit", "edit"},           {"GraphDelete", "erase"},
        {"GraphListUp", "list-up"},      {"GraphListDown", "list-down"},
        {"GraphScan", "read"},           {"GraphSave", "record"}};
    // Only actions on the given bars are touched, matched by object name, and one without an entry
    // keeps its icon. Bars of different sizes share their actions, so an icon may be set twice
    // with the same result.
    for (QToolBar *tb : aBars)
        for (QAction *a : tb->actions())
            for (const auto &[name, icon] : kIcons)
                if (a->objectName() == QLatin1String(name))
                    a->setIcon(ToolIcon(QString::fromLatin1(icon), group));
}

// The state with a connection: it shows again what EnableUnConnected hid and takes the recording
// part from aStates. Graph actions are not enabled here, only their menu is shown, because they
// depend on loaded data and are left to EnableGraphActions.
void EnableConnected(TMainActions &a, const TRecActionStates &aStates, bool aHasAI, bool aHasDI) {
    // This has to come first: it also sets OptionsTab, whose enabling is overruled below while its
    // visibility stays as aStates gives it.
    EnableRecStatus(a, aStates);
    a.EndProgram->setEnabled(true);
    // Environment and target settings are locked while connected; EnableUnConnected opens them
    // again.
    a.OptionsEnv->setEnabled(false);
    a.OptionsTarget->setEnabled(false);
    a.OptionsTab->setEnabled(true);
    // The option actions for AI and DI follow what the caller reports, so each is greyed when its
    // flag is false.
    a.OptionsAI->setEnabled(aHasAI);
    a.OptionsDI->setEnabled(aHasDI);
    for (QAction *x : a.SensorPageActions()) {
        x->setVisible(true);
        x->setEnabled(true);
    }
    a.LogFileRefresh->setEnabled(true);
    a.LogFileErase->setEnabled(true);
    for (QAction *x : {a.SetModeTOC, a.SetLocation}) {
        x->setVisible(true);
        x->setEnabled(true);
    }
    // Connect stays usable during a connection, which matters after DisableAll has greyed it.
    a.Connect->setEnabled(true);
    a.MenuRecord->menuAction()->setVisible(true);
    a.MenuGraph->menuAction()->setVisible(true);
}

} // namespace MultiV2
