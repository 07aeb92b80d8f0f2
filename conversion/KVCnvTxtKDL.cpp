/*
 * Writes a probe recording as a text table whose columns, widths, units and separators come from
 * fOptions. AppendHeader must run before the first record even when no header text is wanted,
 * because it turns the options into the bytes, flags and date formats that the line methods read.
 * AppendLineAnsi then builds each record in fLine, with AppendSensor choosing value, unit and
 * substitute text for a sensor and AppendColumn handling separator and width.
 */
#include "conversion/KVCnvTxtKDL.h"

#include "base/KVDecl_MDLV2.h"
#include "base/KVFileTools.h"
#include "base/KVValue.h"
#include "conversion/KVCnvUtil.h"
#include "platform/KVCodePage.h"

#include <charconv>
#include <cstring>

namespace {

void AppendRun(std::string &out, qsizetype n, char c) { out.append(size_t(n), c); }

QString Symbol(int32_t unit) { return UnitIDToSymbol(unit); }

} // namespace

// FileAutoIdx 1 to 3 name the file after the recording, the measuring point or sTSName, with the
// device-based name passed along to SafeFileName. Any other index takes the CnvFileNameTxt name.
// fNameExt is expected without a dot, which is added here.
QString TKVCnvTxtKDL::MakeTargetName() {
    const TKVTarget &t = *fTarget;
    const QString base = MakeFileBaseName(2, t.MAIN.iTypeID, t.MAIN.iSerialID, t.READ.iRecCount, false);
    const QString ext = QLatin1Char('.') + fNameExt;
    switch (fOptions.FileAutoIdx) {
    case 1: return KVCnvUtil::SafeFileName(t.READ.sName, base) + ext;
    case 2: return KVCnvUtil::SafeFileName(t.READ.INFO.sMPName, base) + ext;
    case 3: return KVCnvUtil::SafeFileName(t.READ.INFO.sTSName, base) + ext;
    default: return CnvFileNameTxt(t.MAIN.iTypeID, t.MAIN.iSerialID, t.READ.iRecCount, false, fNameExt);
    }
}

