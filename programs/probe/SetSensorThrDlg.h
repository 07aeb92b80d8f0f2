#pragma once
// Alarm-limit wizard of one sensor: reference quantity, lower and upper
// limit, release of a triggered alarm, summary. Writes the sensor's pending
// alarm set; the main window sends it (alarm write, then read back).
//
// The page logic (Next, Back, the limit checks) and GetFromKDL/SaveToKDL work
// without the form being shown.

#include "base/KVDialogForm.h"
#include "base/KVMessageBox.h"

#include <cstdint>
#include <functional>

class QCheckBox;
class QComboBox;
class QGroupBox;
class QLabel;
class QPushButton;
class QRadioButton;
class QStackedWidget;
class TKVEdit;
class TKVTarget;
class TSensor;

namespace Probe {

class TSetSensorThrDlgForm : public TKVDialogForm {
public:
    explicit TSetSensorThrDlgForm(QWidget *owner = nullptr);

    // Set by the caller before Prepare.
    TKVTarget *pTarget = nullptr;
    TSensor *pSensor = nullptr;
    int iSenIndex = 0;
    int iComma = 2;

    uint8_t iThrUnitID = 0;
    uint8_t iThrModeID = 0;
    uint8_t iRepMode = 0;
    bool bIsLowDefined = false;
    bool bIsHighDefined = false;
    bool bActivate = false; // result: monitoring enabled at once

    // What showing the wizard does: caption, defaults, the sensor's READ
    // alarm set into the controls, the first page.
    void Prepare();
    void SetDefaults();
    void GetFromKDL(int aChn);
    void SaveToKDL(int aChn);
    int32_t CalcDeltaTime() const;
    void SaveToRegistry();

    // Page buttons; Next refuses (message, page kept) limits that fail.
    void Next();
    void Back();
    void Programme();
    int Page() const;

    // Whether the sensor's wizard has no level reference page.
    static bool StartsOnLimits(uint8_t aSensorID);
    // The refusal of a pair of limits (both in the limits' unit), or "".
    static QString LimitRefusal(uint8_t aSensorID, bool aLowDefined, double aLow, bool aHighDefined, double aHigh);

    // Message boxes go through here; tests replace it.
    std::function<int(const QString &, TMsgDlgType, TMsgDlgButtons)> OnMessage;

    QStackedWidget *Notebook;
    QRadioButton *RadioButtonLvl, *RadioButtonROK, *RadioButtonGOK, *RadioButtonNN;
    QCheckBox *CheckBoxHigh, *CheckBoxLow;
    QGroupBox *GroupHigh, *GroupLow;
    QLabel *LabelHighGroup, *LabelLowGroup, *LabelModeHigh, *LabelModeLow, *LabelUnitHigh, *LabelUnitLow;
    TKVEdit *EditHigh, *EditLow;
    QRadioButton *RadioRepReset, *RadioRepTime, *RadioRepValue;
    TKVEdit *EditTimeDelta, *EditDelta;
    QComboBox *ComboTimeUnit;
    QLabel *LabelDelta, *LabelDeltaUnit;
    QLabel *LabelConfirm, *LabelThrHighMode, *LabelThrHigh, *LabelThrLowMode, *LabelThrLow, *LabelThrRepeatMode;
    QCheckBox *CheckBoxActivate;
    QPushButton *BtnOK, *BtnCancel, *BtnPrev, *BtnNext;

protected:
    void showEvent(QShowEvent *e) override;
    void reject() override;

private:
    int Ask(const QString &aText, TMsgDlgType aType, TMsgDlgButtons aButtons);
    void SetPage(int aPage);
    void LimitToggled();
    void RepModeToggled();
    void SetReleaseRadio();
    void ShowLimitsPage(const QString &aModeText);
    QString LimitUnitText() const;
    double ToBase(double aValue) const;
    double FromBase(double aValue) const;
};

} // namespace Probe
