#include "programs/pellam/AlarmPortOptionsDlg.h"

#include "base/KVLocalization.h"
#include "programs/pellam/OptionsValDlg.h"

#include <QHBoxLayout>
#include <QLabel>
#include <QRadioButton>
#include <QSpinBox>
#include <QVBoxLayout>

namespace Pellam {

TAlarmPortOptionsDlgForm::TAlarmPortOptionsDlgForm(QWidget *owner) : TKVDialogForm(owner) {
    setObjectName(QStringLiteral("AlarmPortOptionsDlg"));
    setWindowTitle(LangText("Alarmausgang", "Alarm output"));
    auto *outer = new QVBoxLayout(this);
    auto *row = new QHBoxLayout;
    RadioBtnAlarmPulse = new QRadioButton(LangText("&Impuls mit Pulsdauer:", "&Pulse with pulse duration:"), this);
    RadioBtnAlarmPulse->setObjectName(QStringLiteral("RadioBtnAlarmPulse"));
    RadioBtnAlarmPulse->setAutoExclusive(false);
    EditAlarmPulseLen = new QSpinBox(this);
    EditAlarmPulseLen->setObjectName(QStringLiteral("EditAlarmPulseLen"));
    EditAlarmPulseLen->setRange(0, 999999);
    EditAlarmPulseLen->setValue(6000);
    row->addWidget(RadioBtnAlarmPulse);
    row->addWidget(EditAlarmPulseLen);
    row->addWidget(new QLabel(QStringLiteral("ms"), this));
    row->addStretch();
    outer->addLayout(row);
    const auto text = [this, outer](const QString &t, bool bold) {
        auto *l = new QLabel(t, this);
        l->setWordWrap(true);
        if (bold) {
            QFont f = l->font();
            f.setBold(true);
            l->setFont(f);
        }
        outer->addWidget(l);
    };
    text(LangText("Bei Alarm wird der Alarmausgang für den angegebenen Zeitraum gesetzt und dann wieder zurückgesetzt",
                  "On alarm, the alarm output is set for the specified period and then reset again"),
         false);
    text(LangText("ACHTUNG: Ändern sie diese Einstellungen nur wenn die elektrische Beschaltung des Alarmausgangs dies "
                  "erfordert.",
                  "ATTENTION: Only change these settings if the electrical wiring of the alarm output requires it."),
         true);
    text(LangText("Der Alarmausgang ist ein Open-Collector-Ausgang; er wird extern über einen Widerstand an die "
                  "Versorgungsspannung des Alarmgeräts angeschlossen.",
                  "The alarm output is an open-collector output; it is connected externally through a resistor to the "
                  "supply voltage of the alarm device."),
         false);
    AddOkCancelRow(this, outer);
    setFixedWidth(460);
    connect(RadioBtnAlarmPulse, &QRadioButton::toggled, this, [this](bool on) {
        // Once chosen the pulse stays chosen.
        if (!on) {
            const QSignalBlocker b(RadioBtnAlarmPulse);
            RadioBtnAlarmPulse->setChecked(true);
        }
        EditAlarmPulseLen->setEnabled(true);
    });
}

int TAlarmPortOptionsDlgForm::Execute() {
    FormShow();
    const int r = ShowModal();
    if (r == mrOk)
        FormCloseOK();
    return r;
}

void TAlarmPortOptionsDlgForm::FormShow() {
    EditAlarmPulseLen->setValue(PulseWidth);
    const QSignalBlocker b(RadioBtnAlarmPulse);
    RadioBtnAlarmPulse->setChecked(Mode == 0);
    EditAlarmPulseLen->setEnabled(Mode == 0);
}

bool TAlarmPortOptionsDlgForm::FormCloseQuery() {
    const int v = EditAlarmPulseLen->value();
    if (v < kMinPulseMs || v > kMaxPulseMs) {
        Say(OnMessage, LangText("Gültiger Bereich: 3000ms bis 30000ms", "Valid range: 3000ms to 30000ms"), mtError,
            {mbOK});
        return false;
    }
    return Say(OnMessage,
               LangText("Wollen sie die Einstellungen für den Alarmausgang wirklich ändern ?",
                        "Do you really want to change the alarm output settings?"),
               mtConfirmation, {mbYes, mbNo, mbCancel}) == mrYes;
}

void TAlarmPortOptionsDlgForm::FormCloseOK() {
    Mode = RadioBtnAlarmPulse->isChecked() ? 0 : 1;
    PulseWidth = EditAlarmPulseLen->value();
}

void TAlarmPortOptionsDlgForm::done(int aResult) {
    if (aResult == mrOk && !FormCloseQuery())
        return;
    TKVDialogForm::done(aResult);
}

} // namespace Pellam
