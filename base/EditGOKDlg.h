#pragma once
// Input of the height of the ground surface above mean sea level, in m. The caller
// presets EditGOK (metres) and reads it after OK; an empty field or a
// negative height is refused with "Invalid input!".

#include "base/EditValueDlg.h"

class TEditGOKDlgForm : public TKVEditValueDlgForm {
public:
    explicit TEditGOKDlgForm(QWidget *owner = nullptr);
    TKVEdit *EditGOK;

protected:
    bool Accepts(double aValue) const override;
};
