#include "conversion/KVCnvTxtKDL.h"

#include "base/KVDecl_MDLV2.h"
#include "base/KVFileTools.h"
#include "base/KVValue.h"
#include "conversion/KVCnvUtil.h"

namespace {

// The text of one padded column: cut to the width when longer, filled in
// front (right-aligned) or behind when shorter.
void AppendPadded(QString &out, QStringView text, int32_t width, bool right, QChar fill, bool hasFill) {
    if (width <= 0) {
        out += text;
        return;
    }
    if (text.size() >= width) {
        out += text.left(width);
        return;
    }
    const qsizetype missing = hasFill ? width - text.size() : 0;
    if (right)
        out.resize(out.size() + missing, fill);
    out += text;
    if (!right)
        out.resize(out.size() + missing, fill);
}

QString Symbol(int32_t unit) { return UnitIDToSymbol(unit); }

} // namespace

QString TKVCnvTxtKDL::MakeTargetName() {
    const TKVTarget &t = *fTarget;
    const QString base = MakeFileBaseName(2, t.MAIN.iTypeID, t.MAIN.iSerialID, t.READ.iRecCount, false);
    const QString ext = QLatin1Char('.') + fNameExt;
    switch (fOptions.FileAutoIdx) {
    case 1:
        return KVCnvUtil::SafeFileName(t.READ.sName, base) + ext;
    case 2:
        return KVCnvUtil::SafeFileName(t.READ.INFO.sMPName, base) + ext;
    case 3:
        return KVCnvUtil::SafeFileName(t.READ.INFO.sTSName, base) + ext;
    default:
        return CnvFileNameTxt(t.MAIN.iTypeID, t.MAIN.iSerialID, t.READ.iRecCount, false, fNameExt);
    }
}

void TKVCnvTxtKDL::AppendHeader(QString &AOut) {
    const auto &o = fOptions;
    fDecimal = kvplatform::FormatSettings().DecimalSeparator;
    fHasSep = o.SepChar > 31;
    fSep = QChar(char16_t(fHasSep ? o.SepChar : 32));
    fHasFill = o.FillChar >= 32;
    fFill = QChar(char16_t(fHasFill ? o.FillChar : 32));
    fDateFmt = std::make_unique<kvplatform::TKVDateTimeFormat>(o.DateFormat);
    fTimeFmt = std::make_unique<kvplatform::TKVDateTimeFormat>(o.TimeFormat);
    const QString crlf = QStringLiteral("\r\n");
    auto line = [&](const QString &s) { AOut += s + crlf; };

    if (!o.HeaderTop.isEmpty())
        line(o.HeaderTop);
    if (o.Header) {
        const TKVTarget &t = *fTarget;
        line(QStringLiteral("[Aufzeichnung]"));
        line(QStringLiteral("Messfeld    : ") + t.READ.INFO.sTSName);
        line(QStringLiteral("Messstelle  : ") + t.READ.INFO.sMPName);
        auto height = [&](const char *label, bool defined, int32_t unit, int32_t value) {
            QString s = QString::fromLatin1(label);
            if (defined)
                s += KVCnvFmt::Fixed(ValFromBaseUnit(36, ValToBaseUnit(unit, value)), 2, fDecimal) + QStringLiteral("[m]");
            else
                s += QStringLiteral("nicht definiert");
            line(s);
        };
        height("ROK         : ", t.IsROKDefined(), t.READ.INFO.iROKUnit, t.READ.INFO.iROK);
        height("GOK         : ", t.IsGOKDefined(), t.READ.INFO.iGOKUnit, t.READ.INFO.iGOK);
        QString datum = QStringLiteral("Abstich     : ");
        if (t.IsTOCDefined() && SectionsUsed(o.TOCSection)) {
            datum += QStringLiteral("abschnittsweise Berechnung");
        } else if (t.IsTOCDefined()) {
            const TSensor *p = t.Sen(t.GetPrsSensor());
            datum += QStringLiteral("RWSp=%1m bei PüS=%2m")
                         .arg(kvplatform::FormatFloat2(ValFromBaseUnit(36, p->READ.PARAM.dParamONEbase), 2),
                              kvplatform::FormatFloat2(ValFromBaseUnit(36, p->READ.PARAM.dParamTWObase), 2));
        } else {
            datum += QStringLiteral("nicht definiert");
        }
        line(datum);
        line(QStringLiteral("Sonde       : %1 #%2").arg(TypeIDToModelCode(t.MAIN.iTypeID)).arg(t.MAIN.iSerialID));
        for (int i = 0; i < t.iNumOfSen; ++i) {
            const TSensor *s = t.Sen(i);
            line(QStringLiteral("Sensor %1    : %2 (%3)").arg(i + 1).arg(SensorIDToName(s->iSensorID), s->GetBaseRangeStr()));
        }
        line(QStringLiteral("Name d.Aufz.: ") + t.READ.sName);
        line(QStringLiteral("Datensätze  : %1").arg(fNumOfRec));
        const uint32_t from = uint32_t(fAll ? fFirst : fFrom), to = uint32_t(fAll ? fLast : fTo);
        line(QStringLiteral("Daten von   : ") + KVCnvFmt::PeriodText(t, from));
        line(QStringLiteral("Daten bis   : ") + KVCnvFmt::PeriodText(t, to));
        line(QStringLiteral("[Spalten]"));
        int n = 0;
        auto column = [&](const QString &s) { line(QStringLiteral("%1: %2").arg(++n).arg(s)); };
        if (o.WithIndex)
            column(QStringLiteral("Datensatz-Nummer"));
        if (o.WithDate)
            column(QStringLiteral("Datum"));
        if (o.WithTime)
            column(QStringLiteral("Uhrzeit"));
        if (o.WithTOffs)
            column(QStringLiteral("Zeit seit erster Messung [%1]").arg(Symbol(o.TOffsUnit)));
        if (o.WithTDiff)
            column(QStringLiteral("Zeitdifferenz [%1]").arg(Symbol(o.TDiffUnit)));
        for (int i = 0; i < t.iNumOfSen; ++i) {
            const TSensor *s = t.Sen(i);
            if (!s->bIsRec)
                continue;
            const int id = s->iSensorID;
            switch (id) {
            case 16: case 17: case 32:
                column(QStringLiteral("%1 (%2) [%3]").arg(SensorIDToName(id), ModeIDToLongText(o.PrsMode, id), Symbol(o.PrsUnit)));
                break;
            case 48: case 64: case 80: case 96: {
                const int unit = id == 48 ? o.TmpUnit : id == 64 ? o.CndUnit : id == 80 ? o.PhvUnit : o.RdxUnit;
                column(SensorIDToName(id) + QStringLiteral(" [") + Symbol(unit) + QStringLiteral("]"));
                break;
            }
            case 224: case 225: case 232: {
                const TSensorAliasSet &a = s->READ.ALIAS;
                column(SensorCaption(id, a.sAlias, a.sAliasUnit, a.dAliasMin, a.dAliasMax, s->GetBaseRangeStr()));
                break;
            }
            default:
                ++n;
                line(QStringLiteral("unbekannt"));
                break;
            }
        }
        line(QStringLiteral("[Messdaten]"));
    }
    if (!o.HeaderBtn.isEmpty())
        line(o.HeaderBtn);
}

