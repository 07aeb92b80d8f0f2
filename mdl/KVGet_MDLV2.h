#pragma once
// Decoders of the logger's replies: each reads one reply layout from the
// receive packet into the device image. Layouts are written beside each
// decoder (offsets from the first data byte, little-endian). A decoder reads
// only within the packet's data length and bounds every count the logger
// sends by the image's arrays; a reply too short for its layout is refused
// (false) and the image keeps what it had.

#include "device/KVPkt.h"

#include <cstdint>

class TKVTarget_MDLV2;
struct TControlMDL;

namespace MDLV2 {
// Sizes of the fixed reply parts.
inline constexpr uint32_t kIdentSize = 24;
inline constexpr uint32_t kVersionShort = 13;
inline constexpr uint32_t kVersionLong = 84;
inline constexpr uint32_t kStatusSize = 8;
inline constexpr uint32_t kModemSize = 6;
inline constexpr uint32_t kCtrlSize = 94;
inline constexpr uint32_t kDeskElemSize = 24;
inline constexpr uint32_t kDeskColorSize = 24;
inline constexpr uint32_t kLogItemSize = 32;
} // namespace MDLV2

bool GetIdentMDL(const TKVPkt &P, TKVTarget_MDLV2 &T);
bool GetVersionMDL(const TKVPkt &P, TKVTarget_MDLV2 &T);
bool GetOSVersionMDL(const TKVPkt &P, TKVTarget_MDLV2 &T);
bool GetStatusMDL(const TKVPkt &P, TKVTarget_MDLV2 &T);
// The modem settings; the PIN is kept in the image only.
bool GetModemMDL(const TKVPkt &P, TKVTarget_MDLV2 &T);
bool GetAIDefMDL(const TKVPkt &P, uint32_t ABase, TKVTarget_MDLV2 &T, int AIndex);
bool GetAIOptMDL(const TKVPkt &P, uint32_t ABase, TKVTarget_MDLV2 &T, int AIndex);
bool GetDIDefMDL(const TKVPkt &P, uint32_t ABase, TKVTarget_MDLV2 &T, int AIndex);
bool GetDITextMDL(const TKVPkt &P, uint32_t ABase, TKVTarget_MDLV2 &T, int AIndex);
bool GetValuesAIMDL(const TKVPkt &P, TKVTarget_MDLV2 &T);
bool GetValuesDIMDL(const TKVPkt &P, TKVTarget_MDLV2 &T);
bool GetPrbParamMDL(const TKVPkt &P, TKVTarget_MDLV2 &T, int ASlot);
bool GetPrbIdentMDL(const TKVPkt &P, TKVTarget_MDLV2 &T, int ASlot);
// The answer to command 164 that asked for the settings block (flag 0x02)
// of one slot only: its name and heights (unit 33) and density.
bool GetPrbParamV3MDL(const TKVPkt &P, TKVTarget_MDLV2 &T, int ASlot);
bool GetSenDefsMDL(const TKVPkt &P, TKVTarget_MDLV2 &T, int ASlot);
// ACopyAlways: the slot's reference values go to every sensor with a
// parameter, defined or not (the status poll); else only defined ones.
bool GetSenOptsMDL(const TKVPkt &P, TKVTarget_MDLV2 &T, int ASlot, bool ACopyAlways);
bool GetValuesSlotMDL(const TKVPkt &P, TKVTarget_MDLV2 &T, int ASlot);
bool GetAIConfigXLMDL(const TKVPkt &P, TKVTarget_MDLV2 &T);
bool GetDIConfigXLMDL(const TKVPkt &P, TKVTarget_MDLV2 &T);
bool GetPBConfigXLMDL(const TKVPkt &P, TKVTarget_MDLV2 &T);
bool GetRecCountersMDL(const TKVPkt &P, uint32_t ABase, TKVTarget_MDLV2 &T);
bool GetRecOverviewMDL(const TKVPkt &P, uint32_t ABase, TKVTarget_MDLV2 &T);
bool GetRecOverviewAllMDL(const TKVPkt &P, TKVTarget_MDLV2 &T);
bool GetCtrlMDL(const TKVPkt &P, uint32_t ABase, TControlMDL &C);
bool GetLocationMDL(const TKVPkt &P, TKVTarget_MDLV2 &T);
bool GetAIConfigV3MDL(const TKVPkt &P, TKVTarget_MDLV2 &T);
bool GetDIConfigV3MDL(const TKVPkt &P, TKVTarget_MDLV2 &T);
bool GetPBConfigV3MDL(const TKVPkt &P, TKVTarget_MDLV2 &T);
// Single-input option reads of V3 loggers (160/162 with the input number).
bool GetAIOptV3MDL(const TKVPkt &P, TKVTarget_MDLV2 &T, int AIndex);
bool GetDIOptV3MDL(const TKVPkt &P, TKVTarget_MDLV2 &T, int AIndex);
bool GetDesktopMainMDL(const TKVPkt &P, TKVTarget_MDLV2 &T);
bool GetDesktopPageMDL(const TKVPkt &P, TKVTarget_MDLV2 &T, int APage);
bool GetDesktopColorsMDL(const TKVPkt &P, TKVTarget_MDLV2 &T, int APage);
// Live values of XL (44) and V3 (178) loggers.
bool GetValuesAllXLMDL(const TKVPkt &P, TKVTarget_MDLV2 &T);
bool GetValuesV3MDL(const TKVPkt &P, TKVTarget_MDLV2 &T);
// Status poll: slot list (19) marks exchanged slots in PB_BAK; true when
// any slot was exchanged.
bool GetSlotListMDL(const TKVPkt &P, TKVTarget_MDLV2 &T, bool &AExchanged);
bool GetStatusV3MDL(const TKVPkt &P, TKVTarget_MDLV2 &T);
// Control-job counts of the overview (96) only.
bool GetCtrlCountsMDL(const TKVPkt &P, TKVTarget_MDLV2 &T);
