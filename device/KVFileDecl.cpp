/*
 * Converts between raw device bytes and numbers, texts and times. The integer functions build and
 * split values by shifts, so the result depends neither on the host's byte order nor on alignment;
 * the signed forms go through the unsigned ones. The accessors of the extended log item add a
 * range check, because their offsets come from the caller: a read outside the overlay area yields
 * zero or an empty text, and a write there does nothing.
 */
#include "device/KVFileDecl.h"

#include "platform/KVCodePage.h"

#include <QDateTime>
#include <QDir>
#include <algorithm>
#include <cmath>
#include <cstring>

int32_t BufferToInteger(const uint8_t *aBuffer, int aPos) {
    return static_cast<int32_t>(BufferToCardinal(aBuffer, aPos));
}

uint32_t BufferToCardinal(const uint8_t *aBuffer, int aPos) {
    const uint8_t *p = aBuffer + aPos;
    // The bytes 78 56 34 12 (hex) give 0x12345678. Each is widened first, so that the shift by 24
    // cannot reach the sign bit of an int.
    return uint32_t(p[0]) | (uint32_t(p[1]) << 8) | (uint32_t(p[2]) << 16) | (uint32_t(p[3]) << 24);
}

uint16_t BufferToWord(const uint8_t *aBuffer, int aPos) {
    const uint8_t *p = aBuffer + aPos;
    return uint16_t(p[0] | (p[1] << 8));
}

void IntegerToBuffer(uint8_t *aBuffer, int aPos, int32_t aValue) {
    CardinalToBuffer(aBuffer, aPos, static_cast<uint32_t>(aValue));
}

void CardinalToBuffer(uint8_t *aBuffer, int aPos, uint32_t aValue) {
    uint8_t *p = aBuffer + aPos;
    p[0] = uint8_t(aValue);
    p[1] = uint8_t(aValue >> 8);
    p[2] = uint8_t(aValue >> 16);
    p[3] = uint8_t(aValue >> 24);
}

void WordToBuffer(uint8_t *aBuffer, int aPos, uint16_t aValue) {
    aBuffer[aPos] = uint8_t(aValue);
    aBuffer[aPos + 1] = uint8_t(aValue >> 8);
}

QString AnsiToQString(const QByteArray &aBytes) { return kvplatform::AnsiToString(aBytes); }

QByteArray QStringToAnsi(const QString &aText) { return kvplatform::StringToAnsi(aText); }

void BufferToAnsiStr(const uint8_t *aBuffer, int aPos, int aCount, QString &aText) {
    int n = 0;
    while (n < aCount && aBuffer[aPos + n] != 0)
        ++n;
    aText = AnsiToQString(QByteArray(reinterpret_cast<const char *>(aBuffer + aPos), n));
}

QString BufferToAnsiStr(const uint8_t *aBuffer, int aPos, int aCount) {
    QString s;
    BufferToAnsiStr(aBuffer, aPos, aCount, s);
    return s;
}

void AnsiStrToBuffer(uint8_t *aBuffer, int aPos, int aCount, const QString &aText) {
    // A negative count would turn into a huge size_t in the calls below.
    if (aCount <= 0)
        return;
    // Clearing the whole field gives the zero padding and removes the rest of a longer earlier
    // text.
    std::memset(aBuffer + aPos, 0, size_t(aCount));
    const QByteArray b = QStringToAnsi(aText);
    std::memcpy(aBuffer + aPos, b.constData(), size_t(std::min<qsizetype>(b.size(), aCount)));
}

uint16_t LimitToWord(uint32_t aValue) { return aValue > 65535u ? uint16_t(65535) : uint16_t(aValue); }

uint16_t RoundToWord(double aValue) {
    // NaN would pass both limit tests below and reach the cast, whose result would be undefined.
    if (std::isnan(aValue))
        return 0;
    // In the default rounding mode 2.5 gives 2 and 3.5 gives 4.
    const double r = std::nearbyint(aValue);
    if (r < 0)
        return 0;
    if (r > 65535.0)
        return 65535;
    return uint16_t(r);
}

bool ForceDir(const QString &aPath) {
    if (aPath.isEmpty())
        return false;
    return QDir().mkpath(aPath);
}

std::array<uint8_t, 16> TKVFileLOGItem::Arr() const {
    std::array<uint8_t, 16> a{};
    std::copy_n(raw.begin() + 9, 16, a.begin());
    return a;
}

void TKVFileLOGItem::SetArr(const std::array<uint8_t, 16> &v) { std::copy(v.begin(), v.end(), raw.begin() + 9); }

uint32_t TKVFileLOGItemEx::U32At(int aOffset) const {
    // Offsets below 16 belong to the fixed head; 44 is the last one with four bytes left in the
    // item.
    if (aOffset < 16 || aOffset > kSize - 4)
        return 0;
    return BufferToCardinal(raw.data(), aOffset);
}

void TKVFileLOGItemEx::SetU32At(int aOffset, uint32_t v) {
    if (aOffset < 16 || aOffset > kSize - 4)
        return;
    CardinalToBuffer(raw.data(), aOffset, v);
}

float TKVFileLOGItemEx::FloatAt(int aOffset) const {
    const uint32_t bits = U32At(aOffset);
    float f;
    // Copies the bit pattern instead of converting the number: 0x3F800000 becomes 1.0.
    std::memcpy(&f, &bits, sizeof f);
    return f;
}

void TKVFileLOGItemEx::SetFloatAt(int aOffset, float v) {
    uint32_t bits;
    std::memcpy(&bits, &v, sizeof bits);
    SetU32At(aOffset, bits);
}

QString TKVFileLOGItemEx::TextAt(int aOffset, int aCount) const {
    if (aOffset < 16 || aCount <= 0 || aOffset + aCount > kSize)
        return QString();
    return BufferToAnsiStr(raw.data(), aOffset, aCount);
}

void TKVFileLOGItemEx::SetTextAt(int aOffset, int aCount, const QString &v) {
    if (aOffset < 16 || aCount <= 0 || aOffset + aCount > kSize)
        return;
    AnsiStrToBuffer(raw.data(), aOffset, aCount, v);
}

QString DevTimeToText(uint32_t aTime) {
    // Device times count wall-clock seconds of the device's time base; they
    // are shown as they are, without a time-zone shift.
    const uint32_t t = aTime > 0x7FFFFFFFu ? 0u : aTime;
    // In UTC no daylight saving step disturbs the sum: 86400 gives 02.01.1995, 00:00:00.
    const QDateTime epoch(QDate(1995, 1, 1), QTime(0, 0), Qt::UTC);
    return epoch.addSecs(qint64(t)).toString(QStringLiteral("dd.MM.yyyy, hh:mm:ss"));
}
