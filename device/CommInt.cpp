/*
 * Runs a serial port: it opens a device, turns the stored settings into driver line settings,
 * reads and writes, and reports line events. A background thread waits on the handle and passes
 * one event mask at a time through a shared, mutex-guarded hand-off to a receiver object, whose
 * queued call runs the user handlers in the receiver's thread. That thread therefore needs a
 * running Qt event loop. Open starts the event thread before applying the settings and marks the
 * port open last; Close ends the thread before it closes the handle. Failures surface as
 * ECommError, with an explanation in German or English.
 */
#include "device/CommInt.h"

#include "base/KVLocalization.h"

#include <QDebug>
#include <QMetaObject>

#include <cerrno>
#include <cstring>
#include <grp.h>
#include <pwd.h>
#include <sys/stat.h>

using namespace KVSerial;

namespace {

// Error codes of failures the driver finds itself.
constexpr int kOwnErrorCode = -1;

// These texts open the exception message and are converted with fromLatin1, so they must stay
// within Latin-1. The translated explanation is appended to them later.
const char *const kErrAlreadyOpen = "Port already assigned (open)";
const char *const kErrAccess = "Error accessing specified device";
// Open uses this one for ENOTTY, that is for a path that opens but is not a terminal device.
const char *const kErrInvalidHandle = "Invalid device handle, access denied";
const char *const kErrBuffers = "Error initializing Read/Write Buffers";
const char *const kErrTimeouts = "Error updating CommTimeouts";
const char *const kErrDCB = "Error updating DataControlBlock";
const char *const kErrWrite = "Write error";
const char *const kErrRead = "Read error";
const char *const kErrNotOpen = "Port not open, unable to complete operation";
const char *const kErrEscape = "EscapeCommFunction failure";

// Event-mask bit of each event type, in the order of TCommEventType.
constexpr uint32_t kEventBits[] = {EV_BREAK, EV_CTS,    EV_DSR,    EV_ERR,    EV_RING,
                                   EV_RLSD,  EV_RXCHAR, EV_RXFLAG, EV_TXEMPTY};

// Indexed by the numeric value of TBaudrate, so the order must follow that enumeration: value 6
// gives 9600, value 12 gives 115200.
constexpr uint32_t kBps[] = {110,   300,   600,   1200,  2400,   4800,   9600,  14400,
                             19200, 38400, 56000, 57600, 115200, 128000, 256000};

// Communication status bits of the hold flags.
enum { kCtsHoldBit, kDsrHoldBit, kRlsdHoldBit, kXoffHoldBit, kXoffSentBit };

} // namespace

// A value outside the table falls back to 9600 instead of failing. With 15 entries the valid
// indexes are 0 to 14.
uint32_t BaudrateToBps(TBaudrate b) {
    const int i = static_cast<int>(b);
    return i >= 0 && i < int(std::size(kBps)) ? kBps[i] : 9600;
}

// Bit i of the set selects entry i of kEventBits. For example 65 (bits 0 and 6) gives EV_BREAK |
// EV_RXCHAR; bits beyond the table are ignored. EV_REMOVED has no entry, so it cannot be requested
// through the monitored events.
uint32_t CommEventsToMask(TCommEventTypes events) {
    uint32_t mask = 0;
    for (int i = 0; i < int(std::size(kEventBits)); ++i)
        if (events & (1u << i))
            mask |= kEventBits[i];
    return mask;
}

// Text keeps the bare wording while Message and what() add the code, as in "Read error (Error: 5)
// ". The arg call binds to the literal alone, so a percent sign in the text is not taken for a
// placeholder.
ECommError::ECommError(const QString &text, int code, const QString &detail)
    : std::runtime_error((text + QStringLiteral(" (Error: %1) ").arg(code)).toStdString()), ErrorCode(code),
      Message(text + QStringLiteral(" (Error: %1) ").arg(code)), Detail(detail), Text(text) {}

// The explanation follows directly on the blank that ends the code part. Device and Kind are kept
// separately so that a caller can react to the cause without parsing the message.
ECommError::ECommError(const QString &text, int code, const QString &aDevice, TCommErrorKind aKind,
                       const QString &aExplanation, const QString &detail)
    : std::runtime_error((text + QStringLiteral(" (Error: %1) ").arg(code) + aExplanation).toStdString()),
      ErrorCode(code), Message(text + QStringLiteral(" (Error: %1) ").arg(code) + aExplanation), Detail(detail),
      Text(text), Device(aDevice), Kind(aKind) {}

// Sorts an errno from a failed open into a kind of failure. The flag matters just for a vanished
// device: ENOENT gives DeviceRemoved when the same path was open here before, otherwise
// DeviceMissing.
TCommErrorKind CommOpenErrorKind(int aErr, bool aWasOpenHere) {
    if (aErr == EACCES || aErr == EPERM)
        return TCommErrorKind::PermissionDenied;
    if (aErr == EBUSY)
        return TCommErrorKind::DeviceBusy;
    // Gone from where it was open a moment ago (a reopen, as a baud change
    // does): removed. Never there: missing.
    if (aErr == ENOENT || IsRemovalError(aErr))
        return aWasOpenHere ? TCommErrorKind::DeviceRemoved : TCommErrorKind::DeviceMissing;
    return TCommErrorKind::Other;
}

QString SystemErrorText(int code) {
    char buf[256] = {};
    // The GNU strerror_r gives the text, in buf or a static string.
    return QString::fromLocal8Bit(::strerror_r(code, buf, sizeof buf));
}

