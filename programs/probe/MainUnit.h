#pragma once
// Main window of the probe program: one probe with up to eight sensors on
// one serial port, directly or on an RS485 data bus. The window owns the
// device image, the link, the job queue and the probe actions; jobs are
// dispatched every 250 ms, each starts one action, and its result handler
// releases the queue.

#include "base/KVEnv.h"
#include "base/KVMessageBox.h"
#include "base/KVTrace.h"
#include "base/KVXMLParser.h"
#include "device/KVActionPBB.h"
#include "device/KVComm.h"
#include "device/KVDetect.h"
#include "device/KVExecPBB.h"
#include "device/KVOptionsXml.h"
#include "device/KVPkt.h"
#include "device/KVPointFiles.h"
#include "device/KVSectionTOC.h"
#include "device/KVTarget.h"
#include "devicedb/KVDbsModule.h"
#include "programs/probe/CommandLine.h"
#include "programs/probe/OptionsEnv.h"
#include "programs/probe/Tools.h"

#include <QMainWindow>
#include <QTimer>
#include <functional>
#include <map>
#include <vector>

class QAction;
class QListWidget;
class TKVGraphKVL;
class TKVGridDTA;
class TKVGridLOG;
class QLabel;
class QTabWidget;
class QWidget;
class QToolBar;
class QScrollArea;
class TOptionsComDlgForm;
class TKVHotKeyManager;
class TKVGroundWater;
class TTxtInputDlgForm;
class TGraphEditDlgForm;
class TKVGridCTRL;
class TKVThresholdView;

namespace Probe {

class TOptionsValDlgForm;
class TOptionsTabDlgForm;
class TSetSensorThrDlgForm;
class TAlarmPortOptionsDlgForm;
class TEditMPDataDlgForm;
class TModeSenSelectDlgForm;
class TOptionsSenDlgForm;
class TOptionsSenAIDlgForm;
class TOptionsSenSelectDlgForm;
class TOptionsEnvDlgForm;
class TAdjustRtcDlgForm;
class TRecordDlgForm;
class TControlDlgForm;
class TStartDlgForm;

// Job codes the window inserts.
inline constexpr int kJobQuery = 1;
inline constexpr int kJobValue = 2;
inline constexpr int kJobDelay = 6;
inline constexpr int kJobRead = 7;
inline constexpr int kJobReadAuto = 8;
inline constexpr int kJobWakeUp = 42;
inline constexpr int kPollPauseMs = 500;

// An action of the window: name, German and English caption, icon, shortcut.
struct ActionDef {
    const char *name, *german, *english, *icon;
    const char *shortcut;
};

class TMainForm : public QMainWindow {
public:
    // aArgs: the command line after the program name.
    explicit TMainForm(const QStringList &aArgs, QWidget *parent = nullptr);
    ~TMainForm() override;

    // Components.
    TKVEnv *Env;
    TKVDbsModul *Dbs;
    TKVTrace *Trace;
    TKVLog *Log;
    TKVXMLParser *XML;
    TKVComm ComPB;
    TKVPktOUT SPkt;
    TKVPktIN RPkt;
    TKVDetect DetectPkt;
    TKVExecPBB Exec;
    TKVTarget KDL;
    TKVQueryPBB QueryPB;
    TKVValuePBB ValuePB;
    TKVDelayPBB DelayPB;
    TKVWakeUpPBB WakeUpPB;
    TKVReadPBB ReadPB; // the periodic automatic read
    QTimer TimNext, TimAction, StatusTimer, TimHotkeys;
    TKVHotKeyManager *HotKeyManager;

    TOptionsEnv OptEnv;
    TOptionsXml OptXml;
    TCommandLine CmdLine;
    TConnectMode Mode;
    TKVPointFiles Files;

