#pragma once
// Little-endian field readers and writers for device buffers, and the log
// items of a probe's log file. Every field is read and written byte by byte
// at the offsets the layouts give; no structure is ever cast over bytes.

#include <QByteArray>
#include <QString>
#include <array>
#include <cstddef>
#include <cstdint>

// Readers take a position within the buffer. The caller keeps position +
// width within the buffer (the block readers below size their buffers so).
int32_t BufferToInteger(const uint8_t *aBuffer, int aPos);
uint32_t BufferToCardinal(const uint8_t *aBuffer, int aPos);
uint16_t BufferToWord(const uint8_t *aBuffer, int aPos);
void IntegerToBuffer(uint8_t *aBuffer, int aPos, int32_t aValue);
void CardinalToBuffer(uint8_t *aBuffer, int aPos, uint32_t aValue);
void WordToBuffer(uint8_t *aBuffer, int aPos, uint16_t aValue);

// The characters from aPos up to the first zero byte, at most aCount of them,
// decoded as Windows-1252.
void BufferToAnsiStr(const uint8_t *aBuffer, int aPos, int aCount, QString &aText);
QString BufferToAnsiStr(const uint8_t *aBuffer, int aPos, int aCount);
// Writes aText as Windows-1252 into a field of aCount bytes: cut to the field,
// padded with zero bytes, no terminator when the text fills the field.
void AnsiStrToBuffer(uint8_t *aBuffer, int aPos, int aCount, const QString &aText);

// The value, or 65535 when larger.
uint16_t LimitToWord(uint32_t aValue);
// Rounded to the nearest integer (halves to even), 0 when negative, 65535
// when above 65535.
uint16_t RoundToWord(double aValue);

// Creates the folder with all missing parents; true when it exists afterwards.
bool ForceDir(const QString &aPath);

// Windows-1252 text of a single-byte text field.
QString AnsiToQString(const QByteArray &aBytes);
QByteArray QStringToAnsi(const QString &aText);

// Kinds of a log item (field What).
constexpr uint8_t kLogWhatAction = 0;
constexpr uint8_t kLogWhatEvent = 1;
constexpr uint8_t kLogWhatText = 2;
constexpr uint8_t kLogWhatValue = 3;
constexpr uint8_t kLogWhatData = 4;
constexpr uint8_t kLogWhatNotFound = 255;

// One 32-byte item of a log file. Bytes 7..31 are read in one of five
// overlays chosen by What; the item keeps its raw bytes and every accessor
// reads or writes its field at the layout's offset:
//   0  4 Time u32        4 2 User u16        6 1 What u8
//   action : 7 2 Action u16 (also ActionLong), 9 4 ActionTime i32, 13 4 ActionParam u32
//   text   : 7 25 Text
//   value  : 7 1 Chn, 8 1 Dummy, 9 1 ModeID, 10 1 UnitID, 11 4 Value i32
//   data   : 7 2 ActionArr u16, 9 16 Arr
//   logger : 7 1 ActionMDL, 8 4 TimeMDL i32, 12 2 ParamMDL1, 14 2 ParamMDL2, 16 16 TextMDL
struct TKVFileLOGItem {
    static constexpr int kSize = 32;
    std::array<uint8_t, kSize> raw{};

    uint32_t Time() const { return BufferToCardinal(raw.data(), 0); }
    void SetTime(uint32_t v) { CardinalToBuffer(raw.data(), 0, v); }
    uint16_t User() const { return BufferToWord(raw.data(), 4); }
    void SetUser(uint16_t v) { WordToBuffer(raw.data(), 4, v); }
    uint8_t What() const { return raw[6]; }
    void SetWhat(uint8_t v) { raw[6] = v; }

    uint16_t Action() const { return BufferToWord(raw.data(), 7); }
    void SetAction(uint16_t v) { WordToBuffer(raw.data(), 7, v); }
    uint16_t ActionLong() const { return Action(); }
    int32_t ActionTime() const { return BufferToInteger(raw.data(), 9); }
    void SetActionTime(int32_t v) { IntegerToBuffer(raw.data(), 9, v); }
    uint32_t ActionParam() const { return BufferToCardinal(raw.data(), 13); }
    void SetActionParam(uint32_t v) { CardinalToBuffer(raw.data(), 13, v); }

