#pragma once
// Received bytes of a probe port handed to its receiver, and the hex form
// of the wire traffic in the trace.

#include <QString>
#include <cstdint>

class QTimer;
class TKVAction;
class TKVComm;
class TKVPktIN;
class TKVPktOUT;
class TKVDetect;
class TKVTrace;

namespace Pellam {

inline constexpr int kTraceLevelLink = 7;

// Bytes as two upper-case hex digits and a blank each.
QString HexBytes(const uint8_t *aBytes, int aCount);
// Reads up to aCount received bytes (at most 65545), feeds them to the
// receiver one by one (when it is enabled), and traces them at the link
// level as aPrefix followed by the bytes.
// Binds an action to its link (step timer, packets, port, receiver, trace)
// with the program's wake-up: 100 bytes, no 400-byte form, no beep; the
// action starts disabled.
void AttachToLink(TKVAction &aAction, QTimer *aTimer, TKVPktOUT *aSPkt, TKVPktIN *aRPkt, TKVComm *aComm,
                  TKVDetect *aDetect, TKVTrace *aTrace, int aCredit);
void FeedReceiver(TKVComm &aComm, TKVDetect &aDetect, TKVTrace *aTrace, uint32_t aCount, const QString &aPrefix);

} // namespace Pellam
