#pragma once
// Non-blocking TCP client: opening returns at once, and the way to the
// connection is reported through events on the main thread (host lookup,
// connecting, connected), as are arriving bytes, the peer's disconnect and
// socket errors. The transport writes through Socket().

#include <QObject>
#include <QString>
#include <QTcpSocket>

#include <cstdint>
#include <functional>

class TKVClientSocket : public QObject {
    Q_OBJECT
public:
    using TSocketNotifyEvent = std::function<void(TKVClientSocket *Sender)>;
    // AErrorCode: the QAbstractSocket::SocketError number.
    using TSocketErrorEvent = std::function<void(TKVClientSocket *Sender, int AErrorCode)>;

    explicit TKVClientSocket(QObject *parent = nullptr);
    ~TKVClientSocket() override;

    TSocketNotifyEvent OnLookup;
    TSocketNotifyEvent OnConnecting;
    TSocketNotifyEvent OnConnect;
    TSocketNotifyEvent OnDisconnect;
    TSocketNotifyEvent OnRead;
    TSocketErrorEvent OnError;

    QString Host;
    uint16_t Port = 0;

    // Starts connecting to Host:Port; an open connection is closed first.
    void Open();
    // Closes without raising OnDisconnect.
    void Close();
    bool Active() const;
    // Everything received and not yet taken.
    QByteArray ReceiveBuf();
    QTcpSocket *Socket() { return &fSocket; }
    QString ErrorText() const { return fSocket.errorString(); }

private:
    QTcpSocket fSocket;
    bool fClosing = false;
};
