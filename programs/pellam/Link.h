#pragma once
// Received bytes of a probe port handed to its receiver, and the hex form
// of the wire traffic in the trace.

#include <QString>
#include <cstdint>

class TKVComm;
class TKVDetect;
class TKVTrace;

namespace Pellam {

inline constexpr int kTraceLevelLink = 7;

// Bytes as two upper-case hex digits and a blank each.
QString HexBytes(const uint8_t *aBytes, int aCount);
// Reads up to aCount received bytes (at most 65545), feeds them to the
// receiver one by one (when it is enabled), and traces them at the link
// level as aPrefix followed by the bytes.
void FeedReceiver(TKVComm &aComm, TKVDetect &aDetect, TKVTrace *aTrace, uint32_t aCount, const QString &aPrefix);

} // namespace Pellam
