#pragma once
// The summary of a new recording before the probe is programmed, made from
// the pending data set WRITE: "Program" lets the wizard end with OK,
// "Change data" goes back to it, "Cancel" too.

#include "base/KVDialogForm.h"

#include <QColor>
#include <QString>
#include <vector>

class QLabel;
class QListWidget;
class QGroupBox;
class QPushButton;
class TKVTarget;

namespace Probe {

// The summary's texts.
struct TRecordSummary {
    bool ShowLocation = true; // not for a Plexa device
    QString TSName, MPName, ROK, GOK, Density, Angle;
    bool AngleRed = false;
    QString Control, Start, Stop, Storage, Name;
    std::vector<std::pair<QString, bool>> Sensors; // name, recorded
    bool ShowLF20 = false;
    QString LF20, V7x;
};
TRecordSummary RecordSummary(const TKVTarget &aTarget);

class TRecordWrnDlgForm : public TKVDialogForm {
public:
    explicit TRecordWrnDlgForm(QWidget *owner = nullptr);

    TKVTarget *Target = nullptr;

    QGroupBox *GroupLocation;
    QLabel *LabelTSName, *LabelMPName, *LabelROK, *LabelGOK, *LabelDens, *LabelAngle;
    QLabel *LabelCtrl, *LabelStart, *LabelStop, *LabelStorage, *LabelName, *LabelLF20, *LabelV7x;
    QListWidget *ListChn;
    QPushButton *BtnOK, *BtnChange, *BtnCancel;

    // Fills the labels from the target.
    void Fill();

protected:
    void showEvent(QShowEvent *e) override;
};

} // namespace Probe
