#include "programs/probe/SetSensorThrDlg.h"

#include "programs/probe/OptionsEnv.h"

namespace Probe {

TKVSetSensorThrPolicy TSetSensorThrDlgForm::ProbePolicy() {
    TKVSetSensorThrPolicy p;
    p.ObjectName = QStringLiteral("SetSensorThrDlgForm");
    p.ProgramKey = kProbeKey;
    TKVSetSensorThrTexts &t = p.Texts;
    t.UpperLimit = {"&Oberer Grenzwert", "&Upper limit"};
    t.LowerLimit = {"&Unterer Grenzwert", "&Lower limit"};
    t.UpperHead = {"Alarm wird auslöst, wenn", "An alarm is triggered when"};
    t.LowerHead = {"Alarm wird ausgelöst, wenn", "An alarm is triggered when"};
    t.ReleaseManual = {"&Jeden Alarm manuell wieder aktivieren", "&Re-activate every alarm manually"};
    t.ReleaseTime = {"&Automatische Freigabe nach Wartezeit", "&Automatic release after a waiting time"};
    t.ReleaseValue = {"A&utomatische Freigabe nach Messwertänderung", "Au&tomatic release after a change of the value"};
    t.Hysteresis = {"&Hysterese (Abstand vom GW)", "&Hysteresis (distance from the limit)"};
    t.SummaryTime = {"Nächste mögliche Alarmmeldung", "Next possible alarm message"};
    return p;
}

TSetSensorThrDlgForm::TSetSensorThrDlgForm(QWidget *owner) : TKVSetSensorThrDlgForm(ProbePolicy(), owner) {}

} // namespace Probe
