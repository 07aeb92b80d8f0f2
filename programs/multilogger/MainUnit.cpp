#include "programs/multilogger/MainUnit.h"

#include "base/KVValue.h"
#include "base/KVWarnSystime.h"
#include "base/TxtInputDlg.h"
#include "mdl/KVGraphListMDL.h"
#include "programs/multilogger/AdminForm.h"
#include "programs/multilogger/ControlHPCDlg.h"
#include "programs/multilogger/Countdown.h"
#include "programs/multilogger/DlgTools.h"
#include "programs/multilogger/EditTOCDlg.h"
#include "programs/multilogger/ElidedLabel.h"
#include "programs/multilogger/GraphPage.h"
#include "programs/multilogger/LocationHPCDlg.h"
#include "programs/multilogger/OptionsEnvDlg.h"
#include "programs/multilogger/OptionsTargetDlg.h"
#include "programs/multilogger/ProbePages.h"
#include "programs/multilogger/ReadOptionsDlg.h"
#include "programs/multilogger/ReadProgressDlg.h"
#include "programs/multilogger/RecordHPCDlg.h"
#include "programs/multilogger/StatusPages.h"
#include "programs/multilogger/Strings.h"
#include "views/KVGraphMDL.h"
#include <QCheckBox>
#include <QLineEdit>

#include "base/KVDecl_MDLV2.h"
#include "base/KVEnv.h"
#include "base/KVHotKeyManager.h"
#include "base/KVLocalization.h"
#include "base/KVTrace.h"
#include "base/KVVersion.h"
#include "devicedb/KVDbsLocate.h"
#include "devicedb/KVDbsModule.h"
#include "mdl/KVGet_MDLV2.h"
#include "mdl/KVMake_MDLV2.h"
#include "platform/KVRegistry.h"
#include "views/KVGrid_MDLV2.h"
#include "views/KVPad_MDLV2.h"

#include <QAction>
#include <QCoreApplication>
#include <QDateTime>
#include <QFile>
#include <QFileInfo>
#include <QGuiApplication>
#include <QListWidget>
#include <QStringDecoder>
#include <QTabWidget>
#include <QTableWidget>

#include <QFormLayout>
#include <QHBoxLayout>
#include <QLabel>
#include <QMenuBar>
#include <QPlainTextEdit>
#include <QPointer>
#include <QScrollArea>
#include <QStatusBar>
#include <QToolBar>
#include <QVBoxLayout>
#include <algorithm>
#include <cmath>

