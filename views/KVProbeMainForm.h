#pragma once
// The main-form frame of the probe device programs: the probe program
// (Probe::TMainForm) and Pellam (Pellam::TMainForm) derive from it and keep
// their own names. The frame holds what both windows do alike: the start-up,
// the registry (below the program's key), the port, connecting and
// disconnecting, the query and value results, the read and the clock
// flows, the commands both programs offer, the enabling of the actions, the
// probe page built from the device, the graph, table and log pages, the
// tool bars chosen from the environment and the administrator's bar and
// page. The device work runs in the probe session below it.
//
// Where the two programs' windows differ, a policy (TKVProbeFramePolicy,
// TKVProbeRowPolicy) or a hook (the virtual functions under "hooks") says
// how; what only one program has stays in its folder.

#include "base/KVDevCommandLine.h"
#include "base/KVEnv.h"
#include "base/KVMessageBox.h"
#include "base/KVTrace.h"
#include "base/KVXMLParser.h"
#include "device/KVOptionsXml.h"
#include "device/KVPointFiles.h"
#include "device/KVProbeSession.h"
#include "device/KVSectionTOC.h"
#include "views/KVAutoConvertKDL.h"
#include "views/KVCurveListItem.h"
#include "views/KVProbeActions.h"
#include "views/KVReadDlg.h"

#include <QMainWindow>
#include <QTimer>

#include <array>
#include <functional>
#include <map>
#include <optional>

class QAction;
class QAbstractItemDelegate;
class QDialog;
class QFrame;
class QLabel;
class QListWidget;
class QMenu;
class QPushButton;
class QTabWidget;
class QToolBar;
class QWidget;
class TKVGraphKVL;
class TKVGridDTA;
class TKVGridLOG;
class TKVGroundWater;
class TKVHotKeyManager;
class TOptionsComDlgForm;
class TKVDialogForm;
class TAdjustRtcDlgForm;
struct TKVGraphElemKVL;

namespace kvplatform {
class TClientDataSet;
}

// An action of a window: name, German and English caption, icon, shortcut.
struct TKVActionDef {
    const char *name, *german, *english, *icon;
    const char *shortcut;
};

// The rows of the probe page: one per sensor channel beside the picture
// column.
struct TKVProbeRowPolicy {
    // The recording status labels name a device of the interface-module
    // type, which cannot record.
    bool InterfaceModule = false;
    // The row's name label shows the sensor's name only while it has no
    // alias; devices of the KVP00 type and the Durvik variant keep theirs.
    bool KeepNameOfKVP00 = false;
    // Stale values turn silver until the next value read answers.
    bool GhostStaleValues = false;
    // The page's own button that reads the values again.
    bool RefreshButton = false;
};

// Texts the programs word apart, in the order given.
struct TKVProbeFrameTexts {
    std::function<QString()> MainCaption, ProductInfo, ConnectHint, DisconnectCaption, DisconnectHint,
        ConnectionInterrupted, PortCannotBeInitialized;
};

struct TKVProbeFramePolicy {
    QString Application; // "LimnoroNG.Probe": the trace and log files' application
    QString ProgramKey;  // the program's registry key below HKEY_CURRENT_USER
    int Channels = 8;    // sensor channels the program serves
    int WindowWidth = 1000, WindowHeight = 800;
    // Device type id of a TYPE= model code, 0 for one the program does not take.
    std::function<int(const QString &)> TypeOfModel;
    std::function<bool(int)> IsSupportedType;
    bool HasReadInterval = true;                                   // the options keep the periodic reads' interval
    QString InfoPanelName = QStringLiteral("PanelGrpInfo");        // the graph page's help line
    TKVCurveListStyle CurveListStyle = TKVCurveListStyle::Probe(); // the look of the graph list's entries
    bool ReadOnEmptyBattery = false;                               // the first query reads at once on an empty battery
    TKVProbeSessionPolicy Session;
    TKVProbeRowPolicy Rows;
    TReadDlgWording ReadWording;
    TKVProbeFrameTexts Texts;
    // The tool bars' actions, by family ("-" a separator).
    std::function<QStringList(TToolBarFamily)> ToolBarActions;
};

class TKVProbeMainForm : public QMainWindow {
public:
    TKVProbeMainForm(const TKVProbeFramePolicy &aPolicy, const QStringList &aArgs, QWidget *parent = nullptr);
    ~TKVProbeMainForm() override;

