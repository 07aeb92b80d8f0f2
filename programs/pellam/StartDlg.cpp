/*
 * Asks when a paused recording should resume and leaves the answer in Start. Execute presets the
 * controls, runs the dialog and takes over the choice only after OK, so a cancelled dialog leaves
 * Start as it was. Target should be set before Execute, since the proposed time and the caption of
 * the time base come from it.
 */
#include "programs/pellam/StartDlg.h"

#include "base/KVLocalization.h"
#include "base/KVMessageBox.h"
#include "device/KVTarget.h"
#include "programs/pellam/DlgTools.h"
#include "programs/pellam/OptionsValDlg.h"

#include <QDateEdit>
#include <QGridLayout>
#include <QRadioButton>
#include <QTimeEdit>
#include <QVBoxLayout>

namespace Pellam {

TStartDlgForm::TStartDlgForm(QWidget *owner) : TKVDialogForm(owner) {
    setObjectName(QStringLiteral("StartDlg"));
    setWindowTitle(LangText("Aufzeichnung fortsetzen", "Resume recording"));
    auto *outer = new QVBoxLayout(this);
    auto *grid = new QGridLayout;
    RadioStartNow = new QRadioButton(LangText("&Sofort", "&Immediately"), this);
    RadioStartNow->setObjectName(QStringLiteral("RadioStartNow"));
    RadioStartAt = new QRadioButton(this);
    RadioStartAt->setObjectName(QStringLiteral("RadioStartAt"));
    EditStartDate = new QDateEdit(this);
    EditStartDate->setObjectName(QStringLiteral("EditStartDate"));
    EditStartDate->setDisplayFormat(QStringLiteral("dd.MM.yyyy"));
    EditStartDate->setCalendarPopup(true);
    EditStartTime = new QTimeEdit(this);
    EditStartTime->setObjectName(QStringLiteral("EditStartTime"));
    EditStartTime->setDisplayFormat(QStringLiteral("HH:mm:ss"));
    grid->addWidget(RadioStartNow, 0, 0);
    grid->addWidget(RadioStartAt, 1, 0);
    grid->addWidget(EditStartDate, 1, 1);
    grid->addWidget(EditStartTime, 1, 2);
    outer->addLayout(grid);
    AddOkCancelRow(this, outer);
    // Date and time can be edited only while the timed start is chosen.
    connect(RadioStartAt, &QRadioButton::toggled, this, [this](bool on) {
        EditStartDate->setEnabled(on);
        EditStartTime->setEnabled(on);
    });
}

int TStartDlgForm::Execute() {
    FormShow();
    const int r = ShowModal();
    if (r == mrOk)
        FormCloseOK();
    return r;
}

void TStartDlgForm::FormShow() {
    RadioStartNow->setChecked(true);
    // Disabled explicitly, because on first showing the timed button was never checked and so
    // sends no toggled signal.
    EditStartDate->setEnabled(false);
    EditStartTime->setEnabled(false);
    // The proposal is the next full hour, strictly after the device time: 7199 gives 7200, and
    // 7200 gives 10800. Without a target the time counts as 0 and the proposal is 3600.
    const uint32_t actual = Target ? Target->Time.iActual : 0;
    // The device's own time base: shown without conversion.
    const QDateTime t = DevTimeToPicker((actual + 3600) / 3600 * 3600, false);
    EditStartDate->setDate(t.date());
    EditStartTime->setTime(t.time());
    // The caption names the time base in which the entry is meant, as the picker shows the
    // device's time unconverted.
    const bool utc = Target && Target->IsUTC();
    RadioStartAt->setText(utc ? LangText("S&tartzeit (UTC)", "S&tart time (UTC)")
                              : LangText("S&tartzeit (Lokal)", "S&tart time (local)"));
}

void TStartDlgForm::FormCloseOK() {
    // An immediate start is stored as 0, whatever the disabled editors show.
    Start = RadioStartNow->isChecked()
                ? 0
                : DateTimeToDevTime(PickedDateTime(EditStartDate->date(), EditStartTime->time()));
}

} // namespace Pellam
