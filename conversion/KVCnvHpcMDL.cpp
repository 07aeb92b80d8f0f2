/*
 * Writes a logger recording as Hydra text whose columns follow the items of fPad. BuildPad has to
 * fill the pad from the target and the options first; AppendHeader then walks it for names, units
 * and rest values, and PadToStr walks it again for each record. HydraNumber formats a value and
 * HydraField brings it to the field width, so numbers pass through both.
 */
#include "conversion/KVCnvHpcMDL.h"

#include "base/KVDecl_MDLV2.h"
#include "base/KVValue.h"
#include "platform/KVFormat.h"

namespace KVCnvMDL {

QString HydraField(const QString &AText) { return FitToLen(AText, kHydraFieldLen, true, QLatin1Char(' ')); }

// The final replace turns a comma, should the text hold one, into a point. The result is not
// padded: 1.5 gives "1.500", and HydraField puts five blanks before it.
QString HydraNumber(double AValue) {
    QString text = KVCnvFmt::Fixed(AValue, 3, QLatin1Char('.'), 10);
    text.replace(QLatin1Char(','), QLatin1Char('.'));
    return text;
}

} // namespace KVCnvMDL

namespace {

QString Quoted(const QString &AText) { return QLatin1Char('"') + AText + QLatin1Char('"'); }

void AddLine(QByteArray &AOut, const QString &AText) {
    KVCnvFmt::AppendAnsi(AOut, AText);
    AOut += "\r\n";
}

} // namespace

void TKVCnvHpcMDL::BuildPad() { KVOptCnvHpcMDL::OptionsToPad(*fTarget, fPad, fOptions); }

QString TKVCnvHpcMDL::MakeTargetName() { return DeviceBaseName() + QStringLiteral(".HYD"); }

void TKVCnvHpcMDL::AppendHeader(QByteArray &AOut) {
    using KVCnvMDL::HydraField;
    const TKVTarget_MDLV2 &t = *fTarget;
    QString names, units, rests;
    for (int32_t i = 0; i < fPad.NumOfItem; ++i) {
        const TKVCnvPadItemMDL &it = fPad.Items[size_t(i)];
        if (it.What == kPadTimeOffset) {
            names += HydraField(QStringLiteral("\"Zeit\""));
            units += HydraField(QStringLiteral("\"min\""));
            continue; // the time column has no rest value
        }
        const TSenMDL *sen = it.Sensor;
        if (!sen)
            continue;
        if (it.Group == kGroupAI) {
            // Cut to 8 characters so that the closing quote survives: with both quotes the text is
            // 10 long, the width at which HydraField cuts.
            names += HydraField(Quoted(sen->READ.sAlias.left(8)));
            units += HydraField(Quoted(sen->READ.sAliasUnit.left(8)));
        } else {
            names += HydraField(Quoted(SensorIDToCode(sen->SensorID) + QString::number(it.SenTypeIdx)));
            units += HydraField(Quoted(UnitIDToSymbol(it.UnitID)));
        }
        // READ.dParam2 of a pressure sensor is a level in 1/10 mm.
        const double rest = it.Group == kGroupPB && sen->IsPrsSensor() ? ValFromBaseUnit(36, sen->READ.dParam2) : 0.0;
        // A dParam2 of 12500 is 1.25 m and appears as 1.250; sensors of another kind get 0.000.
        rests += HydraField(KVCnvMDL::HydraNumber(rest));
    }
    const double first = RecordDateTime(uint32_t(fFirst));
    AddLine(AOut, QStringLiteral("#HYDRA-MESSDATEN"));
    AddLine(AOut, QStringLiteral("#PROJEKTNAME:"));
    AddLine(AOut, t.READ.TS_Name);
    AddLine(AOut, QStringLiteral("#PROJEKTNUMMER:"));
    AddLine(AOut, QString());
    AddLine(AOut, QStringLiteral("#MESSTELLENBEZEICHNUNG:"));
    AddLine(AOut, t.READ.MP_Name);
    AddLine(AOut, QStringLiteral("#DATUMTESTBEGINN:"));
    AddLine(AOut, kvplatform::FormatDateTime(QStringLiteral("dd.mm.yyyy"), first));
    AddLine(AOut, QStringLiteral("#ZEITTESTBEGINN:"));
    AddLine(AOut, kvplatform::FormatDateTime(QStringLiteral("hh:mm:ss"), first));
    AddLine(AOut, QStringLiteral("#MESSPARAMETER:"));
    AddLine(AOut, names);
    AddLine(AOut, QStringLiteral("#EINHEITEN:"));
    AddLine(AOut, units);
    AddLine(AOut, QStringLiteral("#RUHEWERTE:"));
    AddLine(AOut, rests);
    AddLine(AOut, QStringLiteral("#DATEN:"));
}

QString TKVCnvHpcMDL::PadToStr(const TValueRecMDL &ARec) const {
    // Without clearing the marker bit, a marked record would get a far too large time.
    const uint32_t time = ARec.Time & ~kRecMarkerBit;
    QString line;
    const QString blank(kHydraFieldLen, QLatin1Char(' '));
    for (int32_t i = 0; i < fPad.NumOfItem; ++i) {
        const TKVCnvPadItemMDL &it = fPad.Items[size_t(i)];
        if (it.What == kPadTimeOffset) {
            // counted from the first record of the whole file, the moment
            // the header names as the start of the test
            const double v = ValFromBaseUnit(it.UnitID, double(int64_t(time) - fFirst));
            line += KVCnvMDL::HydraField(KVCnvMDL::HydraNumber(v));
            continue;
        }
        // An item whose RecIdx lies outside the record goes on as "no value", which keeps the
        // access to ARec.Value in bounds.
        const int32_t digits =
            it.RecIdx >= 0 && it.RecIdx < kValueRecMDLValues ? ARec.Value[it.RecIdx] : int32_t(kNoValueMDL);
        double v = 0;
        bool undefined = false;
        // The undefined flag is not looked at: whatever the cause of a failure, the field becomes
        // blanks and later columns stay in place.
        if (!ChannelValue(i, digits, v, undefined))
            line += blank;
        else
            line += KVCnvMDL::HydraField(KVCnvMDL::HydraNumber(v));
    }
    return line;
}

void TKVCnvHpcMDL::AppendLine(const TValueRecMDL &ARec, std::string &AOut) {
    // The line is appended without a CR LF, unlike header lines, which AddLine ends itself.
    const QByteArray line = KVCnvFmt::Ansi(PadToStr(ARec));
    AOut.append(line.constData(), size_t(line.size()));
}
