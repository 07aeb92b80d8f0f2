#pragma once
// Options of the interval filter: type (minimum, average, maximum), interval
// (eleven fixed ones or another in seconds), range (all data or a period)
// and a time offset. Kept under HKEY_CURRENT_USER in the viewer's program
// key: FilterType, FilterInterval, FilterRange, FilterTOffs, FilterSpecial,
// FilterFrom, FilterTo (integers). An interval of 0 seconds or less and a
// period whose start is not before its end are refused with a message.

#include "base/KVDialogForm.h"

#include <QString>
#include <cstdint>

class QButtonGroup;
class QDateEdit;
class QGroupBox;
class QPushButton;
class QSpinBox;
class QTimeEdit;

namespace Viewer::KDL {

class TOptionsFilterDlgForm : public TKVDialogForm {
public:
    explicit TOptionsFilterDlgForm(QWidget *owner = nullptr);

    QString fKey;
    uint32_t fFrom = 0; // device time; in: data period, out: the chosen one
    uint32_t fTo = 0;

    QButtonGroup *FilterGroup, *IntervalGroup, *RGroup;
    QSpinBox *EditInterval, *EditTOffs;
    QDateEdit *EditFromDate, *EditToDate;
    QTimeEdit *EditFromTime, *EditToTime;
    QGroupBox *GroupPeriod, *GroupSpecial;
    QPushButton *BtnOK, *BtnCancel;

    void SetDefaults();
    void LoadFromRegistry();
    void SaveToRegistry();
    // The chosen interval in seconds.
    uint32_t Interval() const;

protected:
    void showEvent(QShowEvent *e) override;
    void done(int r) override;

private:
    void UpdateGroups();
    uint32_t PickerTime(QDateEdit *d, QTimeEdit *t) const;
    void SetPickers(uint32_t aFrom, uint32_t aTo);
};

} // namespace Viewer::KDL
