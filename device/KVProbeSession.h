#pragma once
// The probe session of a probe device program (the probe program and
// Pellam), below its window: the serial port, the packets, the receiver, the
// job queue and its timer, the action timer and the probe actions with their
// retry credits; the routing of every receiver report and timer tick to the
// actions, the SND/REC trace of the wire, and the handlers of the jobs both
// programs run. The window answers the session's events with its pages and
// message boxes; the session shows nothing itself.
//
// Where the two programs differ the policy says how: the device types the
// query accepts, whether it may switch to the options' baud rate, whether
// every value read queues the next one (the probe program polls all the
// time, Pellam reads on request) and the status texts of a few jobs.

#include "base/KVTrace.h"
#include "device/KVActionPBB.h"
#include "device/KVComm.h"
#include "device/KVDetect.h"
#include "device/KVExecPBB.h"
#include "device/KVPkt.h"
#include "device/KVProbeCommands.h"
#include "device/KVProbeLink.h"
#include "device/KVProbeOptionsEnv.h"
#include "device/KVTarget.h"

#include <QString>
#include <QTimer>

#include <functional>
#include <vector>

// Time-outs of the command jobs' replies, ms.
inline constexpr int kCmdReplyMs = 2000;
inline constexpr int kEraseReplyMs = 15000;
inline constexpr int kUserTextReplyMs = 2500;
// Pause of the wake-up job, ms.
inline constexpr int kWakeUpPauseMs = 1000;
// Queue and action timers, ms.
inline constexpr int kQueueTickMs = 250;
// Trace levels of the job entries and of the action resets.
inline constexpr int kTraceLevelJobs = 6;
inline constexpr int kTraceLevelResets = 1;
// The longest text a log entry (job 40) sends.
inline constexpr int kUserTextMaxChars = 26;

struct TKVProbeSessionPolicy {
    // Device type ids the query accepts (the add-on id must be 0).
    std::vector<int> RequestedTypes;
    // The query may switch to the options' maximum baud rate; else it stays
    // at 9600 baud.
    bool QueryAtMaxBaud = true;
    // Every value read queues a 500 ms pause and the next value read.
    bool PollContinuously = true;
    // A sequence of jobs keeps the window's actions disabled until its last
    // result (the window's EnableConnected waits for it).
    bool HoldActionsDuringSequence = false;
    // Status text while job 4 sends the control job.
    std::function<QString()> ControlStatus;
};

// What a command job reports: the trace line of a failure, its message
// (empty: none) and the log line of a success (empty: none).
struct TKVCommandTexts {
    QString FailTrace, FailMessage, OkLog;
};
TKVCommandTexts CommandResultTexts(int aJob);

class TKVProbeSession {
public:
    TKVProbeSession(TKVTrace *aTrace, TKVLog *aLog, TKVProbeOptionsEnv *aOptions, const TKVProbeSessionPolicy &aPolicy);
    ~TKVProbeSession();
    TKVProbeSession(const TKVProbeSession &) = delete;
    TKVProbeSession &operator=(const TKVProbeSession &) = delete;

    // The session's wire; the read and clock dialogs put their actions on
    // it for their run, so all traffic is traced here.
    TKVProbeLink Link;
    TKVComm &ComPB = Link.ComPB;
    TKVPktOUT &SPkt = Link.SPkt;
    TKVPktIN &RPkt = Link.RPkt;
    TKVDetect &DetectPkt = Link.DetectPkt;
    TKVExecPBB Exec;
    TKVTarget KDL;
    QTimer TimNext;                     // the queue, every 250 ms
    QTimer &TimAction = Link.TimAction; // the running action's step timer

    // Actions.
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
    TKVReadPBB ReadPB; // the periodic automatic read of the probe program

    TKVTrace *const Trace;
    TKVLog *const Log;
    TKVProbeOptionsEnv *const Options;
    const TKVProbeSessionPolicy Policy;

