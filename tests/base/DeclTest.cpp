/*
 * Checks bit access, the 16-bit codes for intervals and user ids, the user status text and the
 * split of a time step into count and unit. The packed forms are checked in both directions, since
 * encoding loses information: odd seconds, a third letter or a character outside ASCII don't come
 * back. Each test stands alone; one of them changes the global language and restores it at its
 * end.
 */
#include "base/KVDecl.h"
#include "base/KVLocalization.h"

#include <gtest/gtest.h>

TEST(Decl, BitHelpersTakeTheBitModulo32) {
    uint32_t v = 0;
    SetBit(v, 3);
    SetBit(v, 35); // same bit as 3
    SetBit(v, 31);
    EXPECT_EQ(v, 0x80000008u);
    EXPECT_TRUE(IsBitSet(v, 3));
    // 63 modulo 32 is 31, which was set above.
    EXPECT_TRUE(IsBitSet(v, 63));
    EXPECT_FALSE(IsBitSet(v, 4));
    ClearBit(v, 67); // bit 3
    EXPECT_EQ(v, 0x80000000u);
}

TEST(Decl, Interval16EncodesSecondsThenWholeMinutesUpTo14Days) {
    struct Case {
        int32_t seconds;
        uint32_t code;
    };
    // Up to 43200 (12 hours) the code is the seconds; above, each step is a full minute. 43259
    // stays at 43200, and 1209600 gives 43200 + 1166400 / 60 = 62640, the upper limit.
    const Case cases[] = {
        {0, 0},         {-5, 0},          {1, 1},           {43200, 43200},   {43259, 43200},
        {43260, 43201}, {1209599, 62639}, {1209600, 62640}, {5000000, 62640},
    };
    for (const auto &c : cases)
        EXPECT_EQ(EncodeInterval16(c.seconds), c.code) << c.seconds;

    const Case decodes[] = {{0, 0}, {43200, 43200}, {43260, 43201}, {1209600, 62640}};
    for (const auto &c : decodes)
        EXPECT_EQ(DecodeInterval16(uint16_t(c.code)), c.seconds) << c.code;
    for (uint32_t code = 0; code <= kInterval16MaxCode; ++code)
        ASSERT_EQ(EncodeInterval16(DecodeInterval16(uint16_t(code))), code);
}

TEST(Decl, UserIdPacksTwoCharactersLowByteFirst) {
    // Missing characters count as blanks (32): "A" is 65 + 32 * 256 = 8257. A third character is
    // ignored.
    EXPECT_EQ(UserIDToWord(""), 8224);
    EXPECT_EQ(UserIDToWord("A"), 8257);
    EXPECT_EQ(UserIDToWord("AB"), 16961);
    EXPECT_EQ(UserIDToWord("ABC"), 16961);
    EXPECT_EQ(UserIDToWord(QString::fromUtf8("Ä")), 0xC4 + 256 * 32); // the ANSI code

    EXPECT_EQ(WordToUserID(0), "*");
    EXPECT_EQ(WordToUserID(65), "A ");
    EXPECT_EQ(WordToUserID(16961), "AB");
    EXPECT_EQ(WordToUserID(0x41C4), " A"); // a byte above 127 shows as a blank
    // The low byte 0x41 is A; the control character 0x1F becomes a blank.
    EXPECT_EQ(WordToUserID(0x1F41), "A ");
}

TEST(Decl, UserStatusTextShowsTheDefaultNameInTheLanguage) {
    struct Case {
        int language;
        const char *name;
        const char *shown;
    };
    const Case cases[] = {
        {kLangEnglish, "Unbekannt", "## (Unknown)"},
        {kLangGerman, "Unbekannt", "## (Unbekannt)"},
        {kLangEnglish, "Kim", "## (Kim)"}, // typed names stay as typed
        {kLangGerman, "--", "## (--)"},
    };
    const int saved = CachedLanguage;
    for (const Case &c : cases) {
        CachedLanguage = c.language;
        EXPECT_EQ(UserStatusText(QStringLiteral("##"), QString::fromUtf8(c.name)), QString::fromUtf8(c.shown))
            << c.language << " " << c.name;
    }
    CachedLanguage = saved;
}

TEST(Decl, TimeStepSplitsIntoTheLargestWholeUnit) {
    struct Case {
        int32_t seconds, count, unit;
    };
    // A unit is used only when it divides evenly: 90 stays 90 seconds, 120 becomes 2 minutes. Zero
    // and negative steps give 0 seconds.
    const Case cases[] = {
        {0, 0, 245},    {-60, 0, 245},   {90, 90, 245},    {59, 59, 245},    {120, 2, 246},
        {7200, 2, 247}, {86400, 1, 248}, {172800, 2, 248}, {604800, 1, 249}, {1209600, 2, 249},
    };
    for (const auto &c : cases) {
        int32_t count = -1, unit = -1;
        DeltaToTimeUnit(c.seconds, count, unit);
        EXPECT_EQ(count, c.count) << c.seconds;
        EXPECT_EQ(unit, c.unit) << c.seconds;
        RepTimeToTimeUnit(c.seconds, count, unit);
        EXPECT_EQ(count, c.count) << c.seconds;
        EXPECT_EQ(unit, c.unit) << c.seconds;
    }
}
