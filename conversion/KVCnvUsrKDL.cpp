/*
 * Writes recordings as text whose layout comes from a format file: rows of typed elements for the
 * header and one element list for the data line. LoadFormat reads the file and keeps the first
 * fault found in fFormatError, which CheckTarget later turns into an error code. CheckTarget also
 * calls AssignTargetSensors, which must run before any line is built because the elements find
 * their sensors through those arrays. Each header row and data line then goes through GetLine, and
 * AppendElem picks the output by the element's type number. Measured values come from fRecBuffer,
 * and an element without a usable value writes its alternative text.
 */
#include "conversion/KVCnvUsrKDL.h"

#include "base/KVDecl_MDLV2.h"
#include "base/KVFileTools.h"
#include "base/KVLocalization.h"
#include "base/KVTime.h"
#include "base/KVValue.h"
#include "conversion/KVCnvDecl.h"
#include "conversion/KVCnvUtil.h"
#include "platform/KVCodePage.h"
#include "platform/KVFormat.h"

#include <QFile>
#include <QFileInfo>
#include <QHash>
#include <map>

#include <cmath>

namespace {

constexpr double kDegToRad = M_PI / 180.0;
// Unit ids as they occur in the elements: the first two select the division in the interval
// elements, the third is the unit into which the datum parameters are converted.
constexpr int32_t kUnitMinutes = 246, kUnitHours = 247, kUnitM = 36;
constexpr double kDensityScale = 1000.0;

} // namespace

namespace {

// The fields of an item line: six numbers (type, width, decimals, sensor,
// alignment, unit), then five quoted texts; a line may carry more fields,
// which the reader leaves unused.
constexpr int kItemNumbers = 6;
constexpr int kItemFields = 11;

// One key of a format file as the reader finds it: the first of its name
// in the first section of its name.
struct FormatKey {
    int line = 0; // 1-based; 0 when missing
    QString value;
};

// The section's own line serves as the place to report when its NumOfItems key is missing.
struct FormatSection {
    int line = 0;
    QHash<QString, FormatKey> keys; // names upper-cased in A-Z
};

// Changes ASCII letters only. "[list]" and "[List]" become the same name, while an umlaut keeps
// its case and still tells two names apart.
QString UpperAZ(const QString &s) {
    QString r = s;
    for (QChar &c : r)
        if (c >= QLatin1Char('a') && c <= QLatin1Char('z'))
            c = QChar(c.unicode() - 'a' + 'A');
    return r;
}

QString FormatLineText(const QString &APath, int ALine, const QString &AWhat) {
    return LangText(QStringLiteral("%1, Zeile %2: %3"), QStringLiteral("%1, line %2: %3"))
        .arg(APath)
        .arg(ALine)
        .arg(AWhat);
}

// A strict decimal number, as the format editor writes them.
bool IsNumber(const QString &AField) {
    // toInt also fails on an empty field and on a number beyond the int range, so both count as no
    // number.
    bool ok = false;
    AField.toInt(&ok);
    return ok;
}

// The value of a key as the reader takes it: after the "=", the outer quotes
// of a quoted value removed.
QString ValueOf(const QString &ALine) {
    // Splits at the first "=", so further ones belong to the value. A line without "=" has an
    // empty value.
    const int eq = ALine.indexOf(QLatin1Char('='));
    QString value = eq >= 0 ? ALine.mid(eq + 1) : QString();
    // Quotes are taken off only when the value begins with one. An item line begins with a number,
    // so the quotes around its text fields survive for the check in checkItems. A lone quote is
    // kept as it is.
    if (value.size() > 1 && value.startsWith(QLatin1Char('"')))
        value = value.mid(1, value.size() - 2);
    return value;
}

} // namespace

