#include "mdl/KVGet_MDLV2.h"

#include "base/KVDecl.h"
#include "base/KVValue.h"
#include "mdl/KVTarget_MDLV2.h"

#include <algorithm>
#include <cmath>

using namespace MDLV2;

namespace {

constexpr uint8_t kNoIndex = 255; // "no active control job"
constexpr int32_t kDefaultMaxCtrl = 16;
constexpr int kVersionXL = 21000;
constexpr int kVersionFSP = 21500;
constexpr int kVersionV3 = 30000;
constexpr int kDisplayLenClassic = 10; // the classic option replies carry no length

bool Fits(const TKVPkt &P, uint32_t pos, uint32_t width) { return static_cast<uint64_t>(pos) + width <= P.iSizeUse; }

// A text field, cut at the end of the reply.
QString Text(const TKVPkt &P, uint32_t pos, uint32_t len) {
    if (pos >= P.iSizeUse)
        return QString();
    len = std::min(len, P.iSizeUse - pos);
    return P.GetAnsiString(static_cast<uint16_t>(pos), static_cast<uint16_t>(len));
}

int32_t RoundSingle(float f) {
    if (!std::isfinite(f))
        return 0;
    return static_cast<int32_t>(std::clamp<double>(std::nearbyint(f), -2147483648.0, 2147483647.0));
}

void BaseUnits(TPbMDLParam &r) {
    r.GOKInBaseUnit = ValToBaseUnit(r.GOKUnit, r.GOK);
    r.ROKInBaseUnit = ValToBaseUnit(r.ROKUnit, r.ROK);
}

// The sensors convert datums with their own copies of the slot's heights:
// a new measuring point reaches them with the reply that brought it, not
// with the next reading of their options.
void CopyHeightsToSensors(TPbMDL &pb) {
    for (int j = 0; j < std::clamp(pb.NumOfSen, 0, kMaxSenPerPB); ++j) {
        TSenMDL &s = pb.SEN[size_t(j)];
        if (pb.IsROKDefined())
            s.READ.dROK = pb.READ.ROKInBaseUnit;
        if (pb.IsGOKDefined())
            s.READ.dGOK = pb.READ.GOKInBaseUnit;
    }
}

// The P4 parameter fields of one sensor: u8 +2 unit, i32 +4 and +8 the two
// parameters (or Singles on V3), copied reference values.
void SenParam(TSenMDL &s, const TPbMDL &pb, int unit, double p1, double p2, bool copyAlways) {
    s.READ.iParamUnitID = unit;
    s.READ.dParam1 = p1;
    s.READ.dParam2 = p2;
    s.READ.bParamExist = unit != 0;
    if (copyAlways || pb.IsROKDefined())
        s.READ.dROK = pb.READ.ROKInBaseUnit;
    if (copyAlways || pb.IsGOKDefined())
        s.READ.dGOK = pb.READ.GOKInBaseUnit;
}

} // namespace

// 0: u64 0 connection id | 8 text 16 name; type and serial id from the header
bool GetIdentMDL(const TKVPkt &P, TKVTarget_MDLV2 &T) {
    if (!Fits(P, 0, kIdentSize))
        return false;
    T.MAIN.iTypeID = P.GetTypeID();
    T.MAIN.iSerialID = P.GetSerialID();
    T.MAIN.i64WinConID = P.GetInt64(0);
    T.MAIN.sNameID = Text(P, 8, 16);
    return true;
}

// 12: 0 text 8 version | u8 8 AI | u8 9 DI | u8 10 PB | u8 11 AO | u8 12 DO;
// from 84 bytes on also u16 24 / 26 largest packet PC->logger / logger->PC,
// 28 text 16 flash, 44 root, 52 bin, 60 rec, 68 log, 76 usr (text 8 each).
bool GetVersionMDL(const TKVPkt &P, TKVTarget_MDLV2 &T) {
    if (!Fits(P, 0, 11))
        return false;
    TMainMDL &m = T.MAIN;
    m.sVersion = Text(P, 0, 8);
    const int v = TKVTarget_MDLV2::GetVersionInt(m.sVersion);
    m.bCanDoXL = v >= kVersionXL;
    m.bCanDoFSP = v >= kVersionFSP;
    m.bV3xx = m.bCanDoAO = m.bCanDoDO = v >= kVersionV3;
    m.iNumOfAI = P.GetUInt8(8);
    m.iNumOfDI = P.GetUInt8(9);
    m.iNumOfPB = P.GetUInt8(10);
    if (m.bCanDoAO && Fits(P, 11, 1))
        m.iNumOfAO = P.GetUInt8(11);
    if (m.bCanDoDO && Fits(P, 12, 1))
        m.iNumOfDO = P.GetUInt8(12);
    if (P.iSizeUse >= kVersionLong) {
        m.iMaxPCtoMDLPktSize = P.GetUInt16(24);
        m.iMaxMDLtoPCPktSize = P.GetUInt16(26);
        m.sFLASH = Text(P, 28, 16);
        m.sROOT = Text(P, 44, 8);
        m.sBIN = Text(P, 52, 8);
        m.sREC = Text(P, 60, 8);
        m.sLOG = Text(P, 68, 8);
        m.sUSR = Text(P, 76, 8);
    }
    return true;
}

// 13: 0 text 32
bool GetOSVersionMDL(const TKVPkt &P, TKVTarget_MDLV2 &T) {
    T.MAIN.sOSVersion = Text(P, 0, 32);
    return true;
}

