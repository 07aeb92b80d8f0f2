#pragma once
// Date-time values (day counts, local time) in the date and time pickers of
// the dialogs, and the PC clock as a device time.

#include "base/KVTime.h"

#include <QDateTime>
#include <cstdint>

class QDateEdit;
class QTimeEdit;
class QWidget;

QDateTime DateTimeToQDateTime(TDateTime aValue);
TDateTime QDateTimeToDateTime(const QDateTime &aValue);
// The PC's local time now, as a device time.
uint32_t NowDevTime();

// A date picker ("dd.MM.yyyy", calendar) and a time picker ("HH:mm:ss")
// with these object names.
QDateEdit *NewDatePicker(const char *aName);
QTimeEdit *NewTimePicker(const char *aName);
// A date-time value into a date and a time picker, and back.
void ShowInPickers(TDateTime aValue, QDateEdit *aDate, QTimeEdit *aTime);
TDateTime FromPickers(const QDateEdit *aDate, const QTimeEdit *aTime);
// Yellow while a period can be edited, the button face otherwise.
void MarkEditable(QWidget *aPicker, bool aEditable);
