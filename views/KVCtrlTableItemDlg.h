#pragma once
// The entry dialog of a measurement table: a number of measurements and the
// interval between them, the interval as a number and a unit (seconds,
// minutes, hours, days). The checks are plain functions below.

#include "base/KVDialogForm.h"

#include <QSpinBox>
#include <cstdint>

class QGroupBox;
class QLabel;
class QPushButton;
class QRadioButton;

// Unit choices of the interval, in the order of the radio group.
enum TKVCtrlDeltaUnit { cduSeconds = 0, cduMinutes = 1, cduHours = 2, cduDays = 3 };

// Seconds of one step of a unit choice (1 for an index outside the group).
uint32_t CtrlDeltaUnitSeconds(int aUnit);
// Number and unit an interval is shown with: the largest of days, hours,
// minutes and seconds that divides it evenly (weeks are shown in days).
void CtrlDeltaToFields(uint32_t aDelta, uint32_t &aNumber, int &aUnit);
// The interval of the fields in seconds (never overflows).
uint64_t CtrlFieldsToDelta(uint64_t aNumber, int aUnit);
// What closing with OK checks.
bool CtrlCountValid(uint64_t aCount);
bool CtrlIntervalValid(uint64_t aNumber, int aUnit);

// The count and interval fields: digits only; the arrows step within the
// up-down range, while a typed number may go beyond it (the dialog checks
// it on OK).
class TKVCtrlUpDownEdit : public QSpinBox {
public:
    TKVCtrlUpDownEdit(int aUpDownMax, QWidget *parent);
    void stepBy(int steps) override;
    StepEnabled stepEnabled() const override;

private:
    int fUpDownMax;
};

class TKVCtrlTableItemDlgForm : public TKVDialogForm {
public:
    explicit TKVCtrlTableItemDlgForm(QWidget *owner = nullptr);

    // The entry, in before showing and out after OK.
    uint32_t ui32Count = 1;
    uint32_t ui32Delta = 15;

    // Shows modally with the top-left corner at aGlobalPos; the modal result.
    int ShowModalAt(const QPoint &aGlobalPos);

    TKVCtrlUpDownEdit *EditCount;
    TKVCtrlUpDownEdit *EditDelta;
    QGroupBox *GroupDeltaUnit;
    QRadioButton *UnitButtons[4];
    QLabel *LabelCount;
    QLabel *LabelX;
    QLabel *LabelDelta;
    QPushButton *BtnCancel;
    QPushButton *BtnOK;

    int SelectedUnit() const;

protected:
    void showEvent(QShowEvent *e) override;

private:
    // Shows the error boxes of what is wrong; true when the entry may be taken.
    bool CheckAndTake();
};
