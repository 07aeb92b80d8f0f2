/*
 * Runs the interval filter on small recordings and compares the filtered file byte for byte with
 * the expected one. Recording sets up a device file in a home of its own and encodes records,
 * SetUpFilter points a filter at those files, and RunFilter steps it until it ends. The data file
 * has to be written before the run starts, because Recording only chooses its path. Further tests
 * cover a sum beyond 32 bits, refused and aborted runs, and the table of interval lengths.
 */
#include "DeviceTestUtil.h"
#include "device/KVFilter.h"

#include <QDir>
#include <QFile>
#include <gtest/gtest.h>

#include <vector>

using limnoro::test::IsolatedHome;

namespace {

constexpr uint32_t kT0 = 900000000u; // a whole hour in device time
// The top bit of a record's time field flags a marker. kT0 lies below 2^31, so the bit can be
// added with | and the time stays readable in the lower 31 bits.
constexpr uint32_t kMarker = 0x80000000u;
// Stands for a missing value in source records, and is also what the filter must write for a
// channel without a single value in an interval.
constexpr uint16_t NV = 0xFFF0;

// A recording: the fixture's device file (five 16-bit channels) and a data
// file written from the records a case gives.
struct Recording {
    IsolatedHome home;
    QString dev, kdl, fdl;
    int channels = 0;

    Recording() {
        dev = home.path("AL123401.DEV");
        devtest::writeAll(dev,
                          devtest::readAll(limnoro::test::fixturePath("conversion/recording/L/L1234/AL123401.DEV")));
        kdl = home.path("DL123401.KDL");
        fdl = home.path("DL123401.FDL");
        TKVTarget t;
        EXPECT_TRUE(t.ReadFromFile(dev));
        // A record is 4 bytes of time followed by 2 bytes per channel, so five channels make 14
        // bytes.
        channels = (t.READ.iRecSizeWithT - 4) / 2;
    }

