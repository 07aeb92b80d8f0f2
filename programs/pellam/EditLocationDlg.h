#pragma once
// Heights of the measurement point programmed in the probe: top of casing
// (ROK) and ground level (GOK) above mean sea level.

#include "base/KVDialogForm.h"
#include "programs/pellam/DlgTools.h"

class QLabel;
class QPushButton;
class TKVTarget;

namespace Pellam {

class TEditLocationDlgForm : public TKVDialogForm {
public:
    TEditLocationDlgForm(QWidget *owner = nullptr);

    TKVTarget *Target = nullptr;
    QLabel *LabelMes, *LabelActGOK, *LabelActROK;
    QPushButton *BtnROKInput, *BtnGOKInput;
    TMessageFn OnMessage;
    THeightDialogFn OnHeightDialog;

    // From the probe's measurement point data; copies it into WRITE.
    void FormShow();
    void BtnROKInputClick();
    void BtnGOKInputClick();
    bool ApplyROK(double aMetres);
    bool ApplyGOK(double aMetres);

private:
    THeightRow Heights();
};

} // namespace Pellam
