/*
 * Writes a probe recording as Hydra text in fixed columns. AppendHeader lays out heads, units and
 * rest values, then AppendLine writes one record, asking SensorValue for each number and leaving
 * blanks where it has none. Both walk the sensors in target order and skip those not recorded,
 * which keeps heads and data aligned. WrittenUnit and SensorValue decide by the same sensor ids
 * and option modes and must be changed together.
 */
#include "conversion/KVCnvHpcKDL.h"

#include "base/KVDecl_MDLV2.h"
#include "base/KVFileTools.h"
#include "base/KVValue.h"
#include "platform/KVFormat.h"

namespace {

constexpr int32_t kColumnWidth = 10;
constexpr int32_t kDecimals = 3;
constexpr int32_t kUnitM = 36, kUnitC = 51, kUnitUSCM = 67, kUnitPH = 83, kUnitMV = 145, kUnitV = 148, kUnitMA = 153;
constexpr double kSecondsPerMinute = 60.0;
constexpr int32_t kHeadTextLen = 8;

QString Column(const QString &text) { return PadToLength(text, true, kColumnWidth, QStringLiteral(" ")); }
QString Quoted(const QString &text) { return Column(QLatin1Char('"') + text + QLatin1Char('"')); }

// Right-aligns the number by putting the lacking blanks in front: 12.5 becomes "12.500" with four
// blanks before it. 1234567.891 has 11 characters and loses its last decimal, so the next column
// stays in place.
void AppendNumber(QString &out, double v) {
    char buf[kvplatform::kFormatBufferSize];
    const int n = kvplatform::FloatToFixedChars(buf, v, 10, kDecimals, '.');
    const int shown = std::min(n, kColumnWidth); // a longer text keeps its first 10 characters
    out.append(QString(kColumnWidth - shown, QLatin1Char(' ')));
    out += QLatin1StringView(buf, shown);
}

void AppendBlank(QString &out) { out.append(QString(kColumnWidth, QLatin1Char(' '))); }

bool IsPrs(int id) { return id == 16 || id == 17 || id == 32; }
bool IsAI(int id) { return id == 224 || id == 225 || id == 232; }

} // namespace

QString TKVCnvHpcKDL::MakeTargetName() {
    const TKVTarget &t = *fTarget;
    return CnvFileNameHpc(t.MAIN.iTypeID, t.MAIN.iSerialID, t.READ.iRecCount, false);
}

QString TKVCnvHpcKDL::WrittenUnit(const TSensor &ASen) const {
    const int id = ASen.iSensorID;
    const int mode = IsPrs(id) ? fOptions.PrsMode : fOptions.AIMode;
    // The modes listed are those SensorValue can fill; another mode gives an empty unit over a
    // column of blanks.
    if (IsPrs(id))
        return (mode == 0 || mode == 2 || mode == 3 || mode == 4) ? UnitIDToSymbol(kUnitM) : QString();
    switch (id) {
    case 48: return UnitIDToSymbol(kUnitC);
    case 64: return UnitIDToSymbol(kUnitUSCM);
    case 80: return UnitIDToSymbol(kUnitPH);
    case 96: return UnitIDToSymbol(kUnitMV);
    default: break;
    }
    if (IsAI(id)) {
        if (mode == 5)
            return UnitIDToSymbol(id == 232 ? kUnitV : kUnitMA);
        // Eight characters plus the two quotes added by Quoted fill the column exactly.
        return (mode >= 0 && mode <= 2) ? ASen.READ.ALIAS.sAliasUnit.left(kHeadTextLen) : QString();
    }
    return QStringLiteral("unbekannt");
}