    const TKVProbeFramePolicy Policy;

    // ---- components -------------------------------------------------------
    TKVEnv *Env;
    TKVTrace *Trace;
    TKVLog *Log;
    TKVXMLParser *XML;
    TKVProbeOptionsEnv OptEnv;
    TKVProbeSession Session;
    TKVComm &ComPB;
    TKVPktOUT &SPkt;
    TKVPktIN &RPkt;
    TKVDetect &DetectPkt;
    TKVExecPBB &Exec;
    TKVTarget &KDL;
    TKVQueryPBB &QueryPB;
    TKVValuePBB &ValuePB;
    TKVDelayPBB &DelayPB;
    TKVWakeUpPBB &WakeUpPB;
    TKVCmdPBB &CmdPB;
    TKVRecordPBB &RecordPB;
    TKVControlPBB &ControlPB;
    TKVReadAlarmPBB &ReadAlarmPB;
    TKVWriteAlarmPBB &WriteAlarmPB;
    TKVReadSenOptPBB &ReadSenOptPB;
    TKVWriteSenOptPBB &WriteSenOptPB;
    TKVReadPBB &ReadPB; // the periodic automatic read
    QTimer &TimNext, &TimAction;
    QTimer StatusTimer, TimHotkeys;
    TKVHotKeyManager *HotKeyManager;
    TOptionsXml OptXml;
    TDevCommandLine CmdLine;
    TDevConnectMode Mode;
    TKVPointFiles Files;
    TKVTOCSectionList TOCSectionList;
    // The device database's two tables, from the program's database module.
    kvplatform::TClientDataSet *APDataSet = nullptr, *DEVDataSet = nullptr;

    // ---- state ------------------------------------------------------------
    bool IsPreselectedPort = false;
    bool IsActionPending = false;
    bool IsLocal = true;
    bool IsConnected = false;
    bool IsFirstContact = true;
    bool IsAutoReadError = false;
    bool IsReadDirect = false;
    bool IsPortOpen = false;
    bool IsGraphView = false;
    bool bIsTableDone = false;
    bool IsGraphBlackBG = false;
    bool IsShowInfo = true;
    bool IsValidate = true;
    bool IsBatteryEmpty = false;
    bool IsGhosted = false;
    bool &KeepDisabled;
    int iRegPortPrb = 0;
    int PrsSensor = -1;
    bool PrsExist = false;
    int PrsValueOld = 0xFFF0;
    int RecStatusOld = 255;
    std::array<int32_t, 8> ModeIDSen{};
    uint32_t LastAutoRead = 0;
    uint32_t ReadFrom = 0, ReadTo = 0;
    QString sPrjPath, sPrjName, sPrjInfo;
    QString sTargetInfo, sTargetDesc; // the device record of the data bus

    // ---- widgets (found by name as well) ----------------------------------
    QTabWidget *Pages;
    QWidget *TabProbe, *PanelProbe, *TabGraph, *TabTable, *TabLog, *TabAdmin;
    QWidget *TabRecord = nullptr, *TabAlarm = nullptr; // the programs' own pages
    TKVGraphKVL *Grp;
    QListWidget *ListBoxGrp;
    TKVGridDTA *GridDTA;
    TKVGridLOG *GridLOG;
    TKVGroundWater *Water = nullptr; // the program places the well picture
    QLabel *PanelWater = nullptr;
    QWidget *PanelIntro;
    QLabel *LabelIntroType, *LabelIntroID, *LabelIntroAdr, *LabelWait;
    QLabel *LabelStatusDevice, *LabelStatusText, *LabelStatusProjectHeader, *LabelStatusProjectName, *LabelStatusUserID,
        *LabelStatusLocalTime;
    QLabel *PanelAttention, *PanelLowBatt, *PanelAlarmStatus, *PanelGrpInfo;
    QWidget *ActivityPanel;
    QWidget *AdminBar;
    QLabel *AdminPanelActive, *AdminPanelFailed, *AdminPanelReset;
    QLabel *LabelDatalogVersion, *LabelDatalogMemSize, *LabelAdminAlarm, *LabelAdminInfo;
    QListWidget *AdminListBoxGrp, *AdminListBoxTOC;
    QMenu *MenuRecord, *MenuGraph, *MenuOptions, *MenuLocation, *MenuGraphic, *MenuTable;
    TOptionsComDlgForm *OptionsComDlg;
    QAction *Action(const QString &aName) const;
    QToolBar *ToolBar(const QString &aName) const;

