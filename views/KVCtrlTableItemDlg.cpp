/*
 * Edits one table entry as a count and an interval, the interval split into a number and a unit.
 * showEvent turns ui32Count and ui32Delta into field contents through CtrlDeltaToFields; on OK,
 * CheckAndTake reads the fields, checks them and converts back to seconds with CtrlFieldsToDelta.
 * The public fields change on OK only after both checks pass, so a caller should read them only
 * after mrOk.
 */
#include "views/KVCtrlTableItemDlg.h"

#include "base/KVDecl.h"
#include "base/KVLocalization.h"
#include "base/KVMessageBox.h"
#include "device/KVCtrl.h"

#include <QGridLayout>
#include <QGroupBox>
#include <QHBoxLayout>
#include <QLabel>
#include <QPushButton>
#include <QRadioButton>
#include <QVBoxLayout>
#include <algorithm>

namespace {

// Where the arrows stop, not what is valid: a count is checked against kCtrlTableMaxCount on OK.
constexpr int kUpDownCountMax = 100000;
// Limits the number in the field whatever the unit, so in days the arrows go far past the 14 days
// the message names.
constexpr int kUpDownDeltaMax = 86400;
// Longest number the fields take: nine digits.
constexpr int kFieldMax = 999999999;
// Indexed by TKVCtrlDeltaUnit, so the order must match the enum and the radio buttons.
constexpr uint32_t kUnitSeconds[4] = {1, 60, 3600, 86400};
constexpr int kFieldWidth = 90;

QString TxtCaption() { return LangText("Messstellen Eintrag", "Measurement point entry"); }
QString TxtCountMsg() {
    return LangText(QString::fromUtf8("Die Anzahl muß zwischen 1 und 43200 betragen."),
                    "The count must be between 1 and 43200.");
}
QString TxtDeltaMsg() {
    return LangText(QString::fromUtf8("Das Zeitintervall muß zwischen 1 Sekunde\r\nund 14 Tage betragen."),
                    "The time interval must be between 1 second\r\nand 14 days.");
}
QString TxtNotANumber() {
    return LangText("Bitte geben Sie in beiden Feldern eine Zahl ein.", "Please enter a number in both fields.");
}

} // namespace

uint32_t CtrlDeltaUnitSeconds(int aUnit) { return aUnit >= 0 && aUnit < 4 ? kUnitSeconds[aUnit] : 1; }

void CtrlDeltaToFields(uint32_t aDelta, uint32_t &aNumber, int &aUnit) {
    int32_t count = 0, unitId = kUnitIdSeconds;
    // Such a value would not fit the signed argument of DeltaToTimeUnit, so it is shown in plain
    // seconds.
    if (aDelta > uint32_t(INT32_MAX)) {
        aNumber = aDelta;
        aUnit = cduSeconds;
        return;
    }
    DeltaToTimeUnit(int32_t(aDelta), count, unitId);
    switch (unitId) {
    case kUnitIdWeeks:
        // The radio group has no weeks: 2 weeks become 14 days.
        aNumber = uint32_t(count) * 7;
        aUnit = cduDays;
        break;
    case kUnitIdDays:
        aNumber = uint32_t(count);
        aUnit = cduDays;
        break;
    case kUnitIdHours:
        aNumber = uint32_t(count);
        aUnit = cduHours;
        break;
    case kUnitIdMinutes:
        aNumber = uint32_t(count);
        aUnit = cduMinutes;
        break;
    default:
        // Takes aDelta itself instead of count, so the seconds are right for any other unit id
        // too.
        aNumber = aDelta;
        aUnit = cduSeconds;
        break;
    }
}

uint64_t CtrlFieldsToDelta(uint64_t aNumber, int aUnit) { return aNumber * CtrlDeltaUnitSeconds(aUnit); }

bool CtrlCountValid(uint64_t aCount) { return aCount >= 1 && aCount <= kCtrlTableMaxCount; }

// The product is compared in 64 bits, before any narrowing. With the 14 days of the message as
// limit (1209600 s), 336 hours pass exactly and 15 days (1296000 s) fail.
bool CtrlIntervalValid(uint64_t aNumber, int aUnit) {
    return aNumber > 0 && CtrlFieldsToDelta(aNumber, aUnit) <= kCtrlTableMaxDelta;
}

TKVCtrlUpDownEdit::TKVCtrlUpDownEdit(int aUpDownMax, QWidget *parent) : QSpinBox(parent), fUpDownMax(aUpDownMax) {
    // The range is wider than the valid one, so a number that is too large can be typed and is
    // answered by the dialog's message.
    setRange(0, kFieldMax);
    setAccelerated(true);
    setMinimumWidth(kFieldWidth);
}

void TKVCtrlUpDownEdit::stepBy(int steps) {
    // Clamps to the arrow range, not the field range: from a typed count of 200000, one step down
    // lands on 100000.
    setValue(std::clamp(value() + steps, 0, fUpDownMax));
    selectAll();
}

QAbstractSpinBox::StepEnabled TKVCtrlUpDownEdit::stepEnabled() const {
    StepEnabled e = StepNone;
    // Above the arrow range the up arrow is off; the clamp in stepBy would otherwise make a step
    // up lower the number.
    if (value() < fUpDownMax)
        e |= StepUpEnabled;
    if (value() > 0)
        e |= StepDownEnabled;
    return e;
}

