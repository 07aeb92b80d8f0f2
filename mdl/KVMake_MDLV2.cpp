#include "mdl/KVMake_MDLV2.h"

#include "base/KVDecl.h"
#include "device/KVTarget.h"
#include "mdl/KVTarget_MDLV2.h"

#include <QStringEncoder>

#include <algorithm>
#include <cmath>

using namespace MDLV2;

namespace {

constexpr uint16_t kNameWidth = 16;     // recording, job, probe and alias names
constexpr uint16_t kUnitWidth = 8;      // unit and state texts
constexpr uint16_t kPlaceWidth = 28;    // site and measuring-point names
constexpr uint16_t kUserTextWidth = 24; // log entry text
constexpr uint16_t kOptTextWidth = 8;   // optional text of 161/163
constexpr uint8_t kBlockMarker = 255;   // first byte of an option block

void Begin(TKVPktOUT &APkt, uint8_t ACmd, uint32_t ASize) {
    APkt.CreatePkt(ASize, false);
    APkt.InsertCommand(ACmd);
}

int32_t RoundI32(double v) {
    const double r = std::nearbyint(v);
    return static_cast<int32_t>(std::clamp(r, -2147483648.0, 2147483647.0));
}

QByteArray Ansi(const QString &s) {
    QStringEncoder enc("windows-1252");
    return enc.isValid() ? QByteArray(enc(s)) : s.toLatin1();
}

// A path as the logger's bytes; empty when it would not fit AMax bytes.
bool PathBytes(const QString &APath, uint32_t AMax, QByteArray &AOut) {
    AOut = Ansi(APath);
    return !AOut.isEmpty() && static_cast<uint32_t>(AOut.size()) <= AMax;
}

} // namespace

void MakeCmdMDL(TKVPktOUT &APkt, uint8_t ACmd) {
    Begin(APkt, ACmd, 0);
    APkt.InsertCheckSum();
}

// 2 bytes: u8 0 value | u8 1 0
void MakeCmdByteMDL(TKVPktOUT &APkt, uint8_t ACmd, uint8_t AValue) {
    Begin(APkt, ACmd, 2);
    APkt.InsertUInt8(0, AValue);
    APkt.InsertCheckSum();
}

void MakeCtrlReadMDL(TKVPktOUT &APkt, uint8_t AIndex) { MakeCmdByteMDL(APkt, kCmdCtrlRead, AIndex); }
void MakeDesktopReadMDL(TKVPktOUT &APkt, uint8_t APage) { MakeCmdByteMDL(APkt, kCmdDesktopRead, APage); }
void MakeDesktopColorReadMDL(TKVPktOUT &APkt, uint8_t APage) { MakeCmdByteMDL(APkt, kCmdDesktopColorRead, APage); }

// 160/162, 8 bytes: u32 0 channel selector | u8 4 block flags
void MakeCmdMaskMDL(TKVPktOUT &APkt, uint8_t ACmd, uint32_t ASelector, uint8_t AFlags) {
    Begin(APkt, ACmd, 8);
    APkt.InsertUInt32(0, ASelector);
    APkt.InsertUInt8(4, AFlags);
    APkt.InsertCheckSum();
}

// 178, 8 bytes: u8 0 group mask (bit 0 AI, 1 DI, 2 probe bus) | u8 2..6 selectors
void MakeValueMDL(TKVPktOUT &APkt, uint8_t AGroupMask, uint8_t ASel0, uint8_t ASel1, uint8_t ASel2, uint8_t ASel3,
                  uint8_t ASel4) {
    Begin(APkt, kCmdValuesV3, 8);
    APkt.InsertUInt8(0, AGroupMask);
    const uint8_t sel[] = {ASel0, ASel1, ASel2, ASel3, ASel4};
    for (uint32_t i = 0; i < 5; ++i)
        APkt.InsertUInt8(2 + i, sel[i]);
    APkt.InsertCheckSum();
}

