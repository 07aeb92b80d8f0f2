#pragma once
// The simulated logger behind a loopback TCP port. Runs on the thread that
// owns it (the tests' main thread, or mdl_sim's): every connection gets its
// own session (record and log cursors, file handles); requests are framed
// as the logger frames them and answered by MdlSim, with the faults it was
// asked for (silence, a reply split across TCP segments, a dropped
// connection).

#include "tests/sim/MdlSim.h"

#include <QObject>
#include <QTcpServer>

#include <map>
#include <memory>

class QTcpSocket;

namespace limnoro::sim {

class MdlSimServer : public QObject {
public:
    explicit MdlSimServer(QObject *parent = nullptr);
    ~MdlSimServer() override;

    MdlSim sim;
    // Pause before each reply, ms (0: answer at once).
    int replyDelayMs = 0;
    // Gap between the two halves of a split reply, ms.
    int splitGapMs = 30;

    // Listens on 127.0.0.1:port (0: any free port); false when it cannot.
    bool Listen(uint16_t port = 0);
    uint16_t Port() const;
    bool isListening() const { return fServer.isListening(); }
    QString Error() const { return fServer.errorString(); }
    int Connections() const { return fConnections; }
    // Drops every open connection.
    void DropAll();

private:
    struct Conn {
        QTcpSocket *socket = nullptr;
        MdlSimSession session;
        std::vector<uint8_t> in;
    };
    void OnNewConnection();
    void OnBytes(Conn &c);
    void Deliver(QTcpSocket *socket, const MdlAnswer &a);

    QTcpServer fServer;
    std::map<QTcpSocket *, std::unique_ptr<Conn>> fConns;
    int fConnections = 0;
};

} // namespace limnoro::sim
