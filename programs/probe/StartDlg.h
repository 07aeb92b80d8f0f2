#pragma once
// Resuming a paused recording: at once or at a chosen local time. Start
// holds the device time of the resume after OK (0: at once).

#include "base/KVDialogForm.h"

#include <cstdint>

class QDateEdit;
class QRadioButton;
class QTimeEdit;
class TKVTarget;

namespace Probe {

class TStartDlgForm : public TKVDialogForm {
public:
    explicit TStartDlgForm(QWidget *owner = nullptr);

    TKVTarget *Target = nullptr;
    uint32_t Start = 0;

    QRadioButton *RadioStartNow, *RadioStartAt;
    QDateEdit *EditStartDate;
    QTimeEdit *EditStartTime;

    // "Immediately", the pickers at the next full hour of the probe's clock.
    void Prepare();
    // The start the pickers give (0 for immediately).
    uint32_t PickedStart() const;
    void done(int r) override;

protected:
    void showEvent(QShowEvent *e) override;
};

} // namespace Probe
