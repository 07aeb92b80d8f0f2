#pragma once
// Main window of the logger data viewer: record information with the input
// tables and the logger's text log, the graph, the measurement table and
// the event report of one stored recording.

#include "base/KVEnv.h"
#include "base/KVLazyForm.h"
#include "device/KVFiles.h"
#include "mdl/KVTarget_MDLV2.h"
#include "programs/viewer_mdl/FileSet.h"
#include "programs/viewer_mdl/GraphList.h"

#include <QHash>
#include <QMainWindow>
#include <functional>
#include <memory>

class QAction;
class QCheckBox;
class QLabel;
class QListWidget;
class QMenu;
class QPlainTextEdit;
class QTabWidget;
class QTableWidget;
class QToolBar;
class TKVHotKeyManager;
class TKVDialogForm;
class TKVPrint;
class TFilterDlgForm;
class TPrintDlgForm;
class TKVGraphMDL;
class TKVGridDTA_MDLV2;
class TKVGridLOG_MDLV2;
namespace MDL {
class TSelectGraphDlgForm;
}

namespace Viewer::MDL {

class TConversions;
class TOptionsTabDlgForm;
class TOptionsFilterDlgForm;
class TOptionsGrpDlgForm;

inline const QString kViewerMDLKey = QStringLiteral("SOFTWARE\\KELVARA\\LIMNORO_NG\\VIEWER\\MDL");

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
    // Asks a warning question with Yes, No and Cancel and gives the button
    // (mbYes ...); tests replace it.
    std::function<int(const QString &)> OnConfirm;
    // The select-graph and graph options dialogs; tests replace them. Each
    // gets the element to fill or change and returns true on OK.
    std::function<bool(TKVGraphElemMDL &)> OnSelectGraph;
    std::function<bool(TKVGraphElemMDL &)> OnEditGraph;

    // Runs a dialog modally and gives its result; tests replace it.
    std::function<int(TKVDialogForm *)> OnExecDialog;
    // Before each print job (graph, report) with its title; tests send the
    // job to a file here.
    std::function<void(const QString &aTitle)> OnPrintJob;

    // The dialogs, made with the window and reused.
    // Made when first used.
    TKVLazyForm<TOptionsFilterDlgForm> OptionsFilterDlg;
    TKVLazyForm<TOptionsGrpDlgForm> OptionsGrpDlg;
    TKVLazyForm<TOptionsTabDlgForm> OptionsTabDlg;
    TKVLazyForm<TFilterDlgForm> FilterDlg;
    TKVLazyForm<TPrintDlgForm> PrintDlg;
    TKVLazyForm<::MDL::TSelectGraphDlgForm> SelectGraphDlg;
    std::unique_ptr<TConversions> Cnv;
    std::unique_ptr<TKVPrint> Print;
    // The table options dialog as a dialog (its record's column list and
    // the converters' do not meet in one unit).
    TKVDialogForm *OptionsTabDialog() const;

    void DoConvert(const QString &aNameDEV, bool aFiltered, uint32_t aTo, uint32_t aFrom);
    void FilterMDL();
    void PrintData();
    void OptionsTab();
    void OpenInEditor(const QString &aPath);
    void SetUpReportPage();
    // A header click on a probe sensor's column: its next display mode.
    void TableHeaderClick(int aCol);
    QString RecordingLine() const;

    // Graph element list.
    void SetUpGraphPage();
    void SetUpTablePage();
    void InitGraph(std::vector<TKVGraphElemMDL> aInitList);
    void AddGraphElement(const TKVGraphElemMDL &aElem, bool aAddToList);
    void RemoveGraphElement(int aIndex);
    void ClearGraphElements();
    bool WriteGraphList();
    void GraphNew();
    void GraphEdit();
    void GraphDelete();
    void GraphScan();
    void GraphListUp();
    void GraphListDown();
    void ListBoxGrpClick();
    void EnableGraphActions();
    QString GraphListError; // why the graph-list file was not taken
    bool IsGrpListChanged = false;
    bool IsGraphBlackBG = false;

    TKVEnv ENV;
    TCommandLine CmdLine;
    bool IsAdmin = false;
    QString Parameters;
    QString sPrjPath, sPrjName, sPrjInfo, sNameDEV;
    QString sRootData;
    QString sLogfilePath;
    QString fCaptionMDL, fCaptionREC;
    // What the working copy left out of the project's files (a file cut
    // short); every conversion repeats it.
    QString fDamage;
    bool IsOK = false;
    bool IsGraphView = false;
    uint32_t SizeMDL = 0;

    TRecordingPaths Files;
    TWorkingCopy Work;
    TKVFileDEV_MDLV2 MainDEV;
    TKVTarget_MDLV2 MDL;
    TKVFileDTA MainDTA;
    TKVFileLOG MainLOG;
    std::vector<TKVGraphElemMDL> GraphList; // the main list, in display order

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
    // Every action by its name ("GraphZoomAll", "Convert", ...).
    QHash<QString, QAction *> Act;
    QAction *A(const char *aName) const { return Act.value(QString::fromLatin1(aName)); }
    QToolBar *MainToolBar = nullptr, *GraphToolBar = nullptr, *GraphListBar = nullptr;
    QLabel *PanelGrpInfo = nullptr;
    QMenu *GraphPopup = nullptr;
    QMenu *TablePopup = nullptr; // the table's pop-up menu
    QAction *ActTableSettings = nullptr;
    QCheckBox *CheckBoxFilter = nullptr;
    bool bShowInfo = false;
    TKVHotKeyManager *HotKeys = nullptr;
    // The select-graph dialog keeps its element between uses.
    TKVGraphElemMDL SelectGraphData{0, 0, 0, 0, 0, 0, 0, 0, 0};

    void ClearHotKeys();
    // The full set, or the reduced one while a dialog of the list runs.
    void RegisterHotKeys(bool aFull);
    // A registered key pressed; acts only on the graph and the table page.
    void HotKeyPressed(quint32 aHotKey);
    void SetGraphActionsEnabled(bool aOn);
    void ShowInfo();
    void InitToolBars();
    QAction *ActView[4] = {}; // recording, graph, table, report

private:
    void Message(const QString &aText, int aType);
    void Translate();
    void FillInputTables();
    int Confirm(const QString &aText);
    void BuildActions();
    void GraphInvertColorChecked();
    bool RunSelectGraph(TKVGraphElemMDL &aElem);
    bool RunEditGraph(TKVGraphElemMDL &aElem);
    void RenewListTexts();
    void CalcScrollRanges();
    void MoveGraphElement(int aFrom, int aTo);
    int Exec(TKVDialogForm *aDialog);
    QString TimeText(uint32_t aTime) const;
    bool fGraphZoomed = false;
    struct TMenuText {
        QMenu *Menu;
        QString De, En;
    };
    std::vector<TMenuText> fMenuTexts;
    std::vector<QAction *> fPopupListTexts;
};

} // namespace Viewer::MDL
