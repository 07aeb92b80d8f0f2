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

    TKVAction() = default;
    virtual ~TKVAction() = default;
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

    QString Name;          // component name, for ActiveActionName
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

    // Close, set the rate, wait, reopen, report. False when the port could
    // not be reopened while the action runs: it has then ended with
    // OnActionError and the calling step must return without sending. An
    // idle action passes the port's ECommError on.
    bool SetBaudrate(TBaudrate ABaud);
    bool SetBaudrateByIndex(int ABaud);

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
};
