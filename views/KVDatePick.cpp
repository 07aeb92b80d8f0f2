#include "views/KVDatePick.h"

#include "platform/KVFormat.h"

QDateTime DateTimeToQDateTime(TDateTime aValue) {
    const kvplatform::TDecodedDateTime d = kvplatform::DecodeDateTime(aValue);
    return QDateTime(QDate(d.Year, d.Month, d.Day), QTime(d.Hour, d.Minute, d.Second));
}

TDateTime QDateTimeToDateTime(const QDateTime &aValue) {
    const QDate d = aValue.date();
    const QTime t = aValue.time();
    return kvplatform::EncodeDateTime(d.year(), d.month(), d.day(), t.hour(), t.minute(), t.second());
}

uint32_t NowDevTime() { return DateTimeToDevTime(QDateTimeToDateTime(QDateTime::currentDateTime())); }
