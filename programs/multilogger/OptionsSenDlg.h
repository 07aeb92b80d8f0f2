#pragma once
// Display settings of the sensors of one probe-bus probe: a list of the
// probe's sensors (TOptionsSenSelectDlgForm) and, for the sensor chosen,
// its display unit and decimals (TOptionsSenDlgForm). The chosen values go
// into the sensor's WRITE set; the owner then writes them into the logger.

#include "base/KVDialogForm.h"

#include <QString>
#include <QStringList>

#include <cstdint>
#include <functional>

class QComboBox;
class QListWidget;
class QPushButton;
class QSpinBox;
class TKVTarget_MDLV2;
class TPbMDL;
struct TSenMDLParam;

namespace MultiV2 {

inline constexpr int kMaxSenPrec = 7;
// Display length a probe sensor is written with.
inline constexpr int32_t kSenDisplayLen = 10;

// The names of the probe's sensors, in the order of its sensor list.
QStringList ProbeSensorNames(const TPbMDL &aProbe);
// The display settings of a sensor into its WRITE set.
void WriteSensorDisplay(TSenMDLParam &aWrite, int32_t aUnitID, int32_t aPrec);

// Unit and decimals of one probe sensor.
class TOptionsSenDlgForm : public TKVDialogForm {
public:
    explicit TOptionsSenDlgForm(QWidget *owner = nullptr);

    int32_t SensorID = 0;
    int32_t UnitID = 0; // in: the current unit; after OK the unit chosen
    int32_t Prec = 0;   // decimals, likewise

    QComboBox *BoxUnit;
    QSpinBox *SpinPrec;

    void FormShow();
    void done(int r) override;

protected:
    void showEvent(QShowEvent *e) override;
};

class TOptionsSenSelectDlgForm : public TKVDialogForm {
public:
    TOptionsSenSelectDlgForm(TKVTarget_MDLV2 &aTarget, int aSlot, QWidget *owner = nullptr);

    // Runs the settings dialog of one sensor (the tests answer it here);
    // empty: shown modally. True on OK.
    std::function<bool(TOptionsSenDlgForm &)> OnSenDialog;
    // Called after a sensor's WRITE set took new settings: the owner writes
    // them into the logger.
    std::function<void(int aSlot, int aSensor)> OnSettingsOK;

    QListWidget *ListSensors;
    QPushButton *BtnSettings;

    int Slot() const { return fSlot; }
    // Fills the list and sets every sensor's WRITE set to its READ set.
    void FormShow();
    // "&Settings" for list entry aItem: nothing outside the probe's sensors.
    // True when new settings were taken.
    bool SettingsExecute(int aItem);

protected:
    void showEvent(QShowEvent *e) override;

private:
    TKVTarget_MDLV2 &fTarget;
    int fSlot;
};

} // namespace MultiV2
