#pragma once
// The curve settings dialog of a probe graph (the probe program and the
// probe-data viewer): colour, line width, point style, lines, big symbols
// and the unit of one curve, and whether these become the default for
// curves of that sensor type and mode. The caller fills Data (and Sensor),
// shows the dialog and reads Data back after OK. Each program words the
// dialog its own way (TGraphEditDlgWording).

#include "base/KVDialogForm.h"
#include "device/KVGraphDeclKVL.h"

class QCheckBox;
class QComboBox;
class QGroupBox;
class QLabel;
class QRadioButton;
class TKVColorPickerButton;
class TSensor;

inline constexpr int kLineWidths = 7;   // width items 0..6, the pen one wider
inline constexpr int kPointStyles = 10; // point styles 1..10

// The point styles numbered as their keys, Alt+1 .. Alt+9, Alt+0 (German,
// English), as the viewers' graph dialogs name them.
extern const char *const kNumberedPointStyles[kPointStyles][2];

// The dialog's texts, which each program words its own way: each text is
// picked in the language of the run when the dialog is built and again
// each time it is shown.
struct TGraphEditDlgWording {
    QString Title;
    QString Sensor, Mode;           // captions of the sensor and mode names
    QString Colour, Width, Unit;    // the form rows
    QString Dots;                   // the group of point styles
    QString DotNames[kPointStyles]; // in the order of the style ids 1..10
    QString Lines, BigSymbols, AsDefault;
    // The sensor and mode names in a silver header above the controls,
    // without captions (else in two captioned rows).
    bool SilverHeader = false;
    static TGraphEditDlgWording Probe();
    static TGraphEditDlgWording Viewer();
};

class TGraphEditDlgForm : public TKVDialogForm {
public:
    // aWording: the texts, a function so that they follow the language.
    explicit TGraphEditDlgForm(QWidget *owner = nullptr,
                               TGraphEditDlgWording (*aWording)() = &TGraphEditDlgWording::Probe);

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
    QWidget *PanelHeader; // the silver header of the sensor and mode names

    // Puts Data (and Sensor) into the controls, as showing the dialog does.
    void FormShow();
    // Takes the controls into Data, as OK does.
    void TakeData();
    int SelectedDot() const; // index of the chosen point style, 0..9

    void done(int r) override;

    // Puts the wording's texts into the controls (in the current language).
    void ApplyWording();

protected:
    void showEvent(QShowEvent *e) override;

private:
    TGraphEditDlgWording (*fWording)();
    QLabel *fCaptionSensor, *fCaptionMode, *fCaptionColour, *fCaptionWidth, *fCaptionUnit;
};