namespace MultiV2 {

using namespace LoggerJobs;

namespace {

constexpr int kTraceJobs = 6;
constexpr int kWindowWidth = 1000;
constexpr int kWindowHeight = 800;
constexpr int kRetryPauseMs = 500;
constexpr int kStatusClockMs = 333;
constexpr int kHotKeyTickMs = 250;
constexpr int kOverviewChannels = 4;
constexpr int kGraphWriteTimeoutMs = 4000;
// Largest time a read asks for: the greatest signed 32-bit value.
constexpr uint32_t kReadToEnd = 2147483647u;
// Packet size used when the option asks for 0.
constexpr int kDefaultXLPktsize = 1024;
// The read action's first step of the log part.
constexpr int kReadLogStep = 20;

QString Title() { return TxtProgramTitle(); }

} // namespace

// ---- Measuring point and datum of a probe ----------------------------------
// Both commands work on the probe chosen in the probe list. The measuring
// point (name, heights, density) is written with job 30 and read back with
// job 31; the datum of the probe's level sensor is written with job 28 and
// the sensor options read back with job 24. The value job ends both.

namespace {
constexpr int32_t kUnitTenthMM = 32, kUnitMetre = 36;

QString SavedHeightText(const char *aName, int32_t aValue, int32_t aUnitID) {
    if (aUnitID == 0)
        return QString::fromLatin1(aName) + QStringLiteral(" n.def. ");
    return QString::fromLatin1(aName) + QString::asprintf(" = %.2fm ", LocationHeightInMetres(aValue, aUnitID));
}
} // namespace

void TMainForm::InitLocationCommands() {
    connect(Acts.SetLocation, &QAction::triggered, this, [this] { SetLocationExecute(); });
    connect(Acts.SetModeTOC, &QAction::triggered, this, [this] { SetModeTOCExecute(); });
}

void TMainForm::SetLocationExecute() {
    const int slot = ProbePage->ListBoxPBi8144->currentRow();
    if (slot < 0 || slot >= MDL.NumPB())
        return;
    TPbMDL &pb = MDL.PB[size_t(slot)];
    if (OnLocationDialog) {
        if (!OnLocationDialog(pb))
            return;
    } else {
        TLocationHPCDlgForm dlg(this);
        dlg.fTarget = &pb;
        if (dlg.ShowModal() != mrOk)
            return;
    }
    ApplyLocationReferenceRule(pb.WRITE);
    PBIndexMemory = slot;
    DisableAllActions();
    ProbePage->ListBoxPBi8144->setEnabled(false);
    CmdStatusText(LangText("Daten der Messstelle werden gespeichert ..", "Saving measurement point data .."));
    ExecMD.Flush();
    IsNewCmdPending = true;
    ExecMD.Insert(kJobPrbOptionWritePBi8144);
    ExecMD.Insert(kJobPrbOptionReadPBI8144);
    // The probe's sensors keep copies of its heights for the datum rows
    // (relative to ground level, above sea level): read again with them.
    ExecMD.Insert(kJobSenOptionPBi8144Read);
    ExecMD.Insert(kJobValue);
    MarkStatusOutdated();
}

void TMainForm::SetModeTOCExecute() {
    const int slot = ProbePage->ListBoxPBi8144->currentRow();
    if (slot < 0 || slot >= MDL.NumPB())
        return;
    TPbMDL &pb = MDL.PB[size_t(slot)];
    bool erase = false;
    double metres = 0;
    const QString channel = LangText("Kanal ", "Channel ") + QString::number(slot + 1);
    if (OnTOCDialog) {
        if (!OnTOCDialog(pb.READ.Name, channel, erase, metres))
            return;
    } else {
        TEditTOCDlgForm dlg(this);
        dlg.LabelPB->setText(pb.READ.Name);
        dlg.LabelKN->setText(channel);
        if (dlg.ShowModal() != mrOk)
            return;
        erase = dlg.IsErase();
        metres = dlg.Value();
    }
    const int sen = LevelSensorOf(pb);
    if (sen < 0) {
        Message(LangText("Der Abstich kann nur eingestellt werden,\r\nwenn die Sonde einen Pegelsensor enthält.",
                         "The datum can only be set\r\nif the probe contains a level sensor."),
                mtError, {mbOK});
        return;
    }
    DisableAllActions();
    TSenMDLParam &w = pb.SEN[size_t(sen)].WRITE;
    w.dParam1 = erase ? 0.0 : ConvertUnit(kUnitMetre, kUnitTenthMM, metres);
    w.iParamUnitID = erase ? 0 : kUnitTenthMM;
    PBIndexMemory = slot;
    SNIndexMemory = sen;
    ExecMD.Flush();
    IsNewCmdPending = true;
    ExecMD.Insert(kJobSenOptionParPBi8144Write);
    ExecMD.Insert(kJobSenOptionPBi8144Read);
    ExecMD.Insert(kJobValue);
}

bool TMainForm::LocationCmdOK() {
    switch (fCmdJob) {
    case kJobSenOptionParPBi8144Write: IsNewCmdPending = false; return true;
    case kJobPrbOptionWritePBi8144: {
        IsNewCmdPending = false;
        const TPbMDLParam &w = MDL.PB[size_t(std::clamp(PBIndexMemory, 0, kMaxPB_MDL - 1))].WRITE;
        Log->LogIt(svINFO, LangText("Sondeneinstellungen Kanal %1 gespeichert [%2, %3, %4]",
                                    "Probe settings channel %1 saved [%2, %3, %4]")
                               .arg(PBIndexMemory)
                               .arg(w.Name, SavedHeightText("GND", w.GOK, w.GOKUnit),
                                    SavedHeightText("TOC", w.ROK, w.ROKUnit)));
        return true;
    }
    default: return false;
    }
}

bool TMainForm::LocationCmdErrorReport() {
    const auto report = [this](const char *aTrace, const QString &aBox) {
        CmdStatusText(QString());
        Trace->TraceIt(1, svERROR, QString::fromLatin1(aTrace));
        Message(aBox, mtError, {mbOK});
        return true;
    };
    switch (fCmdJob) {
    case kJobSenOptionParPBi8144Write:
        return report("Unable to save sensor options",
                      LangText("Die Sensoreinstellungen konnten nicht gespeichert werden.",
                               "The sensor settings could not be saved."));
    case kJobPrbOptionWritePBi8144:
        return report("Write PB iOptions I8144 failed", LangText("Daten der Messstelle konnten nicht geändert werden",
                                                                 "Measurement point data could not be changed"));
    default: return false;
    }
}

// ---- Device commands: recording, control jobs, log text --------------------
// Each command shows its dialog, writes into WRITE and queues its jobs after
// a flush; the value job ends every sequence. The results come back through
// RecordMD, ControlMD or CmdMD (by the job that started it).

void TMainForm::CmdStatusText(const QString &aText) { statusBar()->showMessage(aText); }

void TMainForm::ShowAttention(const QString &aText, bool aDone) {
    // Red with white text while a command changes the logger, lime with
    // black text once it succeeded.
    PanelAttention->setStyleSheet(
        aDone ? QStringLiteral("background: lime; color: black; font-weight: bold; font-size: 12pt")
              : QStringLiteral("background: red; color: white; font-weight: bold; font-size: 12pt"));
    PanelAttention->setText(aText);
    PanelAttention->show();
}

void TMainForm::HideAttention() { PanelAttention->hide(); }

void TMainForm::InitDeviceCommands() {
    ExecMD.OnRecord = [this](TKVExecMDB *, int32_t, int32_t) {
        Trace->TraceIt(kTraceJobs, svINFO, QStringLiteral("[KVRecord]-----------------"));
        Bar(QStringLiteral("KVRecord"));
        RecordMD.Start();
    };
    ExecMD.OnControl = [this](TKVExecMDB *, int32_t, int32_t) {
        Trace->TraceIt(kTraceJobs, svINFO, QStringLiteral("[KVControl]-----------------"));
        Bar(QStringLiteral("KVControl"));
        ControlMD.User = OptEnv.sUserID;
        ControlMD.Start();
    };
    RecordMD.OnActionOK = [this](TKVAction *, int, int) {
        IsNewCmdPending = false;
        ExecMD.SignalOK(); // the query queued after it follows
    };
    RecordMD.OnActionError = [this](TKVAction *, int, int) {
        CmdStatusText(QString());
        Message(
            LangText("Die Programmierung konnte nicht durchgeführt werden !", "Programming could not be performed!"),
            mtError, {mbOK});
        ExecMD.SignalOK();
        Wait(false);
        ConnectOFF(true);
    };
    RecordMD.OnActionCancel = RecordMD.OnActionError;
    ControlMD.OnActionOK = [this](TKVAction *, int, int) {
        IsNewCmdPending = false;
        Wait(false);
        LoggerPage->ShowControlState(MDL);
        CmdStatusText(QString());
        KeepDisabled = false;
        EnableConnectedActions();
        ExecMD.SignalOK();
    };
    const auto controlFailed = [this](bool aBufferFull) {
        IsNewCmdPending = false;
        KeepDisabled = false;
        EnableConnectedActions();
        Wait(false);
        if (aBufferFull) {
            Log->LogIt(svERROR, QStringLiteral("Unable to save control item (buffer full)"));
            Message(
                LangText("Der Steuerungsauftrag konnte nicht gespeichert werden,\r\nweil der Pufferspeicher für "
                         "Steuerungsaufträge voll ist !\r\nBitte wählen sie zuerst \"Steuerungsauträge löschen\"\r\n"
                         "und versuchen sie es dann erneut.",
                         "The control job could not be saved\r\nbecause the buffer for control jobs is full!\r\n"
                         "Please first select \"Delete control jobs\"\r\nand then try again."),
                mtError, {mbOK});
        } else {
            Log->LogIt(svERROR, QStringLiteral("Unable to save control item."));
            Message(LangText("Der Steuerungsauftrag konnte nicht gespeichert werden !",
                             "The control task could not be saved!"),
                    mtError, {mbOK});
        }
        ExecMD.SignalOK();
    };
    ControlMD.OnActionError = [controlFailed](TKVAction *, int, int) { controlFailed(false); };
    ControlMD.OnActionCancel = [controlFailed](TKVAction *, int, int) { controlFailed(true); };

    connect(Acts.RecWrite, &QAction::triggered, this, [this] { RecWriteExecute(); });
    connect(Acts.RecPause, &QAction::triggered, this, [this] { RecPauseExecute(); });
    connect(Acts.RecStart, &QAction::triggered, this, [this] { RecStartExecute(); });
    connect(Acts.RecErase, &QAction::triggered, this, [this] { RecEraseExecute(); });
    connect(Acts.RecControlNew, &QAction::triggered, this, [this] { RecControlNewExecute(); });
    connect(Acts.RecControlErase, &QAction::triggered, this, [this] { RecControlEraseExecute(); });
    connect(Acts.WriteTxt, &QAction::triggered, this, [this] { WriteTxtExecute(); });
}

void TMainForm::RecWriteExecute() {
    if ((OnWarnSystime ? OnWarnSystime() : TKVWarnSystime(this).Execute()) != mrYes)
        return;
    bool clearTOCx = false, clearPBx = false;
    if (OnRecordDialog) {
        if (!OnRecordDialog(MDL, clearTOCx, clearPBx))
            return;
    } else {
        TRecordHPCDlgForm dlg(MDL, this);
        dlg.ProjectPath = sPrjPath;
        dlg.SetupPath = Env->sPathSetup;
        if (dlg.exec() != QDialog::Accepted)
            return;
        TRecordHPCConfirmDlgForm confirm(MDL, this);
        if (confirm.exec() != QDialog::Accepted)
            return;
        clearTOCx = confirm.CheckBoxClearTOCx->isChecked();
        clearPBx = confirm.CheckBoxClearPBx->isChecked();
    }
    Trace->TraceIt(3, svINFO, QStringLiteral("Try to program MDL for recording"));
    RecordMD.ClearTOCx = clearTOCx;
    RecordMD.ClearPBx = clearPBx;
    RecordMD.User = OptEnv.sUserID;
    RecordMD.SysTime = NowDevUTC();
    ShowAttention(LangText("ACHTUNG! Datenlogger wird programmiert ...", "WARNING! Programming data logger ..."));
    CmdStatusText(LangText("Datenlogger wird programmiert ...", "Programming data logger ..."));
    ExecMD.Flush();
    IsNewCmdPending = true;
    ExecMD.Insert(kJobRecord);
    ExecMD.Insert(kJobQuery);
    DisableAllActions();
    MarkStatusOutdated();
}

void TMainForm::RecPauseExecute() {
    if (Message(LangText("Die laufende Aufzeichnung wird angehalten\r\nund kann zu einem späteren Zeitpunkt wieder\r\n"
                         "fortgesetzt werden.\r\n\r\nAufzeichnung jetzt anhalten ?",
                         "The current recording will be paused\r\nand can be resumed at a\r\nlater time.\r\n\r\n"
                         "Pause recording now?"),
                mtWarning, {mbYes, mbNo, mbCancel}) != mrYes)
        return;
    ExecMD.Flush();
    IsNewCmdPending = true;
    ExecMD.Insert(kJobRecSuspend);
    ExecMD.Insert(kJobStatus);
    DisableAllActions();
    MarkStatusOutdated();
}

void TMainForm::RecStartExecute() {
    uint32_t start = 0;
    if (OnStartDialog) {
        if (!OnStartDialog(start))
            return;
    } else {
        TStartDlgForm dlg(MDL.TIME.Actual, this);
        if (dlg.exec() != QDialog::Accepted)
            return;
        start = dlg.Start;
    }
    ExecMD.Flush();
    IsNewCmdPending = true;
    ExecMD.Insert(kJobRecStart, int32_t(start));
    ExecMD.Insert(kJobValue);
    DisableAllActions();
    MarkStatusOutdated();
}

void TMainForm::RecEraseExecute() {
    if (Message(LangText("Alle enthaltenen Messdaten und die\r\nProgrammierdaten werden gelöscht.\r\n\r\n"
                         "Wollen Sie den Datenlogger wirklich löschen ?",
                         "All contained measurement data and the\r\nprogramming data will be deleted.\r\n\r\n"
                         "Do you really want to delete the data logger?"),
                mtWarning, {mbYes, mbNo, mbCancel}) != mrYes)
        return;
    if (Message(LangText("Bitte prüfen Sie, ob alle benötigten Daten ausgelesen wurden,\r\ndenn gelöschte Daten können "
                         "nicht rekonstruiert werden.\r\n\r\nWollen Sie den Datenlogger jetzt löschen ?",
                         "Please check whether all required data has been read,\r\nsince deleted data cannot be "
                         "recovered.\r\n\r\nDo you want to delete the data logger now?"),
                mtWarning, {mbYes, mbNo, mbCancel}) != mrYes)
        return;
    ExecMD.Flush();
    IsNewCmdPending = true;
    DisableAllActions();
    ShowAttention(LangText("ACHTUNG! Sonde wird gelöscht ...", "WARNING! Deleting probe ..."));
    ExecMD.Insert(kJobRecErase);
    ExecMD.Insert(kJobQuery);
    MarkStatusOutdated();
}

void TMainForm::RecControlNewExecute() {
    if (OnControlDialog) {
        if (!OnControlDialog(MDL))
            return;
    } else {
        TControlHPCDlgForm dlg(MDL, this);
        dlg.SetupPath = Env->sPathSetup;
        if (dlg.exec() != QDialog::Accepted)
            return;
    }
    ExecMD.Flush();
    IsNewCmdPending = true;
    DisableAllActions();
    StatusMD.DoCtrlUpdate = true;
    ExecMD.Insert(kJobControl);
    ExecMD.Insert(kJobValue);
    MarkStatusOutdated();
}

void TMainForm::RecControlEraseExecute() {
    if (Message(LangText("Alle anstehenden Steuerungsaufträge werden gelöscht\r\nund die Aufzeichnung unterbrochen\r\n"
                         "Aufträge jetzt löschen ?",
                         "All pending control tasks will be deleted\r\nand the recording paused\r\nDelete tasks now?"),
                mtWarning, {mbYes, mbNo, mbCancel}) != mrYes)
        return;
    // The queue is not flushed: the jobs follow what is queued.
    IsNewCmdPending = true;
    DisableAllActions();
    ExecMD.Insert(kJobControlClear);
    ExecMD.Insert(kJobValue);
    MarkStatusOutdated();
}

void TMainForm::WriteTxtExecute() {
    QString text;
    if (OnTextDialog) {
        if (!OnTextDialog(text))
            return;
    } else {
        TTxtInputDlgForm dlg(LangText("Bitte geben Sie den Text ein, der im Aufzeichnungsprotokoll gespeichert werden "
                                      "soll (max. 24 Zeichen).",
                                      "Please enter the text to be saved in the recording log (max. 24 characters)."),
                             this);
        dlg.setWindowTitle(LangText("Protokolleintrag", "Log entry"));
        if (dlg.exec() != QDialog::Accepted)
            return;
        text = dlg.EditTxt->text();
    }
    sUserText = text.left(TTxtInputDlgForm::kMaxTextLength);
    ExecMD.Flush();
    IsNewCmdPending = true;
    ExecMD.Insert(kJobUserText);
    ExecMD.Insert(kJobValue);
    DisableAllActions();
}

bool TMainForm::DeviceCmdOK() {
    switch (fCmdJob) {
    case kJobControlClear:
        IsNewCmdPending = false;
        Log->LogIt(svINFO, QStringLiteral("All control jobs cleared."));
        KeepDisabled = false;
        RecStatusOld = 255;
        return true;
    case kJobUserText:
        IsNewCmdPending = false;
        KeepDisabled = false;
        EnableConnectedActions();
        return true;
    case kJobRecErase:
        IsNewCmdPending = false;
        // What was erased is the logger, not a probe.
        CmdStatusText(QString());
        ShowAttention(LangText("Datenlogger erfolgreich gelöscht ...", "Data logger deleted successfully ..."), true);
        Wait(false);
        KeepDisabled = false;
        return true;
    case kJobRecSuspend:
    case kJobRecStart:
        IsNewCmdPending = false;
        KeepDisabled = false;
        return true;
    default: return false;
    }
}

bool TMainForm::DeviceCmdErrorReport() {
    const auto report = [this](const char *aTrace, const QString &aBox) {
        CmdStatusText(QString());
        Trace->TraceIt(1, svERROR, QString::fromLatin1(aTrace));
        if (!aBox.isEmpty())
            Message(aBox, mtError, {mbOK});
        return true;
    };
    switch (fCmdJob) {
    case kJobUserText:
        return report("Saving user text failed",
                      LangText("Protokolltext konnte nicht gespeichert werden", "Log text could not be saved"));
    case kJobRecErase:
        return report("Erase record data failed",
                      LangText("MDL konnte nicht gelöscht werden", "MDL could not be deleted"));
    case kJobRecSuspend:
        return report("Suspend recording failed",
                      LangText("Aufzeichnung konnte nicht unterbrochen werden", "Recording could not be paused"));
    case kJobRecStart:
        return report("Start recording failed",
                      LangText("Aufzeichnung konnte nicht gestartet werden", "Recording could not be started"));
    default: return false;
    }
}

void TMainForm::CmdStarted(int aJob) {
    const auto trace = [this](const char *aText) { Trace->TraceIt(kTraceJobs, svINFO, QString::fromLatin1(aText)); };
    switch (aJob) {
    case kJobControlClear:
        CmdStatusText(
            LangText("Anstehende Steuerungsaufträge werden gelöscht !", "Pending control tasks will be deleted!"));
        break;
    case kJobUserText:
        trace("Entering ExecUserText");
        CmdStatusText(LangText("Protokolleintrag wird gespeichert ..", "Saving log entry .."));
        break;
    case kJobRecErase:
        trace("Entering ExecRecErase");
        Bar(QStringLiteral("KVRecErase"));
        MarkStatusOutdated();
        CmdStatusText(LangText("Aufzeichnung und Daten werden gelöscht ...", "Deleting recording and data ..."));
        break;
    case kJobRecSuspend:
        trace("[KVRecSuspend]-----------------");
        Bar(QStringLiteral("KVRecSuspend"));
        MarkStatusOutdated();
        CmdStatusText(LangText("Aufzeichnung wird unterbrochen ...", "Pausing recording ..."));
        break;
    case kJobRecStart:
        trace("Entering ExecRecStart");
        MarkStatusOutdated();
        CmdStatusText(LangText("Aufzeichnung wird fortgesetzt ...", "Resuming recording ..."));
        break;
    case kJobFileErase: Bar(QStringLiteral("KVCmd Erase MDL.LOG")); break;
    case kJobSenOptionPBi8144Read: trace("[KVCmd SenOptionReadPBi8144]-----------------"); break;
    case kJobSenOptionPBi8144Write: trace("[KVCmd SenOptionWritePBi8144]-----------------"); break;
    case kJobSenOptionParPBi8144Write: trace("[KVCmd SenOptionWriteParPBi8144]-----------------"); break;
    case kJobPrbOptionWritePBi8144: trace("[KVCmd PrbOptionWritePBi8144]-----------------"); break;
    case kJobPrbOptionReadPBI8144: trace("[KVCmd PrbOptionReadPBi8144]-----------------"); break;
    default: break;
    }
}

TMainForm::TMainForm(const QStringList &aArgs, QWidget *parent)
    : QMainWindow(parent), Env(new TKVEnv(this)), Dbs(new TKVDbsModul(this)), Trace(new TKVTrace(this)),
      Log(new TKVLog(this)) {
    Trace->FileName = QStringLiteral("LimnoroNG.MultiV2.trc");
    Trace->Application = QStringLiteral("LimnoroNG.MultiV2");
    Log->FileName = QStringLiteral("limnoro.log");
    Log->Application = QStringLiteral("LimnoroNG.MultiV2");
    Log->Trace = Trace;
    GetCommandLineParams(aArgs, CmdLine, nullptr);
    fArgs = aArgs;

    Link.OnSent = [this](const uint8_t *aBuf, int aLen) {
        if (Admin) {
            if (aLen > 1)
                Admin->AdminBarWriteCmd(aBuf[1]);
            Admin->AdminBarWriteTimeout(TimAction.interval());
            Admin->AdminBarWriteError(DetectPkt.NumPktErr);
        }
    };
    ReadMD.FileDTA = &Files.ActualDTA;
    ReadMD.FileLOG = &Files.ActualLOG;
    Session.CurrentUser = [this] { return OptEnv.sUserID; };
    Session.OnJob = [this](const QString &aAction) { Bar(aAction); };
    Session.OnCmdStart = [this](int aJob) { CmdStarted(aJob); };
    Session.OnCmdOK = [this] { CmdOK(); };
    Session.OnCmdError = [this] { CmdError(); };

    ClientSocket.OnLookup = [this](TKVClientSocket *) { Memo(TxtSearchingFor().arg(sTargetIP)); };
    ClientSocket.OnConnecting = [this](TKVClientSocket *) { Memo(TxtConnecting()); };
    ClientSocket.OnConnect = [this](TKVClientSocket *) {
        Memo(TxtConnectedTo().arg(sTargetIP).arg(iTargetPort));
        IsConnected = true;
        TimExec.start();
    };
    ClientSocket.OnDisconnect = [this](TKVClientSocket *) { RemoteClosed(); };
    ClientSocket.OnError = [this](TKVClientSocket *, int aCode) {
        if (!IsConnected && !IsFirstCall && !ClientSocket.Active() && !TimExec.isActive() && ExecMD.NumOfItem == 0)
            return; // nothing open: a late report of a connection already ended
        Memo(TxtErrorCode().arg(aCode));
        const QString text =
            LangText("Verbindung zu %1 [Port %2] fehlgeschlagen:\r\n%3", "Connection to %1 [port %2] failed:\r\n%3")
                .arg(sTargetIP)
                .arg(iTargetPort)
                .arg(ClientSocket.ErrorText());
        Log->LogIt(svERROR, text);
        ConnectOFF(true);
        Message(text, mtError, {mbOK});
    };
    Session.OnQueryStart = [this] {
        Memo(TxtSearchingMDL());
        Session.UseXL = OptEnv.bUseXL;
        Wait(true);
    };
    // The value and status jobs end every command sequence: what the
    // command said while it ran gives the status bar back to its panels.
    Session.OnPollStart = [this] {
        Session.UseXL = OptEnv.bUseXL;
        CmdStatusText(QString());
    };
    ExecMD.OnRead = [this](TKVExecMDB *, int32_t, int32_t) { ExecMDRead(); };
    Session.PktSizeXL = [this] { return XLPktSize(); };
    Session.OnFileReadStart = [this](TKVFileReadMDB &aAction) {
        Session.UseXL = OptEnv.bUseXL;
        if (&aAction != &FileReadMD)
            Wait(true);
    };
    ExecMD.OnGraphicWrite = [this](TKVExecMDB *, int32_t, int32_t) {
        Trace->TraceIt(kTraceJobs, svINFO, QStringLiteral("[KVCmd GraphicWrite]-----------------"));
        fCmdJob = kJobGraphicWrite;
        SaveGraphList();
        MDL.GRAPHIC.ListToPkt(SPkt);
        CmdMD.DelayTime = kGraphWriteTimeoutMs;
        CmdMD.Start();
    };
    ReadMD.OnActionOK = [this](TKVAction *, int, int) { ReadOK(); };
    ReadMD.OnActionError = [this](TKVAction *, int, int) { ReadError(); };
    ReadMD.OnActionCancel = ReadMD.OnActionError;
    ReadMD.OnActionAgain = [this](TKVAction *, int, int) {
        TraceRead("AGAIN");
        ReadProgress();
    };
    ReadMD.OnPercent = [this](TKVAction *, int, int) {
        TraceRead("PERCENT");
        ReadProgress();
    };
    fReadDlgShow.setSingleShot(true);
    connect(&fReadDlgShow, &QTimer::timeout, this, [this] {
        if (ReadMD.Enabled && ReadDlg && IsConnected)
            ReadDlg->show();
    });
    ReadMD.OnActionReset = [this](TKVAction *, int, int) { TraceRead("RESET"); };
    ReadMD.OnActionTimeout = [this](TKVAction *, int, int) { TraceRead("TMO"); };
    for (TKVFileReadMDB *f : {&FileReadMD, &FileReadMdlLogMD, &FileReadRecordXmlMD}) {
        f->OnActionOK = [this, f](TKVAction *, int, int) { FileReadDone(*f, 1); };
        f->OnActionError = [this, f](TKVAction *, int, int) { FileReadDone(*f, 2); };
        f->OnActionCancel = [this, f](TKVAction *, int, int) { FileReadDone(*f, 3); };
    }
    QueryMD.OnActionOK = [this](TKVAction *, int, int) { QueryOK(); };
    QueryMD.OnActionError = [this](TKVAction *, int, int) { QueryError(); };
    QueryMD.OnActionCancel = QueryMD.OnActionError;
    ValueMD.OnActionOK = [this](TKVAction *, int, int) { ValueOK(); };
    ValueMD.OnActionError = [this](TKVAction *, int, int) { CycleError("ValuePB"); };
    ValueMD.OnActionCancel = ValueMD.OnActionError;
    StatusMD.OnActionOK = [this](TKVAction *, int, int) { StatusOK(); };
    StatusMD.OnCtrlChanged = [this](TKVAction *, int, int) { LoggerPage->ShowControlState(MDL); };
    StatusMD.OnPBi8144Changed = [this](TKVAction *, int, int aSlot) { ProbeChanged(aSlot); };
    StatusMD.OnActionError = [this](TKVAction *, int, int) { CycleError("StatusPB"); };
    StatusMD.OnActionCancel = StatusMD.OnActionError;

    // Window: the pages while connected, the status memo otherwise.
    auto *central = new QWidget(this);
    auto *lay = new QVBoxLayout(central);
    // The attention panel above the pages while the logger is programmed or
    // erased, and after it was erased.
    PanelAttention = new QLabel(central);
    PanelAttention->setObjectName(QStringLiteral("PanelAttention"));
    PanelAttention->setTextFormat(Qt::PlainText);
    PanelAttention->setAlignment(Qt::AlignCenter);
    PanelAttention->setMinimumHeight(32);
    PanelAttention->hide();
    lay->addWidget(PanelAttention);
    Pages = new QTabWidget(central);
    Pages->setObjectName(QStringLiteral("PageControl"));
    auto *overview = new QWidget;
    overview->setObjectName(QStringLiteral("TabHPC"));
    auto *ovOuter = new QVBoxLayout(overview);
    HeaderHPC = new TOverviewHeader(overview);
    ovOuter->addWidget(HeaderHPC);
    auto *ovLay = new QHBoxLayout;
    ovOuter->addLayout(ovLay, 1);
    fOverviewRow = ovLay;
    for (int n = 0; n < kOverviewChannels; ++n) {
        auto *col = new QVBoxLayout;
        OverviewNames[size_t(n)] = new QLabel(overview);
        OverviewNames[size_t(n)]->setTextFormat(Qt::PlainText);
        OverviewNames[size_t(n)]->setObjectName(QStringLiteral("LabelAutoPB%1Name").arg(n));
        OverviewColumns[size_t(n)] = new QWidget(overview);
        OverviewColumns[size_t(n)]->setObjectName(QStringLiteral("PanelAutoPB%1Main").arg(n));
        OverviewColumns[size_t(n)]->setFixedWidth(198);
        OverviewColumns[size_t(n)]->setAutoFillBackground(true);
        QPalette pal = OverviewColumns[size_t(n)]->palette();
        pal.setColor(QPalette::Window, QColor(192, 192, 192));
        OverviewColumns[size_t(n)]->setPalette(pal);
        col->addWidget(new QLabel(LangText("Kanal %1", "Channel %1").arg(n + 1), overview));
        col->addWidget(OverviewNames[size_t(n)]);
        col->addWidget(OverviewColumns[size_t(n)], 1);
        ovLay->addLayout(col);
    }
    ovLay->addStretch(1);
    Pages->addTab(overview, LangText("Ü&bersicht", "&Overview"));
    LoggerPage = new TLoggerPage;
    Pages->addTab(LoggerPage, QStringLiteral("M&DL"));
    ProbePage = new TProbePage;
    Pages->addTab(ProbePage, LangText("&Sonden", "Pro&bes"));
    connect(ProbePage->ListBoxPBi8144, &QListWidget::currentRowChanged, this, [this](int aRow) {
        if (IsConnected && ProbePage->SelectSlot(MDL, aRow)) {
            const bool sensors = MDL.PB[size_t(aRow)].NumOfSen > 0;
            Acts.SetModeTOC->setEnabled(sensors);
            Acts.OptionsSenSelectPB->setEnabled(sensors);
        }
    });
    GridAI = new QTableWidget;
    GridAI->setObjectName(QStringLiteral("GridAI"));
    GridAI->setEditTriggers(QAbstractItemView::NoEditTriggers);
    Pages->addTab(GridAI, QStringLiteral("A&nalog-IN"));
    GridDI = new QTableWidget;
    GridDI->setObjectName(QStringLiteral("GridDI"));
    GridDI->setEditTriggers(QAbstractItemView::NoEditTriggers);
    Pages->addTab(GridDI, QStringLiteral("D&igital-IN"));
    // Table page: the administrator's raw-value switch above the grid; the
    // grid only once the recording has begun.
    TabTable = new QWidget;
    TabTable->setObjectName(QStringLiteral("TabTable"));
    auto *tableLay = new QVBoxLayout(TabTable);
    tableLay->setContentsMargins(0, 0, 0, 0);
    PanelTabAdmin = new QWidget(TabTable);
    PanelTabAdmin->setObjectName(QStringLiteral("PanelTabAdmin"));
    auto *adminLay = new QHBoxLayout(PanelTabAdmin);
    adminLay->setContentsMargins(4, 2, 4, 2);
    CheckBoxAdmin =
        new QCheckBox(LangText("Rohwerte anzeigen (Administrator)", "Show raw values (administrator)"), PanelTabAdmin);
    CheckBoxAdmin->setObjectName(QStringLiteral("CheckBoxAdmin"));
    adminLay->addWidget(CheckBoxAdmin);
    adminLay->addStretch(1);
    GridDTA = new TKVGridDTA_MDLV2(TabTable);
    GridDTA->setObjectName(QStringLiteral("GridDTA"));
    GridDTA->fFileDTA = &Files.MainDTA;
    GridDTA->fFileLOG = &Files.MainLOG;
    GridDTA->fTarget = &MDL;
    LblTableEmpty = new QLabel(TxtNoEntries(), TabTable);
    LblTableEmpty->setObjectName(QStringLiteral("LabelTableEmpty"));
    LblTableEmpty->setAlignment(Qt::AlignCenter);
    tableLay->addWidget(PanelTabAdmin);
    tableLay->addWidget(GridDTA, 1);
    tableLay->addWidget(LblTableEmpty, 1);
    Pages->addTab(TabTable, LangText("&Tabelle", "&Table"));
    connect(CheckBoxAdmin, &QCheckBox::toggled, this, [this](bool aOn) { SetAdminValues(aOn); });
    auto *logPage = new QWidget;
    auto *logLay = new QVBoxLayout(logPage);
    GridLOG = new TKVGridLOG_MDLV2(logPage);
    GridLOG->setObjectName(QStringLiteral("GridLOG"));
    GridLOG->fFileLOG = &Files.MainLOG;
    GridLOG->fTarget = &MDL;
    LblNoEntries = new QLabel(TxtNoEntries(), logPage);
    LblNoEntries->setAlignment(Qt::AlignCenter);
    logLay->addWidget(GridLOG, 1);
    logLay->addWidget(LblNoEntries, 1);
    Pages->addTab(logPage, LangText("&Protokoll", "&Log"));
    auto *mdlLogPage = new QWidget;
    auto *mdlLogLay = new QVBoxLayout(mdlLogPage);
    LblLogOutdated = new QLabel(LangText("ACHTUNG: Die Logdatei ist möglicherweise veraltet, bitte aktualisieren !",
                                         "ATTENTION: The log file may be out of date, please refresh it!"),
                                mdlLogPage);
    LblLogOutdated->setObjectName(QStringLiteral("LabelLogOutdated"));
    LblLogOutdated->setStyleSheet(QStringLiteral("background: red; color: white; font-weight: bold; padding: 4px"));
    MemoMdlLog = new QPlainTextEdit(mdlLogPage);
    MemoMdlLog->setObjectName(QStringLiteral("MemoMdlLog"));
    MemoMdlLog->setReadOnly(true);
    MemoMdlLog->setLineWrapMode(QPlainTextEdit::NoWrap);
    mdlLogLay->addWidget(LblLogOutdated);
    mdlLogLay->addWidget(MemoMdlLog, 1);
    Pages->addTab(mdlLogPage, LangText("&3-Logdatei", "&3-Log file"));
    Pages->hide();
    StatusMemo = new QPlainTextEdit(central);
    StatusMemo->setObjectName(QStringLiteral("StatusMemo"));
    StatusMemo->setReadOnly(true);
    lay->addWidget(Pages, 1);
    lay->addWidget(StatusMemo, 1);
    setCentralWidget(central);

    Acts.Create(this);
    CreateGraphPart();
    ActConnect = Acts.Connect;
    ActRecRead = Acts.RecRead;
    ActLogFileRefresh = Acts.LogFileRefresh;
    ActLogFileErase = Acts.LogFileErase;
    ActConnect->setToolTip(TxtConnectHint());
    connect(ActConnect, &QAction::triggered, this, [this] { ConnectExecute(); });
    connect(Acts.EndProgram, &QAction::triggered, this, &QWidget::close);
    connect(ActRecRead, &QAction::triggered, this, [this] { RecReadAsk(); });
    connect(ActLogFileRefresh, &QAction::triggered, this, [this] { LogFileRefreshExecute(); });
    connect(ActLogFileErase, &QAction::triggered, this, [this] { LogFileEraseExecute(); });
    connect(Acts.OptionsEnv, &QAction::triggered, this, [this] { OptionsEnvExecute(); });
    connect(Acts.OptionsTarget, &QAction::triggered, this, [this] { OptionsTargetExecute(); });
    connect(Acts.ShowInfos, &QAction::triggered, this, [this] { ShowInfosExecute(); });
    connect(Acts.GraphSave, &QAction::triggered, this, [this] { GraphSaveExecute(); });
    InitDeviceCommands();
    InitSensorPages();
    InitInputOptions();
    InitLocationCommands();
    InitCoreLeftovers();
    StatusTimer.setInterval(kStatusClockMs);
    connect(&StatusTimer, &QTimer::timeout, this, [this] {
        LblClock->setText(QDateTime::currentDateTime().toString(QStringLiteral("dd.MM.yyyy  hh:mm:ss")));
    });
    StatusTimer.start();
    HotKeys = new TKVHotKeyManager(this);
    HotKeys->OnHotKeyPressed = [this](quint32 aKey, quint16) { HotKeyPressed(aKey); };
    TimHotkeys.setInterval(kHotKeyTickMs);
    connect(&TimHotkeys, &QTimer::timeout, this, [this] { UpdateHotKeys(); });
    TimHotkeys.start();

    LblState = new QLabel(this);
    LblState->setObjectName(QStringLiteral("LblState"));
    LblTarget = new TElidedLabel(this, 60); // the address gives way after the folder
    LblTarget->setObjectName(QStringLiteral("LblTarget"));
    LblIdent = new QLabel(this);
    LblIdent->setObjectName(QStringLiteral("LblIdent"));
    for (QLabel *l : {LblState, LblTarget, LblIdent})
        l->setFrameStyle(QFrame::Panel | QFrame::Sunken);
    statusBar()->addWidget(LblState);
    statusBar()->addWidget(LblTarget);
    statusBar()->addWidget(LblIdent, 1);
    LblProject = new TElidedLabel(this);
    LblProject->setObjectName(QStringLiteral("LblProject"));
    LblUser = new QLabel(this);
    LblUser->setObjectName(QStringLiteral("LblUser"));
    for (QLabel *l : {LblProject, LblUser}) {
        l->setFrameStyle(QFrame::Panel | QFrame::Sunken);
        l->setTextFormat(Qt::PlainText);
        statusBar()->addPermanentWidget(l);
    }
    LblClock = new QLabel(this);
    LblClock->setObjectName(QStringLiteral("LblClock"));
    LblClock->setFrameStyle(QFrame::Panel | QFrame::Sunken);
    statusBar()->addPermanentWidget(LblClock);
    ShowState(false);
}

TMainForm::~TMainForm() {
    ClientSocket.OnDisconnect = nullptr;
    ClientSocket.OnError = nullptr;
    for (QTimer *t : {&TimExec, &TimAction, &TimCountdown, &StatusTimer, &TimHotkeys})
        t->stop();
    ClientSocket.Close();
    // The pages, grids, panels and dialogs point into the logger image, the
    // files and the options of this window: they go while those members
    // still live (QWidget would free them only after the members are gone).
    // Nothing they signal on the way out reaches this window.
    for (QObject *o : findChildren<QObject *>())
        o->blockSignals(true);
    std::vector<QPointer<QWidget>> widgets;
    for (QWidget *w : findChildren<QWidget *>(Qt::FindDirectChildrenOnly))
        widgets.emplace_back(w);
    for (const QPointer<QWidget> &w : widgets)
        delete w.data(); // one may have taken another with it

    Admin = nullptr;
    SelectGraphDlg = nullptr;
    GraphEditDlg = nullptr;
    ReadDlg = nullptr;
}

void TMainForm::showEvent(QShowEvent *e) {
    QMainWindow::showEvent(e);
    if (fShown)
        return;
    fShown = true;
    FormShow();
}

void TMainForm::FormShow() {
    resize(kWindowWidth, kWindowHeight);
    setWindowTitle(Title() + QStringLiteral("  V ") +
                   GetFileVersionStr(QCoreApplication::applicationFilePath(), false));

    TableOptions.SetDefaults();
    TableOptions.LoadFromRegistry(kvplatform::HKEY_CURRENT_USER, QString::fromLatin1(kRegKeyMulti));
    OptEnv.SetDefaults();
    OptEnv.LoadFromRegistry(kvplatform::HKEY_CURRENT_USER, QString::fromLatin1(kRegKeyMulti),
                            QString::fromLatin1(kRegKeySetup));
    LoadFromRegistry();
    const QString optIP = OptEnv.sTargetIP;
    const int optPort = OptEnv.iTargetPort, optID = OptEnv.iTargetID, optType = OptEnv.iTargetType;
    bIsAdmin = CmdLine.bIsAdmin;
    sTargetIP = CmdLine.sTargetIP.isEmpty() ? optIP : CmdLine.sTargetIP;
    iTargetPort = CmdLine.iTargetPort ? CmdLine.iTargetPort : optPort;
    iTargetID = CmdLine.iTargetID ? CmdLine.iTargetID : optID;
    iTargetType = CmdLine.iTargetType ? CmdLine.iTargetType : optType;
    sPrjPath = CmdLine.sPrjPath;
    sPrjName = CmdLine.sPrjName;
    sPrjInfo = CmdLine.sPrjInfo;

    Env->FindAndSetProgramPath();
    Env->FindAndSetDataPath();
    Env->FindAndSetSetupPath();
    Env->FindAndSetAsciiPath();
    Env->FindAndSetImportPath();
    Env->FindAndSetExportPath();
    Env->FindAndSetTempPath();
    Env->GetParametersFromRegistry();
    if (sPrjPath.isEmpty()) {
        Env->FindAndSetActiveProject();
        sPrjPath = Env->ActiveProject.sPath;
        sPrjName = Env->ActiveProject.sName;
        sPrjInfo = Env->ActiveProject.sInfo;
    }
    Trace->Directory = Env->sPathTemp;
    Log->Directory = Env->sPathTemp;
    if (CmdLine.TraceLevel > 0)
        Trace->TraceLevel = CmdLine.TraceLevel;
    // Parsed again now that the trace has its folder and level, so that the
    // arguments are traced; the values come out the same.
    GetCommandLineParams(fArgs, CmdLine, Trace);
    ShowTarget();

    try {
        Dbs->LoadFromFile(Env->sPathSetup);
    } catch (const std::exception &e) {
        Log->LogIt(svERROR, QString::fromLocal8Bit(e.what()));
    }
    if (CmdLine.iIndexDEV >= 0 && CmdLine.iIndexAP >= 0 && Dbs->APDataSet && Dbs->DEVDataSet) {
        const bool ap = LocateByIndex(*Dbs->APDataSet, CmdLine.iIndexAP) >= 0;
        const bool dev = LocateByIndex(*Dbs->DEVDataSet, CmdLine.iIndexDEV) >= 0;
        bDbsAvailable = ap && dev;
        if (dev) {
            sTargetDesc = Dbs->DEVDataSet->FieldByName(QStringLiteral("Description"))->AsString();
            sTargetInfo = Dbs->DEVDataSet->FieldByName(QStringLiteral("Information"))->AsString();
        }
    }

    IsLocal = iTargetID == 0 && iTargetType == 0;
    SPkt.CheckID = RPkt.CheckID = !IsLocal;
    SPkt.SerialID = RPkt.SerialID = uint16_t(iTargetID & 0xFFFF);
    SPkt.TypeID = RPkt.TypeID = uint8_t(iTargetType & 0xFF);

    Log->LogIt(svINFO, QStringLiteral("%1 started at %2")
                           .arg(Title(), QDateTime::currentDateTime().toString(QStringLiteral("dd.MM.yy hh:mm:ss"))));
    if (bIsAdmin) {
        Log->LogIt(svINFO, QStringLiteral("Administrator mode (ADMIN=TRUE)"));
        Admin = new TAdminForm(this);
        Admin->mTraceFilename = Trace->GetFullPath();
        Admin->setGeometry(geometry().left() + frameGeometry().width() + 2, geometry().top(), 500, height());
        Admin->show();
    }
    SetToolBars(this, Acts.MainBars, false, Env->iMainToolBarSize, Env->iColorGroup, Env->iMainToolBarPos);
    PlaceToolBars(Acts.GraphBars, false, Env->iGraphToolBarSize, Env->iColorGroup, Env->iGraphToolBarPos);
    PlaceToolBars(Acts.GraphListBars, false, Env->iGraphListBarSize, Env->iColorGroup, Env->iGraphListBarPos);
    GraphPage->FitListToBars(Acts.GraphListBars);
    const bool project = !Env->ActiveProject.sName.isEmpty() &&
                         Env->ActiveProject.sName.compare(QStringLiteral("default"), Qt::CaseInsensitive) != 0;
    LblProject->setText(project ? TxtProject() + QStringLiteral(": ") + sPrjName + QStringLiteral(" (") + sPrjPath +
                                      QStringLiteral(")")
                                : TxtMeasurementDataDirectory() + QStringLiteral(": ") + sPrjPath);
    LblUser->setText(OptEnv.sUserID + QStringLiteral(" (") + OptEnv.sUserName + QStringLiteral(")"));
    EnableUnConnectedActions();
    Acts.ShowInfos->setChecked(OptEnv.bShowInfo);
    Trace->TraceIt(3, svINFO, QStringLiteral("Program started"));
}

QString TMainForm::AddressText() const {
    return sTargetIP + QStringLiteral(" [") + QString::number(iTargetPort) + QStringLiteral("] MDL #") +
           QString::number(iTargetID);
}

void TMainForm::ShowTarget() { LblTarget->setText(TxtRemoteConnection() + QStringLiteral(": ") + AddressText()); }

void TMainForm::ShowState(bool aConnected) {
    LblState->setText(aConnected ? LangText("Verbunden", "Connected") : LangText("Nicht verbunden", "Not connected"));
    ActConnect->setText(aConnected ? LangText("&Verbindung beenden", "&End connection")
                                   : LangText("&Verbindung herstellen", "&Establish connection"));
    ActConnect->setToolTip(aConnected ? LangText("Verbindung zur Sonde beenden", "End connection to probe")
                                      : LangText("Verbindung zur Sonde herstellen", "Establish connection to probe"));
}

void TMainForm::ShowIdentity() {
    LblIdent->setText(
        QStringLiteral("%1 #%2  %3").arg(MDL.MAIN.sNameID).arg(MDL.MAIN.iSerialID).arg(MDL.MAIN.sVersion));
}

void TMainForm::ShowOverview() { HeaderHPC->ShowFrom(*LoggerPage); }

void TMainForm::MarkStatusOutdated() {
    // The overview's and the sensor pages' headers are copies of the
    // logger page's labels: they turn grey with them.
    LoggerPage->MarkStatusOutdated();
    HeaderHPC->ShowFrom(*LoggerPage);
    TabMain->ShowHeader(*LoggerPage);
}

void TMainForm::Memo(const QString &aText) {
    if (StatusMemo->isVisible() || !IsConnected)
        StatusMemo->appendPlainText(aText);
}

int TMainForm::Message(const QString &aText, TMsgDlgType aType, TMsgDlgButtons aButtons) {
    if (OnMessage)
        return OnMessage(aText, aType, aButtons);
    return ShowMsgDlg(aText, aType, aButtons);
}

void TMainForm::ConnectExecute() {
    if (IsConnected || IsFirstCall) {
        if (KeepUnsavedChanges())
            return;
        ConnectOFF(false);
    } else {
        ConnectON();
    }
}

bool TMainForm::KeepUnsavedChanges() {
    // Only No goes on to disconnect: Yes saves first (the connection stays
    // open for the writes), Cancel keeps everything as it is.
    int answer = mrNone;
    if (IsGrpListChanged) {
        answer =
            Message(LangText("Die Grafikeinstellungen wurden geändert !\r\nWollen sie die Einstellungen speichern ?",
                             "The graph settings have been changed!\r\nDo you want to save the settings?"),
                    mtWarning, {mbYes, mbNo, mbCancel});
        if (answer == mrYes) {
            ExecMD.Flush();
            IsNewCmdPending = true;
            ExecMD.Insert(kJobGraphicWrite);
            ExecMD.Insert(kJobValue);
        }
    } else if (MDL.DESK.IsDesktopChanged()) {
        answer = Message(LangText("Die Seite 'Übersicht' wurde geändert !\r\nWollen sie die Änderungen speichern ?",
                                  "The page 'Overview' has been changed!\r\nDo you want to save the changes?"),
                         mtWarning, {mbYes, mbNo, mbCancel});
        if (answer == mrYes)
            TabMainSaveExecute();
    }
    return answer == mrYes || answer == mrCancel;
}

void TMainForm::ConnectON() {
    Trace->TraceIt(3, svINFO, QStringLiteral("Try to connect to %1 Port=%2").arg(sTargetIP).arg(iTargetPort));
    if (iTargetPort < 1 || iTargetPort > 65535 || sTargetIP.isEmpty()) {
        Message(LangText("Keine gültige Adresse: %1", "Not a valid address: %1").arg(AddressText()), mtError, {mbOK});
        return;
    }
    IsFirstCall = true;
    IsNewCmdPending = false;
    KeepDisabled = false;
    IsGrpListChanged = false;
    IsAutoReadError = false;
    DisableAllActions();
    statusBar()->showMessage(TxtConnectStarted());
    Session.Open(sTargetIP, uint16_t(iTargetPort), uint16_t(iTargetID & 0xFFFF), uint8_t(iTargetType & 0xFF));
}

void TMainForm::ConnectOFF(bool /*aError*/) {
    Trace->TraceIt(3, svINFO, QStringLiteral("Connect: OFF"));
    const bool wasReading = ReadMD.Enabled;
    Session.StopActions();
    // What a broken read brought is kept: merged like a finished read.
    if (wasReading) {
        fReadDlgShow.stop();
        if (ReadDlg)
            ReadDlg->hide();
        MergeRead();
    }
    Wait(false);
    IsFirstCall = false;
    ExecMD.Clear();
    ExecMD.SignalOK();
    TimExec.stop();
    Pages->hide();
    HideAttention();
    StatusMemo->show();
    Files.MarkNotInitialised();
    ProbePage->ClearProbeDetail();
    for (int n = 0; n < kOverviewChannels; ++n) {
        ClearProbeColumn(OverviewColumns[size_t(n)]);
        OverviewNames[size_t(n)]->clear();
    }
    ProbePage->ListBoxPBi8144->clear();
    ProbePage->ListBoxPBi8144ItemIndexAct = -1;
    ClearSensorPages();
    HeaderHPC->Clear();
    IsConnected = false;
    MDL.InitMDL();
    ClientSocket.Close();
    KeepDisabled = false;
    ClearGraphPart();
    EnableUnConnectedActions();
    ShowState(false);
    LblIdent->clear();
    CoreConnectOFF();
    statusBar()->clearMessage();
    Trace->TraceIt(3, svINFO, QStringLiteral("Connection to %1 Port=%2 closed").arg(sTargetIP).arg(iTargetPort));
}

void TMainForm::RemoteClosed() {
    Memo(TxtConnectionClosed());
    if (!IsConnected && !IsFirstCall)
        return;
    const QString text = LangText("Die Verbindung zu %1 wurde von der Gegenstelle getrennt.",
                                  "The connection to %1 was closed by the remote side.")
                             .arg(AddressText());
    Log->LogIt(svERROR, text);
    ConnectOFF(true);
    Message(text, mtError, {mbOK});
}

void TMainForm::QueryOK() {
    if (!QueryMD.bMDLogActive) {
        Log->LogIt(svINFO, QStringLiteral("Connected to MDL but running in service-mode"));
        ConnectOFF(true);
        Message(TxtServiceMode(), mtError, {mbOK});
        return;
    }
    if (MDL.MAIN.iSerialID == 0 || MDL.MAIN.iTypeID == 0) {
        Log->LogIt(svINFO, QStringLiteral("Connected to MDL but invalid data, no serial ID received."));
        ConnectOFF(true);
        Message(TxtInvalidData(), mtError, {mbOK});
        return;
    }
    ++QueryCount;
    RecStatusOld = 255;
    IsNewCmdPending = false;
    Wait(false);
    IsConnected = true;
    KeepDisabled = false;
    StatusMemo->hide();
    HideAttention();
    CheckBoxAdmin->setChecked(false);
    GridDTA->fIsAdmin = GridLOG->fIsAdmin = false;
    Pages->show();
    Pages->setCurrentIndex(0);
    ShowIdentity();
    ShowState(true);
    statusBar()->clearMessage();
    ShowLoggerPages(true);
    ShowOverview();
    BuildSensorPages();
    ExecMD.SignalOK();
    InitPathsAfterQuery();
    Files.InitMainFiles(MDL, sPrjPath, Trace);
    if (MDL.STATUS.iRecStatus >= 2) {
        if (Files.MainDataReady()) {
            UpdateTablePage();
            UpdateLogPage();
            ShowGraphPart();
            SaveGraphList();
        }
        MDL.SaveToFile(Files.sPathDEV);
        if (MDL.READ.iNumOfRec > 0 && MDL.TIME.First > 0 && OptEnv.bAutoRead) {
            const uint32_t from = Files.MainDTA.IsInitDone() && Files.MainDataExists() && Files.MainDTA.NumOfRec() > 0
                                      ? Files.MainDTA.Last() + 1
                                      : MDL.TIME.First;
            PrepareRead(from, MDL.TIME.Last);
            ExecMD.Insert(kJobValue);
            ExecMD.Insert(kJobRead);
            EnableConnectedActions();
            DisableAllActions();
        } else {
            EnableConnectedActions();
        }
    } else {
        EnableConnectedActions();
    }
    UpdateTablePage();
    UpdateLogPage();
    LblLogOutdated->show();
    if (QFileInfo::exists(sRootPathMDLLOG))
        LoadMdlLogMemo();
    ExecMD.Insert(kJobValue);
    CoreQueryOK();
    IsFirstCall = false;
    Log->LogIt(svINFO, QStringLiteral("Connected to MDL [%1 #%2, Status=\"%3\"]")
                           .arg(MDL.MAIN.sNameID)
                           .arg(MDL.MAIN.iSerialID)
                           .arg(RecStatusToText(MDL.STATUS.iRecStatus)));
}

void TMainForm::QueryError() {
    HideAttention();
    statusBar()->clearMessage();
    ConnectOFF(true);
    Message(TxtNoConnection(), mtError, {mbOK});
}

void TMainForm::ValueOK() {
    ++ValueCount;
    if (MDL.NumAI() > 0)
        UpdateGridAI(*GridAI, MDL);
    if (MDL.NumDI() > 0)
        UpdateGridDI(*GridDI, MDL);
    if (MDL.NumPB() > 0) {
        ProbePage->UpdateProbeDetail(MDL);
        ProbePage->UpdateProbeWell(MDL);
        for (int n = 0; n < std::min(kOverviewChannels, MDL.NumPB()); ++n)
            UpdateProbeColumn(MDL.PB[size_t(n)], OverviewColumns[size_t(n)], QStringLiteral("PBAUTO_%1_").arg(n));
    }
    ShowOverview();
    RefreshSensorPages();
    CoreValueOK();
    ExecMD.SignalOK();
    ExecMD.Insert(kJobStatus);
}

void TMainForm::StatusOK() {
    ++StatusCount;
    ExecMD.SignalOK();
    // The cycle never piles up jobs while no user command waits; and no
    // automatic read is prepared while one does, nor after a failed read.
    if (!IsNewCmdPending) {
        ExecMD.Flush();
        if (MDL.STATUS.iRecStatus > 1 && MDL.READ.iNumOfRec > 0 && OptEnv.bAutoRead && !IsAutoReadError &&
            !Files.MainDTA.Path().isEmpty()) {
            if (!Files.MainDataExists()) {
                PrepareRead(0, kReadToEnd);
                ExecMD.Insert(kJobRead);
            } else if (Files.MainDTA.IsInitDone() && Files.MainDTA.Last() < (MDL.TIME.Last & 0x7FFFFFFFu)) {
                PrepareRead(Files.MainDTA.Last() + 1, kReadToEnd);
                ExecMD.Insert(kJobRead);
            }
        }
    }
    ExecMD.Insert(kJobValue);
    LoggerPage->ShowRecordingStatus(MDL);
    ShowOverview();
    TabMain->ShowHeader(*LoggerPage);
    if (MDL.STATUS.iRecStatus != RecStatusOld)
        EnableConnectedActions();
    RecStatusOld = MDL.STATUS.iRecStatus;
    CoreStatusOK();
}

void TMainForm::CycleError(const char *aWhat) {
    Trace->TraceIt(1, svERROR, QString::fromLatin1(aWhat) + QStringLiteral(" action failed"));
    if (!IsConnected)
        return;
    const int r = Message(TxtConnectionInterrupted(), mtError, {mbOK, mbRetry});
    if (r == mrRetry && ClientSocket.Active()) {
        ExecMD.SignalOK();
        ExecMD.Insert(kJobDelay, 0, kRetryPauseMs);
        ExecMD.Insert(kJobValue);
        return;
    }
    ConnectOFF(true);
    if (r == mrRetry)
        ConnectON();
}

// ---- Input and display options: analog and digital inputs, probe display ----
// The options dialogs fill the WRITE set of the input or probe sensor; the
// write job sends it, the read job after it refreshes READ and the page, and
// the value job ends the sequence.

namespace {
// Bit 0 of the logger's status options: its analog inputs can filter.
constexpr int32_t kStatusOptMedian = 0x01;

QString TxtSensorOptionsNotSaved() {
    return LangText("Die Sensoreinstellungen konnten nicht gespeichert werden.",
                    "The sensor settings could not be saved.");
}
} // namespace

void TMainForm::InitInputOptions() {
    const struct {
        TKVExecMDB::TOnExecute *job;
        TKVSenOptionMDB *action;
        const char *name;
    } jobs[] = {{&ExecMD.OnSenOptionAIRead, &SenOptionAIReadMD, "KVSenOptionsAIRead"},
                {&ExecMD.OnSenOptionAIWrite, &SenOptionAIWriteMD, "KVSenOptionsAIWrite"},
                {&ExecMD.OnSenOptionDIRead, &SenOptionDIReadMD, "KVSenOptionsDIRead"},
                {&ExecMD.OnSenOptionDIWrite, &SenOptionDIWriteMD, "KVSenOptionsDIWrite"}};
    for (const auto &j : jobs) {
        const QString name = QString::fromLatin1(j.name);
        TKVSenOptionMDB *action = j.action;
        *j.job = [this, name, action](TKVExecMDB *, int32_t, int32_t) {
            Trace->TraceIt(kTraceJobs, svINFO, QLatin1Char('[') + name + QStringLiteral("]-----------------"));
            Bar(name);
            action->Start();
        };
    }
    // Writes: OK lets the read queued after them follow.
    SenOptionAIWriteMD.OnActionOK = [this](TKVAction *, int, int) { ExecMD.SignalOK(); };
    SenOptionDIWriteMD.OnActionOK = SenOptionAIWriteMD.OnActionOK;
    // A refused write clears KeepDisabled for both kinds of input: the read
    // after it may fail as well, and the actions must not stay disabled.
    const auto writeFailed = [this](const char *aLog) {
        Log->LogIt(svERROR, QString::fromLatin1(aLog));
        Message(TxtSensorOptionsNotSaved(), mtError, {mbOK});
        ExecMD.SignalOK();
        KeepDisabled = false;
        EnableConnectedActions();
    };
    SenOptionAIWriteMD.OnActionError = [writeFailed](TKVAction *, int, int) { writeFailed("Unable to save AI-Data"); };
    SenOptionAIWriteMD.OnActionCancel = SenOptionAIWriteMD.OnActionError;
    SenOptionDIWriteMD.OnActionError = [writeFailed](TKVAction *, int, int) { writeFailed("Unable to save DI-Data"); };
    SenOptionDIWriteMD.OnActionCancel = SenOptionDIWriteMD.OnActionError;
    // Reads: the page's grid rebuilt from READ.
    using TGridFill = void (*)(QTableWidget &, const TKVTarget_MDLV2 &);
    const auto readDone = [this](QTableWidget *aGrid, TGridFill aBuild, TGridFill aUpdate) {
        return [this, aGrid, aBuild, aUpdate](TKVAction *, int, int) {
            KeepDisabled = false;
            EnableConnectedActions();
            IsNewCmdPending = false;
            aBuild(*aGrid, MDL);
            aUpdate(*aGrid, MDL);
            ExecMD.SignalOK();
        };
    };
    SenOptionAIReadMD.OnActionOK = readDone(GridAI, BuildGridAI, UpdateGridAI);
    SenOptionDIReadMD.OnActionOK = readDone(GridDI, BuildGridDI, UpdateGridDI);
    // A failed read ends the sequence too, so the actions come back.
    const auto readFailed = [this](TKVAction *, int, int) {
        IsNewCmdPending = false;
        KeepDisabled = false;
        EnableConnectedActions();
        ExecMD.SignalOK();
    };
    SenOptionAIReadMD.OnActionError = SenOptionAIReadMD.OnActionCancel = readFailed;
    SenOptionDIReadMD.OnActionError = SenOptionDIReadMD.OnActionCancel = readFailed;

    connect(Acts.OptionsAI, &QAction::triggered, this, [this] { OptionsAIExecute(); });
    connect(Acts.OptionsDI, &QAction::triggered, this, [this] { OptionsDIExecute(); });
    connect(Acts.OptionsSenSelectPB, &QAction::triggered, this, [this] { OptionsSenSelectPBExecute(); });
    // The input grids and the probe list carry their options as pop-up menu.
    for (QTableWidget *g : {GridAI, GridDI}) {
        g->setSelectionBehavior(QAbstractItemView::SelectRows);
        g->setSelectionMode(QAbstractItemView::SingleSelection);
        g->setContextMenuPolicy(Qt::ActionsContextMenu);
    }
    GridAI->addAction(Acts.OptionsAI);
    GridDI->addAction(Acts.OptionsDI);
    ProbePage->ListBoxPBi8144->setContextMenuPolicy(Qt::ActionsContextMenu);
    ProbePage->ListBoxPBi8144->addAction(Acts.OptionsSenSelectPB);
    connect(&StatusTimer, &QTimer::timeout, this, [this] { InputOptionsEnableByPage(); });
}

void TMainForm::InputOptionsEnableByPage() {
    // While the pages are shown each input family's options act only on its
    // own page, and not while a command sequence keeps the actions disabled.
    if (!Pages->isVisible() || KeepDisabled)
        return;
    const auto onPage = [this](QWidget *aPage) {
        return Pages->isTabVisible(Pages->indexOf(aPage)) && Pages->currentWidget() == aPage;
    };
    Acts.OptionsAI->setEnabled(MDL.NumAI() > 0 && onPage(GridAI));
    Acts.OptionsDI->setEnabled(MDL.NumDI() > 0 && onPage(GridDI));
}

void TMainForm::OptionsAIExecute() {
    const int ch = GridAI->currentRow() - 1; // row 0 holds the captions
    if (ch < 0 || ch >= MDL.NumAI())
        return;
    TSenMDL &s = MDL.AI[size_t(ch)];
    TOptionsAIDlgForm dlg(this);
    dlg.InfoStr = AIOptionsCaption(ch);
    dlg.Alias = s.READ.sAlias;
    dlg.AliasUnit = s.READ.sAliasUnit;
    dlg.Min = s.READ.dRangeMin;
    dlg.Max = s.READ.dRangeMax;
    dlg.Comma = s.READ.iPrec;
    dlg.Median = s.READ.iMedian;
    dlg.CanDoMedian = (MDL.STATUS.iOptions & kStatusOptMedian) != 0;
    if (!(OnOptionsAIDialog ? OnOptionsAIDialog(dlg) : dlg.ShowModal() == mrOk))
        return;
    // The write sends the whole set (also the display length): it starts
    // from what the logger holds.
    s.WRITE = s.READ;
    s.WRITE.sAlias = dlg.Alias.left(kMaxAliasLen);
    s.WRITE.sAliasUnit = dlg.AliasUnit.left(kMaxAliasUnitLen);
    s.WRITE.dRangeMin = dlg.Min;
    s.WRITE.dRangeMax = dlg.Max;
    s.WRITE.iPrec = dlg.Comma;
    s.WRITE.iMedian = dlg.CanDoMedian ? dlg.Median : 0;
    SenOptionAIWriteMD.IndexAI = SenOptionAIReadMD.IndexAI = ch;
    QueueInputOptions(kJobSenOptionAIWrite, kJobSenOptionAIRead);
}

void TMainForm::OptionsDIExecute() {
    const int ch = GridDI->currentRow() - 1;
    if (ch < 0 || ch >= MDL.NumDI())
        return;
    TSenMDL &s = MDL.DI[size_t(ch)];
    TOptionsDIDlgForm dlg(this);
    dlg.InfoStr = DIOptionsCaption(ch);
    dlg.Alias = s.READ.sAlias;
    dlg.AliasOFF = s.READ.sAliasOFF;
    dlg.AliasON = s.READ.sAliasON;
    if (!(OnOptionsDIDialog ? OnOptionsDIDialog(dlg) : dlg.ShowModal() == mrOk))
        return;
    s.WRITE = s.READ;
    s.WRITE.sAlias = dlg.Alias.left(kMaxAliasLen);
    s.WRITE.sAliasOFF = dlg.AliasOFF.left(kMaxStateTextLen);
    s.WRITE.sAliasON = dlg.AliasON.left(kMaxStateTextLen);
    SenOptionDIWriteMD.IndexDI = SenOptionDIReadMD.IndexDI = ch;
    QueueInputOptions(kJobSenOptionDIWrite, kJobSenOptionDIRead);
}

void TMainForm::QueueInputOptions(int aWriteJob, int aReadJob) {
    ExecMD.Flush();
    IsNewCmdPending = true;
    DisableAllActions();
    ExecMD.Insert(aWriteJob);
    ExecMD.Insert(aReadJob);
    ExecMD.Insert(kJobValue);
}

void TMainForm::OptionsSenSelectPBExecute() {
    const int slot = ProbePage->ListBoxPBi8144ItemIndexAct; // the probe shown
    if (slot < 0 || slot >= MDL.NumPB())
        return;
    TOptionsSenSelectDlgForm dlg(MDL, slot, this);
    dlg.OnSettingsOK = [this](int aSlot, int aSensor) { SenDisplayWrite(aSlot, aSensor); };
    if (OnOptionsSenSelectDialog)
        OnOptionsSenSelectDialog(dlg);
    else
        dlg.ShowModal();
}

void TMainForm::SenDisplayWrite(int aSlot, int aSensor) {
    ExecMD.Flush();
    IsNewCmdPending = true;
    PBIndexMemory = aSlot;
    SNIndexMemory = aSensor;
    ExecMD.Insert(kJobSenOptionPBi8144Write);
    ExecMD.Insert(kJobSenOptionPBi8144Read);
    ExecMD.Insert(kJobValue);
}

bool TMainForm::InputOptionsCmdOK() {
    if (fCmdJob != kJobSenOptionPBi8144Write)
        return false;
    IsNewCmdPending = false; // the read-back queued after it follows
    return true;
}

bool TMainForm::InputOptionsCmdErrorReport() {
    if (fCmdJob != kJobSenOptionPBi8144Write)
        return false;
    CmdStatusText(QString());
    Trace->TraceIt(1, svERROR, QStringLiteral("Unable to save sensor options"));
    Message(TxtSensorOptionsNotSaved(), mtError, {mbOK});
    return true;
}

// ---- reading ---------------------------------------------------------------

uint16_t TMainForm::XLPktSize() const {
    return uint16_t(std::min<int>(MDL.MAIN.iMaxMDLtoPCPktSize, std::clamp(OptEnv.iXLPktsize, 0, 0xFFFF)));
}

void TMainForm::InitPathsAfterQuery() {
    const QString digits = QStringLiteral("%1").arg(MDL.MAIN.iSerialID & 0xFFF, 3, 16, QLatin1Char('0')).toUpper();
    sRootPathMDLLOG = sPrjPath + QStringLiteral("MDL") + digits + QStringLiteral(".LOG");
    sRootPathRECXML = sPrjPath + QStringLiteral("REC") + digits + QStringLiteral(".XML");
}

void TMainForm::PrepareRead(uint32_t aFrom, uint32_t aTo) {
    ReadMD.StartTime = ReadMD.fFrom = aFrom;
    ReadMD.StopTime = ReadMD.fTo = aTo;
    ReadMD.RegisterAccess = false;
    ReadMD.User = OptEnv.UserWord();
    ReadMD.UseXL = OptEnv.bUseXL;
    ReadMD.PktSizeXL = XLPktSize();
}

void TMainForm::RecReadExecute(uint32_t aFrom, uint32_t aTo) {
    Trace->TraceIt(kTraceJobs, svINFO, QStringLiteral("[RecReadExecute-OK]"));
    DisableAllActions();
    PrepareRead(aFrom, aTo);
    IsNewCmdPending = true;
    IsFirstConvert = true;
    ExecMD.Flush();
    ExecMD.Insert(kJobRead);
    ExecMD.Insert(kJobValue);
}

void TMainForm::ExecMDRead() {
    Trace->TraceIt(kTraceJobs, svINFO, QStringLiteral("[KVRead]-----------------"));
    Bar(QStringLiteral("KVRead"));
    ReadMD.UseXL = OptEnv.bUseXL;
    if (MDL.MAIN.iMaxMDLtoPCPktSize < OptEnv.iXLPktsize) {
        ReadMD.PktSizeXL = MDL.MAIN.iMaxMDLtoPCPktSize;
    } else {
        if (OptEnv.iXLPktsize == 0)
            OptEnv.iXLPktsize = kDefaultXLPktsize;
        ReadMD.PktSizeXL = OptEnv.iXLPktsize;
    }
    // Records a broken read left behind are merged first: a read appends to
    // the actual files in time order.
    if (QFileInfo::exists(Files.ActualDTA.Path()) || QFileInfo::exists(Files.ActualLOG.Path()))
        MergeRead();
    BeginRead();
    ReadMD.Start();
}

void TMainForm::TraceRead(const char *aWhat) {
    Trace->TraceIt(kTraceJobs, svINFO,
                   QStringLiteral("[KVRead] %1 fActTime = %2, %3")
                       .arg(QString::fromLatin1(aWhat))
                       .arg(ReadMD.ActTime)
                       .arg(DevTimeLocalText(ReadMD.ActTime, MDL.IsUTC())));
}

TKVMergeResult TMainForm::MergeRead() {
    const TKVMergeResult r = Files.InsertFilesAfterRead(Trace);
    if (!r.Ok && !r.Error.isEmpty()) {
        Log->LogIt(svERROR, r.Error);
        Message(LangText("Datei-E/A-Fehler:\r\n%1", "File I/O error:\r\n%1").arg(r.Error), mtError, {mbOK});
    }
    UpdateTablePage();
    UpdateLogPage();
    return r;
}

void TMainForm::FinishRead(const char *aOutcome) {
    TraceRead(aOutcome);
    EndRead();
    IsNewCmdPending = false;
    KeepDisabled = false;
    ExecMD.SignalOK();
    EnableConnectedActions();
    ShowAdminInfo();
    // Also after a failure: what arrived before it is kept.
    MergeAndShowRead();
}

void TMainForm::ReadOK() { FinishRead("OK"); }

void TMainForm::ReadError() {
    FinishRead("ERROR");
    ExecMD.Flush();
    ExecMD.Insert(kJobValue);
    IsAutoReadError = true;
    Message(TxtAutoReadCanceled(), mtError, {mbOK});
}

void TMainForm::ReadCancel() {
    if (!ReadMD.Enabled)
        return;
    TraceRead("CANCEL");
    ReadMD.Stop();
    EndRead();
    IsNewCmdPending = false;
    KeepDisabled = false;
    ExecMD.SignalOK();
    EnableConnectedActions();
    ShowAdminInfo();
    const TKVMergeResult r = MergeAndShowRead();
    // Not read again by itself right away: automatic reading waits for the
    // next connection, "Read data" reads the rest on request.
    IsAutoReadError = true;
    ExecMD.Flush();
    ExecMD.Insert(kJobValue);
    QString text = LangText("Auslesen wurde abgebrochen ..", "Reading was canceled ..") + QStringLiteral("\r\n\r\n");
    if (r.Records > 0)
        text += LangText("Bis zum Abbruch wurden %1 Datensätze, vom\r\n%2 bis %3\r\nausgelesen und gespeichert.",
                         "Until cancellation, %1 records, from\r\n%2 to %3,\r\nwere read and saved.")
                    .arg(r.Records)
                    .arg(DevTimeLocalText(r.First, MDL.IsUTC()), DevTimeLocalText(r.Last, MDL.IsUTC()));
    else
        text += LangText("Es wurden keine Daten ausgelesen.", "No data was read.");
    text += QStringLiteral("\r\n\r\n") +
            LangText("Die automatische Aktualisierung ist bis zur nächsten Verbindung abgeschaltet;\r\n"
                     "\"Daten auslesen\" (F4) liest die übrigen Daten.",
                     "Automatic updating is off until the next connection;\r\n"
                     "\"Read data\" (F4) reads the remaining data.");
    Message(text, mtInformation, {mbOK});
}

TKVMergeResult TMainForm::MergeAndShowRead() {
    Files.InitMainFiles(MDL, sPrjPath, Trace);
    const TKVMergeResult r = MergeRead();
    if (Files.MainDataReady()) {
        if (OptEnv.bAutoConvert)
            IsFirstConvert = false; // no conversion runs after a read
        ShowGraphPart();
        SaveGraphList();
    }
    return r;
}

void TMainForm::BeginRead() {
    fReadRecords = fReadLogItems = 0;
    if (!ReadDlg) {
        ReadDlg = new TReadProgressDlgForm(this);
        ReadDlg->setWindowModality(Qt::WindowModal);
        ReadDlg->OnCancel = [this] { ReadCancel(); };
    }
    ReadDlg->Begin(ReadMD.StartTime, ReadMD.StopTime, MDL.TIME.Last & 0x7FFFFFFFu, MDL.IsUTC());
    // A read of a few new records ends before the dialog would show: only
    // a read that takes a while is shown.
    fReadDlgShow.start(std::max(0, ReadDlgDelayMs));
}

void TMainForm::ReadProgress() {
    if (ReadMD.Action < kReadLogStep)
        fReadRecords = ReadMD.Count;
    else
        fReadLogItems = ReadMD.Count;
    if (ReadDlg)
        ReadDlg->Progress(ReadMD.ActTime, fReadRecords, fReadLogItems, ReadMD.Action >= kReadLogStep);
}

void TMainForm::EndRead() {
    ++ReadCount;
    fReadDlgShow.stop();
    statusBar()->clearMessage();
    if (ReadDlg)
        ReadDlg->hide();
}

void TMainForm::FileReadDone(TKVFileReadMDB &aAction, int aResult) {
    Wait(false);
    const bool mdlLog = &aAction == &FileReadMdlLogMD;
    if (mdlLog) {
        statusBar()->clearMessage();
        IsNewCmdPending = false; // the refresh sequence ends here
    }
    ExecMD.SignalOK();
    if (aResult == 1) {
        if (mdlLog && QFileInfo::exists(sRootPathMDLLOG)) {
            Pages->setCurrentWidget(MemoMdlLog->parentWidget());
            LoadMdlLogMemo();
            LblLogOutdated->hide();
        }
        return;
    }
    // A refused open ends as cancel; for the logger log, which the user asked
    // for, that is reported like a failed copy.
    if (aResult != 2 && !mdlLog)
        return;
    if (mdlLog) {
        Log->LogIt(svERROR, QStringLiteral("Unable to read Logfile from MDL"));
        Message(TxtMdlLogNotRead(), mtError, {mbOK});
    } else if (&aAction == &FileReadRecordXmlMD) {
        Log->LogIt(svERROR, QStringLiteral("Unable to read record.xml from MDL"));
        Message(TxtRecordXmlNotRead(), mtError, {mbOK});
    } else {
        Log->LogIt(svERROR, QStringLiteral("Unable to read file from MDL"));
        Message(TxtFileNotRead(), mtError, {mbOK});
    }
}

void TMainForm::LoadMdlLogMemo() {
    QFile f(sRootPathMDLLOG);
    if (!f.open(QIODevice::ReadOnly))
        return;
    MemoMdlLog->setPlainText(QStringDecoder("windows-1252").decode(f.readAll()));
}

void TMainForm::LogFileRefreshExecute() {
    // A user sequence: the next status result must not flush it.
    ExecMD.Flush();
    IsNewCmdPending = true;
    ExecMD.Insert(kJobFileReadMdlLog);
    ExecMD.Insert(kJobValue);
}

void TMainForm::LogFileEraseExecute() {
    if (Message(TxtDeleteLoggerLog(), mtWarning, {mbYes, mbNo, mbCancel}) != mrYes)
        return;
    ExecMD.Flush();
    IsNewCmdPending = true;
    ExecMD.Insert(kJobFileErase);
    ExecMD.Insert(kJobValue);
}

void TMainForm::CmdOK() {
    if (!Session.TakeCmdReply())
        return CmdError();
    if (DeviceCmdOK())
        return ExecMD.SignalOK();
    if (SensorPagesCmdOK())
        return ExecMD.SignalOK();
    if (InputOptionsCmdOK())
        return ExecMD.SignalOK();
    if (LocationCmdOK())
        return ExecMD.SignalOK();
    switch (fCmdJob) {
    case kJobSenOptionPBi8144Read:
    case kJobPrbOptionReadPBI8144: {
        IsNewCmdPending = false;
        if (PBIndexMemory == ProbePage->ListBoxPBi8144ItemIndexAct) {
            ProbePage->ShowProbeDetailHeader(MDL);
            ProbePage->UpdateProbeDetail(MDL);
            ProbePage->UpdateProbeWell(MDL);
        }
        if (QListWidgetItem *it = ProbePage->ListBoxPBi8144->item(PBIndexMemory))
            it->setText(MDL.GetFullNameOfPBi8144(PBIndexMemory));
        if (fCmdJob == kJobPrbOptionReadPBI8144) {
            CmdStatusText(QString()); // "Saving measurement point data .." is over
            ProbePage->ListBoxPBi8144->setEnabled(true);
            if (PBIndexMemory < kOverviewChannels)
                RebuildOverviewColumn(PBIndexMemory);
        }
        const bool sensors = MDL.PB[size_t(PBIndexMemory)].NumOfSen > 0;
        Acts.SetModeTOC->setEnabled(sensors);
        Acts.OptionsSenSelectPB->setEnabled(sensors);
        KeepDisabled = false;
        EnableConnectedActions();
        MDL.SaveToFile(Files.sPathDEV);
        break;
    }
    case kJobFileErase:
        IsNewCmdPending = false;
        MemoMdlLog->clear();
        QFile::remove(sRootPathMDLLOG);
        KeepDisabled = false;
        break;
    case kJobGraphicWrite:
        IsNewCmdPending = false;
        IsGrpListChanged = false;
        KeepDisabled = false;
        EnableConnectedActions();
        break;
    default: break;
    }
    ExecMD.SignalOK();
}

void TMainForm::CmdError() {
    HideAttention();
    switch (fCmdJob) {
    case kJobFileErase:
        Trace->TraceIt(1, svERROR, QStringLiteral("Unable to erase MDL.LOG"));
        Message(TxtLogFileNotDeleted(), mtError, {mbOK});
        break;
    case kJobPrbOptionReadPBI8144:
        Trace->TraceIt(1, svERROR, QStringLiteral("Read PB iOptions I8144 failed"));
        ProbePage->ListBoxPBi8144->setEnabled(true); // a measuring-point save disabled it
        break;
    case kJobGraphicWrite:
        Trace->TraceIt(1, svERROR, QStringLiteral("Saving graphic failed"));
        Message(
            LangText("Grafik-Einstellungen konnten nicht gespeichert werden.", "Graph settings could not be saved."),
            mtError, {mbOK});
        break;
    default:
        if (!InputOptionsCmdErrorReport() && !DeviceCmdErrorReport() && !SensorPagesCmdErrorReport() &&
            !LocationCmdErrorReport())
            Trace->TraceIt(1, svERROR, QStringLiteral("CmdPB action failed"));
        break;
    }
    IsNewCmdPending = false;
    KeepDisabled = false;
    EnableConnectedActions();
    ExecMD.SignalOK();
    ExecMD.Insert(kJobDelay, 0, kRetryPauseMs);
    ExecMD.Insert(kJobValue);
}

// ---- Core leftovers: help panels, countdown and logger clock, overview
// analog inputs and channel headers, admin information, graph background
// The countdown timer runs the whole time; the query and every status result
// reload its two values from the logger's actual and next times.

namespace {
// Width of the overview's first column (summary, clock, analog inputs).
constexpr int kOverviewFirstColumn = 176;
} // namespace

void TMainForm::InitCoreLeftovers() {
    // Help lines under the pages, one per page.
    HelpPanels.Create(centralWidget());
    if (auto *lay = qobject_cast<QBoxLayout *>(centralWidget()->layout()))
        lay->insertWidget(lay->indexOf(Pages) + 1, HelpPanels.Host);
    QWidget *overview = Pages->widget(0);
    HelpPanels.Add(LoggerPage, QStringLiteral("PanelMDLInfo"), TxtHelpLogger(), true);
    HelpPanels.Add(ProbePage, QStringLiteral("PanelPBi8144Info"), TxtHelpProbes());
    HelpPanels.Add(GridAI, QStringLiteral("PanelAIInfo"), TxtHelpAI());
    HelpPanels.Add(GridDI, QStringLiteral("PanelDIInfo"), TxtHelpDI());
    HelpPanels.Add(TabTable, QStringLiteral("PanelTabInfo"), TxtHelpTable());
    HelpPanels.Add(GridLOG->parentWidget(), QStringLiteral("PanelLogInfo"), TxtHelpLog());
    HelpPanels.Add(GraphPage, QStringLiteral("PanelGrpInfo"), TxtHelpGraph());
    HelpPanels.Add(TabMain, QStringLiteral("PanelMainInfo"), TxtHelpSensors());
    connect(Pages, &QTabWidget::currentChanged, this, [this] { HelpPanels.Follow(Pages); });

    // Overview: a first column with the logger's summary, its clock and
    // countdown and the analog inputs, then the four channels, each with its
    // measuring point under the name. The page scrolls when the window is
    // narrower than its columns.
    QBoxLayout *ovLay = fOverviewRow;
    overview->layout()->setContentsMargins(4, 4, 4, 4);
    ovLay->setSpacing(4);
    if (auto *lay = centralWidget()->layout())
        lay->setContentsMargins(2, 2, 2, 2);
    auto *first = new QWidget(overview);
    first->setObjectName(QStringLiteral("PanelAutoInfo"));
    first->setFixedWidth(kOverviewFirstColumn);
    auto *info = new QVBoxLayout(first);
    info->setContentsMargins(0, 0, 0, 0);
    ovLay->insertWidget(0, first);
    LabelTabHPCSystime = new QLabel(first);
    LabelTabHPCSystime->setObjectName(QStringLiteral("LabelTabHPCSystime"));
    LabelTabHPCCountdown = new QLabel(first);
    LabelTabHPCCountdown->setObjectName(QStringLiteral("LabelTabHPCCountdown"));
    for (QLabel *l : {LabelTabHPCSystime, LabelTabHPCCountdown})
        l->setStyleSheet(QStringLiteral("font-weight: bold"));
    info->addWidget(new QLabel(LangText("Logger-Zeit:", "Logger time:"), first));
    info->addWidget(LabelTabHPCSystime);
    info->addWidget(new QLabel(LangText("Nächste Messung in:", "Next measurement in:"), first));
    info->addWidget(LabelTabHPCCountdown);
    info->addSpacing(6);
    auto *aiCaption = new QLabel(LangText("Analoge Eingänge", "Analog inputs"), first);
    aiCaption->setObjectName(QStringLiteral("LabelAutoAICaption"));
    PanelAutoAI = new QWidget(first);
    PanelAutoAI->setObjectName(QStringLiteral("PanelAutoAI"));
    PanelAutoAI->setAutoFillBackground(true);
    QPalette pal = PanelAutoAI->palette();
    pal.setColor(QPalette::Window, QColor(192, 192, 192));
    PanelAutoAI->setPalette(pal);
    info->addWidget(aiCaption);
    info->addWidget(PanelAutoAI, 1);
    aiCaption->hide();
    PanelAutoAI->hide();
    info->addStretch(0);
    const int ovTab = Pages->indexOf(overview);
    const QString ovTitle = Pages->tabText(ovTab);
    auto *scroll = new QScrollArea;
    scroll->setObjectName(QStringLiteral("TabHPCScroll"));
    scroll->setWidgetResizable(true);
    scroll->setFrameShape(QFrame::NoFrame);
    Pages->removeTab(ovTab);
    scroll->setWidget(overview);
    Pages->insertTab(ovTab, scroll, ovTitle);
    Pages->setCurrentIndex(0);
    HelpPanels.Add(scroll, QStringLiteral("PanelHPCInfo"), TxtHelpOverview(), true);
    for (int n = 0; n < kOverviewChannels; ++n) {
        QLabel *name = OverviewNames[size_t(n)];
        name->setStyleSheet(QStringLiteral("font-weight: bold"));
        QBoxLayout *col = nullptr;
        for (int i = 0; i < ovLay->count() && !col; ++i)
            if (auto *l = qobject_cast<QBoxLayout *>(ovLay->itemAt(i)->layout()); l && l->indexOf(name) >= 0)
                col = l;
        if (!col)
            continue;
        auto *head = new QFormLayout;
        head->setHorizontalSpacing(4);
        head->setVerticalSpacing(0);
        const auto add = [&](const QString &aCaption, const char *aPart) {
            auto *l = new QLabel(overview);
            l->setObjectName(QStringLiteral("LabelAutoPB%1%2").arg(n).arg(QLatin1String(aPart)));
            l->setTextFormat(Qt::PlainText);
            head->addRow(aCaption, l);
            return l;
        };
        LabelAutoPBROK[size_t(n)] = add(QStringLiteral("ROK:"), "ROK");
        LabelAutoPBGOK[size_t(n)] = add(QStringLiteral("GOK:"), "GOK");
        LabelAutoPBDens[size_t(n)] = add(LangText("Dichte:", "Density:"), "Dens");
        LabelAutoPBTOCDef[size_t(n)] = add(LangText("Bezug:", "Datum:"), "TOCDef");
        col->insertLayout(col->indexOf(name) + 1, head);
    }

    TimCountdown.setInterval(kCountdownMs);
    connect(&TimCountdown, &QTimer::timeout, this, [this] { TimCountdownTimer(); });
    TimCountdown.start();
    connect(Acts.GraphInvertColor, &QAction::triggered, this, [this] { IsGraphBlackBG = GraphPage->GRP->bIsBlackBG; });
}

void TMainForm::ShowInfoPanels(bool aFlag) { HelpPanels.ShowInfoPanels(Pages, aFlag, IsConnected); }

void TMainForm::LoadFromRegistry() {
    LoadGraphBlackBG(kvplatform::HKEY_CURRENT_USER, QString::fromLatin1(kRegKeyMulti), IsGraphBlackBG);
    if (GraphPage)
        GraphPage->GRP->SetBG(IsGraphBlackBG);
}

void TMainForm::SaveToRegistry() {
    try {
        SaveGraphBlackBG(kvplatform::HKEY_CURRENT_USER, QString::fromLatin1(kRegKeyMulti), IsGraphBlackBG);
    } catch (const std::exception &e) {
        Log->LogIt(svERROR, QString::fromLocal8Bit(e.what()));
    }
}

void TMainForm::ReloadCountdown() {
    SystimeValue = MDL.TIME.Actual;
    CountdownValue = int32_t(MDL.TIME.Next - MDL.TIME.Actual);
}

void TMainForm::TimCountdownTimer() {
    const TCountdownTick t = CountdownTick(IsConnected, MDL.STATUS.iRecStatus, CountdownValue);
    CountdownValue = t.Next;
    for (QLabel *l : {LabelTabHPCCountdown, LoggerPage->LabelTabMDLCountdown, TabMain->LabelTabMainCountdown})
        l->setText(t.Text);
    if (!IsConnected)
        return;
    const QString now = DevTimeLocalText(SystimeValue, MDL.IsUTC());
    for (QLabel *l : {LabelTabHPCSystime, LoggerPage->LabelTabMDLSystime, LoggerPage->LabelCtrlSystime,
                      TabMain->LabelTabMainSystime})
        l->setText(now);
    ++SystimeValue;
}

void TMainForm::ShowProbeColumnHeader(int n) {
    if (n < 0 || n >= kOverviewChannels)
        return;
    const bool probe = n < MDL.NumPB() && (MDL.PB[size_t(n)].iTypeID != 0 || MDL.PB[size_t(n)].NumOfSen > 0);
    const TProbeHeader h = probe ? ProbeHeaderTexts(MDL.PB[size_t(n)], true) : TProbeHeader{};
    OverviewNames[size_t(n)]->setText(probe ? MDL.PB[size_t(n)].READ.Name : QString());
    LabelAutoPBROK[size_t(n)]->setText(h.ROK);
    LabelAutoPBGOK[size_t(n)]->setText(h.GOK);
    LabelAutoPBDens[size_t(n)]->setText(h.Density);
    LabelAutoPBTOCDef[size_t(n)]->setText(h.TOCDef);
    LabelAutoPBTOCDef[size_t(n)]->setToolTip(h.TOCDef);
}

void TMainForm::RebuildOverviewAI() {
    const QString suffix = QString::fromLatin1(kSuffixOverviewAI);
    RemoveAIPanels(PanelAutoAI, suffix);
    const bool shown = IsConnected && MDL.NumAI() > 0;
    PanelAutoAI->setVisible(shown);
    if (QLabel *c = PanelAutoAI->parentWidget()->findChild<QLabel *>(QStringLiteral("LabelAutoAICaption")))
        c->setVisible(shown);
    if (!shown)
        return;
    CreateAIPanels(PanelAutoAI, MDL, suffix);
    UpdateAIPanels(PanelAutoAI, MDL, suffix);
}

void TMainForm::ShowAdminInfo() {
    if (Admin)
        Admin->ShowAdminInfo(AdminInfoLines(Files.MainDTA, MDL));
}

void TMainForm::CoreQueryOK() {
    ReloadCountdown();
    RebuildOverviewAI();
    for (int n = 0; n < kOverviewChannels; ++n)
        ShowProbeColumnHeader(n);
    if (GraphPage)
        GraphPage->GRP->SetBG(IsGraphBlackBG);
    ShowInfoPanels(OptEnv.bShowInfo);
    ShowAdminInfo();
}

void TMainForm::CoreValueOK() { UpdateAIPanels(PanelAutoAI, MDL, QString::fromLatin1(kSuffixOverviewAI)); }

void TMainForm::CoreStatusOK() {
    ReloadCountdown();
    // A read may have offered the table and log pages since.
    ShowInfoPanels(OptEnv.bShowInfo);
    ShowAdminInfo();
}

void TMainForm::CoreConnectOFF() {
    RebuildOverviewAI();
    for (int n = 0; n < kOverviewChannels; ++n)
        ShowProbeColumnHeader(n);
    for (QLabel *l : {LabelTabHPCSystime, LabelTabHPCCountdown, LoggerPage->LabelTabMDLSystime,
                      LoggerPage->LabelTabMDLCountdown, LoggerPage->LabelCtrlSystime})
        l->clear();
    ShowInfoPanels(false);
}

// ---- pages -----------------------------------------------------------------

void TMainForm::UpdateTablePage() {
    // The page once the main data file holds records; its grid only while
    // the recording has begun (status above 3), a plain note before.
    const bool ready = Files.MainDTA.IsInitDone() && Files.MainDataExists();
    Pages->setTabVisible(Pages->indexOf(TabTable), ready);
    PanelTabAdmin->setVisible(bIsAdmin);
    const bool grid = ready && MDL.STATUS.iRecStatus > 3;
    // The page control shows the grid when its tab is chosen; showing it
    // here would paint it over the page in front.
    GridDTA->setHidden(!grid);
    LblTableEmpty->setHidden(grid);
    if (!grid)
        return;
    GridDTA->Init();
    GridDTA->AssignPad(TablePad(MDL, TableOptions, bIsAdmin));
    GridDTA->viewport()->update();
}

void TMainForm::SetAdminValues(bool aOn) {
    // Raw numbers in the table and the raw times in the log.
    GridDTA->fIsAdmin = aOn && bIsAdmin;
    GridLOG->fIsAdmin = aOn && bIsAdmin;
    if (!IsConnected)
        return;
    if (!GridDTA->isHidden())
        GridDTA->viewport()->update();
    UpdateLogPage();
}

void TMainForm::UpdateLogPage() {
    const bool ready = Files.MainDTA.IsInitDone() && Files.MainDataExists();
    const int tab = Pages->indexOf(GridLOG->parentWidget());
    Pages->setTabVisible(tab, ready);
    if (MDL.STATUS.iRecStatus <= 3 || !QFileInfo::exists(Files.MainLOG.Path())) {
        GridLOG->hide();
        LblNoEntries->show();
        return;
    }
    GridLOG->fIsAdmin = bIsAdmin && CheckBoxAdmin->isChecked();
    GridLOG->fTimeAsUTC = false;
    GridLOG->Init();
    GridLOG->DrawValuesFromFile();
    if (GridLOG->rowCount() > 1 && GridLOG->columnCount() > 6)
        GridLOG->setCurrentCell(1, 6);
    GridLOG->show();
    LblNoEntries->hide();
}

void TMainForm::Bar(const QString &aAction) {
    if (Admin)
        Admin->AdminBarWriteAction(aAction);
}

void TMainForm::Wait(bool aOn) {
    if (aOn && !QGuiApplication::overrideCursor())
        QGuiApplication::setOverrideCursor(Qt::WaitCursor);
    else if (!aOn)
        while (QGuiApplication::overrideCursor())
            QGuiApplication::restoreOverrideCursor();
}

// ---- options and enabling --------------------------------------------------

void TMainForm::RecReadAsk() {
    uint32_t from = 0, to = 0;
    if (OnReadOptions) {
        if (!OnReadOptions(from, to))
            return;
    } else {
        TReadOptionsDlgForm dlg(this);
        dlg.LoggerFirst = MDL.TIME.First;
        dlg.LoggerLast = MDL.TIME.Last;
        dlg.LoggerUTC = MDL.IsUTC();
        dlg.MainReady = Files.MainDTA.IsInitDone() && Files.MainDataExists() && Files.MainDTA.NumOfRec() > 0;
        dlg.MainLast = Files.MainDTA.Last();
        if (dlg.ShowModal() != QDialog::Accepted)
            return;
        from = uint32_t(dlg.ReadFrom);
        to = uint32_t(dlg.ReadTo);
    }
    RecReadExecute(from, to);
}

void TMainForm::SaveOptions() {
    try {
        OptEnv.SaveToRegistry(kvplatform::HKEY_CURRENT_USER, QString::fromLatin1(kRegKeyMulti),
                              QString::fromLatin1(kRegKeySetup));
    } catch (const std::exception &e) {
        Log->LogIt(svERROR, QString::fromLocal8Bit(e.what()));
        Message(LangText("Die Einstellungen konnten nicht gespeichert werden:\r\n%1",
                         "The settings could not be saved:\r\n%1")
                    .arg(QString::fromLocal8Bit(e.what())),
                mtError, {mbOK});
    }
}

void TMainForm::OptionsEnvExecute() {
    TOptionsEnvDlgForm dlg(this);
    dlg.SetData(OptEnv);
    if (dlg.ShowModal() != QDialog::Accepted)
        return;
    dlg.GetData(OptEnv);
    SaveOptions();
}

void TMainForm::OptionsTargetExecute() {
    TOptionsTargetDlgForm dlg(this);
    dlg.SetData(OptEnv);
    if (dlg.ShowModal() != QDialog::Accepted)
        return;
    dlg.GetData(OptEnv);
    SaveOptions();
    // The open connection keeps its address; the next one takes the new one.
    sTargetIP = OptEnv.sTargetIP;
    iTargetPort = OptEnv.iTargetPort;
    ShowTarget();
}

void TMainForm::ShowInfosExecute() {
    OptEnv.bShowInfo = !OptEnv.bShowInfo;
    Acts.ShowInfos->setChecked(OptEnv.bShowInfo);
    SaveOptions();
    ShowInfoPanels(OptEnv.bShowInfo);
}

void TMainForm::GraphSaveExecute() {
    DisableAllActions();
    ExecMD.Flush();
    IsNewCmdPending = true;
    ExecMD.Insert(kJobGraphicWrite);
    ExecMD.Insert(kJobValue);
}

void TMainForm::SaveGraphList() {
    if (Files.sRootPathGRP.isEmpty())
        return;
    try {
        SaveGrpToXml(Files.sRootPathGRP, MDL.GRAPHIC);
    } catch (const std::exception &e) {
        Log->LogIt(svERROR, QStringLiteral("%1: %2").arg(Files.sRootPathGRP, QString::fromLocal8Bit(e.what())));
    }
}

void TMainForm::DisableAllActions() {
    Trace->TraceIt(kTraceJobs, svINFO, QStringLiteral("Entering DisableAll"));
    DisableAll(Acts);
    KeepDisabled = true;
}

void TMainForm::EnableUnConnectedActions() {
    Trace->TraceIt(kTraceJobs, svINFO, QStringLiteral("Entering EnableUnConnected"));
    EnableUnConnected(Acts);
    Wait(false);
}

void TMainForm::EnableConnectedActions() {
    Trace->TraceIt(kTraceJobs, svINFO, QStringLiteral("Entering EnableConnected"));
    if (!KeepDisabled) {
        Pages->show();
        const int status = MDL.STATUS.iRecStatus, flags = MDL.STATUS.iFlags;
        Trace->TraceIt(
            kTraceJobs, svINFO,
            QStringLiteral("Entering EnableRecStatus [Status=%1 Flags=%2]").arg(status, 0, 16).arg(flags, 0, 16));
        const bool canResume = MDL.READ.iNumOfCtrl > 0 && MDL.READ.iActiveCtrl >= 0;
        EnableRecStatus(Acts, RecStatusActions(status, flags, canResume, bIsAdmin));
        Acts.EndProgram->setEnabled(true);
        Acts.OptionsEnv->setEnabled(false);
        Acts.OptionsTarget->setEnabled(false);
        Acts.OptionsTab->setEnabled(true);
        Acts.OptionsAI->setEnabled(MDL.NumAI() > 0);
        Acts.OptionsDI->setEnabled(MDL.NumDI() > 0);
        for (QAction *a : Acts.SensorPageActions()) {
            a->setVisible(true);
            a->setEnabled(true);
        }
        Acts.LogFileRefresh->setEnabled(true);
        Acts.LogFileErase->setEnabled(true);
        for (QAction *a : {Acts.SetModeTOC, Acts.SetLocation}) {
            a->setVisible(true);
            a->setEnabled(true);
        }
        Acts.Connect->setEnabled(true);
        Acts.MenuRecord->menuAction()->setVisible(true);
        Acts.MenuGraph->menuAction()->setVisible(true);
    }
    Wait(false);
}

void TMainForm::ShowLoggerPages(bool aBuildGrids) {
    LoggerPage->ShowDeviceIdentity(MDL);
    LoggerPage->ShowRecordingStatus(MDL);
    LoggerPage->ShowRecordingNames(MDL);
    LoggerPage->ShowControlState(MDL);
    Pages->setTabVisible(Pages->indexOf(GridAI), MDL.NumAI() > 0);
    Pages->setTabVisible(Pages->indexOf(ProbePage), MDL.NumPB() > 0);
    if (aBuildGrids && MDL.NumPB() > 0)
        ProbePage->BuildProbePages(MDL);
    if (aBuildGrids)
        for (int n = 0; n < kOverviewChannels; ++n)
            RebuildOverviewColumn(n);
    Pages->setTabVisible(Pages->indexOf(GridDI), MDL.NumDI() > 0);
    if (!aBuildGrids)
        return;
    if (MDL.NumAI() > 0) {
        BuildGridAI(*GridAI, MDL);
        UpdateGridAI(*GridAI, MDL);
    }
    if (MDL.NumDI() > 0) {
        BuildGridDI(*GridDI, MDL);
        UpdateGridDI(*GridDI, MDL);
    }
}

void TMainForm::RebuildOverviewColumn(int n) {
    ClearProbeColumn(OverviewColumns[size_t(n)]);
    OverviewNames[size_t(n)]->clear();
    ShowProbeColumnHeader(n);
    if (n >= MDL.NumPB())
        return;
    TPbMDL &p = MDL.PB[size_t(n)];
    OverviewNames[size_t(n)]->setText(p.READ.Name);
    const QString suffix = QStringLiteral("PBAUTO_%1_").arg(n);
    BuildProbeColumn(p, OverviewColumns[size_t(n)], suffix);
    UpdateProbeColumn(p, OverviewColumns[size_t(n)], suffix);
}

void TMainForm::ProbeChanged(int aSlot) {
    if (aSlot < 0 || aSlot >= MDL.NumPB())
        return;
    if (aSlot < kOverviewChannels)
        RebuildOverviewColumn(aSlot);
    if (QListWidgetItem *it = ProbePage->ListBoxPBi8144->item(aSlot))
        it->setText(MDL.GetFullNameOfPBi8144(aSlot));
    if (aSlot != ProbePage->ListBoxPBi8144ItemIndexAct)
        return;
    ProbePage->ClearProbeDetail();
    ProbePage->BuildProbeDetail(MDL, aSlot);
    ProbePage->ShowProbeDetailHeader(MDL);
    ProbePage->UpdateProbeDetail(MDL);
    ProbePage->UpdateProbeWell(MDL);
    const bool sensors = MDL.PB[size_t(aSlot)].NumOfSen > 0;
    Acts.SetModeTOC->setEnabled(sensors);
    Acts.OptionsSenSelectPB->setEnabled(sensors);
}

void TMainForm::UpdateHotKeys() {
    // Keys only while this window itself is active, and only those of the
    // page shown.
    THotKeyPage page = THotKeyPage::Other;
    if (isActiveWindow() && IsConnected && Pages->isVisible() && Pages->currentWidget() == ProbePage)
        page = THotKeyPage::Probes;
    if (isActiveWindow() && IsConnected && Pages->isVisible() && Pages->currentWidget() == GraphPage)
        page = THotKeyPage::Graph;
    if (isActiveWindow() && IsConnected && Pages->isVisible() && Pages->currentWidget() == TabMain)
        page = THotKeyPage::Sensors;
    if (page == fHotKeyPage)
        return;
    GraphPageEntered(page == THotKeyPage::Graph);
    fHotKeyPage = page;
    HotKeys->ClearHotKeys();
    for (uint32_t k : BaseHotKeysOf(page))
        HotKeys->AddHotKey(k);
}

void TMainForm::HotKeyPressed(quint32 aKey) {
    if (fHotKeyPage == THotKeyPage::Graph)
        return GraphHotKeyPressed(aKey);
    if (fHotKeyPage == THotKeyPage::Sensors)
        return SensorPageHotKey(aKey);
    if (fHotKeyPage != THotKeyPage::Probes)
        return;
    QListWidget *list = ProbePage->ListBoxPBi8144;
    const int row = list->currentRow() + (aKey == kHotKeyCtrlDown ? 1 : aKey == kHotKeyCtrlUp ? -1 : 0);
    if (row >= 0 && row < list->count())
        list->setCurrentRow(row); // then as a click
}

} // namespace MultiV2

