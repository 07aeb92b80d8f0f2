/*
 * Turns numeric ids of units, sensors, value modes, device types, log actions and recording states
 * into display text in the current language, and file errors into exceptions that carry such text.
 * A table lookup scans a constant array and yields a row pointer or null; the public function then
 * supplies its own fallback for null and lets Pick choose the language. Mode texts come from
 * switches instead, because some of them also depend on the sensor. On the error path an errno
 * value becomes a code, the code a message, and the message an exception. The remaining functions
 * are string helpers that share no state.
 */
#include "base/KVDecl_MDLV2.h"

#include "base/KVLocalization.h"

#include <QFileInfo>

#include <cerrno>
#include <cmath>
#include <cstring>

namespace {

// English stands first here, while LangText takes German first; Pick swaps the two, so a new row
// must keep this order or its languages change places. The pointers refer to string literals, so
// copying a pair copies no text and nothing has to be freed.
struct Pair {
    const char *english;
    const char *german;
};

// Texts given once for both languages carry the same literal twice.
QString Pick(const Pair &p) { return LangText(QString::fromUtf8(p.german), QString::fromUtf8(p.english)); }

struct UnitRow {
    int32_t id;
    Pair symbol;
    Pair name;
};

// Ids must be unique, because the search stops at the first match; gaps between the groups are
// normal and simply find no row. The symbols differ by language only for 246 to 251.
// SecondsToDurationStr takes its symbols from rows 245 to 248, so a change there also alters every
// duration text.
const UnitRow kUnits[] = {
    {16, {"Pa", "Pa"}, {"Pascal", "Pascal"}},
    {17, {"hPa", "hPa"}, {"Hectopascal", "Hektopascal"}},
    {18, {"kPa", "kPa"}, {"Kilopascal", "Kilopascal"}},
    {19, {"MPa", "MPa"}, {"Megapascal", "Megapascal"}},
    {20, {"mbar", "mbar"}, {"Millibar", "Millibar"}},
    {21, {"bar", "bar"}, {"Bar", "Bar"}},
    {32, {"1/10 mm", "1/10 mm"}, {"1/10 Millimeter", "1/10 Millimeter"}},
    {33, {"mm", "mm"}, {"Millimeter", "Millimeter"}},
    {34, {"cm", "cm"}, {"Centimeter", "Zentimeter"}},
    {35, {"dm", "dm"}, {"Decimeter", "Dezimeter"}},
    {36, {"m", "m"}, {"Meter", "Meter"}},
    {37, {"x10m", "x10m"}, {"10 Meter", "10 Meter"}},
    {38, {"x100m", "x100m"}, {"100 Meter", "100 Meter"}},
    {39, {"km", "km"}, {"Kilometer", "Kilometer"}},
    {40, {"in", "in"}, {"inch", "inch"}},
    {41, {"ft", "ft"}, {"foot", "foot"}},
    {42, {"yd", "yd"}, {"yard", "yard"}},
    {43, {"mi", "mi"}, {"mile", "mile"}},
    {48, {"x0.001 C", "x0.001 C"}, {"1/1000 degrees Celsius", "1/1000 Grad Celsius"}},
    {49, {"x0.01 C", "x0.01 C"}, {"1/100 degrees Celsius", "1/100 Grad Celsius"}},
    {50, {"x0.1 C", "x0.1 C"}, {"1/10 degrees Celsius", "1/10 Grad Celsius"}},
    {51, {"C", "C"}, {"Degrees Celsius", "Grad Celsius"}},
    {52, {"x0.001 K", "x0.001 K"}, {"1/1000 Kelvin", "1/1000 Kelvin"}},
    {53, {"x0.01 K", "x0.01 K"}, {"1/100 Kelvin", "1/100 Kelvin"}},
    {54, {"x0.1 K", "x0.1 K"}, {"1/10 Kelvin", "1/10 Kelvin"}},
    {55, {"K", "K"}, {"Kelvin", "Kelvin"}},
    {56, {"x0.001 F", "x0.001 F"}, {"0.001 degrees Fahrenheit", "0.001 Grad Fahrenheit"}},
    {57, {"x0.01 F", "x0.01 F"}, {"0.01 degrees Fahrenheit", "0.01 Grad Fahrenheit"}},
    {58, {"x0.1 F", "x0.1 F"}, {"0.1 degrees Fahrenheit", "0.1 Grad Fahrenheit"}},
    {59, {"F", "F"}, {"Degrees Fahrenheit", "Grad Fahrenheit"}},
    {64, {"nS/cm", "nS/cm"}, {"Nanosiemens", "NanoSiemens"}},
    {65, {"x0.01 uS/cm", "x0.01 uS/cm"}, {"1/100 Microsiemens", "1/100 Mykrosiemens"}},
    {66, {"x0.1 uS/cm", "x0.1 uS/cm"}, {"1/10 Microsiemens", "1/10 Mykrosiemens"}},
    {67, {"uS/cm", "uS/cm"}, {"Microsiemens", "Mykrosiemens"}},
    {68, {"mS/cm", "mS/cm"}, {"Millisiemens", "MilliSiemens"}},
    {80, {"x0.001 pH", "x0.001 pH"}, {"1/1000 pH", "1/1000 pH"}},
    {81, {"x0.01 pH", "x0.01 pH"}, {"1/100 pH", "1/100 pH"}},
    {82, {"x0.1 pH", "x0.1 pH"}, {"1/10 pH", "1/10 pH"}},
    {83, {"pH", "pH"}, {"pH", "pH"}},
    {145, {"mV", "mV"}, {"Millivolt", "Millivolt"}},
    {146, {"x0.01 V", "x0.01 V"}, {"1/100 Volt", "1/100 Volt"}},
    {147, {"x0.1 V", "x0.1 V"}, {"1/10 Volt", "1/10 Volt"}},
    {148, {"V", "V"}, {"Volt", "Volt"}},
    {149, {"KV", "KV"}, {"Kilovolt", "Kilovolt"}},
    {152, {"uA", "uA"}, {"Microampere", "Mykroampere"}},
    {153, {"mA", "mA"}, {"Milliampere", "Milliampere"}},
    {154, {"A", "A"}, {"Ampere", "Ampere"}},
    {155, {"KA", "KA"}, {"Kiloampere", "Kiloampere"}},
    {240, {"ns", "ns"}, {"Nanoseconds", "Nanosekunden"}},
    {241, {"us", "us"}, {"Microseconds", "Mykrosekunden"}},
    {242, {"ms", "ms"}, {"Milliseconds", "Millisekunden"}},
    {243, {"x0.01 s", "x0.01 s"}, {"1/100 seconds", "1/100 Sekunden"}},
    {244, {"x0.1 s", "x0.1 s"}, {"1/10 seconds", "1/10 Sekunden"}},
    {245, {"s", "s"}, {"Seconds", "Sekunden"}},
    {246, {"min.", "Min."}, {"Minutes", "Minuten"}},
    {247, {"hrs.", "Std."}, {"Hours", "Stunden"}},
    {248, {"d.", "Tg."}, {"Days", "Tage"}},
    {249, {"wk.", "Wo."}, {"Weeks", "Wochen"}},
    {250, {"mon", "Mon"}, {"Months", "Monate"}},
    {251, {"yr", "Jahr"}, {"Years", "Jahre"}},
};

// The result points into the static table, so it stays valid for the whole run and must not be
// deleted. Callers have to test for null, which stands for an id without a row.
const UnitRow *FindUnit(int32_t id) {
    for (const auto &row : kUnits)
        if (row.id == id)
            return &row;
    return nullptr;
}

// Serves both as the signal text of sensors that have none of their own and as the fallback for
// ids without a row. It has to be declared before kSensors, whose rows copy it.
const Pair kUnknown = {"unknown", "unbekannt"};

struct SensorRow {
    int32_t id;
    Pair name;
    Pair shortName;
    // Plain ASCII and not a Pair, since it does not change with the language; SensorIDToCode reads
    // it as Latin-1, so an umlaut in UTF-8 would come out wrong here.
    const char *code;
    Pair signal;
};

// Only the analog inputs 224, 225 and 232 have a signal text of their own. They share name, short
// name and code, so the signal is what tells them apart on screen.
const SensorRow kSensors[] = {
    {16, {"Relative pressure", "Relativdruck"}, {"Rel.press.", "Rel.druck"}, "DR", kUnknown},
    {17, {"Absolute pressure", "Absolutdruck"}, {"Abs.press.", "Abs.druck"}, "DR", kUnknown},
    {32, {"Level", "Pegel"}, {"Level", "Pegel"}, "DR", kUnknown},
    {48, {"Temperature", "Temperature"}, {"Temp.", "Temp."}, "T", kUnknown},
    {64, {"Conductivity", "Leitfähigkeit"}, {"Cond.", "Leitf."}, "LF", kUnknown},
    {80, {"pH value", "pH-Wert"}, {"pH value", "pH-Wert"}, "PH", kUnknown},
    {96, {"Redox potential", "Redoxpotential"}, {"Redox", "Redox"}, "RDX", kUnknown},
    {208, {"Voltage", "Spannung"}, {"Volt.", "Spg."}, "U", kUnknown},
    {224, {"Analog input", "Analogeingang"}, {"AI", "AI"}, "AI", {"0-20mA", "0-20mA"}},
    {225, {"Analog input", "Analogeingang"}, {"AI", "AI"}, "AI", {"4-20mA", "4-20mA"}},
    {232, {"Analog input", "Analogeingang"}, {"AI", "AI"}, "AI", {"0-10V", "0-10V"}},
    {240, {"Digital input", "Digitaleingang"}, {"DI", "DI"}, "DI", kUnknown},
};

// Works like FindUnit: first match wins, null for an id without a row. Id 0 has no row, which is
// why SensorIDToShortName handles it before searching.
const SensorRow *FindSensor(int32_t id) {
    for (const auto &row : kSensors)
        if (row.id == id)
            return &row;
    return nullptr;
}

// Common row shape of the tables searched by FindCode, so that a further code table needs no
// search function of its own.
struct CodeText {
    int32_t code;
    Pair text;
};

const CodeText kModelCodes[] = {
    {1, {"KVL10", "KVL10"}},  {3, {"KVL30", "KVL30"}},  {6, {"KVI00", "KVI00"}},  {8, {"KVP00", "KVP00"}},
    {9, {"KVP10", "KVP10"}},  {16, {"KVM10", "KVM10"}}, {17, {"KVM11", "KVM11"}}, {18, {"KVM15", "KVM15"}},
    {19, {"KVM16", "KVM16"}}, {20, {"KVM18", "KVM18"}}, {21, {"KVM19", "KVM19"}}, {22, {"KVM20", "KVM20"}},
    {23, {"KVM21", "KVM21"}}, {24, {"KVM22", "KVM22"}}, {26, {"KVM30", "KVM30"}}, {27, {"KVM31", "KVM31"}},
    {28, {"KVM32", "KVM32"}}, {30, {"KVM40", "KVM40"}}, {31, {"KVM50", "KVM50"}}, {40, {"PSION", "PSION"}},
    {56, {"PLX10", "PLX10"}}, {57, {"PLX30", "PLX30"}}, {58, {"MDL00", "MDL00"}}, {59, {"MDL01", "MDL01"}},
};

// Code 0 is a listed state with its own text, "undefined"; a code outside 0 to 7 gets "Status
// unknown" from RecStatusToText, so the two cases stay distinguishable.
const CodeText kRecStatus[] = {
    {0, {"undefined", "undefiniert"}},
    {1, {"not programmed", "nicht programmiert"}},
    {2, {"programmed", "programmiert"}},
    {3, {"Ctrl. programmed", "Strg. programmiert"}},
    {4, {"Waiting for start", "Warten auf Start"}},
    {5, {"Recording in progress", "Aufzeichnung läuft"}},
    {6, {"Rec. paused", "Aufz. unterbrochen"}},
    {7, {"Recording ended", "Aufzeichn. beendet"}},
};

// Rows 67, 113 to 115 and 122 are printf-style templates that are handed out unfilled. Both
// languages of such a row must keep the same placeholders in the same order, because whoever fills
// them passes the same arguments for either language. The empty row 0 is needed too: without it
// action 0 would read "unknown action".
const CodeText kLogActions[] = {
    {0, {"", ""}},
    {16, {"Recording started", "Aufzeichnung gestartet"}},
    {17, {"Recording paused", "Aufzeichnung unterbrochen"}},
    {18, {"Recording ended", "Aufzeichnung beendet"}},
    {32, {"Interval control", "Intervallsteuerung"}},
    {33, {"Table control", "Tabellensteuerung"}},
    {34, {"Event control", "Ereignissteuerung"}},
    {35, {"Manual control", "Manuelle Steuerung"}},
    {48, {"Data read", "Daten ausgelesen"}},
    {64, {"Sensor parameters saved", "Sensor Parameter gespeichert"}},
    {65, {"Sensor settings saved", "Sensor Einstellungen gespeichert"}},
    {66, {"Datum set", "Abstich eingestellt"}},
    {67, {"Datum RWL=%.2fm set", "Abstich RWSp=%.2fm eingestellt"}},
    {80, {"Measurement point data saved", "Messtellendaten gespeichert"}},
    {81, {"Extended measurement point information saved", "Erweiterte Messtelleninformation gespeichert"}},
    {82, {"Comment saved", "Kommentar gespeichert"}},
    {96, {"Modem settings saved", "Modem Einstellungen gespeichert"}},
    {112, {"Alarm settings saved", "Alarm Einstellungen gespeichert"}},
    {113, {"Alarm function for %s deleted", "Alarmfunktion für %s gelöscht"}},
    {114, {"Alarm function for %s switched on", "Alarmfunktion für %s eingeschaltet"}},
    {115, {"Alarm function for %s switched off", "Alarmfunktion für %s ausgeschaltet"}},
    {116, {"Alarm function released by user", "Alarmfunktion Freigabe durch Anwender"}},
    {117, {"Alarm function released after waiting period", "Alarmfunktion Freigabe nach Wartezeit"}},
    {118,
     {"Alarm function released after value fell below limit", "Alarmfunktion Freigabe nach Grenzwertunterschreitung"}},
    {120, {"Alarm triggered", "Alarm ausgelöst"}},
    {122, {"Alarm output setting: pulsed (duration: %dms)", "Einstellung Alarmausgang: Pulsierend (Dauer: %dms)"}},
    {123, {"Alarm output setting: set permanently", "Einstellung Alarmausgang: Permanent setzen"}},
    {224, {"Probe: module composition changed", "Sonde: Modul-Zusammensetzung geändert"}},
    {225, {"Probe: module composition reconstructed", "Sonde: Modul-Zusammensetzung rekonstruiert"}},
    {226, {"Probe: module composition reconstructed", "Sonde: Modul-Zusammensetzung rekonstruiert"}},
};

// Keyed by the constants of the header, which are also what ErrnoToIOError returns. A new constant
// needs a row here, otherwise its message falls back to "general input/output error".
const CodeText kIOErrors[] = {
    {kIOFileNotFound, {"File not found", "Datei nicht gefunden"}},
    {kIOPathNotFound,
     {"Path not found (folder does not exist or is not reachable)",
      "Pfad nicht gefunden (Ordner existiert nicht oder ist nicht erreichbar)"}},
    {kIOAccessDenied,
     {"Access denied (check write permissions or whether the file is locked)",
      "Zugriff verweigert (Schreibrechte oder Datei gesperrt pruefen)"}},
    {kIODriveMissing, {"Drive does not exist", "Laufwerk nicht vorhanden"}},
    {kIODriveNotReady, {"Drive not ready", "Laufwerk nicht bereit"}},
    {kIOFileLocked, {"File locked by another program", "Datei von einem anderen Programm gesperrt"}},
    {kIOReadError, {"Read error", "Lesefehler"}},
    {kIOWriteError, {"Write error", "Schreibfehler"}},
    {kIOFileNotAssigned, {"File not assigned", "Datei nicht zugewiesen"}},
    {kIOFileNotOpen, {"File not opened", "Datei nicht geoeffnet"}},
    {kIOFileNotOpenForInput, {"File not opened for input", "Datei nicht fuer Eingabe geoeffnet"}},
    {kIOFileNotOpenForOutput, {"File not opened for output", "Datei nicht fuer Ausgabe geoeffnet"}},
    {kIODiskFull, {"Disk full", "Datentraeger voll"}},
};

// Taking the array by reference lets the compiler deduce N, so the tables need neither a length
// argument nor an end marker. A pointer parameter would lose the size and the range loop would not
// compile.
template <size_t N> const CodeText *FindCode(const CodeText (&table)[N], int32_t code) {
    for (const auto &row : table)
        if (row.code == code)
            return &row;
    return nullptr;
}

// Groups relative pressure (16) with level (32), because both read as a level over the sensor in
// mode 0. Absolute pressure (17) is left out, and the mode functions test for it separately.
bool IsLevelSensor(int32_t aSensorID) { return aSensorID == 16 || aSensorID == 32; }

} // namespace

