#pragma once
// The program's side of a logger connection, as the multi-data-logger
// window wires it: client socket, TCP/IP link, receiver, the shared packets
// and action timer; and a simulated logger on a loopback port behind it.

#include "device/KVAction.h"
#include "device/KVDetect.h"
#include "device/KVPkt.h"
#include "device/KVTCPIP.h"
#include "mdl/KVTarget_MDLV2.h"
#include "platform/KVClientSocket.h"
#include "tests/sim/MdlSimServer.h"

#include <QTest>
#include <QTimer>

#include <gtest/gtest.h>

#include <memory>
#include <vector>

namespace mdltest {

struct LinkRig {
    limnoro::sim::MdlSimServer server;
    TKVClientSocket socket;
    TKVTcpIp tcp;
    TKVDetect detect;
    TKVPktOUT spkt;
    TKVPktIN rpkt;
    QTimer timer;
    std::unique_ptr<TKVTarget_MDLV2> target = std::make_unique<TKVTarget_MDLV2>();
    std::vector<TKVAction *> actions;
    std::vector<uint8_t> commandsSent; // command byte of every request written
    int ended = 0;   // 1 OK, 2 error, 3 cancel
    int disconnects = 0;

    // Generous: the machine running the tests may be loaded.
    static constexpr int kWaitMs = 120000;

    LinkRig() {
        spkt.ComType = rpkt.ComType = ctTypeEX;
        spkt.UseChecksum = rpkt.UseChecksum = true;
        spkt.STXByte = 2;
        detect.ReceivePkt = &rpkt;
        detect.ComType = ctTypeEX;
        timer.setSingleShot(true);
        tcp.ClientSocket = socket.Socket();
        socket.OnRead = [this](TKVClientSocket *s) {
            const QByteArray b = s->ReceiveBuf();
            for (char c : b)
                detect.Detect(static_cast<uint8_t>(c));
        };
        socket.OnDisconnect = [this](TKVClientSocket *) { ++disconnects; };
        detect.OnRsComPkt = [this](TKVDetect *) { Fan(kEvPacket); };
        detect.OnRsComACK = [this](TKVDetect *) { Fan(kEvAck); };
        detect.OnRsComNAK = [this](TKVDetect *) { Fan(kEvNak); };
        QObject::connect(&timer, &QTimer::timeout, [this] { Fan(kEvTimer); });
    }

    void Fan(uint8_t what) {
        for (TKVAction *a : actions)
            a->ExeHandler(what);
    }

    bool Connect() {
        if (!server.isListening() && !server.Listen())
            return false;
        socket.Host = QStringLiteral("127.0.0.1");
        socket.Port = server.Port();
        socket.Open();
        return QTest::qWaitFor([&] { return socket.Active(); }, kWaitMs);
    }

    // Wires an action to the rig; its end is recorded in `ended`.
    void Wire(TKVAction &a) {
        a.Timer = &timer;
        a.SPkt = &spkt;
        a.RPkt = &rpkt;
        a.TcpIp = &tcp;
        a.Detect = &detect;
        a.UseTcpIp = true;
        a.UseWakeUp = false;
        a.Credit = 0;
        a.OnActionOK = [this](TKVAction *, int, int) { ended = 1; };
        a.OnActionError = [this](TKVAction *, int, int) { ended = 2; };
        a.OnActionCancel = [this](TKVAction *, int, int) { ended = 3; };
        a.OnActionTcpIpWrite = [this](TKVAction *, const uint8_t *buf, int len) {
            if (len > 1)
                commandsSent.push_back(buf[1]);
        };
        actions.push_back(&a);
    }

    // Starts the action from AStep and waits for its end; the result.
    int Run(TKVAction &a, int AStep = 0) {
        ended = 0;
        a.StartTo(AStep);
        if (!QTest::qWaitFor([&] { return ended != 0; }, kWaitMs))
            return 0;
        return ended;
    }
};

} // namespace mdltest
