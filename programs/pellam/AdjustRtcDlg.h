#pragma once
// Clock adjustment: on a port of its own (the main window's is closed
// meanwhile) the clock action reads the records not yet in the main data
// file into the actual files, compares the probe's clock with the PC's and,
// when they differ, saves the programming, erases the probe, sets its clock
// and programs recording, sensor settings, datum and alarms again. The log
// box shows each step.

#include "base/KVDialogForm.h"
#include "device/KVActionPBB.h"
#include "device/KVComm.h"
#include "device/KVDetect.h"
#include "device/KVPkt.h"
#include "programs/pellam/DlgTools.h"

#include <QTimer>
#include <cstdint>

class QPlainTextEdit;
class QPushButton;
class TKVTarget;
class TKVTrace;

namespace Pellam {

class TAdjustRtcDlgForm : public TKVDialogForm {
public:
    TAdjustRtcDlgForm(TKVTarget &aTarget, TKVTrace *aTrace, QWidget *owner = nullptr);
    ~TAdjustRtcDlgForm() override;

    uint32_t First = 0;
    int32_t Count = 0;
    uint32_t ReadFrom = 0, ReadTo = 0x7FFFFFFF;

    TKVComm ComPB;
    TKVPktIN RPkt;
    TKVPktOUT SPkt;
    TKVDetect DetectPkt;
    TKVRtcPBB RtcPB;
    QTimer TimAction;
    QPlainTextEdit *MemoLog;
    QPushButton *BtnOK;
    TMessageFn OnMessage;

    // Opens aPortName with the identity of the main window's packets and
    // runs the adjustment; OK when the user closed it after the end.
    int Execute(const QString &aPortName, const TKVPkt &aSendIdentity, const TKVPkt &aReceiveIdentity);
    // From the erase until the probe is programmed again the probe must
    // not be left alone.
    bool IsCritical() const;
    void reject() override;

private:
    void Finish(int aResult);
    TKVTarget &fTarget;
    TKVTrace *fTrace;
};

} // namespace Pellam
