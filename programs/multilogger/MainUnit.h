#pragma once
// Main window of the multi-data-logger program: one logger over TCP/IP.
// Connect (F2) opens the socket; once it is up the queue runs the query,
// then values (job 2) and status (job 58) alternate for the whole
// connection. The device work is the logger session's (Session): the
// window shows its pages and dialogs and answers the session's events.

#include "base/KVMessageBox.h"
#include "device/KVDetect.h"
#include "device/KVPkt.h"
#include "device/KVTCPIP.h"
#include "mdl/KVActionMDB.h"
#include "mdl/KVExecMDB.h"
#include "mdl/KVLoggerLink.h"
#include "mdl/KVLoggerSession.h"
#include "mdl/KVTarget_MDLV2.h"
#include "platform/KVClientSocket.h"
#include "programs/multilogger/CommandLine.h"
#include "programs/multilogger/HelpPanels.h"
#include "programs/multilogger/MainActions.h"
#include "programs/multilogger/OptionsEnv.h"
#include "programs/multilogger/OptionsInputDlg.h"
#include "programs/multilogger/OptionsSenDlg.h"
#include "programs/multilogger/SensorDlgFields.h"
#include "programs/multilogger/SensorPages.h"
#include "programs/multilogger/TableOptions.h"
#include "views/KVSensorPanel_MDLV2.h"

#include <QMainWindow>
#include <QStringList>
#include <QTimer>

#include <array>
#include <functional>
#include <vector>

class QAction;
class QCheckBox;
class QHBoxLayout;
class QLabel;
class QPlainTextEdit;
class QTabWidget;
class TKVGridDTA_MDLV2;
class TKVGridLOG_MDLV2;

class QTableWidget;

namespace MDL {
class TGraphEditDlgForm;
class TSelectGraphDlgForm;
} // namespace MDL
namespace MultiV2 {
class TGraphPage;
class TReadProgressDlgForm;
class TOverviewHeader;
class TOverviewPage;
class TAdminForm;
class TLoggerPage;
class TLoggerLogPage;
class TLogPage;
class TProbePage;
} // namespace MultiV2
class TKVEnv;
class TKVDbsModul;
class TKVHotKeyManager;
class TKVLog;
class TKVTrace;

namespace MultiV2 {

class TMainForm : public QMainWindow {
public:
    explicit TMainForm(const QStringList &aArgs, QWidget *parent = nullptr);
    ~TMainForm() override;

    // Message boxes go here when set (the tests answer them).
    std::function<int(const QString &, TMsgDlgType, TMsgDlgButtons)> OnMessage;
    // Shows the read-options dialog: true on OK with the period to read.
    std::function<bool(uint32_t &, uint32_t &)> OnReadOptions;

    TKVEnv *Env;
    TKVDbsModul *Dbs;
    TKVTrace *Trace;
    TKVLog *Log;
    // The device work: socket, link, queue, image, actions, timers.
    TKVLoggerSession Session{Trace};
    TOptionsEnv OptEnv;
    TKVLoggerFiles &Files = Session.Files;
    TTableOptions TableOptions;

    TCommandLine CmdLine;
    QString sTargetIP;
    int iTargetPort = 0;
    int iTargetID = 0;
    int iTargetType = 0;
    QString sPrjPath, sPrjName, sPrjInfo;
    bool bDbsAvailable = false;
    QString sTargetDesc, sTargetInfo;
    bool bIsAdmin = false;
    bool IsLocal = true;
    bool IsConnected = false;
    bool IsFirstCall = false;
    bool &IsNewCmdPending = Session.CmdPending;
    bool KeepDisabled = false;
    bool IsGrpListChanged = false;
    bool IsFirstConvert = false;
    // A failed read stops automatic reading until the next connect.
    bool IsAutoReadError = false;
    int32_t RecStatusOld = 255;
    int &PBIndexMemory = Session.PBIndex;             // probe-bus slot a probe job works on
    int &SNIndexMemory = Session.SNIndex;             // and its sensor
    QString &sRootPathMDLLOG = Session.MdlLogDest;    // local copy of the logger's "system.log"
    QString &sRootPathRECXML = Session.RecordXmlDest; // local copy of its "record.xml"

