#pragma once
// Serial port driver: one port handle, its line settings and an event thread
// that waits for port events, switches the RS485 direction when the
// transmit buffer has run empty and hands every event synchronously to the
// main thread, where the port raises its events.

#include "device/CommObjs.h"
#include "platform/KVSerialApi.h"

#include <QObject>
#include <QString>

#include <atomic>
#include <condition_variable>
#include <cstdint>
#include <functional>
#include <memory>
#include <mutex>
#include <stdexcept>
#include <thread>

enum TBaudrate {
    br110,
    br300,
    br600,
    br1200,
    br2400,
    br4800,
    br9600,
    br14400,
    br19200,
    br38400,
    br56000,
    br57600,
    br115200,
    br128000,
    br256000
};
enum TParity { paNone, paOdd, paEven, paMark, paSpace };
enum TStopbits { sb10, sb15, sb20 };
enum TDatabits { da4, da5, da6, da7, da8 };
enum TFlowControl { fcNone, fcCTS, fcDTR, fcSoftware, fcDefault };

enum TCommOption { coParityCheck, coDsrSensitivity, coIgnoreXOff, coErrorChar, coNullStrip };
using TCommOptions = uint32_t; // bit (1 << TCommOption)
constexpr TCommOptions CommOption(TCommOption o) { return 1u << o; }

enum TCommEventType { evBreak, evCts, evDsr, evError, evRing, evRlsd, evRxChar, evRxFlag, evTxEmpty };
using TCommEventTypes = uint32_t; // bit (1 << TCommEventType)
constexpr TCommEventTypes CommEvent(TCommEventType e) { return 1u << e; }
inline constexpr TCommEventTypes kAllCommEvents = 0x1FF;

// Bits per second of a baud-rate setting.
uint32_t BaudrateToBps(TBaudrate b);
// Event-mask bits of a set of event types.
uint32_t CommEventsToMask(TCommEventTypes events);

// What a port error means to the user, beyond its code.
enum class TCommErrorKind {
    Other,
    PermissionDenied, // the user may not open the device (EACCES, EPERM)
    DeviceBusy,       // another program holds the device (EBUSY)
    DeviceMissing,    // nothing (usable) at the device path when the port opens
    DeviceRemoved,    // the device went away while in use, or was gone when the port reopened
    NotMapped,        // the port name stands for no device, so nothing was opened
};

class ECommError : public std::runtime_error {
public:
    // A failure named by its text and code alone.
    ECommError(const QString &text, int code, const QString &detail = QString());
    // A failure of the port on aDevice: the message goes on with the device,
    // the system's text of the code and what the user can do, in the user's
    // language (aExplanation, see CommErrorExplanation).
    ECommError(const QString &text, int code, const QString &aDevice, TCommErrorKind aKind, const QString &aExplanation,
               const QString &detail);
    int ErrorCode;
    QString Message; // text followed by " (Error: <code>) " and the explanation
    QString Detail;  // what exactly was refused, when known (for logs)
    QString Text;    // the error text alone
    QString Device;  // the device path; empty when not known
    TCommErrorKind Kind = TCommErrorKind::Other;

    bool IsPermissionDenied() const { return Kind == TCommErrorKind::PermissionDenied; }
    bool IsDeviceRemoved() const { return Kind == TCommErrorKind::DeviceRemoved; }
};

// What an errno of a failed open means; aWasOpenHere: the port had this
// very device open before (so a device gone now was removed).
TCommErrorKind CommOpenErrorKind(int aErr, bool aWasOpenHere);
// The system's own text of an errno value ("Permission denied").
QString SystemErrorText(int code);
// "Device <path>: <system text>." and, by the kind, what to do, in the
// user's language; for a code of -1 only the device.
QString CommErrorExplanation(int code, const QString &aDevice, TCommErrorKind aKind);
// What a user who may not open aDevice does about it: join the device's
// group (normally "dialout") and log in again.
QString CommPermissionHint(const QString &aDevice);
// "The device <path> was removed (unplugged or switched off)." and, with
// aRecordsKept >= 0, how many records read before were kept.
QString CommDeviceRemovedText(const QString &aDevice, int aRecordsKept = -1);

