// Requests of the logger protocol: every frame a builder leaves is a valid
// frame of the receiver, with the layout the logger reads.

#include "base/KVDecl.h"
#include "device/KVDetect.h"
#include "device/KVTarget.h"
#include "mdl/KVExecMDB.h"
#include "mdl/KVMake_MDLV2.h"
#include "mdl/KVTarget_MDLV2.h"
#include "tests/common/TestEnv.h"

#include <QFile>

#include <gtest/gtest.h>

#include <cstring>
#include <functional>
#include <string>
#include <vector>

using Bytes = std::vector<uint8_t>;

namespace {

// One packet serves all cases, so each builder has to set its own sizes and cannot rely on an
// empty packet. The checksum setting must match the receiving side in ReadBack, or the frame is
// not recognised there.
TKVPktOUT &NewOut() {
    static TKVPktOUT p;
    p.UseChecksum = true;
    p.STXByte = 2;
    p.ComType = ctTypeEX;
    return p;
}

// Gives the payload alone, without the frame bytes before iOffset or those after iSizeUse.
Bytes DataOf(const TKVPktOUT &p) { return Bytes(p.Data.begin() + p.iOffset, p.Data.begin() + p.iOffset + p.iSizeUse); }

// The frame read back through the receiver, as the logger reads it.
bool ReadBack(const TKVPktOUT &p, TKVPktIN &in) {
    // Passes the whole frame byte by byte to the detector, which calls OnRsComPkt once it has a
    // complete packet. The result therefore covers start byte, length and checksum together. A
    // packet with iSizeMax 0 feeds nothing and gives false.
    in.UseChecksum = true;
    in.Clear();
    TKVDetect d;
    d.ReceivePkt = &in;
    bool got = false;
    d.OnRsComPkt = [&](TKVDetect *) { got = true; };
    for (uint32_t i = 0; i < p.iSizeMax; ++i)
        d.Detect(p.Data[i]);
    return got;
}

// Copies the four bytes because a position inside the payload need not be aligned for a float.
float SingleAt(const Bytes &d, size_t pos) {
    float f = 0;
    std::memcpy(&f, d.data() + pos, 4);
    return f;
}

// Stops at a zero byte or after len characters, since a text that fills its field has no
// terminator. The field must lie inside the payload: pos + len is not compared with its size.
std::string TextAt(const Bytes &d, size_t pos, size_t len) {
    std::string s;
    for (size_t i = pos; i < pos + len && d[i]; ++i)
        s += static_cast<char>(d[i]);
    return s;
}

} // namespace

