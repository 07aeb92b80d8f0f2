/*
 * Drives one logger connection as a chain of queued jobs: a repeating timer executes the queue, a
 * job's handler builds a request or starts an action, and the end of the action usually signals
 * the queue and inserts what follows. A successful query leads into alternating value and status
 * polls, with user commands, record and file reads and programming queued among them. The actions
 * share the logger image, the link's packets and one action timer, so they rely on running one
 * after another. The constructor wires the handlers before Open can be called, and the window
 * takes part through optional callbacks.
 */
#include "mdl/KVLoggerSession.h"

#include "base/KVDecl.h"
#include "base/KVFileTools.h"
#include "base/KVLocalization.h"
#include "base/KVTime.h"
#include "base/KVValue.h"
#include "device/KVFileDecl.h"
#include "mdl/KVDesktop_MDLV2.h"
#include "mdl/KVGet_MDLV2.h"
#include "mdl/KVMake_MDLV2.h"

#include <QFile>
#include <QFileInfo>

#include <algorithm>
#include <cmath>

using namespace LoggerJobs;

namespace {
constexpr int kTraceLevelJobs = 6;
constexpr int kFilePktSize = 512;
constexpr int kReadPktSize = 1000;
constexpr int kRetryPauseMs = 500;
constexpr int kGraphWriteReplyMs = 4000;
constexpr int kDesktopPageReplyMs = 6000;
constexpr int kDesktopMainReplyMs = 4000;
// Packet size of reads when the option asks for 0.
constexpr int kDefaultXLPktSize = 1024;
// The read action's first step of the log part.
constexpr int kReadLogStep = 20;
// Largest time a read asks for: the greatest signed 32-bit value.
constexpr uint32_t kReadToEnd = 2147483647u;

// File kinds of the suite's file names.
constexpr int32_t kKindDEV = 0;
constexpr int32_t kKindDTA = 2;
constexpr int32_t kKindLOG = 7;
constexpr int32_t kKindGRP = 13;

// The parts come from the logger image, so a query must have filled it first. With main false it
// names the actual file, which receives a read, instead of the main file, which collects them;
// another record counter is passed on as part of the name too.
QString FileName(const TKVTarget_MDLV2 &t, int32_t kind, bool main) {
    return MakeDevFileName(kind, t.MAIN.iTypeID, t.MAIN.iSerialID, t.READ.iRecCounter, 0, main, true);
}

void TraceLine(TKVTrace *trace, const QString &text) {
    if (trace)
        trace->TraceIt(kTraceLevelJobs, svINFO, text);
}

// True from one whole record on: with a record size of 20, a file of 19 bytes counts as empty. A
// missing file has size 0, and a record size of 0 or less gives false.
bool HoldsRecords(const QString &path, int32_t recSize) { return recSize > 0 && QFileInfo(path).size() >= recSize; }

} // namespace

namespace {
// What the trace says when a command job starts and when it fails, and
// the action the admin bar names.
struct TCmdTrace {
    // A null start writes no trace line, a null failed falls back to the general failure text in
    // CmdEnded, and a null bar leaves OnJob uncalled by the command's handler.
    int job;
    const char *start, *failed, *bar = nullptr;
};
// The graphic and desktop jobs have no start text here because their handlers in WireDesktop trace
// the start themselves; CmdEnded still takes their failure text from this table.
constexpr TCmdTrace kCmdTraces[] = {
    {kJobUserText, "Entering ExecUserText", "Saving user text failed"},
    {kJobRecErase, "Entering ExecRecErase", "Erase record data failed", "KVRecErase"},
    {kJobRecSuspend, "[KVRecSuspend]-----------------", "Suspend recording failed", "KVRecSuspend"},
    {kJobRecStart, "Entering ExecRecStart", "Start recording failed"},
    {kJobSenOptionPBi8144Read, "[KVCmd SenOptionReadPBi8144]-----------------", nullptr},
    {kJobSenOptionPBi8144Write, "[KVCmd SenOptionWritePBi8144]-----------------", "Unable to save sensor options"},
    {kJobSenOptionParPBi8144Write, "[KVCmd SenOptionWriteParPBi8144]-----------------",
     "Unable to save sensor options"},
    {kJobPrbOptionWritePBi8144, "[KVCmd PrbOptionWritePBi8144]-----------------", "Write PB iOptions I8144 failed"},
    {kJobPrbOptionReadPBI8144, "[KVCmd PrbOptionReadPBi8144]-----------------", "Read PB iOptions I8144 failed"},
    {kJobFileErase, nullptr, "Unable to erase MDL.LOG", "KVCmd Erase MDL.LOG"},
    {kJobGraphicWrite, nullptr, "Saving graphic failed"},
    {kJobDesktopWrite, nullptr, "Saving desktop failed"},
    {kJobDesktopColorWrite, nullptr, "Saving desktop colors failed"},
    {kJobDesktopMainWrite, nullptr, "Saving main desktop failed"},
};

// Null for a job without an entry, such as kJobControlClear, so callers test the result before
// using it.
const TCmdTrace *CmdTraceOf(int aJob) {
    for (const TCmdTrace &t : kCmdTraces)
        if (t.job == aJob)
            return &t;
    return nullptr;
}

} // namespace

// ---- desktop requests ------------------------------------------------------------

namespace {
// Elements and colours of a page use the same layout: 24 bytes per item from byte 2 on, so item 0
// starts at 2, item 1 at 26 and item 2 at 50.
constexpr uint32_t kElemSize = 24;
constexpr uint32_t kFirstElem = 2;

bool ValidDesktopPage(int aPage) { return aPage >= 0 && aPage < kDesktopTabs; }

// The packet has to be created before the command and the payload go into it. The checksum is left
// to the caller, since it must come after the last payload byte.
void BeginRequest(TKVPktOUT &aPkt, uint8_t aCmd, uint32_t aSize) {
    aPkt.CreatePkt(aSize, false);
    aPkt.InsertCommand(aCmd);
}

// Limits a coordinate to what 16 bits can carry. A bare cast would wrap, turning -1 into 65535 and
// 65536 into 0; here they become 0 and 65535.
uint16_t Pos(int32_t v) { return uint16_t(std::clamp<int32_t>(v, 0, 0xFFFF)); }
} // namespace

// Builds the request with positions, formats and headers of one page. For a page outside the
// desktop the packet is cleared and false returned, so the caller must not send it; WireDesktop
// ends the job as failed in that case.
bool MakeDesktopPageRequest(TKVPktOUT &aPkt, const TKVDesktopMDL &aDesk, int aPage) {
    if (!ValidDesktopPage(aPage)) {
        aPkt.Clear();
        return false;
    }
    BeginRequest(aPkt, MDLV2::kCmdDesktopWrite, kDesktopPageReqSize);
    aPkt.InsertUInt8(0, uint8_t(aPage));
    for (uint32_t i = 0; i < uint32_t(kDesktopItems); ++i) {
        const TKVDesktopElem &e = aDesk.Tabs[size_t(aPage)].Items[i];
        const uint32_t b = kFirstElem + kElemSize * i;
        aPkt.InsertUInt8(b, uint8_t(e.Group));
        aPkt.InsertUInt8(b + 1, uint8_t(e.GroupIdx));
        aPkt.InsertUInt8(b + 2, uint8_t(e.GroupSubIdx));
        aPkt.InsertUInt16(b + 4, Pos(e.Top));
        aPkt.InsertUInt16(b + 6, Pos(e.Left));
        aPkt.InsertUInt8(b + 8, uint8_t(e.Len));
        aPkt.InsertUInt8(b + 9, uint8_t(e.Prec));
        aPkt.InsertUInt8(b + 10, uint8_t(e.UnitID));
        aPkt.InsertUInt8(b + 11, uint8_t(e.ModeID));
        aPkt.InsertAnsiString(b + 12, kDesktopHeaderLen, e.Header.left(kDesktopHeaderLen));
    }
    aPkt.InsertCheckSum();
    return true;
}

