#pragma once
// Helpers shared by the logger library's tests.

#include "base/KVLocalization.h"

namespace mdltest {

// Fixes the language for a test and puts the previous state back.
struct LanguageScope {
    explicit LanguageScope(int aLang) { CachedLanguage = aLang; }
    ~LanguageScope() { CachedLanguage = saved; }
    int saved = CachedLanguage;
};

} // namespace mdltest
