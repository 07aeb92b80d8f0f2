#include "mdl/KVPinMaskMDL.h"

#include "mdl/KVMake_MDLV2.h"

namespace {
constexpr uint32_t kPinBytes = 4;
constexpr uint32_t kHeader = 6;
} // namespace

// Frame: STX | cmd | u16 length (bits 0..9; 1023: u16 XL length at 6) |
// u16 serial | data | checksum | ETX. Only the framing is followed; a frame
// that is no modem reply passes unchanged.
void TKVPinMaskMDL::Mask(uint8_t *ABuf, int ALen) {
    for (int i = 0; i < ALen; ++i) {
        const uint8_t b = ABuf[i];
        if (fPos < 0) {
            if (b == kSTX) {
                fPos = 1;
                fLen = 0;
                fDataStart = kHeader;
            }
            continue;
        }
        const uint32_t p = static_cast<uint32_t>(fPos);
        if (p == 1)
            fCmd = b;
        else if (p == 2)
            fLen = b;
        else if (p == 3) {
            fLen |= uint32_t(b & 0x03) << 8;
            if (fLen == kXLMarker) {
                fDataStart = kHeader + 2;
                fLen = 0;
            }
        } else if (fDataStart > kHeader && p == 6) {
            fLen = b;
        } else if (fDataStart > kHeader && p == 7) {
            fLen |= uint32_t(b) << 8;
        } else if (p >= fDataStart) {
            const uint32_t d = p - fDataStart;
            if (fCmd == MDLV2::kCmdModem && d < kPinBytes && d < fLen)
                ABuf[i] = kMaskByte;
            if (d + 1 >= fLen + 2) { // data, checksum, end byte
                fPos = -1;
                continue;
            }
        }
        ++fPos;
    }
}
