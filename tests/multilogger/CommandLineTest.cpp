// The hub's command line: keys without regard to case, values checked.

#include "programs/multilogger/CommandLine.h"

#include <gtest/gtest.h>

using MultiV2::GetCommandLineParams;
using MultiV2::TCommandLine;

namespace {

// One row of the table below: `args` goes through GetCommandLineParams in the order given, into a
// fresh TCommandLine, and `check` then looks at the fields that row is about. Fields a row leaves
// unchecked are not covered by it.
struct Case {
    const char *name;
    QStringList args;
    std::function<void(const TCommandLine &)> check;
};

TEST(MultiCommandLine, TableOfCases) {
    const std::vector<Case> cases = {
        {"hub start",
         {"ID=291", "TYPE=58", "DEVINDEX=3", "APINDEX=2", "IP=10.0.0.7", "PORT=4040", "ADMIN=TRUE", "TRACE=5",
          "PRJROOT=/home/u/Projekte/Brunnen", "PRJNAME=Nord", "PRJINFO=Feld 2"},
         [](const TCommandLine &l) {
             EXPECT_EQ(l.iTargetID, 291);
             EXPECT_EQ(l.iTargetType, 58);
             EXPECT_EQ(l.iIndexDEV, 3);
             EXPECT_EQ(l.iIndexAP, 2);
             EXPECT_EQ(l.sTargetIP, "10.0.0.7");
             EXPECT_EQ(l.iTargetPort, 4040);
             EXPECT_TRUE(l.bIsAdmin);
             EXPECT_EQ(l.TraceLevel, 5);
             EXPECT_EQ(l.sPrjPath, "/home/u/Projekte/Brunnen/"); // case kept, separator added
             // Name and info come back in upper case ("Nord" becomes "NORD"), unlike the path
             // above.
             EXPECT_EQ(l.sPrjName, "NORD");
             EXPECT_EQ(l.sPrjInfo, "FELD 2");
         }},
        {"zero values ignored",
         {"ID=0", "PORT=0", "DEVINDEX=0", "APINDEX=0", "TRACE=17", "TRACE=0"},
         [](const TCommandLine &l) {
             EXPECT_EQ(l.iTargetID, 0);
             EXPECT_EQ(l.iTargetPort, 0);
             // An ignored index reads -1, whereas an ignored ID or port reads 0.
             EXPECT_EQ(l.iIndexDEV, -1);
             EXPECT_EQ(l.iIndexAP, -1);
             EXPECT_EQ(l.TraceLevel, 0);
         }},
        {"model code after TYPE= ignored", {"TYPE=MDL00"}, [](const TCommandLine &l) { EXPECT_EQ(l.iTargetType, 0); }},
        {"lower-case key, address keeps its case",
         {"ip=Logger-Nord.local", "port=65535", "admin=true", "trace=16"},
         [](const TCommandLine &l) {
             EXPECT_EQ(l.sTargetIP, "Logger-Nord.local");
             EXPECT_EQ(l.iTargetPort, 65535);
             EXPECT_TRUE(l.bIsAdmin);
             // 16 is the highest level taken; the 17 in the zero-value row is refused.
             EXPECT_EQ(l.TraceLevel, 16);
         }},
        {"port outside 1..65535 and half numbers refused",
         {"PORT=65536", "PORT=-1", "PORT=40a", "PORT= 80", "ID=65536", "ID=12x"},
         [](const TCommandLine &l) {
             // One check covers all four PORT arguments: a refused value leaves the field alone,
             // so an accepted one would still show here. "40a" must not be read as 40, nor " 80"
             // as 80.
             EXPECT_EQ(l.iTargetPort, 0);
             EXPECT_EQ(l.iTargetID, 0);
         }},
        {"IP= empty leaves the address empty",
         {"IP="},
         [](const TCommandLine &l) { EXPECT_TRUE(l.sTargetIP.isEmpty()); }},
        {"ADMIN other than TRUE clears",
         {"ADMIN=TRUE", "ADMIN=yes"},
         [](const TCommandLine &l) { EXPECT_FALSE(l.bIsAdmin); }},
        {"project folder with a backslash at the end is kept",
         {"PRJROOT=C:\\Daten\\"},
         [](const TCommandLine &l) { EXPECT_EQ(l.sPrjPath, "C:\\Daten\\"); }},
        {"unknown arguments change nothing",
         {"FOO=1", "-platform", "offscreen"},
         [](const TCommandLine &l) {
             EXPECT_EQ(l.iTargetPort, 0);
             EXPECT_TRUE(l.sTargetIP.isEmpty());
             EXPECT_FALSE(l.bIsAdmin);
         }},
    };
    for (const Case &c : cases) {
        SCOPED_TRACE(c.name);
        // Must be new for each row, because ignored arguments leave fields as they were and values
        // would carry over from the row before.
        TCommandLine l;
        GetCommandLineParams(c.args, l);
        c.check(l);
    }
}

// The table starts from defaults, so for ID and PORT it cannot tell an ignored value from one that
// resets the field to 0. Here a valid value comes first: PORT=5000 is stored, 70000 exceeds 65535,
// and 5000 remains.
TEST(MultiCommandLine, InvalidValueKeepsEarlierValidOne) {
    TCommandLine l;
    GetCommandLineParams({"PORT=5000", "PORT=70000", "ID=7", "ID=0", "TYPE=58", "TYPE=MDL00"}, l);
    EXPECT_EQ(l.iTargetPort, 5000);
    EXPECT_EQ(l.iTargetID, 7);
    EXPECT_EQ(l.iTargetType, 58);
}

} // namespace