namespace {

// Who may use a device, as the hint needs it: the group to join when the
// device's own group (other than root's) may read and write it; none when
// no group may (root's group, or a mode such as 0600); unknown when the
// device cannot be looked at.
struct TDeviceAccess {
    // Stays false when the path is empty or stat fails; the hint then falls back to the group
    // dialout.
    bool Known = false;
    QString Group;                 // empty: no group can help
    QString Owner, OwnGroup, Mode; // for the text: "root", "tty", "0600"
};

// Looks up owner, group and mode of the device node. stat follows symbolic links, so a link to a
// port yields the data of the real device.
TDeviceAccess DeviceAccess(const QString &aDevice) {
    TDeviceAccess a;
    struct stat st {};
    if (aDevice.isEmpty() || ::stat(aDevice.toLocal8Bit().constData(), &st) != 0)
        return a;
    a.Known = true;
    // Both lookups return pointers to static storage that a later lookup may overwrite, so the
    // names are copied into QStrings right away. An id without an entry gives a null pointer and
    // is shown as a number.
    const passwd *pw = ::getpwuid(st.st_uid);
    const group *gr = ::getgrgid(st.st_gid);
    a.Owner = pw && pw->pw_name ? QString::fromLocal8Bit(pw->pw_name) : QString::number(st.st_uid);
    a.OwnGroup = gr && gr->gr_name ? QString::fromLocal8Bit(gr->gr_name) : QString::number(st.st_gid);
    // Four octal digits padded with zeros, the usual notation: a mode of rw for owner and group
    // becomes "0660".
    a.Mode = QStringLiteral("%1").arg(st.st_mode & 07777, 4, 8, QLatin1Char('0'));
    // Both group bits must be set, hence the comparison with the full mask: 0640 has the read bit
    // alone and does not qualify. The group also needs a name, because the hint puts it into a
    // usermod command.
    if ((st.st_mode & (S_IRGRP | S_IWGRP)) == (S_IRGRP | S_IWGRP) && st.st_gid != 0 && gr && gr->gr_name &&
        *gr->gr_name)
        a.Group = a.OwnGroup;
    return a;
}

QString RemovedSentence() {
    return LangText(QStringLiteral("Das Gerät wurde entfernt (abgezogen oder ausgeschaltet)."),
                    QStringLiteral("The device was removed (unplugged or switched off)."));
}

// Words for a setting that was turned down. The value is used for data bits and baud rates, the
// code just for Driver. An empty result means there was no refusal to tell, and RaiseHandleError
// then keeps its general explanation.
QString RefusalText(Refusal r, int value, int code) {
    switch (r) {
    case Refusal::DataBits:
        return LangText(QStringLiteral("%1 Datenbits werden nicht unterstützt."),
                        QStringLiteral("%1 data bits are not supported."))
            .arg(value);
    case Refusal::Parity:
    case Refusal::ParityUnsupported:
        return LangText(QStringLiteral("Das Gerät unterstützt diese Parität nicht."),
                        QStringLiteral("The device does not support this parity."));
    case Refusal::StopBits15:
        return LangText(QStringLiteral("1,5 Stoppbits gehen nur mit 5 Datenbits."),
                        QStringLiteral("1.5 stop bits need 5 data bits."));
    case Refusal::StopBits2With5:
        return LangText(QStringLiteral("2 Stoppbits gehen nicht mit 5 Datenbits."),
                        QStringLiteral("2 stop bits are not possible with 5 data bits."));
    case Refusal::StopBits:
        return LangText(QStringLiteral("Unbekannte Zahl von Stoppbits."),
                        QStringLiteral("Unknown number of stop bits."));
    case Refusal::BaudZero:
        return LangText(QStringLiteral("Die Baudrate 0 ist ungültig."), QStringLiteral("A baud rate of 0 is invalid."));
    case Refusal::BaudUnsupported:
        return LangText(QStringLiteral("Das Gerät unterstützt %1 Baud nicht."),
                        QStringLiteral("The device does not support %1 baud."))
            .arg(value);
    case Refusal::DsrFlow:
        return LangText(QStringLiteral("DSR/DTR-Flusssteuerung wird nicht unterstützt."),
                        QStringLiteral("DSR/DTR flow control is not supported."));
    case Refusal::DsrSensitivity:
        return LangText(QStringLiteral("DSR-Empfindlichkeit wird nicht unterstützt."),
                        QStringLiteral("DSR sensitivity is not supported."));
    case Refusal::ErrorCharNull:
        return LangText(QStringLiteral("Fehlerzeichen-Ersatz und Null-Entfernung werden nicht unterstützt."),
                        QStringLiteral("Error character replacement and null stripping are not supported."));
    case Refusal::RtsToggle:
        return LangText(QStringLiteral("RTS-Umschaltung wird nicht unterstützt."),
                        QStringLiteral("RTS toggle is not supported."));
    case Refusal::CtsWithoutRts:
        return LangText(QStringLiteral("CTS-Flusssteuerung braucht RTS-Handshake und umgekehrt."),
                        QStringLiteral("CTS flow control needs RTS handshaking and the reverse."));
    case Refusal::Driver:
        return LangText(QStringLiteral("Der Treiber lehnt die Leitungseinstellungen ab: %1."),
                        QStringLiteral("The driver refuses the line settings: %1."))
            .arg(SystemErrorText(code));
    case Refusal::NotMapped: // told by the open itself, never a line setting
    case Refusal::None: break;
    }
    return QString();
}

} // namespace