// Returns an empty string when the format is whole, otherwise a message naming the line of the
// first fault, or just the path when the file cannot be opened. The file is indexed by section and
// key first; after that the header rows are checked, if there are any, and then the list.
QString TKVCnvUsrKDL::CheckFormatFile(const QString &APath) {
    QFile f(APath);
    if (!f.open(QIODevice::ReadOnly))
        return APath;
    const QByteArray all = f.readAll();
    // One pass over the lines: every section with the first line of each key.
    std::map<QString, FormatSection> sections; // nodes stay where they are
    // Null before the first section and inside a repeated one; lines met then are counted but not
    // stored.
    FormatSection *current = nullptr;
    int lineNo = 0;
    int lastLine = 0;
    qsizetype start = 0;
    auto take = [&](const QByteArray &raw) {
        ++lineNo;
        const QString line = kvplatform::AnsiToString(raw);
        if (line.startsWith(QLatin1Char('['))) {
            const QString name = UpperAZ(line);
            current = nullptr;
            // A section name seen before leaves current at null, so the keys of the repetition
            // cannot mix with those of the first section.
            if (sections.find(name) == sections.end()) {
                current = &sections[name];
                current->line = lineNo;
            }
            return;
        }
        if (!current)
            return;
        const int eq = line.indexOf(QLatin1Char('='));
        const QString key = UpperAZ(eq >= 0 ? line.left(eq) : line.left(line.size() - 1));
        // The first key of a name wins: with two Item0 lines the second is neither checked nor
        // reported.
        if (!current->keys.contains(key))
            current->keys.insert(key, FormatKey{lineNo, ValueOf(line)});
    };
    // LF, CR and CR LF each end one line. Without the extra step over the LF, every CR LF would
    // count as two lines and the reported line numbers would be too high.
    for (qsizetype i = 0; i < all.size(); ++i) {
        if (all[i] != '\n' && all[i] != '\r')
            continue;
        take(all.mid(start, i - start));
        if (all[i] == '\r' && i + 1 < all.size() && all[i + 1] == '\n')
            ++i;
        start = i + 1;
    }
    // A last line without a line end still counts, as it does in a file cut off in the middle of
    // an item.
    if (start < all.size())
        take(all.mid(start));
    lastLine = std::max(lineNo, 1);

    auto sectionOf = [&](const QString &name) -> const FormatSection * {
        // Sections are stored under their whole line including the brackets, in upper case, so
        // "List" is looked up as "[LIST]". Text after the closing bracket would make it a
        // different name.
        const auto it = sections.find(UpperAZ(QLatin1Char('[') + name + QLatin1Char(']')));
        return it == sections.end() ? nullptr : &it->second;
    };
    // The items a section announces, each whole; "" when they are.
    auto checkItems = [&](const QString &name, int32_t maxItems) -> QString {
        const FormatSection *sec = sectionOf(name);
        if (!sec)
            return FormatLineText(APath, lastLine,
                                  LangText(QStringLiteral("Abschnitt [%1] fehlt (Datei abgeschnitten?)"),
                                           QStringLiteral("section [%1] is missing (file cut short?)"))
                                      .arg(name));
        const FormatKey count = sec->keys.value(QStringLiteral("NUMOFITEMS"));
        // Only the part before the first comma counts, so "3,x" announces three items. A missing
        // key, a non-number and a negative number end in the same message.
        if (count.line == 0 || !IsNumber(count.value.section(QLatin1Char(','), 0, 0)) ||
            count.value.section(QLatin1Char(','), 0, 0).toInt() < 0)
            return FormatLineText(APath, count.line ? count.line : sec->line,
                                  LangText(QStringLiteral("[%1] ohne gültige Anzahl NumOfItems"),
                                           QStringLiteral("[%1] without a valid NumOfItems"))
                                      .arg(name));
        // Items beyond maxItems are not looked at, so damage there goes unreported.
        const int32_t items = std::min(count.value.section(QLatin1Char(','), 0, 0).toInt(), maxItems);
        for (int32_t i = 0; i < items; ++i) {
            const FormatKey item = sec->keys.value(QStringLiteral("ITEM%1").arg(i));
            // The missing item has no line to point at, so the message gives the line of the count
            // that announced it. Numbering starts at 0: a count of 3 needs Item0 to Item2.
            if (item.line == 0)
                return FormatLineText(APath, count.line,
                                      LangText(QStringLiteral("[%1] kündigt %2 Einträge an, Item%3 fehlt"),
                                               QStringLiteral("[%1] announces %2 items, Item%3 is missing"))
                                          .arg(name)
                                          .arg(items)
                                          .arg(i));
            const QStringList fields = CnvItemFields(item.value);
            bool whole = fields.size() >= kItemFields; // later fields are free
            // A text that opens with a quote must also close with one; a line cut at "abc fails
            // here. Texts without an opening quote pass.
            for (int k = kItemNumbers; whole && k < kItemFields; ++k) {
                const QString &text = fields[k];
                if (text.startsWith(QLatin1Char('"')) && (text.size() < 2 || !text.endsWith(QLatin1Char('"'))))
                    whole = false;
            }
            if (!whole)
                return FormatLineText(APath, item.line,
                                      LangText(QStringLiteral("Item%1 in [%2] ist unvollständig"),
                                               QStringLiteral("Item%1 in [%2] is incomplete"))
                                          .arg(i)
                                          .arg(name));
            // Must follow the completeness check, which guarantees that all six fields exist
            // before they are indexed.
            for (int k = 0; k < kItemNumbers; ++k)
                if (!IsNumber(fields[k]))
                    return FormatLineText(APath, item.line,
                                          LangText(QStringLiteral("Feld %1 von Item%2 in [%3] ist keine Zahl: \"%4\""),
                                                   QStringLiteral("field %1 of Item%2 in [%3] is not a number: \"%4\""))
                                              .arg(k + 1)
                                              .arg(i)
                                              .arg(name, fields[k]));
        }
        return QString();
    };

    // The header is optional: without the section, or without NumOfRows in it, the file is still
    // valid. Once rows are announced, each one up to kMaxFormatRows needs its own section, so a
    // count of 2 requires [Row0] and [Row1].
    if (const FormatSection *header = sectionOf(QStringLiteral("Header"))) {
        const FormatKey rows = header->keys.value(QStringLiteral("NUMOFROWS"));
        if (rows.line != 0) {
            const QString first = rows.value.section(QLatin1Char(','), 0, 0);
            if (!IsNumber(first) || first.toInt() < 0)
                return FormatLineText(APath, rows.line,
                                      LangText(QStringLiteral("NumOfRows ist keine Zahl: \"%1\""),
                                               QStringLiteral("NumOfRows is not a number: \"%1\""))
                                          .arg(rows.value));
            const int32_t n = std::min(first.toInt(), kMaxFormatRows);
            for (int32_t r = 0; r < n; ++r)
                if (QString e = checkItems(QStringLiteral("Row%1").arg(r), kMaxFormatItems); !e.isEmpty())
                    return e;
        }
    }
    // Unlike the header, the list is required, so a missing [List] section is a fault.
    return checkItems(QStringLiteral("List"), kMaxFormatItems);
}

