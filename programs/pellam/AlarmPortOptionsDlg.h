#pragma once
// Alarm output of the probe, in Pellam's words: a pulse of a set length, or
// set while the alarm lasts; the pulse, once chosen, stays chosen. The
// dialog itself is views/'s; the names below are the ones Pellam's window
// and tests use.

#include "views/KVAlarmPortOptionsDlg.h"

namespace Pellam {

inline constexpr int32_t kMinPulseMs = TKVAlarmPortOptionsDlgForm::kPulseMinMs;
inline constexpr int32_t kMaxPulseMs = TKVAlarmPortOptionsDlgForm::kPulseMaxMs;

class TAlarmPortOptionsDlgForm : public TKVAlarmPortOptionsDlgForm {
public:
    TAlarmPortOptionsDlgForm(QWidget *owner = nullptr);

    static TKVAlarmPortPolicy PellamPolicy();

    int Execute();
    void FormShow() { Prepare(); }
    // OK: the pulse length must lie in 3000..30000 ms, then the user confirms.
    bool FormCloseQuery() { return CheckEntries(); }
    void FormCloseOK() { TakeEntries(); }
};

} // namespace Pellam
