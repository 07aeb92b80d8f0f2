/*
 * Runs a simulated probe on the master side of a pseudo-terminal, so that a program can open the
 * slave path as if it were a serial port. A serving thread polls the master and pushes each byte
 * through a collector; a complete, checked frame is matched to a handler by its command, and the
 * handler's reply goes out with the configured faults applied. The handler table, identity, faults
 * and request log are shared with other threads under one mutex. Open has to succeed before Start
 * does anything, and Stop joins the thread before descriptors are closed.
 */
#include "tests/sim/ProbeSim.h"

#include <asm/termbits.h>
#include <sys/eventfd.h>
#include <sys/ioctl.h>

#include <cerrno>
#include <chrono>
#include <cstdlib>
#include <cstring>
#include <fcntl.h>
#include <poll.h>
#include <unistd.h>

namespace limnoro::sim {

namespace {

constexpr uint8_t kSTX = 0x02;
constexpr uint8_t kETX = 0x03;
constexpr uint8_t kACK = 0x06;
constexpr uint8_t kNAK = 0x15;
constexpr uint8_t kCmdIdentify = 0;
// All ten length bits set: the real length then stands in two extra bytes at offset 6.
constexpr uint16_t kXLMarker = 1023;
constexpr int kHeaderLength = 8; // includes the XL length field
// 65535 data bytes plus the 8-byte XL header, the checksum and the end byte.
constexpr int kMaxFrame = 65535 + 10;
constexpr int kServePollMs = 50;      // how often the serving thread looks at its stop flag
constexpr int kWriteTimeoutMs = 2000; // a port side that never reads

// Sums the first n bytes modulo 256, inverts the sum and sets bit 7, so the result cannot be
// mistaken for STX, ETX, ACK or NAK. A sum of 0x90 inverts to 0x6F and becomes 0xEF.
uint8_t Checksum(const QByteArray &bytes, int n) {
    uint8_t sum = 0;
    for (int i = 0; i < n; ++i)
        sum = static_cast<uint8_t>(sum + static_cast<uint8_t>(bytes[i]));
    return static_cast<uint8_t>(~sum | 0x80);
}

// Low byte first. The casts to uint8_t keep a byte such as 0xFF from being sign-extended; the
// caller makes sure that at + 1 lies inside the array.
uint16_t U16(const QByteArray &b, int at) {
    return static_cast<uint16_t>(static_cast<uint8_t>(b[at]) | (static_cast<uint8_t>(b[at + 1]) << 8));
}

// Turns off echo, line editing and character translation. Otherwise the terminal would echo
// replies back to the master as if they were requests, and alter or hold back binary bytes.
void SetRaw(int fd) {
    struct termios2 t {};
    if (::ioctl(fd, TCGETS2, &t) != 0)
        return;
    t.c_iflag = 0;
    t.c_oflag = 0;
    t.c_lflag = 0;
    // The speed bits are kept, so only the character format changes.
    t.c_cflag = (t.c_cflag & (CBAUD | CBAUDEX)) | CS8 | CREAD | CLOCAL;
    // With both values 0 a read returns at once with whatever has arrived.
    t.c_cc[VMIN] = 0;
    t.c_cc[VTIME] = 0;
    ::ioctl(fd, TCSETS2, &t);
}

} // namespace

ProbeSim::ProbeSim() {
    // Identify: the identity travels in the reply header; the data carry
    // the bus id and, when set, the additional type id.
    handlers_[kCmdIdentify] = [](ProbeSim &sim, const SimRequest &) {
        // Identity() takes the mutex, which works here because HandleFrame has released it before
        // calling a handler.
        const SimIdentity id = sim.Identity();
        QByteArray data;
        data.append(static_cast<char>(id.busId & 0xFF));
        data.append(static_cast<char>(id.busId >> 8));
        if (id.typeIdAdd >= 0)
            data.append(static_cast<char>(id.typeIdAdd));
        return SimReply::packet(kCmdIdentify, data);
    };
}

ProbeSim::~ProbeSim() {
    // The serving thread must have ended before the descriptors it polls are closed.
    Stop();
    if (slaveKeep_ >= 0)
        ::close(slaveKeep_);
    if (master_ >= 0)
        ::close(master_);
    if (wake_ >= 0)
        ::close(wake_);
}

bool ProbeSim::Open() {
    master_ = ::posix_openpt(O_RDWR | O_NOCTTY | O_CLOEXEC);
    if (master_ < 0 || ::grantpt(master_) != 0 || ::unlockpt(master_) != 0) {
        error_ = QString::fromLocal8Bit(std::strerror(errno));
        return false;
    }
    char name[128] = {};
    if (::ptsname_r(master_, name, sizeof name) != 0) {
        error_ = QString::fromLocal8Bit(std::strerror(errno));
        return false;
    }
    portPath_ = QString::fromLocal8Bit(name);
    slaveKeep_ = ::open(name, O_RDWR | O_NOCTTY | O_NONBLOCK | O_CLOEXEC);
    if (slaveKeep_ >= 0)
        SetRaw(slaveKeep_);
    ::fcntl(master_, F_SETFL, ::fcntl(master_, F_GETFL) | O_NONBLOCK);
    // Written by Stop to wake the serving thread out of its poll at once.
    wake_ = ::eventfd(0, EFD_NONBLOCK | EFD_CLOEXEC);
    return true;
}

void ProbeSim::Start() {
    if (running_ || master_ < 0)
        return;
    // Set before the thread exists, because Serve tests the flag on entry and would otherwise
    // return immediately.
    running_ = true;
    thread_ = std::thread([this] { Serve(); });
}

// Clears the flag before signalling, so the woken thread sees it. Repeated calls do no harm, as a
// joined thread is not joinable again. A handler must not call this: it runs on the serving
// thread, which cannot join itself.
void ProbeSim::Stop() {
    running_ = false;
    if (wake_ >= 0) {
        const uint64_t one = 1;
        [[maybe_unused]] const ssize_t n = ::write(wake_, &one, sizeof one);
    }
    if (thread_.joinable())
        thread_.join();
}

void ProbeSim::Vanish() {
    Stop();
    if (slaveKeep_ >= 0) {
        ::close(slaveKeep_);
        // The -1 keeps the destructor from closing the descriptor twice; for master_ it also turns
        // later Start and LineBaud calls into no-ops.
        slaveKeep_ = -1;
    }
    if (master_ >= 0) {
        ::close(master_);
        master_ = -1;
    }
}

// Replaces an existing handler, the built-in identify included. HandleFrame works on a copy, so a
// call already running finishes with the old one.
void ProbeSim::SetHandler(uint8_t command, Handler handler) {
    std::lock_guard<std::mutex> lock(mutex_);
    handlers_[command] = std::move(handler);
}

void ProbeSim::SetIdentity(const SimIdentity &identity) {
    std::lock_guard<std::mutex> lock(mutex_);
    identity_ = identity;
}

SimIdentity ProbeSim::Identity() const {
    std::lock_guard<std::mutex> lock(mutex_);
    return identity_;
}

void ProbeSim::SetFaults(const SimFaults &faults) {
    std::lock_guard<std::mutex> lock(mutex_);
    faults_ = faults;
}

SimFaults ProbeSim::Faults() const {
    std::lock_guard<std::mutex> lock(mutex_);
    return faults_;
}

std::vector<SimRequest> ProbeSim::Requests() const {
    std::lock_guard<std::mutex> lock(mutex_);
    return requests_;
}

uint32_t ProbeSim::LineBaud() const {
    if (master_ < 0)
        return 0;
    // Terminal settings asked of the master are the port side's settings.
    struct termios2 t {};
    if (::ioctl(master_, TCGETS2, &t) != 0)
        return 0;
    return t.c_ospeed;
}

QByteArray ProbeSim::BuildFrame(uint8_t command, const QByteArray &data, bool xl) const {
    const SimIdentity id = Identity();
    const int n = static_cast<int>(data.size());
    const bool useXL = xl || n >= 1024;
    QByteArray f;
    f.append(static_cast<char>(kSTX));
    f.append(static_cast<char>(command));
    const uint16_t len = static_cast<uint16_t>((useXL ? kXLMarker : n) | ((id.typeId & 0x3F) << 10));
    f.append(static_cast<char>(len & 0xFF));
    f.append(static_cast<char>(len >> 8));
    f.append(static_cast<char>(id.serialId & 0xFF));
    f.append(static_cast<char>(id.serialId >> 8));
    if (useXL) {
        f.append(static_cast<char>(n & 0xFF));
        f.append(static_cast<char>((n >> 8) & 0xFF));
    }
    f.append(data);
    f.append(static_cast<char>(Checksum(f, static_cast<int>(f.size()))));
    f.append(static_cast<char>(kETX));
    return f;
}

void ProbeSim::Serve() {
    while (running_) {
        pollfd fds[2] = {{master_, POLLIN, 0}, {wake_, POLLIN, 0}};
        const int rc = ::poll(fds, 2, kServePollMs);
        if (!running_)
            break;
        if (rc <= 0)
            continue;
        if (fds[1].revents & POLLIN) {
            uint64_t v;
            // The first read resets the counter and the next one fails, which ends the loop. Left
            // unread, the counter would make every later poll return at once.
            while (::read(wake_, &v, sizeof v) > 0) {}
        }
        if (fds[0].revents & POLLIN) {
            uint8_t buf[4096];
            const ssize_t n = ::read(master_, buf, sizeof buf);
            // A failed read gives n = -1 and feeds nothing.
            for (ssize_t i = 0; i < n; ++i)
                Feed(buf[i]);
        } else if (fds[0].revents & (POLLHUP | POLLERR)) {
            // No port side at the moment; wait for it without spinning.
            pollfd wake{wake_, POLLIN, 0};
            ::poll(&wake, 1, kServePollMs);
        }
    }
}

void ProbeSim::Feed(uint8_t byte) {
    if (frame_.isEmpty()) {
        // Between frames a probe only looks for STX; wake-up zeros and
        // noise are passed over.
        if (byte == kSTX)
            frame_.append(static_cast<char>(byte));
        else
            ++noiseBytes_;
        return;
    }
    frame_.append(static_cast<char>(byte));
    // The shortest frame, one without data, is also 8 bytes long, so waiting for 8 never holds
    // back a complete frame and bytes 6 and 7 can be read below.
    if (frame_.size() < kHeaderLength)
        return;
    const uint16_t n = U16(frame_, 2) & 0x3FF;
    // A short frame with 2 data bytes is 10 long; an XL frame with 300 is 310.
    const int total = n == kXLMarker ? U16(frame_, 6) + 10 : n + 8;
    if (total > kMaxFrame) {
        ++badFrames_;
        frame_.clear();
        return;
    }
    if (frame_.size() < total)
        return;
    // Copied and cleared before the checks, so that collecting starts afresh whatever their
    // result. A bad frame is dropped whole, and its bytes are not searched for another STX.
    const QByteArray frame = frame_;
    frame_.clear();
    const bool endOk = static_cast<uint8_t>(frame[total - 1]) == kETX;
    const bool sumOk = static_cast<uint8_t>(frame[total - 2]) == Checksum(frame, total - 2);
    if (!endOk || !sumOk) {
        ++badFrames_;
        return;
    }
    HandleFrame(frame);
}

void ProbeSim::HandleFrame(const QByteArray &frame) {
    SimRequest req;
    req.command = static_cast<uint8_t>(frame[1]);
    // The type id is the upper six bits of the length word: 0x20 in the high byte gives 8.
    req.typeId = static_cast<uint8_t>(static_cast<uint8_t>(frame[3]) >> 2);
    req.serialId = U16(frame, 4);
    const bool xl = (U16(frame, 2) & 0x3FF) == kXLMarker;
    // Cuts off the header and the two closing bytes: 8 + 2 for XL, 6 + 2 for a short frame.
    req.data = frame.mid(xl ? 8 : 6, frame.size() - (xl ? 10 : 8));
    req.frame = frame;
    Handler handler;
    SimFaults faults;
    {
        std::lock_guard<std::mutex> lock(mutex_);
        // On a data bus only the addressed probe answers; 0 addresses any.
        if (req.serialId != 0 && req.serialId != identity_.serialId)
            return;
        // Logged before the faults are looked at, so requests met with silence or a forced NAK are
        // listed too.
        requests_.push_back(req);
        auto it = handlers_.find(req.command);
        if (it != handlers_.end())
            handler = it->second;
        faults = faults_;
    }
    if (faults.silent)
        return;
    if (faults.nakEverything) {
        Answer(SimReply::nak());
        return;
    }
    // A probe refuses commands it does not know.
    Answer(handler ? handler(*this, req) : SimReply::nak());
}

void ProbeSim::Answer(const SimReply &reply) {
    // Read again after the handler has run, so faults a handler sets already shape its own reply.
    const SimFaults faults = Faults();
    QByteArray bytes;
    switch (reply.kind) {
    case SimReply::None: return;
    case SimReply::Ack: bytes.append(static_cast<char>(kACK)); break;
    case SimReply::Nak: bytes.append(static_cast<char>(kNAK)); break;
    case SimReply::Packet:
        bytes = BuildFrame(reply.command, reply.data, reply.xl);
        if (faults.badChecksum)
            bytes[bytes.size() - 2] = static_cast<char>(static_cast<uint8_t>(bytes[bytes.size() - 2]) ^ 0x01);
        break;
    }
    if (faults.replyDelayMs > 0)
        std::this_thread::sleep_for(std::chrono::milliseconds(faults.replyDelayMs));
    // ACK and NAK get the extra bytes too. The split position counts from the first noise byte:
    // with 3 noise bytes and splitAfter 5, the first part carries only 2 bytes of the reply.
    bytes = faults.leadingNoise + bytes + faults.trailing;
    if (faults.splitAfter > 0 && faults.splitAfter < bytes.size()) {
        WriteAll(bytes.left(faults.splitAfter));
        std::this_thread::sleep_for(std::chrono::milliseconds(faults.splitPauseMs));
        WriteAll(bytes.mid(faults.splitAfter));
    } else {
        WriteAll(bytes);
    }
}

// The master is non-blocking, so a write may take only part of the bytes; the loop then waits for
// room in short polls. After two seconds, or once Stop clears the flag, the rest is dropped.
void ProbeSim::WriteAll(const QByteArray &bytes) {
    const auto deadline = std::chrono::steady_clock::now() + std::chrono::milliseconds(kWriteTimeoutMs);
    qsizetype done = 0;
    while (done < bytes.size() && running_ && std::chrono::steady_clock::now() < deadline) {
        const ssize_t n = ::write(master_, bytes.constData() + done, static_cast<size_t>(bytes.size() - done));
        if (n > 0) {
            done += n;
            continue;
        }
        pollfd f{master_, POLLOUT, 0};
        ::poll(&f, 1, kServePollMs);
    }
}

} // namespace limnoro::sim
