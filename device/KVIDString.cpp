/*
 * Turns the stored items of a probe's log into display text. LogItemToStr picks the formatter by
 * the item's kind and hands over the raw fields, whose meaning then depends on the action code.
 * Sensor indices are resolved through the target, and numbers are converted by way of a base unit
 * before they are printed. Texts with places for values go through fillTemplate. The two MDL
 * functions at the end stand apart and need no target.
 */
#include "device/KVIDString.h"

#include "base/KVDecl.h"
#include "base/KVDecl_MDLV2.h"
#include "base/KVLocalization.h"
#include "base/KVValue.h"
#include "device/KVTarget.h"
#include "platform/KVFormat.h"

#include <QVariant>
#include <initializer_list>

namespace {

constexpr uint8_t kUnitPa = 16;
constexpr uint8_t kUnitMetre = 36;
// Largest level over the sensor (m) a datum item can plausibly carry.
constexpr double kMaxLevelOverSensor = 100.0;
// Significant digits of a control value.
constexpr int kValueDigits = 12;

// Fills a template with "%s", "%d" and "%.Nf" places in order; numbers are
// written as the platform's Format writes them (the user's separator).
QString fillTemplate(const QString &tpl, std::initializer_list<QVariant> args) {
    QString out;
    auto arg = args.begin();
    for (int i = 0; i < tpl.size(); ++i) {
        const QChar c = tpl.at(i);
        // A percent sign at the very end has no conversion letter after it and is copied as plain
        // text.
        if (c != QLatin1Char('%') || i + 1 >= tpl.size()) {
            out += c;
            continue;
        }
        // j runs ahead while i stays on the percent sign, so a place that can't be filled can
        // still be copied whole.
        int j = i + 1;
        // Minus one means that no precision was given, which leads to 6 decimals; "%.2f" gives 2
        // and "%.f" gives 0.
        int decimals = -1;
        if (tpl.at(j) == QLatin1Char('.')) {
            int k = j + 1;
            int n = 0;
            while (k < tpl.size() && tpl.at(k).isDigit())
                n = n * 10 + tpl.at(k++).digitValue();
            decimals = n;
            j = k;
        }
        // The template ends inside a place, as in "%.2", so the rest is kept as it stands.
        if (j >= tpl.size()) {
            out += tpl.mid(i);
            break;
        }
        const QChar conv = tpl.at(j);
        // Tested before the arguments run out, because "%%" uses none of them.
        if (conv == QLatin1Char('%')) {
            out += QLatin1Char('%');
        } else if (arg == args.end()) {
            // With no argument left the place stays visible in the text.
            out += tpl.mid(i, j - i + 1);
        } else if (conv == QLatin1Char('f')) {
            out += kvplatform::FormatFloat2(arg->toDouble(), decimals < 0 ? 6 : decimals);
            ++arg;
        } else if (conv == QLatin1Char('d')) {
            out += QString::number(arg->toLongLong());
            ++arg;
        } else if (conv == QLatin1Char('s')) {
            out += arg->toString();
            ++arg;
        } else {
            // An unknown letter is copied and uses up no argument, so the next valid place gets
            // it.
            out += tpl.mid(i, j - i + 1);
        }
        // Continues behind the conversion letter: in "%.2fm" i goes from 0 to 3, and the loop's
        // own step then reaches the "m".
        i = j;
    }
    return out;
}

// Name of the sensor an alarm event refers to.
QString alarmSensorName(int32_t aIndex, const TKVTarget &t) {
    const TSensor *s = aIndex >= 0 ? t.Sen(aIndex) : nullptr;
    if (!s)
        return LangText(QStringLiteral("unbekannter Sensor"), QStringLiteral("unknown sensor"));
    // An analog input without an alias gets its number counted from one, so index 4 is shown as 5.
    // Aliases of other sensors are not used here.
    if (s->IsAI())
        return s->IsAlias() ? s->READ.ALIAS.sAlias
                            : SensorIDToName(s->iSensorID) + QLatin1Char(' ') + QString::number(aIndex + 1);
    return SensorIDToName(s->iSensorID);
}

// Display unit of a limit entry by the kind of its sensor; 0: raw value.
uint8_t limitUnitOf(uint8_t aSensorID) {
    // The result is the unit LogDataToStr converts a limit into. 0 makes it print the stored
    // number unconverted and without a symbol.
    switch (aSensorID) {
    case 16:
    case 32: return 36;
    case 48: return 51;
    case 64: return 67;
    case 80: return 83;
    case 96: return 145;
    case 224:
    case 225: return 153;
    case 232: return 145;
    default: return 0;
    }
}

} // namespace