// An id without a row gives an empty string and not "unknown", so the result can be appended to a
// value without showing a false unit.
QString UnitIDToSymbol(int32_t aUnitID) {
    const UnitRow *row = FindUnit(aUnitID);
    return row ? Pick(row->symbol) : QString();
}

QString UnitIDToName(int32_t aUnitID) {
    const UnitRow *row = FindUnit(aUnitID);
    return row ? Pick(row->name) : QString();
}

QString SensorIDToName(int32_t aSensorID) {
    const SensorRow *row = FindSensor(aSensorID);
    return Pick(row ? row->name : kUnknown);
}

// Without this early case id 0 would find no row and show the full word "unknown" instead of the
// abbreviation; other ids without a row do show the full word.
QString SensorIDToShortName(int32_t aSensorID) {
    if (aSensorID == 0)
        return Pick({"unkn.", "unbek."});
    const SensorRow *row = FindSensor(aSensorID);
    return Pick(row ? row->shortName : kUnknown);
}

QString SensorIDToCode(int32_t aSensorID) {
    const SensorRow *row = FindSensor(aSensorID);
    return QString::fromLatin1(row ? row->code : "?");
}

// "unknown" does not prove that the id is missing from the table: sensor 48 has a row but no
// signal text and gives the same answer as an unlisted id.
QString SensorIDToSignalName(int32_t aSensorID) {
    const SensorRow *row = FindSensor(aSensorID);
    return Pick(row ? row->signal : kUnknown);
}

