#include "mdl/KVLoggerSession.h"

#include "base/KVDecl.h"
#include "mdl/KVGet_MDLV2.h"
#include "mdl/KVMake_MDLV2.h"

#include <algorithm>
#include <cmath>

using namespace LoggerJobs;

namespace {
constexpr int kTraceLevelJobs = 6;
constexpr int kFilePktSize = 512;
constexpr int kReadPktSize = 1000;
} // namespace

int LevelSensorOf(const TPbMDL &aProbe) {
    for (int j = 0; j < std::clamp(aProbe.NumOfSen, 0, kMaxSenPerPB); ++j)
        if (aProbe.SEN[size_t(j)].IsLevelSensor())
            return j;
    return -1;
}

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
    WireLink();
    WireCommands();
    WireFileReads();
}

TKVLoggerSession::~TKVLoggerSession() {
    ClientSocket.OnDisconnect = nullptr;
    ClientSocket.OnError = nullptr;
    TimExec.stop();
    TimAction.stop();
    ClientSocket.Close();
}

std::vector<TKVAction *> TKVLoggerSession::AllActions() {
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
    Link.Trace = Trace;
    Link.SetSocket(ClientSocket.Socket());
    TimAction.setSingleShot(true);
    TimExec.setInterval(kLoggerQueueTickMs);
    // Every action takes the receiver's events but the pause, which waits
    // for its timer only.
    for (TKVAction *a : AllActions())
        Link.Attach(*a, TimAction, a != &DelayMD);
    ClientSocket.OnRead = [this](TKVClientSocket *s) { Link.Received(s->ReceiveBuf()); };
    QObject::connect(&TimAction, &QTimer::timeout, [this] { Link.Timeout(); });
    QObject::connect(&TimExec, &QTimer::timeout, [this] { ExecMD.Execute(); });

    ExecMD.OnQuery = [this](TKVExecMDB *, int32_t, int32_t) {
        TraceJob("KVQuery");
        if (OnQueryStart)
            OnQueryStart();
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
    ExecMD.OnDelay = [this](TKVExecMDB *, int32_t aStartAt, int32_t aDelay) {
        Trace->TraceIt(kTraceLevelJobs, svINFO, QStringLiteral("[KVDelay]-----------------"));
        DelayMD.DelayTime = aDelay;
        DelayMD.StartTo(aStartAt);
    };
    DelayMD.OnActionOK = [this](TKVAction *, int, int) { ExecMD.SignalOK(); };
    CmdMD.OnActionOK = [this](TKVAction *, int, int) {
        if (OnCmdOK)
            OnCmdOK();
    };
    CmdMD.OnActionError = [this](TKVAction *, int, int) {
        if (OnCmdError)
            OnCmdError();
    };
    CmdMD.OnActionCancel = CmdMD.OnActionError;
}

void TKVLoggerSession::TraceJob(const char *aName) {
    const QString name = QString::fromLatin1(aName);
    Trace->TraceIt(kTraceLevelJobs, svINFO, QLatin1Char('[') + name + QStringLiteral("]-----------------"));
    if (OnJob)
        OnJob(name);
}

uint16_t TKVLoggerSession::UserWord() const { return UserIDToWord(CurrentUser ? CurrentUser() : QString()); }

int TKVLoggerSession::Slot() const { return std::clamp(PBIndex, 0, kMaxPB_MDL - 1); }

int TKVLoggerSession::Sensor() const { return std::clamp(SNIndex, 0, kMaxSenPerPB - 1); }

void TKVLoggerSession::StartCmd(int aJob, int aReplyMs) {
    CmdJob = aJob;
    CmdMD.DelayTime = aReplyMs;
    CmdMD.Start();
}

void TKVLoggerSession::WireCommands() {
    // Each command job: the window's texts first, then the request built
    // from the session's fields and the image.
    const auto job = [this](int aJob, std::function<void(int32_t aStartAt)> aBuild, int aReplyMs = kLoggerCmdReplyMs) {
        return [this, aJob, aBuild, aReplyMs](TKVExecMDB *, int32_t aStartAt, int32_t) {
            CmdJob = aJob;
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
    ExecMD.OnFileErase = job(kJobFileErase, [this](int32_t) {
        MakeFileEraseMDL(Link.SPkt, MDL.MAIN.sFLASH + MDL.MAIN.sROOT + MDL.MAIN.sLOG + QStringLiteral("system.log"),
                         MDL.MAIN.iMaxPCtoMDLPktSize);
    });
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
        const int sen = std::max(LevelSensorOf(MDL.PB[size_t(slot)]), 0);
        const TSenMDLParam &w = MDL.PB[size_t(slot)].SEN[size_t(sen)].WRITE;
        const double v = std::nearbyint(std::clamp(w.dParam1, -2147483648.0, 2147483647.0));
        MakeSenOptionWritePBMDL(Link.SPkt, uint8_t(slot), uint8_t(sen), 0, 0, 0, std::isfinite(v) ? int32_t(v) : 0,
                                uint8_t(w.iParamUnitID), MDLV2::kSenOptKindParam, UserWord());
    });
    ExecMD.OnSenOptionPBi8144Write = job(kJobSenOptionPBi8144Write, [this](int32_t) {
        const int slot = Slot(), sen = Sensor();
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
        StartFileRead(FileReadMD, QString(), FileReadMD.DestPath);
    };
    ExecMD.OnFileReadMdlLog = [this](TKVExecMDB *, int32_t, int32_t) {
        if (OnJob)
            OnJob(QStringLiteral("KVFileReadMdlLog"));
        StartFileRead(FileReadMdlLogMD, MDL.MAIN.sLOG + QStringLiteral("system.log"), MdlLogDest);
    };
    ExecMD.OnFileReadRecordXml = [this](TKVExecMDB *, int32_t, int32_t) {
        if (OnJob)
            OnJob(QStringLiteral("KVFileReadRecordXML"));
        StartFileRead(FileReadRecordXmlMD, MDL.MAIN.sREC + QStringLiteral("record.xml"), RecordXmlDest);
    };
}

void TKVLoggerSession::StartFileRead(TKVFileReadMDB &aAction, const QString &aFile, const QString &aDest) {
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
    if (CmdJob == kJobSenOptionPBi8144Read)
        return CmdMD.HasReply && slot && GetSenOptsMDL(Link.RPkt, MDL, PBIndex, false);
    if (CmdJob == kJobPrbOptionReadPBI8144)
        return CmdMD.HasReply && slot &&
               (MDL.MAIN.bV3xx ? GetPrbParamV3MDL(Link.RPkt, MDL, PBIndex) : GetPrbParamMDL(Link.RPkt, MDL, PBIndex));
    return true;
}

void TKVLoggerSession::Open(const QString &aHost, uint16_t aPort, uint16_t aSerial, uint8_t aType) {
    Link.Reset();
    ClientSocket.Host = aHost;
    ClientSocket.Port = aPort;
    Link.SPkt.SerialID = Link.RPkt.SerialID = aSerial;
    Link.SPkt.TypeID = Link.RPkt.TypeID = aType;
    ExecMD.Clear();
    ExecMD.SignalOK();
    ExecMD.Insert(kJobQuery);
    ClientSocket.Open();
}

void TKVLoggerSession::StopActions() {
    for (TKVAction *a : AllActions())
        a->Stop();
    TimAction.stop();
}

void TKVLoggerSession::Close() {
    ExecMD.Clear();
    ExecMD.SignalOK();
    TimExec.stop();
    ClientSocket.Close();
}
