#pragma once
// The program side of a probe link, as a device window wires it: the real
// serial link and receiver, one send and one receive packet, one action
// timer, and the routing of every receiver report and timer tick to the
// running action. Tests and benchmarks run probe actions through it against
// a simulated probe.

#include "device/KVAction.h"
#include "device/KVComm.h"
#include "device/KVDetect.h"
#include "device/KVPkt.h"

#include <QString>
#include <QTimer>

namespace limnoro::sim {

class SimProbeLink {
public:
    SimProbeLink();
    ~SimProbeLink();

    // Opens the port at 9600 baud; false with the driver's text in AError.
    bool Open(const QString &APortPath, QString *AError = nullptr);
    void Close();

    // Gives the action this link's timer, packets and port.
    void Attach(TKVAction &AAction);

    enum class End { OK, Error, Stuck };
    // Starts the action (at AStartStep, or with Start() when -1) and keeps
    // the event loop going until it ends or AMaxMs pass. Handlers the caller
    // set on the action are still called.
    End Run(TKVAction &AAction, int AMaxMs, int AStartStep = -1);

    TKVComm comm;
    TKVDetect detect;
    TKVPktOUT spkt;
    TKVPktIN rpkt;
    QTimer timer;
    TKVAction *current = nullptr;
    int resets = 0;       // OnActionReset calls of the last run
    int packetErrors = 0; // frames the receiver refused
};

} // namespace limnoro::sim
