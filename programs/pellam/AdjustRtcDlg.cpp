/*
 * Runs a probe's clock adjustment over a serial port in a modal dialog and logs its messages. The
 * constructor wires the link once: received characters go to DetectPkt, whose packet, ACK and NAK
 * callbacks drive RtcPB together with the timer. Execute takes the identities, opens the port and
 * starts the action after a delay. Success enables the OK button, failure closes the dialog with
 * mrCancel, and from the erase on reject refuses to close it.
 */
#include "programs/pellam/AdjustRtcDlg.h"

#include "base/KVLocalization.h"
#include "base/KVTrace.h"
#include "device/CommInt.h"
#include "device/KVProbeLink.h"
#include "device/KVTarget.h"

#include <QHBoxLayout>
#include <QPlainTextEdit>
#include <QPushButton>
#include <QScrollBar>
#include <QVBoxLayout>

namespace Pellam {

namespace {
constexpr int kSettleMs = 500;
constexpr int kRtcCredit = 3;
// The clock action's steps from the erase on (the programming follows it).
constexpr int kFirstEraseStep = 40;
} // namespace

TAdjustRtcDlgForm::TAdjustRtcDlgForm(TKVTarget &aTarget, TKVTrace *aTrace, QWidget *owner)
    : TKVDialogForm(owner), fTarget(aTarget), fTrace(aTrace)
{
    setObjectName(QStringLiteral("AdjustRtcDlg"));
    setWindowTitle(LangText("RTC Anpassung", "RTC adjustment"));
    setMinimumSize(460, 340);
    auto *outer = new QVBoxLayout(this);
    MemoLog = new QPlainTextEdit(this);
    MemoLog->setObjectName(QStringLiteral("MemoLog"));
    MemoLog->setReadOnly(true);
    MemoLog->setVerticalScrollBarPolicy(Qt::ScrollBarAlwaysOn);
    outer->addWidget(MemoLog, 1);
    auto *row = new QHBoxLayout;
    row->addStretch();
    BtnOK = new QPushButton(QStringLiteral("OK"), this);
    BtnOK->setObjectName(QStringLiteral("BtnOK"));
    connect(BtnOK, &QPushButton::clicked, this, [this] { Finish(mrOk); });
    row->addWidget(BtnOK);
    outer->addLayout(row);

    SetUpProbeLink(SPkt, RPkt, DetectPkt);
    AttachAction(RtcPB, TimAction, SPkt, RPkt, ComPB, DetectPkt, aTrace, kRtcCredit);
    RtcPB.UseWakeUp = true;
    RtcPB.WakeUpSize = 100;
    RtcPB.WakeUp400 = false;
    RtcPB.UseTcpIp = false;
    RtcPB.BeepOnReset = false;
    RtcPB.LimnTarget = &aTarget;
    DetectPkt.OnRsComPkt = [this](TKVDetect *) { RtcPB.ExeHandler(kEvPacket); };
    DetectPkt.OnRsComACK = [this](TKVDetect *) { RtcPB.ExeHandler(kEvAck); };
    DetectPkt.OnRsComNAK = [this](TKVDetect *) { RtcPB.ExeHandler(kEvNak); };
    connect(&TimAction, &QTimer::timeout, this, [this] { RtcPB.ExeHandler(kEvTimer); });
    ComPB.OnRxChar = [this](TCustomComm *, uint32_t count) { FeedReceiver(ComPB, DetectPkt, nullptr, count, QString()); };
    // The dump takes the smaller of iSizeMax and the buffer's size, so it does not read past
    // SPkt.Data.
    ComPB.OnTxEmpty = [this](TCustomComm *) {
        if (fTrace && fTrace->TraceLevel >= kTraceLevelLink)
            fTrace->TraceIt(kTraceLevelLink, svINFO,
                            QStringLiteral("SND: ") + HexBytes(SPkt.Data.data(), int(std::min<size_t>(SPkt.iSizeMax, sizeof(SPkt.Data)))));
    };
    // The cursor is moved to the end first, because a click in the memo moves it. insertPlainText
    // continues the last line where appendPlainText would begin a new paragraph, so the dots of
    // OnActionAgain follow the text.
    RtcPB.OnActionMessage = [this](TKVAction *, const QString &text) {
        MemoLog->moveCursor(QTextCursor::End);
        MemoLog->insertPlainText(QString(text).replace(QStringLiteral("\r\n"), QStringLiteral("\n")));
        MemoLog->verticalScrollBar()->setValue(MemoLog->verticalScrollBar()->maximum());
    };
    RtcPB.OnActionAgain = [this](TKVAction *, int, int) {
        ++Count;
        if (RtcPB.StartTime < fTarget.Time.iLast) {
            MemoLog->moveCursor(QTextCursor::End);
            MemoLog->insertPlainText(QStringLiteral("."));
        }
    };
    // The dialog stays open so that the log can be read; BtnOK, disabled since Execute, is now the
    // way to mrOk.
    RtcPB.OnActionOK = [this](TKVAction *, int, int) {
        if (fTrace)
            fTrace->TraceIt(6, svINFO, QStringLiteral("RtcPB OK"));
        BtnOK->setEnabled(true);
        Say(OnMessage,
            LangText("Die RTC Anpassung wurde erfolgreich beendet.\r\nBitte kontrollieren Sie nun Abstich und stellen diesen\r\nbei Bedarf neu ein.",
                     "The RTC adjustment was completed successfully.\r\nPlease check the datum now and adjust it\r\nif necessary."),
            mtInformation, {mbOK});
    };
    RtcPB.OnActionError = [this](TKVAction *, int, int) {
        if (fTrace)
            fTrace->TraceIt(1, svERROR, QStringLiteral("RtcPB action failed"));
        Finish(mrCancel);
    };
    // A reset is only traced; unlike an error it does not close the dialog.
    RtcPB.OnActionReset = [this](TKVAction *, int, int) {
        if (fTrace)
            fTrace->TraceIt(1, svERROR, QStringLiteral("RtcPB RESET"));
    };
}

TAdjustRtcDlgForm::~TAdjustRtcDlgForm()
{
    RtcPB.Enabled = false;
    RtcPB.Stop();
    ComPB.Close();
}

int TAdjustRtcDlgForm::Execute(const QString &aPortName, const TKVPkt &aSendIdentity, const TKVPkt &aReceiveIdentity)
{
    Count = 0;
    MemoLog->clear();
    // Only the three identity fields are taken over; the rest of both packets stays as it was set
    // up.
    SPkt.CheckID = aSendIdentity.CheckID;
    SPkt.SerialID = aSendIdentity.SerialID;
    SPkt.TypeID = aSendIdentity.TypeID;
    RPkt.CheckID = aReceiveIdentity.CheckID;
    RPkt.SerialID = aReceiveIdentity.SerialID;
    RPkt.TypeID = aReceiveIdentity.TypeID;
    try {
        ComPB.Close();
        ComPB.SetDeviceName(aPortName);
        ComPB.SetBaudRate(br9600);
        ComPB.Open();
    } catch (const ECommError &e) {
        // A port held elsewhere is told, not passed over in silence.
        if (fTrace)
            fTrace->TraceIt(1, svERROR, aPortName + QStringLiteral(": ") + e.Message);
        // No action has been started and the modal loop is not entered; the caller gets the same
        // mrCancel as after a cancelled run.
        Say(OnMessage, LangText("Die Schnittstelle kann nicht initialisiert werden", "Cannot initialize interface"), mtError, {mbOK});
        return mrCancel;
    }
    RtcPB.StartTime = ReadFrom;
    RtcPB.StopTime = ReadTo;
    RtcPB.RegisterAccess = true;
    BtnOK->setEnabled(false);
    // ShowModal below does not return until the dialog ends, so the start is queued and runs 500
    // ms later in its event loop. If the dialog has been closed by then, isVisible keeps the
    // action from starting on the closed port.
    QTimer::singleShot(kSettleMs, this, [this] {
        if (isVisible())
            RtcPB.Start();
    });
    return ShowModal();
}

// Step 39 can still be cancelled, step 40 cannot. Once Enabled is cleared the step number no
// longer counts.
bool TAdjustRtcDlgForm::IsCritical() const { return RtcPB.Enabled && RtcPB.Action >= kFirstEraseStep; }

// Qt sends Esc and the window's close button here, so both are held back in the critical steps.
void TAdjustRtcDlgForm::reject()
{
    if (IsCritical()) {
        Say(OnMessage,
            LangText("Die Sonde wird gerade gelöscht und neu programmiert.\r\nBitte warten Sie, bis die Anpassung beendet ist.",
                     "The probe is being erased and programmed again.\r\nPlease wait until the adjustment has ended."),
            mtWarning, {mbOK});
        return;
    }
    Finish(mrCancel);
}

// Does not ask IsCritical, since OnActionError has to end the dialog at whatever step it fails.
// Enabled goes off first, then the action is stopped before the port it uses is closed.
void TAdjustRtcDlgForm::Finish(int aResult)
{
    RtcPB.Enabled = false;
    RtcPB.Stop();
    ComPB.Close();
    done(aResult);
}

} // namespace Pellam
