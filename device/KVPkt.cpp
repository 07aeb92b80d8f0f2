/*
 * Builds request frames and checks received ones in one fixed buffer, for three frame grammars. To
 * send, CreatePkt clears the buffer and fixes the geometry, then command and data go in, and
 * InsertCheckSum comes last because it covers them. On receipt, bytes are appended with
 * InsertByte, and IsValid works out the geometry from the header before it checks anything. The
 * typed readers and writers add iOffset to their positions, so they need CreatePkt or GetBorders
 * to have run first.
 */
#include "device/KVPkt.h"

#include <QStringDecoder>
#include <QStringEncoder>

#include <algorithm>
#include <cstring>

namespace {

// CRC-8 of ctTypeA frames: polynomial 0x9B, register from 0, message bits
// shifted in most significant bit first, no augmentation, no final XOR.
constexpr uint8_t kCrc8Poly = 0x9B;

uint8_t Crc8(const uint8_t *p, uint32_t n) {
    uint8_t reg = 0;
    for (uint32_t i = 0; i < n; ++i) {
        for (int bit = 7; bit >= 0; --bit) {
            // The top bit must be saved before the shift drops it. Bytes 01 00: the register
            // reaches 0x80 after fifteen bits, and the last shift gives 0x00 XOR 0x9B = 0x9B.
            const bool top = (reg & 0x80) != 0;
            reg = static_cast<uint8_t>((reg << 1) | ((p[i] >> bit) & 1));
            if (top)
                reg ^= kCrc8Poly;
        }
    }
    return reg;
}

// ctTypeEX and ctTypeSN: sum modulo 256, inverted, bit 7 set (never 0).
uint8_t SumChecksum(const uint8_t *p, uint32_t n) {
    uint8_t sum = 0;
    for (uint32_t i = 0; i < n; ++i)
        sum = static_cast<uint8_t>(sum + p[i]);
    // A sum of 0x90 inverts to 0x6F and becomes 0xEF with bit 7 set.
    return static_cast<uint8_t>(~sum | 0x80);
}

// Header offsets of ctTypeEX frames.
constexpr uint32_t kOffCommand = 1;
constexpr uint32_t kOffLength = 2;
constexpr uint32_t kOffTypeByte = 3;
constexpr uint32_t kOffSerial = 4;
constexpr uint32_t kOffXLLength = 6;
constexpr uint16_t kLengthMask = 0x3FF;
// Address flag of a ctTypeSN request's first byte.
constexpr uint8_t kSNAddressFlag = 0x60;
// Filler byte value behind ctTypeA and ctTypeEX requests.
constexpr uint8_t kFiller = 0xFF;

} // namespace

TKVPkt::TKVPkt() { Clear(); }

// Resets the frame state only: ComType, SerialID and the other configuration stay, so CreatePkt
// can clear first and still build from them.
void TKVPkt::Clear() {
    Data.fill(0);
    What = pkNone;
    iIndex = 0;
    iSizeMax = 0;
    iSizeUse = 0;
    iOffset = 0;
    bIsXL = false;
}

void TKVPkt::GetBorders() {
    iSizeMax = 0;
    iSizeUse = 0;
    iOffset = 0;
    bIsXL = false;
    switch (ComType) {
    case ctTypeEX: {
        // The six bits above the length belong to the type id and must be masked off. Bytes 2C 05
        // read as 0x052C, masked 0x12C: 300 data bytes, a 308-byte frame, type id 1.
        const uint16_t n = static_cast<uint16_t>((Data[kOffLength] | (Data[kOffLength + 1] << 8)) & kLengthMask);
        if (n == kXLMarker) {
            iSizeUse = static_cast<uint32_t>(Data[kOffXLLength] | (Data[kOffXLLength + 1] << 8));
            // Ten bytes around the data: six of header, two of real length, checksum and end byte.
            iSizeMax = iSizeUse + 10;
            iOffset = 8;
            bIsXL = true;
        } else {
            iSizeUse = n;
            iSizeMax = n + 8;
            iOffset = 6;
        }
        break;
    }
    case ctTypeSN:
        iSizeUse = Data[2] == 255 ? 256 : Data[2];
        iSizeMax = iSizeUse + 4;
        iOffset = 3;
        break;
    case ctTypeA:
        iSizeUse = kDataSizeA;
        iSizeMax = 12;
        iOffset = 2;
        break;
    }
}

