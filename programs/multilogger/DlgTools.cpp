/*
 * Builds the button row and fitted titles for dialogs, and converts between day-count values, Qt
 * date-times and display text.
 */
#include "programs/multilogger/DlgTools.h"

#include "base/KVDialogForm.h"
#include "base/KVLocalization.h"
#include "base/KVTimeZone.h"

#include <QApplication>
#include <QFontMetrics>
#include <QHBoxLayout>
#include <QPushButton>

#include <algorithm>
#include <cmath>

namespace MultiV2 {

namespace {
// Day 0 of the date-time values; whole days count from here and the fraction is the time of day.
const QDate kDayZero(1899, 12, 30);
// Room of a title bar beside the title: icon, window buttons, margins; and
// a title font somewhat larger than the dialog's.
constexpr int kTitleBarButtonsPx = 150;
constexpr double kTitleFontGrowth = 1.15;
} // namespace

void SetFittedTitle(QWidget *aDialog, const QString &aTitle) {
    aDialog->setWindowTitle(aTitle);
    QFont f = QApplication::font("QMdiSubWindowTitleBar");
    f.setBold(true);
    const int text = int(QFontMetrics(f).horizontalAdvance(aTitle) * kTitleFontGrowth);
    // Only ever raises the minimum width, so a dialog that already asks for more keeps it.
    aDialog->setMinimumWidth(std::max(aDialog->minimumWidth(), text + kTitleBarButtonsPx));
}

QHBoxLayout *OkCancelButtons(TKVDialogForm *aDialog) {
    auto *row = new QHBoxLayout;
    row->addStretch(1);
    QPushButton *ok = aDialog->AddResultButton(QStringLiteral("OK"), QDialog::Accepted, QStringLiteral("BtnOK"));
    ok->setDefault(true);
    row->addWidget(ok);
    row->addWidget(
        aDialog->AddResultButton(LangText("Abbrechen", "Cancel"), QDialog::Rejected, QStringLiteral("BtnCancel")));
    return row;
}

QDateTime DateTimeToQDateTime(TDateTime v) {
    const double days = std::floor(v);
    // Rounds to the nearest second, because a binary fraction can fall just below the second it
    // stands for. A fraction of 0.75 gives 64800 s, or 18:00; one that rounds up to a full day
    // carries into the next date.
    const qint64 secs = qint64(std::nearbyint((v - days) * kSecondsPerDayF));
    return QDateTime(kDayZero.addDays(qint64(days)), QTime(0, 0)).addSecs(secs);
}

TDateTime QDateTimeToDateTime(const QDate &d, const QTime &t) {
    // Milliseconds are kept in the fraction; noon adds 0.5.
    return double(kDayZero.daysTo(d)) + t.msecsSinceStartOfDay() / 1000.0 / kSecondsPerDayF;
}

QString DateTimeText(TDateTime v) { return DateTimeToQDateTime(v).toString(QStringLiteral("dd.MM.yyyy, hh:mm:ss")); }

QString DevTimeLocalText(uint32_t aDevTime, bool aUTC) {
    // Without aUTC the device time is shown unshifted.
    return DateTimeText(aUTC ? DevTimeUTCToLocal(aDevTime) : DevTimeToDateTime(aDevTime));
}

} // namespace MultiV2
