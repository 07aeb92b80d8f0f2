/*
 * Builds the table of variables that the data line of a format can hold and passes it to the
 * wizard base class. Helpers make the records for plain values, time intervals, measured values
 * and analog inputs, while separator, fixed text, date and time are written out in the table
 * because each has a wizard page of its own. The table is created on the first call of CnvListVars
 * and then shared by later calls.
 */
#include "programs/hub/CnvEditListDlg.h"

namespace ManagerNG {

namespace {

using P = TCnvVarPage;
// Unit groups handed to value(), one for each measured quantity. The two current ranges have
// separate groups, 224 for 0..20 mA and 225 for 4..20 mA, so their rows must not exchange them.
constexpr int kLevelGroup = 16, kTempGroup = 48, kCondGroup = 64, kPhGroup = 80, kRedoxGroup = 96, kAmpGroup = 224,
              kAmp420Group = 225, kVoltGroup = 232;

// One text per language serves as list entry, display text and heading. The default length is 6
// for the record number and 0 for the names and the serial number.
TCnvVarDef plain(int aCode, const char *aDe, const char *aEn, int aLen) {
    TCnvVarDef d{aCode, aDe, aEn, P::Value, aDe, aEn, aDe, aEn};
    d.HasDefaults = true;
    d.DefLen = aLen;
    return d;
}

// Intervals take their units from kTimeUnits and have neither a sensor choice nor a replacement
// text. Code 51 starts at unit position 2 with length 6 and precision 2, code 52 at position 0
// with length 4 and no decimals.
TCnvVarDef interval(int aCode, const char *aDe, const char *aEn, int aUnitPos, int aLen, int aPrec) {
    return {aCode, aDe,   aEn,  P::Value, aDe, aEn, aDe,      aEn,  kTimeUnits, false,
            true,  false, true, "",       "",  0,   aUnitPos, aLen, aPrec};
}

// A measured value in a unit of its group, with a replacement text; the
// heading is the display text without its unit.
TCnvVarDef value(int aCode, const char *aDe, const char *aEn, const char *aOutDe, const char *aOutEn, int aGroup,
                 int aLen, int aPrec, bool aSensor = true, int aUnitPos = 3) {
    // The replacement text is "-" in both languages. The two empty strings before the group are
    // the headings. The default unit position 3 is overridden with 10 by the four water levels (64
    // to 67).
    TCnvVarDef d{aCode, aDe,  aEn,  P::Value, aOutDe, aOutEn, "",       "",   aGroup, aSensor,
                 true,  true, true, "-",      "-",    0,      aUnitPos, aLen, aPrec};
    // Always the opposite of the sensor choice. It becomes true for codes 65, 66 and 67, the water
    // levels above mean sea level or relative to ROK and GOK.
    d.NoSensor = !aSensor;
    return d;
}

// The list text is also the display text, without the "[%s]" that the other measured values carry
// for their unit. Length 4 and precision 2 are common to the nine analog rows.
TCnvVarDef analog(int aCode, const char *aDe, const char *aEn, int aGroup) {
    return value(aCode, aDe, aEn, aDe, aEn, aGroup, 4, 2);
}

} // namespace

// Row order is list order. The analog rows are sorted by input and not by code: 86, 87, 92 keep
// the value, relative value and datum of the 0..20 mA input together, and the other two inputs
// follow the same pattern. Codes 96, 97, 98 and 121 also occur in the header table, but with
// settings of their own.
const std::vector<TCnvVarDef> &CnvListVars() {
    static const std::vector<TCnvVarDef> kVars = {
        {16, "Trennzeichen", "Separator", P::Separator, "", "", "", ""},
        {32, "Text (nicht variabel)", "Text (not variable)", P::Text, "", "", "", ""},
        plain(48, "Nummer des Datensatzes", "Record number", 6),
        {49, "Datum der Messung", "Date of measurement", P::Date, "Datum der Messung", "Date of measurement", "", ""},
        {50, "Uhrzeit der Messung", "Time of measurement", P::Time, "Zeit der Messung", "Time of measurement", "", ""},
        interval(51, "Zeitabstand zur ersten Messung", "Time interval since first measurement", 2, 6, 2),
        interval(52, "Zeitabstand zur vorherigen Messung", "Time interval since previous measurement", 0, 4, 0),
        value(64, "Pegelstand (Pegel über Sensor)", "Water level (level over sensor)",
              "Pegelstand (Pegel über Sensor) [%s]", "Water level (level over sensor) [%s]", kLevelGroup, 6, 2, true,
              10),
        value(65, "Pegelstand (Höhe über Normal Null)", "Water level (height above mean sea level)",
              "Pegelstand (Pegel über Normal Null) [%s]", "Water level (level over mean sea level) [%s]", kLevelGroup,
              6, 2, false, 10),
        value(66, "Pegelstand (Abstich bzgl. ROK)", "Water level (datum relative to ROK)",
              "Pegelstand (Abstich bzgl. ROK) [%s]", "Water level (datum relative to ROK) [%s]", kLevelGroup, 6, 2,
              false, 10),
        value(67, "Pegelstand (Abstich bzgl. GOK)", "Water level (datum relative to GOK)",
              "Pegelstand (Abstich bzgl. GOK) [%s]", "Water level (datum relative to GOK) [%s]", kLevelGroup, 6, 2,
              false, 10),
        value(80, "Temperatur", "Temperature", "Temperatur [%s]", "Temperature [%s]", kTempGroup, 5, 2),
        value(81, "Temperatur (Relativwert)", "Temperature (relative value)", "Temperatur (Relativwert) [%s]",
              "Temperature (relative value) [%s]", kTempGroup, 5, 2),
        value(82, "Leitfähigkeit", "Conductivity", "Leitfähigkeit [%s]", "Conductivity [%s]", kCondGroup, 5, 0),
        value(83, "Leitfähigkeit (Relativwert)", "Conductivity (relative value)", "Leitfähigkeit (Relativwert) [%s]",
              "Conductivity (relative value) [%s]", kCondGroup, 5, 0),
        value(84, "pH-Wert", "pH value", "pH-Wert [%s]", "pH value [%s]", kPhGroup, 4, 2),
        value(85, "pH-Wert (Relativwert)", "pH value (relative value)", "pH-Wert (Relativwert) [%s]",
              "pH value (relative value) [%s]", kPhGroup, 4, 2),
        analog(86, "Analogwert 0..20mA", "Analog value 0..20mA", kAmpGroup),
        analog(87, "Analogwert 0..20mA (Relativwert)", "Analog value 0..20mA (relative value)", kAmpGroup),
        analog(92, "Analogwert 0..20mA (Abstich)", "Analog value 0..20mA (datum)", kAmpGroup),
        analog(88, "Analogwert 4..20mA", "Analog value 4..20mA", kAmp420Group),
        analog(89, "Analogwert 4..20mA (Relativwert)", "Analog value 4..20mA (relative value)", kAmp420Group),
        analog(93, "Analogwert 4..20mA (Abstich)", "Analog value 4..20mA (datum)", kAmp420Group),
        analog(90, "Analogwert 0..5V", "Analog value 0..5V", kVoltGroup),
        analog(91, "Analogwert 0..5V (Relativwert)", "Analog value 0..5V (relative value)", kVoltGroup),
        analog(94, "Analogwert 0..5V (Abstich)", "Analog value 0..5V (datum)", kVoltGroup),
        plain(96, "Name des Messfeldes", "Name of the measurement field", 0),
        plain(97, "Name der Messstelle", "Name of the measurement point", 0),
        plain(98, "Name der Aufzeichnung", "Name of the recording", 0),
        value(68, "Redox-Wert", "Redox value", "Redox-Wert [%s]", "Redox value [%s]", kRedoxGroup, 4, 2),
        value(69, "Redox-Wert (Relativwert)", "Redox value (relative value)", "Redox-Wert (Relativwert) [%s]",
              "Redox value (relative value) [%s]", kRedoxGroup, 4, 2),
        plain(121, "Seriennummer der Sonde/Datenlogger", "Serial number of the probe/data logger", 0),
    };
    return kVars;
}

// The true marks the data-line wizard; the header wizard passes false with its own table.
TCnvEditListDlgForm::TCnvEditListDlgForm(QWidget *aOwner) : TCnvVarWizard(CnvListVars(), true, aOwner) {
    setObjectName(QStringLiteral("CnvEditListDlgForm"));
}

} // namespace ManagerNG