// Only an empty alias is replaced; one made of blanks counts as given and is shown as it is.
QString SensorDisplayName(int32_t aSensorID, const QString &aAliasName) {
    return aAliasName.isEmpty() ? SensorIDToName(aSensorID) : aAliasName;
}

// The base range comes last here but second in RangeSuffix, so the arguments are reordered in the
// call. For sensor 17 without alias name or unit and with base range "0..10", the English caption
// is "Absolute pressure [0..10]".
QString SensorCaption(int32_t aSensorID, const QString &aAliasName, const QString &aAliasUnit, double aAliasMin,
                      double aAliasMax, const QString &aBaseRange) {
    return SensorDisplayName(aSensorID, aAliasName) + RangeSuffix(aAliasUnit, aBaseRange, aAliasMin, aAliasMax);
}

QString RangeSuffix(const QString &aAliasUnit, const QString &aBaseRange, double aMin, double aMax) {
    if (aAliasUnit.isEmpty())
        return QStringLiteral(" [%1]").arg(aBaseRange);
    // nearbyint follows the current rounding mode, by default halves to even: 2.5 and 3.5 become 2
    // and 4. The cast makes arg print an integer without decimals. The unit is filled in last,
    // because a later arg call would also replace a placeholder such as "%2" inside the user's
    // text.
    return QStringLiteral(" [%1..%2 %3]")
        .arg(static_cast<long long>(std::nearbyint(aMin)))
        .arg(static_cast<long long>(std::nearbyint(aMax)))
        .arg(aAliasUnit);
}