// Companion of the page request, with the colours of the same items. It covers only half of what a
// page holds, so a page counts as saved only after both requests were accepted.
bool MakeDesktopColorRequest(TKVPktOUT &aPkt, const TKVDesktopMDL &aDesk, int aPage) {
    if (!ValidDesktopPage(aPage)) {
        aPkt.Clear();
        return false;
    }
    BeginRequest(aPkt, MDLV2::kCmdDesktopColorWrite, kDesktopPageReqSize);
    aPkt.InsertUInt8(0, uint8_t(aPage));
    for (uint32_t i = 0; i < uint32_t(kDesktopItems); ++i) {
        const TKVDesktopElem &e = aDesk.Tabs[size_t(aPage)].Items[i];
        const uint32_t b = kFirstElem + kElemSize * i;
        // The order in this array is the order on the wire, four bytes each, and the six fill the
        // 24 bytes of an item exactly. For item 2 the last one, ColorHeader, lands at 50 + 4 * 5 =
        // 70.
        const uint32_t colours[] = {e.ColorBG, e.Color, e.ColorValBG, e.ColorVal, e.ColorHeaderBG, e.ColorHeader};
        for (uint32_t k = 0; k < 6; ++k)
            aPkt.InsertUInt32(b + 4 * k, colours[k]);
    }
    aPkt.InsertCheckSum();
    return true;
}

// Covers all pages in one request, so no page number is needed and it cannot fail on one. The
// visible flags take one byte per page from byte 0, and the names follow from byte 8 in fields of
// fixed length; the name of page 3 starts at 8 + 3 * kDesktopNameLen.
void MakeDesktopMainRequest(TKVPktOUT &aPkt, const TKVDesktopMDL &aDesk) {
    BeginRequest(aPkt, MDLV2::kCmdDesktopMainWrite, kDesktopMainReqSize);
    for (uint32_t p = 0; p < uint32_t(kDesktopTabs); ++p) {
        const TKVDesktopTabs &tab = aDesk.Tabs[p];
        aPkt.InsertUInt8(p, tab.IsVisible ? 1 : 0);
        aPkt.InsertAnsiString(8 + uint32_t(kDesktopNameLen) * p, kDesktopNameLen, tab.Name.left(kDesktopNameLen));
    }
    aPkt.InsertCheckSum();
}

// ---- files of the measurement point -----------------------------------------

void TKVLoggerFiles::InitMainFiles(const TKVTarget_MDLV2 &t, const QString &aPrjPath, TKVTrace *aTrace) {
    // Sets the paths of the main and actual files from the image and creates their folders. It
    // runs after a good query and again at the end of a read, so that the merge works with the
    // recording the image describes at that moment. The project path is joined as it stands,
    // without adding a separator.
    TraceLine(aTrace, QStringLiteral("[InitMainFiles]------------"));
    // Kept for InsertFilesAfterRead, which has no image at hand and needs the same size for the
    // actual and the main data file.
    RecSizeWithT = t.READ.iRecSizeWithT;
    const QString dev = FileName(t, kKindDEV, true);
    sRootPathDEV = aPrjPath + DevFolderOfFileName(dev);
    IncludeBackslash(sRootPathDEV);
    sPathDEV = sRootPathDEV + dev;
    TraceLine(aTrace, QStringLiteral("MainDEV.Path=") + sPathDEV);
    ForceDir(sRootPathDEV);

    const QString dta = FileName(t, kKindDTA, true);
    sRootPathDTA = aPrjPath + RecFolderOfFileName(dta);
    IncludeBackslash(sRootPathDTA);
    MainDTA.SetNameAndExt(dta);
    MainDTA.SetPath(sRootPathDTA + dta);
    TraceLine(aTrace, QStringLiteral("MainDTA.Path=") + MainDTA.Path());
    ForceDir(sRootPathDTA);
    MainDTA.Init(RecSizeWithT);
    const QString actDta = FileName(t, kKindDTA, false);
    ActualDTA.SetNameAndExt(actDta);
    ActualDTA.SetPath(sRootPathDTA + actDta);
    TraceLine(aTrace, QStringLiteral("ActualDTA.Path=") + ActualDTA.Path());
    ActualDTA.Init(RecSizeWithT);

    const QString log = FileName(t, kKindLOG, true);
    MainLOG.SetNameAndExt(log);
    MainLOG.SetPath(sRootPathDTA + log);
    TraceLine(aTrace, QStringLiteral("MainLOG.Path=") + MainLOG.Path());
    MainLOG.Init(kLogItemSize);
    const QString actLog = FileName(t, kKindLOG, false);
    ActualLOG.SetNameAndExt(actLog);
    ActualLOG.SetPath(sRootPathDTA + actLog);
    TraceLine(aTrace, QStringLiteral("ActualLOG.Path=") + ActualLOG.Path());
    ActualLOG.Init(kLogItemSize);

    // The graph list lies in the folder of the data file; only its name and path are set here, and
    // nothing is opened.
    sNameAndExtGRP = FileName(t, kKindGRP, true);
    sRootPathGRP = sRootPathDTA + sNameAndExtGRP;
    TraceLine(aTrace, QStringLiteral("RootPathGRP=") + sRootPathGRP);
}

TKVMergeResult TKVLoggerFiles::InsertFilesAfterRead(TKVTrace *aTrace) {
    // Moves what a read left in the actual files into the main files and reports what was found.
    // It can be called with nothing to merge: before the first InitMainFiles the path is empty and
    // a default result comes back, and without actual files only the main files are initialised
    // again.
    TraceLine(aTrace, QStringLiteral("Entering InsertFilesAfterRead"));
    TKVMergeResult r;
    if (ActualDTA.Path().isEmpty())
        return r;
    // An actual file is removed when it holds no whole record or when its records have reached the
    // main file. After a failed merge it stays on disk, so the merge ahead of the next read can
    // try it again.
    const auto merge = [&r](TKVFileDTA &actual, const QString &main, int32_t size) {
        if (!QFileInfo::exists(actual.Path()))
            return;
        if (!HoldsRecords(actual.Path(), size)) {
            QFile::remove(actual.Path()); // the read found nothing new
        } else if (MergeDataFile(main, actual.Path(), size)) {
            QFile::remove(actual.Path());
        } else {
            r.Ok = false;
        }
    };
    try {
        const bool dta = QFileInfo::exists(ActualDTA.Path());
        const bool log = QFileInfo::exists(ActualLOG.Path());
        if (dta || log) {
            // Initialised again because the read has appended to the file since. Count, first and
            // last time must be taken before the merge, which removes the file on success.
            ActualDTA.Init(RecSizeWithT);
            if (dta) {
                r.HadData = true;
                r.Records = ActualDTA.NumOfRec();
                r.First = ActualDTA.First();
                r.Last = ActualDTA.Last();
                merge(ActualDTA, MainDTA.Path(), RecSizeWithT);
            }
            if (log)
                merge(ActualLOG, MainLOG.Path(), kLogItemSize);
        }
    } catch (const EKVFileError &e) {
        // An exception becomes a result with Ok false and its text, so callers need no handler of
        // their own. The main files are still initialised below.
        r.Ok = false;
        r.Error = e.Message;
    } catch (const std::exception &e) {
        r.Ok = false;
        r.Error = QString::fromLocal8Bit(e.what());
    }
    // Brings the main files up to date after the merge; QueueReadAfterQuery and QueueNewRecords
    // take the start of the next read from MainDTA.Last().
    MainDTA.Init(RecSizeWithT);
    MainLOG.Init(kLogItemSize);
    return r;
}

void TKVLoggerFiles::MarkNotInitialised() {
    MainDTA.SetInvalid();
    MainLOG.SetInvalid();
    ActualDTA.SetInvalid();
}

bool TKVLoggerFiles::MainDataExists() const { return !MainDTA.Path().isEmpty() && QFileInfo::exists(MainDTA.Path()); }

// ---- the session ---------------------------------------------------------------

int LevelSensorOf(const TPbMDL &aProbe) {
    // The count is limited to the size of the sensor array before it is used as a bound; a
    // negative one gives no pass. The first level sensor wins, and without one the result is -1.
    for (int j = 0; j < std::clamp(aProbe.NumOfSen, 0, kMaxSenPerPB); ++j)
        if (aProbe.SEN[size_t(j)].IsLevelSensor())
            return j;
    return -1;
}

