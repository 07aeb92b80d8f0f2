/*
 * Keeps the job ring: Insert writes at InPtr, GetNext reads at OutPtr, and NumOfItem tells a full
 * ring from an empty one, since both have equal indices.
 */
#include "device/KVExec.h"

void TKVExec::Clear() {
    InPtr = 0;
    OutPtr = 0;
    NumOfItem = 0;
    IsPending = false;
    IsLocked = false;
    IsProtected = false;
}

void TKVExec::Flush() {
    InPtr = 0;
    OutPtr = 0;
    NumOfItem = 0;
}

void TKVExec::Insert(int32_t AWhat, int32_t AStartAt, int32_t ADelay, int32_t AParam1, int32_t AParam2) {
    if (IsLocked || IsProtected || NumOfItem >= kExecQueueSize)
        return;
    Items[InPtr] = TKVExecItem{AWhat, AStartAt, ADelay, AParam1, AParam2};
    // Wraps at the end: slot 0 follows slot 127.
    InPtr = (InPtr + 1) % kExecQueueSize;
    ++NumOfItem;
}

int TKVExec::GetNext(TKVExecItem &AItem) {
    if (NumOfItem <= 0)
        return -1;
    AItem = Items[OutPtr];
    Actual = AItem;
    OutPtr = (OutPtr + 1) % kExecQueueSize;
    --NumOfItem;
    return 0;
}
