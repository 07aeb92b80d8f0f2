#pragma once
// The control page of the probe program's recording page: the recording's
// name, its control jobs (measuring programmes) and which sensors it
// records, and the time the active job starts or ends.

#include <QString>
#include <vector>

class TKVTarget;

namespace Probe {

struct TControlPageTexts {
    QString RecName;
    // The sensors, each with whether the recording records it.
    std::vector<std::pair<QString, bool>> Sensors;
    // Set when this page decides the control-time label; a device that
    // names its next control time leaves the label to the recording page.
    bool SetsControlTime = true;
    QString ControlTime;
};

// Works out the jobs' effective start and stop times in the image first.
TControlPageTexts ControlPageTexts(TKVTarget &aTarget);

} // namespace Probe
