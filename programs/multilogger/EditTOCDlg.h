#pragma once
// "Abstich": sets the datum of a probe's level sensor again (the depth to
// the water measured from the top of casing, in m) or deletes it. The caller
// sets the probe and channel texts and reads, after OK, which choice was made
// and the value.

#include "base/KVDialogForm.h"

class QLabel;
class QRadioButton;
class TKVEdit;

namespace MultiV2 {

class TKVImageTOC;

class TEditTOCDlgForm : public TKVDialogForm {
public:
    explicit TEditTOCDlgForm(QWidget *owner = nullptr);

    QLabel *LabelPB; // probe name
    QLabel *LabelKN; // "Channel" and the channel number
    QRadioButton *RadioErase, *RadioTOC;
    QLabel *LabelInfo, *LabelDistance;
    TKVEdit *EditTOC;
    TKVImageTOC *ImageTOC;

    // What showing does: "set again" chosen.
    void FormShow();
    bool IsErase() const;
    // The datum entered, in m.
    double Value() const;

protected:
    void showEvent(QShowEvent *e) override;

private:
    void UpdateChoice();
};

} // namespace MultiV2