// Chooses between two pieces of advice. A device of group dialout with mode 0660 leads to "sudo
// usermod -aG dialout $USER"; one with mode 0600 leads to the text for the administrator, since
// joining a group would change nothing.
QString CommPermissionHint(const QString &aDevice) {
    const TDeviceAccess a = DeviceAccess(aDevice);
    // Known has to be tested too: an empty Group also results when the device could not be
    // examined, and that case gets the dialout command.
    if (a.Known && a.Group.isEmpty())
        return LangText(
                   QStringLiteral("Sie dürfen diese serielle Schnittstelle nicht benutzen, und keine Gruppe darf es "
                                  "(Besitzer %1, Gruppe %2, Modus %3): der Beitritt zu einer Gruppe hilft nicht. "
                                  "Bitten Sie den Administrator, dem Gerät eine Gruppe zu geben, die es lesen und "
                                  "schreiben darf (etwa mit einer udev-Regel für die Gruppe dialout)."),
                   QStringLiteral("You may not use this serial port, and no group may (owner %1, group %2, mode "
                                  "%3): joining a group does not help. Ask the administrator to give the device a "
                                  "group that may read and write it (for example with a udev rule for the group "
                                  "dialout)."))
            .arg(a.Owner, a.OwnGroup, a.Mode);
    // A device that cannot be looked at is told the group serial ports
    // belong to on Debian.
    const QString command =
        QStringLiteral("sudo usermod -aG %1 $USER").arg(a.Group.isEmpty() ? QStringLiteral("dialout") : a.Group);
    // The text asks for a new login because group membership is read at login; running sessions
    // keep their old groups.
    return LangText(QStringLiteral("Sie dürfen diese serielle Schnittstelle nicht benutzen. Nehmen Sie Ihren Benutzer "
                                   "mit dem Befehl \"%1\" in die Gruppe auf und melden Sie sich danach ab "
                                   "und wieder an."),
                    QStringLiteral("You may not use this serial port. Add your user to its group with the command "
                                   "\"%1\", then log out and log in again."))
        .arg(command);
}

// The count picks the second sentence: 0 says nothing was read, 1 uses the singular, 5 puts the
// number in.
QString CommDeviceRemovedText(const QString &aDevice, int aRecordsKept) {
    QString text = LangText(QStringLiteral("Das Gerät %1 wurde entfernt (abgezogen oder ausgeschaltet)."),
                            QStringLiteral("The device %1 was removed (unplugged or switched off)."))
                       .arg(aDevice);
    // A negative count matches none of the branches, so a caller without a meaningful number gets
    // the first sentence alone.
    if (aRecordsKept == 0)
        text += QLatin1Char(' ') + LangText(QStringLiteral("Zuvor wurden keine Datensätze gelesen."),
                                            QStringLiteral("No records had been read before."));
    else if (aRecordsKept == 1)
        text += QLatin1Char(' ') + LangText(QStringLiteral("Der zuvor gelesene Datensatz wurde gespeichert."),
                                            QStringLiteral("The record read before was saved."));
    else if (aRecordsKept > 1)
        text += QLatin1Char(' ') + LangText(QStringLiteral("Die %1 zuvor gelesenen Datensätze wurden gespeichert."),
                                            QStringLiteral("The %1 records read before were saved."))
                                       .arg(aRecordsKept);
    return text;
}

// Builds "Device X: system text. hint". With EACCES the system text is followed by the permission
// hint; with the driver's own code of -1 just "Device X." remains, plus a hint if the kind has
// one.
QString CommErrorExplanation(int code, const QString &aDevice, TCommErrorKind aKind) {
    // No device was tried, so there is no system text to give either.
    if (aKind == TCommErrorKind::NotMapped)
        return LangText(QStringLiteral("Der Schnittstellenname \"%1\" ist keinem seriellen Gerät zugeordnet."),
                        QStringLiteral("The port name \"%1\" is not mapped to a serial device."))
            .arg(aDevice);
    const QString device =
        aDevice.isEmpty() ? LangText(QStringLiteral("(kein Gerät)"), QStringLiteral("(no device)")) : aDevice;
    QString text = LangText(QStringLiteral("Gerät %1"), QStringLiteral("Device %1")).arg(device);
    // Positive codes alone are errno values with a system text; kOwnErrorCode is negative and must
    // not reach strerror_r.
    text += code > 0 ? QStringLiteral(": ") + SystemErrorText(code) + QLatin1Char('.') : QStringLiteral(".");
    QString hint;
    switch (aKind) {
    case TCommErrorKind::PermissionDenied: hint = CommPermissionHint(aDevice); break;
    case TCommErrorKind::DeviceBusy:
        hint = LangText(QStringLiteral("Ein anderes Programm benutzt die Schnittstelle; beenden Sie es und versuchen "
                                       "Sie es erneut."),
                        QStringLiteral("Another program is using the port; close it and try again."));
        break;
    case TCommErrorKind::DeviceMissing:
        hint = LangText(QStringLiteral("Das Gerät ist nicht vorhanden: prüfen Sie, ob es angeschlossen ist und ob die "
                                       "Schnittstelle auf das richtige Gerät zeigt."),
                        QStringLiteral("The device is not present: check that it is plugged in and that the port "
                                       "names the right device."));
        break;
    case TCommErrorKind::DeviceRemoved: hint = RemovedSentence(); break;
    case TCommErrorKind::NotMapped:
    case TCommErrorKind::Other: break;
    }
    return hint.isEmpty() ? text : text + QLatin1Char(' ') + hint;
}

