#pragma once
// The logger session of the multi-data-logger program, below its window:
// the client socket, the logger link (packets, receiver, the REC/SND trace),
// the job queue with its timer, the action timer, the logger image and the
// actions; the job codes, the handlers that put a job's request together
// and start its action, and the routing of every result to an event. The
// window answers the events with its pages and message boxes; the session
// shows nothing itself, so it runs against a simulated logger without one.

#include "base/KVTrace.h"
#include "device/KVFiles.h"
#include "device/KVPointFiles.h"
#include "mdl/KVActionMDB.h"
#include "mdl/KVExecMDB.h"
#include "mdl/KVLoggerLink.h"
#include "mdl/KVTarget_MDLV2.h"
#include "platform/KVClientSocket.h"

#include <QString>
#include <QTimer>

#include <array>
#include <cstdint>
#include <functional>
#include <initializer_list>
#include <vector>

class TKVDesktopMDL;
class TKVPktOUT;

// The job codes are the queue's (LoggerJobs, mdl/KVExecMDB.h).

// Time-outs of the replies, ms.
inline constexpr int kLoggerCmdReplyMs = 4000;
inline constexpr int kLoggerEraseReplyMs = 5000;
// The queue's tick, ms.
inline constexpr int kLoggerQueueTickMs = 1000;
// Sensor index of command 165 that addresses the probe's own settings
// rather than one of its sensors.
inline constexpr uint8_t kSenIdxProbeSettings = 255;

// The three requests that write the sensor pages back into the logger.
//
// 209, page elements (578 data bytes):
//   0 page 0..7 | 1 0 | 2 + 24 e element e (e = 0..23):
//   +0 group | +1 index | +2 sub-index | +3 0 | u16 +4 top | u16 +6 left |
//   +8 length | +9 precision | +10 unit | +11 mode | +12 header, 12 bytes
// 211, page colours (578 data bytes):
//   0 page | 1 0 | 2 + 24 e six u32 colours ($00BBGGRR) of element e:
//   background, text, value background, value, header background, header
// 215, page names (200 data bytes):
//   0..7 1 for a page shown, else 0 | 8 + 24 p name of page p, 24 bytes
// Texts are Windows-1252, cut to their field and zero-padded. Each builds
// the request into aPkt; false (and an empty packet) for a page outside
// 0..7.
inline constexpr uint32_t kDesktopPageReqSize = 578;
inline constexpr uint32_t kDesktopMainReqSize = 200;
inline constexpr int kDesktopHeaderLen = 12;
inline constexpr int kDesktopNameLen = 24;
bool MakeDesktopPageRequest(TKVPktOUT &aPkt, const TKVDesktopMDL &aDesk, int aPage);
bool MakeDesktopColorRequest(TKVPktOUT &aPkt, const TKVDesktopMDL &aDesk, int aPage);
void MakeDesktopMainRequest(TKVPktOUT &aPkt, const TKVDesktopMDL &aDesk);

// Files of the connected logger's measurement point below the project
// folder: the device file in M/M<serial>/, the data, log and graph-list
// files of the running recording in M/M<serial>/<counter>/, and the
// "actual" data and log files (.TMP beside the main files) a read fills
// before they are merged into the main files.
class TKVLoggerFiles {
public:
    static constexpr int32_t kLogItemSize = 32;

    TKVFileDTA MainDTA, ActualDTA;
    TKVFileLOG MainLOG, ActualLOG;
    QString sRootPathDEV, sRootPathDTA, sNameAndExtGRP, sRootPathGRP, sPathDEV;
    int32_t RecSizeWithT = 0;

    // Names and folders from the logger's type, serial and recording
    // counter below aPrjPath (ending in "/"); the folders are created.
    void InitMainFiles(const TKVTarget_MDLV2 &aTarget, const QString &aPrjPath, TKVTrace *aTrace);
    // Merges the actual files into the main files by time: records and log
    // items already there are not added twice. An actual file is deleted once
    // merged or when it holds nothing; one that could not be merged stays
    // for the next read.
    TKVMergeResult InsertFilesAfterRead(TKVTrace *aTrace);
    // Forgets the files (a new connection names them again).
    void MarkNotInitialised();

