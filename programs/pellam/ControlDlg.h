#pragma once
// New measurement interval of a running recording, optionally from a later
// start and up to a stop time; writes control entry 0 of the target's
// programming data set (WRITE), which the control job sends.

#include "base/KVDialogForm.h"
#include "programs/pellam/DlgTools.h"

class QDateEdit;
class QGroupBox;
class QLabel;
class QPushButton;
class QRadioButton;
class QSpinBox;
class QStackedWidget;
class QTimeEdit;
class TKVTarget;

namespace Pellam {

class TKVPellamNG_ControlForm : public TKVDialogForm {
public:
    TKVPellamNG_ControlForm(QWidget *owner = nullptr);

    TKVTarget *Target = nullptr;
    bool IsAdmin = false;
    bool IsOldVersion = false;

    QStackedWidget *Notebook;
    QSpinBox *EditDelta;
    QGroupBox *GroupDeltaUnit, *GroupStart, *GroupStop;
    std::unique_ptr<TRadioChoice> DeltaUnit; // owned: the group box holds only its buttons
    QRadioButton *RadioStartNow, *RadioStartAt, *RadioStopNever, *RadioStopAt;
    QDateEdit *EditStartDate, *EditStopDate;
    QTimeEdit *EditStartTime, *EditStopTime;
    QLabel *LabelCtrl, *LabelStart, *LabelStop, *LabelWrn;
    QPushButton *BtnPrev, *BtnNext, *BtnOK, *BtnCancel;
    TMessageFn OnMessage;

    int Execute();
    void FormShow();
    void BtnNextClick();
    void BtnPrevClick();
    // On OK: the times again, and the interval remembered.
    void FormCloseOK();
    void LoadFromRegistry();
    void SaveToRegistry() const;
    int64_t GetDelta() const;
    bool TimeIsValid();
    void SaveToKDL();
    bool SaveTimeToKDL();
    void DrawConfirmData();

private:
    void EnablePickers();
    bool fLong14 = false;
};

} // namespace Pellam
