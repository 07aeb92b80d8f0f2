#pragma once
// Alarm-limit wizard of one sensor, in the probe program's words and look:
// reference quantity, lower and upper limit, release of a triggered alarm,
// summary. Writes the sensor's pending alarm set; the main window sends it
// (alarm write, then read back). The wizard itself is views/'s.

#include "views/KVSetSensorThrDlg.h"

namespace Probe {

class TSetSensorThrDlgForm : public TKVSetSensorThrDlgForm {
public:
    explicit TSetSensorThrDlgForm(QWidget *owner = nullptr);

    static TKVSetSensorThrPolicy ProbePolicy();
};

} // namespace Probe
