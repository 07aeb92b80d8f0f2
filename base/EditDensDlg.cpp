/*
 * Asks for a groundwater density and converts kg/m3 to the stored g/m3 through StoredValue, which
 * the dialog's check and the later storing share so that both judge an entry alike.
 */
#include "base/EditDensDlg.h"

#include "base/KVLocalization.h"
#include "base/KVValue.h"

#include <algorithm>
#include <cmath>

namespace {
// g/m3 per kg/m3.
constexpr double kStoredPerKgPerM3 = 1000.0;
// Beyond any density ValidDensity keeps, and inside the 32-bit range.
constexpr double kStoredCeiling = 1.0e9;

const TKVTextPairs kPairs{
    {"Dichte des Mediums", "Density of the medium"},
    {"Bitte geben Sie die mittlere Dichte des Grundwassers über dem Drucksensor ein. Der Normalwert beträgt 999,80 "
     "kg/m3.",
     "Please enter the average density of the groundwater above the pressure sensor. The normal value is 999.80 "
     "kg/m3."},
};

double StoredValue(double aKgPerM3) {
    const double v = std::nearbyint(aKgPerM3 * kStoredPerKgPerM3);
    // The clamp comes before the callers' cast to int32_t, which is undefined for a double outside
    // that range. A non-finite entry becomes 0, which ValidDensity replaces.
    return std::isfinite(v) ? std::clamp(v, -kStoredCeiling, kStoredCeiling) : 0.0;
}
} // namespace

int32_t StoredDensity(double aKgPerM3) { return int32_t(ValidDensity(int32_t(StoredValue(aKgPerM3)))); }

bool DensityKept(double aKgPerM3) {
    const double v = StoredValue(aKgPerM3);
    // An entry of 50 kg/m3 becomes 50000, which ValidDensity swaps for the default, so the two
    // differ and the entry is refused.
    return ValidDensity(int32_t(v)) == v;
}

TEditDensDlgForm::TEditDensDlgForm(QWidget *owner)
    : TKVEditValueDlgForm(owner, QStringLiteral("EditDensDlgForm"), QStringLiteral("Dichte des Mediums"),
                          QStringLiteral("Bitte geben Sie die mittlere Dichte des Grundwassers über dem Drucksensor "
                                         "ein. Der Normalwert beträgt 999,80 kg/m3."),
                          QStringLiteral("kg/m3"), QStringLiteral("EditDENS")),
      EditDENS(Edit) {}

bool TEditDensDlgForm::Accepts(double aValue) const { return DensityKept(aValue); }
