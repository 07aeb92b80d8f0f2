#include "programs/probe/StartDlg.h"

#include "base/KVLocalization.h"
#include "base/KVMessageBox.h"
#include "device/KVTarget.h"
#include "programs/probe/ControlDlg.h"
#include "views/KVDatePick.h"
#include "views/KVDialogButtons.h"

#include <QDateEdit>
#include <QGridLayout>
#include <QLabel>
#include <QPushButton>
#include <QRadioButton>
#include <QShowEvent>
#include <QTimeEdit>
#include <QVBoxLayout>

namespace Probe {

namespace {

const TKVTextPairs kPairs{
    {"Aufzeichnung fortsetzen", "Resume recording"},
    {"Die pausierte Aufzeichnung wird fortgesetzt:", "The paused recording resumes:"},
    {"&Sofort", "&Immediately"},
    {"S&tartzeit (lokal)", "S&tart time (local)"},
};

} // namespace

TStartDlgForm::TStartDlgForm(QWidget *owner) : TKVDialogForm(owner) {
    setObjectName(QStringLiteral("StartDlgForm"));
    setWindowTitle(QStringLiteral("Aufzeichnung fortsetzen"));
    RadioStartNow = new QRadioButton(QStringLiteral("&Sofort"));
    RadioStartNow->setObjectName(QStringLiteral("RadioStartNow"));
    RadioStartAt = new QRadioButton(QStringLiteral("S&tartzeit (lokal)"));
    RadioStartAt->setObjectName(QStringLiteral("RadioStartAt"));
    EditStartDate = NewDatePicker("EditStartDate");
    EditStartTime = NewTimePicker("EditStartTime");
    auto *grid = new QGridLayout;
    grid->addWidget(RadioStartNow, 0, 0, 1, 3);
    grid->addWidget(RadioStartAt, 1, 0);
    grid->addWidget(EditStartDate, 1, 1);
    grid->addWidget(EditStartTime, 1, 2);
    auto *outer = new QVBoxLayout(this);
    outer->addWidget(new QLabel(QStringLiteral("Die pausierte Aufzeichnung wird fortgesetzt:")));
    outer->addLayout(grid);
    QPushButton *ok, *cancel;
    outer->addLayout(OkCancelRow(this, ok, cancel));
    connect(RadioStartAt, &QRadioButton::toggled, this, [this](bool on) {
        EditStartDate->setEnabled(on);
        EditStartTime->setEnabled(on);
    });
    TranslateForm(this);
}

void TStartDlgForm::Prepare() {
    TranslateForm(this);
    RadioStartNow->setChecked(true);
    EditStartDate->setEnabled(false);
    EditStartTime->setEnabled(false);
    const bool utc = Target && Target->IsUTC();
    const uint32_t actual = Target ? Target->Time.iActual : NowAsDevTime(false);
    ShowInPickers(DevTimeToLocal(NextFullHour(actual), utc), EditStartDate, EditStartTime);
}

uint32_t TStartDlgForm::PickedStart() const {
    if (RadioStartNow->isChecked())
        return 0;
    return LocalToDevTime(FromPickers(EditStartDate, EditStartTime), Target && Target->IsUTC());
}

void TStartDlgForm::showEvent(QShowEvent *e) {
    if (!e->spontaneous())
        Prepare();
    TKVDialogForm::showEvent(e);
}

void TStartDlgForm::done(int r) {
    if (r == mrOk)
        Start = PickedStart();
    TKVDialogForm::done(r);
}

} // namespace Probe
