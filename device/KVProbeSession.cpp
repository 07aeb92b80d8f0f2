/*
 * Runs the conversation with a probe as a queue of jobs. A timer tick lets the queue call a job
 * handler, which fills the shared output packet or the parameters of one action and starts it;
 * that action's result handler then informs the window through optional callbacks and, unless the
 * window has to do it, releases the queue for the next job. Simple commands share one action and
 * one packet, so their results are told apart by the job dispatched last. Settings to send are
 * read from the shared target when a job starts, so they must be filled in before that. With
 * continuous polling a finished value read queues the next one, and the queueing methods take care
 * not to start a second such chain.
 */
#include "device/KVProbeSession.h"

#include "base/KVDecl_MDLV2.h"
#include "base/KVLocalization.h"
#include "base/KVTime.h"
#include "base/KVValue.h"
#include "device/KVMakePBB.h"
#include "device/KVProbeLink.h"

#include <QDateTime>

#include <algorithm>

using namespace ProbeJobs;

namespace {

// Retry credits: a failed step is tried again while the credit lasts.
constexpr int kQueryCredit = 2;
constexpr int kRecordCredit = 3;
constexpr int kControlCredit = 2;
constexpr int kAlarmCredit = 2;
constexpr int kReadCredit = 5;
// Alarm switch flags: bits 2 (low limit) and 3 (high limit).
constexpr bool kAlarmLimitsOn = true;
constexpr int kTraceLevelUserText = 3;
constexpr int32_t kUnitMetre = 36;

// Takes the local clock of this computer, not the clock of the probe. The logs use it where a
// start time of 0 means that the probe starts at once.
QString NowText(const QString &aFormat) { return QDateTime::currentDateTime().toString(aFormat); }

// "GND = 1.23m " or "GND n.def. " (unit 0: the height is not defined).
QString HeightText(const char *aLabel, int32_t aValue, uint8_t aUnit) {
    if (aUnit == 0)
        return QString::fromLatin1(aLabel) + QStringLiteral(" n.def. ");
    // Converts in two steps, from the stored unit to the base unit and from there to metres, so
    // heights held in different units appear alike in the log. The trailing blank is part of the
    // text.
    return QString::fromLatin1(aLabel) +
           QString::asprintf(" = %.2fm ", ValFromBaseUnit(kUnitMetre, ValToBaseUnit(aUnit, aValue)));
}

QString StatusProgramming() {
    return LangText("Datenlogger wird programmiert, bitte warten ...", "Programming data logger, please wait ...");
}

} // namespace

// The texts are looked up by job number because the commands listed here all end in the same two
// handlers, CmdOK and CmdError. An empty message keeps a failure out of the message box, and an
// empty success text means that CmdOK either logs a line of its own or logs nothing. A success
// text added to a job that has its own case in CmdOK would not appear, since only the default
// branch there reads it.
TKVCommandTexts CommandResultTexts(int aJob) {
    switch (aJob) {
    case kJobCalcWrite:
        return {QStringLiteral("Set TOC mode failed"),
                LangText("Abstich konnte nicht gespeichert werden", "Datum could not be saved"),
                {}};
    case kJobCalcRead: return {QStringLiteral("Read TOC data failed"), {}, {}};
    case kJobRecErase:
        return {QStringLiteral("Erase record data failed"),
                LangText("Datenlogger-Sonde konnte nicht gelöscht werden", "Data logger probe could not be deleted"),
                QStringLiteral("Probe memory erased.")};
    case kJobRecSuspend:
        return {QStringLiteral("Suspend recording failed"),
                LangText("Aufzeichnung konnte nicht pausiert werden", "Recording could not be paused"),
                QStringLiteral("Recording suspended.")};
    case kJobRecStart:
        return {QStringLiteral("Start recording failed"),
                LangText("Aufzeichnung konnte nicht gestartet werden", "Recording could not be started"),
                {}};
    case kJobRecInfoWrite:
        return {
            QStringLiteral("Write location data failed"),
            LangText("Messstellendaten konnten nicht geändert werden", "Measurement point data could not be changed"),
            {}};
    case kJobRecInfoRead: return {QStringLiteral("Read location data failed"), {}, {}};
    case kJobAlarmOn:
        return {QStringLiteral("Activating alarm function failed"),
                LangText("Alarmfunktion konnte nicht aktiviert werden.", "Alarm function could not be activated."),
                LangText("Alarmfunktion aktiviert", "Alarm function activated")};
    case kJobAlarmOff:
        return {QStringLiteral("Deactivating alarm function failed"),
                LangText("Alarmfunktion konnte nicht deaktiviert werden.", "Alarm function could not be deactivated."),
                LangText("Alarmfunktion deaktiviert", "Alarm function deactivated")};
    // Without a message text a failed alarm reset is traced and passed to OnCommandFailed, but
    // OnError is not called.
    case kJobAlarmReset:
        return {QStringLiteral("CmdPB action failed"),
                {},
                LangText("Alarmfunktion zurück gesetzt", "Alarm function reset")};
    case kJobAlarmPreset:
        return {QStringLiteral("Changing alarm port presets failed"),
                LangText("Einstellungen Alarmausgang konnten nicht geändert werden.",
                         "Alarm output settings could not be changed."),
                LangText("Einstellungen Alarmausgang wurden geändert", "Alarm output settings were changed")};
    case kJobUserText:
        return {QStringLiteral("Saving user text failed"),
                LangText("Protokolltext konnte nicht gespeichert werden", "Log text could not be saved"),
                {}};
    // Catches the commands without an entry above, such as the clearing of pending control tasks:
    // a failure leaves only the general trace line, and a success is not logged.
    default: return {QStringLiteral("CmdPB action failed"), {}, {}};
    }
}

