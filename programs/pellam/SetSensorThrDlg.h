#pragma once
// Alarm wizard of one channel: the quantity the limits refer to (level
// channel only), upper and lower limit, how an alarm is released again and
// whether monitoring starts at once. It reads the sensor's alarm set as read
// from the probe and fills its programming alarm set (WRITE).

#include "base/KVDialogForm.h"
#include "programs/pellam/DlgTools.h"

#include <cstdint>

class QCheckBox;
class QComboBox;
class QDoubleSpinBox;
class QGroupBox;
class QLabel;
class QPushButton;
class QRadioButton;
class QSpinBox;
class QStackedWidget;
class TKVTarget;

namespace Pellam {

class TSetSensorThrDlgForm : public TKVDialogForm {
public:
    TSetSensorThrDlgForm(QWidget *owner = nullptr);

    TKVTarget *Target = nullptr;
    int32_t iSenIndex = 0;
    int32_t iSenID = 32;
    int32_t iComma = 2;
    int32_t iAlarmUnitID = 0;
    int32_t iAlarmModeID = 0;
    int32_t iRepMode = 0;
    bool bIsLowDefined = false;
    bool bIsHighDefined = false;
    bool bActivate = false;

    QStackedWidget *Notebook;
    QRadioButton *RadioButtonLvl, *RadioButtonROK, *RadioButtonGOK, *RadioButtonNN;
    QCheckBox *CheckBoxHigh, *CheckBoxLow;
    QGroupBox *GroupHigh, *GroupLow;
    QLabel *LabelModeHigh, *LabelModeLow, *LabelUnitHigh, *LabelUnitLow, *LabelDeltaUnit;
    QDoubleSpinBox *EditHigh, *EditLow, *EditDelta;
    QRadioButton *RadioRepReset, *RadioRepTime, *RadioRepValue;
    QSpinBox *EditTimeDelta;
    QComboBox *ComboTimeUnit;
    QLabel *LabelThrHighMode, *LabelThrHigh, *LabelThrLowMode, *LabelThrLow, *LabelThrRepeatMode;
    QCheckBox *CheckBoxActivate;
    QPushButton *BtnOK, *BtnCancel, *BtnPrev, *BtnNext;
    TMessageFn OnMessage;

    int Execute();
    void FormShow();
    void GetFromKDL();
    void BtnNextClick();
    void BtnPrevClick();
    // The programming alarm set of the sensor from the entries; false (and
    // nothing written) when a value does not fit the probe's field.
    bool SaveToKDL();
    void BtnOKClick();
    void reject() override;

private:
    void LimitToggled();
    void RepToggled();
    void SetUnitLabels();
};

} // namespace Pellam
