#pragma once
// The probe command set: one builder per request kind, each leaving a
// complete ctTypeEX request in the shared send packet, and the decoders of
// the probe's replies. The layouts are written down next to each builder and
// decoder (data offsets from the first data byte, little-endian).
//
// Every decoder checks the reply's data length, and every count a reply
// carries, before the count indexes or sizes anything; a reply that does not
// hold what it claims is refused (false) and left to the caller's retry.

#include "device/KVFileDecl.h"
#include "device/KVPkt.h"

#include <QString>
#include <cstdint>
#include <vector>

struct TCtrlTab;

// Command numbers of the probe protocol.
namespace PBB {
inline constexpr uint8_t kCmdIdentify = 0;
inline constexpr uint8_t kCmdPrepareRec = 7;
inline constexpr uint8_t kCmdBaud = 8;
inline constexpr uint8_t kCmdInfo = 12;
inline constexpr uint8_t kCmdStatus = 16;
inline constexpr uint8_t kCmdSensors = 32;
inline constexpr uint8_t kCmdValues = 48;
inline constexpr uint8_t kCmdCalcRead = 57;
inline constexpr uint8_t kCmdCalcWrite = 58;
inline constexpr uint8_t kCmdAliasAIRead = 59;
inline constexpr uint8_t kCmdAliasRead = 61;
inline constexpr uint8_t kCmdAliasWrite = 62;
inline constexpr uint8_t kCmdAliasAIWrite = 63;
inline constexpr uint8_t kCmdRecConfig = 96;
inline constexpr uint8_t kCmdRecProgram = 97;
inline constexpr uint8_t kCmdCtrlRead = 98;
inline constexpr uint8_t kCmdCtrlWrite = 99;
inline constexpr uint8_t kCmdCtrlPrepare = 100;
inline constexpr uint8_t kCmdRecCounter = 102;
inline constexpr uint8_t kCmdRecStart = 104;
inline constexpr uint8_t kCmdRecSuspend = 105;
inline constexpr uint8_t kCmdErase = 106;
inline constexpr uint8_t kCmdLocationRead = 112;
inline constexpr uint8_t kCmdLocationWrite = 113;
inline constexpr uint8_t kCmdMemory = 128;
inline constexpr uint8_t kCmdRegisterAccess = 130;
inline constexpr uint8_t kCmdReadData = 132;
inline constexpr uint8_t kCmdUserText = 162;
inline constexpr uint8_t kCmdAlarmRead = 176;
inline constexpr uint8_t kCmdAlarmWrite = 177;
inline constexpr uint8_t kCmdAlarmState = 178;
inline constexpr uint8_t kCmdAlarmOnOff = 180;
inline constexpr uint8_t kCmdAlarmReset = 181;
inline constexpr uint8_t kCmdAlarmPresetRead = 182;
inline constexpr uint8_t kCmdAlarmPresetWrite = 183;
// Replies to command 132.
inline constexpr uint8_t kRplRecordsWithTimes = 136;
inline constexpr uint8_t kRplRecordsWithInterval = 137;
inline constexpr uint8_t kRplLogFirst = 138;
inline constexpr uint8_t kRplLogLast = 142;
// Sensor index of the alarm requests that asks for every sensor.
inline constexpr uint8_t kAllSensors = 255;
// Display-format byte: precision bits 0..2, ROK flag bit 3, length bits 4..7.
inline constexpr uint8_t kFmtPrecMask = 0x07;
inline constexpr uint8_t kFmtAbstichBit = 0x08;
inline constexpr int kFmtLenShift = 4;
// Largest number of items of a table entry.
inline constexpr int kMaxTableItems = 16;
// Size of one sensor record of the sensor list, one alarm-settings record and
// one alarm-state record.
inline constexpr uint32_t kSensorRecSize = 24;
inline constexpr uint32_t kAlarmSetRecSize = 22;
inline constexpr uint32_t kAlarmStateRecSize = 6;

// True for the commands whose answer is not evaluated beyond its arrival:
// for them a NAK is as good as an ACK.
bool IsAnyAnswerCommand(uint8_t aCmd);
} // namespace PBB

// ---- request builders -------------------------------------------------------

void MakeCmdPBB(TKVPktOUT &APkt, uint8_t ACmd);
void MakeBaudPBB(TKVPktOUT &APkt, uint8_t ABaudIndex, uint8_t ASecond = 0);
void MakeRecCounterPBB(TKVPktOUT &APkt, uint16_t ACounter);
void MakeCtrlReadPBB(TKVPktOUT &APkt, uint8_t AIndex);
void MakeRegisterAccessPBB(TKVPktOUT &APkt, uint16_t AUser);
void MakeReadDataPBB(TKVPktOUT &APkt, uint32_t AFirstTime, uint16_t APktSize);
void MakeUserTextPBB(TKVPktOUT &APkt, uint16_t AUser, const QString &AText);
void MakeRecProgramPBB(TKVPktOUT &APkt, uint16_t AUser, uint32_t AStartTime, const QString &AName, uint16_t AChnMask,
                       uint16_t AOptions);
