// Decisions of the Pellam program without a window: battery charge, the
// automatic first read, the action states of each recording status and the
// job sequence of every device command.

#include "programs/pellam/Tools.h"

#include "base/KVLocalization.h"
#include "device/KVTarget.h"

#include <functional>
#include <gtest/gtest.h>

using namespace Pellam;

TEST(PellamTools, BatteryPercentAtTheEdges) {
    // Both ends are flat: up to 26 is 0 percent and from 98 on 100. Between 97 and 98 the result
    // jumps from 96 to 100, so the scale does not run evenly into its upper end.
    const struct { int byte, percent; } cases[] = {{0, 0}, {26, 0}, {27, 1}, {50, 32}, {97, 96}, {98, 100}, {255, 100}};
    for (const auto &c : cases)
        EXPECT_EQ(BatteryPercent(uint8_t(c.byte)), c.percent) << c.byte;
}

TEST(PellamTools, OnlyTheKVP10IsServed) {
    EXPECT_TRUE(IsSupportedTypeID(9));
    for (int other : {0, 1, 3, 8, 56, 57, 63, 64})
        EXPECT_FALSE(IsSupportedTypeID(other)) << other;
}

TEST(PellamTools, AutomaticFirstReadRule) {
    // The case every row starts from. AutoRead, FirstContact and BatteryEmpty keep their defaults,
    // which the rows show to be on, on and off: switching either of the first two off stops the
    // read.
    TAutoReadInput base;
    base.RecStatus = 5;
    base.Flags = 0x01;
    base.MainDataReady = true;
    base.MainLast = 1000;
    base.DeviceLast = 2000;
    const struct {
        const char *name;
        std::function<void(TAutoReadInput &)> change;
        bool reads;
    } cases[] = {
        {"new data on the first contact", [](TAutoReadInput &) {}, true},
        {"main file holds the last record", [](TAutoReadInput &i) { i.MainLast = 2000; }, false},
        {"no main file yet",
         [](TAutoReadInput &i) {
             i.MainDataReady = false;
             i.MainLast = 0;
         },
         true},
        {"automatic reading off", [](TAutoReadInput &i) { i.AutoRead = false; }, false},
        {"not the first contact", [](TAutoReadInput &i) { i.FirstContact = false; }, false},
        {"probe holds no data", [](TAutoReadInput &i) { i.Flags = 0; }, false},
        {"empty battery reads anyway",
         [](TAutoReadInput &i) {
             // The empty battery overrides both the option and the first contact; the data flag
             // and recording status of the base still stand.
             i.FirstContact = false;
             i.AutoRead = false;
             i.BatteryEmpty = true;
         },
         true},
        {"no recording yet",
         [](TAutoReadInput &i) {
             // Even the empty battery starts no read in status 3, though the data flag and the
             // newer record are those of the base.
             i.RecStatus = 3;
             i.BatteryEmpty = true;
         },
         false},
        {"status 4 counts", [](TAutoReadInput &i) { i.RecStatus = 4; }, true},
    };
    for (const auto &c : cases) {
        TAutoReadInput in = base;
        c.change(in);
        EXPECT_EQ(AutoReadStarts(in), c.reads) << c.name;
    }
}

namespace {
// The two optionals are read with opposite defaults: an action without Enabled counts as off, one
// without Visible as shown. A name missing from the map is off as well, so a misspelt name in an
// off list passes unnoticed.
bool On(const TActionStates &s, const char *name) {
    const auto it = s.find(QString::fromLatin1(name));
    return it != s.end() && it->second.Enabled.value_or(false) && it->second.Visible.value_or(true);
}
// Unlike in On, an unset Visible counts as hidden here, so a true result needs the state to say so
// explicitly.
bool Shown(const TActionStates &s, const char *name) {
    const auto it = s.find(QString::fromLatin1(name));
    return it != s.end() && it->second.Visible.value_or(false);
}
} // namespace

