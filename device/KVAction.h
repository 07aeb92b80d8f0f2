#pragma once
// Action step machine: the base of every operation that runs in numbered
// steps driven by events. The actions of one window share one timer, one
// send packet, one receive packet and one link; the window forwards every
// link report and timer tick to all of them, and only the running action
// reacts.
//
// Event codes handed to ExeHandler:
//   0 start or restart of the current step
//   1 a complete valid packet is in the receive packet
//   2 ACK received
//   3 NAK received
//   4 the shared action timer expired

#include "base/KVTrace.h"
#include "device/CommInt.h"
#include "device/KVComm.h"
#include "device/KVDetect.h"
#include "device/KVPkt.h"
#include "device/KVTCPIP.h"

#include <QString>
#include <QTimer>

#include <cstdint>
#include <functional>
#include <memory>

inline constexpr uint8_t kEvStart = 0;
inline constexpr uint8_t kEvPacket = 1;
inline constexpr uint8_t kEvAck = 2;
inline constexpr uint8_t kEvNak = 3;
inline constexpr uint8_t kEvTimer = 4;

// Wait between closing the port and reopening it at a new baud rate.
inline constexpr int kBaudSwitchDelayMs = 250;
// Wake-up burst lengths.
inline constexpr int kWakeUpSizeDefault = 100;
inline constexpr int kWakeUpSizeLong = 400;

class TKVAction;

// State shared by all actions of the program (main thread only), shown in
// the device programs' administrator status bar.
inline QString ActiveActionName;
inline int LastFailedCmd = -1;
inline int ResetCount = 0;

class TKVAction {
public:
    using TOnActionAgain = std::function<void(TKVAction *Sender, int AAction, int AInfo)>;
    using TOnActionCancel = TOnActionAgain;
    using TOnActionTimeout = TOnActionAgain;
    using TOnActionError = TOnActionAgain;
    using TOnActionOK = TOnActionAgain;
    using TOnActionReset = TOnActionAgain;
    using TOnActionTcpIpWrite = std::function<void(TKVAction *Sender, const uint8_t *Buf, int Len)>;
    using TOnBaudChanged = std::function<void(TKVAction *Sender, TBaudrate Baud)>;
    using TOnActionMessage = std::function<void(TKVAction *Sender, const QString &Text)>;
    using TOnActionBeep = std::function<void(TKVAction *Sender)>;

    TKVAction();
    virtual ~TKVAction();
    TKVAction(const TKVAction &) = delete;
    TKVAction &operator=(const TKVAction &) = delete;

    TOnActionAgain OnActionAgain;
    TOnActionCancel OnActionCancel;
    TOnActionTimeout OnActionTimeout;
    TOnActionError OnActionError;
    TOnActionOK OnActionOK;
    TOnActionReset OnActionReset;
    TOnActionTcpIpWrite OnActionTcpIpWrite;
    TOnBaudChanged OnBaudChanged;
    TOnActionMessage OnActionMessage;
    // With BeepOnReset, every failed step asks the window for a beep: the
    // action itself has no display to beep on.
    TOnActionBeep OnActionBeep;

    QString Name; // component name, for ActiveActionName
    bool WakeUp400 = false;
    bool UseTcpIp = false;
    bool UseWakeUp = true;
    QTimer *Timer = nullptr;     // shared, not owned
    TKVPktOUT *SPkt = nullptr;   // shared, not owned
    TKVPktIN *RPkt = nullptr;    // shared, not owned
    TKVComm *Comm = nullptr;     // serial link, not owned
    TKVTcpIp *TcpIp = nullptr;   // TCP/IP link, not owned
    TKVDetect *Detect = nullptr; // the window's receiver, not used here
    TKVTrace *Trace = nullptr;   // the owner's trace, for link failures; not owned
    int Credit = 0;
    bool Enabled = false;
    QString Info;
    bool BeepOnReset = false;
    int WakeUpSize = kWakeUpSizeDefault;

    int IsCredit = 0; // attempts left in this run
    int Action = 0;   // current step; -1 when ended
    int Index = 0;    // free for the owner

    // Descendants call the base first, then run step Action with AWhat when
    // Enabled, and return Action. The base stops the shared timer when this
    // action is running: every step that waits again re-arms it.
    virtual int ExeHandler(uint8_t AWhat);

    void Start();
    void StartTo(int AAction);
    void StartAgain(int AAction);
    void Stop();
    void TerminateOK(int AInfo);
    void TerminateError(int AInfo);
    void TerminateCancel(int AInfo);
    void TerminateTimeout(int AInfo);
    // A failed step: restart from AAction while the credit lasts, else end
    // with an error. AFailedCmd >= 0 is remembered in LastFailedCmd.
    void Reset(int AAction, int AFailedCmd);

    void SetTimer(int ATimeout);
    void SetTimerTo(int ATimeout, int AAction);

    void Send(int ATimeout);
    void SendTo(int ATimeout, int AAction);
    void SendByte(int ATimeout, uint8_t AByte);
    void WakeUp(int ADelay);
    void WakeUpTo(int ADelay, int AAction);
    void WakeUp400x(int ADelay);
    void WakeUpTo400(int ADelay, int AAction);

    // Switches the serial link to ABaud, then runs AThen, the rest of the
    // calling step. The port is closed and set to the new rate at once and
    // reopened kBaudSwitchDelayMs later on a timer of the action's own, so
    // the window's thread never waits; OnBaudChanged follows the reopen, then
    // AThen while the same run of the action goes on. With no port, or the
    // rate already set, AThen runs at once and nothing is reported. A port
    // that cannot be changed or reopened ends a running action with
    // OnActionError (AThen is not run); an idle action passes a failure to
    // close or set the rate on as the port's ECommError, and a failed reopen
    // is traced.
    void SwitchBaudrate(TBaudrate ABaud, std::function<void()> AThen = {});
    void SwitchBaudrateByIndex(int ABaud, std::function<void()> AThen = {});
    // True from a rate change until the port is open again.
    bool IsSwitchingBaudrate() const;

protected:
    // Completes what must be done before the action reports its end or is
    // stopped (the files a read wrote made durable); false turns a
    // successful end into an error.
    virtual bool FinishWork() { return true; }

    virtual void DoActionAgain(int AAction, int AInfo);
    virtual void DoActionCancel(int AAction, int AInfo);
    virtual void DoActionTimeout(int AAction, int AInfo);
    virtual void DoActionError(int AAction, int AInfo);
    virtual void DoActionOK(int AAction, int AInfo);
    virtual void DoActionReset(int AAction, int AInfo);
    virtual void DoActionTcpIpWrite(const uint8_t *Buf, int Len);
    virtual void DoActionMessage(const QString &Text);

    void TraceFailure(const QString &text);

private:
    void PurgeLink();
    void StopTimer();
    void WriteWakeUp(int count);
    void WriteBytes(const uint8_t *buf, int len, int bufSize);
    void Terminate(int AInfo, void (TKVAction::*raise)(int, int));
    void ReopenAfterBaudSwitch();
    void BaudSwitchFailed(const ECommError &e);

    // Counts starts and ends, so a rate change finishing after its run was
    // stopped (or the action started anew) does not go on with that run.
    unsigned fRun = 0;
    unsigned fBaudRun = 0;
    TBaudrate fBaudAfterSwitch = br9600;
    std::function<void()> fAfterBaudSwitch;
    std::unique_ptr<QTimer> fBaudTimer;
};
