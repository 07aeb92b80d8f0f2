#pragma once
// Conversion selection of the logger data viewer: the target format (text
// table, Excel, Hydra text), all data or a period, and whether the result
// is opened afterwards. Kept under HKEY_CURRENT_USER in the viewer's
// program key: CnvViewFlagMDL, CnvToTxtMDL, CnvToXlsMDL, CnvToHpcMDL
// (Booleans).

#include "base/KVDialogForm.h"
#include "programs/viewer_mdl/PeriodBox.h"

#include <QString>
#include <cstdint>
#include <functional>

class QButtonGroup;
class QCheckBox;
class QPushButton;
class QRadioButton;

namespace Viewer::MDL {

class TCnvSelectDlgForm : public TKVDialogForm {
public:
    explicit TCnvSelectDlgForm(QWidget *owner = nullptr);

    QString fKey;
    // In: the data file's first and last time; out: 0 and 2147483647 for
    // all data, else the chosen period.
    uint32_t CnvFrom = 0, CnvTo = kPeriodAllTo;
    bool bCnvTxt = true, bCnvXls = false, bCnvHpc = false;
    bool ViewFlag = false;

    QButtonGroup *FormatGroup;
    QRadioButton *RadioTxt, *RadioXls, *RadioHpc;
    QPushButton *BtnTxtOpt, *BtnXlsOpt, *BtnHpcOpt;
    QCheckBox *ViewAfterExec;
    TPeriodBox Period;
    QPushButton *BtnOK, *BtnCancel;

    // The settings buttons run these (the viewer's option commands).
    std::function<void()> OnOptionsTxt, OnOptionsXls, OnOptionsHpc;
    std::function<void(const QString &)> OnInvalidPeriod;

    void SetDefaults();
    void LoadFromRegistry();
    void SaveToRegistry();

protected:
    void showEvent(QShowEvent *e) override;
    void done(int r) override;
};

} // namespace Viewer::MDL
