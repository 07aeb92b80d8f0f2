/*
 * Converts between plain values and the compact forms they are kept in: interval codes, packed
 * user ids, bit masks and counts with a time unit. The functions keep no state of their own and
 * don't depend on any order of calls. Packing can lose detail, so a value unpacked again may
 * differ from the one put in.
 */
#include "base/KVDecl.h"

#include "base/KVLocalization.h"
#include "platform/KVCodePage.h"

namespace {
constexpr int32_t kSecondsPerMinute = 60;
constexpr int32_t kSecondsPerHour = 3600;
constexpr int32_t kSecondsPerDay = 86400;
constexpr int32_t kSecondsPerWeek = 604800;
constexpr uint8_t kFirstPrintable = 32;
constexpr uint8_t kLastPrintable = 127;
} // namespace

// The remainder keeps the shift below 32, where it is defined; bit 33 means bit 1, here and in the
// two setters.
bool IsBitSet(uint32_t value, uint8_t bit) { return (value >> (bit % 32)) & 1u; }

void SetBit(uint32_t &value, uint8_t bit) { value |= (1u << (bit % 32)); }

void ClearBit(uint32_t &value, uint8_t bit) { value &= ~(1u << (bit % 32)); }

uint16_t EncodeInterval16(int32_t seconds) {
    if (seconds <= 0)
        return 0;
    if (seconds <= kInterval16SecondsLimit)
        return static_cast<uint16_t>(seconds);
    // 50000 s are 6800 s beyond the limit, so 113 whole minutes and the code 43313, which decodes
    // to 49980 s.
    int32_t minutes = (seconds - kInterval16SecondsLimit) / kSecondsPerMinute;
    // The cap keeps the sum at 43200 + 19440 = 62640 or less, which fits into 16 bits.
    if (minutes > kInterval16MaxMinutes)
        minutes = kInterval16MaxMinutes;
    return static_cast<uint16_t>(kInterval16SecondsLimit + minutes);
}

int32_t DecodeInterval16(uint16_t code) {
    if (code <= kInterval16SecondsLimit)
        return code;
    return (int32_t(code) - kInterval16SecondsLimit) * kSecondsPerMinute + kInterval16SecondsLimit;
}

uint16_t UserIDToWord(const QString &userId) {
    QByteArray id = kvplatform::StringToAnsi(userId.left(2));
    // Padding makes both bytes below readable. An empty id thus packs to 0x2020, not to 0, and
    // comes back as two blanks instead of "*".
    while (id.size() < 2)
        id.append(' ');
    return static_cast<uint16_t>(uint8_t(id[0]) + 256 * uint8_t(id[1]));
}

QString WordToUserID(uint16_t field) {
    if (field == 0)
        return QStringLiteral("*");
    QString text;
    // Low byte first, as UserIDToWord packs it: 0x4241 gives "AB".
    for (uint8_t code : {uint8_t(field & 0xFF), uint8_t(field >> 8)})
        text.append(code >= kFirstPrintable && code <= kLastPrintable ? QChar(code) : QChar(' '));
    return text;
}

// Tests run from the largest unit down and the first that divides evenly wins: 90000 s are no
// whole days but 25 hours, 5400 s are 90 minutes, and 90 s stay seconds.
void DeltaToTimeUnit(int32_t seconds, int32_t &count, int32_t &unitId) {
    if (seconds <= 0) {
        count = 0;
        unitId = kUnitIdSeconds;
    } else if (seconds % kSecondsPerWeek == 0) {
        count = seconds / kSecondsPerWeek;
        unitId = kUnitIdWeeks;
    } else if (seconds % kSecondsPerDay == 0) {
        count = seconds / kSecondsPerDay;
        unitId = kUnitIdDays;
    } else if (seconds % kSecondsPerHour == 0) {
        count = seconds / kSecondsPerHour;
        unitId = kUnitIdHours;
    } else if (seconds % kSecondsPerMinute != 0) {
        count = seconds;
        unitId = kUnitIdSeconds;
    } else {
        count = seconds / kSecondsPerMinute;
        unitId = kUnitIdMinutes;
    }
}

void RepTimeToTimeUnit(int32_t seconds, int32_t &count, int32_t &unitId) { DeltaToTimeUnit(seconds, count, unitId); }

void SetBitsByte(uint8_t &B, uint8_t Mask) { B = uint8_t(B | Mask); }

// ~Mask is computed as an int with its upper bits set; the cast cuts the result back to the byte.
void ClrBitsByte(uint8_t &B, uint8_t Mask) { B = uint8_t(B & ~Mask); }

void SetBitsLong(uint32_t &L, uint32_t Mask) { L |= Mask; }

uint32_t LowBitsMask(int32_t N) {
    // A shift by the full width is undefined, so 32 bits are named directly.
    if (N <= 0)
        return 0;
    if (N >= 32)
        return 0xFFFFFFFFu;
    // For N = 5 this is 32 - 1 = 31, the bits 0 to 4.
    return (1u << N) - 1u;
}

QString UserStatusText(const QString &userId, const QString &userName) {
    static const QString kDefaultName = QStringLiteral("Unbekannt");
    // The comparison is exact, so "unbekannt" in small letters is shown as it stands.
    const QString name = userName == kDefaultName ? LangText(kDefaultName, QStringLiteral("Unknown")) : userName;
    return userId + QStringLiteral(" (") + name + QStringLiteral(")");
}