// Link is declared before the references ComPB, SPkt, RPkt, DetectPkt and TimAction, which bind to
// its members, so it has to stay the first of them in the class. The trace, log and options are
// kept as plain pointers, are not deleted here and must outlive the session; the handlers test
// each for null before use. The policy is copied, so later changes to the caller's object have no
// effect.
TKVProbeSession::TKVProbeSession(TKVTrace *aTrace, TKVLog *aLog, TKVProbeOptionsEnv *aOptions,
                                 const TKVProbeSessionPolicy &aPolicy)
    : Link(aTrace), Trace(aTrace), Log(aLog), Options(aOptions), Policy(aPolicy) {
    WireLink();
    WireJobs();
    WireResults();
}

// The timers stop first, so that no further tick can dispatch a job or step an action while the
// rest is taken down. Only then are the actions disabled and the port closed. Unlike StopAll this
// does not call Stop on the actions.
TKVProbeSession::~TKVProbeSession() {
    TimNext.stop();
    TimAction.stop();
    for (TKVAction *a : fActions)
        a->Enabled = false;
    ComPB.Close();
}

void TKVProbeSession::Attach(TKVAction &a, int aCredit) { Link.Attach(a, aCredit); }

// Registers the actions with the link and in fActions, which StopAll and the destructor walk. A
// new action needs a row in both tables: without the first it is neither attached nor stopped,
// without the second it runs under an empty or default name. A credit of 0 means that a failed
// step is not repeated by the action; for value reads and commands the recovery is done by
// queueing new jobs instead, in RetryPoll and CmdError.
void TKVProbeSession::WireLink() {
    const std::pair<TKVAction *, int> credits[] = {{&QueryPB, kQueryCredit},
                                                   {&ValuePB, 0},
                                                   {&RecordPB, kRecordCredit},
                                                   {&ReadPB, kReadCredit},
                                                   {&ControlPB, kControlCredit},
                                                   {&CmdPB, 0},
                                                   {&ReadAlarmPB, kAlarmCredit},
                                                   {&WriteAlarmPB, kAlarmCredit},
                                                   {&ReadSenOptPB, 0},
                                                   {&WriteSenOptPB, 0},
                                                   {&DelayPB, 0},
                                                   {&WakeUpPB, 0}};
    for (const auto &[a, credit] : credits) {
        Attach(*a, credit);
        fActions.push_back(a);
    }
    // The administrator bar names the action that runs by its component name.
    const std::pair<TKVAction *, const char *> names[] = {
        {&QueryPB, "QueryPB"},           {&ValuePB, "ValuePB"},
        {&RecordPB, "RecordPB"},         {&ReadPB, "ReadPB"},
        {&ControlPB, "ControlPB"},       {&CmdPB, "CmdPB"},
        {&ReadAlarmPB, "ReadAlarmPB"},   {&WriteAlarmPB, "WriteAlarmPB"},
        {&ReadSenOptPB, "ReadSenOptPB"}, {&WriteSenOptPB, "WriteSenOptPB"},
        {&DelayPB, "DelayPB"},           {&WakeUpPB, "WakeUpPB"}};
    for (const auto &[a, name] : names)
        a->Name = QString::fromLatin1(name);
    // The actions share one target, so what one of them reads is at once visible to the others and
    // to the handlers below. CmdPB gets none: its answers are put into the target by CmdOK.
    QueryPB.Target = &KDL;
    ValuePB.Target = &KDL;
    RecordPB.Target = &KDL;
    RecordPB.DoReset = true;
    ControlPB.Target = &KDL;
    ReadAlarmPB.LimnTarget = &KDL;
    WriteAlarmPB.LimnTarget = &KDL;
    ReadSenOptPB.Target = &KDL;
    WriteSenOptPB.Target = &KDL;
    ReadPB.LimnTarget = &KDL;

    // Jobs are dispatched from this tick, so a job inserted into an idle queue may wait up to 250
    // ms before it starts. The interval is set here, but the timer runs only after StartQueue.
    TimNext.setInterval(kQueueTickMs);
    QObject::connect(&TimNext, &QTimer::timeout, &TimNext, [this] { Exec.Execute(); });
    Exec.Trace = Trace;
}

void TKVProbeSession::TraceJob(const char *aName) {
    if (Trace)
        Trace->TraceIt(kTraceLevelJobs, svINFO, QStringLiteral("Entering ") + QString::fromLatin1(aName));
}

// Writes a trace line and nothing else: the queue is not released and KeepDisabled stays as it is,
// so a reset does not count as the end of a job.
void TKVProbeSession::Reset(const char *aName) {
    if (Trace)
        Trace->TraceIt(kTraceLevelResets, svERROR, QString::fromLatin1(aName) + QStringLiteral(" RESET"));
}

// An empty text is passed on as well; the result handlers use it to take back the text shown while
// their job ran.
void TKVProbeSession::Status(const QString &aText) {
    if (OnStatusText)
        OnStatusText(aText);
}

void TKVProbeSession::Grey() {
    if (OnGreyDisplay)
        OnGreyDisplay();
}

// The caller must have built its packet in SPkt before. The reply time-out and the active name are
// set ahead of Start, so they already hold for whatever Start sets off. An empty status leaves the
// text on display as it is, unlike a direct call of Status with an empty text.
void TKVProbeSession::StartCmd(int aReplyMs, const QString &aStatus) {
    CmdPB.DelayTime = aReplyMs;
    ActiveActionName = CmdPB.Name;
    CmdPB.Start();
    if (!aStatus.isEmpty())
        Status(aStatus);
}

