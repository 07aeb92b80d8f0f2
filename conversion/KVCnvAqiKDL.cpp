/*
 * Supplies the pieces the base class's run asks for: a target name, a check before anything is
 * written, the descriptive header and one line of text per record. AppendHeader runs before the
 * first record and creates the two formatters that AppendLine uses, so no line can be made without
 * it. Header and lines walk the sensors in the same order and skip the same unrecorded ones, which
 * keeps a value under its number in the column list. Raw digits go to base units through BaseValue
 * and are then converted to the unit that list names.
 */
#include "conversion/KVCnvAqiKDL.h"

#include "base/KVDecl_MDLV2.h"
#include "base/KVFileTools.h"
#include "base/KVValue.h"
#include "conversion/KVCnvDecl.h"

namespace {

// Unit ids for ValFromBaseUnit and DatumValue. They have to agree with the texts of the column
// list: 36 goes with [m], 51 with [C], 67 with [uS/cm], 83 with [pH] and 145 with [mV]; the last
// two serve analog mode 5.
constexpr int32_t kUnitM = 36, kUnitC = 51, kUnitUSCM = 67, kUnitPH = 83, kUnitMV = 145, kUnitV = 148, kUnitMA = 153;
// Numbers of the format always carry a decimal comma.
const QChar kComma = QLatin1Char(',');

} // namespace

QString TKVCnvAqiKDL::MakeTargetName() {
    const TKVTarget &t = *fTarget;
    return CnvFileNameAqi(t.MAIN.iTypeID, t.MAIN.iSerialID, t.READ.iRecCount, false);
}

// A code other than 0 ends the run in StepLocate, before a target name is made.
int32_t TKVCnvAqiKDL::CheckTarget(QString &) { return fTarget->IsTOCDefined() ? 0 : kCnvErrNoDatum; }

void TKVCnvAqiKDL::AppendHeader(QString &AOut) {
    const TKVTarget &t = *fTarget;
    fDateFmt = std::make_unique<kvplatform::TKVDateTimeFormat>(QStringLiteral("dd.mm.yyyy"));
    fTimeFmt = std::make_unique<kvplatform::TKVDateTimeFormat>(QStringLiteral("hh:mm:ss"));
    auto line = [&](const QString &s) { AOut += s + QStringLiteral("\r\n"); };
    line(QStringLiteral("#Kelvara Messdatenauswertung"));
    line(QStringLiteral("Messfeld    : ") + t.READ.INFO.sTSName);
    line(QStringLiteral("Messstelle  : ") + t.READ.INFO.sMPName);
    // The heights of the image are in the base unit; the unit ids only tell
    // how the user entered them.
    if (t.IsROKDefined())
        line(QStringLiteral("ROK         : ") +
             KVCnvFmt::Fixed(ValFromBaseUnit(kUnitM, t.READ.INFO.dROKInBaseUnit), 2, kComma) + QStringLiteral("[m]"));
    if (t.IsGOKDefined())
        line(QStringLiteral("GOK         : ") +
             KVCnvFmt::Fixed(ValFromBaseUnit(kUnitM, t.READ.INFO.dGOKInBaseUnit), 2, kComma) + QStringLiteral("[m]"));
    // With sections the reference pair depends on the time of a record, so no single pair can be
    // printed here; DatumValue looks it up record by record.
    if (SectionsUsed(fOptions.TOCSection)) {
        line(QStringLiteral("Abstich     : abschnittsweise Berechnung"));
    } else if (t.IsTOCDefined()) {
        const TSensor *p = t.Sen(t.GetPrsSensor());
        line(QStringLiteral("Abstich     : RWSp=%1m bei PüS=%2m")
                 .arg(kvplatform::FormatFloat2(ValFromBaseUnit(kUnitM, p->READ.PARAM.dParamONEbase), 2),
                      kvplatform::FormatFloat2(ValFromBaseUnit(kUnitM, p->READ.PARAM.dParamTWObase), 2)));
    } else {
        line(QStringLiteral("Abstich     : nicht definiert"));
    }
    line(QStringLiteral("Sonde       : %1 #%2").arg(TypeIDToModelCode(t.MAIN.iTypeID)).arg(t.MAIN.iSerialID));
    for (int i = 0; i < t.iNumOfSen; ++i) {
        const TSensor *s = t.Sen(i);
        line(QStringLiteral("Sensor %1    : %2 (%3)")
                 .arg(i + 1)
                 .arg(SensorIDToName(s->iSensorID), s->GetBaseRangeStr()));
    }
    line(QStringLiteral("Aufzeichnung: ") + t.READ.sName);
    line(QStringLiteral("Datensätze  : %1").arg(fNumOfRec));
    line(QStringLiteral("Daten von   : ") + KVCnvFmt::PeriodText(t, uint32_t(fAll ? fFirst : fFrom)));
    line(QStringLiteral("Daten bis   : ") + KVCnvFmt::PeriodText(t, uint32_t(fAll ? fLast : fTo)));
    line(QStringLiteral("#Spalten"));
    line(QStringLiteral("1: Datum"));
    line(QStringLiteral("2: Uhrzeit"));
    // Date and time hold columns 1 and 2, so the first recorded sensor becomes column 3.
    int n = 2;
    for (int i = 0; i < t.iNumOfSen; ++i) {
        const TSensor *s = t.Sen(i);
        if (!s->bIsRec)
            continue;
        ++n;
        const int id = s->iSensorID;
        switch (id) {
        case 16:
        case 17:
        case 32: line(QStringLiteral("%1: %2 (%3) [m]").arg(n).arg(SensorIDToName(id), ModeIDToLongText(2, id))); break;
        case 48: line(QStringLiteral("%1: %2 [C]").arg(n).arg(SensorIDToName(id))); break;
        case 64: line(QStringLiteral("%1: %2 [uS/cm]").arg(n).arg(SensorIDToName(id))); break;
        case 80: line(QStringLiteral("%1: %2 [pH]").arg(n).arg(SensorIDToName(id))); break;
        case 96: line(QStringLiteral("%1: %2 [mV]").arg(n).arg(SensorIDToName(id))); break;
        case 224:
        case 225:
        case 232: {
            const TSensorAliasSet &a = s->READ.ALIAS;
            line(QStringLiteral("%1: %2").arg(n).arg(
                SensorCaption(id, a.sAlias, a.sAliasUnit, a.dAliasMin, a.dAliasMax, s->GetBaseRangeStr())));
            break;
        }
        // An unknown id has used up its number and needs an entry, because AppendLine still writes
        // an empty field with its separator for it.
        default: line(QStringLiteral("unbekannt")); break;
        }
    }
    line(QStringLiteral("#Daten"));
}

