/*
 * Runs the main window of a tool that talks to a probe over a serial port and shows its sensor
 * values live. The constructor ties a job queue to the link's actions: a timer ticks the queue, a
 * job starts an action, and the action's callback reports the job as done and may insert the next
 * ones. FormShow loads the settings and opens the port; connecting queues wake-ups and a query. A
 * successful query draws the probe and starts a cycle of value reads and wake-ups that lasts until
 * disconnection or an error. KDL holds the device data that the actions fill and the drawing
 * methods read.
 */
#include "programs/tools/calib/MainUnit.h"

#include "base/KVDecl_MDLV2.h"
#include "base/KVLocalization.h"
#include "base/KVValue.h"
#include "base/KVVersion.h"
#include "device/KVDetectComm.h"
#include "device/KVMakePBB.h"
#include "platform/KVRegistry.h"
#include "programs/tools/calib/OptionsEnvDlg.h"
#include "views/KVImagePB.h"

#include <QApplication>
#include <QCloseEvent>
#include <QFrame>
#include <QLabel>
#include <QLocale>
#include <QMenuBar>
#include <QPushButton>
#include <QStatusBar>

namespace Calib {

namespace {
constexpr int kQueueTickMs = 250;
constexpr int kWakeUpDefaultMs = 1000;
constexpr int kCycleWakeUpMs = 500;
constexpr int kQueryCredit = 2;
constexpr int kTraceLevelReset = 1;
// Probe panel geometry (pixels).
constexpr int kImageX = 10;
constexpr int kImageY = 10;
// The horizontal measures depend on each other: the lines run from 82 to 82 + 298 = 380, which is
// also the right edge of the buttons (290 + 90). The value field ends at 180 + 100 = 280, 10
// pixels before the button. Changing one of them means checking the others.
constexpr int kBevelX = 82;
constexpr int kBevelWidth = 298;
constexpr int kValueX = 180;
constexpr int kValueW = 100;
constexpr int kValueH = 24;
constexpr int kButtonX = 290;
constexpr int kButtonW = 90;
constexpr int kErrLabelW = 120;
constexpr int kErrLabelH = 16;
// Distance between two sensor rows. It has to hold the 24 pixel field, its 3 pixel offset and the
// separator line drawn 2 pixels above the next row.
constexpr int kRowPitch = 32;
// Used as a bit mask on the error status, not as a plain value, so other bits may be set at the
// same time.
constexpr int kErrStatusProbeChanged = 16;

QString Title() {
    return LangText(QStringLiteral("Limnoro NG Sensor Kalibrierung"), QStringLiteral("Limnoro NG Sensor Calibration"));
}

// The module picture's own parts, freed by name.
QStringList PictureNames() {
    // RemoveProbe deletes exactly the widgets whose object names are listed here. A widget that
    // DrawProbe adds under a new name must be entered too, or it stays on the panel after
    // disconnecting and doubles at the next drawing.
    QStringList n = {
        QStringLiteral("PAINTBOX_TOP"), QStringLiteral("PAINTBOX_BATT"),   QStringLiteral("PAINTBOX_SEP_BATT"),
        QStringLiteral("PAINTBOX_DL"),  QStringLiteral("PAINTBOX_SEP_DL"), QStringLiteral("PAINTBOX_TAIL"),
        QStringLiteral("TYPE_DL"),      QStringLiteral("NAME_BATT"),       QStringLiteral("NAME_DL"),
        QStringLiteral("VERSION_DL"),   QStringLiteral("BEVEL_BATT"),      QStringLiteral("BEVEL_LOG"),
        QStringLiteral("BEVEL_TAIL"),   QStringLiteral("LABEL_ERR_STATUS")};
    // Covers every possible channel, not just those of the connected probe, so the list also fits
    // when KDL has already been cleared. Names without a widget simply find nothing.
    for (int i = 0; i < kMaxSensors; ++i)
        for (const char *p :
             {"PAINTBOX_SEN_", "PAINTBOX_SEP_SEN_", "NAME_SEN_", "TYPE_SEN_", "BEVEL_VAL_", "PROBE_BTN_", "PROBE_VAL_"})
            n << QString::fromLatin1(p) + QString::number(i);
    return n;
}
} // namespace

// Maps a sensor ID to the unit and the number of decimals for display. Several IDs can share one
// view: 16, 17 and 32 all give unit 18 with 2 decimals. Unit 0 marks an ID without an entry, and
// ValueText tests for it before converting.
TValueView ValueViewOf(int aSensorID) {
    switch (aSensorID) {
    case 16:
    case 17:
    case 32: return {18, 2};
    case 48: return {51, 2};
    case 64: return {67, 1};
    case 80: return {83, 3};
    default: return {0, 0};
    }
}

QString ValueText(TSensor &aSensor) {
    // Digits from kNoValueDigit (65520) upwards are markers rather than measurements: 65519 is
    // still converted, 65520 gives an empty text. DoTool0 writes this marker to blank the fields.
    if (aSensor.iValueDig >= kNoValueDigit)
        return QString();
    const TValueView view = ValueViewOf(aSensor.iSensorID);
    double v = 0;
    if (view.UnitID != 0) {
        // The digit is first turned into a value in the sensor's own unit, then into the base
        // unit, and from there into the display unit. Going through the base unit means no direct
        // conversion is needed for each pair of units.
        const double base = ValToBaseUnit(aSensor.iSensorUnitID, aSensor.DigitValToSensorVal(aSensor.iValueDig));
        v = ValFromBaseUnit(view.UnitID, base);
    }
    // Uses the default locale's decimal sign but leaves out group separators: 1234.5 with 2
    // decimals reads "1234,50" in a German locale and "1234.50" in an English one.
    QLocale loc;
    loc.setNumberOptions(QLocale::OmitGroupSeparator);
    return loc.toString(v, 'f', view.Decimals);
}

TMainForm::TMainForm(QWidget *parent)
    : QMainWindow(parent), Link(&Trace), Log(this), Trace(this), Env(this), AboutDlg(this) {
    setObjectName(QStringLiteral("MainForm"));
    resize(560, 440);

    PanelMain = new QWidget(this);
    PanelMain->setObjectName(QStringLiteral("PanelMain"));
    PanelMain->setAutoFillBackground(true);
    QPalette pal = PanelMain->palette();
    pal.setColor(QPalette::Window, QColor(0xC0, 0xC0, 0xC0));
    PanelMain->setPalette(pal);
    setCentralWidget(PanelMain);
    LabelWarnTitle = new QLabel(PanelMain);
    LabelWarnTitle->setObjectName(QStringLiteral("LabelWarnTitle"));
    LabelWarnText = new QLabel(PanelMain);
    LabelWarnText->setObjectName(QStringLiteral("LabelWarnText"));
    LabelWarnText->setWordWrap(true);
    for (QLabel *l : {LabelWarnTitle, LabelWarnText}) {
        QFont f = l->font();
        f.setBold(true);
        l->setFont(f);
        l->setStyleSheet(QStringLiteral("color: red;"));
    }
    LabelWarnTitle->setGeometry(20, 20, 480, 20);
    LabelWarnText->setGeometry(20, 44, 480, 60);

    static const int widths[4] = {120, 30, 100, 250};
    for (int i = 0; i < 4; ++i) {
        StatusPanels[i] = new QLabel(this);
        StatusPanels[i]->setObjectName(QStringLiteral("StatusPanel%1").arg(i));
        StatusPanels[i]->setMinimumWidth(widths[i]);
        // Only the last panel gets a stretch factor, so the status text takes the width that the
        // other three leave over.
        statusBar()->addWidget(StatusPanels[i], i == 3 ? 1 : 0);
    }

    EndProgram = MakeAction(QStringLiteral("EndProgram"), QStringLiteral("&Beenden"), QStringLiteral("E&xit"));
    Connect = MakeAction(QStringLiteral("Connect"), QStringLiteral("&Verbindung herstellen"),
                         QStringLiteral("&Establish connection"));
    OptionsEnv =
        MakeAction(QStringLiteral("OptionsEnv"), QStringLiteral("&Einstellungen"), QStringLiteral("&Settings"));
    OptionsToolBars = MakeAction(QStringLiteral("OptionsToolBars"), QStringLiteral("&Symbolleisten ..."),
                                 QStringLiteral("&Tool bars ..."));
    ShowAboutDlg =
        MakeAction(QStringLiteral("ShowAboutDlg"), QStringLiteral("&Info über ..."), QStringLiteral("&About ..."));
    // One action per possible channel is created up front and kept hidden. DrawProbe names and
    // shows the ones that fit the probe, and RemoveProbe hides them again, so the menu never has
    // to be rebuilt.
    for (int i = 0; i < kMaxSensors; ++i) {
        CalSensor[i] = MakeAction(QStringLiteral("CalSensor%1").arg(i), QString(), QString());
        CalSensor[i]->setVisible(false);
    }
    QMenu *probe = menuBar()->addMenu(LangText(QStringLiteral("&Sonde"), QStringLiteral("&Probe")));
    probe->addAction(Connect);
    MenuCalib = probe->addMenu(LangText(QStringLiteral("&Kalibrierung ..."), QStringLiteral("&Calibration ...")));
    for (QAction *a : CalSensor)
        MenuCalib->addAction(a);
    probe->addAction(ShowAboutDlg);
    probe->addSeparator();
    probe->addAction(EndProgram);
    QMenu *opt = menuBar()->addMenu(LangText(QStringLiteral("&Optionen"), QStringLiteral("&Options")));
    opt->addAction(OptionsEnv);
    opt->addAction(OptionsToolBars);

    // The channel number is captured by value because the loop variable is gone when the action
    // fires.
    for (int i = 0; i < kMaxSensors; ++i)
        connect(CalSensor[i], &QAction::triggered, this, [this, i] { TellNoCalibration(i); });
    connect(EndProgram, &QAction::triggered, this, [this] { close(); });
    // One action serves both directions: IsConnected is looked up at the click, and
    // SetConnectCaption keeps the text in step with it.
    connect(Connect, &QAction::triggered, this, [this] { IsConnected ? ConnectOFF() : ConnectON(); });
    connect(OptionsEnv, &QAction::triggered, this, [this] { DoOptionsEnv(TOptionsEnvDlgForm::kPageGeneral); });
    connect(OptionsToolBars, &QAction::triggered, this, [this] { DoOptionsEnv(TOptionsEnvDlgForm::kPageView); });
    connect(ShowAboutDlg, &QAction::triggered, this, [this] {
        AboutDlg.ProductMain = QStringLiteral("Limnoro NG");
        AboutDlg.ProductName = LangText(QStringLiteral("Sensor Kalibrierung"), QStringLiteral("Sensor Calibration"));
        AboutDlg.Version = QStringLiteral("Version ") + GetFileVersionStr(QApplication::applicationFilePath(), true);
        AboutDlg.Execute();
    });

    OptionsEnvDlg = new TOptionsEnvDlgForm(this);

    // Link: the port's bytes go to the receiver, whose reports and the
    // shared action timer go to the actions; only the running one reacts.
    SetUpDirectProbeLink(SPkt, RPkt, DetectPkt);
    for (TKVAction *a : std::initializer_list<TKVAction *>{&QueryPB, &ValuePB, &WakeUpPB, &DelayPB, &CmdPB})
        Link.Attach(*a, 0);
    QueryPB.Target = &KDL;
    ValuePB.Target = &KDL;
    QueryPB.Credit = kQueryCredit;
    ValuePB.Credit = 0;
    QueryPB.OnActionOK = [this](TKVAction *, int, int) { QueryOK(); };
    QueryPB.OnActionError = [this](TKVAction *, int, int) { QueryError(); };
    QueryPB.OnActionReset = [this](TKVAction *, int, int) {
        Trace.TraceIt(kTraceLevelReset, svERROR, QStringLiteral("QueryPB: RESET"));
    };
    ValuePB.OnActionOK = [this](TKVAction *, int, int) { ValueOK(); };
    ValuePB.OnActionError = [this](TKVAction *, int, int) { ValueError(); };
    ValuePB.OnValue = [this](TKVAction *, int, int) { UpdateValues(); };
    // Success and failure of a wake-up both finish the job. A probe that does not react to it
    // therefore does not block the queue; whether it can be reached is decided by the query or
    // value job that follows.
    WakeUpPB.OnActionOK = [this](TKVAction *, int, int) { Exec.SignalOK(); };
    WakeUpPB.OnActionError = [this](TKVAction *, int, int) { Exec.SignalOK(); };
    DelayPB.OnActionOK = [this](TKVAction *, int, int) { Exec.SignalOK(); };

    Exec.Trace = &Trace;
    Exec.OnWakeUp = [this](TKVExecPBB *, int32_t, int32_t ADelay) {
        // A delay given with the job is used as it is, for example the 500 ms of the value cycle.
        // Zero or a negative number falls back to 1000 ms.
        WakeUpPB.DelayTime = ADelay > 0 ? ADelay : kWakeUpDefaultMs;
        // ConnectOFF and closeEvent switch the actions off, so each start has to enable its action
        // again first.
        WakeUpPB.Enabled = true;
        WakeUpPB.Start();
    };
    Exec.OnQuery = [this](TKVExecPBB *, int32_t, int32_t) {
        QueryPB.Enabled = true;
        QueryPB.Start();
    };
    Exec.OnValue = [this](TKVExecPBB *, int32_t AStartAt, int32_t) {
        SetStatusText(QString());
        ValuePB.Enabled = true;
        ValuePB.StartTo(AStartAt);
    };
    Exec.OnTool0 = [this](TKVExecPBB *, int32_t, int32_t) { DoTool0(); };
    TimNext.setInterval(kQueueTickMs);
    // The queue does nothing by itself: a job that is inserted waits for one of these 250 ms ticks
    // before it can start.
    connect(&TimNext, &QTimer::timeout, this, [this] { Exec.Execute(); });

    // Goes through a replaceable function so that a caller can answer the message without a dialog
    // on the screen.
    ShowMessage = [](const QString &t, TMsgDlgType type, TMsgDlgButtons b) { return ShowMsgDlg(t, type, b, 0); };
}

// The callbacks capture this window, so timers and actions are silenced before the port is closed
// and the members are destroyed. This also covers a window that is destroyed without having
// received a close event.
TMainForm::~TMainForm() {
    TimNext.stop();
    TimAction.stop();
    for (TKVAction *a : std::initializer_list<TKVAction *>{&QueryPB, &ValuePB, &WakeUpPB, &DelayPB, &CmdPB})
        a->Enabled = false;
    ComPB.Close();
}

QAction *TMainForm::MakeAction(const QString &aName, const QString &aGerman, const QString &aEnglish) {
    auto *a = new QAction(LangText(aGerman, aEnglish), this);
    a->setObjectName(aName);
    return a;
}

QString TMainForm::PortName() const { return ComIndexToName(OptEnv.iRegPortPrb); }
QString TMainForm::StatusText() const { return StatusPanels[3]->text(); }
void TMainForm::SetStatusText(const QString &aText) { StatusPanels[3]->setText(aText); }

// Reads arguments of the form KEY=value, where both known keys are 6 characters long including the
// equals sign. Keys are matched without regard to case, other arguments are ignored, and a later
// argument overrides an earlier one.
void TMainForm::GetCommandLineParams(const QStringList &aArgs) {
    for (const QString &arg : aArgs) {
        const QString key = arg.left(6).toUpper();
        const QString value = arg.mid(6);
        if (key == QLatin1String("ADMIN=")) {
            IsAdmin = value.toUpper() == QLatin1String("TRUE");
        } else if (key == QLatin1String("TRACE=")) {
            bool ok = false;
            const int level = value.toInt(&ok);
            // Anything that is not a positive number turns tracing off: "TRACE=3" gives level 3,
            // while "TRACE=abc" and "TRACE=-1" both give 0.
            Trace.TraceLevel = ok && level > 0 ? level : 0;
        }
    }
}

// Prepares the window in a fixed order: the arguments come first because they set the admin mode
// and trace level, then the settings because they choose the port, then the paths because log and
// trace are written to the temporary directory. Only after that are the queue timer started and
// the port opened.
void TMainForm::FormShow(const QStringList &aArgs) {
    setWindowTitle(Title() + QStringLiteral("  V ") + GetFileVersionStr(QApplication::applicationFilePath(), false));
    LabelWarnTitle->setText(LangText(QStringLiteral("ACHTUNG"), QStringLiteral("ATTENTION")));
    LabelWarnText->setText(LangText(
        QStringLiteral(
            "Die Sonde darf nur aus Batteriemodul, Datenloggermodul und dem zu kalibrierenden Messmodul bestehen. "
            "Bitte stecken Sie Ihre Sonde entsprechend zusammen."),
        QStringLiteral(
            "The probe may only consist of the battery module, the data logger module and the measuring module "
            "to be calibrated. Please assemble your probe accordingly.")));
    IsAdmin = false;
    IsAutoContact = true;
    GetCommandLineParams(aArgs);
    {
        using namespace kvplatform;
        // Opened for reading only, so a missing key is not created here. If the key or value is
        // absent, or the value has another type, automatic connecting stays on.
        TKVRegistry reg(HKEY_CURRENT_USER, KEY_READ);
        const QString key = QString::fromLatin1(kCalibKey);
        if (reg.KeyExists(key) && reg.OpenKeyReadOnly(key) && reg.ValueExists(QStringLiteral("AutoContact"))) {
            try {
                IsAutoContact = reg.ReadBool(QStringLiteral("AutoContact"));
            } catch (const ERegistryException &) {}
        }
    }
    OptEnv.SetDefaults();
    OptEnv.LoadFromRegistry();

    Env.FindAndSetProgramPath();
    Env.FindAndSetDataPath();
    Env.FindAndSetSetupPath();
    Env.FindAndSetAsciiPath();
    Env.FindAndSetImportPath();
    Env.FindAndSetExportPath();
    Env.FindAndSetTempPath();
    Log.Directory = Env.sPathTemp;
    Log.FileName = QStringLiteral("limnoro.log");
    Log.Application = QStringLiteral("KVCalib");
    Log.Format = {logDate, logTime, logApplication, logSeverity, logText};
    Log.Options().svInfoStr = QStringLiteral("INF");
    Log.Options().svWarningStr = QStringLiteral("WRN");
    Log.Options().svErrorStr = QStringLiteral("ERR");
    Log.Trace = &Trace;
    // Log entries also go to the trace, so both need their directory, file name and format before
    // the first LogIt call below.
    Log.CopyToTrace = true;
    Trace.Directory = Env.sPathTemp;
    Trace.FileName = QStringLiteral("KVCalib.trc");
    Trace.Application = QStringLiteral("KVCalib");
    Trace.Format = {logDate, logTime, logApplication, logSeverity, logLevel, logText};
    Trace.Options().svInfoStr = QStringLiteral("INF");
    Trace.Options().svWarningStr = QStringLiteral("WRN");
    Trace.Options().svErrorStr = QStringLiteral("ERR");
    if (IsAdmin) {
        Log.LogIt(svINFO, QStringLiteral("Administrator mode on (ADMIN=TRUE)"));
        for (TKVAction *a : {static_cast<TKVAction *>(&QueryPB), static_cast<TKVAction *>(&ValuePB),
                             static_cast<TKVAction *>(&CmdPB)}) {
            a->BeepOnReset = true;
            a->OnActionBeep = [](TKVAction *) { QApplication::beep(); };
        }
    }
    SetConnectCaption(false);
    // Empties the queue before the first tick, so that no job left from an earlier show can start.
    Exec.Clear();
    TimNext.start();
    if (OpenPort()) {
        EnableIdleActions();
        if (IsAutoContact)
            ConnectON();
    } else {
        // Without an open port there is nothing to connect to, but the settings stay reachable:
        // choosing another port there makes DoOptionsEnv try again and bring the action back.
        Connect->setVisible(false);
        EndProgram->setEnabled(true);
        OptionsEnv->setEnabled(true);
        OptionsToolBars->setEnabled(true);
    }
}

// Opens the configured port at 9600 baud and reports failure by returning false instead of
// throwing. The port name is shown even if opening fails, so the user sees which one was tried.
bool TMainForm::OpenPort() {
    StatusPanels[2]->setText(PortName());
    try {
        // The old port has to be closed first because this method also runs when the user switches
        // to another port.
        ComPB.Close();
        const QString name = PortName();
        if (name.isEmpty())
            return false;
        ComPB.SetDeviceName(name);
        ComPB.SetBaudRate(br9600);
        ComPB.Open();
    } catch (const ECommError &) {
        return false;
    }
    return true;
}

void TMainForm::SetConnectCaption(bool aConnected) {
    if (aConnected) {
        Connect->setText(LangText(QStringLiteral("&Verbindung beenden"), QStringLiteral("&End connection")));
        Connect->setToolTip(
            LangText(QStringLiteral("Verbindung zur Sonde beenden"), QStringLiteral("End connection to probe")));
    } else {
        Connect->setText(LangText(QStringLiteral("&Verbindung herstellen"), QStringLiteral("&Establish connection")));
        Connect->setToolTip(LangText(QStringLiteral("Verbindung zur Sonde herstellen"),
                                     QStringLiteral("Establish connection to probe")));
    }
}

// State of the menu when no job is using the probe. Visibility is set as well as the enabled flag
// because a failed opening of the port hides the connect action.
void TMainForm::EnableIdleActions() {
    EndProgram->setEnabled(true);
    Connect->setVisible(true);
    Connect->setEnabled(true);
    OptionsEnv->setVisible(true);
    OptionsToolBars->setVisible(true);
    OptionsEnv->setEnabled(true);
    OptionsToolBars->setEnabled(true);
}

// Queues three wake-ups ahead of the query, giving a sleeping probe several chances before it has
// to answer.
void TMainForm::ConnectON() {
    Exec.SignalOK();
    Exec.Insert(kJobWakeUp);
    Exec.Insert(kJobWakeUp);
    Exec.Insert(kJobWakeUp);
    Exec.Insert(kJobQuery);
    SetStatusText(LangText(QStringLiteral(" Verbindung wird hergestellt, bitte warten .."),
                           QStringLiteral(" Establishing connection, please wait ..")));
    // Locked while the query is pending, so the user can neither change the port nor start a
    // second attempt. QueryOK unlocks them directly, QueryError by way of ConnectOFF.
    EndProgram->setEnabled(false);
    Connect->setEnabled(false);
    OptionsEnv->setEnabled(false);
    OptionsToolBars->setEnabled(false);
}

// Returns to the unconnected state from any point, also after a failed query when nothing has been
// drawn. The port itself stays open, so ConnectON can follow at once.
void TMainForm::ConnectOFF() {
    SetConnectCaption(false);
    // The actions are stopped before KDL is cleared below, because the query and value actions
    // write into it.
    for (TKVAction *a : std::initializer_list<TKVAction *>{&QueryPB, &ValuePB, &WakeUpPB, &DelayPB, &CmdPB}) {
        a->Enabled = false;
        a->Stop();
    }
    TimAction.stop();
    Exec.Clear();
    KDL.Clear();
    RemoveProbe();
    IsConnected = false;
    EnableIdleActions();
    SetStatusText(QString());
}

// Decides what happens to a probe that has answered. It counts as connected even if it is refused,
// so that the connect action offers to end the connection; only an accepted probe is drawn and
// enters the value cycle.
void TMainForm::QueryOK() {
    QueryPB.Enabled = false;
    Log.LogIt(svINFO, QStringLiteral("Connected to probe [%1 #%2, %3, Bat=%4%]")
                          .arg(TypeIDToModelCode(KDL.MAIN.iTypeID))
                          .arg(KDL.MAIN.iSerialID)
                          .arg(KDL.STATUS.GetStatusBitString())
                          .arg(KDL.STATUS.iBattery));
    SetStatusText(QString());
    IsConnected = true;
    // One suitable module is enough; the other modules need not be calibratable.
    bool fit = false;
    for (int i = 0; i < KDL.iNumOfSen; ++i)
        if (const TSensor *s = KDL.Sen(i); s && IsCalibratableSensor(s->iTypeID, s->iSensorID))
            fit = true;
    QString refusal;
    // A status from 4 upwards refuses the probe. This test comes first, so a recording probe
    // without suitable sensors gets only the message about the recording.
    if (KDL.STATUS.iRecStatus >= 4) {
        Log.LogIt(svERROR, QStringLiteral("Probe not ready for calibration: Please stop recording"));
        refusal = LangText(
            QStringLiteral("Datenlogger: Aufzeichnung läuft !\r\n\r\nEine Sensorkalibrierung kann nur durch-\r\n"
                           "geführt werden wenn der Datenlogger\r\ngelöscht ist."),
            QStringLiteral("Data logger: recording in progress!\r\n\r\nA sensor calibration can only be performed\r\n"
                           "when the data logger has been\r\nerased."));
    } else if (!fit) {
        Log.LogIt(svERROR, QStringLiteral("Probe contains no sensors for calibration"));
        refusal = LangText(QStringLiteral("Die angeschlossene Sonde enthält\r\nkeine kalibrierbaren Sensoren."),
                           QStringLiteral("The connected probe contains\r\nno sensors that can be calibrated."));
    }
    if (!refusal.isEmpty()) {
        // The probe stays connected until the user ends the connection: the
        // query job is done, and the connect action offers the way out.
        Exec.SignalOK();
        EnableIdleActions();
        SetConnectCaption(true);
        ShowMessage(refusal, mtError, {mbOK});
        return;
    }
    // A query can also run while a picture is on the panel, as after DoTool0. Without the removal
    // the new widgets would lie over the old ones under the same names, and lookups by name could
    // return an old one.
    RemoveProbe();
    DrawProbe();
    SetErrStatusLabel();
    Exec.SignalOK();
    Connect->setEnabled(true);
    EndProgram->setEnabled(true);
    OptionsEnv->setEnabled(true);
    OptionsToolBars->setEnabled(true);
    SetConnectCaption(true);
    // Starts the cycle; from here on ValueOK inserts each following round.
    Exec.Insert(kJobValue);
}

void TMainForm::QueryError() {
    QueryPB.Enabled = false;
    Log.LogIt(svERROR, QStringLiteral("Unable to connect probe at port ") + PortName());
    // Disconnects before the message is shown, so the tool is already idle with its menu unlocked
    // while the user reads it.
    ConnectOFF();
    ShowMessage(
        LangText(
            QStringLiteral(
                "Es konnte keine Verbindung hergestellt werden.\r\nBitte überprüfen Sie die angeschlossene Sonde,\r\n"
                "und die Steckverbindungen. Achten Sie darauf,\r\ndass die richtige Schnittstelle eingestellt ist."),
            QStringLiteral("The connection could not be established.\r\nPlease check the connected probe\r\n"
                           "and the plug connections. Make sure that\r\nthe correct interface is selected.")),
        mtError, {mbOK});
}

// Keeps the cycle going: each completed read inserts a wake-up with 500 ms and another read.
// Because the next round is inserted only here, rounds cannot pile up when the probe is slow.
void TMainForm::ValueOK() {
    ValuePB.Enabled = false;
    Exec.SignalOK();
    Exec.Insert(kJobWakeUp, 0, kCycleWakeUpMs);
    Exec.Insert(kJobValue);
}

void TMainForm::ValueError() {
    ValuePB.Enabled = false;
    // The failed job is not reported as done until the user has answered, and the picture with the
    // last values stays on the panel meanwhile.
    const int r = ShowMessage(
        LangText(
            QStringLiteral("Die Verbindung wurde unterbrochen.\r\n\r\nWählen Sie OK zum Beenden oder Wiederholen,\r\n"
                           "um die Verbindung wieder herzustellen."),
            QStringLiteral("The connection was interrupted.\r\n\r\nChoose OK to exit or Retry\r\n"
                           "to re-establish the connection.")),
        mtError, {mbOK, mbRetry});
    // Retry resumes with KDL and the picture as they are, without a new query, and uses two
    // wake-ups instead of the usual one. Every other result ends the connection.
    if (r == mrRetry) {
        Exec.SignalOK();
        Exec.Flush();
        Exec.Insert(kJobWakeUp, 0, kCycleWakeUpMs);
        Exec.Insert(kJobWakeUp, 0, kCycleWakeUpMs);
        Exec.Insert(kJobValue);
    } else {
        ConnectOFF();
    }
}

void TMainForm::DoCalib(int AChn) {
    Exec.Flush();
    Exec.Insert(kJobCalibEnd, AChn);
    Exec.Protect();
}

void TMainForm::TellNoCalibration(int AChn) {
    // The tool shows the modules' live raw values; the exchange that would
    // calibrate a module is not part of it, so "Calibrate" says so rather
    // than pass for a calibration. The value cycle goes on.
    const TSensor *s = KDL.Sen(AChn);
    const QString name = s ? SensorIDToName(s->iSensorID) : QString();
    Log.LogIt(svWARNING, QStringLiteral("Calibration of channel %1 (%2) is not offered").arg(AChn).arg(name));
    ShowMessage(LangText(QStringLiteral("Der Sensor \"%1\" kann mit diesem Programm nicht kalibriert werden.\r\n"
                                        "Es zeigt nur die aktuellen Rohwerte der Sonde an."),
                         QStringLiteral("The sensor \"%1\" cannot be calibrated with this program.\r\n"
                                        "It shows the probe's live raw values only."))
                    .arg(name),
                mtInformation, {mbOK});
}

void TMainForm::DoTool0() {
    Exec.SignalOK();
    Exec.Flush();
    // Marks each value as missing, so the UpdateValues call below empties the fields instead of
    // leaving old numbers standing until the next read. The query queued at the end leads back
    // through QueryOK, which redraws the probe.
    for (int i = 0; i < KDL.iNumOfSen; ++i)
        if (TSensor *s = KDL.Sen(i))
            s->iValueDig = kNoValueDigit;
    UpdateValues();
    Exec.UnProtect();
    Exec.Flush();
    Exec.Insert(kJobWakeUp);
    Exec.Insert(kJobWakeUp);
    Exec.Insert(kJobQuery);
}

void TMainForm::DoOptionsEnv(int aPage) {
    const int old = OptEnv.iRegPortPrb;
    OptionsEnvDlg->StartPage = aPage;
    OptionsEnvDlg->exec();
    // The settings are read back from the registry, whatever way the dialog was closed. Resetting
    // to the defaults first matters because loading leaves a member unchanged when its value is
    // missing.
    OptEnv.SetDefaults();
    OptEnv.LoadFromRegistry();
    // The port is reopened only if its index has changed, so looking at the settings does not
    // disturb a running connection.
    if (OptEnv.iRegPortPrb != old) {
        if (OpenPort())
            EnableIdleActions();
        else
            Connect->setVisible(false);
    }
    StatusPanels[2]->setText(PortName());
}

// Builds the module picture and puts a value field beside each sensor, plus a button if the sensor
// can be calibrated. Expects an empty panel and a filled KDL. All widgets are found again by
// object name, so no pointers to them are kept.
void TMainForm::DrawProbe() {
    LabelWarnTitle->hide();
    LabelWarnText->hide();
    int batt = 0, logger = 0, sensors = 0;
    // The last three arguments come back as the vertical positions of the battery, the logger and
    // the first sensor; everything below is placed relative to them.
    KVImagePB::BuildDeviceImage(PanelMain, KDL, kImageX, kImageY, true, IsAdmin, batt, logger, sensors);
    auto bevel = [this](const QString &name, int y) {
        auto *f = new QFrame(PanelMain);
        f->setObjectName(name);
        f->setFrameShape(QFrame::HLine);
        f->setFrameShadow(QFrame::Sunken);
        f->setGeometry(kBevelX, y, kBevelWidth, 1);
        f->show();
    };
    bevel(QStringLiteral("BEVEL_BATT"), batt - 2);
    bevel(QStringLiteral("BEVEL_LOG"), logger - 2);
    auto *err = new QLabel(PanelMain);
    err->setObjectName(QStringLiteral("LABEL_ERR_STATUS"));
    err->setGeometry(kValueX, logger, kErrLabelW, kErrLabelH);
    QFont ef = err->font();
    ef.setBold(true);
    ef.setPointSize(8);
    err->setFont(ef);
    err->setAlignment(Qt::AlignCenter);
    err->show();
    // Limits the rows to the size of CalSensor and to the names that RemoveProbe knows.
    const int n = std::min<int>(KDL.iNumOfSen, kMaxSensors);
    for (int i = 0; i < n; ++i) {
        const TSensor *s = KDL.Sen(i);
        if (!s)
            continue;
        // With the first sensor at 100, channel 2 starts at 100 + 32 * 2 = 164: its line lies at
        // 162, its field runs from 167 to 191, and the next line follows at 194. A channel that is
        // skipped keeps its gap, so rows stay level with the modules.
        const int y = sensors + kRowPitch * i;
        bevel(QStringLiteral("BEVEL_VAL_%1").arg(i), y - 2);
        auto *val = new QLabel(PanelMain);
        val->setObjectName(QStringLiteral("PROBE_VAL_%1").arg(i));
        val->setGeometry(kValueX, y + 3, kValueW, kValueH);
        val->setAutoFillBackground(true);
        val->setStyleSheet(
            QStringLiteral("background: white; font-family: Arial; font-weight: bold; font-size: 16pt;"));
        val->setToolTip(ModeIDToLongText(0, s->iSensorID));
        val->show();
        CalSensor[i]->setText(SensorIDToName(s->iSensorID));
        if (IsCalibratableSensor(s->iTypeID, s->iSensorID)) {
            CalSensor[i]->setVisible(true);
            CalSensor[i]->setEnabled(true);
            auto *btn =
                new QPushButton(LangText(QStringLiteral("Kalibrieren"), QStringLiteral("Calibrate")), PanelMain);
            btn->setObjectName(QStringLiteral("PROBE_BTN_%1").arg(i));
            btn->setGeometry(kButtonX, y + 3, kButtonW, kValueH);
            QAction *act = CalSensor[i];
            // The button only triggers the menu action, so both ways end in the same handler.
            connect(btn, &QPushButton::clicked, act, &QAction::trigger);
            // The button is the context object of this connection, so deleting it in RemoveProbe
            // also ends the connection. The action outlives it and would otherwise call into a
            // deleted button.
            connect(act, &QAction::changed, btn, [btn, act] { btn->setEnabled(act->isEnabled()); });
            btn->show();
        }
    }
    const int tail = sensors + kRowPitch * n;
    bevel(QStringLiteral("BEVEL_TAIL"), tail - 2);
    // Grows the window but never shrinks it. At a height of 440 a tail at 320 needs more room (340
    // < 352), so the height becomes 452; the same test then no longer holds (352 < 352).
    if (height() - 100 < tail + kRowPitch)
        resize(width(), tail + 132);
    IsDrawn = true;
    UpdateValues();
}

void TMainForm::RemoveProbe() {
    // Searches direct children only, so a widget inside another deleted one is not deleted twice.
    // Calling this with nothing drawn is harmless and just brings the assembly notice back.
    for (const QString &name : PictureNames())
        for (QWidget *w : PanelMain->findChildren<QWidget *>(name, Qt::FindDirectChildrenOnly))
            delete w;
    for (QAction *a : CalSensor)
        a->setVisible(false);
    LabelWarnTitle->show();
    LabelWarnText->show();
    IsDrawn = false;
}

// Fills the label that DrawProbe created, so it has to run after it. Missing sensors take
// precedence over an error status; if neither applies, the label keeps no text and no red
// background.
void TMainForm::SetErrStatusLabel() {
    auto *l = PanelMain->findChild<QLabel *>(QStringLiteral("LABEL_ERR_STATUS"), Qt::FindDirectChildrenOnly);
    if (!l)
        return;
    QString text;
    if (KDL.iNumOfSen == 0)
        text = LangText(QStringLiteral("keine Sensoren"), QStringLiteral("no sensors"));
    else if (KDL.STATUS.iErrStatus != 0)
        text = (KDL.STATUS.iErrStatus & kErrStatusProbeChanged)
                   ? LangText(QStringLiteral("Sonde geändert"), QStringLiteral("Probe changed"))
                   : LangText(QStringLiteral("Störung"), QStringLiteral("Fault"));
    if (text.isEmpty())
        return;
    l->setStyleSheet(QStringLiteral("background: red; color: white;"));
    l->setText(text);
}

// Copies the digits in KDL into the fields. It runs during a read through OnValue as well as after
// drawing, and skips channels that have no field or no sensor.
void TMainForm::UpdateValues() {
    for (int i = 0; i < std::min<int>(KDL.iNumOfSen, kMaxSensors); ++i) {
        auto *f = PanelMain->findChild<QLabel *>(QStringLiteral("PROBE_VAL_%1").arg(i), Qt::FindDirectChildrenOnly);
        if (TSensor *s = KDL.Sen(i); f && s)
            f->setText(ValueText(*s));
    }
}

// Stops the queue first so that no tick can start a job while the rest is taken down, then
// disables the actions, and closes the port last. The destructor repeats the essential steps.
void TMainForm::closeEvent(QCloseEvent *e) {
    Log.LogIt(svINFO, QStringLiteral("Program closed"));
    TimNext.stop();
    for (TKVAction *a : std::initializer_list<TKVAction *>{&QueryPB, &ValuePB, &WakeUpPB, &DelayPB, &CmdPB})
        a->Enabled = false;
    TimAction.stop();
    RemoveProbe();
    ComPB.Close();
    QMainWindow::closeEvent(e);
}

} // namespace Calib
