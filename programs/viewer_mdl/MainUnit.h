#pragma once
// Main window of the logger data viewer: record information with the input
// tables and the logger's text log, the graph, the measurement table and
// the event report of one stored recording.

#include "device/KVFiles.h"
#include "mdl/KVTarget_MDLV2.h"
#include "programs/viewer_mdl/FileSet.h"

#include <QMainWindow>
#include <functional>

class QAction;
class QLabel;
class QListWidget;
class QMenu;
class QPlainTextEdit;
class QTabWidget;
class QTableWidget;
class TKVGraphMDL;
class TKVGridDTA_MDLV2;
class TKVGridLOG_MDLV2;

namespace Viewer::MDL {

inline constexpr int kMaxGraphElements = 16;

// Colour (as 0x00BBGGRR) of the n-th element the scan creates; 0 past 15.
int32_t DefaultGraphColor(int n);

// One element of the graph list.
struct TGraphElement {
    int32_t iGroup = 0;    // 1 analog input, 2 digital input, 4 probe sensor
    int32_t iGroupIdx = 0; // input or slot
    int32_t iGroupSubIdx = -1; // sensor within the probe; -1 for inputs
    int32_t iUnitID = 0;
    int32_t iModeID = 0;
    int32_t iColor = 0;
    int32_t iLineID = 1;
    int32_t iDotID = 1;
    int32_t iOptions = 3;
};

// The elements of a scan over every recorded channel: the sensors of the
// probe slots in order, then the analog, then the digital inputs; at most
// kMaxGraphElements, the colours counting every recorded channel.
std::vector<TGraphElement> ScanGraphElements(TKVTarget_MDLV2 &aTarget);

class TMainForm : public QMainWindow {
public:
    explicit TMainForm(QWidget *parent = nullptr);
    ~TMainForm() override;

    // Reads the command line (without the program name) and loads the
    // recording when DEV= was given.
    void FormShow(const QStringList &aArgs);
    void LoadFiles();
    void UpdateFromFile();

    // Shows a message; tests replace it (default: the suite's message box).
    std::function<void(const QString &, int)> OnMessage;

    TCommandLine CmdLine;
    bool IsAdmin = false;
    QString Parameters;
    QString sPrjPath, sPrjName, sPrjInfo, sNameDEV;
    QString sRootData;
    QString sLogfilePath;
    QString fCaptionMDL, fCaptionREC;
    bool IsOK = false;
    bool IsGraphView = false;
    uint32_t SizeMDL = 0;

    TRecordingPaths Files;
    TWorkingCopy Work;
    TKVFileDEV_MDLV2 MainDEV;
    TKVTarget_MDLV2 MDL;
    TKVFileDTA MainDTA;
    TKVFileLOG MainLOG;
    std::vector<TGraphElement> GraphList;

    QTabWidget *Pages = nullptr;
    QWidget *TabProbe = nullptr, *TabGraph = nullptr, *TabTable = nullptr, *TabReport = nullptr;
    QTabWidget *PagesRec = nullptr;
    QWidget *TabMdlAI = nullptr, *TabMdlDI = nullptr, *TabMDLLog = nullptr;
    QTableWidget *GridAI = nullptr, *GridDI = nullptr;
    QPlainTextEdit *MemoLogFile = nullptr;
    QLabel *LabelTSName = nullptr, *LabelMPName = nullptr, *LabelRecName = nullptr;
    QLabel *LabelMDLSerID = nullptr, *LabelMDLNameID2 = nullptr;
    QLabel *LabelNumOfRec = nullptr, *LabelTimeFirst = nullptr, *LabelTimeLast = nullptr;
    QLabel *Captions[6] = {};
    QLabel *LabelProgramInfo = nullptr, *LabelProjectPath = nullptr;
    QListWidget *ListBoxGrp = nullptr;
    TKVGraphMDL *GRP = nullptr;
    TKVGridDTA_MDLV2 *GridDTA = nullptr;
    TKVGridLOG_MDLV2 *GridLOG = nullptr;
    QAction *ActRefresh = nullptr, *ActEndProgram = nullptr;
    QMenu *ViewMenu = nullptr;
    QAction *ActView[4] = {}; // recording, graph, table, report

private:
    void Message(const QString &aText, int aType);
    void Translate();
    void FillInputTables();
    void SetupGraph();
    void SetupTable();
    void SetupReport();
    QString TimeText(uint32_t aTime) const;
    bool fGraphZoomed = false;
};

} // namespace Viewer::MDL
