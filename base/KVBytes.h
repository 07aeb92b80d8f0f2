#pragma once
// Fixed-size byte buffer with typed little-endian accessors, the record
// buffer of data-file merges and the target of device and data file block
// reads. There is no current position: every access names its byte position.
//
// Every typed get and put, text field and block copy is bounds-checked: an
// access that would reach past the buffer throws EKVBytesRange and leaves
// both buffers exactly as they were.

#include <QByteArray>
#include <QString>
#include <cstdint>
#include <stdexcept>
#include <vector>

// An access reaching outside a buffer.
class EKVBytesRange : public std::out_of_range {
public:
    using std::out_of_range::out_of_range;
};

// A buffer file that could not be opened, read or written (the file name and
// the system's error text are in what()).
class EKVBytesFileError : public std::runtime_error {
public:
    using std::runtime_error::runtime_error;
};

class TKVBytes {
public:
    std::vector<uint8_t> pData;      // the storage, owned
    int32_t i32Size = 0;             // == pData.size()
    bool bIsChangedByClient = false; // for the client's own use

    explicit TKVBytes(int32_t aSize);
    virtual ~TKVBytes() = default;
    TKVBytes(const TKVBytes &) = default;
    TKVBytes &operator=(const TKVBytes &) = default;

    // Sets every byte to 0 and the change flag to False.
    virtual void Clear();
    // Keeps the bytes up to the smaller size, zero-fills a new tail.
    void SetBufferSize(int32_t aSize);
    int32_t GetBufferSize() const { return i32Size; }
    uint8_t *GetBufferData() { return pData.data(); }
    const uint8_t *GetBufferData() const { return pData.data(); }

    void InsertUInt8(uint16_t aPos, uint8_t aValue);
    void InsertByte(uint16_t aPos, uint8_t aValue) { InsertUInt8(aPos, aValue); }
    void InsertInt8(uint16_t aPos, int8_t aValue);
    void InsertUInt16(uint16_t aPos, uint16_t aValue);
    void InsertWord(uint16_t aPos, uint16_t aValue) { InsertUInt16(aPos, aValue); }
    void InsertInt16(uint16_t aPos, int16_t aValue);
    void InsertInteger(uint16_t aPos, int16_t aValue) { InsertInt16(aPos, aValue); }
    void InsertUInt32(uint16_t aPos, uint32_t aValue);
    void InsertInt32(uint16_t aPos, int32_t aValue);
    void InsertLongint(uint16_t aPos, int32_t aValue) { InsertInt32(aPos, aValue); }
    void InsertUInt64(uint16_t aPos, uint64_t aValue);
    void InsertInt64(uint16_t aPos, int64_t aValue);
    void InsertSingle(uint16_t aPos, float aValue);
    void InsertFloat(uint16_t aPos, float aValue) { InsertSingle(aPos, aValue); }
    void InsertDouble(uint16_t aPos, double aValue);

    uint8_t GetUInt8(uint16_t aPos) const;
    uint8_t GetByte(uint16_t aPos) const { return GetUInt8(aPos); }
    int8_t GetInt8(uint16_t aPos) const;
    uint16_t GetUInt16(uint16_t aPos) const;
    uint16_t GetWord(uint16_t aPos) const { return GetUInt16(aPos); }
    int16_t GetInt16(uint16_t aPos) const;
    int16_t GetInteger(uint16_t aPos) const { return GetInt16(aPos); }
    uint32_t GetUInt32(uint16_t aPos) const;
    int32_t GetInt32(uint16_t aPos) const;
    uint64_t GetUInt64(uint16_t aPos) const;
    int64_t GetInt64(uint16_t aPos) const;
    float GetSingle(uint16_t aPos) const;
    float GetFloat(uint16_t aPos) const { return GetSingle(aPos); }
    double GetDouble(uint16_t aPos) const;

    // Fixed-width 8-bit text field: zeroes aLen bytes, then copies at most
    // aLen characters; no terminator beyond the field.
    void InsertAnsiString(uint16_t aPos, uint16_t aLen, const QByteArray &aStr);
    // The non-zero bytes of the field in order (a zero byte is skipped, it
    // does not end the text).
    QByteArray GetAnsiString(uint16_t aPos, uint16_t aLen) const;

    // Copies all bytes into aBytes from aOffset on; returns the next offset
    // (16-bit sum). An empty buffer copies nothing.
    uint16_t ToBytes(TKVBytes &aBytes, uint16_t aOffset) const;
    // Copies aSize bytes of aBytes from aOffset into this buffer from 0 on;
    // returns the next offset (16-bit sum).
    uint16_t FromBytes(const TKVBytes &aBytes, uint16_t aOffset, uint16_t aSize);
    // Clear, then the source's first (its size mod 65536) bytes from 0 on.
    void CopyFrom(const TKVBytes &aSource);

    // Writes exactly the buffer's bytes (creates or overwrites the file).
    void SaveToBinFile(const QString &aPath) const;
    // Clear, then reads the buffer's size from the file's start; a shorter
    // file fails.
    void ReadFromBinFile(const QString &aPath);

private:
    void checkRange(uint32_t pos, uint32_t width, const char *what) const;
    template <typename T> void put(uint16_t aPos, T value, const char *what);
    template <typename T> T get(uint16_t aPos, const char *what) const;
};
