#include "base/KVTime.h"

#include <QTimeZone>

#include <cmath>

namespace {
// A day count carries about a microsecond of representation error, so an
// instant meant as "exactly half a second" may land a hair on either side.
// Snapping to whole milliseconds first (the platform's date-time resolution)
// lets the half-to-even rule see the half that was meant.
constexpr long double kMillisecondsPerSecond = 1000.0L;
} // namespace

uint32_t DateTimeToDevTime(TDateTime value) {
    if (!(value >= 0.0) || !std::isfinite(value))
        return 0;
    const long double seconds = (static_cast<long double>(value) - kDevTimeEpochDay) * kSecondsPerDayF;
    const long double ms = std::nearbyint(seconds * kMillisecondsPerSecond);
    const long double whole = std::nearbyint(ms / kMillisecondsPerSecond);
    // Beyond the device time range the low 32 bits would wrap into an
    // unrelated early time; every such moment gives 0 instead.
    if (whole < 0.0L || whole > static_cast<long double>(kDevTimeMax))
        return 0;
    return static_cast<uint32_t>(whole);
}

TDateTime DevTimeToDateTime(uint32_t devTime) {
    if (devTime > kDevTimeMax)
        devTime = 0;
    return devTime / kSecondsPerDayF + kDevTimeEpochDay;
}

QString PackedDateToStr(uint16_t packedDate) {
    const int day = packedDate & 0xFF;
    const int month = (packedDate >> 8) & 0x0F;
    const int code = (packedDate >> 12) & 0x0F;
    const int year = code <= 7 ? 2000 + code : 1990 + code;
    return QString::asprintf("%.2d.%.2d.%.4d", day, month, year);
}

QDateTime DevTimeToLocalDateTime(uint32_t aDevTime, bool aIsUTC) {
    constexpr qint64 kMsPerDay = 86400000;
    const QDateTime base(QDate(1899, 12, 30), QTime(0, 0));
    const QDateTime t = base.addMSecs(qint64(std::llround(DevTimeToDateTime(aDevTime) * double(kMsPerDay))));
    return aIsUTC ? QDateTime(t.date(), t.time(), QTimeZone::utc()).toLocalTime() : t;
}

QString DevTimeText(uint32_t aDevTime, bool aIsUTC, const QString &aFormat) {
    return DevTimeToLocalDateTime(aDevTime, aIsUTC).toString(aFormat);
}
