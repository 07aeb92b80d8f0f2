// Frames and checksums of the three frame types, and the byte-wise receiver.

#include "device/KVPkt.h"
#include "device/KVDetect.h"

#include <gtest/gtest.h>

#include <random>
#include <string>
#include <vector>

namespace {

using Bytes = std::vector<uint8_t>;

// Copies only the first iSizeMax bytes, so the filler that CreatePkt places behind a frame stays
// out of the comparison.
Bytes FrameOf(const TKVPktOUT &p) { return Bytes(p.Data.begin(), p.Data.begin() + p.iSizeMax); }

// One request and its whole expected frame. The serial id and chain address are set for every
// type, but a type A or SN frame shows no serial id: SnChain sets 0x1111 and no 0x11 appears in
// its bytes.
struct FrameCase {
    const char *name;
    TKVComType type;
    uint8_t typeId;
    uint16_t serialId;
    uint16_t chainAdr;
    uint8_t command;
    Bytes data;
    Bytes expected;
};

class FrameTest : public testing::TestWithParam<FrameCase> {};

TEST_P(FrameTest, RequestBytesOnTheWire) {
    const FrameCase &c = GetParam();
    TKVPktOUT p;
    p.ComType = c.type;
    p.UseChecksum = true;
    p.STXByte = 2;
    p.TypeID = c.typeId;
    p.SerialID = c.serialId;
    p.ChainAdr = c.chainAdr;
    // The frame type, start byte and ids are set before this call, which lays out the header from
    // them. The checksum goes in last because it covers the command and data inserted in between.
    p.CreatePkt(static_cast<uint32_t>(c.data.size()), false);
    p.InsertCommand(c.command);
    p.InsertArray(0, static_cast<uint16_t>(c.data.size()), c.data.data());
    p.InsertCheckSum();
    EXPECT_EQ(FrameOf(p), c.expected);
}

// Trace of ExTypeAndSerial: the length word is 9 << 10 | 1 = 0x2401, sent low byte first as 01 24,
// then the serial id as 34 12. The bytes 02 39 01 24 34 12 02 add up to 0xA8, inverted 0x57, and
// bit 7 is then set, which gives 0xD7. Type A has a fixed block of eight data bytes and no length
// field. SN has a one-byte length and no end byte.
INSTANTIATE_TEST_SUITE_P(
    Frames, FrameTest,
    testing::Values(FrameCase{"ExEmpty", ctTypeEX, 0, 0, 0, 0x00, {}, {0x02, 0x00, 0x00, 0x00, 0x00, 0x00, 0xFD, 0x03}},
                    FrameCase{"ExTypeAndSerial",
                              ctTypeEX,
                              9,
                              0x1234,
                              0,
                              0x39,
                              {0x02},
                              {0x02, 0x39, 0x01, 0x24, 0x34, 0x12, 0x02, 0xD7, 0x03}},
                    FrameCase{"TypeACrc",
                              ctTypeA,
                              0,
                              0,
                              0,
                              0x00,
                              {0, 0, 0, 0, 0, 0, 0, 0},
                              {0x02, 0x00, 0, 0, 0, 0, 0, 0, 0, 0, 0xF4, 0x03}},
                    // 0x65 + 0x10 + 2 + 1 + 2 = 0x7A, inverted 0x85, bit 7 already set.
                    FrameCase{
                        "SnChain", ctTypeSN, 7, 0x1111, 5, 0x10, {0x01, 0x02}, {0x65, 0x10, 0x02, 0x01, 0x02, 0x85}}),
    [](const testing::TestParamInfo<FrameCase> &i) { return std::string(i.param.name); });

TEST(PktTest, ExtendedFramePassesFillerBytesBehindTheFrame) {
    TKVPktOUT p;
    p.STXByte = 2;
    p.CreatePkt(1, false);
    // CreatePkt sets the end byte itself; no InsertCheckSum has run here.
    EXPECT_EQ(p.Data[p.iSizeMax - 1], kETX);
    // Exactly two filler bytes follow, and iSizeMax does not count them. A sender that wants them
    // on the line has to add two to the size.
    EXPECT_EQ(p.Data[p.iSizeMax], 0xFF);
    EXPECT_EQ(p.Data[p.iSizeMax + 1], 0xFF);
    EXPECT_EQ(p.Data[p.iSizeMax + 2], 0x00);
}

// sizeMax is the data size plus 8 for a short frame (six header bytes, checksum, end byte) and
// plus 10 for an XL frame, whose header has two more length bytes: 1022 gives 1030, but 1024 gives
// 1034.
struct XLCase {
    uint32_t size;
    bool askXL;
    bool isXL;
    uint32_t sizeMax;
};

TEST(PktTest, XLFormFromThresholdOrOnAsk) {
    const XLCase cases[] = {
        {1022, false, false, 1030}, {1023, true, true, 1033}, // 1023 is the XL marker: a short frame cannot carry it
        {1024, false, true, 1034},  {5, true, true, 15},      {65535, false, true, 65545},
    };
    for (const XLCase &c : cases) {
        SCOPED_TRACE(c.size);
        TKVPktOUT p;
        p.UseChecksum = true;
        p.STXByte = 2;
        p.TypeID = 3;
        p.SerialID = 0xBEEF;
        p.CreatePkt(c.size, c.askXL);
        p.InsertCommand(0x88);
        p.InsertCheckSum();
        EXPECT_EQ(p.bIsXL, c.isXL);
        EXPECT_EQ(p.iSizeMax, c.sizeMax);
        // The low ten bits hold the data size and the upper six the type id. Size 5 with type 3
        // would give 3 * 1024 + 5 = 0x0C05 in a short frame; in an XL frame the low bits hold 1023
        // instead.
        const uint16_t lenField = static_cast<uint16_t>(p.Data[2] | (p.Data[3] << 8));
        EXPECT_EQ(lenField & 0x3FF, c.isXL ? 1023u : c.size);
        EXPECT_EQ(lenField >> 10, 3);
        // The true size then stands in bytes 6 and 7, which moves the start of the data from byte
        // 6 to byte 8.
        if (c.isXL) {
            EXPECT_EQ(p.iOffset, 8u);
            EXPECT_EQ(p.Data[6] | (p.Data[7] << 8), static_cast<int>(c.size));
        }
        EXPECT_EQ(p.Data[p.iSizeMax - 1], kETX);
        // Computed again with the checksum already in place, so the sum must leave that byte
        // itself out.
        EXPECT_EQ(p.Data[p.iSizeMax - 2], p.CalcCheckSum());
        // The receiver takes a zero checksum byte without comparing it, see ZeroChecksumAccepted.
        // A sender that wrote zero would switch the check off for its own frame; setting bit 7
        // prevents this.
        EXPECT_NE(p.Data[p.iSizeMax - 2], 0);

        // The receiver reads the same geometry back.
        TKVPktIN in;
        in.UseChecksum = true;
        TKVDetect d;
        d.ReceivePkt = &in;
        int packets = 0;
        d.OnRsComPkt = [&](TKVDetect *) { ++packets; };
        // Only iSizeMax bytes are fed in, without filler. The report must come with the last of
        // them: one byte too early and the end byte would be missing, one too late and a receiver
        // would wait for a byte that is never sent.
        for (uint32_t i = 0; i < p.iSizeMax; ++i) {
            EXPECT_EQ(packets, 0) << "complete too early at byte " << i;
            d.Detect(p.Data[i]);
        }
        EXPECT_EQ(packets, 1);
        EXPECT_EQ(in.iSizeUse, c.size);
        EXPECT_EQ(in.GetSerialID(), 0xBEEF);
        EXPECT_EQ(in.GetTypeID(), 3);
    }
}

// Oversized requests must be cut to what the frame type and the buffer can hold, before the header
// and trailer sizes are added.
TEST(PktTest, CreatePktNeverLeavesTheBuffer) {
    const uint32_t sizes[] = {0xFFFFFFFFu, 0x10000u, 65536 + 10, 65534, 300};
    for (TKVComType t : {ctTypeA, ctTypeEX, ctTypeSN}) {
        for (uint32_t s : sizes) {
            SCOPED_TRACE(testing::Message() << int(t) << " " << s);
            TKVPktOUT p;
            p.ComType = t;
            p.UseChecksum = true;
            p.CreatePkt(s, false);
            // Writes near the end of the frame, so it relies on the iSizeMax that CreatePkt has
            // just limited.
            p.InsertCheckSum();
            EXPECT_LE(p.iSizeMax, kPktDataSize);
            // Catches a 32-bit wrap that the upper limit alone would let pass: 0xFFFFFFFF + 8
            // becomes 7, which is below kPktDataSize but also below a data size that was not cut.
            EXPECT_GE(p.iSizeMax, p.iSizeUse);
        }
    }
    TKVPktOUT sn;
    sn.ComType = ctTypeSN;
    sn.CreatePkt(300, false);
    EXPECT_EQ(sn.Data[2], 255); // read by the device as 256 data bytes
    // Three header bytes, 256 data bytes and one checksum byte; the 300 asked for are cut to the
    // largest count the length byte can express.
    EXPECT_EQ(sn.iSizeMax, 260u);
}

// Field offsets count from the start of the data, not of the frame. With a six-byte header, offset
// 2 is Data[8].
TEST(PktTest, TypedFieldsRoundTripLittleEndian) {
    TKVPktOUT out;
    out.STXByte = 2;
    out.CreatePkt(40, false);
    out.InsertUInt8(0, 0xAB);
    out.InsertInt8(1, -2);
    out.InsertUInt16(2, 0x1234);
    out.InsertInt16(4, -300);
    out.InsertUInt32(6, 0xDEADBEEF);
    out.InsertInt32(10, -123456);
    out.InsertSingle(14, 1.5f);
    // The text is longer than its field and must be cut to six bytes. Windows-1252 uses one byte
    // for each character here, so exactly the six characters of "Zähler" fit; in UTF-8 they would
    // take seven bytes.
    out.InsertAnsiString(18, 6, QString::fromUtf8("Zählerüberlauf"));
    EXPECT_EQ(out.Data[8], 0x34);
    EXPECT_EQ(out.Data[9], 0x12);
    EXPECT_EQ(out.GetUInt8(0), 0xAB);
    EXPECT_EQ(out.GetInt8(1), -2);
    EXPECT_EQ(out.GetWord(2), 0x1234);
    EXPECT_EQ(out.GetInteger(4), -300);
    EXPECT_EQ(out.GetUInt32(6), 0xDEADBEEFu);
    EXPECT_EQ(out.GetLongint(10), -123456);
    EXPECT_FLOAT_EQ(out.GetSingle(14), 1.5f);
    EXPECT_EQ(out.Data[6 + 19], 0xE4); // Windows-1252 'ä'
    EXPECT_EQ(out.GetAnsiString(18, 6), QString::fromUtf8("Zähler"));
    EXPECT_EQ(out.Data[6 + 24], 0); // field ends after six bytes
    // Reads and writes outside the buffer are harmless.
    out.InsertUInt32(kPktDataSize, 1);
    // With the header added, this read starts at kPktDataSize - 1 and would run three bytes past
    // the limit. It gives 0 as a whole rather than a value made from the one byte inside.
    EXPECT_EQ(out.GetUInt32(kPktDataSize - 7), 0u);
    EXPECT_EQ(out.GetArray(kPktDataSize), nullptr);
}

// A zero byte is left out and does not end the text: the characters behind it still count, and the
// 22 bytes after the six copied ones add nothing.
TEST(PktTest, AnsiStringSkipsZeroBytes) {
    TKVPktOUT p;
    p.CreatePkt(28, false);
    const uint8_t name[] = {'K', 'V', 0, 'P', '1', '0'};
    p.InsertArray(0, sizeof name, name);
    EXPECT_EQ(p.GetAnsiString(0, 28), QStringLiteral("KVP10"));
    EXPECT_EQ(p.GetAnsiString(0, 0), QString());
}

// These bytes would read as type 63 (0xFC >> 2) and serial id 0x1234 in an extended frame. In the
// other two types the same positions hold no such fields, so the getters must look at ComType
// first and give 0.
TEST(PktTest, IdentityFieldsOnlyInExtendedFrames) {
    for (TKVComType t : {ctTypeA, ctTypeSN}) {
        TKVPktIN p;
        p.ComType = t;
        p.Data[3] = 0xFC;
        p.Data[4] = 0x34;
        p.Data[5] = 0x12;
        EXPECT_EQ(p.GetTypeID(), 0);
        EXPECT_EQ(p.GetSerialID(), 0);
    }
}

// A text request has no start byte, header or checksum: the characters begin at byte 0 and CR LF
// ends the line. The filler still follows, at byte 5 here.
TEST(PktTest, TextLineRequest) {
    TKVPktOUT p;
    p.CreatePktKV(QStringLiteral("ATZ"));
    EXPECT_EQ(FrameOf(p), (Bytes{'A', 'T', 'Z', 13, 10}));
    EXPECT_EQ(p.iOffset, 0u);
    EXPECT_EQ(p.Data[5], 0xFF);
}

// ---------------------------------------------------------------------------
// Receiver

struct Recorder {
    // One letter for each report, in the order they arrive, so a single string comparison checks
    // both the kind and the sequence.
    std::string reports;
    // The callbacks hold a pointer to this Recorder, which must stay in place for as long as the
    // detector is fed.
    void Attach(TKVDetect &d) {
        d.OnRsComACK = [this](TKVDetect *) { reports += 'A'; };
        d.OnRsComNAK = [this](TKVDetect *) { reports += 'N'; };
        d.OnRsComPkt = [this](TKVDetect *) { reports += 'P'; };
        d.OnRsComErr = [this](TKVDetect *) { reports += 'E'; };
    }
};

// A byte stream and the letters Recorder should collect from it; an empty string means that no
// report may come.
struct StreamCase {
    const char *name;
    TKVComType type;
    bool checkId;
    Bytes stream;
    const char *reports;
};

// The parameterized runs are registered as Streams/ReceiverTest, so the plain TEST cases further
// down share the name but not this fixture.
class ReceiverTest : public testing::TestWithParam<StreamCase> {};

TEST_P(ReceiverTest, Reports) {
    const StreamCase &c = GetParam();
    TKVPktIN in;
    in.ComType = c.type;
    in.UseChecksum = true;
    in.CheckID = c.checkId;
    // Compared only when CheckID is on; ForeignSerialIdUnchecked passes with the same value set.
    in.SerialID = 0x1234;
    TKVDetect d;
    // Detector and packet each keep a frame type of their own, and both have to be set to the same
    // one.
    d.ComType = c.type;
    d.ReceivePkt = &in;
    Recorder r;
    r.Attach(d);
    for (uint8_t b : c.stream)
        d.Detect(b);
    EXPECT_EQ(r.reports, c.reports);
    // Each byte fed counts, including noise and the bytes of frames that end in an error.
    EXPECT_EQ(d.NumRecByt, static_cast<int>(c.stream.size()));
    int errors = 0;
    for (char ch : r.reports)
        errors += ch == 'E';
    EXPECT_EQ(d.NumPktErr, errors);
    // ACK and NAK count as received packets too: "AP" gives NumRecPkt 2 and NumPktErr 0.
    EXPECT_EQ(d.NumRecPkt, static_cast<int>(r.reports.size()) - errors);
}

// An extended frame without data, type and serial id 0. It has no braces so that it can be placed
// inside a longer byte list. The sum is 0x02, hence the checksum 0xFD.
#define EMPTY_EX 0x02, 0x00, 0x00, 0x00, 0x00, 0x00, 0xFD, 0x03

// Control bytes have a meaning only between frames: in AckNakInsideFrameAreData 06 and 15 are
// data, and the sum 0x20 gives 0xDF. A complete frame stays in the packet, so each byte after it
// repeats the report, and two trailing bytes turn "P" into "PPP". A serial id of 0 passes even
// with CheckID on. A frame that never fills up gives neither a packet nor an error, so the caller
// needs a time-out of its own.
INSTANTIATE_TEST_SUITE_P(
    Streams, ReceiverTest,
    testing::Values(
        StreamCase{"NoiseBeforeFrame", ctTypeEX, false, {0x11, 0xFF, 0x00, 0x03, EMPTY_EX}, "P"},
        StreamCase{"AckBeforeFrame", ctTypeEX, false, {0x06, EMPTY_EX}, "AP"},
        StreamCase{"AckBeforeFrameTypeA", ctTypeA, false, {0x06, EMPTY_EX, 0, 0, 0}, "A"},
        StreamCase{"Nak", ctTypeEX, false, {0x15}, "N"},
        StreamCase{"AckNakInsideFrameAreData",
                   ctTypeEX,
                   false,
                   {0x02, 0x01, 0x02, 0x00, 0x00, 0x00, 0x06, 0x15, 0xDF, 0x03},
                   "P"},
        StreamCase{"TrailingBytesReportAgain", ctTypeEX, false, {EMPTY_EX, 0x00, 0x03}, "PPP"},
        StreamCase{"ZeroChecksumAccepted", ctTypeEX, false, {0x02, 0x00, 0x00, 0x00, 0x00, 0x00, 0x00, 0x03}, "P"},
        StreamCase{"WrongChecksum", ctTypeEX, false, {0x02, 0x00, 0x00, 0x00, 0x00, 0x00, 0xFC, 0x03}, "E"},
        StreamCase{"WrongEndByte", ctTypeEX, false, {0x02, 0x00, 0x00, 0x00, 0x00, 0x00, 0xFD, 0x04}, "E"},
        StreamCase{
            "TruncatedFrameNeverReported", ctTypeEX, false, {0x02, 0x01, 0x05, 0x00, 0x00, 0x00, 1, 2, 3, 4}, ""},
        // Serial id 0x4321: 02 00 00 00 21 43 -> sum 0x66 -> 0x99.
        StreamCase{"ForeignSerialId", ctTypeEX, true, {0x02, 0x00, 0x00, 0x00, 0x21, 0x43, 0x99, 0x03}, "E"},
        StreamCase{"ForeignSerialIdUnchecked", ctTypeEX, false, {0x02, 0x00, 0x00, 0x00, 0x21, 0x43, 0x99, 0x03}, "P"},
        // Serial id 0x1234: sum 0x48 -> 0xB7.
        StreamCase{"OwnSerialId", ctTypeEX, true, {0x02, 0x00, 0x00, 0x00, 0x34, 0x12, 0xB7, 0x03}, "P"},
        StreamCase{"BroadcastSerialId", ctTypeEX, true, {EMPTY_EX}, "P"},
        StreamCase{"TypeAFrame", ctTypeA, false, {0x02, 0x00, 0, 0, 0, 0, 0, 0, 0, 0, 0xF4, 0x03}, "P"},
        StreamCase{"TypeABadCrc", ctTypeA, false, {0x02, 0x00, 0, 0, 0, 0, 0, 0, 0, 0, 0xF5, 0x03}, "E"},
        // 02 10 01 07 -> sum 0x1A -> 0xE5.
        StreamCase{"SnFrame", ctTypeSN, false, {0x02, 0x10, 0x01, 0x07, 0xE5}, "P"},
        StreamCase{"SnBadChecksum", ctTypeSN, false, {0x02, 0x10, 0x01, 0x07, 0xE6}, "E"}),
    [](const testing::TestParamInfo<StreamCase> &i) { return std::string(i.param.name); });

TEST(ReceiverTest, SnLength255Carries256Bytes) {
    TKVPktIN in;
    in.ComType = ctTypeSN;
    TKVDetect d;
    d.ComType = ctTypeSN;
    d.ReceivePkt = &in;
    Recorder r;
    r.Attach(d);
    Bytes frame = {0x02, 0x20, 0xFF};
    frame.resize(3 + 256, 0x55);
    frame.push_back(0); // checksum unused: UseChecksum off
    // Feeds 259 bytes. If 255 were taken literally, the frame would be complete at this point, so
    // the empty report string tells the two readings apart.
    for (size_t i = 0; i + 1 < frame.size(); ++i)
        d.Detect(frame[i]);
    EXPECT_EQ(r.reports, "");
    d.Detect(frame.back());
    EXPECT_EQ(r.reports, "P");
    EXPECT_EQ(in.iSizeMax, 260u);
}

// The stream would give "AP" if the receiver were enabled. Switched off, it must not even store
// bytes, or an old half frame would be waiting when it is switched on again.
TEST(ReceiverTest, DisabledReceiverCountsAndReportsNothing) {
    TKVPktIN in;
    TKVDetect d;
    d.ReceivePkt = &in;
    d.Enabled = false;
    Recorder r;
    r.Attach(d);
    for (uint8_t b : Bytes{0x06, EMPTY_EX})
        d.Detect(b);
    EXPECT_EQ(r.reports, "");
    EXPECT_EQ(d.NumRecByt, 0);
    EXPECT_EQ(in.iIndex, 0u);
}

TEST(ReceiverTest, OverlongTrailingBytesStopAtTheBuffer) {
    TKVPktIN in;
    TKVDetect d;
    d.ReceivePkt = &in;
    Recorder r;
    r.Attach(d);
    for (uint8_t b : Bytes{EMPTY_EX})
        d.Detect(b);
    for (uint32_t i = 0; i < kPktDataSize + 10; ++i)
        d.Detect(0x00);
    EXPECT_EQ(in.iIndex, kPktDataSize);
    // The eight frame bytes give one report and each later byte another, even after the index has
    // stopped at the end of the buffer.
    EXPECT_EQ(r.reports.size(), kPktDataSize + 10 + 1);
}

// After an ACK a type A receiver holds its state: the NAK that follows is not reported. The owner
// has to call Clear before the next reply, or its start byte is not taken as the start of a frame.
TEST(ReceiverTest, ClearedPacketStartsAFreshFrameAfterTypeAAck) {
    TKVPktIN in;
    in.ComType = ctTypeA;
    TKVDetect d;
    d.ComType = ctTypeA;
    d.ReceivePkt = &in;
    Recorder r;
    r.Attach(d);
    d.Detect(0x06);
    d.Detect(0x15);
    EXPECT_EQ(r.reports, "A");
    in.Clear();
    for (uint8_t b : Bytes{0x02, 0x00, 0, 0, 0, 0, 0, 0, 0, 0, 0xF4, 0x03})
        d.Detect(b);
    EXPECT_EQ(r.reports, "AP");
}

TEST(ReceiverTest, RandomStreamsStayInsideTheBuffer) {
    // Random bytes with many start bytes: every report must be for a frame
    // that really is complete, and nothing may index past the buffer.
    std::mt19937 rng(20261221);
    for (TKVComType t : {ctTypeA, ctTypeEX, ctTypeSN}) {
        SCOPED_TRACE(int(t));
        TKVPktIN in;
        in.ComType = t;
        in.UseChecksum = true;
        in.CheckID = true;
        in.SerialID = 7;
        TKVDetect d;
        d.ComType = t;
        d.ReceivePkt = &in;
        int reports = 0;
        // Runs inside Detect, so the detector must cope with a packet that is cleared during its
        // own report.
        auto check = [&](TKVDetect *) {
            ++reports;
            EXPECT_GE(in.iIndex, in.iSizeMax);
            EXPECT_LE(in.iSizeMax, kPktDataSize);
            in.Clear(); // as the next request of an action would
        };
        d.OnRsComPkt = check;
        d.OnRsComErr = check;
        for (int i = 0; i < 300000; ++i) {
            const uint32_t r = rng();
            // The low three bits choose the start byte in at least one of eight cases, while the
            // value comes from other bits of the same number. With evenly spread bytes, frames
            // would start far less often.
            const uint8_t b = (r & 7) == 0 ? kSTX : static_cast<uint8_t>(r >> 8);
            d.Detect(b);
            // ASSERT rather than EXPECT, so that the first index past the limit ends the test
            // before further bytes are written there.
            ASSERT_LE(in.iIndex, kPktDataSize);
        }
        // Without this the test would also pass if no frame ever became complete and the checks in
        // the callback never ran.
        EXPECT_GT(reports, 0);
    }
}

} // namespace