    // One record: the time, then the values given; later channels repeat
    // the last value given.
    QByteArray rec(uint32_t time, std::vector<uint16_t> values) const {
        QByteArray b;
        for (int i = 0; i < 4; ++i)
            b.append(char(time >> (8 * i)));
        for (int c = 0; c < channels; ++c) {
            // With five channels, {100, 7} becomes 100, 7, 7, 7, 7, which lets a case state just
            // the channels that matter; an empty list marks all channels as missing.
            const uint16_t v = values.empty() ? NV : values[std::min<size_t>(c, values.size() - 1)];
            b.append(char(v & 0xFF));
            b.append(char(v >> 8));
        }
        return b;
    }
};

struct RunResult {
    bool ok = false;
    QString msg;
    int steps = 0;
};

// Drives the filter as a timer would, one ExeHandler call per step, until Action turns negative.
// ok starts as false, so a run that reports nothing counts as failed.
RunResult RunFilter(TKVFilter &f) {
    RunResult r;
    f.OnActionOK = [&](TKVAction *, int, int) { r.ok = true; };
    f.OnActionError = [&](TKVAction *, int, int) { r.ok = false; };
    f.Start();
    // The limit keeps a filter that never finishes from hanging the test; the step count is also
    // used to check how much work one step does.
    for (; f.Action >= 0 && r.steps < 10000000; ++r.steps)
        f.ExeHandler(kEvTimer);
    r.msg = f.fMsg;
    return r;
}

void SetUpFilter(TKVFilter &f, const Recording &r, uint32_t interval, uint32_t type, int32_t offset,
                 uint32_t from = kFilterAllFrom, uint32_t to = kFilterAllTo) {
    f.fPathDEV = r.dev;
    f.fPathDTA = r.kdl;
    f.fPathFDL = r.fdl;
    f.fInterval = interval;
    f.fFilterType = type;
    f.fTOffset = offset;
    f.fFrom = from;
    f.fTo = to;
}

struct Src {
    uint32_t t;
    std::vector<uint16_t> v;
};

// Source and expected records go through the same Recording::rec, so both get the same channel
// filling and byte order.
struct FilterCase {
    const char *name;
    uint32_t interval, type;
    int32_t offset;
    uint32_t from, to;
    std::vector<Src> source;
    std::vector<Src> expected;
};

// A record belongs to the interval that starts at its time rounded down to a multiple of the
// interval length: at 600 s, kT0 + 300 and kT0 + 599 both fall into the one at kT0. The offset is
// added to that start afterwards, so kT0 + 3700 at 3600 s with offset -60 is written as kT0 +
// 3540.
TEST(IntervalFilter, FilteredFileHoldsOneRecordPerInterval) {
    // Averages drop the fraction: 10 and 13 give 11. Missing values and markers stay out of the
    // sum and the count, so 10 and 20 with a marker of value 0 between them give 15, not 10. Order
    // in the file matters too: when a record steps back to an earlier interval, the open interval
    // is written, and a later return to it writes a second record with the same time.
    const FilterCase cases[] = {
        {"hourly data at 1 h keeps every record, times at the interval start",
         3600,
         ftAverage,
         0,
         kFilterAllFrom,
         kFilterAllTo,
         {{kT0 + 5, {100, 7}}, {kT0 + 3600 + 5, {200, 8}}, {kT0 + 7200 + 5, {300, 9}}},
         {{kT0, {100, 7}}, {kT0 + 3600, {200, 8}}, {kT0 + 7200, {300, 9}}}},
        {"average truncates",
         60,
         ftAverage,
         0,
         kFilterAllFrom,
         kFilterAllTo,
         {{kT0, {1, 10}}, {kT0 + 10, {2, 13}}},
         {{kT0, {1, 11}}}},
        {"minimum and maximum per channel",
         60,
         ftMinimum,
         0,
         kFilterAllFrom,
         kFilterAllTo,
         {{kT0, {5, 9}}, {kT0 + 20, {3, 12}}, {kT0 + 40, {4, 11}}},
         {{kT0, {3, 9}}}},
        {"maximum",
         60,
         ftMaximum,
         0,
         kFilterAllFrom,
         kFilterAllTo,
         {{kT0, {5, 9}}, {kT0 + 20, {3, 12}}, {kT0 + 40, {4, 11}}},
         {{kT0, {5, 12}}}},
        {"a channel missing in the whole interval stays missing",
         60,
         ftAverage,
         0,
         kFilterAllFrom,
         kFilterAllTo,
         {{kT0, {NV, 4}}, {kT0 + 30, {NV, 6}}, {kT0 + 60, {8, 8}}},
         {{kT0, {NV, 5}}, {kT0 + 60, {8, 8}}}},
        {"values from 65521 up are missing too",
         60,
         ftMaximum,
         0,
         kFilterAllFrom,
         kFilterAllTo,
         {{kT0, {65521, 3}}, {kT0 + 1, {65535, 0xFFFF}}, {kT0 + 2, {100, 65530}}},
         {{kT0, {100, 3}}}},
        {"a minimum passes over missing values",
         60,
         ftMinimum,
         0,
         kFilterAllFrom,
         kFilterAllTo,
         {{kT0, {65530, 7}}, {kT0 + 1, {20, NV}}, {kT0 + 2, {65535, 9}}},
         {{kT0, {20, 7}}}},
        {"a record back in an earlier interval ends the one being collected",
         60,
         ftMaximum,
         0,
         kFilterAllFrom,
         kFilterAllTo,
         {{kT0 + 60, {5}}, {kT0 + 10, {6}}, {kT0 + 70, {7}}, {kT0 + 119, {3}}},
         {{kT0 + 60, {5}}, {kT0, {6}}, {kT0 + 60, {7}}}},
        {"offset -60 moves every time one minute back",
         3600,
         ftMinimum,
         -60,
         kFilterAllFrom,
         kFilterAllTo,
         {{kT0 + 100, {1}}, {kT0 + 3700, {2}}},
         {{kT0 - 60, {1}}, {kT0 + 3600 - 60, {2}}}},
        {"markers never enter an interval",
         60,
         ftAverage,
         0,
         kFilterAllFrom,
         kFilterAllTo,
         {{kT0, {10}}, {kMarker | (kT0 + 5), {0}}, {kT0 + 10, {20}}, {kMarker | (kT0 + 70), {0}}},
         {{kT0, {15}}}},
        {"period bounds are inclusive; a start before the first record opens its interval",
         60,
         ftAverage,
         0,
         kT0 - 1000,
         kT0 + 60,
         {{kT0 - 2000, {1}}, {kT0, {10}}, {kT0 + 60, {30}}, {kT0 + 61, {50}}},
         {{kT0, {10}}, {kT0 + 60, {30}}}},
        {"intervals follow the epoch, not the period start",
         600,
         ftMinimum,
         0,
         kT0 + 300,
         kFilterAllTo,
         {{kT0 + 300, {4}}, {kT0 + 599, {3}}, {kT0 + 600, {9}}},
         {{kT0, {3}}, {kT0 + 600, {9}}}},
        {"a period without records gives an empty file", 60, ftMinimum, 0, kT0 + 10000, kT0 + 20000, {{kT0, {4}}}, {}},
    };
    for (const FilterCase &c : cases) {
        SCOPED_TRACE(c.name);
        // A new recording for each case, so no filtered file of an earlier case can pass for this
        // one's result.
        Recording r;
        QByteArray source, expected;
        for (const Src &s : c.source)
            source += r.rec(s.t, s.v);
        for (const Src &s : c.expected)
            expected += r.rec(s.t, s.v);
        ASSERT_TRUE(devtest::writeAll(r.kdl, source));
        TKVFilter f;
        SetUpFilter(f, r, c.interval, c.type, c.offset, c.from, c.to);
        const RunResult res = RunFilter(f);
        EXPECT_TRUE(res.ok) << res.msg.toStdString();
        // Checked apart from the content, since the case without records expects an empty file and
        // not a missing one.
        EXPECT_TRUE(QFile::exists(r.fdl));
        EXPECT_EQ(devtest::readAll(r.fdl).toHex(' '), expected.toHex(' '));
        EXPECT_EQ(devtest::readAll(r.kdl), source);
        EXPECT_EQ(f.PercentOfAll(), 100);
    }
}

// The first channel sums to about 39 billion over the week, far beyond the 4.29 billion a 32-bit
// sum can hold. Its values alternate between 65000 and 65001, so the average 65000.5 is cut to
// 65000.
TEST(IntervalFilter, AWeekOfOneSecondDataAveragesWithoutOverflow) {
    Recording r;
    constexpr uint32_t kWeek = 604800;
    // Rounds up to the next multiple of a week. Starting at kT0, which is not such a multiple,
    // would spread the data over two intervals and give two records.
    const uint32_t start = (kT0 / kWeek + 1) * kWeek;
    QByteArray source;
    source.reserve(qsizetype(kWeek) * (4 + 2 * r.channels));
    // A third of the second channel's values are missing. The average stays 40000 only if they are
    // left out of the count as well; counted as zeros they would pull it down to 26666.
    for (uint32_t s = 0; s < kWeek; ++s)
        source += r.rec(start + s, {uint16_t(65000 + (s & 1)), uint16_t(s % 3 == 0 ? NV : 40000)});
    ASSERT_TRUE(devtest::writeAll(r.kdl, source));
    TKVFilter f;
    SetUpFilter(f, r, kWeek, ftAverage, 0);
    const RunResult run = RunFilter(f);
    ASSERT_TRUE(run.ok);
    EXPECT_EQ(devtest::readAll(r.fdl).toHex(' '), r.rec(start, {65000, 40000}).toHex(' '));
    // Large blocks per step: the window's timer drives a few dozen steps
    // for these 8 MB, not thousands.
    EXPECT_LE(run.steps, int(source.size() / kFilterBlockBytes) + 8);
}

TEST(IntervalFilter, RefusedOrFailedRunsKeepThePreviousFilteredFile) {
    Recording r;
    const QByteArray previous = r.rec(kT0, {1, 2});
    const QByteArray source = r.rec(kT0, {5}) + r.rec(kT0 + 3600, {6});
    struct Case {
        const char *name;
        uint32_t interval;
        bool removeSource, breakDev;
        const char *msg;
    } cases[] = {
        {"interval 0", 0, false, false, "Invalid filter interval"},
        {"no source data", 60, true, false, "no data found"},
        {"unreadable device file", 60, false, true, "Error reading the data"},
    };
    // The messages are compared as English text, so the language has to stay set for the whole
    // loop.
    devtest::Language en(kLangEnglish);
    for (const Case &c : cases) {
        SCOPED_TRACE(c.name);
        ASSERT_TRUE(devtest::writeAll(r.fdl, previous));
        ASSERT_TRUE(devtest::writeAll(r.kdl, source));
        // Kept so that the device file can be put back at the end of the round; otherwise the case
        // that breaks it would spoil what follows.
        const QByteArray dev = devtest::readAll(r.dev);
        if (c.removeSource)
            QFile::remove(r.kdl);
        if (c.breakDev)
            devtest::writeAll(r.dev, "not a device file");
        TKVFilter f;
        SetUpFilter(f, r, c.interval, ftMinimum, 0);
        const RunResult res = RunFilter(f);
        EXPECT_FALSE(res.ok);
        EXPECT_EQ(res.msg, QString::fromLatin1(c.msg));
        EXPECT_EQ(devtest::readAll(r.fdl), previous);
        devtest::writeAll(r.dev, dev);
    }
    // Stopped halfway: the partial output goes, the previous file stays.
    QByteArray many;
    // Enough records for about three read blocks, so that a few steps cannot finish the run. They
    // lie 60 s apart at an interval of 60, so each one ends the interval before it.
    const int blocksOfRecords = 3 * kFilterBlockBytes / (4 + 2 * r.channels);
    for (int i = 0; i < blocksOfRecords; ++i)
        many += r.rec(kT0 + 60 * i, {uint16_t(i)});
    ASSERT_TRUE(devtest::writeAll(r.kdl, many));
    TKVFilter f;
    SetUpFilter(f, r, 60, ftMinimum, 0);
    f.Start();
    for (int i = 0; i < 5; ++i)
        f.ExeHandler(kEvTimer);
    // Makes sure the run is still under way; aborting one that had already ended would not test
    // the removal of partial output.
    ASSERT_EQ(f.Action, 3);
    f.Abort();
    EXPECT_EQ(devtest::readAll(r.fdl), previous);
    // The previous filtered file must be the one name with FDL in it; partial output left under
    // such a name would make two.
    EXPECT_EQ(QDir(r.home.root()).entryList(QDir::Files).filter("FDL").size(), 1);
}

TEST(IntervalFilter, IntervalIndexesGiveTheirSeconds) {
    // Indexes 0 to 10 have fixed lengths from a minute to a week. Index 11 and the negative index
    // below give back the caller's own number of seconds.
    const uint32_t expected[] = {60, 300, 600, 900, 1800, 3600, 7200, 21600, 43200, 86400, 604800, 1234};
    for (int i = 0; i < 12; ++i)
        EXPECT_EQ(FilterIntervalSeconds(i, 1234), expected[i]) << i;
    EXPECT_EQ(FilterIntervalSeconds(-1, 77), 77u);
}

} // namespace
