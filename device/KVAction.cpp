/*
 * Provides the machinery shared by operations that run in numbered steps. A start loads the
 * credit, sets the step and calls ExeHandler; the step then writes to the serial or TCP/IP link
 * and arms the shared timer, and the next event calls ExeHandler again. A failed step goes through
 * Reset, which restarts or ends the run, and an end disables the action before its event is
 * raised. The run counter fRun ties a delayed baud rate change to the run that asked for it.
 */
#include "device/KVAction.h"

#include <algorithm>
#include <utility>
#include <vector>

namespace {
// Trace level of link failures: shown at the lowest trace level.
constexpr int kTraceLevelFailure = 1;
} // namespace

TKVAction::TKVAction() = default;
TKVAction::~TKVAction() = default;

// The timer is shared, so only an enabled action may stop it; an idle one that gets the same event
// would otherwise cancel the running action's time-out.
int TKVAction::ExeHandler(uint8_t) {
    if (Enabled)
        StopTimer();
    return -1;
}

void TKVAction::StopTimer() {
    if (Timer)
        Timer->stop();
}

// Throws away old serial input and unsent output, so that bytes from an earlier exchange are not
// taken for the answer to the next request. A TCP/IP link is left as it is.
void TKVAction::PurgeLink() {
    if (UseTcpIp || !Comm)
        return;
    Comm->PurgeIn();
    Comm->PurgeOut();
}

void TKVAction::Start() { StartTo(0); }

// Action and Enabled must be set before ExeHandler is called, because descendants run a step only
// while Enabled and pick it by Action.
void TKVAction::StartTo(int AAction) {
    ++fRun;
    PurgeLink();
    IsCredit = Credit;
    Action = AAction;
    Enabled = true;
    ExeHandler(kEvStart);
}

// Continues a running action as a new run with full credit. OnActionAgain is raised first, so it
// still reports the step just finished and not AAction.
void TKVAction::StartAgain(int AAction) {
    DoActionAgain(Action, 0);
    ++fRun;
    IsCredit = Credit;
    PurgeLink();
    Action = AAction;
    Enabled = true;
    ExeHandler(kEvStart);
}

void TKVAction::Stop() {
    ++fRun;
    StopTimer();
    Enabled = false;
    Action = -1;
    FinishWork();
}

// FinishWork comes before the event so that its failure can still turn an OK into an error. Action
// is set to -1 only afterwards, which lets the event report the step where the run ended.
void TKVAction::Terminate(int AInfo, void (TKVAction::*raise)(int, int)) {
    ++fRun;
    StopTimer();
    Enabled = false;
    if (!FinishWork() && raise == &TKVAction::DoActionOK)
        raise = &TKVAction::DoActionError;
    (this->*raise)(Action, AInfo);
    Action = -1;
}

void TKVAction::TerminateOK(int AInfo) { Terminate(AInfo, &TKVAction::DoActionOK); }
void TKVAction::TerminateError(int AInfo) { Terminate(AInfo, &TKVAction::DoActionError); }
void TKVAction::TerminateCancel(int AInfo) { Terminate(AInfo, &TKVAction::DoActionCancel); }
void TKVAction::TerminateTimeout(int AInfo) { Terminate(AInfo, &TKVAction::DoActionTimeout); }

// Credit counts attempts, not repeats: with Credit 3 the first and second failure leave 2 and 1
// and restart, the third leaves 0 and ends with an error. Credit 0 fails at once. The restart runs
// step AAction inside this call, so the caller must not touch the step afterwards.
void TKVAction::Reset(int AAction, int AFailedCmd) {
    if (BeepOnReset && OnActionBeep)
        OnActionBeep(this);
    ++ResetCount;
    if (AFailedCmd >= 0)
        LastFailedCmd = AFailedCmd;
    DoActionReset(Action, IsCredit);
    if (IsCredit > 0)
        --IsCredit;
    if (IsCredit > 0) {
        PurgeLink();
        Action = AAction;
        ExeHandler(kEvStart);
    } else {
        TerminateError(0);
    }
}

void TKVAction::SetTimer(int ATimeout) {
    if (ATimeout <= 0 || !Timer)
        return;
    Timer->setInterval(ATimeout);
    Timer->start();
}

// The timer event serves both as a time-out and as a plain delay; the step set here decides which
// one it means.
void TKVAction::SetTimerTo(int ATimeout, int AAction) {
    SetTimer(ATimeout);
    Action = AAction;
}

void TKVAction::TraceFailure(const QString &text) {
    if (Trace)
        Trace->TraceIt(kTraceLevelFailure, svERROR, (Name.isEmpty() ? QString() : Name + QStringLiteral(": ")) + text);
}

void TKVAction::WriteBytes(const uint8_t *buf, int len, int bufSize) {
    // A port error must not escape from a timer or port event: it is traced
    // and the step then fails by its time-out like any unanswered request.
    try {
        if (UseTcpIp && TcpIp) {
            TcpIp->Send(buf, len);
            DoActionTcpIpWrite(buf, len);
        } else if (Comm) {
            Comm->Send(buf, len, bufSize);
        }
    } catch (const ECommError &e) {
        TraceFailure(QStringLiteral("send failed: %1").arg(e.Message));
    }
}

// The receive packet is emptied before the write so that the answer starts in a clean one. The
// timer is armed first as well, since a port error is only traced and the time-out then has to
// fail the step.
void TKVAction::Send(int ATimeout) {
    if (RPkt)
        RPkt->Clear();
    SetTimer(ATimeout);
    if (!SPkt)
        return;
    WriteBytes(SPkt->Data.data(), static_cast<int>(SPkt->iSizeMax), static_cast<int>(kPktDataSize));
}