// 16: u8 0 recording status | u8 1 error status | u8 2 flags | u8 3 options | i32 4 logger time
namespace {
bool StatusBlock(const TKVPkt &P, uint32_t B, TKVTarget_MDLV2 &T) {
    if (!Fits(P, B, kStatusSize))
        return false;
    T.STATUS.iRecStatus = P.GetUInt8(B);
    T.STATUS.iErrStatus = P.GetUInt8(B + 1);
    T.STATUS.iFlags = P.GetUInt8(B + 2);
    T.STATUS.iOptions = P.GetUInt8(B + 3);
    T.TIME.Actual = P.GetUInt32(B + 4);
    return true;
}
} // namespace

bool GetStatusMDL(const TKVPkt &P, TKVTarget_MDLV2 &T) { return StatusBlock(P, 0, T); }

// 192: 0 text 4 PIN | u8 4 modem used | u8 5 PIN used
bool GetModemMDL(const TKVPkt &P, TKVTarget_MDLV2 &T) {
    if (!Fits(P, 0, kModemSize))
        return false;
    T.MODEM.sPIN = Text(P, 0, 4);
    T.MODEM.bUseModem = P.GetUInt8(4) != 0;
    T.MODEM.bUsePIN = P.GetUInt8(5) != 0;
    return true;
}

// A1 (32): u8 1 sensor id | u8 2 unit | u16 4 byte offset | i32 6 digits | i32 10 min | i32 14 max
bool GetAIDefMDL(const TKVPkt &P, uint32_t B, TKVTarget_MDLV2 &T, int n) {
    if (n < 0 || n >= kMaxAI_MDL || !Fits(P, B, 18))
        return false;
    TSenMDL &s = T.AI[size_t(n)];
    s.SensorID = P.GetUInt8(B + 1);
    s.UnitID = P.GetUInt8(B + 2);
    s.ByteOffset = P.GetUInt16(B + 4);
    s.Digits = P.GetInt32(B + 6);
    s.RangeMin = P.GetInt32(B + 10);
    s.RangeMax = P.GetInt32(B + 14);
    s.GroupIdx = n;
    s.Group = kGroupAI;
    s.CalcFactor();
    return true;
}

// A2 (48): u8 1 median | u8 3 precision | 4 text 16 alias | 20 text 8 unit |
// i32 28 min x 1000 | i32 32 max x 1000
bool GetAIOptMDL(const TKVPkt &P, uint32_t B, TKVTarget_MDLV2 &T, int n) {
    if (n < 0 || n >= kMaxAI_MDL || !Fits(P, B, 36))
        return false;
    TSenMDLParam &r = T.AI[size_t(n)].READ;
    r.iMedian = P.GetUInt8(B + 1);
    r.iLen = kDisplayLenClassic;
    r.iPrec = P.GetUInt8(B + 3);
    r.sAlias = Text(P, B + 4, 16);
    r.sAliasUnit = Text(P, B + 20, 8);
    r.dRangeMin = P.GetInt32(B + 28) / 1000.0;
    r.dRangeMax = P.GetInt32(B + 32) / 1000.0;
    return true;
}

// D1 (33): u8 1 sensor id | u16 4 byte offset
bool GetDIDefMDL(const TKVPkt &P, uint32_t B, TKVTarget_MDLV2 &T, int n) {
    if (n < 0 || n >= kMaxDI_MDL || !Fits(P, B, 6))
        return false;
    TSenMDL &s = T.DI[size_t(n)];
    s.SensorID = P.GetUInt8(B + 1);
    s.ByteOffset = P.GetUInt16(B + 4);
    s.GroupIdx = n;
    s.Group = kGroupDI;
    return true;
}

// D2 (50): 4 text 16 alias | 20 text 8 off | 28 text 8 on
bool GetDITextMDL(const TKVPkt &P, uint32_t B, TKVTarget_MDLV2 &T, int n) {
    if (n < 0 || n >= kMaxDI_MDL || !Fits(P, B, 36))
        return false;
    TSenMDLParam &r = T.DI[size_t(n)].READ;
    r.sAlias = Text(P, B + 4, 16);
    r.sAliasOFF = Text(P, B + 20, 8);
    r.sAliasON = Text(P, B + 28, 8);
    return true;
}

// 40: u32 per input; the low 16 bits are the raw value.
bool GetValuesAIMDL(const TKVPkt &P, TKVTarget_MDLV2 &T) {
    const int n = T.NumAI();
    if (!Fits(P, 0, 4u * uint32_t(n)))
        return false;
    for (int i = 0; i < n; ++i)
        T.AI[size_t(i)].ValueDig = P.GetUInt32(4u * i) & 0xFFFF;
    return true;
}

// 41: u32 0 input states
bool GetValuesDIMDL(const TKVPkt &P, TKVTarget_MDLV2 &T) {
    if (!Fits(P, 0, 4))
        return false;
    T.STATUS.iValueDI = P.GetUInt32(0);
    T.AssignValueDI(T.STATUS.iValueDI);
    return true;
}

// P1 (64): u8 2 ground unit | u8 3 reference unit | i32 4 ground | i32 8 reference |
// i32 12 density | 16 text 16 name
bool GetPrbParamMDL(const TKVPkt &P, TKVTarget_MDLV2 &T, int slot) {
    if (slot < 0 || slot >= kMaxPB_MDL || !Fits(P, 0, 32))
        return false;
    TPbMDLParam &r = T.PB[size_t(slot)].READ;
    r.GOKUnit = P.GetUInt8(2);
    r.ROKUnit = P.GetUInt8(3);
    r.GOK = P.GetInt32(4);
    r.ROK = P.GetInt32(8);
    r.MediaDensity = P.GetInt32(12);
    r.Name = Text(P, 16, 16);
    BaseUnits(r);
    CopyHeightsToSensors(T.PB[size_t(slot)]);
    return true;
}

