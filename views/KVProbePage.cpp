/*
 * Turns the state of a probe into what its value page shows: label texts with their colours,
 * formatted values and units for the sensor rows, and the fields of the well picture. The value
 * modes link these functions: RowModes names the modes a row offers, and SensorValueText and
 * FillWellPicture pass the same numbers to the sensor's conversion. Nothing is kept here between
 * calls, but SensorValueText runs a conversion that renews the sensor's error flags, and
 * FillWellPicture writes into the widget it is given.
 */
#include "views/KVProbePage.h"

#include "base/KVDecl_MDLV2.h"
#include "base/KVLocalization.h"
#include "device/KVProbeTexts.h"
#include "device/KVTarget.h"
#include "platform/KVFormat.h"
#include "views/KVGroundWater.h"

#include <algorithm>
#include <cmath>

namespace ProbePage {

namespace {
// Raw values from here upwards are not measurements, so the tests use >=. The highest raw value
// that can be converted is 65519, which also caps the sensor range in FillWellPicture.
constexpr uint16_t kNoValue = 65520;
constexpr uint8_t kTypeInterface = 6;
constexpr uint16_t kInWaterDigits = 4;
const QColor kTeal(0x00, 0x80, 0x80), kOrange(0xFF, 0x80, 0x00), kBlue(0x00, 0x00, 0xFF), kGreen(0x00, 0x80, 0x00),
    kGrey(0x80, 0x80, 0x80), kRed(0xFF, 0x00, 0x00);
} // namespace

// Status 6 has no case of its own and comes out red, like any number outside 0 to 7.
QColor RecStatusColor(int s) {
    switch (s) {
    case 0: return kTeal;
    case 1: return kOrange;
    case 2:
    case 3: return Qt::black;
    case 4: return kBlue;
    case 5: return kGreen;
    case 7: return kGrey;
    default: return kRed;
    }
}

TStatusTexts StatusDisplayTexts(const TKVTarget &t, bool aMainDataReady, bool aInterfaceModule) {
    TStatusTexts r;
    const int status = t.STATUS.iRecStatus;
    const bool hasData = (t.STATUS.iFlags & 0x01) != 0;
    const bool iface = aInterfaceModule && t.MAIN.iTypeID == kTypeInterface;
    // The interface module is tested first, so its text wins even when the data flag is set and
    // the status is 4.
    if (iface)
        r.Rec = {LangText("Interface Modul", "Interface module"), kBlue};
    else if (hasData && status == 4)
        r.Rec = {LangText("Start mit neuem Messintervall", "Start with new measurement interval"),
                 RecStatusColor(status)};
    else
        r.Rec = {RecStatusToText(status), RecStatusColor(status)};
    if (iface)
        r.Flag = {LangText("(keine Aufzeichnung möglich!)", "(no recording possible!)"), kRed};
    else
        r.Flag = {hasData ? ProbeTexts::ContainsData() : ProbeTexts::ContainsNoData(), Qt::black};
    // Red is set beforehand because most branches below assign only the text; the interface branch
    // replaces text and colour together. The first match wins, so an interface module without
    // sensors reports the missing sensors. If nothing matches, the text stays empty.
    r.Err.Color = kRed;
    if (t.iNumOfSen == 0)
        r.Err.Text = ProbeTexts::NoSensors();
    else if (iface)
        r.Err = {LangText("Aktueller Messwert", "Current measured value"), kGreen};
    else if (t.STATUS.iErrStatus != 0)
        r.Err.Text =
            (t.STATUS.iErrStatus & 0x10) ? LangText("Sonde geändert", "Probe changed") : LangText("Störung", "Fault");
    else if (hasData && !aMainDataReady)
        r.Err.Text = LangText("Keine Daten gelesen", "No data read");
    return r;
}

// The limits are inclusive and tested upwards: 5 still gives "almost empty", 10 gives "weak", 11
// gives a plain "11%" in black and 91 the same form in green.
TBatteryText BatteryLabelText(int p) {
    const QString percent = QStringLiteral("[%1%]").arg(p);
    if (p <= 0)
        return {LangText(" Batterie leer! ", " Battery empty! ") + percent, Qt::red};
    if (p <= 5)
        return {LangText(" Batterie fast leer! ", " Battery almost empty! ") + percent, Qt::red};
    if (p <= 10)
        return {LangText(" Batterie schwach! ", " Battery weak! ") + percent, Qt::black};
    if (p <= 90)
        return {QStringLiteral("%1%").arg(p), Qt::black};
    return {QStringLiteral("%1%").arg(p), QColor(0x00, 0x80, 0x00)};
}

bool IsPressureRow(uint8_t id) { return id == 16 || id == 17 || id == 32; }

std::vector<uint8_t> RowModes(uint8_t aSensorID) {
    if (IsPressureRow(aSensorID))
        return {0, 2, 3, 4};
    return {0, 1};
}

QString SensorValueText(TKVTarget &aTarget, int aChannel, uint8_t aMode) {
    TSensor *s = aTarget.Sen(aChannel);
    if (!s)
        return QString();
    if (!aTarget.bValueRead)
        return QStringLiteral("-");
    // The sensor's error flag tells of its last conversion, which may have
    // been of another value (a record, the reading before): judge this one.
    s->DigitValToSensorVal(s->iValueDig);
    // A parameter error counts only while the output set's iModeID is not 0. This test precedes
    // the mode test, so a faulty sensor shows "ERROR" even in a mode it cannot display.
    if (s->bIsError || (s->bIsParamError && s->READ.OUTPUT.iModeID != 0))
        return QStringLiteral("ERROR");
    bool possible = true;
    switch (aMode) {
    case 1: possible = aTarget.CanDoREL(aChannel); break;
    case 2: possible = aTarget.CanDoROK(aChannel); break;
    case 3: possible = aTarget.CanDoGOK(aChannel); break;
    case 4: possible = aTarget.CanDoNN(aChannel); break;
    default: break;
    }
    if (!possible)
        return QStringLiteral("-");
    // Tested after the mode, so a mode the channel cannot show gives "-" even when the raw value
    // is no measurement.
    if (s->iValueDig >= kNoValue)
        return QStringLiteral("ERROR");
    bool valid = true;
    const double v = s->DigitValToOutputVal(s->iValueDig, aMode, &valid);
    if (!valid)
        return QStringLiteral("ERROR");
    // Fixed point with 10 significant digits, as the well picture beside the
    // rows writes the same values.
    constexpr int kValueDigits = 10;
    return kvplatform::FloatToStrFixed(v, kValueDigits, s->READ.OUTPUT.iPrec);
}

QString SensorUnitText(const TKVTarget &aTarget, int aChannel) {
    const TSensor *s = aTarget.Sen(aChannel);
    if (!s)
        return QString();
    // An alias unit is returned as it stands, without the "(20C)" suffix that is added below for
    // LF20 sensors.
    if (s->IsAI() && !s->READ.ALIAS.sAliasUnit.isEmpty())
        return s->READ.ALIAS.sAliasUnit;
    const QString unit = UnitIDToSymbol(s->READ.OUTPUT.iUnitID);
    return s->IsLF20() ? unit + QStringLiteral(" (20C)") : unit;
}

QString FillWellPicture(TKVGroundWater &w, TKVTarget &t, int aPrsSensor) {
    TSensor *s = aPrsSensor >= 0 ? t.Sen(aPrsSensor) : nullptr;
    w.ExistPrs = s != nullptr;
    w.setVisible(s != nullptr);
    if (!s)
        return QString();
    // Before the first reading there is no level to draw (and no dry probe).
    if (s->iValueDig >= kNoValue || !t.bValueRead) {
        // Only the error mark is set here; the level and datum fields keep what an earlier call
        // wrote.
        w.IsError = true;
        w.update();
        return QString();
    }
    // Converts the one raw reading into the wanted mode, so all the fields below belong to the
    // same measurement.
    const auto v = [s](uint8_t mode) { return s->DigitValToOutputVal(s->iValueDig, mode); };
    w.IsError = false;
    w.UnitID = s->READ.OUTPUT.iUnitID;
    w.Comma = s->READ.OUTPUT.iPrec;
    w.IsTOCDefined = t.IsTOCDefined();
    w.IsROKDefined = t.IsROKDefined();
    w.IsGOKDefined = t.IsGOKDefined();
    w.ROK = int32_t(t.READ.INFO.dROKInBaseUnit);
    w.GOK = int32_t(t.READ.INFO.dGOKInBaseUnit);
    // The casing top's level over the probe when the datum is known, else
    // half as much again as the sensor's range.
    w.MaxValue = w.IsTOCDefined
                     ? v(0) + v(2)
                     : 1.5 * s->DigitValToOutputVal(uint16_t(std::min<uint32_t>(s->iDigitsMax, kNoValue - 1)), 0);
    // Along an inclined bore the level and the datum values are longer by
    // 1/cos of the angle; the level above sea level is not.
    const double angle = t.READ.INFO.iAngle / 100.0;
    // iAngle is in hundredths of a degree: 3000 is 30 degrees and gives a factor of about 1.155,
    // so a level of 10 becomes 11.55. Below 1 degree the bore counts as vertical.
    const double f = angle >= 1 ? 1.0 / std::cos(angle * M_PI / 180.0) : 1.0;
    w.Value = v(0) * f;
    w.AbstichROK = v(2) * f;
    w.AbstichGOK = v(3) * f;
    w.ValueNN = v(4);
    // The comparison is strict: a raw value of 4 is still dry, 5 is in water.
    w.IsInWater = s->iValueDig > kInWaterDigits;
    w.update();
    if (!w.IsInWater)
        return ProbeTexts::ProbeFellDry();
    // Without the test for a positive maximum, a range of 0 would report flooding at any level
    // from 0 upwards.
    if (w.MaxValue > 0 && w.Value >= w.MaxValue)
        return ProbeTexts::ProbeFlooded();
    return QString();
}

} // namespace ProbePage