QString TypeIDToModelCode(int32_t aTypeID) {
    const CodeText *row = FindCode(kModelCodes, aTypeID);
    return Pick(row ? row->text : Pair{"Unknown type", "Unbekannter Typ"});
}

// Unlike the long and short variants, this one knows no sensor, so mode 0 is always empty, and a
// mode outside 0 to 4 reads "unknown" instead of "".
QString ModeIDToText(int32_t aModeID) {
    switch (aModeID) {
    case 0: return QString();
    case 1: return Pick({"normalized", "normiert"});
    case 2: return Pick({"Datum ROK", "Abstich ROK"});
    case 3: return Pick({"Datum GOK", "Abstich GOK"});
    case 4: return Pick({"Level MSL", "Pegel NN."});
    default: return Pick(kUnknown);
    }
}

// Only mode 0 looks at the sensor, since the value as measured means something different for each
// quantity. For sensors other than 16, 17 and 32 it gives "", and the caller has to provide a text
// itself.
QString ModeIDToLongText(int32_t aModeID, int32_t aSensorID) {
    switch (aModeID) {
    case 0:
        if (IsLevelSensor(aSensorID))
            return Pick({"Level over sensor", "Pegel ueber Sensor"});
        if (aSensorID == 17)
            return Pick({"Absolute pressure", "Absolutdruck"});
        return QString();
    case 1: return Pick({"Normalized value", "Normierter Wert"});
    case 2: return Pick({"Datum relative to ROK", "Abstich bzgl. ROK"});
    case 3: return Pick({"Datum relative to GOK", "Abstich bzgl. GOK"});
    case 4: return Pick({"Level above MSL.", "Pegel ueber NN."});
    default: return QString();
    }
}

