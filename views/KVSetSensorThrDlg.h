#pragma once
// Alarm-limit wizard of one sensor channel, shared by the probe program and
// Pellam: the quantity the limits refer to (level channels only), upper and
// lower limit, how a triggered alarm is released again, and a summary with
// the choice to start monitoring at once. It reads the sensor's alarm set as
// read from the probe and fills its programming alarm set (WRITE); the main
// window sends it.
//
// The programs word the wizard apart and lay it out in their own way, and
// they differ in the unit of the limits and in what becomes of a value the
// probe cannot store: a policy (TKVSetSensorThrPolicy) says how. The page
// logic (Next, Back, the limit checks) and GetFromKDL/SaveToKDL work without
// the form being shown.

#include "base/KVDialogForm.h"
#include "base/KVMessageBox.h"
#include "views/KVDlgText.h"

#include <QList>
#include <QString>

#include <cstdint>
#include <functional>
#include <optional>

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

// The wizard's texts. Where both programs word a text alike it is given
// here; the others each program sets (an empty text leaves its label out).
struct TKVSetSensorThrTexts {
    TKVDlgText Caption{"Alarmfunktion", "Alarm function"};
    TKVDlgText PageReference{"Pegel Bezugsgröße", "Level reference"};
    TKVDlgText Level{"Pegel über Sensor", "Level over sensor"};
    TKVDlgText ROK{"Abstich bzgl. ROK", "Datum relative to ROK"};
    TKVDlgText GOK{"Abstich bzgl. GOK", "Datum relative to GOK"};
    TKVDlgText NN{"Pegel über NormalNull", "Level above mean sea level"};
    TKVDlgText PageLimits{"Grenzwerte", "Limit values"};
    TKVDlgText UpperLimit, LowerLimit; // the limits' check boxes
    TKVDlgText UpperHead, LowerHead;   // above each limit's row
    TKVDlgText PageRelease{"Freigabe", "Release"};
    TKVDlgText ReleaseManual, ReleaseTime, ReleaseValue; // the release choices
    TKVDlgText WaitingTime;                              // the waiting time's label
    TKVDlgText Hysteresis;                               // the hysteresis' label
    TKVDlgText Minutes{"Minuten", "Minutes"};
    TKVDlgText Hours{"Stunden", "Hours"};
    TKVDlgText Days{"Tage", "Days"};
    TKVDlgText PageSummary{"Zusammenfassung", "Summary"};
    TKVDlgText Confirm{"Bitte bestätigen", "Please confirm"};
    TKVDlgText SummaryUpper, SummaryLower; // names of the limits' summary rows
    TKVDlgText Activate{"&Grenzwertüberwachung aktivieren", "&Enable limit value monitoring"};
    TKVDlgText Programme{"&Programmieren", "&Program"};
    TKVDlgText Cancel{"Abbruch", "Cancel"};
    TKVDlgText Back{"&Zurück", "&Back"};
    TKVDlgText Next{"&Weiter", "&Next"};
    TKVDlgText Greater{" größer als", " greater than"};
    TKVDlgText Less{" kleiner als", " less than"};
    TKVDlgText NotDefined{"nicht definiert", "not defined"};
    TKVDlgText UpperNotGreater{" Oberer Grenzwert muß größer als der untere Grenzwert sein",
                               " Upper limit must be greater than the lower limit"};
    TKVDlgText NegativeLevel{" Bei Pegelmessung sind keine negativen Grenzwerte möglich",
                             " Negative limits are not possible for level measurement"};
    TKVDlgText CancelQuestion{"Programmierung der Alarmfunktion abbrechen ?",
                              "Cancel programming of the alarm function?"};
    // The summary's release line, by release choice.
    TKVDlgText SummaryManual{"Freigabe durch manuelle Aktivierung", "Release by manual activation"};
    TKVDlgText SummaryTime;
    TKVDlgText SummaryValue{"Automatische Freigabe nach Grenzwert-", "Automatic release after falling below the limit"};
    // The refusal of a value the probe's field cannot hold.
    TKVDlgText OutOfRange;
};

struct TKVSetSensorThrPolicy {
    QString ObjectName;
    const char *ProgramKey = ""; // where "AlarmActivateAfterProg" is stored below HKEY_CURRENT_USER
    TKVSetSensorThrTexts Texts;
    // The look: pages titled by a bold line with the buttons' row led by
    // "Abbruch" (the probe program), or pages in titled group boxes, the
    // release entries in aligned columns and the summary naming each limit
    // (Pellam).
    bool GroupBoxPages = false;
    int MinimumWidth = 460, MinimumHeight = 340;
    bool FixedSize = false; // the size above is the dialog's only one
    // The limits' unit: the alarm set's own, left as it is (the probe
    // program), or the sensor's output unit, written with the set (Pellam).
    bool UnitFromOutput = false;
    // A limit or hysteresis the probe's 32-bit field cannot hold is refused
    // with a message (Pellam) instead of stored at the field's end.
    bool RefuseUnstorable = false;
    // The summary shows the limits in the user's number format instead of
    // with a point.
    bool LocaleNumbers = false;
};

class TKVSetSensorThrDlgForm : public TKVDialogForm {
public:
    TKVSetSensorThrDlgForm(const TKVSetSensorThrPolicy &aPolicy, QWidget *owner = nullptr);

    const TKVSetSensorThrPolicy Policy;

    // Set by the caller before Prepare.
    TKVTarget *pTarget = nullptr;
    TSensor *pSensor = nullptr;
    int iSenIndex = 0;
    int iComma = 2;
    // The sensor type the wizard treats the channel as; 0 takes the
    // sensor's own.
    int iSenID = 0;

    uint8_t iThrUnitID = 0;
    uint8_t iThrModeID = 0;
    uint8_t iRepMode = 0;
    bool bIsLowDefined = false;
    bool bIsHighDefined = false;
    bool bActivate = false; // result: monitoring enabled at once

    // What showing the wizard does: texts, caption, defaults, the sensor's
    // READ alarm set into the controls, the first page.
    void Prepare();
    void SetDefaults();
    void GetFromKDL(int aChn);
    // The programming alarm set of channel aChn from the entries; false (and
    // nothing written) when there is no such sensor or, where the policy
    // refuses them, a value does not fit the probe's field.
    bool SaveToKDL(int aChn);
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
    QLabel *LabelWaitingTime, *LabelDelta, *LabelDeltaUnit;
    QLabel *LabelConfirm, *LabelSummaryHigh, *LabelSummaryLow;
    QLabel *LabelThrHighMode, *LabelThrHigh, *LabelThrLowMode, *LabelThrLow, *LabelThrRepeatMode;
    QCheckBox *CheckBoxActivate;
    QPushButton *BtnOK, *BtnCancel, *BtnPrev, *BtnNext;

protected:
    void showEvent(QShowEvent *e) override;
    void reject() override;

private:
    int Ask(const QString &aText, TMsgDlgType aType, TMsgDlgButtons aButtons);
    void ApplyTexts();
    void SetPage(int aPage);
    void LimitToggled();
    void RepModeToggled();
    void SetReleaseRadio();
    void ShowLimitsPage(const QString &aModeText);
    uint8_t SensorID() const;
    QString LimitUnitText() const;
    QString SummaryNumber(double aValue) const;
    double ToBase(double aValue) const;
    double FromBase(double aValue) const;
    // The value of an entry as the probe stores it; nothing where the
    // policy refuses a value that does not fit.
    std::optional<int32_t> Stored(double aValue) const;
    bool Storable(bool aUsed, double aValue);

    QList<QWidget *> fPageTitles; // a QLabel or a QGroupBox each
};
