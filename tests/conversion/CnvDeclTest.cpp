/*
 * Table-driven checks of the conversion error texts and of the string helpers that pad fields and
 * clean file names. Each table row holds an input and the exact text expected for it. The error
 * texts follow the process-wide CachedLanguage, so that test switches it for each row and puts the
 * old value back at the end; the other tests touch no shared state.
 */
#include "base/KVLocalization.h"
#include "conversion/KVCnvDecl.h"
#include "conversion/KVCnvUtil.h"

#include <gtest/gtest.h>

namespace {

TEST(CnvDecl, EveryCodeHasItsTextInBothLanguages) {
    const struct {
        int code;
        const char *german;
        const char *english;
    } cases[] = {
        {0, "OK", "OK"},
        {16, "Keine Datei mit Messdaten gefunden", "No file with measurement data found"},
        {17, "Ungültige Datensatzgröße", "Invalid record size"},
        {18, "DEV Datei enthält keine Sensoren", "DEV file contains no sensors"},
        {19, "Die Messdatendatei ist leer ", "The measurement data file is empty "},
        {20, "DEV Datei fehlerhaft", "DEV file is faulty"},
        {21, "Konvertierung nicht möglich, da Pegelwerte\r\nnicht als Abstich vorliegen.",
         "Conversion not possible because level values\r\nare not available as datum."},
        {22, "Die Formatdatei ist nicht lesbar oder leer", "The format file cannot be read or is empty"},
        {23, "Die Aufzeichnung hat mehr Zeilen, als ein Arbeitsblatt aufnehmen kann (höchstens 1048576 Zeilen)",
         "The recording has more rows than one worksheet holds (at most 1048576 rows)"},
        {32, "Fehler beim Schreiben der Datei", "Error writing the file"},
        {33, "Unbekannter Fehler", "Unknown error"},
        {-1, "Unbekannter Fehler", "Unknown error"},
    };
    // The language is global to the process. The loop uses EXPECT, not ASSERT, so a wrong text
    // does not return early and the restore after the loop is still reached.
    const int saved = CachedLanguage;
    for (const auto &c : cases) {
        CachedLanguage = kLangGerman;
        EXPECT_EQ(KVCnvDecl::CnvErrorToStr(c.code), QString::fromUtf8(c.german)) << c.code;
        CachedLanguage = kLangEnglish;
        EXPECT_EQ(KVCnvDecl::CnvErrorToStr(c.code), QString::fromUtf8(c.english)) << c.code;
    }
    CachedLanguage = saved;
}

// The bool puts the text at the right edge: "7" to width 3 gives "007" with true and "700" with
// false. Text that is too long keeps its first characters either way. Width 0 leaves the text
// whole, while -1 gives an empty string. A fill of several characters is added as a whole, so "ab"
// to width 5 with "xy" ends at six characters.
TEST(CnvUtil, PadToLength) {
    const struct {
        const char *text;
        bool right;
        int len;
        const char *fill;
        const char *expected;
    } cases[] = {
        {"7", true, 3, "0", "007"},      {"7", false, 3, "0", "700"},      {"12345", true, 3, "0", "123"},
        {"12345", false, 3, "0", "123"}, {"abc", true, 3, "0", "abc"},     {"ab", true, 0, "0", "ab"},
        {"ab", true, 5, "", "ab"},       {"ab", false, 5, "xy", "abxyxy"}, {"ab", true, -1, " ", ""},
    };
    for (const auto &c : cases)
        EXPECT_EQ(KVCnvUtil::PadToLength(c.text, c.right, c.len, c.fill), QString(c.expected))
            << c.text << " " << c.len;
}

TEST(CnvUtil, WidthsFromOutsideAreBounded) {
    // a width from a damaged format file or setting must not fill gigabytes
    EXPECT_EQ(KVCnvUtil::PadToLength("7", true, 2147483647, "0").size(), KVCnvUtil::kMaxFieldWidth);
}

// Path separators and the tab each become one underscore, so "B1/../../etc" stays a single name.
// Dots inside a name are kept; a name of nothing but dots and blanks gives the fallback.
TEST(CnvUtil, SafeFileNameKeepsTheTargetInItsFolder) {
    const struct {
        const char *name;
        const char *expected;
    } cases[] = {
        {"Brunnen 1", "Brunnen 1"},
        {"B1/../../etc", "B1_.._.._etc"},
        {"a\\b", "a_b"},
        {"..", "FALLBACK"},
        {".", "FALLBACK"},
        {"", "FALLBACK"},
        {" . ", "FALLBACK"},
        {"Tab\there", "Tab_here"},
        {"Pegel..1", "Pegel..1"},
    };
    for (const auto &c : cases)
        EXPECT_EQ(KVCnvUtil::SafeFileName(QString::fromUtf8(c.name), "FALLBACK"), QString(c.expected)) << c.name;
}

} // namespace
