// Battery charge, the battery label, and the actions a recording status
// offers.

#include "programs/probe/Tools.h"
#include "base/KVLocalization.h"
#include "programs/probe/Draw.h"

#include <gtest/gtest.h>

using namespace Probe;

TEST(ProbeBattery, PercentFromTheStatusValue) {
    const struct {
        int value, percent;
    } cases[] = {{0, 0}, {26, 0}, {27, 1}, {30, 5}, {34, 11}, {60, 46}, {97, 96}, {98, 100}, {255, 100}};
    for (const auto &c : cases)
        EXPECT_EQ(BatteryPercent(uint8_t(c.value)), c.percent) << c.value;
}

namespace {

// "+" shown and enabled, "-" disabled (visibility kept), "h" hidden and
// disabled, "e" enabled and visibility kept, "v" shown but disabled, "x"
// hidden with the enabled state kept.
char code(const TActionStates &s, const QString &name) {
    const auto it = s.find(name);
    if (it == s.end())
        return '.';
    const TActionState &a = it->second;
    if (a.Visible == true && a.Enabled == true)
        return '+';
    if (a.Visible == true && a.Enabled == false)
        return 'v';
    if (a.Visible == false && a.Enabled == false)
        return 'h';
    if (!a.Visible && a.Enabled == false)
        return '-';
    if (!a.Visible && a.Enabled == true)
        return 'e';
    if (a.Visible == false && !a.Enabled)
        return 'x';
    return '?';
}

// The connected actions in a fixed order, as one line of codes.
std::string line(const TActionStates &s) {
    std::string out;
    for (const char *n : kConnectedActions)
        out += code(s, QString::fromLatin1(n));
    return out;
}

TRecStatusInput probe(int status, int battery = 50) {
    TRecStatusInput in;
    in.RecStatus = status;
    in.Battery = battery;
    in.NumOfSen = 2;
    in.PrsSensor = 0;
    in.HasCalc = {true, false};
    return in;
}

} // namespace

TEST(ProbeRecStatus, ConnectedActionsByStatus) {
    // Order: SetModeTOC SetLocation WriteTxt RecWrite RecPause RecErase
    //        RecRead RecStart RecRTC RecControlNew RecControlErase
    //        OptionsSenGlobal ModeSenGlobal
    const struct {
        const char *name;
        TRecStatusInput in;
        const char *expected;
    } cases[] = {
        {"idle", probe(2), "---+-+-------"},
        {"idle, empty battery", probe(3, 0), "-----+-------"},
        {"unknown status", probe(9), "---+-+-------"},
        {"waiting", probe(4), "+++--+---++++"},
        {"waiting, empty battery", probe(4, 0), "+++--+-----++"},
        {"recording", probe(5), "+++-+----++++"},
        {"recording, empty battery", probe(5, 0), "+++-+----++++"},
        {"paused", probe(6), "+++--+-+-++++"},
        {"paused, empty battery", probe(6, 0), "+++--+-----++"},
        {"ended", probe(7), "+++--+---++++"},
        {"ended, empty battery", probe(7, 0), "+++--+-----++"},
    };
    for (const auto &c : cases)
        EXPECT_EQ(line(EnableRecStatusStates(c.in)), c.expected) << c.name;
}

