#pragma once
// Input of the height of the top of casing above mean sea level, in m. The caller
// presets EditROK (metres) and reads it after OK; an empty field or a
// negative height is refused with "Invalid input!".

#include "base/EditValueDlg.h"

class TEditROKDlgForm : public TKVEditValueDlgForm {
public:
    explicit TEditROKDlgForm(QWidget *owner = nullptr);
    TKVEdit *EditROK;

protected:
    bool Accepts(double aValue) const override;
};
