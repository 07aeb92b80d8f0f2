/*
 * Turns the records of one recording into text lines built from a list of columns, with optional
 * header and footer text. BuildPad comes first: it expands the options into fPad and prepares
 * fill, separator, formats and alias texts as code-page bytes for the header and the lines. For
 * each record AppendLine calls AppendLineBytes, which walks the columns and hands measured values
 * to AppendValue. Numbers from there go through AppendFitted, which cuts to the column width,
 * while line numbers and time spans go through AppendPadded, which does not. fIndexTXT, fFirstTXT
 * and fPrevTXT are only read here, so they must be right before a line is built.
 */
#include "conversion/KVCnvTxtMDL.h"

#include "base/KVDecl_MDLV2.h"
#include "base/KVValue.h"
#include "platform/KVCodePage.h"
#include "platform/KVFormat.h"

#include <cstdio>
#include <cstring>

namespace KVCnvMDL {

// What is tested first, so the line number and time columns get their text without a sensor. The
// remaining columns are named by Group and need one; without it, or with an unknown group, the
// description is empty.
QString ColumnText(const TKVTarget_MDLV2 &ATarget, const TKVCnvPadItemMDL &AItem) {
    const TSenMDL *sen = AItem.Sensor;
    switch (AItem.What) {
    case kPadLineNumber: return QStringLiteral("Datensatz-Nummer");
    case kPadDate: return QStringLiteral("Datum");
    case kPadTime: return QStringLiteral("Uhrzeit");
    case kPadTimeOffset:
        return QStringLiteral("Zeit seit erster Messung [") + UnitIDToSymbol(AItem.UnitID) + QLatin1Char(']');
    case kPadTimeDiff: return QStringLiteral("Zeitdifferenz [") + UnitIDToSymbol(AItem.UnitID) + QLatin1Char(']');
    default: break;
    }
    if (!sen)
        return QString();
    switch (AItem.Group) {
    case kGroupAI:
        return QStringLiteral("ANALOG-IN [%1] = %2 [%3]")
            .arg(AItem.GroupIdx + 1)
            .arg(sen->READ.sAlias, sen->READ.sAliasUnit);
    case kGroupDI:
        // GroupIdx counts from 0 and is shown from 1; the OFF text stands before the ON text.
        // Index 1 with alias "Pumpe" and texts "aus" and "ein" gives "DIGITAL-IN [2] = Pumpe
        // [aus/ein]". The three texts go into one arg() call, so a "%" sequence inside an alias is
        // not taken for a placeholder.
        return QStringLiteral("DIGITAL-IN [%1] = %2 [%3/%4]")
            .arg(AItem.GroupIdx + 1)
            .arg(sen->READ.sAlias, sen->READ.sAliasOFF, sen->READ.sAliasON);
    case kGroupPB:
        if (sen->IsPrsSensor())
            return QStringLiteral("SONDE %1 = %2 (%3) [%4]")
                .arg(ATarget.GetNameOfPBi8144(AItem.GroupIdx), SensorIDToName(sen->SensorID),
                     ModeIDToLongText(AItem.ModeID, sen->SensorID), UnitIDToSymbol(AItem.UnitID));
        return QStringLiteral("SONDE %1 = %2 [%3]")
            .arg(ATarget.GetNameOfPBi8144(AItem.GroupIdx), SensorIDToName(sen->SensorID), UnitIDToSymbol(AItem.UnitID));
    default: return QString();
    }
}

} // namespace KVCnvMDL

namespace {

const QByteArray kCRLF("\r\n");

// Converts before appending, because AOut holds code-page bytes and a QString added directly would
// bypass that conversion.
void AppendLineAnsi(QByteArray &AOut, const QString &AText) {
    KVCnvFmt::AppendAnsi(AOut, AText);
    AOut += kCRLF;
}

} // namespace