// Names the actions, points them at the shared image and wires the handlers. aTrace must not be
// null and has to outlive the session: the job handlers use it without a test.
TKVLoggerSession::TKVLoggerSession(TKVTrace *aTrace) : Trace(aTrace) {
    ExecMD.Trace = Trace;
    QueryMD.Name = QStringLiteral("QueryMD");
    ValueMD.Name = QStringLiteral("ValueMD");
    StatusMD.Name = QStringLiteral("StatusMD");
    StatusMD.DoCtrlUpdate = false;
    DelayMD.Name = QStringLiteral("DelayMD");
    CmdMD.Name = QStringLiteral("CmdMD");
    ReadMD.Name = QStringLiteral("ReadMD");
    ReadMD.TargetMDL = &MDL;
    ReadMD.PktSize = kReadPktSize;
    ReadMD.UseXL = true;
    FileReadMD.Name = QStringLiteral("FileReadMD");
    FileReadMdlLogMD.Name = QStringLiteral("FileReadMdlLogMD");
    FileReadMdlLogMD.PktSize = kFilePktSize;
    FileReadRecordXmlMD.Name = QStringLiteral("FileReadRecordXmlMD");
    FileReadRecordXmlMD.PktSize = kFilePktSize;
    // The three file reads differ in where their paths come from: StartFileRead sets those of the
    // log and the record list, while FileReadMD keeps what the window gave it.
    for (TKVFileReadMDB *f : {&FileReadMD, &FileReadMdlLogMD, &FileReadRecordXmlMD}) {
        f->Target = &MDL;
        f->UseXL = true;
    }
    RecordMD.Name = QStringLiteral("RecordMD");
    ControlMD.Name = QStringLiteral("ControlMD");
    SenOptionAIReadMD.Name = QStringLiteral("SenOptionAIReadMD");
    SenOptionAIWriteMD.Name = QStringLiteral("SenOptionAIWriteMD");
    SenOptionDIReadMD.Name = QStringLiteral("SenOptionDIReadMD");
    SenOptionDIWriteMD.Name = QStringLiteral("SenOptionDIWriteMD");
    QueryMD.Target = ValueMD.Target = StatusMD.Target = RecordMD.Target = ControlMD.Target = &MDL;
    SenOptionAIReadMD.Target = SenOptionAIWriteMD.Target = SenOptionDIReadMD.Target = SenOptionDIWriteMD.Target = &MDL;
    // A read writes to the actual files, and MergeRead moves the records on. A read that breaks
    // off therefore leaves the main files as they were.
    ReadMD.FileDTA = &Files.ActualDTA;
    ReadMD.FileLOG = &Files.ActualLOG;
    WireLink();
    WirePoll();
    WireSocket();
    WireCommands();
    WireFileReads();
    WireRead();
    WireRecording();
    WireOptions();
    WireDesktop();
}

TKVLoggerSession::~TKVLoggerSession() {
    // The callbacks go first, because closing the socket could otherwise report a lost link to a
    // window that is itself being taken down. With both timers stopped no further job or timeout
    // starts.
    ClientSocket.OnDisconnect = nullptr;
    ClientSocket.OnError = nullptr;
    TimExec.stop();
    TimAction.stop();
    ClientSocket.Close();
}

std::vector<TKVAction *> TKVLoggerSession::AllActions() {
    // Serves both WireLink and StopActions. An action missing here would get neither the link's
    // packets and events nor a stop when the connection ends.
    return {&QueryMD,
            &ValueMD,
            &CmdMD,
            &StatusMD,
            &FileReadMD,
            &FileReadMdlLogMD,
            &FileReadRecordXmlMD,
            &ReadMD,
            &DelayMD,
            &RecordMD,
            &ControlMD,
            &SenOptionAIReadMD,
            &SenOptionAIWriteMD,
            &SenOptionDIReadMD,
            &SenOptionDIWriteMD};
}

void TKVLoggerSession::WireLink() {
    // Has to be set before the actions are attached, because Attach copies the pointer into each
    // of them.
    Link.Trace = Trace;
    Link.SetSocket(ClientSocket.Socket());
    // One action timer serves all actions and fires once per wait, whereas TimExec repeats and
    // looks at the job queue on each tick.
    TimAction.setSingleShot(true);
    TimExec.setInterval(kLoggerQueueTickMs);
    // Every action takes the receiver's events but the pause, which waits
    // for its timer only.
    for (TKVAction *a : AllActions())
        Link.Attach(*a, TimAction, a != &DelayMD);
    ClientSocket.OnRead = [this](TKVClientSocket *s) { Link.Received(s->ReceiveBuf()); };
    // Both timers are members, so these connections, which capture this, cannot outlast the
    // session.
    QObject::connect(&TimAction, &QTimer::timeout, [this] { Link.Timeout(); });
    QObject::connect(&TimExec, &QTimer::timeout, [this] { ExecMD.Execute(); });

    ExecMD.OnQuery = [this](TKVExecMDB *, int32_t, int32_t) {
        TraceJob("KVQuery");
        if (OnQueryStart)
            OnQueryStart();
        // Copied at each start, so a changed option takes effect with the next query and needs no
        // new connection.
        QueryMD.UseXL = UseXL;
        QueryMD.Start();
    };
    ExecMD.OnValue = [this](TKVExecMDB *, int32_t, int32_t) {
        TraceJob("KVValue");
        if (OnPollStart)
            OnPollStart();
        ValueMD.UseXL = UseXL;
        ValueMD.Start();
    };
    ExecMD.OnStatus = [this](TKVExecMDB *, int32_t, int32_t) {
        TraceJob("KVStatus");
        if (OnPollStart)
            OnPollStart();
        StatusMD.Start();
    };
    // Takes both numbers of the job: RetryPoll inserts the delay with 0 and 500, which arrive as
    // start and pause length.
    ExecMD.OnDelay = [this](TKVExecMDB *, int32_t aStartAt, int32_t aDelay) {
        Trace->TraceIt(kTraceLevelJobs, svINFO, QStringLiteral("[KVDelay]-----------------"));
        DelayMD.DelayTime = aDelay;
        DelayMD.StartTo(aStartAt);
    };
    DelayMD.OnActionOK = [this](TKVAction *, int, int) { ExecMD.SignalOK(); };
    // An acknowledged command can still fail here: TakeCmdReply first has to bring the reply into
    // the image, and its false leads to the same end as a refusal.
    CmdMD.OnActionOK = [this](TKVAction *, int, int) { CmdEnded(TakeCmdReply()); };
    CmdMD.OnActionError = [this](TKVAction *, int, int) { CmdEnded(false); };
    CmdMD.OnActionCancel = CmdMD.OnActionError;
}

void TKVLoggerSession::CmdEnded(bool aOK) {
    // A user's sequence ends with its command; only the page elements of a
    // desktop write wait for the page's colours.
    if (!aOK || CmdJob != kJobDesktopWrite)
        CmdPending = false;
    // Common end of the commands sent through CmdMD and of desktop jobs with an invalid page.
    // Success does the bookkeeping of the job, tells the window and frees the queue; failure
    // traces, tells the window and adds a pause and a value poll.
    if (aOK) {
        // The page is set by the desktop jobs only. Other commands leave the old number in place,
        // which does no harm since only the two desktop cases look at it.
        const int page = CmdMD.InfoTag;
        const bool valid = page >= 0 && page < int(fDesktopPageWritten.size());
        switch (CmdJob) {
        case kJobDesktopWrite:
            if (valid)
                fDesktopPageWritten[size_t(page)] = true;
            break;
        case kJobDesktopColorWrite:
            // Saved only when the logger took the elements of the page too.
            if (valid && fDesktopPageWritten[size_t(page)])
                MDL.DESK.Tabs[size_t(page)].IsChanged = false;
            break;
        // The logger has erased its log, so the copy read earlier is removed from the project
        // folder too.
        case kJobFileErase: QFile::remove(MdlLogDest); break;
        // TakeCmdReply has just put the new settings into the image; saving it keeps the device
        // file in step. The path is empty until a query has initialised the files.
        case kJobSenOptionPBi8144Read:
        case kJobPrbOptionReadPBI8144:
            if (!Files.sPathDEV.isEmpty())
                MDL.SaveToFile(Files.sPathDEV);
            break;
        default: break;
        }
        if (OnCmdOK)
            OnCmdOK();
        ExecMD.SignalOK();
        return;
    }
    // CmdJob still names the failed command here, since the next one has not started.
    const TCmdTrace *t = CmdTraceOf(CmdJob);
    Trace->TraceIt(1, svERROR, QString::fromLatin1(t && t->failed ? t->failed : "CmdPB action failed"));
    if (OnCmdError)
        OnCmdError();
    // The queue goes on after a failure, and jobs already waiting in it are not flushed. The pause
    // and the value poll are inserted in addition, so that polling resumes.
    ExecMD.SignalOK();
    ExecMD.Insert(kJobDelay, 0, kRetryPauseMs);
    ExecMD.Insert(kJobValue);
}

