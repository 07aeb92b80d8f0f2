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

inline constexpr int kTraceLevelLink = 7;

// Bytes as two upper-case hex digits and a blank each.
QString HexBytes(const uint8_t *aBytes, int aCount);
// Reads up to aCount received bytes (at most 65545), feeds them to the
// receiver one by one (when it is enabled), and traces them at the link
// level as aPrefix followed by the bytes.
void FeedReceiver(TKVComm &aComm, TKVDetect &aDetect, TKVTrace *aTrace, uint32_t aCount, const QString &aPrefix);

// The packet layout every direct probe port uses (STX 2, checksum
// on), and the receiver delivering into the receive packet.
void SetUpProbeLink(TKVPktOUT &aSPkt, TKVPktIN &aRPkt, TKVDetect &aDetect);
// Gives an action the link's timer, packets, port, receiver and trace, the
// retry credit, a 100-byte wake-up; the action stays disabled until started.
void AttachAction(TKVAction &aAction, QTimer &aTimer, TKVPktOUT &aSPkt, TKVPktIN &aRPkt, TKVComm &aComm,
                  TKVDetect &aDetect, TKVTrace *aTrace, int aCredit);
