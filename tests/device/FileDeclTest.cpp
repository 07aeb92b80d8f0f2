/*
 * Checks the conversion helpers for device data against worked values: limiting numbers to 16
 * bits, reading and writing integers and text in raw byte buffers, and turning device time into
 * text. Log items are filled through their setters and then read back both as raw bytes and
 * through overlapping views, which pins the byte layout as well as the round trip. The tests share
 * no state and run in any order.
 */
#include "device/KVFileDecl.h"

#include <gtest/gtest.h>

TEST(FileDecl, RoundToWordRoundsHalvesToEvenAndLimits) {
    struct Case {
        double in;
        uint16_t out;
    };
    // Out-of-range input ends at the nearest limit instead of wrapping: 70000 gives 65535, where a
    // plain cut to 16 bits would give 4464.
    const Case cases[] = {{2.5, 2}, {3.5, 4}, {-1, 0}, {-0.4, 0}, {70000, 65535}, {65535.4, 65535}, {1.49, 1}, {0, 0}};
    for (const auto &c : cases)
        EXPECT_EQ(RoundToWord(c.in), c.out) << c.in;
    EXPECT_EQ(LimitToWord(65535), 65535);
    EXPECT_EQ(LimitToWord(65536), 65535);
    EXPECT_EQ(LimitToWord(12), 12);
}

TEST(FileDecl, FieldsAreLittleEndianAtUnalignedPositions) {
    uint8_t b[12] = {};
    // The three fields adjoin without padding: bytes 1 to 4, 5 to 6 and 7 to 10.
    CardinalToBuffer(b, 1, 0x12345678u);
    WordToBuffer(b, 5, 0xBEEF);
    IntegerToBuffer(b, 7, -2);
    EXPECT_EQ(b[1], 0x78);
    EXPECT_EQ(b[4], 0x12);
    EXPECT_EQ(b[5], 0xEF);
    EXPECT_EQ(b[6], 0xBE);
    EXPECT_EQ(BufferToCardinal(b, 1), 0x12345678u);
    EXPECT_EQ(BufferToWord(b, 5), 0xBEEF);
    EXPECT_EQ(BufferToInteger(b, 7), -2);
    EXPECT_EQ(BufferToCardinal(b, 7), 0xFFFFFFFEu);
}

TEST(FileDecl, TextFieldsStopAtZeroAndAreCutToTheirWidth) {
    uint8_t b[8] = {'A', 'B', 0, 'C', 'D', 'E', 'F', 'G'};
    EXPECT_EQ(BufferToAnsiStr(b, 0, 8), QStringLiteral("AB"));
    // No zero lies in these three bytes, so the width alone ends the text.
    EXPECT_EQ(BufferToAnsiStr(b, 3, 3), QStringLiteral("CDE"));
    AnsiStrToBuffer(b, 0, 4, QStringLiteral("Wörter"));
    EXPECT_EQ(b[1], 0xF6); // ö in Windows-1252
    EXPECT_EQ(b[4], 'D');  // outside the field: untouched
    EXPECT_EQ(BufferToAnsiStr(b, 0, 4), QStringLiteral("Wört"));
    // A shorter text must also clear the rest of its field, or the old 0xF6 and "t" would remain
    // behind the "x".
    AnsiStrToBuffer(b, 0, 4, QStringLiteral("x"));
    EXPECT_EQ(b[1], 0);
    EXPECT_EQ(b[3], 0);
}

TEST(FileDecl, LogItemOverlaysReadTheirFieldsAtTheLayoutOffsets) {
    TKVFileLOGItem it;
    it.SetTime(0x01020304);
    it.SetUser(0x4241);
    it.SetWhat(kLogWhatEvent);
    it.SetAction(67);
    it.SetActionTime(-1);
    it.SetActionParam(0x80000E10u);
    EXPECT_EQ(it.raw[0], 0x04);
    EXPECT_EQ(it.raw[4], 0x41);
    EXPECT_EQ(it.raw[6], 1);
    EXPECT_EQ(it.raw[7], 67);
    EXPECT_EQ(it.raw[9], 0xFF);
    EXPECT_EQ(it.raw[16], 0x80);
    // The value overlay shares bytes 7..: channel 67, unit = byte 10.
    EXPECT_EQ(it.Chn(), 67);
    EXPECT_EQ(it.UnitID(), 0xFF);
    // Data overlay: ActionArr at 7, Arr from 9.
    EXPECT_EQ(it.ActionArr(), 67);
    EXPECT_EQ(it.Arr()[0], 0xFF);
    // Arr()[4] is raw byte 13, the low byte of the parameter 0x80000E10.
    EXPECT_EQ(it.Arr()[4], 0x10);

    TKVFileLOGItemEx ex;
    ex.SetTime(7);
    ex.SetUser(QStringLiteral("ABCDEFGHIJ"));
    ex.SetWhat(2);
    ex.SetFloatAt(20, 1.5f);
    ex.SetTextAt(24, 24, QStringLiteral("hello"));
    EXPECT_EQ(ex.sUser(), QStringLiteral("ABCDEFGH"));
    EXPECT_EQ(ex.raw[15], 2);
    EXPECT_FLOAT_EQ(ex.FloatAt(20), 1.5f);
    EXPECT_EQ(ex.TextAt(24, 24), QStringLiteral("hello"));
    // Offsets outside the overlay area are refused.
    EXPECT_EQ(ex.U32At(46), 0u);
    // 24 bytes from offset 24 end exactly at 48 and are read above; 16 bytes from 40 would end at
    // 56, which gives an empty text, not a shortened one.
    EXPECT_EQ(ex.TextAt(40, 16), QString());
}

TEST(FileDecl, DeviceTimeTextShowsWallClockOfTheDevice) {
    EXPECT_EQ(DevTimeToText(0), QStringLiteral("01.01.1995, 00:00:00"));
    // The top bit does not count as time, so this equals second 0.
    EXPECT_EQ(DevTimeToText(0x80000000u), QStringLiteral("01.01.1995, 00:00:00"));
    EXPECT_EQ(DevTimeToText(86400 + 3661), QStringLiteral("02.01.1995, 01:01:01"));
}