// Does not report a failure itself; it leaves the reason in fFormatError for CheckTarget.
// Everything from an earlier format is cleared first, so a failed load cannot leave old rows
// behind.
void TKVCnvUsrKDL::LoadFormat(const QString &APath) {
    fListOfRows.clear();
    fListOfListItems.clear();
    fComma = 0;
    fFormatError.clear();
    try {
        TKVCnvIniFile ini;
        QString name;
        ini.ReadFromFile(APath, name, fComma, fListOfRows, fListOfListItems);
    } catch (const std::exception &) {
        // The reader may have filled part of the lists before it threw, so they are emptied again.
        fListOfRows.clear();
        fListOfListItems.clear();
        fFormatError = APath;
        return;
    }
    // Catches a missing file that the reader passed over without an exception.
    if (!QFileInfo::exists(APath)) {
        fFormatError = APath;
        return;
    }
    fFormatError = CheckFormatFile(APath);
}

// Copies the options into the members used during the run; MakeTargetName reads fNameOptions and
// fNameExt, so this has to come before it.
void TKVCnvUsrKDL::ApplyOptions() {
    fNameOptions = fOptions.NameOptions;
    fEditName = fOptions.NameInput == 0;
    fNameExt = fOptions.Extension;
    fRootTXT = fOptions.Path;
}

void TKVCnvUsrKDL::RunStep() {
    // Cleared ahead of the base step, so PercentOfAll returns 0 until a new total is known instead
    // of measuring against an old one.
    if (Action == 0)
        fBytesOfAll = 0;
    TKVCnvBaseKDL::RunStep();
}

int32_t TKVCnvUsrKDL::PercentOfAll() const {
    if (fBytesOfAll <= 0)
        return 0;
    // nearbyint rounds halves to the even number in the default rounding mode: 1 of 8 bytes is
    // 12.5 and gives 12, 3 of 8 is 37.5 and gives 38.
    return int32_t(std::nearbyint(double(fBytes) / double(fBytesOfAll) * 100.0));
}