    // State.
    bool IsPreselectedPort = false;
    bool IsActionPending = false;
    bool IsLocal = true;
    bool IsConnected = false;
    bool IsFirstContact = true;
    bool IsAutoReadError = false;
    bool IsPortOpen = false;
    bool IsGraphBlackBG = false;
    bool IsShowInfo = true;
    bool IsValidate = true;
    int iRegPortPrb = 0;
    int PrsSensor = -1;
    bool PrsExist = false;
    int RecStatusOld = 255;
    std::array<int32_t, 8> ModeIDSen{};
    bool IsReadDirect = false;
    uint32_t LastAutoRead = 0;
    uint32_t ReadFrom = 0, ReadTo = 0;
    QString sPrjPath, sPrjName, sPrjInfo;

    // Widgets and actions looked up by name.
    QTabWidget *Pages;
    QWidget *TabProbe;
    QWidget *PanelProbe;
    QWidget *TabRecord, *TabLocation;
    QWidget *TabGraph, *TabTable, *TabLog;
    TKVGraphKVL *Grp;
    QListWidget *ListBoxGrp;
    TKVGridDTA *GridDTA;
    TKVGridLOG *GridLOG;
    bool IsGraphView = false;
    QWidget *PanelIntro;
    TKVGroundWater *Water;
    QLabel *PanelWater;
    QLabel *LabelIntroType, *LabelIntroID, *LabelIntroAdr, *LabelWait;
    QLabel *LabelStatusDevice, *LabelStatusText, *LabelStatusProjectHeader, *LabelStatusProjectName,
        *LabelStatusUserID, *LabelStatusLocalTime;
    TOptionsComDlgForm *OptionsComDlg;
    TOptionsValDlgForm *OptionsValDlg;
    TOptionsTabDlgForm *OptionsTabDlg;
    QAction *Action(const QString &aName) const;

    // Message boxes go through here; tests replace it.
    std::function<int(const QString &, TMsgDlgType, TMsgDlgButtons)> OnMessage;
    int Message(const QString &aText, TMsgDlgType aType, TMsgDlgButtons aButtons);

    // Start-up (run once when the window is first shown).
    void FormShow();
    void SetDefaults();
    void LoadFromRegistry();
    void SaveToRegistry();
    bool OpenComPort();
    void ConnectON();
    void ConnectOFF();
    void ConnectExecute();
    void OptionsComExecute();
    void OptionsValExecute();
    void OptionsTabExecute();
    void OptionsTOCSectionExecute();
    void ShowAboutDlgExecute();
    void ShowStatusBarText(const QString &aText);

    // Reading recorded data.
    void RecReadExecute();
    void ExecRead();
    void ExecReadAuto();
    void ReadAutoDone(bool aFailed);
    // Merges the actual files; an input/output error is shown. True when
    // everything was merged.
    bool MergeAfterRead(TKVMergeResult &aResult);
    // The configured conversions over the whole main data file.
    void DoAutoConvert();
    // Runs one conversion through its dialog; tests replace it.
    std::function<int(TAutoConversion)> OnConvert;
    int RunConversion(TAutoConversion aKind);
    // Called with each read dialog before it is shown (tests drive it).
    std::function<void(QWidget *)> OnReadDialog;

    // Enabling of actions.
    void DisableAll();
    void EnableUnConnected();
    void EnableConnected();
    void EnableRecStatus(int aRecStatus, int aFlags);
    void EnableNoPort();
    void ApplyActionStates(const TActionStates &aStates);

    // Pages.
    void ClearProbePage();
    void BuildProbePage();
    void UpdateProbeValues();
    void UpdateStatusDisplay();
    void UpdateRecordPage();
    void UpdateLocationPage();
    void UpdateWellPicture();
    void TraceDeviceInfo();
    void TraceRecordInfo();
    // Graph page and the graph-list file.
    void UpdateGraphPage(bool aRefresh);
    void ClearGraph();
    void RemoveAllGraphElements();
    void AddGraphElement(const TKVGraphElemKVL &aElement);
    void FillGraphList();
    void AddMissingGraphElements();
    void ShowGraph();
    void SaveGraphListToXml();
    // Graph actions and hot keys.
    void EnableGraphActions();
    void DisableGraphActions();
    void RegisterGraphHotKeys();
    void ReleaseGraphHotKeys();
    void GraphHotKeyPressed(quint16 aIndex);
    void SelectGraphElement(int aRow);
    void MoveGraphElement(int aStep);
    // Table and log pages.
    void UpdateTablePage();
    void UpdateLogPage();

