/*
 * Runs the main window of the logger program: menu actions become job sequences for Session, and
 * Session's callbacks become changes of pages, messages and enabled actions. The constructor wires
 * callbacks, pages and actions, the first show loads options and project, and a connection leads
 * through the query to QueryOK, after which value and status results refresh the pages. The logger
 * image MDL is shared by dialogs, jobs and pages. A command disables the actions and sets
 * KeepDisabled; the handler that ends it must clear that flag before it calls
 * EnableConnectedActions, or the actions stay off.
 */
#include "programs/multilogger/MainUnit.h"

#include "base/KVDecl.h"
#include "base/KVValue.h"
#include "base/KVWarnSystime.h"
#include "base/TxtInputDlg.h"
#include "mdl/KVGraphListMDL.h"
#include "programs/multilogger/AdminForm.h"
#include "programs/multilogger/ControlHPCDlg.h"
#include "programs/multilogger/Countdown.h"
#include "programs/multilogger/DesktopRequests.h"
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
#include "platform/KVRegistry.h"
#include "views/KVGrid_MDLV2.h"
#include "views/KVPad_MDLV2.h"

#include <QAction>
#include <QCoreApplication>
#include <QDateTime>
#include <QFileInfo>
#include <QGuiApplication>
#include <QListWidget>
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
// Three ticks a second, so that a clock label showing seconds is at most about a third of a second
// late and does not skip one. The same timer also drives InputOptionsEnableByPage.
constexpr int kStatusClockMs = 333;
// The hot keys are compared with the shown page four times a second, so a page change takes effect
// on the keys within a quarter of a second.
constexpr int kHotKeyTickMs = 250;
// Slots 0 to 3 have a column on the overview. A slot of 4 or more has none, which is why a slot is
// compared with this number before its column is rebuilt.
constexpr int kOverviewChannels = 4;

QString Title() { return TxtProgramTitle(); }

QString TxtSensorOptionsNotSaved() {
    return LangText("Die Sensoreinstellungen konnten nicht gespeichert werden.",
                    "The sensor settings could not be saved.");
}

} // namespace

// ---- Measuring point and datum of a probe ----------------------------------
// Both commands work on the probe chosen in the probe list. The measuring
// point (name, heights, density) is written with job 30 and read back with
// job 31; the datum of the probe's level sensor is written with job 28 and
// the sensor options read back with job 24. The value job ends both.

void TMainForm::SetLocationExecute() {
    // The list gives -1 when no row is chosen, and the bounds check below ends the command before
    // the slot is used as an index into PB.
    const int slot = ProbePage->ListBoxPBi8144->currentRow();
    if (slot < 0 || slot >= MDL.NumPB())
        return;
    TPbMDL &pb = MDL.PB[size_t(slot)];
    // A handler that is set stands in for the dialog, here as in the other commands; false means
    // cancel. Both ways work on the same probe object, so the steps after them need not know which
    // one ran.
    if (OnLocationDialog) {
        if (!OnLocationDialog(pb))
            return;
    } else {
        TLocationHPCDlgForm dlg(this);
        dlg.fTarget = &pb;
        if (dlg.ShowModal() != mrOk)
            return;
    }
    // Belongs between the dialog, which fills WRITE, and the call that starts the write, so that
    // the rule is applied to what the user has just entered.
    ApplyLocationReferenceRule(pb.WRITE);
    DisableAllActions();
    // The list stays locked while the point is written and read back, so that the chosen probe
    // cannot change meanwhile. CmdOK and CmdError unlock it when the read-back job ends.
    ProbePage->ListBoxPBi8144->setEnabled(false);
    CmdStatusText(LangText("Daten der Messstelle werden gespeichert ..", "Saving measurement point data .."));
    Session.WriteMeasuringPoint(slot);
    MarkStatusOutdated();
}

void TMainForm::SetModeTOCExecute() {
    const int slot = ProbePage->ListBoxPBi8144->currentRow();
    if (slot < 0 || slot >= MDL.NumPB())
        return;
    TPbMDL &pb = MDL.PB[size_t(slot)];
    bool erase = false;
    double metres = 0;
    // Slots count from 0 but channels are shown from 1, so slot 0 appears as channel 1.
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
    // The call refuses a probe without a level sensor and queues no write then. Because the
    // actions are disabled only after it succeeded, the refusal needs no clean-up and the window
    // stays usable.
    if (!Session.WriteDatum(slot, erase, metres)) {
        Message(LangText("Der Abstich kann nur eingestellt werden,\r\nwenn die Sonde einen Pegelsensor enthält.",
                         "The datum can only be set\r\nif the probe contains a level sensor."),
                mtError, {mbOK});
        return;
    }
    DisableAllActions();
}

// True means the finished job belonged to this group, and CmdOK then asks no further. KeepDisabled
// is left set in both cases, because a read-back job follows the write and CmdOK clears the flag
// when that job has ended.
bool TMainForm::LocationCmdOK() {
    switch (fCmdJob) {
    case kJobSenOptionParPBi8144Write: return true;
    case kJobPrbOptionWritePBi8144:
        // The clamp keeps the index between 0 and kMaxPB_MDL - 1, so that writing the log entry
        // cannot reach outside the probe array.
        Log->LogIt(svINFO, SavedLocationText(PBIndexMemory,
                                             MDL.PB[size_t(std::clamp(PBIndexMemory, 0, kMaxPB_MDL - 1))].WRITE));
        return true;
    default: return false;
    }
}

