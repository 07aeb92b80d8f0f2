#pragma once
// A probe on the far side of a pseudo-terminal. Programs under test open the
// terminal's path like a serial port; the simulator reads their requests as
// a probe does (waits for STX, checks length, end byte and checksum, drops
// bad frames, ignores frames addressed to another serial id), looks the
// command up in its handler table and writes the reply.
//
// Threads: the simulator serves on its own thread. Handlers run there; the
// configuration calls below may be made from any thread at any time.
//
// To add a command: SetHandler(cmd, handler). A handler gets the request and
// returns the reply (a packet, ACK, NAK or nothing). Faults are switched in
// one place, SimFaults, and applied to every reply on its way out.

#include <QByteArray>
#include <QString>

#include <atomic>
#include <cstdint>
#include <functional>
#include <map>
#include <mutex>
#include <thread>
#include <vector>

namespace limnoro::sim {

struct SimRequest {
    uint8_t command = 0;
    uint8_t typeId = 0;    // from the request header
    uint16_t serialId = 0; // from the request header
    QByteArray data;
    QByteArray frame; // the whole frame as received
};

struct SimReply {
    enum Kind { None, Ack, Nak, Packet };
    Kind kind = None;
    uint8_t command = 0;
    QByteArray data;
    bool xl = false; // force the XL length form

    static SimReply none() { return {}; }
    static SimReply ack() { return {Ack, 0, {}, false}; }
    static SimReply nak() { return {Nak, 0, {}, false}; }
    static SimReply packet(uint8_t cmd, const QByteArray &data) { return {Packet, cmd, data, false}; }
};

// Every fault the simulator can inject, applied to each reply.
struct SimFaults {
    bool nakEverything = false; // answer every valid request with NAK
    bool silent = false;        // answer nothing
    bool badChecksum = false;   // packet replies carry a wrong checksum
    int splitAfter = 0;         // > 0: write a reply in two parts, split after this many bytes
    int splitPauseMs = 30;      // pause between the two parts
    QByteArray leadingNoise;    // written before each reply
    QByteArray trailing;        // written after each reply
    int replyDelayMs = 0;       // wait before answering
};

struct SimIdentity {
    uint8_t typeId = 8; // 6 bits in the reply header
    uint16_t serialId = 1234;
    uint16_t busId = 0;
    int typeIdAdd = -1; // >= 0: a third byte in the identify reply
};

class ProbeSim {
public:
    using Handler = std::function<SimReply(ProbeSim &sim, const SimRequest &request)>;

    ProbeSim();
    ~ProbeSim();
    ProbeSim(const ProbeSim &) = delete;
    ProbeSim &operator=(const ProbeSim &) = delete;

    // Creates the pseudo-terminal; false with ErrorString() on failure.
    bool Open();
    QString PortPath() const { return portPath_; }
    QString ErrorString() const { return error_; }

    void Start();
    void Stop();
    // The probe vanishes: the terminal's far end is closed for good.
    void Vanish();

    void SetHandler(uint8_t command, Handler handler);
    void SetIdentity(const SimIdentity &identity);
    SimIdentity Identity() const;
    void SetFaults(const SimFaults &faults);
    SimFaults Faults() const;

    // What the simulator has seen.
    std::vector<SimRequest> Requests() const;
    int BadFrames() const { return badFrames_.load(); }
    int NoiseBytes() const { return noiseBytes_.load(); }
    // Line speed the port side has set, in bits per second (0 if unknown).
    uint32_t LineBaud() const;

    // A reply frame as this probe writes it (ctTypeEX, checksum on).
    QByteArray BuildFrame(uint8_t command, const QByteArray &data, bool xl = false) const;

private:
    void Serve();
    void Feed(uint8_t byte);
    void HandleFrame(const QByteArray &frame);
    void WriteAll(const QByteArray &bytes);
    void Answer(const SimReply &reply);

    int master_ = -1;
    int slaveKeep_ = -1; // keeps the terminal up while the port side closes and reopens
    int wake_ = -1;
    QString portPath_;
    QString error_;
    std::thread thread_;
    std::atomic<bool> running_{false};

    mutable std::mutex mutex_;
    std::map<uint8_t, Handler> handlers_;
    SimIdentity identity_;
    SimFaults faults_;
    std::vector<SimRequest> requests_;

    QByteArray frame_; // frame being collected (serving thread only)
    std::atomic<int> badFrames_{0};
    std::atomic<int> noiseBytes_{0};
};

} // namespace limnoro::sim
