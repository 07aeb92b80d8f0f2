/*
 * Declares the dialog that edits one curve's settings in place in Data, which is both its input
 * and, after FormCloseOK, its result.
 */
#pragma once
// Look of one curve of the graph: colour, line width, symbol and unit.

#include "base/KVDialogForm.h"
#include "device/KVGraphDeclKVL.h"

#include <QString>

class QButtonGroup;
class QCheckBox;
class QComboBox;
class QLabel;
class TKVColorPickerButton;
class TKVTarget;
class TSensor;

namespace Pellam {

class TGraphEditDlgForm : public TKVDialogForm {
public:
    TGraphEditDlgForm(QWidget *owner = nullptr);

    TKVTarget *Target = nullptr;
    TKVGraphElemKVL Data;
    // Set by FormShow from Target and Data.iSensorIdx; not owned, and null if there is no such
    // sensor.
    TSensor *Sensor = nullptr;
    QString sSensor, sMode;

    QLabel *LabelSensor, *LabelMode;
    TKVColorPickerButton *ColorPicker;
    QComboBox *ComboBoxWidth, *ComboBoxPBUnit;
    QButtonGroup *GroupDots;
    QCheckBox *CheckBoxLines, *CheckBoxBigSym, *CheckBoxAsDefault;

    int Execute();
    void FormShow();
    void FormCloseOK();
};

} // namespace Pellam