void TKVLoggerSession::WirePoll() {
    QueryMD.OnActionOK = [this](TKVAction *, int, int) {
        // Service mode is tested first, then a serial number or type of 0. Only a result of OK
        // signals the queue and goes on; with the others the next step is left to the handler of
        // OnQueryEnd.
        const TLoggerQuery end = !QueryMD.bMDLogActive                              ? TLoggerQuery::ServiceMode
                                 : MDL.MAIN.iSerialID == 0 || MDL.MAIN.iTypeID == 0 ? TLoggerQuery::InvalidData
                                                                                    : TLoggerQuery::OK;
        if (end == TLoggerQuery::OK) {
            CmdPending = false;
            ExecMD.SignalOK();
            // Done before OnQueryEnd, because a handler that calls QueueReadAfterQuery needs the
            // main files initialised to find where the last read ended.
            InitFilesAfterQuery();
        }
        if (OnQueryEnd)
            OnQueryEnd(end);
        // Inserted after the callback, so jobs the window queues there are inserted ahead of the
        // first poll.
        if (end == TLoggerQuery::OK)
            ExecMD.Insert(kJobValue);
    };
    QueryMD.OnActionError = QueryMD.OnActionCancel = [this](TKVAction *, int, int) {
        if (OnQueryEnd)
            OnQueryEnd(TLoggerQuery::NoAnswer);
    };
    // Value and status call each other up: a value inserts a status job, and the end of a status
    // inserts the next value job. That pair is the whole polling cycle.
    ValueMD.OnActionOK = [this](TKVAction *, int, int) {
        if (OnValueOK)
            OnValueOK();
        ExecMD.SignalOK();
        ExecMD.Insert(kJobStatus);
    };
    StatusMD.OnActionOK = [this](TKVAction *, int, int) {
        ExecMD.SignalOK();
        // The cycle never piles up jobs while no user command waits; and no
        // automatic read is prepared while one does.
        if (!CmdPending) {
            // With a command pending, neither the flush nor the automatic read takes place: a
            // flush would also hit the commands the user has queued.
            ExecMD.Flush();
            if (AutoRead && AutoRead())
                QueueNewRecords();
        }
        // Inserted after a possible read, so that polling continues once the read is done.
        ExecMD.Insert(kJobValue);
        if (OnStatusOK)
            OnStatusOK();
    };
    // Makes the handler for a failed poll. It keeps the pointer to the text, so only string
    // literals may be passed. The queue is neither signalled nor given a new job, which halts
    // polling until RetryPoll is called or the connection is closed.
    const auto failed = [this](const char *aWhat) {
        return [this, aWhat](TKVAction *, int, int) {
            Trace->TraceIt(1, svERROR, QString::fromLatin1(aWhat) + QStringLiteral(" action failed"));
            if (OnPollError)
                OnPollError(aWhat);
        };
    };
    ValueMD.OnActionError = ValueMD.OnActionCancel = failed("ValuePB");
    StatusMD.OnActionError = StatusMD.OnActionCancel = failed("StatusPB");
}

void TKVLoggerSession::RetryPoll() {
    // Takes up polling after a failed value or status. The signal comes first because the failed
    // action gave none and the queue would go on waiting for it.
    ExecMD.SignalOK();
    ExecMD.Insert(kJobDelay, 0, kRetryPauseMs);
    ExecMD.Insert(kJobValue);
}

void TKVLoggerSession::WireSocket() {
    ClientSocket.OnLookup = [this](TKVClientSocket *) {
        if (OnLinkNote)
            OnLinkNote(LangText("%1 wird gesucht ..", "Searching for %1 ..").arg(ClientSocket.Host));
    };
    ClientSocket.OnConnecting = [this](TKVClientSocket *) {
        if (OnLinkNote)
            OnLinkNote(LangText("Verbindung wird aufgebaut ..", "Establishing connection .."));
    };
    ClientSocket.OnConnect = [this](TKVClientSocket *) {
        if (OnLinkNote)
            OnLinkNote(LangText("Verbindung zu %1 [Port %2] hergestellt", "Connected to %1 [port %2]")
                           .arg(ClientSocket.Host)
                           .arg(ClientSocket.Port));
        if (OnConnected)
            OnConnected();
        // The queue runs only from here on; the query that Open inserted waits until the
        // connection stands.
        TimExec.start();
    };
    ClientSocket.OnDisconnect = [this](TKVClientSocket *) {
        if (OnLinkNote)
            OnLinkNote(LangText("Verbindung getrennt", "Connection closed"));
        // Close clears fOpen before it closes the socket, so an ending the program wanted is noted
        // but not reported as a lost link.
        if (fOpen && OnLinkLost)
            OnLinkLost(LangText("Die Verbindung zu %1 wurde von der Gegenstelle getrennt.",
                                "The connection to %1 was closed by the remote side.")
                           .arg(AddressText()));
    };
    ClientSocket.OnError = [this](TKVClientSocket *, int aCode) {
        if (!fOpen && !ClientSocket.Active() && !TimExec.isActive() && ExecMD.NumOfItem == 0)
            return; // nothing open: a late report of a connection already ended
        if (OnLinkNote)
            OnLinkNote(LangText("FEHLER [%1]", "ERROR [%1]").arg(aCode));
        if (OnLinkLost)
            OnLinkLost(
                LangText("Verbindung zu %1 [Port %2] fehlgeschlagen:\r\n%3", "Connection to %1 [port %2] failed:\r\n%3")
                    .arg(ClientSocket.Host)
                    .arg(ClientSocket.Port)
                    .arg(ClientSocket.ErrorText()));
    };
}

QString TKVLoggerSession::AddressText() const {
    // Gives, for host "logger", port 5000 and serial 17, "logger [5000] MDL #17". The number is
    // the one passed to Open, so it is 0 when any logger was asked for.
    return ClientSocket.Host + QStringLiteral(" [") + QString::number(ClientSocket.Port) + QStringLiteral("] MDL #") +
           QString::number(fSerial);
}

// CmdPending must be set for user sequences: it keeps the end of a status poll from flushing them
// or putting an automatic read among them. An empty list is allowed and raises the flag for jobs
// the caller inserts itself.
void TKVLoggerSession::QueueCommands(std::initializer_list<TLoggerJob> aJobs, bool aFlush) {
    if (aFlush)
        ExecMD.Flush();
    CmdPending = true;
    for (const TLoggerJob &j : aJobs)
        ExecMD.Insert(j.What, j.StartAt);
}

void TKVLoggerSession::TraceJob(const char *aName) {
    const QString name = QString::fromLatin1(aName);
    Trace->TraceIt(kTraceLevelJobs, svINFO, QLatin1Char('[') + name + QStringLiteral("]-----------------"));
    if (OnJob)
        OnJob(name);
}

uint16_t TKVLoggerSession::UserWord() const { return UserIDToWord(CurrentUser ? CurrentUser() : QString()); }

// Makes the chosen slot usable as an array index for the write jobs: -1 becomes 0, and a number
// past the end becomes the last slot.
int TKVLoggerSession::Slot() const { return std::clamp(PBIndex, 0, kMaxPB_MDL - 1); }