// ---- Graph page, graph commands and graph hot keys; table and value options
// The graph page draws the main data file; its check list is the logger's
// graph list, which GraphSave sends back with job 65.

#include "programs/multilogger/OptionsTabDlg.h"
#include "programs/multilogger/OptionsValDlg.h"
#include "views/KVAxisYMDL.h"
#include "views/KVGraphEditDlgMDL.h"
#include "views/KVGraphElemMDL.h"
#include "views/KVGraphMDL.h"
#include "views/KVSelectGraphDlgMDL.h"

#include <QMenu>

namespace MultiV2 {

namespace {

constexpr uint32_t kKeyShift = 0x2000, kKeyCtrl = 0x4000, kKeyAlt = 0x8000;
constexpr uint32_t kVkUp = 0x26, kVkDown = 0x28, kVkLeft = 0x25, kVkRight = 0x27, kVkHome = 0x24, kVkEnd = 0x23,
                   kVkSpace = 0x20;

} // namespace

void TMainForm::CreateGraphPart() {
    GraphPage = new TGraphPage(MDL, Files.MainDTA);
    GraphPage->HostToolBars(Acts.GraphBars, Acts.GraphListBars);
    Pages->insertTab(Pages->indexOf(TabTable), GraphPage, LangText("&Grafik", "Gr&aph"));
    Pages->setTabVisible(Pages->indexOf(GraphPage), false);
    GraphPage->MenuGraphic = new QMenu(this);
    GraphPage->MenuGraphic->setObjectName(QStringLiteral("MenuGraphic"));
    GraphPage->MenuGraphic->addActions(Acts.GraphActions());
    connect(Pages, &QTabWidget::currentChanged, this, [this] {
        if (IsConnected && Pages->currentWidget() == GraphPage)
            ShowGraphPart();
    });
    connect(GraphPage->ListBoxGrp, &QListWidget::itemDoubleClicked, this, [this] { GraphEditExecute(); });
    connect(Acts.GraphNew, &QAction::triggered, this, [this] { GraphNewExecute(); });
    connect(Acts.GraphEdit, &QAction::triggered, this, [this] { GraphEditExecute(); });
    connect(Acts.GraphDelete, &QAction::triggered, this, [this] { GraphDeleteExecute(); });
    connect(Acts.GraphScan, &QAction::triggered, this, [this] { GraphScanExecute(); });
    connect(Acts.GraphListUp, &QAction::triggered, this, [this] { GraphListUpExecute(); });
    connect(Acts.GraphListDown, &QAction::triggered, this, [this] { GraphListDownExecute(); });
    TKVGraphMDL *g = GraphPage->GRP;
    connect(Acts.GraphLogX, &QAction::triggered, this, [this, g] {
        g->LogXOnOff();
        EnableGraphPart();
    });
    connect(Acts.GraphInvertColor, &QAction::triggered, this, [this, g] {
        g->InvertBG();
        Acts.GraphInvertColor->setChecked(g->bIsBlackBG);
    });
    connect(Acts.GraphAllInOne, &QAction::triggered, this, [g] { g->SetAllInOneMode(); });
    connect(Acts.GraphZoomAll, &QAction::triggered, this, [g] { g->ZoomAll(); });
    connect(Acts.GraphZoomLast, &QAction::triggered, this, [g] { g->Restore(); });
    connect(Acts.GraphZoomAllX, &QAction::triggered, this, [g] { g->ZoomAllX(); });
    connect(Acts.GraphZoomInX, &QAction::triggered, this, [g] { g->ZoomInX(); });
    connect(Acts.GraphZoomOutX, &QAction::triggered, this, [g] { g->ZoomOutX(); });
    connect(Acts.GraphScrollHomeX, &QAction::triggered, this, [g] { g->ScrollHomeX(); });
    connect(Acts.GraphScrollEndX, &QAction::triggered, this, [g] { g->ScrollEndX(); });
    connect(Acts.GraphZoomAllY, &QAction::triggered, this, [g] { g->ZoomAllY(g->ActiveChn); });
    connect(Acts.GraphZoomInY, &QAction::triggered, this, [g] { g->ZoomInY(); });
    connect(Acts.GraphZoomOutY, &QAction::triggered, this, [g] { g->ZoomOutY(); });
    connect(Acts.GraphScrollHomeY, &QAction::triggered, this, [g] { g->ScrollHomeY(); });
    connect(Acts.GraphScrollEndY, &QAction::triggered, this, [g] { g->ScrollEndY(); });
    connect(Acts.OptionsTab, &QAction::triggered, this, [this] {
        TOptionsTabDlgForm dlg(this);
        if (dlg.ShowModal() != mrOk)
            return;
        TableOptions = dlg.Options;
        if (IsConnected)
            UpdateTablePage();
    });
    connect(Acts.OptionsVal, &QAction::triggered, this, [this] {
        TOptionsValDlgForm dlg(this);
        if (dlg.ShowModal() == mrOk)
            SaveToRegistry();
    });
}

void TMainForm::ShowGraphPart() {
    if (!GraphPage)
        return;
    Pages->setTabVisible(Pages->indexOf(GraphPage), true);
    GraphPage->ShowGraphPage();
    if (fHotKeyPage == THotKeyPage::Graph)
        EnableGraphPart();
}

void TMainForm::ClearGraphPart() {
    if (!GraphPage) {
        MDL.GRAPHIC.ClearMainList();
        return;
    }
    GraphPage->ClearGraphPage();
    Pages->setTabVisible(Pages->indexOf(GraphPage), false);
}

void TMainForm::EnableGraphPart() {
    EnableGraphActions(Acts, Files.MainDataReady(), GraphPage->NumOfElements(), GraphPage->GRP->bIsLogX);
    Acts.GraphInvertColor->setChecked(GraphPage->GRP->bIsBlackBG);
}

void TMainForm::GraphPageEntered(bool aOn) {
    if (aOn)
        EnableGraphPart();
    else
        DisableGraphActions(Acts);
}

void TMainForm::GraphListChanged() {
    IsGrpListChanged = true;
    SaveGraphList();
    if (fHotKeyPage == THotKeyPage::Graph)
        EnableGraphPart();
}

bool TMainForm::RunSelectGraph(TKVGraphElemMDL &aElem) {
    if (OnSelectGraph)
        return OnSelectGraph(aElem);
    if (!SelectGraphDlg)
        SelectGraphDlg = new MDL::TSelectGraphDlgForm(this);
    SelectGraphDlg->Target = &MDL;
    if (SelectGraphDlg->exec() != mrOk)
        return false;
    aElem = SelectGraphDlg->Data;
    return true;
}

bool TMainForm::RunEditGraph(TKVGraphElemMDL &aElem) {
    if (OnEditGraph)
        return OnEditGraph(aElem);
    if (!GraphEditDlg)
        GraphEditDlg = new MDL::TGraphEditDlgForm(this);
    GraphEditDlg->Target = &MDL;
    GraphEditDlg->Data = aElem;
    if (GraphEditDlg->exec() != mrOk)
        return false;
    aElem = GraphEditDlg->Data;
    return true;
}

void TMainForm::GraphNewExecute() {
    if (!GraphPage || GraphPage->NumOfElements() >= MDL::kMaxGraphElements)
        return;
    HotKeys->ClearHotKeys();
    fHotKeyPage = THotKeyPage::Other; // the timer registers the keys again
    TKVGraphElemMDL e{};
    if (RunSelectGraph(e) && GraphPage->AddGraphElement(e, true))
        GraphListChanged();
}

void TMainForm::GraphEditExecute() {
    const int i = GraphPage ? GraphPage->ListBoxGrp->currentRow() : -1;
    TKVGraphElemMDL *cur = GraphPage ? GraphPage->Element(i) : nullptr;
    if (!cur)
        return;
    HotKeys->ClearHotKeys();
    fHotKeyPage = THotKeyPage::Other;
    TKVGraphElemMDL e = *cur;
    if (!RunEditGraph(e))
        return;
    GraphPage->UpdateGraphElement(i, e);
    GraphListChanged();
}

void TMainForm::GraphDeleteExecute() {
    const int i = GraphPage ? GraphPage->ListBoxGrp->currentRow() : -1;
    if (!GraphPage || !GraphPage->Element(i))
        return;
    HotKeys->ClearHotKeys();
    fHotKeyPage = THotKeyPage::Other;
    if (Message(LangText(QStringLiteral("Sensor aus Grafikliste entfernen ?"),
                         QStringLiteral("Remove sensor from graph list?")),
                mtWarning, {mbYes, mbNo, mbCancel}) != mbYes)
        return;
    GraphPage->DeleteGraphElement(i);
    GraphListChanged();
}

void TMainForm::GraphScanExecute() {
    if (!GraphPage)
        return;
    const QString text =
        LangText(QStringLiteral("Die Grafikliste wird gelöscht und anschließend neu erzeugt.\r\nDabei werden alle "
                                "aufgezeichneten Sensoren in die Liste übernommen.\r\nListe jetzt neu anlegen ?"),
                 QStringLiteral("The graph list will be deleted and then recreated.\r\nAll recorded sensors will be "
                                "added to the list.\r\nRecreate the list now?"));
    if (Message(text, mtWarning, {mbYes, mbNo, mbCancel}) != mbYes)
        return;
    GraphPage->ScanRecordedSensors();
    GraphListChanged();
}

void TMainForm::GraphListUpExecute() {
    if (!GraphPage)
        return;
    GraphPage->MoveGraphElementUp();
    GraphListChanged();
}

void TMainForm::GraphListDownExecute() {
    if (!GraphPage)
        return;
    GraphPage->MoveGraphElementDown();
    GraphListChanged();
}

void TMainForm::GraphHotKeyPressed(quint32 aKey) {
    TKVGraphMDL *g = GraphPage->GRP;
    QListWidget *list = GraphPage->ListBoxGrp;
    auto selectRow = [list](int aRow) {
        if (aRow >= 0 && aRow < list->count())
            list->setCurrentRow(aRow); // the page takes it as a click
    };
    switch (aKey) {
    case kKeyShift | kVkUp: g->ScrollUp(); break;
    case kKeyShift | kVkDown: g->ScrollDown(); break;
    case kKeyShift | kVkLeft: g->ScrollLeft(); break;
    case kKeyShift | kVkRight: g->ScrollRight(); break;
    case kVkUp: g->ScrollUpFast(); break;
    case kVkDown: g->ScrollDownFast(); break;
    case kVkLeft: g->ScrollLeftFast(); break;
    case kVkRight: g->ScrollRightFast(); break;
    case kVkHome: g->ScrollHomeX(); break;
    case kVkEnd: g->ScrollEndX(); break;
    case kKeyShift | kVkHome: g->ScrollHomeY(); break;
    case kKeyShift | kVkEnd: g->ScrollEndY(); break;
    case kKeyAlt | kVkUp: Acts.GraphListUp->trigger(); break;
    case kKeyAlt | kVkDown: Acts.GraphListDown->trigger(); break;
    case kKeyCtrl | kVkSpace:
        if (QListWidgetItem *it = list->currentItem())
            it->setCheckState(it->checkState() == Qt::Checked ? Qt::Unchecked : Qt::Checked);
        break;
    case kKeyCtrl | kVkDown: selectRow(list->currentRow() + 1); break;
    case kKeyCtrl | kVkUp: selectRow(list->currentRow() - 1); break;
    case kKeyCtrl | 'N': Acts.GraphNew->trigger(); break;
    case kKeyCtrl | 'B': Acts.GraphEdit->trigger(); break;
    case kKeyCtrl | 'E': Acts.GraphDelete->trigger(); break;
    case kKeyCtrl | 'S': Acts.GraphSave->trigger(); break;
    case kKeyCtrl | 'I': Acts.GraphScan->trigger(); break;
    default: break;
    }
}

} // namespace MultiV2