void TKVCnvAqiKDL::AppendLine(QString &AOut) {
    const double dt = RecordDateTime(fRecBuffer.Time);
    fDateFmt->AppendTo(AOut, dt);
    AOut += QLatin1Char(';');
    fTimeFmt->AppendTo(AOut, dt);
    AOut += QLatin1Char(';');
    // The record's values are packed without gaps, so k moves on for recorded sensors alone: with
    // sensors 0 and 2 recorded, sensor 2 is read from Value[1].
    int k = 0;
    for (int i = 0; i < fTarget->iNumOfSen; ++i) {
        TSensor *s = fTarget->Sen(i);
        if (!s->bIsRec)
            continue;
        AppendSensor(AOut, s, fRecBuffer.Value[k++]);
        AOut += QLatin1Char(';');
    }
}

void TKVCnvAqiKDL::AppendSensor(QString &AOut, TSensor *ASen, uint16_t ARaw) {
    const int id = ASen->iSensorID;
    // A value that cannot be given is "-"; a kind of sensor or a mode the
    // format has no value for keeps its empty field, so the columns stay
    // under their numbers in the column list.
    const bool known = id == 16 || id == 17 || id == 32 || id == 48 || id == 64 || id == 80 || id == 96 ||
                       ((id == 224 || id == 225 || id == 232) && (fOptions.AIMode <= 2 || fOptions.AIMode == 5) &&
                        fOptions.AIMode >= 0);
    if (!known)
        return;
    // This has to come before BaseValue, which would turn the digits of a missing value into a
    // number.
    if (IsMissing(ARaw)) {
        AOut += QLatin1Char('-');
        return;
    }
    const double base = BaseValue(ASen, ARaw);
    switch (id) {
    case 16:
    case 17:
    case 32: {
        double v = 0;
        bool outside = false;
        // Mode 2 matches the mode named in the column list. The call fails when the datum is
        // undefined or no section covers the record's time; both give "-".
        if (DatumValue(ASen, 2, kUnitM, base, SectionsUsed(fOptions.TOCSection), v, outside))
            KVCnvFmt::AppendFixed(AOut, v, 2, kComma);
        else
            AOut += QLatin1Char('-');
        return;
    }
    case 48: KVCnvFmt::AppendFixed(AOut, ValFromBaseUnit(kUnitC, base), 2, kComma); return;
    case 64:
        // The LF20 correction works on the base value, so it comes before the conversion to the
        // printed unit.
        KVCnvFmt::AppendFixed(AOut, ValFromBaseUnit(kUnitUSCM, ASen->bIsLF20 ? CondToLF20(base) : base), 0, kComma);
        return;
    case 80: KVCnvFmt::AppendFixed(AOut, ValFromBaseUnit(kUnitPH, base), 2, kComma); return;
    case 96: KVCnvFmt::AppendFixed(AOut, ValFromBaseUnit(kUnitMV, base), 0, kComma); return;
    default: {
        // Mode 5 writes the measured electrical value itself, volts for id 232 and milliamperes
        // for 224 and 225, without the alias scaling that AnalogValue applies for modes 0 to 2.
        if (fOptions.AIMode == 5) {
            KVCnvFmt::AppendFixed(AOut, ValFromBaseUnit(id == 232 ? kUnitV : kUnitMA, base), 2, kComma);
            return;
        }
        double v = 0;
        if (AnalogValue(ASen, fOptions.AIMode, base, v))
            KVCnvFmt::AppendFixed(AOut, v, 2, kComma);
        else
            AOut += QLatin1Char('-');
        return;
    }
    }
}
