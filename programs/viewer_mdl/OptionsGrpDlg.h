#pragma once
// Graph options dialog of the logger data viewer: colour, line width,
// symbol, lines and large symbols of one graph element. Group, indexes,
// mode, unit and the shown bit stay as they were.

#include "base/KVDialogForm.h"
#include "mdl/KVGraphDesktop_MDLV2.h"

class QButtonGroup;
class QCheckBox;
class QLabel;
class QListWidget;
class TKVColorPickerButton;

namespace Viewer::MDL {

// The entries 0 to 6 of a line width list, each a black line of width
// entry + 1.
void FillLineWidthList(QListWidget *aList);

class TOptionsGrpDlgForm : public TKVDialogForm {
public:
    explicit TOptionsGrpDlgForm(QWidget *owner = nullptr);

    TKVGraphElemMDL Data;
    TKVColorPickerButton *BtnColor;
    QListWidget *ListWidth;
    QButtonGroup *GroupDots;
    QCheckBox *CheckLines, *CheckBig;
    QLabel *LabelSensor, *LabelMode;

    void FormShow();

    void done(int r) override;

protected:
    void showEvent(QShowEvent *e) override;
};

} // namespace Viewer::MDL