// Passes a changed character on to the driver while the owner reports itself enabled. Without an
// owner, or with the port not enabled, the value is just stored and takes effect when the owner
// next builds its control block.
void TCommEventChars::Changed() {
    if (fOwner && fOwner->Enabled())
        fOwner->UpdateDataControlBlock();
}
void TCommEventChars::SetXonChar(char c) {
    fXonChar = c;
    Changed();
}
void TCommEventChars::SetXoffChar(char c) {
    fXoffChar = c;
    Changed();
}
void TCommEventChars::SetErrorChar(char c) {
    fErrorChar = c;
    Changed();
}
void TCommEventChars::SetEofChar(char c) {
    fEofChar = c;
    Changed();
}
void TCommEventChars::SetEvtChar(char c) {
    fEvtChar = c;
    Changed();
}
// Copies the fields directly instead of calling the setters, so the line settings are sent once
// and not five times with half the characters still old. The owner is not copied: this object
// stays tied to its own port.
void TCommEventChars::Assign(const TCommEventChars &other) {
    fXonChar = other.fXonChar;
    fXoffChar = other.fXoffChar;
    fErrorChar = other.fErrorChar;
    fEofChar = other.fEofChar;
    fEvtChar = other.fEvtChar;
    Changed();
}

// ---------------------------------------------------------------------------

TCommEventThread::TCommEventThread(SerialHandle *handle, uint32_t eventMask, bool is485, bool useDTR, bool useRTS,
                                   TCommEventReceiver *receiver, TCommEvent onSignal)
    : FCommHandle(handle), FIs485(is485), FUseDTR(useDTR), FUseRTS(useRTS), FReceiver(receiver),
      FHandoff(std::make_shared<TCommHandoff>()) {
    // The hand-off is a shared object because a queued Deliver call can still be waiting when this
    // thread object has gone.
    FHandoff->self = this;
    FHandoff->signal = std::move(onSignal);
    // Replaces the hand-off of any earlier thread, so a late call queued by that one looks at the
    // new state.
    FReceiver->Handoff = FHandoff;
    // The mask is set before the thread starts, so its first wait already uses it. The thread
    // comes last because Execute reads the members set above.
    FCommHandle->SetCommMask(eventMask);
    FThread = std::thread([this] { Execute(); });
}

TCommEventThread::~TCommEventThread() { Terminate(); }

// Ends the thread and waits for it. A second call does no harm, since the thread is no longer
// joinable; Close relies on this when it calls Terminate and then destroys the object.
void TCommEventThread::Terminate() {
    {
        // Under the hand-off's lock: a thread that has just found the flag
        // unset and is about to sleep on the condition must not miss it, or
        // the join below waits for ever.
        std::lock_guard<std::mutex> lock(FHandoff->mutex);
        FHandoff->terminated = true;
    }
    // The thread may be sleeping in either of two places: waiting for a port event, which
    // CancelWait ends, or waiting for Deliver to finish, which the notification ends. Both are
    // needed before the join.
    FCommHandle->CancelWait();
    FHandoff->cond.notify_all();
    if (FThread.joinable()) {
        // A thread cannot join itself, since std::thread reports that as a deadlock, so a call
        // made on the event thread detaches.
        if (FThread.get_id() == std::this_thread::get_id())
            FThread.detach();
        else
            FThread.join();
    }
}

// Waits for an event, publishes it, queues Deliver and sleeps until that has been handled. Events
// are thus processed strictly one after the other, and a slow handler holds back the next wait.
void TCommEventThread::Execute() {
    // The local copy keeps the hand-off alive for the whole loop, whatever happens to the other
    // owners.
    const std::shared_ptr<TCommHandoff> handoff = FHandoff;
    while (!handoff->terminated) {
        uint32_t mask = 0;
        // A failed wait ends the thread; no further event is delivered until the port is opened
        // again.
        if (!FCommHandle->WaitCommEvent(mask))
            break;
        if (handoff->terminated)
            break;
        FEventMask = mask;
        // Back to receiving before any handler runs, so the device's reply
        // finds the bus turned round.
        if (FIs485 && (mask & EV_TXEMPTY)) {
            // Raised lines mean receiving and lowered ones sending; this is the counterpart of the
            // lines that Write drops before it transmits.
            if (FUseDTR)
                FCommHandle->EscapeCommFunction(SETDTR);
            if (FUseRTS)
                FCommHandle->EscapeCommFunction(SETRTS);
        }
        {
            // The fields are set before the call is queued, so that Deliver finds the event
            // pending. Resetting done here keeps the previous event's completion from ending the
            // wait below.
            std::lock_guard<std::mutex> lock(handoff->mutex);
            handoff->mask = mask;
            handoff->pending = true;
            handoff->done = false;
        }
        QMetaObject::invokeMethod(FReceiver, "Deliver", Qt::QueuedConnection);
        std::unique_lock<std::mutex> lock(handoff->mutex);
        // The condition is tested before sleeping, so a Deliver that finished before this point is
        // not missed. Termination also ends the wait, which lets a handler close the port while
        // its own event is still unfinished.
        handoff->cond.wait(lock, [&] { return handoff->done || handoff->terminated.load(); });
    }
    // Runs on leaving the loop and asks the handle to drop both directions, so closing does not
    // wait for output still queued.
    FCommHandle->PurgeComm(PURGE_TXABORT | PURGE_RXABORT | PURGE_TXCLEAR | PURGE_RXCLEAR);
}