    // ---- Alarm and control pages, the Plexa page, curve editing, tool bars
    // from the environment, the datum sections of the log ----
    QWidget *TabAlarm = nullptr;
    QTabWidget *PagesAlarm = nullptr; // TabAlarmSN0..7 and TabAlarmOptions
    QWidget *TabAlarmOptions = nullptr;
    TKVThresholdView *ThresholdView = nullptr;
    QLabel *PanelAlarmStatus = nullptr;
    QTabWidget *PagesRec = nullptr; // TabRecAll, TabRecSen, TabRecCtrl
    QWidget *TabRecAll = nullptr, *TabRecSen = nullptr, *TabRecCtrl = nullptr;
    TKVGridCTRL *GridCTRL = nullptr;
    QListWidget *ListBoxSenMask = nullptr;
    QLabel *PanelGrpInfo = nullptr;
    QListWidget *AdminListBoxTOC = nullptr;
    TKVTOCSectionList TOCSectionList;
    TGraphEditDlgForm *GraphEditDlg = nullptr;
    // Shows the curve dialog; tests replace it.
    std::function<int(TGraphEditDlgForm &)> OnGraphEdit;
    void CreateStatePages();
    void UpdateControlPage();
    void UpdateAlarmPages();
    void BuildPlexaProbePage();
    void UpdatePlexaProbeValues();
    void WireAlarmButtons();
    // Reads the datum sections from the main log when the measurement
    // point computes datum values by sections.
    void ReadTOCSectionList();
    void GraphEditExecute();
    void ShowGraphInfoPanel(bool aShow);
    void ArrangeMainToolBar();
    void ArrangeGraphToolBars();
    // Run after a query and after each live value.
    void UpdatePagesAfterQuery();
    void UpdatePagesAfterValue();
    // ---- recording and device commands ----------------------------------
    // A new recording, erase, pause, resume, control jobs and their
    // deletion: each flushes and locks the queue, asks the user, then
    // unlocks and queues its jobs; its result handler releases the queue.
    TKVRecordPBB RecordPB;
    TKVControlPBB ControlPB;
    TKVCmdPBB CmdPB;
    TRecordDlgForm *RecordDlg = nullptr;
    TControlDlgForm *ControlDlg = nullptr;
    TStartDlgForm *StartDlg = nullptr;
    QLabel *PanelAttention = nullptr; // red while programming or erasing, green after success
    QWidget *ActivityPanel = nullptr;
    uint32_t ResumeStart = 0; // start time of the last resume
    // Set when an operation's jobs are queued while a value read still runs:
    // that read ends without queueing its pause and next read, since the
    // operation's own jobs bring polling back (two would poll twice over).
    bool DropPollFollowUps = false;
    // The system-time warning; tests replace it. Its result (6 to go on).
    std::function<int()> OnWarnSystime;
    // Called with each command dialog before it is shown (tests drive it).
    std::function<void(QWidget *)> OnCommandDialog;
    void RecWriteExecute();
    void RecEraseExecute();
    void RecPauseExecute();
    void RecStartExecute();
    void RecControlNewExecute();
    void RecControlEraseExecute();
    void MesTableManagerExecute();
    void RecordPBActionOK();
    void RecordPBActionError();
    void ControlPBActionOK();
    void ControlPBActionError();
    void CmdPBActionOK();
    void CmdPBActionError();
    void GreyStatusDisplay();
    // After a declined or cancelled operation: the queue unlocked and, unless
    // a value read still runs (it queues its own follow-ups), a wake-up and
    // a value read, so polling goes on.
    void ResumePollingAfterDecline();
    // A value read queued unless one (or a query, which queues its own) is
    // waiting: each extra one would start a second polling loop beside the
    // first.
    void QueuePollOnce();
    void ShowAttention(const QString &aText, bool aSuccess);
    // After an operation's jobs were queued.
    void ClaimRunningPoll() { DropPollFollowUps = ValuePB.Enabled; }
    void CreateRecordingCommands();