void TKVCnvTxtKDL::AppendColumn(QString &AOut, QStringView AText, int32_t AWidth) {
    if (fHasSep && AOut.size() > fLineStart)
        AOut += fSep;
    AppendPadded(AOut, AText, AWidth, fOptions.AlignIndex != 0, fFill, fHasFill);
}

void TKVCnvTxtKDL::AppendNumber(QString &AOut, double AValue, int32_t APrec, int32_t AWidth,
                                int32_t APrecision) {
    char buf[kvplatform::kFormatBufferSize];
    const char16_t sep = fDecimal.unicode();
    const int n = kvplatform::FloatToFixedChars(buf, AValue, APrecision, APrec, sep < 0x80 ? char(sep) : '.');
    if (sep >= 0x80) {
        char16_t wide[kvplatform::kFormatBufferSize];
        for (int i = 0; i < n; ++i)
            wide[i] = buf[i] == '.' ? sep : char16_t(uint8_t(buf[i]));
        AppendColumn(AOut, QStringView(wide, n), AWidth);
        return;
    }
    if (fHasSep && AOut.size() > fLineStart)
        AOut += fSep;
    const bool right = fOptions.AlignIndex != 0;
    const int shown = AWidth > 0 ? std::min(n, AWidth) : n;
    const qsizetype missing = (fHasFill && AWidth > n) ? AWidth - n : 0;
    if (right && missing)
        AOut.resize(AOut.size() + missing, fFill);
    AOut += QLatin1StringView(buf, shown);
    if (!right && missing)
        AOut.resize(AOut.size() + missing, fFill);
}

