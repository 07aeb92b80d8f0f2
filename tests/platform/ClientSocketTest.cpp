// The client socket: its events on the way to a connection, arriving bytes,
// the peer's disconnect and errors, all on the main thread.

#include "platform/KVClientSocket.h"

#include <QHostAddress>
#include <QTcpServer>
#include <QTcpSocket>
#include <QTest>

#include <gtest/gtest.h>

#include <string>

namespace {
constexpr int kWaitMs = 30000; // generous: the machine may be loaded
}

TEST(ClientSocket, EventsOfAConnection) {
    QTcpServer server;
    ASSERT_TRUE(server.listen(QHostAddress::LocalHost));
    TKVClientSocket sock;
    std::string events;
    QByteArray got;
    sock.OnLookup = [&](TKVClientSocket *) { events += "L"; };
    sock.OnConnecting = [&](TKVClientSocket *) { events += "C"; };
    sock.OnConnect = [&](TKVClientSocket *) { events += "K"; };
    sock.OnRead = [&](TKVClientSocket *s) { got += s->ReceiveBuf(); };
    sock.OnDisconnect = [&](TKVClientSocket *) { events += "D"; };
    sock.OnError = [&](TKVClientSocket *, int) { events += "E"; };
    sock.Host = QStringLiteral("localhost");
    sock.Port = server.serverPort();
    sock.Open();
    EXPECT_FALSE(sock.Active()); // opening does not wait
    ASSERT_TRUE(QTest::qWaitFor([&] { return sock.Active(); }, kWaitMs));
    EXPECT_EQ(events, "LCK");
    ASSERT_TRUE(QTest::qWaitFor([&] { return server.hasPendingConnections(); }, kWaitMs));
    QTcpSocket *peer = server.nextPendingConnection();
    peer->write("\x02\x00\x15", 3);
    ASSERT_TRUE(QTest::qWaitFor([&] { return got.size() == 3; }, kWaitMs));
    EXPECT_EQ(got, QByteArray("\x02\x00\x15", 3));
    // Writes go through the socket the transport is given.
    sock.Socket()->write("ab");
    ASSERT_TRUE(QTest::qWaitFor([&] { return peer->bytesAvailable() >= 2; }, kWaitMs));
    // The peer closing is a disconnect, not an error.
    peer->disconnectFromHost();
    ASSERT_TRUE(QTest::qWaitFor([&] { return events.find('D') != std::string::npos; }, kWaitMs));
    EXPECT_EQ(events, "LCKD");
}

TEST(ClientSocket, RefusedConnectionIsAnErrorAndCloseIsSilent) {
    QTcpServer server;
    ASSERT_TRUE(server.listen(QHostAddress::LocalHost));
    const uint16_t port = server.serverPort();
    server.close(); // nobody listens there now
    TKVClientSocket sock;
    int error = -1, disconnects = 0;
    sock.OnError = [&](TKVClientSocket *, int e) { error = e; };
    sock.OnDisconnect = [&](TKVClientSocket *) { ++disconnects; };
    sock.Host = QStringLiteral("127.0.0.1");
    sock.Port = port;
    sock.Open();
    ASSERT_TRUE(QTest::qWaitFor([&] { return error >= 0; }, kWaitMs));
    EXPECT_EQ(error, int(QAbstractSocket::ConnectionRefusedError));

    QTcpServer again;
    ASSERT_TRUE(again.listen(QHostAddress::LocalHost));
    sock.Port = again.serverPort();
    error = -1;
    sock.Open();
    ASSERT_TRUE(QTest::qWaitFor([&] { return sock.Active(); }, kWaitMs));
    sock.Close();
    EXPECT_FALSE(sock.Active());
    // A later connection goes through the event loop: what the close might
    // have posted is delivered by the time it stands.
    sock.Open();
    ASSERT_TRUE(QTest::qWaitFor([&] { return sock.Active(); }, kWaitMs));
    EXPECT_EQ(disconnects, 0);
    EXPECT_EQ(error, -1);
}