    // The session's parts by the names the window's handlers use.
    TKVClientSocket &ClientSocket = Session.ClientSocket;
    TKVLoggerLink &Link = Session.Link;
    TKVTcpIp &TcpIP = Link.TcpIP;
    TKVDetect &DetectPkt = Link.DetectPkt;
    TKVPktOUT &SPkt = Link.SPkt;
    TKVPktIN &RPkt = Link.RPkt;
    TKVExecMDB &ExecMD = Session.ExecMD;
    TKVTarget_MDLV2 &MDL = Session.MDL;
    TKVQueryMDB &QueryMD = Session.QueryMD;
    TKVValueMDB &ValueMD = Session.ValueMD;
    TKVStatusMDB &StatusMD = Session.StatusMD;
    TKVDelayMDB &DelayMD = Session.DelayMD;
    TKVCmdMDB &CmdMD = Session.CmdMD;
    TKVReadMDB &ReadMD = Session.ReadMD;
    TKVFileReadMDB &FileReadMD = Session.FileReadMD, &FileReadMdlLogMD = Session.FileReadMdlLogMD,
                   &FileReadRecordXmlMD = Session.FileReadRecordXmlMD;
    QTimer &TimExec = Session.TimExec;
    QTimer &TimAction = Session.TimAction;

    // Results seen since the program started.
    int QueryCount = 0; // queries that found the logger
    int ValueCount = 0;
    int StatusCount = 0;
    int ReadCount = 0; // read results, OK, error or cancel

    // The progress of a read, shown once it has run for ReadDlgDelayMs.
    TReadProgressDlgForm *ReadDlg = nullptr;
    int ReadDlgDelayMs = 800;
    // Cancel of the read dialog: the read stops, what arrived is merged.
    void ReadCancel();

    TMainActions Acts;
    QTimer StatusTimer; // the PC's clock in the status bar
    QTimer TimHotkeys;  // registers the keys of the page shown
    TKVHotKeyManager *HotKeys = nullptr;
    QLabel *LblClock = nullptr;
    QLabel *LblProject = nullptr; // project or data folder
    QLabel *LblUser = nullptr;
    QAction *ActConnect = nullptr;
    QAction *ActRecRead = nullptr, *ActLogFileRefresh = nullptr, *ActLogFileErase = nullptr;
    QTabWidget *Pages = nullptr;
    TTablePage *TabTable = nullptr;   // the table page: admin panel, grid
    QWidget *PanelTabAdmin = nullptr; // with the raw-value switch (ADMIN=TRUE)
    QCheckBox *CheckBoxAdmin = nullptr;
    QLabel *LblTableEmpty = nullptr; // in place of the grid before the recording began
    TKVGridDTA_MDLV2 *GridDTA = nullptr;
    TKVGridLOG_MDLV2 *GridLOG = nullptr;
    QLabel *LblNoEntries = nullptr;
    TLogPage *LogPage = nullptr;
    TLoggerLogPage *MdlLogPage = nullptr;
    QPlainTextEdit *MemoMdlLog = nullptr;
    QLabel *LblLogOutdated = nullptr; // until the logger log was refreshed
    TAdminForm *Admin = nullptr;      // with ADMIN=TRUE
    TLoggerPage *LoggerPage = nullptr;
    TProbePage *ProbePage = nullptr;
    QTableWidget *GridAI = nullptr, *GridDI = nullptr;
    // Overview: the picture columns of probe-bus channels 0..3 and their names.
    std::array<QWidget *, 4> OverviewColumns{};
    std::array<QLabel *, 4> OverviewNames{};
    QLabel *LblState = nullptr;  // connection state
    QLabel *LblTarget = nullptr; // address, port and expected id
    QLabel *LblIdent = nullptr;  // the logger found
    TOverviewPage *Overview = nullptr;
    TOverviewHeader *HeaderHPC = nullptr; // of the overview page
    QPlainTextEdit *StatusMemo = nullptr;

