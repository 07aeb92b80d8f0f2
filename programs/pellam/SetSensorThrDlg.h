#pragma once
// Alarm wizard of one channel, in Pellam's words and look: the quantity the
// limits refer to (level channel only), upper and lower limit, how an alarm
// is released again and whether monitoring starts at once. It reads the
// sensor's alarm set as read from the probe and fills its programming alarm
// set (WRITE), in the sensor's output unit; a value the probe's field cannot
// hold is refused. The wizard itself is views/'s; the names below are the
// ones Pellam's window and tests use.

#include "views/KVSetSensorThrDlg.h"

namespace Pellam {

class TSetSensorThrDlgForm : public TKVSetSensorThrDlgForm {
public:
    TSetSensorThrDlgForm(QWidget *owner = nullptr);

    static TKVSetSensorThrPolicy PellamPolicy();

    TKVTarget *&Target = pTarget;
    uint8_t &iAlarmUnitID = iThrUnitID;
    uint8_t &iAlarmModeID = iThrModeID;

    int Execute();
    void FormShow() { Prepare(); }
    void GetFromKDL() { TKVSetSensorThrDlgForm::GetFromKDL(iSenIndex); }
    void BtnNextClick() { Next(); }
    void BtnPrevClick() { Back(); }
    bool SaveToKDL() { return TKVSetSensorThrDlgForm::SaveToKDL(iSenIndex); }
    void BtnOKClick() { Programme(); }
    using TKVSetSensorThrDlgForm::reject;
};

} // namespace Pellam
