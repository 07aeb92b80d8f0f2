#pragma once
// The alarm pages of the probe program: one page per sensor with its alarm
// state, its limits, the present value in the alarm's mode and how an alarm
// is released, and the page of the alarm output. The texts are worked out
// from the device image alone, so they can be checked without a window;
// the pages' controls are made and filled by name ("SN<i>" in front).

#include <QColor>
#include <QString>

class QWidget;
class TKVTarget;

namespace Probe {

struct TAlarmPageTexts {
    QString Caption; // of the sensor's page
    // A limit crossed: what happened, when, and how the alarm is released.
    bool ShowStatus = false;
    QString Status, Status2, BtnMode, BtnMode2;
    QString HighMode, High, LowMode, Low;
    QString ActualMode, Actual;
    bool AnyDefined = false; // a low or a high limit is defined
    QString Mode3, Mode4;    // release of the limits
    bool Enabled = false;    // a defined limit is switched on
    QString Activate;        // the state panel
    QColor ActivateColor;
    QString BtnActivate;
};

// Texts of the alarm page of channel aChannel: aDecimals for the sensor's
// quantity, aPrsDecimals those of pressure and level (the repetition
// value). The alarm set takes the unit of the sensor's output set first.
TAlarmPageTexts AlarmPageTexts(TKVTarget &aTarget, int aChannel, int aDecimals, int aPrsDecimals);

// The alarm output line: permanently set (mode not 0) or a pulse.
QString AlarmPortOptionText(int aMode, int aPulseWidthMs);

// Names of a page's controls, without the "SN<i>" in front.
inline constexpr const char *kAlarmPageControls[] = {
    "PanelThrStatus",  "PanelThrHeader",   "PanelThrActivate",   "PanelThrErase", "LabelThrStatus",
    "LabelThrStatus2", "LabelThrBtnMode",  "LabelThrBtnMode2",   "LabelThrMode3", "LabelThrMode4",
    "LabelThrLowMode", "LabelThrHighMode", "LabelThrActualMode", "LabelThrLow",   "LabelThrHigh",
    "LabelThrActual",  "LabelThrHeader",   "BtnThrActivate"};
// Actions of a page, each with the channel index after the name.
inline constexpr const char *kAlarmPageActions[] = {"ActivateAlarmSN", "SetAlarmForSN", "EraseAlarmSN"};

// Creates the controls of channel aChannel's page on aPage.
void BuildAlarmPage(QWidget *aPage, int aChannel);
// Fills the page; false when one of its controls is missing.
bool FillAlarmPage(QWidget *aPage, int aChannel, const TAlarmPageTexts &aTexts);

} // namespace Probe
