// Damaged and random input for every reader of outside files: nothing may
// crash, count beyond its arrays, or leave a counted slot empty.

#include "DeviceTestUtil.h"
#include "device/KVCtrl.h"
#include "device/KVFiles.h"
#include "device/KVIDString.h"
#include "device/KVSectionTOC.h"
#include "device/KVTarget.h"

#include <gtest/gtest.h>
#include <random>

namespace {

// Flips, overwrites, cuts or extends a few bytes of a valid file.
QByteArray mutate(const QByteArray &in, std::mt19937 &rng) {
    QByteArray b = in;
    std::uniform_int_distribution<int> kind(0, 4);
    const int edits = 1 + int(rng() % 6);
    // A cut at position 0 empties the data; the loop must then stop, as the position below is
    // taken modulo the size.
    for (int e = 0; e < edits && !b.isEmpty(); ++e) {
        const int pos = int(rng() % uint32_t(b.size()));
        switch (kind(rng)) {
        case 0: b[pos] = char(b[pos] ^ (1 << (rng() % 8))); break;
        case 1: b[pos] = char(rng()); break;
        case 2: b.truncate(pos); break;
        // Adds up to 79 copies of one random byte, so the size often stops being a whole number of
        // records.
        case 3: b.append(QByteArray(int(rng() % 80), char(rng()))); break;
        default:
            // The header fields that size and place things.
            b[std::min<int>(int(b.size()) - 1, int(6 + rng() % 8))] = char(rng());
        }
    }
    return b;
}

} // namespace

TEST(FileRobustness, DamagedDeviceFiles) {
    limnoro::test::IsolatedHome home;
    const QByteArray good = devtest::readAll(devtest::fixture("AL00C801.DEV"));
    const QString path = home.path("AL00C801.DEV");
    // The fixed seed repeats the same sequence of damage in each run, so the index printed with a
    // failure leads back to its input.
    std::mt19937 rng(12345);
    int accepted = 0;
    for (int i = 0; i < 600; ++i) {
        devtest::writeAll(path, mutate(good, rng));
        TKVTarget t;
        const bool ok = t.ReadFromFile(path);
        // The count is checked with ASSERT before the loop uses it as an index; going on with a
        // count that is too large would read past the sensor array.
        ASSERT_LE(t.iNumOfSen, kMaxSensors) << i;
        for (int s = 0; s < t.iNumOfSen; ++s)
            ASSERT_NE(t.SEN[s], nullptr) << i;
        // A refused file must leave no sensors counted and must give a reason, so a caller never
        // sees a half-loaded target.
        if (!ok) {
            EXPECT_EQ(t.iNumOfSen, 0) << i;
            EXPECT_FALSE(t.GetLastError().isEmpty()) << i;
            continue;
        }
        ++accepted;
        // A record needs 4 bytes of time and 2 for each recorded sensor, so five recorded sensors
        // need at least 14. A smaller accepted size would let values be read beyond the record.
        EXPECT_GE(
            t.READ.iRecSizeWithT, 4 + 2 *
                                          [&t] {
                                              int n = 0;
                                              for (int s = 0; s < t.iNumOfSen; ++s)
                                                  n += t.SEN[s]->bIsRec ? 1 : 0;
                                              return n;
                                          }())
            << i;
        // Whatever was accepted can be used.
        TRecBuffer r;
        // Six bytes hold a time and a single 16-bit value, so a target that records more sensors
        // is given a record shorter than it describes.
        const uint8_t rec[6] = {1, 2, 3, 4, 5, 6};
        t.BinToRecBuffer(rec, sizeof rec, r);
        for (int s = 0; s < t.iNumOfSen; ++s)
            t.SEN[s]->DigitValToOutputVal(1000, uint8_t(t.GetNextModeID(s, 0)));
        // The data file is intact while the target may carry a damaged record size, so the two
        // need not fit together.
        t.FindMinAndMaxValues(devtest::fixture("DL00C801.KDL"));
        TKVFileLOGItem it;
        it.SetWhat(kLogWhatValue);
        // Channels 0 to 9 are tried whatever the number of sensors, so the item may name a channel
        // the target does not have.
        it.SetChn(uint8_t(i % 10));
        LogItemToStr(it, t, QString());
    }
    // If each damaged file were refused, the checks on accepted targets would never run and the
    // test would prove nothing.
    EXPECT_GT(accepted, 0);
}

TEST(FileRobustness, RandomDataAndLogFiles) {
    limnoro::test::IsolatedHome home;
    const QString path = home.path("X.LOG");
    std::mt19937 rng(777);
    for (int i = 0; i < 300; ++i) {
        QByteArray b(int(rng() % 300), '\0');
        for (char &c : b)
            c = char(rng());
        devtest::writeAll(path, b);
        TKVFileLOG log;
        log.SetPath(path);
        log.Init(i % 2 ? 32 : 48);
        // Only whole records count: 100 bytes hold three records of 32 bytes or two of 48, and the
        // rest is ignored.
        ASSERT_EQ(log.NumOfRec(), b.size() / (i % 2 ? 32 : 48));
        TKVFileLOGItem it;
        TKVFileLOGItemEx ex;
        // The positions are random 32-bit numbers, nearly always far beyond the nine records that
        // 299 bytes can hold at most.
        log.SeekItem(rng(), it);
        log.SeekItemEx(rng(), ex);
        log.SeekTimeOffset(int32_t(rng()));
        for (int k = 0; k < log.NumOfRec(); ++k) {
            if (log.GetItem(k, it))
                LogItemToStr(it, TKVTarget(), QStringLiteral("t"));
        }
        TKVTOCSectionList toc;
        toc.FileLOG = &log;
        toc.ReadFromFile(32);
        // The section list is read with 32-byte records even in rounds where the log was opened
        // with 48, so its bound comes from the file size and not from NumOfRec().
        ASSERT_LE(toc.Count(), int(b.size() / 32));
        toc.FindSection(uint32_t(rng()));
    }
}

TEST(FileRobustness, RandomTableFiles) {
    limnoro::test::IsolatedHome home;
    const QString path = home.path("r.kvxtab.json");
    const QByteArray good =
        R"({"sName": "A", "sNameLong": "B", "MAP": [{"ui32Count": 1, "ui32Delta": 2}, {"ui32Count": 3, "ui32Delta": 4}]})";
    std::mt19937 rng(99);
    for (int i = 0; i < 400; ++i) {
        devtest::writeAll(path, mutate(good, rng));
        TKVCtrlTable t;
        if (t.ReadFromJSONFile(path)) {
            // The valid text has two MAP entries; a higher count would include entries the file
            // does not hold.
            ASSERT_LE(t.GetNumOfItems(), 2);
            TCtrlTab tab;
            t.ConvertToTableKDL(tab);
            ASSERT_EQ(tab.NumOfItem, t.GetNumOfItems());
        }
    }
}