// Runs in the receiver's thread. The local shared pointer keeps the hand-off, and with it the
// handler being executed, alive even if that handler closes the port and destroys the event
// thread.
void TCommEventReceiver::Deliver() {
    // A call queued by an event thread that has since been replaced finds
    // nothing pending and does nothing.
    const std::shared_ptr<TCommHandoff> handoff = Handoff;
    if (!handoff)
        return;
    uint32_t mask = 0;
    {
        std::lock_guard<std::mutex> lock(handoff->mutex);
        if (!handoff->pending)
            return;
        // Taking the event clears it, so one published mask is handled at most once. The lock is
        // released before the handler runs, because Terminate needs the same mutex when the
        // handler closes the port.
        handoff->pending = false;
        mask = handoff->mask;
    }
    if (!handoff->terminated && handoff->signal) {
        try {
            // A standard exception is logged here rather than passed into the Qt event loop, and
            // the event thread is still released below.
            handoff->signal(handoff->self, mask);
        } catch (const std::exception &e) {
            qWarning() << "serial port event handler failed:" << e.what();
        }
    }
    {
        // Set also when the handler was skipped or failed; otherwise the event thread would sleep
        // until termination.
        std::lock_guard<std::mutex> lock(handoff->mutex);
        handoff->done = true;
    }
    handoff->cond.notify_all();
}

// ---------------------------------------------------------------------------

TCustomComm::TCustomComm() : FContext(std::make_unique<TCommEventReceiver>()) {}

TCustomComm::~TCustomComm() { Close(); }

// Prefers the path the handle last tried, so that messages name the real device. Before there is
// one, the configured name is resolved.
QString TCustomComm::DevicePath() const {
    const QString tried = FHandle.DevicePath();
    return tried.isEmpty() ? ResolvePortName(FDeviceName) : tried;
}

// For failures found without a system call: the code is -1 and the explanation names just the
// device.
void TCustomComm::RaiseOwnError(const char *aText) {
    const QString device = DevicePath();
    throw ECommError(QString::fromLatin1(aText), kOwnErrorCode, device, TCommErrorKind::Other,
                     CommErrorExplanation(kOwnErrorCode, device, TCommErrorKind::Other), QString());
}

// Turns the handle's last error into an exception. It must run before the handle is closed, since
// code, path and refusal are all read from it.
void TCustomComm::RaiseHandleError(const char *aText) {
    const int err = FHandle.LastError();
    const QString device = DevicePath();
    TCommErrorKind kind = TCommErrorKind::Other;
    // The handle may have noticed the removal earlier, with a different last error now, so either
    // sign counts. fDeviceRemoved then stays set until the next successful open.
    if (IsRemovalError(err) || FHandle.Removed()) {
        kind = TCommErrorKind::DeviceRemoved;
        fDeviceRemoved = true;
    }
    QString explanation = CommErrorExplanation(err, device, kind);
    // A refused setting explains more than an errno, so its sentence replaces the general one, for
    // example "Device /dev/ttyS0: 5 data bits are not supported."
    const QString refused = RefusalText(FHandle.LastRefusal(), FHandle.LastRefusalValue(), err);
    if (!refused.isEmpty())
        explanation = LangText(QStringLiteral("Gerät %1: "), QStringLiteral("Device %1: ")).arg(device) + refused;
    throw ECommError(QString::fromLatin1(aText), err, device, kind, explanation, FHandle.LastErrorDetail());
}

// Both tests are needed: while Open is still at work the handle is already valid but fIsOpen is
// not yet set.
void TCustomComm::RaiseIfOpen(const QString &) {
    if (fIsOpen || FHandle.IsValid())
        RaiseOwnError(kErrAlreadyOpen);
}

// Setting the name it already has is accepted even on an open port; a real change throws there.
// The buffer sizes and the monitored events follow the same rule, as Open is where they are put to
// use.
void TCustomComm::SetDeviceName(const QString &name) {
    if (name == FDeviceName)
        return;
    RaiseIfOpen(QStringLiteral("DeviceName"));
    FDeviceName = name;
}

void TCustomComm::SetReadBufSize(int size) {
    if (size == FReadBufSize)
        return;
    RaiseIfOpen(QStringLiteral("ReadBufSize"));
    FReadBufSize = size;
}

void TCustomComm::SetWriteBufSize(int size) {
    if (size == FWriteBufSize)
        return;
    RaiseIfOpen(QStringLiteral("WriteBufSize"));
    FWriteBufSize = size;
}

void TCustomComm::SetMonitorEvents(TCommEventTypes events) {
    if (events == FMonitorEvents)
        return;
    RaiseIfOpen(QStringLiteral("MonitorEvents"));
    FMonitorEvents = events;
}