// Follows the same cases as ModeIDToLongText with shorter wording, so a new mode or sensor case
// has to be added to both.
QString ModeIDToShortText(int32_t aModeID, int32_t aSensorID) {
    switch (aModeID) {
    case 0:
        if (IsLevelSensor(aSensorID))
            return Pick({"Level o.Sen.", "Pegel ü.Sen."});
        if (aSensorID == 17)
            return Pick({"Absolute pressure", "Absolutdruck"});
        return QString();
    case 1: return Pick({"normalized", "normiert"});
    case 2: return Pick({"Datum ROK", "Abstich ROK"});
    case 3: return Pick({"Datum GOK", "Abstich GOK"});
    case 4: return Pick({"Level a.MSL", "Pegel u.NN."});
    default: return QString();
    }
}

// Fills the gap the short text leaves in mode 0: sensors 16, 17 and 32 use it, the others show
// their name, so sensor 51 without a row reads "unknown" and not "". Mode 1 builds on the short
// sensor name; sensor 64 gives "Cond. norm." in English. Modes 2 to 4 do not depend on the sensor.
QString ModeIDToCaption(int32_t aModeID, int32_t aSensorID) {
    switch (aModeID) {
    case 0:
        if (IsLevelSensor(aSensorID) || aSensorID == 17)
            return ModeIDToShortText(0, aSensorID);
        return SensorIDToName(aSensorID);
    case 1: return SensorIDToShortName(aSensorID) + QStringLiteral(" norm.");
    case 2:
    case 3:
    case 4: return ModeIDToShortText(aModeID, aSensorID);
    default: return QString();
    }
}

