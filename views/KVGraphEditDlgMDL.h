#pragma once
// Edit dialog of one logger graph element: colour, line width, symbol,
// lines, large symbols and, for a probe sensor, unit and value mode. The
// caller puts the element into Data (and the logger into Target), shows the
// dialog and takes Data back after OK; group, indexes and the visible bit
// stay as they were. The logger data viewer shows it without unit and mode
// and fills its head itself (TGraphEditDlgOptions).

#include "base/KVDialogForm.h"
#include "mdl/KVGraphDesktop_MDLV2.h"

class QButtonGroup;
class QCheckBox;
class QComboBox;
class QLabel;
class QListWidget;
class TKVColorPickerButton;
class TKVTarget_MDLV2;

namespace MDL {

inline constexpr int kGraphLineWidths = 7; // width items 0..6
inline constexpr int kGraphDots = 10;      // symbols 1..10

// The width items 0..6, each a black line of pen width item + 1 from 8
// pixels inside the left edge to 8 inside the right, 8 below the top.
void FillLineWidthList(QListWidget *aList);

// What a program shows of the dialog beyond colour, width, symbol, lines
// and large symbols.
struct TGraphEditDlgOptions {
    // Window title, designed in German.
    const char *Title = "Grafikelement bearbeiten";
    // The unit and value-mode boxes of a probe sensor; without them Data
    // keeps its unit and mode.
    bool UnitAndMode = true;
    // Showing writes the element of Target into the head labels, the first
    // in bold; without, they stay plain and the caller sets their texts.
    bool HeadFromTarget = true;
};

class TGraphEditDlgForm : public TKVDialogForm {
public:
    explicit TGraphEditDlgForm(QWidget *owner = nullptr, const TGraphEditDlgOptions &aOptions = {});

    const TGraphEditDlgOptions Options;

    TKVTarget_MDLV2 *Target = nullptr;
    TKVGraphElemMDL Data{};

    TKVColorPickerButton *BtnColor;
    QListWidget *ListWidth;
    QButtonGroup *GroupDots;
    QCheckBox *CheckLines, *CheckBig;
    QComboBox *BoxUnit, *BoxMode;
    QLabel *LabelSensor, *LabelMode;

    // Data into the controls, as showing does.
    void FormShow();
    // The controls into Data, as OK does.
    void TakeData();

    void done(int r) override;

protected:
    void showEvent(QShowEvent *e) override;
};

} // namespace MDL
