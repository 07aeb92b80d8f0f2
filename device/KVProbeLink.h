#pragma once
// The wire of a probe port: its port, packets, receiver and action timer,
// the routing of the receiver's reports and the timer's ticks to the actions
// on it, and the trace of the traffic; plus the helpers they are made of.

#include "device/KVComm.h"
#include "device/KVDetect.h"
#include "device/KVPkt.h"

#include <QString>
#include <QTimer>
#include <cstdint>
#include <vector>

class TKVAction;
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

// One owner of a probe wire. Every window, dialog and tool that talks to a
// probe puts its actions on a link: a dialog borrows its window's link
// instead of opening the port again, so the trace (REC lines for what came
// in, SND lines for each packet sent) is one record of what crossed the
// line. Every receiver report and every tick of the action timer goes to
// all attached actions; only the running one reacts.
class TKVProbeLink {
public:
    explicit TKVProbeLink(TKVTrace *aTrace = nullptr);
    ~TKVProbeLink();
    TKVProbeLink(const TKVProbeLink &) = delete;
    TKVProbeLink &operator=(const TKVProbeLink &) = delete;

    TKVComm ComPB;
    TKVPktOUT SPkt;
    TKVPktIN RPkt;
    TKVDetect DetectPkt;
    QTimer TimAction; // the running action's step timer
    TKVTrace *const Trace;

    // Puts aAction on the link (AttachAction) and routes the link's reports
    // to it, after the actions attached before it.
    void Attach(TKVAction &aAction, int aCredit);
    // Takes aAction off again (stopped first when it still runs).
    void Detach(TKVAction &aAction);
    // Hands aWhat to every attached action.
    void Route(uint8_t aWhat);
    const std::vector<TKVAction *> &Actions() const { return fActions; }

    // Opens aPortName at 9600 baud unless the port is open already; throws
    // the port's ECommError.
    void OpenIfClosed(const QString &aPortName);

private:
    std::vector<TKVAction *> fActions;
};
