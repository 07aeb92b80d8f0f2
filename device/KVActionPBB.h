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
    // Steps of the query.
    enum Step : int {
        stStart = 0,
        stWakeUpAgain = 1,
        stIdentify = 2,
        stIdentifyReply = 3,
        stInfoReply = 4,
        stBaudAck = 5,
        stStatus = 8,
        stStatusReply = 9,
        stSensors = 10,
        stSensorsReply = 11,
        stAliasFirst = 12,
        stAlias = 13,
        stAliasReply = 14,
        stCalcFirst = 20,
        stCalc = 21,
        stCalcReply = 22,
        stRecConfig = 30,
        stRecConfigReply = 31,
        stCtrlFirst = 40,
        stCtrl = 41,
        stCtrlReply = 42,
        stLocation = 50,
        stLocationReply = 51,
        stMemory = 60,
        stMemoryReply = 61,
        stAlarmPreset = 70,
        stAlarmPresetReply = 71,
        stAlarmSettings = 72,
        stAlarmSettingsReply = 73,
        stAlarmStateReply = 74,
        stAllAlarmSettings = 75,
        stAllAlarmSettingsReply = 76,
        stAllAlarmStates = 77,
        stAllAlarmStatesReply = 78,
        stBaudBack = 80,
        stBaudBackAck = 81,
    };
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
    void Fail() { Reset(stStart, SPkt ? SPkt->GetCommand() : -1); }
    void Advance();
};

// ---- read ---------------------------------------------------------------------

class TKVReadPBB : public TKVAction {
public:
    TKVReadPBB() { Name = QStringLiteral("KVReadPBB"); }
    // Steps of the read; the clock action runs them first.
    enum Step : int {
        stStart = 0,
        stIdentify = 1,
        stIdentifyReply = 2,
        stBaudUp = 3,
        stBaudUpAck = 4,
        stRegister = 8,
        stRegisterAck = 9,
        stReadFirst = 10,
        stReadData = 11,
        stReadDataReply = 12,
        stBaudBack = 20,
        stBaudBackAck = 21,
    };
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
    // Steps stStart to stBaudBackAck of the read; false when the step is not
    // one of them.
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
    // Steps of the value poll; a job may start it at any of them.
    enum Step : int {
        stStart = 0,
        stStatus = 1,
        stStatusReply = 2,
        stRecording = 10,
        stCtrlRefresh = 20,
        stCtrlRefreshReply = 21,
        stCtrlEntry = 22,
        stCtrlEntryReply = 23,
        stAlarmStates = 40,
        stAlarmState = 41,
        stAlarmStateReply = 42,
        stAllAlarmStates = 43,
        stAllAlarmStatesReply = 44,
        stMemory = 50,
        stMemoryReply = 51,
        stValues = 60,
        stValuesReply = 61,
    };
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
    void Fail() { Reset(stStart, SPkt ? SPkt->GetCommand() : -1); }
    void EndCtrlRefresh();
};

// ---- recording and control job --------------------------------------------------

class TKVRecordPBB : public TKVAction {
public:
    TKVRecordPBB() { Name = QStringLiteral("KVRecordPBB"); }
    // Steps of the recording job.
    enum Step : int {
        stStart = 0,
        stWakeUpAgain = 1,
        stWakeUpLast = 2,
        stPrepare = 3,
        stPrepareReply = 4,
        stEraseAck = 5,
        stProgram = 10,
        stProgramAck = 11,
        stCtrlEntry = 12,
        stCtrlEntryAck = 13,
        stRecInfo = 14,
        stRecInfoAck = 15,
        stRecStart = 20,
        stRecStartAck = 21,
    };
    int ExeHandler(uint8_t AWhat) override;

    TKVTarget *Target = nullptr;
    int User = 0;
    bool DoReset = false;
    int StartDelayForTest = 0; // seconds added to the start time

private:
    void Fail() { Reset(stStart, SPkt ? SPkt->GetCommand() : -1); }
};

class TKVControlPBB : public TKVAction {
public:
    TKVControlPBB() { Name = QStringLiteral("KVControlPBB"); }
    // Steps of the control job.
    enum Step : int {
        stStart = 0,
        stPrepare = 1,
        stPrepareAck = 2,
        stEntry = 3,
        stEntryAck = 4,
    };
    int ExeHandler(uint8_t AWhat) override;

    TKVTarget *Target = nullptr;
    int User = 0;

private:
    void Fail() { Reset(stStart, SPkt ? SPkt->GetCommand() : -1); }
};

// ---- sensor options ---------------------------------------------------------------

class TKVReadSenOptPBB : public TKVAction {
public:
    TKVReadSenOptPBB() { Name = QStringLiteral("KVReadSenOptPBB"); }
    // Steps of the sensor options read.
    enum Step : int {
        stStart = 0,
        stAlias = 1,
        stAliasReply = 2,
        stCalcFirst = 10,
        stCalc = 11,
        stCalcReply = 12,
        stDone = 20,
    };
    int ExeHandler(uint8_t AWhat) override;

    TKVTarget *Target = nullptr;
    int Count = 0;

private:
    void Fail() { Reset(stStart, SPkt ? SPkt->GetCommand() : -1); }
};

class TKVWriteSenOptPBB : public TKVAction {
public:
    TKVWriteSenOptPBB() { Name = QStringLiteral("KVWriteSenOptPBB"); }
    // Steps of the sensor options write.
    enum Step : int {
        stStart = 0,
        stCalc = 1,
        stCalcAck = 2,
        stCalcNext = 3,
        stAliasFirst = 10,
        stAlias = 11,
        stAliasAck = 12,
        stAliasNext = 13,
        stDone = 20,
    };
    int ExeHandler(uint8_t AWhat) override;