// The field is stored first and, on an enabled port, sent at once with all other settings. If the
// device refuses, ECommError is thrown and the new value stays stored. The setters below work
// alike.
void TCustomComm::SetBaudRate(TBaudrate rate) {
    FBaudRate = rate;
    if (Enabled())
        UpdateDataControlBlock();
}
void TCustomComm::SetParity(TParity p) {
    FParity = p;
    if (Enabled())
        UpdateDataControlBlock();
}
void TCustomComm::SetStopbits(TStopbits s) {
    FStopbits = s;
    if (Enabled())
        UpdateDataControlBlock();
}
void TCustomComm::SetDatabits(TDatabits d) {
    FDatabits = d;
    if (Enabled())
        UpdateDataControlBlock();
}
void TCustomComm::SetOptions(TCommOptions o) {
    FOptions = o;
    if (Enabled())
        UpdateDataControlBlock();
}
void TCustomComm::SetFlowControl(TFlowControl f) {
    FFlowControl = f;
    if (Enabled())
        UpdateDataControlBlock();
}

bool TCustomComm::OpenHandle(SerialHandle &handle) { return handle.Open(FDeviceName); }

// Opens and configures the port, or throws ECommError and leaves it closed.
void TCustomComm::Open() {
    if (fIsOpen || FHandle.IsValid())
        RaiseOwnError(kErrAlreadyOpen);
    if (!OpenHandle(FHandle)) {
        const int err = FHandle.LastError();
        const QString device = DevicePath();
        // Reported with the driver's own code and a sentence of its own, because the system text
        // for ENOTTY would not help a user.
        if (err == ENOTTY)
            throw ECommError(QString::fromLatin1(kErrInvalidHandle), kOwnErrorCode, device, TCommErrorKind::Other,
                             LangText(QStringLiteral("Gerät %1 ist keine serielle Schnittstelle."),
                                      QStringLiteral("Device %1 is not a serial port."))
                                 .arg(device),
                             FHandle.LastErrorDetail());
        // Tested before the errno is sorted, since CommOpenErrorKind knows nothing of refusals and
        // would misname an unmapped port.
        if (FHandle.LastRefusal() == Refusal::NotMapped)
            throw ECommError(QString::fromLatin1(kErrAccess), err, device, TCommErrorKind::NotMapped,
                             CommErrorExplanation(err, device, TCommErrorKind::NotMapped), FHandle.LastErrorDetail());
        // After /dev/ttyUSB0 was open here, ENOENT for the same path means it was removed; for a
        // path other than the last one opened it means missing.
        const TCommErrorKind kind = CommOpenErrorKind(err, !fLastOpenedPath.isEmpty() && device == fLastOpenedPath);
        if (kind == TCommErrorKind::DeviceRemoved)
            fDeviceRemoved = true;
        throw ECommError(QString::fromLatin1(kErrAccess), err, device, kind, CommErrorExplanation(err, device, kind),
                         FHandle.LastErrorDetail());
    }
    fDeviceRemoved = false;
    fLastOpenedPath = FHandle.DevicePath();
    // A failure below leaves the port closed, not half open.
    auto fail = [this](const char *text, int) {
        // The exception is built before Close, while the handle still holds the error, and is then
        // thrown on unchanged.
        try {
            RaiseHandleError(text);
        } catch (const ECommError &) {
            Close();
            throw;
        }
    };
    // The thread copies the RS-485 flags, so changing them on an open port reaches Write but not
    // the thread until the next Open. It also keeps plain pointers to the handle and the receiver,
    // which must outlive it. Events arriving during the steps below are discarded by DoEvents, as
    // fIsOpen is not set yet.
    FEventThread = std::make_unique<TCommEventThread>(
        &FHandle, CommEventsToMask(FMonitorEvents), Is485, UseDTR, UseRTS, FContext.get(),
        [this](TCommEventThread *, uint32_t status) { DoEvents(status); });
    CommTimeouts t;
    t.ReadIntervalTimeout = MAXDWORD; // a read returns at once with what is waiting
    if (!FHandle.SetCommTimeouts(t))
        fail(kErrTimeouts, FHandle.LastError());
    // UpdateDataControlBlock throws by itself with its own text, so the fail helper is not used;
    // the port must still be closed.
    try {
        UpdateDataControlBlock();
    } catch (const ECommError &) {
        Close();
        throw;
    }
    if (!FHandle.SetupComm(static_cast<uint32_t>(FReadBufSize), static_cast<uint32_t>(FWriteBufSize)))
        fail(kErrBuffers, FHandle.LastError());
    // Has to come after the control block, whose last step lowers DTR when flow control is fcNone.
    if (Is485)
        FHandle.EscapeCommFunction(SETDTR); // receive direction
    // Set last: from here on DoEvents passes events to the handlers.
    fIsOpen = true;
}

// Can be called repeatedly and on a port that never opened. The thread is ended first because it
// waits on the handle and purges it on its way out.
void TCustomComm::Close() {
    if (FHandle.IsValid()) {
        if (FEventThread) {
            FEventThread->Terminate();
            FEventThread.reset();
        }
        FHandle.Close();
    }
    fIsOpen = false;
}