int32_t TKVCnvUsrKDL::CheckTarget(QString &AText) {
    // Comes before the format checks, so the sensor arrays match the current target whatever the
    // result.
    AssignTargetSensors();
    // A damaged format would write cut lines or zeros in place of values.
    if (!fFormatError.isEmpty()) {
        AText = fFormatError;
        return kCnvErrFormatFile;
    }
    // A format without a data line (a file that could not be read gives
    // none) would write nothing but empty lines.
    return fListOfListItems.isEmpty() ? kCnvErrFormatFile : 0;
}

// The base name is built in every case: option 3 uses it alone, and the others pass it to
// SafeFileName beside the chosen name. An option outside 0 to 3 takes the first eight characters
// of fNameDEV.
QString TKVCnvUsrKDL::MakeTargetName() {
    const TKVTarget &t = *fTarget;
    const QString base = MakeFileBaseName(2, t.MAIN.iTypeID, t.MAIN.iSerialID, t.READ.iRecCount, false);
    const QString ext = QLatin1Char('.') + fNameExt;
    switch (fNameOptions) {
    case 0: return KVCnvUtil::SafeFileName(t.READ.sName, base) + ext;
    case 1: return KVCnvUtil::SafeFileName(t.READ.INFO.sMPName, base) + ext;
    case 2: return KVCnvUtil::SafeFileName(t.READ.INFO.sTSName, base) + ext;
    case 3: return base + ext;
    default: return KVCnvUtil::SafeFileName(fNameDEV.left(8), base) + ext;
    }
}

// Records for each sensor its index in the target and its place among the recorded values, then
// files it by kind. With three sensors of which the second is not recorded, the entries are {0,0},
// {1,-1} and {2,1}.
void TKVCnvUsrKDL::AssignTargetSensors() {
    // Reset first, because sensors of the previous target would otherwise remain in slots that
    // this one does not fill.
    for (TCnvSenArr *a :
         {&fSenArr, &fPrsArr, &fTmpArr, &fCndArr, &fPhvArr, &fRdxArr, &fAmpArr, &fAmpArr_420mA, &fVltArr})
        a->fill(TCnvSenPos{});
    int counts[9] = {};
    int recorded = 0;
    for (int i = 0; i < fTarget->iNumOfSen && i < kMaxSensors; ++i) {
        const TSensor *s = fTarget->Sen(i);
        const int32_t pos = s->bIsRec ? recorded++ : -1;
        const TCnvSenPos entry{i, pos};
        fSenArr[size_t(i)] = entry;
        TCnvSenArr *kind = nullptr;
        int slot = 0;
        if (s->IsPrsSensor()) {
            kind = &fPrsArr;
            slot = 1;
        } else {
            switch (s->iSensorID) {
            case 48:
                kind = &fTmpArr;
                slot = 2;
                break;
            case 64:
                kind = &fCndArr;
                slot = 3;
                break;
            case 80:
                kind = &fPhvArr;
                slot = 4;
                break;
            case 96:
                kind = &fRdxArr;
                slot = 5;
                break;
            case 224:
                kind = &fAmpArr;
                slot = 6;
                break;
            case 225:
                kind = &fAmpArr_420mA;
                slot = 7;
                break;
            case 232:
                kind = &fVltArr;
                slot = 8;
                break;
            default: break;
            }
        }
        // Each kind takes its first eight sensors; later ones appear in fSenArr only. Sensors that
        // are not recorded take a slot too, so an element's sensor number counts the sensors
        // present, not the recorded ones.
        if (kind && counts[slot] < 8)
            (*kind)[size_t(counts[slot]++)] = entry;
    }
}

// The swap depends on fComma, which LoadFormat takes from the format file; at 0 the text stays as
// it was formatted.
QString TKVCnvUsrKDL::Comma(const QString &AString) const { return fComma != 0 ? CommaToDot(AString) : AString; }

QString TKVCnvUsrKDL::Pad(const TCnvElem &AElem, const QString &AText) const {
    return KVCnvUtil::PadToLength(AText, AElem.iAlignment != 0, AElem.iLen, AElem.sFill);
}

