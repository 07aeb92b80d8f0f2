#include "base/KVTimeZone.h"

#include <QDateTime>
#include <QTimeZone>
#include <cmath>

namespace {

constexpr double kUnixEpochDay = 25569.0; // 1970-01-01 as a day count
constexpr double kMSecPerDay = 86400000.0;

QDateTime ToUTC(TDateTime aValue) {
    return QDateTime::fromMSecsSinceEpoch(static_cast<qint64>(std::llround((aValue - kUnixEpochDay) * kMSecPerDay)),
                                          QTimeZone::utc());
}

} // namespace

int32_t UTCOffsetSecondsAt(TDateTime aUTC) {
    if (!std::isfinite(aUTC))
        return 0;
    return QTimeZone::systemTimeZone().offsetFromUtc(ToUTC(aUTC));
}

TDateTime UTCToLocalDateTime(TDateTime aUTC) { return aUTC + UTCOffsetSecondsAt(aUTC) / 86400.0; }

TDateTime LocalToUTCDateTime(TDateTime aLocal) {
    if (!std::isfinite(aLocal))
        return aLocal;
    // Try the offsets in force a day either side of the moment: the one that
    // maps back onto the local time is right; the earlier instant wins.
    const int32_t before = UTCOffsetSecondsAt(aLocal - 1.0);
    const int32_t after = UTCOffsetSecondsAt(aLocal + 1.0);
    const int32_t candidates[2] = {before > after ? before : after, before > after ? after : before};
    for (int32_t off : candidates) {
        const TDateTime utc = aLocal - off / 86400.0;
        if (UTCOffsetSecondsAt(utc) == off)
            return utc;
    }
    return aLocal - before / 86400.0;
}

TDateTime DevTimeUTCToLocal(uint32_t aDevTime) { return UTCToLocalDateTime(DevTimeToDateTime(aDevTime)); }
