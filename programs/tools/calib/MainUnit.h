#pragma once
// The calibration tool's window: connects to the probe on the port of its
// settings, refuses a probe that records or has no calibratable module,
// draws the probe's modules with one live value field per sensor and reads
// the raw values of all sensors in a cycle.

#include "base/KVAbout.h"
#include "base/KVEnv.h"
#include "base/KVMessageBox.h"
#include "base/KVTrace.h"
#include "device/KVActionPBB.h"
#include "device/KVComm.h"
#include "device/KVDetect.h"
#include "device/KVExecPBB.h"
#include "device/KVPkt.h"
#include "device/KVProbeLink.h"
#include "device/KVTarget.h"
#include "programs/tools/calib/KVActionPBB.h"
#include "programs/tools/calib/OptionsEnv.h"

#include <QMainWindow>
#include <QStringList>
#include <QTimer>

#include <array>
#include <functional>

class QAction;
class QLabel;
class QMenu;

namespace Calib {

class TOptionsEnvDlgForm;

// The tool's jobs, in the probe queue's codes; a calibration ends with the
// first tool job.
inline constexpr int kJobWakeUp = ProbeJobs::kJobWakeUp;
inline constexpr int kJobQuery = ProbeJobs::kJobQuery;
inline constexpr int kJobValue = ProbeJobs::kJobValue;
inline constexpr int kJobCalibEnd = ProbeJobs::kJobTool0;

// A raw value at or above this shows an empty field.
inline constexpr uint16_t kNoValueDigit = 65520;

// The display unit and decimals of a sensor kind's live value.
struct TValueView {
    int UnitID;
    int Decimals;
};
TValueView ValueViewOf(int aSensorID);
// The live value text of a sensor ("" for no value).
QString ValueText(TSensor &aSensor);

class TMainForm : public QMainWindow {
    Q_OBJECT
public:
    explicit TMainForm(QWidget *parent = nullptr);
    ~TMainForm() override;

    // Everything the window does when it is shown; aArgs without the program name.
    void FormShow(const QStringList &aArgs);

    bool IsAdmin = false;
    bool IsAutoContact = true;
    bool IsConnected = false;
    bool IsDrawn = false;
    TOptionsEnv OptEnv;

    // The tool's probe wire, traced at one point like the probe programs'.
    TKVProbeLink Link;
    TKVComm &ComPB = Link.ComPB;
    TKVDetect &DetectPkt = Link.DetectPkt;
    TKVPktOUT &SPkt = Link.SPkt;
    TKVPktIN &RPkt = Link.RPkt;
    TKVTarget KDL;
    TKVExecPBB Exec;
    QTimer TimNext;
    QTimer &TimAction = Link.TimAction;
    TKVQuerySenPBB QueryPB;
    TKVValueSenPBB ValuePB;
    TKVWakeUpPBB WakeUpPB;
    TKVDelayPBB DelayPB;
    TKVCmdPBB CmdPB;
    TKVLog Log;
    TKVTrace Trace;
    TKVEnv Env;
    TKVAbout AboutDlg;
    TOptionsEnvDlgForm *OptionsEnvDlg = nullptr;

    QWidget *PanelMain = nullptr;
    QLabel *LabelWarnTitle = nullptr;
    QLabel *LabelWarnText = nullptr;
    std::array<QLabel *, 4> StatusPanels{};

    QAction *EndProgram = nullptr;
    QAction *Connect = nullptr;
    QAction *OptionsEnv = nullptr;
    QAction *OptionsToolBars = nullptr; // the settings on the tool bars' page
    QAction *ShowAboutDlg = nullptr;
    std::array<QAction *, kMaxSensors> CalSensor{};
    QMenu *MenuCalib = nullptr;

    // Replaceable for tests: shows a message, returns the pressed button's result.
    std::function<int(const QString &, TMsgDlgType, TMsgDlgButtons)> ShowMessage;

    void ConnectON();
    void ConnectOFF();
    void DoCalib(int AChn);
    // What "Calibrate" of channel AChn does: tells that this tool does not
    // calibrate (it only shows the live raw values).
    void TellNoCalibration(int AChn);
    // The settings dialog on aPage (TOptionsEnvDlgForm::kPageGeneral or kPageView).
    void DoOptionsEnv(int aPage = 0);

    // Probe panel.
    void DrawProbe();
    void RemoveProbe();
    void SetErrStatusLabel();
    void UpdateValues();

    QString PortName() const;
    QString StatusText() const;

protected:
    void closeEvent(QCloseEvent *e) override;

private:
    void GetCommandLineParams(const QStringList &aArgs);
    bool OpenPort();
    void EnableIdleActions();
    void SetConnectCaption(bool aConnected);
    void QueryOK();
    void QueryError();
    void ValueOK();
    void ValueError();
    void DoTool0();
    void SetStatusText(const QString &aText);
    QAction *MakeAction(const QString &aName, const QString &aGerman, const QString &aEnglish);
};

} // namespace Calib
