// Start-up decisions of the probe program alone: its model codes and the
// interval of its periodic reads. What both probe programs decide alike is
// in BothStartupTest.cpp.

#include "platform/KVRegistry.h"
#include "programs/probe/CommandLine.h"
#include "programs/probe/OptionsEnv.h"
#include "tests/common/TestEnv.h"

#include <gtest/gtest.h>

using namespace Probe;

TEST(ProbeCommandLine, ModelCodesOfTheProbesItServes) {
    const struct {
        const char *code;
        int type;
    } cases[] = {{"KVL10", 1},  {"KVL30", 3}, {"kvi00", 6}, {"KVP00", 8}, {"PLX10", 56},
                 {"PLX30", 57}, {"KVP10", 0}, {"KVL3", 0},  {"", 0}};
    for (const auto &c : cases)
        EXPECT_EQ(ModelCodeToTypeID(c.code), c.type) << c.code;
    TCommandLine l;
    GetCommandLineParams({"TYPE=PLX30"}, l);
    EXPECT_EQ(l.TargetType, 57);
}

TEST(ProbeOptionsEnv, TheReadIntervalIsKeptInTheProgramKey) {
    limnoro::test::IsolatedHome home;
    TOptionsEnv o;
    EXPECT_EQ(o.iReadInterval, 60);
    o.LoadFromRegistry(kvplatform::HKEY_CURRENT_USER, kProbeKey, kProbeSetupKey);
    EXPECT_EQ(o.iReadInterval, 60);
    o.iReadInterval = 300;
    o.SaveToRegistry(kvplatform::HKEY_CURRENT_USER, kProbeKey, kProbeSetupKey);
    TOptionsEnv back;
    back.LoadFromRegistry(kvplatform::HKEY_CURRENT_USER, kProbeKey, kProbeSetupKey);
    EXPECT_EQ(back.iReadInterval, 300);
}
