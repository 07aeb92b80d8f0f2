#pragma once
// Small synchronisation objects in the shape the serial driver was designed
// with: an owned handle that is closed with its object, an event with manual
// or automatic reset, a simple event and a critical section.

#include <QString>

#include <chrono>
#include <condition_variable>
#include <cstdint>
#include <functional>
#include <mutex>

// Owns a handle and closes it when freed; the closer is given by the owner.
class THandleObject {
public:
    THandleObject() = default;
    THandleObject(int handle, std::function<void(int)> closer);
    ~THandleObject();
    THandleObject(const THandleObject &) = delete;
    THandleObject &operator=(const THandleObject &) = delete;
    int Handle() const { return fHandle; }

private:
    int fHandle = -1;
    std::function<void(int)> fCloser;
};

enum class TWaitResult { wrSignaled, wrTimeout, wrAbandoned, wrError };

// Wait without limit.
inline constexpr uint32_t kInfinite = 0xFFFFFFFFu;

class TEvent {
public:
    TEvent(bool manualReset, bool initialState, const QString &name = QString());
    ~TEvent();
    void SetEvent();
    void ResetEvent();
    // An automatic-reset event is reset by the wait that it releases.
    TWaitResult WaitFor(uint32_t timeoutMs);
    // Releases every waiter with wrAbandoned; later waits are abandoned too.
    void Abandon();
    int LastError() const { return fLastError; }
    QString Name() const { return fName; }

private:
    std::mutex fMutex;
    std::condition_variable fCond;
    bool fManualReset;
    bool fSignaled;
    bool fAbandoned = false;
    int fLastError = 0;
    QString fName;
};

// Manual reset, initially not signalled, unnamed.
class TSimpleEvent : public TEvent {
public:
    TSimpleEvent() : TEvent(true, false) {}
};

class TCriticalSection {
public:
    void Enter() { fMutex.lock(); }
    void Leave() { fMutex.unlock(); }

private:
    std::recursive_mutex fMutex;
};