namespace {
// Counterpart of StartCmd for actions that carry their own parameters; these must be set before
// the call. Being a template, it calls Start as the concrete action type declares it.
template <class A> void Run(A &aAction) {
    ActiveActionName = aAction.Name;
    aAction.Start();
}
} // namespace

// Gives each job of the queue its handler. The arguments are the job's start value, delay and, for
// some alarm jobs, a further parameter, but several jobs use these slots for something else, as
// noted at each. A handler only starts the work and returns; the end is reported later through
// WireResults.
void TKVProbeSession::WireJobs() {
    // Asked anew for each job, so a change in the options takes effect with the next command.
    // Without options the user word is 0.
    const auto user = [this] { return Options ? Options->UserWord() : uint16_t(0); };
    // Forces a channel into the valid range before it is narrowed to a byte: -1, the value for no
    // pressure channel, becomes 0 and not 255, and kMaxSensors becomes kMaxSensors - 1.
    const auto channel = [](int32_t aChn) { return uint8_t(std::clamp(aChn, 0, int(kMaxSensors) - 1)); };
    Exec.OnQuery = [this](TKVExecPBB *, int32_t, int32_t) {
        TraceJob("ExecQuery");
        // The set is emptied first, since it still holds the types of the previous query. Ids
        // outside the set, such as -1, are skipped silently, because setting a bit beyond the end
        // of a bitset throws.
        QueryPB.ReqTypeID.reset();
        for (int id : Policy.RequestedTypes)
            if (id >= 0 && id < int(QueryPB.ReqTypeID.size()))
                QueryPB.ReqTypeID.set(size_t(id));
        QueryPB.ReqTypeIDAdd.reset();
        QueryPB.ReqTypeIDAdd.set(0);
        // The condition groups as (QueryAtMaxBaud && Options), so the options are read only if
        // they exist. In the other cases 0 is passed, which leaves the query at its starting rate.
        QueryPB.MaxBaud = Policy.QueryAtMaxBaud && Options ? Options->iMaxBaud : 0;
        if (OnQueryStart)
            OnQueryStart();
        Run(QueryPB);
    };
    Exec.OnValue = [this](TKVExecPBB *, int32_t aStartAt, int32_t) {
        TraceJob("ExecValue");
        ActiveActionName = ValuePB.Name;
        // Uses StartTo in place of Run to hand over the job's start value, which is why the active
        // name has to be set by hand.
        ValuePB.StartTo(aStartAt);
        Status(QString());
    };
    Exec.OnRecord = [this, user](TKVExecPBB *, int32_t, int32_t) {
        TraceJob("ExecRecord");
        // Set again for each job, so that a value changed since the last programming does not
        // carry over.
        RecordPB.DoReset = true;
        RecordPB.User = user();
        Run(RecordPB);
        Status(StatusProgramming());
    };
    Exec.OnControl = [this, user](TKVExecPBB *, int32_t, int32_t) {
        TraceJob("ExecControl");
        if (OnControlStart)
            OnControlStart();
        ControlPB.User = user();
        Run(ControlPB);
        if (Policy.ControlStatus)
            Status(Policy.ControlStatus());
    };
    // Goes out as a simple command, so its end arrives in CmdOK or CmdError and not in the
    // handlers of ControlPB.
    Exec.OnControlClear = [this](TKVExecPBB *, int32_t, int32_t) {
        TraceJob("ExecControlClear");
        MakeCmdPBB(SPkt, PBB::kCmdCtrlPrepare);
        StartCmd(kCmdReplyMs,
                 LangText("Anstehende Steueraufgaben werden gelöscht!", "Pending control tasks will be deleted!"));
    };
    Exec.OnDelay = [this](TKVExecPBB *, int32_t aStartAt, int32_t aDelay) {
        if (Trace)
            Trace->TraceIt(kTraceLevelJobs, svINFO, QStringLiteral("Entering ExecDelay [Delay=%1]").arg(aDelay));
        DelayPB.DelayTime = aDelay;
        ActiveActionName = DelayPB.Name;
        DelayPB.StartTo(aStartAt);
    };
    // With a handler set, the session starts no action for this job and so cannot see its end: the
    // window has to call Exec.SignalOK itself when its dialog is finished. Without one the job is
    // released at once, or it would hold up those behind it. The clock job below works the same
    // way.
    Exec.OnRead = [this](TKVExecPBB *, int32_t, int32_t) {
        if (OnRead)
            OnRead();
        else
            Exec.SignalOK();
    };
    Exec.OnReadAuto = [this](TKVExecPBB *, int32_t, int32_t) {
        TraceJob("ExecReadAuto");
        // The window names the files (StartReadAuto); without it nothing is read.
        if (OnReadAuto)
            OnReadAuto();
        else
            Exec.SignalOK();
    };
    Exec.OnRtc = [this](TKVExecPBB *, int32_t, int32_t) {
        if (OnRtc)
            OnRtc();
        else
            Exec.SignalOK();
    };
    // The delay slot carries the datum in millimetres here, not a time: 1230 stands for 1.23 m.
    // DatumMetres is not sent; it only appears in the log line of CmdOK, so the window must set
    // both to the same height.
    Exec.OnCalcWrite = [this, user](TKVExecPBB *, int32_t, int32_t aDelay) {
        TraceJob("ExecCalcWrite");
        // The datum (mm) with the pressure it refers to (Pa), as the value
        // read just before measured it.
        MakeCalcWritePBB(SPkt, true, user(), PresentPressurePa(KDL, PrsSensor), aDelay, kUnitPascal, kUnitMillimetre,
                         uint8_t(std::max(0, PrsSensor)));
        StartCmd(kCmdReplyMs);
    };
    // Here the delay slot carries the channel number. The answer is stored by CmdOK under
    // PrsSensor, so both must name the same channel.
    Exec.OnCalcRead = [this, channel](TKVExecPBB *, int32_t, int32_t aDelay) {
        TraceJob("ExecCalcRead");
        MakeCalcReadPBB(SPkt, channel(aDelay));
        StartCmd(kCmdReplyMs);
    };
    Exec.OnWriteSenOpt = [this, user](TKVExecPBB *, int32_t, int32_t) {
        WriteSenOptPB.User = user();
        Run(WriteSenOptPB);
    };
    Exec.OnReadSenOpt = [this](TKVExecPBB *, int32_t, int32_t) { Run(ReadSenOptPB); };
    // Erasing gets a reply time of 15000 ms where the other recording commands get 2000 ms; with
    // the shorter one a long erase would be reported as failed.
    Exec.OnRecErase = [this](TKVExecPBB *, int32_t, int32_t) {
        TraceJob("ExecRecErase");
        Grey();
        MakeCmdPBB(SPkt, PBB::kCmdErase);
        StartCmd(kEraseReplyMs, LangText("Aufzeichnung und Daten werden gelöscht, bitte warten ...",
                                         "Deleting recording and data, please wait ..."));
    };
    Exec.OnRecSuspend = [this, user](TKVExecPBB *, int32_t, int32_t) {
        TraceJob("ExecRecSuspend");
        Grey();
        MakeRecSuspendPBB(SPkt, user());
        StartCmd(kCmdReplyMs,
                 LangText("Aufzeichnung wird pausiert, bitte warten ...", "Pausing recording, please wait ..."));
    };
    // The start value sent is the one queued with the job. ResumeStart is used only for the log
    // line in CmdOK and has to agree with it, or the log names another time than the probe
    // received.
    Exec.OnRecStart = [this, user](TKVExecPBB *, int32_t aStartAt, int32_t) {
        TraceJob("ExecRecStart");
        Grey();
        MakeRecStartPBB(SPkt, user(), uint32_t(aStartAt));
        StartCmd(kCmdReplyMs,
                 LangText("Aufzeichnung wird fortgesetzt, bitte warten ...", "Resuming recording, please wait ..."));
    };
    // Reads the location from the write half of the target when the job starts, not when it was
    // queued. Changes made to it while the job still waits are therefore sent too.
    Exec.OnRecInfoWrite = [this, user](TKVExecPBB *, int32_t, int32_t) {
        TraceJob("ExecRecInfoWrite");
        const TInfo &w = KDL.WRITE.INFO;
        MakeRecInfoWritePBB(SPkt, user(), w.iGOKUnit, w.sMPName, w.sTSName, uint16_t(w.iAngle),
                            uint32_t(w.iMediaDensity), w.iROK, w.iGOK, w.iROKUnit);
        StartCmd(kCmdReplyMs);
    };
    Exec.OnRecInfoRead = [this](TKVExecPBB *, int32_t, int32_t) {
        TraceJob("ExecRecInfoRead");
        MakeCmdPBB(SPkt, PBB::kCmdLocationRead);
        StartCmd(kCmdReplyMs);
    };
    Exec.OnAlarmWrite = [this, user](TKVExecPBB *, int32_t, int32_t) {
        TraceJob("ExecAlarmWrite");
        WriteAlarmPB.User = user();
        // Channel and enable flag come from session members and not from the job's arguments. Two
        // alarm writes queued together would both use the values set last.
        WriteAlarmPB.SenIndex = AlarmSenIndex;
        WriteAlarmPB.EnableNow = AlarmEnableNow;
        Run(WriteAlarmPB);
    };
    Exec.OnAlarmRead = [this](TKVExecPBB *, int32_t, int32_t) {
        TraceJob("ExecAlarmRead");
        Run(ReadAlarmPB);
    };
    // The channel arrives in the fourth argument. Both limit flags are switched together: this job
    // sends both as on, the next one both as off.
    Exec.OnAlarmOn = [this, user, channel](TKVExecPBB *, int32_t, int32_t, int32_t aParam) {
        TraceJob("ExecAlarmOn");
        Grey();
        MakeAlarmOnOffPBB(SPkt, user(), channel(aParam), kAlarmLimitsOn, kAlarmLimitsOn);
        StartCmd(kCmdReplyMs, LangText(" Alarmfunktion wird aktiviert, bitte warten ...",
                                       " Activating alarm function, please wait ..."));
    };
    Exec.OnAlarmOff = [this, user, channel](TKVExecPBB *, int32_t, int32_t, int32_t aParam) {
        TraceJob("ExecAlarmOff");
        Grey();
        MakeAlarmOnOffPBB(SPkt, user(), channel(aParam), !kAlarmLimitsOn, !kAlarmLimitsOn);
        StartCmd(kCmdReplyMs, LangText(" Alarmfunktion wird deaktiviert, bitte warten ...",
                                       " Deactivating alarm function, please wait ..."));
    };
    Exec.OnAlarmReset = [this, user, channel](TKVExecPBB *, int32_t, int32_t, int32_t aParam) {
        TraceJob("ExecAlarmReset");
        Grey();
        MakeAlarmResetPBB(SPkt, user(), channel(aParam));
        StartCmd(kCmdReplyMs, LangText(" Alarmfunktion wird gelöscht, bitte warten ...",
                                       " Deleting alarm function, please wait ..."));
    };
    Exec.OnAlarmPreset = [this, user](TKVExecPBB *, int32_t, int32_t) {
        TraceJob("ExecAlarmPreset");
        Grey();
        MakeAlarmPresetPBB(SPkt, user(), uint8_t(KDL.WRITE.ALARM.Mode), uint32_t(KDL.WRITE.ALARM.PulseWidth));
        StartCmd(kCmdReplyMs, LangText(" Einstellungen des Alarmausgangs werden geändert, bitte warten ...",
                                       " Changing alarm output settings, please wait ..."));
    };
    Exec.OnUserText = [this, user](TKVExecPBB *, int32_t, int32_t) {
        TraceJob("ExecUserText");
        // Cuts the entry to 26 characters, so a text of 30 loses its last four. CmdOK applies the
        // same cut, which keeps the log equal to what was sent.
        const QString text = UserText.left(kUserTextMaxChars);
        if (Trace)
            Trace->TraceIt(kTraceLevelUserText, svINFO, QStringLiteral("Try to save user text \"%1\"").arg(text));
        MakeUserTextPBB(SPkt, user(), text);
        StartCmd(kUserTextReplyMs, LangText("Protokolleintrag wird gespeichert ..", "Saving log entry .."));
    };
    Exec.OnWakeUp = [this](TKVExecPBB *, int32_t, int32_t) {
        // The output packet is shared with the commands, so the content of the last one is cleared
        // before the wake-up runs.
        SPkt.Clear();
        WakeUpPB.DelayTime = kWakeUpPauseMs;
        Run(WakeUpPB);
    };
}

