#pragma once
// Clock adjustment of a probe on a port of its own (the main window's is
// closed meanwhile), for the probe program and Pellam: the clock action
// reads the records not yet in the main data file into the actual files,
// compares the probe's clock with the PC's and, when they differ, saves the
// programming, erases the probe, sets its clock and programs recording,
// sensor settings, datum and alarms again. The memo shows each step; OK is
// offered once it succeeded, an error closes the dialog by itself.

#include "base/KVDialogForm.h"
#include "base/KVMessageBox.h"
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
    int32_t Count = 0; // progress reports of the action
    QString PortName;

    QPlainTextEdit *MemoLog;
    QPushButton *BtnOK;

    // Message boxes; tests answer them. The success note goes to
    // OnInformation when that is set.
    std::function<int(const QString &, TMsgDlgType, TMsgDlgButtons)> OnMessage;
    std::function<void(const QString &)> OnInformation;

    // Closes and opens the port; false when opening failed.
    bool OpenComPort();
    // Opens aPortName with the identity of the main window's packets, starts
    // the action and shows the dialog; the modal result is OK when the
    // adjustment succeeded.
    int Execute(const QString &aPortName, const TKVPkt &aSendIdentity, const TKVPkt &aReceiveIdentity);
    // The same on PortName, both packets with aIdentity's identity.
    int Execute(const TKVPkt &aIdentity);
    // From the erase until the probe is programmed again the probe must not
    // be left alone.
    bool IsCritical() const;

    void reject() override;

private:
    int Say(const QString &aText, TMsgDlgType aType);
    void Finish(int aResult);
    TKVTarget &fTarget;
    TKVTrace *fTrace;
};