    // ---- Sensor settings, normalisation, alarms, measurement point, log text
    // and clock: the commands, their jobs and their results.
    TKVWriteSenOptPBB WriteSenOptPB;
    TKVReadSenOptPBB ReadSenOptPB;
    TKVWriteAlarmPBB WriteAlarmPB;
    TKVReadAlarmPBB ReadAlarmPB;
    TSetSensorThrDlgForm *SetSensorThrDlg = nullptr;
    TAlarmPortOptionsDlgForm *AlarmPortOptionsDlg = nullptr;
    TEditMPDataDlgForm *EditMPDataDlg = nullptr;
    TModeSenSelectDlgForm *ModeSenSelectDlg = nullptr;
    TOptionsSenDlgForm *OptionsSenDlg = nullptr;
    TOptionsSenAIDlgForm *OptionsSenAIDlg = nullptr;
    TOptionsSenSelectDlgForm *OptionsSenSelectDlg = nullptr;
    TOptionsEnvDlgForm *OptionsEnvDlg = nullptr;
    TTxtInputDlgForm *TxtInputDlg = nullptr;
    double TOCValue = 0; // the datum last entered, m
    // Shows one of the settings dialogs modally; true after OK. Tests
    // replace it to fill the dialog and answer.
    std::function<bool(QDialog &)> OnSettingsDialog;
    // Runs the clock dialog; its modal result. Tests replace it.
    std::function<int(TAdjustRtcDlgForm &)> OnRtcDialog;
    // Inputs of the datum; tests replace them (true after OK).
    std::function<bool()> OnWarnTOC;
    std::function<bool(double &aMetres)> OnEditTOC;
    std::function<bool(uint8_t, uint8_t, bool, const QString &, double &)> OnEditREL;
    void CreateSettingsDialogs();
    void WireSettingsLink();
    void OptionsSenExecute(int aChn);
    void OptionsSenGlobalExecute();
    void ModeSenGlobalExecute();
    void SetModeRELExecute(int aChn);
    void ChangeModeExecute(int aChn);
    void GridDTAMouseUp(int aCol);
    void SetAlarmForSNx(int aChn);
    void ActivateAlarmSNx(int aParam1);
    void EraseAlarmSNx(int aChn);
    void SetAlarmPortOptions();
    void SetLocationExecute();
    void SetModeTOCExecute();
    void WriteTxtExecute();
    void RecRTCExecute();
    void ExecRtc();
    void OptionsEnvExecute();
    void SettingsCmdOK();
    void SettingsCmdError();
    void ReadSenOptPBActionOK();
    bool ShowSettingsDialog(QDialog &aDialog);
    void StartCmd(int aTimeoutMs, const QString &aStatus);
    void RefreshSensorViews();
    // Sensor options written (job 14) and read back (job 15), after the
    // wake-ups given.
    void QueueSensorOptions(std::initializer_list<int> aWakeUps);

protected:
    void showEvent(QShowEvent *e) override;
    void closeEvent(QCloseEvent *e) override;

private:
    void CreateActions();
    QAction *MakeAction(const ActionDef &aDef);
    void CreateWidgets();
    void WireLink();
    void Attach(TKVAction &aAction, int aCredit);
    void QueryOK();
    void QueryError();
    void ValueOK();
    void ValueError();
    QString PortName() const;
    std::map<QString, QAction *> fActions;
    bool fShown = false;
    bool fGraphFitted = false;
    bool fGraphKeysOn = false;
    std::map<quint16, int> fHotKeyIndex; // registration index -> entry of GraphHotKeys()
    // Tool bars by object name, and the frames the graph bars sit in.
    std::map<QString, QToolBar *> fToolBars;
    QMainWindow *fGraphFrame = nullptr, *fGraphListFrame = nullptr;
    std::vector<QIcon> fCtrlImages;
    void CreateToolBars();
};

} // namespace Probe
