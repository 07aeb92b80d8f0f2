/*
 * Runs the viewer's main window: it loads one recording, shows it as record page, graph, table and
 * log, and hands it to filtering, conversion and printing. FormShow reads the arguments and calls
 * LoadFiles, which makes the working copy, reads the device into KDL and calls UpdateFromFile to
 * fill the pages. The graph and the grids hold pointers to KDL, MainDTA and MainLOG, so a change
 * to these has to be followed by the matching update method. IsOK turns true at the end of
 * UpdateFromFile, and filtering, converting and the datum option do nothing before that.
 */
#include "programs/viewer_kdl/MainUnit.h"

#include "base/KVAbout.h"
#include "base/KVDecl_MDLV2.h"
#include "base/KVDialogForm.h"
#include "base/KVFileTools.h"
#include "base/KVLocalization.h"
#include "base/KVMessageBox.h"
#include "base/KVPad.h"
#include "base/KVStyles.h"
#include "base/KVTimeZone.h"
#include "base/KVValue.h"
#include "base/KVVersion.h"
#include "device/KVGraphDeclKVL.h"
#include "platform/KVFormat.h"
#include "platform/KVShellLaunch.h"
#include "programs/viewer_kdl/CnvSelectDlg.h"
#include "programs/viewer_kdl/OptionsFilterDlg.h"
#include "programs/viewer_kdl/OptionsTabDlg.h"
#include "programs/viewer_kdl/PrintKDL.h"
#include "programs/viewer_kdl/Strings.h"
#include "views/KVCnvToAqiKdlDlg.h"
#include "views/KVCnvToHpcKdlDlg.h"
#include "views/KVCnvToTxtKDLDlg.h"
#include "views/KVCnvToUsrKdlDlg.h"
#include "views/KVCnvToXlsKdlDlg.h"
#include "views/KVCurveListItem.h"
#include "views/KVFilterDlg.h"
#include "views/KVGraphEditDlg.h"
#include "views/KVGraphKVL.h"
#include "views/KVGrid.h"
#include "views/KVImagePB.h"
#include "views/KVModulePictures.h"
#include "views/KVOptionsCnvKdlDlg.h"
#include "views/KVPrintDlg.h"
#include "views/KVProbeColumn.h"

#include <QAction>
#include <QApplication>
#include <QButtonGroup>
#include <QCheckBox>
#include <QFileInfo>
#include <QFormLayout>
#include <QGuiApplication>
#include <QHBoxLayout>
#include <QHeaderView>
#include <QLabel>
#include <QListWidget>
#include <QMenuBar>
#include <QScreen>
#include <QScrollArea>
#include <QShortcut>
#include <QSpinBox>
#include <QSplitter>
#include <QStatusBar>
#include <QTabWidget>
#include <QToolBar>
#include <QVBoxLayout>

#include <algorithm>

