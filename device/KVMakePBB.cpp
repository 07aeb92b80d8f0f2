#include "device/KVMakePBB.h"

#include "base/KVDecl.h"
#include "device/KVTarget.h"

#include <algorithm>

namespace {

// Fixed widths of the text fields.
constexpr uint16_t kNameWidth = 16; // recording and entry names
constexpr uint16_t kUserTextWidth = 26;
constexpr uint16_t kAliasWidth = 16;
constexpr uint16_t kAliasAIWidth = 15;
constexpr uint16_t kAliasUnitWidth = 5;
constexpr uint16_t kPlaceNameWidth = 28; // measuring field and point

// A request of ASize data bytes with command ACmd, ready for its data.
void Begin(TKVPktOUT &APkt, uint8_t ACmd, uint32_t ASize) {
    APkt.CreatePkt(ASize, false);
    APkt.InsertCommand(ACmd);
}

// Requests with one index byte carry the index and a zero byte.
void IndexRequest(TKVPktOUT &APkt, uint8_t ACmd, uint8_t AIndex) {
    Begin(APkt, ACmd, 2);
    APkt.InsertUInt8(0, AIndex);
    APkt.InsertUInt8(1, 0);
    APkt.InsertCheckSum();
}

uint8_t FormatByte(uint8_t APrec, bool ARelative, uint8_t ALen) {
    return static_cast<uint8_t>((APrec & PBB::kFmtPrecMask) | (ARelative ? PBB::kFmtAbstichBit : 0) |
                                ((ALen & 0x0F) << PBB::kFmtLenShift));
}

// Bytes 0..27 shared by every form of command 99:
//   0 u8 entry kind | 1 u8 0 | 2 u16 user | 4 u32 start | 8 u32 stop | 12..27 name
void CtrlHead(TKVPktOUT &APkt, const QString &AName, uint16_t AUser, uint8_t AKind, uint32_t AStop, uint32_t AStart) {
    APkt.InsertUInt8(0, AKind);
    APkt.InsertUInt8(1, 0);
    APkt.InsertUInt16(2, AUser);
    APkt.InsertUInt32(4, AStart);
    APkt.InsertUInt32(8, AStop);
    APkt.InsertAnsiString(12, kNameWidth, AName);
}

uint16_t Encode(uint32_t ASeconds) {
    return EncodeInterval16(static_cast<int32_t>(std::min<uint32_t>(ASeconds, 0x7FFFFFFF)));
}

} // namespace

bool PBB::IsAnyAnswerCommand(uint8_t aCmd) {
    switch (aCmd) {
    case kCmdPrepareRec:
    case kCmdRecSuspend:
    case kCmdUserText:
    case kCmdAlarmReset:
    case kCmdAlarmPresetWrite: return true;
    default: return false;
    }
}

void MakeCmdPBB(TKVPktOUT &APkt, uint8_t ACmd) {
    Begin(APkt, ACmd, 0);
    APkt.InsertCheckSum();
}

// 8: 0 u8 baud index (0 9600 .. 4 115200) | 1 u8 0
void MakeBaudPBB(TKVPktOUT &APkt, uint8_t ABaudIndex, uint8_t ASecond) {
    Begin(APkt, PBB::kCmdBaud, 2);
    APkt.InsertUInt8(0, ABaudIndex);
    APkt.InsertUInt8(1, ASecond);
    APkt.InsertCheckSum();
}

// 102: 0 u16 recording counter
void MakeRecCounterPBB(TKVPktOUT &APkt, uint16_t ACounter) {
    Begin(APkt, PBB::kCmdRecCounter, 2);
    APkt.InsertUInt16(0, ACounter);
    APkt.InsertCheckSum();
}

void MakeCtrlReadPBB(TKVPktOUT &APkt, uint8_t AIndex) { IndexRequest(APkt, PBB::kCmdCtrlRead, AIndex); }

// 130: 0 u16 user
void MakeRegisterAccessPBB(TKVPktOUT &APkt, uint16_t AUser) {
    Begin(APkt, PBB::kCmdRegisterAccess, 2);
    APkt.InsertUInt16(0, AUser);
    APkt.InsertCheckSum();
}

// 132: 0 u32 first time wanted | 4 u16 bytes of records per reply
void MakeReadDataPBB(TKVPktOUT &APkt, uint32_t AFirstTime, uint16_t APktSize) {
    Begin(APkt, PBB::kCmdReadData, 6);
    APkt.InsertUInt32(0, AFirstTime);
    APkt.InsertUInt16(4, APktSize);
    APkt.InsertCheckSum();
}

