#pragma once
// TCP/IP link: writes to a device through a connected client socket. The
// socket's owner reads from it and feeds the receiver.

#include <QTcpSocket>

#include <cstdint>
#include <functional>

class TKVTcpIp {
public:
    using TNotifyEvent = std::function<void(TKVTcpIp *Sender)>;

    TNotifyEvent OnWakeUp;
    TNotifyEvent OnSend;
    QTcpSocket *ClientSocket = nullptr; // not owned
    bool IsWakeUp = false;

    // At most one byte from the socket: 1, 0 when none is waiting, -1 when
    // there is no open socket.
    int ReadByte(uint8_t &AByte);
    int WakeUp(const uint8_t *ABuf, int ALen);
    // Exactly ALen bytes, no filler.
    int Send(const uint8_t *ABuf, int ALen);

private:
    int Write(const uint8_t *ABuf, int ALen);
};
