// Seeded random damage fed to the device-file reader: whatever the bytes,
// the reader either refuses the file with the image reset or gives an image
// whose counts and offsets stay inside what it holds and what a record has.

#include "MdlFixture.h"
#include "MdlTestUtil.h"
#include "mdl/KVTarget_MDLV2.h"
#include "tests/common/TestEnv.h"

#include <gtest/gtest.h>

#include <random>

using mdltest::readAll;
using mdltest::writeAll;

namespace {

// Takes the image together with what ReadFromFile returned for it, since the two outcomes have
// different rules. A failed ASSERT in here leaves only this helper, not the test that called it.
void expectSound(const TKVTarget_MDLV2 &t, bool read, const std::string &what) {
    SCOPED_TRACE(what);
    if (!read) {
        EXPECT_EQ(t.MAIN.iNumOfAI + t.MAIN.iNumOfDI + t.MAIN.iNumOfPB, 0);
        EXPECT_EQ(t.READ.iRecSizeWithT, 0);
        for (const TPbMDL &pb : t.PB)
            EXPECT_EQ(pb.NumOfSen, 0);
        return;
    }
    ASSERT_LE(t.MAIN.iNumOfAI, kMaxAI_MDL);
    ASSERT_LE(t.MAIN.iNumOfDI, kMaxDI_MDL);
    ASSERT_LE(t.MAIN.iNumOfPB, kMaxPB_MDL);
    const int32_t rec = t.READ.iRecSizeWithT;
    // The stored size must agree with the one worked out from the sensors plus four bytes, so a
    // damaged size field cannot contradict the inputs.
    EXPECT_EQ(rec, t.CalcRecSize() + 4);
    // An unrecorded sensor or a negative offset passes, as neither has a place in the record.
    // Otherwise both value bytes must fit: with a record of 20 bytes offset 18 passes (18 + 2 =
    // 20) and 19 fails.
    auto inside = [rec](const TSenMDL &s) {
        return !s.IsRec || s.ByteOffset < 0 || (s.ByteOffset >= 0 && s.ByteOffset + 2 <= rec);
    };
    for (const TSenMDL &s : t.AI)
        EXPECT_TRUE(inside(s));
    for (const TSenMDL &s : t.DI)
        EXPECT_TRUE(inside(s));
    for (const TPbMDL &pb : t.PB) {
        ASSERT_GE(pb.NumOfSen, 0);
        ASSERT_LE(pb.NumOfSen, kMaxSenPerPB);
        for (const TSenMDL &s : pb.SEN)
            EXPECT_TRUE(inside(s));
    }
    for (const TSenMDL &s : t.AI)
        EXPECT_LT(s.ValueOffset, 128);
}

} // namespace

TEST(FuzzDevFileMDL, SeededRandomDamage) {
    limnoro::test::IsolatedHome home;
    // Refused files are expected by the hundred, so their messages go to a handler that does
    // nothing. It is set for the class, not for one reader, which is why the end of the test
    // resets it.
    TKVCustomFile::SetErrorBox([](const QString &, const QString &) {});
    TKVTarget_MDLV2 source;
    mdlfix::FillLogger(source);
    const QString goodPath = home.path("AM123005.DEV");
    ASSERT_TRUE(source.SaveToFile(goodPath));
    const QByteArray valid = readAll(goodPath);

    // Fields that size or index something get extreme values more often
    // than chance would give them.
    const int fields[] = {8, 10, 20, 24, 26, 28, 32, 33, 34, 160 + 4, 160 + 6, 544 + 6, 736 + 6, 992 + 6, 992 + 12};
    // The fixed seed makes a run repeatable, and the round number in the trace finds the failing
    // file. All choices draw on this one sequence, so an added or removed pick changes every later
    // round.
    std::mt19937 rng(20261226);
    auto pick = [&rng](int n) { return int(std::uniform_int_distribution<int>(0, n - 1)(rng)); };
    const QString path = home.path("AM123009.DEV");
    int accepted = 0;
    constexpr int kRounds = 3000;
    for (int round = 0; round < kRounds; ++round) {
        QByteArray f = valid;
        const int damages = 1 + pick(6);
        // A truncation can leave no bytes at all, and pick needs a range of at least one, so
        // damage stops once the file is empty.
        for (int d = 0; d < damages && !f.isEmpty(); ++d) {
            switch (pick(6)) {
            case 0: f[pick(int(f.size()))] = char(pick(256)); break;
            case 1: f[pick(int(f.size()))] ^= char(1 << pick(8)); break;
            case 2: f.truncate(pick(int(f.size()) + 1)); break;
            case 3: f.append(QByteArray(pick(300), char(pick(256)))); break;
            case 4: {
                const int at = fields[pick(int(std::size(fields)))];
                static const int extremes[] = {0, 1, 9, 33, 255, 0x7FFF, 0xFFFF};
                const int v = pick(2) ? extremes[pick(7)] : pick(65536);
                if (at + 1 < f.size()) {
                    f[at] = char(v & 0xFF);
                    // 0x7FFF at offset 10 writes FF and 7F to bytes 10 and 11; at offset 33 only
                    // FF is written and the neighbouring field at 34 keeps its value.
                    if (at >= 36 || at < 32)
                        f[at + 1] = char(v >> 8);
                }
                break;
            }
            default: {
                const int at = pick(int(f.size()));
                for (int k = at; k < std::min<int>(int(f.size()), at + 16); ++k)
                    f[k] = char(pick(256));
                break;
            }
            }
        }
        ASSERT_TRUE(writeAll(path, f));
        TKVTarget_MDLV2 t;
        const bool read = t.ReadFromFile(path);
        accepted += read ? 1 : 0;
        expectSound(t, read, "round " + std::to_string(round));
        // The helper's fatal failure does not end this loop by itself; without the check the round
        // would go on to use an image already found unsound.
        if (::testing::Test::HasFatalFailure())
            break;
        if (read) {
            // An accepted image works on records without leaving them.
            TValueRecMDL v;
            // The file's own bytes serve as a record, cut to the shorter of file and record size
            // so that the length passed never exceeds the buffer. The decoded values mean nothing;
            // only the accesses matter.
            t.ByteArrToValueRec(reinterpret_cast<const uint8_t *>(f.constData()),
                                int32_t(std::min<qsizetype>(f.size(), t.READ.iRecSizeWithT)), v);
            TValueRecMDLPacked p;
            t.ActualToValueRecPacked(p);
            t.FindMinAndMaxValues(path);
        }
    }
    // Damage to text and value fields leaves readable files: both ways are
    // exercised.
    EXPECT_GT(accepted, 0);
    EXPECT_LT(accepted, kRounds);

    // Arbitrary bytes behind a valid magic.
    for (int round = 0; round < 500; ++round) {
        // Lengths run from 0 to 1999. Files under six bytes get no magic, so empty and very short
        // ones are tried as well.
        QByteArray f(pick(2000), '\0');
        for (auto &c : f)
            c = char(pick(256));
        if (f.size() >= 6)
            f.replace(0, 6, "MDL100");
        ASSERT_TRUE(writeAll(path, f));
        TKVTarget_MDLV2 t;
        expectSound(t, t.ReadFromFile(path), "random " + std::to_string(round));
    }
    TKVCustomFile::SetErrorBox(nullptr);
}
