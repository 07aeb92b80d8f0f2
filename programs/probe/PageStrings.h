#pragma once
// Texts of the alarm, control and graph-edit pages of the probe program,
// each in German and English (beside the program's other texts).

#include <QString>

namespace Probe::Strings {

QString NotDefined();          // "not defined"
QString LowerLimitUndershot(); // "Lower limit was undershot"
QString UpperLimitExceeded();  // "Upper limit was exceeded"
QString On();                  // "on "
QString Of();                  // "of "
QString ReleaseBy();           // " by " (second half of ReleaseBelowLimit)
QString ReleaseManual();       // "Release by manual activation"
QString NextAlarmMessage();    // "Next possible alarm message"
QString ReleaseBelowLimit();   // "Automatic release after falling below the limit"
QString ReleaseAfterWaiting(); // "Automatic release after waiting period"
QString Activate();            // "A&ctivate"
QString Deactivate();          // "Deac&tivate"
QString AlarmPortPulse();      // "Pulse with pulse duration %d ms" (%1)
QString AlarmPortPermanent();  // "Permanently set during alarm state"
QString AlarmOptions();        // "Alarm options"
QString NoAlarmDefined();
QString UpperLimit();
QString LowerLimit();
QString ActualValue();
QString Release();
QString SetAlarmLimits();
QString EraseAlarmLimits();
QString AlarmTab();
QString AlarmStatusBanner();
QString AlarmOutput();
QString AlarmOutputSettings();
QString RecordAll();
QString RecordSensors();
QString RecordControl();
QString RecordingName();
QString RecordedSensors();
QString ControlJobs();
QString GraphInfo();     // the help line of the graph page
QString DatumSections(); // the administrator's list of datum sections

} // namespace Probe::Strings
