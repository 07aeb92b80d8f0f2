#pragma once
// Main window of the probe data viewer: one stored probe recording without a
// device, shown as the device picture with the recording's data, a graph, a
// measurement table and the event log; it filters the data into interval
// values, prints and converts.

#include "base/KVEnv.h"
#include "base/KVLazyForm.h"
#include "base/KVPrinter.h"
#include "base/KVXMLParser.h"
#include "device/KVFiles.h"
#include "device/KVOptionsXml.h"
#include "device/KVSectionTOC.h"
#include "device/KVTarget.h"
#include "programs/viewer_kdl/FileSet.h"

#include <QMainWindow>
#include <QStringList>
#include <functional>
#include <memory>

class QAction;
class QCheckBox;
class QLabel;
class QListWidget;
class QListWidgetItem;
class QMenu;
class QTabWidget;
class QToolBar;
class QWidget;
class TGraphEditDlgForm;
class TKVGraphKVL;
class TKVGridDTA;
class TKVGridLOG;
class TFilterDlgForm;
class TPrintDlgForm;
class TOptionsCnvTxtKdlDlgForm;
class TOptionsCnvAqiKdlDlgForm;
class TOptionsCnvHpcKdlDlgForm;
class TOptionsCnvUsrKdlDlgForm;
class TOptionsCnvXlsKdlDlgForm;
class TKVCnvToTxtKDLDlgForm;
class TKVCnvToAqiKdlDlgForm;
class TKVCnvToXlsKdlDlgForm;
class TKVCnvToUsrKdlDlgForm;
class TKVCnvToHpcKdlDlgForm;

namespace Viewer::KDL {

class TOptionsTabDlgForm;
class TOptionsFilterDlgForm;
class TCnvSelectDlgForm;

// Colour ($BBGGRR) of a new curve of the viewer by sensor id and mode.
int32_t DefaultGraphColor(int32_t aSensorID, int32_t aModeID);

class TMainForm : public QMainWindow {
public:
    explicit TMainForm(QWidget *parent = nullptr);
    ~TMainForm() override;

    // Reads the settings and the command line and loads the recording
    // (what the window does when it is first shown).
    void FormShow(const QStringList &aArgs);

    // State
    bool IsAdmin = false;
    QString Parameters;
    TOptionsXml OptXml;
    QString sPrjPath, sPrjName, sPrjInfo, sNameDEV;
    QString sPathKDL, sNameKDL, sPathFDL, sNameFDL, sPathGRP, sNameGRP, sPathGRPMng, sNameGRPMng, sPathOPT, sNameOPT,
        sPathOPTMng, sNameOPTMng;
    uint32_t SizeKDL = 0;
    QString fCaptionREC, fCaptionPRB;
    int PrsSensor = -1;
    bool PrsExist = false;
    bool IsOK = false;
    bool IsFDLExists = false;
    bool IsFDLView = false;
    bool IsGraphBlackBG = false;
    bool IsGrpListChanged = false;

    TRecordingPaths Project; // the stored files
    TWorkingCopy Work;       // their cleaned copies, which the pages show

    TKVEnv ENV;
    TKVTarget KDL;
    TKVFileDEV MainDEV;
    TKVFileDTA MainDTA;
    TKVFileLOG MainLOG;
    TKVXMLParser XML;
    TKVTOCSectionList TOCSectionList;
    TKVPrint KVPrint;

    QTabWidget *Pages;
    QWidget *TabProbe, *TabGraph, *TabTable, *TabLog;
    QWidget *PanelProbe;
    TKVGraphKVL *GRP;
    QListWidget *ListBoxGrp;
    TKVGridDTA *GridDTA;
    TKVGridLOG *GridLOG;
    QLabel *LabelProjectPath, *LabelProgramInfo, *LabelRecName, *LabelTSName, *LabelMPName, *LabelSenMask,
        *LabelNumOfRec, *LabelFirst, *LabelLast, *LabelGOK, *LabelROK, *LabelIsTOCDefined, *LabelMPDensity, *LabelAngle;
    QCheckBox *CheckBoxTOCSection, *CheckBoxFilter;

