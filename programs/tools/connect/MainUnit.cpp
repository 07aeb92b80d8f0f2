/*
 * Searches for a probe on one serial port and hands over to the program that fits its type.
 * FormShow reads the port number, opens the port and starts TimNext, whose timeout runs DoScan to
 * send one identify request. The command action CmdPB then ends in CmdOK, which launches a program
 * and closes the window, or in CmdError, which starts TimNext again until the attempts are used
 * up. Port, timers and CmdPB are shared by these steps, so closing the window disables the action
 * and stops the timers before the port is closed.
 */
#include "programs/tools/connect/MainUnit.h"

#include "base/KVLocalization.h"
#include "base/KVMessageBox.h"
#include "device/KVDetectComm.h"
#include "device/KVMakePBB.h"
#include "platform/KVRegistry.h"

#include <QCloseEvent>
#include <QFileInfo>
#include <QLabel>
#include <QProgressBar>
#include <QPushButton>
#include <QVBoxLayout>

namespace Connect {

namespace {
// Pause before each attempt, the first one included.
constexpr int kNextAttemptMs = 100;
// Wait for the identify answer after the request was sent.
constexpr int kIdentifyWaitMs = 1000;
constexpr const char *kComPortPB = "ComPortPB";
} // namespace

// The Pellam type (9) is not in this list because CmdOK tests for it first. A type in neither
// place, such as 0, is reported as not supported.
bool IsProbeProgramType(int aTypeID) {
    switch (aTypeID) {
    case 1:
    case 3:
    case 6:
    case 8:
    case 56:
    case 57: return true;
    default: return false;
    }
}

QString PortNameOf(int aIndex) {
    return aIndex >= 0 && aIndex < 16 ? QStringLiteral("COM%1").arg(aIndex + 1) : QString();
}

TMainForm::TMainForm(QWidget *parent) : QWidget(parent), ENV(this), STYLE(this) {
    setObjectName(QStringLiteral("MainForm"));
    auto *lay = new QVBoxLayout(this);
    Label1 = new QLabel(this);
    Label1->setObjectName(QStringLiteral("Label1"));
    Label1->setAlignment(Qt::AlignCenter);
    Activity = new QProgressBar(this);
    Activity->setObjectName(QStringLiteral("Activity"));
    Activity->setTextVisible(false);
    // The range 0 to 1 shows an idle bar; FormShow sets 0 to 0, which Qt draws as a moving busy
    // bar without a known end.
    Activity->setRange(0, 1);
    BtnCancel = new QPushButton(this);
    BtnCancel->setObjectName(QStringLiteral("BtnCancel"));
    lay->addWidget(Label1);
    lay->addWidget(Activity);
    lay->addWidget(BtnCancel, 0, Qt::AlignCenter);
    setFixedSize(320, 130);

    SetUpDirectProbeLink(SPkt, RPkt, DetectPkt);

    Link.Attach(CmdPB, 0);
    CmdPB.OnActionOK = [this](TKVAction *, int, int) { CmdOK(); };
    CmdPB.OnActionError = [this](TKVAction *, int, int) { CmdError(); };

    // Single shot, so that an attempt starts only after FormShow or CmdError has asked for it and
    // two requests never overlap through this timer.
    TimNext.setSingleShot(true);
    TimNext.setInterval(kNextAttemptMs);
    QObject::connect(&TimNext, &QTimer::timeout, this, [this] { DoScan(); });

    DetectPkt.OnRsComNAK = [this](TKVDetect *) {
        // A NAK to the identify request is an answer like any other: the
        // search ends. The shared command action counts a NAK as a refusal,
        // which holds where a command's answer matters, so the tool takes it
        // here while the action waits for the answer.
        if (CmdPB.Enabled && CmdPB.Action == TKVCmdPBB::stAnswer) {
            CmdOK();
            return;
        }
        // Outside the wait for an answer a NAK takes the link's normal route.
        Link.Route(kEvNak);
    };

    QObject::connect(BtnCancel, &QPushButton::clicked, this, [this] { close(); });

    StartProgram = [](const QString &p, const QStringList &a) { return kvplatform::ShellStartProgram(p, a); };
    ShowError = [](const QString &t) { ShowMsgDlg(t, mtError, {mbOK}, 0); };

    if (ENV.GetActiveStyleFromRegistry())
        STYLE.SetStyleFromFile(ENV.sStyleFilePath);
}

// Timers and action are stopped before the port is closed, so that neither can start a transfer
// while the members are being destroyed. This also covers a window destroyed without a close
// event.
TMainForm::~TMainForm() {
    TimNext.stop();
    TimAction.stop();
    CmdPB.Enabled = false;
    ComPB.Close();
}

void TMainForm::FormShow(const QStringList &aArgs) {
    setWindowTitle(LangText(QStringLiteral("Limnoro Kontaktmanager"), QStringLiteral("Limnoro Contact Manager")));
    Label1->setText(LangText(QStringLiteral("Bitte warten .."), QStringLiteral("Please wait ..")));
    BtnCancel->setText(LangText(QStringLiteral("Abbruch"), QStringLiteral("Cancel")));
    // Without a readable stored value the index stays 0, which PortNameOf turns into COM1.
    iComPortPB = 0;
    MaxAttempts = 4;
    Parameters.clear();
    {
        using namespace kvplatform;
        TKVRegistry reg(HKEY_CURRENT_USER, KEY_READ);
        if (reg.KeyExists(QString::fromLatin1(kvenv::kSetupKey)) &&
            reg.OpenKeyReadOnly(QString::fromLatin1(kvenv::kSetupKey)) &&
            reg.ValueExists(QString::fromLatin1(kComPortPB))) {
            try {
                iComPortPB = reg.ReadInteger(QString::fromLatin1(kComPortPB));
            } catch (const ERegistryException &) {
                iComPortPB = 0;
            }
        }
    }
    Parameters = aArgs;
    // CmdOK and StartExe take their paths from ENV, so both calls stand before the search begins.
    ENV.FindAndSetProgramPath();
    ENV.GetExePathsFromRegistry();

    Activity->setRange(0, 0);
    SPkt.SerialID = RPkt.SerialID = 0;
    SPkt.TypeID = RPkt.TypeID = 0;
    SPkt.CheckID = RPkt.CheckID = false;

    // A stored 3 gives COM4. An index outside 0 to 15 gives an empty name, which skips the opening
    // below and ends in the same message as a port that cannot be opened.
    const QString port = PortNameOf(iComPortPB);
    bool opened = false;
    try {
        ComPB.Close();
        if (!port.isEmpty()) {
            ComPB.SetDeviceName(port);
            ComPB.Open();
            opened = true;
        }
    } catch (const ECommError &) {
        opened = false;
    }
    if (!opened) {
        ShowError(LangText(QStringLiteral("Schnittstelle %1 kann nicht initialisiert werden"),
                           QStringLiteral("Cannot initialize interface %1"))
                      .arg(port));
        close();
        return;
    }
    // The counter restarts with the search. The first DoScan comes one timer interval later, from
    // the event loop.
    Attempt = 0;
    TimNext.start();
}

// Sends one identify request and returns at once; the result arrives later through CmdOK or
// CmdError.
void TMainForm::DoScan() {
    TimNext.stop();
    try {
        // A rate that cannot be set does not end the attempt; the request is still sent and its
        // outcome decides.
        ComPB.SetBaudRate(br9600);
    } catch (const ECommError &) {}
    SPkt.ComType = RPkt.ComType = ctTypeEX;
    DetectPkt.ComType = ctTypeEX;
    MakeCmdPBB(SPkt, PBB::kCmdIdentify);
    CmdPB.DelayTime = kIdentifyWaitMs;
    // Cleared before the start, so that CmdOK does not read the type from data of an earlier
    // attempt.
    RPkt.Clear();
    CmdPB.Enabled = true;
    CmdPB.Start();
    ++Attempt;
}

void TMainForm::CmdError() {
    CmdPB.Enabled = false;
    // DoScan has already counted the failed attempt. With MaxAttempts at 4 the failures 1 to 4
    // start the timer again, and the fifth shows the message and closes the window.
    if (Attempt > MaxAttempts) {
        const QString port = PortNameOf(iComPortPB);
        ShowError(LangText(
            QStringLiteral("Der Kontakt kann nicht hergestellt werden\r\nBitte schließen Sie eine Kelvara Sonde an\r\n"
                           "die Schnittstelle ") +
                port + QStringLiteral(" an und versuchen\r\nSie es dann erneut."),
            QStringLiteral("The connection cannot be established\r\nPlease connect an Kelvara probe to\r\n"
                           "interface ") +
                port + QStringLiteral(" and then try again.")));
        close();
        return;
    }
    TimNext.start();
}

void TMainForm::CmdOK() {
    // Any answer ends the search: a packet, an ACK or a NAK. An ACK or a NAK
    // carries no frame header, so the receive packet still holds no device
    // type (0) and the probe that answered is reported as not supported
    // rather than as missing.
    CmdPB.Enabled = false;
    // The type is read first, then the port is released: the program started below may need the
    // same port, and a serial port is normally open to one program at a time.
    const int type = RPkt.GetTypeID();
    ClosePort();
    if (type == kTypePellam)
        StartExe(ENV.sPathExePellam);
    else if (IsProbeProgramType(type))
        StartExe(ENV.sPathExeProbes);
    else
        ShowError(LangText(QStringLiteral("Das angeschlossene Gerät wird von\r\nLimnoro nicht unterstützt."),
                           QStringLiteral("The connected device is not supported by\r\nLimnoro.")));
    // The window closes in every case, also after an unsupported type or a failed start.
    close();
}

// A name without a slash is appended directly to sPathProgram, which therefore has to end with a
// separator. An empty name stays empty and does not turn into the bare folder.
QString TMainForm::ProgramPath(const QString &AProg) const {
    if (AProg.isEmpty() || AProg.contains(QLatin1Char('/')))
        return AProg;
    return ENV.sPathProgram + AProg;
}

void TMainForm::StartExe(const QString &AProg) {
    const QString path = ProgramPath(AProg);
    const kvplatform::TKVLaunchResult r = StartProgram(path, Parameters);
    // StartedProgram is set only after a successful start, so after a failure it keeps its former
    // value.
    if (r.Ok)
        StartedProgram = path;
    else
        ShowError(LangText(QStringLiteral("Programm ") + AProg + QStringLiteral(" kann nicht gestartet werden"),
                           QStringLiteral("Program ") + AProg + QStringLiteral(" cannot be started")));
}

// Stops both timers before closing, so that no pending timeout works on a closed port. It runs
// from CmdOK and again from closeEvent.
void TMainForm::ClosePort() {
    TimNext.stop();
    TimAction.stop();
    ComPB.Close();
}

// Cancel, the window's own close button and the close calls in this class all end here, so a
// running search is shut down in one place.
void TMainForm::closeEvent(QCloseEvent *e) {
    Activity->setRange(0, 1);
    CmdPB.Enabled = false;
    ClosePort();
    QWidget::closeEvent(e);
}

} // namespace Connect