    // ---- seams for the tests ----------------------------------------------
    // Message boxes go through here; tests replace it.
    std::function<int(const QString &, TMsgDlgType, TMsgDlgButtons)> OnMessage;
    int Message(const QString &aText, TMsgDlgType aType, TMsgDlgButtons aButtons);
    // The question before the probe's clock or recording is set from the PC.
    std::function<int()> OnWarnSystime;
    int WarnSystime();
    // Called with each read or clock dialog before it is shown (tests drive it).
    std::function<void(QWidget *)> OnReadDialog;
    // Runs one conversion through its dialog; tests replace it.
    std::function<int(TAutoConversion)> OnConvert;
    // The datum warning and entry, the normalisation entry; tests answer.
    std::function<bool()> OnWarnTOC;
    std::function<bool(double &aMetres)> OnEditTOC;
    std::function<bool(uint8_t aSensorID, uint8_t aUnitID, bool aAnalog, const QString &aAliasUnit, double &aValue)>
        OnEditREL;
    // Runs the clock dialog; its modal result. Tests replace it.
    std::function<int(TAdjustRtcDlgForm &)> OnRtcDialog;

    // ---- start-up and connection ------------------------------------------
    void FormShow();
    void SetDefaults();
    void LoadFromRegistry();
    void SaveToRegistry();
    bool OpenComPort();
    // The port's device has gone (unplugged or switched off): ComPB saw it
    // go, or its path no longer exists.
    bool DeviceGone() const;
    // Ends the connection and tells that the device was removed, with the
    // records of the read that it broke off (-1: no read ran).
    void TellDeviceRemoved(int aRecordsKept);
    void ConnectON();
    void ConnectOFF();
    void ConnectExecute();
    void OptionsComExecute();
    // Options > Port on the data bus: the device of the bus's port name.
    void BusPortExecute();
    void OptionsValExecute();
    void OptionsTabExecute();
    void OptionsEnvExecute();
    void OptionsTOCSectionExecute();
    void ShowAboutDlgExecute();
    void ShowStatusBarText(const QString &aText);
    void ShowIndicator(bool aState);
    QString PortName() const;

    // ---- results ----------------------------------------------------------
    void QueryOK();
    void QueryError(bool aNotRequested);
    void ValueOK();
    void ValueError();
    void TraceDeviceInfo();
    void TraceRecordInfo();

    // ---- reading and the clock --------------------------------------------
    void RecReadExecute();
    void ExecRead();
    // Merges the actual files; an input/output error is shown. True when
    // everything was merged.
    bool MergeAfterRead(TKVMergeResult &aResult);
    // The configured conversions over the whole main data file.
    void DoAutoConvert();
    int RunConversion(TAutoConversion aKind);
    void RecRTCExecute();
    void ExecRtc();
    // Reads the datum sections from the main log when the measurement point
    // computes datum values by sections.
    void ReadTOCSectionList();

    // ---- commands both programs offer ---------------------------------------
    void RecWriteExecute();
    void RecEraseExecute();
    void RecPauseExecute();
    void RecStartExecute();
    void WriteTxtExecute();
    void SetLocationExecute();
    void SetModeTOCExecute();
    void SetModeRELExecute(int aChn);
    void SetAlarmForSNx(int aChn);
    void ActivateAlarmSNx(int aChn);
    void EraseAlarmSNx(int aChn);
    void SetAlarmPortOptions();
    void GotoAlarmExecute(int aChn = -1);
    // The confirmed command's jobs and the actions disabled until its end.
    void QueueCommand(ProbeJobs::TCommand aCommand, const ProbeJobs::TCommandArgs &aArgs = {}, bool aDisable = true);
    void ShowAttention(const QString &aText, bool aSuccess);
    void GreyStatusDisplay();

    // ---- enabling ---------------------------------------------------------
    void DisableAll();
    void EnableUnConnected();
    void EnableConnected();
    void EnableRecStatus(int aRecStatus, int aFlags);
    void EnableNoPort();
    void ApplyActionStates(const TActionStates &aStates);
    void EnableGraphActions();
    void DisableGraphActions();
    // The table's level-reference actions by what the device can show.
    void SetTabModeMenu();