TEST(PellamTools, EnableRecStatusOffersWhatEachStatusAllows) {
    // Rows of one status differ by battery or admin: at battery 0, status 4 loses RecControl and
    // status 6 both RecStart and RecControl, while status 5 keeps RecPause and RecControl. In
    // status 5 RecErase needs the admin. Names in neither list are not checked.
    const struct {
        int status, battery;
        bool admin;
        std::vector<const char *> on, off;
    } cases[] = {
        {2, 50, false, {"RecWrite", "RecErase"}, {"RecPause", "RecControl", "SetModeTOC", "ActivateAlarmPrs"}},
        {3, 0, false, {"RecErase"}, {"RecWrite"}},
        {4,
         50,
         false,
         {"SetModeTOC", "SetModeREL1", "SetLocation", "WriteTxt", "RecControl", "RecErase", "ActivateAlarmPrs"},
         {"SetModeREL0", "RecPause", "RecStart", "RecWrite"}},
        {4, 0, false, {"RecErase"}, {"RecControl"}},
        {5, 0, false, {"RecPause", "RecControl", "SetModeTOC", "EraseAlarmTmp"}, {"RecErase", "RecStart", "RecWrite"}},
        {5, 50, true, {"RecErase", "RecPause"}, {}},
        {6, 50, false, {"RecStart", "RecControl", "RecErase", "SetLocation"}, {"RecPause"}},
        {6, 0, false, {"RecErase"}, {"RecStart", "RecControl"}},
        {7, 50, false, {"RecErase", "RecControl", "SetModeTOC"}, {"ActivateAlarmPrs", "RecPause"}},
        {0, 50, false, {"RecWrite", "RecErase"}, {"SetModeTOC"}},
        {1, 0, false, {"RecErase"}, {"RecWrite"}},
    };
    for (const auto &c : cases) {
        SCOPED_TRACE(c.status);
        TRecStatusInput in;
        in.RecStatus = c.status;
        in.Battery = c.battery;
        in.IsAdmin = c.admin;
        in.NumOfSen = 2;
        in.PrsSensor = 0;
        in.Flags = 0;
        const TActionStates s = EnableRecStatusStates(in);
        for (const char *n : c.on)
            EXPECT_TRUE(On(s, n)) << n;
        for (const char *n : c.off)
            EXPECT_FALSE(On(s, n)) << n;
        EXPECT_TRUE(On(s, "OptionsSen0"));
        // RecRead stays off in every row, whatever the status, because Flags is 0; bit 0x01 turns
        // it on further down.
        EXPECT_FALSE(On(s, "RecRead"));
    }
    // Alarm commands: visible but disabled in 2, 3 and 7; hidden elsewhere
    // outside 4..6.
    TRecStatusInput in;
    in.NumOfSen = 2;
    for (int status : {2, 3, 7}) {
        in.RecStatus = status;
        const TActionStates s = EnableRecStatusStates(in);
        EXPECT_TRUE(Shown(s, "SetAlarmForPrs")) << status;
        EXPECT_FALSE(On(s, "SetAlarmForPrs")) << status;
    }
    in.RecStatus = 0;
    EXPECT_FALSE(Shown(EnableRecStatusStates(in), "SetAlarmForPrs"));
    // Read and clock only while the probe holds data; the graph with a main file.
    in.Flags = 0x01;
    in.MainDataReady = true;
    const TActionStates s = EnableRecStatusStates(in);
    EXPECT_TRUE(On(s, "RecRead"));
    EXPECT_TRUE(On(s, "RecRTC"));
    EXPECT_TRUE(s.at("GRAPH").Enabled.value_or(false));
}