// Codes with a template row return it with its placeholders, for example "Alarm function for %s
// deleted" for 113; the caller fills it in.
QString LogActionToText(int32_t aAction) {
    const CodeText *row = FindCode(kLogActions, aAction);
    return Pick(row ? row->text : Pair{"unknown action", "unbekannte Aktion"});
}

QString RestartText() { return Pick({"Restart after system failure", "Neustart nach Systemausfall"}); }

// Multi data loggers number their actions differently, so kLogActions cannot be used for them: 17
// is a restart here but a pause there, and 18 is a pause here but the end of recording there.
// Choose the function by the device that wrote the log.
QString LogActionToTextMDL(int32_t aAction) {
    switch (aAction) {
    case 0: return QString();
    case 16: return Pick({"Recording started", "Aufzeichnung gestartet"});
    case 17: return RestartText();
    case 18: return Pick({"Recording paused", "Aufzeichnung unterbrochen"});
    case 19: return Pick({"Recording ended", "Aufzeichnung beendet"});
    default: return Pick({"unknown action", "unbekannte Aktion"});
    }
}

QString RecStatusToText(int32_t aStatus) {
    const CodeText *row = FindCode(kRecStatus, aStatus);
    return Pick(row ? row->text : Pair{"Status unknown", "Status unbekannt"});
}

QString IOErrorToText(int32_t aCode) {
    const CodeText *row = FindCode(kIOErrors, aCode);
    return Pick(row ? row->text : Pair{"general input/output error", "allgemeiner Ein/Ausgabe Fehler"});
}

// The std::runtime_error base is built first and keeps the message as UTF-8 for what(), while
// Message keeps the QString. Both are fixed in the language current at construction and do not
// follow a later switch.
EKVFileError::EKVFileError(const QString &aMessage, const QString &aPath)
    : std::runtime_error(aMessage.toStdString()), Message(aMessage), Path(aPath) {}

namespace {
// Path and detail are added only when present, so no stray colon or brackets appear. Code 2 with
// path "a.dat" and detail "x" gives "File not found: a.dat (x)" in English.
QString IOMessage(int32_t aCode, const QString &aPath, const QString &aDetail) {
    QString text = IOErrorToText(aCode);
    if (!aPath.isEmpty())
        text += QStringLiteral(": ") + aPath;
    if (!aDetail.isEmpty())
        text += QStringLiteral(" (") + aDetail + QLatin1Char(')');
    return text;
}
} // namespace

// The path goes into the message and also separately to the base class, so a handler can read Path
// and ErrorCode without parsing the translated text.
EInOutError::EInOutError(int32_t aCode, const QString &aPath, const QString &aDetail)
    : EKVFileError(IOMessage(aCode, aPath, aDetail), aPath), ErrorCode(aCode) {}

// The caller passes errno as a value, so the file checks made here cannot disturb it before
// strerror reads it. The function throws even for 0, then with code 0 and the general error text.
void RaiseIOErrorFromErrno(int aErrno, const QString &aPath, bool aWriting) {
    int32_t code = ErrnoToIOError(aErrno, aWriting);
    // Linux says ENOENT for a missing folder too; the suite tells the two apart.
    if (aErrno == ENOENT && !aPath.isEmpty() && !QFileInfo(QFileInfo(aPath).absolutePath()).isDir())
        code = kIOPathNotFound;
    // strerror may reuse its buffer on the next call, so the text is converted into a QString at
    // once. Its encoding is that of the locale, hence fromLocal8Bit and not fromUtf8.
    throw EInOutError(code, aPath, QString::fromLocal8Bit(std::strerror(aErrno)));
}

