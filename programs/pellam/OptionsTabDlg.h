#pragma once
// Table options dialog: the time columns of the measurement table, kept in
// the program key, and the column descriptions they stand for.

#include "base/KVDialogForm.h"

#include <memory>
#include <vector>

class QCheckBox;
class QComboBox;
class QSpinBox;
class TKVPadListItem;

namespace Pellam {

inline constexpr int kTimeUnitSeconds = 245; // 245..248: s, min, h, d

class TOptionsTabDlgForm : public TKVDialogForm {
public:
    explicit TOptionsTabDlgForm(QWidget *owner = nullptr);

    QCheckBox *InsIndex, *InsDate, *InsTime, *InsTimeDiff, *InsTimeOffs;
    QComboBox *UnitTimeDiff, *UnitTimeOffs;
    QSpinBox *DigitsTimeDiff, *DigitsTimeOffs;

    void SetDefaults();
    void LoadFromRegistry();
    void SaveToRegistry() const;
    // Defaults, then the stored values.
    void FormShow();
    int Execute();

    // Appends the time columns of the current choice, in table order: record
    // number, raw device time (administrator), date, time of day, time since
    // the first record, time since the previous record.
    void OptionsToPad(bool AIsAdmin, std::vector<std::unique_ptr<TKVPadListItem>> &APadList) const;
};

} // namespace Pellam