    bool MainDataExists() const;
    bool MainDataReady() const { return MainDTA.IsInitDone() && MainDTA.NumOfRec() > 0; }
};

// How a read, a file copy or a control job ended.
enum class TLoggerEnd { OK, Error, Cancel };
// The logger's files the generic file read and the two fixed ones copy.
enum class TLoggerFile { File, MdlLog, RecordXml };
// The input families of the option jobs.
enum class TLoggerInput { AI, DI };

// How the query ended: a logger that records, one in its service mode, a
// reply without serial number or type, or no reply.
enum class TLoggerQuery { OK, ServiceMode, InvalidData, NoAnswer };

// One job of a queued command sequence.
struct TLoggerJob {
    int What;
    int32_t StartAt = 0;
};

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
    // Every action stopped with the action timer; what a broken read
    // brought is merged like a finished read. True when a read was running.
    bool StopActions();
    // The queue emptied and stopped, the socket closed, the image and the
    // files of the measurement point forgotten.
    void Close();
    // Between Open and Close.
    bool IsOpen() const { return fOpen; }
    // "host [port] MDL #serial" of the connection asked for.
    QString AddressText() const;
    // The lines of the connection's course: looking the host up, connecting,
    // connected, the error code, closed.
    std::function<void(const QString &aLine)> OnLinkNote;
    std::function<void()> OnConnected;
    // The connection failed or the logger closed it while it was open; the
    // text says which, with address and the system's reason.
    std::function<void(const QString &aText)> OnLinkLost;

    // The query ended. After OK the files are named, the queue goes on and
    // the values follow what the handler queued.
    std::function<void(TLoggerQuery aEnd)> OnQueryEnd;

    // ---- the poll cycle ------------------------------------------------------
    // Values and status alternate for the whole connection; the status
    // result flushes what no user command waits for and, when AutoRead
    // allows, queues a read of the records the main data file lacks.
    std::function<bool()> AutoRead;
    std::function<void()> OnValueOK, OnStatusOK;
    // A value or status job failed ("ValuePB", "StatusPB").
    std::function<void(const char *aWhat)> OnPollError;
    // After a failed poll: a short pause, then the values again.
    void RetryPoll();

    // ---- command sequences ------------------------------------------------
    // A user's command sequence waits in the queue: the status result does
    // not flush it. Set by QueueCommands, cleared when its job has ended.
    bool CmdPending = false;
    // Queues a user's command sequence, after a flush of what was queued
    // unless aFlush is false.
    void QueueCommands(std::initializer_list<TLoggerJob> aJobs, bool aFlush = true);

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
    // The generic file read, the logger log or the record list ended.
    std::function<void(TLoggerFile aFile, TLoggerEnd aEnd)> OnFileReadEnd;

    // ---- the data read ----------------------------------------------------
    // The project folder the files of the measurement point lie below.
    QString ProjectPath;
    TKVLoggerFiles Files;
    // After the query: the names of the local copies and of the files of
    // the measurement point; the device file saved once the logger records.
    void InitFilesAfterQuery();
    // After the query: a read of what the main data file lacks, then the
    // values; false when the logger holds nothing to read.
    bool QueueReadAfterQuery();
    // The period of the next read, device seconds.
    void PrepareRead(uint32_t aFrom, uint32_t aTo);
    // Queues a read of what the logger recorded since the main data file's
    // last record (or of everything when there is none yet).
    void QueueNewRecords();
    // Merges what a read left in the actual files into the main files.
    TKVMergeResult MergeRead();
    // Stops the running read; it ends as cancelled.
    void CancelRead();
    std::function<void()> OnReadStart;
    // Records and log items so far; aLog: the log part is being read.
    std::function<void(uint32_t aTime, int aRecords, int aLogItems, bool aLog)> OnReadProgress;
    // After every merge: the pages show the main files anew.
    std::function<void(const TKVMergeResult &aResult)> OnMerged;
    // The read ended, what arrived merged; after an error or a cancel only
    // the value job is queued.
    std::function<void(TLoggerEnd aEnd, const TKVMergeResult &aResult)> OnReadEnd;

    // ---- recording, control and option jobs ------------------------------
    // Programs the logger for the recording in MDL.WRITE, its clock set to
    // aSysTime (device seconds, UTC), then queries it anew; aClearTOCx and
    // aClearPBx clear its datum and probe settings.
    void StartRecording(bool aClearTOCx, bool aClearPBx, uint32_t aSysTime);
    // The logger programmed for recording (false: refused or no reply).
    std::function<void(bool aOK)> OnRecordEnd;
    // The control job: Cancel means the logger's buffer for control jobs
    // is full.
    std::function<void(TLoggerEnd aEnd)> OnControlEnd;
    // The probe commands, each read back and followed by the values:
    // the measuring point in the WRITE set of probe aSlot (read again with
    // the sensor options, which keep copies of its heights); the datum of
    // its level sensor (aErase: none, else aMetres; false when the probe
    // has no level sensor); the display settings in the WRITE set of
    // sensor aSensor.
    void WriteMeasuringPoint(int aSlot);
    bool WriteDatum(int aSlot, bool aErase, double aMetres);
    void WriteSensorDisplay(int aSlot, int aSensor);
    // Queues the writes of every changed desktop page (elements, then
    // colours), then values; false and only the values when none changed.
    bool QueueDesktopWrite();
    // Writes the WRITE set of input aChannel, reads it back, then values.
    void WriteInputOptions(TLoggerInput aInput, int aChannel);
    std::function<void(TLoggerInput aInput)> OnOptionWriteFailed;
    // The read-back ended (READ holds the logger's set when aOK).
    std::function<void(TLoggerInput aInput, bool aOK)> OnOptionRead;

    // ---- graph list and desktop writes --------------------------------------
    // Before the graph list is sent (the window keeps its copy).
    std::function<void()> OnGraphicWriteStart;
    // The desktop jobs (page elements, page colours, page names) carry
    // their page in CmdMD.InfoTag when OnCmdStart sees them.

    // ---- events (empty when unset) --------------------------------------
    // A job starts its action: the name of the admin bar.
    std::function<void(const QString &aAction)> OnJob;
    // A command job is about to send its request (status texts, greying).
    std::function<void(int aJob)> OnCmdStart;
    // The value and status jobs, which end every command sequence.
    std::function<void()> OnPollStart;
    std::function<void()> OnQueryStart;
    // A command job ended: its result is in the image; the queue goes on
    // after the handler (after an error with a pause and the value job).
    std::function<void()> OnCmdOK, OnCmdError;
    // A file read is about to start its action.
    std::function<void(TKVFileReadMDB &aAction)> OnFileReadStart;

private:
    void WireLink();
    void WirePoll();
    void WireSocket();
    void WireCommands();
    void WireFileReads();
    void WireRead();
    void WireRecording();
    void WireOptions();
    void WireDesktop();
    void CmdEnded(bool aOK);
    void FinishRead(TLoggerEnd aEnd);
    void TraceRead(const char *aWhat);
    void StartFileRead(TKVFileReadMDB &aAction, const QString &aFile, const QString &aDest);
    void TraceJob(const char *aName);
    void StartCmd(int aJob, int aReplyMs = kLoggerCmdReplyMs);
    int Slot() const;
    int Sensor() const;

    bool fOpen = false;
    uint16_t fSerial = 0;
    int fReadRecords = 0, fReadLogItems = 0;
    std::array<bool, 8> fDesktopPageWritten{}; // elements of the page accepted
};

// The first level sensor among a probe's sensors in use, or -1.
int LevelSensorOf(const TPbMDL &aProbe);
