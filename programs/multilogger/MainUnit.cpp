#include "programs/multilogger/MainUnit.h"

#include "base/KVDecl_MDLV2.h"
#include "base/KVEnv.h"
#include "base/KVLocalization.h"
#include "base/KVTrace.h"
#include "base/KVVersion.h"
#include "device/KVProbeLink.h"
#include "devicedb/KVDbsLocate.h"
#include "devicedb/KVDbsModule.h"
#include "platform/KVRegistry.h"

#include <QAction>
#include <QCoreApplication>
#include <QDateTime>
#include <QLabel>
#include <QMenuBar>
#include <QPlainTextEdit>
#include <QStatusBar>
#include <QToolBar>
#include <QVBoxLayout>

namespace MultiV2 {

namespace {

constexpr int kTraceLink = 8;
constexpr int kTraceJobs = 6;
constexpr int kWindowWidth = 1000;
constexpr int kWindowHeight = 800;
constexpr const char *kRegKey = "SOFTWARE\\KELVARA\\LIMNORO_NG\\MULTI_V2";

QString Title()
{
    return LangText("Limnoro NG Multi-Datenlogger V2", "Limnoro NG Multi Data Logger V2");
}

} // namespace

TMainForm::TMainForm(const QStringList &aArgs, QWidget *parent)
    : QMainWindow(parent), Env(new TKVEnv(this)), Dbs(new TKVDbsModul(this)), Trace(new TKVTrace(this)),
      Log(new TKVLog(this))
{
    Trace->FileName = QStringLiteral("LimnoroNG.MultiV2.trc");
    Trace->Application = QStringLiteral("LimnoroNG.MultiV2");
    Log->FileName = QStringLiteral("limnoro.log");
    Log->Application = QStringLiteral("LimnoroNG.MultiV2");
    Log->Trace = Trace;
    GetCommandLineParams(aArgs, CmdLine, nullptr);
    fArgs = aArgs;

    SPkt.ComType = RPkt.ComType = ctTypeEX;
    SPkt.UseChecksum = RPkt.UseChecksum = true;
    SPkt.STXByte = 2;
    DetectPkt.ReceivePkt = &RPkt;
    DetectPkt.ComType = ctTypeEX;
    TcpIP.ClientSocket = ClientSocket.Socket();
    TimAction.setSingleShot(true);
    TimExec.setInterval(1000);
    ExecMD.Trace = Trace;

    QueryMD.Name = QStringLiteral("QueryMD");
    QueryMD.Target = &MDL;
    ValueMD.Name = QStringLiteral("ValueMD");
    ValueMD.Target = &MDL;
    StatusMD.Name = QStringLiteral("StatusMD");
    StatusMD.Target = &MDL;
    StatusMD.DoCtrlUpdate = false;
    DelayMD.Name = QStringLiteral("DelayMD");
    for (TKVAction *a : {static_cast<TKVAction *>(&QueryMD), static_cast<TKVAction *>(&ValueMD),
                         static_cast<TKVAction *>(&StatusMD), static_cast<TKVAction *>(&DelayMD)})
        WireAction(*a);

    ClientSocket.OnLookup = [this](TKVClientSocket *) {
        Memo(LangText("%1 wird gesucht ..", "Searching for %1 ..").arg(sTargetIP));
    };
    ClientSocket.OnConnecting = [this](TKVClientSocket *) {
        Memo(LangText("Verbindung wird aufgebaut ..", "Establishing connection .."));
    };
    ClientSocket.OnConnect = [this](TKVClientSocket *) {
        Memo(LangText("Verbindung zu %1 [Port %2] hergestellt", "Connected to %1 [port %2]")
                 .arg(sTargetIP)
                 .arg(iTargetPort));
        IsConnected = true;
        TimExec.start();
    };
    ClientSocket.OnDisconnect = [this](TKVClientSocket *) { RemoteClosed(); };
    ClientSocket.OnError = [this](TKVClientSocket *, int aCode) {
        if (!IsConnected && !IsFirstCall && !ClientSocket.Active() && !TimExec.isActive() && ExecMD.NumOfItem == 0)
            return; // nothing open: a late report of a connection already ended
        Memo(LangText("FEHLER [%1]", "ERROR [%1]").arg(aCode));
        const QString text = LangText("Verbindung zu %1 [Port %2] fehlgeschlagen:\r\n%3",
                                      "Connection to %1 [port %2] failed:\r\n%3")
                                 .arg(sTargetIP)
                                 .arg(iTargetPort)
                                 .arg(ClientSocket.ErrorText());
        Log->LogIt(svERROR, text);
        ConnectOFF(true);
        Message(text, mtError, {mbOK});
    };
    ClientSocket.OnRead = [this](TKVClientSocket *s) {
        QByteArray b = s->ReceiveBuf();
        if (b.isEmpty())
            return;
        for (char c : b)
            DetectPkt.Detect(static_cast<uint8_t>(c));
        // The modem reply carries the SIM PIN: masked before tracing. The
        // masker sees every read so that it keeps track of the frames.
        fPinMask.Mask(reinterpret_cast<uint8_t *>(b.data()), int(b.size()));
        if (Trace->TraceLevel >= kTraceLink)
            Trace->TraceIt(kTraceLink, svINFO,
                           QStringLiteral("REC: ") + HexBytes(reinterpret_cast<const uint8_t *>(b.constData()), int(b.size())));
    };
    DetectPkt.OnRsComPkt = [this](TKVDetect *) { Fan(1); };
    DetectPkt.OnRsComACK = [this](TKVDetect *) { Fan(2); };
    DetectPkt.OnRsComNAK = [this](TKVDetect *) { Fan(3); };
    connect(&TimAction, &QTimer::timeout, this, [this] {
        QueryMD.ExeHandler(4);
        ValueMD.ExeHandler(4);
        DelayMD.ExeHandler(4);
        StatusMD.ExeHandler(4);
    });
    connect(&TimExec, &QTimer::timeout, this, [this] { ExecMD.Execute(); });

    ExecMD.OnQuery = [this](TKVExecMDB *, int32_t, int32_t) {
        Trace->TraceIt(kTraceJobs, svINFO, QStringLiteral("[KVQuery]-----------------"));
        Memo(LangText("Suche MDL ...", "Searching for MDL ..."));
        QueryMD.UseXL = bUseXL;
        QueryMD.Start();
    };
    ExecMD.OnValue = [this](TKVExecMDB *, int32_t, int32_t) {
        Trace->TraceIt(kTraceJobs, svINFO, QStringLiteral("[KVValue]-----------------"));
        ValueMD.UseXL = bUseXL;
        ValueMD.Start();
    };
    ExecMD.OnStatus = [this](TKVExecMDB *, int32_t, int32_t) {
        Trace->TraceIt(kTraceJobs, svINFO, QStringLiteral("[KVStatus]-----------------"));
        StatusMD.Start();
    };
    ExecMD.OnDelay = [this](TKVExecMDB *, int32_t aStartAt, int32_t aDelay) {
        Trace->TraceIt(kTraceJobs, svINFO, QStringLiteral("[KVDelay]-----------------"));
        DelayMD.DelayTime = aDelay;
        DelayMD.StartTo(aStartAt);
    };
    QueryMD.OnActionOK = [this](TKVAction *, int, int) { QueryOK(); };
    QueryMD.OnActionError = [this](TKVAction *, int, int) { QueryError(); };
    QueryMD.OnActionCancel = QueryMD.OnActionError;
    ValueMD.OnActionOK = [this](TKVAction *, int, int) { ValueOK(); };
    ValueMD.OnActionError = [this](TKVAction *, int, int) { CycleError("ValuePB"); };
    ValueMD.OnActionCancel = ValueMD.OnActionError;
    StatusMD.OnActionOK = [this](TKVAction *, int, int) { StatusOK(); };
    StatusMD.OnActionError = [this](TKVAction *, int, int) { CycleError("StatusPB"); };
    StatusMD.OnActionCancel = StatusMD.OnActionError;
    DelayMD.OnActionOK = [this](TKVAction *, int, int) { ExecMD.SignalOK(); };

    // Window.
    auto *central = new QWidget(this);
    auto *lay = new QVBoxLayout(central);
    LblOverview = new QLabel(central);
    LblOverview->setObjectName(QStringLiteral("LblOverview"));
    LblOverview->setTextFormat(Qt::PlainText);
    LblOverview->setAlignment(Qt::AlignLeft | Qt::AlignTop);
    LblOverview->hide();
    StatusMemo = new QPlainTextEdit(central);
    StatusMemo->setObjectName(QStringLiteral("StatusMemo"));
    StatusMemo->setReadOnly(true);
    lay->addWidget(LblOverview, 1);
    lay->addWidget(StatusMemo, 1);
    setCentralWidget(central);

    ActConnect = new QAction(LangText("&Verbindung herstellen", "&Establish connection"), this);
    ActConnect->setObjectName(QStringLiteral("Connect"));
    ActConnect->setShortcut(QKeySequence(Qt::Key_F2));
    ActConnect->setToolTip(LangText("Verbindung zur Sonde herstellen", "Establish connection to probe"));
    connect(ActConnect, &QAction::triggered, this, [this] { ConnectExecute(); });
    auto *actEnd = new QAction(LangText("Programm &beenden", "E&xit program"), this);
    actEnd->setObjectName(QStringLiteral("EndProgram"));
    actEnd->setShortcut(QKeySequence(Qt::CTRL | Qt::Key_X));
    connect(actEnd, &QAction::triggered, this, &QWidget::close);
    QMenu *file = menuBar()->addMenu(LangText("&Datei", "&File"));
    file->addAction(ActConnect);
    file->addSeparator();
    file->addAction(actEnd);
    QToolBar *tb = addToolBar(QStringLiteral("Main"));
    tb->setObjectName(QStringLiteral("ToolBarMain"));
    tb->addAction(ActConnect);

    LblState = new QLabel(this);
    LblState->setObjectName(QStringLiteral("LblState"));
    LblTarget = new QLabel(this);
    LblTarget->setObjectName(QStringLiteral("LblTarget"));
    LblIdent = new QLabel(this);
    LblIdent->setObjectName(QStringLiteral("LblIdent"));
    for (QLabel *l : {LblState, LblTarget, LblIdent})
        l->setFrameStyle(QFrame::Panel | QFrame::Sunken);
    statusBar()->addWidget(LblState);
    statusBar()->addWidget(LblTarget);
    statusBar()->addWidget(LblIdent, 1);
    ShowState(false);
}

TMainForm::~TMainForm()
{
    ClientSocket.OnDisconnect = nullptr;
    ClientSocket.OnError = nullptr;
    TimExec.stop();
    TimAction.stop();
    ClientSocket.Close();
}

void TMainForm::WireAction(TKVAction &a)
{
    a.Timer = &TimAction;
    a.SPkt = &SPkt;
    a.RPkt = &RPkt;
    a.TcpIp = &TcpIP;
    a.Detect = &DetectPkt;
    a.Trace = Trace;
    a.UseTcpIp = true;
    a.UseWakeUp = false;
    a.Credit = 0;
    a.OnActionTcpIpWrite = [this](TKVAction *, const uint8_t *aBuf, int aLen) {
        if (Trace->TraceLevel >= kTraceLink)
            Trace->TraceIt(kTraceLink, svINFO, QStringLiteral("SND: ") + HexBytes(aBuf, aLen));
    };
}

void TMainForm::Fan(uint8_t aWhat)
{
    QueryMD.ExeHandler(aWhat);
    ValueMD.ExeHandler(aWhat);
    StatusMD.ExeHandler(aWhat);
}

void TMainForm::showEvent(QShowEvent *e)
{
    QMainWindow::showEvent(e);
    if (fShown)
        return;
    fShown = true;
    FormShow();
}

void TMainForm::FormShow()
{
    resize(kWindowWidth, kWindowHeight);
    setWindowTitle(Title() + QStringLiteral("  V ") +
                   GetFileVersionStr(QCoreApplication::applicationFilePath(), false));

    // Target options: only the values that exist are taken.
    QString optIP = QStringLiteral("127.0.0.0");
    int optPort = 4040, optID = 0, optType = 0;
    {
        kvplatform::TKVRegistry reg(kvplatform::HKEY_CURRENT_USER, kvplatform::KEY_READ);
        if (reg.OpenKeyReadOnly(QString::fromLatin1(kRegKey))) {
            if (reg.ValueExists(QStringLiteral("TargetIP")))
                optIP = reg.ReadString(QStringLiteral("TargetIP"));
            if (reg.ValueExists(QStringLiteral("TargetPort")))
                optPort = reg.ReadInteger(QStringLiteral("TargetPort"));
            if (reg.ValueExists(QStringLiteral("TargetID")))
                optID = reg.ReadInteger(QStringLiteral("TargetID"));
            if (reg.ValueExists(QStringLiteral("TargetType")))
                optType = reg.ReadInteger(QStringLiteral("TargetType"));
            if (reg.ValueExists(QStringLiteral("UseXL")))
                bUseXL = reg.ReadBool(QStringLiteral("UseXL"));
        }
    }
    bIsAdmin = CmdLine.bIsAdmin;
    sTargetIP = CmdLine.sTargetIP.isEmpty() ? optIP : CmdLine.sTargetIP;
    iTargetPort = CmdLine.iTargetPort ? CmdLine.iTargetPort : optPort;
    iTargetID = CmdLine.iTargetID ? CmdLine.iTargetID : optID;
    iTargetType = CmdLine.iTargetType ? CmdLine.iTargetType : optType;
    sPrjPath = CmdLine.sPrjPath;
    sPrjName = CmdLine.sPrjName;
    sPrjInfo = CmdLine.sPrjInfo;

    Env->FindAndSetProgramPath();
    Env->FindAndSetDataPath();
    Env->FindAndSetSetupPath();
    Env->FindAndSetAsciiPath();
    Env->FindAndSetImportPath();
    Env->FindAndSetExportPath();
    Env->FindAndSetTempPath();
    Env->GetParametersFromRegistry();
    if (sPrjPath.isEmpty()) {
        Env->FindAndSetActiveProject();
        sPrjPath = Env->ActiveProject.sPath;
        sPrjName = Env->ActiveProject.sName;
        sPrjInfo = Env->ActiveProject.sInfo;
    }
    Trace->Directory = Env->sPathTemp;
    Log->Directory = Env->sPathTemp;
    if (CmdLine.TraceLevel > 0)
        Trace->TraceLevel = CmdLine.TraceLevel;
    // Parsed again now that the trace has its folder and level, so that the
    // arguments are traced; the values come out the same.
    GetCommandLineParams(fArgs, CmdLine, Trace);
    ShowTarget();

    try {
        Dbs->LoadFromFile(Env->sPathSetup);
    } catch (const std::exception &e) {
        Log->LogIt(svERROR, QString::fromLocal8Bit(e.what()));
    }
    if (CmdLine.iIndexDEV >= 0 && CmdLine.iIndexAP >= 0 && Dbs->APDataSet && Dbs->DEVDataSet) {
        const bool ap = LocateByIndex(*Dbs->APDataSet, CmdLine.iIndexAP) >= 0;
        const bool dev = LocateByIndex(*Dbs->DEVDataSet, CmdLine.iIndexDEV) >= 0;
        bDbsAvailable = ap && dev;
        if (dev) {
            sTargetDesc = Dbs->DEVDataSet->FieldByName(QStringLiteral("Description"))->AsString();
            sTargetInfo = Dbs->DEVDataSet->FieldByName(QStringLiteral("Information"))->AsString();
        }
    }

    IsLocal = iTargetID == 0 && iTargetType == 0;
    SPkt.CheckID = RPkt.CheckID = !IsLocal;
    SPkt.SerialID = RPkt.SerialID = uint16_t(iTargetID & 0xFFFF);
    SPkt.TypeID = RPkt.TypeID = uint8_t(iTargetType & 0xFF);

    Log->LogIt(svINFO, QStringLiteral("%1 started at %2")
                           .arg(Title(), QDateTime::currentDateTime().toString(QStringLiteral("dd.MM.yy hh:mm:ss"))));
    if (bIsAdmin)
        Log->LogIt(svINFO, QStringLiteral("Administrator mode (ADMIN=TRUE)"));
    Trace->TraceIt(3, svINFO, QStringLiteral("Program started"));
}

QString TMainForm::AddressText() const
{
    return sTargetIP + QStringLiteral(" [") + QString::number(iTargetPort) + QStringLiteral("] MDL #") +
           QString::number(iTargetID);
}

void TMainForm::ShowTarget()
{
    LblTarget->setText(LangText("Remote Verbindung", "Remote connection") + QStringLiteral(": ") + AddressText());
}

void TMainForm::ShowState(bool aConnected)
{
    LblState->setText(aConnected ? LangText("Verbunden", "Connected") : LangText("Nicht verbunden", "Not connected"));
    ActConnect->setText(aConnected ? LangText("&Verbindung beenden", "&End connection")
                                   : LangText("&Verbindung herstellen", "&Establish connection"));
    ActConnect->setToolTip(aConnected ? LangText("Verbindung zur Sonde beenden", "End connection to probe")
                                      : LangText("Verbindung zur Sonde herstellen", "Establish connection to probe"));
}

void TMainForm::ShowIdentity()
{
    LblIdent->setText(QStringLiteral("%1 #%2  %3").arg(MDL.MAIN.sNameID).arg(MDL.MAIN.iSerialID).arg(MDL.MAIN.sVersion));
}

void TMainForm::ShowOverview()
{
    QStringList l;
    l << LangText("Name: %1", "Name: %1").arg(MDL.MAIN.sNameID)
      << LangText("Seriennummer: %1", "Serial number: %1").arg(MDL.MAIN.iSerialID)
      << LangText("Version: %1 (%2)", "Version: %1 (%2)").arg(MDL.MAIN.sVersion, MDL.MAIN.sOSVersion)
      << LangText("Analoge Eingänge: %1", "Analog inputs: %1").arg(MDL.MAIN.iNumOfAI)
      << LangText("Digitale Eingänge: %1", "Digital inputs: %1").arg(MDL.MAIN.iNumOfDI)
      << LangText("Sondenbus-Kanäle: %1", "Probe bus channels: %1").arg(MDL.MAIN.iNumOfPB)
      << LangText("Aufzeichnung: %1", "Recording: %1").arg(RecStatusToText(MDL.STATUS.iRecStatus));
    LblOverview->setText(l.join(QLatin1Char('\n')));
}

void TMainForm::Memo(const QString &aText)
{
    if (StatusMemo->isVisible() || !IsConnected)
        StatusMemo->appendPlainText(aText);
}

int TMainForm::Message(const QString &aText, TMsgDlgType aType, TMsgDlgButtons aButtons)
{
    if (OnMessage)
        return OnMessage(aText, aType, aButtons);
    return ShowMsgDlg(aText, aType, aButtons);
}

void TMainForm::ConnectExecute()
{
    if (IsConnected || IsFirstCall)
        ConnectOFF(false);
    else
        ConnectON();
}

void TMainForm::ConnectON()
{
    Trace->TraceIt(3, svINFO, QStringLiteral("Try to connect to %1 Port=%2").arg(sTargetIP).arg(iTargetPort));
    if (iTargetPort < 1 || iTargetPort > 65535 || sTargetIP.isEmpty()) {
        Message(LangText("Keine gültige Adresse: %1", "Not a valid address: %1").arg(AddressText()), mtError, {mbOK});
        return;
    }
    fPinMask.Reset();
    ClientSocket.Host = sTargetIP;
    ClientSocket.Port = uint16_t(iTargetPort);
    IsFirstCall = true;
    IsNewCmdPending = false;
    ActConnect->setEnabled(false);
    SPkt.SerialID = RPkt.SerialID = uint16_t(iTargetID & 0xFFFF);
    SPkt.TypeID = RPkt.TypeID = uint8_t(iTargetType & 0xFF);
    ExecMD.Clear();
    ExecMD.SignalOK();
    ExecMD.Insert(1);
    statusBar()->showMessage(LangText("Verbindung wird hergestellt ..", "Establishing connection .."));
    ClientSocket.Open();
}

void TMainForm::ConnectOFF(bool /*aError*/)
{
    Trace->TraceIt(3, svINFO, QStringLiteral("Connect: OFF"));
    for (TKVAction *a : {static_cast<TKVAction *>(&QueryMD), static_cast<TKVAction *>(&ValueMD),
                         static_cast<TKVAction *>(&StatusMD), static_cast<TKVAction *>(&DelayMD)})
        a->Stop();
    TimAction.stop();
    IsFirstCall = false;
    ExecMD.Clear();
    ExecMD.SignalOK();
    TimExec.stop();
    LblOverview->hide();
    StatusMemo->show();
    IsConnected = false;
    MDL.InitMDL();
    ClientSocket.Close();
    ActConnect->setEnabled(true);
    ShowState(false);
    LblIdent->clear();
    statusBar()->clearMessage();
    Trace->TraceIt(3, svINFO, QStringLiteral("Connection to %1 Port=%2 closed").arg(sTargetIP).arg(iTargetPort));
}

void TMainForm::RemoteClosed()
{
    Memo(LangText("Verbindung getrennt", "Connection closed"));
    if (!IsConnected && !IsFirstCall)
        return;
    const QString text = LangText("Die Verbindung zu %1 wurde von der Gegenstelle getrennt.",
                                  "The connection to %1 was closed by the remote side.")
                             .arg(AddressText());
    Log->LogIt(svERROR, text);
    ConnectOFF(true);
    Message(text, mtError, {mbOK});
}

void TMainForm::QueryOK()
{
    if (!QueryMD.bMDLogActive) {
        Log->LogIt(svINFO, QStringLiteral("Connected to MDL but running in service-mode"));
        ConnectOFF(true);
        Message(LangText("Der MDL befindet sich im Service-Modus !\r\nBitte verwenden sie das Programm \"KVMDLDiag\" "
                         "um Diagnose-\r\nfunktionen auszuführen und den Service-Modus zu beenden.",
                         "The MDL is in service mode!\r\nPlease use the program \"KVMDLDiag\" to run diagnostic\r\n"
                         "functions and to exit service mode."),
                mtError, {mbOK});
        return;
    }
    if (MDL.MAIN.iSerialID == 0 || MDL.MAIN.iTypeID == 0) {
        Log->LogIt(svINFO, QStringLiteral("Connected to MDL but invalid data, no serial ID received."));
        ConnectOFF(true);
        Message(LangText("Ungültige Daten von MDL empfangen.\r\nVerbindung beendet.",
                         "Invalid data received from MDL.\r\nConnection closed."),
                mtError, {mbOK});
        return;
    }
    IsNewCmdPending = false;
    IsConnected = true;
    StatusMemo->hide();
    ShowOverview();
    LblOverview->show();
    ShowIdentity();
    ShowState(true);
    ActConnect->setEnabled(true);
    statusBar()->clearMessage();
    ExecMD.SignalOK();
    ExecMD.Insert(2);
    IsFirstCall = false;
    Log->LogIt(svINFO, QStringLiteral("Connected to MDL [%1 #%2, Status=\"%3\"]")
                           .arg(MDL.MAIN.sNameID)
                           .arg(MDL.MAIN.iSerialID)
                           .arg(RecStatusToText(MDL.STATUS.iRecStatus)));
}

void TMainForm::QueryError()
{
    statusBar()->clearMessage();
    ConnectOFF(true);
    Message(LangText("Es konnte keine Verbindung hergestellt werden\r\noder die Sonde wurde nicht gefunden.\r\n"
                     "Bitte überprüfen Sie die angeschlossene Sonde,\r\nund die Steckverbindungen. Achten Sie darauf,\r\n"
                     "dass die richtige Schnittstelle eingestellt ist.\r\nWenn die Sonde über einen Datenbus "
                     "angeschlossen\r\nist, so überprüfen Sie bitte den ausgewählten\r\nTyp und die Seriennummer.",
                     "A connection could not be established\r\nor the probe was not found.\r\nPlease check the "
                     "connected probe\r\nand the plug connections. Make sure\r\nthe correct interface is set.\r\n"
                     "If the probe is connected via a data bus,\r\nplease check the selected\r\ntype and the serial "
                     "number."),
            mtError, {mbOK});
}

void TMainForm::ValueOK()
{
    ++ValueCount;
    ShowOverview();
    ExecMD.SignalOK();
    ExecMD.Insert(58);
}

void TMainForm::StatusOK()
{
    ++StatusCount;
    ExecMD.SignalOK();
    // The cycle never piles up jobs while no user command waits.
    if (!IsNewCmdPending)
        ExecMD.Flush();
    ExecMD.Insert(2);
    ShowOverview();
}

void TMainForm::CycleError(const char *aWhat)
{
    Trace->TraceIt(1, svERROR, QString::fromLatin1(aWhat) + QStringLiteral(" action failed"));
    if (!IsConnected)
        return;
    const int r = Message(LangText("Die Verbindung wurde unterbrochen.\r\n\r\nWählen Sie OK zum Beenden oder Wiederholen,"
                                   "\r\num die Verbindung wieder herzustellen.",
                                   "The connection was interrupted.\r\n\r\nChoose OK to exit or Retry\r\nto "
                                   "re-establish the connection."),
                          mtError, {mbOK, mbRetry});
    if (r == mrRetry && ClientSocket.Active()) {
        ExecMD.SignalOK();
        ExecMD.Insert(6, 0, 500);
        ExecMD.Insert(2);
        return;
    }
    ConnectOFF(true);
    if (r == mrRetry)
        ConnectON();
}

} // namespace MultiV2
