#include "views/KVDatePick.h"

#include "platform/KVFormat.h"

#include <QDateEdit>
#include <QFontMetrics>
#include <QTimeEdit>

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

namespace {

// A date picker as wide as its longest date needs beside the drop-down
// button, with a character to spare: Qt's own width leaves the text no room
// for the cursor, so the date scrolled under the button while it was edited,
// and a layout could squeeze it further.
class TKVDatePicker : public QDateEdit {
public:
    QSize sizeHint() const override { return Wider(QDateEdit::sizeHint()); }
    QSize minimumSizeHint() const override { return Wider(QDateEdit::minimumSizeHint()); }

private:
    QSize Wider(QSize s) const {
        s.setWidth(s.width() + QFontMetrics(font()).averageCharWidth());
        return s;
    }
};

} // namespace

QDateEdit *NewDatePicker(const char *aName) {
    auto *d = new TKVDatePicker;
    d->setObjectName(QString::fromLatin1(aName));
    d->setDisplayFormat(QStringLiteral("dd.MM.yyyy"));
    d->setCalendarPopup(true);
    return d;
}

QTimeEdit *NewTimePicker(const char *aName) {
    auto *t = new QTimeEdit;
    t->setObjectName(QString::fromLatin1(aName));
    t->setDisplayFormat(QStringLiteral("HH:mm:ss"));
    return t;
}

void ShowInPickers(TDateTime aValue, QDateEdit *aDate, QTimeEdit *aTime) {
    const QDateTime q = DateTimeToQDateTime(aValue);
    aDate->setDate(q.date());
    aTime->setTime(q.time());
}

TDateTime FromPickers(const QDateEdit *aDate, const QTimeEdit *aTime) {
    return QDateTimeToDateTime(QDateTime(aDate->date(), aTime->time()));
}

void MarkEditable(QWidget *aPicker, bool aEditable) {
    QPalette p = aPicker->palette();
    p.setColor(QPalette::Base, aEditable ? QColor(0xFF, 0xFF, 0x00) : p.color(QPalette::Button));
    aPicker->setPalette(p);
}
