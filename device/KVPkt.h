#pragma once
// Device packets: the frame buffer shared by the send and receive side, the
// three frame grammars on the wire and their checksums.
//
// Frame layouts (offsets from the first frame byte, little-endian fields):
//
// ctTypeA, always 12 bytes:
//   0  STX (0x02) | 1 command | 2..9 data | 10 CRC-8 over 0..9 | 11 ETX (0x03)
//
// ctTypeEX, n < 1024 data bytes, n + 8 bytes:
//   0  start byte | 1 command | 2..3 bits 0..9 n, bits 10..15 type id
//   4..5 serial id | 6.. n data | 6+n checksum over 0..5+n | 7+n ETX
//
// ctTypeEX, XL form (n >= 1024, or asked for), n + 10 bytes:
//   as above but the length bits hold 1023 (the XL marker) and
//   6..7 the real length n | 8.. data | 8+n checksum | 9+n ETX
//
// ctTypeSN, n + 4 bytes, no end byte:
//   0  chain address | 0x60 when sent, 0x02 when received | 1 command
//   2  n (255 stands for 256) | 3.. data | 3+n checksum over 0..2+n

#include <QString>

#include <array>
#include <cstdint>

enum TKVComType : uint8_t { ctTypeA = 0, ctTypeEX = 1, ctTypeSN = 2 };
enum TKVPktType : uint8_t { pkNone = 0, pkAck = 1, pkNak = 2, pkData = 3 };

// Raw frame bytes: the largest XL frame (65535 data bytes + 10) and room for
// the transmit filler behind it.
inline constexpr uint32_t kPktDataSize = 65536 + 10;
using TKVPktData = std::array<uint8_t, kPktDataSize>;

inline constexpr uint8_t kSTX = 0x02;
inline constexpr uint8_t kETX = 0x03;
inline constexpr uint8_t kACK = 0x06;
inline constexpr uint8_t kNAK = 0x15;

// Length-field value that announces the XL form of a ctTypeEX frame.
inline constexpr uint16_t kXLMarker = 1023;
// Largest data part of each frame type.
inline constexpr uint32_t kMaxDataEX = 65535;
inline constexpr uint32_t kMaxDataSN = 256;
inline constexpr uint32_t kDataSizeA = 8;

class TKVPkt {
public:
    TKVPkt();
    virtual ~TKVPkt() = default;
    TKVPkt(const TKVPkt &) = delete;
    TKVPkt &operator=(const TKVPkt &) = delete;

    // Configuration (set by the owner).
    uint16_t SerialID = 0; // serial id of ctTypeEX headers / expected with CheckID
    uint8_t TypeID = 0;    // device type id of ctTypeEX headers (0..63)
    bool UseChecksum = false;
    bool CheckID = false;
    TKVComType ComType = ctTypeEX;
    uint16_t ChainAdr = 0; // chain address of ctTypeSN requests

    // Frame state.
    bool bIsXL = false;
    TKVPktType What = pkNone;
    TKVPktData Data{};
    uint32_t iIndex = 0;   // bytes received so far
    uint32_t iSizeMax = 0; // total frame length
    uint32_t iSizeUse = 0; // data part length
    uint32_t iOffset = 0;  // index of the first data byte

    void Clear();
    // Derives the frame geometry from the header bytes already in Data.
    void GetBorders();
    uint8_t CalcCheckSum() const;
    // Appends one received byte; ignored once the buffer is full.
    void InsertByte(uint8_t aByte);

    uint8_t GetCommand() const;
    uint16_t GetSerialID() const;
    uint8_t GetTypeID() const;

    // Typed readers; positions are relative to the first data byte. A read
    // that would leave the buffer gives 0.
    uint8_t GetUInt8(uint32_t aPos) const;
    uint8_t GetByte(uint32_t aPos) const { return GetUInt8(aPos); }
    int8_t GetInt8(uint32_t aPos) const;
    uint16_t GetUInt16(uint32_t aPos) const;
    uint16_t GetWord(uint32_t aPos) const { return GetUInt16(aPos); }
    int16_t GetInt16(uint32_t aPos) const;
    int16_t GetInteger(uint32_t aPos) const { return GetInt16(aPos); }
    uint32_t GetUInt32(uint32_t aPos) const;
    int32_t GetInt32(uint32_t aPos) const;
    int32_t GetLongint(uint32_t aPos) const { return GetInt32(aPos); }
    int64_t GetInt64(uint32_t aPos) const;
    float GetSingle(uint32_t aPos) const;
    // Address of the data byte at aPos, nullptr outside the buffer.
    const uint8_t *GetArray(uint32_t aPos) const;
    // aLen bytes from aPos as Windows-1252 text, zero bytes skipped.
    QString GetAnsiString(uint16_t aPos, uint16_t aLen) const;

protected:
    // Buffer index of data position aPos when width bytes fit, else -1.
    int64_t DataIndex(uint32_t aPos, uint32_t width) const;
    uint64_t ReadLE(uint32_t aPos, uint32_t width) const;
    void WriteLE(uint32_t aPos, uint32_t width, uint64_t value);
};

class TKVPktOUT : public TKVPkt {
public:
    uint8_t STXByte = 0;

    // Prepares an empty request of ASize data bytes (clamped to what the
    // frame type can carry); the XL form is used from 1024 bytes or on ask.
    void CreatePkt(uint32_t ASize, bool aXL = false);
    // A plain text line ending in CR LF instead of a frame.
    void CreatePktKV(const QString &ACmd);
    void InsertCommand(uint8_t ACmd);
    // Must be the last write of a request.
    void InsertCheckSum();

    // Typed writers; positions are relative to the first data byte. A write
    // that would leave the buffer is dropped.
    void InsertUInt8(uint32_t aPos, uint8_t v) { WriteLE(aPos, 1, v); }
    void InsertByte(uint32_t aPos, uint8_t v) { InsertUInt8(aPos, v); }
    void InsertInt8(uint32_t aPos, int8_t v) { WriteLE(aPos, 1, static_cast<uint8_t>(v)); }
    void InsertUInt16(uint32_t aPos, uint16_t v) { WriteLE(aPos, 2, v); }
    void InsertWord(uint32_t aPos, uint16_t v) { InsertUInt16(aPos, v); }
    void InsertInt16(uint32_t aPos, int16_t v) { WriteLE(aPos, 2, static_cast<uint16_t>(v)); }
    void InsertInteger(uint32_t aPos, int16_t v) { InsertInt16(aPos, v); }
    void InsertUInt32(uint32_t aPos, uint32_t v) { WriteLE(aPos, 4, v); }
    void InsertInt32(uint32_t aPos, int32_t v) { WriteLE(aPos, 4, static_cast<uint32_t>(v)); }
    void InsertLongint(uint32_t aPos, int32_t v) { InsertInt32(aPos, v); }
    void InsertSingle(uint32_t aPos, float v);
    void InsertArray(uint32_t aPos, uint16_t aLen, const uint8_t *aArray);
    // The first min(length, aLen) characters as Windows-1252 bytes; the rest
    // of the field keeps its zeros.
    void InsertAnsiString(uint32_t aPos, uint16_t aLen, const QString &aStr);

    using TKVPkt::InsertByte; // the receiver's one-argument append
};

class TKVPktIN : public TKVPkt {
public:
    bool IsValid();
    bool IsValidData() const;
};
