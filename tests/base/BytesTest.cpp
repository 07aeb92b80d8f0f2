/*
 * Checks the byte buffer TKVBytes through typed reads and writes at byte positions, fixed-width
 * text fields, copies between buffers, size changes and binary files. Many checks set or compare
 * pData directly, so that a setter and a getter sharing the same mistake cannot confirm each
 * other. An access outside the buffer is expected to throw EKVBytesRange and a failed file
 * operation EKVBytesFileError. Steps within a test build on the bytes left by the steps before, so
 * their order matters.
 */
#include "base/KVBytes.h"
#include "tests/common/TestEnv.h"

#include <QFile>
#include <functional>
#include <gtest/gtest.h>

namespace {
// Takes ints so that character literals and values above 127 can stand in one braced list; each is
// cut to its low 8 bits.
std::vector<uint8_t> bytes(std::initializer_list<int> list) {
    std::vector<uint8_t> v;
    for (int b : list)
        v.push_back(uint8_t(b));
    return v;
}
} // namespace

TEST(Bytes, TypedValuesAreLittleEndian) {
    TKVBytes b(16);
    // 4660 is 0x1234, so the low byte 0x34 comes first.
    b.InsertUInt16(0, 4660);
    EXPECT_EQ(b.pData[0], 0x34);
    EXPECT_EQ(b.pData[1], 0x12);

    b.pData[4] = 0x78;
    b.pData[5] = 0x56;
    b.pData[6] = 0x34;
    b.pData[7] = 0x12;
    EXPECT_EQ(b.GetUInt32(4), 0x12345678u);

    // The same two FF bytes go through signed and unsigned getters. GetInteger reads 16 bits: with
    // bytes 10 and 11 still 0, a 32-bit read would give 65535 and not -1.
    b.pData[8] = 0xFF;
    b.pData[9] = 0xFF;
    EXPECT_EQ(b.GetInt16(8), -1);
    EXPECT_EQ(b.GetInteger(8), -1);
    EXPECT_EQ(b.GetUInt16(8), 65535);
    EXPECT_EQ(b.GetInt8(8), -1);
    EXPECT_EQ(b.GetByte(8), 255);

    b.InsertInt64(8, -2);
    EXPECT_EQ(b.GetUInt64(8), 0xFFFFFFFFFFFFFFFEull);
    b.InsertUInt64(0, 0x0102030405060708ull);
    EXPECT_EQ(std::vector<uint8_t>(b.pData.begin(), b.pData.begin() + 8), bytes({8, 7, 6, 5, 4, 3, 2, 1}));
    // 1.5f is 0x3FC00000, stored from its low end as 00 00 C0 3F.
    b.InsertSingle(0, 1.5f);
    EXPECT_EQ(std::vector<uint8_t>(b.pData.begin(), b.pData.begin() + 4), bytes({0, 0, 0xC0, 0x3F}));
    EXPECT_EQ(b.GetFloat(0), 1.5f);
    b.InsertDouble(8, -0.25);
    EXPECT_EQ(b.GetDouble(8), -0.25);
    // Position 12 is the last one where four bytes fit into 16. This overwrites the upper half of
    // the double at 8, which has been checked by now.
    b.InsertLongint(12, -100000);
    EXPECT_EQ(b.GetInt32(12), -100000);
}