// 162: 0 u16 user | 2..27 text (26)
void MakeUserTextPBB(TKVPktOUT &APkt, uint16_t AUser, const QString &AText) {
    Begin(APkt, PBB::kCmdUserText, 2 + kUserTextWidth);
    APkt.InsertUInt16(0, AUser);
    APkt.InsertAnsiString(2, kUserTextWidth, AText);
    APkt.InsertCheckSum();
}

// 97: 0 u16 user | 2 u32 start time | 6 u16 options | 8 u16 channel mask | 10..25 name
void MakeRecProgramPBB(TKVPktOUT &APkt, uint16_t AUser, uint32_t AStartTime, const QString &AName, uint16_t AChnMask,
                       uint16_t AOptions) {
    Begin(APkt, PBB::kCmdRecProgram, 26);
    APkt.InsertUInt16(0, AUser);
    APkt.InsertUInt32(2, AStartTime);
    APkt.InsertUInt16(6, AOptions);
    APkt.InsertUInt16(8, AChnMask);
    APkt.InsertAnsiString(10, kNameWidth, AName);
    APkt.InsertCheckSum();
}

// 99, interval form: head | 28 u16 interval code (30 bytes)
void MakeCtrlWritePBB(TKVPktOUT &APkt, const QString &AName, uint16_t AUser, uint32_t AInterval, uint8_t AKind,
                      uint32_t AStopTime, uint32_t AStartTime) {
    Begin(APkt, PBB::kCmdCtrlWrite, 30);
    CtrlHead(APkt, AName, AUser, AKind, AStopTime, AStartTime);
    APkt.InsertUInt16(28, Encode(AInterval));
    APkt.InsertCheckSum();
}

// 99, 32-bit interval form: head | 28 u32 seconds (32 bytes)
void MakeCtrlWrite32PBB(TKVPktOUT &APkt, const QString &AName, uint16_t AUser, uint32_t AInterval, uint8_t AKind,
                        uint32_t AStopTime, uint32_t AStartTime) {
    Begin(APkt, PBB::kCmdCtrlWrite, 32);
    CtrlHead(APkt, AName, AUser, AKind, AStopTime, AStartTime);
    APkt.InsertUInt32(28, AInterval);
    APkt.InsertCheckSum();
}

// 99, table form: head | 28 u8 table options | 29 u8 n | 30.. n x (u16 count, u16 interval code)
void MakeCtrlTableWritePBB(TKVPktOUT &APkt, const QString &AName, uint16_t AUser, const TCtrlTab &ATable, uint8_t AKind,
                           uint32_t AStopTime, uint32_t AStartTime) {
    const int n = std::clamp<int32_t>(ATable.NumOfItem, 0, PBB::kMaxTableItems);
    Begin(APkt, PBB::kCmdCtrlWrite, 30 + 4 * n);
    CtrlHead(APkt, AName, AUser, AKind, AStopTime, AStartTime);
    APkt.InsertUInt8(28, static_cast<uint8_t>(ATable.iOptions));
    APkt.InsertUInt8(29, static_cast<uint8_t>(n));
    for (int i = 0; i < n; ++i) {
        APkt.InsertUInt16(30 + 4 * i, static_cast<uint16_t>(std::min<uint32_t>(ATable.Item[i].count, 0xFFFF)));
        APkt.InsertUInt16(32 + 4 * i, Encode(ATable.Item[i].delta));
    }
    APkt.InsertCheckSum();
}

// 104: 0 u16 user | 2 u32 start time, only when one is given
void MakeRecStartPBB(TKVPktOUT &APkt, uint16_t AUser, uint32_t AStartTime) {
    Begin(APkt, PBB::kCmdRecStart, AStartTime != 0 ? 6 : 2);
    APkt.InsertUInt16(0, AUser);
    if (AStartTime != 0)
        APkt.InsertUInt32(2, AStartTime);
    APkt.InsertCheckSum();
}

// 105: 0 u16 user
void MakeRecSuspendPBB(TKVPktOUT &APkt, uint16_t AUser) {
    Begin(APkt, PBB::kCmdRecSuspend, 2);
    APkt.InsertUInt16(0, AUser);
    APkt.InsertCheckSum();
}