void TKVCnvTxtMDL::BuildPad() {
    KVOptCnvTxtMDL::OptionsToPad(*fTarget, fPad, fOptions);
    const TKVOptCnvTxtMDL &o = fOptions;
    // Fill and separator characters are single bytes of the code page.
    fHasFill = o.FillChar >= 32;
    // Codes below 32 switch the character off. at(0) relies on the conversion yielding at least
    // one byte.
    fFill = fHasFill ? KVCnvFmt::Ansi(QString(QChar(char16_t(o.FillChar)))).at(0) : 0;
    fHasSep = o.SepChar >= 32;
    fSep = fHasSep ? KVCnvFmt::Ansi(QString(QChar(char16_t(o.SepChar)))).at(0) : 0;
    const QChar dec = kvplatform::FormatSettings().DecimalSeparator;
    fDecimal = dec.unicode() < 0x80 ? char(dec.unicode()) : KVCnvFmt::Ansi(QString(dec)).at(0);
    fErrAnsi = KVCnvFmt::Ansi(o.ErrText);
    fFormats.clear();
    // Both vectors run parallel to fPad.Items and are indexed by column. Columns other than date
    // and time keep a null pointer in fFormats, so it may only be dereferenced after checking
    // What.
    fFormats.resize(size_t(fPad.NumOfItem));
    fDigitFormats.clear();
    fDigitFormats.resize(size_t(fPad.NumOfItem));
    for (int32_t i = 0; i < fPad.NumOfItem; ++i)
        if (fPad.Items[size_t(i)].What == kPadDate || fPad.Items[size_t(i)].What == kPadTime) {
            fFormats[size_t(i)] = std::make_unique<kvplatform::TKVDateTimeFormat>(fPad.Items[size_t(i)].FormatStr);
            fDigitFormats[size_t(i)] = KVCnvFmt::TDigitDateFormat(*fFormats[size_t(i)]);
        }
    // Drops the day kept from an earlier run, which may have belonged to another target with a
    // different UTC setting.
    fDecoder = {};
    // Filled for every possible digital input, not just those with a column, so AppendValue can
    // index it directly by GroupIdx.
    fAliasAnsi.assign(size_t(kMaxDI_MDL), {});
    for (int32_t n = 0; n < kMaxDI_MDL; ++n)
        fAliasAnsi[size_t(n)] = {KVCnvFmt::Ansi(fTarget->DI[size_t(n)].READ.sAliasOFF),
                                 KVCnvFmt::Ansi(fTarget->DI[size_t(n)].READ.sAliasON)};
}

// FileAutoIdx 1 to 3 picks one of the recording's own names; any other value falls back to the
// name derived from the device.
QString TKVCnvTxtMDL::MakeTargetName() {
    switch (fOptions.FileAutoIdx) {
    case 1: return SafeName(fTarget->READ.Name, QStringLiteral(".txt"));
    case 2: return SafeName(fTarget->READ.MP_Name, QStringLiteral(".txt"));
    case 3: return SafeName(fTarget->READ.TS_Name, QStringLiteral(".txt"));
    default: return DeviceBaseName() + QStringLiteral(".TXT");
    }
}