// 176: u8 0 request flags | u8 1 record-block flags. With bit 2 of byte 0
// the reply blocks asked for by byte 1 are counted into the length.
void MakeStatusMDL(TKVPktOUT &APkt, uint8_t AFlags0, uint8_t AFlags1) {
    uint32_t size = 4;
    if (AFlags0 & 0x04) {
        for (int bit = 0; bit <= 4; ++bit)
            if (AFlags1 & (1u << bit))
                size += 8;
    }
    Begin(APkt, kCmdStatusV3, size);
    APkt.InsertUInt8(0, AFlags0);
    APkt.InsertUInt8(1, AFlags1);
    APkt.InsertCheckSum();
}

// 49, 36 bytes: u8 0 input | u8 1 median | u8 2 display length | u8 3 precision
//   4 text 16 alias | 20 text 8 unit | i32 28 range min x 1000 | i32 32 range max x 1000
void MakeSenOptionWriteAIMDL(TKVPktOUT &APkt, uint8_t AIndex, const QString &AAlias, uint8_t AMedian, uint8_t APrec,
                             uint8_t ALen, double ARangeMax, double ARangeMin, const QString &AUnit) {
    Begin(APkt, kCmdAIOptWrite, 36);
    APkt.InsertUInt8(0, AIndex);
    APkt.InsertUInt8(1, AMedian);
    APkt.InsertUInt8(2, ALen);
    APkt.InsertUInt8(3, APrec);
    APkt.InsertAnsiString(4, kNameWidth, AAlias);
    APkt.InsertAnsiString(20, kUnitWidth, AUnit);
    APkt.InsertInt32(28, RoundI32(ARangeMin * 1000.0));
    APkt.InsertInt32(32, RoundI32(ARangeMax * 1000.0));
    APkt.InsertCheckSum();
}

// 51, 36 bytes: u8 0 input | 4 text 16 alias | 20 text 8 off state | 28 text 8 on state
void MakeSenOptionWriteDIMDL(TKVPktOUT &APkt, uint8_t AIndex, const QString &AAlias, const QString &ATextON,
                             const QString &ATextOFF) {
    Begin(APkt, kCmdDIOptWrite, 36);
    APkt.InsertUInt8(0, AIndex);
    APkt.InsertAnsiString(4, kNameWidth, AAlias);
    APkt.InsertAnsiString(20, kUnitWidth, ATextOFF);
    APkt.InsertAnsiString(28, kUnitWidth, ATextON);
    APkt.InsertCheckSum();
}

// 161: u8 0 input | u8 1 block flags | u8 2 text given | 4 text 8 (when given)
// then the blocks of the flags in bit order:
//   bit 1, 44 bytes: +0 255 | +4 text 16 alias | +20 text 8 unit | Single +28 min | Single +32 max
//   bit 2, 4 bytes: +0 median | bit 3, 8 bytes: +0 display length, +1 precision
//   bits 4 and 5, 12 bytes each: left 0
void MakeSenOptionWriteAIV3MDL(TKVPktOUT &APkt, uint8_t AIndex, uint8_t AFlags, const TKVTarget_MDLV2 &ATarget,
                               const QString &AText) {
    static constexpr uint32_t kBlockSize[] = {0, 44, 4, 8, 12, 12};
    const bool hasText = !AText.isEmpty();
    uint32_t size = hasText ? 12 : 4;
    for (int bit = 1; bit <= 5; ++bit)
        if (AFlags & (1u << bit))
            size += kBlockSize[bit];
    Begin(APkt, kCmdAIOptWriteV3, size);
    APkt.InsertUInt8(0, AIndex);
    APkt.InsertUInt8(1, AFlags);
    APkt.InsertUInt8(2, hasText ? 1 : 0);
    if (hasText)
        APkt.InsertAnsiString(4, kOptTextWidth, AText);
    const TSenMDLParam &w = ATarget.AI[std::min<size_t>(AIndex, kMaxAI_MDL - 1)].WRITE;
    uint32_t pos = hasText ? 12 : 4;
    if (AFlags & 0x02) {
        APkt.InsertUInt8(pos, kBlockMarker);
        APkt.InsertAnsiString(pos + 4, kNameWidth, w.sAlias);
        APkt.InsertAnsiString(pos + 20, kUnitWidth, w.sAliasUnit);
        APkt.InsertSingle(pos + 28, static_cast<float>(w.dRangeMin));
        APkt.InsertSingle(pos + 32, static_cast<float>(w.dRangeMax));
        pos += kBlockSize[1];
    }
    if (AFlags & 0x04) {
        APkt.InsertUInt8(pos, static_cast<uint8_t>(w.iMedian));
        pos += kBlockSize[2];
    }
    if (AFlags & 0x08) {
        APkt.InsertUInt8(pos, static_cast<uint8_t>(w.iLen));
        APkt.InsertUInt8(pos + 1, static_cast<uint8_t>(w.iPrec));
    }
    APkt.InsertCheckSum();
}

