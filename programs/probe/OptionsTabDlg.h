#pragma once
// Table options of the probe program: the time columns the measurement
// table leads with, kept in the program key.

#include "base/KVDialogForm.h"

#include <memory>
#include <vector>

class QCheckBox;
class QComboBox;
class QSpinBox;
class TKVPadListItem;

namespace Probe {

class TOptionsTabDlgForm : public TKVDialogForm {
public:
    explicit TOptionsTabDlgForm(QWidget *owner = nullptr);

    QCheckBox *InsIndex, *InsDate, *InsTime, *InsTimeDiff, *InsTimeOffs;
    QComboBox *UnitTimeDiff, *UnitTimeOffs; // positions 0..3: seconds, minutes, hours, days
    QSpinBox *DigitsTimeDiff, *DigitsTimeOffs;

    void SetDefaults();
    // Only the values present in the program key change the controls.
    void LoadFromRegistry();
    void SaveToRegistry() const;

    // Appends the table's leading columns: record number, the administrator's
    // seconds column, date, time, time since the first and since the
    // previous measurement, each as switched on.
    void OptionsToPad(bool aIsAdmin, std::vector<std::unique_ptr<TKVPadListItem>> &aPadList) const;

    // OK takes the controls' values and saves them; what the registry
    // refused is left in SaveError.
    void done(int r) override;
    QString SaveError;

protected:
    void showEvent(QShowEvent *e) override;
};

} // namespace Probe