// 164 for one slot's settings: u8[8] the request's slot flags | 8 bytes
// slot header | settings block: u8 +0 255 | text 16 at +4 name | Single +20
// casing top (m) | +24 ground level (m) | +28 density (g/cm3); so the name
// lies at 20 and the three Singles at 36, 40 and 44.
bool GetPrbParamV3MDL(const TKVPkt &P, TKVTarget_MDLV2 &T, int slot) {
    constexpr int32_t kUnitMm = 33;
    if (slot < 0 || slot >= kMaxPB_MDL || !Fits(P, 0, 48))
        return false;
    TPbMDLParam &r = T.PB[size_t(slot)].READ;
    r.Name = Text(P, 20, 16);
    // Singles in m and kg/m3 from outside: clamped, never cast unchecked.
    r.ROK = RoundSingle(P.GetSingle(36) * 1000.0f);
    r.GOK = RoundSingle(P.GetSingle(40) * 1000.0f);
    r.ROKUnit = r.GOKUnit = kUnitMm;
    r.MediaDensity = RoundSingle(P.GetSingle(44) * 1000.0f);
    BaseUnits(r);
    CopyHeightsToSensors(T.PB[size_t(slot)]);
    return true;
}

// P2 (18): u8 1 sensors | u8 2 type | u16 4 serial | u8 6 battery volt | u8 7 battery
bool GetPrbIdentMDL(const TKVPkt &P, TKVTarget_MDLV2 &T, int slot) {
    if (slot < 0 || slot >= kMaxPB_MDL || !Fits(P, 0, 8))
        return false;
    TPbMDL &pb = T.PB[size_t(slot)];
    pb.NumOfSen = std::clamp<int>(P.GetUInt8(1), 0, kMaxSenPerPB);
    pb.iTypeID = P.GetUInt8(2);
    pb.iSerialID = P.GetUInt16(4);
    pb.BatteryVolt = P.GetUInt8(6);
    pb.Battery = P.GetUInt8(7);
    return true;
}

namespace {
// P3 fields of one sensor from ABase: u8 +2 type | +3 sensor id | +4 unit |
// u16 +6 byte offset | i32 +8 digits | +12 min | +16 max
void SenDef(const TKVPkt &P, uint32_t b, TSenMDL &s, int slot, int j) {
    s.Clear();
    s.Init(P.GetUInt8(b + 2), P.GetUInt8(b + 3), P.GetUInt8(b + 4), P.GetInt32(b + 8), P.GetInt32(b + 12),
           P.GetInt32(b + 16), kGroupPB, slot, j, P.GetUInt16(b + 6));
}
} // namespace

// P3 (34): u8 1 sensors (1..8), sensor j's 18-byte record at 18 j
bool GetSenDefsMDL(const TKVPkt &P, TKVTarget_MDLV2 &T, int slot) {
    if (slot < 0 || slot >= kMaxPB_MDL || !Fits(P, 0, 2))
        return false;
    const int n = P.GetUInt8(1);
    TPbMDL &pb = T.PB[size_t(slot)];
    if (n < 1 || n > kMaxSenPerPB)
        return true; // a count the image cannot hold is not taken
    if (!Fits(P, 0, 18u * uint32_t(n)))
        return false;
    pb.NumOfSen = n;
    for (int j = 0; j < n; ++j)
        SenDef(P, 18u * j, pb.SEN[size_t(j)], slot, j);
    pb.NotePrsSensor();
    return true;
}

// P4 (52): 16 bytes per sensor: u8 +0 flags; bit 0: u8 +2 parameter unit,
// i32 +4, +8 parameters; bit 1: u8 +12 unit, u8 +15 precision
bool GetSenOptsMDL(const TKVPkt &P, TKVTarget_MDLV2 &T, int slot, bool copyAlways) {
    if (slot < 0 || slot >= kMaxPB_MDL)
        return false;
    TPbMDL &pb = T.PB[size_t(slot)];
    const int n = std::clamp(pb.NumOfSen, 0, kMaxSenPerPB);
    if (!Fits(P, 0, 16u * uint32_t(n)))
        return false;
    for (int j = 0; j < n; ++j) {
        const uint32_t b = 16u * j;
        TSenMDL &s = pb.SEN[size_t(j)];
        const uint8_t fl = P.GetUInt8(b);
        if (fl & 0x01)
            SenParam(s, pb, P.GetUInt8(b + 2), P.GetInt32(b + 4), P.GetInt32(b + 8), copyAlways);
        if (fl & 0x02) {
            s.READ.iUnitID = P.GetUInt8(b + 12);
            s.READ.iLen = kDisplayLenClassic;
            s.READ.iPrec = P.GetUInt8(b + 15);
        }
    }
    return true;
}

// 42: u32 per sensor; values above 65535 are taken as 65535
bool GetValuesSlotMDL(const TKVPkt &P, TKVTarget_MDLV2 &T, int slot) {
    if (slot < 0 || slot >= kMaxPB_MDL)
        return false;
    TPbMDL &pb = T.PB[size_t(slot)];
    const int n = std::clamp(pb.NumOfSen, 0, kMaxSenPerPB);
    if (!Fits(P, 0, 4u * uint32_t(n)))
        return false;
    for (int j = 0; j < n; ++j)
        pb.SEN[size_t(j)].ValueDig = static_cast<int32_t>(std::min<uint32_t>(P.GetUInt32(4u * j), 0xFFFF));
    return true;
}