void TKVCnvTxtKDL::AppendHeader(QString &AOut) {
    const auto &o = fOptions;
    fDecimal = kvplatform::FormatSettings().DecimalSeparator;
    {
        // AppendNumber passes the decimal separator as a single char, so one that is not exactly
        // one byte in the ANSI code page gives way to a point in the data lines.
        const QByteArray sep = kvplatform::StringToAnsi(QString(fDecimal));
        fDecimalByte = sep.size() == 1 ? sep[0] : '.';
    }
    // Separator and fill are character codes of the code page.
    fHasSep = o.SepChar > 31;
    // Codes below 32 mean no separator. The byte then falls back to a blank, which goes unused
    // because fHasSep is tested first. The fill character follows the same rule.
    fSepByte = char(uint8_t(fHasSep ? o.SepChar : 32));
    fHasFill = o.FillChar >= 32;
    fFillByte = char(uint8_t(fHasFill ? o.FillChar : 32));
    fErrText = kvplatform::StringToAnsi(o.ErrText);
    fDash = QByteArrayLiteral("-");
    fDateFmt = std::make_unique<kvplatform::TKVDateTimeFormat>(o.DateFormat);
    fTimeFmt = std::make_unique<kvplatform::TKVDateTimeFormat>(o.TimeFormat);
    // Built from the two formats above, so these have to exist first. AppendLineAnsi uses the
    // digit form when Ok says so and the general format otherwise.
    fDateDigits = KVCnvFmt::TDigitDateFormat(*fDateFmt);
    fTimeDigits = KVCnvFmt::TDigitDateFormat(*fTimeFmt);
    fDecoder = {};
    const QString crlf = QStringLiteral("\r\n");
    auto line = [&](const QString &s) { AOut += s + crlf; };

    if (!o.HeaderTop.isEmpty())
        line(o.HeaderTop);
    if (o.Header) {
        const TKVTarget &t = *fTarget;
        line(QStringLiteral("[Aufzeichnung]"));
        line(QStringLiteral("Messfeld    : ") + t.READ.INFO.sTSName);
        line(QStringLiteral("Messstelle  : ") + t.READ.INFO.sMPName);
        // The heights of the image are in the base unit; the unit ids only
        // tell how the user entered them.
        auto height = [&](const char *label, bool defined, double base) {
            QString s = QString::fromLatin1(label);
            if (defined)
                s += KVCnvFmt::Fixed(ValFromBaseUnit(36, base), 2, fDecimal) + QStringLiteral("[m]");
            else
                s += QStringLiteral("nicht definiert");
            line(s);
        };
        height("ROK         : ", t.IsROKDefined(), t.READ.INFO.dROKInBaseUnit);
        height("GOK         : ", t.IsGOKDefined(), t.READ.INFO.dGOKInBaseUnit);
        QString datum = QStringLiteral("Abstich     : ");
        // Section-wise calculation is tested first, so the single pair of reference values is
        // printed only when no sections are used.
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
        // Lists every sensor of the probe, also those not recorded; the column list further down
        // skips the latter.
        for (int i = 0; i < t.iNumOfSen; ++i) {
            const TSensor *s = t.Sen(i);
            line(QStringLiteral("Sensor %1    : %2 (%3)")
                     .arg(i + 1)
                     .arg(SensorIDToName(s->iSensorID), s->GetBaseRangeStr()));
        }
        line(QStringLiteral("Name d.Aufz.: ") + t.READ.sName);
        line(QStringLiteral("Datensätze  : %1").arg(fNumOfRec));
        const uint32_t from = uint32_t(fAll ? fFirst : fFrom), to = uint32_t(fAll ? fLast : fTo);
        line(QStringLiteral("Daten von   : ") + KVCnvFmt::PeriodText(t, from));
        line(QStringLiteral("Daten bis   : ") + KVCnvFmt::PeriodText(t, to));
        line(QStringLiteral("[Spalten]"));
        // The numbering follows the order in which AppendLineAnsi writes the columns, so both have
        // to change together. With index, date and time switched on, the time line reads "3:
        // Uhrzeit".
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
            case 16:
            case 17:
            case 32:
                column(QStringLiteral("%1 (%2) [%3]")
                           .arg(SensorIDToName(id), ModeIDToLongText(o.PrsMode, id), Symbol(o.PrsUnit)));
                break;
            case 48:
            case 64:
            case 80:
            case 96: {
                // AppendSensor makes the same choice of unit; a difference between the two would
                // announce a wrong unit for the values.
                const int unit = id == 48 ? o.TmpUnit : id == 64 ? o.CndUnit : id == 80 ? o.PhvUnit : o.RdxUnit;
                column(SensorIDToName(id) + QStringLiteral(" [") + Symbol(unit) + QStringLiteral("]"));
                break;
            }
            case 224:
            case 225:
            case 232: {
                const TSensorAliasSet &a = s->READ.ALIAS;
                column(SensorCaption(id, a.sAlias, a.sAliasUnit, a.dAliasMin, a.dAliasMax, s->GetBaseRangeStr()));
                break;
            }
            default:
                // This line shows no number, but the count moves on, because AppendSensor still
                // keeps a column for such a sensor.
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

void TKVCnvTxtKDL::AppendColumn(std::string &AOut, const char *AText, qsizetype ALen, int32_t AWidth) {
    AWidth = std::min(AWidth, KVCnvUtil::kMaxFieldWidth);
    if (fHasSep && !AOut.empty())
        AOut += fSepByte;
    if (AWidth <= 0) {
        AOut.append(AText, size_t(ALen));
        return;
    }
    // Too long a text loses its end, numbers included: "12.345" at width 4 becomes "12.3".
    if (ALen >= AWidth) {
        AOut.append(AText, size_t(AWidth));
        return;
    }
    // Without a fill character a short text stays short. With fill "0", width 6 and right
    // alignment, "7.5" lacks 3 characters and becomes "0007.5".
    const qsizetype missing = fHasFill ? AWidth - ALen : 0;
    const bool right = fOptions.AlignIndex != 0;
    if (right && missing)
        AppendRun(AOut, missing, fFillByte);
    AOut.append(AText, size_t(ALen));
    if (!right && missing)
        AppendRun(AOut, missing, fFillByte);
}

void TKVCnvTxtKDL::AppendColumn(std::string &AOut, const QByteArray &AText, int32_t AWidth) {
    AppendColumn(AOut, AText.constData(), AText.size(), AWidth);
}

// APrec is the number of decimals, APrecision the limit of significant digits. 12.5 with two
// decimals and a decimal comma becomes "12,50"; AppendColumn applies the width afterwards.
void TKVCnvTxtKDL::AppendNumber(std::string &AOut, double AValue, int32_t APrec, int32_t AWidth, int32_t APrecision) {
    char buf[kvplatform::kFormatBufferSize];
    const int n = kvplatform::FloatToFixedChars(buf, AValue, APrecision, APrec, fDecimalByte);
    AppendColumn(AOut, buf, n, AWidth);
}

// Goes through the byte version so that both forms give the same text, then converts it back to
// Unicode.
void TKVCnvTxtKDL::AppendLine(QString &AOut) {
    std::string line;
    AppendLineAnsi(line);
    AOut += kvplatform::AnsiToString(QByteArray(line.data(), qsizetype(line.size())));
}

// Reads fIndexTXT, fFirstTXT and fPrevTXT but does not advance them, so they have to be up to date
// before the call.
void TKVCnvTxtKDL::AppendLineAnsi(std::string &AChunk) {
    const auto &o = fOptions;
    // The line is built apart from AChunk because AppendColumn takes an empty string as the start
    // of a line. AChunk may already hold earlier text, and the first column would then get a
    // separator in front.
    std::string &AOut = fLine;
    AOut.clear();
    const uint32_t time = fRecBuffer.Time & ~kRecMarkerBit;
    if (o.WithIndex) {
        char buf[16];
        const auto r = std::to_chars(buf, buf + sizeof buf, fIndexTXT);
        AppendColumn(AOut, buf, r.ptr - buf, o.IndexLen);
    }
    if (o.WithDate || o.WithTime) {
        const kvplatform::TDecodedDateTime dt = fDecoder.Decode(*fTarget, time);
        // not padded: the text goes straight behind its separator
        if (o.WithDate) {
            // An empty text of width 0 adds just the separator, and none at all when the date
            // opens the line.
            AppendColumn(AOut, "", 0, 0);
            if (fDateDigits.Ok())
                fDateDigits.Append(AOut, dt);
            else
                fDateFmt->AppendAnsiTo(AOut, dt);
        }
        if (o.WithTime) {
            AppendColumn(AOut, "", 0, 0);
            if (fTimeDigits.Ok())
                fTimeDigits.Append(AOut, dt);
            else
                fTimeFmt->AppendAnsiTo(AOut, dt);
        }
    }
    // The difference is taken in int64_t, so an earlier time gives a negative number instead of an
    // unsigned wrap. In minutes, a record 600 s after the first and 60 s after the previous one
    // has the values 10 and 1.
    if (o.WithTOffs)
        AppendNumber(AOut, FromBase(o.TOffsUnit, double(int64_t(time) - fFirstTXT)), o.TOffsPrec, o.TOffsLen, 12);
    if (o.WithTDiff)
        AppendNumber(AOut, FromBase(o.TDiffUnit, double(int64_t(time) - fPrevTXT)), o.TDiffPrec, o.TDiffLen, 12);
    // Counts recorded sensors only, as the record has no value for the others; i and k drift apart
    // at the first sensor skipped.
    int k = 0;
    for (int i = 0; i < fTarget->iNumOfSen; ++i) {
        TSensor *s = fTarget->Sen(i);
        if (!s->bIsRec)
            continue;
        AppendSensor(AOut, s, fRecBuffer.Value[k++]);
    }
    AChunk += AOut;
}

void TKVCnvTxtKDL::AppendSensor(std::string &AOut, TSensor *ASen, uint16_t ARaw) {
    const auto &o = fOptions;
    const int id = ASen->iSensorID;
    const bool missing = IsMissing(ARaw);
    // Computed even for a missing reading, but the branches below test missing before they use the
    // result.
    const double base = BaseValue(ASen, ARaw);
    auto text = [&](const QByteArray &s, int32_t width) { AppendColumn(AOut, s, width); };
    // A column the chosen mode has no value for stays in its place, filled
    // with blanks so it cannot be taken for a number.
    auto empty = [&](int32_t width) {
        if (fHasSep && !AOut.empty())
            AOut += fSepByte;
        // Without a fill character AppendColumn does not pad either, so the separator alone marks
        // the column.
        if (fHasFill && width > 0)
            AppendRun(AOut, std::min(width, KVCnvUtil::kMaxFieldWidth), ' ');
    };
    switch (id) {
    case 16:
    case 17:
    case 32: {
        // Tested before the missing value: under a mode without values the whole column is blank
        // and no error text appears.
        if (o.PrsMode != 0 && o.PrsMode != 2 && o.PrsMode != 3 && o.PrsMode != 4) {
            empty(o.PrsLen);
            return;
        }
        if (missing) {
            text(fErrText, o.PrsLen);
            return;
        }
        if (o.PrsMode == 0) {
            AppendNumber(AOut, LevelValue(ASen, o.PrsUnit, base), o.PrsPrec, o.PrsLen);
            return;
        }
        double v = 0;
        bool outside = false;
        // A level outside the water-level sections shows a dash; any other failure shows the error
        // text.
        if (DatumValue(ASen, o.PrsMode, o.PrsUnit, base, SectionsUsed(o.TOCSection), v, outside))
            AppendNumber(AOut, v, o.PrsPrec, o.PrsLen);
        else
            text(outside ? fDash : fErrText, o.PrsLen);
        return;
    }
    case 48:
    case 64:
    case 80:
    case 96: {
        const int32_t unit = id == 48 ? o.TmpUnit : id == 64 ? o.CndUnit : id == 80 ? o.PhvUnit : o.RdxUnit;
        const int32_t prec = id == 48 ? o.TmpPrec : id == 64 ? o.CndPrec : id == 80 ? o.PhvPrec : o.RdxPrec;
        const int32_t len = id == 48 ? o.TmpLen : id == 64 ? o.CndLen : id == 80 ? o.PhvLen : o.RdxLen;
        if (missing) {
            text(fErrText, len);
            return;
        }
        const double b = (id == 64 && ASen->bIsLF20) ? CondToLF20(base) : base;
        AppendNumber(AOut, FromBase(unit, b), prec, len);
        return;
    }
    case 224:
    case 225:
    case 232: {
        if (o.AIMode == 5) {
            const bool volt = id == 232;
            const int32_t len = volt ? o.ADVLen : o.ADILen;
            // Analog inputs mark a missing reading with a dash, where the other sensors use the
            // error text.
            if (missing)
                text(fDash, len);
            else
                AppendNumber(AOut, FromBase(volt ? o.ADVUnit : o.ADIUnit, base), volt ? o.ADVPrec : o.ADIPrec, len);
            return;
        }
        double v = 0;
        // The missing test stands before AnalogValue, so a missing reading is not scaled; it ends
        // in the same dash as a failed scaling.
        if (o.AIMode != 0 && o.AIMode != 1 && o.AIMode != 2)
            empty(o.AILen);
        else if (!missing && AnalogValue(ASen, o.AIMode, base, v))
            AppendNumber(AOut, v, o.AIPrec, o.AILen);
        else
            text(fDash, o.AILen);
        return;
    }
    default:
        empty(0); // no value for this kind of sensor; the separator keeps the columns
        return;
    }
}

void TKVCnvTxtKDL::AppendFooter(QString &AOut) {
    // An empty footer adds nothing, not even a line end.
    if (!fOptions.Footer.isEmpty())
        AOut += fOptions.Footer + QStringLiteral("\r\n");
}