QString LogEventToStr(uint8_t ACode, int32_t AActionTime, uint32_t AActionParam, const TKVTarget &ATarget,
                      const QString &ATimeText) {
    // AActionTime changes its meaning with the code: a pressure for 67, a sensor index for 113 to
    // 118 and 120, a plain number for 122, and a device time in the default case. A new code needs
    // its own case unless its field holds a time.
    switch (ACode) {
    case 32: {
        // With the top bit set the other 31 bits are the seconds themselves, so 0x80000E10 gives
        // 3600. Otherwise the low 16 bits hold an interval code that must be decoded.
        const int64_t seconds = (AActionParam & 0x80000000u) ? int64_t(AActionParam & 0x7FFFFFFFu)
                                                             : int64_t(DecodeInterval16(uint16_t(AActionParam)));
        return LangText(QStringLiteral("Intervallsteuerung"), QStringLiteral("Interval control")) + QLatin1Char(' ') +
               QString::number(seconds) + LangText(QStringLiteral("s ab "), QStringLiteral("s from ")) + ATimeText;
    }
    case 67: {
        // The datum is stored in hundredths with the top bit masked off, so 1234 becomes 12.34.
        const double datum = double(AActionParam & 0x7FFFFFFFu) / 100.0;
        const double level = ValFromBaseUnit(kUnitMetre, ValToBaseUnit(kUnitPa, AActionTime));
        // The level is shown only when it is plausible. A negative pressure or a level above the
        // maximum leaves the datum alone in the text.
        if (AActionTime < 0 || level < 0 || level > kMaxLevelOverSensor)
            return fillTemplate(
                LangText(QStringLiteral("Abstich RWSp=%.2fm eingestellt"), QStringLiteral("Datum RWL=%.2fm set")),
                {datum});
        return fillTemplate(LangText(QStringLiteral("Abstich RWSp=%.2fm eingestellt bei PüS=%.2fm"),
                                     QStringLiteral("Datum RWL=%.2fm set at LoS=%.2fm")),
                            {datum, level});
    }
    case 113:
        return LangText(QStringLiteral("Alarmfunktion gelöscht: "), QStringLiteral("Alarm function deleted: ")) +
               alarmSensorName(AActionTime, ATarget);
    case 114:
        return LangText(QStringLiteral("Alarmfunktion aktiviert: "), QStringLiteral("Alarm function activated: ")) +
               alarmSensorName(AActionTime, ATarget);
    case 115:
        return LangText(QStringLiteral("Alarmfunktion deaktiviert: "), QStringLiteral("Alarm function deactivated: ")) +
               alarmSensorName(AActionTime, ATarget);
    case 116:
        return LangText(QStringLiteral("Alarmfunktion Freigabe durch Anwender"),
                        QStringLiteral("Alarm function released by user")) +
               QStringLiteral(" [") + alarmSensorName(AActionTime, ATarget) + QLatin1Char(']');
    case 117:
        return LangText(QStringLiteral("Alarmfunktion Freigabe nach Wartezeit"),
                        QStringLiteral("Alarm function released after waiting period")) +
               QStringLiteral(" [") + alarmSensorName(AActionTime, ATarget) + QLatin1Char(']');
    case 118:
        return LangText(QStringLiteral("Alarmfunktion Freigabe nach Grenzwertunterschreitung"),
                        QStringLiteral("Alarm function released after value fell below limit")) +
               QStringLiteral(" [") + alarmSensorName(AActionTime, ATarget) + QLatin1Char(']');
    case 120:
        // Bit 0x10 of the parameter marks the lower limit; without it the event counts as the
        // upper one.
        return ((AActionParam & 0x10u)
                    ? LangText(QStringLiteral("Unterer GW unterschritten: "), QStringLiteral("Lower limit undershot: "))
                    : LangText(QStringLiteral("Oberer GW überschritten: "), QStringLiteral("Upper limit exceeded: "))) +
               alarmSensorName(AActionTime, ATarget);
    // The action text itself serves as the template here, so AActionTime can fill a place in it.
    case 122: return fillTemplate(LogActionToText(122), {AActionTime});
    default:
        return LogActionToText(ACode) + LangText(QStringLiteral(" ab "), QStringLiteral(" from ")) +
               DevTimeToText(uint32_t(AActionTime));
    }
}