int TKVLoggerSession::Sensor() const { return std::clamp(SNIndex, 0, kMaxSenPerPB - 1); }

// Sends what already stands in the link's send packet, so the request must be built first. CmdMD
// is shared by the commands, and the reply time is set at each start because it would otherwise
// keep that of the command before.
void TKVLoggerSession::StartCmd(int aJob, int aReplyMs) {
    CmdJob = aJob;
    CmdMD.DelayTime = aReplyMs;
    CmdMD.Start();
}

void TKVLoggerSession::WireCommands() {
    // Each command job: the window's texts first, then the request built
    // from the session's fields and the image.
    const auto job = [this](int aJob, std::function<void(int32_t aStartAt)> aBuild, int aReplyMs = kLoggerCmdReplyMs) {
        // The handler holds copies of job, builder and time, since it outlives this function.
        // CmdJob is set before the window's callback, and the request is built after it, so values
        // the window fills in there are part of what is sent.
        return [this, aJob, aBuild, aReplyMs](TKVExecMDB *, int32_t aStartAt, int32_t) {
            CmdJob = aJob;
            const TCmdTrace *t = CmdTraceOf(aJob);
            if (t && t->start)
                Trace->TraceIt(kTraceLevelJobs, svINFO, QString::fromLatin1(t->start));
            if (t && t->bar && OnJob)
                OnJob(QString::fromLatin1(t->bar));
            if (OnCmdStart)
                OnCmdStart(aJob);
            aBuild(aStartAt);
            StartCmd(aJob, aReplyMs);
        };
    };
    ExecMD.OnControlClear = job(kJobControlClear, [this](int32_t) { MakeCmdMDL(Link.SPkt, MDLV2::kCmdCtrlClear); });
    ExecMD.OnUserText = job(kJobUserText, [this](int32_t) { MakeUserTextMDL(Link.SPkt, UserWord(), UserText); });
    ExecMD.OnRecErase = job(
        kJobRecErase, [this](int32_t) { MakeCmdMDL(Link.SPkt, MDLV2::kCmdRecErase); }, kLoggerEraseReplyMs);
    ExecMD.OnRecSuspend = job(kJobRecSuspend, [this](int32_t) { MakeRecSuspendMDL(Link.SPkt, UserWord()); });
    // Resume: request 104 with the start the job carries (0 = at once).
    ExecMD.OnRecStart =
        job(kJobRecStart, [this](int32_t aStartAt) { MakeRecStartMDL(Link.SPkt, UserWord(), uint32_t(aStartAt)); });
    // Names the same file that OnFileReadMdlLog fetches, with the flash and root parts in front;
    // on success CmdEnded removes the local copy.
    ExecMD.OnFileErase = job(kJobFileErase, [this](int32_t) {
        MakeFileEraseMDL(Link.SPkt, MDL.MAIN.sFLASH + MDL.MAIN.sROOT + MDL.MAIN.sLOG + QStringLiteral("system.log"),
                         MDL.MAIN.iMaxPCtoMDLPktSize);
    });
    // Asks for the sensor options of one slot. The reply is not handled here but in TakeCmdReply,
    // which checks PBIndex again before it writes to the image.
    ExecMD.OnSenOptionPBi8144Read = job(kJobSenOptionPBi8144Read, [this](int32_t) {
        MakeCmdByteMDL(Link.SPkt, MDLV2::kCmdSenOptRead, uint8_t(PBIndex));
    });
    ExecMD.OnPrbOptionReadPBI8144 = job(kJobPrbOptionReadPBI8144, [this](int32_t) {
        // V3xx: the settings block of that one slot (164); else command 64.
        if (MDL.MAIN.bV3xx)
            MakePrbOptionReadPBMDL(Link.SPkt, uint8_t(PBIndex));
        else
            MakeCmdByteMDL(Link.SPkt, MDLV2::kCmdPrbOptRead, uint8_t(PBIndex));
    });
    ExecMD.OnPrbOptionWritePBi8144 = job(kJobPrbOptionWritePBi8144, [this](int32_t) {
        // The values come from the WRITE part of the slot, which the caller fills before queueing.
        // The image gets the logger's own answer with the read job that WriteMeasuringPoint puts
        // behind this one.
        const int slot = Slot();
        const TPbMDLParam &w = MDL.PB[size_t(slot)].WRITE;
        // V3xx: the probe block of command 165; else command 65.
        if (MDL.MAIN.bV3xx)
            MakePrbOptionWritePBMDL(Link.SPkt, uint8_t(slot), kSenIdxProbeSettings, MDL,
                                    CurrentUser ? CurrentUser() : QString(), MDLV2::kPrbBlockProbe);
        else
            MakePBRecordMDL(Link.SPkt, uint8_t(slot), UserWord(), w.Name, w.MediaDensity, w.ROK, w.GOK,
                            uint8_t(w.ROKUnit), uint8_t(w.GOKUnit));
    });
    ExecMD.OnSenOptionParPBi8144Write = job(kJobSenOptionParPBi8144Write, [this](int32_t) {
        const int slot = Slot();
        // Without a level sensor LevelSensorOf gives -1, which becomes sensor 0. WriteDatum
        // refuses such a slot before it queues the job.
        const int sen = std::max(LevelSensorOf(MDL.PB[size_t(slot)]), 0);
        const TSenMDLParam &w = MDL.PB[size_t(slot)].SEN[size_t(sen)].WRITE;
        // Brings the value into the 32-bit range and rounds it, because the cast of a larger
        // double would be undefined: 12.6 becomes 13 and 3000000000 becomes 2147483647. A NaN is
        // not finite and is sent as 0.
        const double v = std::nearbyint(std::clamp(w.dParam1, -2147483648.0, 2147483647.0));
        MakeSenOptionWritePBMDL(Link.SPkt, uint8_t(slot), uint8_t(sen), 0, 0, 0, std::isfinite(v) ? int32_t(v) : 0,
                                uint8_t(w.iParamUnitID), MDLV2::kSenOptKindParam, UserWord());
    });
    ExecMD.OnSenOptionPBi8144Write = job(kJobSenOptionPBi8144Write, [this](int32_t) {
        const int slot = Slot(), sen = Sensor();
        // The two requests take the same three values in a different order: unit, precision,
        // length for V3xx, but precision, length, unit for the others.
        const TSenMDLParam &w = MDL.PB[size_t(slot)].SEN[size_t(sen)].WRITE;
        if (MDL.MAIN.bV3xx)
            MakePrbOptionSenWriteMDL(Link.SPkt, uint8_t(slot), uint8_t(sen), uint8_t(w.iUnitID), uint8_t(w.iPrec),
                                     uint8_t(w.iLen));
        else
            MakeSenOptionWritePBMDL(Link.SPkt, uint8_t(slot), uint8_t(sen), uint8_t(w.iPrec), uint8_t(w.iLen),
                                    uint8_t(w.iUnitID), 0, 0, MDLV2::kSenOptKindDisplay, UserWord());
    });
}