// Several errno values share one code, so the result cannot be mapped back. An unlisted value such
// as EIO gives 101 when writing and 100 when reading, which makes aWriting matter only for values
// outside the table.
int32_t ErrnoToIOError(int aErrno, bool aWriting) {
    // One table from the Linux error numbers to the codes the suite reports.
    struct Map {
        int err;
        int32_t code;
    };
    static const Map kMap[] = {
        {ENOENT, kIOFileNotFound},       {ENOTDIR, kIOPathNotFound},    {ELOOP, kIOPathNotFound},
        {ENAMETOOLONG, kIOPathNotFound}, {EACCES, kIOAccessDenied},     {EPERM, kIOAccessDenied},
        {EROFS, kIOAccessDenied},        {EISDIR, kIOAccessDenied},     {ENODEV, kIODriveMissing},
        {ENXIO, kIODriveMissing},        {ENOMEDIUM, kIODriveNotReady}, {EBUSY, kIOFileLocked},
        {ETXTBSY, kIOFileLocked},        {EAGAIN, kIOFileLocked},       {ENOSPC, kIODiskFull},
        {EDQUOT, kIODiskFull},           {EFBIG, kIODiskFull},          {EBADF, kIOFileNotOpen},
    };
    // Must come before the search: 0 has no entry, so success would otherwise be reported as a
    // read or write error.
    if (aErrno == 0)
        return 0;
    for (const auto &m : kMap)
        if (m.err == aErrno)
            return m.code;
    return aWriting ? kIOWriteError : kIOReadError;
}

QString PadString(const QString &aText, int32_t aLen, int32_t aMode, QChar aPad) {
    // Leaving early for a text that is long enough also keeps the fill count below positive. With
    // "7", length 3 and "0", mode 1 gives "700" and mode 2 "007".
    if ((aMode != 1 && aMode != 2) || aText.size() >= aLen)
        return aText;
    const QString pad(aLen - aText.size(), aPad);
    return aMode == 1 ? aText + pad : pad + aText;
}

// Expects a bare file name, since the letters are counted from its start; a folder in front would
// shift them. An unlisted device letter gives the number without a prefix.
QString DeviceTextOfFileName(const QString &aName) {
    const QString name = aName.toUpper();
    // The size test protects at(), which must not be called beyond the end; a shorter name gets a
    // null character and falls to the default case.
    const QChar kind = name.size() > 1 ? name.at(1) : QChar();
    QString prefix;
    switch (kind.unicode()) {
    case 'B': prefix = QStringLiteral("PELLAM #"); break;
    case 'I': prefix = QStringLiteral("KVI #"); break;
    case 'L': prefix = QStringLiteral("KVL #"); break;
    case 'M': prefix = QStringLiteral("MDL #"); break;
    case 'P': prefix = QStringLiteral("KVP #"); break;
    case 'U': prefix = QStringLiteral("PLEXA #"); break;
    default: break;
    }
    bool ok = false;
    // One character that is not a hexadecimal digit makes the whole conversion fail and gives 0.
    // "AM12A7" reads only "12A" and gives "MDL #298", while "AL12A7" reads "12A7" and gives "KVL
    // #4775".
    const uint serial = name.mid(2, kind == QLatin1Char('M') ? 3 : 4).toUInt(&ok, 16);
    return prefix + QString::number(ok ? serial : 0u);
}

QString IntToBinStr(uint32_t aValue) { return aValue == 0 ? QString() : QString::number(aValue, 2); }

// Because IntToBinStr gives "" for 0, the padding alone produces the zeros: 0 with 4 digits is
// "0000", 5 with 4 digits "0101". A longer number is not cut: 5 with 2 digits stays "101".
QString IntToBinStrPad(uint32_t aValue, uint8_t aDigits) {
    return IntToBinStr(aValue).rightJustified(aDigits, QLatin1Char('0'));
}

QString SecondsToDurationStr(int32_t aSeconds) {
    constexpr int32_t kSecondsPerDay = 86400;
    constexpr int32_t kSecondsPerHour = 3600;
    constexpr int32_t kSecondsPerMinute = 60;
    if (aSeconds < 1)
        return QStringLiteral("0 s");
    const int32_t days = aSeconds / kSecondsPerDay;
    // The operators run from left to right: first the rest of the day, then the hours in it.
    // Minutes and seconds need no such chain, as a day is a whole number of hours and an hour of
    // minutes. 90061 gives 1, 1, 1 and 1.
    const int32_t hours = aSeconds % kSecondsPerDay / kSecondsPerHour;
    const int32_t minutes = aSeconds % kSecondsPerHour / kSecondsPerMinute;
    const int32_t seconds = aSeconds % kSecondsPerMinute;
    QString result;
    // Parts that are zero are left out, so 3600 gives "1 hrs. " in English, with the blank at the
    // end because no seconds follow.
    if (days)
        result += QStringLiteral("%1 %2 ").arg(days).arg(UnitIDToSymbol(248));
    if (hours)
        result += QStringLiteral("%1 %2 ").arg(hours).arg(UnitIDToSymbol(247));
    if (minutes)
        result += QStringLiteral("%1 %2 ").arg(minutes).arg(UnitIDToSymbol(246));
    if (seconds)
        result += QStringLiteral("%1 %2").arg(seconds).arg(UnitIDToSymbol(245));
    return result;
}

