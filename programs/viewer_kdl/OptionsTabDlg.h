#pragma once
// Table display options dialog and the column list the measurement table
// builds from the record.

#include "base/KVDialogForm.h"
#include "views/KVOptTabKDL.h"

#include <memory>
#include <vector>

class QCheckBox;
class QComboBox;
class QButtonGroup;
class QLineEdit;
class QSpinBox;
class QTabWidget;
class TKVPadListItem;
class TKVTarget;

namespace Viewer::KDL {

// Column kinds of the measurement table.
inline constexpr uint8_t kColIndex = 16, kColDate = 32, kColTime = 33, kColTimeOffs = 34, kColTimeDiff = 35,
                         kColValue = 48, kColRaw = 49, kColLogText = 64, kColLogUser = 65;

// Appends the columns in this order: record number, date, time, time
// difference, time offset (each when switched on), then for every recorded
// sensor (administrators first its raw value) its value column, then the
// log user id and log text.
void BuildTablePadList(bool aIsAdmin, TKVTarget &aTarget, std::vector<std::unique_ptr<TKVPadListItem>> &aList,
                       const TKVOptTabKDL &aRec);

class TOptionsTabDlgForm : public TKVDialogForm {
public:
    explicit TOptionsTabDlgForm(QWidget *owner = nullptr);

    TKVOptTabKDL Data;
    QTabWidget *Pages;
    QCheckBox *WithIndex, *WithDate, *WithTime, *WithTimeDiff, *WithTimeOffs;
    QLineEdit *EditDateFormat, *EditTimeFormat;
    QComboBox *BoxTimeDiffUnit, *BoxTimeOffsUnit;
    QSpinBox *EditTimeDiffPrec, *EditTimeOffsPrec;
    QComboBox *BoxPrsUnit, *BoxTmpUnit, *BoxCndUnit, *BoxPhvUnit, *BoxRdxUnit, *BoxADIUnit, *BoxADVUnit;
    QButtonGroup *GroupPrsMode;
    QSpinBox *EditPrsLen, *EditPrsPrec, *EditTmpLen, *EditTmpPrec, *EditCndLen, *EditCndPrec, *EditPhvLen, *EditPhvPrec,
        *EditRdxLen, *EditRdxPrec, *EditADILen, *EditADIPrec, *EditADVLen, *EditADVPrec, *EditPLXLen, *EditPLXPrec;

    void SetData(const TKVOptTabKDL &r);
    void GetData(TKVOptTabKDL &r) const;
    void SetDefaults();
    void LoadFromRegistry();
    void SaveToRegistry();

protected:
    void showEvent(QShowEvent *e) override;
    void done(int r) override;

private:
    void UpdateGroups();
};

} // namespace Viewer::KDL
