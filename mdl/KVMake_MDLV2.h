#pragma once
// Requests of the multi data logger: one builder per request, each leaving a
// complete ctTypeEX request in the shared send packet (frame created
// zero-filled, command, data fields, checksum). The data layouts are written
// beside each builder (offsets from the first data byte, little-endian).
// Texts are cut to their fields and sent as Windows-1252.

#include "device/KVPkt.h"

#include <QString>

#include <cstdint>

class TKVTarget_MDLV2;
struct TCtrlTab;

// Command numbers of the logger protocol.
namespace MDLV2 {
inline constexpr uint8_t kCmdIdentify = 0;
inline constexpr uint8_t kCmdVersion = 12;
inline constexpr uint8_t kCmdOSVersion = 13;
inline constexpr uint8_t kCmdStatus = 16;
inline constexpr uint8_t kCmdProbeOfSlot = 18;
inline constexpr uint8_t kCmdSlotList = 19;
inline constexpr uint8_t kCmdRecCounters = 24;
inline constexpr uint8_t kCmdAIDef = 32;
inline constexpr uint8_t kCmdDIDef = 33;
inline constexpr uint8_t kCmdSenDefOfSlot = 34;
inline constexpr uint8_t kCmdValuesAI = 40;
inline constexpr uint8_t kCmdValuesDI = 41;
inline constexpr uint8_t kCmdValuesOfSlot = 42;
inline constexpr uint8_t kCmdValuesAll = 44;
inline constexpr uint8_t kCmdAIOptRead = 48;
inline constexpr uint8_t kCmdAIOptWrite = 49;
inline constexpr uint8_t kCmdDIOptRead = 50;
inline constexpr uint8_t kCmdDIOptWrite = 51;
inline constexpr uint8_t kCmdSenOptRead = 52;
inline constexpr uint8_t kCmdSenOptWrite = 53;
inline constexpr uint8_t kCmdAIConfigXL = 56;
inline constexpr uint8_t kCmdDIConfigXL = 57;
inline constexpr uint8_t kCmdPBConfigXL = 58;
inline constexpr uint8_t kCmdPrbOptRead = 64;
inline constexpr uint8_t kCmdPrbOptWrite = 65;
inline constexpr uint8_t kCmdFileOpen = 80;
inline constexpr uint8_t kCmdFileClose = 81;
inline constexpr uint8_t kCmdFileRead = 82;
inline constexpr uint8_t kCmdFileErase = 83;
inline constexpr uint8_t kCmdRecOverview = 96;
inline constexpr uint8_t kCmdRecProgram = 97;
inline constexpr uint8_t kCmdCtrlRead = 98;
inline constexpr uint8_t kCmdCtrlWrite = 99;
inline constexpr uint8_t kCmdCtrlClear = 100;
inline constexpr uint8_t kCmdRecOverviewAll = 101;
inline constexpr uint8_t kCmdRecStart = 104;
inline constexpr uint8_t kCmdRecSuspend = 105;
inline constexpr uint8_t kCmdRecErase = 106;
inline constexpr uint8_t kCmdLocationRead = 112;
inline constexpr uint8_t kCmdLocationWrite = 113;
inline constexpr uint8_t kCmdLogOverview = 129;
inline constexpr uint8_t kCmdRegisterAccess = 130;
inline constexpr uint8_t kCmdReadFromTime = 132;
inline constexpr uint8_t kCmdReadNext = 133;
inline constexpr uint8_t kCmdLogFromTime = 136;
inline constexpr uint8_t kCmdLogNext = 137;
inline constexpr uint8_t kCmdUserText = 144;
inline constexpr uint8_t kCmdAIConfigV3 = 160;
inline constexpr uint8_t kCmdAIOptWriteV3 = 161;
inline constexpr uint8_t kCmdDIConfigV3 = 162;
inline constexpr uint8_t kCmdDIOptWriteV3 = 163;
inline constexpr uint8_t kCmdPrbOptReadV3 = 164;
inline constexpr uint8_t kCmdPrbOptWriteV3 = 165;
inline constexpr uint8_t kCmdStatusV3 = 176;
inline constexpr uint8_t kCmdValuesV3 = 178;
inline constexpr uint8_t kCmdModem = 192;
inline constexpr uint8_t kCmdDesktopRead = 208;
inline constexpr uint8_t kCmdDesktopWrite = 209;
inline constexpr uint8_t kCmdDesktopColorRead = 210;
inline constexpr uint8_t kCmdDesktopColorWrite = 211;
inline constexpr uint8_t kCmdGraphDesktop = 212;
inline constexpr uint8_t kCmdGraphDesktopWrite = 213;
inline constexpr uint8_t kCmdDesktopMain = 214;
inline constexpr uint8_t kCmdDesktopMainWrite = 215;

// Probe-option blocks of commands 164/165 (bit n: block n).
inline constexpr uint8_t kPrbBlocksAll = 123;     // blocks 0, 1, 3, 4, 5, 6
inline constexpr uint8_t kPrbBlockProbe = 0x02;   // probe block
inline constexpr uint8_t kPrbBlockDisplay = 0x08; // sensor display block
inline constexpr uint8_t kPrbBlockParam = 0x20;   // sensor parameter block
// The slot index of command 165 that addresses the probe's own settings.
inline constexpr uint8_t kSlotProbeSettings = 255;
// Kinds of command 53.
inline constexpr uint8_t kSenOptKindParam = 1;
inline constexpr uint8_t kSenOptKindDisplay = 2;
// Kinds of command 99.
inline constexpr uint8_t kCtrlKindInterval = 1;
inline constexpr uint8_t kCtrlKindTable = 2;
// Largest number of rows of a measurement table sent with command 99.
inline constexpr int kMaxCtrlRows = 16;
// Packet size the logger accepts from the PC when it has not said otherwise.
inline constexpr uint16_t kDefaultPktSize = 1000;
} // namespace MDLV2