TEST(Bytes, EveryAccessPastTheEndFailsAndTouchesNothing) {
    TKVBytes b(8);
    // Eight different values A0 to A7 make a stray write or a read from the wrong position
    // visible.
    for (int i = 0; i < 8; ++i)
        b.pData[i] = uint8_t(0xA0 + i);
    const auto before = b.pData;

    // An access fails when position plus width exceeds 8, for example UInt16 at 7 (7 + 2 = 9). For
    // text the field width counts and not the text: "XY" would fit at 4, the 5-byte field does
    // not.
    const std::vector<std::pair<const char *, std::function<void()>>> accesses = {
        {"UInt8 at 8", [&] { b.InsertUInt8(8, 1); }},
        {"UInt16 at 7", [&] { b.InsertUInt16(7, 1); }},
        {"UInt32 at 5", [&] { b.InsertUInt32(5, 1); }},
        {"Int64 at 1", [&] { b.InsertInt64(1, 1); }},
        {"Double at 65535", [&] { b.InsertDouble(65535, 1); }},
        {"get UInt32 at 6", [&] { (void)b.GetUInt32(6); }},
        {"get Double at 1", [&] { (void)b.GetDouble(1); }},
        {"get Int8 at 8", [&] { (void)b.GetInt8(8); }},
        {"text field past end", [&] { b.InsertAnsiString(4, 5, "XY"); }},
        {"get text past end", [&] { (void)b.GetAnsiString(6, 3); }},
    };
    for (const auto &[name, access] : accesses) {
        EXPECT_THROW(access(), EKVBytesRange) << name;
        // Compared after each access, so a write that stores some bytes before it checks the range
        // is caught.
        EXPECT_EQ(b.pData, before) << name;
    }
    // The last byte itself is reachable.
    EXPECT_EQ(b.GetUInt8(7), 0xA7);
    EXPECT_EQ(b.GetUInt64(0), 0xA7A6A5A4A3A2A1A0ull);
    try {
        (void)b.GetUInt32(6);
    } catch (const EKVBytesRange &e) {
        EXPECT_NE(std::string(e.what()).find("position 6"), std::string::npos) << e.what();
    }
}

TEST(Bytes, FixedWidthTextFieldsPadCutAndSkipZeroBytes) {
    TKVBytes b(10);
    // The EE filling shows whether a write leaves the field at 2..7.
    b.pData.assign(10, 0xEE);
    b.InsertAnsiString(2, 6, "ABCDEFGH");
    EXPECT_EQ(b.pData, bytes({0xEE, 0xEE, 'A', 'B', 'C', 'D', 'E', 'F', 0xEE, 0xEE}));
    // The shorter text must also clear the four bytes behind it, or "CDEF" would remain from the
    // longer one.
    b.InsertAnsiString(2, 6, "XY");
    EXPECT_EQ(b.pData, bytes({0xEE, 0xEE, 'X', 'Y', 0, 0, 0, 0, 0xEE, 0xEE}));
    b.InsertAnsiString(2, 0, "Q");
    EXPECT_EQ(b.pData[2], 'X');

    b.pData[4] = 'Z';
    EXPECT_EQ(b.GetAnsiString(2, 6), "XYZ");
    // Zero bytes are skipped and do not end the text, so the C in the last byte is still read.
    b.pData = bytes({'A', 0, 'B', 0, 0, 0, 0, 0, 0, 'C'});
    EXPECT_EQ(b.GetAnsiString(0, 10), "ABC");
    EXPECT_EQ(b.GetAnsiString(0, 0), "");
}

