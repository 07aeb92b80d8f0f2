#pragma once
// The calibration tool's two probe actions: a short query that fills the
// target with identity, device data, status and the sensor list, and one
// exchange that reads the raw digits of all sensors. The answers go into
// the image as the probe programs' query takes them; the tool's own steps
// wait longer and check each answer against its request.

#include "device/KVAction.h"
#include "device/KVActionPBB.h"
#include "device/KVTarget.h"

#include <functional>

namespace Calib {

// A sensor module the tool calibrates: one of the calibratable module types,
// and not the temperature channel a module carries beside its measurand.
// The fitness check of a probe and the calibration buttons both ask this.
bool IsCalibratableSensor(int aTypeID, int aSensorID);

class TKVQuerySenPBB : public TKVAction {
public:
    TKVQuerySenPBB() { Name = QStringLiteral("KVQuerySenPBB"); }
    enum Step : int {
        stStart = 0,
        stIdentify = 1,
        stIdentifyReply = 2,
        stInfoReply = 3,
        stStatusReply = 4,
        stSensors = 5,
        stSensorsReply = 6,
    };
    int ExeHandler(uint8_t AWhat) override;
    TKVTarget *Target = nullptr; // not owned

private:
    void Fail() { Reset(stStart, SPkt ? SPkt->GetCommand() : -1); }
    // A packet that answers the command last sent.
    bool IsAnswer(uint8_t AWhat) const;
};

class TKVValueSenPBB : public TKVAction {
public:
    using TOnValue = std::function<void(TKVAction *Sender, int AAction, int AInfo)>;
    TKVValueSenPBB() { Name = QStringLiteral("KVValueSenPBB"); }
    enum Step : int { stStart = 0, stValues = 1, stValuesReply = 2 };
    int ExeHandler(uint8_t AWhat) override;
    TKVTarget *Target = nullptr; // not owned
    TOnValue OnValue;
};

} // namespace Calib