// 163: as 161 with one block, bit 1, 36 bytes:
//   +0 255 | +4 text 16 alias | +20 text 8 off state | +28 text 8 on state
void MakeSenOptionWriteDIV3MDL(TKVPktOUT &APkt, uint8_t AIndex, uint8_t AFlags, const TKVTarget_MDLV2 &ATarget,
                               const QString &AText) {
    const bool hasText = !AText.isEmpty();
    const uint32_t pos = hasText ? 12 : 4;
    Begin(APkt, kCmdDIOptWriteV3, pos + ((AFlags & 0x02) ? 36 : 0));
    APkt.InsertUInt8(0, AIndex);
    APkt.InsertUInt8(1, AFlags);
    APkt.InsertUInt8(2, hasText ? 1 : 0);
    if (hasText)
        APkt.InsertAnsiString(4, kOptTextWidth, AText);
    if (AFlags & 0x02) {
        const TSenMDLParam &w = ATarget.DI[std::min<size_t>(AIndex, kMaxDI_MDL - 1)].WRITE;
        APkt.InsertUInt8(pos, kBlockMarker);
        APkt.InsertAnsiString(pos + 4, kNameWidth, w.sAlias);
        APkt.InsertAnsiString(pos + 20, kUnitWidth, w.sAliasOFF);
        APkt.InsertAnsiString(pos + 28, kUnitWidth, w.sAliasON);
    }
    APkt.InsertCheckSum();
}

// 53, 16 bytes: u8 0 slot | u8 1 sensor | u16 2 user | u8 4 kind (1 parameter,
//   2 display) | u8 6 parameter unit | i32 8 parameter | u8 12 unit | u8 14 length | u8 15 precision
void MakeSenOptionWritePBMDL(TKVPktOUT &APkt, uint8_t ASlot, uint8_t ASenIdx, uint8_t AByte15, uint8_t AByte14,
                             uint8_t AByte12, int32_t AValue8, uint8_t AByte6, uint8_t AKind, uint16_t AUser) {
    Begin(APkt, kCmdSenOptWrite, 16);
    APkt.InsertUInt8(0, ASlot);
    APkt.InsertUInt8(1, ASenIdx);
    APkt.InsertUInt16(2, AUser);
    APkt.InsertUInt8(4, AKind);
    APkt.InsertUInt8(6, AByte6);
    APkt.InsertInt32(8, AValue8);
    APkt.InsertUInt8(12, AByte12);
    APkt.InsertUInt8(14, AByte14);
    APkt.InsertUInt8(15, AByte15);
    APkt.InsertCheckSum();
}

// 65, 34 bytes: u8 0 slot | u16 2 user | u8 4 ground unit | u8 5 reference unit
//   i32 6 ground level | i32 10 reference point | i32 14 density | 18 text 16 name
void MakePBRecordMDL(TKVPktOUT &APkt, uint8_t ASlot, uint16_t AUser, const QString &AName, int32_t ADensity,
                     int32_t AROK, int32_t AGOK, uint8_t AROKUnit, uint8_t AGOKUnit) {
    Begin(APkt, kCmdPrbOptWrite, 34);
    APkt.InsertUInt8(0, ASlot);
    APkt.InsertUInt16(2, AUser);
    APkt.InsertUInt8(4, AGOKUnit);
    APkt.InsertUInt8(5, AROKUnit);
    APkt.InsertInt32(6, AGOK);
    APkt.InsertInt32(10, AROK);
    APkt.InsertInt32(14, ADensity);
    APkt.InsertAnsiString(18, kNameWidth, AName);
    APkt.InsertCheckSum();
}