void MakeAliasReadPBB(TKVPktOUT &APkt, uint8_t ASenIndex) { IndexRequest(APkt, PBB::kCmdAliasRead, ASenIndex); }
void MakeAliasAIReadPBB(TKVPktOUT &APkt, uint8_t ASenIndex) { IndexRequest(APkt, PBB::kCmdAliasAIRead, ASenIndex); }

// 62: 0 u16 user | 2 u8 sensor | 3 u8 later-write flag | 4 u8 output unit | 5 u8 format | 6..21 alias
void MakeAliasWritePBB(TKVPktOUT &APkt, bool AFirst, bool ARelative, const QString &AAlias, uint8_t APrec, uint8_t ALen,
                       uint8_t AUnitID, uint8_t ASenIndex, uint16_t AUser) {
    Begin(APkt, PBB::kCmdAliasWrite, 22);
    APkt.InsertUInt16(0, AUser);
    APkt.InsertUInt8(2, ASenIndex);
    APkt.InsertUInt8(3, AFirst ? 0 : 1);
    APkt.InsertUInt8(4, AUnitID);
    APkt.InsertUInt8(5, FormatByte(APrec, ARelative, ALen));
    APkt.InsertAnsiString(6, kAliasWidth, AAlias);
    APkt.InsertCheckSum();
}

// 63: 0..5 as 62 | 6..20 alias (15) | 21 0 | 22 i32 alias min | 26 i32 alias max | 30..34 unit | 35 0
void MakeAliasAIWritePBB(TKVPktOUT &APkt, bool AFirst, bool ARelative, const QString &AAlias, uint8_t APrec,
                         uint8_t ALen, uint8_t AUnitID, uint8_t ASenIndex, uint16_t AUser, int32_t AAliasMin,
                         int32_t AAliasMax, const QString &AAliasUnit) {
    Begin(APkt, PBB::kCmdAliasAIWrite, 36);
    APkt.InsertUInt16(0, AUser);
    APkt.InsertUInt8(2, ASenIndex);
    APkt.InsertUInt8(3, AFirst ? 0 : 1);
    APkt.InsertUInt8(4, AUnitID);
    APkt.InsertUInt8(5, FormatByte(APrec, ARelative, ALen));
    APkt.InsertAnsiString(6, kAliasAIWidth, AAlias);
    APkt.InsertInt32(22, AAliasMin);
    APkt.InsertInt32(26, AAliasMax);
    APkt.InsertAnsiString(30, kAliasUnitWidth, AAliasUnit);
    APkt.InsertCheckSum();
}

void MakeCalcReadPBB(TKVPktOUT &APkt, uint8_t ASenIndex) { IndexRequest(APkt, PBB::kCmdCalcRead, ASenIndex); }

// 58: 0 u16 user | 2 u8 sensor | 3 u8 later-write flag | 4 u8 unit ONE | 5 u8 unit TWO
//     | 6 i32 ONE | 10 i32 TWO
void MakeCalcWritePBB(TKVPktOUT &APkt, bool AFirst, uint16_t AUser, int32_t AParamTWO, int32_t AParamONE,
                      uint8_t AUnitTWO, uint8_t AUnitONE, uint8_t ASenIndex) {
    Begin(APkt, PBB::kCmdCalcWrite, 14);
    APkt.InsertUInt16(0, AUser);
    APkt.InsertUInt8(2, ASenIndex);
    APkt.InsertUInt8(3, AFirst ? 0 : 1);
    APkt.InsertUInt8(4, AUnitONE);
    APkt.InsertUInt8(5, AUnitTWO);
    APkt.InsertInt32(6, AParamONE);
    APkt.InsertInt32(10, AParamTWO);
    APkt.InsertCheckSum();
}

// 113: 0 u16 user | 2 u8 GOK unit | 3 u8 ROK unit | 4 i32 GOK | 8 i32 ROK | 12 u32 density
//      | 16..43 TS name | 44 2 zero | 46 u16 angle (1/100 degree) | 48..75 MP name | 76 4 zero
void MakeRecInfoWritePBB(TKVPktOUT &APkt, uint16_t AUser, uint8_t AGOKUnit, const QString &AMPName,
                         const QString &ATSName, uint16_t AAngle, uint32_t ADensity, int32_t AROK, int32_t AGOK,
                         uint8_t AROKUnit) {
    Begin(APkt, PBB::kCmdLocationWrite, 80);
    APkt.InsertUInt16(0, AUser);
    APkt.InsertUInt8(2, AGOKUnit);
    APkt.InsertUInt8(3, AROKUnit);
    APkt.InsertInt32(4, AGOK);
    APkt.InsertInt32(8, AROK);
    APkt.InsertUInt32(12, ADensity);
    APkt.InsertAnsiString(16, kPlaceNameWidth, ATSName);
    APkt.InsertUInt16(46, AAngle);
    APkt.InsertAnsiString(48, kPlaceNameWidth, AMPName);
    APkt.InsertCheckSum();
}

