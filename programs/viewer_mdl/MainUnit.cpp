#include "programs/viewer_mdl/MainUnit.h"

#include "base/KVDecl_MDLV2.h"
#include "base/KVFileTools.h"
#include "base/KVLocalization.h"
#include "base/KVMessageBox.h"
#include "base/KVTime.h"
#include "base/KVTimeZone.h"
#include "base/KVVersion.h"
#include "platform/KVFormat.h"
#include "views/KVAxisYMDL.h"
#include "views/KVGraphMDL.h"
#include "views/KVGrid_MDLV2.h"
#include "views/KVPad_MDLV2.h"

#include <QAction>
#include <QApplication>
#include <QFile>
#include <QFileInfo>
#include <QGridLayout>
#include <QHBoxLayout>
#include <QHeaderView>
#include <QLabel>
#include <QListWidget>
#include <QMenu>
#include <QMenuBar>
#include <QPlainTextEdit>
#include <QSplitter>
#include <QStatusBar>
#include <QTabWidget>
#include <QTableWidget>
#include <QTextStream>
#include <QVBoxLayout>

namespace Viewer::MDL {

namespace {

QString L(const char *de, const char *en) { return LangText(QString::fromUtf8(de), QString::fromUtf8(en)); }

QString InvalidFileText() { return QStringLiteral("Invalid file"); }
QString NoDataText() { return L("Keine Messdaten gefunden !", "No measurement data found!"); }

void SetRow(QTableWidget *g, int row, const QStringList &cells) {
    for (int c = 0; c < cells.size(); ++c) {
        auto *item = new QTableWidgetItem(cells[c]);
        item->setFlags(item->flags() & ~Qt::ItemIsEditable);
        g->setItem(row, c, item);
    }
}

void SetupGrid(QTableWidget *g, const QList<int> &widths, const QStringList &header, int rows) {
    g->clear();
    g->setColumnCount(int(widths.size()));
    g->setRowCount(rows);
    g->setHorizontalHeaderLabels(header);
    for (int c = 0; c < widths.size(); ++c)
        g->setColumnWidth(c, widths[c]);
}

// QTabWidget shows the page of a tab made visible even when another page
// is current; only the current page may be on screen.
void ShowTab(QTabWidget *aTabs, QWidget *aPage, bool aVisible) {
    const int i = aTabs->indexOf(aPage);
    aTabs->setTabVisible(i, aVisible);
    if (aTabs->currentWidget() != aPage)
        aPage->hide();
}

QString YesNo(bool b) { return b ? L("JA", "YES") : L("NEIN", "NO"); }

} // namespace

int32_t DefaultGraphColor(int n) {
    static const int rgb[16][3] = {{0, 0, 255},     {192, 0, 0},     {0, 128, 0},   {192, 0, 192},
                                   {128, 128, 128}, {0, 128, 128},   {255, 128, 0}, {128, 128, 0},
                                   {0, 255, 0},     {255, 0, 0},     {0, 192, 192}, {255, 192, 0},
                                   {128, 0, 128},   {192, 192, 0},   {255, 255, 0}, {192, 192, 192}};
    if (n < 0 || n >= 16)
        return 0;
    return rgb[n][0] | (rgb[n][1] << 8) | (rgb[n][2] << 16);
}

std::vector<TGraphElement> ScanGraphElements(TKVTarget_MDLV2 &t) {
    std::vector<TGraphElement> list;
    int n = 0;
    auto add = [&](TGraphElement e) {
        e.iColor = DefaultGraphColor(n);
        if (n < kMaxGraphElements)
            list.push_back(e);
        ++n;
    };
    for (int s = 0; s < t.NumPB() && s < kMaxPB_MDL; ++s) {
        TPbMDL &pb = t.PB[s];
        if (!pb.IsRec)
            continue;
        for (int j = 0; j < pb.NumOfSen && j < int(pb.SEN.size()); ++j) {
            TSenMDL &sen = pb.SEN[j];
            if (!sen.IsRec)
                continue;
            TGraphElement e;
            e.iGroup = kGroupPB;
            e.iGroupIdx = s;
            e.iGroupSubIdx = j;
            e.iUnitID = sen.READ.iUnitID;
            e.iModeID = sen.IsLevelSensor() && pb.CanDoROK(j) ? 2 : 0;
            add(e);
        }
    }
    for (int i = 0; i < t.NumAI() && i < kMaxAI_MDL; ++i)
        if (t.AI[i].IsRec)
            add(TGraphElement{kGroupAI, i, -1, 0, 0});
    for (int i = 0; i < t.NumDI() && i < kMaxDI_MDL; ++i)
        if (t.DI[i].IsRec)
            add(TGraphElement{kGroupDI, i, -1, 0, 0});
    return list;
}

TMainForm::TMainForm(QWidget *parent) : QMainWindow(parent) {
    MDL.FileDEV = &MainDEV;
    auto *file = menuBar()->addMenu(QStringLiteral("Main"));
    ActRefresh = file->addAction(QString());
    ActRefresh->setShortcut(QKeySequence(Qt::Key_F5));
    connect(ActRefresh, &QAction::triggered, this, [this] { UpdateFromFile(); });
    file->addSeparator();
    ActEndProgram = file->addAction(QString());
    connect(ActEndProgram, &QAction::triggered, this, &QWidget::close);

    Pages = new QTabWidget(this);
    setCentralWidget(Pages);
    ViewMenu = menuBar()->addMenu(QString());
    for (int i = 0; i < 4; ++i) {
        ActView[i] = ViewMenu->addAction(QString());
        connect(ActView[i], &QAction::triggered, this, [this, i] { Pages->setCurrentIndex(i); });
    }

    TabProbe = new QWidget;
    auto *probeLay = new QVBoxLayout(TabProbe);
    auto *info = new QGridLayout;
    auto mk = [&](QLabel *&l, const char *name) {
        l = new QLabel(TabProbe);
        l->setObjectName(QString::fromLatin1(name));
        return l;
    };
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
    GridAI = new QTableWidget;
    GridDI = new QTableWidget;
    for (QTableWidget *g : {GridAI, GridDI}) {
        g->setSelectionBehavior(QAbstractItemView::SelectRows);
        g->verticalHeader()->hide();
    }
    MemoLogFile = new QPlainTextEdit;
    MemoLogFile->setReadOnly(true);
    MemoLogFile->setLineWrapMode(QPlainTextEdit::NoWrap);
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
    ListBoxGrp = new QListWidget(split);
    GRP = new TKVGraphMDL(split);
    split->addWidget(ListBoxGrp);
    split->addWidget(GRP);
    split->setStretchFactor(1, 1);
    split->setSizes({220, 680});
    graphLay->addWidget(split);

    GridDTA = new TKVGridDTA_MDLV2;
    GridDTA->fFileDTA = &MainDTA;
    GridDTA->fFileLOG = &MainLOG;
    GridDTA->fTarget = &MDL;
    GridDTA->verticalHeader()->setDefaultSectionSize(14 + 4);
    TabTable = GridDTA;
    GridLOG = new TKVGridLOG_MDLV2;
    GridLOG->fFileLOG = &MainLOG;
    GridLOG->fTarget = &MDL;
    TabReport = GridLOG;
    Pages->addTab(TabProbe, QString());
    Pages->addTab(TabGraph, QString());
    Pages->addTab(TabTable, QString());
    Pages->addTab(TabReport, QString());
    // The graph scales to its own size, which it has only once it is shown.
    connect(Pages, &QTabWidget::currentChanged, this, [this] {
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
    statusBar()->addWidget(LabelProgramInfo);
    statusBar()->addPermanentWidget(LabelProjectPath);
}

TMainForm::~TMainForm() = default;

void TMainForm::Message(const QString &aText, int aType) {
    if (OnMessage)
        OnMessage(aText, aType);
    else
        ShowMsgDlg(aText, TMsgDlgType(aType), {mbOK});
}

void TMainForm::Translate() {
    ActRefresh->setText(L("&Aktualisieren", "&Refresh"));
    ActEndProgram->setText(L("Viewer &beenden", "Close &viewer"));
    ViewMenu->setTitle(L("&Ansicht", "&View"));
    ActView[0]->setText(L("&Aufzeichnung", "&Recording"));
    ActView[1]->setText(L("Messdaten-&Grafik", "Measurement data &graph"));
    ActView[2]->setText(L("Messdaten-&Tabelle", "Measurement data &table"));
    ActView[3]->setText(L("Messdaten-&Protokoll", "Measurement data &report"));
    Pages->setTabText(0, L("A&ufzeichnung", "Rec&ording"));
    Pages->setTabText(1, L("&Grafik", "&Graph"));
    Pages->setTabText(2, L("&Tabelle", "&Table"));
    Pages->setTabText(3, L("&Protokoll", "&Report"));
    PagesRec->setTabText(0, L("&1-Analog-IN", "&1-Analog IN"));
    PagesRec->setTabText(1, L("&2-Digital-IN", "&2-Digital IN"));
    PagesRec->setTabText(2, L("&3-Logdatei", "&3-Log file"));
    const QString caps[6] = {L("Messfeld", "Measurement field"),   L("Messstelle", "Measurement point"),
                             L("Aufzeichnung", "Recording"),       L("Datensätze", "Records"),
                             L("Erste Messung", "First measurement"), L("Letzte Messung", "Last measurement")};
    for (int i = 0; i < 6; ++i)
        Captions[i]->setText(caps[i] + QLatin1Char(':'));
}

QString TMainForm::TimeText(uint32_t aTime) const {
    const TDateTime dt = MDL.IsUTC() ? DevTimeUTCToLocal(aTime) : DevTimeToDateTime(aTime);
    return kvplatform::FormatDateTime(QStringLiteral("dd.mm.yyyy, hh:mm:ss"), dt);
}

void TMainForm::FormShow(const QStringList &aArgs) {
    const QString version = GetFileVersionStr(QCoreApplication::applicationFilePath(), false);
    LabelProgramInfo->setText(QStringLiteral("Limnoro NG Viewer  V ") + version);
    resize(900, 700);
    CmdLine = ParseCommandLine(aArgs);
    Parameters = CmdLine.Parameters;
    IsAdmin = CmdLine.IsAdmin;
    sNameDEV = CmdLine.sNameDEV;
    sPrjPath = CmdLine.sPrjPath;
    sPrjName = CmdLine.sPrjName;
    sPrjInfo = CmdLine.sPrjInfo;
    if (IsAdmin)
        qInfo("ADMIN=TRUE given: administrator mode");
    Translate();
    Pages->setCurrentWidget(TabProbe);
    PagesRec->setCurrentIndex(0);
    if (!sNameDEV.isEmpty()) {
        LoadFiles();
        GRP->SetZIPMode(true);
    }
}

void TMainForm::LoadFiles() {
    IsOK = false;
    LabelProjectPath->setText(sPrjPath);
    // A name outside the pattern never becomes part of a path.
    if (!MakeRecordingPaths(sPrjPath, sNameDEV, Files)) {
        Message(InvalidFileText(), mtError);
        close();
        return;
    }
    MainDEV.SetPath(Files.DEV);
    MainDEV.SetNameAndExt(Files.NameDEV);
    if (!QFileInfo(Files.DEV).isFile() || !MainDEV.IsValid() || !MainDEV.Init() || !MDL.ReadFromFile(Files.DEV)) {
        Message(InvalidFileText(), mtError);
        close();
        return;
    }
    const int recSize = MDL.READ.iRecSizeWithT;
    if (!Work.Folder().isEmpty() || Work.Create()) {
        if (!Work.CopyRecords(Files, recSize))
            qWarning("working copy: %s", qPrintable(Work.LastError()));
    }
    MainDTA.SetPath(Work.PathMDL());
    MainDTA.SetNameAndExt(Files.NameMDL);
    MainLOG.SetPath(Work.PathLOG());
    MainLOG.SetNameAndExt(Files.NameLOG);
    setObjectName(QStringLiteral("MDL_") + sNameDEV.left(8));

    const TRecordMDL &r = MDL.READ;
    fCaptionREC = r.TS_Name + QLatin1Char('/') + r.MP_Name + QLatin1Char('/') + r.Name;
    fCaptionMDL = TypeIDToModelCode(MDL.MAIN.iTypeID) + QStringLiteral(" #") + QString::number(MDL.MAIN.iSerialID);
    setWindowTitle(fCaptionREC + QStringLiteral("/ [") + fCaptionMDL + QLatin1Char('/') + QString::number(r.iNumOfRec) +
                   QLatin1Char(']'));
    LabelTSName->setText(r.TS_Name);
    LabelMPName->setText(r.MP_Name);
    LabelRecName->setText(r.Name);
    LabelMDLSerID->setText(QString::number(MDL.MAIN.iSerialID));
    LabelMDLNameID2->setText(MDL.MAIN.sNameID);
    FillInputTables();
    UpdateFromFile();

    sLogfilePath = ResolvePathNoCase(sPrjPath + TextLogName(MDL.MAIN.iSerialID));
    QFile text(sLogfilePath);
    if (text.open(QIODevice::ReadOnly)) {
        MemoLogFile->clear();
        MemoLogFile->setPlainText(QString::fromLatin1(text.readAll()));
    }
}

void TMainForm::UpdateFromFile() {
    const int recSize = MDL.READ.iRecSizeWithT;
    // Refresh takes a new copy, so changes the logger program made since the
    // load are shown without touching the project's files.
    if (!Files.NameDEV.isEmpty() && !Work.Folder().isEmpty() && !Work.CopyRecords(Files, recSize))
        qWarning("working copy: %s", qPrintable(Work.LastError()));
    MainDTA.Init(recSize);
    MainLOG.Init(kLogItemSize);
    if (QFileInfo(MainDTA.Path()).isFile() && MainDTA.IsInitDone()) {
        MDL.FindMinAndMaxValues(MainDTA.Path());
        SizeMDL = uint32_t(QFileInfo(MainDTA.Path()).size());
        LabelNumOfRec->setText(QString::number(MainDTA.NumOfRec()));
        LabelTimeFirst->setText(TimeText(MainDTA.First()));
        LabelTimeLast->setText(TimeText(MainDTA.Last()));
        SetupGraph();
        SetupTable();
        SetupReport();
        IsOK = true;
    } else {
        Message(NoDataText(), mtError);
    }
}

void TMainForm::FillInputTables() {
    const int nAI = MDL.NumAI();
    ShowTab(PagesRec, TabMdlAI, nAI > 0);
    if (nAI > 0) {
        SetupGrid(GridAI, {35, 45, 150, 60, 60, 60, 5, 55, 50, 40, 40},
                  {L("Kn.", "Ch."), L("Aufz.", "Rec."), QStringLiteral("Sensor"), L("von", "from"), L("bis", "to"),
                   L("Einheit", "Unit"), QString(), L("Typ", "Type"), QStringLiteral("Digits"), QStringLiteral("Min"),
                   QStringLiteral("Max")},
                  nAI);
        for (int i = 0; i < nAI && i < kMaxAI_MDL; ++i) {
            const TSenMDL &s = MDL.AI[i];
            SetRow(GridAI, i,
                   {QString::number(i), YesNo(s.IsRec), s.READ.sAlias, QString::asprintf("%.2f", s.READ.dRangeMin),
                    QString::asprintf("%.2f", s.READ.dRangeMax), s.READ.sAliasUnit, QString(),
                    SensorIDToSignalName(s.SensorID), QString::number(s.Digits), QString::number(s.RangeMin),
                    QString::number(s.RangeMax)});
        }
    }
    const int nDI = MDL.NumDI();
    ShowTab(PagesRec, TabMdlDI, nDI > 0);
    if (nDI > 0) {
        SetupGrid(GridDI, {35, 45, 150, 100, 100},
                  {L("Kn.", "Ch."), L("Aufz.", "Rec."), L("Bezeichnung", "Description"),
                   L("Zustand <0>", "State <0>"), L("Zustand <1>", "State <1>")},
                  nDI);
        for (int i = 0; i < nDI && i < kMaxDI_MDL; ++i) {
            const TSenMDL &s = MDL.DI[i];
            SetRow(GridDI, i,
                   {QString::number(i + 1), YesNo(s.IsRec), s.READ.sAlias, s.READ.sAliasOFF, s.READ.sAliasON});
        }
    }
}

void TMainForm::SetupGraph() {
    GRP->Clear();
    GRP->SetSource(&MDL, &MainDTA);
    if (!IsGraphView)
        GraphList = ScanGraphElements(MDL);
    ListBoxGrp->clear();
    for (const TGraphElement &e : GraphList) {
        TSenMDL *s = MDL.GetSensorByGroup(e.iGroup, e.iGroupIdx, e.iGroupSubIdx < 0 ? 0 : e.iGroupSubIdx);
        if (!s)
            continue;
        QString name = SensorDisplayName(s->SensorID, s->READ.sAlias);
        if (e.iGroup == kGroupPB)
            name = MDL.GetFullNameOfPBi8144(e.iGroupIdx) + QStringLiteral(": ") + name;
        const QString unit = e.iGroup == kGroupAI ? s->READ.sAliasUnit : UnitIDToSymbol(e.iUnitID);
        const QString axis = unit.isEmpty() ? name : name + QStringLiteral(" [") + unit + QLatin1Char(']');
        if (GRP->AddSensor(s, axis, QString(), e.iDotID, e.iLineID, e.iOptions, e.iColor, e.iUnitID, e.iModeID)) {
            auto *item = new QListWidgetItem(axis, ListBoxGrp);
            item->setFlags(item->flags() | Qt::ItemIsUserCheckable);
            item->setCheckState((e.iOptions & 2) ? Qt::Checked : Qt::Unchecked);
        }
    }
    // The value ranges follow the curves just added.
    MDL.FindMinAndMaxValues(MainDTA.Path());
    for (::MDL::TKVAxisY *a : GRP->AxisYList) {
        a->CalcMAX();
        a->CalcMIN();
    }
    if (!GraphList.empty())
        GRP->SetSenAsActive(0, true);
    GRP->CheckAndUnlock();
    GRP->ZoomAll();
    IsGraphView = true;
    fGraphZoomed = Pages->currentWidget() == TabGraph;
}

void TMainForm::SetupTable() {
    TKVPad_MDLV2 pad;
    auto col = [&](int32_t what) {
        TKVPadItemMDL c;
        c.What = what;
        pad.Add(c);
    };
    col(kColRowMDL);
    col(kColDateMDL);
    col(kColTimeMDL);
    // Value columns in record order: digital inputs, analog inputs, probes.
    for (int i = 0; i < MDL.NumDI() && i < kMaxDI_MDL; ++i)
        if (MDL.DI[i].IsRec)
            pad.Add(MakeValuePadItemMDL(MDL, kGroupDI, i, 0));
    for (int i = 0; i < MDL.NumAI() && i < kMaxAI_MDL; ++i)
        if (MDL.AI[i].IsRec)
            pad.Add(MakeValuePadItemMDL(MDL, kGroupAI, i, 0));
    for (int s = 0; s < MDL.NumPB() && s < kMaxPB_MDL; ++s) {
        if (!MDL.PB[s].IsRec)
            continue;
        for (int j = 0; j < MDL.PB[s].NumOfSen && j < int(MDL.PB[s].SEN.size()); ++j)
            if (MDL.PB[s].SEN[j].IsRec)
                pad.Add(MakeValuePadItemMDL(MDL, kGroupPB, s, j));
    }
    GridDTA->AssignPad(pad);
    GridDTA->Init();
    ShowTab(Pages, TabTable, true);
}

void TMainForm::SetupReport() {
    const bool hasLog = MainLOG.IsInitDone();
    if (hasLog) {
        GridLOG->Init();
        GridLOG->DrawValuesFromFile();
    }
    ShowTab(Pages, TabReport, hasLog);
}

} // namespace Viewer::MDL
