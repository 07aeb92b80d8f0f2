#pragma once
// Alarm output of the probe: a pulse of a set length, or set while the
// alarm lasts.

#include "base/KVDialogForm.h"
#include "programs/pellam/DlgTools.h"

#include <cstdint>

class QRadioButton;
class QSpinBox;

namespace Pellam {

inline constexpr int32_t kMinPulseMs = 3000;
inline constexpr int32_t kMaxPulseMs = 30000;

class TAlarmPortOptionsDlgForm : public TKVDialogForm {
public:
    TAlarmPortOptionsDlgForm(QWidget *owner = nullptr);

    int32_t Mode = 0;       // 0 pulse, 1 set while the alarm lasts
    int32_t PulseWidth = 0; // ms

    QRadioButton *RadioBtnAlarmPulse;
    QSpinBox *EditAlarmPulseLen;
    TMessageFn OnMessage;

    int Execute();
    void FormShow();
    // OK: the pulse length must lie in 3000..30000 ms, then the user confirms.
    bool FormCloseQuery();
    void FormCloseOK();
    void done(int aResult) override;
};

} // namespace Pellam
