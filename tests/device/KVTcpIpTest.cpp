// The TCP/IP link against a loopback server.

#include "device/KVTCPIP.h"

#include <gtest/gtest.h>

#include <QTcpServer>
#include <QTcpSocket>
#include <QTest>

namespace {

constexpr int kWaitMs = 5000;

TEST(TcpIpLinkTest, SendsExactlyAndReadsBytewise) {
    QTcpServer server;
    ASSERT_TRUE(server.listen(QHostAddress::LocalHost));
    QTcpSocket client;
    TKVTcpIp link;
    link.ClientSocket = &client;
    uint8_t b = 0;
    // -1 means no connection, while 0 at the end of this test means connected with nothing to
    // read.
    EXPECT_EQ(link.ReadByte(b), -1); // not connected
    // The two 0xFF lie behind the eight frame bytes. A link that added filler would send them, and
    // the peer would get 110 bytes instead of 108.
    const uint8_t frame[] = {0x02, 0x00, 0x00, 0x00, 0x00, 0x00, 0xFD, 0x03, 0xFF, 0xFF};
    EXPECT_EQ(link.Send(frame, 8), 0);
    client.connectToHost(server.serverAddress(), server.serverPort());
    ASSERT_TRUE(client.waitForConnected(kWaitMs));
    ASSERT_TRUE(QTest::qWaitFor([&] { return server.hasPendingConnections(); }, kWaitMs));
    QTcpSocket *peer = server.nextPendingConnection();

    int sends = 0, wakeUps = 0;
    link.OnSend = [&](TKVTcpIp *) { ++sends; };
    link.OnWakeUp = [&](TKVTcpIp *) { ++wakeUps; };
    const uint8_t zeros[100] = {};
    // Sets IsWakeUp, which the next Send clears. Each call fires only its own callback.
    EXPECT_EQ(link.WakeUp(zeros, 100), 100);
    EXPECT_TRUE(link.IsWakeUp);
    EXPECT_EQ(link.Send(frame, 8), 8); // no filler over TCP/IP
    EXPECT_FALSE(link.IsWakeUp);
    EXPECT_EQ(sends, 1);
    EXPECT_EQ(wakeUps, 1);
    QByteArray got;
    // TCP may deliver the bytes in pieces, so they are collected until the 100 zeros and the 8
    // frame bytes are there. The wait also runs the event loop that both sockets need.
    EXPECT_TRUE(QTest::qWaitFor(
        [&] {
            got += peer->readAll();
            return got.size() >= 108;
        },
        kWaitMs));
    EXPECT_EQ(got.size(), 108);
    EXPECT_EQ(got.right(8), QByteArray(reinterpret_cast<const char *>(frame), 8));

    peer->write("\x06\x15", 2);
    EXPECT_TRUE(QTest::qWaitFor([&] { return client.bytesAvailable() >= 2; }, kWaitMs));
    EXPECT_EQ(link.ReadByte(b), 1);
    EXPECT_EQ(b, 0x06);
    EXPECT_EQ(link.ReadByte(b), 1);
    EXPECT_EQ(b, 0x15);
    EXPECT_EQ(link.ReadByte(b), 0);
}

} // namespace
