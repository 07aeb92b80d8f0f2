// Start-up decisions of the Pellam program alone: the one model it takes and
// its options without a read interval. What both probe programs decide alike
// is in tests/probe/BothStartupTest.cpp.

#include "platform/KVRegistry.h"
#include "programs/pellam/CommandLine.h"
#include "programs/pellam/OptionsEnv.h"
#include "tests/common/TestEnv.h"

#include <gtest/gtest.h>

using namespace Pellam;

TEST(PellamCommandLine, OnlyTheKVP10IsTaken) {
    EXPECT_EQ(ModelCodeToTypeID("KVP10"), 9);
    EXPECT_EQ(ModelCodeToTypeID("kvp10"), 9);
    // Near misses on both sides: KVP1 is the start of the code and KVP100 goes beyond it, so
    // neither a prefix nor a longer text may match; 0 means no model.
    for (const char *other : {"KVP00", "KVL30", "PLX10", "KVP1", "KVP100", ""})
        EXPECT_EQ(ModelCodeToTypeID(other), 0) << other;
}

TEST(PellamOptionsEnv, NoReadIntervalIsReadOrWritten) {
    limnoro::test::IsolatedHome home;
    {
        kvplatform::TKVRegistry reg(kvplatform::HKEY_CURRENT_USER, kvplatform::KEY_ALL_ACCESS);
        ASSERT_TRUE(reg.OpenKey(kPellamKey, true));
        reg.WriteInteger("ReadInterval", 300);
    }
    TOptionsEnv o;
    o.LoadFromRegistry(kvplatform::HKEY_CURRENT_USER, kPellamKey, kPellamSetupKey);
    // Had the load taken the stored value, 300 would stand here.
    EXPECT_EQ(o.iReadInterval, 60);
    {
        kvplatform::TKVRegistry reg(kvplatform::HKEY_CURRENT_USER, kvplatform::KEY_ALL_ACCESS);
        ASSERT_TRUE(reg.OpenKey(kPellamKey, false));
        // Removed so that the last check can tell whether saving writes it; the 300 from above
        // would otherwise still be there. The check for AutoRead then shows that saving did reach
        // this key.
        reg.DeleteValue("ReadInterval");
    }
    o.iReadInterval = 5;
    o.SaveToRegistry(kvplatform::HKEY_CURRENT_USER, kPellamKey, kPellamSetupKey);
    kvplatform::TKVRegistry reg(kvplatform::HKEY_CURRENT_USER, kvplatform::KEY_READ);
    ASSERT_TRUE(reg.OpenKey(kPellamKey, false));
    EXPECT_TRUE(reg.ValueExists("AutoRead"));
    EXPECT_FALSE(reg.ValueExists("ReadInterval"));
}