namespace Viewer::KDL {

namespace {

// The German side repeats the captions set in BuildPages and BuildActions character for character,
// including the & and the umlauts, so the two places have to be changed together.
const TKVTextPairs kPairs{
    {"Viewer &beenden", "&Exit viewer"},
    {"&Aktualisieren", "&Refresh"},
    {"&Filtern", "&Filter"},
    {"Gefilterte Daten anzeigen", "Show filtered data"},
    {"&Konvertieren", "&Convert"},
    {"&Drucken", "&Print"},
    {"&Tabelle", "&Table"},
    {"Pegel über &Sensor", "Level above &sensor"},
    {"Pegel über &NN.", "Level above &MSL."},
    {"Abstichwerte abschnittsweise berechnen", "Calculate datum values section by section"},
    {"&Aufzeichnung", "&Recording"},
    {"Messdaten-&Grafik", "Measurement data &graph"},
    {"Messdaten-&Tabelle", "Measurement data &table"},
    {"Messdaten-&Protokoll", "Measurement data &log"},
    {"&Info über ...", "&About ..."},
    {"&Funktionen", "&Functions"},
    {"&Ansicht", "&View"},
    {"G&rafik", "G&raph"},
    {"&X-Achse", "&X axis"},
    {"&Y-Achse", "&Y axis"},
    {"&Liste", "&List"},
    {"&Optionen", "&Options"},
    {"&Hintergrund schwarz", "Black &background"},
    {"Alle in einer", "All in one"},
    {"&Gesamtansicht", "&Overall view"},
    {"Zoom zurück", "Zoom back"},
    {"Zeitachse gesamt", "Whole time axis"},
    {"Zeitachse vergrößern", "Zoom in time"},
    {"Zeitachse verkleinern", "Zoom out time"},
    {"Zum Anfang", "To the start"},
    {"Zum Ende", "To the end"},
    {"Werteachse gesamt", "Whole value axis"},
    {"Werteachse vergrößern", "Zoom in values"},
    {"Werteachse verkleinern", "Zoom out values"},
    {"Nach unten", "To the bottom"},
    {"Nach oben", "To the top"},
    {"Logaritmische Darstellung", "Logarithmic view"},
    {"Nach oben verschieben", "Move up"},
    {"Nach unten verschieben", "Move down"},
    {"&Pegelanzeige als ...", "&Show level as ..."},
    {"Konvertierungs-Einstellungen", "Conversion settings"},
    {"&Grafik", "&Graph"},
    {"&Protokoll", "&Log"},
    {"Grafik b&earbeiten", "&Edit graph"},
    {"Messfeld", "Measuring field"},
    {"Messstelle", "Measuring point"},
    {"Aufzeichnung", "Recording"},
    {"Sensoren", "Sensors"},
    {"Anzahl Messungen", "Number of records"},
    {"Erste Messung", "First record"},
    {"Letzte Messung", "Last record"},
    {"Geländeoberkante (GOK)", "Ground level (GOK)"},
    {"Rohroberkante (ROK)", "Top of casing (ROK)"},
    {"Abstichwerte", "Datum values"},
    {"Dichte des Mediums", "Density of the medium"},
    {"Neigungswinkel", "Inclination angle"},
    {"Wenn markiert, werden ältere Abstichwerte mit den damals gültigen Parametern berechnet.",
     "When ticked, older datum values are calculated with the parameters valid at their time."},
};

// These numbers are also the indexes into kCnvKeys, so the keys must stay in the same order:
// kFormatXls is 2 and picks the third key.
constexpr int kFormatTxt = 0, kFormatAqi = 1, kFormatXls = 2, kFormatUsr = 3, kFormatHpc = 4;
const QString kCnvKeys[] = {QStringLiteral("SOFTWARE\\KELVARA\\LIMNORO_NG\\SETUP\\CNV\\TXT\\KDL"),
                            QStringLiteral("SOFTWARE\\KELVARA\\LIMNORO_NG\\SETUP\\CNV\\AQI\\KDL"),
                            QStringLiteral("SOFTWARE\\KELVARA\\LIMNORO_NG\\SETUP\\CNV\\XLS\\KDL"),
                            QStringLiteral("SOFTWARE\\KELVARA\\LIMNORO_NG\\SETUP\\CNV\\USR\\KDL"),
                            QStringLiteral("SOFTWARE\\KELVARA\\LIMNORO_NG\\SETUP\\CNV\\HPC\\KDL")};
const uint32_t kHKCU = uint32_t(kvplatform::HKEY_CURRENT_USER);

// The sensors whose curves can have the modes 2, 3 and 4, which depend on CanDoROK, CanDoGOK and
// CanDoNN.
bool IsLevel(int32_t id) { return id == 16 || id == 17 || id == 32; }

// Gives the short text of a curve list entry, in which "#" parts the sensor from the mode. Mode 0
// of an IsAI sensor shows its name alone. For the others, mode 0 and the level sensors take the
// mode caption without a "#", so mode 1 of sensor 48 becomes name, "#" and suffix, while mode 2 of
// sensor 16 is just a caption.
QString ElementCaption(const TKVTarget &t, const TKVGraphElemKVL &e) {
    const TSensor *s = t.Sen(e.iSensorIdx);
    if (!s)
        return LangText(QStringLiteral("unbekannter Sensor"), QStringLiteral("unknown sensor"));
    if (s->IsAI()) {
        QString c = SensorDisplayName(s->iSensorID, s->READ.ALIAS.sAlias);
        if (e.iModeID != 0)
            c += QLatin1Char('#') + AIModeIDToSuffix(e.iModeID);
        return c;
    }
    if (e.iModeID == 0 || IsLevel(s->iSensorID))
        return ModeIDToCaption(e.iModeID, s->iSensorID);
    return SensorIDToName(s->iSensorID) + QLatin1Char('#') + ModeIDToSuffix(e.iModeID);
}

// Gives the text at the value axis. aLongRange has an effect for IsAI sensors alone; the others
// end with the unit symbol in brackets and ignore it.
QString ElementAxisText(const TKVTarget &t, const TKVGraphElemKVL &e, bool aLongRange) {
    const TSensor *s = t.Sen(e.iSensorIdx);
    if (!s)
        return LangText(QStringLiteral("unbekannter Sensor"), QStringLiteral("unknown sensor"));
    if (s->IsAI()) {
        const TSensorAliasSet &a = s->READ.ALIAS;
        return SensorCaption(s->iSensorID, a.sAlias, a.sAliasUnit, a.dAliasMin, a.dAliasMax,
                             aLongRange ? s->GetBaseRangeStr() : s->GetBaseRangeStrShort()) +
               QLatin1Char(' ') + ModeIDToText(e.iModeID);
    }
    return SensorIDToName(s->iSensorID) + QStringLiteral(" / ") + ModeIDToLongText(e.iModeID, s->iSensorID) +
           QStringLiteral(" [") + UnitIDToSymbol(e.iUnitID) + QLatin1Char(']');
}

QString ElementHint(const TKVTarget &t, const TKVGraphElemKVL &e) {
    const TSensor *s = t.Sen(e.iSensorIdx);
    if (!s)
        return LangText(QStringLiteral("unbekannter Sensor"), QStringLiteral("unknown sensor"));
    // An IsAI sensor gets its axis text with the long range here, while the axis itself is given
    // the short one in AddGraphElement.
    if (s->IsAI())
        return ElementAxisText(t, e, true);
    if (IsLevel(s->iSensorID))
        return ModeIDToLongText(e.iModeID, s->iSensorID);
    return SensorIDToName(s->iSensorID);
}

// Builds a curve for a channel in three layers: fixed values, then the default stored for this
// sensor type and mode, then the fields that must not come from a stored default. It also works
// without a sensor and then uses unit 0 and the colour for sensor 0.
TKVGraphElemKVL NewElement(const TKVTarget &t, int aChn, uint8_t aMode) {
    const TSensor *s = t.Sen(aChn);
    TKVGraphElemKVL e;
    e.iSensorIdx = aChn;
    e.iModeID = aMode;
    e.iUnitID = s ? s->GetDefaultViewUnit() : 0;
    e.iLineID = 1;
    e.iDotID = 2;
    e.iColor = DefaultGraphColor(s ? s->iSensorID : 0, aMode);
    e.iOptions = 1;
    if (s)
        LoadGraphElementDefault(s->iSensorID, aMode, e);
    // Set again because the whole element was handed to the load: a stored default belongs to a
    // sensor type and mode, not to this channel. The bit 2 makes the new curve shown, whatever the
    // stored options say.
    e.iSensorIdx = aChn;
    e.iOptions |= 2;
    return e;
}

// Yes is the one answer that lets the print go on; No and Cancel both come back as false.
bool AskTablePages(int aPages) {
    return ShowMsgDlg(Strings::TablePagesWarning(aPages), mtWarning, {mbYes, mbNo, mbCancel}) == mrYes;
}

// A recording kept in UTC is turned into local time for display; the other kind is shown as
// stored.
QString TimeText(const TKVTarget &t, uint32_t aTime) {
    const TDateTime dt = t.IsUTC() ? DevTimeUTCToLocal(aTime) : DevTimeToDateTime(aTime);
    return kvplatform::FormatDateTime(Strings::RecTimeFormat(), dt);
}

// Writes a file beside its final name and moves it over it in one step.
template <typename F> bool SaveAtomic(const QString &aPath, F aWrite) {
    // The temporary file sits in the folder of the final one, so the move does not have to cross
    // from one file system to another.
    const QString temp = aPath + QStringLiteral(".tmp");
    try {
        aWrite(temp);
        return MoveFileReplace(temp, aPath);
    } catch (...) {
        // An exception from aWrite ends here as false: the half-written temporary file goes and
        // the file at aPath stays as it was.
        QFile::remove(temp);
        return false;
    }
}

} // namespace

// Picks the colour a curve has before a stored default replaces it. Level sensors are decided by
// the mode alone: mode 3 gives 0x800000, and modes without a colour of their own, such as 0, give
// 0xFF0000. Sensor 48 gives 0x000080 for mode 1 and 0x0000FF for the rest. An unlisted sensor,
// including the 0 that NewElement passes when there is none, gives 0x000080.
int32_t DefaultGraphColor(int32_t s, int32_t m) {
    if (IsLevel(s))
        return m == 2 ? 0x808000 : m == 3 ? 0x800000 : m == 4 ? 0x008000 : 0xFF0000;
    switch (s) {
    case 96: return 0xFF0000;
    case 48: return m == 1 ? 0x000080 : 0x0000FF;
    case 64: return 0xFF00FF;
    case 80: return 0x008080;
    case 208:
    case 224:
    case 225:
    case 232: return m == 1 ? 0x808000 : m == 2 ? 0xFF0000 : 0x800000;
    default: return 0x000080;
    }
}

TMainForm::TMainForm(QWidget *parent) : QMainWindow(parent) {
    setObjectName(QStringLiteral("MainForm"));
    // This makes the links only; the paths behind MainDEV and MainLOG follow in LoadFiles.
    KDL.FileDEV = &MainDEV;
    TOCSectionList.FileLOG = &MainLOG;
    KVPrint.SetScaling(pscMetric10);
    for (auto set :
         {&TKVPrint::SetMarginLeft, &TKVPrint::SetMarginTop, &TKVPrint::SetMarginRight, &TKVPrint::SetMarginBottom})
        (KVPrint.*set)(127);
    // The pages have to exist first, because BuildActions connects to the tabs, the table and the
    // curve list made there.
    BuildPages();
    BuildActions();
    // Each holder gets a function that builds its dialog. The methods below reach the dialogs
    // through the holders, so a new dialog needs its maker set here.
    OptionsTabDlg.SetMaker([this] { return new TOptionsTabDlgForm(this); });
    OptionsFilterDlg.SetMaker([this] { return new TOptionsFilterDlgForm(this); });
    FilterDlg.SetMaker([this] { return new TFilterDlgForm(this); });
    CnvSelectDlg.SetMaker([this] {
        auto *d = new TCnvSelectDlgForm(this);
        // The callbacks trigger the menu actions instead of opening a dialog themselves. Both ways
        // then go through the same code, which sets the registry key of the format before the
        // dialog is shown.
        d->OnOptionsTxt = [this] { OptionsCnvTxt->trigger(); };
        d->OnOptionsAqi = [this] { OptionsCnvAqi->trigger(); };
        d->OnOptionsXls = [this] { OptionsCnvXls->trigger(); };
        d->OnOptionsUsr = [this] { OptionsCnvUsr->trigger(); };
        d->OnOptionsHpc = [this] { OptionsCnvHpc->trigger(); };
        return d;
    });
    OptionsGrpDlg.SetMaker([this] { return new TGraphEditDlgForm(this, &TGraphEditDlgWording::Viewer); });
    OptionsCnvAqiDlg.SetMaker([this] { return new TOptionsCnvAqiKdlDlgForm(this); });
    OptionsCnvHpcDlg.SetMaker([this] { return new TOptionsCnvHpcKdlDlgForm(this); });
    OptionsCnvTxtDlg.SetMaker([this] { return new TOptionsCnvTxtKdlDlgForm(this); });
    OptionsCnvUsrDlg.SetMaker([this] { return new TOptionsCnvUsrKdlDlgForm(this); });
    OptionsCnvXlsDlg.SetMaker([this] { return new TOptionsCnvXlsKdlDlgForm(this); });
    PrintDlg.SetMaker([this] { return new TPrintDlgForm(this); });
    CnvToHpcDlg.SetMaker([this] { return new TKVCnvToHpcKdlDlgForm(this); });
    CnvToAqiDlg.SetMaker([this] { return new TKVCnvToAqiKdlDlgForm(this); });
    CnvToTxtDlg.SetMaker([this] { return new TKVCnvToTxtKDLDlgForm(this); });
    CnvToXlsDlg.SetMaker([this] { return new TKVCnvToXlsKdlDlgForm(this); });
    CnvToUsrDlg.SetMaker([this] { return new TKVCnvToUsrKdlDlgForm(this); });
    resize(900, 700);
}

TMainForm::~TMainForm() = default;

// Creates the four tabs and the status bar and gives the graph and the grids their pointers to the
// shared data. No recording is known yet, so nothing here reads from KDL, MainDTA or MainLOG.
void TMainForm::BuildPages() {
    Pages = new QTabWidget(this);
    Pages->setObjectName(QStringLiteral("Pages"));
    setCentralWidget(Pages);

    TabProbe = new QWidget;
    TabProbe->setObjectName(QStringLiteral("TabProbe"));
    auto *probe = new QHBoxLayout(TabProbe);
    PanelProbe = new QWidget;
    PanelProbe->setObjectName(QStringLiteral("PanelProbe"));
    PanelProbe->setFixedWidth(200);
    PanelProbe->setAutoFillBackground(true);
    QPalette pp = PanelProbe->palette();
    pp.setColor(QPalette::Window, QColor(0xC0, 0xC0, 0xC0));
    PanelProbe->setPalette(pp);
    auto *scroll = new QScrollArea;
    scroll->setWidget(PanelProbe);
    scroll->setWidgetResizable(true);
    // The 20 pixels beyond the panel's 200 leave room for the frame and a vertical scroll bar;
    // ShowProbePicture keeps the same difference when it widens both.
    scroll->setFixedWidth(220);
    probe->addWidget(scroll);
    auto *info = new QWidget;
    auto *form = new QFormLayout(info);
    auto label = [this](const char *name) {
        auto *l = new QLabel(this);
        l->setObjectName(QString::fromLatin1(name));
        // Names come from the recording and could look like markup; plain text shows them as they
        // are.
        l->setTextFormat(Qt::PlainText);
        return l;
    };
    LabelTSName = label("LabelTSName");
    LabelMPName = label("LabelMPName");
    LabelRecName = label("LabelRecName");
    LabelSenMask = label("LabelSenMask");
    LabelNumOfRec = label("LabelNumOfRec");
    LabelFirst = label("LabelFirst");
    LabelLast = label("LabelLast");
    LabelGOK = label("LabelGOK");
    LabelROK = label("LabelROK");
    LabelIsTOCDefined = label("LabelIsTOCDefined");
    LabelMPDensity = label("LabelMPDensity");
    LabelAngle = label("LabelAngle");
    form->addRow(QStringLiteral("Messfeld"), LabelTSName);
    form->addRow(QStringLiteral("Messstelle"), LabelMPName);
    form->addRow(QStringLiteral("Aufzeichnung"), LabelRecName);
    form->addRow(QStringLiteral("Sensoren"), LabelSenMask);
    form->addRow(QStringLiteral("Anzahl Messungen"), LabelNumOfRec);
    form->addRow(QStringLiteral("Erste Messung"), LabelFirst);
    form->addRow(QStringLiteral("Letzte Messung"), LabelLast);
    form->addRow(QStringLiteral("Geländeoberkante (GOK)"), LabelGOK);
    form->addRow(QStringLiteral("Rohroberkante (ROK)"), LabelROK);
    form->addRow(QStringLiteral("Abstichwerte"), LabelIsTOCDefined);
    form->addRow(QStringLiteral("Dichte des Mediums"), LabelMPDensity);
    form->addRow(QStringLiteral("Neigungswinkel"), LabelAngle);
    CheckBoxTOCSection = new QCheckBox(QStringLiteral("Abstichwerte abschnittsweise berechnen"));
    CheckBoxTOCSection->setObjectName(QStringLiteral("CheckBoxTOCSection"));
    CheckBoxTOCSection->setToolTip(
        QStringLiteral("Wenn markiert, werden ältere Abstichwerte mit den damals gültigen Parametern berechnet."));
    form->addRow(CheckBoxTOCSection);
    probe->addWidget(info, 1);
    Pages->addTab(TabProbe, QStringLiteral("&Aufzeichnung"));

    TabGraph = new QWidget;
    TabGraph->setObjectName(QStringLiteral("TabGraph"));
    // InitGraphToolBars finds this layout through the parent of the tool bar and turns its
    // direction, so the bar has to stay directly in it and in first place.
    auto *gl = new QBoxLayout(QBoxLayout::TopToBottom, TabGraph);
    gl->setObjectName(QStringLiteral("GraphPageLayout"));
    GraphToolBar = new QToolBar;
    GraphToolBar->setObjectName(QStringLiteral("GraphToolBar"));
    gl->addWidget(GraphToolBar);
    auto *split = new QSplitter;
    GRP = new TKVGraphKVL;
    GRP->setObjectName(QStringLiteral("GRP"));
    // The graph keeps the addresses of the shared objects. When DoShowFilter gives MainDTA another
    // path, the graph therefore needs no new link, just an update.
    GRP->SetTarget(&KDL);
    GRP->fFileDTA = &MainDTA;
    GRP->SetPrinter(&KVPrint);
    GRP->fTOCSectionList = &TOCSectionList;
    ListBoxGrp = new QListWidget;
    ListBoxGrp->setObjectName(QStringLiteral("ListBoxGrp"));
    ListBoxGrp->setMaximumWidth(220);
    // The delegate gets a lookup by row and no elements of its own, so the rows of the list must
    // stay in the order of the main list in KDL.GRAPHIC.
    ListBoxGrp->setItemDelegate(
        new TKVCurveListDelegate([this](int aRow) -> const TKVGraphElemKVL * { return KDL.GRAPHIC.MainItem(aRow); },
                                 TKVCurveListStyle::Viewer(), ListBoxGrp));
    auto *listSide = new QWidget;
    // This layout is turned by InitGraphToolBars as well, to place the small bar at one of the
    // four sides of the list.
    auto *ls = new QBoxLayout(QBoxLayout::TopToBottom, listSide);
    ls->setObjectName(QStringLiteral("GraphListLayout"));
    ls->setContentsMargins(0, 0, 0, 0);
    GraphListBar = new QToolBar;
    GraphListBar->setObjectName(QStringLiteral("GraphListBar"));
    ls->addWidget(GraphListBar);
    ls->addWidget(ListBoxGrp);
    listSide->setMaximumWidth(220);
    split->addWidget(GRP);
    split->addWidget(listSide);
    split->setStretchFactor(0, 1);
    gl->addWidget(split);
    // A click on an entry (or on its check box) makes its curve the active
    // one, shown or hidden by the check mark.
    connect(ListBoxGrp, &QListWidget::itemClicked, this, [this](QListWidgetItem *it) { ListBoxGrpClick(it); });
    // itemChanged can also come from code that alters an entry, which is why FillGraphList blocks
    // the signals of the list while it rebuilds it. A click on a check box raises both signals, so
    // ListBoxGrpClick must stand being called twice with the same state.
    connect(ListBoxGrp, &QListWidget::itemChanged, this, [this](QListWidgetItem *it) { ListBoxGrpClick(it); });
    Pages->addTab(TabGraph, QStringLiteral("&Grafik"));

    TabTable = new QWidget;
    TabTable->setObjectName(QStringLiteral("TabTable"));
    auto *tl = new QVBoxLayout(TabTable);
    GridDTA = new TKVGridDTA;
    GridDTA->setObjectName(QStringLiteral("GridDTA"));
    GridDTA->fFileDTA = &MainDTA;
    GridDTA->fFileLOG = &MainLOG;
    GridDTA->fTarget = &KDL;
    tl->addWidget(GridDTA);
    Pages->addTab(TabTable, QStringLiteral("Messdaten-&Tabelle"));

    TabLog = new QWidget;
    TabLog->setObjectName(QStringLiteral("TabLog"));
    auto *ll = new QVBoxLayout(TabLog);
    GridLOG = new TKVGridLOG;
    GridLOG->setObjectName(QStringLiteral("GridLOG"));
    GridLOG->fFileLOG = &MainLOG;
    GridLOG->fTarget = &KDL;
    ll->addWidget(GridLOG);
    Pages->addTab(TabLog, QStringLiteral("&Protokoll"));

    LabelProjectPath = label("LabelProjectPath");
    LabelProgramInfo = label("LabelProgramInfo");
    // A second switch for the action ShowFilterKDL. It stays hidden until UpdateFilterState finds
    // a filtered file.
    CheckBoxFilter = new QCheckBox(QStringLiteral("Gefilterte Daten anzeigen"));
    CheckBoxFilter->setObjectName(QStringLiteral("CheckBoxFilter"));
    CheckBoxFilter->hide();
    statusBar()->addWidget(LabelProjectPath, 1);
    statusBar()->addWidget(CheckBoxFilter);
    statusBar()->addPermanentWidget(LabelProgramInfo);
    // These pages have nothing to show until UpdateFromFile has opened the data, so the window
    // starts with the record page alone.
    for (QWidget *p : {TabGraph, TabTable, TabLog})
        Show(p, false);
}

// Hides the tab but leaves the page in the tab widget, so its index stays valid and DoPrint can
// ask whether it is visible.
void TMainForm::Show(QWidget *aPage, bool aVisible) { Pages->setTabVisible(Pages->indexOf(aPage), aVisible); }

// Works in three stages that cannot change places: the actions are made, then put into the menus,
// then connected. The menus copy the action pointers, so an action made after its menu would be
// missing there.
void TMainForm::BuildActions() {
    // The action is stored through the reference to the member, under which the menus and the
    // update methods find it later. The object name is the member's name, independent of the
    // translated caption.
    auto act = [this](QAction *&a, const char *caption, const char *name, const QKeySequence &key = {}) {
        a = new QAction(QString::fromUtf8(caption), this);
        a->setObjectName(QString::fromLatin1(name));
        if (!key.isEmpty())
            a->setShortcut(key);
        return a;
    };
    act(EndProgram, "Viewer &beenden", "EndProgram");
    act(Refresh, "&Aktualisieren", "Refresh", QKeySequence(Qt::Key_F5));
    act(FilterKDL, "&Filtern", "FilterKDL", QKeySequence(Qt::CTRL | Qt::Key_F7));
    act(ShowFilterKDL, "Gefilterte Daten anzeigen", "ShowFilterKDL", QKeySequence(Qt::CTRL | Qt::Key_F));
    ShowFilterKDL->setCheckable(true);
    // Shown by UpdateFilterState once there is a filtered file, together with the check box in the
    // status bar.
    ShowFilterKDL->setVisible(false);
    act(Convert, "&Konvertieren", "Convert", QKeySequence(Qt::Key_F7));
    act(PrintData, "&Drucken", "PrintData");
    act(OptionsTab, "&Tabelle", "OptionsTab");
    act(TableSelectPuS, "Pegel über &Sensor", "TableSelectPuS");
    act(TableSelectROK, "Abstich bzgl. &ROK", "TableSelectROK");
    act(TableSelectGOK, "Abstich bzgl. &GOK", "TableSelectGOK");
    act(TableSelectNN, "Pegel über &NN.", "TableSelectNN");
    act(OptionsCnvTxt, "&Standard Textformat", "OptionsCnvTxt");
    act(OptionsCnvAqi, "&AquaInfo Transferformat", "OptionsCnvAqi");
    act(OptionsCnvHpc, "&Hydra Textformat", "OptionsCnvHpc");
    act(OptionsCnvXls, "E&xcel ", "OptionsCnvXls");
    act(OptionsCnvUsr, "&Eigenes Format", "OptionsCnvUsr");
    act(OptionsTOCSection, "Abstichwerte abschnittsweise berechnen", "OptionsTOCSection");
    OptionsTOCSection->setCheckable(true);
    act(ViewProbe, "&Aufzeichnung", "ViewProbe");
    act(ViewGraph, "Messdaten-&Grafik", "ViewGraph");
    act(ViewTable, "Messdaten-&Tabelle", "ViewTable");
    act(ViewLog, "Messdaten-&Protokoll", "ViewLog");
    act(ShowAboutDlg, "&Info über ...", "ShowAboutDlg");
    act(GraphInvertColor, "&Hintergrund schwarz", "GraphInvertColor", QKeySequence(Qt::CTRL | Qt::Key_H));
    GraphInvertColor->setCheckable(true);
    act(GraphAllInOne, "Alle in einer", "GraphAllInOne", QKeySequence(Qt::CTRL | Qt::Key_F10));
    act(GraphZoomAll, "&Gesamtansicht", "GraphZoomAll", QKeySequence(Qt::Key_F10));
    act(GraphZoomUndo, "Zoom zurück", "GraphZoomUndo", QKeySequence(Qt::SHIFT | Qt::Key_F10));
    act(GraphZoomAllX, "Zeitachse gesamt", "GraphZoomAllX", QKeySequence(Qt::CTRL | Qt::Key_F8));
    act(GraphZoomInX, "Zeitachse vergrößern", "GraphZoomInX", QKeySequence(Qt::Key_F8));
    act(GraphZoomOutX, "Zeitachse verkleinern", "GraphZoomOutX", QKeySequence(Qt::SHIFT | Qt::Key_F8));
    act(GraphScrollHomeX, "Zum Anfang", "GraphScrollHomeX");
    act(GraphScrollEndX, "Zum Ende", "GraphScrollEndX");
    act(GraphZoomAllY, "Werteachse gesamt", "GraphZoomAllY", QKeySequence(Qt::CTRL | Qt::Key_F9));
    act(GraphZoomInY, "Werteachse vergrößern", "GraphZoomInY", QKeySequence(Qt::Key_F9));
    act(GraphZoomOutY, "Werteachse verkleinern", "GraphZoomOutY", QKeySequence(Qt::SHIFT | Qt::Key_F9));
    act(GraphScrollHomeY, "Nach unten", "GraphScrollHomeY");
    act(GraphScollEndY, "Nach oben", "GraphScollEndY");
    act(GraphLogX, "Logaritmische Darstellung", "GraphLogX", QKeySequence(Qt::CTRL | Qt::Key_L));
    GraphLogX->setCheckable(true);
    act(GraphListUp, "Nach oben verschieben", "GraphListUp");
    act(GraphListDown, "Nach unten verschieben", "GraphListDown");
    act(GraphEdit, "Grafik b&earbeiten", "GraphEdit");

    QMenu *fn = menuBar()->addMenu(QStringLiteral("&Funktionen"));
    fn->addActions({Convert, FilterKDL, PrintData});
    fn->addSeparator();
    fn->addAction(Refresh);
    fn->addSeparator();
    fn->addAction(EndProgram);
    QMenu *view = menuBar()->addMenu(QStringLiteral("&Ansicht"));
    view->addActions({ViewProbe, ViewGraph, ViewTable, ViewLog});
    view->addSeparator();
    view->addAction(ShowFilterKDL);
    QMenu *graph = menuBar()->addMenu(QStringLiteral("G&rafik"));
    graph->addMenu(QStringLiteral("&X-Achse"))
        ->addActions({GraphZoomAllX, GraphZoomInX, GraphZoomOutX, GraphScrollHomeX, GraphScrollEndX, GraphLogX});
    graph->addMenu(QStringLiteral("&Y-Achse"))
        ->addActions({GraphZoomAllY, GraphZoomInY, GraphZoomOutY, GraphScrollHomeY, GraphScollEndY});
    graph->addMenu(QStringLiteral("&Ansicht"))->addActions({GraphZoomAll, GraphZoomUndo, GraphAllInOne});
    graph->addMenu(QStringLiteral("&Liste"))->addActions({GraphEdit, GraphListUp, GraphListDown});
    graph->addSeparator();
    graph->addAction(GraphInvertColor);
    // The graph page's popup menu: the graph commands of the main menu.
    MenuGraphic = new QMenu(this);
    MenuGraphic->setObjectName(QStringLiteral("MenuGraphic"));
    MenuGraphic->addMenu(QStringLiteral("&X-Achse"))
        ->addActions({GraphZoomAllX, GraphZoomInX, GraphZoomOutX, GraphScrollHomeX, GraphScrollEndX, GraphLogX});
    MenuGraphic->addMenu(QStringLiteral("&Y-Achse"))
        ->addActions({GraphZoomAllY, GraphZoomInY, GraphZoomOutY, GraphScrollHomeY, GraphScollEndY});
    MenuGraphic->addMenu(QStringLiteral("&Ansicht"))->addActions({GraphZoomAll, GraphZoomUndo, GraphAllInOne});
    MenuGraphic->addMenu(QStringLiteral("&Liste"))->addActions({GraphEdit, GraphListUp, GraphListDown});
    MenuGraphic->addSeparator();
    MenuGraphic->addAction(GraphInvertColor);
    // The signal comes only under the custom context menu policy. ShowGraph sets that policy after
    // the first set-up of the graph, so there is no popup menu before a graph exists.
    connect(TabGraph, &QWidget::customContextMenuRequested, this,
            [this](const QPoint &p) { MenuGraphic->popup(TabGraph->mapToGlobal(p)); });
    // Ctrl+Down and Ctrl+Up on the graph page: the next or the previous
    // curve of the list becomes the active one.
    for (auto [key, dir] : {std::pair{Qt::Key_Down, 1}, std::pair{Qt::Key_Up, -1}}) {
        auto *sc = new QShortcut(QKeySequence(Qt::CTRL | key), this);
        // The keys work wherever the focus is in the window, so SelectNeighbourCurve itself checks
        // that the graph page is in front.
        sc->setContext(Qt::WindowShortcut);
        connect(sc, &QShortcut::activated, this, [this, dir = dir] { SelectNeighbourCurve(dir); });
    }
    QMenu *opt = menuBar()->addMenu(QStringLiteral("&Optionen"));
    opt->addAction(OptionsTab);
    QMenu *level = opt->addMenu(QStringLiteral("&Pegelanzeige als ..."));
    level->addActions({TableSelectPuS, TableSelectROK, TableSelectGOK, TableSelectNN});
    QMenu *cnv = opt->addMenu(QStringLiteral("Konvertierungs-Einstellungen"));
    cnv->addActions({OptionsCnvTxt, OptionsCnvAqi, OptionsCnvXls, OptionsCnvUsr, OptionsCnvHpc});
    opt->addSeparator();
    opt->addAction(ShowFilterKDL);
    opt->addSeparator();
    opt->addAction(ShowAboutDlg);

    connect(EndProgram, &QAction::triggered, this, &QWidget::close);
    connect(Refresh, &QAction::triggered, this, [this] {
        // Leaves only when nothing is loaded and no name was given. A recording whose data could
        // not be opened at first can thus be tried again.
        if (!IsOK && sNameDEV.isEmpty())
            return;
        // Fetches the data, log and filtered files from the project again, but not the device
        // file: KDL and its record size stay as LoadFiles read them. MainDTA keeps its path, so a
        // filtered view stays filtered.
        Work.CopyRecords(Project, KDL.READ.iRecSizeWithT);
        UpdateFromFile();
    });
    connect(FilterKDL, &QAction::triggered, this, [this] { DoFilter(); });
    connect(ShowFilterKDL, &QAction::triggered, this, [this] { DoShowFilter(); });
    // The check box passes its click on to the action, and DoShowFilter then sets the box from the
    // action. This cannot run in circles, because setChecked does not send clicked.
    connect(CheckBoxFilter, &QCheckBox::clicked, this, [this] { ShowFilterKDL->trigger(); });
    connect(Convert, &QAction::triggered, this, [this] {
        // The filtered file is converted when it is the one on show. MainDTA then reads the
        // filtered copy, so the first and last times passed on belong to the same data.
        const bool useFDL = IsFDLExists && ShowFilterKDL->isChecked();
        DoConvert(useFDL, KDL.IsTOCDefined() && KDL.IsROKDefined(), MainDTA.First(), MainDTA.Last());
    });
    connect(PrintData, &QAction::triggered, this, [this] { DoPrint(); });
    connect(OptionsTab, &QAction::triggered, this, [this] { DoOptionsTab(); });
    // The arguments are mode numbers, not positions in the menu. They are the same ones the graph
    // uses: 2 goes with CanDoROK, 3 with CanDoGOK and 4 with CanDoNN.
    connect(TableSelectPuS, &QAction::triggered, this, [this] { SelectLevelReference(0); });
    connect(TableSelectROK, &QAction::triggered, this, [this] { SelectLevelReference(2); });
    connect(TableSelectGOK, &QAction::triggered, this, [this] { SelectLevelReference(3); });
    connect(TableSelectNN, &QAction::triggered, this, [this] { SelectLevelReference(4); });
    // The dialogs are created after the actions: each command finds its own.
    auto optDlg = [this](QAction *a, std::function<TOptionsCnvKdlDlgBase *()> dlg, int format) {
        // dlg and format are copied into the connection, because the parameters are gone when the
        // action is triggered. The dialog is asked for at that moment and not while the menus are
        // built.
        connect(a, &QAction::triggered, this, [dlg, format] {
            TOptionsCnvKdlDlgBase *d = dlg();
            // Key and root are set before each display, so the dialog works on the settings of its
            // own format below the current user's registry branch.
            d->fKey = kCnvKeys[format];
            d->fKeyRoot = kvplatform::HKEY_CURRENT_USER;
            d->fOnline = false;
            d->ShowModal();
        });
    };
    optDlg(
        OptionsCnvTxt, [this] { return OptionsCnvTxtDlg.get(); }, kFormatTxt);
    optDlg(
        OptionsCnvAqi, [this] { return OptionsCnvAqiDlg.get(); }, kFormatAqi);
    optDlg(
        OptionsCnvXls, [this] { return OptionsCnvXlsDlg.get(); }, kFormatXls);
    optDlg(
        OptionsCnvUsr, [this] { return OptionsCnvUsrDlg.get(); }, kFormatUsr);
    optDlg(
        OptionsCnvHpc, [this] { return OptionsCnvHpcDlg.get(); }, kFormatHpc);
    connect(OptionsTOCSection, &QAction::triggered, this, [this] { DoOptionsTOCSection(); });
    // Works like the filter check box: the action holds the state, and DoOptionsTOCSection sets
    // the box to match it.
    connect(CheckBoxTOCSection, &QCheckBox::clicked, this, [this] { OptionsTOCSection->trigger(); });
    connect(ViewProbe, &QAction::triggered, this, [this] { Pages->setCurrentWidget(TabProbe); });
    connect(ViewGraph, &QAction::triggered, this, [this] { Pages->setCurrentWidget(TabGraph); });
    connect(ViewTable, &QAction::triggered, this, [this] { Pages->setCurrentWidget(TabTable); });
    connect(ViewLog, &QAction::triggered, this, [this] { Pages->setCurrentWidget(TabLog); });
    connect(ShowAboutDlg, &QAction::triggered, this, [this] {
        TKVAbout about(this);
        about.ProductMain = Strings::ProductMain();
        about.ProductName = Strings::ProductName();
        about.Version = Strings::VersionPrefix() + GetFileVersionStr(QApplication::applicationFilePath(), true);
        about.Execute();
    });
    connect(GraphInvertColor, &QAction::triggered, this, [this] {
        // The graph does the switching and the menu mark follows it. IsGraphBlackBG remembers the
        // result, because UpdateGraphPage sets the background again from that field.
        GRP->InvertBG();
        IsGraphBlackBG = GRP->bIsBlackBG;
        GraphInvertColor->setChecked(IsGraphBlackBG);
    });
    connect(GraphLogX, &QAction::triggered, this, [this] {
        GRP->LogXOnOff();
        // The mark is taken from the graph and not from the click, so the menu shows the state the
        // graph really has.
        GraphLogX->setChecked(GRP->bIsLogX);
        // These commands act on the linear time axis as a whole or its ends, so they are off while
        // the logarithmic view is on and come back with the linear one.
        for (QAction *a : {GraphZoomAllX, GraphZoomAll, GraphScrollHomeX, GraphScrollEndX, GraphZoomUndo})
            a->setEnabled(!GRP->bIsLogX);
    });
    auto one = [this](QAction *a, std::function<void()> f) { connect(a, &QAction::triggered, this, f); };
    one(GraphAllInOne, [this] { GRP->SetAllInOneMode(); });
    one(GraphZoomAll, [this] { GRP->ZoomAll(); });
    one(GraphZoomUndo, [this] { GRP->Restore(); });
    one(GraphZoomAllX, [this] { GRP->ZoomAllX(); });
    one(GraphZoomInX, [this] { GRP->ZoomInX(); });
    one(GraphZoomOutX, [this] { GRP->ZoomOutX(); });
    one(GraphScrollHomeX, [this] { GRP->ScrollHomeX(); });
    one(GraphScrollEndX, [this] { GRP->ScrollEndX(); });
    one(GraphZoomAllY, [this] { GRP->ZoomAllY(GRP->iActiveChn); });
    one(GraphZoomInY, [this] { GRP->ZoomInY(); });
    one(GraphZoomOutY, [this] { GRP->ZoomOutY(); });
    one(GraphScrollHomeY, [this] { GRP->ScrollHomeY(); });
    one(GraphScollEndY, [this] { GRP->ScrollEndY(); });
    // Moves the selected curve by one place, -1 for up and 1 for down. The main list in
    // KDL.GRAPHIC, the axes in the graph and the rows of the list box share one index, so all
    // three have to change together.
    auto move = [this](int dir) {
        const int i = ListBoxGrp->currentRow();
        const int j = i + dir;
        const int n = KDL.GRAPHIC.GetNumOfItems();
        // Covers no selection (row -1) and both ends of the list. With three curves, row 2 moved
        // down gives j = 3 and nothing happens; row 1 moved up gives j = 0 and swaps the first
        // two.
        if (i < 0 || j < 0 || j >= n)
            return;
        // Works on a copy, because the main list is cleared before it is filled again in the new
        // order.
        std::vector<TKVGraphElemKVL> list = KDL.GRAPHIC.MainList();
        std::swap(list[size_t(i)], list[size_t(j)]);
        KDL.GRAPHIC.ClearMainList();
        for (const TKVGraphElemKVL &e : list)
            KDL.GRAPHIC.AddToMainList(e);
        if (dir < 0)
            GRP->ListUp();
        else
            GRP->ListDown();
        FillGraphList();
        // FillGraphList has just selected the first row. The moved curve is selected again, so
        // repeated commands keep moving the same one.
        ListBoxGrp->setCurrentRow(j);
        IsGrpListChanged = true;
        SaveGraphListToXml();
    };
    one(GraphEdit, [this] { DoGraphEdit(); });
    connect(ListBoxGrp, &QListWidget::itemDoubleClicked, this, [this] { DoGraphEdit(); });
    connect(GridDTA->horizontalHeader(), &QHeaderView::sectionClicked, this, [this](int c) { NextColumnMode(c); });
    // Popup menus of the table (options, level reference) and of the curve list.
    GridDTA->setContextMenuPolicy(Qt::ActionsContextMenu);
    // The table's popup menu consists of the actions added to it, so the order here is the order
    // in the menu.
    GridDTA->addActions({OptionsTab, TableSelectPuS, TableSelectROK, TableSelectGOK, TableSelectNN});
    ListBoxGrp->setContextMenuPolicy(Qt::ActionsContextMenu);
    ListBoxGrp->addActions({GraphEdit, GraphListUp, GraphListDown, GraphInvertColor});
    MainToolBar = addToolBar(QStringLiteral("Main"));
    MainToolBar->setObjectName(QStringLiteral("MainToolBar"));
    MainToolBar->addActions({EndProgram, Refresh, FilterKDL, Convert, PrintData, OptionsTab});
    one(GraphListUp, [move] { move(-1); });
    one(GraphListDown, [move] { move(1); });
    for (QAction *a : actions())
        addAction(a);
}

void TMainForm::SetDefaults() {
    IsAdmin = false;
    sNameDEV.clear();
    sPrjInfo.clear();
    sPrjName.clear();
    sPrjPath.clear();
    OptXml.SetDefaults();
}

void TMainForm::GetCommandLineParams(const QStringList &aArgs) {
    const TCommandLine c = ParseCommandLine(aArgs);
    Parameters = c.Parameters;
    IsAdmin = c.IsAdmin;
    sNameDEV = c.sNameDEV;
    sPrjPath = c.sPrjPath;
    sPrjName = c.sPrjName;
    sPrjInfo = c.sPrjInfo;
}

// Starts the viewer once the window is up. The ENV calls come first, because the tool bars read
// their size and position from ENV and LoadFiles needs its temporary folder. The arguments are
// read after SetDefaults, which would otherwise clear them.
void TMainForm::FormShow(const QStringList &aArgs) {
    LabelProgramInfo->setText(Strings::ProgramTitle() + QStringLiteral("  V ") +
                              GetFileVersionStr(QApplication::applicationFilePath(), false));
    resize(900, 700);
    FitOnScreen(this);
    ENV.FindAndSetProgramPath();
    ENV.FindAndSetSetupPath();
    ENV.FindAndSetAsciiPath();
    ENV.FindAndSetImportPath();
    ENV.FindAndSetExportPath();
    ENV.FindAndSetStylesPath();
    ENV.FindAndSetTempPath();
    ENV.GetExePathsFromRegistry();
    ENV.GetParametersFromRegistry();
    SetDefaults();
    GetCommandLineParams(aArgs);
    // The main window is a top-level window: the pass over all of them
    // translates it.
    TranslateAllForms();
    InitMainToolBar();
    InitGraphToolBars();
    Pages->setCurrentWidget(TabProbe);
    // Without a device name the window stays open and empty, with the record page as the one
    // visible tab.
    if (!sNameDEV.isEmpty()) {
        LoadFiles();
        GRP->SetZIPMode(true);
    }
}

// Joins field, point and recording name with the model and serial number into one line, which
// DoPrint passes to the table and the log print. A serial number 1234 ends the line with " #1234".
QString TMainForm::RecordingLine() const {
    return KDL.READ.INFO.sTSName + QStringLiteral(" / ") + KDL.READ.INFO.sMPName + QStringLiteral(" / ") +
           KDL.READ.sName + QStringLiteral("   ") + TypeIDToModelCode(KDL.MAIN.iTypeID) + QStringLiteral(" #") +
           QString::number(KDL.MAIN.iSerialID);
}

// Opens the recording named by sNameDEV. The device file comes first, because its record size is
// needed to copy and open the data; the pages follow when KDL is filled.
void TMainForm::LoadFiles() {
    // Stays false until UpdateFromFile gets to its end, so a failure on the way leaves the guarded
    // commands without effect.
    IsOK = false;
    // Without a project folder in the arguments the general data folder is used, with a separator
    // at its end.
    if (sPrjPath.isEmpty()) {
        ENV.FindAndSetDataPath();
        sPrjPath = ENV.sPathData;
        IncludeBackslash(sPrjPath);
    }
    LabelProjectPath->setText(sPrjPath);
    // The order matters: the paths must be known and the folder made before the device file can be
    // copied. The chain stops at the first step that fails.
    bool ok = MakeRecordingPaths(sPrjPath, sNameDEV, Project) && Work.Create(ENV.sPathTemp) && Work.CopyDevice(Project);
    if (ok) {
        const TRecordingPaths &w = Work.Paths();
        MainDEV.SetPath(w.DEV);
        // The device is read from the working copy, not from the project.
        ok = MainDEV.IsValid() && MainDEV.Init() && KDL.ReadFromFile(w.DEV);
    }
    if (!ok) {
        // Every failure up to here gives the same message and closes the window. The return is
        // needed because close() does not end this method, and the lines below rely on a filled
        // KDL.
        ShowMsgDlg(Strings::InvalidFile(), mtError, {mbOK});
        close();
        return;
    }
    const TRecordingPaths &w = Work.Paths();
    // The record size comes from the device that was just read, so this cannot move up. The result
    // is not looked at here: UpdateFromFile checks for itself whether there is data to open.
    Work.CopyRecords(Project, KDL.READ.iRecSizeWithT);
    // The data path leads into the working copy, while the paths below lead into the project. The
    // filter writes its result there, and so do the methods that save the options and the curve
    // list.
    sPathKDL = w.KDL;
    sNameKDL = w.NameKDL;
    sPathFDL = Project.FDL;
    sNameFDL = Project.NameFDL;
    sPathGRP = Project.GRP;
    sNameGRP = Project.NameGRP;
    sPathGRPMng = Project.GRPMng;
    sNameGRPMng = Project.NameGRPMng;
    sPathOPT = Project.OPT;
    sNameOPT = Project.NameOPT;
    sPathOPTMng = Project.OPTMng;
    sNameOPTMng = Project.NameOPTMng;
    MainDTA.SetPath(w.KDL);
    MainLOG.SetPath(w.LOG);
    setObjectName(QStringLiteral("KDL_") + sNameDEV.left(8));
    fCaptionREC = KDL.READ.INFO.sTSName + QLatin1Char('/') + KDL.READ.INFO.sMPName + QLatin1Char('/') + KDL.READ.sName;
    fCaptionPRB = TypeIDToModelCode(KDL.MAIN.iTypeID) + QStringLiteral(" #") + QString::number(KDL.MAIN.iSerialID);
    setWindowTitle(fCaptionREC + QStringLiteral("/ [") + fCaptionPRB + QLatin1Char('/') +
                   QString::number(KDL.READ.iRecCount) + QLatin1Char(']'));
    // UpdateRecordPage and SelectLevelReference use PrsExist, so it has to be set before the pages
    // are filled.
    PrsExist = KDL.ExistPrsSensor();
    PrsSensor = KDL.GetPrsSensor();
    ShowProbePicture();
    UpdateRecordPage();
    UpdateFromFile();
    // Comes after the pages: it looks for a filtered file and starts with the filtered view
    // switched off, which fits the data path set above.
    UpdateFilterState();
}

// Writes the viewer's own options file. The one at sPathOPT serves only as a starting point and is
// not changed.
void TMainForm::SaveOptionsToXml() {
    SaveAtomic(sPathOPTMng, [this](const QString &p) { OptXml.SaveToXml(XML, p); });
}

// Opens the file MainDTA points to and refills all pages from it. It serves the first load, the
// refresh and the change between measured and filtered data, so it must not assume which of the
// two files is open.
void TMainForm::UpdateFromFile() {
    MainDTA.Init(KDL.READ.iRecSizeWithT);
    // On a first load this return leaves the three data pages hidden and IsOK false. The record
    // page keeps its texts, since they come from the device file.
    if (!QFileInfo(MainDTA.Path()).isFile() || !MainDTA.IsInitDone()) {
        ShowMsgDlg(Strings::NoData(), mtError, {mbOK});
        return;
    }
    // The limits are taken from the file now open, as filtered data can have others than the
    // measured data.
    KDL.FindMinAndMaxValues(MainDTA.Path());
    SizeKDL = uint32_t(MainDTA.Size());
    // The options come from the first source that works: the viewer's own file, else a copy of the
    // other program's file, which from then on is the viewer's own, else the datum option switched
    // off and saved. At the next start the first case applies.
    if (QFileInfo(sPathOPTMng).isFile()) {
        OptXml.ReadFromXML(XML, sPathOPTMng);
    } else if (QFileInfo(sPathOPT).isFile() && CopyFileAtomic(sPathOPT, sPathOPTMng)) {
        OptXml.ReadFromXML(XML, sPathOPTMng);
    } else {
        OptXml.iTOCSection = 0;
        SaveOptionsToXml();
    }
    // setChecked does not send triggered, so DoOptionsTOCSection is not run from here and the
    // options are not written again.
    OptionsTOCSection->setChecked(OptXml.iTOCSection == 1);
    CheckBoxTOCSection->setChecked(OptXml.iTOCSection == 1);
    TOCSectionList.Clear();
    // TOCSectionList reads through MainLOG, so the log is set up before the list is read.
    MainLOG.Init(kLogItemSize);
    // The list stays empty when the option is off or the recording has no log copy.
    if (OptXml.iTOCSection == 1 && QFileInfo(MainLOG.Path()).isFile())
        TOCSectionList.ReadFromFile(kLogItemSize);
    // All three are shown first; the update methods below hide their page again when there is
    // nothing to fill it with.
    for (QWidget *p : {TabGraph, TabTable, TabLog})
        Show(p, true);
    ShowRecordTimes();
    UpdateGraphPage();
    UpdateTablePage(true);
    UpdateLogPage();
    IsOK = true;
}

void TMainForm::UpdateFilterState() {
    // An empty filtered file counts as none. The test looks at the file in the project, where the
    // filter writes it.
    IsFDLExists = QFileInfo(sPathFDL).isFile() && QFileInfo(sPathFDL).size() > 0;
    CheckBoxFilter->setVisible(IsFDLExists);
    ShowFilterKDL->setVisible(IsFDLExists);
    ShowFilterKDL->setEnabled(IsFDLExists);
    // Clearing both marks agrees with the data on show, since both callers have the unfiltered
    // data open: LoadFiles has just set it, and DoFilter does not run in the filtered view.
    ShowFilterKDL->setChecked(false);
    CheckBoxFilter->setChecked(false);
}

// Switches between measured and filtered data by giving MainDTA the path of the other working
// copy. The graph and the table read through MainDTA and follow with the updates below.
void TMainForm::DoShowFilter() {
    const bool on = ShowFilterKDL->isChecked();
    CheckBoxFilter->setChecked(on);
    const TRecordingPaths &w = Work.Paths();
    MainDTA.SetPath(on ? w.FDL : w.KDL);
    IsFDLView = on;
    // Filtering takes the open file as its source, so it is switched off while that file is itself
    // a filtered one. DoFilter checks IsFDLView for the same reason.
    FilterKDL->setEnabled(!on);
    MainDTA.Init(KDL.READ.iRecSizeWithT);
    UpdateFromFile();
    UpdateGraphPage();
    UpdateTablePage(false);
}

// Saves the new state of the datum option, reloads the section list and redraws the pages that use
// it. The log page does not depend on the option and is left alone.
void TMainForm::DoOptionsTOCSection() {
    if (!IsOK)
        return;
    OptXml.iTOCSection = OptionsTOCSection->isChecked() ? 1 : 0;
    CheckBoxTOCSection->setChecked(OptXml.iTOCSection == 1);
    SaveOptionsToXml();
    // Follows the same rule as UpdateFromFile: cleared in either case, and read again only with
    // the option on and a log present. The two places have to stay in step.
    TOCSectionList.Clear();
    if (OptXml.iTOCSection == 1 && QFileInfo(MainLOG.Path()).isFile())
        TOCSectionList.ReadFromFile(kLogItemSize);
    KDL.ConvertSensorPARAMToOUTPUT();
    UpdateGraphPage();
    UpdateTablePage(true);
}

void TMainForm::UpdateLogPage() {
    // The log page needs an opened data file as well as the log copy, so a recording without data
    // shows no log either.
    if (!QFileInfo(MainLOG.Path()).isFile() || !MainDTA.IsInitDone()) {
        Show(TabLog, false);
        return;
    }
    Show(TabLog, true);
    GridLOG->fIsAdmin = IsAdmin;
    GridLOG->fTimeAsUTC = false;
    GridLOG->Init();
    GridLOG->DrawValuesFromFileV6();
    // Puts the cursor in the first row at column 5, or at the last column of a narrower table: 8
    // columns give 5, and 4 columns give 3.
    GridLOG->setCurrentCell(0, std::min(GridLOG->columnCount() - 1, 5));
}

void TMainForm::ShowProbePicture() {
    for (QObject *c : PanelProbe->children())
        if (c->isWidgetType())
            delete c;
    if (KDL.IsPlexa()) {
        int batt = 0, log = 0, sen = 0;
        KVImagePB::BuildDeviceImage(PanelProbe, KDL, 10, 10, IsAdmin, false, batt, log, sen);
        // The Plexa picture needs a wider panel. The first parent of the panel is the viewport and
        // the second the scroll area, which gets 285 + 20 = 305.
        PanelProbe->setFixedWidth(285);
        PanelProbe->parentWidget()->parentWidget()->setFixedWidth(305);
        // Makes the panel tall enough to scroll to the last sensor: with sen at 200 and 3 sensors
        // the height is 200 + 96 + 46 = 342.
        PanelProbe->setMinimumHeight(sen + 32 * KDL.iNumOfSen + 46);
    } else {
        const TKVProbeColumn col = LayoutProbeColumn(KDL, 10, 10, TKVColumnStyle::Viewer, false);
        PlaceProbeColumn(PanelProbe, col, QStringLiteral("Sans Serif"), 8);
        PanelProbe->setMinimumHeight(col.Bottom + 30);
    }
    // Qt does not show a child that is added to a parent already visible, so the new widgets are
    // shown one by one.
    for (QWidget *w : PanelProbe->findChildren<QWidget *>())
        w->show();
}

// Fills the record page from KDL alone, so it needs no data file. Count and times depend on the
// open data and are set in ShowRecordTimes.
void TMainForm::UpdateRecordPage() {
    LabelProjectPath->setText(sPrjPath);
    LabelRecName->setText(QLatin1Char(' ') + KDL.READ.sName);
    QStringList sensors;
    for (int i = 0; i < KDL.iNumOfSen; ++i) {
        const TSensor *s = KDL.Sen(i);
        if (!s || !s->bIsRec)
            continue;
        const QString alias = s->READ.ALIAS.sAlias;
        // An alias replaces the sensor name. An IsAI sensor without one gets its channel number,
        // counted from 1, so that sensors of one kind can be told apart: index 2 gives the name
        // and " 3".
        if (s->IsAI())
            sensors << (alias.isEmpty() ? SensorIDToName(s->iSensorID) + QLatin1Char(' ') + QString::number(i + 1)
                                        : alias);
        else
            sensors << (alias.isEmpty() ? SensorIDToName(s->iSensorID) : alias) +
                           (s->iSensorID == 64 && s->IsLF20() ? QStringLiteral(" (Ref. 20C)") : QString());
    }
    LabelSenMask->setText(sensors.join(QLatin1Char('\n')));
    auto height = [](uint8_t unit, int32_t mm) {
        // The unit decides whether a height was set, not the value, so a height of 0 with a unit
        // is still shown as a height.
        if (unit == 0)
            return Strings::NotDefined();
        return QStringLiteral("%1 m").arg(ValFromBaseUnit(36, ValToBaseUnit(33, mm)), 0, 'f', 2);
    };
    const TInfo &info = KDL.READ.INFO;
    const bool plexa = KDL.IsPlexa();
    LabelTSName->setText(plexa ? info.sTSName : QLatin1Char(' ') + info.sTSName);
    LabelMPName->setText(plexa ? info.sMPName : QLatin1Char(' ') + info.sMPName);
    LabelGOK->setText(height(info.iGOKUnit, info.iGOK));
    LabelROK->setText(height(info.iROKUnit, info.iROK));
    // Datum values count as defined only when there is also a pressure sensor to use them with, as
    // PrsExist says.
    LabelIsTOCDefined->setText(KDL.IsTOCDefined() && PrsExist ? Strings::Defined() : Strings::NotDefined());
    // The density is stored in thousandths and the angle below in hundredths: 998 gives 0.998, and
    // 1250 gives 12.5. The divisors are floating point so that the decimals survive.
    LabelMPDensity->setText(Strings::DensityText(info.iMediaDensity / 1000.0));
    LabelAngle->setText(Strings::AngleText(info.iAngle / 100.0));
    // The form layout is a local of BuildPages, so it is found again through the widget that holds
    // the labels. Rows are hidden rather than widgets, so the caption on the left goes too.
    auto *form = qobject_cast<QFormLayout *>(LabelTSName->parentWidget()->layout());
    for (QWidget *w : {static_cast<QWidget *>(LabelIsTOCDefined), static_cast<QWidget *>(LabelMPDensity),
                       static_cast<QWidget *>(CheckBoxTOCSection)})
        if (form)
            form->setRowVisible(w, !plexa);
    // The angle has a row only when it differs from 0, and not for a Plexa.
    if (form)
        form->setRowVisible(LabelAngle, !plexa && info.iAngle != 0);
}

// Takes count and times from MainDTA, so in the filtered view they describe the filtered file.
void TMainForm::ShowRecordTimes() {
    LabelNumOfRec->setText(QString::number(MainDTA.NumOfRec()));
    LabelFirst->setText(TimeText(KDL, MainDTA.First()));
    LabelLast->setText(TimeText(KDL, MainDTA.Last()));
}

// Saves the whole main list to the viewer's own file, including curves that
// AddMissingGraphElements put in since the last save.
void TMainForm::SaveGraphListToXml() {
    SaveAtomic(sPathGRPMng, [this](const QString &p) { SaveGraphListFile(XML, p, KDL.GRAPHIC.MainList()); });
}

// Gives the graph one axis for one element of the main list. The callers add the element to the
// main list and the axis right after it, which keeps both under the same index. They check the
// sensor beforehand, because a missing one gives no axis here.
void TMainForm::AddGraphElement(const TKVGraphElemKVL &e) {
    TSensor *s = KDL.Sen(e.iSensorIdx);
    if (!s)
        return;
    GRP->AddSensor(s, ElementAxisText(KDL, e, false), ElementHint(KDL, e), e.iDotID, e.iLineID, e.iOptions, e.iColor,
                   e.iUnitID, e.iModeID, s->READ.PARAM);
}

void TMainForm::FillGraphList() {
    // Keeps the rebuild silent, so that no entry is treated as if the user had clicked it.
    QSignalBlocker block(ListBoxGrp);
    ListBoxGrp->clear();
    // The entries draw the caption (a "#" parts name and mode) and a sample
    // of their curve.
    for (const TKVGraphElemKVL &e : KDL.GRAPHIC.MainList()) {
        auto *it = new QListWidgetItem(ElementCaption(KDL, e));
        it->setFlags(it->flags() | Qt::ItemIsUserCheckable);
        // Bit 2 of the options is the shown mark: 3 gives a ticked entry, 1 an empty box.
        it->setCheckState((e.iOptions & 2) ? Qt::Checked : Qt::Unchecked);
        ListBoxGrp->addItem(it);
    }
    // Makes sure a curve is selected after a rebuild. A caller that wants another row sets it
    // after this call, as DoGraphEdit does.
    if (ListBoxGrp->count() > 0)
        ListBoxGrp->setCurrentRow(0);
}

// Adds the calculated curves the device now allows but the list lacks, for example when the list
// was stored before a reference height was known. Mode 0 is not added, so a plain curve missing
// from a stored list stays missing.
void TMainForm::AddMissingGraphElements() {
    for (int ch = 0; ch < KDL.iNumOfSen; ++ch) {
        const TSensor *s = KDL.Sen(ch);
        if (!s || !s->bIsRec)
            continue;
        std::vector<uint8_t> modes;
        if (IsLevel(s->iSensorID)) {
            // Each reference is tested by itself: a level sensor with CanDoROK and CanDoNN but
            // without CanDoGOK gets the modes 2 and 4.
            if (KDL.CanDoROK(ch))
                modes.push_back(2);
            if (KDL.CanDoGOK(ch))
                modes.push_back(3);
            if (KDL.CanDoNN(ch))
                modes.push_back(4);
        } else if (s->iSensorID == 224 || s->iSensorID == 225 || s->iSensorID == 232) {
            if (KDL.CanDoROK(ch))
                modes.push_back(2);
            if (KDL.CanDoREL_AI(ch))
                modes.push_back(1);
        } else if (KDL.CanDoREL(ch)) {
            modes.push_back(1);
        }
        for (uint8_t m : modes) {
            // Skips curves already in the list, so repeated calls add nothing twice, and stops
            // adding at the limit of curves.
            if (KDL.GRAPHIC.FindInMainList(ch, m) || KDL.GRAPHIC.GetNumOfItems() >= kMaxGraphCurves)
                continue;
            const TKVGraphElemKVL e = NewElement(KDL, ch, m);
            KDL.GRAPHIC.AddToMainList(e);
            AddGraphElement(e);
        }
    }
    FillGraphList();
}

// Brings the graph in line with the open data. The first call sets the graph up, later ones renew
// limits, axes and zoom.
void TMainForm::ShowGraph() {
    if (!MainDTA.IsInitDone() || MainDTA.NumOfRec() <= 0 || KDL.GRAPHIC.GetNumOfItems() == 0 ||
        GRP->AxisYList.empty()) {
        // With no records or no curves the graph is locked instead of being drawn from an empty
        // file.
        GRP->Lock();
        return;
    }
    if (GRP->bIsInitDone) {
        // The file may have changed since the last call, by a refresh or a switch to filtered
        // data, so the limits are found again before the axes are built from them.
        KDL.FindMinAndMaxValues(MainDTA.Path());
        GRP->InitAxis();
        GRP->InitialZoom();
    } else {
        GRP->Init();
        GRP->OpeningScan(); // its read also gives the first frame
        GRP->InitAxis();
        GRP->ZoomAll();
        // Allows the popup menu of the graph page from now on, when there is a graph for its
        // commands.
        TabGraph->setContextMenuPolicy(Qt::CustomContextMenu);
    }
    GRP->update();
}

void TMainForm::ListBoxGrpClick(QListWidgetItem *aItem) {
    const int i = ListBoxGrp->row(aItem);
    TKVGraphElemKVL *e = KDL.GRAPHIC.MainItem(i);
    // Guards against a row without an element or without an axis, since the row is used as index
    // into both.
    if (!e || i >= int(GRP->AxisYList.size()))
        return;
    const bool on = aItem->checkState() == Qt::Checked;
    // Changes just the shown bit and keeps the others: 3 becomes 1 when the mark is removed, and 1
    // becomes 3 when it is set.
    e->iOptions = on ? (e->iOptions | 2) : (e->iOptions & ~2);
    GRP->SetSenAsActive(i, on);
}

// Steps to the next curve without going round at the ends: from row 0 the step -1 gives -1 and is
// ignored.
void TMainForm::SelectNeighbourCurve(int aStep) {
    if (Pages->currentWidget() != TabGraph)
        return;
    const int i = ListBoxGrp->currentRow() + aStep;
    if (i < 0 || i >= ListBoxGrp->count() || i >= int(GRP->AxisYList.size()))
        return;
    // Selecting a row in code raises neither itemClicked nor itemChanged, so the graph has to be
    // told by the call that follows.
    ListBoxGrp->setCurrentRow(i);
    // As a click, but the element's shown bit stays as it is.
    GRP->SetSenAsActive(i, ListBoxGrp->item(i)->checkState() == Qt::Checked);
}

// Builds the curve list on the first call and afterwards only adds to it, then redraws. It can be
// called as often as the data or the options change.
void TMainForm::UpdateGraphPage() {
    if (!MainDTA.IsInitDone() || MainDTA.NumOfRec() <= 0) {
        Show(TabGraph, false);
        return;
    }
    Show(TabGraph, true);
    GRP->UpdateTOCSectionData(OptXml.iTOCSection == 1, IsAdmin);
    // An empty axis list marks the first call. Later calls skip this part and so keep the order,
    // colours and marks the user has set.
    if (GRP->AxisYList.empty()) {
        std::vector<TKVGraphElemKVL> list;
        bool have = false;
        // The same order of sources as for the options: the viewer's own list, else a copy of the
        // other program's list, else the list built below.
        if (QFileInfo(sPathGRPMng).isFile() || (QFileInfo(sPathGRP).isFile() && CopyFileAtomic(sPathGRP, sPathGRPMng)))
            have = LoadGraphListFile(XML, sPathGRPMng, list);
        if (!have) {
            // The load may have left some entries in the list before it failed.
            list.clear();
            for (int ch = 0; ch < KDL.iNumOfSen; ++ch) {
                const TSensor *s = KDL.Sen(ch);
                if (!s || !s->bIsRec)
                    continue;
                // Each recorded sensor gets its plain curve, followed by the calculated ones it
                // allows. A level sensor with CanDoROK and CanDoGOK gives the modes 0, 2 and 3;
                // another sensor gives 0 and, with CanDoREL, 1.
                list.push_back(NewElement(KDL, ch, 0));
                if (IsLevel(s->iSensorID)) {
                    if (KDL.CanDoROK(ch))
                        list.push_back(NewElement(KDL, ch, 2));
                    if (KDL.CanDoGOK(ch))
                        list.push_back(NewElement(KDL, ch, 3));
                    if (KDL.CanDoNN(ch))
                        list.push_back(NewElement(KDL, ch, 4));
                } else if (KDL.CanDoREL(ch)) {
                    list.push_back(NewElement(KDL, ch, 1));
                }
            }
        }
        KDL.GRAPHIC.ClearMainList();
        for (const TKVGraphElemKVL &e : list) {
            const TSensor *s = KDL.Sen(e.iSensorIdx);
            // A stored list can name a channel this device does not have or did not record; such
            // entries are dropped, and so is what goes beyond the limit of curves.
            if (!s || !s->bIsRec || KDL.GRAPHIC.GetNumOfItems() >= kMaxGraphCurves)
                continue;
            KDL.GRAPHIC.AddToMainList(e);
            AddGraphElement(e);
        }
        // A loaded list is already in the file, so only a newly built one is written.
        if (!have)
            SaveGraphListToXml();
    }
    // Runs on every call and not just the first, so a loaded list also gets the curves it lacks.
    AddMissingGraphElements();
    ShowGraph();
    GraphInvertColor->setChecked(IsGraphBlackBG);
    GRP->SetBG(IsGraphBlackBG);
}

// Refreshes the table. With aRebuild the columns are thrown away and built again from the stored
// options; without it the present columns stay and are just filled anew.
void TMainForm::UpdateTablePage(bool aRebuild) {
    if (!QFileInfo(MainDTA.Path()).isFile() || !MainDTA.IsInitDone()) {
        Show(TabTable, false);
        return;
    }
    Show(TabTable, true);
    GridDTA->fIsAdmin = IsAdmin;
    GridDTA->fTOCSectionList = &TOCSectionList;
    GridDTA->fTOCSection = OptXml.iTOCSection == 1;
    GridDTA->fTimeAsUTC = false;
    if (aRebuild) {
        GridDTA->Clear();
        TKVOptTabKDL rec;
        // The defaults go in first, so that the record has a value in its fields before the
        // registry is read.
        KVOptTabKDL::SetDefaults(rec);
        KVOptTabKDL::LoadFromRegistry(kvplatform::HKEY_CURRENT_USER, kOptTabKDLKey, rec);
        BuildTablePadList(IsAdmin, KDL, GridDTA->PadList, rec);
    }
    GridDTA->Init();
    // Widths are adjusted for new columns only, so a plain refresh does not start that again.
    if (aRebuild)
        GridDTA->AdjustColWidths();
    GridDTA->UpdatePadListOUTPUTandPARAMSelf();
    GridDTA->viewport()->update();
}

// Sets the level reference of the table columns. A pressure sensor takes any of the four modes.
// Without one, the modes 3 and 4 are refused, and 0 and 2 go to the IsAI sensors if one of them is
// shown as a datum value.
void TMainForm::SelectLevelReference(uint8_t aMode) {
    if (aMode >= 3 && !PrsExist)
        return;
    if (PrsExist)
        GridDTA->SetPrsModeID(aMode);
    else if (KDL.IsAnyAI_asAbstich())
        GridDTA->SetAIModeID(aMode);
    else
        return;
    // The mode was set on the present columns, so they are refreshed and not built again.
    UpdateTablePage(false);
}

void TMainForm::InitMainToolBar() {
    // Size 1, 2, 3: 24, 32, 48 pixels (another hides the bar); position 0..3
    // left, top, right, bottom; colour group 0 orange, 2 green, else blue.
    const int sizes[] = {0, 24, 32, 48};
    // The first array entry only lets the setting serve as index: 2 gives 32, while 0 or 7 give 0
    // and hide the bar.
    const int size = ENV.iMainToolBarSize >= 1 && ENV.iMainToolBarSize <= 3 ? sizes[ENV.iMainToolBarSize] : 0;
    MainToolBar->setVisible(size > 0);
    if (size > 0)
        MainToolBar->setIconSize(QSize(size, size));
    const Qt::ToolBarArea areas[] = {Qt::LeftToolBarArea, Qt::TopToolBarArea, Qt::RightToolBarArea,
                                     Qt::BottomToolBarArea};
    // A position outside 0 to 3 leaves the bar where it is.
    if (ENV.iMainToolBarPos >= 0 && ENV.iMainToolBarPos <= 3)
        addToolBar(areas[ENV.iMainToolBarPos], MainToolBar);
    const int group = ENV.iColorGroup == 0 ? kIconGroupOrange : ENV.iColorGroup == 2 ? kIconGroupGreen : kIconGroupBlue;
    const std::pair<QAction *, const char *> icons[] = {{EndProgram, "exit"},     {Refresh, "read"},
                                                        {FilterKDL, "check-val"}, {Convert, "table"},
                                                        {PrintData, "print"},     {OptionsTab, "options"}};
    for (auto [a, name] : icons)
        a->setIcon(ToolIcon(QString::fromLatin1(name), group));
}

void TMainForm::InitGraphToolBars() {
    // Graph and graph-list bars: size 1, 2 give 24, 32 pixels (another hides
    // the bar); position 0..3 left, top, right, bottom of their place.
    const int group = ENV.iColorGroup == 0 ? kIconGroupOrange : ENV.iColorGroup == 2 ? kIconGroupGreen : kIconGroupBlue;
    auto setUp = [group](QToolBar *bar, int sizeSetting, int posSetting,
                         std::initializer_list<std::pair<QAction *, const char *>> items) {
        // Emptied first, so that the bar holds just the listed actions in their order, however
        // often this runs.
        bar->clear();
        for (auto [a, icon] : items) {
            a->setIcon(ToolIcon(QString::fromLatin1(icon), group));
            bar->addAction(a);
        }
        const int size = sizeSetting == 1 ? 24 : sizeSetting == 2 ? 32 : 0;
        bar->setVisible(size > 0);
        if (size > 0)
            bar->setIconSize(QSize(size, size));
        // The bar's parent must have a box layout. Without one, or with a position outside 0 to 3,
        // the bar stays at its place and keeps its orientation.
        auto *box = qobject_cast<QBoxLayout *>(bar->parentWidget()->layout());
        if (!box || posSetting < 0 || posSetting > 3)
            return;
        const QBoxLayout::Direction dirs[] = {QBoxLayout::LeftToRight, QBoxLayout::TopToBottom, QBoxLayout::RightToLeft,
                                              QBoxLayout::BottomToTop};
        // The bar is the first item of its box, so the direction alone moves it: LeftToRight puts
        // it at the left, and BottomToTop at the bottom. At the left and right it also has to
        // stand upright.
        box->setDirection(dirs[posSetting]);
        bar->setOrientation(posSetting == 0 || posSetting == 2 ? Qt::Vertical : Qt::Horizontal);
    };
    setUp(GraphToolBar, ENV.iGraphToolBarSize, ENV.iGraphToolBarPos,
          {{GraphZoomAll, "zoom-all"},
           {GraphZoomInX, "zoom-in"},
           {GraphZoomOutX, "zoom-out"},
           {GraphInvertColor, "invert"},
           {PrintData, "print"}});
    setUp(GraphListBar, ENV.iGraphListBarSize, ENV.iGraphListBarPos,
          {{GraphEdit, "edit"}, {GraphListUp, "list-up"}, {GraphListDown, "list-down"}});
}

void TMainForm::DoGraphEdit() {
    const int i = ListBoxGrp->currentRow();
    TKVGraphElemKVL *e = KDL.GRAPHIC.MainItem(i);
    if (!e)
        return;
    // Kept from before the dialog, so that UpdateSensor can be told whether the unit was changed.
    const uint8_t unit = e->iUnitID;
    // The dialog works on a copy, so leaving it without OK changes nothing in the main list.
    OptionsGrpDlg->Data = *e;
    OptionsGrpDlg->Sensor = KDL.Sen(e->iSensorIdx);
    if (OptionsGrpDlg->ShowModal() != mrOk)
        return;
    *e = OptionsGrpDlg->Data;
    if (TSensor *s = KDL.Sen(e->iSensorIdx)) {
        GRP->UpdateSensor(i, e->iDotID, e->iLineID, e->iOptions, e->iColor, e->iUnitID, e->iModeID,
                          ElementAxisText(KDL, *e, false), ElementHint(KDL, *e), e->iUnitID != unit, false,
                          s->READ.PARAM);
        // Stores the look for this sensor type and mode, which NewElement loads whenever it makes
        // such a curve.
        if (OptionsGrpDlg->CheckBoxAsDefault->isChecked())
            SaveGraphElementDefault(s->iSensorID, e->iModeID, *e);
    }
    GRP->update();
    FillGraphList();
    // The refill has selected the first row, so the edited curve is selected again.
    ListBoxGrp->setCurrentRow(i);
    IsGrpListChanged = true;
    SaveGraphListToXml();
}

// A click on a column header steps that column to its next mode. Only value columns with a sensor
// and an output take part; time or other columns ignore the click.
void TMainForm::NextColumnMode(int aColumn) {
    if (aColumn < 0 || aColumn >= GridDTA->ColCount())
        return;
    TKVPadListItem &c = *GridDTA->PadList[size_t(aColumn)];
    if (c.iWhat != kColValue || !c.pSensor || !c.OUTPUT)
        return;
    c.OUTPUT->iModeID = KDL.GetNextModeID(c.iSenChn, c.OUTPUT->iModeID);
    // The grid is set up again for the new mode, with the same columns.
    GridDTA->Init();
    GridDTA->viewport()->update();
}

// Nothing is taken over from the dialog here: the rebuild reads the table options from the
// registry.
void TMainForm::DoOptionsTab() {
    if (OptionsTabDlg->ShowModal() != mrOk)
        return;
    KDL.ConvertSensorPARAMToOUTPUT();
    UpdateTablePage(true);
}

// Asks for the filter settings in one dialog and runs the filter in a second. It reads the working
// copies and writes into the project, so the result must be copied back before it can be shown.
void TMainForm::DoFilter() {
    if (!IsOK || IsFDLView)
        return;
    OptionsFilterDlg->fFrom = MainDTA.First();
    OptionsFilterDlg->fTo = MainDTA.Last();
    if (OptionsFilterDlg->ShowModal() != mrOk)
        return;
    FilterDlg->fFrom = OptionsFilterDlg->fFrom;
    FilterDlg->fTo = OptionsFilterDlg->fTo;
    // checkedId gives -1 when no button is chosen, which would become a huge number as unsigned;
    // it is taken as type 0.
    FilterDlg->fFilterType = uint32_t(std::max(0, OptionsFilterDlg->FilterGroup->checkedId()));
    FilterDlg->fInterval = OptionsFilterDlg->Interval();
    FilterDlg->fTOffset = OptionsFilterDlg->EditTOffs->value();
    FilterDlg->fPathDEV = Work.Paths().DEV;
    FilterDlg->fNameDEV = Work.Paths().NameDEV;
    FilterDlg->fPathDTA = MainDTA.Path();
    FilterDlg->fNameDTA = sNameKDL;
    // The target is the file in the project, while device and data above come from the working
    // copy.
    FilterDlg->fPathFDL = sPathFDL;
    FilterDlg->fNameFDL = sNameFDL;
    if (FilterDlg->ShowModal() == mrOk) {
        // The filtered view opens the working copy, so the file just written is copied there.
        Work.CopyFiltered(Project);
        ShowMsgDlg(Strings::FilterOK(), mtInformation, {mbOK});
    } else {
        ShowMsgDlg(Strings::FilterFailed(), mtError, {mbOK});
    }
    // Also runs after a failure, so that the switches follow whatever filtered file is there now.
    UpdateFilterState();
}

// Runs the conversion dialog of one format on the working copy, reports the outcome and returns
// the dialog's result. aDst gets the path of the written file, except for kFormatXls, where it
// stays as the caller passed it.
int TMainForm::DoConvertDialog(int f, bool aUseFDL, uint32_t aFrom, uint32_t aTo, bool aView, const QString &aLfw,
                               QString &aDst) {
    const QString &name = Work.Paths().NameDEV;
    const QString root = Work.Paths().Root;
    int r = mrNone;
    switch (f) {
    case kFormatTxt:
        CnvToTxtDlg->SetData(name, root, kCnvKeys[f], kHKCU, false, aUseFDL, int32_t(aFrom), int32_t(aTo));
        r = CnvToTxtDlg->ShowModal();
        aDst = CnvToTxtDlg->GetActiveDstPath();
        break;
    case kFormatAqi:
        CnvToAqiDlg->SetData(name, root, kCnvKeys[f], kHKCU, false, aUseFDL, int32_t(aFrom), int32_t(aTo));
        r = CnvToAqiDlg->ShowModal();
        aDst = CnvToAqiDlg->GetActiveDstPath();
        break;
    case kFormatXls:
        // This dialog gets the wish to view the result itself, which is why it gives back no path
        // and DoConvert opens no editor for it.
        CnvToXlsDlg->SetData(name, root, kCnvKeys[f], kHKCU, false, aUseFDL, int32_t(aFrom), int32_t(aTo), aView);
        r = CnvToXlsDlg->ShowModal();
        break;
    case kFormatUsr:
        CnvToUsrDlg->SetData(name, root, kCnvKeys[f], aLfw, kHKCU, false, aUseFDL, int32_t(aFrom), int32_t(aTo));
        r = CnvToUsrDlg->ShowModal();
        aDst = CnvToUsrDlg->GetActiveDstPath();
        break;
    // Takes kFormatHpc and is also the way for a number without a case of its own.
    default:
        CnvToHpcDlg->SetData(name, root, kCnvKeys[f], kHKCU, false, aUseFDL, int32_t(aFrom), int32_t(aTo));
        r = CnvToHpcDlg->ShowModal();
        aDst = CnvToHpcDlg->GetActiveDstPath();
        break;
    }
    // OK and Cancel have their own message; whatever else the dialog returns is reported as an
    // error.
    if (r == mrOk)
        ShowMsgDlg(Strings::CnvOK(), mtInformation, {mbOK});
    else if (r == mrCancel)
        ShowMsgDlg(Strings::CnvCancelled(), mtInformation, {mbOK});
    else
        ShowMsgDlg(Strings::CnvError(), mtError, {mbOK});
    return r;
}

// Lets the user choose format and time span, then runs that format's dialog. aFirst and aLast are
// the proposal; the span used afterwards is read back from the dialog.
void TMainForm::DoConvert(bool aUseFDL, bool aIsAbstichOK, uint32_t aFirst, uint32_t aLast) {
    if (!IsOK)
        return;
    CnvSelectDlg->CnvFrom = aFirst;
    CnvSelectDlg->CnvTo = aLast;
    CnvSelectDlg->IsAbstichOK = aIsAbstichOK;
    CnvSelectDlg->IsUTC = KDL.IsUTC();
    CnvSelectDlg->sPathSetup = ENV.sPathSetup;
    if (CnvSelectDlg->ShowModal() != mrOk)
        return;
    // The first flag that is set wins, in this order. When none of the four is set, the format is
    // kFormatHpc.
    const int f = CnvSelectDlg->bCnvTxt   ? kFormatTxt
                  : CnvSelectDlg->bCnvAqi ? kFormatAqi
                  : CnvSelectDlg->bCnvXls ? kFormatXls
                  : CnvSelectDlg->bCnvUsr ? kFormatUsr
                                          : kFormatHpc;
    QString dst;
    const int r = DoConvertDialog(f, aUseFDL, CnvSelectDlg->CnvFrom, CnvSelectDlg->CnvTo, CnvSelectDlg->ViewFlag,
                                  CnvSelectDlg->LfwSelected, dst);
    // The file is opened only after a conversion that succeeded, and not for kFormatXls, which
    // leaves dst empty.
    if (r == mrOk && CnvSelectDlg->ViewFlag && f != kFormatXls)
        OpenInEditor(dst);
}

void TMainForm::OpenInEditor(const QString &aPath) {
    // Without an editor in the settings, xdg-open lets the desktop choose the program for the
    // file.
    const QString editor = ENV.sPathExeTextEditor.isEmpty() ? QStringLiteral("xdg-open") : ENV.sPathExeTextEditor;
    const kvplatform::TKVLaunchResult r = kvplatform::ShellStartProgram(editor, {aPath});
    if (!r.Ok)
        ShowMsgDlg(Strings::ProgramPrefix() + editor + Strings::CannotStart() + QStringLiteral("\r\n") + r.Error,
                   mtError, {mbOK});
}

void TMainForm::DoPrint() {
    PrintDlg->IsMDL = false;
    if (PrintDlg->ShowModal() != mrOk)
        return;
    // While a print is running no second one is started. Yes stops the running one, and in either
    // case the user has to give the print command again.
    if (KVPrint.Printing()) {
        if (ShowMsgDlg(Strings::AlreadyPrinting() + QStringLiteral("\r\n") + Strings::CancelPrinting(), mtInformation,
                       {mbYes, mbNo, mbCancel}) == mrYes)
            KVPrint.Abort();
        return;
    }
    KVPrint.ApplyCopies(1);
    // A negative index means that no printer was picked, and the current one stays.
    if (PrintDlg->PrinterIndex >= 0)
        KVPrint.SetCurrentPrinter(PrintDlg->PrinterIndex);
    // When printing to a file, each part gets a file of its own, so that a later part does not
    // overwrite an earlier one: "out.pdf" becomes "out-graph.pdf", "out-table.pdf" and
    // "out-log.pdf". The name is copied first, because replace changes the string it is called on.
    auto target = [this](const QString &suffix) {
        if (!PrintToFile.isEmpty())
            KVPrint.SetOutputFileName(
                QString(PrintToFile).replace(QStringLiteral(".pdf"), suffix + QStringLiteral(".pdf")));
    };
    // The graph page is hidden when there is no data, so a ticked box alone is not enough to print
    // it.
    if (PrintDlg->CheckGrp->isChecked() && Pages->isTabVisible(Pages->indexOf(TabGraph))) {
        target(QStringLiteral("-graph"));
        KVPrint.SetTitle(Strings::TitleGraph());
        KVPrint.SetOrientation(PrintDlg->Landscape() ? poLandscape : poPortrait);
        GRP->Print(PrintDlg->CheckNoColors->isChecked(), PrintDlg->CheckHeader->isChecked(),
                   PrintDlg->CheckLegend->isChecked());
    }
    if (PrintDlg->CheckTab->isChecked()) {
        target(QStringLiteral("-table"));
        KVPrint.SetTitle(Strings::TitleTable());
        // The graph may have set the shared printer to landscape, so the orientation is set again
        // here; table and log are printed upright whatever the dialog says.
        KVPrint.SetOrientation(poPortrait);
        // AskTablePages goes along as a callback, so the question about the page count can come
        // from the print routine.
        PrintTable(KVPrint, *GridDTA, RecordingLine(), &AskTablePages);
    }
    if (PrintDlg->CheckLog->isChecked()) {
        target(QStringLiteral("-log"));
        KVPrint.SetTitle(Strings::TitleLog());
        KVPrint.SetOrientation(poPortrait);
        PrintLog(KVPrint, *GridLOG, IsAdmin, RecordingLine());
    }
    ShowPrintRunFiles();
}

} // namespace Viewer::KDL