TEST(ProbeRecStatus, PlexaAdminDataFlagAndChannels) {
    // Plexa: no location while waiting, recording or paused; after the end it is offered.
    for (int status : {4, 5, 6}) {
        TRecStatusInput in = probe(status);
        in.IsPlexa = true;
        EXPECT_EQ(code(EnableRecStatusStates(in), "SetLocation"), 'h') << status;
    }
    TRecStatusInput ended = probe(7);
    ended.IsPlexa = true;
    EXPECT_EQ(code(EnableRecStatusStates(ended), "SetLocation"), '+');

    // Admin: erase in every status.
    TRecStatusInput rec = probe(5);
    EXPECT_EQ(code(EnableRecStatusStates(rec), "RecErase"), '-');
    rec.IsAdmin = true;
    EXPECT_EQ(code(EnableRecStatusStates(rec), "RecErase"), '+');

    // Data held: read offered; the clock only with a fixed-interval entry.
    TRecStatusInput data = probe(5);
    data.Flags = 0x01;
    TActionStates s = EnableRecStatusStates(data);
    EXPECT_EQ(code(s, "RecRead"), '+');
    EXPECT_EQ(code(s, "RecRTC"), 'v');
    data.CtrlFixedInterval = true;
    EXPECT_EQ(code(EnableRecStatusStates(data), "RecRTC"), '+');
    data.Flags = 0x02;
    EXPECT_EQ(code(EnableRecStatusStates(data), "RecRead"), '-');

    // Channels: modes shown for each sensor (enabled with a calculation set),
    // normalisation for all but the pressure channel, settings for all.
    s = EnableRecStatusStates(probe(5));
    EXPECT_EQ(code(s, "ChangeMode0"), '+');
    EXPECT_EQ(code(s, "ChangeMode1"), 'v');
    EXPECT_EQ(code(s, "SetModeREL0"), 'x');
    EXPECT_EQ(code(s, "SetModeREL1"), '+');
    EXPECT_EQ(code(s, "OptionsSen1"), '+');
    EXPECT_EQ(code(s, "OptionsSen2"), 'x');
    EXPECT_EQ(code(s, "OptionsSen"), '+');
    TRecStatusInput noPrs = probe(5);
    noPrs.PrsSensor = -1;
    noPrs.NumOfSen = 1;
    s = EnableRecStatusStates(noPrs);
    EXPECT_EQ(code(s, "SetModeTOC"), '-');
    EXPECT_EQ(code(s, "SetModeREL0"), '+');
    EXPECT_EQ(code(s, "ModeSenGlobal"), '-'); // one sensor only
    // Idle statuses hide the channel families.
    EXPECT_EQ(code(EnableRecStatusStates(probe(2)), "SetModeREL1"), 'x');

    TRecStatusInput ready = probe(2);
    EXPECT_EQ(code(EnableRecStatusStates(ready), "GRAPH"), '.');
    ready.MainDataReady = true;
    EXPECT_EQ(code(EnableRecStatusStates(ready), "GRAPH"), 'e');
}

TEST(ProbePage, BatteryLabelByCharge) {
    CachedLanguage = kLangEnglish;
    const struct {
        int percent;
        const char *text;
        QColor color;
    } cases[] = {
        {0, " Battery empty! [0%]", Qt::red},
        {5, " Battery almost empty! [5%]", Qt::red},
        {6, " Battery weak! [6%]", Qt::black},
        {10, " Battery weak! [10%]", Qt::black},
        {11, "11%", Qt::black},
        {90, "90%", Qt::black},
        {91, "91%", QColor(0x00, 0x80, 0x00)},
        {100, "100%", QColor(0x00, 0x80, 0x00)},
    };
    for (const auto &c : cases) {
        const TBatteryText t = BatteryLabelText(c.percent);
        EXPECT_EQ(t.Text, QString::fromLatin1(c.text)) << c.percent;
        EXPECT_EQ(t.Color, c.color) << c.percent;
    }
    CachedLanguage = kLangGerman;
    EXPECT_EQ(BatteryLabelText(3).Text, " Batterie fast leer! [3%]");
    CachedLanguage = kLangUnknown;
    EXPECT_EQ(RowModes(32), (std::vector<uint8_t>{0, 2, 3, 4}));
    EXPECT_EQ(RowModes(48), (std::vector<uint8_t>{0, 1}));
}

TEST(ProbeAutoConversion, OrderAndTheDatumCondition) {
    using K = TAutoConversion;
    const struct {
        bool txt, aqi, xls, usr, hpc, toc;
        std::vector<K> expected;
    } cases[] = {
        {true, true, true, true, true, true, {K::Txt, K::Aqi, K::Xls, K::Usr, K::Hpc}},
        {true, true, true, true, true, false, {K::Txt, K::Xls, K::Usr, K::Hpc}},
        {false, true, false, false, true, true, {K::Aqi, K::Hpc}},
        {false, false, false, false, false, true, {}},
    };
    for (const auto &c : cases)
        EXPECT_EQ(AutoConversions(c.txt, c.aqi, c.xls, c.usr, c.hpc, c.toc), c.expected);
    EXPECT_EQ(AutoConversionKey(K::Usr), "SOFTWARE\\KELVARA\\LIMNORO_NG\\SETUP\\CNV\\USR\\KDL");
}