void TKVLoggerSession::WireFileReads() {
    // The window fills in source and destination of the generic read; the
    // logger's log and record list have their fixed names.
    ExecMD.OnFileRead = [this](TKVExecMDB *, int32_t, int32_t) {
        TraceJob("KVFileRead");
        // The destination is passed only to fill the parameter; StartFileRead leaves both paths of
        // FileReadMD alone.
        StartFileRead(FileReadMD, QString(), FileReadMD.DestPath);
    };
    ExecMD.OnFileReadMdlLog = [this](TKVExecMDB *, int32_t, int32_t) {
        if (OnJob)
            OnJob(QStringLiteral("KVFileReadMdlLog"));
        // Only the folder and the name are given; StartFileRead puts the flash and root parts in
        // front of them.
        StartFileRead(FileReadMdlLogMD, MDL.MAIN.sLOG + QStringLiteral("system.log"), MdlLogDest);
    };
    ExecMD.OnFileReadRecordXml = [this](TKVExecMDB *, int32_t, int32_t) {
        if (OnJob)
            OnJob(QStringLiteral("KVFileReadRecordXML"));
        StartFileRead(FileReadRecordXmlMD, MDL.MAIN.sREC + QStringLiteral("record.xml"), RecordXmlDest);
    };
    const struct {
        TKVFileReadMDB *action;
        TLoggerFile file;
    } reads[] = {{&FileReadMD, TLoggerFile::File},
                 {&FileReadMdlLogMD, TLoggerFile::MdlLog},
                 {&FileReadRecordXmlMD, TLoggerFile::RecordXml}};
    for (const auto &r : reads) {
        // Copied out of the table entry, because the handlers live on after the table is gone.
        const TLoggerFile file = r.file;
        const auto end = [this, file](TLoggerEnd aEnd) {
            return [this, file, aEnd](TKVAction *, int, int) {
                // The logger log's refresh is a user's sequence: it ends here.
                if (file == TLoggerFile::MdlLog)
                    CmdPending = false;
                // The queue is freed on success, error and cancel alike, and before the window is
                // told. No job is inserted here, so polling goes on from what was queued behind
                // the read.
                ExecMD.SignalOK();
                if (OnFileReadEnd)
                    OnFileReadEnd(file, aEnd);
            };
        };
        r.action->OnActionOK = end(TLoggerEnd::OK);
        r.action->OnActionError = end(TLoggerEnd::Error);
        r.action->OnActionCancel = end(TLoggerEnd::Cancel);
    }
}

void TKVLoggerSession::WireRead() {
    ExecMD.OnRead = [this](TKVExecMDB *, int32_t, int32_t) {
        TraceJob("KVRead");
        ReadMD.UseXL = UseXL;
        const uint16_t xl = PktSizeXL ? PktSizeXL() : 0;
        // An option other than 0 is used as it is. With 0 the logger's own limit counts, held to
        // at most 1024: 700 stays 700, 4096 becomes 1024. This replaces the value PrepareRead
        // stored.
        ReadMD.PktSizeXL = xl ? xl : uint16_t(std::clamp<int>(MDL.MAIN.iMaxMDLtoPCPktSize, 0, kDefaultXLPktSize));
        // Records a broken read left behind are merged first: a read appends
        // to the actual files in time order.
        if (QFileInfo::exists(Files.ActualDTA.Path()) || QFileInfo::exists(Files.ActualLOG.Path()))
            MergeRead();
        // Reset after the merge and before the callback, so the window starts its display from
        // zero.
        fReadRecords = fReadLogItems = 0;
        if (OnReadStart)
            OnReadStart();
        ReadMD.Start();
    };
    ReadMD.OnActionOK = [this](TKVAction *, int, int) { FinishRead(TLoggerEnd::OK); };
    ReadMD.OnActionError = [this](TKVAction *, int, int) { FinishRead(TLoggerEnd::Error); };
    // A cancel that the action reports counts as an error; TLoggerEnd::Cancel comes only from
    // CancelRead.
    ReadMD.OnActionCancel = ReadMD.OnActionError;
    const auto progress = [this](const char *aWhat) {
        return [this, aWhat](TKVAction *, int, int) {
            TraceRead(aWhat);
            // ReadMD.Count is used for both parts of a read, so the step decides where it goes: at
            // step 12 it is a number of records, from step 20 on one of log items. The other
            // counter keeps its last value.
            const bool log = ReadMD.Action >= kReadLogStep;
            (log ? fReadLogItems : fReadRecords) = ReadMD.Count;
            if (OnReadProgress)
                OnReadProgress(ReadMD.ActTime, fReadRecords, fReadLogItems, log);
        };
    };
    ReadMD.OnActionAgain = progress("AGAIN");
    ReadMD.OnPercent = progress("PERCENT");
    ReadMD.OnActionReset = [this](TKVAction *, int, int) { TraceRead("RESET"); };
    ReadMD.OnActionTimeout = [this](TKVAction *, int, int) { TraceRead("TMO"); };
}

void TKVLoggerSession::TraceRead(const char *aWhat) {
    Trace->TraceIt(kTraceLevelJobs, svINFO,
                   QStringLiteral("[KVRead] %1 fActTime = %2, %3")
                       .arg(QString::fromLatin1(aWhat))
                       .arg(ReadMD.ActTime)
                       .arg(DevTimeText(ReadMD.ActTime, MDL.IsUTC())));
}

void TKVLoggerSession::PrepareRead(uint32_t aFrom, uint32_t aTo) {
    // Sets the range for the next read job. It must be called before the job runs, since the job
    // carries no times and ReadMD.Start works with what is stored here. A packet size of 0 is
    // resolved when the job starts.
    ReadMD.StartTime = ReadMD.fFrom = aFrom;
    ReadMD.StopTime = ReadMD.fTo = aTo;
    ReadMD.RegisterAccess = false;
    ReadMD.User = UserWord();
    ReadMD.UseXL = UseXL;
    ReadMD.PktSizeXL = PktSizeXL ? PktSizeXL() : 0;
}

void TKVLoggerSession::InitFilesAfterQuery() {
    // The low 12 bits of the serial number as three upper-case hex digits: 4660 is 0x1234 and
    // gives 234, so the log goes to MDL234.LOG; serial 10 gives 00A.
    const QString digits = QStringLiteral("%1").arg(MDL.MAIN.iSerialID & 0xFFF, 3, 16, QLatin1Char('0')).toUpper();
    MdlLogDest = ProjectPath + QStringLiteral("MDL") + digits + QStringLiteral(".LOG");
    RecordXmlDest = ProjectPath + QStringLiteral("REC") + digits + QStringLiteral(".XML");
    Files.InitMainFiles(MDL, ProjectPath, Trace);
    // The image is saved only from record status 2 on, the same limit below which
    // QueueReadAfterQuery refuses to read.
    if (MDL.STATUS.iRecStatus >= 2)
        MDL.SaveToFile(Files.sPathDEV);
}

bool TKVLoggerSession::QueueReadAfterQuery() {
    // Nothing is queued without a recording, without records or without a first time; false tells
    // the caller that no read will follow.
    if (MDL.STATUS.iRecStatus < 2 || MDL.READ.iNumOfRec <= 0 || MDL.TIME.First == 0)
        return false;
    // The main file sets the start only if it is initialised, exists and holds a record. If its
    // last time is 1000, the read begins at 1001, so records already held are not fetched twice;
    // otherwise it begins with the logger's first record.
    const bool main = Files.MainDTA.IsInitDone() && Files.MainDataExists() && Files.MainDTA.NumOfRec() > 0;
    PrepareRead(main ? Files.MainDTA.Last() + 1 : MDL.TIME.First, MDL.TIME.Last);
    ExecMD.Insert(kJobValue);
    ExecMD.Insert(kJobRead);
    return true;
}

void TKVLoggerSession::QueueNewRecords() {
    // The automatic counterpart of QueueReadAfterQuery, called at the end of a status poll. It
    // inserts a read only when the logger is ahead of the main file, so most cycles may pass
    // without one.
    if (MDL.STATUS.iRecStatus <= 1 || MDL.READ.iNumOfRec <= 0 || Files.MainDTA.Path().isEmpty())
        return;
    if (!Files.MainDataExists()) {
        // Without a main file the whole recording is asked for, from 0 to the largest time.
        PrepareRead(0, kReadToEnd);
        ExecMD.Insert(kJobRead);
    } else if (Files.MainDTA.IsInitDone() && Files.MainDTA.Last() < (MDL.TIME.Last & 0x7FFFFFFFu)) {
        // The top bit of the logger's last time is masked out before the comparison: 0x80000064
        // counts as 100, so a main file ending at 100 causes no read. The open end lets the read
        // take records made since the status was polled.
        PrepareRead(Files.MainDTA.Last() + 1, kReadToEnd);
        ExecMD.Insert(kJobRead);
    }
}

TKVMergeResult TKVLoggerSession::MergeRead() {
    // Reports every merge to the window, also one that found no files; the result tells the two
    // apart through HadData.
    const TKVMergeResult r = Files.InsertFilesAfterRead(Trace);
    if (OnMerged)
        OnMerged(r);
    return r;
}

