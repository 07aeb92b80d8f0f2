#pragma once
// Settings of one curve: colour, line width, point style, lines, big
// symbols and the display unit, and whether they become the default of
// this sensor type and mode.

#include "base/KVDialogForm.h"
#include "device/KVGraphDeclKVL.h"

class QButtonGroup;
class QCheckBox;
class QComboBox;
class QLabel;
class QListWidget;
class TKVColorPickerButton;
class TSensor;

namespace Viewer::KDL {

class TOptionsGrpDlgForm : public TKVDialogForm {
public:
    explicit TOptionsGrpDlgForm(QWidget *owner = nullptr);

    TKVGraphElemKVL Data;
    TSensor *Sensor = nullptr;
    QString sSensor, sMode;

    TKVColorPickerButton *BtnColor;
    QListWidget *ListWidth;
    QButtonGroup *GroupDots;
    QCheckBox *CheckLines, *CheckBig, *CheckDefault;
    QComboBox *BoxUnit;
    QLabel *LabelHeader;

    // Fills the controls from Data and Sensor (what showing does).
    void FormShow();

protected:
    void showEvent(QShowEvent *e) override;
    void done(int r) override;
};

} // namespace Viewer::KDL