// Sends all settings at once. It starts from the driver's current state, so fields not assigned
// here keep their present values. Without a valid handle it does nothing.
void TCustomComm::UpdateDataControlBlock() {
    if (!FHandle.IsValid())
        return;
    DCB dcb;
    if (!FHandle.GetCommState(dcb))
        RaiseHandleError(kErrDCB);
    dcb.BaudRate = BaudrateToBps(FBaudRate);
    dcb.Parity = static_cast<uint8_t>(FParity);
    dcb.StopBits = static_cast<uint8_t>(FStopbits);
    // The enumeration counts from 5 data bits at value 1, so value 4 gives 4 + 4 = 8.
    dcb.ByteSize = static_cast<uint8_t>(4 + static_cast<int>(FDatabits));
    dcb.XonChar = FEventChars.XonChar();
    dcb.XoffChar = FEventChars.XoffChar();
    dcb.ErrorChar = FEventChars.ErrorChar();
    dcb.EofChar = FEventChars.EofChar();
    dcb.EvtChar = FEventChars.EvtChar();
    // Both limits are a quarter of the read buffer: 4096 bytes give 1024. The fields hold 16 bits,
    // so the buffer size has to stay below 262144 for the quarter to fit.
    dcb.XonLim = static_cast<uint16_t>(FReadBufSize / 4);
    dcb.XoffLim = static_cast<uint16_t>(FReadBufSize / 4);
    // fcNone resets the handshake fields, while the three handshake modes just switch on their own
    // and leave the others as the driver reported them. fcDefault changes none.
    switch (FFlowControl) {
    case fcNone:
        // Raw transfer and nothing else: no handshake, lines not driven.
        dcb.fBinary = true;
        dcb.fDtrControl = DTR_CONTROL_DISABLE;
        dcb.fRtsControl = RTS_CONTROL_DISABLE;
        dcb.fOutxCtsFlow = dcb.fOutxDsrFlow = dcb.fOutX = dcb.fInX = false;
        dcb.fParity = dcb.fDsrSensitivity = dcb.fTXContinueOnXoff = dcb.fErrorChar = dcb.fNull = false;
        break;
    case fcCTS:
        dcb.fOutxCtsFlow = true;
        dcb.fRtsControl = RTS_CONTROL_HANDSHAKE;
        break;
    case fcDTR:
        dcb.fOutxDsrFlow = true;
        dcb.fDtrControl = DTR_CONTROL_HANDSHAKE;
        break;
    case fcSoftware:
        dcb.fOutX = true;
        dcb.fInX = true;
        break;
    case fcDefault: break;
    }
    // These five flags come from the options in every flow mode, so they also overwrite what
    // fcNone has just cleared.
    dcb.fParity = (FOptions & CommOption(coParityCheck)) != 0;
    dcb.fDsrSensitivity = (FOptions & CommOption(coDsrSensitivity)) != 0;
    dcb.fTXContinueOnXoff = (FOptions & CommOption(coIgnoreXOff)) != 0;
    dcb.fErrorChar = (FOptions & CommOption(coErrorChar)) != 0;
    dcb.fNull = (FOptions & CommOption(coNullStrip)) != 0;
    if (!FHandle.SetCommState(dcb))
        RaiseHandleError(kErrDCB);
    // Kept after the driver has accepted it, so FDCB does not hold refused settings.
    FDCB = dcb;
    // Lines that are not under handshake follow their control setting.
    if (dcb.fDtrControl != DTR_CONTROL_HANDSHAKE)
        FHandle.EscapeCommFunction(dcb.fDtrControl == DTR_CONTROL_ENABLE ? SETDTR : CLRDTR);
    // Anything but ENABLE lowers the line. With fcCTS, for example, RTS is left to the handshake
    // while DTR still follows its setting.
    if (dcb.fRtsControl != RTS_CONTROL_HANDSHAKE)
        FHandle.EscapeCommFunction(dcb.fRtsControl == RTS_CONTROL_ENABLE ? SETRTS : CLRRTS);
}

// Returns the number of bytes written, or -1 on timeout, even if a part had been sent by then.
// Errors throw.
int TCustomComm::Write(const void *Buf, int Count) {
    if (Count <= 0)
        return 0;
    // Nothing in this method turns the bus back: Execute does so when it receives EV_TXEMPTY. An
    // empty write has returned above, so it does not switch the direction.
    if (Is485) {
        // Transmit direction until the event thread sees the buffer empty.
        if (UseDTR)
            SetDTRState(false);
        if (UseRTS)
            SetRTSState(false);
    }
    // Read uses the same lock, so a read waiting for its timeout holds up a write and the reverse.
    // It is left before any exception is raised, or the next call would block.
    FCriticalSection.Enter();
    uint32_t done = 0;
    const IoResult r = FHandle.Write(Buf, static_cast<uint32_t>(Count), done, WriteTimeout);
    FCriticalSection.Leave();
    if (r == IoResult::Error)
        RaiseHandleError(kErrWrite);
    return r == IoResult::Timeout ? -1 : static_cast<int>(done);
}

// Returns the bytes read, -1 on timeout, and 0 for a closed port or a count of zero or less. An
// error throws, and if the device has gone it also sets fDeviceRemoved.
int TCustomComm::Read(void *Buf, int Count) {
    if (!FHandle.IsValid())
        return 0;
    if (Count <= 0)
        return 0;
    FCriticalSection.Enter();
    uint32_t done = 0;
    const IoResult r = FHandle.Read(Buf, static_cast<uint32_t>(Count), done, ReadTimeout);
    FCriticalSection.Leave();
    if (r == IoResult::Error)
        RaiseHandleError(kErrRead);
    return r == IoResult::Timeout ? -1 : static_cast<int>(done);
}

// -1 tells a closed port from an empty queue, which gives 0.
int TCustomComm::InQueCount() const { return FHandle.IsValid() ? FHandle.InQueue() : -1; }
int TCustomComm::OutQueCount() const { return FHandle.IsValid() ? FHandle.OutQueue() : -1; }

