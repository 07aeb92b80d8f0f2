#pragma once
// Measurement data table settings: which time columns the table shows, the
// time unit and decimals of the interval and time-since-first columns.
// Showing loads the defaults and then the registry; OK saves to the
// registry, after which the main window rebuilds the table.

#include "base/KVDialogForm.h"
#include "programs/multilogger/TableOptions.h"

class QCheckBox;
class QComboBox;
class QSpinBox;

namespace MultiV2 {

class TOptionsTabDlgForm : public TKVDialogForm {
public:
    explicit TOptionsTabDlgForm(QWidget *owner = nullptr);

    TTableOptions Options;
    // Where showing loads and OK saves (the program's key of the user).
    QString RegistryPath;

    QCheckBox *CheckIndex, *CheckDate, *CheckTime, *CheckTimeDiff, *CheckTimeOffs;
    QComboBox *BoxUnitTimeDiff, *BoxUnitTimeOffs;
    QSpinBox *SpinDigitsTimeDiff, *SpinDigitsTimeOffs;

    void SetData(const TTableOptions &aOptions);
    void GetData(TTableOptions &aOptions) const;
    void FormShow();

    void done(int r) override;

protected:
    void showEvent(QShowEvent *e) override;
};

} // namespace MultiV2
