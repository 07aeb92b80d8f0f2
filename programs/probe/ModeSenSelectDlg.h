#pragma once
// Normalisation and datum of all sensors: a datum for the pressure sensor, a
// normalisation zero for any other. The dialog works on copies of the
// sensors' data sets and commits them on OK (pending sets for jobs 14 and
// 15, the parameters shown at once); a cancelled dialog leaves every
// sensor's READ, WRITE and the display as they were.

#include "base/KVDialogForm.h"
#include "device/KVSensor.h"

#include <functional>
#include <vector>

class QListWidget;
class QPushButton;
class TKVTarget;

namespace Probe {

class TModeSenSelectDlgForm : public TKVDialogForm {
public:
    explicit TModeSenSelectDlgForm(QWidget *owner = nullptr);

    TKVTarget *pTarget = nullptr;

    // What showing does: the list, working copies of READ, first line.
    void Prepare();
    void SelectLine(int aRow);
    void Normalise();
    void Datum();
    // The working copies into the sensors (called on OK).
    void Commit();
    // The working pending set of sensor aIndex.
    const TSensorData &Pending(int aIndex) const { return fWrite.at(size_t(aIndex)); }

    // Inputs; tests replace them. Each returns true after OK.
    std::function<bool(uint8_t aSensorID, uint8_t aUnitID, bool aIsAI, const QString &aAliasUnit, double &aValue)>
        OnEditREL;
    std::function<bool()> OnWarnTOC;
    std::function<bool(double &aMetres)> OnEditTOC;

    QListWidget *ListOfSen;
    QPushButton *BtnRel, *BtnTOC, *BtnOK, *BtnCancel;

protected:
    void showEvent(QShowEvent *e) override;

private:
    std::vector<TSensorData> fWrite;
};

} // namespace Probe