// 56: u8 0 count; from 2, 58 bytes per input: A1 at +0, A2 at +18, u32 +54 value
bool GetAIConfigXLMDL(const TKVPkt &P, TKVTarget_MDLV2 &T) {
    if (!Fits(P, 0, 2))
        return false;
    const int n = std::min<int>(P.GetUInt8(0), T.NumAI());
    if (!Fits(P, 2, 58u * uint32_t(n)))
        return false;
    for (int i = 0; i < n; ++i) {
        const uint32_t b = 2 + 58u * i;
        GetAIDefMDL(P, b, T, i);
        GetAIOptMDL(P, b + 18, T, i);
        T.AI[size_t(i)].ValueDig = static_cast<int32_t>(P.GetUInt32(b + 54));
    }
    return true;
}

// 57: u8 0 count; from 2, 38 bytes per input: D1 at +0, D2 shifted by 2;
// the last 4 bytes of the reply hold the input states
bool GetDIConfigXLMDL(const TKVPkt &P, TKVTarget_MDLV2 &T) {
    if (!Fits(P, 0, 2))
        return false;
    const int n = std::min<int>(P.GetUInt8(0), T.NumDI());
    if (!Fits(P, 2, 38u * uint32_t(n) + 4))
        return false;
    for (int i = 0; i < n; ++i) {
        const uint32_t b = 2 + 38u * i;
        GetDIDefMDL(P, b, T, i);
        GetDITextMDL(P, b + 2, T, i);
    }
    const uint32_t states = P.GetUInt32(P.iSizeUse - 4);
    for (int i = 0; i < n; ++i)
        T.DI[size_t(i)].ValueDig = (states >> i) & 1u;
    return true;
}

// 58: u8 0 count; from 2 one record per slot (P5): u8 +2 ground unit, +3
// reference unit, i32 +4 ground, +8 reference, +12 density, +16 text 16 name,
// u8 +32 sensors, +33 type, u16 +34 serial, u8 +36 battery volt, +37 battery;
// then 40 bytes per sensor: the P3 fields, u8 +20 option flags with the P4
// fields shifted by 20, u32 +36 raw value
bool GetPBConfigXLMDL(const TKVPkt &P, TKVTarget_MDLV2 &T) {
    if (!Fits(P, 0, 2))
        return false;
    const int n = std::min<int>(P.GetUInt8(0), T.NumPB());
    uint32_t b = 2;
    for (int i = 0; i < n; ++i) {
        if (!Fits(P, b, 38))
            return false;
        TPbMDL &pb = T.PB[size_t(i)];
        pb.Clear();
        TPbMDLParam &r = pb.READ;
        r.GOKUnit = P.GetUInt8(b + 2);
        r.ROKUnit = P.GetUInt8(b + 3);
        r.GOK = P.GetInt32(b + 4);
        r.ROK = P.GetInt32(b + 8);
        r.MediaDensity = P.GetInt32(b + 12);
        r.Name = Text(P, b + 16, 16);
        BaseUnits(r);
        const int ns = P.GetUInt8(b + 32);
        pb.iTypeID = P.GetUInt8(b + 33);
        pb.iSerialID = P.GetUInt16(b + 34);
        pb.BatteryVolt = P.GetUInt8(b + 36);
        pb.Battery = P.GetUInt8(b + 37);
        b += 38;
        if (ns < 1 || ns > kMaxSenPerPB)
            continue;
        if (!Fits(P, b, 40u * uint32_t(ns)))
            return false;
        pb.NumOfSen = ns;
        for (int j = 0; j < ns; ++j, b += 40) {
            TSenMDL &s = pb.SEN[size_t(j)];
            SenDef(P, b, s, i, j);
            const uint8_t fl = P.GetUInt8(b + 20);
            if (fl & 0x01)
                SenParam(s, pb, P.GetUInt8(b + 22), P.GetInt32(b + 24), P.GetInt32(b + 28), false);
            if (fl & 0x02) {
                s.READ.iUnitID = P.GetUInt8(b + 32);
                s.READ.iLen = kDisplayLenClassic;
                s.READ.iPrec = P.GetUInt8(b + 35);
            }
            s.ValueDig = static_cast<int32_t>(P.GetUInt32(b + 36));
        }
        pb.NotePrsSensor();
    }
    return true;
}

// R1 (24): i32 0 records | 4 first | 8 last | 12 next
bool GetRecCountersMDL(const TKVPkt &P, uint32_t B, TKVTarget_MDLV2 &T) {
    if (!Fits(P, B, 16))
        return false;
    T.READ.iNumOfRec = P.GetInt32(B);
    T.TIME.First = P.GetUInt32(B + 4);
    T.TIME.Last = P.GetUInt32(B + 8);
    T.TIME.Next = P.GetUInt32(B + 12);
    return true;
}

namespace {
void CtrlCounts(const TKVPkt &P, uint32_t B, TRecordMDL &r) {
    r.iNumOfCtrl = std::min<int>(P.GetUInt8(B + 4), kMaxCtrl_MDL);
    const uint8_t active = P.GetUInt8(B + 5);
    r.iActiveCtrl = active == kNoIndex ? -1 : active;
    const uint8_t maxCtrl = P.GetUInt8(B + 10);
    r.MaxCtrl = maxCtrl == 0 ? kDefaultMaxCtrl : maxCtrl;
}
} // namespace