void MakeAlarmStatePBB(TKVPktOUT &APkt, uint8_t ASenIndex) { IndexRequest(APkt, PBB::kCmdAlarmState, ASenIndex); }
void MakeAlarmReadPBB(TKVPktOUT &APkt, uint8_t ASenIndex) { IndexRequest(APkt, PBB::kCmdAlarmRead, ASenIndex); }

// 177: 0 u16 user | 2 u8 sensor | 3 u8 unit | 4 u8 mode | 5 u8 options | 6 i32 low | 10 i32 high
//      | 14 u8 rep. mode | 15 u8 rep. options | 16 i32 rep. time | 20 i32 rep. value
void MakeAlarmWritePBB(TKVPktOUT &APkt, uint16_t AUser, uint8_t ASenIndex, uint8_t AUnitID, uint8_t AModeID,
                       uint8_t AOptions, int32_t ALow, int32_t AHigh, uint8_t ARepMode, uint8_t ARepOptions,
                       int32_t ARepTime, int32_t ARepValue) {
    Begin(APkt, PBB::kCmdAlarmWrite, 24);
    APkt.InsertUInt16(0, AUser);
    APkt.InsertUInt8(2, ASenIndex);
    APkt.InsertUInt8(3, AUnitID);
    APkt.InsertUInt8(4, AModeID);
    APkt.InsertUInt8(5, AOptions);
    APkt.InsertInt32(6, ALow);
    APkt.InsertInt32(10, AHigh);
    APkt.InsertUInt8(14, ARepMode);
    APkt.InsertUInt8(15, ARepOptions);
    APkt.InsertInt32(16, ARepTime);
    APkt.InsertInt32(20, ARepValue);
    APkt.InsertCheckSum();
}

// 180: 0 u16 user | 2 u8 sensor | 3 u8 flags (4 low alarm on, 8 high alarm on)
void MakeAlarmOnOffPBB(TKVPktOUT &APkt, uint16_t AUser, uint8_t ASenIndex, bool AHighOn, bool ALowOn) {
    constexpr uint8_t kLowOn = 4, kHighOn = 8;
    Begin(APkt, PBB::kCmdAlarmOnOff, 4);
    APkt.InsertUInt16(0, AUser);
    APkt.InsertUInt8(2, ASenIndex);
    APkt.InsertUInt8(3, static_cast<uint8_t>((ALowOn ? kLowOn : 0) | (AHighOn ? kHighOn : 0)));
    APkt.InsertCheckSum();
}

// 181: 0 u16 user | 2 u8 sensor | 3 0
void MakeAlarmResetPBB(TKVPktOUT &APkt, uint16_t AUser, uint8_t ASenIndex) {
    Begin(APkt, PBB::kCmdAlarmReset, 4);
    APkt.InsertUInt16(0, AUser);
    APkt.InsertUInt8(2, ASenIndex);
    APkt.InsertUInt8(3, 0);
    APkt.InsertCheckSum();
}

// 183: 0 u16 user | 2 u8 alarm output mode | 3..5 0 | 6 u32 pulse width
void MakeAlarmPresetPBB(TKVPktOUT &APkt, uint16_t AUser, uint8_t AMode, uint32_t APulseWidth) {
    Begin(APkt, PBB::kCmdAlarmPresetWrite, 10);
    APkt.InsertUInt16(0, AUser);
    APkt.InsertUInt8(2, AMode);
    APkt.InsertUInt32(6, APulseWidth);
    APkt.InsertCheckSum();
}

// ---- reply layouts ----------------------------------------------------------

QString AsciiUpper(const QString &aText) {
    QString s = aText;
    for (QChar &c : s)
        if (c >= QLatin1Char('a') && c <= QLatin1Char('z'))
            c = QChar(c.unicode() - 32);
    return s;
}

