/*
 * Feeds received port bytes to the receiver in blocks, and sets both packets and the receiver of a
 * direct link to the same frame type.
 */
#include "device/KVDetectComm.h"

#include <algorithm>

void DetectFromComm(TCustomComm &AComm, TKVDetect &ADetect, uint32_t ACount) {
    uint8_t buf[4096];
    while (ACount > 0) {
        const int n = AComm.Read(buf, static_cast<int>(std::min<uint32_t>(ACount, sizeof buf)));
        // A read that fails or delivers nothing ends the loop, even when fewer bytes came than
        // ACount announced.
        if (n <= 0)
            break;
        for (int i = 0; i < n; ++i)
            ADetect.Detect(buf[i]);
        ACount -= static_cast<uint32_t>(n);
    }
}

void SetUpDirectProbeLink(TKVPktOUT &ASPkt, TKVPktIN &ARPkt, TKVDetect &ADetect) {
    for (TKVPkt *p : {static_cast<TKVPkt *>(&ARPkt), static_cast<TKVPkt *>(&ASPkt)}) {
        p->ComType = ctTypeEX;
        p->UseChecksum = true;
        p->CheckID = false;
        p->SerialID = 0;
        p->TypeID = 0;
    }
    ASPkt.STXByte = 2;
    ADetect.ComType = ctTypeEX;
    ADetect.ReceivePkt = &ARPkt;
}
