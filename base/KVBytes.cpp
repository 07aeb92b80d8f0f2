/*
 * Stores and fetches typed values, text fields and blocks at explicit byte positions in an owned
 * buffer. The typed methods are thin wrappers over put and get; these and the block copies go
 * through checkRange before they touch a byte. The file methods move the whole buffer to or from
 * the start of a file. i32Size is the limit used by the checks, so it has to change together with
 * pData, as in the constructor and SetBufferSize.
 */
#include "base/KVBytes.h"

#include <QFile>
#include <algorithm>
#include <bit>
#include <cstring>

static_assert(std::endian::native == std::endian::little,
              "buffer layouts are little-endian; a big-endian host needs byte swaps here");

TKVBytes::TKVBytes(int32_t aSize) {
    // Tested before the cast, which would turn -1 into a huge size_t.
    if (aSize < 0)
        throw EKVBytesRange("TKVBytes: negative buffer size " + std::to_string(aSize));
    pData.resize(static_cast<std::size_t>(aSize));
    i32Size = aSize;
    Clear();
}

void TKVBytes::Clear() {
    bIsChangedByClient = false;
    std::fill(pData.begin(), pData.end(), uint8_t(0));
}

void TKVBytes::SetBufferSize(int32_t aSize) {
    if (aSize < 0)
        throw EKVBytesRange("TKVBytes: negative buffer size " + std::to_string(aSize));
    // Resizing first keeps i32Size at the old value if the allocation throws. A growing buffer may
    // move, so pointers from GetBufferData must be fetched again afterwards.
    pData.resize(static_cast<std::size_t>(aSize), 0);
    i32Size = aSize;
}

void TKVBytes::checkRange(uint32_t pos, uint32_t width, const char *what) const {
    // The sum is formed in 64 bits so that it cannot wrap. In an 8-byte buffer a 4-byte value fits
    // at position 4 (8 is not above 8) but not at 5 (9 is).
    if (uint64_t(pos) + width > uint64_t(std::max<int32_t>(i32Size, 0)))
        throw EKVBytesRange(std::string("TKVBytes.") + what + ": " + std::to_string(width) + " byte(s) at position " +
                            std::to_string(pos) + " reach past the buffer of " + std::to_string(i32Size) + " bytes");
}

template <typename T> void TKVBytes::put(uint16_t aPos, T value, const char *what) {
    checkRange(aPos, sizeof(T), what);
    // memcpy also works at odd positions, where a cast pointer could be misaligned. The wrapper's
    // parameter type becomes T and so fixes the width stored.
    std::memcpy(pData.data() + aPos, &value, sizeof(T));
}

template <typename T> T TKVBytes::get(uint16_t aPos, const char *what) const {
    checkRange(aPos, sizeof(T), what);
    T value;
    std::memcpy(&value, pData.data() + aPos, sizeof(T));
    return value;
}

void TKVBytes::InsertUInt8(uint16_t aPos, uint8_t aValue) { put(aPos, aValue, "InsertUInt8"); }
void TKVBytes::InsertInt8(uint16_t aPos, int8_t aValue) { put(aPos, aValue, "InsertInt8"); }
void TKVBytes::InsertUInt16(uint16_t aPos, uint16_t aValue) { put(aPos, aValue, "InsertUInt16"); }
void TKVBytes::InsertInt16(uint16_t aPos, int16_t aValue) { put(aPos, aValue, "InsertInt16"); }
void TKVBytes::InsertUInt32(uint16_t aPos, uint32_t aValue) { put(aPos, aValue, "InsertUInt32"); }
void TKVBytes::InsertInt32(uint16_t aPos, int32_t aValue) { put(aPos, aValue, "InsertInt32"); }
void TKVBytes::InsertUInt64(uint16_t aPos, uint64_t aValue) { put(aPos, aValue, "InsertUInt64"); }
void TKVBytes::InsertInt64(uint16_t aPos, int64_t aValue) { put(aPos, aValue, "InsertInt64"); }
void TKVBytes::InsertSingle(uint16_t aPos, float aValue) { put(aPos, aValue, "InsertSingle"); }
void TKVBytes::InsertDouble(uint16_t aPos, double aValue) { put(aPos, aValue, "InsertDouble"); }

uint8_t TKVBytes::GetUInt8(uint16_t aPos) const { return get<uint8_t>(aPos, "GetUInt8"); }
int8_t TKVBytes::GetInt8(uint16_t aPos) const { return get<int8_t>(aPos, "GetInt8"); }
uint16_t TKVBytes::GetUInt16(uint16_t aPos) const { return get<uint16_t>(aPos, "GetUInt16"); }
int16_t TKVBytes::GetInt16(uint16_t aPos) const { return get<int16_t>(aPos, "GetInt16"); }
uint32_t TKVBytes::GetUInt32(uint16_t aPos) const { return get<uint32_t>(aPos, "GetUInt32"); }
int32_t TKVBytes::GetInt32(uint16_t aPos) const { return get<int32_t>(aPos, "GetInt32"); }
uint64_t TKVBytes::GetUInt64(uint16_t aPos) const { return get<uint64_t>(aPos, "GetUInt64"); }
int64_t TKVBytes::GetInt64(uint16_t aPos) const { return get<int64_t>(aPos, "GetInt64"); }
float TKVBytes::GetSingle(uint16_t aPos) const { return get<float>(aPos, "GetSingle"); }
double TKVBytes::GetDouble(uint16_t aPos) const { return get<double>(aPos, "GetDouble"); }