    void ConnectExecute();
    void ConnectON();
    void ConnectOFF(bool aError);
    // Before the user disconnects: asks to save changed graph settings or
    // sensor pages; true when the connection stays (Yes saves, Cancel).
    bool KeepUnsavedChanges();
    // Registers the keys of the page shown (called by the hot-key timer).
    void UpdateHotKeys();

    // Reading (the read-options dialog's result, device seconds).
    void RecReadExecute(uint32_t aFrom, uint32_t aTo);
    void LogFileRefreshExecute();
    void RecReadAsk();
    void OptionsEnvExecute();
    void OptionsTargetExecute();
    void ShowInfosExecute();
    void GraphSaveExecute();
    // Action states of the connection (the shared rules of MainActions).
    void DisableAllActions();
    void EnableUnConnectedActions();
    void EnableConnectedActions();
    void LogFileEraseExecute();
    // Packet size of reads: the logger's maximum or the option's, the smaller.
    uint16_t XLPktSize() const;

    // ---- Device commands: recording, control jobs, log text ----
    TKVRecordMDB &RecordMD = Session.RecordMD;
    TKVControlMDB &ControlMD = Session.ControlMD;
    // The dialogs of the commands; the tests answer them. Empty: shown.
    // Recording: true on OK of both dialogs, with the two clearing choices.
    std::function<bool(TKVTarget_MDLV2 &, bool &aClearTOCx, bool &aClearPBx)> OnRecordDialog;
    std::function<int()> OnWarnSystime;
    std::function<bool(uint32_t &aStart)> OnStartDialog; // 0 = at once
    std::function<bool(TKVTarget_MDLV2 &)> OnControlDialog;
    std::function<bool(QString &)> OnTextDialog;
    QString &sUserText = Session.UserText; // of the log entry being written
    void InitDeviceCommands();
    void RecWriteExecute();
    void RecPauseExecute();
    void RecStartExecute();
    void RecEraseExecute();
    void RecControlNewExecute();
    void RecControlEraseExecute();
    void WriteTxtExecute();
    // Result of a device command run by CmdMD; false for other jobs.
    bool DeviceCmdOK();
    bool DeviceCmdErrorReport();
    // The status text cleared and the failure told: true.
    bool ReportCmdError(const QString &aBox);
    void CmdStatusText(const QString &aText);
    // Greys the recording status on every page that shows it, while a
    // command changes the logger.
    void MarkStatusOutdated();
    // The attention panel above the pages (aDone: the command succeeded).
    QLabel *PanelAttention = nullptr;
    void ShowAttention(const QString &aText, bool aDone = false);
    void HideAttention();