class TCustomComm;

class TCommEventChars {
public:
    explicit TCommEventChars(TCustomComm *owner) : fOwner(owner) {}
    char XonChar() const { return fXonChar; }
    char XoffChar() const { return fXoffChar; }
    char ErrorChar() const { return fErrorChar; }
    char EofChar() const { return fEofChar; }
    char EvtChar() const { return fEvtChar; }
    void SetXonChar(char c);
    void SetXoffChar(char c);
    void SetErrorChar(char c);
    void SetEofChar(char c);
    void SetEvtChar(char c);
    void Assign(const TCommEventChars &other);

private:
    void Changed();
    TCustomComm *fOwner;
    char fXonChar = 17;
    char fXoffChar = 19;
    char fErrorChar = 0;
    char fEofChar = 0;
    char fEvtChar = 0;
};

class TCommEventThread;

// One port event on its way from the event thread to the main thread. The
// event thread sets mask and pending, the main thread takes them and sets
// done; everything else is set on the main thread before the event thread
// starts.
struct TCommHandoff {
    std::mutex mutex;
    std::condition_variable cond;
    uint32_t mask = 0;
    bool pending = false;
    bool done = false;
    std::atomic<bool> terminated{false};
    TCommEventThread *self = nullptr;
    std::function<void(TCommEventThread *Sender, uint32_t Status)> signal;
};

// The main thread's end of the hand-off. The event thread queues a call of
// Deliver by name, so nothing it builds travels with the call: the event
// itself crosses under the hand-off's lock.
class TCommEventReceiver : public QObject {
    Q_OBJECT
public:
    std::shared_ptr<TCommHandoff> Handoff; // main thread only

public Q_SLOTS:
    void Deliver();
};

// Waits for port events on its own thread and hands each event mask to the
// main thread, waiting there until the handler has returned.
class TCommEventThread {
public:
    using TCommEvent = std::function<void(TCommEventThread *Sender, uint32_t Status)>;

    TCommEventThread(KVSerial::SerialHandle *handle, uint32_t eventMask, bool is485, bool useDTR, bool useRTS,
                     TCommEventReceiver *receiver, TCommEvent onSignal);
    ~TCommEventThread();
    // Asks the thread to end and waits for it; safe from inside a handler.
    void Terminate();
    uint32_t EventMask() const { return FEventMask.load(); }

private:
    void Execute();

    KVSerial::SerialHandle *FCommHandle;
    std::atomic<uint32_t> FEventMask{0};
    bool FIs485;
    bool FUseDTR;
    bool FUseRTS;
    TCommEventReceiver *FReceiver;
    std::shared_ptr<TCommHandoff> FHandoff;
    std::thread FThread;
};

class TCustomComm {
public:
    using TNotifyEvent = std::function<void(TCustomComm *Sender)>;
    using TCommErrorEvent = std::function<void(TCustomComm *Sender, uint32_t Errors)>;
    using TCommRxCharEvent = std::function<void(TCustomComm *Sender, uint32_t Count)>;

    TCustomComm();
    virtual ~TCustomComm();
    TCustomComm(const TCustomComm &) = delete;
    TCustomComm &operator=(const TCustomComm &) = delete;

    virtual void Open();
    virtual void Close();
    bool Enabled() const { return FHandle.IsValid(); }
    bool IsOpen() const { return fIsOpen; }

    // Bytes written, or -1 when the write did not complete in WriteTimeout.
    virtual int Write(const void *Buf, int Count);
    // Bytes read (only what is waiting), 0 when closed, -1 on time-out.
    virtual int Read(void *Buf, int Count);
    int InQueCount() const;
    int OutQueCount() const;
    virtual void PurgeIn();
    virtual void PurgeOut();
    void SetDTRState(bool State);
    void SetRTSState(bool State);
    void SetBREAKState(bool State);
    void SetXONState(bool State);