// R2 (96): u16 0 user | u8 2 options | u8 4 control jobs | u8 5 active job
// (255 none) | u16 6 record size with time | u16 8 record counter | u8 10
// most control jobs (0: 16) | u32 12 DI mask | 16 AI mask | 20 PB mask | 28 text 16 name
bool GetRecOverviewMDL(const TKVPkt &P, uint32_t B, TKVTarget_MDLV2 &T) {
    if (!Fits(P, B, 44))
        return false;
    TRecordMDL &r = T.READ;
    r.User = WordToUserID(P.GetUInt16(B));
    r.iOptions = P.GetUInt8(B + 2);
    CtrlCounts(P, B, r);
    r.iRecSizeWithT = P.GetUInt16(B + 6);
    r.iRecCounter = P.GetUInt16(B + 8);
    r.iMaskDI = P.GetUInt32(B + 12);
    r.iMaskAI = P.GetUInt32(B + 16);
    r.iMaskPB = P.GetUInt32(B + 20);
    r.Name = Text(P, B + 28, 16);
    T.AssignRecStatusToSen();
    T.AssignValueOfsToSen();
    return true;
}

bool GetCtrlCountsMDL(const TKVPkt &P, TKVTarget_MDLV2 &T) {
    if (!Fits(P, 0, 11))
        return false;
    CtrlCounts(P, 0, T.READ);
    return true;
}

// C1 (98), 94 bytes: u8 0 kind (1 interval, 2 table) | u16 2 user | i32 4
// start | i32 8 stop | 12 text 16 name | kind 1: i32 28 interval in s |
// kind 2: u8 28 table options, u8 29 rows, row r: u16 30+4r count, u16 32+4r interval code
bool GetCtrlMDL(const TKVPkt &P, uint32_t B, TControlMDL &C) {
    if (!Fits(P, B, 30))
        return false;
    C.iOptions = P.GetUInt8(B);
    C.User = WordToUserID(P.GetUInt16(B + 2));
    C.Start = P.GetUInt32(B + 4);
    C.Stop = P.GetUInt32(B + 8);
    C.Name = Text(P, B + 12, 16);
    if (C.iOptions == 1) {
        C.DELTA = Fits(P, B + 28, 4) ? P.GetUInt32(B + 28) : 0;
    } else if (C.iOptions == 2) {
        C.TABLE.iOptions = P.GetUInt8(B + 28);
        int rows = std::min<int>(P.GetUInt8(B + 29), kMaxCtrlTabItems);
        while (rows > 0 && !Fits(P, B + 30 + 4u * uint32_t(rows - 1), 4))
            --rows;
        C.TABLE.NumOfItem = rows;
        for (int r = 0; r < rows; ++r) {
            C.TABLE.Item[size_t(r)].count = P.GetUInt16(B + 30 + 4u * r);
            C.TABLE.Item[size_t(r)].delta = P.GetUInt16(B + 32 + 4u * r);
        }
    }
    return true;
}

// 112: 0 text 28 site | 32 text 28 measuring point
bool GetLocationMDL(const TKVPkt &P, TKVTarget_MDLV2 &T) {
    if (!Fits(P, 0, 60))
        return false;
    T.READ.TS_Name = Text(P, 0, 28);
    T.READ.MP_Name = Text(P, 32, 28);
    return true;
}

// R3 (101): R1 at 0 | R2 at 16 | 60 text 28 site | 92 text 28 point | from
// 124 the control jobs, 94 bytes each (C1). Jobs that the reply does not hold
// in full are not taken.
bool GetRecOverviewAllMDL(const TKVPkt &P, TKVTarget_MDLV2 &T) {
    if (!Fits(P, 0, 124) || !GetRecCountersMDL(P, 0, T) || !GetRecOverviewMDL(P, 16, T))
        return false;
    T.READ.TS_Name = Text(P, 60, 28);
    T.READ.MP_Name = Text(P, 92, 28);
    const int room = static_cast<int>((P.iSizeUse - 124) / kCtrlSize);
    T.READ.iNumOfCtrl = std::min(T.READ.iNumOfCtrl, room);
    for (int k = 0; k < T.READ.iNumOfCtrl; ++k)
        GetCtrlMDL(P, 124 + kCtrlSize * uint32_t(k), T.READ.CTRL[size_t(k)]);
    return true;
}

namespace {
// The 4-byte raw-value block of the V3 replies.
bool ValueBlockV3(const TKVPkt &P, uint32_t &b, int32_t &AValue) {
    if (!Fits(P, b, 4))
        return false;
    AValue = static_cast<int32_t>(P.GetUInt32(b));
    b += 4;
    return true;
}

// The option blocks of one analog input from b, by flag bits 1 to 6:
//   bit 1 (44) +4 text 16 alias, +20 text 8 unit, Single +28 / +32 range
//   bit 2 (4) +0 median | bit 3 (8) +0 length, +1 precision
//   bits 4 and 5 (12 each) skipped | bit 6 (4) raw value
bool AIBlocksV3(const TKVPkt &P, uint32_t &b, uint8_t fl, TSenMDL &s) {
    if (fl & 0x02) {
        if (!Fits(P, b, 44))
            return false;
        s.READ.sAlias = Text(P, b + 4, 16);
        s.READ.sAliasUnit = Text(P, b + 20, 8);
        s.READ.dRangeMin = P.GetSingle(b + 28);
        s.READ.dRangeMax = P.GetSingle(b + 32);
        b += 44;
    }
    if (fl & 0x04) {
        if (!Fits(P, b, 4))
            return false;
        s.READ.iMedian = P.GetUInt8(b);
        b += 4;
    }
    if (fl & 0x08) {
        if (!Fits(P, b, 8))
            return false;
        s.READ.iLen = P.GetUInt8(b);
        s.READ.iPrec = P.GetUInt8(b + 1);
        b += 8;
    }
    b += (fl & 0x10 ? 12 : 0) + (fl & 0x20 ? 12 : 0);
    return !(fl & 0x40) || ValueBlockV3(P, b, s.ValueDig);
}

// The 36-byte text block of a digital input: +4 text 16 alias, +20 text 8
// off state, +28 text 8 on state.
bool DITextBlockV3(const TKVPkt &P, uint32_t &b, TSenMDL &s) {
    if (!Fits(P, b, 36))
        return false;
    s.READ.sAlias = Text(P, b + 4, 16);
    s.READ.sAliasOFF = Text(P, b + 20, 8);
    s.READ.sAliasON = Text(P, b + 28, 8);
    b += 36;
    return true;
}
} // namespace