// Interval entry; the interval in seconds goes out as the 16-bit code.
void MakeCtrlWritePBB(TKVPktOUT &APkt, const QString &AName, uint16_t AUser, uint32_t AInterval, uint8_t AKind,
                      uint32_t AStopTime, uint32_t AStartTime);
// Interval entry of a device with 32-bit intervals (seconds unchanged).
void MakeCtrlWrite32PBB(TKVPktOUT &APkt, const QString &AName, uint16_t AUser, uint32_t AInterval, uint8_t AKind,
                        uint32_t AStopTime, uint32_t AStartTime);
// Table entry; at most 16 items are sent.
void MakeCtrlTableWritePBB(TKVPktOUT &APkt, const QString &AName, uint16_t AUser, const TCtrlTab &ATable, uint8_t AKind,
                           uint32_t AStopTime, uint32_t AStartTime);
void MakeRecStartPBB(TKVPktOUT &APkt, uint16_t AUser, uint32_t AStartTime);
void MakeRecSuspendPBB(TKVPktOUT &APkt, uint16_t AUser);
void MakeAliasReadPBB(TKVPktOUT &APkt, uint8_t ASenIndex);
void MakeAliasAIReadPBB(TKVPktOUT &APkt, uint8_t ASenIndex);
void MakeAliasWritePBB(TKVPktOUT &APkt, bool AFirst, bool ARelative, const QString &AAlias, uint8_t APrec, uint8_t ALen,
                       uint8_t AUnitID, uint8_t ASenIndex, uint16_t AUser);
void MakeAliasAIWritePBB(TKVPktOUT &APkt, bool AFirst, bool ARelative, const QString &AAlias, uint8_t APrec,
                         uint8_t ALen, uint8_t AUnitID, uint8_t ASenIndex, uint16_t AUser, int32_t AAliasMin,
                         int32_t AAliasMax, const QString &AAliasUnit);
void MakeCalcReadPBB(TKVPktOUT &APkt, uint8_t ASenIndex);
void MakeCalcWritePBB(TKVPktOUT &APkt, bool AFirst, uint16_t AUser, int32_t AParamTWO, int32_t AParamONE,
                      uint8_t AUnitTWO, uint8_t AUnitONE, uint8_t ASenIndex);
void MakeRecInfoWritePBB(TKVPktOUT &APkt, uint16_t AUser, uint8_t AGOKUnit, const QString &AMPName,
                         const QString &ATSName, uint16_t AAngle, uint32_t ADensity, int32_t AROK, int32_t AGOK,
                         uint8_t AROKUnit);
void MakeAlarmStatePBB(TKVPktOUT &APkt, uint8_t ASenIndex);
void MakeAlarmReadPBB(TKVPktOUT &APkt, uint8_t ASenIndex);
void MakeAlarmWritePBB(TKVPktOUT &APkt, uint16_t AUser, uint8_t ASenIndex, uint8_t AUnitID, uint8_t AModeID,
                       uint8_t AOptions, int32_t ALow, int32_t AHigh, uint8_t ARepMode, uint8_t ARepOptions,
                       int32_t ARepTime, int32_t ARepValue);
void MakeAlarmOnOffPBB(TKVPktOUT &APkt, uint16_t AUser, uint8_t ASenIndex, bool AHighOn, bool ALowOn);
void MakeAlarmResetPBB(TKVPktOUT &APkt, uint16_t AUser, uint8_t ASenIndex);
void MakeAlarmPresetPBB(TKVPktOUT &APkt, uint16_t AUser, uint8_t AMode, uint32_t APulseWidth);

// ---- reply layouts ----------------------------------------------------------

// Upper case of the ASCII letters only (names the probe reports).
QString AsciiUpper(const QString &aText);

struct TPBBIdentify {
    uint8_t TypeID = 0;    // frame header
    uint16_t SerialID = 0; // frame header
    uint16_t BusID = 0;
    bool HasTypeIDAdd = false;
    uint8_t TypeIDAdd = 0;
};
bool GetIdentifyPBB(const TKVPktIN &APkt, TPBBIdentify &AOut);

struct TPBBInfo {
    uint8_t TypeID = 0;
    uint16_t SerialID = 0;
    uint8_t MaxOfSen = 0;
    uint16_t Version = 0;
    uint16_t Date = 0;
    uint8_t HwOpt1 = 0;
    uint8_t HwOpt2 = 0;
    uint32_t MemSize = 0;
    uint32_t SectorSize = 0;
};
bool GetInfoPBB(const TKVPktIN &APkt, TPBBInfo &AOut);

struct TPBBStatus {
    uint16_t SerialID = 0; // frame header
    uint8_t RecStatus = 0;
    uint8_t ErrStatus = 0;
    uint8_t Flags = 0;
    uint8_t SenStatus = 0;
    uint32_t DevTime = 0;
    uint8_t BatteryVolt = 0;
    uint8_t Battery = 0;
    uint16_t RecCount = 0;
    uint16_t AccCount = 0;
};
bool GetStatusPBB(const TKVPktIN &APkt, TPBBStatus &AOut);