// ---- Sensor pages (desktop) -------------------------------------------------
// The eight desktop pages of the logger with their sensor panels. Editing
// changes only the desktop in the image and marks the page changed; "Save"
// writes each changed page (elements, then colours), the page manager the
// names and visibility of all pages.

#include "programs/multilogger/DesktopRequests.h"
#include "programs/multilogger/EditSenDlg.h"
#include "programs/multilogger/SelectSensorDlg.h"
#include "programs/multilogger/TabMainDlg.h"
#include "views/KVPad_MDLV2.h"

#include <QHeaderView>
#include <QMouseEvent>

namespace MultiV2 {

namespace {

constexpr int kDesktopPageTimeoutMs = 6000;
constexpr int kDesktopMainTimeoutMs = 4000;
constexpr int kNewPanelStep = 10;
constexpr int kDefaultPanelLen = 6;
constexpr int kDlgSensorChoice = 0;

bool ValidDesktopPage(int aPage) { return aPage >= 0 && aPage < kDesktopTabs; }

} // namespace

void TMainForm::InitSensorPages() {
    TabMain = new TSensorPagesTab;
    Pages->insertTab(Pages->indexOf(LoggerPage), TabMain, LangText("Sensor&werte", "Sensor &values"));
    PanelDrag = new TSensorPanelDrag(this);
    SensorPanels.Pages = TabMain->MainTabs;
    SensorPanels.Target = &MDL;
    SensorPanels.OnSensorSettings = [this](TKVSensorPanelMDL *p) { TabMainPanelSettings(p); };
    SensorPanels.OnRemove = [this](TKVSensorPanelMDL *p) { TabMainRemovePanel(p); };
    SensorPanels.OnMouseDown = [this](TKVSensorPanelMDL *p, QMouseEvent *e) { SensorPanelPressed(p, e); };
    TabMain->MenuTabMain->addActions({Acts.TabMainNew, Acts.TabMainSelectSen, Acts.TabMainDeleteSen});
    TabMain->MenuTabMain->addSeparator();
    TabMain->MenuTabMain->addActions({Acts.TabMainSnapToGrid, Acts.TabMainManage, Acts.TabMainSave});
    connect(Acts.TabMainNew, &QAction::triggered, this, [this] { TabMainNewExecute(); });
    connect(Acts.TabMainDeleteSen, &QAction::triggered, this, [this] { TabMainDeleteSenExecute(); });
    connect(Acts.TabMainSelectSen, &QAction::triggered, this, [this] { TabMainSelectSenExecute(); });
    connect(Acts.TabMainSnapToGrid, &QAction::triggered, this, [this] { TabMainSnapToGridExecute(); });
    connect(Acts.TabMainSave, &QAction::triggered, this, [this] { TabMainSaveExecute(); });
    connect(Acts.TabMainManage, &QAction::triggered, this, [this] { TabMainManageExecute(); });
    connect(GridDTA->horizontalHeader(), &QHeaderView::sectionClicked, this,
            [this](int aCol) { GridDTAHeaderReleased(aCol); });

    ExecMD.OnDesktopWrite = [this](TKVExecMDB *, int32_t aPage, int32_t) {
        Trace->TraceIt(kTraceJobs, svINFO, QStringLiteral("[KVCmd DesktopWrite]-----------------"));
        DisableAllActions();
        IsNewCmdPending = true;
        StartDesktopCmd(kJobDesktopWrite, aPage, kDesktopPageTimeoutMs);
    };
    ExecMD.OnDesktopColorWrite = [this](TKVExecMDB *, int32_t aPage, int32_t) {
        Trace->TraceIt(kTraceJobs, svINFO, QStringLiteral("[KVCmd DesktopColorWrite]-----------------"));
        StartDesktopCmd(kJobDesktopColorWrite, aPage, kDesktopPageTimeoutMs);
    };
    ExecMD.OnDesktopMainWrite = [this](TKVExecMDB *, int32_t, int32_t) {
        Trace->TraceIt(kTraceJobs, svINFO, QStringLiteral("[KVCmd DesktopMainWrite]-----------------"));
        DisableAllActions();
        IsNewCmdPending = true;
        StartDesktopCmd(kJobDesktopMainWrite, 0, kDesktopMainTimeoutMs);
    };
    // The dialogs the pages open; the tests put their own answers here.
    OnSensorDialog = [this](TSensorDlgFields &aFields, int aKind) { return RunSensorDialog(aFields, aKind); };
    OnPageManagerDialog = [this](TPageManagerFields &aFields) {
        TTabMainDlgForm dlg(this);
        dlg.Fields = aFields;
        if (dlg.ShowModal() != mrOk)
            return false;
        aFields = dlg.Fields;
        return true;
    };
}

bool TMainForm::RunSensorDialog(TSensorDlgFields &aFields, int aKind) {
    std::unique_ptr<TEditSenDlgForm> edit;
    switch (aKind) {
    case kDlgSensorChoice: {
        TSelectSensorDlgForm dlg(MDL, this);
        dlg.Fields = aFields;
        if (dlg.ShowModal() != mrOk)
            return false;
        aFields = dlg.Fields;
        return true;
    }
    case kGroupAI: edit = std::make_unique<TEditSenAIDlgForm>(this); break;
    case kGroupDI: edit = std::make_unique<TEditSenDIDlgForm>(this); break;
    default: edit = std::make_unique<TEditSenPBDlgForm>(MDL, this); break;
    }
    edit->Fields = aFields;
    if (edit->ShowModal() != mrOk)
        return false;
    aFields = edit->Fields;
    return true;
}

void TMainForm::StartDesktopCmd(int aJob, int aPage, int aDelay) {
    fCmdJob = aJob;
    CmdMD.InfoTag = aPage;
    bool ok = true;
    if (aJob == kJobDesktopMainWrite) {
        MakeDesktopMainRequest(SPkt, MDL.DESK);
    } else {
        // The page comes with the job: only 0..7 names a page.
        ok = aJob == kJobDesktopWrite ? MakeDesktopPageRequest(SPkt, MDL.DESK, aPage)
                                      : MakeDesktopColorRequest(SPkt, MDL.DESK, aPage);
        if (ok && aJob == kJobDesktopWrite)
            fDesktopPageWritten[size_t(aPage)] = false;
    }
    if (!ok) {
        Trace->TraceIt(1, svERROR, QStringLiteral("Desktop page %1 out of range").arg(aPage));
        return CmdError();
    }
    Bar(QStringLiteral("KVCmd"));
    CmdMD.DelayTime = aDelay;
    CmdMD.Start();
}

bool TMainForm::SensorPagesCmdOK() {
    const int page = CmdMD.InfoTag;
    switch (fCmdJob) {
    case kJobDesktopWrite:
        if (ValidDesktopPage(page))
            fDesktopPageWritten[size_t(page)] = true;
        KeepDisabled = true; // the page's colours follow
        return true;
    case kJobDesktopColorWrite:
        IsNewCmdPending = false;
        KeepDisabled = false;
        // Saved only when the logger took the elements of the page too.
        if (ValidDesktopPage(page) && fDesktopPageWritten[size_t(page)])
            MDL.DESK.Tabs[size_t(page)].IsChanged = false;
        EnableConnectedActions();
        return true;
    case kJobDesktopMainWrite:
        IsNewCmdPending = false;
        KeepDisabled = false;
        EnableConnectedActions();
        return true;
    default: return false;
    }
}

bool TMainForm::SensorPagesCmdErrorReport() {
    const auto report = [this](const char *aTrace, const QString &aBox) {
        Trace->TraceIt(1, svERROR, QString::fromLatin1(aTrace));
        Message(aBox, mtError, {mbOK});
        return true;
    };
    const QString desktop = LangText("Desktop konnte nicht gespeichert werden.", "Desktop could not be saved.");
    switch (fCmdJob) {
    case kJobDesktopWrite: return report("Saving desktop failed", desktop);
    case kJobDesktopColorWrite:
        return report("Saving desktop colors failed",
                      LangText("Desktopfarben konnte nicht gespeichert werden.", "Desktop colors could not be saved."));
    case kJobDesktopMainWrite: return report("Saving main desktop failed", desktop);
    default: return false;
    }
}

void TMainForm::BuildSensorPages() {
    TabMainNewX.fill(0);
    TabMainNewY.fill(0);
    fCurrentPanel.clear();
    KVSensorPanel_MDLV2::ClearSensorPanels(SensorPanels);
    // Pages not shown yet have no size of their own: they get that of the
    // page area, against which the stored positions are placed.
    if (centralWidget()->layout())
        centralWidget()->layout()->activate();
    if (QWidget *shown = Pages->currentWidget(); shown && shown != TabMain)
        TabMain->SizePages(shown->size());
    KVSensorPanel_MDLV2::BuildSensorPanels(SensorPanels);
    KVSensorPanel_MDLV2::UpdateSensorPanels(SensorPanels, true);
    TabMain->ShowHeader(*LoggerPage);
}

void TMainForm::RefreshSensorPages() {
    KVSensorPanel_MDLV2::UpdateSensorPanels(SensorPanels, false);
    TabMain->ShowHeader(*LoggerPage);
}

void TMainForm::ClearSensorPages() {
    fCurrentPanel.clear();
    KVSensorPanel_MDLV2::ClearSensorPanels(SensorPanels);
    TabMain->ClearHeader();
}

bool TMainForm::ActivateDesktopPage(int aPage) {
    if (!ValidDesktopPage(aPage) || aPage >= TabMain->MainTabs->count())
        return false;
    Pages->setCurrentWidget(TabMain);
    TabMain->MainTabs->setCurrentIndex(aPage);
    return true;
}

int TMainForm::ActiveDesktopPage() const {
    const int page = TabMain->MainTabs->currentIndex();
    return ValidDesktopPage(page) ? page : -1;
}

int TMainForm::PanelPage(const TKVSensorPanelMDL *aPanel) const {
    if (!aPanel || !aPanel->parentWidget())
        return -1;
    const int page = TabMain->MainTabs->indexOf(aPanel->parentWidget());
    return ValidDesktopPage(page) ? page : -1;
}

void TMainForm::SensorPanelPressed(TKVSensorPanelMDL *aPanel, QMouseEvent *aEvent) {
    const int page = PanelPage(aPanel);
    if (page < 0 || !ActivateDesktopPage(page))
        return;
    fCurrentPanel = aPanel;
    if (aEvent->button() != Qt::LeftButton)
        return;
    MDL.DESK.Tabs[size_t(page)].IsChanged = true;
    PanelDrag->Start(aPanel, aEvent->globalPosition().toPoint());
}

void TMainForm::TabMainNewExecute() {
    const int page = ActiveDesktopPage();
    if (!ActivateDesktopPage(page))
        return;
    TKVSensorPanelMDL *panel = KVSensorPanel_MDLV2::AddSensorPanel(
        SensorPanels, page, true, -1, TabMainNewY[size_t(page)], TabMainNewX[size_t(page)]);
    if (!panel)
        return;
    TabMainNewX[size_t(page)] += kNewPanelStep;
    TabMainNewY[size_t(page)] += kNewPanelStep;
    MDL.DESK.Tabs[size_t(page)].IsChanged = true;
    fCurrentPanel = panel;
}

void TMainForm::TabMainDeleteSenExecute() {
    if (fCurrentPanel && PanelPage(fCurrentPanel) == ActiveDesktopPage())
        TabMainRemovePanel(fCurrentPanel);
}

void TMainForm::TabMainSelectSenExecute() {
    if (fCurrentPanel && PanelPage(fCurrentPanel) == ActiveDesktopPage())
        TabMainPanelSettings(fCurrentPanel);
}

// The element is the one the panel shows (its page and list index), not a
// number read out of a menu item's name.
void TMainForm::TabMainRemovePanel(TKVSensorPanelMDL *aPanel) {
    const int page = PanelPage(aPanel);
    const int index = aPanel ? aPanel->ListIndex() : -1;
    if (!ActivateDesktopPage(page) || !MDL.DESK.Elem(page, index))
        return;
    if (fCurrentPanel == aPanel)
        fCurrentPanel.clear();
    MDL.DESK.Remove(page, index);
    KVSensorPanel_MDLV2::RemoveSensorPanel(SensorPanels, page, index, true);
    MDL.DESK.Tabs[size_t(page)].IsChanged = true;
}

void TMainForm::TabMainPanelSettings(TKVSensorPanelMDL *aPanel) {
    const int page = PanelPage(aPanel);
    const int index = aPanel ? aPanel->ListIndex() : -1;
    TKVDesktopElem *e = MDL.DESK.Elem(page, index);
    if (!e || !ActivateDesktopPage(page) || !OnSensorDialog)
        return;
    TSensorDlgFields f;
    f.SelectedCol1 = e->ColorBG;
    f.SelectedCol2 = e->Color;
    f.SelectedCol3 = e->ColorValBG;
    f.SelectedCol4 = e->ColorVal;
    f.SelectedCol5 = e->ColorHeaderBG;
    f.SelectedCol6 = e->ColorHeader;
    f.SelectedTitle = e->Header;
    f.SelectedGroup = e->Group;
    f.SelectedIdx = e->GroupIdx;
    f.SelectedSubIdx = e->GroupSubIdx;
    f.SelectedMode = e->ModeID;
    f.SelectedUnitID = e->UnitID;
    f.SelectedPrec = e->Prec;
    f.Sensor = e->Sensor;
    const int kind = !e->Sensor             ? kDlgSensorChoice
                     : e->Group == kGroupAI ? kGroupAI
                     : e->Group == kGroupDI ? kGroupDI
                                            : kGroupPB;
    if (!OnSensorDialog(f, kind))
        return;
    // The dialog ran modally: the element may be gone with the connection.
    e = MDL.DESK.Elem(page, index);
    if (!e || e->Panel != aPanel)
        return;
    int32_t unit = e->UnitID, prec = e->Prec, mode = e->ModeID;
    if (kind == kDlgSensorChoice) {
        TSenMDL *s = MDL.GetSensorByGroup(f.SelectedGroup, f.SelectedIdx, f.SelectedSubIdx);
        if (!s)
            return;
        MDL.DESK.AssignSensor(page, index, f.SelectedGroup, f.SelectedIdx, f.SelectedSubIdx, s);
        unit = f.SelectedUnitID;
        prec = f.SelectedPrec;
        mode = f.SelectedMode;
    } else if (kind == kGroupAI) {
        prec = f.SelectedPrec;
    } else if (kind == kGroupPB) {
        unit = f.SelectedUnitID;
        prec = f.SelectedPrec;
        mode = f.SelectedMode;
    }
    MDL.DESK.AssignColors(page, index, f.SelectedCol1, f.SelectedCol2, f.SelectedCol3, f.SelectedCol4, f.SelectedCol5,
                          f.SelectedCol6);
    MDL.DESK.AssignViewOptions(page, index, unit, kDefaultPanelLen, prec, mode,
                               f.SelectedTitle.left(kDesktopHeaderLen));
    // Kept until the pages are saved, like a moved panel.
    MDL.DESK.Tabs[size_t(page)].IsChanged = true;
    KVSensorPanel_MDLV2::UpdateSensorPanels(SensorPanels, false);
}

void TMainForm::TabMainSnapToGridExecute() {
    const int page = ActiveDesktopPage();
    if (!ActivateDesktopPage(page))
        return;
    KVSensorPanel_MDLV2::SnapSensorPanelsToGrid(SensorPanels);
    MDL.DESK.Tabs[size_t(page)].IsChanged = true;
}

void TMainForm::TabMainSaveExecute() {
    // Nothing changed: only the value job, and no sequence that nothing
    // would end (the actions stayed disabled otherwise).
    if (!MDL.DESK.IsDesktopChanged()) {
        ExecMD.Insert(kJobValue);
        return;
    }
    ExecMD.Flush();
    IsNewCmdPending = true;
    DisableAllActions();
    for (int p = 0; p < kDesktopTabs; ++p)
        if (MDL.DESK.Tabs[size_t(p)].IsChanged) {
            ExecMD.Insert(kJobDesktopWrite, p);
            ExecMD.Insert(kJobDesktopColorWrite, p);
        }
    ExecMD.Insert(kJobValue);
}

void TMainForm::TabMainManageExecute() {
    if (!OnPageManagerDialog)
        return;
    QTabWidget *tabs = TabMain->MainTabs;
    TPageManagerFields f;
    for (int p = 0; p < kDesktopTabs && p < tabs->count(); ++p) {
        f.Texts[size_t(p)] = PageManagerText(p, tabs->tabText(p));
        f.Shown[size_t(p)] = tabs->isTabVisible(p);
    }
    if (!OnPageManagerDialog(f))
        return;
    for (int p = 0; p < kDesktopTabs && p < tabs->count(); ++p) {
        TKVDesktopTabs &tab = MDL.DESK.Tabs[size_t(p)];
        tab.Name = f.Texts[size_t(p)];
        tab.IsVisible = f.Shown[size_t(p)];
        tabs->setTabText(p, DesktopPageCaption(p, tab.Name));
        tabs->setTabVisible(p, tab.IsVisible);
    }
    ExecMD.Flush();
    IsNewCmdPending = true;
    DisableAllActions();
    ExecMD.Insert(kJobDesktopMainWrite);
    ExecMD.Insert(kJobValue);
}

void TMainForm::GridDTAHeaderReleased(int aCol) {
    if (aCol < 0 || aCol >= GridDTA->ColCount())
        return;
    TKVPadItemMDL &c = GridDTA->Pad.Items[size_t(aCol)];
    if (c.What != kColValueMDL || !c.Sensor || c.Group != kGroupPB || c.GroupIdx < 0 || c.GroupIdx >= MDL.NumPB())
        return;
    c.ModeID = MDL.PB[size_t(c.GroupIdx)].GetNextModeID(c.GroupSubIdx, c.ModeID);
    c.Sensor->READ.iModeID = c.ModeID;
    GridDTA->horizontalHeader()->viewport()->update();
    GridDTA->viewport()->update();
}

void TMainForm::SensorPageHotKey(quint32 aKey) {
    constexpr quint32 ctrl = 0x4000;
    switch (aKey) {
    case ctrl | 'N': Acts.TabMainNew->trigger(); break;
    case ctrl | 'M': Acts.TabMainManage->trigger(); break;
    case ctrl | 'A': Acts.TabMainSnapToGrid->trigger(); break;
    case ctrl | 'S': Acts.TabMainSave->trigger(); break;
    default: break;
    }
}

} // namespace MultiV2