// 164, 8 bytes: one byte of wanted reply blocks per slot 0..7 (0: not wanted)
void MakePrbOptionReadPBMDL(TKVPktOUT &APkt, uint8_t ASlot) {
    Begin(APkt, kCmdPrbOptReadV3, 8);
    if (ASlot < kMaxPB_MDL)
        APkt.InsertUInt8(ASlot, kPrbBlockProbe);
    APkt.InsertCheckSum();
}

void MakePrbOptionReadAllMDL(TKVPktOUT &APkt, const TKVTarget_MDLV2 &ATarget, bool AAll, const uint8_t *AFlags) {
    Begin(APkt, kCmdPrbOptReadV3, 8);
    const int n = std::clamp(ATarget.MAIN.iNumOfPB, 1, kMaxPB_MDL);
    for (int i = 0; i < n; ++i)
        APkt.InsertUInt8(i, (AAll || !AFlags) ? kPrbBlocksAll : static_cast<uint8_t>(AFlags[i] & 0x7F));
    APkt.InsertCheckSum();
}

// 165: u8 0 slot | u8 1 block flags | u8 2 0 | u8 3 sensor, then
//   bit 1, probe block at 4 (36 bytes): 4 255 | 8 text 16 name | Single 24
//     reference point / 10000 | Single 28 ground level / 10000 | Single 32 density / 1000
//   else bit 3, display block at 4 (8 bytes): length, precision, unit, mode;
//   bit 5 (12 bytes) counted only.
// Only the blocks written are flagged: with the probe block the flags say
// just that, so the logger does not read the probe block as sensor blocks.
void MakePrbOptionWritePBMDL(TKVPktOUT &APkt, uint8_t ASlot, uint8_t ASenIdx, const TKVTarget_MDLV2 &ATarget,
                             const QString &AUserID, uint8_t AFlags) {
    (void)AUserID; // the layout has no user field
    uint8_t flags = AFlags & (kPrbBlockProbe | kPrbBlockDisplay | kPrbBlockParam);
    uint32_t size = 4;
    if (flags & kPrbBlockProbe) {
        flags = kPrbBlockProbe;
        size = 40;
    } else {
        if (flags & kPrbBlockDisplay)
            size += 8;
        if (flags & kPrbBlockParam)
            size += 12;
    }
    Begin(APkt, kCmdPrbOptWriteV3, size);
    APkt.InsertUInt8(0, ASlot);
    APkt.InsertUInt8(1, flags);
    APkt.InsertUInt8(3, ASenIdx);
    const TPbMDL &pb = ATarget.PB[ASlot < kMaxPB_MDL ? ASlot : 0];
    if (flags & kPrbBlockProbe) {
        APkt.InsertUInt8(4, kBlockMarker);
        APkt.InsertAnsiString(8, kNameWidth, pb.WRITE.Name);
        APkt.InsertSingle(24, static_cast<float>(pb.WRITE.ROK / 10000.0));
        APkt.InsertSingle(28, static_cast<float>(pb.WRITE.GOK / 10000.0));
        APkt.InsertSingle(32, static_cast<float>(pb.WRITE.MediaDensity / 1000.0));
    } else if (flags & kPrbBlockDisplay) {
        const TSenMDLParam &w = pb.SEN[std::min<size_t>(ASenIdx, kMaxSenPerPB - 1)].WRITE;
        APkt.InsertUInt8(4, static_cast<uint8_t>(w.iLen));
        APkt.InsertUInt8(5, static_cast<uint8_t>(w.iPrec));
        APkt.InsertUInt8(6, static_cast<uint8_t>(w.iUnitID));
        APkt.InsertUInt8(7, static_cast<uint8_t>(w.iModeID));
    }
    APkt.InsertCheckSum();
}

// 165, 12 bytes: u8 0 slot | u8 1 8 | u8 3 sensor | u8 4 length | u8 5 precision | u8 6 unit
void MakePrbOptionSenWriteMDL(TKVPktOUT &APkt, uint8_t ASlot, uint8_t ASenIdx, uint8_t AUnitID, uint8_t APrec,
                              uint8_t ALen) {
    Begin(APkt, kCmdPrbOptWriteV3, 12);
    APkt.InsertUInt8(0, ASlot);
    APkt.InsertUInt8(1, kPrbBlockDisplay);
    APkt.InsertUInt8(3, ASenIdx);
    APkt.InsertUInt8(4, ALen);
    APkt.InsertUInt8(5, APrec);
    APkt.InsertUInt8(6, AUnitID);
    APkt.InsertCheckSum();
}

