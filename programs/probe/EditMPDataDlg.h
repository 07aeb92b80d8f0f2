#pragma once
// Three-page wizard of the measurement-point data of the connected probe:
// top of casing and ground level, density of the medium, inclination. It
// starts from the probe's READ.INFO and edits WRITE.INFO, which job 23 sends.
//
// Heights are entered in m and kept in 1/10 mm (unit id 32, the base unit of
// lengths), rounded; the density in g/m3 through StoredDensity.

#include "base/KVDialogForm.h"

#include <functional>

class QLabel;
class QPushButton;
class QStackedWidget;
class TKVEditValueDlgForm;
class TKVTarget;
struct TInfo;

namespace Probe {

// One height in m as kept: 1/10 mm, rounded (2.01 m is 20100).
int32_t HeightToBaseUnit(double aMetres);
// A height with its unit id in m; 0 for an undefined height (unit 0).
double HeightInMetres(int32_t aValue, uint8_t aUnitID);
// "%.2f m" of a height, or "not def." for unit 0.
QString HeightText(int32_t aValue, uint8_t aUnitID);

class TEditMPDataDlgForm : public TKVDialogForm {
public:
    explicit TEditMPDataDlgForm(QWidget *owner = nullptr);
    ~TEditMPDataDlgForm() override;

    TKVTarget *pTarget = nullptr;

    // What showing does: caption, labels, WRITE.INFO := READ.INFO with the
    // heights in the base unit, page 0.
    void Prepare();
    void Next();
    void Back();
    int Page() const;
    void InputROK();
    void InputGOK();
    void InputDensity();
    void InputAngle();

    // Runs one of the value dialogs modally; true after OK. Tests replace it.
    std::function<bool(TKVEditValueDlgForm &)> OnValueDialog;

    QStackedWidget *Notebook;
    QLabel *LabelActROK, *LabelActGOK, *LabelDensity, *LabelAngle;
    QPushButton *BtnROKInput, *BtnGOKInput, *BtnDensity, *BtnAngle;
    QPushButton *BtnNext, *BtnPrev, *BtnOK, *BtnCancel;
    TKVEditValueDlgForm *EditROKDlg, *EditGOKDlg, *EditDensDlg, *EditAngleDlg;

private:
    bool Run(TKVEditValueDlgForm &aDialog);
    void ShowAngle(double aDegrees);
};

} // namespace Probe
