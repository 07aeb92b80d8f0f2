/*
 * Runs the clock adjustment in a modal dialog. Execute opens the port, hands the reading range to
 * RtcPB and starts it after a short delay; from then on the action's callbacks drive the dialog,
 * writing to the memo, enabling OK on success or closing the dialog on error. Whether fOwnLink is
 * set decides if the port and the packet identities are the dialog's to change. OK, an error and a
 * permitted close end in Finish, which stops the action before the dialog returns its result.
 */
#include "views/KVAdjustRtcDlg.h"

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

namespace {
constexpr int kRtcCredit = 3;
constexpr int kSettleMs = 500; // the probe's line settles before and after
// The success line is traced at this level, failures and resets at level 1.
constexpr int kTraceLevelResult = 6;
} // namespace

// Passes no link to own, so fOwnLink stays empty and later code leaves the port open and the
// packet identities alone.
TAdjustRtcDlgForm::TAdjustRtcDlgForm(TKVTarget &aTarget, TKVProbeLink &aLink, QWidget *owner)
    : TAdjustRtcDlgForm(aTarget, nullptr, &aLink, owner) {}

TAdjustRtcDlgForm::TAdjustRtcDlgForm(TKVTarget &aTarget, TKVTrace *aTrace, QWidget *owner)
    : TAdjustRtcDlgForm(aTarget, std::make_unique<TKVProbeLink>(aTrace), nullptr, owner) {}

// The heap link moves into fOwnLink after Link refers to it; its address stays.
TAdjustRtcDlgForm::TAdjustRtcDlgForm(TKVTarget &aTarget, std::unique_ptr<TKVProbeLink> aOwnLink, TKVProbeLink *aLink,
                                     QWidget *owner)
    : TKVDialogForm(owner), Link(aLink ? *aLink : *aOwnLink), fOwnLink(std::move(aOwnLink)), fTarget(aTarget),
      fTrace(Link.Trace) {
    setObjectName(QStringLiteral("AdjustRtcDlgForm"));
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

    // The action needs the link before Execute can start it; the destructor undoes this with
    // Detach.
    Link.Attach(RtcPB, kRtcCredit);
    RtcPB.Name = QStringLiteral("RtcPB");
    RtcPB.LimnTarget = &aTarget;
    RtcPB.OnActionAgain = [this](TKVAction *, int, int) {
        ++Count;
        // Count rises with every report, but a dot is written only while the start of reading lies
        // before the target's last time, that is, while there are records to read.
        if (RtcPB.StartTime < fTarget.Time.iLast) {
            MemoLog->moveCursor(QTextCursor::End);
            MemoLog->insertPlainText(QStringLiteral("."));
        }
    };
    RtcPB.OnActionMessage = [this](TKVAction *, const QString &aText) {
        MemoLog->moveCursor(QTextCursor::End);
        MemoLog->insertPlainText(QString(aText).replace(QStringLiteral("\r\n"), QStringLiteral("\n")));
        MemoLog->verticalScrollBar()->setValue(MemoLog->verticalScrollBar()->maximum());
    };
    // Enabling OK is also the mark of success: reject() reads the button's state to choose its
    // result. It is set before the note is shown, so it already holds while a message box is open.
    RtcPB.OnActionOK = [this](TKVAction *, int, int) {
        if (fTrace)
            fTrace->TraceIt(kTraceLevelResult, svINFO, QStringLiteral("RtcPB OK"));
        BtnOK->setEnabled(true);
        const QString text = LangText("Die RTC Anpassung wurde erfolgreich beendet.\r\nBitte kontrollieren Sie nun "
                                      "Abstich und stellen diesen\r\nbei Bedarf neu ein.",
                                      "The RTC adjustment was completed successfully.\r\nPlease check the datum now "
                                      "and adjust it\r\nif necessary.");
        if (OnInformation)
            OnInformation(text);
        else
            Say(text, mtInformation);
    };
    // An error ends the dialog from here without asking the user; Finish does not go through
    // reject(), so the check for the critical phase cannot hold it back.
    RtcPB.OnActionError = [this](TKVAction *, int, int) {
        if (fTrace)
            fTrace->TraceIt(1, svERROR, QStringLiteral("RtcPB action failed"));
        Finish(mrCancel);
    };
    // A reset is only traced; the dialog stays open and OK keeps its state.
    RtcPB.OnActionReset = [this](TKVAction *, int, int) {
        if (fTrace)
            fTrace->TraceIt(1, svERROR, QStringLiteral("RtcPB RESET"));
    };
}

