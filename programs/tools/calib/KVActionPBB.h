#pragma once
// The calibration tool's two probe actions: a short query that fills the
// target with identity, device data, status and the sensor list, and one
// exchange that reads the raw digits of all sensors.

#include "device/KVAction.h"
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
    int ExeHandler(uint8_t AWhat) override;
    TKVTarget *Target = nullptr; // not owned

private:
    void Fail() { Reset(0, SPkt ? SPkt->GetCommand() : -1); }
    // A packet that answers the command last sent.
    bool IsAnswer(uint8_t AWhat) const;
};

class TKVValueSenPBB : public TKVAction {
public:
    using TOnValue = std::function<void(TKVAction *Sender, int AAction, int AInfo)>;
    TKVValueSenPBB() { Name = QStringLiteral("KVValueSenPBB"); }
    int ExeHandler(uint8_t AWhat) override;
    TKVTarget *Target = nullptr; // not owned
    TOnValue OnValue;
};

} // namespace Calib
