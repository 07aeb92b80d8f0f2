#pragma once
// The wiring of a window that talks to one probe through one port: the
// packets and receiver of a direct probe link, and the receive handler that
// reads the bytes a port's receive event announced into the receiver.

#include "device/CommInt.h"
#include "device/KVDetect.h"
#include "device/KVPkt.h"

#include <cstdint>

void DetectFromComm(TCustomComm &AComm, TKVDetect &ADetect, uint32_t ACount);

// ctTypeEX frames with checksum, start byte 2, no identity check, serial and
// type id 0 (whatever probe answers); the receiver fills ARPkt.
void SetUpDirectProbeLink(TKVPktOUT &ASPkt, TKVPktIN &ARPkt, TKVDetect &ADetect);
