#pragma once
// Clock adjustment on a port of its own (the main window closes its port
// meanwhile): the clock action reads the data not yet read, compares the
// probe's clock with the PC's, sets it and programs the recording again. The
// memo shows its progress; OK is offered once it succeeded, an error closes
// the dialog by itself.

#include "base/KVDialogForm.h"
#include "device/KVActionPBB.h"
#include "device/KVComm.h"
#include "device/KVDetect.h"
#include "device/KVPkt.h"

#include <QTimer>
#include <cstdint>
#include <functional>

class QPlainTextEdit;
class QPushButton;
class TKVTarget;
class TKVTrace;

namespace Probe {

class TAdjustRtcDlgForm : public TKVDialogForm {
public:
    TAdjustRtcDlgForm(TKVTarget &aTarget, TKVTrace *aTrace, QWidget *owner = nullptr);
    ~TAdjustRtcDlgForm() override;

    TKVComm ComPB;
    TKVPktOUT SPkt;
    TKVPktIN RPkt;
    TKVDetect DetectPkt;
    QTimer TimAction;
    TKVRtcPBB RtcPB;
    uint32_t ReadFrom = 0, ReadTo = 0x7FFFFFFF, First = 0;
    QString PortName;

    QPlainTextEdit *MemoLog;
    QPushButton *BtnOK;

    // Closes and opens the port; false when opening failed.
    bool OpenComPort();
    // Opens the port, starts the action and shows the dialog; the modal
    // result is OK when the adjustment succeeded. aIdentity: the main
    // window's packets to copy.
    int Execute(const TKVPkt &aIdentity);
    // The success note; tests replace it.
    std::function<void(const QString &)> OnInformation;

    void reject() override;

private:
    void Finish(int aResult);
    TKVTarget &fTarget;
    TKVTrace *fTrace;
    int fProgress = 0;
};

} // namespace Probe