// V1 (160): u32 0 selector | u8 4 flags; from 8 per selected input the blocks
// of the flags: bit 0 (20) definition, bit 1 (44) texts and range, bit 2 (4)
// median, bit 3 (8) length and precision, bits 4, 5 (12 each) skipped, bit 6 (4) value
bool GetAIConfigV3MDL(const TKVPkt &P, TKVTarget_MDLV2 &T) {
    if (!Fits(P, 0, 8))
        return false;
    const uint32_t sel = P.GetUInt32(0);
    const uint8_t fl = P.GetUInt8(4);
    uint32_t b = 8;
    for (int n = 0; n < T.NumAI(); ++n) {
        if (!((sel >> n) & 1u))
            continue;
        TSenMDL &s = T.AI[size_t(n)];
        if (fl & 0x01) {
            if (!Fits(P, b, 20))
                return false;
            s.SensorID = P.GetUInt8(b + 1);
            s.UnitID = P.GetUInt8(b + 2);
            s.ui8UserRights = P.GetUInt8(b + 3);
            s.ByteOffset = P.GetUInt16(b + 4);
            s.Digits = P.GetInt32(b + 8);
            s.RangeMin = RoundSingle(P.GetSingle(b + 12));
            s.RangeMax = RoundSingle(P.GetSingle(b + 16));
            s.GroupIdx = n;
            s.Group = kGroupAI;
            s.CalcFactor();
            b += 20;
        }
        if (!AIBlocksV3(P, b, fl, s))
            return false;
    }
    return true;
}

// V2 (162): u32 0 selector | u8 4 flags | with bit 6 u32 8 states; records
// from 8 (12 with states): bit 0 (8) definition, bit 1 (36) texts. A digital
// input has no other blocks.
bool GetDIConfigV3MDL(const TKVPkt &P, TKVTarget_MDLV2 &T) {
    if (!Fits(P, 0, 8))
        return false;
    const uint32_t sel = P.GetUInt32(0);
    const uint8_t fl = P.GetUInt8(4);
    uint32_t b = 8;
    if (fl & 0x40) {
        if (!Fits(P, 8, 4))
            return false;
        const uint32_t states = P.GetUInt32(8);
        for (int n = 0; n < T.NumDI(); ++n)
            T.DI[size_t(n)].ValueDig = (states >> n) & 1u;
        b = 12;
    }
    for (int n = 0; n < T.NumDI(); ++n) {
        if (!((sel >> n) & 1u))
            continue;
        TSenMDL &s = T.DI[size_t(n)];
        if (fl & 0x01) {
            if (!Fits(P, b, 8))
                return false;
            s.SensorID = P.GetUInt8(b + 1);
            s.ui8UserRights = P.GetUInt8(b + 3);
            s.ByteOffset = P.GetUInt16(b + 4);
            s.GroupIdx = n;
            s.Group = kGroupDI;
            b += 8;
        }
        if ((fl & 0x02) && !DITextBlockV3(P, b, s))
            return false;
    }
    return true;
}

// V3 (164): u8 0..7 flags per slot; from 8 per slot with flags an 8-byte
// header (u8 +1 sensors, +2 type, u16 +4 serial), with bit 1 the 36-byte
// probe block (+4 text 16 name, Single +20 reference, +24 ground, +28
// density, each / 1000), then per sensor: bit 0 (20) definition, bit 2 (4)
// skipped, bit 3 (8) length, precision, unit, mode, bit 4 (12) skipped, bit 5
// (12) u8 +2 parameter unit, Single +4, +8 parameters, bit 6 (4) value
bool GetPBConfigV3MDL(const TKVPkt &P, TKVTarget_MDLV2 &T) {
    constexpr int32_t kUnitPerThousand = 33;
    if (!Fits(P, 0, 8))
        return false;
    uint32_t b = 8;
    for (int i = 0; i < T.NumPB(); ++i) {
        TPbMDL &pb = T.PB[size_t(i)];
        pb.ui8ChangeMask = 0;
        const uint8_t fl = P.GetUInt8(uint32_t(i));
        if (!fl)
            continue;
        if (!Fits(P, b, 8))
            return false;
        const int ns = P.GetUInt8(b + 1);
        if (ns == 0) {
            pb.SetAsRemoved();
        } else {
            pb.Clear();
            pb.NumOfSen = std::min(ns, kMaxSenPerPB);
            pb.iTypeID = P.GetUInt8(b + 2);
            pb.iSerialID = P.GetUInt16(b + 4);
        }
        b += 8;
        if (fl & 0x02) {
            if (!Fits(P, b, 36))
                return false;
            TPbMDLParam &r = pb.READ;
            r.Name = Text(P, b + 4, 16);
            r.ROKUnit = r.GOKUnit = kUnitPerThousand;
            r.ROK = RoundSingle(P.GetSingle(b + 20) * 1000.0f);
            r.GOK = RoundSingle(P.GetSingle(b + 24) * 1000.0f);
            r.MediaDensity = RoundSingle(P.GetSingle(b + 28) * 1000.0f);
            BaseUnits(r);
            CopyHeightsToSensors(pb);
            pb.ui8ChangeMask |= 0x02;
            T.CHANGES.SetCLR_PB(i, 0x02);
            b += 36;
        }
        // More than 8 sensors cannot be held; such a slot's sensor blocks
        // are not read, and the slot ends the reply.
        if (ns > kMaxSenPerPB)
            return true;
        for (int j = 0; j < ns; ++j) {
            TSenMDL &s = pb.SEN[size_t(j)];
            if (fl & 0x01) {
                if (!Fits(P, b, 20))
                    return false;
                s.Clear();
                s.Init(P.GetUInt8(b), P.GetUInt8(b + 1), P.GetUInt8(b + 2), P.GetInt32(b + 8),
                       RoundSingle(P.GetSingle(b + 12)), RoundSingle(P.GetSingle(b + 16)), kGroupPB, i, j,
                       P.GetUInt16(b + 4));
                s.ui8UserRights = P.GetUInt8(b + 3);
                b += 20;
            }
            if (fl & 0x04)
                b += 4;
            if (fl & 0x08) {
                if (!Fits(P, b, 8))
                    return false;
                s.READ.iLen = P.GetUInt8(b);
                s.READ.iPrec = P.GetUInt8(b + 1);
                s.READ.iUnitID = P.GetUInt8(b + 2);
                s.READ.iModeID = P.GetUInt8(b + 3);
                b += 8;
            }
            if (fl & 0x10)
                b += 12;
            if (fl & 0x20) {
                if (!Fits(P, b, 12))
                    return false;
                SenParam(s, pb, P.GetUInt8(b + 2), P.GetSingle(b + 4), P.GetSingle(b + 8), false);
                b += 12;
            }
            if ((fl & 0x40) && !ValueBlockV3(P, b, s.ValueDig))
                return false;
        }
        pb.NotePrsSensor();
    }
    return true;
}