// Detaching must happen here in the body: fOwnLink is declared after RtcPB and so is destroyed
// before it, which would leave the action attached to a link that is gone.
TAdjustRtcDlgForm::~TAdjustRtcDlgForm() {
    RtcPB.Enabled = false;
    RtcPB.Stop();
    Link.Detach(RtcPB);
}

int TAdjustRtcDlgForm::Say(const QString &aText, TMsgDlgType aType) {
    return OnMessage ? OnMessage(aText, aType, {mbOK}) : ShowMsgDlg(aText, aType, {mbOK});
}

bool TAdjustRtcDlgForm::OpenComPort() {
    // Closing first makes OpenIfClosed really open PortName; a port still open from an earlier run
    // would otherwise be kept.
    if (fOwnLink)
        Link.ComPB.Close();
    try {
        Link.OpenIfClosed(PortName);
    } catch (const ECommError &e) {
        // A port held elsewhere is told, not passed over in silence.
        if (fTrace)
            fTrace->TraceIt(1, svERROR, PortName + QStringLiteral(": ") + e.Message);
        Say(LangText("Die Schnittstelle kann nicht initialisiert werden", "Cannot initialize interface"), mtError);
        return false;
    }
    return true;
}

int TAdjustRtcDlgForm::Execute(const TKVPkt &aIdentity) { return Execute(PortName, aIdentity, aIdentity); }

int TAdjustRtcDlgForm::Execute(const QString &aPortName, const TKVPkt &aSendIdentity, const TKVPkt &aReceiveIdentity) {
    TranslateForm(this);
    PortName = aPortName;
    Count = 0;
    MemoLog->clear();
    // Only a link of the dialog's own needs the identities; the window's link keeps those its
    // packets already carry.
    if (fOwnLink) {
        Link.SPkt.CheckID = aSendIdentity.CheckID;
        Link.SPkt.SerialID = aSendIdentity.SerialID;
        Link.SPkt.TypeID = aSendIdentity.TypeID;
        Link.RPkt.CheckID = aReceiveIdentity.CheckID;
        Link.RPkt.SerialID = aReceiveIdentity.SerialID;
        Link.RPkt.TypeID = aReceiveIdentity.TypeID;
    }
    if (!OpenComPort())
        return mrCancel;
    RtcPB.StartTime = ReadFrom;
    RtcPB.StopTime = ReadTo;
    RtcPB.RegisterAccess = true;
    // Stays disabled until OnActionOK, so closing the dialog earlier yields mrCancel.
    BtnOK->setEnabled(false);
    // The timer fires inside the modal loop started below. If the dialog was closed within the 500
    // ms, isVisible() is false and the action is not started on a dialog that has already ended.
    QTimer::singleShot(kSettleMs, this, [this] {
        if (isVisible())
            RtcPB.Start();
    });
    return ShowModal();
}

// Relies on the order of the action's states: stErase and whatever follows it count as critical.
// Enabled is tested too, so a state left over from a stopped action does not block closing.
bool TAdjustRtcDlgForm::IsCritical() const { return RtcPB.Enabled && RtcPB.Action >= TKVRtcPBB::stErase; }

// Closing while the action reads stops it; the data read so far stays in the
// actual files for the main window to merge. From the erase on the probe is
// not left half programmed.
void TAdjustRtcDlgForm::reject() {
    if (IsCritical()) {
        Say(LangText("Die Sonde wird gerade gelöscht und neu programmiert.\r\nBitte warten Sie, bis die Anpassung "
                     "beendet ist.",
                     "The probe is being erased and programmed again.\r\nPlease wait until the adjustment has ended."),
            mtWarning);
        return;
    }
    // Closing the window after success counts as OK, so the caller does not take a finished
    // adjustment for a cancelled one.
    Finish(BtnOK->isEnabled() ? mrOk : mrCancel);
}

// Stops the action before its port is closed, so it does not go on working on a closed port;
// done() comes last and ends the modal loop with aResult.
void TAdjustRtcDlgForm::Finish(int aResult) {
    RtcPB.Enabled = false;
    RtcPB.Stop();
    // The window's port stays open for the window; only a port of the
    // dialog's own is closed with it.
    if (fOwnLink)
        Link.ComPB.Close();
    done(aResult);
}
