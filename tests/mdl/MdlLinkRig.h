#pragma once
// The program's side of a logger connection, as the multi-data-logger
// window wires it: client socket, TCP/IP link, receiver, the shared packets
// and action timer; and a simulated logger on a loopback port behind it.

#include "device/KVAction.h"
#include "mdl/KVLoggerLink.h"
#include "mdl/KVTarget_MDLV2.h"
#include "platform/KVClientSocket.h"
#include "tests/sim/MdlSimServer.h"

#include <QTest>
#include <QTimer>

#include <gtest/gtest.h>

#include <algorithm>
#include <memory>
#include <vector>

namespace mdltest {

struct LinkRig {
    limnoro::sim::MdlSimServer server;
    TKVClientSocket socket;
    TKVLoggerLink link;
    TKVTcpIp &tcp = link.TcpIP;
    TKVDetect &detect = link.DetectPkt;
    TKVPktOUT &spkt = link.SPkt;
    TKVPktIN &rpkt = link.RPkt;
    QTimer timer;
    std::unique_ptr<TKVTarget_MDLV2> target = std::make_unique<TKVTarget_MDLV2>();
    std::vector<uint8_t> commandsSent; // command byte of every request written
    int ended = 0;                     // 1 OK, 2 error, 3 cancel
    int disconnects = 0;

    // Generous: the machine running the tests may be loaded.
    static constexpr int kWaitMs = 120000;

    LinkRig() {
        timer.setSingleShot(true);
        link.SetSocket(socket.Socket());
        socket.OnRead = [this](TKVClientSocket *s) { link.Received(s->ReceiveBuf()); };
        socket.OnDisconnect = [this](TKVClientSocket *) { ++disconnects; };
        link.OnSent = [this](const uint8_t *buf, int len) {
            if (len > 1)
                commandsSent.push_back(buf[1]);
        };
        QObject::connect(&timer, &QTimer::timeout, [this] { link.Timeout(); });
    }

    bool Connect() {
        if (!server.isListening() && !server.Listen())
            return false;
        socket.Host = QStringLiteral("127.0.0.1");
        socket.Port = server.Port();
        socket.Open();
        return QTest::qWaitFor([&] { return socket.Active(); }, kWaitMs);
    }

    // Wires an action to the rig's link; its end is recorded in `ended`.
    // An action that goes before the rig is unwired first: the link would
    // hand it the next reply or time-out.
    void Wire(TKVAction &a) {
        link.Attach(a, timer);
        a.OnActionOK = [this](TKVAction *, int, int) { ended = 1; };
        a.OnActionError = [this](TKVAction *, int, int) { ended = 2; };
        a.OnActionCancel = [this](TKVAction *, int, int) { ended = 3; };
        if (std::find(wired.begin(), wired.end(), &a) == wired.end())
            wired.push_back(&a);
    }
    void Unwire(TKVAction &a) {
        if (a.Enabled)
            a.Stop();
        link.Detach(a);
        wired.erase(std::remove(wired.begin(), wired.end(), &a), wired.end());
    }

    // Starts the action from AStep and waits for its end; the result.
    int Run(TKVAction &a, int AStep = 0) {
        ended = 0;
        a.StartTo(AStep);
        if (!QTest::qWaitFor([&] { return ended != 0; }, kWaitMs))
            return 0;
        return ended;
    }

    std::vector<TKVAction *> wired;
};

} // namespace mdltest