    // ---- Measuring point and datum of a probe ----
    // The dialogs of the two commands; the tests answer them. Empty: shown.
    // Measuring point: true on OK, with the probe's WRITE set filled.
    std::function<bool(TPbMDL &)> OnLocationDialog;
    // Datum: true on OK; aErase, or the datum in m.
    std::function<bool(const QString &aProbe, const QString &aChannel, bool &aErase, double &aMetres)> OnTOCDialog;
    void SetLocationExecute();
    void SetModeTOCExecute();
    // Result of a measuring-point or datum job run by CmdMD; false for others.
    bool LocationCmdOK();
    bool LocationCmdErrorReport();

protected:
public:
    // ---- Input and display options: analog and digital inputs, probe display ----
    TKVSenOptionReadAIMDB &SenOptionAIReadMD = Session.SenOptionAIReadMD;
    TKVSenOptionWriteAIMDB &SenOptionAIWriteMD = Session.SenOptionAIWriteMD;
    TKVSenOptionReadDIMDB &SenOptionDIReadMD = Session.SenOptionDIReadMD;
    TKVSenOptionWriteDIMDB &SenOptionDIWriteMD = Session.SenOptionDIWriteMD;
    // The options dialogs; the tests answer them here. Empty: shown. The
    // input dialogs give true on OK.
    std::function<bool(TOptionsAIDlgForm &)> OnOptionsAIDialog;
    std::function<bool(TOptionsDIDlgForm &)> OnOptionsDIDialog;
    std::function<void(TOptionsSenSelectDlgForm &)> OnOptionsSenSelectDialog;
    void InitInputOptions();
    // Options of the input in the grid row selected (row 1 = channel 0).
    void OptionsAIExecute();
    void OptionsDIExecute();
    // Display settings of the probe shown on the probe page.
    void OptionsSenSelectPBExecute();
    // Writes the display settings in the WRITE set of a probe sensor.
    void SenDisplayWrite(int aSlot, int aSensor);
    bool InputOptionsCmdOK();
    bool InputOptionsCmdErrorReport();

private:
    void InputOptionsEnableByPage();

protected:
    void showEvent(QShowEvent *e) override;

private:
    void FormShow();
    // What a command job shows while it sends its request.
    void CmdStarted(int aJob);
    void Memo(const QString &aText);
    int Message(const QString &aText, TMsgDlgType aType, TMsgDlgButtons aButtons);
    QString AddressText() const;
    void ShowTarget();
    void ShowIdentity();
    void ShowOverview();
    void ShowState(bool aConnected);

    void QueryOK();
    void QueryError(TLoggerQuery aEnd);
    void ValueOK();
    void StatusOK();
    // A value or status job failed: retry or disconnect, as the user says.
    void CycleError();

    // A read ended, what arrived merged: the program free again.
    void ReadDone(TLoggerEnd aEnd, const TKVMergeResult &aResult);
    void BeginRead();
    void EndRead();
    void FileReadDone(TLoggerFile aFile, TLoggerEnd aEnd);
    void CmdOK();
    void CmdError();
    void UpdateTablePage();
    // The administrator's raw values in table and log.
    void SetAdminValues(bool aOn);
    void UpdateLogPage();
    void LoadMdlLogMemo();
    void Wait(bool aOn);
    void Bar(const QString &aAction);
    void SaveOptions();
    void ShowLoggerPages(bool aBuildGrids);
    void ProbeChanged(int aSlot);
    // Datum and display settings act on a probe with sensors.
    void EnableProbeSensorActions(int aSlot);
    void RebuildOverviewColumn(int n);
    void HotKeyPressed(quint32 aKey);
    void SaveGraphList();

    // ---- Core leftovers: help panels, countdown and logger clock, overview
    // analog inputs and channel headers, admin information, graph background
public:
    THelpPanels HelpPanels;
    QTimer TimCountdown;        // the countdown labels and the logger clock
    int32_t CountdownValue = 0; // seconds to the logger's next measurement
    uint32_t SystimeValue = 0;  // the logger's clock (device seconds)
    bool IsGraphBlackBG = false;
    QWidget *PanelAutoAI = nullptr; // analog-input column of the overview
    QLabel *LabelTabHPCSystime = nullptr, *LabelTabHPCCountdown = nullptr;
    // Header of overview channels 0..3 below the name (LabelAutoPB<n>Name).
    std::array<QLabel *, 4> LabelAutoPBROK{}, LabelAutoPBGOK{}, LabelAutoPBDens{}, LabelAutoPBTOCDef{};
    void ShowInfoPanels(bool aFlag);
    // "GraphBlackBG" under the program's key.
    void LoadFromRegistry();
    void SaveToRegistry();
    void TimCountdownTimer();
    void ShowProbeColumnHeader(int aChannel);
    void RebuildOverviewAI();
    void ShowAdminInfo();

private:
    void InitCoreLeftovers();
    void ReloadCountdown();
    void CoreQueryOK();
    void CoreValueOK();
    void CoreStatusOK();
    void CoreConnectOFF();