QString TKVCnvUsrKDL::Number(const TCnvElem &AElem, double AValue) const {
    // The decimal character is swapped before padding, so a comma used as fill text is not changed
    // along with it.
    return Pad(AElem, Comma(kvplatform::FloatToStrFixed(AValue, 10, AElem.iPrec)));
}

// Returns null for an empty slot, for a sensor that is not recorded and for a position past the
// record's values. ARaw is then left as it was, so callers must test the pointer before using it.
TSensor *TKVCnvUsrKDL::Recorded(const TCnvSenPos &APos, uint16_t &ARaw) const {
    if (APos.Index < 0 || APos.Pos < 0 || APos.Pos >= kMaxSensors)
        return nullptr;
    // Values are packed by recorded position, not by sensor index: a third sensor behind one that
    // is not recorded is read from Value[1].
    ARaw = fRecBuffer.Value[APos.Pos];
    return fTarget->Sen(APos.Index);
}

void TKVCnvUsrKDL::AppendHeader(QString &AOut) {
    // Header rows use the same element types as the data line and get their line end here;
    // AppendLine adds none.
    for (const TCnvElemList &row : fListOfRows)
        AOut += GetLine(row) + QStringLiteral("\r\n");
}

void TKVCnvUsrKDL::AppendLine(QString &AOut) { AOut += GetLine(fListOfListItems); }

QString TKVCnvUsrKDL::GetLine(const TCnvElemList &AList) {
    // Runs ahead of the elements of every line, since some of them convert a sensor's WRITE.PARAM
    // in place.
    LoadWorkingSets();
    QString line;
    for (const TCnvElem &e : AList)
        AppendElem(line, e);
    return line;
}

void TKVCnvUsrKDL::AppendSensorValue(QString &AOut, const TCnvElem &AElem, const TCnvSenArr &AArr, bool ARelative) {
    // The sensor number indexes an array of one kind, which is filled up to eight entries.
    // Anything outside that range gets the alternative text instead of an access past the filled
    // slots.
    if (AElem.iSensor < 0 || AElem.iSensor >= 8) {
        AOut += Pad(AElem, AElem.sAltText);
        return;
    }
    uint16_t raw = 0;
    TSensor *s = Recorded(AArr[size_t(AElem.iSensor)], raw);
    if (!s || IsMissing(raw) || (ARelative && !s->IsCalcDefined())) {
        AOut += Pad(AElem, AElem.sAltText);
        return;
    }
    double base = BaseValue(s, raw);
    // The LF20 correction works on the base value, so it has to happen before the conversion to
    // the element's unit.
    if (s->iSensorID == 64 && s->bIsLF20)
        base = CondToLF20(base);
    if (!ARelative) {
        AOut += Number(AElem, FromBase(AElem.iUnit, base));
        return;
    }
    TParamSet &w = s->WRITE.PARAM;
    // The parameter set is converted first so that GetONE and the measured value are in the same
    // unit. w refers to the sensor's own set, so the change outlasts this call, and the next
    // relative element converts it again to its own unit.
    w.ConvertToUnitID(uint8_t(AElem.iUnit));
    AOut += Number(AElem, s->UnitValToOptionVal(1, FromBase(AElem.iUnit, base), w.GetONE(), 0, 0, 0));
}

// Always uses the first pressure sensor; the element's sensor number plays no part.
void TKVCnvUsrKDL::AppendDatum(QString &AOut, const TCnvElem &AElem, int32_t AMode) {
    uint16_t raw = 0;
    TSensor *s = Recorded(fPrsArr[0], raw);
    if (!s || IsMissing(raw) || !DatumDefined(AMode)) {
        AOut += Pad(AElem, AElem.sAltText);
        return;
    }
    double v = 0;
    bool outside = false;
    // On failure the outside flag decides the text: "-" when it is set, otherwise the element's
    // alternative text.
    if (!DatumValue(s, AMode, AElem.iUnit, BaseValue(s, raw), SectionsUsed(fOptions.TOCSection), v, outside)) {
        AOut += Pad(AElem, outside ? QStringLiteral("-") : AElem.sAltText);
        return;
    }
    AOut += Number(AElem, v);
}