// Only chooses the message for the failed job. Clearing KeepDisabled and enabling the actions is
// done by CmdError, whichever group reported.
bool TMainForm::LocationCmdErrorReport() {
    switch (fCmdJob) {
    case kJobSenOptionParPBi8144Write: return ReportCmdError(TxtSensorOptionsNotSaved());
    case kJobPrbOptionWritePBi8144:
        return ReportCmdError(LangText("Daten der Messstelle konnten nicht geändert werden",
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

// Sets the handlers for the two commands that have an end callback of their own, recording and
// control jobs. The other device commands end in DeviceCmdOK or DeviceCmdErrorReport.
void TMainForm::InitDeviceCommands() {
    Session.OnRecordEnd = [this](bool aOK) {
        if (aOK)
            return;
        CmdStatusText(QString());
        Message(
            LangText("Die Programmierung konnte nicht durchgeführt werden !", "Programming could not be performed!"),
            mtError, {mbOK});
        Wait(false);
        // After a failed programming the connection is ended. ConnectOFF also hides the attention
        // panel, clears KeepDisabled and brings back the actions of the unconnected state, so none
        // of this is done here.
        ConnectOFF(true);
    };
    Session.OnControlEnd = [this](TLoggerEnd aEnd) {
        // Must come before EnableConnectedActions, which leaves the actions as they are while this
        // flag is set.
        KeepDisabled = false;
        Wait(false);
        if (aEnd == TLoggerEnd::OK) {
            LoggerPage->ShowControlState(MDL);
            CmdStatusText(QString());
            EnableConnectedActions();
            return;
        }
        // The actions are released before the message is shown, so they are available again
        // however long the box stays open and whichever of the two texts it shows.
        EnableConnectedActions();
        // A cancel: the logger's buffer for control jobs is full.
        const bool full = aEnd == TLoggerEnd::Cancel;
        Log->LogIt(svERROR, full ? QStringLiteral("Unable to save control item (buffer full)")
                                 : QStringLiteral("Unable to save control item."));
        Message(full ? LangText("Der Steuerungsauftrag konnte nicht gespeichert werden,\r\nweil der Pufferspeicher für "
                                "Steuerungsaufträge voll ist !\r\nBitte wählen sie zuerst \"Steuerungsauträge "
                                "löschen\"\r\nund versuchen sie es dann erneut.",
                                "The control job could not be saved\r\nbecause the buffer for control jobs is "
                                "full!\r\nPlease first select \"Delete control jobs\"\r\nand then try again.")
                     : LangText("Der Steuerungsauftrag konnte nicht gespeichert werden !",
                                "The control task could not be saved!"),
                mtError, {mbOK});
    };
}

void TMainForm::RecWriteExecute() {
    // The system time is checked before anything else. Any answer other than yes ends the command
    // while the image, the queue and the actions are still untouched.
    if ((OnWarnSystime ? OnWarnSystime() : TKVWarnSystime(this).Execute()) != mrYes)
        return;
    // Both stay false unless the confirmation, or the handler that replaces the dialogs, sets
    // them. They are passed on to StartRecording and not kept in the window.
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
        // A second dialog confirms what the first one has set up. Its two check boxes are read
        // only after it was accepted; a cancel in either dialog ends the command before a job is
        // started.
        TRecordHPCConfirmDlgForm confirm(MDL, this);
        if (confirm.exec() != QDialog::Accepted)
            return;
        clearTOCx = confirm.CheckBoxClearTOCx->isChecked();
        clearPBx = confirm.CheckBoxClearPBx->isChecked();
    }
    Trace->TraceIt(3, svINFO, QStringLiteral("Try to program MDL for recording"));
    ShowAttention(LangText("ACHTUNG! Datenlogger wird programmiert ...", "WARNING! Programming data logger ..."));
    CmdStatusText(LangText("Datenlogger wird programmiert ...", "Programming data logger ..."));
    Session.StartRecording(clearTOCx, clearPBx, NowDevUTC());
    DisableAllActions();
    MarkStatusOutdated();
}

// Pausing is the one command here that ends with the status job instead of the value job, because
// the recording state is what it changes. The labels are grey until a new status has been shown.
void TMainForm::RecPauseExecute() {
    if (Message(LangText("Die laufende Aufzeichnung wird angehalten\r\nund kann zu einem späteren Zeitpunkt wieder\r\n"
                         "fortgesetzt werden.\r\n\r\nAufzeichnung jetzt anhalten ?",
                         "The current recording will be paused\r\nand can be resumed at a\r\nlater time.\r\n\r\n"
                         "Pause recording now?"),
                mtWarning, {mbYes, mbNo, mbCancel}) != mrYes)
        return;
    Session.QueueCommands({{kJobRecSuspend}, {kJobStatus}});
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
    // The start time travels as the job's signed parameter and the cast keeps its bits: 0x80000000
    // becomes -2147483648 and gives the same time again when it is read as an unsigned number.
    Session.QueueCommands({{kJobRecStart, int32_t(start)}, {kJobValue}});
    DisableAllActions();
    MarkStatusOutdated();
}

// Two questions have to be answered with yes. Until the second one is, nothing has been queued or
// disabled, so any other answer leaves the logger and the window as they were.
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
    DisableAllActions();
    ShowAttention(LangText("ACHTUNG! Sonde wird gelöscht ...", "WARNING! Deleting probe ..."));
    // A query follows the erase instead of the value job, because nearly everything shown is out
    // of date afterwards. QueryOK then builds the pages anew from the fresh image and hides the
    // attention panel.
    Session.QueueCommands({{kJobRecErase}, {kJobQuery}});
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
    // The actions go off only after the dialog was accepted; a cancel returns above with nothing
    // to undo.
    DisableAllActions();
    StatusMD.DoCtrlUpdate = true;
    Session.QueueCommands({{kJobControl}, {kJobValue}});
    MarkStatusOutdated();
}

void TMainForm::RecControlEraseExecute() {
    if (Message(LangText("Alle anstehenden Steuerungsaufträge werden gelöscht\r\nund die Aufzeichnung unterbrochen\r\n"
                         "Aufträge jetzt löschen ?",
                         "All pending control tasks will be deleted\r\nand the recording paused\r\nDelete tasks now?"),
                mtWarning, {mbYes, mbNo, mbCancel}) != mrYes)
        return;
    // The queue is not flushed: the jobs follow what is queued.
    DisableAllActions();
    Session.QueueCommands({{kJobControlClear}, {kJobValue}}, false);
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
    // The text is cut here as well, since one supplied by OnTextDialog has not passed through the
    // edit field; shorter texts stay unchanged. It has to be stored before the job is queued,
    // because the queue entry carries only the job's number.
    sUserText = text.left(TTxtInputDlgForm::kMaxTextLength);
    Session.QueueCommands({{kJobUserText}, {kJobValue}});
    DisableAllActions();
}

// Ends a device command that succeeded and returns true for the jobs of this group. For an unknown
// job it returns false without touching anything, so that CmdOK can ask the next group.
bool TMainForm::DeviceCmdOK() {
    switch (fCmdJob) {
    case kJobControlClear:
        Log->LogIt(svINFO, QStringLiteral("All control jobs cleared."));
        KeepDisabled = false;
        // 255 stands for no known state. The next status result differs from it, so StatusOK
        // enables the actions again even when the recording status itself has not changed.
        RecStatusOld = 255;
        return true;
    case kJobUserText:
        // A log entry leaves the recording state alone, so no status change would bring the
        // actions back. They are therefore enabled at once.
        KeepDisabled = false;
        EnableConnectedActions();
        return true;
    case kJobRecErase:
        // What was erased is the logger, not a probe.
        CmdStatusText(QString());
        ShowAttention(LangText("Datenlogger erfolgreich gelöscht ...", "Data logger deleted successfully ..."), true);
        Wait(false);
        KeepDisabled = false;
        return true;
    case kJobRecSuspend:
    // Only the flag is cleared. The actions themselves return when StatusOK sees the recording
    // status change, so that they already fit the new state.
    case kJobRecStart: KeepDisabled = false; return true;
    default: return false;
    }
}

// Returns true once a message was shown for a job of this group. A job without a case here gives
// false, and CmdError then asks the remaining groups.
bool TMainForm::DeviceCmdErrorReport() {
    switch (fCmdJob) {
    case kJobUserText:
        return ReportCmdError(LangText("Protokolltext konnte nicht gespeichert werden", "Log text could not be saved"));
    case kJobRecErase: return ReportCmdError(LangText("MDL konnte nicht gelöscht werden", "MDL could not be deleted"));
    case kJobRecSuspend:
        return ReportCmdError(
            LangText("Aufzeichnung konnte nicht unterbrochen werden", "Recording could not be paused"));
    case kJobRecStart:
        return ReportCmdError(LangText("Aufzeichnung konnte nicht gestartet werden", "Recording could not be started"));
    default: return false;
    }
}

// Clears the text about the running command before the box opens, so that the status bar does not
// go on announcing a save that has failed. The result is true in every case, which lets the
// callers return it directly as a sign that the job was theirs.
bool TMainForm::ReportCmdError(const QString &aBox) {
    CmdStatusText(QString());
    Message(aBox, mtError, {mbOK});
    return true;
}

// Runs when a job starts, which may be later than the moment it was queued. That is why texts
// about the work in progress are set here for these jobs and not in the handlers of their actions.
void TMainForm::CmdStarted(int aJob) {
    switch (aJob) {
    case kJobControlClear:
        CmdStatusText(
            LangText("Anstehende Steuerungsaufträge werden gelöscht !", "Pending control tasks will be deleted!"));
        break;
    case kJobUserText: CmdStatusText(LangText("Protokolleintrag wird gespeichert ..", "Saving log entry ..")); break;
    case kJobRecErase:
        MarkStatusOutdated();
        CmdStatusText(LangText("Aufzeichnung und Daten werden gelöscht ...", "Deleting recording and data ..."));
        break;
    case kJobRecSuspend:
        MarkStatusOutdated();
        CmdStatusText(LangText("Aufzeichnung wird unterbrochen ...", "Pausing recording ..."));
        break;
    case kJobRecStart:
        MarkStatusOutdated();
        CmdStatusText(LangText("Aufzeichnung wird fortgesetzt ...", "Resuming recording ..."));
        break;
    case kJobDesktopWrite:
        // The page's elements go with the places their panels have now.
        TakePanelPositions(MDL.DESK, CmdMD.InfoTag);
        DisableAllActions();
        break;
    // The page manager has disabled the actions when it queued this job. They are disabled again
    // here, which is harmless when they are off already, as both steps only set a state.
    case kJobDesktopMainWrite: DisableAllActions(); break;
    default: break;
    }
}

// Builds the window in an order the parts depend on: first the callbacks of Session, then pages,
// actions, and the Init methods that connect the two. Nothing here reads the registry or opens the
// project; that waits for FormShow. Objects created with the window as parent are freed by Qt.
TMainForm::TMainForm(const QStringList &aArgs, QWidget *parent)
    : QMainWindow(parent), Env(new TKVEnv(this)), Dbs(new TKVDbsModul(this)), Trace(new TKVTrace(this)),
      Log(new TKVLog(this)) {
    Trace->FileName = QStringLiteral("LimnoroNG.MultiV2.trc");
    Trace->Application = QStringLiteral("LimnoroNG.MultiV2");
    Log->FileName = QStringLiteral("limnoro.log");
    Log->Application = QStringLiteral("LimnoroNG.MultiV2");
    Log->Trace = Trace;
    // No trace is passed because it has no folder or level yet. The arguments are kept in fArgs,
    // since FormShow parses them a second time.
    GetCommandLineParams(aArgs, CmdLine, nullptr);
    fArgs = aArgs;

    Link.OnSent = [this](const uint8_t *aBuf, int aLen) {
        if (Admin) {
            // The second byte of the packet is shown as the command. A packet of a single byte has
            // none, so only the timeout and the error count are updated for it.
            if (aLen > 1)
                Admin->AdminBarWriteCmd(aBuf[1]);
            Admin->AdminBarWriteTimeout(TimAction.interval());
            Admin->AdminBarWriteError(DetectPkt.NumPktErr);
        }
    };
    Session.CurrentUser = [this] { return OptEnv.sUserID; };
    Session.OnJob = [this](const QString &aAction) { Bar(aAction); };
    Session.OnCmdStart = [this](int aJob) { CmdStarted(aJob); };
    Session.OnCmdOK = [this] { CmdOK(); };
    Session.OnCmdError = [this] { CmdError(); };
    Session.OnLinkNote = [this](const QString &aLine) { Memo(aLine); };
    Session.OnConnected = [this] { IsConnected = true; };
    // The connection is taken down before the message is shown. A message box runs its own event
    // loop, and the timers would otherwise go on working with a lost link while it waits for the
    // user.
    Session.OnLinkLost = [this](const QString &aText) {
        Log->LogIt(svERROR, aText);
        ConnectOFF(true);
        Message(aText, mtError, {mbOK});
    };
    Session.OnQueryStart = [this] {
        Memo(TxtSearchingMDL());
        Wait(true);
    };
    // The value and status jobs end every command sequence: what the
    // command said while it ran gives the status bar back to its panels.
    Session.OnPollStart = [this] { CmdStatusText(QString()); };
    Session.PktSizeXL = [this] { return XLPktSize(); };
    Session.OnFileReadStart = [this](TKVFileReadMDB &aAction) {
        // The reader FileReadMD works without the wait cursor; the others show it. FileReadDone
        // takes the cursor away again.
        if (&aAction != &FileReadMD)
            Wait(true);
    };
    Session.OnFileReadEnd = [this](TLoggerFile aFile, TLoggerEnd aEnd) { FileReadDone(aFile, aEnd); };
    // The list goes to its file before it is sent. SaveGraphList catches its own exceptions, so a
    // file that cannot be written does not stop the job for the logger.
    Session.OnGraphicWriteStart = [this] { SaveGraphList(); };
    Session.OnReadStart = [this] { BeginRead(); };
    Session.OnReadProgress = [this](uint32_t aTime, int aRecords, int aLogItems, bool aLog) {
        if (ReadDlg)
            ReadDlg->Progress(aTime, aRecords, aLogItems, aLog);
    };
    Session.OnMerged = [this](const TKVMergeResult &r) {
        if (!r.Ok && !r.Error.isEmpty()) {
            Log->LogIt(svERROR, r.Error);
            Message(LangText("Datei-E/A-Fehler:\r\n%1", "File I/O error:\r\n%1").arg(r.Error), mtError, {mbOK});
        }
        // Both pages are refreshed after a failed merge too, because the data file may have been
        // merged before the log file failed, or the other way round.
        UpdateTablePage();
        UpdateLogPage();
    };
    Session.OnReadEnd = [this](TLoggerEnd aEnd, const TKVMergeResult &r) { ReadDone(aEnd, r); };
    fReadDlgShow.setSingleShot(true);
    connect(&fReadDlgShow, &QTimer::timeout, this, [this] {
        // Checked again when the delay is over: the read may have ended or the connection may have
        // gone in the meantime, and the dialog would then stay open with nothing to close it.
        if (ReadMD.Enabled && ReadDlg && IsConnected)
            ReadDlg->show();
    });
    Session.OnQueryEnd = [this](TLoggerQuery aEnd) { aEnd == TLoggerQuery::OK ? QueryOK() : QueryError(aEnd); };
    // No automatic read after a failed one until the next connection.
    Session.AutoRead = [this] { return OptEnv.bAutoRead && !IsAutoReadError; };
    Session.OnValueOK = [this] { ValueOK(); };
    Session.OnStatusOK = [this] { StatusOK(); };
    Session.OnPollError = [this](const char *) { CycleError(); };
    StatusMD.OnCtrlChanged = [this](TKVAction *, int, int) { LoggerPage->ShowControlState(MDL); };
    // Only the slot number is passed on. ProbeChanged checks it against the number of probes
    // before it touches a page.
    StatusMD.OnPBi8144Changed = [this](TKVAction *, int, int aSlot) { ProbeChanged(aSlot); };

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
    // The page owns its labels and columns. The window keeps plain pointers to those it writes
    // itself, and they are valid only as long as the page lives.
    auto *overview = Overview = new TOverviewPage;
    HeaderHPC = overview->Header;
    OverviewColumns = overview->Columns;
    OverviewNames = overview->Names;
    LabelAutoPBROK = overview->ROK;
    LabelAutoPBGOK = overview->GOK;
    LabelAutoPBDens = overview->Dens;
    LabelAutoPBTOCDef = overview->TOCDef;
    LabelTabHPCSystime = overview->LabelTabHPCSystime;
    LabelTabHPCCountdown = overview->LabelTabHPCCountdown;
    PanelAutoAI = overview->PanelAutoAI;
    Pages->addTab(overview, LangText("Ü&bersicht", "&Overview"));
    LoggerPage = new TLoggerPage;
    Pages->addTab(LoggerPage, QStringLiteral("M&DL"));
    ProbePage = new TProbePage;
    Pages->addTab(ProbePage, LangText("&Sonden", "Pro&bes"));
    // Qt also sends this signal with row -1 when the list is cleared, so the row cannot be taken
    // for a valid slot. The sensor actions follow only if the page accepts the slot.
    connect(ProbePage->ListBoxPBi8144, &QListWidget::currentRowChanged, this, [this](int aRow) {
        if (IsConnected && ProbePage->SelectSlot(MDL, aRow))
            EnableProbeSensorActions(aRow);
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
    TabTable = new TTablePage(MDL, Files.MainDTA, Files.MainLOG);
    PanelTabAdmin = TabTable->PanelTabAdmin;
    CheckBoxAdmin = TabTable->CheckBoxAdmin;
    GridDTA = TabTable->GridDTA;
    LblTableEmpty = TabTable->LblTableEmpty;
    Pages->addTab(TabTable, LangText("&Tabelle", "&Table"));
    connect(CheckBoxAdmin, &QCheckBox::toggled, this, [this](bool aOn) { SetAdminValues(aOn); });
    LogPage = new TLogPage(MDL, Files.MainLOG);
    GridLOG = LogPage->GridLOG;
    LblNoEntries = LogPage->LblNoEntries;
    Pages->addTab(LogPage, LangText("&Protokoll", "&Log"));
    auto *mdlLogPage = MdlLogPage = new TLoggerLogPage;
    LblLogOutdated = mdlLogPage->LblLogOutdated;
    MemoMdlLog = mdlLogPage->MemoMdlLog;
    Pages->addTab(mdlLogPage, LangText("&3-Logdatei", "&3-Log file"));
    // Pages and memo share the same place in the layout. QueryOK shows the pages and hides the
    // memo, and ConnectOFF does the reverse.
    Pages->hide();
    StatusMemo = new QPlainTextEdit(central);
    StatusMemo->setObjectName(QStringLiteral("StatusMemo"));
    StatusMemo->setReadOnly(true);
    lay->addWidget(Pages, 1);
    lay->addWidget(StatusMemo, 1);
    setCentralWidget(central);

    // The actions must exist before the graph part and the Init methods below, which put them into
    // menus and tool bars and connect handlers to them.
    Acts.Create(this);
    CreateGraphPart();
    ActConnect = Acts.Connect;
    ActRecRead = Acts.RecRead;
    ActLogFileRefresh = Acts.LogFileRefresh;
    ActLogFileErase = Acts.LogFileErase;
    ActConnect->setToolTip(TxtConnectHint());
    connect(Acts.EndProgram, &QAction::triggered, this, &QWidget::close);
    // Each action runs its handler.
    using THandler = void (TMainForm::*)();
    const std::pair<QAction *, THandler> handlers[] = {
        {Acts.SetLocation, &TMainForm::SetLocationExecute},
        {Acts.SetModeTOC, &TMainForm::SetModeTOCExecute},
        {Acts.RecWrite, &TMainForm::RecWriteExecute},
        {Acts.RecPause, &TMainForm::RecPauseExecute},
        {Acts.RecStart, &TMainForm::RecStartExecute},
        {Acts.RecErase, &TMainForm::RecEraseExecute},
        {Acts.RecControlNew, &TMainForm::RecControlNewExecute},
        {Acts.RecControlErase, &TMainForm::RecControlEraseExecute},
        {Acts.WriteTxt, &TMainForm::WriteTxtExecute},
        {Acts.Connect, &TMainForm::ConnectExecute},
        {Acts.RecRead, &TMainForm::RecReadAsk},
        {Acts.LogFileRefresh, &TMainForm::LogFileRefreshExecute},
        {Acts.LogFileErase, &TMainForm::LogFileEraseExecute},
        {Acts.OptionsEnv, &TMainForm::OptionsEnvExecute},
        {Acts.OptionsTarget, &TMainForm::OptionsTargetExecute},
        {Acts.ShowInfos, &TMainForm::ShowInfosExecute},
        {Acts.GraphSave, &TMainForm::GraphSaveExecute},
        {Acts.OptionsAI, &TMainForm::OptionsAIExecute},
        {Acts.OptionsDI, &TMainForm::OptionsDIExecute},
        {Acts.OptionsSenSelectPB, &TMainForm::OptionsSenSelectPBExecute},
        {Acts.GraphNew, &TMainForm::GraphNewExecute},
        {Acts.GraphEdit, &TMainForm::GraphEditExecute},
        {Acts.GraphDelete, &TMainForm::GraphDeleteExecute},
        {Acts.GraphScan, &TMainForm::GraphScanExecute},
        {Acts.GraphListUp, &TMainForm::GraphListUpExecute},
        {Acts.GraphListDown, &TMainForm::GraphListDownExecute},
        {Acts.TabMainNew, &TMainForm::TabMainNewExecute},
        {Acts.TabMainDeleteSen, &TMainForm::TabMainDeleteSenExecute},
        {Acts.TabMainSelectSen, &TMainForm::TabMainSelectSenExecute},
        {Acts.TabMainSnapToGrid, &TMainForm::TabMainSnapToGridExecute},
        {Acts.TabMainSave, &TMainForm::TabMainSaveExecute},
        {Acts.TabMainManage, &TMainForm::TabMainManageExecute},
    };
    // The init capture copies the member pointer into each lambda. The table is a local array that
    // is gone by the time an action is triggered, so nothing may refer to it.
    for (const auto &[action, handler] : handlers)
        connect(action, &QAction::triggered, this, [this, handler = handler] { (this->*handler)(); });
    // The order of these calls counts. InitCoreLeftovers comes last because it adds help lines for
    // the graph page and the sensor pages, which CreateGraphPart and InitSensorPages have to
    // create first.
    InitDeviceCommands();
    InitSensorPages();
    InitInputOptions();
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

    // The status bar: state, address and logger on the left; project, user
    // and clock on the right.
    const auto panel = [this](QLabel *aLabel, const char *aName) {
        aLabel->setObjectName(QString::fromLatin1(aName));
        aLabel->setFrameStyle(QFrame::Panel | QFrame::Sunken);
        return aLabel;
    };
    statusBar()->addWidget(LblState = panel(new QLabel(this), "LblState"));
    // The address gives way after the folder.
    statusBar()->addWidget(LblTarget = panel(new TElidedLabel(this, 60), "LblTarget"));
    statusBar()->addWidget(LblIdent = panel(new QLabel(this), "LblIdent"), 1);
    LblProject = panel(new TElidedLabel(this), "LblProject");
    LblUser = panel(new QLabel(this), "LblUser");
    // Project and user texts come from outside the program. As plain text, characters such as < or
    // & are shown as they are instead of being taken for markup.
    for (QLabel *l : {LblProject, LblUser}) {
        l->setTextFormat(Qt::PlainText);
        statusBar()->addPermanentWidget(l);
    }
    statusBar()->addPermanentWidget(LblClock = panel(new QLabel(this), "LblClock"));
    ShowState(false);
}

TMainForm::~TMainForm() {
    // The callbacks are removed before the socket is closed, since closing could otherwise call
    // back into a window that is being taken apart. The timers are stopped for the same reason:
    // their handlers use pages that are deleted below.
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
    // Each QPointer turns null by itself when its widget is deleted along with another one, and
    // deleting null does nothing. With plain pointers such a widget would be deleted twice.
    std::vector<QPointer<QWidget>> widgets;
    for (QWidget *w : findChildren<QWidget *>(Qt::FindDirectChildrenOnly))
        widgets.emplace_back(w);
    for (const QPointer<QWidget> &w : widgets)
        delete w.data(); // one may have taken another with it

    // These dialogs were children of the window and went with the loop above. Their pointers are
    // cleared so that a check such as the one for Admin finds null and not a deleted object.
    Admin = nullptr;
    SelectGraphDlg = nullptr;
    GraphEditDlg = nullptr;
    ReadDlg = nullptr;
}

void TMainForm::showEvent(QShowEvent *e) {
    QMainWindow::showEvent(e);
    // Qt sends a show event each time the window is shown again. The flag limits FormShow to the
    // first one; otherwise size, options and target would be reset later on.
    if (fShown)
        return;
    fShown = true;
    FormShow();
}

// Loads everything that needs the registry, the command line or the disk. The steps build on one
// another: options before the command line that overrides them, folders before trace and log, and
// the project before the status bar that names it.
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
    // The command line wins over the stored options, and an empty text or a 0 there means not
    // given. With a stored port of 4000, a command line without a port leaves 4000, and one with
    // 5000 gives 5000.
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
    // The active project is looked up only if the command line names no folder. A folder given
    // there brings its own name and info, which must not be mixed with those of another project.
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

    // The program also works without the database, so a failed load is only logged. The block
    // below tests both data sets for null before it uses them.
    try {
        Dbs->LoadFromFile(Env->sPathSetup);
    } catch (const std::exception &e) {
        Log->LogIt(svERROR, QString::fromLocal8Bit(e.what()));
    }
    if (CmdLine.iIndexDEV >= 0 && CmdLine.iIndexAP >= 0 && Dbs->APDataSet && Dbs->DEVDataSet) {
        const bool ap = LocateByIndex(*Dbs->APDataSet, CmdLine.iIndexAP) >= 0;
        const bool dev = LocateByIndex(*Dbs->DEVDataSet, CmdLine.iIndexDEV) >= 0;
        // The database counts as available only if both records were found. The description needs
        // only the device record, so it is taken over even when the access point is missing.
        bDbsAvailable = ap && dev;
        if (dev) {
            sTargetDesc = Dbs->DEVDataSet->FieldByName(QStringLiteral("Description"))->AsString();
            sTargetInfo = Dbs->DEVDataSet->FieldByName(QStringLiteral("Information"))->AsString();
        }
    }

    // Local means that both numbers are zero. ID 0 with type 3, for example, is still remote, and
    // CheckID is then on for sent and received packets alike.
    IsLocal = iTargetID == 0 && iTargetType == 0;
    SPkt.CheckID = RPkt.CheckID = !IsLocal;

    Log->LogIt(svINFO, QStringLiteral("%1 started at %2")
                           .arg(Title(), QDateTime::currentDateTime().toString(QStringLiteral("dd.MM.yy hh:mm:ss"))));
    if (bIsAdmin) {
        Log->LogIt(svINFO, QStringLiteral("Administrator mode (ADMIN=TRUE)"));
        Admin = new TAdminForm(this);
        Admin->mTraceFilename = Trace->GetFullPath();
        // The administrator window starts 2 pixels to the right of the frame of this window. With
        // the left edge at 100 and a frame 1016 wide, it begins at 1118.
        Admin->setGeometry(geometry().left() + frameGeometry().width() + 2, geometry().top(), 500, height());
        Admin->show();
    }
    SetToolBars(this, Acts.MainBars, false, Env->iMainToolBarSize, Env->iColorGroup, Env->iMainToolBarPos);
    PlaceToolBars(Acts.GraphBars, false, Env->iGraphToolBarSize, Env->iColorGroup, Env->iGraphToolBarPos);
    PlaceToolBars(Acts.GraphListBars, false, Env->iGraphListBarSize, Env->iColorGroup, Env->iGraphListBarPos);
    // Called after the list's bars have been given their size and side, because the list is fitted
    // to them.
    GraphPage->FitListToBars(Acts.GraphListBars);
    // A project without a name, or one called default in upper or lower case, is not treated as a
    // real project. The status bar then shows only the data folder.
    const bool project = !Env->ActiveProject.sName.isEmpty() &&
                         Env->ActiveProject.sName.compare(QStringLiteral("default"), Qt::CaseInsensitive) != 0;
    LblProject->setText(project ? TxtProject() + QStringLiteral(": ") + sPrjName + QStringLiteral(" (") + sPrjPath +
                                      QStringLiteral(")")
                                : TxtMeasurementDataDirectory() + QStringLiteral(": ") + sPrjPath);
    LblUser->setText(UserStatusText(OptEnv.sUserID, OptEnv.sUserName));
    EnableUnConnectedActions();
    Acts.ShowInfos->setChecked(OptEnv.bShowInfo);
    Trace->TraceIt(3, svINFO, QStringLiteral("Program started"));
}

QString TMainForm::AddressText() const {
    return sTargetIP + QStringLiteral(" [") + QString::number(iTargetPort) + QStringLiteral("] MDL #") +
           QString::number(iTargetID);
}

void TMainForm::ShowTarget() { LblTarget->setText(TxtRemoteConnection() + QStringLiteral(": ") + AddressText()); }

// One action serves for connecting and for disconnecting. Only its texts are changed here; what a
// click does is decided by ConnectExecute from the state at that moment.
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

// The header is a copy of the logger page's labels, so the logger page has to be updated before
// this call, or the overview shows the previous state.
void TMainForm::ShowOverview() { HeaderHPC->ShowFrom(*LoggerPage); }

void TMainForm::MarkStatusOutdated() {
    // The overview's and the sensor pages' headers are copies of the
    // logger page's labels: they turn grey with them.
    LoggerPage->MarkStatusOutdated();
    HeaderHPC->ShowFrom(*LoggerPage);
    TabMain->ShowHeader(*LoggerPage);
}

// Lines are added while the memo is visible or no logger is connected. Once the pages have taken
// its place, further notes are dropped.
void TMainForm::Memo(const QString &aText) {
    if (StatusMemo->isVisible() || !IsConnected)
        StatusMemo->appendPlainText(aText);
}

// A handler in OnMessage answers in place of the box, and its result is used like the button
// pressed. Callers get an answer such as mrYes either way.
int TMainForm::Message(const QString &aText, TMsgDlgType aType, TMsgDlgButtons aButtons) {
    if (OnMessage)
        return OnMessage(aText, aType, aButtons);
    return ShowMsgDlg(aText, aType, aButtons);
}

void TMainForm::ConnectExecute() {
    // IsFirstCall is true from the start of an attempt until the query has ended. A second click
    // during that time therefore breaks off the attempt instead of starting another one.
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
    // Only one question is asked at a time, the graph list first. If both were changed and the
    // list is saved, the next attempt to disconnect asks about the overview.
    if (IsGrpListChanged) {
        answer =
            Message(LangText("Die Grafikeinstellungen wurden geändert !\r\nWollen sie die Einstellungen speichern ?",
                             "The graph settings have been changed!\r\nDo you want to save the settings?"),
                    mtWarning, {mbYes, mbNo, mbCancel});
        if (answer == mrYes)
            Session.QueueCommands({{kJobGraphicWrite}, {kJobValue}});
    } else if (MDL.DESK.IsDesktopChanged()) {
        answer = Message(LangText("Die Seite 'Übersicht' wurde geändert !\r\nWollen sie die Änderungen speichern ?",
                                  "The page 'Overview' has been changed!\r\nDo you want to save the changes?"),
                         mtWarning, {mbYes, mbNo, mbCancel});
        if (answer == mrYes)
            TabMainSaveExecute();
    }
    // Without any change the answer is still mrNone, which gives false, and the caller goes on to
    // disconnect without a question.
    return answer == mrYes || answer == mrCancel;
}

void TMainForm::ConnectON() {
    Trace->TraceIt(3, svINFO, QStringLiteral("Try to connect to %1 Port=%2").arg(sTargetIP).arg(iTargetPort));
    // The range has to be checked before Open is called, because the port is cut to 16 bits there:
    // 65536 would turn into 0.
    if (iTargetPort < 1 || iTargetPort > 65535 || sTargetIP.isEmpty()) {
        Message(LangText("Keine gültige Adresse: %1", "Not a valid address: %1").arg(AddressText()), mtError, {mbOK});
        return;
    }
    // Marks a running attempt, and ConnectOFF or QueryOK ends it. The flags below it are reset
    // with it, so that a failed read or an unsaved graph list of the last connection has no effect
    // on the new one.
    IsFirstCall = true;
    IsNewCmdPending = false;
    KeepDisabled = false;
    IsGrpListChanged = false;
    IsAutoReadError = false;
    DisableAllActions();
    statusBar()->showMessage(TxtConnectStarted());
    Session.ProjectPath = sPrjPath;
    // The options stay as they are while connected.
    Session.UseXL = OptEnv.bUseXL;
    // Only the low 16 bits of the ID and the low 8 bits of the type are passed on. A type of 300,
    // for instance, arrives as 44.
    Session.Open(sTargetIP, uint16_t(iTargetPort), uint16_t(iTargetID & 0xFFFF), uint8_t(iTargetType & 0xFF));
}

// Serves the user's disconnect, a lost link and a failed query alike, and the argument makes no
// difference. Running actions are stopped first, then the pages are emptied, and at the end the
// window is in the unconnected state whatever was going on before.
void TMainForm::ConnectOFF(bool /*aError*/) {
    Trace->TraceIt(3, svINFO, QStringLiteral("Connect: OFF"));
    // What a broken read brought is kept: merged like a finished read.
    if (Session.StopActions()) {
        fReadDlgShow.stop();
        if (ReadDlg)
            ReadDlg->hide();
    }
    Wait(false);
    IsFirstCall = false;
    Pages->hide();
    HideAttention();
    StatusMemo->show();
    ProbePage->ClearProbeDetail();
    Overview->ClearChannels();
    ProbePage->ListBoxPBi8144->clear();
    ProbePage->ListBoxPBi8144ItemIndexAct = -1;
    ClearSensorPages();
    HeaderHPC->Clear();
    // Has to be false before CoreConnectOFF, which passes this flag on when it rebuilds the
    // overview's analog inputs and switches off the help lines.
    IsConnected = false;
    Session.Close();
    // A command may have been cut off before its end handler ran. Without this line its flag would
    // survive the connection.
    KeepDisabled = false;
    ClearGraphPart();
    EnableUnConnectedActions();
    ShowState(false);
    LblIdent->clear();
    CoreConnectOFF();
    statusBar()->clearMessage();
    Trace->TraceIt(3, svINFO, QStringLiteral("Connection to %1 Port=%2 closed").arg(sTargetIP).arg(iTargetPort));
}

// Fills the window from a freshly queried logger, after connecting and after any later query as
// well. The logger page is filled first because the headers copy its labels, and the actions are
// enabled only when the pages stand.
void TMainForm::QueryOK() {
    ++QueryCount;
    // No real status equals 255, so the first status result after the query enables the actions
    // for the state it reports.
    RecStatusOld = 255;
    Wait(false);
    IsConnected = true;
    KeepDisabled = false;
    StatusMemo->hide();
    HideAttention();
    CheckBoxAdmin->setChecked(false);
    // Clearing the check box sends a signal only if it was ticked. The two flags are therefore set
    // directly as well, so that a new connection starts without raw values in every case.
    GridDTA->fIsAdmin = GridLOG->fIsAdmin = false;
    Pages->show();
    Pages->setCurrentIndex(0);
    ShowIdentity();
    ShowState(true);
    statusBar()->clearMessage();
    ShowLoggerPages(true);
    ShowOverview();
    // Needs the pages to be shown already with the overview in front, because pages not yet seen
    // take their size from the page that is visible.
    BuildSensorPages();
    // The graph page needs records on disk. Without them it stays hidden for now, and ReadDone
    // shows it after a read has brought the first ones.
    if (MDL.STATUS.iRecStatus >= 2 && Files.MainDataReady()) {
        UpdateTablePage();
        UpdateLogPage();
        ShowGraphPart();
        SaveGraphList();
    }
    EnableConnectedActions();
    // The actions were enabled just above and go off again only if a read was really queued.
    // Otherwise no read would end and ReadDone could not bring them back.
    if (OptEnv.bAutoRead && Session.QueueReadAfterQuery())
        DisableAllActions();
    UpdateTablePage();
    UpdateLogPage();
    LblLogOutdated->show();
    if (QFileInfo::exists(sRootPathMDLLOG))
        LoadMdlLogMemo();
    CoreQueryOK();
    IsFirstCall = false;
    Log->LogIt(svINFO, QStringLiteral("Connected to MDL [%1 #%2, Status=\"%3\"]")
                           .arg(MDL.MAIN.sNameID)
                           .arg(MDL.MAIN.iSerialID)
                           .arg(RecStatusToText(MDL.STATUS.iRecStatus)));
}

void TMainForm::QueryError(TLoggerQuery aEnd) {
    if (aEnd == TLoggerQuery::NoAnswer) {
        HideAttention();
        statusBar()->clearMessage();
    } else {
        Log->LogIt(svINFO, aEnd == TLoggerQuery::ServiceMode
                               ? QStringLiteral("Connected to MDL but running in service-mode")
                               : QStringLiteral("Connected to MDL but invalid data, no serial ID received."));
    }
    // Disconnects before the message is shown, so that the window is already in its unconnected
    // state while the box waits. The log entry for the two other outcomes was written above.
    ConnectOFF(true);
    Message(aEnd == TLoggerQuery::NoAnswer      ? TxtNoConnection()
            : aEnd == TLoggerQuery::ServiceMode ? TxtServiceMode()
                                                : TxtInvalidData(),
            mtError, {mbOK});
}

// Shows a new set of values. Only the input kinds the logger has are updated, since
// ShowLoggerPages builds the grids under the same condition.
void TMainForm::ValueOK() {
    ++ValueCount;
    if (MDL.NumAI() > 0)
        UpdateGridAI(*GridAI, MDL);
    if (MDL.NumDI() > 0)
        UpdateGridDI(*GridDI, MDL);
    if (MDL.NumPB() > 0) {
        ProbePage->UpdateProbeDetail(MDL);
        ProbePage->UpdateProbeWell(MDL);
        Overview->UpdateChannels(MDL);
    }
    ShowOverview();
    RefreshSensorPages();
    CoreValueOK();
}

void TMainForm::StatusOK() {
    ++StatusCount;
    // Comes first because the overview header and the header of the sensor pages are copied from
    // the labels it sets.
    LoggerPage->ShowRecordingStatus(MDL);
    ShowOverview();
    TabMain->ShowHeader(*LoggerPage);
    // The actions are set anew only when the status has changed. Writing 255 into RecStatusOld, as
    // the query does, forces this once.
    if (MDL.STATUS.iRecStatus != RecStatusOld)
        EnableConnectedActions();
    RecStatusOld = MDL.STATUS.iRecStatus;
    CoreStatusOK();
}

void TMainForm::CycleError() {
    // An error can still arrive after the connection has ended. It is ignored then, because a
    // message about an interruption would only confuse.
    if (!IsConnected)
        return;
    const int r = Message(TxtConnectionInterrupted(), mtError, {mbOK, mbRetry});
    // Whether the socket is still open is tested after the box was closed, as the link may have
    // gone while it waited. If it is open only the poll is repeated; otherwise retry means a full
    // disconnect and a new connection, and OK only the disconnect.
    if (r == mrRetry && ClientSocket.Active())
        return Session.RetryPoll();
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

} // namespace

void TMainForm::InitInputOptions() {
    // A refused write clears KeepDisabled for both kinds of input: the read
    // after it may fail as well, and the actions must not stay disabled.
    Session.OnOptionWriteFailed = [this](TLoggerInput aInput) {
        Log->LogIt(svERROR, aInput == TLoggerInput::AI ? QStringLiteral("Unable to save AI-Data")
                                                       : QStringLiteral("Unable to save DI-Data"));
        Message(TxtSensorOptionsNotSaved(), mtError, {mbOK});
        KeepDisabled = false;
        EnableConnectedActions();
    };
    // A read: the page's grid rebuilt from READ; a failed one ends the
    // sequence too, so the actions come back.
    Session.OnOptionRead = [this](TLoggerInput aInput, bool aOK) {
        KeepDisabled = false;
        EnableConnectedActions();
        if (!aOK)
            return;
        // Both kinds of input share this handler and differ only in the grid and the functions
        // chosen. The grid has to be built before it is updated, because building lays out the
        // rows that the update fills.
        QTableWidget &grid = aInput == TLoggerInput::AI ? *GridAI : *GridDI;
        (aInput == TLoggerInput::AI ? BuildGridAI : BuildGridDI)(grid, MDL);
        (aInput == TLoggerInput::AI ? UpdateGridAI : UpdateGridDI)(grid, MDL);
    };

    // The input grids and the probe list carry their options as pop-up menu.
    for (QTableWidget *g : {GridAI, GridDI}) {
        // A click anywhere marks a single whole row. The options commands rely on that, since they
        // take the channel from the current row.
        g->setSelectionBehavior(QAbstractItemView::SelectRows);
        g->setSelectionMode(QAbstractItemView::SingleSelection);
        g->setContextMenuPolicy(Qt::ActionsContextMenu);
    }
    GridAI->addAction(Acts.OptionsAI);
    GridDI->addAction(Acts.OptionsDI);
    ProbePage->ListBoxPBi8144->setContextMenuPolicy(Qt::ActionsContextMenu);
    ProbePage->ListBoxPBi8144->addAction(Acts.OptionsSenSelectPB);
    // Tied to the clock and not to a change of page, so that the options also return on a page
    // that stayed in front while a command ran.
    connect(&StatusTimer, &QTimer::timeout, this, [this] { InputOptionsEnableByPage(); });
}

void TMainForm::InputOptionsEnableByPage() {
    // While the pages are shown each input family's options act only on its
    // own page, and not while a command sequence keeps the actions disabled.
    if (!Pages->isVisible() || KeepDisabled)
        return;
    // The page has to be the current one and its tab must be visible; neither test alone is
    // enough, as the current widget can belong to a hidden tab.
    const auto onPage = [this](QWidget *aPage) {
        return Pages->isTabVisible(Pages->indexOf(aPage)) && Pages->currentWidget() == aPage;
    };
    Acts.OptionsAI->setEnabled(MDL.NumAI() > 0 && onPage(GridAI));
    Acts.OptionsDI->setEnabled(MDL.NumDI() > 0 && onPage(GridDI));
}

void TMainForm::OptionsAIExecute() {
    const int ch = GridAI->currentRow() - 1; // row 0 holds the captions
    // Row 1 is channel 0. The caption row gives -1 and a grid without a current row gives -2, and
    // both end here before the index is used.
    if (ch < 0 || ch >= MDL.NumAI())
        return;
    TSenMDL &s = MDL.AI[size_t(ch)];
    TOptionsAIDlgForm dlg(this);
    dlg.InfoStr = AIOptionsCaption(ch);
    dlg.SetFrom(s.READ);
    // Only the one bit counts: options of 0x03 allow the median filter, 0x02 do not. It is set
    // before the dialog runs, so that the dialog can go by it.
    dlg.CanDoMedian = (MDL.STATUS.iOptions & kStatusOptMedian) != 0;
    if (!(OnOptionsAIDialog ? OnOptionsAIDialog(dlg) : dlg.ShowModal() == mrOk))
        return;
    s.WRITE = dlg.Written(s.READ);
    DisableAllActions();
    Session.WriteInputOptions(TLoggerInput::AI, ch);
}

// Works like the analog inputs, with the same caption row in row 0, but without a median filter to
// offer.
void TMainForm::OptionsDIExecute() {
    const int ch = GridDI->currentRow() - 1;
    if (ch < 0 || ch >= MDL.NumDI())
        return;
    TSenMDL &s = MDL.DI[size_t(ch)];
    TOptionsDIDlgForm dlg(this);
    dlg.InfoStr = DIOptionsCaption(ch);
    dlg.SetFrom(s.READ);
    if (!(OnOptionsDIDialog ? OnOptionsDIDialog(dlg) : dlg.ShowModal() == mrOk))
        return;
    s.WRITE = dlg.Written(s.READ);
    DisableAllActions();
    Session.WriteInputOptions(TLoggerInput::DI, ch);
}

void TMainForm::OptionsSenSelectPBExecute() {
    const int slot = ProbePage->ListBoxPBi8144ItemIndexAct; // the probe shown
    if (slot < 0 || slot >= MDL.NumPB())
        return;
    TOptionsSenSelectDlgForm dlg(MDL, slot, this);
    // The choice comes back through this callback and not through the dialog's result, which is
    // not looked at below. The callback queues the write through Session.
    dlg.OnSettingsOK = [this](int aSlot, int aSensor) { SenDisplayWrite(aSlot, aSensor); };
    if (OnOptionsSenSelectDialog)
        OnOptionsSenSelectDialog(dlg);
    else
        dlg.ShowModal();
}

void TMainForm::SenDisplayWrite(int aSlot, int aSensor) { Session.WriteSensorDisplay(aSlot, aSensor); }

// The read-back queued after the write follows.
bool TMainForm::InputOptionsCmdOK() { return fCmdJob == kJobSenOptionPBi8144Write; }

// The message is shown only if the failed job was the sensor display write. For any other job the
// comparison is false and ReportCmdError is not called.
bool TMainForm::InputOptionsCmdErrorReport() {
    return fCmdJob == kJobSenOptionPBi8144Write && ReportCmdError(TxtSensorOptionsNotSaved());
}

// ---- reading ---------------------------------------------------------------

uint16_t TMainForm::XLPktSize() const {
    // The smaller of the logger's limit and the option is used. The option is first forced into 0
    // to 65535 so that it fits the result: 70000 against a limit of 1024 gives 1024, and 512 gives
    // 512.
    return uint16_t(std::min<int>(MDL.MAIN.iMaxMDLtoPCPktSize, std::clamp(OptEnv.iXLPktsize, 0, 0xFFFF)));
}

void TMainForm::RecReadExecute(uint32_t aFrom, uint32_t aTo) {
    Trace->TraceIt(kTraceJobs, svINFO, QStringLiteral("[RecReadExecute-OK]"));
    DisableAllActions();
    // The time range is handed over before the read job is queued, because the queue entry itself
    // carries no range. The actions stay off until ReadDone.
    Session.PrepareRead(aFrom, aTo);
    IsFirstConvert = true;
    Session.QueueCommands({{kJobRead}, {kJobValue}});
}

// Ends every kind of read. The window is released first, then the graph is refreshed from what was
// merged, and only a read that did not finish goes on to the messages below.
void TMainForm::ReadDone(TLoggerEnd aEnd, const TKVMergeResult &r) {
    EndRead();
    KeepDisabled = false;
    EnableConnectedActions();
    ShowAdminInfo();
    // Not tied to a successful end: records that came in before a cancel or an error have been
    // merged too and should appear in the graph.
    if (Files.MainDataReady()) {
        if (OptEnv.bAutoConvert)
            IsFirstConvert = false; // no conversion runs after a read
        ShowGraphPart();
        SaveGraphList();
    }
    if (aEnd == TLoggerEnd::OK)
        return;
    // Not read again by itself right away: automatic reading waits for the
    // next connection, "Read data" reads the rest on request.
    IsAutoReadError = true;
    if (aEnd == TLoggerEnd::Error)
        return (void)Message(TxtAutoReadCanceled(), mtError, {mbOK});
    QString text = LangText("Auslesen wurde abgebrochen ..", "Reading was canceled ..") + QStringLiteral("\r\n\r\n");
    // Count and times come from the merge result, so they describe what this read brought and not
    // what the main file holds in all. With a count of 0 the two times mean nothing and are left
    // out.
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

void TMainForm::ReadCancel() { Session.CancelRead(); }

void TMainForm::BeginRead() {
    // The dialog is created at the first read and then used again. It belongs to the window, whose
    // destructor deletes it.
    if (!ReadDlg) {
        ReadDlg = new TReadProgressDlgForm(this);
        ReadDlg->setWindowModality(Qt::WindowModal);
        ReadDlg->OnCancel = [this] { ReadCancel(); };
    }
    // Prepared even if it is never shown, because progress is reported to it from the start. The
    // mask drops the top bit of the last time, so 0x80000010 is passed as 0x10.
    ReadDlg->Begin(ReadMD.StartTime, ReadMD.StopTime, MDL.TIME.Last & 0x7FFFFFFFu, MDL.IsUTC());
    // A read of a few new records ends before the dialog would show: only
    // a read that takes a while is shown.
    fReadDlgShow.start(std::max(0, ReadDlgDelayMs));
}

void TMainForm::EndRead() {
    ++ReadCount;
    // The delay timer is stopped before the dialog is hidden; it could otherwise bring up the
    // dialog for a read that is over.
    fReadDlgShow.stop();
    statusBar()->clearMessage();
    if (ReadDlg)
        ReadDlg->hide();
}

void TMainForm::FileReadDone(TLoggerFile aFile, TLoggerEnd aEnd) {
    Wait(false);
    const bool mdlLog = aFile == TLoggerFile::MdlLog;
    if (mdlLog)
        statusBar()->clearMessage();
    if (aEnd == TLoggerEnd::OK) {
        // Only the logger log changes the view after a successful copy. The file is tested because
        // the page is loaded from it, and the note about an old log disappears only once the new
        // one is shown.
        if (mdlLog && QFileInfo::exists(sRootPathMDLLOG)) {
            Pages->setCurrentWidget(MdlLogPage);
            LoadMdlLogMemo();
            LblLogOutdated->hide();
        }
        return;
    }
    // A refused open ends as cancel; for the logger log, which the user asked
    // for, that is reported like a failed copy.
    if (aEnd == TLoggerEnd::Cancel && !mdlLog)
        return;
    switch (aFile) {
    case TLoggerFile::MdlLog:
        Log->LogIt(svERROR, QStringLiteral("Unable to read Logfile from MDL"));
        Message(TxtMdlLogNotRead(), mtError, {mbOK});
        break;
    case TLoggerFile::RecordXml:
        Log->LogIt(svERROR, QStringLiteral("Unable to read record.xml from MDL"));
        Message(TxtRecordXmlNotRead(), mtError, {mbOK});
        break;
    case TLoggerFile::File:
        Log->LogIt(svERROR, QStringLiteral("Unable to read file from MDL"));
        Message(TxtFileNotRead(), mtError, {mbOK});
        break;
    }
}

void TMainForm::LoadMdlLogMemo() { MdlLogPage->Load(sRootPathMDLLOG); }

void TMainForm::LogFileRefreshExecute() {
    // A user sequence: the next status result must not flush it.
    Session.QueueCommands({{kJobFileReadMdlLog}, {kJobValue}});
}

void TMainForm::LogFileEraseExecute() {
    if (Message(TxtDeleteLoggerLog(), mtWarning, {mbYes, mbNo, mbCancel}) == mrYes)
        Session.QueueCommands({{kJobFileErase}, {kJobValue}});
}

void TMainForm::CmdOK() {
    // Each group returns true for a job of its own, and the || stops at the first that does. Only
    // jobs claimed by no group reach the switch below.
    if (DeviceCmdOK() || SensorPagesCmdOK() || InputOptionsCmdOK() || LocationCmdOK())
        return;
    switch (fCmdJob) {
    case kJobSenOptionPBi8144Read:
    case kJobPrbOptionReadPBI8144: {
        ProbePage->SlotChanged(MDL, PBIndexMemory, false);
        // Both jobs read a probe back, but only this one follows a saved measuring point. It
        // therefore also ends the status text, unlocks the probe list and renews the overview
        // column that shows the point.
        if (fCmdJob == kJobPrbOptionReadPBI8144) {
            CmdStatusText(QString()); // "Saving measurement point data .." is over
            ProbePage->ListBoxPBi8144->setEnabled(true);
            if (PBIndexMemory < kOverviewChannels)
                RebuildOverviewColumn(PBIndexMemory);
        }
        EnableProbeSensorActions(PBIndexMemory);
        KeepDisabled = false;
        EnableConnectedActions();
        break;
    }
    case kJobFileErase:
        MemoMdlLog->clear();
        KeepDisabled = false;
        break;
    case kJobGraphicWrite:
        // The mark goes only when the logger has taken the list. After a failed write it remains,
        // and the question about saving comes again on disconnect.
        IsGrpListChanged = false;
        KeepDisabled = false;
        EnableConnectedActions();
        break;
    default: break;
    }
}

// Reports a failed job and then releases the window. The message depends on the job; the steps at
// the end run for every job, even one without a message, so that a failure cannot leave the
// actions off.
void TMainForm::CmdError() {
    HideAttention();
    switch (fCmdJob) {
    case kJobFileErase: ReportCmdError(TxtLogFileNotDeleted()); break;
    case kJobPrbOptionReadPBI8144:
        ProbePage->ListBoxPBi8144->setEnabled(true); // a measuring-point save disabled it
        break;
    case kJobGraphicWrite:
        ReportCmdError(
            LangText("Grafik-Einstellungen konnten nicht gespeichert werden.", "Graph settings could not be saved."));
        break;
    // The groups are asked in turn until one has shown a message, so at most one box appears. The
    // result is dropped because nothing depends on it.
    default:
        (void)(InputOptionsCmdErrorReport() || DeviceCmdErrorReport() || SensorPagesCmdErrorReport() ||
               LocationCmdErrorReport());
        break;
    }
    KeepDisabled = false;
    EnableConnectedActions();
}

// ---- Core leftovers: help panels, countdown and logger clock, overview
// analog inputs and channel headers, admin information, graph background
// The countdown timer runs the whole time; the query and every status result
// reload its two values from the logger's actual and next times.

void TMainForm::InitCoreLeftovers() {
    // Help lines under the pages, one per page.
    HelpPanels.Create(centralWidget());
    // The help lines are placed directly below the pages and above the memo. The position is
    // looked up in the layout, so it stays right if something is added above the pages.
    if (auto *lay = qobject_cast<QBoxLayout *>(centralWidget()->layout()))
        lay->insertWidget(lay->indexOf(Pages) + 1, HelpPanels.Host);
    HelpPanels.Add(LoggerPage, QStringLiteral("PanelMDLInfo"), TxtHelpLogger(), true);
    HelpPanels.Add(ProbePage, QStringLiteral("PanelPBi8144Info"), TxtHelpProbes());
    HelpPanels.Add(GridAI, QStringLiteral("PanelAIInfo"), TxtHelpAI());
    HelpPanels.Add(GridDI, QStringLiteral("PanelDIInfo"), TxtHelpDI());
    HelpPanels.Add(TabTable, QStringLiteral("PanelTabInfo"), TxtHelpTable());
    HelpPanels.Add(GridLOG->parentWidget(), QStringLiteral("PanelLogInfo"), TxtHelpLog());
    HelpPanels.Add(GraphPage, QStringLiteral("PanelGrpInfo"), TxtHelpGraph());
    HelpPanels.Add(TabMain, QStringLiteral("PanelMainInfo"), TxtHelpSensors());
    connect(Pages, &QTabWidget::currentChanged, this, [this] { HelpPanels.Follow(Pages); });
    if (auto *lay = centralWidget()->layout())
        lay->setContentsMargins(2, 2, 2, 2);
    // Tab 0 is the overview. The sensor pages and the graph page are inserted at the places of
    // later tabs, so the overview keeps this index.
    HelpPanels.Add(Pages->widget(0), QStringLiteral("PanelHPCInfo"), TxtHelpOverview(), true);

    TimCountdown.setInterval(kCountdownMs);
    connect(&TimCountdown, &QTimer::timeout, this, [this] { TimCountdownTimer(); });
    TimCountdown.start();
    // CreateGraphPart has connected the same action earlier, and Qt runs slots in the order of
    // connection. The background is therefore already inverted when its state is copied here.
    connect(Acts.GraphInvertColor, &QAction::triggered, this, [this] { IsGraphBlackBG = GraphPage->GRP->bIsBlackBG; });
}

void TMainForm::ShowInfoPanels(bool aFlag) { HelpPanels.ShowInfoPanels(Pages, aFlag, IsConnected); }

void TMainForm::LoadFromRegistry() {
    LoadGraphBlackBG(kvplatform::HKEY_CURRENT_USER, QString::fromLatin1(kRegKeyMulti), IsGraphBlackBG);
    if (GraphPage)
        GraphPage->GRP->SetBG(IsGraphBlackBG);
}

// A colour that cannot be stored is only logged. The choice stays in effect for the running
// program.
void TMainForm::SaveToRegistry() {
    try {
        SaveGraphBlackBG(kvplatform::HKEY_CURRENT_USER, QString::fromLatin1(kRegKeyMulti), IsGraphBlackBG);
    } catch (const std::exception &e) {
        Log->LogIt(svERROR, QString::fromLocal8Bit(e.what()));
    }
}

// The difference is kept as a signed number, so that a next time already past is negative: with an
// actual time of 1000, a next time of 1060 gives 60 and one of 990 gives -10.
void TMainForm::ReloadCountdown() {
    SystimeValue = MDL.TIME.Actual;
    CountdownValue = int32_t(MDL.TIME.Next - MDL.TIME.Actual);
}

void TMainForm::TimCountdownTimer() {
    // The tick gets the current value and returns both the text to show and the value for the next
    // tick. The three countdown labels take the same text and cannot drift apart.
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
    // Moves the shown logger time on by one per tick, which keeps it running between two status
    // results.
    ++SystimeValue;
}

void TMainForm::ShowProbeColumnHeader(int n) { Overview->ShowChannelHeader(MDL, n); }

void TMainForm::RebuildOverviewAI() { Overview->RebuildAI(MDL, IsConnected); }

void TMainForm::ShowAdminInfo() {
    if (Admin)
        Admin->ShowAdminInfo(AdminInfoLines(Files.MainDTA, MDL));
}

void TMainForm::CoreQueryOK() {
    ReloadCountdown();
    // Depends on IsConnected, which QueryOK has set to true before it calls this method.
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
    // TimCountdownTimer no longer writes the time labels once IsConnected is false, so the last
    // time shown has to be removed here.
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
    // The file alone is not enough for the grid: with a status of 3 the page appears with its
    // note, and from 4 on with the grid.
    TabTable->ShowTable(ready && MDL.STATUS.iRecStatus > 3, bIsAdmin, TableOptions);
}

void TMainForm::SetAdminValues(bool aOn) {
    // Raw numbers in the table and the raw times in the log.
    GridDTA->fIsAdmin = aOn && bIsAdmin;
    // The check box has an effect only in administrator mode; otherwise both flags stay false even
    // if it is ticked.
    GridLOG->fIsAdmin = aOn && bIsAdmin;
    if (!IsConnected)
        return;
    if (!GridDTA->isHidden())
        GridDTA->viewport()->update();
    UpdateLogPage();
}

void TMainForm::UpdateLogPage() {
    const bool ready = Files.MainDTA.IsInitDone() && Files.MainDataExists();
    // The tab depends on the main data file, as on the table page. Whether entries or the note
    // appear on it is decided next, by the status and by the log file itself.
    Pages->setTabVisible(Pages->indexOf(LogPage), ready);
    LogPage->ShowLog(MDL.STATUS.iRecStatus > 3 && QFileInfo::exists(Files.MainLOG.Path()),
                     bIsAdmin && CheckBoxAdmin->isChecked());
}

void TMainForm::Bar(const QString &aAction) {
    if (Admin)
        Admin->AdminBarWriteAction(aAction);
}

// Switching on does nothing while an override cursor is set, and switching off removes all of
// them. Calls need not be paired: a single false is enough after several true.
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
        // Tells the dialog whether the last time from the main file can be used. With no records
        // there is no last time to continue from, and the dialog has to go by the logger's times
        // alone.
        dlg.MainReady = Files.MainDTA.IsInitDone() && Files.MainDataExists() && Files.MainDTA.NumOfRec() > 0;
        dlg.MainLast = Files.MainDTA.Last();
        if (dlg.ShowModal() != QDialog::Accepted)
            return;
        from = uint32_t(dlg.ReadFrom);
        to = uint32_t(dlg.ReadTo);
    }
    RecReadExecute(from, to);
}

// The options in memory stay as the user set them even if storing fails. They apply until the
// program ends, and the message says that they were not kept.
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
    // The option is changed first, and check mark, registry and panels follow from it. The panels
    // are switched even if saving fails, because SaveOptions handles its own errors.
    OptEnv.bShowInfo = !OptEnv.bShowInfo;
    Acts.ShowInfos->setChecked(OptEnv.bShowInfo);
    SaveOptions();
    ShowInfoPanels(OptEnv.bShowInfo);
}

void TMainForm::GraphSaveExecute() {
    DisableAllActions();
    Session.QueueCommands({{kJobGraphicWrite}, {kJobValue}});
}

void TMainForm::SaveGraphList() {
    // The path is empty until a logger's files have been named, and there is no place to save to
    // before that.
    if (Files.sRootPathGRP.isEmpty())
        return;
    try {
        SaveGrpToXml(Files.sRootPathGRP, MDL.GRAPHIC);
    } catch (const std::exception &e) {
        // The list is also saved without a request from the user, for example after a read. A
        // failure is therefore logged and not shown in a box.
        Log->LogIt(svERROR, QStringLiteral("%1: %2").arg(Files.sRootPathGRP, QString::fromLocal8Bit(e.what())));
    }
}

// Turns the actions off and holds them off: EnableConnectedActions skips its work until the flag
// is cleared. A caller must have a job under way whose end clears it, or the user is left without
// commands.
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
    // While a command sequence runs, a status result may call this method too. The flag keeps it
    // from enabling anything then, and only the wait cursor is taken away.
    if (!KeepDisabled) {
        Pages->show();
        const int status = MDL.STATUS.iRecStatus, flags = MDL.STATUS.iFlags;
        Trace->TraceIt(
            kTraceJobs, svINFO,
            QStringLiteral("Entering EnableRecStatus [Status=%1 Flags=%2]").arg(status, 0, 16).arg(flags, 0, 16));
        // Resuming needs at least one control item and a valid active one. With 3 items an active
        // index of 0 is enough, while -1 means none and gives false.
        const bool canResume = MDL.READ.iNumOfCtrl > 0 && MDL.READ.iActiveCtrl >= 0;
        EnableConnected(Acts, RecStatusActions(status, flags, canResume, bIsAdmin), MDL.NumAI() > 0, MDL.NumDI() > 0);
    }
    Wait(false);
}

