/*
 * Accepts TCP connections on the loopback address, cuts their byte streams into request frames and
 * writes back what the simulator answers. Each connection has its own input buffer and session,
 * while the simulator and its state are shared by them all. OnBytes gathers bytes until a frame is
 * whole and passes it to sim.Answer; Deliver then sends the reply, at once or after replyDelayMs,
 * whole or in two parts.
 */
#include "tests/sim/MdlSimServer.h"

#include <QHostAddress>
#include <QPointer>
#include <QTcpSocket>
#include <QTimer>

namespace limnoro::sim {

namespace {
// Request frames: STX | cmd | u16 length (bits 0..9, 1023 = XL) | u16 serial
// [| u16 XL length] | data | checksum | ETX.
constexpr uint8_t kSTX = 0x02;
constexpr size_t kHeader = 6;
constexpr uint16_t kXL = 1023;
} // namespace

MdlSimServer::MdlSimServer(QObject *parent) : QObject(parent) {
    connect(&fServer, &QTcpServer::newConnection, this, [this] { OnNewConnection(); });
}

MdlSimServer::~MdlSimServer() { DropAll(); }

// Port 0 lets the system pick a free port, which Port() then reports.
bool MdlSimServer::Listen(uint16_t port) { return fServer.listen(QHostAddress::LocalHost, port); }

uint16_t MdlSimServer::Port() const { return fServer.serverPort(); }

void MdlSimServer::DropAll() {
    // The map is emptied and the signals are cut before abort(), so the disconnected handler
    // cannot erase entries during the loop or delete a socket twice.
    auto conns = std::move(fConns);
    fConns.clear();
    for (auto &[s, c] : conns) {
        s->disconnect(this);
        s->abort();
        s->deleteLater();
    }
}

void MdlSimServer::OnNewConnection() {
    while (QTcpSocket *s = fServer.nextPendingConnection()) {
        ++fConnections;
        s->setSocketOption(QAbstractSocket::LowDelayOption, 1);
        auto c = std::make_unique<Conn>();
        c->socket = s;
        // The Conn lives on the heap, so this pointer stays valid for the readyRead handler until
        // the map entry is erased.
        Conn *raw = c.get();
        fConns[s] = std::move(c);
        connect(s, &QTcpSocket::readyRead, this, [this, raw] { OnBytes(*raw); });
        connect(s, &QTcpSocket::disconnected, this, [this, s] {
            auto it = fConns.find(s);
            if (it != fConns.end()) {
                fConns.erase(it);
                s->deleteLater();
            }
        });
    }
}

void MdlSimServer::OnBytes(Conn &c) {
    const QByteArray got = c.socket->readAll();
    c.in.insert(c.in.end(), got.begin(), got.end());
    for (;;) {
        // Noise before a frame is skipped.
        size_t start = 0;
        while (start < c.in.size() && c.in[start] != kSTX)
            ++start;
        c.in.erase(c.in.begin(), c.in.begin() + static_cast<long>(start));
        if (c.in.size() < kHeader)
            return;
        // The mask drops the upper six bits, which are not part of the length.
        const uint16_t lenField = static_cast<uint16_t>(c.in[2] | c.in[3] << 8) & 0x3FF;
        size_t off = kHeader, len = lenField;
        if (lenField == kXL) {
            if (c.in.size() < kHeader + 2)
                return;
            len = c.in[6] | c.in[7] << 8;
            off = kHeader + 2;
        }
        // A length of 5 gives 6 + 5 + 2 = 13 bytes; an XL frame of 2000 gives 8 + 2000 + 2 = 2010.
        // A partial frame stays buffered for the next call.
        const size_t total = off + len + 2;
        if (c.in.size() < total)
            return;
        const uint8_t cmd = c.in[1];
        std::vector<uint8_t> data(c.in.begin() + static_cast<long>(off), c.in.begin() + static_cast<long>(off + len));
        c.in.erase(c.in.begin(), c.in.begin() + static_cast<long>(total));
        const MdlAnswer a = sim.Answer(c.session, cmd, data);
        if (a.disconnect) {
            QTcpSocket *s = c.socket;
            // Closing waits for the event loop, because the disconnected handler destroys the Conn
            // that this function still uses.
            QTimer::singleShot(0, this, [this, s] {
                if (fConns.count(s))
                    s->disconnectFromHost();
            });
            return;
        }
        if (a.silent)
            continue;
        // The socket may be deleted before the delay ends; the QPointer is then null and the reply
        // is dropped.
        QPointer<QTcpSocket> s = c.socket;
        if (replyDelayMs > 0)
            QTimer::singleShot(replyDelayMs, this, [this, s, a] {
                if (s)
                    Deliver(s, a);
            });
        else
            Deliver(s, a);
    }
}

void MdlSimServer::Deliver(QTcpSocket *s, const MdlAnswer &a) {
    if (!a.split || a.bytes.size() < 2) {
        s->write(reinterpret_cast<const char *>(a.bytes.data()), static_cast<qint64>(a.bytes.size()));
        return;
    }
    const size_t half = a.bytes.size() / 2;
    s->write(reinterpret_cast<const char *>(a.bytes.data()), static_cast<qint64>(half));
    // Pushes the first part out now, so that it is not merged with the rest: 13 bytes go as 6,
    // then 7 after splitGapMs.
    s->flush();
    QPointer<QTcpSocket> p = s;
    const QByteArray rest(reinterpret_cast<const char *>(a.bytes.data() + half),
                          static_cast<qsizetype>(a.bytes.size() - half));
    QTimer::singleShot(splitGapMs, this, [p, rest] {
        if (p)
            p->write(rest);
    });
}

} // namespace limnoro::sim