// 0: 0 u16 bus id | 2 u8 additional type id (only in replies of more than 2 bytes)
bool GetIdentifyPBB(const TKVPktIN &APkt, TPBBIdentify &AOut) {
    if (APkt.iSizeUse < 2)
        return false;
    AOut.TypeID = APkt.GetTypeID();
    AOut.SerialID = APkt.GetSerialID();
    AOut.BusID = APkt.GetUInt16(0);
    AOut.HasTypeIDAdd = APkt.iSizeUse > 2;
    AOut.TypeIDAdd = AOut.HasTypeIDAdd ? APkt.GetUInt8(2) : 0;
    return true;
}

// 12: 1 u8 max sensors | 2 u16 firmware version | 4 u16 firmware date | 6 u8 hw option 1
//     | 7 u8 hw option 2 | 8 u32 memory size | 12 u32 sector size (byte 0 not read)
bool GetInfoPBB(const TKVPktIN &APkt, TPBBInfo &AOut) {
    if (APkt.iSizeUse < 16)
        return false;
    AOut.TypeID = APkt.GetTypeID();
    AOut.SerialID = APkt.GetSerialID();
    AOut.MaxOfSen = APkt.GetUInt8(1);
    AOut.Version = APkt.GetUInt16(2);
    AOut.Date = APkt.GetUInt16(4);
    AOut.HwOpt1 = APkt.GetUInt8(6);
    AOut.HwOpt2 = APkt.GetUInt8(7);
    AOut.MemSize = APkt.GetUInt32(8);
    AOut.SectorSize = APkt.GetUInt32(12);
    return true;
}

// 16: 0 u8 rec. status | 1 u8 error status | 2 u8 flags | 3 u8 sensor status | 4 u32 clock
//     | 8 u8 battery voltage | 9 u8 battery level | 10 u16 rec. counter | 12 u16 access counter
bool GetStatusPBB(const TKVPktIN &APkt, TPBBStatus &AOut) {
    if (APkt.iSizeUse < 14)
        return false;
    AOut.SerialID = APkt.GetSerialID();
    AOut.RecStatus = APkt.GetUInt8(0);
    AOut.ErrStatus = APkt.GetUInt8(1);
    AOut.Flags = APkt.GetUInt8(2);
    AOut.SenStatus = APkt.GetUInt8(3);
    AOut.DevTime = APkt.GetUInt32(4);
    AOut.BatteryVolt = APkt.GetUInt8(8);
    AOut.Battery = APkt.GetUInt8(9);
    AOut.RecCount = APkt.GetUInt16(10);
    AOut.AccCount = APkt.GetUInt16(12);
    return true;
}

// 32: 0 u8 n | from 2, n records of 24 bytes:
//   0 u8 type id | 1 u8 sensor id | 2 u8 unit id | 3 not read | 4 u16 serial id
//   | 6 u8 sensor options | 7 u8 value options | 8 u16 base cal. date | 10 u16 user cal. date
//   | 12 u32 digit span | 16 i32 range min | 20 i32 range max
bool GetSensorListPBB(const TKVPktIN &APkt, int AMaxSensors, std::vector<TPBBSensorRec> &AOut) {
    AOut.clear();
    if (APkt.iSizeUse < 1)
        return false;
    const uint32_t n = APkt.GetUInt8(0);
    if (n > 0 && 2 + n * PBB::kSensorRecSize > APkt.iSizeUse)
        return false;
    const uint32_t take = std::min<uint32_t>(n, static_cast<uint32_t>(std::max(0, AMaxSensors)));
    for (uint32_t i = 0; i < take; ++i) {
        const uint32_t o = 2 + i * PBB::kSensorRecSize;
        TPBBSensorRec r;
        r.TypeID = APkt.GetUInt8(o);
        r.SensorID = APkt.GetUInt8(o + 1);
        r.UnitID = APkt.GetUInt8(o + 2);
        r.SerialID = APkt.GetUInt16(o + 4);
        r.SenOptions = APkt.GetUInt8(o + 6);
        r.ValOptions = APkt.GetUInt8(o + 7);
        r.BaseCalDate = APkt.GetUInt16(o + 8);
        r.UserCalDate = APkt.GetUInt16(o + 10);
        r.Digits = APkt.GetUInt32(o + 12);
        r.RangeMin = APkt.GetInt32(o + 16);
        r.RangeMax = APkt.GetInt32(o + 20);
        AOut.push_back(r);
    }
    return true;
}

// 48: one u32 per sensor in sensor order
bool GetValuesPBB(const TKVPktIN &APkt, int ACount, std::vector<uint32_t> &AOut) {
    AOut.clear();
    if (ACount < 0 || APkt.iSizeUse < 4u * static_cast<uint32_t>(ACount))
        return false;
    for (int i = 0; i < ACount; ++i)
        AOut.push_back(APkt.GetUInt32(4 * i));
    return true;
}