void TKVCnvUsrKDL::AppendAnalog(QString &AOut, const TCnvElem &AElem, const TCnvSenArr &AArr, int32_t AKind) {
    if (AElem.iSensor < 0 || AElem.iSensor >= 8) {
        AOut += Pad(AElem, AElem.sAltText);
        return;
    }
    uint16_t raw = 0;
    TSensor *s = Recorded(AArr[size_t(AElem.iSensor)], raw);
    double v = 0;
    // AKind 0 value, 1 relative value, 2 datum
    if (!s || IsMissing(raw) || !AnalogValue(s, AKind, BaseValue(s, raw), v)) {
        AOut += Pad(AElem, AElem.sAltText);
        return;
    }
    // No unit conversion takes place here: v goes out as AnalogValue delivered it, with the
    // element giving only decimals and padding.
    AOut += Number(AElem, v);
}

void TKVCnvUsrKDL::AppendRange(QString &AOut, const TCnvElem &AElem, const TCnvSenArr &AArr) {
    // Tests Index and not Pos, so a sensor that is fitted but not recorded still shows its range.
    const bool present = AElem.iSensor >= 0 && AElem.iSensor < 8 && AArr[size_t(AElem.iSensor)].Index >= 0;
    AOut += Pad(AElem, present ? fTarget->Sen(AArr[size_t(AElem.iSensor)].Index)->GetBaseRangeStr() : AElem.sAltText);
}

