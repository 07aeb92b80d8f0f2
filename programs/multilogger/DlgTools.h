#pragma once
// Small pieces the program's pages and dialogs share: the OK/Cancel row of
// a dialog and the texts of date-time values.

#include "base/KVTime.h"

#include <QDateTime>
#include <QString>

class QHBoxLayout;
class QWidget;
class TKVDialogForm;

namespace MultiV2 {

// OK (default) and Cancel at the right, closing with their results.
QHBoxLayout *OkCancelButtons(TKVDialogForm *aDialog);
// Sets the window title and widens the dialog so that the title bar has
// room for the whole title beside the window buttons.
void SetFittedTitle(QWidget *aDialog, const QString &aTitle);
// A date-time value (days since 1899-12-30) and back, to the second.
QDateTime DateTimeToQDateTime(TDateTime aValue);
TDateTime QDateTimeToDateTime(const QDate &aDate, const QTime &aTime);
// "dd.mm.yyyy, hh:mm:ss".
QString DateTimeText(TDateTime aValue);
// A device time as local time; the logger keeps UTC when aUTC.
QString DevTimeLocalText(uint32_t aDevTime, bool aUTC);

} // namespace MultiV2
