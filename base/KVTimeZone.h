#pragma once
// Local time of an instant with the platform's time-zone rules for that very
// instant (daylight saving included). Devices that record in UTC are shown
// in local time; converting each record with its own offset keeps a summer
// record an hour apart from a winter one.

#include "base/KVTime.h"

#include <cstdint>

// Offset of local time from UTC, in seconds, at the UTC instant aUTC.
int32_t UTCOffsetSecondsAt(TDateTime aUTC);
// The UTC instant aUTC as local time.
TDateTime UTCToLocalDateTime(TDateTime aUTC);
// Local time aLocal as a UTC instant. A local time that occurs twice (the
// hour the clocks go back) gives the earlier instant; one that does not
// occur (the hour they go forward) is taken with the offset before the change.
TDateTime LocalToUTCDateTime(TDateTime aLocal);
// A device time recorded in UTC as a local date-time value.
TDateTime DevTimeUTCToLocal(uint32_t aDevTime);
