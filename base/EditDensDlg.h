#pragma once
// Input of the density of the medium above a pressure sensor, in kg/m3. The
// caller presets EditDENS and reads it after OK.
//
// A density is stored in g/m3 (kg/m3 x 1000) and every stored value passes
// ValidDensity, which replaces anything outside 100001..9999999 by the
// default. The dialog therefore accepts exactly the densities ValidDensity
// keeps, so an entry is never replaced silently by the default.

#include "base/EditValueDlg.h"

#include <cstdint>

class TEditDensDlgForm : public TKVEditValueDlgForm {
public:
    explicit TEditDensDlgForm(QWidget *owner = nullptr);
    TKVEdit *EditDENS;

protected:
    bool Accepts(double aValue) const override;
};

// A density in kg/m3 as stored (g/m3): rounded, then through ValidDensity
// (999.80 kg/m3 gives 999800, not 999799).
int32_t StoredDensity(double aKgPerM3);
// Whether StoredDensity keeps the entered density rather than the default.
bool DensityKept(double aKgPerM3);
