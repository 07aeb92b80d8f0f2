#pragma once
// Step machines of the logger protocol. Each action only sequences
// requests: the requests come from KVMake_MDLV2, the replies are read by
// KVGet_MDLV2. All of them talk through the TCP/IP link, without wake-up.

#include "device/KVAction.h"

#include <QString>

#include <cstdint>
#include <functional>
#include <memory>

class TKVTarget_MDLV2;
class TKVFileDTA;
class TKVFileLOG;

using TOnActionDo = std::function<void(TKVAction *Sender, int AAction, int AInfo)>;

// Full query of a logger into its image (job 1).
class TKVQueryMDB : public TKVAction {
public:
    // Steps of the query: the common start, then the classic, XL or V3 path,
    // each ending with the desktop steps.
    enum Step : int {
        stStart = 0,
        stIdentReply = 1,
        stVersionReply = 2,
        stOSVersionReply = 3,
        stStatus = 4,
        stStatusReply = 5,
        stModem = 8,
        stModemReply = 9,
        stAIFirst = 10,
        stAIDef = 11,
        stAIDefReply = 12,
        stAIOpt = 13,
        stAIOptReply = 14,
        stAIValues = 15,
        stAIValuesReply = 16,
        stDIFirst = 20,
        stDIDef = 21,
        stDIDefReply = 22,
        stDIText = 23,
        stDITextReply = 24,
        stDIValues = 25,
        stDIValuesReply = 26,
        stProbesFirst = 30,
        stProbeParam = 31,
        stProbeParamReply = 32,
        stProbeIdent = 33,
        stProbeIdentReply = 34,
        stSenDefs = 35,
        stSenDefsReply = 36,
        stSenOpts = 37,
        stSenOptsReply = 38,
        stSlotValues = 39,
        stSlotValuesReply = 40,
        stCounters = 70,
        stCountersReply = 71,
        stOverview = 72,
        stOverviewReply = 73,
        stCtrl = 74,
        stCtrlReply = 75,
        stLocation = 76,
        stLocationReply = 77,
        stDesktop = 80,
        stDesktopMain = 100,
        stDesktopEnd = 110,
        stXLAI = 200,
        stXLAIReply = 201,
        stXLDI = 210,
        stXLDIReply = 211,
        stXLPB = 220,
        stXLPBReply = 221,
        stXLOverview = 230,
        stXLOverviewReply = 231,
        stXLDesktop = 240,
        stXLDesktopMain = 242,
        stXLDesktopEnd = 250,
        stV3AI = 300,
        stV3AIReply = 301,
        stV3DI = 310,
        stV3DIReply = 311,
        stV3PB = 320,
        stV3PBReply = 321,
        stV3Overview = 330,
        stV3OverviewReply = 331,
        stV3Desktop = 340,
        stV3DesktopMain = 342,
        stV3DesktopEnd = 350,
    };
    TKVTarget_MDLV2 *Target = nullptr; // not owned
    bool UseXL = false;
    int Count = 0;
    // False when the logger refused the status request (service mode).
    bool bMDLogActive = false;

    int ExeHandler(uint8_t AWhat) override;

private:
    void Run(uint8_t AWhat);
    void Pause(int ANext);
    void Fail();
    // The desktop steps: the graph request from the path's desktop step on,
    // the main page and the eight pages from its main step on.
    enum DesktopStep : int {
        dsGraph = 0,
        dsGraphReply = 1,
        dsMain = 0,
        dsMainReply = 1,
        dsPage = 2,
        dsPageReply = 3,
        dsColors = 4,
        dsColorsReply = 5,
    };
    void DesktopSteps(int ABase, int AMain, int AEnd, uint8_t AWhat);
};

// Live values (job 2).
class TKVValueMDB : public TKVAction {
public:
    // Steps of the value poll.
    enum Step : int {
        stStart = 0,
        stAI = 10,
        stAIReply = 11,
        stDI = 20,
        stDIReply = 21,
        stSlotsFirst = 30,
        stSlot = 31,
        stSlotReply = 32,
        stDone = 40,
        stXLReply = 50,
        stV3Reply = 60,
    };
    TKVTarget_MDLV2 *Target = nullptr;
    bool UseXL = false;
    int iCount = 0;

    int ExeHandler(uint8_t AWhat) override;

private:
    void Run(uint8_t AWhat);
    void NextSlot();
};

