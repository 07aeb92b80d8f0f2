#include "conversion/KVCnvTxtMDL.h"

#include "base/KVDecl_MDLV2.h"
#include "base/KVValue.h"
#include "platform/KVFormat.h"

namespace KVCnvMDL {

QString ColumnText(const TKVTarget_MDLV2 &ATarget, const TKVPadItemMDL &AItem) {
    const TSenMDL *sen = AItem.Sensor;
    switch (AItem.What) {
    case kPadLineNumber:
        return QStringLiteral("Datensatz-Nummer");
    case kPadDate:
        return QStringLiteral("Datum");
    case kPadTime:
        return QStringLiteral("Uhrzeit");
    case kPadTimeOffset:
        return QStringLiteral("Zeit seit erster Messung [") + UnitIDToSymbol(AItem.UnitID) + QLatin1Char(']');
    case kPadTimeDiff:
        return QStringLiteral("Zeitdifferenz [") + UnitIDToSymbol(AItem.UnitID) + QLatin1Char(']');
    default:
        break;
    }
    if (!sen)
        return QString();
    switch (AItem.Group) {
    case kGroupAI:
        return QStringLiteral("ANALOG-IN [%1] = %2 [%3]")
            .arg(AItem.GroupIdx + 1)
            .arg(sen->READ.sAlias, sen->READ.sAliasUnit);
    case kGroupDI:
        return QStringLiteral("DIGITAL-IN [%1] = %2 [%3/%4]")
            .arg(AItem.GroupIdx + 1)
            .arg(sen->READ.sAlias, sen->READ.sAliasOFF, sen->READ.sAliasON);
    case kGroupPB:
        if (sen->IsPrsSensor())
            return QStringLiteral("SONDE %1 = %2 (%3) [%4]")
                .arg(ATarget.GetNameOfPBi8144(AItem.GroupIdx), SensorIDToName(sen->SensorID),
                     ModeIDToLongText(AItem.ModeID, sen->SensorID), UnitIDToSymbol(AItem.UnitID));
        return QStringLiteral("SONDE %1 = %2 [%3]")
            .arg(ATarget.GetNameOfPBi8144(AItem.GroupIdx), SensorIDToName(sen->SensorID),
                 UnitIDToSymbol(AItem.UnitID));
    default:
        return QString();
    }
}

} // namespace KVCnvMDL

namespace {

const QByteArray kCRLF("\r\n");

void AppendLineAnsi(QByteArray &AOut, const QString &AText) {
    KVCnvFmt::AppendAnsi(AOut, AText);
    AOut += kCRLF;
}

} // namespace

void TKVCnvTxtMDL::BuildPad() { KVOptCnvTxtMDL::OptionsToPad(*fTarget, fPad, fOptions); }

QString TKVCnvTxtMDL::MakeTargetName() {
    switch (fOptions.FileAutoIdx) {
    case 1:
        return SafeName(fTarget->READ.Name, QStringLiteral(".txt"));
    case 2:
        return SafeName(fTarget->READ.MP_Name, QStringLiteral(".txt"));
    case 3:
        return SafeName(fTarget->READ.TS_Name, QStringLiteral(".txt"));
    default:
        return DeviceBaseName() + QStringLiteral(".TXT");
    }
}

QString TKVCnvTxtMDL::ColumnLine(int32_t AIndex) const {
    return QStringLiteral("%1: ").arg(AIndex + 1, 2) + KVCnvMDL::ColumnText(*fTarget, fPad.Items[size_t(AIndex)]);
}

void TKVCnvTxtMDL::AppendHeader(QByteArray &AOut) {
    const TKVOptCnvTxtMDL &o = fOptions;
    if (!o.HeaderTop.isEmpty())
        AppendLineAnsi(AOut, o.HeaderTop);
    if (o.Header) {
        const TKVTarget_MDLV2 &t = *fTarget;
        AppendLineAnsi(AOut, QStringLiteral("[Aufzeichnung]"));
        AppendLineAnsi(AOut, QStringLiteral("Messfeld/Projekt: ") + t.READ.TS_Name);
        AppendLineAnsi(AOut, QStringLiteral("Messstelle      : ") + t.READ.MP_Name);
        AppendLineAnsi(AOut, QStringLiteral("Aufzeichnung    : ") + t.READ.Name);
        AppendLineAnsi(AOut, QStringLiteral("MDL             : ") + TypeIDToModelCode(t.MAIN.iTypeID) +
                                 QStringLiteral(" #") + QString::number(t.MAIN.iSerialID) + QStringLiteral(" [") +
                                 t.MAIN.sNameID + QLatin1Char(']'));
        AppendLineAnsi(AOut, QStringLiteral("Datensätze      : ") + QString::number(fNumOfRec));
        AppendLineAnsi(AOut, QStringLiteral("Daten von       : ") + PeriodText(uint32_t(fAll ? fFirst : fFrom)));
        AppendLineAnsi(AOut, QStringLiteral("Daten bis       : ") + PeriodText(uint32_t(fAll ? fLast : fTo)));
        AppendLineAnsi(AOut, QStringLiteral("[Spalten]"));
        for (int32_t i = 0; i < fPad.NumOfItem; ++i)
            AppendLineAnsi(AOut, ColumnLine(i));
        AppendLineAnsi(AOut, QStringLiteral("[Messdaten]"));
    }
    if (!o.HeaderBtn.isEmpty())
        AppendLineAnsi(AOut, o.HeaderBtn);
}

