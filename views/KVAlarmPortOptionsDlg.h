#pragma once
// Behaviour of the probe's alarm output, shared by the probe program and
// Pellam: a pulse of 3000..30000 ms, or set permanently while the alarm
// lasts. OK checks the pulse length, asks the user to confirm and takes
// Mode and PulseWidth from the controls. The programs word and style the
// dialog apart, and in Pellam the pulse, once chosen, stays chosen: a
// policy (TKVAlarmPortPolicy) says how.

#include "base/KVDialogForm.h"
#include "base/KVMessageBox.h"
#include "views/KVDlgText.h"

#include <cstdint>
#include <functional>

class QRadioButton;
class QPushButton;
class TKVEdit;

struct TKVAlarmPortTexts {
    TKVDlgText Caption{"Alarmausgang", "Alarm output"};
    TKVDlgText Pulse{"&Impuls mit Pulsdauer:", "&Pulse with pulse duration:"};
    TKVDlgText PulseHint; // below the pulse choice
    TKVDlgText Warning;   // in bold
    TKVDlgText Note;      // below the warning
    TKVDlgText Cancel{"Abbruch", "Cancel"};
    TKVDlgText Range{"Gültiger Bereich: 3000ms bis 30000ms", "Valid range: 3000ms to 30000ms"};
    TKVDlgText Question{"Wollen sie die Einstellungen für den Alarmausgang wirklich ändern ?",
                        "Do you really want to change the alarm output settings?"};
};

struct TKVAlarmPortPolicy {
    QString ObjectName;
    TKVAlarmPortTexts Texts;
    bool WarningRed = false;        // the warning in red as well as bold
    bool PulseStaysChosen = false;  // the pulse choice cannot be taken back
    bool QuestionCanCancel = false; // the question offers Cancel beside Yes and No
    int Width = 420;
    bool FixedWidth = false; // the width above is the dialog's only one
};

class TKVAlarmPortOptionsDlgForm : public TKVDialogForm {
public:
    TKVAlarmPortOptionsDlgForm(const TKVAlarmPortPolicy &aPolicy, QWidget *owner = nullptr);

    const TKVAlarmPortPolicy Policy;

    static constexpr int32_t kPulseMinMs = 3000;
    static constexpr int32_t kPulseMaxMs = 30000;
    static bool PulseWidthValid(int32_t aMs) { return aMs >= kPulseMinMs && aMs <= kPulseMaxMs; }

    int32_t Mode = 0; // 0 pulse, 1 permanent
    int32_t PulseWidth = 6000;

    // What showing does: the texts, the controls from Mode and PulseWidth.
    void Prepare();
    // OK's check: the pulse length in range, then the user's Yes.
    bool CheckEntries();
    // Mode and PulseWidth from the controls.
    void TakeEntries();
    // OK closes only after CheckEntries, and takes the entries.
    void done(int aResult) override;

    std::function<int(const QString &, TMsgDlgType, TMsgDlgButtons)> OnMessage;

    QRadioButton *RadioBtnAlarmPulse;
    TKVEdit *EditAlarmPulseLen;
    QPushButton *BtnOK, *BtnCancel;

private:
    void ApplyTexts();
    int Ask(const QString &aText, TMsgDlgType aType, TMsgDlgButtons aButtons);
    QList<std::pair<QWidget *, const TKVDlgText *>> fTexts;
};
