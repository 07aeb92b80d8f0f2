#pragma once
// The logger session of the multi-data-logger program, below its window:
// the client socket, the logger link (packets, receiver, the REC/SND trace),
// the job queue with its timer, the action timer, the logger image and the
// actions; the job codes, the handlers that put a job's request together
// and start its action, and the routing of every result to an event. The
// window answers the events with its pages and message boxes; the session
// shows nothing itself, so it runs against a simulated logger without one.

#include "base/KVTrace.h"
#include "mdl/KVActionMDB.h"
#include "mdl/KVExecMDB.h"
#include "mdl/KVLoggerLink.h"
#include "mdl/KVTarget_MDLV2.h"
#include "platform/KVClientSocket.h"

#include <QString>
#include <QTimer>

#include <cstdint>
#include <functional>
#include <vector>

class TKVFileDTA;
class TKVFileLOG;

// The job codes are the queue's (LoggerJobs, mdl/KVExecMDB.h).

// Time-outs of the replies, ms.
inline constexpr int kLoggerCmdReplyMs = 4000;
inline constexpr int kLoggerEraseReplyMs = 5000;
// The queue's tick, ms.
inline constexpr int kLoggerQueueTickMs = 1000;
// Sensor index of command 165 that addresses the probe's own settings
// rather than one of its sensors.
inline constexpr uint8_t kSenIdxProbeSettings = 255;

class TKVLoggerSession {
public:
    explicit TKVLoggerSession(TKVTrace *aTrace);
    ~TKVLoggerSession();
    TKVLoggerSession(const TKVLoggerSession &) = delete;
    TKVLoggerSession &operator=(const TKVLoggerSession &) = delete;

    TKVTrace *const Trace; // not owned

    // Link.
    TKVClientSocket ClientSocket;
    TKVLoggerLink Link;
    TKVExecMDB ExecMD;
    TKVTarget_MDLV2 MDL;
    QTimer TimExec;   // the queue
    QTimer TimAction; // the running action's step timer

    // Actions.
    TKVQueryMDB QueryMD;
    TKVValueMDB ValueMD;
    TKVStatusMDB StatusMD;
    TKVDelayMDB DelayMD;
    TKVCmdMDB CmdMD;
    TKVReadMDB ReadMD;
    TKVFileReadMDB FileReadMD, FileReadMdlLogMD, FileReadRecordXmlMD;
    TKVRecordMDB RecordMD;
    TKVControlMDB ControlMD;
    TKVSenOptionReadAIMDB SenOptionAIReadMD;
    TKVSenOptionWriteAIMDB SenOptionAIWriteMD;
    TKVSenOptionReadDIMDB SenOptionDIReadMD;
    TKVSenOptionWriteDIMDB SenOptionDIWriteMD;
    std::vector<TKVAction *> AllActions();

    // The extended (XL) requests of query and value reads.
    bool UseXL = true;
    // The job of the command CmdMD runs.
    int CmdJob = 0;

    // ---- connection -----------------------------------------------------
    // Connects to aHost:aPort and queues the query; aSerial and aType 0 take
    // any logger.
    void Open(const QString &aHost, uint16_t aPort, uint16_t aSerial, uint8_t aType);
    // Every action stopped with the action timer.
    void StopActions();
    // The queue emptied and stopped, the socket closed.
    void Close();

    // ---- what the command jobs send, set by the window with the command --
    int PBIndex = 0;  // the probe-bus slot a probe job works on
    int SNIndex = 0;  // and its sensor
    QString UserText; // the log entry (job 40)
    // The two-character user id the requests carry (the window's options).
    std::function<QString()> CurrentUser;
    uint16_t UserWord() const;

    // ---- the file reads ---------------------------------------------------
    // Where the copies of the logger's "system.log" and "record.xml" go.
    QString MdlLogDest, RecordXmlDest;
    // The packet size of extended file reads (the window's options); empty: 0.
    std::function<uint16_t()> PktSizeXL;

    // Decodes the reply of a read command (jobs 24, 31) into the image;
    // true for other jobs. False: no reply, or one that did not fit.
    bool TakeCmdReply();

    // ---- events (empty when unset) --------------------------------------
    // A job starts its action: the name of the admin bar.
    std::function<void(const QString &aAction)> OnJob;
    // A command job is about to send its request (status texts, greying).
    std::function<void(int aJob)> OnCmdStart;
    // The value and status jobs, which end every command sequence.
    std::function<void()> OnPollStart;
    std::function<void()> OnQueryStart;
    std::function<void()> OnCmdOK, OnCmdError;
    // A file read is about to start its action.
    std::function<void(TKVFileReadMDB &aAction)> OnFileReadStart;

private:
    void WireLink();
    void WireCommands();
    void WireFileReads();
    void StartFileRead(TKVFileReadMDB &aAction, const QString &aFile, const QString &aDest);
    void TraceJob(const char *aName);
    void StartCmd(int aJob, int aReplyMs = kLoggerCmdReplyMs);
    int Slot() const;
    int Sensor() const;
};

// The first level sensor among a probe's sensors in use, or -1.
int LevelSensorOf(const TPbMDL &aProbe);
