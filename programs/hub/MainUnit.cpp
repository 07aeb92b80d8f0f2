/*
 * Runs the hub's main window: it lists the recordings of the active project in a tree and a grid
 * and passes them to viewers, conversion, import, export and deletion. A read fills ListOfAll,
 * BuildDataTree turns it into Tree, and the chosen node filters it into ListOfView, whose order is
 * the order of the grid rows. ListOfView and the tree items hold plain pointers, so a reload has
 * to go through list, tree and selection in that order. The constructor builds actions, menus and
 * lazily made dialogs; FormShow then reads the settings and starts the timers. Device tools and
 * viewers run as separate programs through Starter.
 */
#include "programs/hub/MainUnit.h"

#include "base/KVDecl.h"
#include "base/KVDecl_MDLV2.h"
#include "base/KVFileTools.h"
#include "base/KVLocalization.h"
#include "base/KVMessageBox.h"
#include "base/KVProgramStart.h"
#include "base/KVSysVar.h"
#include "base/KVTime.h"
#include "base/KVVersion.h"
#include "devicedb/KVDbsModule.h"
#include "devicedb/KVDbsSelectDevSingle.h"
#include "platform/KVClientDataSet.h"
#include "platform/KVFormat.h"
#include "programs/hub/ExportForm.h"
#include "programs/hub/ImportForm.h"
#include "programs/hub/MainSetup.h" // setup form, conversion formats
#include "views/KVModulePictures.h"
#include "views/KVProgramIcons.h"

// ---- Projects, user, options, admin window, tool bars, about box ---------
#include "platform/KVShellLaunch.h"
#include "programs/hub/AdminForm.h"
#include "programs/hub/OptionsEnvDlg.h"
#include "programs/hub/ProjectItem.h"
#include "programs/hub/ProjectManager.h"
#include "programs/hub/Projects.h"
#include "programs/hub/Utility.h"
#include "programs/hub/WelcomeIDDlg.h"
#include "programs/hub/WelcomeProjectDlg.h"

#include <QAction>
#include <QCheckBox>
#include <QCloseEvent>
#include <QCoreApplication>
#include <QDateTime>
#include <QDir>
#include <QFileInfo>
#include <QFileSystemWatcher>
#include <QGuiApplication>
#include <QHeaderView>
#include <QLabel>
#include <QLineEdit>
#include <QMenu>
#include <QMenuBar>
#include <QScreen>
#include <QScrollBar>
#include <QSplitter>
#include <QStatusBar>
#include <QStyle>
#include <QTableWidget>
#include <QTimer>
#include <QToolBar>
#include <QToolButton>
#include <QTreeWidget>

#include <algorithm>
#include <type_traits>

