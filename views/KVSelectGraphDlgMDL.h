#pragma once
// New-element dialog of a logger graph list (the logger program and the
// logger data viewer): a small wizard that picks a recorded channel (analog
// input, digital input or a sensor of a probe) and the look of its curve.
// The element Data keeps its values between uses; an analog or digital
// input keeps unit, mode and sub index from the previous use.

#include "base/KVDialogForm.h"
#include "mdl/KVGraphDesktop_MDLV2.h"

class QButtonGroup;
class QCheckBox;
class QComboBox;
class QLabel;
class QListWidget;
class QPushButton;
class QRadioButton;
class QStackedWidget;
class TKVColorPickerButton;
class TKVTarget_MDLV2;

namespace MDL {

class TSelectGraphDlgForm : public TKVDialogForm {
public:
    explicit TSelectGraphDlgForm(QWidget *owner = nullptr);

    enum TPage { pgGroup = 0, pgAI = 1, pgDI = 2, pgPB = 3, pgSerial = 4, pgOptions = 5 };

    TKVTarget_MDLV2 *Target = nullptr;
    TKVGraphElemMDL Data{0, 0, 0, 0, 0, 0, 0, 0, 0};

    QStackedWidget *Pages;
    QRadioButton *RadioAI, *RadioDI, *RadioPB;
    QListWidget *ListAI, *ListDI, *ListPB, *ListSen, *ListWidth;
    TKVColorPickerButton *BtnColor;
    QCheckBox *CheckLines;
    QButtonGroup *GroupDots;
    QComboBox *BoxMode, *BoxUnit;
    QLabel *LabelMode, *LabelUnit;
    QPushButton *BtnBack, *BtnNext, *BtnOK, *BtnCancel;

    // What showing does: the lists from the logger, page 0.
    void FormShow();
    void Next();
    void Back();
    void FillSensors();

    void done(int r) override;

protected:
    void showEvent(QShowEvent *e) override;

private:
    void ShowOptions(bool aProbe);
};

} // namespace MDL