TEST(BuildersMDL, FramesAndLayouts) {
    // The builders that take the target read the WRITE side, so the values are set there. The
    // count of three slots matters for the read requests below, which leave the bytes of slots 3
    // to 7 at zero.
    static TKVTarget_MDLV2 target;
    target.InitMDL();
    target.MAIN.iNumOfPB = 3;
    target.AI[2].WRITE.sAlias = QStringLiteral("Pegel");
    target.AI[2].WRITE.sAliasUnit = QStringLiteral("m");
    target.AI[2].WRITE.dRangeMin = -1.5;
    target.AI[2].WRITE.dRangeMax = 20.0;
    target.AI[2].WRITE.iMedian = 7;
    target.AI[2].WRITE.iLen = 9;
    target.AI[2].WRITE.iPrec = 3;
    target.PB[1].WRITE.Name = QStringLiteral("Brunnen 1");
    // Heights are kept in 1/10 mm and sent as metres: 125000 becomes 12.5 and 50000 becomes 5.0.
    // The density is divided by 1000, giving 999.8.
    target.PB[1].WRITE.ROK = 125000;
    target.PB[1].WRITE.GOK = 50000;
    target.PB[1].WRITE.MediaDensity = 999800;
    TCtrlTab table16;
    table16.iOptions = 1;
    table16.NumOfItem = 16;
    // Row k holds k + 1 and a time of 60 * (k + 1) seconds, except row 3. Its 86400 is larger than
    // 65535 and so cannot stand as it is in the two bytes a row has for the time.
    for (int k = 0; k < 16; ++k)
        table16.Item[k] = {static_cast<uint32_t>(k + 1), k == 3 ? 86400u : 60u * (k + 1)};
    // Both texts are longer than their fields of 16 and 24 characters, so the cases show where
    // they are cut.
    const QString name20 = QStringLiteral("ABCDEFGHIJKLMNOPQRST");
    const QString text30 = QStringLiteral("0123456789abcdefghijklmnopqrst");

    // len is the payload size without the frame. A case without a check function tests only that
    // the frame is accepted and that command and length are right.
    struct Case {
        const char *what;
        std::function<void(TKVPktOUT &)> build;
        uint8_t cmd;
        uint32_t len;
        std::function<void(const Bytes &)> check;
    };
    const std::vector<Case> cases = {
        {"identify", [](TKVPktOUT &p) { MakeCmdMDL(p, 0); }, 0, 0, nullptr},
        {"byte 48 with 5", [](TKVPktOUT &p) { MakeCmdByteMDL(p, 48, 5); }, 48, 2,
         [](const Bytes &d) {
             EXPECT_EQ(d, (Bytes{5, 0}));
         }},
        {"control job read", [](TKVPktOUT &p) { MakeCtrlReadMDL(p, 31); }, 98, 2,
         [](const Bytes &d) { EXPECT_EQ(d[0], 31); }},
        {"channel mask", [](TKVPktOUT &p) { MakeCmdMaskMDL(p, 160, 0x000000FF, 127); }, 160, 8,
         [](const Bytes &d) {
             // Both masks are 32 bits wide with the lowest byte first.
             EXPECT_EQ(d, (Bytes{0xFF, 0, 0, 0, 127, 0, 0, 0}));
         }},
        {"live values", [](TKVPktOUT &p) { MakeValueMDL(p, 7, 1, 2, 3, 4, 5); }, 178, 8,
         [](const Bytes &d) {
             EXPECT_EQ(d, (Bytes{7, 0, 1, 2, 3, 4, 5, 0}));
         }},
        {"status 3/0", [](TKVPktOUT &p) { MakeStatusMDL(p, 3, 0); }, 176, 4,
         [](const Bytes &d) {
             EXPECT_EQ(d, (Bytes{3, 0, 0, 0}));
         }},
        {"status with every record block", [](TKVPktOUT &p) { MakeStatusMDL(p, 4, 0x1F); }, 176, 44, nullptr},
        {"recording name 20 cut to 16",
         [&](TKVPktOUT &p) { MakeRecordMDL(p, QStringLiteral("AB"), 4, 1000, 1, 2, 4, name20); }, 97, 40,
         [](const Bytes &d) {
             // The name begins at byte 24 and its field ends with the payload at 40, so a full
             // name of 16 characters has no terminating zero.
             EXPECT_EQ(d[0], 'A');
             EXPECT_EQ(d[1], 'B');
             EXPECT_EQ(d[2], 4);
             EXPECT_EQ(d[4] | d[5] << 8, 1000);
             EXPECT_EQ(d[8], 1);
             EXPECT_EQ(d[12], 2);
             EXPECT_EQ(d[16], 4);
             EXPECT_EQ(TextAt(d, 24, 16), "ABCDEFGHIJKLMNOP");
         }},
        {"short recording name zero-filled",
         [](TKVPktOUT &p) { MakeRecordMDL(p, QString(), 0, 0, 0, 0, 0, QStringLiteral("ab")); }, 97, 40,
         [](const Bytes &d) {
             // A missing user ID is sent as two spaces, not as zeros, whereas the rest of a short
             // name is filled with zeros.
             EXPECT_EQ(d[0], ' ');
             EXPECT_EQ(d[1], ' ');
             EXPECT_EQ(TextAt(d, 24, 16), "ab");
             for (int i = 26; i < 40; ++i)
                 EXPECT_EQ(d[i], 0) << i;
         }},
        {"user text 30 cut to 24", [&](TKVPktOUT &p) { MakeUserTextMDL(p, 0x4241, text30); }, 144, 26,
         [](const Bytes &d) {
             // The user word goes out low byte first, so 0x4241 reads as the letters A and B. The
             // text field follows at byte 2 and keeps its 24 bytes however short the text is.
             EXPECT_EQ(d[0], 0x41);
             EXPECT_EQ(TextAt(d, 2, 24), "0123456789abcdefghijklmn");
         }},
        {"user text 3", [](TKVPktOUT &p) { MakeUserTextMDL(p, 1, QStringLiteral("xyz")); }, 144, 26,
         [](const Bytes &d) {
             EXPECT_EQ(TextAt(d, 2, 24), "xyz");
             for (int i = 5; i < 26; ++i)
                 EXPECT_EQ(d[i], 0) << i;
         }},
        {"table of 16 rows", [&](TKVPktOUT &p) { MakeCtrlTableMDL(p, QStringLiteral("Tab"), 7, table16, 2, 99, 11); },
         99, 94,
         [](const Bytes &d) {
             // Options and row count stand at 28 and 29, and the rows follow from 30 with four
             // bytes each: number at 30 + 4k, time at 32 + 4k. Sixteen rows end at 30 + 64 = 94,
             // the payload length. Row 3 starts at 42, and its 86400 s is sent as 43920 instead of
             // the wrapped low word 20864.
             EXPECT_EQ(d[0], 2);
             EXPECT_EQ(d[4], 11);
             EXPECT_EQ(d[8], 99);
             EXPECT_EQ(d[28], 1);
             EXPECT_EQ(d[29], 16);
             EXPECT_EQ(d[30], 1);
             EXPECT_EQ(d[32] | d[33] << 8, 60);
             EXPECT_EQ(d[30 + 12], 4);
             EXPECT_EQ(d[32 + 12] | d[33 + 12] << 8, 43920);
             EXPECT_EQ(d[30 + 60], 16);
         }},
        {"interval job", [](TKVPktOUT &p) { MakeCtrlIntervalMDL(p, QStringLiteral("Int"), 7, 900, 1, 0, 5); }, 99, 32,
         [](const Bytes &d) {
             EXPECT_EQ(d[0], 1);
             EXPECT_EQ(TextAt(d, 12, 16), "Int");
             EXPECT_EQ(d[28] | d[29] << 8, 900);
         }},
        {"AI options V3 flags 14 without text", [&](TKVPktOUT &p) { MakeSenOptionWriteAIV3MDL(p, 2, 14, target); }, 161,
         60,
         [](const Bytes &d) {
             // Without a text, byte 2 is 0 and byte 4 holds 255. With flags 14 = 8 + 4 + 2 the
             // name, unit and range come first, then the median at 48, then length and precision
             // at 52 and 53.
             EXPECT_EQ(d[0], 2);
             EXPECT_EQ(d[1], 14);
             EXPECT_EQ(d[2], 0);
             EXPECT_EQ(d[4], 255);
             EXPECT_EQ(TextAt(d, 8, 16), "Pegel");
             EXPECT_EQ(TextAt(d, 24, 8), "m");
             EXPECT_FLOAT_EQ(SingleAt(d, 32), -1.5f);
             EXPECT_FLOAT_EQ(SingleAt(d, 36), 20.0f);
             EXPECT_EQ(d[48], 7);
             EXPECT_EQ(d[52], 9);
             EXPECT_EQ(d[53], 3);
         }},
        {"AI options V3 with a text", [&](TKVPktOUT &p) { MakeSenOptionWriteAIV3MDL(p, 2, 4, target, "T"); }, 161, 16,
         [](const Bytes &d) {
             // Only the parts chosen by the flags are sent. With 4 alone the 36 bytes of name,
             // unit and range are missing, so the median moves from 48 to 12 and the payload
             // shrinks from 60 to 16.
             EXPECT_EQ(d[2], 1);
             EXPECT_EQ(d[4], 'T');
             EXPECT_EQ(d[12], 7);
         }},
        {"DI options V3 with block", [&](TKVPktOUT &p) { MakeSenOptionWriteDIV3MDL(p, 0, 2, target); }, 163, 40,
         [](const Bytes &d) { EXPECT_EQ(d[4], 255); }},
        {"probe options write flags 127",
         [&](TKVPktOUT &p) { MakePrbOptionWritePBMDL(p, 1, 0, target, QStringLiteral("AB"), 127); }, 165, 40,
         [](const Bytes &d) {
             // Although all seven flags are asked for, only 2 is left in byte 1, and the payload
             // holds just the name and the measuring point. The text AB is not sent with it: byte
             // 4 is 255, the mark for no text.
             EXPECT_EQ(d[0], 1);
             EXPECT_EQ(d[1], 2);
             EXPECT_EQ(d[4], 255);
             EXPECT_EQ(TextAt(d, 8, 16), "Brunnen 1");
             EXPECT_FLOAT_EQ(SingleAt(d, 24), 12.5f);
             EXPECT_FLOAT_EQ(SingleAt(d, 28), 5.0f);
             EXPECT_FLOAT_EQ(SingleAt(d, 32), 999.8f);
         }},
        {"probe options write display and parameter",
         [&](TKVPktOUT &p) { MakePrbOptionWritePBMDL(p, 1, 0, target, QString(), 0x29); }, 165, 24,
         [](const Bytes &d) { EXPECT_EQ(d[1], 0x28); }},
        {"probe sensor display", [](TKVPktOUT &p) { MakePrbOptionSenWriteMDL(p, 3, 1, 33, 2, 8); }, 165, 12,
         [](const Bytes &d) {
             EXPECT_EQ(d, (Bytes{3, 8, 0, 1, 8, 2, 33, 0, 0, 0, 0, 0}));
         }},
        {"probe options read of one slot", [](TKVPktOUT &p) { MakePrbOptionReadPBMDL(p, 5); }, 164, 8,
         [](const Bytes &d) {
             // Each of the eight bytes belongs to one slot, so a request for slot 5 has its value
             // in byte 5 and zeros elsewhere.
             EXPECT_EQ(d, (Bytes{0, 0, 0, 0, 0, 2, 0, 0}));
         }},
        {"probe options read of all slots", [&](TKVPktOUT &p) { MakePrbOptionReadAllMDL(p, target, true); }, 164, 8,
         [](const Bytes &d) {
             EXPECT_EQ(d, (Bytes{123, 123, 123, 0, 0, 0, 0, 0}));
         }},
        {"probe options read with slot flags",
         [&](TKVPktOUT &p) {
             // Bit 7 of a slot's byte, which the change status uses for a removed slot, is masked
             // out: 0x82 becomes 2. Slot 3 and those after it are sent as 0 whatever their flags
             // say, because the target has three slots.
             const uint8_t flags[8] = {0x82, 0, 0x09, 0xFF, 1, 1, 1, 1};
             MakePrbOptionReadAllMDL(p, target, false, flags);
         },
         164, 8,
         [](const Bytes &d) {
             EXPECT_EQ(d, (Bytes{2, 0, 9, 0, 0, 0, 0, 0}));
         }},
        {"probe-bus sensor options",
         [](TKVPktOUT &p) { MakeSenOptionWritePBMDL(p, 2, 1, 3, 8, 33, -1234, 33, 1, 0x4241); }, 53, 16,
         [](const Bytes &d) {
             // Signed values go out as four bytes, low byte first: -1234 is 0xFFFFFB2E and appears
             // as 2E FB FF FF. The user word is at 2, and the third and fourth arguments, 3 and 8,
             // come last and in reverse order.
             EXPECT_EQ(d, (Bytes{2, 1, 0x41, 0x42, 1, 0, 33, 0, 0x2E, 0xFB, 0xFF, 0xFF, 33, 0, 8, 3}));
         }},
        {"probe record", [](TKVPktOUT &p) { MakePBRecordMDL(p, 1, 2, QStringLiteral("P"), 999800, 10, 20, 33, 34); },
         65, 34,
         [](const Bytes &d) {
             // The heights and their units are laid out in the reverse of the argument order: the
             // last argument is at 4 and the one for 10 at byte 10. The name takes the 16 bytes
             // from 18 to the end at 34.
             EXPECT_EQ(d[4], 34);
             EXPECT_EQ(d[5], 33);
             EXPECT_EQ(d[6], 20);
             EXPECT_EQ(d[10], 10);
             EXPECT_EQ(d[18], 'P');
         }},
        {"AI options classic",
         [](TKVPktOUT &p) { MakeSenOptionWriteAIMDL(p, 1, QStringLiteral("A"), 3, 2, 8, 2.5, -0.0015, "mA"); }, 49, 36,
         [](const Bytes &d) {
             // The classic request carries the range as integers in thousandths: 2.5 becomes 2500,
             // and -0.0015 becomes -1.5 before rounding. The lower limit is at 28 and the upper at
             // 32, although the upper one is passed first.
             EXPECT_EQ(d[1], 3);
             EXPECT_EQ(d[2], 8);
             EXPECT_EQ(d[3], 2);
             EXPECT_EQ(TextAt(d, 20, 8), "mA");
             EXPECT_EQ(static_cast<int8_t>(d[28]), -2); // -1.5 rounds to even
             EXPECT_EQ(d[32] | d[33] << 8, 2500);
         }},
        {"DI options classic", [](TKVPktOUT &p) { MakeSenOptionWriteDIMDL(p, 1, QStringLiteral("Tür"), "auf", "zu"); },
         51, 36,
         [](const Bytes &d) {
             // One byte per character keeps the field positions fixed; in UTF-8 the second letter
             // would take two bytes. The two state texts are stored in the reverse of the argument
             // order, so zu is at 20 and auf at 28.
             EXPECT_EQ(d[4], 'T');
             EXPECT_EQ(d[5], 0xFC); // Windows-1252
             EXPECT_EQ(TextAt(d, 20, 8), "zu");
             EXPECT_EQ(TextAt(d, 28, 8), "auf");
         }},
        {"names", [](TKVPktOUT &p) { MakeLocationMDL(p, QString(29, 'S'), QStringLiteral("MP")); }, 113, 64,
         [](const Bytes &d) {
             // Each name has 32 bytes, of which at most 28 are text. The 29 letters are cut to 28,
             // and the zero at byte 28 shows that nothing runs on towards the second name.
             EXPECT_EQ(TextAt(d, 0, 28), std::string(28, 'S'));
             EXPECT_EQ(d[28], 0);
             EXPECT_EQ(TextAt(d, 32, 28), "MP");
         }},
        {"open path 24",
         [](TKVPktOUT &p) { EXPECT_TRUE(MakeFileOpenMDL(p, QStringLiteral("\\CompactFlash\\record.xml"), 512)); }, 80,
         26,
         [](const Bytes &d) {
             // The path follows the block size without a terminator, so the payload is exactly 2 +
             // 24 bytes and the logger has to take the path's length from it.
             EXPECT_EQ(d[0] | d[1] << 8, 512);
             EXPECT_EQ(TextAt(d, 2, 24), "\\CompactFlash\\record.xml");
         }},
        {"file block read", [](TKVPktOUT &p) { MakeFileReadMDL(p, 3, 1024); }, 82, 8,
         [](const Bytes &d) {
             EXPECT_EQ(d, (Bytes{3, 0, 0, 0, 0, 4, 0, 0}));
         }},
        {"file close", [](TKVPktOUT &p) { MakeFileCloseMDL(p, 3); }, 81, 4, nullptr},
        {"erase path", [](TKVPktOUT &p) { EXPECT_TRUE(MakeFileEraseMDL(p, QStringLiteral("\\a.log"))); }, 83, 6,
         nullptr},
        {"records from time", [](TKVPktOUT &p) { MakeReadFromTimeMDL(p, 0x01020304, 1000); }, 132, 6,
         [](const Bytes &d) {
             // The time takes four bytes and the size two, both low byte first: 1000 is 0x03E8 and
             // is sent as E8 03.
             EXPECT_EQ(d, (Bytes{4, 3, 2, 1, 0xE8, 3}));
         }},
        {"log from time", [](TKVPktOUT &p) { MakeLogFromTimeMDL(p, 5, 2048); }, 136, 6, nullptr},
        {"start", [](TKVPktOUT &p) { MakeRecStartMDL(p, 0x4241, 0); }, 104, 6, nullptr},
        {"suspend", [](TKVPktOUT &p) { MakeRecSuspendMDL(p, 0x4241); }, 105, 2, nullptr},
        {"register access", [](TKVPktOUT &p) { MakeRegisterAccessMDL(p, 0x4241); }, 130, 2, nullptr},
        {"desktop page", [](TKVPktOUT &p) { MakeDesktopReadMDL(p, 7); }, 208, 2, nullptr},
        {"desktop colours", [](TKVPktOUT &p) { MakeDesktopColorReadMDL(p, 7); }, 210, 2, nullptr},
    };
    for (const Case &c : cases) {
        SCOPED_TRACE(c.what);
        TKVPktOUT &p = NewOut();
        c.build(p);
        TKVPktIN in;
        // An unreadable frame ends the test here, because command and length would then be read
        // from an incomplete packet. Those two come from the received side, while the layout
        // checks look at the bytes the builder left.
        ASSERT_TRUE(ReadBack(p, in));
        EXPECT_EQ(in.GetCommand(), c.cmd);
        EXPECT_EQ(in.iSizeUse, c.len);
        if (c.check)
            c.check(DataOf(p));
    }
}

