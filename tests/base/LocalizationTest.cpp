#include "base/KVLocalization.h"

#include <gtest/gtest.h>

namespace {
// Restores the language of the run after a test changed it.
struct LanguageGuard {
    int saved = CachedLanguage;
    ~LanguageGuard() { CachedLanguage = saved; }
};
} // namespace

TEST(Localization, LangTextPicksTheTextOfTheCurrentLanguage) {
    LanguageGuard guard;
    CachedLanguage = kLangEnglish;
    EXPECT_TRUE(IsLangEnglish());
    EXPECT_EQ(LangText("Abbruch", "Cancel"), "Cancel");
    CachedLanguage = kLangGerman;
    EXPECT_FALSE(IsLangEnglish());
    EXPECT_EQ(LangText("Abbruch", "Cancel"), "Abbruch");
}

TEST(Localization, OnlyTheValueOneMeansEnglish) {
    struct Case { int value, lang; };
    for (const auto &c : {Case{1, 1}, Case{0, 0}, Case{2, 0}, Case{-1, 0}})
        EXPECT_EQ(IsEnglishValue(c.value), c.lang) << c.value;
}
