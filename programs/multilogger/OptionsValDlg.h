#pragma once
// Defaults for sensor settings: the display unit and decimals of pressure
// and level, temperature, conductivity and pH, kept under the program's key
// of the user. Each value is read only when present, so a missing one
// keeps its default.

#include "base/KVDialogForm.h"
#include "platform/KVRegistry.h"

#include <QString>
#include <array>
#include <cstdint>

class QComboBox;
class QSpinBox;

namespace MultiV2 {

// The four quantities, in dialog order.
enum TValueKind { vkPrs = 0, vkTmp = 1, vkCnd = 2, vkPhv = 3 };
inline constexpr int kValueKinds = 4;

struct TValueDefaults {
    std::array<int32_t, kValueKinds> ViewUnit{36, 51, 67, 83}; // m, °C, µS/cm, pH
    std::array<int32_t, kValueKinds> ViewComma{2, 2, 0, 2};

    void SetDefaults() { *this = TValueDefaults(); }
    void LoadFromRegistry(kvplatform::TKVRootKey aRoot, const QString &aPath);
    // Throws ERegistryException when the key cannot be written.
    void SaveToRegistry(kvplatform::TKVRootKey aRoot, const QString &aPath) const;
};

class TOptionsValDlgForm : public TKVDialogForm {
public:
    explicit TOptionsValDlgForm(QWidget *owner = nullptr);

    TValueDefaults Values;
    QString RegistryPath;
    std::array<QComboBox *, kValueKinds> BoxUnit{};
    std::array<QSpinBox *, kValueKinds> SpinComma{};

    void SetData(const TValueDefaults &aValues);
    void GetData(TValueDefaults &aValues) const;
    void FormShow();

    void done(int r) override;

protected:
    void showEvent(QShowEvent *e) override;
};

} // namespace MultiV2
