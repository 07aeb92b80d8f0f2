#pragma once
// Display options of the probe program: the unit and the number of decimals
// each measured quantity is shown with, kept in the program key.

#include "base/KVDialogForm.h"

#include <array>
#include <cstdint>

class QComboBox;
class QSpinBox;

namespace Probe {

// One measured quantity of the display options: its registry value names,
// the range of unit ids its list offers and its defaults.
struct TViewQuantity {
    const char *unitValue, *commaValue;
    uint8_t firstUnit, lastUnit, defaultUnit;
    int32_t defaultComma;
};

// Pressure/level, temperature, conductivity, pH, redox, current and voltage input.
inline constexpr int kViewQuantities = 7;
extern const std::array<TViewQuantity, kViewQuantities> kViewQuantity;

// The symbols of a quantity's unit list, position p standing for unit id
// firstUnit + p.
QStringList ViewUnitList(const TViewQuantity &aQuantity);

class TOptionsValDlgForm : public TKVDialogForm {
public:
    explicit TOptionsValDlgForm(QWidget *owner = nullptr);

    uint8_t UnitPrs, UnitTmp, UnitCnd, UnitPhV, UnitRdx, UnitAmp, UnitVlt;
    int32_t CommaPrs, CommaTmp, CommaCnd, CommaPhV, CommaRdx, CommaAmp, CommaVlt;

    QComboBox *UnitBoxPrs, *UnitBoxTmp, *UnitBoxCnd, *UnitBoxPhv, *UnitBoxRdx, *UnitboxAmp, *UnitboxVlt;
    QSpinBox *EditPrsComma, *EditTmpComma, *EditCndComma, *EditPhvComma, *EditRdxComma, *EditAmpComma, *EditVltComma;

    void SetDefaults();
    // Defaults first, then the values present in the program key.
    void LoadFromRegistry();
    void SaveToRegistry() const;

    // Decimals a sensor's value is shown with; 0 for a sensor outside the
    // quantities.
    int32_t DecimalsOfSensorID(int32_t aSensorID) const;

    // OK takes the controls' values and saves them; what the registry
    // refused is left in SaveError.
    void done(int r) override;
    QString SaveError;

protected:
    void showEvent(QShowEvent *e) override;

private:
    // Field pairs in the order of kViewQuantity.
    std::array<uint8_t *, kViewQuantities> Units();
    std::array<int32_t *, kViewQuantities> Commas();
    std::array<QComboBox *, kViewQuantities> Boxes() const;
    std::array<QSpinBox *, kViewQuantities> Edits() const;
};

} // namespace Probe
