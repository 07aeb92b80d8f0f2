#pragma once
// Main window of the Pellam program: one KVP10 probe (a level and a
// temperature channel) on one serial port, directly or on an RS485 data
// bus. The window owns the device image, the link, the job queue and the
// probe actions; jobs are dispatched every 250 ms, each starts one action,
// and its result handler releases the queue.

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
#include "device/KVTarget.h"
#include "devicedb/KVDbsModule.h"
#include "programs/pellam/CommandLine.h"
#include "programs/pellam/OptionsTabDlg.h"
#include "programs/pellam/OptionsValDlg.h"
#include "programs/pellam/OptionsEnv.h"
#include "programs/pellam/Tools.h"

#include <QMainWindow>
#include <QTimer>
#include <functional>
#include <map>

class QAction;
class QListWidget;
class TKVGraphKVL;
class TKVGridDTA;
class TKVGridLOG;
class QLabel;
class QTabWidget;
class QWidget;
class QToolBar;
class QMenu;
class QScrollArea;
class TOptionsComDlgForm;
class TKVDialogForm;
class TKVHotKeyManager;

namespace Pellam {

class TRecordDlgForm;
class TStartDlgForm;
class TKVPellamNG_ControlForm;
class TSetSensorThrDlgForm;
class TAlarmPortOptionsDlgForm;
class TOptionsEnvDlgForm;
class TEditLocationDlgForm;
class TOptionsSenDlgForm;
class TGraphEditDlgForm;

inline constexpr int kRetryPauseMs = 500;
inline constexpr int kGhostMs = 7500;


class TMainForm : public QMainWindow {
public:
    // ---- recording and alarm pages ----------------------------------------
    QWidget *TabRecord = nullptr; // recording page
    QWidget *TabAlarm = nullptr;  // alarm page (probes with the alarm option)
    void CreateRecordAndAlarmPages();
    // Status labels of the probe and recording pages and the recording's
    // texts, on every status event.
    void UpdateStatusLabels();
    // Well picture, current values and the alarm page, on every value event.
    void UpdateLivePages();
    void GotoAlarmPage();
    // Greys the live texts and pictures of the pages (aGhost) or undoes it.
    void GhostPages(bool aGhost);
    // Banners above the pages: what a programming or erasing command is
    // doing (until the probe has been queried again), and an empty battery.
    QLabel *PanelAttention = nullptr;
    QLabel *PanelLowBatt = nullptr;
    enum class TAttention { Programming, Programmed, Erasing, Erased };
    void ShowAttention(TAttention aKind);
    // After a query: the attention banner goes, the battery banner follows
    // IsBatteryEmpty.
    void ShowBatteryPanels();
    // Graph commands and hot keys. The graph keys are held only while this
    // window is active on a drawn graph page (a dialog keeps its own arrow
    // and Home/End keys); the timer checks that every 250 ms.
    TKVHotKeyManager *HotKeyManager = nullptr;
    QTimer TimHotkeys;
    void CreateGraphCommands();
    void TimHotkeysTimer();
    void RegisterGraphHotKeys();
    void ReleaseGraphHotKeys();
    void HotKeyManagerHotKeyPressed(quint16 aIndex);
    void EnableGraphCommands(bool aEnable);
    void SelectGraphElement(int aRow);
    void MoveGraphElement(int aStep); // GraphListUp (-1), GraphListDown (+1)
    void GraphEdit();
    void GoToGraph();
    bool IsGraphKeysOn = false;
    std::map<quint16, int> GraphKeyIndex; // registration index -> entry of GraphHotKeys()
    // On the table page the graph page's Up and Down keys move the table's
    // current record; held only while the window is active on that page.
    void RegisterTableHotKeys();
    void ReleaseTableHotKeys();
    void MoveTableRow(int aStep); // Up (-1), Down (+1)
    bool IsTableKeysOn = false;
    std::map<quint16, int> TableKeyIndex; // registration index -> row step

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
    TKVCmdPBB CmdPB;
    TKVRecordPBB RecordPB;
    TKVControlPBB ControlPB;
    TKVReadAlarmPBB ReadAlarmPB;
    TKVWriteAlarmPBB WriteAlarmPB;
    TKVReadSenOptPBB ReadSenOptPB;
    TKVWriteSenOptPBB WriteSenOptPB;
    QTimer TimNext, TimAction, TimGhost, StatusTimer;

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
    bool KeepDisabled = false;
    bool IsBatteryEmpty = false;
    bool IsGhosted = false;
    bool TmpExist = false;
    int TmpSensor = 1;
    int PrsValueOld = 0xFFF0;
    bool IsPortOpen = false;
    bool IsGraphBlackBG = false;
    bool IsShowInfo = true;
    bool IsValidate = true;
    int iRegPortPrb = 0;
    int PrsSensor = -1;
    bool PrsExist = false;
    int RecStatusOld = 255;
    std::array<int32_t, 2> ModeIDSen{};
    bool IsReadDirect = false;
    uint32_t ReadFrom = 0, ReadTo = 0;
    QString sPrjPath, sPrjName, sPrjInfo;
    QString UserText; // the log entry job 40 sends

