#pragma once
// Date-time values (day counts, local time) in the date and time pickers of
// the dialogs, and the PC clock as a device time.

#include "base/KVTime.h"

#include <QDateTime>
#include <cstdint>

QDateTime DateTimeToQDateTime(TDateTime aValue);
TDateTime QDateTimeToDateTime(const QDateTime &aValue);
// The PC's local time now, as a device time.
uint32_t NowDevTime();
