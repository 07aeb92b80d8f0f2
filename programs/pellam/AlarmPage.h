#pragma once
// The alarm page of the Pellam program: one sheet for the level channel and
// one for the temperature channel, each with the threshold picture, the
// limit states, the release and the activation, and the alarm output's
// mode. The texts come from the device image alone, so they are checked
// without a window; the sheets' controls are made and filled by name.

#include <QColor>
#include <QString>

class QWidget;
class QTabWidget;
class TKVTarget;
class TKVThresholdView;

namespace Pellam {

struct TAlarmSheetTexts {
    QString Caption;             // of the sheet: "&1-" / "&2-" and the sensor name
    QString LowState, HighState; // a limit crossed, with its time; else empty
    QString Release, Release2;   // how an alarm is released
    QString NextAlarm;           // waiting period: the next possible alarm message
    QString Active;              // "Alarm function active" / "... not active"
    QColor ActiveColor;
    QString BtnActivate;     // caption of the activation button
    QString Value;           // the present value, "ERROR" for a sensor in error
    bool AnyDefined = false; // a limit is defined: the activation is offered
    bool Enabled = false;    // a defined limit is switched on
};

// Texts of the sheet of channel aChannel; aNumber is 1 for the level sheet,
// 2 for the temperature sheet.
TAlarmSheetTexts AlarmSheetTexts(TKVTarget &aTarget, int aChannel, int aNumber);

// The alarm output: permanently set (mode not 0) or a pulse.
QString AlarmPortOptionText(int aMode, int aPulseWidthMs);

// Any limit of any sensor crossed (alarm state bit 4 or 5).
bool AnyAlarmActive(const TKVTarget &aTarget);
// A limit of this sensor crossed (alarm state bit 4 or 5); false without one.
bool SensorAlarmActive(const TKVTarget &aTarget, int aChannel);

// Fills a threshold picture from channel aChannel (level or temperature).
void FillThresholdView(TKVThresholdView &aView, TKVTarget &aTarget, int aChannel);

// Creates the page's controls: PanelAlarmStatus, LabelAlarmPortOption and
// the sheet control "PagesAlarm" with TabSheetAlarmPrs and TabSheetAlarmTmp.
void BuildAlarmPage(QWidget *aPage);
// Fills one sheet (aSheet is TabSheetAlarmPrs or TabSheetAlarmTmp).
void FillAlarmSheet(QWidget *aSheet, const TAlarmSheetTexts &aTexts);

} // namespace Pellam
