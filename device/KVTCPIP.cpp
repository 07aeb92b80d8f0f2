/*
 * Moves bytes through a connected client socket that belongs to someone else. WakeUp and Send
 * share one checked write path; they differ in the callback raised after a successful write and in
 * the state left in IsWakeUp.
 */
#include "device/KVTCPIP.h"

int TKVTcpIp::ReadByte(uint8_t &AByte) {
    if (!ClientSocket || !ClientSocket->isOpen())
        return -1;
    char c;
    const qint64 n = ClientSocket->read(&c, 1);
    if (n == 1)
        AByte = static_cast<uint8_t>(c);
    return static_cast<int>(n);
}

int TKVTcpIp::Write(const uint8_t *ABuf, int ALen) {
    if (!ClientSocket || !ABuf || ALen <= 0 || ClientSocket->state() != QAbstractSocket::ConnectedState)
        return 0;
    // A positive count means queued in Qt's buffer, not yet sent.
    const qint64 n = ClientSocket->write(reinterpret_cast<const char *>(ABuf), ALen);
    return n < 0 ? -1 : static_cast<int>(n);
}

int TKVTcpIp::WakeUp(const uint8_t *ABuf, int ALen) {
    const int n = Write(ABuf, ALen);
    if (n > 0 && OnWakeUp)
        OnWakeUp(this);
    IsWakeUp = true;
    return n;
}

int TKVTcpIp::Send(const uint8_t *ABuf, int ALen) {
    const int n = Write(ABuf, ALen);
    if (n > 0 && OnSend)
        OnSend(this);
    IsWakeUp = false;
    return n;
}