    // ---- pages ------------------------------------------------------------
    void ClearProbePage();
    void BuildProbePage();
    void UpdateProbeValues();
    void UpdateStatusDisplay();
    void UpdateWellPicture();
    // The row's name label, mode button and curve captions after the sensor's
    // settings changed.
    void UpdateSensorCaptions(int aChn);
    // Sensors without an alias take the display options' unit and decimals.
    void ApplyDisplayOptions();
    // After a change of the sensors' settings or calculation sets.
    void RefreshSensorViews();
    void UpdateAdminPage();
    // Stale values (no value read answered for a while) turn grey, and back.
    void Ghost();
    void UnGhost();
    QTimer TimGhost;
    void UpdateTablePage(bool aRebuild = true);
    void UpdateLogPage();
    void UpdateGraphPage(bool aRefresh);
    // The graph's axes and the table's columns point at the target's sensors;
    // they let go of them before a query or a disconnect makes those anew.
    void ReleaseSensorViews();
    void ClearGraph();
    void RemoveAllGraphElements();
    void AddGraphElement(const TKVGraphElemKVL &aElement);
    void FillGraphList();
    void AddMissingGraphElements();
    void ShowGraph();
    void UpdateGraphAxes();
    void UpdateGraphListCaptions();
    void SaveGraphListToXml();
    void ShowGraphInfoPanel(bool aShow);
    void ArrangeMainToolBar();
    void ArrangeGraphToolBars();

    // ---- graph actions and hot keys ---------------------------------------
    void ListBoxGrpClick(int aRow);
    void GraphEditExecute();
    void RegisterGraphHotKeys();
    void ReleaseGraphHotKeys();
    void HotKeyManagerHotKeyPressed(quint16 aIndex);
    void TimHotkeysTimer();
    void SelectGraphElement(int aRow);
    void MoveGraphElement(int aStep); // GraphListUp (-1), GraphListDown (+1)
    void GridDTAMouseUp(int aCol);
    // On the table page the graph page's Up and Down keys move the table's
    // current record; held only while the window is active on that page.
    void MoveTableRow(int aStep);
    std::map<quint16, int> GraphKeyIndex; // registration index -> entry of GraphHotKeys()
    std::map<quint16, int> TableKeyIndex; // registration index -> row step

protected:
    // ---- hooks of the programs ----------------------------------------------
    // The device database from the setup folder into APDataSet/DEVDataSet.
    virtual void LoadDeviceDatabase() = 0;
    // The display and table options' registry values, at start.
    virtual void LoadDialogSettings() {}
    // The display options' values, written with the window's own settings.
    virtual void SaveDialogSettings() {}
    // What a recording status offers (the program's rules of its actions).
    virtual TActionStates RecStatusStates(int aRecStatus, int aFlags) = 0;
    // The display options' unit and decimals of a sensor id; false for a
    // quantity the options do not hold.
    virtual bool DisplayOptionsOf(uint8_t aSensorID, uint8_t &aUnitID, int &aDecimals) const = 0;
    // The program's parts of the pages after a query, a live value, a status
    // and a change of sensor settings; its pages emptied on a disconnect.
    virtual void UpdatePagesAfterQuery() {}
    virtual void UpdatePagesAfterValue() {}
    virtual void UpdatePagesAfterStatus() {}
    virtual void UpdateProgramPages() {}
    virtual void ClearProgramPages() {}
    // The recording page (after reads, record information and the clock).
    virtual void UpdateRecordPage() {}
    // The probe page of a device the standard layout does not fit; true
    // when the program built it.
    virtual bool BuildSpecialProbePage() { return false; }
    virtual void UpdateSpecialProbeValues() {}
    // After the query: the sensor's modes the program keeps (Pellam: the
    // level and temperature channels).
    virtual void QueryOKChannels() {}
    // The job after the query (Pellam pauses a recording on an empty battery).
    virtual int JobAfterQuery() const { return ProbeJobs::kJobValue; }
    // The alarm page of channel aChn made current.
    virtual void SelectAlarmPage(int) {}
    // More lines of the administrator's page.
    virtual QString AdminPageMore() const { return QString(); }
    // The command dialogs of the program; true after OK.
    virtual bool RunRecordDialog() = 0;
    virtual bool RunStartDialog(uint32_t &aStart) = 0;
    virtual bool RunLocationDialog() = 0;
    virtual bool RunAlarmDialog(int aChn) = 0; // sets Session.AlarmSenIndex and AlarmEnableNow
    virtual bool RunAlarmPortDialog(int32_t &aMode, int32_t &aPulseWidth) = 0;
    virtual bool RunEnvDialog() = 0;          // edits OptEnv
    virtual bool RunValueOptionsDialog() = 0; // saves the display options itself
    virtual bool RunTableOptionsDialog() = 0;
    virtual bool RunGraphEditDialog(TKVGraphElemKVL &aElement, bool &aAsDefault) = 0;
    // The leading columns of the measurement table (the table options).
    virtual void TableOptionsToPad() = 0;
    // The alarm decimals of a sensor id (the display options').
    int DecimalsOfSensorID(uint8_t aSensorID) const;
    // Names an action's family and channel: "SetModeREL" + "3".
    static QString Family(const char *aName, int aChn) { return QString::fromLatin1(aName) + QString::number(aChn); }