    // Widgets and actions looked up by name.
    QTabWidget *Pages;
    QWidget *TabProbe;
    QWidget *PanelProbe;
    QWidget *TabGraph, *TabTable, *TabLog, *TabAdmin;
    QLabel *LabelAdmin;
    TKVGraphKVL *Grp;
    QListWidget *ListBoxGrp;
    TKVGridDTA *GridDTA;
    TKVGridLOG *GridLOG;
    bool IsGraphView = false;
    QWidget *PanelIntro;
    QLabel *LabelIntroType, *LabelIntroID, *LabelIntroAdr, *LabelWait;
    QLabel *LabelStatusDevice, *LabelStatusText, *LabelStatusProjectHeader, *LabelStatusProjectName,
        *LabelStatusUserID, *LabelStatusLocalTime;
    TOptionsComDlgForm *OptionsComDlg;
    TOptionsValDlgForm *OptionsValDlg;
    TOptionsTabDlgForm *OptionsTabDlg;
    TRecordDlgForm *RecordDlg;
    TStartDlgForm *StartDlg;
    TKVPellamNG_ControlForm *ControlDlg;
    TSetSensorThrDlgForm *SetSensorThrDlg;
    TAlarmPortOptionsDlgForm *AlarmPortOptionsDlg;
    TOptionsEnvDlgForm *OptionsEnvDlg;
    TEditLocationDlgForm *EditLocationDlg;
    TOptionsSenDlgForm *OptionsSenDlg;
    TGraphEditDlgForm *GraphEditDlg;
    QAction *Action(const QString &aName) const;

    // Message boxes go through here; tests replace it.
    std::function<int(const QString &, TMsgDlgType, TMsgDlgButtons)> OnMessage;
    int Message(const QString &aText, TMsgDlgType aType, TMsgDlgButtons aButtons);
    // The programming dialogs are shown modally through here (after their
    // opening step ran); tests drive them in its place.
    std::function<int(TKVDialogForm *)> OnDialog;
    int ShowDialog(TKVDialogForm *aDialog);
    // The question before the probe's clock or recording is set from the PC.
    std::function<int()> OnWarnSystime;
    int WarnSystime();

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
    void ShowAboutDlgExecute();
    void ShowStatusBarText(const QString &aText);

    // Reading recorded data.
    void RecReadExecute();
    void ExecRead();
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

    // Device commands confirmed by their messages; the queue is emptied and
    // locked while a question is open.
    void RecPauseExecute();
    // New recording and resume: their dialogs fill the programming data.
    void RecWriteExecute();
    void RecStartExecute();
    void RecControlExecute();
    // Alarm limits of the level (false) or temperature channel, and the
    // alarm output.
    void SetAlarmExecute(bool aTemperature);
    void SetAlarmPortOptionsExecute();
    void OptionsEnvExecute();
    void SetLocationExecute();
    void OptionsSenExecute(int aIndex);
    // The curve aRow of the graph list in the graph element dialog.
    void GraphEdit(int aRow);
    // The clock: the question, then job 43 runs the clock dialog.
    void RecRTCExecute();
    // Log entry, datum of the level sensor, normalization of sensor n.
    void WriteTxtExecute();
    void SetModeTOCExecute();
    void SetModeRELExecute(int aIndex);
    // The datum and normalization entries (with the datum warning before
    // the datum); tests answer in their place. True with OK.
    std::function<bool(int aSensorIndex, double &aValue)> OnValueEntry;
    void ExecRtc();
    // After the read or clock dialog: values, pages, the window's port
    // again and the wake-ups before aLastJob (or disconnected).
    void ResumeAfterOwnPort(int aLastJob);
    void ClearStatusLabels();
    void RecEraseExecute();
    void AlarmOnOffExecute(bool aTemperature);
    void EraseAlarmExecute(bool aTemperature);
    void RefreshExecute();
    void OptionsValExecute();
    void OptionsTabExecute();
    // Unlocks the queue, inserts the jobs of a confirmed command and
    // disables the actions until the last job's result.
    void QueueCommand(TCommand aCommand, const TCommandArgs &aArgs = {}, bool aDisable = true);
    // Result of the command action, by the pending job's code.
    void CmdOK();
    void CmdError();
    void Ghost();
    void UnGhost();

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
    // Graph page and the graph-list file.
    void UpdateGraphPage(bool aRefresh);
    void ClearGraph();
    void RemoveAllGraphElements();
    void AddGraphElement(const TKVGraphElemKVL &aElement);
    void FillGraphList();
    void AddMissingGraphElements();
    void ShowGraph();
    void SaveGraphListToXml();
    // Table and log pages.
    void UpdateTablePage();
    void UpdateLogPage();

protected:
    void showEvent(QShowEvent *e) override;
    void closeEvent(QCloseEvent *e) override;

private:
    void CreateActions();
    void CreateWidgets();
    void WireLink();
    void Attach(TKVAction &aAction, int aCredit);
    void QueryOK();
    void QueryError();
    void ValueOK();
    void ValueError();
    QString PortName() const;
    std::map<QString, QAction *> fActions;
    QToolBar *fToolBar = nullptr;
    QMenu *fMenuRecord = nullptr;
    bool fShown = false;
    bool fGraphFitted = false;
};

} // namespace Pellam