void MakeCmdMDL(TKVPktOUT &APkt, uint8_t ACmd);
void MakeCmdByteMDL(TKVPktOUT &APkt, uint8_t ACmd, uint8_t AValue);
void MakeCmdMaskMDL(TKVPktOUT &APkt, uint8_t ACmd, uint32_t ASelector, uint8_t AFlags);
void MakeValueMDL(TKVPktOUT &APkt, uint8_t AGroupMask, uint8_t ASel0, uint8_t ASel1, uint8_t ASel2, uint8_t ASel3,
                  uint8_t ASel4);
void MakeStatusMDL(TKVPktOUT &APkt, uint8_t AFlags0, uint8_t AFlags1);
void MakeSenOptionWriteAIMDL(TKVPktOUT &APkt, uint8_t AIndex, const QString &AAlias, uint8_t AMedian, uint8_t APrec,
                             uint8_t ALen, double ARangeMax, double ARangeMin, const QString &AUnit);
void MakeSenOptionWriteDIMDL(TKVPktOUT &APkt, uint8_t AIndex, const QString &AAlias, const QString &ATextON,
                             const QString &ATextOFF);
void MakeSenOptionWriteAIV3MDL(TKVPktOUT &APkt, uint8_t AIndex, uint8_t AFlags, const TKVTarget_MDLV2 &ATarget,
                               const QString &AText = QString());
void MakeSenOptionWriteDIV3MDL(TKVPktOUT &APkt, uint8_t AIndex, uint8_t AFlags, const TKVTarget_MDLV2 &ATarget,
                               const QString &AText = QString());
void MakeSenOptionWritePBMDL(TKVPktOUT &APkt, uint8_t ASlot, uint8_t ASenIdx, uint8_t AByte15, uint8_t AByte14,
                             uint8_t AByte12, int32_t AValue8, uint8_t AByte6, uint8_t AKind, uint16_t AUser);
void MakePBRecordMDL(TKVPktOUT &APkt, uint8_t ASlot, uint16_t AUser, const QString &AName, int32_t ADensity,
                     int32_t AROK, int32_t AGOK, uint8_t AROKUnit, uint8_t AGOKUnit);
void MakePrbOptionReadPBMDL(TKVPktOUT &APkt, uint8_t ASlot);
// AFlags: eight per-slot flags, or nullptr for all blocks of every slot.
void MakePrbOptionReadAllMDL(TKVPktOUT &APkt, const TKVTarget_MDLV2 &ATarget, bool AAll,
                             const uint8_t *AFlags = nullptr);
void MakePrbOptionWritePBMDL(TKVPktOUT &APkt, uint8_t ASlot, uint8_t ASenIdx, const TKVTarget_MDLV2 &ATarget,
                             const QString &AUserID, uint8_t AFlags);
void MakePrbOptionSenWriteMDL(TKVPktOUT &APkt, uint8_t ASlot, uint8_t ASenIdx, uint8_t AUnitID, uint8_t APrec,
                              uint8_t ALen);
void MakeRecordMDL(TKVPktOUT &APkt, const QString &AUserID, uint8_t AOptions, uint32_t ASysTime, uint32_t AMaskDI,
                   uint32_t AMaskAI, uint32_t AMaskPB, const QString &AName);
void MakeCtrlReadMDL(TKVPktOUT &APkt, uint8_t AIndex);
void MakeCtrlIntervalMDL(TKVPktOUT &APkt, const QString &AName, uint16_t AUser, int32_t AInterval, uint8_t AKind,
                         uint32_t AStop, uint32_t AStart);
void MakeCtrlTableMDL(TKVPktOUT &APkt, const QString &AName, uint16_t AUser, const TCtrlTab &ATable, uint8_t AKind,
                      uint32_t AStop, uint32_t AStart);
void MakeRecStartMDL(TKVPktOUT &APkt, uint16_t AUser, uint32_t AStart);
void MakeRecSuspendMDL(TKVPktOUT &APkt, uint16_t AUser);
void MakeLocationMDL(TKVPktOUT &APkt, const QString &ASite, const QString &APoint);
void MakeUserTextMDL(TKVPktOUT &APkt, uint16_t AUser, const QString &AText);
// False, and the packet left empty, when the path does not fit into a
// request of AMaxPkt data bytes.
bool MakeFileOpenMDL(TKVPktOUT &APkt, const QString &APath, uint16_t AMaxBlock,
                     uint16_t AMaxPkt = MDLV2::kDefaultPktSize);
void MakeFileCloseMDL(TKVPktOUT &APkt, uint16_t AHandle);
void MakeFileReadMDL(TKVPktOUT &APkt, uint16_t AHandle, uint32_t AOffset);
bool MakeFileEraseMDL(TKVPktOUT &APkt, const QString &APath, uint16_t AMaxPkt = MDLV2::kDefaultPktSize);
void MakeRegisterAccessMDL(TKVPktOUT &APkt, uint16_t AUser);
void MakeReadFromTimeMDL(TKVPktOUT &APkt, uint32_t ATime, uint16_t AMaxPkt);
void MakeLogFromTimeMDL(TKVPktOUT &APkt, uint32_t ATime, uint16_t AMaxPkt);
void MakeDesktopReadMDL(TKVPktOUT &APkt, uint8_t APage);
void MakeDesktopColorReadMDL(TKVPktOUT &APkt, uint8_t APage);
