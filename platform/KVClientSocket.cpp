/*
 * Turns the signals of one QTcpSocket into optional callbacks; an event left empty is skipped.
 * Open reads Host and Port at the moment of the call, so both must be set before it. The
 * constructor's handlers share fClosing with Close and the destructor, which keeps a shutdown from
 * this side silent.
 */
#include "platform/KVClientSocket.h"

TKVClientSocket::TKVClientSocket(QObject *parent) : QObject(parent) {
    connect(&fSocket, &QAbstractSocket::stateChanged, this, [this](QAbstractSocket::SocketState s) {
        if (s == QAbstractSocket::HostLookupState && OnLookup)
            OnLookup(this);
        else if (s == QAbstractSocket::ConnectingState && OnConnecting)
            OnConnecting(this);
    });
    connect(&fSocket, &QAbstractSocket::connected, this, [this] {
        if (OnConnect)
            OnConnect(this);
    });
    connect(&fSocket, &QAbstractSocket::disconnected, this, [this] {
        if (!fClosing && OnDisconnect)
            OnDisconnect(this);
    });
    connect(&fSocket, &QIODevice::readyRead, this, [this] {
        if (OnRead)
            OnRead(this);
    });
    connect(&fSocket, &QAbstractSocket::errorOccurred, this, [this](QAbstractSocket::SocketError e) {
        // The peer closing its side is reported as a disconnect, not as an
        // error of ours.
        if (e == QAbstractSocket::RemoteHostClosedError || fClosing)
            return;
        if (OnError)
            OnError(this, static_cast<int>(e));
    });
}

TKVClientSocket::~TKVClientSocket() {
    fClosing = true;
    fSocket.abort();
}

void TKVClientSocket::Open() {
    Close();
    fSocket.connectToHost(Host, Port);
}

void TKVClientSocket::Close() {
    // abort can emit disconnected inside the call, so the flag must be up before it and down only
    // after it; otherwise Open would report a lost connection while replacing the old one.
    fClosing = true;
    fSocket.abort();
    fClosing = false;
}

bool TKVClientSocket::Active() const { return fSocket.state() == QAbstractSocket::ConnectedState; }

QByteArray TKVClientSocket::ReceiveBuf() { return fSocket.readAll(); }
