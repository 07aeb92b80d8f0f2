#pragma once
// Clock adjustment of a probe on the window's probe link (or, shown alone, a
// link of its own), for the probe program and Pellam: the clock action
// reads the records not yet in the main data file into the actual files,
// compares the probe's clock with the PC's and, when they differ, saves the
// programming, erases the probe, sets its clock and programs recording,
// sensor settings, datum and alarms again. The memo shows each step; OK is
// offered once it succeeded, an error closes the dialog by itself.

#include "base/KVDialogForm.h"
#include "base/KVMessageBox.h"
#include "device/KVActionPBB.h"
#include "device/KVPkt.h"
#include "device/KVProbeLink.h"

#include <cstdint>
#include <functional>
#include <memory>

class QPlainTextEdit;
class QPushButton;
class TKVTarget;
class TKVTrace;

class TAdjustRtcDlgForm : public TKVDialogForm {
public:
    // The adjustment on aLink, the window's link (its port stays open).
    TAdjustRtcDlgForm(TKVTarget &aTarget, TKVProbeLink &aLink, QWidget *owner = nullptr);
    // The adjustment on a link of the dialog's own, opened by Execute.
    TAdjustRtcDlgForm(TKVTarget &aTarget, TKVTrace *aTrace, QWidget *owner = nullptr);
    ~TAdjustRtcDlgForm() override;

    TKVProbeLink &Link;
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

    // Opens the port PortName (a port of the dialog's own is closed and
    // opened again; the window's stays as it is when open); false when
    // opening failed.
    bool OpenComPort();
    // Opens aPortName (a link of the dialog's own takes the identity of the
    // main window's packets), starts the action and shows the dialog; the
    // modal result is OK when the adjustment succeeded.
    int Execute(const QString &aPortName, const TKVPkt &aSendIdentity, const TKVPkt &aReceiveIdentity);
    // The same on PortName, both packets with aIdentity's identity.
    int Execute(const TKVPkt &aIdentity);
    // From the erase until the probe is programmed again the probe must not
    // be left alone.
    bool IsCritical() const;

    void reject() override;

private:
    TAdjustRtcDlgForm(TKVTarget &aTarget, std::unique_ptr<TKVProbeLink> aOwnLink, TKVProbeLink *aLink, QWidget *owner);
    int Say(const QString &aText, TMsgDlgType aType);
    void Finish(int aResult);
    std::unique_ptr<TKVProbeLink> fOwnLink; // set when the dialog has a link of its own
    TKVTarget &fTarget;
    TKVTrace *fTrace;
};
