/*
 * Runs the window that takes measurement files off a handheld and imports them into a project
 * folder. Start-up arguments and stored settings fix the paths and the admin mode; connecting then
 * yields one owned device object that reading, the info display and disconnecting share. A read
 * copies the files into a fresh, locked folder, hands that folder to the import dialog and cleans
 * up after an import that merged something. FormShow has to come before a read, because it sets
 * the import folder. The lock marker in a read folder tells a later start whether the copying was
 * finished or interrupted.
 */
#include "programs/handheld/MainUnit.h"

#include "programs/handheld/DeviceCE.h"
#include "programs/handheld/DeviceMTP.h"

#include "base/KVFileTools.h"
#include "base/KVLocalization.h"
#include "base/KVVersion.h"
#include "conversion/KVInsNewFiles.h"
#include "platform/KVFileLock.h"

#include <QAction>
#include <QApplication>
#include <QBoxLayout>
#include <QCloseEvent>
#include <QDateTime>
#include <QDir>
#include <QFile>
#include <QFileInfo>
#include <QFrame>
#include <QGridLayout>
#include <QLabel>
#include <QPainter>
#include <QPlainTextEdit>
#include <QPushButton>
#include <QSaveFile>
#include <QTemporaryDir>

namespace Android {

using namespace kvplatform;

namespace {

// The German text comes first and the English second; both are plain char pointers, so swapped
// arguments would compile without a warning. The literals are decoded as UTF-8 because they hold
// umlauts.
QString L(const char *aGerman, const char *aEnglish) {
    return LangText(QString::fromUtf8(aGerman), QString::fromUtf8(aEnglish));
}
const QString kCrLf = QStringLiteral("\r\n");

constexpr int kStepTextWidth = 460;
constexpr int kPictureWidth = 120;
constexpr int kPictureHeight = 200;

// Each read copies into a fresh folder of this pattern below the import folder.
const char *const kReadFolderPattern = "read-XXXXXX";
// Has to stay the fixed head of kReadFolderPattern. RemoveLeftoverReads filters by it and
// RemoveReadFolder refuses any folder without it, so changing only one of the two would leave new
// read folders that are never removed.
const char *const kReadFolderPrefix = "read-";
// Held, locked, in a read folder while its read runs: a folder that still has
// it and whose lock nobody holds is the leftover of a run that was killed.
const char *const kReadingMark = ".reading";

// The handheld drawn: a rugged body, a screen and a key pad.
QPixmap HandheldPicture() {
    // Later shapes cover earlier ones, so the order is body, screen frame, screen, keys. The
    // coordinates are fixed numbers made for a 120 by 200 picture and do not follow the size
    // constants.
    QPixmap pm(kPictureWidth, kPictureHeight);
    pm.fill(Qt::transparent);
    QPainter p(&pm);
    p.setRenderHint(QPainter::Antialiasing);
    p.setPen(QPen(QColor(40, 40, 40), 2));
    p.setBrush(QColor(255, 176, 0));
    p.drawRoundedRect(QRectF(10, 4, 100, 192), 14, 14);
    p.setBrush(QColor(50, 50, 50));
    p.drawRoundedRect(QRectF(20, 16, 80, 96), 4, 4);
    p.setBrush(QColor(90, 160, 220));
    p.drawRect(QRectF(25, 21, 70, 86));
    p.setBrush(QColor(70, 70, 70));
    // Keys stand 26 apart across and 22 apart down. The last one starts at x = 24 + 2 * 26 = 76
    // and y = 124 + 2 * 22 = 168 and ends at 96 and 182, inside the body that ends at 110 and 196.
    for (int r = 0; r < 3; ++r)
        for (int c = 0; c < 3; ++c)
            p.drawRoundedRect(QRectF(24 + c * 26, 124 + r * 22, 20, 14), 3, 3);
    return pm;
}

// QDir matches name filters without regard to case unless told otherwise, so "a.dev" counts as
// well. A folder that does not exist lists nothing and gives false.
bool DevFilesExist(const QString &aFolder) {
    return !QDir(aFolder).entryList({QStringLiteral("*.DEV")}, QDir::Files).isEmpty();
}

} // namespace

// Builds the widgets without visible texts and leaves those to Translate at the end. Translate
// also calls the three dialogs, so they have to exist by then. The stored handheld settings are
// not read here but in FormShow.
TMainForm::TMainForm(QWidget *parent) : QWidget(parent) {
    setObjectName(QStringLiteral("MainForm"));
    OptEnv.SetDefaults();
    auto *outer = new QHBoxLayout(this);
    auto *steps = new QGridLayout;
    outer->addLayout(steps, 1);

    // The action gets the window as parent, so Qt deletes it with the window. The object name
    // matches the member name and stays the same in both languages.
    auto makeAction = [this](const char *name, void (TMainForm::*slot)()) {
        auto *a = new QAction(this);
        a->setObjectName(QString::fromLatin1(name));
        connect(a, &QAction::triggered, this, slot);
        return a;
    };
    Connect = makeAction("Connect", &TMainForm::ConnectExecute);
    Disconnect = makeAction("Disconnect", &TMainForm::DisconnectExecute);
    ExecRead = makeAction("ExecRead", &TMainForm::ExecReadExecute);
    OptionsEnv = makeAction("OptionsEnv", &TMainForm::OptionsEnvExecute);
    EndProgram = makeAction("EndProgram", &TMainForm::EndProgramExecute);
    auto makeButton = [this](QAction *a, const char *name) {
        auto *b = new QPushButton(this);
        b->setObjectName(QString::fromLatin1(name));
        connect(b, &QPushButton::clicked, a, &QAction::trigger);
        // A button holds no state of its own and copies that of its action on each change. The
        // connection has to exist before SetDefaults and Translate run, because the button gets
        // its first text and enabled state through this signal. Code that wants to change a button
        // therefore changes the action.
        connect(a, &QAction::changed, b, [a, b] {
            b->setEnabled(a->isEnabled());
            b->setText(a->text());
            b->setToolTip(a->toolTip());
        });
        return b;
    };
    BtnConnect = makeButton(Connect, "BtnConnect");
    BtnRead = makeButton(ExecRead, "BtnRead");
    BtnDisconnect = makeButton(Disconnect, "BtnDisconnect");
    BtnOptions = makeButton(OptionsEnv, "BtnOptions");
    BtnEnd = makeButton(EndProgram, "BtnEnd");

    // The index is the step number minus one. The first two steps are done at the handheld itself
    // and have no button. The array needs as many entries as the loop below makes rounds.
    QPushButton *stepButtons[] = {nullptr, nullptr, BtnConnect, BtnRead, BtnDisconnect};
    for (int i = 0; i < 5; ++i) {
        auto *h = new QLabel(this);
        h->setObjectName(QStringLiteral("LabelStep%1").arg(i + 1));
        QFont bold = h->font();
        bold.setBold(true);
        h->setFont(bold);
        auto *t = new QLabel(this);
        t->setObjectName(QStringLiteral("LabelStepText%1").arg(i + 1));
        t->setWordWrap(true);
        t->setMinimumWidth(kStepTextWidth);
        StepHeadings << h;
        StepTexts << t;
        steps->addWidget(h, i, 0, Qt::AlignTop);
        steps->addWidget(t, i, 1, Qt::AlignTop);
        if (stepButtons[i])
            steps->addWidget(stepButtons[i], i, 2, Qt::AlignTop);
    }
    auto *bottom = new QHBoxLayout;
    bottom->addWidget(BtnOptions);
    bottom->addStretch(1);
    bottom->addWidget(BtnEnd);
    // Row 5 lies below the five steps in rows 0 to 4 and spans their three columns. Spare height
    // goes to row 4, which keeps the steps together at the top and this row at the bottom.
    steps->addLayout(bottom, 5, 0, 1, 3);
    steps->setRowStretch(4, 1);
    steps->setColumnStretch(1, 1);

    auto *right = new QVBoxLayout;
    outer->addLayout(right);
    Picture = new QLabel(this);
    Picture->setObjectName(QStringLiteral("Picture"));
    Picture->setPixmap(HandheldPicture());
    Picture->setAlignment(Qt::AlignCenter);
    right->addWidget(Picture);
    PanelDevice = new QFrame(this);
    PanelDevice->setObjectName(QStringLiteral("PanelDevice"));
    PanelDevice->setFrameShape(QFrame::StyledPanel);
    auto *panel = new QVBoxLayout(PanelDevice);
    LabelPanelHeading = new QLabel(PanelDevice);
    LabelAndroidName = new QLabel(PanelDevice);
    LabelAndroidName->setObjectName(QStringLiteral("LabelAndroidName"));
    QFont bold = LabelAndroidName->font();
    bold.setBold(true);
    LabelAndroidName->setFont(bold);
    LabelStatus = new QLabel(PanelDevice);
    LabelStatus->setObjectName(QStringLiteral("LabelStatus"));
    LabelNumOfFiles = new QLabel(PanelDevice);
    LabelNumOfFiles->setObjectName(QStringLiteral("LabelNumOfFiles"));
    LabelNumOfFiles->setWordWrap(true);
    for (QLabel *l : {LabelPanelHeading, LabelAndroidName, LabelStatus, LabelNumOfFiles})
        panel->addWidget(l);
    right->addWidget(PanelDevice);
    right->addStretch(1);
    PanelDevice->setMinimumWidth(kPictureWidth * 2);
    // The window keeps its layout when the panel hides and shows.
    QSizePolicy keep = PanelDevice->sizePolicy();
    keep.setRetainSizeWhenHidden(true);
    PanelDevice->setSizePolicy(keep);

    OptionsEnvDlg = new TOptionsEnvDlgForm(this);
    InsertDlg = new TInsertDlgForm(this);
    AdminForm = new TAdminForm(this);
    // Messages of the import dialog take the same way as the window's own, so a handler set in
    // OnMessage receives them too.
    InsertDlg->OnMessage = [this](const QString &t, TMsgDlgType k) { Message(t, k); };

    // Start: the temporary folder (its default for a new user) and the style.
    Env.FindAndSetTempPath();
    if (Env.GetActiveStyleFromRegistry())
        STYLE.SetStyleFromFile(Env.sStyleFilePath);
    SetDefaults();
    Translate();
}

// The device was given a log callback bound to this window, and that callback reads sImportPath.
// Releasing the device in the destructor body means the members are still there if it logs while
// closing.
TMainForm::~TMainForm() { Handheld.reset(); }

// Can run again at any time, since it only sets texts and keeps no state. The constructor calls it
// once, and FormShow repeats it. The fixed indexes 0 to 4 rely on the five entries the constructor
// put into StepTexts.
void TMainForm::Translate() {
    setWindowTitle(QStringLiteral("Limnoro NG ") + L("Handgerät", "Handheld") + QStringLiteral("  V ") +
                   GetFileVersionStr(QCoreApplication::applicationFilePath(), false));
    for (int i = 0; i < StepHeadings.size(); ++i)
        StepHeadings[i]->setText(L("Schritt %1", "Step %1").arg(i + 1));
    StepTexts[0]->setText(L("Bitte schliessen sie das Handgerät über die USB Schnittstelle an ihren PC an.",
                            "Please connect the handheld to your PC via the USB interface."));
    StepTexts[1]->setText(
        L("Android-Handgerät: entsperren und in den USB-Einstellungen des Handgeräts \"Dateiübertragung\" wählen "
          "(die Meldung nach dem Anschließen). Windows-CE-Handgerät (z. B. Nautiz X8): sein Dateisystem muss als "
          "Ordner eingehängt sein.",
          "Android handheld: unlock it and choose \"File transfer\" in the handheld's USB settings (the notification "
          "after plugging it in). Windows CE handheld (e.g. Nautiz X8): its file system must be mounted as a folder."));
    StepTexts[2]->setText(L("Kontakt zu Handgerät herstellen", "Establish connection to handheld"));
    StepTexts[3]->setText(L("Drücken sie \"Auslesen\", um die Daten auf ihren PC zu übertragen und in die Kelvara "
                            "Datenbank zu importieren.",
                            "Press \"Read\" to transfer the data to your PC and import it into the Kelvara database."));
    StepTexts[4]->setText(L("Kontakt zu Handgerät wieder beenden", "Disconnect from handheld again"));
    LabelPanelHeading->setText(L("Kontakt zu", "Connect to"));
    Connect->setText(L("&Kontakt herstellen", "&Connect"));
    Connect->setToolTip(L("Verbindung zu Android Handgerät herstellen", "Establish connection to Android handheld"));
    ExecRead->setText(L("Daten &auslesen", "&Read data"));
    ExecRead->setToolTip(
        L("Auslesen und Importieren der Messdaten starten", "Start reading and importing measurement data"));
    // "&K" leads to Connect already.
    Disconnect->setText(L("Kon&takt beenden", "&Disconnect"));
    Disconnect->setToolTip(L("Verbindung zu Handgerät beenden", "Disconnect from handheld"));
    OptionsEnv->setText(L("&Einstellungen", "&Settings"));
    OptionsEnv->setToolTip(L("Programmeinstellungen ändern", "Change program settings"));
    EndProgram->setText(L("&Beenden", "&Exit"));
    EndProgram->setToolTip(L("Programm beenden", "Exit program"));
    OptionsEnvDlg->Translate();
    InsertDlg->Translate();
    AdminForm->Translate();
}

// Puts flags and actions into the unconnected state. It also resets OptEnv, so settings have to be
// loaded after this call, as FormShow does; called later, it would drop the loaded values.
// Handheld is not released here.
void TMainForm::SetDefaults() {
    bIsAdmin = false;
    bIsConnected = false;
    ExecRead->setEnabled(false);
    Disconnect->setEnabled(false);
    Connect->setEnabled(true);
    OptEnv.SetDefaults();
}

// Keys are compared in upper case while the values keep their spelling: "prjname=Lake 1" sets
// sPrjName to "Lake 1". If a key comes twice, the last one wins. Arguments with other keys only
// end up in Parameters, which FormShow logs. The admin flag starts at false in each call, but the
// project fields keep their former values when their argument is absent.
void TMainForm::GetCommandLineParams(const QStringList &aArgs) {
    Parameters.clear();
    bIsAdmin = false;
    for (const QString &p : aArgs) {
        Parameters += p + QLatin1Char(' ');
        const QString head8 = p.left(8).toUpper();
        if (head8 == QLatin1String("PRJROOT=")) {
            // Kept as given: a Linux path is never upper-cased.
            sPrjPath = p.mid(8);
            // An empty value stays empty, the form in which ExecReadExecute recognises a missing
            // target folder.
            if (!sPrjPath.isEmpty())
                IncludeBackslash(sPrjPath);
        } else if (head8 == QLatin1String("PRJNAME=")) {
            sPrjName = p.mid(8);
        } else if (head8 == QLatin1String("PRJINFO=")) {
            sPrjInfo = p.mid(8);
        } else if (p.left(6).toUpper() == QLatin1String("ADMIN=")) {
            // Only the word TRUE, in any case, turns the mode on; "ADMIN=1" gives false.
            bIsAdmin = p.mid(6).toUpper() == QLatin1String("TRUE");
        }
    }
}

// Until FormShow has set sImportPath, or when there is no usable temporary folder, the log goes to
// the system's temporary folder. The file name is appended directly because sImportPath ends with
// a slash.
QString TMainForm::AutoConnectLogPath() const {
    if (!sImportPath.isEmpty())
        return sImportPath + QString::fromLatin1(kAutoConnectLog);
    return QDir::tempPath() + QLatin1Char('/') + QString::fromLatin1(kAutoConnectLog);
}

// Opens, appends and closes for each line, so earlier lines are already written out if the program
// ends abruptly. A log that cannot be opened is passed over in silence, so that logging never
// stops a read or an import.
void TMainForm::AutoConnectLog(const QString &aText) const {
    const QString path = AutoConnectLogPath();
    QDir().mkpath(QFileInfo(path).path());
    QFile f(path);
    if (!f.open(QIODevice::WriteOnly | QIODevice::Append))
        return;
    const QString line = QDateTime::currentDateTime().toString(QStringLiteral("yyyy-MM-dd hh:mm:ss.zzz")) +
                         QStringLiteral(" | ") + aText + kCrLf;
    f.write(line.toUtf8());
}

// The callback holds the bare window pointer and may be called only while the window lives.
TLogProc TMainForm::LogProc() const {
    return [this](const QString &t) { AutoConnectLog(t); };
}

// A handler in OnMessage replaces the message box altogether, so nothing blocks and the handler
// alone decides what becomes of the text.
void TMainForm::Message(const QString &aText, TMsgDlgType aType) {
    if (OnMessage)
        OnMessage(aText, aType);
    else
        ShowMsgDlg(aText, aType, {mbOK});
}

// Outside admin mode this does nothing, so callers need not check the flag.
void TMainForm::AdminLine(const QString &aText) {
    if (bIsAdmin)
        AdminForm->Memo->appendPlainText(aText);
}

// The order matters. SetDefaults clears the admin flag and OptEnv, so it comes before the
// arguments and the stored settings. The import folder has to be known before RemoveLeftoverReads,
// which returns at once without one.
void TMainForm::FormShow(const QStringList &aArgs) {
    SetDefaults();
    GetCommandLineParams(aArgs);
    OptEnv.LoadFromRegistry(HKEY_CURRENT_USER, QString::fromLatin1(kAndroidKey), QString::fromLatin1(kAndroidSetupKey));
    if (bIsAdmin)
        AutoConnectLog(QStringLiteral("Administrator mode (ADMIN=TRUE)"));
    Translate();
    sImportPath = Env.CheckPath(Env.sPathTemp);
    // An empty path is left empty. With "Android/" added it would become a relative path and the
    // copies would land below the current working folder; ExecReadExecute stops on the empty path
    // instead.
    if (!sImportPath.isEmpty()) {
        sImportPath += QStringLiteral("Android/");
        QDir().mkpath(sImportPath);
    }
    if (bIsAdmin) {
        AdminForm->show();
        AdminForm->LabelImportPath->setText(QDir::toNativeSeparators(sImportPath));
        AdminForm->LabelAndroidPath->setText(OptEnv.sAndroidPath);
        AdminForm->Memo->clear();
        AdminForm->LabelAndroidName->setText(OptEnv.sAndroidName);
    }
    // Stays hidden until ConnectExecute has a device. The label below is filled from the stored
    // name and is replaced by the real one on connecting.
    PanelDevice->hide();
    LabelAndroidName->setText(OptEnv.sAndroidName);
    AutoConnectLog(QStringLiteral("Startup"));
    RemoveLeftoverReads();
    AutoConnectLog(QStringLiteral("Parameters=") + Quoted(Parameters));
    AutoConnectLog(QStringLiteral("ImportPath=") + Quoted(sImportPath) + QStringLiteral(" ProjectPath=") +
                   Quoted(sPrjPath));
    AutoConnectLog(QStringLiteral("Registry AndroidName=") + Quoted(OptEnv.sAndroidName) +
                   QStringLiteral(" AndroidPath=") + Quoted(OptEnv.sAndroidPath) +
                   QStringLiteral(" DeleteFromDevice=") + TrueFalse(OptEnv.bDeleteFromDevice));
    AutoConnectLog(QStringLiteral("Startup: waiting for manual connect"));
}

// Tries the stored device name first, then a Windows CE handheld, then the general search for one
// device, and takes the first hit. The result is a new object that the caller owns, or nullptr
// when nothing was found. Exceptions pass through to ConnectExecute. A function in
// OnDetectHandheld replaces the whole search.
THandheldDevice *TMainForm::DetectHandheld() {
    if (OnDetectHandheld)
        return OnDetectHandheld();
    const TLogProc log = LogProc();
    // Filled anew for each search, so a folder changed under the settings counts from the next
    // connect on and an old one does not linger in the list.
    DeviceManager.UserFolders.clear();
    if (!OptEnv.sHandheldFolder.isEmpty())
        DeviceManager.UserFolders << OptEnv.sHandheldFolder;
    // The stored name is the one ConnectExecute saved on the last successful connect. The device
    // object receives path and package now, so later changes to these settings do not reach it
    // through OptEnv.
    if (TDevice *d = TMtpHandheld::FindKnownDevice(DeviceManager, OptEnv.sAndroidName, log))
        return new TMtpHandheld(d, OptEnv.sAndroidPath, log, OptEnv.sAndroidPackage);
    if (TCeHandheld *ce =
            TCeHandheld::TryConnect(kCeConnectTimeoutMs, TMtpHandheld::ActiveSyncDeviceName(DeviceManager), log))
        return ce;
    if (TDevice *d = TMtpHandheld::FindSingleDevice(DeviceManager, log))
        return new TMtpHandheld(d, OptEnv.sAndroidPath, log, OptEnv.sAndroidPackage);
    return nullptr;
}

// Reads the list of busy devices from DeviceManager, so it is meant to be called after a search.
// Each further paragraph is added only if it applies, and exactly one of the two folder hints is
// shown.
QString TMainForm::NotFoundHelp() const {
    QString help = L("Schließen Sie das Android-Handgerät über USB an, entsperren Sie es und wählen Sie in seiner "
                     "USB-Meldung \"Dateiübertragung\"; drücken Sie dann erneut \"Kontakt herstellen\".",
                     "Connect the Android handheld by USB, unlock it and choose \"File transfer\" in its USB "
                     "notification; then press \"Connect\" again.");
    const QStringList busy = DeviceManager.Busy();
    if (!busy.isEmpty())
        help += kCrLf + kCrLf +
                L("Gefunden, aber von einem anderen Programm belegt (zum Beispiel einem Dateimanager, der das Gerät "
                  "anzeigt): %1. Beenden Sie dieses Programm und versuchen Sie es erneut.",
                  "Found, but held by another program (for example a file manager showing the device): %1. Close "
                  "that program and try again.")
                    .arg(busy.join(QStringLiteral(", ")));
    if (OptEnv.sHandheldFolder.isEmpty())
        help += kCrLf + kCrLf +
                L("Zeigt Ihr Desktop das Handgerät nur als Ordner, geben Sie diesen Ordner unter \"Einstellungen\" an.",
                  "If your desktop shows the handheld only as a folder, set that folder under \"Settings\".");
    else
        help += kCrLf + kCrLf +
                L("Auch im eingestellten Ordner des Handgeräts wurde keines gefunden: %1",
                  "None was found in the handheld folder set either: %1")
                    .arg(QDir::toNativeSeparators(OptEnv.sHandheldFolder));
    return help;
}

// Green marks a good result and red a bad one.
void TMainForm::SetNumOfFiles(const QString &aText, bool aGood) {
    LabelNumOfFiles->setText(aText);
    LabelNumOfFiles->setStyleSheet(aGood ? QStringLiteral("color: #007000;") : QStringLiteral("color: #c00000;"));
}

// Works in two stages. First a device has to be found, otherwise the window stays unconnected.
// Then its data folder is looked up; if that fails the device stays connected, so the user can
// disconnect, but reading remains disabled.
void TMainForm::ConnectExecute() {
    if (bIsConnected) {
        AutoConnectLog(QStringLiteral("ConnectExecute: already connected"));
        return;
    }
    QApplication::setOverrideCursor(Qt::WaitCursor);
    try {
        // The smart pointer takes over the raw pointer from DetectHandheld and is null when no
        // device was found.
        Handheld.reset(DetectHandheld());
    } catch (const std::exception &e) {
        // Override cursors are stacked in Qt, so each way out has to take this one back. It
        // happens before the message, or the wait cursor would stay on while the user has to
        // answer.
        QApplication::restoreOverrideCursor();
        AutoConnectLog(QStringLiteral("ConnectExecute: open failed: ") + ExceptionText(e));
        Handheld.reset();
        Message(L("Handgerät konnte nicht geöffnet werden !", "Handheld could not be opened!") + kCrLf +
                    QString::fromUtf8(e.what()),
                mtError);
        return;
    }
    QApplication::restoreOverrideCursor();
    if (!Handheld) {
        AutoConnectLog(QStringLiteral("ConnectExecute: device not found"));
        AdminLine(L("Handgerät nicht gefunden", "Handheld not found"));
        QString text = L("Kein Handgerät gefunden !", "No handheld found!") + kCrLf + kCrLf + NotFoundHelp();
        const TWmdcState state = TCeHandheld::WmdcState();
        // The hint about Windows CE is added in this state only; the state number is logged in
        // each case where no handheld was found.
        if (state == wsMissing)
            text += kCrLf + kCrLf +
                    L("Windows-CE-Handgeräte (z. B. Nautiz X8) werden unter Linux über ein eingehängtes Verzeichnis "
                      "erreicht; es ist keines eingerichtet (Einstellung \"CeFolder\").",
                      "Windows CE handhelds (e.g. Nautiz X8) are reached on Linux through a mounted folder; none is "
                      "set up (setting \"CeFolder\").");
        AutoConnectLog(QStringLiteral("ConnectExecute: WMDC state=%1").arg(int(state)));
        Message(text, mtError);
        return;
    }
    AutoConnectLog(QStringLiteral("ConnectExecute: connected to ") + Quoted(Handheld->DisplayName()) +
                   QStringLiteral(" via ") + Handheld->ConnectionType());
    // Saved before the data folder is looked up, so the next search prefers this device even if
    // the folder is not found now.
    OptEnv.sAndroidName = Handheld->DisplayName();
    OptEnv.SaveToRegistry(HKEY_CURRENT_USER, QString::fromLatin1(kAndroidKey), QString::fromLatin1(kAndroidSetupKey));
    Disconnect->setEnabled(true);
    Connect->setEnabled(false);
    bIsConnected = true;
    PanelDevice->show();
    LabelAndroidName->setText(Handheld->DisplayName());

    QStringList files;
    bool found = false;
    // An exception in this part does not undo the connection. It is logged and then handled like a
    // missing folder, which is why the catch sets found back to false: LocateDataFolder may have
    // succeeded before ListFiles threw.
    try {
        found = Handheld->LocateDataFolder();
        if (found)
            Handheld->ListFiles(files);
    } catch (const std::exception &e) {
        AutoConnectLog(QStringLiteral("ConnectExecute: data folder failed: ") + ExceptionText(e));
        found = false;
    }
    if (!found) {
        AdminLine(L("Messdaten-Ordner auf dem Handgerät nicht gefunden",
                    "Measurement data folder not found on the handheld"));
        SetNumOfFiles(L("Messdaten-Ordner auf dem Handgerät nicht gefunden !",
                        "Measurement data folder not found on the handheld!"),
                      false);
        ExecRead->setEnabled(false);
        LabelStatus->setText(L("Messdaten-Ordner nicht gefunden", "Measurement data folder not found"));
        AutoConnectLog(QStringLiteral("ConnectExecute: device connected, data folder not found"));
        return;
    }
    AutoConnectLog(QStringLiteral("ConnectExecute: data folder ") + Quoted(Handheld->DataFolderName()) +
                   QStringLiteral(" file count=%1").arg(files.size()));
    // No files is not a failed connection: the status below still reports success, and only the
    // read action stays off.
    if (files.isEmpty()) {
        SetNumOfFiles(L("Keine auslesbaren Dateien gefunden !", "No readable files found!"), false);
        ExecRead->setEnabled(false);
    } else {
        SetNumOfFiles(QString::number(files.size()) +
                          (files.size() == 1 ? L(" auslesbare Datei gefunden !", " readable file found!")
                                             : L(" auslesbaren Dateien gefunden !", " readable files found!")),
                      true);
        ExecRead->setEnabled(true);
    }
    ShowDeviceInfo(files);
    LabelStatus->setText(L("erfolgreich hergestellt", "successfully established"));
    AutoConnectLog(QStringLiteral("ConnectExecute: connected successfully"));
}

// Fills the admin window and returns at once in normal mode. The file list is written even without
// a device, so an empty list shows its own text instead of leaving old names standing.
void TMainForm::ShowDeviceInfo(const QStringList &AFiles) {
    if (!bIsAdmin)
        return;
    AdminForm->Memo->clear();
    AdminForm->MemoFiles->clear();
    if (Handheld) {
        QStringList lines;
        Handheld->GetInfo(lines);
        for (const QString &l : lines)
            AdminForm->Memo->appendPlainText(l);
        for (const QString &l : Handheld->fLeftOut)
            AdminForm->Memo->appendPlainText(l);
        AdminForm->LabelAndroidName->setText(Handheld->DisplayName());
        AdminForm->LabelAndroidPath->setText(Handheld->DataFolderName());
    }
    AdminForm->MemoFiles->setPlainText(AFiles.isEmpty() ? L("KEINE DATEIEN GEFUNDEN !", "NO FILES FOUND!")
                                                        : AFiles.join(QLatin1Char('\n')));
}

// Copies first, imports second and deletes last. Copying is all or nothing: one file that fails
// ends the read and its folder is removed. Once all copies are complete, a failed or cancelled
// import leaves them in the folder and the handheld untouched. The checks at the start come before
// a folder is made, so they leave nothing behind.
void TMainForm::ExecReadExecute() {
    if (!Handheld || Handheld->DataFolderName().isEmpty()) {
        Message(L("Kein Messdaten-Ordner auf dem Handgerät gefunden !",
                  "No measurement data folder found on the handheld!"),
                mtError);
        return;
    }
    if (sPrjPath.isEmpty() || !QFileInfo(sPrjPath).isDir()) {
        Message(L("Projekt-Zielordner ungültig oder nicht gefunden:", "Project target folder invalid or not found:") +
                    kCrLf + QDir::toNativeSeparators(sPrjPath),
                mtError);
        return;
    }
    if (sImportPath.isEmpty()) {
        Message(L("Kein nutzbarer temporärer Ordner eingestellt !", "No usable temporary folder configured!"), mtError);
        return;
    }
    QApplication::setOverrideCursor(Qt::WaitCursor);
    QStringList leftOut;
    // Lives outside the try block so that the handler can tell how far the read came. While it is
    // null, sReadPath may still name the folder of an earlier read, which must not be removed.
    std::unique_ptr<TKVFileLock> reading;
    try {
        QStringList files;
        // Listed afresh, because the files may have changed since connecting. The names left out
        // are copied, since this method adds its own to them.
        Handheld->ListFiles(files);
        leftOut = Handheld->fLeftOut;
        if (files.isEmpty()) {
            QApplication::restoreOverrideCursor();
            Message(
                L("Keine auslesbaren Dateien auf dem Handgerät gefunden !", "No readable files found on the handheld!"),
                mtError);
            return;
        }
        // The XXXXXX is replaced by random characters, so each read gets a folder of its own and
        // copies kept from an earlier read are not mixed in or overwritten.
        QTemporaryDir run(sImportPath + QString::fromLatin1(kReadFolderPattern));
        if (!run.isValid())
            throw EHandheldError(run.errorString());
        // Without this the destructor would delete the folder at the end of the try block, before
        // the import dialog could read from it.
        run.setAutoRemove(false);
        sReadPath = run.path() + QLatin1Char('/');
        ReadFiles.clear();
        // Locked before the first file is copied, so that another instance starting meanwhile sees
        // the folder is in use. From here on the handler below regards the folder as belonging to
        // this read.
        reading = std::make_unique<TKVFileLock>(sReadPath + QString::fromLatin1(kReadingMark));
        if (!reading->Lock(TKVFileLock::TMode::Exclusive, 0))
            throw EHandheldError(reading->ErrorString());
        // A bad name or an oversized file skips just that file and is reported at the end. It does
        // not enter ReadFiles, so the steps after the import leave it on the handheld.
        for (const QString &name : files) {
            // A name becomes a path on the PC only when it is a plain file name.
            if (!IsSafeHandheldName(name)) {
                leftOut << name + L(" (ungültiger Name)", " (invalid name)");
                AutoConnectLog(QStringLiteral("ExecReadExecute: invalid name left on the device: ") + Quoted(name));
                continue;
            }
            // A negative size stands for unknown. It passes the limit here and also skips the
            // comparison with the bytes received further down.
            const qint64 reported = Handheld->ReportedSize(name);
            if (reported > kMaxHandheldFileBytes) {
                leftOut << name + L(" (zu groß)", " (too large)");
                AutoConnectLog(QStringLiteral("ExecReadExecute: file too large left on the device: ") + Quoted(name));
                continue;
            }
            // Written under a temporary name, kept only once complete.
            QSaveFile out(sReadPath + name);
            if (!out.open(QIODevice::WriteOnly))
                throw EHandheldError(sReadPath + name + QStringLiteral(": ") + out.errorString());
            // Bytes this PC could not store (a full disk) are a write error
            // here, whatever the handheld's side made of the failed write.
            const auto writeFailed = [&] {
                // Captures by reference, so the error text is the one present when the function is
                // called, not when it is defined.
                return EHandheldError(L("Schreibfehler: ", "Write error: ") +
                                      QDir::toNativeSeparators(sReadPath + name) + QStringLiteral(": ") +
                                      out.errorString());
            };
            try {
                Handheld->ReadFile(name, out);
            } catch (const std::exception &) {
                // Replaces the device's exception by the real cause if the PC's side failed; any
                // other error goes on unchanged.
                if (out.error() == QFileDevice::WriteError)
                    throw writeFailed();
                throw;
            }
            // Pushes buffered bytes out, so that a full disk shows up now and the size compared
            // next is that of the data written.
            if (!out.flush() || out.error() == QFileDevice::WriteError)
                throw writeFailed();
            // Catches a transfer that ended early without an error. With 1000 bytes reported and
            // 990 received it throws "990 of 1000 bytes read", and the uncommitted QSaveFile
            // discards its temporary file.
            if (reported >= 0 && out.size() != reported)
                throw EHandheldError(name + QStringLiteral(": %1 of %2 bytes read").arg(out.size()).arg(reported));
            if (!out.commit())
                throw writeFailed();
            // Added only after the commit, so each name in the list stands for a complete copy.
            ReadFiles << name;
        }
    } catch (const std::exception &e) {
        QApplication::restoreOverrideCursor();
        AutoConnectLog(QStringLiteral("ExecReadExecute: read failed: ") + ExceptionText(e));
        // Nothing was deleted on the handheld yet: the partial copies go.
        if (reading) {
            // The marker lies inside the folder, so its lock is given up before the folder is
            // removed.
            reading.reset();
            RemoveReadFolder(sReadPath);
            AutoConnectLog(QStringLiteral("ExecReadExecute: copies of the failed read removed: ") + Quoted(sReadPath));
            // Cleared together with ReadFiles, so that no member refers to the folder just
            // removed.
            sReadPath.clear();
            ReadFiles.clear();
        }
        Message(L("Fehler beim Auslesen von Messdaten", "Error reading measurement data") + kCrLf +
                    QString::fromUtf8(e.what()),
                mtError);
        return;
    }
    // Complete: from here on the folder is kept until the import took it.
    reading.reset();
    // Without the marker RemoveLeftoverReads takes the folder for complete and keeps it. If the
    // program is killed before this line, the next start removes the copies, which loses nothing
    // because the handheld still has its files.
    QFile::remove(sReadPath + QString::fromLatin1(kReadingMark));
    QApplication::restoreOverrideCursor();
    AutoConnectLog(QStringLiteral("ExecReadExecute: %1 files copied to ").arg(ReadFiles.size()) + Quoted(sReadPath));
    QString readText = L("Messdaten erfolgreich ausgelesen", "Measurement data read successfully");
    if (!leftOut.isEmpty())
        readText +=
            kCrLf + kCrLf + L("Auf dem Handgerät belassen:", "Left on the handheld:") + kCrLf + leftOut.join(kCrLf);
    Message(readText, mtInformation);
    // A read without a single DEV file has nothing the import could start from. The copies stay in
    // the folder.
    if (!DevFilesExist(sReadPath)) {
        Message(L("Keine Messdaten zum Importieren vorhanden !", "No measurement data available for import!"), mtError);
        return;
    }
    // The same dialog object serves each read, so these options are set again before it is shown.
    InsertDlg->fValidate = true;
    InsertDlg->fErase = false;
    InsertDlg->fCopy = false;
    InsertDlg->fLOGToDTA = true;
    InsertDlg->fRootSrc = sReadPath;
    InsertDlg->fRootDst = sPrjPath;
    const int result = InsertDlg->ShowModal();
    // Returns before the deletion and the clean-up, so the files stay both on the handheld and in
    // the read folder.
    if (result != mrOk) {
        AutoConnectLog(QStringLiteral("ExecReadExecute: import failed or cancelled, files kept in ") +
                       Quoted(sReadPath));
        Message(L("Import der Messdaten fehlgeschlagen oder abgebrochen !",
                  "Import of measurement data failed or was cancelled!"),
                mtError);
        return;
    }
    // An import that took nothing ended without an error but is no success:
    // the user learns what was refused, and the handheld keeps its files.
    if (const TKVInsNewFiles &import = InsertDlg->InsNewFiles; import.fMergedFiles == 0) {
        AutoConnectLog(QStringLiteral("ExecReadExecute: the import took no measurement data, files kept in ") +
                       Quoted(sReadPath));
        QString text = L("Import fehlgeschlagen: es wurden keine Messdaten importiert.",
                         "Import failed: no measurement data were imported.");
        if (import.fRefused.isEmpty())
            text += QLatin1Char(' ') +
                    L("Die gelesenen Dateien enthalten keine Datensätze.", "The files read hold no records.");
        else
            text += QLatin1Char(' ') + L("Abgewiesen (siehe import_error.log):", "Refused (see import_error.log):") +
                    kCrLf + import.fRefused.join(kCrLf);
        Message(text, mtError);
        return;
    }
    AutoConnectLog(QStringLiteral("ExecReadExecute: import ended OK"));
    QStringList failures;
    // Failed deletions are collected rather than thrown: the import is already done, so they only
    // turn the closing message into a warning.
    if (OptEnv.bDeleteFromDevice)
        DeleteReadFilesOnHandheld(failures);
    ClearImportFolder();
    QString text =
        L("Messdaten erfolgreich ausgelesen und importiert", "Measurement data read and imported successfully");
    // What the cleaning of the import took away, recording by recording.
    if (const QStringList cleaned = InsertDlg->InsNewFiles.CleaningReport(); !cleaned.isEmpty())
        text += kCrLf + kCrLf + L("Beim Import bereinigt:", "Cleaned away on import:") + kCrLf + cleaned.join(kCrLf);
    if (!failures.isEmpty())
        text += kCrLf + kCrLf + L("Nicht vom Handgerät gelöscht:", "Not deleted from the handheld:") + kCrLf +
                failures.join(kCrLf);
    Message(text, failures.isEmpty() ? mtInformation : mtWarning);
}

// Only files whose copies were checked and taken by an import that ended OK.
void TMainForm::DeleteReadFilesOnHandheld(QStringList &aFailures) {
    for (const QString &name : std::as_const(ReadFiles)) {
        // The try block sits inside the loop, so one file that cannot be deleted is noted and the
        // remaining ones are still tried.
        try {
            Handheld->DeleteFile(name);
            AutoConnectLog(QStringLiteral("ExecReadExecute: deleted on the device: ") + Quoted(name));
        } catch (const std::exception &e) {
            aFailures << name + QStringLiteral(": ") + QString::fromUtf8(e.what());
            AutoConnectLog(QStringLiteral("ExecReadExecute: delete failed: ") + QString::fromUtf8(e.what()));
        }
    }
}

// A device file the import did not pass over, or a data or log file of one.
bool TMainForm::ImportTook(const QString &aName) const {
    // Reduced to bare upper-case file names, because the import notes paths and the handheld's
    // spelling may differ in case.
    QStringList passed;
    for (const QString &p : InsertDlg->InsNewFiles.fPassedOverNames)
        passed << QFileInfo(p).fileName().toUpper();
    // Comes before the test for device files, since a file passed over may well have a valid
    // device file name.
    if (passed.contains(aName.toUpper()))
        return false;
    if (TKVInsNewFiles::IsImportDevName(aName))
        return true;
    // Looks for a device file that aName belongs to. Device files the import passed over are
    // skipped, so their data and log files count as not taken either.
    for (const QString &f : ReadFiles) {
        if (!TKVInsNewFiles::IsImportDevName(f) || passed.contains(f.toUpper()))
            continue;
        // Data and log files carry the device file's name with their own kind letter.
        const QString rest = QFileInfo(f).completeBaseName().mid(1);
        // The first letter of the device file's base name is dropped and replaced: from base name
        // X0123 the rest is 0123, and aName is tested against D0123 and L0123. Any result other
        // than 0 is a match.
        if (TKVInsNewFiles::RecordFileKind(aName, QLatin1Char('D') + rest) != 0 ||
            TKVInsNewFiles::RecordFileKind(aName, QLatin1Char('L') + rest) != 0)
            return true;
    }
    // No device file that was taken claims this name, so ClearImportFolder leaves the copy in
    // place.
    return false;
}

// Deletes recursively, hence the checks first. The path is cleaned because callers may pass a
// trailing slash: the file name of "read-Ab12Cd/" would be empty and fail the prefix test. False
// means either that the folder was refused or that not everything could be deleted.
bool TMainForm::RemoveReadFolder(const QString &aFolder) {
    // Only a folder of the import folder's own pattern, never what a link points to.
    const QFileInfo fi(QDir::cleanPath(aFolder));
    // The folder has to lie directly in the import folder, not deeper. Both sides are cleaned,
    // because sImportPath ends with a slash and absolutePath does not.
    if (sImportPath.isEmpty() || fi.isSymLink() || !fi.isDir() ||
        !fi.fileName().startsWith(QString::fromLatin1(kReadFolderPrefix)) ||
        QDir::cleanPath(fi.absolutePath()) != QDir::cleanPath(sImportPath))
        return false;
    return QDir(fi.absoluteFilePath()).removeRecursively();
}

// Sorts the read folders by their marker: none means a complete read, a locked one means a read in
// progress, and a free one means an interrupted read, the only kind removed. Links are left out of
// the listing.
void TMainForm::RemoveLeftoverReads() {
    if (sImportPath.isEmpty())
        return;
    const QDir import(sImportPath);
    for (const QString &name : import.entryList({QString::fromLatin1(kReadFolderPrefix) + QLatin1Char('*')},
                                                QDir::Dirs | QDir::NoDotAndDotDot | QDir::NoSymLinks)) {
        const QString folder = import.filePath(name);
        const QString mark = folder + QLatin1Char('/') + QString::fromLatin1(kReadingMark);
        if (!QFileInfo::exists(mark))
            continue; // a complete read, kept for a later import
        TKVFileLock lock(mark);
        if (!lock.Lock(TKVFileLock::TMode::Exclusive, 0))
            continue; // another run reads into it now
        lock.Unlock();
        if (RemoveReadFolder(folder))
            AutoConnectLog(QStringLiteral("Startup: leftover of an interrupted read removed: ") +
                           Quoted(folder + QLatin1Char('/')));
    }
}

// Removes the copies that ImportTook accepts and then the folder, but only if nothing else is left
// in it. Whatever remains is logged and shown to an admin, and since the marker is gone the next
// start keeps it.
void TMainForm::ClearImportFolder() {
    if (sReadPath.isEmpty() || !QFileInfo(sReadPath).isDir())
        return;
    for (const QString &name : std::as_const(ReadFiles))
        if (ImportTook(name))
            QFile::remove(sReadPath + name);
    // Hidden and system entries are listed too. Otherwise a leftover dot file would make the
    // folder look empty, rmdir would fail and nothing would be logged.
    const QStringList rest =
        QDir(sReadPath).entryList(QDir::AllEntries | QDir::NoDotAndDotDot | QDir::Hidden | QDir::System);
    if (rest.isEmpty()) {
        QDir().rmdir(sReadPath);
        return;
    }
    AutoConnectLog(QStringLiteral("ClearImportFolder: kept in ") + Quoted(sReadPath) + QStringLiteral(": ") +
                   rest.join(QStringLiteral(", ")));
    AdminLine(L("Nicht importiert: ", "Not imported: ") + rest.join(QStringLiteral(", ")));
}

void TMainForm::DisconnectExecute() {
    // Handheld is already null while the device is being destroyed, so code reached from its
    // destructor finds no half-closed device. Without a device both lines do nothing.
    std::unique_ptr<THandheldDevice> old = std::move(Handheld);
    old.reset();
    AdminLine(L("Verbindung beendet ..", "Connection ended .."));
    bIsConnected = false;
    PanelDevice->hide();
    ExecRead->setEnabled(false);
    Disconnect->setEnabled(false);
    Connect->setEnabled(true);
}

// Cancelling returns before anything is read back or saved. New values are stored at once, but a
// device already connected was built with the old ones; they count from the next connect on.
void TMainForm::OptionsEnvExecute() {
    OptionsEnvDlg->SetData(OptEnv);
    if (OptionsEnvDlg->ShowModal() != mrOk)
        return;
    OptionsEnvDlg->GetData(OptEnv);
    OptEnv.SaveToRegistry(HKEY_CURRENT_USER, QString::fromLatin1(kAndroidKey), QString::fromLatin1(kAndroidSetupKey));
}

// Takes the same way as closing the window by its frame, so closeEvent runs in both cases.
void TMainForm::EndProgramExecute() { close(); }

// The device is released on closing and not only in the destructor, because a closed widget can
// live on and would keep the handheld occupied. The admin window, shown separately by FormShow, is
// closed along with it.
void TMainForm::closeEvent(QCloseEvent *e) {
    Handheld.reset();
    AdminForm->close();
    QWidget::closeEvent(e);
}

} // namespace Android