    // What the command jobs send, set by the window with the command.
    int PrsSensor = -1;                             // the pressure channel (jobs 10 and 11)
    double DatumMetres = 0;                         // the datum entered (job 10's log)
    QString UserText;                               // the log entry (job 40)
    int AlarmSenIndex = 0;                          // job 25: the channel and ...
    bool AlarmEnableNow = false;                    // ... whether monitoring starts at once
    uint32_t ResumeStart = 0;                       // job 22: the start time chosen (0: now)
    QString OwnerName = QStringLiteral("MainForm"); // the window, in the programming log

    // Set by the window's DisableAll when the policy holds the actions
    // during a sequence; cleared by the result of the sequence's last job.
    bool KeepDisabled = false;
    // Set when a command's jobs were queued while a value read still ran:
    // that read ends without queueing its pause and next read, since the
    // command's own jobs bring polling back (two would poll twice over).
    bool DropPollFollowUps = false;

    // ---- events (empty when unset) --------------------------------------
    // A query is about to start: it makes the target's sensors anew, so
    // whatever points at them must let go now.
    std::function<void()> OnQueryStart;
    std::function<void()> OnQueryOK;
    std::function<void(bool aNotRequested)> OnQueryError; // aNotRequested: a device type not served
    std::function<void()> OnValue, OnStatus, OnDataInfo, OnCtrlChanged, OnDevChanged;
    std::function<void()> OnPollDone;   // a value read ended well (the queue released)
    std::function<void()> OnPollFailed; // the window asks: RetryPoll or its own disconnect
    std::function<void(const QString &)> OnStatusText;
    std::function<void()> OnGreyDisplay; // a command that changes the recording starts
    std::function<void()> OnControlStart;
    std::function<void(int aJob)> OnCommandDone;   // before the queue is released
    std::function<void(int aJob)> OnCommandFailed; // before the queue is released
    std::function<void(bool aOK)> OnRecordDone, OnControlDone, OnSenOptRead, OnAlarmWritten, OnAlarmRead;
    std::function<void(bool aFailed)> OnReadAutoDone;
    std::function<void()> OnRead, OnRtc;          // jobs 7 and 43, which run in the window's dialogs
    std::function<void()> OnReadAuto;             // job 8: the window starts StartReadAuto
    std::function<void(const QString &)> OnError; // a message box with OK

    // Starts the queue timer; Stop ends every action and clears the queue.
    void StartQueue();
    void StopAll();
    // Queues a confirmed command: the queue unlocked, the command's jobs.
    void QueueCommand(ProbeJobs::TCommand aCommand, const ProbeJobs::TCommandArgs &aArgs = {});
    // After a declined command: the queue unlocked and the jobs the policy
    // gives (a value read still running queues its own follow-ups).
    void DeclineCommand(ProbeJobs::TCommand aCommand);
    // A value read queued unless one (or a query, which queues its own) is
    // waiting: each extra one would start a second polling loop beside the
    // first.
    void QueuePollOnce();
    // Nothing but polling (pauses and value reads) waits in the queue: no
    // command of the user's is on its way, which a flush would drop.
    bool OnlyPollingQueued() const;
    // After a failed value read the user asked to try again.
    void RetryPoll();
    // The job queue starts polling: the queue released, job 1.
    void StartQuery();
    // Job 8's read: records from aFrom into the given files.
    void StartReadAuto(uint32_t aFrom, TKVFileDTA *aData, TKVFileLOG *aLog);

    // The job the queue dispatched last.
    int ActualJob() const { return Exec.Actual.What; }

private:
    void Attach(TKVAction &aAction, int aCredit);
    void WireLink();
    void WireJobs();
    void WireResults();
    void StartCmd(int aReplyMs, const QString &aStatus = QString());
    void Status(const QString &aText);
    void Grey();
    void TraceJob(const char *aName);
    void Reset(const char *aName);
    void CmdOK();
    void CmdError();
    std::vector<TKVAction *> fActions; // in the order the receiver's reports reach them
};
