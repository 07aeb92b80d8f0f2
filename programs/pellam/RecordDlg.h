#pragma once
// Record wizard: names of the measurement field, the measurement point and
// the recording, the heights of the measurement point, the interval, start
// and stop and the time base of a new recording. It writes them into the
// target's programming data set (WRITE); the warning dialog shows what
// will be programmed and confirms it.

#include "base/KVDialogForm.h"
#include "programs/pellam/DlgTools.h"

#include <QStringList>
#include <QTimer>
#include <memory>

class QCheckBox;
class QComboBox;
class QDateEdit;
class QGroupBox;
class QLabel;
class QPushButton;
class QRadioButton;
class QSpinBox;
class QStackedWidget;
class QTimeEdit;
class TKVEditValueDlgForm;
class TKVTarget;

namespace Pellam {

class TRecordWrnDlgForm;

inline constexpr int kRecNameLen = 16;
inline constexpr int kPointNameLen = 28;
inline constexpr int kMaxInterval12h = 43200;
inline constexpr int kMaxInterval14d = 1209600;
inline constexpr uint16_t kFirstVersionWithStop = 4005;

class TRecordDlgForm : public TKVDialogForm {
public:
    TRecordDlgForm(QWidget *owner = nullptr);

    // Set by the caller.
    TKVTarget *Target = nullptr;
    QString PrjPath;

    QStringList ListOfRec, ListOfPrj, ListOfMes;
    QString S1, S2, S3;
    bool IsOldVersion = false;

    QStackedWidget *Notebook;
    QComboBox *EditProject, *EditName, *EditRecName;
    QLabel *LabelActROK, *LabelActGOK;
    QPushButton *BtnROKInput, *BtnGOKInput;
    QSpinBox *EditDelta;
    QGroupBox *GroupDeltaUnit, *GroupStart, *GroupStop;
    QRadioButton *RadioStartNow, *RadioStartAt, *RadioStopNever, *RadioStopAt;
    QDateEdit *EditStartDate, *EditStopDate;
    QTimeEdit *EditStartTime, *EditStopTime;
    QCheckBox *CheckBoxV7x;
    QPushButton *BtnCancel, *BtnPrev, *BtnNext;
    QTimer TimDelay;
    std::unique_ptr<TRadioChoice> DeltaUnit; // owned: the group box holds only its buttons
    TRecordWrnDlgForm *WrnDlg;

    TMessageFn OnMessage;
    // Shows the height entry and the warning; tests answer in their place.
    THeightDialogFn OnHeightDialog;
    std::function<int(TRecordWrnDlgForm &)> OnWarning;

    int Execute();
    void FormShow();
    void TimDelayTimer();
    void LoadFromRegistry();
    void SaveToRegistry() const;
    void BtnNextClick();
    void BtnPrevClick();
    // Interval in seconds; never below 60 s.
    int64_t GetDelta() const;
    bool DeltaIsValid();
    bool TimeIsValid();
    void SaveToKDL();
    // The height buttons: the entry dialog, then ApplyROK / ApplyGOK.
    void BtnROKInputClick();
    void BtnGOKInputClick();
    bool ApplyROK(double aMetres);
    bool ApplyGOK(double aMetres);

    void reject() override;

private:
    THeightRow Heights();
    void UpdateNext(QComboBox *aBox);
    QLabel *fTitle;
};

} // namespace Pellam
