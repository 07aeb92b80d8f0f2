#pragma once
// The byte path of one logger connection, apart from any window: the send
// and receive packets (extended frames with checksum, STX 2), the receiver,
// the TCP/IP link over the client socket, and the actions that share them.
//
// Received bytes go to the receiver one by one; its packet, ACK and NAK
// events go to every attached action that takes packets, the action timer's
// event to every attached action (only the running one reacts). The wire
// traffic is traced at one point, "REC: " and "SND: " followed by the bytes
// in hex, at level kTraceLevelLinkMDL; the modem reply's SIM PIN is masked
// before a received byte is traced (one masker per connection, following
// the frames across reads).

#include "device/KVDetect.h"
#include "device/KVPkt.h"
#include "device/KVTCPIP.h"
#include "mdl/KVPinMaskMDL.h"

#include <QByteArray>

#include <cstdint>
#include <functional>
#include <vector>

class QTcpSocket;
class QTimer;
class TKVAction;
class TKVTrace;

inline constexpr int kTraceLevelLinkMDL = 8;

class TKVLoggerLink {
public:
    TKVLoggerLink();
    TKVLoggerLink(const TKVLoggerLink &) = delete;
    TKVLoggerLink &operator=(const TKVLoggerLink &) = delete;

    TKVPktOUT SPkt;
    TKVPktIN RPkt;
    TKVDetect DetectPkt;
    TKVTcpIp TcpIP;
    TKVTrace *Trace = nullptr; // not owned
    // After a request was written and traced: its bytes (the admin bar).
    std::function<void(const uint8_t *aBuf, int aLen)> OnSent;

    // The socket the link writes to (not owned).
    void SetSocket(QTcpSocket *aSocket) { TcpIP.ClientSocket = aSocket; }
    // Gives the action the link's packets, receiver, TCP/IP link, trace and
    // aTimer (the shared action timer), no wake-up and no retry credit, and
    // adds it to the actions the events go to; aPackets false: the action
    // takes timer events only (a pause).
    void Attach(TKVAction &aAction, QTimer &aTimer, bool aPackets = true);
    // Takes an action off the list (before it goes away).
    void Detach(TKVAction &aAction);

    // What the socket received, in the order it arrived.
    void Received(const QByteArray &aBytes);
    // The action timer ran out.
    void Timeout();
    // A new connection: the masker starts between frames.
    void Reset() { fPinMask.Reset(); }

private:
    void Fan(uint8_t aWhat);
    void TraceBytes(const char *aPrefix, const uint8_t *aBuf, int aLen) const;

    struct TAttached {
        TKVAction *Action;
        bool Packets;
    };
    std::vector<TAttached> fActions;
    TKVPinMaskMDL fPinMask;
};