uint8_t TKVPkt::CalcCheckSum() const {
    if (!UseChecksum)
        return 0;
    // Covered bytes: up to the checksum, which sits before the end byte
    // (ctTypeA, ctTypeEX) or last (ctTypeSN).
    const uint32_t trailer = ComType == ctTypeSN ? 1 : 2;
    // The sizes are unsigned: without the test, an iSizeMax of 0 would wrap around and the sum
    // would run over the whole buffer.
    const uint32_t n = std::min(iSizeMax > trailer ? iSizeMax - trailer : 0u, kPktDataSize);
    if (ComType == ctTypeA)
        return Crc8(Data.data(), n);
    return SumChecksum(Data.data(), n);
}

void TKVPkt::InsertByte(uint8_t aByte) {
    if (iIndex >= kPktDataSize)
        return;
    Data[iIndex++] = aByte;
}

uint8_t TKVPkt::GetCommand() const { return Data[kOffCommand]; }

uint16_t TKVPkt::GetSerialID() const {
    if (ComType != ctTypeEX)
        return 0;
    return static_cast<uint16_t>(Data[kOffSerial] | (Data[kOffSerial + 1] << 8));
}

uint8_t TKVPkt::GetTypeID() const {
    if (ComType != ctTypeEX)
        return 0;
    // The two low bits dropped here are bits 8 and 9 of the length.
    return static_cast<uint8_t>(Data[kOffTypeByte] >> 2);
}

int64_t TKVPkt::DataIndex(uint32_t aPos, uint32_t width) const {
    // Added in 64 bits so that a huge aPos cannot wrap back into the buffer. The limit is the
    // buffer, not iSizeUse: callers must compare with the data length themselves.
    const uint64_t at = uint64_t(iOffset) + aPos;
    if (at + width > kPktDataSize)
        return -1;
    return static_cast<int64_t>(at);
}

// All or nothing: a field that crosses the buffer's end gives 0, not its first bytes. Bytes 34 12
// give 0x1234.
uint64_t TKVPkt::ReadLE(uint32_t aPos, uint32_t width) const {
    const int64_t at = DataIndex(aPos, width);
    if (at < 0)
        return 0;
    uint64_t v = 0;
    for (uint32_t i = 0; i < width; ++i)
        v |= uint64_t(Data[at + i]) << (8 * i);
    return v;
}

void TKVPkt::WriteLE(uint32_t aPos, uint32_t width, uint64_t value) {
    const int64_t at = DataIndex(aPos, width);
    if (at < 0)
        return;
    for (uint32_t i = 0; i < width; ++i)
        Data[at + i] = static_cast<uint8_t>(value >> (8 * i));
}

uint8_t TKVPkt::GetUInt8(uint32_t aPos) const { return static_cast<uint8_t>(ReadLE(aPos, 1)); }
// ReadLE does not extend the sign; the cast to the signed type of the same width does. FF FF is
// 65535 as GetUInt16 and -1 as GetInt16.
int8_t TKVPkt::GetInt8(uint32_t aPos) const { return static_cast<int8_t>(ReadLE(aPos, 1)); }
uint16_t TKVPkt::GetUInt16(uint32_t aPos) const { return static_cast<uint16_t>(ReadLE(aPos, 2)); }
int16_t TKVPkt::GetInt16(uint32_t aPos) const { return static_cast<int16_t>(ReadLE(aPos, 2)); }
uint32_t TKVPkt::GetUInt32(uint32_t aPos) const { return static_cast<uint32_t>(ReadLE(aPos, 4)); }
int32_t TKVPkt::GetInt32(uint32_t aPos) const { return static_cast<int32_t>(ReadLE(aPos, 4)); }
int64_t TKVPkt::GetInt64(uint32_t aPos) const { return static_cast<int64_t>(ReadLE(aPos, 8)); }