struct TPBBSensorRec {
    uint8_t TypeID = 0;
    uint8_t SensorID = 0;
    uint8_t UnitID = 0;
    uint16_t SerialID = 0;
    uint8_t SenOptions = 0; // bits 0..2: value size
    uint8_t ValOptions = 0;
    uint16_t BaseCalDate = 0;
    uint16_t UserCalDate = 0;
    uint32_t Digits = 0;
    int32_t RangeMin = 0;
    int32_t RangeMax = 0;
};
// At most AMaxSensors records are taken; a reply whose count claims more
// records than its data holds is refused.
bool GetSensorListPBB(const TKVPktIN &APkt, int AMaxSensors, std::vector<TPBBSensorRec> &AOut);

// One u32 per sensor; refused when shorter than ACount values.
bool GetValuesPBB(const TKVPktIN &APkt, int ACount, std::vector<uint32_t> &AOut);

struct TPBBCalc {
    uint8_t UnitID[2] = {0, 0};
    int32_t Param[2] = {0, 0};
};
bool GetCalcPBB(const TKVPktIN &APkt, TPBBCalc &AOut);

struct TPBBAlias {
    uint8_t UnitID = 0;
    uint8_t Prec = 0;
    bool IsAbstich = false;
    uint8_t Len = 0;
    QString Alias;
    int32_t AliasMin = 0; // analog inputs
    int32_t AliasMax = 0;
    QString AliasUnit;
};
// AAnalog: the layout of the analog-input alias (command 59).
bool GetAliasPBB(const TKVPktIN &APkt, bool AAnalog, TPBBAlias &AOut);

struct TPBBRecConfig {
    uint16_t User = 0;
    uint8_t Options = 0;
    uint8_t RecSize = 0;
    uint8_t NumOfCtrl = 0;
    uint8_t ActiveCtrl = 0;
    uint16_t ChnMask = 0;
    QString Name; // as received
};
bool GetRecConfigPBB(const TKVPktIN &APkt, TPBBRecConfig &AOut);

struct TPBBCtrlEntry {
    uint8_t Kind = 0;
    uint16_t User = 0;
    uint32_t Start = 0;
    uint32_t Stop = 0;
    QString Name;
    uint32_t Delta = 0;                               // kind 1, seconds
    uint8_t TableOptions = 0;                         // kind 2
    std::vector<std::pair<uint32_t, uint32_t>> Items; // kind 2: count, seconds
    uint8_t RefChn = 0;                               // kind 3
    uint8_t EvUnitID = 0;
    uint32_t DeltaMin = 0; // seconds
    uint32_t DeltaMax = 0;
    int32_t DeltaVal = 0;
};
bool GetCtrlEntryPBB(const TKVPktIN &APkt, bool ADelta32, TPBBCtrlEntry &AOut);

struct TPBBMemory {
    int32_t FreeOfRec = 0;
    int32_t NumOfRec = 0;
    uint32_t First = 0;
    uint32_t Last = 0;
    uint32_t Access = 0;
    uint32_t Next = 0;
};
bool GetMemoryPBB(const TKVPktIN &APkt, TPBBMemory &AOut);

struct TPBBAlarmPreset {
    uint8_t Mode = 0;
    int32_t PulseWidth = 0;
};
bool GetAlarmPresetPBB(const TKVPktIN &APkt, TPBBAlarmPreset &AOut);

struct TPBBAlarmSettings {
    uint8_t SenIndex = 0;
    uint8_t UnitID = 0;
    uint8_t ModeID = 0;
    uint8_t Options = 0;
    int32_t Low = 0;
    int32_t High = 0;
    uint8_t RepMode = 0;
    uint8_t RepOptions = 0;
    int32_t RepTime = 0;
    int32_t RepValue = 0;
};
// Every whole 22-byte record of the reply (at least one).
bool GetAlarmSettingsPBB(const TKVPktIN &APkt, std::vector<TPBBAlarmSettings> &AOut);

struct TPBBAlarmState {
    uint8_t SenIndex = 0;
    uint8_t State = 0;
    uint32_t Time = 0;
};
bool GetAlarmStatesPBB(const TKVPktIN &APkt, std::vector<TPBBAlarmState> &AOut);

// Records of a 136 or 137 reply in data-file form (u32 time, then the values
// of ARecSize bytes), appended to AOut. Refused when the reply is not a whole
// number of records, carries none, would expand beyond AMaxBytes, or the
// record size is 0. ALastTime is the time of the last record.
bool GetRecordsPBB(const TKVPktIN &APkt, uint16_t ARecSize, bool ADelta32, uint32_t AMaxBytes,
                   std::vector<uint8_t> &AOut, uint32_t &ALastTime, int &ANum);

// A 138..142 reply as a 32-byte log item. The event parameter of a 32-bit
// device keeps all 32 bits: its bit 31 tells the event text how to read it.
bool GetLogItemPBB(const TKVPktIN &APkt, bool ADelta32, TKVFileLOGItem &AOut);
