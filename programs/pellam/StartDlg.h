#pragma once
// When a paused recording resumes: at once or at a time in the device's
// own time base.

#include "base/KVDialogForm.h"

#include <cstdint>

class QDateEdit;
class QRadioButton;
class QTimeEdit;
class TKVTarget;

namespace Pellam {

class TStartDlgForm : public TKVDialogForm {
public:
    TStartDlgForm(QWidget *owner = nullptr);

    TKVTarget *Target = nullptr;
    uint32_t Start = 0; // 0: immediately

    QRadioButton *RadioStartNow, *RadioStartAt;
    QDateEdit *EditStartDate;
    QTimeEdit *EditStartTime;

    int Execute();
    void FormShow();
    // Takes the choice into Start.
    void FormCloseOK();
};

} // namespace Pellam