// Status poll (job 58): status and counters, exchanged probes, control jobs.
class TKVStatusMDB : public TKVAction {
public:
    // Steps of the status poll.
    enum Step : int {
        stStart = 0,
        stStatusReply = 1,
        stSlotList = 10,
        stSlotListReply = 11,
        stExchangedSlot = 12,
        stProbeParamReply = 13,
        stProbeIdent = 14,
        stProbeIdentReply = 15,
        stSenDefs = 16,
        stSenDefsReply = 17,
        stSenOpts = 18,
        stSenOptsReply = 19,
        stSlotKept = 20,
        stCounters = 50,
        stCountersReply = 51,
        stCtrlDecide = 52,
        stCtrlOverview = 60,
        stCtrlOverviewReply = 61,
        stCtrlEntry = 62,
        stCtrlEntryReply = 63,
        stDone = 100,
        stV3Status = 300,
        stV3StatusReply = 301,
        stV3CtrlDecide = 310,
        stV3CtrlOverview = 311,
        stV3CtrlOverviewReply = 312,
        stV3CtrlEntry = 313,
        stV3CtrlEntryReply = 314,
        stV3Done = 320,
    };
    TKVTarget_MDLV2 *Target = nullptr;
    TOnActionDo OnPBi8144Changed;
    TOnActionDo OnPBSerChanged;
    TOnActionDo OnCtrlChanged;
    bool DoCtrlUpdate = false;
    int Count = 0;
    int OldRecStatus = 0;

    int ExeHandler(uint8_t AWhat) override;

protected:
    virtual void DoPBi8144Changed(int AAction, int AInfo);
    virtual void DoPBSerChanged(int AAction, int AInfo);
    virtual void DoCtrlChanged(int AAction, int AInfo);

private:
    void Run(uint8_t AWhat);
    void NextExchanged();
    // The control-job steps from the path's first one on.
    enum CtrlStep : int { csOverview = 0, csOverviewReply = 1, csEntry = 2, csEntryReply = 3 };
    int CtrlSteps(int ADecide, int AFirst, int AEnd, uint8_t AWhat);
};

// A wait (job 6).
class TKVDelayMDB : public TKVAction {
public:
    // Any start step waits; the wait ends the action.
    enum Step : int {
        stStart = 0,
        stWaited = 1,
    };
    int DelayTime = 0; // ms
    int ExeHandler(uint8_t AWhat) override;
};

// One request the caller built into the send packet.
class TKVCmdMDB : public TKVAction {
public:
    // Steps of the prepared request.
    enum Step : int {
        stStart = 0,
        stAnswer = 1,
    };
    int DelayTime = 0; // ms, the time-out of the request
    int InfoTag = 0;   // free for the caller
    // The reply packet when one arrived (false after an ACK or NAK).
    bool HasReply = false;
    int ExeHandler(uint8_t AWhat) override;
};

// Options of one analog or digital input (jobs 20 to 23).
class TKVSenOptionMDB : public TKVAction {
public:
    // Steps of the option request.
    enum Step : int {
        stStart = 0,
        stAnswer = 1,
    };
    TKVTarget_MDLV2 *Target = nullptr;
    int ExeHandler(uint8_t AWhat) override;

protected:
    // The request of stStart into SPkt; its time-out.
    virtual int Request() = 0;
    // A write waits for the ACK; a read decodes the reply.
    virtual bool IsWrite() const = 0;
    virtual bool Decode() { return false; }
};

class TKVSenOptionReadAIMDB : public TKVSenOptionMDB {
public:
    int IndexAI = 0;

protected:
    int Request() override;
    bool IsWrite() const override { return false; }
    bool Decode() override;
};

class TKVSenOptionWriteAIMDB : public TKVSenOptionMDB {
public:
    int IndexAI = 0;

protected:
    int Request() override;
    bool IsWrite() const override { return true; }
};

class TKVSenOptionReadDIMDB : public TKVSenOptionMDB {
public:
    int IndexDI = 0;

protected:
    int Request() override;
    bool IsWrite() const override { return false; }
    bool Decode() override;
};

class TKVSenOptionWriteDIMDB : public TKVSenOptionMDB {
public:
    int IndexDI = 0;

protected:
    int Request() override;
    bool IsWrite() const override { return true; }
};