float TKVPkt::GetSingle(uint32_t aPos) const {
    const uint32_t bits = GetUInt32(aPos);
    float f;
    // Copies the bit pattern instead of converting the number: 0x3F800000 becomes 1.0.
    std::memcpy(&f, &bits, sizeof f);
    return f;
}

const uint8_t *TKVPkt::GetArray(uint32_t aPos) const {
    // Checks the first byte only; the caller must keep its length inside the buffer. The pointer
    // leads into Data, so the next Clear wipes what it shows.
    const int64_t at = DataIndex(aPos, 1);
    return at < 0 ? nullptr : Data.data() + at;
}

QString TKVPkt::GetAnsiString(uint16_t aPos, uint16_t aLen) const {
    QByteArray bytes;
    for (uint32_t i = 0; i < aLen; ++i) {
        const int64_t at = DataIndex(uint32_t(aPos) + i, 1);
        if (at < 0)
            break;
        // A zero byte does not end the text: 'A', 0, 'B' gives "AB".
        if (Data[at] != 0)
            bytes.append(static_cast<char>(Data[at]));
    }
    // Latin-1 stands in when Qt has no such codec; the two differ in bytes 0x80 to 0x9F.
    QStringDecoder decode("windows-1252");
    if (!decode.isValid())
        return QString::fromLatin1(bytes);
    return decode(bytes);
}

void TKVPktOUT::CreatePkt(uint32_t ASize, bool aXL) {
    // Wipes the buffer, so command and data must be inserted after this call.
    Clear();
    const uint8_t typeBits = static_cast<uint8_t>((TypeID & 0x3F) << 2);
    switch (ComType) {
    case ctTypeEX: {
        ASize = std::min(ASize, kMaxDataEX);
        if (aXL || ASize >= 1024) {
            iSizeUse = ASize;
            iSizeMax = ASize + 10;
            iOffset = 8;
            bIsXL = true;
            Data[kOffXLLength] = static_cast<uint8_t>(ASize);
            Data[kOffXLLength + 1] = static_cast<uint8_t>(ASize >> 8);
            Data[kOffLength] = static_cast<uint8_t>(kXLMarker);
            Data[kOffLength + 1] = static_cast<uint8_t>(kXLMarker >> 8);
        } else {
            iSizeUse = ASize;
            iSizeMax = ASize + 8;
            iOffset = 6;
            Data[kOffLength] = static_cast<uint8_t>(ASize);
            Data[kOffLength + 1] = static_cast<uint8_t>(ASize >> 8);
        }
        Data[0] = STXByte;
        // ORed in because this byte already holds length bits 8 and 9: 300 data bytes leave 0x01,
        // type id 5 adds 0x14, together 0x15.
        Data[kOffTypeByte] |= typeBits;
        Data[kOffSerial] = static_cast<uint8_t>(SerialID);
        Data[kOffSerial + 1] = static_cast<uint8_t>(SerialID >> 8);
        break;
    }
    case ctTypeSN:
        ASize = std::min(ASize, kMaxDataSN);
        // Holds the value of the length byte, not the true size: 256 data bytes give 255 here,
        // while iSizeMax becomes 260.
        iSizeUse = std::min<uint32_t>(ASize, 255);
        iSizeMax = ASize + 4;
        iOffset = 3;
        Data[0] = static_cast<uint8_t>((ChainAdr & 0xFF) | kSNAddressFlag);
        Data[2] = static_cast<uint8_t>(iSizeUse);
        return; // no end byte, no filler
    case ctTypeA:
        // A size of 8 gives the 12 bytes that GetBorders assumes for this type.
        ASize = std::min(ASize, kPktDataSize - 4);
        iSizeMax = ASize + 4;
        iSizeUse = kDataSizeA;
        iOffset = 2;
        Data[0] = kSTX;
        break;
    }
    // The checksum byte before it stays 0 until InsertCheckSum runs.
    Data[iSizeMax - 1] = kETX;
    // Transmit filler behind the frame, as far as the buffer reaches.
    for (uint32_t i = iSizeMax; i < iSizeMax + 2 && i < kPktDataSize; ++i)
        Data[i] = kFiller;
}

