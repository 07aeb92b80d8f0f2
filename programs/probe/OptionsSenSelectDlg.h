#pragma once
// Sensor settings of all channels: a list of the sensors, each opened in the
// ordinary or the analog-input settings dialog. Everything is edited on
// copies of the sensors and committed on OK; Cancel leaves READ, WRITE and
// the display as they were.

#include "base/KVDialogForm.h"
#include "device/KVSensor.h"

#include <functional>
#include <vector>

class QCheckBox;
class QListWidget;
class QPushButton;
class TKVTarget;

namespace Probe {

class TOptionsSenDlgForm;
class TOptionsSenAIDlgForm;

// The list line of a sensor: an analog input's alias, or its name and the
// channel number; an ordinary sensor's name.
QString SensorListLine(const TSensor &aSensor, int aIndex);

class TOptionsSenSelectDlgForm : public TKVDialogForm {
public:
    TOptionsSenSelectDlgForm(TOptionsSenDlgForm *aSenDlg, TOptionsSenAIDlgForm *aAIDlg, QWidget *owner = nullptr);

    TKVTarget *pTarget = nullptr;
    std::vector<bool> IsFirst;

    void Prepare();
    // The options of the selected sensor through its dialog.
    void Options();
    void Commit();
    TSensor &Working(int aIndex) { return fWork.at(size_t(aIndex)); }

    // Runs a sensor dialog modally; true after OK. Tests replace it.
    std::function<bool(QDialog &)> OnSensorDialog;

    QListWidget *ListOfSen;
    QCheckBox *CheckSave;
    QPushButton *BtnOptions, *BtnOK, *BtnCancel;

protected:
    void showEvent(QShowEvent *e) override;

private:
    TOptionsSenDlgForm *fSenDlg;
    TOptionsSenAIDlgForm *fAIDlg;
    std::vector<TSensor> fWork;
};

} // namespace Probe
