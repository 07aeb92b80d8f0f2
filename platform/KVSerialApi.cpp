/*
 * Drives a Linux serial device through calls modelled on the Win32 communications API. Open
 * resolves a port name to a device path, claims the device exclusively and takes starting
 * snapshots of error counters and modem lines; SetCommState then puts the line into raw mode. Read
 * and Write move bytes and keep the tallies from which WaitCommEvent, through PollEvents, derives
 * its events. An eventfd lets SetCommMask, Write and CancelWait interrupt a wait that is blocked
 * in poll. Failed operations record their cause through Fail for the LastError family of getters,
 * and a device that has gone is remembered until the next Open.
 */
#include "platform/KVSerialApi.h"

// Only the kernel's termios2 is used here (any baud rate through BOTHER);
// glibc's <termios.h> must not be included beside it.
#include <asm/termbits.h>
#include <linux/serial.h>
#include <sys/eventfd.h>
#include <sys/file.h>
#include <sys/ioctl.h>
#include <sys/stat.h>

#include <algorithm>
#include <cerrno>
#include <chrono>
#include <fcntl.h>
#include <poll.h>
#include <unistd.h>

#include "platform/KVRegistry.h"

#include <QRegularExpression>

namespace KVSerial {

namespace {

// Poll periods of the event wait while it watches something the kernel does
// not signal through poll.
constexpr int kTxDrainPollMs = 1;  // transmit queue draining
constexpr int kRxGrowthPollMs = 5; // unread bytes left by the reader
constexpr int kLinePollMs = 20;    // modem lines and line error counters
constexpr int kHighestComNumber = 16;
// Port name -> device path mapping.
constexpr const char *kPortsKey = "SOFTWARE\\KELVARA\\LIMNORO_NG\\PORTS";

struct Baud {
    uint32_t bps;
    unsigned code;
};
// Used in both directions: SetCommState looks up the code for a rate, CodeToBaud the rate for a
// code. A rate that is not listed, such as 250000, is still possible because SetCommState then
// uses BOTHER with the plain number.
constexpr Baud kStandardBauds[] = {
    {50, B50},           {75, B75},         {110, B110},         {134, B134},         {150, B150},
    {200, B200},         {300, B300},       {600, B600},         {1200, B1200},       {1800, B1800},
    {2400, B2400},       {4800, B4800},     {9600, B9600},       {19200, B19200},     {38400, B38400},
    {57600, B57600},     {115200, B115200}, {230400, B230400},   {460800, B460800},   {500000, B500000},
    {576000, B576000},   {921600, B921600}, {1000000, B1000000}, {1152000, B1152000}, {1500000, B1500000},
    {2000000, B2000000},
};

// Turns the CBAUD bits of a termios2 into bits per second. For BOTHER, and for a code that the
// table lacks, the numeric ospeed field supplies the answer.
uint32_t CodeToBaud(unsigned code, uint32_t ospeed) {
    if (code == BOTHER)
        return ospeed;
    for (const Baud &b : kStandardBauds)
        if (b.code == code)
            return b.bps;
    return ospeed;
}

// The steady clock keeps deadlines right when the system time is set forward or back during a
// wait.
int64_t NowMs() {
    using namespace std::chrono;
    return duration_cast<milliseconds>(steady_clock::now().time_since_epoch()).count();
}

// Clamped to 0 because the result goes to poll as its time-out, where a negative number would mean
// waiting without limit.
int Remaining(int64_t deadline) {
    const int64_t left = deadline - NowMs();
    return left > 0 ? static_cast<int>(left) : 0;
}

} // namespace

// Tries in turn an absolute path, the registry mappings and the built-in COM rule, so a mapping
// for COM3 overrides the rule. A name that none of them resolves comes back trimmed but otherwise
// unchanged, and Open then refuses it because it does not start with "/".
QString ResolvePortName(const QString &name) {
    const QString trimmed = name.trimmed();
    if (trimmed.startsWith(QLatin1Char('/')))
        return trimmed;
    // The user's mapping first, then the machine's.
    for (kvplatform::TKVRootKey root : {kvplatform::HKEY_CURRENT_USER, kvplatform::HKEY_LOCAL_MACHINE}) {
        try {
            kvplatform::TKVRegistry reg(root, kvplatform::KEY_READ);
            // The type is checked before the read because ReadString throws on a value that is not
            // a string; a value of another type is thus passed over like a missing one.
            if (reg.OpenKeyReadOnly(QString::fromLatin1(kPortsKey)) && reg.ValueExists(trimmed) &&
                reg.GetDataType(trimmed) == kvplatform::TRegDataType::String) {
                const QString path = reg.ReadString(trimmed).trimmed();
                // An empty mapping does not end the search: the machine hive, and after it the COM
                // rule, still get their turn.
                if (!path.isEmpty())
                    return path;
            }
        } catch (const kvplatform::ERegistryException &) {
            // An unreadable mapping counts as no mapping.
        }
    }
    static const QRegularExpression comRe(QStringLiteral("^COM(\\d{1,2})$"), QRegularExpression::CaseInsensitiveOption);
    const QRegularExpressionMatch m = comRe.match(trimmed);
    if (m.hasMatch()) {
        // COM numbers start at 1 and ttyS numbers at 0: COM1 gives /dev/ttyS0 and COM16 gives
        // /dev/ttyS15. COM0 and COM17 match the pattern but fall outside the range, so they are
        // returned as they are.
        const int n = m.captured(1).toInt();
        if (n >= 1 && n <= kHighestComNumber)
            return QStringLiteral("/dev/ttyS%1").arg(n - 1);
    }
    return trimmed;
}

SerialHandle::SerialHandle() = default;

// Close may be called repeatedly, so destroying a handle that was closed or never opened does
// nothing more.
SerialHandle::~SerialHandle() { Close(); }

// These error codes mean that the device itself has gone, in contrast to errors that concern a
// single request.
bool IsRemovalError(int err) { return err == EIO || err == ENXIO || err == ENODEV; }

// Stores the four parts of a failure under one lock, so that calls on different threads cannot mix
// their parts. It returns false in every case, which lets callers write "return Fail(...)". A
// later success does not clear the record, so the getters are meaningful only after a call that
// failed.
bool SerialHandle::Fail(int err, const QString &detail, Refusal refusal, int value) {
    std::lock_guard<std::mutex> lock(errorMutex_);
    lastError_ = err;
    lastDetail_ = detail;
    lastRefusal_ = refusal;
    lastRefusalValue_ = value;
    return false;
}

// Used for failed transfers: a removal error also sets removed_, after which Read reports an error
// instead of treating an empty queue as a quiet line.
bool SerialHandle::FailIo(int err) {
    if (IsRemovalError(err))
        removed_ = true;
    return Fail(err, devicePath_);
}

Refusal SerialHandle::LastRefusal() const {
    std::lock_guard<std::mutex> lock(errorMutex_);
    return lastRefusal_;
}

int SerialHandle::LastRefusalValue() const {
    std::lock_guard<std::mutex> lock(errorMutex_);
    return lastRefusalValue_;
}

QString SerialHandle::DevicePath() const { return devicePath_; }

int SerialHandle::LastError() const {
    std::lock_guard<std::mutex> lock(errorMutex_);
    return lastError_;
}

QString SerialHandle::LastErrorDetail() const {
    std::lock_guard<std::mutex> lock(errorMutex_);
    return lastDetail_;
}

// Works on a local descriptor and stores it in fd_ only after every step that can fail, so a
// failed Open leaves the handle closed. Each error path after ::open closes that descriptor
// itself. Opening a handle that is already open is refused with EBUSY and leaves the existing
// connection alone.
bool SerialHandle::Open(const QString &deviceName) {
    if (fd_ >= 0)
        return Fail(EBUSY, QStringLiteral("handle already open"));
    devicePath_ = ResolvePortName(deviceName);
    removed_ = false;
    removalReported_ = false;
    const QByteArray path = devicePath_.toLocal8Bit();
    if (path.isEmpty())
        return Fail(ENOENT, QStringLiteral("no device name"));
    // A name that maps to no device is no file of the working folder.
    if (!devicePath_.startsWith(QLatin1Char('/')))
        return Fail(ENODEV, devicePath_, Refusal::NotMapped);
    // O_NONBLOCK keeps open from waiting for carrier and makes every read
    // and write return at once; waits are done with poll.
    const int fd = ::open(path.constData(), O_RDWR | O_NOCTTY | O_NONBLOCK | O_CLOEXEC);
    if (fd < 0)
        return Fail(errno, QString::fromLocal8Bit(path));
    struct stat st {};
    // Only character devices pass, so a mapping that points to an ordinary file or a folder is
    // turned down before any terminal request is made.
    if (::fstat(fd, &st) != 0 || !S_ISCHR(st.st_mode)) {
        ::close(fd);
        return Fail(ENOTTY, QString::fromLocal8Bit(path));
    }
    // No sharing: the advisory lock excludes other handles of every process
    // (root included); TIOCEXCL keeps programs that do not lock out too.
    if (::flock(fd, LOCK_EX | LOCK_NB) != 0) {
        // errno is saved first because close may overwrite it. A lock held by another handle shows
        // up as EWOULDBLOCK and is reported as EBUSY, the same code as for a handle that is
        // already open.
        const int err = errno == EWOULDBLOCK ? EBUSY : errno;
        ::close(fd);
        return Fail(err, QString::fromLocal8Bit(path));
    }
    struct termios2 tio {};
    // Reading the settings doubles as the test that this character device is a terminal;
    // /dev/null, for example, fails here.
    if (::ioctl(fd, TCGETS2, &tio) != 0) {
        const int err = errno;
        ::close(fd);
        return Fail(err, QString::fromLocal8Bit(path));
    }
    ::ioctl(fd, TIOCEXCL);
    // The eventfd must not block, because WaitCommEvent empties it by reading until a read fails.
    wakeFd_ = ::eventfd(0, EFD_NONBLOCK | EFD_CLOEXEC);
    if (wakeFd_ < 0) {
        const int err = errno;
        ::ioctl(fd, TIOCNXCL);
        ::close(fd);
        return Fail(err);
    }
    fd_ = fd;
    // Clears an earlier CancelWait; without this every wait on the reopened handle would end at
    // once.
    cancelled_ = false;
    txPending_ = false;
    consumed_ = 0;
    reportedArrived_ = 0;
    timeouts_ = CommTimeouts{};
    serial_icounter_struct ic{};
    // The first reading both tests whether the driver offers error counters and sets the baseline,
    // so errors counted before Open are not reported. Two copies are kept because WaitCommEvent
    // and ClearCommError each consume changes on their own; with a single copy, whichever ran
    // first would hide the error from the other.
    icountWorks_ = ::ioctl(fd_, TIOCGICOUNT, &ic) == 0;
    waitCounts_ = clearCounts_ = Counts{ic.frame, ic.overrun, ic.parity, ic.brk, ic.buf_overrun};
    int modem = 0;
    // Pseudo-terminals fail this request. The result decides later whether modem lines are watched
    // and whether failed line requests are tolerated.
    modemWorks_ = ::ioctl(fd_, TIOCMGET, &modem) == 0;
    lastModem_ = static_cast<uint32_t>(modem);
    return true;
}

// Does not wake a running WaitCommEvent, which may be blocked without a time limit on these
// descriptors. CancelWait has to be called, and the wait has to return, before the handle is
// closed.
void SerialHandle::Close() {
    // Exclusive mode belongs to the terminal and not to this descriptor, so it is lifted
    // explicitly while the descriptor is still valid; otherwise it could outlast this handle if
    // another process still had the device open.
    if (fd_ >= 0) {
        ::ioctl(fd_, TIOCNXCL);
        ::flock(fd_, LOCK_UN);
        ::close(fd_);
        fd_ = -1;
    }
    if (wakeFd_ >= 0) {
        ::close(wakeFd_);
        wakeFd_ = -1;
    }
}

// Rebuilds the DCB from what the driver reports, not from what SetCommState was last given. On
// failure it returns false without recording an error, so LastError still describes an earlier
// failure.
bool SerialHandle::GetCommState(DCB &dcb) const {
    if (fd_ < 0)
        return false;
    struct termios2 tio {};
    if (::ioctl(fd_, TCGETS2, &tio) != 0)
        return false;
    dcb.BaudRate = CodeToBaud(tio.c_cflag & CBAUD, tio.c_ospeed);
    switch (tio.c_cflag & CSIZE) {
    case CS5: dcb.ByteSize = 5; break;
    case CS6: dcb.ByteSize = 6; break;
    case CS7: dcb.ByteSize = 7; break;
    default: dcb.ByteSize = 8; break;
    }
    // Parity numbers are 0 none, 1 odd, 2 even, 3 mark and 4 space. CMSPAR switches from odd and
    // even to mark and space, and PARODD then selects mark: PARENB, CMSPAR and PARODD together
    // give 3.
    if (!(tio.c_cflag & PARENB))
        dcb.Parity = 0;
    else if (tio.c_cflag & CMSPAR)
        dcb.Parity = (tio.c_cflag & PARODD) ? 3 : 4;
    else
        dcb.Parity = (tio.c_cflag & PARODD) ? 1 : 2;
    // CSTOPB is one bit with two meanings: 1.5 stop bits (code 1) with 5 data bits, 2 stop bits
    // (code 2) with more. ByteSize must therefore be decoded first.
    if (tio.c_cflag & CSTOPB)
        dcb.StopBits = dcb.ByteSize == 5 ? 1 : 2;
    else
        dcb.StopBits = 0;
    dcb.fBinary = true;
    dcb.fParity = (tio.c_iflag & INPCK) != 0;
    dcb.fOutxCtsFlow = (tio.c_cflag & CRTSCTS) != 0;
    dcb.fRtsControl = dcb.fOutxCtsFlow ? RTS_CONTROL_HANDSHAKE : RTS_CONTROL_ENABLE;
    dcb.fOutX = (tio.c_iflag & IXON) != 0;
    dcb.fInX = (tio.c_iflag & IXOFF) != 0;
    dcb.XonChar = static_cast<char>(tio.c_cc[VSTART]);
    dcb.XoffChar = static_cast<char>(tio.c_cc[VSTOP]);
    return true;
}

// Checks the whole request before touching the device, so a refused combination leaves the line as
// it was. It then builds the settings from zero, applies them and reads them back, since the
// driver may accept the request without honouring all of it.
bool SerialHandle::SetCommState(const DCB &dcb) {
    if (fd_ < 0)
        return Fail(EBADF);
    // What Linux cannot do is refused rather than silently approximated.
    if (dcb.ByteSize < 5 || dcb.ByteSize > 8)
        return Fail(EINVAL, QStringLiteral("%1 data bits are not supported").arg(dcb.ByteSize), Refusal::DataBits,
                    dcb.ByteSize);
    if (dcb.Parity > 4)
        return Fail(EINVAL, QStringLiteral("unknown parity %1").arg(dcb.Parity), Refusal::Parity, dcb.Parity);
    // CSTOPB cannot express these combinations: with 5 data bits it means 1.5 stop bits and with 6
    // to 8 it means 2. Letting them through would set a different frame from the one asked for.
    if (dcb.StopBits == 1 && dcb.ByteSize != 5)
        return Fail(EINVAL, QStringLiteral("1.5 stop bits need 5 data bits"), Refusal::StopBits15);
    if (dcb.StopBits == 2 && dcb.ByteSize == 5)
        return Fail(EINVAL, QStringLiteral("2 stop bits are not possible with 5 data bits"), Refusal::StopBits2With5);
    if (dcb.StopBits > 2)
        return Fail(EINVAL, QStringLiteral("unknown stop bits %1").arg(dcb.StopBits), Refusal::StopBits, dcb.StopBits);
    if (dcb.BaudRate == 0)
        return Fail(EINVAL, QStringLiteral("baud rate 0"), Refusal::BaudZero);
    if (dcb.fOutxDsrFlow || dcb.fDtrControl == DTR_CONTROL_HANDSHAKE)
        return Fail(EINVAL, QStringLiteral("DSR/DTR flow control is not supported"), Refusal::DsrFlow);
    if (dcb.fDsrSensitivity)
        return Fail(EINVAL, QStringLiteral("DSR sensitivity is not supported"), Refusal::DsrSensitivity);
    if (dcb.fErrorChar || dcb.fNull)
        return Fail(EINVAL, QStringLiteral("error character replacement and null stripping are not supported"),
                    Refusal::ErrorCharNull);
    if (dcb.fRtsControl == RTS_CONTROL_TOGGLE)
        return Fail(EINVAL, QStringLiteral("RTS toggle is not supported"), Refusal::RtsToggle);
    // Linux has a single flag, CRTSCTS, for both directions, so CTS flow control and RTS
    // handshaking can only be on together or off together.
    if (dcb.fOutxCtsFlow != (dcb.fRtsControl == RTS_CONTROL_HANDSHAKE))
        return Fail(EINVAL, QStringLiteral("CTS flow control needs RTS handshaking and the reverse"),
                    Refusal::CtsWithoutRts);

    struct termios2 tio {};
    if (::ioctl(fd_, TCGETS2, &tio) != 0)
        return Fail(errno);
    // Raw transfer from a clean state: nothing translated, echoed or
    // interpreted; reads return what is there.
    tio.c_iflag = 0;
    tio.c_oflag = 0;
    tio.c_lflag = 0;
    // CLOCAL makes the terminal ignore the carrier line, so a device that does not raise it can
    // still be used; CREAD enables the receiver.
    tio.c_cflag = CREAD | CLOCAL;
    for (auto &c : tio.c_cc)
        c = 0;
    // With both at 0 a read never waits for a minimum number of bytes. Read does its own waiting
    // with poll and relies on this.
    tio.c_cc[VMIN] = 0;
    tio.c_cc[VTIME] = 0;
    switch (dcb.ByteSize) {
    case 5: tio.c_cflag |= CS5; break;
    case 6: tio.c_cflag |= CS6; break;
    case 7: tio.c_cflag |= CS7; break;
    default: tio.c_cflag |= CS8; break;
    }
    switch (dcb.Parity) {
    case 1: tio.c_cflag |= PARENB | PARODD; break;
    case 2: tio.c_cflag |= PARENB; break;
    case 3: tio.c_cflag |= PARENB | CMSPAR | PARODD; break;
    case 4: tio.c_cflag |= PARENB | CMSPAR; break;
    default: break;
    }
    if (dcb.StopBits != 0)
        tio.c_cflag |= CSTOPB;
    if (dcb.fParity)
        tio.c_iflag |= INPCK;
    else
        tio.c_iflag |= IGNPAR;
    if (dcb.fOutxCtsFlow)
        tio.c_cflag |= CRTSCTS;
    if (dcb.fOutX)
        tio.c_iflag |= IXON;
    if (dcb.fInX)
        tio.c_iflag |= IXOFF;
    // Has to follow the loop that zeroes c_cc. The characters are stored even with software flow
    // control off, so GetCommState can return them.
    tio.c_cc[VSTART] = static_cast<cc_t>(dcb.XonChar);
    tio.c_cc[VSTOP] = static_cast<cc_t>(dcb.XoffChar);
    // Stays BOTHER unless the table has the exact rate; in that case the kernel takes the rate
    // from the two speed fields below. For 9600 the code becomes B9600, for 250000 it remains
    // BOTHER.
    unsigned code = BOTHER;
    for (const Baud &b : kStandardBauds)
        if (b.bps == dcb.BaudRate)
            code = b.code;
    tio.c_cflag |= code;
    tio.c_ispeed = dcb.BaudRate;
    tio.c_ospeed = dcb.BaudRate;
    if (::ioctl(fd_, TCSETS2, &tio) != 0)
        return Fail(errno, QStringLiteral("line settings refused by the driver"), Refusal::Driver);
    // Drivers round or refuse rates silently; read back to be sure.
    struct termios2 back {};
    // The new settings are already in force at this point, so a refusal by one of these checks
    // does not mean that the old ones still apply. If the read-back itself fails, the settings
    // count as accepted.
    if (::ioctl(fd_, TCGETS2, &back) == 0) {
        if (CodeToBaud(back.c_cflag & CBAUD, back.c_ospeed) != dcb.BaudRate)
            return Fail(EINVAL, QStringLiteral("baud rate %1 is not supported by the device").arg(dcb.BaudRate),
                        Refusal::BaudUnsupported, int(dcb.BaudRate));
        // Pseudo-terminals and some adapters drop parity without an error.
        const unsigned parityBits = PARENB | PARODD | CMSPAR;
        if ((back.c_cflag & parityBits) != (tio.c_cflag & parityBits))
            return Fail(EINVAL, QStringLiteral("this parity is not supported by the device"),
                        Refusal::ParityUnsupported, dcb.Parity);
    }
    return true;
}

bool SerialHandle::GetCommTimeouts(CommTimeouts &t) const {
    if (fd_ < 0)
        return false;
    t = timeouts_;
    return true;
}

bool SerialHandle::SetCommTimeouts(const CommTimeouts &t) {
    if (fd_ < 0)
        return Fail(EBADF);
    // Nothing is sent to the driver; Read takes a copy at its start, so a change affects the next
    // Read and not one that is already waiting.
    timeouts_ = t;
    return true;
}

bool SerialHandle::SetupComm(uint32_t inQueue, uint32_t outQueue) {
    if (fd_ < 0)
        return Fail(EBADF);
    if (inQueue == 0 || outQueue == 0)
        return Fail(EINVAL, QStringLiteral("queue size 0"));
    // The sizes are only remembered; no request goes to the device.
    inQueueSize_ = inQueue;
    outQueueSize_ = outQueue;
    return true;
}

// The abort and clear flags of a direction act alike: either one discards that direction's queue.
// Flags that name neither direction succeed without doing anything.
bool SerialHandle::PurgeComm(uint32_t flags) {
    if (fd_ < 0)
        return Fail(EBADF);
    const bool rx = flags & (PURGE_RXABORT | PURGE_RXCLEAR);
    const bool tx = flags & (PURGE_TXABORT | PURGE_TXCLEAR);
    int how = -1;
    if (rx && tx)
        how = TCIOFLUSH;
    else if (rx)
        how = TCIFLUSH;
    else if (tx)
        how = TCOFLUSH;
    if (how >= 0 && ::ioctl(fd_, TCFLSH, how) != 0)
        return Fail(errno);
    if (rx) {
        std::lock_guard<std::mutex> lock(rxMutex_);
        // Discarded bytes must leave the tally too. With 100 bytes consumed and 20 unread ones
        // reported, the mark stands at 120; after the flush 5 new bytes give only 105, and without
        // this reset they would raise no event.
        reportedArrived_ = consumed_;
    }
    return true;
}

// The TIOCMBIS and TIOCMBIC requests set or clear just the given line, so changing DTR leaves RTS
// as it is and the reverse.
bool SerialHandle::EscapeCommFunction(int function) {
    if (fd_ < 0)
        return Fail(EBADF);
    int bits = 0;
    int rc = 0;
    switch (function) {
    case SETDTR:
        bits = TIOCM_DTR;
        rc = ::ioctl(fd_, TIOCMBIS, &bits);
        break;
    case CLRDTR:
        bits = TIOCM_DTR;
        rc = ::ioctl(fd_, TIOCMBIC, &bits);
        break;
    case SETRTS:
        bits = TIOCM_RTS;
        rc = ::ioctl(fd_, TIOCMBIS, &bits);
        break;
    case CLRRTS:
        bits = TIOCM_RTS;
        rc = ::ioctl(fd_, TIOCMBIC, &bits);
        break;
    case SETBREAK: rc = ::ioctl(fd_, TIOCSBRK); break;
    case CLRBREAK: rc = ::ioctl(fd_, TIOCCBRK); break;
    case SETXON: rc = ::ioctl(fd_, TCXONC, TCOON); break;
    case SETXOFF: rc = ::ioctl(fd_, TCXONC, TCOOFF); break;
    default: return Fail(EINVAL);
    }
    // Pseudo-terminals have no modem lines: the request has no effect there,
    // as on a port without those wires.
    if (rc != 0 && (errno == ENOTTY || errno == EINVAL) && !modemWorks_)
        return true;
    return rc == 0 ? true : Fail(errno);
}

// Translates the kernel's modem bits to the MS_ flags; TIOCM_CAR, the carrier line, becomes
// MS_RLSD_ON. A failed query counts as an error only if the device answered one in Open.
bool SerialHandle::GetCommModemStatus(uint32_t &status) const {
    status = 0;
    if (fd_ < 0)
        return false;
    int m = 0;
    if (::ioctl(fd_, TIOCMGET, &m) != 0)
        return !modemWorks_; // no modem lines: all low
    if (m & TIOCM_CTS)
        status |= MS_CTS_ON;
    if (m & TIOCM_DSR)
        status |= MS_DSR_ON;
    if (m & TIOCM_RNG)
        status |= MS_RING_ON;
    if (m & TIOCM_CAR)
        status |= MS_RLSD_ON;
    return true;
}

// Reports the kinds of error counted since the previous call, or since Open for the first one,
// together with the queue lengths. Calling it clears what it reports, because the counters just
// read become the new baseline.
bool SerialHandle::ClearCommError(uint32_t &errors, ComStat &stat) {
    errors = 0;
    stat = ComStat{};
    if (fd_ < 0)
        return Fail(EBADF);
    if (icountWorks_) {
        serial_icounter_struct ic{};
        if (::ioctl(fd_, TIOCGICOUNT, &ic) == 0) {
            std::lock_guard<std::mutex> lock(countsMutex_);
            // The counters only ever grow, so a difference is enough to show a new error, and the
            // comparison also holds when a counter wraps around.
            if (ic.buf_overrun != clearCounts_.bufOverrun)
                errors |= CE_RXOVER;
            if (ic.overrun != clearCounts_.overrun)
                errors |= CE_OVERRUN;
            if (ic.parity != clearCounts_.parity)
                errors |= CE_RXPARITY;
            if (ic.frame != clearCounts_.frame)
                errors |= CE_FRAME;
            if (ic.brk != clearCounts_.brk)
                errors |= CE_BREAK;
            clearCounts_ = Counts{ic.frame, ic.overrun, ic.parity, ic.brk, ic.buf_overrun};
        }
    }
    const int in = InQueue();
    const int out = OutQueue();
    // A queue query that fails returns -1, which must not turn into a huge unsigned length.
    stat.cbInQue = in > 0 ? static_cast<uint32_t>(in) : 0;
    stat.cbOutQue = out > 0 ? static_cast<uint32_t>(out) : 0;
    struct termios2 tio {};
    if (::ioctl(fd_, TCGETS2, &tio) == 0 && (tio.c_cflag & CRTSCTS)) {
        uint32_t modem = 0;
        GetCommModemStatus(modem);
        // Output counts as held by CTS only when hardware flow control is on, bytes are waiting
        // and the line is low.
        stat.fCtsHold = stat.cbOutQue > 0 && !(modem & MS_CTS_ON);
    }
    return true;
}

bool SerialHandle::SetCommMask(uint32_t mask) {
    if (fd_ < 0)
        return Fail(EBADF);
    mask_ = mask;
    // The mask is stored before the wake, so the woken wait is sure to see it. This order holds
    // for CancelWait and Write as well.
    Wake(); // a running wait picks the new mask up
    return true;
}

// Adds to the eventfd's counter, which stays readable until it is drained. A wake that arrives
// between PollEvents and poll is therefore not lost: poll returns at once.
void SerialHandle::Wake() {
    if (wakeFd_ >= 0) {
        const uint64_t one = 1;
        [[maybe_unused]] const ssize_t n = ::write(wakeFd_, &one, sizeof one);
    }
}

void SerialHandle::CancelWait() {
    cancelled_ = true;
    Wake();
}

// Checks each source in the mask once, without blocking, and returns true if anything happened.
// Reporting consumes the change, because the stored marks and snapshots move forward, so a second
// call with nothing new returns false.
bool SerialHandle::PollEvents(uint32_t &events) {
    const uint32_t mask = mask_.load();
    events = 0;
    if ((mask & EV_TXEMPTY) && txPending_.load() && OutQueue() <= 0) {
        // The tty queue is empty; on a real UART also wait for the shift
        // register, so an RS485 direction switch does not cut the last byte.
        unsigned int lsr = 0;
        // Drivers without this request leave only the tty queue to go by, so an empty queue then
        // suffices. If the shift register is still busy, txPending_ stays set and the wait looks
        // again after kTxDrainPollMs.
        const bool haveLsr = ::ioctl(fd_, TIOCSERGETLSR, &lsr) == 0;
        if (!haveLsr || (lsr & TIOCSER_TEMT)) {
            // Cleared so that one burst of output gives one event; the next Write that hands over
            // bytes sets it again.
            txPending_ = false;
            events |= EV_TXEMPTY;
        }
    }
    if (mask & (EV_RXCHAR | EV_RXFLAG)) {
        std::lock_guard<std::mutex> lock(rxMutex_);
        const int in = InQueue();
        // Counts all bytes that have arrived, read or not, so reading alone raises no event: 10
        // unread bytes give 10, and after 4 are read 4 + 6 is still 10. The lock keeps Read from
        // moving bytes from one term to the other between the two looks.
        const uint64_t arrived = consumed_ + static_cast<uint64_t>(in > 0 ? in : 0);
        if (arrived > reportedArrived_) {
            reportedArrived_ = arrived;
            if (mask & EV_RXCHAR)
                events |= EV_RXCHAR;
        }
    }
    if (modemWorks_ && (mask & (EV_CTS | EV_DSR | EV_RLSD | EV_RING))) {
        int m = 0;
        if (::ioctl(fd_, TIOCMGET, &m) == 0) {
            const uint32_t changed = static_cast<uint32_t>(m) ^ lastModem_;
            // The whole snapshot is replaced, including lines outside the mask, so a change seen
            // now is not reported later when the mask is widened.
            lastModem_ = static_cast<uint32_t>(m);
            if ((mask & EV_CTS) && (changed & TIOCM_CTS))
                events |= EV_CTS;
            if ((mask & EV_DSR) && (changed & TIOCM_DSR))
                events |= EV_DSR;
            if ((mask & EV_RLSD) && (changed & TIOCM_CAR))
                events |= EV_RLSD;
            // A ring is reported when the ring indicator goes off, as the
            // trailing edge ends one ring.
            if ((mask & EV_RING) && (changed & TIOCM_RNG) && !(m & TIOCM_RNG))
                events |= EV_RING;
        }
    }
    if (icountWorks_ && (mask & (EV_ERR | EV_BREAK))) {
        serial_icounter_struct ic{};
        if (::ioctl(fd_, TIOCGICOUNT, &ic) == 0) {
            std::lock_guard<std::mutex> lock(countsMutex_);
            if ((mask & EV_BREAK) && ic.brk != waitCounts_.brk)
                events |= EV_BREAK;
            if ((mask & EV_ERR) && (ic.frame != waitCounts_.frame || ic.overrun != waitCounts_.overrun ||
                                    ic.parity != waitCounts_.parity || ic.buf_overrun != waitCounts_.bufOverrun))
                events |= EV_ERR;
            waitCounts_ = Counts{ic.frame, ic.overrun, ic.parity, ic.brk, ic.buf_overrun};
        }
    }
    return events != 0;
}

// Blocks until PollEvents finds something, the wait is cancelled or the device goes away.
// Cancelling returns false with events 0 and records no error, and since cancelled_ stays set,
// later waits end at once too until the handle is reopened.
bool SerialHandle::WaitCommEvent(uint32_t &events) {
    events = 0;
    if (fd_ < 0)
        return Fail(EBADF);
    if (removalReported_)
        return false; // nothing more comes from a device that has gone
    for (;;) {
        if (cancelled_.load())
            return false;
        if (PollEvents(events))
            return true;
        const uint32_t mask = mask_.load();
        int timeout = -1;
        // Keeps the shortest period asked for, with -1 standing for no limit. With output draining
        // and modem lines watched, 1 ms wins over 20 ms; with neither, and no unread input, poll
        // sleeps until the kernel signals.
        auto shorten = [&timeout](int ms) { timeout = timeout < 0 ? ms : std::min(timeout, ms); };
        bool watchInput = false;
        if (mask & (EV_RXCHAR | EV_RXFLAG)) {
            // With unread bytes waiting poll would return at once; look for
            // growth of the queue instead.
            if (InQueue() > 0)
                shorten(kRxGrowthPollMs);
            else
                watchInput = true;
        }
        if ((mask & EV_TXEMPTY) && txPending_.load())
            shorten(kTxDrainPollMs);
        if ((modemWorks_ && (mask & (EV_CTS | EV_DSR | EV_RLSD | EV_RING))) ||
            (icountWorks_ && (mask & (EV_ERR | EV_BREAK))))
            shorten(kLinePollMs);
        // Even with no events requested for the device, poll reports hang-up and errors, so a
        // removal is noticed whatever the mask is.
        pollfd fds[2] = {{fd_, static_cast<short>(watchInput ? POLLIN : 0), 0}, {wakeFd_, POLLIN, 0}};
        const int rc = ::poll(fds, 2, timeout);
        if (rc < 0 && errno != EINTR)
            return Fail(errno);
        if (rc > 0 && (fds[1].revents & POLLIN)) {
            uint64_t v;
            while (::read(wakeFd_, &v, sizeof v) > 0) {}
        }
        if (rc > 0 && (fds[0].revents & (POLLHUP | POLLERR | POLLNVAL))) {
            // The line is hung up for good: a USB adapter unplugged, the far
            // end of a pseudo-terminal closed. A hung-up terminal reports
            // itself readable too, so waiting on would spin; report the
            // removal once and end the wait.
            if (cancelled_.load())
                return false;
            // Tells Read, which may run on another thread, that an empty queue is now final.
            // EV_REMOVED is returned even if the mask does not ask for it.
            removed_ = true;
            Fail(EIO, devicePath_);
            removalReported_ = true;
            events = EV_REMOVED;
            return true;
        }
    }
}

// Two limits apply. Reaching the total time-out from CommTimeouts ends the read normally with Ok,
// even if few or no bytes came; reaching waitMs, the caller's own limit, gives Timeout. In both
// cases done holds the number of bytes already placed in buf.
IoResult SerialHandle::Read(void *buf, uint32_t count, uint32_t &done, int waitMs) {
    done = 0;
    if (fd_ < 0) {
        Fail(EBADF);
        return IoResult::Error;
    }
    if (count == 0)
        return IoResult::Ok;
    // With ReadIntervalTimeout MAXDWORD and both totals 0 a read returns at
    // once with what is waiting; otherwise it waits up to the total time-out.
    const CommTimeouts t = timeouts_;
    const bool immediate =
        t.ReadIntervalTimeout == MAXDWORD && t.ReadTotalTimeoutMultiplier == 0 && t.ReadTotalTimeoutConstant == 0;
    // The multiplier counts per requested byte: 10 with a constant of 50 and a count of 8 gives
    // 130 ms. The product is formed in 64 bits so that large values cannot overflow. A total of 0
    // in a read that is not immediate means no total limit, which leaves waitMs as the only one.
    const int64_t total = immediate ? 0 : int64_t(t.ReadTotalTimeoutMultiplier) * count + t.ReadTotalTimeoutConstant;
    const int64_t start = NowMs();
    const int64_t totalDeadline = start + total;
    const int64_t waitDeadline = start + (waitMs < 0 ? 0 : waitMs);
    auto *p = static_cast<uint8_t *>(buf);
    for (;;) {
        ssize_t n;
        {
            std::lock_guard<std::mutex> lock(rxMutex_);
            // The read and the update of consumed_ share one lock because PollEvents adds
            // consumed_ to the queue length. The descriptor does not block, so the lock is held
            // only briefly. A result of 0 means that nothing is waiting, not the end of the data.
            n = ::read(fd_, p + done, count - done);
            if (n > 0)
                consumed_ += static_cast<uint64_t>(n);
        }
        if (n > 0) {
            done += static_cast<uint32_t>(n);
        } else if (n < 0 && errno != EAGAIN && errno != EINTR) {
            FailIo(errno);
            return IoResult::Error;
        } else if (done == 0 && removed_.load()) {
            // A hung-up terminal reads as empty for ever.
            FailIo(EIO);
            return IoResult::Error;
        }
        // With ReadIntervalTimeout at MAXDWORD the first bytes to arrive end the read; with other
        // values it goes on collecting until count or a time limit is reached.
        if (done == count || immediate || (done > 0 && t.ReadIntervalTimeout == MAXDWORD))
            return IoResult::Ok;
        // Tested before the caller's limit, so when both have passed the read ends with Ok.
        if (NowMs() >= totalDeadline && total > 0)
            return IoResult::Ok;
        if (NowMs() >= waitDeadline)
            return IoResult::Timeout;
        pollfd f{fd_, POLLIN, 0};
        ::poll(&f, 1,
               std::min(Remaining(waitDeadline), total > 0 ? Remaining(totalDeadline) : Remaining(waitDeadline)));
    }
}

// Hands bytes to the kernel's queue and waits for room until waitMs has passed; a negative waitMs
// counts as 0, which still allows a first attempt. Ok means that the queue took everything, not
// that it has been sent; EV_TXEMPTY tells that. On Timeout, done says how many bytes were
// accepted.
IoResult SerialHandle::Write(const void *buf, uint32_t count, uint32_t &done, int waitMs) {
    done = 0;
    if (fd_ < 0) {
        Fail(EBADF);
        return IoResult::Error;
    }
    const int64_t deadline = NowMs() + (waitMs < 0 ? 0 : waitMs);
    const auto *p = static_cast<const uint8_t *>(buf);
    while (done < count) {
        const ssize_t n = ::write(fd_, p + done, count - done);
        if (n > 0) {
            done += static_cast<uint32_t>(n);
            continue;
        }
        if (n < 0 && errno != EAGAIN && errno != EINTR) {
            FailIo(errno);
            return IoResult::Error;
        }
        const int left = Remaining(deadline);
        if (left <= 0)
            break;
        pollfd f{fd_, POLLOUT, 0};
        ::poll(&f, 1, left);
    }
    if (done > 0) {
        // The event wait now watches the queue drain for the
        // transmit-empty event.
        txPending_ = true;
        Wake();
    }
    return done == count ? IoResult::Ok : IoResult::Timeout;
}

// Bytes received but not yet read, or -1 when the handle is closed or the query fails; callers
// treat -1 like an empty queue.
int SerialHandle::InQueue() const {
    if (fd_ < 0)
        return -1;
    int n = 0;
    return ::ioctl(fd_, FIONREAD, &n) == 0 ? n : -1;
}

// Bytes the tty has not yet passed on, with -1 for failure as in InQueue. Hardware may still be
// sending after this reaches 0, which is why PollEvents also asks for the line status.
int SerialHandle::OutQueue() const {
    if (fd_ < 0)
        return -1;
    int n = 0;
    return ::ioctl(fd_, TIOCOUTQ, &n) == 0 ? n : -1;
}

} // namespace KVSerial
