/*
 * Collects the texts of a recording's control page from the probe image. The effective job times
 * are worked out first, then the name and sensors are filled, and last a single control time is
 * chosen. Early returns leave the remaining fields at their defaults.
 */
#include "programs/probe/ControlPage.h"

#include "base/KVDecl_MDLV2.h"
#include "device/KVSensor.h"
#include "device/KVTarget.h"
#include "programs/probe/Draw.h"
#include "programs/probe/PageStrings.h"

#include "base/KVLocalization.h"

namespace Probe {

namespace {
constexpr uint16_t kNoActiveCtrl = 255;
constexpr int kRecordingStatus = 5;
} // namespace

TControlPageTexts ControlPageTexts(TKVTarget &t) {
    t.CalculateCtrlTimes();
    TControlPageTexts r;
    if (t.STATUS.iRecStatus <= 1)
        return r;
    r.RecName = t.READ.sName;
    // Sensor slots that yield null are skipped, so the list can be shorter than iNumOfSen.
    for (int i = 0; i < t.iNumOfSen && i < kMaxSensors; ++i)
        if (const TSensor *s = t.Sen(i))
            r.Sensors.emplace_back(SensorIDToName(s->iSensorID), s->bIsRec);
    const int active = t.READ.iActiveCtrl;
    if (active == kNoActiveCtrl) {
        r.ControlTime = Strings::NotDefined();
        return r;
    }
    if (t.Time.iNext != 0) {
        r.SetsControlTime = false;
        return r;
    }
    // The active index comes from the probe: one outside its jobs names none.
    if (active >= std::min<int>(t.READ.iNumOfCtrl, kMaxCtrl))
        return r;
    const TCtrl &c = t.READ.CTRL[size_t(active)];
    // Status 4 shows when the job starts, 5 when it ends; an open-ended job shows a word instead
    // of StopIs.
    if (t.STATUS.iRecStatus < kRecordingStatus)
        r.ControlTime = DevTimeText(c.StartIs, t.IsUTC());
    else if (c.Stop == kCtrlOpenEnd || c.Stop == 0xFFFFFFFFu)
        r.ControlTime = LangText("unbegrenzt", "unlimited");
    else
        r.ControlTime = DevTimeText(c.StopIs, t.IsUTC());
    return r;
}

} // namespace Probe