// Puts the logger image on the pages and hides the tabs of inputs the logger does not have. With
// false only labels and tabs are renewed, and grids, probe pages and overview columns stay as
// built.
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

void TMainForm::RebuildOverviewColumn(int n) { Overview->RebuildChannel(MDL, n); }

void TMainForm::ProbeChanged(int aSlot) {
    // The slot is checked against the probes in the image before it is used, as it comes from a
    // callback.
    if (aSlot < 0 || aSlot >= MDL.NumPB())
        return;
    if (aSlot < kOverviewChannels)
        RebuildOverviewColumn(aSlot);
    ProbePage->SlotChanged(MDL, aSlot, true);
    // The two sensor actions belong to the probe on display, so a change of another probe must not
    // alter them.
    if (aSlot == ProbePage->ListBoxPBi8144ItemIndexAct)
        EnableProbeSensorActions(aSlot);
}

void TMainForm::EnableProbeSensorActions(int aSlot) {
    // The bounds are tested first and the && stops there, so that a slot of -1 gives false and
    // does not reach the array.
    const bool sensors = aSlot >= 0 && aSlot < MDL.NumPB() && MDL.PB[size_t(aSlot)].NumOfSen > 0;
    Acts.SetModeTOC->setEnabled(sensors);
    Acts.OptionsSenSelectPB->setEnabled(sensors);
}