TEST(Bytes, BlockCopiesSerialiseBuffersOneAfterAnother) {
    TKVBytes first(4), second(4), whole(8);
    first.InsertUInt32(0, 0x11223344);
    second.InsertUInt32(0, 0x55667788);
    // ToBytes returns the position after the copied block, which serves as the start of the next
    // one.
    EXPECT_EQ(first.ToBytes(whole, 0), 4);
    EXPECT_EQ(second.ToBytes(whole, 4), 8);
    EXPECT_EQ(whole.GetUInt64(0), 0x5566778811223344ull);

    TKVBytes a(4), c(4);
    EXPECT_EQ(a.FromBytes(whole, 0, 4), 4);
    EXPECT_EQ(c.FromBytes(whole, 4, 4), 8);
    EXPECT_EQ(a.GetUInt32(0), 0x11223344u);
    EXPECT_EQ(c.GetUInt32(0), 0x55667788u);

    TKVBytes empty(0);
    // An empty block leaves the position as it is, and a length of 0 is accepted even at the very
    // end, position 8.
    EXPECT_EQ(empty.ToBytes(whole, 3), 3);
    EXPECT_EQ(a.FromBytes(whole, 8, 0), 8);

    // Out of range: nothing is copied, nothing is cleared.
    const auto wholeBefore = whole.pData;
    EXPECT_THROW(first.ToBytes(whole, 5), EKVBytesRange);
    EXPECT_EQ(whole.pData, wholeBefore);
    EXPECT_THROW(a.FromBytes(whole, 6, 4), EKVBytesRange);
    EXPECT_THROW(a.FromBytes(whole, 0, 8), EKVBytesRange); // destination too small
    EXPECT_EQ(a.GetUInt32(0), 0x11223344u);

    TKVBytes small(2);
    // Flag and content are set beforehand to show that a refused copy changes neither.
    small.bIsChangedByClient = true;
    small.pData = bytes({9, 9});
    EXPECT_THROW(small.CopyFrom(a), EKVBytesRange);
    EXPECT_EQ(small.pData, bytes({9, 9}));
    EXPECT_TRUE(small.bIsChangedByClient);

    TKVBytes big(6);
    big.pData.assign(6, 7);
    big.bIsChangedByClient = true;
    // A larger destination gets the four bytes, zeros behind them, and loses its changed flag.
    big.CopyFrom(a);
    EXPECT_EQ(big.pData, bytes({0x44, 0x33, 0x22, 0x11, 0, 0}));
    EXPECT_FALSE(big.bIsChangedByClient);
    big.CopyFrom(empty);
    EXPECT_EQ(big.pData, bytes({0, 0, 0, 0, 0, 0}));
}

TEST(Bytes, SizeChangesKeepLeadingBytesAndClearZeroesAll) {
    TKVBytes b(3);
    EXPECT_EQ(b.GetBufferSize(), 3);
    EXPECT_EQ(b.pData, bytes({0, 0, 0}));
    b.pData = bytes({1, 2, 3});
    b.bIsChangedByClient = true;
    // Resizing keeps the changed flag; Clear further down resets it.
    b.SetBufferSize(5);
    EXPECT_EQ(b.pData, bytes({1, 2, 3, 0, 0}));
    EXPECT_EQ(b.i32Size, 5);
    EXPECT_TRUE(b.bIsChangedByClient);
    b.SetBufferSize(2);
    EXPECT_EQ(b.pData, bytes({1, 2}));
    EXPECT_EQ(b.GetBufferData()[1], 2);
    EXPECT_THROW(b.GetUInt8(2), EKVBytesRange);
    b.Clear();
    EXPECT_EQ(b.pData, bytes({0, 0}));
    EXPECT_FALSE(b.bIsChangedByClient);
}

TEST(Bytes, BinaryFilesHoldExactlyTheBufferAndShortFilesFail) {
    limnoro::test::IsolatedHome home;
    const QString path = home.path("tmp/buffer.bin");
    TKVBytes b(5);
    b.pData = bytes({1, 0, 0xFF, 4, 5});
    b.SaveToBinFile(path);
    QFile f(path);
    ASSERT_TRUE(f.open(QIODevice::ReadOnly));
    // The explicit length is needed because the literal contains a zero byte, where a length-less
    // construction would stop.
    EXPECT_EQ(f.readAll(), QByteArray("\x01\x00\xFF\x04\x05", 5));
    f.close();

    TKVBytes r(5);
    r.ReadFromBinFile(path);
    EXPECT_EQ(r.pData, b.pData);

    TKVBytes shortRead(3);
    shortRead.ReadFromBinFile(path); // reads the first 3 bytes only
    EXPECT_EQ(shortRead.pData, bytes({1, 0, 0xFF}));

    TKVBytes tooLong(8);
    EXPECT_THROW(tooLong.ReadFromBinFile(path), EKVBytesFileError);
    EXPECT_THROW(r.ReadFromBinFile(home.path("tmp/missing.bin")), EKVBytesFileError);
    // Saving does not create missing folders.
    EXPECT_THROW(b.SaveToBinFile(home.path("no/such/folder/x.bin")), EKVBytesFileError);
}
