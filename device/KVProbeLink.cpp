/*
 * Connects a probe port with its packets, receiver, step timer and the actions sharing them.
 * Received bytes run from the port through FeedReceiver into the detector, whose packet, ACK and
 * NAK reports go to Route, as do the timer's ticks. Route passes each event to the attached
 * actions in order of attachment. The link holds plain pointers to actions it does not own, so an
 * action that ends before the link must be detached first.
 */
#include "device/KVProbeLink.h"

#include "base/KVTrace.h"
#include "device/KVAction.h"
#include "device/KVComm.h"
#include "device/KVDetect.h"
#include "device/KVPkt.h"

#include <algorithm>

namespace {
constexpr uint32_t kMaxRxChunk = 65545;
constexpr int kReadBlock = 4096;
constexpr int kWakeUpBytes = 100;
} // namespace

QString HexBytes(const uint8_t *aBytes, int aCount) {
    QString hex;
    hex.reserve(aCount * 3);
    for (int i = 0; i < aCount; ++i)
        hex += QStringLiteral("%1 ").arg(aBytes[i], 2, 16, QLatin1Char('0')).toUpper();
    return hex;
}

// Reads in blocks of up to 4096 bytes: a count of 10000 takes 4096, 4096 and 1808 when each read
// is filled. A read that returns nothing or fails ends the loop early.
void FeedReceiver(TKVComm &aComm, TKVDetect &aDetect, TKVTrace *aTrace, uint32_t aCount, const QString &aPrefix) {
    uint8_t buf[kReadBlock];
    const bool trace = aTrace && aTrace->TraceLevel >= kTraceLevelLink;
    QString hex;
    uint32_t left = std::min(aCount, kMaxRxChunk);
    while (left > 0) {
        const int n = aComm.Read(buf, int(std::min<uint32_t>(left, sizeof buf)));
        if (n <= 0)
            break;
        // Bytes are taken from the port even while the receiver is disabled, so they do not wait
        // there and reach it later.
        if (aDetect.Enabled)
            for (int i = 0; i < n; ++i)
                aDetect.Detect(buf[i]);
        if (trace)
            hex += HexBytes(buf, n);
        left -= uint32_t(n);
    }
    // The text is filled only when tracing is on, which also proves aTrace non-null here. One call
    // gives one trace line, however many blocks it read.
    if (!hex.isEmpty())
        aTrace->TraceIt(kTraceLevelLink, svINFO, aPrefix + hex);
}

void SetUpProbeLink(TKVPktOUT &aSPkt, TKVPktIN &aRPkt, TKVDetect &aDetect) {
    aSPkt.STXByte = kSTX;
    aSPkt.UseChecksum = true;
    aRPkt.UseChecksum = true;
    // Keeps a pointer, so the receive packet must stay in place as long as the detector delivers
    // into it.
    aDetect.ReceivePkt = &aRPkt;
}

void AttachAction(TKVAction &a, QTimer &aTimer, TKVPktOUT &aSPkt, TKVPktIN &aRPkt, TKVComm &aComm, TKVDetect &aDetect,
                  TKVTrace *aTrace, int aCredit) {
    a.Timer = &aTimer;
    a.SPkt = &aSPkt;
    a.RPkt = &aRPkt;
    a.Comm = &aComm;
    a.Detect = &aDetect;
    a.Trace = aTrace;
    a.Credit = aCredit;
    a.UseWakeUp = true;
    a.WakeUpSize = kWakeUpBytes;
    a.WakeUp400 = false;
    a.BeepOnReset = false;
    a.Enabled = false;
}

// The callbacks capture this, which is one reason the link must not be copied or moved.
TKVProbeLink::TKVProbeLink(TKVTrace *aTrace) : Trace(aTrace) {
    SetUpProbeLink(SPkt, RPkt, DetectPkt);
    DetectPkt.OnRsComPkt = [this](TKVDetect *) { Route(kEvPacket); };
    DetectPkt.OnRsComACK = [this](TKVDetect *) { Route(kEvAck); };
    DetectPkt.OnRsComNAK = [this](TKVDetect *) { Route(kEvNak); };
    QObject::connect(&TimAction, &QTimer::timeout, &TimAction, [this] { Route(kEvTimer); });
    ComPB.OnRxChar = [this](TCustomComm *, uint32_t aCount) {
        FeedReceiver(ComPB, DetectPkt, Trace, aCount, QStringLiteral("REC: "));
    };
    ComPB.OnTxEmpty = [this](TCustomComm *) {
        if (!Trace || Trace->TraceLevel < kTraceLevelLink)
            return;
        // The smaller of packet size and buffer size, so the trace cannot read beyond Data.
        const int n = int(std::min<size_t>(SPkt.iSizeMax, sizeof(SPkt.Data)));
        Trace->TraceIt(kTraceLevelLink, svINFO, QStringLiteral("SND: ") + HexBytes(SPkt.Data.data(), n));
    };
}

TKVProbeLink::~TKVProbeLink() {
    // The owners keep their actions as members after the link, so those are
    // gone by now: nothing may touch them, and the port's last reports while
    // it closes go nowhere.
    TimAction.stop();
    fActions.clear();
    ComPB.Close();
}

// Attaching an action again resets its settings, Enabled included, but adds no second entry, so it
// still gets each event once.
void TKVProbeLink::Attach(TKVAction &aAction, int aCredit) {
    AttachAction(aAction, TimAction, SPkt, RPkt, ComPB, DetectPkt, Trace, aCredit);
    if (std::find(fActions.begin(), fActions.end(), &aAction) == fActions.end())
        fActions.push_back(&aAction);
}

// An action that is not on this link is left untouched, not even stopped.
void TKVProbeLink::Detach(TKVAction &aAction) {
    const auto it = std::find(fActions.begin(), fActions.end(), &aAction);
    if (it == fActions.end())
        return;
    if (aAction.Enabled)
        aAction.Stop();
    fActions.erase(it);
}

void TKVProbeLink::Route(uint8_t aWhat) {
    // An action's end handler may attach or detach (a dialog closing on its
    // result): the reports go to the actions attached when they came.
    const std::vector<TKVAction *> actions = fActions;
    // The second lookup skips an action detached by an earlier handler, which may be destroyed by
    // now. If A's handler detaches B and attaches C, B is passed over and C waits for the next
    // event.
    for (TKVAction *a : actions)
        if (std::find(fActions.begin(), fActions.end(), a) != fActions.end())
            a->ExeHandler(aWhat);
}

// With the port already open, aPortName is not compared: the open port and its baud rate stay as
// they are.
void TKVProbeLink::OpenIfClosed(const QString &aPortName) {
    if (ComPB.IsOpen())
        return;
    ComPB.SetDeviceName(aPortName);
    ComPB.SetBaudRate(br9600);
    ComPB.Open();
}
