#pragma once
// Table options dialog of the logger data viewer: the columns of the
// measurement table (record number, date, time, time differences) and the
// units, lengths and decimals of the values, kept in the shared MDL table
// record.

#include "base/KVDialogForm.h"
#include "views/KVOptTab_MDLV2.h"
#include "views/KVValuePagesMDL.h"

class QLineEdit;
class QTabWidget;

namespace Viewer::MDL {

class TOptionsTabDlgForm : public TKVDialogForm {
public:
    explicit TOptionsTabDlgForm(QWidget *owner = nullptr);

    TKVOptTab_MDLV2 Data;
    QTabWidget *Pages;
    QCheckBox *WithIndex, *WithDate, *WithTime, *WithTimeDiff, *WithTimeOffs;
    QLineEdit *EditDateFormat, *EditTimeFormat;
    QComboBox *BoxTimeDiffUnit, *BoxTimeOffsUnit;
    QSpinBox *EditTimeDiffPrec, *EditTimeOffsPrec;
    TKVValuePagesMDL Values;

    void SetData(const TKVOptTab_MDLV2 &r);
    void GetData(TKVOptTab_MDLV2 &r) const;
    void SetDefaults();
    void LoadFromRegistry();
    void SaveToRegistry();

    void done(int r) override;

protected:
    void showEvent(QShowEvent *e) override;

private:
    void UpdateGroups();
};

} // namespace Viewer::MDL