void TKVCnvTxtKDL::AppendLine(QString &AOut) {
    const auto &o = fOptions;
    fLineStart = AOut.size();
    const uint32_t time = fRecBuffer.Time & ~kRecMarkerBit;
    if (o.WithIndex) {
        const QString idx = QString::number(fIndexTXT);
        AppendColumn(AOut, idx, o.IndexLen);
    }
    if (o.WithDate || o.WithTime) {
        const kvplatform::TDecodedDateTime dt = kvplatform::DecodeDateTime(RecordDateTime(time));
        // not padded: the text goes straight behind its separator
        if (o.WithDate) {
            AppendColumn(AOut, QStringView(), 0);
            fDateFmt->AppendTo(AOut, dt);
        }
        if (o.WithTime) {
            AppendColumn(AOut, QStringView(), 0);
            fTimeFmt->AppendTo(AOut, dt);
        }
    }
    if (o.WithTOffs)
        AppendNumber(AOut, ValFromBaseUnit(o.TOffsUnit, double(int64_t(time) - fFirstTXT)), o.TOffsPrec,
                     o.TOffsLen, 12);
    if (o.WithTDiff)
        AppendNumber(AOut, ValFromBaseUnit(o.TDiffUnit, double(int64_t(time) - fPrevTXT)), o.TDiffPrec,
                     o.TDiffLen, 12);
    int k = 0;
    for (int i = 0; i < fTarget->iNumOfSen; ++i) {
        TSensor *s = fTarget->Sen(i);
        if (!s->bIsRec)
            continue;
        AppendSensor(AOut, s, fRecBuffer.Value[k++]);
    }
}

void TKVCnvTxtKDL::AppendSensor(QString &AOut, TSensor *ASen, uint16_t ARaw) {
    const auto &o = fOptions;
    const int id = ASen->iSensorID;
    const bool missing = IsMissing(ARaw);
    const double base = BaseValue(ASen, ARaw);
    auto text = [&](const QString &s, int32_t width) { AppendColumn(AOut, s, width); };
    // A column the chosen mode has no value for stays in its place, filled
    // with blanks so it cannot be taken for a number.
    auto empty = [&](int32_t width) {
        if (fHasSep && AOut.size() > fLineStart)
            AOut += fSep;
        if (fHasFill && width > 0)
            AOut.resize(AOut.size() + width, QLatin1Char(' '));
    };
    switch (id) {
    case 16: case 17: case 32: {
        if (o.PrsMode != 0 && o.PrsMode != 2 && o.PrsMode != 3 && o.PrsMode != 4) {
            empty(o.PrsLen);
            return;
        }
        if (missing) {
            text(o.ErrText, o.PrsLen);
            return;
        }
        if (o.PrsMode == 0) {
            AppendNumber(AOut, LevelValue(ASen, o.PrsUnit, base), o.PrsPrec, o.PrsLen);
            return;
        }
        double v = 0;
        bool outside = false;
        if (DatumValue(ASen, o.PrsMode, o.PrsUnit, base, SectionsUsed(o.TOCSection), v, outside))
            AppendNumber(AOut, v, o.PrsPrec, o.PrsLen);
        else
            text(outside ? QStringLiteral("-") : o.ErrText, o.PrsLen);
        return;
    }
    case 48: case 64: case 80: case 96: {
        const int32_t unit = id == 48 ? o.TmpUnit : id == 64 ? o.CndUnit : id == 80 ? o.PhvUnit : o.RdxUnit;
        const int32_t prec = id == 48 ? o.TmpPrec : id == 64 ? o.CndPrec : id == 80 ? o.PhvPrec : o.RdxPrec;
        const int32_t len = id == 48 ? o.TmpLen : id == 64 ? o.CndLen : id == 80 ? o.PhvLen : o.RdxLen;
        if (missing) {
            text(o.ErrText, len);
            return;
        }
        const double b = (id == 64 && ASen->bIsLF20) ? CondToLF20(base) : base;
        AppendNumber(AOut, ValFromBaseUnit(unit, b), prec, len);
        return;
    }
    case 224: case 225: case 232: {
        if (o.AIMode == 5) {
            const bool volt = id == 232;
            const int32_t len = volt ? o.ADVLen : o.ADILen;
            if (missing)
                text(QStringLiteral("-"), len);
            else
                AppendNumber(AOut, ValFromBaseUnit(volt ? o.ADVUnit : o.ADIUnit, base),
                             volt ? o.ADVPrec : o.ADIPrec, len);
            return;
        }
        double v = 0;
        if (o.AIMode != 0 && o.AIMode != 1 && o.AIMode != 2)
            empty(o.AILen);
        else if (!missing && AnalogValue(ASen, o.AIMode, base, v))
            AppendNumber(AOut, v, o.AIPrec, o.AILen);
        else
            text(QStringLiteral("-"), o.AILen);
        return;
    }
    default:
        empty(0);  // no value for this kind of sensor; the separator keeps the columns
        return;
    }
}

void TKVCnvTxtKDL::AppendFooter(QString &AOut) {
    if (!fOptions.Footer.isEmpty())
        AOut += fOptions.Footer + QStringLiteral("\r\n");
}