// Connects the end of each action to the queue and the window. A job has to be released with
// SignalOK after a failure as well as after a success, or the jobs behind it would not get their
// turn. Where the session does not do this, the window must. KeepDisabled is cleared before the
// window's callback in the handlers that end a sequence, so the callback can already enable its
// actions again.
void TKVProbeSession::WireResults() {
    QueryPB.OnActionOK = [this](TKVAction *, int, int) {
        KeepDisabled = false;
        // From now on the value reads ask the identified probe.
        ValuePB.SerialID = KDL.MAIN.iSerialID;
        // A window that sets OnQueryOK takes over the release of the queue; SignalOK is called
        // here only if there is none.
        if (OnQueryOK)
            OnQueryOK();
        else
            Exec.SignalOK();
    };
    // The queue stays held after a failed query, so that nothing is sent to a probe that was not
    // identified. StartQuery, which begins with SignalOK, can start a new attempt.
    QueryPB.OnActionError = [this](TKVAction *, int, int) {
        if (OnQueryError)
            OnQueryError(QueryPB.IsNotRequested);
    };
    QueryPB.OnActionReset = [this](TKVAction *, int, int) { Reset("QueryPB"); };

    ValuePB.OnActionOK = [this](TKVAction *, int, int) {
        if (Trace)
            Trace->TraceIt(kTraceLevelJobs, svINFO, QStringLiteral("ValuePB OK"));
        Exec.SignalOK();
        // The pause and the next read are queued only after the finished read, which keeps a
        // single chain going. If a command was queued during this read, the flag is set: the read
        // then adds nothing, the flag is used up, and CmdOK or CmdError queues the next read after
        // the command.
        if (Policy.PollContinuously) {
            if (DropPollFollowUps)
                DropPollFollowUps = false;
            else {
                Exec.Insert(kJobDelay, 0, kPollPauseMs);
                Exec.Insert(kJobValue);
            }
        }
        if (OnPollDone)
            OnPollDone();
    };
    ValuePB.OnActionError = [this](TKVAction *, int, int) {
        // A failed read uses up the flag too. Left set, it would suppress the follow-ups of a
        // later, successful read and polling would stop.
        DropPollFollowUps = false;
        if (OnPollFailed)
            OnPollFailed();
        else
            RetryPoll();
    };
    ValuePB.OnActionReset = [this](TKVAction *, int, int) { Reset("ValuePB"); };
    // This report and the four after it are only passed on to the window. The queue is not touched
    // until the read ends in OnActionOK or OnActionError.
    ValuePB.OnValue = [this](TKVAction *, int, int) {
        if (OnValue)
            OnValue();
    };
    ValuePB.OnStatus = [this](TKVAction *, int, int) {
        if (OnStatus)
            OnStatus();
    };
    ValuePB.OnDataInfo = [this](TKVAction *, int, int) {
        if (OnDataInfo)
            OnDataInfo();
    };
    ValuePB.OnCtrlChanged = [this](TKVAction *, int, int) {
        if (OnCtrlChanged)
            OnCtrlChanged();
    };
    ValuePB.OnDevChanged = [this](TKVAction *, int, int) {
        if (OnDevChanged)
            OnDevChanged();
    };

    // A finished pause or wake-up has no result of its own; it just lets the next job start.
    DelayPB.OnActionOK = [this](TKVAction *, int, int) { Exec.SignalOK(); };
    WakeUpPB.OnActionOK = [this](TKVAction *, int, int) { Exec.SignalOK(); };

    CmdPB.OnActionOK = [this](TKVAction *, int, int) { CmdOK(); };
    CmdPB.OnActionError = [this](TKVAction *, int, int) { CmdError(); };
    CmdPB.OnActionReset = [this](TKVAction *, int, int) { Reset("CmdPB"); };

    RecordPB.OnActionOK = [this](TKVAction *, int, int) {
        // The log describes what was sent, so it takes the write half of the target. For the same
        // reason the UTC choice comes from bit 0x04 of the options just written. All values go
        // into one call of arg, which fills the places in a single pass, so a station name that
        // contains "%1" is not expanded again.
        const TTargetData &w = KDL.WRITE;
        const QString fmt = QStringLiteral("dd.MM.yy HH:mm:ss");
        const uint32_t start = w.CTRL[0].Start;
        if (Log)
            Log->LogIt(svINFO, QStringLiteral("Programmed for recording [%1/%2/%3,Sys=%4,Start=%5, %6, %7, %8")
                                   .arg(w.INFO.sTSName, w.INFO.sMPName, OwnerName, NowText(fmt),
                                        start == 0 ? NowText(fmt) : DevTimeText(start, (w.iOptions & 0x04u) != 0, fmt),
                                        SecondsToDurationStr(int32_t(w.CTRL[0].DELTA)),
                                        HeightText("GND", w.INFO.iGOK, w.INFO.iGOKUnit),
                                        HeightText("TOC", w.INFO.iROK, w.INFO.iROKUnit)));
        Status(QString());
        if (OnRecordDone)
            OnRecordDone(true);
        Exec.SignalOK();
    };
    // A failure is logged, reported to the window and shown before the queue is released, so the
    // next job does not start until these callbacks have returned.
    RecordPB.OnActionError = [this](TKVAction *, int, int) {
        if (Log)
            Log->LogIt(svERROR, QStringLiteral("Programming failed"));
        Status(QString());
        if (OnRecordDone)
            OnRecordDone(false);
        if (OnError)
            OnError(
                LangText("Programmierung konnte nicht durchgeführt werden!", "Programming could not be performed!"));
        Exec.SignalOK();
    };
    RecordPB.OnActionReset = [this](TKVAction *, int, int) { Reset("RecordPB"); };

    // A start of 0 is logged as the current time and an open end as "never", since neither is a
    // real date. The new interval is also copied into the read half, so displays are right before
    // the next read; if the active index is outside 0 to kMaxCtrl - 1, the first entry takes it.
    ControlPB.OnActionOK = [this](TKVAction *, int, int) {
        const TCtrl &c = KDL.WRITE.CTRL[0];
        const QString fmt = QStringLiteral("dd.MM.yy-HH:mm:ss");
        const bool utc = KDL.IsUTC();
        if (Log)
            Log->LogIt(svINFO,
                       QStringLiteral("Interval changed [Interval=%1, Start=%2 Stop=%3]")
                           .arg(SecondsToDurationStr(int32_t(c.DELTA)),
                                c.Start == 0 ? NowText(fmt) : DevTimeText(c.Start, utc, fmt),
                                c.Stop == kCtrlOpenEnd ? QStringLiteral("never") : DevTimeText(c.Stop, utc, fmt)));
        // The active interval is the one just sent.
        if (KDL.READ.iActiveCtrl < kMaxCtrl)
            KDL.READ.CTRL[KDL.READ.iActiveCtrl].DELTA = c.DELTA;
        else
            KDL.READ.CTRL[0].DELTA = c.DELTA;
        Status(QString());
        KeepDisabled = false;
        if (OnControlDone)
            OnControlDone(true);
        Exec.SignalOK();
    };
    ControlPB.OnActionError = [this](TKVAction *, int, int) {
        if (Log)
            Log->LogIt(svERROR, QStringLiteral("Set recording interval failed"));
        Status(QString());
        KeepDisabled = false;
        if (OnControlDone)
            OnControlDone(false);
        if (OnError)
            OnError(LangText("Der Messtakt konnte nicht geändert werden!",
                             "The measurement interval could not be changed!"));
        Exec.SignalOK();
    };
    ControlPB.OnActionReset = [this](TKVAction *, int, int) { Reset("ControlPB"); };

    WriteSenOptPB.OnActionOK = [this](TKVAction *, int, int) { Exec.SignalOK(); };
    // After a failed write the settings in the probe may be partly changed, so a value read
    // follows after a short pause. A successful write queues nothing here.
    WriteSenOptPB.OnActionError = [this](TKVAction *, int, int) {
        if (OnError)
            OnError(LangText("Die Einstellungen konnten nicht\r\nvollständig gespeichert werden.",
                             "The settings could not\r\nbe saved completely."));
        Exec.SignalOK();
        Exec.Insert(kJobDelay, 0, kPollPauseMs);
        Exec.Insert(kJobValue);
    };
    // The order is the same as in CmdOK: the finished job is released, the queue unlocked, and
    // only then the value read inserted. The failure handler below does the same and differs only
    // in the result it reports.
    ReadSenOptPB.OnActionOK = [this](TKVAction *, int, int) {
        Exec.SignalOK();
        Exec.UnLock();
        Exec.Insert(kJobValue);
        KeepDisabled = false;
        if (OnSenOptRead)
            OnSenOptRead(true);
    };
    ReadSenOptPB.OnActionError = [this](TKVAction *, int, int) {
        Exec.SignalOK();
        Exec.UnLock();
        Exec.Insert(kJobValue);
        KeepDisabled = false;
        if (OnSenOptRead)
            OnSenOptRead(false);
    };

    WriteAlarmPB.OnActionOK = [this](TKVAction *, int, int) {
        if (Log)
            Log->LogIt(svINFO, QStringLiteral("Set alarm function of sensor %1").arg(WriteAlarmPB.SenIndex));
        Status(QString());
        KeepDisabled = false;
        if (OnAlarmWritten)
            OnAlarmWritten(true);
        // The queue is released after the callback here, while the alarm read below releases it
        // first. Code in OnAlarmRead therefore already finds the queue free, code in
        // OnAlarmWritten does not.
        Exec.SignalOK();
    };
    WriteAlarmPB.OnActionError = [this](TKVAction *, int, int) {
        if (Log)
            Log->LogIt(svERROR, QStringLiteral("Set alarm function of sensor %1 failed").arg(WriteAlarmPB.SenIndex));
        Status(QString());
        KeepDisabled = false;
        if (OnAlarmWritten)
            OnAlarmWritten(false);
        Exec.SignalOK();
    };
    WriteAlarmPB.OnActionReset = [this](TKVAction *, int, int) { Reset("WriteAlarmPB"); };
    ReadAlarmPB.OnActionOK = [this](TKVAction *, int, int) {
        KeepDisabled = false;
        Status(QString());
        Exec.SignalOK();
        if (OnAlarmRead)
            OnAlarmRead(true);
    };
    ReadAlarmPB.OnActionError = [this](TKVAction *, int, int) {
        Status(QString());
        KeepDisabled = false;
        Exec.SignalOK();
        if (OnAlarmRead)
            OnAlarmRead(false);
    };
    ReadAlarmPB.OnActionReset = [this](TKVAction *, int, int) { Reset("ReadAlarmPB"); };

    // OnReadAutoDone receives true for a failure, the reverse of the other result callbacks, which
    // receive true for a success. The queue is not released here or in the error handler: the
    // window has to call SignalOK once it has finished with the files.
    ReadPB.OnActionOK = [this](TKVAction *, int, int) {
        if (Trace)
            Trace->TraceIt(kTraceLevelResets, svINFO, QStringLiteral("ReadPB OK"));
        if (OnReadAutoDone)
            OnReadAutoDone(false);
    };
    ReadPB.OnActionError = [this](TKVAction *, int, int) {
        if (Log)
            Log->LogIt(svERROR, QStringLiteral("Automatic data read out failed"));
        if (OnReadAutoDone)
            OnReadAutoDone(true);
    };
    ReadPB.OnActionReset = [this](TKVAction *, int, int) { Reset("ReadPB"); };
}