QString LogValueToStr(uint8_t AChn, uint8_t AUnitID, const TKVTarget &ATarget, uint32_t AValue) {
    const TSensor *s = ATarget.Sen(AChn);
    if (!s)
        return QString();
    // The value is shown in the sensor's output unit, not in the unit stored with the item, which
    // serves only to reach the base unit.
    const uint8_t out = s->READ.OUTPUT.iUnitID;
    const double v = ValFromBaseUnit(out, ValToBaseUnit(AUnitID, double(AValue)));
    const QString value = kvplatform::FloatToStrFixed(v, kValueDigits, s->READ.OUTPUT.iPrec);
    const QString tpl = LangText(QStringLiteral("Kontrollwert %s: %s %s"), QStringLiteral("Control value %s: %s %s"));
    // An aliased analog input brings its own name and unit text; other sensors use the sensor name
    // and the symbol of the output unit.
    if (s->IsAI() && s->IsAlias())
        return fillTemplate(tpl, {s->READ.ALIAS.sAlias, value, s->READ.ALIAS.sAliasUnit});
    return fillTemplate(tpl, {SensorIDToName(s->iSensorID), value, UnitIDToSymbol(out)});
}

QString LogDataToStr(uint8_t ACode, const std::array<uint8_t, 16> &AData, const TKVTarget &ATarget) {
    if (ACode == 112) {
        // Limit entry: 0 sensor index, 1 upper (1) or lower limit, 2 value
        // mode, 4..7 the limit as i32 in the base unit of the sensor's kind.
        const TSensor *s = ATarget.Sen(AData[0]);
        const QString word = AData[1] == 1 ? LangText(QStringLiteral("oberer GW"), QStringLiteral("upper limit"))
                                           : LangText(QStringLiteral("unterer GW"), QStringLiteral("lower limit"));
        const int32_t raw = BufferToInteger(AData.data(), 4);
        // An unknown sensor is treated like a kind without a display unit: raw number, no name, no
        // symbol.
        const uint8_t unit = s ? limitUnitOf(s->iSensorID) : 0;
        const double limit = unit != 0 ? ValFromBaseUnit(unit, raw) : double(raw);
        // The places beside the limit word and after the value name the
        // sensor and the unit when the sensor is known.
        const QString name =
            s ? (s->IsAI() && s->IsAlias() ? s->READ.ALIAS.sAlias : SensorIDToName(s->iSensorID)) : QString();
        const QString symbol = unit != 0 ? UnitIDToSymbol(unit) : QString();
        // The separating spaces stay even when the name or the symbol is empty.
        return LangText(QStringLiteral("Alarmfunktion eingestellt: "), QStringLiteral("Alarm function set: ")) + word +
               QLatin1Char(' ') + name + QLatin1Char(' ') + ModeIDToText(AData[2]) + QLatin1Char('=') +
               kvplatform::FormatFloat2(limit, 2) + QLatin1Char(' ') + symbol;
    }
    if (ACode == 226) {
        QString text = QStringLiteral("DBG: ");
        for (int i = 0; i < 16; ++i) {
            text += QString::asprintf("%.2x", AData[size_t(i)]);
            // Groups the 16 bytes into four blocks of eight hex digits. A space also follows the
            // last block, after byte 15.
            if (i % 4 == 3)
                text += QLatin1Char(' ');
        }
        return text;
    }
    // Other codes have no text and yield an empty string.
    return QString();
}

QString LogItemToStr(const TKVFileLOGItem &AItem, const TKVTarget &ATarget, const QString &ATimeText) {
    switch (AItem.What()) {
    case kLogWhatAction: return LogActionToText(AItem.Action());
    case kLogWhatEvent:
        // Only the low byte of the action selects the event text, while a plain action item passes
        // its whole action on.
        return LogEventToStr(uint8_t(AItem.Action()), AItem.ActionTime(), AItem.ActionParam(), ATarget, ATimeText);
    case kLogWhatText: return AItem.Text();
    case kLogWhatValue: return LogValueToStr(AItem.Chn(), AItem.UnitID(), ATarget, uint32_t(AItem.Value()));
    case kLogWhatData: return LogDataToStr(uint8_t(AItem.ActionArr()), AItem.Arr(), ATarget);
    default: return QStringLiteral("ERROR");
    }
}

namespace {
constexpr uint8_t kLogCodeIntervalMDL = 32;
constexpr uint8_t kLogCodeTableMDL = 33;
QString unknownMDL() { return LangText(QStringLiteral("unbekannt"), QStringLiteral("unknown")); }
} // namespace

QString LogIntervalToStrMDL(uint8_t ACode, uint32_t AInterval, const QString &ATimeText) {
    if (ACode != kLogCodeIntervalMDL)
        return unknownMDL();
    // The interval is printed as passed in, whereas code 32 in LogEventToStr decodes its parameter
    // first.
    return QStringLiteral("Messtakt ") + QString::number(AInterval) + QStringLiteral("s ab ") + ATimeText;
}

QString LogMesTableToStrMDL(uint8_t ACode, const QString &ATimeText, const QString &ATableName) {
    if (ACode != kLogCodeTableMDL)
        return unknownMDL();
    // An empty table name leaves a bare pair of brackets.
    return QStringLiteral("Messtabelle [") + ATableName + QStringLiteral("] ab ") + ATimeText;
}
