#pragma once
// Behaviour of the probe's alarm output, in the probe program's words: a
// pulse of 3000..30000 ms, or set permanently while the alarm lasts. The
// dialog itself is views/'s.

#include "views/KVAlarmPortOptionsDlg.h"

namespace Probe {

class TAlarmPortOptionsDlgForm : public TKVAlarmPortOptionsDlgForm {
public:
    explicit TAlarmPortOptionsDlgForm(QWidget *owner = nullptr);

    static TKVAlarmPortPolicy ProbePolicy();

    // OK: the range check and the question, then the entries taken; true
    // when the dialog closes.
    bool Accept();
};

} // namespace Probe