    // Settings.
    QString DeviceName() const { return FDeviceName; }
    void SetDeviceName(const QString &name);
    int ReadTimeout = 1000;  // ms
    int WriteTimeout = 1000; // ms
    int ReadBufSize() const { return FReadBufSize; }
    void SetReadBufSize(int size);
    int WriteBufSize() const { return FWriteBufSize; }
    void SetWriteBufSize(int size);
    TCommEventTypes MonitorEvents() const { return FMonitorEvents; }
    void SetMonitorEvents(TCommEventTypes events);
    TBaudrate BaudRate() const { return FBaudRate; }
    virtual void SetBaudRate(TBaudrate rate);
    TParity Parity() const { return FParity; }
    void SetParity(TParity p);
    TStopbits Stopbits() const { return FStopbits; }
    void SetStopbits(TStopbits s);
    TDatabits Databits() const { return FDatabits; }
    void SetDatabits(TDatabits d);
    TCommEventChars &EventChars() { return FEventChars; }
    TCommOptions Options() const { return FOptions; }
    void SetOptions(TCommOptions o);
    TFlowControl FlowControl() const { return FFlowControl; }
    void SetFlowControl(TFlowControl f);
    // Read when the port opens.
    bool Is485 = false;
    bool UseDTR = false;
    bool UseRTS = false;

    // Events, raised on the main thread. OnDeviceRemoved: the device has
    // gone while the port was open (raised once; the port stays open until
    // closed, and reads and writes fail).
    TNotifyEvent OnBreak, OnCts, OnDsr, OnRing, OnRlsd, OnRxFlag, OnTxEmpty, OnDeviceRemoved;
    TCommErrorEvent OnError;
    TCommRxCharEvent OnRxChar;

    // Line states; all False while closed.
    bool CTS() const;
    bool DSR() const;
    bool RING() const;
    bool RLSD() const;
    bool CtsHold();
    bool DsrHold();
    bool RlsdHold();
    bool XoffHold();
    bool XOffSent();
    int Handle() const { return FHandle.Fd(); }

    // The device went away: seen while open, by a failed read or write, or
    // when a reopen found the device that was open before gone. Stays set
    // after Close; cleared by the next successful Open.
    bool DeviceRemoved() const { return fDeviceRemoved || FHandle.Removed(); }
    // The device path the port name stands for (the one the last Open tried,
    // or the resolution of DeviceName when not tried yet).
    QString DevicePath() const;

    // Applies the current line settings to the open port.
    void UpdateDataControlBlock();

protected:
    // Opens the device handle; descendants may replace how.
    virtual bool OpenHandle(KVSerial::SerialHandle &handle);
    // Event dispatcher, main thread.
    void DoEvents(uint32_t mask);
    void RaiseIfOpen(const QString &what);
    // Raises aText with the handle's last error, explained for the user.
    [[noreturn]] void RaiseHandleError(const char *aText);
    [[noreturn]] void RaiseOwnError(const char *aText);
    void Escape(int function);

    KVSerial::SerialHandle FHandle;
    KVSerial::DCB FDCB;
    QString FDeviceName = QStringLiteral("Com2");
    TCriticalSection FCriticalSection;
    int FReadBufSize = 4096;
    int FWriteBufSize = 2048;
    TCommEventTypes FMonitorEvents = kAllCommEvents;
    TBaudrate FBaudRate = br9600;
    TParity FParity = paNone;
    TStopbits FStopbits = sb10;
    TDatabits FDatabits = da8;
    std::unique_ptr<TCommEventThread> FEventThread;
    TCommEventChars FEventChars{this};
    TCommOptions FOptions = 0;
    TFlowControl FFlowControl = fcDefault;
    bool fIsOpen = false;
    bool fDeviceRemoved = false;
    QString fLastOpenedPath; // device path of the last successful Open

private:
    bool ComStatBit(int bit);
    std::unique_ptr<TCommEventReceiver> FContext; // main-thread receiver of port events
};

class TComm : public TCustomComm {};