TEST(BuildersMDL, PathsThatDoNotFitAreRefused) {
    TKVPktOUT &p = NewOut();
    // The two bytes for the block size count towards the limit: 999 + 2 = 1001 is too long, 998 +
    // 2 = 1000 just fits. A refusal leaves iSizeMax at 0, so the frame of an earlier request
    // cannot be sent by mistake.
    EXPECT_FALSE(MakeFileOpenMDL(p, QString(999, 'x'), 512, 1000));
    EXPECT_EQ(p.iSizeMax, 0u);
    EXPECT_TRUE(MakeFileOpenMDL(p, QString(998, 'x'), 512, 1000));
    EXPECT_EQ(p.iSizeUse, 1000u);
    // The erase request has no size field, so the path alone is measured against the limit. An
    // empty path is refused as well.
    EXPECT_FALSE(MakeFileEraseMDL(p, QString(1001, 'x'), 1000));
    EXPECT_FALSE(MakeFileOpenMDL(p, QString(), 512));
}

namespace {
// Lets a test read what the queue traced, using a directory of its own. home is declared before
// trace so that it is destroyed after it, and the directory outlives the object that writes there.
struct TraceFile {
    limnoro::test::IsolatedHome home;
    TKVTrace trace;
    TraceFile() {
        trace.Directory = home.path("tmp/");
        trace.FileName = QStringLiteral("test.trc");
        trace.TraceLevel = 1;
    }
    // Gives an empty text when the file cannot be opened, so a missing trace fails the contains
    // checks instead of stopping the test.
    QString Text() const {
        QFile f(trace.GetFullPath());
        return f.open(QIODevice::ReadOnly) ? QString::fromLatin1(f.readAll()) : QString();
    }
};
} // namespace

