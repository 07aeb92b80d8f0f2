#pragma once
// Serial port access in the shape the serial driver expects of a Windows
// communications handle: open by port name with exclusive access, a line
// control block applied from a clean raw state, time-outs, queue sizes and
// counts, purge, modem lines and break, an event wait (characters received,
// transmit buffer empty, line and modem status) and reads and writes bounded
// by a wait time. Built on termios (termios2 for any baud rate), poll and
// ioctl. Pseudo-terminals behave like ports.
//
// Threads: one thread may sit in WaitCommEvent while the owning thread reads,
// writes and changes lines; CancelWait wakes the waiter. Close only after the
// waiting thread has left.

#include <QString>

#include <atomic>
#include <cstdint>
#include <mutex>

namespace KVSerial {

// Event mask bits.
inline constexpr uint32_t EV_RXCHAR = 0x0001;
inline constexpr uint32_t EV_RXFLAG = 0x0002;
inline constexpr uint32_t EV_TXEMPTY = 0x0004;
inline constexpr uint32_t EV_CTS = 0x0008;
inline constexpr uint32_t EV_DSR = 0x0010;
inline constexpr uint32_t EV_RLSD = 0x0020;
inline constexpr uint32_t EV_BREAK = 0x0040;
inline constexpr uint32_t EV_ERR = 0x0080;
inline constexpr uint32_t EV_RING = 0x0100;
// Not a Windows event: the device has gone (unplugged, switched off, the far
// end of a pseudo-terminal closed). Reported once, whatever the mask; the
// wait ends after it.
inline constexpr uint32_t EV_REMOVED = 0x00010000;

// Purge flags.
inline constexpr uint32_t PURGE_TXABORT = 0x0001;
inline constexpr uint32_t PURGE_RXABORT = 0x0002;
inline constexpr uint32_t PURGE_TXCLEAR = 0x0004;
inline constexpr uint32_t PURGE_RXCLEAR = 0x0008;

// Line functions of EscapeCommFunction.
enum EscapeFunction {
    SETXOFF = 1,
    SETXON = 2,
    SETRTS = 3,
    CLRRTS = 4,
    SETDTR = 5,
    CLRDTR = 6,
    SETBREAK = 8,
    CLRBREAK = 9
};

// Modem status bits.
inline constexpr uint32_t MS_CTS_ON = 0x0010;
inline constexpr uint32_t MS_DSR_ON = 0x0020;
inline constexpr uint32_t MS_RING_ON = 0x0040;
inline constexpr uint32_t MS_RLSD_ON = 0x0080;

// Line error bits of ClearCommError.
inline constexpr uint32_t CE_RXOVER = 0x0001;
inline constexpr uint32_t CE_OVERRUN = 0x0002;
inline constexpr uint32_t CE_RXPARITY = 0x0004;
inline constexpr uint32_t CE_FRAME = 0x0008;
inline constexpr uint32_t CE_BREAK = 0x0010;

inline constexpr uint32_t MAXDWORD = 0xFFFFFFFFu;

enum DtrControl : uint8_t { DTR_CONTROL_DISABLE = 0, DTR_CONTROL_ENABLE = 1, DTR_CONTROL_HANDSHAKE = 2 };
enum RtsControl : uint8_t {
    RTS_CONTROL_DISABLE = 0,
    RTS_CONTROL_ENABLE = 1,
    RTS_CONTROL_HANDSHAKE = 2,
    RTS_CONTROL_TOGGLE = 3
};

// Line control block.
struct DCB {
    uint32_t BaudRate = 9600;
    uint8_t ByteSize = 8; // 5..8 (4 is refused)
    uint8_t Parity = 0;   // 0 none, 1 odd, 2 even, 3 mark, 4 space
    uint8_t StopBits = 0; // 0 one, 1 one and a half (5 data bits only), 2 two
    bool fBinary = true;
    bool fParity = false; // check parity of received bytes
    bool fOutxCtsFlow = false;
    bool fOutxDsrFlow = false;                // refused: no DSR output flow on Linux
    uint8_t fDtrControl = DTR_CONTROL_ENABLE; // handshake refused
    bool fDsrSensitivity = false;             // refused
    bool fTXContinueOnXoff = false;
    bool fOutX = false;
    bool fInX = false;
    bool fErrorChar = false;                  // refused
    bool fNull = false;                       // refused
    uint8_t fRtsControl = RTS_CONTROL_ENABLE; // toggle refused
    bool fAbortOnError = false;
    uint16_t XonLim = 0;
    uint16_t XoffLim = 0;
    char XonChar = 17;
    char XoffChar = 19;
    char ErrorChar = 0;
    char EofChar = 0;
    char EvtChar = 0;
};

struct CommTimeouts {
    uint32_t ReadIntervalTimeout = 0;
    uint32_t ReadTotalTimeoutMultiplier = 0;
    uint32_t ReadTotalTimeoutConstant = 0;
    uint32_t WriteTotalTimeoutMultiplier = 0;
    uint32_t WriteTotalTimeoutConstant = 0;
};

struct ComStat {
    bool fCtsHold = false;
    bool fDsrHold = false;
    bool fRlsdHold = false;
    bool fXoffHold = false;
    bool fXoffSent = false;
    uint32_t cbInQue = 0;
    uint32_t cbOutQue = 0;
};

enum class IoResult { Ok, Timeout, Error };

// Which line setting SetCommState refused, so the caller can say it in the
// user's words; the value is the number refused (data bits, baud rate ...).
enum class Refusal {
    None,
    DataBits,
    Parity,
    StopBits15,
    StopBits2With5,
    StopBits,
    BaudZero,
    DsrFlow,
    DsrSensitivity,
    ErrorCharNull,
    RtsToggle,
    CtsWithoutRts,
    Driver,
    BaudUnsupported,
    ParityUnsupported,
    // Not a setting: Open was given a port name that stands for no device
    // (neither a path, nor mapped, nor "COMn"), so nothing was opened.
    NotMapped
};

// errno values that mean the device has gone rather than refused a request.
bool IsRemovalError(int err);

// Device path of a port name: "COM1".."COM16" and "Standard COM" through
// the values of the same name below SOFTWARE\KELVARA\LIMNORO_NG\PORTS; an
// unmapped "COMn" is /dev/ttyS<n-1>; an absolute path stands for itself.
// Any other name (an unmapped bus port name) is returned as it is, and Open
// refuses it (Refusal::NotMapped) instead of opening it as a relative path.
QString ResolvePortName(const QString &name);

class SerialHandle {
public:
    SerialHandle();
    ~SerialHandle();
    SerialHandle(const SerialHandle &) = delete;
    SerialHandle &operator=(const SerialHandle &) = delete;

