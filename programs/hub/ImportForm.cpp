/*
 * Imports recordings from a folder or a ZIP archive into the active project and keeps a log in the
 * window. An archive is first unpacked into a temporary folder; from there both ways meet in
 * importFolder(), which sets up Importer and starts it. Importer is driven by TimAction and
 * reports through its handlers, so a started import ends in importerOK() or importerError().
 * Meanwhile running_ locks the controls and keeps the window open, until finish() lifts the lock
 * and removes the temporary folder.
 */
#include "programs/hub/ImportForm.h"

#include "programs/hub/TransferParts.h"

#include "base/KVFileTools.h"
#include "base/KVLocalization.h"
#include "platform/KVDurableFiles.h"
#include "platform/KVZip.h"

#include <QApplication>
#include <QBoxLayout>
#include <QCloseEvent>
#include <QDir>
#include <QFileDialog>
#include <QFileInfo>
#include <QFontDatabase>
#include <QPlainTextEdit>
#include <QPushButton>
#include <QRadioButton>
#include <QScreen>
#include <QTextBlock>
#include <QTextCursor>
#include <QTimer>

namespace ManagerNG {

namespace {

constexpr int kActivityHeight = 220;

QString L(const char *aGerman, const char *aEnglish) {
    return LangText(QString::fromUtf8(aGerman), QString::fromUtf8(aEnglish));
}

} // namespace

TImportForm::TImportForm(TKVEnv &aEnv, QWidget *aParent) : TKVDialogForm(aParent), env_(aEnv) {
    setObjectName(QStringLiteral("ImportForm"));
    auto *outer = new QVBoxLayout(this);
    const TPathChoice folder = AddPathChoice(this, outer, QStringLiteral("RadioFolder"), QStringLiteral("MemoPathSRC"),
                                             QStringLiteral("BtnSrcPath"));
    RadioFolder = folder.Radio;
    MemoPathSRC = folder.Memo;
    BtnSrcPath = folder.Button;
    const TPathChoice zip = AddPathChoice(this, outer, QStringLiteral("RadioZIP"), QStringLiteral("MemoFileSRC"),
                                          QStringLiteral("BtnSrcFile"));
    RadioZIP = zip.Radio;
    MemoFileSRC = zip.Memo;
    BtnSrcFile = zip.Button;
    MemoActivity = new QPlainTextEdit(this);
    MemoActivity->setObjectName(QStringLiteral("MemoActivity"));
    MemoActivity->setReadOnly(true);
    MemoActivity->setVerticalScrollBarPolicy(Qt::ScrollBarAlwaysOn);
    MemoActivity->setFont(QFontDatabase::systemFont(QFontDatabase::FixedFont));
    MemoActivity->setMinimumHeight(kActivityHeight);
    outer->addWidget(MemoActivity, 1);
    auto *buttons = new QHBoxLayout;
    buttons->addStretch(1);
    BtnImport = new QPushButton(this);
    BtnImport->setObjectName(QStringLiteral("BtnImport"));
    BtnClose = AddResultButton(QString(), mrOk, QStringLiteral("BtnClose"));
    buttons->addWidget(BtnImport);
    buttons->addWidget(BtnClose);
    outer->addLayout(buttons);

    TimAction = new QTimer(this);
    TimAction->setObjectName(QStringLiteral("TimAction"));
    // Single shot: one timeout gives one ExeHandler() call, and the next step needs the timer to
    // be started again.
    TimAction->setSingleShot(true);
    Importer.Timer = TimAction;
    // Importer gets the addresses of KDL and MDL, and the handler below reads the names from them,
    // so both must stay alive while an import runs.
    Importer.fTarget = &KDL;
    Importer.fTargetMDL = &MDL;
    connect(TimAction, &QTimer::timeout, this, [this] { Importer.ExeHandler(kEvTimer); });

    // The names of the device file just read: a logger's come from the
    // logger image (the probe image still holds the previous probe's).
    Importer.OnActionAgain = [this](TKVAction *, int, int) {
        const bool logger =
            TypeLetterOfFileName(QFileInfo(Importer.fPathSrcDEV).fileName()).toUpper() == QLatin1Char('M');
        const QStringList names = logger
                                      ? QStringList{MDL.READ.TS_Name, MDL.READ.MP_Name, MDL.READ.Name}
                                      : QStringList{KDL.READ.INFO.sTSName, KDL.READ.INFO.sMPName, KDL.READ.INFO.sName};
        addLine(Importer.fPathActive + QStringLiteral(": ") + names.join(QLatin1Char('/')));
    };
    Importer.OnActionMessage = [this](TKVAction *, const QString &aText) { addLine(aText); };
    Importer.OnActionOK = [this](TKVAction *, int, int) { importerOK(); };
    Importer.OnActionError = [this](TKVAction *, int, int) { importerError(); };

    // running_ is tested too, so a change of the radio button cannot free the browse button during
    // an import.
    connect(RadioFolder, &QRadioButton::toggled, this, [this](bool on) { BtnSrcPath->setEnabled(on && !running_); });
    connect(RadioZIP, &QRadioButton::toggled, this, [this](bool on) { BtnSrcFile->setEnabled(on && !running_); });
    connect(BtnSrcPath, &QPushButton::clicked, this, [this] {
        const QString title =
            L("Verzeichnis mit zu importierenden Messdaten", "Directory with measurement data to import");
        const QString chosen = OnChooseFolder ? OnChooseFolder(title, env_.sPathImport)
                                              : QFileDialog::getExistingDirectory(this, title, env_.sPathImport);
        if (chosen.isEmpty())
            return;
        SourceFolder = chosen;
        IncludeBackslash(SourceFolder);
        MemoPathSRC->setPlainText(QDir::toNativeSeparators(SourceFolder));
    });
    connect(BtnSrcFile, &QPushButton::clicked, this, [this] {
        const QString chosen =
            OnChooseFile ? OnChooseFile(env_.sPathImport)
                         : QFileDialog::getOpenFileName(this, QString(), env_.sPathImport,
                                                        L("ZIP Dateien", "ZIP files") + QStringLiteral(" (*.zip)"));
        if (chosen.isEmpty())
            return;
        SourceArchive = ImportPath = chosen;
        MemoFileSRC->setPlainText(QDir::toNativeSeparators(chosen));
    });
    connect(BtnImport, &QPushButton::clicked, this, &TImportForm::BtnImportClick);
    translate();
}

// The handlers capture this form, so Importer is stopped before the form's members and its timer
// go.
TImportForm::~TImportForm() { Importer.Stop(); }

void TImportForm::translate() {
    setWindowTitle(L("Messdaten importieren", "Import measurement data"));
    RadioFolder->setText(L("&Messdaten aus Verzeichnis importieren", "&Import measurement data from directory"));
    RadioZIP->setText(L("Messdaten aus &ZIP Datei importieren", "Import measurement data from &ZIP file"));
    BtnSrcPath->setToolTip(L("Zielverzeichnis neu einstellen", "Set target directory"));
    BtnImport->setText(L("Importieren", "Import"));
    BtnClose->setText(L("&Schließen", "&Close"));
}

void TImportForm::ResetForShow() {
    translate();
    BtnImport->setEnabled(true);
    MemoActivity->clear();
    RadioFolder->setChecked(true);
    // Set by hand, as setChecked(true) on a button already checked emits no toggled signal.
    BtnSrcPath->setEnabled(true);
    BtnSrcFile->setEnabled(false);
    SourceFolder = env_.sPathImport;
    MemoPathSRC->setPlainText(QDir::toNativeSeparators(SourceFolder));
    // Empty stands for "no archive chosen yet"; BtnImportClick() tells this apart from a chosen
    // file that is gone.
    SourceArchive.clear();
    MemoFileSRC->setPlainText(QString());
    PreviousFilename.clear();
}

void TImportForm::showEvent(QShowEvent *aEvent) {
    // Showing the window again during an import must not clear the log or enable BtnImport.
    if (!running_)
        ResetForShow();
    TKVDialogForm::showEvent(aEvent);
    KeepOnScreen(this);
}

// A running import is awaited: the window stays until it has ended.
void TImportForm::closeEvent(QCloseEvent *aEvent) {
    if (running_)
        aEvent->ignore();
    else
        TKVDialogForm::closeEvent(aEvent);
}

// Escape in a QDialog comes here without a close event, so the guard of closeEvent() is needed
// here as well.
void TImportForm::reject() {
    if (!running_)
        TKVDialogForm::reject();
}

void TImportForm::addLine(const QString &aText) { MemoActivity->appendPlainText(aText); }

void TImportForm::message(const QString &aText, TMsgDlgType aType) {
    if (OnMessage)
        OnMessage(aText, aType);
    else
        ShowMsgDlg(aText, aType, {mbOK});
}

// Holds the whole lock in one place. The browse buttons also need their radio button checked, so
// unlocking after an archive import enables BtnSrcFile and leaves BtnSrcPath off.
void TImportForm::setRunning(bool aRunning) {
    running_ = aRunning;
    BtnImport->setEnabled(!aRunning);
    BtnClose->setEnabled(!aRunning);
    RadioFolder->setEnabled(!aRunning);
    RadioZIP->setEnabled(!aRunning);
    BtnSrcPath->setEnabled(!aRunning && RadioFolder->isChecked());
    BtnSrcFile->setEnabled(!aRunning && RadioZIP->isChecked());
}

void TImportForm::BtnImportClick() {
    // Unpacking calls processEvents(), so a second start is held off here as well as by the
    // disabled button.
    if (running_)
        return;
    MemoActivity->clear();
    if (!RadioZIP->isChecked()) {
        importFolder(SourceFolder);
        return;
    }
    if (SourceArchive.isEmpty() || !QFileInfo(SourceArchive).isFile()) {
        // Import pressed before an archive was chosen names that, not an empty path.
        const QString what = SourceArchive.isEmpty() ? L("Es wurde keine ZIP Datei gewählt.", "No ZIP file was chosen.")
                                                     : QDir::toNativeSeparators(SourceArchive);
        const QString text = L("Datei nicht gefunden !", "File not found!") + QStringLiteral("\r\n") + what;
        addLine(text);
        message(text, mtError);
        return;
    }
    // Every archive import unpacks into a folder of its own, removed when
    // the import has ended whatever the outcome; the folders of imports that
    // were killed go when the next one starts.
    unpacked_ = {};
    temp_ = std::make_unique<kvplatform::TKVWorkFolder>();
    if (!temp_->Create(env_.sPathTemp, QStringLiteral("tmpimport."))) {
        // Copied out first, since reset() destroys the object that holds the error text.
        const QString text = temp_->ErrorString();
        temp_.reset();
        addLine(text);
        message(text, mtError);
        return;
    }
    ImportTempPath = temp_->Path() + QLatin1Char('/');
    // Set before unpacking because its callback lets events through, and a click on BtnClose could
    // otherwise end the dialog halfway.
    setRunning(true);
    addLine(L("Datei ", "File ") + QDir::toNativeSeparators(SourceArchive) + L(" entpacken", " unpacking"));
    TKVImportUnpackResult &unpacked = unpacked_;
    try {
        unpacked =
            UnpackImportArchive(SourceArchive, ImportTempPath, kMaxImportEntryBytes, [this](const QString &aName) {
                if (aName != PreviousFilename)
                    PreviousFilename = aName;
                // appendPlainText() would begin a new line for each dot; a cursor at the end of
                // the last block lets the dots grow behind the "unpacking" line.
                QTextCursor c(MemoActivity->document()->lastBlock());
                c.movePosition(QTextCursor::EndOfBlock);
                c.insertText(QStringLiteral("."));
                QApplication::processEvents();
            });
    } catch (const std::exception &e) {
        // Frees the controls and removes the partly unpacked files before the message waits for
        // the user.
        finish();
        message(QString::fromUtf8(e.what()), mtError);
        return;
    }
    addLine(QStringLiteral("OK"));
    for (const QString &s : unpacked.Skipped)
        addLine(L("Übersprungen: ", "Skipped: ") + s);
    // Skipped may name fewer entries than SkippedCount counts: 20 names with a count of 23 add a
    // line for 3 more.
    if (unpacked.SkippedCount > unpacked.Skipped.size())
        addLine(L("... und %1 weitere übersprungen", "... and %1 more skipped")
                    .arg(unpacked.SkippedCount - unpacked.Skipped.size()));
    importFolder(ImportTempPath);
}

// aFolder can be a reference to ImportTempPath, which finish() clears, so it must not be read
// after that call.
void TImportForm::importFolder(const QString &aFolder) {
    addLine(L("Importiere Messdaten", "Importing measurement data"));
    if (!FolderHasDevFiles(aFolder)) {
        finish();
        message(L("Keine DEV enthalten", "No DEV files contained"), mtError);
        addLine(L("Keine zu importierenden Daten gefunden !", "No data found to import!"));
        return;
    }
    setRunning(true);
    // In a folder import ImportTempPath is empty, so the paths differ and skips left from an
    // earlier archive are dropped. In an archive import they are equal and the skips stay for
    // importerOK().
    if (aFolder != ImportTempPath)
        unpacked_ = {};
    Importer.fValidate = true;
    Importer.fErase = false;
    Importer.fCopy = false;
    Importer.fLOGToDTA = true;
    Importer.fRootSrc = aFolder;
    Importer.fRootDst = env_.ActiveProject.sPath;
    // The outcome arrives through OnActionOK or OnActionError, so code after this call may not
    // count on a finished import.
    Importer.Start();
}

// Also called when no import was started, as when a folder holds no device files; reset() on an
// empty pointer does nothing. unpacked_ is left alone because importerOK() reads it afterwards.
void TImportForm::finish() {
    temp_.reset(); // removes the unpacked files
    ImportTempPath.clear();
    setRunning(false);
}

// Has three ends: nothing refused is a success, refused files with nothing merged are a failure,
// and refused files beside merged ones give a warning.
void TImportForm::importerOK() {
    finish();
    // What was refused: entries the unpacking skipped, device files passed
    // over, record files not transferred or without a valid record.
    QStringList refused = unpacked_.Skipped;
    // Worked out before unpacked_ is emptied. With 20 skipped names, a skip count of 23 and 1
    // refused file, the list holds 21 names, skippedUnlisted is 3 and count is 24.
    const int skippedUnlisted = unpacked_.SkippedCount - int(unpacked_.Skipped.size());
    refused << Importer.fRefused;
    const int count = unpacked_.SkippedCount + int(Importer.fRefused.size());
    unpacked_ = {};
    // What the cleaning took away, recording by recording: records dated
    // out of range or repeated do not arrive, and the user learns which.
    QString cleaned;
    // Cleaning is not a refusal: it does not raise count, so an import that was merely cleaned
    // still ends as a success, with these lines added to the message.
    if (const QStringList lines = Importer.CleaningReport(); !lines.isEmpty()) {
        for (const QString &l : lines)
            addLine(l);
        cleaned = QStringLiteral("\r\n\r\n") + L("Beim Import bereinigt:", "Cleaned away on import:") +
                  QStringLiteral("\r\n") + lines.join(QStringLiteral("\r\n"));
    }
    if (count == 0) {
        addLine(L("Import erfolgreich beendet !", "Import completed successfully!"));
        message(L("Import erfolgreich beendet.", "Import completed successfully.") + cleaned, mtInformation);
        return;
    }
    QString list = refused.join(QStringLiteral("\r\n"));
    if (skippedUnlisted > 0)
        list += QStringLiteral("\r\n") + L("... und %1 weitere", "... and %1 more").arg(skippedUnlisted);
    // The cleaning lines are left out of this message; the log has them already.
    if (Importer.fMergedFiles == 0) {
        // Nothing that came in was taken: no success to report.
        const QString text = L("Import fehlgeschlagen: es wurden keine Messdaten importiert. Abgewiesen (siehe "
                               "import_error.log):",
                               "Import failed: no measurement data were imported. Refused (see import_error.log):") +
                             QStringLiteral("\r\n") + list;
        addLine(text);
        message(text, mtError);
        return;
    }
    const QString text = (count == 1 ? L("Import beendet; %1 Datei wurde übergangen (siehe import_error.log):",
                                         "Import completed; %1 file was passed over (see import_error.log):")
                                     : L("Import beendet; %1 Dateien wurden übergangen (siehe import_error.log):",
                                         "Import completed; %1 files were passed over (see import_error.log):"))
                             .arg(count) +
                         QStringLiteral("\r\n") + list;
    addLine(text);
    message(text + cleaned, mtWarning);
}

// The controls are freed first, so the window is usable again once the message is closed.
void TImportForm::importerError() {
    finish();
    message(L("Import wegen Fehler abgebrochen.", "Import canceled due to an error.") + QStringLiteral("\r\n\r\n") +
                Importer.fLastError,
            mtError);
}

} // namespace ManagerNG
