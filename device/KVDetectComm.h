#pragma once
// The receive handler of a window that talks through one port: the bytes a
// port's receive event announced, read and handed to the window's receiver.

#include "device/CommInt.h"
#include "device/KVDetect.h"

#include <cstdint>

void DetectFromComm(TCustomComm &AComm, TKVDetect &ADetect, uint32_t ACount);
