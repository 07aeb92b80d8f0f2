#pragma once
// The curve settings dialog of a probe graph (the probe program and the
// probe-data viewer): colour, line width, point
// style, lines, big symbols and the unit of one curve, and whether these
// become the default for curves of that sensor type and mode. The caller
// fills Data (and Sensor), shows the dialog and reads Data back after OK.

#include "base/KVDialogForm.h"
#include "device/KVGraphDeclKVL.h"

class QCheckBox;
class QComboBox;
class QGroupBox;
class QLabel;
class QRadioButton;
class TKVColorPickerButton;
class TSensor;

inline constexpr int kLineWidths = 7;  // width items 0..6, the pen one wider
inline constexpr int kPointStyles = 10; // point styles 1..10

class TGraphEditDlgForm : public TKVDialogForm {
public:
    explicit TGraphEditDlgForm(QWidget *owner = nullptr);

    TKVGraphElemKVL Data;
    TSensor *Sensor = nullptr;
    QString sSensor, sMode;

    TKVColorPickerButton *ColorPicker;
    QComboBox *ComboBoxWidth;
    QGroupBox *GroupDots;
    QRadioButton *Dots[kPointStyles];
    QCheckBox *CheckBoxLines, *CheckBoxBigSym, *CheckBoxAsDefault;
    QComboBox *ComboBoxPBUnit;
    QLabel *LabelSensor, *LabelMode;

    // Puts Data (and Sensor) into the controls, as showing the dialog does.
    void FormShow();
    // Takes the controls into Data, as OK does.
    void TakeData();
    int SelectedDot() const; // index of the chosen point style, 0..9

    void done(int r) override;

protected:
    void showEvent(QShowEvent *e) override;
};

