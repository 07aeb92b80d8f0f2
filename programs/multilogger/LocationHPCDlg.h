#pragma once
// "Messstelle": the measuring-point data of the probe on one probe-bus slot,
// its name, the heights of the top of casing (ROK) and of the ground surface
// (GOK) above mean sea level and the density of the groundwater. The dialog
// reads the slot's READ set and edits its WRITE set, which the main window
// then sends to the logger.
//
// Heights are entered in m (unit id 36) and kept in 1/10 mm (unit id 32, the
// base unit of lengths), rounded; a unit id of 0 means "not defined". The
// density is kept in millionths of g/cm3 (kg/m3 x 1000), rounded and passed
// through ValidDensity.

#include "base/KVDialogForm.h"

#include <functional>

class QGroupBox;
class QLabel;
class QLineEdit;
class QPushButton;
class QRadioButton;
class TEditDensDlgForm;
class TEditGOKDlgForm;
class TEditROKDlgForm;
class TKVEditValueDlgForm;
class TPbMDL;
struct TPbMDLParam;

namespace MultiV2 {

inline constexpr int kLocationNameLength = 16;

// A height in m as kept: 1/10 mm, rounded (12.345 m is 123450).
int32_t LocationHeightToBase(double aMetres);
// A height in its unit id, in m; 0 for an undefined height (unit 0).
double LocationHeightInMetres(int32_t aValue, int32_t aUnitID);
// "%.2f m" of a height, or "not def." for unit 0.
QString LocationHeightText(int32_t aValue, int32_t aUnitID);
// The probe's WRITE set after the dialog: a missing ground level takes the
// top of casing, else a missing top of casing takes the ground level.
void ApplyLocationReferenceRule(TPbMDLParam &aWrite);
// The user's log line of a measuring point saved on channel aChannel:
// name, ground level and top of casing in m ("n.def." when not defined).
QString SavedLocationText(int aChannel, const TPbMDLParam &aWrite);

class TLocationHPCDlgForm : public TKVDialogForm {
public:
    explicit TLocationHPCDlgForm(QWidget *owner = nullptr);

    TPbMDL *fTarget = nullptr;
    // After OK: whether a height or the density was changed.
    bool IsChanged = false;

    // What showing does: captions and labels from READ, WRITE := READ with
    // the heights in the base unit.
    void FormShow();
    void InputROK();
    void InputGOK();
    void InputDensity();
    // OK: the name, or with "delete" chosen the cleared data, into WRITE.
    void WriteResult();

    // Runs one of the value dialogs modally; true after OK. Tests replace it.
    std::function<bool(TKVEditValueDlgForm &)> OnValueDialog;

    QRadioButton *RadioData, *RadioDelete;
    QGroupBox *GroupData;
    QLineEdit *EditName;
    QLabel *LabelActROK, *LabelActGOK, *LabelDensity;
    QPushButton *BtnROK, *BtnGOK, *BtnDensity, *BtnOK, *BtnCancel;
    TEditROKDlgForm *EditROKDlg;
    TEditGOKDlgForm *EditGOKDlg;
    TEditDensDlgForm *EditDensDlg;

    void done(int r) override;

protected:
    void showEvent(QShowEvent *e) override;

private:
    bool Run(TKVEditValueDlgForm &aDialog);
    // One height dialog from aPreset (m); after OK the height in the base
    // unit and the label. False when cancelled.
    bool InputHeight(TKVEditValueDlgForm &aDialog, double aPreset, int32_t &aValue, int32_t &aUnitID, QLabel *aLabel);
};

} // namespace MultiV2
