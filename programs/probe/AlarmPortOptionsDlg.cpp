#include "programs/probe/AlarmPortOptionsDlg.h"

#include "base/KVEditComp.h"
#include "base/KVLocalization.h"

#include <QHBoxLayout>
#include <QLabel>
#include <QPushButton>
#include <QRadioButton>
#include <QShowEvent>
#include <QVBoxLayout>

namespace Probe {

namespace {
const TKVTextPairs kPairs{
    {"Alarmausgang", "Alarm output"},
    {"&Impuls mit Pulsdauer:", "&Pulse with pulse duration:"},
    {"Bei Alarm wird der Alarmausgang für den angegebenen Zeitraum gesetzt und dann wieder zurückgesetzt",
     "On an alarm the alarm output is set for the given time and then reset"},
    {"ACHTUNG: Ändern sie diese Einstellungen nur wenn die elektrische Beschaltung des Alarmausgangs dies erfordert.",
     "ATTENTION: Change these settings only when the electrical wiring of the alarm output requires it."},
    {"Bei Fragen zur Beschaltung des Alarmausgangs hilft Ihnen unser technischer Support gerne weiter.",
     "Our technical support will gladly help you with questions on the wiring of the alarm output."},
    {"Abbruch", "Cancel"},
};

QLabel *Wrapped(QWidget *parent, const char *text) {
    auto *l = new QLabel(QString::fromUtf8(text), parent);
    l->setWordWrap(true);
    return l;
}
} // namespace

TAlarmPortOptionsDlgForm::TAlarmPortOptionsDlgForm(QWidget *owner) : TKVDialogForm(owner) {
    setObjectName(QStringLiteral("AlarmPortOptionsDlgForm"));
    setWindowTitle(QStringLiteral("Alarmausgang"));
    auto *outer = new QVBoxLayout(this);
    auto *row = new QHBoxLayout;
    RadioBtnAlarmPulse = new QRadioButton(QStringLiteral("&Impuls mit Pulsdauer:"), this);
    RadioBtnAlarmPulse->setObjectName(QStringLiteral("RadioBtnAlarmPulse"));
    RadioBtnAlarmPulse->setAutoExclusive(false);
    EditAlarmPulseLen = new TKVEdit(this);
    EditAlarmPulseLen->setObjectName(QStringLiteral("EditAlarmPulseLen"));
    EditAlarmPulseLen->SetEditType(etInteger);
    EditAlarmPulseLen->SetEditAlign(etAlignRight);
    EditAlarmPulseLen->setFixedWidth(80);
    EditAlarmPulseLen->SetInteger(6000);
    row->addWidget(RadioBtnAlarmPulse);
    row->addWidget(EditAlarmPulseLen);
    row->addWidget(new QLabel(QStringLiteral("ms"), this));
    row->addStretch();
    outer->addLayout(row);
    outer->addWidget(Wrapped(this, "Bei Alarm wird der Alarmausgang für den angegebenen Zeitraum gesetzt und dann "
                                   "wieder zurückgesetzt"));
    outer->addSpacing(6);
    QLabel *warn = Wrapped(this, "ACHTUNG: Ändern sie diese Einstellungen nur wenn die elektrische Beschaltung des "
                                 "Alarmausgangs dies erfordert.");
    warn->setStyleSheet(QStringLiteral("color: #c00000; font-weight: bold;"));
    outer->addWidget(warn);
    outer->addWidget(Wrapped(this, "Bei Fragen zur Beschaltung des Alarmausgangs hilft Ihnen unser technischer Support "
                                   "gerne weiter."));
    auto *buttons = new QHBoxLayout;
    buttons->addStretch();
    BtnOK = new QPushButton(QStringLiteral("OK"), this);
    BtnOK->setObjectName(QStringLiteral("BtnOK"));
    BtnOK->setDefault(true);
    BtnCancel = AddResultButton(QStringLiteral("Abbruch"), mrCancel, QStringLiteral("BtnCancel"));
    buttons->addWidget(BtnOK);
    buttons->addWidget(BtnCancel);
    outer->addLayout(buttons);
    setMinimumWidth(420);
    connect(RadioBtnAlarmPulse, &QRadioButton::clicked, this,
            [this] { EditAlarmPulseLen->setEnabled(RadioBtnAlarmPulse->isChecked()); });
    connect(BtnOK, &QPushButton::clicked, this, [this] {
        if (Accept())
            done(mrOk);
    });
}

void TAlarmPortOptionsDlgForm::Prepare() {
    TranslateForm(this);
    EditAlarmPulseLen->SetInteger(PulseWidth);
    RadioBtnAlarmPulse->setChecked(Mode == 0);
    EditAlarmPulseLen->setEnabled(Mode == 0);
}

void TAlarmPortOptionsDlgForm::showEvent(QShowEvent *e) { TKVDialogForm::showEvent(e); }

bool TAlarmPortOptionsDlgForm::Accept() {
    const auto ask = [this](const QString &t, TMsgDlgType ty, TMsgDlgButtons b) {
        return OnMessage ? OnMessage(t, ty, b) : ShowMsgDlg(t, ty, b);
    };
    const int32_t ms = EditAlarmPulseLen->ValueInteger();
    if (!PulseWidthValid(ms)) {
        ask(LangText("Gültiger Bereich: 3000ms bis 30000ms", "Valid range: 3000ms to 30000ms"), mtError, {mbOK});
        return false;
    }
    if (ask(LangText("Wollen sie die Einstellungen für den Alarmausgang wirklich ändern ?",
                     "Do you really want to change the alarm output settings?"),
            mtConfirmation, {mbYes, mbNo}) != mrYes)
        return false;
    Mode = RadioBtnAlarmPulse->isChecked() ? 0 : 1;
    PulseWidth = ms;
    return true;
}

} // namespace Probe
