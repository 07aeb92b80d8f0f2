#include "programs/multilogger/DlgTools.h"

#include "base/KVDialogForm.h"
#include "base/KVLocalization.h"
#include "base/KVTimeZone.h"

#include <QHBoxLayout>
#include <QPushButton>

#include <cmath>

namespace MultiV2 {

namespace {
const QDate kDayZero(1899, 12, 30);
}

QHBoxLayout *OkCancelButtons(TKVDialogForm *aDialog)
{
    auto *row = new QHBoxLayout;
    row->addStretch(1);
    QPushButton *ok = aDialog->AddResultButton(QStringLiteral("OK"), QDialog::Accepted, QStringLiteral("BtnOK"));
    ok->setDefault(true);
    row->addWidget(ok);
    row->addWidget(aDialog->AddResultButton(LangText("Abbrechen", "Cancel"), QDialog::Rejected, QStringLiteral("BtnCancel")));
    return row;
}

QDateTime DateTimeToQDateTime(TDateTime v)
{
    const double days = std::floor(v);
    const qint64 secs = qint64(std::nearbyint((v - days) * kSecondsPerDayF));
    return QDateTime(kDayZero.addDays(qint64(days)), QTime(0, 0)).addSecs(secs);
}

TDateTime QDateTimeToDateTime(const QDate &d, const QTime &t)
{
    return double(kDayZero.daysTo(d)) + t.msecsSinceStartOfDay() / 1000.0 / kSecondsPerDayF;
}

QString DateTimeText(TDateTime v) { return DateTimeToQDateTime(v).toString(QStringLiteral("dd.MM.yyyy, hh:mm:ss")); }

QString DevTimeLocalText(uint32_t aDevTime, bool aUTC)
{
    return DateTimeText(aUTC ? DevTimeUTCToLocal(aDevTime) : DevTimeToDateTime(aDevTime));
}

} // namespace MultiV2
