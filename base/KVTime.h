#pragma once
// Device time <-> the date-time value, and the packed date of a probe's main
// block.
//
// Device time: unsigned 32-bit seconds since 1995-01-01 00:00:00 in the
// device's time base; only 0..2^31-1 are times. Date-time value: days since
// 1899-12-30 as a double, the fraction is the time of day.

#include <QDateTime>
#include <QString>
#include <cstdint>

using TDateTime = double;

inline constexpr double kDevTimeEpochDay = 34700.0; // 1995-01-01 as a day count
inline constexpr double kSecondsPerDayF = 86400.0;
inline constexpr uint32_t kDevTimeMax = 2147483647u; // largest device time

// A negative value, a moment before 1995 or one from 2063 on gives 0;
// otherwise the nearest whole second, a half to the even neighbour.
uint32_t DateTimeToDevTime(TDateTime value);
// A time with bit 31 set converts to the epoch.
TDateTime DevTimeToDateTime(uint32_t devTime);

// Packed date: bits 0-7 day, 8-11 month, 12-15 year code (0..7: 2000+,
// 8..15: 1990+). Text "dd.mm.yyyy".
QString PackedDateToStr(uint16_t packedDate);

// A device time as a local date and time (devices keeping UTC converted).
QDateTime DevTimeToLocalDateTime(uint32_t aDevTime, bool aIsUTC);
// A device time as "dd.mm.yyyy, hh:mm:ss" (aFormat in Qt's notation);
// devices keeping UTC are shown in local time.
QString DevTimeText(uint32_t aDevTime, bool aIsUTC, const QString &aFormat = QStringLiteral("dd.MM.yyyy, HH:mm:ss"));