void TKVBytes::InsertAnsiString(uint16_t aPos, uint16_t aLen, const QByteArray &aStr) {
    checkRange(aPos, aLen, "InsertAnsiString");
    // Zeroing first removes the tail of a longer old text: "AB" in a 4-byte field gives A, B, 0,
    // 0, while "ABCDEF" keeps only ABCD.
    std::fill_n(pData.data() + aPos, aLen, uint8_t(0));
    const auto n = std::min<qsizetype>(aStr.size(), aLen);
    std::memcpy(pData.data() + aPos, aStr.constData(), static_cast<std::size_t>(n));
}

QByteArray TKVBytes::GetAnsiString(uint16_t aPos, uint16_t aLen) const {
    checkRange(aPos, aLen, "GetAnsiString");
    QByteArray text;
    text.reserve(aLen);
    // Field bytes A, 0, B give the text AB.
    for (uint32_t i = 0; i < aLen; ++i)
        if (const uint8_t b = pData[aPos + i])
            text.append(static_cast<char>(b));
    return text;
}

uint16_t TKVBytes::ToBytes(TKVBytes &aBytes, uint16_t aOffset) const {
    if (i32Size < 1)
        return aOffset;
    // The target's own limit counts here; the target is not enlarged to fit.
    aBytes.checkRange(aOffset, static_cast<uint32_t>(i32Size), "ToBytes");
    std::memcpy(aBytes.pData.data() + aOffset, pData.data(), static_cast<std::size_t>(i32Size));
    // The sum is cut to 16 bits: offset 65530 plus 10 bytes returns 4.
    return static_cast<uint16_t>(aOffset + i32Size);
}

uint16_t TKVBytes::FromBytes(const TKVBytes &aBytes, uint16_t aOffset, uint16_t aSize) {
    if (aSize == 0)
        return aOffset;
    // Source and target are both checked before the copy. Bytes of this buffer beyond aSize keep
    // their values.
    aBytes.checkRange(aOffset, aSize, "FromBytes (source)");
    checkRange(0, aSize, "FromBytes");
    std::memcpy(pData.data(), aBytes.pData.data() + aOffset, aSize);
    return static_cast<uint16_t>(aOffset + aSize);
}

void TKVBytes::CopyFrom(const TKVBytes &aSource) {
    // A source of 65537 bytes gives 1 here, and one of 65536 gives 0, which only clears this
    // buffer.
    const uint32_t n = static_cast<uint32_t>(aSource.i32Size) & 0xFFFFu;
    checkRange(0, n, "CopyFrom");
    // Clearing waits for the check, so a source that is too large leaves the old bytes in place.
    Clear();
    if (n)
        std::memcpy(pData.data(), aSource.pData.data(), n);
}

void TKVBytes::SaveToBinFile(const QString &aPath) const {
    QFile file(aPath);
    if (!file.open(QIODevice::WriteOnly | QIODevice::Truncate))
        throw EKVBytesFileError("Cannot create \"" + aPath.toStdString() + "\": " + file.errorString().toStdString());
    const qint64 n = i32Size;
    if (n > 0 && file.write(reinterpret_cast<const char *>(pData.data()), n) != n)
        throw EKVBytesFileError("Cannot write \"" + aPath.toStdString() + "\": " + file.errorString().toStdString());
    // Flushing here brings out an error in writing buffered bytes while it can still be thrown;
    // the QFile destructor would not report it.
    if (!file.flush())
        throw EKVBytesFileError("Cannot write \"" + aPath.toStdString() + "\": " + file.errorString().toStdString());
}

void TKVBytes::ReadFromBinFile(const QString &aPath) {
    // Clearing first means that a file that cannot be opened leaves zeros, not the old bytes. A
    // short file leaves the bytes it had, followed by zeros.
    Clear();
    QFile file(aPath);
    if (!file.open(QIODevice::ReadOnly))
        throw EKVBytesFileError("Cannot open \"" + aPath.toStdString() + "\": " + file.errorString().toStdString());
    const qint64 n = i32Size;
    if (n <= 0)
        return;
    const qint64 got = file.read(reinterpret_cast<char *>(pData.data()), n);
    if (got < 0)
        throw EKVBytesFileError("Cannot read \"" + aPath.toStdString() + "\": " + file.errorString().toStdString());
    if (got < n)
        throw EKVBytesFileError("Read beyond end of file \"" + aPath.toStdString() + "\": " + std::to_string(got) +
                                " of " + std::to_string(n) + " bytes");
}