// 214: u8 i visible (pages 0..7) | 8 + 24 i text 24 name
bool GetDesktopMainMDL(const TKVPkt &P, TKVTarget_MDLV2 &T) {
    for (int i = 0; i < kDesktopTabs; ++i) {
        TKVDesktopTabs &tab = T.DESK.Tabs[size_t(i)];
        tab.IsVisible = Fits(P, uint32_t(i), 1) && P.GetUInt8(uint32_t(i)) != 0;
        tab.Name = Text(P, 8 + 24u * i, 24);
    }
    return true;
}

// K1 (208), 24 elements of 24 bytes: u8 +0 group | +1 index | +2 sub-index |
// u16 +4 top | u16 +6 left | u8 +8 length | +9 precision | +10 unit | +11 mode | +12 text 12 header
bool GetDesktopPageMDL(const TKVPkt &P, TKVTarget_MDLV2 &T, int page) {
    if (page < 0 || page >= kDesktopTabs)
        return false;
    T.DESK.ClearTab(page);
    TKVDesktopTabs &tab = T.DESK.Tabs[size_t(page)];
    const int n = std::min<int>(static_cast<int>(P.iSizeUse / kDeskElemSize), kDesktopItems);
    for (int k = 0; k < n; ++k) {
        const uint32_t b = kDeskElemSize * uint32_t(k);
        TKVDesktopElem &e = tab.Items[size_t(k)];
        e.Group = P.GetUInt8(b);
        e.GroupIdx = P.GetUInt8(b + 1);
        e.GroupSubIdx = P.GetUInt8(b + 2);
        e.Top = P.GetUInt16(b + 4);
        e.Left = P.GetUInt16(b + 6);
        e.Len = P.GetUInt8(b + 8);
        e.Prec = P.GetUInt8(b + 9);
        e.UnitID = P.GetUInt8(b + 10);
        e.ModeID = P.GetUInt8(b + 11);
        e.Header = Text(P, b + 12, 12);
        e.Sensor = nullptr;
        e.Panel = nullptr;
        e.Reserved = e.Group != 0;
    }
    return true;
}

// 210: data length div 24 records of six i32: background, text, value
// background, value, header background, header
bool GetDesktopColorsMDL(const TKVPkt &P, TKVTarget_MDLV2 &T, int page) {
    if (page < 0 || page >= kDesktopTabs)
        return false;
    const int n = std::min<int>(static_cast<int>(P.iSizeUse / kDeskColorSize), kDesktopItems);
    for (int k = 0; k < n; ++k) {
        const uint32_t b = kDeskColorSize * uint32_t(k);
        TKVDesktopElem &e = T.DESK.Tabs[size_t(page)].Items[size_t(k)];
        e.ColorBG = P.GetUInt32(b);
        e.Color = P.GetUInt32(b + 4);
        e.ColorValBG = P.GetUInt32(b + 8);
        e.ColorVal = P.GetUInt32(b + 12);
        e.ColorHeaderBG = P.GetUInt32(b + 16);
        e.ColorHeader = P.GetUInt32(b + 20);
    }
    return true;
}