void TKVPktOUT::CreatePktKV(const QString &ACmd) {
    Clear();
    // Line, CR LF and one filler byte must fit.
    const uint32_t n = std::min<uint32_t>(static_cast<uint32_t>(ACmd.size()), kPktDataSize - 3);
    // Keeps the low byte of each character, without the Windows-1252 encoding that
    // InsertAnsiString uses.
    for (uint32_t i = 0; i < n; ++i)
        Data[i] = static_cast<uint8_t>(ACmd.at(i).unicode() & 0xFF);
    Data[n] = 13;
    Data[n + 1] = 10;
    iSizeMax = n + 2;
    iSizeUse = n + 2;
    iOffset = 0;
    // The filler is not counted: "AB" gives iSizeMax 4 and the filler at index 4. InsertCheckSum
    // must not follow, as it would overwrite the line end.
    Data[n + 2] = kFiller;
}

void TKVPktOUT::InsertCommand(uint8_t ACmd) { Data[kOffCommand] = ACmd; }

void TKVPktOUT::InsertCheckSum() {
    const uint32_t trailer = ComType == ctTypeSN ? 1 : 2;
    if (iSizeMax < trailer || iSizeMax - trailer >= kPktDataSize)
        return;
    // With four data bytes a ctTypeEX frame has 12 bytes, so the sum over 0..9 goes to index 10.
    // Without UseChecksum a 0 is written.
    Data[iSizeMax - trailer] = CalcCheckSum();
}

void TKVPktOUT::InsertSingle(uint32_t aPos, float v) {
    uint32_t bits;
    std::memcpy(&bits, &v, sizeof bits);
    InsertUInt32(aPos, bits);
}

void TKVPktOUT::InsertArray(uint32_t aPos, uint16_t aLen, const uint8_t *aArray) {
    if (!aArray)
        return;
    // Each byte is checked alone, so an array that reaches past the buffer is cut there, not
    // dropped whole. aArray must hold aLen bytes.
    for (uint32_t i = 0; i < aLen; ++i)
        WriteLE(aPos + i, 1, aArray[i]);
}

void TKVPktOUT::InsertAnsiString(uint32_t aPos, uint16_t aLen, const QString &aStr) {
    if (aStr.isEmpty())
        return;
    QStringEncoder encode("windows-1252");
    const QByteArray bytes = encode.isValid() ? QByteArray(encode(aStr)) : aStr.toLatin1();
    // No terminator is written, and a shorter text leaves the rest of an earlier one in the field.
    const uint32_t n = std::min<uint32_t>(static_cast<uint32_t>(bytes.size()), aLen);
    for (uint32_t i = 0; i < n; ++i)
        WriteLE(aPos + i, 1, static_cast<uint8_t>(bytes[i]));
}

// What must be set before the call; after Clear it is pkNone, which is invalid. Acknowledgements
// pass without a look at the frame bytes.
bool TKVPktIN::IsValid() {
    GetBorders();
    switch (What) {
    case pkNone: return false;
    case pkAck:
    case pkNak: return true;
    case pkData: return IsValidData();
    }
    return false;
}

// Works on the geometry that GetBorders left, so call it through IsValid or after GetBorders.
bool TKVPktIN::IsValidData() const {
    // The lower limit keeps the index iSizeMax - 2 below from wrapping around.
    if (iSizeMax < 2 || iSizeMax > kPktDataSize)
        return false;
    switch (ComType) {
    case ctTypeEX: {
        if (Data[iSizeMax - 1] != kETX)
            return false;
        if (CheckID) {
            const uint16_t id = GetSerialID();
            // A serial id of 0 in the frame matches whatever id is expected.
            if (id != 0 && id != SerialID)
                return false;
        }
        // A checksum byte of 0 means the sender did not compute one.
        const uint8_t sum = Data[iSizeMax - 2];
        if (UseChecksum && sum != 0 && sum != CalcCheckSum())
            return false;
        return true;
    }
    // There is no end byte to test, and unlike ctTypeEX a checksum of 0 gets no exception.
    case ctTypeSN: return !UseChecksum || Data[iSizeMax - 1] == CalcCheckSum();
    case ctTypeA:
        if (Data[iSizeMax - 1] != kETX)
            return false;
        return !UseChecksum || Data[10] == CalcCheckSum();
    }
    return false;
}