    QAction *MakeAction(const TKVActionDef &aDef, QMenu *aMenu);
    // An action without a menu, found by name; a hidden one is disabled too
    // while hidden (the channel families until the recording status shows
    // them).
    QAction *AddLaterAction(const QString &aName, const QString &aCaption, bool aVisible = true);
    // The command's dialog holds the queue: flushed and locked.
    void HoldQueue();
    // A declined or cancelled command: the queue unlocked and the jobs the
    // session queues after it.
    void DeclineCommand(ProbeJobs::TCommand aCommand = ProbeJobs::TCommand::ResumePoll);
    // The datum warning and entry (m); the normalisation zero of channel
    // aChn in its output unit. True after OK.
    virtual bool AskDatum(double &aMetres);
    bool WarnTOC();
    bool EditTOC(double &aMetres);
    bool EditREL(uint8_t aSensorID, uint8_t aUnitID, bool aAnalog, const QString &aAliasUnit, double &aValue);
    virtual bool AskNormalisation(int aChn, double &aValue);
    // Shows a dialog modally (after its opening step ran); its result.
    // The programs' tests answer in its place.
    virtual int ShowDialog(TKVDialogForm *aDialog);
    // The read and clock dialogs end: values and pages again, the window's
    // port reopened and the jobs after it (or disconnected).
    void ResumeAfterOwnPort(std::initializer_list<int> aJobs);
    QLabel *MakeLabel(QWidget *aParent, const QString &aName, const QRect &aGeometry, int aPointSize, bool aBold);
    QFrame *MakeBevel(QWidget *aParent, const QString &aName, int aX, int aY, int aWidth);
    // A page button that stands for an action: it triggers it and follows
    // its enabled state (and, with aVisibleToo, its visibility).
    static void BindButton(QPushButton *aButton, QAction *aAction, bool aVisibleToo = false);
    void SetLabel(QWidget *aPage, const char *aName, const QString &aText, const QColor &aColor = Qt::black);
    // Value panel style: yellow while the sensor's limit is crossed, silver
    // text while the values are stale.
    static QString ValueRowStyle(bool aAlarm, bool aGhosted);

    void showEvent(QShowEvent *e) override;
    void closeEvent(QCloseEvent *e) override;

private:
    void CreateActions();
    void CreateWidgets();
    void CreateToolBars();
    void WireSession();
    void AutoReadAfterQuery();
    // Opens the window whole on its screen.
    void PlaceOnScreen();
    std::map<QString, QAction *> fActions;
    std::map<QString, QToolBar *> fToolBars;
    // The actions of each bar not shown yet: a bar gets its buttons when it
    // is first shown, as one of the 21 bars is shown per family and place.
    std::map<QToolBar *, QStringList> fToolBarActions;
    void ShowToolBar(QToolBar *aBar);
    QMainWindow *fGraphFrame = nullptr, *fGraphListFrame = nullptr;
    bool fShown = false;
    bool fGraphFitted = false;
    bool fAutoReading = false; // a periodic read uses ComPB
    // The read or clock dialog runs on the session's link: a device pulled
    // out meanwhile is told when the dialog ends.
    bool fDialogOnLink = false;
    struct TDialogOnLink {
        bool &Flag;
        explicit TDialogOnLink(bool &aFlag) : Flag(aFlag) { Flag = true; }
        ~TDialogOnLink() { Flag = false; }
    };
    bool fRemovalTold = false; // this connection's removal was told
    bool fGraphKeysOn = false;
    bool fTableKeysOn = false;
};
