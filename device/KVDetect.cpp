/*
 * Assembles received bytes into frames for three packet formats and reports each result through a
 * callback. Detect counts the byte and passes it to the format's method. While the packet is
 * empty, StartByte looks for a start or acknowledge byte; later bytes are inserted, and Complete
 * judges the frame once its expected size is reached. The owner supplies ReceivePkt and must clear
 * it before the next frame can start.
 */
#include "device/KVDetect.h"

namespace {
// Header lengths after which the real frame geometry is known.
constexpr uint32_t kHeaderEX = 8; // includes the XL length field
constexpr uint32_t kHeaderSN = 4;
// The whole frame rather than a header: this format never calls GetBorders, so its length stays at
// 12 bytes, the STX included.
constexpr uint32_t kFrameA = 12;
} // namespace

void TKVDetect::Detect(uint8_t AByte) {
    if (!Enabled)
        return;
    // Counts noise as well, and bytes that arrive while no packet is set.
    ++NumRecByt;
    switch (ComType) {
    case ctTypeEX: DetectPktEX(AByte); break;
    case ctTypeSN: DetectPktSN(AByte); break;
    case ctTypeA: DetectPkt(AByte); break;
    }
}

void TKVDetect::StartByte(uint8_t AByte, uint32_t sizeMax, uint32_t sizeUse) {
    TKVPktIN &p = *ReceivePkt;
    switch (AByte) {
    case kSTX:
        p.InsertByte(AByte);
        p.What = pkData;
        p.iSizeMax = sizeMax;
        p.iSizeUse = sizeUse;
        break;
    case kACK:
        // An acknowledge byte is not inserted, so iIndex stays 0 and only What records it.
        p.What = pkAck;
        DoRsComACK();
        break;
    case kNAK:
        p.What = pkNak;
        DoRsComNAK();
        break;
    default: break; // noise between frames
    }
}

void TKVDetect::Complete() {
    // Bytes behind a complete frame keep reporting that same frame until
    // the owner clears the packet.
    if (ReceivePkt->iIndex < ReceivePkt->iSizeMax)
        return;
    if (ReceivePkt->IsValid())
        DoRsComPkt();
    else
        DoRsComErr();
}

void TKVDetect::DetectPkt(uint8_t AByte) {
    if (!ReceivePkt)
        return;
    TKVPktIN &p = *ReceivePkt;
    // Holds the acknowledge state until the packet is cleared; without this test the next byte
    // would be taken as a start byte.
    if (p.What == pkAck || p.What == pkNak)
        return;
    if (p.iIndex == 0) {
        StartByte(AByte, kFrameA, kDataSizeA);
        return;
    }
    p.InsertByte(AByte);
    Complete();
}

void TKVDetect::DetectPktEX(uint8_t AByte) {
    if (!ReceivePkt)
        return;
    TKVPktIN &p = *ReceivePkt;
    if (p.iIndex == 0) {
        StartByte(AByte, kHeaderEX, 4);
        return;
    }
    p.InsertByte(AByte);
    // Must come before Complete: iSizeMax is still the header length here, so the frame would
    // otherwise be judged after its eighth byte.
    if (p.iIndex == kHeaderEX)
        p.GetBorders();
    Complete();
}

void TKVDetect::DetectPktSN(uint8_t AByte) {
    if (!ReceivePkt)
        return;
    TKVPktIN &p = *ReceivePkt;
    if (p.iIndex == 0) {
        StartByte(AByte, kHeaderSN, 0);
        return;
    }
    p.InsertByte(AByte);
    if (p.iIndex == kHeaderSN)
        p.GetBorders();
    Complete();
}

void TKVDetect::ResetErrCounter() {
    NumTmoErr = 0;
    NumPktErr = 0;
}

void TKVDetect::ResetRecCounter() {
    NumRecPkt = 0;
    NumRecByt = 0;
    NumSndByt = 0;
}

void TKVDetect::DoRsComACK() {
    // Counted before the callback, so the handler sees the new total. Acknowledge bytes count as
    // packets, while invalid frames count only in NumPktErr.
    ++NumRecPkt;
    if (OnRsComACK)
        OnRsComACK(this);
}

void TKVDetect::DoRsComNAK() {
    ++NumRecPkt;
    if (OnRsComNAK)
        OnRsComNAK(this);
}

void TKVDetect::DoRsComPkt() {
    ++NumRecPkt;
    if (OnRsComPkt)
        OnRsComPkt(this);
}

void TKVDetect::DoRsComErr() {
    ++NumPktErr;
    if (OnRsComErr)
        OnRsComErr(this);
}
