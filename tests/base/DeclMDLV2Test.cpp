/*
 * Compares id-to-text lookups, unit lists, padding and number helpers, error code mapping and
 * channel masks with exact expected values. The larger lookups are tables of rows which a loop
 * feeds to the functions under test, and where the text depends on the language the loop runs once
 * in English and once in German. That language is the global CachedLanguage, so the tests that
 * change it hold a guard that puts the old value back. Ids that have no entry stand in the tables
 * too, which fixes the fallback texts as firmly as the regular ones. The unit list tests also
 * check that list position and unit id convert into each other.
 */
#include "base/KVChannels.h"
#include "base/KVDbsTools.h"
#include "base/KVDecl_MDLV2.h"
#include "base/KVLocalization.h"
#include "base/KVSetOfPrb.h"

#include <cerrno>
#include <gtest/gtest.h>

namespace {

// Remembers the language at construction and restores it in the destructor, so it also works when
// an ASSERT leaves the test early. Without it, the next test would start in whatever language this
// one set last.
struct LanguageGuard {
    int saved = CachedLanguage;
    ~LanguageGuard() { CachedLanguage = saved; }
};

// The expected texts hold umlauts as UTF-8 bytes, so they are decoded explicitly before being
// compared with a QString.
QString U(const char *s) { return QString::fromUtf8(s); }

// Runs a check once in English and once in German.
template <typename F> void InBothLanguages(F check) {
    // The guard has to come before the first assignment, because it takes the language it finds at
    // that moment as the one to restore.
    LanguageGuard guard;
    CachedLanguage = kLangEnglish;
    // The flag tells the check which language is active, true for English, so that it can pick the
    // matching column of its table.
    check(true);
    CachedLanguage = kLangGerman;
    check(false);
}

// One unit id with its symbol and its full name in each language. An id without a unit has four
// empty strings.
struct UnitCase {
    int id;
    const char *symEn, *symDe, *nameEn, *nameDe;
};

// The ids form blocks with gaps between them, so a lookup can't assume consecutive numbers. Names
// are compared letter by letter, including their case and the scale prefix, for example "1/100
// Kelvin" for 53. The symbols differ between the languages only for 246 to 251, such as "hrs." and
// "Std." for 247. The rows at the end try ids next to a block, such as 22 after 21, 156 after 155
// and 252 after 251, as well as a negative one; they must give empty strings, not an "unknown"
// text.
const UnitCase kUnitCases[] = {
    {0, "", "", "", ""},
    {16, "Pa", "Pa", "Pascal", "Pascal"},
    {17, "hPa", "hPa", "Hectopascal", "Hektopascal"},
    {18, "kPa", "kPa", "Kilopascal", "Kilopascal"},
    {19, "MPa", "MPa", "Megapascal", "Megapascal"},
    {20, "mbar", "mbar", "Millibar", "Millibar"},
    {21, "bar", "bar", "Bar", "Bar"},
    {32, "1/10 mm", "1/10 mm", "1/10 Millimeter", "1/10 Millimeter"},
    {33, "mm", "mm", "Millimeter", "Millimeter"},
    {34, "cm", "cm", "Centimeter", "Zentimeter"},
    {35, "dm", "dm", "Decimeter", "Dezimeter"},
    {36, "m", "m", "Meter", "Meter"},
    {37, "x10m", "x10m", "10 Meter", "10 Meter"},
    {38, "x100m", "x100m", "100 Meter", "100 Meter"},
    {39, "km", "km", "Kilometer", "Kilometer"},
    {40, "in", "in", "inch", "inch"},
    {41, "ft", "ft", "foot", "foot"},
    {42, "yd", "yd", "yard", "yard"},
    {43, "mi", "mi", "mile", "mile"},
    {48, "x0.001 C", "x0.001 C", "1/1000 degrees Celsius", "1/1000 Grad Celsius"},
    {49, "x0.01 C", "x0.01 C", "1/100 degrees Celsius", "1/100 Grad Celsius"},
    {50, "x0.1 C", "x0.1 C", "1/10 degrees Celsius", "1/10 Grad Celsius"},
    {51, "C", "C", "Degrees Celsius", "Grad Celsius"},
    {52, "x0.001 K", "x0.001 K", "1/1000 Kelvin", "1/1000 Kelvin"},
    {53, "x0.01 K", "x0.01 K", "1/100 Kelvin", "1/100 Kelvin"},
    {54, "x0.1 K", "x0.1 K", "1/10 Kelvin", "1/10 Kelvin"},
    {55, "K", "K", "Kelvin", "Kelvin"},
    {56, "x0.001 F", "x0.001 F", "0.001 degrees Fahrenheit", "0.001 Grad Fahrenheit"},
    {57, "x0.01 F", "x0.01 F", "0.01 degrees Fahrenheit", "0.01 Grad Fahrenheit"},
    {58, "x0.1 F", "x0.1 F", "0.1 degrees Fahrenheit", "0.1 Grad Fahrenheit"},
    {59, "F", "F", "Degrees Fahrenheit", "Grad Fahrenheit"},
    {64, "nS/cm", "nS/cm", "Nanosiemens", "NanoSiemens"},
    {65, "x0.01 uS/cm", "x0.01 uS/cm", "1/100 Microsiemens", "1/100 Mykrosiemens"},
    {66, "x0.1 uS/cm", "x0.1 uS/cm", "1/10 Microsiemens", "1/10 Mykrosiemens"},
    {67, "uS/cm", "uS/cm", "Microsiemens", "Mykrosiemens"},
    {68, "mS/cm", "mS/cm", "Millisiemens", "MilliSiemens"},
    {80, "x0.001 pH", "x0.001 pH", "1/1000 pH", "1/1000 pH"},
    {81, "x0.01 pH", "x0.01 pH", "1/100 pH", "1/100 pH"},
    {82, "x0.1 pH", "x0.1 pH", "1/10 pH", "1/10 pH"},
    {83, "pH", "pH", "pH", "pH"},
    {145, "mV", "mV", "Millivolt", "Millivolt"},
    {146, "x0.01 V", "x0.01 V", "1/100 Volt", "1/100 Volt"},
    {147, "x0.1 V", "x0.1 V", "1/10 Volt", "1/10 Volt"},
    {148, "V", "V", "Volt", "Volt"},
    {149, "KV", "KV", "Kilovolt", "Kilovolt"},
    {152, "uA", "uA", "Microampere", "Mykroampere"},
    {153, "mA", "mA", "Milliampere", "Milliampere"},
    {154, "A", "A", "Ampere", "Ampere"},
    {155, "KA", "KA", "Kiloampere", "Kiloampere"},
    {240, "ns", "ns", "Nanoseconds", "Nanosekunden"},
    {241, "us", "us", "Microseconds", "Mykrosekunden"},
    {242, "ms", "ms", "Milliseconds", "Millisekunden"},
    {243, "x0.01 s", "x0.01 s", "1/100 seconds", "1/100 Sekunden"},
    {244, "x0.1 s", "x0.1 s", "1/10 seconds", "1/10 Sekunden"},
    {245, "s", "s", "Seconds", "Sekunden"},
    {246, "min.", "Min.", "Minutes", "Minuten"},
    {247, "hrs.", "Std.", "Hours", "Stunden"},
    {248, "d.", "Tg.", "Days", "Tage"},
    {249, "wk.", "Wo.", "Weeks", "Wochen"},
    {250, "mon", "Mon", "Months", "Monate"},
    {251, "yr", "Jahr", "Years", "Jahre"},
    // Ids without a row, including the decimal scale steps.
    {1, "", "", "", ""},
    {5, "", "", "", ""},
    {22, "", "", "", ""},
    {156, "", "", "", ""},
    {252, "", "", "", ""},
    {-1, "", "", "", ""},
};

TEST(UnitTexts, EveryUnitIdHasItsSymbolAndNameInBothLanguages) {
    InBothLanguages([](bool en) {
        for (const auto &c : kUnitCases) {
            // The id and the language go into the failure message, since one expectation covers
            // the whole table in two passes.
            EXPECT_EQ(UnitIDToSymbol(c.id), U(en ? c.symEn : c.symDe)) << c.id << " en=" << en;
            EXPECT_EQ(UnitIDToName(c.id), U(en ? c.nameEn : c.nameDe)) << c.id << " en=" << en;
        }
    });
}

// Expected name, short name, code and signal name of one sensor id. The code has a single column
// because it must be the same in both languages.
struct SensorCase {
    int id;
    const char *nameEn, *nameDe, *shortEn, *shortDe, *code, *sigEn, *sigDe;
};

// Only 224, 225 and 232 have a signal range of their own; the other rows expect the unknown text
// for the signal even though the sensor itself is known. Id 0 differs from other ids without a
// sensor: its short name is the abbreviated "unkn." or "unbek.", while 33 and 255 give the full
// word. The code of an unknown sensor is "?" in either language.
const SensorCase kSensorCases[] = {
    {16, "Relative pressure", "Relativdruck", "Rel.press.", "Rel.druck", "DR", "unknown", "unbekannt"},
    {17, "Absolute pressure", "Absolutdruck", "Abs.press.", "Abs.druck", "DR", "unknown", "unbekannt"},
    {32, "Level", "Pegel", "Level", "Pegel", "DR", "unknown", "unbekannt"},
    {48, "Temperature", "Temperature", "Temp.", "Temp.", "T", "unknown", "unbekannt"},
    {64, "Conductivity", "Leitfähigkeit", "Cond.", "Leitf.", "LF", "unknown", "unbekannt"},
    {80, "pH value", "pH-Wert", "pH value", "pH-Wert", "PH", "unknown", "unbekannt"},
    {96, "Redox potential", "Redoxpotential", "Redox", "Redox", "RDX", "unknown", "unbekannt"},
    {208, "Voltage", "Spannung", "Volt.", "Spg.", "U", "unknown", "unbekannt"},
    {224, "Analog input", "Analogeingang", "AI", "AI", "AI", "0-20mA", "0-20mA"},
    {225, "Analog input", "Analogeingang", "AI", "AI", "AI", "4-20mA", "4-20mA"},
    {232, "Analog input", "Analogeingang", "AI", "AI", "AI", "0-10V", "0-10V"},
    {240, "Digital input", "Digitaleingang", "DI", "DI", "DI", "unknown", "unbekannt"},
    {0, "unknown", "unbekannt", "unkn.", "unbek.", "?", "unknown", "unbekannt"},
    {33, "unknown", "unbekannt", "unknown", "unbekannt", "?", "unknown", "unbekannt"},
    {255, "unknown", "unbekannt", "unknown", "unbekannt", "?", "unknown", "unbekannt"},
};

TEST(SensorTexts, EverySensorIdHasItsColumnsInBothLanguages) {
    InBothLanguages([](bool en) {
        for (const auto &c : kSensorCases) {
            EXPECT_EQ(SensorIDToName(c.id), U(en ? c.nameEn : c.nameDe)) << c.id;
            EXPECT_EQ(SensorIDToShortName(c.id), U(en ? c.shortEn : c.shortDe)) << c.id;
            EXPECT_EQ(SensorIDToCode(c.id), U(c.code)) << c.id;
            EXPECT_EQ(SensorIDToSignalName(c.id), U(en ? c.sigEn : c.sigDe)) << c.id;
        }
    });
}

// A caption is the alias, or the sensor name when the alias is empty, followed by a range in
// brackets. The range comes from one of two sources, and the unit argument decides which.
TEST(SensorTexts, CaptionUsesTheAliasAndTheRangeSuffix) {
    LanguageGuard guard;
    CachedLanguage = kLangEnglish;
    EXPECT_EQ(SensorDisplayName(32, ""), "Level");
    EXPECT_EQ(SensorDisplayName(32, "Brunnen 3"), "Brunnen 3");
    // With an empty unit the two numbers are ignored and the ready-made range text is shown. With
    // a unit, as in the next calls, the numbers and the unit are shown and the range text is
    // ignored.
    EXPECT_EQ(SensorCaption(32, "", "", 0, 0, "0..10 m"), "Level [0..10 m]");
    // Halves round to the even neighbour: 0.5 -> 0, 2.5 -> 2.
    EXPECT_EQ(SensorCaption(32, "", "cm", 0.5, 2.5, "0..10 m"), "Level [0..2 cm]");
    // The alias replaces the name, and rounding works below zero too: -1.5 lies halfway and goes
    // to the even -2, while 99.6 goes to the nearest whole number, 100.
    EXPECT_EQ(SensorCaption(48, "Wasser", "F", -1.5, 99.6, "x"), "Wasser [-2..100 F]");
    // The suffix brings its own leading blank, so it can be appended directly to a name. The
    // numbers 1 and 2 have no effect here because the unit is empty.
    EXPECT_EQ(RangeSuffix("", "0..20 mA", 1, 2), " [0..20 mA]");
}

// One pair of mode and sensor with four texts per language. The plain text depends on the mode
// alone; the long text, the short text and the caption also take the sensor.
struct ModeCase {
    int mode, sensor;
    const char *textEn, *textDe, *longEn, *longDe, *shortEn, *shortDe, *capEn, *capDe;
};

// In mode 0 the sensor decides: 16 and 32 give the level over the sensor, 17 gives absolute
// pressure, and 48 and 64 have no long or short text, so their caption falls back to the sensor
// name. In mode 1 the caption is built from the sensor's short name plus " norm.", for example
// "Rel.press. norm." for 16. In the rows for modes 2 to 4 the caption equals the short text. An
// unknown mode such as 5 has only the plain text "unknown" and leaves the other three empty.
const ModeCase kModeCases[] = {
    {0, 16, "", "", "Level over sensor", "Pegel ueber Sensor", "Level o.Sen.", "Pegel ü.Sen.", "Level o.Sen.",
     "Pegel ü.Sen."},
    {0, 32, "", "", "Level over sensor", "Pegel ueber Sensor", "Level o.Sen.", "Pegel ü.Sen.", "Level o.Sen.",
     "Pegel ü.Sen."},
    {0, 17, "", "", "Absolute pressure", "Absolutdruck", "Absolute pressure", "Absolutdruck", "Absolute pressure",
     "Absolutdruck"},
    {0, 48, "", "", "", "", "", "", "Temperature", "Temperature"},
    {0, 64, "", "", "", "", "", "", "Conductivity", "Leitfähigkeit"},
    {1, 16, "normalized", "normiert", "Normalized value", "Normierter Wert", "normalized", "normiert",
     "Rel.press. norm.", "Rel.druck norm."},
    {1, 48, "normalized", "normiert", "Normalized value", "Normierter Wert", "normalized", "normiert", "Temp. norm.",
     "Temp. norm."},
    {2, 32, "Datum ROK", "Abstich ROK", "Datum relative to ROK", "Abstich bzgl. ROK", "Datum ROK", "Abstich ROK",
     "Datum ROK", "Abstich ROK"},
    {3, 32, "Datum GOK", "Abstich GOK", "Datum relative to GOK", "Abstich bzgl. GOK", "Datum GOK", "Abstich GOK",
     "Datum GOK", "Abstich GOK"},
    {4, 16, "Level MSL", "Pegel NN.", "Level above MSL.", "Pegel ueber NN.", "Level a.MSL", "Pegel u.NN.",
     "Level a.MSL", "Pegel u.NN."},
    {5, 16, "unknown", "unbekannt", "", "", "", "", "", ""},
    {255, 48, "unknown", "unbekannt", "", "", "", "", "", ""},
};

TEST(ModeTexts, EveryModeHasItsColumnsAndCaptionInBothLanguages) {
    InBothLanguages([](bool en) {
        for (const auto &c : kModeCases) {
            // The four expectations below carry no message of their own, so this trace names the
            // row and the language for whichever of them fails.
            SCOPED_TRACE(testing::Message() << "mode " << c.mode << " sensor " << c.sensor << " en=" << en);
            EXPECT_EQ(ModeIDToText(c.mode), U(en ? c.textEn : c.textDe));
            EXPECT_EQ(ModeIDToLongText(c.mode, c.sensor), U(en ? c.longEn : c.longDe));
            EXPECT_EQ(ModeIDToShortText(c.mode, c.sensor), U(en ? c.shortEn : c.shortDe));
            EXPECT_EQ(ModeIDToCaption(c.mode, c.sensor), U(en ? c.capEn : c.capDe));
        }
    });
}

// Model codes don't depend on the language, but the text for an unknown id does. That is why the
// known ids also run in both passes, against the same expected code.
TEST(ModelCodes, EveryTypeIdGivesItsCodeAndOthersAreUnknown) {
    const std::pair<int, const char *> known[] = {
        {1, "KVL10"},  {3, "KVL30"},  {6, "KVI00"},  {8, "KVP00"},  {9, "KVP10"},  {16, "KVM10"},
        {17, "KVM11"}, {18, "KVM15"}, {19, "KVM16"}, {20, "KVM18"}, {21, "KVM19"}, {22, "KVM20"},
        {23, "KVM21"}, {24, "KVM22"}, {26, "KVM30"}, {27, "KVM31"}, {28, "KVM32"}, {30, "KVM40"},
        {31, "KVM50"}, {40, "PSION"}, {56, "PLX10"}, {57, "PLX30"}, {58, "MDL00"}, {59, "MDL01"},
    };
    InBothLanguages([&](bool en) {
        for (const auto &[id, code] : known)
            EXPECT_EQ(TypeIDToModelCode(id), code) << id;
        // 2 and 25 are gaps inside the known range and 60 follows directly after the last known
        // id, so a lookup by position or by a simple upper limit would fail here.
        for (int id : {0, 2, 25, 60, 255})
            EXPECT_EQ(TypeIDToModelCode(id), en ? "Unknown type" : "Unbekannter Typ") << id;
    });
}

// Row of a plain code-to-text table, shared by the tests for recording states, log actions and IO
// errors.
struct CodeCase {
    int code;
    const char *en, *de;
};

// The states run from 0 to 7 without a gap. 0 has the text "undefined" of its own and must not be
// mixed up with "Status unknown", which 8 and 255 get as codes beyond the range.
TEST(StatusTexts, RecordingStatesInBothLanguages) {
    const CodeCase cases[] = {
        {0, "undefined", "undefiniert"},
        {1, "not programmed", "nicht programmiert"},
        {2, "programmed", "programmiert"},
        {3, "Ctrl. programmed", "Strg. programmiert"},
        {4, "Waiting for start", "Warten auf Start"},
        {5, "Recording in progress", "Aufzeichnung läuft"},
        {6, "Rec. paused", "Aufz. unterbrochen"},
        {7, "Recording ended", "Aufzeichn. beendet"},
        {8, "Status unknown", "Status unbekannt"},
        {255, "Status unknown", "Status unbekannt"},
    };
    InBothLanguages([&](bool en) {
        for (const auto &c : cases)
            EXPECT_EQ(RecStatusToText(c.code), U(en ? c.en : c.de)) << c.code;
    });
}

// Texts with placeholders such as %.2f, %s and %d come back exactly as stored, since the lookup
// gets only the code and has no values to fill in. Whoever shows such a text has to format it with
// arguments of the matching type. Code 0 gives an empty string, whereas codes without an entry,
// such as 1 or 121 between 120 and 122, give "unknown action". 225 and 226 share one text, so the
// text can't be turned back into a code.
TEST(StatusTexts, LogActionsInBothLanguagesWithUnfilledTemplates) {
    const CodeCase cases[] = {
        {0, "", ""},
        {16, "Recording started", "Aufzeichnung gestartet"},
        {17, "Recording paused", "Aufzeichnung unterbrochen"},
        {18, "Recording ended", "Aufzeichnung beendet"},
        {32, "Interval control", "Intervallsteuerung"},
        {33, "Table control", "Tabellensteuerung"},
        {34, "Event control", "Ereignissteuerung"},
        {35, "Manual control", "Manuelle Steuerung"},
        {48, "Data read", "Daten ausgelesen"},
        {64, "Sensor parameters saved", "Sensor Parameter gespeichert"},
        {65, "Sensor settings saved", "Sensor Einstellungen gespeichert"},
        {66, "Datum set", "Abstich eingestellt"},
        {67, "Datum RWL=%.2fm set", "Abstich RWSp=%.2fm eingestellt"},
        {80, "Measurement point data saved", "Messtellendaten gespeichert"},
        {81, "Extended measurement point information saved", "Erweiterte Messtelleninformation gespeichert"},
        {82, "Comment saved", "Kommentar gespeichert"},
        {96, "Modem settings saved", "Modem Einstellungen gespeichert"},
        {112, "Alarm settings saved", "Alarm Einstellungen gespeichert"},
        {113, "Alarm function for %s deleted", "Alarmfunktion für %s gelöscht"},
        {114, "Alarm function for %s switched on", "Alarmfunktion für %s eingeschaltet"},
        {115, "Alarm function for %s switched off", "Alarmfunktion für %s ausgeschaltet"},
        {116, "Alarm function released by user", "Alarmfunktion Freigabe durch Anwender"},
        {117, "Alarm function released after waiting period", "Alarmfunktion Freigabe nach Wartezeit"},
        {118, "Alarm function released after value fell below limit",
         "Alarmfunktion Freigabe nach Grenzwertunterschreitung"},
        {120, "Alarm triggered", "Alarm ausgelöst"},
        {122, "Alarm output setting: pulsed (duration: %dms)", "Einstellung Alarmausgang: Pulsierend (Dauer: %dms)"},
        {123, "Alarm output setting: set permanently", "Einstellung Alarmausgang: Permanent setzen"},
        {224, "Probe: module composition changed", "Sonde: Modul-Zusammensetzung geändert"},
        {225, "Probe: module composition reconstructed", "Sonde: Modul-Zusammensetzung rekonstruiert"},
        {226, "Probe: module composition reconstructed", "Sonde: Modul-Zusammensetzung rekonstruiert"},
        {1, "unknown action", "unbekannte Aktion"},
        {121, "unknown action", "unbekannte Aktion"},
        {65535, "unknown action", "unbekannte Aktion"},
    };
    InBothLanguages([&](bool en) {
        for (const auto &c : cases)
            EXPECT_EQ(LogActionToText(c.code), U(en ? c.en : c.de)) << c.code;
    });
}

// Code 0 is not treated as success here: it gets the same general error text as the unlisted code
// 4. A caller must therefore check for success before it asks for the text.
TEST(StatusTexts, IOErrorCodesInBothLanguages) {
    const CodeCase cases[] = {
        {2, "File not found", "Datei nicht gefunden"},
        {3, "Path not found (folder does not exist or is not reachable)",
         "Pfad nicht gefunden (Ordner existiert nicht oder ist nicht erreichbar)"},
        {5, "Access denied (check write permissions or whether the file is locked)",
         "Zugriff verweigert (Schreibrechte oder Datei gesperrt pruefen)"},
        {15, "Drive does not exist", "Laufwerk nicht vorhanden"},
        {21, "Drive not ready", "Laufwerk nicht bereit"},
        {32, "File locked by another program", "Datei von einem anderen Programm gesperrt"},
        {100, "Read error", "Lesefehler"},
        {101, "Write error", "Schreibfehler"},
        {102, "File not assigned", "Datei nicht zugewiesen"},
        {103, "File not opened", "Datei nicht geoeffnet"},
        {104, "File not opened for input", "Datei nicht fuer Eingabe geoeffnet"},
        {105, "File not opened for output", "Datei nicht fuer Ausgabe geoeffnet"},
        {112, "Disk full", "Datentraeger voll"},
        {0, "general input/output error", "allgemeiner Ein/Ausgabe Fehler"},
        {4, "general input/output error", "allgemeiner Ein/Ausgabe Fehler"},
    };
    InBothLanguages([&](bool en) {
        for (const auto &c : cases)
            EXPECT_EQ(IOErrorToText(c.code), U(en ? c.en : c.de)) << c.code;
    });
}

// Several system errors fall onto one code: EACCES, EPERM and EROFS become 5, ENOSPC and EDQUOT
// become 112. The results are numbers that IOErrorToText has a text for, apart from 0, which stays
// 0 for no error. EIO is the one listed with both values of the writing flag, because it splits
// into 100 for reading and 101 for writing.
TEST(StatusTexts, LinuxErrorsMapOntoTheSuitesIOCodes) {
    struct Case {
        int err;
        bool writing;
        int code;
    };
    const Case cases[] = {
        {0, false, 0},       {ENOENT, false, 2},  {ENOTDIR, false, 3},    {EACCES, true, 5},   {EPERM, false, 5},
        {EROFS, true, 5},    {ENODEV, false, 15}, {ENOMEDIUM, false, 21}, {EBUSY, true, 32},   {ENOSPC, true, 112},
        {EDQUOT, true, 112}, {EIO, false, 100},   {EIO, true, 101},       {EBADF, false, 103},
    };
    for (const auto &c : cases)
        EXPECT_EQ(ErrnoToIOError(c.err, c.writing), c.code) << c.err;
}

// Collects small conversions without a table of their own. Just the durations depend on the
// language, which is switched halfway through.
TEST(TextHelpers, DurationsBinaryDigitsAndPortNames) {
    LanguageGuard guard;
    CachedLanguage = kLangEnglish;
    // 90061 is 86400 + 3600 + 60 + 1, so each part appears once. Parts that are zero are left out,
    // and the day, hour and minute parts end with a blank, which stays at the end when no seconds
    // follow: 3600 gives "1 hrs. ". Zero and negative times give "0 s" instead of an empty string.
    const std::pair<int, const char *> durations[] = {
        {90061, "1 d. 1 hrs. 1 min. 1 s"}, {3600, "1 hrs. "}, {59, "59 s"},
        {86400 + 120, "1 d. 2 min. "},     {0, "0 s"},        {-5, "0 s"},
    };
    for (const auto &[s, text] : durations)
        EXPECT_EQ(SecondsToDurationStr(s), text) << s;
    CachedLanguage = kLangGerman;
    EXPECT_EQ(SecondsToDurationStr(90061), "1 Tg. 1 Std. 1 Min. 1 s");

    // Leading zeros are dropped, and as zero has no other digits the result is empty. The padded
    // variant below gives "000" for zero at width 3.
    EXPECT_EQ(IntToBinStr(0), "");
    EXPECT_EQ(IntToBinStr(5), "101");
    // The highest bit of the 32-bit value has to count as an ordinary digit, not as a sign, so the
    // result is a 1 followed by 31 zeros.
    EXPECT_EQ(IntToBinStr(0x80000000u), "1" + QString(31, '0'));
    EXPECT_EQ(IntToBinStrPad(5, 8), "00000101");
    EXPECT_EQ(IntToBinStrPad(0, 3), "000");
    // The width is a minimum: 0x1FF needs nine digits and keeps them although only 4 were asked
    // for.
    EXPECT_EQ(IntToBinStrPad(0x1FF, 4), "111111111");

    // Each function replaces in one direction and leaves the other separator alone. It is not a
    // swap: the comma already in "1.5,2" stays a comma.
    EXPECT_EQ(DotToComma("1.5,2"), "1,5,2");
    EXPECT_EQ(CommaToDot("1,5.2"), "1.5.2");

    // The index counts from 0 and the number from 1, so index 15 and number 16 both mean COM16.
    // They also differ outside their range: a bad index gives an empty string, a bad number gives
    // "Standard COM".
    EXPECT_EQ(ComIndexToName(0), "COM1");
    EXPECT_EQ(ComIndexToName(15), "COM16");
    EXPECT_EQ(ComIndexToName(16), "");
    EXPECT_EQ(ComIndexToName(-1), "");
    EXPECT_EQ(ComNumberToName(1), "COM1");
    EXPECT_EQ(ComNumberToName(16), "COM16");
    EXPECT_EQ(ComNumberToName(0), "Standard COM");
    EXPECT_EQ(ComNumberToName(17), "Standard COM");
}

// A text longer than the length is cut at its end, even when the fill goes to the left: "ab" at
// length 1 gives "a". The fill is added as a whole until the length is reached, so it can
// overshoot: "ab" with "xy" to 5 grows to 4 and then to 6 characters. Length 0 and an empty fill
// both leave the text unchanged; an empty fill could never reach the length.
TEST(TextHelpers, PadToLengthCutsKeepsOrRepeatsTheFill) {
    struct Case {
        const char *text;
        bool left;
        int len;
        const char *fill, *expected;
    };
    const Case cases[] = {
        {"ab", true, 5, "0", "000ab"},    {"ab", false, 5, "0", "ab000"}, {"ab", true, 1, "0", "a"},
        {"ab", false, 5, "xy", "abxyxy"}, {"ab", true, 0, "0", "ab"},     {"ab", true, 2, "0", "ab"},
        {"ab", true, 5, "", "ab"},        {"", false, 3, "-", "---"},
    };
    for (const auto &c : cases)
        EXPECT_EQ(PadToLength(c.text, c.left, c.len, c.fill), c.expected) << c.text << " " << c.len;
}

// The mask is four words of 32 bits, and channel n is bit n % 32 of word n / 32. Channel 33 is
// therefore bit 1 of word 1.
TEST(Channels, BitsOfTheFourWordsAreChannels) {
    TChnMask mask{};
    mask[1] = 0x2; // channel 33
    EXPECT_TRUE(IsChannelSet(33, mask));
    // Channel 1 is the same bit in word 0 and channel 32 is the neighbouring bit in word 1, so
    // these two catch a mixed-up word or bit number.
    EXPECT_FALSE(IsChannelSet(1, mask));
    EXPECT_FALSE(IsChannelSet(32, mask));
    EXPECT_EQ(CountChannels(mask), 1);
    mask = {0xFFFFFFFFu, 0xFFFFFFFFu, 0xFFFFFFFFu, 0xFFFFFFFFu};
    EXPECT_EQ(CountChannels(mask), 128);
    // With every bit set, 127 is the last valid channel. Numbers outside 0 to 127 must give false
    // rather than wrap around or read past the four words.
    EXPECT_TRUE(IsChannelSet(127, mask));
    EXPECT_FALSE(IsChannelSet(128, mask));
    EXPECT_FALSE(IsChannelSet(-1, mask));
    ClearChannels(mask);
    EXPECT_EQ(CountChannels(mask), 0);
}

// A combo position and a unit id are linked only through the sensor, so the three functions must
// agree on the same order. Each case fills the list, then converts each position to its id and
// back.
TEST(UnitLists, EverySensorOffersItsUnitsInOrderAndPositionsRoundTrip) {
    LanguageGuard guard;
    CachedLanguage = kLangEnglish;
    struct Case {
        int sensor;
        std::vector<int> units;
    };
    // Pressure sensors offer the pressure units followed by the length units 32 to 43. Ids 16 to
    // 21 take positions 0 to 5, so 32 lands on position 6 although the ids jump by eleven.
    std::vector<int> pressure = {16, 17, 18, 19, 20, 21};
    for (int u = 32; u <= 43; ++u)
        pressure.push_back(u);
    // Both ends are included: range(80, 83) gives four units.
    auto range = [](int a, int b) {
        std::vector<int> v;
        for (int u = a; u <= b; ++u)
            v.push_back(u);
        return v;
    };
    // Sensors that measure the same quantity share a list: 96, 208 and 232 offer the voltage
    // units, 224 and 225 the current units. 240 and 0 have none, so filling must add nothing.
    const Case cases[] = {
        {16, pressure},
        {17, pressure},
        {32, range(32, 43)},
        {48, range(48, 59)},
        {64, range(64, 68)},
        {80, range(80, 83)},
        {96, range(145, 149)},
        {208, range(145, 149)},
        {232, range(145, 149)},
        {224, range(152, 155)},
        {225, range(152, 155)},
        {240, {}},
        {0, {}},
    };
    for (const auto &c : cases) {
        SCOPED_TRACE(c.sensor);
        QStringList list{"keep"};
        FillUnitList(c.sensor, list);
        // This must be an ASSERT, because the loop below reads the list by index and would run
        // past the end of a list that is too short.
        ASSERT_EQ(list.size(), int(c.units.size()) + 1);
        EXPECT_EQ(list.first(), "keep"); // appends, never clears
        for (size_t i = 0; i < c.units.size(); ++i) {
            // The entry already in the list takes place 0, so unit i stands at i + 1. The
            // conversion functions below count without that extra entry.
            EXPECT_EQ(list[int(i) + 1], UnitIDToSymbol(c.units[i]));
            EXPECT_EQ(UnitListIndexToUnitID(c.sensor, uint8_t(i)), c.units[i]);
            EXPECT_EQ(UnitIDToUnitListIndex(c.sensor, c.units[i]), int(i));
        }
    }
    EXPECT_EQ(UnitIDToUnitListIndex(16, 32), 6);
    EXPECT_EQ(UnitListIndexToUnitID(16, 6), 32);
    // 0 is also the position of the first unit, so this result doesn't tell a caller whether the
    // unit was first or not in the list at all.
    EXPECT_EQ(UnitIDToUnitListIndex(16, 48), 0); // not in the list
    EXPECT_EQ(UnitIDToUnitListIndex(48, 16), 0);
    // Here 0 is a unit id, not a position. It is the id without a symbol or a name.
    EXPECT_EQ(UnitListIndexToUnitID(240, 0), 0); // no list
}

// Position 0 to 3 stands for the ids 245 to 248. The ids don't depend on the language, so they are
// checked once, after the loop over both languages.
TEST(UnitLists, TimeUnitsAreSecondsToDays) {
    InBothLanguages([](bool en) {
        QStringList list;
        FillTimeUnitList(list);
        EXPECT_EQ(list, en ? QStringList({"Seconds", "Minutes", "Hours", "Days"})
                           : QStringList({"Sekunden", "Minuten", "Stunden", "Tage"}));
    });
    EXPECT_EQ(TimeUnitListIndexToUnitID(0), 245);
    EXPECT_EQ(TimeUnitListIndexToUnitID(3), 248);
}

// 244 and 249 are real time units next to the range, 1/10 second and week, yet they give position
// 0 like any foreign id. The way there and back therefore keeps 247 (2, then 247) but turns 249
// into 245.
TEST(UnitLists, TimeUnitIndexOutsideTheListFallsBackToSeconds) {
    const std::pair<int, int> cases[] = {{245, 0}, {246, 1}, {247, 2}, {248, 3}, {244, 0}, {0, 0}, {249, 0}, {255, 0}};
    for (auto [unit, index] : cases) {
        EXPECT_EQ(TimeUnitToIndex(unit), index) << unit;
        EXPECT_EQ(TimeUnitListIndexToUnitID(TimeUnitToIndex(unit)), unit >= 245 && unit <= 248 ? unit : 245);
    }
}

// Analog inputs have their own lookup. Both agree for modes 0 to 2, but 3 and 4 are unknown for an
// analog input. Mode 5 gives an empty string in the general lookup and an "unknown conversion
// type" text in the analog one.
TEST(ModeSuffixes, DerivedModesOfSensorsAndAnalogInputs) {
    struct Case {
        int mode;
        const char *en, *de, *aiEn, *aiDe;
    } cases[] = {
        {0, "", "", "", ""},
        {1, "Normalized value", "Normierter Wert", "Normalized value", "Normierter Wert"},
        {2, "Datum relative to ROK", "Abstich bzgl. ROK", "Datum relative to ROK", "Abstich bzgl. ROK"},
        {3, "Datum relative to GOK", "Abstich bzgl. GOK", "unknown conversion type", "unbekannte Umrechnungsart"},
        {4, "Level above MSL.", "Pegel ueber NN.", "unknown conversion type", "unbekannte Umrechnungsart"},
        {5, "", "", "unknown conversion type", "unbekannte Umrechnungsart"},
    };
    InBothLanguages([&](bool en) {
        for (const Case &c : cases) {
            EXPECT_EQ(ModeIDToSuffix(c.mode), U(en ? c.en : c.de)) << c.mode;
            EXPECT_EQ(AIModeIDToSuffix(c.mode), U(en ? c.aiEn : c.aiDe)) << c.mode;
        }
    });
}

// Mode 1 appends and mode 2 puts the characters in front; 0 and 3 change nothing. Unlike
// PadToLength this never cuts, so "12345" with length 3 stays whole, and a negative length has no
// effect.
TEST(TextHelpers, PadWithCharAppendsOrPrependsUpToTheLength) {
    struct Case {
        const char *text;
        int len, mode;
        const char *expected;
    } cases[] = {
        {"12", 5, 2, "00012"},    {"12", 5, 1, "12000"}, {"12", 5, 3, "12"}, {"12", 5, 0, "12"},
        {"12345", 3, 1, "12345"}, {"123", 3, 2, "123"},  {"", 2, 2, "00"},   {"12", -1, 1, "12"},
    };
    for (const Case &c : cases)
        EXPECT_EQ(PadWithChar(U(c.text), c.len, c.mode, QLatin1Char('0')), U(c.expected)) << c.text << c.mode;
}

} // namespace