    int &fCmdJob = Session.CmdJob; // the job that started CmdMD
    QTimer fReadDlgShow;
    THotKeyPage fHotKeyPage = THotKeyPage::Other;
    QStringList fArgs;
    bool fShown = false;

    // ---- Graph page, graph commands and graph hot keys -------------------
public:
    TGraphPage *GraphPage = nullptr;
    // The new-element and edit dialogs; the tests answer them here.
    std::function<bool(TKVGraphElemMDL &)> OnSelectGraph, OnEditGraph;
    MDL::TSelectGraphDlgForm *SelectGraphDlg = nullptr;
    MDL::TGraphEditDlgForm *GraphEditDlg = nullptr;
    void GraphNewExecute();
    void GraphEditExecute();
    void GraphDeleteExecute();
    void GraphScanExecute();
    void GraphListUpExecute();
    void GraphListDownExecute();

private:
    void CreateGraphPart();
    void ShowGraphPart();
    void ClearGraphPart();
    void EnableGraphPart();
    // Graph actions follow the page: enabled on the graph page, off elsewhere.
    void GraphPageEntered(bool aOn);
    void GraphHotKeyPressed(quint32 aKey);
    bool RunSelectGraph(TKVGraphElemMDL &aElem);
    bool RunEditGraph(TKVGraphElemMDL &aElem);
    void GraphListChanged();

    // ---- Sensor pages (desktop) ----
public:
    TSensorPagesTab *TabMain = nullptr;
    TKVSensorPanelsMDL SensorPanels; // the desktop pages, the image and the panels' handlers
    TSensorPanelDrag *PanelDrag = nullptr;
    // Where the next new panel of each page goes.
    std::array<int32_t, 8> TabMainNewX{}, TabMainNewY{};
    // The sensor-page dialogs; the lead's dialogs or the tests answer them.
    // Empty: nothing happens. aKind 0: sensor choice for an element without
    // a sensor; 1 edit an analog input, 2 a digital input, 4 a probe sensor.
    std::function<bool(TSensorDlgFields &, int aKind)> OnSensorDialog;
    std::function<bool(TPageManagerFields &)> OnPageManagerDialog;
    // The real dialogs behind OnSensorDialog: the sensor choice or the edit dialog of the element's kind.
    bool RunSensorDialog(TSensorDlgFields &aFields, int aKind);
    void InitSensorPages();
    // After the query: panels built from the desktop; after values: the
    // active page refreshed; on disconnect: all removed.
    void BuildSensorPages();
    void RefreshSensorPages();
    void ClearSensorPages();
    void TabMainNewExecute();
    void TabMainDeleteSenExecute();
    void TabMainSelectSenExecute();
    void TabMainSnapToGridExecute();
    void TabMainSaveExecute();
    void TabMainManageExecute();
    // The panel's own remove and settings actions.
    void TabMainRemovePanel(TKVSensorPanelMDL *aPanel);
    void TabMainPanelSettings(TKVSensorPanelMDL *aPanel);
    // A left-button release on a heading of the table grid.
    void GridDTAHeaderReleased(int aCol);
    void SensorPageHotKey(quint32 aKey);
    // Result of a desktop write run by CmdMD; false for other jobs.
    bool SensorPagesCmdOK();
    bool SensorPagesCmdErrorReport();

private:
    void SensorPanelPressed(TKVSensorPanelMDL *aPanel, QMouseEvent *aEvent);
    QPointer<TKVSensorPanelMDL> fCurrentPanel; // the panel last pressed or added
};

} // namespace MultiV2
