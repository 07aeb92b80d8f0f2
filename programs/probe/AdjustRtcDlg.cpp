/*
 * Runs one probe action, RtcPB, over a serial port while a modal dialog shows its messages.
 * Execute takes the probe's identity, opens the port and starts the action shortly after the
 * dialog appears; PortName, ReadFrom and ReadTo must be set before. Received bytes go from ComPB
 * through FeedReceiver to DetectPkt, whose packet, ACK and NAK events drive RtcPB together with
 * the timer. Success enables the OK button, an error closes the dialog, and closing stops the
 * action and the port.
 */
#include "programs/probe/AdjustRtcDlg.h"

#include "base/KVLocalization.h"
#include "base/KVMessageBox.h"
#include "base/KVTrace.h"
#include "device/CommInt.h"
#include "device/KVProbeLink.h"
#include "device/KVTarget.h"

#include <QHBoxLayout>
#include <QPlainTextEdit>
#include <QPushButton>
#include <QVBoxLayout>

namespace Probe {

namespace {
constexpr int kRtcCredit = 3;
constexpr int kSettleMs = 500; // the probe's line settles before and after
const TKVTextPairs kPairs{{"RTC Anpassung", "RTC adjustment"}};
} // namespace

TAdjustRtcDlgForm::TAdjustRtcDlgForm(TKVTarget &aTarget, TKVTrace *aTrace, QWidget *owner)
    : TKVDialogForm(owner), fTarget(aTarget), fTrace(aTrace) {
    setObjectName(QStringLiteral("AdjustRtcDlgForm"));
    setWindowTitle(QStringLiteral("RTC Anpassung"));
    auto *outer = new QVBoxLayout(this);
    MemoLog = new QPlainTextEdit(this);
    MemoLog->setObjectName(QStringLiteral("MemoLog"));
    MemoLog->setReadOnly(true);
    MemoLog->setMinimumSize(380, 200);
    outer->addWidget(MemoLog);
    auto *row = new QHBoxLayout;
    row->addStretch();
    BtnOK = AddResultButton(QStringLiteral("OK"), mrOk, QStringLiteral("BtnOK"));
    row->addWidget(BtnOK);
    outer->addLayout(row);

    SetUpProbeLink(SPkt, RPkt, DetectPkt);
    AttachAction(RtcPB, TimAction, SPkt, RPkt, ComPB, DetectPkt, aTrace, kRtcCredit);
    RtcPB.LimnTarget = &aTarget;
    DetectPkt.OnRsComPkt = [this](TKVDetect *) { RtcPB.ExeHandler(kEvPacket); };
    DetectPkt.OnRsComACK = [this](TKVDetect *) { RtcPB.ExeHandler(kEvAck); };
    DetectPkt.OnRsComNAK = [this](TKVDetect *) { RtcPB.ExeHandler(kEvNak); };
    connect(&TimAction, &QTimer::timeout, this, [this] { RtcPB.ExeHandler(kEvTimer); });
    ComPB.OnRxChar = [this](TCustomComm *, uint32_t count) {
        FeedReceiver(ComPB, DetectPkt, fTrace, count, QStringLiteral("REC: "));
    };
    ComPB.OnTxEmpty = [this](TCustomComm *) {
        // The hex text is built only when the trace level asks for it, and its length is capped at
        // the packet buffer so that a larger iSizeMax cannot read past it.
        if (fTrace && fTrace->TraceLevel >= kTraceLevelLink)
            fTrace->TraceIt(kTraceLevelLink, svINFO,
                            QStringLiteral("SND: ") +
                                HexBytes(SPkt.Data.data(), int(std::min<size_t>(SPkt.iSizeMax, sizeof(SPkt.Data)))));
    };
    RtcPB.OnActionAgain = [this](TKVAction *, int, int) {
        if (RtcPB.StartTime < fTarget.Time.iLast)
            MemoLog->insertPlainText(QStringLiteral("."));
    };
    RtcPB.OnActionMessage = [this](TKVAction *, const QString &aText) {
        // The insertion happens at the cursor, so it is moved to the end first; otherwise a click
        // into the log would put the text in the middle.
        MemoLog->moveCursor(QTextCursor::End);
        MemoLog->insertPlainText(QString(aText).replace(QStringLiteral("\r\n"), QStringLiteral("\n")));
    };
    RtcPB.OnActionOK = [this](TKVAction *, int, int) {
        if (fTrace)
            fTrace->TraceIt(6, svINFO, QStringLiteral("RtcPB OK"));
        // The enabled button is also the mark of success: reject reads it to choose between mrOk
        // and mrCancel.
        BtnOK->setEnabled(true);
        const QString text = LangText("Die RTC Anpassung wurde erfolgreich beendet.\r\nBitte kontrollieren Sie nun "
                                      "Abstich und stellen diesen\r\nbei Bedarf neu ein.",
                                      "The RTC adjustment was completed successfully.\r\nPlease check the datum now "
                                      "and adjust it\r\nif necessary.");
        if (OnInformation)
            OnInformation(text);
        else
            ShowMsgDlg(text, mtInformation, {mbOK});
    };
    RtcPB.OnActionError = [this](TKVAction *, int, int) {
        if (fTrace)
            fTrace->TraceIt(1, svERROR, QStringLiteral("RtcPB action failed"));
        Finish(mrCancel);
    };
    RtcPB.OnActionReset = [this](TKVAction *, int, int) {
        if (fTrace)
            fTrace->TraceIt(1, svERROR, QStringLiteral("RtcPB RESET"));
    };
    // Covers the ways of closing that do not pass through Finish. After Finish the same calls run
    // a second time, so stopping and closing must bear being repeated.
    connect(this, &QDialog::finished, this, [this] {
        RtcPB.Enabled = false;
        RtcPB.Stop();
        ComPB.Close();
    });
}

TAdjustRtcDlgForm::~TAdjustRtcDlgForm() {
    RtcPB.Stop();
    ComPB.Close();
}

bool TAdjustRtcDlgForm::OpenComPort() {
    ComPB.Close();
    try {
        ComPB.SetDeviceName(PortName);
        ComPB.SetBaudRate(br9600);
        ComPB.Open();
    } catch (const ECommError &) {
        return false;
    }
    return true;
}

int TAdjustRtcDlgForm::Execute(const TKVPkt &aIdentity) {
    TranslateForm(this);
    // Both packets carry the same identity, the one to send and the one to receive.
    SPkt.CheckID = RPkt.CheckID = aIdentity.CheckID;
    SPkt.SerialID = RPkt.SerialID = aIdentity.SerialID;
    SPkt.TypeID = RPkt.TypeID = aIdentity.TypeID;
    fProgress = 0;
    MemoLog->clear();
    if (!OpenComPort())
        return mrCancel;
    RtcPB.StartTime = ReadFrom;
    RtcPB.StopTime = ReadTo;
    RtcPB.RegisterAccess = true;
    BtnOK->setEnabled(false);
    // The delay runs inside ShowModal's event loop. If the user closes the dialog within these 500
    // ms, the visibility test keeps the action from starting on a closed port.
    QTimer::singleShot(kSettleMs, this, [this] {
        if (isVisible())
            RtcPB.Start();
    });
    return ShowModal();
}

// Stops the action before the port is closed, so that no timer or packet event works on a closed
// port, and only then ends the dialog with the result.
void TAdjustRtcDlgForm::Finish(int aResult) {
    RtcPB.Enabled = false;
    RtcPB.Stop();
    ComPB.Close();
    done(aResult);
}

// Closing while the action runs stops it; the data read so far stays in the
// actual files for the main window to merge.
void TAdjustRtcDlgForm::reject() { Finish(BtnOK->isEnabled() ? mrOk : mrCancel); }

} // namespace Probe
