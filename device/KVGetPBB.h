#pragma once
// Decoder of the probe's location reply (command 112): the measuring-point
// data, laid out as the write request of command 113:
//   0 u16 user (not read) | 2 u8 GOK unit | 3 u8 ROK unit | 4 i32 GOK | 8 i32 ROK
//   | 12 u32 medium density | 16..43 TS name | 44 2 zero | 46 u16 angle (1/100 degree)
//   | 48..75 MP name | 76 4 zero

#include "device/KVPkt.h"

#include <QString>
#include <cstdint>

// Largest inclination the probe can report, hundredths of a degree; a larger
// angle is read as 0.
inline constexpr uint16_t kMaxLocationAngle = 8900;

// Both names come back in upper case (ASCII letters only). False, and nothing
// changed, when the reply is too short to hold the layout.
bool GetRecInfoPBB(const TKVPktIN &APkt, uint8_t &AGOKUnit, uint8_t &AROKUnit, QString &AMPName, QString &ATSName,
                   uint16_t &AAngle, uint32_t &ADensity, int32_t &AROK, int32_t &AGOK);
