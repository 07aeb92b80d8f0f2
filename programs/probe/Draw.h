#pragma once
// Texts of the probe program's pages.

#include "views/KVProbePage.h"

#include <QColor>
#include <QString>
#include <cstdint>

class TKVTarget;

namespace Probe {
using namespace ::ProbePage;
} // namespace Probe

#include "base/KVTime.h"

namespace Probe {

// TLabelText, RecStatusColor and the status labels (StatusDisplayTexts)
// are the shared ones of views/KVProbePage.

// The recording page; texts left empty where the device says nothing.
struct TRecordPageTexts {
    QString User, MemType, Free, NumOfRec, FreeOfRec, TimeFirst, TimeLast, RecIndex, V7x, ControlTime;
};
TRecordPageTexts RecordPageTexts(const TKVTarget &aTarget);

// The measurement-point page.
struct TLocationPageTexts {
    QString RecName, TSName, MPName, IsTOCDefined, MPDensity, GOK, ROK;
    TLabelText MPAngle;
    bool ShowTOC = true; // the datum info text and the TOC-section box
};
TLocationPageTexts LocationPageTexts(const TKVTarget &aTarget);

} // namespace Probe

struct TSensorAlarmSet;

namespace Probe {

// The alarm button of a sensor row: glyph 0 an enabled limit, 1 a limit
// crossed (alarm triggered), 3 no alarm function; and its hint.
struct TAlarmButtonState {
    int Glyph = 3;
    QString Hint;
};
TAlarmButtonState AlarmButtonState(const TSensorAlarmSet &aAlarm);

} // namespace Probe