// Programs and starts a new recording (job 3).
class TKVRecordMDB : public TKVAction {
public:
    // Steps of the recording job; each of the first four requests waits for
    // its ACK in the step after it.
    enum Step : int {
        stStart = 0,
        stProgramAck = 1,
        stCtrlEntry = 2,
        stCtrlEntryAck = 3,
        stLocation = 4,
        stLocationAck = 5,
        stRecStart = 6,
        stRecStartAck = 7,
        stPrsSlotFirst = 10,
        stPrsSlotNext = 11,
        stPrsSlotAck = 12,
        stClearSlots = 20,
        stClearSlotsFirst = 21,
        stClearSlot = 22,
        stClearSlotAck = 23,
        stDone = 30,
    };
    TKVTarget_MDLV2 *Target = nullptr;
    QString User;
    uint32_t SysTime = 0;
    bool ClearTOCx = false;
    bool ClearPBx = false;
    int Index = 0;

    int ExeHandler(uint8_t AWhat) override;

private:
    void Run(uint8_t AWhat);
    bool NextPrsSlot(int AFrom);
};

// Writes a new control job (job 4); a refused job ends with cancel.
class TKVControlMDB : public TKVAction {
public:
    // Steps of the control job.
    enum Step : int {
        stStart = 0,
        stAnswer = 1,
    };
    TKVTarget_MDLV2 *Target = nullptr;
    QString User;
    int ExeHandler(uint8_t AWhat) override;
};

// The first control job of WRITE as its command 99; false for a job kind
// that is neither a fixed interval nor a table.
bool MakeCtrlOfWriteMDL(TKVPktOUT &APkt, const TKVTarget_MDLV2 &ATarget, const QString &AUser);

class QSaveFile;

// Copies one file of the logger into a local file (jobs 41, 42, 44). The
// copy is written beside the destination and replaces it only when it is
// complete; a refused open ends with cancel and leaves the destination.
class TKVFileReadMDB : public TKVAction {
public:
    // Steps of the file copy.
    enum Step : int {
        stStart = 0,
        stOpenReply = 1,
        stBlockReply = 3,
        stCloseReply = 5,
    };
    TKVFileReadMDB();
    ~TKVFileReadMDB() override;

    QString SourcePath; // on the logger, with backslashes
    QString DestPath;
    int PktSize = 0;
    int PktSizeXL = 0;
    bool UseXL = false;
    TKVTarget_MDLV2 *Target = nullptr;
    // Largest file that is copied.
    static constexpr int64_t kMaxFileSize = 256LL * 1024 * 1024;

    int PercentDone() const;
    int64_t Size() const { return fSize; }
    int64_t ActBytes() const { return fActBytes; }

    int ExeHandler(uint8_t AWhat) override;

private:
    void Run(uint8_t AWhat);
    bool WriteBufferToFile(const uint8_t *AData, uint32_t ALen);
    void Close(bool AComplete);
    void Abandon();

    int64_t fSize = 0;
    uint16_t fHandle = 0;
    QString fPathOnly;
    int64_t fActBytes = 0;
    int fMaxPktSize = 0;
    uint32_t fOffset = 0;
    bool fComplete = false;
    std::unique_ptr<QSaveFile> fFile;
};

// Reads the records from StartTime to StopTime into the local data file and
// then the event log over the same period into the local log file (job 7).
class TKVReadMDB : public TKVAction {
public:
    // Steps of the read: the records, then the log.
    enum Step : int {
        stStart = 0,
        stRegisterAck = 1,
        stRecordsFirst = 10,
        stRecordsFrom = 11,
        stRecordsNext = 12,
        stRecordsReply = 13,
        stLogOverview = 20,
        stLogOverviewReply = 21,
        stLogFrom = 22,
        stLogNext = 23,
        stLogReply = 24,
    };
    TKVFileDTA *FileDTA = nullptr; // not owned
    TKVFileLOG *FileLOG = nullptr; // not owned
    uint16_t User = 0;
    TKVTarget_MDLV2 *TargetMDL = nullptr;
    int PktSize = 1000;
    int PktSizeXL = 0;
    uint32_t StartTime = 0;
    uint32_t StopTime = 0;
    int Count = 0;
    uint32_t ActTime = 0;
    bool RegisterAccess = false;
    bool UseXL = false;
    TOnActionDo OnPercent;
    uint32_t fFrom = 0, fTo = 0;
    int fPercentDone = 0;
    uint32_t fFirstLOG = 0, fLastLOG = 0;
    int32_t fNumOfLOG = 0;

    int ExeHandler(uint8_t AWhat) override;

protected:
    bool FinishWork() override;
    virtual void DoPercentRec();
    virtual void DoPercentLog();

private:
    void Run(uint8_t AWhat);
    void Retry(int AStep);
    int Tmo = 0;
    int fMaxPktSize = 0;
};

// One reply log item (32 bytes) as the log file's item (32 bytes).
void LogItemToFileMDL(const uint8_t *AReply, uint8_t *AFileItem);