// Common end of the commands sent through StartCmd. Answers that carry data are stored first, then
// the window is told, then the queue goes on, so OnCommandDone already sees the new data in the
// target.
void TKVProbeSession::CmdOK() {
    if (Trace)
        Trace->TraceIt(kTraceLevelJobs, svINFO, QStringLiteral("OK"));
    // Kept in a local variable because the queue's current job can change once it is released
    // below. Until then the job dispatched last is still the one whose answer has arrived.
    const int job = ActualJob();
    const TKVCommandTexts t = CommandResultTexts(job);
    switch (job) {
    case kJobCalcWrite:
        if (Log)
            Log->LogIt(svINFO, QString::asprintf("Set TOC mode [%.2f m]", DatumMetres));
        break;
    case kJobCalcRead:
        // The calculation set is what marks the datum as defined: taking only
        // the parameters would leave the ROK, GOK and sea-level values at "-"
        // until the next query read the set again.
        if (CmdPB.RPkt && CmdPB.RPkt->What == pkData)
            ApplyCalcPBB(KDL, PrsSensor, *CmdPB.RPkt);
        break;
    case kJobRecStart: {
        const QString fmt = QStringLiteral("dd.MM.yy-HH:mm:ss");
        if (Log)
            Log->LogIt(svINFO, QStringLiteral("Recording started [%1]")
                                   .arg(ResumeStart == 0 ? NowText(fmt) : DevTimeText(ResumeStart, KDL.IsUTC(), fmt)));
        break;
    }
    case kJobRecInfoWrite: {
        const TInfo &i = KDL.WRITE.INFO;
        if (Log)
            Log->LogIt(svINFO, QStringLiteral("Set location data [%1, %2]")
                                   .arg(HeightText("GND", i.iGOK, i.iGOKUnit), HeightText("TOC", i.iROK, i.iROKUnit)));
        break;
    }
    // Only a data packet is taken over. Another kind of answer leaves the location as it was, but
    // the job still counts as done.
    case kJobRecInfoRead:
        if (CmdPB.RPkt && CmdPB.RPkt->What == pkData)
            TakeLocationAnswer(KDL, *CmdPB.RPkt);
        break;
    case kJobUserText:
        if (Log)
            Log->LogIt(svINFO, QStringLiteral("Text saved in probe [%1]").arg(UserText.left(kUserTextMaxChars)));
        break;
    default:
        if (!t.OkLog.isEmpty() && Log)
            Log->LogIt(svINFO, t.OkLog);
        break;
    }
    // The results of the jobs that end a sequence release the actions; a
    // write of the location is followed by its read.
    if (job != kJobRecInfoWrite && job != kJobCalcWrite)
        KeepDisabled = false;
    Status(QString());
    // Called while the queue is still held. A value read that the window queues in this callback
    // is found by QueuePollOnce below and not doubled.
    if (OnCommandDone)
        OnCommandDone(job);
    Exec.SignalOK();
    Exec.UnLock();
    // A command of several jobs comes through here once per job. If the read queued after the
    // first is still waiting when the second ends, no other is added. Without continuous polling a
    // read starts no chain, so it is inserted without a check.
    if (Policy.PollContinuously)
        QueuePollOnce();
    else
        Exec.Insert(kJobValue);
}

