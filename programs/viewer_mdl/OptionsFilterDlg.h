#pragma once
// Options of the interval filter of the logger data viewer: type (minimum,
// mean, maximum), interval (eleven fixed ones or another in seconds),
// offset, and all data or a period. Kept under HKEY_CURRENT_USER in the
// viewer's program key: FilterType, FilterInterval, FilterRange,
// FilterTOffs, FilterSpecial, FilterFrom, FilterTo (integers).

#include "base/KVDialogForm.h"
#include "programs/viewer_mdl/PeriodBox.h"

#include <QString>
#include <cstdint>

class QButtonGroup;
class QGroupBox;
class QPushButton;
class QSpinBox;

namespace Viewer::MDL {

// Seconds of the interval list entries; entry 11 is "A&nderer ...".
inline constexpr int kFilterIntervalCount = 12;
inline constexpr int kFilterOtherInterval = 11;
int32_t FilterIntervalSeconds(int aIndex, int32_t aOther);

class TOptionsFilterDlgForm : public TKVDialogForm {
public:
    explicit TOptionsFilterDlgForm(QWidget *owner = nullptr);

    QString fKey;
    // In: the data file's first and last time; out: 0 and 2147483647 for
    // all data, else the chosen period.
    uint32_t fFrom = 0, fTo = kPeriodAllTo;

    QButtonGroup *FilterGroup, *IntervalGroup;
    QSpinBox *EditInterval, *EditTOffs;
    QGroupBox *GroupSpecial;
    TPeriodBox Period;
    QPushButton *BtnOK, *BtnCancel;

    // Shows a message; tests replace it.
    std::function<void(const QString &)> OnInvalidPeriod;

    void SetDefaults();
    void LoadFromRegistry();
    void SaveToRegistry();
    int32_t Interval() const;
    int32_t FilterType() const;

    void done(int r) override;

protected:
    void showEvent(QShowEvent *e) override;

private:
    void UpdateGroups();
};

} // namespace Viewer::MDL
