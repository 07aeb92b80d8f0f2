#include "mdl/KVLoggerLink.h"

#include "base/KVTrace.h"
#include "device/KVAction.h"
#include "device/KVProbeLink.h"
#include "mdl/KVMake_MDLV2.h"

#include <algorithm>

TKVLoggerLink::TKVLoggerLink() {
    SPkt.ComType = RPkt.ComType = ctTypeEX;
    SPkt.UseChecksum = RPkt.UseChecksum = true;
    SPkt.STXByte = kSTX;
    DetectPkt.ReceivePkt = &RPkt;
    DetectPkt.ComType = ctTypeEX;
    DetectPkt.OnRsComPkt = [this](TKVDetect *) { Fan(kEvPacket); };
    DetectPkt.OnRsComACK = [this](TKVDetect *) { Fan(kEvAck); };
    DetectPkt.OnRsComNAK = [this](TKVDetect *) { Fan(kEvNak); };
}

void TKVLoggerLink::Attach(TKVAction &a, QTimer &aTimer, bool aPackets) {
    a.Timer = &aTimer;
    a.SPkt = &SPkt;
    a.RPkt = &RPkt;
    a.TcpIp = &TcpIP;
    a.Detect = &DetectPkt;
    a.Trace = Trace;
    a.UseTcpIp = true;
    a.UseWakeUp = false;
    a.Credit = 0;
    a.OnActionTcpIpWrite = [this](TKVAction *, const uint8_t *aBuf, int aLen) {
        TraceBytes("SND: ", aBuf, aLen);
        if (OnSent)
            OnSent(aBuf, aLen);
    };
    Detach(a);
    fActions.push_back({&a, aPackets});
}

void TKVLoggerLink::Detach(TKVAction &a) {
    fActions.erase(
        std::remove_if(fActions.begin(), fActions.end(), [&a](const TAttached &x) { return x.Action == &a; }),
        fActions.end());
}

void TKVLoggerLink::Received(const QByteArray &aBytes) {
    if (aBytes.isEmpty())
        return;
    // The receiver first: its events may start the next request, which is
    // traced after this read.
    for (char c : aBytes)
        DetectPkt.Detect(static_cast<uint8_t>(c));
    // The masker sees every read, traced or not, to keep track of frames.
    QByteArray shown = aBytes;
    fPinMask.Mask(reinterpret_cast<uint8_t *>(shown.data()), int(shown.size()));
    TraceBytes("REC: ", reinterpret_cast<const uint8_t *>(shown.constData()), int(shown.size()));
}

void TKVLoggerLink::Timeout() {
    // The list may change while an action ends (its owner attaches or
    // detaches): a copy is walked.
    const std::vector<TAttached> actions = fActions;
    for (const TAttached &x : actions)
        x.Action->ExeHandler(kEvTimer);
}

void TKVLoggerLink::Fan(uint8_t aWhat) {
    const std::vector<TAttached> actions = fActions;
    for (const TAttached &x : actions)
        if (x.Packets)
            x.Action->ExeHandler(aWhat);
}

void TKVLoggerLink::TraceBytes(const char *aPrefix, const uint8_t *aBuf, int aLen) const {
    if (Trace && Trace->TraceLevel >= kTraceLevelLinkMDL && aLen > 0)
        Trace->TraceIt(kTraceLevelLinkMDL, svINFO, QString::fromLatin1(aPrefix) + HexBytes(aBuf, aLen));
}