    // Opens for reading and writing, exclusive, existing devices only.
    // Fails with EBUSY when another handle holds the device and with
    // ENOTTY when it is not a character device.
    bool Open(const QString &deviceName);
    void Close();
    bool IsValid() const { return fd_ >= 0; }
    int Fd() const { return fd_; }

    bool GetCommState(DCB &dcb) const;
    bool SetCommState(const DCB &dcb);
    bool GetCommTimeouts(CommTimeouts &t) const;
    bool SetCommTimeouts(const CommTimeouts &t);
    // Linux sizes its tty queues itself; the sizes are kept for reference.
    bool SetupComm(uint32_t inQueue, uint32_t outQueue);
    bool PurgeComm(uint32_t flags);
    bool EscapeCommFunction(int function);
    bool GetCommModemStatus(uint32_t &status) const;
    // Line errors since the last call, and the queue state.
    bool ClearCommError(uint32_t &errors, ComStat &stat);
    bool SetCommMask(uint32_t mask);
    uint32_t GetCommMask() const { return mask_.load(); }

    // Blocks until one of the masked events happens; false when woken by
    // CancelWait or on an error.
    bool WaitCommEvent(uint32_t &events);
    void CancelWait();

    // Reads what the time-outs allow, waiting at most waitMs for it.
    IoResult Read(void *buf, uint32_t count, uint32_t &done, int waitMs);
    // Writes all bytes unless waitMs passes first.
    IoResult Write(const void *buf, uint32_t count, uint32_t &done, int waitMs);

    int InQueue() const;
    int OutQueue() const;

    // errno of the last failure and a text naming the setting refused. The
    // event thread records its failures too, so both sit under a lock.
    int LastError() const;
    QString LastErrorDetail() const;
    Refusal LastRefusal() const;
    int LastRefusalValue() const;
    // The device path the last Open tried (resolved from the port name).
    QString DevicePath() const;
    // The device went away while open: the event wait saw the line hung up,
    // or a read or write failed as only a vanished device fails. Cleared by
    // the next successful Open.
    bool Removed() const { return removed_.load(); }

private:
    bool Fail(int err, const QString &detail = QString(), Refusal refusal = Refusal::None, int value = 0);
    bool FailIo(int err);
    bool PollEvents(uint32_t &events);
    void Wake();

    int fd_ = -1;
    int wakeFd_ = -1;
    std::atomic<uint32_t> mask_{0};
    std::atomic<bool> cancelled_{false};
    std::atomic<bool> txPending_{false};
    CommTimeouts timeouts_;
    uint32_t inQueueSize_ = 0;
    uint32_t outQueueSize_ = 0;
    mutable std::mutex errorMutex_;
    int lastError_ = 0;
    QString lastDetail_;
    Refusal lastRefusal_ = Refusal::None;
    int lastRefusalValue_ = 0;
    QString devicePath_;
    std::atomic<bool> removed_{false};
    bool removalReported_ = false; // event thread only

    // Received-byte accounting shared by Read and the event wait, so a wait
    // reports new bytes exactly once whatever the reader leaves behind.
    mutable std::mutex rxMutex_;
    uint64_t consumed_ = 0;
    uint64_t reportedArrived_ = 0;

    // Line and modem state seen by the event wait and by ClearCommError.
    bool icountWorks_ = false;
    bool modemWorks_ = false;
    uint32_t lastModem_ = 0;
    struct Counts {
        int frame = 0, overrun = 0, parity = 0, brk = 0, bufOverrun = 0;
    };
    Counts waitCounts_;
    Counts clearCounts_;
    std::mutex countsMutex_;
};

} // namespace KVSerial
