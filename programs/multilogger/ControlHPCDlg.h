#pragma once
// "Neuer Steuerungsauftrag": a new control job for a running logger, written
// into WRITE.CTRL[0] (names, masks and options of WRITE stay as they are).
// "Aufzeichnung fortsetzen": resume now or at a chosen time.

#include "base/KVDialogForm.h"
#include "programs/multilogger/CtrlInputs.h"

#include <functional>

namespace MultiV2 {

// The replace question is asked only for a job that starts at once.
bool CtrlNeedsReplaceQuestion(const TCtrlChoice &aChoice);

class TControlHPCDlgForm : public TKVDialogForm {
public:
    TControlHPCDlgForm(TKVTarget_MDLV2 &aTarget, QWidget *owner = nullptr);

    QString SetupPath;
    // Error boxes and the replace question (its modal result) go here when set.
    std::function<void(const QString &)> OnError;
    std::function<int(const QString &)> OnAsk;
    std::function<uint32_t()> OnNow;

    TCtrlInputs *Ctrl;
    void FormShow();
    void done(int r) override;

protected:
    void showEvent(QShowEvent *e) override;

private:
    TKVTarget_MDLV2 &fTarget;
    bool fFilled = false;
};

class TStartDlgForm : public TKVDialogForm {
public:
    explicit TStartDlgForm(uint32_t aLoggerActual, QWidget *owner = nullptr);
    // 0: at once, else UTC device time.
    uint32_t Start = 0;
    QRadioButton *RadioNow, *RadioAt;
    QDateEdit *EditStartDate;
    QTimeEdit *EditStartTime;
    void done(int r) override;
};

} // namespace MultiV2