// 57: 2 u8 unit ONE | 3 u8 unit TWO | 4 i32 ONE | 8 i32 TWO
bool GetCalcPBB(const TKVPktIN &APkt, TPBBCalc &AOut) {
    if (APkt.iSizeUse < 12)
        return false;
    AOut.UnitID[0] = APkt.GetUInt8(2);
    AOut.UnitID[1] = APkt.GetUInt8(3);
    AOut.Param[0] = APkt.GetInt32(4);
    AOut.Param[1] = APkt.GetInt32(8);
    return true;
}

// 61: 2 u8 output unit | 3 u8 format | 4..19 alias (16)
// 59: 2 u8 output unit | 3 u8 format | 4..18 alias (15) | 20 i32 alias min | 24 i32 alias max
//     | 28..32 alias unit (5)
bool GetAliasPBB(const TKVPktIN &APkt, bool AAnalog, TPBBAlias &AOut) {
    if (APkt.iSizeUse < (AAnalog ? 33u : 20u))
        return false;
    AOut.UnitID = APkt.GetUInt8(2);
    const uint8_t fmt = APkt.GetUInt8(3);
    AOut.Prec = fmt & PBB::kFmtPrecMask;
    AOut.IsAbstich = (fmt & PBB::kFmtAbstichBit) != 0;
    AOut.Len = fmt >> PBB::kFmtLenShift;
    if (AAnalog) {
        AOut.Alias = APkt.GetAnsiString(4, kAliasAIWidth);
        AOut.AliasMin = APkt.GetInt32(20);
        AOut.AliasMax = APkt.GetInt32(24);
        AOut.AliasUnit = APkt.GetAnsiString(28, kAliasUnitWidth);
    } else {
        AOut.Alias = APkt.GetAnsiString(4, kAliasWidth);
        AOut.AliasMin = AOut.AliasMax = 0;
        AOut.AliasUnit.clear();
    }
    return true;
}

// 96: 0 u16 user | 2 u8 options | 3 u8 record size without time | 4 u8 control entries
//     | 5 u8 active entry | 6 u16 channel mask | 8..23 name
bool GetRecConfigPBB(const TKVPktIN &APkt, TPBBRecConfig &AOut) {
    if (APkt.iSizeUse < 24)
        return false;
    AOut.User = APkt.GetUInt16(0);
    AOut.Options = APkt.GetUInt8(2);
    AOut.RecSize = APkt.GetUInt8(3);
    AOut.NumOfCtrl = APkt.GetUInt8(4);
    AOut.ActiveCtrl = APkt.GetUInt8(5);
    AOut.ChnMask = APkt.GetUInt16(6);
    AOut.Name = APkt.GetAnsiString(8, kNameWidth);
    return true;
}

// 98: 0 u8 kind | 2 u16 user | 4 u32 start | 8 u32 stop | 12..27 name, then by kind:
//   1: 28 interval (u16 code, or u32 seconds on 32-bit devices)
//   2: 28 u8 table options | 29 u8 n | 30.. n x (u16 count, u16 interval code)
//   3: 28 u8 reference channel | 29 u8 unit | 30 u16 min step | 32 u16 max step (codes) | 34 i32 step value
bool GetCtrlEntryPBB(const TKVPktIN &APkt, bool ADelta32, TPBBCtrlEntry &AOut) {
    if (APkt.iSizeUse < 28)
        return false;
    AOut = TPBBCtrlEntry{};
    AOut.Kind = APkt.GetUInt8(0);
    AOut.User = APkt.GetUInt16(2);
    AOut.Start = APkt.GetUInt32(4);
    AOut.Stop = APkt.GetUInt32(8);
    AOut.Name = APkt.GetAnsiString(12, kNameWidth);
    switch (AOut.Kind) {
    case 1:
        if (APkt.iSizeUse < (ADelta32 ? 32u : 30u))
            return false;
        AOut.Delta = ADelta32 ? APkt.GetUInt32(28) : static_cast<uint32_t>(DecodeInterval16(APkt.GetUInt16(28)));
        break;
    case 2: {
        if (APkt.iSizeUse < 30)
            return false;
        const uint32_t n = APkt.GetUInt8(29);
        if (n > PBB::kMaxTableItems || 30 + 4 * n > APkt.iSizeUse)
            return false;
        AOut.TableOptions = APkt.GetUInt8(28);
        for (uint32_t i = 0; i < n; ++i)
            AOut.Items.emplace_back(APkt.GetUInt16(30 + 4 * i),
                                    static_cast<uint32_t>(DecodeInterval16(APkt.GetUInt16(32 + 4 * i))));
        break;
    }
    case 3:
        if (APkt.iSizeUse < 38)
            return false;
        AOut.RefChn = APkt.GetUInt8(28);
        AOut.EvUnitID = APkt.GetUInt8(29);
        AOut.DeltaMin = static_cast<uint32_t>(DecodeInterval16(APkt.GetUInt16(30)));
        AOut.DeltaMax = static_cast<uint32_t>(DecodeInterval16(APkt.GetUInt16(32)));
        AOut.DeltaVal = APkt.GetInt32(34);
        break;
    default: break;
    }
    return true;
}

