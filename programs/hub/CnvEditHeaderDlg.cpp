/*
 * Builds the table of variables that a header line of a format can hold and passes it to the
 * wizard base class. Apart from code 101, whose record is written out in place, the rows come from
 * small helpers, one for each kind of value, so the table carries just codes, texts and the
 * settings that differ. The helpers fill a TCnvVarDef by position and may then set single fields
 * by name. The table is created on the first call of CnvHeaderVars and stays unchanged until the
 * program ends, so the reference handed to the base class remains valid while a dialog exists.
 */
#include "programs/hub/CnvEditHeaderDlg.h"

namespace ManagerNG {

namespace {

using P = TCnvVarPage;
// Unit group that level() puts into its records. The data-line table gives its water levels a
// different group, 16.
constexpr int kLevelUnits = 32;
// Reaches FixedUnit through number(), and only for the density row; the angle row passes 0 there.
constexpr int kUnitDensity = 161;

// A fixed text has no value to label, so its display and heading texts stay empty in both
// languages.
TCnvVarDef text() { return {32, "Text (nicht variabel)", "Text (not variable)", P::Text, "", "", "", ""}; }

// A name or count: alignment, width and fill only.
TCnvVarDef plain(int aCode, const char *aDe, const char *aEn, const char *aOutDe, const char *aOutEn, bool aDefaults,
                 bool aAlt = false) {
    // The display texts are passed twice because they also serve as the headings. Unit, length and
    // precision are not given here and keep what the type sets for them.
    TCnvVarDef d{aCode, aDe, aEn, P::Value, aOutDe, aOutEn, aOutDe, aOutEn};
    // The two counts (116 and 128) pass false here; the names, the probe type and the serial
    // number pass true. Of these, only probe type and serial number (120 and 121) also ask for a
    // replacement text.
    d.HasDefaults = aDefaults;
    d.AltText = aAlt;
    return d;
}

// A height or datum in level units, with a replacement text.
TCnvVarDef level(int aCode, const char *aDe, const char *aEn, const char *aOutDe, const char *aOutEn,
                 const char *aHeadEn) {
    // The values go in by position, so a field added in the middle of TCnvVarDef would shift them
    // without a compiler error wherever the types still fit. The German heading is the list text
    // aDe, while the English one comes separately: for code 102 the list says "rest water level at
    // setup" but the heading only "rest water level". The last two numbers are the default length
    // 6 and precision 2.
    TCnvVarDef d{aCode,         aDe,         aEn,   P::Value, aOutDe, aOutEn, aDe,
                 aHeadEn,       kLevelUnits, false, true,     true,   true,   "nicht definiert",
                 "not defined", 0,           4,     6,        2};
    return d;
}

// A number whose unit cannot be chosen: it has no unit group, and its unit is part of the texts,
// as in "Neigungswinkel [Grad]". Only the length varies, 8 for the density and 6 for the angle;
// both get 2 as precision.
TCnvVarDef number(int aCode, const char *aDe, const char *aEn, const char *aOutDe, const char *aOutEn,
                  const char *aHeadEn, int aUnit, int aLen) {
    TCnvVarDef d{aCode, aDe,   aEn,  P::Value, aOutDe, aOutEn, aOutDe, aHeadEn, kNoUnits, false,
                 true,  false, true, "",       "",     0,      0,      aLen,    2};
    // Set by name after the positional part, which does not reach as far as this field.
    d.FixedUnit = aUnit;
    return d;
}

// First and last record each need two rows, one on the date page and one on the time page, so the
// caller passes the page. The list text doubles as display text and heading.
TCnvVarDef moment(int aCode, P aPage, const char *aDe, const char *aEn) {
    TCnvVarDef d{aCode, aDe, aEn, aPage, aDe, aEn, aDe, aEn};
    d.AltText = true;
    d.HasDefaults = true;
    d.DefAltGerman = "unbekannt";
    d.DefAltEnglish = "unknown";
    return d;
}

// A sensor's type or range: the sensor choice and a replacement text.
TCnvVarDef sensor(int aCode, const char *aDe, const char *aEn, const char *aOutDe, const char *aOutEn,
                  const char *aHeadDe) {
    // The true after kNoUnits asks for the sensor choice. Length and precision are 0, as a type or
    // range is written as text. The German heading is a separate argument because it can differ
    // from the display text: code 131 displays "Messbereich Drucksensors" under the heading
    // "Messbereich Drucksensor".
    TCnvVarDef d{aCode, aDe,  aEn,  P::Value,          aOutDe,        aOutEn, aHeadDe, aOutEn, kNoUnits, true,
                 false, true, true, "nicht vorhanden", "not present", 0,      0,       0,      0};
    return d;
}

} // namespace

// The order of the rows is the order in the wizard's list and does not follow the codes: 112, 114,
// 113, 115 keep date and time of the same record together, and 121 and 144 stand at the end. A row
// can be moved freely, but its code identifies the variable and has to stay with it.
const std::vector<TCnvVarDef> &CnvHeaderVars() {
    static const std::vector<TCnvVarDef> kVars = {
        text(),
        plain(96, "Name des Messfeldes", "Name of the measurement field", "Name des Messfeldes",
              "Name of the measurement field", true),
        plain(97, "Name der Messstelle", "Name of the measurement point", "Name der Messstelle",
              "Name of the measurement point", true),
        plain(98, "Name der Aufzeichnung", "Name of the recording", "Name der Aufzeichnung", "Name of the recording",
              true),
        level(99, "Höhe ROK über Normal Null", "Height of ROK above mean sea level", "Höhe ROK über Normal Null [%s]",
              "Height of ROK above mean sea level [%s]", "Height of ROK above mean sea level"),
        level(100, "Höhe GOK über Normal Null", "Height of GOK above mean sea level", "Höhe GOK über Normal Null [%s]",
              "Height of GOK above mean sea level [%s]", "Height of GOK above mean sea level"),
        {101, "Abstich definiert (ja/nein)", "Datum defined (yes/no)", P::Datum, "Abstich (definiert ?)",
         "Datum (defined?)", "Abstich definiert ?", "Datum defined?"},
        level(102, "Abstich (Ruhewasserspiegel bei Einstellung)", "Datum (rest water level at setup)",
              "Abstich (Ruhewasserspiegel) [%s]", "Datum (rest water level) [%s]", "Datum (rest water level)"),
        level(103, "Abstich (Pegel bei Einstellung)", "Datum (level at setup)", "Abstich (Pegel bei Einstellung) [%s]",
              "Datum (level at setup) [%s]", "Datum (level at setup)"),
        number(104, "Dichte des Mediums", "Density of the medium", "Dichte des Mediums", "Density of the medium",
               "Density of the medium [kg/m3]", kUnitDensity, 8),
        number(105, "Neigungswinkel", "Inclination angle", "Neigungswinkel [Grad]", "Inclination angle [degrees]",
               "Inclination angle [degrees]", 0, 6),
        plain(116, "Anzahl der Datensätze", "Number of records", "Anzahl der Datensätze", "Number of records", false),
        moment(112, P::Date, "Datum erster Datensatz", "Date of first record"),
        moment(114, P::Time, "Zeit erster Datensatz", "Time of first record"),
        moment(113, P::Date, "Datum letzter Datensatz", "Date of last record"),
        moment(115, P::Time, "Zeit letzter Datensatz", "Time of last record"),
        plain(120, "Type der Sonde/Datenlogger", "Type of the probe/data logger", "Typ der Sonde/Datenlogger",
              "Type of probe/data logger", true, true),
        plain(128, "Anzahl der Sensoren", "Number of sensors", "Anzahl der Sensoren", "Number of sensors", false),
        sensor(129, "Typ von Sensor x", "Type of sensor x", "Typ des Sensors", "Type of sensor", "Typ des Sensors"),
        sensor(130, "Messbereich von Sensor x", "Measuring range of sensor x", "Messbereich des Sensors",
               "Measuring range of the sensor", "Messbereich des Sensors"),
        sensor(131, "Messbereich Drucksensor", "Measuring range of the pressure sensor", "Messbereich Drucksensors",
               "Measuring range of the pressure sensor", "Messbereich Drucksensor"),
        sensor(132, "Messbereich Temperatursensor", "Measuring range of the temperature sensor",
               "Messbereich Temperatursensors", "Measuring range of the temperature sensor",
               "Messbereich Temperatursensor"),
        sensor(133, "Messbereich Leitfähigkeitssensor", "Measuring range of the conductivity sensor",
               "Messbereich Leitfähigkeitssensors", "Measuring range of the conductivity sensor",
               "Messbereich Leitfähigkeitssensor"),
        sensor(134, "Messbereich pH-Sensor", "Measuring range of the pH sensor", "Messbereich PH-Sensors",
               "Measuring range of the pH sensor", "Messbereich pH-Sensor"),
        sensor(135, "Messbereich Analogsensor 0..20mA", "Measuring range of analog sensor 0..20mA",
               "Messbereich Analogsensor 0..20 mA", "Measuring range of the analog sensor 0..20 mA",
               "Messbereich Analogsensor 0..20 mA"),
        sensor(136, "Messbereich Analogsensor 4..20mA", "Measuring range of analog sensor 4..20mA",
               "Messbereich Analogsensor 4..20 mA", "Measuring range of the analog sensor 4..20 mA",
               "Messbereich Analogsensor 4..20 mA"),
        sensor(137, "Messbereich Analogsensor 0..5V", "Measuring range of analog sensor 0..5V",
               "Messbereich Analogsensor 0..5 V", "Measuring range of the analog sensor 0..5 V",
               "Messbereich Analogsensor 0..5 V"),
        plain(121, "Seriennummer der Sonde/Datenlogger", "Serial number of the probe/data logger",
              "Seriennummer der Sonde/Datenlogger", "Serial number of the probe/data logger", true, true),
        sensor(144, "Messbereich Redoxsensor", "Measuring range of the redox sensor", "Messbereich Redoxsensor",
               "Measuring range of the redox sensor", "Messbereich Redoxsensor"),
    };
    // Returns a reference to the one static table, so callers must not expect a copy of their own.
    return kVars;
}

// The base class is constructed first and receives the finished table. The false marks the header
// wizard; the data-line wizard passes true.
TCnvEditHeaderDlgForm::TCnvEditHeaderDlgForm(QWidget *aOwner) : TCnvVarWizard(CnvHeaderVars(), false, aOwner) {
    setObjectName(QStringLiteral("CnvEditHeaderDlgForm"));
}

} // namespace ManagerNG
