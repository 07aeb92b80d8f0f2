#pragma once
// The probe actions: step machines (TKVAction) that identify a probe and fill
// its image, read its records and log, poll its live values, program
// recordings, control jobs, sensor options and alarms, and adjust its clock;
// plus three small ones that wait, wake the probe, or send one prepared
// request. Requests come from the command set (KVMakePBB); every reply is
// decoded there and checked before it touches the image or a file.

#include "device/KVAction.h"
#include "device/KVFiles.h"
#include "device/KVMakePBB.h"
#include "device/KVTarget.h"

#include <QString>
#include <bitset>
#include <cstdint>
#include <functional>
#include <vector>

// Delay of the steps that have no time-out of their own.
inline constexpr int kPBBStepDelayMs = 100;
// Work buffer of the read action (largest expanded interval reply).
inline constexpr uint32_t kPBBWorkBufSize = 65546;
// Credit of every data request of a read (restored by each reply).
inline constexpr int kPBBReadCredit = 4;

// The PC's clock as device time, in UTC or in local time.
uint32_t PcDevTime(bool AUtc);

// ---- query ------------------------------------------------------------------

class TKVQueryPBB : public TKVAction {
public:
    TKVQueryPBB() { Name = QStringLiteral("KVQueryPBB"); }
    int ExeHandler(uint8_t AWhat) override;

    TKVTarget *Target = nullptr; // not owned
    int MaxBaud = 0;             // baud index after identifying (0: stay at 9600)
    int Count = 0;
    std::bitset<64> ReqTypeID;    // accepted device type ids
    std::bitset<64> ReqTypeIDAdd; // accepted additional type ids
    bool IsNotRequested = false;  // the device was rejected by type
    bool GetMultiSN = false;      // all alarm data with one request each

private:
    void Run(uint8_t AWhat);
    void Fail() { Reset(0, SPkt ? SPkt->GetCommand() : -1); }
    void Advance();
};

// ---- read ---------------------------------------------------------------------

class TKVReadPBB : public TKVAction {
public:
    TKVReadPBB() { Name = QStringLiteral("KVReadPBB"); }
    int ExeHandler(uint8_t AWhat) override;

    int MaxBaud = 0;
    TKVFileDTA *FileDTA = nullptr; // not owned
    TKVFileLOG *FileLOG = nullptr; // not owned
    uint16_t User = 0;
    TKVTarget *LimnTarget = nullptr; // not owned
    uint16_t PktSize = 256;
    uint32_t StartTime = 0;
    uint32_t StopTime = 0xFFFFFFFFu;
    QString Path;
    int Count = 0;
    uint32_t ActTime = 0;
    bool RegisterAccess = false;
    uint32_t fDelta = 0;
    int Num = 0;
    int Tmo = 0;
    // Why the last run ended with an error, when it did not run out of credit.
    QString LastError;

protected:
    // Steps 0 to 21 of the read; false when the step is not one of them.
    bool RunRead(uint8_t AWhat);
    // Hooks for the clock action, which reads first.
    virtual void Identified() {}
    virtual int LaterRequestTimeout() const { return kReadLaterTimeoutMs; }
    virtual void ReadDone();
    bool FinishWork() override { return FinishAppends({FileDTA, FileLOG}, LastError); }

    static constexpr int kReadLaterTimeoutMs = 4000;
    bool fFailed = false;
    uint32_t fAskedTime = 0; // time of the pending data request
    std::vector<uint8_t> fBuf;

private:
    void Store();
    void Fail(int AStep) { Reset(AStep, SPkt ? SPkt->GetCommand() : -1); }
};

// ---- value poll ---------------------------------------------------------------

class TKVValuePBB : public TKVAction {
public:
    using TOnActionDo = std::function<void(TKVAction *Sender, int AAction, int AInfo)>;
    TKVValuePBB() { Name = QStringLiteral("KVValuePBB"); }
    int ExeHandler(uint8_t AWhat) override;

    TKVTarget *Target = nullptr;
    TOnActionDo OnValue;
    TOnActionDo OnStatus;
    TOnActionDo OnDataInfo;
    TOnActionDo OnCtrlChanged;
    TOnActionDo OnDevChanged;
    int SerialID = 0;
    bool DoCtrlUpdate = false;
    bool GetMultiSN = false;
    int Count = 0;
    int OldRecStatus = 0;

protected:
    virtual void DoValue();
    virtual void DoStatus();
    virtual void DoDataInfo();
    virtual void DoCtrlChanged();
    virtual void DoDevChanged();

private:
    void Fail() { Reset(0, SPkt ? SPkt->GetCommand() : -1); }
    void EndCtrlRefresh();
};

// ---- recording and control job --------------------------------------------------

class TKVRecordPBB : public TKVAction {
public:
    TKVRecordPBB() { Name = QStringLiteral("KVRecordPBB"); }
    int ExeHandler(uint8_t AWhat) override;

    TKVTarget *Target = nullptr;
    int User = 0;
    bool DoReset = false;
    int StartDelayForTest = 0; // seconds added to the start time

private:
    void Fail() { Reset(0, SPkt ? SPkt->GetCommand() : -1); }
};