void TKVCnvHpcKDL::AppendHeader(QString &AOut) {
    const TKVTarget &t = *fTarget;
    auto line = [&](const QString &s) { AOut += s + QStringLiteral("\r\n"); };
    // The start moment comes from fFirst, the same origin AppendLine subtracts, so date, time and
    // the minutes column fit together.
    const double first = RecordDateTime(uint32_t(fFirst));
    line(QStringLiteral("#HYDRA-MESSDATEN"));
    line(QStringLiteral("#PROJEKTNAME:"));
    line(t.READ.INFO.sTSName);
    line(QStringLiteral("#PROJEKTNUMMER:"));
    line(QString());
    line(QStringLiteral("#MESSTELLENBEZEICHNUNG:"));
    line(t.READ.INFO.sMPName);
    line(QStringLiteral("#DATUMTESTBEGINN:"));
    line(kvplatform::FormatDateTime(QStringLiteral("dd.mm.yyyy"), first));
    line(QStringLiteral("#ZEITTESTBEGINN:"));
    line(kvplatform::FormatDateTime(QStringLiteral("hh:mm:ss"), first));
    line(QStringLiteral("#MESSPARAMETER:"));
    // The time column is laid out by hand to the column width: four blanks and the six characters
    // of "Zeit" with its quotes. Its rest value is a fixed 0.000.
    QString heads = QStringLiteral("    \"Zeit\"");
    QString units = QStringLiteral("     \"min\"");
    QString rest = QStringLiteral("     0.000");
    for (int i = 0; i < t.iNumOfSen; ++i) {
        const TSensor *s = t.Sen(i);
        if (!s->bIsRec)
            continue;
        const int id = s->iSensorID;
        if (IsPrs(id) || id == 48 || id == 64 || id == 80 || id == 96)
            heads += Quoted(SensorIDToCode(id));
        else if (IsAI(id))
            heads += Quoted(s->READ.ALIAS.sAlias.left(kHeadTextLen));
        else
            heads += Quoted(QStringLiteral("unbekannt"));
        units += Quoted(WrittenUnit(*s));
        AppendNumber(rest, ValFromBaseUnit(kUnitM, s->READ.PARAM.dParamTWObase));
    }
    line(heads);
    line(QStringLiteral("#EINHEITEN:"));
    line(units);
    line(QStringLiteral("#RUHEWERTE:"));
    line(rest);
    line(QStringLiteral("#DATEN:"));
}

bool TKVCnvHpcKDL::SensorValue(TSensor *ASen, uint16_t ARaw, double &AValue) {
    const int id = ASen->iSensorID;
    // A missing value is written like every value the format cannot give.
    if (IsMissing(ARaw))
        return false;
    const double base = BaseValue(ASen, ARaw);
    if (IsPrs(id)) {
        const int mode = fOptions.PrsMode;
        if (mode == 0) {
            AValue = LevelValue(ASen, kUnitM, base);
            return true;
        }
        // Required by DatumValue but not read afterwards: whatever the reason for a false result,
        // the column becomes blanks.
        bool outside = false;
        // outside every water-level section: no level is made up
        return (mode == 2 || mode == 3 || mode == 4) &&
               DatumValue(ASen, mode, kUnitM, base, SectionsUsed(fOptions.TOCSection), AValue, outside);
    }
    switch (id) {
    case 48: AValue = FromBase(kUnitC, base); return true;
    // CondToLF20 works on the base value, so it has to run before FromBase changes the unit.
    case 64: AValue = FromBase(kUnitUSCM, ASen->bIsLF20 ? CondToLF20(base) : base); return true;
    case 80: AValue = FromBase(kUnitPH, base); return true;
    case 96: AValue = FromBase(kUnitMV, base); return true;
    default: break;
    }
    if (!IsAI(id))
        return false;
    if (fOptions.AIMode == 5) {
        AValue = FromBase(id == 232 ? kUnitV : kUnitMA, base);
        return true;
    }
    return AnalogValue(ASen, fOptions.AIMode, base, AValue);
}

void TKVCnvHpcKDL::AppendLine(QString &AOut) {
    // The marker bit is cleared first, or it would count as part of the time. A record 90 seconds
    // after fFirst then gives 1.500.
    const uint32_t t = fRecBuffer.Time & ~kRecMarkerBit;
    AppendNumber(AOut, (double(t) - double(fFirst)) / kSecondsPerMinute);
    // The record holds values of recorded sensors only, so k runs apart from i: with sensors 0 and
    // 2 recorded, sensor 2 reads Value[1]. It has to advance even when the sensor yields no
    // number.
    int k = 0;
    for (int i = 0; i < fTarget->iNumOfSen; ++i) {
        TSensor *s = fTarget->Sen(i);
        if (!s->bIsRec)
            continue;
        double v = 0;
        if (SensorValue(s, fRecBuffer.Value[k++], v))
            AppendNumber(AOut, v);
        else
            AppendBlank(AOut); // every sensor keeps its column
    }
}
