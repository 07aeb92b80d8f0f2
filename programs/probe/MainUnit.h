#pragma once
// Main window of the probe program: one probe with up to eight sensors on
// one serial port, directly or on an RS485 data bus. The window is the probe
// programs' frame (views/KVProbeMainForm) with the probe program's own
// pages: the recording page with its sensor and control sub-pages, the
// measuring point, one alarm page per sensor, the Plexa line's probe page,
// and its own commands: control jobs and measurement tables, the sensor
// settings of all channels, the value modes of each channel.

#include "base/KVLazyForm.h"
#include "devicedb/KVDbsModule.h"
#include "programs/probe/CommandLine.h"
#include "programs/probe/OptionsEnv.h"
#include "programs/probe/Tools.h"
#include "views/KVProbeMainForm.h"

#include <functional>
#include <vector>

class QDialog;
class TGraphEditDlgForm;
class TKVGridCTRL;
class TKVThresholdView;
class TTxtInputDlgForm;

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
class TRecordDlgForm;
class TControlDlgForm;
class TStartDlgForm;

// The probe session's job codes and commands.
using namespace ::ProbeJobs;
using TActionDef = TKVActionDef;

// The probe program's frame policy: its device types and texts.
TKVProbeFramePolicy ProbeFramePolicy();

class TMainForm : public TKVProbeMainForm {
public:
    // aArgs: the command line after the program name.
    explicit TMainForm(const QStringList &aArgs, QWidget *parent = nullptr);
    ~TMainForm() override;

    TKVDbsModul *Dbs;
    TOptionsValDlgForm *OptionsValDlg;
    TOptionsTabDlgForm *OptionsTabDlg;

    // ---- the recording, measuring-point and alarm pages --------------------
    QWidget *TabLocation = nullptr;
    QWidget *PanelMPData = nullptr;   // the measuring point's data on TabLocation
    QMenu *MenuRecordPopup = nullptr; // the recording page's pop-up
    QTabWidget *PagesRec = nullptr;   // TabRecAll, TabRecSen, TabRecCtrl
    QWidget *TabRecAll = nullptr, *TabRecSen = nullptr, *TabRecCtrl = nullptr;
    TKVGridCTRL *GridCTRL = nullptr;
    QListWidget *ListBoxSenMask = nullptr;
    QTabWidget *PagesAlarm = nullptr; // TabAlarmSN0..7 and TabAlarmOptions
    QWidget *TabAlarmOptions = nullptr;
    TKVThresholdView *ThresholdView = nullptr;
    void UpdateControlPage();
    void UpdateLocationPage();
    void UpdateAlarmPages();
    void BuildPlexaProbePage();
    void UpdatePlexaProbeValues();

    // ---- the probe program's commands and dialogs ----------------------------
    // Each dialog is made when its command first needs it.
    TKVLazyForm<TGraphEditDlgForm> GraphEditDlg;
    TKVLazyForm<TRecordDlgForm> RecordDlg;
    TKVLazyForm<TControlDlgForm> ControlDlg;
    TKVLazyForm<TStartDlgForm> StartDlg;
    TKVLazyForm<TSetSensorThrDlgForm> SetSensorThrDlg;
    TKVLazyForm<TAlarmPortOptionsDlgForm> AlarmPortOptionsDlg;
    TKVLazyForm<TEditMPDataDlgForm> EditMPDataDlg;
    TKVLazyForm<TModeSenSelectDlgForm> ModeSenSelectDlg;
    TKVLazyForm<TOptionsSenDlgForm> OptionsSenDlg;
    TKVLazyForm<TOptionsSenAIDlgForm> OptionsSenAIDlg;
    TKVLazyForm<TOptionsSenSelectDlgForm> OptionsSenSelectDlg;
    TKVLazyForm<TOptionsEnvDlgForm> OptionsEnvDlg;
    // Shows a settings dialog modally; true after OK. Tests replace it to
    // fill the dialog and answer.
    std::function<bool(QDialog &)> OnSettingsDialog;
    // Called with each command dialog before it is shown (tests drive it).
    std::function<void(QWidget *)> OnCommandDialog;
    // Shows the curve dialog; tests replace it.
    std::function<int(TGraphEditDlgForm &)> OnGraphEdit;
    bool ShowSettingsDialog(QDialog &aDialog);
    void RecControlNewExecute();
    void RecControlEraseExecute();
    void MesTableManagerExecute();
    void OptionsSenExecute(int aChn);
    void OptionsSenGlobalExecute();
    void ModeSenGlobalExecute();
    void ChangeModeExecute(int aChn);
    void ReadSenOptPBActionOK();

protected:
    void LoadDeviceDatabase() override;
    void LoadDialogSettings() override;
    void SaveDialogSettings() override;
    TActionStates RecStatusStates(int aRecStatus, int aFlags) override;
    bool DisplayOptionsOf(uint8_t aSensorID, uint8_t &aUnitID, int &aDecimals) const override;
    void UpdatePagesAfterQuery() override;
    void UpdatePagesAfterValue() override;
    void UpdatePagesAfterStatus() override;
    void UpdateProgramPages() override;
    void ClearProgramPages() override;
    void UpdateRecordPage() override;
    void SelectAlarmPage(int aChn) override;
    bool BuildSpecialProbePage() override;
    void UpdateSpecialProbeValues() override;
    bool RunRecordDialog() override;
    bool RunStartDialog(uint32_t &aStart) override;
    bool RunLocationDialog() override;
    bool RunAlarmDialog(int aChn) override;
    bool RunAlarmPortDialog(int32_t &aMode, int32_t &aPulseWidth) override;
    bool RunEnvDialog() override;
    bool RunValueOptionsDialog() override;
    bool RunTableOptionsDialog() override;
    bool RunGraphEditDialog(TKVGraphElemKVL &aElement, bool &aAsDefault) override;
    void TableOptionsToPad() override;
    int ShowDialog(TKVDialogForm *aDialog) override;

private:
    void CreateProgramActions();
    void CreateStatePages();
    void CreateDialogs();
    std::vector<QIcon> fCtrlImages;
};

} // namespace Probe