// 97, 40 bytes: u16 0 user | u8 2 options | i32 4 system time | u32 8 DI mask
//   u32 12 AI mask | u32 16 probe-bus mask | 24 text 16 name
void MakeRecordMDL(TKVPktOUT &APkt, const QString &AUserID, uint8_t AOptions, uint32_t ASysTime, uint32_t AMaskDI,
                   uint32_t AMaskAI, uint32_t AMaskPB, const QString &AName) {
    Begin(APkt, kCmdRecProgram, 40);
    APkt.InsertUInt16(0, UserIDToWord(AUserID));
    APkt.InsertUInt8(2, AOptions);
    APkt.InsertUInt32(4, ASysTime);
    APkt.InsertUInt32(8, AMaskDI);
    APkt.InsertUInt32(12, AMaskAI);
    APkt.InsertUInt32(16, AMaskPB);
    APkt.InsertAnsiString(24, kNameWidth, AName);
    APkt.InsertCheckSum();
}

namespace {
// Bytes 0..27 of both forms of 99:
//   u8 0 kind | u16 2 user | i32 4 start | i32 8 stop | 12 text 16 name
void CtrlHead(TKVPktOUT &APkt, const QString &AName, uint16_t AUser, uint8_t AKind, uint32_t AStop, uint32_t AStart) {
    APkt.InsertUInt8(0, AKind);
    APkt.InsertUInt16(2, AUser);
    APkt.InsertUInt32(4, AStart);
    APkt.InsertUInt32(8, AStop);
    APkt.InsertAnsiString(12, kNameWidth, AName);
}
} // namespace

// 99 fixed interval, 32 bytes: head | i32 28 interval in s
void MakeCtrlIntervalMDL(TKVPktOUT &APkt, const QString &AName, uint16_t AUser, int32_t AInterval, uint8_t AKind,
                         uint32_t AStop, uint32_t AStart) {
    Begin(APkt, kCmdCtrlWrite, 32);
    CtrlHead(APkt, AName, AUser, AKind, AStop, AStart);
    APkt.InsertInt32(28, AInterval);
    APkt.InsertCheckSum();
}

// 99 table, 30 + 4n bytes: head | u8 28 table options | u8 29 rows n
//   row k: u16 30+4k count | u16 32+4k interval code
void MakeCtrlTableMDL(TKVPktOUT &APkt, const QString &AName, uint16_t AUser, const TCtrlTab &ATable, uint8_t AKind,
                      uint32_t AStop, uint32_t AStart) {
    const int n = std::clamp(ATable.NumOfItem, 0, std::min<int>(kMaxCtrlRows, kMaxCtrlTabItems));
    Begin(APkt, kCmdCtrlWrite, 30 + 4 * static_cast<uint32_t>(n));
    CtrlHead(APkt, AName, AUser, AKind, AStop, AStart);
    APkt.InsertUInt8(28, static_cast<uint8_t>(ATable.iOptions));
    APkt.InsertUInt8(29, static_cast<uint8_t>(n));
    for (int k = 0; k < n; ++k) {
        const TCtrlTabItem &row = ATable.Item[static_cast<size_t>(k)];
        APkt.InsertUInt16(30 + 4 * k, static_cast<uint16_t>(std::min<uint32_t>(row.count, 0xFFFF)));
        APkt.InsertUInt16(32 + 4 * k,
                          EncodeInterval16(static_cast<int32_t>(std::min<uint32_t>(row.delta, 0x7FFFFFFF))));
    }
    APkt.InsertCheckSum();
}

// 104, 6 bytes: u16 0 user | u32 2 start (0 now)
void MakeRecStartMDL(TKVPktOUT &APkt, uint16_t AUser, uint32_t AStart) {
    Begin(APkt, kCmdRecStart, 6);
    APkt.InsertUInt16(0, AUser);
    APkt.InsertUInt32(2, AStart);
    APkt.InsertCheckSum();
}