// Common failure end of the same commands. The message comes before SignalOK, so no further job
// starts while OnError has not returned. Jobs already waiting are not removed; the recovery steps
// are added to them.
void TKVProbeSession::CmdError() {
    const int job = ActualJob();
    const TKVCommandTexts t = CommandResultTexts(job);
    if (Trace)
        Trace->TraceIt(kTraceLevelResets, svERROR, t.FailTrace);
    Status(QString());
    if (OnCommandFailed)
        OnCommandFailed(job);
    if (!t.FailMessage.isEmpty() && OnError)
        OnError(t.FailMessage);
    Exec.SignalOK();
    // Gives the probe time before it is asked again: a pause of 500 ms and two wake-ups of 1000 ms
    // make at least 2.5 s until the value read, not counting the waits for the queue's tick.
    Exec.Insert(kJobDelay, 0, kPollPauseMs);
    Exec.Insert(kJobWakeUp);
    Exec.Insert(kJobWakeUp);
    // A window that polls all the time needs one value read to poll on; the
    // other reads twice, the second after the probe settled.
    if (Policy.PollContinuously) {
        QueuePollOnce();
    } else {
        Exec.Insert(kJobValue);
        Exec.Insert(kJobValue);
    }
    // Cleared for every failed job, also for the location and datum writes for which CmdOK keeps
    // it set, so a broken sequence cannot leave the window's actions disabled.
    KeepDisabled = false;
}

