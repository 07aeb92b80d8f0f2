/*
 * Lets the user choose between a pulse and a permanent alarm output. The constructor builds the
 * controls from the policy and records in fTexts which text belongs to which widget, so that
 * ApplyTexts can set them again. Prepare brings Mode and PulseWidth into the controls; done()
 * brings them back, but only for OK and after CheckEntries has passed.
 */
#include "views/KVAlarmPortOptionsDlg.h"

#include "base/KVEditComp.h"

#include <QHBoxLayout>
#include <QLabel>
#include <QPushButton>
#include <QRadioButton>
#include <QVBoxLayout>

namespace {
constexpr int kPulseEditWidth = 80;
constexpr int kWarningGap = 6;
} // namespace

TKVAlarmPortOptionsDlgForm::TKVAlarmPortOptionsDlgForm(const TKVAlarmPortPolicy &aPolicy, QWidget *owner)
    : TKVDialogForm(owner), Policy(aPolicy) {
    setObjectName(Policy.ObjectName);
    // Refers to the member Policy, not to the parameter: fTexts keeps pointers into these texts,
    // and they must live as long as the dialog.
    const TKVAlarmPortTexts &t = Policy.Texts;
    auto *outer = new QVBoxLayout(this);
    auto *row = new QHBoxLayout;
    RadioBtnAlarmPulse = new QRadioButton(this);
    RadioBtnAlarmPulse->setObjectName(QStringLiteral("RadioBtnAlarmPulse"));
    // Without auto-exclusion a click can also uncheck the button, and unchecked stands for the
    // permanent mode.
    RadioBtnAlarmPulse->setAutoExclusive(false);
    fTexts << std::pair<QWidget *, const TKVDlgText *>{RadioBtnAlarmPulse, &t.Pulse};
    EditAlarmPulseLen = new TKVEdit(this);
    EditAlarmPulseLen->setObjectName(QStringLiteral("EditAlarmPulseLen"));
    EditAlarmPulseLen->SetEditType(etInteger);
    EditAlarmPulseLen->SetEditAlign(etAlignRight);
    EditAlarmPulseLen->setFixedWidth(kPulseEditWidth);
    EditAlarmPulseLen->SetInteger(PulseWidth);
    row->addWidget(RadioBtnAlarmPulse);
    row->addWidget(EditAlarmPulseLen);
    row->addWidget(new QLabel(QStringLiteral("ms"), this));
    row->addStretch();
    outer->addLayout(row);
    // Adds the label to the layout at once, so the order of the calls is the order on screen.
    const auto wrapped = [&](const TKVDlgText &aText) {
        auto *l = new QLabel(this);
        l->setWordWrap(true);
        outer->addWidget(l);
        fTexts << std::pair<QWidget *, const TKVDlgText *>{l, &aText};
        return l;
    };
    wrapped(t.PulseHint);
    outer->addSpacing(kWarningGap);
    QLabel *warn = wrapped(t.Warning);
    if (Policy.WarningRed)
        warn->setStyleSheet(QStringLiteral("color: #c00000; font-weight: bold;"));
    else {
        QFont f = warn->font();
        f.setBold(true);
        warn->setFont(f);
    }
    wrapped(t.Note);
    auto *buttons = new QHBoxLayout;
    buttons->addStretch();
    BtnOK = AddResultButton(QStringLiteral("OK"), mrOk, QStringLiteral("BtnOK"));
    BtnOK->setDefault(true);
    BtnCancel = AddResultButton(QString(), mrCancel, QStringLiteral("BtnCancel"));
    fTexts << std::pair<QWidget *, const TKVDlgText *>{BtnCancel, &t.Cancel};
    buttons->addWidget(BtnOK);
    buttons->addWidget(BtnCancel);
    outer->addLayout(buttons);
    if (Policy.FixedWidth)
        setFixedWidth(Policy.Width);
    else
        setMinimumWidth(Policy.Width);
    ApplyTexts();
    // When the pulse must stay chosen, unchecking is undone with signals blocked, so this handler
    // does not call itself; setting on to true keeps the length field enabled.
    connect(RadioBtnAlarmPulse, &QRadioButton::toggled, this, [this](bool on) {
        if (!on && Policy.PulseStaysChosen) {
            const QSignalBlocker b(RadioBtnAlarmPulse);
            RadioBtnAlarmPulse->setChecked(true);
            on = true;
        }
        EditAlarmPulseLen->setEnabled(on);
    });
}

void TKVAlarmPortOptionsDlgForm::ApplyTexts() {
    setWindowTitle(Policy.Texts.Caption.Text());
    for (const auto &[w, text] : fTexts) {
        if (auto *b = qobject_cast<QAbstractButton *>(w))
            b->setText(text->Text());
        else if (auto *l = qobject_cast<QLabel *>(w))
            l->setText(text->Text());
    }
}

int TKVAlarmPortOptionsDlgForm::Ask(const QString &aText, TMsgDlgType aType, TMsgDlgButtons aButtons) {
    return OnMessage ? OnMessage(aText, aType, aButtons) : ShowMsgDlg(aText, aType, aButtons);
}

void TKVAlarmPortOptionsDlgForm::Prepare() {
    ApplyTexts();
    EditAlarmPulseLen->SetInteger(PulseWidth);
    // With signals live, the toggled handler would check the button again for Mode 1 under
    // PulseStaysChosen. As the handler is silent here, the length field is enabled or disabled by
    // hand.
    const QSignalBlocker b(RadioBtnAlarmPulse);
    RadioBtnAlarmPulse->setChecked(Mode == 0);
    EditAlarmPulseLen->setEnabled(Mode == 0);
}

// The length is checked in permanent mode too, since PulseWidth is taken in both modes: 2999 is
// refused, 3000 and 30000 pass. After that only Yes returns true; No and Cancel both leave the
// dialog open.
bool TKVAlarmPortOptionsDlgForm::CheckEntries() {
    if (!PulseWidthValid(EditAlarmPulseLen->ValueInteger())) {
        Ask(Policy.Texts.Range.Text(), mtError, {mbOK});
        return false;
    }
    const TMsgDlgButtons answers =
        Policy.QuestionCanCancel ? TMsgDlgButtons{mbYes, mbNo, mbCancel} : TMsgDlgButtons{mbYes, mbNo};
    return Ask(Policy.Texts.Question.Text(), mtConfirmation, answers) == mrYes;
}

void TKVAlarmPortOptionsDlgForm::TakeEntries() {
    Mode = RadioBtnAlarmPulse->isChecked() ? 0 : 1;
    PulseWidth = EditAlarmPulseLen->ValueInteger();
}

// A refused OK returns without calling the base class, so the dialog stays open with Mode and
// PulseWidth unchanged. Other results close it without taking the entries.
void TKVAlarmPortOptionsDlgForm::done(int aResult) {
    if (aResult == mrOk) {
        if (!CheckEntries())
            return;
        TakeEntries();
    }
    TKVDialogForm::done(aResult);
}