class TKVControlPBB : public TKVAction {
public:
    TKVControlPBB() { Name = QStringLiteral("KVControlPBB"); }
    int ExeHandler(uint8_t AWhat) override;

    TKVTarget *Target = nullptr;
    int User = 0;

private:
    void Fail() { Reset(0, SPkt ? SPkt->GetCommand() : -1); }
};

// ---- sensor options ---------------------------------------------------------------

class TKVReadSenOptPBB : public TKVAction {
public:
    TKVReadSenOptPBB() { Name = QStringLiteral("KVReadSenOptPBB"); }
    int ExeHandler(uint8_t AWhat) override;

    TKVTarget *Target = nullptr;
    int Count = 0;

private:
    void Fail() { Reset(0, SPkt ? SPkt->GetCommand() : -1); }
};

class TKVWriteSenOptPBB : public TKVAction {
public:
    TKVWriteSenOptPBB() { Name = QStringLiteral("KVWriteSenOptPBB"); }
    int ExeHandler(uint8_t AWhat) override;

    TKVTarget *Target = nullptr;
    int User = 0;
    int Count = 0;
    bool IsFirst = true;

private:
    void Fail() { Reset(0, SPkt ? SPkt->GetCommand() : -1); }
};

// ---- alarms -----------------------------------------------------------------------

class TKVWriteAlarmPBB : public TKVAction {
public:
    TKVWriteAlarmPBB() { Name = QStringLiteral("KVWriteAlarmPBB"); }
    int ExeHandler(uint8_t AWhat) override;

    int User = 0;
    TKVTarget *LimnTarget = nullptr;
    int SenIndex = 0;
    bool EnableNow = false;

private:
    void Fail() { Reset(0, SPkt ? SPkt->GetCommand() : -1); }
};

class TKVReadAlarmPBB : public TKVAction {
public:
    TKVReadAlarmPBB() { Name = QStringLiteral("KVReadAlarmPBB"); }
    int ExeHandler(uint8_t AWhat) override;

    TKVTarget *LimnTarget = nullptr;
    bool GetMultiSN = false;
    int Count = 0;

private:
    void Fail() { Reset(0, SPkt ? SPkt->GetCommand() : -1); }
};

// ---- clock ------------------------------------------------------------------------

class TKVRtcPBB : public TKVReadPBB {
public:
    TKVRtcPBB() { Name = QStringLiteral("KVRtcPBB"); }
    int ExeHandler(uint8_t AWhat) override;

    uint16_t fRecCount = 0; // recording counter to restore after the erase
    int32_t fTimeDiff = 0;  // PC time minus probe time, seconds
    bool fIsFirst = true;

protected:
    void Identified() override;
    int LaterRequestTimeout() const override { return kRtcLaterTimeoutMs; }
    void ReadDone() override;

private:
    static constexpr int kRtcLaterTimeoutMs = 3000;
    void Msg(const QString &AGerman, const QString &AEnglish);
    void Fail(int AStep) { Reset(AStep, SPkt ? SPkt->GetCommand() : -1); }
    // Steps 100..103 and 106..109: the alarms of sensor AIndex from step ABase.
    void AlarmSteps(uint8_t AWhat, int ABase, int AIndex, int ANext);
};

// ---- small actions ------------------------------------------------------------------

// Waits DelayTime ms (a start step of the owner's choice), then ends OK.
class TKVDelayPBB : public TKVAction {
public:
    TKVDelayPBB() { Name = QStringLiteral("KVDelayPBB"); }
    int ExeHandler(uint8_t AWhat) override;
    int DelayTime = 0;
};

// Sends a wake-up, waits DelayTime ms, ends OK.
class TKVWakeUpPBB : public TKVAction {
public:
    TKVWakeUpPBB() { Name = QStringLiteral("KVWakeUpPBB"); }
    int ExeHandler(uint8_t AWhat) override;
    int DelayTime = 1000;
};

// Sends the request the caller built in the send packet and waits DelayTime
// ms for its answer. A packet or an ACK ends OK; a NAK ends OK only for the
// commands whose answer is not evaluated (PBB::IsAnyAnswerCommand), for every
// other command it is a refusal and counts as a failed attempt.
class TKVCmdPBB : public TKVAction {
public:
    TKVCmdPBB() { Name = QStringLiteral("KVCmdPBB"); }
    int ExeHandler(uint8_t AWhat) override;
    int DelayTime = 2000;
};

// Takes a record-information answer (command 112) into the image's READ
// measuring-point data, heights converted from the unit each byte names;
// false, and nothing changed, for a reply too short for the layout.
bool ApplyRecInfoPBB(TKVTarget &ATarget, const TKVPktIN &APkt);

// Takes a calculation-set answer (command 57) into the sensor's READ
// calculation set and its base-unit parameters, so the datum or the
// normalisation counts as defined at once; false, and nothing changed, for a
// reply too short for the layout or a sensor the image does not have.
bool ApplyCalcPBB(TKVTarget &ATarget, int ASensor, const TKVPktIN &APkt);