// 128: 0 i32 free records | 4 i32 records | 8 u32 first | 12 u32 last | 16 u32 last access
//      | 20 u32 next record (only in replies of more than 20 bytes)
bool GetMemoryPBB(const TKVPktIN &APkt, TPBBMemory &AOut) {
    if (APkt.iSizeUse < 20)
        return false;
    AOut.FreeOfRec = std::max<int32_t>(0, APkt.GetInt32(0));
    AOut.NumOfRec = std::max<int32_t>(0, APkt.GetInt32(4));
    AOut.First = APkt.GetUInt32(8);
    AOut.Last = APkt.GetUInt32(12);
    AOut.Access = APkt.GetUInt32(16);
    AOut.Next = APkt.iSizeUse > 20 && APkt.iSizeUse >= 24 ? APkt.GetUInt32(20) : 0;
    return true;
}

// 182: 0 u8 alarm output mode | 4 i32 pulse width
bool GetAlarmPresetPBB(const TKVPktIN &APkt, TPBBAlarmPreset &AOut) {
    if (APkt.iSizeUse < 8)
        return false;
    AOut.Mode = APkt.GetUInt8(0);
    AOut.PulseWidth = APkt.GetInt32(4);
    return true;
}

// 176: records of 22 bytes: 0 u8 sensor | 1 u8 unit | 2 u8 mode | 3 u8 options | 4 i32 low
//      | 8 i32 high | 12 u8 rep. mode | 13 u8 rep. options | 14 i32 rep. time | 18 i32 rep. value
bool GetAlarmSettingsPBB(const TKVPktIN &APkt, std::vector<TPBBAlarmSettings> &AOut) {
    AOut.clear();
    const uint32_t n = APkt.iSizeUse / PBB::kAlarmSetRecSize;
    if (n == 0)
        return false;
    for (uint32_t i = 0; i < n; ++i) {
        const uint32_t o = i * PBB::kAlarmSetRecSize;
        TPBBAlarmSettings s;
        s.SenIndex = APkt.GetUInt8(o);
        s.UnitID = APkt.GetUInt8(o + 1);
        s.ModeID = APkt.GetUInt8(o + 2);
        s.Options = APkt.GetUInt8(o + 3);
        s.Low = APkt.GetInt32(o + 4);
        s.High = APkt.GetInt32(o + 8);
        s.RepMode = APkt.GetUInt8(o + 12);
        s.RepOptions = APkt.GetUInt8(o + 13);
        s.RepTime = APkt.GetInt32(o + 14);
        s.RepValue = APkt.GetInt32(o + 18);
        AOut.push_back(s);
    }
    return true;
}

// 178: records of 6 bytes: 0 u8 sensor | 1 u8 state | 2 u32 time of the state
bool GetAlarmStatesPBB(const TKVPktIN &APkt, std::vector<TPBBAlarmState> &AOut) {
    AOut.clear();
    const uint32_t n = APkt.iSizeUse / PBB::kAlarmStateRecSize;
    if (n == 0)
        return false;
    for (uint32_t i = 0; i < n; ++i) {
        const uint32_t o = i * PBB::kAlarmStateRecSize;
        AOut.push_back({APkt.GetUInt8(o), APkt.GetUInt8(o + 1), APkt.GetUInt32(o + 2)});
    }
    return true;
}

