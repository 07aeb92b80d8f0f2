#pragma once
// Main window of the Pellam program: one KVP10 probe (a level and a
// temperature channel) on one serial port, directly or on an RS485 data
// bus. The window is the probe programs' frame (views/KVProbeMainForm) with
// Pellam's own pages: the recording page with the well picture, the alarm
// page with a sheet for each channel, the empty-battery flow, and its own
// commands: the new interval, the two channels' alarm commands and the
// refresh of the values.

#include "base/KVLazyForm.h"
#include "devicedb/KVDbsModule.h"
#include "programs/pellam/CommandLine.h"
#include "programs/pellam/OptionsEnv.h"
#include "programs/pellam/OptionsTabDlg.h"
#include "programs/pellam/OptionsValDlg.h"
#include "programs/pellam/Tools.h"
#include "views/KVProbeMainForm.h"

#include <functional>

class TKVDialogForm;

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

inline constexpr int kRetryPauseMs = kPollPauseMs;
inline constexpr int kGhostMs = 7500;

// Pellam's frame policy: its device type, its texts, reading on request.
TKVProbeFramePolicy PellamFramePolicy();

class TMainForm : public TKVProbeMainForm {
public:
    // aArgs: the command line after the program name.
    explicit TMainForm(const QStringList &aArgs, QWidget *parent = nullptr);
    ~TMainForm() override;

    TKVDbsModul *Dbs;
    TOptionsValDlgForm *OptionsValDlg;
    TOptionsTabDlgForm *OptionsTabDlg;
    // The command dialogs, each made when its command first needs it.
    TKVLazyForm<TRecordDlgForm> RecordDlg;
    TKVLazyForm<TStartDlgForm> StartDlg;
    TKVLazyForm<TKVPellamNG_ControlForm> ControlDlg;
    TKVLazyForm<TSetSensorThrDlgForm> SetSensorThrDlg;
    TKVLazyForm<TAlarmPortOptionsDlgForm> AlarmPortOptionsDlg;
    TKVLazyForm<TOptionsEnvDlgForm> OptionsEnvDlg;
    TKVLazyForm<TEditLocationDlgForm> EditLocationDlg;
    TKVLazyForm<TOptionsSenDlgForm> OptionsSenDlg;
    TKVLazyForm<TGraphEditDlgForm> GraphEditDlg;

    // The temperature channel beside the level: whether the probe has two
    // sensors, and which one measures temperature.
    bool TmpExist = false;
    int TmpSensor = 1;
    QString &UserText; // the log entry job 40 sends

    // The programming dialogs are shown modally through here (after their
    // opening step ran); tests drive them in its place.
    std::function<int(TKVDialogForm *)> OnDialog;
    // The datum and normalisation entries (with the datum warning before the
    // datum); tests answer in their place. True with OK.
    std::function<bool(int aSensorIndex, double &aValue)> OnValueEntry;

    // Pellam's own commands.
    void RecControlExecute();
    void SetAlarmExecute(bool aTemperature);
    void AlarmOnOffExecute(bool aTemperature);
    void EraseAlarmExecute(bool aTemperature);
    void SetAlarmPortOptionsExecute() { SetAlarmPortOptions(); }
    void OptionsSenExecute(int aIndex);
    void RefreshExecute();
    // The curve aRow of the graph list in the graph element dialog.
    void GraphEdit(int aRow);

    // The recording and alarm pages.
    void UpdateStatusLabels();
    void UpdateLivePages();

    int ShowDialog(TKVDialogForm *aDialog) override;

protected:
    void LoadDeviceDatabase() override;
    void LoadDialogSettings() override;
    TActionStates RecStatusStates(int aRecStatus, int aFlags) override;
    bool DisplayOptionsOf(uint8_t aSensorID, uint8_t &aUnitID, int &aDecimals) const override;
    void QueryOKChannels() override;
    int JobAfterQuery() const override;
    QString AdminPageMore() const override;
    void UpdatePagesAfterQuery() override;
    void UpdatePagesAfterValue() override;
    void UpdatePagesAfterStatus() override;
    void UpdateProgramPages() override;
    void UpdateRecordPage() override;
    void SelectAlarmPage(int aChn) override;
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
    bool AskDatum(double &aMetres) override;
    bool AskNormalisation(int aChn, double &aValue) override;

private:
    void CreateProgramActions();
    void CreateRecordAndAlarmPages();
};

} // namespace Pellam