namespace ManagerNG {

namespace {

constexpr const char *kTitle = "Limnoro NG Manager";
// Height in pixels added to ToolBarHeight while the recording list is hidden. With a tool bar
// height of 40 the compact window is 40 + 170 = 210 high.
constexpr int kCompactExtra = 170;
constexpr int kStartWidth = 1048;
constexpr int kFullHeight = 880;
// Column 0 holds the check box and columns 1 to 8 hold the recording's data. The width tables, the
// header labels and the cell array in FillRecordingGrid have to grow together with this number.
constexpr int kColumns = 9;
// Item role under which a tree item keeps the pointer to its TDataNode. Qt::UserRole itself is
// taken by the node's Data().
constexpr int kNodeRole = Qt::UserRole + 1;
// Several writes of one change of the device database are read once.
constexpr int kDbsReloadDelayMs = 400;

// Format files that InitialFileCopies puts into the setup folder when they are missing there. The
// names are used as they stand for source and target.
const char *const kFormatFiles[] = {"Limnoro A.lfw", "Limnoro B.lfw", "Limnoro C.lfw", "Limnoro D.lfw",
                                    "Limnoro E.lfw", "Limnoro F.lfw", "Limnoro G.lfw", "Limnoro T.lfw",
                                    "Plexa A.lfw",   "Plexa B.lfw",   "Plexa C.lfw",   "WISKI.lfw"};

// The language is picked at the moment of the call and nothing is registered for a later
// translation. A text from here that stays on a widget has to be set again after a language
// change, as setGridHeaders and setLauncher do.
QString L(const char *aGerman, const char *aEnglish) {
    return LangText(QString::fromUtf8(aGerman), QString::fromUtf8(aEnglish));
}

// A text the window shows on a menu, action, label or grid header: the pair
// also goes into the form-text table, so that translating all forms after a
// language change gives the window its other texts at once.
QString F(const char *aGerman, const char *aEnglish) {
    const QString german = QString::fromUtf8(aGerman), english = QString::fromUtf8(aEnglish);
    AddTextPair(german, english);
    return LangText(german, english);
}

// The grid's date format, read once per filling: a list holds two dates
// per recording.
kvplatform::TKVDateTimeFormat timeCellFormat() {
    // In this pattern mm is the month and nn the minute, unlike the Qt patterns used elsewhere in
    // the window, where MM is the month and mm the minute.
    return kvplatform::TKVDateTimeFormat(QStringLiteral("dd.mm.yyyy, hh:nn:ss"));
}

QString timeCell(const kvplatform::TKVDateTimeFormat &aFormat, int32_t aTime) {
    // Zero, negative values and INT32_MAX count as no time and give an empty cell. The test also
    // keeps the cast to uint32_t from turning a negative value into a large one.
    if (aTime <= 0 || aTime == INT32_MAX)
        return QString();
    return aFormat.Format(DevTimeToDateTime(uint32_t(aTime)));
}

// Compares cleaned path texts and does not follow links itself, so DeleteRecording passes
// canonical paths. The root folder itself does not count as inside.
bool isInside(const QString &aRoot, const QString &aPath) {
    // The closing slash makes the comparison end at a folder border: without it /data/P10/x would
    // pass as lying inside /data/P1.
    const QString root = QDir::cleanPath(aRoot) + QLatin1Char('/');
    return QDir::cleanPath(aPath).startsWith(root);
}

} // namespace

// Keeps the arguments in their order in Parameters, which are later handed on to the started
// programs, and reads two of them for the hub itself. Both are matched without regard to case, so
// admin=True switches the flag on. If ADMIN= comes twice, the last one decides, and a value other
// than TRUE switches it off.
THubParams GetCommandLineParams(const QStringList &aArgs) {
    THubParams p;
    for (const QString &a : aArgs) {
        p.Parameters << a;
        const QString head = a.left(6).toUpper();
        if (head == QStringLiteral("ADMIN="))
            p.bIsAdmin = a.mid(6).toUpper() == QStringLiteral("TRUE");
        else if (head == QStringLiteral("TRACE=")) {
            bool ok = false;
            const int level = a.mid(6).toInt(&ok);
            // Text that is no number, zero or a negative level leaves the preset trace level as it
            // is: TRACE=5 sets 5, TRACE=abc and TRACE=0 change nothing.
            if (ok && level > 0)
                p.TraceLevel = level;
        }
    }
    return p;
}

// Fills gaps in the setup folder without overwriting: a format file that already exists there is
// kept, even if the source has a different one. This allows a call at each start and for several
// sources in turn, where the first source that has a file wins.
void InitialFileCopies(const QString &aProgramFolder, const QString &aSetupFolder) {
    if (aProgramFolder.isEmpty() || aSetupFolder.isEmpty())
        return;
    // Working copies, because IncludeBackslash changes the string it is given and the parameters
    // are const.
    QString from = aProgramFolder, to = aSetupFolder;
    IncludeBackslash(from);
    IncludeBackslash(to);
    for (const char *name : kFormatFiles) {
        const QString n = QString::fromLatin1(name);
        if (QFileInfo(from + n).isFile() && !QFileInfo::exists(to + n))
            CopyFileByBlocks(from + n, to + n);
    }
}

// Deletes one recording only after name and location have passed each check; a refusal returns
// false with nothing touched. The folders are derived from the upper-case name, while the data
// file keeps the spelling it was listed with, which matters on file systems that distinguish case.
bool DeleteRecording(const QString &aProjectPath, const QString &aFileName) {
    // Twelve characters with the ending .DEV leave exactly eight for the name. The test for a
    // slash keeps the argument a bare file name, so it cannot lead into another folder when the
    // paths are put together below.
    if (aProjectPath.isEmpty() || aFileName.contains(QLatin1Char('/')) || aFileName.size() != 12 ||
        !IsDevFileName(aFileName) || !aFileName.endsWith(QStringLiteral(".DEV"), Qt::CaseInsensitive))
        return false;
    // The canonical path has links resolved, which the later comparisons with isInside rely on. It
    // is empty when the project folder does not exist, and then there is nothing to delete.
    const QString root = QFileInfo(aProjectPath).canonicalFilePath();
    if (root.isEmpty())
        return false;
    const QString upper = aFileName.toUpper();
    const QString letterFolder = root + QLatin1Char('/') + upper.at(1);
    const QString devFolder = root + QLatin1Char('/') + DevFolderOfFileName(upper);
    const QString devPath = devFolder + QLatin1Char('/') + aFileName;
    const QString recFolder = devFolder + QLatin1Char('/') + RecPartOfFileName(upper);
    // Every step from the project down must be a real folder or file.
    for (const QString &p : {letterFolder, devFolder, devPath})
        if (QFileInfo(p).isSymLink())
            return false;
    // The link test above looks at the named steps themselves; the canonical path also covers what
    // lies between them. The file has to exist as a regular file and still resolve to a place
    // below the project.
    const QFileInfo dev(devPath);
    if (!dev.isFile() || !isInside(root, dev.canonicalFilePath()))
        return false;
    // A recording without this folder is accepted, since isDir is then false. If the folder is
    // there, it must not be a link and must resolve to a place inside the project, because
    // DeleteRecordingFiles works from the data file's path alone.
    const QFileInfo rec(recFolder);
    if (rec.isSymLink() || (rec.isDir() && !isInside(root, rec.canonicalFilePath())))
        return false;
    return DeleteRecordingFiles(devPath);
}

// ---- batch conversion and the conversion option dialogs -----------------
void TMainForm::CreateConversion() {
    // Shows the action that createActions had hidden. This method searches the menus and inserts
    // into the grid's actions, so it has to run after createLayout and createMenus.
    ConvertN->setVisible(true);
    Convert = new QAction(F("&Konvertieren", "&Convert"), this);
    Convert->setObjectName(QStringLiteral("Convert"));
    // Inserting before Erase gives the grid's context menu the order open, convert, delete.
    GRID->insertAction(Erase, Convert);
    connect(ConvertN, &QAction::triggered, this, &TMainForm::ConvertNExecute);
    connect(Convert, &QAction::triggered, this, &TMainForm::ConvertExecute);

    // The dialogs are made when a conversion or its options first need them.
    CnvSelectDlgForm.SetMaker([this] {
        // The callbacks capture only the window and read the option actions when they are called.
        // That is why they can be set up here although those actions are created further down in
        // this method.
        auto *s = new TCnvSelectDlgForm(this);
        s->OnOptTxtKDL = [this] { OptionsCnvTxtKDL->trigger(); };
        s->OnOptAqiKDL = [this] { OptionsCnvAqIKDL->trigger(); };
        s->OnOptXlsKDL = [this] { OptionsCnvXlsKDL->trigger(); };
        s->OnOptHpcKDL = [this] { OptionsCnvHpcKDL->trigger(); };
        s->OnOptUsrKDL = [this] { OptionsCnvUsrKDL->trigger(); };
        s->OnOptTxtMDL = [this] { OptionsCnvTxtMDL->trigger(); };
        s->OnOptXlsMDL = [this] { OptionsCnvXlsMDL->trigger(); };
        s->OnOptHpcMDL = [this] { OptionsCnvHpcMDL->trigger(); };
        return s;
    });
    // Gives a batch dialog holder a maker for its own dialog type, which is derived from the
    // pointer type the holder returns. The text editor callback is attached in the maker, so it is
    // in place before the dialog is first used.
    auto batch = [this](auto &aForm) {
        using TForm = std::remove_pointer_t<decltype(aForm.get())>;
        aForm.SetMaker([this] {
            auto *d = new TForm(this);
            d->OnOpenInEditor = [this](const QString &f) { return OpenInEditor(f); };
            return d;
        });
    };
    batch(CnvToTxtNDlgForm);
    batch(CnvToAqiNDlgForm);
    batch(CnvToUsrNDlgForm);
    batch(CnvToXlsNDlgForm);
    batch(CnvToHpcNDlgForm);
    auto plain = [this](auto &aForm) {
        using TForm = std::remove_pointer_t<decltype(aForm.get())>;
        aForm.SetMaker([this] { return new TForm(this); });
    };
    plain(OptionsCnvTxtKdlDlgForm);
    plain(OptionsCnvAqiKdlDlgForm);
    plain(OptionsCnvUsrKdlDlgForm);
    plain(OptionsCnvXlsKdlDlgForm);
    plain(OptionsCnvHpcKdlDlgForm);
    plain(OptionsCnvTxtMdlDlgForm);
    plain(OptionsCnvHpcMdlDlgForm);
    plain(OptionsCnvXlsMdlDlgForm);

    // The settings menu is not kept in a member; it is recognised by containing OptionsEnv. If no
    // menu has that action, cnv stays null and the option actions are still created, reachable
    // from the selection dialog but not from a menu.
    QMenu *cnv = nullptr;
    for (QAction *m : menuBar()->actions())
        if (QMenu *menu = m->menu(); menu && menu->actions().contains(OptionsEnv)) {
            cnv = new QMenu(F("&Konvertierung", "&Conversion"), menu);
            menu->insertMenu(OptionsEnv, cnv);
        }
    // Creates one action that opens one option dialog with one registry key. The slot keeps aForm
    // by reference, which is valid after this method returns because the holders passed in are
    // members of the window; the key is copied, as the lambda outlives the parameter.
    auto option = [this, cnv](const char *name, const char *german, const char *english, auto &aForm,
                              const QString &key) {
        auto *a = new QAction(F(german, english), this);
        a->setObjectName(QString::fromLatin1(name));
        if (cnv)
            cnv->addAction(a);
        connect(a, &QAction::triggered, this, [this, &aForm, key] {
            TOptionsCnvKdlDlgBase *dlg = aForm;
            // Key and root are set before each showing, since the dialog is reused and works on
            // the place it is told here.
            dlg->fKey = key;
            dlg->fKeyRoot = kvplatform::HKEY_CURRENT_USER;
            dlg->fOnline = false;
            if (OnShowForm)
                OnShowForm(dlg);
            else
                dlg->ShowModal();
        });
        return a;
    };
    OptionsCnvTxtKDL = option("OptionsCnvTxtKDL", "&Textformat (Sonden)", "&Text format (probes)",
                              OptionsCnvTxtKdlDlgForm, kOptCnvTxtKDLKey);
    OptionsCnvAqIKDL = option("OptionsCnvAqIKDL", "&AquaInfo (Sonden)", "&AquaInfo (probes)", OptionsCnvAqiKdlDlgForm,
                              kOptCnvAqiKDLKey);
    OptionsCnvXlsKDL =
        option("OptionsCnvXlsKDL", "&Excel (Sonden)", "&Excel (probes)", OptionsCnvXlsKdlDlgForm, kOptCnvXlsKDLKey);
    OptionsCnvHpcKDL = option("OptionsCnvHpcKDL", "&Hydra Textformat (Sonden)", "&Hydra text format (probes)",
                              OptionsCnvHpcKdlDlgForm, kOptCnvHpcKDLKey);
    OptionsCnvUsrKDL = option("OptionsCnvUsrKDL", "E&igenes Format (Sonden)", "&Custom format (probes)",
                              OptionsCnvUsrKdlDlgForm, kOptCnvUsrKDLKey);
    if (cnv)
        cnv->addSeparator();
    OptionsCnvTxtMDL = option("OptionsCnvTxtMDL", "Te&xtformat (MDL)", "Te&xt format (MDL)", OptionsCnvTxtMdlDlgForm,
                              kOptCnvTxtMDLKey);
    OptionsCnvXlsMDL =
        option("OptionsCnvXlsMDL", "E&xcel (MDL)", "E&xcel (MDL)", OptionsCnvXlsMdlDlgForm, kOptCnvXlsMDLKey);
    OptionsCnvHpcMDL = option("OptionsCnvHpcMDL", "H&ydra Textformat (MDL)", "H&ydra text format (MDL)",
                              OptionsCnvHpcMdlDlgForm, kOptCnvHpcMDLKey);
}

// Converts the checked recordings. An empty grid is passed over silently, while a filled grid
// without a check mark gets a message, because there the user can do something about it.
void TMainForm::ConvertNExecute() {
    if (!GRID || GRID->rowCount() == 0)
        return;
    const std::vector<TRecordingItem> items = CheckedItems();
    if (items.empty()) {
        message(L("Keine Daten zur Konvertierung ausgewählt !", "No data selected for conversion!"));
        return;
    }
    DoConvertN(items);
}

// Converts the row pressed last, whether it is checked or not. A press on a cell sets iActualRow
// before the context menu opens; after a refill it is -1, GetViewItem gives null and nothing
// happens.
void TMainForm::ConvertExecute() {
    if (TRecordingItem *it = GetViewItem(iActualRow))
        DoConvertN({*it});
}

// Turns a dialog result and three lists into the closing text. Accepted with two skipped
// recordings and no warnings gives the sentence with the number 2, an empty line and the two
// entries, one per line. Rejected gives the canceled text, and a result that is neither counts as
// an error.
QString TMainForm::BatchEndText(int aResult, const QStringList &aSkipped, const QStringList &aWarnings,
                                const QStringList &aRefused) {
    if (aResult == QDialog::Accepted && (!aSkipped.isEmpty() || !aWarnings.isEmpty())) {
        // A batch that passed recordings over has not converted everything,
        // and one with warnings has left something out of a file.
        QStringList parts;
        // Singular and plural are separate texts, and the number is filled in for the plural
        // alone. Skipped recordings and warnings form two blocks, so a batch with both reports
        // both.
        if (!aSkipped.isEmpty())
            parts << (aSkipped.size() == 1 ? L("Konvertierung beendet; 1 Aufzeichnung übersprungen:",
                                               "Conversion ended; 1 recording skipped:")
                                           : L("Konvertierung beendet; %1 Aufzeichnungen übersprungen:",
                                               "Conversion ended; %1 recordings skipped:")
                                                 .arg(aSkipped.size())) +
                         "\n\n" + aSkipped.join('\n');
        if (!aWarnings.isEmpty())
            parts << (aWarnings.size() == 1 ? L("Konvertierung beendet; Warnung bei 1 Aufzeichnung:",
                                                "Conversion ended; warning for 1 recording:")
                                            : L("Konvertierung beendet; Warnungen bei %1 Aufzeichnungen:",
                                                "Conversion ended; warnings for %1 recordings:")
                                                  .arg(aWarnings.size())) +
                         "\n\n" + aWarnings.join(QStringLiteral("\n\n"));
        return parts.join(QStringLiteral("\n\n"));
    }
    if (aResult == QDialog::Accepted)
        return L("Konvertierung erfolgreich beendet !", "Conversion completed successfully!");
    if (aResult == QDialog::Rejected)
        return L("Konvertierung abgebrochen !", "Conversion canceled!");
    // A failed batch names what it did not convert, the user learns no
    // more of it from the error alone.
    const QStringList passed = aSkipped + aRefused;
    // After an error, skipped and refused recordings appear in one list; warnings are left out
    // here. With both lists empty the bare error text is returned.
    if (!passed.isEmpty())
        return L("Fehler bei Konvertierung", "Error during conversion") + "\n\n" +
               L("Nicht konvertiert:", "Not converted:") + "\n\n" + passed.join('\n');
    return L("Fehler bei Konvertierung", "Error during conversion");
}

// Asks once for formats, range and flags, then runs one batch dialog for each chosen format over
// the same recordings. The batches get the address of aItems, so the vector has to live until the
// last dialog has closed; this holds because the dialogs run inside this call.
void TMainForm::DoConvertN(const std::vector<TRecordingItem> &aItems) {
    TCnvSelectDlgForm *sel = CnvSelectDlgForm;
    sel->NumOfRecords = uint32_t(aItems.size());
    sel->SetupFolder = ENV.sPathSetup;
    if ((OnShowForm ? OnShowForm(sel) : sel->exec()) != QDialog::Accepted)
        return;
    const QString root = IncludeBackslash(ENV.ActiveProject.sPath);
    // Shows one batch dialog and reports its end. The lists are read from the dialog after it has
    // closed, and skipped recordings or warnings influence the kind of message box as well as the
    // text. Nothing is returned, so canceling or failing in one format does not stop the next
    // chosen one.
    auto run = [&](TCnvBatchNDlgForm *d) {
        d->fRootDTA = root;
        const int r = OnShowForm ? OnShowForm(d) : d->exec();
        const QString text = BatchEndText(r, d->fSkipped, d->fWarnings, d->fRefused);
        const bool clean = d->fSkipped.isEmpty() && d->fWarnings.isEmpty();
        if (OnMessage)
            OnMessage(text);
        else
            ShowMsgDlg(text, CnvBatchEndBoxType(r, clean), {mbOK});
    };
    // The choices are read from the selection dialog once, so all the formats chosen work with the
    // same range and the same overwrite and skip rules.
    const bool all = sel->AllFlag, ow = sel->OverwriteFlag, skip = sel->SkipFlag, view = sel->ViewFlag;
    const int32_t from = sel->CnvFrom, to = sel->CnvTo;
    if (sel->bCnvTxt) {
        CnvToTxtNDlgForm->SetData(&aItems, all, ow, skip, from, to, view);
        run(CnvToTxtNDlgForm);
    }
    if (sel->bCnvAqi) {
        CnvToAqiNDlgForm->SetData(&aItems, all, ow, skip, from, to, view);
        run(CnvToAqiNDlgForm);
    }
    // This format's SetData takes no view flag, unlike the others.
    if (sel->bCnvXls) {
        CnvToXlsNDlgForm->SetData(&aItems, all, ow, skip, from, to);
        run(CnvToXlsNDlgForm);
    }
    if (sel->bCnvUsr) {
        CnvToUsrNDlgForm->SetData(&aItems, sel->LfwSelected, all, ow, skip, from, to, view);
        run(CnvToUsrNDlgForm);
    }
    if (sel->bCnvHpc) {
        CnvToHpcNDlgForm->SetData(&aItems, all, ow, skip, from, to, view);
        run(CnvToHpcNDlgForm);
    }
}
// ---- end of batch conversion ---------------------------------------------

TMainForm::TMainForm(QWidget *aParent) : QMainWindow(aParent), DBS(new TKVDbsModul(this)) {
    setObjectName(QStringLiteral("MainForm"));
    // File names and line formats are set here; the folders follow in FormShow, when the temp path
    // is known.
    LOG.FileName = QStringLiteral("LimnoroNG.Manager.log");
    LOG.Application = QStringLiteral("LimnoroNG.ManagerNG");
    LOG.Format = {logDate, logTime, logApplication, logSeverity, logText};
    LOG.Trace = &Trace;
    Trace.FileName = QStringLiteral("Limnoro.trc");
    Trace.Application = QStringLiteral("Limnoro");
    Trace.Format = {logDate, logTime, logApplication, logLevel, logText};
    // Starter gets the addresses of the window's own log objects and reports through message(), so
    // its errors take the same way as the window's.
    Starter.LOG = &LOG;
    Starter.Trace = &Trace;
    Starter.OnMessage = [this](const QString &t) { message(t); };
    // The order matters: the menus need the project actions made by createProjectDialogs, and the
    // grid's context menu needs OpenViewer and Erase. The three Create calls at the end of the
    // constructor look for actions in finished menus, and CreateImportExport also needs
    // ActionCheckTimer.
    createActions();
    createProjectDialogs();
    createLayout();
    createMenus();
    ActionCheckTimer = new QTimer(this);
    // The actions for checked recordings follow the count by polling four times a second, so the
    // places that change check marks need not know these actions.
    ActionCheckTimer->setInterval(250);
    connect(ActionCheckTimer, &QTimer::timeout, this, [this] {
        const bool any = iActualNumOfCheckedRows >= 1;
        OpenViewerN->setEnabled(any);
        EraseN->setEnabled(any);
        ConvertN->setEnabled(any);
    });
    StatusTimer = new QTimer(this);
    // About three updates a second, so that the seconds of the clock do not visibly skip as they
    // could with an interval near 1000 ms.
    StatusTimer->setInterval(333);
    connect(StatusTimer, &QTimer::timeout, this, &TMainForm::UpdateStatus);
    CreateImportExport();
    CreateMainSetup();
    CreateConversion();
}

TMainForm::~TMainForm() = default;

// With OnAsk set no box is shown and its answer is returned instead. The callers in this window
// compare with mrYes, so No, Cancel and closing the box all mean that nothing is done.
int TMainForm::ask(const QString &aText, bool aWarning) {
    if (OnAsk)
        return OnAsk(aText, aWarning);
    return ShowMsgDlg(aText, aWarning ? mtWarning : mtConfirmation, {mbYes, mbNo, mbCancel});
}

// Shows the text in an error box, or hands it to OnMessage without a box when that is set.
void TMainForm::message(const QString &aText) {
    if (OnMessage)
        OnMessage(aText);
    else
        ShowMsgDlg(aText, mtError, {mbOK});
}

void TMainForm::createActions() {
    auto make = [this](const QString &aName, const char *aGerman, const char *aEnglish, const char *aIcon) {
        auto *a = new QAction(F(aGerman, aEnglish), this);
        a->setObjectName(aName);
        // Both languages stay on the action because setLauncher composes its text anew, with or
        // without an addition, and cannot take it back out of the text shown.
        a->setProperty("textDe", QString::fromUtf8(aGerman));
        a->setProperty("textEn", QString::fromUtf8(aEnglish));
        if (aIcon)
            a->setIcon(SuiteToolIcon(QString::fromLatin1(aIcon), kIconGroupBlue));
        // The base name of the picture is what fillToolBar reads to draw it in the colour group of
        // its bar. An empty name means that the button gets no picture of its own.
        a->setProperty("iconBase", QString::fromLatin1(aIcon ? aIcon : ""));
        return a;
    };
    EndProgram = make(QStringLiteral("EndProgram"), "Limnoro Manager &beenden", "E&xit Limnoro Manager", "exit");
    RefreshAct = make(QStringLiteral("Refresh"), "Messdaten Verzeichnis &neu einlesen",
                      "&Reload measurement data directory", "read");
    RefreshAct->setShortcut(Qt::Key_F3);
    ShowDataTreeAct =
        make(QStringLiteral("ShowDataTree"), "Messdatenliste anzeigen", "Show measurement data list", "list-down");
    ExeConnect = make(QStringLiteral("ExeConnect"), "Sonde am PC &suchen", "&Find probe at the PC", "connect");
    ExeConnect->setShortcut(Qt::Key_F2);
    ExeBUS = make(QStringLiteral("ExeBUS"), "Sonde am &Datenbus", "Probe on the &data bus", "port");
    ExeBUS->setShortcut(Qt::ALT | Qt::Key_F2);
    ExeHandheld = make(QStringLiteral("ExeHandheld"), "&Handheld", "&Handheld", "handheld");
    ExeHandheld->setShortcut(Qt::SHIFT | Qt::Key_F2);
    ExeMDL_V2 = make(QStringLiteral("ExeMDL_V2"), "&Multi Datenlogger", "&Multi data logger", "record");
    ExeMDL_V2->setShortcut(Qt::CTRL | Qt::Key_F2);
    ExeMDL_V3 = make(QStringLiteral("ExeMDL_V3"), "Multi Datenlogger V3", "Multi data logger V3", "clock");
    ExeCalib = make(QStringLiteral("ExeCalib"), "&Kalibrierung", "&Calibration", "set-toc");
    OpenViewerN = make(QStringLiteral("OpenViewerN"), "Ö&ffnen", "&Open", "graph");
    OpenViewerN->setShortcut(Qt::CTRL | Qt::Key_F3);
    ConvertN = make(QStringLiteral("ConvertN"), "&Konvertieren", "&Convert", "table");
    ConvertN->setShortcut(Qt::Key_F7);
    EraseN = make(QStringLiteral("EraseN"), "&Löschen", "&Delete", "erase");
    EraseN->setShortcut(Qt::ALT | Qt::Key_Delete);
    OptionsMainSetup = make(QStringLiteral("OptionsMainSetup"), "&Voreinstellungen", "&Preferences", "options");
    ExeDatabase = make(QStringLiteral("ExeDatabase"), "&Gerätedatenbank", "Device &database", "edit");
    OptionsEnv = make(QStringLiteral("OptionsEnv"), "&Verbindungen", "&Connections", "opt-ai");
    OpenViewer = make(QStringLiteral("OpenViewer"), "Ö&ffnen", "&Open", nullptr);
    Erase = make(QStringLiteral("Erase"), "&Löschen", "&Delete", nullptr);
    ShowAboutDlg = make(QStringLiteral("ShowAboutDlg"), "&Über ...", "&About ...", "info");
    PrintData = make(QStringLiteral("PrintData"), "&Drucken", "&Print", nullptr);
    OptionsTabKDL = make(QStringLiteral("OptionsTabKDL"), "&Tabelle (Sonden)", "&Table (probes)", nullptr);
    OptionsTabMDL = make(QStringLiteral("OptionsTabMDL"), "T&abelle (MDL)", "T&able (MDL)", nullptr);
    ViewLogFile = make(QStringLiteral("ViewLogFile"), "&Anzeigen", "&View", nullptr);
    EraseLogFile = make(QStringLiteral("EraseLogFile"), "&Löschen", "&Erase", nullptr);
    RefreshLog = make(QStringLiteral("RefreshLog"), "A&ktualisieren", "&Refresh", nullptr);
    ShowInfos = make(QStringLiteral("ShowInfos"), "&Informationen", "&Information", nullptr);
    ShowInfos->setShortcut(Qt::Key_F1);
    // The hub has no handler for these: they are shown, but not available.
    for (QAction *a : {PrintData, OptionsTabKDL, OptionsTabMDL, ViewLogFile, EraseLogFile, RefreshLog, ShowInfos})
        a->setEnabled(false);

    // The launchers wait for RefreshExecutablePathsAndAvailability, and the three actions for
    // recordings wait until ActionCheckTimer sees a check mark.
    for (QAction *a :
         {ExeConnect, ExeBUS, ExeHandheld, ExeMDL_V2, ExeMDL_V3, ExeCalib, ExeDatabase, OpenViewerN, ConvertN, EraseN})
        a->setEnabled(false);
    // Dialogs that follow in later work stay visible but unavailable.
    ConvertN->setVisible(false);
    // CreateMainSetup enables this action once its dialog can be made, and CreateConversion makes
    // ConvertN visible.
    OptionsMainSetup->setEnabled(false);

    connect(EndProgram, &QAction::triggered, this, &QWidget::close);
    connect(RefreshAct, &QAction::triggered, this, &TMainForm::RefreshExecute);
    connect(ShowDataTreeAct, &QAction::triggered, this, &TMainForm::ShowDataTreeExecute);
    connect(OpenViewerN, &QAction::triggered, this, &TMainForm::OpenViewerNExecute);
    connect(OpenViewer, &QAction::triggered, this, &TMainForm::OpenViewerExecute);
    connect(EraseN, &QAction::triggered, this, [this] {
        if (iActualNumOfCheckedRows > 0)
            EraseItems(CheckedItems());
    });
    // Works on the pressed row and ignores the check marks. The item is passed as a copy, because
    // the lists it comes from are rebuilt at the end of EraseItems.
    connect(Erase, &QAction::triggered, this, [this] {
        if (TRecordingItem *it = GetViewItem(iActualRow))
            EraseItems({*it});
    });
    // The launch context is put together when the action is triggered, so a program started after
    // a change of project gets the new one.
    connect(ExeConnect, &QAction::triggered, this, [this] {
        StartTool(QStringLiteral("Entering ExeScanExecute"), Exe.sExeForConnect, ToolArguments(LaunchContext()));
    });
    connect(ExeCalib, &QAction::triggered, this, [this] {
        StartTool(QStringLiteral("Entering ExeCalibExecute"), Exe.sExeForCalib, ToolArguments(LaunchContext()));
    });
    connect(ExeHandheld, &QAction::triggered, this, [this] {
        StartTool(QStringLiteral("Entering ExeTDSExecute"), Exe.sExeForHandheld, ToolArguments(LaunchContext()));
    });
    // The device database gets the hub's own command line only, without the project details the
    // other tools receive.
    connect(ExeDatabase, &QAction::triggered, this, [this] {
        StartTool(QStringLiteral("Entering ExeDatabaseExecute"), Exe.sExeForDatabase, Params.Parameters);
    });
    connect(ExeBUS, &QAction::triggered, this, &TMainForm::ExeBUSExecute);
    connect(ExeMDL_V2, &QAction::triggered, this, &TMainForm::ExeMDL_V2Execute);
    connect(ShowAboutDlg, &QAction::triggered, this, &TMainForm::ShowAboutDlgExecute);
    connect(OptionsEnv, &QAction::triggered, this, &TMainForm::OptionsEnvExecute);
}

// Needs the actions of createActions and createProjectDialogs. Later steps find the settings menu
// by OptionsEnv and the data menu by ShowDataTreeAct, so these two actions have to stay direct
// entries of their menus.
void TMainForm::createMenus() {
    QMenu *kelvara = menuBar()->addMenu(QStringLiteral("&Kelvara"));
    kelvara->addActions({OpenProjectDlg, OpenProjectManager, OpenIDDlg});
    kelvara->addSeparator();
    QMenu *connectTo = kelvara->addMenu(F("&Kontakt herstellen zu ..", "&Connect to .."));
    connectTo->addActions({ExeConnect, ExeBUS, ExeHandheld, ExeMDL_V2, ExeMDL_V3, ExeCalib});
    kelvara->addAction(RefreshAct);
    kelvara->addAction(ExeDatabase);
    kelvara->addSeparator();
    kelvara->addAction(EndProgram);
    QMenu *data = menuBar()->addMenu(F("&Messdaten", "&Measurement data"));
    data->addActions({OpenViewerN, ConvertN, EraseN, PrintData});
    // CreateImportExport inserts its actions before the entry that stands directly in front of
    // ShowDataTreeAct, which is this separator.
    data->addSeparator();
    data->addAction(ShowDataTreeAct);
    QMenu *settings = menuBar()->addMenu(F("&Einstellungen", "&Settings"));
    settings->addActions({OptionsMainSetup, OptionsEnv});
    QMenu *tables = settings->addMenu(F("&Tabellen", "&Tables"));
    tables->addActions({OptionsTabKDL, OptionsTabMDL});
    settings->addSeparator();
    QMenu *log = settings->addMenu(F("&Log-Datei", "&Log file"));
    log->addActions({ViewLogFile, EraseLogFile, RefreshLog});
    settings->addSeparator();
    settings->addActions({ShowInfos, ShowAboutDlg});
}

void TMainForm::createLayout() {
    createToolBars();

    auto *split = new QSplitter(this);
    TREE = new QTreeWidget(split);
    TREE->setObjectName(QStringLiteral("TREE"));
    TREE->setHeaderHidden(true);
    TREE->setColumnCount(1);
    GRID = new QTableWidget(split);
    GRID->setObjectName(QStringLiteral("GRID"));
    GRID->installEventFilter(this); // measures the columns when the list is first shown
    GRID->setColumnCount(kColumns);
    GRID->setSelectionBehavior(QAbstractItemView::SelectRows);
    // Qt's own selection is off: a row is highlighted by SetRowChecked, so the highlight means a
    // checked row and nothing else.
    GRID->setSelectionMode(QAbstractItemView::NoSelection);
    GRID->setEditTriggers(QAbstractItemView::NoEditTriggers);
    GRID->verticalHeader()->setVisible(false);
    GRID->verticalHeader()->setDefaultSectionSize(19);
    GRID->setContextMenuPolicy(Qt::ActionsContextMenu);
    GRID->addActions({OpenViewer, Erase});
    // Starting widths, 837 pixels together, which fit into the 848 the splitter gives the grid.
    // fitGridColumns uses the same numbers as minimum widths, so a change here belongs there too.
    const int widths[kColumns] = {22, 90, 45, 130, 130, 110, 50, 130, 130};
    for (int c = 0; c < kColumns; ++c)
        GRID->setColumnWidth(c, widths[c]);
    split->addWidget(TREE);
    split->addWidget(GRID);
    split->setStretchFactor(1, 3);
    GRID->horizontalHeader()->setStretchLastSection(true);
    split->setSizes({200, 848});
    setCentralWidget(split);
    // The list starts hidden; RefreshExecute and OpenProjectDlgExecute make it visible.
    split->setVisible(false);

    // Filters and fills again for the chosen node. The node pointer comes from the item, so it is
    // valid as long as Tree is not replaced; BuildTreeWidget therefore blocks this signal. Without
    // a current item the node is null.
    connect(TREE, &QTreeWidget::currentItemChanged, this, [this](QTreeWidgetItem *cur) {
        const auto *node = cur ? static_cast<const TDataNode *>(cur->data(0, kNodeRole).value<void *>()) : nullptr;
        FilterRecordings(node, ListOfAll, ListOfView);
        FillRecordingGrid();
    });
    // Qt counts rows from 0, the window's own methods from 1, hence row + 1. Only a press on
    // column 0 without Shift toggles the check mark; a press on another cell just makes the row
    // the current one and the anchor for a later range.
    connect(GRID, &QTableWidget::cellPressed, this, [this](int row, int col) {
        const bool shift = QGuiApplication::keyboardModifiers() & Qt::ShiftModifier;
        iActualRow = row + 1;
        iActualCol = col;
        if (col == 0 && !shift) {
            SetRowChecked(row + 1, !IsRowChecked(row + 1));
            CountCheckedRows();
        }
        GridRowClicked(row + 1, shift);
    });
    connect(GRID, &QTableWidget::cellDoubleClicked, this, [this](int row, int) { OpenFromAdvGrid(row + 1); });
    connect(GRID->horizontalHeader(), &QHeaderView::sectionClicked, this, &TMainForm::GridHeaderClicked);

    auto label = [this](const QString &aName) {
        auto *l = new QLabel(this);
        l->setObjectName(aName);
        statusBar()->addWidget(l);
        return l;
    };
    LabelStatusUserID = label(QStringLiteral("LabelStatusUserID"));
    LabelStatusProjectHeader = label(QStringLiteral("LabelStatusProjectHeader"));
    LabelStatusProjectName = label(QStringLiteral("LabelStatusProjectName"));
    LabelStatusNumSelected = label(QStringLiteral("LabelStatusNumSelected"));
    LabelStatusLocalTimeHeader = new QLabel(F("Systemzeit (PC)", "System time (PC)"), this);
    LabelStatusLocalTimeHeader->setObjectName(QStringLiteral("LabelStatusLocalTimeHeader"));
    statusBar()->addPermanentWidget(LabelStatusLocalTimeHeader);
    LabelStatusLocalTime = new QLabel(this);
    LabelStatusLocalTime->setObjectName(QStringLiteral("LabelStatusLocalTime"));
    statusBar()->addPermanentWidget(LabelStatusLocalTime);
    // The project name is free text, so it is shown literally and characters such as < are not
    // taken for markup.
    LabelStatusProjectName->setTextFormat(Qt::PlainText);
}

// Takes a snapshot of parameters and active project for one start; a later change of project does
// not affect a context already made.
TLaunchContext TMainForm::LaunchContext() const {
    TLaunchContext c;
    c.Parameters = Params.Parameters;
    c.bIsAdmin = Params.bIsAdmin;
    c.TraceLevel = Params.TraceLevel;
    c.ProjectPath = ENV.ActiveProject.sPath;
    c.ProjectName = ENV.ActiveProject.sName;
    c.ProjectInfo = ENV.ActiveProject.sInfo;
    return c;
}

// Paths first, then what exists at these paths, then the actions. It also renews the launchers'
// texts, which is why it is called after a language change as well as after the setup form.
void TMainForm::RefreshExecutablePathsAndAvailability() {
    Exe = RefreshExecutablePaths(ENV);
    Avail = CheckExeAvailability(Exe);
    setLauncher(ExeConnect, Avail.ExeConnect);
    setLauncher(ExeBUS, Avail.ExeBUS);
    setLauncher(ExeMDL_V2, Avail.ExeMDL_V2);
    setLauncher(ExeMDL_V3, Avail.ExeMDL_V3);
    setLauncher(ExeCalib, Avail.ExeCalib);
    setLauncher(ExeHandheld, Avail.ExeHandheld);
    setLauncher(ExeDatabase, Avail.ExeDatabase);
}

// Builds the text from the stored language pair and not from the current text, so that repeated
// calls do not add the suffix twice. Setting the text also emits the action's changed signal,
// which makes the tool bar buttons draw their pictures again.
void TMainForm::setLauncher(QAction *aAction, bool aAvailable) {
    // A program that is not there is said so, in the menu and on the tool
    // bar, rather than only greyed.
    QString text = LangText(aAction->property("textDe").toString(), aAction->property("textEn").toString());
    if (!aAvailable)
        text += L(" (nicht installiert)", " (not installed)");
    aAction->setText(text);
    // A tool tip has no use for the mnemonic sign: "&Handheld (not installed)" becomes "Handheld
    // (not installed)".
    aAction->setToolTip(QString(text).remove(QLatin1Char('&')));
    aAction->setEnabled(aAvailable);
}

void TMainForm::FormShow(const QStringList &aArgs) {
    if (started_) {
        // Shown anew by a style change: the start-up road has run already.
        ShowAfterStyleChange();
        return;
    }
    // Set before the rest runs, because the dialogs below have event loops of their own and a
    // second showing in the meantime must not start all this again.
    started_ = true;
    if (ENV.GetActiveStyleFromRegistry())
        STYLE.SetStyleFromFile(ENV.sStyleFilePath);
    const QString version = GetFileVersionStr(QCoreApplication::applicationFilePath(), false);
    setWindowTitle(QString::fromLatin1(kTitle) + QStringLiteral("  V ") + version);
    // Older settings are taken over only when there are no V8 settings yet, and before the paths
    // and parameters below are determined.
    if (!ENV.IsV8Available() && ENV.IsV7Available())
        ENV.ConvertFromV7();
    ENV.FindAndSetProgramPath();
    ENV.FindAndSetSetupPath();
    ENV.FindAndSetAsciiPath();
    ENV.FindAndSetImportPath();
    ENV.FindAndSetExportPath();
    ENV.FindAndSetTempPath();
    ENV.FindAndSetStylesPath();
    ENV.GetExePathsFromRegistry();
    ENV.GetParametersFromRegistry();
    // A device database that cannot be read is reported, and the start goes on without it.
    try {
        DBS->LoadFromFile(ENV.sPathSetup);
    } catch (const std::exception &e) {
        message(QString::fromUtf8(e.what()));
    }
    // Watched from the load on: a change made while a dialog of the start
    // (the project, the user) is open is read again as well.
    WatchDeviceDatabase();
    // Defaults come before Load, so the options have defined values before the stored ones are
    // read.
    OptEnv.SetDefaults();
    Params = GetCommandLineParams(aArgs);
    Trace.TraceLevel = Params.TraceLevel;
    OptEnv.Load();
    TranslateAllForms();
    ENV.FindAndSetDataPath();
    // A new user has no active project yet: the welcome dialog asks, and
    // cancelling it makes the default project (the data folder) the active one.
    if (ReadStoredActiveProject(ENV))
        ENV.FindAndSetActiveProject();
    if (WantsWelcomeProject(OptEnv, ENV.ActiveProject))
        StartWelcomeProject();
    EnableProjectActions();
    setStatusProject();
    if (WantsWelcomeID(OptEnv))
        StartWelcomeID();
    SetStatusUser();
    ShowToolBar();
    DockToolBars(true);
    // The log folders are set before the first entries below, and after FindAndSetTempPath has
    // determined the folder.
    LOG.Directory = ENV.sPathTemp;
    Trace.Directory = ENV.sPathTemp;
    copyFormatFiles();
    RefreshExecutablePathsAndAvailability();
    LOG.LogIt(svINFO, QStringLiteral("Data path is set to ") + ENV.ActiveProject.sPath);
    LOG.LogIt(svINFO, QStringLiteral("Setup path is set to ") + ENV.sPathSetup);
    TraceEnvData();
    Trace.TraceIt(3, svINFO,
                  QStringLiteral("Parameters=\"") + Params.Parameters.join(QLatin1Char(' ')) + QStringLiteral("\""));
    // Whether converted workbooks can be shown: some application opens them.
    // The desktop's answer takes a program start of its own per type, so it
    // comes in the background while the window is already up.
    const QStringList workbooks{QStringLiteral("xlsx"), QStringLiteral("xls")};
    // With the callback set the answer comes at once. Otherwise a function is stored that event()
    // runs after the first paint, and the result arrives later, so IsExcel does not have its final
    // value during the rest of the start.
    if (OnIsExtensionAssociated)
        SetWorkbookViewer(std::any_of(workbooks.begin(), workbooks.end(), [this](const QString &aExtension) {
            return OnIsExtensionAssociated(aExtension);
        }));
    else
        // Asked once the window has been painted: the desktop's answer
        // starts programs that would compete with the first paint.
        afterFirstPaint_ = [this, workbooks] {
            AskExtensionsAssociated(workbooks, this, [this](bool aNamed) { SetWorkbookViewer(aNamed); });
        };
    if (Params.bIsAdmin)
        LOG.LogIt(svINFO, QStringLiteral("ADMIN=TRUE: administrator functions enabled"));
    SortFlags = TSortFlags();
    // Without an active project nothing is read, and tree and grid stay empty.
    if (!ENV.ActiveProject.sName.isEmpty()) {
        CreateListOfAllFiles();
        BuildTreeWidget();
        // The list is hidden at start: its rows are made when it is shown.
        gridFillDeferred_ = true;
        SelectFirstRoot();
        gridFillDeferred_ = false;
    }
    centralWidget()->setVisible(false);
    bDataTreeVisible = false;
    if (Params.bIsAdmin) {
        AdminForm->show();
        RefreshAdminLabels();
    }
    // The compact size, as the list is hidden. It follows ShowToolBar because the height is built
    // from ToolBarHeight.
    resize(kStartWidth, ToolBarHeight + kCompactExtra);
    WidthOnStart = width();
    // Both heights start out equal. RefreshExecute takes this as a list that has not been shown
    // yet and opens it at full height.
    HeightOnStart = HeightOnDataTreeVisible = height();
    // The timers start last, when the lists, labels and paths their slots use are in place.
    ActionCheckTimer->start();
    StatusTimer->start();
    AdminTimer->start();
    UpdateStatus();
    LOG.LogIt(svINFO, QStringLiteral("%1 started at %2")
                          .arg(QString::fromLatin1(kTitle),
                               QDateTime::currentDateTime().toString(QStringLiteral("dd.MM.yy hh:mm:ss"))));
}

// The flag says that some application is registered for xlsx or xls files, whichever one that is.
// The missing case goes to the log as a warning, the other only to the trace.
void TMainForm::SetWorkbookViewer(bool aNamed) {
    IsExcel = aNamed;
    if (IsExcel)
        Trace.TraceIt(3, svINFO, QStringLiteral("Microsoft Excel is installed on this computer"));
    else
        // The suite writes workbooks itself; without such an application
        // they cannot be shown after a conversion.
        LOG.LogIt(svWARNING, QStringLiteral("Microsoft Excel is not installed on this computer, converted "
                                            "workbooks cannot be shown"));
}

// The default project is shown by its folder alone, under the heading for a data directory;
// another project is shown by name with the folder in brackets. An active project without a name
// is treated like the default one.
void TMainForm::setStatusProject() {
    const auto &p = ENV.ActiveProject;
    if (!p.sName.isEmpty() && p.sName != QString::fromLatin1(kDefaultProjectName)) {
        LabelStatusProjectHeader->setText(F("Projekt", "Project"));
        LabelStatusProjectName->setText(p.sName + QStringLiteral(" (") + QDir::toNativeSeparators(p.sPath) +
                                        QStringLiteral(")"));
    } else {
        LabelStatusProjectHeader->setText(F("Messdaten Verzeichnis", "Measurement data directory"));
        LabelStatusProjectName->setText(QDir::toNativeSeparators(p.sPath));
    }
}

void TMainForm::UpdateStatus() {
    const QDateTime utc = QDateTime::currentDateTimeUtc();
    LabelStatusLocalTime->setText(utc.toString(QStringLiteral("dd.MM.yyyy  hh:mm:ss")));
    // Empty when nothing is checked, instead of a zero. Besides the timer, CountCheckedRows calls
    // this method, so the number follows a click without delay.
    LabelStatusNumSelected->setText(iActualNumOfCheckedRows > 0 ? QString::number(iActualNumOfCheckedRows) +
                                                                      QLatin1Char(' ') + L("gewählt", "selected")
                                                                : QString());
}

void TMainForm::CreateListOfAllFiles() {
    // The view holds pointers to recordings and is emptied before the list behind it is filled
    // again. The tree still shows the old state after this method, so the callers go on with
    // BuildTreeWidget and SelectFirstRoot.
    ListOfView.clear();
    QStringList warnings;
    // The namespace has to be written out: inside the class the plain name would find this method
    // and not the free function.
    ManagerNG::CreateListOfAllFiles(ENV.ActiveProject.sPath, ListOfAll, &warnings);
    for (const QString &w : warnings)
        LOG.LogIt(svWARNING, w);
}

// Adds a node and, by recursion, its children, in the order of the tree data. The item stores the
// address of the node and does not own it, so the node must stay in place as long as the item
// exists.
QTreeWidgetItem *TMainForm::addTreeItem(QTreeWidgetItem *aParent, const TDataNode &aNode) {
    auto *it = aParent ? new QTreeWidgetItem(aParent) : new QTreeWidgetItem(TREE);
    it->setText(0, aNode.Text);
    // QVariant takes a plain void pointer, hence the const_cast; the reader in createLayout turns
    // it back into a pointer to const.
    it->setData(0, kNodeRole, QVariant::fromValue(const_cast<void *>(static_cast<const void *>(&aNode))));
    it->setData(0, Qt::UserRole, aNode.Data());
    // The node's pictures by its kind (a family has its own device picture);
    // measuring points and folders have a collapsed and an expanded one.
    // Nodes of one kind share one icon.
    QIcon &icon = TreeIcons[{aNode.PictureCollapsed, aNode.PictureExpanded}];
    // The icon is filled when a pair of pictures is met for the first time and is shared from then
    // on. The On state is the one the tree draws for an expanded item. If no picture is found the
    // icon stays null, and the next node of this kind tries again.
    if (icon.isNull())
        for (int size : {16, 32}) {
            const QPixmap collapsed = DevicePicture(aNode.PictureCollapsed, size);
            const QPixmap expanded = DevicePicture(aNode.PictureExpanded, size);
            if (!collapsed.isNull())
                icon.addPixmap(collapsed, QIcon::Normal, QIcon::Off);
            if (!expanded.isNull())
                icon.addPixmap(expanded, QIcon::Normal, QIcon::On);
        }
    it->setIcon(0, icon);
    for (const auto &c : aNode.Children)
        addTreeItem(it, *c);
    return it;
}

void TMainForm::BuildTreeWidget() {
    // Clearing the tree changes the current item. With the signal live, the slot in createLayout
    // would filter and fill the grid in the middle of the rebuild.
    const QSignalBlocker block(TREE);
    // Items go first, then Tree is replaced: the assignment destroys the old nodes, and no item
    // may still point to one of them.
    TREE->clear();
    ListOfView.clear();
    Tree = BuildDataTree(ListOfAll);
    for (const auto &root : Tree)
        addTreeItem(nullptr, *root);
    FitTreeWidth();
}

// Shows the first root's recordings after a rebuild. Filter and filling are called directly
// instead of by the signal, so they run exactly once, whether or not the current item changes. An
// empty tree empties the grid as well.
void TMainForm::SelectFirstRoot() {
    if (TREE->topLevelItemCount() == 0) {
        ListOfView.clear();
        FillRecordingGrid();
        return;
    }
    QTreeWidgetItem *first = TREE->topLevelItem(0);
    {
        const QSignalBlocker block(TREE);
        TREE->setCurrentItem(first);
    }
    first->setExpanded(true);
    // The items were added in the order of Tree, so its front element belongs to top-level item 0.
    // The empty case has returned above.
    FilterRecordings(Tree.front().get(), ListOfAll, ListOfView);
    FillRecordingGrid();
}

// Writes the headers in the current language. Column 0 gets an empty text in the process and loses
// its check box sign, so callers have to call setHeaderChecked afterwards.
void TMainForm::setGridHeaders() {
    // Set by the window in each language, not through the form-text table:
    // "REC" and "Rec" share one key there.
    GRID->setHorizontalHeaderLabels({QString(), L("Datenlogger", "Data logger"), L("AUFZ", "REC"),
                                     L("Messfeld", "Measurement field"), L("Messstelle", "Measurement point"),
                                     L("Aufzeichnung", "Recording"), L("DS", "Rec"), L("Erster DS", "First record"),
                                     L("Letzter DS", "Last record")});
    // The count is of the records stored in the data file: the viewers and
    // an import leave out the ones the cleaning drops, so they may show fewer.
    GRID->horizontalHeaderItem(6)->setToolTip(
        L("Datensätze in der Datei, wie gespeichert; die Viewer und ein Import lassen vor dem 01.11.1998 oder in der "
          "Zukunft datierte und doppelte weg",
          "Records stored in the data file; the viewers and an import leave out those dated before 1998-11-01 or in "
          "the future, and repeated ones"));
}

void TMainForm::FillRecordingGrid() {
    // Row numbers lose their meaning with a new filling, so current cell, count and range anchor
    // are reset. This stands before the deferred return, so that no old row number survives when
    // the rows are made later.
    iActualRow = iActualCol = -1;
    iActualNumOfCheckedRows = 0;
    iCheckBoxRangeAnchorRow = -1;
    // With thousands of recordings the rows are most of the start; every
    // way of showing the list fills it, and a pending filling is done when
    // the grid is shown.
    gridFillPending_ = gridFillDeferred_ && !GRID->isVisible();
    if (gridFillPending_)
        return;
    setGridHeaders();
    setHeaderChecked(false);
    // Refilled in the list's order; a sort shows its indicator again.
    GRID->horizontalHeader()->setSortIndicatorShown(false);
    // An empty view keeps no placeholder row: there is nothing to check.
    GRID->setRowCount(int(ListOfView.size()));
    const kvplatform::TKVDateTimeFormat format = timeCellFormat();
    // The cells are told to the view as one change once all are in, not one
    // by one: with thousands of recordings the single notices cost more
    // than the cells.
    QAbstractItemModel *model = GRID->model();
    // setRowCount has run before this with signals on, so the view already knows the number of
    // rows. Only the notices about single cells are held back.
    QSignalBlocker quiet(model);
    for (int r = 0; r < int(ListOfView.size()); ++r) {
        const TRecordingItem &it = *ListOfView[size_t(r)];
        auto *check = new QTableWidgetItem();
        // Without the user-checkable flag Qt does not toggle the box itself. The cellPressed slot
        // does it, which avoids a double toggle and keeps the row colour and the count in step.
        check->setFlags(Qt::ItemIsEnabled);
        check->setCheckState(Qt::Unchecked);
        GRID->setItem(r, 0, check);
        const QString cells[8] = {DeviceTextOfFileName(it.FileName),
                                  QString::number(RecNumberOfFileName(it.FileName)),
                                  it.FieldName,
                                  it.PointName,
                                  it.RecName,
                                  QString::number(it.NumOfRecords),
                                  timeCell(format, it.FirstTime),
                                  timeCell(format, it.LastTime)};
        // Column c shows cells[c - 1], because column 0 is the check box. Columns 2 and 6,
        // recording number and number of records, are aligned to the right.
        for (int c = 1; c < kColumns; ++c) {
            auto *cell = new QTableWidgetItem(cells[c - 1]);
            cell->setFlags(Qt::ItemIsEnabled);
            if (c == 2 || c == 6)
                cell->setTextAlignment(Qt::AlignRight | Qt::AlignVCenter);
            GRID->setItem(r, c, cell);
        }
    }
    // The blocker is lifted before the one notice for the whole range; otherwise that would be
    // swallowed too. An empty list sends none, as there would be no last row to name.
    quiet.unblock();
    if (!ListOfView.empty())
        emit model->dataChanged(model->index(0, 0), model->index(int(ListOfView.size()) - 1, kColumns - 1));
    gridColumnsPending_ = true;
    if (GRID->isVisible())
        fitGridColumns();
}

// Runs once per filling, guarded by the flag, so showing the grid again does not undo widths the
// user has set. A column keeps at least its starting width: contents of 120 pixels widen column 1
// from 90 to 120, contents of 70 leave it at 90.
void TMainForm::fitGridColumns() {
    if (!gridColumnsPending_)
        return;
    gridColumnsPending_ = false;
    // No name, date or header is cut, in any language or font.
    const int widths[kColumns] = {22, 90, 45, 130, 130, 110, 50, 130, 130};
    for (int c = 1; c < kColumns; ++c) {
        GRID->resizeColumnToContents(c);
        GRID->setColumnWidth(c, std::max(widths[c], GRID->columnWidth(c)));
    }
}

// std::exchange empties the member while handing its function over, so the next paint finds
// nothing to do. The timer with 0 ms lets the current paint finish before the function runs.
bool TMainForm::event(QEvent *aEvent) {
    if (aEvent->type() == QEvent::Paint && afterFirstPaint_)
        QTimer::singleShot(0, this, std::exchange(afterFirstPaint_, nullptr));
    return QMainWindow::event(aEvent);
}

// Makes up for a filling that was put off while the grid was hidden. FillRecordingGrid may already
// fit the columns; the second call then returns at once by its flag. The event is passed on in
// each case.
bool TMainForm::eventFilter(QObject *aObject, QEvent *aEvent) {
    if (aObject == GRID && aEvent->type() == QEvent::Show) {
        if (gridFillPending_)
            FillRecordingGrid();
        fitGridColumns();
    }
    return QMainWindow::eventFilter(aObject, aEvent);
}

// Width at which tree and grid columns are visible without horizontal scrolling, limited to the
// screen. With the starting widths, a tree of 200 and a scroll bar of 17 it is 200 + 40 + 17 + 837
// = 1094.
int TMainForm::fullWidth() const {
    int w = TREE->width() + 40 + GRID->verticalScrollBar()->sizeHint().width();
    for (int c = 0; c < kColumns; ++c)
        w += GRID->columnWidth(c);
    const QScreen *screen = this->screen();
    return screen ? std::min(w, screen->availableGeometry().width()) : w;
}

// Rows count from 1. Zero, -1 and rows past the end have no item and count as unchecked, so
// callers need not test the range first.
bool TMainForm::IsRowChecked(int aRow) const {
    const QTableWidgetItem *it = aRow >= 1 ? GRID->item(aRow - 1, 0) : nullptr;
    return it && it->checkState() == Qt::Checked;
}

// Sets the check mark and the row's colours together; the count is left to the caller, so that a
// range is counted once and not per row. Empty brushes give an unchecked row its normal colours
// back.
void TMainForm::SetRowChecked(int aRow, bool aState) {
    QTableWidgetItem *it = aRow >= 1 ? GRID->item(aRow - 1, 0) : nullptr;
    if (!it)
        return;
    it->setCheckState(aState ? Qt::Checked : Qt::Unchecked);
    const QBrush bg = aState ? GRID->palette().highlight() : QBrush();
    const QBrush fg = aState ? GRID->palette().highlightedText() : QBrush();
    // The check box cell keeps the plain colours: a check mark drawn in the
    // selection's text colour on the box's light face would not be seen.
    for (int c = 1; c < kColumns; ++c)
        if (QTableWidgetItem *cell = GRID->item(aRow - 1, c)) {
            cell->setBackground(bg);
            cell->setForeground(fg);
        }
}

// The ends may come in either order and are cut to the grid. With ten rows, 8 and 3 give rows 3 to
// 8, and 5 and 40 give rows 5 to 10; in an empty grid the loop does not run.
void TMainForm::CheckRowRange(int aFirst, int aLast, bool aState) {
    const int lo = std::max(1, std::min(aFirst, aLast)), hi = std::min(GRID->rowCount(), std::max(aFirst, aLast));
    for (int r = lo; r <= hi; ++r)
        SetRowChecked(r, aState);
    CountCheckedRows();
}

// Counts from the grid itself and not by adding up changes, so the number cannot drift. The timers
// that enable actions read this member.
void TMainForm::CountCheckedRows() {
    int n = 0;
    for (int r = 1; r <= GRID->rowCount(); ++r)
        n += IsRowChecked(r) ? 1 : 0;
    iActualNumOfCheckedRows = n;
    UpdateStatus();
}

// A click without Shift sets the anchor; one with Shift checks the rows between the anchor and
// itself and leaves the anchor alone. A click on row 3 and Shift with row 7 checks 3 to 7; Shift
// with row 5 after that leaves 6 and 7 checked. Without a valid anchor Shift does nothing.
void TMainForm::GridRowClicked(int aRow, bool aShift) {
    if (aRow < 1 || aRow > GRID->rowCount())
        return;
    if (aShift) {
        if (iCheckBoxRangeAnchorRow >= 1 && iCheckBoxRangeAnchorRow <= GRID->rowCount())
            CheckRowRange(iCheckBoxRangeAnchorRow, aRow, true);
        return;
    }
    iCheckBoxRangeAnchorRow = aRow;
}

// The anchor is dropped, so a later Shift click cannot extend from a row clicked before the whole
// list was changed.
void TMainForm::SetAllChecked(bool aState) {
    CheckRowRange(1, GRID->rowCount(), aState);
    iCheckBoxRangeAnchorRow = -1;
    setHeaderChecked(aState);
}

// Keeps the state for the next header click and shows it as a sign in column 0. It follows header
// clicks and new fillings, not single rows: after all are checked and one row is unchecked by
// hand, the next header click still unchecks all.
void TMainForm::setHeaderChecked(bool aState) {
    headerChecked_ = aState;
    auto *head = GRID->horizontalHeaderItem(0);
    if (!head) {
        head = new QTableWidgetItem();
        GRID->setHorizontalHeaderItem(0, head);
    }
    head->setText(aState ? QStringLiteral("\u2611") : QStringLiteral("\u2610"));
    head->setToolTip(F("Alle wählen oder abwählen", "Check or uncheck all"));
}

void TMainForm::GridHeaderClicked(int aColumn) {
    if (aColumn == 0) {
        SetAllChecked(!headerChecked_);
        return;
    }
    // Column 0 has been handled above; 1 to 8 are the columns that can be sorted and index the
    // direction flags.
    if (aColumn < 1 || aColumn > 8)
        return;
    // Read before SortRecordingView is handed the flags, so the indicator at the end shows the
    // direction this sort started from, whatever the call leaves in them.
    const bool ascending = SortFlags.Up[aColumn];
    SortRecordingView(ListOfView, aColumn, SortFlags);
    // The list is sorted, not the grid, which keeps row r and ListOfView entry r - 1 together. The
    // refill makes new unchecked cells, so a sort clears the check marks.
    FillRecordingGrid();
    CountCheckedRows();
    // The header shows by which column and in which direction.
    GRID->horizontalHeader()->setSortIndicatorShown(true);
    GRID->horizontalHeader()->setSortIndicator(aColumn, ascending ? Qt::AscendingOrder : Qt::DescendingOrder);
}

// Translates a grid row, counted from 1, into a recording; a row outside the list gives null. The
// pointer is good until the lists are rebuilt, so work that outlasts this needs a copy.
TRecordingItem *TMainForm::GetViewItem(int aRow) const {
    return aRow >= 1 && aRow <= int(ListOfView.size()) ? ListOfView[size_t(aRow - 1)] : nullptr;
}

// Returns copies in grid order, so the caller can go on working with them after the lists have
// been read anew.
std::vector<TRecordingItem> TMainForm::CheckedItems() const {
    std::vector<TRecordingItem> out;
    for (int r = 1; r <= GRID->rowCount(); ++r)
        if (IsRowChecked(r))
            if (const TRecordingItem *it = GetViewItem(r))
                out.push_back(*it);
    return out;
}

// Asks twice for each recording, the second time as a warning. A refusal leaves out that one
// recording and goes on with the next; it does not end the whole run. A failed deletion is logged
// and shown, and the rest is still processed.
void TMainForm::EraseItems(const std::vector<TRecordingItem> &aItems) {
    if (aItems.empty())
        return;
    const QString crlf = QStringLiteral("\r\n");
    for (const TRecordingItem &it : aItems) {
        const QString first = L("Die Daten der Aufzeichnung ", "The data of recording ") + it.RecName +
                              L(" von", " of") + crlf + L("Messstelle ", "measurement point ") + it.PointName +
                              L(" im Messfeld ", " in measurement field ") + it.FieldName +
                              L(" werden gelöscht.", " will be deleted.") + crlf + crlf +
                              L("Wollen Sie die Daten jetzt löschen ?", "Do you want to delete the data now?");
        if (ask(first, false) != mrYes)
            continue;
        const QString second =
            L("Die Daten der Aufzeichnung", "The data of recording") + crlf + it.RecName + crlf +
            L("werden vollständig gelöscht und das aktive", "will be completely deleted and the active") + crlf +
            L("Fenster geschlossen. Gelöschte Daten", "window closed. Deleted data") + crlf +
            L("können nicht wieder hergestellt werden !", "cannot be recovered!") + crlf + crlf +
            L("Wollen Sie die Daten wirklich löschen ?", "Do you really want to delete the data?");
        if (ask(second, true) != mrYes)
            continue;
        // A recording that has disappeared in the meantime is passed over without an error. Both
        // the upper-case and the listed spelling are tried, as they are different files where case
        // counts.
        if (!QFileInfo(DevPathOfFileName(ENV.ActiveProject.sPath, it.FileName.toUpper())).exists() &&
            !QFileInfo::exists(ENV.ActiveProject.sPath + QLatin1Char('/') + DevFolderOfFileName(it.FileName.toUpper()) +
                               QLatin1Char('/') + it.FileName))
            continue;
        if (!DeleteRecording(ENV.ActiveProject.sPath, it.FileName)) {
            const QString text =
                L("Die Aufzeichnung kann nicht gelöscht werden: ", "The recording cannot be deleted: ") +
                it.FileName.toUpper();
            LOG.LogIt(svERROR, text);
            message(text);
        }
    }
    // Runs even if nothing was deleted, so the view goes back to the first root and the check
    // marks are gone.
    rebuildAfterChange();
}

// Reads the project folder again and renews tree and grid in the order their pointers require.
// Selection and check marks are not carried over; the count at the end brings the status bar up to
// date at once.
void TMainForm::rebuildAfterChange() {
    CreateListOfAllFiles();
    BuildTreeWidget();
    SelectFirstRoot();
    CountCheckedRows();
}

// Picks the viewer program by the kind of recording and returns what Starter reports.
bool TMainForm::OpenViewerExe(bool aIsMdl, const QStringList &aArgs) {
    return Starter.Start(aIsMdl ? Exe.sExeForViewerMDL : Exe.sExeForViewerKDL, aArgs, false);
}

void TMainForm::OpenViewerNExecute() {
    const std::vector<TRecordingItem> items = CheckedItems();
    if (items.empty())
        return;
    // The question comes only above the limit: with exactly kMaxViewersWithoutAsking recordings
    // the viewers open directly.
    if (int(items.size()) > kMaxViewersWithoutAsking &&
        ask(QString::number(items.size()) +
                L(" Aufzeichnungen werden in je einem Fenster geöffnet.\r\n\r\nWollen Sie alle jetzt öffnen ?",
                  " recordings will be opened, each in a window of its own.\r\n\r\nDo you want to open all of them "
                  "now?"),
            false) != mrYes)
        return;
    // One context serves all the viewers opened here, so they get the same project.
    const TLaunchContext ctx = LaunchContext();
    for (const TRecordingItem &it : items)
        OpenViewerExe(IsMdlRecording(it.FileName), ViewerArguments(ctx, it.FileName, true));
}

void TMainForm::OpenViewerExecute() {
    if (const TRecordingItem *it = GetViewItem(iActualRow))
        OpenViewerExe(IsMdlRecording(it->FileName), ViewerArguments(LaunchContext(), it->FileName, true));
}

// Double click in the grid. It differs from the context menu's open in the last argument to
// ViewerArguments.
void TMainForm::OpenFromAdvGrid(int aRow) {
    if (const TRecordingItem *it = GetViewItem(aRow))
        OpenViewerExe(IsMdlRecording(it->FileName), ViewerArguments(LaunchContext(), it->FileName, false));
}

void TMainForm::StartTool(const QString &aEnterTrace, const QString &aProgram, const QStringList &aArgs) {
    Trace.TraceIt(6, svINFO, aEnterTrace);
    Trace.TraceIt(3, svINFO, QStringLiteral("Try to start ") + aProgram);
    Starter.Start(aProgram, aArgs, true);
}

// Lets the user choose a device and fills aDev. The caller sets the table filter before and
// removes it afterwards. With OnSelectDevice set, that callback answers and has to fill aDev
// itself.
int TMainForm::selectDevice(const QString &aCaption, const QString &aText, const QString &aOKText, bool aSkip,
                            TSelectedDevice &aDev) {
    // The database is not read anew under an open selection.
    selectingDevice_ = true;
    // The destructor clears the flag on each way out, exceptions included. A reload asked for in
    // the meantime is started through the event loop and not directly, because the caller's
    // TDeviceFilter is still active at this point and the table must not be read under it.
    struct Done {
        TMainForm *w;
        ~Done() {
            w->selectingDevice_ = false;
            if (w->dbsReloadPending_)
                QTimer::singleShot(0, w, &TMainForm::ReloadDeviceDatabase);
        }
    } done{this};
    if (OnSelectDevice)
        return OnSelectDevice(aCaption, aText, aOKText, aSkip, aDev);
    TKVDbsSelectDevSingle select;
    select.ParentWidget = this;
    const int result =
        select.Execute(DBS, aCaption, aDev.APIndex, aDev.Index, aDev.SerialID, aDev.TypeID, aSkip, aOKText, aText);
    // The text is read from the table's current record directly after the dialog, before the
    // caller removes the filter.
    if (result == mrOk)
        aDev.AccessResultStr = accessResultOfCurrentDevice();
    return result;
}

QString TMainForm::accessResultOfCurrentDevice() const {
    kvplatform::TField *f = DBS->DEVDataSet->FindField(QStringLiteral("AccessResultStr"));
    return f ? f->AsString() : QString();
}

// The device table, filtered for one choice and put back afterwards in every
// case.
namespace {
// Lives in a block around selectDevice. The device link is removed before the filter is switched
// on, and the destructor undoes this in reverse order, also when the selection throws.
struct TDeviceFilter {
    TKVDbsModul *Dbs;
    TDeviceFilter(TKVDbsModul *aDbs, const QString &aFilter) : Dbs(aDbs) {
        Dbs->RemoveDeviceLink();
        Dbs->DEVDataSet->SetFilter(aFilter);
        Dbs->DEVDataSet->SetFiltered(true);
    }
    ~TDeviceFilter() {
        Dbs->DEVDataSet->SetFiltered(false);
        Dbs->RestoreDeviceLink();
    }
};
} // namespace

// Offers the devices with AccessType 0. The filter's block ends before the program starts, so the
// table is back in its normal state by then. The program depends on the type of the chosen device.
void TMainForm::ExeBUSExecute() {
    TSelectedDevice dev;
    int result = 0;
    {
        TDeviceFilter filter(DBS, QStringLiteral("AccessType=0"));
        result = selectDevice(L("Sonde/Datenlogger auswählen", "Select probe/data logger"),
                              L("Bitte wählen Sie die gewünschte Sonde/Datenlogger aus der Liste.",
                                "Please select the desired probe/data logger from the list."),
                              L("Sonde/Datenlogger &auswählen", "Select &probe/data logger"), false, dev);
    }
    if (result != mrOk)
        return;
    Starter.Start(ProgramOfType(Exe, dev.TypeID), DeviceArguments(LaunchContext(), dev, false), true);
}

void TMainForm::ExeMDL_V2Execute() {
    TSelectedDevice dev;
    int result = 0;
    {
        // Filters by the model codes of types 58 and 59. Quotes inside a code are doubled so that
        // they do not end the literal: a code X'Y becomes 'X''Y' in the filter.
        TDeviceFilter filter(DBS, QStringLiteral("TypeIDStr='") +
                                      TypeIDToModelCode(58).replace(QLatin1Char('\''), QStringLiteral("''")) +
                                      QStringLiteral("' or TypeIDStr='") +
                                      TypeIDToModelCode(59).replace(QLatin1Char('\''), QStringLiteral("''")) +
                                      QStringLiteral("'"));
        result = selectDevice(
            L("MDL auswählen", "Select MDL"),
            L("Bitte wählen Sie den gewünschten MDL aus der Liste.", "Please select the desired MDL from the list."),
            L("MDL &auswählen", "Select &MDL"), true, dev);
    }
    const TLaunchContext ctx = LaunchContext();
    // The answer Yes starts the program without a device, with the administrator, trace and
    // project arguments only; OK adds the chosen device. With another result nothing is started.
    if (result == mrYes)
        Starter.Start(Exe.sExeForMDL_V2, AdminTraceArgs(ctx) + ProjectTail(ctx), true);
    else if (result == mrOk)
        Starter.Start(Exe.sExeForMDL_V2, DeviceArguments(ctx, dev, true), true);
}

void TMainForm::RefreshExecute() {
    // Remembered now, because bDataTreeVisible is set at the end and the height below depends on
    // the state before.
    const bool wasHidden = !bDataTreeVisible;
    rebuildAfterChange();
    DockToolBars(false);
    centralWidget()->setVisible(true);
    // A list coming into view gets the height it had when it was hidden
    // last, or the full height when it has not been shown yet: never the
    // compact height, whatever the window manager made of that. A shown
    // list keeps the user's height.
    const int compact = ToolBarHeight + kCompactExtra;
    // With a compact height of 210, the first showing finds 210 > 210 false and uses at least 880.
    // If the user has hidden the list at 700 before, 700 > 210 brings back 700.
    if (wasHidden && HeightOnDataTreeVisible > std::max(HeightOnStart, compact))
        resize(width(), HeightOnDataTreeVisible);
    else if (wasHidden) {
        // The widths have to be fitted first, as fullWidth adds them up.
        fitGridColumns();
        resize(std::max(width(), fullWidth()), std::max(height(), kFullHeight));
    }
    ShowDataTreeAct->setText(F("Messdatenliste verbergen", "Hide measurement data list"));
    // Set before the icon: setIcon emits the changed signal, and the tool bar buttons then read
    // iconBase to draw their own picture. In the other order they would keep the old one.
    ShowDataTreeAct->setProperty("iconBase", QStringLiteral("list-up"));
    ShowDataTreeAct->setIcon(ToolIcon(QStringLiteral("list-up"), kIconGroupBlue));
    bDataTreeVisible = true;
}

// Showing goes through RefreshExecute, so the folder is read again each time the list comes into
// view; hiding is done here.
void TMainForm::ShowDataTreeExecute() {
    if (!bDataTreeVisible) {
        RefreshExecute();
        return;
    }
    ShowDataTreeAct->setText(F("Messdatenliste anzeigen", "Show measurement data list"));
    ShowDataTreeAct->setProperty("iconBase", QStringLiteral("list-down"));
    ShowDataTreeAct->setIcon(ToolIcon(QStringLiteral("list-down"), kIconGroupBlue));
    bDataTreeVisible = false;
    DockToolBars(true);
    // Stored before the list is hidden and the window shrinks, since RefreshExecute restores this
    // height.
    HeightOnDataTreeVisible = height();
    centralWidget()->setVisible(false);
    resize(width(), ToolBarHeight + kCompactExtra);
}

// ---- import and export of recordings ------------------------------------------

void TMainForm::CreateImportExport() {
    ImportData = new QAction(F("&Importieren", "&Import"), this);
    ImportData->setObjectName(QStringLiteral("ImportData"));
    ExportData = new QAction(F("&Exportieren", "&Export"), this);
    ExportData->setObjectName(QStringLiteral("ExportData"));
    // Stays off until the timer slot below sees a check mark.
    ExportData->setEnabled(false);
    // In the measurement data menu, after delete and before the list switch.
    for (QAction *m : menuBar()->actions())
        if (QMenu *menu = m->menu(); menu && menu->actions().contains(ShowDataTreeAct)) {
            const QList<QAction *> items = menu->actions();
            // In the data menu the entries are open, convert, delete, print, separator, list
            // switch. The switch has index 5, so index 4, the separator, becomes the anchor and
            // both new entries come after print. The lower limit 0 covers a switch that stands
            // first.
            QAction *before = items[std::max<qsizetype>(0, items.indexOf(ShowDataTreeAct) - 1)];
            menu->insertActions(before, {ExportData, ImportData});
        }
    ImportForm.SetMaker([this] { return new TImportForm(ENV, this); });
    ExportForm.SetMaker([this] { return new TExportForm(ENV, this); });
    connect(ImportData, &QAction::triggered, this, &TMainForm::ImportDataExecute);
    connect(ExportData, &QAction::triggered, this, &TMainForm::ExportDataExecute);
    connect(ActionCheckTimer, &QTimer::timeout, this, [this] { ExportData->setEnabled(iActualNumOfCheckedRows >= 1); });
}

// Only a confirmed import reads the folder again, and as this goes through RefreshExecute it also
// brings a hidden list into view.
void TMainForm::ImportDataExecute() {
    const int result = OnShowForm ? OnShowForm(ImportForm) : ImportForm->ShowModal();
    if (result == mrOk)
        RefreshExecute();
}

void TMainForm::ExportDataExecute() {
    if (!GRID || GRID->rowCount() == 0)
        return;
    const std::vector<TRecordingItem> items = CheckedItems();
    if (items.empty()) {
        message(L("Keine Daten zum Exportieren ausgewählt !", "No data selected for export!"));
        return;
    }
    // The items stay alive until the form has closed, because both ways of showing it run inside
    // this method.
    ExportForm->SetData(items);
    if (OnShowForm)
        OnShowForm(ExportForm);
    else
        ExportForm->ShowModal();
}

// ---- setup form, conversion formats ------------------------------------------

void TMainForm::CreateMainSetup() {
    MainSetupForm.SetMaker([this] {
        auto *f = new TMainSetupForm(ENV, STYLE, this);
        f->OnApplyEnvironment = [this] { ApplyEnvironmentChanges(); };
        f->OnLanguageChanged = [this] { LanguageChangedExecute(); };
        f->OnStylePreview = [this] {
            // The flag belongs to the delayed call: several previews in quick succession queue
            // several calls, and the first one clears the flag, so the rest return at once.
            bStartAfterStyleChange = true;
            // The new style sheet is in place; the window is laid out anew
            // once the events of the change have been handled.
            QTimer::singleShot(0, this, &TMainForm::ShowAfterStyleChange);
        };
        return f;
    });
    OptionsMainSetup->setEnabled(true);
    connect(OptionsMainSetup, &QAction::triggered, this, &TMainForm::OptionsMainSetupExecute);
}

void TMainForm::OptionsMainSetupExecute() {
    // The form is made once and reused, so its starting state is set again before each opening.
    MainSetupForm->bIsStart = true;
    MainSetupForm->iStyleItemIndex = 0;
    if (OnShowForm)
        OnShowForm(MainSetupForm);
    else
        RunModal(MainSetupForm);
    // Done however the form was closed, so the launchers match the paths in force afterwards.
    RefreshExecutablePathsAndAvailability();
}

// Reached from the timer of the style preview and from FormShow when the window is shown again.
// Whichever comes first does the work and clears the flag.
void TMainForm::ShowAfterStyleChange() {
    if (!bStartAfterStyleChange)
        return;
    bStartAfterStyleChange = false;
    // The look of the window without the welcome dialogs of the start: the
    // user is in the middle of the setup and has chosen project and user.
    ShowToolBar();
    DockToolBars(!bDataTreeVisible);
    if (!bDataTreeVisible) {
        resize(width(), ToolBarHeight + kCompactExtra);
        // A new style can bring another tool bar height. RefreshExecute compares against
        // HeightOnStart, so it has to follow the new compact height.
        HeightOnStart = height();
    }
    setStatusProject();
    SetStatusUser();
    UpdateStatus();
}

void TMainForm::LanguageChangedExecute() {
    // The same recordings give a tree of the same shape: only the captions
    // of the fixed nodes differ, so they are taken over node by node and the
    // items keep their nodes, checks and selection.
    const TDataTree fresh = BuildDataTree(ListOfAll);
    std::function<void(QTreeWidgetItem *, TDataNode &, const TDataNode &)> relabel =
        [&](QTreeWidgetItem *aItem, TDataNode &aNode, const TDataNode &aFresh) {
            aNode.Text = aFresh.Text;
            aItem->setText(0, aNode.Text);
            // Walks no further than the shortest of the three child lists, so a difference in
            // shape leaves captions as they are instead of reading past an end.
            const int n = std::min<int>(aItem->childCount(), int(aNode.Children.size()));
            for (int i = 0; i < n && i < int(aFresh.Children.size()); ++i)
                relabel(aItem->child(i), *aNode.Children[size_t(i)], *aFresh.Children[size_t(i)]);
        };
    if (fresh.size() == Tree.size() && TREE->topLevelItemCount() == int(Tree.size()))
        for (size_t i = 0; i < Tree.size(); ++i)
            relabel(TREE->topLevelItem(int(i)), *Tree[i], *fresh[i]);
    setGridHeaders();
    // Has to follow setGridHeaders, which has just blanked column 0; the stored state puts the
    // sign back.
    setHeaderChecked(headerChecked_);
    setStatusProject();
    RefreshExecutablePathsAndAvailability();
    UpdateStatus();
}

void TMainForm::ApplyEnvironmentChanges() {
    // The default project is the data folder; when it is the active one the
    // hub lists the new folder from now on.
    ENV.DefaultProject = {QString::fromLatin1(kDefaultProjectName), ENV.sPathData, QString()};
    // Another active project keeps its folder. Only when the default project is in use does it
    // move to the new data folder, and that is stored at once.
    if (ENV.ActiveProject.sName.compare(QLatin1String(kDefaultProjectName), Qt::CaseInsensitive) == 0) {
        ENV.ActiveProject = ENV.DefaultProject;
        ENV.WriteActiveProjectToRegistry();
    }
    // A setup folder that does not exist is not used: the device database already loaded stays,
    // and so do the watches.
    if (QFileInfo(ENV.sPathSetup).isDir()) {
        copyFormatFiles();
        ReloadDeviceDatabase();
        WatchDeviceDatabase();
    }
    if (QFileInfo(ENV.sPathTemp).isDir()) {
        LOG.Directory = ENV.sPathTemp;
        Trace.Directory = ENV.sPathTemp;
    }
    RefreshExecutablePathsAndAvailability();
    ShowToolBar();
    DockToolBars(!bDataTreeVisible);
    if (!bDataTreeVisible) {
        resize(width(), ToolBarHeight + kCompactExtra);
        HeightOnStart = height();
    }
    setStatusProject();
    // A hidden list is not read here, as ShowDataTreeExecute reads it when it is shown.
    if (bDataTreeVisible)
        RefreshExecute();
    if (Params.bIsAdmin)
        RefreshAdminLabels();
    TraceEnvData();
}

void TMainForm::copyFormatFiles() {
    // Beside the program, or where an installation keeps the suite's data
    // (<prefix>/share/limnoro/); the first one found is copied.
    InitialFileCopies(ENV.sPathProgram, ENV.sPathSetup);
    InitialFileCopies(KVSharedDataFolder(), ENV.sPathSetup);
}

// Sets up the watcher on the first call and afterwards brings its paths in line with the current
// setup folder. It is called again after each reload, because a file that is removed or replaced
// drops out of the watcher.
void TMainForm::WatchDeviceDatabase() {
    if (!DbsWatcher) {
        DbsWatcher = new QFileSystemWatcher(this);
        DbsReloadTimer = new QTimer(this);
        DbsReloadTimer->setSingleShot(true);
        DbsReloadTimer->setInterval(kDbsReloadDelayMs);
        connect(DbsReloadTimer, &QTimer::timeout, this, &TMainForm::ReloadDeviceDatabase);
        // Starting a running timer begins its interval again, so the read comes 400 ms after the
        // last notice: changes at 0, 100 and 300 ms lead to one read at 700 ms.
        auto changed = [this] { DbsReloadTimer->start(); };
        connect(DbsWatcher, &QFileSystemWatcher::fileChanged, this, changed);
        // The tables are written to a new file that then replaces the old
        // one: the folder sees that, the old file's watch does not.
        connect(DbsWatcher, &QFileSystemWatcher::directoryChanged, this, changed);
    }
    QString setup = ENV.sPathSetup;
    IncludeBackslash(setup);
    // Same folder and still watched: only table files missing from the watcher are added. The
    // second condition matters when the folder was deleted or absent, because then no directory is
    // watched and the full setup below has to run.
    if (setup == watchedSetup_ && !DbsWatcher->directories().isEmpty()) {
        // After a replace the new files are watched.
        for (const char *name : {"dbs_AP.xml", "dbs_DEV.xml"})
            if (const QString f = setup + QLatin1String(name);
                QFileInfo(f).isFile() && !DbsWatcher->files().contains(f))
                DbsWatcher->addPath(f);
        return;
    }
    // Only done for a list with entries, as removePaths complains about an empty one.
    if (!DbsWatcher->files().isEmpty())
        DbsWatcher->removePaths(DbsWatcher->files());
    if (!DbsWatcher->directories().isEmpty())
        DbsWatcher->removePaths(DbsWatcher->directories());
    // Stored even if the folder does not exist. No directory is watched in that case, so the next
    // call does not take the short way above.
    watchedSetup_ = setup;
    if (!QFileInfo(setup).isDir())
        return;
    DbsWatcher->addPath(setup);
    for (const char *name : {"dbs_AP.xml", "dbs_DEV.xml"})
        if (const QString f = setup + QLatin1String(name); QFileInfo(f).isFile())
            DbsWatcher->addPath(f);
}

void TMainForm::ReloadDeviceDatabase() {
    // A selection dialog is using the table. The request is noted, and selectDevice starts the
    // read again when it ends.
    if (selectingDevice_) {
        dbsReloadPending_ = true;
        return;
    }
    dbsReloadPending_ = false;
    // A failure goes only to the log. This method also runs from a timer, possibly while the
    // tables are being written, where a message box would interrupt the user.
    try {
        DBS->LoadFromFile(ENV.sPathSetup);
        Trace.TraceIt(3, svINFO, QStringLiteral("Device database read from ") + ENV.sPathSetup);
    } catch (const std::exception &e) {
        LOG.LogIt(svERROR, QStringLiteral("Device database not read: ") + QString::fromUtf8(e.what()));
    }
    // Also after a failed read, so that the next change is noticed and tried again.
    if (DbsWatcher)
        WatchDeviceDatabase();
}

// Saves options and active project on closing. A failure to save the options is reported by
// SaveOptions and does not keep the window open, as the event is accepted in each case.
void TMainForm::closeEvent(QCloseEvent *aEvent) {
    ActionCheckTimer->stop();
    LOG.LogIt(svINFO, QStringLiteral("Program closed"));
    SaveToRegistry();
    ENV.WriteActiveProjectToRegistry();
    aEvent->accept();
}

// ---- Projects, user, options, admin window, tool bars, about box ---------

void TMainForm::createProjectDialogs() {
    OpenProjectDlg = new QAction(F("Projekt ö&ffnen", "&Open project"), this);
    OpenProjectDlg->setObjectName(QStringLiteral("OpenProjectDlg"));
    OpenProjectDlg->setShortcut(Qt::ALT | Qt::Key_F3);
    OpenProjectDlg->setIcon(ToolIcon(QStringLiteral("read"), kIconGroupOrange));
    OpenProjectManager = new QAction(F("&Projektverwaltung", "&Project manager"), this);
    OpenProjectManager->setObjectName(QStringLiteral("OpenProjectManager"));
    OpenIDDlg = new QAction(F("Benutzerdaten &eingeben", "&Enter user details"), this);
    OpenIDDlg->setObjectName(QStringLiteral("OpenIDDlg"));
    connect(OpenProjectDlg, &QAction::triggered, this, &TMainForm::OpenProjectDlgExecute);
    connect(OpenProjectManager, &QAction::triggered, this, &TMainForm::OpenProjectManagerExecute);
    connect(OpenIDDlg, &QAction::triggered, this, &TMainForm::OpenIDDlgExecute);

    // Made when first opened and reused; each opening starts from the
    // stored values.
    ProjectItemForm.SetMaker([this] { return new TProjectItemForm(this); });
    // The project manager works with the item form, so making the one also makes the other.
    ProjectManagerForm.SetMaker([this] { return new TProjectManagerForm(ENV, *ProjectItemForm, this); });
    WelcomeProjectDlg.SetMaker([this] { return new TWelcomeProjectDlg(ENV, ProjectManagerForm, this); });
    WelcomeIDDlg.SetMaker([this] { return new TWelcomeIDDlg(this); });
    OptionsEnvDlgForm.SetMaker([this] { return new TOptionsEnvDlgForm(this); });
    AdminForm.SetMaker([this] { return new TAdminForm(this); });
    AdminTimer = new QTimer(this);
    AdminTimer->setInterval(500);
    // The figures are for the admin window's labels: without it there is
    // nothing to show them on.
    connect(AdminTimer, &QTimer::timeout, this, [this] {
        // IfMade gives null while the window has not been made. Using the holder directly would
        // create the admin window just to update its figures.
        if (TAdminForm *admin = AdminForm.IfMade())
            admin->CalcMemory();
    });
}

void TMainForm::createToolBars() {
    static constexpr int kSizes[3] = {24, 32, 48};
    static constexpr const char *kGroupNames[3] = {"Or", "Bl", "Gn"};
    for (int i = 0; i < kNumOfToolBars; ++i) {
        // The index combines size and colour group: 5 gives 5 / 3 = 1, size 32, and 5 % 3 = 2,
        // group Gn, so the bar is called ToolBarMain32Gn. fillToolBar takes the index apart in the
        // same way.
        const int size = kSizes[i / 3], group = i % 3;
        auto *bar = new QToolBar(this);
        bar->setObjectName(QStringLiteral("ToolBarMain%1%2").arg(size).arg(QString::fromLatin1(kGroupNames[group])));
        bar->setMovable(false);
        bar->setIconSize(QSize(size, size));
        addToolBar(Qt::TopToolBarArea, bar);
        bar->setVisible(false);
        ToolBars[i] = bar;
    }
    ToolBarMain = nullptr;
}

void TMainForm::fillToolBar(int aIndex) {
    // At most one of the nine bars is shown, most often the same one in
    // every run: a bar gets its buttons when it is first shown.
    if (aIndex < 0 || aIndex >= kNumOfToolBars || toolBarFilled_[aIndex])
        return;
    toolBarFilled_[aIndex] = true;
    QToolBar *bar = ToolBars[aIndex];
    const int group = aIndex % 3;
    // The bars in sizes 24 and 32 get separators between the groups of buttons; those in size 48,
    // index 6 and up, go without.
    const bool small = aIndex / 3 < 2;
    // The bars share the actions; each button draws the action's picture in
    // its bar's colour group and size.
    auto add = [&](QAction *aAction) {
        bar->addAction(aAction);
        auto *button = qobject_cast<QToolButton *>(bar->widgetForAction(aAction));
        if (!button)
            return;
        // Draws on the button and leaves the action alone, so the connection below does not
        // trigger itself. Capturing the action instead of the picture name lets a button follow a
        // changed iconBase, as the list switch needs.
        auto paint = [button, aAction, group] {
            const QString base = aAction->property("iconBase").toString();
            if (!base.isEmpty())
                button->setIcon(SuiteToolIcon(base, group));
        };
        paint();
        // A changed action hands its own picture to the button again.
        connect(aAction, &QAction::changed, button, paint);
    };
    add(EndProgram);
    add(RefreshAct);
    if (small)
        bar->addSeparator();
    for (QAction *a : {ExeConnect, ExeBUS, ExeHandheld, ExeMDL_V2, ExeMDL_V3, ExeCalib})
        add(a);
    if (small && group != kIconGroupOrange)
        bar->addSeparator();
    for (QAction *a : {OpenViewerN, ConvertN, EraseN})
        add(a);
    if (small)
        bar->addSeparator();
    for (QAction *a : {OptionsMainSetup, ExeDatabase, OptionsEnv, ShowDataTreeAct})
        add(a);
}

void TMainForm::ShowToolBar() {
    // The bar follows from the stored size and colour group. ToolBarHeight goes into the same
    // call, and the callers compute the window height from it afterwards.
    const int index = ChooseToolBar(ENV.iMainToolBarSize, ENV.iColorGroup, ToolBarHeight);
    for (QToolBar *bar : ToolBars)
        bar->setVisible(false);
    ToolBarMain = index >= 0 ? ToolBars[index] : nullptr;
    fillToolBar(index);
    if (ToolBarMain)
        ToolBarMain->setVisible(true);
}

// While the list is hidden the bar lies at the top, as the compact window has room for nothing
// else. With the list visible, positions 0 to 3 mean left, top, right and bottom; for another
// value the bars stay where they are.
void TMainForm::DockToolBars(bool aTreeHidden) {
    static constexpr Qt::ToolBarArea kAreas[4] = {Qt::LeftToolBarArea, Qt::TopToolBarArea, Qt::RightToolBarArea,
                                                  Qt::BottomToolBarArea};
    Qt::ToolBarArea area = Qt::TopToolBarArea;
    if (!aTreeHidden) {
        if (ENV.iMainToolBarPos < 0 || ENV.iMainToolBarPos > 3)
            return;
        area = kAreas[ENV.iMainToolBarPos];
    }
    for (QToolBar *bar : ToolBars) {
        const bool visible = bar == ToolBarMain;
        if (toolBarArea(bar) != area)
            addToolBar(area, bar);
        // Set after the move and for all the bars, so that exactly ToolBarMain is visible, or none
        // if no bar was chosen.
        bar->setVisible(visible);
    }
}

void TMainForm::FitTreeWidth() {
    // Long recording names of deep nodes are shown whole, within reason.
    static constexpr int kMinTreeWidth = 200, kMaxTreeWidth = 380, kIconAndMargins = 48;
    // Collects the widest line of the whole tree, collapsed branches included. A text of 150
    // pixels at depth 2 with an indentation of 20 needs 3 * 20 + 150 = 210; with 48 for icon and
    // margins the tree gets 258.
    int widest = 0;
    std::function<void(QTreeWidgetItem *, int)> walk = [&](QTreeWidgetItem *aItem, int aDepth) {
        widest = std::max(widest,
                          (aDepth + 1) * TREE->indentation() + TREE->fontMetrics().horizontalAdvance(aItem->text(0)));
        for (int i = 0; i < aItem->childCount(); ++i)
            walk(aItem->child(i), aDepth + 1);
    };
    for (int i = 0; i < TREE->topLevelItemCount(); ++i)
        walk(TREE->topLevelItem(i), 0);
    auto *split = qobject_cast<QSplitter *>(centralWidget());
    if (!split)
        return;
    const int tree = std::clamp(widest + kIconAndMargins, kMinTreeWidth, kMaxTreeWidth);
    const QList<int> sizes = split->sizes();
    // Before the splitter has been laid out its sizes can add up to zero, and the starting width
    // is used. The grid gets the remainder, at least 1 pixel, so the total does not change.
    const int total = sizes.size() == 2 && sizes[0] + sizes[1] > 0 ? sizes[0] + sizes[1] : 1048;
    split->setSizes({tree, std::max(1, total - tree)});
}

void TMainForm::TraceEnvData() {
    Trace.TraceIt(3, svINFO, QStringLiteral("DataPath=") + ENV.sPathData);
    Trace.TraceIt(3, svINFO, QStringLiteral("SetupPath=") + ENV.sPathSetup);
    Trace.TraceIt(3, svINFO, QStringLiteral("AsciiPath=") + ENV.sPathAscii);
}

// The default project means no question, even with the option switched on. Otherwise an active
// project without a name leads to the dialog regardless of the option, and a named one follows the
// option.
bool TMainForm::WantsWelcomeProject(const TOptionsEnv &aOpt, const TKVEnvProjectListItem &aActive) {
    return (aOpt.bShowWelcomePrjDlg || aActive.sName.isEmpty()) && aActive.sName != QLatin1String(kDefaultProjectName);
}

// An invalid user ID brings the dialog up at each start, even if the user has switched it off.
bool TMainForm::WantsWelcomeID(const TOptionsEnv &aOpt) {
    return aOpt.bShowWelcomeIdDlg || !IsValidUserID(aOpt.sUserID);
}

// Catches the failure here, so callers go on with the new values in memory; they are then lost at
// the end of the program unless a later save works.
void TMainForm::SaveOptions() {
    try {
        OptEnv.Save();
    } catch (const std::exception &e) {
        LOG.LogIt(svERROR, QStringLiteral("Settings not saved: ") + QString::fromUtf8(e.what()));
        message(L("Die Einstellungen können nicht gespeichert werden:\r\n", "The settings cannot be saved:\r\n") +
                QString::fromUtf8(e.what()));
    }
}

void TMainForm::SaveToRegistry() { SaveOptions(); }

void TMainForm::EnableProjectActions() {
    for (QAction *a : {OpenProjectManager, OpenProjectDlg, OpenIDDlg, RefreshAct})
        a->setEnabled(true);
}

void TMainForm::RefreshAdminLabels() {
    AdminForm->SetEnvironment(ENV.sPathData, ENV.ActiveProject.sName, ENV.ActiveProject.sPath);
}

void TMainForm::SetStatusUser() {
    // The user types the name: shown as typed, never as markup.
    LabelStatusUserID->setTextFormat(Qt::PlainText);
    LabelStatusUserID->setText(UserStatusText(OptEnv.sUserID, OptEnv.sUserName));
}

void TMainForm::StartWelcomeProject() {
    WelcomeProjectDlg->CheckBoxShowOnStart->setChecked(OptEnv.bShowWelcomePrjDlg);
    const int result = WelcomeProjectDlg->Execute();
    if (result == kResultOpenSelected) {
        // The selection is written first, because FindAndSetActiveProject goes back to the stored
        // active project.
        ENV.ActiveProject = WelcomeProjectDlg->SelectedPrj;
        ENV.WriteActiveProjectToRegistry();
        ENV.FindAndSetActiveProject();
    } else if (result == kResultOpenLast) {
        ENV.FindAndSetActiveProject();
    } else {
        // Canceling makes the default project the active one and stores it. The return skips the
        // check box, so its state does not change the option.
        ENV.ActiveProject = ENV.DefaultProject;
        ENV.WriteActiveProjectToRegistry();
        return;
    }
    OptEnv.bShowWelcomePrjDlg = WelcomeProjectDlg->CheckBoxShowOnStart->isChecked();
    SaveOptions();
}

void TMainForm::OpenProjectDlgExecute() {
    const int result = WelcomeProjectDlg->Execute();
    // Both ways of opening save the check box and load the project; only a newly selected one has
    // to be stored first. Unlike the dialog at the start, canceling here does not switch to the
    // default project.
    if (result == kResultOpenSelected || result == kResultOpenLast) {
        OptEnv.bShowWelcomePrjDlg = WelcomeProjectDlg->CheckBoxShowOnStart->isChecked();
        SaveOptions();
        if (result == kResultOpenSelected) {
            ENV.ActiveProject = WelcomeProjectDlg->SelectedPrj;
            ENV.WriteActiveProjectToRegistry();
        }
        // The project's folder is the data folder the hub lists from now on.
        ENV.FindAndSetActiveProject();
        LOG.LogIt(svINFO, QStringLiteral("Data path is set to ") + ENV.ActiveProject.sPath);
        // The opened project's recordings fill tree and grid, which are
        // made visible; the window keeps its height and the list's toggle
        // its state.
        rebuildAfterChange();
        centralWidget()->setVisible(true);
        EnableProjectActions();
    } else {
        // The dialog re-read the active project from the settings; the one
        // in use stays.
        ENV.FindAndSetActiveProject();
    }
    setStatusProject();
    if (Params.bIsAdmin)
        RefreshAdminLabels();
}

void TMainForm::OpenProjectManagerExecute() { ProjectManagerForm->Execute(); }

// Fills the dialog from the options and takes the values over only after OK; on cancel it returns
// false with the options unchanged. The parameter sets just the starting state of the check box,
// and what is stored is its state on closing.
bool TMainForm::RunUserDialog(bool aShowOnStart) {
    WelcomeIDDlg->EditID->setText(OptEnv.sUserID);
    WelcomeIDDlg->EditUserName->setText(OptEnv.sUserName);
    WelcomeIDDlg->CheckBoxShowOnStart->setChecked(aShowOnStart);
    if (WelcomeIDDlg->Execute() != mrOk)
        return false;
    OptEnv.sUserID = WelcomeIDDlg->EditID->text();
    OptEnv.sUserName = WelcomeIDDlg->EditUserName->text();
    OptEnv.bShowWelcomeIdDlg = WelcomeIDDlg->CheckBoxShowOnStart->isChecked();
    SaveOptions();
    return true;
}

void TMainForm::StartWelcomeID() { RunUserDialog(OptEnv.bShowWelcomeIdDlg); }

// The check box opens unticked here, so confirming without ticking it switches the question at the
// start off. The label is set in any case, which does no harm after a cancel.
void TMainForm::OpenIDDlgExecute() {
    RunUserDialog(false);
    SetStatusUser();
}

void TMainForm::OptionsEnvExecute() {
    // The dialog works on its own fields: the options are copied in before and read back only
    // after OK, so a cancel leaves them as they were.
    OptionsEnvDlgForm->SetData(OptEnv);
    if (OptionsEnvDlgForm->Execute() != mrOk)
        return;
    OptionsEnvDlgForm->GetData(OptEnv);
    SaveOptions();
    TraceEnvData();
}

void TMainForm::ShowAboutDlgExecute() {
    AboutDlg.ProductMain = QStringLiteral("Limnoro NG");
    AboutDlg.ProductName = QStringLiteral("Manager");
    AboutDlg.Version = QStringLiteral("Version ") + GetFileVersionStr(QCoreApplication::applicationFilePath(), true);
    AboutDlg.Execute();
}

// Used by the batch dialogs to show a converted file; the result tells them whether the start
// worked.
bool TMainForm::OpenInEditor(const QString &aFile) { return Starter.Start(Exe.sExeForTextEditor, {aFile}, false); }

} // namespace ManagerNG