TEST(ExecMDB, DispatchAndRelease) {
    TKVExecMDB q;
    TraceFile trace;
    q.Trace = &trace.trace;
    std::string fired;
    // The handlers write their name and arguments into one string, which shows both the order of
    // the jobs and which of the inserted numbers reach the event.
    q.OnValue = [&](TKVExecMDB *, int a, int d) {
        fired += "Value(" + std::to_string(a) + "," + std::to_string(d) + ")";
    };
    q.OnAlarmOn = [&](TKVExecMDB *, int a, int d, int p) {
        fired += "AlarmOn(" + std::to_string(a) + "," + std::to_string(d) + "," + std::to_string(p) + ")";
    };
    q.OnStatus = [&](TKVExecMDB *, int, int) { fired += "Status"; };

    q.Execute(); // empty: nothing
    EXPECT_FALSE(q.IsPending);

    // Jobs run in the order they were inserted. Code 82 passes on three numbers, 1, 2 and 5, while
    // code 2 passes on only the first two of its own.
    q.Insert(82, 1, 2, 5, 9);
    q.Insert(2, 3, 4, 6, 9);
    q.Execute();
    EXPECT_EQ(fired, "AlarmOn(1,2,5)");
    q.Execute(); // pending
    EXPECT_EQ(fired, "AlarmOn(1,2,5)");
    q.SignalOK();
    // SignalOK has ended the first job, so the lock alone holds back the second one here. The job
    // stays in the queue and runs after UnLock.
    q.Lock();
    q.Execute();
    EXPECT_EQ(q.NumOfItem, 1);
    q.UnLock();
    q.Execute();
    EXPECT_EQ(fired, "AlarmOn(1,2,5)Value(3,4)");
    q.SignalOK();

    // Codes without a handler here (9 is no job code, 14 has no handler) are
    // released and traced instead of holding the queue until disconnect.
    fired.clear();
    q.Insert(9);
    q.Insert(14);
    q.Insert(58);
    // One Execute takes one job, even when that job is released for want of a handler. Codes 9 and
    // 14 therefore use up two calls, and 58 runs on the third.
    q.Execute();
    EXPECT_FALSE(q.IsPending);
    q.Execute();
    EXPECT_FALSE(q.IsPending);
    q.Execute();
    EXPECT_TRUE(q.IsPending);
    EXPECT_EQ(fired, "Status");
    const QString text = trace.Text();
    EXPECT_TRUE(text.contains(QStringLiteral("Job 9 released: no handler")));
    EXPECT_TRUE(text.contains(QStringLiteral("Job 14 released: no handler")));

    q.Clear();
    // The queue holds 128 jobs; the 129th is dropped without disturbing the others.
    for (int i = 0; i < 129; ++i)
        q.Insert(2, i);
    EXPECT_EQ(q.NumOfItem, 128);
}