void TKVLoggerSession::CancelRead() {
    // Without a running read nothing happens, so a second call cannot finish the same read twice.
    // The action is stopped before FinishRead, because the merge there works on the files it
    // writes to.
    if (!ReadMD.Enabled)
        return;
    ReadMD.Stop();
    FinishRead(TLoggerEnd::Cancel);
}

void TKVLoggerSession::FinishRead(TLoggerEnd aEnd) {
    // Common end of a read, whatever its outcome: the queue is freed, the files are set up and
    // merged, and the window is told last, when the main files already hold the new records.
    TraceRead(aEnd == TLoggerEnd::OK ? "OK" : aEnd == TLoggerEnd::Error ? "ERROR" : "CANCEL");
    CmdPending = false;
    ExecMD.SignalOK();
    // Also after a failure: what arrived before it is kept.
    Files.InitMainFiles(MDL, ProjectPath, Trace);
    const TKVMergeResult r = MergeRead();
    // Not read again at once after a failure: only the values go on.
    if (aEnd != TLoggerEnd::OK) {
        // Also drops a further read that may be waiting, which would otherwise start right after
        // the failed one.
        ExecMD.Flush();
        ExecMD.Insert(kJobValue);
    }
    if (OnReadEnd)
        OnReadEnd(aEnd, r);
}

void TKVLoggerSession::WireRecording() {
    ExecMD.OnRecord = [this](TKVExecMDB *, int32_t, int32_t) {
        TraceJob("KVRecord");
        RecordMD.Start();
    };
    ExecMD.OnControl = [this](TKVExecMDB *, int32_t, int32_t) {
        TraceJob("KVControl");
        ControlMD.User = CurrentUser ? CurrentUser() : QString();
        ControlMD.Start();
    };
    // The query queued after the programming follows; a refused one ends
    // the connection (the window's answer to the event).
    RecordMD.OnActionOK = [this](TKVAction *, int, int) {
        CmdPending = false;
        if (OnRecordEnd)
            OnRecordEnd(true);
        ExecMD.SignalOK();
    };
    RecordMD.OnActionError = [this](TKVAction *, int, int) {
        if (OnRecordEnd)
            OnRecordEnd(false);
        ExecMD.SignalOK();
    };
    RecordMD.OnActionCancel = RecordMD.OnActionError;
    // All three outcomes end the user's sequence in the same way; only the value passed to the
    // window differs.
    const auto control = [this](TLoggerEnd aEnd) {
        return [this, aEnd](TKVAction *, int, int) {
            CmdPending = false;
            if (OnControlEnd)
                OnControlEnd(aEnd);
            ExecMD.SignalOK();
        };
    };
    ControlMD.OnActionOK = control(TLoggerEnd::OK);
    ControlMD.OnActionError = control(TLoggerEnd::Error);
    ControlMD.OnActionCancel = control(TLoggerEnd::Cancel);
}

void TKVLoggerSession::StartRecording(bool aClearTOCx, bool aClearPBx, uint32_t aSysTime) {
    // The options are stored in the action before its job is queued, since the job itself carries
    // none. A query follows instead of a value poll, because programming changes what the image
    // and the file names are based on; its good end also restarts polling.
    RecordMD.ClearTOCx = aClearTOCx;
    RecordMD.ClearPBx = aClearPBx;
    RecordMD.User = CurrentUser ? CurrentUser() : QString();
    RecordMD.SysTime = aSysTime;
    QueueCommands({{kJobRecord}, {kJobQuery}});
}

void TKVLoggerSession::WireOptions() {
    const struct {
        TKVExecMDB::TOnExecute *job;
        TKVSenOptionMDB *action;
        const char *name;
    } jobs[] = {{&ExecMD.OnSenOptionAIRead, &SenOptionAIReadMD, "KVSenOptionsAIRead"},
                {&ExecMD.OnSenOptionAIWrite, &SenOptionAIWriteMD, "KVSenOptionsAIWrite"},
                {&ExecMD.OnSenOptionDIRead, &SenOptionDIReadMD, "KVSenOptionsDIRead"},
                {&ExecMD.OnSenOptionDIWrite, &SenOptionDIWriteMD, "KVSenOptionsDIWrite"}};
    for (const auto &j : jobs) {
        // Action and name are copied out of the table, which is gone by the time a job runs; the
        // job pointer is needed only for the assignment.
        TKVSenOptionMDB *action = j.action;
        const char *name = j.name;
        *j.job = [this, name, action](TKVExecMDB *, int32_t, int32_t) {
            TraceJob(name);
            action->Start();
        };
    }
    // Writes: OK lets the read queued after them follow; the read after a
    // refused write runs as well, and ends the sequence.
    const auto write = [this](TKVAction &aAction, TLoggerInput aInput) {
        // CmdPending stays set after a write, since the read queued behind it still belongs to the
        // sequence.
        aAction.OnActionOK = [this](TKVAction *, int, int) { ExecMD.SignalOK(); };
        aAction.OnActionError = aAction.OnActionCancel = [this, aInput](TKVAction *, int, int) {
            if (OnOptionWriteFailed)
                OnOptionWriteFailed(aInput);
            ExecMD.SignalOK();
        };
    };
    write(SenOptionAIWriteMD, TLoggerInput::AI);
    write(SenOptionDIWriteMD, TLoggerInput::DI);
    const auto read = [this](TKVAction &aAction, TLoggerInput aInput) {
        const auto end = [this, aInput](bool aOK) {
            return [this, aInput, aOK](TKVAction *, int, int) {
                // The read is the last command of the sequence, so the flag falls here whether it
                // succeeded or not; otherwise automatic reads would stay blocked.
                CmdPending = false;
                if (OnOptionRead)
                    OnOptionRead(aInput, aOK);
                ExecMD.SignalOK();
            };
        };
        aAction.OnActionOK = end(true);
        aAction.OnActionError = aAction.OnActionCancel = end(false);
    };
    read(SenOptionAIReadMD, TLoggerInput::AI);
    read(SenOptionDIReadMD, TLoggerInput::DI);
}

void TKVLoggerSession::WriteInputOptions(TLoggerInput aInput, int aChannel) {
    // Write and read get the same channel, so the read shows what the logger made of the write.
    // The channel is kept in the actions, not in the jobs, and is taken from there when they run.
    if (aInput == TLoggerInput::AI) {
        SenOptionAIWriteMD.IndexAI = SenOptionAIReadMD.IndexAI = aChannel;
        QueueCommands({{kJobSenOptionAIWrite}, {kJobSenOptionAIRead}, {kJobValue}});
    } else {
        SenOptionDIWriteMD.IndexDI = SenOptionDIReadMD.IndexDI = aChannel;
        QueueCommands({{kJobSenOptionDIWrite}, {kJobSenOptionDIRead}, {kJobValue}});
    }
}

void TKVLoggerSession::WriteMeasuringPoint(int aSlot) {
    // The three commands find their slot through PBIndex at the time they run, so it has to stay
    // unchanged until the last of them is done. Reading back after the write brings the logger's
    // values into the image.
    PBIndex = aSlot;
    QueueCommands({{kJobPrbOptionWritePBi8144}, {kJobPrbOptionReadPBI8144}, {kJobSenOptionPBi8144Read}, {kJobValue}});
}

bool TKVLoggerSession::WriteDatum(int aSlot, bool aErase, double aMetres) {
    constexpr int32_t kUnitTenthMM = 32, kUnitMetre = 36;
    // An unknown slot or one without a level sensor gives false before the image is touched or a
    // job queued.
    if (aSlot < 0 || aSlot >= MDL.NumPB())
        return false;
    const int sen = LevelSensorOf(MDL.PB[size_t(aSlot)]);
    if (sen < 0)
        return false;
    TSenMDLParam &w = MDL.PB[size_t(aSlot)].SEN[size_t(sen)].WRITE;
    // The datum is sent in tenths of a millimetre, so 1.5 metres become 15000; the rounding to a
    // whole number follows in the write job. Erasing sends 0 with unit 0.
    w.dParam1 = aErase ? 0.0 : ConvertUnit(kUnitMetre, kUnitTenthMM, aMetres);
    w.iParamUnitID = aErase ? 0 : kUnitTenthMM;
    PBIndex = aSlot;
    SNIndex = sen;
    QueueCommands({{kJobSenOptionParPBi8144Write}, {kJobSenOptionPBi8144Read}, {kJobValue}});
    return true;
}