    TKVTarget *Target = nullptr;
    int User = 0;
    int Count = 0;
    bool IsFirst = true;

private:
    void Fail() { Reset(stStart, SPkt ? SPkt->GetCommand() : -1); }
};

// ---- alarms -----------------------------------------------------------------------

class TKVWriteAlarmPBB : public TKVAction {
public:
    TKVWriteAlarmPBB() { Name = QStringLiteral("KVWriteAlarmPBB"); }
    // Steps of the alarm write.
    enum Step : int {
        stStart = 0,
        stWrite = 1,
        stWriteAck = 2,
        stOnOff = 3,
        stOnOffAck = 4,
        stDone = 5,
    };
    int ExeHandler(uint8_t AWhat) override;

    int User = 0;
    TKVTarget *LimnTarget = nullptr;
    int SenIndex = 0;
    bool EnableNow = false;

private:
    void Fail() { Reset(stStart, SPkt ? SPkt->GetCommand() : -1); }
};

class TKVReadAlarmPBB : public TKVAction {
public:
    TKVReadAlarmPBB() { Name = QStringLiteral("KVReadAlarmPBB"); }
    // Steps of the alarm read.
    enum Step : int {
        stStart = 0,
        stPreset = 1,
        stPresetReply = 2,
        stSensorsFirst = 3,
        stSettings = 4,
        stSettingsReply = 5,
        stNext = 6,
        stDone = 7,
        stAllSettings = 10,
        stAllSettingsReply = 11,
        stAllDone = 12,
    };
    int ExeHandler(uint8_t AWhat) override;

    TKVTarget *LimnTarget = nullptr;
    bool GetMultiSN = false;
    int Count = 0;

private:
    void Fail() { Reset(stStart, SPkt ? SPkt->GetCommand() : -1); }
};

// ---- clock ------------------------------------------------------------------------

class TKVRtcPBB : public TKVReadPBB {
public:
    TKVRtcPBB() { Name = QStringLiteral("KVRtcPBB"); }
    // Steps after the read (stStart to stBaudBackAck of the read come first).
    enum Step : int {
        stStatus = 30,
        stStatusReply = 31,
        stSave = 32,
        stErase = 40,
        stEraseSend = 41,
        stEraseReply = 42,
        stRecCounter = 50,
        stRecCounterAck = 51,
        stProgram = 60,
        stProgramAck = 61,
        stCtrlEntry = 62,
        stCtrlEntryAck = 63,
        stRecInfo = 64,
        stRecInfoAck = 65,
        stRecStart = 70,
        stRecStartAck = 71,
        stSensorSettings = 80,
        stAliasFirst = 81,
        stAlias = 82,
        stAliasAck = 83,
        stAliasNext = 84,
        stDatum = 90,
        stDatumReply = 91,
        stDatumDone = 92,
        stAlarm1Write = 100,
        stAlarm1WriteAck = 101,
        stAlarm1OnOff = 102,
        stAlarm1OnOffAck = 103,
        stAlarm2 = 105,
        stAlarm2Write = 106,
        stAlarm2WriteAck = 107,
        stAlarm2OnOff = 108,
        stAlarm2OnOffAck = 109,
        stDone = 110,
        stAlarmNextSensor = 111,
    };
    int ExeHandler(uint8_t AWhat) override;

    uint16_t fRecCount = 0; // recording counter to restore after the erase
    int fAlarmIndex = 1;    // sensor whose alarm the stAlarm2 steps write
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
    // The four steps that write the alarm of sensor AIndex, from step ABase
    // (stAlarm1Write, or stAlarm2Write for every further sensor) on, then go
    // on at ANext.
    enum AlarmStep : int { stAlarmWrite = 0, stAlarmWriteAck = 1, stAlarmOnOff = 2, stAlarmOnOffAck = 3 };
    void AlarmSteps(uint8_t AWhat, int ABase, int AIndex, int ANext);
};

// ---- small actions ------------------------------------------------------------------

// Waits DelayTime ms (a start step of the owner's choice), then ends OK.
class TKVDelayPBB : public TKVAction {
public:
    TKVDelayPBB() { Name = QStringLiteral("KVDelayPBB"); }
    // Any start step waits; the wait ends the action.
    enum Step : int {
        stStart = 0,
        stWaited = 1,
    };
    int ExeHandler(uint8_t AWhat) override;
    int DelayTime = 0;
};

// Sends a wake-up, waits DelayTime ms, ends OK.
class TKVWakeUpPBB : public TKVAction {
public:
    TKVWakeUpPBB() { Name = QStringLiteral("KVWakeUpPBB"); }
    // Steps of the wake-up.
    enum Step : int {
        stStart = 0,
        stAwake = 1,
    };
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
    // Steps of the prepared request.
    enum Step : int {
        stStart = 0,
        stSend = 1,
        stAnswer = 2,
    };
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

// The answers every probe query reads, into the image: the identify answer
// (command 0; type and serial id from the header, the bus id, the add-on
// type id when the answer has one), the device data (command 12), the
// status with the clock and counters (command 16), and the sensor list
// (command 32) as the image's sensors, a Plexa below firmware 2012 scaled
// as a V1100.
void ApplyIdentifyPBB(TKVTarget &ATarget, const TPBBIdentify &AId);
void ApplyInfoPBB(TKVTarget &ATarget, const TPBBInfo &AInfo);
void ApplyStatusPBB(TKVTarget &ATarget, const TPBBStatus &AStatus);
void InsertSensorsPBB(TKVTarget &ATarget, const std::vector<TPBBSensorRec> &AList);