// Only starts the tick. Nothing is sent until a job is inserted, for a new connection by
// StartQuery.
void TKVProbeSession::StartQueue() { TimNext.start(); }

// Neither the queue timer nor the port is stopped, so a job inserted afterwards is still
// dispatched. Both flags are reset, as the results that would have cleared them will no longer
// come from the dropped jobs.
void TKVProbeSession::StopAll() {
    for (TKVAction *a : fActions) {
        a->Enabled = false;
        a->Stop();
    }
    Exec.Clear();
    KeepDisabled = false;
    DropPollFollowUps = false;
}

// The queue is unlocked before the first insert, and the jobs go in one by one in the order
// CommandJobs gives, so a write can be followed by the read that checks it.
void TKVProbeSession::QueueCommand(TCommand aCommand, const TCommandArgs &aArgs) {
    Exec.UnLock();
    for (const TJob &j : CommandJobs(aCommand, aArgs))
        Exec.Insert(j.What, j.StartAt, j.Delay, j.Param1);
    // Assigned and not just set: if no value read is running the flag becomes false, which also
    // removes a leftover from an earlier command. A read that is running will end without
    // follow-ups.
    if (Policy.PollContinuously)
        DropPollFollowUps = ValuePB.Enabled;
}

// Brings polling back after the user said no. If a value read is still running in continuous mode,
// it will do so itself, and the jobs added here would make a second chain.
void TKVProbeSession::DeclineCommand(TCommand aCommand) {
    Exec.UnLock();
    // A value read still running queues its own follow-ups.
    if (Policy.PollContinuously && ValuePB.Enabled)
        return;
    for (const TJob &j : DeclineJobs(aCommand, Policy.PollContinuously))
        Exec.Insert(j.What, j.StartAt, j.Delay, j.Param1);
}

