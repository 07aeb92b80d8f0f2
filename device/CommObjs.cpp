/*
 * Implements an owned handle that runs its closer on destruction and an event built on one mutex
 * and condition variable, where setters change a flag under the lock and notify after releasing
 * it, while waiters test the flags themselves, so a set before the wait still counts.
 */
#include "device/CommObjs.h"

THandleObject::THandleObject(int handle, std::function<void(int)> closer)
    : fHandle(handle), fCloser(std::move(closer)) {}

THandleObject::~THandleObject() {
    if (fHandle >= 0 && fCloser)
        fCloser(fHandle);
}

TEvent::TEvent(bool manualReset, bool initialState, const QString &name)
    : fManualReset(manualReset), fSignaled(initialState), fName(name) {}

TEvent::~TEvent() { Abandon(); }

void TEvent::SetEvent() {
    {
        std::lock_guard<std::mutex> lock(fMutex);
        fSignaled = true;
    }
    fCond.notify_all();
}

void TEvent::ResetEvent() {
    std::lock_guard<std::mutex> lock(fMutex);
    fSignaled = false;
}

void TEvent::Abandon() {
    {
        std::lock_guard<std::mutex> lock(fMutex);
        fAbandoned = true;
    }
    fCond.notify_all();
}

TWaitResult TEvent::WaitFor(uint32_t timeoutMs) {
    std::unique_lock<std::mutex> lock(fMutex);
    auto ready = [this] { return fSignaled || fAbandoned; };
    if (timeoutMs == kInfinite)
        fCond.wait(lock, ready);
    else if (!fCond.wait_for(lock, std::chrono::milliseconds(timeoutMs), ready))
        return TWaitResult::wrTimeout;
    // A signal wins over abandonment: with both flags set this wait returns wrSignaled and, after
    // an automatic reset, the next one returns wrAbandoned.
    if (fAbandoned && !fSignaled)
        return TWaitResult::wrAbandoned;
    if (!fManualReset)
        fSignaled = false;
    return TWaitResult::wrSignaled;
}