    QString Text() const { return BufferToAnsiStr(raw.data(), 7, 25); }
    void SetText(const QString &v) { AnsiStrToBuffer(raw.data(), 7, 25, v); }

    uint8_t Chn() const { return raw[7]; }
    void SetChn(uint8_t v) { raw[7] = v; }
    uint8_t ModeID() const { return raw[9]; }
    void SetModeID(uint8_t v) { raw[9] = v; }
    uint8_t UnitID() const { return raw[10]; }
    void SetUnitID(uint8_t v) { raw[10] = v; }
    int32_t Value() const { return BufferToInteger(raw.data(), 11); }
    void SetValue(int32_t v) { IntegerToBuffer(raw.data(), 11, v); }

    uint16_t ActionArr() const { return BufferToWord(raw.data(), 7); }
    void SetActionArr(uint16_t v) { WordToBuffer(raw.data(), 7, v); }
    std::array<uint8_t, 16> Arr() const;
    void SetArr(const std::array<uint8_t, 16> &v);

    uint8_t ActionMDL() const { return raw[7]; }
    int32_t TimeMDL() const { return BufferToInteger(raw.data(), 8); }
    uint16_t ParamMDL1() const { return BufferToWord(raw.data(), 12); }
    uint16_t ParamMDL2() const { return BufferToWord(raw.data(), 14); }
    QString TextMDL() const { return BufferToAnsiStr(raw.data(), 16, 16); }

    bool operator==(const TKVFileLOGItem &o) const { return raw == o.raw; }
};

// One 48-byte extended log item:
//   0 4 ui32Time, 4 8 sUser, 12 2 ui16ActionID, 14 1 ui8Options, 15 1 ui8What,
//   then from byte 16 one of six overlays (u32 fields, 32-bit floats, texts):
//   1: 16 ui32_1, 20 s_1[28]
//   2: 16 ui32_2, 20 f_1, 24 s_2[24]
//   3: 16 ui32_3, 20 ui32_4, 24 ui32_5, 28 s_3[20]
//   4: 16 ui32_6, 20 ui32_7, 24 f_3, 28 f_4, 32 s_4[16]
//   5: 16 s_5[32]
//   6: 16 ui32_8, 20 ui32_9, 24 s_6[12], 36 s_7[12]
// The overlay fields are reached through the generic accessors with their
// offset (U32At, FloatAt, TextAt).
struct TKVFileLOGItemEx {
    static constexpr int kSize = 48;
    std::array<uint8_t, kSize> raw{};

    uint32_t ui32Time() const { return BufferToCardinal(raw.data(), 0); }
    void SetTime(uint32_t v) { CardinalToBuffer(raw.data(), 0, v); }
    QString sUser() const { return BufferToAnsiStr(raw.data(), 4, 8); }
    void SetUser(const QString &v) { AnsiStrToBuffer(raw.data(), 4, 8, v); }
    uint16_t ui16ActionID() const { return BufferToWord(raw.data(), 12); }
    void SetActionID(uint16_t v) { WordToBuffer(raw.data(), 12, v); }
    uint8_t ui8Options() const { return raw[14]; }
    void SetOptions(uint8_t v) { raw[14] = v; }
    uint8_t ui8What() const { return raw[15]; }
    void SetWhat(uint8_t v) { raw[15] = v; }

    // aOffset in 16..44 (u32, float) or a text field within 16..47.
    uint32_t U32At(int aOffset) const;
    void SetU32At(int aOffset, uint32_t v);
    float FloatAt(int aOffset) const;
    void SetFloatAt(int aOffset, float v);
    QString TextAt(int aOffset, int aCount) const;
    void SetTextAt(int aOffset, int aCount, const QString &v);

    bool operator==(const TKVFileLOGItemEx &o) const { return raw == o.raw; }
};

// "dd.mm.yyyy, hh:mm:ss" of a device time (a time with bit 31 set shows the
// epoch).
QString DevTimeToText(uint32_t aTime);
