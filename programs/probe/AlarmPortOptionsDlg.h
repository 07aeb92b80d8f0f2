#pragma once
// Behaviour of the probe's alarm output: a pulse of 3000..30000 ms, or set
// permanently while the alarm lasts.

#include "base/KVDialogForm.h"
#include "base/KVMessageBox.h"

#include <cstdint>
#include <functional>

class QRadioButton;
class QPushButton;
class TKVEdit;

namespace Probe {

class TAlarmPortOptionsDlgForm : public TKVDialogForm {
public:
    explicit TAlarmPortOptionsDlgForm(QWidget *owner = nullptr);

    static constexpr int32_t kPulseMinMs = 3000;
    static constexpr int32_t kPulseMaxMs = 30000;
    static bool PulseWidthValid(int32_t aMs) { return aMs >= kPulseMinMs && aMs <= kPulseMaxMs; }

    int32_t Mode = 0; // 0 pulse, 1 permanent
    int32_t PulseWidth = 6000;

    // What showing does: the controls from Mode and PulseWidth.
    void Prepare();
    // OK: the range check and the question; true when the dialog closes.
    bool Accept();

    std::function<int(const QString &, TMsgDlgType, TMsgDlgButtons)> OnMessage;

    QRadioButton *RadioBtnAlarmPulse;
    TKVEdit *EditAlarmPulseLen;
    QPushButton *BtnOK, *BtnCancel;

protected:
    void showEvent(QShowEvent *e) override;
};

} // namespace Probe
