#pragma once
// Job queue: a ring of numbered device operations. A dispatcher takes the
// next job only when none is pending and the queue is not locked; the end
// of the job's action releases the queue with SignalOK.

#include <array>
#include <cstddef>
#include <cstdint>

struct TKVExecItem {
    int32_t What = 0;    // job code
    int32_t StartAt = 0; // first argument of the job's event
    int32_t Delay = 0;   // second argument
    int32_t Param1 = 0;  // third argument (alarm switch jobs only)
    int32_t Param2 = 0;  // stored, handed to no event
};

inline constexpr int kExecQueueSize = 128;

class TKVExec {
public:
    TKVExec() { Clear(); }
    virtual ~TKVExec() = default;

    bool IsPending = false;
    bool IsLocked = false;
    bool IsProtected = false;
    int32_t InPtr = 0;
    int32_t OutPtr = 0;
    int32_t NumOfItem = 0;
    std::array<TKVExecItem, kExecQueueSize> Items{};
    TKVExecItem Actual{};

    void Clear();
    // Empties the ring; pending, locked and protected stay as they are.
    void Flush();
    // Dropped silently while locked or protected and when the ring is full.
    void Insert(int32_t AWhat, int32_t AStartAt = 0, int32_t ADelay = 0, int32_t AParam1 = 0, int32_t AParam2 = 0);
    // -1 when empty; else the oldest job (also into Actual) and 0.
    int GetNext(TKVExecItem &AItem);
    void SignalOK() { IsPending = false; }
    void Lock() { IsLocked = true; }
    void UnLock() { IsLocked = false; }
    void Protect() { IsProtected = true; }
    void UnProtect() { IsProtected = false; }
};

// One entry of a dispatcher's table: a job code and the event it raises.
template <class TExec, class THandler> struct TJobHandler {
    int32_t Code;
    THandler TExec::*Handler;
};

// The event of aCode in aTable, or nullptr for a code without one.
template <class TExec, class THandler, size_t N>
THandler *FindJobHandler(TExec &aExec, const TJobHandler<TExec, THandler> (&aTable)[N], int32_t aCode) {
    for (const auto &h : aTable)
        if (h.Code == aCode)
            return &(aExec.*h.Handler);
    return nullptr;
}

// The dispatcher step of a device family's queue: takes the next job when
// none is pending and the queue is not locked, and hands it to its handler
// (the one with a parameter first). A job nobody handles would never signal
// its end: the queue is released and aNoHandler(job code) is called.
template <class TExec, class TNoHandler> void ExecuteNextJob(TExec &aExec, TNoHandler aNoHandler) {
    if (aExec.IsPending || aExec.IsLocked || aExec.NumOfItem <= 0)
        return;
    TKVExecItem item;
    if (aExec.GetNext(item) != 0)
        return;
    aExec.IsPending = true;
    if (auto *h = aExec.ParamHandlerOf(item.What); h && *h) {
        (*h)(&aExec, item.StartAt, item.Delay, item.Param1);
        return;
    }
    if (auto *h = aExec.HandlerOf(item.What); h && *h) {
        (*h)(&aExec, item.StartAt, item.Delay);
        return;
    }
    aExec.IsPending = false;
    aNoHandler(item.What);
}
