#pragma once
// "Anzeigeelement bearbeiten": title, colours and display settings of one
// element of a sensor page, for an analog input, a digital input or a probe
// sensor. TSenOptionsPanel is the part the element dialogs and the sensor
// selection wizard share: the sensor's texts, the settings of its group and
// the six colour buttons with the title.

#include "base/KVDialogForm.h"
#include "programs/multilogger/SensorDlgFields.h"

#include <QStringList>
#include <QWidget>

#include <array>
#include <cstdint>

class QComboBox;
class QLabel;
class QLineEdit;
class QSpinBox;
class TKVColorPickerButton;
class TKVTarget_MDLV2;

namespace MultiV2 {

// Title of an element as the desktop stores it.
inline constexpr int kMaxPanelTitleLen = 12;
inline constexpr int kPanelColors = 6;

// The value modes a probe sensor can be shown in, in list order (items 0..3
// stand for the modes 0, 2, 3, 4): for a pressure sensor "Level over
// sensor", then datum above ROK, datum above GOK and level above MSL, each
// only when the one before it was added and the slot can give it for that
// sensor. Empty for any other sensor, and for a slot or sensor the image
// does not have.
QStringList SensorModeTexts(const TKVTarget_MDLV2 &aTarget, int32_t aSlot, int32_t aSensor);

// Colour n (0..5) of the fields, in the order of the desktop element:
// BG sensor/data, FG sensor/data, BG value, FG value, BG title, FG title.
uint32_t &PanelColor(TSensorDlgFields &aFields, int n);
uint32_t PanelColor(const TSensorDlgFields &aFields, int n);

// What an element of one channel group offers: analog inputs the sensor
// text and the decimals; digital inputs the sensor text; probe sensors the
// slot, the sensor, unit, decimals and mode. Every group has the title and
// the six colours. Controls a group does not offer are nullptr.
class TSenOptionsPanel : public QWidget {
public:
    TSenOptionsPanel(int32_t aGroup, QWidget *parent = nullptr);

    const int32_t Group;
    QLabel *LabelSlot = nullptr, *LabelSensor = nullptr;
    QLineEdit *EditTitle = nullptr;
    QSpinBox *SpinPrec = nullptr;
    QComboBox *BoxUnit = nullptr, *BoxMode = nullptr;
    std::array<TKVColorPickerButton *, kPanelColors> BtnColor{};

    void SetColors(const TSensorDlgFields &aFields);
    // The unit list of the sensor with aUnitID chosen, the mode list of the
    // slot's sensor with the item of aModeID chosen (the first when the slot
    // cannot give that mode now), disabled when empty.
    void SetProbeLists(const TKVTarget_MDLV2 &aTarget, int32_t aSlot, int32_t aSensor, int32_t aUnitID,
                       int32_t aModeID);
    // Colours and title; analog inputs also the decimals; probe sensors also
    // unit, decimals and mode. Everything else stays as it is.
    void Store(TSensorDlgFields &aFields) const;

private:
    int32_t fSensorID = 0;
};

// The three element dialogs; the main window sets Fields (with Sensor),
// shows the dialog and reads Fields after OK.
class TEditSenDlgForm : public TKVDialogForm {
public:
    TSensorDlgFields Fields;
    TSenOptionsPanel *Options;

    // What showing does; nothing without Fields.Sensor.
    void FormShow();
    void done(int r) override;

protected:
    TEditSenDlgForm(int32_t aGroup, TKVTarget_MDLV2 *aTarget, QWidget *owner);
    void showEvent(QShowEvent *e) override;

private:
    TKVTarget_MDLV2 *fTarget;
    bool fShown = false;
};

class TEditSenAIDlgForm : public TEditSenDlgForm {
public:
    explicit TEditSenAIDlgForm(QWidget *owner = nullptr);
};

class TEditSenDIDlgForm : public TEditSenDlgForm {
public:
    explicit TEditSenDIDlgForm(QWidget *owner = nullptr);
};

// Needs the logger image for the slot's name and the modes it can give.
class TEditSenPBDlgForm : public TEditSenDlgForm {
public:
    explicit TEditSenPBDlgForm(TKVTarget_MDLV2 &aTarget, QWidget *owner = nullptr);
};

} // namespace MultiV2