// Appends one element according to its type number; an unknown type adds nothing and the line goes
// on. Some branches write the alternative text through Pad and others write it bare, so the column
// width holds only for the former.
void TKVCnvUsrKDL::AppendElem(QString &AOut, const TCnvElem &e) {
    const TKVTarget &t = *fTarget;
    const uint32_t time = fRecBuffer.Time & ~kRecMarkerBit;
    auto interval = [&](int32_t since) {
        // The difference is signed, and a record before the reference time gives 0 instead of a
        // negative span. 5400 seconds become 90 in minutes or 1.5 in hours; any other unit leaves
        // the seconds as they are.
        double d = double(int64_t(time) - since);
        if (d <= 0)
            d = 0;
        if (e.iUnit == kUnitMinutes)
            d /= 60.0;
        else if (e.iUnit == kUnitHours)
            d /= 3600.0;
        AOut += Number(e, d);
    };
    // The heights of the image are in the base unit; the unit ids only tell
    // how the user entered them.
    auto height = [&](bool defined, double base) {
        if (defined)
            AOut += Number(e, FromBase(e.iUnit, base));
        else
            AOut += e.sAltText;
    };
    // Needs a defined TOC and a recorded first pressure sensor, although the record's raw value is
    // not used. The result is always in kUnitM, whatever unit the element names.
    auto datumParam = [&](bool one) {
        uint16_t raw = 0;
        TSensor *s = Recorded(fPrsArr[0], raw);
        if (!s || !t.IsTOCDefined()) {
            AOut += e.sAltText;
            return;
        }
        s->WRITE.PARAM.ConvertToUnitID(kUnitM);
        AOut += Number(e, one ? s->WRITE.PARAM.GetONE() : s->WRITE.PARAM.GetTWO());
    };
    switch (e.iType) {
    case 16:
    case 32: AOut += e.sText; break;
    case 48: AOut += Pad(e, QString::number(fIndexTXT)); break;
    // The format string alone determines the length here; the element's width and fill are not
    // applied.
    case 49:
    case 50: AOut += kvplatform::FormatDateTime(e.sFormat, DevTimeToDateTime(time)); break;
    case 51: interval(fFirstTXT); break;
    case 52: interval(fPrevTXT); break;
    case 64: {
        uint16_t raw = 0;
        TSensor *s = (e.iSensor >= 0 && e.iSensor < 8) ? Recorded(fPrsArr[size_t(e.iSensor)], raw) : nullptr;
        if (!s || IsMissing(raw)) {
            AOut += Pad(e, e.sAltText);
            break;
        }
        double v = FromBase(e.iUnit, BaseValue(s, raw));
        // A positive angle in degrees stretches the value by 1/cos: at 60 degrees the cosine is
        // 0.5, so 2.0 becomes 4.0. An angle of 0 or less leaves the value alone.
        const double angle = s->WRITE.PARAM.GetAngle();
        if (angle > 0)
            v /= std::cos(angle * kDegToRad);
        AOut += Number(e, v);
        break;
    }
    case 65: AppendDatum(AOut, e, 4); break;
    case 66: AppendDatum(AOut, e, 2); break;
    case 67: AppendDatum(AOut, e, 3); break;
    case 68: AppendSensorValue(AOut, e, fRdxArr, false); break;
    case 69: AppendSensorValue(AOut, e, fRdxArr, true); break;
    case 80: AppendSensorValue(AOut, e, fTmpArr, false); break;
    case 81: AppendSensorValue(AOut, e, fTmpArr, true); break;
    case 82: AppendSensorValue(AOut, e, fCndArr, false); break;
    case 83: AppendSensorValue(AOut, e, fCndArr, true); break;
    case 84: AppendSensorValue(AOut, e, fPhvArr, false); break;
    case 85: AppendSensorValue(AOut, e, fPhvArr, true); break;
    case 86: AppendAnalog(AOut, e, fAmpArr, 0); break;
    case 87: AppendAnalog(AOut, e, fAmpArr, 1); break;
    case 88: AppendAnalog(AOut, e, fAmpArr_420mA, 0); break;
    case 89: AppendAnalog(AOut, e, fAmpArr_420mA, 1); break;
    case 90: AppendAnalog(AOut, e, fVltArr, 0); break;
    case 91: AppendAnalog(AOut, e, fVltArr, 1); break;
    case 92: AppendAnalog(AOut, e, fAmpArr, 2); break;
    case 93: AppendAnalog(AOut, e, fAmpArr_420mA, 2); break;
    case 94: AppendAnalog(AOut, e, fVltArr, 2); break;
    case 96: AOut += Pad(e, t.READ.INFO.sTSName); break;
    case 97: AOut += Pad(e, t.READ.INFO.sMPName); break;
    case 98: AOut += Pad(e, t.READ.sName); break;
    case 99: height(t.IsROKDefined(), t.READ.INFO.dROKInBaseUnit); break;
    case 100: height(t.IsGOKDefined(), t.READ.INFO.dGOKInBaseUnit); break;
    case 101: AOut += t.IsTOCDefined() ? e.sText : e.sAltText; break;
    case 102: datumParam(true); break;
    case 103: datumParam(false); break;
    // The scale is a double, so the fraction survives: 1025 gives 1.025, not 1.
    case 104: AOut += Number(e, t.READ.INFO.iMediaDensity / kDensityScale); break;
    case 105: AOut += Number(e, t.READ.INFO.dAngle); break;
    // Both numbers of a pair show the same moment, and sFormat decides whether date or time
    // appears. These use fFirst and fLast, whereas the interval elements count from fFirstTXT and
    // fPrevTXT.
    case 112:
    case 114: AOut += kvplatform::FormatDateTime(e.sFormat, DevTimeToDateTime(uint32_t(fFirst))); break;
    case 113:
    case 115: AOut += kvplatform::FormatDateTime(e.sFormat, DevTimeToDateTime(uint32_t(fLast))); break;
    case 116: AOut += Pad(e, QString::number(fNumOfRec)); break;
    case 120: AOut += Pad(e, TypeIDToModelCode(t.MAIN.iTypeID)); break;
    case 121: AOut += Pad(e, QString::number(t.MAIN.iSerialID)); break;
    case 128: AOut += Pad(e, QString::number(t.iNumOfSen)); break;
    case 129:
    case 130:
        // Here the sensor number indexes the target's full sensor list instead of the sensors of
        // one kind, so the limit is iNumOfSen and not 8.
        if (e.iSensor >= 0 && e.iSensor < t.iNumOfSen) {
            const TSensor *s = t.Sen(e.iSensor);
            AOut += Pad(e, e.iType == 129 ? SensorIDToName(s->iSensorID) : s->GetBaseRangeStr());
        } else {
            AOut += e.sAltText;
        }
        break;
    case 131: AppendRange(AOut, e, fPrsArr); break;
    case 132: AppendRange(AOut, e, fTmpArr); break;
    case 133: AppendRange(AOut, e, fCndArr); break;
    case 134: AppendRange(AOut, e, fPhvArr); break;
    case 135: AppendRange(AOut, e, fAmpArr); break;
    case 136: AppendRange(AOut, e, fAmpArr_420mA); break;
    case 137: AppendRange(AOut, e, fVltArr); break;
    case 144: AppendRange(AOut, e, fRdxArr); break;
    default: break;
    }
}