void TKVLoggerSession::WriteSensorDisplay(int aSlot, int aSensor) {
    PBIndex = aSlot;
    SNIndex = aSensor;
    QueueCommands({{kJobSenOptionPBi8144Write}, {kJobSenOptionPBi8144Read}, {kJobValue}});
}

bool TKVLoggerSession::QueueDesktopWrite() {
    // Without a changed page only the value poll is inserted, so polling goes on, and false tells
    // the caller that nothing will be written.
    if (!MDL.DESK.IsDesktopChanged()) {
        ExecMD.Insert(kJobValue);
        return false;
    }
    // Called without jobs to raise CmdPending before the pages are inserted one by one.
    QueueCommands({});
    for (int p = 0; p < kDesktopTabs; ++p)
        if (MDL.DESK.Tabs[size_t(p)].IsChanged) {
            // The page number travels in the start field of the job: for page 3 both jobs are
            // inserted with 3. The elements go first, because the end of the colour job marks the
            // page as saved only if they were accepted.
            ExecMD.Insert(kJobDesktopWrite, p);
            ExecMD.Insert(kJobDesktopColorWrite, p);
        }
    ExecMD.Insert(kJobValue);
    return true;
}

void TKVLoggerSession::WireDesktop() {
    ExecMD.OnGraphicWrite = [this](TKVExecMDB *, int32_t, int32_t) {
        Trace->TraceIt(kTraceLevelJobs, svINFO, QStringLiteral("[KVCmd GraphicWrite]-----------------"));
        CmdJob = kJobGraphicWrite;
        // Called before the list is turned into the packet, so the window can still bring the main
        // list up to date.
        if (OnGraphicWriteStart)
            OnGraphicWriteStart();
        MDL.GRAPHIC.ListToPkt(Link.SPkt);
        StartCmd(kJobGraphicWrite, kGraphWriteReplyMs);
    };
    const auto desktop = [this](int aJob, const char *aTrace, int aReplyMs) {
        // The second parameter, a start time for other jobs, is the page number here.
        return [this, aJob, aTrace, aReplyMs](TKVExecMDB *, int32_t aPage, int32_t) {
            Trace->TraceIt(kTraceLevelJobs, svINFO, QString::fromLatin1(aTrace));
            CmdJob = aJob;
            // Carries the page to CmdEnded, which otherwise knows only the kind of job.
            CmdMD.InfoTag = aPage;
            // The colours follow the page's elements in the same sequence.
            if (aJob != kJobDesktopColorWrite)
                CmdPending = true;
            if (OnCmdStart)
                OnCmdStart(aJob);
            // The page comes with the job: only 0..7 names a page.
            bool valid = true;
            if (aJob == kJobDesktopMainWrite)
                MakeDesktopMainRequest(Link.SPkt, MDL.DESK);
            else
                valid = aJob == kJobDesktopWrite ? MakeDesktopPageRequest(Link.SPkt, MDL.DESK, aPage)
                                                 : MakeDesktopColorRequest(Link.SPkt, MDL.DESK, aPage);
            if (!valid) {
                // Nothing is sent for such a page; the job ends like a refused command, so the
                // queue does not wait for a reply that cannot come.
                Trace->TraceIt(1, svERROR, QStringLiteral("Desktop page %1 out of range").arg(aPage));
                return CmdEnded(false);
            }
            // Cleared until the logger accepts the elements. If it refuses them, the colour job
            // queued behind still runs, but its success then leaves IsChanged set and the page is
            // written again next time.
            if (aJob == kJobDesktopWrite)
                fDesktopPageWritten[size_t(aPage)] = false;
            if (OnJob)
                OnJob(QStringLiteral("KVCmd"));
            StartCmd(aJob, aReplyMs);
        };
    };
    ExecMD.OnDesktopWrite = desktop(kJobDesktopWrite, "[KVCmd DesktopWrite]-----------------", kDesktopPageReplyMs);
    ExecMD.OnDesktopColorWrite =
        desktop(kJobDesktopColorWrite, "[KVCmd DesktopColorWrite]-----------------", kDesktopPageReplyMs);
    ExecMD.OnDesktopMainWrite =
        desktop(kJobDesktopMainWrite, "[KVCmd DesktopMainWrite]-----------------", kDesktopMainReplyMs);
}

void TKVLoggerSession::StartFileRead(TKVFileReadMDB &aAction, const QString &aFile, const QString &aDest) {
    // Comes first because the window enters the paths of the generic read here. For the two fixed
    // reads the paths are set afterwards and replace whatever stood there.
    if (OnFileReadStart)
        OnFileReadStart(aAction);
    if (&aAction != &FileReadMD) {
        aAction.SourcePath = MDL.MAIN.sFLASH + MDL.MAIN.sROOT + aFile;
        aAction.DestPath = aDest;
        aAction.PktSize = kFilePktSize;
    }
    aAction.UseXL = UseXL;
    aAction.PktSizeXL = PktSizeXL ? PktSizeXL() : 0;
    aAction.Start();
}

bool TKVLoggerSession::TakeCmdReply() {
    // A read command whose reply does not fit the image ends like a
    // refused command.
    const bool slot = PBIndex >= 0 && PBIndex < MDL.NumPB();
    // The slot is checked before the reply is decoded, since it selects the part of the image that
    // is written. The same applies to the probe options below.
    if (CmdJob == kJobSenOptionPBi8144Read)
        return CmdMD.HasReply && slot && GetSenOptsMDL(Link.RPkt, MDL, PBIndex, false);
    // The decoder has to match the request, which is chosen by the same bV3xx test when the
    // command is built.
    if (CmdJob == kJobPrbOptionReadPBI8144)
        return CmdMD.HasReply && slot &&
               (MDL.MAIN.bV3xx ? GetPrbParamV3MDL(Link.RPkt, MDL, PBIndex) : GetPrbParamMDL(Link.RPkt, MDL, PBIndex));
    // Other commands bring nothing for the image, so their acknowledgement is enough.
    return true;
}

void TKVLoggerSession::Open(const QString &aHost, uint16_t aPort, uint16_t aSerial, uint8_t aType) {
    // Resets what an earlier connection left, sets the address and identity, and queues the query
    // before the socket opens. Serial and type are checked as soon as one of them is given: serial
    // 12 with type 0 turns the check on for both packets.
    fOpen = true;
    fSerial = aSerial;
    CmdPending = false;
    Link.Reset();
    ClientSocket.Host = aHost;
    ClientSocket.Port = aPort;
    // Serial and type 0: any logger answers.
    Link.SPkt.CheckID = Link.RPkt.CheckID = aSerial != 0 || aType != 0;
    Link.SPkt.SerialID = Link.RPkt.SerialID = aSerial;
    Link.SPkt.TypeID = Link.RPkt.TypeID = aType;
    ExecMD.Clear();
    // Frees a queue that was still waiting for an action of the connection before; otherwise the
    // query would not start.
    ExecMD.SignalOK();
    ExecMD.Insert(kJobQuery);
    ClientSocket.Open();
}

bool TKVLoggerSession::StopActions() {
    // Noted before the loop, because afterwards the read is stopped like the rest.
    const bool reading = ReadMD.Enabled;
    for (TKVAction *a : AllActions())
        a->Stop();
    TimAction.stop();
    // Keeps the records that had arrived. Unlike CancelRead this queues no further poll and does
    // not call OnReadEnd, so the caller learns of the broken read from the return value.
    if (reading)
        MergeRead();
    return reading;
}

void TKVLoggerSession::Close() {
    // Cleared first, so that the disconnect caused below is not reported as a lost link. Running
    // actions are not stopped here; that is the task of StopActions, which also merges an
    // unfinished read.
    fOpen = false;
    ExecMD.Clear();
    ExecMD.SignalOK();
    TimExec.stop();
    ClientSocket.Close();
    Files.MarkNotInitialised();
    // Empties the image last, so nothing of this logger remains for the next connection.
    MDL.InitMDL();
}
