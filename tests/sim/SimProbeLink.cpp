/*
 * Feeds the bytes of a serial port one by one to a packet receiver and turns the receiver's
 * reports and the timer's ticks into ExeHandler events for the action in `current`. Run sets
 * `current` and wraps the action's end handlers, then spins a local event loop until one of them
 * fires or the time limit expires. With no action set, packets, ACKs, NAKs and ticks are dropped,
 * while refused frames are still counted.
 */
#include "tests/sim/SimProbeLink.h"

#include "device/CommInt.h"

#include <QCoreApplication>
#include <QEventLoop>

namespace limnoro::sim {

SimProbeLink::SimProbeLink() {
    spkt.UseChecksum = true;
    spkt.STXByte = 2;
    rpkt.UseChecksum = true;
    detect.ReceivePkt = &rpkt;
    timer.setSingleShot(false);
    timer.setTimerType(Qt::PreciseTimer);
    detect.OnRsComPkt = [this](TKVDetect *) {
        if (current)
            current->ExeHandler(kEvPacket);
    };
    detect.OnRsComACK = [this](TKVDetect *) {
        if (current)
            current->ExeHandler(kEvAck);
    };
    detect.OnRsComNAK = [this](TKVDetect *) {
        if (current)
            current->ExeHandler(kEvNak);
    };
    detect.OnRsComErr = [this](TKVDetect *) { ++packetErrors; };
    QObject::connect(&timer, &QTimer::timeout, [this] {
        if (current)
            current->ExeHandler(kEvTimer);
    });
    comm.OnRxChar = [this](TCustomComm *, uint32_t count) {
        uint8_t buf[4096];
        // A count above the buffer size takes several reads: 5000 bytes go as 4096, then 904. A
        // read that yields nothing ends the loop, since count would otherwise never fall.
        while (count > 0) {
            const int n = comm.Read(buf, static_cast<int>(std::min<uint32_t>(count, sizeof buf)));
            if (n <= 0)
                break;
            for (int i = 0; i < n; ++i)
                detect.Detect(buf[i]);
            count -= static_cast<uint32_t>(n);
        }
    };
}

SimProbeLink::~SimProbeLink() { Close(); }

bool SimProbeLink::Open(const QString &APortPath, QString *AError) {
    try {
        comm.SetDeviceName(APortPath);
        comm.SetBaudRate(br9600);
        comm.Open();
    } catch (const ECommError &e) {
        if (AError)
            *AError = e.Message;
        return false;
    }
    return true;
}

void SimProbeLink::Close() {
    timer.stop();
    comm.Close();
}

void SimProbeLink::Attach(TKVAction &AAction) {
    AAction.Timer = &timer;
    AAction.SPkt = &spkt;
    AAction.RPkt = &rpkt;
    AAction.Comm = &comm;
    AAction.Detect = &detect;
}

SimProbeLink::End SimProbeLink::Run(TKVAction &AAction, int AMaxMs, int AStartStep) {
    Attach(AAction);
    int result = -1;
    // The wrappers below capture locals of this call by reference, so these saved handlers must be
    // back in place before it returns.
    auto ok = AAction.OnActionOK;
    auto err = AAction.OnActionError;
    auto reset = AAction.OnActionReset;
    resets = 0;
    packetErrors = 0;
    QEventLoop loop;
    AAction.OnActionOK = [&](TKVAction *s, int a, int i) {
        result = 0;
        if (ok)
            ok(s, a, i);
        loop.quit();
    };
    AAction.OnActionError = [&](TKVAction *s, int a, int i) {
        result = 1;
        if (err)
            err(s, a, i);
        loop.quit();
    };
    AAction.OnActionReset = [&](TKVAction *s, int a, int i) {
        ++resets;
        if (reset)
            reset(s, a, i);
    };
    current = &AAction;
    QTimer limit;
    limit.setSingleShot(true);
    // The limit leaves result at -1, which is how a timeout becomes End::Stuck.
    QObject::connect(&limit, &QTimer::timeout, &loop, &QEventLoop::quit);
    limit.start(AMaxMs);
    if (AStartStep < 0)
        AAction.Start();
    else
        AAction.StartTo(AStartStep);
    // An action may end inside its start call; quit() has no effect on a loop not yet running, so
    // exec() would then wait out the whole limit.
    if (result < 0)
        loop.exec();
    if (result < 0)
        AAction.Stop();
    current = nullptr;
    AAction.OnActionOK = ok;
    AAction.OnActionError = err;
    AAction.OnActionReset = reset;
    return result == 0 ? End::OK : result == 1 ? End::Error : End::Stuck;
}

} // namespace limnoro::sim