TKVCtrlTableItemDlgForm::TKVCtrlTableItemDlgForm(QWidget *owner) : TKVDialogForm(owner) {
    setObjectName(QStringLiteral("KVCtrlTableItemDlgForm"));
    setWindowTitle(TxtCaption());

    EditCount = new TKVCtrlUpDownEdit(kUpDownCountMax, this);
    EditCount->setObjectName(QStringLiteral("EditCount"));
    EditDelta = new TKVCtrlUpDownEdit(kUpDownDeltaMax, this);
    EditDelta->setObjectName(QStringLiteral("EditDelta"));
    LabelCount = new QLabel(LangText("&Anzahl", "&Count"), this);
    LabelCount->setBuddy(EditCount);
    LabelX = new QLabel(QStringLiteral("X"), this);
    LabelX->setAlignment(Qt::AlignCenter);
    LabelDelta = new QLabel(LangText("&Intervall", "&Interval"), this);
    LabelDelta->setBuddy(EditDelta);

    GroupDeltaUnit = new QGroupBox(LangText("&Einheit", "&Unit"), this);
    GroupDeltaUnit->setObjectName(QStringLiteral("GroupDeltaUnit"));
    auto *units = new QVBoxLayout(GroupDeltaUnit);
    const QString names[4] = {LangText("&Sekunden", "&Seconds"), LangText("&Minuten", "&Minutes"),
                              LangText("St&unden", "&Hours"), LangText("&Tage", "&Days")};
    for (int i = 0; i < 4; ++i) {
        // The index is the unit value that SelectedUnit returns and showEvent checks. Sharing
        // GroupDeltaUnit as parent makes the buttons exclude each other.
        UnitButtons[i] = new QRadioButton(names[i], GroupDeltaUnit);
        UnitButtons[i]->setObjectName(QStringLiteral("RadioUnit%1").arg(i));
        units->addWidget(UnitButtons[i]);
    }

    BtnCancel = AddResultButton(LangText("Abbruch", "Cancel"), mrCancel, QStringLiteral("BtnCancel"));
    BtnOK = new QPushButton(LangText("S&peichern", "S&ave"), this);
    BtnOK->setObjectName(QStringLiteral("BtnOK"));
    BtnOK->setDefault(true);
    // Closes only when the entry passes, unlike BtnCancel, which needs no check; otherwise the
    // dialog stays open for correction.
    connect(BtnOK, &QPushButton::clicked, this, [this] {
        if (CheckAndTake())
            done(mrOk);
    });

    auto *fields = new QGridLayout;
    fields->addWidget(LabelCount, 0, 0);
    fields->addWidget(LabelDelta, 0, 2);
    fields->addWidget(EditCount, 1, 0);
    fields->addWidget(LabelX, 1, 1);
    fields->addWidget(EditDelta, 1, 2);
    fields->setColumnMinimumWidth(1, 24);
    fields->setRowStretch(2, 1);

    auto *top = new QHBoxLayout;
    top->addLayout(fields);
    top->addSpacing(12);
    top->addWidget(GroupDeltaUnit);

    auto *buttons = new QHBoxLayout;
    buttons->addStretch();
    buttons->addWidget(BtnOK);
    buttons->addWidget(BtnCancel);

    auto *outer = new QVBoxLayout(this);
    outer->addLayout(top);
    outer->addSpacing(6);
    outer->addLayout(buttons);
}

int TKVCtrlTableItemDlgForm::SelectedUnit() const {
    for (int i = 0; i < 4; ++i)
        if (UnitButtons[i]->isChecked())
            return i;
    return cduSeconds;
}

void TKVCtrlTableItemDlgForm::showEvent(QShowEvent *e) {
    TKVDialogForm::showEvent(e);
    // A count of zero could not pass the check on OK, so it is shown as 1.
    if (ui32Count == 0)
        ui32Count = 1;
    // Limited while still unsigned, so the cast to int cannot turn a huge value negative.
    EditCount->setValue(int(std::min<uint32_t>(ui32Count, kFieldMax)));
    uint32_t number = 0;
    int unit = cduSeconds;
    CtrlDeltaToFields(ui32Delta, number, unit);
    EditDelta->setValue(int(std::min<uint32_t>(number, kFieldMax)));
    UnitButtons[unit]->setChecked(true);
    EditCount->setFocus();
    EditCount->selectAll();
}

int TKVCtrlTableItemDlgForm::ShowModalAt(const QPoint &aGlobalPos) {
    adjustSize();
    move(aGlobalPos);
    return exec();
}

bool TKVCtrlTableItemDlgForm::CheckAndTake() {
    // A field left empty or half typed is not a number.
    bool okCount = false, okDelta = false;
    // The text is parsed instead of using value(), which gives a number even for an empty field.
    const uint64_t count = EditCount->cleanText().toULongLong(&okCount);
    const uint64_t number = EditDelta->cleanText().toULongLong(&okDelta);
    if (!okCount || !okDelta) {
        ShowMsgDlg(TxtNotANumber(), mtError, {mbOK});
        return false;
    }
    const int unit = SelectedUnit();
    // Collected in a flag instead of returning at once, so a wrong count and a wrong interval are
    // both reported in one go.
    bool ok = true;
    if (!CtrlCountValid(count)) {
        ShowMsgDlg(TxtCountMsg(), mtError, {mbOK});
        ok = false;
    }
    if (!CtrlIntervalValid(number, unit)) {
        ShowMsgDlg(TxtDeltaMsg(), mtError, {mbOK});
        ok = false;
    }
    if (!ok)
        return false;
    // The narrowing comes after the limit checks; stored any earlier, a refused entry would
    // already have replaced the old values.
    ui32Delta = uint32_t(CtrlFieldsToDelta(number, unit));
    ui32Count = uint32_t(count);
    return true;
}