// Looks through the waiting jobs from the oldest on. The queue is a ring, hence the modulo: with
// OutPtr at the last slot and two jobs waiting, the slots visited are the last one and then 0.
void TKVProbeSession::QueuePollOnce() {
    for (int i = 0; i < Exec.NumOfItem; ++i)
        if (const int what = Exec.Items[size_t((Exec.OutPtr + i) % kExecQueueSize)].What;
            what == kJobValue || what == kJobQuery) // a query queues the value read itself
            return;
    Exec.Insert(kJobValue);
}

// An empty queue gives true. A wake-up or a query counts as more than polling, but a pause does
// not, even if it was queued by the recovery in CmdError.
bool TKVProbeSession::OnlyPollingQueued() const {
    for (int i = 0; i < Exec.NumOfItem; ++i)
        if (const int what = Exec.Items[size_t((Exec.OutPtr + i) % kExecQueueSize)].What;
            what != kJobValue && what != kJobDelay)
            return false;
    return true;
}

// The failed read must be released first, since its error handler does not do so. The pause keeps
// a silent probe from being asked again without a break.
void TKVProbeSession::RetryPoll() {
    Exec.SignalOK();
    Exec.Insert(kJobDelay, 0, kPollPauseMs);
    Exec.Insert(kJobValue);
}

// Releases a job that may still hold the queue, such as a failed query. Waiting jobs are not
// dropped; a caller that wants an empty queue has to clear it before.
void TKVProbeSession::StartQuery() {
    Exec.SignalOK();
    Exec.Insert(kJobQuery);
}

// Meant to be called from OnReadAuto, while the job is active. Every parameter is set again, so
// nothing remains from an earlier read. The two files are passed as plain pointers and must stay
// valid until OnReadAutoDone reports the end.
void TKVProbeSession::StartReadAuto(uint32_t aFrom, TKVFileDTA *aData, TKVFileLOG *aLog) {
    ReadPB.LimnTarget = &KDL;
    ReadPB.User = 0;
    ReadPB.StartTime = aFrom;
    // The largest signed 32-bit value serves as the end time, so the read is in effect limited
    // only by its start.
    ReadPB.StopTime = 2147483647u;
    ReadPB.RegisterAccess = false;
    // Without options the read falls back to packets of 128 and, further down, to a maximum rate
    // of 0, the same value the query passes when it is not to change the rate.
    ReadPB.PktSize = Options ? Options->PacketSize() : 128;
    ReadPB.FileDTA = aData;
    ReadPB.FileLOG = aLog;
    ReadPB.MaxBaud = Options ? Options->iMaxBaud : 0;
    Run(ReadPB);
}