// 105, 2 bytes: u16 0 user
void MakeRecSuspendMDL(TKVPktOUT &APkt, uint16_t AUser) {
    Begin(APkt, kCmdRecSuspend, 2);
    APkt.InsertUInt16(0, AUser);
    APkt.InsertCheckSum();
}

// 113, 64 bytes: 0 text 28 site | 32 text 28 measuring point
void MakeLocationMDL(TKVPktOUT &APkt, const QString &ASite, const QString &APoint) {
    Begin(APkt, kCmdLocationWrite, 64);
    APkt.InsertAnsiString(0, kPlaceWidth, ASite);
    APkt.InsertAnsiString(32, kPlaceWidth, APoint);
    APkt.InsertCheckSum();
}

// 144, 26 bytes: u16 0 user | 2 text 24
void MakeUserTextMDL(TKVPktOUT &APkt, uint16_t AUser, const QString &AText) {
    Begin(APkt, kCmdUserText, 26);
    APkt.InsertUInt16(0, AUser);
    APkt.InsertAnsiString(2, kUserTextWidth, AText);
    APkt.InsertCheckSum();
}

// 80, 2 + path bytes: u16 0 largest block the logger may send | 2.. path
bool MakeFileOpenMDL(TKVPktOUT &APkt, const QString &APath, uint16_t AMaxBlock, uint16_t AMaxPkt) {
    QByteArray path;
    if (AMaxPkt < 2 || !PathBytes(APath, AMaxPkt - 2u, path)) {
        APkt.Clear();
        return false;
    }
    Begin(APkt, kCmdFileOpen, 2 + static_cast<uint32_t>(path.size()));
    APkt.InsertUInt16(0, AMaxBlock);
    APkt.InsertArray(2, static_cast<uint16_t>(path.size()), reinterpret_cast<const uint8_t *>(path.constData()));
    APkt.InsertCheckSum();
    return true;
}

// 81, 4 bytes: u16 0 handle
void MakeFileCloseMDL(TKVPktOUT &APkt, uint16_t AHandle) {
    Begin(APkt, kCmdFileClose, 4);
    APkt.InsertUInt16(0, AHandle);
    APkt.InsertCheckSum();
}

// 82, 8 bytes: u16 0 handle | u32 4 offset
void MakeFileReadMDL(TKVPktOUT &APkt, uint16_t AHandle, uint32_t AOffset) {
    Begin(APkt, kCmdFileRead, 8);
    APkt.InsertUInt16(0, AHandle);
    APkt.InsertUInt32(4, AOffset);
    APkt.InsertCheckSum();
}

// 83, path bytes from 0
bool MakeFileEraseMDL(TKVPktOUT &APkt, const QString &APath, uint16_t AMaxPkt) {
    QByteArray path;
    if (!PathBytes(APath, AMaxPkt, path)) {
        APkt.Clear();
        return false;
    }
    Begin(APkt, kCmdFileErase, static_cast<uint32_t>(path.size()));
    APkt.InsertArray(0, static_cast<uint16_t>(path.size()), reinterpret_cast<const uint8_t *>(path.constData()));
    APkt.InsertCheckSum();
    return true;
}

// 130, 2 bytes: u16 0 user
void MakeRegisterAccessMDL(TKVPktOUT &APkt, uint16_t AUser) {
    Begin(APkt, kCmdRegisterAccess, 2);
    APkt.InsertUInt16(0, AUser);
    APkt.InsertCheckSum();
}

namespace {
// 132/136, 6 bytes: u32 0 device time | u16 4 largest reply packet
void FromTime(TKVPktOUT &APkt, uint8_t ACmd, uint32_t ATime, uint16_t AMaxPkt) {
    Begin(APkt, ACmd, 6);
    APkt.InsertUInt32(0, ATime);
    APkt.InsertUInt16(4, AMaxPkt);
    APkt.InsertCheckSum();
}
} // namespace

void MakeReadFromTimeMDL(TKVPktOUT &APkt, uint32_t ATime, uint16_t AMaxPkt) {
    FromTime(APkt, kCmdReadFromTime, ATime, AMaxPkt);
}
void MakeLogFromTimeMDL(TKVPktOUT &APkt, uint32_t ATime, uint16_t AMaxPkt) {
    FromTime(APkt, kCmdLogFromTime, ATime, AMaxPkt);
}
