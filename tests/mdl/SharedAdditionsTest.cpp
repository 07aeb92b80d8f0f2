/*
 * Checks small helpers shared by the logger code: bit masks, IPv4 texts, unit conversion and event
 * log texts. Most tests walk a table of inputs and expected results, with the failing input
 * printed. The helpers are called directly, without a logger image or link; only the log texts
 * depend on shared state, the current language.
 */
#include "MdlTestUtil.h"
#include "base/KVDecl.h"
#include "base/KVDecl_MDLV2.h"
#include "base/KVValue.h"
#include "device/KVIDString.h"

#include <gtest/gtest.h>

TEST(SharedAdditionsMDL, BitHelpers) {
    struct M {
        int32_t n;
        uint32_t mask;
    };
    // Counts of 32 and above must give the full mask: shifting a 32-bit value by its own width or
    // more is undefined in C++, so 32 and 40 can't rely on a plain shift.
    const M masks[] = {{1, 1u},           {2, 3u}, {16, 0xFFFFu},    {31, 0x7FFFFFFFu},
                       {32, 0xFFFFFFFFu}, {0, 0u}, {40, 0xFFFFFFFFu}};
    for (const M &m : masks)
        EXPECT_EQ(LowBitsMask(m.n), m.mask) << m.n;

    // Setting ORs the bits in, 0x11 | 0x82 = 0x93; clearing removes only those named, 0x93 & ~0x13
    // = 0x80.
    uint8_t b = 0x11;
    SetBitsByte(b, 0x82);
    EXPECT_EQ(b, 0x93);
    ClrBitsByte(b, 0x13);
    EXPECT_EQ(b, 0x80);
    uint32_t l = 0x1;
    SetBitsLong(l, 0x80000000u);
    EXPECT_EQ(l, 0x80000001u);
}

TEST(SharedAdditionsMDL, AddressTexts) {
    int32_t a = -1, b = -1, c = -1, d = -1;
    ASSERT_TRUE(TextToIPv4(QStringLiteral("192.168.0.10"), a, b, c, d));
    EXPECT_EQ(a, 192);
    EXPECT_EQ(b, 168);
    EXPECT_EQ(c, 0);
    EXPECT_EQ(d, 10);
    EXPECT_EQ(IPv4ToText(a, b, c, d), QStringLiteral("192.168.0.10"));

    // Texts that are no address are refused, not turned into a half address.
    for (const char *bad : {"192.168.0", "", "a.b.c.d", "1.2.3.4.5", "10..0.1"}) {
        SCOPED_TRACE(bad);
        EXPECT_FALSE(TextToIPv4(QString::fromLatin1(bad), a, b, c, d));
        // On the first pass the outputs still hold 192, 168, 0 and 10, so a zero sum shows that a
        // refusal resets them.
        EXPECT_EQ(a + b + c + d, 0);
    }
}

TEST(SharedAdditionsMDL, ConvertUnit) {
    struct Case {
        int32_t from, to;
        double value, result;
    };
    // Codes 51 to 59 need an offset besides the factor: 100 * 1.8 + 32 = 212. Target code 0 yields
    // 0.
    const Case cases[] = {
        {32, 36, 123450, 12.345}, {36, 33, 1.5, 1500}, {36, 41, 3.048, 10},
        {51, 59, 100, 212},       {153, 152, 2, 2000}, {36, 0, 1, 0},
    };
    for (const Case &c : cases)
        EXPECT_NEAR(ConvertUnit(c.from, c.to, c.value), c.result, 1e-9) << c.from << "->" << c.to;
}

TEST(SharedAdditionsMDL, LogTexts) {
    for (int lang : {kLangEnglish, kLangGerman}) {
        const mdltest::LanguageScope scope(lang);
        const bool en = lang == kLangEnglish;
        struct A {
            int32_t code;
            const char *english, *german;
        };
        const A actions[] = {
            {0, "", ""},
            {16, "Recording started", "Aufzeichnung gestartet"},
            {17, "Restart after system failure", "Neustart nach Systemausfall"},
            {18, "Recording paused", "Aufzeichnung unterbrochen"},
            {19, "Recording ended", "Aufzeichnung beendet"},
            {20, "unknown action", "unbekannte Aktion"},
            {255, "unknown action", "unbekannte Aktion"},
        };
        for (const A &a : actions)
            EXPECT_EQ(LogActionToTextMDL(a.code), QString::fromUtf8(en ? a.english : a.german)) << a.code;
        EXPECT_EQ(RestartText(), LogActionToTextMDL(17));

        // German in both languages, apart from "unknown".
        EXPECT_EQ(LogIntervalToStrMDL(32, 4294967295u, QStringLiteral("01.12.2026, 00:00:00")),
                  QStringLiteral("Messtakt 4294967295s ab 01.12.2026, 00:00:00"));
        EXPECT_EQ(LogMesTableToStrMDL(33, QStringLiteral("01.12.2026, 12:00:00"), QStringLiteral("TAB_A")),
                  QStringLiteral("Messtabelle [TAB_A] ab 01.12.2026, 12:00:00"));
        // Each function accepts only its own code, 32 for intervals and 33 for tables, so the
        // swapped codes below give the unknown text.
        const QString unknown = en ? QStringLiteral("unknown") : QStringLiteral("unbekannt");
        EXPECT_EQ(LogIntervalToStrMDL(33, 1, QString()), unknown);
        EXPECT_EQ(LogMesTableToStrMDL(32, QString(), QString()), unknown);
    }
}