// Discards received data; on a closed port this and PurgeOut do nothing, whereas the line setters
// below throw.
void TCustomComm::PurgeIn() {
    if (FHandle.IsValid())
        FHandle.PurgeComm(PURGE_RXABORT | PURGE_RXCLEAR);
}

void TCustomComm::PurgeOut() {
    if (FHandle.IsValid())
        FHandle.PurgeComm(PURGE_TXABORT | PURGE_TXCLEAR);
}

// Common path of the line setters: a closed port gives the driver's own error, a failed call the
// system's.
void TCustomComm::Escape(int function) {
    if (!FHandle.IsValid())
        RaiseOwnError(kErrNotOpen);
    if (!FHandle.EscapeCommFunction(function))
        RaiseHandleError(kErrEscape);
}

void TCustomComm::SetDTRState(bool State) { Escape(State ? SETDTR : CLRDTR); }
void TCustomComm::SetRTSState(bool State) { Escape(State ? SETRTS : CLRRTS); }
void TCustomComm::SetXONState(bool State) { Escape(State ? SETXON : SETXOFF); }

// Starting and ending a break both purge the two directions, so unread input and unsent output are
// given up each time.
void TCustomComm::SetBREAKState(bool State) {
    Escape(State ? SETBREAK : CLRBREAK);
    FHandle.PurgeComm(PURGE_TXABORT | PURGE_RXABORT | PURGE_TXCLEAR | PURGE_RXCLEAR);
}

// False also stands for a closed port or a status that cannot be read, so it does not prove that
// the line is off. The three queries below behave the same.
bool TCustomComm::CTS() const {
    uint32_t s = 0;
    return FHandle.IsValid() && FHandle.GetCommModemStatus(s) && (s & MS_CTS_ON);
}
bool TCustomComm::DSR() const {
    uint32_t s = 0;
    return FHandle.IsValid() && FHandle.GetCommModemStatus(s) && (s & MS_DSR_ON);
}
bool TCustomComm::RING() const {
    uint32_t s = 0;
    return FHandle.IsValid() && FHandle.GetCommModemStatus(s) && (s & MS_RING_ON);
}
bool TCustomComm::RLSD() const {
    uint32_t s = 0;
    return FHandle.IsValid() && FHandle.GetCommModemStatus(s) && (s & MS_RLSD_ON);
}

// The argument is a selector from the hold-flag enumeration, not a mask. Each query fetches the
// status anew; the error flags that come with it are dropped, and a closed port or failed call
// gives false.
bool TCustomComm::ComStatBit(int bit) {
    if (!FHandle.IsValid())
        return false;
    uint32_t errors = 0;
    ComStat stat;
    if (!FHandle.ClearCommError(errors, stat))
        return false;
    switch (bit) {
    case kCtsHoldBit: return stat.fCtsHold;
    case kDsrHoldBit: return stat.fDsrHold;
    case kRlsdHoldBit: return stat.fRlsdHold;
    case kXoffHoldBit: return stat.fXoffHold;
    case kXoffSentBit: return stat.fXoffSent;
    }
    return false;
}
bool TCustomComm::CtsHold() { return ComStatBit(kCtsHoldBit); }
bool TCustomComm::DsrHold() { return ComStatBit(kDsrHoldBit); }
bool TCustomComm::RlsdHold() { return ComStatBit(kRlsdHoldBit); }
bool TCustomComm::XoffHold() { return ComStatBit(kXoffHoldBit); }
bool TCustomComm::XOffSent() { return ComStatBit(kXoffSentBit); }

// Called through Deliver, in the receiver's thread. Events that arrive before Open has finished or
// after Close are ignored.
void TCustomComm::DoEvents(uint32_t mask) {
    if (!fIsOpen)
        return;
    // Removal is handled alone: other bits in the same mask are not dispatched, as the status
    // below would have to come from a device that has gone. The flag is set before the handler so
    // that the handler can see it.
    if (mask & EV_REMOVED) {
        fDeviceRemoved = true;
        if (OnDeviceRemoved)
            OnDeviceRemoved(this);
        return;
    }
    uint32_t errors = 0;
    ComStat stat;
    // Read once before the handlers run: OnError gets these error flags and OnRxChar this byte
    // count, whatever an earlier handler has done since.
    FHandle.ClearCommError(errors, stat);
    // Each handler may close the port; stop dispatching once it has.
    if ((mask & EV_BREAK) && OnBreak)
        OnBreak(this);
    if (fIsOpen && (mask & EV_CTS) && OnCts)
        OnCts(this);
    if (fIsOpen && (mask & EV_DSR) && OnDsr)
        OnDsr(this);
    if (fIsOpen && (mask & EV_ERR) && OnError)
        OnError(this, errors);
    if (fIsOpen && (mask & EV_RING) && OnRing)
        OnRing(this);
    if (fIsOpen && (mask & EV_RLSD) && OnRlsd)
        OnRlsd(this);
    // The bytes may already have been read before this event was delivered; with nothing waiting
    // the handler is not called.
    if (fIsOpen && (mask & EV_RXCHAR) && stat.cbInQue > 0 && OnRxChar)
        OnRxChar(this, stat.cbInQue);
    if (fIsOpen && (mask & EV_RXFLAG) && OnRxFlag)
        OnRxFlag(this);
    // For RS-485 the event thread has already switched back to receiving, so a handler that writes
    // again turns the bus anew.
    if (fIsOpen && (mask & EV_TXEMPTY) && OnTxEmpty)
        OnTxEmpty(this);
}