void TMainForm::UpdateHotKeys() {
    // Keys only while this window itself is active, and only those of the
    // page shown.
    THotKeyPage page = THotKeyPage::Other;
    // With a dialog or another program in front, this window is not active and the page counts as
    // Other. The keys are then given up until the window is active again.
    if (const QWidget *shown = Pages->currentWidget(); isActiveWindow() && IsConnected && Pages->isVisible())
        page = shown == ProbePage   ? THotKeyPage::Probes
               : shown == GraphPage ? THotKeyPage::Graph
               : shown == TabMain   ? THotKeyPage::Sensors
                                    : THotKeyPage::Other;
    // Registering happens only on a change, although the timer calls this four times a second.
    // Handlers that set fHotKeyPage to Other use this test to have the keys registered again.
    if (page == fHotKeyPage)
        return;
    GraphPageEntered(page == THotKeyPage::Graph);
    fHotKeyPage = page;
    // The old keys are removed before the new ones are added, so that keys of the page just left
    // do not stay registered.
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
    // Down adds 1, up subtracts 1. From row 0 up gives -1 and is refused below; with no row
    // chosen, down goes from -1 to 0 and picks the first probe.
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

void TMainForm::CreateGraphPart() {
    GraphPage = new TGraphPage(MDL, Files.MainDTA);
    GraphPage->HostToolBars(Acts.GraphBars, Acts.GraphListBars);
    // Inserting at the table's index moves the table back by one, so the graph stands directly
    // before it. The tab stays hidden until ShowGraphPart finds a reason to show it.
    Pages->insertTab(Pages->indexOf(TabTable), GraphPage, LangText("&Grafik", "Gr&aph"));
    Pages->setTabVisible(Pages->indexOf(GraphPage), false);
    GraphPage->MenuGraphic = new QMenu(this);
    GraphPage->MenuGraphic->setObjectName(QStringLiteral("MenuGraphic"));
    GraphPage->MenuGraphic->addActions(Acts.GraphActions());
    // The page is drawn again each time it comes to the front, so data that arrived while it was
    // hidden is included.
    connect(Pages, &QTabWidget::currentChanged, this, [this] {
        if (IsConnected && Pages->currentWidget() == GraphPage)
            ShowGraphPart();
    });
    connect(GraphPage->ListBoxGrp, &QListWidget::itemDoubleClicked, this, [this] { GraphEditExecute(); });
    TKVGraphMDL *g = GraphPage->GRP;
    connect(Acts.GraphLogX, &QAction::triggered, this, [this, g] {
        // Which view actions are allowed depends on the time axis, so they are set again after
        // each switch.
        g->LogXOnOff();
        EnableGraphPart();
    });
    connect(Acts.GraphInvertColor, &QAction::triggered, this, [this, g] {
        g->InvertBG();
        // The check mark is taken from the graph and not from the action, so the two agree even if
        // the background was also set elsewhere, as LoadFromRegistry does.
        Acts.GraphInvertColor->setChecked(g->bIsBlackBG);
    });
    GraphPage->ConnectViewActions(Acts);
    connect(Acts.OptionsTab, &QAction::triggered, this, [this] {
        TOptionsTabDlgForm dlg(this);
        if (dlg.ShowModal() != mrOk)
            return;
        // Taken over only after OK. Without a connection there is no table to redraw, and the
        // options take effect with the next one.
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
    // The graph actions are enabled only while the graph page is the one in front. Otherwise
    // GraphPageEntered does it when the user goes there.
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

// Called by UpdateHotKeys on every change of page, with true only for the graph. Leaving the page,
// or the window, therefore turns the graph actions off.
void TMainForm::GraphPageEntered(bool aOn) {
    if (aOn)
        EnableGraphPart();
    else
        DisableGraphActions(Acts);
}

// Has to follow each change of the list. The local file is written at once, while the logger gets
// the list only through a save; until then the mark makes the program ask before it disconnects.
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
    // Set on every call, because the dialog is kept between calls. The caller's element is changed
    // only after OK, so a cancel leaves it as it was.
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
    // The dialog works on its own copy, and the copy goes back to the caller only if it was
    // accepted.
    GraphEditDlg->Data = aElem;
    if (GraphEditDlg->exec() != mrOk)
        return false;
    aElem = GraphEditDlg->Data;
    return true;
}

void TMainForm::GraphNewExecute() {
    if (!GraphPage || GraphPage->NumOfElements() >= MDL::kMaxGraphElements)
        return;
    // The keys are released before the modal dialog opens, so that they do not act on the graph
    // while the user is typing there.
    HotKeys->ClearHotKeys();
    fHotKeyPage = THotKeyPage::Other; // the timer registers the keys again
    TKVGraphElemMDL e{};
    // The list counts as changed only if an element was chosen and the page accepted it.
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
    // A copy is edited, so that a cancel leaves the element in the list untouched. It is put back
    // by its row index and not through the pointer.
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

void TMainForm::GraphHotKeyPressed(quint32 aKey) { GraphPage->HotKey(aKey, Acts); }

} // namespace MultiV2

// ---- Sensor pages (desktop) -------------------------------------------------
// The eight desktop pages of the logger with their sensor panels. Editing
// changes only the desktop in the image and marks the page changed; "Save"
// writes each changed page (elements, then colours), the page manager the
// names and visibility of all pages.

#include "programs/multilogger/EditSenDlg.h"
#include "programs/multilogger/SelectSensorDlg.h"
#include "programs/multilogger/TabMainDlg.h"
#include "views/KVPad_MDLV2.h"

#include <QHeaderView>
#include <QMouseEvent>

namespace MultiV2 {

namespace {

// Each further new panel on a page is offset by this much right and down, so it does not cover the
// one before it completely.
constexpr int kNewPanelStep = 10;

} // namespace

void TMainForm::InitSensorPages() {
    TabMain = new TSensorPagesTab;
    // Inserted at the logger page's index, which moves that page back: overview 0, sensor values
    // 1, logger 2.
    Pages->insertTab(Pages->indexOf(LoggerPage), TabMain, LangText("Sensor&werte", "Sensor &values"));
    PanelDrag = new TSensorPanelDrag(this);
    // This object is handed to the KVSensorPanel_MDLV2 functions. It carries the pages, the logger
    // image and the callbacks, so that each panel reports to this window.
    SensorPanels.Pages = TabMain->MainTabs;
    SensorPanels.Target = &MDL;
    SensorPanels.OnSensorSettings = [this](TKVSensorPanelMDL *p) { TabMainPanelSettings(p); };
    SensorPanels.OnRemove = [this](TKVSensorPanelMDL *p) { TabMainRemovePanel(p); };
    SensorPanels.OnMouseDown = [this](TKVSensorPanelMDL *p, QMouseEvent *e) { SensorPanelPressed(p, e); };
    TabMain->MenuTabMain->addActions({Acts.TabMainNew, Acts.TabMainSelectSen, Acts.TabMainDeleteSen});
    TabMain->MenuTabMain->addSeparator();
    TabMain->MenuTabMain->addActions({Acts.TabMainSnapToGrid, Acts.TabMainManage, Acts.TabMainSave});
    connect(GridDTA->horizontalHeader(), &QHeaderView::sectionClicked, this,
            [this](int aCol) { GridDTAHeaderReleased(aCol); });

    // The dialogs the pages open; the tests put their own answers here.
    OnSensorDialog = [this](TSensorDlgFields &aFields, int aKind) { return RunSensorDialog(aFields, aKind); };
    OnPageManagerDialog = [this](TPageManagerFields &aFields) {
        TTabMainDlgForm dlg(this);
        // The fields are copied in before the dialog and out only after OK, so the caller sees no
        // half-made changes after a cancel.
        dlg.Fields = aFields;
        if (dlg.ShowModal() != mrOk)
            return false;
        aFields = dlg.Fields;
        return true;
    };
}

bool TMainForm::RunSensorDialog(TSensorDlgFields &aFields, int aKind) {
    // Holds the three editing dialogs through their common base, which lets the steps after the
    // switch be shared. The sensor choice is a dialog of another type and is dealt with entirely
    // in its own case.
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

bool TMainForm::SensorPagesCmdOK() {
    switch (fCmdJob) {
    case kJobDesktopWrite:
        KeepDisabled = true; // the page's colours follow
        return true;
    case kJobDesktopColorWrite:
    case kJobDesktopMainWrite:
        // With several changed pages this happens after the colours of each. CmdStarted disables
        // the actions again when the write of the next page begins, so they come back for good
        // only after the last.
        KeepDisabled = false;
        EnableConnectedActions();
        return true;
    default: return false;
    }
}

bool TMainForm::SensorPagesCmdErrorReport() {
    switch (fCmdJob) {
    case kJobDesktopWrite:
    case kJobDesktopMainWrite:
        return ReportCmdError(LangText("Desktop konnte nicht gespeichert werden.", "Desktop could not be saved."));
    case kJobDesktopColorWrite:
        return ReportCmdError(
            LangText("Desktopfarben konnte nicht gespeichert werden.", "Desktop colors could not be saved."));
    default: return false;
    }
}

void TMainForm::BuildSensorPages() {
    // The position for new panels starts again at 0 on each page, because the panels of the last
    // logger are removed here.
    TabMainNewX.fill(0);
    TabMainNewY.fill(0);
    // Cleared before the panels are deleted, so that no command can work on a panel of the
    // previous build.
    fCurrentPanel.clear();
    KVSensorPanel_MDLV2::ClearSensorPanels(SensorPanels);
    // Pages not shown yet have no size of their own: they get that of the
    // page area, against which the stored positions are placed.
    if (centralWidget()->layout())
        centralWidget()->layout()->activate();
    // The size comes from another visible page. If the sensor pages are in front themselves, they
    // already have a size and need none from outside.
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

void TMainForm::SensorPanelPressed(TKVSensorPanelMDL *aPanel, QMouseEvent *aEvent) {
    const int page = TabMain->PageOf(aPanel);
    // A panel that belongs to no page gives -1, which must not be used as an index into Tabs.
    if (page < 0 || !TabMain->ShowPage(*Pages, page))
        return;
    // Any mouse button makes the panel the current one, so the commands of the pop-up menu work on
    // the panel that was clicked. Only the left button goes on to drag it.
    fCurrentPanel = aPanel;
    if (aEvent->button() != Qt::LeftButton)
        return;
    MDL.DESK.Tabs[size_t(page)].IsChanged = true;
    PanelDrag->Start(aPanel, aEvent->globalPosition().toPoint());
}

void TMainForm::TabMainNewExecute() {
    const int page = TabMain->ActivePage();
    if (!TabMain->ShowPage(*Pages, page))
        return;
    // The place comes from the page's own counters: the first new panel is put at 0, 0, the second
    // at 10, 10 and the third at 20, 20. If no panel could be added, the counters stay where they
    // are.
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
    // The current panel may lie on a page the user has left since. It must belong to the active
    // page, or the command would delete something out of sight.
    if (fCurrentPanel && TabMain->PageOf(fCurrentPanel) == TabMain->ActivePage())
        TabMainRemovePanel(fCurrentPanel);
}

void TMainForm::TabMainSelectSenExecute() {
    if (fCurrentPanel && TabMain->PageOf(fCurrentPanel) == TabMain->ActivePage())
        TabMainPanelSettings(fCurrentPanel);
}

// The element is the one the panel shows (its page and list index), not a
// number read out of a menu item's name.
void TMainForm::TabMainRemovePanel(TKVSensorPanelMDL *aPanel) {
    const int page = TabMain->PageOf(aPanel);
    // A null panel gives -1, for which no element is found, and the command ends without a change.
    const int index = aPanel ? aPanel->ListIndex() : -1;
    if (!TabMain->ShowPage(*Pages, page) || !MDL.DESK.Elem(page, index))
        return;
    if (fCurrentPanel == aPanel)
        fCurrentPanel.clear();
    // The element leaves the image first, then its panel is removed with the same page and index.
    // Both calls need the index taken before, since the panel is gone afterwards.
    MDL.DESK.Remove(page, index);
    KVSensorPanel_MDLV2::RemoveSensorPanel(SensorPanels, page, index, true);
    MDL.DESK.Tabs[size_t(page)].IsChanged = true;
}

void TMainForm::TabMainPanelSettings(TKVSensorPanelMDL *aPanel) {
    const int page = TabMain->PageOf(aPanel);
    const int index = aPanel ? aPanel->ListIndex() : -1;
    TKVDesktopElem *e = MDL.DESK.Elem(page, index);
    if (!e || !TabMain->ShowPage(*Pages, page) || !OnSensorDialog)
        return;
    const int kind = SensorDialogKind(*e);
    // The dialog edits a separate set of fields and not the element itself, so a cancel changes
    // nothing.
    TSensorDlgFields f = SensorDlgFieldsOf(*e);
    if (!OnSensorDialog(f, kind))
        return;
    // The dialog ran modally: the element may be gone with the connection.
    e = MDL.DESK.Elem(page, index);
    // The index may hold another element by now, so the panel is compared as well. Only if it is
    // still the same one are the fields taken over and the panels redrawn.
    if (!e || e->Panel != aPanel || !TakeSensorDlgFields(MDL, page, index, kind, f))
        return;
    KVSensorPanel_MDLV2::UpdateSensorPanels(SensorPanels, false);
}

void TMainForm::TabMainSnapToGridExecute() {
    const int page = TabMain->ActivePage();
    if (!TabMain->ShowPage(*Pages, page))
        return;
    KVSensorPanel_MDLV2::SnapSensorPanelsToGrid(SensorPanels);
    MDL.DESK.Tabs[size_t(page)].IsChanged = true;
}

void TMainForm::TabMainSaveExecute() {
    // Nothing changed: only the value job, and no sequence that nothing
    // would end (the actions stayed disabled otherwise).
    if (Session.QueueDesktopWrite())
        DisableAllActions();
}

void TMainForm::TabMainManageExecute() {
    if (!OnPageManagerDialog)
        return;
    TPageManagerFields f = PageManagerFieldsOf(*TabMain->MainTabs);
    if (!OnPageManagerDialog(f))
        return;
    // The names and visibility go into the image before the job that sends them is queued. After a
    // cancel above, neither the image nor the tabs have changed.
    TakePageManagerFields(MDL.DESK, *TabMain->MainTabs, f);
    DisableAllActions();
    Session.QueueCommands({{kJobDesktopMainWrite}, {kJobValue}});
}

void TMainForm::GridDTAHeaderReleased(int aCol) {
    if (aCol < 0 || aCol >= GridDTA->ColCount())
        return;
    TKVPadItemMDL &c = GridDTA->Pad.Items[size_t(aCol)];
    // Only value columns of a probe sensor have display modes to step through. The group index is
    // checked against the current number of probes, because it is used on the array next.
    if (c.What != kColValueMDL || !c.Sensor || c.Group != kGroupPB || c.GroupIdx < 0 || c.GroupIdx >= MDL.NumPB())
        return;
    c.ModeID = MDL.PB[size_t(c.GroupIdx)].GetNextModeID(c.GroupSubIdx, c.ModeID);
    // The mode is stored in the column and in the sensor's READ set, so that other places which
    // show this sensor can follow. Nothing is sent to the logger here.
    c.Sensor->READ.iModeID = c.ModeID;
    // Header and cells have separate viewports, so each has to be repainted to match the new mode.
    GridDTA->horizontalHeader()->viewport()->update();
    GridDTA->viewport()->update();
}

void TMainForm::SensorPageHotKey(quint32 aKey) {
    // This bit is combined with the letter's code, so N, which is 0x4E, arrives as 0x404E. The
    // keys trigger the actions and do not call the handlers directly; Qt ignores a trigger on a
    // disabled action, so they obey the same enabling as the menu.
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