TEST(PellamTools, JobSequencesOfTheCommands) {
    using J = std::vector<TJob>;
    // Jobs are compared whole and in order. In the rows below the second field carries the start
    // time, the third the datum and the fourth the sensor index; fields left out take their
    // defaults.
    const TJob w{kJobWakeUp};
    TCommandArgs datum;
    // 1.2345 m is 1234.5 mm; the write job carries 1234, not 1235.
    datum.DatumMetres = 1.2345;
    datum.PrsSensor = 0;
    TCommandArgs onTmp;
    onTmp.SensorIndex = 1;
    TCommandArgs offPrs;
    offPrs.SensorIndex = 0;
    // AlarmEnabled is the present state, and the command turns it round: true gives kJobAlarmOff,
    // while onTmp leaves the default and gets kJobAlarmOn.
    offPrs.AlarmEnabled = true;
    TCommandArgs start;
    start.StartAt = 987654;
    // The number of wake-ups belongs to each sequence: three before a new recording, two more
    // between an erase and its query, none for read, clock and refresh. A cancelled normalization
    // leaves out the write but still fetches the values.
    const struct {
        const char *name;
        TCommand cmd;
        TCommandArgs args;
        J jobs;
    } cases[] = {
        {"new recording", TCommand::RecWrite, {}, {w, w, w, {kJobRecord}, {kJobQuery}}},
        {"interval", TCommand::RecControl, {}, {w, w, {kJobControl}, {kJobValue}}},
        {"pause", TCommand::RecPause, {}, {w, w, {kJobRecSuspend}}},
        {"resume", TCommand::RecStart, start, {w, w, {kJobRecStart, 987654}, {kJobValue}}},
        {"erase", TCommand::RecErase, {}, {w, {kJobRecErase}, w, w, {kJobQuery}}},
        {"read", TCommand::RecRead, {}, {{kJobRead}}},
        {"clock", TCommand::RecRTC, {}, {{kJobRtc}, {kJobQuery}}},
        {"log entry", TCommand::WriteTxt, {}, {w, w, {kJobUserText}, {kJobValue}}},
        {"location", TCommand::SetLocation, {}, {w, w, {kJobRecInfoWrite}, {kJobRecInfoRead}}},
        {"datum in whole millimetres",
         TCommand::SetModeTOC,
         datum,
         {w, w, {kJobValue}, {kJobCalcWrite, 0, 1234}, {kJobCalcRead, 0, 0}}},
        {"normalization", TCommand::SetModeREL, {}, {w, w, {kJobWriteSenOpt}, {kJobReadSenOpt}}},
        {"normalization cancelled", TCommand::SetModeRELCancel, {}, {w, w, {kJobValue}}},
        {"sensor settings", TCommand::OptionsSen, {}, {w, w, {kJobWriteSenOpt}, {kJobReadSenOpt}}},
        {"alarm program", TCommand::SetAlarm, {}, {w, w, {kJobAlarmWrite}, {kJobAlarmRead}, {kJobValue}}},
        {"alarm on", TCommand::AlarmOnOff, onTmp, {w, w, {kJobAlarmOn, 0, 0, 1}, {kJobAlarmRead}, {kJobValue}}},
        {"alarm off", TCommand::AlarmOnOff, offPrs, {w, w, {kJobAlarmOff, 0, 0, 0}, {kJobAlarmRead}, {kJobValue}}},
        {"alarm reset", TCommand::EraseAlarm, onTmp, {w, w, {kJobAlarmReset, 0, 0, 1}, {kJobAlarmRead}, {kJobValue}}},
        {"alarm output", TCommand::SetAlarmPortOptions, {}, {w, w, {kJobAlarmPreset}, {kJobAlarmRead}, {kJobValue}}},
        {"refresh", TCommand::Refresh, {}, {{kJobValue}}},
    };
    for (const auto &c : cases)
        EXPECT_EQ(CommandJobs(c.cmd, c.args), c.jobs) << c.name;
}

TEST(PellamTools, ConversionsAfterARead) {
    EXPECT_EQ(AutoConversions(true, true, true, true, true, true),
              (std::vector<TAutoConversion>{TAutoConversion::Txt, TAutoConversion::Aqi, TAutoConversion::Xls,
                                            TAutoConversion::Usr, TAutoConversion::Hpc}));
    // Two flags are set, yet just one conversion comes out, as the six flags above give five: one
    // flag has no conversion of its own.
    EXPECT_EQ(AutoConversions(false, true, false, false, true, false),
              (std::vector<TAutoConversion>{TAutoConversion::Hpc}));
    EXPECT_EQ(AutoConversionKey(TAutoConversion::Aqi), "SOFTWARE\\KELVARA\\LIMNORO_NG\\SETUP\\CNV\\AQI\\KDL");
}

TEST(PellamTools, AdminPageNamesTheFirmwareOptions) {
    TKVTarget t;
    t.MAIN.iTypeID = 9;
    t.MAIN.iVersion = 4100;
    t.MAIN.iMemSize = 4 * 1024 * 1024;
    t.MAIN.iHW_OPT_1 = 0x21;
    const QString text = AdminPageText(t);
    // 4100 is split into thousands and rest, V4.100; the memory size of 4194304 bytes is shown as
    // 4194304 / 1024 = 4096 KB.
    EXPECT_TRUE(text.contains("V4.100")) << text.toStdString();
    EXPECT_TRUE(text.contains("4096 KB"));
    EXPECT_TRUE(text.contains("14")) << text.toStdString();
    t.MAIN.iVersion = 9100;
    t.MAIN.iHW_OPT_1 = 0x01;
    const QString other = AdminPageText(t);
    EXPECT_TRUE(other.contains("12")) << other.toStdString();
    // The search covers the whole page, so no other figure on it may hold the digits 14; a version
    // such as 9140 would make this check fail.
    EXPECT_FALSE(other.contains("14"));
}