// 136: whole records of ARecSize + 4 bytes, each u32 time then the values.
// 137: 0 u32 time of the first record (bit 31 a flag, removed) | 4 interval (u32 seconds on
//      32-bit devices, else u16 seconds) | from 8 or 6 records of ARecSize bytes without time;
//      record k has the time first + k x interval.
bool GetRecordsPBB(const TKVPktIN &APkt, uint16_t ARecSize, bool ADelta32, uint32_t AMaxBytes,
                   std::vector<uint8_t> &AOut, uint32_t &ALastTime, int &ANum) {
    ANum = 0;
    if (ARecSize == 0)
        return false;
    const uint32_t withT = ARecSize + 4u;
    const uint8_t cmd = APkt.GetCommand();
    const uint32_t n = APkt.iSizeUse;
    if (cmd == PBB::kRplRecordsWithTimes) {
        if (n == 0 || n % withT != 0 || n > AMaxBytes)
            return false;
        const uint8_t *p = APkt.GetArray(0);
        if (!p)
            return false;
        AOut.insert(AOut.end(), p, p + n);
        ALastTime = APkt.GetUInt32(n - withT);
        ANum = static_cast<int>(n / withT);
        return true;
    }
    if (cmd == PBB::kRplRecordsWithInterval) {
        const uint32_t head = ADelta32 ? 8 : 6;
        if (n <= head || (n - head) % ARecSize != 0)
            return false;
        const uint32_t num = (n - head) / ARecSize;
        if (static_cast<uint64_t>(num) * withT > AMaxBytes)
            return false;
        uint32_t t = APkt.GetUInt32(0) & 0x7FFFFFFFu;
        const uint32_t delta = ADelta32 ? APkt.GetUInt32(4) : APkt.GetUInt16(4);
        const uint8_t *p = APkt.GetArray(head);
        if (!p)
            return false;
        const size_t base = AOut.size();
        AOut.resize(base + static_cast<size_t>(num) * withT);
        uint8_t *o = AOut.data() + base;
        for (uint32_t k = 0; k < num; ++k) {
            CardinalToBuffer(o, 0, t);
            std::copy(p + k * ARecSize, p + (k + 1) * ARecSize, o + 4);
            ALastTime = t;
            t += delta;
            o += withT;
        }
        ANum = static_cast<int>(num);
        return true;
    }
    return false;
}

// 138..142: 0 u32 time | 4 u16 user, then by command:
//   138: 6 u16 action code
//   139: 6 u16 action code | 8 i32 action time | 12 parameter (u32 on 32-bit devices, else u16)
//   140: 6..30 text (25)
//   141: 6 u8 channel | 7 not read | 8 u8 mode | 9 u8 unit | 10 i32 value
//   142: 6 u16 action code | 8..23 action data (16)
bool GetLogItemPBB(const TKVPktIN &APkt, bool ADelta32, TKVFileLOGItem &AOut) {
    const uint8_t cmd = APkt.GetCommand();
    if (cmd < PBB::kRplLogFirst || cmd > PBB::kRplLogLast)
        return false;
    static const uint32_t kMinLen[] = {8, 14, 31, 14, 24};
    const uint8_t what = cmd - PBB::kRplLogFirst;
    uint32_t need = kMinLen[what];
    if (what == 1 && ADelta32)
        need = 16;
    if (APkt.iSizeUse < need)
        return false;
    AOut = TKVFileLOGItem{};
    AOut.SetTime(APkt.GetUInt32(0));
    AOut.SetUser(APkt.GetUInt16(4));
    AOut.SetWhat(what);
    switch (what) {
    case 0: AOut.SetAction(APkt.GetUInt16(6)); break;
    case 1:
        AOut.SetAction(APkt.GetUInt16(6));
        AOut.SetActionTime(APkt.GetInt32(8));
        AOut.SetActionParam(ADelta32 ? APkt.GetUInt32(12) : APkt.GetUInt16(12));
        break;
    case 2: {
        const uint8_t *p = APkt.GetArray(6);
        if (!p)
            return false;
        std::copy(p, p + 25, AOut.raw.begin() + 7);
        break;
    }
    case 3:
        AOut.SetChn(APkt.GetUInt8(6));
        AOut.SetModeID(APkt.GetUInt8(8));
        AOut.SetUnitID(APkt.GetUInt8(9));
        AOut.SetValue(APkt.GetInt32(10));
        break;
    default: {
        AOut.SetActionArr(APkt.GetUInt16(6));
        const uint8_t *p = APkt.GetArray(8);
        if (!p)
            return false;
        std::copy(p, p + 16, AOut.raw.begin() + 9);
        break;
    }
    }
    return true;
}