    QAction *EndProgram, *Refresh, *FilterKDL, *ShowFilterKDL, *Convert, *PrintData, *OptionsTab, *TableSelectPuS,
        *TableSelectROK, *TableSelectGOK, *TableSelectNN, *OptionsCnvTxt, *OptionsCnvAqi, *OptionsCnvHpc,
        *OptionsCnvXls, *OptionsCnvUsr, *OptionsTOCSection, *ViewProbe, *ViewGraph, *ViewTable, *ViewLog, *ShowAboutDlg,
        *GraphInvertColor, *GraphAllInOne, *GraphZoomAll, *GraphZoomUndo, *GraphZoomAllX, *GraphZoomInX, *GraphZoomOutX,
        *GraphScrollHomeX, *GraphScrollEndX, *GraphZoomAllY, *GraphZoomInY, *GraphZoomOutY, *GraphScrollHomeY,
        *GraphScollEndY, *GraphLogX, *GraphListUp, *GraphListDown, *GraphEdit;

    // Made when first used (most runs open few of them).
    TKVLazyForm<TOptionsTabDlgForm> OptionsTabDlg;
    TKVLazyForm<TOptionsFilterDlgForm> OptionsFilterDlg;
    TKVLazyForm<TFilterDlgForm> FilterDlg;
    TKVLazyForm<TCnvSelectDlgForm> CnvSelectDlg;
    TKVLazyForm<TGraphEditDlgForm> OptionsGrpDlg;
    QToolBar *MainToolBar, *GraphToolBar, *GraphListBar;
    QMenu *MenuGraphic; // the graph page's popup menu, given once the graph is set up
    TKVLazyForm<TOptionsCnvTxtKdlDlgForm> OptionsCnvTxtDlg;
    TKVLazyForm<TOptionsCnvAqiKdlDlgForm> OptionsCnvAqiDlg;
    TKVLazyForm<TOptionsCnvHpcKdlDlgForm> OptionsCnvHpcDlg;
    TKVLazyForm<TOptionsCnvUsrKdlDlgForm> OptionsCnvUsrDlg;
    TKVLazyForm<TOptionsCnvXlsKdlDlgForm> OptionsCnvXlsDlg;
    TKVLazyForm<TPrintDlgForm> PrintDlg;
    TKVLazyForm<TKVCnvToHpcKdlDlgForm> CnvToHpcDlg;
    TKVLazyForm<TKVCnvToAqiKdlDlgForm> CnvToAqiDlg;
    TKVLazyForm<TKVCnvToTxtKDLDlgForm> CnvToTxtDlg;
    TKVLazyForm<TKVCnvToXlsKdlDlgForm> CnvToXlsDlg;
    TKVLazyForm<TKVCnvToUsrKdlDlgForm> CnvToUsrDlg;

    void SetDefaults();
    void GetCommandLineParams(const QStringList &aArgs);
    void LoadFiles();
    void UpdateFromFile();
    void UpdateFilterState();
    void UpdateLogPage();
    void UpdateRecordPage();
    void ShowRecordTimes();
    void ShowProbePicture();
    void UpdateGraphPage();
    void UpdateTablePage(bool aRebuild);
    void SaveGraphListToXml();
    void SaveOptionsToXml();

    void DoFilter();
    void DoShowFilter();
    void DoOptionsTOCSection();
    void DoConvert(bool aUseFDL, bool aIsAbstichOK, uint32_t aFirst, uint32_t aLast);
    int DoConvertDialog(int aFormat, bool aUseFDL, uint32_t aFrom, uint32_t aTo, bool aView, const QString &aLfw,
                        QString &aDstPath);
    void OpenInEditor(const QString &aPath);
    void DoPrint();
    void DoOptionsTab();
    void SelectLevelReference(uint8_t aMode);
    void DoGraphEdit();
    // A click on a value column's heading: its next mode.
    void NextColumnMode(int aColumn);
    void InitMainToolBar();
    void InitGraphToolBars();
    // A click on a curve of the list: its shown bit follows the check mark
    // and it becomes the graph's active curve.
    void ListBoxGrpClick(QListWidgetItem *aItem);
    // The next (aStep 1) or previous (-1) curve of the list the active one,
    // its shown bit unchanged; nothing past the ends or off the graph page.
    void SelectNeighbourCurve(int aStep);

    // The PDF file a print job goes to instead of a printer (tests, renders).
    QString PrintToFile;

private:
    void BuildActions();
    void BuildPages();
    void AddGraphElement(const TKVGraphElemKVL &aElem);
    void FillGraphList();
    void AddMissingGraphElements();
    void ShowGraph();
    void Show(QWidget *aPage, bool aVisible);
    QString RecordingLine() const;
    void TranslateMenus();
    QStringList fArgs;
};

} // namespace Viewer::KDL