// 44: DI states (u16 with up to 16 inputs, else low u16 then high u16), one
// u16 per AI, one u16 per sensor of each slot in slot order
bool GetValuesAllXLMDL(const TKVPkt &P, TKVTarget_MDLV2 &T) {
    uint32_t b = 0;
    if (T.NumDI() > 0) {
        const bool wide = T.NumDI() > 16;
        if (!Fits(P, 0, wide ? 4 : 2))
            return false;
        T.STATUS.iValueDI = wide ? (P.GetUInt16(0) | uint32_t(P.GetUInt16(2)) << 16) : P.GetUInt16(0);
        T.AssignValueDI(T.STATUS.iValueDI);
        b = wide ? 4 : 2;
    }
    int words = T.NumAI();
    for (int i = 0; i < T.NumPB(); ++i)
        words += std::clamp(T.PB[size_t(i)].NumOfSen, 0, kMaxSenPerPB);
    if (!Fits(P, b, 2u * uint32_t(words)))
        return false;
    for (int n = 0; n < T.NumAI(); ++n, b += 2)
        T.AI[size_t(n)].ValueDig = P.GetUInt16(b);
    for (int i = 0; i < T.NumPB(); ++i)
        for (int j = 0; j < std::clamp(T.PB[size_t(i)].NumOfSen, 0, kMaxSenPerPB); ++j, b += 2)
            T.PB[size_t(i)].SEN[size_t(j)].ValueDig = P.GetUInt16(b);
    return true;
}

// 178: u8 0 groups; from 16: bit 0 one entry per AI, bit 1 u32 DI states,
// bit 2 per slot an 8-byte header (u8 +1 entries) and its entries. An entry
// is a 4-byte head (u8 +1 flags) and one 4-byte field per flag bit 0..6; the
// field of bit 0 is the raw value.
bool GetValuesV3MDL(const TKVPkt &P, TKVTarget_MDLV2 &T) {
    if (!Fits(P, 0, 16))
        return false;
    const uint8_t groups = P.GetUInt8(0);
    uint32_t b = 16;
    auto entry = [&](int32_t *value) {
        if (!Fits(P, b, 4))
            return false;
        const uint8_t fl = P.GetUInt8(b + 1);
        b += 4;
        for (int bit = 0; bit <= 6; ++bit)
            if (fl & (1u << bit)) {
                if (!Fits(P, b, 4))
                    return false;
                if (bit == 0 && value)
                    *value = static_cast<int32_t>(P.GetUInt32(b));
                b += 4;
            }
        return true;
    };
    if (groups & 0x01)
        for (int n = 0; n < T.NumAI(); ++n)
            if (!entry(&T.AI[size_t(n)].ValueDig))
                return false;
    if (groups & 0x02) {
        if (!Fits(P, b, 4))
            return false;
        T.STATUS.iValueDI = P.GetUInt32(b);
        T.AssignValueDI(T.STATUS.iValueDI);
        b += 4;
    }
    if (groups & 0x04)
        for (int i = 0; i < T.NumPB(); ++i) {
            if (!Fits(P, b, 8))
                return false;
            const int n = P.GetUInt8(b + 1);
            b += 8;
            for (int j = 0; j < n; ++j)
                if (!entry(j < kMaxSenPerPB ? &T.PB[size_t(i)].SEN[size_t(j)].ValueDig : nullptr))
                    return false;
        }
    return true;
}

// 19: 8 bytes per slot: u8 +2 type | u16 +4 serial
bool GetSlotListMDL(const TKVPkt &P, TKVTarget_MDLV2 &T, bool &AExchanged) {
    AExchanged = false;
    if (!Fits(P, 0, 8u * kMaxPB_MDL))
        return false;
    for (int i = 0; i < kMaxPB_MDL; ++i) {
        const TPbMDL &pb = T.PB[size_t(i)];
        const bool changed = P.GetUInt8(8u * i + 2) != pb.iTypeID || P.GetUInt16(8u * i + 4) != pb.iSerialID;
        T.PB_BAK[size_t(i)] = changed ? 1 : 0;
        AExchanged = AExchanged || changed;
    }
    return true;
}

// 176: u8 0 blocks; bit 0 the status block at 4 (u8 4 recording status, 5
// error status, 6 flags, 7 options, i32 8 logger time); the record block at
// 16 (4 without the status block): u32 +0 records, +4 first, +8 last, +12 next, +16 log items
bool GetStatusV3MDL(const TKVPkt &P, TKVTarget_MDLV2 &T) {
    if (!Fits(P, 0, 4))
        return false;
    const uint8_t blocks = P.GetUInt8(0);
    uint32_t b = 4;
    if (blocks & 0x01) {
        if (!StatusBlock(P, 4, T))
            return false;
        b = 16;
    }
    if (blocks & 0x02) {
        // The counters of command 24, then the number of log items.
        if (!Fits(P, b, 20) || !GetRecCountersMDL(P, b, T))
            return false;
        T.READ.iNumOfLog = P.GetInt32(b + 16);
    }
    return true;
}

// Reply to a single-input read of 160: u8 1 blocks; the blocks from 4 as in
// the query's records.
bool GetAIOptV3MDL(const TKVPkt &P, TKVTarget_MDLV2 &T, int n) {
    if (n < 0 || n >= kMaxAI_MDL || !Fits(P, 0, 4))
        return false;
    uint32_t b = 4;
    return AIBlocksV3(P, b, P.GetUInt8(1) & 0x7E, T.AI[size_t(n)]);
}

// Reply to a single-input read of 162: u8 1 blocks; with bit 6 u32 4 the
// input states; then the text block.
bool GetDIOptV3MDL(const TKVPkt &P, TKVTarget_MDLV2 &T, int n) {
    if (n < 0 || n >= kMaxDI_MDL || !Fits(P, 0, 4))
        return false;
    const uint8_t fl = P.GetUInt8(1);
    uint32_t b = 4;
    if (fl & 0x40) {
        if (!Fits(P, 4, 4))
            return false;
        T.STATUS.iValueDI = P.GetUInt32(4);
        T.AssignValueDI(T.STATUS.iValueDI);
        b = 8;
    }
    return !(fl & 0x02) || DITextBlockV3(P, b, T.DI[size_t(n)]);
}
