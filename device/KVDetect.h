#pragma once
// Byte-wise receiver: turns the byte stream of a device link into ACK, NAK,
// packet and bad-packet reports. The frame in progress lives in the receive
// packet; the receiver itself only counts.

#include "device/KVPkt.h"

#include <cstdint>
#include <functional>

class TKVDetect {
public:
    using TOnRsComACK = std::function<void(TKVDetect *Sender)>;
    using TOnRsComNAK = std::function<void(TKVDetect *Sender)>;
    using TOnRsComPkt = std::function<void(TKVDetect *Sender)>;
    using TOnRsComErr = std::function<void(TKVDetect *Sender)>;

    TKVDetect() = default;
    virtual ~TKVDetect() = default;

    TOnRsComACK OnRsComACK;
    TOnRsComNAK OnRsComNAK;
    TOnRsComPkt OnRsComPkt;
    TOnRsComErr OnRsComErr;

    TKVPktIN *ReceivePkt = nullptr; // not owned
    TKVComType ComType = ctTypeEX;
    bool Enabled = true;

    int32_t NumTmoErr = 0;
    int32_t NumPktErr = 0;
    int32_t NumRecPkt = 0;
    int32_t NumRecByt = 0;
    int32_t NumSndByt = 0;

    void Detect(uint8_t AByte);
    void DetectPkt(uint8_t AByte);   // ctTypeA
    void DetectPktEX(uint8_t AByte); // ctTypeEX
    void DetectPktSN(uint8_t AByte); // ctTypeSN
    void ResetErrCounter();
    void ResetRecCounter();

protected:
    virtual void DoRsComACK();
    virtual void DoRsComNAK();
    virtual void DoRsComPkt();
    virtual void DoRsComErr();

private:
    // Handles a byte while the packet is empty.
    void StartByte(uint8_t AByte, uint32_t sizeMax, uint32_t sizeUse);
    void Complete();
};