QString TKVCnvTxtMDL::ColumnLine(int32_t AIndex) const {
    // The number is right-aligned to two places, so columns 9 and 10 start as " 9: " and "10: "
    // and their descriptions line up.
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
        // With fAll set the period shown is that of fFirst and fLast, otherwise the selected
        // limits fFrom and fTo.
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

void TKVCnvTxtMDL::AppendFitted(std::string &AOut, const char *AText, size_t ALen, int32_t AWidth, bool ARight) const {
    // Cutting keeps the front part even for right-aligned columns: "123.45" in width 4 becomes
    // "123.". A width of 0 or less means no limit, and the text goes out whole.
    if (AWidth > 0 && ALen >= size_t(AWidth)) {
        AOut.append(AText, size_t(AWidth));
        return;
    }
    // Without a fill character a short text stays short, whereas AppendPadded then falls back to
    // blanks. With a blank as fill, "7.5" in width 6 gets three of them, in front when ARight is
    // set and behind otherwise.
    const size_t missing = AWidth > 0 && fHasFill ? size_t(AWidth) - ALen : 0;
    if (ARight && missing > 0)
        AOut.append(missing, fFill);
    AOut.append(AText, ALen);
    if (!ARight && missing > 0)
        AOut.append(missing, fFill);
}

void TKVCnvTxtMDL::AppendPadded(std::string &AOut, const char *AText, size_t ALen,
                                const TKVCnvPadItemMDL &AItem) const {
    const char fill = fHasFill ? fFill : ' ';
    // An alignment other than saLeft or saRight writes the text unpadded, whatever the width. A
    // text already as long as Len is left whole.
    const bool pads = (AItem.Alignment == saLeft || AItem.Alignment == saRight) && size_t(AItem.Len) > ALen;
    const size_t missing = pads ? size_t(AItem.Len) - ALen : 0;
    if (AItem.Alignment == saRight && missing > 0)
        AOut.append(missing, fill);
    AOut.append(AText, ALen);
    if (AItem.Alignment == saLeft && missing > 0)
        AOut.append(missing, fill);
}

void TKVCnvTxtMDL::AppendValue(int32_t AColumn, const TValueRecMDL &ARec, std::string &AOut) const {
    const TKVCnvPadItemMDL &AItem = fPad.Items[size_t(AColumn)];
    const bool right = AItem.Alignment == saRight;
    // A RecIdx outside the record's value array counts as a missing value, which also keeps the
    // array access within bounds.
    const int32_t digits =
        AItem.RecIdx >= 0 && AItem.RecIdx < kValueRecMDLValues ? ARec.Value[AItem.RecIdx] : int32_t(kNoValueMDL);
    if (digits >= kNoValueMDL) {
        AppendFitted(AOut, fErrAnsi.constData(), size_t(fErrAnsi.size()), AItem.Len, right);
        return;
    }
    char buf[kvplatform::kFormatBufferSize];
    if (AItem.Group == kGroupDI) {
        if (fOptions.DIVal) {
            const int n = std::snprintf(buf, sizeof buf, "%d", int(digits));
            AppendFitted(AOut, buf, size_t(n), AItem.Len, right);
        } else {
            // the alias texts stand as they are
            const auto &alias = fAliasAnsi[size_t(AItem.GroupIdx)];
            // Only exactly 1 selects the ON text; any other value gives the OFF text.
            const QByteArray &text = digits == 1 ? alias.second : alias.first;
            AOut.append(text.constData(), size_t(text.size()));
        }
        return;
    }
    double v = 0;
    bool undefined = false;
    // A probe-bus value is cut to its width before it is fitted, so a width
    // of 0 leaves it empty.
    const bool cutToNothing = AItem.Group == kGroupPB && AItem.Len == 0;
    // Two failures are told apart: a value that is undefined shows "-", any other failure shows
    // the error text. Only the dash is suppressed for a probe-bus column of width 0.
    if (!ChannelValue(AColumn, digits, v, undefined)) {
        if (undefined) {
            if (!cutToNothing)
                AppendFitted(AOut, "-", 1, AItem.Len, right);
        } else {
            AppendFitted(AOut, fErrAnsi.constData(), size_t(fErrAnsi.size()), AItem.Len, right);
        }
        return;
    }
    if (cutToNothing)
        return;
    const int n = kvplatform::FloatToFixedChars(buf, v, 15, AItem.Prec, fDecimal);
    AppendFitted(AOut, buf, size_t(n), AItem.Len, right);
}

void TKVCnvTxtMDL::AppendLineBytes(const TValueRecMDL &ARec, std::string &AOut) const {
    // The marker bit shares the word with the time. Left in, it would falsify both the decoded
    // date and the time spans.
    const uint32_t time = ARec.Time & ~kRecMarkerBit;
    // AOut may already hold earlier lines, so the start is remembered to tell whether this line
    // has any bytes yet.
    const size_t begin = AOut.size();
    bool decoded = false;
    kvplatform::TDecodedDateTime when{};
    char buf[kvplatform::kFormatBufferSize];
    for (int32_t i = 0; i < fPad.NumOfItem; ++i) {
        const TKVCnvPadItemMDL &it = fPad.Items[size_t(i)];
        switch (it.What) {
        case kPadLineNumber: {
            const int n = std::snprintf(buf, sizeof buf, "%d", int(fIndexTXT));
            AppendPadded(AOut, buf, size_t(n), it);
            break;
        }
        case kPadDate:
        case kPadTime:
            // Decoded at the first date or time column and reused by the others, so a line with
            // both costs one decoding and a line with neither costs none.
            if (!decoded) {
                when = fDecoder.Decode(fTarget->IsUTC(), time);
                decoded = true;
            }
            if (fDigitFormats[size_t(i)].Ok())
                fDigitFormats[size_t(i)].Append(AOut, when);
            else
                fFormats[size_t(i)]->AppendAnsiTo(AOut, when);
            break;
        case kPadTimeOffset:
        case kPadTimeDiff: {
            // The offset counts from fFirstTXT, the difference from fPrevTXT. The subtraction is
            // done in 64-bit signed arithmetic, so a record earlier than its reference gives a
            // negative span instead of a huge unsigned one.
            const int32_t from = it.What == kPadTimeOffset ? fFirstTXT : fPrevTXT;
            const double v = ValFromBaseUnit(it.UnitID, double(int64_t(time) - from));
            const int n = kvplatform::FloatToFixedChars(buf, v, 12, it.Prec, fDecimal);
            // these columns always show a decimal comma
            for (int k = 0; k < n; ++k)
                if (buf[k] == '.')
                    buf[k] = ',';
            AppendPadded(AOut, buf, size_t(n), it);
            break;
        }
        case kPadValue: AppendValue(i, ARec, AOut); break;
        default: break;
        }
        // No separator goes out while the line is still empty, nor after the last column. With ";"
        // the texts "", "a", "b" give "a;b", but "a", "", "b" give "a;;b".
        if (i + 1 < fPad.NumOfItem && fHasSep && AOut.size() > begin)
            AOut += fSep;
    }
}

// Builds the same bytes as AppendLine and converts them back, so the returned text also shows what
// the code page did to the characters.
QString TKVCnvTxtMDL::PadToStr(const TValueRecMDL &ARec) const {
    std::string line;
    AppendLineBytes(ARec, line);
    return kvplatform::AnsiToString(QByteArray(line.data(), qsizetype(line.size())));
}

void TKVCnvTxtMDL::AppendLine(const TValueRecMDL &ARec, std::string &AOut) { AppendLineBytes(ARec, AOut); }

void TKVCnvTxtMDL::AppendFooter(QByteArray &AOut) {
    if (!fOptions.Footer.isEmpty())
        AppendLineAnsi(AOut, fOptions.Footer);
}