TEST(ExecMDB, EveryCodeReachesItsEvent) {
    // Each table entry pairs a job code with the address of the event that must fire for it. Codes
    // 82 to 84 have a table of their own because their events take one argument more. A new job
    // code needs an entry here and a higher total below.
    TKVExecMDB q;
    std::vector<std::pair<int, TKVExecMDB::TOnExecute *>> plain = {{1, &q.OnQuery},
                                                                   {2, &q.OnValue},
                                                                   {3, &q.OnRecord},
                                                                   {4, &q.OnControl},
                                                                   {5, &q.OnControlClear},
                                                                   {6, &q.OnDelay},
                                                                   {7, &q.OnRead},
                                                                   {8, &q.OnReadAuto},
                                                                   {10, &q.OnCalcWrite},
                                                                   {11, &q.OnCalcRead},
                                                                   {12, &q.OnViewWrite},
                                                                   {13, &q.OnViewRead},
                                                                   {14, &q.OnModemWrite},
                                                                   {15, &q.OnReport},
                                                                   {16, &q.OnClear},
                                                                   {17, &q.OnDiag},
                                                                   {20, &q.OnSenOptionAIRead},
                                                                   {21, &q.OnSenOptionAIWrite},
                                                                   {22, &q.OnSenOptionDIRead},
                                                                   {23, &q.OnSenOptionDIWrite},
                                                                   {24, &q.OnSenOptionPBi8144Read},
                                                                   {25, &q.OnSenOptionPBi8144Write},
                                                                   {26, &q.OnSenOptionPBSerRead},
                                                                   {27, &q.OnSenOptionPBSerWrite},
                                                                   {28, &q.OnSenOptionParPBi8144Write},
                                                                   {29, &q.OnSenOptionParPBSerWrite},
                                                                   {30, &q.OnPrbOptionWritePBi8144},
                                                                   {31, &q.OnPrbOptionReadPBI8144},
                                                                   {32, &q.OnPrbOptionWritePPSer},
                                                                   {33, &q.OnPrbOptionReadPBSer},
                                                                   {40, &q.OnUserText},
                                                                   {41, &q.OnFileRead},
                                                                   {42, &q.OnFileReadMdlLog},
                                                                   {43, &q.OnFileErase},
                                                                   {44, &q.OnFileReadRecordXml},
                                                                   {45, &q.OnDirFileRead},
                                                                   {46, &q.OnFileWrite},
                                                                   {50, &q.OnService},
                                                                   {51, &q.OnEndService},
                                                                   {53, &q.OnTool3},
                                                                   {54, &q.OnTool4},
                                                                   {55, &q.OnTool5},
                                                                   {56, &q.OnTool6},
                                                                   {57, &q.OnTool7},
                                                                   {58, &q.OnStatus},
                                                                   {60, &q.OnDesktopRead},
                                                                   {61, &q.OnDesktopWrite},
                                                                   {62, &q.OnDesktopColorRead},
                                                                   {63, &q.OnDesktopColorWrite},
                                                                   {64, &q.OnGraphicRead},
                                                                   {65, &q.OnGraphicWrite},
                                                                   {66, &q.OnDesktopMainRead},
                                                                   {67, &q.OnDesktopMainWrite},
                                                                   {70, &q.OnRecErase},
                                                                   {71, &q.OnRecSuspend},
                                                                   {72, &q.OnRecStart},
                                                                   {80, &q.OnAlarmWrite},
                                                                   {81, &q.OnAlarmRead},
                                                                   {85, &q.OnAlarmPreset},
                                                                   {86, &q.OnRemote}};
    std::vector<std::pair<int, TKVExecMDB::TOnExecuteParam *>> param = {
        {82, &q.OnAlarmOn}, {83, &q.OnAlarmOff}, {84, &q.OnAlarmReset}};
    EXPECT_EQ(plain.size() + param.size(), 63u);
    int got = -1;
    // The handler keeps its own copy of the code because it runs long after this loop has ended,
    // and it writes to got by reference so that the loop below sees which event fired.
    for (auto &[code, h] : plain)
        *h = [&got, code = code](TKVExecMDB *, int, int) { got = code; };
    for (auto &[code, h] : param)
        *h = [&got, code = code](TKVExecMDB *, int, int, int) { got = code; };
    // The range covers the gaps between the codes, such as 9, 18 and 52, and runs past both ends,
    // so numbers that are no job code are tried too.
    for (int code = -1; code <= 90; ++code) {
        SCOPED_TRACE(code);
        got = -1;
        // No job is confirmed with SignalOK in this loop. Clear must therefore drop the pending
        // state as well as the jobs, or the next Execute would do nothing.
        q.Clear();
        q.Insert(code);
        q.Execute();
        const bool known = std::any_of(plain.begin(), plain.end(), [&](auto &e) { return e.first == code; }) ||
                           std::any_of(param.begin(), param.end(), [&](auto &e) { return e.first == code; });
        // An unknown code must fire no event at all, so got keeps its -1. It must not stay pending
        // either, while a known one waits for its confirmation.
        EXPECT_EQ(got, known ? code : -1);
        EXPECT_EQ(q.IsPending, known);
    }
}