void TKVAction::SendTo(int ATimeout, int AAction) {
    Send(ATimeout);
    Action = AAction;
}

void TKVAction::SendByte(int ATimeout, uint8_t AByte) {
    if (RPkt)
        RPkt->Clear();
    SetTimer(ATimeout);
    WriteBytes(&AByte, 1, 1);
}

void TKVAction::WriteWakeUp(int count) {
    count = std::clamp(count, 0, static_cast<int>(kPktDataSize));
    if (RPkt)
        RPkt->Clear();
    const std::vector<uint8_t> zeros(static_cast<size_t>(count), 0);
    try {
        if (UseTcpIp && TcpIp) {
            TcpIp->WakeUp(zeros.data(), count);
            DoActionTcpIpWrite(zeros.data(), count);
        } else if (Comm) {
            Comm->WakeUp(zeros.data(), count);
        }
    } catch (const ECommError &e) {
        TraceFailure(QStringLiteral("wake-up failed: %1").arg(e.Message));
    }
}

// The timer is armed even when UseWakeUp is off, so the step still moves on after ADelay.
void TKVAction::WakeUp(int ADelay) {
    if (UseWakeUp)
        WriteWakeUp(WakeUpSize);
    SetTimer(ADelay);
}

void TKVAction::WakeUpTo(int ADelay, int AAction) {
    WakeUp(ADelay);
    Action = AAction;
}

void TKVAction::WakeUp400x(int ADelay) {
    if (UseWakeUp)
        WriteWakeUp(kWakeUpSizeLong);
    SetTimer(ADelay);
}

void TKVAction::WakeUpTo400(int ADelay, int AAction) {
    WakeUp400x(ADelay);
    Action = AAction;
}

void TKVAction::SwitchBaudrate(TBaudrate ABaud, std::function<void()> AThen) {
    if (!Comm || Comm->BaudRate() == ABaud) {
        if (AThen)
            AThen();
        return;
    }
    try {
        Comm->Close();
        Comm->SetBaudRate(ABaud);
    } catch (const ECommError &e) {
        // The port stays closed. A running action ends here with its error
        // event instead of the exception leaving the timer or port event; a
        // caller outside an action gets the exception as from the port.
        BaudSwitchFailed(e);
        if (!Enabled)
            throw;
        TerminateError(0);
        return;
    }
    // Remembers which run asked for the change; a Stop or new start during the delay changes fRun
    // and thereby drops AThen.
    fBaudRun = fRun;
    fBaudAfterSwitch = ABaud;
    fAfterBaudSwitch = std::move(AThen);
    if (!fBaudTimer) {
        fBaudTimer = std::make_unique<QTimer>();
        fBaudTimer->setSingleShot(true);
        QObject::connect(fBaudTimer.get(), &QTimer::timeout, [this] { ReopenAfterBaudSwitch(); });
    }
    fBaudTimer->start(kBaudSwitchDelayMs);
}

void TKVAction::SwitchBaudrateByIndex(int ABaud, std::function<void()> AThen) {
    SwitchBaudrate(TKVComm::IndexToBaudrateType(ABaud), std::move(AThen));
}

bool TKVAction::IsSwitchingBaudrate() const { return fBaudTimer && fBaudTimer->isActive(); }

void TKVAction::BaudSwitchFailed(const ECommError &e) {
    TraceFailure(QStringLiteral("baud rate change failed: %1").arg(e.Message));
}

// The port is reopened even if the run has ended meanwhile, so the link is not left closed. The
// continuation is moved out first because it may itself ask for another rate change and store a
// new one.
void TKVAction::ReopenAfterBaudSwitch() {
    const std::function<void()> then = std::exchange(fAfterBaudSwitch, nullptr);
    const bool sameRun = Enabled && fBaudRun == fRun;
    if (!Comm)
        return;
    try {
        Comm->Open();
    } catch (const ECommError &e) {
        BaudSwitchFailed(e);
        if (sameRun)
            TerminateError(0);
        return;
    }
    if (OnBaudChanged)
        OnBaudChanged(this, fBaudAfterSwitch);
    // Tested again because OnBaudChanged may have stopped or restarted the action.
    if (then && Enabled && fBaudRun == fRun)
        then();
}

void TKVAction::DoActionAgain(int AAction, int AInfo) {
    if (OnActionAgain)
        OnActionAgain(this, AAction, AInfo);
}
void TKVAction::DoActionCancel(int AAction, int AInfo) {
    if (OnActionCancel)
        OnActionCancel(this, AAction, AInfo);
}
void TKVAction::DoActionTimeout(int AAction, int AInfo) {
    if (OnActionTimeout)
        OnActionTimeout(this, AAction, AInfo);
}
void TKVAction::DoActionError(int AAction, int AInfo) {
    if (OnActionError)
        OnActionError(this, AAction, AInfo);
}
void TKVAction::DoActionOK(int AAction, int AInfo) {
    if (OnActionOK)
        OnActionOK(this, AAction, AInfo);
}
void TKVAction::DoActionReset(int AAction, int AInfo) {
    if (OnActionReset)
        OnActionReset(this, AAction, AInfo);
}
void TKVAction::DoActionTcpIpWrite(const uint8_t *Buf, int Len) {
    if (OnActionTcpIpWrite)
        OnActionTcpIpWrite(this, Buf, Len);
}
void TKVAction::DoActionMessage(const QString &Text) {
    if (OnActionMessage)
        OnActionMessage(this, Text);
}
