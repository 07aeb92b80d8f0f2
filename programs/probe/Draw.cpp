/*
 * Turns the probe image into display texts for the recording page, the measurement-point page and
 * a sensor's alarm button. Each function only reads its argument and returns a new struct, so no
 * widget is needed to call it. Both page functions return an untouched default struct while
 * iRecStatus is below 2.
 */
#include "programs/probe/Draw.h"

#include "base/KVDecl.h"
#include "base/KVDecl_MDLV2.h"
#include "base/KVLocalization.h"
#include "base/KVTime.h"
#include "base/KVValue.h"
#include "device/KVSensor.h"
#include "device/KVTarget.h"
#include "programs/probe/Strings.h"

#include <QDateTime>
#include <QTimeZone>
#include <cmath>

namespace Probe {

namespace {
const QColor kRed(0xFF, 0x00, 0x00);
} // namespace

TRecordPageTexts RecordPageTexts(const TKVTarget &t) {
    TRecordPageTexts r;
    if (t.STATUS.iRecStatus <= 1)
        return r;
    r.User = WordToUserID(t.READ.iUser);
    const bool ring = (t.READ.iOptions & 0x01) != 0;
    r.MemType = ring ? LangText("Ringspeicher", "Ring buffer") : LangText("Standard", "Standard");
    r.Free =
        ring ? LangText("Ringspeichergröße", "Ring buffer size") : LangText("maximal noch frei", "maximum still free");
    r.NumOfRec = QString::number(t.READ.iNumOfRec);
    r.FreeOfRec = QString::number(t.READ.iFreeOfRec);
    // Without bit 0 of iFlags the first and last times and the record count stay empty.
    if (t.STATUS.iFlags & 0x01) {
        r.TimeFirst = DevTimeText(t.Time.iFirst, t.IsUTC());
        r.TimeLast = DevTimeText(t.Time.iLast, t.IsUTC());
        r.RecIndex = QString::number(t.READ.iRecCount);
    }
    // The inverse of IsUTC: a device running on UTC shows NO.
    r.V7x = t.IsUTC() ? LangText("NEIN", "NO") : LangText("JA", "YES");
    // For an active job, ControlPageTexts gives up the label on this same iNext test, so change
    // both together. With iNext 0 the text stays empty here.
    if (t.Time.iNext != 0) {
        if (t.READ.iActiveCtrl == 255)
            r.ControlTime = LangText("nicht definiert", "not defined");
        else if (t.STATUS.iRecStatus >= 6)
            r.ControlTime = LangText("nach Start ..", "after start ..");
        else
            r.ControlTime = DevTimeText(t.Time.iNext, t.IsUTC());
    }
    return r;
}

TLocationPageTexts LocationPageTexts(const TKVTarget &t) {
    TLocationPageTexts r;
    if (t.STATUS.iRecStatus < 2)
        return r;
    const TInfo &i = t.READ.INFO;
    r.RecName = t.READ.sName;
    r.TSName = i.sTSName;
    r.MPName = i.sMPName;
    // A height's raw value is in the unit it came with (a device file's in
    // mm, the probe's reply in the unit it names); its base-unit value is
    // the same whichever way it was read. Unit 0: not defined.
    const auto height = [](uint8_t unit, double base) {
        if (unit == 0)
            return LangText("nicht definiert", "not defined");
        return QString::asprintf("%.2f m", ValFromBaseUnit(36, base));
    };
    r.GOK = height(i.iGOKUnit, i.dGOKInBaseUnit);
    r.ROK = height(i.iROKUnit, i.dROKInBaseUnit);
    // The heights are already filled at this point and stay visible; the other values become a
    // dash and the TOC part is hidden.
    if (t.IsPlexa()) {
        r.IsTOCDefined = r.MPDensity = QStringLiteral("-");
        r.MPAngle.Text = QStringLiteral("-");
        r.ShowTOC = false;
        return r;
    }
    // Null when there is no pressure sensor; the datum then reads as not defined even if
    // IsTOCDefined holds.
    const TSensor *prs = t.ExistPrsSensor() ? t.Sen(t.GetPrsSensor()) : nullptr;
    // For example, a dParamONEbase of 123400 prints as 12.34 m.
    if (t.IsTOCDefined() && prs)
        // ONE and TWO are kept in tenths of a millimetre.
        r.IsTOCDefined = LangText("definiert mit RWSp=%1m bei PüS=%2m", "defined with RWL=%1m at LoS=%2m")
                             .arg(prs->READ.PARAM.dParamONEbase / 10000.0, 0, 'f', 2)
                             .arg(prs->READ.PARAM.dParamTWObase / 10000.0, 0, 'f', 2);
    else
        r.IsTOCDefined = LangText("nicht definiert", "not defined");
    // Held in thousandths of a kg/m3: 998200 prints as 998.20.
    r.MPDensity = QString::asprintf("%.2f kg/m3", i.iMediaDensity / 1000.0);
    // Held in hundredths of a degree: 1550 prints as 15.50, in red because it is not 0.
    r.MPAngle = {QString::asprintf("%.2f ", i.iAngle / 100.0) + LangText("Grad", "degrees"),
                 i.iAngle != 0 ? kRed : QColor(Qt::black)};
    return r;
}

} // namespace Probe

namespace Probe {

// Enabled limits are tested first, so the triggered state appears only when both are disabled and
// bit 4 or 5 of Status is set.
TAlarmButtonState AlarmButtonState(const TSensorAlarmSet &a) {
    if (a.bIsLowEnabled || a.bIsHighEnabled)
        return {0, Strings::AlarmActive()};
    if (a.Status & 0x30)
        return {1, Strings::AlarmTriggered()};
    return {3, Strings::AlarmNotActive()};
}

} // namespace Probe
