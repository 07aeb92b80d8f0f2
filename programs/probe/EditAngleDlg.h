#pragma once
// Input of the inclination of an inclined borehole, in degrees from the
// vertical; 0 up to (not including) 89 degrees is taken.

#include "base/EditValueDlg.h"

namespace Probe {

class TEditAngleDlgForm : public TKVEditValueDlgForm {
public:
    explicit TEditAngleDlgForm(QWidget *owner = nullptr);
    TKVEdit *EditANGLE;

protected:
    bool Accepts(double aValue) const override;
    QString RefusalText() const override;
};

} // namespace Probe