// Works on a copy because replace changes the string in place. Every dot is replaced, so "1.234.5"
// becomes "1,234,5".
QString DotToComma(const QString &aText) {
    QString s = aText;
    return s.replace(QLatin1Char('.'), QLatin1Char(','));
}

QString CommaToDot(const QString &aText) {
    QString s = aText;
    return s.replace(QLatin1Char(','), QLatin1Char('.'));
}

QString ComIndexToName(int32_t aIndex) {
    constexpr int32_t kComPorts = 16;
    if (aIndex < 0 || aIndex >= kComPorts)
        return QString();
    return QStringLiteral("COM%1").arg(aIndex + 1);
}

QString PadToLength(const QString &aText, bool aLeft, int32_t aLen, const QString &aFill) {
    // Length 0 means "leave as it is" and has to be tested before the cut, which would otherwise
    // empty the text.
    if (aLen == 0)
        return aText;
    // The cut comes before the test for an empty fill, so a text is shortened even when no fill is
    // given. A negative length gives "".
    if (aLen < aText.size())
        return aLen < 0 ? QString() : aText.left(aLen);
    // An empty fill must leave here, since the loop below would never make the text longer and
    // would not end.
    if (aLen == aText.size() || aFill.isEmpty())
        return aText;
    QString result = aText;
    // The fill is added whole and never trimmed: "7" with length 4 and fill "ab" grows to "7ab"
    // and then "7abab", five characters.
    while (result.size() < aLen)
        result = aLeft ? aFill + result : result + aFill;
    return result;
}

// Gives the wording of ModeIDToLongText for modes 1 to 4 but needs no sensor, so mode 0 has no
// text. LangText is called directly here, German first, the reverse of a Pair.
QString ModeIDToSuffix(int32_t aModeID) {
    switch (aModeID) {
    case 1: return LangText(QStringLiteral("Normierter Wert"), QStringLiteral("Normalized value"));
    case 2: return LangText(QStringLiteral("Abstich bzgl. ROK"), QStringLiteral("Datum relative to ROK"));
    case 3: return LangText(QStringLiteral("Abstich bzgl. GOK"), QStringLiteral("Datum relative to GOK"));
    case 4: return LangText(QStringLiteral("Pegel ueber NN."), QStringLiteral("Level above MSL."));
    default: return QString();
    }
}

// Modes 3 and 4 are valid for ModeIDToSuffix but not for an analog input, so only 1 and 2 are
// passed on.
QString AIModeIDToSuffix(int32_t aModeID) {
    switch (aModeID) {
    case 0: return QString();
    case 1:
    case 2: return ModeIDToSuffix(aModeID);
    default: return LangText(QStringLiteral("unbekannte Umrechnungsart"), QStringLiteral("unknown conversion type"));
    }
}

QString PadWithChar(const QString &aText, int32_t aLen, int32_t aMode, QChar aFill) {
    if ((aMode != 1 && aMode != 2) || aText.size() >= aLen)
        return aText;
    const QString fill(aLen - aText.size(), aFill);
    return aMode == 1 ? aText + fill : fill + aText;
}

QString IPv4ToText(int32_t a, int32_t b, int32_t c, int32_t d) {
    return QStringLiteral("%1.%2.%3.%4").arg(a).arg(b).arg(c).arg(d);
}

// The parts are gathered in a local array and copied out only after all four have parsed, so a
// failure at the last one still leaves the outputs at 0.
bool TextToIPv4(const QString &aText, int32_t &a, int32_t &b, int32_t &c, int32_t &d) {
    a = b = c = d = 0;
    int32_t parts[4] = {};
    int from = 0;
    for (int i = 0; i < 4; ++i) {
        // The last part runs to the end of the text instead of to a dot. In "1.2.3.4.5" it is
        // therefore "4.5", which is no integer, and the call fails. Blanks around a part are
        // trimmed.
        const int dot = i < 3 ? aText.indexOf(QLatin1Char('.'), from) : int(aText.size());
        if (dot < 0)
            return false;
        bool ok = false;
        parts[i] = aText.mid(from, dot - from).trimmed().toInt(&ok, 10);
        if (!ok)
            return false;
        from = dot + 1;
    }
    a = parts[0];
    b = parts[1];
    c = parts[2];
    d = parts[3];
    return true;
}
