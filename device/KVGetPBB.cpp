/*
 * Unpacks a location reply from fixed offsets into the caller's variables after a single length
 * check that covers all of the reads.
 */
#include "device/KVGetPBB.h"

#include "device/KVMakePBB.h"

namespace {
// 48 + 28 = 76, so a reply without the trailing zero bytes still decodes.
constexpr uint32_t kLocationMinSize = 76; // up to the end of the MP name
constexpr uint16_t kPlaceNameWidth = 28;
} // namespace

bool GetRecInfoPBB(const TKVPktIN &APkt, uint8_t &AGOKUnit, uint8_t &AROKUnit, QString &AMPName, QString &ATSName,
                   uint16_t &AAngle, uint32_t &ADensity, int32_t &AROK, int32_t &AGOK) {
    if (APkt.iSizeUse < kLocationMinSize)
        return false;
    AGOKUnit = APkt.GetUInt8(2);
    AROKUnit = APkt.GetUInt8(3);
    AGOK = APkt.GetInt32(4);
    AROK = APkt.GetInt32(8);
    ADensity = APkt.GetUInt32(12);
    ATSName = AsciiUpper(APkt.GetAnsiString(16, kPlaceNameWidth));
    const uint16_t angle = APkt.GetUInt16(46);
    // 8900 is kept, 8901 becomes 0.
    AAngle = angle > kMaxLocationAngle ? 0 : angle;
    AMPName = AsciiUpper(APkt.GetAnsiString(48, kPlaceNameWidth));
    return true;
}
