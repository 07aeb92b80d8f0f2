/*
 * Asks which span of a data logger's records to read: new data, all data or a chosen period. The
 * caller's logger limits and last stored time are turned into labels and picker values when the
 * dialog is shown, and the choice is turned back into a pair of device times when it is accepted.
 * Those inputs must therefore be set before showing. Device times stay unsigned counts throughout,
 * and only the display and the pickers use local date and time, with one pair of functions
 * converting each way.
 */
#include "programs/multilogger/ReadOptionsDlg.h"

#include "base/KVLocalization.h"
#include "base/KVTimeZone.h"
#include "programs/multilogger/DlgTools.h"
#include "programs/multilogger/Strings.h"

#include <QDateEdit>
#include <QDateTime>
#include <QFormLayout>
#include <QGroupBox>
#include <QHBoxLayout>
#include <QLabel>
#include <QPushButton>
#include <QRadioButton>
#include <QTimeEdit>
#include <QVBoxLayout>

#include <cmath>

namespace MultiV2 {

// With aUTC the device count is taken as UTC and shifted to local time; otherwise it is shown as
// it stands. ShownToDevTime must mirror this choice, or a preset picker value would come back
// shifted by the zone offset.
TDateTime DevTimeShown(uint32_t aDevTime, bool aUTC) {
    return aUTC ? DevTimeUTCToLocal(aDevTime) : DevTimeToDateTime(aDevTime);
}

uint32_t ShownToDevTime(TDateTime aLocal, bool aUTC) {
    return DateTimeToDevTime(aUTC ? LocalToUTCDateTime(aLocal) : aLocal);
}

// Picks the bounds without checking their order. aFrom and aTo matter only for rcPeriod.
TReadRange ReadRangeOf(TReadChoice aChoice, bool aMainReady, uint32_t aMainLast, uint32_t aFirst, uint32_t aLast,
                       uint32_t aFrom, uint32_t aTo) {
    switch (aChoice) {
    case rcNewData:
        // Starts one count after the last stored record so that it is not read twice: with
        // aMainLast 500 and aLast 800 the range is 501 to 800. With both at 500 it is 501 to 500,
        // so From can exceed To when nothing is new.
        if (aMainReady)
            return {aMainLast + 1, aLast};
        return {aFirst, aLast};
    case rcAllData: return {aFirst, aLast};
    case rcPeriod: return {aFrom, aTo};
    }
    // Reached only by a value outside the three enumerators, which then reads everything.
    return {aFirst, aLast};
}

TReadOptionsDlgForm::TReadOptionsDlgForm(QWidget *owner) : TKVDialogForm(owner) {
    setObjectName(QStringLiteral("ReadOptionsDlgForm"));
    setWindowTitle(LangText("Daten auslesen", "Read data"));
    auto *lay = new QVBoxLayout(this);
    auto *info = new QFormLayout;
    LabelFirst = new QLabel(this);
    LabelLast = new QLabel(this);
    LabelReadUntil = new QLabel(this);
    info->addRow(LangText("Erste Messung im Datenlogger:", "First record in the data logger:"), LabelFirst);
    info->addRow(LangText("Letzte Messung im Datenlogger:", "Last record in the data logger:"), LabelLast);
    info->addRow(LangText("Ausgelesen bis:", "Read until:"), LabelReadUntil);
    lay->addLayout(info);
    auto *group = new QGroupBox(this);
    group->setObjectName(QStringLiteral("RGroup"));
    auto *gl = new QVBoxLayout(group);
    RadioNew = new QRadioButton(LangText("&Neue Daten", "&New data"), group);
    RadioAll = new QRadioButton(LangText("&Alle Daten", "&All data"), group);
    RadioPeriod = new QRadioButton(LangText("&Zeitraum", "&Period"), group);
    gl->addWidget(RadioNew);
    gl->addWidget(RadioAll);
    gl->addWidget(RadioPeriod);
    auto *period = new QFormLayout;
    // Takes the pointers by reference, so the call itself fills the dialog's members. These must
    // be set before the connect loops below use them.
    const auto pickers = [this](QDateEdit *&d, QTimeEdit *&t) {
        auto *row = new QHBoxLayout;
        d = new QDateEdit(this);
        d->setDisplayFormat(QStringLiteral("dd.MM.yyyy"));
        d->setCalendarPopup(true);
        t = new QTimeEdit(this);
        t->setDisplayFormat(QStringLiteral("hh:mm:ss"));
        row->addWidget(d);
        row->addWidget(t);
        return row;
    };
    period->addRow(LangText("Von:", "From:"), pickers(EditFromDate, EditFromTime));
    period->addRow(LangText("Bis:", "To:"), pickers(EditToDate, EditToTime));
    gl->addLayout(period);
    lay->addWidget(group);
    // Switching the choice toggles two buttons, so the slot runs twice. It reads the button state
    // instead of the signal's argument, which makes the repeat harmless.
    for (QRadioButton *r : {RadioNew, RadioAll, RadioPeriod})
        connect(r, &QRadioButton::toggled, this, [this] { ColourPickers(); });
    // Touching a picker chooses the period.
    for (QDateEdit *d : {EditFromDate, EditToDate})
        connect(d, &QDateEdit::dateChanged, this, [this] { ChoicePeriod(); });
    for (QTimeEdit *t : {EditFromTime, EditToTime})
        connect(t, &QTimeEdit::timeChanged, this, [this] { ChoicePeriod(); });
    lay->addLayout(OkCancelButtons(this));
}

void TReadOptionsDlgForm::showEvent(QShowEvent *e) {
    TKVDialogForm::showEvent(e);
    const TDateTime first = DevTimeShown(LoggerFirst, LoggerUTC), last = DevTimeShown(LoggerLast, LoggerUTC);
    LabelFirst->setText(DateTimeText(first));
    LabelLast->setText(DateTimeText(last));
    // Only a starting value; accepting the dialog replaces it with the start of the chosen range.
    ReadFrom = int32_t(LoggerFirst);
    // Presetting the pickers must not choose the period.
    for (QWidget *w : std::initializer_list<QWidget *>{EditFromDate, EditFromTime, EditToDate, EditToTime})
        w->blockSignals(true);
    const QDateTime f = DateTimeToQDateTime(first), l = DateTimeToQDateTime(last);
    EditFromDate->setDate(f.date());
    EditFromTime->setTime(f.time());
    EditToDate->setDate(l.date());
    EditToTime->setTime(l.time());
    for (QWidget *w : std::initializer_list<QWidget *>{EditFromDate, EditFromTime, EditToDate, EditToTime})
        w->blockSignals(false);
    RadioNew->setChecked(true);
    if (MainReady) {
        LabelReadUntil->setText(DateTimeText(DevTimeShown(MainLast, LoggerUTC)));
        LabelReadUntil->setStyleSheet(QStringLiteral("color: black"));
    } else {
        LabelReadUntil->setText(TxtNoDataReadYet());
        LabelReadUntil->setStyleSheet(QStringLiteral("color: red"));
    }
    // Needed although the buttons are connected: setChecked emits nothing when RadioNew was
    // already checked.
    ColourPickers();
}

// With no button checked the result is rcNewData.
TReadChoice TReadOptionsDlgForm::Choice() const {
    return RadioPeriod->isChecked() ? rcPeriod : RadioAll->isChecked() ? rcAllData : rcNewData;
}

void TReadOptionsDlgForm::ChoicePeriod() { RadioPeriod->setChecked(true); }

void TReadOptionsDlgForm::ColourPickers() {
    const bool period = RadioPeriod->isChecked();
    for (QWidget *w : std::initializer_list<QWidget *>{EditFromDate, EditFromTime, EditToDate, EditToTime})
        w->setStyleSheet(period ? QStringLiteral("background: yellow") : QString());
}

// Both accepting and rejecting end here, and the range is worked out only on acceptance, while the
// pickers still hold the user's input.
void TReadOptionsDlgForm::done(int r) {
    if (r == QDialog::Accepted) {
        const uint32_t from =
            ShownToDevTime(QDateTimeToDateTime(EditFromDate->date(), EditFromTime->time()), LoggerUTC);
        const uint32_t to = ShownToDevTime(QDateTimeToDateTime(EditToDate->date(), EditToTime->time()), LoggerUTC);
        const TReadRange range = ReadRangeOf(Choice(), MainReady, MainLast, LoggerFirst, LoggerLast, from, to);
        ReadFrom = int32_t(range.From);
        ReadTo = int32_t(range.To);
    }
    TKVDialogForm::done(r);
}

} // namespace MultiV2