QString TKVCnvTxtMDL::ValueField(const TKVPadItemMDL &AItem, const TValueRecMDL &ARec, QChar AFill) const {
    const bool right = AItem.Alignment == saRight;
    const int32_t digits = AItem.RecIdx >= 0 && AItem.RecIdx < kValueRecMDLValues ? ARec.Value[AItem.RecIdx]
                                                                                   : int32_t(kNoValueMDL);
    if (digits >= kNoValueMDL)
        return KVCnvMDL::FitToLen(fOptions.ErrText, AItem.Len, right, AFill);
    const QChar dec = kvplatform::FormatSettings().DecimalSeparator;
    if (AItem.Group == kGroupDI) {
        const TSenMDL *sen = AItem.Sensor;
        if (fOptions.DIVal)
            return KVCnvMDL::FitToLen(QString::number(digits), AItem.Len, right, AFill);
        // the alias texts stand as they are
        return digits == 1 ? sen->READ.sAliasON : sen->READ.sAliasOFF;
    }
    double v = 0;
    bool undefined = false;
    if (!ChannelValue(AItem, digits, v, undefined)) {
        const QString text = undefined ? QStringLiteral("-") : fOptions.ErrText;
        return KVCnvMDL::FitToLen(text, AItem.Len, right, AFill);
    }
    return KVCnvMDL::FitToLen(KVCnvFmt::Fixed(v, AItem.Prec, dec, 15), AItem.Len, right, AFill);
}

QString TKVCnvTxtMDL::PadToStr(const TValueRecMDL &ARec) const {
    const TKVOptCnvTxtMDL &o = fOptions;
    const QChar fill = o.FillChar >= 32 ? QChar(char16_t(o.FillChar)) : QChar();
    // Line numbers and times are filled but never cut; with blanks when the
    // fields are not filled.
    const QChar numFill = fill.isNull() ? QLatin1Char(' ') : fill;
    const QChar sep = o.SepChar >= 32 ? QChar(char16_t(o.SepChar)) : QChar();
    const QChar dec = kvplatform::FormatSettings().DecimalSeparator;
    const uint32_t time = ARec.Time & ~kRecMarkerBit;
    QString line;
    for (int32_t i = 0; i < fPad.NumOfItem; ++i) {
        const TKVPadItemMDL &it = fPad.Items[size_t(i)];
        switch (it.What) {
        case kPadLineNumber:
            line += PadString(QString::number(fIndexTXT), it.Len, it.Alignment, numFill);
            break;
        case kPadDate:
        case kPadTime:
            line += kvplatform::FormatDateTime(it.FormatStr, RecordDateTime(time));
            break;
        case kPadTimeOffset:
        case kPadTimeDiff: {
            const int32_t from = it.What == kPadTimeOffset ? fFirstTXT : fPrevTXT;
            const double v = ValFromBaseUnit(it.UnitID, double(int64_t(time) - from));
            QString text = KVCnvFmt::Fixed(v, it.Prec, dec, 12);
            text.replace(QLatin1Char('.'), QLatin1Char(','));
            line += PadString(text, it.Len, it.Alignment, numFill);
            break;
        }
        case kPadValue:
            line += ValueField(it, ARec, fill);
            break;
        default:
            break;
        }
        if (i + 1 < fPad.NumOfItem && !sep.isNull() && !line.isEmpty())
            line += sep;
    }
    return line;
}

void TKVCnvTxtMDL::AppendLine(const TValueRecMDL &ARec, QByteArray &AOut) {
    KVCnvFmt::AppendAnsi(AOut, PadToStr(ARec));
}

void TKVCnvTxtMDL::AppendFooter(QByteArray &AOut) {
    if (!fOptions.Footer.isEmpty())
        AppendLineAnsi(AOut, fOptions.Footer);
}
