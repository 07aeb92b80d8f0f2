#pragma once
// Value display dialog: unit and decimals of the level and temperature
// channels, kept in the program key.

#include "base/KVDialogForm.h"

#include <cstdint>

class QComboBox;
class QVBoxLayout;
class QSpinBox;

namespace Pellam {

inline constexpr int32_t kDefUnitPrs = 36; // m
inline constexpr int32_t kDefUnitTmp = 51; // °C
inline constexpr int32_t kDefComma = 2;
inline constexpr int32_t kSensorIdLevel = 32;
inline constexpr int32_t kSensorIdTemp = 48;

// The OK (default) and "Abbruch" buttons at the bottom right of an options dialog.
void AddOkCancelRow(TKVDialogForm *aDialog, QVBoxLayout *aOuter);

class TOptionsValDlgForm : public TKVDialogForm {
public:
    explicit TOptionsValDlgForm(QWidget *owner = nullptr);

    int32_t UnitPrs = kDefUnitPrs;
    int32_t UnitTmp = kDefUnitTmp;
    int32_t CommaPrs = kDefComma;
    int32_t CommaTmp = kDefComma;

    QComboBox *UnitBoxPrs, *UnitBoxTmp;
    QSpinBox *EditPrsComma, *EditTmpComma;

    void SetDefaults();
    // The defaults, then each stored value that is present.
    void LoadFromRegistry();
    void SaveToRegistry() const;
    // Loads and fills the controls (each opening starts from the stored values).
    void FormShow();
    // Takes the controls' values and stores them.
    void Accept();
    int Execute();
};

} // namespace Pellam
